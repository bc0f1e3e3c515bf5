// The correction letters of an authorised NF-e against a suite database and
// the stand-in gateway: the cleaning of the text, the send, storage and
// e-mail of a letter, its failures, the re-send, the PDF and the printers.
#include "framework/testing/RoboTelas.h"
#include "U_CartaCorrecaoEletronica.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "U_CartaCorrecaoEletronicaDetalhe.h"
#include "U_CartaCorrecaoEletronicaImpressao.h"
#include "core/errors.h"
#include "edoc/gateway/U_ClienteManagerEDoc.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "framework/testing/BancoTeste.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

using ClienteEDoc::testing::DocumentoFalso;
using ClienteEDoc::testing::Falha;
using ClienteEDoc::testing::ManagerEDocFalso;
using ClienteEDoc::testing::RequisicaoRecebida;
using ClienteEDoc::testing::Resultado;
using ClienteEDoc::testing::Roteiro;
using core::Variant;

// The note row and the gateway's document are both filed under this key, so they must change
// together. Its digits agree with the fixture data: it starts with 43, which the event test
// expects in "orgao", and holds the digits of the company's CGC.
constexpr const char* kChave = "43261212345678000190550010000001231000001234";
// cartas() repeats this id as a literal 500 inside its SQL, so a new value has to be written there
// too.
constexpr int kNota = 500;
// Matched with onMessageContaining, so the box may carry more text around it.
constexpr const char* kErroTransmissao = "Ocorreu um erro durante a transmissão da CCe.";

