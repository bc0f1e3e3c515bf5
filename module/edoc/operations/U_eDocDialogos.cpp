/*
 * Backs three small modal dialogs and finds the NFS-e gateway's database for the first of them.
 * The key dialog checks its two fields, asks BancoEdocNFSe for a connection and updates the
 * rejected row in one transaction. The number dialog compares what was typed with a number its
 * caller must set before showing it. The receipt dialog leaves its outcome in a preview flag and
 * the modal result, which the caller reads afterwards. A refusal in these dialogs shows a message
 * and raises core::Abort, so the code that would accept the dialog is not reached.
 */
#include "U_eDocDialogos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "Construcao.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/transaction.h"
#include "db/query.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"

// ---- The NFS-e gateway's database ------------------------------------------------------------

namespace {

// Gives the database path, or an empty string when no setting names one; BancoEdocNFSe turns the
// empty result into the error the user sees. A variable that is set but empty counts as unset, and
// a missing configuration file is no error here.
std::string arquivoBancoNFSe() {
    if (const char* e = std::getenv("VELTA_EDOC_NFSE_DATABASE"); e && *e) return e;
    const std::filesystem::path conf = Funcoes::ArquivoConfiguracao();
    struct stat st {};
    if (conf.empty() || ::stat(conf.c_str(), &st) != 0) return {};
    // The mask 077 keeps the group and other permission bits: mode 0644 leaves 044 and is refused,
    // 0600 leaves 0 and passes. The file must also be a regular one owned by the effective user of
    // the process.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        throw core::Exception("O arquivo de configuração " + conf.string() +
                              " deve pertencer ao usuário e ser legível só por ele (modo 0600).");
    std::ifstream in(conf);
    std::string linha;
    while (std::getline(in, linha)) {
        const std::string t = core::trim(linha);
        if (t.empty() || t[0] == '#') continue;
        // Cut at the first '=', so the path itself may contain that sign. The name is matched
        // without regard to case or surrounding blanks, and the first line that matches ends the
        // search, even when its value is empty.
        const auto igual = t.find('=');
        if (igual != std::string::npos && core::lower(core::trim(t.substr(0, igual))) == "edoc_nfse_database")
            return core::trim(t.substr(igual + 1));
    }
    return {};
}

} // namespace

// A connected database under the alias is returned as it is, whoever made it. The module's own
// object is rebuilt when found disconnected, which destroys the old one: fetch the reference again
// for each use instead of keeping it.
db::Database& BancoEdocNFSe() {
    static std::unique_ptr<db::Database> proprio;
    if (db::Database* d = db::Database::find(kAliasEdocNFSe)) {
        if (d->connected()) return *d;
        // The host's connection opens as it is set up; this module's own is
        // made again from the setting as it now stands.
        if (d != proprio.get()) {
            d->open();
            return *d;
        }
        // Dropped before the setting is read, so if that read fails no stale connection of this
        // module remains under the alias.
        proprio.reset();
    }
    const std::string arquivo = arquivoBancoNFSe();
    if (arquivo.empty())
        throw core::Exception("O banco do gateway de NFS-e (EdocNFSe) não está configurado: informe "
                              "edoc_nfse_database no arquivo de configuração ou a variável VELTA_EDOC_NFSE_DATABASE.");
    proprio = std::make_unique<db::Database>(kAliasEdocNFSe);
    proprio->setLoginPrompt(false);
    proprio->setParams({"SERVER NAME=" + arquivo});
    try {
        proprio->open();
    } catch (...) {
        // A connection that failed to open must not stay in the static pointer; the next call then
        // starts again from the setting. The original exception goes on to the caller.
        proprio.reset();
        throw;
    }
    return *proprio;
}

// ---- NFS-e key -------------------------------------------------------------------------------

