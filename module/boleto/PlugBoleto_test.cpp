// The bank-slip registration service against a local fake of its five routes
// and a second printing host: the identity headers on every request, the
// escapes, the message lines, the registration branches, the single fetch and
// store, the batch and the token kept out of every message.
#include "PlugBoleto.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "db/field.h"
#include "db/query.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/BancoTeste.h"
#include "io/process.h"
#include "U_EdocImpressaoBoleto.h"
#include "net/testing/ServicoFalso.h"

namespace {

using core::Variant;
using net::testing::Resposta;
using net::testing::ServicoFalso;

// The tests compare this value with the token header of recorded requests and search for it in
// dialogs and error texts, so it must be a string no message would hold by chance.
const char* const kToken = "0123456789abcdef0123456789abcdef";

// The ORDER BY matters: the fake service hands out scripted replies in request order, so the first
// reply belongs to receivable 10, the second to 11 and the third to 12. The constant VALOR_MULTA
// of 2 is what fills the placeholder of the observation.
const char* const kRecebiveis =
    "SELECT T.SEQUENCIAL_TITULO_RECEBER, T.NUMERO_TITULO_BANCO, T.NUMERO_TITULO, T.VALOR, T.DATA_EMISSAO,\n"
    "       T.DATA_VENCIMENTO, T.CODIGO_BANCO, K.RAZAO_SOCIAL NOME_CLIENTE, K.CGC CNPJ_CLIENTE, K.CIDADE, K.UF,\n"
    "       T.SEQUENCIAL_CONTA_CORRENTE SEQ_CONTA_CORRENTE_DEFAULT, 0 DESCONTO_ABATIMENTO, 2 VALOR_MULTA,\n"
    "       0 DIAS_PROTESTO\n"
    "  FROM VELTA_FIN.TITULO_RECEBER T JOIN VELTA_FIN.CLIENTE K ON K.CODIGO_CLIENTE = T.CODIGO_CLIENTE\n"
    " ORDER BY T.SEQUENCIAL_TITULO_RECEBER";
// The integration id is a column of this query, so the tests write the ids to the table first and
// open the query afterwards.
const char* const kSolicitados =
    "SELECT SEQUENCIAL_TITULO_RECEBER, VALOR, ID_INTEGRACAO_PLUGBOLETO FROM VELTA_FIN.TITULO_RECEBER\n"
    " ORDER BY SEQUENCIAL_TITULO_RECEBER";

std::string sucesso(const std::string& id) {
    return R"({"_status":"sucesso","_dados":{"_sucesso":[{"idintegracao":")" + id + R"("}],"_falha":[]}})";
}

// Gives each test three receivables (10, 11 and 12, with bank numbers NN10 to NN12) of one
// customer and one account, plus two fake hosts. Registration, queries and print requests go to
// `servico`, downloads to `impressao`; keeping the hosts apart shows that each base address is
// used for its own calls. The receivables start without an integration id, so a test that prints
// must set the ids itself.
class PlugBoletoTeste : public framework::testing::TelaTeste {
protected:
    void SetUp() override {
        // Paired with the release in TearDown: the maps the JSON builders take exist only while a
        // test runs.
        boleto::CriaMapasPlugBoleto();
        boleto::ConfiguracaoPlugBoleto c;
        c.urlRegistro = servico.url();
        c.urlImpressao = impressao.url();
        c.cnpjSoftwareHouse = "11222333000181";
        c.tokenSoftwareHouse = kToken;
        c.cnpjCedente = "44555666000199";
        // Without the zeros the defaults would apply, and a download would wait 5000 ms for a
        // single slip or 6000 ms for a batch.
        c.esperaImpressaoMs = 0;
        c.esperaLoteMs = 0;
        // Set again for each test because the addresses belong to the fakes of this fixture
        // object. Settings given this way also keep the code from reading the user's own
        // configuration file.
        boleto::DefineConfiguracaoPlugBoleto(c);
        // The accented name shows which encoding a body uses: it must stay accented in the JSON
        // and become single bytes when sent.
        banco.executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, CGC, CIDADE, UF) "
                      "VALUES (77, 1, 'MERCADO SÃO JOSÉ LTDA', '44555666000199', 'SOROCABA', 'SP')");
        // The receivables below point to account 7. They are inserted without a TIPO_REMESSA, so a
        // "CNAB240" found on one of them later was put there by the registration.
        banco.executa("INSERT INTO VELTA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, "
                      "CODIGO_EMPRESA, NUMERO_CONTA, TIPO_REMESSA) VALUES (7, 1, 1, '12345', 'CNAB240')");
        // For t = 10 this gives title number "200010" and bank number "NN10". The amount 1234.5
        // has a thousands group and one decimal digit, so its formatting as "1.234,50" exercises
        // both separators and the padding.
        for (int t : {10, 11, 12})
            banco.executa("INSERT INTO VELTA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
                          "CODIGO_CLIENTE, NUMERO_TITULO, NUMERO_TITULO_BANCO, DATA_EMISSAO, DATA_VENCIMENTO, VALOR, "
                          "CODIGO_BANCO, SEQUENCIAL_CONTA_CORRENTE) VALUES (:1, 1, 77, :2, :3, DATE '2025-02-10', "
                          "DATE '2025-03-15', 1234.5, 237, 7)",
                          {Variant(t), Variant("2000" + std::to_string(t)), Variant("NN" + std::to_string(t))});
        // Opened after the inserts so that the three rows are in the result. The observation query
        // below is handed over unopened.
        recebiveis = framework::ConsultaModulo(kRecebiveis, "Q_ParametrosPlugBoleto");
        recebiveis->open();
        // Three sentences for three rules: the first has accents to lose, the second a placeholder
        // to fill, and the third no period, so it must not be sent.
        observacao = framework::ConsultaModulo(
            "SELECT 'Não receber após o vencimento. Multa de R$ <valor_multa> ao dia. Terceira sem ponto' "
            "AS OBSERVACAO_BOLETO FROM DUAL",
            "Q_Obs_Bancos");
    }
    void TearDown() override { boleto::LiberaMapasPlugBoleto(); }
    // Checks whatever the fake has recorded since its list was last cleared, and passes on an
    // empty list. A caller that needs proof of a request must assert the count or the content
    // separately.
    void cabecalhos(const ServicoFalso& s) {
        for (const auto& r : s.requisicoes()) {
            SCOPED_TRACE(r.metodo + " " + r.caminho);
            EXPECT_EQ(r.cabecalho("cnpj-sh"), "11222333000181");
            EXPECT_EQ(r.cabecalho("token-sh"), kToken);
            EXPECT_EQ(r.cabecalho("cnpj-cedente"), "44555666000199");
            EXPECT_EQ(r.cabecalho("Content-Type"), "application/json");
        }
    }
    // NULL comes back as "(null)", so a receivable without an id can be told from one where an
    // empty text was stored.
    std::string id(int titulo) {
        const Variant v = banco.valor("SELECT ID_INTEGRACAO_PLUGBOLETO FROM VELTA_FIN.TITULO_RECEBER "
                                      "WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                                      {Variant(titulo)});
        return v.isNull() ? std::string("(null)") : v.toString();
    }

    ServicoFalso servico, impressao;
    std::unique_ptr<db::Query> recebiveis, observacao;
};

