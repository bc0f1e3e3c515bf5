// The attachments of a payable title: the refusals, the bytes stored with the
// row and kept by a description-only change, a file gone before the save, the
// copy written for opening (its cleaned name, its private folder and mode,
// the opener it is handed to), and the two dialogs of the linked invoices.
#include "U_Titulo_Pagar_Detalhe.h"
#include "U_Titulo_Pagar_Detalhe_Anexos.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "AnexoArquivo.h"
#include "core/errors.h"
#include "db/field.h"
#include "framework/testing/BancoTeste.h"
#include "framework/testing/RoboTelas.h"
#include "io/files.h"
#include "io/process.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

namespace fs = std::filesystem;

const char* const MsgSemArquivo = "OPERAÇÃO NÃO PERMITIDA! É Obrigatório anexar um arquivo. Por favor verifique.";
const char* const MsgSemDescricao =
    "OPERAÇÃO NÃO PERMITIDA! É Obrigatório informar a Descrição do Arquivo. Por favor verifique.";

// Copies the file byte for byte: binary mode keeps NULs and line ends, so the result can be
// compared with the stored column. A file that can't be opened gives an empty string, not an
// error.
std::string le(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// Replaces a file that already exists. The stream closes when the function returns, so the content
// is written out before the next step reads or removes the file.
void escreve(const fs::path& p, const std::string& conteudo) {
    std::ofstream out(p, std::ios::binary);
    out << conteudo;
}
// Built from the iterators, so a NUL inside the string is kept and does not end the content.
core::Bytes bytes(const std::string& s) { return core::Bytes(s.begin(), s.end()); }

// Gives a test its own folder, temporary directory and opener script, and a company, a supplier
// and known configuration values in the test database. The forms are not built here: a test calls
// criaTitulo() for them, then scripts the dialogs before the click that opens them.
class AnexosTitulo : public framework::testing::TelaTeste {
protected:
    AnexosTitulo() : fx(banco.database()) {
        // The process id and the test name keep two runs, or two tests of one run, out of each
        // other's files.
        pasta = fs::temp_directory_path() / ("anexos-teste-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An abertos.txt left by an earlier run with the same process id would add to the count of
        // openings.
        fs::remove_all(pasta);
        fs::create_directories(pasta / "tmp");
        const char* t = std::getenv("TMPDIR");
        // Copied before setenv(), which may invalidate the pointer that getenv() returned. The
        // flag tells an unset variable from an empty one, so the destructor can put back either
        // state.
        tmpdirAntes = t ? t : "";
        tinhaTmpdir = t != nullptr;
        ::setenv("TMPDIR", (pasta / "tmp").c_str(), 1);
        // The opener is a script that records the path it was given.
        abridor = pasta / "abre.sh";
        // Appends a line for a call, so the number of lines is the number of openings and the last
        // line is the latest path. The quotes keep a path with spaces in one piece.
        escreve(abridor, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + (pasta / "abertos.txt").string() + "\"\n");
        fs::permissions(abridor, fs::perms::owner_all);
        programasAntes = io::desktopPrograms();
        // A copy of the current settings with just the opener replaced; the saved set goes back in
        // the destructor, because the setting outlives the fixture.
        io::DesktopPrograms p = programasAntes;
        p.open = abridor.string();
        io::setDesktopPrograms(p);

        empresa = fx.empresa({.razaoSocial = "DISTRIBUIDORA EXEMPLO LTDA"});
        fx.permitirEmpresa(banco.usuario(), empresa);
        banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {core::Variant(empresa)});
        banco.executa("INSERT INTO VELTA_FIN.ESPECIE_TITULO_USUARIO (SEQUENCIAL_ESPECIE_TITULO, USUARIO) VALUES (1, :1)",
                      {core::Variant(banco.usuario())});
        fx.fornecedor({.razaoSocial = "FRIGORIFICO MODELO S.A."});
        banco.executa("UPDATE VELTA.CONFIG_VELTA SET PLANO_CONTAS_UNIFICADO = 0, CALCULO_FATURAMENTO = NULL, "
                      "APROVACAO_PAGAMENTO = 0");
    }
    // Frees the detail form before the list form it was made over. The null checks cover a test
    // that stopped before criaTitulo() had built them.
    ~AnexosTitulo() override {
        if (tela) tela->free();
        if (F_Titulo_Pagar) F_Titulo_Pagar->free();
        io::setDesktopPrograms(programasAntes);
        if (tinhaTmpdir) ::setenv("TMPDIR", tmpdirAntes.c_str(), 1);
        else ::unsetenv("TMPDIR");
        // The overload with an error code does not throw on a failed removal; an exception leaving
        // a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(pasta, ec);
    }
    // Inserts the title first, then builds the list form, the detail form over it, and reopens the
    // list query for that one key so that its current row is the title. A second call in one test
    // needs the two earlier forms freed first.
    void criaTitulo(const suitedb::testing::TituloPagar& t) {
        titulo = fx.titulo(t);
        ui::application().createForm(F_Titulo_Pagar);
        tela = ui::make<TF_Titulo_Pagar_Detalhe>(&ui::application(), F_Titulo_Pagar);
        F_Titulo_Pagar->setDetalhe(tela);
        db::Query& q = *F_Titulo_Pagar->Q_TituloPagar;
        q.close();
        q.paramByName("CHAVE").setAsFloat(double(titulo));
        q.paramByName("EMPRESA").setAsFloat(0);
        q.paramByName("USUARIO").setAsString(banco.usuario());
        q.open();
    }
    using FormScriptRef = ui::testing::FormScript&;
    void altera(const std::function<void(TF_Titulo_Pagar_Detalhe&)>& passos) {
        // The script has to be registered before AlteraRegistro(), which shows the form and comes
        // back once it is closed. That is also why `passos` can be captured by reference: the
        // steps run while this call is still active.
        ui.onModal("TF_Titulo_Pagar_Detalhe").verify([&](ui::Form&) { passos(*tela); }).close();
        tela->setAtivaOuDesativa(1);
        db::Query* q = F_Titulo_Pagar->Q_TituloPagar;
        tela->AlteraRegistro(q);
    }
    // The attachment dialog's steps: choose `arquivo` (none when empty) and type `descricao`.
    FormScriptRef anexa(const std::string& arquivo, const std::string& descricao) {
        // The answer is queued before the click that asks for it; with an empty path no answer is
        // queued and no click is made.
        if (!arquivo.empty()) ui.onFileDialog().answer(arquivo);
        auto& s = ui.onModal("TF_Titulo_Pagar_Detalhe_Anexos");
        // Captured by value, since these steps run when the dialog is shown, long after this
        // function and its arguments are gone. The returned script lets the caller chain further
        // steps after this one.
        s.verify([this, arquivo, descricao](ui::Form& f) {
            auto& a = static_cast<TF_Titulo_Pagar_Detalhe_Anexos&>(f);
            if (!arquivo.empty()) a.B_AnexoClick(a.B_Anexo);
            if (!descricao.empty()) tela->Q_TituloPagarAnexos->fieldByName("DESCRICAO").setAsString(descricao);
        });
        return s;
    }
    // Counts in the table, not in the form's dataset, so a row that is still being typed does not
    // count.
    int anexos() {
        return banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR_ANEXOS WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                           {core::Variant(double(titulo))});
    }
    // The column name is joined into the text because a name can't be bound as a parameter. Meant
    // for a title with a single attachment. Binary content comes back as a string, to be compared
    // with le().
    std::string armazenado(const std::string& coluna) {
        const core::Variant v = banco.valor("SELECT " + coluna +
                                                " FROM VELTA_FIN.TITULO_PAGAR_ANEXOS WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                                            {core::Variant(double(titulo))});
        if (v.isBytes()) return std::string(v.bytes().begin(), v.bytes().end());
        return v.toString();
    }
    long long anexoGuardado(long long tituloDoAnexo, const std::string& nome, const std::string& conteudo) {
        const long long id = banco.valor("SELECT VELTA_FIN.SQ_TITULO_PAGAR_ANEXOS.NEXTVAL FROM DUAL").toInt64();
        banco.executa("INSERT INTO VELTA_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, "
                      "DESCRICAO, NOME_ARQUIVO, ARQUIVO) VALUES (:1, :2, 'GUARDADO', :3, :4)",
                      {core::Variant(double(id)), core::Variant(double(tituloDoAnexo)), core::Variant(nome),
                       core::Variant(bytes(conteudo))});
        return id;
    }
    // The paths the opener recorded, once it recorded `quantos` (it runs detached).
    std::vector<std::string> abertos(std::size_t quantos = 0) {
        // Waits at most 500 rounds of 20 ms, about 10 seconds. With the default of 0 it does not
        // wait at all. After the limit it returns the lines found so far, and the caller's
        // assertion reports the shortage.
        for (int i = 0; i < 500 && contaLinhas() < quantos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<std::string> r;
        std::ifstream in(pasta / "abertos.txt");
        for (std::string l; std::getline(in, l);) r.push_back(l);
        return r;
    }

    std::size_t contaLinhas() {
        std::ifstream in(pasta / "abertos.txt");
        std::size_t n = 0;
        for (std::string l; std::getline(in, l);) ++n;
        return n;
    }

    fs::path pasta, abridor;
    std::string tmpdirAntes;
    bool tinhaTmpdir = false;
    io::DesktopPrograms programasAntes;
    suitedb::testing::Fixture fx;
    int empresa = 0;
    long long titulo = 0;
    // Freed by the destructor; a test that frees it earlier must set it back to null.
    TF_Titulo_Pagar_Detalhe* tela = nullptr;
};

TEST_F(AnexosTitulo, RefusalsThenTheBytesStoredAndKeptByADescriptionChange) {
    criaTitulo({.valor = 300});
    const fs::path arquivo = pasta / "boleto fornecedor.pdf";
    // The explicit length is needed: without it the string would end at the NUL after 9 bytes. The
    // 9 bytes of the first line, 4 binary ones and the 4 of " fim" make 17.
    escreve(arquivo, std::string("%PDF-1.4\n\x00\x01\x02\xff fim", 17));
    ui.onMessage(MsgSemArquivo).answer(ui::mrOk);
    ui.onMessage(MsgSemDescricao).answer(ui::mrOk);
    // No file: refused, the dialog stays; then the file without a description.
    anexa("", "CONTA DE LUZ").click("B_Grava").verify([&](ui::Form& f) {
        auto& a = static_cast<TF_Titulo_Pagar_Detalhe_Anexos&>(f);
        // The description typed by anexa() is removed again, so that the next save has a file and
        // fails on the description alone.
        tela->Q_TituloPagarAnexos->fieldByName("DESCRICAO").clear();
        ui.onFileDialog().answer(arquivo.string());
        a.B_AnexoClick(a.B_Anexo);
        EXPECT_EQ(tela->Q_TituloPagarAnexos->fieldByName("NOME_ARQUIVO").asString(), "boleto fornecedor.pdf");
        EXPECT_EQ(a.arquivoAnexado, arquivo.string());
        EXPECT_TRUE(ui::testing::screenLooksRight(a, "TF_Titulo_Pagar_Detalhe_Anexos"));
        EXPECT_TRUE(framework::testing::PasseioDaTela(a));
    }).click("B_Grava").verify([&](ui::Form&) {
        // Two refused saves have left no row; the description is filled in and the third click is
        // the one that stores.
        EXPECT_EQ(anexos(), 0);
        tela->Q_TituloPagarAnexos->fieldByName("DESCRICAO").setAsString("CONTA DE LUZ");
    }).click("B_Grava");
    // The description changed alone keeps the stored file.
    ui.onModal("TF_Titulo_Pagar_Detalhe_Anexos").verify([&](ui::Form& f) {
        // The dialog opened on a stored attachment starts with no chosen path, which marks the
        // save as one without a new file.
        EXPECT_TRUE(static_cast<TF_Titulo_Pagar_Detalhe_Anexos&>(f).arquivoAnexado.empty());
        tela->Q_TituloPagarAnexos->fieldByName("DESCRICAO").setAsString("CONTA DE LUZ DE MARÇO");
    }).click("B_Grava");
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        t.PageControl1->setActivePage(t.TS_Anexos);
        // With no attachment there is nothing to modify; the button becomes enabled after the
        // first one is stored.
        EXPECT_FALSE(t.B_ModificaAnexos->enabled());
        t.B_AdicionaAnexosClick(t.B_AdicionaAnexos);
        EXPECT_EQ(anexos(), 1);
        EXPECT_EQ(armazenado("ARQUIVO"), le(arquivo));
        EXPECT_TRUE(t.B_ModificaAnexos->enabled());
        EXPECT_TRUE(F_Titulo_Pagar->Q_TituloPagar->isEditing());
        // With the source file gone, the second save can't read it again, so the bytes checked at
        // the end must be the ones stored before.
        fs::remove(arquivo);
        t.B_ModificaAnexosClick(t.B_ModificaAnexos);
        EXPECT_TRUE(ui::testing::screenLooksRight(t, "TF_Titulo_Pagar_Detalhe_Anexos_aba"));
        t.Cancela();
    });
    // Checked after the title's edit was cancelled: the attachment and its new description stay
    // stored all the same.
    EXPECT_EQ(armazenado("DESCRICAO"), "CONTA DE LUZ DE MARÇO");
    EXPECT_EQ(armazenado("NOME_ARQUIVO"), "boleto fornecedor.pdf");
    EXPECT_EQ(armazenado("ARQUIVO"), std::string("%PDF-1.4\n\x00\x01\x02\xff fim", 17));
}

