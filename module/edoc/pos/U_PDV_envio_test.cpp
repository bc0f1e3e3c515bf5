// Coupon send, resolve, re-send and consult against the stand-in gateway,
// through a driver standing for the point-of-sale program, with a memo and
// without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "edoc/pos/U_PDV.h"
#include "edoc/pos/testing/FixturePDV.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "framework/testing/BancoTeste.h"
#include "ui/application.h"
#include "ui/form.h"

namespace {

using ClienteEDoc::TFormaEmissao;
using ClienteEDoc::TRetornoManager;
using ClienteEDoc::TTipoConexao;
using ClienteEDoc::testing::DocumentoFalso;
using ClienteEDoc::testing::Falha;
using ClienteEDoc::testing::ManagerEDocFalso;
using ClienteEDoc::testing::Resposta;
using ClienteEDoc::testing::Resultado;
using ClienteEDoc::testing::Roteiro;
using core::Variant;
using PDV::InterfacePDV;
using PDV::TOrigemEnvio_Log;
using PDV::TTipoEnvioNFCe;
using PDV::testing::BancoPDV;
using PDV::testing::ParametrosEmpresa;

// The same constant goes to the gateway's credentials and to the company's parameters; the two
// have to agree for the requests to be accepted.
constexpr const char* kSenha = "Senha#Pdv-77";

// A key of the company's NFC-e: number `n`, emission type `tipo` (35th character).
std::string chave(int n, char tipo = '1') {
    // Builds 44 characters: a fixed head of 25, the number padded to nine, the type at index 34,
    // seven zeros and two digits taken from n. For n = 31 the number part is "000000031" and the
    // key ends in "13". The number may have nine digits at most, because the padding length is an
    // unsigned subtraction.
    std::string num = std::to_string(n);
    num = std::string(9 - num.size(), '0') + num;
    return "3526121122233300018165001" + num + tipo + "0000000" + std::to_string(n % 10) + std::to_string(n % 7);
}

TFormaEmissao normal() { return TFormaEmissao{}; }
// The description must match the text tratarRetornoCupom compares, letter for letter, and the
// reason must not be blank or the send is refused.
TFormaEmissao offline() { return TFormaEmissao{9, "Contingencia Offline", "Sem internet"}; }

// The point-of-sale program: it owns the interface, may keep a memo and
// records what it is asked to print.
class Caixa : public framework::testing::TelaTeste {
protected:
    // Builds the whole scene before each test: a running gateway, a company that points to it, and
    // the rows that building a coupon's file draws on. The interface comes last, since it takes
    // the prepared connection and then loads the company's settings.
    Caixa() : pdv(banco) {
        gateway.credenciais("GRUPOPDV", "pdv", kSenha);
        gateway.iniciar();
        ParametrosEmpresa p;
        // The port is read after iniciar, once the gateway is listening.
        p.porta = std::to_string(gateway.porta());
        p.senha = kSenha;
        pdv.empresa(p);
        pdv.executa("INSERT INTO VELTA_PDV.CIDADE VALUES (1, 'SAO PAULO', 'SP', '3550308')");
        pdv.executa("UPDATE VELTA_PDV.EMPRESA SET CEP = '01310-100'");
        pdv.executa("INSERT INTO VELTA_PDV.CEP VALUES ('01310-100', 1)");
        pdv.executa("INSERT INTO VELTA_PDV.NATUREZA_OPERACAO VALUES (5102, 'VENDA')");
        pdv.executa("INSERT INTO VELTA_PDV.PRODUTO VALUES (1, 'P1', 'PRODUTO', 'UN', NULL)");
        i = std::make_unique<InterfacePDV>(pdv.conexao());
        i->rotuloAmbiente = [] { return std::string("Homologação"); };
        i->imprimeAutorizado = [this](const std::string& k, TTipoEnvioNFCe) { impressos.push_back(k); };
        // Replaces the production hook with one that records its input and wraps it in angle
        // brackets, so a test can tell that the text returned by a resolve went through the hook.
        i->ReplaceCaracteres = [this](const std::string& t) {
            substituidos.push_back(t);
            return "<" + t + ">";
        };
        i->setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV);
    }
    // Creates a coupon with one item of quantity 1 and value 10, enough for a complete file, and
    // stores it with emission type 1. Tests of the offline form can therefore see the type change
    // to 9.
    long long cupom(const std::string& situacao, const std::string& k, const std::string& tipoNota = "NFCE") {
        const long long id = pdv.cupom({.situacao = situacao, .chave = k, .tipoNota = tipoNota, .tipoEmissao = 1});
        pdv.executa("UPDATE VELTA_PDV.CUPOM SET CPF = '12345678909' WHERE ID_CUPOM = :1", {Variant(id)});
        pdv.executa("INSERT INTO VELTA_PDV.CUPOM_ITEM (ID_CUPOM_ITEM, ID_CUPOM, SEQUENCIAL_PRODUTO, "
                    "CODIGO_NATUREZA_OPERACAO, QUANTIDADE, VALOR_UNITARIO, VALOR_BRUTO, VALOR_TOTAL, ICMS_CST) "
                    "VALUES (VELTA_PDV.SQ_CUPOM_ITEM.NEXTVAL, :1, 1, 5102, 1, 10, 10, 10, '000')",
                    {Variant(id)});
        return id;
    }
    // A null column becomes "<null>", which keeps it apart from a column holding an empty text.
    std::string col(long long id, const char* c) {
        const Variant v = pdv.coluna(id, c);
        return v.isNull() ? std::string("<null>") : v.toString();
    }
    // Returns copies in the order received, so the list stays usable after the gateway's record is
    // cleared.
    std::vector<ClienteEDoc::testing::RequisicaoRecebida> pedidos(const std::string& caminho) {
        std::vector<ClienteEDoc::testing::RequisicaoRecebida> r;
        for (const auto& q : gateway.requisicoes())
            if (q.caminho == caminho) r.push_back(q);
        return r;
    }
    // The operation log the coupon keeps, with the memo or without it.
    std::string registro(long long id, bool comFita) {
        // With a memo, the lines are looked for in the memo and in the sale log; without one, in
        // the send log, which keeps the last line alone.
        return comFita ? fita->lines().text() + col(id, "LOG_OPERACAO_VENDA") : col(id, "LOG_OPERACAO_ENVIO");
    }
    // A new log is made on each call, even when null is returned, so lines of the previous round
    // cannot satisfy a check. A pointer from an earlier call is no longer valid afterwards.
    ui::ProgressLog* memo(bool comFita) {
        fita = std::make_unique<ui::ProgressLog>();
        return comFita ? fita.get() : nullptr;
    }

