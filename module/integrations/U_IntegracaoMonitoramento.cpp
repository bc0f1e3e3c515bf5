/*
 * Reads a load from the database as a tree of trip, stops, invoices and invoice lines, posts it to
 * the route monitoring SOAP service and, when asked, records the reply on the load. Each node is a
 * generic Objeto whose field table gives names, kinds and order; that table drives the filling
 * from a query row, the wire XML and the XML copies. Sending and cancelling share chamaServico,
 * which reads the company's parameters, makes the call and turns exceptions raised during it into
 * a message. The load's row is written only after a reply has come.
 */
#include "integrations/U_IntegracaoMonitoramento.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "core/errors.h"
#include "core/utf.h"
#include "framework/ConsultaModulo.h"
#include "integrations/Soap.h"

namespace rotas {

namespace {

using T = Tipo;
using O = Ocorrencia;

// The order of the entries is the order of the elements in the XML, so a new field must go in at
// its place. Each name also gives the column looked up in kViagemSql through coluna(). A field
// without such a column stays unset: InicioPreFrio then goes out as a nil element, and
// NumeroOrdemCarregamento, being optional, is left out.
const std::vector<Definicao> kViagem = {
    {"Identificador", T::Texto, O::Opcional},     {"EstimativaInicio", T::DataHora, O::Obrigatorio},
    {"EstimativaFim", T::DataHora, O::Obrigatorio}, {"IdCliente", T::Inteiro, O::Nulavel},
    {"IdEmbarcador", T::Inteiro, O::Nulavel},     {"IdUnidade", T::Inteiro, O::Nulavel},
    {"CNPJUnidade", T::Texto, O::Opcional},       {"IdCooperativa", T::Inteiro, O::Nulavel},
    {"IdTransportadora", T::Inteiro, O::Nulavel}, {"CodigoOrigem", T::Texto, O::Opcional},
    {"Origem", T::Texto, O::Opcional},            {"CodigoDestino", T::Texto, O::Opcional},
    {"Destino", T::Texto, O::Opcional},           {"TemperaturaMinima", T::Inteiro, O::Nulavel},
    {"TemperaturaMaxima", T::Inteiro, O::Nulavel}, {"Produto", T::Texto, O::Opcional},
    {"Observacoes", T::Texto, O::Opcional},       {"Motorista", T::Texto, O::Opcional},
    {"Placa", T::Texto, O::Opcional},             {"FoneMotorista", T::Texto, O::Opcional},
    {"Tipo", T::Texto, O::Opcional},              {"Peso", T::Decimal, O::Nulavel},
    {"Valor", T::Decimal, O::Nulavel},            {"Cubagem", T::Decimal, O::Nulavel},
    {"ViagemPrioritaria", T::Inteiro, O::Obrigatorio}, {"Entregas", T::Lista, O::Opcional},
    {"NumeroOrdemCarregamento", T::Texto, O::Opcional}, {"QtdCaixas", T::Inteiro, O::Obrigatorio},
    {"PossuiOrdemEspecial", T::Booleano, O::Obrigatorio}, {"InicioCarregamento", T::DataHora, O::Nulavel},
    {"FimCarregamento", T::DataHora, O::Nulavel}, {"InicioPreFrio", T::DataHora, O::Nulavel},
};
// One stop of the trip. Peso and Valor are summed from the stop's invoices while loading; the
// other fields that have a column come straight from kParadasSql.
const std::vector<Definicao> kEntrega = {
    {"Sequencia", T::Inteiro, O::Obrigatorio},  {"Codigo", T::Texto, O::Opcional},
    {"Referencia", T::Texto, O::Opcional},       {"Latitude", T::Decimal, O::Nulavel},
    {"Longitude", T::Decimal, O::Nulavel},       {"EstimativaInicio", T::DataHora, O::Obrigatorio},
    {"EstimativaFim", T::DataHora, O::Obrigatorio}, {"Peso", T::Decimal, O::Nulavel},
    {"Cubagem", T::Decimal, O::Nulavel},         {"Valor", T::Decimal, O::Nulavel},
    {"Endereco", T::Texto, O::Opcional},         {"Bairro", T::Texto, O::Opcional},
    {"Cidade", T::Texto, O::Opcional},           {"TipoCliente", T::Texto, O::Opcional},
    {"NotasFiscais", T::Lista, O::Opcional},     {"QtdCaixas", T::Inteiro, O::Obrigatorio},
    {"TempoEntrega", T::Inteiro, O::Nulavel},    {"IniRecebManha", T::Texto, O::Opcional},
    {"FimRecebManha", T::Texto, O::Opcional},    {"IniRecebTarde", T::Texto, O::Opcional},
    {"FimRecebTarde", T::Texto, O::Opcional},
};
// One invoice of a stop. IdVendedor has no column in kNotasSql and is left off the wire, while
// CodigoPromotor has a blank constant there and so is sent.
const std::vector<Definicao> kNotaFiscal = {
    {"Sequencia", T::Inteiro, O::Obrigatorio},   {"Numero", T::Texto, O::Opcional},
    {"Serie", T::Inteiro, O::Nulavel},            {"TipoOperacao", T::Texto, O::Opcional},
    {"Referencia", T::Texto, O::Opcional},        {"EstimativaInicio", T::DataHora, O::Obrigatorio},
    {"EstimativaFim", T::DataHora, O::Obrigatorio}, {"Peso", T::Decimal, O::Nulavel},
    {"PesoLiquido", T::Decimal, O::Nulavel},      {"Cubagem", T::Decimal, O::Nulavel},
    {"Valor", T::Decimal, O::Nulavel},            {"Observacoes", T::Texto, O::Opcional},
    {"CodigoVendedor", T::Texto, O::Opcional},    {"CodigoPromotor", T::Texto, O::Opcional},
    {"CodigoSupervisor", T::Texto, O::Opcional},  {"CodigoGerente", T::Texto, O::Opcional},
    {"IdVendedor", T::Texto, O::Opcional},        {"NomeVendedor", T::Texto, O::Opcional},
    {"FoneVendedor", T::Texto, O::Opcional},      {"EmailVendedor", T::Texto, O::Opcional},
    {"NomeSupervisor", T::Texto, O::Opcional},    {"FoneSupervisor", T::Texto, O::Opcional},
    {"EmailSupervisor", T::Texto, O::Opcional},   {"IdPromotor", T::Texto, O::Opcional},
    {"NomePromotor", T::Texto, O::Opcional},      {"FonePromotor", T::Texto, O::Opcional},
    {"EmailPromotor", T::Texto, O::Opcional},     {"IdGerente", T::Texto, O::Opcional},
    {"NomeGerente", T::Texto, O::Opcional},       {"FoneGerente", T::Texto, O::Opcional},
    {"EmailGerente", T::Texto, O::Opcional},      {"Itens", T::Lista, O::Opcional},
    {"DivisaoEmpresarial", T::Inteiro, O::Nulavel}, {"NumeroOrdem", T::Texto, O::Opcional},
    {"QtdCaixas", T::Inteiro, O::Obrigatorio},    {"OrdemEspecial", T::Booleano, O::Obrigatorio},
    {"NumeroPedido", T::Inteiro, O::Nulavel},
};
// One invoice line. Sequencia, DiasValidade and CubagemUnitaria are set by hand in
// CarregarViagemMonitoramento; the other fields are filled by column name.
const std::vector<Definicao> kItem = {
    {"Sequencia", T::Inteiro, O::Obrigatorio},        {"Codigo", T::Texto, O::Opcional},
    {"Descricao", T::Texto, O::Opcional},              {"Unidade", T::Texto, O::Opcional},
    {"Quantidade", T::Decimal, O::Obrigatorio},        {"ValorUnitario", T::Decimal, O::Obrigatorio},
    {"PesoUnitario", T::Decimal, O::Obrigatorio},      {"PesoTotalBruto", T::Decimal, O::Obrigatorio},
    {"PesoTotalLiquido", T::Decimal, O::Obrigatorio},  {"PesoLiquidoUnitario", T::Decimal, O::Obrigatorio},
    {"CubagemUnitaria", T::Decimal, O::Obrigatorio},   {"Lote", T::Texto, O::Opcional},
    {"ValidoAte", T::DataHora, O::Nulavel},            {"FabricadoEm", T::DataHora, O::Nulavel},
    {"DiasValidade", T::Inteiro, O::Obrigatorio},
};
// The service's reply. It is filled from XML by leRetorno, not from a query, so its names are
// those of the reply's elements.
const std::vector<Definicao> kRetorno2 = {
    {"Id", T::Inteiro, O::Obrigatorio},
    {"Mensagem", T::Texto, O::Opcional},
    {"Identificador", T::Texto, O::Opcional},
};

// The std::tm counts years from 1900 and months from 0, so 15 March 2024 gives tm_year 124 and
// tm_mon 2. Milliseconds are dropped.
std::tm partes(core::DateTime v) {
    const core::DateParts d = core::decodeDate(v);
    const core::TimeParts t = core::decodeTime(v);
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    return tm;
}

// A column name from a field name: the words in capitals joined by "_"
// (IdTransportadora -> ID_TRANSPORTADORA, CNPJUnidade -> CNPJ_UNIDADE).
std::string coluna(const std::string& campo) {
    std::string r;
    for (std::size_t i = 0; i < campo.size(); ++i) {
        const char c = campo[i];
        // The casts to unsigned char are needed because the cctype functions are undefined for
        // negative char values.
        const bool maiuscula = std::isupper(static_cast<unsigned char>(c));
        // The first letter gets no "_" before it, whatever its case.
        if (i > 0 && maiuscula) {
            const bool antesMinuscula = std::islower(static_cast<unsigned char>(campo[i - 1]));
            const bool depoisMinuscula =
                i + 1 < campo.size() && std::islower(static_cast<unsigned char>(campo[i + 1]));
            const bool antesMaiuscula = std::isupper(static_cast<unsigned char>(campo[i - 1]));
            // A capital starts a word after a small letter, or when it ends a run of capitals and
            // a small letter follows. In CNPJUnidade the N, P and J fail both tests, while the U
            // follows J and precedes n, so only it gets "_". A capital right after a digit gets
            // none.
            if (antesMinuscula || (antesMaiuscula && depoisMinuscula)) r += '_';
        }
        r += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return r;
}

// A decimal from a column (numbers as they are, texts read with "." or ",").
std::optional<double> decimal(const db::Field& f) {
    // Null is kept apart from zero, so that the caller can leave the field unset or choose its own
    // default.
    if (f.isNull()) return std::nullopt;
    const core::Variant v = f.value();
    if (v.isText()) {
        std::string t = core::trim(v.toString());
        for (char& c : t)
            if (c == ',') c = '.';
        char* fim = nullptr;
        const double d = std::strtod(t.c_str(), &fim);
        // The whole text must be a number. "12,5" gives 12.5, but "1.234,5" becomes "1.234.5",
        // where reading stops at the second point, so no value is returned. The test for empty
        // text is needed because strtod leaves the end pointer on the terminator there, which
        // would pass as a valid 0.
        if (t.empty() || !fim || *fim) return std::nullopt;
        return d;
    }
    return f.asFloat();
}

// Every field of the object that has a column of its name in the row.
void preenche(Objeto& o, const db::Query& q, const std::vector<std::string>& exceto = {}) {
    for (const Definicao& d : o.campos()) {
        // The fields named in exceto are left untouched because the caller computes them; a column
        // of the same name in the row is ignored.
        if (std::find(exceto.begin(), exceto.end(), d.nome) != exceto.end()) continue;
        const db::Field* f = q.findField(coluna(d.nome));
        // Without a column the field stays unspecified, which for an optional one means no element
        // on the wire. Columns with no matching field, such as SEQUENCIAL_NOTA_SAIDA, are not
        // looked at, so a query may carry keys for the next query.
        if (!f) continue;
        switch (d.tipo) {
        // A null text column still marks the field as specified, so its optional element goes out
        // empty instead of being left out.
        case T::Texto: o.setTexto(d.nome, f->isNull() ? std::string() : f->asString()); break;
        case T::Inteiro:
            // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3. A null
            // column leaves the field unset.
            if (!f->isNull()) o.setInteiro(d.nome, static_cast<long long>(std::llround(*decimal(*f))));
            break;
        case T::Booleano:
            if (!f->isNull()) o.setBooleano(d.nome, f->asInteger() != 0);
            break;
        case T::Decimal:
            // A null column or a text that is not a number leaves the field unset, and it is then
            // written as an absent decimal.
            if (auto v = decimal(*f)) o.setDecimal(d.nome, *v);
            break;
        case T::DataHora:
            if (!f->isNull()) o.setDataHora(d.nome, f->asDateTime());
            break;
        // Lists have no column; they are filled through adiciona while the nested queries are
        // read.
        case T::Lista: break;
        }
    }
}

// Whole days from now to a date-time column (0 when it is null).
long long diasAte(const db::Field& f) {
    if (f.isNull()) return 0;
    // The cut is towards zero: 2.7 days ahead gives 2, an expiry half a day ago gives 0, and one
    // 1.5 days ago gives -1.
    return static_cast<long long>(std::trunc(f.asDateTime() - core::Clock::now()));
}

// A text as one decimal ("0.0"), as the sums of the stops and the trip take it.
double umaCasa(double v) { return std::round(v * 10.0) / 10.0; }

// The loads whose orders make the trip of load :ROMANEIO: itself, unless it
// was split into transshipment loads, and those loads.
#define VELTA_CONJUNTO                                                                                          \
    "(SELECT X.SEQUENCIAL_ROMANEIO FROM VELTA_VEN.ROMANEIO X "                                                  \
    "   WHERE (X.SEQUENCIAL_ROMANEIO = :ROMANEIO AND NVL(X.POSSUI_ROMANEIO_TRANSBORDO, 0) = 0) "                \
    "      OR (X.SEQUENCIAL_ROMANEIO_MESTRE = :ROMANEIO AND NVL(X.TRANSBORDO_CARGA, 0) = 1))"
// The latest date over the trip's invoices in situation 'I': the order's delivery date, or the
// invoice's exit date when the order has none. The subquery does not refer to the outer row, so
// the stops and invoices of one trip get the same value, both as start and as end.
#define VELTA_ESTIMATIVA                                                                                        \
    "(SELECT MAX(NVL(P2.DATA_ENTREGA, N2.DATA_SAIDA)) FROM VELTA_MAT.NOTA_SAIDA N2 "                           \
    "   JOIN VELTA_VEN.PEDIDO P2 ON P2.SEQUENCIAL_PEDIDO = N2.SEQUENCIAL_PEDIDO "                               \
    "  WHERE N2.SITUACAO = 'I' AND P2.SEQUENCIAL_ROMANEIO IN " VELTA_CONJUNTO ")"

// The customer a stop delivers to: the order's shipment customer when it has
// one, else the order's own.
#define VELTA_CLIENTE "NVL(P.CODIGO_CLIENTE_REMESSA, P.CODIGO_CLIENTE)"

// The column aliases must equal what coluna() makes of the field names, or the field is silently
// left unset. Company, sales region and parameters are inner joins: a load lacking one of them
// gives no row. Driver, weighing and vehicle are outer joins, so a load can be sent without them.
// The trip's weight is the gross weight of the weighing, not the sum of its stops.
constexpr const char* kViagemSql =
    "SELECT E.CGC CNPJ_UNIDADE, TO_CHAR(RV.CODIGO_REGIAO_VENDA) CODIGO_DESTINO, "
    "       TO_CHAR(E.CODIGO_MUNICIPIO) CODIGO_ORIGEM, RV.DESCRICAO DESTINO, EN.TELEFONE FONE_MOTORISTA, "
    "       TO_CHAR(R.SEQUENCIAL_ROMANEIO) IDENTIFICADOR, R.SEQUENCIAL_TRANSPORTADORA ID_TRANSPORTADORA, "
    "       F.NOME MOTORISTA, PS.PESO_BRUTO PESO, EQ.PLACA PLACA, PA.TEMPERATURA_MINIMA, PA.TEMPERATURA_MAXIMA, "
    "       PA.TIPO_MONITORAMENTO TIPO, 0 ID_CLIENTE, 0 ID_COOPERATIVA, 0 ID_EMBARCADOR, 0 ID_UNIDADE, 0 CUBAGEM, "
    "       0 VIAGEM_PRIORITARIA, ' ' ORIGEM, ' ' PRODUTO, ' ' OBSERVACOES "
    "  FROM VELTA_VEN.ROMANEIO R "
    "  JOIN VELTA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = R.CODIGO_EMPRESA "
    "  JOIN VELTA_FIN.REGIAO_VENDA RV ON RV.CODIGO_REGIAO_VENDA = R.CODIGO_REGIAO_VENDA "
    "  JOIN VELTA_VEN.PARAMETROS PA ON PA.CODIGO_EMPRESA = R.CODIGO_EMPRESA "
    "  LEFT JOIN VELTA_RH.FUNCIONARIO F ON F.CODIGO_FUNCIONARIO = R.CODIGO_MOTORISTA "
    "  LEFT JOIN VELTA_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = F.ID_ENTIDADE "
    "  LEFT JOIN VELTA_PEC.PESAGEM PS ON PS.ID_PESAGEM = R.ID_PESAGEM "
    "  LEFT JOIN VELTA_FRO.EQUIPAMENTO EQ ON EQ.CODIGO_EQUIPAMENTO = R.CODIGO_VEICULO "
    " WHERE R.SEQUENCIAL_ROMANEIO = :ROMANEIO";

// One row per delivery place, or per customer for orders without a place. The prefixes keep the
// two kinds of key apart: customer 15 groups as 'C15' and place 15 as 'L15', which would merge
// without them. The MAX calls reduce each group to one row. District and city fall back to the
// customer's when the place has none, but a place without coordinates gives '0' and not the
// customer's coordinates.
constexpr const char* kParadasSql =
    "SELECT MAX(NVL(LE.BAIRRO, C.BAIRRO)) BAIRRO, MAX(NVL(LE.CIDADE, C.CIDADE)) CIDADE, "
    "       MAX(CASE WHEN LE.ID_LOCAL_ENTREGA IS NOT NULL THEN LE.ENDERECO || ' ' || LE.NUMERO "
    "                ELSE C.ENDERECO || ' ' || C.NUMERO END) ENDERECO, "
    "       MAX(CASE WHEN LE.ID_LOCAL_ENTREGA IS NOT NULL THEN NVL(LE.LATITUDE, '0') ELSE NVL(C.LATITUDE, '0') END) "
    "       LATITUDE, "
    "       MAX(CASE WHEN LE.ID_LOCAL_ENTREGA IS NOT NULL THEN NVL(LE.LONGITUDE, '0') ELSE NVL(C.LONGITUDE, '0') END) "
    "       LONGITUDE, "
    "       MAX(CASE WHEN LE.ID_LOCAL_ENTREGA IS NOT NULL THEN TO_CHAR(LE.ID_LOCAL_ENTREGA) ELSE C.CGC END) CODIGO, "
    "       MAX(C.RAZAO_SOCIAL) REFERENCIA, MAX(P.ORDEM_CARREGAMENTO) SEQUENCIA, MAX(" VELTA_CLIENTE ") CODIGO_CLIENTE, "
    "       MAX(NVL(P.ID_LOCAL_ENTREGA, 0)) SEQUENCIAL_LOCAL_ENTREGA, " VELTA_ESTIMATIVA " ESTIMATIVA_INICIO, "
    "       " VELTA_ESTIMATIVA " ESTIMATIVA_FIM, 0 CUBAGEM, 0 PESO, 0 VALOR "
    "  FROM VELTA_MAT.NOTA_SAIDA NS "
    "  JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO "
    "  JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = " VELTA_CLIENTE " "
    "  LEFT JOIN VELTA_FIN.LOCAL_ENTREGA LE ON LE.ID_LOCAL_ENTREGA = P.ID_LOCAL_ENTREGA "
    " WHERE NS.SITUACAO = 'I' AND P.SEQUENCIAL_ROMANEIO IN " VELTA_CONJUNTO
    " GROUP BY CASE WHEN P.ID_LOCAL_ENTREGA IS NULL THEN 'C' || " VELTA_CLIENTE " ELSE 'L' || P.ID_LOCAL_ENTREGA END "
    " ORDER BY MAX(P.ORDEM_CARREGAMENTO), MAX(" VELTA_CLIENTE ")";

// The stop is chosen by :LOCAL when it is not 0, else by :CLIENTE among the orders without a
// delivery place. SEQUENCIAL_NOTA_SAIDA is no field of the invoice object; it is selected because
// the query for the lines needs it. Orders without a representative still give their invoices,
// thanks to the outer joins.
constexpr const char* kNotasSql =
    "SELECT TO_CHAR(NS.NOTA_SAIDA) NUMERO, NS.SERIE, NS.OBSERVACOES_CORPO || ' ' OBSERVACOES, NS.PESO_BRUTO PESO, "
    "       NS.PESO_LIQUIDO, NS.VALOR_TOTAL VALOR, C.RAZAO_SOCIAL REFERENCIA, P.ORDEM_CARREGAMENTO SEQUENCIA, "
    "       TO_CHAR(REP.CODIGO_REPRESENTANTE) CODIGO_VENDEDOR, REP.NOME NOME_VENDEDOR, ER.TELEFONE FONE_VENDEDOR, "
    "       ER.E_MAIL EMAIL_VENDEDOR, " VELTA_ESTIMATIVA " ESTIMATIVA_INICIO, " VELTA_ESTIMATIVA " ESTIMATIVA_FIM, "
    "       NS.SEQUENCIAL_NOTA_SAIDA, 'E' TIPO_OPERACAO, 1 DIVISAO_EMPRESARIAL, 0 CUBAGEM, ' ' CODIGO_PROMOTOR, "
    "       ' ' CODIGO_SUPERVISOR, ' ' CODIGO_GERENTE, ' ' NOME_PROMOTOR, ' ' FONE_PROMOTOR, ' ' EMAIL_PROMOTOR, "
    "       ' ' NOME_SUPERVISOR, ' ' FONE_SUPERVISOR, ' ' EMAIL_SUPERVISOR, ' ' NOME_GERENTE, ' ' FONE_GERENTE, "
    "       ' ' EMAIL_GERENTE "
    "  FROM VELTA_MAT.NOTA_SAIDA NS "
    "  JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO "
    "  JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = " VELTA_CLIENTE " "
    "  LEFT JOIN VELTA_FIN.REPRESENTANTE REP ON REP.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE "
    "  LEFT JOIN VELTA_VEN.ENTIDADE ER ON ER.ID_ENTIDADE = REP.ID_ENTIDADE "
    " WHERE NS.SITUACAO = 'I' AND P.SEQUENCIAL_ROMANEIO IN " VELTA_CONJUNTO
    "   AND ((:LOCAL <> 0 AND P.ID_LOCAL_ENTREGA = :LOCAL) "
    "        OR (P.ID_LOCAL_ENTREGA IS NULL AND " VELTA_CLIENTE " = :CLIENTE)) "
    " ORDER BY P.ORDEM_CARREGAMENTO, NS.SEQUENCIAL_NOTA_SAIDA";

// The lines of invoice :NOTA with the summary of the boxes (lots) shipped
// under its order's items of the same product: the earliest production and
// expiry dates, the lots' weight and tare, the packaging tare, and the order
// items' gross shipped weight (their gross quantity in bulk mode "B", else the
// net quantity plus the packaging weights per unit invoiced, which products of
// classification "CCO" do not carry). A line without lots takes the shipped
// weight as its gross weight; one with lots the lots' weight and tare.
constexpr const char* kItensSql =
    "SELECT PR.CODIGO_PRODUTO CODIGO, PR.DESCRICAO, I.PESO PESO_UNITARIO, I.PESO PESO_TOTAL_LIQUIDO, I.QUANTIDADE, "
    "       (SELECT COUNT(*) FROM VELTA_VEN.ITEM_SAIDA_PRODUTO I2 WHERE I2.SEQUENCIAL_NOTA_SAIDA = "
    "          I.SEQUENCIAL_NOTA_SAIDA AND I2.ID_ITEM_SAIDA_PRODUTO <= I.ID_ITEM_SAIDA_PRODUTO) SEQUENCIA, "
    "       PR.CODIGO_UNIDADE_MEDIDA UNIDADE, I.VALOR_UNITARIO, LS.FABRICADO_EM, LS.VALIDO_ATE, "
    "       CASE WHEN NVL(LS.PESO_LOTES, 0) = 0 THEN "
    "              NVL((SELECT SUM(CASE WHEN IP.MODO_EMBARQUE = 'B' THEN NVL(IP.QUANTIDADE_BRUTA, 0) "
    "                                   ELSE NVL(IP.QUANTIDADE_LIQUIDA, 0) "
    "                                        + CASE WHEN NVL(PR.CLASSIFICACAO_PRODUTO, ' ') = 'CCO' THEN 0 "
    "                                               ELSE (NVL(PR.EMBALAGEM_UNITARIA, 0) + NVL(PR.PESO_EMBALAGEM, 0) "
    "                                                     + NVL(PR.TARA_PRODUCAO, 0)) * NVL(I.QUANTIDADE, 0) END "
    "                              END) "
    "                     FROM VELTA_VEN.ITEM_PEDIDO IP "
    "                    WHERE IP.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO "
    "                      AND IP.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO), 0) "
    "            ELSE NVL(LS.TARA_LOTES, NVL(LS.TARA_EMBALAGEM, 0)) + LS.PESO_LOTES END PESO_TOTAL_BRUTO, "
    "       0 CUBAGEM_UNITARIO, 0 PESO_LIQUIDO_UNITARIO, ' ' LOTE "
    "  FROM VELTA_VEN.ITEM_SAIDA_PRODUTO I "
    "  JOIN VELTA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
    "  JOIN VELTA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = I.SEQUENCIAL_NOTA_SAIDA "
    "  LEFT JOIN (SELECT IP.SEQUENCIAL_PEDIDO, IP.SEQUENCIAL_PRODUTO, MIN(L.DATA_PRODUCAO) FABRICADO_EM, "
    "                    MIN(LV.DATA_VALIDADE) VALIDO_ATE, SUM(L.PESO) PESO_LOTES, SUM(L.TARA) TARA_LOTES, "
    "                    SUM(L.PESO_EMBALAGEM) TARA_EMBALAGEM "
    "               FROM VELTA_VEN.ITEM_PEDIDO IP "
    "               JOIN VELTA_VEN.ITEM_PEDIDO_LOTE L ON L.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO "
    "               LEFT JOIN VELTA_MAT.LOTE_VALIDADE LV ON LV.ID_LOTE_VALIDADE = L.ID_LOTE_VALIDADE "
    "              GROUP BY IP.SEQUENCIAL_PEDIDO, IP.SEQUENCIAL_PRODUTO) LS "
    "         ON LS.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO AND LS.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
    " WHERE I.SEQUENCIAL_NOTA_SAIDA = :NOTA ORDER BY I.ID_ITEM_SAIDA_PRODUTO";

// The service's settings are kept per company, so two companies can use different addresses and
// logins.
constexpr const char* kParametrosSql =
    "SELECT UTILIZA_MONITORAMENTO_VIAGEM, LAYOUT_INTEGRACAO, WEB_SERVICE_URL, WEB_SERVICE_USUARIO, "
    "       WEB_SERVICE_SENHA, CODIGO_CANCELAMENTO "
    "  FROM VELTA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :EMPRESA";

// The defaults describe a company with no parameter row: monitoring off and empty texts.
struct Parametros {
    bool ativo = false;
    std::string url, usuario, senha, cancelamento;
};

Parametros parametros(double empresa) {
    auto q = framework::ConsultaModulo(kParametrosSql);
    q->paramByName("EMPRESA").setAsFloat(empresa);
    q->open();
    Parametros p;
    if (q->isEmpty()) return p;
    // Monitoring counts as on only when the flag is exactly 1 and the layout is "R". A null flag
    // or another layout makes sending and cancelling return without a call.
    p.ativo = !q->fieldByName("UTILIZA_MONITORAMENTO_VIAGEM").isNull() &&
              q->fieldByName("UTILIZA_MONITORAMENTO_VIAGEM").asInteger() == 1 &&
              q->fieldByName("LAYOUT_INTEGRACAO").asString() == "R";
    // The address is trimmed, so one made only of spaces is reported as missing. User and password
    // are kept as stored, spaces included.
    p.url = core::trim(q->fieldByName("WEB_SERVICE_URL").asString());
    p.usuario = q->fieldByName("WEB_SERVICE_USUARIO").asString();
    p.senha = q->fieldByName("WEB_SERVICE_SENHA").asString();
    p.cancelamento = q->fieldByName("CODIGO_CANCELAMENTO").asString();
    return p;
}

// The message of a missing parameter; empty when all are there.
std::string faltando(const Parametros& p) {
    // Only the first missing parameter is reported, in the order address, user, password. The
    // cancellation code is not checked here and may reach CancelarViagem empty.
    if (p.url.empty()) return "URL do webservice não está parametrizado!";
    if (p.usuario.empty()) return "O Usuário do webservice não está parametrizado!";
    if (p.senha.empty()) return "A Senha do webservice não está parametrizado!";
    return {};
}

std::string semSenha(std::string texto, const std::string& senha) {
    // This also stops an empty password, which find() would match at each position, so that the
    // loop below would go on inserting without end.
    if (senha.size() < 3) return texto;
    // The search resumes 8 characters on, just past the mask it wrote. Resuming at p would loop
    // forever for a password of asterisks, which would be found again inside its own mask.
    for (std::size_t p = texto.find(senha); p != std::string::npos; p = texto.find(senha, p + 8))
        texto.replace(p, senha.size(), "********");
    return texto;
}

// How a field's value is written: the wire and the copies differ in the
// booleans' texts, the date-time's format, whether an absent decimal or
// date-time is marked nil, and how the items of a list are written.
struct Escrita {
    const char* verdadeiro;
    const char* falso;
    std::string (*dataHora)(core::DateTime);
    // True on the wire and false in the copies, where an absent decimal or date-time is just an
    // empty element.
    bool marcaNulo;
    // Writes one list item under the given element. As a callback it lets escreveValor serve both
    // formats while each format recurses into its own writer.
    std::function<void(pugi::xml_node, const Objeto&)> item;
};

// Fills an element the caller has already appended. Whether an unset field gets an element at all
// is the caller's decision.
void escreveValor(pugi::xml_node e, const Definicao& d, const Objeto::Valor& v, const Escrita& w) {
    auto nulo = [&] {
        // The xsi prefix must be declared on an enclosing element for this attribute to be valid
        // in a namespace-aware reader.
        if (w.marcaNulo) e.append_attribute("xsi:nil") = "true";
    };
    switch (d.tipo) {
    case T::Texto:
        if (!v.texto.empty()) e.text().set(v.texto.c_str());
        break;
    // An integer has no absent state here: an unset one is written with the default number of its
    // value, even when the field is nullable.
    case T::Inteiro: e.text().set(std::to_string(v.inteiro).c_str()); break;
    case T::Booleano: e.text().set(v.booleano ? w.verdadeiro : w.falso); break;
    case T::Decimal:
        // Zero is a value and is written as "0"; only a decimal that was not set counts as absent.
        if (v.decimal) e.text().set(DecimalCurto(*v.decimal).c_str());
        else nulo();
        break;
    case T::DataHora:
        if (v.dataHora) e.text().set(w.dataHora(*v.dataHora).c_str());
        else nulo();
        break;
    case T::Lista:
        // Each item becomes a child of the list's element, in the order in which adiciona received
        // it. An empty list writes no children.
        for (const auto& item : v.itens) w.item(e, *item);
        break;
    }
}

// An object on the wire: its fields in order, optional ones only when set.
void escreveSoap(pugi::xml_node pai, const Objeto& o, const char* nome) {
    // Built once and shared by the recursive calls. Nested items are named by their type, so
    // Entregas holds Entrega elements, and each Entrega goes through this same function.
    static const Escrita kFio{"true", "false", DataHoraSoap, true,
                              [](pugi::xml_node e, const Objeto& item) { escreveSoap(e, item, item.tipo().c_str()); }};
    // The outermost name comes from the caller because it is the name of the operation's
    // parameter.
    pugi::xml_node e = pai.append_child(nome);
    for (std::size_t i = 0; i < o.campos().size(); ++i) {
        const Definicao& d = o.campos()[i];
        const Objeto::Valor& v = o.valor(i);
        // Only optional fields can be skipped. Unset nullable and required ones still get an
        // element, marked nil for decimals and date-times.
        if (d.ocorrencia == O::Opcional && !v.especificado) continue;
        escreveValor(e.append_child(d.nome), d, v, kFio);
    }
}

// Elements missing from the reply leave their field unset instead of raising an error, so a reply
// without an Id is read as one with the default number.
std::unique_ptr<Objeto> leRetorno(pugi::xml_node resultado) {
    auto r = Objeto::Retorno2();
    const char* id = soap::Filho(resultado, "Id").text().as_string();
    // An empty or missing Id is not set. The number is read up to the first character that is not
    // a digit, and a text with no leading number gives 0.
    if (*id) r->setInteiro("Id", std::strtoll(id, nullptr, 10));
    if (pugi::xml_node m = soap::Filho(resultado, "Mensagem")) r->setTexto("Mensagem", m.text().as_string());
    if (pugi::xml_node m = soap::Filho(resultado, "Identificador")) r->setTexto("Identificador", m.text().as_string());
    return r;
}

} // namespace

// ---- data objects ------------------------------------------------------------------

Objeto::Objeto(std::string tipo, const std::vector<Definicao>& campos)
    : tipo_(std::move(tipo)), campos_(&campos), valores_(campos.size()) {}

// Each factory pairs a type name with its static field table. The object keeps only a pointer to
// the table, so the table must outlive it. The type name is also the element name when the object
// is a list item.
std::unique_ptr<Objeto> Objeto::Viagem() { return std::unique_ptr<Objeto>(new Objeto("Viagem", kViagem)); }
std::unique_ptr<Objeto> Objeto::Entrega() { return std::unique_ptr<Objeto>(new Objeto("Entrega", kEntrega)); }
std::unique_ptr<Objeto> Objeto::NotaFiscal() {
    return std::unique_ptr<Objeto>(new Objeto("NotaFiscal", kNotaFiscal));
}
std::unique_ptr<Objeto> Objeto::Item() { return std::unique_ptr<Objeto>(new Objeto("Item", kItem)); }
std::unique_ptr<Objeto> Objeto::Retorno2() { return std::unique_ptr<Objeto>(new Objeto("Retorno2", kRetorno2)); }

// Returns the position in the field table, which is also the position in the values, or -1 for an
// unknown name. The comparison is exact, including case.
int Objeto::indice(const std::string& nome) const {
    for (std::size_t i = 0; i < campos_->size(); ++i)
        if (nome == (*campos_)[i].nome) return static_cast<int>(i);
    return -1;
}

namespace {
// The index of a field the type must have.
std::size_t existente(const Objeto& o, const std::string& nome) {
    const int i = o.indice(nome);
    // A misspelt field name fails here at once instead of giving an element the service does not
    // know.
    if (i < 0) throw core::Exception("O tipo " + o.tipo() + " não tem o campo " + nome + ".");
    return static_cast<std::size_t>(i);
}
// A value about to be set: it is then sent.
Objeto::Valor& especificado(Objeto::Valor& x) {
    x.especificado = true;
    return x;
}
} // namespace

// The lookup comes first, so an unknown name throws before any value changes.
Objeto::Valor& Objeto::campo(const std::string& nome) { return valores_[existente(*this, nome)]; }
// The reference points into the object and is good only while the object lives.
const Objeto::Valor& Objeto::operator[](const std::string& nome) const { return valores_[existente(*this, nome)]; }

// Setting an empty text still counts as set: the optional element is then written, but empty.
void Objeto::setTexto(const std::string& c, const std::string& v) { especificado(campo(c)).texto = v; }
void Objeto::setInteiro(const std::string& c, long long v) { especificado(campo(c)).inteiro = v; }
void Objeto::setBooleano(const std::string& c, bool v) { especificado(campo(c)).booleano = v; }
void Objeto::setDecimal(const std::string& c, double v) { especificado(campo(c)).decimal = v; }
void Objeto::setDataHora(const std::string& c, core::DateTime v) { especificado(campo(c)).dataHora = v; }
// Takes ownership of the item. The first item marks the list as specified; a list that receives
// none stays unspecified and, being optional in these tables, is left off the wire.
void Objeto::adiciona(const std::string& c, std::unique_ptr<Objeto> item) {
    especificado(campo(c)).itens.push_back(std::move(item));
}

// ---- values ---------------------------------------------------------------------------

std::string DecimalCurto(double v) {
    // Catches negative zero too, which would otherwise be written as "-0".
    if (v == 0) return "0";
    char b[64];
    // Takes the fewest significant digits that read back as the same number: 12.5 fails with one
    // and two digits and stops at three. When even 15 do not read back, the last text stays: 0.1 +
    // 0.2 gives "0.3".
    for (int p = 1; p <= 15; ++p) {
        std::snprintf(b, sizeof b, "%.*g", p, v);
        if (std::strtod(b, nullptr) == v) break;
    }
    std::string s = b;
    // Short precisions can bring an exponent even for plain numbers: 100 already matches with one
    // digit, as "1e+02". Such values go on to the fixed form below.
    if (s.find('e') == std::string::npos && s.find('E') == std::string::npos) return s;
    // Written out without an exponent.
    std::snprintf(b, sizeof b, "%.15f", v);
    s = b;
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The zeros are cut only down to the point, which protects those of the whole part:
    // "100.000000000000000" becomes "100." and then "100". A value too small for 15 decimals ends
    // as "0".
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// Writes the stored clock time unchanged and adds "Z", with no time zone conversion: 08:30 on 15
// March 2024 gives "2024-03-15T08:30:00.000Z".
std::string DataHoraSoap(core::DateTime v) {
    const core::DateParts d = core::decodeDate(v);
    const core::TimeParts t = core::decodeTime(v);
    char b[40];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", d.year, d.month, d.day, t.hour, t.minute,
                  t.second, t.msec);
    return b;
}

std::string DataHoraCopia(core::DateTime v) {
    std::tm utc = partes(v);
    // The value is read as UTC and then shown in the process's local zone, so a copy can show
    // another hour than the wire: with a zone of UTC-3, 08:30 becomes 05:30.
    const std::time_t instante = timegm(&utc);
    std::tm local{};
    localtime_r(&instante, &local);
    char b[40];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    return b;
}

// The name serves as the operation's element in the copies. Any value other than ImportarViagem
// gives the cancellation's name, so a new service needs its own case.
const char* NomeServico(TServico s) { return s == TServico::ImportarViagem ? "ImportarViagem" : "CancelarViagem"; }

// ---- the copies -------------------------------------------------------------------------

void GerarXMLObjeto(pugi::xml_node pai, const Objeto& o, TServico servico, bool resposta) {
    // Only the outermost object of a reply takes the operation's name plus "Response". The nested
    // calls pass false, so list items are named by their type.
    const std::string nome = resposta ? std::string(NomeServico(servico)) + "Response" : o.tipo();
    pugi::xml_node e = pai.append_child(nome.c_str());
    for (std::size_t i = 0; i < o.campos().size(); ++i) {
        const Definicao& d = o.campos()[i];
        // Unlike the wire, a copy gets an element for each field of the table, set or not.
        pugi::xml_node c = e.append_child(d.nome);
        try {
            escreveValor(c, d, o.valor(i),
                         {"True", "False", DataHoraCopia, false,
                          [servico](pugi::xml_node e, const Objeto& item) { GerarXMLObjeto(e, item, servico, false); }});
        } catch (const std::exception&) {
            // A field that cannot be read keeps its element, empty.
            while (c.first_child()) c.remove_child(c.first_child());
        }
    }
}

// The third parameter is accepted but not read. Both callers here pass the company's service
// address as ns, so the copy's operation carries that address as its namespace.
std::string GerarXMLEnvelopeMonitoramento(const Objeto& objeto, const std::string& login, const std::string&,
                                          const std::string& ns, bool resposta, TServico servico) {
    pugi::xml_document doc;
    auto env = doc.append_child("soap:Envelope");
    env.append_attribute("xmlns:soap") = soap::kEnvelope;
    env.append_attribute("xmlns:xsd") = soap::kXsd;
    env.append_attribute("xmlns:xsi") = soap::kXsi;
    auto corpo = env.append_child("soap:Body");
    // In a reply the operation's element and the object inside it both end up with this name, one
    // nested in the other.
    const std::string nome = std::string(NomeServico(servico)) + (resposta ? "Response" : "");
    auto op = corpo.append_child(nome.c_str());
    op.append_attribute("xmlns") = ns.c_str();
    if (!resposta) {
        auto l = op.append_child("Login");
        // The empty namespace takes Login out of the operation's default namespace, which it would
        // otherwise inherit.
        l.append_attribute("xmlns") = "";
        l.text().set(login.c_str());
        // The password is written empty: the copies never carry it.
        auto s = op.append_child("Senha");
        s.append_attribute("xmlns") = "";
    }
    GerarXMLObjeto(op, objeto, servico, resposta);
    // The declaration, a line break, then the tree without line breaks.
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    // Printing the element and not the document keeps pugixml from adding a declaration of its own
    // to the one written above.
    env.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

// ---- the client -------------------------------------------------------------------------

std::string NamespaceContrato() {
    // The first variable that is set and not blank wins, so the service address serves as the
    // namespace only when no namespace is given. With neither, an exception is raised.
    for (const char* nome : {"VELTA_NOTASENTRADA_ROTAS_NAMESPACE", "VELTA_NOTASENTRADA_ROTAS_URL"})
        if (const char* e = std::getenv(nome)) {
            const std::string ns = core::trim(e);
            if (!ns.empty()) return ns;
        }
    throw core::Exception("O namespace do serviço de monitoramento de rotas não foi configurado "
                          "(VELTA_NOTASENTRADA_ROTAS_NAMESPACE).");
}

SiviraFullWebServiceSoap::SiviraFullWebServiceSoap(std::string endereco, std::string ns)
    : endereco_(std::move(endereco)), ns_(std::move(ns)) {}

// A given address is used as it stands. The environment variable is read only for an empty one,
// and only then does useWSDL have an effect.
std::unique_ptr<SiviraFullWebServiceSoap> GetSiviraFullWebServiceSoap(bool useWSDL, const std::string& endereco) {
    std::string url = endereco;
    if (url.empty()) {
        const char* e = std::getenv("VELTA_NOTASENTRADA_ROTAS_URL");
        url = e ? e : "";
        if (url.empty()) throw core::Exception("O endereço do serviço de monitoramento de rotas não foi configurado.");
        if (useWSDL) url += "?WSDL";
    }
    return std::make_unique<SiviraFullWebServiceSoap>(url);
}

// Runs one operation from request to reply: the callback fills the operation's element, the
// request is posted, and the first element inside the response is read as a Retorno2. The callback
// runs before this method returns, so it may capture the caller's arguments by reference.
std::unique_ptr<Objeto> SiviraFullWebServiceSoap::Chama(const char* operacao,
                                                      const std::function<void(pugi::xml_node)>& parametros) {
    // The namespace and the SOAP action are the contract's; the address is only where it is posted.
    soap::Requisicao r(ns_, operacao);
    parametros(r.operacao());
    // The action is the namespace, a slash and the operation: "urn:x" gives
    // "urn:x/ImportarViagem". A namespace that already ends in a slash would give two.
    const soap::Resposta resposta = soap::Chama(http_, endereco_, ns_ + "/" + operacao, r);
    pugi::xml_node op = soap::Filho(resposta.corpo, (std::string(operacao) + "Response").c_str());
    pugi::xml_node resultado;
    // The result is taken by position and not by name: the first child that is an element, passing
    // over text nodes.
    for (pugi::xml_node c = op.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) {
            resultado = c;
            break;
        }
    // A missing response element ends here too, because a null node has no children.
    if (!resultado) throw core::Exception("A resposta do serviço não tem o resultado de " + std::string(operacao) + ".");
    return leRetorno(resultado);
}

std::unique_ptr<Objeto> SiviraFullWebServiceSoap::ImportarViagem(const std::string& Login, const std::string& Senha,
                                                                 const Objeto& Viagem) {
    // The elements go in the order login, password, trip. The trip's XML is written straight into
    // the request, so no second tree is built.
    return Chama("ImportarViagem", [&](pugi::xml_node op) {
        op.append_child("Login").text().set(Login.c_str());
        op.append_child("Senha").text().set(Senha.c_str());
        escreveSoap(op, Viagem, "Viagem");
    });
}

std::unique_ptr<Objeto> SiviraFullWebServiceSoap::CancelarViagem(const std::string& Login, const std::string& Senha,
                                                                 int IdViagem, const std::string& Identificador,
                                                                 const std::string& Cnpj, const std::string& Anomalia) {
    // All six elements are written, even with empty texts; unlike the trip's optional fields, none
    // is left out.
    return Chama("CancelarViagem", [&](pugi::xml_node op) {
        op.append_child("Login").text().set(Login.c_str());
        op.append_child("Senha").text().set(Senha.c_str());
        op.append_child("IdViagem").text().set(std::to_string(IdViagem).c_str());
        op.append_child("Identificador").text().set(Identificador.c_str());
        op.append_child("Cnpj").text().set(Cnpj.c_str());
        op.append_child("Anomalia").text().set(Anomalia.c_str());
    });
}

// ---- the trip from the database ------------------------------------------------------------

std::unique_ptr<Objeto> CarregarViagemMonitoramento(double romaneio, double) {
    // Builds the tree from the top down with nested queries: stops of the trip, invoices of each
    // stop, lines of each invoice. Each child is filled before it is moved into its parent, and
    // the totals rise from the invoices to the stop and the trip.
    auto viagem = Objeto::Viagem();
    auto qv = framework::ConsultaModulo(kViagemSql);
    qv->paramByName("ROMANEIO").setAsFloat(romaneio);
    qv->open();
    // The value and the estimates are kept out because they are worked out from the stops below. A
    // load without a row leaves the header unset, but its stops are still read.
    if (!qv->isEmpty()) preenche(*viagem, *qv, {"Valor", "EstimativaInicio", "EstimativaFim"});

    auto paradas = framework::ConsultaModulo(kParadasSql);
    paradas->paramByName("ROMANEIO").setAsFloat(romaneio);
    paradas->open();
    double valorViagem = 0;
    std::optional<core::DateTime> inicio, fim;
    bool temParadas = false;
    for (; !paradas->eof(); paradas->next()) {
        temParadas = true;
        auto entrega = Objeto::Entrega();
        // The query gives 0 for both of these, so they are left out here and set once the invoices
        // are summed.
        preenche(*entrega, *paradas, {"Peso", "Valor"});
        auto notas = framework::ConsultaModulo(kNotasSql);
        notas->paramByName("ROMANEIO").setAsFloat(romaneio);
        // This is 0 for a stop grouped by customer, which switches off the delivery place branch
        // of the query.
        notas->paramByName("LOCAL").setAsFloat(paradas->fieldByName("SEQUENCIAL_LOCAL_ENTREGA").asFloat());
        notas->paramByName("CLIENTE").setAsFloat(paradas->fieldByName("CODIGO_CLIENTE").asFloat());
        notas->open();
        double peso = 0, valor = 0;
        for (; !notas->eof(); notas->next()) {
            auto nota = Objeto::NotaFiscal();
            preenche(*nota, *notas);
            // The sums use the column's own value, and a null counts as 0, so one invoice without
            // a weight does not spoil the total.
            peso += decimal(notas->fieldByName("PESO")).value_or(0);
            valor += decimal(notas->fieldByName("VALOR")).value_or(0);
            auto itens = framework::ConsultaModulo(kItensSql);
            itens->paramByName("NOTA").setAsFloat(notas->fieldByName("SEQUENCIAL_NOTA_SAIDA").asFloat());
            itens->open();
            for (; !itens->eof(); itens->next()) {
                auto item = Objeto::Item();
                // Sequencia is left out because it is masked below, and DiasValidade because it is
                // worked out from the expiry date.
                preenche(*item, *itens, {"Sequencia", "DiasValidade"});
                item->setInteiro("Sequencia", itens->fieldByName("SEQUENCIA").asInteger() & 0xFF);
                // Counted at the time of loading, so the same invoice sent on a later day can
                // carry a smaller number. A line without an expiry date gives 0.
                item->setInteiro("DiasValidade", diasAte(itens->fieldByName("VALIDO_ATE")));
                // The query names this column with a final O, while coluna() turns CubagemUnitaria
                // into CUBAGEM_UNITARIA, so preenche does not find it and it is set here.
                if (const db::Field* f = itens->findField("CUBAGEM_UNITARIO"))
                    item->setDecimal("CubagemUnitaria", decimal(*f).value_or(0));
                nota->adiciona("Itens", std::move(item));
            }
            entrega->adiciona("NotasFiscais", std::move(nota));
        }
        // The sum is rounded, not its parts: two invoices of 10.04 give 20.08 and so 20.1, where
        // rounding each first would give 20.0.
        entrega->setDecimal("Peso", umaCasa(peso));
        entrega->setDecimal("Valor", umaCasa(valor));
        // Adds the unrounded sum, so the trip's value can differ from the total of its stops: two
        // stops of 10.04 are sent as 10.0 each, the trip as 20.1.
        valorViagem += valor;
        const auto& ei = (*entrega)["EstimativaInicio"].dataHora;
        const auto& ef = (*entrega)["EstimativaFim"].dataHora;
        // The trip starts with the earliest start of its stops and, on the next line, ends with
        // the latest end. A date-time of 0 is taken as no date and does not count.
        if (ei && *ei != 0 && (!inicio || *ei < *inicio)) inicio = *ei;
        if (ef && *ef != 0 && (!fim || *ef > *fim)) fim = *ef;
        // This must come last in the loop: after the move entrega is null and can no longer be
        // read.
        viagem->adiciona("Entregas", std::move(entrega));
    }
    // Without stops the value stays unset and goes out as nil, not as 0.
    if (temParadas) viagem->setDecimal("Valor", umaCasa(valorViagem));
    if (inicio) viagem->setDataHora("EstimativaInicio", *inicio);
    if (fim) viagem->setDataHora("EstimativaFim", *fim);
    return viagem;
}

// ---- send and cancel ------------------------------------------------------------------------

namespace {

// One call of the service with the company's parameters: nothing when the
// monitoring is off, the missing parameter's message, or the reply's id and
// message; `chama` makes the call, `grava` records a reply. A failure's text
// goes out without the password.
using ChamadaServico =
    std::function<std::unique_ptr<Objeto>(SiviraFullWebServiceSoap&, const Parametros&, ResultadoEnvio&)>;
ResultadoEnvio chamaServico(double empresa, TServico servico, const ChamadaServico& chama,
                            const std::function<void(const ResultadoEnvio&)>& grava) {
    ResultadoEnvio r;
    // Read outside the try, so a database error here reaches the caller as an exception and not as
    // a message.
    const Parametros p = parametros(empresa);
    // The result is returned untouched, so an empty message is how the caller can tell that
    // nothing was tried.
    if (!p.ativo) return r;
    // The message is assigned first and then tested, so a missing parameter ends the call before a
    // client is built.
    if (r.mensagem = faltando(p); !r.mensagem.empty()) return r;
    try {
        // The address has just been checked as not empty, so the one from the environment is not
        // used here.
        auto cliente = GetSiviraFullWebServiceSoap(false, p.url);
        auto retorno = chama(*cliente, p, r);
        r.xmlRetorno = GerarXMLEnvelopeMonitoramento(*retorno, "", "", p.url, true, servico);
        // The copy above is made first, so it is in the result when the status is set. The status
        // is the reply's Id, which GravarEnvioMonitoramento and GravarCancelamentoMonitoramento
        // take as success when it is above 0.
        r.status = static_cast<int>((*retorno)["Id"].inteiro);
        r.mensagem = std::to_string(r.status) + " - " + (*retorno)["Mensagem"].texto;
        // Runs inside the try, so a database error while recording also ends as the failure text,
        // with the status and the reply's copy already filled in.
        if (grava) grava(r);
    } catch (const std::exception& e) {
        // Only the message is replaced; whatever the call had already put in the result stays,
        // such as the copy of the XML sent.
        r.mensagem = "Falha no envio do XML. Erro: " + semSenha(e.what(), p.senha);
    }
    return r;
}

} // namespace

ResultadoEnvio EnviarViagemMonitoramento(bool gravar, double romaneio, double empresa) {
    return chamaServico(
        empresa, TServico::ImportarViagem,
        [&](SiviraFullWebServiceSoap& cliente, const Parametros& p, ResultadoEnvio& r) {
            // Loaded inside the callback, so the trip is read only when monitoring is on and the
            // parameters are there, and an error in its queries becomes a message.
            auto viagem = CarregarViagemMonitoramento(romaneio, empresa);
            // The copy is made before the call, so it remains in the result when the service fails
            // to answer.
            r.xmlEnviado =
                GerarXMLEnvelopeMonitoramento(*viagem, p.usuario, p.senha, p.url, false, TServico::ImportarViagem);
            return cliente.ImportarViagem(p.usuario, p.senha, *viagem);
        },
        [&](const ResultadoEnvio& r) {
            // With gravar false the trip is still sent; only the load's row is left as it was.
            if (gravar) GravarEnvioMonitoramento(r.xmlEnviado, r.xmlRetorno, r.status, romaneio);
        });
}

// The load comes as text because it is sent as the trip's Identificador, the form in which
// kViagemSql gives it. The protocol goes out as IdViagem.
ResultadoEnvio CancelarViagemMonitoramento(int protocolo, const std::string& romaneio, const std::string& cnpj,
                                           bool gravar, double empresa) {
    return chamaServico(
        empresa, TServico::CancelarViagem,
        [&](SiviraFullWebServiceSoap& cliente, const Parametros& p, ResultadoEnvio&) {
            // No copy of the request is made here, so xmlEnviado stays empty in the result of a
            // cancellation.
            return cliente.CancelarViagem(p.usuario, p.senha, protocolo, romaneio, cnpj, p.cancelamento);
        },
        [&](const ResultadoEnvio& r) {
            // The text is turned into a number only now, after the service has replied. One that
            // is not a number throws, and chamaServico returns that as a failure text.
            if (gravar) GravarCancelamentoMonitoramento(r.status, std::stod(romaneio));
        });
}

void GravarEnvioMonitoramento(const std::string& xmlEnviado, const std::string& xmlRetorno, int id, double romaneio) {
    // An id above 0 sets status 'A' with the time, the database user and the protocol. Otherwise
    // the status is 'P' and those three are cleared, which also wipes what an earlier successful
    // send had left. Both statements store the two XML texts, so a refusal can be read later.
    auto q = framework::ConsultaModulo(
        id > 0 ? "UPDATE VELTA_VEN.ROMANEIO SET XML_ENVIO_MONITORAMENTO = :ENVIO, XML_RETORNO_MONITORAMENTO = :RETORNO, "
                 "STATUS_MONITORAMENTO = 'A', DATA_ENVIO_MONITORAMENTO = SYSDATE, USUARIO_ENVIO_MONITORAMENTO = USER, "
                 "PROTOCOLO_ENVIO_MONI = :ID WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO"
               : "UPDATE VELTA_VEN.ROMANEIO SET XML_ENVIO_MONITORAMENTO = :ENVIO, XML_RETORNO_MONITORAMENTO = :RETORNO, "
                 "STATUS_MONITORAMENTO = 'P', DATA_ENVIO_MONITORAMENTO = NULL, USUARIO_ENVIO_MONITORAMENTO = NULL, "
                 "PROTOCOLO_ENVIO_MONI = NULL WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO");
    q->paramByName("ENVIO").setAsMemo(xmlEnviado);
    q->paramByName("RETORNO").setAsMemo(xmlRetorno);
    // Only the first statement has the :ID parameter, so it must not be set for the other.
    if (id > 0) q->paramByName("ID").setAsInteger(id);
    q->paramByName("ROMANEIO").setAsFloat(romaneio);
    q->execSQL();
}

void GravarCancelamentoMonitoramento(int id, double romaneio) {
    // An id of 0 or below means the cancellation was not accepted, and the row keeps its status.
    if (id <= 0) return;
    // Only the status and the cancellation's own columns change; the XML texts and the protocol of
    // the sending stay on the load.
    auto q = framework::ConsultaModulo(
        "UPDATE VELTA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'C', DATA_CANCELAMENTO_MONI = SYSDATE, "
        "USUARIO_CANCELAMENTO_MONI = USER WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO");
    q->paramByName("ROMANEIO").setAsFloat(romaneio);
    q->execSQL();
}

} // namespace rotas
