// The NF-e send of the electronic-document screen on the fixture database,
// under the scripted backend, against the stand-in gateway with outcomes
// scripted per key.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <sstream>
#include <thread>
#include <fstream>
#include <filesystem>
#include <csignal>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/utf.h"
#include "edoc/U_eDoc.h"
#include "edoc/U_eDocEnvio.h"
#include "edoc/pages/romaneio/PaginaRomaneio.h"
#include "edoc/tx2/U_eDocNFe.h"
#include "edoc/U_eDocNFeTela.h"
#include "edoc/testing/DemoComGateway.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/BancoTeste.h"
#include "suitedb/suitedb.h"
#include "suitedb/testing/demo_aberta.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/testing/scripted_backend.h"

namespace {

using ClienteEDoc::testing::Falha;
using ClienteEDoc::testing::ManagerEDocFalso;
using ClienteEDoc::testing::RequisicaoRecebida;
using ClienteEDoc::testing::Resposta;
using ClienteEDoc::testing::Resultado;
using ClienteEDoc::testing::Roteiro;
using core::Variant;
using suitedb::testing::NotaCriada;

// The same password goes to the gateway's credentials and to the EDOC_SENHA column, and the two
// have to agree for the screen's client to be accepted. Only
// SenhaPresenteNoRetornoNaoAlteraOQueSeGrava replaces it, in both places together.
constexpr const char* kSenha = "Gw#Teste1";

// Shares its name with the class under test, which is why the tests write EDocEnvio::EnvioNFe in
// full. Each test starts with a company, its e-document parameters and a running gateway, but no
// screen. abrir() adds the notes, the screen and a sender, after which a test scripts the gateway,
// calls enviar() and reads the result from the database row, the progress log and the gateway's
// request list.
class EnvioNFe : public framework::testing::TelaTeste {
protected:
    // The gateway is started before the parameters are inserted because its port is one of the
    // bound values. The company comes first too, since its code keys both parameter rows.
    EnvioNFe() : fx(banco.database()) {
        gateway.credenciais("GRUPO1", "edoc", kSenha);
        gateway.vencimentoCertificado("31/12/2099 23:59:59");
        gateway.iniciar();
        e_ = fx.empresa({.uf = "SP"});
        banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE) VALUES (:1, 1)", {Variant(e_)});
        // The delimiter stored here is the one linha() joins its hand-made replies with, so
        // changing it means changing both.
        banco.executa("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, "
                      "EDOC_GRUPO, EDOC_SENHA, EDOC_DELIMITADOR, EDOC_MOTIVOS_CONTINGENCIA, "
                      "EDOC_TEMPO_CONEXAO, EDOC_TEMPO_LEITURA) VALUES (:1, 'edoc', '127.0.0.1', :2, 'GRUPO1', :3, "
                      "'|', 'Falha na SEFAZ;Sem internet', 1000, 2000)",
                      {Variant(e_), Variant(gateway.porta()), Variant(kSenha)});
    }
    // Tests that loop over cases free the screen themselves and set the pointer to null, which
    // keeps this from freeing it a second time. It is also null when a test never reached abrir().
    void TearDown() override {
        if (tela) tela->free();
    }
    // `n` notes in typing; the screen prepared on the first, the selection
    // holding all of them in id order.
    std::vector<NotaCriada> abrir(int n, const char* situacao = "D") {
        // Needs n of at least 1, because the screen is prepared on notas.front(). The rows are
        // inserted before the form is created, so preparaNFe finds its note.
        std::vector<NotaCriada> notas;
        for (int i = 0; i < n; ++i)
            notas.push_back(fx.nota({.empresa = e_, .nfe = true, .situacaoNfe = situacao, .emitente = 1}));
        ui::application().createForm(F_eDoc);
        tela = F_eDoc;
        EXPECT_TRUE(tela->preparaNFe(static_cast<int>(*notas.front().nfe)));
        // The sender keeps a reference to its screen, so each screen gets a new one here. It is
        // built directly and not through ligarEnvio, which leaves the other hooks empty and the
        // screen's button unbound.
        envio = std::make_unique<EDocEnvio::EnvioNFe>(*tela);
        // Replaces the real NF-e builder with a short text, so these notes need no complete fiscal
        // data. Key and number are read from the row when the send asks for the text, so they are
        // the values the row holds at that moment.
        envio->ganchos.gerarTX2 = [this](ClienteEDoc::TNFe& nfe) {
            const std::string chave = valor(nfe.id_nota, "CHAVE_ACESSO");
            nfe.NFe = ManagerEDocFalso::tx2NFe(chave, valor(nfe.id_nota, "NUMERO_DOCUMENTO"));
        };
        // The selection takes the whole company instead of one note. Its rows are a copy made at
        // open(), so a test that updates a note directly has to close and reopen the query before
        // the send can see the change, or leave it alone to simulate a stale list. The order by id
        // makes notas[0] the first line of the batch.
        tela->Q_NFeSelecionada->close();
        tela->Q_NFeSelecionada->setSql(
            "SELECT NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO, NF.SERIE, NF.SITUACAO, NF.CHAVE_ACESSO, "
            "NF.FORMA_EMISSAO, NF.TIPO_DOCUMENTO FROM VELTA_NFE.NOTA_FISCAL NF "
            "WHERE NF.CODIGO_EMPRESA = :CODIGO_EMPRESA ORDER BY NF.ID_NOTA_FISCAL");
        tela->Q_NFeSelecionada->paramByName("CODIGO_EMPRESA").setValue(Variant(e_));
        tela->Q_NFeSelecionada->open();
        return notas;
    }
    // The selection of that one note.
    void selecionaSo(long long id) {
        // Swaps the company-wide statement for one bound to a single id. A test needs this when
        // the company also holds notes that must stay out of the batch, such as those an earlier
        // case has already authorised.
        tela->Q_NFeSelecionada->close();
        tela->Q_NFeSelecionada->setSql(
            "SELECT NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO, NF.SERIE, NF.SITUACAO, NF.CHAVE_ACESSO, "
            "NF.FORMA_EMISSAO, NF.TIPO_DOCUMENTO FROM VELTA_NFE.NOTA_FISCAL NF WHERE NF.ID_NOTA_FISCAL = :ID");
        tela->Q_NFeSelecionada->paramByName("ID").setValue(Variant(id));
        tela->Q_NFeSelecionada->open();
    }
    // Reads the row from the database and not from the screen's datasets, so it shows what was
    // really stored. NULL and an empty text both come back as an empty string, so an empty result
    // means there is no value. The column name is pasted into the SQL and has to be a literal from
    // the test.
    std::string valor(long long id, const char* coluna) {
        const Variant v = banco.valor(std::string("SELECT ") + coluna +
                                          " FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                                      {Variant(id)});
        return v.isNull() ? std::string() : v.toString();
    }
    // The key as the row holds it now, which can differ from NotaCriada's chaveAcesso once a test
    // has updated the row.
    std::string chave(const NotaCriada& n) { return valor(*n.nfe, "CHAVE_ACESSO"); }
    // Copies the text of the progress log without its colours. A test that has to tell a red line
    // from others reads logLines() instead.
    std::vector<std::string> log() {
        const ui::Strings& s = tela->RichProgresso->lines();
        std::vector<std::string> r;
        for (int i = 0; i < s.count(); ++i) r.push_back(s[i]);
        return r;
    }
    // Keeps the message boxes and drops the other kinds of record. The records pile up through a
    // test, so a loop either compares from a remembered position or calls clearRecords() first.
    std::vector<std::string> avisos() {
        std::vector<std::string> r;
        for (const auto& rec : ui.records())
            if (rec.kind == ui::testing::Record::Kind::Message) r.push_back(rec.text);
        return r;
    }
    // Counts requests by exact path since the gateway started or since limpaRequisicoes(). Each
    // comparison adds 0 or 1.
    int pedidos(const std::string& caminho) {
        int n = 0;
        for (const RequisicaoRecebida& q : gateway.requisicoes()) n += q.caminho == caminho;
        return n;
    }
    // Goes straight to the facade, past the button and the check for a process without control.
    // The selection check still runs, as SelecaoRecusada shows by getting its warnings through
    // this call.
    void enviar() { envio->enviarNFeFacade(tela->Q_NFeSelecionada); }

    suitedb::testing::Fixture fx;
    ManagerEDocFalso gateway;
    // A null pointer means that no screen is open. The form is released with free(), not with
    // delete.
    TF_eDoc* tela = nullptr;
    std::unique_ptr<EDocEnvio::EnvioNFe> envio;
    int e_ = 0;
};

// The page's list shows the protocol the send wrote, with its authorisation
// date: the one the gateway gave (and the authorised XML carries).
TEST_F(EnvioNFe, NotaEnviadaMostraNaListaOProtocoloEADataDaAutorizacao) {
    const auto notas = abrir(1);
    const NotaCriada& n = notas[0];
    // The null before the send proves that the value compared at the end was put there by the
    // send.
    EXPECT_TRUE(tela->Q_NFe->fieldByName("PROTOCOLO").isNull());
    enviar();
    ASSERT_EQ(valor(*n.nfe, "SITUACAO"), "A");
    const auto doc = gateway.consulta(n.chaveAcesso);
    ASSERT_TRUE(doc.has_value());
    ASSERT_FALSE(doc->protocolo.empty());
    // Formats the date in SQL down to the second, because the list shows protocol and date joined
    // as one text, in the form "135260000000001 - 19/12/2026 08:30:00".
    const std::string data = banco
                                 .valor("SELECT TO_CHAR(DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS') FROM "
                                        "VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                                        {Variant(*n.nfe)})
                                 .toString();
    // The test does not reopen the list. The send itself has to leave it open with the new row
    // values, or PROTOCOLO would still be null here.
    ASSERT_TRUE(tela->Q_NFe->active());
    EXPECT_EQ(tela->Q_NFe->fieldByName("PROTOCOLO").asString(), doc->protocolo + " - " + data);
    EXPECT_NE(valor(*n.nfe, "ARQUIVO_NFE").find("<nProt>" + doc->protocolo + "</nProt>"), std::string::npos);
}

// The plain successful path with two notes. They travel in one batch, so there is a single POST,
// and each row must end with state, protocol, date, sender and XML all filled in.
TEST_F(EnvioNFe, DuasNotasAutorizadasGravamProtocoloDataUsuarioEXml) {
    const auto notas = abrir(2);
    enviar();
    for (const NotaCriada& n : notas) {
        EXPECT_EQ(valor(*n.nfe, "SITUACAO"), "A");
        EXPECT_FALSE(valor(*n.nfe, "NUMERO_PROTOCOLO").empty());
        EXPECT_FALSE(valor(*n.nfe, "DATA_AUTORIZACAO").empty());
        // The claim records the database user as the sender, so the expected value is asked of the
        // same connection instead of being written into the test.
        EXPECT_EQ(valor(*n.nfe, "USUARIO_TRANSMISSAO"), banco.valor("SELECT TRIM(USER) FROM DUAL").toString());
        EXPECT_NE(valor(*n.nfe, "ARQUIVO_NFE").find("</nfeProc>"), std::string::npos);
    }
    // The reply to the batch query already carries each note's XML. Fetching it again by key would
    // cost one more request for each note.
    EXPECT_EQ(pedidos("nfe/xml"), 0);
    const auto l = log();
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.front(), "Montando lote de envio NFe...");
    EXPECT_NE(std::find(l.begin(), l.end(), "Enviando Lote...aguardando retorno da SEFAZ"), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "Processando retorno..."), l.end());
    EXPECT_EQ(pedidos("nfe/envia"), 1);
}

