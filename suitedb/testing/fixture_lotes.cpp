// The fixture's material families, products, purchase orders and the lots
// a purchase order announces.
#include "suitedb/testing/fixture.h"

namespace suitedb::testing {

namespace {

using core::Variant;

// An empty string is bound as null, which is what lets the NVL calls in produto fall back to the
// material's own values.
Variant texto(const std::string& s) { return s.empty() ? Variant() : Variant(s); }

} // namespace

int Fixture::familia(int loteValidadeCompra) {
    // The code is one above the highest so far, and NVL makes it 1 on an empty table.
    const int codigo = s_.selectValue("SELECT NVL(MAX(CODIGO_FAMILIA), 0) + 1 FROM VELTA_MAT.FAMILIA").toInt();
    s_.execute("INSERT INTO VELTA_MAT.FAMILIA (CODIGO_FAMILIA, DESCRICAO, LOTE_VALIDADE_COMPRA) VALUES (:1, :2, :3)",
               {Variant(codigo), "FAMILIA TESTE " + std::to_string(codigo), Variant(loteValidadeCompra)});
    return codigo;
}

// The product is copied from its material by INSERT ... SELECT, so the material must exist
// beforehand: with no matching row nothing is inserted, though a key is still returned.
long long Fixture::produto(Produto p) {
    const long long chave = s_.nextVal("VELTA_VEN.SQ_PRODUTO");
    // Without a given code the product is named after its key, such as P7 for key 7, which keeps
    // generated codes apart.
    const std::string codigo = p.codigo.empty() ? "P" + std::to_string(chave) : p.codigo;
    s_.execute("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, DESCRICAO_FATURAMENTO, "
               "CODIGO_UNIDADE_MEDIDA, CODIGO_MATERIAL, FATOR_CONVERSAO, QUANTIDADE_CAIXA) "
               "SELECT :1, :2, NVL(:3, M.DESCRICAO), NVL(:3, M.DESCRICAO), NVL(:4, M.CODIGO_UNIDADE_MEDIDA), "
               "M.CODIGO_MATERIAL, :5, :6 FROM VELTA_MAT.MATERIAL M WHERE M.CODIGO_MATERIAL = :7",
               {Variant(chave), codigo, texto(p.descricao), texto(p.unidade), Variant(p.fatorConversao),
                p.quantidadeCaixa ? Variant(*p.quantidadeCaixa) : Variant(), Variant(p.material)});
    return chave;
}

// Builds the chain between an entry note and a purchase: an order, one item on it, and the row
// that links order and note. The note must exist, since the order takes its company and supplier
// from there.
long long Fixture::itemCompra(long long nota, long long material, double quantidade) {
    // Numbers run within the year 2024, which the three inserts below repeat as a literal; a
    // change in one place only would break the links between them.
    const long long numero = s_.selectValue("SELECT NVL(MAX(NUMERO_ORDEM_COMPRA), 0) + 1 FROM VELTA_MAT.ORDEM_COMPRA "
                                            "WHERE ANO_ORDEM_COMPRA = 2024")
                                 .toInt();
    s_.execute("INSERT INTO VELTA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, "
               "CODIGO_FORNECEDOR) SELECT 2024, :1, CODIGO_EMPRESA, CODIGO_FORNECEDOR FROM VELTA_MAT.NOTA_ENTRADA "
               "WHERE SEQUENCIAL_NOTA_ENTRADA = :2",
               {Variant(numero), Variant(nota)});
    const long long item = s_.nextVal("VELTA_MAT.SQ_ITEM_COMPRA");
    s_.execute("INSERT INTO VELTA_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, "
               "CODIGO_MATERIAL, QUANTIDADE) VALUES (:1, 2024, :2, :3, :4)",
               {Variant(item), Variant(numero), Variant(material), Variant(quantidade)});
    s_.execute("INSERT INTO VELTA_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, "
               "NUMERO_ORDEM_COMPRA) VALUES (:1, 2024, :2)",
               {Variant(nota), Variant(numero)});
    return item;
}

// The lot hangs on a purchase item through l.itemCompra, the kind of key itemCompra returns. A
// missing expiry date or an empty text is stored as null.
long long Fixture::loteCompra(LoteCompra l) {
    const long long chave = s_.nextVal("VELTA_MAT.SQ_LOTE_VALIDADE");
    s_.execute("INSERT INTO VELTA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_PRODUTO, QUANTIDADE, DATA_VALIDADE, "
               "NUMERO_LOTE_FABRICA, DOCUMENTO, REFERENCIA, ID_ITEM_COMPRA) VALUES (:1, :2, :3, :4, :5, :6, :7, :8)",
               {Variant(chave), Variant(l.produto), Variant(l.quantidade),
                l.validade ? Variant::dateTime(*l.validade) : Variant(), texto(l.numeroLoteFabrica),
                texto(l.documento), texto(l.referencia), Variant(l.itemCompra)});
    return chave;
}

void Fixture::loteTransferido(long long lote, long long itemEntrada, double quantidade) {
    s_.execute("INSERT INTO VELTA_MAT.LOTE_VALIDADE_TRANSFERENCIA (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, "
               "QUANTIDADE) VALUES (:1, :2, :3)",
               {Variant(lote), Variant(itemEntrada), Variant(quantidade)});
}

} // namespace suitedb::testing
