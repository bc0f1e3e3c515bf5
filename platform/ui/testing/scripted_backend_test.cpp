/*
 * Checks the scripted backend by playing scripts against real forms, dialogs and menus built in
 * code, both where a script fits and where it must fail. A test builds components, registers
 * scripts for the windows it expects, then calls showModal, messageDlg or a dialog's execute,
 * which hands control to the backend. The backend runs the matching script and returns its answer
 * through that same call. Scripts therefore have to be registered before the call that needs them.
 * Failure tests first swap the failure handler, so that the expected text lands in a list instead
 * of failing the test itself.
 */
#include "ui/testing/scripted_backend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"

namespace {

using ui::testing::Record;
using ui::testing::ScriptedBackend;

class Scripted : public ::testing::Test {
protected:
    // Declared ahead of the backend because members are destroyed in reverse order: the backend
    // keeps a reference to an application and puts the previous backend back in its destructor.
    ui::Application app;
    // The member shares its name with the namespace. Lookup before "::" ignores variables, so
    // "ui::Form" still means the namespace while "ui.onModal" means this object.
    ScriptedBackend ui;
    std::vector<std::string> failures;

    // The name set here is what onModal keys and failure texts use. The application is passed as
    // owner, and no test deletes a form.
    ui::Form* makeForm(const std::string& name, const std::string& caption) {
        auto* f = new ui::Form(&app);
        f->setName(name);
        f->setCaption(caption);
        return f;
    }
    // The callback is copied into the handler, so it outlives this call. The locals it captures by
    // reference do not get copied, so the form must run while the test body is still active.
    ui::Button* button(ui::Form* f, const std::string& name, std::function<void()> onClick) {
        auto* b = new ui::Button(f);
        b->setName(name);
        b->setParent(f);
        b->OnClick = [onClick](ui::Component*) { onClick(); };
        return b;
    }
    // The handler only stores the text and returns; BackendError is still thrown afterwards to
    // unwind. That is why tests using this expect both an exception and an entry in the list.
    void captureFailures() {
        ui.setFailureHandler([this](const std::string& m) { failures.push_back(m); });
    }
};

// Each nested showModal runs inside the click step of the form above it, so that form's
// modalResult step waits until the inner form has closed. Results come back inside out: mrYes to
// innermost, mrOk to middle, then mrCancel to the outer call.
TEST_F(Scripted, ModalFormsNestThreeDeep) {
    auto* lista = makeForm("F_NotasEntrada", "Notas Entrada");
    auto* detalhe = makeForm("F_NotasEntradaDetalhe", "Nota");
    auto* item = makeForm("F_NotasEntradaDetalheItem", "Item");
    ui::ModalResult innermost = ui::mrNone, middle = ui::mrNone;
    button(lista, "B_Altera", [&] { middle = detalhe->showModal(); });
    button(detalhe, "B_Item", [&] { innermost = item->showModal(); });
    auto* edit = new ui::Edit(item);
    edit->setName("DBEditQuantidade");
    edit->setParent(item);

    ui.onModal("F_NotasEntrada").click("B_Altera").modalResult(ui::mrCancel);
    // All three forms are of class TForm, so this key could fit any of them. A script serves one
    // run by default, and this one is spent on the middle form.
    ui.onModal("TForm").click("B_Item").modalResult(ui::mrOk);   // by class name
    ui.onModal("F_NotasEntradaDetalheItem").type("DBEditQuantidade", "12,5").modalResult(ui::mrYes);
    EXPECT_EQ(lista->showModal(), ui::mrCancel);
    EXPECT_EQ(middle, ui::mrOk);
    EXPECT_EQ(innermost, ui::mrYes);
    EXPECT_EQ(edit->text(), "12,5");
    // The order is that of opening, so the outermost form comes first although it closes last.
    EXPECT_EQ(ui.formsShown(),
              (std::vector<std::string>{"F_NotasEntrada", "F_NotasEntradaDetalhe", "F_NotasEntradaDetalheItem"}));
    EXPECT_TRUE(app.modalForms().empty());
}

TEST_F(Scripted, AnUnexpectedModalFormFailsAtOnceWithItsNameAndCaption) {
    captureFailures();
    auto* f = makeForm("F_Filtro", "Filtro");
    EXPECT_THROW(f->showModal(), ui::BackendError);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "Unexpected modal form F_Filtro (TForm) \"Filtro\"");
    // The failed run must not leave the form shown or marked modal once the exception has passed
    // through.
    EXPECT_FALSE(f->visible());
    EXPECT_FALSE(f->modal());
}

