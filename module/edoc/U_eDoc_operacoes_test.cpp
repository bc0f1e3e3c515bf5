// Resolve, cancellation, the MDF-e link check and the voiding of the
// electronic-document screen on the fixture database, under the scripted
// backend, against the stand-in gateway.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/utf.h"
#include "edoc/U_eDoc.h"
#include "edoc/pages/nfse/PaginaNFSe.h"
#include "edoc/pages/cte/CTeEDoc.h"
#include "edoc/pages/romaneio/PaginaRomaneio.h"
#include "edoc/U_eDocEnvio.h"
#include "edoc/U_eDoc_operacoes.h"
#include "edoc/operations/U_Inutilizacao_eDoc.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/BancoTeste.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"

namespace {

using ClienteEDoc::testing::DocumentoFalso;
using ClienteEDoc::testing::Falha;
using ClienteEDoc::testing::ManagerEDocFalso;
using ClienteEDoc::testing::RequisicaoRecebida;
using ClienteEDoc::testing::Resposta;
using ClienteEDoc::testing::Resultado;
using ClienteEDoc::testing::Roteiro;
using core::Variant;
using suitedb::testing::NotaCriada;

// The gateway's credentials and the company's EDOC_SENHA both take this one constant, so the two
// ends of the connection agree. A test that wants a refused login has to change one side on its
// own.
constexpr const char* kSenha = "Gw#Teste1";

// Hands back the answers it was given, as the dialog does when it closes.
class DialogoGravado : public EDocOperacoes::DialogoCancelamento {
public:
    // The answers are copied when the dialog is made, so a later change to the fixture's
    // `respostas` reaches the next dialog and not this one. `vezes` is borrowed: the counter must
    // outlive the dialog, which holds because it is a member of the fixture.
    explicit DialogoGravado(DadosCancelamentoEDoc d, int* vezes) : d_(std::move(d)), vezes_(vezes) {}
    void limparJustificativa() override {}
    void executar() override {
        // The count lets a test prove that the dialog was opened once for a cancellation. The
        // answers then go through the global F_eDoc, so the form must exist before a dialog runs;
        // `abrir` creates it.
        ++*vezes_;
        F_eDoc->dadosCancelamento(d_.justificativa, d_.motivo, d_.reimprime, d_.id_recepcao_produto,
                                  d_.sequencial_pedido_destino, d_.cancelamento_nota);
    }
    // False keeps these tests on the path where the reception and the destination order come from
    // the dialog's answers. True would have them read from the selection's rows, which `abrir`
    // fills with constant zeros.
    bool variosDocumentosComLeitor() const override { return false; }

private:
    DadosCancelamentoEDoc d_;
    int* vezes_;
};

// Common ground of the tests: a company with its gateway parameters, the scripted gateway, the
// screen, the send and the operations under test. The constructor prepares the database and the
// gateway, but nothing of the screen exists until a test calls `abrir`. After that the usual
// course is `enviar`, a change of state, `selecao` and the operation.
class Operacoes : public framework::testing::TelaTeste {
protected:
    Operacoes() : fx(banco.database()) {
        gateway.credenciais("GRUPO1", "edoc", kSenha);
        gateway.vencimentoCertificado("31/12/2099 23:59:59");
        // The gateway is started before the parameters are written because the row below stores
        // gateway.porta(), the port on which the screen must find it.
        gateway.iniciar();
        e_ = fx.empresa({.uf = "SP"});
        // UTILIZA_NFE 1 makes this a company that issues NF-e. The tests of printed invoices
        // switch it to 0 after `abrir`, which turns the cancellation into a database matter
        // without the gateway.
        banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE) VALUES (:1, 1)", {Variant(e_)});
        banco.executa("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, "
                      "EDOC_GRUPO, EDOC_SENHA, EDOC_DELIMITADOR, EDOC_MOTIVOS_CONTINGENCIA, "
                      "EDOC_TEMPO_CONEXAO, EDOC_TEMPO_LEITURA) VALUES (:1, 'edoc', '127.0.0.1', :2, 'GRUPO1', :3, "
                      "'|', 'Falha na SEFAZ', 1000, 2000)",
                      {Variant(e_), Variant(gateway.porta()), Variant(kSenha)});
    }
    // Release goes from the user to the used: `ops` holds references to both the screen and
    // `envio`, and `envio` was built on the screen, so the form is freed last. Tests that open
    // several screens repeat this order themselves and set `tela` to null, which keeps this step
    // from freeing a form twice.
    void TearDown() override {
        ops.reset();
        envio.reset();
        if (tela) tela->free();
    }
    // `n` notes in typing; the screen prepared on the first, the selection
    // holding every note of the company in id order.
    std::vector<NotaCriada> abrir(int n) {
        // At least one note is required: the front of this vector prepares the screen and sets the
        // lower bound of the selection.
        std::vector<NotaCriada> notas;
        for (int i = 0; i < n; ++i)
            notas.push_back(fx.nota({.empresa = e_, .nfe = true, .situacaoNfe = "D", .emitente = 1}));
        ui::application().createForm(F_eDoc);
        tela = F_eDoc;
        // The screen is prepared on the first note before the send and the operations are built
        // over it. A failure here is recorded without stopping the test, so later errors may
        // merely follow from it.
        EXPECT_TRUE(tela->preparaNFe(static_cast<int>(*notas.front().nfe)));
        envio = std::make_shared<EDocEnvio::EnvioNFe>(*tela);
        envio->ganchos.gerarTX2 = [this](ClienteEDoc::TNFe& nfe) {
            nfe.NFe = ManagerEDocFalso::tx2NFe(valor(nfe.id_nota, "CHAVE_ACESSO"),
                                               valor(nfe.id_nota, "NUMERO_DOCUMENTO"));
        };
        ops = std::make_unique<EDocOperacoes::OperacoesNFe>(*tela, *envio);
        // Joins the send to the operations: when a send learns that the note is cancelled, the
        // same step runs as after a cancellation. The argument order differs between the two, with
        // the note's id first in the hook and last in the operation.
        envio->ganchos.setarSituacaoNFeCancelada = [this](int id, const std::string& chave,
                                                          const std::string& protocolo, const std::string& data) {
            ops->setarSituacaoNFeCancelada(chave, protocolo, data, id);
        };
        // The hook makes a new dialog for each cancellation and reads `respostas` at that moment.
        // A test can therefore change the answers after `abrir`, as the unconfirmed cancellation
        // does.
        ops->ganchos.criarDialogoCancelamento = [this](TF_eDoc&) -> std::unique_ptr<EDocOperacoes::DialogoCancelamento> {
            return std::make_unique<DialogoGravado>(respostas, &dialogos);
        };
        tela->Q_NFeSelecionada->close();
        // Replaces the screen's own selection, which takes its notes from the key table, by one
        // bound to the company and a first id. The lower bound matters in tests that call `abrir`
        // once per case: the notes of earlier cases belong to the same company and would otherwise
        // be selected again. The constant zeros supply the transfer and reader columns without any
        // such data.
        tela->Q_NFeSelecionada->setSql(
            "SELECT NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO, NF.SERIE, NF.SITUACAO, NF.CHAVE_ACESSO, "
            "NF.FORMA_EMISSAO, NF.TIPO_DOCUMENTO, NF.CODIGO_EMPRESA, NF.SEQUENCIAL_NOTA, NF.SEQUENCIAL_PEDIDO, "
            "0 QTD_ITENS_LEITOR, 0 ID_RECEPCAO_PRODUTO, 0 SEQUENCIAL_PEDIDO_DESTINO, "
            "0 FINALIZADA_TRANFERENCIA_PEDIDO, 0 BOTAO_TRANFERENCIA_PEDIDO "
            "FROM VELTA_NFE.NOTA_FISCAL NF WHERE NF.CODIGO_EMPRESA = :CODIGO_EMPRESA "
            "AND NF.ID_NOTA_FISCAL >= :DESDE ORDER BY NF.ID_NOTA_FISCAL");
        tela->Q_NFeSelecionada->paramByName("CODIGO_EMPRESA").setValue(Variant(e_));
        tela->Q_NFeSelecionada->paramByName("DESDE").setValue(Variant(*notas.front().nfe));
        tela->Q_NFeSelecionada->open();
        return notas;
    }
    // Reopening is what makes direct updates visible: the open rows keep the SITUACAO they were
    // read with, and the operations judge the notes by these rows. Call it after each change and
    // right before the operation. The query belongs to the screen, so the caller must not free it.
    db::Query* selecao() {
        tela->Q_NFeSelecionada->close();
        tela->Q_NFeSelecionada->open();
        return tela->Q_NFeSelecionada;
    }
    // Sends every note (each with its script) and reads the selection again.
    void enviar(const std::vector<NotaCriada>& notas, const std::vector<Roteiro>& roteiros) {
        // Scripts are matched to notes by position and must be in place before the send. The loop
        // stops at the shorter list, but the send below still covers the whole selection.
        for (std::size_t i = 0; i < notas.size() && i < roteiros.size(); ++i)
            gateway.roteiro(chave(notas[i]), roteiros[i]);
        // The send changes the notes' situation in the database, so the selection is read again
        // afterwards. Requests and log are then emptied, so that a later count such as one
        // "nfe/cancela" speaks of the operation under test and not of the preparation.
        envio->enviarNFeFacade(selecao());
        selecao();
        gateway.limpaRequisicoes();
        tela->RichProgresso->clearLog();
    }
    // Reads straight from the database and not from the screen's rows. NULL comes back as an empty
    // string, which is how the tests check that a date or justification was not stored. The column
    // name is joined into the SQL text, since a bound value cannot name a column.
    std::string valor(long long id, const char* coluna) {
        const Variant v = banco.valor(std::string("SELECT ") + coluna +
                                          " FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                                      {Variant(id)});
        return v.isNull() ? std::string() : v.toString();
    }
    // Writes the situation behind the screen's back, to build states in which the database and the
    // gateway disagree. For example, 'P' on a note the gateway already authorised stands for a
    // send whose answer was lost.
    void situacao(const NotaCriada& n, const char* s) {
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = :1 WHERE ID_NOTA_FISCAL = :2",
                      {Variant(std::string(s)), Variant(*n.nfe)});
    }
    std::string chave(const NotaCriada& n) { return valor(*n.nfe, "CHAVE_ACESSO"); }
    // Counts requests by exact path, without looking at which note they concern. The figure covers
    // everything since the last limpaRequisicoes, so a test with several cases has to clear
    // between them.
    int pedidos(const std::string& caminho) {
        int n = 0;
        for (const RequisicaoRecebida& q : gateway.requisicoes()) n += q.caminho == caminho;
        return n;
    }
    std::vector<std::string> avisos() {
        std::vector<std::string> r;
        for (const auto& rec : ui.records())
            if (rec.kind == ui::testing::Record::Kind::Message) r.push_back(rec.text);
        return r;
    }
    // Two stock movements and an unpaid receivable hanging on the note.
    long long efeitos(const NotaCriada& n) {
        // Quantities 3 and 2 give a balance of 5 in two rows. A complete reversal brings the rows
        // to four and the balance to 0; a second reversal would add rows beyond four.
        for (double q : {3.0, 2.0})
            banco.executa("INSERT INTO VELTA_MAT.CONTA_CORRENTE_ESTOQUE (ID_CONTA_CORRENTE_ESTOQUE, CODIGO_EMPRESA, "
                          "CODIGO_MATERIAL, DATA_MOVIMENTO, TIPO_MOVIMENTO, QUANTIDADE, VALOR, DOCUMENTO, "
                          "SEQUENCIAL_NOTA_ENTRADA) VALUES (VELTA_MAT.SQ_CONTA_CORRENTE_ESTOQUE.NEXTVAL, :1, 1, "
                          "SYSDATE, 'E', :2, :3, 'NF', :4)",
                          {Variant(e_), Variant(q), Variant(q * 10), Variant(n.sequencial)});
        const long long titulo = banco.valor("SELECT VELTA_FIN.SQ_TITULO_RECEBER.NEXTVAL FROM DUAL").toInt();
        banco.executa("INSERT INTO VELTA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, VALOR) "
                      "VALUES (:1, :2, 50)",
                      {Variant(titulo), Variant(e_)});
        // The note carries the link to its receivable, so the database's cancellation can find it
        // from the note alone. The number is returned to the caller because the test must still be
        // able to look for the receivable after the note was cancelled.
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_TITULO_RECEBER = :1 WHERE ID_NOTA_FISCAL = :2",
                      {Variant(titulo), Variant(*n.nfe)});
        return titulo;
    }
    int movimentos(const NotaCriada& n) {
        return banco.valor("SELECT COUNT(*) FROM VELTA_MAT.CONTA_CORRENTE_ESTOQUE WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                           {Variant(n.sequencial)})
            .toInt();
    }
    // NVL turns the sum over no rows into 0, so a zero balance fits both reversed and missing
    // movements. The row count of `movimentos` tells the two apart: 3 + 2 - 3 - 2 gives 0 with
    // four rows.
    double saldo(const NotaCriada& n) {
        return banco.valor("SELECT NVL(SUM(QUANTIDADE), 0) FROM VELTA_MAT.CONTA_CORRENTE_ESTOQUE "
                           "WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                           {Variant(n.sequencial)})
            .toDouble();
    }
    int titulos(long long t) {
        return banco.valor("SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                           {Variant(t)})
            .toInt();
    }
    // Creates an MDF-e in the given situation and one document row in it. That row names the note
    // by its access key and not by its id, so the note needs its key before this is called. The
    // generated id also serves as document number and as the document row's id.
    void mdfe(const NotaCriada& n, const char* situacaoMdfe) {
        const long long id = banco.valor("SELECT VELTA_FIS.SQ_MDFE.NEXTVAL FROM DUAL").toInt();
        banco.executa("INSERT INTO VELTA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO) "
                      "VALUES (:1, :2, :1, '1', :3)",
                      {Variant(id), Variant(e_), Variant(std::string(situacaoMdfe))});
        banco.executa("INSERT INTO VELTA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, TIPO_MODELO, CHAVE_ACESSO) "
                      "VALUES (:1, :1, 3, :2)",
                      {Variant(id), Variant(chave(n))});
    }

    suitedb::testing::Fixture fx;
    ManagerEDocFalso gateway;
    TF_eDoc* tela = nullptr;
    std::shared_ptr<EDocEnvio::EnvioNFe> envio;
    // Declared after `envio` because it keeps a reference to the object `envio` owns. Members are
    // destroyed in reverse order, so the operations go first even if TearDown did not run.
    std::unique_ptr<EDocOperacoes::OperacoesNFe> ops;
    // The default answers confirm the cancellation, with reason "D" and no reprint, reception or
    // destination order. The last value is the confirmation: set to false, the cancellation must
    // leave the note alone.
    DadosCancelamentoEDoc respostas{"Valor do item digitado errado", "D", 0, 0, 0, true};
    int dialogos = 0;
    int e_ = 0;
};

// ---- Resolve ---------------------------------------------------------------------------------

TEST_F(Operacoes, ResolveDeCadaEstadoDoGateway) {
    struct Caso {
        const char* nome;
        bool enviada;             // sent first (else the gateway never saw it)
        Roteiro roteiro;          // of the send
        bool voltaAProcessamento; // an authorised send whose answer was lost
        std::optional<Falha> falhaResolve;
        const char* esperado;
        int resolves, descartes;
        const char* forma;
        // Queries by key: one before the resolve, one more after an accepted resolve.
        int consultas;
    };
    // Each row ends with what the database and the gateway must show. The first note is already
    // authorised, so the query by key settles it: no resolve, one query. A note still in
    // processing takes a resolve and then a second query for the result. After a failed resolve
    // there is no second query and the note returns to typing; the general failure also discards
    // the document and puts the form of issue back from 5 to 1.
    const Caso casos[] = {
        {"autorizada no gateway: sem resolve", true, {}, true, std::nullopt, "A", 0, 0, "5", 1},
        {"em processamento resolvida", true, {.resultado = Resultado::EmProcessamento}, false, std::nullopt, "A", 1, 0,
         "5", 2},
        {"handle não encontrado", true, {.resultado = Resultado::EmProcessamento}, false,
         Falha{Resposta::Excecao, "EspdManNFeHandleNotFoundException", "Handle não encontrado"}, "D", 1, 0, "5", 1},
        {"certificado vencido", true, {.resultado = Resultado::EmProcessamento}, false,
         Falha{Resposta::CertificadoVencido}, "D", 1, 0, "5", 1},
        {"outra falha descarta", true, {.resultado = Resultado::EmProcessamento}, false,
         Falha{Resposta::Excecao, "EspdManException", "Erro no lote"}, "D", 1, 1, "1", 1},
        {"o gateway nunca a viu", false, {}, false, std::nullopt, "D", 1, 0, "5", 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The gateway lives through all the cases while the screen is made anew in each, so its
        // requests must be emptied here or an earlier case would count in this one.
        gateway.limpaRequisicoes();
        const auto notas = abrir(1);
        const NotaCriada& n = notas[0];
        if (c.enviada) enviar(notas, {c.roteiro});
        if (c.voltaAProcessamento) {
            ASSERT_EQ(valor(*n.nfe, "SITUACAO"), "A");
            situacao(n, "P");
        }
        // Without a send the gateway has no document under this key, yet the database says
        // processing. The resolve is still asked once, and the note must come back to typing.
        if (!c.enviada) situacao(n, "P");
        // A contingency form on the note shows whether the failure reset it.
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 5 WHERE ID_NOTA_FISCAL = :1",
                      {Variant(*n.nfe)});
        if (c.falhaResolve) gateway.falha("nfe/resolve", *c.falhaResolve);
        // Cleared a second time because preparing the case may itself have called the gateway.
        // From here on, the counts belong to the resolve alone.
        gateway.limpaRequisicoes();
        ops->resolverNFeFacade(selecao());
        int porChave = 0;
        // Queries without a key in their parameters are left out, so the expected figure describes
        // the lookups of this note and no other use of the same path.
        for (const RequisicaoRecebida& q : gateway.requisicoes())
            porChave += q.caminho == "nfe/consulta" && q.query.find("chave=") != std::string::npos;
        EXPECT_EQ(porChave, c.consultas);
        EXPECT_EQ(valor(*n.nfe, "SITUACAO"), c.esperado);
        EXPECT_EQ(pedidos("nfe/resolve"), c.resolves);
        EXPECT_EQ(pedidos("nfe/descarta"), c.descartes);
        EXPECT_EQ(valor(*n.nfe, "FORMA_EMISSAO"), c.forma);
        // A failure is set for the path and not for the note, so it is removed before the next
        // case. The screen is then taken down in TearDown's order, with `tela` set to null.
        gateway.limpaFalhas();
        ops.reset();
        envio.reset();
        tela->free();
        tela = nullptr;
    }
}

TEST_F(Operacoes, ResolveDeNotaSemChaveVoltaADigitacaoSemPedido) {
    const auto notas = abrir(1);
    // Without an access key there is nothing to ask the gateway about. The note must go back to
    // typing with neither a query nor a resolve, and the log must still show the start and the end
    // of the run.
    banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = NULL, SITUACAO = 'P' WHERE ID_NOTA_FISCAL = :1",
                  {Variant(*notas[0].nfe)});
    ops->resolverNFeFacade(selecao());
    EXPECT_EQ(valor(*notas[0].nfe, "SITUACAO"), "D");
    EXPECT_EQ(pedidos("nfe/resolve") + pedidos("nfe/consulta"), 0);
    const ui::Strings& l = tela->RichProgresso->lines();
    std::vector<std::string> linhas;
    // The lines are copied into a vector for the search. Only their presence is checked, so other
    // lines may stand between or around them.
    for (int i = 0; i < l.count(); ++i) linhas.push_back(l[i]);
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), "Resolvendo NFe..."), linhas.end());
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), "NFe Resolvida!!"), linhas.end());
}

