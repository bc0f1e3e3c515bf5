// Invoice-level routines of incoming invoices: status texts (VELTA_NFE), the
// after-post procedure, tax lines and their validation, the supply flag, the
// customer-return update, apportionment tables, accounts and index values.
#include <cmath>
#include <map>

#include "core/format.h"
#include "core/round.h"
#include "core/utf.h"
#include "db/sqlite/errors.h"
#include "suitedb/packages/nota_entrada.h"
#include "suitedb/packages/packages.h"
#include "suitedb/packages/tributacao.h"

namespace suitedb::packages {

namespace {

using core::Variant;
using db::sqlite::CallContext;
using db::sqlite::Session;
using db::sqlite::in;
using db::sqlite::inOut;
using db::sqlite::out;

// Null counts as zero, in the amounts, rates and codes read below alike.
double num(const Variant& v) { return v.isNull() ? 0.0 : v.toDouble(); }
std::string txt(const Variant& v) { return v.isNull() ? std::string() : core::trim(v.toString()); }

// Turns a key argument into an integer and refuses Null, which num would otherwise turn into key
// 0.
long long chave(const Variant& v) {
    if (v.isNull()) db::sqlite::raiseApplicationError(20001, "Nota de entrada não informada.");
    return static_cast<long long>(v.toDouble());
}

// Shared by SET_NOTA_SUPRIMENTO and GET_NOTA_SUPRIMENTO, which meet only through this entry of the
// session state.
constexpr const char* kNotaSuprimentoFlag = "NOTA_SUPRIMENTO";

} // namespace

// The same letter has different meanings in the two tables: "A" is ABERTA for an entry invoice but
// AUTORIZADA for type "NF". Any type other than "NF" uses the invoice table.
Variant descricaoSituacao(const Variant& situacao, const std::string& tipo) {
    if (situacao.isNull()) return {};
    static const std::map<std::string, std::string> nota = {
        {"A", "ABERTA"}, {"D", "DIVERGÊNCIAS"}, {"V", "ADVERTÊNCIAS"},
        {"F", "FECHADA"}, {"C", "CANCELADA"}, {"R", "DENEGADA"},
    };
    static const std::map<std::string, std::string> nfe = {
        {"D", "EM DIGITAÇÃO"}, {"P", "EM PROCESSAMENTO"}, {"A", "AUTORIZADA"},
        {"C", "CANCELADA"}, {"G", "DENEGADA"}, {"E", "ENCERRADA"}, {"R", "REJEITADA"},
    };
    std::string s = core::upper(core::trim(situacao.toString()));
    const auto& tabela = core::upper(core::trim(tipo)) == "NF" ? nfe : nota;
    auto it = tabela.find(s);
    // An unknown letter comes back trimmed and in upper case, not as Null.
    return Variant(it == tabela.end() ? s : it->second);
}

SituacaoTela descricaoSituacaoTelas(const std::string& situacao) {
    static const std::map<std::string, SituacaoTela> telas = {
        {"A", {"* Abertas", "clBlack"}},     {"D", {"* Divergências", "clMaroon"}},
        {"V", {"* Advertências", "clOlive"}}, {"F", {"* Fechadas", "clNavy"}},
        {"C", {"* Canceladas", "clRed"}},     {"R", {"* Denegadas", "clPurple"}},
    };
    auto it = telas.find(core::upper(core::trim(situacao)));
    // An unknown state keeps its text exactly as received, with the neutral window colour.
    if (it == telas.end()) return {situacao, "clWindowText"};
    return it->second;
}

Variant descricaoFormaEmissao(const Variant& forma) {
    if (forma.isNull()) return {};
    static const std::map<int, std::string> formas = {
        {1, "NORMAL"}, {2, "CONTINGÊNCIA FS"}, {3, "CONTINGÊNCIA SCAN"}, {4, "CONTINGÊNCIA EPEC"},
        {5, "CONTINGÊNCIA FS-DA"}, {6, "CONTINGÊNCIA SVC-AN"}, {7, "CONTINGÊNCIA SVC-RS"},
        {9, "CONTINGÊNCIA OFF-LINE"},
    };
    // A number outside the table, such as 8, gives Null rather than the number itself.
    auto it = formas.find(static_cast<int>(forma.toDouble()));
    return it == formas.end() ? Variant() : Variant(it->second);
}

// Collects the taxable items of an invoice from four sources into one list, the common input of
// geraTributacaoNota and validaNotaImposto. Each query must return the same 26 columns in the same
// order, because `le` reads them by position; where a source lacks a tax, its query puts a literal
// 0 in that place.
std::vector<tributacao::ItemFiscal> itensFiscais(Session& s, long long seq) {
    std::map<std::string, int> tipos;
    // Situations without a tax type are left out, so an item using one keeps the default tipoIcms
    // of ItemFiscal, as does an item with an unknown code.
    for (const auto& r : s.query("SELECT CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_TRIBUTACAO "
                                 "FROM VELTA_FIS.SITUACAO_TRIBUTARIA").rows)
        if (!r[1].isNull()) tipos[txt(r[0])] = static_cast<int>(r[1].toDouble());
    std::vector<tributacao::ItemFiscal> itens;
    // Runs one query for the invoice and appends its rows. Indexes 0 to 2 are operation, value and
    // ICMS situation, 3 to 11 the ICMS group, 12 to 15 IPI, 16 to 22 PIS and COFINS, 23 to 25 ISS.
    auto le = [&](const std::string& sql) {
        for (const auto& r : s.query(sql, {Variant(seq)}).rows) {
            tributacao::ItemFiscal i;
            i.cfop = static_cast<int>(num(r[0]));
            i.valorMercadoria = num(r[1]);
            i.cstIcms = txt(r[2]);
            auto t = tipos.find(i.cstIcms);
            if (t != tipos.end()) i.tipoIcms = t->second;
            i.aliquotaIcms = num(r[3]); i.baseIcms = num(r[4]); i.valorIcms = num(r[5]);
            i.aliquotaIcmsSt = num(r[6]); i.baseIcmsSt = num(r[7]); i.valorIcmsSt = num(r[8]);
            i.aliquotaDifal = num(r[9]); i.baseDifal = num(r[10]); i.valorDifal = num(r[11]);
            i.cstIpi = txt(r[12]); i.aliquotaIpi = num(r[13]); i.baseIpi = num(r[14]); i.valorIpi = num(r[15]);
            i.cstPisCofins = txt(r[16]);
            i.aliquotaPis = num(r[17]); i.basePis = num(r[18]); i.valorPis = num(r[19]);
            i.aliquotaCofins = num(r[20]); i.baseCofins = num(r[21]); i.valorCofins = num(r[22]);
            i.aliquotaIss = num(r[23]); i.baseIss = num(r[24]); i.valorIss = num(r[25]);
            itens.push_back(std::move(i));
        }
    };
    // Supply and service items.
    le("SELECT CODIGO_NATUREZA_OPERACAO, VALOR_MERCADORIA, CODIGO_SITUACAO_TRIBUTARIA, ICMS, BASE_CALCULO_ICMS, "
       "VALOR_ICMS_NFE, ALIQUOTA_ICMS_ST, BASE_CALCULO_ICMS_ST, VALOR_ICMS_ST, DIFERENCIAL_ALIQUOTA, "
       "BASE_DIFERENCIAL_ALIQUOTA, VALOR_DIFERENCIAL_ALIQUOTA, SITUACAO_TRIBUTARIA_IPI, IPI, BASE_CALCULO_IPI, "
       "NVL(VALOR_IPI_NFE, VALOR_IPI), SITUACAO_TRIBUTARIA_PIS, ALIQUOTA_PERCENTUAL_PIS, BASE_CALCULO_PIS, "
       "VALOR_PIS_NFE, ALIQUOTA_PERCENTUAL_COFINS, BASE_CALCULO_COFINS, VALOR_COFINS_NFE, ALIQUOTA_ISS, "
       "BASE_CALCULO_ISS, VALOR_ISS FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
       "ORDER BY SEQUENCIAL_ITEM_ENTRADA");
    // Livestock species items of producer notes.
    le("SELECT CODIGO_NATUREZA_OPERACAO, VALOR_TOTAL, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_ICMS, BASE_CALCULO_ICMS, "
       "VALOR_ICMS_NFE, ALIQUOTA_ICMS_ST, BASE_CALCULO_ICMS_ST, VALOR_ICMS_ST, 0, 0, 0, SITUACAO_TRIBUTARIA_IPI, "
       "ALIQUOTA_IPI_NFE, BASE_CALCULO_IPI, VALOR_IPI_NFE, SITUACAO_TRIBUTARIA_PIS, "
       "NVL(ALIQUOTA_PERCENTUAL_PIS, ALIQUOTA_PIS), BASE_CALCULO_PIS, VALOR_PIS_NFE, "
       "NVL(ALIQUOTA_PERCENTUAL_COFINS, ALIQUOTA_COFINS), BASE_CALCULO_COFINS, VALOR_COFINS_NFE, 0, 0, 0 "
       "FROM VELTA_PEC.ITEM_ESPECIE_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 ORDER BY ID_ITEM_ESPECIE_NOTA");
    // Description items of producer notes (the ICMS base is the value less its reduction).
    le("SELECT CODIGO_NATUREZA_OPERACAO, VALOR_TOTAL_ITEM, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_ICMS, "
       "CASE WHEN NVL(ALIQUOTA_ICMS, 0) > 0 THEN ROUND(VALOR_TOTAL_ITEM * (100 - NVL(REDUCAO_ICMS, 0)) / 100, 2) "
       "ELSE 0 END, VALOR_ICMS_NFE, 0, 0, 0, 0, 0, 0, SITUACAO_TRIBUTARIA_IPI, ALIQUOTA_IPI, "
       "CASE WHEN NVL(ALIQUOTA_IPI, 0) > 0 THEN VALOR_TOTAL_ITEM ELSE 0 END, VALOR_IPI_NFE, SITUACAO_TRIBUTARIA_PIS, "
       "ALIQUOTA_PERCENTUAL_PIS, BASE_CALCULO_PIS, VALOR_PIS_NFE, ALIQUOTA_PERCENTUAL_COFINS, BASE_CALCULO_COFINS, "
       "VALOR_COFINS_NFE, 0, 0, 0 FROM VELTA_PEC.ITEM_DESCRICAO_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
       "ORDER BY ID_ITEM_DESCRICAO_NOTA");
    // Customer-return items: the value by weight for products sold by the kilo.
    le("SELECT I.CODIGO_NATUREZA_OPERACAO, "
       "ROUND(I.VALOR_UNITARIO * CASE WHEN P.CODIGO_UNIDADE_MEDIDA = 'KG' AND NVL(I.PESO, 0) > 0 THEN I.PESO "
       "ELSE I.QUANTIDADE END, 2), I.SITUACAO_TRIBUTARIA_ICMS, I.ALIQUOTA_ICMS_NFE, I.BASE_CALCULO_ICMS, "
       "I.VALOR_ICMS_NFE, I.ALIQUOTA_ICMS_ST, I.BASE_CALCULO_ICMS_ST, I.VALOR_ICMS_ST, 0, 0, 0, "
       "I.SITUACAO_TRIBUTARIA_IPI, I.ALIQUOTA_IPI_NFE, I.BASE_CALCULO_IPI, I.VALOR_IPI_NFE, I.SITUACAO_TRIBUTARIA_PIS, "
       "I.ALIQUOTA_PERCENTUAL_PIS, I.BASE_CALCULO_PIS, I.VALOR_PIS_NFE, I.ALIQUOTA_PERCENTUAL_COFINS, "
       "I.BASE_CALCULO_COFINS, I.VALOR_COFINS_NFE, 0, 0, 0 "
       "FROM VELTA_VEN.DEVOLUCAO_CLIENTE D "
       "JOIN VELTA_VEN.DEVOLUCAO_CLIENTE_NOTA DN ON DN.ID_DEVOLUCAO_CLIENTE = D.ID_DEVOLUCAO_CLIENTE "
       "JOIN VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM I ON I.ID_DEVOLUCAO_CLIENTE_NOTA = DN.ID_DEVOLUCAO_CLIENTE_NOTA "
       "LEFT JOIN VELTA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
       "WHERE D.SEQUENCIAL_NOTA_ENTRADA = :1 ORDER BY I.ID_DEVOLUCAO_CLIENTE_ITEM");
    // The order is by source and then by item key, so the same data gives the same list on each
    // call.
    return itens;
}

// Rebuilds the tax lines of types 1, 2, 3, 4 and 11 from the items. The order matters: the
// observations are read first, then the old lines are deleted, then the new ones are inserted with
// the observations put back.
void geraTributacaoNota(Session& s, long long seq) {
    auto itens = itensFiscais(s, seq);
    // Observations typed on the old lines survive the regeneration.
    std::map<std::tuple<int, int, int, double>, Variant> observacoes;
    // An observation is tied to tax type, taxation type, operation and rate. If the rate changes
    // from 18 to 12, the new line has another key and starts without the old text. A Null
    // operation is read as 0 to match the lines computed below.
    for (const auto& r : s.query("SELECT CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, NVL(CODIGO_NATUREZA_OPERACAO, 0), "
                                 "NVL(ALIQUOTA, 0), OBSERVACOES FROM VELTA_MAT.TRIBUTACAO_ENTRADA "
                                 "WHERE SEQUENCIAL_NOTA_ENTRADA = :1 AND CODIGO_TIPO_IMPOSTO IN (1, 2, 3, 4, 11) "
                                 "AND OBSERVACOES IS NOT NULL",
                                 {Variant(seq)}).rows)
        observacoes[{static_cast<int>(num(r[0])), static_cast<int>(num(r[1])), static_cast<int>(num(r[2])), num(r[3])}] = r[4];
    // The type list must equal the one in the query above. Type 10, written by geraFunrural, is
    // not in it and so survives a regeneration.
    s.execute("DELETE FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
              "AND CODIGO_TIPO_IMPOSTO IN (1, 2, 3, 4, 11)",
              {Variant(seq)});
    auto ins = s.prepare("INSERT INTO VELTA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, "
                         "SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, "
                         "CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO, DESTACADO, OBSERVACOES) "
                         "VALUES (:1, :2, :3, :4, :5, :6, :7, :8, 1, :9)");
    for (const auto& l : tributacao::linhasTributacao(itens)) {
        // The rate is compared as an exact double, which works as long as the stored rate reads
        // back as the value that was inserted.
        auto it = observacoes.find({l.tipoImposto, l.tipoTributacao, l.cfop, l.aliquota});
        ins.reset();
        // Operation 0 is stored as Null, which the NVL in the query above turns back into 0 at the
        // next regeneration.
        ins.bindAll({Variant(s.nextVal("VELTA_MAT.SQ_TRIBUTACAO_ENTRADA")), Variant(seq), Variant(l.tipoImposto),
                     Variant(l.tipoTributacao), l.cfop ? Variant(l.cfop) : Variant(), Variant(l.base),
                     Variant(l.aliquota), Variant(l.valor), it == observacoes.end() ? Variant() : it->second});
        ins.execute();
    }
}

// Rewrites the single type 10 line of an invoice: the supplier must be a person of type "F", and
// both the product total and the withholding rate must be positive. The value is the rate applied
// to the total, so 10,000.00 at 1.5 gives 150.00.
void geraFunrural(Session& s, long long seq) {
    // The tax type is matched in the join condition rather than in WHERE, so the invoice row still
    // comes back when that type is not registered; its rate then reads as zero and no line is
    // written.
    auto r = s.query("SELECT E.TIPO_PESSOA, N.TOTAL_PRODUTOS, TI.ALIQUOTA_FIXA_IMP_RETENCAO "
                     "FROM VELTA_MAT.NOTA_ENTRADA N "
                     "LEFT JOIN VELTA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR "
                     "LEFT JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE "
                     "LEFT JOIN VELTA_FIS.TIPO_IMPOSTO TI ON TI.CODIGO_TIPO_IMPOSTO = 10 "
                     "WHERE N.SEQUENCIAL_NOTA_ENTRADA = :1",
                     {Variant(seq)});
    if (r.rows.empty()) return;
    // Deleted before the conditions are tested, so an invoice that no longer meets them loses its
    // old line.
    s.execute("DELETE FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 AND CODIGO_TIPO_IMPOSTO = 10",
              {Variant(seq)});
    const auto& n = r.rows[0];
    double base = num(n[1]), aliquota = num(n[2]);
    if (txt(n[0]) != "F" || base <= 0 || aliquota <= 0) return;
    s.execute("INSERT INTO VELTA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
              "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO, DESTACADO) "
              "VALUES (VELTA_MAT.SQ_TRIBUTACAO_ENTRADA.NEXTVAL, :1, 10, 1, :2, :3, :4, 1)",
              {Variant(seq), Variant(base), Variant(aliquota), Variant(core::roundTo(base * aliquota / 100, 2))});
}

// Recomputes the tax lines from the items and compares them per tax with the stored ones, in base
// and in value. It writes nothing: it returns quietly when they agree and raises an error when
// they do not.
void validaNotaImposto(Session& s, long long seq) {
    auto itens = itensFiscais(s, seq);
    // An invoice without items has nothing to compare with, so its stored lines are accepted as
    // they are.
    if (itens.empty()) return;
    std::map<int, std::pair<double, double>> esperado, gravado;   // tax type → (base of taxed lines, value)
    for (const auto& l : tributacao::linhasTributacao(itens)) {
        auto& e = esperado[l.tipoImposto];
        // The base adds up taxed lines only, while the value adds up all lines. The loop over the
        // stored rows below must follow the same rule, or equal data would be reported as
        // different.
        if (l.tipoTributacao == tributacao::Tributado) e.first += l.base;
        e.second += l.valor;
    }
    for (const auto& r : s.query("SELECT CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, BASE_CALCULO, IMPOSTO_CREDITADO "
                                 "FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                                 "AND CODIGO_TIPO_IMPOSTO IN (1, 2, 3, 4, 11)",
                                 {Variant(seq)}).rows) {
        // Indexing creates a pair of zeros at the first row of a tax, so both sums start from
        // zero.
        auto& g = gravado[static_cast<int>(num(r[0]))];
        if (static_cast<int>(num(r[1])) == tributacao::Tributado) g.first += num(r[2]);
        g.second += num(r[3]);
    }
    // Also decides which taxes are compared and, being ordered by key, the order in which they
    // appear in the error text.
    static const std::map<int, const char*> nomes = {{1, "ICMS"}, {2, "IPI"}, {3, "PIS"}, {4, "COFINS"}, {11, "ISS"}};
    auto br = [](double v) { return core::formatFloat("#,##0.00", core::roundTo(v, 2)); };
    std::string erros;
    for (const auto& [tipo, nome] : nomes) {
        // A tax found on one side only is compared with zero, so both a missing line and a surplus
        // one are reported.
        auto e = esperado.count(tipo) ? esperado[tipo] : std::pair<double, double>{0, 0};
        auto g = gravado.count(tipo) ? gravado[tipo] : std::pair<double, double>{0, 0};
        // The limit lies just under one cent: the noise of adding doubles passes, while 100.00
        // against 100.01 is reported.
        if (std::fabs(e.first - g.first) > 0.009 || std::fabs(e.second - g.second) > 0.009)
            erros += std::string("\n") + nome + ": itens base " + br(e.first) + " valor " + br(e.second) +
                     ", tributação base " + br(g.first) + " valor " + br(g.second);
    }
    // Raised after the loop so that one message lists every tax that differs.
    if (!erros.empty())
        db::sqlite::raiseApplicationError(20001, "Atenção! A tributação da nota não confere com os itens:" + erros);
}

// Copies number, series, species and access key of the entry invoice to its linked electronic
// document. A Null access key leaves the document's own key in place, and a document whose
// EMITENTE is not 0 is not touched.
void atualizaNotaEntrada(Session& s, long long seq) {
    auto nota = s.query("SELECT NOTA_ENTRADA, SERIE, ESPECIE, CHAVE_ACESSO_NFE, ID_NOTA_FISCAL "
                        "FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                        {Variant(seq)});
    if (nota.rows.empty())
        db::sqlite::raiseApplicationError(20001, "Nota de entrada " + std::to_string(seq) + " não encontrada.");
    const auto& n = nota.rows[0];
    // A document received from a third party mirrors the invoice it came with.
    if (!n[4].isNull())
        s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET NUMERO_DOCUMENTO = :1, SERIE = :2, ESPECIE = :3, "
                  "CHAVE_ACESSO = NVL(:4, CHAVE_ACESSO) WHERE ID_NOTA_FISCAL = :5 AND EMITENTE = 0",
                  {n[0], n[1], n[2], n[3], n[4]});
}

// Shares the invoice discount over the items in proportion to their value, recomputes ICMS, IPI,
// PIS and COFINS of each item on its net value and then rebuilds the tax lines. A discount of
// 10.00 over three items of 100.00 gives 3.33 each, 9.99 together, and the first item takes the
// missing cent with 3.34.
void rateiaDescontoItens(Session& s, long long seq) {
    auto nota = s.query("SELECT NVL(DESCONTOS, 0) FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                        {Variant(seq)});
    if (nota.rows.empty())
        db::sqlite::raiseApplicationError(20001, "Nota de entrada " + std::to_string(seq) + " não encontrada.");
    double desconto = num(nota.rows[0][0]);
    // The descending order by value is what puts the largest item at index 0, where the rounding
    // rest is added.
    auto itens = s.query("SELECT SEQUENCIAL_ITEM_ENTRADA, NVL(VALOR_MERCADORIA, 0), NVL(ICMS, 0), NVL(REDUCAO_ICMS, 0), "
                         "NVL(IPI, 0), NVL(ALIQUOTA_PERCENTUAL_PIS, 0), NVL(ALIQUOTA_PERCENTUAL_COFINS, 0), "
                         "NVL(VALOR_ICMS_ST, 0), NVL(BASE_CALCULO_ICMS, 0), NVL(BASE_CALCULO_IPI, 0), "
                         "NVL(BASE_CALCULO_PIS, 0) "
                         "FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
                         "ORDER BY VALOR_MERCADORIA DESC, SEQUENCIAL_ITEM_ENTRADA",
                         {Variant(seq)});
    double total = 0;
    for (const auto& r : itens.rows) total += num(r[1]);
    // partes[0] below needs at least one item. Without items the tax lines are not rebuilt either.
    if (itens.rows.empty()) return;
    // Each item's share of the discount; the rounding rest goes to the largest item.
    std::vector<double> partes;
    double soma = 0;
    for (const auto& r : itens.rows) {
        // The test on total avoids a division by zero. The shares are then all 0, and the
        // correction below puts the whole discount on the first item.
        double p = total > 0 ? core::roundTo(desconto * num(r[1]) / total, 2) : 0;
        partes.push_back(p);
        soma += p;
    }
    // Makes the shares add up to the discount exactly, whether the rounded ones fell short or went
    // over.
    partes[0] = core::roundTo(partes[0] + desconto - soma, 2);
    auto upd = s.prepare("UPDATE VELTA_MAT.ITEM_ENTRADA SET VALOR_DESCONTO = :1, BASE_CALCULO_ICMS = :2, "
                         "VALOR_ICMS_NFE = :3, BASE_CALCULO_IPI = :4, VALOR_IPI = :5, VALOR_IPI_NFE = :5, "
                         "BASE_CALCULO_PIS = :6, BASE_CALCULO_COFINS = :6, VALOR_PIS_NFE = :7, VALOR_COFINS_NFE = :8, "
                         "VALOR_TOTAL = :9, TRIBUTACAO_ALTERADA_MANUAL = 0 WHERE SEQUENCIAL_ITEM_ENTRADA = :10");
    auto r2 = [](double v) { return core::roundTo(v, 2); };
    for (std::size_t k = 0; k < itens.rows.size(); ++k) {
        const auto& r = itens.rows[k];
        // Net value of the item: 100.00 with a share of 3.34 leaves 96.66.
        double liquido = num(r[1]) - partes[k];
        // Bases of the taxes the item carries, net of its share of the discount.
        double baseIcms = num(r[8]) > 0 || num(r[2]) > 0 ? r2(liquido * (100 - num(r[3])) / 100) : 0;
        // An item carries a tax if it already had a base or a rate for it; otherwise the base
        // stays 0, so the discount does not introduce a tax the item never had.
        double baseIpi = num(r[9]) > 0 || num(r[4]) > 0 ? r2(liquido) : 0;
        double basePis = num(r[10]) > 0 || num(r[5]) > 0 ? r2(liquido) : 0;
        // Computed apart because it is used twice, for the IPI columns and for the item total. At
        // 5 percent a base of 96.66 gives 4.83.
        double ipi = r2(baseIpi * num(r[4]) / 100);
        upd.reset();
        // The item total starts from the gross merchandise value, with the discount kept in its
        // own column: 100.00 plus IPI 4.83 and no ST gives 104.83. The ST value is read and added
        // but not recomputed.
        upd.bindAll({Variant(partes[k]), Variant(baseIcms), Variant(r2(baseIcms * num(r[2]) / 100)), Variant(baseIpi),
                     Variant(ipi), Variant(basePis), Variant(r2(basePis * num(r[5]) / 100)),
                     Variant(r2(basePis * num(r[6]) / 100)), Variant(r2(num(r[1]) + ipi + num(r[7]))), r[0]});
        upd.execute();
    }
    // Has to come after the loop, because geraTributacaoNota reads the items again from the table.
    geraTributacaoNota(s, seq);
}

// Sums the items of a customer return into the header of its entry invoice, and their freight and
// insurance into the return itself.
void atualizaNotaDevolucao(Session& s, long long idDevolucao, long long seq) {
    auto dev = s.query("SELECT SEQUENCIAL_NOTA_ENTRADA FROM VELTA_VEN.DEVOLUCAO_CLIENTE WHERE ID_DEVOLUCAO_CLIENTE = :1",
                       {Variant(idDevolucao)});
    // A return not yet tied to an invoice reads as 0 and is refused like one tied to another
    // invoice, so that no header receives foreign totals.
    if (dev.rows.empty() || static_cast<long long>(num(dev.rows[0][0])) != seq)
        db::sqlite::raiseApplicationError(20001, "Devolução " + std::to_string(idDevolucao) +
                                                     " não pertence à nota de entrada " + std::to_string(seq) + ".");
    // The value expression, by weight for products in KG with a weight and by quantity otherwise,
    // is the same as in itensFiscais. They must stay alike so that header and tax lines rest on
    // the same amounts. Rounding happens per item, before the sum.
    auto t = s.query(
        "SELECT NVL(SUM(ROUND(I.VALOR_UNITARIO * CASE WHEN P.CODIGO_UNIDADE_MEDIDA = 'KG' AND NVL(I.PESO, 0) > 0 "
        "THEN I.PESO ELSE I.QUANTIDADE END, 2)), 0), NVL(SUM(I.VALOR_IPI_NFE), 0), NVL(SUM(I.VALOR_ICMS_ST), 0), "
        "NVL(SUM(I.VALOR_FRETE), 0), NVL(SUM(I.VALOR_SEGURO), 0) "
        "FROM VELTA_VEN.DEVOLUCAO_CLIENTE_NOTA DN "
        "JOIN VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM I ON I.ID_DEVOLUCAO_CLIENTE_NOTA = DN.ID_DEVOLUCAO_CLIENTE_NOTA "
        "LEFT JOIN VELTA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
        "WHERE DN.ID_DEVOLUCAO_CLIENTE = :1",
        {Variant(idDevolucao)});
    // An aggregate without GROUP BY returns one row even when there are no items, so rows[0]
    // exists; the NVLs then give zeros.
    const auto& v = t.rows[0];
    double produtos = core::roundTo(num(v[0]), 2), ipi = core::roundTo(num(v[1]), 2), st = core::roundTo(num(v[2]), 2);
    double frete = core::roundTo(num(v[3]), 2), seguro = core::roundTo(num(v[4]), 2);
    s.execute("UPDATE VELTA_VEN.DEVOLUCAO_CLIENTE SET VALOR_FRETE = :1, VALOR_SEGURO = :2 WHERE ID_DEVOLUCAO_CLIENTE = :3",
              {Variant(frete), Variant(seguro), Variant(idDevolucao)});
    // Discount and accessory expenses are taken from the header as stored. Products 1000.00,
    // discount 50.00, freight 80.00, insurance 20.00 and IPI 30.00 give a total of 1080.00. The
    // insurance enters the total without being stored in a column of its own here.
    s.execute("UPDATE VELTA_MAT.NOTA_ENTRADA SET TOTAL_PRODUTOS = :1, VALOR_IPI = :2, SUBSTITUICAO_ICMS = :3, "
              "FRETE = :4, "
              "VALOR_TOTAL = ROUND(:1 - NVL(DESCONTOS, 0) + :4 + NVL(DESPESAS_ACESSORIAS, 0) + :5 + :2 + :3, 2) "
              "WHERE SEQUENCIAL_NOTA_ENTRADA = :6",
              {Variant(produtos), Variant(ipi), Variant(st), Variant(frete), Variant(seguro), Variant(seq)});
}

void incluiCustoTabelaRateio(Session& s, long long idTabela, long long seq) {
    auto tabela = s.selectValue("SELECT COUNT(*) FROM VELTA_GER.TABELA_RATEIO WHERE ID_TABELA_RATEIO = :1 "
                                "AND NVL(ATIVA, 1) = 1",
                                {Variant(idTabela)});
    if (tabela.toInt() == 0)
        db::sqlite::raiseApplicationError(20001, "Tabela de rateio " + std::to_string(idTabela) +
                                                     " não encontrada ou inativa.");
    auto nota = s.selectValue("SELECT NVL(VALOR_TOTAL, 0) FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                              {Variant(seq)});
    // The NVL already covers an invoice with a Null total, so Null here can only mean that the
    // invoice does not exist.
    if (nota.isNull())
        db::sqlite::raiseApplicationError(20001, "Nota de entrada " + std::to_string(seq) + " não encontrada.");
    // The table replaces the rows an earlier table made and shares what is left.
    s.execute("DELETE FROM VELTA_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = :1 AND ORIGEM = 'T'",
              {Variant(seq)});
    // Must run after the delete, or the rows of the earlier table would count as already
    // distributed and reduce the balance.
    double distribuido = num(s.selectValue("SELECT NVL(SUM(VALOR), 0) FROM VELTA_MAT.NOTA_ENTRADA_CUSTO "
                                           "WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                           {Variant(seq)}));
    double saldo = core::roundTo(num(nota) - distribuido, 2);
    // With nothing left to share no rows are added, but those of the earlier table are gone
    // already.
    if (saldo <= 0) return;
    auto itens = s.query("SELECT CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, PERCENTUAL FROM VELTA_GER.TABELA_RATEIO_ITEM "
                         "WHERE ID_TABELA_RATEIO = :1 ORDER BY ID_TABELA_RATEIO_ITEM",
                         {Variant(idTabela)});
    double pct = 0;
    for (const auto& r : itens.rows) pct += num(r[2]);
    // The tolerance allows for the noise of adding doubles. Three entries of 33.33 make 99.99 and
    // are refused, while 33.33, 33.33 and 33.34 pass.
    if (itens.rows.empty() || std::fabs(pct - 100) > 0.0001)
        db::sqlite::raiseApplicationError(20001, "Os percentuais da tabela de rateio " + std::to_string(idTabela) +
                                                     " não somam 100%.");
    auto ins = s.prepare("INSERT INTO VELTA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, "
                         "CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, CODIGO_CONTA_CONTABIL, VALOR, ORIGEM) "
                         "VALUES (:1, :2, :3, :4, :5, :6, 'T')");
    double restante = saldo;
    for (std::size_t k = 0; k < itens.rows.size(); ++k) {
        const auto& r = itens.rows[k];
        // The last entry takes what remains instead of its own percentage, so the rows add up to
        // the balance. Sharing 700.00 by 33.33, 33.33 and 33.34 percent gives 233.31, 233.31 and
        // 233.38.
        double valor = k + 1 == itens.rows.size() ? restante : core::roundTo(saldo * num(r[2]) / 100, 2);
        // Rounded at each step so that the remainder handed to the last entry is a whole number of
        // cents.
        restante = core::roundTo(restante - valor, 2);
        ins.reset();
        // The ledger account is left Null; an apportionment entry supplies only the budget account
        // and the cost object.
        ins.bindAll({Variant(s.nextVal("VELTA_MAT.SQ_NOTA_ENTRADA_CUSTO")), Variant(seq), r[0], r[1], Variant(),
                     Variant(valor)});
        ins.execute();
    }
}

// Binds the routines above to their SQL names. The lambdas mainly convert arguments: keys pass
// through chave, so a Null key raises an error before any table is touched. The lookups without a
// C++ function of their own are written out here.
void registerNotaEntrada(Session& s) {
    auto& r = s.registry();
    // With the state letter alone it describes an electronic document ('NF').
    r.addFunction("VELTA_NFE.DESCRICAO_SITUACAO",
                  {in("P_SITUACAO"), {"P_TIPO", db::sqlite::ParamMode::In, Variant(std::string("NF")), true}},
                  [](CallContext& ctx) {
        std::string tipo = ctx.argCount() > 1 ? txt(ctx.arg(1)) : "NF";
        ctx.setResult(descricaoSituacao(ctx.arg(0), tipo));
    });
    r.addProcedure("VELTA_NFE.DESCRICAO_SITUACAO_TELAS", {inOut("SITUACAO"), out("COR_LABEL")}, [](CallContext& ctx) {
        auto t = descricaoSituacaoTelas(txt(ctx.arg(0)));
        // An empty text goes back as Null, in line with Oracle, where an empty string is Null.
        ctx.arg(0) = t.texto.empty() ? Variant() : Variant(t.texto);
        ctx.arg(1) = Variant(t.cor);
    });
    r.addFunction("VELTA_NFE.DESCRICAO_FORMA_EMISSAO", {in("P_FORMA_EMISSAO")}, [](CallContext& ctx) {
        ctx.setResult(descricaoFormaEmissao(ctx.arg(0)));
    });
    r.addProcedure("VELTA_MAT.ATUALIZA_NOTA_ENTRADA", {in("P_SEQUENCIAL_NOTA_ENTRADA")}, [](CallContext& ctx) {
        atualizaNotaEntrada(ctx.session(), chave(ctx.arg(0)));
    });
    r.addProcedure("VELTA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_ITEM", {in("P_SEQUENCIAL_NOTA_ENTRADA")},
                   [](CallContext& ctx) { geraTributacaoNota(ctx.session(), chave(ctx.arg(0))); });
    // Does the same work as GERA_TRIBUTACAO_ITEM: both names rebuild the full set of lines, so
    // calling one after the other changes no amounts.
    r.addProcedure("VELTA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_RESUMIDA", {in("P_SEQUENCIAL_NOTA_ENTRADA")},
                   [](CallContext& ctx) { geraTributacaoNota(ctx.session(), chave(ctx.arg(0))); });
    // Loose livestock (description items): the main-tax lines and the FUNRURAL
    // withheld from a natural-person producer.
    r.addProcedure("VELTA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIB_GADO_AVULSA",
                   {in("P_SEQUENCIAL_NOTA_ENTRADA"), in("P_CODIGO_EMPRESA")}, [](CallContext& ctx) {
                       long long seq = chave(ctx.arg(0));
                       geraTributacaoNota(ctx.session(), seq);
                       // Handles type 10 by itself, since geraTributacaoNota neither deletes nor
                       // writes that type.
                       geraFunrural(ctx.session(), seq);
                   });
    // The invoice discount shared over its items, their taxes recomputed, the lines regenerated.
    r.addProcedure("VELTA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_RATEIO_ITENS", {in("P_SEQUENCIAL_NOTA_ENTRADA")},
                   [](CallContext& ctx) { rateiaDescontoItens(ctx.session(), chave(ctx.arg(0))); });
    r.addProcedure("VELTA_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA_IMPOSTO", {in("P_SEQUENCIAL_NOTA_ENTRADA")},
                   [](CallContext& ctx) { validaNotaImposto(ctx.session(), chave(ctx.arg(0))); });
    // Whether the header shows a supply note: a flag of the session.
    r.addProcedure("VELTA_MAT.PKG_NOTA_ENTRADA.SET_NOTA_SUPRIMENTO", {in("P_NOTA_SUPRIMENTO")}, [](CallContext& ctx) {
        // Null is stored as 0, so the flag holds a number from the first call on.
        ctx.state().setFlag(kNotaSuprimentoFlag, Variant(ctx.arg(0).isNull() ? 0 : ctx.arg(0).toInt()));
    });
    r.addFunction("VELTA_MAT.PKG_NOTA_ENTRADA.GET_NOTA_SUPRIMENTO", {}, [](CallContext& ctx) {
        auto v = ctx.state().flag(kNotaSuprimentoFlag);
        // A session that never set the flag answers 0, the same as one that cleared it.
        ctx.setResult(v.isNull() ? Variant(0) : v);
    });
    r.addProcedure("VELTA_VEN.PKG_DEVOLUCAO_CLIENTE.ATUALIZAR_NOTA",
                   {in("P_ID_DEVOLUCAO_CLIENTE"), in("P_SEQUENCIAL_NOTA_ENTRADA")}, [](CallContext& ctx) {
                       atualizaNotaDevolucao(ctx.session(), chave(ctx.arg(0)), chave(ctx.arg(1)));
                   });
    r.addProcedure("VELTA_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_NOTA_ENTRADA_CUSTO",
                   {in("P_ID_TABELA_RATEIO"), in("P_SEQUENCIAL_NOTA_ENTRADA")}, [](CallContext& ctx) {
                       incluiCustoTabelaRateio(ctx.session(), chave(ctx.arg(0)), chave(ctx.arg(1)));
                   });

    // Accounts: 1 when the ledger account has child accounts.
    r.addFunction("VELTA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS", {in("P_CODIGO_CONTA_CONTABIL")}, [](CallContext& ctx) {
        if (ctx.arg(0).isNull()) { ctx.setResult(Variant(0)); return; }
        auto n = ctx.session().selectValue("SELECT COUNT(*) FROM VELTA_FIS.CONTA_CONTABIL WHERE CODIGO_CONTA_PAI = :1",
                                           {ctx.arg(0)});
        ctx.setResult(Variant(n.toInt() > 0 ? 1 : 0));
    });
    // The ledger account of a budget account for a company and cost object:
    // the account the budget account names; else the one of its link to the
    // company and cost object; else a childless account numbered like it, of
    // the company or its head office, that lists the cost object or none.
    r.addFunction("VELTA_FIN.PROCURA_CONTA_EMPENHO",
                  {in("P_CODIGO_EMPENHO"), in("P_CODIGO_EMPRESA"), in("P_CODIGO_OBJETO_CUSTO")}, [](CallContext& ctx) {
                      Session& s = ctx.session();
                      // A missing cost object becomes Null. The equality in the second lookup then
                      // matches nothing, while the third lookup skips its cost object condition.
                      Variant objeto = ctx.argCount() > 2 ? ctx.arg(2) : Variant();
                      auto v = s.selectValue("SELECT CODIGO_CONTA_CONTABIL FROM VELTA_GER.EMPENHO WHERE CODIGO_EMPENHO = :1",
                                             {ctx.arg(0)});
                      // MIN gives Null when no row matches, and that Null is what passes control
                      // to the next lookup. When several accounts match, the lowest code is taken,
                      // so the answer does not depend on row order.
                      if (v.isNull())
                          v = s.selectValue("SELECT MIN(CODIGO_CONTA_CONTABIL) FROM VELTA_GER.EMPENHO_CONTA "
                                            "WHERE CODIGO_EMPENHO = :1 AND CODIGO_EMPRESA = :2 AND CODIGO_OBJETO_CUSTO = :3",
                                            {ctx.arg(0), ctx.arg(1), objeto});
                      // Here the budget account code itself is compared with the account number.
                      // Binding :2 twice accepts accounts of the company and of the companies that
                      // list it as a branch.
                      if (v.isNull())
                          v = s.selectValue(
                              "SELECT MIN(C.CODIGO_CONTA_CONTABIL) FROM VELTA_FIS.CONTA_CONTABIL C "
                              "WHERE C.CONTA = :1 AND (C.CODIGO_EMPRESA = :2 OR C.CODIGO_EMPRESA IN "
                              "(SELECT F.CODIGO_EMPRESA FROM VELTA_FIS.FILIAL F WHERE F.CODIGO_EMPRESA_FILIAL = :2)) "
                              "AND NOT EXISTS (SELECT 1 FROM VELTA_FIS.CONTA_CONTABIL K "
                              "WHERE K.CODIGO_CONTA_PAI = C.CODIGO_CONTA_CONTABIL) "
                              "AND (:3 IS NULL OR NOT EXISTS (SELECT 1 FROM VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO X "
                              "WHERE X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL) OR EXISTS (SELECT 1 FROM "
                              "VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO X WHERE X.CODIGO_CONTA_CONTABIL = "
                              "C.CODIGO_CONTA_CONTABIL AND X.CODIGO_OBJETO_CUSTO = :3))",
                              {ctx.arg(0), ctx.arg(1), objeto});
                      ctx.setResult(v);
                  });
    // Value of a currency index on a date: the latest value on or before it (the
    // national currency is 1).
    r.addFunction("VELTA_FIN.VALOR_INDICE", {in("P_CODIGO_INDICE"), in("P_DATA")}, [](CallContext& ctx) {
        if (ctx.arg(0).isNull()) { ctx.setResult(Variant()); return; }
        // Without a date the value of today is asked for.
        Variant data = ctx.arg(1).isNull() ? Variant::dateTime(ctx.session().serverNow())
                                           : Variant::dateTime(ctx.arg(1).toDateTime());
        // Adding 0.99999 to the truncated date reaches 23:59:59 of that day, so a value stored
        // with a time of day still counts for its own date. The inner MAX finds the latest date,
        // the outer query its value.
        auto v = ctx.session().selectValue(
            "SELECT VALOR FROM VELTA_FIN.VALOR_INDICE WHERE CODIGO_INDICE = :1 AND DATA = "
            "(SELECT MAX(DATA) FROM VELTA_FIN.VALOR_INDICE WHERE CODIGO_INDICE = :1 AND DATA <= TRUNC(:2) + 0.99999)",
            {ctx.arg(0), data});
        // Applies only when no value is stored: a row for index 1 wins over the constant, and any
        // other index without a value stays Null.
        if (v.isNull() && ctx.arg(0).toInt() == 1) v = Variant(1);
        ctx.setResult(v);
    });
}

} // namespace suitedb::packages
