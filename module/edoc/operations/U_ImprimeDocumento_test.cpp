// The document-model screen on the fixture database: the parameter panel, printing
// without the screen, report templates and office models.
#include "U_ImprimeDocumento.h"

#include <zip.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/errors.h"
#include "db/params.h"
#include "framework/U_PesquisaGlobal5.h"
#include "framework/testing/BancoTeste.h"
#include "io/files.h"
#include "io/office.h"
#include "io/pdf.h"
#include "edoc/testing/autoridade/LeituraPdf.h"
#include "report/document.h"
#include "report/output.h"
#include "report/template.h"
#include "ui/data/dbgrid.h"
#include "ui/mask.h"

// An ODT whose only paragraph is `corpo` (XML text); the CT-e documents' test uses it too.
core::Bytes odtTeste(const std::string& corpo) {
    // The body goes in as raw XML, so callers escape it themselves: &lt;&lt;NOME&gt;&gt; reads as
    // <<NOME>> in the document, while a bare < or & would leave content.xml malformed.
    const std::string content =
        R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:text><text:p>)" +
        corpo + "</text:p></office:text></office:body></office:document-content>";
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, nullptr);
    // Closing the archive releases the reference that zip_open_from_source took over. This extra
    // one keeps the buffer alive so that the finished bytes can still be read, and zip_source_free
    // gives it up at the end.
    zip_source_keep(src);
    zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, nullptr);
    const std::string mime = "application/vnd.oasis.opendocument.text";
    // LibreOffice loads no ODT without its manifest.
    const std::string manifest =
        R"(<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2"><manifest:file-entry manifest:full-path="/" manifest:version="1.2" manifest:media-type="application/vnd.oasis.opendocument.text"/><manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/></manifest:manifest>)";
    // The last argument 0 of zip_source_buffer leaves the memory with the caller. The entries are
    // read only when the archive is closed, so mime, content and manifest must outlive zip_close.
    zip_file_add(z, "mimetype", zip_source_buffer(z, mime.data(), mime.size(), 0), 0);
    zip_file_add(z, "content.xml", zip_source_buffer(z, content.data(), content.size(), 0), 0);
    zip_file_add(z, "META-INF/manifest.xml", zip_source_buffer(z, manifest.data(), manifest.size(), 0), 0);
    zip_close(z);
    zip_source_open(src);
    // The size is found by seeking to the end and asking for the position; the second seek goes
    // back to the start, without which the read would return nothing.
    zip_source_seek(src, 0, SEEK_END);
    core::Bytes out(std::size_t(zip_source_tell(src)));
    zip_source_seek(src, 0, SEEK_SET);
    zip_source_read(src, out.data(), out.size());
    zip_source_close(src);
    zip_source_free(src);
    return out;
}

