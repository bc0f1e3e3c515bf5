// The number-range voiding screens on the fixture database, the scripted
// backend and the stand-in gateway: the reply tests, the entry checks, the
// requests as the gateway receives them and what is stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "U_Inutilizacao_CTe.h"
#include "U_Inutilizacao_Comum.h"
#include "U_Inutilizacao_eDoc.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "db/database.h"
#include "db/sqlite/session.h"
#include "edoc/gateway/U_ClienteManagerEDoc.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "framework/testing/BancoTeste.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"

namespace {

using ClienteEDoc::testing::Falha;
using ClienteEDoc::testing::ManagerEDocFalso;
using ClienteEDoc::testing::RequisicaoRecebida;
using ClienteEDoc::testing::Resposta;
using core::Variant;

constexpr const char* kSenha = "Gw#Teste1";
constexpr const char* kConfirma = "Deseja realmente Inutilizar essa faixa de numeração?";
// At 27 characters it is well above the shortest accepted motive, so tests that use it never stop
// at the motive check.
constexpr const char* kMotivo = "Numeração pulada na emissão";

// ---- replies --------------------------------------------------------------------

TEST(InutilizacaoRetorno, RecusaEOTextoDepoisDaSegundaVirgula) {
    // Each case gives a reply, whether it counts as refused, and the exception text. The text
    // starts after the second comma and is not trimmed: "123|102|Rejeição, código 256, faixa já
    // inutilizada" leaves " faixa já inutilizada" with its leading blank. With one comma the cut
    // is made there, and with none the whole reply remains.
    struct Caso {
        const char* retorno;
        bool recusa;
        const char* texto;
    } const casos[] = {
        {"123|102|Inutilização de número homologado", false, "123|102|Inutilização de número homologado"},
        {"123|215|Falha no schema", true, "123|215|Falha no schema"},             // no |102|
        {"EXCEPTION,EspdManException,Serviço parado", true, "Serviço parado"},
        {"Exception|102|texto", false, "Exception|102|texto"},                    // only the exact case
        {"123|102|rejeicao: duplicidade", true, "123|102|rejeicao: duplicidade"},  // any case, even with |102|
        {"123|102|REJEIÇÃO: faixa já inutilizada", true, "123|102|REJEIÇÃO: faixa já inutilizada"},
        {"123|102|Rejeição, código 256, faixa já inutilizada", true, " faixa já inutilizada"},
        {"EXCEPTION,uma virgula só", true, "uma virgula só"},                       // fewer commas: less removed
        {"EXCEPTION sem virgula", true, "EXCEPTION sem virgula"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.retorno);
        EXPECT_EQ(inutilizacao::ehRecusa(c.retorno), c.recusa);
        // An accepted reply must pass through silently, since the screens go on to store the range
        // right after this call.
        if (!c.recusa) {
            EXPECT_NO_THROW(inutilizacao::validaException(c.retorno));
            continue;
        }
        try {
            inutilizacao::validaException(c.retorno);
            // Records a failure when the call returns normally; without it a refusal that does not
            // throw would pass unnoticed.
            ADD_FAILURE() << "not refused";
        } catch (const core::Exception& e) {
            EXPECT_EQ(std::string(e.what()), c.texto);
        }
    }
}

// One reply is read in both ways. In "  135|102|Homologado, faixa 10 a 12;  " the outer blanks go
// first and the semicolon then becomes a blank. The NF-e reading keeps what follows the comma, "
// faixa 10 a 12 ", while the CT-e reading keeps "Homologado, faixa 10 a 12 ". The last case shows
// that semicolons separate the parts just as bars do.
TEST(InutilizacaoRetorno, ProtocoloETextoDeCadaTela) {
    struct Caso {
        const char* retorno;
        const char* protocolo;
        const char* textoNFe;
        const char* textoCTe;
    } const casos[] = {
        // No comma: the NF-e screen shows 102 and the text, the CT-e screen the text alone.
        {"135050000012345|102|Inutilização de número homologado", "135050000012345",
         "102 Inutilização de número homologado", "Inutilização de número homologado"},
        // Trimmed before the separators become blanks.
        {"  135|102|Homologado, faixa 10 a 12;  ", "135", " faixa 10 a 12 ", "Homologado, faixa 10 a 12 "},
        {"135;102;texto", "135", "102 texto", "texto"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.retorno);
        // The flag picks the reading: false is what the NF-e screen passes, true gives the text
        // without the 102.
        const auto nfe = inutilizacao::leAceite(c.retorno, false);
        const auto cte = inutilizacao::leAceite(c.retorno, true);
        EXPECT_EQ(nfe.protocolo, c.protocolo);
        EXPECT_EQ(cte.protocolo, c.protocolo);
        EXPECT_EQ(nfe.texto, c.textoNFe);
        EXPECT_EQ(cte.texto, c.textoCTe);
    }
}

// ---- screens --------------------------------------------------------------------

class Inutilizacao : public framework::testing::TelaTeste {
protected:
    // Order matters here: the gateway is started before parametrosGateway writes its port to the
    // database, and the company exists before the rows that refer to it. The S1 series is what the
    // NFS-e mode filters by.
    Inutilizacao() : fx(banco.database()) {
        gateway.credenciais("GRUPO1", "edoc", kSenha);
        gateway.iniciar();
        empresa = fx.empresa({.uf = "SP"});
        banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, SERIE_NFSE) VALUES (:1, 'S1')",
                      {Variant(empresa)});
        parametrosGateway(empresa);
        banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {Variant(empresa)});
        // Read through SO_NUMERO because the tests compare it with the CNPJ in the request fields
        // and in the cookie.
        cnpjEmpresa = banco.valor("SELECT VELTA.SO_NUMERO(CGC) FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1",
                                  {Variant(empresa)})
                          .toString();
        // The confirmation is answered Yes each time and the other messages OK, so a click on the
        // save button runs to its end without a user.
        ui.onMessage(kConfirma).answer(ui::mrYes).always();
        ui.onMessageContaining("").answer(ui::mrOk).always();
    }
    // Runs while the database and the gateway still exist. A test that frees a screen itself must
    // set the pointer to nullptr, or the screen is freed twice.
    void TearDown() override {
        if (nfe) nfe->free();
        if (cte) cte->free();
    }
    // Takes the company as an argument because the row is per company; a company created later in
    // a test has none unless this is called for it. The bar is the delimiter that the replies are
    // split by.
    void parametrosGateway(int e) {
        banco.executa("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, "
                      "EDOC_GRUPO, EDOC_SENHA, EDOC_DELIMITADOR) VALUES (:1, 'edoc', '127.0.0.1', :2, 'GRUPO1', :3, '|')",
                      {Variant(e), Variant(gateway.porta()), Variant(kSenha)});
    }
    // A carrier entity; with `emiteCTe` it issues CT-e.
    long long transportadora(int codigo, const std::string& cnpj, bool emiteCTe = true) {
        // One id serves the entity and the carrier: code 51 gives 951. Tests rely on this sum, and
        // a code can be used only once per test.
        const long long id = 900 + codigo;
        banco.executa("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ, TIPO_PESSOA) "
                      "VALUES (:1, :2, :3, :4, 'J')",
                      {Variant(id), Variant(codigo), Variant("TRANSPORTES " + std::to_string(codigo)), Variant(cnpj)});
        banco.executa("INSERT INTO VELTA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, ID_ENTIDADE, RAZAO_SOCIAL, "
                      "CGC, GERAR_CONHECIMENTO_TRANSPORTE) VALUES (:1, :1, 'TRANSPORTES', :2, :3)",
                      {Variant(id), Variant(cnpj), Variant(emiteCTe ? 1 : 0)});
        return id;
    }
    // Sets the static mode before the screen exists, then calls FormShow directly, which opens the
    // list and the entry without a modal loop.
    TF_Inutilizacao_eDoc& telaNFe(double modo = 0) {
        TF_Inutilizacao_eDoc::setarTipoInutilizacao(modo);
        nfe = new TF_Inutilizacao_eDoc(nullptr);
        nfe->FormShow(nfe);
        return *nfe;
    }
    TF_Inutilizacao_CTe& telaCTe() {
        cte = new TF_Inutilizacao_CTe(nullptr);
        cte->FormShow(cte);
        return *cte;
    }
    // Types a range into an entry dataset as the edits do.
    static void digita(db::Query& q, const Variant& serie, const Variant& inicial, const Variant& final_,
                       const Variant& motivo) {
        // A row already being typed is reused, so a second call overwrites the range left by a
        // refused attempt. Only an empty dataset gets an append, which also fires the new-record
        // handler.
        if (!q.isEditing()) {
            if (q.isEmpty()) q.append();
            else q.edit();
        }
        q.fieldByName("SERIE").setValue(serie);
        q.fieldByName("NUMERO_INICIAL").setValue(inicial);
        q.fieldByName("NUMERO_FINAL").setValue(final_);
        q.fieldByName("MOTIVO").setValue(motivo);
    }
    // Keeps the voiding calls in order of arrival, so that the counts do not depend on what else
    // the client sends.
    std::vector<RequisicaoRecebida> pedidosInutiliza() {
        std::vector<RequisicaoRecebida> r;
        for (auto& p : gateway.requisicoes())
            if (p.caminho.find("/inutiliza") != std::string::npos) r.push_back(p);
        return r;
    }
    int guardadas(const char* tabela) { return banco.conta(std::string("SELECT COUNT(*) FROM ") + tabela); }
    std::string ultimaMensagem() {
        const auto m = ui.messages();
        return m.empty() ? std::string() : m.back();
    }
    // Custom stands for "no message yet"; the tests expect Error, Warning or Information, so it
    // cannot match by accident.
    ui::MsgDlgType tipoUltimaMensagem() {
        const auto r = ui.records(ui::testing::Record::Kind::Message);
        return r.empty() ? ui::MsgDlgType::Custom : r.back().type;
    }

    // Initialized from the base class's database; the constructor body then uses it together with
    // the gateway declared next.
    suitedb::testing::Fixture fx;
    ManagerEDocFalso gateway;
    int empresa = 0;
    std::string cnpjEmpresa;
    // Both screens are owned by the fixture from creation until TearDown, so tests work with plain
    // references to them.
    TF_Inutilizacao_eDoc* nfe = nullptr;
    TF_Inutilizacao_CTe* cte = nullptr;
};

