// The CT-e cancellation, the trip page's billing undo and the cargo-insurance
// registration on the fixture database against the stand-in gateway, with a
// recording cancellation dialog and a scripted registration service.
#include "U_eDoc_cte_test_fixture.h"
#include "edoc/U_eDocEnvio.h"
#include "edoc/U_eDoc_operacoes.h"
#include "edoc/pages/KitSelecao.h"
#include "net/testing/ServicoFalso.h"

#include <cstdlib>

namespace {

using namespace testes_cte;
using EDocAverbacao::TTipoRetorno;
using EDocAverbacao::TXMLAverbacao;

// Drives the CT-e page as a user would: a test plants rows in the database, and in the gateway
// where a document must exist there, opens the page, queues the answers to the messages it
// expects, then cancels. The outcome is read back from the CT-e's columns, the receivables, the
// requests the gateway got and the page's log. The helpers that touch tela need an open page, so
// they come after abrirCTe. Queued answers must be in place before the call that raises the
// message.
class CancelamentoCTe : public PaginasCTe {
protected:
    // An authorised CT-e that the gateway holds, with a receivable of its billing.
    long long autorizado(long long titulo = 0) {
        // The database row and the gateway's document must describe the same CT-e, so the key and
        // number are read back from the new row and the protocol is the same on both sides.
        const long long id = cte();
        muda(id, "SITUACAO = 'A', NUMERO_PROTOCOLO = '135240000077'");
        gateway.documento(DocumentoFalso{.tipo = "cte", .chave = chave(id), .numero = valor(id, "NUMERO_DOCUMENTO"),
                                         .serie = "1", .situacao = "AUTORIZADA", .cstat = "100",
                                         .motivo = "Autorizado o uso do CT-e", .protocolo = "135240000077"});
        // Zero means no billing. Otherwise a receivable of 1500 is created and tied to the CT-e
        // through CTE_TITULO_RECEBER, the link by which the cancellation finds what to check and
        // delete.
        if (titulo) {
            banco.executa("INSERT INTO VELTA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, VALOR) "
                          "VALUES (:1, :2, 1500)",
                          {Variant(titulo), Variant(e_)});
            banco.executa("INSERT INTO VELTA_FIS.CTE_TITULO_RECEBER (ID_CTE, SEQUENCIAL_TITULO_RECEBER) "
                          "VALUES (:1, :2)",
                          {Variant(id), Variant(titulo)});
        }
        return id;
    }
    // The recording dialog: confirms with this justification.
    void dialogo(const std::string& justificativa) {
        // Replaces the dialog on the current page object only, so a test that frees the page and
        // opens another has to call this again. The justification is captured by value because the
        // handler runs later, inside cancelar().
        tela->dialogoCancelamento = [this, justificativa](EDoc::TelaEDoc& t, const std::string& reimprime) {
            reimpressoes.push_back(reimprime);
            t.dadosCancelamento(justificativa, "", 0, 0, 0, true);
            return true;
        };
    }
    void cancelar() {
        // The yes is queued first because the facade asks its question while it runs. Tests that
        // expect a refusal queue that message before calling this.
        ui.onMessage("Deseja realmente Cancelar esta(s) CTe(s)?").answer(ui::mrYes);
        tela->cte().cancelarCTeFacade();
    }
    std::string campoCancela(const char* nome) {
        // The first matching request wins, so a test that cancels several times must clear the
        // gateway's requests between rounds or it reads the old value. An empty result can also
        // mean that no cancellation was sent.
        for (const auto& q : gateway.requisicoes())
            if (q.caminho == "cte/cancela") return q.campo(nome);
        return {};
    }
    std::vector<std::string> reimpressoes;
};

// One CT-e that is not authorised refuses the whole selection: the warning names only the number
// of d, yet a stays authorised too. An empty selection aborts with its own message.
TEST_F(CancelamentoCTe, SelecaoRecusadaInteira) {
    const long long a = autorizado(), d = cte();
    struct Caso {
        std::vector<long long> ids;
        std::string aviso;
    };
    const std::vector<Caso> casos = {
        {{a, d}, "Não é permitido o cancelamento da(s) CTe(s) " + valor(d, "NUMERO_DOCUMENTO") +
                     " pois somente é permitido o cancelamento de CTe Autorizadas! "},
        {{}, "Atenção! Selecione uma CTe para prosseguir! "},
    };
    criaTela();
    for (const Caso& c : casos) {
        // The page's selection is IN list 1, which Q_CTeSelecionado reads when it opens. The list
        // must be rebuilt and the query closed and reopened, or the second case would still see
        // the first one's rows.
        Funcoes::LimpaClausulaIn(1);
        for (long long id : c.ids) Funcoes::InsereClausulaIn(1, Variant(static_cast<double>(id)));
        tela->cte().Q_CTeSelecionado->close();
        tela->cte().Q_CTeSelecionado->open();
        ui.onMessage(c.aviso).answer(ui::mrOk);
        EXPECT_THROW(tela->cte().validarCancelamentoCTe(tela->cte().Q_CTeSelecionado), core::Abort);
    }
    EXPECT_EQ(valor(a, "SITUACAO"), "A");
}

// An MDF-e in E or A that carries the CT-e blocks the cancellation, while one in D or C lets it
// through.
TEST_F(CancelamentoCTe, MDFeQueLevaOCTe) {
    struct Caso {
        const char* situacaoMDFe;
        bool cancelado;
    };
    // Gives each round its own keys, 501 to 504, since the rows of earlier rounds are not deleted.
    // The same value serves as ID_MDFE, document number and ID_MDFE_DOCUMENTO.
    int n = 0;
    for (const Caso& c : {Caso{"E", false}, Caso{"A", false}, Caso{"D", true}, Caso{"C", true}}) {
        const long long id = autorizado();
        ++n;
        banco.executa("INSERT INTO VELTA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO) "
                      "VALUES (:1, :2, :1, '1', :3)",
                      {Variant(500 + n), Variant(e_), Variant(c.situacaoMDFe)});
        banco.executa("INSERT INTO VELTA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, TIPO_MODELO, ID_CTE) "
                      "VALUES (:1, :1, 1, :2)",
                      {Variant(500 + n), Variant(id)});
        abrirCTe({id});
        dialogo("Frete lançado em duplicidade");
        // The refusal quotes the MDF-e's own state.
        if (!c.cancelado)
            ui.onMessage(std::string("Atenção! O CTe não poderá ser cancelado pois está ligado a um MDFe que está com "
                                     "a situação \"") +
                         (std::string(c.situacaoMDFe) == "E" ? "ENCERRADO" : "AUTORIZADO") + "\"!")
                .answer(ui::mrOk);
        cancelar();
        EXPECT_EQ(valor(id, "SITUACAO"), c.cancelado ? "C" : "A") << c.situacaoMDFe;
        // Each round opens its own page, so the old one is freed and the pointer cleared to leave
        // nothing pointing at a freed page.
        tela->free();
        tela = nullptr;
    }
}

TEST_F(CancelamentoCTe, TituloRecebidoRecusa) {
    const long long id = autorizado(801);
    // Only 200 of the 1500 is paid: a partial payment is already enough to refuse. The check comes
    // before the gateway is called, which the count of zero requests confirms.
    banco.executa("UPDATE VELTA_FIN.TITULO_RECEBER SET VALOR_PAGO = 200 WHERE SEQUENCIAL_TITULO_RECEBER = 801");
    abrirCTe({id});
    dialogo("Frete lançado em duplicidade");
    ui.onMessage("Atenção! O CTe não poderá ser cancelado pois existe titulo receber baixado. Por favor cancele a "
                 "baixa do Titulo se quiser continuar o Cancelamento!")
        .answer(ui::mrOk);
    cancelar();
    EXPECT_EQ(valor(id, "SITUACAO"), "A");
    EXPECT_EQ(pedidos("cte/cancela"), 0);
}

// The gateway's replies: the accepted codes cancel in the database and on
// the CT-e; anything else rolls the database cancellation back and leaves P.
TEST_F(CancelamentoCTe, RespostasDoCancelamento) {
    struct Caso {
        const char* nome;
        std::optional<Falha> falha;
        bool aceito;
    };
    // A case without a fault gets the gateway's own normal reply. The others replace the reply
    // text, where the code sits between the bars: 101 counts as accepted just like 135, and 102
    // does not. The cut connection covers the case with no reply to read at all.
    const std::vector<Caso> casos = {
        {"135", std::nullopt, true},
        {"101", Falha{.resposta = Resposta::ComoDada, .texto = "135240000099|101|Cancelamento de CT-e homologado"},
         true},
        {"102", Falha{.resposta = Resposta::ComoDada, .texto = "|102|Rejeição: evento fora do prazo"}, false},
        {"conexão cortada", Falha{.resposta = Resposta::ConexaoCortada}, false},
    };
    // Incremented before use, so the rounds get receivables 901 to 904 and each count below
    // concerns one round only.
    long long titulo = 900;
    for (const Caso& c : casos) {
        const long long id = autorizado(++titulo);
        // Clears the previous round's fault before setting a new one; otherwise the reply scripted
        // for one case would carry over to the next.
        gateway.limpaFalhas();
        if (c.falha) gateway.falha("cte/cancela", *c.falha);
        abrirCTe({id});
        dialogo("Frete lançado em duplicidade");
        if (!c.aceito)
            ui.onMessageContaining("Ocorreu um erro durante o cancelamento da CTe.").answer(ui::mrOk);
        cancelar();
        // Acceptance must leave the full trail on the CT-e: state, cancellation protocol,
        // justification, the database user who did it and the mark of the database cancellation.
        // The receivable is deleted along with it.
        if (c.aceito) {
            EXPECT_EQ(valor(id, "SITUACAO"), "C") << c.nome;
            EXPECT_FALSE(valor(id, "NUMERO_PROTOCOLO_CANCELAMENTO").empty()) << c.nome;
            EXPECT_EQ(valor(id, "JUSTIFICATIVA_CANCELAMENTO"), "Frete lançado em duplicidade") << c.nome;
            EXPECT_EQ(valor(id, "USUARIO_CANCELAMENTO"), banco.valor("SELECT TRIM(USER) FROM DUAL").toString());
            EXPECT_EQ(valor(id, "CANCELAMENTO_BANCO_TIPO"), "C") << c.nome;
            EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                                  {Variant(titulo)}),
                      0)
                << c.nome;
        } else {
            // The receivable is back and CANCELAMENTO_BANCO_TIPO is empty, so the database
            // cancellation was undone, yet the state is P and not the original A. The P therefore
            // has to be written so that it outlasts the rollback.
            EXPECT_EQ(valor(id, "SITUACAO"), "P") << c.nome;
            EXPECT_TRUE(valor(id, "CANCELAMENTO_BANCO_TIPO").empty()) << c.nome;
            EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                                  {Variant(titulo)}),
                      1)
                << c.nome;
            EXPECT_FALSE(log().back().empty()) << c.nome;
        }
        EXPECT_EQ(reimpressoes.back(), "0");
        tela->free();
        tela = nullptr;
    }
    // The 135 one's cancellation XML, from the gateway after the commit.
}

