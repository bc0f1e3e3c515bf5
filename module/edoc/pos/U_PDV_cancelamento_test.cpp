// Coupon cancellation in the point-of-sale connection's transaction, number
// voiding, printing by form and kind, e-mail and the authorised XML, against
// the stand-in gateway.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "edoc/pos/U_PDV.h"
#include "edoc/pos/testing/FixturePDV.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "framework/testing/BancoTeste.h"
#include "ui/application.h"

namespace {

using ClienteEDoc::TTipoConexao;
using ClienteEDoc::testing::DocumentoFalso;
using ClienteEDoc::testing::Falha;
using ClienteEDoc::testing::ManagerEDocFalso;
using ClienteEDoc::testing::Resposta;
using core::Variant;
using PDV::InterfacePDV;
using PDV::TOrigemEnvio_Log;
using PDV::TTipoEnvioNFCe;
using PDV::testing::BancoPDV;
using PDV::testing::ParametrosEmpresa;
using PDV::testing::PontoVenda;

// The gateway's credentials and the company's parameters both take this value in the constructor,
// so the two sides of the login cannot drift apart.
constexpr const char* kSenha = "Senha#Pdv-77";
// Forty-four digits, the length the print routine accepts. Digits 7 to 20 are 11222333000181, the
// CNPJ the requests are expected to carry, and the next two, 65, are the NFC-e model. Changing the
// company in the fixture means changing this key with it.
const std::string kChave = "35261211222333000181650010000001231000001238";

// Each test gets a new fixture, with a gateway that answers over a local port and an interface
// working on the point-of-sale connection. Tests prepare rows through pdv and read results through
// banco, a different connection, so a change the interface left uncommitted would not show up in
// the checks. What was sent is read back from the gateway's request list, and what was opened or
// printed from two vectors.
class Operacoes : public framework::testing::TelaTeste {
public:
    // The order matters: the gateway is started before its port is read, the port goes into the
    // company's parameters, and configura() runs last because it needs both the interface and
    // those rows.
    Operacoes() : pdv(banco) {
        gateway.credenciais("GRUPOPDV", "pdv", kSenha);
        gateway.iniciar();
        ParametrosEmpresa p;
        p.porta = std::to_string(gateway.porta());
        p.senha = kSenha;
        pdv.empresa(p, {PontoVenda{.sequencial = 1, .impressora = "IMP CAIXA&1", .formaImpressao = "E"}});
        // autorizado() records its receipt under payment form 5, so the form has to exist before
        // any test calls it.
        pdv.executa("INSERT INTO VELTA_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, DESCRICAO, CODIGO_FORMA_PGTO_SEFAZ, "
                    "ATIVO) VALUES (5, 'CREDIARIO', '05', 1)");
        i = std::make_unique<InterfacePDV>(pdv.conexao());
        // Both callbacks only note the file name and return true, which the interface takes as
        // success. No program is started on the machine running the tests; returning false leads
        // to the error tested further down.
        i->abreArquivo = [this](const std::string& f) {
            abertos.push_back(f);
            return true;
        };
        i->imprimeArquivo = [this](const std::string& f) {
            impressos.push_back(f);
            return true;
        };
        configura();
    }
    // A test that updates PARAMETROS or PDV calls this again before the next operation, so that
    // the interface works with the new values.
    void configura() { i->setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV); }
    // Sets up both sides of an authorised coupon under one key: the gateway's document and the
    // local row in situation A. The receipt starts with RECEBIMENTO_ENVIADO = 1, so a cancellation
    // that resets it to 0 can be told from one that was rolled back.
    long long autorizado(const std::string& k = kChave) {
        gateway.documento(DocumentoFalso{.tipo = "nfce", .chave = k, .situacao = "AUTORIZADA", .cstat = "100",
                                         .motivo = "Autorizado o uso da NFC-e", .protocolo = "135000000000001",
                                         .dtAutorizacao = "18/12/2026 10:00:00"});
        const long long id = pdv.cupom({.situacao = "A", .chave = k});
        pdv.executa("INSERT INTO VELTA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, ID_FORMA_PAGAMENTO, "
                    "VALOR, RECEBIMENTO_ENVIADO) VALUES (VELTA_PDV.SQ_CUPOM_RECEBIMENTO.NEXTVAL, :1, 5, 10, 1)",
                    {Variant(id)});
        return id;
    }
    // The column name is joined into the SQL, as a bind cannot stand for a column, so pass only a
    // literal. NULL comes back as the text <null>, which lets a test compare it like any other
    // value.
    std::string col(long long id, const char* c) {
        const Variant v = banco.valor(std::string("SELECT ") + c + " FROM VELTA_PDV.CUPOM WHERE ID_CUPOM = :1",
                                      {Variant(id)});
        return v.isNull() ? std::string("<null>") : v.toString();
    }
    // Returns copies, so the result stays usable after the gateway's list is cleared. The path
    // must match exactly: nfce/inutiliza does not bring in nfe/inutiliza.
    std::vector<ClienteEDoc::testing::RequisicaoRecebida> pedidos(const std::string& caminho) {
        std::vector<ClienteEDoc::testing::RequisicaoRecebida> r;
        for (const auto& q : gateway.requisicoes())
            if (q.caminho == caminho) r.push_back(q);
        return r;
    }