TEST_F(Inutilizacao, TelasComSuasBarras) {
    auto& n = telaNFe();
    EXPECT_EQ(n.caption(), "Inutilização");
    EXPECT_FALSE(n.B_Novo->visible());
    EXPECT_EQ(n.B_Grava->caption(), "&Inutilizar");
    EXPECT_EQ(n.B_Grava->hint(), "Inutiliza faixa de numeração");
    EXPECT_EQ(n.cmbOperacao->itemIndex(), 1);
    EXPECT_EQ(n.DBEdit4->maxLength(), 60);
    EXPECT_TRUE(n.Q_Inutilizacao->active());
    EXPECT_TRUE(n.Q_Inutilizacao->isEmpty());
    // The operation combo ignores the keyboard.
    ui::KeyChar k = U'0';
    // The character 0 could otherwise select "0 - Entrada" by its first letter; a key reset to
    // zero counts as swallowed.
    n.cmbOperacao->OnKeyPress(n.cmbOperacao, k);
    EXPECT_EQ(k, 0u);
    auto& c = telaCTe();
    EXPECT_EQ(c.caption(), "Inutilização CTe");
    EXPECT_FALSE(c.B_Novo->visible());
    EXPECT_EQ(c.B_Grava->caption(), "&Inutilizar");
    // The CT-e screen starts with the session's company chosen, the one the fixture set.
    EXPECT_EQ(c.empresaEscolhida().toInt(), empresa);
}