// The justification sent is the typed one, else the one stored on the CT-e, else a fixed default.
// Two spaces count as nothing typed, so the second case sends the stored text. The third has an
// ampersand and an equals sign, which would split a form field if they were not encoded, and must
// arrive unchanged.
TEST_F(CancelamentoCTe, Justificativas) {
    struct Caso {
        std::string digitada, guardada, enviada;
    };
    for (const Caso& c : {Caso{"", "", "Erro na Digitação da Nota Fiscal"},
                          Caso{"  ", "Valor do frete incorreto", "Valor do frete incorreto"},
                          Caso{"Carga A&B=C devolvida", "", "Carga A&B=C devolvida"}}) {
        const long long id = autorizado();
        // The text is pasted into the SQL as a literal, so a stored justification added to these
        // cases must not contain a single quote.
        if (!c.guardada.empty()) muda(id, "JUSTIFICATIVA_CANCELAMENTO = '" + c.guardada + "'");
        // campoCancela returns the first cancellation request it finds, so without this the later
        // rounds would compare against the first round's justification.
        gateway.limpaRequisicoes();
        abrirCTe({id});
        dialogo(c.digitada);
        cancelar();
        EXPECT_EQ(campoCancela("Justificativa"), c.enviada) << ::testing::PrintToString(log());
        EXPECT_EQ(valor(id, "SITUACAO"), "C");
        EXPECT_NE(valor(id, "XML_CANCELAMENTO").find("</procEventoCTe>"), std::string::npos);
        tela->free();
        tela = nullptr;
    }
}

