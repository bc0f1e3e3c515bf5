// The CT-e and trip pages of the electronic-document screen on the fixture
// database, under the scripted backend, against the stand-in gateway: the
// lists and their marking, the send in batches and one by one, the results
// and the resolve.
#include "U_eDoc_cte_test_fixture.h"

#include <filesystem>
#include <fstream>

#include "framework/CamposLinha.h"
#include "io/pdf.h"
#include "io/process.h"
#include "suitedb/test_support.h"

namespace {

using namespace testes_cte;

// ---- Lists -------------------------------------------------------------------------------

TEST_F(PaginasCTe, ListaDaPaginaCTeMarcaDigitacaoEProcessamentoSalvoManual) {
    // A category flagged as manual, so that a CT-e in typing can be told apart from one that the
    // gateway would handle.
    banco.executa("INSERT INTO VELTA_FIS.CATEGORIA_CTE (ID_CATEGORIA_CTE, DESCRICAO, DOCUMENTO_MANUAL) "
                  "VALUES (1, 'MANUAL', 1)");
    // The five start out equal, closed and in typing; the updates below change one property of
    // each so that a wrong mark points to one rule.
    const long long digitacao = cte(), processamento = cte(), autorizado = cte(), manual = cte(), aberto = cte();
    muda(processamento, "SITUACAO = 'P'");
    muda(autorizado, "SITUACAO = 'A'");
    muda(manual, "ID_CATEGORIA_CTE = 1");
    muda(aberto, "FECHADO = 0");
    // Key 15 holds the CT-e offered to the page. It is emptied first so that no number from
    // earlier work joins the list.
    Funcoes::LimpaClausulaIn(15);
    for (long long id : {digitacao, processamento, autorizado, manual, aberto})
        Funcoes::InsereClausulaIn(15, Variant(static_cast<double>(id)));
    criaTela();
    // The page is prepared directly, without the fixture's opening helper, so SEL still holds what
    // the list itself decided. A false result would leave nothing to inspect, hence the assert.
    ASSERT_TRUE(tela->preparaCTe());
    EXPECT_EQ(tela->cte().Q_Cte->recordCount(), 4);   // the open one is not listed
    struct Caso {
        long long id;
        int sel;
    };
    // Typing and processing come marked because they still have work to do; authorised does not.
    // The manual one is in typing as well, so its category alone keeps it unmarked.
    for (const Caso& c : {Caso{digitacao, 1}, Caso{processamento, 1}, Caso{autorizado, 0}, Caso{manual, 0}})
        EXPECT_EQ(sel(tela->cte().Q_Cte, c.id).toInt(), c.sel) << c.id;
    EXPECT_FALSE(tela->cte().Q_Cte->locate("ID_CTE", Variant(static_cast<double>(aberto))));
    EXPECT_EQ(tela->PageControl1->activePage(), tela->TabSheetCTe);
    EXPECT_FALSE(tela->TabSheetViagem->tabVisible());
    EXPECT_EQ(tela->LblDanfeDacte->caption(), "DACTE");
    EXPECT_EQ(tela->cte().Q_Cte->fieldByName("VALOR_PRESTACAO_SERVICO_TOTAL").displayFormat(), "#,0.00");
}

TEST_F(PaginasCTe, SemDocumentoAvisaENaoMostra) {
    struct Caso {
        bool viagem;
        const char* aviso;
    };
    // The two pages have different warnings: the CT-e page adds "(Próprio)", the trip page does
    // not.
    for (const Caso& c : {Caso{false, "Nenhum documento eletrônico (Próprio) a ser gerenciado"},
                          Caso{true, "Nenhum documento eletrônico a ser gerenciado"}}) {
        // Both keys are emptied, so neither page has a document to show, and the recorded messages
        // are cleared so that avisos returns those of this turn alone.
        Funcoes::LimpaClausulaIn(14);
        Funcoes::LimpaClausulaIn(15);
        ui.clearRecords();
        ui.onMessage(c.aviso).answer(ui::mrOk);
        criaTela();
        // The prepare call returns false after its warning, which tells the caller not to show the
        // screen.
        EXPECT_FALSE(c.viagem ? tela->preparaViagem() : tela->preparaCTe());
        EXPECT_EQ(avisos(), std::vector<std::string>{c.aviso});
        tela->free();
        tela = nullptr;
    }
}

TEST_F(PaginasCTe, ViagemListaSoOsCTeDoMesmoEmitente) {
    const long long via = viagem();
    const long long proprio = cte(via), outro = cte(via);
    // Another emitter CNPJ on a CT-e of the same trip is enough to keep it off the list.
    muda(outro, "EMITENTE_CNPJ = '11.222.333/0001-81'");
    // A CT-e without trip order, named by a trip order of the trip.
    const long long semPedido = cte();
    // The trip order alone ties this CT-e to the trip, since it was created without one. Its id is
    // reused for the row's other keys, which is enough to keep them unique here.
    banco.executa("INSERT INTO VELTA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE, ID_VIAGEM_PEDIDO, "
                  "ID_CTE_VIAGEM) VALUES (:1, :1, :1, :2)",
                  {Variant(semPedido), Variant(via)});
    abrirViagem({via});
    // Of the three CT-e tied to the trip, the own one and the one reached through the trip order
    // remain.
    EXPECT_EQ(tela->cte().Q_Viagem->recordCount(), 2);
    EXPECT_TRUE(tela->cte().Q_Viagem->locate("ID_CTE", Variant(static_cast<double>(proprio))));
    EXPECT_TRUE(tela->cte().Q_Viagem->locate("ID_CTE", Variant(static_cast<double>(semPedido))));
    EXPECT_FALSE(tela->cte().Q_Viagem->locate("ID_CTE", Variant(static_cast<double>(outro))));
    // The trip list shows the state as text, where the table stores the letter D.
    EXPECT_EQ(tela->cte().Q_Viagem->fieldByName("SITUACAO").asString(), "EM DIGITAÇÃO");
    EXPECT_TRUE(tela->cte().btnObservacoesViagem->visible());
}

TEST_F(PaginasCTe, RolarNaMesmaViagemNaoConsultaOMDFeDeNovo) {
    const long long via1 = viagem(), via2 = viagem();
    // Two CT-e on the first trip and one on the second give both kinds of scroll: within a trip
    // and across trips.
    cte(via1);
    cte(via1);
    cte(via2);
    banco.executa("INSERT INTO VELTA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO, "
                  "ID_CTE_VIAGEM, SITUACAO_FECHAMENTO) VALUES (1, :1, 77, '1', 'D', :2, 'F')",
                  {Variant(e_), Variant(via2)});
    abrirViagem({via1, via2});
    int consultas = 0;
    // The counter is attached after the page is open, so the query made while opening is not
    // counted, just those caused by scrolling.
    tela->paginaMDFe().Q_VerificaFatVia_MDFe->beforeOpen = [&](db::DataSet&) { ++consultas; };
    EXPECT_FALSE(tela->TabSheetMDFe->tabVisible());
    // The counts go 0 for the move inside the first trip and 1 on reaching the second, whose MDF-e
    // also makes the tab appear.
    tela->cte().Q_Viagem->first();
    tela->cte().Q_Viagem->next();   // the second CT-e of the first trip
    EXPECT_EQ(consultas, 0);
    tela->cte().Q_Viagem->next();   // the second trip
    EXPECT_EQ(consultas, 1);
    EXPECT_TRUE(tela->TabSheetMDFe->tabVisible());
    EXPECT_EQ(tela->paginaMDFe().Q_MDFe->recordCount(), 1);
}

// The trip page's own buttons close up with the row when another tab hides
// "Documentos" (the trip's MDF-e tab), and follow it again back on the trip.
TEST_F(PaginasCTe, BotoesDaViagemAcompanhamALinha) {
    const long long via = viagem();
    cte(via);
    banco.executa("INSERT INTO VELTA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO, "
                  "ID_CTE_VIAGEM, SITUACAO_FECHAMENTO) VALUES (1, :1, 77, '1', 'D', :2, 'F')",
                  {Variant(e_), Variant(via)});
    abrirViagem({via});
    ASSERT_TRUE(tela->TabSheetMDFe->tabVisible());
    EDoc::CTeEDoc& p = tela->cte();
    // Walks the buttons from a starting position, each expected 4 pixels after the end of the one
    // before. Starting at 8 with a button 100 wide, the next must be at 112.
    auto confereLinha = [&](int inicio, const char* onde) {
        int x = inicio;
        for (ui::Button* b : {p.btnObservacoesViagem, p.btnDesfazerFaturamentoCTe, p.btnAverbarSeguro}) {
            EXPECT_TRUE(b->visible()) << onde << ": " << b->name();
            EXPECT_EQ(b->left(), x) << onde << ": " << b->name();
            x += b->width() + 4;
        }
    };
    // On the trip tab the row starts after the Documentos button, so the starting point is taken
    // from its current place and width.
    confereLinha(tela->btnDocumentos->left() + tela->btnDocumentos->width() + 4, "viagem");
    ASSERT_TRUE(tela->PageControl1->selectPage(tela->TabSheetMDFe));
    ASSERT_FALSE(tela->btnDocumentos->visible());
    // With Documentos hidden the buttons must not leave its gap: the row starts at the left margin
    // of 8.
    confereLinha(8, "MDF-e");
    ASSERT_TRUE(tela->PageControl1->selectPage(tela->TabSheetViagem));
    ASSERT_TRUE(tela->btnDocumentos->visible());
    // Coming back must undo the move, not add to it, so the first position is computed again and
    // compared.
    confereLinha(tela->btnDocumentos->left() + tela->btnDocumentos->width() + 4, "de volta à viagem");
}

// Ticking a row rewrites key 1 and switches the buttons by the last marked CT-e.
TEST_F(PaginasCTe, MarcarNaGradeSegueAEspecieDoUltimo) {
    // One CT-e of each kind: electronic, paper (species CT) and issued outside the system. Their
    // creation order gives the row numbers used by marca.
    const long long eletronico = cte(), papel = cte(), fora = cte();
    muda(papel, "ESPECIE = 'CT'");
    banco.executa("INSERT INTO VELTA_FIS.CATEGORIA_CTE (ID_CATEGORIA_CTE, DESCRICAO, DOCUMENTO_EMITIDO_FORA_SISTEMA) "
                  "VALUES (5, 'OUTRO SISTEMA', 1)");
    muda(fora, "ESPECIE = 'CTe', ID_CATEGORIA_CTE = 5, SITUACAO = 'A'");
    Funcoes::LimpaClausulaIn(15);
    for (long long id : {eletronico, papel, fora}) Funcoes::InsereClausulaIn(15, Variant(static_cast<double>(id)));
    criaTela();
    ASSERT_TRUE(tela->preparaCTe());
    ui::data::GridDBTableView* v = tela->cte().DBTVCTe;
    // The tick goes through the SEL column of the view, as a user's click would, so the handlers
    // that rewrite key 1 and set the buttons run.
    ui::data::GridColumn* colSel = v->columnByFieldName("SEL");
    ASSERT_NE(colSel, nullptr);
    v->refresh();
    // Rows in number order: the electronic one, the paper one, the outside one.
    auto marca = [&](int linha) { ASSERT_TRUE(v->toggleCheck(linha, colSel)); };
    // The paper one and the electronic are ticked at the start; untick both.
    marca(0);
    marca(1);
    // Key 1 holds the marked CT-e. With none marked it must be empty and sending must be off.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.CLAUSULA_IN WHERE CHAVE = 1"), 0);
    EXPECT_FALSE(tela->btnEnvia->enabled());
    marca(1);   // the paper CT-e alone
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.CLAUSULA_IN WHERE CHAVE = 1"), 1);
    EXPECT_TRUE(tela->btnImprime->enabled());
    EXPECT_TRUE(tela->btnPreview->enabled());
    // A paper CT-e has nothing to do with the gateway, so it leaves printing and preview on and
    // turns these off.
    for (ui::Button* b : {tela->btnEnvia, tela->btnResolve, tela->btnCancela, tela->btnExporta, tela->btnDocumentos})
        EXPECT_FALSE(b->enabled()) << b->name();
    // Rows 0 and 1 are marked now. The electronic one was clicked last, but the buttons follow the
    // last marked row in list order, which is the paper one.
    marca(0);   // the electronic one too; the last in order is still the paper one
    EXPECT_FALSE(tela->btnEnvia->enabled());
    marca(1);   // only the electronic one
    EXPECT_TRUE(tela->btnEnvia->enabled());
    // Rows 0 and 2 are marked, so the outside CT-e decides the buttons, and key 1 holds two
    // numbers.
    marca(2);   // the one issued outside the system, authorised: it can be cancelled
    EXPECT_TRUE(tela->btnCancela->enabled());
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.CLAUSULA_IN WHERE CHAVE = 1"), 2);
}

TEST_F(PaginasCTe, ObservacoesSoParaCTeEmDigitacao) {
    const long long id = cte();
    // The state is changed before the page opens, because the list reads it at that moment.
    muda(id, "SITUACAO = 'A'");
    abrirCTe({id});
    ui.onMessage("Somente é permitido alterar observações de conhecimento de transporte em digitaçao!")
        .answer(ui::mrOk);
    // The handler is called directly, so the refusal is checked in the handler itself and does not
    // depend on the button being disabled.
    tela->cte().btnObservacoesViagemClick(tela->cte().btnObservacoesViagem);
    EXPECT_EQ(avisos(), std::vector<std::string>{
                            "Somente é permitido alterar observações de conhecimento de transporte em digitaçao!"});
}

// ---- Send --------------------------------------------------------------------------------

TEST_F(PaginasCTe, LoteDeDoisCTeAutorizadosGravaProtocoloDataEXml) {
    const long long a = cte(), b = cte();
    abrirCTe({a, b});
    enviar();
    // Each CT-e of the batch must get its own protocol, date and XML, although they travelled in
    // one request. The transmitting user is recorded too, which is how another station can tell
    // who claimed it.
    for (long long id : {a, b}) {
        EXPECT_EQ(valor(id, "SITUACAO"), "A") << id;
        EXPECT_FALSE(valor(id, "NUMERO_PROTOCOLO").empty());
        EXPECT_FALSE(valor(id, "DATA_AUTORIZACAO").empty());
        EXPECT_NE(valor(id, "ARQUIVO_CTE").find("cteProc"), std::string::npos);
        EXPECT_EQ(valor(id, "FORMA_EMISSAO"), "1");
        EXPECT_EQ(valor(id, "USUARIO_TRANSMISSAO"), banco.valor("SELECT TRIM(USER) FROM DUAL").toString());
    }
    // Two CT-e in one request show that version 3.00 goes out as a batch.
    EXPECT_EQ(pedidos("cte/envia"), 1);
    // Picks the batch text out of the first send request and falls back to an empty string, so a
    // send that did not happen fails the checks below instead of crashing.
    const std::string lote = gateway.requisicoes().empty() ? "" : [&] {
        for (const auto& q : gateway.requisicoes())
            if (q.caminho == "cte/envia") return q.campo("arquivo");
        return std::string();
    }();
    EXPECT_NE(lote.find("incluirenviCTe"), std::string::npos);
    EXPECT_NE(lote.find("versao=3.00"), std::string::npos);
    EXPECT_TRUE(noLog("Montando lote de envio CTe..."));
    EXPECT_TRUE(noLog("Enviando Lote...aguardando retorno da SEFAZ"));
    const auto l = log();
    // rfind with position 0 is a prefix test. At least two result lines are wanted, one for each
    // CT-e; more are accepted.
    EXPECT_GE(std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("CTe: ", 0) == 0; }), 2)
        << ::testing::PrintToString(l);
}

