// The road catalogue: one row per road a user walks, from where it starts to
// the end state read back. Every new road goes here as one row (see
// Roteiro_test.h for the steps a row is written with; :nota is the invoice
// the road picks on the list, :titulo and the like what a step kept).
#include "Roteiro_test.h"

#include "boleto/BoletoCodigos.h"
#include "core/format.h"
#include "core/round.h"
#include "ui/data/dbcontrols.h"
#include "ui/form.h"

namespace roteiros {

namespace {

// ---- invoices of the demo, as a user picks them on the list -----------------------------

// The first invoice the list shows (closed, cancelled or denied) that meets `condicao` (on N).
std::string nota(const std::string& condicao) {
    // `condicao` is pasted after the last AND, so a condition with an OR at its top level needs
    // its own parentheses, or it would let in invoices of other situations. It may use N and also
    // C, the category. The LEFT JOIN keeps invoices without a category, for conditions that do not
    // look at it. MIN picks the same invoice every time on the same data and gives NULL when none
    // fits.
    return "SELECT MIN(N.SEQUENCIAL_NOTA_ENTRADA) FROM VELTA_MAT.NOTA_ENTRADA N "
           "LEFT JOIN VELTA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = "
           "N.SEQUENCIAL_CATEGORIA_ENTRADA WHERE N.SITUACAO IN ('F', 'C', 'R') AND " +
           condicao;
}
std::string fechadaDaCategoria(const std::string& categoria, const std::string& mais = "1 = 1") {
    // The default "1 = 1" gives the last AND something to join when the caller adds nothing.
    // fechadaDaCategoria(kCompra) ends in "N.SITUACAO = 'F' AND C.DESCRICAO = 'COMPRA PARA
    // COMERCIALIZAÇÃO' AND 1 = 1", which narrows the three situations of nota() to the closed one.
    // Comparing C.DESCRICAO also drops the invoices without a category.
    return nota("N.SITUACAO = 'F' AND C.DESCRICAO = '" + categoria + "' AND " + mais);
}
// These texts are compared for equality with the description of the category, accents and spaces
// included. If a description changes in the demo, the roads built on it find no invoice to start
// from.
const char* const kCompra = "COMPRA PARA COMERCIALIZAÇÃO";
const char* const kUsoConsumo = "COMPRA DE MATERIAL DE USO E CONSUMO";
const char* const kDevolucao = "DEVOLUÇÃO DE VENDA";
const char* const kProdutor = "NOTA DE PRODUTOR - COMPRA DE GADO";
// The roads split this category by N.ORIGEM: those that work on existing item lines ask for 'M',
// and those that add a due date to the invoice ask for 'A'.
const char* const kServicos = "SERVIÇOS TOMADOS";
const char* const kImportacao = "IMPORTAÇÃO POR CONTA E ORDEM";
const char* const kInsumos = "COMPRA DE INSUMOS COM TÍTULOS";
const char* const kManutencao = "MANUTENÇÃO POR CENTRO DE CUSTO";
const char* const kRegimeEspecial = "COMPRA EM REGIME ESPECIAL";

// The conditions from here on refer to N, the alias of nota(), and make sense only inside it. They
// are std::string and not char pointers because roads join them with +, as in kComItens + " AND
// N.ORIGEM = 'M'". They are built when the program starts, so catalogo() must not be called from
// the static initialiser of another file, which may run earlier.
const std::string kComItens = "EXISTS (SELECT 1 FROM VELTA_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = "
                              "N.SEQUENCIAL_NOTA_ENTRADA)";
// Any title will do here, paid or approved ones too. A road that changes or deletes a title needs
// the stricter kTituloAberto.
const std::string kComTitulos = "EXISTS (SELECT 1 FROM VELTA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_NOTA_ENTRADA = "
                                "N.SEQUENCIAL_NOTA_ENTRADA)";
// This and the next condition make sure that the grid the road opens has a row for `primeiraLinha`
// to stand on.
const std::string kComEspecie = "EXISTS (SELECT 1 FROM VELTA_PEC.ITEM_ESPECIE_NOTA I WHERE "
                                "I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)";
const std::string kComDescricao = "EXISTS (SELECT 1 FROM VELTA_PEC.ITEM_DESCRICAO_NOTA I WHERE "
                                  "I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)";
// It is used with nota() directly, so an invoice of any category qualifies, and a cancelled or
// denied one too.
const std::string kComHistorico = "EXISTS (SELECT 1 FROM VELTA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA H WHERE "
                                  "H.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)";
// The road that saves an import invoice can only show that the carrier survives if there was one
// to begin with. On an invoice without a carrier the comparison of the row would prove nothing
// about it.
const std::string kComTransportadora = "N.SEQUENCIAL_TRANSPORTADORA IS NOT NULL";
// The inner join asks for a lot tied to one of the invoice's items. Other items of the same
// invoice may have none, so the road then chooses its item with a query of its own instead of
// taking the first row.
const std::string kComLotes = "EXISTS (SELECT 1 FROM VELTA_MAT.ITEM_ENTRADA I JOIN VELTA_MAT.LOTE_VALIDADE L ON "
                              "L.SEQUENCIAL_ITEM_ENTRADA = I.SEQUENCIAL_ITEM_ENTRADA WHERE I.SEQUENCIAL_NOTA_ENTRADA = "
                              "N.SEQUENCIAL_NOTA_ENTRADA)";
// The listed type codes are the ones that do not count as another tax; type 5, which the IRRF road
// adds, does count. A row without a type code never satisfies NOT IN, so it does not qualify the
// invoice by itself.
const std::string kComOutroImposto = "EXISTS (SELECT 1 FROM VELTA_MAT.TRIBUTACAO_ENTRADA T WHERE "
                                     "T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND "
                                     "T.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4, 11))";

// The same text is used for the reading before the walk and for the one after, so the two have the
// same columns. SELECT * brings every column into the comparison, and a road that means to change
// one names it as an exception, as the observation road does with OBSERVACOES.
const char* const kNota = "SELECT * FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :nota";
// It needs :item to hold a SEQUENCIAL_ITEM_ENTRADA, which `guarda` takes from the grid before this
// query is first used. The return road keeps an ID_DEVOLUCAO_CLIENTE_ITEM under the same name, so
// this query does not fit there.
const char* const kItem = "SELECT * FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :item";

// ---- the title of an invoice, opened from its header ------------------------------------

// A closed purchase with an open title of the head office that nobody approved yet.
const std::string kTituloAberto =
    "EXISTS (SELECT 1 FROM VELTA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND "
    "T.DATA_BAIXA IS NULL AND T.SITUACAO_APROVACAO = 'N' AND T.VALOR_PAGO = 0)";
// The three conditions on the title are those of kTituloAberto and have to change together with
// them. That one promises that the invoice has such a title, and this one finds it once :nota is
// known. If only this one became stricter, MIN could give NULL and the road would have no row to
// go to.
const char* const kPrimeiroTituloAberto =
    "SELECT MIN(SEQUENCIAL_TITULO_PAGAR) FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :nota AND "
    "DATA_BAIXA IS NULL AND SITUACAO_APROVACAO = 'N' AND VALOR_PAGO = 0";

// ---- a title of the payables list the user may change -----------------------------------

// An open title, approved by nobody and unpaid, that no closed invoice holds
// (the modality of a closed invoice's title opens locked), with its modality.
const char* const kTituloAlteravel =
    "SELECT MIN(T.SEQUENCIAL_TITULO_PAGAR) FROM VELTA_FIN.TITULO_PAGAR T LEFT JOIN VELTA_MAT.NOTA_ENTRADA N ON "
    "N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA WHERE NVL(N.SITUACAO, 'A') <> 'F' AND T.DATA_BAIXA IS NULL "
    "AND T.SITUACAO_APROVACAO = 'N' AND T.VALOR_PAGO = 0 AND EXISTS (SELECT 1 FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE M "
    "WHERE M.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)";
// A title may have more than one modality row. The ORDER BY gives the readings before and after
// the walk the same order, so a difference between them is a change in the data and not in the
// sequence of the rows.
const char* const kModalidade =
    "SELECT * FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = :titulo ORDER BY "
    "ID_TITULO_PAGAR_MODALIDADE";

// The header's "Vencimentos" page on the title `titulo` (a query giving its
// key, kept as :titulo), "Modifica", and `passos` on the title's screen.
std::vector<Passo> noTitulo(const std::string& titulo, std::vector<Passo> passos) {
    // The row is chosen before `guarda`, which takes the key from the grid, and :titulo has to be
    // known before `passos` run, since their queries and the checks at the end use it. `passos`
    // must leave the title's screen by themselves, with grava() or sai(). The closing sai() is for
    // the invoice's header, which is left without a save, so a road that changes the title saves
    // it inside `passos`.
    return {pagina("TabSheetVencimentos"), linha("DBGrid_Vencimentos", "SEQUENCIAL_TITULO_PAGAR", titulo),
            guarda("titulo", "DBGrid_Vencimentos", "SEQUENCIAL_TITULO_PAGAR"),
            abre("b_modifica_vencimento", "TF_Titulo_Pagar_Detalhe", std::move(passos)), sai()};
}

// The payee's person kind as the title's supplier is, marked on the bank tab's
// group when it shows another (a new row's form starts as a natural person).
Passo tipoPessoaDoFornecedor() {
    return faz("marca o tipo de pessoa do fornecedor", [](Percurso& p, ui::Form& f) {
        // The supplier's kind is read from the data during the walk, because the title is chosen
        // by a query and its supplier may be of either kind. :titulo must already be known at this
        // point.
        const std::string tipo =
            p.valor("SELECT F.TIPO_PESSOA FROM VELTA_FIN.TITULO_PAGAR T JOIN VELTA_MAT.FORNECEDOR F ON "
                    "F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR WHERE T.SEQUENCIAL_TITULO_PAGAR = :titulo")
                .toString();
        // The search is a walk over the component tree with a stack of its own, starting from the
        // form's direct components. It goes by data field and not by component name, so the same
        // step serves the tab of any bank.
        std::vector<ui::Component*> pilha(f.components().begin(), f.components().end());
        while (!pilha.empty()) {
            ui::Component* c = pilha.back();
            pilha.pop_back();
            // The children are stacked before the component itself is tested. The `continue` below
            // then skips only this component and not what it contains, such as the group inside a
            // page.
            for (ui::Component* filho : c->components()) pilha.push_back(filho);
            auto* g = dynamic_cast<ui::data::DBRadioGroup*>(c);
            // A group on a hidden page or one that is disabled is passed over, since a user could
            // not click it. The loop does not stop at the first match, so every visible group on
            // this field is set. When there is none, the step ends without a choice and without a
            // failure.
            if (!g || g->dataField() != "TIPO_PESSOA_FAVORECIDO" || !g->showing() || !g->effectiveEnabled()) continue;
            // 'J' selects the second item. Any other kind, an empty one included, selects the
            // first.
            const int item = tipo == "J" ? 1 : 0;
            // A group that already shows the right item is left alone, so the step makes no change
            // the screen would have to react to.
            if (g->itemIndex() != item) g->chooseItem(item);
        }
    });
}

// A new payment modality of the title through the paying bank `banco`: the
// user deletes the title's modality, adds one, types the bank, picks the
// form `forma` in the bank tab's selector `seletor`, then `passos`, and saves
// the modality and the title.
std::vector<Passo> novaModalidade(int banco, const std::string& seletor, const std::string& forma,
                                  std::vector<Passo> passos = {}) {
    // The bank is typed first, and only then the form is picked in the selector of that bank's
    // tab. The two arguments have to agree: 33 goes with dbFormaLancamentoSantander and 341 with
    // dbFormaLancamentoItau.
    std::vector<Passo> naTela = {digita("DBEdit2", std::to_string(banco)), escolhe(seletor, forma)};
    // The steps of the road itself, such as the PIX key or the slip's bar code, come once the form
    // of payment is chosen. They are moved, as `passos` is this function's own copy.
    for (Passo& x : passos) naTela.push_back(std::move(x));
    // The person kind is set last before the save, with the bank's tab already on screen, since
    // the step only sees a group that is showing.
    naTela.push_back(tipoPessoaDoFornecedor());
    naTela.push_back(grava());
    // The old modality is deleted before the new one is added, so modalidadeGravada finds a single
    // row for the title. The answer to "Deseja excluir" is prepared before the click that raises
    // the question. There are two saves: the one at the end of `naTela` closes the modality, and
    // the last one here stores the title.
    return {pagina("TS_Modalidade"), primeiraLinha("DBGrid3"), responde("Deseja excluir", ui::mrYes),
            clica("SpeedButton3"), abre("SpeedButton1", "TF_Titulo_Pagar_Detalhe_Modalidade", std::move(naTela)),
            grava()};
}
// The bar code of a slip of bank `banco` for the title's value and due date, kept as :codigo.
Passo codigoDeBoletoDoTitulo(int banco) {
    // `banco` is the bank that issued the slip, not the one that pays it: the Bradesco road pays
    // through 237 and reads a slip of 341. The step types nothing; it leaves the code for
    // `digitaValor` and for the check at the end, so it has to come before both.
    return faz("lê o código de barras do boleto do título", [banco](Percurso& p, ui::Form&) {
        // The value comes from the title as it is during the walk, because the road chooses the
        // title by a query and no fixed code would fit it.
        const double valor =
            p.valor("SELECT VALOR FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :titulo").toDouble();
        // The date takes part in the code too: the road later compares FATOR_VENCIMENTO with the
        // four characters from position 6.
        const core::DateTime vencimento =
            p.valor("SELECT DATA_VENCIMENTO FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :titulo")
                .toDouble();
        // The bank's code is filled with zeros on the left up to three digits: 1 becomes "001", 33
        // becomes "033" and 341 stays as it is. The `min` keeps the subtraction from going below
        // zero, which in an unsigned type would ask for a huge string if the number had more than
        // three digits.
        const std::string codigoBanco =
            std::string(3 - std::min<std::size_t>(3, std::to_string(banco).size()), '0') + std::to_string(banco);
        // The last argument is the free field and has 25 characters. The road expects to find it
        // from position 20 of the code, which makes 19 + 25 = 44 characters in all, the length of
        // a Brazilian slip's bar code. The other positions it reads back are the check digit at 5
        // and the due-date factor at 6 to 9. A free field of another length would shift or cut
        // what SUBSTR(:codigo, 20, 25) returns.
        p.valores["codigo"] =
            core::Variant(gb::MontaCodigoBarras(codigoBanco, vencimento, valor, "1090000012345678901230000"));
    });
}

// The title's modality row through `banco` with the form `codigo`, for its whole value.
Conferencia modalidadeGravada(int banco, const std::string& codigo) {
    // Three facts are joined in one text, so a single comparison covers them:
    // modalidadeGravada(341, "45") expects "341 45 valor do título". Values less than half a cent
    // apart count as equal; otherwise the amount stored appears in the text, and the failure shows
    // it. The form is compared as text, so the zero in "01" matters. The query has no aggregate
    // and is meant for a title with one modality row.
    return confere("a modalidade do título pelo banco " + std::to_string(banco),
                   "SELECT M.CODIGO_BANCO_MODALIDADE || ' ' || M.MODALIDADE_PAGAMENTO || ' ' || CASE WHEN "
                   "ABS(M.VALOR - T.VALOR) < 0.005 THEN 'valor do título' ELSE TO_CHAR(M.VALOR) END FROM "
                   "VELTA_FIN.TITULO_PAGAR_MODALIDADE M JOIN VELTA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = "
                   "M.SEQUENCIAL_TITULO_PAGAR WHERE M.SEQUENCIAL_TITULO_PAGAR = :titulo",
                   std::to_string(banco) + " " + codigo + " valor do título");
}

// ---- what a road reads back --------------------------------------------------------------

Conferencia notaFechada() {
    // Saving an item, a tax or the header must not reopen the invoice. The roads start from an
    // invoice in 'F', so any other letter here means that the walk changed its situation.
    return confere("a nota continua fechada",
                   "SELECT SITUACAO FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :nota", "F");
}

} // namespace

// Callers get a reference to the one table, which lives until the program ends, so they may keep
// references to its rows. The table is const: a road is added in the list below or in one of the
// functions whose rows are appended after it, not by a caller.
const std::vector<Roteiro>& catalogo() {
    // The lambda is called on the spot, and its result initialises the static on the first call
    // only; the language guarantees this even with several threads. The table is put together in a
    // local vector that can still grow, and becomes const once complete. If building it throws,
    // the static stays unset and the next call starts over.
    static const std::vector<Roteiro> tabela = [] {
    std::vector<Roteiro> t = {
        // ---- the incoming-invoice list and the header --------------------------------------
        {"Abre uma nota de compra e sai sem mudar nada",
         alteraNota(fechadaDaCategoria(kCompra)),
         {guardaLinha("nota", kNota), sai()},
         {mesmaLinha("a nota como estava", "nota", kNota)}},

        {"Vê o histórico de alterações de uma nota", historicoDaNota(nota(kComHistorico)), {sai()}, {}},

        {"Imprime a listagem das notas da lista",
         naLista(fechadaDaCategoria(kCompra), "B_Print", "TF_Preview"),
         {sai()},
         {}},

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
                        // The nature is taken from the invoice's own items, so that the tax row
                        // refers to one that the invoice has; kComItens in the start makes sure
                        // there is an item to read. The value is only kept here, and the
                        // `digitaValor` that follows types it. The amounts typed after it explain
                        // the check at the end: 1000 at 1,5 per cent gives 15.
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

        {"Muda a observação de um título da nota e grava",
         alteraNota(fechadaDaCategoria(kCompra, kTituloAberto)),
         noTitulo(kPrimeiroTituloAberto,
                  {pagina("TS_Observacao"), digita("edmObservacao", "Pagar na primeira semana do mês"), grava()}),
         {confere("a observação do título",
                  "SELECT OBSERVACAO FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :titulo",
                  "Pagar na primeira semana do mês")}},

        {"Exclui um título aberto da nota",
         alteraNota(fechadaDaCategoria(kCompra, kTituloAberto)),
         {pagina("TabSheetVencimentos"), linha("DBGrid_Vencimentos", "SEQUENCIAL_TITULO_PAGAR", kPrimeiroTituloAberto),
          guarda("titulo", "DBGrid_Vencimentos", "SEQUENCIAL_TITULO_PAGAR"), responde("Deseja excluir", ui::mrYes),
          clica("b_exclui_vencimento"), sai()},
         {nenhum("o título excluído",
                 "SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :titulo")}},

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
                        // The total is read during the walk, as the invoice is only known then.
                        // This runs inside the new title's screen, before its value is typed.
                        const double total = p.valor("SELECT VALOR_TOTAL FROM VELTA_MAT.NOTA_ENTRADA WHERE "
                                                     "SEQUENCIAL_NOTA_ENTRADA = :nota")
                                                 .toDouble();
                        // Rounding to cents leaves a remainder that the generated instalments have
                        // to take up. With a total of 1000.00 the third is 333.33 and 666.67 is
                        // left for two instalments, which cannot be equal: 333.33 and 333.34. The
                        // final check accepts less than half a cent of difference, so one lost
                        // cent fails it. It also counts every title of the invoice, so "3 / soma"
                        // holds only if the invoice began with none.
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
         alteraTitulo(kTituloAlteravel),
         {pagina("TS_Modalidade"), primeiraLinha("DBGrid3"), guardaLinha("modalidade", kModalidade),
          abre("SpeedButton2", "TF_Titulo_Pagar_Detalhe_Modalidade", {grava()}), grava()},
         {mesmaLinha("a modalidade como estava", "modalidade", kModalidade)}},

        {"Abre a modalidade de um título de nota fechada, travada, e sai sem mudar nada",
         alteraNota(fechadaDaCategoria(kCompra, kTituloAberto)),
         noTitulo(kPrimeiroTituloAberto,
                  {pagina("TS_Modalidade"), primeiraLinha("DBGrid3"), guardaLinha("modalidade", kModalidade),
                   abre("SpeedButton2", "TF_Titulo_Pagar_Detalhe_Modalidade",
                        {desabilitados({"B_Grava", "B_Novo", "DBEdit2"}), sai()}),
                   sai()}),
         {mesmaLinha("a modalidade como estava", "modalidade", kModalidade), notaFechada()}},

        // ---- the payment modality of a title, on each paying bank's tab ---------------------
        {"Paga um título por crédito em conta pelo Banco do Brasil",
         alteraTitulo(kTituloAlteravel),
         novaModalidade(1, "dbFormaLancamento", "Crédito em Conta Corrente"),
         {modalidadeGravada(1, "01")}},

        {"Paga um título por transferência a outro banco pelo Santander",
         alteraTitulo(kTituloAlteravel),
         novaModalidade(33, "dbFormaLancamentoSantander", "Transferências para outros bancos (DOC, TED CIP e TED STR)"),
         {modalidadeGravada(33, "03")}},

        {"Paga um título por TED pelo Banrisul",
         alteraTitulo(kTituloAlteravel),
         novaModalidade(41, "cmbBanrisulModalidade", "TED - OUTRA TITULARIDADE"),
         {modalidadeGravada(41, "41")}},

        {"Paga um título por crédito em conta pelo Bradesco",
         alteraTitulo(kTituloAlteravel),
         novaModalidade(237, "DBCBFormaLancamentoBradesco", "Crédito em Conta Corrente"),
         {modalidadeGravada(237, "01")}},

        {"Paga um título por TED pelo Itaú",
         alteraTitulo(kTituloAlteravel),
         novaModalidade(341, "dbFormaLancamentoItau", "TED - OUTRO TITULAR"),
         {modalidadeGravada(341, "41")}},

        {"Paga um título por crédito em conta pelo Banco Real",
         alteraTitulo(kTituloAlteravel),
         novaModalidade(356, "dbFormaLancamentoReal", "Crédito em Conta Corrente"),
         {modalidadeGravada(356, "01")}},

        {"Paga um título por DOC pelo HSBC",
         alteraTitulo(kTituloAlteravel),
         novaModalidade(399, "DBComboBox2", "DOC - Documento de Crédito"),
         {modalidadeGravada(399, "03")}},

        {"Paga um título por DOC ou TED pelo Unibanco",
         alteraTitulo(kTituloAlteravel),
         novaModalidade(409, "dbFormaLancamentoUnb", "Crédito em Conta Corrente de Outros Bancos (DOC / TED)"),
         {modalidadeGravada(409, "01")}},

        {"Paga um título por crédito em conta pelo Safra",
         alteraTitulo(kTituloAlteravel),
         novaModalidade(422, "cmbSafraModalidade", "CREDITO EM CONTA CORRENTE"),
         {modalidadeGravada(422, "CC")}},

        {"Paga um título por TED pelo Sofisa",
         alteraTitulo(kTituloAlteravel),
         novaModalidade(637, "cmbSofisaModalidade", "TED - OUTRA TITULARIDADE"),
         {modalidadeGravada(637, "41")}},

        {"Paga um título por TED pelo Citibank",
         alteraTitulo(kTituloAlteravel),
         novaModalidade(745, "dbFormaLancamentoCtb", "TED (novo)"),
         {modalidadeGravada(745, "083")}},

        {"Paga um título por crédito em conta pelo Sicoob",
         alteraTitulo(kTituloAlteravel),
         novaModalidade(756, "DBLkC_ModalidadeSicoob", "CREDITO EM CONTA CORRENTE"),
         {modalidadeGravada(756, "01")}},

        {"Paga um título por PIX pelo Itaú com a chave de e-mail do fornecedor",
         alteraTitulo(kTituloAlteravel),
         novaModalidade(341, "dbFormaLancamentoItau", "PIX TRANSFERÊNCIA",
                        {escolhe("cxDBRG_itau_pix", "Fornecedores"), escolhe("cxTipoChave", "E-mail"),
                         digita("memoChave", "FINANCEIRO@FORNECEDOR.EXAMPLE")}),
         {modalidadeGravada(341, "45"),
          confere("a chave PIX gravada",
                  "SELECT TIPO_CHAVE || ' ' || CHAVE_PIX FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE WHERE "
                  "SEQUENCIAL_TITULO_PAGAR = :titulo",
                  "02 FINANCEIRO@FORNECEDOR.EXAMPLE")}},

        {"Paga um título pelo boleto de outro banco lendo o código de barras no Bradesco",
         alteraTitulo(kTituloAlteravel),
         novaModalidade(237, "DBCBFormaLancamentoBradesco", "Pagamento de Títulos de Outros Bancos",
                        {digita("dbtCodBancoFornBradesco", "341"),
                         faz("acha o tipo de código de barras do Itaú",
                             [](Percurso& p, ui::Form&) {
                                 // The id of the type is looked up because it depends on the data,
                                 // while the bank and the mark of the default type are known. It
                                 // is kept as :tipo for two uses: it is typed on the Bradesco tab
                                 // before the code is read, and the check at the end expects the
                                 // same id in the modality. MIN settles on one type if the bank
                                 // has several defaults.
                                 p.valores["tipo"] =
                                     p.valor("SELECT MIN(ID_TIPO_CODBAR) FROM VELTA_FIN.TIPO_CODBAR WHERE "
                                             "CODIGO_BANCO = 341 AND CODIGO_BARRA_PADRAO = 1");
                             }),
                         digitaValor("dbtTipoCodBarBradesco", "tipo"), codigoDeBoletoDoTitulo(341),
                         digitaValor("edtCodBarBradesco", "codigo"), tecla("edtCodBarBradesco", ui::VK_RETURN)}),
         {modalidadeGravada(237, "31"),
          confere(
              "os campos do boleto lidos do código, pelo tipo do banco",
              "SELECT CASE WHEN CAMPO_LIVRE = SUBSTR(:codigo, 20, 25) AND FATOR_VENCIMENTO = SUBSTR(:codigo, 6, 4) AND "
              "DIGITO_CODIGO_BARRA = SUBSTR(:codigo, 5, 1) AND CODIGO_BANCO = 341 AND ID_TIPO_CODBAR = :tipo THEN "
              "'lidos' ELSE NVL(CAMPO_LIVRE, '-') || ' ' || NVL(FATOR_VENCIMENTO, '-') || ' ' || "
              "NVL(TO_CHAR(ID_TIPO_CODBAR), '-') END FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE WHERE "
              "SEQUENCIAL_TITULO_PAGAR = :titulo",
              "lidos")}},

        {"Abre o cadastro de bancos pela modalidade do Itaú e grava um banco",
         alteraTitulo(kTituloAlteravel),
         novaModalidade(341, "dbFormaLancamentoItau", "TED - OUTRO TITULAR",
                        {abre("SpeedButton35", "TF_Banco",
                              {primeiraLinha("DBGrid1"), abre("B_Altera", "TF_Banco_Detalhe", {grava()}), sai()})}),
         {modalidadeGravada(341, "41")}},

        {"Imprime o histórico de pagamento de um título pago em parte",
         alteraNota(nota(
             "N.SITUACAO = 'F' AND EXISTS (SELECT 1 FROM VELTA_FIN.TITULO_PAGAR T WHERE "
             "T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND T.DATA_BAIXA IS NULL AND T.VALOR_PAGO > 0)")),
         noTitulo(
             "SELECT MIN(SEQUENCIAL_TITULO_PAGAR) FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :nota "
             "AND DATA_BAIXA IS NULL AND VALOR_PAGO > 0",
             {pagina("TS_HistoricoPagamento"), abre("b_imprimir", "TF_Preview", {sai()}), sai()}),
         {}},

        // The robot's picks (currency, bank) are saved when it opens the
        // modality page, whose rows' opening stores the title with its
        // portfolio value: leaving asks nothing.
        {"Percorre um título da nota com o robô e sai",
         alteraNota(fechadaDaCategoria(kCompra, kTituloAberto)),
         noTitulo(kPrimeiroTituloAberto,
                  {passeio(), guardaCampo("indice", "DBEdit4"), guardaCampo("banco", "DBEdit10"), sai()}),
         {existe("o título gravado como o robô o deixou",
                 "SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :titulo AND "
                 "CODIGO_INDICE = :indice AND NVL(CODIGO_BANCO, -1) = NVL(:banco, -1)")}},

        {"Percorre a modalidade de pagamento de um título com o robô e sai sem gravar",
         alteraNota(fechadaDaCategoria(kCompra, kTituloAberto)),
         noTitulo(kPrimeiroTituloAberto, {pagina("TS_Modalidade"), primeiraLinha("DBGrid3"),
                                          abre("SpeedButton2", "TF_Titulo_Pagar_Detalhe_Modalidade",
                                               {passeio({"TF_Banco"}), responde("Deseja gravar", ui::mrNo), sai()}),
                                          sai()}),
         {}},
    };
    // The rows are moved out of the vector the function returns, which the range-for keeps alive
    // until its loop ends. They go after the rows written above, so the order of these loops is
    // the order of the catalogue.
    for (Roteiro& r : roteirosEDoc()) t.push_back(std::move(r));
    // The loop after this one goes through a list of function pointers, so the functions named
    // there must all have the same signature, taking nothing and returning their rows. Another
    // file of roads joins the catalogue by adding its function to that list; a function that is
    // only declared adds no road.
    for (Roteiro& r : roteirosDeDocumentos()) t.push_back(std::move(r));
    // The rows of the suite's other callers, kept in their own files.
    for (auto parte : {&roteirosDeBoletos, &roteirosDeIntegracoes})
        for (Roteiro& r : parte()) t.push_back(std::move(r));
    // Nothing can be added after this point, as the result becomes the const table.
    return t;
    }();
    // Later calls come straight here and do not build the rows again.
    return tabela;
}

} // namespace roteiros