namespace {

core::Bytes odt(const std::string& corpo) { return odtTeste(corpo); }

using framework::testing::TelaTeste;
using ::testing::HasSubstr;

// Every test starts with a user who may use folder 10 and with a fresh screen. The helpers modelo,
// consulta and parametro insert the rows of a model; a test then enters the code, calls
// edtDocumentoExit to build the panel, and presses a button. Rows must be in place before the exit
// handler runs, because it reads them.
class ImprimeDocumento : public TelaTeste {
protected:
    void SetUp() override {
        banco.executa("INSERT INTO VELTA.GRUPO_DOCUMENTO (ID_GRUPO_DOCUMENTO, DESCRICAO) VALUES (1, 'Contratos')");
        banco.executa("INSERT INTO VELTA.GRUPO_DOCUMENTO_PASTA (ID_GRUPO_DOCUMENTO_PASTA, ID_GRUPO_DOCUMENTO) "
                      "VALUES (10, 1)");
        banco.executa("INSERT INTO VELTA.GRUPO_DOCUMENTO_USUARIO (ID_GRUPO_DOCUMENTO, USUARIO) VALUES (1, :1)",
                      {banco.usuario()});
        tela = std::make_unique<TF_ImprimeDocumento>();
        // Tall enough that the panels of these tests are not cut: the largest one checked at this
        // setting needs a form of 302. The test of the growth limit sets its own value.
        tela->AlturaTela = 1000;
        // The opener is replaced by one that records the path and reports success, so previews
        // start no desktop program and abertos keeps the documents in the order they were handed
        // over.
        tela->abreDocumento = [this](const std::string& f) {
            abertos.push_back(f);
            return true;
        };
    }
    void TearDown() override {
        // The screen is destroyed before its folder is removed. The path survives in pasta, which
        // each test that fills office documents copies from DiretorioTemp; the others leave it
        // empty and nothing is deleted.
        tela.reset();
        if (!pasta.empty()) std::filesystem::remove_all(pasta);
        // The variable belongs to the whole process, so it is removed here; otherwise a later test
        // would be pointed at a program that no longer exists.
        if (!escritorio.empty()) {
            ::unsetenv("VELTA_SOFFICE");
            std::filesystem::remove_all(escritorio);
        }
    }
    // A LibreOffice program that is found (previews never run it); `corpo`
    // is its script after "#!/bin/sh" (by default it converts nothing).
    void comEscritorio(const std::string& corpo = "exit 1") {
        // The folder is made once per test and later calls only rewrite the script.
        // comConversorFalso relies on this, as its second call must keep the PDF already stored
        // there.
        if (escritorio.empty()) {
            std::string modeloPasta = (std::filesystem::temp_directory_path() / "velta-soffice-XXXXXX").string();
            ASSERT_NE(::mkdtemp(modeloPasta.data()), nullptr);
            escritorio = modeloPasta;
        }
        const std::string programa = escritorio + "/soffice";
        // The stream is a temporary, closed at the end of this statement, so the script is
        // complete on disk before it can be run. A new file has no execute permission, which the
        // next step adds.
        std::ofstream(programa) << "#!/bin/sh\n" << corpo << "\n";
        std::filesystem::permissions(programa, std::filesystem::perms::owner_all);
        ::setenv("VELTA_SOFFICE", programa.c_str(), 1);
    }
    // A converter that writes a one-page PDF showing `texto` for every
    // document, named as LibreOffice names it (its arguments end with
    // "--outdir" folder document).
    void comConversorFalso(const std::string& texto) {
        // This first call only makes the folder the PDF is written to; the call below replaces its
        // script with the one that copies.
        comEscritorio();
        const std::string pdf = escritorio + "/pagina.pdf";
        pdfDeUmaPagina(pdf, texto);
        // The loop leaves the last argument in ultimo and the one before it in anterior, that is,
        // the document and the output folder. ${nome%.*} drops only the last extension: c.odt0.doc
        // gives c.odt0.pdf and c.odt gives c.pdf, so the two do not overwrite each other.
        comEscritorio("for a; do anterior=$ultimo; ultimo=$a; done\nnome=$(basename \"$ultimo\")\n"
                      "exec cp '" + pdf + "' \"$anterior/${nome%.*}.pdf\"");
    }
    // Byte offsets of the objects are counted so that every reader takes the file as it stands.
    static void pdfDeUmaPagina(const std::string& arquivo, const std::string& texto) {
        // The text becomes a PDF string between parentheses, so it must hold no unbalanced
        // parenthesis and no backslash.
        const std::string conteudo = "BT /F1 18 Tf 72 720 Td (" + texto + ") Tj ET";
        // An object's number is its position in this list plus one, and references such as "2 0 R"
        // are written by hand. Moving or inserting an entry means renumbering them.
        const std::vector<std::string> objetos = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R "
            ">> >> >>",
            "<< /Length " + std::to_string(conteudo.size()) + " >>\nstream\n" + conteudo + "\nendstream",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
        std::string pdf = "%PDF-1.4\n";
        std::vector<std::size_t> posicoes;
        for (std::size_t i = 0; i < objetos.size(); ++i) {
            // The offset is taken before the object is appended. The header line has 9 bytes, so
            // object 1 starts at 9; it takes 49 bytes and object 2 starts at 58.
            posicoes.push_back(pdf.size());
            pdf += std::to_string(i + 1) + " 0 obj\n" + objetos[i] + "\nendobj\n";
        }
        const std::size_t xref = pdf.size();
        // The table counts one entry more than there are objects, 6 for 5, because entry 0 is the
        // head of the free list.
        pdf += "xref\n0 " + std::to_string(objetos.size() + 1) + "\n0000000000 65535 f \n";
        for (std::size_t p : posicoes) {
            char linha[24];
            // The format wants each entry exactly 20 bytes long: ten digits, a space, five digits,
            // a space, the letter, a space and the newline. The buffer of 24 leaves room for the
            // terminator.
            std::snprintf(linha, sizeof linha, "%010zu 00000 n \n", p);
            pdf += linha;
        }
        pdf += "trailer\n<< /Size " + std::to_string(objetos.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
               std::to_string(xref) + "\n%%EOF\n";
        // Binary mode keeps the newlines as counted; a translation would shift every offset.
        std::ofstream(arquivo, std::ios::binary) << pdf;
    }
    // The files in a folder, by name.
    static std::vector<std::string> arquivosEm(const std::string& pastaArquivos) {
        std::vector<std::string> r;
        // With the error code a folder that does not exist gives an empty list instead of an
        // exception. The print cases that expect no file depend on it, since the printer's folder
        // may never have been made.
        std::error_code erro;
        for (const auto& e : std::filesystem::directory_iterator(pastaArquivos, erro))
            r.push_back(e.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted.
        std::sort(r.begin(), r.end());
        return r;
    }
    // A null conteudo is enough for tests that only build the panel. pastaModelo defaults to the
    // folder the user may use; another number gives a model out of the user's reach.
    void modelo(int id, const std::string& tipo, const core::Variant& conteudo, const std::string& arquivo = {},
                int pastaModelo = 10) {
        banco.executa("INSERT INTO VELTA.MODELO_DOCUMENTO (ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, NOME_ARQUIVO, "
                      "MODELO, ID_GRUPO_DOCUMENTO_PASTA) VALUES (:1, :2, :3, :4, :5, :6)",
                      {id, "Modelo " + std::to_string(id), tipo, arquivo, conteudo, pastaModelo});
    }
    // A null master makes the query top-level, so its records each give an office document. With
    // pesquisa 1 the query serves as a parameter's search, once the parameter's
    // ID_MODELO_DOCUMENTO_QUERY points to it.
    void consulta(int id, int idModelo, const std::string& nome, const std::string& sql, core::Variant master = {},
                  int pesquisa = 0) {
        banco.executa("INSERT INTO VELTA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, "
                      "NOME, COMANDO_SQL, ID_QUERY_MASTER, PESQUISA) VALUES (:1, :2, :3, :4, :5, :6)",
                      {id, idModelo, nome, sql, master, pesquisa});
    }
    // tamanho becomes the editor's width. ordem sets the row in the panel and, for a "Lista de
    // Valores", is also the CHAVE under which its lines go to CLAUSULA_IN. The label is the name
    // with a colon.
    void parametro(int idModelo, const std::string& nome, const std::string& tipo, int ordem, int tamanho = 80,
                   int pesquisa = 0, int interno = 0, const std::string& padrao = {}) {
        banco.executa("INSERT INTO VELTA.MODELO_DOCUMENTO_PARAMETRO (ID_MODELO_DOCUMENTO, NOME, LABEL, TIPO, "
                      "VALOR_DEFAULT, TAMANHO, ORDEM, PESQUISA_DESCRICAO, PARAMETRO_INTERNO) "
                      "VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9)",
                      {idModelo, nome, nome + ":", tipo, padrao, tamanho, ordem, pesquisa, interno});
    }
    // The folder is created at run time and cannot be known beforehand, so only the file names are
    // compared.
    std::vector<std::string> nomes(const std::vector<std::string>& caminhos) {
        std::vector<std::string> r;
        for (const auto& c : caminhos) r.push_back(io::extractFileName(c));
        return r;
    }

    std::unique_ptr<TF_ImprimeDocumento> tela;
    std::vector<std::string> abertos;
    std::string pasta, escritorio;
};

TEST_F(ImprimeDocumento, PanelFollowsTheParameterKinds) {
    modelo(1, "R", core::Variant());
    parametro(1, "NOME", "Caracter", 1, 120, 1, 0, "Ana");
    parametro(1, "VALOR", "Numérico", 2, 60, 0, 0, "10");
    parametro(1, "DATA_INICIO", "Data", 3, 90);
    parametro(1, "ITENS", "Lista de Valores", 4, 150, 1);
    parametro(1, "ESCONDIDO", "Caracter", 5, 80, 0, 1);
    parametro(1, "OUTRO", "Imagem", 6);
    tela->edtDocumento->setText("1");
    tela->edtDocumentoExit(tela->edtDocumento);
    EXPECT_EQ(tela->lblDocumento->caption(), "Modelo 1");

    struct Caso {
        const char* nome;
        const char* classe;   // "" : no editor
        int top, width, height;
        bool busca, descricao;
    };
    // Rows start at 25 and follow every 25. The list's editor is 50 high, so the row after 100
    // starts at 150. ESCONDIDO is internal and takes no row, while OUTRO, of a kind without an
    // editor, still has its label and its row.
    const Caso casos[] = {
        {"NOME", "TEdit", 25, 120, 21, true, true},
        {"VALOR", "TEdit", 50, 60, 21, false, false},
        {"DATA_INICIO", "TDateEdit", 75, 90, 21, false, false},
        {"ITENS", "TMemo", 100, 150, 50, true, false},
        {"OUTRO", "", 150, 0, 0, false, false},
    };
    ui::GroupBox* gb = tela->gbParametros;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto* label = gb->find<ui::Label>(std::string("lbl") + c.nome);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->top(), c.top + 3);
        // Labels are aligned on the right: whatever their width they end at 102, two pixels before
        // the editors.
        EXPECT_EQ(label->left() + label->width(), 102);
        auto* editor = dynamic_cast<ui::Control*>(gb->findComponent(c.nome));
        if (std::string(c.classe).empty()) {
            EXPECT_EQ(editor, nullptr);
        } else {
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->className(), c.classe);
            EXPECT_EQ(editor->left(), 104);
            EXPECT_EQ(editor->top(), c.top);
            EXPECT_EQ(editor->width(), c.width);
            EXPECT_EQ(editor->height(), c.height);
        }
        auto* busca = gb->find<ui::SpeedButton>(std::string("psq") + c.nome);
        EXPECT_EQ(busca != nullptr, c.busca);
        if (busca) {
            // The search button stands two pixels after the editor and so moves with its width: at
            // 226 for NOME, which is 120 wide.
            EXPECT_EQ(busca->left(), 104 + c.width + 2);
        }
        // Only the searchable text parameter shows a description beside it; the list has a search
        // button but no such label, as it may hold several values.
        EXPECT_EQ(gb->findComponent(std::string("lblPsq") + c.nome) != nullptr, c.descricao);
    }
    EXPECT_EQ(gb->findComponent("ESCONDIDO"), nullptr);
    EXPECT_EQ(gb->find<ui::Edit>("NOME")->text(), "Ana");
    // Five rows of 25 and the list's extra 28 (and the frame's margin): the box and the form grow alike.
    EXPECT_EQ(gb->height(), 25 + 4 + 5 * 25 + 28);
    // The box grows from 25 to 182 and the form from 145 to 302, the same 157 for both.
    EXPECT_EQ(tela->clientHeight(), 145 + 4 + 5 * 25 + 28);

