// The carrier e-mail of the shipping lists on the fixture database: the
// messages queued per shipping list and carrier address.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

#include "edoc/U_eDoc_transportadora.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/BancoTeste.h"
#include "suitedb/testing/fixture.h"

namespace {

using core::Variant;

// Test bed built afresh for each test: a company with a sender address, message text 80 and the
// carrier carro with two addresses. A test adds shipping lists with romaneio(), runs the code with
// enviar(), then compares the queue rows from fila() and the lines gathered in log.
class Transportadora : public ::testing::Test {
protected:
    Transportadora() : fx(banco.database()) {
        empresa = fx.empresa({.razaoSocial = "DISTRIBUIDORA MODELO LTDA"});
        banco.executa("UPDATE VELTA_FIS.EMPRESA SET MAIL_FATURAMENTO_SAIDA = 'faturamento@modelo.test' "
                      "WHERE CODIGO_EMPRESA = :1",
                      {Variant(empresa)});
        // The placeholders are written in mixed letter case on purpose of the first test, which
        // expects them replaced whatever the case. Carriers refer to this row by its id, 80.
        banco.executa("INSERT INTO VELTA.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) "
                      "VALUES (80, 3, 'Romaneio <SEQUENCIAL_ROMANEIO> de <Razao_Social_Empresa>', "
                      "'Prezada <razao_social_transportadora>, placa <PLACA_VEICULO>:' || CHR(13) || CHR(10) || "
                      "'<LISTA_DADOS_NOTAS>')");
        carro = transportadora("TRANSPORTES RAPIDOS", {"a@rapidos.test", "b@rapidos.test"});
    }
    // Creates a carrier with one address row of type CO per e-mail, in the given order. With
    // comTexto false it points to text 81, which this fixture does not insert, so the carrier has
    // no template.
    long long transportadora(const std::string& nome, const std::vector<std::string>& emails, bool envia = true,
                             bool comTexto = true) {
        const long long entidade = fx.entidade({.nome = nome, .emailsFaturamento = {}});
        for (const auto& e : emails)
            banco.executa("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                          "VALUES (VELTA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, :1, 'CO', :2)",
                          {Variant(entidade), Variant(e)});
        // Ids are counted from 501: carro, made in the constructor, gets 501 and the next carrier
        // 502.
        const long long id = ++transportadoras + 500;
        banco.executa("INSERT INTO VELTA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, ID_ENTIDADE, RAZAO_SOCIAL, "
                      "ENVIAR_EMAIL_TRANSPORTADORA, ID_AUTO_TEXTO) VALUES (:1, :2, :3, :4, :5)",
                      {Variant(id), Variant(entidade), Variant(nome), Variant(envia ? 1 : 0),
                       comTexto ? Variant(80) : Variant(81)});
        return id;
    }
    // `n` notes of shipping list `romaneio` carried by `transp`, each with its order; `situacao` of the notes.
    std::vector<long long> romaneio(long long romaneio, int n, long long transp, const char* situacao = "A") {
        std::vector<long long> ids;
        for (int i = 0; i < n; ++i) {
            const auto nf = fx.nfe({.empresa = empresa, .situacao = situacao});
            banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_TRANSPORTADORA = :1 WHERE ID_NOTA_FISCAL = :2",
                          {Variant(transp), Variant(nf.id)});
            const long long pedido = ++pedidos;
            // Value :1 fills both the order's id and its number. The order is what ties a note to
            // its shipping list.
            banco.executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, "
                          "SEQUENCIAL_ROMANEIO) VALUES (:1, :1, :2, :3)",
                          {Variant(pedido), Variant(empresa), Variant(romaneio)});
            // The outgoing note closes the chain from fiscal note to order to shipping list.
            // Number, series, date and total are copied from the fiscal note, so both records
            // agree.
            banco.executa("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                          "DATA_SAIDA, SEQUENCIAL_PEDIDO, VALOR_TOTAL, ID_NOTA_FISCAL) "
                          "SELECT VELTA_MAT.SQ_NOTA_SAIDA.NEXTVAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, DATA_EMISSAO, "
                          ":1, VALOR_TOTAL, ID_NOTA_FISCAL FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :2",
                          {Variant(pedido), Variant(nf.id)});
            ids.push_back(nf.id);
        }
        return ids;
    }
    // Runs the e-mail code on a selection of the given notes. The list must hold at least one id,
    // since an empty one would give the invalid SQL "IN ()".
    void enviar(const std::vector<long long>& ids) {
        std::string lista;
        for (long long id : ids) lista += (lista.empty() ? "" : ",") + std::to_string(id);
        auto sel = framework::ConsultaModulo("SELECT ID_NOTA_FISCAL, SITUACAO, CODIGO_EMPRESA FROM VELTA_NFE.NOTA_FISCAL "
                                             "WHERE ID_NOTA_FISCAL IN (" + lista + ") ORDER BY ID_NOTA_FISCAL");
        sel->open();
        EDocTransportadora::EmailTransportadora e([this](const std::string& t, ui::Color) { log.push_back(t); });
        e.EnviarEmailTransportadora(*sel);
    }
    struct Mensagem {
        std::string destinatario, assunto, mensagem, remetente;
    };
    // Reads the queued e-mails in id order, which lets the tests check the order of sending. The
    // type filter also leaves out the row of type X that one test plants.
    std::vector<Mensagem> fila() {
        auto q = framework::ConsultaModulo("SELECT DESTINATARIO, ASSUNTO, MENSAGEM, REMETENTE FROM VELTA.NOTIFICACAO "
                                           "WHERE TIPO = 'E' ORDER BY ID_NOTIFICACAO");
        q->open();
        std::vector<Mensagem> r;
        for (q->first(); !q->eof(); q->next())
            r.push_back({q->field(0).asString(), q->field(1).asString(), q->field(2).asString(), q->field(3).asString()});
        return r;
    }
    // Counts the notes in a message by their label, with its five leading blanks.
    static int notas(const std::string& mensagem) {
        int n = 0;
        for (std::size_t p = mensagem.find("     Nota: "); p != std::string::npos; p = mensagem.find("     Nota: ", p + 1))
            ++n;
        return n;
    }
    // True when the text ends in the 11 characters of the continuation mark. The size test comes
    // first because size() - 11 would wrap around on a shorter text.
    static bool continua(const std::string& m) {
        return m.size() >= 11 && m.compare(m.size() - 11, 11, "CONTINUE...") == 0;
    }

    // Declared before fx because members are built in this order and fx needs the open database.
    framework::testing::BancoTeste banco;
    suitedb::testing::Fixture fx;
    int empresa = 0;
    // Orders are numbered from 7001 across calls, so two shipping lists in one test do not share
    // an order.
    long long carro = 0, transportadoras = 0, pedidos = 7000;
    std::vector<std::string> log;
};

