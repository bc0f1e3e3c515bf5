// The traceability export of a load: the report's data read from the module's
// connection, its XML stored, read back and sent through the service's client
// library, the load's state and the failure notification. What is stored,
// the state and the notification go through a connection of the export's own,
// so they are committed whatever the module's connection is doing and the
// stored XML is visible when it is read back for the send.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/query.h"
#include "framework/CamposLinha.h"
#include "framework/ConexaoPropria.h"
#include "framework/ConsultaModulo.h"
#include "integrations/IntegracoesLogistica.h"
#include "integrations/U_Rastreabilidade.h"
#include "ui/dialogs.h"

namespace rastreabilidade {

namespace {

// The customer belongs to a group (customers sharing the head-office CNPJ, or
// their own CNPJ without one) with a customer marked for traceability.
constexpr const char* kGrupoAtivo =
    "EXISTS (SELECT 1 FROM VELTA_FIN.CLIENTE G WHERE G.ATIVO_SAFE_TRACE = 1 "
    "AND NVL(G.CGC_MATRIZ, G.CGC) = NVL(C.CGC_MATRIZ, C.CGC))";

// The order number is bound under two names that must receive the same value: 0 opens the filter
// to the whole load, any other number keeps that one order. Orders of companies with the
// integration off, or of customers outside an active group, are left out. The group condition
// refers to the customer as C, so that alias must stay.
const std::string kSqlPedidos = std::string(
    "SELECT P.SEQUENCIAL_PEDIDO, PA.DESTINATARIO_SAFE_TRACE, E.SIF "
    "FROM VELTA_VEN.PEDIDO P "
    "JOIN VELTA_VEN.PARAMETROS PA ON PA.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
    "JOIN VELTA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
    "JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE "
    "WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO AND (:PEDIDO = 0 OR P.SEQUENCIAL_PEDIDO = :PEDIDO2) "
    "AND PA.INTEGRA_SAFE_TRACE = 1 AND ") + kGrupoAtivo + " ORDER BY P.SEQUENCIAL_PEDIDO";

// One row per shipped box of an order. The product code is the company's highest EAN marked '13',
// or else the product's own barcode, cut to 13 characters. The production table item is a left
// join, so a box without one is still reported, with a null ID_TABELA_PCP. The invoice is an inner
// join: an order without one returns no boxes.
const std::string kSqlCaixas = std::string(
    "SELECT SUBSTR(TO_CHAR(P.SEQUENCIAL_PEDIDO), 1, 10) NUMERO_PEDIDO, "
    "SUBSTR(NVL((SELECT MAX(EA.EAN) FROM VELTA_VEN.PRODUTO_EAN EA WHERE EA.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO "
    "AND EA.CODIGO_EMPRESA = P.CODIGO_EMPRESA AND EA.PADRAO = '13'), PR.CODIGO_BARRAS), 1, 13) CODIGO_PRODUTO, "
    "SUBSTR(PR.DESCRICAO, 1, 25) NOME_PRODUTO, IL.PESO, SUBSTR(TO_CHAR(LE.NUMERO_CAIXA), 1, 15) ID_CAIXA, "
    "LE.DATA_PRODUCAO, NS.NOTA_SAIDA NUMERO_NOTA, LE.PALETE_EXPEDICAO PALETE, VELTA.SO_NUMERO(C.CGC) CNPJ_DESTINO, "
    "LE.DATA_ABATE, LE.CODIGO_SIF SIF_FRIGORIFICO, LE.ID_LOTE_ENTRADA, IT.ID_TABELA_PCP "
    "FROM VELTA_VEN.PEDIDO P "
    "JOIN VELTA_VEN.ITEM_PEDIDO IP ON IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
    "JOIN VELTA_VEN.ITEM_PEDIDO_LOTE IL ON IL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO "
    "JOIN VELTA_PCP.LOTE_ENTRADA LE ON LE.NUMERO_CAIXA = IL.NUMERO_CAIXA "
    "LEFT JOIN VELTA_PCP.ITEM_TABELA_PCP IT ON IT.ID_ITEM_TABELA_PCP = LE.ID_ITEM_TABELA_PCP "
    "JOIN VELTA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IL.SEQUENCIAL_PRODUTO "
    "JOIN VELTA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
    "JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE "
    "WHERE P.SEQUENCIAL_PEDIDO = :PEDIDO AND ") + kGrupoAtivo + " ORDER BY NS.NOTA_SAIDA, IL.ID_ITEM_PEDIDO_LOTE";

// The slaughter date and SIF of a lot's raw material: a lot cut in a
// production table takes the lot's date or else its production order's; a lot
// of a received product, the lot's date or else the received item's.
constexpr const char* kSqlMateriaPrima =
    "SELECT NVL(LE.DATA_ABATE, OP.DATA_ABATE) DATA_ABATE, OP.CODIGO_SIF SIF "
    "FROM VELTA_PCP.LOTE_ENTRADA LE "
    "JOIN VELTA_PCP.ITEM_TABELA_PCP IT ON IT.ID_ITEM_TABELA_PCP = LE.ID_ITEM_TABELA_PCP "
    "JOIN VELTA_PCP.ORDEM_PRODUCAO OP ON OP.ID_ORDEM_PRODUCAO = IT.ID_ORDEM_PRODUCAO "
    "WHERE LE.ID_LOTE_ENTRADA = :LOTE AND LE.ID_ITEM_RECEPCAO_PRODUTO IS NULL "
    "UNION ALL "
    "SELECT NVL(LE.DATA_ABATE, IR.DATA_ABATE) DATA_ABATE, IR.CODIGO_SIF SIF "
    "FROM VELTA_PCP.LOTE_ENTRADA LE "
    "JOIN VELTA_VEN.ITEM_RECEPCAO_PRODUTO IR ON IR.ID_ITEM_RECEPCAO_PRODUTO = LE.ID_ITEM_RECEPCAO_PRODUTO "
    "WHERE LE.ID_LOTE_ENTRADA = :LOTE2";

// One part of an order's entries: per cutting weighing (PD) of the order's
// production tables, its carcass, slaughter lot, property and the slaughtering
// company. {L} is the link suffix of the slaughter-side tables ("" or
// "@LINK"); the production-side tables are always local. {RA} names the
// cutting weighing whose slaughter record is followed, {NP}, {DD} and {LD}
// the production table, date and number of the cutting reported, {ORIGEM}
// the joins that reach an earlier cutting and {IN} the order's tables.
constexpr const char* kSqlParteEntradas =
    "SELECT {NP} NUMERO_PEDIDO, LA.DATA_ABATE, LA.SEQUENCIAL_LOTE LOTE_ABATE, "
    "RA.SEQUENCIAL_ABATE SEQUENCIAL_ABATE_LOTE, RA.SEXO, Q.BANDA, RA.QTDE_DENTES, QC.DESCRICAO ACABAMENTO, "
    "CASE WHEN Q.BANDA = 1 THEN CP.PESO_1 ELSE CP.PESO_2 END PESO_CARCACA_QUENTE, {DD} DATA_DESOSSA, "
    "{LD} LOTE_DESOSSA, Q.DESCRICAO NOME_QUARTO, EM.SIF SIF_FRIGORIFICO, "
    "EM.RAZAO_SOCIAL RAZAO_SOCIAL_FRIGORIFICO, VELTA.SO_NUMERO(EM.CGC) CNPJ_FRIGORIFICO, EM.UF UF_FRIGORIFICO, "
    "EM.CIDADE MUNICIPIO_FRIGORIFICO, PR.DESCRICAO NOME_PROPRIEDADE, "
    "CASE WHEN PR.CNPJ IS NOT NULL THEN PR.DESCRICAO ELSE EN.NOME END RAZAO_SOCIAL_PROPRIEDADE, "
    "VELTA.SO_NUMERO(NVL(PR.CNPJ, EN.CPF_CNPJ)) CNPJ_PROPRIEDADE, CI.UF UF_PROPRIEDADE, "
    "CI.DESCRICAO MUNICIPIO_PROPRIEDADE, CI.LATITUDE LATITUDE_PROPRIEDADE, CI.LONGITUDE LONGITUDE_PROPRIEDADE, "
    "PR.NIRF NIRF_PROPRIEDADE, PR.CAR, PR.CODIGO_PROPRIEDADE, "
    "(SELECT MAX(RG.NUMERO_NOTA_PRODUTOR) FROM VELTA_PEC.RECEBIMENTO_GADO{L} RG "
    " WHERE RG.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO) NF_PROPRIEDADE, "
    "(SELECT MAX(RG.NUMERO_GTA) FROM VELTA_PEC.RECEBIMENTO_GADO{L} RG "
    " WHERE RG.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO) GTA, "
    "PD.CODIGO_SIF SIF_DESOSSA, "
    "(SELECT MAX(RG.TIPO_PROTEINA) FROM VELTA_PEC.RECEBIMENTO_GADO{L} RG "
    " WHERE RG.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO) TIPO_PROTEINA "
    "FROM VELTA_PCP.TABELA_PCP T "
    "JOIN VELTA_PCP.ORDEM_PRODUCAO OP ON OP.ID_TABELA_PCP = T.ID_TABELA_PCP "
    "JOIN VELTA_PEC.PESAGEM_DESOSSA PD ON PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO "
    "JOIN VELTA_PCP.QUARTEIO Q ON Q.ID_QUARTEIO = PD.ID_QUARTEIO {ORIGEM}"
    "JOIN VELTA_PEC.REGISTRO_ABATE{L} RA ON RA.ID_REGISTRO_ABATE = {RA}.ID_REGISTRO_ABATE "
    "LEFT JOIN VELTA_PEC.CARCACA_PESAGEM{L} CP ON CP.ID_REGISTRO_ABATE = RA.ID_REGISTRO_ABATE "
    "LEFT JOIN VELTA_PEC.QUALIDADE_CARCACA{L} QC ON QC.ID_QUALIDADE_CARCACA = CP.ID_QUALIDADE_CARCACA "
    "JOIN VELTA_PEC.LOTE_ABATE{L} LA ON LA.ID_LOTE_ABATE = RA.ID_LOTE_ABATE "
    "LEFT JOIN VELTA_PEC.ORDEM_COMPRA_GADO{L} OC ON OC.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO "
    "LEFT JOIN VELTA_PEC.PROPRIEDADE_RURAL{L} PR ON PR.ID_PROPRIEDADE_RURAL = OC.ID_PROPRIEDADE_RURAL "
    "LEFT JOIN VELTA_VEN.ENTIDADE{L} EN ON EN.ID_ENTIDADE = PR.ID_ENTIDADE_PROPRIETARIO "
    "LEFT JOIN VELTA_FIN.CIDADE{L} CI ON CI.ID_CIDADE = PR.ID_CIDADE "
    "LEFT JOIN VELTA_FIS.EMPRESA{L} EM ON EM.CODIGO_EMPRESA = LA.CODIGO_EMPRESA "
    "WHERE T.ID_TABELA_PCP IN ({IN})";

// A second-stage cutting: a weighing without a slaughter record cut a box (LS)
// that an earlier cutting (PA, of the production order and product the box
// was made for) produced; the carcass is the earlier cutting's.
constexpr const char* kOrigemSegundoCorte =
    "JOIN VELTA_PCP.LOTE_ENTRADA LS ON LS.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA "
    "JOIN VELTA_PCP.ITEM_TABELA_PCP IA ON IA.ID_ITEM_TABELA_PCP = LS.ID_ITEM_TABELA_PCP "
    "JOIN VELTA_PCP.ORDEM_PRODUCAO OA ON OA.ID_ORDEM_PRODUCAO = IA.ID_ORDEM_PRODUCAO "
    "JOIN VELTA_PEC.PESAGEM_DESOSSA PA ON PA.ID_ORDEM_PRODUCAO = IA.ID_ORDEM_PRODUCAO "
    "AND PA.SEQUENCIAL_PRODUTO = IA.SEQUENCIAL_PRODUTO AND PA.ID_REGISTRO_ABATE IS NOT NULL ";

// The database link of the plant that supplied the order's raw material: the
// plant a received box came from (its reception check), when the box was cut
// in one of the order's tables or in an earlier cutting whose output one of
// those tables cut. {A} and {B} are the order's tables.
constexpr const char* kSqlLinkFornecedor =
    "SELECT U.DBLINK FROM VELTA.UNIDADE U WHERE U.DBLINK IS NOT NULL AND U.CODIGO_EMPRESA IN ("
    "SELECT CR.CODIGO_EMPRESA_ORIGEM FROM VELTA_VEN.CONSISTENCIA_ITEM_RECEPCAO CR "
    "JOIN VELTA_PCP.LOTE_ENTRADA LR ON LR.NUMERO_CAIXA = CR.NUMERO_CAIXA "
    "JOIN VELTA_PEC.PESAGEM_DESOSSA PC ON PC.ID_LOTE_ENTRADA = LR.ID_LOTE_ENTRADA "
    "JOIN VELTA_PCP.ORDEM_PRODUCAO OC ON OC.ID_ORDEM_PRODUCAO = PC.ID_ORDEM_PRODUCAO "
    "WHERE LR.ID_ITEM_RECEPCAO_PRODUTO IS NOT NULL AND (OC.ID_TABELA_PCP IN ({A}) OR EXISTS ("
    "SELECT 1 FROM VELTA_PCP.ITEM_TABELA_PCP IS2 "
    "JOIN VELTA_PCP.LOTE_ENTRADA LS ON LS.ID_ITEM_TABELA_PCP = IS2.ID_ITEM_TABELA_PCP "
    "JOIN VELTA_PEC.PESAGEM_DESOSSA PS ON PS.ID_LOTE_ENTRADA = LS.ID_LOTE_ENTRADA "
    "JOIN VELTA_PCP.ORDEM_PRODUCAO OS ON OS.ID_ORDEM_PRODUCAO = PS.ID_ORDEM_PRODUCAO "
    "WHERE IS2.ID_ORDEM_PRODUCAO = PC.ID_ORDEM_PRODUCAO AND IS2.SEQUENCIAL_PRODUTO = PC.SEQUENCIAL_PRODUTO "
    "AND OS.ID_TABELA_PCP IN ({B})))) ORDER BY U.CODIGO_EMPRESA";

// SAFETRACE_PEDIDO is matched by the order number as text, hence the TO_CHAR on the order's side
// and the string bind in EnviarXMLRastreabilidade. The load number must match too, so XML stored
// for an order that now belongs to another load is not picked up.
const std::string kSqlXmlPedido = std::string(
    "SELECT SP.XML_REMESSA FROM VELTA_VEN.SAFETRACE_PEDIDO SP "
    "JOIN VELTA_VEN.PEDIDO P ON TO_CHAR(P.SEQUENCIAL_PEDIDO) = SP.SEQUENCIAL_PEDIDO "
    "JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE "
    "WHERE SP.SEQUENCIAL_PEDIDO = :PEDIDO AND P.SEQUENCIAL_ROMANEIO = :ROMANEIO AND SP.XML_REMESSA IS NOT NULL "
    "AND ") + kGrupoAtivo + " ORDER BY SP.ID_SAFETRACE_PEDIDO";

// Writes a numeric key without decimals or exponent: 1234567.0 gives "1234567". The order key
// stored and searched as text comes from here, so the format has to agree with Oracle's TO_CHAR of
// the same number.
std::string inteiroTexto(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.0f", v);
    return b;
}

// A whole number of at most 18 digits; anything else fails the report.
std::int64_t inteiro64(const std::string& valor, const char* oque) {
    const std::string t = core::trim(valor);
    // Eighteen digits always fit a 64-bit integer, so stoll below cannot overflow. An empty text,
    // a sign or punctuation is refused, and leading zeros disappear: "007" becomes 7.
    if (t.empty() || t.size() > 18 || t.find_first_not_of("0123456789") != std::string::npos)
        throw core::Exception("O " + std::string(oque) + " '" + t + "' não é um número inteiro.");
    return std::stoll(t);
}

// "YYYY-MM-DD HH24:MI:SS UTC" (or the date alone), empty when null.
std::string dataUtc(db::Query& q, const char* campo, bool comHora) {
    auto& f = q.fieldByName(campo);
    if (f.isNull()) return {};
    const core::DateTime d = f.asDateTime();
    const core::DateParts p = core::decodeDate(d);
    const core::TimeParts h = core::decodeTime(d);
    char b[40];
    // The time is included for slaughter and boning dates of the entries and for a box's
    // production date; the slaughter date put in a box's lot is written without it.
    if (comHora)
        std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d UTC", p.year, p.month, p.day, h.hour, h.minute,
                      h.second);
    else
        std::snprintf(b, sizeof b, "%04d-%02d-%02d UTC", p.year, p.month, p.day);
    return b;
}

// The weight with at most four integer digits and three decimals, "," between
// thousands; a value too large for that is filled with "#".
std::string peso(db::Query& q, const char* campo) {
    auto& f = q.fieldByName(campo);
    if (f.isNull()) return {};
    const double v = f.asFloat();
    // Rounding to whole thousandths before splitting lets the carry reach the integer part:
    // 999.9996 becomes 1000000 thousandths and prints as "1,000.000", not as 999 with an
    // overflowing fraction.
    const long long milesimos = std::llround(std::fabs(v) * 1000.0);
    // The limit is tested after rounding, so 9999.9996 is already too large. Ten characters is the
    // width of the longest accepted result, such as "-9,999.999".
    if (milesimos >= 10000000LL) return std::string(10, '#');
    const long long inteira = milesimos / 1000;
    char dec[8];
    std::snprintf(dec, sizeof dec, "%03lld", milesimos % 1000);
    std::string i = std::to_string(inteira);
    // One separator is enough because the integer part has at most four digits here: 1234.5 gives
    // "1,234.500".
    if (i.size() > 3) i.insert(i.size() - 3, ",");
    // The sign is dropped when the value rounds to zero, so -0.0004 gives "0.000" and not
    // "-0.000".
    return (v < 0 && milesimos ? "-" : "") + i + "." + dec;
}

// Applied to the stored XML just before it is sent. "a\nb" becomes "a\r\nb\r\n", and an empty text
// stays empty.
std::string preparaTexto(const std::string& s) {
    // Lines joined with CR LF after each one, as the service reads them.
    std::string r;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t fim = s.find('\n', i);
        std::string linha = s.substr(i, fim == std::string::npos ? std::string::npos : fim - i);
        // A CR already standing before the LF is removed first, so text that has CR LF endings
        // comes out unchanged instead of with doubled CRs.
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        r += linha + "\r\n";
        // The last line had no line break of its own and has just received one. When the text ends
        // in LF, the loop condition stops it instead, so no extra blank line is added.
        if (fim == std::string::npos) break;
        i = fim + 1;
    }
    return r;
}