// The rows fix what is easy to get wrong: ç and Ç become c and C while the other accented letters
// stay, so "Ação" gives "Acão". A CR LF pair becomes two spaces, but a tab or a lone LF vanishes
// and joins its neighbours ("a\tb\nc" gives "abc"). A dropped symbol leaves the blanks on both
// sides of it, hence the double spaces expected in the row with the backslash.
TEST(LimpezaTextoCCe, GuardaLetrasDigitosESimbolosELargaOResto) {
    struct Caso {
        const char* entrada;
        const char* saida;
    } casos[] = {
        {"Endereço correto: Rua Ação, 12", "Endereco correto: Rua Acão, 12"},
        {"ÇÇ çç", "CC cc"},
        {"Acentuação: é á õ ü Á", "Acentuacão: é á õ ü Á"},
        {"linha1\r\nlinha2", "linha1  linha2"},
        {"a\tb\nc", "abc"},
        {"& = + % < > ! # $ * ( ) _ - { } [ ] ? ; : , . | / ~ ^ @ \" `", "& = + % < > ! # $ * ( ) _ - { } [ ] ? ; : , . | / ~ ^ @ \" `"},
        {"peso ¨ ´ ok", "peso ¨ ´ ok"},
        {"sem \\ nem ' nem € nem ×", "sem  nem  nem  nem "},
        {"", ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TF_CartaCorrecaoEletronica::removeCaracteresEnter(c.entrada), c.saida) << c.entrada;
}

// Each test gets a fresh fixture with its own gateway, one authorised note and its recipient. The
// database helper `banco` and the scripted `ui` come from the base class; `ui::` still names the
// namespace, because a name before `::` is never looked up as a variable.
class CartaCorrecao : public framework::testing::TelaTeste {
protected:
    // The gateway has to be started before its port is read for the settings. SetUpGateway runs
    // ahead of the PARAMETROS insert, so here its UPDATE does not touch the row added below, and
    // that insert writes the port itself.
    void SetUp() override {
        gateway.credenciais("GRUPO1", "edoc", "Segr3do");
        gateway.iniciar();
        SetUpGateway();
        banco.executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF, CIDADE) "
                      "VALUES (1, 'Frigorífico Um', '12.345.678/0001-90', 'RS', 'Porto Alegre')");
        // User, group and password must equal those given to gateway.credenciais. The '|'
        // delimiter is the one used by the raw reply in the password test, and the three printers
        // are the ones the print dialog is expected to list.
        banco.executa("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, "
                      "EDOC_GRUPO, EDOC_SENHA, EDOC_DELIMITADOR, IMPRESSORAS_EDOC) "
                      "VALUES (1, 'edoc', '127.0.0.1', :1, 'GRUPO1', 'Segr3do', '|', 'Laser A;Laser B;Termica C')",
                      {Variant(gateway.porta())});
        // Entity 10 is the recipient of the note below and the owner of the addresses that
        // emails() adds.
        banco.executa("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ) "
                      "VALUES (10, 10, 'Cliente Exemplo', '11.222.333/0001-44')");
        // SITUACAO 'A' is what lets gerenciarCCE open the screen; the test that changes it to 'C'
        // gets an Abort instead.
        banco.executa("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, "
                      "ESPECIE, SITUACAO, CHAVE_ACESSO, DATA_EMISSAO, ID_ENTIDADE_DEST, TIPO_DOCUMENTO, VALOR_TOTAL) "
                      "VALUES (:1, 1, 123, '1', 'NFE', 'A', :2, SYSDATE, 10, 1, 1500.5)",
                      {Variant(kNota), Variant(kChave)});
    }
    // The gateway holds the authorised NF-e, without failures; the settings name it.
    void SetUpGateway() {
        // Some tests call this again between cases, so it undoes what a case may have left: a
        // scripted failure, a changed port in the settings, or a cancelled document under the same
        // key.
        gateway.limpaFalhas();
        banco.executa("UPDATE VELTA_NFE.PARAMETROS SET EDOC_PORTA = :1", {Variant(gateway.porta())});
        DocumentoFalso d;
        d.tipo = "nfe";
        d.chave = kChave;
        d.situacao = "AUTORIZADA";
        d.motivo = "Autorizado o uso da NF-e";
        d.protocolo = "143260000001234";
        gateway.documento(d);
    }
    // Adds the given addresses as type 'FA' with ids from 1 on, then one 'CO' address that must
    // get no letter. Without that last row a send that ignores the type would pass unnoticed. The
    // ids restart with each call, so a second call in one test would insert the same ids again.
    void emails(std::initializer_list<const char*> enderecos) {
        int id = 1;
        for (const char* e : enderecos)
            banco.executa("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                          "VALUES (:1, 10, 'FA', :2)",
                          {Variant(id++), Variant(e)});
        banco.executa("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                      "VALUES (99, 10, 'CO', 'compras@cliente.com.br')");
    }
    // Puts a letter straight into the table, as if registered earlier, without asking the gateway.
    // The caller picks the sequence number because the next send counts on from it: after carta(1)
    // and carta(2) the event goes out as 3. The e-mail date stays null.
    void carta(int sequencia) {
        banco.executa("INSERT INTO VELTA_NFE.NOTA_FISCAL_CCE (ID_NOTA_FISCAL_CCE, ID_NOTA_FISCAL, TEXTO_CORRECAO, "
                      "SEQUENCIAL_EVENTO, DATA_REGISTRO_EVENTO, NUMERO_PROTOCOLO) "
                      "VALUES (VELTA_NFE.SQ_NOTA_FISCAL_CCE.NEXTVAL, :1, 'Antiga', :2, SYSDATE, '1')",
                      {Variant(kNota), Variant(sequencia)});
    }
    // The screen shown modally on the NF-e; `fn` runs while it shows.
    short naTela(std::function<void(TF_CartaCorrecaoEletronica&)> fn, short qtde = -1) {
        // `dono` owns the form for the length of this call, while `tela` and the global pointer
        // just refer to it. Nothing taken from the form may be used after naTela returns.
        std::unique_ptr<TF_CartaCorrecaoEletronica> dono(ui::make<TF_CartaCorrecaoEletronica>(nullptr));
        tela = dono.get();
        F_CartaCorrecaoEletronica = tela;
        // The script has to be queued before gerenciarCCE, which shows the form modally and comes
        // back once it is closed. `fn` therefore runs inside that call, with the note already
        // loaded.
        ui.onModal("F_CartaCorrecaoEletronica").run([&](ui::Form&) { fn(*tela); }).close();
        // gerenciarCCE takes the quantity by reference and writes the number of letters into it.
        // The default of -1 cannot be mistaken for a count, so a returned 1 proves it was written.
        tela->gerenciarCCE(kNota, qtde);
        tela = nullptr;
        return qtde;
    }
    // The send as the entry dialog's OK runs it, with this text.
    void envia(TF_CartaCorrecaoEletronica& t, const std::string& texto) {
        // Calls enviarCCE directly, past the length check of the OK button, which is why tests can
        // send short texts such as "Texto" or "Primeira". Clearing the form first keeps one send's
        // input out of the next.
        F_CartaCorrecaoEletronicaDetalhe->limparFormulario();
        F_CartaCorrecaoEletronicaDetalhe->cxMemoTextoCorrecao->setText(texto);
        t.enviarCCE(F_CartaCorrecaoEletronicaDetalhe);
    }
    // Picks the requests for one path in the order the gateway lists them. The result is a copy,
    // so call it again after a further send to see the new request.
    std::vector<RequisicaoRecebida> pedidos(const std::string& caminho) const {
        std::vector<RequisicaoRecebida> r;
        for (const auto& q : gateway.requisicoes())
            if (q.caminho == caminho) r.push_back(q);
        return r;
    }
    // Text and colour must match on the same line; the text may be any part of that line.
    bool logTem(const std::string& texto, ui::Color cor) const {
        for (const auto& [t, c] : F_CartaCorrecaoEletronicaDetalhe->linhasLog())
            if (t.find(texto) != std::string::npos && c == cor) return true;
        return false;
    }
    int cartas() { return banco.conta("SELECT COUNT(*) FROM VELTA_NFE.NOTA_FISCAL_CCE WHERE ID_NOTA_FISCAL = 500"); }
    // The user is the employee of entity 4321 (its user name kept in lower
    // case between blanks), whose preference row names the printer; another
    // employee's row beside it.
    void preferencia(const char* impressora, int uso) {
        // The name is stored as ' teste ' although the session's user is TESTE, so finding the
        // employee depends on ignoring case and outer blanks.
        banco.executa("INSERT INTO VELTA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, ID_ENTIDADE) "
                      "VALUES (1, 'USUARIO TESTE', ' teste ', 4321)");
        banco.executa("INSERT INTO VELTA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, ID_ENTIDADE) "
                      "VALUES (2, 'OUTRO USUARIO', 'OUTRO', 999)");
        // The other employee's preference has the lower id, another printer and the opposite flag.
        // Code that took the first row instead of the user's own would choose 'Termica C' with the
        // box unchecked, and the print test would fail.
        banco.executa("INSERT INTO VELTA.USUARIO_PREFERENCIAS (ID_USUARIO_PREFERENCIAS, ID_ENTIDADE, IMPRESSORA, "
                      "UTILIZA_IMPRESSAO_EDOC) VALUES (1, 999, 'Termica C', 0)");
        banco.executa("INSERT INTO VELTA.USUARIO_PREFERENCIAS (ID_USUARIO_PREFERENCIAS, ID_ENTIDADE, IMPRESSORA, "
                      "UTILIZA_IMPRESSAO_EDOC) VALUES (2, 4321, :1, :2)",
                      {Variant(impressora), Variant(uso)});
    }
    // The NF-e under a key the gateway does not know.
    void chaveDesconhecida() {
        // The gateway still holds its document under kChave. No WHERE is needed, as the fixture
        // inserts a single note.
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = '43261212345678000190550010000009991000009999'");
    }

    ManagerEDocFalso gateway;
    // Set while naTela is running and null otherwise.
    TF_CartaCorrecaoEletronica* tela = nullptr;
};