// Each case breaks a single rule and leaves the other fields valid, so the message shown can come
// only from that rule. The motive of 14 characters is one short of the 15 that the NF-e test below
// sees accepted.
TEST_F(Inutilizacao, CadaVerificacaoComSuaMensagem) {
    const std::string m14 = "Catorze letras";   // 14 characters
    ASSERT_EQ(inutilizacao::caracteres(m14), 14u);
    struct Caso {
        Variant serie, inicial, final_;
        std::string motivo;
        const char* mensagem;
        ui::MsgDlgType tipo;
    } const casos[] = {
        {Variant("1"), Variant(), Variant(12), kMotivo, "O Campo faixa inicial deve ser preenchido!", ui::MsgDlgType::Error},
        {Variant("1"), Variant(10), Variant(), kMotivo, "O Campo faixa final deve ser preenchido!", ui::MsgDlgType::Error},
        {Variant(), Variant(10), Variant(12), kMotivo, "O Campo Série deve ser preenchido!", ui::MsgDlgType::Error},
        {Variant("1"), Variant(12), Variant(10), kMotivo,
         "O campo faixa inicial não pode ser maior que o campo faixa final!", ui::MsgDlgType::Warning},
        {Variant("1"), Variant(10), Variant(12), m14,
         "O Campo motivo deve ser preenchido e ter mais de 15 caracteres!", ui::MsgDlgType::Error},
        // Blanks count: nothing is trimmed.
        {Variant("1"), Variant(10), Variant(12), "  Sem motivo  ",
         "O Campo motivo deve ser preenchido e ter mais de 15 caracteres!", ui::MsgDlgType::Error},
    };
    auto& t = telaNFe();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        // The same entry row serves all the cases: a null value clears what the previous case
        // typed, because digita writes the four fields each time.
        digita(*t.Q_Inutilizacao, c.serie, c.inicial, c.final_, Variant(c.motivo));
        t.B_Grava->click();
        EXPECT_EQ(ultimaMensagem(), c.mensagem);
        EXPECT_EQ(tipoUltimaMensagem(), c.tipo);
        // What was typed stays.
        EXPECT_EQ(t.DBEdit4->text(), c.motivo);
    }
    // The checks run before the gateway is called, so no case may leave a request or a row.
    EXPECT_TRUE(pedidosInutiliza().empty());
    EXPECT_EQ(guardadas("VELTA_MAT.INUTILIZACAO_NFE"), 0);
}