TEST_F(EnvioNFe, RejeitadaDescartaEVoltaADigitacaoNaFormaNormal) {
    const auto notas = abrir(1);
    // Starts the note in form 5 so that the return to form 1 can be seen. With the note already in
    // form 1 the last check on the form would pass even if the send never touched it.
    banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 5 WHERE ID_NOTA_FISCAL = :1",
                  {Variant(*notas[0].nfe)});
    // The selection still holds the old FORMA_EMISSAO, so it is read again before the send.
    tela->Q_NFeSelecionada->close();
    tela->Q_NFeSelecionada->open();
    // Code 539 takes the ordinary rejection path: the document is discarded at the gateway and the
    // note may be typed again. Code 204, in DuplicidadeFicaEmProcessamentoSemDescarte, keeps the
    // note in processing instead, although both reasons speak of a duplicate.
    gateway.roteiro(chave(notas[0]), Roteiro{.resultado = Resultado::Rejeitada, .codigo = "539", .motivo = "Duplicada"});
    enviar();
    EXPECT_EQ(valor(*notas[0].nfe, "SITUACAO"), "D");
    EXPECT_EQ(valor(*notas[0].nfe, "FORMA_EMISSAO"), "1");
    EXPECT_EQ(pedidos("nfe/descarta"), 1);
}

// A denial is final for the note, so it must not fall back to typing as a rejection does. Both the
// G state and the denial date have to be on the row.
TEST_F(EnvioNFe, DenegadaPassaPeloPacote) {
    const auto notas = abrir(1);
    gateway.roteiro(chave(notas[0]), Roteiro{.resultado = Resultado::Denegada});
    enviar();
    EXPECT_EQ(valor(*notas[0].nfe, "SITUACAO"), "G");
    EXPECT_FALSE(valor(*notas[0].nfe, "DATA_DENEGACAO").empty());
}

TEST_F(EnvioNFe, NumeracaoAutomaticaRecusaSemMudarSituacao) {
    const auto notas = abrir(1);
    // With automatic numbering on, the gateway would number the document itself and the number and
    // key already on the note would no longer hold. The send asks about this before it claims a
    // note, so a refusal leaves the row in D and posts nothing.
    gateway.configuracao("nfe", "NumeroAutomatico=1");
    enviar();
    EXPECT_EQ(valor(*notas[0].nfe, "SITUACAO"), "D");
    EXPECT_EQ(pedidos("nfe/envia"), 0);
    const auto l = log();
    ASSERT_FALSE(l.empty());
    // Compared as a whole text, line breaks and indentation included, so a change of layout in the
    // message has to be repeated here.
    EXPECT_EQ(l.back(), "Atenção! Operação não permitida!\n    O ducumento NF-e está com numeração\n"
                        "      automática ativa no ManagerEdoc.");
}

TEST_F(EnvioNFe, ConexaoCortadaDepoisDoEnvioDeixaAsNotasEmProcessamento) {
    const auto notas = abrir(2);
    // The cut comes on the query that follows the POST, when the gateway already has the batch.
    // The outcome of the notes is then unknown, so they must stay in P: going back to D would let
    // the user send them twice.
    gateway.falha("nfe/consulta", Falha{.resposta = Resposta::ConexaoCortada});
    enviar();
    for (const NotaCriada& n : notas) {
        EXPECT_EQ(valor(*n.nfe, "SITUACAO"), "P");
        EXPECT_TRUE(valor(*n.nfe, "ARQUIVO_NFE").empty());
        EXPECT_TRUE(valor(*n.nfe, "NUMERO_PROTOCOLO").empty());
    }
    // The user is told something about the interruption, whatever its wording: the last line of
    // the log may not be blank.
    EXPECT_FALSE(log().back().empty());
}

constexpr const char* kSoDigitacao =
    "Atenção! Somente é permitido enviar NFe em Digitação!\n"
    "Utilize o botão resolver caso tenha NFe em Processamento.";
constexpr const char* kSoProcessamento =
    "Atenção! Somente é permitido resolver NFe em Processamento!\n"
    "Utilize o botão enviar caso tenha NFe em Digitação.";
// The blank before the closing quote, here and in the next constant, is part of the text.
// SelecaoRecusada compares whole strings, so trimming it breaks the test.
constexpr const char* kMotivo = "Atenção! Informe o motivo da Contingência para prosseguir! ";
constexpr const char* kVazia = "Atenção! Selecione uma nota para prosseguir! ";
constexpr const char* kMaximo = "Atenção! Envio não permitido, selecione no máximo 50 NFe´s";

// Each refusal shows its warnings in order, the checks going on after a
// failure; nothing reaches the gateway.
TEST_F(EnvioNFe, SelecaoRecusada) {
    // One refused selection with the exact warnings it must show. situacao applies to all notas of
    // the case, and operacao is "E" for send or "R" for resolve.
    struct Caso {
        const char* nome;
        int notas;
        const char* situacao;
        const char* operacao;
        bool contingencia;   // FS-DA on the mode selector, no reason
        bool vazia;
        std::vector<std::string> mensagens;
    };
    // The second case shows how the checks combine. Its 51 notes are in P under "E", yet the
    // warning about typing is absent: passing the limit skips the state check, while the
    // contingency reason is still asked for. In the last case the empty selection likewise gives
    // its own warning and then the one about the reason.
    const std::vector<Caso> casos = {
        {"51 notas", 51, "D", "E", false, false, {kMaximo}},
        {"51 notas em contingência", 51, "P", "E", true, false, {kMaximo, kMotivo}},
        {"uma em processamento", 1, "P", "E", false, false, {kSoDigitacao}},
        {"resolver uma em digitação", 1, "D", "R", false, false, {kSoProcessamento}},
        {"contingência sem motivo", 1, "D", "E", true, false, {kMotivo}},
        {"seleção vazia em contingência", 1, "D", "E", true, true, {kVazia, kMotivo}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        abrir(c.notas, c.situacao);
        if (c.contingencia) {
            tela->comboModo->setItemIndex(1);
            // Three blanks, not an empty text, because a reason made only of blanks has to count
            // as missing.
            tela->ComboBoxMotivoContingencia->setText("   ");
        }
        if (c.vazia) {
            tela->Q_NFeSelecionada->close();
            // No company has this code, so the query is open but without rows, which is the empty
            // selection the case needs.
            tela->Q_NFeSelecionada->paramByName("CODIGO_EMPRESA").setValue(Variant(-1));
            tela->Q_NFeSelecionada->open();
        }
        // Each expected box gets its answer beforehand, since the send waits on a box until it is
        // answered.
        for (const std::string& m : c.mensagens) ui.onMessage(m).answer(ui::mrOk);
        // Both counters run on from the earlier cases, so the comparison below starts at the
        // position remembered here.
        const std::size_t antes = avisos().size();
        const int enviosAntes = pedidos("nfe/envia");
        if (std::string(c.operacao) == "E") enviar();
        else EXPECT_FALSE(envio->validarSelecaoEnvio(c.operacao));
        const auto todos = avisos();
        // Comparing the two lists checks the order of the warnings and also that no further box
        // appeared.
        EXPECT_EQ(std::vector<std::string>(todos.begin() + static_cast<long>(antes), todos.end()), c.mensagens);
        EXPECT_EQ(pedidos("nfe/envia"), enviosAntes);
        tela->free();
        tela = nullptr;
        // The selection covers the whole company, so notes left behind would join the next case:
        // after the 51 of the first one, "uma em processamento" would hold 52 and fail on the
        // limit. The items go first because they refer to their note.
        banco.executa("DELETE FROM VELTA_NFE.ITEM_NOTA");
        banco.executa("DELETE FROM VELTA_NFE.NOTA_FISCAL");
    }
}

// The upper edge of the limit: 50 notes pass where 51 are refused in SelecaoRecusada. It calls the
// check alone, so nothing is sent.
TEST_F(EnvioNFe, CinquentaNotasPassam) {
    abrir(50);
    EXPECT_TRUE(envio->validarSelecaoEnvio("E"));
    EXPECT_TRUE(avisos().empty());
}

TEST_F(EnvioNFe, DuplicidadeFicaEmProcessamentoSemDescarte) {
    const auto notas = abrir(1);
    // A 204 says that the tax authority already knows this NF-e, so the note may be authorised
    // there. Discarding it or putting it back in typing would lose that, so it waits in P for the
    // resolve.
    gateway.roteiro(chave(notas[0]), Roteiro{.resultado = Resultado::Rejeitada, .codigo = "204",
                                             .motivo = "Rejeicao: DUPLICIDADE de NF-e"});
    enviar();
    EXPECT_EQ(valor(*notas[0].nfe, "SITUACAO"), "P");
    EXPECT_EQ(pedidos("nfe/descarta"), 0);
    // The log ends on the empty line, so no failure text was written after the result.
    EXPECT_EQ(log().back(), "");
}

// A key of the EPEC form (digit 35 is 4) that comes back in processing is
// discarded and sent alone once more; the re-send's own result stays.
TEST_F(EnvioNFe, EpecEmProcessamentoDescartadoEReenviadoUmaVez) {
    const auto notas = abrir(1);
    std::string k = chave(notas[0]);
    // Index 34 is digit 35 of the key, the one that carries the form of emission.
    k[34] = '4';
    // A note in the EPEC form keeps its form and key on the send (one in the
    // normal form would take the normal form's digit).
    banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = :1, FORMA_EMISSAO = 4 WHERE ID_NOTA_FISCAL = :2",
                  {Variant(k), Variant(*notas[0].nfe)});
    tela->Q_NFeSelecionada->close();
    tela->Q_NFeSelecionada->open();
    // The script belongs to the key and not to one request, so the re-send also comes back in
    // processing. That is the case where a careless re-send would repeat for ever; the counts
    // below allow one discard and two POSTs.
    gateway.roteiro(k, Roteiro{.resultado = Resultado::EmProcessamento});
    enviar();
    EXPECT_EQ(valor(*notas[0].nfe, "SITUACAO"), "P");
    EXPECT_EQ(pedidos("nfe/descarta"), 1);
    std::vector<std::string> corpos;
    for (const RequisicaoRecebida& q : gateway.requisicoes())
        if (q.caminho == "nfe/envia") corpos.push_back(q.campo("arquivo"));
    ASSERT_EQ(corpos.size(), 2u);
    // Only the single re-send carries ignorarmodo=true. The batch, which goes first, must not have
    // it.
    EXPECT_EQ(corpos[0].find("ignorarmodo=true"), std::string::npos);
    EXPECT_NE(corpos[1].find("ignorarmodo=true"), std::string::npos);
    const auto l = log();
    EXPECT_NE(std::find(l.begin(), l.end(), "Envio NFe..."), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "Enviando NFe...aguardando retorno da SEFAZ"), l.end());
}

