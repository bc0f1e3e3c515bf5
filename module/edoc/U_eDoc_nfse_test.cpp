// The NFS-e page of the electronic-document screen on the fixture database,
// under the scripted backend, against the stand-in gateway: the reading of
// the gateway's NFS-e lines, the batch send with handles and RPS the gateway
// already holds, the resolve and the status.
#include <gtest/gtest.h>

#include "edoc/operations/U_eDocDialogos.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/utf.h"
#include "edoc/U_eDoc.h"
#include "edoc/pages/nfse/PaginaNFSe.h"
#include "edoc/U_eDocEnvio.h"
#include "edoc/U_eDoc_nfse.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "edoc/testing/NotaServicoTeste.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/BancoTeste.h"
#include "payables/Extenso.h"
#include "routines/Funcoes.h"
#include "suitedb/packages/titulo_receber.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"

namespace {

using ClienteEDoc::testing::DocumentoFalso;
using ClienteEDoc::testing::Falha;
using ClienteEDoc::testing::ManagerEDocFalso;
using ClienteEDoc::testing::RequisicaoRecebida;
using ClienteEDoc::testing::Resposta;
using core::Variant;
using EDocNFSe::testing::NotaServico;
using EDocNFSe::testing::NotaServicoCriada;

// ---- The reader ----------------------------------------------------------------------------

struct CasoLinha {
    // One reply line, its fields split by "|" in the order listed at the top of the table below.
    const char* linha;
    const char* situacao;
    // Expected document id. It is 42 for the line that names none, because 42 is what the test
    // passes as the fallback id.
    double id;
    const char* numero;
    // Expected description. Where the line has no message, it is the mapped state letter and not
    // the gateway's word: "pendente" gives "D".
    const char* descricao;
};

// Reads five lines that differ in state, letter case and empty fields. "REGISTRADA", "pendente"
// and "REJEITADA" come out as "D", and the last line has an empty id field, so its result carries
// 42.
TEST(LeituraNFSe, CamposNaOrdemDaListaDeNFSe) {
    // protocol|integration id|message|state|e-mail flag|e-mail|cancelled|authorised|RPS|series|cancel protocol
    const CasoLinha casos[] = {
        {"777|15|Autorizada com sucesso|AUTORIZADA|1|a@b.test||19/12/2026 08:30:00|123|1|", "A", 15, "123",
         "Autorizada com sucesso"},
        {"|16|Aguardando a prefeitura|REGISTRADA|0||||124|1|", "D", 16, "124", "Aguardando a prefeitura"},
        {"|17||pendente|0||||125|1|", "D", 17, "125", "D"},
        {"888|18|Cancelada|CANCELADA|0||19/12/2026 09:00:00|19/12/2026 08:30:00|126|1|999", "C", 18, "126",
         "Cancelada"},
        {"|||REJEITADA|0||||127|1|", "D", 42, "127", "D"},
    };
    for (const CasoLinha& c : casos) {
        const ClienteEDoc::TRetornoManager r = EDocNFSe::lerLinhaNFSe(c.linha, "|", 42);
        EXPECT_EQ(r.situacao, c.situacao) << c.linha;
        EXPECT_EQ(r.id_documento, c.id) << c.linha;
        EXPECT_EQ(r.numero_documento, c.numero) << c.linha;
        EXPECT_EQ(r.descricaoRetorno, c.descricao) << c.linha;
    }
    // The first and fourth lines are read again without a fallback id, for the fields the table
    // leaves out: protocol, dates, e-mail and cancellation protocol. Both lines name their own id,
    // so no fallback is needed.
    const auto a = EDocNFSe::lerLinhaNFSe(casos[0].linha, "|");
    EXPECT_EQ(a.protocolo, "777");
    EXPECT_EQ(a.dataAutorizacao, "19/12/2026 08:30:00");
    EXPECT_EQ(a.destinatariosEmail, "a@b.test");
    const auto c = EDocNFSe::lerLinhaNFSe(casos[3].linha, "|");
    EXPECT_EQ(c.protocoloCancelamento, "999");
    EXPECT_EQ(c.dataCancelamento, "19/12/2026 09:00:00");
}

// Two unreadable replies must raise instead of giving a half-filled result. The first has no
// delimiter at all. The second has its delimiters, but "15; DROP" in the id field is not a number,
// and the reader may not settle for the leading 15.
TEST(LeituraNFSe, LinhaSemDelimitadorOuIdentificadorInvalidoFalha) {
    EXPECT_THROW(EDocNFSe::lerLinhaNFSe("Nenhum registro encontrado", "|"), ClienteEDoc::ErroManagerEDoc);
    EXPECT_THROW(EDocNFSe::lerLinhaNFSe("|15; DROP|x|AUTORIZADA|0||||1|1|", "|"), ClienteEDoc::ErroManagerEDoc);
}

// The second call reuses the same two strings, still holding "123" and "1". Finding them empty
// afterwards proves that the function clears its outputs when the line names no RPS.
TEST(LeituraNFSe, RpsJaExistente) {
    std::string numero, serie;
    EDocNFSe::rpsJaExistente("EspdManNFSeJaExiste: RPS já existe rps(123) série(1)", numero, serie);
    EXPECT_EQ(numero, "123");
    EXPECT_EQ(serie, "1");
    EDocNFSe::rpsJaExistente("EspdManNFSeJaExiste sem números", numero, serie);
    EXPECT_EQ(numero, "");
    EXPECT_EQ(serie, "");
}

// ---- The page against the gateway --------------------------------------------------------------

constexpr const char* kSenha = "Gw#Teste1";
// The key the page lists its notes under. It must differ from 10, the key where the slip step
// looks for the receivables, or the count taken in the slip hook would include the note ids.
constexpr int kChave = 77;

class PaginaNFSe : public framework::testing::TelaTeste {
protected:
    // The amount-in-words function is registered for the whole process, so the constructor sets it
    // and the destructor takes it away again. The gateway is started here because configura writes
    // its port into the company's row.
    PaginaNFSe() : fx(banco.database()) {
        suitedb::packages::defineEscritaPorExtenso(&Pagar::ValorPorExtenso);
        gateway.credenciais("GRUPO1", "edoc", kSenha);
        gateway.vencimentoCertificado("31/12/2099 23:59:59");
        gateway.iniciar();
    }
    ~PaginaNFSe() override { suitedb::packages::defineEscritaPorExtenso(nullptr); }
    // Runs before the members are destroyed, so the form is released while envio and nfse still
    // hold references to it. Their destructors must therefore not use the screen. The pointer is
    // null when a test stopped before creating the form.
    void TearDown() override {
        if (tela) tela->free();
    }
    // The company's gateway and sales rows.
    void configura(int empresa) {
        // UTILIZA_NFE = 1 marks the company as one that works with the gateway.
        banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE) VALUES (:1, 1)",
                      {Variant(empresa)});
        banco.executa("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, "
                      "EDOC_GRUPO, EDOC_SENHA, EDOC_DELIMITADOR, EDOC_TEMPO_CONEXAO, EDOC_TEMPO_LEITURA) "
                      "VALUES (:1, 'edoc', '127.0.0.1', :2, 'GRUPO1', :3, '|', 1000, 2000)",
                      {Variant(empresa), Variant(gateway.porta()), Variant(kSenha)});
    }
    // `n` notes of one company in `cidade`, numbered from 123, listed under
    // the key and the page prepared on them.
    std::vector<NotaServicoCriada> abrir(int n, const char* situacao = "D", const std::string& cidade = "SAO PAULO") {
        // Order matters here: the company's parameters and the notes exist before their ids go
        // under the key, and the ids are there before preparaNFSe reads them. The send and NFS-e
        // objects come last because they need the screen.
        std::vector<NotaServicoCriada> notas;
        const int empresa = EDocNFSe::testing::empresaServicos(fx, cidade);
        configura(empresa);
        // Numbers follow on from 123, so two notes are 123 and 124. The tests rely on this when
        // they look for "124" as the last number of a batch.
        for (int i = 0; i < n; ++i)
            notas.push_back(EDocNFSe::testing::notaServico(
                fx, NotaServico{.empresa = empresa, .numero = 123 + i, .situacao = situacao}));
        for (const auto& nota : notas) Funcoes::InsereClausulaIn(kChave, Variant(static_cast<double>(nota.id)));
        ui::application().createForm(F_eDoc);
        tela = F_eDoc;
        EXPECT_TRUE(tela->preparaNFSe(kChave));
        tela->paginaNFSe().carregarModos();
        envio = std::make_unique<EDocEnvio::EnvioNFe>(*tela);
        // Takes the place of the bank slips and counts the receivables under key 10 at the moment
        // the slip step would run, because that is when they must be there.
        envio->ganchos.boletosAposEnvio = [this](db::DataSet&) {
            titulosNaChave10 = banco.conta("SELECT COUNT(*) FROM VELTA.CLAUSULA_IN WHERE CHAVE = 10");
        };
        nfse = std::make_unique<EDocNFSe::GerenciadorNFSe>(*tela, *envio);
        // Records the RPS number instead of opening the key-entry dialog, so a test can check how
        // often it was asked for and with which number.
        nfse->informarChaveNFSe = [this](const std::string& numero) { dialogos.push_back(numero); };
        // Drops whatever was requested while the page was being opened, so the tests count just
        // the requests of the action they run.
        gateway.limpaRequisicoes();
        return notas;
    }
    // Reads the state from the table and not from the page's dataset, which may still hold the row
    // as it was before the action.
    std::string situacao(long long id) {
        return banco.valor("SELECT SITUACAO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Variant(id)})
            .toString();
    }
    std::vector<std::string> log() {
        const ui::Strings& s = tela->RichProgresso->lines();
        std::vector<std::string> r;
        for (int i = 0; i < s.count(); ++i) r.push_back(s[i]);
        return r;
    }
    // Matches a part of a line, so a test can look for "NFS-e: 123 : " without fixing the text
    // that follows.
    bool noLog(const std::string& trecho) {
        for (const std::string& l : log())
            if (l.find(trecho) != std::string::npos) return true;
        return false;
    }
    // The requests received on one gateway path, in the order of arrival.
    std::vector<RequisicaoRecebida> pedidos(const std::string& caminho) {
        std::vector<RequisicaoRecebida> r;
        for (const RequisicaoRecebida& q : gateway.requisicoes())
            if (q.caminho == caminho) r.push_back(q);
        return r;
    }
    // A document the gateway holds for the note.
    void noGateway(const NotaServicoCriada& n, const std::string& numero, const std::string& estado,
                   const std::string& handle = "9001", bool comIntegracao = true) {
        // Message, protocol and authorisation date are filled for "AUTORIZADA" alone; in another
        // state they stay empty.
        DocumentoFalso d;
        d.tipo = "nfse";
        d.chave = std::to_string(n.id);
        d.numero = numero;
        d.serie = "1";
        d.situacao = estado;
        d.motivo = estado == "AUTORIZADA" ? "NFS-e autorizada" : "";
        d.protocolo = estado == "AUTORIZADA" ? "20260001" : "";
        d.dtAutorizacao = estado == "AUTORIZADA" ? "19/12/2026 08:30:00" : "";
        d.handle = handle;
        // Without the integration id a lookup by that id misses the document, and just the RPS
        // number with series "1" finds it. This is how the second attempt of the resolve is
        // reached.
        d.idintegracao = comIntegracao ? std::to_string(n.id) : "";
        gateway.documento(d);
    }

    suitedb::testing::Fixture fx;
    ManagerEDocFalso gateway;
    // Plain pointer to the form that createForm makes; TearDown releases it.
    TF_eDoc* tela = nullptr;
    std::unique_ptr<EDocEnvio::EnvioNFe> envio;
    std::unique_ptr<EDocNFSe::GerenciadorNFSe> nfse;
    std::vector<std::string> dialogos;
    // Stays -1 when the slip hook did not run, which tells that case apart from a run that found
    // no receivables.
    int titulosNaChave10 = -1;
};