    ManagerEDocFalso gateway;
    BancoPDV pdv;
    // Members are destroyed in reverse order, so the interface goes before pdv, whose connection
    // it was built on. Keep it declared after pdv.
    std::unique_ptr<InterfacePDV> i;
    std::vector<std::string> abertos, impressos;
};

// ---- Cancellation ------------------------------------------------------------------------------

TEST_F(Operacoes, CouponNotAuthorisedIsRefusedWithNothingWrittenOrSent) {
    const long long id = pdv.cupom({.situacao = "D", .chave = kChave});
    // The expected box is registered before the call that shows it. This refusal ends in a plain
    // return, while the failures tested below end in core::Abort.
    ui.onMessageContaining("Somente é permitido cancelar uma nota fiscal de consumidor eletrônica na situação "
                           "\"Autorizada\"!");
    i->CancelarNFCe(static_cast<double>(id), kChave, "Cliente desistiu", nullptr, "ANA", TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(col(id, "SITUACAO"), "D");
    EXPECT_EQ(col(id, "CANCELAMENTO_MOTIVO"), "<null>");
    // The local situation alone stops the operation: no cancellation request reaches the gateway.
    EXPECT_TRUE(pedidos("nfce/cancela").empty());
}

TEST_F(Operacoes, AcceptedCancellationIsCommitted) {
    const long long id = autorizado();
    ui::ProgressLog fita;
    i->CancelarNFCe(static_cast<double>(id), kChave, "Cliente desistiu", &fita, "ANA", TTipoEnvioNFCe::teNFCE);
    // Seen from the module's connection: committed.
    EXPECT_EQ(col(id, "SITUACAO"), "C");
    EXPECT_EQ(col(id, "CANCELAMENTO_MOTIVO"), "Cliente desistiu");
    EXPECT_EQ(col(id, "CANCELAMENTO_USER"), "ANA");
    EXPECT_NE(col(id, "CANCELAMENTO_PROTOCOLO"), "<null>");
    // The receipt went in as 1, so 0 here can only come from the cancellation, committed together
    // with the coupon.
    EXPECT_EQ(banco.valor("SELECT RECEBIMENTO_ENVIADO FROM VELTA_PDV.CUPOM_RECEBIMENTO WHERE ID_CUPOM = :1",
                          {Variant(id)})
                  .toInt(),
              0);
    EXPECT_FALSE(pdv.conexao().inTransaction());
    const auto pedido = pedidos("nfce/cancela");
    ASSERT_EQ(pedido.size(), 1u);
    EXPECT_EQ(pedido[0].campo("ChaveNota"), kChave);
    EXPECT_EQ(pedido[0].campo("Justificativa"), "Cliente desistiu");
    EXPECT_EQ(pedido[0].campo("CNPJ"), "11222333000181");
    EXPECT_EQ(pedido[0].campo("Grupo"), "GRUPOPDV");
    // The match is exact, including the six leading spaces and the colour, so a change to the
    // log's indentation breaks it.
    bool verde = false;
    for (const auto& l : fita.logLines())
        if (l.text == "      Evento Registrado e Vinculado a NFCe!" && l.color == ui::clGreen) verde = true;
    EXPECT_TRUE(verde);
}

TEST_F(Operacoes, GatewayStillAuthorisedRollsBack) {
    const long long id = autorizado();
    // An earlier reason is stored first so that the rollback can be seen: finding 'antigo' again
    // shows that the new reason was neither kept nor replaced by NULL.
    pdv.executa("UPDATE VELTA_PDV.CUPOM SET CANCELAMENTO_MOTIVO = 'antigo' WHERE ID_CUPOM = :1", {Variant(id)});
    // The gateway refuses and keeps the document authorised. That is an answer and not a failure,
    // so the call returns normally and the refusal is seen only in the red log line and the
    // unchanged row.
    gateway.roteiro(kChave, {.recusaCancelamento = true});
    ui::ProgressLog fita;
    i->CancelarNFCe(static_cast<double>(id), kChave, "Cliente desistiu", &fita, "ANA", TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(col(id, "SITUACAO"), "A");
    EXPECT_EQ(col(id, "CANCELAMENTO_MOTIVO"), "antigo");
    EXPECT_EQ(col(id, "SITUACAO_WS_OFFLINE"), "<null>");
    EXPECT_FALSE(pdv.conexao().inTransaction());
    bool vermelho = false;
    for (const auto& l : fita.logLines())
        if (l.text == "      Rejeição: Prazo de cancelamento superior ao previsto na Legislação" &&
            l.color == ui::clRed)
            vermelho = true;
    EXPECT_TRUE(vermelho);
}

TEST_F(Operacoes, FailuresShowTheBoxRollBackAndAbort) {
    struct Caso {
        const char* nome;
        std::function<void(Operacoes&, long long)> prepara;
        const char* mensagem;
        // Whether the cancellation request gets as far as the gateway before the failure. It is
        // false for the closed cash, which is checked first, and true for the connection cut after
        // the request was received.
        bool pedido;
    };
    const std::vector<Caso> casos = {
        {"cash closed",
         [](Operacoes& t, long long) {
             t.pdv.executa("INSERT INTO VELTA_PDV.FECHAMENTO VALUES (1, 1, 1, SYSDATE + 1)");
         },
         "Ocorreu um erro durante o cancelamento do Cupom! Fechamento de caixa já realizado.", false},
        {"dropped connection",
         [](Operacoes& t, long long) {
             // The closing inserted by the previous case is still there. Left in place, it would
             // stop this cancellation before the request that the case expects.
             t.pdv.executa("DELETE FROM VELTA_PDV.FECHAMENTO");
             t.gateway.falha("nfce/cancela", Falha{.resposta = Resposta::ConexaoCortada});
         },
         "Ocorreu um erro durante o cancelamento do Cupom! ", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const long long id = autorizado();
        c.prepara(*this, id);
        gateway.limpaRequisicoes();
        // Only part of the text has to match, so the second case gives just the fixed beginning
        // and leaves out the connection error's own wording.
        ui.onMessageContaining(c.mensagem);
        EXPECT_THROW(
            i->CancelarNFCe(static_cast<double>(id), kChave, "Cliente desistiu", nullptr, "ANA", TTipoEnvioNFCe::teNFCE),
            core::Abort);
        EXPECT_EQ(col(id, "SITUACAO"), "A");
        EXPECT_EQ(col(id, "CANCELAMENTO_MOTIVO"), "<null>");
        EXPECT_EQ(banco.valor("SELECT RECEBIMENTO_ENVIADO FROM VELTA_PDV.CUPOM_RECEBIMENTO WHERE ID_CUPOM = :1",
                              {Variant(id)})
                      .toInt(),
                  1);
        EXPECT_EQ(pedidos("nfce/cancela").empty(), !c.pedido);
        EXPECT_FALSE(pdv.conexao().inTransaction());
        gateway.limpaFalhas();
        // Receipts go first because they refer to the coupon. Clearing both tables lets the next
        // case create its coupon again under the same key.
        pdv.executa("DELETE FROM VELTA_PDV.CUPOM_RECEBIMENTO");
        pdv.executa("DELETE FROM VELTA_PDV.CUPOM");
    }
}

// ---- Voiding -------------------------------------------------------------------------------------------

TEST_F(Operacoes, VoidingRepliesAsATable) {
    struct Caso {
        const char* delimitador;
        const char* resposta;
        // A failed voiding raises only when the caller asks for messages; with mostrar false the
        // same answer is simply returned.
        bool falha;
        const char* mensagem;
    };
    // Success needs the literal |102| in the answer, whatever the configured delimiter: with ';',
    // the answer ;102; fails while ;|102|; passes. A rejection word in either spelling overrides
    // the 102. The delimiter still splits the answer, and the third field becomes the error text,
    // as in 1352600001|563|Ja existe pedido de inutilizacao.
    const Caso casos[] = {
        {"|", "1352600001|102|Inutilizacao de numero homologado", false, ""},
        {"|", "1352600001|563|Ja existe pedido de inutilizacao", true, "Ja existe pedido de inutilizacao"},
        {"|", "1352600001|102|Rejeição: faixa inválida", true, "Rejeição: faixa inválida"},
        {"|", "1352600001|102|REJEICAO: faixa", true, "REJEICAO: faixa"},
        {"|", "EXCEPTION|EspdManException|Falha", true, "Falha"},
        {";", "1352600001;102;Inutilizacao de numero homologado", true, "Inutilizacao de numero homologado"},
        {";", "1352600001;|102|;homologado", false, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.resposta);
        pdv.executa("UPDATE VELTA_PDV.PARAMETROS SET EDOC_DELIMITADOR = :1", {Variant(std::string(c.delimitador))});
        configura();
        // The text is returned just as given, and the one setting serves both passes of the inner
        // loop until limpaFalhas() removes it.
        gateway.falha("nfce/inutiliza", Falha{.resposta = Resposta::ComoDada, .texto = c.resposta});
        for (bool mostrar : {false, true}) {
            SCOPED_TRACE(mostrar);
            if (mostrar && c.falha) {
                try {
                    i->InutilizarNFCe("1", "10", "12", "Falha na numeracao", true, TTipoEnvioNFCe::teNFCE);
                    ADD_FAILURE() << "no error raised";
                } catch (const core::Exception& e) {
                    EXPECT_EQ(std::string(e.what()), c.mensagem);
                }
            } else {
                const auto r = i->InutilizarNFCe("1", "10", "12", "Falha na numeracao", mostrar, TTipoEnvioNFCe::teNFCE);
                // The raw answer is handed back even for the failing rows, so a caller that passes
                // false has to examine the result itself.
                EXPECT_EQ(r.retorno_completo, c.resposta);
            }
        }
        gateway.limpaFalhas();
    }
    const auto pedido = pedidos("nfce/inutiliza");
    ASSERT_FALSE(pedido.empty());
    // The year is sent with two digits, 26 for 2026.
    EXPECT_EQ(pedido[0].campo("Ano").size(), 2u);
    EXPECT_EQ(pedido[0].campo("NFIni"), "10");
    EXPECT_EQ(pedido[0].campo("NFFin"), "12");
    EXPECT_EQ(pedido[0].campo("CNPJ"), "11222333000181");
    // The gateway's own answer passes.
    pdv.executa("UPDATE VELTA_PDV.PARAMETROS SET EDOC_DELIMITADOR = '|'");
    // The last row left ';' as the delimiter, so '|' is restored and read again before the
    // gateway's normal answer is split. The NF-e kind then takes the nfe path.
    configura();
    const auto r = i->InutilizarNFCe("1", "20", "21", "Falha", true, TTipoEnvioNFCe::TeNFE);
    EXPECT_EQ(r.codigoRetorno, "102");
    EXPECT_EQ(pedidos("nfe/inutiliza").size(), 1u);
}

// ---- Printing -------------------------------------------------------------------------------------------

TEST_F(Operacoes, PrintingByFormAndKind) {
    struct Caso {
        const char* forma;
        TTipoEnvioNFCe tipo;
        const char* impressao;
        const char* caminho;   // the request, "" when none
        int abertos, impressos;
    };
    // For NFC-e, forms E and P send a request only for "R" and leave no file on the workstation,
    // while L fetches the PDF and prints it locally for both "I" and "R". An NF-e under form E
    // with "I" has its PDF opened instead of printed.
    const Caso casos[] = {
        {"E", TTipoEnvioNFCe::teNFCE, "R", "nfce/imprime", 0, 0},
        {"E", TTipoEnvioNFCe::teNFCE, "I", "", 0, 0},
        {"P", TTipoEnvioNFCe::teNFCE, "R", "printmanager", 0, 0},
        {"P", TTipoEnvioNFCe::teNFCE, "I", "", 0, 0},
        {"L", TTipoEnvioNFCe::teNFCE, "I", "nfce/imprime", 0, 1},
        {"L", TTipoEnvioNFCe::teNFCE, "R", "nfce/imprime", 0, 1},
        {"E", TTipoEnvioNFCe::TeNFE, "I", "nfe/imprime", 1, 0},
    };
    // The NF-e is registered under the same key as the NFC-e that autorizado() adds, so the
    // document kind decides which one a path finds.
    gateway.documento(DocumentoFalso{.tipo = "nfe", .chave = kChave, .situacao = "AUTORIZADA"});
    autorizado();
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.forma) + c.impressao + (c.tipo == TTipoEnvioNFCe::TeNFE ? " NF-e" : ""));
        pdv.executa("UPDATE VELTA_PDV.PDV SET FORMA_IMPRESSAO = :1", {Variant(std::string(c.forma))});
        configura();
        // Requests and both vectors are emptied for each row, so rs[0] and the counts belong to
        // this row alone.
        gateway.limpaRequisicoes();
        abertos.clear();
        impressos.clear();
        i->ImprimirNFe_NFCeManagerEdoc("", kChave, c.tipo, c.impressao);
        const auto rs = gateway.requisicoes();
        if (std::string(c.caminho).empty()) {
            EXPECT_TRUE(rs.empty());
        } else {
            ASSERT_FALSE(rs.empty());
            // Only the first request is compared, since fetching the PDF can add others after it.
            EXPECT_EQ(rs[0].caminho, c.caminho);
        }
        EXPECT_EQ(abertos.size(), static_cast<std::size_t>(c.abertos));
        EXPECT_EQ(impressos.size(), static_cast<std::size_t>(c.impressos));
        for (const auto& f : abertos) EXPECT_EQ(std::filesystem::path(f).filename(), kChave + ".pdf");
        for (const auto& f : impressos) {
            EXPECT_EQ(std::filesystem::path(f).filename(), kChave + ".pdf");
            std::ifstream in(f, std::ios::binary);
            std::string cabeca(5, '\0');
            // The file must still exist after the print callback returns, and its first five bytes
            // show that a PDF was saved rather than an address or an error text.
            in.read(cabeca.data(), 5);
            EXPECT_EQ(cabeca, "%PDF-");
        }
        if (std::string(c.forma) == "E" && std::string(c.impressao) == "R") {
            EXPECT_NE(rs[0].query.find("TextoLivre=SEGUNDA%20VIA"), std::string::npos);
            // The ampersand in the printer's name would end the field early if sent unencoded, so
            // getting the whole name back shows that it was encoded.
            EXPECT_EQ(rs[0].campo("Impressora"), "IMP CAIXA&1");
            EXPECT_EQ(rs[0].campo("Url"), "0");
        }
        if (std::string(c.forma) == "L") {
            // The second-copy text goes with "R" only; a first print under form L must not carry
            // it.
            EXPECT_EQ(rs[0].query.find("SEGUNDA") != std::string::npos, std::string(c.impressao) == "R");
        }
    }
    // A key that is not the 44 digits of a document prints nothing.
    gateway.limpaRequisicoes();
    EXPECT_THROW(i->ImprimirNFe_NFCeManagerEdoc("", "../../etc/passwd", TTipoEnvioNFCe::TeNFE, "I"), core::Exception);
    EXPECT_TRUE(gateway.requisicoes().empty());
    // A blank key is treated as nothing to print and gives an empty result, unlike a malformed
    // key, which raises.
    EXPECT_EQ(i->ImprimirNFe_NFCeManagerEdoc("", "  ", TTipoEnvioNFCe::TeNFE, "I"), "");
}

