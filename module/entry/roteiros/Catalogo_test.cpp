// The road catalogue: one row per road a user walks, from where it starts to
// the end state read back. Every new road goes here as one row (see
// Roteiro_test.h for the steps a row is written with; :nota is the invoice
// the road picks on the list, :titulo and the like what a step kept).
#include "Roteiro_test.h"

#include "core/format.h"
#include "core/round.h"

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
const char* const kInsumos = "COMPRA DE INSUMOS COM TÍTULOS";
const char* const kManutencao = "MANUTENÇÃO POR CENTRO DE CUSTO";
const char* const kRegimeEspecial = "COMPRA EM REGIME ESPECIAL";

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
const std::string kComLotes = "EXISTS (SELECT 1 FROM VELTA_MAT.ITEM_ENTRADA I JOIN VELTA_MAT.LOTE_VALIDADE L ON "
                              "L.SEQUENCIAL_ITEM_ENTRADA = I.SEQUENCIAL_ITEM_ENTRADA WHERE I.SEQUENCIAL_NOTA_ENTRADA = "
                              "N.SEQUENCIAL_NOTA_ENTRADA)";
const std::string kComOutroImposto = "EXISTS (SELECT 1 FROM VELTA_MAT.TRIBUTACAO_ENTRADA T WHERE "
                                     "T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND "
                                     "T.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4, 11))";

const char* const kNota = "SELECT * FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :nota";
const char* const kItem = "SELECT * FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :item";

// ---- the title of an invoice, opened from its header ------------------------------------

// A closed purchase with an open title of the head office that nobody approved yet.
const std::string kTituloAberto =
    "EXISTS (SELECT 1 FROM VELTA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND "
    "T.DATA_BAIXA IS NULL AND T.SITUACAO_APROVACAO = 'N' AND T.VALOR_PAGO = 0)";
const char* const kPrimeiroTituloAberto =
    "SELECT MIN(SEQUENCIAL_TITULO_PAGAR) FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :nota AND "
    "DATA_BAIXA IS NULL AND SITUACAO_APROVACAO = 'N' AND VALOR_PAGO = 0";