// The notes arrive checked (SEL = 1) and with the receivable that was created for them, and just
// the NFS-e tab is shown. With both notes checked, the selection handed to a send holds both.
TEST_F(PaginaNFSe, ListaAsNotasDaChaveComSeusTitulos) {
    const auto notas = abrir(2);
    EXPECT_EQ(tela->paginaNFSe().Q_NFSe->recordCount(), 2);
    EXPECT_TRUE(tela->TabSheetNFSe->tabVisible());
    EXPECT_FALSE(tela->TabSheetNFe->tabVisible());
    EXPECT_EQ(tela->paginaNFSe().Q_NFSe->fieldByName("SEL").asInteger(), 1);
    EXPECT_EQ(tela->paginaNFSe().Q_NFSe->fieldByName("SEQUENCIAL_TITULO_RECEBER").asFloat(),
              static_cast<double>(notas[0].titulos[0]));
    EXPECT_EQ(tela->paginaNFSe().Q_NFSe->fieldByName("VALOR_TOTAL").displayFormat(), "#,0.00");
    ASSERT_EQ(tela->comboModo->items().count(), 1);
    EXPECT_EQ(tela->comboModo->items()[0], "Normal");
    db::Query* sel = tela->paginaNFSe().selecionarNFSe();
    EXPECT_EQ(sel->recordCount(), 2);
}