    // Another model resets the panel; one without parameters keeps the height of 145.
    modelo(2, "R", core::Variant());
    tela->edtDocumento->setText("2");
    tela->edtDocumentoExit(tela->edtDocumento);
    // No component of the first model may remain, or a parameter of the same name in the next
    // model would meet the old control.
    EXPECT_EQ(gb->componentCount(), 0);
    EXPECT_EQ(tela->clientHeight(), 145);
}

// The code typed and Tab: the panel is built (also when the code is the only
// control that takes the focus) and the focus moves to its first parameter;
// the Tab types nothing into the code.
TEST_F(ImprimeDocumento, TabOnTheCodeBuildsThePanelAndMovesOn) {
    modelo(1, "R", core::Variant());
    parametro(1, "NOME", "Caracter", 1);
    modelo(2, "R", core::Variant());
    struct Caso {
        const char* codigo;
        const char* descricao;
        const char* foco;   // the control with the focus after the Tab
    };
    // Model 2 has no parameters, so there is no other control to go to and the focus stays on the
    // code. It runs second, which also shows that the panel of model 1 is gone.
    const Caso casos[] = {{"1", "Modelo 1", "NOME"}, {"2", "Modelo 2", "edtDocumento"}};
    tela->show();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        tela->edtDocumento->setFocus();
        tela->edtDocumento->setText(c.codigo);
        tela->pressKey(ui::VK_TAB, ui::Shift::None, 0);
        EXPECT_EQ(tela->lblDocumento->caption(), c.descricao);
        EXPECT_EQ(tela->edtDocumento->text(), c.codigo);
        ASSERT_NE(tela->activeControl(), nullptr);
        EXPECT_EQ(tela->activeControl()->name(), c.foco);
    }
    tela->close();
}