// With no program that opens or prints, the print routine says so, naming
// the file, and the preview adds its red line to the memo.
TEST_F(Operacoes, NoOpenerOrPrintCommandIsAnErrorNamingTheFile) {
    gateway.documento(DocumentoFalso{.tipo = "nfe", .chave = kChave, .situacao = "AUTORIZADA"});
    autorizado();
    // These replace the constructor's callbacks, and false stands for a machine with no program
    // for the job.
    i->abreArquivo = [](const std::string&) { return false; };
    i->imprimeArquivo = [](const std::string&) { return false; };
    struct Caso {
        const char* forma;
        TTipoEnvioNFCe tipo;
        const char* verbo;
    };
    // The two rows reach different callbacks: an NF-e under form E goes to the opener, and an
    // NFC-e under form L to the print command, hence the two verbs.
    const Caso casos[] = {{"E", TTipoEnvioNFCe::TeNFE, "abrir"}, {"L", TTipoEnvioNFCe::teNFCE, "imprimir"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.verbo);
        pdv.executa("UPDATE VELTA_PDV.PDV SET FORMA_IMPRESSAO = :1", {Variant(std::string(c.forma))});
        configura();
        try {
            i->ImprimirNFe_NFCeManagerEdoc("", kChave, c.tipo, "I");
            ADD_FAILURE() << "no error raised";
        } catch (const core::Exception& e) {
            const std::string m = e.what();
            // rfind with position 0 tests only the start of the text, so the message must begin
            // with this sentence.
            EXPECT_EQ(m.rfind(std::string("Não foi possível ") + c.verbo + " o arquivo ", 0), 0u) << m;
            EXPECT_NE(m.find(kChave + ".pdf."), std::string::npos) << m;
        }
    }
    ui::ProgressLog fita;
    // The form is still L from the last row, yet the preview fails on opening: it uses the opener
    // and not the print command. The line is logged and the exception still reaches the caller.
    EXPECT_THROW(i->PreviewNFCe(kChave, &fita), core::Exception);
    bool vermelha = false;
    for (const auto& l : fita.logLines())
        vermelha = vermelha || l.text.find("Não foi possível abrir o arquivo ") != std::string::npos;
    EXPECT_TRUE(vermelha);
}

