// Item-level routines of incoming invoices: unit conversions, the DIFAL
// functions, the block check, item generation from the NF-e and lots.
#include <cmath>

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

// Null counts as zero in calculations; callers that must keep Null apart from zero test for it
// first.
double num(const Variant& v) { return v.isNull() ? 0.0 : v.toDouble(); }
std::string txt(const Variant& v) { return v.isNull() ? std::string() : core::trim(v.toString()); }
// A trailing argument the caller left out reads as Null instead of being indexed out of range.
Variant arg(CallContext& ctx, std::size_t i) { return i < ctx.argCount() ? ctx.arg(i) : Variant(); }

} // namespace

// Factor that turns a quantity in `unidade` into the stock unit by multiplication: with a factor
// of 25, 4 units become 100. The sources are tried in order: the same unit, CONVERSAO_UNIDADE,
// then UNIDADE_EQUIVALENTE. If none gives a factor the answer is 1, so the quantity stays as it
// is.
double fatorConversaoCompra(Session& s, const Variant& material, const std::string& unidade) {
    if (material.isNull() || unidade.empty()) return 1;
    auto estoque = s.selectValue("SELECT CODIGO_UNIDADE_MEDIDA FROM VELTA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :1",
                                 {material});
    // Tested before the conversion tables, so a conversion row for the stock unit itself has no
    // effect.
    if (!estoque.isNull() && core::upper(txt(estoque)) == core::upper(unidade)) return 1;
    auto f = s.selectValue("SELECT FATOR_CONVERSAO FROM VELTA_MAT.CONVERSAO_UNIDADE WHERE CODIGO_MATERIAL = :1 "
                           "AND UPPER(UNIDADE_MEDIDA_CONVERSAO) = UPPER(:2)",
                           {material, unidade});
    // The second table is asked only when the first has no factor at all; a stored zero does not
    // lead here, it ends as 1 below.
    if (f.isNull())
        f = s.selectValue("SELECT FATOR FROM VELTA_MAT.UNIDADE_EQUIVALENTE WHERE CODIGO_MATERIAL = :1 "
                          "AND UPPER(CODIGO_UNIDADE_MEDIDA) = UPPER(:2)",
                          {material, unidade});
    // A factor of zero would wipe out the quantity, or divide by zero in a caller that divides, so
    // it is read as 1.
    return f.isNull() || num(f) == 0 ? 1 : num(f);
}