TEST_F(CartaCorrecao, CartaAutorizadaGuardadaComProtocoloEEnviadaACadaEnderecoFA) {
    emails({"fiscal@cliente.com.br", "contabil@cliente.com.br"});
    // The lambda's checks run with the screen open. The checks on the database and on the requests
    // come after it has closed.
    const short qtde = naTela([&](TF_CartaCorrecaoEletronica& t) {
        EXPECT_FALSE(t.B_Print->enabled());   // the one empty row is no letter
        EXPECT_EQ(t.MainTable->recordCount(), 1);
        // The text has a ç and a line break, both of which removeCaracteresEnter would alter. The
        // table is checked further down for the text as typed, so the cleaning must not reach the
        // stored copy.
        envia(t, "Corrige o endereço\r\nde entrega");
        EXPECT_EQ(t.getcStat(), "135");
        EXPECT_TRUE(t.getcStatusEmail());
        EXPECT_TRUE(t.B_Print->enabled());
        EXPECT_TRUE(logTem("CCe enviada com sucesso!", ui::clBlack));
        EXPECT_TRUE(logTem("    > XML enviado para contabil@cliente.com.br", ui::clBlack));
        // The table on the screen must show the new letter and its e-mail without being reopened.
        EXPECT_FALSE(t.MainTable->fieldByName("EMAIL").asString().empty());
    });
    EXPECT_EQ(qtde, 1);
    EXPECT_EQ(banco.valor("SELECT TEXTO_CORRECAO FROM VELTA_NFE.NOTA_FISCAL_CCE").toString(),
              "Corrige o endereço\r\nde entrega");
    EXPECT_EQ(banco.valor("SELECT SEQUENCIAL_EVENTO FROM VELTA_NFE.NOTA_FISCAL_CCE").toInt(), 1);
    EXPECT_FALSE(banco.valor("SELECT NUMERO_PROTOCOLO FROM VELTA_NFE.NOTA_FISCAL_CCE").toString().empty());
    EXPECT_EQ(banco.valor("SELECT USUARIO_ULTIMO_EMAIL FROM VELTA_NFE.NOTA_FISCAL_CCE").toString(), "TESTE");
    EXPECT_EQ(banco.valor("SELECT USUARIO_CRIACAO FROM VELTA_NFE.NOTA_FISCAL_CCE").toString(), "TESTE");
    EXPECT_FALSE(banco.valor("SELECT DATA_CRIACAO FROM VELTA_NFE.NOTA_FISCAL_CCE").isNull());
    const auto correios = pedidos("nfe/email");
    // Two FA addresses give two requests, one per address; a third would mean the 'CO' address was
    // written to. ASSERT stops here because the lines below index the list.
    ASSERT_EQ(correios.size(), 2u);
    EXPECT_EQ(correios[0].campo("EmailDestinatario"), "fiscal@cliente.com.br");
    EXPECT_EQ(correios[1].campo("EmailDestinatario"), "contabil@cliente.com.br");
    // The text goes out encoded once: the values arrive as written.
    EXPECT_EQ(correios[0].campo("Assunto"), "Envio de Nota Fiscal Eletrônica");
    EXPECT_EQ(correios[0].campo("DOCUMENTO"), "CCE");
    EXPECT_EQ(correios[0].campo("AnexaPDF"), "1");
    // One encoded block: no "&" joins fields of its own.
    EXPECT_EQ(correios[0].corpo.rfind("DOCUMENTO%3DCCE%0D%0AEmailDestinatario%3D", 0), 0u) << correios[0].corpo;
    EXPECT_EQ(correios[0].corpo.find('&'), std::string::npos);
}

