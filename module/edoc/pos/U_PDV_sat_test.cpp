// The CF-e SAT operations of the point-of-sale interface around a recording
// SAT client that answers as scripted.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/errors.h"
#include "edoc/operations/U_SAT.h"
#include "edoc/pos/U_PDV.h"
#include "edoc/pos/testing/FixturePDV.h"
#include "framework/testing/BancoTeste.h"
#include "ui/application.h"

namespace {

using ClienteEDoc::TFormaEmissao;
using ClienteEDoc::TRetornoManager;
using ClienteEDoc::TTipoConexao;
using core::Variant;
using PDV::InterfacePDV;
using PDV::TOrigemEnvio_Log;
using PDV::TTipoEnvioNFCe;
using PDV::testing::BancoPDV;
using PDV::testing::ParametrosEmpresa;

// What the recording client answers: a state, a refusal or a failure.
struct Resposta {
    // An empty state, the default, plays the refusal. The fields have an order of precedence in
    // responde: naoEncontrado beats falha, and falha beats the state.
    std::string situacao;
    std::string descricao = "resposta do SAT";
    bool naoEncontrado = false;   // TRegistroNaoEncontrado
    std::string falha;            // raised with this text
};

// Shared by the fixture and the clients it hands out. InterfacePDV creates and destroys a client
// within each operation, so calls, pending answers and the count of living clients have to be kept
// outside the client.
struct Gravacao {
    std::vector<std::string> chamadas;
    std::deque<Resposta> respostas;
    int vivos = 0;
};

// Client that records each request as one line of text and plays back the next scripted answer. It
// writes nothing to the database, so the states checked in the tests come from InterfacePDV alone.
class SatGravador : public SAT::ClienteSAT {
public:
    // Constructor and destructor keep the count in balance; a value of 0 after an operation proves
    // that its client was destroyed, also when an exception was thrown.
    explicit SatGravador(Gravacao& g) : g_(g) { ++g_.vivos; }
    ~SatGravador() override { --g_.vivos; }
    TRetornoManager enviarCFESat(int cst900, PDV::TNFCe& r, const db::DataSet&, ui::ProgressLog*) override {
        // The cast drops the decimals that to_string would print for a double: receipt 12 with CST
        // 900 is recorded as "enviar 1 12", not "enviar 1 12.000000".
        g_.chamadas.push_back("enviar " + std::to_string(cst900) + " " + std::to_string(static_cast<long long>(r.id_NFCe)));
        return responde();
    }
    TRetornoManager ConsultarCFeSAT() override {
        g_.chamadas.push_back("consultar");
        return responde();
    }
    TRetornoManager CancelarCFESAT(const std::string& chave, const std::string& justificativa) override {
        g_.chamadas.push_back("cancelar " + chave + " " + justificativa);
        return responde();
    }
    std::string ImprimirCFE(const std::string&) override { return {}; }

private:
    // Takes one answer per request, in the order scripted. With nothing left it gives a default
    // Resposta, which is a refusal with an empty state.
    TRetornoManager responde() {
        Resposta r = g_.respostas.empty() ? Resposta{} : g_.respostas.front();
        // Removed before the throws below, so a scripted failure is used up as well and does not
        // repeat on the next request.
        if (!g_.respostas.empty()) g_.respostas.pop_front();
        if (r.naoEncontrado) throw SAT::TRegistroNaoEncontrado("O Cupom Consultado não foi encontrado no SAT.");
        if (!r.falha.empty()) throw core::Exception(r.falha);
        TRetornoManager rm;
        rm.situacao = r.situacao;
        rm.descricaoRetorno = r.descricao;
        return rm;
    }
    Gravacao& g_;
};

// Fixture that joins a test database, an InterfacePDV on its connection and a factory for
// recording clients.
class CaixaSAT : public framework::testing::TelaTeste {
protected:
    CaixaSAT() : pdv(banco) {
        ParametrosEmpresa p;
        p.porta = "1";
        p.senha = "Senha-Sat-1";
        pdv.empresa(p);
        i = std::make_unique<InterfacePDV>(pdv.conexao());
        i->setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV);
        // Replaces the real factory. Each operation gets a new client, but all of them write to
        // the same g, which lets a test follow a query and a send as one sequence.
        i->fabricaSAT = [this](double, TTipoConexao) -> std::unique_ptr<SAT::ClienteSAT> {
            return std::make_unique<SatGravador>(g);
        };
    }
    // Null is shown as "<null>" so that the checks can tell it from an empty string.
    std::string col(long long id, const char* c) {
        const Variant v = pdv.coluna(id, c);
        return v.isNull() ? std::string("<null>") : v.toString();
    }
    // Text and colour must match on the same line; the right words in the wrong colour do not
    // count.
    bool linha(const ui::ProgressLog& f, const std::string& texto, ui::Color cor) {
        for (const auto& l : f.logLines())
            if (l.text == texto && l.color == cor) return true;
        return false;
    }
    // The order matters for destruction: i goes first, then the database whose connection it uses,
    // and last the record that the clients refer to.
    Gravacao g;
    BancoPDV pdv;
    std::unique_ptr<InterfacePDV> i;
};

