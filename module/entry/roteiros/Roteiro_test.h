#pragma once
// The roads of the catalogue: what a user does on the real screens, from where
// the host starts them to the end state read back. A road is one row of the
// table in Catalogo_test.cpp:
//
//   {"Grava um item de espécie de uma nota de produtor",           // what the user does
//    alteraNota("SELECT MIN(...) FROM ... WHERE ..."),             // where it starts
//    {pagina("TabSheet8"),                                          // the user's steps
//     abre("b_modifica_item_especie", "F_NotasEntradaDetalheItemEspecie", {grava()}),
//     grava()},
//    {existe("o item gravado com o seu NCM", "SELECT ... WHERE ... = :nota")}},   // the end state
//
// The walk (RoteirosDemo_test.cpp) plays every row on a copy of one new demo
// database, with the demo's peers started. A row stops at the first thing it
// did not expect — a message box, the error dialog, a screen that does not
// open or stays open, a disabled button — and fails naming the row, the step
// and what the screen showed.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/variant.h"
#include "ui/types.h"

namespace db::sqlite {
class Session;
}
namespace ui {
class Form;
namespace testing {
class ScriptedBackend;
}
} // namespace ui

namespace roteiros {

struct Percurso;

// One thing the user does on the screen in front of them.
struct Passo {
    std::string descricao; // how a failure names the step
    std::function<void(Percurso&, ui::Form&)> faz;
    // Whether it runs as a user event (what it raises goes to the error dialog).
    bool evento = true;
    // The modal screen the step opens, and what the user does on it; the
    // screen must close by those steps.
    std::string tela;
    std::vector<Passo> naTela;
};

// A reading of the end state: empty when it holds, else what was found.
struct Conferencia {
    std::string descricao;
    std::function<std::string(Percurso&)> le;
};

// Where a road starts.
struct Inicio {
    // Later starts (velta-host's suite menu, velta-pdv) join here, each opened
    // by `caminha` as its program opens it.
    enum class Onde {
        // The suite's receivables screen ("Boletos a Receber"): the slip run of
        // the receivables of one outgoing note, in receivables-screen mode.
        BoletosAReceber,
        // The trip-monitoring screen on one load, shown as its caller shows it.
        MonitoramentoViagens,
        // The suite's order screen: a card payment link of one order.
        LinkPagamento,
        // The suite's reclassifications: the webhook of one reclassification.
        Reclassificacao,
        ListaNotasEntrada, // velta-host's incoming-invoice list (Ex_F_NotasEntrada)
        TitulosPagar,      // velta-host's suite menu "Títulos a Pagar": the payable-title list shown
        EDoc,              // the e-document screen (F_eDoc) by one of its public entries
        // velta-host's suite menu "Modelos de Documento": the document-model screen.
        ModelosDocumento,
        // velta-host's suite menu "Roteirização": the trip-monitoring screen's
        // routing actions on one order, as the order-routing screen opens it.
        Roteirizacao,
    };
    Onde onde = Onde::ListaNotasEntrada;
    // The public entry of the e-document screen an EDoc start calls, as the
    // suite's other modules call it: gerenciarNFe and gerenciarOrdemCompra on
    // the first value of `nota`; gerenciarRomaneio and gerenciarViagem on every
    // value of it under VELTA.CLAUSULA_IN key 14, gerenciarCTe under key 15,
    // gerenciarMDFe under key 16, gerenciarNFSe under the key it is handed (20).
    enum class Entrada { NFe, NFSe, OrdemCompra, Romaneio, Viagem, CTe, MDFe };
    // The invoice the user picks on the list: a query giving its
    // SEQUENCIAL_NOTA_ENTRADA (its value is then :nota in every query of the row).
    std::string nota;
    std::string botao; // the list's button the user presses on it
    std::string tela;  // the screen that button opens, where the road's steps run
    // On the payable-title list, the title the user picks: a query giving its
    // SEQUENCIAL_TITULO_PAGAR (then :titulo in every query of the row).
    std::string titulo;
    Entrada entrada = Entrada::NFe; // an EDoc start's entry
    // The starts of the suite's other callers (Inicios_test.cpp): what the
    // caller does with the key :nota (its screen created, set and shown
    // modally, or a run without a screen of its own; then the road's steps run
    // before the call, on a blank form).
    std::function<void(Percurso&)> chama;
};

struct Roteiro {
    std::string nome; // what the user does, in the user's words
    Inicio inicio;
    std::vector<Passo> passos;
    std::vector<Conferencia> fim;
    // Set (with the fault, in a few words) while a screen fault that is being
    // fixed elsewhere stops the road: the row then must fail; once it walks to
    // its end it fails until the mark goes.
    std::string aindaFalhaPorque;
};

// The table.
const std::vector<Roteiro>& catalogo();
// Its rows of the slips (Catalogo_boletos_test.cpp) and of the integrations
// (Catalogo_integracoes_test.cpp).
std::vector<Roteiro> roteirosDeBoletos();
std::vector<Roteiro> roteirosDeIntegracoes();

// ---- where a road starts: the suite's other callers (Inicios_test.cpp) ----------------

// "Boletos a Receber" on the receivables of the outgoing note `notaSaida` (a
// query giving its SEQUENCIAL_NOTA_SAIDA): the slip run that prints them
// (`envia` false) or also mails them.
Inicio boletosAReceber(const std::string& notaSaida, bool envia = false);
// The trip-monitoring screen on the load `romaneio` (a query giving its
// SEQUENCIAL_ROMANEIO) of its company, shown modally.
Inicio monitoramentoDaCarga(const std::string& romaneio);
// The suite menu's "Roteirização" on the order `pedido` (a query giving its
// SEQUENCIAL_PEDIDO): the routing actions of its company's provider.
Inicio roteirizacaoDoPedido(const std::string& pedido);
// The order screen's card payment link on the order `pedido`: `operacao` is
// what the user asks for ("Criar", "Consultar" by the link, "ConsultarPedido"
// by the checkout's order number, "Capturar", "Cancelar").
Inicio linkPagamentoDoPedido(const std::string& pedido, const std::string& operacao);
// The reclassification webhook of the load `romaneio`, as the billing undo of
// its shipping list sends it (operation "D").
Inicio reclassificacaoDaCarga(const std::string& romaneio);
// The suite menu's "Modelos de Documento": the document-model screen, where
// the user picks the model `modelo` gives (a query of its
// ID_MODELO_DOCUMENTO, then :nota).
Inicio modelosDeDocumento(const std::string& modelo);

// ---- where a road starts: the incoming-invoice list ----------------------------------

// "Altera" on the invoice: the header screen.
Inicio alteraNota(const std::string& nota);
// "Histórico" on the invoice: the change-history viewer.
Inicio historicoDaNota(const std::string& nota);
// Another button of the list on the invoice, opening `tela`.
Inicio naLista(const std::string& nota, const std::string& botao, const std::string& tela);
// The invoice picked on the list, where the road's steps run (a button of the
// list that opens no screen, what the list then shows).
Inicio naListaNaNota(const std::string& nota);

// ---- where a road starts: the payable-title list ----------------------------------------

// "Altera" on the title: the title's detail screen.
Inicio alteraTitulo(const std::string& titulo);
// ---- where a road starts: the e-document screen ---------------------------------------

// The screen opened by `entrada` on the documents `documentos` gives (a query:
// the ids of the notes, shipping lists, trips, CT-e or MDF-e, or the purchase
// order; the first is then :nota in every query of the row).
Inicio noEDoc(Inicio::Entrada entrada, const std::string& documentos);

// ---- rows kept in files of their own -------------------------------------------------

// The e-document screen's roads (Catalogo_edoc_test.cpp), at the end of the table.
std::vector<Roteiro> roteirosEDoc();
// Its roads of the "Documentos" button of the shipping list and the trip, and
// of the NF-e of a card-paid order (same file).
std::vector<Roteiro> roteirosDeDocumentos();

// ---- the user's steps ------------------------------------------------------------------

// The page of its page control, by its name ("TabSheet8") or caption.
Passo pagina(const std::string& nome);
// A click on a button (visible and enabled): messages it shows must be expected.
Passo clica(const std::string& botao);
// A click that opens the modal screen `tela`, where `passos` run; the screen
// must open and close by them.
Passo abre(const std::string& botao, const std::string& tela, std::vector<Passo> passos);
// The save of the screen ("B_Grava"), which then must close.
Passo grava(const std::string& botao = "B_Grava");
// The exit of the screen ("B_Sair"), which then must close.
Passo sai(const std::string& botao = "B_Sair");
// The user picks the grid's row whose `campo` has the first value of `consulta`.
Passo linha(const std::string& grade, const std::string& campo, const std::string& consulta);
// The user picks the grid's first row, or its last.
Passo primeiraLinha(const std::string& grade);
// Focus into the edit, the text typed over its own, Tab out of it.
Passo digita(const std::string& edit, const std::string& texto);
// The same with the value the road kept as :nome.
Passo digitaValor(const std::string& edit, const std::string& nome);
// A key pressed in the control (the focus there first): Enter, F3...
Passo tecla(const std::string& controle, ui::Key tecla);
// Focus into the control and Tab out of it, changing nothing.
Passo passaPor(const std::string& controle);
// An item of a combo box, radio group or list by its text.
Passo escolhe(const std::string& controle, const std::string& item);
// A click on `botao` that opens a file dialog, answered with a new file of
// this name and text (beside the road's database).
Passo escolheArquivo(const std::string& botao, const std::string& nome, const std::string& conteudo);
// The next message containing `trecho` is expected and answered so.
Passo responde(const std::string& trecho, ui::ModalResult resposta = ui::mrOk);
// The robot walk of the screen (every control tabbed through, every search
// opened); `dialogos` are the other modal screens it may open.
Passo passeio(std::vector<std::string> dialogos = {}, std::vector<std::string> salta = {});
// Keeps the value of the current row's field of the grid's dataset as :nome
// for the queries that follow.
Passo guarda(const std::string& nome, const std::string& grade, const std::string& campo);
// Keeps every column of the first row of `consulta` as the row :nome, for
// `mesmaLinha` to compare with the end state.
Passo guardaLinha(const std::string& nome, const std::string& consulta);
// Keeps the value of the field the data control `controle` shows as :nome.
Passo guardaCampo(const std::string& nome, const std::string& controle);
// The controls are shown and the user cannot use them (disabled).
Passo desabilitados(std::vector<std::string> controles);
// A look at the screen as it stands: `ve` answers empty when it is right,
// else what it saw.
Passo ve(const std::string& descricao, std::function<std::string(Percurso&, ui::Form&)> ve);
// Anything else the user does, as code.
Passo faz(const std::string& descricao, std::function<void(Percurso&, ui::Form&)> faz);

// ---- the end state ---------------------------------------------------------------------

// The query's first value, shown as text, is `esperado`.
Conferencia confere(const std::string& descricao, const std::string& consulta, const std::string& esperado);
// The query gives a count above 0.
Conferencia existe(const std::string& descricao, const std::string& consulta);
// The query gives a count of 0.
Conferencia nenhum(const std::string& descricao, const std::string& consulta);

// The first row of `consulta` holds what `guardaLinha` kept as :nome (numbers
// to the cent), but for the columns in `menos`.
Conferencia mesmaLinha(const std::string& descricao, const std::string& nome, const std::string& consulta,
                       std::vector<std::string> menos = {});

// ---- the walk of one row ---------------------------------------------------------------

struct Percurso {
    const Roteiro& roteiro;
    db::sqlite::Session& dono; // the schema owner on the row's database (queries of the row)
    ui::testing::ScriptedBackend& ui;
    std::map<std::string, core::Variant> valores; // :nota and what `guarda` kept, by lower-case name
    // Rows `guardaLinha` kept: column names and values.
    std::map<std::string, std::vector<std::pair<std::string, core::Variant>>> linhas;
    std::string passo;                // the step running
    std::vector<std::string> paradas; // where and why the road stopped

    // Stops the road here: what the screen showed.
    [[noreturn]] void para(const std::string& motivo);
    // The first value of a query of the row, its :names bound from `valores`.
    core::Variant valor(const std::string& consulta);
    // Whether the road walked to its end.
    bool chegou() const { return paradas.empty(); }
};

// Runs the row on the database at `caminho` (a copy of the new demo), the
// demo users' password `senha`: the list opened as the host opens it, the
// steps, the end state. Returns where and why it stopped (empty: it walked to
// its end).
std::vector<std::string> caminha(const Roteiro& r, const std::string& caminho, const std::string& senha);

} // namespace roteiros
