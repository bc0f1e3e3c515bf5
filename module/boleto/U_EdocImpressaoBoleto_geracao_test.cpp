// The slip run on fixture receivables: the empty selection, a new slip
// numbered, stored, mailed and printed, the stored slip reused and mailed
// again, a species that neither mails nor prints, an unapproved receivable
// ending the run, an OLE account, the value options of the selection, the
// text chosen by the visible tabs and a run over two companies.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "BoletoCobreBemX.h"
#include "BoletoCodigos.h"
#include "BoletosTituloReceber.h"
#include "U_Rel_DivergenciaHomologacao.h"
#include "U_gbTitulo.h"
#include "U_EdocImpressaoBoleto.h"
#include "boleto/testing/SaidaComando.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "db/field.h"
#include "db/query.h"
#include "framework/testing/BancoTeste.h"
#include "io/files.h"
#include "io/pdf.h"
#include "io/process.h"
#include "payables/CodigoBarras.h"
#include "routines/Funcoes.h"
#include "ui/application.h"

namespace {

using core::Variant;
namespace fs = std::filesystem;

using boleto::testing::SaidaDoComando;
using boleto::testing::TextoDoPdf;

// The text of one page of a PDF (pdftotext -layout).
std::string TextoDaPagina(const std::string& arquivo, int pagina) {
    // The same number as first and last page limits the output to that page, and "-" sends the
    // text to standard output.
    const std::string p = std::to_string(pagina);
    return SaidaDoComando("pdftotext -layout -f " + p + " -l " + p + " '" + arquivo + "' - 2>/dev/null");
}

// The Interleaved 2 of 5 code zbarimg reads on one page of a PDF rasterised
// at 300 dpi: the band of the sheet where the slip's bar code stands (from
// 12 to 24 cm down), which is quicker to scan than the whole sheet.
std::string CodigoDaPagina(const std::string& arquivo, int pagina, const std::string& imagem) {
    const std::string p = std::to_string(pagina);
    // At 300 dpi, 1400 pixels are about 11.9 cm and 2480 pixels are the 21 cm width of an A4
    // sheet. The -singlefile option keeps pdftoppm from adding a page number to the name, which
    // the scan below needs in order to find the file. A failed conversion gives an empty string,
    // which matches no bar code.
    if (std::system(("pdftoppm -r 300 -png -singlefile -x 0 -y 1400 -W 2480 -H 1400 -f " + p + " -l " + p + " '" +
                     arquivo + "' '" + imagem + "'")
                        .c_str()) != 0)
        return {};
    // Switching all symbologies off before enabling Interleaved 2 of 5 keeps any other code in the
    // band out of the answer, and --raw drops the symbology prefix, so the digits can be compared
    // directly.
    return SaidaDoComando("zbarimg --quiet --raw -Sdisable -Si25.enable '" + imagem + ".png'");
}

// The fonts pdffonts lists for a PDF, and whether each is embedded.
std::vector<std::pair<std::string, bool>> FontesDoPdf(const std::string& arquivo) {
    std::istringstream linhas(SaidaDoComando("pdffonts '" + arquivo + "' 2>/dev/null"));
    std::vector<std::pair<std::string, bool>> r;
    std::string linha;
    for (int n = 0; std::getline(linhas, linha); ++n) {
        // The first two lines of pdffonts are the column heading and its rule.
        if (n < 2 || linha.empty()) continue;
        std::istringstream palavras(linha);
        std::vector<std::string> w{std::istream_iterator<std::string>(palavras), {}};
        // The column is counted from the end because a font type may contain a space, as "Type 1"
        // or "CID TrueType" do. The last words are emb, sub, uni and the two numbers of the object
        // ID, which puts emb fifth from the end.
        if (w.size() >= 6) r.emplace_back(w[0], w[w.size() - 5] == "yes");
    }
    return r;
}

// Seeds a database with two companies, one customer, one bank and three invoices, and replaces the
// desktop programs with a script that records what it is given. A test adds receivables with
// titulo, runs the form with executa, then judges the run by the stored rows, the notifications
// and the recorded lines.
class GeracaoBoleto : public framework::testing::TelaTeste {
protected:
    void SetUp() override {
        // The run's merged file and PDFs go to the temporary folder: one of this test's own.
        const char* antes = std::getenv("TMPDIR");
        // An empty optional records that the variable was not set, so that TearDown removes it
        // instead of setting it to an empty text.
        tmpdirAntes = antes ? std::optional<std::string>(antes) : std::nullopt;
        const fs::path tmp = fs::path(banco.caminho()).parent_path() / "tmp";
        fs::create_directories(tmp);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        // Both companies get parameters of their own, which lets a run cross from one to the other
        // and reopen its queries.
        for (auto [empresa, nome, cgc] : {std::tuple{1, "PRIMEIRA LTDA", "11222333000181"},
                                          std::tuple{2, "SEGUNDA SA", "22333444000172"}}) {
            banco.executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, ENDERECO, BAIRRO, CIDADE, "
                          "UF, CEP) VALUES (:1, :2, :3, 'RUA DAS FLORES', 'CENTRO', 'CAMPINAS', 'SP', '13010-000')",
                          {Variant(empresa), Variant(nome), Variant(cgc)});
            banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, DESCONTO_ABATIMENTO_BOLETO) VALUES (:1, 1)",
                          {Variant(empresa)});
            // Text 3 is the AUTO_TEXTO row inserted further down, which in turn points to
            // notification process 1.
            banco.executa("INSERT INTO VELTA_FIN.PARAMETROS (CODIGO_EMPRESA, ENVIAR_EMAIL_BOLETO, ID_AUTO_TEXTO) "
                          "VALUES (:1, 1, 3)",
                          {Variant(empresa)});
        }
        banco.executa("INSERT INTO VELTA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) "
                      "VALUES (1, 'BOLETO', 'financeiro@primeira.com.br')");
        banco.executa("INSERT INTO VELTA.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) "
                      "VALUES (3, 1, 'Boleto', 'Segue o boleto <LISTA_ANEXO>')");
        banco.executa("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME) VALUES (5, 5, 'MERCADO')");
        // This is the only address the customer has; removing it is how a later test makes the
        // notification fail.
        banco.executa("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                      "VALUES (1, 5, 'FI', 'contas@mercado.com.br')");
        banco.executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, CGC, CIDADE, UF, "
                      "ENDERECO, NUMERO, BAIRRO, CEP, TIPO_PESSOA) VALUES (77, 5, 'MERCADO BOM PRECO LTDA', "
                      "'44.555.666/0001-99', 'SOROCABA', 'SP', 'AV BRASIL', '50', 'JARDIM', '18010-000', 'J')");
        // Species 1 mails and prints; species 2 carries the flag that keeps its slips from both.
        for (auto [id, naoEmite] : {std::pair{1, 0}, std::pair{2, 1}})
            banco.executa("INSERT INTO VELTA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, CODIGO_CARTEIRA, "
                          "NAO_EMITE_BOLETO_FATURAMENTO) VALUES (:1, 'BOLETO', 'CO', '09', :2)",
                          {Variant(id), Variant(naoEmite)});
        // With numbering type 'C' the number comes from the account's counter, as the tests on
        // "101" show; another test sets 'X' to get no number at all.
        banco.executa("INSERT INTO VELTA_FIN.BANCO (CODIGO_BANCO, NOME, LOCAL_PAGAMENTO, TIPO_NUMERACAO_BOLETO) VALUES "
                      "(237, 'BANCO BRADESCO S.A.', 'PAGAVEL EM QUALQUER BANCO ATE O VENCIMENTO', 'C')");
        banco.executa("INSERT INTO VELTA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, DIGITO_AGENCIA) "
                      "VALUES (1, 237, '1234', '5')");
        // Account 7 belongs to company 1 and account 8 to company 2. Both counters stand at 100,
        // so the first slip of either is numbered 101.
        for (auto [conta, empresa] : {std::pair{7, 1}, std::pair{8, 2}})
            banco.executa("INSERT INTO VELTA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, "
                          "CODIGO_EMPRESA, NUMERO_CONTA, DIGITO_CONTA, CODIGO_CEDENTE, DIGITO_CEDENTE, NUMERO_BOLETO) "
                          "VALUES (:1, 1, :2, '12345', '6', '12345', '6', 100)",
                          {Variant(conta), Variant(empresa)});
        banco.executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA) VALUES (9, 5009, 1)");
        // Invoices 1 to 3 get the numbers 20001 to 20003 and share order 9, through which the
        // receivables are related to them.
        for (int n = 1; n <= 3; ++n)
            banco.executa("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                          "CODIGO_CLIENTE, SEQUENCIAL_PEDIDO, VALOR_TOTAL) VALUES (:1, 1, :2, 77, 9, 300)",
                          {Variant(n), Variant(20000 + n)});
        form = ui::make<TF_eDocImpressaoBoleto>(&ui::application());
        registro = (fs::path(banco.caminho()).parent_path() / "desktop.log").string();
        const std::string script = (fs::path(banco.caminho()).parent_path() / "desktop.sh").string();
        // The script appends its first argument to the log, so each line stands for one file
        // opened or printed and holds its path.
        std::ofstream(script) << "#!/bin/sh\necho \"$1\" >> '" << registro << "'\n";
        fs::permissions(script, fs::perms::owner_all);
        programas = io::desktopPrograms();
        io::DesktopPrograms p = programas;
        // Opening and printing share the script, so the line count covers both without telling
        // them apart.
        p.open = p.print = script;
        io::setDesktopPrograms(p);
    }
    // The environment variable, the screen callback and the desktop programs are shared by the
    // whole process, so each is put back here; otherwise the next test would start with this one's
    // state.
    void TearDown() override {
        if (tmpdirAntes) ::setenv("TMPDIR", tmpdirAntes->c_str(), 1);
        else ::unsetenv("TMPDIR");
        DefineTelaEDocBoleto(nullptr);
        io::setDesktopPrograms(programas);
        // The form is absent if SetUp stopped before creating it.
        if (form) form->free();
    }
    // A receivable of invoice `nota` (through the order), in key 9 of the run.
    void titulo(int seq, int nota, int empresa = 1, int especie = 1, const char* aprovacao = "A", int conta = 7) {
        // The values are chosen so that the selection's options give different answers: due on 15
        // March but originally on 10 March, and 300 with 100 already paid. The one company
        // parameter fills both the company and the local company.
        banco.executa("INSERT INTO VELTA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
                      "CODIGO_EMPRESA_LOCAL, CODIGO_CLIENTE, NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, "
                      "DATA_VENCIMENTO_ORIGINAL, VALOR, VALOR_PAGO, ID_ESPECIE_COBRANCA, CODIGO_BANCO, "
                      "SEQUENCIAL_CONTA_CORRENTE, MULTA, MORA_DIARIA, DESCONTO, SITUACAO_APROVACAO) VALUES (:1, :2, :2, "
                      "77, :3, DATE '2025-02-10', DATE '2025-03-15', DATE '2025-03-10', 300, 100, :4, 237, :5, 2, "
                      "0.1, 5, :6)",
                      {Variant(seq), Variant(empresa), Variant(std::to_string(20000 + nota) + "/1"), Variant(especie),
                       Variant(conta), Variant(aprovacao)});
        // No columns are named, so the values depend on the table's column order; the last one is
        // the order the invoices share.
        banco.executa("INSERT INTO VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER VALUES (:1, :1, :2, 9)",
                      {Variant(seq), Variant(nota)});
        // The automatic origin finds its receivables through the invoices listed under key 9, so a
        // receivable without this entry would stay out of the run.
        Funcoes::InsereClausulaIn(9, Variant(nota));
    }
    bool executa(const char* operacao = "N") {
        // Regeneration is off and sending is on, so a second call on the same receivable takes the
        // path of the stored slip.
        return form->GerarBoleto("A", operacao, 0, core::encodeDate(2025, 2, 12), "", false, true, false);
    }
    int armazenados(int seq) {
        return banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                           {Variant(seq)});
    }
    int notificacoes() { return banco.conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO"); }
    // The lines the desktop programs recorded, once there are `quantas` (they
    // run detached); 0 reads at once, after the earlier prints were awaited.
    int impressos(int quantas) {
        // Waits at most 500 times 20 ms, ten seconds in all. The real count is returned even when
        // it falls short, so a missing print fails the assertion and does not hang the test.
        for (int i = 0; i < 500 && linhas() < quantas; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return linhas();
    }
    int linhas() {
        // A log that does not exist yet gives no lines, so the count is 0 before the first print.
        std::ifstream in(registro);
        int n = 0;
        for (std::string l; std::getline(in, l);) ++n;
        return n;
    }

    ui::Ptr<TF_eDocImpressaoBoleto> form;
    // The TMPDIR found at the start, or nothing when there was none.
    std::optional<std::string> tmpdirAntes;
    // Path of the log the desktop script writes to, one line per call.
    std::string registro;
    // The desktop programs in force before the test, kept for TearDown.
    io::DesktopPrograms programas;
};

TEST_F(GeracaoBoleto, AnEmptySelectionStoresNothing) {
    ui.onMessage("Não há boletos a serem impressos!").answer(ui::mrOk);
    // Outside the receivables screen's mode the refusal is a dialog and then an abort, so the text
    // is checked on the dialog and not on the exception.
    EXPECT_THROW(executa(), core::Abort);
    form->ImpressaoBoletoPelaTelaTituloReceber = true;
    try {
        executa();
        ADD_FAILURE() << "the receivables screen's mode raises";
    } catch (const core::Abort&) {
        // Abort is caught ahead of Exception so that a silent end is told apart from the exception
        // that carries the text.
        ADD_FAILURE() << "not a silent abort";
    } catch (const core::Exception& e) {
        EXPECT_STREQ(e.what(), "Não há boletos a serem impressos!");
    }
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER_BOLETO"), 0);
}

TEST_F(GeracaoBoleto, ANewSlipIsNumberedStoredMailedAndPrintedThenReused) {
    titulo(10, 1);
    ASSERT_TRUE(executa());
    EXPECT_EQ(armazenados(10), 1);
    // The account's counter stood at 100.
    EXPECT_EQ(banco.valor("SELECT NUMERO_TITULO_BANCO FROM VELTA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 10")
                  .toString(),
              "101");
    // A bank slip's typed line has 47 digits; counting them shows the composed line reached the
    // receivable.
    EXPECT_EQ(banco.valor("SELECT LENGTH(LINHA_DIGITAVEL_BOLETO) FROM VELTA_FIN.TITULO_RECEBER "
                          "WHERE SEQUENCIAL_TITULO_RECEBER = 10")
                  .toInt(),
              47);
    EXPECT_EQ(notificacoes(), 1);
    // The desktop script runs detached, so this waits for its line; the later check with 0 can
    // then read at once.
    EXPECT_EQ(impressos(1), 1);
    // Stored already: under "N" mailed again; left out of the print when
    // only slips not yet stored are sent.
    form->EnviaBoletoApenasSeNaoExistir(1);
    EXPECT_TRUE(executa());
    // Still one row: the stored slip was reused, not stored a second time.
    EXPECT_EQ(armazenados(10), 1);
    EXPECT_EQ(notificacoes(), 2);
    // Under "I" no mail.
    EXPECT_TRUE(executa("I"));
    EXPECT_EQ(notificacoes(), 2);
    EXPECT_EQ(impressos(0), 1) << "nothing printed when every receivable is stored";
}

TEST_F(GeracaoBoleto, ANewSlipThenAStoredOnePrintsNothing) {
    titulo(10, 1);
    titulo(11, 2);
    ASSERT_TRUE(executa());   // both new: printed
    EXPECT_EQ(impressos(1), 1);
    // The run's merged file, in the user's private folder under a time-stamped name.
    std::vector<std::string> juntados;
    // The private folder may hold other files, so only PDFs whose name starts with "Merge" are
    // counted.
    for (const auto& e : std::filesystem::directory_iterator(io::privateTempFolder()))
        if (e.path().filename().string().rfind("Merge", 0) == 0 && e.path().extension() == ".pdf")
            juntados.push_back(e.path().string());
    ASSERT_EQ(juntados.size(), 1u);
    EXPECT_EQ(io::pdfPageCount(juntados[0]), 2) << "one page per slip of the run";
    // Without its stored row, receivable 10 counts as new again while 11 keeps its slip.
    banco.executa("DELETE FROM VELTA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 10");
    form->EnviaBoletoApenasSeNaoExistir(1);
    // 10 is new again, 11 stored: the last title decides, nothing is printed.
    EXPECT_TRUE(executa());
    EXPECT_EQ(armazenados(10), 1);
    // The one line is from the first run, whose print was already awaited above.
    EXPECT_EQ(impressos(0), 1);
}

// Each receivable of a run keeps a PDF of its own: loaded back from its stored
// row alone, with the run's own files gone, it is one page carrying its fonts,
// the typed line, document number and bar code of its own slip and no other's;
// the merged file holds the same pages in the run's order (by invoice, not by
// receivable).
TEST_F(GeracaoBoleto, EachStoredSlipStandsAloneAndTheMergedFileHoldsThemInOrder) {
    // The receivables in invoice order: 12 belongs to 20001, 10 to 20002 and 11 to 20003. A file
    // sorted by receivable would start with 10 and fail the checks below.
    const int ordem[] = {12, 10, 11};
    titulo(12, 1);
    titulo(10, 2);
    titulo(11, 3);
    ASSERT_TRUE(executa());
    ASSERT_EQ(impressos(1), 1);
    std::string juntado;
    // The run hands over a single merged file, so the first line of the log is its path.
    std::getline(std::ifstream(registro), juntado);
    // With the PDF folder emptied, carregarBoleto can only succeed from the stored row. The merged
    // file must survive this, which the page count on the next line confirms.
    for (const auto& e : fs::directory_iterator(TgbTitulo::PastaPDF())) fs::remove(e.path());
    ASSERT_EQ(io::pdfPageCount(juntado), 3);

    const fs::path pasta = fs::path(banco.caminho()).parent_path();
    for (int i = 0; i < 3; ++i) {
        const int seq = ordem[i];
        SCOPED_TRACE(seq);
        const std::string linha = banco.valor("SELECT LINHA_DIGITAVEL_BOLETO FROM VELTA_FIN.TITULO_RECEBER "
                                              "WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                                              {Variant(seq)})
                                      .toString();
        ASSERT_EQ(linha.size(), 47u);
        // The expected bar code is derived from the stored typed line, so the scans below check
        // that the two forms of the slip's number agree.
        const std::string codigo = Pagar::LinhaDigitavelParaCodBarra(linha);
        // Index 0 gives "20001-1", index 1 "20002-1" and index 2 "20003-1", in step with the
        // receivables listed in ordem.
        const std::string documento = std::to_string(20001 + i) + "-1";  // as the slip prints it
        const std::string arquivo = form->carregarBoleto(seq);
        ASSERT_FALSE(arquivo.empty());
        EXPECT_EQ(io::pdfPageCount(arquivo), 1);
        const auto fontes = FontesDoPdf(arquivo);
        // A minimum count keeps the loop below from passing on an empty list.
        EXPECT_GE(fontes.size(), 2u);
        for (const auto& [nome, embutida] : fontes) EXPECT_TRUE(embutida) << nome;

        // The same checks run on the stored slip and on the merged file's page at the same
        // position, counted from 1.
        for (const auto& [texto, onde] : {std::pair{TextoDoPdf(arquivo), "stored"},
                                          std::pair{TextoDaPagina(juntado, i + 1), "merged"}}) {
            SCOPED_TRACE(onde);
            EXPECT_NE(texto.find(gb::FormataLinhaDigitavel(linha)), std::string::npos) << texto;
            EXPECT_NE(texto.find(documento), std::string::npos) << texto;
            EXPECT_NE(texto.find("MERCADO BOM PRECO LTDA - CNPJ: 44.555.666/0001-99"), std::string::npos) << texto;
            for (int outro = 0; outro < 3; ++outro) {
                if (outro == i) continue;
                // A neighbour's document number on this page would mean that slips were mixed or
                // that a file holds more than its own.
                EXPECT_EQ(texto.find(std::to_string(20001 + outro) + "-1"), std::string::npos) << texto;
            }
        }
        // Each scan writes an image of its own, named after the receivable and the kind of file.
        EXPECT_EQ(CodigoDaPagina(arquivo, 1, (pasta / ("armazenado" + std::to_string(seq))).string()), codigo);
        EXPECT_EQ(CodigoDaPagina(juntado, i + 1, (pasta / ("juntado" + std::to_string(seq))).string()), codigo);
    }
}

TEST_F(GeracaoBoleto, ASpeciesThatNeitherMailsNorPrints) {
    // The last argument is species 2, the one flagged not to issue slips at invoicing.
    titulo(10, 1, 1, 2);
    // The run still succeeds and stores the slip; only the mail and the print are left out.
    EXPECT_TRUE(executa());
    EXPECT_EQ(armazenados(10), 1);
    EXPECT_EQ(notificacoes(), 0);
    EXPECT_EQ(impressos(0), 0);
}

TEST_F(GeracaoBoleto, AnUnapprovedReceivableEndsTheRunKeepingTheEarlierOnes) {
    titulo(10, 1);
    // Invoice 2 sorts after invoice 1, so receivable 10 is finished before this one is refused.
    titulo(11, 2, 1, 1, "N");
    ui.onMessage("Atenção! Não é permitido gerar Boleto de Títulos a Receber originados de Notas de Saída não "
                 "autorizada!")
        .answer(ui::mrOk);
    EXPECT_THROW(executa(), core::Abort);
    EXPECT_EQ(armazenados(10), 1);
    EXPECT_EQ(armazenados(11), 0);
    // With the typed line alone allowed, it goes through.
    EXPECT_TRUE(form->GerarBoleto("A", "N", 0, core::encodeDate(2025, 2, 12), "", false, true, true));
    EXPECT_EQ(armazenados(11), 1);
}

TEST_F(GeracaoBoleto, AnOleAccountPrintsItsSlipThroughTheComponentAndEndsTheRun) {
    // Only account 8 goes through the component; account 7, used by the second receivable, stays
    // with the ordinary slip.
    banco.executa("UPDATE VELTA_FIN.CONTA_CORRENTE SET UTILIZA_COBREBEMX = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 8");
    banco.executa("UPDATE VELTA_FIN.PARAMETROS SET CAMINHO_IMAGENS_COBREBEMX = '/opt/cobrebemx'");
    // The first receivable of the run takes account 8 although it belongs to company 1.
    titulo(10, 1, 1, 1, "A", 8);
    titulo(11, 2);
    EXPECT_THROW(executa(), core::Abort);
    // One slip printed, without preview; nothing stored or mailed, and the
    // receivable after it is not reached.
    ASSERT_EQ(impressos(1), 1);
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER_BOLETO"), 0);
    EXPECT_EQ(notificacoes(), 0);
    EXPECT_TRUE(banco.valor("SELECT LINHA_DIGITAVEL_BOLETO FROM VELTA_FIN.TITULO_RECEBER "
                            "WHERE SEQUENCIAL_TITULO_RECEBER = 10")
                    .isNull());
    // Numbering happens inside the loop, so a receivable without a number was never reached.
    EXPECT_TRUE(banco.valor("SELECT NUMERO_TITULO_BANCO FROM VELTA_FIN.TITULO_RECEBER "
                            "WHERE SEQUENCIAL_TITULO_RECEBER = 11")
                    .isNull());
    // The component as the run configured it.
    ASSERT_TRUE(form->CobreBemX);
    const cobrebemx::TContaCorrente& c = *form->CobreBemX;
    EXPECT_EQ(c.CodigoAgencia, "1234-5");
    EXPECT_EQ(c.NumeroContaCorrente, "12345-6");
    // The three values are texts and are joined here, not added up.
    EXPECT_EQ(c.InicioNossoNumero + c.FimNossoNumero + c.ProximoNossoNumero, "142");
    // The folder was configured without a final slash and arrives with one.
    EXPECT_EQ(c.PadroesBoleto.PadroesBoletoImpresso.CaminhoImagensCodigoBarras, "/opt/cobrebemx/");
    EXPECT_EQ(form->CaminhoExe, "/opt/cobrebemx/BannerCBX.gif");
    EXPECT_EQ(c.PadroesBoleto.PadroesBoletoImpresso.LayoutBoleto, "CarnetReciboTopo");
    EXPECT_EQ(c.PadroesBoleto.PadroesBoletoEmail.PadroesEmail.Assunto, "Boleto de Cobrança");
    ASSERT_EQ(c.DocumentosCobranca.Count(), 1u);
    const cobrebemx::TDocumentoCobranca& d = c.DocumentosCobranca[0];
    EXPECT_EQ(d.NomeSacado, "MERCADO BOM PRECO LTDA");
    // The customer was seeded with a punctuated number; the component gets the digits alone.
    EXPECT_EQ(d.CNPJSacado, "44555666000199");
    // This is the current due date; the original one was 10 March.
    EXPECT_EQ(d.DataVencimento, "15/03/2025");
    EXPECT_DOUBLE_EQ(d.ValorDocumento, 300);
    EXPECT_DOUBLE_EQ(d.ValorJurosDiaAtraso, 0.1) << "a daily amount without the percentage method";
    // The component receives the number just generated for the receivable, from a counter that
    // stood at 100.
    EXPECT_EQ(d.NossoNumero, "101");
    EXPECT_TRUE(d.CalculaDacNossoNumero);
    EXPECT_EQ(d.ControleProcessamentoDocumento.EnviaEmail, 0);
    // The printed file: the carnet's receipt on top of the compensation slip.
    std::ifstream in(registro);
    std::string impresso;
    std::getline(in, impresso);
    const std::string texto = TextoDoPdf(impresso);
    // Text is read from the file the run really printed, found through the log's first line.
    EXPECT_NE(texto.find("Recibo do Pagador"), std::string::npos) << texto;
    EXPECT_NE(texto.find("MERCADO BOM PRECO LTDA - CNPJ: 44.555.666/0001-99"), std::string::npos) << texto;
    EXPECT_NE(texto.find("PRIMEIRA LTDA - CNPJ: 11.222.333/0001-81"), std::string::npos) << texto;
    EXPECT_NE(texto.find("Após o vencimento cobrar juros de R$ 0,10 por dia de atraso."), std::string::npos) << texto;
}

TEST_F(GeracaoBoleto, AnOleAccountWithTheBanksHtmlReceiptAndAPercentageInterest) {
    banco.executa("UPDATE VELTA_FIN.CONTA_CORRENTE SET UTILIZA_COBREBEMX = 1");
    banco.executa("UPDATE VELTA_FIN.PARAMETROS SET CAMINHO_IMAGENS_COBREBEMX = 'C:\\CobreBemX\\'");
    banco.executa("UPDATE VELTA_FIN.BANCO SET HTML_BOLETO_COBREBEMX = "
                  "'<table><tr><td>Recibo</td><td>do <b>Bradesco</b></td></tr></table><p>Pague at&eacute; o vencimento</p>'");
    // Under this method the receivable's daily interest of 0.1 is taken as a percentage, so it
    // lands in PercentualJurosDiaAtraso and the daily amount stays 0.
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET CALCULO_MORA = 'METODO_C'");
    // The form is made anew so that it is created with the changed configuration in place.
    form->free();
    form = ui::make<TF_eDocImpressaoBoleto>(&ui::application());
    titulo(10, 1);
    EXPECT_THROW(executa(), core::Abort);
    ASSERT_EQ(impressos(1), 1);
    const cobrebemx::TContaCorrente& c = *form->CobreBemX;
    EXPECT_EQ(form->CaminhoExe, "C:\\CobreBemX\\BannerCBX.gif");
    EXPECT_EQ(c.PadroesBoleto.PadroesBoletoImpresso.LayoutBoleto, "PadraoReciboPersonalizado");
    const cobrebemx::TDocumentoCobranca& d = c.DocumentosCobranca[0];
    EXPECT_DOUBLE_EQ(d.PercentualJurosDiaAtraso, 0.1);
    EXPECT_DOUBLE_EQ(d.ValorJurosDiaAtraso, 0);
    std::ifstream in(registro);
    std::string impresso;
    std::getline(in, impresso);
    const std::string texto = TextoDoPdf(impresso);
    // The receipt's text comes from the bank's HTML: the bold tag vanishes and, one line below,
    // the entity &eacute; is printed as an accented letter.
    EXPECT_NE(texto.find("Recibo do Bradesco"), std::string::npos) << texto;
    EXPECT_NE(texto.find("Pague até o vencimento"), std::string::npos) << texto;
    EXPECT_NE(texto.find("juros de 0,10% por dia de atraso"), std::string::npos) << texto;
}

TEST_F(GeracaoBoleto, AnOleAccountIsRefusedWithoutImageFolderOrWithoutNossoNumero) {
    banco.executa("UPDATE VELTA_FIN.CONTA_CORRENTE SET UTILIZA_COBREBEMX = 1");
    titulo(10, 1);
    // The folder is not configured in the seed data, so the first refusal needs no further
    // preparation. The dialog's text ends in a space, while the exception's text further down does
    // not.
    ui.onMessage("É necessário informar o caminho das imagens nos Parâmetros Financeiro! ").answer(ui::mrOk);
    EXPECT_THROW(executa(), core::Abort);
    // The same refusal again, now as an exception for the receivables screen.
    form->ImpressaoBoletoPelaTelaTituloReceber = true;
    try {
        executa();
        ADD_FAILURE() << "no refusal";
    } catch (const core::Abort&) {
        ADD_FAILURE() << "the receivables screen's mode raises";
    } catch (const core::Exception& e) {
        EXPECT_STREQ(e.what(), "É necessário informar o caminho das imagens nos Parâmetros Financeiro!");
    }
    form->ImpressaoBoletoPelaTelaTituloReceber = false;
    // A bank that numbers nothing leaves the receivable without nosso número.
    banco.executa("UPDATE VELTA_FIN.PARAMETROS SET CAMINHO_IMAGENS_COBREBEMX = '/opt/cobrebemx'");
    banco.executa("UPDATE VELTA_FIN.BANCO SET TIPO_NUMERACAO_BOLETO = 'X'");
    // The refused runs above had already numbered the receivable, since the number is committed
    // before the component is used. It has to be cleared for the blank case to arise.
    banco.executa("UPDATE VELTA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = NULL");
    ui.onMessage("Nosso Número em branco ou Inválido ()").answer(ui::mrOk);
    EXPECT_THROW(executa(), core::Abort);
    // A number made of zeros alone is refused like a blank one. Numbering type 'X' is still set,
    // so the run leaves this value in place and the message quotes it.
    banco.executa("UPDATE VELTA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = '000'");
    ui.onMessage("Nosso Número em branco ou Inválido (000)").answer(ui::mrOk);
    EXPECT_THROW(executa(), core::Abort);
    // No refusal reached the printer, whichever form it took.
    EXPECT_EQ(impressos(0), 0);
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER_BOLETO"), 0);
}

TEST_F(GeracaoBoleto, TheValueOptionsOfTheSelection) {
    titulo(10, 1);
    struct Caso {
        int opcao;
        const char* vencimento;
        double valor;
    };
    const core::DateTime base = core::encodeDate(2025, 4, 20);
    // Option 0 gives the full 300, option 1 the open balance of 300 less the 100 paid, and option
    // 2 moves the due date to the base date. The -1 marks a value that is not checked.
    for (const Caso& c : {Caso{0, "10/03/2025", 300}, Caso{1, "10/03/2025", 200}, Caso{2, "20/04/2025", -1}}) {
        SCOPED_TRACE(c.opcao);
        // With 'O' the selection gives the original due date, 10 March, instead of the current
        // one, 15 March.
        banco.executa("UPDATE VELTA_FIN.ESPECIE_COBRANCA SET IMPRESSAO_VENCIMENTO_FAT = 'O'");
        db::Query& q = *form->Q_Impressao_Boleto_Laser;
        q.close();
        q.setSql(form->sql_boleto_laser);
        // The query is opened here without GerarBoleto, so the unused criterion has to be switched
        // off by hand; the remaining one reads key 9, which titulo filled.
        Funcoes::AlternaBlocosSQL(q, {"CRITERIO-00"}, false);
        q.paramByName("OPCAO_VALOR").setAsInteger(c.opcao);
        q.paramByName("DATA_BASE").setValue(Variant::dateTime(base));
        q.open();
        ASSERT_EQ(q.recordCount(), 1);
        EXPECT_EQ(core::formatDateTime("dd/mm/yyyy", q.fieldByName("DATA_VENCIMENTO").asDateTime()), c.vencimento);
        if (c.valor >= 0) {
            EXPECT_DOUBLE_EQ(q.fieldByName("VALOR").asFloat(), c.valor);
        }
        EXPECT_EQ(q.fieldByName("NUMERO_DOCUMENTO").asString(), "20001/1");
        EXPECT_EQ(q.fieldByName("CNPJ_CLIENTE").asString(), "44555666000199");
        EXPECT_EQ(q.fieldByName("CEP").asString(), "18010000");
        // The fine is 2 percent of the full 300, which is 6 under each of the three options, also
        // where the value asked for is the balance of 200.
        EXPECT_DOUBLE_EQ(q.fieldByName("VALOR_MULTA").asFloat(), 6);
        EXPECT_EQ(q.fieldByName("NAO_EMITE_BOLETO_FATURAMENTO").asInteger(), 0);
        EXPECT_EQ(q.fieldByName("TIPO_IDENTIFICADOR_BOLETO").asInteger(), 4);
        EXPECT_EQ(q.fieldByName("CIP").asString(), "000");
    }
}

TEST_F(GeracaoBoleto, TheLaserTextTakesTheRepresentativeOfTheSalesOrder) {
    titulo(10, 1);
    banco.executa("UPDATE VELTA_VEN.PEDIDO SET CODIGO_REPRESENTANTE = 31");
    // The order says 31 and the receivable 12, so the answer shows which of the two a text reads.
    banco.executa("UPDATE VELTA_FIN.TITULO_RECEBER SET CODIGO_REPRESENTANTE = 12");
    for (bool laser : {true, false}) {
        SCOPED_TRACE(laser);
        db::Query& q = *form->Q_Impressao_Boleto_Laser;
        q.close();
        q.setSql(laser ? form->sql_boleto_laser : form->sql_boleto_avulso);
        Funcoes::AlternaBlocosSQL(q, {"CRITERIO-00"}, false);
        q.paramByName("OPCAO_VALOR").setAsInteger(0);
        q.paramByName("DATA_BASE").setValue(Variant::dateTime(core::encodeDate(2025, 2, 12)));
        q.open();
        ASSERT_EQ(q.recordCount(), 1);
        // The laser text takes the order's representative and the other text the receivable's own.
        EXPECT_EQ(q.fieldByName("CODIGO_REPRESENTANTE").asInteger(), laser ? 31 : 12);
        EXPECT_EQ(q.fieldByName("CODIGO_CLIENTE_REPRESENTANTE").asString(), laser ? "77/31" : "77/12");
    }
}

TEST_F(GeracaoBoleto, TheTextFollowsTheVisibleTabsAndTheRunFollowsEachCompany) {
    titulo(10, 1);
    // This receivable belongs to company 2 and its account 8, so the run has to change company
    // between the two titles.
    titulo(20, 2, 2, 1, "A", 8);
    // The electronic-document screen showing its NF-e tab: the invoice-based text.
    DefineTelaEDocBoleto([] { return TelaEDocBoleto{true, true, false}; });
    ASSERT_TRUE(executa());
    // This join is found in only one of the two texts, so it tells which one the run chose.
    EXPECT_NE(form->Q_Impressao_Boleto_Laser->sql().text().find("JOIN VELTA_MAT.NOTA_SAIDA NF ON NF.SEQUENCIAL_NOTA_SAIDA"),
              std::string::npos);
    EXPECT_EQ(armazenados(10), 1);
    EXPECT_EQ(armazenados(20), 1);
    // The second title's parameters and cedente are its own company's.
    EXPECT_EQ(form->Q_Parametros->paramByName("codigo_empresa").value().toInt(), 2);
    EXPECT_EQ(form->Q_DadosCedente->paramByName("EMPRESA").value().toInt(), 2);
    EXPECT_EQ(banco.valor("SELECT MAX(ORIGEM) FROM VELTA_FIN.TITULO_RECEBER_BOLETO").toString(), "A");
    // Without a callback the state falls back to its default, and the run returns to the laser
    // text.
    DefineTelaEDocBoleto(nullptr);
    // With the stored slips gone, the next run has to generate them again.
    banco.executa("DELETE FROM VELTA_FIN.TITULO_RECEBER_BOLETO");
    ASSERT_TRUE(executa());
    EXPECT_EQ(form->Q_Impressao_Boleto_Laser->sql().text().find("JOIN VELTA_MAT.NOTA_SAIDA NF ON NF.SEQUENCIAL_NOTA_SAIDA"),
              std::string::npos)
        << "the order-based text";
    EXPECT_EQ(armazenados(10), 1);
}

} // namespace

namespace {

// The range is exhausted: the warning shows, and the number is still
// generated and the slip stored, mailed and printed.
TEST_F(GeracaoBoleto, AnExhaustedRangeOnlyWarns) {
    titulo(10, 1);
    // The range ends at the very number this run is about to give, since the counter stands at
    // 100.
    banco.executa("UPDATE VELTA_FIN.CONTA_CORRENTE SET NOSSO_NUMERO_FIM = 101");
    // The warning is a modal form; closing it lets the run carry on.
    ui.onModal("TF_MensagemNossoNumero").close();
    EXPECT_TRUE(executa());
    EXPECT_EQ(banco.valor("SELECT NUMERO_TITULO_BANCO FROM VELTA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 10")
                  .toString(),
              "101");
    EXPECT_EQ(armazenados(10), 1);
    EXPECT_EQ(notificacoes(), 1);
    EXPECT_EQ(impressos(1), 1);
}

// From the electronic-document screen: its NFS-e tab in preview runs the
// manual origin over key 10, anything else the automatic one over key 9.
TEST_F(GeracaoBoleto, TheScreenChoosesTheOriginOfTheRun) {
    titulo(10, 1);
    // Key 10 takes the receivable's own sequence, whereas key 9 takes the invoice's.
    Funcoes::InsereClausulaIn(10, Variant(10));
    DefineTelaEDocBoleto([] { return TelaEDocBoleto{true, false, true}; });
    ASSERT_TRUE(form->GerenciarGeracaoBoleto(TOperacaoBoleto::opVisualizar, true, false));
    EXPECT_EQ(banco.valor("SELECT ORIGEM FROM VELTA_FIN.TITULO_RECEBER_BOLETO").toString(), "M");
    // A slip left in the table would be reused and keep its origin "M", so it is removed before
    // the second run.
    banco.executa("DELETE FROM VELTA_FIN.TITULO_RECEBER_BOLETO");
    // The same tab is showing, but the operation is not a preview, so the origin goes back to "A".
    ASSERT_TRUE(form->GerenciarGeracaoBoleto(TOperacaoBoleto::opEnviar, true, false));
    EXPECT_EQ(banco.valor("SELECT ORIGEM FROM VELTA_FIN.TITULO_RECEBER_BOLETO").toString(), "A");
}

// A notification that fails (no finance address, reported in the screen's
// log) makes the run's result false and leaves the print out.
TEST_F(GeracaoBoleto, AFailedNotificationFailsTheRun) {
    titulo(10, 1);
    // The process and the message text are still there; what the notification lacks is a
    // recipient.
    banco.executa("DELETE FROM VELTA_VEN.ENTIDADE_EMAIL");
    std::vector<std::string> log;
    // The log is captured to show that the failure is reported there; it is detached again right
    // after the run because it refers to a local variable.
    boleto::DefineLogEDoc([&](const std::string& t, ui::Color) { log.push_back(t); });
    EXPECT_FALSE(executa());
    boleto::DefineLogEDoc(nullptr);
    // The slip is stored before the notification is attempted, so it stays even though the run
    // answers false.
    EXPECT_EQ(armazenados(10), 1);
    EXPECT_EQ(impressos(0), 0);
    ASSERT_FALSE(log.empty());
}

// "Boletos a Receber": the receivables screen's run in its own mode. An
// account in homologation records its key (and warns); a homologated one
// whose settings changed gets its differences shown in their report (the
// slip is still made); a refusal is shown in a dialog, not a silent end.
TEST_F(GeracaoBoleto, TheReceivablesScreensRunChecksTheHomologation) {
    // The record is for species 1 and account 7, the defaults of titulo, and starts as not yet
    // homologated.
    banco.executa("INSERT INTO VELTA_FIN.HOMOLOGACAO_BOLETO (ID_HOMOLOGACAO_BOLETO, HOMOLOGADO, ID_ESPECIE_COBRANCA, "
                  "SEQUENCIAL_CONTA_CORRENTE) VALUES (1, 0, 1, 7)");
    titulo(10, 1);
    ui.onMessage("ATENÇÃO! Conta Corrente em Homologação!").answer(ui::mrOk);
    boleto::ResultadoTituloReceber r = boleto::GerarBoletosTituloReceber({10}, TOperacaoBoleto::opVisualizar);
    EXPECT_TRUE(r.gerado);
    EXPECT_FALSE(r.divergencias);
    EXPECT_EQ(armazenados(10), 1);
    // The first run fills in the key; the later comparison needs it as its reference.
    EXPECT_FALSE(banco.valor("SELECT CHAVE_BOLETO FROM VELTA_FIN.HOMOLOGACAO_BOLETO").isNull());
    // The run leaves no form behind in the global pointer.
    EXPECT_EQ(F_eDocImpressaoBoleto, nullptr);

    // Homologated, then the account's cedent code changes.
    banco.executa("UPDATE VELTA_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 1");
    // Changed from '12345', the code in force when the key was recorded.
    banco.executa("UPDATE VELTA_FIN.CONTA_CORRENTE SET CODIGO_CEDENTE = '99999' WHERE SEQUENCIAL_CONTA_CORRENTE = 7");
    titulo(11, 2);
    int linhasRelatorio = 0;
    ui.onModal("TF_Preview")
        .verify([&](ui::Form&) {
            ASSERT_NE(F_Rel_DivergenciaHomologacao, nullptr);
            // The report form is gone once the run returns, as the check on its pointer further
            // down shows, so the count is copied out while the preview is open.
            linhasRelatorio = F_Rel_DivergenciaHomologacao->Q_DivergenciaHomologacaoBoleto->recordCount();
        })
        .click("B_Sair");
    r = boleto::GerarBoletosTituloReceber({11}, TOperacaoBoleto::opVisualizar);
    EXPECT_TRUE(r.gerado);
    // Divergences are reported apart from the result: the slip was generated and the flag tells
    // the screen what to mention.
    EXPECT_TRUE(r.divergencias);
    EXPECT_GT(linhasRelatorio, 0);
    // The difference is also kept as a row that names the changed field.
    EXPECT_GT(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO WHERE CAMPO_ALTERADO = "
                          "'Código Cedente'"),
              0);
    EXPECT_EQ(armazenados(11), 1);
    EXPECT_EQ(F_Rel_DivergenciaHomologacao, nullptr);

    // A receivable of an invoice not authorised: the screen shows the refusal.
    banco.executa("UPDATE VELTA_FIN.CONTA_CORRENTE SET CODIGO_CEDENTE = '12345' WHERE SEQUENCIAL_CONTA_CORRENTE = 7");
    // The cedent code is back to its recorded value, so only the missing approval can stop this
    // receivable.
    titulo(12, 3, 1, 1, "N");
    ui.onMessage("Atenção! Não é permitido gerar Boleto de Títulos a Receber originados de Notas de Saída não "
                 "autorizada!")
        .answer(ui::mrOk);
    r = boleto::GerarBoletosTituloReceber({12}, TOperacaoBoleto::opVisualizar);
    // The refusal does not reach the caller as an exception; it comes back as a result with
    // nothing generated.
    EXPECT_FALSE(r.gerado);
    EXPECT_EQ(armazenados(12), 0);
}

} // namespace