// A CT-e another user claimed after this list was read is left out of the
// batch with a red line naming it; the other CT-e goes on.
TEST_F(PaginasCTe, CTeTomadoPorOutroUsuarioFicaForaDoLote) {
    const long long a = cte(), b = cte();
    abrirCTe({a, b});
    // The selection is read while both are still in typing. The change to the second one comes
    // after, which imitates another user sending it in between.
    db::Query* selecao = tela->selecionarCTe();
    muda(b, "SITUACAO = 'P', USUARIO_TRANSMISSAO = 'OUTRO'");
    ClienteEDoc::TRetornoManager r;
    // The send is called with the old selection, so it has to check each CT-e again in the
    // database before claiming it.
    tela->cte().enviarLoteCTe(selecao, r);
    EXPECT_EQ(valor(a, "SITUACAO"), "A");
    EXPECT_EQ(valor(b, "SITUACAO"), "P");
    // The other user's claim must stay as it was, both the state and the user name.
    EXPECT_EQ(valor(b, "USUARIO_TRANSMISSAO"), "OUTRO");
    ASSERT_EQ(pedidos("cte/envia"), 1);
    for (const auto& q : gateway.requisicoes())
        if (q.caminho == "cte/envia") {
            // The key of the claimed CT-e must be absent from the batch text, which proves it was
            // left out and not merely logged.
            EXPECT_EQ(q.campo("arquivo").find(chave(b)), std::string::npos);
        }
    EXPECT_TRUE(noLog("CTe " + valor(b, "NUMERO_DOCUMENTO") +
                      " não foi enviado: ele não está mais em digitação (outro usuário pode estar enviando-o)."));
    // Both taken: nothing is sent at all.
    const long long c = cte();
    // A new screen is opened for the second scenario, so its selection holds just the new CT-e.
    tela->free();
    tela = nullptr;
    abrirCTe({c});
    selecao = tela->selecionarCTe();
    muda(c, "SITUACAO = 'A'");
    // Earlier requests are cleared so that the count of zero speaks of this send alone.
    gateway.limpaRequisicoes();
    tela->cte().enviarLoteCTe(selecao, r);
    EXPECT_EQ(pedidos("cte/envia"), 0);
    EXPECT_EQ(valor(c, "SITUACAO"), "A");
}

