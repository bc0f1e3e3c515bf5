// The expedition layout file on the fixture database: fixture layouts over a
// note's scanner reads, the files read back byte for byte from the queued
// attachments.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/datetime.h"
#include "core/errors.h"
#include "edoc/U_eDoc_expedicao.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/BancoTeste.h"
#include "suitedb/testing/fixture.h"

namespace {

using core::Variant;
using EDocExpedicao::LayoutExpedicao;

// Registry ids of the schema's fields.
enum Campo {
    // layout() stores these values in ID_EXP_EXPEDICAO_CAMPOS, so each must match a field row that
    // the test schema already holds. Tests that need another field insert their own row with an id
    // from 50 up.
    NUMERO_NOTA = 1, DATA_EMISSAO = 3, HORA_EMISSAO = 4, NUMERO_PEDIDO = 5, CODIGO_PRODUTO = 6, LOTE = 8,
    QUANTIDADE = 9, PESO = 10, DATA_PRODUCAO = 11, TEXTO_FIXO_1 = 14, ZEROS_1 = 16
};

// A null quantidade is stored as null, which the cases named "NuloComNoves" rely on. A producao of
// 0 means no production date and is also stored as null.
struct Leitura {
    std::string lote;
    Variant quantidade;
    double peso = 0;
    core::DateTime producao = 0;
};

// Sets up one note (number 123) for one customer. A test adds what it needs with layout(),
// leitura() and email(), runs the step with enviar(), then checks the queued rows through anexos()
// and notificacoes() and the messages through vermelho() and textoLog(). Leaving out one of the
// setup calls is how the tests reach the refusals.
class Expedicao : public ::testing::Test {
protected:
    // fx is built from banco's database, so banco must stay declared before fx in the class. The
    // body inserts fixed ids such as 7 and 70, so it needs a database that does not hold them yet.
    Expedicao() : fx(banco.database()) {
        empresa = fx.empresa();
        destino = fx.entidade({.nome = "FRIGORIFICO CLIENTE SA"});
        nota = fx.nfe({.empresa = empresa, .destinatario = destino, .numero = 123, .situacao = "A"}).id;
        // The default sender given here is the REMETENTE that the test with two addresses expects
        // in the queued notifications.
        banco.executa("INSERT INTO VELTA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) "
                      "VALUES (7, 'Arquivo da Expedição', 'expedicao@empresa.test')");
        // The placeholder is spelled in mixed case in the subject and in capitals in the message.
        // The format cases check that the subject comes out as "Expedição do pedido 4711".
        banco.executa("INSERT INTO VELTA.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) "
                      "VALUES (70, 7, 'Expedição do pedido <Numero_Pedido>', 'Segue o arquivo do pedido <NUMERO_PEDIDO>.')");
        // Links the company to text 70. SemTextoNadaNaFila deletes the text and leaves this link
        // in place.
        banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, ID_AUTO_TEXTO_EXPED_FAT_EMAIL) VALUES (:1, 70)",
                      {Variant(empresa)});
    }
    // A layout of `formato` with the fields (registry id, format text), and the customer on it.
    long long layout(const std::string& formato, const std::vector<std::pair<int, std::string>>& campos, int ativo = 1,
                     int expedicao = 1) {
        // Ids count from 1 within a test, so a second layout() call gets 2 and its customer row
        // gets code 902.
        const long long id = ++layouts;
        banco.executa("INSERT INTO VELTA_VEN.LAYOUT_ARQUIVO_EXP_REC (ID_LAYOUT_ARQUIVO_EXP_REC, DESCRICAO, ATIVO, "
                      "EXPEDICAO, FORMATO) VALUES (:1, 'LAYOUT TESTE', :2, :3, :4)",
                      {Variant(id), Variant(ativo), Variant(expedicao), Variant(formato)});
        // Incremented before use, so the first field gets ORDEM 1 and the file's columns follow
        // the order of the vector.
        int ordem = 0;
        for (const auto& [campo, f] : campos)
            banco.executa("INSERT INTO VELTA_VEN.LAYOUT_EXP_REC_CAMPOS (ID_LAYOUT_EXP_REC_CAMPOS, "
                          "ID_LAYOUT_ARQUIVO_EXP_REC, ID_EXP_EXPEDICAO_CAMPOS, ORDEM, FORMATO) "
                          "VALUES (VELTA_VEN.SQ_LAYOUT_EXP_REC_CAMPOS.NEXTVAL, :1, :2, :3, :4)",
                          {Variant(id), Variant(campo), Variant(++ordem), Variant(f)});
        // The customer keeps a single row, pointing at the newest layout. Tests that call layout()
        // in a loop depend on this, or the layouts of earlier passes would still be attached to
        // the customer.
        banco.executa("DELETE FROM VELTA_FIN.CLIENTE WHERE ID_ENTIDADE = :1", {Variant(destino)});
        banco.executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, "
                      "ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, ID_LAYOUT_ARQUIVO_EXP_REC) VALUES (:1, :2, 'CLIENTE', 1, :3)",
                      {Variant(900 + id), Variant(destino), Variant(id)});
        return id;
    }
    // Adds one read to the note; each call adds a row, and so a line in the delimited files. The
    // order number 4711 is the same one that enviar() hands to the step.
    void leitura(const Leitura& l) {
        banco.executa("INSERT INTO VELTA_VEN.EXPEDICAO_LEITURA (ID_EXPEDICAO_LEITURA, ID_NOTA_FISCAL, NUMERO_PEDIDO, "
                      "LOTE, QUANTIDADE, PESO, DATA_PRODUCAO) "
                      "VALUES (VELTA_VEN.SQ_EXPEDICAO_LEITURA.NEXTVAL, :1, 4711, :2, :3, :4, :5)",
                      {Variant(nota), Variant(l.lote), l.quantidade, Variant(l.peso),
                       l.producao ? Variant::dateTime(l.producao) : Variant()});
    }
    // Each call adds one more billing address (TIPO_MAIL 'FA') and replaces none, so two calls
    // lead to two notifications.
    void email(const std::string& endereco) {
        banco.executa("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                      "VALUES (VELTA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, :1, 'FA', :2)",
                      {Variant(destino), Variant(endereco)});
    }
    // The step on the selection of the note.
    void enviar() {
        // The column names, including the alias NOME_DEST, are the ones enviarLayoutExpedicao
        // requires of its selection.
        auto sel = framework::ConsultaModulo(
            "SELECT NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO, NF.CODIGO_EMPRESA, NF.ID_ENTIDADE_DEST, E.NOME NOME_DEST "
            "FROM VELTA_NFE.NOTA_FISCAL NF JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = NF.ID_ENTIDADE_DEST "
            "WHERE NF.ID_NOTA_FISCAL = :ID");
        sel->paramByName("ID").setValue(Variant(nota));
        sel->open();
        // A new LayoutExpedicao is built on each call, so its message flags do not carry over
        // between two calls in one test. The second function ignores the note's id and returns the
        // fixed order number.
        LayoutExpedicao l([this](const std::string& t, ui::Color c) { log.emplace_back(t, c); },
                          [](double) { return std::string("4711"); });
        l.enviarLayoutExpedicao(*sel);
    }
    // The queued attachments (file name, bytes), in order.
    std::vector<std::pair<std::string, std::string>> anexos() {
        // Sorted by the attachment's id, so a[0] and a[1] are stable across runs.
        auto q = framework::ConsultaModulo("SELECT A.NOME_ARQUIVO, A.ANEXO FROM VELTA.NOTIFICACAO_ANEXO A "
                                           "ORDER BY A.ID_NOTIFICACAO_ANEXO");
        q->open();
        std::vector<std::pair<std::string, std::string>> r;
        for (q->first(); !q->eof(); q->next()) {
            // The string is built from the byte range, not from a C string, so ANSI bytes and line
            // ends reach the comparison unchanged.
            const core::Bytes b = q->fieldByName("ANEXO").value().toBytes();
            r.emplace_back(q->fieldByName("NOME_ARQUIVO").asString(), std::string(b.begin(), b.end()));
        }
        return r;
    }
    int notificacoes() { return banco.conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO"); }
    // Both the color and the text must match: the same words logged in another color do not count.
    bool vermelho(const std::string& trecho) {
        for (const auto& [t, c] : log)
            if (c == ui::clRed && t.find(trecho) != std::string::npos) return true;
        return false;
    }
    // Joins the lines of every color. It serves as the failure output of the assertions and for
    // searching messages that are not red.
    std::string textoLog() {
        std::string r;
        for (const auto& [t, c] : log) r += t + "\n";
        return r;
    }

    framework::testing::BancoTeste banco;
    suitedb::testing::Fixture fx;
    int empresa = 0;
    long long destino = 0, nota = 0, layouts = 0;
    std::vector<std::pair<std::string, ui::Color>> log;
};