TEST_F(Operacoes, PdfFromAnotherAddressOrNotAPdfIsRefused) {
    autorizado();
    pdv.executa("UPDATE VELTA_PDV.PDV SET FORMA_IMPRESSAO = 'L'");
    configura();
    struct Caso {
        std::string resposta;
        const char* mensagem;
    };
    // This file is served from the gateway's own address, so it passes the address check and is
    // refused for its content alone.
    gateway.arquivo("falso.pdf", "<html>nao sou pdf</html>");
    const Caso casos[] = {
        {"http://10.0.0.9:8080/arquivos/" + kChave + ".pdf", "O endereço do PDF não pertence ao Manager eDoc"},
        {gateway.url("/arquivos/falso.pdf"), "O arquivo recebido do Manager eDoc não é um PDF."},
    };
    for (const Caso& c : casos) {
        // The print request's answer is the address of the PDF, so each row puts its own address
        // in the gateway's reply.
        gateway.falha("nfce/imprime", Falha{.resposta = Resposta::ComoDada, .texto = c.resposta});
        try {
            i->ImprimirNFCe(kChave, nullptr);
            ADD_FAILURE() << "no error raised";
        } catch (const core::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.mensagem), std::string::npos) << e.what();
        }
        // Both refusals come before the print callback, so no file name is recorded.
        EXPECT_TRUE(impressos.empty());
        gateway.limpaFalhas();
    }
}

