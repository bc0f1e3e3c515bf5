// The points of sale's service status, the gateway's modes, the emission type
// stored for the company's points of sale with its history and the
// contingency reasons.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "db/sqlite/session.h"
#include "edoc/pos/U_PDV.h"
#include "edoc/pos/testing/FixturePDV.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "framework/testing/BancoTeste.h"
#include "ui/application.h"
#include "ui/stdctrls.h"

namespace {

using ClienteEDoc::TTipoConexao;
using ClienteEDoc::testing::Falha;
using ClienteEDoc::testing::ManagerEDocFalso;
using core::Variant;
using PDV::InterfacePDV;
using PDV::TOrigemEnvio_Log;
using PDV::testing::BancoPDV;
using PDV::testing::ParametrosEmpresa;
using PDV::testing::PontoVenda;

// Given to both the fake gateway and the company's settings so that they agree, and distinctive
// enough to be searched for in a log text.
constexpr const char* kSenha = "Senha#Pdv-77";

// Company 1 has five points of sale: 1 to 3 active and online, 4 active but offline, 5 inactive.
// The tests below rely on these numbers to tell which rows a statement reaches.
class PontosDeVenda : public framework::testing::TelaTeste {
protected:
    PontosDeVenda() : pdv(banco) {
        gateway.credenciais("GRUPOPDV", "pdv", kSenha);
        gateway.iniciar();
        ParametrosEmpresa p;
        // Read after the gateway has started, so the settings carry the port it is really using.
        p.porta = std::to_string(gateway.porta());
        p.senha = kSenha;
        // Number 4 separates the two writers: the emission type update reaches it, the history
        // insert does not. Number 5 must be left out by both.
        pdv.empresa(p, {PontoVenda{.sequencial = 1}, PontoVenda{.sequencial = 2}, PontoVenda{.sequencial = 3},
                        PontoVenda{.sequencial = 4, .modoIntegracao = "OFFLINE"},
                        PontoVenda{.sequencial = 5, .ativo = 0}});
        i = std::make_unique<InterfacePDV>(pdv.conexao());
        // Runs as point of sale 2 of company 1, after the rows exist, since the set-up reads its
        // address and credentials from them.
        i->setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 2, TOrigemEnvio_Log::oePDV);
    }
    ManagerEDocFalso gateway;
    BancoPDV pdv;
    // Built in the constructor's body, once the rows are in place. Being the last member it is
    // destroyed first, before the connection and the gateway it uses.
    std::unique_ptr<InterfacePDV> i;
};

TEST_F(PontosDeVenda, NFCeModeWords) {
    struct Caso {
        const char* modo;
        const char* palavra;
    };
    // "7" and the empty code pin down that an unknown mode still produces a request, with an empty
    // word.
    const Caso casos[] = {{"9", "10"}, {"7", ""}, {"5", "FSDA"}, {"1", "1"}, {"", ""}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modo);
        // Cleared for each case, so the last request can only come from the call under test.
        gateway.limpaRequisicoes();
        i->SetarModoManagerNFCe(c.modo);
        ASSERT_TRUE(gateway.ultima());
        EXPECT_EQ(gateway.ultima()->caminho, "nfce/modo");
        EXPECT_EQ(gateway.ultima()->query, std::string("modo=") + c.palavra);
    }
    // A failure reaches the caller's box, never raises.
    gateway.parar();
    // The expected box is announced before the call that opens it.
    ui.onMessageContaining("Problemas ao alterar Modo!");
    EXPECT_NO_THROW(i->SetarModoManagerNFCe("9"));
}

TEST_F(PontosDeVenda, NFeModeChangesInform) {
    struct Caso {
        const char* modo;
        const char* palavra;
        const char* mensagem;
    };
    // The texts are compared whole: the contingency messages end in a carriage return and the
    // normal one does not. "FS-DA" also shows that the message keeps the hyphen that the gateway's
    // word loses.
    const Caso casos[] = {
        {"FS-DA", "FSDA", "Modo de Emissão alterado com sucesso para Contingência FS-DA\r"},
        {"Normal", "Normal", "Modo de Emissão alterado com sucesso para Normal"},
        {"SVCAN", "SVCAN", "Modo de Emissão alterado com sucesso para Contingência SVCAN\r"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modo);
        ui.onMessage(c.mensagem);
        i->AlterarModoNFeParametros(c.modo);
        EXPECT_EQ(gateway.ultima()->campo("Modo"), c.palavra);
    }
    // With the list emptied first, finding it still empty proves that the empty mode sent nothing.
    gateway.limpaRequisicoes();
    i->AlterarModoNFeParametros("");
    EXPECT_TRUE(gateway.requisicoes().empty());
}