// One row of the format table: a layout, one read, and the exact file expected from them.
struct CasoFormato {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or "_".
    const char* nome;
    const char* formato;
    std::vector<std::pair<int, std::string>> campos;
    Leitura leitura;
    const char* arquivo;   // the file's bytes; nullptr: no file at all
    const char* nomeArquivo;
};

// Joins the database fixture with the case table, so each case runs with its own fixture object.
class Formatos : public Expedicao, public ::testing::WithParamInterface<CasoFormato> {};

// Runs the whole step for one layout and compares the attachment byte for byte, so padding,
// separators, line ends and code page are all covered.
TEST_P(Formatos, ArquivoLidoDeVolta) {
    const CasoFormato& c = GetParam();
    layout(c.formato, c.campos);
    leitura(c.leitura);
    email("compras@cliente.test");
    enviar();
    const auto a = anexos();
    // With an unknown format letter nothing may be queued at all; a notification without its file
    // would also fail here.
    if (!c.arquivo) {
        EXPECT_TRUE(a.empty());
        EXPECT_EQ(notificacoes(), 0);
        return;
    }
    // A fatal assertion, because the next lines index a[0].
    ASSERT_EQ(a.size(), 1u) << textoLog();
    EXPECT_EQ(a[0].first, c.nomeArquivo);
    EXPECT_EQ(a[0].second, std::string(c.arquivo)) << c.nome;
    EXPECT_EQ(banco.valor("SELECT ASSUNTO FROM VELTA.NOTIFICACAO").toString(), "Expedição do pedido 4711");
    // The step only queues the message: it must still be marked as not sent.
    EXPECT_EQ(banco.valor("SELECT ENVIADO FROM VELTA.NOTIFICACAO").toInt(), 0);
    EXPECT_TRUE(textoLog().find("Envio de email com o Layout da Expedição finalizado.") != std::string::npos)
        << textoLog();
}