// ---- E-mail and XML -----------------------------------------------------------------------------------------

TEST_F(Operacoes, EmailBodyFieldsInOrder) {
    autorizado();
    ui::ProgressLog fita;
    i->EnviarEmailNFCe(1, "maria@exemplo.com.br", kChave, &fita, TTipoEnvioNFCe::teNFCE);
    const auto pedido = pedidos("nfce/email");
    ASSERT_EQ(pedido.size(), 1u);
    // The fields are kept in the order received and compared by position, as looking them up by
    // name would not notice a swap.
    ASSERT_GE(pedido[0].campos.size(), 2u);
    EXPECT_EQ(pedido[0].campos[0].first, "EmailDestinatario");
    EXPECT_EQ(pedido[0].campos[0].second, "maria@exemplo.com.br");
    EXPECT_EQ(pedido[0].campos[1].first, "ChaveNota");
    EXPECT_EQ(pedido[0].campos[1].second, kChave);
    EXPECT_NE(fita.lines().text().find("   E-mail enviado para: maria@exemplo.com.br"), std::string::npos);
    // A gateway error is logged first, then raised.
    gateway.falha("nfce/email", Falha{.nome = "EspdManException", .texto = "Servidor de e-mail fora"});
    ui::ProgressLog outra;
    EXPECT_THROW(i->EnviarEmailNFCe(1, "maria@exemplo.com.br", kChave, &outra, TTipoEnvioNFCe::teNFCE), core::Exception);
    EXPECT_NE(outra.lines().text().find("Servidor de e-mail fora"), std::string::npos);
    // No recipients: nothing at all.
    gateway.limpaRequisicoes();
    // An empty recipient returns before any request, and no log is needed.
    i->EnviarEmailNFCe(1, "", kChave, nullptr, TTipoEnvioNFCe::teNFCE);
    EXPECT_TRUE(gateway.requisicoes().empty());
}