// A category flagged as issued outside the system cancels in the database only. The gateway does
// hold this document, so the zero requests come from the category and not from a missing document.
// The receivable is still deleted.
TEST_F(CancelamentoCTe, EmitidoForaDoSistemaSoNoBanco) {
    banco.executa("INSERT INTO VELTA_FIS.CATEGORIA_CTE (ID_CATEGORIA_CTE, DESCRICAO, DOCUMENTO_EMITIDO_FORA_SISTEMA) "
                  "VALUES (7, 'OUTRO SISTEMA', 1)");
    const long long id = autorizado(950);
    muda(id, "ID_CATEGORIA_CTE = 7");
    abrirCTe({id});
    dialogo("Emitido em outro sistema");
    cancelar();
    EXPECT_EQ(pedidos("cte/cancela"), 0);
    EXPECT_EQ(valor(id, "CANCELAMENTO_BANCO_TIPO"), "C");
    EXPECT_EQ(valor(id, "SITUACAO"), "C");
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 950"), 0);
}

TEST_F(CancelamentoCTe, DialogoNaoConfirmadoNadaMuda) {
    const long long id = autorizado();
    abrirCTe({id});
    // The first question is still answered yes; it is the dialog's false that stops the
    // cancellation before the database or the gateway is touched.
    tela->dialogoCancelamento = [](EDoc::TelaEDoc&, const std::string&) { return false; };
    cancelar();
    EXPECT_EQ(valor(id, "SITUACAO"), "A");
    EXPECT_EQ(pedidos("cte/cancela"), 0);
}