// Day and month differ, so a mask that swapped them would show. "yyyymmdd" gives 20240305 and
// "yyyy-mm-dd" gives 2024-03-05.
const core::DateTime k5Marco = core::encodeDate(2024, 3, 5);

// In format F "ABC" under "XXXXX" keeps its padding ("ABC  "), while P drops it ("ABC"). A null
// number still takes one blank. The separator inside a value is replaced: "A;B" becomes "A B" in
// P, and in T "1,5" becomes "1.5". JSON leaves numbers unquoted, escapes the quote in A"B and ends
// without a line break. The bytes e7 and e3 for "ç" and "ã" rest on the default code page.
INSTANTIATE_TEST_SUITE_P(
    Casos, Formatos,
    ::testing::Values(
        CasoFormato{"NuloComNovesEmF", "F", {{NUMERO_NOTA, "999999"}, {QUANTIDADE, "999"}}, {"L1", Variant(), 1, 0},
                    "123 \r\n", "EXPEDICAO_NF123.txt"},
        CasoFormato{"NuloComNovesEmP", "P", {{NUMERO_NOTA, "999999"}, {QUANTIDADE, "999"}}, {"L1", Variant(), 1, 0},
                    "123; \r\n", "EXPEDICAO_NF123.txt"},
        CasoFormato{"NuloComNovesEmI", "I", {{NUMERO_NOTA, "999999"}, {QUANTIDADE, "999"}}, {"L1", Variant(), 1, 0},
                    "123| \r\n", "EXPEDICAO_NF123.txt"},
        CasoFormato{"NuloComNovesEmT", "T", {{NUMERO_NOTA, "999999"}, {QUANTIDADE, "999"}}, {"L1", Variant(), 1, 0},
                    "123, \r\n", "EXPEDICAO_NF123.txt"},
        CasoFormato{"TextoFixoComSeparadorEmP", "P", {{NUMERO_NOTA, "999999"}, {TEXTO_FIXO_1, "A;B"}},
                    {"L1", Variant(1.0), 1, 0}, "123;A B\r\n", "EXPEDICAO_NF123.txt"},
        CasoFormato{"DataComMascaraEmF", "F", {{DATA_PRODUCAO, "yyyymmdd"}}, {"L1", Variant(1.0), 1, k5Marco},
                    "20240305\r\n", "EXPEDICAO_NF123.txt"},
        CasoFormato{"TextoCompletadoEmF", "F", {{LOTE, "XXXXX"}, {NUMERO_NOTA, "000000"}}, {"ABC", Variant(1.0), 1, 0},
                    "ABC  000123\r\n", "EXPEDICAO_NF123.txt"},
        CasoFormato{"TextoAparadoEmP", "P", {{NUMERO_NOTA, "999999"}, {LOTE, "XXXXX"}}, {"ABC", Variant(1.0), 1, 0},
                    "123;ABC\r\n", "EXPEDICAO_NF123.txt"},
        CasoFormato{"VirgulaViraPontoEmT", "T", {{LOTE, "XXX"}, {PESO, "9990,99"}}, {"1,5", Variant(1.0), 12.5, 0},
                    "1.5,12.5\r\n", "EXPEDICAO_NF123.txt"},
        CasoFormato{"CedilhaNaPaginaDeCodigo", "P", {{LOTE, "XXXX"}}, {"Maçã", Variant(1.0), 1, 0},
                    "Ma\xe7\xe3\r\n", "EXPEDICAO_NF123.txt"},
        CasoFormato{"CsvComTitulos", "E", {{NUMERO_NOTA, "999999"}, {LOTE, "XXXXX"}, {ZEROS_1, "0000"}},
                    {"ABC", Variant(2.0), 1, 0}, "Nota Fiscal;Lote;Zeros 1\r\n123;ABC;0000\r\n", "EXPEDICAO_NF123.csv"},
        CasoFormato{"JsonNumaLinha", "J", {{NUMERO_NOTA, ""}, {LOTE, ""}, {DATA_PRODUCAO, "yyyy-mm-dd"}, {QUANTIDADE, ""}},
                    {"A\"B", Variant(2.5), 1, k5Marco},
                    "[{\"Nota Fiscal\":123,\"Lote\":\"A\\\"B\",\"Data Producao\":\"2024-03-05\",\"Quantidade\":2.5}]",
                    "EXPEDICAO_NF123.json"},
        CasoFormato{"FormatoDesconhecidoNaoEscreve", "X", {{NUMERO_NOTA, "999"}}, {"L1", Variant(1.0), 1, 0}, nullptr,
                    ""}),
    [](const ::testing::TestParamInfo<CasoFormato>& i) { return std::string(i.param.nome); });