// Pure text conversion, so it needs neither the database nor the fakes of the fixture.
TEST(PlugBoletoEscapes, EachEscapeBecomesItsCharacter) {
    struct Caso {
        const char* entrada;
        const char* saida;
    };
    const Caso casos[] = {
        {R"({"a":"\u00e1gua"})", "{\"a\":\"água\"}"},
        {R"({"a":"d\u2019\u00c1gua"})", "{\"a\":\"d’Água\"}"},   // in Windows-1252: kept as the character
        {R"({"a":"\u0151"})", "{\"a\":\"o\"}"},                   // outside it: its letter
        {R"({"a":"\u4e2d"})", "{\"a\":\"?\"}"},                   // no letter: "?"
        {R"({"a":"\u0022\u000a"})", R"({"a":"\u0022\u000a"})"},   // JSON's own escapes stay
        {R"({"a":"\\u00e1"})", R"({"a":"\\u00e1"})"},             // an escaped backslash is no escape
    };
    for (const Caso& c : casos) EXPECT_EQ(boleto::TrocaEscapesUnicode(c.entrada), c.saida) << c.entrada;
}

TEST(PlugBoletoMensagem, LinesCutAtPeriodsAndReducedToAscii) {
    // Eighty characters, so that the second sentence is longer than the limit of 70 whatever
    // precedes them.
    const std::string longa(80, 'x');
    // Removing CR and LF leaves " Segunda ..." after the first period, and trimming takes the
    // blank away.
    const auto l = boleto::LinhasMensagemPlugBoleto("Primeira linha ação.\r\n Segunda " + longa + ". sem ponto");
    EXPECT_EQ(l[0], "Primeira linha acao.");
    // "Segunda " takes 8 of the 70 characters, so 62 of the 80 x remain and the closing period is
    // cut off too.
    EXPECT_EQ(l[1], ("Segunda " + longa).substr(0, 70));
    // The text after the last period yields no line, yet the result still has its eight entries,
    // so indexes 2 to 7 can be read and are empty.
    for (std::size_t i = 2; i < 8; ++i) EXPECT_EQ(l[i], "") << i;
}

// Builds the JSON without sending it. The text is still UTF-8 here; the change to Windows-1252 is
// checked in the test that looks at the received bytes.
TEST_F(PlugBoletoTeste, TheRegistrationBodyOfAReceivable) {
    // One array element per row, in the order of the query, so element 0 is receivable 10.
    const auto lista = nlohmann::ordered_json::parse(boleto::MontarJSONBoletos(*recebiveis, boleto::MapaTituloPlugBoleto(), *observacao));
    ASSERT_EQ(lista.size(), 3u);
    const auto& o = lista[0];
    // The observation gives two non-empty lines. The six empty ones add no member, so the count is
    // 58 + 2 = 60; a member added to the map changes this number.
    EXPECT_EQ(o.size(), 60u) << "58 mapped members and two message lines";
    EXPECT_EQ(o["TituloValor"], "1.234,50");
    // Only the message lines are reduced to ASCII; mapped fields such as the name keep their
    // accents.
    EXPECT_EQ(o["SacadoNome"], "MERCADO SÃO JOSÉ LTDA");
    EXPECT_EQ(o["TituloNossoNumero"], "NN10");
    EXPECT_EQ(o["TituloDataVencimento"], "15/03/2025");
    EXPECT_EQ(o["TituloMensagem01"], "Nao receber apos o vencimento.");
    // VALOR_MULTA is 2 in the query and fills <valor_multa> as "2,00". The decimal comma does not
    // end the line, since lines are cut at periods only.
    EXPECT_EQ(o["TituloMensagem02"], "Multa de R$ 2,00 ao dia.");
    EXPECT_FALSE(o.contains("TituloMensagem03")) << "the text after the last period is not sent";
    const std::string impressao =
        boleto::MontarJSONImpressao(*recebiveis, boleto::MapaImpressaoPlugBoleto(), {"a1", "b2"});
    // Compared as text, not as parsed JSON, so the order of the members counts as well: the mapped
    // ones first, then "Boletos" with the ids in the order given.
    EXPECT_EQ(impressao, R"({"TipoImpressao":0,"Boletos":["a1","b2"]})");
}

