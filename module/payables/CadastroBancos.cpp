/*
 * Answers fixed lists and small decisions for the bank registry without touching a screen or a
 * database. The lists are static constants built on the first call and returned by reference, so
 * callers share one copy that stays unchanged. The other functions depend on their arguments
 * alone, apart from ColunaProtegidaMapa, which searches one of those lists.
 */
#include "payables/CadastroBancos.h"

#include <algorithm>

namespace Pagar {

const std::vector<ValorInicial>& ValoresNovoBanco() {
    static const std::vector<ValorInicial> valores = [] {
        std::vector<ValorInicial> v = {{"BANCO_CORRESPONDENTE", 0},
                                       {"TIPO_NUMERACAO_BOLETO", "B"},
                                       {"NUMERO_DOCUMENTO_BOLETO", "T"}};
        // Each element yields four columns, 24 in all: "DATA" gives LINHA_DATA, COLUNA_DATA,
        // COLUNA_DATA_CHEQUE2 and COLUNA_DATA_CHEQUE3.
        for (const char* elemento : {"VALOR", "EXTENSO1", "EXTENSO2", "NOMINAL", "DATA", "ANO"}) {
            const std::string e = elemento;
            for (const std::string& c : {"LINHA_" + e, "COLUNA_" + e, "COLUNA_" + e + "_CHEQUE2", "COLUNA_" + e + "_CHEQUE3"})
                v.push_back({c, 0});
        }
        for (const char* c : {"QUANTIDADE_CHEQUES", "IMPRESSAO_OITAVOS", "LARGURA", "QUANTIDADE_LINHAS"}) v.push_back({c, 0});
        v.push_back({"ANO_QUANTIDADE_CASAS", 4});
        v.push_back({"DESCRICAO_VENCIMENTO", "BOM PARA "});
        v.push_back({"LEIAUTE_PAGFOR", "CNAB 240"});
        v.push_back({"NUMERO_INICIAL_REMESSA_PAGFOR", 1});
        return v;
    }();
    return valores;
}

int RemessaInicialGravada(const core::Variant& numero) {
    if (numero.isNull()) return 1;
    // An empty text is answered here, before any conversion to a number.
    if (numero.kind() == core::Variant::Kind::Text && numero.toString().empty()) return 1;
    const double n = numero.toDouble();
    // Fractions are cut, not rounded: 37.9 is stored as 37, and 0.5 is below 1 and becomes 1.
    return n < 1 ? 1 : static_cast<int>(n);
}

bool TeclaIspbAceita(char tecla, std::size_t tamanhoAtual) {
    // Tested before the length, so that a full edit can still be shortened.
    if (tecla == '\b') return true;
    if (tecla < '0' || tecla > '9') return false;
    // The length is the one before the key is added: at 7 a digit still fits, at 8 it does not.
    return tamanhoAtual < 8;
}

int ProximaOrdemCampo(const std::vector<OrdemCampo>& linhas) {
    // Starting from 0 gives the first row order 1. Gaps are not filled: bar-code orders 2 and 5
    // give 6.
    int maior = 0;
    for (const OrdemCampo& l : linhas)
        if (l.tipo == 0) maior = std::max(maior, l.ordem);
    return maior + 1;
}

const std::vector<std::string>& ColunasProtegidasMapa() {
    static const std::vector<std::string> colunas = {"ID_TITULO_PAGAR_MODALIDADE", "SEQUENCIAL_TITULO_PAGAR",
                                                     "CODIGO_BANCO_MODALIDADE", "MODALIDADE_PAGAMENTO"};
    return colunas;
}

bool ColunaProtegidaMapa(std::string_view nome) {
    const auto& c = ColunasProtegidasMapa();
    return std::find(c.begin(), c.end(), nome) != c.end();
}

const std::vector<OpcaoCasasAno>& OpcoesCasasAno() {
    static const std::vector<OpcaoCasasAno> opcoes = {{4, "4 - AAAA"}, {2, "2 - AA"}};
    return opcoes;
}

const std::vector<std::string>& LeiautesPagamentoEletronico() {
    static const std::vector<std::string> l = {"CNAB 240", "CNAB 320", "CNAB 400", "CNAB 500", "CNAB 600"};
    return l;
}

const std::vector<CampoObrigatorio>& CamposObrigatoriosBanco() {
    static const std::vector<CampoObrigatorio> c = {{"CODIGO_BANCO", "Banco"}, {"NOME", "Nome"}};
    return c;
}

const std::vector<CampoObrigatorio>& CamposObrigatoriosTipoCodBar() {
    static const std::vector<CampoObrigatorio> c = {{"DESCRICAO", "Descrição"}};
    return c;
}

bool CampoVazio(const core::Variant& valor) {
    if (valor.isNull()) return true;
    // A value that is neither Null nor text counts as filled, so a number 0 passes as a code.
    if (!valor.isText()) return false;
    return valor.toString().find_first_not_of(" \t\r\n") == std::string::npos;
}

std::string MensagemCampoObrigatorio(std::string_view rotulo) {
    return "Campo " + std::string(rotulo) + " precisa ser preenchido.";
}

} // namespace Pagar