TEST_F(Operacoes, ResolveForaDoModoNormalERecusaDeNotaNaoEmProcessamento) {
    const auto notas = abrir(1);
    situacao(notas[0], "P");
    // EPEC in the mode selector.
    for (int i = 0; i < tela->comboModo->items().count(); ++i)
        if (core::upper(tela->comboModo->items()[i]).find("EPEC") != std::string::npos) tela->comboModo->setItemIndex(i);
    // The item is found by its text, so this assertion makes sure that the loop above really
    // selected form 4. Otherwise the refusal below would be tested in the wrong mode.
    ASSERT_EQ(tela->obterFormaEmissao().codigo, 4);
    ui.onMessage("Atenção! Somente é possível utilizar o Resolve no modo Normal!").answer(ui::mrOk);
    ops->resolverNFeFacade(selecao());
    EXPECT_EQ(valor(*notas[0].nfe, "SITUACAO"), "P");

    // Back in normal mode the first refusal no longer applies, so the second one can show: a note
    // in typing belongs to the send and not to the resolve.
    tela->comboModo->setItemIndex(0);
    situacao(notas[0], "D");
    ui.onMessage("Atenção! Somente é permitido resolver NFe em Processamento!\n"
                 "Utilize o botão enviar caso tenha NFe em Digitação.")
        .answer(ui::mrOk);
    ops->resolverNFeFacade(selecao());
    // No request was cleared since the start of the test, so this zero covers both refusals. The
    // resolve gives up before it reaches the gateway.
    EXPECT_EQ(pedidos("nfe/resolve") + pedidos("nfe/consulta"), 0);
    EXPECT_EQ(valor(*notas[0].nfe, "SITUACAO"), "D");
}