// A reply line whose key is of a note outside the selection is skipped: that
// note keeps its state.
TEST_F(EnvioNFe, LinhaDeChaveNaoSelecionadaNaoMudaNada) {
    const auto notas = abrir(2);
    selecionaSo(*notas[0].nfe);
    // The batch the send will take is the sequence's next value.
    const long long lote = banco.valor("SELECT VELTA_NFE.SQ_NUMERO_LOTE.NEXTVAL FROM DUAL").toInt() + 1;
    ClienteEDoc::testing::DocumentoFalso outro;
    outro.tipo = "nfe";
    outro.chave = chave(notas[1]);
    outro.lote = std::to_string(lote);
    outro.numero = "99";
    outro.serie = "1";
    outro.situacao = "AUTORIZADA";
    outro.cstat = "100";
    outro.motivo = "Autorizado o uso da NF-e";
    outro.protocolo = "135000000000001";
    // The document sits in the gateway under the same batch number, so the reply to the batch
    // query holds a line for the selected note and one for notas[1], which is in the database but
    // not selected.
    gateway.documento(outro);
    enviar();
    EXPECT_EQ(valor(*notas[0].nfe, "SITUACAO"), "A");
    EXPECT_EQ(valor(*notas[1].nfe, "SITUACAO"), "D");
    EXPECT_TRUE(valor(*notas[1].nfe, "NUMERO_PROTOCOLO").empty());
    const auto l = log();
    // One result line in the log: the foreign document is not reported to the user either.
    EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("NFe: ", 0) == 0; }), 1);
}

// The XML of the batch line, else the gateway's nfe/xml; a gateway error
// there stores two blanks.
TEST_F(EnvioNFe, GravarXml) {
    const auto notas = abrir(1);
    // The cases run on the same note and each one overwrites the XML stored by the one before.
    struct Caso {
        const char* nome;
        std::string doLote;
        bool falhaXml;
        std::string esperado;   // "*" : the gateway's XML, not blank
    };
    const std::vector<Caso> casos = {
        {"da linha do lote", "<nfeProc>x</nfeProc>", false, "<nfeProc>x</nfeProc>"},
        {"erro do gateway", "", true, "  "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.falhaXml) gateway.falha("nfe/xml", Falha{.resposta = Resposta::Excecao});
        // Only the key and the XML are filled in. gravarXmlNFe is called directly, without the
        // check an authorisation goes through, so a text as short as the first case's is stored as
        // it stands.
        ClienteEDoc::TRetornoManager r;
        r.chaveAcesso = chave(notas[0]);
        r.xmlDestinatario = c.doLote;
        envio->gravarXmlNFe(static_cast<int>(*notas[0].nfe), r);
        EXPECT_EQ(valor(*notas[0].nfe, "ARQUIVO_NFE"), c.esperado);
    }
}

// A password that also stands in the reply (in the XML, the date, the key)
// changes nothing that is stored: the XML is kept byte for byte, the note is
// authorised, and only the log masks it.
TEST_F(EnvioNFe, SenhaPresenteNoRetornoNaoAlteraOQueSeGrava) {
    // The password is a function of the key because one case cuts it out of the note's own key,
    // which exists only after abrir() has created the note.
    struct Caso {
        const char* nome;
        std::function<std::string(const std::string& chave)> senha;
    };
    // The passwords are picked to collide with parts of the reply. The last one takes characters
    // 23 to 28 of the key, which are the series and the first three digits of the number. Masking
    // the reply before reading it would damage the XML, the date or the key.
    const std::vector<Caso> casos = {
        {"3 characters in the XML", [](const std::string&) { return std::string("Ped"); }},
        {"6 characters in the XML", [](const std::string&) { return std::string("Pedido"); }},
        {"the year of the date", [](const std::string&) { return std::string("2026"); }},
        {"digits of the key", [](const std::string& k) { return k.substr(22, 6); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (tela) tela->free();
        tela = nullptr;
        const auto notas = abrir(1);
        const std::string k = chave(notas[0]);
        const std::string senha = c.senha(k);
        // The password changes in three places: the parameters row, the gateway and, through
        // configurar, the client of the screen, which abrir() has already opened under the
        // previous password.
        banco.executa("UPDATE VELTA_NFE.PARAMETROS SET EDOC_SENHA = :1 WHERE CODIGO_EMPRESA = :2",
                      {Variant(senha), Variant(e_)});
        gateway.credenciais("GRUPO1", "edoc", senha);
        tela->cliente().configurar(e_, Variant());
        // Only this note: the earlier cases' notes are authorised by now.
        selecionaSo(*notas[0].nfe);
        ui.clearRecords();
        enviar();
        EXPECT_EQ(valor(*notas[0].nfe, "SITUACAO"), "A");
        const std::string protocolo = valor(*notas[0].nfe, "NUMERO_PROTOCOLO");
        EXPECT_FALSE(protocolo.empty());
        // The XML is compared whole. Its text "Pedido 12|3" contains the field delimiter, so this
        // also shows that a delimiter inside the XML does not cut the field.
        EXPECT_EQ(valor(*notas[0].nfe, "ARQUIVO_NFE"),
                  "<nfeProc versao=\"4.00\"><NFe><infNFe Id=\"NFe" + k +
                      "\"><infAdic>Pedido 12|3</infAdic></infNFe></NFe><protNFe><nProt>" + protocolo +
                      "</nProt></protNFe></nfeProc>");
        EXPECT_NE(valor(*notas[0].nfe, "DATA_AUTORIZACAO").find("2026"), std::string::npos);
        std::vector<std::string> textos = log();
        for (const std::string& a : avisos()) textos.push_back(a);
        // Without any text the loop below would pass without checking anything.
        ASSERT_FALSE(textos.empty());
        for (const std::string& t : textos) EXPECT_EQ(t.find(senha), std::string::npos) << t;
    }
}

// The claim that starts a send moves a note only from typing: a note another
// user took after this screen's list was read (or one authorised since) is
// left out with a red line naming it, nothing is sent for it and its row is
// left as that user left it.
TEST_F(EnvioNFe, NotaTomadaPorOutroUsuarioFicaForaDoLote) {
    // situacaoNoBanco is what the other user left on the row, and segundaNota adds a note that
    // nobody has taken, which must still go out.
    struct Caso {
        const char* nome;
        const char* situacaoNoBanco;   // of the first note, after the list was read
        bool segundaNota;
    };
    const Caso casos[] = {
        {"in processing by another user", "P", false},
        {"authorised since (a stale list)", "A", false},
        {"one of two taken", "P", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (tela) tela->free();
        tela = nullptr;
        // Moves the notes of earlier cases to another company code, for example from 1 to 1001, so
        // that the company-wide selection of this case does not find them.
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET CODIGO_EMPRESA = CODIGO_EMPRESA + 1000 WHERE CODIGO_EMPRESA = :1",
                      {Variant(e_)});
        const auto notas = abrir(c.segundaNota ? 2 : 1);
        // Runs after abrir() has read the list and is not followed by a reopen. The screen still
        // sees D and lets the selection pass, so the claim, which looks at the row itself, is what
        // has to stop the note.
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = :1, USUARIO_TRANSMISSAO = 'OUTRO' "
                      "WHERE ID_NOTA_FISCAL = :2",
                      {Variant(std::string(c.situacaoNoBanco)), Variant(*notas[0].nfe)});
        gateway.limpaRequisicoes();
        enviar();
        const std::string k0 = chave(notas[0]);
        // Looks for the key inside the bodies instead of counting requests, because in the case
        // with two notes there is a POST and it must carry the second note alone.
        int comAChave = 0;
        for (const RequisicaoRecebida& q : gateway.requisicoes())
            if (q.caminho == "nfe/envia" && q.corpo.find(k0) != std::string::npos) ++comAChave;
        EXPECT_EQ(comAChave, 0);
        EXPECT_EQ(valor(*notas[0].nfe, "SITUACAO"), c.situacaoNoBanco);
        EXPECT_EQ(valor(*notas[0].nfe, "USUARIO_TRANSMISSAO"), "OUTRO");
        const std::string linha = "NFe " + valor(*notas[0].nfe, "NUMERO_DOCUMENTO") +
                                  " não foi enviada: ela não está mais em digitação (outro usuário pode estar "
                                  "enviando-a).";
        // Needs the exact text and the red colour on the same line, so it reads logLines() and not
        // log().
        bool vermelha = false;
        for (const auto& x : tela->RichProgresso->logLines())
            vermelha = vermelha || (x.text == linha && x.color == ui::clRed);
        EXPECT_TRUE(vermelha) << linha;
        if (c.segundaNota) {
            EXPECT_EQ(pedidos("nfe/envia"), 1);
            EXPECT_EQ(valor(*notas[1].nfe, "SITUACAO"), "A");
        } else {
            EXPECT_EQ(pedidos("nfe/envia"), 0);
        }
    }
}

// The claim of a send moves a note only from typing, that of a cancellation
// only from authorised; any other state is left as it stands.
TEST_F(EnvioNFe, AssumirSoDoEstadoEsperado) {
    const auto notas = abrir(1);
    const long long id = *notas[0].nfe;
    // One attempt to claim: the state on the row, the state the claim expects, and whether it
    // should succeed.
    struct Caso {
        const char* situacao;
        const char* de;
        bool assume;
    };
    const Caso casos[] = {{"D", "D", true},  {"P", "D", false}, {"A", "D", false},
                          {"A", "A", true},  {"P", "A", false}, {"C", "A", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.situacao) + " from " + c.de);
        // Puts the row back before each case. The sender 'OUTRO' serves as a marker: if it is
        // still there afterwards, the claim wrote nothing.
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = :1, USUARIO_TRANSMISSAO = 'OUTRO' "
                      "WHERE ID_NOTA_FISCAL = :2",
                      {Variant(std::string(c.situacao)), Variant(id)});
        EXPECT_EQ(envio->assumirNFe(static_cast<int>(id), c.de), c.assume);
        EXPECT_EQ(valor(id, "SITUACAO"), c.assume ? "P" : c.situacao);
        // State and sender change together or not at all, so the marker must survive exactly when
        // the claim was refused.
        EXPECT_EQ(valor(id, "USUARIO_TRANSMISSAO") == "OUTRO", !c.assume);
    }
    // A note that does not exist changes no row.
    EXPECT_FALSE(envio->assumirNFe(987654, "D"));
}