// ---- Billing undo -------------------------------------------------------------------------

TEST_F(CancelamentoCTe, DesfazerManifestacao) {
    // The same handler is called three times, with one obstacle removed each time: first the user
    // lacks the right, then the CT-e is authorised, then both conditions are met. The right is
    // tested with the refusal message alone queued, so it must be checked before the confirmation
    // question.
    const long long via = viagem();
    const long long id = cte(via);
    banco.executa("INSERT INTO VELTA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, VALOR) "
                  "VALUES (990, :1, 800)",
                  {Variant(e_)});
    banco.executa("INSERT INTO VELTA_FIS.CTE_TITULO_RECEBER (ID_CTE, SEQUENCIAL_TITULO_RECEBER) VALUES (:1, 990)",
                  {Variant(id)});
    // The employee row must carry the name of the database session's own user, as that is how the
    // page finds whose right to bill it should check.
    const std::string usuario = banco.valor("SELECT TRIM(USER) FROM DUAL").toString();
    banco.executa("INSERT INTO VELTA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, CTE_PERMITIR_FATURAR) "
                  "VALUES (1, 'OPERADOR', :1, 0)",
                  {Variant(usuario)});
    abrirViagem({via});
    // Without the right.
    ui.onMessageContaining("não tem Permissão para Manifestar um CTe").answer(ui::mrOk);
    EXPECT_THROW(tela->cte().btnDesfazerFaturamentoCTeClick(tela->cte().btnDesfazerFaturamentoCTe), core::Abort);
    banco.executa("UPDATE VELTA_RH.FUNCIONARIO SET CTE_PERMITIR_FATURAR = 1");
    // An authorised CT-e is not undone.
    muda(id, "SITUACAO = 'A'");
    ui.onMessage("Somente é permitido Desfazer o faturamento de CTe´s em digitaçao!").answer(ui::mrOk);
    EXPECT_THROW(tela->cte().btnDesfazerFaturamentoCTeClick(tela->cte().btnDesfazerFaturamentoCTe), core::Abort);
    EXPECT_EQ(valor(id, "FATURADO"), "1");
    // In typing: undone.
    muda(id, "SITUACAO = 'D'");
    // Queued in the order they appear: the confirmation, then the notice at the end. After that
    // the CT-e is no longer billed, its receivable is gone and the send button is enabled.
    ui.onMessage("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?").answer(ui::mrYes);
    ui.onMessage("Processamento Concluído!").answer(ui::mrOk);
    tela->cte().btnDesfazerFaturamentoCTeClick(tela->cte().btnDesfazerFaturamentoCTe);
    EXPECT_EQ(valor(id, "FATURADO"), "0");
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 990"), 0);
    EXPECT_TRUE(tela->btnEnvia->enabled());
}

TEST_F(CancelamentoCTe, VerificaSelecaoFaturamentoPorPagina) {
    // An authorised CT-e imported from a third party passes the billing selection check, while an
    // empty selection shows the message and aborts. The query is reopened after each change of IN
    // list 1 for the check to see the new selection.
    const long long importado = cte();
    muda(importado, "SITUACAO = 'A', CTE_IMPORTADO_TERCEIRO = 1");
    abrirCTe({importado});
    Funcoes::LimpaClausulaIn(1);
    Funcoes::InsereClausulaIn(1, Variant(static_cast<double>(importado)));
    tela->cte().Q_CTeSelecionado->close();
    tela->cte().Q_CTeSelecionado->open();
    EXPECT_NO_THROW(EDocPagina::verificaSelecaoFaturamento(*tela->cte().Q_CTeSelecionado, "CTe"));   // imported from a third party
    Funcoes::LimpaClausulaIn(1);
    tela->cte().Q_CTeSelecionado->close();
    tela->cte().Q_CTeSelecionado->open();
    ui.onMessage("Selecione um CTe para prosseguir!").answer(ui::mrOk);
    EXPECT_THROW(EDocPagina::verificaSelecaoFaturamento(*tela->cte().Q_CTeSelecionado, "CTe"), core::Abort);
}

