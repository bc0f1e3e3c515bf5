// The road catalogue: one row per road a user walks, from where it starts to
// the end state read back. Every new road goes here as one row (see
// Roteiro_test.h for the steps a row is written with; :nota is the invoice
// the road picks on the list, :titulo and the like what a step kept).
#include "Roteiro_test.h"

namespace roteiros {

namespace {

// ---- invoices of the demo, as a user picks them on the list -----------------------------

// The first invoice the list shows (closed, cancelled or denied) that meets `condicao` (on N).
std::string nota(const std::string& condicao) {
    return "SELECT MIN(N.SEQUENCIAL_NOTA_ENTRADA) FROM VELTA_MAT.NOTA_ENTRADA N "
           "LEFT JOIN VELTA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = "
           "N.SEQUENCIAL_CATEGORIA_ENTRADA WHERE N.SITUACAO IN ('F', 'C', 'R') AND " +
           condicao;
}
std::string fechadaDaCategoria(const std::string& categoria, const std::string& mais = "1 = 1") {
    return nota("N.SITUACAO = 'F' AND C.DESCRICAO = '" + categoria + "' AND " + mais);
}
const char* const kCompra = "COMPRA PARA COMERCIALIZAÇÃO";
const char* const kUsoConsumo = "COMPRA DE MATERIAL DE USO E CONSUMO";
const char* const kDevolucao = "DEVOLUÇÃO DE VENDA";
const char* const kProdutor = "NOTA DE PRODUTOR - COMPRA DE GADO";
const char* const kServicos = "SERVIÇOS TOMADOS";
const char* const kImportacao = "IMPORTAÇÃO POR CONTA E ORDEM";

const std::string kComItens = "EXISTS (SELECT 1 FROM VELTA_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = "
                              "N.SEQUENCIAL_NOTA_ENTRADA)";
const std::string kComTitulos = "EXISTS (SELECT 1 FROM VELTA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_NOTA_ENTRADA = "
                                "N.SEQUENCIAL_NOTA_ENTRADA)";
const std::string kComEspecie = "EXISTS (SELECT 1 FROM VELTA_PEC.ITEM_ESPECIE_NOTA I WHERE "
                                "I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)";
const std::string kComDescricao = "EXISTS (SELECT 1 FROM VELTA_PEC.ITEM_DESCRICAO_NOTA I WHERE "
                                  "I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)";
const std::string kComHistorico = "EXISTS (SELECT 1 FROM VELTA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA H WHERE "
                                  "H.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)";
const std::string kComTransportadora = "N.SEQUENCIAL_TRANSPORTADORA IS NOT NULL";

// ---- what a road reads back --------------------------------------------------------------

Conferencia notaFechada() {
    return confere("a nota continua fechada",
                   "SELECT SITUACAO FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :nota", "F");
}

} // namespace

const std::vector<Roteiro>& catalogo() {
    static const std::vector<Roteiro> tabela = {
        // ---- the incoming-invoice list and the header --------------------------------------
        {"Abre uma nota de compra e sai sem mudar nada",
         alteraNota(fechadaDaCategoria(kCompra)),
         {sai()},
         {notaFechada()}},

        {"Vê o histórico de alterações de uma nota", historicoDaNota(nota(kComHistorico)), {sai()}, {}},

        {"Muda a observação de uma nota de compra e grava",
         alteraNota(fechadaDaCategoria(kCompra)),
         {digita("DBMemo_Observacoes", "Conferida pelo roteiro"), grava()},
         {confere("a observação gravada",
                  "SELECT OBSERVACOES FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :nota",
                  "Conferida pelo roteiro"),
          notaFechada()}},

        {"Percorre o cabeçalho de uma nota de importação com o robô e sai",
         alteraNota(fechadaDaCategoria(kImportacao, kComTransportadora)),
         {passeio(), responde("Deseja gravar", ui::mrNo), sai()},
         {}},

        {"Grava uma nota com transportadora sem perder a transportadora",
         alteraNota(nota("N.SITUACAO = 'F' AND " + kComTransportadora)),
         {grava()},
         {existe("a transportadora continua na nota",
                 "SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :nota AND "
                 "SEQUENCIAL_TRANSPORTADORA IS NOT NULL")}},

        // ---- items ------------------------------------------------------------------------
        {"Grava um item de uma nota de compra sem mudar nada",
         alteraNota(fechadaDaCategoria(kCompra, kComItens)),
         {pagina("TabSheet2"), primeiraLinha("DBGrid_Itens"), guarda("item", "DBGrid_Itens", "SEQUENCIAL_ITEM_ENTRADA"),
          guarda("unitario", "DBGrid_Itens", "VALOR_UNITARIO"),
          abre("b_modifica_item", "TF_NotasEntradaDetalheItem", {grava()}), grava()},
         {confere("o custo unitário do item não mudou",
                  "SELECT CASE WHEN ABS(VALOR_UNITARIO - :unitario) < 0.005 THEN 'igual' ELSE "
                  "TO_CHAR(VALOR_UNITARIO) || ' <> ' || TO_CHAR(:unitario) END FROM VELTA_MAT.ITEM_ENTRADA "
                  "WHERE SEQUENCIAL_ITEM_ENTRADA = :item",
                  "igual"),
          notaFechada()}},

        {"Grava um item de uso e consumo de outro estado (DIFAL)",
         alteraNota(fechadaDaCategoria(kUsoConsumo, "EXISTS (SELECT 1 FROM VELTA_MAT.ITEM_ENTRADA I WHERE "
                                                    "I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND "
                                                    "I.DIFERENCIAL_ALIQUOTA > 0)")),
         {pagina("TabSheet2"),
          linha("DBGrid_Itens", "SEQUENCIAL_ITEM_ENTRADA",
                "SELECT MIN(SEQUENCIAL_ITEM_ENTRADA) FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = "
                ":nota AND DIFERENCIAL_ALIQUOTA > 0"),
          abre("b_modifica_item", "TF_NotasEntradaDetalheItem", {grava()}), grava()},
         {notaFechada()}},

        {"Grava um item de serviço de uma nota de serviços tomados",
         alteraNota(fechadaDaCategoria(kServicos, kComItens + " AND N.ORIGEM = 'M'")),
         {pagina("TabSheet10"), primeiraLinha("DBGrid_Servicos"),
          abre("b_modifica_servico", "TF_NotasEntradaDetalheItem", {grava()}), grava()},
         {notaFechada()}},

        {"Grava um item de descrição de uma nota de produtor",
         alteraNota(fechadaDaCategoria(kProdutor, kComDescricao)),
         {pagina("TabSheet7"), primeiraLinha("DBGrid_ItemNota"),
          abre("b_modifica_item_nota", "TF_NotasEntradaDetalheItemNota", {grava()}), grava()},
         {notaFechada()}},

        {"Grava um item de espécie de uma nota de produtor",
         alteraNota(fechadaDaCategoria(kProdutor, kComEspecie)),
         {pagina("TabSheet8"), primeiraLinha("DBGrid_ItemEspecie"),
          abre("b_modifica_item_especie", "TF_NotasEntradaDetalheItemEspecie", {grava()}), grava()},
         {notaFechada()}},

        {"Grava um item de devolução que volta ao almoxarifado do produto",
         alteraNota(fechadaDaCategoria(kDevolucao)),
         {pagina("TabSheet4"), primeiraLinha("DBGrid_ItemDevolucao"),
          guarda("item", "DBGrid_ItemDevolucao", "ID_DEVOLUCAO_CLIENTE_ITEM"),
          abre("b_modifica_item_devolucao", "TF_NotasEntradaDetalheItemDevolucao", {passaPor("DBEdit1"), grava()}),
          grava()},
         {confere("o item guarda o almoxarifado do produto",
                  "SELECT CASE WHEN I.CODIGO_ALMOXARIFADO = P.CODIGO_ALMOXARIFADO THEN 'o do produto' ELSE "
                  "NVL(TO_CHAR(I.CODIGO_ALMOXARIFADO), '-') || ' (produto: ' || NVL(TO_CHAR(P.CODIGO_ALMOXARIFADO), "
                  "'nenhum') || ')' END FROM VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM I JOIN VELTA_VEN.PRODUTO P ON "
                  "P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO WHERE I.ID_DEVOLUCAO_CLIENTE_ITEM = :item",
                  "o do produto")}},

        // ---- taxes, costs, freight and titles of the header -------------------------------
        {"Modifica uma linha de imposto de uma nota de compra",
         alteraNota(fechadaDaCategoria(kCompra, kComItens)),
         {pagina("TabSheet3"), primeiraLinha("DBGrid_Tributacao"),
          abre("b_update_tributacao", "TF_NotasEntradaDetalheTributacao", {grava()}), grava()},
         {notaFechada()}},

        {"Adiciona um IRRF retido a uma nota de serviços tomados",
         alteraNota(fechadaDaCategoria(kServicos, kComItens + " AND N.ORIGEM = 'M'")),
         {pagina("TabSheet3"),
          abre("b_adiciona_outra", "TF_NotasEntradaDetalheOutraTributacao",
               {faz("digita a natureza do item",
                    [](Percurso& p, ui::Form&) {
                        p.valores["cfop"] = p.valor("SELECT MIN(CODIGO_NATUREZA_OPERACAO) FROM VELTA_MAT.ITEM_ENTRADA "
                                                    "WHERE SEQUENCIAL_NOTA_ENTRADA = :nota");
                    }),
                digitaValor("DBEdit5", "cfop"), digita("DBEdit4", "5"), digita("DBEdit6", "1708"),
                digita("DBEdit1", "1000"), digita("DBEdit2", "1,5"), grava()}),
          grava()},
         {confere("a linha do IRRF gravada",
                  "SELECT IMPOSTO_CREDITADO FROM VELTA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :nota "
                  "AND CODIGO_TIPO_IMPOSTO = 5",
                  "15")}},

        {"Exclui a distribuição financeira de uma nota de compra e a refaz pelo saldo",
         alteraNota(fechadaDaCategoria(kCompra, kComItens)),
         {pagina("TabSheet9"), primeiraLinha("DBGrid_Custo"), responde("Deseja excluir", ui::mrYes),
          clica("b_exclui_custo"), abre("b_adiciona_custo", "TF_NotasEntradaDetalheCusto", {grava()}), grava()},
         {confere("a distribuição soma o total da nota",
                  "SELECT CASE WHEN ABS(N.VALOR_TOTAL - (SELECT SUM(C.VALOR) FROM VELTA_MAT.NOTA_ENTRADA_CUSTO C WHERE "
                  "C.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)) < 0.005 THEN 'soma' ELSE 'não soma' END "
                  "FROM VELTA_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = :nota",
                  "soma"),
          notaFechada()}},

        {"Adiciona um vencimento a uma nota de serviços tomados",
         alteraNota(fechadaDaCategoria(kServicos, "N.ORIGEM = 'A'")),
         {pagina("TabSheetVencimentos"), abre("b_add_vencimento", "TF_Titulo_Pagar_Detalhe", {grava()}), grava()},
         {existe("o título da nota gravado",
                 "SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :nota")}},
    };
    return tabela;
}

} // namespace roteiros