// Off the user-interface thread, without the caller's box, a message that
// belongs to no coupon (a mode change) or comes from the program's document
// manager goes to the point of sale's log; a coupon's from the counter or the
// background sender stays on the coupon.
TEST_F(PontosDeVenda, MessagesOffTheScreensThreadReachTheOperationLog) {
    using ClienteEDoc::testing::Resposta;
    const long long cupom = pdv.cupom();
    struct Caso {
        const char* nome;
        TOrigemEnvio_Log origem;
        std::function<void(InterfacePDV&)> faz;
        const char* texto;
        bool noCupom;
    };
    // Origin and message kind are crossed. Only the background sender's coupon message is expected
    // on the coupon; the other three go to the log table.
    const Caso casos[] = {
        {"NF-e mode of the document manager", TOrigemEnvio_Log::oeGerenciadoreDOC,
         [](InterfacePDV& x) { x.AlterarModoNFeParametros("EPEC"); }, "Problemas ao alterar Modo!", false},
        {"NFC-e mode of the counter", TOrigemEnvio_Log::oePDV, [](InterfacePDV& x) { x.SetarModoManagerNFCe("9"); },
         "Problemas ao alterar Modo!", false},
        {"a coupon's box of the document manager", TOrigemEnvio_Log::oeGerenciadoreDOC,
         [cupom](InterfacePDV& x) { x.mostraMensagem("Cupom sem itens", "Aviso", 0, static_cast<double>(cupom)); },
         "Cupom sem itens", false},
        {"a coupon's box of the background sender", TOrigemEnvio_Log::oeThreadEnvio,
         [cupom](InterfacePDV& x) { x.mostraMensagem("Cupom sem pagamento", "Aviso", 0, static_cast<double>(cupom)); },
         "Cupom sem pagamento", true},
    };
    // Both mode requests lose their connection, so the first two cases produce an error message
    // without any box being prepared for it.
    gateway.falha("nfe/modo", Falha{.resposta = Resposta::ConexaoCortada});
    gateway.falha("nfce/modo", Falha{.resposta = Resposta::ConexaoCortada});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts with an empty log, so the MAX below reads this case's row or Null.
        pdv.executa("DELETE FROM VELTA.LOG_VELTA");
        // Sets the origin for the case. Company 1 and point of sale 2 also give the 'PDV 1/2' that
        // the query looks for.
        i->setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 2, c.origem);
        std::string erro;
        std::thread envio([&] {
            // An exception leaving the thread's function would end the whole test program, so its
            // text is carried out and checked after the join.
            try {
                c.faz(*i);
            } catch (const std::exception& e) {
                erro = e.what();
            }
        });
        // Joined before erro and the tables are read, so the thread has finished writing.
        envio.join();
        EXPECT_EQ(erro, "");
        EXPECT_TRUE(ui.messages().empty());
        const Variant linha = pdv.valor("SELECT MAX(OBSERVACAO) FROM VELTA.LOG_VELTA WHERE FORM = 'PDV 1/2' AND "
                                        "ACTION = 'MENSAGEM'");
        if (c.noCupom) {
            // The coupon's message must not show up in the log table as well.
            EXPECT_TRUE(linha.isNull());
            EXPECT_EQ(pdv.coluna(cupom, "LOG_OPERACAO_ENVIO").toString(), c.texto);
        } else {
            ASSERT_FALSE(linha.isNull());
            // Only the beginning is compared, since a mode failure carries the connection error
            // after its heading.
            EXPECT_EQ(linha.toString().rfind(c.texto, 0), 0u) << linha.toString();
            EXPECT_EQ(linha.toString().find(kSenha), std::string::npos);
        }
    }
}

TEST_F(PontosDeVenda, GatewayProbe) {
    EXPECT_TRUE(i->verificarManagerAtivoNFCe());
    // The gateway is up but answers with an exception text, which the probe reports as false. Once
    // it is stopped, the same call raises.
    gateway.falha("nfce/modo", Falha{.nome = "EspdManException", .texto = "Manager parado"});
    EXPECT_FALSE(i->verificarManagerAtivoNFCe());
    gateway.limpaFalhas();
    gateway.parar();
    EXPECT_THROW(i->verificarManagerAtivoNFCe(), std::exception);
}