// ---- Cancellation ------------------------------------------------------------------------------

TEST_F(Operacoes, CancelamentoAceitoGravaXmlProtocoloDataEEstornaUmaVez) {
    const auto notas = abrir(1);
    const NotaCriada& n = notas[0];
    enviar(notas, {{}});
    ASSERT_EQ(valor(*n.nfe, "SITUACAO"), "A");
    // The movements and the receivable are added after the send, so the cancellation finds an
    // authorised note with effects to undo.
    const long long titulo = efeitos(n);
    ops->gerenciaCancelamento(selecao());
    EXPECT_EQ(dialogos, 1);
    EXPECT_EQ(valor(*n.nfe, "SITUACAO"), "C");
    // The gateway's own record is the reference. Its situation proves that the cancel arrived
    // there, its justification proves that the dialog's text was transmitted, and its protocol
    // must be the one stored on the note.
    const auto doc = gateway.consulta(chave(n));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->situacao, "CANCELADA");
    EXPECT_EQ(doc->justificativa, "Valor do item digitado errado");
    EXPECT_EQ(valor(*n.nfe, "NUMERO_PROTOCOLO_CANCELAMENTO"), doc->nprotcanc);
    const std::string xml = valor(*n.nfe, "XML_CANCELAMENTO");
    // rfind with position 0 matches at the very start only, so the stored text must begin with the
    // event's root element. The next check looks for its closing tag.
    EXPECT_EQ(xml.rfind("<procCancNFe", 0), 0u) << xml;
    EXPECT_NE(xml.find("</procCancNFe>"), std::string::npos);
    EXPECT_EQ(valor(*n.nfe, "JUSTIFICATIVA_CANCELAMENTO"), "Valor do item digitado errado");
    EXPECT_EQ(valor(*n.nfe, "MOTIVO_CANCELAMENTO"), "D");
    EXPECT_FALSE(valor(*n.nfe, "DATA_CANCELAMENTO").empty());
    // The database's undoing ran in the screen's cancellation and again in
    // the cancelled state's step: the stock is reversed once.
    EXPECT_EQ(movimentos(n), 4);
    EXPECT_DOUBLE_EQ(saldo(n), 0);
    EXPECT_EQ(titulos(titulo), 0);
    EXPECT_EQ(pedidos("nfe/cancela"), 1);
}

