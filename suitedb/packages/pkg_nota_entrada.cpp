// Incoming invoices: VELTA_NFE.DESCRICAO_SITUACAO, DESCRICAO_SITUACAO_TELAS,
// DESCRICAO_FORMA_EMISSAO, VELTA_MAT.ATUALIZA_NOTA_ENTRADA and
// VELTA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_ITEM.
#include <map>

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

double num(const Variant& v) { return v.isNull() ? 0.0 : v.toDouble(); }
std::string txt(const Variant& v) { return v.isNull() ? std::string() : core::trim(v.toString()); }

long long chave(const Variant& v) {
    if (v.isNull()) db::sqlite::raiseApplicationError(20001, "Nota de entrada não informada.");
    return static_cast<long long>(v.toDouble());
}

} // namespace

Variant descricaoSituacao(const Variant& situacao, const std::string& tipo) {
    if (situacao.isNull()) return {};
    static const std::map<std::string, std::string> nota = {
        {"A", "ABERTA"}, {"D", "DIVERGÊNCIAS"}, {"V", "ADVERTÊNCIAS"},
        {"F", "FECHADA"}, {"C", "CANCELADA"}, {"R", "DENEGADA"},
    };
    static const std::map<std::string, std::string> nfe = {
        {"D", "EM DIGITAÇÃO"}, {"P", "EM PROCESSAMENTO"}, {"A", "AUTORIZADA"},
        {"C", "CANCELADA"}, {"G", "DENEGADA"}, {"E", "ENCERRADA"},
    };
    std::string s = core::upper(core::trim(situacao.toString()));
    const auto& tabela = core::upper(core::trim(tipo)) == "NF" ? nfe : nota;
    auto it = tabela.find(s);
    return Variant(it == tabela.end() ? s : it->second);
}

SituacaoTela descricaoSituacaoTelas(const std::string& situacao) {
    static const std::map<std::string, SituacaoTela> telas = {
        {"A", {"* Abertas", "clBlack"}},     {"D", {"* Divergências", "clMaroon"}},
        {"V", {"* Advertências", "clOlive"}}, {"F", {"* Fechadas", "clNavy"}},
        {"C", {"* Canceladas", "clRed"}},     {"R", {"* Denegadas", "clPurple"}},
    };
    auto it = telas.find(core::upper(core::trim(situacao)));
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
    auto it = formas.find(static_cast<int>(forma.toDouble()));
    return it == formas.end() ? Variant() : Variant(it->second);
}