// Both files must hold both reads, and each notification must have its own attachment row rather
// than share one.
TEST_F(Expedicao, DoisEnderecosDuasNotificacoesCadaUmaComSeuAnexo) {
    layout("P", {{NUMERO_NOTA, "999999"}, {LOTE, "XXXXX"}});
    leitura({"L1", Variant(1.0), 10, 0});
    leitura({"L2", Variant(2.0), 20, 0});
    email("a@cliente.test");
    email("b@cliente.test");
    enviar();
    EXPECT_EQ(notificacoes(), 2);
    const auto a = anexos();
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].second, "123;L1\r\n123;L2\r\n");
    EXPECT_EQ(a[1].second, a[0].second);
    EXPECT_EQ(banco.conta("SELECT COUNT(DISTINCT ID_NOTIFICACAO) FROM VELTA.NOTIFICACAO_ANEXO"), 2);
    // CHAVE carries the note's id as text, not its document number.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA.NOTIFICACAO WHERE DESTINATARIO IN ('a@cliente.test', "
                          "'b@cliente.test') AND CHAVE = :1 AND REMETENTE = 'expedicao@empresa.test' AND TIPO = 'E'",
                          {Variant(std::to_string(nota))}),
              2);
}

// The layout has an unknown format that would write no file, and the warning about the missing
// address is still expected.
TEST_F(Expedicao, SemEnderecoAvisaEmVermelho) {
    layout("X", {{NUMERO_NOTA, "999"}});
    leitura({"L1", Variant(1.0), 1, 0});
    enviar();
    EXPECT_TRUE(vermelho("Este cliente não possui email parametrizado no cadastro de entidade, para o recebimento do "
                         "documento 123!"))
        << textoLog();
    EXPECT_EQ(notificacoes(), 0);
}