TEST_F(Operacoes, CancelamentoNaoAceitoOuConexaoCortadaDesfazTudoENotaFicaEmProcessamento) {
    struct Caso {
        const char* nome;
        std::optional<Falha> falha;
        bool erro;   // the error box and the message raised
    };
    // Without a failure, the gateway holds the note denied: it refuses the
    // cancel and reports that state.
    const Caso casos[] = {
        {"rejeição", std::nullopt, false},
        {"conexão cortada", Falha{Resposta::ConexaoCortada}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto notas = abrir(1);
        const NotaCriada& n = notas[0];
        enviar(notas, {{}});
        const long long titulo = efeitos(n);
        if (c.falha) {
            gateway.falha("nfe/cancela", *c.falha);
        } else {
            // The copied record is changed and put back, so the database still believes the note
            // authorised. The cancellation therefore passes the selection check and meets the
            // refusal at the gateway.
            DocumentoFalso d = *gateway.consulta(chave(n));
            d.situacao = "DENEGADA";
            gateway.documento(d);
        }
        if (c.erro) {
            ui.onMessage("Ocorreu um erro durante o cancelamento da NFe.\n"
                         "Verifique a mensagem destacada em vermelho no campo \"Progresso\" !")
                .answer(ui::mrOk);
            EXPECT_ANY_THROW(ops->gerenciaCancelamento(selecao()));
        } else {
            ops->gerenciaCancelamento(selecao());
        }
        // Movements, receivable, date and justification are as before, yet the situation is now
        // processing. That change survives the rollback, and it lets the resolve ask the gateway
        // later what became of the note.
        EXPECT_EQ(valor(*n.nfe, "SITUACAO"), "P");
        EXPECT_EQ(movimentos(n), 2);
        EXPECT_EQ(titulos(titulo), 1);
        EXPECT_TRUE(valor(*n.nfe, "DATA_CANCELAMENTO").empty());
        EXPECT_TRUE(valor(*n.nfe, "JUSTIFICATIVA_CANCELAMENTO").empty());
        gateway.limpaFalhas();
        ops.reset();
        envio.reset();
        tela->free();
        tela = nullptr;
    }
}

// The cancelled state's step (the database's undoing and the stored
// cancellation) is one transaction: a statement refused halfway leaves the
// note as it was, and inside a transaction of the caller's it commits nothing
// of its own, the caller's rollback taking it all back.
TEST_F(Operacoes, SituacaoCanceladaInteiraOuNada) {
    struct Caso {
        const char* nome;
        bool recusa;   // the stored cancellation's update is refused
        bool transacaoDeFora;
    };
    // In the first case a trigger refuses the update that stores the protocol, so the step fails
    // with its own transaction open and has to undo what ran before. In the second nothing fails,
    // but the transaction belongs to the caller, who rolls it back.
    const Caso casos[] = {
        {"falha no meio", true, false},
        {"transação de quem chama", false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto notas = abrir(1);
        const NotaCriada& n = notas[0];
        enviar(notas, {{}});
        ASSERT_EQ(valor(*n.nfe, "SITUACAO"), "A");
        const long long titulo = efeitos(n);
        if (c.recusa)
            banco.database().session().executeRaw(
                "CREATE TRIGGER \"TR_FALHA_CANCELADA\" BEFORE UPDATE OF \"NUMERO_PROTOCOLO_CANCELAMENTO\" ON "
                "\"VELTA_NFE.NOTA_FISCAL\" BEGIN SELECT RAISE(ABORT, 'falha simulada'); END");
        db::Database& base = banco.database();
        if (c.transacaoDeFora) base.startTransaction();
        if (c.recusa) {
            EXPECT_ANY_THROW(ops->setarSituacaoNFeCancelada(chave(n), "135260000000001", "25/12/2026 10:00:00",
                                                            static_cast<double>(*n.nfe)));
        } else {
            ops->setarSituacaoNFeCancelada(chave(n), "135260000000001", "25/12/2026 10:00:00",
                                           static_cast<double>(*n.nfe));
            // Still being inside the transaction shows that the step joined the caller's and did
            // not commit it. A commit of its own would make the rollback below useless and leave
            // the note cancelled.
            EXPECT_TRUE(base.inTransaction());
            base.rollback();
        }
        EXPECT_FALSE(base.inTransaction());
        EXPECT_EQ(valor(*n.nfe, "SITUACAO"), "A");
        EXPECT_TRUE(valor(*n.nfe, "NUMERO_PROTOCOLO_CANCELAMENTO").empty());
        EXPECT_TRUE(valor(*n.nfe, "DATA_CANCELAMENTO").empty());
        EXPECT_TRUE(valor(*n.nfe, "JUSTIFICATIVA_CANCELAMENTO").empty());
        EXPECT_EQ(movimentos(n), 2);
        EXPECT_EQ(titulos(titulo), 1);
        // The trigger belongs to the database and not to the note. Left in place, it would refuse
        // the second case too, whose update has to succeed.
        if (c.recusa) base.session().executeRaw("DROP TRIGGER \"TR_FALHA_CANCELADA\"");
        ops.reset();
        envio.reset();
        tela->free();
        tela = nullptr;
    }
}

TEST_F(Operacoes, JustificativaEmBrancoUsaAGuardadaDepoisAPadrao) {
    struct Caso {
        const char* digitada;
        std::optional<std::string> guardada;
        const char* esperada;
    };
    // The order of preference is the typed text, then the one stored on the note, then the fixed
    // default. Three spaces count as blank, so the second case falls through to the default
    // because nothing is stored either.
    const Caso casos[] = {
        {"", "Cliente desistiu da compra", "Cliente desistiu da compra"},
        {"   ", std::nullopt, "Erro na Digitação da Nota Fiscal"},
        {"Preço do item digitado errado", "Cliente desistiu da compra", "Preço do item digitado errado"},
    };
    const auto notas = abrir(1);
    const NotaCriada& n = notas[0];
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitada);
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET JUSTIFICATIVA_CANCELAMENTO = :1, DATA_CANCELAMENTO = NULL "
                      "WHERE ID_NOTA_FISCAL = :2",
                      {c.guardada ? Variant(*c.guardada) : Variant(), Variant(*n.nfe)});
        // Closing the query makes the next call read the note again. The same note serves all
        // cases, and an open row would still carry the justification of the case before.
        ops->Q_cancelamento.close();
        // The global answers are filled directly, so the database's cancellation is tested without
        // the dialog and without the gateway.
        vDadosCancelamento.justificativa = c.digitada;
        ops->cancelarNFeBanco(static_cast<int>(*n.nfe), Variant());
        EXPECT_EQ(valor(*n.nfe, "JUSTIFICATIVA_CANCELAMENTO"), c.esperada);
    }
}

TEST_F(Operacoes, VerificacaoDaSelecao) {
    const auto notas = abrir(2);
    enviar(notas, {{}, {}});
    // The second note goes back to typing: named by its number.
    situacao(notas[1], "D");
    const std::string numero = valor(*notas[1].nfe, "NUMERO_DOCUMENTO");
    ui.onMessage("Não é permitido o cancelamento da(s) nota(s) " + numero +
                 " pois somente é permitido o cancelamento de notas fiscais Autorizadas! ")
        .answer(ui::mrOk);
    // One note that is not authorised refuses the whole selection, although the first could be
    // cancelled. The box names the offending note alone.
    EXPECT_FALSE(ops->verificaSelecaoCancelamento(selecao()));

    // Both notes' orders with a devolution occurrence: each skipped with its
    // box, then nothing left to cancel.
    situacao(notas[1], "A");
    // Builds the chain that leads from a note to its order: the note points to an outgoing
    // invoice, that one to an order, and the occurrence with its item names the same order. One
    // generated number serves all these keys.
    for (const NotaCriada& n : notas) {
        const long long ns = banco.valor("SELECT VELTA_MAT.SQ_NOTA_SAIDA.NEXTVAL FROM DUAL").toInt();
        banco.executa("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                      "SEQUENCIAL_PEDIDO) VALUES (:1, :2, :1, :1)",
                      {Variant(ns), Variant(e_)});
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = :1 WHERE ID_NOTA_FISCAL = :2",
                      {Variant(ns), Variant(*n.nfe)});
        banco.executa("INSERT INTO VELTA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PEDIDO) "
                      "VALUES (:1, :1)",
                      {Variant(ns)});
        banco.executa("INSERT INTO VELTA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV_ITEM, "
                      "ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PEDIDO) VALUES (:1, :1, :1)",
                      {Variant(ns)});
        EXPECT_TRUE(ops->VerificaBO(static_cast<int>(*n.nfe)));
        char formatado[16];
        // The box shows the number padded with zeros to eight digits, so 123 appears as 00000123.
        // The expected text has to be built in the same way.
        std::snprintf(formatado, sizeof formatado, "%08lld", std::stoll(valor(*n.nfe, "NUMERO_DOCUMENTO")));
        ui.onMessage(std::string("Nota fiscal [") + formatado +
                     "] \ncontem Ocorrencia de Devolução não podendo ser cancelada!")
            .answer(ui::mrOk);
    }
    ui.onMessage("Atenção! Selecione uma nota para prosseguir! ").answer(ui::mrOk);
    // With both notes skipped nothing remains, and the check ends in the same warning as an empty
    // selection.
    EXPECT_FALSE(ops->verificaSelecaoCancelamento(selecao()));
}