// Sends the three receivables into three different branches of one run: registered, rejected
// inside a 200 reply, and refused with status 400. It shows that a failure does not stop the
// receivables after it.
TEST_F(PlugBoletoTeste, RegistrationBranchesWithALog) {
    servico.sequencia("POST", "/api/v1/boletos/lote",
                      {Resposta{.status = 200, .corpo = sucesso("id-\\u00e110")},
                       Resposta{.status = 200,
                                .corpo = R"({"_dados":{"_sucesso":[],"_falha":[{"_erro":{"erros":{"CedenteContaNumero":"inv\u00e1lido"}}}]}})"},
                       Resposta{.status = 400, .corpo = R"({"_mensagem":"campos"})"}});
    // Each entry is one call of the log, text and colour together, so the grouping into blocks can
    // be checked as well as the wording.
    std::vector<std::pair<std::string, ui::Color>> registro;
    const boleto::LogProgresso log = [&](const std::string& t, ui::Color c) { registro.emplace_back(t, c); };
    // Status 400 opens this dialog even though a log is given, unlike status 403, which only
    // writes to the log.
    ui.onMessageContaining("Boleto NN12 não Gerado, Verifique os campos").answer(ui::mrOk);
    boleto::RegistrarBoletosPlugBoleto(nullptr, *recebiveis, *observacao, &log);
    // The escape must be decoded before the id is stored, since later requests are built from the
    // stored text.
    EXPECT_EQ(id(10), "id-á10");
    EXPECT_EQ(id(11), "(null)");
    EXPECT_EQ(id(12), "(null)");
    EXPECT_EQ(banco.valor("SELECT TIPO_REMESSA FROM VELTA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 10")
                  .toString(),
              "CNAB240");
    // Three receivables but two entries: the errors are collected into one red text, the successes
    // into one green text, and the red one is written first.
    ASSERT_EQ(registro.size(), 2u);
    EXPECT_EQ(registro[0].second, ui::clRed);
    EXPECT_EQ(registro[0].first, "Ocorreu um erro:\"CedenteContaNumero\":\"inválido\"\n"
                                 "Boleto com o título nosso número NN12 não foi incluído. \n"
                                 "Verifique os campos Cedente Conta Número, Cedente Código Banco e/ou Cedente Convenio "
                                 "Número. Campos Obrigatórios. ");
    EXPECT_EQ(registro[1], (std::pair<std::string, ui::Color>{"Boleto com título nosso número NN10 foi incluído.",
                                                              ui::clGreen}));
    const auto reqs = servico.requisicoes();
    ASSERT_EQ(reqs.size(), 3u);
    cabecalhos(servico);
    // One receivable per request, in Windows-1252.
    const auto corpo = nlohmann::json::parse(net::decodeText(reqs[0].corpo, "windows-1252"));
    ASSERT_TRUE(corpo.is_array());
    EXPECT_EQ(corpo.size(), 1u);
    // In Windows-1252 Ã is the single byte C3 and É the single byte C9. UTF-8 would put 83 after
    // the first C3, so the "O" would not follow directly and the search would fail.
    EXPECT_NE(reqs[0].corpo.find("S\xC3O JOS\xC9"), std::string::npos) << "single-byte text";
}

TEST_F(PlugBoletoTeste, ARefusedAccountWithALog) {
    // A fixed route, not a sequence: the three receivables get the same 403.
    servico.rota("POST", "/api/v1/boletos/lote", {.status = 403, .corpo = "{}"});
    std::vector<std::string> registro;
    const boleto::LogProgresso log = [&](const std::string& t, ui::Color) { registro.push_back(t); };
    boleto::RegistrarBoletosPlugBoleto(nullptr, *recebiveis, *observacao, &log);
    ASSERT_EQ(registro.size(), 1u) << "one red block, no green one";
    std::string esperado;
    // Builds the one expected text: a line feed goes before each message except the first, as in
    // the block the log receives.
    for (const char* nn : {"NN10", "NN11", "NN12"})
        esperado += std::string(esperado.empty() ? "" : "\n") + "Boleto com título nosso número " + nn +
                    " não foi incluído. \nNúmero do Banco, Conta e/ou Dígito Verificador Inválidos. ";
    EXPECT_EQ(registro[0], esperado);
    EXPECT_TRUE(ui.messages().empty()) << "with a log, no dialog";
}