TF_eDocSetaChaveNFSe::TF_eDocSetaChaveNFSe(ui::Component* AOwner) : TFilter(AOwner) {
    setName("F_eDocSetaChaveNFSe");
    setCaption("Informe Chave NFSe");
    setPosition(ui::Position::ScreenCenter);
    setClientWidth(430);
    setClientHeight(200);
    using construcao::Cria;
    Label1 = Cria<ui::Label>(this, this, "Label1", "NFSe");
    Label1->setBounds(12, 56, 60, 14);
    edNFSe = Cria<ui::Edit>(this, this, "edNFSe");
    edNFSe->setBounds(12, 72, 120, 21);
    // The number comes from the caller through setText; the user types only the key.
    edNFSe->setEnabled(false);
    edNFSe->setTabStop(false);
    Label2 = Cria<ui::Label>(this, this, "Label2", "Informe Chave Consultada na Prefeitura");
    Label2->setBounds(144, 56, 270, 14);
    edChave = Cria<ui::Edit>(this, this, "edChave");
    edChave->setBounds(144, 72, 180, 21);
    // Helps while typing only: B_OKClick converts to upper case itself, so the stored key does not
    // depend on this property.
    edChave->setCharCase(ui::CharCase::UpperCase);
    Label3 = Cria<ui::Label>(this, this, "Label3",
                             "É necessário informar manualmente a chave da nota consultada na prefeitura. Porque por "
                             "algum motivo a prefeitura não retornou essa chave da nota que é composta por 8 letras "
                             "separadas por um hifen, por exemplo: ABCD-XYZW");
    Label3->setBounds(12, 104, 406, 84);
    Label3->setWordWrap(true);
    ui::Font f = Label3->font();
    f.color = ui::clRed;
    Label3->setFont(f);
}