TEST_F(Operacoes, NotaEmMDFeAutorizadoRecusadaEmCanceladoPermitida) {
    const auto notas = abrir(1);
    const NotaCriada& n = notas[0];
    enviar(notas, {{}});
    mdfe(n, "A");
    ui.onMessage("Atenção! A Nota Fiscal não poderá ser cancelada pois está ligada a um MDFe que está com a situação "
                 "\"AUTORIZADO\"!")
        .answer(ui::mrOk);
    // The refusal is a warning and not an exception. It comes before any request, so the note
    // stays authorised at both ends.
    ops->gerenciaCancelamento(selecao());
    EXPECT_EQ(valor(*n.nfe, "SITUACAO"), "A");
    EXPECT_EQ(pedidos("nfe/cancela"), 0);

    // There is no WHERE clause, so every MDF-e in the test database becomes cancelled. The
    // document row that names the note stays, which shows that the MDF-e's situation decides and
    // not the mere link.
    banco.executa("UPDATE VELTA_FIS.MDFE SET SITUACAO = 'C'");
    ops->gerenciaCancelamento(selecao());
    EXPECT_EQ(valor(*n.nfe, "SITUACAO"), "C");
    EXPECT_FALSE(ops->verificarVinculoMDFe(0, static_cast<double>(*n.nfe)));
}

// ---- Voiding and the EPEC list ---------------------------------------------------------------

TEST_F(Operacoes, InutilizacaoAbreODialogoDeCadaAba) {
    abrir(1);
    std::vector<std::string> abertos;
    tela->cte().ganchosCTe.inutilizarCTe = [&] { abertos.push_back("CTe"); };
    // The screen's button as production binds it: the notes' voiding by these operations.
    tela->inutilizacao = [this] { ops->btnInutilizaClick(); };
    // The NFS-e page has its own hook, bound to the same operation with kind 1. The kind reaches
    // the dialog through this argument.
    tela->paginaNFSe().operacoes.inutilizar = [this] { ops->btnInutilizaClick(1); };
    struct Caso {
        ui::TabSheet* aba;
        const char* esperado;
    };
    // The pages are made visible first, so that each one can be brought to the front in the loop
    // below.
    for (ui::TabSheet* a : tela->PaginasOutrosDocumentos()) a->setTabVisible(true);
    // The page in front decides what is voided. The trip page shares the CT-e's voiding, and the
    // MDF-e page has none, so a null expectation stands for the message and no dialog.
    const Caso casos[] = {
        {tela->TabSheetNFe, "NFe 0"}, {tela->TabSheetNFSe, "NFSe 1"}, {tela->TabSheetCTe, "CTe"},
        {tela->TabSheetViagem, "CTe"}, {tela->TabSheetMDFe, nullptr},
    };
    for (const Caso& c : casos) {
        tela->PageControl1->setActivePage(c.aba);
        abertos.clear();
        if (!c.esperado) {
            ui.onMessage("Falta Desenvolver!").answer(ui::mrOk);
        } else if (std::string(c.esperado) != "CTe") {
            // The kind is read while the dialog is open, which proves what it was opened with. The
            // step then closes it, since a modal dialog would otherwise hold the test.
            ui.onModal("TF_Inutilizacao_eDoc").step([&](ui::testing::Driver&) {
                abertos.push_back(std::string(TF_Inutilizacao_eDoc::tipoInutilizacao() == 1 ? "NFSe 1" : "NFe 0"));
            }).close();
        }
        tela->btnInutilizaClick(tela->btnInutiliza);
        if (c.esperado) {
            ASSERT_EQ(abertos.size(), 1u);
            EXPECT_EQ(abertos[0], c.esperado);
        } else {
            EXPECT_TRUE(abertos.empty());
        }
    }
}

TEST_F(Operacoes, ListaEPECTransmiteResolvendoSuasNotas) {
    const auto notas = abrir(2);
    enviar(notas, {{.resultado = Resultado::EmProcessamento}, {.resultado = Resultado::EmProcessamento}});
    // The form becomes 4 after the send, so the gateway holds both notes in processing while the
    // database shows them as EPEC notes, which is what the list looks for.
    banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 4 WHERE CODIGO_EMPRESA = :1", {Variant(e_)});
    EDocOperacoes::ligarOperacoes(*tela, envio);
    // The real selection of key 1, as the list fills it.
    tela->Q_NFeSelecionada->close();
    tela->Q_NFeSelecionada->setSql(SQL_eDoc_NFeSelecionada);
    // The first item is the normal mode. The resolve refuses any other, even for notes that were
    // themselves issued in contingency.
    tela->comboModo->setItemIndex(0);
    ui.onModal("F_eDocContingenciaEPEC").click("B_Grava").click("SpeedButton2");
    tela->btnContingencia->click();
    for (const NotaCriada& n : notas) EXPECT_EQ(valor(*n.nfe, "SITUACAO"), "A");
    // One request for each note: the list hands over its selection, and the resolve works through
    // it note by note.
    EXPECT_EQ(pedidos("nfe/resolve"), 2);
}

} // namespace

