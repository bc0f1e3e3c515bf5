// The demo's freight documents: CT-e categories (one for hand-typed bills),
// the first company's CT-e in every state it lists (typing, processing,
// authorised with its insurance registration, cancelled, a hand-typed one and
// a paper freight bill), two trips with their orders, and a closed MDF-e on
// the second trip. Nothing is drawn at random.
#include <string>

#include "suitedb/demo/generator.h"

namespace suitedb::demo {

namespace {

std::string digitos(const std::string& t) {
    std::string r;
    for (char c : t)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

// A 44-digit key of model 57 (58 for the MDF-e) of the CNPJ, number and code.
std::string chave(const std::string& cnpj, const std::string& modelo, long long numero, long long codigo) {
    std::string n = std::to_string(numero), k = std::to_string(codigo);
    n.insert(0, 9 - n.size(), '0');
    k.insert(0, 8 - k.size(), '0');
    std::string base = "352412" + cnpj + modelo + "001" + n + "1" + k;
    int soma = 0, peso = 2;
    for (auto it = base.rbegin(); it != base.rend(); ++it) {
        soma += (*it - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int dv = 11 - soma % 11;
    return base + std::to_string(dv >= 10 ? 0 : dv);
}

} // namespace

void gerarDocumentosTransporte(db::sqlite::Session& s, Contexto& c, const Opcoes& opcoes) {
    using core::Variant;
    if (c.empresas.empty() || c.entidades.size() < 2) return;
    const double dia = opcoes.dataBase > 0 ? opcoes.dataBase : core::Clock::today();
    const int empresa = c.empresas.front();
    const std::string cgc =
        s.selectValue("SELECT CGC FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1", {Variant(empresa)}).toString();
    const std::string cnpj = digitos(cgc);
    s.execute("INSERT INTO VELTA_FIS.CATEGORIA_CTE (ID_CATEGORIA_CTE, DESCRICAO, DOCUMENTO_MANUAL) "
              "VALUES (1, 'TRANSPORTE RODOVIÁRIO', 0)");
    s.execute("INSERT INTO VELTA_FIS.CATEGORIA_CTE (ID_CATEGORIA_CTE, DESCRICAO, DOCUMENTO_MANUAL) "
              "VALUES (2, 'CONHECIMENTO DIGITADO', 1)");
    // The carrier entity of the company, the trips' emitter.
    const long long emitente = s.nextVal("VELTA_VEN.SQ_ENTIDADE");
    s.execute("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ, TIPO_PESSOA, CIDADE, UF, "
              "ENDERECO, NUMERO, BAIRRO, CODIGO_MUNICIPIO, CEP) "
              "SELECT :1, :1 + 900000, RAZAO_SOCIAL, CGC, 'J', CIDADE, UF, ENDERECO, NUMERO, BAIRRO, "
              "CODIGO_MUNICIPIO, CEP FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :2",
              {Variant(emitente), Variant(empresa)});
    for (int v = 1; v <= 2; ++v)
        s.execute("INSERT INTO VELTA_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, CODIGO_EMPRESA, EMITENTE_ID_ENTIDADE, "
                  "DATA_VIAGEM) VALUES (:1, :2, :3, :4)",
                  {Variant(v), Variant(empresa), Variant(emitente), Variant::dateTime(dia - 3 + v)});
    struct Conhecimento {
        const char* situacao;
        const char* especie;
        int categoria;
        int viagem;
        double servico;
    };
    const Conhecimento lista[] = {
        {"D", "CTe", 1, 1, 1850.00}, {"D", "CTe", 1, 1, 2320.50}, {"P", "CTe", 1, 1, 990.00},
        {"A", "CTe", 1, 2, 3100.00}, {"C", "CTe", 1, 2, 1275.40}, {"D", "CTe", 2, 2, 640.00},
        {"A", "CT", 1, 2, 480.00},
    };
    long long numero = 1201;
    for (const Conhecimento& k : lista) {
        const long long id = s.nextVal("VELTA_FIS.SQ_CTE");
        const bool autorizado = std::string(k.situacao) == "A" || std::string(k.situacao) == "C";
        s.execute("INSERT INTO VELTA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO, "
                  "FORMA_EMISSAO, CHAVE_ACESSO, EMITENTE_CNPJ, DATA_EMISSAO, DATA_CRIACAO, VERSAO_MODAL, MODELO, "
                  "ID_REMETENTE, ID_DESTINATARIO, VALOR_TOTAL_SERVICO, VALOR_RECEBER, VALOR_CARGA, FECHADO, ESPECIE, "
                  "ID_CATEGORIA_CTE, USUARIO_CRIACAO, NUMERO_PROTOCOLO, DATA_AUTORIZACAO, DATA_CANCELAMENTO) "
                  "VALUES (:1, :2, :3, '1', :4, 1, :5, :6, :7, :7, '3.00', '57', :8, :9, :10, :10, :11, 1, :12, "
                  ":13, 'DEMO', :14, :15, :16)",
                  {Variant(id), Variant(empresa), Variant(numero), Variant(k.situacao),
                   Variant(std::string(k.especie) == "CT" ? std::string() : chave(cnpj, "57", numero, id * 7)),
                   Variant(cgc), Variant::dateTime(dia - 2), Variant(c.entidades[0]), Variant(c.entidades[1]),
                   Variant(k.servico), Variant(k.servico * 18), Variant(k.especie), Variant(k.categoria),
                   autorizado ? Variant("135240000" + std::to_string(numero)) : Variant(),
                   autorizado ? Variant::dateTime(dia - 2) : Variant(),
                   std::string(k.situacao) == "C" ? Variant::dateTime(dia - 1) : Variant()});
        s.execute("INSERT INTO VELTA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE, ID_VIAGEM_PEDIDO, "
                  "ID_CTE_VIAGEM) VALUES (:1, :1, :1, :2)",
                  {Variant(id), Variant(k.viagem)});
        s.execute("UPDATE VELTA_FIS.CTE SET ID_CTE_VIAGEM_PEDIDO = :1 WHERE ID_CTE = :1", {Variant(id)});
        if (autorizado)
            s.execute("INSERT INTO VELTA_FIS.CTE_SEGURO (ID_CTE_SEGURO, ID_CTE, RESPONSAVEL, SEGURADORA, APOLICE, "
                      "AVERBACAO, VALOR_CARGA, NUMERO_AVERBACAO, SITUACAO_AVERBACAO) "
                      "VALUES (:1, :1, 4, 'SEGURADORA DEMO', '7700123', NULL, :2, :3, :4)",
                      {Variant(id), Variant(k.servico * 18), Variant("0608" + std::to_string(numero) + "0001"),
                       Variant(std::string(k.situacao) == "C" ? "C" : "A")});
        ++numero;
    }
    const long long mdfe = s.nextVal("VELTA_FIS.SQ_MDFE");
    s.execute("INSERT INTO VELTA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO, CHAVE_ACESSO, "
              "EMITENTE_CNPJ, ID_CTE_VIAGEM, SITUACAO_FECHAMENTO) VALUES (:1, :2, 301, '1', 'D', :3, :4, 2, 'F')",
              {Variant(mdfe), Variant(empresa), Variant(chave(cnpj, "58", 301, mdfe * 7)), Variant(cgc)});
    // The carrier issues the MDF-e too (its e-mail goes to it as well).
    s.execute("UPDATE VELTA_FIS.MDFE SET EMITENTE_ID_ENTIDADE = :1 WHERE ID_MDFE = :2",
              {Variant(emitente), Variant(mdfe)});
}

} // namespace suitedb::demo