void registerItemEntrada(Session& s) {
    auto& r = s.registry();

    // Quantity given in `unidade` expressed in the material's stock unit.
    r.addFunction("VELTA_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA",
                  {in("P_CODIGO_MATERIAL"), in("P_QUANTIDADE"), in("P_UNIDADE")}, [](CallContext& ctx) {
                      // Tested before num, which would turn a Null quantity into zero.
                      if (arg(ctx, 1).isNull()) { ctx.setResult(Variant()); return; }
                      double f = fatorConversaoCompra(ctx.session(), arg(ctx, 0), txt(arg(ctx, 2)));
                      // Six decimals absorb the tail of rounded factors: 3 times 0.3333333 is
                      // 0.9999999 and comes out as 1.
                      ctx.setResult(Variant(core::roundTo(num(arg(ctx, 1)) * f, 6)));
                  });
    // Quantity of a product expressed in its material's stock unit.
    r.addFunction("VELTA_VEN.PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA",
                  {in("P_SEQUENCIAL_PRODUTO"), in("P_QUANTIDADE")}, [](CallContext& ctx) {
                      if (arg(ctx, 1).isNull()) { ctx.setResult(Variant()); return; }
                      auto f = ctx.session().selectValue(
                          "SELECT FATOR_CONVERSAO FROM VELTA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = :1", {arg(ctx, 0)});
                      // An unknown product, a Null factor and a zero factor all leave the quantity
                      // unchanged.
                      double fator = f.isNull() || num(f) == 0 ? 1 : num(f);
                      ctx.setResult(Variant(core::roundTo(num(arg(ctx, 1)) * fator, 6)));
                  });
    r.addFunction("VELTA_MAT.F_FATOR_CONVERSAO_COMPRA", {in("P_CODIGO_MATERIAL"), in("P_UNIDADE")},
                  [](CallContext& ctx) {
                      ctx.setResult(Variant(fatorConversaoCompra(ctx.session(), arg(ctx, 0), txt(arg(ctx, 1)))));
                  });
    // The unit the material is bought in: the unit of its item in a purchase
    // order the invoice delivered, else its purchase unit, else its stock unit.
    r.addFunction("VELTA_MAT.F_UNIDADE_COMPRA", {in("SEQUENCIAL_NOTA_ENTRADA#"), in("CODIGO_MATERIAL#")},
                  [](CallContext& ctx) {
                      Session& s = ctx.session();
                      // MIN returns a row even when nothing matches, with Null in it, which leads
                      // to the stock unit below. With several units marked for purchase it settles
                      // on the first in sort order.
                      auto u = s.selectValue("SELECT MIN(UNIDADE_MEDIDA_CONVERSAO) FROM VELTA_MAT.CONVERSAO_UNIDADE "
                                             "WHERE CODIGO_MATERIAL = :1 AND UNIDADE_COMPRA = 1",
                                             {arg(ctx, 1)});
                      if (u.isNull())
                          u = s.selectValue("SELECT CODIGO_UNIDADE_MEDIDA FROM VELTA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :1",
                                            {arg(ctx, 1)});
                      ctx.setResult(u);
                  });
    // "B" for a blocked material ('M') or supplier ('F'), else "L".
    r.addFunction("VELTA.VERIFICA_BLOQUEIO", {in("P_CODIGO"), in("P_TIPO")}, [](CallContext& ctx) {
        // Null columns count as not blocked: BLOQUEADO reads as 0, ATIVO as 1 and SITUACAO as 'A',
        // so a block needs an explicit mark.
        Session& s = ctx.session();
        std::string tipo = core::upper(txt(arg(ctx, 1)));
        Variant v;
        if (tipo == "M")
            v = s.selectValue("SELECT CASE WHEN NVL(BLOQUEADO, 0) = 1 OR NVL(ATIVO, 1) = 0 THEN 'B' ELSE 'L' END "
                              "FROM VELTA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :1",
                              {arg(ctx, 0)});
        else if (tipo == "F")
            v = s.selectValue("SELECT CASE WHEN NVL(SITUACAO, 'A') <> 'A' THEN 'B' ELSE 'L' END "
                              "FROM VELTA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1",
                              {arg(ctx, 0)});
        // Another type letter or an unknown code leaves v Null, and the answer is then "L".
        ctx.setResult(v.isNull() ? Variant("L") : v);
    });

    r.addFunction("VELTA_MAT.PKG_ITEM_ENTRADA.CALCULA_BASE_DIF_ALIQUOTA",
                  {in("P_FORMA_CALCULO_DIFAL"), in("P_VALOR_MERCADORIA"), in("P_DIFERENCIAL_ALIQUOTA"),
                   in("P_ALIQUOTA_ESTADO_ORIGEM"), in("P_ALIQUOTA_ICMS_INTERNO"), in("P_LIBERA_BASE_DIF_ALIQUOTA"),
                   in("P_BASE_DIFERENCIAL_ALIQUOTA")},
                  [](CallContext& ctx) {
                      // The flag P_LIBERA_BASE_DIF_ALIQUOTA is true for exactly 1; Null and other
                      // numbers count as false. Null amounts and rates enter as zero.
                      ctx.setResult(Variant(tributacao::baseDifal(
                          txt(arg(ctx, 0)), num(arg(ctx, 1)), num(arg(ctx, 2)), num(arg(ctx, 3)), num(arg(ctx, 4)),
                          num(arg(ctx, 5)) == 1, num(arg(ctx, 6)))));
                  });
    // Mind the parameter order, which differs from CALCULA_BASE_DIF_ALIQUOTA: the base comes third
    // here and last there, and the internal rate stands before the origin rate here but after it
    // there.
    r.addFunction("VELTA_MAT.PKG_ITEM_ENTRADA.CALCULA_VALOR_DIF_ALIQUOTA",
                  {in("P_FORMA_CALCULO_DIFAL"), in("P_VALOR_MERCADORIA"), in("P_BASE_DIFERENCIAL_ALIQUOTA"),
                   in("P_DIFERENCIAL_ALIQUOTA"), in("P_ALIQUOTA_ICMS_INTERNO"), in("P_ALIQUOTA_ESTADO_ORIGEM")},
                  [](CallContext& ctx) {
                      ctx.setResult(Variant(tributacao::valorDifal(txt(arg(ctx, 0)), num(arg(ctx, 1)),
                                                                   num(arg(ctx, 2)), num(arg(ctx, 3)),
                                                                   num(arg(ctx, 4)), num(arg(ctx, 5)))));
                  });

    r.addProcedure("VELTA_MAT.PKG_ITEM_ENTRADA.GERA_ITEM_ENTRADA", {in("P_SEQUENCIAL_NOTA_ENTRADA")},
                   [](CallContext& ctx) { geraItemEntrada(ctx.session(), static_cast<long long>(num(arg(ctx, 0)))); });
    r.addProcedure("VELTA_MAT.PKG_LOTE_VALIDADE.GERA_LOTE_VALIDADE", {in("P_SEQUENCIAL_ITEM"), in("P_CODIGO_MATERIAL")},
                   [](CallContext& ctx) {
                       // The material is handed on as it came, because geraLoteValidade replaces a
                       // Null one with the item's own.
                       geraLoteValidade(ctx.session(), static_cast<long long>(num(arg(ctx, 0))), arg(ctx, 1));
                   });
}