TEST_F(EnvioNFe, RegraDaTransportadoraInterrompeOEnvio) {
    const auto notas = abrir(2);
    banco.executa("INSERT INTO VELTA_NFE.TRANSPORTADORA_BLOQUEADA (SEQUENCIAL_TRANSPORTADORA, MENSAGEM) "
                  "VALUES (77, 'Transportadora sem seguro')");
    // The blocked carrier is on the second note, so the first has already passed the rule and been
    // claimed when the send stops. That is why notas[0] is expected in P although no batch was
    // posted.
    banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_TRANSPORTADORA = 77 WHERE ID_NOTA_FISCAL = :1",
                  {Variant(*notas[1].nfe)});
    enviar();
    EXPECT_EQ(pedidos("nfe/envia"), 0);
    EXPECT_EQ(valor(*notas[0].nfe, "SITUACAO"), "P");
    const std::string ultima = log().back();
    // The last line opens with a fixed heading, and the reason under it is the MENSAGEM registered
    // for the carrier.
    EXPECT_EQ(ultima.rfind("Problemas na Validação\n", 0), 0u) << ultima;
    EXPECT_NE(ultima.find("Transportadora sem seguro"), std::string::npos);
}

// A line whose application fails ends the send: the lines after it are not
// applied and the failure goes to the log in red.
TEST_F(EnvioNFe, LinhaQueFalhaEncerraOEnvio) {
    const auto notas = abrir(2);
    // The rejection is what makes the send ask for a discard, and the next line makes that discard
    // fail. The return to D depends on the discard, so the note remains in P.
    gateway.roteiro(chave(notas[0]), Roteiro{.resultado = Resultado::Rejeitada, .codigo = "539", .motivo = "Erro"});
    gateway.falha("nfe/descarta", Falha{.resposta = Resposta::Excecao, .texto = "Sem documento"});
    enviar();
    EXPECT_EQ(valor(*notas[0].nfe, "SITUACAO"), "P");
    // The gateway has no script against the second note, but its line comes after the failed one
    // and is never applied, so it also waits in P for the resolve.
    EXPECT_EQ(valor(*notas[1].nfe, "SITUACAO"), "P");
    const std::string ultima = log().back();
    EXPECT_EQ(ultima.rfind("Problemas ao descartar NFe do Manager e-Doc!", 0), 0u) << ultima;
    EXPECT_NE(ultima.find("Sem documento"), std::string::npos);
}

TEST_F(EnvioNFe, OrdemDeCompraRecusaEntradaEDevolucaoJuntas) {
    const auto notas = abrir(2);
    // The fixture's notes are incoming ones; the second becomes the return note.
    banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET TIPO_DOCUMENTO = 1 WHERE ID_NOTA_FISCAL = :1",
                  {Variant(*notas[1].nfe)});
    tela->Q_NFeSelecionada->close();
    tela->Q_NFeSelecionada->open();
    // The refusal belongs to the purchase-order page, so its tab is shown before the batch is
    // called.
    tela->TabSheetOrdemCompra->setTabVisible(true);
    ui.onMessage("Por favor, selecione e envie primeiro a Nota de Entrada e depois a Nota de Devolução!")
        .answer(ui::mrOk);
    ClienteEDoc::TRetornoManager ultimo;
    // Calls the batch directly, past the selection check. The mixture of note types is therefore
    // refused in the batch itself, and before the first claim, since both notes are still in D.
    envio->enviarLoteNFe(*tela->Q_NFeSelecionada, ultimo);
    EXPECT_EQ(pedidos("nfe/envia"), 0);
    for (const NotaCriada& n : notas) EXPECT_EQ(valor(*n.nfe, "SITUACAO"), "D");
}

// The screen's send button: refused without control, else the send runs
// with the buttons off and they come back on.
TEST_F(EnvioNFe, BotaoEnviar) {
    const auto notas = abrir(1);
    // The returned sender can be dropped here because the functions stored on the screen hold
    // their own shared pointer to it.
    EDocEnvio::ligarEnvio(*tela);
    tela->FSemControle = true;
    ui.onMessage("Atenção! \"Não poder ser efetuado o Envio do Documento Fiscal\"! Processo sem Controle.")
        .answer(ui::mrOk);
    tela->btnEnvia->click();
    EXPECT_EQ(pedidos("nfe/envia"), 0);
    tela->FSemControle = false;
    bool desligado = false;
    tela->RichProgresso->lines();
    // A second sender with a short text builder, called directly below. The screen's button stays
    // bound to the one made by ligarEnvio.
    envio = std::make_unique<EDocEnvio::EnvioNFe>(*tela);
    envio->ganchos.gerarTX2 = [this, &desligado](ClienteEDoc::TNFe& nfe) {
        // The builder runs in the middle of the send, which is the one moment when the test can
        // see whether the button is off.
        desligado = !tela->btnEnvia->enabled();
        nfe.NFe = {"INCLUIR", "Id_A03=NFe" + valor(nfe.id_nota, "CHAVE_ACESSO"), "SALVAR"};
    };
    envio->btnEnviaClick();
    EXPECT_TRUE(desligado);
    EXPECT_TRUE(tela->btnEnvia->enabled());
    EXPECT_EQ(pedidos("nfe/envia"), 1);
}

// "Reenvia Email" on the shipping-list page, as the screen binds it: after
// the note's own e-mail, the carrier's message queued in VELTA.NOTIFICACAO and
// the customer's expedition file looked at (here a layout not active, told
// in red); on the NF-e page neither runs.
TEST_F(EnvioNFe, ReenvioNoRomaneioAvisaATransportadoraEPassaPelaExpedicao) {
    const auto notas = abrir(1, "A");
    const long long id = *notas[0].nfe;
    banco.executa("UPDATE VELTA_FIS.EMPRESA SET MAIL_FATURAMENTO_SAIDA = 'faturamento@modelo.test' "
                  "WHERE CODIGO_EMPRESA = :1",
                  {Variant(e_)});
    // The template of the carrier's message. The tag in its subject is replaced by the shipping
    // list's number, so list 41 gives "Romaneio 41" in the queued message.
    banco.executa("INSERT INTO VELTA.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) "
                  "VALUES (80, 3, 'Romaneio <sequencial_romaneio>', 'Notas:' || CHR(13) || CHR(10) || "
                  "'<lista_dados_notas>')");
    const long long entidade = fx.entidade({.nome = "TRANSPORTES RAPIDOS", .emailsFaturamento = {}});
    // The address the carrier's message must reach. The entity was created without billing
    // addresses, so finding a message for it shows that this row was used.
    banco.executa("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                  "VALUES (VELTA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, :1, 'CO', 'coleta@rapidos.test')",
                  {Variant(entidade)});
    // Links the carrier to its entity and to template 80, and turns its e-mail on. The note
    // receives carrier 501 in the update that follows.
    banco.executa("INSERT INTO VELTA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, ID_ENTIDADE, RAZAO_SOCIAL, "
                  "ENVIAR_EMAIL_TRANSPORTADORA, ID_AUTO_TEXTO) VALUES (501, :1, 'TRANSPORTES RAPIDOS', 1, 80)",
                  {Variant(entidade)});
    banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_TRANSPORTADORA = 501 WHERE ID_NOTA_FISCAL = :1",
                  {Variant(id)});
    // The shipping list is reached through the order: note, outgoing note, order 7001, list 41.
    // Without the NOTA_SAIDA row inserted next, the note would have no list to be reported under.
    banco.executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, "
                  "SEQUENCIAL_ROMANEIO) VALUES (7001, 7001, :1, 41)",
                  {Variant(e_)});
    banco.executa("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                  "DATA_SAIDA, SEQUENCIAL_PEDIDO, VALOR_TOTAL, ID_NOTA_FISCAL) "
                  "SELECT VELTA_MAT.SQ_NOTA_SAIDA.NEXTVAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, DATA_EMISSAO, "
                  "7001, VALOR_TOTAL, ID_NOTA_FISCAL FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                  {Variant(id)});
    // The customer's expedition layout, not active.
    const Variant destino(fx.entidade({.nome = "CLIENTE DO ROMANEIO"}));
    banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET ID_ENTIDADE_DEST = :1 WHERE ID_NOTA_FISCAL = :2",
                  {destino, Variant(id)});
    // ATIVO is 0, so the expedition step stops with a line in the log and produces no file. That
    // line is enough to prove that the step ran.
    banco.executa("INSERT INTO VELTA_VEN.LAYOUT_ARQUIVO_EXP_REC (ID_LAYOUT_ARQUIVO_EXP_REC, DESCRICAO, ATIVO, "
                  "EXPEDICAO, FORMATO) VALUES (61, 'LAYOUT TESTE', 0, 1, 'P')");
    banco.executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, "
                  "ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, ID_LAYOUT_ARQUIVO_EXP_REC) VALUES (961, :1, 'CLIENTE', 1, 61)",
                  {destino});
    const std::string expedicao = "Arquivo Expedição não enviado porque o Layout 61 parametrizado nas Preferências "
                                  "do Cliente " + std::to_string(destino.toInt()) + " não está Ativo.";
    EDocEnvio::ligarEnvio(*tela);
    tela->Q_NFeSelecionada->close();
    // Puts back the screen's own statement in place of the one from abrir(), because the resend is
    // tested here as the screen really runs it.
    tela->Q_NFeSelecionada->setSql(SQL_eDoc_NFeSelecionada);
    const auto transportadora = [this] {
        return banco.conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO WHERE TIPO = 'E' "
                           "AND DESTINATARIO = 'coleta@rapidos.test'");
    };
    const auto noLog = [this](const std::string& linha) {
        const auto l = log();
        return std::find(l.begin(), l.end(), linha) != l.end();
    };
    ui.onMessageContaining("").answer(ui::mrYes).always();
    ui.setReportUnused(false);
    // The NF-e page: the note's e-mail only.
    tela->btnReenvia->click();
    // The first press happens on the NF-e page, so a message or an expedition line found later can
    // only come from the second press.
    EXPECT_EQ(transportadora(), 0);
    EXPECT_FALSE(noLog(expedicao));
    // The shipping-list page, the note marked.
    db::Query& lista = *tela->paginaRomaneio().Q_Romaneio;
    lista.close();
    // Gives the page's list a single row with SEL at 1, which is how the page knows that a note is
    // marked.
    lista.setSql("SELECT NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO, NF.SITUACAO, NF.CODIGO_EMPRESA, "
                 "'Não' REENTREGA, 1 SEL FROM VELTA_NFE.NOTA_FISCAL NF WHERE NF.ID_NOTA_FISCAL = " +
                 std::to_string(id));
    lista.open();
    tela->TabSheetRomaneio->setTabVisible(true);
    tela->PageControl1->setActivePage(tela->TabSheetRomaneio);
    tela->btnReenvia->click();
    EXPECT_EQ(transportadora(), 1);
    EXPECT_EQ(banco.valor("SELECT ASSUNTO FROM VELTA.NOTIFICACAO WHERE DESTINATARIO = 'coleta@rapidos.test'")
                  .toString(),
              "Romaneio 41");
    EXPECT_TRUE(noLog("E-mail do Romaneio (41) enviado para Transportadora (501)."));
    EXPECT_TRUE(noLog(expedicao));
}

