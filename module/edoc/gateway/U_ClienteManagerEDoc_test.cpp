// The e-document gateway client against a suite database and the stand-in
// gateway on 127.0.0.1.
#include "edoc/gateway/U_ClienteManagerEDoc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "db/database.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "ui/dialogs.h"
#include "ui/testing/scripted_backend.h"

namespace {

using ClienteEDoc::ClienteManagerEDoc;
using ClienteEDoc::ErroComunicacaoEDoc;
using ClienteEDoc::ErroManagerEDoc;
using ClienteEDoc::TipoDocumento;
using ClienteEDoc::TRetornoManager;
using ClienteEDoc::testing::Falha;
using ClienteEDoc::testing::ManagerEDocFalso;

// The client names the connection it reads the company's settings on.
const char* const kBanco = "GatewayTeste";

// How the e-document screen shows a failed set-up: an error box under its caption.
std::function<void(const std::string&)> caixa(const std::string& legenda) {
    // The caption is captured by value, so the returned function stays valid after the argument
    // passed here is gone. It has the shape of the avisar parameter of setarParametrosEDoc, which
    // hands it the failure text instead of raising.
    return [legenda](const std::string& texto) { ui::messageBox(texto, legenda, ui::MB_OK | ui::MB_ICONERROR); };
}
using ClienteEDoc::testing::Resposta;
using ClienteEDoc::testing::Resultado;
using ClienteEDoc::testing::Roteiro;
using core::Variant;

// The tests look for this text as a plain substring, both unencoded in the cookie the gateway
// received and, at the end, in every message and log line. It must therefore stay a text that no
// message, key or name used here would hold by chance.
constexpr const char* kSenha = "Segr3do#Gw";
// NF-e keys: model 55 at 21-22, emission type at 35.
constexpr const char* kChave = "43261212345678000190550010000001231000001234";
// Same issuer, model, series and number as kChave, but digit 35 is 4 instead of 1. Counting from
// 1: 55 at 21-22, series 001 at 23-25, number 000000123 at 26-34, then the 4, and the check digit
// 0 at 44. That single 4 is what makes the readers treat the document as EPEC.
constexpr const char* kChaveEpec = "43261212345678000190550010000001234000001230";
// Differs from kChave only in the model digits, 65 at 21-22. The state mapping reads the model
// from the key, so this key can give another state than kChave for the same line.
constexpr const char* kChaveNfce = "43261212345678000190650010000001231000001234";
// Model 57 at 21-22 and number 000000045 at 26-34, which is the number 45 the query by key expects
// further down.
constexpr const char* kChaveCte = "43261212345678000190570010000000451000000456";
// Model 58 at 21-22 and number 000000007 at 26-34, matching the number 7 that the MDF-e tests
// register and expect.
constexpr const char* kChaveMdfe = "43261212345678000190580010000000071000000078";

// Builds the text of one batch: two header lines, then the lines of each document in the order
// given, all ended by CR LF. The batch number written here is the one consultarLote must later ask
// for, as with 31 in the batch test.
std::string tx2(const std::string& lote, const std::vector<std::pair<std::string, std::string>>& docs) {
    std::string t = "Formato=tx2\r\nNumLote=" + lote + "\r\n";
    for (const auto& [chave, numero] : docs)
        for (const auto& l : ClienteEDoc::testing::ManagerEDocFalso::tx2NFe(chave, numero)) t += l + "\r\n";
    return t;
}

// Gives each test its own database file, gateway and client, so that settings, scripted failures
// and recorded requests never pass from one test to the next. The client is built but not
// configured: a test calls configura, or setarParametrosEDoc when the failure text matters, before
// it sends requests.
class ClienteEDocTeste : public ::testing::Test {
protected:
    // The order matters. The database file must exist before the connection opens, afterConnect
    // must be assigned before open() so that it runs on that connection, and the gateway must be
    // listening before the PARAMETROS rows are written, because they store the port it was given.
    ClienteEDocTeste() {
        suitedb::create(caminho);
        banco.setParams({"SERVER NAME=" + caminho, "USER NAME=TESTE"});
        // Attaches the suite's schemas to the new session. The SQL below names its tables with
        // schema prefixes such as VELTA_FIS and VELTA_NFE.
        banco.afterConnect = [](db::Database& d) { suitedb::attach(d.session(), suitedb::Settings{}); };
        banco.open();
        gateway.credenciais("GRUPO1", "edoc", kSenha);
        gateway.iniciar();
        executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF, CIDADE) "
                "VALUES (1, 'Frigorífico Um', '12.345.678/0001-90', 'RS', 'Porto Alegre')");
        executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF, CIDADE) "
                "VALUES (2, 'Filial Dois', '98.765.432/0001-10', 'PR', 'Curitiba')");
        // Company 1 sets both time-outs, 1000 and 2000 ms, but leaves out the notification days
        // and the environment, so the settings query has to supply defaults for those two.
        executa("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, EDOC_GRUPO, "
                "EDOC_SENHA, EDOC_DELIMITADOR, EDOC_TEMPO_CONEXAO, EDOC_TEMPO_LEITURA) "
                "VALUES (1, 'edoc', '127.0.0.1', :1, 'GRUPO1', :2, '|', 1000, 2000)",
                {gateway.porta(), kSenha});
        // Company 2 is the mirror case: it sets the days and the environment, leaves the time-outs
        // null so that the client's defaults apply, and uses another delimiter. Tests switch
        // between the two rows to show that nothing is left over from the previous set-up.
        executa("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, EDOC_GRUPO, "
                "EDOC_SENHA, EDOC_DELIMITADOR, QTD_DIAS_NOTIFICACAO, IDENTIFICACAO_AMBIENTE_NFE) "
                "VALUES (2, 'edoc', '127.0.0.1', :1, 'GRUPO1', :2, '#', 30, 1)",
                {gateway.porta(), kSenha});
        // Collects the client's log lines. The password test searches them at its end, so the
        // callback has to be in place before the first request.
        cliente.registro = [this](const std::string& l) { registros.push_back(l); };
    }

    void executa(const std::string& sql, const std::vector<Variant>& binds = {}) { banco.execute(sql, binds); }
    // Goes through configurar, which raises on a bad setting, so a broken set-up fails the test at
    // once. A Null cnpj, the default here, leaves the company's own CNPJ in the cookie.
    void configura(int empresa = 1, const Variant& cnpj = {}) { cliente.configurar(empresa, cnpj); }

    suitedb::testing::TempDir pasta;
    // Members are initialised in declaration order: the temporary folder must stand above this
    // path, which is computed from it. Keep pasta first when adding members.
    std::string caminho = pasta.file("suite.db");
    // Must carry the same name as the client below, since the client is given only a name and
    // reads its settings on the connection registered under it.
    db::Database banco{kBanco};
    ManagerEDocFalso gateway;
    ui::testing::ScriptedBackend ui;
    ClienteManagerEDoc cliente{kBanco};
    std::vector<std::string> registros;
};

// ---- Set-up --------------------------------------------------------------------------

TEST_F(ClienteEDocTeste, SetUpRefusesEachMissingSettingInOrderAndKeepsTheScreenUsable) {
    // Each of the first six rows nulls one column and expects that column's message. The last
    // nulls three and expects only the port's, which proves the checks run in a fixed order (port
    // before group before delimiter) and stop at the first failure.
    struct Caso {
        std::vector<const char*> nulas;
        const char* mensagem;
    } casos[] = {
        {{"EDOC_HOST"}, "Atenção! Host não configurado!"},
        {{"EDOC_PORTA"}, "Atenção! Porta não configurada!"},
        {{"EDOC_GRUPO"}, "Atenção! Grupo não configurado!"},
        {{"EDOC_USUARIO"}, "Atenção! Usuario não configurado!"},
        {{"EDOC_SENHA"}, "Atenção! Senha não configurada!"},
        {{"EDOC_DELIMITADOR"}, "Atenção! Delimitador não configurado!"},
        {{"EDOC_DELIMITADOR", "EDOC_GRUPO", "EDOC_PORTA"}, "Atenção! Porta não configurada!"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        // Company 3 is rebuilt complete for each case, since the columns nulled by the previous
        // case would otherwise still be null and an earlier check would answer for the wrong
        // column.
        executa("DELETE FROM VELTA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 3");
        executa("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, EDOC_GRUPO, "
                "EDOC_SENHA, EDOC_DELIMITADOR) VALUES (3, 'u', 'h', 1, 'g', 's', '|')");
        // The company row itself is not deleted between cases, so the insert selects nothing from
        // the second case on instead of adding a duplicate.
        executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) "
                "SELECT 3, 'Tres' FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 3)");
        for (const char* col : c.nulas)
            executa(std::string("UPDATE VELTA_NFE.PARAMETROS SET ") + col + " = NULL WHERE CODIGO_EMPRESA = 3");
        // A fresh client for each case: a failed set-up keeps earlier settings, so the empty
        // address and delimiter checked below prove something only on a client that was never
        // configured.
        ClienteManagerEDoc novo{kBanco};
        // The scripted backend must know the expected message before the box is shown, so this
        // stands ahead of the call that fails.
        ui.onMessageContaining("Ocorreu um erro ao configurar");
        EXPECT_FALSE(novo.setarParametrosEDoc(3, Variant(), caixa("Gerenciador eDoc")));
        const auto msgs = ui.records(ui::testing::Record::Kind::Message);
        ASSERT_FALSE(msgs.empty());
        EXPECT_EQ(msgs.back().text, std::string("Ocorreu um erro ao configurar os Parâmetros do eDoc. Segue abaixo o "
                                                "erro retornado.\r\n") + c.mensagem);
        EXPECT_EQ(msgs.back().caption, "Gerenciador eDoc");
        EXPECT_EQ(novo.ServerURL(), "");
        EXPECT_EQ(novo.delimitador(), "");
        // Every operation of that opening fails with the client's transport error.
        EXPECT_THROW(novo.status(TipoDocumento::NFe), ErroComunicacaoEDoc);
    }
}

// With no row there are no values at all, and the outcome is the first check's message, the
// host's, rather than a separate error about the missing company.
TEST_F(ClienteEDocTeste, ACompanyWithoutARowFailsOnTheHost) {
    ui.onMessage("Ocorreu um erro ao configurar os Parâmetros do eDoc. Segue abaixo o erro retornado.\r\n"
                 "Atenção! Host não configurado!");
    EXPECT_FALSE(cliente.setarParametrosEDoc(99, Variant(), caixa("eDoc")));
}