TEST_F(Inutilizacao, NFeComoOGatewayRecebeEOQueSeGuarda) {
    // A server year ending in 05 goes as a single digit.
    banco.database().session().setServerClock([] { return core::encodeDateTime(2005, 3, 10, 9, 30, 0); });
    auto& t = telaNFe();
    // Chosen before the range is typed, because the append inside digita is what copies the combo
    // index into the row; the stored 0 is checked below.
    t.cmbOperacao->setItemIndex(0);
    const std::string motivo15 = "Quinze letras!!";   // exactly 15 characters: accepted
    ASSERT_EQ(inutilizacao::caracteres(motivo15), 15u);
    // First and last number are equal: a range of a single number is valid, as only a first number
    // above the last is refused.
    digita(*t.Q_Inutilizacao, Variant("1"), Variant(40), Variant(40), Variant(motivo15));
    t.B_Grava->click();

    const auto pedidos = pedidosInutiliza();
    // Fatal on purpose, since the next line indexes the first element.
    ASSERT_EQ(pedidos.size(), 1u);
    const RequisicaoRecebida& p = pedidos[0];
    EXPECT_EQ(p.metodo, "POST");
    EXPECT_EQ(p.caminho, "nfe/inutiliza");
    EXPECT_EQ(p.campo("Ano"), "5");
    EXPECT_EQ(p.campo("Grupo"), "GRUPO1");
    EXPECT_EQ(p.campo("CNPJ"), cnpjEmpresa);
    EXPECT_EQ(p.campo("Serie"), "1");
    EXPECT_EQ(p.campo("NFIni"), "40");
    EXPECT_EQ(p.campo("NFFin"), "40");
    EXPECT_EQ(p.campo("Justificativa"), motivo15);
    // The cookie must name the same company and group as the form fields do.
    EXPECT_NE(p.cookie.find("cnpj=" + cnpjEmpresa + "&grupo=GRUPO1"), std::string::npos);

    // The answer text shown, the range stored with its protocol and listed; a new empty entry.
    EXPECT_EQ(ultimaMensagem(), "102 Inutilização de número homologado");
    EXPECT_EQ(tipoUltimaMensagem(), ui::MsgDlgType::Information);
    ASSERT_EQ(guardadas("VELTA_MAT.INUTILIZACAO_NFE"), 1);
    EXPECT_EQ(banco.valor("SELECT CODIGO_EMPRESA FROM VELTA_MAT.INUTILIZACAO_NFE").toInt(), empresa);
    EXPECT_EQ(banco.valor("SELECT INDICADOR_OPERACAO FROM VELTA_MAT.INUTILIZACAO_NFE").toInt(), 0);
    EXPECT_EQ(banco.valor("SELECT MOTIVO FROM VELTA_MAT.INUTILIZACAO_NFE").toString(), motivo15);
    EXPECT_EQ(banco.valor("SELECT NUMERO_PROTOCOLO FROM VELTA_MAT.INUTILIZACAO_NFE").toString(),
              TF_Inutilizacao_eDoc::protocolo());
    EXPECT_FALSE(TF_Inutilizacao_eDoc::protocolo().empty());
    EXPECT_EQ(t.Q_Inutilizacoes->recordCount(), 1);
    // The entry was reopened after the insert, so the accepted range cannot be sent again with
    // another click.
    EXPECT_TRUE(t.Q_Inutilizacao->isEmpty());
    EXPECT_FALSE(t.Q_Inutilizacao->isEditing());
}