// Finds the marker in an upper-cased copy and replaces it in the original at the same offset,
// which relies on both having the same length in bytes. The marker must not be empty, since an
// empty one would match at every position.
std::string substituirSemCaixa(std::string texto, const std::string& marca, const std::string& valor) {
    const std::string alvo = core::upper(marca);
    for (std::size_t p = 0;;) {
        // Computed again on each pass because the previous replacement changed the text and its
        // offsets.
        const std::string maiusculo = core::upper(texto);
        p = maiusculo.find(alvo, p);
        if (p == std::string::npos) return texto;
        texto.replace(p, marca.size(), valor);
        // Continues after the inserted value, so a value that itself contains the marker is not
        // expanded again and the loop ends.
        p += valor.size();
    }
}

// A query on the given connection with its binds by name, opened.
std::unique_ptr<db::Query> abre(db::Database& b, const std::string& sql,
                                const std::vector<std::pair<const char*, core::Variant>>& binds) {
    auto q = std::make_unique<db::Query>();
    q->setDatabase(&b);
    q->setSql(sql);
    // Values are set before opening because the statement runs with the binds it has at that
    // moment. Names are given without the colon.
    for (const auto& [nome, v] : binds) q->paramByName(nome).setValue(v);
    q->open();
    return q;
}

// The defaults describe a company without a parameter row: the export is off and there is no
// notification template.
struct Parametros {
    bool ativo = false;
    std::string url, usuario, senha, destinatario;
    int autoTexto = 0;
};