// The header's "Vencimentos" page on the title `titulo` (a query giving its
// key, kept as :titulo), "Modifica", and `passos` on the title's screen.
std::vector<Passo> noTitulo(const std::string& titulo, std::vector<Passo> passos) {
    return {pagina("TabSheetVencimentos"), linha("DBGrid_Vencimentos", "SEQUENCIAL_TITULO_PAGAR", titulo),
            guarda("titulo", "DBGrid_Vencimentos", "SEQUENCIAL_TITULO_PAGAR"),
            abre("b_modifica_vencimento", "TF_Titulo_Pagar_Detalhe", std::move(passos)), sai()};
}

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
         {guardaLinha("nota", kNota), sai()},
         {mesmaLinha("a nota como estava", "nota", kNota)}},

        {"Vê o histórico de alterações de uma nota", historicoDaNota(nota(kComHistorico)), {sai()}, {}},

        {"Muda a observação de uma nota de compra e grava",
         alteraNota(fechadaDaCategoria(kCompra)),
         {guardaLinha("nota", kNota), digita("DBMemo_Observacoes", "Conferida pelo roteiro"), grava()},
         {mesmaLinha("o resto da nota como estava", "nota", kNota, {"OBSERVACOES"}),
          confere("a observação gravada",
                  "SELECT OBSERVACOES FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :nota",
                  "Conferida pelo roteiro"),
          notaFechada()}},

        {"Percorre o cabeçalho de uma nota de importação com o robô e sai",
         alteraNota(fechadaDaCategoria(kImportacao, kComTransportadora)),
         {passeio(), responde("Deseja gravar", ui::mrNo), sai()},
         {}},

        {"Grava uma nota de importação sem perder a transportadora, a placa e os pesos",
         alteraNota(fechadaDaCategoria(kImportacao, kComTransportadora)),
         {guardaLinha("nota", kNota), grava()},
         {mesmaLinha("a nota com a transportadora, a placa e os pesos", "nota", kNota),
          existe("a transportadora continua na nota",
                 "SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :nota AND "
                 "SEQUENCIAL_TRANSPORTADORA IS NOT NULL")}},

        // ---- items ------------------------------------------------------------------------
        {"Grava um item de uma nota de compra sem mudar nada",
         alteraNota(fechadaDaCategoria(kCompra, kComItens)),
         {pagina("TabSheet2"), primeiraLinha("DBGrid_Itens"), guarda("item", "DBGrid_Itens", "SEQUENCIAL_ITEM_ENTRADA"),
          guardaLinha("item", kItem), abre("b_modifica_item", "TF_NotasEntradaDetalheItem", {grava()}), grava()},
         {mesmaLinha("o item gravado como estava (custo unitário, unidade, impostos)", "item", kItem), notaFechada()}},

        {"Grava um item de uso e consumo de outro estado (DIFAL)",
         alteraNota(fechadaDaCategoria(kUsoConsumo, "EXISTS (SELECT 1 FROM VELTA_MAT.ITEM_ENTRADA I WHERE "
                                                    "I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND "
                                                    "I.DIFERENCIAL_ALIQUOTA > 0)")),
         {pagina("TabSheet2"),
          linha("DBGrid_Itens", "SEQUENCIAL_ITEM_ENTRADA",
                "SELECT MIN(SEQUENCIAL_ITEM_ENTRADA) FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = "
                ":nota AND DIFERENCIAL_ALIQUOTA > 0"),
          guarda("item", "DBGrid_Itens", "SEQUENCIAL_ITEM_ENTRADA"), guardaLinha("item", kItem),
          abre("b_modifica_item", "TF_NotasEntradaDetalheItem", {grava()}), grava()},
         {mesmaLinha("o item gravado com a sua diferença de alíquota", "item", kItem), notaFechada()}},

        {"Grava um item de serviço de uma nota de serviços tomados",
         alteraNota(fechadaDaCategoria(kServicos, kComItens + " AND N.ORIGEM = 'M'")),
         {pagina("TabSheet10"), primeiraLinha("DBGrid_Servicos"),
          guarda("item", "DBGrid_Servicos", "SEQUENCIAL_ITEM_ENTRADA"), guardaLinha("item", kItem),
          abre("b_modifica_servico", "TF_NotasEntradaDetalheItem", {grava()}), grava()},
         {mesmaLinha("o serviço gravado como estava", "item", kItem), notaFechada()}},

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

        {"Percorre um item de compra com o robô e sai sem gravar",
         alteraNota(fechadaDaCategoria(kCompra, kComItens)),
         {pagina("TabSheet2"), primeiraLinha("DBGrid_Itens"), guarda("item", "DBGrid_Itens", "SEQUENCIAL_ITEM_ENTRADA"),
          guardaLinha("item", kItem),
          abre("b_modifica_item", "TF_NotasEntradaDetalheItem",
               {passeio(), responde("Deseja gravar", ui::mrNo), sai()}),
          sai()},
         {mesmaLinha("o item como estava", "item", kItem)}},

        {"Grava um item com lotes de validade sem mudar nada",
         alteraNota(fechadaDaCategoria(kCompra, kComLotes)),
         {pagina("TabSheet2"),
          linha("DBGrid_Itens", "SEQUENCIAL_ITEM_ENTRADA",
                "SELECT MIN(I.SEQUENCIAL_ITEM_ENTRADA) FROM VELTA_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = "
                ":nota AND EXISTS (SELECT 1 FROM VELTA_MAT.LOTE_VALIDADE L WHERE L.SEQUENCIAL_ITEM_ENTRADA = "
                "I.SEQUENCIAL_ITEM_ENTRADA)"),
          guarda("item", "DBGrid_Itens", "SEQUENCIAL_ITEM_ENTRADA"), guardaLinha("item", kItem),
          abre("b_modifica_item", "TF_NotasEntradaDetalheItem",
               {pagina("TabLote"), primeiraLinha("DBGrid_Lote"), grava()}),
          grava()},
         {mesmaLinha("o item como estava", "item", kItem),
          confere(
              "os lotes somam a quantidade do item",
              "SELECT CASE WHEN ABS(I.QUANTIDADE_UND - (SELECT SUM(L.QUANTIDADE) FROM VELTA_MAT.LOTE_VALIDADE L "
              "WHERE L.SEQUENCIAL_ITEM_ENTRADA = I.SEQUENCIAL_ITEM_ENTRADA)) < 0.0001 THEN 'somam' ELSE 'não somam' "
              "END FROM VELTA_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_ITEM_ENTRADA = :item",
              "somam")}},

        {"Modifica a distribuição por centro de custo de um item de manutenção e grava",
         alteraNota(fechadaDaCategoria(kManutencao, kComItens)),
         {pagina("TabSheet2"), primeiraLinha("DBGrid_Itens"), guarda("item", "DBGrid_Itens", "SEQUENCIAL_ITEM_ENTRADA"),
          guardaLinha("item", kItem),
          abre("b_modifica_item", "TF_NotasEntradaDetalheItem",
               {pagina("TabDistribuicao"), primeiraLinha("DBGrid_ObjetoCusto"),
                abre("b_modify_obj_custo_empenho", "TF_NotasEntradaDetalheItemObjetoCustoDetalhe", {grava()}),
                grava()}),
          grava()},
         {mesmaLinha("o item como estava, aplicação direta", "item", kItem),
          confere(
              "a distribuição do item soma o seu valor",
              "SELECT CASE WHEN ABS(I.VALOR_TOTAL - (SELECT SUM(O.VALOR) FROM VELTA_MAT.OBJETO_CUSTO_ITEM_ENTRADA O "
              "WHERE O.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA AND O.CODIGO_MATERIAL = I.CODIGO_MATERIAL "
              "AND O.CODIGO_ALMOXARIFADO = I.CODIGO_ALMOXARIFADO)) < 0.005 THEN 'soma' ELSE 'não soma' END FROM "
              "VELTA_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_ITEM_ENTRADA = :item",
              "soma")}},

        {"Digita a desoneração de ICMS de um item em regime especial e grava",
         alteraNota(fechadaDaCategoria(kRegimeEspecial, kComItens)),
         {pagina("TabSheet2"),
          linha("DBGrid_Itens", "SEQUENCIAL_ITEM_ENTRADA",
                "SELECT MIN(SEQUENCIAL_ITEM_ENTRADA) FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :nota "
                "AND CODIGO_SITUACAO_TRIBUTARIA = '00'"),
          guarda("item", "DBGrid_Itens", "SEQUENCIAL_ITEM_ENTRADA"),
          abre("b_modifica_item", "TF_NotasEntradaDetalheItem", {pagina("TabICMS"), digita("DBEdit25", "10"), grava()}),
          grava()},
         {confere("a alíquota de desoneração gravada",
                  "SELECT ALIQUOTA_DESONERACAO FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :item",
                  "10"),
          notaFechada()}},

        {"Grava uma nota de insumos que exige títulos",
         alteraNota(fechadaDaCategoria(kInsumos, kComTitulos)),
         {guardaLinha("nota", kNota), grava()},
         {mesmaLinha("a nota como estava", "nota", kNota)}},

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

        {"Modifica um imposto retido de uma nota de produtor",
         alteraNota(nota("N.SITUACAO = 'F' AND " + kComOutroImposto)),
         {pagina("TabSheet3"), primeiraLinha("DBGrid_OutraTributacao"),
          abre("b_modifica_outra", "TF_NotasEntradaDetalheOutraTributacao", {grava()}), grava()},
         {notaFechada()}},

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

        // ---- the payable titles of an invoice ---------------------------------------------
        {"Abre um título da nota pelos vencimentos e sai",
         alteraNota(fechadaDaCategoria(kCompra, kTituloAberto)),
         noTitulo(kPrimeiroTituloAberto, {sai()}),
         {}},

        {"Lança uma prorrogação de vencimento num título",
         alteraNota(fechadaDaCategoria(kCompra, kTituloAberto)),
         noTitulo(kPrimeiroTituloAberto, {pagina("TS_Ocorrencias"),
                                          abre("b_add_ocorrencia", "TF_Titulo_Pagar_Detalhe_Ocorrencia",
                                               {digita("DBEdit1", "1"), digita("edtComplemento", "31122027"), grava()}),
                                          grava()}),
         {confere(
             "a prorrogação registrada no título",
             "SELECT MAX(COMPLEMENTO) FROM VELTA_FIN.HISTORICO_OCORRENCIA WHERE SEQUENCIAL_TITULO_PAGAR = :titulo AND "
             "ID_OCORRENCIA_PAGAR = 1",
             "31122027")}},

        {"Lança um abatimento num título",
         alteraNota(fechadaDaCategoria(kCompra, kTituloAberto)),
         noTitulo(kPrimeiroTituloAberto, {pagina("TS_Ocorrencias"),
                                          abre("b_add_ocorrencia", "TF_Titulo_Pagar_Detalhe_Ocorrencia",
                                               {digita("DBEdit1", "2"), digita("edtComplemento", "12,50"),
                                                digita("DBMemo1", "Avaria na entrega"), grava()}),
                                          grava()}),
         {confere("o abatimento no título",
                  "SELECT ABATIMENTO FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :titulo", "12,5")}},

        {"Anexa um arquivo a um título",
         alteraNota(fechadaDaCategoria(kCompra, kTituloAberto)),
         noTitulo(kPrimeiroTituloAberto,
                  {pagina("TS_Anexos"),
                   abre("B_AdicionaAnexos", "TF_Titulo_Pagar_Detalhe_Anexos",
                        {digita("edtDescricao", "BOLETO ESCANEADO"),
                         escolheArquivo("B_Anexo", "boleto-escaneado.txt", "Boleto do fornecedor.\n"), grava()}),
                   grava()}),
         {existe("o anexo gravado com o arquivo",
                 "SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR_ANEXOS WHERE SEQUENCIAL_TITULO_PAGAR = :titulo AND "
                 "NOME_ARQUIVO = 'boleto-escaneado.txt' AND ARQUIVO IS NOT NULL")}},

        {"Vê os anexos e os vencimentos da nota pelo título",
         alteraNota(fechadaDaCategoria(kCompra, kTituloAberto)),
         noTitulo(kPrimeiroTituloAberto,
                  {pagina("TS_NotaEntrada"),
                   abre("B_AnexosNotaEntrada", "TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada", {sai()}),
                   abre("B_Vencimentos", "TF_Titulo_Pagar_Vencimentos_Notas_Entrada", {sai()}), sai()}),
         {}},

        {"Adiciona um título de um terço de uma nota de serviços e gera as outras duas parcelas",
         alteraNota(fechadaDaCategoria(kServicos, "N.ORIGEM = 'A'")),
         {pagina("TabSheetVencimentos"),
          abre("b_add_vencimento", "TF_Titulo_Pagar_Detalhe",
               {faz("calcula um terço do total da nota",
                    [](Percurso& p, ui::Form&) {
                        const double total = p.valor("SELECT VALOR_TOTAL FROM VELTA_MAT.NOTA_ENTRADA WHERE "
                                                     "SEQUENCIAL_NOTA_ENTRADA = :nota")
                                                 .toDouble();
                        p.valores["terco"] = core::Variant(core::formatFloat("0.00", core::roundTo(total / 3, 2)));
                    }),
                digitaValor("DBEdit7", "terco"),
                abre("b_parcela", "TF_GerarParcelasContasPagar",
                     {digita("Edit1", "2"), digita("Edit2", "30"),
                      responde("Confirma a criação das parcelas", ui::mrYes), responde("Parcelas geradas com sucesso"),
                      clica("B_OK"), sai()}),
                sai()}),
          grava()},
         {confere(
             "três parcelas que somam a nota",
             "SELECT COUNT(*) || ' / ' || CASE WHEN ABS(SUM(T.VALOR) - MAX(N.VALOR_TOTAL)) < 0.005 THEN 'soma' ELSE "
             "'não soma' END FROM VELTA_FIN.TITULO_PAGAR T JOIN VELTA_MAT.NOTA_ENTRADA N ON "
             "N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA WHERE T.SEQUENCIAL_NOTA_ENTRADA = :nota",
             "3 / soma")}},

        {"Distribui de novo o custo de um título",
         alteraNota(fechadaDaCategoria(kCompra, kTituloAberto)),
         noTitulo(kPrimeiroTituloAberto, {pagina("TS_Distribuicao"), primeiraLinha("DBGrid2"),
                                          abre("b_modifica", "TF_Titulo_Pagar_Detalhe_Custo", {grava()}), grava()}),
         {}},

        {"Abre a modalidade de pagamento de um título e grava sem mudar nada",
         alteraNota(fechadaDaCategoria(kCompra, kTituloAberto)),
         noTitulo(kPrimeiroTituloAberto,
                  {pagina("TS_Modalidade"), primeiraLinha("DBGrid3"),
                   abre("SpeedButton2", "TF_Titulo_Pagar_Detalhe_Modalidade", {grava()}), grava()}),
         {}},
    };
    return tabela;
}

} // namespace roteiros