TEST_F(ImprimeDocumento, ListSearchBindsThePanelValuesAndAppendsTheChoice) {
    modelo(1, "R", core::Variant());
    parametro(1, "FILTRO", "Caracter", 1);
    parametro(1, "CARGAS", "Lista de Valores", 2, 120, 1);
    // :FILTRO has the name of the other parameter, so the search takes its value from that
    // control. The record found carries it back in NOME, where the check in the window can read
    // it.
    consulta(5, 1, "BUSCA_CARGAS", "SELECT X CODIGO, Y NOME FROM (SELECT '7' X, :FILTRO Y FROM DUAL)", {}, 1);
    banco.executa("UPDATE VELTA.MODELO_DOCUMENTO_PARAMETRO SET ID_MODELO_DOCUMENTO_QUERY = 5 WHERE NOME = 'CARGAS'");
    tela->edtDocumento->setText("1");
    tela->edtDocumentoExit(tela->edtDocumento);
    tela->gbParametros->find<ui::Edit>("FILTRO")->setText("Lote de março");
    auto* lista = tela->gbParametros->find<ui::Memo>("CARGAS");
    lista->setText("3");
    // The click below opens a modal window and returns only when it is closed, so the steps for
    // that window are registered first: check the record, then accept it.
    ui.onModal("F_PesquisaGlobal5")
        .verify([&](ui::Form& f) {
            db::Query& q = *static_cast<TF_PesquisaGlobal5&>(f).Query1;
            q.first();
            ASSERT_FALSE(q.eof());
            EXPECT_EQ(q.fieldByName("NOME").asString(), "Lote de março");
        })
        .click("B_OK");
    tela->gbParametros->find<ui::SpeedButton>("psqCARGAS")->click();
    // The choice is added after what the list already held: "3" stays on the first line and "7"
    // becomes the second.
    ASSERT_EQ(lista->lines().count(), 2);
    EXPECT_EQ(lista->lines()[1], "7");
    // Before the search the lists went to their IN-list key.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.CLAUSULA_IN WHERE CHAVE = 2 AND CARACTER = '3'"), 1);
}