// Rows 101 and 102 have a protocol and differ in series; row 103 has none. Mode 0 therefore lists
// two rows and mode 1 only row 102, until the voided range 7-9 of S1 makes it two.
TEST_F(Inutilizacao, NFSeVaiAoSeuCaminhoEListaSoASuaSerie) {
    banco.executa("INSERT INTO VELTA_MAT.INUTILIZACAO_NFE (ID_INUTILIZACAO_NFE, SERIE, NUMERO_INICIAL, NUMERO_FINAL, "
                  "CODIGO_EMPRESA, NUMERO_PROTOCOLO, DATA_CRIACAO) VALUES (101, '1', 1, 2, :1, 'P1', SYSDATE)",
                  {Variant(empresa)});
    banco.executa("INSERT INTO VELTA_MAT.INUTILIZACAO_NFE (ID_INUTILIZACAO_NFE, SERIE, NUMERO_INICIAL, NUMERO_FINAL, "
                  "CODIGO_EMPRESA, NUMERO_PROTOCOLO, DATA_CRIACAO) VALUES (102, 'S1', 1, 2, :1, 'P2', SYSDATE)",
                  {Variant(empresa)});
    // Without a protocol a row is not listed.
    banco.executa("INSERT INTO VELTA_MAT.INUTILIZACAO_NFE (ID_INUTILIZACAO_NFE, SERIE, NUMERO_INICIAL, NUMERO_FINAL, "
                  "CODIGO_EMPRESA, DATA_CRIACAO) VALUES (103, 'S1', 3, 4, :1, SYSDATE)",
                  {Variant(empresa)});
    {
        auto& t = telaNFe(0);
        EXPECT_EQ(t.Q_Inutilizacoes->recordCount(), 2);
        t.free();
        // Cleared because the screen was freed here; telaNFe below stores the next one.
        nfe = nullptr;
    }
    auto& t = telaNFe(1);
    EXPECT_EQ(t.Q_Inutilizacoes->recordCount(), 1);
    EXPECT_EQ(t.Q_Inutilizacoes->fieldByName("SERIE").asString(), "S1");
    digita(*t.Q_Inutilizacao, Variant("S1"), Variant(7), Variant(9), Variant(kMotivo));
    t.B_Grava->click();
    const auto pedidos = pedidosInutiliza();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].caminho, "nfse/inutiliza");
    EXPECT_EQ(t.Q_Inutilizacoes->recordCount(), 2);
    // The mode is static and would outlive this test, so it is put back to NF-e.
    TF_Inutilizacao_eDoc::setarTipoInutilizacao(0);
}

// Covers a refusal in the reply, an exception reported by the gateway and a cut connection. Each
// failure is set for one call only, so it is used up by its own click, and the last click of the
// test meets a gateway that answers normally.
TEST_F(Inutilizacao, RecusaOuQuedaNaoGuardaNadaEMantemAFaixa) {
    struct Caso {
        const char* nome;
        Falha falha;
        const char* trecho;
    } const casos[] = {
        {"recusa", Falha{.resposta = Resposta::ComoDada, .texto = "123|563|Rejeicao: faixa ja inutilizada", .vezes = 1},
         "Rejeicao: faixa ja inutilizada"},
        {"excecao", Falha{.resposta = Resposta::Excecao, .texto = "Serviço parado", .vezes = 1}, "Serviço parado"},
        {"queda", Falha{.resposta = Resposta::ConexaoCortada, .vezes = 1}, ""},
    };
    auto& t = telaNFe();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        gateway.falha("nfe/inutiliza", c.falha);
        digita(*t.Q_Inutilizacao, Variant("1"), Variant(10), Variant(12), Variant(kMotivo));
        t.B_Grava->click();
        const std::string m = ultimaMensagem();
        // Searching backwards from position 0 tests for a prefix: the message has to begin with
        // this heading and a carriage return, with the detail after it.
        EXPECT_EQ(m.rfind("Problemas ao inutilizar faixa de numeração!\r", 0), 0u) << m;
        EXPECT_NE(m.find(c.trecho), std::string::npos) << m;
        EXPECT_EQ(m.find(kSenha), std::string::npos);
        EXPECT_EQ(tipoUltimaMensagem(), ui::MsgDlgType::Error);
        EXPECT_EQ(guardadas("VELTA_MAT.INUTILIZACAO_NFE"), 0);
        // The typed range survives the failure because the entry is reopened only after a
        // successful insert.
        EXPECT_EQ(t.Q_Inutilizacao->fieldByName("NUMERO_INICIAL").asInteger(), 10);
        EXPECT_EQ(t.DBEdit4->text(), kMotivo);
    }
    // Another try once the gateway answers stores the range.
    t.B_Grava->click();
    // Exactly one row: the three failed attempts stored nothing, and the retry sent the range
    // still in the entry.
    EXPECT_EQ(guardadas("VELTA_MAT.INUTILIZACAO_NFE"), 1);
}

// ---- CT-e -----------------------------------------------------------------------