// Skips abrir, so nothing is under the key. The notice must come from the page's own query, before
// a request goes out, and preparaNFSe reports false so that the caller does not show an empty
// page.
TEST_F(PaginaNFSe, SemNotasNaChaveAvisaEParaAntesDoGateway) {
    ui::application().createForm(F_eDoc);
    tela = F_eDoc;
    ui.onMessage("Nenhum documento eletrônico (Próprio) a ser gerenciado");
    EXPECT_FALSE(tela->preparaNFSe(kChave));
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Nenhum documento eletrônico (Próprio) a ser gerenciado"});
    EXPECT_TRUE(gateway.requisicoes().empty());
}

TEST_F(PaginaNFSe, StatusSemPedidoAoGateway) {
    abrir(1);
    // Enabled by hand first, so that finding the button disabled afterwards shows that the status
    // update did it.
    tela->btnAtualizaStatus->setEnabled(true);
    tela->atualizarStatusFacade();
    EXPECT_EQ(tela->lblAmbiente->caption(), "Produção");
    EXPECT_EQ(tela->lblSefaz->caption(), "-");
    EXPECT_FALSE(tela->comboModo->enabled());
    EXPECT_FALSE(tela->btnAtualizaStatus->enabled());
    EXPECT_TRUE(gateway.requisicoes().empty());
}