TEST_F(PaginasCTe, Versao400ComBrancoEnviaUmAUm) {
    // The parameter carries a trailing blank on purpose: the version must still be recognised as
    // 4.00 and not fall back to batches.
    banco.executa("UPDATE VELTA_NFE.PARAMETROS SET VERSAO_CTE_MODAL = '4.00 ' WHERE CODIGO_EMPRESA = :1",
                  {Variant(e_)});
    suitedb::testing::CTeFixture c;
    c.versao = "4.00";
    const long long a = cte(0, c), b = cte(0, c);
    abrirCTe({a, b});
    // The script is tied to the CT-e's key, so one of the two answers can differ while the other
    // is authorised as usual.
    gateway.roteiro(chave(b), Roteiro{.resultado = Resultado::EmProcessamento});
    enviar();
    // Two CT-e give two requests here, against the single one of a batch.
    EXPECT_EQ(pedidos("cte/envia"), 2);
    for (const auto& q : gateway.requisicoes())
        if (q.caminho == "cte/envia") {
            // Without the batch command the text has to begin with its format line, which the
            // prefix test at position 0 checks.
            EXPECT_EQ(q.campo("arquivo").find("incluirenviCTe"), std::string::npos);
            EXPECT_EQ(q.campo("arquivo").rfind("Formato=tx2", 0), 0u);
        }
    EXPECT_EQ(valor(a, "SITUACAO"), "A");
    EXPECT_EQ(valor(b, "SITUACAO"), "P");   // waits for the resolve
    EXPECT_TRUE(noLog("CTe " + valor(a, "NUMERO_DOCUMENTO") + " enviado a SEFAZ."));
}