    // Members are destroyed in reverse order, so the interface goes before the database whose
    // connection it uses, and both go before the gateway.
    ManagerEDocFalso gateway;
    BancoPDV pdv;
    std::unique_ptr<InterfacePDV> i;
    std::unique_ptr<ui::ProgressLog> fita;
    std::vector<std::string> impressos, substituidos;
};

// Most send tests run once with a memo and once without, because the log lines end up in different
// places.
const bool kComESemFita[] = {true, false};

// The state check comes before enviaLote, so the refusal leaves no trace at the gateway. The
// expected dialog is registered before the call that raises it.
TEST_F(Caixa, CouponInProcessingIsRefusedWithoutARequest) {
    for (bool comFita : kComESemFita) {
        const long long id = cupom("P", chave(1));
        gateway.limpaRequisicoes();
        ui.onMessageContaining("Somente é permitido enviar NFCe em Digitação");
        EXPECT_FALSE(i->EnviarNFCe(static_cast<double>(id), memo(comFita), normal(), TTipoEnvioNFCe::teNFCE));
        EXPECT_TRUE(gateway.requisicoes().empty());
        EXPECT_EQ(col(id, "SITUACAO"), "P");
    }
}

TEST_F(Caixa, AuthorisedCouponStoresXmlProtocolAndPrints) {
    int n = 10;
    for (bool comFita : kComESemFita) {
        SCOPED_TRACE(comFita);
        // Each round takes a new key, 11 and then 12. With the same key the second coupon would
        // meet a document the gateway had already authorised in the first round.
        const std::string k = chave(++n);
        const long long id = cupom("D", k);
        gateway.limpaRequisicoes();
        impressos.clear();
        EXPECT_TRUE(i->EnviarNFCe(static_cast<double>(id), memo(comFita), normal(), TTipoEnvioNFCe::teNFCE));
        EXPECT_EQ(col(id, "SITUACAO"), "A");
        EXPECT_NE(col(id, "NUMERO_PROTOCOLO"), "<null>");
        EXPECT_EQ(col(id, "XML_SEFAZ").rfind("<nfeProc", 0), 0u) << "stored without its CDATA";
        EXPECT_EQ(impressos, std::vector<std::string>{k});
        const auto envios = pedidos("nfce/envia");
        ASSERT_EQ(envios.size(), 1u);
        const std::string arquivo = envios[0].campo("arquivo");
        EXPECT_EQ(arquivo.rfind("Formato=tx2\r\nNumLote=", 0), 0u);
        EXPECT_EQ(arquivo.find("ignorarmodo"), std::string::npos);
        // The text kept on the coupon must equal the posted file to the last line break, since
        // both come from the same list.
        EXPECT_EQ(col(id, "TXT2"), arquivo);
        const auto consultas = pedidos("nfce/consulta");
        ASSERT_FALSE(consultas.empty());
        // Descending handle order makes the newest record the first line, the one the reader
        // takes.
        EXPECT_EQ(consultas[0].campo("Ordem"), "handle desc");
        EXPECT_EQ(consultas[0].campo("limite"), "");
        if (comFita) {
            const auto& linhas = fita->logLines();
            const auto ok = std::find_if(linhas.begin(), linhas.end(), [](const ui::ProgressLog::Line& l) {
                // Three blanks come from the text enviaLote passes and three from the log, six in
                // all. The closing hyphens are passed without blanks and so have just three.
                return l.text == "      Autorizado o uso da NFCe";   // the log adds its three blanks
            });
            ASSERT_NE(ok, linhas.end());
            EXPECT_EQ(ok->color, ui::clGreen);
            EXPECT_EQ(linhas.back().text, "   " + std::string(40, '-'));
        } else {
            // Without a memo each line replaces the one before it, so the closing hyphens are what
            // remains.
            EXPECT_EQ(col(id, "LOG_OPERACAO_ENVIO"), std::string(40, '-'));
        }
    }
}