// The RPS's printer line: the user's preferred printer with preference 2,
// with preference 1 only while the page's printer selector is off its first
// item ("Impressora Padrão eDoc"), never with 0.
TEST_F(PaginaNFSe, LinhaDaImpressora) {
    abrir(1);
    // The preference row is reached through the employee: the user name leads to entity 4321, and
    // the preferences are stored under that entity.
    banco.executa("INSERT INTO VELTA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, ID_ENTIDADE) "
                  "VALUES (1, 'USUARIO TESTE', :1, 4321)",
                  {Variant(banco.usuario())});
    banco.executa("INSERT INTO VELTA.USUARIO_PREFERENCIAS (ID_USUARIO_PREFERENCIAS, ID_ENTIDADE, IMPRESSORA, "
                  "UTILIZA_IMPRESSAO_EDOC) VALUES (1, 4321, 'Laser Faturamento', 0)");
    if (!tela->CheckUtilizaImpressaoEdoc->checked()) tela->CheckUtilizaImpressaoEdoc->toggle();
    // Gives the selector a second item, without which the cases with item 1 could not be set up.
    tela->carregarImpressoras("Impressora Padrão eDoc;Expedição - Laser", "");
    ASSERT_GE(tela->ComboBoxImpressoras->items().count(), 2);
    struct Caso {
        int preferencia;
        int item;   // of the page's printer selector
        bool linha;
    };
    // All six pairs of preference and selector item. Preference 1 gives no line on item 0 and
    // gives one on item 1. The line names the user's own "Laser Faturamento" and not the printer
    // picked on the page, "Expedição - Laser".
    for (const Caso& c : {Caso{0, 0, false}, Caso{0, 1, false}, Caso{1, 0, false}, Caso{1, 1, true},
                          Caso{2, 0, true}, Caso{2, 1, true}}) {
        banco.executa("UPDATE VELTA.USUARIO_PREFERENCIAS SET UTILIZA_IMPRESSAO_EDOC = :1", {Variant(c.preferencia)});
        tela->ComboBoxImpressoras->setItemIndex(c.item);
        std::vector<std::string> linhas;
        nfse->linhaImpressoraNFSe(linhas);
        EXPECT_EQ(linhas, c.linha ? std::vector<std::string>{"IMPRESSORA=Laser Faturamento"} : std::vector<std::string>{})
            << "preferência " << c.preferencia << ", item " << c.item;
    }
}