TEST_F(PontosDeVenda, StatusQueries) {
    // The mode word is turned into a number by the reader: DPEC reads as 2 here and SVCRS as 5
    // further down.
    gateway.status("nfce", ManagerEDocFalso::textoStatus("DPEC", "|", "Homologação", "Parado", "Em operação"));
    ui::ProgressLog fita;
    const auto s = i->ConsultarStatusNFCe(&fita);
    EXPECT_EQ(s.Modo, 2);
    EXPECT_EQ(s.Ambiente, "Homologação");
    // The message is passed without indentation; the three leading spaces are added on the way to
    // the memo.
    EXPECT_EQ(fita.logLines().front().text, "   Consultando Status do Serviço...");

    gateway.status("nfe", ManagerEDocFalso::textoStatus("SVCRS", "|", "Produção", "Parado", "Em operação"));
    EXPECT_EQ(i->ConsultarStatusNFe(nullptr).Modo, 5);
    // The raw text comes back, starting with the first label, rather than a parsed record.
    EXPECT_EQ(i->ConsultarStatusNFeParametros().substr(0, 9), "AMBIENTE=");

    // An expired certificate: the notice on the failure panel, an empty record.
    std::vector<std::string> painel;
    // The vector outlives the calls below, which matters because the callback holds it by
    // reference.
    i->ui.painelFalha = [&](const std::string& t) { painel.push_back(t); };
    gateway.status("nfe", ManagerEDocFalso::textoCertificadoVencido());
    const auto vazio = i->ConsultarStatusNFe(nullptr);
    EXPECT_EQ(vazio.Ambiente, "");
    EXPECT_EQ(vazio.Modo, 0);
    // Checked before the next query, which meets the same expired certificate and sends a notice
    // of its own.
    ASSERT_EQ(painel.size(), 1u);
    EXPECT_NE(painel[0].find("CERTIFICADO VENCIDO EM"), std::string::npos);
    EXPECT_EQ(i->ConsultarStatusNFeParametros(), "");

    // A gateway error: raised, the reply as it came kept.
    gateway.status("nfe", "EXCEPTION|EspdManException|Falha no status");
    std::string parcial;
    EXPECT_THROW(i->ConsultarStatusNFeParametros(&parcial), core::Exception);
    // The refused reply is still available to the caller although the call raised.
    EXPECT_EQ(parcial, "EXCEPTION|EspdManException|Falha no status");
}

TEST_F(PontosDeVenda, HistoryRowsPerOnlinePointOfSale) {
    // The same checks run on both connections, because executaBlocoEm takes a different path for
    // each.
    for (TTipoConexao tipo : {TTipoConexao::tcDBE, TTipoConexao::tcBDE}) {
        SCOPED_TRACE(tipo == TTipoConexao::tcDBE ? "tcDBE" : "tcBDE");
        pdv.executa("DELETE FROM VELTA_PDV.PDV_LOG_TIPO_EMISSAO");
        // Longer than the 256 characters kept, for the cut checked at the end of the loop.
        const std::string r(300, 'r');
        // Point of sale 2 asks for the change, so its row keeps the plain reason while 1 and 3 get
        // the text naming it.
        i->InserirLogTipoEmissao(2, 9, 77, 1, "Queda da internet", "ANA", "OFFLINE", tipo);
        const auto linhas = pdv.conexao().session().query(
            "SELECT SEQUENCIAL_PDV, MOTIVO, TIPO_EMISSAO, USUARIO, ID_USUARIO, CONTINGENCIA_FORMA, DATA "
            "FROM VELTA_PDV.PDV_LOG_TIPO_EMISSAO ORDER BY SEQUENCIAL_PDV");
        // Three rows out of five points of sale: 4 is offline and 5 is inactive. An assertion,
        // because the loop below indexes the rows.
        ASSERT_EQ(linhas.rows.size(), 3u);
        const std::string outros = "Tipo Emissão Alterado pelo PDV:  2 Motivo: Queda da internet";
        const std::vector<std::string> motivos = {outros, "Queda da internet", outros};
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(linhas.rows[k][0].toInt(), static_cast<int>(k + 1));
            EXPECT_EQ(linhas.rows[k][1].toString(), motivos[k]);
            EXPECT_EQ(linhas.rows[k][2].toInt(), 9);
            EXPECT_EQ(linhas.rows[k][3].toString(), "ANA");
            EXPECT_EQ(linhas.rows[k][4].toInt(), 77);
            EXPECT_EQ(linhas.rows[k][5].toString(), "OFFLINE");
            EXPECT_FALSE(linhas.rows[k][6].isNull());
        }
        // One statement inserts all three rows, so this checks that each got an identifier of its
        // own.
        EXPECT_EQ(pdv.valor("SELECT COUNT(DISTINCT ID_PDV_LOG_TIPO_EMISSAO) FROM VELTA_PDV.PDV_LOG_TIPO_EMISSAO")
                      .toInt(),
                  3);
        // Both texts are cut at the column's 256 characters.
        pdv.executa("DELETE FROM VELTA_PDV.PDV_LOG_TIPO_EMISSAO");
        i->InserirLogTipoEmissao(2, 9, 77, 1, r, "ANA", "OFFLINE", tipo);
        // Number 2 shows the cut of the plain reason and number 1 the cut of the text built around
        // it.
        for (int p : {1, 2})
            EXPECT_EQ(pdv.valor("SELECT LENGTH(MOTIVO) FROM VELTA_PDV.PDV_LOG_TIPO_EMISSAO WHERE SEQUENCIAL_PDV = :1",
                                {Variant(p)})
                          .toInt(),
                      256);
    }
}

