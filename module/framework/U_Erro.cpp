/*
 * Builds the error dialog in code and turns exceptions into what the user sees. Translate first
 * looks for the accounting marker: with it, the recorded inconsistencies are shown and then
 * cleared; without it, the database is asked for a readable text, which goes into Memo1 while the
 * technical text stays in sMensagemTecnica for the copy command. F_Erro is the shared instance,
 * and the destructor resets it.
 */
#include "U_Erro.h"

#include <memory>

#include "ConsultaModulo.h"
#include "U_ProcessarContabilizacaoInconsistencia.h"
#include "db/query.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/shortcut.h"
#include "ui/strings.h"

TF_Erro* F_Erro = nullptr;

namespace {

void executaBloco(const std::string& bloco) {
    auto q = framework::ConsultaModulo(bloco);
    q->execSQL();
}

} // namespace

TF_Erro::TF_Erro(ui::Component* AOwner) : ui::Form(AOwner) {
    setName("F_Erro");
    setCaption("Mensagem");
    // Without a border there is no caption button, so the dialog is closed by SpeedButton1 or the
    // Fechar menu item, both through SpeedButton1Click.
    setBorderStyle(ui::BorderStyle::None);
    setColor(ui::clWhite);
    setPosition(ui::Position::ScreenCenter);
    setClientWidth(420);
    setClientHeight(200);

    Image1 = new ui::Image(this);
    Image1->setName("Image1");
    Image1->setParent(this);
    Image1->setAlign(ui::Align::Client);
    Image1->setStretch(true);

    Image2 = new ui::Image(this);
    Image2->setName("Image2");
    Image2->setParent(this);
    Image2->setBounds(12, 12, 48, 48);
    Image2->setTransparent(true);
    Image2->setGlyphKind(ui::GlyphKind::Error);

    PopupMenu1 = new ui::PopupMenu(this);
    PopupMenu1->setName("PopupMenu1");
    Copiarinformaestcnicas1 = PopupMenu1->addItem("Copiarinformaestcnicas1", "Copiar informações técnicas");
    Copiarinformaestcnicas1->OnClick = [this](ui::Component* s) { Copiarinformaestcnicas1Click(s); };
    Fechar1 = PopupMenu1->addItem("Fechar1", "Fechar", ui::textToShortCut("Enter"));
    Fechar1->OnClick = [this](ui::Component* s) { SpeedButton1Click(s); };

    Memo1 = new ui::Memo(this);
    Memo1->setName("Memo1");
    Memo1->setParent(this);
    // The memo and the button share a right edge: 72 + 336 and 330 + 78 both give 408, 12 short of
    // the client width of 420.
    Memo1->setBounds(72, 12, 336, 140);
    Memo1->setReadOnly(true);
    Memo1->setBordered(false);
    Memo1->setColor(ui::clWhite);
    Memo1->fontRef().color = ui::clNavy;
    // The colour was changed directly on the font object, so the memo has to be told to apply it.
    Memo1->fontChanged();
    Memo1->setPopupMenu(PopupMenu1);

    SpeedButton1 = new ui::SpeedButton(this);
    SpeedButton1->setName("SpeedButton1");
    SpeedButton1->setParent(this);
    SpeedButton1->setCaption("&OK");
    SpeedButton1->setCursor(ui::crHandPoint);
    SpeedButton1->setBounds(330, 164, 78, 26);
    SpeedButton1->OnClick = [this](ui::Component* s) { SpeedButton1Click(s); };
}

TF_Erro::~TF_Erro() {
    // Freeing some other TF_Erro must leave the shared pointer alone.
    if (F_Erro == this) F_Erro = nullptr;
}

void TF_Erro::SpeedButton1Click(ui::Component*) { setModalResult(ui::mrOk); }

void TF_Erro::Copiarinformaestcnicas1Click(ui::Component*) {
    ui::Strings linhas;
    linhas.add("****** Mensagem Exibida ******");
    linhas.add(Memo1->text());
    linhas.add("");
    linhas.add("****** Mensagem Técnica ******");
    linhas.add(sMensagemTecnica);
    ui::clipboard().setAsText(linhas.text());
}

void TF_Erro::Translate(ui::Component*, const std::exception& E) {
    const std::string mensagem = E.what();
    if (mensagem.find("CTB_ONLINE") != std::string::npos) {
        MostraInconsistenciasContabeis();
        return;
    }

    // Neither text may carry a secret of the connection.
    sMensagemTecnica = Funcoes::OcultaSegredos(mensagem);
    std::string traduzida;
    // The failure being reported may be the database's own, so this query can fail as well; the
    // exception must not leave the error handler.
    try {
        auto q = framework::ConsultaModulo("select velta.pkg_erro.mensagem_erro(:1) mensagem from dual", "Q_Traducao");
        q->paramByName("1").setAsString(mensagem);
        q->open();
        traduzida = q->fieldByName("mensagem").asString();
    } catch (const std::exception&) {
        // Without the database's text the original message is shown, so
        // nothing of it is lost.
        traduzida = mensagem;
    }
    // Masked again here because the text from the database, or the fallback, has not been through
    // OcultaSegredos.
    Memo1->setText(Funcoes::OcultaSegredos(traduzida));
    showModal();
}

void TF_Erro::MostraInconsistenciasContabeis() {
    executaBloco("BEGIN  VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;");
    const std::string zera =
        "BEGIN  VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"
        "  DELETE VELTA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;";
    // Does nothing if the form was never created, so it also serves the failure path.
    auto libera = [] {
        if (TF_ProcessarContabilizacaoInconsistencia* f = F_ProcessarContabilizacaoInconsistencia) {
            F_ProcessarContabilizacaoInconsistencia = nullptr;
            f->free();
        }
    };
    try {
        ui::application().createForm(F_ProcessarContabilizacaoInconsistencia);
        db::Query& q = *F_ProcessarContabilizacaoInconsistencia->Q_Inconsistencia;
        // Closed first so that open reads the rows grava_inconsistencia has just written.
        q.close();
        q.open();
        if (!q.isEmpty()) F_ProcessarContabilizacaoInconsistencia->showModal();
    } catch (...) {
        // The same cleanup as the normal path, so that old rows do not turn up at the next
        // accounting failure; the exception then continues to the caller.
        libera();
        executaBloco(zera);
        throw;
    }
    libera();
    // Runs even when there was nothing to show, leaving the package and the table empty for the
    // next failure.
    executaBloco(zera);
}