// One batch, two outcomes. Note 123 is new, so the gateway answers with a handle, which leads to
// the dialog and the resolve. Note 124 is already held, so it is read back by RPS number and
// series. Both must end authorised.
TEST_F(PaginaNFSe, LoteComHandleERpsJaExistente) {
    const auto notas = abrir(2);
    // The gateway already holds the second note's RPS (124, series 1).
    noGateway(notas[1], "124", "AUTORIZADA", "5005");
    nfse->enviarNFSe(tela->paginaNFSe().selecionarNFSe());

    const auto envios = pedidos("nfse/envia");
    // Both notes travel in a single request.
    ASSERT_EQ(envios.size(), 1u);
    const std::string lote = envios[0].campo("arquivo");
    // rfind with position 0 equals 0 just when the text starts with the given header. For SAO
    // PAULO the header has a "padrao" line, unlike the one in BiriguiSemPadraoNoLote.
    EXPECT_EQ(lote.rfind("formato=tx2\r\npadrao=TecnoNFSe\r\nnomecidade=SAO PAULO\r\nINCLUIRRPS\r\n", 0), 0u) << lote;
    // One dialog, for the one handle, with the batch's last number.
    EXPECT_EQ(dialogos, std::vector<std::string>{"124"});
    const auto resolves = pedidos("nfse/resolve");
    ASSERT_EQ(resolves.size(), 1u);
    // The city sent on resolve is the fixed word, although this company is in SAO PAULO.
    EXPECT_EQ(resolves[0].campo("NomeCidade"), "BiriguiSP");
    EXPECT_FALSE(resolves[0].campo("Handle").empty());
    // The existing RPS read back by its number and series.
    bool porRps = false;
    // Other queries may go to the same path, so one of them carrying both filters is enough.
    for (const auto& q : pedidos("nfse/consulta")) {
        const std::string f = q.campo("Filtro");
        porRps = porRps || (f.find("nrps=124") != std::string::npos && f.find("serie=1") != std::string::npos);
    }
    EXPECT_TRUE(porRps);
    EXPECT_EQ(situacao(notas[0].id), "A");
    EXPECT_EQ(situacao(notas[1].id), "A");
    EXPECT_TRUE(noLog("NFS-e: 123 : ")) << ::testing::PrintToString(log());
    EXPECT_TRUE(noLog("NFS-e: 124 : NFS-e autorizada")) << ::testing::PrintToString(log());
    EXPECT_TRUE(noLog("NFSe 123 adicionada ao lote."));
    // Both notes' receivables under key 10 when the slips ran.
    EXPECT_EQ(titulosNaChave10, 2);
}