// Follows a gateway answer through to the stored state. A plain rejection is discarded and returns
// to typing. The "NAO CONSTA" rejection has the same word, but its text turns it into P and the
// document stays. A denial returns true without printing.
TEST_F(Caixa, GatewayAnswersDecideTheCouponsState) {
    struct Caso {
        const char* nome;
        Roteiro roteiro;
        const char* situacao;
        bool resposta;
        bool descartada;   // the gateway no longer has the key
    };
    const Caso casos[] = {
        {"rejected", {.resultado = Resultado::Rejeitada, .codigo = "207", .motivo = "Rejeição: CNPJ do emitente inválido"},
         "D", false, true},
        {"not in the authority's base",
         {.resultado = Resultado::Rejeitada, .codigo = "217", .motivo = "NAO CONSTA NA BASE DE DADOS DA SEFAZ"}, "P",
         false, false},
        {"denied", {.resultado = Resultado::Denegada}, "G", true, false},
        {"in processing", {.resultado = Resultado::EmProcessamento}, "P", false, false},
    };
    int n = 20;
    for (bool comFita : kComESemFita)
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.nome) + (comFita ? " memo" : ""));
            const std::string k = chave(++n);
            gateway.roteiro(k, c.roteiro);
            const long long id = cupom("D", k);
            impressos.clear();
            EXPECT_EQ(i->EnviarNFCe(static_cast<double>(id), memo(comFita), normal(), TTipoEnvioNFCe::teNFCE),
                      c.resposta);
            EXPECT_EQ(col(id, "SITUACAO"), c.situacao);
            // The discard is checked at the gateway itself: its record of the key must be gone
            // after a plain rejection and still there in the other cases.
            EXPECT_EQ(!gateway.consulta(k).has_value(), c.descartada);
            EXPECT_TRUE(impressos.empty());
        }
}