// Three clicks on the same button take the three ways out: yes without an FA address gives an
// error, no sends nothing, and yes with an address sends one mail. Each answer is scripted just
// before its click.
TEST_F(CartaCorrecao, ReenvioPerguntaEnviaOuAvisaSemEndereco) {
    carta(1);
    naTela([&](TF_CartaCorrecaoEletronica& t) {
        EXPECT_TRUE(t.B_Pesquisa_Principal->enabled());
        ui.onMessage("Deseja reenviar XML da Carta de Correção Eletrônica ?").answer(ui::mrYes);
        ui.onMessageContaining("Problemas ao reenviar e-mail!").ofType(ui::MsgDlgType::Error);
        t.B_Pesquisa_Principal->click();
        // Added while the screen is open, so the address has to be read at the click and not when
        // the screen loads.
        emails({"fiscal@cliente.com.br"});
        ui.onMessage("Deseja reenviar XML da Carta de Correção Eletrônica ?").answer(ui::mrNo);
        t.B_Pesquisa_Principal->click();
        EXPECT_TRUE(pedidos("nfe/email").empty());
        ui.onMessage("Deseja reenviar XML da Carta de Correção Eletrônica ?").answer(ui::mrYes);
        ui.onMessageContaining("Enviada para: fiscal@cliente.com.br").ofType(ui::MsgDlgType::Information);
        t.B_Pesquisa_Principal->click();
    });
    ASSERT_EQ(pedidos("nfe/email").size(), 1u);
    EXPECT_EQ(pedidos("nfe/email")[0].campo("Texto"), "Segue em anexo o XML da Carta de Correção Eletrônica");
    // carta() left this date null, so a value here comes from the re-send.
    EXPECT_FALSE(banco.valor("SELECT DATA_ULTIMO_EMAIL FROM VELTA_NFE.NOTA_FISCAL_CCE").isNull());
}

// The correction contains "&lote=9", which would become a second "lote" field if it were not
// escaped. The test checks the event as separate fields, as the text in "arquivo" and as the raw
// body.
TEST_F(CartaCorrecao, OEventoChegaComCadaCampoEOArquivoSemQueOTextoCrieCampos) {
    carta(1);
    carta(2);
    naTela([&](TF_CartaCorrecaoEletronica& t) {
        // The recipient has no address in this test, yet this message must not appear during a
        // send.
        ui.onMessage("Não Existe Emails Cadastrados para o Destinatário.").times(0);
        envia(t, "Peso correto 10&lote=9 kg");
    });
    const auto envios = pedidos("nfe/envia");
    ASSERT_EQ(envios.size(), 1u);
    const RequisicaoRecebida& e = envios[0];
    EXPECT_EQ(e.campo("DOCUMENTO"), "CCE");
    EXPECT_EQ(e.campo("chavenota"), kChave);
    EXPECT_EQ(e.campo("orgao"), "43");
    EXPECT_EQ(e.campo("SeqEvento"), "3");
    EXPECT_EQ(e.campo("correcao"), "Peso correto 10&lote=9 kg");
    EXPECT_EQ(e.campo("lote"), "0");
    EXPECT_EQ(e.campo("fuso"), "-03:00");
    // Nineteen characters is the length of a date and time such as 2026-01-31T08:05:09, with no
    // offset; the offset goes apart in "fuso".
    EXPECT_EQ(e.campo("dhEvento").size(), 19u);
    // campo() hands back one value and would not reveal a duplicate, so the fields named "lote"
    // are counted. Each comparison adds 0 or 1.
    int lotes = 0;
    for (const auto& [n, v] : e.campos) lotes += n == "lote";
    EXPECT_EQ(lotes, 1);
    // The same event again as name=value lines ended by CR LF. Inside it the text stays as
    // written, "&" and "=" included, since a line break and not "&" separates the fields.
    const std::string arquivo = e.campo("arquivo");
    EXPECT_EQ(arquivo.rfind("DOCUMENTO=CCE\r\nchavenota=" + std::string(kChave) + "\r\n", 0), 0u) << arquivo;
    EXPECT_NE(arquivo.find("\r\ncorrecao=Peso correto 10&lote=9 kg\r\nlote=0\r\nfuso=-03:00\r\n"),
              std::string::npos);
    // In the raw body a space becomes "+", "&" becomes %26 and "=" becomes %3D; this is what keeps
    // the text inside its one field.
    EXPECT_NE(e.corpo.find("correcao=Peso+correto+10%26lote%3D9+kg"), std::string::npos) << e.corpo;
    EXPECT_EQ(banco.valor("SELECT MAX(SEQUENCIAL_EVENTO) FROM VELTA_NFE.NOTA_FISCAL_CCE").toInt(), 3);
}

TEST_F(CartaCorrecao, EventoDuplicadoNadaGuardaLogVermelhoEAProximaPulaONumero) {
    // The gateway refuses events for this key with code 573 until the script is replaced further
    // down.
    gateway.roteiro(kChave, Roteiro{.resultado = Resultado::Rejeitada, .codigo = "573"});
    naTela([&](TF_CartaCorrecaoEletronica& t) {
        ui.onMessageContaining(kErroTransmissao).ofType(ui::MsgDlgType::Error);
        envia(t, "Corrige o peso");
        EXPECT_EQ(t.getcStat(), "");
        EXPECT_TRUE(logTem("Falha no envio, CCe não registrada.", ui::clRed));
        // OK stays enabled after a refusal, so the user can try again from the same dialog.
        EXPECT_TRUE(F_CartaCorrecaoEletronicaDetalhe->B_Grava->enabled());
        // An empty script puts back the normal answer, so the second send of the same text is
        // registered.
        gateway.roteiro(kChave, Roteiro{});
        envia(t, "Corrige o peso");
        EXPECT_EQ(t.getcStat(), "135");
    });
    const auto envios = pedidos("nfe/envia");
    ASSERT_EQ(envios.size(), 2u);
    EXPECT_EQ(envios[0].campo("SeqEvento"), "1");
    // No letter was stored after the first try, so counting the stored rows alone would give 1
    // again. The refused number has to be remembered for the second send to go out as 2.
    EXPECT_EQ(envios[1].campo("SeqEvento"), "2");
    EXPECT_EQ(cartas(), 1);
}