TEST_F(ImprimeDocumento, DescriptionComesFromTheSearchByItsFirstColumn) {
    modelo(1, "R", core::Variant());
    parametro(1, "CLIENTE", "Caracter", 1, 80, 1);
    // The first column has a quoted, accented name, so the code can only be matched by position,
    // not by a fixed column name.
    consulta(5, 1, "BUSCA_CLIENTE",
             "SELECT '10' \"Cód\", 'Ana' NOME FROM DUAL UNION ALL SELECT '20', 'Bia' FROM DUAL", {}, 1);
    banco.executa("UPDATE VELTA.MODELO_DOCUMENTO_PARAMETRO SET ID_MODELO_DOCUMENTO_QUERY = 5 WHERE NOME = 'CLIENTE'");
    tela->edtDocumento->setText("1");
    tela->edtDocumentoExit(tela->edtDocumento);
    auto* edit = tela->gbParametros->find<ui::Edit>("CLIENTE");
    auto* descricao = tela->gbParametros->find<ui::Label>("lblPsqCLIENTE");
    ASSERT_NE(descricao, nullptr);
    // "20" is the second record, so taking the first one would show "Ana" and fail. A value with
    // no match, and an empty one, must clear the caption left by the case before. The text with a
    // quote is compared as one whole value and so matches no code.
    const std::pair<const char*, const char*> casos[] = {{"20", "Bia"}, {"99", ""}, {"' OR 1=1 --", ""}, {"", ""}};
    for (const auto& [valor, esperado] : casos) {
        edit->setText(valor);
        tela->BuscaDescricaoParametro(edit);
        EXPECT_EQ(descricao->caption(), esperado) << valor;
    }
}

TEST_F(ImprimeDocumento, FormStopsGrowingNearTheScreenHeight) {
    modelo(1, "R", core::Variant());
    for (int i = 1; i <= 12; ++i) parametro(1, "P" + std::to_string(i), "Caracter", i);
    // This makes 329. Four rows give a form of 249, which with the 70 left free comes to 319 and
    // fits; a fifth would need 344. The 10 left over shows that part of a row does not count.
    tela->AlturaTela = 145 + 4 + 70 + 4 * 25 + 10;   // room for four rows
    tela->edtDocumento->setText("1");
    tela->edtDocumentoExit(tela->edtDocumento);
    EXPECT_EQ(tela->clientHeight(), 145 + 4 + 4 * 25);
    // The box keeps the height of all twelve rows, 329, although the form stopped at 249.
    EXPECT_EQ(tela->gbParametros->height(), 25 + 4 + 12 * 25);
}

TEST_F(ImprimeDocumento, ModelTheUserMayNotUseIsNotFound) {
    modelo(1, "R", core::Variant(), {}, 99);   // a folder of no group of the user
    // The handler both shows this message and throws core::Abort, so the message has to be
    // expected before the call.
    ui.onMessage("Atenção! Documento não localizado. Por favor verifique.");
    tela->edtDocumento->setText("1");
    EXPECT_THROW(tela->edtDocumentoExit(tela->edtDocumento), core::Abort);
}

TEST_F(ImprimeDocumento, PrintWithoutScreenFillsTheListIntoTheInClause) {
    modelo(1, "D", core::Variant(odt("Romaneio &lt;&lt;SEQUENCIAL_ROMANEIO&gt;&gt;")), "termo.odt");
    parametro(1, "SEQUENCIAL_ROMANEIO", "Lista de Valores", 7);
    consulta(1, 1, "CARGAS",
             "SELECT CARACTER SEQUENCIAL_ROMANEIO FROM VELTA.CLAUSULA_IN WHERE CHAVE = 7 ORDER BY CARACTER");
    db::Params p;
    // The two lines become two rows of CLAUSULA_IN under key 7, the parameter's ORDEM. The model's
    // query reads them back as two records, and so two documents are filled.
    p.add("SEQUENCIAL_ROMANEIO").setAsString("101\r\n102");
    // No control has this name; such a value must be passed over without stopping the print.
    p.add("SEM_CONTROLE").setAsString("x");
    ::setenv("VELTA_SOFFICE", "/nonexistent/soffice", 1);
    ui.onMessageContaining("Não existe nenhum Software");
    tela->ImprimeDocumentoSemTela(1, p, tela->B_Visualiza);
    ::unsetenv("VELTA_SOFFICE");
    pasta = tela->DiretorioTemp;

    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.CLAUSULA_IN WHERE CHAVE = 7"), 2);
    // The last document keeps the model's file name, and those before it get a running number and
    // ".doc". The files exist although the missing office program ended the run with a message.
    EXPECT_EQ(nomes(tela->DocumentosGerados()), (std::vector<std::string>{"termo.odt0.doc", "termo.odt"}));
    EXPECT_EQ(io::officeDocumentText(tela->DocumentosGerados()[0]), "Romaneio 101");
    EXPECT_EQ(io::officeDocumentText(tela->DocumentosGerados()[1]), "Romaneio 102");
    EXPECT_TRUE(abertos.empty());   // printing opens nothing
}