// Reads on the module's connection and validates nothing except the on/off flag;
// EnviarIntegracaoSafeTrace checks the texts, and only when the export is on.
Parametros lerParametros(double empresa) {
    auto q = framework::ConsultaModulo(
        "SELECT INTEGRA_SAFE_TRACE, URL_SAFE_TRACE, USUARIO_SAFE_TRACE, SENHA_SAFE_TRACE, DESTINATARIO_SAFE_TRACE, "
        "ID_AUTO_TEXTO_SAFE_TRACE FROM VELTA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :EMPRESA",
        "Q_ParametrosSafeTrace");
    q->paramByName("EMPRESA").setAsFloat(empresa);
    q->open();
    Parametros p;
    if (q->isEmpty()) return p;
    // Only the value 1 turns the export on; any other number counts as off.
    p.ativo = campos::inteiro(q->findField("INTEGRA_SAFE_TRACE")) == 1;
    p.url = campos::texto(*q, "URL_SAFE_TRACE");
    p.usuario = campos::texto(*q, "USUARIO_SAFE_TRACE");
    p.senha = campos::texto(*q, "SENHA_SAFE_TRACE");
    p.destinatario = campos::texto(*q, "DESTINATARIO_SAFE_TRACE");
    p.autoTexto = campos::inteiro(q->findField("ID_AUTO_TEXTO_SAFE_TRACE"));
    return p;
}