// One request per CT-e: whatever the gateway answers reaches the log with
// its code, and the CT-e follows it; a refused one stays in processing for
// the resolve, a denied one is denied at once.
TEST_F(PaginasCTe, UmAUmCadaRespostaChegaAoRegistro) {
    banco.executa("UPDATE VELTA_NFE.PARAMETROS SET VERSAO_CTE_MODAL = '4.00' WHERE CODIGO_EMPRESA = :1",
                  {Variant(e_)});
    struct Caso {
        const char* nome;
        Roteiro roteiro;
        std::string situacao, codigo;
    };
    // Each case pairs the gateway's answer with the state that must be stored. The code is empty
    // for the one in processing, as no result code is expected for it.
    const std::vector<Caso> casos = {
        {"recusado", Roteiro{.resultado = Resultado::Rejeitada, .codigo = "212",
                             .motivo = "Rejeição: Data de emissão CT-e posterior a data de recebimento"},
         "P", "212"},
        {"denegado", Roteiro{.resultado = Resultado::Denegada, .codigo = "301", .motivo = "Uso Denegado"}, "G", "301"},
        {"em processamento", Roteiro{.resultado = Resultado::EmProcessamento}, "P", ""},
    };
    suitedb::testing::CTeFixture f;
    f.versao = "4.00";
    for (const Caso& c : casos) {
        // A CT-e and a screen per case, so the log read below holds the lines of that case alone.
        const long long id = cte(0, f);
        gateway.roteiro(chave(id), c.roteiro);
        abrirCTe({id});
        enviar();
        EXPECT_EQ(valor(id, "SITUACAO"), c.situacao) << c.nome;
        // The line is compared by its beginning, since the reason text follows the code. With an
        // empty code this checks only that a result line for the CT-e exists.
        const std::string inicio = "CTe: " + valor(id, "NUMERO_DOCUMENTO") + " : Resultado: " + c.codigo;
        const auto l = log();
        EXPECT_TRUE(std::any_of(l.begin(), l.end(), [&](const std::string& s) { return s.rfind(inicio, 0) == 0; }))
            << c.nome << ::testing::PrintToString(l);
        tela->free();
        tela = nullptr;
    }
}