// The message fails inside a button's OnClick, yet BackendError still leaves showModal. An
// ordinary exception from a handler is given to the application instead, and the script continues.
TEST_F(Scripted, AnUnexpectedMessageInsideAnEventFailsToo) {
    captureFailures();
    auto* f = makeForm("F_Lista", "Lista");
    button(f, "B_Exclui", [] { ui::messageDlg("Deseja excluir registro?", ui::MsgDlgType::Confirmation, ui::mbYesNo); });
    ui.onModal("F_Lista").click("B_Exclui").modalResult(ui::mrOk);
    EXPECT_THROW(f->showModal(), ui::BackendError);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "Unexpected message (Confirmation): Deseja excluir registro?");
    ui.setReportUnused(false);
}

TEST_F(Scripted, MessagesAreAnsweredAndRecordedInOrder) {
    ui.onMessage("Deseja excluir registro?").answer(ui::mrNo);
    // A fragment is needed because the first of the two messages carries extra text after "\r",
    // which an exact match would miss. Without always() the script would be spent on that first
    // message.
    ui.onMessageContaining("Erro no filtro!").answer(ui::mrOk).always();
    EXPECT_EQ(ui::messageDlg("Deseja excluir registro?", ui::MsgDlgType::Confirmation, ui::mbYesNo), ui::mrNo);
    ui::messageDlg("Erro no filtro!\rVerifique", ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
    ui::messageDlg("Erro no filtro!", ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
    EXPECT_EQ(ui.messages(), (std::vector<std::string>{"Deseja excluir registro?", "Erro no filtro!\rVerifique", "Erro no filtro!"}));
    auto recs = ui.records(Record::Kind::Message);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].type, ui::MsgDlgType::Confirmation);
    EXPECT_EQ(recs[0].answer, ui::mrNo);
}

// An answer must be one of the buttons the message offers; here only OK is offered, so mrYes is
// refused rather than returned.
TEST_F(Scripted, AnAnswerThatIsNotAButtonFails) {
    captureFailures();
    ui.onMessage("Exportação do grid concluída.").answer(ui::mrYes);
    EXPECT_THROW(ui::messageDlg("Exportação do grid concluída.", ui::MsgDlgType::Information, ui::MsgDlgBtn::OK),
                 ui::BackendError);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("mrYes is not a button"), std::string::npos);
}

TEST_F(Scripted, AFormLeftOpenOrClosedEarlyFails) {
    captureFailures();
    auto* f = makeForm("F_Pesquisa", "Pesquisa ");
    // This script runs out of steps without closing the form. A real modal loop would wait for a
    // user here, so the backend fails instead of hanging.
    ui.onModal("F_Pesquisa").verify([](ui::Form&) {});
    EXPECT_THROW(f->showModal(), ui::BackendError);
    // The first script has served its single run, so the second showModal takes this one. Its
    // first of two steps closes the form, which leaves 1 step unplayed.
    ui.onModal("F_Pesquisa").modalResult(ui::mrOk).verify([](ui::Form&) {});
    EXPECT_THROW(f->showModal(), ui::BackendError);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0], "The form F_Pesquisa (TForm) \"Pesquisa \" is still open after its script");
    EXPECT_EQ(failures[1], "The form F_Pesquisa (TForm) \"Pesquisa \" closed with 1 step(s) of its script left");
}

TEST_F(Scripted, ClickingADisabledControlOrAMissingOneFails) {
    captureFailures();
    auto* f = makeForm("F_Detalhe", "Detalhe");
    auto* grava = new ui::SpeedButton(f);
    grava->setName("B_Grava");
    grava->setParent(f);
    grava->setEnabled(false);
    // No closing step is needed, as the click itself is expected to throw.
    ui.onModal("F_Detalhe").click("B_Grava");
    EXPECT_THROW(f->showModal(), ui::BackendError);
    ui.onModal("F_Detalhe").click("B_Nada");
    EXPECT_THROW(f->showModal(), ui::BackendError);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0], "The control B_Grava of F_Detalhe is disabled and cannot be clicked");
    EXPECT_EQ(failures[1], "The form F_Detalhe (TForm) \"Detalhe\" has no component named B_Nada");
}