// The export's own connection: opened on first use, kept for the export.
class Conexao {
public:
    // Opening is delayed so that an export that fails while reading its data has not yet needed
    // this connection. If opening raises, propria_ stays null and a later call tries again. The
    // reference is valid only while this object lives.
    db::Database& banco() {
        if (!propria_) propria_ = framework::AbreConexaoPropria("SafeTrace");
        return *propria_;
    }
    // For the failure path: the own connection when it opened, else the module's.
    db::Database& qualquer() {
        // Tries to open the own connection even when the export had not reached that point.
        // Falling back to the module's connection lets the failure still be recorded when a second
        // one cannot be opened.
        if (propria_) return *propria_;
        try {
            return banco();
        } catch (const std::exception&) {
            return db::Database::byName(framework::kConexaoModulo);
        }
    }
    ~Conexao() {
        if (propria_) propria_->close();
    }

private:
    std::unique_ptr<db::Database> propria_;
};

// Updates the row of the key when there is one, else inserts it. Table, column and sequence names
// cannot be bound, so they are joined into the statement and must be constants of the program, as
// they are in GravarXMLRastreabilidade; the key and the XML go through binds.
void gravarLinha(db::Database& b, const std::string& tabela, const std::string& chave, const std::string& id,
                 const std::string& sequencia, const core::Variant& valorChave, const std::string& xml) {
    const bool existe =
        abre(b, "SELECT COUNT(*) QTDE FROM " + tabela + " WHERE " + chave + " = :CHAVE", {{"CHAVE", valorChave}})
            ->fieldByName("QTDE")
            .asInteger() > 0;
    // The update leaves SITUACAO and ENVIADO_MANUAL as they were, while a new row starts with 'E'
    // and 0. The binds are positional and their order differs: XML then key for the update, key
    // then XML for the insert.
    if (existe)
        b.execute("UPDATE " + tabela + " SET XML_REMESSA = :1, DATA_GERACAO = SYSDATE, USUARIO_GERACAO = USER WHERE " +
                      chave + " = :2",
                  {core::Variant(xml), valorChave});
    else
        b.execute("INSERT INTO " + tabela + " (" + id + ", " + chave +
                      ", XML_REMESSA, DATA_GERACAO, USUARIO_GERACAO, SITUACAO, ENVIADO_MANUAL) VALUES (" + sequencia +
                      ".NEXTVAL, :1, :2, SYSDATE, USER, 'E', 0)",
                  {valorChave, core::Variant(xml)});
}

// Stores the report twice over: once under the load number with the pedidos element, and once per
// order with a pedido element of its own. The per-order rows are the ones EnviarXMLRastreabilidade
// reads back.
void GravarXMLRastreabilidade(db::Database& b, const romaneio& r, double numeroRomaneio) {
    std::string xml;
    // Serialising in a separate block gives these failures their own message, and they occur
    // before any row is touched.
    try {
        xml = GerarXMLRastreabilidade(r);
    } catch (const std::exception& e) {
        throw core::Exception(std::string("Erro na gravação do XML de Integração Safe Trace - Serialização dos dados - ") +
                              e.what());
    }
    try {
        gravarLinha(b, "VELTA_VEN.SAFETRACE", "SEQUENCIAL_ROMANEIO", "ID_SAFETRACE", "VELTA_VEN.SQ_SAFETRACE",
                    core::Variant(numeroRomaneio), xml);
        // The order number is passed as text because the column is compared as text; a numeric
        // bind would not follow the rule used by the read-back query. Rows already written when a
        // later one fails are not undone here.
        for (const pedido& p : r.pedidos)
            gravarLinha(b, "VELTA_VEN.SAFETRACE_PEDIDO", "SEQUENCIAL_PEDIDO", "ID_SAFETRACE_PEDIDO",
                        "VELTA_VEN.SQ_SAFETRACE_PEDIDO", core::Variant(p.numeroPedido), GerarXMLRastreabilidade(p));
    } catch (const std::exception& e) {
        throw core::Exception(std::string("Erro na gravação do XML de Integração Safe Trace ") + e.what());
    }
}