TEST_F(Operacoes, AuthorisedXmlToAFileOrNothing) {
    const long long id = autorizado();
    std::vector<std::string> perguntas;
    // Answers yes to the question and keeps its text. The yes is what makes the interface open the
    // file, checked below through abertos.
    i->ui.mensagem = [&](const std::string& t, const std::string&, unsigned) {
        perguntas.push_back(t);
        return ui::IDYES;
    };
    ui::ProgressLog fita;
    i->RecuperarXMLNFCe(kChave, &fita, static_cast<double>(id), TTipoEnvioNFCe::teNFCE);
    // The directory and the name are joined with nothing between them, so GetNomeDiretorioTemp()
    // has to end with a separator.
    const std::string arquivo = i->GetNomeDiretorioTemp() + kChave + ".xml";
    ASSERT_TRUE(std::filesystem::exists(arquivo));
    std::ifstream in(arquivo);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str().rfind("<nfeProc", 0), 0u);
    EXPECT_EQ(perguntas, std::vector<std::string>{"Deseja visualizar o arquivo XML referente ao cupom nº " +
                                                  std::to_string(id) + "?"});
    EXPECT_EQ(abertos, std::vector<std::string>{arquivo});

    // A key the gateway has not authorised: no file.
    const std::string outra = "35261211222333000181650010000009991000009990";
    ui::ProgressLog fita2;
    // The gateway has no document for this key. The call does not raise: the missing file and the
    // log line are the only signs.
    i->RecuperarXMLNFCe(outra, &fita2, 2, TTipoEnvioNFCe::teNFCE);
    EXPECT_FALSE(std::filesystem::exists(i->GetNomeDiretorioTemp() + outra + ".xml"));
    EXPECT_NE(fita2.lines().text().find("     Não foi possível recuperar o xml."), std::string::npos);
}

} // namespace