TEST_F(PontosDeVenda, EmissionTypeOfTheActivePointsOfSale) {
    struct Caso {
        core::DateTime data;
        bool comData;
    };
    // The order counts: the first case stores a date, so the second proves that zero clears it
    // rather than finding it already Null.
    for (const Caso c : {Caso{core::encodeDateTime(2026, 12, 19, 8, 30, 0), true}, Caso{0, false}}) {
        SCOPED_TRACE(c.comData);
        i->AtualizarTipoEmissaoPDVs("9", TTipoConexao::tcDBE, 1, "Sem internet", c.data);
        // Includes the offline number 4, since this update filters on active rows and not on
        // integration mode.
        for (int p : {1, 2, 3, 4}) {
            const auto v = pdv.valor("SELECT CONTINGENCIA_DATA FROM VELTA_PDV.PDV WHERE SEQUENCIAL_PDV = :1",
                                     {Variant(p)});
            EXPECT_EQ(v.isNull(), !c.comData);
            if (c.comData) {
                // The date went out as text and was converted back, so equality shows that nothing
                // down to the minute was lost.
                EXPECT_DOUBLE_EQ(v.toDouble(), c.data);
            }
            EXPECT_EQ(pdv.valor("SELECT TIPO_EMISSAO FROM VELTA_PDV.PDV WHERE SEQUENCIAL_PDV = :1", {Variant(p)})
                          .toInt(),
                      9);
        }
        EXPECT_EQ(pdv.valor("SELECT TIPO_EMISSAO FROM VELTA_PDV.PDV WHERE SEQUENCIAL_PDV = 5").toInt(), 1)
            << "an inactive point of sale is left alone";
    }
    i->AtualizarTipoEmissaoPDVs("1", TTipoConexao::tcBDE, 1, "", 0);
    // Four rows return from 9 to 1, and the inactive fifth had kept its 1 all along, which makes
    // five.
    EXPECT_EQ(banco.valor("SELECT COUNT(*) FROM VELTA_PDV.PDV WHERE TIPO_EMISSAO = 1").toInt(), 5);
}

TEST_F(PontosDeVenda, ContingencyReasons) {
    // A blank part and a trailing separator, neither of which may become an entry.
    pdv.executa("UPDATE VELTA_PDV.PARAMETROS SET EDOC_MOTIVOS_CONTINGENCIA = 'Sem internet; ;Falha na SEFAZ;'");
    i->setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 2, TOrigemEnvio_Log::oePDV);
    // Closed on purpose, so the method has to open the query itself.
    i->Q_Parametros_NFCe_DBE.close();
    ui::ComboBox combo;
    // An entry and a selection from before the call: the entry must stay and the selection must
    // go.
    combo.items().add("Outro");
    combo.setItemIndex(0);
    i->CarregarMotivosContingenciaNFCe(combo);
    ASSERT_EQ(combo.items().count(), 3);
    EXPECT_EQ(combo.items()[0], "Outro");
    EXPECT_EQ(combo.items()[1], "Sem internet");
    EXPECT_EQ(combo.items()[2], "Falha na SEFAZ");
    EXPECT_EQ(combo.itemIndex(), -1);
}

} // namespace