// Runs the registration twice without a log: first against error replies, then against a stopped
// service. The texts of both runs are searched for the token.
TEST_F(PlugBoletoTeste, RegistrationWithoutALogShowsDialogsAndKeepsTheTokenOut) {
    servico.sequencia("POST", "/api/v1/boletos/lote",
                      {Resposta{.status = 403, .corpo = "{}"}, Resposta{.status = 400, .corpo = "campos inválidos"}});
    ui.onMessage(" Boleto NN10 não Gerado, Número do Banco, Conta e/ou Dígito Verificador Inválidos. ").answer(ui::mrOk);
    // The script holds two replies for three requests and the last one is repeated, so NN11 and
    // NN12 both get the 400. Each then shows two dialogs: the body of the reply and the hint to
    // check the fields.
    ui.onMessage("campos inválidos").answer(ui::mrOk).times(2);
    ui.onMessageContaining("não Gerado, Verifique os campos").answer(ui::mrOk).times(2);
    boleto::RegistrarBoletosPlugBoleto(nullptr, *recebiveis, *observacao, nullptr);
    // The service gone: the failure ends the operation with a text of its own.
    servico.parar();
    // Stays empty if nothing is thrown, and then the check below the catch fails.
    std::string erro;
    try {
        boleto::RegistrarBoletosPlugBoleto(nullptr, *recebiveis, *observacao, nullptr);
    } catch (const std::exception& e) {
        erro = e.what();
    }
    EXPECT_FALSE(erro.empty());
    // The exception's text joins the dialogs because it can reach the user too, and so must not
    // hold the token either.
    std::vector<std::string> textos = ui.messages();
    textos.push_back(erro);
    for (const std::string& t : textos) EXPECT_EQ(t.find(kToken), std::string::npos) << t;
    EXPECT_EQ(id(10), "(null)");
}

// Follows the path of a slip: query by id, print request that returns a protocol, download under
// that protocol from the second host, and insert. The source decides whether a slip that is
// already stored is fetched again.
TEST_F(PlugBoletoTeste, TheSingleFetchStoresOnceForTheEDocScreen) {
    // Gives "id10" and "id12". Receivable 11 keeps NULL and must be passed over without ending the
    // run.
    banco.executa("UPDATE VELTA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = 'id' || SEQUENCIAL_TITULO_RECEBER "
                  "WHERE SEQUENCIAL_TITULO_RECEBER IN (10, 12)");
    servico.rota("GET", "/api/v1/boletos", {.corpo = R"({"_dados":[{"situacao":"EMITIDO","idintegracao":"x"}]})"});
    servico.rota("POST", "/api/v1/boletos/impressao/lote", {.corpo = R"({"_dados":{"protocolo":"PR-1"}})"});
    // The end of the path is the protocol from the print reply, so the download succeeds only if
    // that value was carried over.
    impressao.rota("GET", "/api/v1/boletos/impressao/lote/PR-1", {.corpo = "%PDF-1.4 boleto", .tipo = "application/pdf"});
    auto solicitados = framework::ConsultaModulo(kSolicitados, "Q_SolicitaPlugBoleto");
    solicitados->open();
    boleto::ImprimirBoletoPlugBoleto(nullptr, *solicitados, "GESTAO_VENDAS", "E-DOC", "");
    // The same call again: both slips are stored by now, so the count must remain 2.
    boleto::ImprimirBoletoPlugBoleto(nullptr, *solicitados, "GESTAO_VENDAS", "E-DOC", "");
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER_BOLETO"), 2) << "10 and 12, once each";
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 11"), 0);
    const std::string nome =
        banco.valor("SELECT NOME_ARQUIVO FROM VELTA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 12")
            .toString();
    EXPECT_EQ(nome, "pb_" + core::formatDateTime("dd-mm-yyyy", core::Clock::today()) + "_id12.pdf");
    EXPECT_EQ(banco.valor("SELECT MAX(ORIGEM) FROM VELTA_FIN.TITULO_RECEBER_BOLETO").toString(), "A");
    // Read back as bytes and compared with the body the printing host sent, to show that the file
    // is stored unchanged.
    const Variant pdf = banco.valor("SELECT BOLETO_IMPRESSO FROM VELTA_FIN.TITULO_RECEBER_BOLETO "
                                    "WHERE SEQUENCIAL_TITULO_RECEBER = 10");
    EXPECT_EQ(std::string(pdf.bytes().begin(), pdf.bytes().end()), "%PDF-1.4 boleto");
    // "TITULOS_RECEBER" stores every time.
    boleto::ImprimirBoletoPlugBoleto(nullptr, *solicitados, "FINANCEIRO", "TITULOS_RECEBER", "pedido do cliente");
    // Two rows from before plus one new row each for 10 and 12; existing slips do not hold this
    // source back.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER_BOLETO"), 4);
    EXPECT_EQ(banco.valor("SELECT JUSTIFICATIVA FROM VELTA_FIN.TITULO_RECEBER_BOLETO WHERE ORIGEM = 'M' "
                          "AND SEQUENCIAL_TITULO_RECEBER = 10").toString(),
              "pedido do cliente");
    cabecalhos(servico);
    cabecalhos(impressao);
    EXPECT_EQ(servico.requisicoes().at(0).consulta, "IdIntegracao=id10");
}