// The gateway's word and text of a sent coupon, as its query after the send
// answers them, and the letter the coupon ends with.
TEST_F(Caixa, GatewayWordAndTextGiveTheCouponsLetter) {
    struct Caso {
        const char* palavra;
        const char* codigo;
        const char* texto;
        const char* situacao;
        bool resposta;
    };
    const Caso casos[] = {
        {"DENEGADA", "301", "Uso Denegado: IE do destinatario NULL", "G", true},
        {"AUTORIZADA", "100", "Autorizado o uso da NFC-e (campo NULL)", "A", true},
        {"REJEITADA", "225", "Rejeicao: Falha no Schema XML", "D", false},
        {"ENVIADA", "103", "Lote recebido com sucesso", "D", false},
        {"RECEBIDA", "999", "retorno NULL", "P", false},
    };
    int n = 80;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.palavra);
        const std::string k = chave(++n);
        const long long id = cupom("D", k);
        // The canned line answers one query, the one made after the post. It has thirteen fields,
        // with the text in the fourth and the word in the fifth, so each case reaches
        // interpretarRetornoCupom exactly as written.
        gateway.falha("nfce/consulta", Falha{.resposta = Resposta::ComoDada,
                                             .texto = "135000000000099|" + k + "|" + c.codigo + "|" + c.texto + "|" +
                                                      c.palavra + "|0||||" + std::to_string(n) + "|1||",
                                             .vezes = 1});
        // ENVIADA keeps its word and goes back to D, which is no success under the normal form.
        // RECEBIDA would do the same, but "NULL" in its text makes it P. The denied and authorised
        // cases contain "NULL" too and keep their letters.
        EXPECT_EQ(i->EnviarNFCe(static_cast<double>(id), nullptr, normal(), TTipoEnvioNFCe::teNFCE), c.resposta);
        EXPECT_EQ(col(id, "SITUACAO"), c.situacao);
        gateway.limpaFalhas();
    }
}

// A card payment code 16 to 19 before the date of force of its technical
// note stops the send before anything is posted; a program without the
// screen-log callback reads the stop in its memo and in the coupon's log,
// and the coupon is not issued under the normal form nor the offline one.
TEST_F(Caixa, PaymentCodeStopIsLoggedAndTheCouponIsNotIssued) {
    // A date of force in 2099 keeps code 17 not yet valid whenever the test runs, and the message
    // below quotes that date.
    pdv.executa("INSERT INTO VELTA_PDV.NOTA_TECNICA_VIGENCIA (ID_NOTA_TECNICA_VIGENCIA, CODIGO_TECNICO, VERSAO, "
                "DATA_VIGENCIA) VALUES (VELTA_PDV.SQ_NOTA_TECNICA_VIGENCIA.NEXTVAL, '2020.006', 1, DATE '2099-01-01')");
    pdv.executa("INSERT INTO VELTA_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, DESCRICAO, CODIGO_FORMA_PGTO_SEFAZ, "
                "ATIVO) VALUES (17, 'PIX', '17', 1)");
    const std::string parada = "Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a "
                               "partir do dia 01/01/2099 00:00:00 para o ambiente de Homologação.";
    int n = 90;
    for (const TFormaEmissao& forma : {normal(), offline()})
        for (bool comFita : kComESemFita) {
            SCOPED_TRACE(forma.descricao + (comFita ? " memo" : ""));
            const long long id = cupom("D", chave(++n));
            // The one bound value serves twice: the receipt takes the coupon's id as its own id
            // too, which is unique because each round makes a new coupon.
            pdv.executa("INSERT INTO VELTA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, "
                        "ID_FORMA_PAGAMENTO, VALOR, ORIGEM) VALUES (:1, :1, 17, 10, 'M')",
                        {Variant(id)});
            gateway.limpaRequisicoes();
            // The offline form is the telling case. It would count the coupon left in D as issued,
            // were it not for the stop flag tested before that rule.
            EXPECT_FALSE(i->EnviarNFCe(static_cast<double>(id), memo(comFita), forma, TTipoEnvioNFCe::teNFCE));
            EXPECT_TRUE(pedidos("nfce/envia").empty());
            EXPECT_EQ(col(id, "SITUACAO"), "D");
            if (comFita) {
                const auto& linhas = fita->logLines();
                const auto it = std::find_if(linhas.begin(), linhas.end(), [&](const ui::ProgressLog::Line& l) {
                    return l.text == "      " + parada;
                });
                ASSERT_NE(it, linhas.end());
                EXPECT_EQ(it->color, ui::clRed);
                EXPECT_NE(col(id, "LOG_OPERACAO_VENDA").find(parada), std::string::npos);
            } else {
                // With neither a memo nor a screen callback, the stop is written to the point of
                // sale's log, exactly once for this send.
                EXPECT_EQ(pdv.valor("SELECT COUNT(*) FROM VELTA.LOG_VELTA WHERE FORM = 'PDV 1/1' AND OBSERVACAO = :1",
                                    {Variant(parada)})
                              .toInt(),
                          1);
                // The same message is expected again under the next form, so the table is emptied
                // to let the count start from zero.
                pdv.executa("DELETE FROM VELTA.LOG_VELTA");
            }
        }
}