// ---- Cargo insurance ----------------------------------------------------------------------

class AverbacaoCTe : public CancelamentoCTe {
protected:
    // The insurance row of the issuer's responsibility, of insurer 1.
    void seguro(long long id, const char* situacao = nullptr) {
        // The row takes the CT-e's id as its own key, so a CT-e can have one such row per test.
        // Without a state both the state and the returned XML stay null, as for a CT-e not yet
        // sent to the insurer.
        banco.executa("INSERT INTO VELTA_FIS.CTE_SEGURO (ID_CTE_SEGURO, ID_CTE, RESPONSAVEL, ID_SEGURADORA, "
                      "SITUACAO_AVERBACAO, XML_RETORNO_AVERBACAO) VALUES (:1, :1, 4, 1, :2, :3)",
                      {Variant(id), situacao ? Variant(situacao) : Variant(),
                       situacao ? Variant("<retorno/>") : Variant()});
    }
    // Stands in for the call to the insurer: the function gets the operation asked for and fills
    // in the answer. It is set on the current page, so it must be set again after a new page is
    // opened.
    void servico(std::function<void(int, TXMLAverbacao&, double)> f) { tela->cte().ganchosCTe.averbarCTe = std::move(f); }
    std::string seguroDe(long long id, const char* coluna) {
        // A column name cannot be a bind variable, hence the concatenation. Null comes back as an
        // empty string, which is how the tests express a state that was not written.
        const Variant v = banco.valor(std::string("SELECT ") + coluna + " FROM VELTA_FIS.CTE_SEGURO WHERE ID_CTE = :1",
                                      {Variant(id)});
        return v.isNull() ? std::string() : v.toString();
    }
    void SetUp() override {
        // Insurer 1 is the one seguro() refers to. Its 30 is the day limit that the pending
        // cancellation test falls on either side of, with issue dates 5 and 31 days back.
        banco.executa("INSERT INTO VELTA_FIS.SEGURADORA (ID_SEGURADORA, NOME, BO_ENVIAR_AVERBACAO_PENDENTE, "
                      "NUMERO_DIA_ENVIO) VALUES (1, 'SEGURADORA TESTE', 1, 30)");
    }
};