// Sends what is stored and not the report in memory, so a call without saving sends again the XML
// of an earlier one. The answers of several rows are joined with ", ", and no matching row gives
// an empty text.
std::string EnviarXMLRastreabilidade(db::Database& b, const Parametros& p, const std::string& pedido,
                                     double numeroRomaneio) {
    db::Query q("Q_XMLSafeTrace");
    q.setDatabase(&b);
    q.setSql(kSqlXmlPedido);
    q.paramByName("PEDIDO").setAsString(pedido);
    q.paramByName("ROMANEIO").setAsFloat(numeroRomaneio);
    q.open();
    std::string respostas;
    for (bool primeira = true; !q.eof(); q.next(), primeira = false) {
        // Each row makes a complete call that loads and unloads the library. An exception leaves
        // the remaining rows unsent, and the answers collected so far are lost to the caller.
        const std::string r =
            ChamarEnvioXMLSafeTrace(p.url, preparaTexto(campos::texto(q, "XML_REMESSA")), p.usuario, p.senha);
        respostas += (primeira ? "" : ", ") + r;
    }
    q.close();
    return respostas;
}

// Only "E" also records when and by whom the load was sent; another state, such as "P", keeps the
// date and user of the last successful send. The per-order rows are not changed.
void atualizarSituacao(db::Database& b, const std::string& situacao, double numeroRomaneio) {
    if (situacao == "E")
        b.execute("UPDATE VELTA_VEN.SAFETRACE SET SITUACAO = :1, DATA_ENVIO = SYSDATE, USUARIO_ENVIO = USER "
                  "WHERE SEQUENCIAL_ROMANEIO = :2",
                  {core::Variant(situacao), core::Variant(numeroRomaneio)});
    else
        b.execute("UPDATE VELTA_VEN.SAFETRACE SET SITUACAO = :1 WHERE SEQUENCIAL_ROMANEIO = :2",
                  {core::Variant(situacao), core::Variant(numeroRomaneio)});
}

// Queues one notification row and does not send it. Its own failures end in a dialog instead of an
// exception, because the caller still has to raise the original error afterwards.
void NotificarFalhaRastreabilidade(db::Database& b, const std::string& destinatario, const std::string& resposta,
                                   double empresa, int autoTexto, double numeroRomaneio) {
    try {
        std::string remetente, assunto, mensagem;
        int processo = 0;
        auto modelo = abre(b,
                           "SELECT PN.REMETENTE_DEFAULT, AT.ID_PROCESSO_NOTIFICACAO, AT.ASSUNTO, AT.MENSAGEM "
                           "FROM VELTA.AUTO_TEXTO AT LEFT JOIN VELTA.PROCESSO_NOTIFICACAO PN "
                           "ON PN.ID_PROCESSO_NOTIFICACAO = AT.ID_PROCESSO_NOTIFICACAO WHERE AT.ID_AUTO_TEXTO = :ID",
                           {{"ID", core::Variant(autoTexto)}});
        // Without a template the process stays 0, the sender empty, and the default subject and
        // message below are used.
        if (!modelo->isEmpty()) {
            remetente = campos::texto(*modelo, "REMETENTE_DEFAULT");
            processo = campos::inteiro(modelo->findField("ID_PROCESSO_NOTIFICACAO"));
            assunto = campos::texto(*modelo, "ASSUNTO");
            mensagem = campos::texto(*modelo, "MENSAGEM");
        }
        modelo->close();
        // The notification points to the load's newest stored row. MAX always returns one row, and
        // NVL turns its null into 0 when nothing was stored for the load.
        auto qchave = abre(b,
                           "SELECT NVL(MAX(ID_SAFETRACE), 0) ID FROM VELTA_VEN.SAFETRACE "
                           "WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO",
                           {{"ROMANEIO", core::Variant(numeroRomaneio)}});
        const double chave = qchave->fieldByName("ID").asFloat();
        qchave->close();
        if (mensagem.empty())
            mensagem = "Falha ao enviar o XML de Integração Safe Trace para o romanenio <SEQUENCIAL_ROMANEIO>.";
        // The service's answer is appended before the replacement, so the marker is filled in both
        // the template and the answer. For load 1234, "romaneio <sequencial_romaneio>" becomes
        // "romaneio 1234", whatever the case of the marker.
        mensagem = substituirSemCaixa(mensagem + resposta, "<SEQUENCIAL_ROMANEIO>", inteiroTexto(numeroRomaneio));
        if (assunto.empty()) assunto = "Falha envio/estrutura Integração Safe Trace";
        // ENVIADO starts at 0, and an empty sender is passed as null. The key is written as text
        // by inteiroTexto, together with the name of the table it belongs to.
        b.execute("INSERT INTO VELTA.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, "
                  "USUARIO_CRIACAO, TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, "
                  "CODIGO_EMPRESA) VALUES (VELTA.SQ_NOTIFICACAO.NEXTVAL, :1, TRUNC(SYSDATE), TRIM(USER), 'E', :2, :3, "
                  ":4, :5, 0, 'VELTA_VEN.SAFETRACE', :6, :7)",
                  {core::Variant(processo), remetente.empty() ? core::Variant() : core::Variant(remetente),
                   core::Variant(destinatario), core::Variant(assunto), core::Variant(mensagem),
                   core::Variant(inteiroTexto(chave)), core::Variant(empresa)});
    } catch (const std::exception& e) {
        ui::messageDlg(std::string("Erro ao gerar Notificação. Erro: ") + e.what(), ui::MsgDlgType::Error,
                       ui::MsgDlgBtn::OK);
    }
}