TEST_F(CartaCorrecao, FalhasAntesDoRegistroNadaGuardam) {
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        const char* mensagem;
    } casos[] = {
        {"não autorizada", [&] { DocumentoFalso d; d.tipo = "nfe"; d.chave = kChave; d.situacao = "CANCELADA";
                                 d.motivo = "Cancelamento homologado"; gateway.documento(d); },
         kErroTransmissao},
        {"conexão recusada",
         [&] { banco.executa("UPDATE VELTA_NFE.PARAMETROS SET EDOC_PORTA = 1"); }, kErroTransmissao},
        {"envio com exceção", [&] { gateway.falha("nfe/envia", Falha{}); }, "Problemas ao enviar CCe!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Has to come before c.prepara(), because it removes what the previous case left behind;
        // in the other order it would undo the failure being prepared.
        SetUpGateway();
        c.prepara();
        naTela([&](TF_CartaCorrecaoEletronica& t) {
            ui.onMessageContaining(c.mensagem).ofType(ui::MsgDlgType::Error);
            envia(t, "Texto");
            EXPECT_EQ(t.getcStat(), "");
            EXPECT_TRUE(F_CartaCorrecaoEletronicaDetalhe->B_Grava->enabled());
        });
        // The count covers the cases so far, since the letters are not cleared between them; it
        // works because none may store any.
        EXPECT_EQ(cartas(), 0);
    }
}

// Once the gateway has registered the event the letter must stay, whatever fails later. The first
// send loses its protocol number and the second its e-mail, and both keep status 135 and their
// row.
TEST_F(CartaCorrecao, ProtocoloOuEmailQueFalhamMantemACarta) {
    emails({"fiscal@cliente.com.br"});
    naTela([&](TF_CartaCorrecaoEletronica& t) {
        // Test hook of the screen; the exception text must turn up at the end of the red log line.
        t.falhaProtocolo = [] { throw core::Exception("coluna travada"); };
        envia(t, "Primeira");
        EXPECT_EQ(t.getcStat(), "135");
        EXPECT_TRUE(logTem("Evento registrado porém houve erro ao recuperar número do protocolo! Erro coluna travada",
                           ui::clRed));
        // Without this reset the second send would lose its protocol too, and the two failures
        // could not be told apart.
        t.falhaProtocolo = nullptr;
        gateway.falha("nfe/email", Falha{});
        // The failed e-mail shows the same transmission error as a failed send, though the letter
        // is registered. The status and the row tell the two cases apart, not the message.
        ui.onMessageContaining(kErroTransmissao).ofType(ui::MsgDlgType::Error);
        envia(t, "Segunda");
        EXPECT_EQ(t.getcStat(), "135");
        EXPECT_FALSE(t.getcStatusEmail());
    });
    EXPECT_EQ(cartas(), 2);
    // Sequence 1 is the letter whose protocol failed, sequence 2 the one whose e-mail failed; each
    // null shows that the failed step left nothing half written.
    EXPECT_TRUE(banco.valor("SELECT NUMERO_PROTOCOLO FROM VELTA_NFE.NOTA_FISCAL_CCE WHERE SEQUENCIAL_EVENTO = 1")
                    .isNull());
    EXPECT_TRUE(banco.valor("SELECT DATA_ULTIMO_EMAIL FROM VELTA_NFE.NOTA_FISCAL_CCE WHERE SEQUENCIAL_EVENTO = 2")
                    .isNull());
}

TEST_F(CartaCorrecao, OkDoDialogoFechaSoComACartaRegistrada) {
    naTela([&](TF_CartaCorrecaoEletronica& t) {
        // No address is registered for the recipient, so the letter is accepted but the e-mail
        // part ends in this warning.
        ui.onMessageContaining("ATENÇÃO: Ocorreu um erro de envio de e-mail").ofType(ui::MsgDlgType::Warning);
        // The script ends with the click on OK and has no close(): the dialog must close by itself
        // once the letter is registered. The text has 22 characters, enough for the length check.
        ui.onModal("F_CartaCorrecaoEletronicaDetalhe")
            .setText("cxMemoTextoCorrecao", "Corrige o peso líquido")
            .click("B_Grava");
        t.B_Novo->click();
        EXPECT_TRUE(t.B_Filtro->enabled());
    });
    EXPECT_EQ(cartas(), 1);
}

TEST_F(CartaCorrecao, NotaNaoAutorizadaRecusadaSemTocarNaQuantidade) {
    banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'C'");
    ui.onMessage("Somente é possível gerar carta de correção eletrônica para NFe Autorizada!");
    // The form is made by hand and no modal is scripted, since gerenciarCCE must leave with Abort
    // before showing anything.
    std::unique_ptr<TF_CartaCorrecaoEletronica> t(ui::make<TF_CartaCorrecaoEletronica>(nullptr));
    // 7 is an arbitrary mark; finding it unchanged shows that the refusal comes before the
    // quantity is written.
    short qtde = 7;
    EXPECT_THROW(t->gerenciarCCE(kNota, qtde), core::Abort);
    EXPECT_EQ(qtde, 7);
}

