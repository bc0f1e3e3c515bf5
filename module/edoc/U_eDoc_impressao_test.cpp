// The print and preview buttons of the e-document screen on the fixture
// database, under the scripted backend, against the stand-in gateway serving
// real PDFs: the states a note is printed in, the PDF route and its merge, the
// gateway's refusals and bad downloads, the conference report, the tributary
// unit and the user's gateway printer.
#include "edoc/U_eDoc.h"
#include "edoc/pages/romaneio/PaginaRomaneio.h"
#include "edoc/pages/nfse/PaginaNFSe.h"
#include "edoc/pages/nfe/NotasEDoc.h"
#include "edoc/pages/cte/CTeEDoc.h"
#include "edoc/pages/mdfe/PaginaMDFe.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/errors.h"
#include "edoc/U_eDocNFeTela.h"
#include "edoc/pages/nfe/ConferenciaEDoc.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "framework/ConsultaModulo.h"
#include "framework/U_Preview.h"
#include "framework/testing/BancoTeste.h"
#include "io/process.h"
#include "report/output.h"
#include "routines/FuncoesInterface.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"

namespace {

using ClienteEDoc::testing::DocumentoFalso;
using ClienteEDoc::testing::Falha;
using ClienteEDoc::testing::ManagerEDocFalso;
using ClienteEDoc::testing::RequisicaoRecebida;
using ClienteEDoc::testing::Resposta;
using core::Variant;
using suitedb::testing::NotaCriada;

namespace fs = std::filesystem;

constexpr const char* kSenha = "Gw#Teste1";

// A one-page PDF whose text is `texto`.
std::string pdfCom(const std::string& texto) {
    // The report is rendered in memory and its bytes are returned as a string, the form in which
    // the gateway takes a file's content.
    report::Report r;
    auto& l = r.detail().add<report::Label>();
    l.caption = texto;
    l.width = 400;
    const std::vector<std::uint8_t> bytes = report::renderPdf(r.prepare());
    return std::string(bytes.begin(), bytes.end());
}

// Extracts the text by running pdftotext into a side file that is then deleted. A failed run gives
// an empty string, so a check that some text is absent should stand beside one that other text is
// present.
std::string textoDoPdf(const std::string& pdf) {
    const std::string txt = pdf + ".txt";
    if (io::runProcess("pdftotext", {"-layout", pdf, txt}) != 0) return {};
    std::ifstream in(txt);
    std::stringstream s;
    s << in.rdbuf();
    fs::remove(txt);
    return s.str();
}

// Each test gets its own database rows, gateway and temporary folder. The screen's outputs are
// replaced by recorders, so the tests judge what would have been opened or printed from abertos,
// impressos and relatorios.
class ImpressaoTeste : public framework::testing::TelaTeste {
protected:
    ImpressaoTeste() : fx(banco.database()) {
        // A temporary folder of this test's own: the user's private folder is made under it.
        const char* antes = std::getenv("TMPDIR");
        // The value is copied because a later setenv may invalidate the pointer from getenv. Empty
        // also stands for a variable that was not set, and TearDown then removes it.
        tmpAnterior = antes ? antes : "";
        // mkdtemp replaces the six X characters in place, which is why the path is kept in a
        // modifiable string.
        std::string modelo = (fs::temp_directory_path() / "velta-impressao-XXXXXX").string();
        if (::mkdtemp(modelo.data())) tmpProprio = modelo;
        ::setenv("TMPDIR", tmpProprio.c_str(), 1);
        // The gateway is configured and started before the parameter rows are written, because its
        // port goes into one of them.
        gateway.credenciais("GRUPO1", "edoc", kSenha);
        gateway.vencimentoCertificado("31/12/2099 23:59:59");
        gateway.iniciar();
        e = fx.empresa({.uf = "SP"});
        // This row must exist before interruptores runs, since that method updates it and does not
        // insert.
        banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE) VALUES (:1, 1)", {Variant(e)});
        // The printer list ' A ;;B' has stray blanks and an empty entry on purpose: the combo must
        // end up with two items, A and B.
        banco.executa("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, "
                      "EDOC_GRUPO, EDOC_SENHA, EDOC_DELIMITADOR, IMPRESSORAS_EDOC, EDOC_TEMPO_CONEXAO, "
                      "EDOC_TEMPO_LEITURA) VALUES (:1, 'edoc', '127.0.0.1', :2, 'GRUPO1', :3, '|', "
                      "' A ;;B', 1000, 2000)",
                      {Variant(e), Variant(gateway.porta()), Variant(kSenha)});
    }
    // Frees a screen that a test left open. Tests that free it themselves set tela to null, which
    // prevents a second free here. The environment is restored before the temporary folder is
    // deleted.
    void TearDown() override {
        if (tela) tela->free();
        if (tmpAnterior.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", tmpAnterior.c_str(), 1);
        if (!tmpProprio.empty()) fs::remove_all(tmpProprio);
    }

    // A note of the company in a state and a form; `pdf` 1 prints by PDF.
    // The gateway holds it (and its PDF) unless `conhecida` is false.
    NotaCriada nota(const char* situacao, int forma = 1, int tarja = 0, int pdf = 0, bool conhecida = true) {
        // The note is created as issued by the company itself (emitente 1) and in the requested
        // state; the form of issue is set by the update that follows.
        const NotaCriada n = fx.nota({.empresa = e, .nfe = true, .situacaoNfe = situacao, .emitente = 1});
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = :1 WHERE ID_NOTA_FISCAL = :2",
                      {Variant(forma), Variant(*n.nfe)});
        // The switches belong to the company and not to the note, so the latest call decides for
        // all its notes. After nota("A", 1, 0, 1) a plain nota("A") puts PDF back to 0 for both.
        interruptores(tarja, pdf);
        // When this is skipped the gateway has neither the document nor a PDF for the key, and a
        // print request for the note is answered with an error.
        if (conhecida) {
            DocumentoFalso d;
            d.tipo = "nfe";
            d.chave = n.chaveAcesso;
            d.situacao = "AUTORIZADA";
            gateway.documento(d);
            // The PDF carries the note's number in its text, which lets a test tell from a merged
            // file which notes went in and in what order.
            gateway.arquivo(n.chaveAcesso + ".pdf", pdfCom("DANFE DA NOTA " + numero(n)));
        }
        return n;
    }
    // The company's printing switches (its sales parameters); a negative value leaves Null.
    void interruptores(int tarja, int pdf) {
        // A negative argument is bound as an empty Variant, so -1 stores Null while 0 and 1 are
        // stored as they are.
        banco.executa("UPDATE VELTA_VEN.PARAMETROS SET NFE_TARJA_CANCELADA = :1, IMPRIME_DOCUMENTO_PDF = :2 "
                      "WHERE CODIGO_EMPRESA = :3",
                      {tarja < 0 ? Variant() : Variant(tarja), pdf < 0 ? Variant() : Variant(pdf), Variant(e)});
    }
    // The number is read back from the row, so the expected messages follow whatever number the
    // fixture gave the note.
    std::string numero(const NotaCriada& n) {
        return banco.valor("SELECT NUMERO_DOCUMENTO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                           {Variant(*n.nfe)})
            .toString();
    }

    // The screen prepared on the first note, with the file and printer outputs recorded.
    TF_eDoc& telaNaNota(const NotaCriada& n) {
        // createForm fills the global F_eDoc; the copy in tela is what TearDown checks and frees.
        ui::application().createForm(F_eDoc);
        tela = F_eDoc;
        // EXPECT is used because gtest's ASSERT macros need a function that returns void, and this
        // one returns a reference.
        EXPECT_TRUE(tela->preparaNFe(static_cast<int>(*n.nfe)));
        // The folder is known from here on; before telaNaNota runs, pastaPrivada is empty.
        pastaPrivada = tela->GetNomeDiretorioTemp();
        // Returning true tells the screen that the file was opened, so the success path goes on
        // without a viewer.
        tela->abreArquivo = [this](const std::string& a) {
            abertos.push_back(a);
            return true;
        };
        // As with opening, the path is recorded and success is reported, so no printer is needed.
        tela->imprimeArquivo = [this](const std::string& a) {
            impressos.push_back(a);
            return true;
        };
        // The report is exported to a PDF and read back as text, so the tests look at what would
        // be on paper. The file is overwritten by the next report, but its text has already been
        // kept.
        tela->imprimeRelatorio = [this](report::Report& r) {
            const std::string pdf = (fs::path(pastaPrivada) / "relatorio-impresso.pdf").string();
            report::exportPdf(r.prepare(), pdf);
            relatorios.push_back(textoDoPdf(pdf));
        };
        return *tela;
    }
    // The notes, all marked, on the shipping-list page (its grid selects them).
    void naLista(TF_eDoc& t, const std::vector<NotaCriada>& notas) {
        // Joins the ids with commas, for example "12, 15", to go straight into the IN list below.
        // The vector must not be empty, or the list would not be valid SQL.
        std::string ids;
        for (const NotaCriada& n : notas) ids += (ids.empty() ? "" : ", ") + std::to_string(*n.nfe);
        t.paginaRomaneio().Q_Romaneio->close();
        // The constant 1 as SEL marks every row. Rows come out by note id, so the order of the
        // vector passed in has no effect.
        t.paginaRomaneio().Q_Romaneio->setSql("SELECT NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO, NF.SERIE, NF.SITUACAO, "
                             "NF.CODIGO_EMPRESA, 'Não' REENTREGA, 1 SEL FROM VELTA_NFE.NOTA_FISCAL NF "
                             "WHERE NF.ID_NOTA_FISCAL IN (" + ids + ") ORDER BY NF.ID_NOTA_FISCAL");
        t.paginaRomaneio().Q_Romaneio->open();
        // The tab is made visible before it is activated; the active page is what the print and
        // preview buttons then work on.
        t.TabSheetRomaneio->setTabVisible(true);
        t.PageControl1->setActivePage(t.TabSheetRomaneio);
    }
    // Keeps the requests made to one path since the last limpaRequisicoes, in the order in which
    // the gateway lists them.
    std::vector<RequisicaoRecebida> pedidos(const std::string& caminho) {
        std::vector<RequisicaoRecebida> r;
        for (const RequisicaoRecebida& q : gateway.requisicoes())
            if (q.caminho == caminho) r.push_back(q);
        return r;
    }
    // Reads the ids that the screen left under a key for a report. They are sorted, so a result
    // can be compared with a literal vector.
    std::vector<double> chave(int k) {
        std::vector<double> r;
        auto q = framework::ConsultaModulo("SELECT NUMERO FROM VELTA.CLAUSULA_IN WHERE CHAVE = :K ORDER BY NUMERO");
        q->paramByName("K").setValue(Variant(k));
        q->open();
        for (; !q->eof(); q->next()) r.push_back(q->field(0).asFloat());
        return r;
    }
    // The log keeps earlier lines, so on a screen that is used twice the count includes the first
    // click's errors.
    std::vector<std::string> linhasVermelhas(TF_eDoc& t) {
        std::vector<std::string> r;
        for (const auto& l : t.RichProgresso->logLines())
            if (l.color == ui::clRed) r.push_back(l.text);
        return r;
    }

    // Built on the base class's banco, so the notes made through it are visible to the SQL run by
    // the tests.
    suitedb::testing::Fixture fx;
    ManagerEDocFalso gateway;
    // Set in the constructor; nota and interruptores both work on this company.
    int e = 0;
    // Null while no screen is open. Whoever frees the screen must also reset this, or TearDown
    // frees it again.
    TF_eDoc* tela = nullptr;
    std::string pastaPrivada;
    std::string tmpAnterior, tmpProprio;
    // These grow with each output. Tests that loop over cases clear the ones they count, so that a
    // case sees just its own.
    std::vector<std::string> abertos, impressos, relatorios;
};

// ---- Print on the NF-e page -----------------------------------------------------------------

struct CasoImpressao {
    const char* nome;
    const char* situacao;
    // Goes into FORMA_EMISSAO. It matters for a note in state D: with 4 the note is printed, with
    // 1 it is refused.
    int forma;
    int tarja;
    bool enviada;        // sent to the gateway's printer
    bool carimbo;        // the cancelled-stamp report printed
    // Neither sent nor stamped; the message must then name the note's number.
    bool recusada;
};

// In each case exactly one of the three outcomes is set, and the other two are checked not to
// happen.
TEST_F(ImpressaoTeste, ImprimeConformeSituacaoEForma) {
    const CasoImpressao casos[] = {
        {"autorizada", "A", 1, 0, true, false, false},
        {"EPEC em digitação", "D", 4, 0, true, false, false},
        {"cancelada com tarja", "C", 1, 1, false, true, false},
        {"cancelada sem tarja", "C", 1, 0, false, false, true},
        {"em digitação, forma normal", "D", 1, 0, false, false, true},
    };
    for (const CasoImpressao& c : casos) {
        SCOPED_TRACE(c.nome);
        const NotaCriada n = nota(c.situacao, c.forma, c.tarja);
        TF_eDoc& t = telaNaNota(n);
        // Cleared after the screen opens and before the click, so the counts below cover the click
        // alone.
        gateway.limpaRequisicoes();
        ui.clearRecords();
        // The text has to be complete before the click, because the scripted backend answers the
        // message while the click is still running.
        const std::string esperada =
            c.recusada ? "Os Documentos " + numero(n) +
                             " não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!"
                       : std::string("Documentos impressos na impressora padrão!");
        ui.onMessage(esperada).answer(ui::mrOk);
        t.btnImprime->click();

        const auto enviados = pedidos("nfe/imprime");
        // The fatal check protects the access to enviados[0] below.
        ASSERT_EQ(enviados.size(), c.enviada ? 1u : 0u);
        if (c.enviada) {
            EXPECT_EQ(enviados[0].campo("ChaveNota"), n.chaveAcesso);
            EXPECT_EQ(enviados[0].campo("ModoImpressao"), "Impressora");
            // Without a printer preference the gateway's default printer.
            EXPECT_NE(enviados[0].query.find("Impressora=&"), std::string::npos) << enviados[0].query;
        }
        ASSERT_EQ(relatorios.size(), c.carimbo ? 1u : 0u);
        if (c.carimbo) {
            // The cancelled stamp and the conference heading tell the two reports apart: the first
            // must be there and the second must not.
            EXPECT_NE(relatorios[0].find("Cancelado"), std::string::npos) << relatorios[0];
            EXPECT_EQ(relatorios[0].find("Conferência"), std::string::npos);
            EXPECT_NE(relatorios[0].find(n.chaveAcesso), std::string::npos);
            // Key 5 holds this note alone, so nothing from an earlier print is left in the stamped
            // report.
            EXPECT_EQ(chave(5), std::vector<double>{double(*n.nfe)});
        }
        // The tributary unit is told once per print.
        EXPECT_EQ(pedidos("nfe/modo").size(), 1u);
        // The button must be usable again after a refusal as well as after a successful print.
        EXPECT_TRUE(t.btnImprime->enabled());
        relatorios.clear();
        tela->free();
        tela = nullptr;
    }
}

// The printing switches are the company's, read from its sales parameters
// (Null as 0), whatever the note carries: stamp 0/1 over a cancelled note,
// PDF 0/1 over an authorised one.
TEST_F(ImpressaoTeste, InterruptoresDeImpressaoDaEmpresa) {
    struct Caso {
        const char* nome;
        const char* situacao;
        int tarja, pdf;        // -1: Null
        bool gateway;          // sent to the gateway's printer
        bool arquivo;          // downloaded and printed as a merged PDF
        bool carimbo;          // the cancelled-stamp report printed
    };
    // Each Null case expects the same as its 0 case: a cancelled note without the stamp is
    // refused, and an authorised one goes to the gateway's printer.
    const Caso casos[] = {
        {"cancelada, tarja 1", "C", 1, 0, false, false, true},
        {"cancelada, tarja 0", "C", 0, 0, false, false, false},
        {"cancelada, tarja nula", "C", -1, -1, false, false, false},
        {"autorizada, PDF 0", "A", 0, 0, true, false, false},
        {"autorizada, PDF 1", "A", 0, 1, false, true, false},
        {"autorizada, PDF nulo", "A", -1, -1, true, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const NotaCriada n = nota(c.situacao);
        // nota has just set both switches to 0, so the case's own values must be written after it
        // and before the screen opens.
        interruptores(c.tarja, c.pdf);
        TF_eDoc& t = telaNaNota(n);
        gateway.limpaRequisicoes();
        ui.clearRecords();
        // Any of the three routes counts as printed; with none of them the refusal message is
        // expected.
        const bool saiu = c.gateway || c.arquivo || c.carimbo;
        ui.onMessage(saiu ? std::string("Documentos impressos na impressora padrão!")
                          : "Os Documentos " + numero(n) +
                                " não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!")
            .answer(ui::mrOk);
        t.btnImprime->click();
        size_t naImpressora = 0;
        // The PDF route also asks nfe/imprime, so the mode has to be checked before a request is
        // counted as sent to the printer.
        for (const auto& q : pedidos("nfe/imprime"))
            if (q.campo("ModoImpressao") == "Impressora") ++naImpressora;
        EXPECT_EQ(naImpressora, c.gateway ? 1u : 0u);
        EXPECT_EQ(impressos.size(), c.arquivo ? 1u : 0u);
        EXPECT_EQ(relatorios.size(), c.carimbo ? 1u : 0u);
        impressos.clear();
        relatorios.clear();
        tela->free();
        tela = nullptr;
    }
}

// A gateway error on a printer request is that document's failure: logged in
// red and not counted as printed.
TEST_F(ImpressaoTeste, ErroDoGatewayNaoEhImpressao) {
    // One note the gateway knows and one it does not, printed in a single click.
    const NotaCriada boa = nota("A");
    const NotaCriada ruim = nota("A", 1, 0, 0, false);
    TF_eDoc& t = telaNaNota(boa);
    naLista(t, {boa, ruim});
    // One successful note is enough for the closing message, even though the other one failed.
    ui.onMessage("Documentos impressos na impressora padrão!").answer(ui::mrOk);
    t.btnImprime->click();
    // The failure of one note does not keep the other from being requested.
    EXPECT_EQ(pedidos("nfe/imprime").size(), 2u);
    const auto vermelhas = linhasVermelhas(t);
    ASSERT_EQ(vermelhas.size(), 1u);
    EXPECT_NE(vermelhas[0].find("Documento " + numero(ruim) + " não impresso"), std::string::npos) << vermelhas[0];

    // Both failing: nothing printed, no message claims otherwise.
    ui.clearRecords();
    // A second unknown note, so that the next click has no success at all.
    const NotaCriada outra = nota("A", 1, 0, 0, false);
    naLista(t, {ruim, outra});
    t.btnImprime->click();
    EXPECT_TRUE(ui.messages().empty());
    // One line from the first click plus two from this one, since the log is not emptied between
    // clicks.
    EXPECT_EQ(linhasVermelhas(t).size(), 3u);
}

// ---- The PDF route ------------------------------------------------------------------------------

TEST_F(ImpressaoTeste, PdfsJuntadosNaOrdemEImpressos) {
    // This note is created first and the list is ordered by id, so its page is expected first in
    // the merged file. Both calls pass PDF 1 because the second one writes the company's switch
    // again.
    const NotaCriada a = nota("A", 1, 0, 1);
    const NotaCriada b = nota("A", 1, 0, 1);
    TF_eDoc& t = telaNaNota(a);
    naLista(t, {a, b});
    ui.onMessage("Documentos impressos na impressora padrão!").answer(ui::mrOk);
    t.btnImprime->click();
    // Two notes give one print job: the merged file, not the two downloads.
    ASSERT_EQ(impressos.size(), 1u);
    const fs::path junto = impressos[0];
    EXPECT_EQ(junto.parent_path(), fs::path(pastaPrivada));
    // rfind with start position 0 tests for a prefix; whatever follows "Danfe" in the name is left
    // open.
    EXPECT_EQ(junto.filename().string().rfind("Danfe", 0), 0u);
    EXPECT_EQ(junto.extension(), ".pdf");
    const std::string texto = textoDoPdf(junto.string());
    const auto pa = texto.find("DANFE DA NOTA " + numero(a));
    const auto pb = texto.find("DANFE DA NOTA " + numero(b));
    ASSERT_NE(pa, std::string::npos) << texto;
    ASSERT_NE(pb, std::string::npos) << texto;
    // Compares positions in the extracted text, which follows the page order.
    EXPECT_LT(pa, pb);
    // Downloaded under the key's name in the private folder, readable by the user only.
    EXPECT_TRUE(fs::exists(fs::path(pastaPrivada) / (a.chaveAcesso + ".pdf")));
    // Masking with perms::all leaves the nine read, write and execute bits, so special bits on the
    // folder do not disturb the comparison.
    EXPECT_EQ(fs::status(pastaPrivada).permissions() & fs::perms::all, fs::perms::owner_all);
}

struct CasoDownload {
    const char* nome;
    // What goes wrong with the second note.
    enum { ErroGateway, ArquivoAusente, NaoEhPdf } falha;
    // Part of the expected wording, which shows at what stage the note failed: the request, the
    // download or the check of the content.
    const char* trecho;   // of its red line
};

// The second note fails at a different stage in each case, while the first must still be printed
// alone.
TEST_F(ImpressaoTeste, DownloadQueFalhaFicaForaDaJuncao) {
    const CasoDownload casos[] = {
        {"erro do gateway", CasoDownload::ErroGateway, "Documento não foi encontrado"},
        {"arquivo ausente", CasoDownload::ArquivoAusente, "Falha ao baixar"},
        {"resposta que não é PDF", CasoDownload::NaoEhPdf, "não é um PDF"},
    };
    for (const CasoDownload& c : casos) {
        SCOPED_TRACE(c.nome);
        const NotaCriada a = nota("A", 1, 0, 1);
        // For the gateway error the note is simply not registered; in the other two cases it is
        // known and the fault is put in afterwards.
        const NotaCriada b = nota("A", 1, 0, 1, c.falha != CasoDownload::ErroGateway);
        // The request succeeds but is answered with the address of a file the gateway does not
        // hold, so it is the download that fails. The fault is tied to the second note's key and
        // leaves the first alone.
        if (c.falha == CasoDownload::ArquivoAusente) {
            Falha f;
            f.resposta = Resposta::ComoDada;
            f.texto = gateway.url("/arquivos/nao-existe.pdf");
            gateway.falha("nfe/imprime", f, b.chaveAcesso);
        } else if (c.falha == CasoDownload::NaoEhPdf) {
            // Replaces the PDF that nota stored under this name, so the download works but brings
            // something else.
            gateway.arquivo(b.chaveAcesso + ".pdf", "<html>Erro interno</html>");
        }
        TF_eDoc& t = telaNaNota(a);
        naLista(t, {a, b});
        ui.onMessage("Documentos impressos na impressora padrão!").answer(ui::mrOk);
        t.btnImprime->click();
        const auto vermelhas = linhasVermelhas(t);
        // One failure gives one red line, and the fatal check makes vermelhas[0] valid.
        ASSERT_EQ(vermelhas.size(), 1u);
        EXPECT_NE(vermelhas[0].find(numero(b)), std::string::npos) << vermelhas[0];
        EXPECT_NE(vermelhas[0].find(c.trecho), std::string::npos) << vermelhas[0];
        ASSERT_EQ(impressos.size(), 1u);
        const std::string texto = textoDoPdf(impressos[0]);
        // Finding the good note also proves that the text was read, which gives the absence check
        // on the next line its meaning.
        EXPECT_NE(texto.find("DANFE DA NOTA " + numero(a)), std::string::npos);
        EXPECT_EQ(texto.find("DANFE DA NOTA " + numero(b)), std::string::npos);
        // A failed download must not leave a file under the note's key in the private folder.
        EXPECT_FALSE(fs::exists(fs::path(pastaPrivada) / (b.chaveAcesso + ".pdf")));
        impressos.clear();
        // The fault is removed so that it does not carry over into the next case.
        gateway.limpaFalhas();
        tela->free();
        tela = nullptr;
    }
}

// The gateway's own PDF of a document (none put beforehand) goes through the
// merge as it is.
TEST_F(ImpressaoTeste, PdfQueOGatewayGeraEhJuntado) {
    // Created as unknown so that no PDF is stored; the document alone is registered below, and the
    // gateway has to make the file itself.
    const NotaCriada a = nota("A", 1, 0, 1, false);
    DocumentoFalso d;
    d.tipo = "nfe";
    d.chave = a.chaveAcesso;
    d.situacao = "AUTORIZADA";
    gateway.documento(d);
    TF_eDoc& t = telaNaNota(a);
    ui.onMessage("Documentos impressos na impressora padrão!").answer(ui::mrOk);
    t.btnImprime->click();
    ASSERT_EQ(impressos.size(), 1u);
    // The text with the access key belongs to the PDF the gateway makes, unlike the "DANFE DA
    // NOTA" of the files stored by nota.
    EXPECT_NE(textoDoPdf(impressos[0]).find("Documento " + a.chaveAcesso), std::string::npos);
    EXPECT_TRUE(linhasVermelhas(t).empty());
}

// The private folder is taken only as a real folder of the user, closed to others.
TEST_F(ImpressaoTeste, PastaPrivadaDoUsuario) {
    const NotaCriada a = nota("A");
    TF_eDoc& t = telaNaNota(a);
    // Kept apart because the test replaces what stands at this path several times.
    const fs::path pasta = pastaPrivada;
    ASSERT_FALSE(pasta.empty());
    EXPECT_EQ(pasta.parent_path(), fs::path(tmpProprio));
    // Opened up by someone: closed again.
    fs::permissions(pasta, fs::perms::all, fs::perm_options::replace);
    // The folder is checked on every call and not just when it is created: the second call returns
    // the same path and narrows the permissions again.
    EXPECT_EQ(t.GetNomeDiretorioTemp(), pasta.string());
    EXPECT_EQ(fs::status(pasta).permissions() & fs::perms::all, fs::perms::owner_all);
    // A link in its place (to a folder another could read) is refused, and so is a file.
    fs::remove_all(pasta);
    fs::create_directory(fs::path(tmpProprio) / "outra");
    fs::create_directory_symlink(fs::path(tmpProprio) / "outra", pasta);
    // The link points to a real folder, so following it would look acceptable; the empty result
    // shows that the link itself is examined.
    EXPECT_EQ(t.GetNomeDiretorioTemp(), "");
    // Removes the link and leaves the folder it points to, so the name is free for the plain file.
    fs::remove(pasta);
    // The stream is a temporary that closes at the end of the statement, so the file is on disk
    // before the next call.
    std::ofstream(pasta) << "x";
    EXPECT_EQ(t.GetNomeDiretorioTemp(), "");
    fs::remove(pasta);
}

// ---- Preview -------------------------------------------------------------------------------------

TEST_F(ImpressaoTeste, PreviewBaixaAutorizadaEConfereADigitada) {
    // PDF is 0 here, and the preview still downloads the authorised note: that switch concerns
    // printing.
    const NotaCriada a = nota("A", 1, 0, 0);
    // Unknown to the gateway, which does no harm because a typed note is previewed from the
    // database.
    const NotaCriada d = nota("D", 1, 0, 0, false);
    // The instalment gives the report a value that appears nowhere else in the test: 123.45 is
    // expected as 123,45.
    banco.executa("INSERT INTO VELTA_NFE.NOTA_FISCAL_DUPLICATA (ID_NOTA_FISCAL_DUPLICATA, ID_NOTA_FISCAL, PARCELA, "
                  "VENCIMENTO, VALOR) VALUES (1, :1, 1, DATE '2026-02-10', 123.45)",
                  {Variant(*d.nfe)});
    banco.executa("UPDATE VELTA_NFE.ITEM_NOTA SET CODIGO_PRODUTO = 'P-77', DESCRICAO = 'CORTE BOVINO RESFRIADO', "
                  "UNIDADE = 'KG' WHERE ID_NOTA_FISCAL = :1",
                  {Variant(*d.nfe)});
    TF_eDoc& t = telaNaNota(a);
    naLista(t, {a, d});
    gateway.limpaRequisicoes();
    std::string conferencia;
    // The text is copied inside the script because the preview form is closed by the B_Sair click
    // that follows.
    ui.onModal("TF_Preview").verify([&](ui::Form& f) {
        conferencia = report::toText(static_cast<TF_Preview&>(f).Documento());
    }).click("B_Sair");
    t.btnPreview->click();

    // The authorised note downloaded and opened, the typed one in the conference report.
    ASSERT_EQ(abertos.size(), 1u);
    EXPECT_NE(textoDoPdf(abertos[0]).find("DANFE DA NOTA " + numero(a)), std::string::npos);
    // Just the typed note goes to the conference report; the authorised one must not be stored
    // under the key.
    EXPECT_EQ(chave(5), std::vector<double>{double(*d.nfe)});
    EXPECT_NE(conferencia.find("Conferência"), std::string::npos) << conferencia;
    EXPECT_NE(conferencia.find(d.chaveAcesso), std::string::npos) << conferencia;
    EXPECT_NE(conferencia.find("123,45"), std::string::npos) << conferencia;
    // One line of the text form of the report: item number, product, description, unit, quantity
    // with four decimals, then unit price and total with two.
    EXPECT_NE(conferencia.find("1 | P-77 | CORTE BOVINO RESFRIADO | KG | 1,0000 | 100,00 | 100,00"),
              std::string::npos)
        << conferencia;
    // The two notes must not mix: the authorised one has no place in the conference report.
    EXPECT_EQ(conferencia.find(a.chaveAcesso), std::string::npos);
    const std::vector<std::string> pretas = [&] {
        std::vector<std::string> r;
        for (const auto& l : t.RichProgresso->logLines())
            if (l.color == ui::clBlack) r.push_back(l.text);
        return r;
    }();
    // The whole list is compared, so an extra, missing or reordered progress line fails the test.
    EXPECT_EQ(pretas, (std::vector<std::string>{"Buscando documentos eletrônicos...",
                                                "Realizando download da NF-e " + numero(a) + " ...",
                                                "Donwload realizado com sucesso, abrindo arquivo ..."}));
    const auto modo = pedidos("nfe/modo");
    ASSERT_EQ(modo.size(), 1u);
    EXPECT_EQ(modo[0].campo("ImprimirUnidadeTributada"), "0");
}

// The conference report's totals box, carrier and additional text stand
// below the note's last item line as printed, on the page of that line or
// after it: with few items on the first page, with many on a later one.
TEST_F(ImpressaoTeste, ConferenciaPoeTotaisAbaixoDoUltimoItem) {
    struct Caso {
        const char* nome;
        int itens;
        int paginas;
    };
    // The last two cases have the same page count for different reasons: 40 items end on the first
    // page and push the totals to the second, while 60 items run onto the second page themselves.
    const Caso casos[] = {{"três itens", 3, 1},
                          {"onze itens", 11, 1},
                          {"itens até o fim da página, totais na seguinte", 40, 2},
                          {"itens além da página", 60, 2}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const NotaCriada n = nota("D", 1, 0, 0, false);
        // The fixture's note already has item 1, so the loop starts at 2. The ids leave a block of
        // 100 for each note: note 7, item 2 becomes 900702, and with at most 60 items two notes do
        // not collide.
        for (int i = 2; i <= c.itens; ++i)
            banco.executa("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, "
                          "DESCRICAO, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL) "
                          "VALUES (:1, :2, :3, 'P-' || :3, 'ITEM DA NOTA ' || :3, 'KG', 2, 10, 20)",
                          {Variant(900000 + *n.nfe * 100 + i), Variant(*n.nfe), Variant(i)});
        TF_eDoc& t = telaNaNota(n);
        // The document is copied out of the preview, because the form is gone when the checks run.
        report::Document doc;
        ui.onModal("TF_Preview").verify([&](ui::Form& f) { doc = static_cast<TF_Preview&>(f).Documento(); })
            .click("B_Sair");
        t.btnPreview->click();
        ASSERT_EQ(doc.pageCount(), c.paginas);

        // Every item printed once, each on its own line, one below the other.
        int linhas = 0;
        int paginaUltimo = -1;
        double fundoUltimo = 0, topoAnterior = -1;
        for (int p = 0; p < doc.pageCount(); ++p) {
            // Positions start again at the top of each page, so the previous line's top is reset
            // to a value below any real one.
            topoAnterior = -1;
            for (const report::PageItem& it : doc.pages[p].items) {
                // Column 0 appears once per item line; counting the other columns would count a
                // line several times.
                if (it.name != "ppDBItem0") continue;
                ++linhas;
                EXPECT_GT(it.rect.top, topoAnterior) << it.text();
                topoAnterior = it.rect.top;
                paginaUltimo = p;
                fundoUltimo = it.rect.bottom();
            }
        }
        // A line lost or printed twice at the page break would show up here.
        EXPECT_EQ(linhas, c.itens);
        ASSERT_GE(paginaUltimo, 0);
        // The columns' headings again on every page the lines run onto.
        for (int p = 0; p < doc.pageCount(); ++p)
            EXPECT_EQ(doc.pages[p].findByName("ppTituloContinuacao0") != nullptr, p > 0 && p <= paginaUltimo) << p;
        for (const char* nome : {"ppShapeTotais", "ppLabelTransportador", "ppLabelInformacoes", "ppDBInformacoes"}) {
            SCOPED_TRACE(nome);
            int pagina = -1;
            const report::PageItem* item = nullptr;
            // Stops at the first page that has the item, and pagina keeps its index.
            for (int p = 0; p < doc.pageCount() && !item; ++p)
                if ((item = doc.pages[p].findByName(nome))) pagina = p;
            ASSERT_NE(item, nullptr);
            EXPECT_GE(pagina, paginaUltimo);
            // Vertical positions can be compared on one page only. With the totals on a later
            // page, the page order alone puts them below the last line.
            if (pagina == paginaUltimo) {
                EXPECT_GE(item->rect.top, fundoUltimo);
                // Nothing of the items' columns reaches into the totals.
                for (const report::PageItem& it : doc.pages[pagina].items)
                    if (it.name.rfind("ppDBItem", 0) == 0) {
                        // Checks every item column, since a long description can reach further
                        // down than column 0.
                        EXPECT_LE(it.rect.bottom(), item->rect.top) << it.text();
                    }
            }
            // The boxes must end at least 10 mm above the bottom edge of the page.
            EXPECT_LE(item->rect.bottom(), doc.heightUnits() - report::mmToUnits(10));
        }
        // The last match is kept; what matters is that the total is printed on some page.
        const report::PageItem* total = nullptr;
        for (const report::Page& pg : doc.pages)
            for (const report::PageItem* it : pg.findText("Valor Total da Nota")) total = it;
        ASSERT_NE(total, nullptr);
        tela->free();
        tela = nullptr;
    }
}

// Without a program that opens or prints, nothing is said to be done: the
// preview names the merged file in red, and a stamped report that did not
// print is not counted in "Documentos impressos".
TEST_F(ImpressaoTeste, NadaEhDitoFeitoSemProgramaQueAbraOuImprima) {
    // The desktop programs are a setting of the whole process, so the old ones are kept and put
    // back after the first half.
    const io::DesktopPrograms salvo = io::desktopPrograms();
    io::DesktopPrograms p = salvo;
    // No screen is open yet and pastaPrivada is empty, so the path falls in the test's temporary
    // folder, where no such program exists.
    p.open = (fs::path(pastaPrivada.empty() ? fs::temp_directory_path() : fs::path(pastaPrivada)) / "sem-programa")
                 .string();
    io::setDesktopPrograms(p);
    {
        const NotaCriada a = nota("A", 1, 0, 1);
        TF_eDoc& t = telaNaNota(a);
        // Puts the real opening routine back in place of the recorder, so that the missing program
        // is actually met.
        t.abreArquivo = [](const std::string& arquivo) { return Funcoes::AbreArquivo(arquivo); };
        t.btnPreview->click();
        const auto vermelhas = linhasVermelhas(t);
        ASSERT_EQ(vermelhas.size(), 1u);
        // The rest of the file name varies, so the line is checked by its beginning and by its
        // last five characters: the extension and the closing full stop.
        const std::string inicio = "Não foi possível abrir o arquivo " + (fs::path(pastaPrivada) / "Danfe").string();
        EXPECT_EQ(vermelhas[0].rfind(inicio, 0), 0u) << vermelhas[0];
        EXPECT_EQ(vermelhas[0].substr(vermelhas[0].size() - 5), ".pdf.");
        tela->free();
        tela = nullptr;
    }
    io::setDesktopPrograms(salvo);
    {
        const NotaCriada c = nota("C", 1, 1);
        TF_eDoc& t = telaNaNota(c);
        // A printer failure reaches the screen as an exception, and its text must appear in the
        // red line.
        t.imprimeRelatorio = [](report::Report&) { throw core::Exception("Nenhuma impressora está instalada."); };
        ui.clearRecords();
        t.btnImprime->click();
        // Goes through what was recorded since clearRecords; the success message must not be among
        // it.
        for (const auto& r : ui.records())
            EXPECT_NE(r.text, "Documentos impressos na impressora padrão!");
        EXPECT_EQ(linhasVermelhas(t),
                  std::vector<std::string>{"Não foi possível imprimir o relatório das notas canceladas: Nenhuma "
                                           "impressora está instalada."});
        tela->free();
        tela = nullptr;
    }
}

TEST_F(ImpressaoTeste, UnidadeTributada) {
    struct Caso {
        const char* nome;
        // Stored as the NAME of the single row in VELTA.PARAMETERS, which is where this test
        // varies the installation.
        const char* instalacao;
        // A null pointer here stores Null, meaning that the item has no tributary unit of its own.
        const char* unidadeTributavel;
        const char* esperado;
    };
    // The flag is 1 when the tributary unit is given and differs from UN. For the installation
    // kmlnord it is 1 even without a tributary unit, and the name is matched in lower case.
    const Caso casos[] = {{"unidades iguais", "OUTRA", nullptr, "0"},
                          {"unidade diferente", "OUTRA", "KG", "1"},
                          {"mesma unidade escrita", "OUTRA", "UN", "0"},
                          {"KMLNORD", "kmlnord", nullptr, "1"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The rows of the case before are removed, so one installation name is present at a time.
        banco.executa("DELETE FROM VELTA.PARAMETERS");
        banco.executa("INSERT INTO VELTA.PARAMETERS (NAME, VALUE) VALUES (:1, 'x')", {Variant(c.instalacao)});
        const NotaCriada n = nota("A");
        // Runs after nota because it changes the item that the fixture created with the note.
        banco.executa("UPDATE VELTA_NFE.ITEM_NOTA SET UNIDADE = 'UN', UNIDADE_TRIBUTAVEL = :1 WHERE ID_NOTA_FISCAL = :2",
                      {c.unidadeTributavel ? Variant(c.unidadeTributavel) : Variant(), Variant(*n.nfe)});
        TF_eDoc& t = telaNaNota(n);
        // The notes are selected first, as configurarUnidadeTributada is called directly here and
        // not through a button.
        t.selecionarNFe();
        gateway.limpaRequisicoes();
        t.notas().configurarUnidadeTributada();
        const auto modo = pedidos("nfe/modo");
        ASSERT_EQ(modo.size(), 1u);
        EXPECT_EQ(modo[0].campo("ImprimirUnidadeTributada"), c.esperado);
        tela->free();
        tela = nullptr;
    }
}

// On the NFS-e page: the authorised note downloaded by its number, the typed
// one in the NFS-e conference report; a cancelled one without the stamp refused.
TEST_F(ImpressaoTeste, PreviewDaNFSe) {
    const NotaCriada a = nota("A");
    const NotaCriada d = nota("D", 1, 0, 0, false);
    TF_eDoc& t = telaNaNota(a);
    t.paginaNFSe().Q_NFSe->close();
    // Both notes are marked with SEL 1, so a single click covers the download and the conference
    // report.
    t.paginaNFSe().Q_NFSe->setSql("SELECT NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO, NF.SERIE, NF.SITUACAO, NF.CODIGO_EMPRESA, "
                     "1 SEL FROM VELTA_NFE.NOTA_FISCAL NF WHERE NF.ID_NOTA_FISCAL IN (" +
                     std::to_string(*a.nfe) + ", " + std::to_string(*d.nfe) + ") ORDER BY NF.ID_NOTA_FISCAL");
    t.paginaNFSe().Q_NFSe->open();
    t.TabSheetNFSe->setTabVisible(true);
    t.PageControl1->setActivePage(t.TabSheetNFSe);
    gateway.limpaRequisicoes();
    std::string conferencia;
    ui.onModal("TF_Preview")
        .verify([&](ui::Form& f) { conferencia = report::toText(static_cast<TF_Preview&>(f).Documento()); })
        .click("B_Sair");
    t.btnPreview->click();
    const auto r = pedidos("nfse/imprime");
    ASSERT_EQ(r.size(), 1u);
    // The NFS-e is requested by the note's number, where the NF-e request carries the access key.
    EXPECT_EQ(r[0].campo("NumRPS"), numero(a));
    ASSERT_EQ(abertos.size(), 1u);
    EXPECT_NE(textoDoPdf(abertos[0]).find("DANFE DA NOTA " + numero(a)), std::string::npos);
    // Downloaded under the number's name.
    EXPECT_TRUE(fs::exists(fs::path(pastaPrivada) / (numero(a) + ".pdf")));
    EXPECT_NE(conferencia.find("NFS-e"), std::string::npos) << conferencia;
    EXPECT_NE(conferencia.find(d.chaveAcesso), std::string::npos) << conferencia;
    // No tributary-unit request for the NFS-e preview.
    EXPECT_TRUE(pedidos("nfe/modo").empty());

    // A cancelled note without the stamp is not shown.
    banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = :1", {Variant(*d.nfe)});
    // nota left the stamp switch at 0, so once the note is cancelled the second click must end in
    // this message.
    ui.onMessage("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!").answer(ui::mrOk);
    t.btnPreview->click();
}

// ---- CT-e and MDF-e ---------------------------------------------------------------------------------

TEST_F(ImpressaoTeste, PreviewDoMDFeRecusaEmDigitacao) {
    // This NF-e serves just to open the screen; the MDF-e rows are created below.
    const NotaCriada n = nota("A");
    TF_eDoc& t = telaNaNota(n);
    const std::string chaveA = "35261212345678000190580010000007011000000001";
    const std::string chaveD = "35261212345678000190580010000007021000000002";
    // The gateway holds both documents as authorised, so the refusal of the second can only come
    // from its state D in the database.
    for (const auto& [id, situacao, chave] : {std::tuple{1, "A", chaveA}, std::tuple{2, "D", chaveD}}) {
        banco.executa("INSERT INTO VELTA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO, "
                      "CHAVE_ACESSO) VALUES (:1, :2, :3, '1', :4, :5)",
                      {Variant(id), Variant(e), Variant(700 + id), Variant(situacao), Variant(chave)});
        DocumentoFalso d;
        d.tipo = "mdfe";
        d.chave = chave;
        d.situacao = "AUTORIZADA";
        gateway.documento(d);
    }
    // The stored text names MDF-e 701, the number given to id 1, and so identifies the file that
    // is opened.
    gateway.arquivo(chaveA + ".pdf", pdfCom("DAMDFE 701"));
    t.paginaMDFe().Q_MDFe->close();
    t.paginaMDFe().Q_MDFe->setSql("SELECT M.ID_MDFE, M.NUMERO_DOCUMENTO, M.CODIGO_EMPRESA, 1 SEL FROM VELTA_FIS.MDFE M "
                     "ORDER BY M.ID_MDFE");
    t.paginaMDFe().Q_MDFe->open();
    t.TabSheetMDFe->setTabVisible(true);
    t.PageControl1->setActivePage(t.TabSheetMDFe);
    gateway.limpaRequisicoes();
    // The message has two parts: the refused number, 702, and then the notice that the other
    // selected documents were handled.
    ui.onMessage("Os Documentos 702 não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!"
                 "\rOS outros Documentos Selecionados foram impressos!")
        .answer(ui::mrOk);
    t.btnPreview->click();
    ASSERT_EQ(abertos.size(), 1u);
    EXPECT_EQ(fs::path(abertos[0]).filename().string().rfind("MDFe", 0), 0u);
    EXPECT_NE(textoDoPdf(abertos[0]).find("DAMDFE 701"), std::string::npos);
    const auto r = pedidos("mdfe/imprime");
    // The refused document must not reach the gateway at all.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].campo("ChaveNota"), chaveA);
}

TEST_F(ImpressaoTeste, PreviewDoCTePorFormaEManual) {
    const NotaCriada n = nota("A");
    TF_eDoc& t = telaNaNota(n);
    struct Cte {
        int id;
        const char* situacao;
        int forma;
        int manual;
    };
    // Four ways through the preview: authorised, typed with form 5, typed with form 1, and typed
    // with form 1 but entered by hand. The first two are downloaded and the last two go to a
    // conference report.
    const Cte ctes[] = {{11, "A", 1, 0}, {12, "D", 5, 0}, {13, "D", 1, 0}, {14, "D", 1, 1}};
    for (const Cte& c : ctes) {
        // The pieces make a 44-digit key: 31 digits, the three-digit number (511 for id 11) and 10
        // more. The number has to stay at three digits to keep that length.
        const std::string chave = "3526121234567800019057001000000" + std::to_string(500 + c.id) + "1000000000";
        banco.executa("INSERT INTO VELTA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO, "
                      "CHAVE_ACESSO, FORMA_EMISSAO, CTE_MANUAL) VALUES (:1, :2, :3, '1', :4, :5, :6, :7)",
                      {Variant(c.id), Variant(e), Variant(500 + c.id), Variant(c.situacao), Variant(chave),
                       Variant(c.forma), Variant(c.manual)});
        DocumentoFalso d;
        d.tipo = "cte";
        d.chave = chave;
        d.situacao = "AUTORIZADA";
        gateway.documento(d);
    }
    std::vector<int> conferencias;
    // The hook takes the place of the conference report and notes the key it was called with.
    t.cte().ganchosCTe.conferencia = [&](int k) { conferencias.push_back(k); };
    t.cte().Q_Cte->close();
    t.cte().Q_Cte->setSql("SELECT C.ID_CTE, C.NUMERO_DOCUMENTO, C.SERIE, C.SITUACAO, C.CODIGO_EMPRESA, 1 SEL "
                    "FROM VELTA_FIS.CTE C ORDER BY C.ID_CTE");
    t.cte().Q_Cte->open();
    t.TabSheetCTe->setTabVisible(true);
    t.PageControl1->setActivePage(t.TabSheetCTe);
    gateway.limpaRequisicoes();
    t.btnPreview->click();
    // The authorised one and the FS-DA one downloaded, the typed ones to their conference keys.
    EXPECT_EQ(pedidos("cte/imprime").size(), 2u);
    // The two downloads are merged, so one file is opened.
    ASSERT_EQ(abertos.size(), 1u);
    EXPECT_EQ(fs::path(abertos[0]).filename().string().rfind("Dactes", 0), 0u);
    // The typed CT-e goes under key 5 and the one entered by hand under key 25, so the two reports
    // do not see each other's ids.
    EXPECT_EQ(chave(5), std::vector<double>{13});
    EXPECT_EQ(chave(25), std::vector<double>{14});
    EXPECT_EQ(conferencias, (std::vector<int>{5, 25}));
}

// ---- The user's gateway printer -----------------------------------------------------------------

TEST_F(ImpressaoTeste, ImpressoraPreferidaGravadaELida) {
    // Links the database user to entity 4321, under which the preference is stored.
    banco.executa("INSERT INTO VELTA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, ID_ENTIDADE) "
                  "VALUES (1, 'USUARIO TESTE', :1, 4321)",
                  {Variant(banco.usuario())});
    const NotaCriada n = nota("A");
    {
        TF_eDoc& t = telaNaNota(n);
        t.carregarPreferenciasImpressao();
        // With no preference stored yet, the box is unchecked and the printer list hidden.
        EXPECT_FALSE(t.CheckUtilizaImpressaoEdoc->checked());
        EXPECT_FALSE(t.ComboBoxImpressoras->visible());
        t.CheckUtilizaImpressaoEdoc->toggle();
        ASSERT_TRUE(t.ComboBoxImpressoras->visible());
        EXPECT_EQ(t.ComboBoxImpressoras->items().count(), 2);
        EXPECT_EQ(t.ComboBoxImpressoras->items()[0], "A");
        EXPECT_EQ(t.ComboBoxImpressoras->items()[1], "B");
        // The first entry stands for the gateway's default printer.
        EXPECT_EQ(t.impressoraSelecionada(), "");
        EXPECT_TRUE(EDocNFe::TelaNFeEDoc(t).impressoraPadraoEDoc());
        // Selecting by code is followed by a direct call of the close-up handler, which is where
        // the screen takes over the choice.
        t.ComboBoxImpressoras->selectItem(1);
        t.ComboBoxImpressorasCloseUp(t.ComboBoxImpressoras);
        EXPECT_EQ(t.impressoraSelecionada(), "B");
        EXPECT_FALSE(EDocNFe::TelaNFeEDoc(t).impressoraPadraoEDoc());
        t.gravarPreferenciasImpressao();
        EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.USUARIO_PREFERENCIAS"), 1);
        // One string checks the printer, the switch and the entity, and NVL2 shows that the row
        // got an id without tying the test to its value.
        EXPECT_EQ(banco.valor("SELECT IMPRESSORA || '/' || UTILIZA_IMPRESSAO_EDOC || '/' || ID_ENTIDADE || '/' || "
                              "NVL2(ID_USUARIO_PREFERENCIAS, 'id', '-') FROM VELTA.USUARIO_PREFERENCIAS")
                      .toString(),
                  "B/1/4321/id");

        // The chosen printer reaches the gateway's print request.
        gateway.limpaRequisicoes();
        ui.onMessage("Documentos impressos na impressora padrão!").answer(ui::mrOk);
        t.btnImprime->click();
        const auto enviados = pedidos("nfe/imprime");
        ASSERT_EQ(enviados.size(), 1u);
        // This is the parameter that goes out empty when no printer is preferred.
        EXPECT_EQ(enviados[0].campo("Impressora"), "B");
        tela->free();
        tela = nullptr;
    }
    {
        // The next opening finds B; switched off, the next close updates the row.
        TF_eDoc& t = telaNaNota(n);
        t.carregarPreferenciasImpressao();
        EXPECT_TRUE(t.CheckUtilizaImpressaoEdoc->checked());
        EXPECT_TRUE(t.ComboBoxImpressoras->visible());
        EXPECT_EQ(t.ComboBoxImpressoras->text(), "B");
        t.CheckUtilizaImpressaoEdoc->toggle();
        EXPECT_FALSE(t.ComboBoxImpressoras->visible());
        t.gravarPreferenciasImpressao();
        // The count stays at 1, so the second save changed the existing row and did not add
        // another.
        EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.USUARIO_PREFERENCIAS"), 1);
        // Switching the option off also clears the printer; NVL turns the Null into a dash so that
        // it shows in the joined string.
        EXPECT_EQ(banco.valor("SELECT NVL(IMPRESSORA, '-') || '/' || UTILIZA_IMPRESSAO_EDOC "
                              "FROM VELTA.USUARIO_PREFERENCIAS")
                      .toString(),
                  "-/0");
    }
}

// A user who is no employee has no entity to keep a preference row by: the
// close writes none (no row without its entity).
TEST_F(ImpressaoTeste, UsuarioSemEntidadeNaoGravaPreferencia) {
    // No FUNCIONARIO row is inserted in this test, so the user has no entity.
    const NotaCriada n = nota("A");
    TF_eDoc& t = telaNaNota(n);
    t.carregarPreferenciasImpressao();
    EXPECT_FALSE(t.CheckUtilizaImpressaoEdoc->checked());
    // The option is changed so that there would be something to save; without this an empty table
    // would prove little.
    t.CheckUtilizaImpressaoEdoc->toggle();
    t.gravarPreferenciasImpressao();
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.USUARIO_PREFERENCIAS"), 0);
}

} // namespace