// The reads, the layout and the address are all in place, so the missing text is the only reason
// left to refuse.
TEST_F(Expedicao, SemTextoNadaNaFila) {
    banco.executa("DELETE FROM VELTA.AUTO_TEXTO");
    layout("P", {{NUMERO_NOTA, "999"}});
    leitura({"L1", Variant(1.0), 1, 0});
    email("a@cliente.test");
    enviar();
    EXPECT_TRUE(vermelho("porque o Auto Texto não foi configurado!")) << textoLog();
    EXPECT_EQ(notificacoes(), 0);
    // The closing message must not appear when nothing was queued.
    EXPECT_TRUE(textoLog().find("finalizado") == std::string::npos);
}

// Switches off one flag at a time, so each refusal is seen on its own with its own ending of the
// message.
TEST_F(Expedicao, LayoutInativoOuDeOutroTipo) {
    const struct {
        int ativo, expedicao;
        const char* fim;
    } casos[] = {{0, 1, " não está Ativo."}, {1, 0, " não é do tipo Expedição."}};
    leitura({"L1", Variant(1.0), 1, 0});
    email("a@cliente.test");
    for (const auto& c : casos) {
        // Without this, a red line from the previous pass could satisfy the check of this one.
        log.clear();
        const long long id = layout("P", {{NUMERO_NOTA, "999"}}, c.ativo, c.expedicao);
        enviar();
        EXPECT_TRUE(vermelho("Arquivo Expedição não enviado porque o Layout " + std::to_string(id) +
                             " parametrizado nas Preferências do Cliente " + std::to_string(destino) + c.fim))
            << textoLog();
        EXPECT_EQ(notificacoes(), 0);
    }
}

// Only the scanner read is left out here; the layout and the address exist.
TEST_F(Expedicao, SemLeiturasNaoGeraArquivo) {
    layout("P", {{NUMERO_NOTA, "999"}});
    email("a@cliente.test");
    enviar();
    EXPECT_TRUE(vermelho("não existe dados de Expedição por Leitora")) << textoLog();
    EXPECT_EQ(notificacoes(), 0);
}

// The heading reaches the file with its quotes as they are, neither doubled nor escaped. The mask
// "990,000" turns 12.5 into "12,500", and the comma survives because this format separates by ";".
TEST_F(Expedicao, TituloComAspasDuplas) {
    banco.executa("INSERT INTO VELTA_VEN.EXP_EXPEDICAO_CAMPOS VALUES (50, 'PESO', 'Peso \"Bruto\"', 1)");
    layout("E", {{NUMERO_NOTA, "999999"}, {50, "990,000"}});
    leitura({"L1", Variant(1.0), 12.5, 0});
    email("a@cliente.test");
    enviar();
    const auto a = anexos();
    ASSERT_EQ(a.size(), 1u) << textoLog();
    EXPECT_EQ(a[0].second, "Nota Fiscal;Peso \"Bruto\"\r\n123;12,500\r\n");
}