// The three receivables have ids here, but the first is reported in failure, so the run must end
// there with nothing stored.
TEST_F(PlugBoletoTeste, AFailedSlipEndsTheActionAfterItsTwoDialogs) {
    banco.executa("UPDATE VELTA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = 'id' || SEQUENCIAL_TITULO_RECEBER");
    servico.rota("GET", "/api/v1/boletos",
                 {.corpo = R"({"_dados":[{"situacao":"FALHA","idintegracao":"id10","motivo":"CEP do sacado inválido"}]})"});
    servico.rota("POST", "/api/v1/boletos/impressao/lote", {.corpo = R"({"_status":"FALHA"})"});
    // The general notice comes from the status, the second dialog shows the reason given in
    // "motivo".
    ui.onMessage("Atenção! Boleto em situação de Falha, por favor, verifique os dados do título.").answer(ui::mrOk);
    ui.onMessage("CEP do sacado inválido").answer(ui::mrOk);
    auto solicitados = framework::ConsultaModulo(kSolicitados, "Q_SolicitaPlugBoleto");
    solicitados->open();
    // core::Abort carries the end of the action up to the caller; the user has already been told
    // by the two dialogs.
    EXPECT_THROW(boleto::ImprimirBoletoPlugBoleto(nullptr, *solicitados, "GESTAO_VENDAS", "E-DOC", ""), core::Abort);
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER_BOLETO"), 0);
    // The small "i" of the parameter is deliberate: the ordinary status query sends
    // "IdIntegracao", so this spelling shows which query came last.
    EXPECT_EQ(servico.requisicoes().back().consulta, "idIntegracao=id10");
}