TEST_F(AnexosTitulo, NothingIsStoredWhenTheTitleIsBrowsingOrTheFileIsGone) {
    criaTitulo({.valor = 300});
    const fs::path arquivo = pasta / "nota.xml";
    escreve(arquivo, "<nota/>");
    ui.onMessageContaining("Arquivo não encontrado").answer(ui::mrOk);
    // The file disappears between the choice and the save, which shows that its content is read on
    // saving and not when it is chosen.
    anexa(arquivo.string(), "XML DA NOTA").verify([&](ui::Form&) { fs::remove(arquivo); }).click("B_Grava").verify(
        [&](ui::Form& f) {
            EXPECT_EQ(anexos(), 0);
            EXPECT_TRUE(tela->Q_TituloPagarAnexos->isEditing()) << "the typed values stay";
            EXPECT_EQ(tela->Q_TituloPagarAnexos->fieldByName("DESCRICAO").asString(), "XML DA NOTA");
            static_cast<TF_Titulo_Pagar_Detalhe_Anexos&>(f).Cancela();
        }).close();
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        t.B_AdicionaAnexosClick(t.B_AdicionaAnexos);
        // A browsing title opens no dialog; it is put back into edit.
        F_Titulo_Pagar->Q_TituloPagar->cancel();
        t.B_AdicionaAnexosClick(t.B_AdicionaAnexos);
        // The refused click leaves the title in edit again, though cancel() had taken it out.
        EXPECT_TRUE(F_Titulo_Pagar->Q_TituloPagar->isEditing());
        t.Cancela();
    });
    EXPECT_EQ(anexos(), 0);
}