// 23 notes at ten per message make messages of 10, 10 and 3; sent to two addresses, that is 6
// rows.
TEST_F(Transportadora, VinteETresNotasDuasEnderecosTresMensagensCada) {
    const auto ids = romaneio(41, 23, carro);
    enviar(ids);
    const auto f = fila();
    ASSERT_EQ(f.size(), 6u);
    // Per message, both addresses in order, then the next message.
    const int esperadas[] = {10, 10, 3};
    for (int m = 0; m < 3; ++m) {
        for (int e = 0; e < 2; ++e) {
            // Row 2 * m + e: the second message (m = 1) to the second address (e = 1) is row 3.
            const Mensagem& x = f[static_cast<std::size_t>(2 * m + e)];
            EXPECT_EQ(x.destinatario, e == 0 ? "a@rapidos.test" : "b@rapidos.test");
            EXPECT_EQ(notas(x.mensagem), esperadas[m]) << m;
            // Only a message followed by another one carries the continuation mark, so the third
            // has none.
            EXPECT_EQ(continua(x.mensagem), m < 2) << m;
            EXPECT_EQ(x.remetente, "faturamento@modelo.test");
        }
    }
    // The placeholders, in any letter case.
    EXPECT_EQ(f[0].assunto, "Romaneio 41 de DISTRIBUIDORA MODELO LTDA");
    // No plate is set up here, so its placeholder becomes an empty text. rfind from position 0 is
    // a test of how the message starts.
    EXPECT_EQ(f[0].mensagem.rfind("Prezada TRANSPORTES RAPIDOS, placa :\r\n     Pedido: ", 0), 0u) << f[0].mensagem;
    EXPECT_NE(log.front().find("Enviando e-mail para Transportadora"), std::string::npos);
    EXPECT_EQ(log.back(), "Envio de email para Transportadora finalizado.");
    // Success is logged once per message, not per address: 3 lines for 6 rows.
    EXPECT_EQ(std::count(log.begin(), log.end(), "E-mail do Romaneio (41) enviado para Transportadora (" +
                                                      std::to_string(carro) + ")."),
              3);
}