// A note of the Normal form takes the selector's contingency form and the
// reason typed on the screen.
TEST_F(EnvioNFe, FormaDoSeletorEJustificativaNaNota) {
    const auto notas = abrir(1);
    // Index 1 of the selector stands for form 5, the value expected on the row. The reason has to
    // be filled in as well, since a blank one makes the selection check refuse the send.
    tela->comboModo->setItemIndex(1);
    tela->ComboBoxMotivoContingencia->setText("Falha na SEFAZ");
    enviar();
    EXPECT_EQ(valor(*notas[0].nfe, "FORMA_EMISSAO"), "5");
    EXPECT_EQ(valor(*notas[0].nfe, "JUSTIFICATIVA_CONTINGENCIA"), "Falha na SEFAZ");
    const auto l = log();
    const std::string linha = "NFe " + valor(*notas[0].nfe, "NUMERO_DOCUMENTO") + " adicionado ao lote.";
    EXPECT_NE(std::find(l.begin(), l.end(), linha), l.end());
}

// Number, series and key are refreshed in the cached selection only.
TEST_F(EnvioNFe, NumeracaoAtualizadaNaSelecao) {
    const auto notas = abrir(1);
    // Changes the row behind the open selection, which is not reopened. The new number and series
    // can only get there through atualizarNumeracaoSelecao.
    banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET NUMERO_DOCUMENTO = 4321, SERIE = '7' WHERE ID_NOTA_FISCAL = :1",
                  {Variant(*notas[0].nfe)});
    envio->atualizarNumeracaoSelecao(*tela->Q_NFeSelecionada);
    EXPECT_EQ(tela->Q_NFeSelecionada->fieldByName("NUMERO_DOCUMENTO").value().toInt(), 4321);
    EXPECT_EQ(tela->Q_NFeSelecionada->fieldByName("SERIE").value().toString(), "7");
}

// With the environment label still empty (no status query yet), the builder
// takes the environment of the gateway's NFC-e status: the screen asks it
// once, whatever the number of notes built.
TEST_F(EnvioNFe, AmbienteDoStatusNFCePerguntadoUmaVezPorTela) {
    fx.vigenciasNotasTecnicasNFe();
    // The notes are only built and never posted in this test, so the gateway's check for required
    // fields plays no part.
    gateway.exigeCamposObrigatoriosNFe(false);
    std::vector<long long> ids;
    for (int i = 0; i < 38; ++i) ids.push_back(fx.nfe({.empresa = e_, .situacao = "D"}).id);
    ui::application().createForm(F_eDoc);
    tela = F_eDoc;
    ASSERT_TRUE(tela->preparaNFe(static_cast<int>(ids.front())));
    // An empty label is what forces the builder to ask the gateway. With a caption in place the
    // question would not be needed and the count below would prove nothing.
    tela->lblAmbiente->setCaption("");
    // Drops the requests made while the screen was opening, so that only those of the 38 builds
    // are counted.
    gateway.limpaRequisicoes();
    for (long long id : ids) {
        ClienteEDoc::TNFe nfe;
        nfe.id_nota = static_cast<int>(id);
        EDocNFe::TelaNFeEDoc doEnvio(*tela);   // one a note, as the send makes them
        EDocNFe::gerarTX2NFe(nfe, doEnvio, framework::kConexaoModulo);
        EXPECT_EQ(std::count(nfe.NFe.begin(), nfe.NFe.end(), "SALVAR"), 1) << id;
    }
    // The answer is kept on the screen, in ambienteStatusNFCe. Kept in the TelaNFeEDoc object,
    // which is new for each note, it would be asked 38 times.
    EXPECT_EQ(pedidos("nfce/status"), 1);
    ASSERT_TRUE(tela->ambienteStatusNFCe.has_value());
    EXPECT_FALSE(tela->ambienteStatusNFCe->empty());
}

TEST_F(EnvioNFe, LinhaDoRetornoNasQuatroFormas) {
    abrir(1);
    struct Caso {
        const char* situacao;
        const char* forma;
        std::string linha;
    };
    // States A and C, and P in the EPEC form, show only the description. D and the unknown state X
    // put the return code before it.
    const std::vector<Caso> casos = {
        {"A", "Normal", "NFe: 12 : Autorizado"},
        {"P", "EPEC", "NFe: 12 : Autorizado"},
        {"C", "Normal", "NFe: 12 : Autorizado"},
        {"D", "Normal", "NFe: 12 : Código 539  Autorizado"},
        {"X", "Normal", "NFe: 12 : Código 539  Autorizado"},
    };
    for (const Caso& c : casos) {
        ClienteEDoc::TRetornoManager r;
        r.situacao = c.situacao;
        r.descricaoFormaEmissao = c.forma;
        r.numero_documento = "12";
        // The blanks around the code are trimmed: " 539 " is shown as "Código 539", followed by
        // two blanks and the description.
        r.codigoRetorno = " 539 ";
        r.descricaoRetorno = "Autorizado";
        envio->exibirRetornoNFe(r, "NFe");
        EXPECT_EQ(log().back(), c.linha) << c.situacao;
    }
}

// A batch reply is applied only when its fields stand where the field list
// puts them and an authorisation carries its whole XML, protocol and date:
// otherwise the note stays in processing with a red line naming it.
class EnvioNFeRetornoComoDado : public EnvioNFe {
protected:
    // The parts of a reply line that the cases vary; the defaults give a line that is accepted.
    struct Linha {
        std::string email;
        std::string xml = "*";   // "*": the authorised XML of the note's key
        std::string data = "19/12/2026 08:30:00";
    };
    // The smallest XML that passes as the authorised NF-e of key k. Its protocol is the one
    // linha() puts in the first field, and its text holds a delimiter on purpose.
    std::string xmlDe(const std::string& k) const {
        return "<nfeProc versao=\"4.00\"><NFe><infNFe Id=\"NFe" + k + "\"><infAdic>Pedido 12|3</infAdic></infNFe>"
               "</NFe><protNFe><nProt>135260000000001</nProt></protNFe></nfeProc>";
    }
    // Builds a line of 13 fields: protocol first, key second, status fifth, e-mail seventh, date
    // ninth, number tenth and XML last. With an empty xml the last field is still there, only
    // without content, which is different from a line cut before its delimiter.
    std::string linha(const NotaCriada& n, const Linha& l) {
        const std::string k = chave(n);
        const std::string xml = l.xml == "*" ? xmlDe(k) : l.xml;
        return "135260000000001|" + k + "|100|Autorizado o uso da NF-e|AUTORIZADA|1|" + l.email + "||" + l.data +
               "|" + valor(*n.nfe, "NUMERO_DOCUMENTO") + "|1||" + (xml.empty() ? "" : "<![CDATA[" + xml + "]]>");
    }
    // Replaces one reply to nfe/consulta and no more. The POST is handled as usual, so the gateway
    // has the true result and gives it to the next query.
    void responde(const std::string& texto) {
        gateway.falha("nfe/consulta", Falha{.resposta = Resposta::ComoDada, .texto = texto, .vezes = 1});
    }
    // Recognises the line by the note's number and by its wording. The colour is not compared.
    bool linhaVermelhaDe(const NotaCriada& n) {
        const std::string inicio = "NFe: " + valor(*n.nfe, "NUMERO_DOCUMENTO") + " : ";
        for (const std::string& s : log())
            if (s.rfind(inicio, 0) == 0 && s.find("permanece em processamento") != std::string::npos) return true;
        return false;
    }
};