void geraTributacaoNota(Session& s, long long seq) {
    auto rows = s.query(
        "SELECT I.CODIGO_NATUREZA_OPERACAO, I.VALOR_MERCADORIA, I.CODIGO_SITUACAO_TRIBUTARIA, "
        "       ST.CODIGO_TIPO_TRIBUTACAO, I.ICMS, I.BASE_CALCULO_ICMS, I.VALOR_ICMS_NFE, "
        "       I.ALIQUOTA_ICMS_ST, I.BASE_CALCULO_ICMS_ST, I.VALOR_ICMS_ST, "
        "       I.DIFERENCIAL_ALIQUOTA, I.BASE_DIFERENCIAL_ALIQUOTA, I.VALOR_DIFERENCIAL_ALIQUOTA, "
        "       I.SITUACAO_TRIBUTARIA_IPI, I.IPI, I.BASE_CALCULO_IPI, NVL(I.VALOR_IPI_NFE, I.VALOR_IPI), "
        "       I.SITUACAO_TRIBUTARIA_PIS, I.ALIQUOTA_PERCENTUAL_PIS, I.BASE_CALCULO_PIS, I.VALOR_PIS_NFE, "
        "       I.ALIQUOTA_PERCENTUAL_COFINS, I.BASE_CALCULO_COFINS, I.VALOR_COFINS_NFE, "
        "       I.ALIQUOTA_ISS, I.BASE_CALCULO_ISS, I.VALOR_ISS "
        "  FROM VELTA_MAT.ITEM_ENTRADA I "
        "  LEFT JOIN VELTA_FIS.SITUACAO_TRIBUTARIA ST ON ST.CODIGO_SITUACAO_TRIBUTARIA = I.CODIGO_SITUACAO_TRIBUTARIA "
        " WHERE I.SEQUENCIAL_NOTA_ENTRADA = :1 ORDER BY I.SEQUENCIAL_ITEM_ENTRADA",
        {Variant(seq)});
    std::vector<tributacao::ItemFiscal> itens;
    for (const auto& r : rows.rows) {
        tributacao::ItemFiscal i;
        i.cfop = static_cast<int>(num(r[0]));
        i.valorMercadoria = num(r[1]);
        i.cstIcms = txt(r[2]);
        if (!r[3].isNull()) i.tipoIcms = static_cast<int>(r[3].toDouble());
        i.aliquotaIcms = num(r[4]); i.baseIcms = num(r[5]); i.valorIcms = num(r[6]);
        i.aliquotaIcmsSt = num(r[7]); i.baseIcmsSt = num(r[8]); i.valorIcmsSt = num(r[9]);
        i.aliquotaDifal = num(r[10]); i.baseDifal = num(r[11]); i.valorDifal = num(r[12]);
        i.cstIpi = txt(r[13]); i.aliquotaIpi = num(r[14]); i.baseIpi = num(r[15]); i.valorIpi = num(r[16]);
        i.cstPisCofins = txt(r[17]);
        i.aliquotaPis = num(r[18]); i.basePis = num(r[19]); i.valorPis = num(r[20]);
        i.aliquotaCofins = num(r[21]); i.baseCofins = num(r[22]); i.valorCofins = num(r[23]);
        i.aliquotaIss = num(r[24]); i.baseIss = num(r[25]); i.valorIss = num(r[26]);
        itens.push_back(std::move(i));
    }
    // Observations typed on the old lines survive the regeneration.
    std::map<std::tuple<int, int, int, double>, Variant> observacoes;
    for (const auto& r : s.query("SELECT CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, NVL(CODIGO_NATUREZA_OPERACAO, 0), "
                                 "NVL(ALIQUOTA, 0), OBSERVACOES FROM VELTA_MAT.TRIBUTACAO_ENTRADA "
                                 "WHERE SEQUENCIAL_NOTA_ENTRADA = :1 AND CODIGO_TIPO_IMPOSTO IN (1, 2, 3, 4, 11) "
                                 "AND OBSERVACOES IS NOT NULL",
                                 {Variant(seq)}).rows)
        observacoes[{static_cast<int>(num(r[0])), static_cast<int>(num(r[1])), static_cast<int>(num(r[2])), num(r[3])}] = r[4];
    s.execute("DELETE FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1 "
              "AND CODIGO_TIPO_IMPOSTO IN (1, 2, 3, 4, 11)",
              {Variant(seq)});
    auto ins = s.prepare("INSERT INTO VELTA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, "
                         "SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, "
                         "CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO, DESTACADO, OBSERVACOES) "
                         "VALUES (:1, :2, :3, :4, :5, :6, :7, :8, 1, :9)");
    for (const auto& l : tributacao::linhasTributacao(itens)) {
        auto it = observacoes.find({l.tipoImposto, l.tipoTributacao, l.cfop, l.aliquota});
        ins.reset();
        ins.bindAll({Variant(s.nextVal("VELTA_MAT.SQ_TRIBUTACAO_ENTRADA")), Variant(seq), Variant(l.tipoImposto),
                     Variant(l.tipoTributacao), l.cfop ? Variant(l.cfop) : Variant(), Variant(l.base),
                     Variant(l.aliquota), Variant(l.valor), it == observacoes.end() ? Variant() : it->second});
        ins.execute();
    }
}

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

void registerNotaEntrada(Session& s) {
    auto& r = s.registry();
    r.addFunction("VELTA_NFE.DESCRICAO_SITUACAO", {in("P_SITUACAO"), in("P_TIPO")}, [](CallContext& ctx) {
        std::string tipo = ctx.argCount() > 1 ? txt(ctx.arg(1)) : "NE";
        ctx.setResult(descricaoSituacao(ctx.arg(0), tipo));
    });
    r.addProcedure("VELTA_NFE.DESCRICAO_SITUACAO_TELAS", {inOut("SITUACAO"), out("COR_LABEL")}, [](CallContext& ctx) {
        auto t = descricaoSituacaoTelas(txt(ctx.arg(0)));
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
}

} // namespace suitedb::packages