// Covers how the answer and the form of issue together choose the line and its colour, and that a
// client failure comes back as a description instead of an exception.
TEST_F(CaixaSAT, SendOutcomesByFormAndResult) {
    struct Caso {
        const char* nome;
        Resposta resposta;
        TFormaEmissao forma;
        std::string linha;
        ui::Color cor;
    };
    const TFormaEmissao normal{};
    // Any code other than 1 would do here; it is what makes "R" count as success.
    const TFormaEmissao contingencia{9, "Contingencia Offline", "Sem SAT"};
    // The expected texts start with six spaces: three from the message in EnviarCFeSAT and three
    // that the log puts in front of each line, as the closing hyphens show. "R" appears twice with
    // only the form changed, which turns green into red.
    const std::vector<Caso> casos = {
        {"authorised", {.situacao = "A"}, normal, "      Autorizado o uso da CFe", ui::clGreen},
        {"refused", {.situacao = "", .descricao = "Rejeitado"}, normal, "      Rejeitado", ui::clRed},
        {"R in contingency", {.situacao = "R", .descricao = "Registrado"}, contingencia, "      Registrado", ui::clGreen},
        {"R normal", {.situacao = "R", .descricao = "Registrado"}, normal, "      Registrado", ui::clRed},
        {"failure", {.falha = "SAT sem papel"}, normal, "      SAT sem papel", ui::clRed},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new receipt in each round starts at "D", so the "P" checked below must come from this
        // send.
        const long long id = pdv.cupom({.situacao = "D"});
        g.respostas = {c.resposta};
        ui::ProgressLog fita;
        const auto rm = i->EnviarCFeSAT(static_cast<double>(id), &fita, c.forma, TTipoEnvioNFCe::TeCFE);
        EXPECT_TRUE(linha(fita, c.linha, c.cor));
        EXPECT_EQ(col(id, "SITUACAO"), "P") << "the SAT client writes the outcome itself";
        EXPECT_EQ(g.vivos, 0) << "the client is freed";
        EXPECT_EQ(fita.logLines().back().text, "   " + std::string(40, '-'));
        if (!c.resposta.falha.empty()) {
            EXPECT_EQ(rm.descricaoRetorno, c.resposta.falha);
        }
    }
    // The CST-900 test is handed to the client.
    const long long id = pdv.cupom({.situacao = "D"});
    // A single item with CST 900 is enough for the query to find a row, which changes the client's
    // first argument from 0 to 1.
    pdv.executa("INSERT INTO VELTA_PDV.CUPOM_ITEM (ID_CUPOM_ITEM, ID_CUPOM, ICMS_CST) VALUES (99, :1, '900')",
                {Variant(id)});
    g.chamadas.clear();
    // The answers are used up by now, so the client replies with the default refusal; only the
    // recorded request matters. The null window shows that sending works without one.
    i->EnviarCFeSAT(static_cast<double>(id), nullptr, normal, TTipoEnvioNFCe::TeCFE);
    EXPECT_EQ(g.chamadas, std::vector<std::string>{"enviar 1 " + std::to_string(id)});
}

// Makes the write of the processing state fail. This happens outside the inner try, so the
// exception must reach the caller, but only after the closing hyphens are written, and with no
// request made to the client.
TEST_F(CaixaSAT, ProcessingStateFailureReachesTheCallerAfterTheClosingLines) {
    const long long id = pdv.cupom({.situacao = "D"});
    pdv.recusaAlteracoes("sem escrita", "SITUACAO");
    ui::ProgressLog fita;
    EXPECT_THROW(i->EnviarCFeSAT(static_cast<double>(id), &fita, TFormaEmissao{}, TTipoEnvioNFCe::TeCFE),
                 core::Exception);
    // Lifted before the checks, because a failing ASSERT leaves the test at once and would skip
    // it.
    pdv.permiteAlteracoes();
    EXPECT_TRUE(g.chamadas.empty());
    ASSERT_FALSE(fita.logLines().empty());
    EXPECT_EQ(fita.logLines().back().text, "   " + std::string(40, '-'));
    EXPECT_EQ(g.vivos, 0);
}