TEST_F(EnvioNFeRetornoComoDado, CortesEDelimitadoresDeixamANotaEmProcessamento) {
    // autorizada is the expected outcome; when it is false the row must be left without date,
    // protocol and XML.
    struct Caso {
        std::string nome;
        // The reply from the whole line of the note.
        std::function<std::string(const std::string& inteira, const NotaCriada&)> resposta;
        bool autorizada;
        bool xmlDoGateway = false;   // stored XML is the gateway's (fetched by key)
    };
    auto corte = [](std::size_t menos) {
        // Drops the given number of characters from the end. The line ends in "</nfeProc>]]>", 13
        // characters: dropping 3 or 1 leaves the XML whole and it is accepted, dropping 5 leaves
        // "</nfePro" and dropping 13 removes the closing tag, so both are refused.
        return [menos](const std::string& l, const NotaCriada&) { return l.substr(0, l.size() - menos); };
    };
    auto dentroDoXml = [this](std::size_t n) {
        return [this, n](const std::string& l, const NotaCriada&) {
            // The CDATA opening is 9 characters long, so this keeps it and the first n characters
            // of the XML. With n at 12 the line ends inside the root tag, at "<nfeProc ver".
            return l.substr(0, l.find("<![CDATA[") + 9 + n);
        };
    };
    // The cases go from a whole line through cuts nearer and nearer to its start, then to lines of
    // full length with wrong contents. Only a line whose XML is complete is applied, apart from
    // the last case, where the XML field is present but empty and the gateway supplies the
    // document by key.
    std::vector<Caso> casos = {
        {"inteira, CR LF", [](const std::string& l, const NotaCriada&) { return l + "\r\n"; }, true},
        {"sem o fecho do CDATA", corte(3), true},
        {"sem o último colchete", corte(1), true},
        {"cortada no fecho do nfeProc", corte(5), false},
        {"cortada antes do fecho do nfeProc", corte(13), false},
        {"cortada na abertura do CDATA", dentroDoXml(0), false},
        {"cortada dentro do CDATA", [](const std::string& l, const NotaCriada&) {
             return l.substr(0, l.find("<![CDATA[") + 4); }, false},
        {"cortada no primeiro caractere do XML", dentroDoXml(1), false},
        {"cortada dentro da tag raiz", dentroDoXml(12), false},
        {"cortada no meio do XML", [](const std::string& l, const NotaCriada&) {
             return l.substr(0, l.find("Pedido 12|")); }, false},
        {"cortada antes do campo XML", [](const std::string& l, const NotaCriada&) {
             // Cuts the delimiter together with the XML, leaving 12 fields. This counts as a
             // broken line, unlike the empty thirteenth field of the last case.
             return l.substr(0, l.find("|<![CDATA[")); }, false},
        {"cortada na situação", [](const std::string& l, const NotaCriada&) {
             // Leaves "AUTO" as the status. The search skips the description before it because
             // that one is not in capitals.
             return l.substr(0, l.find("AUTORIZADA") + 4); }, false},
        {"cortada na chave", [](const std::string& l, const NotaCriada&) { return l.substr(0, 30); }, false},
        {"resposta vazia", [](const std::string&, const NotaCriada&) { return std::string(); }, false},
        {"delimitador no e-mail",
         [this](const std::string&, const NotaCriada& n) {
             // The delimiter between the two addresses makes 14 fields and moves the date from the
             // ninth to the tenth. Read by position, the values after the e-mail would be wrong.
             return linha(n, {.email = "fiscal@cliente.com.br|compras@cliente.com.br"}) + "\r\n";
         },
         false},
        {"XML de outra chave",
         [this](const std::string&, const NotaCriada& n) {
             // A well-formed authorised XML, but of another NF-e. Without the comparison of keys
             // it would be stored on this note.
             return linha(n, {.xml = xmlDe("35261299999999000199550010000009991000009990")});
         },
         false},
        {"XML sem a autorização",
         [this](const std::string&, const NotaCriada& n) {
             return linha(n, {.xml = "<nfeProc versao=\"4.00\"><NFe><infNFe Id=\"NFe" + chave(n) +
                                     "\"/></NFe></nfeProc>"});
         },
         false},
        {"sem data de autorização",
         [this](const std::string&, const NotaCriada& n) { return linha(n, {.data = ""}); }, false},
        {"sem XML na linha: o do gateway pela chave",
         [this](const std::string&, const NotaCriada& n) { return linha(n, {.xml = ""}); }, true, true},
    };
    const auto notas = abrir(1);
    const NotaCriada& n = notas[0];
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // All cases share one note, so each begins by clearing what the one before may have
        // written. The selection is then reopened to show D again.
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'D', DATA_AUTORIZACAO = NULL, "
                      "NUMERO_PROTOCOLO = NULL, ARQUIVO_NFE = NULL WHERE ID_NOTA_FISCAL = :1",
                      {Variant(*n.nfe)});
        tela->Q_NFeSelecionada->close();
        tela->Q_NFeSelecionada->open();
        const std::string inteira = linha(n, {});
        responde(c.resposta(inteira, n));
        enviar();
        EXPECT_EQ(valor(*n.nfe, "SITUACAO"), c.autorizada ? "A" : "P");
        EXPECT_EQ(valor(*n.nfe, "DATA_AUTORIZACAO").empty(), !c.autorizada);
        EXPECT_EQ(valor(*n.nfe, "NUMERO_PROTOCOLO").empty(), !c.autorizada);
        const std::string xml = valor(*n.nfe, "ARQUIVO_NFE");
        // A refused reply stores nothing, not even the part of the XML that arrived. For the XML
        // fetched by key the contents are the gateway's own, so it is checked by
        // ConfereXmlNFeAutorizada, whose empty answer means no objection.
        if (!c.autorizada) EXPECT_EQ(xml, "");
        else if (c.xmlDoGateway) EXPECT_TRUE(ClienteEDoc::ConfereXmlNFeAutorizada(xml, chave(n)).empty()) << xml;
        else EXPECT_EQ(xml, xmlDe(chave(n)));
        EXPECT_EQ(linhaVermelhaDe(n), !c.autorizada);
    }
}

// The single re-send reads its reply the same way.
TEST_F(EnvioNFeRetornoComoDado, ReenvioUnicoComRetornoCortadoFicaEmProcessamento) {
    const auto notas = abrir(1);
    const NotaCriada& n = notas[0];
    const std::string inteira = linha(n, {});
    // Twenty characters less removes "]]>", the closing nfeProc tag and part of the one before it,
    // so the XML ends at "</p".
    responde(inteira.substr(0, inteira.size() - 20));
    ClienteEDoc::TRetornoManager r;
    envio->enviarNFeUnica(static_cast<int>(*n.nfe), chave(n), r);
    // The caller's result is changed to P as well, so code that goes on with it does not treat the
    // note as authorised.
    EXPECT_EQ(r.situacao, "P");
    EXPECT_EQ(valor(*n.nfe, "SITUACAO"), "P");
    EXPECT_TRUE(valor(*n.nfe, "ARQUIVO_NFE").empty());
    EXPECT_TRUE(linhaVermelhaDe(n));
}

// The resolve reads the note by its key afterwards and finishes it.
TEST_F(EnvioNFeRetornoComoDado, ConsultaPelaChaveConcluiADeixadaEmProcessamento) {
    const auto notas = abrir(1);
    const NotaCriada& n = notas[0];
    // The broken reply serves the batch query only. The POST was accepted, so the query by key
    // further down gets the gateway's own correct line.
    responde(linha(n, {.email = "fiscal@cliente.com.br|compras@cliente.com.br"}));
    enviar();
    ASSERT_EQ(valor(*n.nfe, "SITUACAO"), "P");
    ClienteEDoc::TRetornoManager r;
    // Does by hand what the resolve does for one note: it asks the gateway by key, then applies
    // the result with the EPEC re-send turned off.
    tela->cliente().tratarRetornoManager(static_cast<int>(*n.nfe), chave(n), r, true, "Normal", "");
    envio->atualizarSituacaoNFe(r, false);
    EXPECT_EQ(valor(*n.nfe, "SITUACAO"), "A");
    EXPECT_FALSE(valor(*n.nfe, "DATA_AUTORIZACAO").empty());
    EXPECT_TRUE(ClienteEDoc::ConfereXmlNFeAutorizada(valor(*n.nfe, "ARQUIVO_NFE"), chave(n)).empty());
}