TEST_F(Caixa, LateAuthorisationText) {
    const std::string k = chave(31);
    // Code 150 still reads as authorised; the later query replaces the gateway's text with the
    // wording for a late authorisation.
    gateway.roteiro(k, {.resultado = Resultado::Autorizada, .codigo = "150"});
    const long long id = cupom("D", k);
    EXPECT_TRUE(i->EnviarNFCe(static_cast<double>(id), nullptr, normal(), TTipoEnvioNFCe::teNFCE));
    const auto rm = i->ConsultarNFCe(static_cast<double>(id), k, nullptr, TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(rm.situacao, "A");
    EXPECT_EQ(rm.descricaoRetorno, "Autorizado o uso da NFCe, Autorização Fora Do Prazo");
}

TEST_F(Caixa, OfflineKeyInNormalModeIgnoresTheGatewaysMode) {
    for (bool comFita : kComESemFita) {
        const std::string k = chave(comFita ? 41 : 42, '9');
        const long long id = cupom("D", k);
        gateway.limpaRequisicoes();
        EXPECT_TRUE(i->EnviarNFCe(static_cast<double>(id), memo(comFita), normal(), TTipoEnvioNFCe::teNFCE));
        const auto envios = pedidos("nfce/envia");
        ASSERT_EQ(envios.size(), 1u);
        const std::string arquivo = envios[0].campo("arquivo");
        // "ignorarmodo=true" has 16 characters and the line break 2, so the last 18 show both that
        // the override is there and that it closes the file.
        EXPECT_EQ(arquivo.substr(arquivo.size() - 18), "ignorarmodo=true\r\n");
    }
    // In offline contingency the key's own type needs no override.
    const std::string k = chave(43, '9');
    // The registered answer fits the offline form, and the key's type equals the form's code, so
    // the override must be missing from the file.
    gateway.roteiro(k, {.resultado = Resultado::Registrada});
    const long long id = cupom("D", k);
    gateway.limpaRequisicoes();
    i->EnviarNFCe(static_cast<double>(id), nullptr, offline(), TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(pedidos("nfce/envia").at(0).campo("arquivo").find("ignorarmodo"), std::string::npos);
}

// A REGISTRADA reply under this form keeps its word. That word prints the coupon and colours the
// line green, while the stored state returns to D. The call still returns true because the form is
// not the normal one.
TEST_F(Caixa, ContingencyRegistrationIsGreenPrintsAndGoesBackToTyping) {
    int n = 50;
    for (bool comFita : kComESemFita) {
        const std::string k = chave(++n, '9');
        gateway.roteiro(k, {.resultado = Resultado::Registrada});
        const long long id = cupom("D", k);
        impressos.clear();
        EXPECT_TRUE(i->EnviarNFCe(static_cast<double>(id), memo(comFita), offline(), TTipoEnvioNFCe::teNFCE));
        EXPECT_EQ(col(id, "SITUACAO"), "D");
        EXPECT_EQ(col(id, "TIPO_EMISSAO_NFCE"), "9");
        EXPECT_EQ(impressos, std::vector<std::string>{k});
        if (comFita) {
            const auto& linhas = fita->logLines();
            const auto it = std::find_if(linhas.begin(), linhas.end(), [](const ui::ProgressLog::Line& l) {
                // The form's own description follows the fixed words "NFCe emitida em
                // Contingência", so the term appears twice.
                return l.text == "      NFCe emitida em Contingência Contingencia Offline";
            });
            ASSERT_NE(it, linhas.end());
            EXPECT_EQ(it->color, ui::clGreen);
        }
    }
    // A contingency form without its reason is refused.
    const long long id = cupom("D", chave(59, '9'));
    ui.onMessage("Atenção! Informe o motivo da Contingência para prosseguir! ");
    // The reason is one blank, which shows that it is trimmed before the test.
    EXPECT_FALSE(i->EnviarNFCe(static_cast<double>(id), nullptr, TFormaEmissao{9, "Contingencia Offline", " "},
                               TTipoEnvioNFCe::teNFCE));
}

TEST_F(Caixa, StandByExceptionSetsTheFlag) {
    for (bool comFita : kComESemFita) {
        SCOPED_TRACE(comFita);
        // On send: the gateway has no such coupon, so it goes back to typing; nothing raised.
        gateway.falha("nfce/envia", Falha{.nome = "EspdManNFCeStandByException", .texto = "Manager em espera"});
        const long long id = cupom("D", chave(comFita ? 61 : 62));
        i->exceptionStandBy = false;
        EXPECT_FALSE(i->EnviarNFCe(static_cast<double>(id), memo(comFita), normal(), TTipoEnvioNFCe::teNFCE));
        EXPECT_TRUE(i->exceptionStandBy);
        EXPECT_EQ(col(id, "SITUACAO"), "D");
        if (comFita) {
            EXPECT_NE(registro(id, comFita).find("EspdManNFCeStandByException"), std::string::npos);
        }
        gateway.limpaFalhas();

        // On resolve: no discard, back to typing.
        const std::string k = chave(comFita ? 63 : 64);
        // The document must exist in a pending state. Otherwise ResolverNFCe would stop at its
        // first query and not reach the resolve request that carries the fault.
        gateway.documento(DocumentoFalso{.tipo = "nfce", .chave = k, .situacao = "RECEBIDA", .cstat = "105",
                                         .motivo = "Lote em processamento"});
        const long long p = cupom("P", k);
        gateway.falha("nfce/resolve", Falha{.nome = "EspdManNFCeStandByException", .texto = "Manager em espera"});
        i->exceptionStandBy = false;
        // The exception reply is returned and not lost, and the brackets show that it passed
        // through the hook before the check raised the error.
        EXPECT_EQ(i->ResolverNFCe(static_cast<double>(p), k, memo(comFita), TTipoEnvioNFCe::teNFCE),
                  "<EXCEPTION|EspdManNFCeStandByException|Manager em espera>");
        EXPECT_TRUE(i->exceptionStandBy);
        // The document is still at the gateway, which shows that standby is exempt from the
        // discard that follows other resolve failures.
        EXPECT_TRUE(gateway.consulta(k).has_value());
        EXPECT_EQ(col(p, "SITUACAO"), "D");
        gateway.limpaFalhas();
    }
}

// The resolve's own reply is just text. The coupon reaches A through the second query made after
// it, and the recorded input shows what the hook was given.
TEST_F(Caixa, ResolveSettlesACouponInProcessing) {
    const std::string k = chave(71);
    gateway.documento(DocumentoFalso{.tipo = "nfce", .chave = k, .situacao = "RECEBIDA", .cstat = "105",
                                     .motivo = "Lote em processamento"});
    const long long id = cupom("P", k);
    const std::string r = i->ResolverNFCe(static_cast<double>(id), k, nullptr, TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(substituidos, std::vector<std::string>{"Documento resolvido: AUTORIZADA"});
    EXPECT_EQ(r, "<Documento resolvido: AUTORIZADA>");
    EXPECT_EQ(col(id, "SITUACAO"), "A");
    // An authorised coupon is settled: no resolve request.
    gateway.limpaRequisicoes();
    // The first query now answers A, which is not a state to resolve, so the result is empty and
    // the one request made is a query.
    EXPECT_EQ(i->ResolverNFCe(static_cast<double>(id), k, nullptr, TTipoEnvioNFCe::teNFCE), "");
    EXPECT_TRUE(pedidos("nfce/resolve").empty());
    EXPECT_EQ(col(id, "LOG_OPERACAO_ENVIO"), std::string(40, '-'));
}

// The resolve lets the queued window messages run on the thread whose
// screens the interface may touch (a form released meanwhile is freed), and
// touches nothing from the background sender's thread.
TEST_F(Caixa, ResolveRunsQueuedMessagesOnTheInterfacesThreadOnly) {
    struct Caso {
        const char* nome;
        bool outraThread;
    } casos[] = {{"thread da interface", false}, {"thread de envio", true}};
    int n = 80;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string k = chave(++n);
        gateway.documento(DocumentoFalso{.tipo = "nfce", .chave = k, .situacao = "RECEBIDA", .cstat = "105",
                                         .motivo = "Lote em processamento"});
        const long long id = cupom("P", k);
        // A released form is freed when queued messages are processed, and the pointer then turns
        // null. That makes it a probe for whether the resolve processed messages at all.
        ui::Ptr<ui::Form> liberada = ui::make<ui::Form>(&ui::application());
        liberada->release();
        auto resolve = [&] { i->ResolverNFCe(static_cast<double>(id), k, nullptr, TTipoEnvioNFCe::teNFCE); };
        // The thread is joined at once, so the checks below run after the resolve has ended and do
        // not race with it.
        if (c.outraThread) std::thread(resolve).join();
        else resolve();
        EXPECT_EQ(col(id, "SITUACAO"), "A");
        // Freed during the resolve on the interface's thread, still alive after one on the other
        // thread.
        EXPECT_EQ(liberada.get() == nullptr, !c.outraThread);
        // Processes the queue on this thread, so the form kept in the second case is freed before
        // the test ends.
        ui::application().processMessages();
        EXPECT_EQ(liberada.get(), nullptr);
    }
}

// Each case sets the coupon's local state against what the gateway knows, then checks the answer,
// the final state and the number of posts. Only the coupon unknown there and locally in P is
// posted: it goes back to D first and is then authorised.
TEST_F(Caixa, ReSendReconcilesWithTheGateway) {
    struct Caso {
        const char* nome;
        const char* situacao;
        const char* ignorado;
        const char* noGateway;   // nullptr: the gateway does not have it
        bool resposta;
        const char* depois;
        int envios;
    };
    const Caso casos[] = {
        {"cancelled at the gateway", "A", "N", "CANCELADA", false, "C", 0},
        {"authorised at the gateway", "P", "N", "AUTORIZADA", true, "A", 0},
        {"unknown, in processing", "P", "N", nullptr, true, "A", 1},
        {"unknown, ignored state I", "I", "N", nullptr, false, "B", 0},
        {"unknown, state I not ignored", "I", "S", nullptr, false, "I", 0},
    };
    int n = 80;
    for (bool comFita : kComESemFita)
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.nome) + (comFita ? " memo" : ""));
            const std::string k = chave(++n);
            const long long id = cupom(c.situacao, k);
            pdv.executa("UPDATE VELTA_PDV.CUPOM SET SITUACAO_CUPOM_IGNORADO = :1 WHERE ID_CUPOM = :2",
                        {Variant(std::string(c.ignorado)), Variant(id)});
            if (c.noGateway)
                gateway.documento(DocumentoFalso{.tipo = "nfce", .chave = k, .situacao = c.noGateway, .cstat = "100",
                                                 .motivo = "Autorizado o uso da NFC-e", .protocolo = "135000000000009",
                                                 .dtAutorizacao = "18/12/2026 10:00:00",
                                                 .dtCancelamento = "18/12/2026 11:30:00"});
            gateway.limpaRequisicoes();
            if (std::string(c.situacao) == "I" && std::string(c.ignorado) == "S")
                ui.onMessageContaining("Somente é permitido enviar NFCe em Digitação");
            EXPECT_EQ(i->ReenviarNFCe(static_cast<double>(id), memo(comFita), normal(), "ANA", TTipoEnvioNFCe::teNFCE,
                                      0),
                      c.resposta);
            EXPECT_EQ(col(id, "SITUACAO"), c.depois);
            EXPECT_EQ(pedidos("nfce/envia").size(), static_cast<std::size_t>(c.envios));
            if (std::string(c.depois) == "C") {
                // The gateway's text "18/12/2026 11:30:00" must arrive as that very date and time,
                // day before month.
                EXPECT_DOUBLE_EQ(pdv.coluna(id, "CANCELAMENTO_DATA").toDouble(),
                                 core::encodeDateTime(2026, 12, 18, 11, 30, 0));
                EXPECT_EQ(col(id, "CANCELAMENTO_USER"), "ANA");
                EXPECT_EQ(col(id, "CANCELAMENTO_MOTIVO"), "Cancelamento da NFCe");
            }
        }
}