TEST_F(Expedicao, CampoForaDosDadosRecusado) {
    // A registry row whose field is not a column name of the data view: the
    // statement is not composed with it.
    banco.executa("INSERT INTO VELTA_VEN.EXP_EXPEDICAO_CAMPOS VALUES (51, 'NUMERO_NOTA FROM DUAL --', 'Injetado', 1)");
    // SENHA passes campoValido, so this row can only be refused by the check against the view's
    // columns. Row 51 already fails as a name because of its blanks.
    banco.executa("INSERT INTO VELTA_VEN.EXP_EXPEDICAO_CAMPOS VALUES (52, 'SENHA', 'Senha', 1)");
    // The message gives the field's position in the layout, which is 2 because NUMERO_NOTA comes
    // first. The second pass adds another read and another address to those of the first, and
    // still nothing may be queued.
    for (int campo : {51, 52}) {
        log.clear();
        layout("P", {{NUMERO_NOTA, "999"}, {campo, "XXX"}});
        leitura({"L1", Variant(1.0), 1, 0});
        email("a@cliente.test");
        enviar();
        EXPECT_TRUE(vermelho("possui o campo 2 - " + std::string(campo == 51 ? "Injetado" : "Senha") +
                             " com problema de formato."))
            << textoLog();
        EXPECT_EQ(notificacoes(), 0);
    }
}

// Dropping the sequence makes the attachment fail while the notification itself could still be
// written. Both tables must end up empty, which shows that the two are saved together or not at
// all.
TEST_F(Expedicao, AnexoQueFalhaNaoDeixaNotificacao) {
    layout("P", {{NUMERO_NOTA, "999"}});
    leitura({"L1", Variant(1.0), 1, 0});
    email("a@cliente.test");
    banco.executa("DROP SEQUENCE VELTA.SQ_NOTIFICACAO_ANEXO");
    enviar();
    EXPECT_TRUE(vermelho("ocorreu um erro e não foi possível gerar na Notificação o Layout da Expedição Verifique: "))
        << textoLog();
    EXPECT_EQ(notificacoes(), 0);
    EXPECT_TRUE(anexos().empty());
}

// One call of formatarNumeroLayout: the mask, the value and the text expected.
struct CasoRotina {
    const char* formato;
    Variant valor;
    const char* esperado;
};

// Uses the database fixture although no note is involved, because number and date formatting run
// as statements on the module's connection.
TEST_F(Expedicao, RotinasDeFormato) {
    // A 9 drops leading zeros and a 0 keeps them: 5 gives "5" under "999" and "005" under "000".
    // After the comma, 1.5 gives "1,5" under "99" but "1,50" under "00". A number too large for
    // its mask, 12345 under "99", gives "##".
    const CasoRotina numeros[] = {
        {"999", Variant(5.0), "5"},          {"000", Variant(5.0), "005"},       {"9990,99", Variant(1.5), "1,5"},
        {"FM9990.99", Variant(1.5), "1.5"},  {"9990,00", Variant(1.5), "1,50"}, {"999", Variant(), ""},            {"99", Variant(12345.0), "##"},
    };
    for (const auto& c : numeros)
        EXPECT_EQ(EDocExpedicao::formatarNumeroLayout(c.valor, c.formato), c.esperado) << c.formato;
    EXPECT_EQ(EDocExpedicao::formatarDataHoraLayout("05/03/2024 10:30:00", "hh24mi"), "1030");
    // An empty text counts as one blank and is then padded to the three characters of the mask; a
    // longer text is cut to the same length.
    EXPECT_EQ(EDocExpedicao::completarTextoLayout("", "XXX"), "   ");
    EXPECT_EQ(EDocExpedicao::completarTextoLayout("ABCDEF", "XXX"), "ABC");
    // Refused for the blank inside the name; the next name is refused for starting with a digit.
    EXPECT_FALSE(EDocExpedicao::campoValido("A B"));
    EXPECT_FALSE(EDocExpedicao::campoValido("1A"));
    EXPECT_TRUE(EDocExpedicao::campoValido("DATA_PRODUCAO"));
}

} // namespace
