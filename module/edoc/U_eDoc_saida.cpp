// The output controls of the e-document screen: the print ("Imprime"),
// preview ("Preview"), e-mail resend and XML export buttons, which the page
// in front answers, the user's gateway printer with its preference, the
// user's private folder the downloaded and merged PDFs go to, and the viewer
// of the conference reports.
#include "U_eDoc.h"

#include <string>

#include "Construcao.h"
#include "db/database.h"
#include "db/transaction.h"
#include "edoc/pages/KitSaida.h"
#include "edoc/pages/nfe/NotasEDoc.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "framework/U_Preview.h"
#include "routines/Funcoes.h"
#include "routines/FuncoesInterface.h"

using ClienteEDoc::ParametrosURL;
using ClienteEDoc::TipoDocumento;

namespace {

// The preference row of the user's entity (the employee whose user name is the database user).
const char* const kSqlPreferencias =
    "SELECT P.ID_USUARIO_PREFERENCIAS, P.UTILIZA_IMPRESSAO_EDOC, P.IMPRESSORA, P.ID_ENTIDADE\n"
    "  FROM VELTA.USUARIO_PREFERENCIAS P\n"
    "  JOIN VELTA_RH.FUNCIONARIO F ON F.ID_ENTIDADE = P.ID_ENTIDADE\n"
    " WHERE UPPER(TRIM(F.USERNAME)) = UPPER(TRIM(USER))";

// Read apart from the preference row because the join above yields nothing for a user who has no
// row yet, while the first insert still needs the entity's id.
const char* const kSqlEntidadeUsuario =
    "SELECT F.ID_ENTIDADE FROM VELTA_RH.FUNCIONARIO F WHERE UPPER(TRIM(F.USERNAME)) = UPPER(TRIM(USER))";

} // namespace

// ---- Controls --------------------------------------------------------------------------------

void TF_eDoc::montaImpressao() {
    // A row under the progress log.
    auto* linha = construcao::Cria<ui::Panel>(this, GroupBoxProgresso, "pnlImpressoraEdoc");
    linha->setAlign(ui::Align::Bottom);
    linha->setHeight(27);
    linha->setBevelOuter(ui::BevelCut::None);
    CheckUtilizaImpressaoEdoc =
        construcao::Cria<ui::CheckBox>(this, linha, "CheckUtilizaImpressaoEdoc", "Utilizar Gerenciador eDoc");
    CheckUtilizaImpressaoEdoc->setBounds(4, 5, 170, 17);
    ComboBoxImpressoras = construcao::Cria<ui::ComboBox>(this, linha, "ComboBoxImpressoras");
    ComboBoxImpressoras->setBounds(180, 3, 180, 21);
    ComboBoxImpressoras->setStyle(ui::ComboBox::Style::DropDownList);
    // Starts hidden; CheckUtilizaImpressaoEdocClick shows the list and fills it once the box is
    // checked.
    ComboBoxImpressoras->setVisible(false);

    // consultas_ holds the query and Q_UsuarioPreferencias only points into it, so the pointer
    // must not be freed and is good only while that entry stays in the list.
    consultas_.push_back(framework::ConsultaModulo(kSqlPreferencias, "Q_UsuarioPreferencias"));
    Q_UsuarioPreferencias = consultas_.back().get();

    construcao::AoClicar(btnImprime, this, &TF_eDoc::btnImprimeClick);
    construcao::AoClicar(btnPreview, this, &TF_eDoc::btnPreviewClick);
    construcao::AoClicar(btnReenvia, this, &TF_eDoc::btnReenviaClick);
    construcao::AoClicar(btnExporta, this, &TF_eDoc::btnExportaClick);
    construcao::AoClicar(CheckUtilizaImpressaoEdoc, this, &TF_eDoc::CheckUtilizaImpressaoEdocClick);
    construcao::Liga(ComboBoxImpressoras->OnCloseUp, this, &TF_eDoc::ComboBoxImpressorasCloseUp);

    montaBoletos();
    montaFormulario();
    construcao::AoClicar(btnComprovante, this, &TF_eDoc::btnComprovanteClick);
    construcao::AoClicar(btnComprovantePy, this, &TF_eDoc::btnComprovanteClick);

    // The three output actions are kept as replaceable functions, so callers go through the
    // members and another action can be put in their place without touching them.
    abreArquivo = [](const std::string& a) { return Funcoes::AbreArquivo(a); };
    imprimeArquivo = [](const std::string& a) { return Funcoes::ImprimeArquivo(a); };
    imprimeRelatorio = [](report::Report& r) {
        // The device is set on every print because mostrarRelatorio leaves a report set to the
        // screen; without this, a report already viewed would keep that setting.
        r.device = report::OutputDevice::Printer;
        r.print();
    };
}

// ---- The buttons: the page in front ----------------------------------------------------------

void TF_eDoc::btnImprimeClick(ui::Component*) { imprimeFacade(); }
void TF_eDoc::btnPreviewClick(ui::Component*) { previewFacade(); }