TEST_F(ClienteEDocTeste, SetUpBuildsAddressDelimiterAndCookie) {
    // The return value is asserted because the rest of the test reads the client's settings, which
    // would be empty or stale after a failed set-up.
    ASSERT_TRUE(cliente.setarParametrosEDoc(1, Variant(), caixa("eDoc")));
    EXPECT_EQ(cliente.ServerURL(), "http://127.0.0.1:" + std::to_string(gateway.porta()));
    EXPECT_EQ(cliente.delimitador(), "|");
    EXPECT_EQ(cliente.tempos().connectMs, 1000);
    EXPECT_EQ(cliente.tempos().readMs, 2000);
    // The total limit is not the sum of the two waits: with 1000 to connect and 2000 to read it
    // stays at its floor of one minute, 60000.
    EXPECT_EQ(cliente.tempos().totalMs, 60000);
    cliente.status(TipoDocumento::NFe);
    // The company's CNPJ is stored with punctuation, 12.345.678/0001-90, and must reach the cookie
    // as its 14 digits. The password is compared as it stands, without URL encoding, and the
    // closing semicolon is part of the expected text.
    EXPECT_EQ(gateway.ultima()->cookie,
              std::string("ManagerAPIWeb=cnpj=12345678000190&grupo=GRUPO1&usuario=edoc&senha=") + kSenha + ";");

    // The emitter's CNPJ replaces the company's; the second company's row has its own delimiter.
    configura(2, Variant("11222333000144"));
    cliente.status(TipoDocumento::CTe);
    EXPECT_EQ(gateway.ultima()->cookie,
              std::string("ManagerAPIWeb=cnpj=11222333000144&grupo=GRUPO1&usuario=edoc&senha=") + kSenha + ";");
    EXPECT_EQ(cliente.delimitador(), "#");
    EXPECT_EQ(cliente.tempos().connectMs, ClienteManagerEDoc::TempoConexaoPadrao);
    EXPECT_EQ(cliente.tempos().readMs, ClienteManagerEDoc::TempoLeituraPadrao);
    // The default read wait is 120000, yet the total is still expected to be 60000. Only a wait
    // written in the company's row stretches the total, as the 90000 set next shows, so the
    // default must not be treated like a configured value.
    EXPECT_EQ(cliente.tempos().totalMs, 60000);
    // A read wait set above the minute stretches the whole exchange to it.
    executa("UPDATE VELTA_NFE.PARAMETROS SET EDOC_TEMPO_LEITURA = 90000 WHERE CODIGO_EMPRESA = 2");
    configura(2, Variant("11222333000144"));
    EXPECT_EQ(cliente.tempos().totalMs, 90000);
}

// The second set-up fails on the group, after the host and port checks have passed. The client
// must therefore check everything before it replaces anything: the delimiter is still that of
// company 1, and the next request still carries company 1's CNPJ.
TEST_F(ClienteEDocTeste, AFailedLaterSetUpKeepsTheEarlierSettings) {
    configura(1);
    executa("UPDATE VELTA_NFE.PARAMETROS SET EDOC_GRUPO = NULL WHERE CODIGO_EMPRESA = 2");
    ui.onMessageContaining("Grupo não configurado");
    EXPECT_FALSE(cliente.setarParametrosEDoc(2, Variant(), caixa("eDoc")));
    EXPECT_EQ(cliente.delimitador(), "|");
    EXPECT_NO_THROW(cliente.status(TipoDocumento::NFe));
    EXPECT_NE(gateway.ultima()->cookie.find("cnpj=12345678000190"), std::string::npos);
}

TEST_F(ClienteEDocTeste, SettingsQueryGivesTheDerivedColumnsAndDefaults) {
    // The boleto flag comes from another schema's PARAMETROS. Only company 2 gets a row there, so
    // company 1 shows that a missing row reads as 0 and does not remove the company from the
    // result.
    executa("INSERT INTO VELTA_FIN.PARAMETROS (CODIGO_EMPRESA, ENVIAR_EMAIL_BOLETO) VALUES (2, 1)");
    // Company 1, in RS, expects SVC-AN, and company 2, in PR, expects SVC-RS, so the contingency
    // service follows the state. The 50 days and environment 2 of company 1 are defaults, because
    // its row leaves both columns out, while 30 and 1 are read from company 2's row.
    struct Caso {
        int empresa;
        const char* svc;
        int dias, ambiente, emailBoleto;
        const char* cidade;
    } casos[] = {
        {1, "SVC-AN", 50, 2, 0, "Porto Alegre"},
        {2, "SVC-RS", 30, 1, 1, "Curitiba"},
    };
    for (const auto& c : casos) {
        configura(c.empresa);
        auto& q = cliente.Q_Parametros;
        EXPECT_EQ(q.fieldByName("svc").asString(), c.svc);
        EXPECT_EQ(q.fieldByName("qtd_dias_notificacao").asInteger(), c.dias);
        EXPECT_EQ(q.fieldByName("identificacao_ambiente_nfe").asInteger(), c.ambiente);
        EXPECT_EQ(q.fieldByName("enviar_email_boleto").asInteger(), c.emailBoleto);
        EXPECT_EQ(q.fieldByName("cidade").asString(), c.cidade);
        EXPECT_EQ(q.fieldByName("ativa_controle_epec").asInteger(), 0);
        EXPECT_EQ(q.fieldByName("codigo_empresa").asInteger(), c.empresa);
    }
}

// The password travels in the cookie header, where a CR LF would end that header and turn the rest
// into a new one. Set-up has to refuse such a value before any request is built, and its message
// must not quote the password it refused.
TEST_F(ClienteEDocTeste, ASettingWithALineBreakCannotAddAHeader) {
    executa("UPDATE VELTA_NFE.PARAMETROS SET EDOC_SENHA = :1 WHERE CODIGO_EMPRESA = 1",
            {std::string(kSenha) + "\r\nX-Injetado: 1"});
    ui.onMessageContaining("Ocorreu um erro ao configurar");
    EXPECT_FALSE(cliente.setarParametrosEDoc(1, Variant(), caixa("eDoc")));
    for (const auto& m : ui.messages()) EXPECT_EQ(m.find(kSenha), std::string::npos) << m;
}

// ---- Requests --------------------------------------------------------------------------

