// The road catalogue: one row per road a user walks, from where it starts to
// the end state read back. Every new road goes here as one row (see
// Roteiro_test.h for the steps a row is written with).
#include "Roteiro_test.h"

namespace roteiros {

namespace {

// Invoices of the demo, as a user would pick them on the list.
const char* const kNotaProdutorComEspecie =
    "SELECT MIN(N.SEQUENCIAL_NOTA_ENTRADA) FROM VELTA_MAT.NOTA_ENTRADA N WHERE N.SITUACAO = 'F' AND EXISTS "
    "(SELECT 1 FROM VELTA_PEC.ITEM_ESPECIE_NOTA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)";
const char* const kCompraFechada =
    "SELECT MIN(N.SEQUENCIAL_NOTA_ENTRADA) FROM VELTA_MAT.NOTA_ENTRADA N JOIN VELTA_MAT.CATEGORIA_NOTA_ENTRADA C "
    "ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA WHERE N.SITUACAO = 'F' AND N.ORIGEM = 'M' "
    "AND C.DESCRICAO = 'COMPRA PARA COMERCIALIZAÇÃO'";

} // namespace

const std::vector<Roteiro>& catalogo() {
    static const std::vector<Roteiro> tabela = {
        {"Abre uma nota de compra e sai sem mudar nada",
         alteraNota(kCompraFechada),
         {sai()},
         {}},

        {"Grava um item de espécie de uma nota de produtor",
         alteraNota(kNotaProdutorComEspecie),
         {pagina("TabSheet8"),
          abre("b_modifica_item_especie", "F_NotasEntradaDetalheItemEspecie", {grava()}),
          grava()},
         {existe("a nota gravada fechada", "SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA WHERE "
                                           "SEQUENCIAL_NOTA_ENTRADA = :nota AND SITUACAO = 'F'")}},
    };
    return tabela;
}

} // namespace roteiros