void TF_eDoc::imprimeFacade() { paginaAtiva().imprimir(); }

void TF_eDoc::previewFacade() { paginaAtiva().preview(); }

void TF_eDoc::btnReenviaClick(ui::Component*) {
    // The page's own resend runs first; if it throws, neither the carrier e-mail nor the
    // expedition file is attempted.
    reenviarEmailFacade();
    // The shipping list's carrier e-mail and expedition file follow.
    if (TabSheetRomaneio->tabVisible()) {
        // Each hook is optional and is skipped when unset. The selection is asked for again for
        // each one, so the second does not reuse the first one's result.
        if (enviarEmailTransportadora) enviarEmailTransportadora(*selecionarNFe());
        if (enviarLayoutExpedicao) enviarLayoutExpedicao(*selecionarNFe());
    }
}

void TF_eDoc::btnExportaClick(ui::Component*) { exportarXmlFacade(); }

void TF_eDoc::reenviarEmailFacade() { paginaAtiva().reenviarEmail(); }

void TF_eDoc::exportarXmlFacade() { paginaAtiva().exportarXml(); }

void TF_eDoc::imprimirRelatorio(report::Report& relatorio) {
    if (imprimeRelatorio) imprimeRelatorio(relatorio);
}

// ---- Files and the viewer --------------------------------------------------------------------

std::string TF_eDoc::GetNomeDiretorioTemp() const { return EDocPagina::pastaPrivada(); }

std::string TF_eDoc::baixarPdfDocumento(TipoDocumento tipo, const std::string& nome, const ParametrosURL& consulta) {
    return EDocPagina::baixarPdf(cliente(), tipo, nome, consulta);
}

// Shows a conference report in a viewer of its own.
void TF_eDoc::mostrarRelatorio(report::Report& r) {
    r.device = report::OutputDevice::Screen;
    // The viewer is freed on both paths, after a normal return and before the exception is passed
    // on, so that viewers do not pile up under this screen as their owner.
    auto* v = new TF_Preview(this);
    try {
        v->Execute(r);
    } catch (...) {
        v->free();
        throw;
    }
    v->free();
}


// ---- The user's gateway printer -----------------------------------------------------------------

std::string TF_eDoc::impressoraSelecionada() const {
    // An empty result means no specific printer. The null test covers a call made before
    // montaImpressao has created the box.
    if (!CheckUtilizaImpressaoEdoc || !CheckUtilizaImpressaoEdoc->checked()) return {};
    // Index 0, the first entry, counts as no specific choice, just like -1 for nothing selected.
    // With P1, P2 and P3 listed, picking P2 returns "P2" but picking P1 returns an empty text.
    if (ComboBoxImpressoras->itemIndex() <= 0) return {};
    return ComboBoxImpressoras->text();
}

bool TF_eDoc::impressoraPadraoEDoc() const { return impressoraSelecionada().empty(); }

// Splits the list at semicolons, trims each name and drops the empty ones. For "P1; P2;;P3" the
// pieces start at 0, 3, 7 and 8; the one at 7 is empty, so P1, P2 and P3 are added. The start then
// becomes 11, past the size of 10, and the loop ends.
void TF_eDoc::carregarImpressoras(const std::string& lista, const std::string& preferida) {
    ui::Strings& itens = ComboBoxImpressoras->items();
    itens.clear();
    std::size_t inicio = 0;
    while (inicio <= lista.size()) {
        std::size_t fim = lista.find(';', inicio);
        if (fim == std::string::npos) fim = lista.size();
        const std::string nome = core::trim(lista.substr(inicio, fim - inicio));
        if (!nome.empty()) itens.add(nome);
        inicio = fim + 1;
    }
    // The first entry is the fallback when the preferred printer is blank or no longer listed; an
    // empty list gets -1. If the preferred name occurs twice, the later one is selected.
    int escolhida = itens.count() > 0 ? 0 : -1;
    for (int i = 0; i < itens.count(); ++i)
        if (itens[i] == core::trim(preferida)) escolhida = i;
    ComboBoxImpressoras->setItemIndex(escolhida);
}