TEST_F(PaginasCTe, CTeQueFalhaNasVerificacoesNaoEntraMasOLoteSegue) {
    suitedb::testing::CTeFixture c;
    c.cst = "20";   // a reduced base without its reduction
    const long long id = cte(0, c);
    abrirCTe({id});
    enviar();
    // The request still goes out, but with just the header of the file: the format line is there
    // and no CT-e command is.
    EXPECT_EQ(pedidos("cte/envia"), 1);
    std::string lote;
    for (const auto& q : gateway.requisicoes())
        if (q.caminho == "cte/envia") lote = q.campo("arquivo");
    EXPECT_NE(lote.find("Formato=tx2"), std::string::npos);
    EXPECT_EQ(lote.find("incluirCTe"), std::string::npos);
    // A CT-e that failed the checks was not sent, so it stays in typing and can be corrected and
    // sent again.
    EXPECT_EQ(valor(id, "SITUACAO"), "D");
    // The waiting line must be missing from the log, because there was no CT-e whose answer could
    // be awaited.
    EXPECT_FALSE(noLog("Enviando Lote...aguardando retorno da SEFAZ"));
}

// The full warnings, line breaks included, because both the scripted answer and the recorded
// message are compared with the whole text.
constexpr const char* kEnviarSo =
    "Atenção! Somente é permitido enviar CTe fechado e em Digitação!\n"
    "Utilize o botão resolver caso tenha CTe em Processamento.";
constexpr const char* kResolverSo =
    "Atenção! Somente é permitido resolver CTe em Processamento!\n"
    "Utilize o botão enviar caso tenha CTe em Digitação.";

TEST_F(PaginasCTe, SelecaoRecusada) {
    struct Caso {
        const char* nome;
        std::vector<std::string> situacoes;
        bool fechado;
        const char* operacao;
        std::vector<std::string> avisos;
    };
    // A mixture of states is refused for both operations, each time with the warning of the
    // operation asked for. An open CT-e is refused even when its state fits the operation.
    const std::vector<Caso> casos = {
        {"D e P no envio", {"D", "P"}, true, "E", {kEnviarSo}},
        {"D e P no resolve", {"D", "P"}, true, "R", {kResolverSo}},
        {"aberto no envio", {"D"}, false, "E", {kEnviarSo}},
        {"aberto no resolve", {"P"}, false, "R", {kResolverSo}},
        {"vazia", {}, true, "E", {"Atenção! Selecione um CTe para prosseguir! "}},
    };
    for (const Caso& c : casos) {
        std::vector<long long> ids;
        for (const std::string& s : c.situacoes) {
            ids.push_back(cte());
            muda(ids.back(), "SITUACAO = '" + s + "'");
        }
        // Opens the last CT-e of the case. The cases that ask for this have one CT-e each, so the
        // list is not empty here.
        if (!c.fechado) muda(ids.back(), "FECHADO = 0");
        // Key 1 is filled directly in place of ticking rows, and the selection query is reopened
        // below because it reads that key when it opens.
        Funcoes::LimpaClausulaIn(1);
        for (long long id : ids) Funcoes::InsereClausulaIn(1, Variant(static_cast<double>(id)));
        // One screen serves the whole table; the cases differ in the selection, not in the page.
        if (!tela) criaTela();
        tela->cte().Q_CTeSelecionado->close();
        tela->cte().Q_CTeSelecionado->open();
        ui.clearRecords();
        for (const std::string& m : c.avisos) ui.onMessage(m).answer(ui::mrOk);
        EXPECT_FALSE(tela->cte().validarSelecaoCTe(c.operacao)) << c.nome;
        EXPECT_EQ(avisos(), c.avisos) << c.nome;
    }
    // A refused selection must not reach the gateway in any of the cases.
    EXPECT_EQ(pedidos("cte/envia"), 0);
}

TEST_F(PaginasCTe, NumeracaoAutomaticaRecusaSemMudarNada) {
    const long long id = cte();
    abrirCTe({id});
    // Set after the page is open, so the send has to ask the gateway for its configuration at that
    // moment.
    gateway.configuracao("cte", "NumeroAutomatico=1");
    enviar();
    // The refusal comes before the CT-e is claimed: it stays in typing and no request goes out.
    EXPECT_EQ(valor(id, "SITUACAO"), "D");
    EXPECT_EQ(pedidos("cte/envia"), 0);
    EXPECT_EQ(log().back(), "Atenção! Operação não permitida!\n    O ducumento CT-e está com numeração\n"
                            "      automática ativa no ManagerEdoc.");
}

TEST_F(PaginasCTe, ContingenciaFSDAGravaDataEMotivo) {
    const long long id = cte();
    abrirCTe({id});
    // FS-DA chosen while the status waits for its timer.
    tela->btnAtualizaStatus->setEnabled(false);
    // Item 1 of the mode list is FS-DA. The reason is chosen right after it, since contingency
    // emission is stored together with its justification.
    tela->comboModo->setItemIndex(1);
    tela->ComboBoxMotivoContingencia->setItemIndex(0);
    // Keeps the CT-e from being authorised at once, so the contingency data is checked on one
    // still waiting.
    gateway.roteiro(chave(id), Roteiro{.resultado = Resultado::EmProcessamento});
    enviar();
    // Emission form 5 replaces the usual 1, with the chosen reason and the moment contingency
    // began.
    EXPECT_EQ(valor(id, "FORMA_EMISSAO"), "5");
    EXPECT_EQ(valor(id, "CONTINGENCIA_JUSTIFICATIVA"), "Falha na SEFAZ");
    EXPECT_FALSE(valor(id, "CONTINGENCIA_DATA").empty());
}