namespace {

// The cancellation through the dialog itself: the justification typed, OK.
TEST_F(Operacoes, CancelamentoPeloDialogo) {
    const auto notas = abrir(1);
    enviar(notas, {{}});
    // The production hook reads its operations' print request: they outlive it here.
    EDocOperacoes::OperacoesNFe producao(*tela, *envio);
    // Puts the production factory in place of the recorded answers, so the real dialog opens. The
    // cancellation itself is still run by `ops`.
    ops->ganchos.criarDialogoCancelamento = producao.ganchos.criarDialogoCancelamento;
    ui.onModal("F_eDocCancelamento").type("MemoJustificativaCancelamento", "Preço do item digitado errado")
        .click("B_Sair");
    ops->gerenciaCancelamento(selecao());
    EXPECT_EQ(valor(*notas[0].nfe, "SITUACAO"), "C");
    EXPECT_EQ(valor(*notas[0].nfe, "JUSTIFICATIVA_CANCELAMENTO"), "Preço do item digitado errado");
    // The typed text must reach both the note and the gateway, which shows that the dialog's
    // answers were handed back before either was written.
    EXPECT_EQ(gateway.consulta(chave(notas[0]))->justificativa, "Preço do item digitado errado");
}

// A company that issues no NF-e cancels its printed notes in the database
// only, through the screen's bound operations; a note not printed is refused
// with its warning and left alone.
TEST_F(Operacoes, EmpresaSemNFeCancelaANotaImpressaNoBanco) {
    const auto notas = abrir(2);
    banco.executa("UPDATE VELTA_VEN.PARAMETROS SET UTILIZA_NFE = 0 WHERE CODIGO_EMPRESA = :1", {Variant(e_)});
    // This note counts as printed, while the second stays in typing. In a company without NF-e the
    // notes are judged one by one, so the warning for the second does not stop the first.
    situacao(notas[0], "A");
    const long long titulo = efeitos(notas[0]);
    auto ligadas = EDocOperacoes::ligarOperacoes(*tela, envio);
    // The bound operations are a separate object with hooks of their own, so they need the
    // recorded dialog too. Otherwise the real one would open unscripted.
    ligadas->ganchos.criarDialogoCancelamento = ops->ganchos.criarDialogoCancelamento;
    gateway.limpaRequisicoes();
    ui.onMessage("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação \"Impressa\"!")
        .answer(ui::mrOk);
    ligadas->gerenciaCancelamento(selecao());
    EXPECT_EQ(valor(*notas[0].nfe, "JUSTIFICATIVA_CANCELAMENTO"), "Valor do item digitado errado");
    EXPECT_FALSE(valor(*notas[0].nfe, "DATA_CANCELAMENTO").empty());
    EXPECT_EQ(titulos(titulo), 0);
    EXPECT_DOUBLE_EQ(saldo(notas[0]), 0);
    EXPECT_EQ(valor(*notas[1].nfe, "SITUACAO"), "D");
    EXPECT_TRUE(valor(*notas[1].nfe, "DATA_CANCELAMENTO").empty());
    EXPECT_EQ(pedidos("nfe/cancela"), 0);
    EXPECT_FALSE(banco.database().inTransaction());
}

// The print panel's cancellations of a company without NF-e, as the screen
// binds them: the question, the dialog with its reprint request ("Integral"
// 0, "Formulário" 1) and the printed note cancelled in the database only; a
// note not printed is refused before the question.
TEST_F(Operacoes, PainelDeImpressaoCancelaANotaImpressa) {
    // `reimprime` is what each button must hand to the dialog, and `cancelada` tells whether the
    // dialog is reached at all. The third case has a note in typing, which the selection check
    // refuses.
    const struct {
        const char* nome;
        bool formulario;
        const char* situacao;
        int reimprime;
        bool cancelada;
    } casos[] = {{"Cancelar Integral", false, "A", 0, true},
                 {"Cancelar Formulário", true, "A", 1, true},
                 {"nota em digitação", false, "D", 0, false}};
    const auto notas = abrir(1);
    banco.executa("UPDATE VELTA_VEN.PARAMETROS SET UTILIZA_NFE = 0 WHERE CODIGO_EMPRESA = :1", {Variant(e_)});
    EDocOperacoes::ligarOperacoes(*tela, envio);
    tela->Q_NFeSelecionada->close();
    tela->Q_NFeSelecionada->setSql(SQL_eDoc_NFeSelecionada);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case has a note of its own, so a justification or date stored by the case before
        // cannot pass for a result of this one.
        const NotaCriada n = fx.nota({.empresa = e_, .nfe = true, .situacaoNfe = c.situacao, .emitente = 1});
        // The note, marked, on the shipping-list page.
        db::Query& lista = *tela->paginaRomaneio().Q_Romaneio;
        lista.close();
        lista.setSql("SELECT NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO, NF.SITUACAO, NF.CODIGO_EMPRESA, "
                     "'Não' REENTREGA, 1 SEL FROM VELTA_NFE.NOTA_FISCAL NF WHERE NF.ID_NOTA_FISCAL = " +
                     std::to_string(*n.nfe));
        lista.open();
        tela->TabSheetRomaneio->setTabVisible(true);
        tela->PageControl1->setActivePage(tela->TabSheetRomaneio);
        tela->habilitaControlesImpressao(true, false);
        // The answers are global and outlive a dialog. Emptied here, the reprint request checked
        // at the end must come from this case's own run.
        vDadosCancelamento = {};
        gateway.limpaRequisicoes();
        ui.clearRecords();
        // The question is scripted just for the notes that pass the check. In the refused case the
        // warning is the single message expected.
        if (c.cancelada) ui.onMessage("Deseja realmente Cancelar esta(s) Nota(s)?").answer(ui::mrYes);
        if (c.cancelada)
            ui.onModal("F_eDocCancelamento")
                .type("MemoJustificativaCancelamento", "Formulário rasgado na impressora")
                .click("B_Sair");
        else
            ui.onMessage("Não é permitido o cancelamento da(s) nota(s) " + valor(*n.nfe, "NUMERO_DOCUMENTO") +
                         " pois somente é permitido o cancelamento de notas fiscais Autorizadas! ")
                .answer(ui::mrOk);
        (c.formulario ? tela->BtnCancelaFormulario : tela->BtnCancelaIntegral)->click();
        EXPECT_EQ(valor(*n.nfe, "JUSTIFICATIVA_CANCELAMENTO"), c.cancelada ? "Formulário rasgado na impressora" : "");
        EXPECT_EQ(valor(*n.nfe, "DATA_CANCELAMENTO").empty(), !c.cancelada);
        // The situation does not change even when the note is cancelled: a printed note stays "A",
        // and its date and justification are what mark the cancellation.
        EXPECT_EQ(valor(*n.nfe, "SITUACAO"), c.situacao);
        if (c.cancelada) {
            EXPECT_EQ(vDadosCancelamento.reimprime, c.reimprime);
        }
        EXPECT_EQ(pedidos("nfe/cancela"), 0);
        // A company without NF-e has no gateway: its service status is not asked.
        EXPECT_EQ(pedidos("nfe/status"), 0);
        // The button must be usable again after a refusal as well as after a cancellation, and no
        // transaction may be left open.
        EXPECT_TRUE(tela->BtnCancelaIntegral->enabled());
        EXPECT_FALSE(banco.database().inTransaction());
    }
}

} // namespace

// ---- The EPEC contingency list ------------------------------------------------------------------

#include "edoc/operations/U_eDocContingenciaEPEC.h"
#include "routines/Funcoes.h"

namespace {

// Adds the EPEC list to the common fixture. Two keys of the table behind the selection matter
// here: key 1 holds the notes handed to the screen's resolve, and key 2 those a run has processed,
// which keeps them listed afterwards. Lists are freed before the screen they were built on.
class ListaEPEC : public Operacoes {
protected:
    // The list over the screen, with the screen's resolve bound.
    TF_eDocContingenciaEPEC* lista(bool comResolve = true) {
        // The screen's own selection: the notes of key 1.
        tela->Q_NFeSelecionada->close();
        tela->Q_NFeSelecionada->setSql(SQL_eDoc_NFeSelecionada);
        auto* d = new TF_eDocContingenciaEPEC(*tela);
        listas.emplace_back(d);
        // Without the resolver a run stops short of the gateway, which is what the tests of
        // marking and regenerating need.
        if (comResolve) d->resolver = [this](db::Query* q) { ops->resolverNFeFacade(q); };
        // FormShow is called directly, so the list is loaded without a modal loop and the test can
        // work on it step by step.
        d->FormShow(d);
        return d;
    }
    // Form 4 together with the situation is what brings a note into the list. The change goes
    // straight to the database, so it must come before the list is loaded or searched again.
    void epec(const NotaCriada& n, const char* situacao) {
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 4, SITUACAO = :1 WHERE ID_NOTA_FISCAL = :2",
                      {Variant(std::string(situacao)), Variant(*n.nfe)});
    }
    // SEL of the list's row of a note; -1 when not listed.
    int sel(TF_eDocContingenciaEPEC* d, const NotaCriada& n) {
        db::Query& q = *d->Q_Nota;
        // Locating moves the list's current row, so a test must not count on its position
        // afterwards. The value -1 keeps a missing note apart from a listed one that is unmarked
        // (0).
        if (!q.locate("ID_NOTA_FISCAL", Variant(static_cast<double>(*n.nfe)))) return -1;
        return q.fieldByName("SEL").asInteger();
    }
    // Reads the notes stored under one key, in id order, so they can be compared with a plain
    // list. In C++ this name hides the base fixture's `chave` of a note, so the tests of this
    // class cannot call that one unqualified.
    std::vector<long long> chave(int k) {
        std::vector<long long> r;
        db::Query q("Q_Chave");
        framework::NaConexaoModulo(q);
        q.setSql("SELECT NUMERO FROM VELTA.CLAUSULA_IN WHERE CHAVE = :CHAVE ORDER BY NUMERO");
        q.paramByName("CHAVE").setValue(Variant(k));
        q.open();
        for (; !q.eof(); q.next()) r.push_back(static_cast<long long>(q.field(0).asFloat()));
        return r;
    }
    void TearDown() override {
        // The lists refer to the screen, so they go before the base TearDown frees it. A test that
        // frees a list itself must take it out of `listas` first.
        for (auto* d : listas) d->free();
        listas.clear();
        Operacoes::TearDown();
    }
    std::vector<TF_eDocContingenciaEPEC*> listas;
};

