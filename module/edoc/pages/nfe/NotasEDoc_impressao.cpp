// What the note pages of the e-document screen share about their outputs:
// the print ("Imprime") and preview ("Preview") of the selected NF-e or
// NFS-e and the gateway's tributary-unit switch.
//
// Authorised notes (and notes of a contingency form) are rendered by the
// gateway: printed on a printer it manages, or answered as the address of a
// PDF that is downloaded, checked and merged. The others are shown in the
// conference reports of ConferenciaEDoc.
#include "edoc/pages/nfe/NotasEDoc.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "edoc/pages/KitSaida.h"
#include "edoc/pages/nfe/ConferenciaEDoc.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"

using ClienteEDoc::ParametrosURL;
using ClienteEDoc::TipoDocumento;
using EDoc::NotasEDoc;
using namespace EDocPagina;

namespace {

// Gives one row when at least one item of the notes under key 1 has a tributary unit that differs
// from its commercial unit, and no row otherwise. NVL matters for items without a commercial unit:
// 'KG' against null would be unknown and drop the item, while 'KG' against ' ' counts as
// different.
const char* const kSqlUnidadeTributada =
    "SELECT DISTINCT 1 FROM VELTA_NFE.NOTA_FISCAL N\n"
    "  JOIN VELTA_NFE.ITEM_NOTA I ON I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    " WHERE I.UNIDADE_TRIBUTAVEL IS NOT NULL AND I.UNIDADE_TRIBUTAVEL <> NVL(I.UNIDADE, ' ')\n"
    "   AND N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 1)";

// The text of a gateway failure for the log (the reply's message, or the error).
std::string falhaDoDocumento(const std::string& numero, const std::string& motivo) {
    return "Documento " + numero + " não impresso: " + motivo;
}

// What the note outputs take: the screen's port (its log, viewer, opener and
// the gateway) and the notes' conference reports.
struct SaidaNotas {
    // The opener captures the screen itself and not this struct, so it stays valid if the struct
    // is copied. The struct owns nothing else: notas and tela must outlive it.
    explicit SaidaNotas(NotasEDoc& n)
        : notas(n), tela(n.tela), abreArquivo([&t = n.tela](const std::string& a) { return t.abrirArquivo(a); }) {}
    NotasEDoc& notas;
    EDoc::TelaEDoc& tela;
    std::function<bool(const std::string&)> abreArquivo;
    ConferenciaEDoc& conferencia() { return notas.conferencia(); }
    void mostrarRelatorio(report::Report& r) { tela.mostrarRelatorio(r); }
    void exibirLog(const std::string& texto, ui::Color cor) { tela.exibirLog(texto, cor); }
    ClienteEDoc::ClienteManagerEDoc& cliente() { return tela.cliente(); }
    std::string impressoraSelecionada() const { return tela.impressoraSelecionada(); }
};

std::string juntaArquivos(SaidaNotas& t, const std::vector<std::string>& arquivos, const std::string& prefixo) {
    return EDocPagina::juntaArquivos(t.tela, arquivos, prefixo);
}

// literal adds fixed pieces of the query and valor the variable ones, so a value is never written
// into a literal. The "url=1" request is the one used for downloads; printing an NFS-e on the
// gateway's printer sends "Url=0".
ParametrosURL consultaPdfNFe(const std::string& chave) {
    ParametrosURL q("?ChaveNota=");
    q.valor(chave).literal("&url=1&ModoImpressao=PDF");
    return q;
}

ParametrosURL consultaPdfNFSe(SaidaNotas& t, const std::string& numero, const std::string& serie,
                              const std::string& chave) {
    ParametrosURL q("?NomeCidade=");
    // The city comes from the company parameters and not from the note, whereas number, series and
    // key are those of the row.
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

// The PDF of a note of the NF-e page (key) or the NFS-e page (number).
std::string baixaNota(SaidaNotas& t, db::DataSet& sel, bool nfse) {
    // The file name follows the kind of note: the number for an NFS-e, the access key for an NF-e.
    // A failed download is not caught here; both callers catch it for each note, so the others go
    // on.
    const std::string numero = campos::textoAparado(sel, "NUMERO_DOCUMENTO");
    const std::string chave = campos::textoAparado(sel, "CHAVE_ACESSO");
    if (nfse)
        return t.tela.baixarPdfDocumento(TipoDocumento::NFSe, nomeDoNumero(numero),
                                         consultaPdfNFSe(t, numero, campos::textoAparado(sel, "SERIE"), chave));
    return t.tela.baixarPdfDocumento(TipoDocumento::NFe, nomeDaChave(chave), consultaPdfNFe(chave));
}

// One note on the gateway's printer; false (and a red line) when the gateway refuses it.
bool imprimeNotaNaImpressora(SaidaNotas& t, db::DataSet& sel, bool nfse) {
    const std::string numero = campos::textoAparado(sel, "NUMERO_DOCUMENTO");
    const std::string chave = campos::textoAparado(sel, "CHAVE_ACESSO");
    try {
        std::string r;
        if (nfse) {
            // The NFS-e has to spell out the whole request, with printer, mode and one copy, while
            // the NF-e needs only its key and the printer.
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
        // The gateway can report a failure inside an ordinary reply, without throwing. This test
        // and the catch below bring both cases to the same result: a red line and false, after
        // which the caller goes on to the next note.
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

// Sorts the selected notes into four outcomes: printed by the gateway at once, downloaded to be
// merged and printed together, gathered under key 5 for the stamped report, or refused. Results
// collect in one Saida, which the closing message reads, so the merged file and the report must be
// dealt with before it.
void imprimeNotas(SaidaNotas& t, const std::function<db::Query*()>& seleciona, bool nfse) {
    // Key 5 collects the notes for the conference report; without clearing it first, those of an
    // earlier print or preview would still be there.
    Funcoes::LimpaClausulaIn(5);
    db::Query* sel = seleciona();
    if (sel->isEmpty()) {
        ui::messageDlg(kNenhumSelecionado, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        return;
    }
    t.notas.configurarUnidadeTributada();
    Saida s;
    std::vector<std::string> arquivos;
    bool tarjados = false;
    for (sel->first(); !sel->eof(); sel->next()) {
        const std::string situacao = campos::textoAparado(*sel, "SITUACAO");
        const std::string numero = campos::textoAparado(*sel, "NUMERO_DOCUMENTO");
        // A normal-emission note (FORMA_EMISSAO 1) that is not authorised cannot go to the
        // gateway. With SITUACAO "C" and NFE_TARJA_CANCELADA 1 it joins the report, with 0 it is
        // refused. With FORMA_EMISSAO 2 the same note goes on to the gateway branches, whatever
        // its situation.
        if (situacao != "A" && campos::inteiro(*sel, "FORMA_EMISSAO", 1) == 1) {
            if (situacao == "C" && campos::inteiro(*sel, "NFE_TARJA_CANCELADA", 0) == 1) {
                Funcoes::InsereClausulaIn(5, sel->fieldByName("ID_NOTA_FISCAL").value());
                tarjados = true;
            } else {
                s.recusados.push_back(numero);
            }
        } else if (campos::inteiro(*sel, "IMPRIME_DOCUMENTO_PDF", 0) == 0) {
            // The flag is only ever raised, so one refused note does not undo the success of
            // another.
            if (imprimeNotaNaImpressora(t, *sel, nfse)) s.impresso = true;
        } else {
            // The catch is inside the loop so that a failed download costs only its own note; the
            // files already collected are still merged and printed.
            try {
                arquivos.push_back(baixaNota(t, *sel, nfse));
            } catch (const std::exception& e) {
                t.exibirLog("Falha ao baixar o PDF do documento " + numero + ": " + e.what(), ui::clRed);
            }
        }
        // Lets the window repaint and show the log lines between notes, since the whole loop runs
        // on the interface thread.
        ui::application().processMessages();
    }
    if (!arquivos.empty()) {
        // Merging first sends one file to the default printer instead of one for every note.
        const std::string junto = juntaArquivos(t, arquivos, "Danfe");
        if (!t.tela.imprimirArquivo(junto))
            t.exibirLog("Não foi possível enviar o arquivo " + junto + " para a impressora padrão.", ui::clRed);
        else
            s.impresso = true;
    }
    // The cancelled notes' stamped report goes out before the closing
    // message, which only then may count it as printed.
    if (tarjados && t.conferencia().reabreNFe()) {
        // Has its own catch so that a failing report does not skip the closing message, which
        // still has to tell about the notes printed or refused above.
        try {
            // The report object is kept between calls, so its titles are set before each use;
            // otherwise those of an earlier preview would remain.
            t.conferencia().titulos("Documento", " ", "Cancelado");
            t.tela.imprimirRelatorio(t.conferencia().Relatorio);
            s.impresso = true;
        } catch (const std::exception& e) {
            t.exibirLog(std::string("Não foi possível imprimir o relatório das notas canceladas: ") + e.what(),
                        ui::clRed);
        }
    }
    mensagemFinal(s);
}

// The notes of the selection: those without an authorised image go to key 5,
// the others are downloaded and merged into "Danfe", which is opened; then the
// conference step (also after a failure of the downloads).
void previewNotas(SaidaNotas& t, db::Query& sel, bool nfse) {
    std::vector<std::string> arquivos;
    // Kept outside the loop because the conference step runs after it, when the cursor has passed
    // the last row. For NF-e they hold the values of the last row walked.
    std::string ultimaSituacao;
    int ultimaTarja = 0;
    // Shared by the normal end and the failure path. It stops silently when the report query does
    // not reopen.
    auto conferencia = [&] {
        ConferenciaEDoc& c = t.conferencia();
        if (!(nfse ? c.reabreNFSe() : c.reabreNFe())) return;
        const std::string situacao =
            nfse ? campos::textoAparado(*c.Q_DanfeConferenciaNFSe, "SITUACAO") : ultimaSituacao;
        const int tarja = nfse ? campos::inteiro(sel, "NFE_TARJA_CANCELADA", 0) : ultimaTarja;
        // A cancelled note is shown only if its stamp switch is set: "C" with 0 gives the warning,
        // "C" with 1 opens the NF-e report titled "Cancelado".
        if (tarja == 0 && situacao == "C") {
            ui::messageDlg("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!",
                           ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
            return;
        }
        if (nfse) {
            t.mostrarRelatorio(c.RelatorioNFSe);
        } else {
            if (situacao == "C")
                c.titulos("Documento", " ", "Cancelado");
            else
                c.titulos("Documento", "para", "Conferência");
            t.mostrarRelatorio(c.Relatorio);
        }
    };
    try {
        for (sel.first(); !sel.eof(); sel.next()) {
            ultimaSituacao = campos::textoAparado(sel, "SITUACAO");
            ultimaTarja = campos::inteiro(sel, "NFE_TARJA_CANCELADA", 0);
            const std::string numero = campos::textoAparado(sel, "NUMERO_DOCUMENTO");
            // The same test as in the print, but here nothing is refused: each note that fails it
            // goes to key 5, and the conference step decides what is shown.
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
        // When nothing was downloaded, no file is opened and only the conference step follows.
        if (!arquivos.empty()) {
            const std::string junto = juntaArquivos(t, arquivos, "Danfe");
            t.exibirLog("Donwload realizado com sucesso, abrindo arquivo ...", ui::clBlack);
            EDocPagina::abreOuAvisa(t.tela, junto);
        }
    } catch (...) {
        // The rethrow passes the original failure on to NotasEDoc::preview, which logs it after
        // the conference has been shown.
        conferencia();
        throw;
    }
    conferencia();
}

} // namespace

namespace EDoc {

// The same object serves every later call, so its reports keep their state between outputs. It is
// created here, where ConferenciaEDoc is a complete type; the header only declares it.
ConferenciaEDoc& NotasEDoc::conferencia() {
    if (!conferencia_) conferencia_ = std::make_shared<ConferenciaEDoc>();
    return *conferencia_;
}

void NotasEDoc::configurarUnidadeTributada() {
    auto q = framework::ConsultaModulo(kSqlUnidadeTributada, "Q_UnidadeTributada");
    q->open();
    // The unit is printed when a note needs it, or in any case for the parameter name KMLNORD. The
    // answer is sent even when it is false, so a setting left by an earlier output does not carry
    // over.
    const bool imprimir = !q->isEmpty() || Funcoes::NomeParametros() == "KMLNORD";
    q->close();
    tela.cliente().validaException(tela.cliente().imprimirUnidadeTributada(imprimir));
}

// The button guard stands outside the try, so it is still alive while a failure is being logged.
// No std::exception leaves this method.
void NotasEDoc::imprimir(const std::function<db::Query*()>& seleciona, bool nfse) {
    BotoesDesligados b(tela);
    // A failure ends the print with its reason in the log.
    try {
        SaidaNotas t(*this);
        imprimeNotas(t, seleciona, nfse);
    } catch (const std::exception& e) {
        tela.exibirLog(e.what(), ui::clRed);
    }
}

void NotasEDoc::preview(const std::function<db::Query*()>& seleciona, bool nfse) {
    BotoesDesligados b(tela);
    try {
        tela.exibirLog("Buscando documentos eletrônicos...", ui::clBlack);
        // Cleared before the selection runs and before previewNotas adds to it, so that the report
        // shows only notes of this preview.
        Funcoes::LimpaClausulaIn(5);
        db::Query* sel = seleciona();
        if (sel->isEmpty()) {
            ui::messageDlg(kNenhumSelecionado, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
            return;
        }
        // Set only for NF-e here, while the print sets it for both kinds. It comes after the empty
        // check, so an empty selection sends nothing to the gateway.
        if (!nfse) configurarUnidadeTributada();
        SaidaNotas t(*this);
        previewNotas(t, *sel, nfse);
    } catch (const std::exception& e) {
        tela.exibirLog(e.what(), ui::clRed);
    }
}

} // namespace EDoc