// ---- Results -----------------------------------------------------------------------------

TEST_F(PaginasCTe, ResultadoCanceladoGravaXmlEDataECancelaNoBanco) {
    const long long id = cte();
    muda(id, "SITUACAO = 'P'");
    // A receivable tied to the CT-e, so that the cancellation has something to undo on the
    // financial side.
    banco.executa("INSERT INTO VELTA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, VALOR) "
                  "VALUES (777, :1, 1500)",
                  {Variant(e_)});
    banco.executa("INSERT INTO VELTA_FIS.CTE_TITULO_RECEBER (ID_CTE, SEQUENCIAL_TITULO_RECEBER) VALUES (:1, 777)",
                  {Variant(id)});
    // The gateway holds the document as cancelled, with its dates and protocols, because the
    // result built below has no cancellation date of its own.
    gateway.documento(DocumentoFalso{.tipo = "cte", .chave = chave(id), .numero = valor(id, "NUMERO_DOCUMENTO"),
                                     .serie = "1", .situacao = "CANCELADA", .cstat = "135",
                                     .motivo = "Evento registrado", .protocolo = "135240000001",
                                     .dtCancelamento = "20/03/2024 11:00:00", .nprotcanc = "135240000002"});
    abrirCTe({id});
    // The result is filled by hand to test the update alone, without going through a cancel
    // request.
    ClienteEDoc::TRetornoManager r;
    r.id_documento = static_cast<double>(id);
    r.chaveAcesso = chave(id);
    r.situacao = "C";
    r.xmlDestinatario = "<cteProc/>";
    tela->cte().atualizarSituacaoCTe(r, false);
    EXPECT_EQ(valor(id, "SITUACAO"), "C");
    EXPECT_FALSE(valor(id, "DATA_CANCELAMENTO").empty());
    // The stored type C marks an ordinary cancellation; a denied CT-e goes through the same step
    // with G.
    EXPECT_EQ(valor(id, "CANCELAMENTO_BANCO_TIPO"), "C");
    // The receivable must be gone after the cancellation, so the customer is not charged for a
    // cancelled CT-e.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 777"), 0);
    // Replication mode must be off when the update returns.
    EXPECT_EQ(banco.valor("SELECT VELTA.PKG_RPL.IS_REPLICATION_MODE FROM DUAL").toInt(), 0);
}

TEST_F(PaginasCTe, XmlPorChaveComErroDoGatewayGravaDoisBrancos) {
    const long long id = cte();
    abrirCTe({id});
    // The fault is placed on the XML request alone, so the rest of the page works as usual.
    gateway.falha("cte/xml", Falha{});
    ClienteEDoc::TRetornoManager r;
    r.id_documento = static_cast<double>(id);
    r.chaveAcesso = chave(id);
    r.situacao = "P";
    tela->cte().salvarXmlCTe(r);
    // The column gets two blanks rather than staying empty, and the failed download raises nothing
    // to the caller.
    EXPECT_EQ(valor(id, "ARQUIVO_CTE"), "  ");
}

TEST_F(PaginasCTe, DescarteNaoEncontradoContaComoFeito) {
    const long long id = cte();
    abrirCTe({id});
    // A discard wants the document gone from the gateway, so "not found" already meets it and
    // raises nothing.
    EXPECT_NO_THROW(tela->cte().descartarCTe(chave(id)));   // the gateway never had it
    // A different gateway error leaves it unknown whether the document is still there, so it has
    // to reach the caller as an exception.
    gateway.falha("cte/descarta", Falha{.texto = "Erro interno"});
    EXPECT_THROW(tela->cte().descartarCTe(chave(id)), core::Exception);
}

TEST_F(PaginasCTe, DenegadoPassaPeloCancelamentoDoBanco) {
    const long long id = cte();
    abrirCTe({id});
    gateway.roteiro(chave(id), Roteiro{.resultado = Resultado::Denegada});
    enviar();
    EXPECT_EQ(valor(id, "SITUACAO"), "G");
    // A denied CT-e can't be used any more, so it takes the same database step as a cancelled one,
    // told apart by the type G.
    EXPECT_EQ(valor(id, "CANCELAMENTO_BANCO_TIPO"), "G");
}

// ---- Resolve -----------------------------------------------------------------------------

TEST_F(PaginasCTe, Resolve) {
    struct Caso {
        const char* nome;
        Falha falha;
        std::string situacao;   // afterwards
        int descartes;
        const char* linha;      // expected in the log ("" none)
    };
    // Both cases bring the CT-e back to typing so it can be sent again. With the service stopped
    // the gateway still holds the document and it is discarded once; with the handle missing there
    // is nothing to discard.
    const std::vector<Caso> casos = {
        {"paralisado",
         Falha{.resposta = Resposta::ComoDada, .texto = "108|Rejeicao: Servico Paralisado Momentaneamente"}, "D", 1,
         "SEFAZ: Serviço paralizado Momentaneamente"},
        {"sem handle", Falha{.nome = "EspdManCTeHandleNotFoundException", .texto = "Handle não encontrado"}, "D", 0,
         ""},
    };
    for (const Caso& c : casos) {
        const long long id = cte();
        muda(id, "SITUACAO = 'P'");
        // The gateway knows the document as received and still in process, which is the state a
        // resolve is meant for.
        gateway.documento(DocumentoFalso{.tipo = "cte", .chave = chave(id), .numero = valor(id, "NUMERO_DOCUMENTO"),
                                         .serie = "1", .situacao = "RECEBIDA", .cstat = "105",
                                         .motivo = "Lote em processamento"});
        // The fault of the case before is removed first, otherwise it could answer this one too.
        gateway.limpaFalhas();
        gateway.falha("cte/resolve", c.falha);
        gateway.limpaRequisicoes();
        abrirCTe({id});
        resolver();
        EXPECT_EQ(valor(id, "SITUACAO"), c.situacao) << c.nome;
        EXPECT_EQ(pedidos("cte/descarta"), c.descartes) << c.nome;
        // An empty text means the case has no log line to look for.
        if (*c.linha) {
            EXPECT_TRUE(noLog(c.linha)) << c.nome;
        }
        tela->free();
        tela = nullptr;
    }
}