// "Larger" means the number of the shipping list, not its count of notes: 52 with one note goes
// before 41 with two. Rows 0 and 1 are list 52 for both addresses, so list 41 starts at row 2.
TEST_F(Transportadora, DuasListasMensagensSeparadasAMaiorPrimeiro) {
    auto ids = romaneio(41, 2, carro);
    const auto outros = romaneio(52, 1, carro);
    ids.insert(ids.end(), outros.begin(), outros.end());
    enviar(ids);
    const auto f = fila();
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].assunto, "Romaneio 52 de DISTRIBUIDORA MODELO LTDA");
    EXPECT_EQ(notas(f[0].mensagem), 1);
    EXPECT_EQ(f[2].assunto, "Romaneio 41 de DISTRIBUIDORA MODELO LTDA");
    EXPECT_EQ(notas(f[2].mensagem), 2);
}

TEST_F(Transportadora, SemNotaAutorizadaNadaNaFilaENadaNoLog) {
    const auto ids = romaneio(41, 3, carro, "D");
    enviar(ids);
    EXPECT_TRUE(fila().empty());
    EXPECT_TRUE(log.empty());
}

TEST_F(Transportadora, InsercaoQueFalhaParaOPrimeiroEnderecoOSegundoRecebe) {
    const long long outra = transportadora("TRANSPORTES LENTOS", {"primeiro@lentos.test", "ok@lentos.test"});
    const auto ids = romaneio(60, 2, outra);
    // The queue already holds the id the first insert draws: that insert is refused.
    const long long proximo = banco.valor("SELECT VELTA.SQ_NOTIFICACAO.NEXTVAL FROM DUAL").toInt64() + 1;
    // Reading the sequence used up one value, so the sender draws the next: if the query gave 7,
    // the planted row takes 8 and the first insert collides with it.
    banco.executa("INSERT INTO VELTA.NOTIFICACAO (ID_NOTIFICACAO, TIPO) VALUES (:1, 'X')", {Variant(proximo)});
    enviar(ids);
    const auto f = fila();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].destinatario, "ok@lentos.test");
    EXPECT_NE(std::find(log.begin(), log.end(), "Erro ao enviar email. Verifique os dados do Remetente e/ou Destinatário"),
              log.end());
    // One address that was reached is enough for the success line, even though the error of the
    // other is logged too.
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "E-mail do Romaneio (60) enviado para Transportadora (" + std::to_string(outra) + ")."),
              log.end());
}

// Each carrier lacks one thing, the text or the address. Nothing is queued, but each leaves its
// own warning, so the first does not stop the second.
TEST_F(Transportadora, SemTextoOuSemEnderecoAvisa) {
    const long long semTexto = transportadora("TRANSPORTES SEM TEXTO", {"x@semtexto.test"}, true, false);
    const long long semEmail = transportadora("TRANSPORTES SEM EMAIL", {});
    auto ids = romaneio(70, 1, semTexto);
    const auto outros = romaneio(71, 1, semEmail);
    ids.insert(ids.end(), outros.begin(), outros.end());
    enviar(ids);
    EXPECT_TRUE(fila().empty());
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Texto de E-mail da Transportadora (" + std::to_string(semTexto) + ") não configurado!"),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Nenhum e-mail da Transportadora (" + std::to_string(semEmail) + ") configurado!"),
              log.end());
}

TEST(Marcadores, EmQualquerCaixaETextoSemLista) {
    EXPECT_EQ(EDocTransportadora::substituirMarcadores("Placa <PLACA_VEICULO>/<placa_veiculo>/<Placa_Veiculo>",
                                                       {{"<placa_veiculo>", "ABC1D23"}}),
              "Placa ABC1D23/ABC1D23/ABC1D23");
    EXPECT_EQ(EDocTransportadora::substituirMarcadores("Sem lista", {{"<lista_dados_notas>", "x"}}), "Sem lista");
}

} // namespace