// The reply is given word for word: its first line has an empty handle and its second has handle
// 5006. The empty one ends the reading, so 5006 is not used either: no dialog, no resolve, and
// both notes stay in the processing state the send put them in, having started in "D".
TEST_F(PaginaNFSe, HandleVazioEncerraALeituraENotasFicamEmProcessamento) {
    const auto notas = abrir(2);
    gateway.falha("nfse/envia",
                  Falha{.resposta = Resposta::ComoDada, .texto = "|" + std::to_string(notas[0].id) + "|RECEBIDA|\r\n"
                                                                 "5006|" + std::to_string(notas[1].id) + "|RECEBIDA|\r\n"});
    nfse->enviarNFSe(tela->paginaNFSe().selecionarNFSe());
    EXPECT_TRUE(dialogos.empty());
    EXPECT_TRUE(pedidos("nfse/resolve").empty());
    EXPECT_EQ(situacao(notas[0].id), "P");
    EXPECT_EQ(situacao(notas[1].id), "P");
}

// For a company in BIRIGUI the batch header goes from "formato" straight to "nomecidade", with no
// "padrao" line, and the first RPS opens with its number, 123.
TEST_F(PaginaNFSe, BiriguiSemPadraoNoLote) {
    const auto notas = abrir(1, "D", "BIRIGUI");
    nfse->enviarNFSe(tela->paginaNFSe().selecionarNFSe());
    const auto envios = pedidos("nfse/envia");
    ASSERT_EQ(envios.size(), 1u);
    const std::string lote = envios[0].campo("arquivo");
    EXPECT_EQ(lote.rfind("formato=tx2\r\nnomecidade=BIRIGUI\r\nINCLUIRRPS\r\nNumerort=123\r\n", 0), 0u) << lote;
    EXPECT_EQ(situacao(notas[0].id), "A");
}

TEST_F(PaginaNFSe, EnvioRecusaNotaQueNaoEstaEmDigitacao) {
    // A note in processing is listed checked, and the send refuses it.
    abrir(1, "P");
    ui.onMessageContaining("Somente é permitido enviar NFe em Digitação");
    nfse->enviarNFSe(tela->paginaNFSe().selecionarNFSe());
    EXPECT_TRUE(pedidos("nfse/envia").empty());
    EXPECT_EQ(ui.messages().size(), 1u);
}

struct CasoResolve {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores, as GoogleTest requires.
    const char* nome;
    const char* estadoPorIntegracao;   // "" : the gateway holds nothing by integration id
    const char* estadoPorRps;          // "" : nothing by RPS either
    const char* situacaoFinal;
    // Whether exactly one discard request must reach the gateway, or none.
    bool descarta;
    const char* linha;
};

class ResolveNFSe : public PaginaNFSe, public ::testing::WithParamInterface<CasoResolve> {};

// The note starts in "P", so a final "D" or "A" is the work of the resolve. At most one document
// is placed at the gateway; with both states empty, both lookups come back with nothing and the
// note returns to typing.
TEST_P(ResolveNFSe, ResultadoDaNota) {
    const CasoResolve& c = GetParam();
    const auto notas = abrir(1, "P");
    // Tests the first character, which is the terminating zero for an empty string. The second
    // branch stores the document without an integration id, so that the first lookup fails and the
    // one by RPS succeeds.
    if (*c.estadoPorIntegracao) noGateway(notas[0], "123", c.estadoPorIntegracao);
    else if (*c.estadoPorRps) noGateway(notas[0], "123", c.estadoPorRps, "9001", false);
    nfse->resolverNFSeSelecionadas(tela->paginaNFSe().selecionarNFSe());
    EXPECT_EQ(situacao(notas[0].id), c.situacaoFinal);
    EXPECT_EQ(pedidos("nfse/descarta").size(), c.descarta ? 1u : 0u);
    EXPECT_TRUE(noLog(c.linha)) << ::testing::PrintToString(log());
    // This resolve works with queries and discards alone; the path nfse/resolve belongs to the
    // handles of a send.
    EXPECT_TRUE(pedidos("nfse/resolve").empty());
}