TEST_F(Scripted, MouseStepsReachTheControlInOrderWithTheirPointsAndButtons) {
    auto* f = makeForm("F_Desenho", "Desenho");
    auto* superficie = new ui::Panel(f);
    superficie->setName("Panel_Superficie");
    superficie->setParent(f);
    std::vector<std::string> visto;
    // Builds a handler that logs event, control, button, point and held state, for example "down
    // Panel_Superficie 0 10,20 L". The label is captured by value because the parameter is gone
    // once the outer lambda returns.
    auto anota = [&](const char* o) {
        return [&visto, o](ui::Component* c, int botao, ui::ShiftState s, int x, int y) {
            visto.push_back(std::string(o) + " " + c->name() + " " + std::to_string(botao) + " " + std::to_string(x) +
                            "," + std::to_string(y) + (ui::has(s, ui::Shift::Left) ? " L" : "") +
                            (ui::has(s, ui::Shift::Shift) ? " S" : ""));
        };
    };
    superficie->OnMouseDown = anota("down");
    superficie->OnMouseMove = anota("move");
    superficie->OnMouseUp = anota("up");
    // The drag goes from (10, 20) to (50, 60), so its first move falls half way, at (30, 40).
    // Moves report button -1, and the release no longer carries the Left state. A press adds Left
    // to whatever shift the script passes, hence "L S".
    ui.onModal("F_Desenho").drag("Panel_Superficie", 10, 20, 50, 60).mouseDown("Panel_Superficie", 5, 5, ui::Shift::Shift)
        .mouseUp("Panel_Superficie", 5, 5).close();
    f->showModal();
    EXPECT_EQ(visto, (std::vector<std::string>{"down Panel_Superficie 0 10,20 L", "move Panel_Superficie -1 30,40 L",
                                               "move Panel_Superficie -1 50,60 L", "up Panel_Superficie 0 50,60",
                                               "down Panel_Superficie 0 5,5 L S", "up Panel_Superficie 0 5,5"}));
}

TEST_F(Scripted, TheMouseOnAHiddenControlFails) {
    captureFailures();
    auto* f = makeForm("F_Desenho", "Desenho");
    auto* superficie = new ui::Panel(f);
    superficie->setName("Panel_Superficie");
    superficie->setParent(f);
    superficie->setVisible(false);
    // Shows that the visibility check comes before the event is delivered, not merely that an
    // error follows it.
    bool chegou = false;
    superficie->OnMouseDown = [&](ui::Component*, int, ui::ShiftState, int, int) { chegou = true; };
    ui.onModal("F_Desenho").mouseDown("Panel_Superficie", 1, 1);
    EXPECT_THROW(f->showModal(), ui::BackendError);
    EXPECT_FALSE(chegou);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "The control Panel_Superficie of F_Desenho is hidden and cannot be clicked");
}

TEST_F(Scripted, MenuItemsChoicesAndChecks) {
    auto* f = makeForm("F_Opcoes", "Opções");
    auto* pm = new ui::PopupMenu(f);
    auto* item = pm->addItem("Imprime1", "&Imprime");
    int printed = 0;
    item->OnClick = [&](ui::Component*) { ++printed; };
    auto* cb = new ui::ComboBox(f);
    cb->setName("CB");
    cb->setParent(f);
    cb->items().assign({"E", "OU"});
    auto* chk = new ui::CheckBox(f);
    chk->setName("Decrescente");
    chk->setParent(f);
    // The menu item is found by its name, not its caption "&Imprime", and is clicked without
    // popping up the menu. Choosing "OU" selects index 1, the second of the two items.
    ui.onModal("F_Opcoes").click("Imprime1").choose("CB", "OU").check("Decrescente").modalResult(ui::mrOk);
    f->showModal();
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(cb->itemIndex(), 1);
    EXPECT_TRUE(chk->checked());
}

TEST_F(Scripted, InputFileAndPrintDialogs) {
    ui.onInput("Valor igual a").answer("123");
    ui.onInput("Contendo").cancel();
    ui.onFileDialog("Exportar dados do grid").answer("/tmp/grid.xlsx");
    ui.onPrintDialog().answer("PDF");
    EXPECT_EQ(ui::inputBox("Valor igual a", "", ""), "123");
    // A cancelled input box gives back the caller's default, not an empty string.
    EXPECT_EQ(ui::inputBox("Contendo", "", "default"), "default");
    ui::SaveDialog save;
    save.title = "Exportar dados do grid";
    save.filter = "Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS";
    ASSERT_TRUE(save.execute());
    EXPECT_EQ(save.fileName, "/tmp/grid.xlsx");
    ui::PrintDialog print;
    ASSERT_TRUE(print.execute());
    EXPECT_EQ(print.printer, "PDF");
    ui::clipboard().setAsText("****** Mensagem Exibida ******\r\n");
    EXPECT_EQ(ui::clipboard().asText(), "****** Mensagem Exibida ******\r\n");
}