TEST_F(AverbacaoCTe, CadaTipoDeResposta) {
    struct Caso {
        const char* nome;
        TTipoRetorno tipo;
        const char* codigo;
        std::string situacao;   // of the insurance row afterwards
        std::string linha;      // the log's last line
        std::string protocolo = "0608AB";
    };
    // State A needs both an answer of type trAverbado or trTeste and a protocol number that is not
    // blank. A success without a number and error 900 leave P, to be tried again. Error 001 and a
    // CT-e without an insurer leave the state unset. The blank cases use both an empty string and
    // a single space.
    const std::vector<Caso> casos = {
        {"averbado sem protocolo", TTipoRetorno::trAverbado, "", "P", "", ""},
        {"001 sem protocolo", TTipoRetorno::trAverbado, "001", "P", "", " "},
        {"averbado", TTipoRetorno::trAverbado, "", "A", "Averbação Seguro. CTe 55 Averbado com Sucesso! "
                                                        "Protocolo Averbação: 0608AB"},
        {"teste", TTipoRetorno::trTeste, "", "A", "Averbação Seguro. CTe 55 Averbado com Sucesso! Protocolo "
                                                  "Averbação: 0608AB"},
        {"erro", TTipoRetorno::trErroAverbacao, "900", "P", ""},
        {"erro 001", TTipoRetorno::trErroAverbacao, "001", "", "Averbação Seguro. CTe 55. Erro: 001 | Sem conexão"},
        {"sem seguradora", TTipoRetorno::trNaoPossuiSeguradora, "", "", ""},
    };
    for (const Caso& c : casos) {
        const long long id = cte();
        muda(id, "SITUACAO = 'A'");
        seguro(id);
        abrirCTe({id});
        // Captures the case by reference, so it must not outlive this round; the page holding it
        // is freed at the end of the loop body.
        servico([&](int operacao, TXMLAverbacao& r, double) {
            EXPECT_EQ(operacao, EDocAverbacao::kAverbar);
            r.tipoRetorno = c.tipo;
            r.NumDoc = "55";
            r.ProtocoloAverbacao = c.protocolo;
            r.XML = "<averbacao/>";
            r.CodigoErro = c.codigo;
            r.DescCompletaErro = "Sem conexão";
            r.DataAverbacao = "10/03/2024";
            r.HoraAverbacao = "08:15:00";
        });
        tela->cte().processarAverbacaoCTe(*tela->selecionarCTe());
        EXPECT_EQ(seguroDe(id, "SITUACAO_AVERBACAO"), c.situacao) << c.nome;
        if (c.situacao == "A") {
            EXPECT_EQ(seguroDe(id, "NUMERO_AVERBACAO"), "0608AB") << c.nome;
            EXPECT_EQ(seguroDe(id, "ORIGEM_AVERBACAO"), "A") << c.nome;
            EXPECT_FALSE(seguroDe(id, "DATA_AVERBACAO").empty()) << c.nome;
        }
        // Without a protocol the logged line carries the CT-e's own number and the description but
        // no error code, even in the case whose code is 001.
        if (core::trim(c.protocolo).empty()) {
            // No protocol number: a failure, never a registration.
            EXPECT_EQ(seguroDe(id, "NUMERO_AVERBACAO"), "") << c.nome;
            EXPECT_EQ(log().back(), "Averbação Seguro. CTe " + valor(id, "NUMERO_DOCUMENTO") + ". Erro: Sem conexão")
                << c.nome;
            for (const std::string& l : log()) EXPECT_EQ(l.find("com Sucesso"), std::string::npos) << l;
        } else if (c.nome == std::string("erro")) {
            // Checked apart because this line quotes the number from the database, known only once
            // the CT-e exists. The 001 line quotes the 55 of the answer instead and can stand in
            // the table.
            EXPECT_EQ(log().back(), "Averbação Seguro. CTe " + valor(id, "NUMERO_DOCUMENTO") + ". Erro: 900 | Sem conexão");
        } else if (!c.linha.empty()) {
            EXPECT_EQ(log().back(), c.linha) << c.nome;
        }
        tela->free();
        tela = nullptr;
    }
}

TEST_F(AverbacaoCTe, CancelamentoPendenteTentadoAteOLimiteDeDias) {
    const long long id = cte();
    // A cancelled CT-e whose insurance row is still P owes the insurer a cancellation. At 5 days
    // old it is within the limit of 30.
    muda(id, "SITUACAO = 'C', DATA_EMISSAO = TRUNC(SYSDATE) - 5");
    seguro(id, "P");
    abrirCTe({id});
    int tentativas = 0;
    servico([&](int operacao, TXMLAverbacao& r, double) {
        EXPECT_EQ(operacao, EDocAverbacao::kCancelarAverbacao);
        ++tentativas;
        r.tipoRetorno = TTipoRetorno::trErroAverbacao;
        r.CodigoErro = "500";
    });
    EXPECT_EQ(tela->cte().selecionarCTeAverbacaoPendente()->recordCount(), 1);
    TF_eDoc& t = *tela;
    // The selection passed in is empty, so the single attempt counted below can only come from the
    // pending list, which averbarSeguroCTe works through as well. The service answers with an
    // error, so the row stays P and remains due for another try.
    db::Query* vazia = t.selecionarCTe();   // nothing marked on the page
    Funcoes::LimpaClausulaIn(1);
    vazia->close();
    vazia->open();
    t.cte().averbarSeguroCTe(*vazia);
    EXPECT_EQ(tentativas, 1);
    EXPECT_EQ(seguroDe(id, "SITUACAO_AVERBACAO"), "P");
    // Past the insurer's day limit it is dropped.
    muda(id, "DATA_EMISSAO = TRUNC(SYSDATE) - 31");
    EXPECT_EQ(tela->cte().selecionarCTeAverbacaoPendente()->recordCount(), 0);
}