// Checks that the query comes first and that a send follows only when the SAT does not answer "A"
// or "C".
TEST_F(CaixaSAT, ReSendAsksTheSatFirst) {
    struct Caso {
        const char* nome;
        const char* situacao;
        std::vector<Resposta> respostas;
        bool resposta;
        std::vector<std::string> chamadas;
        const char* depois;
    };
    // Cases with two answers use the first for the query and the second for the send. In the first
    // two cases the local state stays as it was, since the method only reloads the receipt. In the
    // others it leaves "P" for typing and returns to "P" through the send.
    const std::vector<Caso> casos = {
        {"authorised at the SAT, P here", "P", {{.situacao = "A"}}, true, {"consultar"}, "P"},
        {"cancelled at the SAT", "A", {{.situacao = "C"}}, true, {"consultar"}, "A"},
        {"unknown to the SAT", "P", {{.naoEncontrado = true}, {.situacao = "A"}}, true, {"consultar", "enviar 0"}, "P"},
        {"other answer, sent and refused", "P", {{.situacao = ""}, {.situacao = ""}}, false, {"consultar", "enviar 0"},
         "P"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const long long id = pdv.cupom({.situacao = c.situacao});
        // Replaces the whole queue, so an answer left over from an earlier round cannot slip into
        // this one.
        g.respostas.assign(c.respostas.begin(), c.respostas.end());
        g.chamadas.clear();
        EXPECT_EQ(i->ReenviarCFe(static_cast<double>(id), nullptr, TFormaEmissao{}, "ANA", TTipoEnvioNFCe::TeCFE),
                  c.resposta);
        std::vector<std::string> chamadas;
        // Cuts off the receipt number, which differs in each round: "enviar 0 12" becomes "enviar
        // 0", its first 8 characters. "consultar" is kept whole.
        for (const auto& ch : g.chamadas) chamadas.push_back(ch.rfind("enviar", 0) == 0 ? ch.substr(0, 8) : ch);
        EXPECT_EQ(chamadas, c.chamadas);
        EXPECT_EQ(col(id, "SITUACAO"), c.depois);
        EXPECT_EQ(g.vivos, 0);
    }
    // Another failure of the query is raised.
    const long long id = pdv.cupom({.situacao = "P"});
    // Unlike not found, this failure must stop the re-send and be thrown.
    g.respostas = {{.falha = "SAT desligado"}};
    EXPECT_THROW(i->ReenviarCFe(static_cast<double>(id), nullptr, TFormaEmissao{}, "ANA", TTipoEnvioNFCe::TeCFE),
                 core::Exception);
}

// Checks that the local cancellation survives only when the SAT answers "C"; a refusal and a
// failure both leave the receipt at "A", but only the failure ends in Abort.
TEST_F(CaixaSAT, CancellationDecidedByTheSat) {
    const std::string chave = "35261211222333000181590000000001231000001238";
    struct Caso {
        const char* nome;
        Resposta resposta;
        const char* depois;
        bool aborta;
    };
    const Caso casos[] = {
        {"accepted", {.situacao = "C"}, "C", false},
        {"refused", {.situacao = "", .descricao = "\r Problema ao Cancelar CFe pelo SAT. \r07007: Prazo"}, "A", false},
        {"failure", {.falha = "SAT desligado"}, "A", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const long long id = pdv.cupom({.situacao = "A", .chave = chave});
        g.respostas = {c.resposta};
        g.chamadas.clear();
        // The expected message is announced before the call, as it is shown while CancelarCFe is
        // still running.
        if (c.aborta) ui.onMessage("Ocorreu um erro durante o cancelamento do Cupom! SAT desligado");
        ui::ProgressLog fita;
        if (c.aborta) {
            EXPECT_THROW(i->CancelarCFe(static_cast<double>(id), chave, "Cliente desistiu", &fita, "ANA",
                                        TTipoEnvioNFCe::TeCFE),
                         core::Abort);
        } else {
            i->CancelarCFe(static_cast<double>(id), chave, "Cliente desistiu", &fita, "ANA", TTipoEnvioNFCe::TeCFE);
        }
        // The SAT gets the fixed text, not the customer's reason, which is looked for in the
        // database below.
        EXPECT_EQ(g.chamadas, std::vector<std::string>{"cancelar " + chave + " Cancelamento da CFe."});
        EXPECT_EQ(col(id, "SITUACAO"), c.depois);
        // The reason is written before the SAT is asked, so finding null after a refusal or
        // failure proves the rollback.
        EXPECT_EQ(col(id, "CANCELAMENTO_MOTIVO"), std::string(c.depois) == "C" ? "Cliente desistiu" : "<null>");
        EXPECT_EQ(col(id, "CANCELAMENTO_PROTOCOLO"), "<null>");
        EXPECT_FALSE(pdv.conexao().inTransaction());
        if (std::string(c.depois) == "C") {
            EXPECT_TRUE(linha(fita, "      Evento Registrado e Vinculado a CFe!", ui::clGreen));
        }
    }
    // Not authorised: the warning, nothing asked.
    const long long id = pdv.cupom({.situacao = "D", .chave = chave});
    g.chamadas.clear();
    ui.onMessage("Atenção! Somente é permitido cancelar um CFe-SAT na situação \"Autorizada\"!");
    i->CancelarCFe(static_cast<double>(id), chave, "x", nullptr, "ANA", TTipoEnvioNFCe::TeCFE);
    EXPECT_TRUE(g.chamadas.empty());
}

} // namespace