// Follows three routes in order: printing on the gateway's own printer, printing a downloaded PDF
// here, and previewing a downloaded PDF. Each asks nfe/imprime once, which gives the three
// requests counted at the end.
TEST_F(CartaCorrecao, ImpressaoNoGatewayEPdfBaixadoDoProprioGateway) {
    carta(1);
    preferencia("Laser B", 1);
    std::vector<std::string> impressos, abertos;
    naTela([&](TF_CartaCorrecaoEletronica& t) {
        // Both hooks stand in for the programs that would print or open the file. They record the
        // path and return true, meaning that the program started.
        t.imprimeArquivo = [&](const std::string& a) { impressos.push_back(a); return true; };
        t.abreArquivo = [&](const std::string& a) { abertos.push_back(a); return true; };
        // Twice for the two prints; the preview must not claim that anything was printed.
        ui.onMessage("Documento impresso na impressora padrão!").times(2);
        ui.onModal("F_CartaCorrecaoEletronicaImpressao")
            .verify([&](ui::Form& f) {
                auto& d = dynamic_cast<TF_CartaCorrecaoEletronicaImpressao&>(f);
                EXPECT_TRUE(d.CheckUtilizaImpressaoEdoc->checked());
                EXPECT_EQ(d.ComboBoxImpressoras->items().count(), 3);
                EXPECT_EQ(d.retornaImpressora(), "Laser B");
            })
            .click("B_Print")
            .check("CheckUtilizaImpressaoEdoc", false)
            .click("B_Print")
            .close();
        t.B_Print->click();
        t.B_Filtro->click();
    });
    const auto imp = pedidos("nfe/imprime");
    ASSERT_EQ(imp.size(), 3u);
    // The whole query is compared, so order, letter case and encoding of the parameters count:
    // "Laser B" arrives as Laser+B. Here the gateway prints, while the next request asks for a PDF
    // address instead.
    EXPECT_EQ(imp[0].query, "DOCUMENTO=CCE&ChaveNota=" + std::string(kChave) +
                                "&Impressora=Laser+B&ModoImpressao=Impressora&quantidade=1&Url=0");
    EXPECT_EQ(imp[1].query, "DOCUMENTO=CCE&ChaveNota=" + std::string(kChave) + "&url=1&ModoImpressao=PDF");
    ASSERT_EQ(impressos.size(), 1u);
    ASSERT_EQ(abertos.size(), 1u);
    EXPECT_NE(impressos[0].find(std::string(kChave) + ".pdf"), std::string::npos);
}

// Without a program that opens or prints the letter, no "impresso" is said:
// a warning names the file (or the gateway's refusal) instead.
TEST_F(CartaCorrecao, SemProgramaOuComRecusaNadaEhDitoImpresso) {
    carta(1);
    preferencia("Laser B", 1);
    naTela([&](TF_CartaCorrecaoEletronica& t) {
        t.imprimeArquivo = [](const std::string&) { return false; };
        t.abreArquivo = [](const std::string&) { return false; };
        // The warnings are expected to end with the file name followed by a full stop, hence the
        // extra dot.
        const std::string pdf = std::string(kChave) + ".pdf.";
        ui.onMessageContaining("Não foi possível imprimir o arquivo ").answer(ui::mrOk);
        ui.onMessageContaining("Não foi possível abrir o arquivo ").answer(ui::mrOk);
        ui.onMessageContaining("Documento não impresso: ").answer(ui::mrOk);
        // Limited to one request, so the refusal hits the gateway print and the two PDF requests
        // that follow are answered normally.
        gateway.falha("nfe/imprime", Falha{.resposta = ClienteEDoc::testing::Resposta::Excecao,
                                           .texto = "Impressora desligada", .vezes = 1});
        ui.onModal("F_CartaCorrecaoEletronicaImpressao")
            .click("B_Print")   // the gateway's printer refuses
            .check("CheckUtilizaImpressaoEdoc", false)
            .click("B_Print")   // the file's print command cannot start
            .close();
        t.B_Print->click();
        t.B_Filtro->click();    // the preview, with nothing to open it
        // Collects the message boxes in the order they were shown, which the expectations above do
        // not fix: the gateway's refusal is listed last there but must appear first.
        std::vector<std::string> textos;
        for (const auto& r : ui.records())
            if (r.kind == ui::testing::Record::Kind::Message) textos.push_back(r.text);
        ASSERT_EQ(textos.size(), 3u) << ::testing::PrintToString(textos);
        EXPECT_NE(textos[0].find("Impressora desligada"), std::string::npos) << textos[0];
        EXPECT_EQ(textos[1].substr(textos[1].size() - pdf.size()), pdf);
        EXPECT_EQ(textos[2].substr(textos[2].size() - pdf.size()), pdf);
        for (const std::string& x : textos) EXPECT_EQ(x.find("impresso na impressora padrão"), std::string::npos);
    });
}

TEST_F(CartaCorrecao, PdfDeOutroEnderecoOuQueNaoEPdfERecusado) {
    carta(1);
    naTela([&](TF_CartaCorrecaoEletronica& t) {
        std::vector<std::string> abertos;
        t.abreArquivo = [&](const std::string& a) { abertos.push_back(a); return true; };
        gateway.falha("nfe/imprime", Falha{.resposta = ClienteEDoc::testing::Resposta::ComoDada,
                                           .texto = "http://127.0.0.2:" + std::to_string(gateway.porta()) +
                                                    "/arquivos/" + kChave + ".pdf",
                                           .vezes = 1});
        EXPECT_THROW(t.baixaPdf(), core::Exception);
        // The scripted reply was good for one request, so now the address is the gateway's own and
        // the content is at fault: the file holds HTML under a .pdf name.
        gateway.arquivo(std::string(kChave) + ".pdf", "<html>nao</html>");
        EXPECT_THROW(t.baixaPdf(), core::Exception);
        EXPECT_TRUE(abertos.empty());
    });
}