TEST_F(AverbacaoCTe, MDFeRecebeUmaAverbacaoPorNumeroESaiNoCancelamento) {
    const long long id = cte();
    muda(id, "SITUACAO = 'A'");
    seguro(id);
    banco.executa("INSERT INTO VELTA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO) "
                  "VALUES (41, :1, 41, '1', 'A')",
                  {Variant(e_)});
    banco.executa("INSERT INTO VELTA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, TIPO_MODELO, ID_CTE) "
                  "VALUES (41, 41, 1, :1)",
                  {Variant(id)});
    // The registration number is attached to the MDF-e through its own insurance row, so this row
    // has to exist for the same insurer.
    banco.executa("INSERT INTO VELTA_FIS.MDFE_SEGURO (ID_MDFE_SEGURO, ID_MDFE, ID_SEGURADORA) VALUES (41, 41, 1)");
    abrirCTe({id});
    TXMLAverbacao r;
    r.tipoRetorno = TTipoRetorno::trAverbado;
    r.ProtocoloAverbacao = "0608XY";
    r.XML = "<averbacao/>";
    // Recording the same answer twice must leave one row for that number on the MDF-e. The second
    // argument tells a registration (false) from a cancellation (true), which below removes the
    // row and sets the state to C.
    for (int i = 0; i < 2; ++i) tela->cte().gravarRetornoAverbacao(r, false, static_cast<double>(id));
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIS.MDFE_SEGURO_AVERBACAO WHERE NUMERO_AVERBACAO = '0608XY'"), 1);
    EXPECT_FALSE(seguroDe(id, "DATA_AVERBACAO").empty());   // the server's time without a date in the answer
    tela->cte().gravarRetornoAverbacao(r, true, static_cast<double>(id));
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIS.MDFE_SEGURO_AVERBACAO"), 0);
    EXPECT_EQ(seguroDe(id, "SITUACAO_AVERBACAO"), "C");
}

// One send does both steps: the CT-e is authorised and then registered with the insurer, with no
// separate action by the user.
TEST_F(AverbacaoCTe, EnvioAverbaOCTeAutorizado) {
    const long long id = cte();
    seguro(id);
    abrirCTe({id});
    servico([&](int, TXMLAverbacao& r, double) {
        r.tipoRetorno = TTipoRetorno::trAverbado;
        r.NumDoc = valor(id, "NUMERO_DOCUMENTO");
        r.ProtocoloAverbacao = "0608ZZ";
    });
    enviar();
    EXPECT_EQ(valor(id, "SITUACAO"), "A");
    EXPECT_EQ(seguroDe(id, "SITUACAO_AVERBACAO"), "A");
    EXPECT_EQ(seguroDe(id, "NUMERO_AVERBACAO"), "0608ZZ");
}

// The insurer's registration service on 127.0.0.1: it records what each
// request asks (the CT-e's registration, or the cancellation of its
// registration by the cancellation event) and registers it.
class SeguradoraLocal {
public:
    // Both variables must be set before the page calls the insurer, so a test creates this object
    // first. The address comes from the local service itself.
    SeguradoraLocal() {
        ::setenv("VELTA_NOTASENTRADA_AVERBACAO_URL", servico_.url("/index.soap").c_str(), 1);
        ::setenv("VELTA_NOTASENTRADA_AVERBACAO_SENHA_1", "senha-da-seguradora", 1);
        servico_.atende("POST", "/index.soap", [this](const net::testing::RequisicaoGravada& q) {
            // The two requests are told apart by the cancellation event in the body. A
            // registration carries the CT-e's own document, which does not contain that element.
            const bool cancelamento = q.corpo.find("procEventoCTe") != std::string::npos;
            pedidos.push_back(cancelamento ? "cancelamento" : "averbação");
            // Different numbers per operation let a test see from the stored value which of the
            // two answers was recorded.
            const std::string protocolo = cancelamento ? "0608000099" : "0608000002";
            std::string retorno = "<Response><AVERBADO><NUMDOC>1</NUMDOC><SERIEDOC>1</SERIEDOC><FILIALDOC>0001</FILIALDOC>"
                                  "<CNPJEMISSOR>11222333000181</CNPJEMISSOR><PROTOCOLO>"
                                  "<DATA>19/12/2026</DATA><HORA>10:30:00</HORA><PROTOCOLONUMERO>" +
                                  protocolo + "</PROTOCOLONUMERO></PROTOCOLO></AVERBADO></Response>";
            std::string escapado;
            // The answer travels as text inside the return element, so its tags are escaped:
            // <DATA> becomes &lt;DATA&gt;. Ampersands are not handled, so the text above must not
            // contain one.
            for (char c : retorno) escapado += c == '<' ? std::string("&lt;") : c == '>' ? std::string("&gt;") : std::string(1, c);
            return net::testing::Resposta{
                .corpo = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                         "<SOAP-ENV:Body><ns1:averbaCTe20Response xmlns:ns1=\"urn:ATMWebSvr\"><return>" +
                         escapado + "</return></ns1:averbaCTe20Response></SOAP-ENV:Body></SOAP-ENV:Envelope>",
                .tipo = "text/xml; charset=ISO-8859-1"};
        });
    }
    // The environment belongs to the whole process, so the variables are removed to keep later
    // tests from calling a service that is gone.
    ~SeguradoraLocal() {
        ::unsetenv("VELTA_NOTASENTRADA_AVERBACAO_URL");
        ::unsetenv("VELTA_NOTASENTRADA_AVERBACAO_SENHA_1");
    }
    // Declared before servico_, so it is built first and destroyed last: the handler that appends
    // to it has it for the service's whole life.
    std::vector<std::string> pedidos;

private:
    net::testing::ServicoFalso servico_;
};