// Calls the inner method directly in order to inspect the result, which EnviarNFCe keeps to
// itself. The document may have arrived before the cut, so the coupon must stay in P and not
// return to typing.
TEST_F(Caixa, DroppedConnectionAfterThePostLeavesTheCouponInProcessing) {
    for (bool comFita : kComESemFita) {
        gateway.falha("nfce/envia", Falha{.resposta = Resposta::ConexaoCortada});
        const long long id = cupom("D", chave(comFita ? 91 : 92));
        TRetornoManager r;
        i->enviarLoteNFCe(memo(comFita), normal(), r, TTipoEnvioNFCe::teNFCE, static_cast<double>(id));
        EXPECT_EQ(col(id, "SITUACAO"), "P");
        EXPECT_FALSE(r.descricaoRetorno.empty());
        if (comFita) {
            EXPECT_NE(fita->lines().text().find("   " + r.descricaoRetorno), std::string::npos);
        } else {
            EXPECT_EQ(col(id, "LOG_OPERACAO_ENVIO"), std::string(40, '-'));
        }
        gateway.limpaFalhas();
    }
}

TEST_F(Caixa, NFeOfACouponGoesThroughTheNFeRoutes) {
    i->setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV);
    // An NF-e key carries model 55 where the NFC-e key has 65. Its series 002 and number 000000070
    // agree with the values the update below gives the coupon.
    const std::string k = "35261211222333000181550020000000701000000701";
    const long long id = cupom("D", k, "NFE");
    pdv.executa("UPDATE VELTA_PDV.CUPOM SET NUMERO_DOCUMENTO = 70, SERIE_NFE = '2' WHERE ID_CUPOM = :1", {Variant(id)});
    bool limpou = false;
    // Clearing the screen log belongs to the NF-e path alone, so the flag shows which of the two
    // send methods ran.
    i->ui.limpaLogTela = [&] { limpou = true; };
    EXPECT_TRUE(i->EnviarNFCe(static_cast<double>(id), nullptr, normal(), TTipoEnvioNFCe::TeNFE));
    EXPECT_TRUE(limpou);
    EXPECT_EQ(col(id, "SITUACAO"), "A");
    EXPECT_EQ(pedidos("nfe/envia").size(), 1u);
    EXPECT_TRUE(pedidos("nfce/envia").empty());
}