TEST_F(ListaEPEC, NotaProcessadaFicaNaListaEAutorizadaContaDesmarcada) {
    const auto notas = abrir(3);
    enviar(notas, {{.resultado = Resultado::EmProcessamento}, {.resultado = Resultado::EmProcessamento}, {}});
    epec(notas[0], "P");
    epec(notas[1], "P");
    epec(notas[2], "D");
    EDocOperacoes::ligarOperacoes(*tela, envio);
    auto* d = lista();
    // The note in typing is not listed until a run processed it.
    EXPECT_EQ(sel(d, notas[2]), -1);
    // The pair reads transmitted notes over listed ones. Before the run nothing is transmitted and
    // both listed notes count as errors, since neither is authorised yet.
    EXPECT_EQ(d->lblTransmQTD->caption(), "0 / 2");
    EXPECT_EQ(d->lblErrosQTD->caption(), "2");
    d->B_Grava->click();
    EXPECT_EQ(valor(*notas[0].nfe, "SITUACAO"), "A");
    // The run recorded its notes under key 2. That record keeps them in the list after the search
    // below, although they are no longer in processing.
    EXPECT_EQ(chave(2), (std::vector<long long>{*notas[0].nfe, *notas[1].nfe}));
    // After "Localiza" the authorised notes stay, unselected and counted.
    d->b_localiza->click();
    EXPECT_EQ(sel(d, notas[0]), 0);
    EXPECT_EQ(d->lblAutorizadosQTD->caption(), "2");
    EXPECT_EQ(d->lblErrosQTD->caption(), "0");
    // The counter never passes the list's size.
    EXPECT_EQ(d->lblTransmQTD->caption(), "2 / 2");
    EXPECT_TRUE(d->B_Grava->enabled());

    // A note in typing handed to a run: listed afterwards, preselected.
    Funcoes::InsereClausulaIn(2, Variant(static_cast<double>(*notas[2].nfe)));
    d->b_localiza->click();
    EXPECT_EQ(sel(d, notas[2]), 1);
}

TEST_F(ListaEPEC, SemSelecaoOuNotaForaDeProcessamentoORecusaDoResolve) {
    const auto notas = abrir(2);
    epec(notas[0], "P");
    epec(notas[1], "R");
    auto* d = lista();
    EXPECT_EQ(d->lblTransmQTD->caption(), "0 / 2");
    // The rejected note's situation is named.
    ASSERT_TRUE(d->Q_Nota->locate("ID_NOTA_FISCAL", Variant(static_cast<double>(*notas[1].nfe))));
    EXPECT_EQ(d->Q_Nota->fieldByName("SITUACAO_NOTA").asString(), "REJEITADA");
    // The argument chooses the marking: 0 clears all, 1 marks all and 2 inverts. With nothing
    // marked the run stops at the warning and leaves key 1 empty.
    d->MarcarSelecao(0);
    ui.onMessage("Atenção! Selecione uma nota para prosseguir! ").answer(ui::mrOk);
    d->ProcessarSelecionadas(false);
    EXPECT_TRUE(chave(1).empty());
    EXPECT_TRUE(d->B_Grava->enabled());

    // The rejected note selected: the resolve refuses it with its two lines.
    d->MarcarSelecao(1);
    ui.onMessage("Atenção! Somente é permitido resolver NFe em Processamento!\n"
                 "Utilize o botão enviar caso tenha NFe em Digitação.")
        .answer(ui::mrOk);
    d->ProcessarSelecionadas(false);
    // Key 1 is filled before the resolve judges the notes, so both are there in spite of the
    // refusal. One rejected note holds back the other, which is in processing, and no request is
    // made.
    EXPECT_EQ(chave(1).size(), 2u);
    EXPECT_EQ(pedidos("nfe/resolve"), 0);
    // The screen's log is copied in one colour, the list's line at the end.
    ASSERT_FALSE(d->RichProgresso->logLines().empty());
    EXPECT_EQ(d->RichProgresso->logLines().back().text, "Processo Concluído");
}

TEST_F(ListaEPEC, InverterSoAsLinhasQueAGradeMostra) {
    const auto notas = abrir(3);
    for (const auto& n : notas) epec(n, "P");
    auto* d = lista(false);
    db::Query& q = *d->Q_Nota;
    // Inverting turns 1 into 0 and any other value into 1, so the marks 1, 0 and 5 become 0, 1 and
    // 1. The 5 shows that the mark is compared with 1 and not negated.
    const int inicial[] = {1, 0, 5};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(q.locate("ID_NOTA_FISCAL", Variant(static_cast<double>(*notas[i].nfe))));
        q.edit();
        q.fieldByName("SEL").setValue(Variant(inicial[i]));
        q.post();
    }
    d->MarcarSelecao(2);
    EXPECT_EQ(sel(d, notas[0]), 0);
    EXPECT_EQ(sel(d, notas[1]), 1);
    EXPECT_EQ(sel(d, notas[2]), 1);
    // The grid filtered to the first note: the others keep their marks.
    const double primeira = static_cast<double>(*notas[0].nfe);
    q.onFilterRecord = [primeira](db::DataSet& ds) {
        return ds.fieldByName("ID_NOTA_FISCAL").asFloat() == primeira;
    };
    q.setFiltered(true);
    // Only the first row is visible, so its 0 becomes 1. The other two stay at 1, where an
    // inversion that ignored the filter would have made them 0.
    d->MarcarSelecao(2);
    // The filter is removed before the marks are read, so that the two hidden rows can be found
    // again.
    q.setFiltered(false);
    q.onFilterRecord = nullptr;
    EXPECT_EQ(sel(d, notas[0]), 1);
    EXPECT_EQ(sel(d, notas[1]), 1);
    EXPECT_EQ(sel(d, notas[2]), 1);
}

TEST_F(ListaEPEC, ListaVaziaENotaDeOutraEmpresa) {
    abrir(1);
    const int outra = fx.empresa({.uf = "SP"});
    const auto alheia = fx.nota({.empresa = outra, .nfe = true, .situacaoNfe = "P", .emitente = 1});
    epec(alheia, "P");
    auto* d = lista();
    EXPECT_EQ(sel(d, alheia), -1);
    // The company's own note is in typing and was never run, and the other note belongs to a
    // different company, so the list is empty. The counters must then show zeros and not stay
    // blank.
    EXPECT_EQ(d->lblTransmQTD->caption(), "0 / 0");
    EXPECT_EQ(d->lblAutorizadosQTD->caption(), "0");
    EXPECT_EQ(d->lblErrosQTD->caption(), "0");
}