TEST_F(Scripted, ThePrintDialogOffersFileAndArchiveOnlyWhenAskedTo) {
    // The same dialog object is executed several times, so the later checks also show that results
    // of an earlier run do not linger.
    ui::PrintDialog print;
    EXPECT_EQ(ui.lastPrintDialog(), nullptr);
    // The defaults: a file (PDF) yes, the archive no.
    ui.onPrintDialog().toFile("/tmp/recibo.pdf");
    ASSERT_TRUE(print.execute());
    ASSERT_NE(ui.lastPrintDialog(), nullptr);
    EXPECT_TRUE(ui.lastPrintDialog()->allowPrintToFile);
    EXPECT_FALSE(ui.lastPrintDialog()->allowPrintToArchive);
    EXPECT_EQ(ui.lastPrintDialog()->fileFormat, "PDF");
    EXPECT_EQ(print.outputFile, "/tmp/recibo.pdf");
    EXPECT_FALSE(print.toArchive);

    print.allowPrintToArchive = true;
    print.fileFormat = "TXT";
    ui.onPrintDialog().toFile("/tmp/recibo.txt").toArchive();
    ASSERT_TRUE(print.execute());
    EXPECT_TRUE(ui.lastPrintDialog()->allowPrintToArchive);
    EXPECT_EQ(ui.lastPrintDialog()->fileFormat, "TXT");
    EXPECT_TRUE(print.toArchive);
    EXPECT_EQ(print.fileFormat, "TXT");

    // Neither offered: a script choosing them is a fault of the test.
    print.allowPrintToFile = false;
    print.allowPrintToArchive = false;
    std::vector<std::string> faults;
    // The handler refers to a local list, while the backend lives on after the test body. It is
    // therefore replaced below, which also makes any later failure count against the test again.
    ui.setFailureHandler([&](const std::string& m) { faults.push_back(m); });
    ui.onPrintDialog().toFile("/tmp/x.pdf");
    EXPECT_THROW(print.execute(), ui::BackendError);
    ui.onPrintDialog().toArchive();
    EXPECT_THROW(print.execute(), ui::BackendError);
    EXPECT_EQ(faults, (std::vector<std::string>{"The print dialog offers no printing into a file",
                                                "The print dialog offers no archive"}));
    ui.setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
    ui.onPrintDialog().answer("Fila1");
    ASSERT_TRUE(print.execute());
    EXPECT_FALSE(ui.lastPrintDialog()->allowPrintToFile);
    // The second run had set an output file and the archive flag; choosing a printer must clear
    // both.
    EXPECT_TRUE(print.outputFile.empty());
    EXPECT_FALSE(print.toArchive);
    EXPECT_EQ(print.printer, "Fila1");
}

TEST_F(Scripted, UnusedScriptsAreReported) {
    ui.onModal("F_Nunca");
    ui.onMessage("nunca");
    ui.onMessage("sempre").always();
    EXPECT_EQ(ui.unused(), (std::vector<std::string>{"modal form F_Nunca", "message \"nunca\""}));
    // Two scripts are left unused on purpose, so the backend's destructor must not report them.
    ui.setReportUnused(false);
}

// The exception from OnClick reaches the application's OnException hook, and the next step still
// runs. That is why showModal returns mrOk instead of throwing.
TEST_F(Scripted, ErrorsOfAStepGoToTheApplicationAndTheScriptGoesOn) {
    auto* f = makeForm("F_Erro", "Mensagem");
    std::vector<std::string> hooked;
    app.OnException = [&](ui::Component*, const std::exception& e) { hooked.push_back(e.what()); };
    button(f, "B_Falha", [] { throw core::Exception("ORA-00001: unique constraint violated"); });
    ui.onModal("F_Erro").click("B_Falha").modalResult(ui::mrOk);
    EXPECT_EQ(f->showModal(), ui::mrOk);
    EXPECT_EQ(hooked, (std::vector<std::string>{"ORA-00001: unique constraint violated"}));
}

} // namespace