// Feeds single lines to the reader with no request made. The cases cover a word in lower case, an
// XML holding the delimiter, a text that outweighs the word, "NULL" in both cases of letters, and
// a line cut off after its fifth field.
TEST_F(Caixa, RepliesAsTheCouponReadsThem) {
    struct Caso {
        const char* linha;
        const char* situacao;
        const char* xml;
    };
    const Caso casos[] = {
        {"1|K|100|Autorizado|autorizada|0||||7|1||<![CDATA[<x>|</x>]]>", "A", "<![CDATA[<x>|</x>]]>"},
        {"1|K|539|Rejeicao: Duplicidade de NF-e|REJEITADA|0||||7|1|", "P", ""},
        {"1|K|204|Rejeicao|Rejeitada|0||||7|1|", "D", ""},
        {"1|K|999|valor NULL|CANCELADA|0||||7|1|", "C", ""},
        {"1|K|999|valor null|RECEBIDA|0||||7|1|", "P", ""},
        {"1|K|0|x|INUTILIZADA", "D", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linha);
        TRetornoManager rm;
        i->interpretarRetornoCupom(c.linha, rm, 5);
        EXPECT_EQ(rm.situacao, c.situacao);
        EXPECT_EQ(rm.xmlDestinatario, c.xml);
        EXPECT_EQ(rm.id_documento, 5);
    }
}

} // namespace