TEST_F(ImprimeDocumento, OfficeModelsGiveOneDocumentPerTopLevelRecord) {
    comEscritorio();
    struct Caso {
        const char* nome;
        std::vector<std::pair<std::string, std::string>> consultas;   // name, SQL; detail queries name a master
        std::vector<std::string> arquivos;
    };
    const std::string tres = "SELECT 'A' NOME, 1 N FROM DUAL UNION ALL SELECT 'B', 2 FROM DUAL UNION ALL "
                             "SELECT 'C & <D>', 3 FROM DUAL ORDER BY 2";
    const std::string dois = "SELECT 'X' NOME FROM DUAL UNION ALL SELECT 'Y' FROM DUAL";
    // Two queries of two records give four documents, the sum and not the product, and the
    // numbering runs on from one query to the next. Without a top-level query the model is still
    // filled once.
    const Caso casos[] = {
        {"three records", {{"Q1", tres}}, {"c.odt0.doc", "c.odt1.doc", "c.odt"}},
        {"two queries of two", {{"Q1", dois}, {"Q2", dois}},
         {"c.odt0.doc", "c.odt1.doc", "c.odt2.doc", "c.odt"}},
        {"no top-level query", {}, {"c.odt"}},
    };
    int id = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ++id;
        // The name carries a folder part, yet the documents must come out as plain c.odt names and
        // all in the same folder, as the checks after the preview show.
        modelo(id, "D", core::Variant(odt("Sr. &lt;&lt;nome&gt;&gt;")), "../c.odt");
        // Query codes must not repeat between models: model 1 uses 11, and model 2 uses 21 and 22.
        int q = id * 10;
        for (const auto& [nome, sql] : c.consultas) consulta(++q, id, nome, sql);
        abertos.clear();
        // One completion message belongs to the whole run, however many documents it opens.
        ui.onMessage("Processo Concluído!").times(1);
        tela->edtDocumento->setText(std::to_string(id));
        tela->edtDocumentoExit(tela->edtDocumento);
        tela->B_VisualizaClick(tela->B_Visualiza);
        pasta = tela->DiretorioTemp;
        EXPECT_EQ(nomes(abertos), c.arquivos);
        for (const auto& a : abertos) EXPECT_EQ(io::extractFilePath(a), io::extractFilePath(abertos.front()));
    }
    // The third record of the first model, with its value escaped into the XML.
    modelo(9, "D", core::Variant(odt("Sr. &lt;&lt;NOME&gt;&gt;")), "e.odt");
    consulta(90, 9, "Q1", tres);
    ui.onMessage("Processo Concluído!");
    tela->edtDocumento->setText("9");
    tela->edtDocumentoExit(tela->edtDocumento);
    tela->B_VisualizaClick(tela->B_Visualiza);
    // The query sorts by its second column, so "C & <D>" is the last document. Reading it back
    // whole proves that the value was escaped before it entered the XML.
    EXPECT_EQ(io::officeDocumentText(abertos.back()), "Sr. C & <D>");
}

// Without office software a preview is refused as a print is: the message,
// nothing handed to the desktop and no completion.
TEST_F(ImprimeDocumento, OfficePreviewWithoutOfficeSoftwareIsRefused) {
    modelo(1, "D", core::Variant(odt("Sr. &lt;&lt;NOME&gt;&gt;")), "c.odt");
    consulta(10, 1, "Q1", "SELECT 'A' NOME FROM DUAL");
    ::setenv("VELTA_SOFFICE", "/nonexistent/soffice", 1);
    ui.onMessage("Não existe nenhum Software necessário para visualizar o documento!\rVerifique a instalação do "
                 "LibreOffice")
        .ofType(ui::MsgDlgType::Error);
    tela->edtDocumento->setText("1");
    tela->edtDocumentoExit(tela->edtDocumento);
    tela->B_VisualizaClick(tela->B_Visualiza);
    ::unsetenv("VELTA_SOFFICE");
    pasta = tela->DiretorioTemp;
    EXPECT_TRUE(abertos.empty());
}