// A note of a new demo database, built by the NF-e builder itself and sent
// with the screen's send button: the gateway receives every group a real one
// requires, and (strict as it is) authorises it.
TEST(EnvioNFeDemo, NotaDoDemoPeloBotaoEnviarChegaCompleta) {
    ClienteEDoc::testing::DemoComGateway ambiente("30/06/2099 23:59:59",
                                                  suitedb::testing::opcoesDemoPequena("envio-demo"));
    ManagerEDocFalso& gateway = ambiente.gateway;
    ui::testing::ScriptedBackend ui;
    // The first column of the first row, or a null Variant when the query finds nothing, which the
    // assertion on id relies on.
    auto valor = [&](const std::string& sql) {
        auto q = framework::ConsultaModulo(sql);
        q->open();
        return q->isEmpty() ? Variant() : q->field(0).value();
    };
    // A note the company issues, in typing, with items.
    const Variant id = valor(
        "SELECT MIN(NF.ID_NOTA_FISCAL) FROM VELTA_NFE.NOTA_FISCAL NF WHERE NF.SITUACAO = 'D' AND NF.EMITENTE = 1 "
        "AND EXISTS (SELECT 1 FROM VELTA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL)");
    ASSERT_FALSE(id.isNull());

    ui::application().createForm(F_eDoc);
    TF_eDoc* tela = F_eDoc;
    ASSERT_TRUE(tela->preparaNFe(static_cast<int>(id.toDouble())));
    // No hook for the text is given, so the send uses the real NF-e builder. That builder is the
    // subject of this test, unlike in the fixture above.
    EDocEnvio::ligarEnvio(*tela);
    tela->btnEnvia->click();

    // The log is collected only to explain a failure; the assertions print it.
    std::string registro;
    for (int i = 0; i < tela->RichProgresso->lines().count(); ++i) registro += tela->RichProgresso->lines()[i] + "\n";
    std::string texto;
    for (const RequisicaoRecebida& q : gateway.requisicoes())
        if (q.caminho == "nfe/envia") texto = q.campo("arquivo");
    ASSERT_FALSE(texto.empty()) << registro;
    std::vector<std::string> linhas;
    // Splits the text at CR LF without needing one at the end. For "A=1\r\nB=2", 8 characters
    // long, i takes the values 0 and 5 and then 10, which ends the loop.
    for (std::size_t i = 0, p; i < texto.size(); i = p + 2) {
        p = texto.find("\r\n", i);
        if (p == std::string::npos) p = texto.size();
        linhas.push_back(texto.substr(i, p - i));
    }
    // Gives the first line that starts with the name and an equals sign, so a name that is only
    // the beginning of another does not match. A missing field is nullopt and an empty one is an
    // empty text.
    auto valorDe = [](const std::vector<std::string>& ls, const std::string& nome) -> std::optional<std::string> {
        for (const auto& l : ls)
            if (l.rfind(nome + "=", 0) == 0) return l.substr(nome.size() + 1);
        return std::nullopt;
    };
    auto exige = [&](const std::vector<std::string>& ls, const std::vector<std::string>& nomes) {
        for (const auto& n : nomes) {
            const auto v = valorDe(ls, n);
            EXPECT_TRUE(v && !v->empty()) << n << "\n" << texto;
        }
    };
    // For groups where the layout accepts one of several fields, such as CNPJ or CPF: one of them
    // filled in is enough.
    auto algum = [&](const std::vector<std::string>& ls, const std::vector<std::string>& nomes) {
        return std::any_of(nomes.begin(), nomes.end(), [&](const std::string& n) {
            const auto v = valorDe(ls, n);
            return v && !v->empty();
        });
    };
    // Identification, emitter, recipient with its address, totals, carrier, payment.
    exige(linhas, {"versao_A02", "ID_A03", "cUF_B02", "cNF_B03", "natOp_B04", "mod_B06", "serie_B07", "nNF_B08",
                   "dhEmi_B09", "tpNF_B11", "idDest_B11a", "cMunFG_B12", "tpImp_B21", "tpEmis_B22", "cDV_B23",
                   "tpAmb_B24", "finNFe_B25", "indFinal_B25a", "indPres_B25b", "procEmi_B26", "verProc_B27",
                   "xNome_C03", "xLgr_C06", "nro_C07", "xBairro_C09", "cMun_C10", "xMun_C11", "UF_C12", "CEP_C13",
                   "IE_C17", "CRT_C21", "xNome_E04", "xLgr_E06", "nro_E07", "xBairro_E09", "cMun_E10", "xMun_E11",
                   "UF_E12", "cPais_E14", "xPais_E15", "indIEDest_E16a", "vBC_W03", "vICMS_W04", "vProd_W07",
                   "vNF_W16", "modFrete_X02", "TPAG_YA02", "VPAG_YA03"});
    EXPECT_TRUE(algum(linhas, {"CNPJ_C02", "CPF_C02a"}));
    EXPECT_TRUE(algum(linhas, {"CNPJ_E02", "CPF_E03", "idEstrangeiro_E03a"}));
    const std::string dhEmi = valorDe(linhas, "dhEmi_B09").value_or("");
    // Ten characters of date, the T, eight of time and six of offset make 25. A value without its
    // offset would have 19.
    EXPECT_EQ(dhEmi.size(), 25u) << dhEmi;   // 2026-12-17T10:30:00-03:00
    EXPECT_EQ(dhEmi.substr(10, 1), "T") << dhEmi;
    // The first two digits of an IBGE city code are its state's code. The two fallbacks differ, so
    // the check fails when both fields are missing.
    EXPECT_EQ(valorDe(linhas, "cMunFG_B12").value_or("").substr(0, 2), valorDe(linhas, "cUF_B02").value_or("-"));
    // One document, each item with its product, taxes and situation, the payment in its group.
    EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "INCLUIR"), 1);
    EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "SALVAR"), 1);
    EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "INCLUIRPARTE=YA"), 1);
    const auto itens = static_cast<int>(std::count(linhas.begin(), linhas.end(), "INCLUIRITEM"));
    EXPECT_EQ(itens, static_cast<int>(valor("SELECT COUNT(*) FROM VELTA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = " +
                                            id.toString()).toDouble()));
    // Each slice runs from INCLUIRITEM to the next SALVARITEM, so a field missing in one item is
    // not covered by the same field in another. The increment steps past the opening line so that
    // the search moves on.
    for (auto i = linhas.begin(); (i = std::find(i, linhas.end(), "INCLUIRITEM")) != linhas.end(); ++i) {
        const auto fim = std::find(i, linhas.end(), "SALVARITEM");
        ASSERT_NE(fim, linhas.end());
        const std::vector<std::string> item(i, fim);
        exige(item, {"nItem_H02", "cProd_I02", "cEAN_I03", "xProd_I04", "NCM_I05", "CFOP_I08", "uCom_I09",
                     "qCom_I10", "vUnCom_I10a", "vProd_I11", "cEANTrib_I12", "uTrib_I13", "qTrib_I14",
                     "vUnTrib_I14a", "indTot_I17b", "orig_N11", "CST_Q06", "CST_S06"});
        EXPECT_TRUE(algum(item, {"CST_N12", "CSOSN_N12a"})) << texto;
    }
    // The gateway keeps its check for required fields here, so the A state is a second proof that
    // the text is complete.
    EXPECT_EQ(valor("SELECT SITUACAO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = " + id.toString()).toString(),
              "A")
        << registro;
    tela->free();
}

// ---- Two processes sending one note -------------------------------------------------------------

namespace fs = std::filesystem;