TEST_F(AnexosTitulo, TheCopyForOpeningStaysInThePrivateFolder) {
    criaTitulo({.valor = 300});
    struct Caso {
        std::string guardado;
        std::string copia;
    };
    // Pairs of stored name and expected copy name. Folders are cut at both kinds of slash, so
    // c:\docs\..\nota.txt gives nota.txt; a line break is dropped, a leading dot too, and an empty
    // name becomes anexo.
    const Caso casos[] = {{"../../x.sh", "x.sh"}, {"/a/b.pdf", "b.pdf"}, {"a\nb.pdf", "ab.pdf"},
                          {".hidden", "hidden"}, {"", "anexo"},          {"c:\\docs\\..\\nota.txt", "nota.txt"}};
    // For a path that ends in a separator, parent_path() drops just the separator: /a/b/ gives
    // /a/b, which can then equal the parent of a file in it.
    const fs::path privada = fs::path(anexos::PastaPrivada()).parent_path();
    std::size_t vezes = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.guardado);
        EXPECT_EQ(anexos::NomeSeguro(c.guardado), c.copia);
        const long long id = anexoGuardado(titulo, c.guardado, "conteudo de " + c.copia);
        AbreArquivoAnexo("T", double(id));
        // Waits for one more line than in the previous round, so that back() is this round's path
        // and not the last one's.
        const auto a = abertos(++vezes);
        // Stops the test here, because back() on an empty vector is undefined.
        ASSERT_FALSE(a.empty());
        const fs::path aberto = a.back();
        EXPECT_EQ(aberto.parent_path(), privada);
        EXPECT_EQ(aberto.filename().string(), c.copia);
        // The content carries the case's own name, so a copy left by another case can't pass for
        // this one.
        EXPECT_EQ(le(aberto), "conteudo de " + c.copia);
        struct stat st {};
        ASSERT_EQ(::stat(aberto.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "read and write for the user, never executable";
    }
    struct stat st {};
    // lstat() looks at the entry itself, so a symbolic link in the folder's place would show its
    // own mode instead of the target's.
    ASSERT_EQ(::lstat(privada.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(fs::exists(pasta / "x.sh")) << "nothing outside the private folder";
    // A second attachment of the same name replaces the first copy.
    AbreArquivoAnexo("T", double(anexoGuardado(titulo, "igual.txt", "primeiro")));
    AbreArquivoAnexo("T", double(anexoGuardado(titulo, "igual.txt", "segundo")));
    // Read without waiting for the opener: the copy is written before the call returns, and just
    // the opener runs on its own.
    EXPECT_EQ(le(privada / "igual.txt"), "segundo");
    // Six cases and these two make 8 openings, so replacing the copy did not suppress the second
    // one.
    EXPECT_EQ(abertos(vezes + 2).size(), vezes + 2);
}

TEST_F(AnexosTitulo, TheInvoiceAttachmentsGatherTheFourSources) {
    // Invoice 1 has no due-date rows: its own attachment, its title's and a
    // livestock settlement's title's; invoice 2 lists its title in due-date rows.
    const long long nota1 = fx.nota({.empresa = empresa}).sequencial;
    const long long nota2 = fx.nota({.empresa = empresa}).sequencial;
    const long long semAnexo = fx.nota({.empresa = empresa}).sequencial;
    banco.executa("INSERT INTO VELTA_MAT.NOTA_ENTRADA_ANEXOS (ID_NOTA_ENTRADA_ANEXOS, SEQUENCIAL_NOTA_ENTRADA, "
                  "DESCRICAO, NOME_ARQUIVO, ARQUIVO) VALUES (70, :1, 'DANFE', 'danfe.pdf', :2)",
                  {core::Variant(double(nota1)), core::Variant(bytes("danfe"))});
    const long long doTitulo = fx.titulo({.nota = nota1, .numero = "T-1"});
    anexoGuardado(doTitulo, "boleto.pdf", "boleto");
    const long long doAcerto = fx.titulo({.numero = "GADO-1"});
    // The settlement joins the two sides: one row ties it to invoice 1, another to the title
    // GADO-1, which does not name the invoice itself.
    banco.executa("INSERT INTO VELTA_PEC.ACERTO (ID_ACERTO, CODIGO_EMPRESA) VALUES (5, :1)", {core::Variant(empresa)});
    banco.executa("INSERT INTO VELTA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO_NOTA_FISCAL, ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA) "
                  "VALUES (1, 5, :1)",
                  {core::Variant(double(nota1))});
    banco.executa("INSERT INTO VELTA_PEC.ACERTO_FORMA_PAGAMENTO (ID_ACERTO_FORMA_PAGAMENTO, ID_ACERTO, "
                  "SEQUENCIAL_TITULO_PAGAR) VALUES (1, 5, :1)",
                  {core::Variant(double(doAcerto))});
    anexoGuardado(doAcerto, "acerto.pdf", "acerto");
    const long long doVencimento = fx.titulo({.numero = "V-1"});
    banco.executa("INSERT INTO VELTA_MAT.VENCIMENTOS_NOTA (SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR) "
                  "VALUES (:1, :2)",
                  {core::Variant(double(nota2)), core::Variant(double(doVencimento))});
    anexoGuardado(doVencimento, "vencimento.pdf", "vencimento");
    // Named by invoice 2, which has due-date rows: left out.
    anexoGuardado(fx.titulo({.nota = nota2, .numero = "FORA-1"}), "fora.pdf", "fora");

    // Fills the dialog's query without showing the form and turns its rows into
    // "TIPO|ORIGEM|NOME_ARQUIVO". The strings are copied out before free() takes the query away.
    auto linhas = [&](long long nota) {
        auto* d = ui::make<TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada>(&ui::application());
        d->Abre(double(nota));
        std::vector<std::string> r;
        for (d->Q_NotaEntradaAnexos->first(); !d->Q_NotaEntradaAnexos->eof(); d->Q_NotaEntradaAnexos->next())
            r.push_back(d->Q_NotaEntradaAnexos->fieldByName("TIPO").asString() + "|" +
                        d->Q_NotaEntradaAnexos->fieldByName("ORIGEM").asString() + "|" +
                        d->Q_NotaEntradaAnexos->fieldByName("NOME_ARQUIVO").asString());
        d->free();
        return r;
    };
    // The comparison covers the order too: the invoice's own file first, then the titles' files.
    // In the second list FORA-1 is absent.
    EXPECT_EQ(linhas(nota1), (std::vector<std::string>{"N|Nota Entrada|danfe.pdf", "T|Título - T-1|boleto.pdf",
                                                        "T|Título - GADO-1|acerto.pdf"}));
    EXPECT_EQ(linhas(nota2), (std::vector<std::string>{"T|Título - V-1|vencimento.pdf"}));

    // From the title's invoice tab: the dialog opens the invoice's own file;
    // an invoice without attachments only warns.
    criaTitulo({.nota = nota1, .numero = "T-2", .valor = 100});
    ui.onModal("TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada").verify([&](ui::Form& f) {
        auto& d = static_cast<TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada&>(f);
        // Still three rows: the new title T-2 names the invoice too but has no attachment.
        EXPECT_EQ(d.Q_NotaEntradaAnexos->recordCount(), 3);
        EXPECT_TRUE(ui::testing::screenLooksRight(d, "TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada"));
        EXPECT_TRUE(framework::testing::PasseioDaTela(d));
        d.B_ArquivoClick(d.B_Arquivo);
    }).close();
    ui.onModal("TF_Titulo_Pagar_Vencimentos_Notas_Entrada").verify([&](ui::Form& f) {
        auto& v = static_cast<TF_Titulo_Pagar_Vencimentos_Notas_Entrada&>(f);
        EXPECT_EQ(v.Q_VencimentosNotaEntrada->recordCount(), 2) << "T-1 and T-2 name the invoice";
        EXPECT_EQ(v.Q_VencimentosNotaEntrada->fieldByName("ORIGEM").asString(), "Notas de Entradas");
        EXPECT_EQ(v.Q_VencimentosNotaEntrada->fieldByName("VALOR").displayText(), "100,00");
        EXPECT_TRUE(ui::testing::screenLooksRight(v, "TF_Titulo_Pagar_Vencimentos_Notas_Entrada"));
        EXPECT_TRUE(framework::testing::PasseioDaTela(v));
    }).close();
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        EXPECT_TRUE(t.B_AnexosNotaEntrada->enabled());
        t.B_AnexosNotaEntradaClick(t.B_AnexosNotaEntrada);
        t.B_VencimentosClick(t.B_Vencimentos);
        t.Cancela();
    });
    // The first call waits for the detached opener; the later ones can read the line at once.
    ASSERT_FALSE(abertos(1).empty());
    EXPECT_EQ(fs::path(abertos().back()).filename().string(), "danfe.pdf");
    EXPECT_EQ(le(abertos().back()), "danfe");

    // The forms are built again for another title, so the old ones go first, detail before list.
    // The null keeps the destructor from freeing the form a second time if the rebuilding fails.
    tela->free();
    tela = nullptr;
    F_Titulo_Pagar->free();
    criaTitulo({.nota = semAnexo, .numero = "S-1", .valor = 300});
    ui.onMessage("ATENÇÃO! A Nota Fiscal selecionada não possue anexos.").answer(ui::mrOk);
    altera([&](TF_Titulo_Pagar_Detalhe& t) {
        t.B_AnexosNotaEntradaClick(t.B_AnexosNotaEntrada);
        t.PageControl1->setActivePage(t.TS_NotaEntrada);
        EXPECT_TRUE(framework::testing::PasseioDaTela(
            t, {.dialogs = {"TF_Titulo_Pagar_Detalhe_Anexos", "TF_Titulo_Pagar_Vencimentos_Notas_Entrada",
                            "TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada", "TF_Titulo_Pagar_Detalhe_Ocorrencia",
                            "TF_GerarParcelasContasPagar", "TF_Titulo_Pagar_Detalhe_Custo",
                            "TF_Titulo_Pagar_Detalhe_Modalidade"}}));
        t.Cancela();
    });
}

} // namespace