// The case-sensitive counterpart of substituirSemCaixa, used to fill the {…} markers of the
// statements. It also continues after the inserted value and also needs a marker that is not
// empty.
std::string trocar(std::string texto, std::string_view marca, const std::string& valor) {
    for (std::size_t p = texto.find(marca); p != std::string::npos; p = texto.find(marca, p + valor.size()))
        texto.replace(p, marca.size(), valor);
    return texto;
}

// The binds of the order's tables in one list: ":A0, :A1, ...".
std::string binds(const char* prefixo, std::size_t n) {
    std::string r;
    // binds("A", 3) gives ":A0, :A1, :A2". Zero tables would give an empty list and an invalid IN
    // (), which is why CarregarDadosRastreabilidade reads entries only when it has found at least
    // one table.
    for (std::size_t i = 0; i < n; ++i) r += (i ? ", :" : ":") + std::string(prefixo) + std::to_string(i);
    return r;
}

// Sets the parameters that binds() named, so the prefix and the number of tables must be the same
// in both calls.
void ligarTabelas(db::Query& q, const char* prefixo, const std::vector<double>& tabelas) {
    for (std::size_t i = 0; i < tabelas.size(); ++i)
        q.paramByName(prefixo + std::to_string(i)).setAsFloat(tabelas[i]);
}

// The suffix of a plant's database link: "@NAME". The name comes from a table,
// so it is put into the statement only when it is a plain identifier; anything
// else is refused as an unknown link (the dialect refuses a name no
// configuration gave in the same way).
std::string sufixoLink(const std::string& valor) {
    const std::string nome = core::upper(core::trim(valor));
    // The length test comes before front(), which may not be used on an empty string. A link
    // reading " filial.sul " passes after trimming and becomes "@FILIAL.SUL"; a blank or a quote
    // inside the name is refused.
    const bool simples =
        !nome.empty() && nome.size() <= 128 && std::isalpha(static_cast<unsigned char>(nome.front())) &&
        std::all_of(nome.begin(), nome.end(), [](char c) {
            // The cast is needed because isalnum has undefined behaviour for negative values, and
            // a byte of an accented letter can be negative as a char.
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$' || c == '#';
        });
    if (!simples)
        throw core::DatabaseError(2019, "ORA-02019: connection description for remote database not found (" +
                                            core::trim(valor) + ")");
    return "@" + nome;
}

// The same tables appear in two places of the statement, so each place has its own prefix and both
// lists are bound. An order without such a supplier gives an empty text.
std::string linkFornecedor(const std::vector<double>& tabelas) {
    std::string sql = trocar(kSqlLinkFornecedor, "{A}", binds("A", tabelas.size()));
    sql = trocar(sql, "{B}", binds("B", tabelas.size()));
    auto q = framework::ConsultaModulo(sql, "Q_LinkSafeTrace");
    ligarTabelas(*q, "A", tabelas);
    ligarTabelas(*q, "B", tabelas);
    q->open();
    // Only the first row counts, so an order supplied by several linked plants follows the one
    // with the lowest company code.
    return q->isEmpty() ? std::string() : sufixoLink(campos::texto(*q, "DBLINK"));
}

// Whether a weighing cut a box received from a plant with a database link:
// its slaughter record is then one of that plant's, never a local one, and a
// local record of the same number is another animal.
constexpr const char* kCaixaDeUnidadeComLink =
    "EXISTS (SELECT 1 FROM VELTA_PCP.LOTE_ENTRADA LX "
    "JOIN VELTA_VEN.CONSISTENCIA_ITEM_RECEPCAO CX ON CX.NUMERO_CAIXA = LX.NUMERO_CAIXA "
    "JOIN VELTA.UNIDADE UX ON UX.CODIGO_EMPRESA = CX.CODIGO_EMPRESA_ORIGEM "
    "WHERE LX.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA AND LX.ID_ITEM_RECEPCAO_PRODUTO IS NOT NULL "
    "AND UX.DBLINK IS NOT NULL)";

// Builds one SELECT of the union from the shared template. For the second cutting, the table, date
// and number reported and the slaughter record followed are those of the earlier cutting (PA), not
// of the weighing found in the order's table (PD). The prefix keeps this part's binds apart from
// those of the other parts.
std::string parteEntradas(const std::string& link, bool segundoCorte, const char* prefixo, std::size_t n) {
    std::string sql = trocar(kSqlParteEntradas, "{L}", link);
    sql = trocar(sql, "{NP}", segundoCorte ? "OA.ID_TABELA_PCP" : "T.ID_TABELA_PCP");
    sql = trocar(sql, "{DD}", segundoCorte ? "PA.DATA_PESAGEM" : "PD.DATA_PESAGEM");
    sql = trocar(sql, "{LD}", segundoCorte ? "PA.NUMERO_PESAGEM" : "PD.NUMERO_PESAGEM");
    sql = trocar(sql, "{RA}", segundoCorte ? "PA" : "PD");
    // The inserted joins end in a blank because the template continues directly with the next
    // JOIN.
    sql = trocar(sql, "{ORIGEM}", segundoCorte ? kOrigemSegundoCorte : "");
    sql = trocar(sql, "{IN}", binds(prefixo, n));
    // The template ends inside its WHERE clause, so conditions can be appended. They keep the
    // parts apart: weighings without a slaughter record go to the second cutting; the others are
    // read locally unless their box came from a plant with a link, and only those boxes are read
    // through the link.
    if (segundoCorte) sql += " AND PD.ID_REGISTRO_ABATE IS NULL";
    else sql += std::string(link.empty() ? " AND NOT " : " AND ") + kCaixaDeUnidadeComLink;
    return sql;
}