TEST_F(Inutilizacao, CTeComOCnpjDoEmitenteNoCookie) {
    // Both carriers issue CT-e, but only the first has the company's CNPJ, which is what makes it
    // the preset emitter.
    const long long propria = transportadora(51, cnpjEmpresa);
    const std::string outroCnpj = "11222333000181";
    const long long outra = transportadora(52, outroCnpj);
    (void)propria;
    banco.database().session().setServerClock([] { return core::encodeDateTime(2009, 12, 31, 23, 0, 0); });
    auto& t = telaCTe();
    // The company's own carrier is preset.
    EXPECT_EQ(t.edtEmitente->text(), "51");
    EXPECT_EQ(t.lblEmitente->caption(), "TRANSPORTES 51");
    // The edit shows the entity code, 51, while the default is kept as the entity id, 951.
    EXPECT_EQ(t.emitenteDefault(), 900 + 51);
    // Another emitter by its code.
    t.edtEmitente->setText("52");
    // Setting the text alone does not choose an emitter; the exit handler looks the code up and
    // writes the id, here 952, into the entry row.
    t.edtEmitenteExit(t.edtEmitente);
    EXPECT_EQ(t.Q_Inutilizacao->fieldByName("ID_ENTIDADE_EMIT").asInteger(), outra);
    digita(*t.Q_Inutilizacao, Variant("3"), Variant(100), Variant(105), Variant(kMotivo));
    t.B_Grava->click();

    const auto pedidos = pedidosInutiliza();
    ASSERT_EQ(pedidos.size(), 1u);
    const RequisicaoRecebida& p = pedidos[0];
    EXPECT_EQ(p.caminho, "cte/inutiliza");
    // The session is opened for the chosen emitter, so the cookie has to carry its CNPJ and not
    // the company's.
    EXPECT_NE(p.cookie.find("cnpj=" + outroCnpj + "&"), std::string::npos) << p.cookie;
    EXPECT_EQ(p.campo("CNPJ"), outroCnpj);
    EXPECT_EQ(p.campo("Ano"), "9");
    EXPECT_EQ(p.campo("Grupo"), "GRUPO1");
    EXPECT_EQ(p.campo("NFIni"), "100");
    EXPECT_EQ(p.campo("NFFin"), "105");
    EXPECT_EQ(p.campo("arquivo"), "");

    // Unlike the NF-e screen, this one shows the text without the leading 102.
    EXPECT_EQ(ultimaMensagem(), "Inutilização de número homologado");
    ASSERT_EQ(guardadas("VELTA_FIS.CTE_INUTILIZACAO"), 1);
    EXPECT_EQ(banco.valor("SELECT ID_ENTIDADE_EMIT FROM VELTA_FIS.CTE_INUTILIZACAO").toInt(), outra);
    // The company is stored although another emitter was chosen, since it has a carrier of its
    // own.
    EXPECT_EQ(banco.valor("SELECT CODIGO_EMPRESA FROM VELTA_FIS.CTE_INUTILIZACAO").toInt(), empresa);
    EXPECT_EQ(t.Q_Inutilizacoes->recordCount(), 1);
}

TEST_F(Inutilizacao, CTeDeEmpresaSemTransportadoraPropriaGuardaSemEmpresa) {
    transportadora(61, "11222333000181");
    transportadora(62, cnpjEmpresa, false);   // the company's own entity does not issue CT-e
    auto& t = telaCTe();
    // The company's entity has the CT-e flag at 0, so it does not qualify as a preset, and 0
    // stands for no emitter.
    EXPECT_EQ(t.emitenteDefault(), 0);
    EXPECT_EQ(t.edtEmitente->text(), "0");
    // The search chooses the emitter.
    std::string sqlPesquisa;
    // Replaces the search dialog and returns the entity id 961, as if the user had picked that
    // row. Result column 3 is the entity id in the search's select list.
    t.Pesquisa = [&](const std::string& sql, int resultado, int padrao, const std::string&) {
        sqlPesquisa = sql;
        EXPECT_EQ(resultado, 3);
        EXPECT_EQ(padrao, 2);
        return Variant(900 + 61);
    };
    t.sbEmitenteClick(t.sbEmitente);
    EXPECT_NE(sqlPesquisa.find("GERAR_CONHECIMENTO_TRANSPORTE = 1"), std::string::npos);
    EXPECT_EQ(t.edtEmitente->text(), "61");
    EXPECT_EQ(t.lblEmitente->caption(), "TRANSPORTES 61");
    digita(*t.Q_Inutilizacao, Variant("1"), Variant(5), Variant(6), Variant(kMotivo));
    t.B_Grava->click();
    ASSERT_EQ(guardadas("VELTA_FIS.CTE_INUTILIZACAO"), 1);
    // Without a carrier of its own the company is left null, and the range is tied to its emitter
    // alone.
    EXPECT_TRUE(banco.valor("SELECT CODIGO_EMPRESA FROM VELTA_FIS.CTE_INUTILIZACAO").isNull());
}