TEST_F(PaginasCTe, ResolveEmProcessamentoAplicaOResultado) {
    const long long id = cte();
    abrirCTe({id});
    // The first answer leaves the CT-e pending; the result becomes available on the resolve.
    gateway.roteiro(chave(id), Roteiro{.resultado = Resultado::EmProcessamento});
    enviar();
    ASSERT_EQ(valor(id, "SITUACAO"), "P");
    // The selection was read while the CT-e was in typing. It is read again so that the resolve
    // finds it in processing and accepts it.
    tela->cte().reselecionarCTe(tela->cte().Q_CTeSelecionado);
    resolver();
    EXPECT_EQ(valor(id, "SITUACAO"), "A");
    // A single resolve request is enough to turn the pending CT-e into an authorised one.
    EXPECT_EQ(pedidos("cte/resolve"), 1);
}

TEST_F(PaginasCTe, ResolveEmFSDARecusadoAntesDeQualquerPedido) {
    const long long id = cte();
    muda(id, "SITUACAO = 'P'");
    abrirCTe({id});
    // Clears whatever the opening of the page asked, so the sum of zero at the end covers the
    // resolve alone.
    gateway.limpaRequisicoes();
    // The FS-DA mode is what has to be refused; the CT-e itself is in processing and would pass.
    tela->comboModo->setItemIndex(1);
    ui.onMessage("Atenção! Somente é possível utilizar o Resolve no modo Normal!").answer(ui::mrOk);
    resolver();
    EXPECT_EQ(avisos().back(), "Atenção! Somente é possível utilizar o Resolve no modo Normal!");
    EXPECT_EQ(pedidos("cte/consulta") + pedidos("cte/resolve"), 0);
}

} // namespace