// "Imprime" converts each filled document to PDF and prints it. This machine
// has no print queue: the folder of VELTA_IMPRESSORA_PASTA stands for the
// default printer, one new PDF a document. A document that cannot be
// converted or printed is named in a warning, and the run ends without
// "Processo Concluído!".
TEST_F(ImprimeDocumento, OfficePrintsGoToThePrinterOrSayWhichDocumentFailed) {
    // On a machine with a real queue the documents would go there and not to the folder, so the
    // counts below would not hold.
    if (!report::defaultPrinterName().empty()) GTEST_SKIP() << "this machine has a print queue";
    struct Caso {
        const char* nome;
        bool converte;             // the converter writes the PDF
        bool pastaImpressora;      // VELTA_IMPRESSORA_PASTA set
        bool emArquivo;            // "Imprimir em arquivo" chosen in the dialog
        const char* aviso;         // "" : "Processo Concluído!"
        std::size_t naPasta;       // PDFs in the printer's folder
    };
    // Both failures name c.odt0.doc, the first of the two documents. Only part of the warning is
    // compared, so more text may follow. In the third case the conversion works and it is the
    // missing printer that fails; in the last, the dialog's file takes the pages and the folder
    // stays empty.
    const Caso casos[] = {
        {"printed into the printer's folder", true, true, false, "", 2},
        {"the conversion fails", false, true, false,
         "Não foi possível imprimir:\r\nc.odt0.doc: O LibreOffice não converteu o documento", 0},
        {"no default printer and no folder", true, false, false,
         "Não foi possível imprimir:\r\nc.odt0.doc: não há nenhuma impressora padrão", 0},
        {"printed into a file of the dialog", true, true, true, "", 0},
    };
    modelo(1, "D", core::Variant(odt("Sr. &lt;&lt;NOME&gt;&gt;")), "c.odt");
    consulta(10, 1, "Q1", "SELECT 'Ana' NOME FROM DUAL UNION ALL SELECT 'Bia' FROM DUAL");
    tela->edtDocumento->setText("1");
    tela->edtDocumentoExit(tela->edtDocumento);
    // Nothing here empties a queue, so the wait for it is cut to zero.
    tela->LimiteEsperaFilaMs = 0;
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The process number separates parallel runs and the counter separates the cases, so no
        // case counts the files of another.
        const std::string impressora = std::filesystem::temp_directory_path() /
                                       ("velta-impressora-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        const std::string arquivo = impressora + "-arquivo.pdf";
        // The script is rewritten for each case; otherwise the failing case would still find the
        // converter of the case before it.
        if (c.converte) comConversorFalso("Documento impresso");
        else comEscritorio();
        if (c.pastaImpressora) ::setenv("VELTA_IMPRESSORA_PASTA", impressora.c_str(), 1);
        else ::unsetenv("VELTA_IMPRESSORA_PASTA");
        if (c.emArquivo) ui.onPrintDialog().toFile(arquivo);
        else ui.onPrintDialog();
        if (*c.aviso) ui.onMessageContaining(c.aviso).ofType(ui::MsgDlgType::Warning);
        else ui.onMessage("Processo Concluído!");
        // The screen sets this flag but leaves clearing it to whoever runs the models. The last
        // case expects false after two failures, so it is reset each time.
        tela->FalhouDocumento = false;
        // The handler is the same for both buttons, and the Sender tells it whether to print or
        // preview.
        tela->B_VisualizaClick(tela->B_Imprime);
        ::unsetenv("VELTA_IMPRESSORA_PASTA");
        pasta = tela->DiretorioTemp;
        EXPECT_EQ(arquivosEm(impressora).size(), c.naPasta);
        EXPECT_EQ(tela->FalhouDocumento, *c.aviso != '\0');
        // The printed file takes its name from the document, with the dot replaced: c.odt0.doc and
        // c.odt both start with c_odt.
        for (const std::string& a : arquivosEm(impressora)) EXPECT_EQ(a.rfind("c_odt", 0), 0u) << a;
        if (c.emArquivo) {
            // Both documents joined into the file chosen.
            EXPECT_EQ(io::pdfPageCount(arquivo), 2);
        }
        EXPECT_TRUE(abertos.empty());
        std::filesystem::remove_all(impressora);
        std::filesystem::remove(arquivo);
    }
}