// Order matters here: fields checked, row updated, transaction committed, row count judged, and
// the base handler last, so that the dialog is accepted only after a row has really changed.
void TF_eDocSetaChaveNFSe::B_OKClick(ui::Component* Sender) {
    const std::string chave = core::upper(core::trim(edChave->text()));
    const std::string numero = core::trim(edNFSe->text());
    // Length is counted in UTF-16 units after trimming: "ABCDXYZ" has 7 and is refused,
    // "ABCD-XYZW" has 9 and passes.
    if (core::utf16Length(chave) < 8 || numero.empty()) {
        ui::messageDlg("Informe a chave!", ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        throw core::Abort();
    }
    // Fetched first because the query below finds its connection by alias; a missing setting
    // raises here, before a transaction exists.
    db::Database& banco = BancoEdocNFSe();
    // The key applied in a transaction of this scope (one found open is taken over and ended here).
    db::Transaction transacao(banco, db::Transaction::Mode::Take);
    const core::DateTime hoje = core::Clock::today();
    db::Query q("Q_SetaChave");
    q.setDatabaseName(kAliasEdocNFSe);
    // The situation is part of the condition, so an RPS in another situation is left alone. The
    // update itself sets ENVIADA, which makes a second OK for the same number match no row.
    q.setSql("UPDATE \"TspdNFSe\" SET \"nprotocolo\" = :NPROTOCOLO, \"dtautorizacao\" = :DTAUTORIZACAO,\n"
             "       \"nnota\" = :NNOTA, \"codverificacao\" = :CODVERIFICACAO, \"situacao\" = 'ENVIADA'\n"
             " WHERE \"nrps\" = :NRPS AND \"situacao\" = 'REJEITADA'");
    // Key, date and a fixed tail in one text: "ABCD-XYZW" on 3 February 2027 becomes
    // "ABCD-XYZW_03/02/2027 00:00:00_1_2705101".
    q.paramByName("NPROTOCOLO").setValue(
        core::Variant(chave + "_" + core::formatDateTime("dd/mm/yyyy", hoje) + " 00:00:00_1_2705101"));
    q.paramByName("DTAUTORIZACAO").setValue(core::Variant(hoje));
    q.paramByName("NNOTA").setValue(core::Variant(numero));
    q.paramByName("CODVERIFICACAO").setValue(core::Variant(std::string()));
    q.paramByName("NRPS").setValue(core::Variant(numero));
    q.execSQL();
    // Committed before any message, so the transaction is not held open while the user reads. When
    // no row matched there is nothing to undo.
    transacao.commit();
    if (q.rowsAffected() == 0) {
        // Nothing was rejected under that number: reporting the key as applied
        // would send the resolve after a document that is not there.
        ui::messageDlg("Nenhum RPS rejeitado de número " + numero + " foi encontrado; a chave não foi aplicada.",
                       ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        throw core::Abort();
    }
    ui::messageDlg("Ok, chave aplicada!", ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
    TFilter::B_OKClick(Sender);
}

// ---- Number check ----------------------------------------------------------------------------

TF_eDocValidaNumeroNota::TF_eDocValidaNumeroNota(ui::Component* AOwner) : TFilter5(AOwner) {
    setName("F_eDocValidaNumeroNota");
    setCaption("Formulário de Confirmação");
    setPosition(ui::Position::ScreenCenter);
    setClientWidth(300);
    setClientHeight(130);
    using construcao::Cria;
    GroupBox1 = Cria<ui::GroupBox>(this, this, "GroupBox1", "Informe o Número da Nota");
    GroupBox1->setBounds(8, 52, 284, 66);
    Label1 = Cria<ui::Label>(this, GroupBox1, "Label1", "Número");
    Label1->setBounds(12, 18, 60, 14);
    Edit1 = Cria<ui::Edit>(this, GroupBox1, "Edit1");
    Edit1->setBounds(12, 34, 150, 21);
}

// Accepts the dialog only when the typed number equals v_numero_nota. The caller has to set that
// field first; left at its default of 0, it would let only zero through.
void TF_eDocValidaNumeroNota::SpeedButton2Click(ui::Component* Sender) {
    const std::string digitado = core::trim(Edit1->text());
    if (digitado.empty()) {
        ui::messageDlg("É necessário informar o número da Nota!", ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        if (Edit1->canFocus()) Edit1->setFocus();
        throw core::Abort();
    }
    const double numero = core::strToFloat(digitado);
    // Compared as numbers, not as text, so "15,0" is accepted for 15 and "16" is refused. Exact
    // equality suits whole numbers, which a double holds exactly up to 2^53.
    if (numero != v_numero_nota) {
        ui::messageDlg("O Número de Documento informado (" + digitado +
                           ") não corresponde com a Sequencia correta de Numeração das Notas (" +
                           core::floatToStr(v_numero_nota) + "). Por favor, verifique!",
                       ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        throw core::Abort();
    }
    TFilter5::SpeedButton2Click(Sender);
}

// ---- Receipts --------------------------------------------------------------------------------

TF_eDoc_Impressao_Comprovantes::TF_eDoc_Impressao_Comprovantes(ui::Component* AOwner) : TF_Print_Form5(AOwner) {
    setName("F_eDoc_Impressao_Comprovantes");
    setCaption("Impressão Comprovantes");
    setPosition(ui::Position::ScreenCenter);
    setClientWidth(360);
    setClientHeight(120);
    B_Imprime->setCaption("Im&prime");
    cbxComprovanteEntrega = construcao::Caixa(this, this, "cbxComprovanteEntrega", "Comprovante de Entrega", 16, 60, 220);
    cbxComprovanteEntrega->setChecked(true);
    cbxRelacaoCanhotos = construcao::Caixa(this, this, "cbxRelacaoCanhotos", "Relação de Canhotos", 16, 86, 220);
    cbxRelacaoCanhotos->setChecked(true);
}

void TF_eDoc_Impressao_Comprovantes::FormShow(ui::Component* Sender) {
    TF_Print_Form5::FormShow(Sender);
    // The form can be shown again, so an earlier preview must not leak into this showing. The two
    // boxes are not reset here and keep the user's last choice.
    vVisualiza = false;
}

// Common end of both buttons. With no box ticked it aborts before touching the flag or the modal
// result, so the form stays open for another try.
void TF_eDoc_Impressao_Comprovantes::escolhe(bool visualiza) {
    if (!cbxComprovanteEntrega->checked() && !cbxRelacaoCanhotos->checked()) {
        ui::messageDlg("Não foi selecionado uma opção para impressão!", ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        throw core::Abort();
    }
    vVisualiza = visualiza;
    setModalResult(ui::mrOk);
}

void TF_eDoc_Impressao_Comprovantes::B_VisualizaClick(ui::Component* Sender) {
    TF_Print_Form5::B_VisualizaClick(Sender);
    escolhe(true);
}

void TF_eDoc_Impressao_Comprovantes::B_ImprimeClick(ui::Component* Sender) {
    TF_Print_Form5::B_ImprimeClick(Sender);
    escolhe(false);
}

// Leaves vVisualiza alone; false therefore means "print" only when the modal result is mrOk.
void TF_eDoc_Impressao_Comprovantes::B_SairClick(ui::Component*) { setModalResult(ui::mrCancel); }