TEST_F(Inutilizacao, CTeSegundaFaixaPedeOEmitenteDeNovo) {
    transportadora(71, cnpjEmpresa);
    auto& t = telaCTe();
    digita(*t.Q_Inutilizacao, Variant("1"), Variant(1), Variant(2), Variant(kMotivo));
    t.B_Grava->click();
    ASSERT_EQ(guardadas("VELTA_FIS.CTE_INUTILIZACAO"), 1);
    // The edit still shows the emitter, the new row has none.
    EXPECT_EQ(t.edtEmitente->text(), "71");
    // Reopening the entry after the insert dropped the emitter along with the range; the edit is
    // not bound to the row and keeps its text.
    EXPECT_TRUE(t.Q_Inutilizacao->fieldByName("ID_ENTIDADE_EMIT").isNull());
    EXPECT_TRUE(t.Q_Inutilizacao->fieldByName("SERIE").isNull());
    digita(*t.Q_Inutilizacao, Variant("1"), Variant(3), Variant(4), Variant(kMotivo));
    t.B_Grava->click();
    EXPECT_EQ(ultimaMensagem(), "O Emitente deve ser preenchido!");
    // Still the single request of the first range: the missing emitter stopped the second before
    // the gateway.
    EXPECT_EQ(pedidosInutiliza().size(), 1u);
    // Leaving the emitter edit chooses it again.
    t.edtEmitenteExit(t.edtEmitente);
    // The range typed before the message is still in the row, so choosing the emitter is enough to
    // send it.
    t.B_Grava->click();
    EXPECT_EQ(guardadas("VELTA_FIS.CTE_INUTILIZACAO"), 2);
    EXPECT_EQ(t.Q_Inutilizacoes->recordCount(), 2);
}

TEST_F(Inutilizacao, CTeTrocaDeEmpresaEPesquisaPorF3) {
    transportadora(91, cnpjEmpresa);
    const int outra = fx.empresa({.uf = "SP"});
    const std::string cnpjOutra =
        banco.valor("SELECT VELTA.SO_NUMERO(CGC) FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1", {Variant(outra)})
            .toString();
    const long long daOutra = transportadora(92, cnpjOutra);
    auto& t = telaCTe();
    EXPECT_EQ(t.emitenteDefault(), 900 + 91);
    // Closing the company combo on the other company presets its own carrier;
    // the edit keeps the code it shows.
    ASSERT_TRUE(t.DBLookupComboBox1->selectKey(Variant(outra)));
    // The handler is called directly, as closing the drop-down list would; it is what recomputes
    // the default emitter for the company now chosen.
    t.DBLookupComboBox1->OnCloseUp(t.DBLookupComboBox1);
    EXPECT_EQ(t.emitenteDefault(), daOutra);
    EXPECT_EQ(t.edtEmitente->text(), "91");
    // F3 in the emitter edit searches.
    int pesquisas = 0;
    t.Pesquisa = [&](const std::string&, int, int, const std::string&) {
        ++pesquisas;
        return Variant(daOutra);
    };
    // A named variable, because key handlers take the key by reference and may change it.
    ui::Key f3 = ui::VK_F3;
    t.edtEmitente->OnKeyDown(t.edtEmitente, f3, ui::ShiftState{});
    EXPECT_EQ(pesquisas, 1);
    // The search returned the id 992, and the edit shows the matching code, 92.
    EXPECT_EQ(t.edtEmitente->text(), "92");
    EXPECT_EQ(t.Q_Inutilizacao->fieldByName("ID_ENTIDADE_EMIT").asInteger(), daOutra);
    // A code that names no carrier issuing CT-e leaves the row without emitter.
    t.edtEmitente->setText("999");
    t.edtEmitenteExit(t.edtEmitente);
    // An unknown code must clear the emitter chosen before, or the range would go out under the
    // previous carrier.
    EXPECT_TRUE(t.Q_Inutilizacao->fieldByName("ID_ENTIDADE_EMIT").isNull());
    EXPECT_EQ(t.lblEmitente->caption(), "");
}