namespace {

using namespace testes_cte;

// Same conversion as for the letters: the text file is written beside the PDF and read back whole,
// with the columns kept by -layout.
std::string textoPdf(const std::string& pdf) {
    const std::string txt = pdf + ".txt";
    EXPECT_EQ(io::runProcess("pdftotext", {"-layout", pdf, txt}), 0);
    std::ifstream in(txt);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The conference reports: a CT-e in typing in DacteConferencia, a hand-typed
// one in ppRCT, one page each counted by the header; the authorised and FS-DA
// ones come from the gateway instead.
TEST_F(PaginasCTe, ConferenciaEmPdf) {
    banco.executa("INSERT INTO VELTA_FIS.CATEGORIA_CTE (ID_CATEGORIA_CTE, DESCRICAO, DOCUMENTO_MANUAL) "
                  "VALUES (3, 'DIGITADO', 1)");
    // Two for the DACTE conference, one hand-typed for the other report and one in FS-DA that must
    // be in neither.
    const long long normal = cte(), normal2 = cte(), manual = cte(), fsda = cte();
    muda(manual, "ID_CATEGORIA_CTE = 3");
    muda(fsda, "FORMA_EMISSAO = 5, SITUACAO = 'P'");
    // The NF-e key is given without a separate number, so the report has to take the number out of
    // the key.
    banco.executa("INSERT INTO VELTA_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, MODELO, CHAVE_ACESSO) "
                  "VALUES (1, :1, 55, '35240312345678000195550010000012341000012345')",
                  {Variant(normal)});
    // The wheel type 03 has to come out in words, as "Cavalo Mecânico".
    banco.executa("INSERT INTO VELTA_FIS.CTE_VEICULO (ID_CTE_VEICULO, ID_CTE, PLACA, TIPO_RODADO, UF) "
                  "VALUES (1, :1, 'ABC1D23', '03', 'SP')",
                  {Variant(normal)});
    abrirCTe({normal, normal2, manual, fsda});
    suitedb::testing::TempDir pasta;
    const std::string pdf = pasta.file("dacte.pdf");
    ASSERT_TRUE(tela->cte().conferenciaCTe(*tela->selecionarCTe(), false, pdf));
    const std::string dacte = textoPdf(pdf);
    EXPECT_NE(dacte.find("Documento para Conferência"), std::string::npos);
    EXPECT_NE(dacte.find("NF 000001234"), std::string::npos);     // characters 26 to 34 of the NF-e key
    EXPECT_NE(dacte.find("Cavalo Mecânico"), std::string::npos);
    EXPECT_NE(dacte.find("TARIFA"), std::string::npos);
    EXPECT_NE(dacte.find("1/2"), std::string::npos);              // the second CT-e's page
    // The reports must not mix: the hand-typed CT-e belongs to the second file and the FS-DA one
    // is left to the gateway.
    EXPECT_EQ(dacte.find(chave(manual)), std::string::npos);
    EXPECT_EQ(dacte.find(chave(fsda)), std::string::npos);
    EXPECT_NE(dacte.find(chave(normal2)), std::string::npos);
    // The second report goes to a file named after the first with a suffix. Its page count starts
    // again, so one CT-e gives 1/1.
    const std::string rct = textoPdf(pdf + ".1.pdf");
    EXPECT_NE(rct.find("CONHECIMENTO DE TRANSPORTE"), std::string::npos);
    EXPECT_NE(rct.find("1/1"), std::string::npos);
    EXPECT_NE(rct.find(chave(manual)), std::string::npos);
    // The numbers of each report are handed over through their own keys: the two in typing under 5
    // and the hand-typed one under 25.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.CLAUSULA_IN WHERE CHAVE = 5"), 2);
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.CLAUSULA_IN WHERE CHAVE = 25"), 1);
}

TEST_F(PaginasCTe, PreviewBaixaOPdfDoGatewayDoCTeEmFSDA) {
    const long long fsda = cte();
    muda(fsda, "FORMA_EMISSAO = 5, SITUACAO = 'P'");
    // The gateway has the document although the database still shows it in processing, so the
    // preview can fetch a PDF.
    gateway.documento(DocumentoFalso{.tipo = "cte", .chave = chave(fsda), .numero = valor(fsda, "NUMERO_DOCUMENTO"),
                                     .serie = "1", .situacao = "AUTORIZADA"});
    abrirCTe({fsda});
    std::vector<std::string> abertos;
    // Replaces the call that hands a file to the desktop. It keeps the path for the checks and
    // returns true, as if the file had been opened.
    tela->abreArquivo = [&abertos](const std::string& f) {
        abertos.push_back(f);
        return true;
    };
    tela->btnPreview->click();
    ASSERT_EQ(abertos.size(), 1u);   // the joined "Dactes" file
    EXPECT_TRUE(std::filesystem::exists(abertos.front()));
    // The single download is kept in the temporary folder under the CT-e's access key, beside the
    // joined file that was opened.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(tela->GetNomeDiretorioTemp()) / (chave(fsda) + ".pdf")));
    EXPECT_GE(pedidos("cte/imprime"), 1);
}

// Two previews, one CT-e each: each opens a file of its own CT-e alone, in
// the user's private folder, whatever the preview before it downloaded.
TEST_F(PaginasCTe, CadaPreviewJuntaSoOsSeusCTe) {
    // Both are authorised and known to the gateway, so the marks alone decide which one a preview
    // contains.
    const long long primeiro = cte(), segundo = cte();
    for (long long id : {primeiro, segundo}) {
        muda(id, "SITUACAO = 'A'");
        gateway.documento(DocumentoFalso{.tipo = "cte", .chave = chave(id), .numero = valor(id, "NUMERO_DOCUMENTO"),
                                         .serie = "1", .situacao = "AUTORIZADA"});
    }
    abrirCTe({primeiro, segundo});
    std::vector<std::string> abertos;
    tela->abreArquivo = [&abertos](const std::string& f) {
        abertos.push_back(f);
        return true;
    };
    // Marks the given CT-e and unticks the rest in one pass, so the second preview does not
    // inherit the mark of the first.
    const auto soEste = [&](long long id) {
        for (tela->cte().Q_Cte->first(); !tela->cte().Q_Cte->eof(); tela->cte().Q_Cte->next()) {
            tela->cte().Q_Cte->edit();
            tela->cte().Q_Cte->fieldByName("SEL").setValue(Variant(campos::numero(*tela->cte().Q_Cte, "ID_CTE") == id ? 1 : 0));
            tela->cte().Q_Cte->post();
        }
    };
    // Same screen and same folder for both previews: the first download is still there when the
    // second runs and must not be joined again.
    soEste(primeiro);
    tela->btnPreview->click();
    soEste(segundo);
    tela->btnPreview->click();
    ASSERT_EQ(abertos.size(), 2u);
    for (const std::string& f : abertos) {
        // One page per file. If the second preview had also joined the first CT-e, its file would
        // have two.
        EXPECT_EQ(io::pdfPageCount(f), 1) << f;
        // The joined file must lie directly in the user's temporary folder, with a name that
        // begins with "Dactes".
        EXPECT_EQ(std::filesystem::path(f).parent_path(), std::filesystem::path(tela->GetNomeDiretorioTemp()));
        EXPECT_EQ(std::filesystem::path(f).filename().string().rfind("Dactes", 0), 0u) << f;
    }
}

TEST_F(PaginasCTe, ImpressaoPeloGatewayRecusaONormalNaoAutorizado) {
    // The second CT-e stays in typing with normal emission, which is what the gateway print has to
    // turn away.
    const long long autorizado = cte(), digitacao = cte();
    muda(autorizado, "SITUACAO = 'A'");
    gateway.documento(DocumentoFalso{.tipo = "cte", .chave = chave(autorizado),
                                     .numero = valor(autorizado, "NUMERO_DOCUMENTO"), .serie = "1",
                                     .situacao = "AUTORIZADA"});
    abrirCTe({autorizado, digitacao});
    // The warning names the refused CT-e and says that the others were printed, so one answer is
    // enough for the whole selection.
    ui.onMessage("Os Documentos " + valor(digitacao, "NUMERO_DOCUMENTO") +
                 " não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!\r"
                 "OS outros Documentos Selecionados foram impressos!")
        .answer(ui::mrOk);
    tela->btnImprime->click();
    // One request for two selected CT-e: the refused one is filtered out before the gateway is
    // asked, and the key below shows which one went.
    EXPECT_EQ(pedidos("cte/imprime"), 1);
    for (const auto& q : gateway.requisicoes())
        if (q.caminho == "cte/imprime") {
            EXPECT_EQ(q.campo("ChaveNota"), chave(autorizado));
        }
}

} // namespace