// The entries of the order's production tables, distinct: the direct cutting
// read locally, the cuttings of boxes from the supplying plant through its link
// when there is one,
// and the second-stage cutting (all local).
std::vector<entrada> lerEntradas(const std::vector<double>& tabelas, std::string& tipoProteina) {
    const std::string link = linkFornecedor(tabelas);
    // Each part gets a bind prefix of its own: D for the direct cutting, L for the linked plant, S
    // for the second cutting. Plain UNION, not UNION ALL, is what makes the entries distinct.
    std::string uniao = parteEntradas("", false, "D", tabelas.size());
    if (!link.empty()) uniao += " UNION " + parteEntradas(link, false, "L", tabelas.size());
    uniao += " UNION " + parteEntradas("", true, "S", tabelas.size());
    auto q = framework::ConsultaModulo(
        "SELECT * FROM (" + uniao + ") ORDER BY NUMERO_PEDIDO, LOTE_DESOSSA, SEQUENCIAL_ABATE_LOTE",
        "Q_EntradasSafeTrace");
    ligarTabelas(*q, "D", tabelas);
    // The L parameters exist only when the linked part was added to the statement, so they are
    // bound under the same condition.
    if (!link.empty()) ligarTabelas(*q, "L", tabelas);
    ligarTabelas(*q, "S", tabelas);
    q->open();
    std::vector<entrada> r;
    for (; !q->eof(); q->next()) {
        entrada e;
        // Entries carry 1 and boxes carry 2 in this field.
        e.codigoArquivo = 1;
        e.numeroPedido = campos::texto(*q, "NUMERO_PEDIDO");
        e.dataAbate = dataUtc(*q, "DATA_ABATE", true);
        e.loteAbate = campos::texto(*q, "LOTE_ABATE");
        e.sequencialAbateLote = campos::texto(*q, "SEQUENCIAL_ABATE_LOTE");
        e.sexo = campos::texto(*q, "SEXO");
        e.idBanda = campos::texto(*q, "BANDA");
        e.qtdeDentes = campos::inteiro(q->findField("QTDE_DENTES"));
        e.acabamento = campos::texto(*q, "ACABAMENTO");
        e.pesoCarcacaQuente = peso(*q, "PESO_CARCACA_QUENTE");
        e.dataDesossa = dataUtc(*q, "DATA_DESOSSA", true);
        e.loteDesossa = campos::texto(*q, "LOTE_DESOSSA");
        e.nomeQuarto = campos::texto(*q, "NOME_QUARTO");
        e.sifFrigorifico = campos::texto(*q, "SIF_FRIGORIFICO");
        e.razaosocialFrigorifico = campos::texto(*q, "RAZAO_SOCIAL_FRIGORIFICO");
        // inteiro64 refuses an empty text, so a slaughtering company or property without a usable
        // number fails the whole report instead of being sent as 0.
        e.cnpjFrigorifico = inteiro64(campos::texto(*q, "CNPJ_FRIGORIFICO"), "CNPJ do frigorífico");
        e.ufFrigorifico = campos::texto(*q, "UF_FRIGORIFICO");
        e.municipioFrigorifico = campos::texto(*q, "MUNICIPIO_FRIGORIFICO");
        e.nomePropriedade = campos::texto(*q, "NOME_PROPRIEDADE");
        e.razaoSocialPropriedade = campos::texto(*q, "RAZAO_SOCIAL_PROPRIEDADE");
        e.cnpjPropriedade = inteiro64(campos::texto(*q, "CNPJ_PROPRIEDADE"), "CNPJ/CPF da propriedade");
        e.ufPropriedade = campos::texto(*q, "UF_PROPRIEDADE");
        e.nirfPropriedade = campos::texto(*q, "NIRF_PROPRIEDADE");
        e.municipioPropriedade = campos::texto(*q, "MUNICIPIO_PROPRIEDADE");
        e.latitudePropriedade = campos::texto(*q, "LATITUDE_PROPRIEDADE");
        e.longitudePropriedade = campos::texto(*q, "LONGITUDE_PROPRIEDADE");
        e.CAR = campos::texto(*q, "CAR");
        e.codPropriedade = campos::texto(*q, "CODIGO_PROPRIEDADE");
        e.nfPropriedade = campos::texto(*q, "NF_PROPRIEDADE");
        e.GTA = campos::texto(*q, "GTA");
        e.sifDesossa = campos::texto(*q, "SIF_DESOSSA");
        tipoProteina = campos::texto(*q, "TIPO_PROTEINA");
        r.push_back(std::move(e));
    }
    return r;
}

} // namespace

// Appends to r without clearing what it already holds. The orders are the outer loop; the box and
// raw material queries are created once and run again with new binds for each order or box.
void CarregarDadosRastreabilidade(romaneio& r, double numeroPedido, double numeroRomaneio) {
    auto qa = framework::ConsultaModulo("SELECT COUNT(*) QTDE FROM VELTA_PEC.REGISTRO_ABATE", "Q_ModoAbate");
    qa->open();
    // Asks whether this database has any slaughter record at all. The answer holds for the whole
    // report and decides where each box's slaughter date and SIF come from.
    const bool comAbate = qa->fieldByName("QTDE").asInteger() > 0;
    qa->close();
    auto qp = framework::ConsultaModulo(kSqlPedidos, "Q_PedidosSafeTrace");
    qp->paramByName("ROMANEIO").setAsFloat(numeroRomaneio);
    qp->paramByName("PEDIDO").setAsFloat(numeroPedido);
    qp->paramByName("PEDIDO2").setAsFloat(numeroPedido);
    qp->open();
    auto qc = framework::ConsultaModulo(kSqlCaixas, "Q_CaixasSafeTrace");
    auto qm = framework::ConsultaModulo(kSqlMateriaPrima, "Q_MateriaPrimaSafeTrace");
    for (; !qp->eof(); qp->next()) {
        pedido p;
        p.numeroPedido = inteiroTexto(qp->fieldByName("SEQUENCIAL_PEDIDO").asFloat());
        p.sifFrigorifico = campos::texto(*qp, "SIF");
        p.emailRetorno = campos::texto(*qp, "DESTINATARIO_SAFE_TRACE");
        p.siglaWebService = "SAFETRACE";
        // Closed before the new order number is bound, so that open() runs the statement again
        // instead of keeping the previous order's boxes.
        qc->close();
        qc->paramByName("PEDIDO").setAsFloat(qp->fieldByName("SEQUENCIAL_PEDIDO").asFloat());
        qc->open();
        std::vector<double> tabelas;  // the production tables of the order's boxes
        for (; !qc->eof(); qc->next()) {
            caixa c;
            c.codigoArquivo = 2;
            c.numeroPedido = campos::texto(*qc, "NUMERO_PEDIDO");
            c.codigoProduto = inteiro64(campos::texto(*qc, "CODIGO_PRODUTO"), "código do produto");
            c.nomeProduto = campos::texto(*qc, "NOME_PRODUTO");
            c.pesoLiquidoProduto = peso(*qc, "PESO");
            c.idCaixa = campos::texto(*qc, "ID_CAIXA");
            c.dataDesossa = dataUtc(*qc, "DATA_PRODUCAO", true);
            c.numeroNota = campos::texto(*qc, "NUMERO_NOTA");
            c.palete = campos::texto(*qc, "PALETE");
            c.cnpjDestino = inteiro64(campos::texto(*qc, "CNPJ_DESTINO"), "CNPJ do cliente");
            // With slaughter records, date and SIF come from the box's own row. Without them they
            // are looked up from the lot's raw material, with the lot number bound to both halves
            // of that union.
            if (comAbate) {
                c.loteDesossa = loteDesossa{dataUtc(*qc, "DATA_ABATE", false)};
                c.sifFrigorifico = campos::texto(*qc, "SIF_FRIGORIFICO");
            } else {
                qm->close();
                qm->paramByName("LOTE").setAsFloat(qc->fieldByName("ID_LOTE_ENTRADA").asFloat());
                qm->paramByName("LOTE2").setAsFloat(qc->fieldByName("ID_LOTE_ENTRADA").asFloat());
                qm->open();
                // The lot is set even when no raw material is found, so the XML then has the
                // loteDesossa element with an empty inter inside, not the short form used for a
                // missing lot.
                c.loteDesossa = loteDesossa{qm->isEmpty() ? "" : dataUtc(*qm, "DATA_ABATE", false)};
                c.sifFrigorifico = qm->isEmpty() ? "" : campos::texto(*qm, "SIF");
            }
            p.caixas.push_back(std::move(c));
            if (!qc->fieldByName("ID_TABELA_PCP").isNull()) {
                const double t = qc->fieldByName("ID_TABELA_PCP").asFloat();
                // Keeps each production table once, in order of first appearance; a box without a
                // table adds none. Each repetition would otherwise add another bind to every IN
                // list. Equality on doubles works here because the ids are whole numbers.
                if (std::find(tabelas.begin(), tabelas.end(), t) == tabelas.end()) tabelas.push_back(t);
            }
        }
        // An order whose boxes have no production table is still reported, with its boxes, an
        // empty list of entries and an empty protein type.
        if (!tabelas.empty()) p.entradas = lerEntradas(tabelas, p.tipoProteina);
        r.pedidos.push_back(std::move(p));
    }
}