TEST_F(ClienteEDocTeste, EveryOperationSendsItsMethodPathQueryAndBody) {
    configura(1);
    using TD = TipoDocumento;
    // Short names keep the table readable. The lambdas below capture by reference, which is fine
    // because they are called before this function returns.
    ClienteManagerEDoc& c = cliente;
    // A key with characters that would add a parameter if written as it is.
    const std::string k = "4326&x=1";
    // The expected form of the key above: the ampersand becomes %26 and the equals sign %3D, so
    // the gateway sees one value and no extra parameter x.
    const std::string ke = "4326%26x%3D1";
    // One row per operation. GET rows expect an empty body and POST rows an empty query, so a
    // value sent in the wrong place fails too. Some calls swallow ErroManagerEDoc: it is raised
    // while reading the reply, when the request under test has already been recorded. The order of
    // parameters and the letter case of names such as Url and url are compared exactly.
    struct Caso {
        const char* nome;
        std::function<void()> chama;
        const char* metodo;
        std::string caminho, query, corpo;
    } casos[] = {
        {"envia", [&] { c.envia(TD::NFe, "NumLote=7\r\nINCLUIR\r\nID_A03=NFe" + std::string(kChave) + "\r\nSALVAR"); },
         "POST", "nfe/envia", "",
         "arquivo=NumLote%3D7%0D%0AINCLUIR%0D%0AID_A03%3DNFe" + std::string(kChave) + "%0D%0ASALVAR"},
        {"consulta lote nfe", [&] { c.consultarLote(TD::NFe, ClienteEDoc::CamposNFeLote, "7"); }, "GET",
         "nfe/consulta", std::string("Campos=") + ClienteEDoc::CamposNFeLote + "&Visao=TspdNFe&Filtro=lote=7", ""},
        {"consulta lote cte", [&] { c.consultarLote(TD::CTe, ClienteEDoc::CamposCTeLote, "8 9"); }, "GET",
         "cte/consulta", std::string("Campos=") + ClienteEDoc::CamposCTeLote + "&Visao=TspdCTe&Filtro=lote=8+9", ""},
        {"consulta chave", [&] { c.consultarChave(TD::NFe, "chave", k); }, "GET", "nfe/consulta",
         "limite=1&Campos=chave&Filtro=chave=" + ke, ""},
        {"consulta chave nfce", [&] { c.consultarChave(TD::NFCe, "chave", kChaveNfce, true); }, "GET",
         "nfce/consulta", std::string("limite=1&Campos=chave&Visao=TspdNFCe&Filtro=chave=") + kChaveNfce, ""},
        {"nfse handle", [&] { c.consultarNFSePorHandle("77"); }, "GET", "nfse/consulta",
         std::string("Campos=") + ClienteEDoc::CamposNFSe + "&visao=TspdNFSe&Filtro=handle=77", ""},
        {"nfse integracao", [&] { c.consultarNFSePorIntegracao("5"); }, "GET", "nfse/consulta",
         std::string("Campos=") + ClienteEDoc::CamposNFSe + "&visao=TspdNFSe&Filtro=idintegracao=5", ""},
        {"nfse rps", [&] { c.consultarNFSePorRps("123", "10", "A 1"); }, "GET", "nfse/consulta",
         std::string("Campos=") + ClienteEDoc::CamposNFSe + "&Visao=TspdNFSe&Filtro=cnpj=123+and+nrps=10+and+serie=A+1",
         ""},
        {"xml canc nfe", [&] { try { c.consultarXmlCancelamento(TD::NFe, k); } catch (const ErroManagerEDoc&) {} },
         "GET", "nfe/consulta", "limite=1&Campos=xmlcancdestinatario&Filtro=chave=" + ke, ""},
        {"xml canc mdfe", [&] { c.consultarXmlCancelamento(TD::MDFe, kChaveMdfe); }, "GET", "mdfe/consulta",
         std::string("limite=1&Campos=xmlcancdestinatario&Visao=TspdMDFe&Filtro=chave=") + kChaveMdfe, ""},
        {"xml canc cte", [&] { c.consultarXmlCancelamento(TD::CTe, kChaveCte); }, "GET", "cte/consulta",
         std::string("limite=1&Campos=xmlctecancelamento&Visao=TspdCTe&Filtro=chave=") + kChaveCte, ""},
        {"xml mdfe", [&] { c.consultarXmlMDFe(kChaveMdfe); }, "GET", "mdfe/consulta",
         std::string("limite=1&Campos=xml&Visao=TspdMDFe&Filtro=chave=") + kChaveMdfe, ""},
        {"xml autorizado", [&] { c.consultarXmlAutorizado(TD::NFCe, kChaveNfce); }, "GET", "nfce/consulta",
         std::string("&Campos=xmldestinatario&Visao=TspdNFCe&Filtro=chave=") + kChaveNfce +
             "+and+situacao=AUTORIZADA&Limite=100&Inicio=0&Ordem=handle%20desc",
         ""},
        {"sat", [&] { c.consultarSat("12"); }, "GET", "nfce/consultaoffline",
         "consulta=sat&filtro=idintegracao=12", ""},
        {"resolve", [&] { c.resolve(TD::CTe, k); }, "POST", "cte/resolve", "", "chaveNota=" + ke},
        {"resolve nfse", [&] { c.resolveNFSe("BiriguiSP", "55"); }, "POST", "nfse/resolve", "",
         "NomeCidade=BiriguiSP&Handle=55"},
        {"descarta", [&] { c.descarta(TD::MDFe, kChaveMdfe); }, "POST", "mdfe/descarta", "",
         std::string("chaveNota=") + kChaveMdfe},
        {"descarta nfse", [&] { c.descartaNFSe("Birigui", "55"); }, "POST", "nfse/descarta", "",
         "NomeCidade=Birigui&handle=55"},
        {"cancela", [&] { c.cancela(TD::NFe, kChave, "Erro de digitação & valor"); }, "POST", "nfe/cancela", "",
         std::string("ChaveNota=") + kChave +
             "&Justificativa=Erro+de+digita%C3%A7%C3%A3o+%26+valor&CNPJ=12345678000190&Grupo=GRUPO1"},
        {"cancela cte", [&] { c.cancelaCTe(kChaveCte, "Frete lançado em duplicidade", "-03:00"); }, "POST",
         "cte/cancela", "",
         std::string("ChaveNota=") + kChaveCte +
             "&Justificativa=Frete+lan%C3%A7ado+em+duplicidade&fuso=-03%3A00&CNPJ=12345678000190&Grupo=GRUPO1"},
        {"cancela mdfe", [&] { c.cancelaMDFe(kChaveMdfe, "Carga não embarcada", "2026-12-19T08:00:00+03:00"); },
         "POST", "mdfe/cancela", "",
         std::string("ChaveNota=") + kChaveMdfe +
             "&Justificativa=Carga+n%C3%A3o+embarcada&DHEvento=2026-12-19T08%3A00%3A00%2B03%3A00"},
        {"cancela nfse", [&] { c.cancelaNFSe("Birigui", "A", "10", "5"); }, "POST", "nfse/cancela", "",
         "NomeCidade=Birigui&SerieRPS=A&NumRPS=10&IDIntegracao=5&CNPJ=12345678000190&Grupo=GRUPO1"},
        {"inutiliza", [&] { c.inutiliza(TD::NFe, "26", "1", "10", "12", "Falha no sistema", true); }, "POST",
         "nfe/inutiliza", "",
         "Ano=26&Serie=1&NFIni=10&NFFin=12&CNPJ=12345678000190&Justificativa=Falha+no+sistema&Grupo=GRUPO1"},
        {"email", [&] {
             // In the e-mail shape the whole text is encoded as one block, names included: each
             // equals sign becomes %3D, each line end %0D%0A, the colon %3A and the blank a plus
             // sign, while the at sign stays as it is.
             c.email(TD::NFe, {{"EmailDestinatario", "a@b.com"}, {"ChaveNota", kChave}, {"Assunto", "NF-e: 1"}});
         },
         "POST", "nfe/email", "",
         std::string("EmailDestinatario%3Da@b.com%0D%0AChaveNota%3D") + kChave + "%0D%0AAssunto%3DNF-e%3A+1"},
        {"imprime impressora", [&] { c.imprimeNaImpressora(TD::NFe, kChave, "HP Sala 2"); }, "GET", "nfe/imprime",
         std::string("ChaveNota=") + kChave + "&Impressora=HP+Sala+2&ModoImpressao=Impressora&quantidade=1&Url=0",
         ""},
        {"imprime cte", [&] { c.imprimeNaImpressora(TD::CTe, kChaveCte, "x"); }, "GET", "cte/imprime",
         std::string("ChaveNota=") + kChaveCte + "&Url=2&Impressora=&ModoImpressao=impressora&quantidade=1", ""},
        {"pdf nfe", [&] { try { c.enderecoPdf(TD::NFe, kChave); } catch (const ErroManagerEDoc&) {} }, "GET",
         "nfe/imprime", std::string("ChaveNota=") + kChave + "&url=1&ModoImpressao=PDF", ""},
        {"pdf mdfe", [&] { try { c.enderecoPdf(TD::MDFe, kChaveMdfe); } catch (const ErroManagerEDoc&) {} },
         "GET", "mdfe/imprime", std::string("ChaveNota=") + kChaveMdfe + "&Url=1", ""},
        {"printmanager", [&] { c.printManager(kChaveNfce, TD::NFCe); }, "POST", "printmanager", "",
         std::string("chave=") + kChaveNfce + "&Visao=TspdNFCe&sincronizadopm=0&cnpj=12345678000190&grupo=GRUPO1"},
        {"xml", [&] { c.xml(TD::NFe, kChave); }, "GET", "nfe/xml", std::string("ChaveNota=") + kChave, ""},
        {"xml cte exporta", [&] { c.xmlCTeExportacao(kChaveCte); }, "GET", "cte/xml",
         std::string("Grupo=GRUPO1&CNPJ=12345678000190&chavenota=") + kChaveCte, ""},
        {"exportaxml", [&] { c.exportaXmlNFSe("01/12/2026", "19/12/2026", "1", "9", "Birigui"); }, "POST",
         "nfse/exportaxml", "",
         "DtInicial=01%2F12%2F2026&DtFinal=19%2F12%2F2026&NInicial=1&NFinal=9&Tipo=EMISSAO&NomeCidade=Birigui&URL=1"
         "&CNPJ=12345678000190"},
        {"status", [&] { c.status(TD::MDFe); }, "GET", "mdfe/status", "", ""},
        {"sonda", [&] { c.verificarManagerAtivo(TD::NFCe); }, "GET", "nfce/modo", "", ""},
        {"modo", [&] { c.modo(TD::NFe, "SVCAN"); }, "GET", "nfe/modo", "Modo=SVCAN", ""},
        {"getconfig", [&] { c.configuracao(TD::CTe); }, "GET", "cte/modo", "GetConfig=1", ""},
        {"vencimento", [&] { c.vencimentoCertificado(TD::NFe); }, "GET", "nfe/modo",
         "GETVENCIMENTOCERTIFICADO&Grupo=GRUPO1&CNPJ=12345678000190", ""},
        {"vencimento nfse", [&] { c.vencimentoCertificado(TD::NFSe, "São Paulo"); }, "GET", "nfse/modo",
         "GETVENCIMENTOCERTIFICADO&nomecidade=S%C3%A3o+Paulo&Grupo=GRUPO1&CNPJ=12345678000190", ""},
        {"unidade tributada", [&] { c.imprimirUnidadeTributada(true); }, "GET", "nfe/modo",
         "ImprimirUnidadeTributada=1", ""},
        {"numeracao", [&] { c.consultarNumeracaoAutomatica("MDFE"); }, "GET", "mdfe/modo", "GetConfig=1", ""},
        {"encerra", [&] { c.encerraMDFe(kChaveMdfe, "2026-12-19T09:00:00", "9", "2026-12-19", "43", "4314902"); },
         "POST", "mdfe/encerra", "",
         std::string("ChaveNota=") + kChaveMdfe +
             "&DHEvento=2026-12-19T09%3A00%3A00&NumProtocolo=9&SequenciaEvento=1&DataEncerramento=2026-12-19"
             "&CodUfEncerramento=43&CodMunicipioEncerramento=4314902"},
        {"inccond", [&] { c.incluiCondutorMDFe(kChaveMdfe, "2026-12-19T09:00:00", "9", "João da Silva", "12345678909"); },
         "POST", "mdfe/inccond", "",
         std::string("ChaveNota=") + kChaveMdfe +
             "&DHEvento=2026-12-19T09%3A00%3A00&NumProtocolo=9&SequenciaEvento=1&Documento=ICO"
             "&NomeCondutor=Jo%C3%A3o+da+Silva&CPFCondutor=12345678909"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Clearing the record first lets the count below mean exactly one request for this
        // operation; a client that probed or retried on its own would fail here.
        gateway.limpaRequisicoes();
        caso.chama();
        const auto rs = gateway.requisicoes();
        // A fatal assertion, because the lines after it index the first request, which would not
        // exist if the operation had sent nothing.
        ASSERT_EQ(rs.size(), 1u);
        EXPECT_EQ(rs[0].metodo, caso.metodo);
        EXPECT_EQ(rs[0].caminho, caso.caminho);
        EXPECT_EQ(rs[0].query, caso.query);
        EXPECT_EQ(rs[0].corpo, caso.corpo);
    }
}

TEST_F(ClienteEDocTeste, AnEncodedKeyReachesTheGatewayAsOneValue) {
    configura(1);
    // Unencoded, this key would end at the ampersand and add a second Filtro asking for batch 1.
    // Decoded by the gateway, the field must give back the whole text, including both equals
    // signs.
    cliente.consultarChave(TipoDocumento::NFe, "chave", "4326&Filtro=lote=1");
    EXPECT_EQ(gateway.ultima()->campo("Filtro"), "chave=4326&Filtro=lote=1");
    // The justification is typed by a user and the CNPJ field follows it in the same body, so the
    // test checks both ends: the text arrives whole, and the CNPJ is still the company's rather
    // than 999.
    cliente.cancela(TipoDocumento::NFe, kChave, "a&CNPJ=999");
    EXPECT_EQ(gateway.ultima()->campo("Justificativa"), "a&CNPJ=999");
    EXPECT_EQ(gateway.ultima()->campo("CNPJ"), "12345678000190");
    // Here names and values share one encoded block, so the gateway decodes first and then splits
    // lines. A value may still hold an equals sign or an ampersand, because only the first equals
    // sign of a line ends the name.
    cliente.email(TipoDocumento::NFe, {{"EmailDestinatario", "x@y.com;z@w.com"}, {"Texto", "Linha 1 = ok & fim"}});
    EXPECT_EQ(gateway.ultima()->campo("EmailDestinatario"), "x@y.com;z@w.com");
    EXPECT_EQ(gateway.ultima()->campo("Texto"), "Linha 1 = ok & fim");
}

// ---- Reply conventions -----------------------------------------------------------------

// Inside a DescricoesLembradas each letter keeps its own description (read
// once), the same the database gives outside one.
TEST_F(ClienteEDocTeste, LetrasLembradasGuardamCadaUmaSuaDescricao) {
    configura();
    // A and P come back after other letters, so inside the scope their second reading exercises
    // the remembered descriptions. The empty letter is included because a document without a state
    // must not pick up another letter's text.
    const std::vector<std::string> letras = {"A", "P", "A", "D", "", "P", "G", "C"};
    std::vector<std::string> fora;
    for (const std::string& l : letras) fora.push_back(cliente.obterDescricaoSituacao(l));
    // Guards the comparison that follows: if the database gave the same text for A and P, mixing
    // up remembered letters would go unnoticed.
    EXPECT_NE(fora[0], fora[1]);
    {
        // Remembering lasts as long as this object, hence the inner braces. It holds a reference
        // to the client, so it must not outlive it.
        const ClienteManagerEDoc::DescricoesLembradas lembradas(cliente);
        for (std::size_t i = 0; i < letras.size(); ++i) {
            SCOPED_TRACE(letras[i]);
            EXPECT_EQ(cliente.obterDescricaoSituacao(letras[i]), fora[i]);
        }
    }
    EXPECT_EQ(cliente.obterDescricaoSituacao("D"), fora[3]);
}

TEST_F(ClienteEDocTeste, GatewayErrorsRaiseTheSecondFieldAndTheRest) {
    // The text raised is the second field, a blank and all that follows the second delimiter,
    // trimmed: parte 1|parte 2 keeps its inner delimiter and loses its CR LF. Without two
    // delimiters of the configured kind the whole reply is the message, as in the row for company
    // 2 that uses the other company's delimiter. The word is found anywhere and in any letter
    // case, but must be complete.
    struct Caso {
        int empresa;   // 1: "|", 2: "#"
        const char* retorno;
        const char* mensagem;   // nullptr: not an error
    } casos[] = {
        {1, "EXCEPTION|EspdManNFeHandleNotFoundException|Nota não encontrada", "EspdManNFeHandleNotFoundException Nota não encontrada"},
        {1, "exception|EspdManException|parte 1|parte 2\r\n", "EspdManException parte 1|parte 2"},
        {1, "EspdManException: Access violation", "EspdManException: Access violation"},
        {2, "EXCEPTION#EspdX#texto | com barra", "EspdX texto | com barra"},
        {2, "EXCEPTION|EspdX|texto", "EXCEPTION|EspdX|texto"},
        {1, "123|100|Autorizado o uso da NF-e", nullptr},
        {1, "", nullptr},
        {1, "Erro|ExCePtIoN|no fim", "ExCePtIoN no fim"},
        {1, "eeeEEEexceptio", nullptr},
        {1, "EXCEPÇÃO|nada", nullptr},
        {1, "EXCEPTIOn", "EXCEPTIOn"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.retorno);
        // Reconfigured per case because the delimiter belongs to the company's row, and the same
        // reply splits differently under each.
        configura(c.empresa);
        EXPECT_EQ(cliente.validaExceptionSemRetornarExcecao(c.retorno), c.mensagem != nullptr);
        if (!c.mensagem) {
            EXPECT_NO_THROW(cliente.validaException(c.retorno));
            // Replies that are not errors end here; the block below expects an exception and
            // reports a failure when none comes.
            continue;
        }
        try {
            cliente.validaException(c.retorno);
            ADD_FAILURE() << "no error";
        } catch (const ErroManagerEDoc& e) {
            EXPECT_EQ(std::string(e.what()), c.mensagem);
        }
    }
}

TEST_F(ClienteEDocTeste, StateMappingOfDocumentLines) {
    configura(1);
    // The state is decided from several fields together. The reason can outrank the state text:
    // AUTORIZADA with Duplicidade gives P, and REJEITADA gives D unless the reason speaks of an
    // existing authorisation or duplicate, or the key is an EPEC one. The emission date reason
    // gives P for the MDF-e and D for the NF-e. Before changing a rule, check every row that
    // shares its state text.
    struct Caso {
        const char* situacao;
        const char* motivo;
        const char* chave;
        TipoDocumento aba;
        // Usually a letter, but not always: a combination with no letter comes through as the
        // gateway's own text, such as RECEBIDA, or INUTILIZADA when the reason mentions an
        // authorisation. Callers must cope with both.
        const char* esperado;
        // The default lets most rows leave it out. It carries an EPEC mark placed after the
        // regular fields, which turns RECEBIDA into P for model 55 but not for model 65.
        const char* extra = "";   // appended after the 12 fields
    } casos[] = {
        {"AUTORIZADA", "Autorizado o uso da NF-e", kChave, TipoDocumento::NFe, "A"},
        {"Cancelada", "Cancelamento homologado", kChave, TipoDocumento::NFe, "C"},
        {"DENEGADA", "Uso denegado", kChave, TipoDocumento::NFe, "G"},
        {"ENCERRADA", "Encerramento homologado", kChaveMdfe, TipoDocumento::MDFe, "E"},
        {"REJEITADA", "Rejeição: CFOP inválido", kChave, TipoDocumento::NFe, "D"},
        {"REJEITADA", "Rejeição: já autorizado", kChave, TipoDocumento::NFe, "P"},
        {"REJEITADA", "Rejeição: CFOP inválido", kChaveEpec, TipoDocumento::NFe, "P"},
        {"REJEITADA", "Rejeição: Duplicidade de NF-e", kChave, TipoDocumento::NFe, "P"},
        {"AUTORIZADA", "Duplicidade de NF-e", kChave, TipoDocumento::NFe, "P"},
        {"INUTILIZADA", "Inutilização homologada", kChave, TipoDocumento::NFe, "D"},
        {"INUTILIZADA", "Uso autorizado", kChave, TipoDocumento::NFe, "INUTILIZADA"},
        {"RECEBIDA", "Recebido pela SEFAZ", kChave, TipoDocumento::NFe, "RECEBIDA"},
        {"RECEBIDA", "Autorizado o uso", kChave, TipoDocumento::NFe, "P"},
        {"RECEBIDA", "Recebido", kChaveNfce, TipoDocumento::NFe, "RECEBIDA", "| EPEC |"},
        {"RECEBIDA", "Recebido", kChave, TipoDocumento::NFe, "P", "| EPEC |"},
        {"EMITIDA", "Lote em processamento", kChave, TipoDocumento::NFe, "P"},
        {"REJEITADA", "Rejeição: Existe CT-e ja autorizado", kChaveCte, TipoDocumento::CTe, "P"},
        {"REJEITADA", "Rejeição: Uso indevido", kChave, TipoDocumento::NFe, "P"},
        {"REJEITADA", "Rejeição: data de emissão posterior a data/hora", kChaveMdfe, TipoDocumento::MDFe, "P"},
        {"REJEITADA", "Rejeição: data de emissão posterior a data/hora", kChave, TipoDocumento::NFe, "D"},
        {"", "", kChave, TipoDocumento::NFe, ""},
    };
    for (const auto& c : casos) {
        // The fields follow the order of CamposNFeLote: protocol, key, code, reason, state, e-mail
        // flag, three empty fields, number, series, and an empty cancellation protocol as the
        // twelfth. An extra beginning with the delimiter therefore starts a thirteenth field.
        const std::string linha = std::string("141|") + c.chave + "|100|" + c.motivo + "|" + c.situacao +
                                  "|0||||1|1|" + c.extra;
        SCOPED_TRACE(linha);
        TRetornoManager r;
        cliente.interpretarRetornoManager(linha, r, 7, c.aba);
        EXPECT_EQ(r.situacao, c.esperado);
        EXPECT_EQ(r.id_documento, 7);
    }
}

TEST_F(ClienteEDocTeste, LineFieldsKeyPartsDescriptionAndXml) {
    configura(1);
    // The delimiter inside the element is deliberate input: the XML is the last field and runs to
    // the end of the line, so it must not be split at that bar.
    const std::string xml = "<nfeProc><NFe><obs>a|b</obs></NFe></nfeProc>";
    const std::string linha = std::string("14126|") + kChaveEpec +
                              "|100|Autorizado o uso da NF-e|AUTORIZADA|1|c@d.com|dtc|19/12/2026 08:30|123|1|nc|" +
                              "<![CDATA[" + xml + "]]>\r\n";
    // This record is reused for three lines of different kinds, so the checks after the later
    // readings also show that values of the earlier line do not survive.
    TRetornoManager r;
    cliente.interpretarRetornoManager(linha, r, 3);
    EXPECT_EQ(r.protocolo, "14126");
    EXPECT_EQ(r.chaveAcesso, kChaveEpec);
    EXPECT_EQ(r.codigoRetorno, "100");
    EXPECT_EQ(r.descricaoRetorno, "Autorizado o uso da NF-e");
    EXPECT_EQ(r.eMailEnviado, "1");
    EXPECT_EQ(r.destinatariosEmail, "c@d.com");
    EXPECT_EQ(r.dataCancelamento, "dtc");
    EXPECT_EQ(r.dataAutorizacao, "19/12/2026 08:30");
    EXPECT_EQ(r.numero_documento, "123");
    EXPECT_EQ(r.serie_documento, "1");
    EXPECT_EQ(r.protocoloCancelamento, "nc");
    EXPECT_EQ(r.xmlDestinatario, xml);
    // These three come from the key, not from fields of the line: the check digit is character 44,
    // the emission form character 35 and the model characters 21-22, which for this key gives 0, 4
    // and 55.
    EXPECT_EQ(r.digitoChaveAcesso, "0");
    EXPECT_EQ(r.formaEmissao, "4");
    EXPECT_EQ(r.modeloDocumento, "55");
    EXPECT_TRUE(r.EPEC);
    // The key is an EPEC one, yet the state is A: the emission form turns a rejection into P but
    // does not hold back an authorisation.
    EXPECT_EQ(r.situacao, "A");
    EXPECT_EQ(r.descricaoSituacao, "AUTORIZADA");

    // The NFS-e keeps the state text as its description; a short line leaves the rest empty.
    cliente.interpretarRetornoManager("1|5|100|ok|AUTORIZADA", r, 4, TipoDocumento::NFSe);
    // The expected description is the letter A, the same value the state holds, since for the
    // NFS-e there is no lookup in the database. The free reader gives the same result for
    // CANCELADA and C.
    EXPECT_EQ(r.descricaoSituacao, "A");
    // The previous line left 123 here and set the EPEC flag, so the empty number and the false
    // flag prove that a short line clears the record rather than only overwriting the fields it
    // has.
    EXPECT_EQ(r.numero_documento, "");
    EXPECT_FALSE(r.EPEC);

    // The MDF-e reads its closing fields instead of an XML.
    cliente.interpretarRetornoManager(std::string("1|") + kChaveMdfe + "|100|ok|ENCERRADA|0||||7|1||20/12/2026|9988",
                                      r, 5, TipoDocumento::MDFe);
    // Fields 13 and 14, the last two of CamposMDFeChave. In a batch line of the NF-e or CT-e the
    // thirteenth field is the XML, which is why the reader has to be told the kind.
    EXPECT_EQ(r.dataEncerramento, "20/12/2026");
    EXPECT_EQ(r.protocoloEncerramento, "9988");
    EXPECT_EQ(r.xmlDestinatario, "");
    EXPECT_EQ(r.descricaoSituacao, "ENCERRADA");
}

TEST_F(ClienteEDocTeste, AnotherDelimiterIsHonouredByEveryReader) {
    configura(2);   // its row uses "#"
    // The line below puts bars inside the reason, the e-mail list and the XML, where they are
    // ordinary text under this delimiter. The XML also holds the delimiter itself and must survive
    // as the last field.
    TRetornoManager r;
    cliente.interpretarRetornoManager(std::string("9#") + kChave +
                                          "#100#Autorizado|ok#AUTORIZADA#0#a|b#dc#da#12#1#nc#<![CDATA[<nfeProc>#|</nfeProc>]]>",
                                      r, 1);
    EXPECT_EQ(r.descricaoRetorno, "Autorizado|ok");
    EXPECT_EQ(r.destinatariosEmail, "a|b");
    EXPECT_EQ(r.situacao, "A");
    EXPECT_EQ(r.xmlDestinatario, "<nfeProc>#|</nfeProc>");
    const auto ev = cliente.lerRetornoEvento("77#135#Evento | registrado");
    EXPECT_EQ(ev.codigo, "135");
    EXPECT_EQ(ev.mensagem, "Evento | registrado");
    // A line split by the other company's character has a single field under this delimiter, so it
    // is refused instead of being read as a protocol with everything else empty.
    EXPECT_THROW(cliente.interpretarRetornoManager("9|x|100", r, 1), ErroManagerEDoc);
}

TEST_F(ClienteEDocTeste, XmlIsCutAtTheClosingTagOfTheKind) {
    // The cut is made at the first closing tag, so rubbish after it is dropped even if it repeats
    // the tag. With no closing tag of the asked kind nothing is lost: a truncated text stays as
    // far as it goes, and a CT-e read as NF-e still comes out without its CDATA wrapper and
    // trailing blank. A text without the opener is accepted too.
    struct Caso {
        const char* texto;
        TipoDocumento aba;
        const char* esperado;
    } casos[] = {
        {"<![CDATA[<nfeProc>x</nfeProc>]]>", TipoDocumento::NFe, "<nfeProc>x</nfeProc>"},
        {"<![CDATA[<nfeProc>x</nfeProc>]]>|lixo</nfeProc>", TipoDocumento::NFe, "<nfeProc>x</nfeProc>"},
        {"<![CDATA[<cteProc>y</cteProc>]]>", TipoDocumento::CTe, "<cteProc>y</cteProc>"},
        {"<![CDATA[<nfeProc>cortado", TipoDocumento::NFe, "<nfeProc>cortado"},
        {"<![CDATA[<cteProc>y</cteProc>]]> ", TipoDocumento::NFe, "<cteProc>y</cteProc>"},
        {"<nfeProc>sem invólucro</nfeProc>", TipoDocumento::NFe, "<nfeProc>sem invólucro</nfeProc>"},
        {"", TipoDocumento::NFe, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(ClienteManagerEDoc::extrairXmlProc(c.texto, c.aba), c.esperado);
    }
}

// The free readers work on the delimiter alone: no database, no set-up.
TEST(LeitoresSemBanco, ReadRepliesWithoutDatabaseAndRefuseWithTheClientsError) {
    // Uses a delimiter passed as an argument, with no client behind it. The line stops at an empty
    // seventh field, so a reader that insisted on all the fields of the list would fail here.
    auto r = ClienteEDoc::LeRetornoManager(std::string("141#") + kChave + "#100#Autorizado#AUTORIZADA#0", "#", 2);
    EXPECT_EQ(r.situacao, "A");
    EXPECT_EQ(r.modeloDocumento, "55");
    EXPECT_EQ(r.descricaoSituacao, "");   // looked up by the client
    r = ClienteEDoc::LeRetornoManager("1|5|100|ok|CANCELADA", "|", 3, TipoDocumento::NFSe);
    EXPECT_EQ(r.descricaoSituacao, "C");

    // Any delimiter must work, not only those in the companies' rows. The CR LF at the end belongs
    // to the reply and not to the message.
    const auto ev = ClienteEDoc::LeRetornoEvento("77;135;Evento registrado\r\n", ";");
    EXPECT_EQ(ev.mensagem, "Evento registrado");
    EXPECT_EQ(ClienteEDoc::LeEndereco(" https://h/a.pdf\r\n", "|"), "https://h/a.pdf");

    // Both readers look for a gateway error before judging the shape of the reply, so the caller
    // gets the gateway's own text and not a complaint about an unexpected reply.
    for (const auto& ler : std::vector<std::function<void()>>{
             [] { ClienteEDoc::LeRetornoEvento("EXCEPTION;EspdX;sem nota", ";"); },
             [] { ClienteEDoc::LeEndereco("EXCEPTION;EspdX;sem nota", ";"); }}) {
        try {
            ler();
            ADD_FAILURE() << "no error";
        } catch (const ErroManagerEDoc& e) {
            EXPECT_EQ(std::string(e.what()), "EspdX sem nota");
        }
    }

    // A reply not in the shape of the reader, whichever reader takes it.
    struct Caso {
        // Two ways of being out of shape. An empty delimiter leaves 141|x|100 as a single field,
        // and two addresses on two lines have no delimiter and are not one address. In the second
        // case only the first line is expected in the message.
        const char* retorno;
        const char* delimitador;
        const char* mensagem;
    } casos[] = {
        {"141|x|100", "", "Resposta inesperada do Manager eDoc: 141|x|100"},
        {"http://h/a\nhttp://h/b", "|", "Resposta inesperada do Manager eDoc: http://h/a"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.retorno);
        // The lambdas hold the case by reference and are called within the same pass of the loop,
        // before that reference changes.
        for (const auto& ler : std::vector<std::function<void()>>{
                 [&] { ClienteEDoc::LeRetornoManager(c.retorno, c.delimitador, 1); },
                 [&] { ClienteEDoc::LeRetornoEvento(c.retorno, c.delimitador); },
                 [&] { ClienteEDoc::LeEndereco(c.retorno, c.delimitador); }}) {
            try {
                ler();
                ADD_FAILURE() << "no error";
            } catch (const ErroManagerEDoc& e) {
                // Searched for rather than compared whole, because a reader may put its own
                // warning in front of this common part.
                EXPECT_NE(std::string(e.what()).find(c.mensagem), std::string::npos) << e.what();
            }
        }
    }
}

TEST_F(ClienteEDocTeste, AMalformedLineIsAnErrorWithItsFirstLine) {
    configura(1);
    TRetornoManager r;
    // A marker that shows whether a failed reading touches the caller's record.
    r.protocolo = "antes";
    try {
        cliente.interpretarRetornoManager("<html><body>Erro</body></html>\r\nmais", r, 1);
        FAIL() << "no error";
    } catch (const ErroManagerEDoc& e) {
        // Only the first line of the reply is quoted, so a whole HTML page does not end up in a
        // message box; the second line, mais, must be absent.
        EXPECT_EQ(std::string(e.what()), "Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! "
                                         "\r\nResposta inesperada do Manager eDoc: <html><body>Erro</body></html>");
    }
    // The record is filled only once the line has been accepted, so after an error the caller
    // still holds its previous values and not a mixture.
    EXPECT_EQ(r.protocolo, "antes");
}

TEST_F(ClienteEDocTeste, ContingencyOverridesOfTheResultReader) {
    configura(1);
    // An override needs both the form chosen and a matching reply. FS-DA with REGISTRADA gives P
    // and the contingency text, while the same form with AUTORIZADA is left alone and the form's
    // description stays empty. CONTINGENCIA also rewrites the code, from 1 to 999. EPEC reacts to
    // 124 but not to 136, and Normal changes nothing even with code 999.
    struct Caso {
        const char* forma;
        std::string linha;
        const char* codigo;
        const char* situacao;
        const char* descricao;
        const char* forma_resultado;
    } casos[] = {
        {"FS-DA", std::string("1|") + kChave + "|999|Registrada em FS-DA|REGISTRADA|", "999", "P",
         "NFe emitida em Contingência FS-DA", "FS-DA"},
        {"FS-DA", std::string("1|") + kChave + "|100|Autorizado|AUTORIZADA|", "100", "A", "Autorizado", ""},
        {"CONTINGENCIA", std::string("1|") + kChaveMdfe + "|1|registrada|REGISTRADA|", "999", "P",
         "MDFe emitido em Contingência", "CONTINGENCIA"},
        {"DPEC", std::string("1|") + kChave + "|124|DPEC recebido|RECEBIDA|", "124", "P",
         "NFe emitida em Contingência DPEC", "DPEC"},
        {"EPEC", std::string("1|") + kChave + "|124|EPEC enviado|RECEBIDA|", "124", "P",
         "NFe emitida em Contingência EPEC", "EPEC"},
        {"EPEC", std::string("1|") + kChave + "|136|EPEC recebido|RECEBIDA|", "136", "RECEBIDA", "EPEC recebido", ""},
        {"Normal", std::string("1|") + kChave + "|999|REGISTRADA|REGISTRADA|", "999", "REGISTRADA", "REGISTRADA", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linha);
        TRetornoManager r;
        // With the by-key argument false the record comes from the line alone, so the key can be
        // empty and no gateway request is needed.
        cliente.tratarRetornoManager(12, "", r, false, c.forma, c.linha);
        EXPECT_EQ(r.codigoRetorno, c.codigo);
        EXPECT_EQ(r.situacao, c.situacao);
        EXPECT_EQ(r.descricaoRetorno, c.descricao);
        EXPECT_EQ(r.descricaoFormaEmissao, c.forma_resultado);
        EXPECT_EQ(r.id_documento, 12);
        // The override sets the state after the line was read, so the description has to be looked
        // up again for P; otherwise the record would show the description of the state before the
        // override.
        if (std::string(c.situacao) == "P" && std::string(c.forma_resultado) != "") {
            EXPECT_EQ(r.descricaoSituacao, "Processamento");
        }
    }
}

TEST_F(ClienteEDocTeste, EpecCode468GetsTheWaitingText) {
    configura(1);
    // Compared byte for byte with what the client appends, after the gateway's reason and starting
    // with its own line break.
    const std::string espera = "\r\nPor Favor Aguarde o Compartilhamento do Evento EPEC pela Sefaz Nacional e "
                               "Realize a Trasmissão da NFe Novamente.";
    // The text needs two conditions at once, code 468 and an EPEC key. Each refused row drops one
    // of them: 469 with the EPEC key, and 468 with an ordinary key.
    struct Caso {
        const char* chave;
        const char* codigo;
        bool anexa;
    } casos[] = {{kChaveEpec, "468", true}, {kChaveEpec, "469", false}, {kChave, "468", false}};
    for (const auto& c : casos) {
        TRetornoManager r;
        cliente.tratarRetornoManager(1, "", r, false, "Normal",
                                     std::string("1|") + c.chave + "|" + c.codigo + "|Rejeição|REJEITADA|");
        EXPECT_EQ(r.descricaoRetorno, c.anexa ? "Rejeição" + espera : std::string("Rejeição")) << c.codigo;
    }
}

// Fields where the field list puts them, and what an authorised NF-e XML is.
TEST(LeitoresSemBanco, LinesWithTheirFieldsInPlaceAndAuthorisedXml) {
    // With an XML field, twelve fields must come before a last one that is empty or opens with the
    // CDATA mark. In the row with a and b, an extra delimiter shifts everything by one, so the
    // last field starts with 12 instead of the opener and the line is refused. Without an XML
    // field the count must be exact: twelve passes, thirteen and seven do not.
    struct Linha {
        const char* nome;
        std::string linha;
        int campos;
        bool xml;
        bool aceita;
    } linhas[] = {
        {"twelve fields and the XML", "1|2|3|4|5|6|7|8|9|10|11|12|<![CDATA[<a>x|y</a>]]>", 13, true, true},
        {"twelve fields, XML field empty", "1|2|3|4|5|6|7|8|9|10|11|12|", 13, true, true},
        {"line end", "1|2|3|4|5|6|7|8|9|10|11|12|\r\n", 13, true, true},
        {"cut before the XML field", "1|2|3|4|5|6|7|8|9|10|11|12", 13, true, false},
        {"cut in the fixed fields", "1|2|3|4|5", 13, true, false},
        {"XML field cut in its opener", "1|2|3|4|5|6|7|8|9|10|11|12|<![CD", 13, true, false},
        {"a value with the delimiter", "1|2|3|4|5|6|a|b|8|9|10|11|12|<![CDATA[<a/>]]>", 13, true, false},
        {"key query, twelve fields", "1|2|3|4|5|6|7|8|9|10|11|12", 12, false, true},
        {"key query, shifted", "1|2|3|4|5|6|a|b|8|9|10|11|12", 12, false, false},
        {"key query, cut", "1|2|3|4|5|6|7", 12, false, false},
        {"empty", "", 12, false, false},
    };
    // The checker answers with what is wrong, so an empty answer means the line is accepted.
    for (const auto& l : linhas)
        EXPECT_EQ(ClienteEDoc::ConfereLinhaRetorno(l.linha, "|", l.campos, l.xml).empty(), l.aceita) << l.nome;
    // Ties the 13 and 12 used in the table to the real field lists: adding a field to a list
    // without adjusting its lines shows up here.
    EXPECT_EQ(ClienteEDoc::ContaCampos(ClienteEDoc::CamposNFeLote), 13);
    EXPECT_EQ(ClienteEDoc::ContaCampos(ClienteEDoc::CamposNFeChave), 12);

    const std::string k = "35261211111111000111550010000015031000015030";
    // The key starts at position 20 of this text, after 5 characters for the NFe tag, 8 up to the
    // attribute, 4 for its name and opening quote, and 3 for the NFe prefix. The row for another
    // key relies on that: it replaces character 20, turning the first digit from 3 into 9. The
    // inner element also tries both kinds of quote.
    const std::string nfe = "<NFe><infNFe Id=\"NFe" + k + "\"><x a='1' b=\"2\"/></infNFe></NFe>";
    // Being well formed is not enough: the root must be nfeProc, the authorisation must be present
    // and the Id must carry the key asked for. Blanks and a declaration around the element are
    // allowed, but any other text before or after it is not, not even a left-over CDATA ending.
    struct Xml {
        const char* nome;
        std::string xml;
        bool aceita;
    } xmls[] = {
        {"authorised", "<nfeProc versao=\"4.00\">" + nfe + "<protNFe><nProt>1</nProt></protNFe></nfeProc>", true},
        {"with declaration and blanks", "<?xml version=\"1.0\"?>\r\n<nfeProc>" + nfe +
                                            "<protNFe/></nfeProc>\r\n", true},
        {"cut", "<nfeProc>" + nfe + "<protNFe><nProt>1</nProt></protNFe></nfePr", false},
        {"unclosed element", "<nfeProc>" + nfe + "<protNFe><nProt>1</protNFe></nfeProc>", false},
        {"unquoted attribute", "<nfeProc versao=4.00>" + nfe + "<protNFe/></nfeProc>", false},
        {"text after the root", "<nfeProc>" + nfe + "<protNFe/></nfeProc>]]>", false},
        {"text before the root", "EspdMan<nfeProc>" + nfe + "<protNFe/></nfeProc>", false},
        {"no authorisation", "<nfeProc>" + nfe + "</nfeProc>", false},
        {"not an nfeProc", "<NFeX>" + nfe + "<protNFe/></NFeX>", false},
        {"another key", "<nfeProc>" + nfe.substr(0, 20) + "9" + nfe.substr(21) + "<protNFe/></nfeProc>", false},
        {"empty", "", false},
    };
    for (const auto& x : xmls) EXPECT_EQ(ClienteEDoc::ConfereXmlNFeAutorizada(x.xml, k).empty(), x.aceita) << x.nome;
}

TEST_F(ClienteEDocTeste, ReadingByKeyAsksTheGatewayForEachKind) {
    configura(1);
    gateway.documento({.tipo = "nfe", .chave = kChave, .numero = "123", .serie = "1", .situacao = "AUTORIZADA",
                       .cstat = "100", .motivo = "Autorizado o uso da NF-e", .protocolo = "555"});
    // The CT-e list by key has eleven fields and does not ask for the cancellation protocol, so
    // the 777 given here is not expected in the record; its state alone shows the cancellation.
    gateway.documento({.tipo = "cte", .chave = kChaveCte, .numero = "45", .serie = "1", .situacao = "CANCELADA",
                       .cstat = "135", .motivo = "Evento registrado", .protocolo = "556", .nprotcanc = "777"});
    gateway.documento({.tipo = "mdfe", .chave = kChaveMdfe, .numero = "7", .serie = "1", .situacao = "ENCERRADA",
                       .cstat = "132", .motivo = "Encerramento homologado", .protocolo = "557",
                       .dtEncerramento = "20/12/2026", .nprotenc = "888"});
    struct Caso {
        const char* chave;
        TipoDocumento aba;
        const char* situacao;
        const char* numero;
    } casos[] = {
        {kChave, TipoDocumento::NFe, "A", "123"},
        {kChaveCte, TipoDocumento::CTe, "C", "45"},
        {kChaveMdfe, TipoDocumento::MDFe, "E", "7"},
    };
    for (const auto& c : casos) {
        TRetornoManager r;
        // The line argument is deliberately unreadable: when reading by key the record must come
        // from the gateway's answer, and using the line would raise an error.
        cliente.tratarRetornoManager(9, c.chave, r, true, "Normal", "ignorada", c.aba);
        EXPECT_EQ(r.situacao, c.situacao) << c.chave;
        EXPECT_EQ(r.numero_documento, c.numero);
        EXPECT_EQ(r.id_documento, 9);
    }
    TRetornoManager m;
    cliente.consultarMDFePorChave(kChaveMdfe, m, 2);
    // The fourteenth field of the MDF-e list, so it also proves that the query asked for the
    // closing fields and that they were read as such.
    EXPECT_EQ(m.protocoloEncerramento, "888");

    // A value holding the delimiter would shift the NF-e's fields: refused.
    gateway.documento({.tipo = "nfe", .chave = kChave, .numero = "123", .serie = "1", .situacao = "AUTORIZADA",
                       .cstat = "100", .motivo = "Autorizado o uso da NF-e", .protocolo = "555",
                       .email = "a@b.com.br|c@d.com.br"});
    TRetornoManager deslocado;
    // The two addresses are separated by the delimiter, so the reply has thirteen fields where
    // twelve were asked for. Accepting it would move the number, series and dates one place along
    // without notice.
    EXPECT_THROW(cliente.consultarNFePorChave(kChave, deslocado, 1), ErroManagerEDoc);

    // An unknown key, or a gateway error, is an error rather than an empty result.
    TRetornoManager r;
    EXPECT_THROW(cliente.consultarNFePorChave("43000000000000000000550010000009991000009990", r, 1), ErroManagerEDoc);
    gateway.falha("nfe/consulta", {Resposta::Excecao, "EspdManException", "Banco fora do ar"});
    try {
        cliente.tratarRetornoManager(1, kChave, r, true, "Normal", "");
        FAIL() << "no error";
    } catch (const ErroManagerEDoc& e) {
        // The gateway's text follows a warning that names the kind, esta NFe, unlike the general
        // este documento used for a line that cannot be read.
        EXPECT_EQ(std::string(e.what()), "Atenção! O Manager eDoc encontrou problemas com esta NFe! Verifique! \r\n"
                                         "EspdManException Banco fora do ar");
    }
}

TEST_F(ClienteEDocTeste, EventRepliesNameValueTextsAndAutomaticNumbering) {
    configura(1);
    // An event reply has three fields at most. The bar in the message is text, and only the line
    // end is removed.
    auto ev = cliente.lerRetornoEvento("135790|135|Evento registrado | vinculado\r\n");
    EXPECT_EQ(ev.protocolo, "135790");
    EXPECT_EQ(ev.codigo, "135");
    EXPECT_EQ(ev.mensagem, "Evento registrado | vinculado");
    EXPECT_THROW(cliente.lerRetornoEvento("Erro geral"), ErroManagerEDoc);

    const std::string inut = cliente.inutiliza(TipoDocumento::NFe, "26", "1", "5", "6", "Quebra de sequência");
    // The reply is handed over as it came; the code 102 is looked for between delimiters so that
    // the same digits inside a protocol would not count.
    EXPECT_NE(inut.find("|102|"), std::string::npos);

    // Seven kinds of detail in one text: four valid pairs, a section heading, a line without an
    // equals sign, and a pair with blanks around the sign. Hence four values in the list, and 4
    // rather than a blank and 4 for Enviadas.
    const std::string status = "AMBIENTE=2\r\nMODOATUAL=SVCAN\r\nSCAN=0\r\n[Estatística]\r\nsem igual\r\nEnviadas = 4\r\n";
    EXPECT_EQ(ClienteEDoc::ValorDe(status, "modoatual"), "SVCAN");
    EXPECT_EQ(ClienteEDoc::ValorDe(status, "Enviadas"), "4");
    // An absent name and a name with an empty value both give an empty text, so callers cannot
    // tell the two apart with this function.
    EXPECT_EQ(ClienteEDoc::ValorDe(status, "NORMAL"), "");
    EXPECT_EQ(ClienteEDoc::LeValores(status).size(), 4u);
    EXPECT_TRUE(ClienteEDoc::CertificadoVencido("Erro: certificado vencido em 01/12/2026"));
    EXPECT_FALSE(ClienteEDoc::CertificadoVencido("CERTIFICADO VÁLIDO"));

    struct Caso {
        const char* config;
        const char* esperado;
    } casos[] = {
        {"NumeroAutomatico=1\r\nAMBIENTE=2", "1"},
        {"AMBIENTE=2\r\nnumeroautomatico = 0", "0"},
        {"AMBIENTE=2", ""},
    };
    for (const auto& c : casos) {
        gateway.configuracao("nfe", c.config);
        EXPECT_EQ(cliente.consultarNumeracaoAutomatica("NFE"), c.esperado) << c.config;
    }
    // The kind arrives as free text and must be turned into a path; an unknown one is refused
    // instead of being sent to some default route.
    EXPECT_THROW(cliente.consultarNumeracaoAutomatica("XYZ"), core::Exception);
}

TEST_F(ClienteEDocTeste, PdfAddressIsCheckedAndDownloaded) {
    configura(1);
    // The document has to be registered first, since the address the gateway answers is built for
    // a document it holds.
    gateway.documento({.tipo = "nfe", .chave = kChave, .situacao = "AUTORIZADA", .protocolo = "1"});
    const std::string url = cliente.enderecoPdf(TipoDocumento::NFe, kChave);
    EXPECT_EQ(url, gateway.url(std::string("/arquivos/") + kChave + ".pdf"));
    const auto destino = pasta.path() / (std::string(kChave) + ".pdf");
    cliente.baixar(url, destino);
    // Read in binary mode so that the bytes compared are those written, with no line-end
    // conversion.
    std::ifstream in(destino, std::ios::binary);
    std::string conteudo((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(conteudo.rfind("%PDF-1.4", 0), 0u);

    // A reply that is not an address, and a file the gateway does not have.
    gateway.falha("nfe/imprime", {Resposta::Malformada});
    try {
        cliente.enderecoPdf(TipoDocumento::NFe, kChave);
        FAIL() << "no error";
    } catch (const ErroManagerEDoc& e) {
        // The same malformed reply gets no warning in front here, unlike in the line readers,
        // because this operation raises the shape error as it is.
        EXPECT_EQ(std::string(e.what()),
                  "Resposta inesperada do Manager eDoc: <html><body><h1>Erro interno do servidor</h1></body></html>");
    }
    // A missing file is a failure of the transfer and not a gateway reply, so it has the
    // communication error type.
    EXPECT_THROW(cliente.baixar(gateway.url("/arquivos/nada.pdf"), pasta.path() / "nada.pdf"), ErroComunicacaoEDoc);
    // Only http and https addresses are fetched. Another scheme is refused with the same error
    // type, so callers need a single handler for downloads.
    EXPECT_THROW(cliente.baixar("file:///etc/passwd", pasta.path() / "p"), ErroComunicacaoEDoc);
}

TEST_F(ClienteEDocTeste, RepliesAreDecodedByTheirCharset) {
    configura(1);
    // The gateway now sends Latin-1 while the texts of this file are in another encoding. Unless
    // the client converts by the declared charset, the accented reason below cannot compare equal.
    gateway.charsetResposta("iso-8859-1");
    gateway.documento({.tipo = "nfe", .chave = kChave, .situacao = "REJEITADA", .cstat = "539",
                       .motivo = "Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso"});
    TRetornoManager r;
    cliente.consultarNFePorChave(kChave, r, 1);
    EXPECT_EQ(r.descricaoRetorno, "Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso");
    EXPECT_EQ(r.situacao, "P");
}

// ---- A batch through the stand-in -----------------------------------------------------

TEST_F(ClienteEDocTeste, BatchSendQueryResolveAndCancel) {
    configura(1);
    const std::string rejeitada = "43261212345678000190550010000001241000001245";
    const std::string processando = "43261212345678000190550010000001251000001256";
    // The outcome scripted for a key has to be set before the batch is sent. kChave has no script
    // and comes out authorised, so one batch covers the states A, D and P.
    gateway.roteiro(rejeitada, {Resultado::Rejeitada, "225", "Rejeição: Falha no Schema XML"});
    gateway.roteiro(processando, {Resultado::EmProcessamento});
    const std::string envio =
        cliente.envia(TipoDocumento::NFe, tx2("31", {{kChave, "123"}, {rejeitada, "124"}, {processando, "125"}}));
    // The send is checked on its own, because envia returns the reply as it came and a gateway
    // error would otherwise surface only as strange results in the query.
    cliente.validaException(envio);

    const auto linhas = ClienteEDoc::Linhas(cliente.consultarLote(TipoDocumento::NFe, ClienteEDoc::CamposNFeLote, "31"));
    std::map<std::string, TRetornoManager> porChave;
    for (const auto& l : linhas) {
        // Linhas keeps blank lines, and a blank line is not a document, so it must be skipped
        // before the reader sees it.
        if (l.empty()) continue;
        TRetornoManager r;
        cliente.interpretarRetornoManager(l, r, 0);
        // Stored by key so that the checks do not depend on the order in which the gateway lists
        // the documents.
        porChave[r.chaveAcesso] = r;
    }
    // Fatal because the lookups below use operator[], which would insert an empty record for a
    // missing document and report misleading differences.
    ASSERT_EQ(porChave.size(), 3u);
    EXPECT_EQ(porChave[kChave].situacao, "A");
    EXPECT_EQ(porChave[kChave].numero_documento, "123");
    EXPECT_NE(porChave[kChave].xmlDestinatario.find("<infAdic>Pedido 12|3</infAdic>"), std::string::npos);
    // The closing tag is ten characters long, so this checks that the field ends exactly there,
    // without the CDATA ending that followed it in the reply.
    EXPECT_EQ(porChave[kChave].xmlDestinatario.substr(porChave[kChave].xmlDestinatario.size() - 10), "</nfeProc>");
    EXPECT_EQ(porChave[rejeitada].situacao, "D");
    EXPECT_EQ(porChave[rejeitada].codigoRetorno, "225");
    EXPECT_EQ(porChave[processando].situacao, "P");
    EXPECT_EQ(porChave[processando].xmlDestinatario, "");

    // Resolve finishes the one in processing; an unknown key is the exception the callers look for.
    cliente.validaException(cliente.resolve(TipoDocumento::NFe, processando));
    TRetornoManager r;
    cliente.consultarNFePorChave(processando, r, 1);
    EXPECT_EQ(r.situacao, "A");
    try {
        cliente.validaException(cliente.resolve(TipoDocumento::NFe, "43000000000000000000550010000000001000000000"));
        FAIL() << "no error";
    } catch (const ErroManagerEDoc& e) {
        EXPECT_NE(std::string(e.what()).find("EspdManNFeHandleNotFoundException"), std::string::npos);
    }

    // Cancel: protocol, 135 and the message; the state read by key afterwards.
    const auto ev = cliente.lerRetornoEvento(cliente.cancela(TipoDocumento::NFe, kChave, "Cancelamento de teste"));
    // The protocol of this reply is kept for the checks below: the same value must appear in the
    // record read by key and inside the cancellation XML.
    EXPECT_EQ(ev.codigo, "135");
    EXPECT_EQ(gateway.consulta(kChave)->justificativa, "Cancelamento de teste");
    cliente.consultarNFePorChave(kChave, r, 1);
    EXPECT_EQ(r.situacao, "C");
    EXPECT_EQ(r.protocoloCancelamento, ev.protocolo);
    EXPECT_EQ(cliente.consultarXmlCancelamento(TipoDocumento::NFe, kChave),
              "<procCancNFe versao=\"1.00\"><nProt>" + ev.protocolo + "</nProt></procCancNFe>");
    // A second cancellation is refused with an ordinary event reply carrying code 573, not with a
    // gateway error. Callers must look at the code and cannot rely on an exception.
    EXPECT_EQ(cliente.lerRetornoEvento(cliente.cancela(TipoDocumento::NFe, kChave, "de novo")).codigo, "573");

    // Discard drops the rejected one.
    cliente.validaException(cliente.descarta(TipoDocumento::NFe, rejeitada));
    EXPECT_FALSE(gateway.consulta(rejeitada).has_value());
}

// ---- Transport failures --------------------------------------------------------------

TEST_F(ClienteEDocTeste, TransportFailuresAndTimeoutsBecomeTheOperationsErrors) {
    // Must come before configura, because the time-outs are read at set-up. At 150 ms the slow
    // replies of 1200 time out, while the one of 60 at the end gets through.
    executa("UPDATE VELTA_NFE.PARAMETROS SET EDOC_TEMPO_LEITURA = 150 WHERE CODIGO_EMPRESA = 1");
    configura(1);
    gateway.documento({.tipo = "nfe", .chave = kChave, .situacao = "AUTORIZADA", .protocolo = "1"});
    using TD = TipoDocumento;
    // Covers three kinds of failure over GET and POST: a read time-out, a connection cut while
    // answering, and an HTTP error status. A cut connection counts as Transfer; Connect is left
    // for a gateway that cannot be reached at all.
    struct Caso {
        const char* rota;
        Falha falha;
        std::function<void()> chama;
        net::ErrorKind tipo;
    } casos[] = {
        {"nfe/resolve", {Resposta::Lenta, "", "", 1200, 1}, [&] { cliente.resolve(TD::NFe, kChave); },
         net::ErrorKind::Timeout},
        {"nfe/envia", {Resposta::ConexaoCortada, "", "", 0, 1}, [&] { cliente.envia(TD::NFe, "x"); },
         net::ErrorKind::Transfer},
        {"cte/status", {Resposta::ConexaoCortada, "", "", 0, 1}, [&] { cliente.status(TD::CTe); },
         net::ErrorKind::Transfer},
        {"mdfe/cancela", {Resposta::Lenta, "", "", 1200, 1},
         [&] { cliente.cancelaMDFe(kChaveMdfe, "j", "d"); }, net::ErrorKind::Timeout},
        {"nfe/consulta", {Resposta::ErroHttp, "", "", 0, 1},
         [&] { TRetornoManager r; cliente.consultarNFePorChave(kChave, r, 1); }, net::ErrorKind::Status},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.rota);
        gateway.falha(c.rota, c.falha);
        try {
            c.chama();
            ADD_FAILURE() << "no error";
        } catch (const ErroComunicacaoEDoc& e) {
            EXPECT_EQ(e.tipo(), c.tipo);
            // Looking backwards from position 0 tests only whether the text starts this way. The
            // route in brackets tells the user which operation failed.
            EXPECT_EQ(std::string(e.what()).rfind(std::string("Falha de comunicação com o Manager eDoc (") + c.rota +
                                                      "): ",
                                                  0),
                      0u)
                << e.what();
            // The module's own words, not the HTTP library's.
            const char* motivo = c.tipo == net::ErrorKind::Timeout    ? "o servidor não respondeu no tempo limite"
                                 : c.tipo == net::ErrorKind::Transfer ? "a conexão foi interrompida"
                                                                      : "o servidor respondeu com o código HTTP ";
            EXPECT_NE(std::string(e.what()).find(motivo), std::string::npos) << e.what();
        }
    }
    // A slow reply within the read time-out is fine.
    gateway.falha("nfe/xml", {Resposta::Lenta, "", "", 60, 1});
    EXPECT_NE(cliente.xml(TD::NFe, kChave).find("<nfeProc"), std::string::npos);
}

TEST_F(ClienteEDocTeste, ProbeFailsWithItsWarningOnErrorsAndOnAStoppedGateway) {
    configura(1);
    EXPECT_NO_THROW(cliente.verificarManagerAtivo(TipoDocumento::NFe));
    const std::string aviso = "Atenção! Falha de comunicação com o Manager eDoc! Verifique se ele está ativo.\r\n";
    gateway.falha("nfe/modo", {Resposta::Excecao, "EspdManException", "Serviço parado", 0, 1});
    try {
        cliente.verificarManagerAtivo(TipoDocumento::NFe);
        FAIL() << "no error";
    } catch (const ErroManagerEDoc& e) {
        EXPECT_EQ(std::string(e.what()), aviso + "EspdManException Serviço parado");
    }
    gateway.parar();
    // The probe turns a transport failure into ErroManagerEDoc and puts the original text after
    // its warning, so its callers handle one type. The query just after, against the same stopped
    // gateway, still raises ErroComunicacaoEDoc with the kind Connect.
    try {
        cliente.verificarManagerAtivo(TipoDocumento::NFe);
        FAIL() << "no error";
    } catch (const ErroManagerEDoc& e) {
        EXPECT_EQ(std::string(e.what()).rfind(aviso + "Falha de comunicação com o Manager eDoc (nfe/modo): ", 0), 0u)
            << e.what();
    }
    TRetornoManager r;
    try {
        cliente.consultarNFePorChave(kChave, r, 1);
        FAIL() << "no error";
    } catch (const ErroComunicacaoEDoc& e) {
        EXPECT_EQ(e.tipo(), net::ErrorKind::Connect);
        EXPECT_EQ(std::string(e.what()),
                  "Falha de comunicação com o Manager eDoc (nfe/consulta): o servidor não pôde ser alcançado");
    }
}

TEST_F(ClienteEDocTeste, NoTextOfAFailingRunCarriesThePassword) {
    std::vector<std::string> textos;
    // Runs one operation and keeps the text of whatever it raises. A call that raises nothing adds
    // no text, which is why the number of texts is checked at the end.
    auto guarda = [&](const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            textos.emplace_back(e.what());
        }
    };
    // The gateway refuses the cookie and quotes it back in its error.
    gateway.credenciais("GRUPO1", "edoc", "outra-senha");
    gateway.ecoaCookieNaRecusa(true);
    configura(1);
    TRetornoManager r;
    // Replies are handed back as they came (callers store them); what a caller
    // logs of them goes through the mask.
    const std::string eco = cliente.status(TipoDocumento::NFe);
    // Confirms that the raw reply really carries the password. Without this, the mask and the
    // searches below would be tested on texts that had nothing to hide.
    EXPECT_NE(eco.find(std::string("senha=") + kSenha), std::string::npos) << eco;
    textos.push_back(cliente.ocultaSenha(eco));
    EXPECT_NE(textos.back().find("senha=****"), std::string::npos) << textos.back();
    guarda([&] { cliente.validaException(cliente.status(TipoDocumento::NFe)); });
    guarda([&] { cliente.consultarNFePorChave(kChave, r, 1); });
    guarda([&] { cliente.tratarRetornoManager(1, kChave, r, true, "Normal", ""); });
    guarda([&] { cliente.verificarManagerAtivo(TipoDocumento::CTe); });
    guarda([&] { cliente.validaException(cliente.envia(TipoDocumento::NFe, tx2("1", {{kChave, "1"}}))); });
    guarda([&] { cliente.enderecoPdf(TipoDocumento::NFe, kChave); });
    guarda([&] { cliente.consultarXmlCancelamento(TipoDocumento::NFe, kChave); });
    guarda([&] { cliente.lerRetornoEvento(cliente.cancela(TipoDocumento::NFe, kChave, "x")); });
    // Transport failures.
    gateway.falha("nfe/resolve", {Resposta::ConexaoCortada});
    guarda([&] { cliente.resolve(TipoDocumento::NFe, kChave); });
    // A failed set-up.
    executa("UPDATE VELTA_NFE.PARAMETROS SET EDOC_DELIMITADOR = NULL WHERE CODIGO_EMPRESA = 1");
    ui.onMessageContaining("Ocorreu um erro");
    // The result is ignored on purpose: the message box is what matters, and its text joins the
    // others below. The client keeps its earlier settings, so the last request can still be tried.
    cliente.setarParametrosEDoc(1, Variant(), caixa("eDoc"));
    gateway.parar();
    guarda([&] { cliente.status(TipoDocumento::MDFe); });

    // Eleven texts are gathered when each guarded call raises: the masked reply, eight refusals,
    // the cut connection and the stopped gateway. The bound keeps the search from passing on an
    // almost empty list.
    ASSERT_GE(textos.size(), 10u);
    // The refusal quoted the cookie: the check would see the password if masking failed.
    bool citouCookie = false;
    for (const auto& t : textos) citouCookie = citouCookie || t.find("usuario=edoc&senha=****") != std::string::npos;
    EXPECT_TRUE(citouCookie);
    for (const auto& m : ui.messages()) textos.push_back(m);
    for (const auto& l : registros) textos.push_back(l);
    // Keeps the check on the log honest: with no lines recorded it would pass without having
    // looked at anything.
    EXPECT_FALSE(registros.empty());
    for (const auto& t : textos) EXPECT_EQ(t.find(kSenha), std::string::npos) << t;
}

TEST_F(ClienteEDocTeste, TheMaskCoversPasswordsOfAnyLength) {
    struct Caso {
        const char* senha;
        const char* texto;
        const char* mascarado;
    };
    // Even a password of one character is masked at each occurrence, and one that is also an
    // ordinary word hides that word wherever it stands. The last row has a password made of the
    // mask's own character: the search must go on after the inserted mask, since starting again
    // inside it would find the password without end.
    const Caso casos[] = {
        {"abc", "senha=abc;", "senha=****;"},
        {"1", "x1y1", "x****y****"},
        {"Pedido", "Pedido 12|3 e Pedido", "**** 12|3 e ****"},
        {"**", "a**b", "a****b"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.senha);
        executa("UPDATE VELTA_NFE.PARAMETROS SET EDOC_SENHA = :1 WHERE CODIGO_EMPRESA = 1",
                {Variant(std::string(c.senha))});
        // The mask uses the password of the last successful set-up, so the changed row has no
        // effect until the client is configured again.
        configura(1);
        EXPECT_EQ(cliente.ocultaSenha(c.texto), c.mascarado);
    }
}

} // namespace