// The real LibreOffice, headless with a profile of its own: the filled
// declaration printed into the printer's folder reads the record's value.
TEST_F(ImprimeDocumento, LibreOfficeConvertsTheFilledDocumentThatIsPrinted) {
    if (!report::defaultPrinterName().empty()) GTEST_SKIP() << "this machine has a print queue";
    ASSERT_FALSE(io::libreOfficeProgram().empty()) << "scripts/bootstrap installs libreoffice-writer-nogui";
    modelo(1, "D", core::Variant(odt("Declaramos que &lt;&lt;RAZAO_SOCIAL&gt;&gt; presta serviços.")),
           "declaracao.odt");
    // The "&" in the value has to be escaped on its way into the XML and must be a plain "&" again
    // in the printed text.
    consulta(10, 1, "Q1", "SELECT 'Transportes Silva & Filhos' RAZAO_SOCIAL FROM DUAL");
    const std::string impressora =
        std::filesystem::temp_directory_path() / ("velta-impressora-lo-" + std::to_string(::getpid()));
    ::setenv("VELTA_IMPRESSORA_PASTA", impressora.c_str(), 1);
    tela->LimiteEsperaFilaMs = 0;
    tela->edtDocumento->setText("1");
    tela->edtDocumentoExit(tela->edtDocumento);
    ui.onPrintDialog();
    ui.onMessage("Processo Concluído!");
    tela->B_VisualizaClick(tela->B_Imprime);
    ::unsetenv("VELTA_IMPRESSORA_PASTA");
    pasta = tela->DiretorioTemp;
    const std::vector<std::string> impressos = arquivosEm(impressora);
    ASSERT_EQ(impressos.size(), 1u);
    // The PDF's text is extracted before the folder is removed, as the comparison comes after
    // that.
    const std::string texto =
        ClienteEDoc::testing::autoridade::leitura::textoDoPdf(impressora + "/" + impressos[0]);
    std::filesystem::remove_all(impressora);
    EXPECT_THAT(texto, HasSubstr("Declaramos que Transportes Silva & Filhos presta serviços."));
}

// A preview whose document the desktop's opener did not take says so and
// shows no completion.
TEST_F(ImprimeDocumento, OfficePreviewTheDesktopDidNotOpenIsNoCompletion) {
    comEscritorio();
    // An office program is found, so the preview goes as far as opening; this opener then refuses
    // each document.
    tela->abreDocumento = [](const std::string&) { return false; };
    modelo(1, "D", core::Variant(odt("Sr. &lt;&lt;NOME&gt;&gt;")), "c.odt");
    consulta(10, 1, "Q1", "SELECT 'A' NOME FROM DUAL");
    tela->edtDocumento->setText("1");
    tela->edtDocumentoExit(tela->edtDocumento);
    ui.onMessageContaining("Não foi possível abrir o(s) documento(s) c.odt no editor de textos.")
        .ofType(ui::MsgDlgType::Warning);
    tela->B_VisualizaClick(tela->B_Visualiza);
    pasta = tela->DiretorioTemp;
    // The flag lets a run over several models end without its completion message.
    EXPECT_TRUE(tela->FalhouDocumento);
}

TEST_F(ImprimeDocumento, ReportModelsReadTheirTemplateAndRefuseOthers) {
    const std::string modeloXml = R"(<report-template source="CLIENTES">
  <band kind="detail" height="5"><field left="0" top="0" width="60" height="5" column="NOME"/></band>
</report-template>)";
    modelo(1, "R", core::Variant(core::Bytes(modeloXml.begin(), modeloXml.end())));
    consulta(1, 1, "CLIENTES",
             "SELECT NOME FROM (SELECT 'Ana' NOME FROM DUAL UNION ALL SELECT 'Bia' FROM DUAL) WHERE NOME LIKE :PADRAO");
    parametro(1, "PADRAO", "Caracter", 1, 80, 0, 0, "%");
    tela->edtDocumento->setText("1");
    tela->edtDocumentoExit(tela->edtDocumento);
    // The default "%" would list both names. Typing "B%" shows that the query gets the panel's
    // value, which leaves only "Bia".
    tela->gbParametros->find<ui::Edit>("PADRAO")->setText("B%");
    // The preview is modal and would hold the test, so it is closed as soon as it opens; the
    // report stays available through RelatorioAtual.
    ui.onModal("F_Preview").close();
    tela->B_VisualizaClick(tela->B_Visualiza);
    ASSERT_NE(tela->RelatorioAtual(), nullptr);
    const std::string texto = report::toText(tela->RelatorioAtual()->prepare());
    EXPECT_THAT(texto, HasSubstr("Bia"));
    EXPECT_THAT(texto, ::testing::Not(HasSubstr("Ana")));

    const std::string externo = "object ppReport1: TppReport\nend\n";
    modelo(2, "R", core::Variant(core::Bytes(externo.begin(), externo.end())));
    tela->edtDocumento->setText("2");
    tela->edtDocumentoExit(tela->edtDocumento);
    // The inner catch checks the message and throws again, so that EXPECT_THROW can still check
    // the type.
    EXPECT_THROW(
        {
            try {
                tela->B_VisualizaClick(tela->B_Visualiza);
            } catch (const core::Exception& e) {
                EXPECT_THAT(e.message(), HasSubstr("não está no formato de relatório deste sistema"));
                throw;
            }
        },
        core::Exception);
}

} // namespace