// "PENDENTE" is read as "D", so that note is first discarded at the gateway and then set to
// typing. In the last case there is nothing to discard, so the note goes to typing without such a
// request.
INSTANTIATE_TEST_SUITE_P(
    Casos, ResolveNFSe,
    ::testing::Values(CasoResolve{"Autorizada", "AUTORIZADA", "", "A", false, "NFS-e: 123 : NFS-e autorizada"},
                      CasoResolve{"PendenteDescartada", "PENDENTE", "", "D", true, "Resolvendo NFSe..."},
                      CasoResolve{"AchadaPeloRps", "", "AUTORIZADA", "A", false, "Consultando segunda tentativa"},
                      CasoResolve{"NenhumDuasVezes", "", "", "D", false, "  NFSe não localizada, envie-a novamente..."}),
    [](const ::testing::TestParamInfo<CasoResolve>& i) { return std::string(i.param.nome); });

// The gateway holds the document as "PENDENTE" but with an empty handle, so the discard fails
// before its request is made. The note must stay in "P": typing is set after a discard that
// worked, or the gateway would keep a document for a note that can be sent again.
TEST_F(PaginaNFSe, DescarteSemHandleFalhaEmVermelhoENotaFica) {
    const auto notas = abrir(1, "P");
    noGateway(notas[0], "123", "PENDENTE", "");
    nfse->resolverNFSeSelecionadas(tela->paginaNFSe().selecionarNFSe());
    EXPECT_EQ(situacao(notas[0].id), "P");
    EXPECT_TRUE(pedidos("nfse/descarta").empty());
    EXPECT_TRUE(noLog("Problemas ao descartar NFse do Manager e-Doc! NFSe não encontrada no Manager e-Doc!"))
        << ::testing::PrintToString(log());
}

// Goes through the screen's own buttons: ligarEnvio binds a send of its own, so the envio, nfse
// and recording hooks made in abrir play no part, and the real dialog and the real slip step run.
TEST_F(PaginaNFSe, BotaoEnviarDaPaginaUsaOGanchoDoEnvio) {
    const auto notas = abrir(1);
    EDocEnvio::ligarEnvio(*tela);
    // The note's title is a slip's (species of type 'CO').
    banco.executa("INSERT INTO VELTA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO) "
                  "VALUES (901, 'BOLETO', 'CO')");
    banco.executa("UPDATE VELTA_FIN.TITULO_RECEBER SET ID_ESPECIE_COBRANCA = 901 WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                  {Variant(static_cast<double>(notas[0].titulos[0]))});
    // The slips after the send stop at the account's homologation (the fixture has none).
    ui.onMessageContaining("Não está homologada a impressão de boleto").ofType(ui::MsgDlgType::Warning);
    // The gateway answers with a handle: the key-entry dialog opens with the RPS number.
    std::string numeroNoDialogo;
    // The text is taken while the dialog is open, since the form cannot be counted on after it
    // closes.
    ui.onModal("TF_eDocSetaChaveNFSe").verify([&](ui::Form& f) {
        numeroNoDialogo = static_cast<TF_eDocSetaChaveNFSe&>(f).edNFSe->text();
    }).close();
    tela->btnEnvia->click();
    EXPECT_FALSE(numeroNoDialogo.empty());
    EXPECT_EQ(pedidos("nfse/envia").size(), 1u);
    EXPECT_EQ(situacao(notas[0].id), "A");
    // And the resolve button resolves the page's notes in processing.
    banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = :1", {Variant(notas[0].id)});
    // The state was changed directly in the table, so the page has to read its notes again before
    // the resolve button can see them in processing.
    tela->reselecionarNFe(nullptr);
    tela->btnResolve->click();
    EXPECT_EQ(situacao(notas[0].id), "A");
    EXPECT_FALSE(pedidos("nfse/consulta").empty());
}

} // namespace