TEST_F(ListaEPEC, ResolverRegeraCadaNotaPelaOrigem) {
    const auto notas = abrir(1);
    // This note is here for its entry number, which is the source of the "DS" case.
    const auto devolucao = fx.nota({.empresa = e_, .nfe = true, .situacaoNfe = "P", .devolucao = true});
    // One note per origin, each with its source lines.
    auto saida = [&](double total) {
        const long long s = banco.valor("SELECT VELTA_MAT.SQ_NOTA_SAIDA.NEXTVAL FROM DUAL").toInt();
        banco.executa("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                      "VALOR_TOTAL) VALUES (:1, :2, :1, :3)",
                      {Variant(s), Variant(e_), Variant(total)});
        return s;
    };
    const long long material = banco.valor("SELECT MIN(CODIGO_MATERIAL) FROM VELTA_MAT.ITEM_ENTRADA").toInt();
    const long long produto = fx.produto({.material = material});
    // The totals agree with the lines added below: 300 is two of 150, 80 is two of 40, and 40 is
    // one line of 40.
    const long long sF = saida(300), sA = saida(80), sDE = saida(40);
    for (int i = 1; i <= 2; ++i) {
        banco.executa("INSERT INTO VELTA_VEN.ITEM_SAIDA_PRODUTO (ID_ITEM_SAIDA_PRODUTO, SEQUENCIAL_NOTA_SAIDA, "
                      "SEQUENCIAL_PRODUTO, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL) VALUES (:1, :2, :3, 1, 150, 150)",
                      {Variant(700 + i), Variant(sF), Variant(produto)});
        banco.executa("INSERT INTO VELTA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA, "
                      "QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL) VALUES (:1, :2, 1, 40, 40)",
                      {Variant(700 + i), Variant(sA)});
    }
    // The same entry serves "ES", "FE", "FEA" and "FEM", so in those cases the origin alone
    // decides which of its lines are taken.
    const long long entradaFE = notas[0].sequencial;
    banco.executa("INSERT INTO VELTA_PEC.ITEM_ESPECIE_NOTA (ID_ITEM_ESPECIE_NOTA, SEQUENCIAL_NOTA_ENTRADA, "
                  "ID_ESPECIE_GADO, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL) VALUES (801, :1, 1, 10, 5, 50)",
                  {Variant(entradaFE)});
    banco.executa("INSERT INTO VELTA_PEC.ITEM_DESCRICAO_NOTA (ID_ITEM_DESCRICAO_NOTA, SEQUENCIAL_NOTA_ENTRADA, "
                  "QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL_ITEM) VALUES (802, :1, 2, 5, 10)",
                  {Variant(entradaFE)});
    // A return reaches its lines in three steps: the outgoing invoice, the return of it, the entry
    // of that return, and then the item. A missing link would leave the "DE" case without items.
    banco.executa("INSERT INTO VELTA_MAT.NOTA_DEVOLUCAO (ID_NOTA_DEVOLUCAO, SEQUENCIAL_NOTA_SAIDA) VALUES (901, :1)",
                  {Variant(sDE)});
    banco.executa("INSERT INTO VELTA_MAT.ENTRADA_NOTA_DEVOLUCAO (ID_ENTRADA_NOTA_DEVOLUCAO, ID_NOTA_DEVOLUCAO) "
                  "VALUES (902, 901)");
    banco.executa("INSERT INTO VELTA_PEC.ITEM_NOTA_DEVOLUCAO (ID_ITEM_NOTA_DEVOLUCAO, ID_ENTRADA_NOTA_DEVOLUCAO, "
                  "QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL) VALUES (903, 902, 1, 40, 40)");
    struct Caso {
        const char* origem;
        long long sequencia;
        int itens;
    };
    // The last number is how many items the note must hold after the run. For "FE" it is 2, one
    // species line plus one description line, while "FEA" and "FEM" each take 1 from the same
    // entry.
    const Caso casos[] = {
        {"F", sF, 2}, {"A", sA, 2}, {"ES", notas[0].sequencial, 1}, {"FE", entradaFE, 2},
        {"FEA", entradaFE, 1}, {"FEM", entradaFE, 1}, {"DS", devolucao.sequencial, 1}, {"DE", sDE, 1},
    };
    // FE regenerates both the species and the description line of the entry.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.origem);
        const auto n = fx.nota({.empresa = e_, .nfe = true, .situacaoNfe = "P", .emitente = 1});
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET ORIGEM = :1, SEQUENCIAL_NOTA = :2, FORMA_EMISSAO = 4 "
                      "WHERE ID_NOTA_FISCAL = :3",
                      {Variant(std::string(c.origem)), Variant(c.sequencia), Variant(*n.nfe)});
        // Only this note is selected.
        Funcoes::LimpaClausulaIn(2);
        auto* d = lista(false);
        // All marks are cleared and this note alone is marked, because the list may show other
        // notes of the company and the key checked below must hold a single id.
        d->MarcarSelecao(0);
        ASSERT_TRUE(d->Q_Nota->locate("ID_NOTA_FISCAL", Variant(static_cast<double>(*n.nfe))));
        d->Q_Nota->edit();
        d->Q_Nota->fieldByName("SEL").setValue(Variant(1));
        d->Q_Nota->post();
        // True asks the run to regenerate the notes from their source first. No resolver is bound,
        // so the items can be counted without any effect of the gateway.
        d->ProcessarSelecionadas(true);
        const int itens = banco.valor("SELECT COUNT(*) FROM VELTA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = :1",
                                      {Variant(*n.nfe)})
                              .toInt();
        EXPECT_EQ(itens, c.itens);
        EXPECT_EQ(chave(1), (std::vector<long long>{*n.nfe}));
        // Authorised, and with key 2 emptied at the start of the next case, this note no longer
        // meets either condition for being listed.
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :1", {Variant(*n.nfe)});
        // Taken out of `listas` before it is freed, or TearDown would free it a second time. It is
        // the last one because each case adds and removes its own.
        listas.pop_back();
        d->free();
    }
    EXPECT_EQ(banco.valor("SELECT VELTA.PKG_RPL.IS_REPLICATION_MODE FROM DUAL").toInt(), 0);
}

TEST_F(ListaEPEC, ErroNaTerceiraDeixaAsDuasPrimeirasRegeradas) {
    const auto notas = abrir(3);
    // "XX" is an origin the regeneration does not know, so the third note raises after the first
    // two have been done.
    const char* origens[] = {"ES", "ES", "XX"};
    for (int i = 0; i < 3; ++i) {
        epec(notas[i], "P");
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET ORIGEM = :1, SEQUENCIAL_NOTA = :2 WHERE ID_NOTA_FISCAL = :3",
                      {Variant(std::string(origens[i])), Variant(notas[i].sequencial), Variant(*notas[i].nfe)});
        // The fixture's items go; the regeneration brings the entry's back.
        banco.executa("DELETE FROM VELTA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = :1", {Variant(*notas[i].nfe)});
    }
    auto* d = lista();
    EXPECT_ANY_THROW(d->ProcessarSelecionadas(true));
    // Each note's regeneration stands on its own: the first two have their entry's one line back,
    // and the third stays at 0 because its items were deleted above and nothing replaced them.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(banco.valor("SELECT COUNT(*) FROM VELTA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = :1",
                              {Variant(*notas[i].nfe)})
                      .toInt(),
                  i < 2 ? 1 : 0);
    // The keys are filled as the notes are completed, so the failed third is in neither of them.
    EXPECT_EQ(chave(1), (std::vector<long long>{*notas[0].nfe, *notas[1].nfe}));
    EXPECT_EQ(chave(2), (std::vector<long long>{*notas[0].nfe, *notas[1].nfe}));
    // The exception leaves the run halfway, so the buttons and the replication mode must be
    // restored on that path too. Otherwise the user could not try again, and the session would
    // stay in that mode.
    EXPECT_TRUE(d->B_Grava->enabled());
    EXPECT_TRUE(d->b_Resolver->enabled());
    EXPECT_EQ(banco.valor("SELECT VELTA.PKG_RPL.IS_REPLICATION_MODE FROM DUAL").toInt(), 0);
}

} // namespace

namespace {

// A cancellation the dialog did not confirm touches nothing.
TEST_F(Operacoes, CancelamentoSemConfirmacaoNaoMexeNaNota) {
    const auto notas = abrir(1);
    enviar(notas, {{}});
    // The dialog still opens, but its answer is not confirmed. `gerenciaCancelamento` has to stop
    // there without raising.
    respostas.cancelamento_nota = false;
    ops->gerenciaCancelamento(selecao());
    // The second call goes past the dialog and straight to the cancellation of one note, which
    // must check the confirmation itself. The assertions below cover both ways in.
    vDadosCancelamento.cancelamento_nota = false;
    ops->cancelarNFe(chave(notas[0]), static_cast<double>(*notas[0].nfe));
    EXPECT_EQ(valor(*notas[0].nfe, "SITUACAO"), "A");
    EXPECT_EQ(pedidos("nfe/cancela"), 0);
}

} // namespace