// An insured CT-e cancelled on the screen as production binds it (the
// cancellation dialog itself, the insurer's service): the insurer is asked
// to cancel the registration, not to register the CT-e again; the insurance
// row reads 'C' and the MDF-e that carries the CT-e loses the registration.
TEST_F(AverbacaoCTe, CancelamentoPeloDialogoCancelaAAverbacao) {
    SeguradoraLocal seguradora;
    banco.executa("INSERT INTO VELTA_FIS.SEGURADORA_WEB_SERVICE (ID_SEGURADORA, UTILIZA_WEB_SERVICE, "
                  "USUARIO_WEB_SERVICE, CODIGO_ATM) VALUES (1, 1, 'transportadora', 'ATM01')");
    const long long id = autorizado();
    // The stored document is a plain cteProc without the event, so if the page sent it again the
    // service would record a registration and the test would fail.
    muda(id, "ARQUIVO_CTE = '<cteProc><CTe/></cteProc>'");
    seguro(id, "A");
    banco.executa("UPDATE VELTA_FIS.CTE_SEGURO SET NUMERO_AVERBACAO = '0608000001' WHERE ID_CTE = :1", {Variant(id)});
    // State D, because an MDF-e in A or E would refuse the cancellation before the insurer was
    // asked. Its registration row below carries the same number, 0608000001, as the CT-e's
    // insurance row.
    banco.executa("INSERT INTO VELTA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO) "
                  "VALUES (61, :1, 61, '1', 'D')",
                  {Variant(e_)});
    banco.executa("INSERT INTO VELTA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, TIPO_MODELO, ID_CTE) "
                  "VALUES (61, 61, 1, :1)",
                  {Variant(id)});
    banco.executa("INSERT INTO VELTA_FIS.MDFE_SEGURO (ID_MDFE_SEGURO, ID_MDFE, ID_SEGURADORA) VALUES (61, 61, 1)");
    banco.executa("INSERT INTO VELTA_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, ID_MDFE_SEGURO, "
                  "NUMERO_AVERBACAO) VALUES (61, 61, '0608000001')");
    abrirCTe({id});
    // Binds the page's real operations in place of the recording dialog, so dialogo() is not
    // called here. The result is kept in a variable to the end of the test.
    const auto operacoes = EDocOperacoes::ligarOperacoes(*tela, EDocEnvio::ligarEnvio(*tela));
    // Scripted before cancelar() because the modal opens inside that call: it types the
    // justification and closes the form with B_Sair.
    ui.onModal("F_eDocCancelamento").type("MemoJustificativaCancelamento", "Frete lançado em duplicidade").click("B_Sair");
    cancelar();
    EXPECT_EQ(valor(id, "SITUACAO"), "C") << ::testing::PrintToString(log());
    // The whole list is compared, so an extra registration before or after the cancellation fails
    // as well. The insurance row then holds the cancellation's number, 0608000099, in place of
    // 0608000001.
    EXPECT_EQ(seguradora.pedidos, std::vector<std::string>{"cancelamento"}) << ::testing::PrintToString(log());
    EXPECT_EQ(seguroDe(id, "SITUACAO_AVERBACAO"), "C");
    EXPECT_EQ(seguroDe(id, "NUMERO_AVERBACAO"), "0608000099");
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIS.MDFE_SEGURO_AVERBACAO"), 0);
    EXPECT_TRUE(noLog("Averbação Seguro. CTe 1 Cancelamento Averbação com Sucesso! Protocolo Averbação: 0608000099"))
        << ::testing::PrintToString(log());
}

} // namespace
