// The output buttons of the e-document screen: print ("Imprimir") and
// preview ("Visualizar") of the selection of the active page, the gateway's
// tributary-unit switch, the user's gateway printer, and the private folder
// the downloaded and merged PDFs go to.
//
// Authorised documents (and documents of a contingency form) are rendered by
// the gateway: printed on a printer it manages, or answered as the address of
// a PDF that is downloaded, checked and merged. The others are shown in the
// conference reports of U_eDoc_conferencia.cpp.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Construcao.h"
#include "U_eDoc.h"
#include "U_eDoc_conferencia.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/transaction.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "framework/U_Preview.h"
#include "io/pdf.h"
#include "routines/Funcoes.h"
#include "routines/FuncoesInterface.h"
#include "ui/application.h"
#include "ui/dialogs.h"

using ClienteEDoc::ParametrosURL;
using ClienteEDoc::TipoDocumento;

namespace {

namespace fs = std::filesystem;

const char* const kNenhumSelecionado = "Nenhum Documento Selecionado para ser Impresso!";

// One row at most comes back, so the caller only has to test for emptiness. NVL turns a missing
// UNIDADE into a blank: an item with a taxable unit but no plain unit then counts as different,
// where a comparison with null would drop it. The notes are taken from key 1 of CLAUSULA_IN, so
// the selection has to be there before this runs.
const char* const kSqlUnidadeTributada =
    "SELECT DISTINCT 1 FROM VELTA_NFE.NOTA_FISCAL N\n"
    "  JOIN VELTA_NFE.ITEM_NOTA I ON I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    " WHERE I.UNIDADE_TRIBUTAVEL IS NOT NULL AND I.UNIDADE_TRIBUTAVEL <> NVL(I.UNIDADE, ' ')\n"
    "   AND N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 1)";

// The preference row of the user's entity (the employee whose user name is the database user).
const char* const kSqlPreferencias =
    "SELECT P.ID_USUARIO_PREFERENCIAS, P.UTILIZA_IMPRESSAO_EDOC, P.IMPRESSORA, P.ID_ENTIDADE\n"
    "  FROM VELTA.USUARIO_PREFERENCIAS P\n"
    "  JOIN VELTA_RH.FUNCIONARIO F ON F.ID_ENTIDADE = P.ID_ENTIDADE\n"
    " WHERE UPPER(TRIM(F.USERNAME)) = UPPER(TRIM(USER))";

// Asked apart from the preferences because a user may have an entity and no preference row yet;
// the INSERT of gravarPreferenciasImpressao needs this ID.
const char* const kSqlEntidadeUsuario =
    "SELECT F.ID_ENTIDADE FROM VELTA_RH.FUNCIONARIO F WHERE UPPER(TRIM(F.USERNAME)) = UPPER(TRIM(USER))";

// The MDF-e of key 1 as the printing reads them.
const char* const kSqlMDFeSelecionado =
    "SELECT M.ID_MDFE, M.SITUACAO SITUACAO_MDFE, 1 FORMA_EMISSAO, M.NUMERO_DOCUMENTO NUMERO_MDFE, M.CHAVE_ACESSO\n"
    "  FROM VELTA_FIS.MDFE M\n"
    " WHERE M.ID_MDFE IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    " ORDER BY M.ID_MDFE";

// Empty text is refused too. nomeDoNumero relies on that, since it has no length test of its own
// and would otherwise let a file be named just ".pdf".
bool soDigitos(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The file name of a document: its key of 44 digits, or (NFS-e) its number's
// digits. Anything else is refused, so that no value can reach another folder.
std::string nomeDaChave(const std::string& chave) {
    // Both tests are needed: 43 digits fail the length, and 44 characters with a dot or slash fail
    // the digits. The exception is raised while the arguments of baixarPdfDocumento are built, so
    // the gateway is not asked for such a document.
    if (chave.size() != 44 || !soDigitos(chave))
        throw core::Exception("Chave de acesso inválida para o nome do arquivo: \"" + chave + "\"");
    return chave;
}
std::string nomeDoNumero(const std::string& numero) {
    if (!soDigitos(numero)) throw core::Exception("Número inválido para o nome do arquivo: \"" + numero + "\"");
    return numero;
}

std::string carimbo() { return core::formatDateTime("ddmmyyyyhhnnss", core::Clock::now()); }

// What an output run did: the numbers refused and whether something went out.
struct Saida {
    std::vector<std::string> recusados;
    // Becomes true as soon as one document goes out and is not reset by a later failure. Together
    // with recusados it selects the closing message.
    bool impresso = false;

    std::string lista() const {
        std::string r;
        // The separator goes before every number but the first, so "12" and "15" give "12, 15" and
        // an empty list gives empty text.
        for (const std::string& n : recusados) r += (r.empty() ? "" : ", ") + n;
        return r;
    }
};

// With impresso false the refusal is shown even if the list is empty, which would leave a gap in
// the sentence. Callers therefore come here only with at least one refused number: mensagemFinal
// returns before that case and previewMDFe tests the list itself.
void mensagemRecusados(const Saida& s) {
    const std::string recusa =
        "Os Documentos " + s.lista() + " não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!";
    if (!s.impresso)
        ui::messageDlg(recusa, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
    else if (!s.recusados.empty())
        ui::messageDlg(recusa + "\rOS outros Documentos Selecionados foram impressos!", ui::MsgDlgType::Warning,
                       ui::MsgDlgBtn::OK);
}

// Nothing printed and nothing refused (every document failed, each with its
// red line): no message says otherwise.
void mensagemFinal(const Saida& s) {
    if (!s.impresso && s.recusados.empty()) return;
    // Past the return above, an empty list means that something was printed and nothing refused.
    // In the other branch the list has at least one number, as mensagemRecusados expects.
    if (s.impresso && s.recusados.empty())
        ui::messageDlg("Documentos impressos na impressora padrão!", ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
    else
        mensagemRecusados(s);
}

// The action buttons off while an output runs, on again when it ends.
struct BotoesDesligados {
    TF_eDoc& t;
    // The note loops call processMessages, which can deliver clicks in the middle of a run. With
    // the buttons off, a second run cannot start and change the clause keys and cursors the first
    // still uses. The destructor also runs on early returns and exceptions, so no exit of the
    // facades has to switch them on again.
    explicit BotoesDesligados(TF_eDoc& tela) : t(tela) { t.habilitarBotoes(false, false); }
    ~BotoesDesligados() { t.habilitarBotoes(true, false); }
};

// The text of a gateway failure for the log (the reply's message, or the error).
std::string falhaDoDocumento(const std::string& numero, const std::string& motivo) {
    return "Documento " + numero + " não impresso: " + motivo;
}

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
    // Stays hidden until CheckUtilizaImpressaoEdocClick finds the box ticked.
    ComboBoxImpressoras->setVisible(false);

    // consultas_ keeps the query alive, and the member is only a plain pointer into it. It is
    // valid for as long as that entry stays in the list.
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

    // The output code goes through these three members instead of calling the routines directly,
    // so another function can be put in their place. The first two answer whether the file could
    // be handed over, and the callers turn false into a red log line.
    abreArquivo = [](const std::string& a) { return Funcoes::AbreArquivo(a); };
    imprimeArquivo = [](const std::string& a) { return Funcoes::ImprimeArquivo(a); };
    // The device is set on each call because the conference object is kept between runs, and
    // mostraRelatorio leaves the same report set to Screen.
    imprimeRelatorio = [](report::Report& r) {
        r.device = report::OutputDevice::Printer;
        r.print();
    };
}

// The marked MDF-e of the page into key 1, read back with what the outputs need.
db::Query* TF_eDoc::selecionarMDFeSaida() {
    // Key 1 is emptied first, or the marks of an earlier run would be printed again. When Q_MDFe
    // is closed nothing is inserted, the query below comes back empty and the callers show their
    // "nothing selected" message.
    Funcoes::LimpaClausulaIn(1);
    if (Q_MDFe->active())
        for (Q_MDFe->first(); !Q_MDFe->eof(); Q_MDFe->next())
            if (campos::inteiro(*Q_MDFe, "SEL", 0) == 1)
                Funcoes::InsereClausulaIn(1, Q_MDFe->fieldByName("ID_MDFE").value());
    // Created on first use and then reused. The pointer returned belongs to consultas_, so callers
    // must not free it.
    if (!mdfeSaida_) {
        consultas_.push_back(framework::ConsultaModulo(kSqlMDFeSelecionado, "Q_MDFeSelecionado"));
        mdfeSaida_ = consultas_.back().get();
    }
    // Closing before opening makes the query run again over the new content of key 1; left open,
    // it would still hold the rows of the previous selection.
    mdfeSaida_->close();
    mdfeSaida_->open();
    return mdfeSaida_;
}

ConferenciaEDoc& TF_eDoc::conferencia() {
    // One object serves every later output of this screen, so report titles and devices set in one
    // run are still there in the next. Whoever uses a report has to set both again.
    if (!conferencia_) conferencia_ = std::make_shared<ConferenciaEDoc>();
    return *conferencia_;
}

// ---- Files -----------------------------------------------------------------------------------

std::string TF_eDoc::GetNomeDiretorioTemp() const {
    // The error_code form keeps a missing temporary directory from throwing. Each failure in this
    // method gives empty text, which baixarPdfDocumento and juntaArquivos turn into their own
    // exception.
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) return {};
    // The user id in the name gives each user of a shared temporary directory a folder of their
    // own: user 1000 gets "velta-edoc-1000".
    const fs::path pasta = base / ("velta-edoc-" + std::to_string(static_cast<unsigned long>(::getuid())));
    struct stat st {};
    // lstat does not follow links, so a symbolic link under this name is seen as a link and fails
    // the folder test below, even when it points to a real folder.
    if (::lstat(pasta.c_str(), &st) != 0) {
        if (::mkdir(pasta.c_str(), 0700) != 0) return {};
        // Read again after the creation, because the checks below use st and the failed first call
        // did not fill it for the new folder.
        if (::lstat(pasta.c_str(), &st) != 0) return {};
    }
    // Only a real folder of this user, readable by nobody else.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
    // Also covers a folder that already existed with wider rights: 0755 is narrowed to 0700. If
    // that is not possible, the folder is not used.
    if ((st.st_mode & 0777) != 0700 && ::chmod(pasta.c_str(), 0700) != 0) return {};
    return pasta.string();
}

// Asks the gateway to render the document, reads the PDF's address from the reply, downloads it
// and returns the local path. Each check that fails throws. The note loops catch this per
// document, while previewCTe and previewMDFe let it end the whole preview. The name must already
// have passed nomeDaChave or nomeDoNumero, as it becomes part of the path.
std::string TF_eDoc::baixarPdfDocumento(TipoDocumento tipo, const std::string& nome, const ParametrosURL& consulta) {
    const std::string pasta = GetNomeDiretorioTemp();
    if (pasta.empty()) throw core::Exception("Não foi possível preparar a pasta temporária do usuário.");
    const fs::path arquivo = fs::path(pasta) / (nome + ".pdf");
    const std::string retorno = cliente().imprime(tipo, consulta);
    // The reply is checked as an error before an address is read from it, so that a refusal is
    // reported with the gateway's reason and not as a bad address.
    cliente().validaException(retorno);
    // In the test below, the slash added to ServerURL closes the port number: without it, a server
    // on port 80 would also accept an address on port 8080. rfind with position 0 compares the
    // beginning of the text only.
    const std::string url = ClienteEDoc::LeEndereco(retorno, cliente().delimitador());
    // Files come from the gateway's own host and port only.
    if (url.rfind(cliente().ServerURL() + "/", 0) != 0)
        throw core::Exception("O endereço do PDF não pertence ao Manager eDoc: " + cliente().ocultaSenha(url));
    cliente().baixar(url, arquivo);
    std::ifstream in(arquivo, std::ios::binary);
    char cabeca[5] = {};
    in.read(cabeca, 5);
    // gcount guards against a file shorter than the signature: with 3 bytes read the rest of
    // cabeca is still zero, and the file is rejected.
    const bool pdf = in.gcount() == 5 && std::string(cabeca, 5) == "%PDF-";
    in.close();
    if (!pdf) {
        // The file is removed so that no non-PDF stays under a document's name. The error_code
        // form keeps a failed removal from hiding the exception that follows.
        std::error_code ec;
        fs::remove(arquivo, ec);
        throw core::Exception("O arquivo recebido do Manager eDoc não é um PDF: " + nome);
    }
    return arquivo.string();
}

namespace {

// The downloaded files merged into the private folder as prefixo + time stamp.
std::string juntaArquivos(TF_eDoc& t, const std::vector<std::string>& arquivos, const std::string& prefixo) {
    const std::string pasta = t.GetNomeDiretorioTemp();
    if (pasta.empty()) throw core::Exception("Não foi possível preparar a pasta temporária do usuário.");
    const std::string saida = (fs::path(pasta) / (prefixo + carimbo() + ".pdf")).string();
    // The pages follow the order of the list, which is the order of the selection. Callers come
    // here only with at least one file.
    io::mergePdfs(arquivos, saida);
    return saida;
}

ParametrosURL consultaPdfNFe(const std::string& chave) {
    ParametrosURL q("?ChaveNota=");
    q.valor(chave).literal("&url=1&ModoImpressao=PDF");
    return q;
}

ParametrosURL consultaPdfNFSe(TF_eDoc& t, const std::string& numero, const std::string& serie,
                              const std::string& chave) {
    // An NFS-e is asked for by city, number and series besides the key; the city comes from the
    // client's parameter query and not from the note.
    ParametrosURL q("?NomeCidade=");
    q.valor(campos::textoAparado(t.cliente().Q_Parametros, "CIDADE"))
        .literal("&NumRPS=")
        .valor(numero)
        .literal("&SerieRPS=")
        .valor(serie)
        .literal("&ChaveNota=")
        .valor(chave)
        .literal("&url=1");
    return q;
}

// The caller's ending goes in unchanged: the CT-e preview passes "&url=1" and the MDF-e preview
// "&Url=1", with a capital.
ParametrosURL consultaPdfChave(const std::string& chave, const char* resto) {
    ParametrosURL q("?ChaveNota=");
    q.valor(chave).literal(resto);
    return q;
}

// The PDF of a note of the NF-e page (key) or the NFS-e page (number).
std::string baixaNota(TF_eDoc& t, db::DataSet& sel, bool nfse) {
    const std::string numero = campos::textoAparado(sel, "NUMERO_DOCUMENTO");
    const std::string chave = campos::textoAparado(sel, "CHAVE_ACESSO");
    // The file of an NFS-e is named after its number, because its key need not have the 44 digits
    // that nomeDaChave demands of an NF-e.
    if (nfse)
        return t.baixarPdfDocumento(TipoDocumento::NFSe, nomeDoNumero(numero),
                                    consultaPdfNFSe(t, numero, campos::textoAparado(sel, "SERIE"), chave));
    return t.baixarPdfDocumento(TipoDocumento::NFe, nomeDaChave(chave), consultaPdfNFe(chave));
}

// Opens a merged file for the user; when no program could open it, a red
// line names the file instead of a silent success.
void abreOuAvisa(TF_eDoc& t, const std::string& arquivo) {
    // An opener that was not set counts as a failure too, so the user still learns where the
    // merged file is.
    if (!t.abreArquivo || !t.abreArquivo(arquivo))
        t.exibirLog("Não foi possível abrir o arquivo " + arquivo + ".", ui::clRed);
}

// Shows a conference report in a viewer of its own.
void mostraRelatorio(TF_eDoc& t, report::Report& r) {
    // Set on each call for the same reason as in montaImpressao: printing leaves this kept report
    // on the Printer device.
    r.device = report::OutputDevice::Screen;
    auto* v = new TF_Preview(&t);
    try {
        v->Execute(r);
    } catch (...) {
        // The viewer was made with new, so both ways out have to free it; without this one, a
        // failing report would leave it behind on the screen's form.
        v->free();
        throw;
    }
    v->free();
}

} // namespace

// ---- Printer and tributary unit ----------------------------------------------------------------

std::string TF_eDoc::impressoraSelecionada() const {
    // The pointer test lets this be called before montaImpressao has made the controls.
    if (!CheckUtilizaImpressaoEdoc || !CheckUtilizaImpressaoEdoc->checked()) return {};
    // Index -1 is no choice, and index 0, the first entry, stands for the gateway's default
    // printer. With the list "A;B;C", choosing A gives empty text and choosing B gives "B". The
    // order of the printers in the parameter therefore matters.
    if (ComboBoxImpressoras->itemIndex() <= 0) return {};
    return ComboBoxImpressoras->text();
}

// True in three cases: the box is not ticked, no printer is chosen, or the first entry is.
bool TF_eDoc::impressoraPadraoEDoc() const { return impressoraSelecionada().empty(); }

// One answer serves the whole selection: a single note with a different taxable unit turns the
// switch on for all of them. It has to be sent after the selection is made and before the first
// document is rendered. An exception here stops the note run before anything goes out, and the
// facade logs it.
void TF_eDoc::configurarUnidadeTributada() {
    auto q = framework::ConsultaModulo(kSqlUnidadeTributada, "Q_UnidadeTributada");
    q->open();
    const bool imprimir = !q->isEmpty() || Funcoes::NomeParametros() == "KMLNORD";
    q->close();
    cliente().validaException(cliente().imprimirUnidadeTributada(imprimir));
}

// ---- Print -------------------------------------------------------------------------------------

void TF_eDoc::btnImprimeClick(ui::Component*) { imprimeFacade(); }
void TF_eDoc::btnPreviewClick(ui::Component*) { previewFacade(); }

namespace {

void imprimeMDFe(TF_eDoc& t, db::DataSet& sel) {
    Saida s;
    for (sel.first(); !sel.eof(); sel.next()) {
        const std::string situacao = campos::textoAparado(sel, "SITUACAO_MDFE");
        // FORMA_EMISSAO is a constant 1 in kSqlMDFeSelecionado, so for these rows the situation
        // alone decides: "E", "A" and "C" are printed and any other is refused.
        if (situacao != "E" && situacao != "A" && situacao != "C" && campos::inteiro(sel, "FORMA_EMISSAO", 1) == 1) {
            s.recusados.push_back(campos::textoAparado(sel, "NUMERO_MDFE"));
            continue;
        }
        // An exception here leaves the loop: the remaining documents are not sent and
        // mensagemFinal is not reached. imprimeFacade does not catch it for this page, so it goes
        // on to the caller.
        t.cliente().validaException(t.cliente().imprimeNaImpressora(
            TipoDocumento::MDFe, campos::textoAparado(sel, "CHAVE_ACESSO"), t.impressoraSelecionada()));
        s.impresso = true;
    }
    mensagemFinal(s);
}

void imprimeCTe(TF_eDoc& t, db::DataSet& sel) {
    Saida s;
    for (sel.first(); !sel.eof(); sel.next()) {
        const std::string situacao = campos::textoAparado(sel, "SITUACAO");
        // Unlike the MDF-e, "E" is not accepted here: a CT-e in that situation with form 1 is
        // refused, while with another form it is printed whatever its situation.
        if (situacao != "A" && situacao != "C" && campos::inteiro(sel, "FORMA_EMISSAO", 1) == 1) {
            s.recusados.push_back(campos::textoAparado(sel, "NUMERO_DOCUMENTO"));
            continue;
        }
        // The printer name is left empty on purpose of this call's form, so the user's choice in
        // the list has no effect on a CT-e.
        t.cliente().validaException(t.cliente().imprimeNaImpressora(
            TipoDocumento::CTe, campos::textoAparado(sel, "CHAVE_ACESSO"), std::string()));
        s.impresso = true;
    }
    mensagemFinal(s);
}

// One note on the gateway's printer; false (and a red line) when the gateway refuses it.
bool imprimeNotaNaImpressora(TF_eDoc& t, db::DataSet& sel, bool nfse) {
    const std::string numero = campos::textoAparado(sel, "NUMERO_DOCUMENTO");
    const std::string chave = campos::textoAparado(sel, "CHAVE_ACESSO");
    // An error reply and an exception end the same way, as a red line and false, so one bad note
    // does not stop the others in imprimeNotas.
    try {
        std::string r;
        if (nfse) {
            // The same identification as in consultaPdfNFSe, but the ending asks for one copy on a
            // printer (Url=0) instead of the address of a PDF (url=1). The printer is empty when
            // the default one is meant.
            ParametrosURL q("?NomeCidade=");
            q.valor(campos::textoAparado(t.cliente().Q_Parametros, "CIDADE"))
                .literal("&NumRPS=")
                .valor(numero)
                .literal("&SerieRPS=")
                .valor(campos::textoAparado(sel, "SERIE"))
                .literal("&ChaveNota=")
                .valor(chave)
                .literal("&Impressora=")
                .valor(t.impressoraSelecionada())
                .literal("&ModoImpressao=Impressora&quantidade=1&Url=0");
            r = t.cliente().imprime(TipoDocumento::NFSe, q);
        } else {
            r = t.cliente().imprimeNaImpressora(TipoDocumento::NFe, chave, t.impressoraSelecionada());
        }
        // True means that the reply is an error. Its text passes through ocultaSenha before it
        // reaches the visible log.
        if (t.cliente().validaExceptionSemRetornarExcecao(r)) {
            t.exibirLog(falhaDoDocumento(numero, t.cliente().ocultaSenha(
                                                     ClienteEDoc::MensagemExcecao(r, t.cliente().delimitador()))),
                        ui::clRed);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        t.exibirLog(falhaDoDocumento(numero, e.what()), ui::clRed);
        return false;
    }
}

void imprimeNotas(TF_eDoc& t) {
    const bool nfse = t.PageControl1->activePage() == t.TabSheetNFSe;
    // Key 5 collects the cancelled notes for the stamped report. Without this, notes of an earlier
    // print or preview would come out with it.
    Funcoes::LimpaClausulaIn(5);
    db::Query* sel = nfse ? t.selecionarNFSe() : t.selecionarNFe();
    if (sel->isEmpty()) {
        ui::messageDlg(kNenhumSelecionado, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        return;
    }
    t.configurarUnidadeTributada();
    Saida s;
    std::vector<std::string> arquivos;
    bool tarjados = false;
    for (sel->first(); !sel->eof(); sel->next()) {
        const std::string situacao = campos::textoAparado(*sel, "SITUACAO");
        const std::string numero = campos::textoAparado(*sel, "NUMERO_DOCUMENTO");
        // Form 1 needs situation "A" to reach the gateway; another form goes there whatever its
        // situation. With form 1, a "C" note with NFE_TARJA_CANCELADA 1 goes to the stamped
        // report, and a "C" note with 0 is refused, as is any other situation.
        if (situacao != "A" && campos::inteiro(*sel, "FORMA_EMISSAO", 1) == 1) {
            if (situacao == "C" && campos::inteiro(*sel, "NFE_TARJA_CANCELADA", 0) == 1) {
                Funcoes::InsereClausulaIn(5, sel->fieldByName("ID_NOTA_FISCAL").value());
                tarjados = true;
            } else {
                s.recusados.push_back(numero);
            }
        } else if (campos::inteiro(*sel, "IMPRIME_DOCUMENTO_PDF", 0) == 0) {
            // With IMPRIME_DOCUMENTO_PDF at 0 the gateway prints the note itself. Otherwise its
            // PDF is collected here, and the merged file goes to the local default printer after
            // the loop.
            if (imprimeNotaNaImpressora(t, *sel, nfse)) s.impresso = true;
        } else {
            try {
                arquivos.push_back(baixaNota(t, *sel, nfse));
            } catch (const std::exception& e) {
                t.exibirLog("Falha ao baixar o PDF do documento " + numero + ": " + e.what(), ui::clRed);
            }
        }
        // Lets the log lines appear while a long selection runs; the buttons are off meanwhile,
        // through BotoesDesligados.
        ui::application().processMessages();
    }
    if (!arquivos.empty()) {
        const std::string junto = juntaArquivos(t, arquivos, "Danfe");
        if (t.imprimeArquivo && !t.imprimeArquivo(junto))
            t.exibirLog("Não foi possível enviar o arquivo " + junto + " para a impressora padrão.", ui::clRed);
        else
            s.impresso = true;
    }
    // The cancelled notes' stamped report goes out before the closing
    // message, which only then may count it as printed.
    if (tarjados && t.conferencia().reabreNFe()) {
        try {
            // The titles are set before each print, since an earlier preview may have left
            // "Conferência" in the same report.
            t.conferencia().titulos("Documento", " ", "Cancelado");
            t.imprimeRelatorio(t.conferencia().Relatorio);
            s.impresso = true;
        } catch (const std::exception& e) {
            t.exibirLog(std::string("Não foi possível imprimir o relatório das notas canceladas: ") + e.what(),
                        ui::clRed);
        }
    }
    mensagemFinal(s);
}

} // namespace

// MDF-e and CT-e are selected and tested for emptiness here, while imprimeNotas does both for the
// two note pages. Only that last branch is inside a try; an exception of the first two leaves the
// method, with the buttons switched on again on the way.
void TF_eDoc::imprimeFacade() {
    BotoesDesligados b(*this);
    if (abaMDFeAtiva()) {
        db::Query* sel = selecionarMDFeSaida();
        if (sel->isEmpty()) {
            ui::messageDlg(kNenhumSelecionado, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
            return;
        }
        imprimeMDFe(*this, *sel);
        return;
    }
    if (abaCTeAtiva()) {
        db::Query* sel = selecionarCTe();
        if (sel->isEmpty()) {
            ui::messageDlg(kNenhumSelecionado, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
            return;
        }
        imprimeCTe(*this, *sel);
        return;
    }
    // A failure of the note branch ends it with its reason in the log.
    try {
        imprimeNotas(*this);
    } catch (const std::exception& e) {
        exibirLog(e.what(), ui::clRed);
    }
}

// ---- Previews ----------------------------------------------------------------------------------

void TF_eDoc::previewFacade() {
    // Declared outside the try, so the buttons come back after a failure has been logged.
    BotoesDesligados b(*this);
    try {
        if (abaCTeAtiva())
            previewCTe();
        else if (abaMDFeAtiva())
            previewMDFe();
        else if (abaNFSeAtiva())
            previewNFSe();
        else
            previewNFe();
    } catch (const std::exception& e) {
        exibirLog(e.what(), ui::clRed);
    }
}

namespace {

// The notes of the selection: those without an authorised image go to key 5,
// the others are downloaded and merged into "Danfe", which is opened; then the
// conference step (also after a failure of the downloads).
void previewNotas(TF_eDoc& t, db::Query& sel, bool nfse) {
    std::vector<std::string> arquivos;
    // These keep the values of the last note read, because the conference step runs when the loop
    // has already moved on from it.
    std::string ultimaSituacao;
    int ultimaTarja = 0;
    // Kept as a lambda because it runs on both ways out, after a normal loop and after an
    // exception. It shows nothing when the query over key 5 has no report to give.
    auto conferencia = [&] {
        ConferenciaEDoc& c = t.conferencia();
        if (!(nfse ? c.reabreNFSe() : c.reabreNFe())) return;
        const std::string situacao =
            nfse ? campos::textoAparado(*c.Q_DanfeConferenciaNFSe, "SITUACAO") : ultimaSituacao;
        const int tarja = nfse ? campos::inteiro(sel, "NFE_TARJA_CANCELADA", 0) : ultimaTarja;
        // A cancelled note without the stamp option gets this warning instead of a report. With
        // the option on, the NF-e report is shown under the "Cancelado" title.
        if (tarja == 0 && situacao == "C") {
            ui::messageDlg("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!",
                           ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
            return;
        }
        if (nfse) {
            mostraRelatorio(t, c.RelatorioNFSe);
        } else {
            if (situacao == "C")
                c.titulos("Documento", " ", "Cancelado");
            else
                c.titulos("Documento", "para", "Conferência");
            mostraRelatorio(t, c.Relatorio);
        }
    };
    try {
        for (sel.first(); !sel.eof(); sel.next()) {
            ultimaSituacao = campos::textoAparado(sel, "SITUACAO");
            ultimaTarja = campos::inteiro(sel, "NFE_TARJA_CANCELADA", 0);
            const std::string numero = campos::textoAparado(sel, "NUMERO_DOCUMENTO");
            // Nothing is refused in a preview: what imprimeNotas would refuse goes to key 5 and is
            // shown as a conference report. A note with situation "C" and form 1 goes there too,
            // whatever its stamp option.
            if (ultimaSituacao != "A" && campos::inteiro(sel, "FORMA_EMISSAO", 1) == 1) {
                Funcoes::InsereClausulaIn(5, sel.fieldByName("ID_NOTA_FISCAL").value());
            } else {
                t.exibirLog(std::string(nfse ? "Realizando download da NFS-e " : "Realizando download da NF-e ") +
                                numero + " ...",
                            ui::clBlack);
                try {
                    arquivos.push_back(baixaNota(t, sel, nfse));
                } catch (const std::exception& e) {
                    t.exibirLog("Falha ao baixar o PDF do documento " + numero + ": " + e.what(), ui::clRed);
                }
            }
            ui::application().processMessages();
        }
        if (!arquivos.empty()) {
            const std::string junto = juntaArquivos(t, arquivos, "Danfe");
            t.exibirLog("Donwload realizado com sucesso, abrindo arquivo ...", ui::clBlack);
            abreOuAvisa(t, junto);
        }
    } catch (...) {
        // The notes already put in key 5 are still shown, and then the original exception goes on
        // to previewFacade, which logs it.
        conferencia();
        throw;
    }
    conferencia();
}

} // namespace

void TF_eDoc::previewNFe() {
    exibirLog("Buscando documentos eletrônicos...", ui::clBlack);
    Funcoes::LimpaClausulaIn(5);
    db::Query* sel = selecionarNFe();
    if (sel->isEmpty()) {
        ui::messageDlg(kNenhumSelecionado, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        return;
    }
    // Comes after the selection, as its query reads key 1. previewNFSe does not send this switch.
    configurarUnidadeTributada();
    previewNotas(*this, *sel, false);
}

void TF_eDoc::previewNFSe() {
    exibirLog("Buscando documentos eletrônicos...", ui::clBlack);
    Funcoes::LimpaClausulaIn(5);
    db::Query* sel = selecionarNFSe();
    if (sel->isEmpty()) {
        ui::messageDlg(kNenhumSelecionado, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        return;
    }
    previewNotas(*this, *sel, true);
}

void TF_eDoc::previewCTe() {
    // Two groups are collected for the conference, key 5 for ordinary CT-e and key 25 for those
    // with CTE_MANUAL set. Both must start empty, or documents of an earlier preview would return.
    Funcoes::LimpaClausulaIn(5);
    Funcoes::LimpaClausulaIn(25);
    db::Query* sel = selecionarCTe();
    if (sel->isEmpty()) {
        ui::messageDlg(kNenhumSelecionado, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        return;
    }
    std::vector<std::string> arquivos;
    for (sel->first(); !sel->eof(); sel->next()) {
        const std::string situacao = campos::textoAparado(*sel, "SITUACAO");
        // The gateway's PDF is fetched for "A", for "C" and for form 5 in any situation. Any other
        // CT-e with form 1, for example, goes to key 25 when CTE_MANUAL is 1 and to key 5 when it
        // is 0.
        if (situacao != "A" && situacao != "C" && campos::inteiro(*sel, "FORMA_EMISSAO", 1) != 5) {
            Funcoes::InsereClausulaIn(campos::inteiro(*sel, "CTE_MANUAL", 0) != 0 ? 25 : 5,
                                      sel->fieldByName("ID_CTE").value());
            continue;
        }
        const std::string chave = campos::textoAparado(*sel, "CHAVE_ACESSO");
        // Not caught per document: the first failure ends the preview, and previewFacade logs the
        // reason.
        arquivos.push_back(
            baixarPdfDocumento(TipoDocumento::CTe, nomeDaChave(chave), consultaPdfChave(chave, "&url=1")));
    }
    if (!arquivos.empty()) abreOuAvisa(*this, juntaArquivos(*this, arquivos, "Dactes"));
    // The conference is a function that may not be set. When it is, it gets both keys, even one to
    // which nothing was added.
    if (conferencia().conferenciaCTe) {
        conferencia().conferenciaCTe(5);
        conferencia().conferenciaCTe(25);
    }
}

void TF_eDoc::previewMDFe() {
    db::Query* sel = selecionarMDFeSaida();
    if (sel->isEmpty()) {
        ui::messageDlg(kNenhumSelecionado, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        return;
    }
    Saida s;
    std::vector<std::string> arquivos;
    for (sel->first(); !sel->eof(); sel->next()) {
        const std::string situacao = campos::textoAparado(*sel, "SITUACAO_MDFE");
        if (situacao != "E" && situacao != "A" && situacao != "C" && campos::inteiro(*sel, "FORMA_EMISSAO", 1) == 1) {
            s.recusados.push_back(campos::textoAparado(*sel, "NUMERO_MDFE"));
            continue;
        }
        const std::string chave = campos::textoAparado(*sel, "CHAVE_ACESSO");
        arquivos.push_back(
            baixarPdfDocumento(TipoDocumento::MDFe, nomeDaChave(chave), consultaPdfChave(chave, "&Url=1")));
        // Makes mensagemRecusados add its sentence about the other selected documents when some
        // were refused and some were fetched.
        s.impresso = true;
    }
    // A preview tells of refused documents only.
    if (!s.recusados.empty()) mensagemRecusados(s);
    if (!arquivos.empty()) abreOuAvisa(*this, juntaArquivos(*this, arquivos, "MDFe"));
}

// ---- Preferences -------------------------------------------------------------------------------

void TF_eDoc::carregarImpressoras(const std::string& lista, const std::string& preferida) {
    ui::Strings& itens = ComboBoxImpressoras->items();
    itens.clear();
    std::size_t inicio = 0;
    // The comparison includes the end of the text, so the last name needs no semicolon. For "A;B"
    // the starts are 0 and 2, and the next one, 4, is past the length 3 and ends the loop. An
    // empty list makes one pass and adds nothing, and the gap in "A;;B" is skipped.
    while (inicio <= lista.size()) {
        std::size_t fim = lista.find(';', inicio);
        if (fim == std::string::npos) fim = lista.size();
        const std::string nome = core::trim(lista.substr(inicio, fim - inicio));
        if (!nome.empty()) itens.add(nome);
        inicio = fim + 1;
    }
    // The first entry is the fallback, also for a stored printer that is no longer in the list; an
    // empty list gets -1. If a name occurs twice, the later one is chosen.
    int escolhida = itens.count() > 0 ? 0 : -1;
    for (int i = 0; i < itens.count(); ++i)
        if (itens[i] == core::trim(preferida)) escolhida = i;
    ComboBoxImpressoras->setItemIndex(escolhida);
}

void TF_eDoc::carregarPreferenciasImpressao() {
    ComboBoxImpressoras->items().clear();
    // Cleared before reading, so that a failed query leaves "no row, switch off" and not the
    // values of an earlier load. After the red line the controls are still set from these.
    preferenciaImpressao = {};
    try {
        auto entidade = framework::ConsultaModulo(kSqlEntidadeUsuario, "Q_EntidadeUsuario");
        entidade->open();
        if (!entidade->isEmpty()) preferenciaImpressao.entidade = entidade->field(0).value();
        Q_UsuarioPreferencias->close();
        Q_UsuarioPreferencias->open();
        if (!Q_UsuarioPreferencias->isEmpty()) {
            preferenciaImpressao.existe = true;
            preferenciaImpressao.utiliza = campos::inteiro(*Q_UsuarioPreferencias, "UTILIZA_IMPRESSAO_EDOC", 0);
            preferenciaImpressao.impressora = campos::textoAparado(*Q_UsuarioPreferencias, "IMPRESSORA");
        }
        Q_UsuarioPreferencias->close();
    } catch (const std::exception& e) {
        exibirLog("Não foi possível ler as preferências de impressão: " + std::string(e.what()), ui::clRed);
    }
    // Without a row, or with the switch off, the list stays hidden.
    const int utiliza = preferenciaImpressao.utiliza;
    // Setting the box may run its click handler, which writes to preferenciaImpressao.utiliza; the
    // copy taken above puts back the value that was read.
    CheckUtilizaImpressaoEdoc->setChecked(utiliza != 0);
    preferenciaImpressao.utiliza = utiliza;
    // Called directly so that the list is filled or hidden even when the box already had this
    // state and raised no click.
    CheckUtilizaImpressaoEdocClick(CheckUtilizaImpressaoEdoc);
}

void TF_eDoc::CheckUtilizaImpressaoEdocClick(ui::Component*) {
    if (CheckUtilizaImpressaoEdoc->checked()) {
        ComboBoxImpressoras->setVisible(true);
        // Only 0 becomes 1, so another nonzero value read from the row is kept. The list is then
        // rebuilt with the remembered printer selected.
        if (preferenciaImpressao.utiliza == 0) preferenciaImpressao.utiliza = 1;
        db::Query& p = cliente().Q_Parametros;
        carregarImpressoras(p.active() && !p.isEmpty() ? campos::textoAparado(p, "IMPRESSORAS_EDOC") : std::string(),
                            preferenciaImpressao.impressora);
    } else {
        // The remembered printer name is not touched here, so ticking the box again brings the
        // choice back. It is dropped only when the preferences are saved with the box off.
        ComboBoxImpressoras->items().clear();
        ComboBoxImpressoras->setVisible(false);
        preferenciaImpressao.utiliza = 0;
    }
}

void TF_eDoc::ComboBoxImpressorasCloseUp(ui::Component*) {
    // Kept in memory only; gravarPreferenciasImpressao writes it to the database.
    preferenciaImpressao.impressora = ComboBoxImpressoras->text();
}

void TF_eDoc::gravarPreferenciasImpressao() {
    PreferenciaImpressao& p = preferenciaImpressao;
    if (CheckUtilizaImpressaoEdoc->checked()) {
        if (p.utiliza == 0) p.utiliza = 1;
        // An empty list, for instance when the parameters name no printer, does not wipe out the
        // printer stored earlier.
        if (!ComboBoxImpressoras->text().empty()) p.impressora = ComboBoxImpressoras->text();
    } else {
        p.utiliza = 0;
        p.impressora.clear();
    }
    // The row belongs to the user's entity: a user who is no employee has none to keep.
    if (p.entidade.isNull()) return;
    try {
        db::Transaction t(db::Database::byName(framework::kConexaoModulo), db::Transaction::Mode::Take);
        // Both statements use the same three parameter names, so the assignments below serve
        // either one.
        auto q = framework::ConsultaModulo(
            p.existe ? "UPDATE VELTA.USUARIO_PREFERENCIAS SET UTILIZA_IMPRESSAO_EDOC = :UTILIZA,\n"
                       "       IMPRESSORA = :IMPRESSORA\n"
                       " WHERE ID_ENTIDADE = :ID_ENTIDADE"
                     : "INSERT INTO VELTA.USUARIO_PREFERENCIAS (ID_USUARIO_PREFERENCIAS,\n"
                       "       UTILIZA_IMPRESSAO_EDOC, IMPRESSORA, ID_ENTIDADE)\n"
                       "VALUES (VELTA.SQ_USUARIO_PREFERENCIAS.NEXTVAL, :UTILIZA, :IMPRESSORA, :ID_ENTIDADE)",
            "UPD_UsuarioPreferencias");
        q->paramByName("UTILIZA").setValue(core::Variant(p.utiliza));
        // No printer is stored as null instead of as empty text.
        q->paramByName("IMPRESSORA").setValue(p.impressora.empty() ? core::Variant() : core::Variant(p.impressora));
        q->paramByName("ID_ENTIDADE").setValue(p.entidade);
        q->execSQL();
        t.commit();
        // Set only after the commit: the next save then updates the row instead of inserting a
        // second one, while a failed insert is tried again as an insert.
        p.existe = true;
    } catch (const std::exception& e) {
        exibirLog("Não foi possível gravar as preferências de impressão: " + std::string(e.what()), ui::clRed);
    }
}
