/*
 * Works out which payee, drawer and payer columns of a modality row get default values from the
 * title and the company. The steps run in a fixed order on a working copy, so later ones see what
 * earlier ones filled in. Only the written columns are returned; the row passed in stays
 * unchanged.
 */
#include "PadroesFavorecido.h"

namespace modalidade_banco {

namespace {

// An absent column reads as empty text, so missing and blank are treated alike.
std::string ler(const Linha& l, const std::string& c) {
    const auto i = l.find(c);
    return i == l.end() ? std::string() : i->second;
}

bool semFavorecido(const std::string& codigo) { return codigo.empty() || codigo == "0"; }

} // namespace

Linha PadroesFavorecido(const Linha& linha, const SituacaoFavorecido& s, const TituloFavorecido& t) {
    Linha atual = linha;
    Linha escritas;
    // Writes to both maps: the working copy feeds the later steps, the other is the result. A
    // column written twice keeps its last value.
    auto grava = [&](const std::string& coluna, const std::string& valor) {
        atual[coluna] = valor;
        escritas[coluna] = valor;
    };
    auto vazio = [&](const char* c) { return ler(atual, c).empty(); };

    if (s.insere && vazio("RAZAO_SOCIAL_FAVORECIDO") && s.nomeVisivel)
        grava("RAZAO_SOCIAL_FAVORECIDO", ler(t.titulo, "RAZAO_SOCIAL_FORNECEDOR"));
    // Must follow the payee name step, since a blank drawer name is taken from the payee name just
    // filled in.
    if (s.painelItau) {
        if (vazio("RAZAO_SOCIAL_SACADOR")) grava("RAZAO_SOCIAL_SACADOR", ler(atual, "RAZAO_SOCIAL_FAVORECIDO"));
        if (t.empresaAchada && vazio("RAZAO_SOCIAL_PAGADOR")) {
            grava("RAZAO_SOCIAL_PAGADOR", t.empresaRazao);
            grava("TIPO_PESSOA_PAGADOR", t.empresaTipo);
            grava("CNPJ_CPF_PAGADOR", t.empresaCgc);
        }
    }
    if (s.insere && vazio("CNPJ_CPF_FAVORECIDO") && s.dadosVisiveis) {
        grava("TIPO_PESSOA_FAVORECIDO", ler(t.titulo, "TIPO_PESSOA_FORNECEDOR"));
        grava("CNPJ_CPF_FAVORECIDO", ler(t.titulo, "CGC_FORNECEDOR"));
    }
    if (s.painelItau && vazio("CNPJ_CPF_SACADOR")) {
        grava("TIPO_PESSOA_SACADOR", ler(atual, "TIPO_PESSOA_FAVORECIDO"));
        grava("CNPJ_CPF_SACADOR", ler(atual, "CNPJ_CPF_FAVORECIDO"));
    }
    // A payee code that is neither empty nor "0" replaces the supplier's data. These copies do not
    // test for blanks, so they overwrite existing values, even with empty text.
    if (s.insere && !semFavorecido(ler(t.titulo, "CODIGO_FAVORECIDO"))) {
        struct De { const char* coluna; const char* doTitulo; };
        const De copias[] = {{"TIPO_PESSOA_FAVORECIDO", "TIPO_PESSOA_FORNECEDOR"},
                             {"CNPJ_CPF_FAVORECIDO", "CGC_FAVORECIDO"},
                             {"CODIGO_BANCO_FORNECEDOR", "CODIGO_BANCO_FAVORECIDO_CCE"},
                             {"CODIGO_AGENCIA_FORNECEDOR", "AGENCIA_FAVORECIDO_CCE"},
                             {"CONTA_CORRENTE_FORNECEDOR", "CONTA_FAVORECIDO_CCE"},
                             {"DIGITO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_CCE"},
                             {"DIGITO_CONTA_FORNECEDOR", "DIGITO_CONTA_FAVORECIDO_CCE"},
                             {"RAZAO_SOCIAL_FAVORECIDO", "RAZAO_FAVORECIDO"}};
        for (const De& d : copias) grava(d.coluna, ler(t.titulo, d.doTitulo));
    }
    // Clearing comes last so that it also removes what the steps above wrote. The empty text is
    // recorded as a write, which lets the caller tell a cleared column from an untouched one.
    if (s.insere && !vazio("RAZAO_SOCIAL_FAVORECIDO") && s.nomeOculto) grava("RAZAO_SOCIAL_FAVORECIDO", "");
    if (s.insere && !vazio("CNPJ_CPF_FAVORECIDO") && s.dadosOcultos) {
        grava("TIPO_PESSOA_FAVORECIDO", "");
        grava("CNPJ_CPF_FAVORECIDO", "");
    }
    return escritas;
}

} // namespace modalidade_banco