// The list, the entry dialog with a log and the print dialog with the
// gateway's printers pass the layout check and go to the screens gallery.
TEST_F(CartaCorrecao, TelasNaGaleria) {
    emails({"fiscal@cliente.com.br"});
    carta(1);
    // Runs before carta(2) and has no WHERE, so letter 1 gets text, protocol and e-mail data while
    // letter 2 stays without an e-mail. The list then shows both kinds of row.
    banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL_CCE SET TEXTO_CORRECAO = 'Corrige o endereço de entrega', "
                  "NUMERO_PROTOCOLO = '143260000005678', DATA_ULTIMO_EMAIL = SYSDATE, USUARIO_ULTIMO_EMAIL = 'TESTE'");
    carta(2);
    preferencia("Laser B", 1);
    naTela([&](TF_CartaCorrecaoEletronica& t) {
        EXPECT_TRUE(ui::testing::screenLooksRight(t));
        EXPECT_TRUE(framework::testing::PasseioDaTela(t));
        ui.onModal("F_CartaCorrecaoEletronicaDetalhe")
            .run([&](ui::Form&) {
                // Fills the dialog before the verify step below, so that the layout check sees it
                // with text and log lines. Nothing is sent.
                auto* d = F_CartaCorrecaoEletronicaDetalhe;
                d->cxMemoTextoCorrecao->setText("Corrige o peso líquido para 1.250,000 kg");
                d->acrescentaLog("Configurando transmissão", ui::clBlack);
                d->acrescentaLog("Consultando situação da NFe...", ui::clBlack);
                d->acrescentaLog("Autorizado o uso da NF-e", ui::clBlack);
            })
            .verify([&](ui::Form& f) {
                EXPECT_TRUE(ui::testing::screenLooksRight(f));
                EXPECT_TRUE(framework::testing::PasseioDaTela(f));
            })
            .close();
        t.B_Novo->click();
        ui.onModal("F_CartaCorrecaoEletronicaImpressao")
            .verify([&](ui::Form& f) {
                EXPECT_TRUE(ui::testing::screenLooksRight(f));
                EXPECT_TRUE(framework::testing::PasseioDaTela(f));
            })
            .close();
        t.B_Print->click();
    });
}

// A preferred printer that is not in the list falls back to the first entry (index 0), and an
// empty list leaves nothing selected (-1). Blanks around a name are trimmed and blank pieces are
// not shown.
TEST(ImpressorasCCe, ListaEPreferida) {
    struct Caso {
        const char* lista;
        const char* preferida;
        std::vector<std::string> itens;
        int indice;
    } casos[] = {
        {"Laser A;Laser B;Termica C", "Laser B", {"Laser A", "Laser B", "Termica C"}, 1},
        {"Laser A;Laser B;Termica C", "Outra", {"Laser A", "Laser B", "Termica C"}, 0},
        // Every piece counts, also a blank one: the entry after the preferred is chosen.
        {" Laser A ; ;Laser B;Termica C", "Laser B", {"Laser A", "Laser B", "Termica C"}, 2},
        {"Laser A; ;Laser B", "Laser B", {"Laser A", "Laser B"}, 0},
        {"", "Laser B", {}, -1},
    };
    // This test has no fixture, so it needs its own scripted backend, created before the first
    // dialog and outliving them all.
    ui::testing::ScriptedBackend ui;
    // The dialog can be built without a manager here because the list and the preferred name are
    // passed in directly.
    TF_CartaCorrecaoEletronica* manager = nullptr;
    for (const Caso& c : casos) {
        TF_CartaCorrecaoEletronicaImpressao d(manager);
        d.carregarImpressoras(c.lista, c.preferida);
        std::vector<std::string> itens;
        for (int i = 0; i < d.ComboBoxImpressoras->items().count(); ++i) itens.push_back(d.ComboBoxImpressoras->items()[i]);
        EXPECT_EQ(itens, c.itens) << c.lista;
        // In the fourth row the preferred name is piece 2 of "Laser A; ;Laser B", but the box
        // holds just items 0 and 1, so 0 is expected.
        EXPECT_EQ(d.ComboBoxImpressoras->itemIndex(), c.indice) << c.lista;
    }
}

