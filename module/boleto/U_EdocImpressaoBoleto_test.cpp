// The bank-slip form on the fixture database: creation and its queries, the
// stored slips (newest by DATA_CRIACAO, names made safe, bytes back equal), a
// failure between the two writes of a slip leaving neither, the merged open or
// print by the user's emission mode with the desktop programs pointed at
// recording scripts, and the duplicata PDF read back with pdftotext.
#include "U_EdocImpressaoBoleto.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "core/errors.h"
#include "db/field.h"
#include "db/query.h"
#include "db/sqlite/session.h"
#include "framework/testing/BancoTeste.h"
#include "io/files.h"
#include "io/process.h"
#include "payables/Extenso.h"
#include "report/output.h"
#include "suitedb/packages/titulo_receber.h"
#include "suitedb/test_support.h"
#include "ui/application.h"

namespace {

using core::Variant;

// Reads the whole file in one go. A file that cannot be opened gives an empty string instead of an
// error, so a missing output shows up in the caller's comparison.
std::string leTexto(const std::string& caminho) {
    std::ifstream in(caminho);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Converts the PDF with pdftotext into a text file beside it; "-layout" keeps the printed
// arrangement of the columns. A non-zero exit code fails the test but does not stop it, so the
// caller still goes on with whatever text was written.
std::string textoPdf(const std::string& pdf) {
    const std::string txt = pdf + ".txt";
    EXPECT_EQ(io::runProcess("pdftotext", {"-layout", pdf, txt}), 0);
    return leTexto(txt);
}

// Counts pages by form feeds, because pdftotext ends each page with one: two pages give 2, not 1.
int paginas(const std::string& texto) {
    int n = 0;
    for (char c : texto) n += c == '\f';
    return n;
}

// A one-page PDF that says `texto`.
void escrevePdf(const std::string& caminho, const std::string& texto) {
    report::Report r;
    auto& l = r.detail().add<report::Label>();
    l.caption = texto;
    l.width = 400;
    report::exportPdf(r.prepare(), caminho);
}

// Gives each test a database with two receivables, a form made over it and a private temporary
// folder. The tests lean on these exact rows, so changing a name, number or value here changes
// what they expect further down.
class ImpressaoBoleto : public framework::testing::TelaTeste {
protected:
    void SetUp() override {
        const char* t = std::getenv("TMPDIR");
        // The value is copied into a string before setenv runs, since the pointer from getenv may
        // no longer be valid afterwards. The optional keeps "was not set" apart from "was set but
        // empty", which TearDown has to restore differently.
        tmpAntes = t ? std::optional<std::string>(t) : std::nullopt;
        ::setenv("TMPDIR", pasta.path().c_str(), 1);
        // Registers the function that writes amounts in words. The duplicata test depends on it
        // for texts such as "trezentos reais".
        suitedb::packages::defineEscritaPorExtenso(&Pagar::ValorPorExtenso);
        banco.executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, INSCRICAO_ESTADUAL, ENDERECO, "
                      "NUMERO, BAIRRO, CIDADE, UF, CEP, TELEFONE) VALUES (1, 'VELTA ALIMENTOS LTDA', '11222333000181', "
                      "'123456789', 'RUA DAS FLORES', '100', 'CENTRO', 'CAMPINAS', 'SP', '13010-000', '19 3333-4444')");
        // Company 3 is the one company 1 issues as under "METODO_E". Only companies 1 and 3 are
        // inserted here, and the issuer test counts on company 4 being absent.
        banco.executa(
            "INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC) VALUES (3, 'VELTA FATURAMENTO', '3')");
        banco.executa("INSERT INTO VELTA.USUARIO_EMPRESA (USERNAME, CODIGO_EMPRESA) VALUES ('TESTE', 1)");
        banco.executa(
            "INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, CGC, CIDADE, UF, ENDERECO, "
            "CEP, INSCRICAO_ESTADUAL) VALUES (77, 1, 'MERCADO BOM PRECO LTDA', '44555666000199', 'SOROCABA', 'SP', "
            "'AV BRASIL 50', '18010-000', 'ISENTO')");
        banco.executa("INSERT INTO VELTA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO) VALUES (1, 'BOLETO')");
        banco.executa(
            "INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA) VALUES (9, 5009, 1)");
        banco.executa(
            "INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, CODIGO_CLIENTE, "
            "SEQUENCIAL_PEDIDO, VALOR_TOTAL) VALUES (1, 1, 20001, 77, 9, 1500)");
        // Receivable 10 becomes "20001/1", due 1 April with value 300; receivable 11 becomes
        // "20001/2", due 1 May with value 999. The values differ from each other and from the
        // invoice total of 1500, so a test can tell which one was printed.
        for (int t : {10, 11})
            banco.executa(
                "INSERT INTO VELTA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                "NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, VALOR, ID_ESPECIE_COBRANCA) VALUES (:1, 1, 77, :2, "
                "DATE '2026-03-02', :3, :4, 1)",
                {Variant(t), Variant("20001/" + std::to_string(t - 9)),
                 Variant::dateTime(t == 10 ? core::encodeDate(2026, 4, 1) : core::encodeDate(2026, 5, 1)),
                 Variant(t == 10 ? 300.0 : 999.0)});
        // Receivable 10 is tied to invoice 1 as well as to order 9. The insert names no columns,
        // so it depends on the column order of the table.
        banco.executa("INSERT INTO VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER VALUES (1, 10, 1, 9)");
        // Receivable 11 has no invoice of its own and is reached only through order 9, whose
        // invoice is number 1. This is the case in which the duplicata shows the invoice total
        // instead of the receivable's value.
        banco.executa("INSERT INTO VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER VALUES (2, 11, NULL, 9)");
        // Made last, after the rows are in place. The form reads its calculation methods while it
        // is being created, so a test that changes them later has to make another form to see
        // them.
        form = ui::make<TF_eDocImpressaoBoleto>(&ui::application());
    }
    void TearDown() override {
        // The form is still null when SetUp stopped before creating it.
        if (form) form->free();
        if (tmpAntes)
            ::setenv("TMPDIR", tmpAntes->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    // Counts the slip rows of one receivable; zero after a failed save shows that the insert was
    // undone.
    int boletos(double titulo) {
        return banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                           {Variant(titulo)});
    }
    bool gravaBoleto(const std::string& arquivo, double titulo) {
        ui::Strings mensagem;
        mensagem.add("  ");
        mensagem.add("NAO RECEBER APOS 30 DIAS.");
        return form->GravarBoletoGerado(arquivo, "A", mensagem, "", "", "", "", "", "", "SEGUNDA.", "PRIMEIRA.",
                                        "34191.09008 00000.000000 00000.000000 1 00000000030000", "", 300, titulo);
    }

    suitedb::testing::TempDir pasta;
    std::optional<std::string> tmpAntes;
    ui::Ptr<TF_eDocImpressaoBoleto> form;
};

TEST_F(ImpressaoBoleto, CriacaoLeOsMetodosDaInstalacao) {
    EXPECT_EQ(form->caption(), "Detalhe Nota Faturada");
    EXPECT_EQ(form->Metodo_Faturamento, "");
    EXPECT_EQ(form->Imprimir, 1);
    EXPECT_EQ(form->Faturamento, 0);
    EXPECT_EQ(form->Empresa, 0);
    // An update is enough because the test database already holds the settings row. The fixture's
    // form was created before it and keeps its empty method, so a second form is needed to read
    // the new values.
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET CALCULO_FATURAMENTO = 'METODO_E', CALCULO_MORA = 'METODO_C'");
    ui::Ptr<TF_eDocImpressaoBoleto> outro = ui::make<TF_eDocImpressaoBoleto>(&ui::application());
    EXPECT_EQ(outro->Metodo_Faturamento, "METODO_E");
    EXPECT_EQ(outro->Calculo_Mora, "METODO_C");
    // No multa method was set, and the form gives an unset one as an empty string.
    EXPECT_EQ(outro->Calculo_Multa, "");
    outro->EnviaBoletoApenasSeNaoExistir(1);
    EXPECT_EQ(outro->enviaBoletoApenasSeNaoExistir(), 1);
    outro->free();
}

// With "METODO_E" company 1 issues as company 3; otherwise as itself.
TEST_F(ImpressaoBoleto, CedenteTrocaAEmpresaNoMetodoE) {
    // Closes the query before setting the parameter and opens it again, so that it runs for the
    // new company. A company without a row gives "-", which cannot be mistaken for an empty name.
    auto cedente = [&](int empresa) {
        form->Q_DadosCedente->close();
        form->Q_DadosCedente->paramByName("EMPRESA").setAsInteger(empresa);
        form->Q_DadosCedente->open();
        return form->Q_DadosCedente->isEmpty() ? std::string("-")
                                               : form->Q_DadosCedente->fieldByName("CEDENTE").asString();
    };
    EXPECT_EQ(cedente(1), "VELTA ALIMENTOS LTDA");
    // The same form is used before and after this update: the issuer query looks at the setting
    // each time it is opened, unlike Metodo_Faturamento, which is read once at creation.
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET CALCULO_FATURAMENTO = 'METODO_E'");
    EXPECT_EQ(cedente(1), "VELTA FATURAMENTO");
    // Company 3 is already the issuing one and stays itself, so the switch is not applied a second
    // time.
    EXPECT_EQ(cedente(3), "VELTA FATURAMENTO");
    EXPECT_EQ(cedente(2), "-"); // company 4 does not exist
}

// The account's own observation or the bank's; one row of agency data over
// the account and its correspondent, an absent correspondent leaving its columns null.
TEST_F(ImpressaoBoleto, ObservacaoEAgenciaDasContas) {
    banco.executa(
        "INSERT INTO VELTA_FIN.BANCO (CODIGO_BANCO, NOME, OBSERVACAO_BOLETO) VALUES (341, 'ITAU', 'DO BANCO')");
    // The two agencies and the two accounts differ in each number that is compared below, so a
    // column taken from the wrong side of the join is noticed.
    banco.executa("INSERT INTO VELTA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, DIGITO_AGENCIA, "
                  "POSTO_AGENCIA) VALUES (1, 341, '0001', '9', '02')");
    banco.executa("INSERT INTO VELTA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, DIGITO_AGENCIA, "
                  "POSTO_AGENCIA) VALUES (2, 341, '0777', '1', '05')");
    // Account 7 has its own text and GERAR_OBS_PADRAO_VARIAVEIS set to 1, but starts with
    // UTILIZA_OBSERVACAO_BOLETO at 0. This separates having a text from using it.
    banco.executa(
        "INSERT INTO VELTA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, CODIGO_EMPRESA, "
        "NUMERO_CONTA, DIGITO_CONTA, OBSERVACAO_BOLETO, UTILIZA_OBSERVACAO_BOLETO, GERAR_OBS_PADRAO_VARIAVEIS) "
        "VALUES (7, 1, 1, '1234', '5', 'DA CONTA', 0, 1)");
    banco.executa(
        "INSERT INTO VELTA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, CODIGO_EMPRESA, "
        "NUMERO_CONTA, DIGITO_CONTA) VALUES (8, 2, 1, '9999', '0')");
    auto observacao = [&]() {
        auto& q = *form->Q_Observacao_Banco;
        q.close();
        q.paramByName("BANCO").setAsInteger(341);
        q.paramByName("SEQUENCIAL_CONTA_CORRENTE").setAsInteger(7);
        q.open();
        return q.fieldByName("OBSERVACAO_BOLETO").asString() + "|" +
               q.fieldByName("GERAR_OBS_PADRAO_VARIAVEIS").asString();
    };
    // While the account's text is switched off, its flag is ignored too: the result is 0 although
    // the account row holds 1.
    EXPECT_EQ(observacao(), "DO BANCO|0");
    banco.executa(
        "UPDATE VELTA_FIN.CONTA_CORRENTE SET UTILIZA_OBSERVACAO_BOLETO = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 7");
    // Switching on UTILIZA_OBSERVACAO_BOLETO brings in the account's text and its flag together.
    EXPECT_EQ(observacao(), "DA CONTA|1");

    // Joins the compared columns into one string and spells out nulls, so that an absent
    // correspondent differs from one with empty columns.
    auto agencia = [&](int conta, Variant correspondente) {
        auto& q = *form->Q_AgenciaBoleto;
        q.close();
        q.paramByName("SEQUENCIAL_CONTA_CORRENTE").setAsInteger(conta);
        q.paramByName("SEQ_CONTA_CORRESPONDENTE").setValue(correspondente);
        q.open();
        std::string r;
        for (const char* c : {"CODIGO_AGENCIA_DEFAULT", "DIGITO_AGENCIA_DEFAULT", "NUMERO_CONTA_DEFAULT",
                              "CODIGO_AGENCIA_CORRESPONDENTE", "NUMERO_CONTA_CORRESPONDENTE", "POSTO_AGENCIA"})
            r += (q.fieldByName(c).isNull() ? std::string("null") : q.fieldByName(c).asString()) + "|";
        return r;
    };
    // Without a correspondent the account's row must still come back, with POSTO_AGENCIA taken
    // from its own agency, "02".
    EXPECT_EQ(agencia(7, Variant()), "0001|9|1234|null|null|02|");
    // With account 8 as correspondent the default columns stay those of account 7, but
    // POSTO_AGENCIA changes to "05", the value of the correspondent's agency.
    EXPECT_EQ(agencia(7, Variant(8)), "0001|9|1234|0777|9999|05|");
}

// A slip is stored with its file's base name and bytes, its lines and the
// user; the receivable gets the typed line; it loads back byte for byte.
TEST_F(ImpressaoBoleto, GravaEDevolveOBoleto) {
    const std::string arquivo = pasta.file("Tit123.pdf");
    escrevePdf(arquivo, "Boleto 123");
    EXPECT_FALSE(form->BoletoArmazenado(10));
    // A receivable without a slip gives an empty path, not an exception.
    EXPECT_EQ(form->carregarBoleto(10), "");
    EXPECT_TRUE(gravaBoleto(arquivo, 10));
    EXPECT_TRUE(form->BoletoArmazenado(10));
    EXPECT_FALSE(form->BoletoArmazenado(11));
    // Compares the whole row in one string. NVL makes the third instruction line visible as "-",
    // which shows that an empty argument is stored as null. The message lines are joined by a line
    // feed, with the blank first line kept and nothing added after the last.
    EXPECT_EQ(
        banco
            .valor("SELECT NOME_ARQUIVO || '|' || ORIGEM || '|' || USUARIO_CRIACAO || '|' || VALOR_BOLETO || '|' || "
                   "LINHA_INSTRUCAO_1 || '|' || LINHA_INSTRUCAO_2 || '|' || NVL(LINHA_INSTRUCAO_3, '-') || '|' || "
                   "MENSAGEM_COMPLETA FROM VELTA_FIN.TITULO_RECEBER_BOLETO")
            .toString(),
        "Tit123.pdf|A|TESTE|300|PRIMEIRA.|SEGUNDA.|-|  \nNAO RECEBER APOS 30 DIAS.");
    EXPECT_EQ(
        banco.valor("SELECT LINHA_DIGITAVEL_BOLETO FROM VELTA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 10")
            .toString(),
        "34191.09008 00000.000000 00000.000000 1 00000000030000");
    const std::string carregado = form->carregarBoleto(10);
    EXPECT_EQ(io::extractFileName(carregado), "Tit123.pdf");
    EXPECT_EQ(io::readFile(carregado), io::readFile(arquivo));
    // The slip is loaded into a file of its own, so equal bytes above cannot come from simply
    // reading the source file again.
    EXPECT_NE(carregado, arquivo);
}

// The newest row by DATA_CRIACAO is loaded; an empty name gets a generated
// one; a stored name with folder parts stays a base name of the slips' own
// folder, which only its user may enter.
TEST_F(ImpressaoBoleto, CarregaOMaisNovoComNomeSeguro) {
    // Inserts slip rows directly, because the test has to choose the creation date and store names
    // that a normal save would not produce from a file's base name.
    auto insere = [&](int id, const std::string& nome, const std::string& data, const std::string& conteudo) {
        banco.executa(
            "INSERT INTO VELTA_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, SEQUENCIAL_TITULO_RECEBER, "
            "NOME_ARQUIVO, BOLETO_IMPRESSO, DATA_CRIACAO) VALUES (:1, 10, :2, :3, TO_DATE(:4, 'DD/MM/YYYY HH24:MI'))",
            {Variant(id), nome.empty() ? Variant() : Variant(nome),
             Variant(core::Bytes(conteudo.begin(), conteudo.end())), Variant(data)});
    };
    // The newest row is neither the last inserted nor the one with the highest id: id 2 of 3 March
    // wins over id 3 of 2 March, whose time of day is later. Ordering by id or by time alone would
    // fail here.
    insere(1, "velho.pdf", "01/03/2026 10:00", "velho");
    insere(2, "novo.pdf", "03/03/2026 09:00", "novo");
    insere(3, "meio.pdf", "02/03/2026 23:00", "meio");
    std::string c = form->carregarBoleto(10);
    EXPECT_EQ(io::extractFileName(c), "novo.pdf");
    EXPECT_EQ(leTexto(c), "novo");

    // A name made only of spaces counts as empty, so the file gets a generated name.
    insere(4, "   ", "04/03/2026 08:00", "sem nome");
    c = form->carregarBoleto(10);
    const std::string nome = io::extractFileName(c);
    EXPECT_EQ(nome.rfind("Tit10", 0), 0u) << nome;
    EXPECT_EQ(nome.substr(nome.size() - 4), ".pdf");
    // The generated name is "Tit10", then digits, then ".pdf". The search starts at 5, the length
    // of "Tit10", and the first character that is not a digit must be the dot: in "Tit10123.pdf"
    // that is position 8, the size 12 minus 4.
    EXPECT_EQ(nome.find_first_not_of("0123456789", 5), nome.size() - 4) << nome;
    EXPECT_EQ(leTexto(c), "sem nome");

    // Both rows go in together, but ".." is newer and is loaded first. It leaves no usable file
    // name and falls back to a generated one; deleting row 6 then makes the name with folder parts
    // the newest.
    insere(5, "../../fora.pdf", "05/03/2026 08:00", "fora");
    insere(6, "..", "06/03/2026 08:00", "pontos");
    c = form->carregarBoleto(10);
    EXPECT_EQ(c.rfind(TF_eDocImpressaoBoleto::PastaBoletos(), 0), 0u) << c;
    EXPECT_EQ(io::extractFileName(c).rfind("Tit10", 0), 0u) << c;
    banco.executa("DELETE FROM VELTA_FIN.TITULO_RECEBER_BOLETO WHERE ID_TITULO_RECEBER_BOLETO = 6");
    c = form->carregarBoleto(10);
    // The slashes become hyphens, so the former folder parts are now plain characters of a single
    // file name.
    EXPECT_EQ(c, TF_eDocImpressaoBoleto::PastaBoletos() + "..-..-fora.pdf");
    EXPECT_EQ(leTexto(c), "fora");
    EXPECT_FALSE(io::exists(pasta.file("fora.pdf")));
    struct stat st {};
    ASSERT_EQ(::stat(TF_eDocImpressaoBoleto::PastaBoletos().c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: 0700 gives read, write and
    // enter to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A failure after the slip row was inserted and before the typed line was
// written leaves neither; so does a receivable that does not exist.
TEST_F(ImpressaoBoleto, FalhaEntreAsDuasEscritasNaoDeixaNenhuma) {
    const std::string arquivo = pasta.file("Tit1.pdf");
    escrevePdf(arquivo, "Boleto 1");
    {
        // Opens a second connection straight on the database file to create the trigger in
        // SQLite's own syntax. The table name contains the dot, hence the quotes around all of it.
        // The block closes this connection before the form writes.
        db::sqlite::Session bruta(banco.caminho());
        // The trigger stops only updates of the typed line. The insert of the slip row therefore
        // succeeds first and the second write fails, which is the moment this test is about.
        bruta.executeRaw("CREATE TRIGGER FALHA_LINHA_DIGITAVEL BEFORE UPDATE OF LINHA_DIGITAVEL_BOLETO "
                         "ON \"VELTA_FIN.TITULO_RECEBER\" BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
    }
    EXPECT_ANY_THROW(gravaBoleto(arquivo, 10));
    EXPECT_EQ(boletos(10), 0);
    EXPECT_TRUE(
        banco.valor("SELECT LINHA_DIGITAVEL_BOLETO FROM VELTA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 10")
            .isNull());
    // Receivable 12 does not exist, so the row trigger has nothing to fire on and the exception
    // has to come from somewhere else.
    EXPECT_ANY_THROW(gravaBoleto(arquivo, 12));
    EXPECT_EQ(boletos(12), 0);
    EXPECT_ANY_THROW(gravaBoleto(pasta.file("nao-existe.pdf"), 11));
    EXPECT_EQ(boletos(11), 0);
}

// The merged slips open for the user's mode "V" (or Imprimir 0) and print
// otherwise, also without an employee row.
TEST_F(ImpressaoBoleto, AbreOuImprimePeloModoDoUsuario) {
    const std::string marca = pasta.file("desktop.log");
    // Writes a small shell script that appends its own name and its first argument to the log, for
    // example "abre" followed by the path of the merged file. It needs the execute permission to
    // be started as a program.
    auto script = [&](const std::string& nome) {
        const std::string s = pasta.file(nome);
        io::writeFile(s, "#!/bin/sh\necho \"" + nome + " $1\" >> '" + marca + "'\n");
        ::chmod(s.c_str(), 0755);
        return s;
    };
    // These settings belong to the whole process, so the old ones are kept and put back by the
    // last line of the test.
    const io::DesktopPrograms salvo = io::desktopPrograms();
    io::DesktopPrograms p = salvo;
    p.open = script("abre");
    p.print = script("imprime");
    io::setDesktopPrograms(p);

    ui::Strings lista;
    for (const char* n : {"a.pdf", "b.pdf"}) {
        escrevePdf(pasta.file(n), n);
        lista.add(pasta.file(n));
    }
    auto executa = [&]() {
        // The log is removed first, so that a line left by the previous case is not taken for this
        // one's.
        std::remove(marca.c_str());
        EXPECT_TRUE(form->ImprimeBoletosGerados(lista));
        // The program may still be running when the call returns. The loop waits while the log is
        // missing or empty, for at most 500 times 20 ms, that is 10 seconds.
        for (int i = 0; i < 500 && io::fileSize(marca) <= 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::string r = leTexto(marca);
        while (!r.empty() && r.back() == '\n') r.pop_back();
        return r;
    };
    // The merged file goes to the user's private folder as "Merge" + ddmmyyyyhhnnss + ".pdf".
    const std::string privada = io::privateTempFolder() + "Merge";
    std::string juntado;
    struct Caso {
        const char* nome;
        const char* modo; // nullptr: no employee row
        int imprimir;
        std::string esperado;
    };
    const Caso casos[] = {
        {"sem funcionario", nullptr, 1, "imprime"},
        {"modo V", "V", 1, "abre"},
        {"outro modo", "I", 1, "imprime"},
        {"Imprimir 0", "I", 0, "abre"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        // Each case starts without employee rows, so that the mode of the case before cannot be
        // found.
        banco.executa("DELETE FROM VELTA_RH.FUNCIONARIO");
        // The user name is stored with spaces around it; the mode "V" is found only if the lookup
        // ignores them.
        if (k.modo)
            banco.executa(
                "INSERT INTO VELTA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, MODO_EMISSAO_DOCUMENTO_EDOC) "
                "VALUES (1, 'TESTE', ' TESTE ', :1)",
                {Variant(k.modo)});
        form->Imprimir = k.imprimir;
        const std::string linha = executa();
        const std::string inicio = k.esperado + " " + privada;
        ASSERT_EQ(linha.rfind(inicio, 0), 0u) << linha;
        // After the "Merge" prefix come 14 digits of date and time and the 4 characters of ".pdf".
        // The check is an ASSERT because the substr calls below rely on this length.
        ASSERT_EQ(linha.size(), inicio.size() + 14 + 4) << linha;
        EXPECT_EQ(linha.substr(linha.size() - 4), ".pdf");
        // Skips the program's name and the space after it, leaving the path. The path of the last
        // case is used for the page count.
        juntado = linha.substr(k.esperado.size() + 1);
    }
    // The list held two files of one page each, so the merged one must have two.
    EXPECT_EQ(paginas(textoPdf(juntado)), 2);
    ui::Strings faltando;
    faltando.add(pasta.file("nao-existe.pdf"));
    // A listed file that does not exist makes the call return false instead of throwing.
    EXPECT_FALSE(form->ImprimeBoletosGerados(faltando));
    // Points printing at a program that does not exist while opening still works. Imprimir must go
    // back to 1, since the last case left it at 0 and the working open script would have been
    // used.
    p.print = pasta.file("sem-programa");
    io::setDesktopPrograms(p);
    banco.executa("DELETE FROM VELTA_RH.FUNCIONARIO");
    form->Imprimir = 1;
    EXPECT_FALSE(form->ImprimeBoletosGerados(lista));
    io::setDesktopPrograms(salvo);
}

// One page per duplicata with both copies; an order-linked receivable shows
// the invoice total as its value, in figures and in words.
TEST_F(ImpressaoBoleto, DuplicataEmPdf) {
    banco.executa("INSERT INTO VELTA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (8, 1)");
    form->Q_Duplicata->open();
    // Stops here if a row is missing, because the report prints one page per row and the checks
    // below need both.
    ASSERT_EQ(form->Q_Duplicata->recordCount(), 2);
    const std::string pdf = pasta.file("duplicata.pdf");
    report::exportPdf(form->ppRpDuplicata.prepare(), pdf);
    const std::string texto = textoPdf(pdf);
    ASSERT_EQ(paginas(texto), 2) << texto;
    const std::string p1 = texto.substr(0, texto.find('\f'));
    // Splits at the first form feed: the first page lies before it and the second after it, with
    // its own closing form feed.
    const std::string p2 = texto.substr(texto.find('\f') + 1);
    for (const std::string& p : {p1, p2}) {
        EXPECT_NE(p.find("1ª Via"), std::string::npos);
        EXPECT_NE(p.find("2ª Via"), std::string::npos);
        EXPECT_NE(p.find("FATURA"), std::string::npos); // pdftotext closes up the spaced letters
        EXPECT_NE(p.find("Para uso da Instituição Financeira"), std::string::npos);
        EXPECT_NE(p.find("MERCADO BOM PRECO LTDA"), std::string::npos);
        // The client row holds bare digits, 44555666000199; the report adds the punctuation.
        EXPECT_NE(p.find("44.555.666/0001-99"), std::string::npos);
        EXPECT_NE(p.find("Reconheço (cemos) a exatidão desta DUPLICATA"), std::string::npos);
        EXPECT_NE(p.find("1.500,00"), std::string::npos); // the invoice total
    }
    EXPECT_NE(p1.find("20001/1"), std::string::npos);
    EXPECT_NE(p1.find("300,00"), std::string::npos);
    // The value in words follows the receivable's own 300, while the 1.500,00 checked above is the
    // total of the invoice.
    EXPECT_NE(p1.find("**trezentos reais**"), std::string::npos);
    EXPECT_NE(p1.find("02/03/2026"), std::string::npos);
    EXPECT_NE(p2.find("20001/2"), std::string::npos);
    // The second receivable's own value, 999, must not appear anywhere on its page: its value is
    // the invoice's 1500, in figures and in words.
    EXPECT_EQ(p2.find("999,00"), std::string::npos);
    EXPECT_NE(p2.find("**mil e quinhentos reais**"), std::string::npos);
}

} // namespace