TEST_F(PlugBoletoTeste, TheBatchSavesOnePdfAndStopsAtARefusal) {
    // The ids are stored with quotes around them, as in "id10" with its quotes. The batch has to
    // strip them before it builds the query and the print request.
    banco.executa("UPDATE VELTA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = '\"id' || SEQUENCIAL_TITULO_RECEBER "
                  "|| '\"' WHERE SEQUENCIAL_TITULO_RECEBER IN (10, 11)");
    const std::string pasta = (std::filesystem::path(banco.caminho()).parent_path() / "lote").string();
    std::filesystem::create_directories(pasta);
    auto solicitados = framework::ConsultaModulo(kSolicitados, "Q_SolicitaPlugBoleto");
    solicitados->open();
    // One HTTP status for each of the three steps of a batch (status query, print request,
    // download) and whether the PDF should exist at the end.
    struct Caso {
        const char* nome;
        int consulta, pedido, download;
        bool salvo;
    };
    const Caso casos[] = {{"all well", 200, 200, 200, true},
                          {"query refused", 400, 200, 200, false},
                          {"request refused", 200, 400, 200, false},
                          {"download refused", 200, 200, 400, false},
                          {"server error: said, without a log in a box", 200, 500, 200, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Removes the file an earlier case saved; otherwise its presence would say nothing about
        // this case.
        std::filesystem::remove(pasta + "/VORTALIXPlugBoleto.pdf");
        // Makes position 0 the status query of this case and position 1 its print request, which
        // the checks below rely on.
        servico.limpaRequisicoes();
        servico.rota("GET", "/api/v1/boletos",
                     {.status = c.consulta,
                      .corpo = R"({"_dados":[{"situacao":"EMITIDO","idintegracao":"id10"},{"situacao":"EMITIDO","idintegracao":"id11"}]})"});
        servico.rota("POST", "/api/v1/boletos/impressao/lote", {.status = c.pedido, .corpo = R"({"_dados":{"protocolo":"L-9"}})"});
        impressao.rota("GET", "/api/v1/boletos/impressao/lote/L-9",
                       {.status = c.download, .corpo = "%PDF-1.4 lote", .tipo = "application/pdf"});
        // Only 400 counts as a refusal that aborts the action. A 500 shows its own message and
        // lets the call return normally, so the last case expects no exception.
        const bool recusa = c.consulta == 400 || c.pedido == 400 || c.download == 400;
        if (recusa)
            ui.onMessage("Ocorreu algum Erro ao Solicitar o Processo de Geração de Boletos. ").answer(ui::mrOk);
        if (c.pedido == 500)
            ui.onMessage("O serviço de boletos respondeu com o código HTTP 500; os boletos não foram impressos.")
                .answer(ui::mrOk);
        if (recusa) {
            // "Nada" is neither "Print" nor "Open", so the file is saved but no program is started
            // on the machine running the tests.
            EXPECT_THROW(boleto::ImprimirBoletosLotePlugBoleto(nullptr, *solicitados, "Nada", nullptr, pasta), core::Abort);
        } else {
            EXPECT_NO_THROW(boleto::ImprimirBoletosLotePlugBoleto(nullptr, *solicitados, "Nada", nullptr, pasta));
        }
        EXPECT_EQ(std::filesystem::exists(pasta + "/VORTALIXPlugBoleto.pdf"), c.salvo);
        ASSERT_FALSE(servico.requisicoes().empty());
        EXPECT_EQ(servico.requisicoes().front().consulta, "IdIntegracao=id10,id11") << "ids without quotes";
        if (c.salvo) {
            std::ifstream in(pasta + "/VORTALIXPlugBoleto.pdf", std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            EXPECT_EQ(s.str(), "%PDF-1.4 lote");
            const auto pedido = nlohmann::json::parse(servico.requisicoes().at(1).corpo);
            // A braced list of two strings becomes a JSON array here; the library builds an object
            // only when each element is itself a pair that starts with a string.
            EXPECT_EQ(pedido["Boletos"], (nlohmann::json{"id10", "id11"}));
        }
    }
    cabecalhos(servico);
    cabecalhos(impressao);
}

// ---- Bad replies ---------------------------------------------------------------------------

TEST_F(PlugBoletoTeste, RegistrationRepliesThatNameNoSlipOrFailAreErrorLines) {
    // One run over the three receivables: scripted replies going in; stored ids, red lines and
    // green text coming out.
    struct Caso {
        const char* nome;
        std::vector<Resposta> respostas;   // for receivables 10, 11 and 12
        std::vector<std::string> ids;      // stored afterwards, "(null)" for none
        std::vector<std::string> vermelhas;
        std::string verde;
        bool falha = false;                // the run ends with an error
    };
    auto ok = [](const std::string& corpo) { return Resposta{.status = 200, .corpo = corpo}; };
    // A 200 reply that lists a success is not enough: without a usable id the slip could not be
    // printed later, so it must be reported as an error and nothing stored.
    const std::string semId = R"({"_dados":{"_sucesso":[{"a":1}],"_falha":[]}})";
    const std::string idObjeto = R"({"_dados":{"_sucesso":[{"idintegracao":{"a":1}}],"_falha":[]}})";
    // Two blanks, not an empty text: the id has to be trimmed before it is tested.
    const std::string idVazio = R"({"_dados":{"_sucesso":[{"idintegracao":"  "}],"_falha":[]}})";
    // A number is accepted as an id and stored as the text "4711".
    const std::string idInteiro = R"({"_dados":{"_sucesso":[{"idintegracao":4711}],"_falha":[]}})";
    const std::string semIdNN10 =
        "Ocorreu um erro: o serviço de boletos não informou a identificação do boleto com título nosso número NN10.";
    // In the first three cases a bad reply costs one receivable and the run goes on. In the last
    // one the connection drops at NN11: although the body reports success, no id is stored, NN12
    // is not tried and the error reaches the caller, but the green line for NN10 must still be
    // written.
    const Caso casos[] = {
        {"no id, an object as id, a blank id",
         {ok(semId), ok(idObjeto), ok(idVazio)},
         {"(null)", "(null)", "(null)"},
         {semIdNN10,
          "Ocorreu um erro: o serviço de boletos não informou a identificação do boleto com título nosso número NN11.",
          "Ocorreu um erro: o serviço de boletos não informou a identificação do boleto com título nosso número NN12."},
         ""},
        {"an integer id counts; an HTML page does not",
         {ok(idInteiro), Resposta{.status = 200, .corpo = "<html>manutenção</html>", .tipo = "text/html"},
          ok(sucesso("id12"))},
         {"4711", "(null)", "id12"},
         {"Ocorreu um erro: resposta inesperada do serviço de boletos para o título nosso número NN11."},
         "Boleto com título nosso número NN10 foi incluído.\nBoleto com título nosso número NN12 foi incluído."},
        {"401 and 500",
         {Resposta{.status = 401, .corpo = "{}"}, Resposta{.status = 500, .corpo = "<html>erro</html>"},
          ok(sucesso("id12"))},
         {"(null)", "(null)", "id12"},
         {"Boleto com título nosso número NN10 não foi incluído: o serviço de boletos respondeu com o código HTTP 401.",
          "Boleto com título nosso número NN11 não foi incluído: o serviço de boletos respondeu com o código HTTP 500."},
         "Boleto com título nosso número NN12 foi incluído."},
        {"a reset after the first: its line is still written",
         {ok(sucesso("id10")), Resposta{.status = 200, .corpo = sucesso("id11"), .derrubaConexao = true}},
         {"id10", "(null)", "(null)"},
         {},
         "Boleto com título nosso número NN10 foi incluído.",
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Clears the ids the previous case stored, so that "(null)" means this run stored none.
        banco.executa("UPDATE VELTA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = NULL");
        servico.limpaRequisicoes();
        servico.sequencia("POST", "/api/v1/boletos/lote", c.respostas);
        std::vector<std::pair<std::string, ui::Color>> registro;
        const boleto::LogProgresso log = [&](const std::string& t, ui::Color cor) { registro.emplace_back(t, cor); };
        if (c.falha)
            EXPECT_THROW(boleto::RegistrarBoletosPlugBoleto(nullptr, *recebiveis, *observacao, &log), std::exception);
        else
            EXPECT_NO_THROW(boleto::RegistrarBoletosPlugBoleto(nullptr, *recebiveis, *observacao, &log));
        EXPECT_EQ((std::vector<std::string>{id(10), id(11), id(12)}), c.ids);
        std::string vermelho, verde;
        // Joins the texts by colour, so this test checks the wording but not how many log calls
        // were made. Whatever is not red is counted as green.
        for (const auto& [t, cor] : registro) (cor == ui::clRed ? vermelho : verde) += t;
        std::string esperado;
        for (const std::string& l : c.vermelhas) esperado += (esperado.empty() ? "" : "\n") + l;
        EXPECT_EQ(vermelho, esperado);
        EXPECT_EQ(verde, c.verde);
        for (const auto& r : servico.requisicoes()) EXPECT_EQ(r.caminho, "/api/v1/boletos/lote");
    }
}

// Covers replies without a usable PDF, and ids and protocols holding characters with a meaning in
// an address. These must reach the service as data, not as a further parameter or another path.
TEST_F(PlugBoletoTeste, TheSingleFetchStoresOnlyAPdfAndEncodesIdsAndProtocols) {
    std::vector<std::string> vermelhas;
    // The log stays set after the call and refers to the local vector, so it has to be removed
    // before the test ends.
    boleto::DefineLogEDoc([&](const std::string& t, ui::Color cor) {
        if (cor == ui::clRed) vermelhas.push_back(t);
    });
    struct Caso {
        const char* nome;
        std::string id;           // of receivable 10
        std::string protocolo;    // "" : the print reply names none
        Resposta pdf;
        std::string consulta;     // the query the service received
        std::string alvo;         // the download target the printing host received; "" none
        std::string vermelha;     // "" : the slip is stored
    };
    // In the query, "&" becomes %26 and "=" becomes %3D, so the service sees one parameter. In the
    // path, "/" becomes %2F, so the protocol stays one segment. The protocol ".." needs its dots
    // encoded as %2E%2E, because a plain ".." segment means the parent folder and would lead out
    // of the print route.
    const Caso casos[] = {
        {"a PDF", "id10", "PR-1", {.corpo = "%PDF-1.4 boleto", .tipo = "application/pdf"}, "IdIntegracao=id10",
         "/api/v1/boletos/impressao/lote/PR-1", ""},
        {"an HTML page", "id10", "PR-1", {.corpo = "<html>sessão expirada</html>", .tipo = "text/html"},
         "IdIntegracao=id10", "/api/v1/boletos/impressao/lote/PR-1",
         "O arquivo do boleto id10 recebido do serviço de boletos não é um PDF; o boleto não foi gravado."},
        {"an empty file", "id10", "PR-1", {.corpo = "", .tipo = "application/pdf"}, "IdIntegracao=id10",
         "/api/v1/boletos/impressao/lote/PR-1",
         "O arquivo do boleto id10 recebido do serviço de boletos não é um PDF; o boleto não foi gravado."},
        {"no protocol", "id10", "", {.corpo = "%PDF-1.4", .tipo = "application/pdf"}, "IdIntegracao=id10", "",
         "O serviço de boletos não informou o protocolo de impressão do boleto id10; o boleto não foi gravado."},
        {"an id holding a parameter", "id10&IdIntegracao=outro", "PR-1",
         {.corpo = "%PDF-1.4 boleto", .tipo = "application/pdf"}, "IdIntegracao=id10%26IdIntegracao%3Doutro",
         "/api/v1/boletos/impressao/lote/PR-1", ""},
        {"a protocol that climbs the path", "id10", "../../../../api/v1/boletos",
         {.corpo = "%PDF-1.4 boleto", .tipo = "application/pdf"}, "IdIntegracao=id10",
         "/api/v1/boletos/impressao/lote/..%2F..%2F..%2F..%2Fapi%2Fv1%2Fboletos", ""},
        {"a protocol of dots", "id10", "..", {.corpo = "%PDF-1.4 boleto", .tipo = "application/pdf"},
         "IdIntegracao=id10", "/api/v1/boletos/impressao/lote/%2E%2E", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // "E-DOC" skips a receivable that already has a slip, so rows from an earlier case would
        // suppress the requests this one examines.
        banco.executa("DELETE FROM VELTA_FIN.TITULO_RECEBER_BOLETO");
        banco.executa("UPDATE VELTA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = CASE "
                      "WHEN SEQUENCIAL_TITULO_RECEBER = 10 THEN :1 ELSE NULL END",
                      {Variant(c.id)});
        servico.limpaRequisicoes();
        impressao.limpaRequisicoes();
        vermelhas.clear();
        servico.rota("GET", "/api/v1/boletos", {.corpo = R"({"_dados":[{"situacao":"EMITIDO","idintegracao":"x"}]})"});
        // With no protocol in the case, the reply is still valid JSON but lacks the member;
        // otherwise the value is inserted as it stands.
        servico.rota("POST", "/api/v1/boletos/impressao/lote",
                     {.corpo = c.protocolo.empty() ? std::string(R"({"_dados":{}})")
                                                   : R"({"_dados":{"protocolo":")" + c.protocolo + R"("}})"});
        // The printing host answers every path with the case's file.
        for (const char* caminho : {"/api/v1/boletos/impressao/lote/PR-1",
                                    "/api/v1/boletos/impressao/lote/../../../../api/v1/boletos",
                                    "/api/v1/boletos/impressao/lote/..", "/api/v1/boletos"})
            impressao.rota("GET", caminho, c.pdf);
        auto solicitados = framework::ConsultaModulo(kSolicitados, "Q_SolicitaPlugBoleto");
        solicitados->open();
        // Whether the call throws is left open here. The case is judged by the requests received,
        // the red lines and the stored rows.
        try {
            boleto::ImprimirBoletoPlugBoleto(nullptr, *solicitados, "GESTAO_VENDAS", "E-DOC", "");
        } catch (const std::exception&) {
        }
        ASSERT_FALSE(servico.requisicoes().empty());
        EXPECT_EQ(servico.requisicoes().front().consulta, c.consulta);
        const auto baixados = impressao.requisicoes();
        if (c.alvo.empty()) {
            EXPECT_TRUE(baixados.empty());
        } else {
            ASSERT_EQ(baixados.size(), 1u);
            // Compares the target as it was sent, still encoded; a decoded path would not show
            // whether the slashes had been escaped.
            EXPECT_EQ(baixados[0].alvo, c.alvo);
        }
        const int gravados = banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER_BOLETO");
        if (c.vermelha.empty()) {
            EXPECT_TRUE(vermelhas.empty());
        } else {
            EXPECT_EQ(vermelhas, std::vector<std::string>{c.vermelha});
            EXPECT_EQ(gravados, 0);
        }
        // The row count is checked for this case alone and found by its name, so renaming the case
        // in the table silently drops the check.
        if (std::string(c.nome) == "a PDF") {
            EXPECT_EQ(gravados, 1);
        }
    }
    // The log's function refers to `vermelhas`, which ends with this test; a later call through it
    // would use a destroyed vector.
    boleto::DefineLogEDoc(nullptr);
}

// With a log, each of these failures must come back as exactly one red line and a normal return,
// without an exception.
TEST_F(PlugBoletoTeste, TheBatchPrintsOnlyAPdfAndSaysWhenItCannotPrint) {
    banco.executa("UPDATE VELTA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = 'id' || SEQUENCIAL_TITULO_RECEBER "
                  "WHERE SEQUENCIAL_TITULO_RECEBER = 10");
    const std::string pasta = (std::filesystem::path(banco.caminho()).parent_path() / "lote-ruim").string();
    std::filesystem::create_directories(pasta);
    const std::string arquivo = pasta + "/VORTALIXPlugBoleto.pdf";
    // The program settings outlive the test, so the previous ones are kept and put back at the
    // end.
    const io::DesktopPrograms salvo = io::desktopPrograms();
    io::DesktopPrograms p = salvo;
    p.print = pasta + "/nao-existe";   // a print command that cannot start
    io::setDesktopPrograms(p);
    struct Caso {
        const char* nome;
        int pedido;
        Resposta pdf;
        bool salvo;
        std::string vermelha;
    };
    // In the first three cases there is nothing to save. In the last the download is good and the
    // file is saved before printing is tried, so it remains on disk although the print command
    // cannot start, and the message names its path.
    const Caso casos[] = {
        {"server error", 500, {.corpo = "%PDF-1.4 lote", .tipo = "application/pdf"}, false,
         "O serviço de boletos respondeu com o código HTTP 500; os boletos não foram impressos."},
        {"an empty file", 200, {.corpo = "", .tipo = "application/pdf"}, false,
         "O arquivo dos boletos recebido do serviço de boletos não é um PDF; os boletos não foram impressos."},
        {"an HTML page", 200, {.corpo = "<html></html>", .tipo = "text/html"}, false,
         "O arquivo dos boletos recebido do serviço de boletos não é um PDF; os boletos não foram impressos."},
        {"no print command", 200, {.corpo = "%PDF-1.4 lote", .tipo = "application/pdf"}, true,
         "Não foi possível imprimir o arquivo " + arquivo + "."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Without this, a file left by another case would satisfy or spoil the existence check.
        std::filesystem::remove(arquivo);
        servico.rota("GET", "/api/v1/boletos", {.corpo = R"({"_dados":[{"situacao":"EMITIDO","idintegracao":"id10"}]})"});
        servico.rota("POST", "/api/v1/boletos/impressao/lote",
                     {.status = c.pedido, .corpo = R"({"_dados":{"protocolo":"L-9"}})"});
        impressao.rota("GET", "/api/v1/boletos/impressao/lote/L-9", c.pdf);
        std::vector<std::pair<std::string, ui::Color>> registro;
        const boleto::LogProgresso log = [&](const std::string& t, ui::Color cor) { registro.emplace_back(t, cor); };
        auto solicitados = framework::ConsultaModulo(kSolicitados, "Q_SolicitaPlugBoleto");
        solicitados->open();
        EXPECT_NO_THROW(boleto::ImprimirBoletosLotePlugBoleto(nullptr, *solicitados, "Print", &log, pasta));
        EXPECT_EQ(std::filesystem::exists(arquivo), c.salvo);
        ASSERT_EQ(registro.size(), 1u);
        EXPECT_EQ(registro[0], (std::pair<std::string, ui::Color>{c.vermelha, ui::clRed}));
    }
    io::setDesktopPrograms(salvo);
}

TEST(PlugBoletoConfiguracao, AnOwnerOnlyFileIsRead) {
    // The process id in the folder name keeps test runs at the same time from sharing the file.
    const auto pasta = std::filesystem::temp_directory_path() / ("plugboleto-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    const std::string arquivo = (pasta / "plugboleto.conf").string();
    // The stream is a temporary that closes at the end of this statement, so the content is on
    // disk before the permissions are set and the file is read.
    std::ofstream(arquivo) << "# service\nurl_registro = http://127.0.0.1:1\ntoken_sh = " << kToken
                           << "\nespera_lote_ms = 0\n";
    // Replaces the whole mode, since the default one may let the group or others read the file,
    // and then this first read would be refused.
    std::filesystem::permissions(arquivo, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
    const boleto::ConfiguracaoPlugBoleto c = boleto::LeConfiguracaoPlugBoleto(arquivo);
    EXPECT_EQ(c.urlRegistro, "http://127.0.0.1:1");
    EXPECT_EQ(c.tokenSoftwareHouse, kToken);
    // The default is 6000, so the 0 can only come from the file; the wait the file does not name
    // keeps its default.
    EXPECT_EQ(c.esperaLoteMs, 0);
    EXPECT_EQ(c.esperaImpressaoMs, 5000) << "the default wait";
    // Adds the group's read right to a file that was accepted a moment ago, so the right alone
    // causes the refusal.
    std::filesystem::permissions(arquivo, std::filesystem::perms::group_read, std::filesystem::perm_options::add);
    try {
        boleto::LeConfiguracaoPlugBoleto(arquivo);
        ADD_FAILURE() << "a file others may read is refused";
    } catch (const core::Exception& e) {
        // The file holds the token, so the error about it must not quote the content.
        EXPECT_EQ(std::string(e.what()).find(kToken), std::string::npos);
    }
    std::filesystem::remove_all(pasta);
}

} // namespace