// Returns the report only when it was read completely; a failure discards the orders loaded so far
// along with the local object.
romaneio GerarRomaneioRastreabilidade(double pedido, double numeroRomaneio) {
    romaneio r;
    try {
        CarregarDadosRastreabilidade(r, pedido, numeroRomaneio);
    } catch (const std::exception& e) {
        throw core::Exception(std::string("Erro na geração dos dados de Integração Safe Trace: ") + e.what());
    }
    return r;
}

// Each order is read, optionally stored, sent and marked in turn, so a failure stops the orders
// after it but does not take back those already sent. The load as a whole then goes to "P".
void EnviarIntegracaoSafeTrace(double numeroRomaneio, double empresa, bool gravar) {
    Parametros p = lerParametros(empresa);
    if (!p.ativo) return;
    // These checks stand before the try block, so a missing parameter raises its own message
    // without marking the load or queuing a notification.
    if (p.url.empty()) throw core::Exception("URL do webservice não está parametrizado!");
    if (p.usuario.empty()) throw core::Exception("O Usuário do webservice não está parametrizado!");
    if (p.senha.empty()) throw core::Exception("A Senha do webservice não está parametrizado!");
    if (p.destinatario.empty())
        throw core::Exception("O email do destinatário de Notificação em caso de falha de envio/estrutura não está "
                              "parametrizado!");
    // Declared outside the try block so that the handler can use the same connection; it is closed
    // when the function ends, by return or by exception.
    Conexao conexao;
    std::string ultimaResposta;
    try {
        p.usuario = core::trim(p.usuario);
        p.senha = core::trim(p.senha);
        // The first read covers the whole load and supplies the list of orders, so data that
        // cannot be read in one order stops the export before anything is sent.
        const romaneio todos = GerarRomaneioRastreabilidade(0, numeroRomaneio);
        for (const pedido& pe : todos.pedidos) {
            // The order is read again by its number, because storing expects a report with just
            // this order. The number came from inteiroTexto, so stod gets plain digits.
            const romaneio r = GerarRomaneioRastreabilidade(std::stod(pe.numeroPedido), numeroRomaneio);
            if (gravar) GravarXMLRastreabilidade(conexao.banco(), r, numeroRomaneio);
            ultimaResposta = EnviarXMLRastreabilidade(conexao.banco(), p, pe.numeroPedido, numeroRomaneio);
            // A refusal by the service arrives as ordinary text, not as an exception. It is
            // recognised by the word FALHA in any case, for example "Falha de login", and turned
            // into an exception to share the handler below.
            if (core::upper(ultimaResposta).find("FALHA") != std::string::npos)
                throw core::Exception(ultimaResposta + " Pedido: " + pe.numeroPedido);
            atualizarSituacao(conexao.banco(), "E", numeroRomaneio);
        }
    } catch (const std::exception& e) {
        const std::string causa = e.what();
        // The cause was copied first, and this call raises only if the module's connection cannot
        // be found either.
        db::Database& b = conexao.qualquer();
        try {
            atualizarSituacao(b, "P", numeroRomaneio);
        } catch (const std::exception&) {
            // The failure below is raised in any case.
        }
        // Runs even when the state could not be written. ultimaResposta is the last answer
        // received and stays empty if the failure came before the first one.
        NotificarFalhaRastreabilidade(b, p.destinatario, ultimaResposta, empresa, p.autoTexto, numeroRomaneio);
        throw core::Exception("Falha no envio do XML. Erro: " + causa);
    }
}

void InstalarRastreabilidade() {
    // The hook passes its arguments in another order, with the save flag first and as a number:
    // (1, 500, 3) becomes load 500, company 3, gravar true. Any value other than 0 means save.
    logistica::DefineEnviarIntegracaoSafeTrace([](int gravar, double romaneio, double empresa) {
        EnviarIntegracaoSafeTrace(romaneio, empresa, gravar != 0);
    });
}

// Hands over an empty function, so the lambda installed above is no longer the registered call.
void RemoverRastreabilidade() { logistica::DefineEnviarIntegracaoSafeTrace({}); }

} // namespace rastreabilidade