void TF_eDoc::carregarPreferenciasImpressao() {
    ComboBoxImpressoras->items().clear();
    // Cleared first so that a failed read, or a user without a row, does not leave the values of
    // an earlier load behind.
    preferenciaImpressao = {};
    try {
        auto entidade = framework::ConsultaModulo(kSqlEntidadeUsuario, "Q_EntidadeUsuario");
        entidade->open();
        if (!entidade->isEmpty()) preferenciaImpressao.entidade = entidade->field(0).value();
        // Closed before opening so that the query runs again and picks up what has been saved
        // since the last load.
        Q_UsuarioPreferencias->close();
        Q_UsuarioPreferencias->open();
        if (!Q_UsuarioPreferencias->isEmpty()) {
            // This flag later makes gravarPreferenciasImpressao choose between updating the row
            // and inserting one.
            preferenciaImpressao.existe = true;
            preferenciaImpressao.utiliza = campos::inteiro(*Q_UsuarioPreferencias, "UTILIZA_IMPRESSAO_EDOC", 0);
            preferenciaImpressao.impressora = campos::textoAparado(*Q_UsuarioPreferencias, "IMPRESSORA");
        }
        Q_UsuarioPreferencias->close();
    } catch (const std::exception& e) {
        // A failed read is only logged; the code below still runs and sets the controls from
        // whatever was read before the failure.
        exibirLog("Não foi possível ler as preferências de impressão: " + std::string(e.what()), ui::clRed);
    }
    // Without a row, or with the switch off, the list stays hidden.
    const int utiliza = preferenciaImpressao.utiliza;
    CheckUtilizaImpressaoEdoc->setChecked(utiliza != 0);
    // Puts the value read back in case setChecked has already run the click handler, which
    // rewrites this field.
    preferenciaImpressao.utiliza = utiliza;
    // Called directly so that the list is filled or hidden even when setChecked left the box as it
    // was.
    CheckUtilizaImpressaoEdocClick(CheckUtilizaImpressaoEdoc);
}

void TF_eDoc::CheckUtilizaImpressaoEdocClick(ui::Component*) {
    if (CheckUtilizaImpressaoEdoc->checked()) {
        ComboBoxImpressoras->setVisible(true);
        // Only zero is raised to 1, so another non-zero value read from the row survives.
        if (preferenciaImpressao.utiliza == 0) preferenciaImpressao.utiliza = 1;
        db::Query& p = cliente().Q_Parametros;
        // With the parameters closed or without a row the list is simply empty, and the selection
        // becomes -1.
        carregarImpressoras(p.active() && !p.isEmpty() ? campos::textoAparado(p, "IMPRESSORAS_EDOC") : std::string(),
                            preferenciaImpressao.impressora);
    } else {
        // The remembered printer name is left alone here, so checking the box again before a save
        // selects it once more.
        ComboBoxImpressoras->items().clear();
        ComboBoxImpressoras->setVisible(false);
        preferenciaImpressao.utiliza = 0;
    }
}

void TF_eDoc::ComboBoxImpressorasCloseUp(ui::Component*) {
    // Changes the value in memory only; gravarPreferenciasImpressao writes it to the database.
    preferenciaImpressao.impressora = ComboBoxImpressoras->text();
}

void TF_eDoc::gravarPreferenciasImpressao() {
    PreferenciaImpressao& p = preferenciaImpressao;
    if (CheckUtilizaImpressaoEdoc->checked()) {
        if (p.utiliza == 0) p.utiliza = 1;
        // An empty text, as when no printers are listed, keeps the name already stored instead of
        // erasing it.
        if (!ComboBoxImpressoras->text().empty()) p.impressora = ComboBoxImpressoras->text();
    } else {
        // Unlike the click handler, saving with the box off also forgets the printer.
        p.utiliza = 0;
        p.impressora.clear();
    }
    // The row belongs to the user's entity: a user who is no employee has none to keep.
    if (p.entidade.isNull()) return;
    try {
        // The write is made final only by the commit below, once the statement has succeeded.
        db::Transaction t(db::Database::byName(framework::kConexaoModulo), db::Transaction::Mode::Take);
        auto q = framework::ConsultaModulo(
            p.existe ? "UPDATE VELTA.USUARIO_PREFERENCIAS SET UTILIZA_IMPRESSAO_EDOC = :UTILIZA,\n"
                       "       IMPRESSORA = :IMPRESSORA\n"
                       " WHERE ID_ENTIDADE = :ID_ENTIDADE"
                     : "INSERT INTO VELTA.USUARIO_PREFERENCIAS (ID_USUARIO_PREFERENCIAS,\n"
                       "       UTILIZA_IMPRESSAO_EDOC, IMPRESSORA, ID_ENTIDADE)\n"
                       "VALUES (VELTA.SQ_USUARIO_PREFERENCIAS.NEXTVAL, :UTILIZA, :IMPRESSORA, :ID_ENTIDADE)",
            "UPD_UsuarioPreferencias");
        q->paramByName("UTILIZA").setValue(core::Variant(p.utiliza));
        // No printer is stored as NULL. Both statements use the same three parameter names, so
        // this binding serves the update and the insert alike.
        q->paramByName("IMPRESSORA").setValue(p.impressora.empty() ? core::Variant() : core::Variant(p.impressora));
        q->paramByName("ID_ENTIDADE").setValue(p.entidade);
        q->execSQL();
        t.commit();
        // Set only after the commit: the next save then updates the new row rather than inserting
        // a second one, while a failed insert is tried again as an insert.
        p.existe = true;
    } catch (const std::exception& e) {
        // The failure is logged and not passed on, so the caller continues and the choice remains
        // in memory.
        exibirLog("Não foi possível gravar as preferências de impressão: " + std::string(e.what()), ui::clRed);
    }
}