// The fixture writes gateway parameters only for its own company, so the second one has none. With
// an emitter chosen and a valid range typed, the missing parameters are what stops the voiding,
// before any request is made.
TEST_F(Inutilizacao, CTeSemParametrosDaEmpresa) {
    const int outra = fx.empresa({.uf = "SP"});
    transportadora(81, "11222333000181");
    auto& t = telaCTe();
    t.DBLookupComboBox1->setKeyValue(Variant(outra));
    t.edtEmitente->setText("81");
    t.edtEmitenteExit(t.edtEmitente);
    digita(*t.Q_Inutilizacao, Variant("1"), Variant(1), Variant(2), Variant(kMotivo));
    t.B_Grava->click();
    EXPECT_EQ(ultimaMensagem(), "Parâmetros não cadastrados para empresa " + std::to_string(outra) +
                                    "! Por Favor verifique!");
    EXPECT_TRUE(pedidosInutiliza().empty());
    EXPECT_EQ(guardadas("VELTA_FIS.CTE_INUTILIZACAO"), 0);
}

TEST_F(Inutilizacao, CTeListaDeEmpresasComCodigoFormatado) {
    auto& t = telaCTe();
    ASSERT_TRUE(t.Q_Empresas->locate("CODIGO_EMPRESA", Variant(empresa)));
    const std::string codigo = std::to_string(empresa);
    // A code of one digit is padded with a zero: 7 gives "( 07) ", 12 gives "( 12) ". Only the
    // start of the description is compared, as the rest is the company's own text.
    const std::string esperado = "(" + std::string(codigo.size() < 2 ? " 0" : " ") + codigo + ") ";
    EXPECT_EQ(t.Q_Empresas->fieldByName("DESCRICAO").asString().rfind(esperado, 0), 0u)
        << t.Q_Empresas->fieldByName("DESCRICAO").asString();
}

// A company without a carrier of its own that voided CT-e numbers before:
// the screen opens on the emitter of its latest registered range, with its
// name and its ranges; the ranges still go without the company. The search
// titles its three columns.
TEST_F(Inutilizacao, CTeAbreNoEmitenteDaUltimaFaixaDaEmpresa) {
    const long long antigo = transportadora(63, "11222333000181");
    const long long recente = transportadora(64, "22333444000181");
    // Incremented before use, so the rows get 501 and 502. Their dates are SYSDATE - 510 + id,
    // nine and eight days ago, which makes the second emitter's range the latest.
    int id = 500;
    for (const long long emitente : {antigo, recente})
        banco.executa("INSERT INTO VELTA_FIS.CTE_INUTILIZACAO (ID_CTE_INUTILIZACAO, SERIE, NUMERO_INICIAL, "
                      "NUMERO_FINAL, DATA_CRIACAO, USUARIO_CRIACAO, MOTIVO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, "
                      "ID_ENTIDADE_EMIT) VALUES (:1, '1', 10, 12, SYSDATE - 510 + :1, 'FISCAL', :2, :3, '135', :4)",
                      {Variant(++id), Variant(kMotivo), Variant(empresa), Variant(emitente)});
    auto& t = telaCTe();
    // The default stays 0 because the company has no carrier of its own; the emitter shown comes
    // from the latest range instead.
    EXPECT_EQ(t.emitenteDefault(), 0);
    EXPECT_EQ(t.edtEmitente->text(), "64");
    EXPECT_EQ(t.lblEmitente->caption(), "TRANSPORTES 64");
    EXPECT_EQ(t.Q_Inutilizacao->fieldByName("ID_ENTIDADE_EMIT").asInteger(), recente);
    // Two ranges are stored for the company, but the list holds only those of the emitter shown.
    EXPECT_EQ(t.Q_Inutilizacoes->recordCount(), 1);
    std::string sqlPesquisa;
    t.Pesquisa = [&](const std::string& sql, int, int, const std::string&) {
        sqlPesquisa = sql;
        // A null result stands for a search closed without a choice; the emitter must stay as it
        // was, which the row stored below confirms.
        return Variant();
    };
    t.sbEmitenteClick(t.sbEmitente);
    EXPECT_NE(sqlPesquisa.find("E.CODIGO_ENTIDADE \"Emitente\", E.NOME \"Razão Social\", E.ID_ENTIDADE \"Id Entidade\""),
              std::string::npos)
        << sqlPesquisa;
    digita(*t.Q_Inutilizacao, Variant("1"), Variant(20), Variant(21), Variant(kMotivo));
    t.B_Grava->click();
    EXPECT_EQ(ultimaMensagem(), "Inutilização de número homologado");
    // The seeded rows carry the company code, so the null company singles out the range voided
    // here.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIS.CTE_INUTILIZACAO WHERE CODIGO_EMPRESA IS NULL AND "
                          "ID_ENTIDADE_EMIT = :1",
                          {Variant(recente)}),
              1);
}

} // namespace