// A key the gateway does not know: the consultation gives no situation, and
// its reply is the red bold line the error box points at; nothing is sent.
TEST_F(CartaCorrecao, ConsultaSemSituacaoDeixaARespostaEmVermelho) {
    chaveDesconhecida();
    naTela([&](TF_CartaCorrecaoEletronica& t) {
        ui.onMessageContaining(kErroTransmissao).ofType(ui::MsgDlgType::Error);
        envia(t, "Corrige o endereço de entrega");
        EXPECT_EQ(t.getcStat(), "");
        // A reference to the log's own lines. The emptiness check must come first, because back()
        // and front() on an empty list are undefined.
        const auto& linhas = F_CartaCorrecaoEletronicaDetalhe->logProgresso->logLines();
        ASSERT_FALSE(linhas.empty());
        EXPECT_EQ(linhas.back().text, "Nenhum registro encontrado");
        EXPECT_EQ(linhas.back().color, ui::clRed);
        EXPECT_EQ(linhas.back().style, ui::FontStyle::Bold);
        // The other lines stay black and plain.
        EXPECT_EQ(linhas.front().color, ui::clBlack);
        EXPECT_EQ(linhas.front().style, ui::FontStyle::None);
        EXPECT_TRUE(F_CartaCorrecaoEletronicaDetalhe->B_Grava->enabled());
    });
    // One consultation and no send: without a situation the flow stops before the event is built.
    EXPECT_EQ(pedidos("nfe/consulta").size(), 1u);
    EXPECT_TRUE(pedidos("nfe/envia").empty());
    EXPECT_EQ(cartas(), 0);
}

// A refusal whose text quotes the gateway's password is logged in red with
// the password masked; it is nowhere in the log.
TEST_F(CartaCorrecao, RecusaQueCitaASenhaChegaAoLogSemEla) {
    // The text follows the '|' layout of the settings and quotes the same password the fixture
    // configures; masking could not be tested with a different one.
    gateway.falha("nfe/envia", ClienteEDoc::testing::Falha{ClienteEDoc::testing::Resposta::ComoDada, "",
                                                     "REJEITADA|0|Cookie Grupo=GRUPO1;Senha=Segr3do recusado"});
    naTela([&](TF_CartaCorrecaoEletronica& t) {
        ui.onMessageContaining(kErroTransmissao).ofType(ui::MsgDlgType::Error);
        envia(t, "Corrige o endereço de entrega");
        // The words after the password must survive, so the reason for the refusal can still be
        // read.
        EXPECT_TRUE(logTem("Senha=**** recusado", ui::clRed));
        for (const auto& [texto, cor] : F_CartaCorrecaoEletronicaDetalhe->linhasLog())
            EXPECT_EQ(texto.find("Segr3do"), std::string::npos) << texto;
    });
    EXPECT_EQ(cartas(), 0);
}

// OK takes a correction of 15 to 1000 characters as it is sent (cleaned and
// trimmed); anything else is refused before the gateway is asked.
TEST_F(CartaCorrecao, OkRecusaTextoForaDoTamanhoDoEvento) {
    // Compared in full, unlike most messages here, and expected four times: empty, 14 characters,
    // 14 after cleaning, and 1001.
    const std::string recusa = "O Texto da Correção deve conter de 15 a 1000 caracteres! Por favor, verifique!";
    const std::string longo(1001, 'a');
    naTela([&](TF_CartaCorrecaoEletronica& t) {
        ui.onMessage(recusa).ofType(ui::MsgDlgType::Warning).times(4);
        // The third text has 19 characters as typed and would pass if the raw length were counted;
        // cleaning drops the tab and turns the line break into blanks, and trimming leaves 14.
        // Since each OK is refused the dialog stays open, and the script has to close it.
        ui.onModal("F_CartaCorrecaoEletronicaDetalhe")
            .setText("cxMemoTextoCorrecao", "")
            .click("B_Grava")
            .setText("cxMemoTextoCorrecao", "Corrige o peso")   // 14
            .click("B_Grava")
            .setText("cxMemoTextoCorrecao", "  Corrige o peso\t\r\n")   // 14 once cleaned and trimmed
            .click("B_Grava")
            .setText("cxMemoTextoCorrecao", longo)
            .click("B_Grava")
            .close();
        t.B_Novo->click();
    });
    // Not even the consultation goes out, which shows that the length is checked before any
    // contact with the gateway.
    EXPECT_TRUE(pedidos("nfe/consulta").empty());
    EXPECT_TRUE(pedidos("nfe/envia").empty());
    EXPECT_EQ(cartas(), 0);
}

// The entry dialog after a failed send, its red bold line in the picture
// (TF_CartaCorrecaoEletronicaDetalhe-Falha.png).
TEST_F(CartaCorrecao, EntradaDepoisDaFalhaNaGaleria) {
    chaveDesconhecida();
    naTela([&](TF_CartaCorrecaoEletronica& t) {
        ui.onMessageContaining(kErroTransmissao).ofType(ui::MsgDlgType::Error);
        // Goes through the real OK button, so the text must pass the length check for the failure
        // to come from the gateway. The dialog remains open after it, which allows the check of
        // its log and picture.
        ui.onModal("F_CartaCorrecaoEletronicaDetalhe")
            .setText("cxMemoTextoCorrecao", "Corrige o peso líquido para 1.250,000 kg")
            .click("B_Grava")
            .verify([&](ui::Form& f) {
                const auto& linhas = F_CartaCorrecaoEletronicaDetalhe->logProgresso->logLines();
                ASSERT_FALSE(linhas.empty());
                EXPECT_EQ(linhas.back().style, ui::FontStyle::Bold);
                // The explicit name keeps this picture apart from the one the gallery test takes
                // of the same dialog.
                EXPECT_TRUE(ui::testing::screenLooksRight(f, "TF_CartaCorrecaoEletronicaDetalhe-Falha"));
            })
            .close();
        t.B_Novo->click();
    });
    EXPECT_EQ(cartas(), 0);
}

} // namespace