// The processes have no other channel than files in a shared folder, so waiting means looking
// every 5 ms. A limit of 120000 gives 24000 looks, about two minutes, and then a last one. False
// means the file never came.
bool esperaArquivo(const fs::path& arquivo, int limiteMs) {
    for (int i = 0; i < limiteMs / 5; ++i) {
        if (fs::exists(arquivo)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return fs::exists(arquivo);
}

// A file that does not exist gives an empty text, not an error.
std::string leArquivo(const fs::path& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A connection named as the module's on the demo database, as the demo user.
void abreComoDemo(db::Database& banco, const std::string& caminho) {
    banco.setParams({"SERVER NAME=" + caminho, "USER NAME=DEMO"});
    // Set before open(), because it is the connect event that attaches the schemas to the new
    // session.
    banco.afterConnect = [](db::Database& d) { suitedb::attach(d.session(), suitedb::Settings{}); };
    banco.open();
}

// The screen's log lines (R: red, with `cores`) and the message boxes (M) into `arquivo`.
void escreveRegistro(const fs::path& arquivo, TF_eDoc& tela, ui::testing::ScriptedBackend& ui, bool cores) {
    // With cores, each log line gets a two-character prefix, which lets the parent test look for
    // "R|NFe ..." and check text and colour in one search. Message boxes are marked M| in both
    // modes.
    std::ofstream out(arquivo);
    for (const auto& l : tela.RichProgresso->logLines())
        out << (cores ? (l.color == ui::clRed ? "R|" : "-|") : "") << l.text << "\n";
    for (const auto& r : ui.records())
        if (r.kind == ui::testing::Record::Kind::Message) out << "M|" << r.text << "\n";
}

// What one process does: its own connection to the demo database, the
// screen on the note, and a press of "Envia" once the test says go; its
// log lines (R: red) into its result file.
[[noreturn]] void processoQueEnvia(const std::string& caminho, const fs::path& pasta, int numero) {
    // Each early way out has its own exit code, which shows in the parent's failure message how
    // far the process got. It leaves through _exit and never returns, because returning would run
    // the rest of the test program, and the parent's clean-up, a second time in the child.
    int status = 1;
    try {
        // The parent writes this file after it has stored the gateway's port in the database.
        // Opening the screen earlier could pick up the old settings.
        if (!esperaArquivo(pasta / "porta", 120000)) _exit(2);
        db::Database banco(framework::kConexaoModulo);
        abreComoDemo(banco, caminho);
        ui::testing::ScriptedBackend ui;
        ui.onMessageContaining("").answer(ui::mrOk).always();
        // Both processes run the same query while the note is still in typing, so they choose the
        // same one. The parent confirms this by comparing the two ids.
        auto q = framework::ConsultaModulo(
            "SELECT MIN(NF.ID_NOTA_FISCAL) FROM VELTA_NFE.NOTA_FISCAL NF WHERE NF.SITUACAO = 'D' AND NF.EMITENTE = 1 "
            "AND EXISTS (SELECT 1 FROM VELTA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL)");
        q->open();
        const int id = static_cast<int>(q->field(0).asFloat());
        q.reset();
        ui::application().createForm(F_eDoc);
        TF_eDoc* tela = F_eDoc;
        if (!tela->preparaNFe(id)) _exit(3);
        EDocEnvio::ligarEnvio(*tela);
        // Tells the parent that this process has its screen open and its button bound, with
        // nothing left to do but the click.
        std::ofstream(pasta / ("pronto" + std::to_string(numero))) << id;
        if (!esperaArquivo(pasta / "vai", 120000)) _exit(4);
        tela->btnEnvia->click();
        escreveRegistro(pasta / ("resultado" + std::to_string(numero)), *tela, ui, true);
        status = 0;
    } catch (...) {
        status = 5;
    }
    _exit(status);
}

// Two users press "Envia" on the same note in typing at the same moment:
// only one claim moves it out of typing, so the gateway receives its text
// once, and the other process says in red that it did not send the note.
TEST(EnvioNFeConcorrente, DoisProcessosEnviamAMesmaNotaUmaVezSo) {
    suitedb::testing::DemoPequena demo(suitedb::testing::opcoesDemoPequena("envio-concorrente"));
    const fs::path pasta = fs::path(demo.pasta().path()) / "processos";
    fs::create_directories(pasta);
    // The processes start before this one opens anything or starts a thread.
    std::vector<pid_t> filhos;
    for (int n = 1; n <= 2; ++n) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child never comes back from this call, so the lines after it belong to the parent.
        if (pid == 0) processoQueEnvia(demo.caminho(), pasta, n);
        filhos.push_back(pid);
    }
    // A failed assertion returns from the test early; this then ends and collects the children
    // still in the list, so none outlives the test holding the database.
    struct Colhe {
        std::vector<pid_t>& filhos;
        ~Colhe() {
            for (pid_t p : filhos) {
                ::kill(p, SIGKILL);
                ::waitpid(p, nullptr, 0);
            }
        }
    } colhe{filhos};

    auto banco = std::make_unique<db::Database>(framework::kConexaoModulo);
    abreComoDemo(*banco, demo.caminho());
    ManagerEDocFalso gateway;
    gateway.credenciais("DEMO", "demo", "demo-edoc");
    gateway.vencimentoCertificado("30/06/2099 23:59:59");
    gateway.iniciar();
    // Has to come before the "porta" file, which lets the children open their screens with this
    // address.
    ClienteEDoc::testing::apontaGatewayDoDemo(*banco, gateway.porta());
    std::ofstream(pasta / "porta") << gateway.porta();
    ASSERT_TRUE(esperaArquivo(pasta / "pronto1", 120000));
    ASSERT_TRUE(esperaArquivo(pasta / "pronto2", 120000));
    const std::string id = leArquivo(pasta / "pronto1");
    // Without the same note in both processes there would be no contest, and the counts below
    // would mean nothing.
    ASSERT_EQ(leArquivo(pasta / "pronto2"), id);
    // Both presses pass the selection check before either claims the note:
    // the numbering question each send asks between the two is answered only
    // after a while.
    gateway.falha("nfe/modo", Falha{.resposta = Resposta::Lenta, .atrasoMs = 4000});
    std::ofstream(pasta / "vai") << "1";
    for (pid_t& p : filhos) {
        // Waits up to 24000 times 5 ms, two minutes, for each child. The initial -1 covers the
        // case where waitpid never filled it in.
        int estado = -1;
        for (int i = 0; i < 24000 && ::waitpid(p, &estado, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
        p = -1;
    }
    // The finished children leave the list before Colhe's destructor runs. kill() with a pid of -1
    // would signal every process this user may signal, so the marker must not reach it.
    filhos.erase(std::remove(filhos.begin(), filhos.end(), -1), filhos.end());

    auto q = framework::ConsultaModulo("SELECT CHAVE_ACESSO, NUMERO_DOCUMENTO, SITUACAO FROM VELTA_NFE.NOTA_FISCAL "
                                       "WHERE ID_NOTA_FISCAL = :ID");
    q->paramByName("ID").setAsString(id);
    q->open();
    const std::string chave = q->fieldByName("CHAVE_ACESSO").asString();
    const std::string numero = q->fieldByName("NUMERO_DOCUMENTO").asString();
    // Searching for an empty key would match any text, so its length is checked before the
    // requests are counted.
    ASSERT_EQ(chave.size(), 44u);
    int envios = 0;
    for (const RequisicaoRecebida& r : gateway.requisicoes())
        if (r.caminho == "nfe/envia" && r.campo("arquivo").find(chave) != std::string::npos) ++envios;
    EXPECT_EQ(envios, 1);
    EXPECT_EQ(q->fieldByName("SITUACAO").asString(), "A");
    // One process sent it; the other named it in red, and asked nothing of the gateway for it.
    const std::string recusa = "R|NFe " + numero +
                               " não foi enviada: ela não está mais em digitação (outro usuário pode estar "
                               "enviando-a).";
    // The winner is not known beforehand, so the test counts one refusal and one note added to a
    // batch over the two result files, whichever process wrote them.
    int recusaram = 0, enviaram = 0;
    for (int n = 1; n <= 2; ++n) {
        const std::string r = leArquivo(pasta / ("resultado" + std::to_string(n)));
        recusaram += r.find(recusa) != std::string::npos;
        enviaram += r.find("NFe " + numero + " adicionado ao lote.") != std::string::npos;
        EXPECT_EQ(r.find("M|"), std::string::npos) << r;   // no warning box: both passed the selection check
    }
    EXPECT_EQ(recusaram, 1);
    EXPECT_EQ(enviaram, 1);
    banco->close();
}

// ---- A send killed after its POST ---------------------------------------------------------------

// The process that sends: the first notes in typing of the demo in one batch,
// their ids into "pronto" before it goes; "voltou" if the send came back.
[[noreturn]] void processoQueEnviaLote(const std::string& caminho, const fs::path& pasta) {
    int status = 1;
    try {
        if (!esperaArquivo(pasta / "porta", 120000)) _exit(2);
        db::Database banco(framework::kConexaoModulo);
        abreComoDemo(banco, caminho);
        ui::testing::ScriptedBackend ui;
        ui.onMessageContaining("").answer(ui::mrOk).always();
        // Kept in one string because it is used twice: to choose the ids and to open the
        // selection. Both must find the same notes, or the ids given to the parent would not be
        // those of the batch.
        const std::string emDigitacao =
            " FROM VELTA_NFE.NOTA_FISCAL NF WHERE NF.SITUACAO = 'D' AND NF.EMITENTE = 1 AND EXISTS "
            "(SELECT 1 FROM VELTA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL) AND EXISTS "
            "(SELECT 1 FROM VELTA_NFE.VW_NFE2 V WHERE V.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL AND "
            "LENGTH(V.CHAVE_ACESSO) = 44)";
        auto q = framework::ConsultaModulo("SELECT NF.ID_NOTA_FISCAL" + emDigitacao + " ORDER BY NF.ID_NOTA_FISCAL");
        q->open();
        std::vector<int> ids;
        // At most four notes. Fewer than two would not show that a whole batch is protected, so
        // the process then gives up with code 3.
        for (; !q->eof() && ids.size() < 4; q->next()) ids.push_back(q->field(0).asInteger());
        q.reset();
        if (ids.size() < 2) _exit(3);
        ui::application().createForm(F_eDoc);
        TF_eDoc* tela = F_eDoc;
        if (!tela->preparaNFe(ids.front())) _exit(3);
        const auto envio = EDocEnvio::ligarEnvio(*tela);
        tela->Q_NFeSelecionada->close();
        tela->Q_NFeSelecionada->setSql("SELECT NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO, NF.SERIE, NF.SITUACAO, "
                                       "NF.CHAVE_ACESSO, NF.FORMA_EMISSAO, NF.TIPO_DOCUMENTO" +
                                       emDigitacao + " AND NF.ID_NOTA_FISCAL <= :ULTIMA ORDER BY NF.ID_NOTA_FISCAL");
        // The condition alone would take all the demo's notes in typing; the last chosen id closes
        // the range at the same four.
        tela->Q_NFeSelecionada->paramByName("ULTIMA").setValue(Variant(ids.back()));
        tela->Q_NFeSelecionada->open();
        {
            // Whole before the test sees it.
            std::ofstream out(pasta / "pronto.tmp");
            for (int id : ids) out << id << "\n";
        }
        // The rename makes the finished file appear under its final name in one step, so the
        // waiting parent cannot read a partial list.
        fs::rename(pasta / "pronto.tmp", pasta / "pronto");
        if (!esperaArquivo(pasta / "vai", 120000)) _exit(4);
        envio->enviarNFeFacade(tela->Q_NFeSelecionada);
        // Reached only when the send returned. The parent takes the absence of this file as proof
        // that the process died inside the send.
        escreveRegistro(pasta / "voltou", *tela, ui, false);
        status = 0;
    } catch (...) {
        status = 5;
    }
    _exit(status);
}

// The sending process dies the moment the gateway has the batch: every note
// of the batch was committed in processing before it left, so the database
// opened again shows them all in P (for the resolve to finish).
TEST(EnvioNFeInterrompido, MortoDepoisDoPostDeixaTodasAsNotasDoLoteEmProcessamento) {
    suitedb::testing::DemoPequena demo(suitedb::testing::opcoesDemoPequena("envio-interrompido"));
    const fs::path pasta = fs::path(demo.pasta().path()) / "processo";
    fs::create_directories(pasta);
    // The process starts before this one opens anything or starts a thread.
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) processoQueEnviaLote(demo.caminho(), pasta);
    // Ends the child if an assertion leaves the test early. Once the child has been collected its
    // pid may belong to another process, and colhido then keeps the destructor from signalling it.
    struct Colhe {
        pid_t p;
        bool colhido = false;
        ~Colhe() {
            if (colhido) return;
            ::kill(p, SIGKILL);
            ::waitpid(p, nullptr, 0);
        }
    } colhe{filho};

    std::vector<std::string> ids;
    {
        auto banco = std::make_unique<db::Database>(framework::kConexaoModulo);
        abreComoDemo(*banco, demo.caminho());
        ManagerEDocFalso gateway;
        gateway.credenciais("DEMO", "demo", "demo-edoc");
        gateway.vencimentoCertificado("30/06/2099 23:59:59");
        // Counts the batch POSTs received. It is atomic because the gateway may call the function
        // below from a thread of its own while the test waits.
        std::atomic<int> mortos{0};
        gateway.registro([&](const std::string& pedido) {
            // SIGKILL cannot be caught, so the sender gets no chance to commit, roll back or write
            // to its log. What the database shows afterwards was committed before the POST. The
            // counter makes sure the signal goes out once.
            if (pedido == "POST nfe/envia" && mortos++ == 0) ::kill(filho, SIGKILL);
        });
        gateway.iniciar();
        ClienteEDoc::testing::apontaGatewayDoDemo(*banco, gateway.porta());
        std::ofstream(pasta / "porta") << gateway.porta();
        ASSERT_TRUE(esperaArquivo(pasta / "pronto", 120000));
        std::istringstream pronto(leArquivo(pasta / "pronto"));
        for (std::string id; pronto >> id;) ids.push_back(id);
        ASSERT_GE(ids.size(), 2u);
        std::ofstream(pasta / "vai") << "1";
        int estado = 0;
        int i = 0;
        for (; i < 24000 && ::waitpid(filho, &estado, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // If the child is still running after two minutes the test stops here, and Colhe kills and
        // collects it.
        ASSERT_LT(i, 24000);
        colhe.colhido = true;
        // The process must have died of the signal. A normal exit, even with an error code, would
        // mean that it stopped before the POST or got through the send.
        EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL) << estado;
        EXPECT_FALSE(fs::exists(pasta / "voltou")) << leArquivo(pasta / "voltou");
        EXPECT_EQ(mortos.load(), 1);
        std::string lote;
        // Keeps the text of the batch as the gateway received it, to compare its keys and number
        // with the database.
        for (const RequisicaoRecebida& r : gateway.requisicoes())
            if (r.caminho == "nfe/envia") lote = r.campo("arquivo");
        ASSERT_FALSE(lote.empty());
        // Closes the test's own connection so that the next one starts a new session and reads
        // what was really committed.
        banco.reset();

        // The database opened again, as the next session finds it.
        db::Database outra(framework::kConexaoModulo);
        abreComoDemo(outra, demo.caminho());
        for (const std::string& id : ids) {
            auto q = framework::ConsultaModulo(
                "SELECT SITUACAO, CHAVE_ACESSO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID");
            q->paramByName("ID").setAsString(id);
            q->open();
            EXPECT_EQ(q->fieldByName("SITUACAO").asString(), "P") << id;
            const std::string chave = q->fieldByName("CHAVE_ACESSO").asString();
            // The length is checked as well because searching the batch for an empty key would
            // succeed by itself.
            EXPECT_EQ(chave.size(), 44u) << id;
            EXPECT_NE(lote.find(chave), std::string::npos) << id;   // the note went out in the batch
        }
        // The batch's number was committed with the claims: the sequence goes on after it.
        const auto numLote = lote.find("NumLote=");
        ASSERT_NE(numLote, std::string::npos);
        // "NumLote=" is 8 characters long, and stoll stops at the first character that is not a
        // digit, so the rest of the text does no harm.
        const long long numero = std::stoll(lote.substr(numLote + 8));
        auto seguinte = framework::ConsultaModulo("SELECT VELTA_NFE.SQ_NUMERO_LOTE.NEXTVAL N FROM DUAL");
        seguinte->open();
        // Were the number lost with the process, the sequence could hand it out again and two
        // batches would share it.
        EXPECT_GT(std::llround(seguinte->field(0).asFloat()), numero);
        seguinte.reset();
        outra.close();
    }
}

} // namespace