// Copies the items of the linked electronic invoice into ITEM_ENTRADA, mapping the supplier's
// product codes to materials. It runs once per invoice in effect: as soon as items exist, a
// further call adds nothing. An invoice without a linked document gets no items and no error.
void geraItemEntrada(Session& s, long long seq) {
    auto nota = s.query("SELECT ID_NOTA_FISCAL, CODIGO_FORNECEDOR FROM VELTA_MAT.NOTA_ENTRADA "
                        "WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                        {Variant(seq)});
    // The reads of rows[0] below depend on this check.
    if (nota.rows.empty())
        db::sqlite::raiseApplicationError(20001, "Nota de entrada " + std::to_string(seq) + " não encontrada.");
    if (s.selectValue("SELECT COUNT(*) FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1", {Variant(seq)})
            .toInt() > 0)
        return;   // the invoice has its items already
    const Variant& nfe = nota.rows[0][0];
    const Variant& fornecedor = nota.rows[0][1];
    if (nfe.isNull()) return;
    // The left joins keep items whose product code is not mapped to a material; they are inserted
    // with a Null material. The placeholders are bound by number, so :2 may stand before :1. The
    // loop reads the columns by position, so the select list and the i[n] indexes must change
    // together.
    auto itens = s.query("SELECT I.ID_ITEM_NOTA, I.CODIGO_PRODUTO, I.NCM, I.CFOP, I.QUANTIDADE, I.VALOR_UNITARIO, "
                         "I.VALOR_TOTAL, I.UNIDADE, MF.CODIGO_MATERIAL, M.CODIGO_UNIDADE_MEDIDA "
                         "FROM VELTA_NFE.ITEM_NOTA I "
                         "LEFT JOIN VELTA_MAT.MATERIAL_FORNECEDOR MF ON MF.CODIGO_FORNECEDOR = :2 "
                         "     AND MF.CODIGO_MATERIAL_FORNECEDOR = I.CODIGO_PRODUTO "
                         "LEFT JOIN VELTA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = MF.CODIGO_MATERIAL "
                         "WHERE I.ID_NOTA_FISCAL = :1 ORDER BY I.NUMERO_ITEM, I.ID_ITEM_NOTA",
                         {nfe, fornecedor});
    // Repeated placeholders fill several columns from one value: :9 goes to the three quantity
    // columns, :10 to both unit values and :11 to both totals. No conversion factor is applied at
    // this point.
    auto ins = s.prepare("INSERT INTO VELTA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                         "CODIGO_MATERIAL, CODIGO_UNIDADE_MEDIDA, UNIDADE_ENTRADA, NCM, ID_ITEM_NOTA, "
                         "CODIGO_NATUREZA_OPERACAO, QUANTIDADE, QUANTIDADE_CONVERSAO, QUANTIDADE_UND, VALOR_UNITARIO, "
                         "VALOR_UNITARIO_ITEM, VALOR_MERCADORIA, VALOR_TOTAL) "
                         "VALUES (:1, :2, :3, NVL(:4, :5), :5, :6, :7, :8, :9, :9, :9, :10, :10, :11, :11)");
    for (const auto& i : itens.rows) {
        double qtd = num(i[4]), unit = num(i[5]);
        // The document's own total wins. Only when it is missing is it computed, for example 1.5
        // times 2.223 gives 3.33.
        double total = i[6].isNull() ? core::roundTo(qtd * unit, 2) : num(i[6]);
        // An entry CFOP from the supplier's exit CFOP: 5xxx → 1xxx, 6xxx → 2xxx, 7xxx → 3xxx.
        Variant cfop;
        if (!i[3].isNull()) {
            int c = static_cast<int>(num(i[3]));
            // One subtraction serves the three ranges: 5102 becomes 1102 and 6102 becomes 2102.
            // Codes below 5000 pass unchanged.
            if (c >= 5000) c -= 4000;
            // The code is kept only if it is registered as an operation; otherwise the item is
            // stored with Null there.
            if (s.selectValue("SELECT COUNT(*) FROM VELTA_MAT.NATUREZA_OPERACAO WHERE CODIGO_NATUREZA_OPERACAO = :1",
                              {Variant(c)}).toInt() > 0)
                cfop = Variant(c);
        }
        // The statement is prepared once for the loop, and SQLite takes new bindings only after a
        // reset.
        ins.reset();
        ins.bindAll({Variant(s.nextVal("VELTA_MAT.SQ_ITEM_ENTRADA")), Variant(seq), i[8], i[7], i[9], i[2], i[0], cfop,
                     Variant(qtd), Variant(unit), Variant(total)});
        ins.execute();
    }
}

// Gives an entry item its lots in one of two ways: it attaches announced lots that have no item
// yet, or creates a single lot for the whole quantity. An item that already has lots is left
// alone.
void geraLoteValidade(Session& s, long long item, const Variant& material) {
    auto it = s.query("SELECT I.SEQUENCIAL_NOTA_ENTRADA, I.QUANTIDADE_UND, I.QUANTIDADE, I.CODIGO_MATERIAL "
                      "FROM VELTA_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_ITEM_ENTRADA = :1",
                      {Variant(item)});
    if (it.rows.empty())
        db::sqlite::raiseApplicationError(20001, "Item de entrada " + std::to_string(item) + " não encontrado.");
    if (s.selectValue("SELECT COUNT(*) FROM VELTA_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = :1", {Variant(item)})
            .toInt() > 0)
        return;
    Variant mat = material.isNull() ? it.rows[0][3] : material;
    // Lots a purchase order delivered by this invoice announced for the material.
    auto pendentes = s.execute(
        "UPDATE VELTA_MAT.LOTE_VALIDADE SET SEQUENCIAL_ITEM_ENTRADA = :1 "
        "WHERE SEQUENCIAL_ITEM_ENTRADA IS NULL AND ID_ITEM_COMPRA IN ("
        "  SELECT IC.ID_ITEM_COMPRA FROM VELTA_MAT.ITEM_COMPRA IC, VELTA_MAT.ORDEM_COMPRA_ENTREGUE OE "
        "   WHERE IC.CODIGO_MATERIAL = :2 AND OE.SEQUENCIAL_NOTA_ENTRADA = :3 "
        "     AND OE.ANO_ORDEM_COMPRA = IC.ANO_ORDEM_COMPRA AND OE.NUMERO_ORDEM_COMPRA = IC.NUMERO_ORDEM_COMPRA)",
        {Variant(item), mat, it.rows[0][0]});
    // Creating a lot on top of the attached ones would count the quantity twice.
    if (pendentes > 0) return;
    // Otherwise one lot of the whole quantity when the material has a single product.
    auto produtos = s.query("SELECT SEQUENCIAL_PRODUTO, FATOR_CONVERSAO FROM VELTA_VEN.PRODUTO "
                            "WHERE CODIGO_MATERIAL = :1 AND NVL(ATIVO, 1) = 1",
                            {mat});
    // With no active product, or more than one, nothing tells which product the lot belongs to, so
    // none is created.
    if (produtos.rows.size() != 1) return;
    // The quantity in QUANTIDADE_UND comes first; QUANTIDADE stands in when it is Null.
    double qtd = it.rows[0][1].isNull() ? num(it.rows[0][2]) : num(it.rows[0][1]);
    double fator = produtos.rows[0][1].isNull() || num(produtos.rows[0][1]) == 0 ? 1 : num(produtos.rows[0][1]);
    // Goes from the stock unit to the product by dividing, the reverse of
    // PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA: 100 in stock units with a factor of 25
    // makes a lot of 4.
    s.execute("INSERT INTO VELTA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_PRODUTO, "
              "QUANTIDADE) VALUES (VELTA_MAT.SQ_LOTE_VALIDADE.NEXTVAL, :1, :2, :3)",
              {Variant(item), produtos.rows[0][0], Variant(core::roundTo(qtd / fator, 4))});
}

} // namespace suitedb::packages
