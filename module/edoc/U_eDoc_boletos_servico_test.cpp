// The bank slips of an NF-e through the e-document screen with the module's
// own slip routines: a Sicredi account's slip produced and stored with the
// bar code worked by hand from the bank's layout, read back from the stored
// PDF (pdftoppm, zbarimg); and the screen's slip data registered at a local
// fake of the bank-slip service, the body naming payer and account.
#include "edoc/U_eDoc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "boleto/MapasJSONBoleto.h"
#include "boleto/PlugBoleto.h"
#include "boleto/testing/SaidaComando.h"
#include "edoc/U_eDoc_boletos.h"
#include "edoc/testing/DemoComGateway.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/BancoTeste.h"
#include "io/files.h"
#include "io/process.h"
#include "net/testing/ServicoFalso.h"
#include "routines/Rotinas.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/testing/scripted_backend.h"

namespace {

using ClienteEDoc::testing::ManagerEDocFalso;
using core::Variant;
using suitedb::testing::NotaCriada;
namespace fs = std::filesystem;

// Set both as the gateway's credential and in the company's parameter row; the two have to agree
// for the screen to log in.
constexpr const char* kSenha = "Gw#Teste1";

using boleto::testing::SaidaDoComando;
using boleto::testing::TextoDoPdf;

// A Sicredi account (cooperative 0165, post 02, beneficiary code 12345, its
// own counter at 41), the company 04.407.136/0001-71, a customer with a
// billing address, and an authorised NF-e whose outgoing note (of a sales
// order) has one receivable of R$ 123,45 issued 10/02/2025, due 15/03/2025.
class BoletosSicredi : public framework::testing::TelaTeste {
protected:
    // The steps depend on one another: the gateway runs before its port is written to the
    // parameters, and the company exists before the rows that carry its code.
    BoletosSicredi() : fx(banco.database()) {
        // Copied into a string because the pointer from getenv may no longer hold after setenv;
        // nullopt records that the variable was unset, which an empty string could not.
        const char* antes = std::getenv("TMPDIR");
        tmpdirAntes = antes ? std::optional<std::string>(antes) : std::nullopt;
        // Beside the test database, and created before TMPDIR names it, so temporary files go to a
        // directory that exists.
        const fs::path tmp = fs::path(banco.caminho()).parent_path() / "tmp";
        fs::create_directories(tmp);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        // The programs are process-wide state, so the old set is kept for TearDown. /bin/true
        // exits with 0 and does nothing, so no viewer or printer is started for the PDFs.
        programas = io::desktopPrograms();
        io::DesktopPrograms p = programas;
        p.open = p.print = "/bin/true";
        io::setDesktopPrograms(p);

        gateway.credenciais("GRUPO1", "edoc", kSenha);
        gateway.vencimentoCertificado("31/12/2099 23:59:59");
        gateway.iniciar();
        e = fx.empresa({.razaoSocial = "FRIGORIFICO MODELO LTDA", .cnpj = "04.407.136/0001-71"});
        banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE) VALUES (:1, 1)", {Variant(e)});
        // Host, port, group, user and password lead to the gateway started above; the port is
        // bound as a parameter because it is read from the running fake.
        banco.executa("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, "
                      "EDOC_GRUPO, EDOC_SENHA, EDOC_DELIMITADOR, EDOC_TEMPO_CONEXAO, EDOC_TEMPO_LEITURA) "
                      "VALUES (:1, 'edoc', '127.0.0.1', :2, 'GRUPO1', :3, '|', 1000, 2000)",
                      {Variant(e), Variant(gateway.porta()), Variant(kSenha)});
        // Gives the billing CEP its city. The customer's main CEP, 18010-000, gets no row here, so
        // SOROCABA/SP on the slip comes by way of the billing address.
        banco.executa("INSERT INTO VELTA_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF) VALUES (1, 'SOROCABA', 'SP')");
        banco.executa("INSERT INTO VELTA_FIN.CEP (CEP, ID_CIDADE) VALUES ('18020-000', 1)");
        // Main and billing address differ in street, number, district and CEP, so an expected text
        // shows which of the two was used.
        banco.executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, CGC, TIPO_PESSOA, "
                      "ENDERECO, NUMERO, BAIRRO, CEP, ENDERECO_COBRANCA, NUMERO_COBRANCA, BAIRRO_COBRANCA, "
                      "CEP_COBRANCA) VALUES (77, 5, 'MERCADO BOM PRECO LTDA', '44.555.666/0001-99', 'J', "
                      "'AV BRASIL', '50', 'JARDIM', '18010-000', 'RUA DA COBRANCA', '7', 'CENTRO', '18020-000')");
        banco.executa("INSERT INTO VELTA_FIN.BANCO (CODIGO_BANCO, NOME, SEQUENCIAL_CONTA_CORRENTE, "
                      "TIPO_NUMERACAO_BOLETO, LOCAL_PAGAMENTO) VALUES (748, 'SICREDI', 70, 'C', "
                      "'PAGAVEL PREFERENCIALMENTE NAS COOPERATIVAS DO SICREDI')");
        // Agency and post are text to keep their leading zeros: they enter the free field as 0165
        // and 02.
        banco.executa("INSERT INTO VELTA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, POSTO_AGENCIA) "
                      "VALUES (7, 748, '0165', '02')");
        // The counter stands at 41, so the slip of either test takes 42. The account digit 6 and
        // the beneficiary digit 7 differ, so a 6 in the registration body is the account's. The
        // <dias protesto> mark in the note is replaced by a sentence built with the portfolio's
        // days.
        banco.executa("INSERT INTO VELTA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, "
                      "CODIGO_EMPRESA, NUMERO_CONTA, DIGITO_CONTA, CODIGO_CEDENTE, DIGITO_CEDENTE, NUMERO_BOLETO, "
                      "ACEITE_COBRANCA, UTILIZA_OBSERVACAO_BOLETO, OBSERVACAO_BOLETO) VALUES (70, 7, :1, '12345', "
                      "'6', '12345', '7', 41, 'S', 1, 'Não receber após 30 dias. <dias protesto>.')",
                      {Variant(e)});
        // The 5 protest days reach the registration body twice: as the protest term and inside the
        // second message.
        banco.executa("INSERT INTO VELTA_FIN.CARTEIRA (CODIGO_CARTEIRA, CODIGO_BANCO, DESCRICAO, CARTEIRA_IMPRESSAO, "
                      "ESPECIE_BOLETO, DIAS_PROTESTO) VALUES (1, 748, 'SIMPLES', '1', 'DM', 5)");
        banco.executa("INSERT INTO VELTA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, CODIGO_CARTEIRA) "
                      "VALUES (1, 'BOLETO', 'CO', 1)");
        // Without a WHERE, so collection kinds already in the database get the 2 as well.
        banco.executa("UPDATE VELTA_FIN.ESPECIE_COBRANCA SET MULTA = 2");
        n = fx.nota({.empresa = e, .nfe = true, .situacaoNfe = "A", .emitente = 1});
        banco.executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                      "CODIGO_REPRESENTANTE) VALUES (5, 5005, :1, 77, 31)",
                      {Variant(e)});
        banco.executa("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                      "CODIGO_CLIENTE, SEQUENCIAL_PEDIDO) VALUES (9, :1, 9009, '1', 77, 5)",
                      {Variant(e)});
        // Ties the NF-e to outgoing note 9; the screen starts from the NF-e's id and reaches the
        // receivable through this number.
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = 9, FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = :1",
                      {Variant(*n.nfe)});
        // Parameter 1 is used twice, for the company and the local company. The value becomes
        // 0000012345 in the bar code, in cents over ten digits. The due date becomes factor 1021:
        // the count restarted at 1000 on 22/02/2025, and 15/03/2025 is 21 days later.
        banco.executa("INSERT INTO VELTA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
                      "CODIGO_EMPRESA_LOCAL, CODIGO_CLIENTE, NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, VALOR, "
                      "CODIGO_BANCO, SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, MULTA, SITUACAO_APROVACAO) "
                      "VALUES (50, :1, :1, 77, '9009/1', DATE '2025-02-10', DATE '2025-03-15', 123.45, 748, 70, 1, "
                      "2, 'A')",
                      {Variant(e)});
        // The link from title 50 to note 9 and order 5.
        banco.executa("INSERT INTO VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER (ID_RELACIONAMENTO_TITULO, "
                      "SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO) VALUES (1, 50, 9, 5)");
    }
    // Runs after a failed assertion too, so the screen may not exist yet. It is freed here, while
    // the database and gateway members are still alive.
    void TearDown() override {
        if (tela) tela->free();
        io::setDesktopPrograms(programas);
        if (tmpdirAntes) ::setenv("TMPDIR", tmpdirAntes->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    // Opens the screen on the fixture's NF-e and keeps it for TearDown to free. The check is an
    // EXPECT because a fatal ASSERT cannot be used in a function that returns a value; a failed
    // preparation is reported and the test goes on.
    TF_eDoc& telaNaNota() {
        ui::application().createForm(F_eDoc);
        tela = F_eDoc;
        EXPECT_TRUE(tela->preparaNFe(static_cast<int>(*n.nfe)));
        return *tela;
    }

    suitedb::testing::Fixture fx;
    ManagerEDocFalso gateway;
    int e = 0;
    NotaCriada n;
    // Null until telaNaNota has created the screen; released through free(), not delete.
    TF_eDoc* tela = nullptr;
    std::optional<std::string> tmpdirAntes;
    io::DesktopPrograms programas;
};

// Sicredi's free field worked by hand from its layout:
//   number: year 25, byte 2, sequence 00042, and its modulo 11 digit over
//     0165 02 12345 25 2 00042 (weights 2 to 9 from the right: 212,
//     remainder 3, digit 8): 252000428;
//   field: kind 1 (registered), portfolio 1, the number, cooperative 0165,
//     post 02, code 12345, 1 (a value is printed), 0, and the modulo 11 digit
//     of those 24 digits (324, remainder 5, digit 6): 1125200042801650212345106;
//   bar code: 748, 9, the general digit (sum 562, remainder 1: 1), factor 1021
//     (15/03/2025), value 0000012345, the field;
//   typed line: 74891.12529 00042.801654 02123.451060 1 10210000012345.
TEST_F(BoletosSicredi, TheStoredSlipCarriesTheBarCodeOfTheBanksLayout) {
    TF_eDoc& t = telaNaNota();
    // The account's settings are taken as homologated; the rest is the module's.
    t.rotinasBoleto().boletoHomologado = [](const std::string&, bool, double, double) { return true; };
    // One call numbers the title, stores its typed line and stores the PDF; the checks below
    // follow these results in the database.
    t.gerarBoletos(*t.selecionarNFe(), TOperacaoBoleto::opEnviar);
    bool concluida = false;
    // No log line may mention the layout, and one must be exactly the closing message; the flag
    // stays set once that line is seen.
    for (const auto& l : t.RichProgresso->logLines()) {
        EXPECT_EQ(l.text.find("leiaute"), std::string::npos) << l.text;
        concluida = concluida || l.text == "Geração dos Boletos Concluída...";
    }
    EXPECT_TRUE(concluida);
    // The bare sequence is stored, 42, not the nine-digit 252000428 that goes into the bar code.
    EXPECT_EQ(banco.valor("SELECT NUMERO_TITULO_BANCO FROM VELTA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 50")
                  .toString(),
              "42");
    // Stored as 47 digits without dots or spaces. The first group is 748, 9 and the field's first
    // five digits, 11252, closed by a modulo 10 digit: the weighted digits add up to 41, so 9.
    EXPECT_EQ(banco.valor("SELECT LINHA_DIGITAVEL_BOLETO FROM VELTA_FIN.TITULO_RECEBER "
                          "WHERE SEQUENCIAL_TITULO_RECEBER = 50")
                  .toString(),
              "74891125290004280165402123451060110210000012345");
    auto q = framework::ConsultaModulo("SELECT BOLETO_IMPRESSO FROM VELTA_FIN.TITULO_RECEBER_BOLETO "
                                       "WHERE SEQUENCIAL_TITULO_RECEBER = 50");
    q->open();
    // Fatal, since the bytes read below need a row; more than one would mean the slip was stored
    // twice.
    ASSERT_EQ(q->recordCount(), 1);
    const fs::path pdf = fs::path(banco.caminho()).parent_path() / "sicredi.pdf";
    io::writeFile(pdf.string(), q->fieldByName("BOLETO_IMPRESSO").asBytes());
    const std::string texto = TextoDoPdf(pdf.string());
    EXPECT_NE(texto.find("748-X"), std::string::npos) << texto;
    EXPECT_NE(texto.find("74891.12529 00042.801654 02123.451060 1 10210000012345"), std::string::npos) << texto;
    // The same 252000428 in its printed form: year, then byte and sequence, then the digit.
    EXPECT_NE(texto.find("25/200042-8"), std::string::npos) << texto;
    EXPECT_NE(texto.find("0165.02.12345"), std::string::npos) << texto;
    EXPECT_NE(texto.find("CNPJ: 04.407.136/0001-71"), std::string::npos) << texto;
    EXPECT_NE(texto.find("MERCADO BOM PRECO LTDA - CNPJ: 44.555.666/0001-99"), std::string::npos) << texto;
    EXPECT_NE(texto.find("RUA DA COBRANCA 7 - CENTRO - CEP 18020-000 SOROCABA/SP"), std::string::npos) << texto;
    // A prefix without extension: with -singlefile, pdftoppm adds .png itself.
    const fs::path png = pdf.parent_path() / "sicredi";
    ASSERT_EQ(std::system(("pdftoppm -r 300 -png -singlefile '" + pdf.string() + "' '" + png.string() + "'").c_str()),
              0);
    // All symbologies are switched off and only interleaved 2 of 5 is switched on, so no other
    // reading can mix in. The 44 digits are the typed line's data in bar code order, without its
    // three modulo 10 digits.
    EXPECT_EQ(SaidaDoComando("zbarimg --quiet --raw -Sdisable -Si25.enable '" + png.string() + ".png'"),
              "74891102100000123451125200042801650212345106");
}

// The screen's slip data registered through the module's own routine at a
// fake service: the body names the payer with the billing address and the
// account with its digit.
TEST_F(BoletosSicredi, TheRegistrationBodyNamesPayerAndAccount) {
    net::testing::ServicoFalso servico;
    // Answers the batch with one success; its ID-50 is what the title must hold after the run.
    servico.rota("POST", "/api/v1/boletos/lote",
                 {.status = 200, .corpo = R"({"_dados":{"_sucesso":[{"idintegracao":"ID-50"}],"_falha":[]}})"});
    boleto::ConfiguracaoPlugBoleto c;
    c.urlRegistro = c.urlImpressao = servico.url();
    c.cnpjSoftwareHouse = "11222333000181";
    c.tokenSoftwareHouse = "0123456789abcdef0123456789abcdef";
    c.cnpjCedente = "04407136000171";
    // No waiting between calls to the service, which answers at once here.
    c.esperaImpressaoMs = c.esperaLoteMs = 0;
    // The configuration is set before the maps are created, and the maps are released right after
    // the run.
    boleto::DefineConfiguracaoPlugBoleto(c);
    boleto::CriaMapasPlugBoleto();
    banco.executa("UPDATE VELTA_FIN.CONTA_CORRENTE SET TIPO_REMESSA = 'PM'");
    TF_eDoc& t = telaNaNota();
    // Collects both print calls in one list, so their order can be checked too.
    std::vector<std::string> impressoes;
    // Only the printing is replaced; registration stays the module's own, so the fake sees the
    // registration request alone.
    t.rotinasBoleto().imprimirBoleto = [&](db::DataSet&, const std::string& o, const std::string&) {
        impressoes.push_back(o);
    };
    t.rotinasBoleto().imprimirBoletosLote = [&](db::DataSet&, const std::string& a) { impressoes.push_back(a); };
    t.gerenciarPlugBoleto();
    boleto::LiberaMapasPlugBoleto();

    const auto pedidos = servico.requisicoes();
    ASSERT_EQ(pedidos.size(), 1u);
    const auto corpo = nlohmann::json::parse(pedidos[0].corpo);
    ASSERT_TRUE(corpo.is_array());
    ASSERT_EQ(corpo.size(), 1u);
    const auto& o = corpo[0];
    // Values as the service receives them: CNPJ and CEP without punctuation, dates as
    // day/month/year, a decimal comma, and messages without accents. The account's note arrives
    // split in two, the protest mark turned into a sentence of its own.
    const std::pair<const char*, const char*> esperados[] = {
        {"SacadoNome", "MERCADO BOM PRECO LTDA"},
        {"SacadoCPFCNPJ", "44555666000199"},
        {"SacadoEnderecoLogradouro", "RUA DA COBRANCA 7"},
        {"SacadoEnderecoBairro", "CENTRO"},
        {"SacadoEnderecoCep", "18020000"},
        {"SacadoEnderecoCidade", "SOROCABA"},
        {"SacadoEnderecoUf", "SP"},
        {"SacadoEnderecoPais", "Brasil"},
        {"CedenteContaNumero", "12345"},
        {"CedenteContaNumeroDV", "6"},
        {"CedenteContaCodigoBanco", "748"},
        {"CedenteConvenioNumero", "1"},
        {"TituloNossoNumero", "42"},
        {"TituloNumeroDocumento", "9009/1"},
        {"TituloDataEmissao", "10/02/2025"},
        {"TituloDataVencimento", "15/03/2025"},
        {"TituloValor", "123,45"},
        {"TituloLocalPagamento", "PAGAVEL PREFERENCIALMENTE NAS COOPERATIVAS DO SICREDI"},
        {"TituloAceite", "S"},
        {"TituloPrazoProtesto", "5"},
        {"TituloValorMultaTaxa", "2"},
        {"TituloMensagem01", "Nao receber apos 30 dias."},
        {"TituloMensagem02", "Sujeito a Protesto apos 5 dias do Vencimento."},
    };
    // A missing member compares as "(ausente)" and fails under its name; a member that is not a
    // JSON string makes value() throw, so numbers have to be sent as text too.
    for (const auto& [membro, valor] : esperados) EXPECT_EQ(o.value(membro, std::string("(ausente)")), valor) << membro;
    EXPECT_EQ(banco.valor("SELECT ID_INTEGRACAO_PLUGBOLETO FROM VELTA_FIN.TITULO_RECEBER "
                          "WHERE SEQUENCIAL_TITULO_RECEBER = 50")
                  .toString(),
              "ID-50");
    bool incluido = false;
    for (const auto& l : t.RichProgresso->logLines())
        incluido = incluido || l.text.find("Boleto com título nosso número 42 foi incluído.") != std::string::npos;
    EXPECT_TRUE(incluido);
    // Exactly one print of the title, with its origin, and then one of the batch.
    EXPECT_EQ(impressoes, (std::vector<std::string>{"GESTAO_VENDAS", "Print"}));
}

// The demo's meat sale (its last authorised NF-e) is collected through the
// demo's Sicredi account: the screen's "Documentos" on it stores a Sicredi
// slip for each receivable.
TEST(BoletosDemo, TheDocumentsOfTheDemosSaleStoreItsSicrediSlips) {
    ClienteEDoc::testing::DemoComGateway ambiente("30/06/2099 23:59:59",
                                                  suitedb::testing::opcoesDemoPequena("boletos-demo"));
    // The variable shares its name with the namespace; ui:: below still finds the namespace,
    // because a name before :: is looked up among namespaces and types only.
    ui::testing::ScriptedBackend ui;
    const char* antes = std::getenv("TMPDIR");
    const std::optional<std::string> tmpdirAntes = antes ? std::optional<std::string>(antes) : std::nullopt;
    const fs::path tmp = fs::path(ambiente.demo.caminho()).parent_path() / "tmp";
    fs::create_directories(tmp);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    const io::DesktopPrograms programas = io::desktopPrograms();
    io::DesktopPrograms p = programas;
    p.open = p.print = "/bin/true";
    io::setDesktopPrograms(p);
    // First field of the first row, or a null Variant when there is no row.
    auto valor = [](const std::string& sql) {
        auto q = framework::ConsultaModulo(sql);
        q->open();
        return q->isEmpty() ? Variant() : q->field(0).value();
    };
    // The highest id among the notes with a receivable at bank 748. MAX over no rows still returns
    // one row, holding null, which the assertion below catches.
    const Variant id = valor("SELECT MAX(NF.ID_NOTA_FISCAL) FROM VELTA_NFE.NOTA_FISCAL NF "
                             "JOIN VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R ON R.SEQUENCIAL_NOTA_SAIDA = NF.SEQUENCIAL_NOTA "
                             "JOIN VELTA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER "
                             "WHERE T.CODIGO_BANCO = 748");
    ASSERT_FALSE(id.isNull());
    ui::application().createForm(F_eDoc);
    TF_eDoc* tela = F_eDoc;
    ASSERT_TRUE(tela->preparaNFe(static_cast<int>(id.toDouble())));
    tela->btnDocumentosClick(nullptr);
    // Joined into one text so that a failed check below shows the whole log of the run.
    std::string registro;
    for (const auto& l : tela->RichProgresso->logLines()) registro += l.text + "\n";
    // Each title at bank 748 with its typed line and the number of slips stored for it.
    auto q = framework::ConsultaModulo(
        "SELECT T.LINHA_DIGITAVEL_BOLETO, (SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER_BOLETO B "
        "WHERE B.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER) FROM VELTA_FIN.TITULO_RECEBER T "
        "WHERE T.CODIGO_BANCO = 748");
    q->open();
    int vistos = 0;
    for (; !q->eof(); q->next(), ++vistos) {
        const std::string linha = q->field(0).asString();
        EXPECT_EQ(q->field(1).asInteger(), 1) << registro;
        // Bank 748 followed by currency digit 9, the start of a typed line.
        EXPECT_EQ(linha.substr(0, 4), "7489") << registro;
        EXPECT_TRUE(Rotinas::ValidaLinhaDigitavel(linha)) << linha;
    }
    // Also keeps the loop from passing on an empty result.
    EXPECT_EQ(vistos, 2);
    // Freed by hand, before the backend and the demo environment go out of scope.
    tela->free();
    io::setDesktopPrograms(programas);
    if (tmpdirAntes) ::setenv("TMPDIR", tmpdirAntes->c_str(), 1);
    else ::unsetenv("TMPDIR");
}

} // namespace
