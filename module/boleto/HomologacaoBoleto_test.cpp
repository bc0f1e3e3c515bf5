// The homologation check on the fixture database: the key text built from a
// selection row, its parameter rows and the three texts; the recorded key
// and history while an account is in homologation; the comparison once it
// is homologated; two sessions checking at once; the divergence report read
// back from its PDF; an account of the OLE slip component refused.
#include "HomologacaoBoleto.h"
#include "BoletoCobreBemX.h"
#include "framework/U_Preview.h"
#include "U_EdocImpressaoBoleto.h"
#include "U_Rel_DivergenciaHomologacao.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/errors.h"
#include "db/field.h"
#include "db/query.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/BancoTeste.h"
#include "io/process.h"
#include "report/output.h"
#include "ui/application.h"
#include "routines/FuncoesInterface.h"

namespace {

using core::Variant;

// A selection row whose every setting of the key reads as its column name in
// lower case, plus the values that pick the homologation row.
gb::Campos tituloCompleto() {
    // The loop fills only the settings that come from the title row; finance, sales, observation
    // and agency values reach the key by other arguments. So a title setting such as CARTEIRA
    // reads "carteira", and a test can tell from the text which column landed at a position.
    gb::Campos t;
    for (const auto& c : boleto::CamposChaveVersao1())
        if (c.origem == boleto::CampoChave::Origem::Titulo) {
            std::string v = c.coluna;
            // The cast to unsigned char matters because std::tolower is undefined for negative
            // values, which a plain char may hold.
            for (char& ch : v) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            t[c.coluna] = Variant(v);
        }
    // Set after the loop so that these values win over any text it gave the same columns. With the
    // correspondent account null, the check falls back to default account 10; with species 3 this
    // picks the row that linhaHomologacao inserts. Title 500 is the number expected back in the
    // history and divergence rows.
    t["SEQ_CONTA_CORRESPONDENTE"] = Variant();
    t["SEQ_CONTA_CORRENTE_DEFAULT"] = Variant(10.0);
    t["ID_ESPECIE_COBRANCA"] = Variant(3.0);
    t["SEQUENCIAL_TITULO_RECEBER"] = Variant(500.0);
    return t;
}

// These two rows supply positions 41 ("1") and 52 ("0") of the key. The six agency values fill
// positions 46 to 51, so "1234" is at 46 and "7" at 51.
const gb::Campos kFinanceiro{{"IMPRIME_COMPROVANTE_ENTREGA", Variant(1.0)}};
const gb::Campos kVendas{{"DESCONTO_ABATIMENTO_BOLETO", Variant(0.0)}};
const std::string kAgencia = "1234|5|4321|6|99887|7";

// Splits a key back into its settings. The tests rely on empty settings still counting as pieces;
// otherwise every position after an empty one would shift.
std::vector<std::string> partes(const std::string& chave) {
    std::vector<std::string> p;
    Funcoes::SeparaTexto(chave, "|", p);
    return p;
}

// Pins single positions of the key. A recorded key carries no field names, only an order, so
// moving a setting would make an already homologated account report differences under the wrong
// labels.
TEST(HomologacaoBoletoChave, OrdemDosCampos) {
    struct Caso {
        const char* nome;
        gb::Campos titulo;
        std::string observacao;
        std::size_t posicao; // 0-based position in the key
        std::string esperado;
    };
    // A column that is present but null and a column that is absent are separate cases; both must
    // leave an empty piece, at positions 8 and 40, without shortening the key.
    gb::Campos comNulo = tituloCompleto();
    comNulo["CARTEIRA"] = Variant();
    gb::Campos semColuna = tituloCompleto();
    semColuna.erase("NOME_BENEFICIARIO");
    gb::Campos numerico = tituloCompleto();
    // The expected text for this number comes from the Variant's own conversion rather than a
    // literal, so the case checks that the key uses that conversion.
    numerico["MULTA"] = Variant(2.5);
    const std::vector<Caso> casos{
        {"first setting", tituloCompleto(), "obs", 0, "numero_documento_boleto"},
        {"null gives empty", comNulo, "obs", 8, ""},
        {"missing column gives empty", semColuna, "obs", 40, ""},
        {"number as text", numerico, "obs", 28, core::Variant(2.5).toString()},
        {"finance parameters", tituloCompleto(), "obs", 41, "1"},
        {"observation", tituloCompleto(), "a observação", 42, "a observação"},
        {"agency post", tituloCompleto(), "obs", 43, "P1"},
        {"correspondent account", tituloCompleto(), "obs", 44, ""},
        {"agency data first", tituloCompleto(), "obs", 46, "1234"},
        {"agency data last", tituloCompleto(), "obs", 51, "7"},
        {"sales parameters", tituloCompleto(), "obs", 52, "0"},
        {"last setting", tituloCompleto(), "obs", 57, "flag_mensagem"},
    };
    for (const auto& c : casos) {
        const std::string chave =
            MontarParametrizacaoBoleto(c.titulo, kFinanceiro, kVendas, c.observacao, "P1", kAgencia);
        const auto p = partes(chave);
        // A fatal assertion, because the next line indexes up to position 57 and would read past
        // the end of a shorter list.
        ASSERT_EQ(p.size(), 58u) << c.nome;
        EXPECT_EQ(p[c.posicao], c.esperado) << c.nome;
        // The bar stands between settings, not before the first one: 58 pieces are held apart by
        // 57 bars.
        EXPECT_NE(chave.front(), '|') << c.nome;
    }
}

// Positions 44 and 50 share one label, so CAMPO_ALTERADO alone does not tell which of them
// changed. Position 44 is a setting of its own, while 50 is the fifth agency value, "99887" in the
// test data.
TEST(HomologacaoBoletoChave, RotulosRepetidos) {
    const auto& campos = boleto::CamposChaveVersao1();
    EXPECT_STREQ(campos[44].rotulo, "Conta Correspondente");
    EXPECT_STREQ(campos[50].rotulo, "Conta Correspondente");
    EXPECT_STREQ(campos[0].rotulo, "Número Documento");
    EXPECT_STREQ(campos[57].rotulo, "Exibir Aviso de Término da Faixa");
}

// Common ground for the database tests: one homologation row for account 10 and species 3, and a
// fixed session name so that queries can pick out the divergence rows. The session is state of the
// whole process, so TearDown passes an empty text to end the replacement; without that, "sessao-a"
// would carry over into later tests.
class Homologacao : public framework::testing::TelaTeste {
protected:
    void SetUp() override { boleto::DefineSessaoHomologacao("sessao-a"); }
    void TearDown() override { boleto::DefineSessaoHomologacao(""); }

    // The row's ID is fixed at 1, so a test that loops over cases deletes the old row before
    // inserting again. Without a third argument the row has a null key, the state of an account
    // whose settings were not recorded yet.
    void linhaHomologacao(const Variant& homologado, const Variant& versao, const Variant& chave = Variant()) {
        banco.executa(
            "INSERT INTO VELTA_FIN.HOMOLOGACAO_BOLETO (ID_HOMOLOGACAO_BOLETO, SEQUENCIAL_CONTA_CORRENTE, "
            "ID_ESPECIE_COBRANCA, HOMOLOGADO, VERSAO_CHAVE_BOLETO, CHAVE_BOLETO) VALUES (1, 10, 3, :1, :2, :3)",
            {homologado, versao, chave});
    }
    // Uses the same finance, sales and agency arguments as homologa, so a difference found by the
    // check can only come from the title row or the observation that the test changed.
    void valida(const gb::Campos& titulo, const std::string& observacao = "obs") {
        ValidarHomologacaoBoleto(&titulo, kFinanceiro, kVendas, observacao, "P1", kAgencia);
    }
    // Records the key of `titulo` as homologated.
    void homologa(const gb::Campos& titulo, const std::string& observacao = "obs") {
        // Scrambles the key with mode "E" and inserts it directly with HOMOLOGADO 1, instead of
        // letting a check record it. The comparison tests therefore start from a homologated
        // account with no history row.
        std::string cifrada;
        Funcoes::CriptografaTexto(
            "E", MontarParametrizacaoBoleto(titulo, kFinanceiro, kVendas, observacao, "P1", kAgencia), "", cifrada);
        linhaHomologacao(Variant(1.0), Variant(1.0), Variant(cifrada));
    }
    // Counts the rows of one session only, so a test can look at another session's rows without
    // switching to it.
    int divergencias(const std::string& sessao = "sessao-a") {
        return banco.conta("SELECT COUNT(*) FROM VELTA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO WHERE SESSAO = :1",
                           {Variant(sessao)});
    }
};

// Null and 0 must both count as "in homologation", and a null or 0 key version must both end up as
// 1.
TEST_F(Homologacao, EmHomologacaoGravaChaveHistoricoEAviso) {
    struct Caso {
        const char* nome;
        Variant homologado, versao;
    };
    const std::vector<Caso> casos{
        {"HOMOLOGADO null, version null", Variant(), Variant()},
        {"HOMOLOGADO 0, version 0", Variant(0.0), Variant(0.0)},
    };
    for (const auto& c : casos) {
        // Each case starts from empty tables: the row would otherwise repeat ID 1, and the history
        // count of exactly 1 would include the previous case.
        banco.executa("DELETE FROM VELTA_FIN.HOMOLOGACAO_BOLETO");
        banco.executa("DELETE FROM VELTA_FIN.HISTORICO_HOMOLOGACAO");
        linhaHomologacao(c.homologado, c.versao);
        // The expected message is registered before the check runs, since the check shows it
        // during the call.
        ui.onMessage("ATENÇÃO! Conta Corrente em Homologação!").ofType(ui::MsgDlgType::Warning);
        const auto titulo = tituloCompleto();
        valida(titulo);
        // Recording a key does not homologate the account; the check leaves that flag alone and
        // fills in only the key, its version, user and date.
        EXPECT_EQ(banco.valor("SELECT HOMOLOGADO FROM VELTA_FIN.HOMOLOGACAO_BOLETO").toInt(), 0) << c.nome;
        EXPECT_EQ(banco.valor("SELECT VERSAO_CHAVE_BOLETO FROM VELTA_FIN.HOMOLOGACAO_BOLETO").toInt(), 1) << c.nome;
        EXPECT_EQ(banco.valor("SELECT USUARIO_CHAVE_BOLETO FROM VELTA_FIN.HOMOLOGACAO_BOLETO").toString(),
                  banco.usuario())
            << c.nome;
        EXPECT_FALSE(banco.valor("SELECT DATA_CHAVE_BOLETO FROM VELTA_FIN.HOMOLOGACAO_BOLETO").isNull()) << c.nome;
        std::string gravada;
        // The stored key is compared after unscrambling with mode "D", so the test shows that it
        // can be turned back into the exact plain text, which the later comparison depends on.
        Funcoes::CriptografaTexto("D", banco.valor("SELECT CHAVE_BOLETO FROM VELTA_FIN.HOMOLOGACAO_BOLETO").toString(),
                                  "", gravada);
        EXPECT_EQ(gravada, MontarParametrizacaoBoleto(titulo, kFinanceiro, kVendas, "obs", "P1", kAgencia)) << c.nome;
        EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.HISTORICO_HOMOLOGACAO WHERE TIPO = 'B' AND "
                              "SEQUENCIAL_CONTA_CORRENTE = 10 AND ID_ESPECIE_COBRANCA = 3 AND "
                              "SEQUENCIAL_TITULO_RECEBER = 500 AND USUARIO = :1",
                              {Variant(banco.usuario())}),
                  1)
            << c.nome;
        // The record shared by the module must be empty again after the check, so that the next
        // one does not start with this account's values.
        EXPECT_EQ(boleto::HomologacaoAtual().Id_homologacao_boleto, 0) << c.nome;
    }
}

TEST_F(Homologacao, ContaCorrespondenteESemLinha) {
    // The title's correspondent account is the one checked; it has no row, so nothing happens.
    linhaHomologacao(Variant(), Variant());
    auto titulo = tituloCompleto();
    // Account 11 takes precedence over default account 10, and only 10 has a homologation row. If
    // the check fell back to 10, it would record a key there and the last two expectations would
    // fail.
    titulo["SEQ_CONTA_CORRESPONDENTE"] = Variant(11.0);
    // A finding left over from an earlier check. It must be gone afterwards even though account 11
    // has no row to compare, so the deletion cannot depend on finding one.
    banco.executa(
        "INSERT INTO VELTA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO (CAMPO_ALTERADO, SESSAO) VALUES ('x', 'sessao-a')");
    valida(titulo);
    EXPECT_EQ(divergencias(), 0);
    EXPECT_TRUE(banco.valor("SELECT CHAVE_BOLETO FROM VELTA_FIN.HOMOLOGACAO_BOLETO").isNull());
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.HISTORICO_HOMOLOGACAO"), 0);
}

// Runs the check on a homologated account and compares the divergence rows with the exact list
// expected, so an extra row fails as well as a missing one.
TEST_F(Homologacao, Comparacao) {
    struct Caso {
        const char* nome;
        std::function<void(gb::Campos&)> muda;
        std::string observacao;
        std::vector<std::vector<std::string>> linhas; // CAMPO_ALTERADO, VALOR_ANTIGO, VALOR_NOVO
        bool erro;
    };
    // Line breaks do not count as a change: "o\r\nbs" compares equal to "obs". A bar does, since
    // it is the separator: "o|bs" splits into two pieces, giving 59 instead of 58. The row then
    // holds the last index of each list, 57 and 58, and stands alone, because fields after the
    // extra piece no longer line up.
    const std::vector<Caso> casos{
        {"equal settings", [](gb::Campos&) {}, "obs", {}, false},
        {"one field changed",
         [](gb::Campos& t) { t["CARTEIRA"] = Variant("17"); },
         "obs",
         {{"Carteira", "carteira", "17"}},
         false},
        {"observation gains CR LF", [](gb::Campos&) {}, "o\r\nbs", {}, false},
        {"observation gains a bar", [](gb::Campos&) {}, "o|bs", {{boleto::kAlteracaoQuantidade, "57", "58"}}, true},
    };
    for (const auto& c : casos) {
        // Only the homologation row is cleared here. Divergence rows of the previous case stay on
        // purpose: the check has to replace them, and the CR LF case, which follows a case with
        // one row, would fail if it did not.
        banco.executa("DELETE FROM VELTA_FIN.HOMOLOGACAO_BOLETO");
        homologa(tituloCompleto());
        auto titulo = tituloCompleto();
        c.muda(titulo);
        // Only a differing number of pieces brings up a message; a changed field is written to the
        // table silently.
        if (c.erro)
            ui.onMessage("Houve Alteração na quantidade de registro que compõem a chave de homologação!")
                .ofType(ui::MsgDlgType::Warning);
        valida(titulo, c.observacao);
        auto q = framework::ConsultaModulo("SELECT CAMPO_ALTERADO, VALOR_ANTIGO, VALOR_NOVO, SEQUENCIAL_TITULO_RECEBER "
                                           "FROM VELTA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO ORDER BY CAMPO_ALTERADO");
        q->open();
        std::vector<std::vector<std::string>> lidas;
        for (; !q->eof(); q->next()) {
            lidas.push_back({q->fieldByName("CAMPO_ALTERADO").asString(), q->fieldByName("VALOR_ANTIGO").asString(),
                             q->fieldByName("VALOR_NOVO").asString()});
            EXPECT_EQ(q->fieldByName("SEQUENCIAL_TITULO_RECEBER").asInteger(), 500) << c.nome;
        }
        EXPECT_EQ(lidas, c.linhas) << c.nome;
        EXPECT_EQ(ExisteDivergenciaHomologacao(), !c.linhas.empty()) << c.nome;
        // Once homologated, an account is only compared; no history row is added whatever the
        // result.
        EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_FIN.HISTORICO_HOMOLOGACAO"), 0) << c.nome;
    }
}

// A null key has no pieces, so its last index is -1, against 57 for the 58 current settings. The
// check reports this as a difference in count and does not fill in the missing key, which stays
// null.
TEST_F(Homologacao, ChaveGravadaNulaDaMenosUm) {
    linhaHomologacao(Variant(1.0), Variant());
    ui.onMessage("Houve Alteração na quantidade de registro que compõem a chave de homologação!");
    valida(tituloCompleto());
    EXPECT_EQ(banco.valor("SELECT VALOR_ANTIGO FROM VELTA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO").toString(), "-1");
    EXPECT_EQ(banco.valor("SELECT VALOR_NOVO FROM VELTA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO").toString(), "57");
    EXPECT_TRUE(banco.valor("SELECT CHAVE_BOLETO FROM VELTA_FIN.HOMOLOGACAO_BOLETO").isNull());
}

// The form's overload reads the selection row, the two parameter rows and the
// three texts; an empty selection leaves the table alone.
TEST_F(Homologacao, PeloFormularioDoBoleto) {
    homologa(tituloCompleto(), "obs do banco");
    ui::Ptr<TF_eDocImpressaoBoleto> form = ui::make<TF_eDocImpressaoBoleto>(&ui::application());
    std::string colunas;
    // Turns the title row into a select list, one aliased literal per column, such as 'carteira'
    // CARTEIRA. Nulls become NULL and numbers go unquoted, so the dataset gives back the same
    // kinds of value. The texts are lower-case column names, so they need no quote escaping.
    for (const auto& [nome, valor] : tituloCompleto()) {
        if (!colunas.empty()) colunas += ", ";
        colunas += (valor.isNull()      ? std::string("NULL")
                    : valor.isNumeric() ? valor.toString()
                                        : "'" + valor.toString() + "'") +
                   " " + nome;
    }
    // The parameter switches the selection between no row (0) and one row (1) without changing the
    // SQL.
    form->Q_Impressao_Boleto_Laser->setSql("SELECT " + colunas + " FROM DUAL WHERE 1 = :VAZIO");
    form->Q_Impressao_Boleto_Laser->paramByName("VAZIO").setAsInteger(0);
    form->Q_Impressao_Boleto_Laser->open();
    banco.executa(
        "INSERT INTO VELTA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO (CAMPO_ALTERADO, SESSAO) VALUES ('x', 'sessao-a')");
    ValidarHomologacaoBoleto(*form);
    // With an empty selection the check stops before its deletion, so the planted row survives.
    // This differs from an account without a homologation row, where the session's rows are
    // deleted.
    EXPECT_EQ(divergencias(), 1);

    // The selection is closed and opened again because the new parameter value takes effect only
    // when the query runs.
    form->Q_Impressao_Boleto_Laser->close();
    form->Q_Impressao_Boleto_Laser->paramByName("VAZIO").setAsInteger(1);
    form->Q_Impressao_Boleto_Laser->open();
    // The aliases and values repeat those of kFinanceiro and kVendas, from which the recorded key
    // was built; together with the three texts below, the form then yields an equal key and the
    // planted row disappears.
    form->Q_ParametrosFinanceiro->setSql("SELECT 1 IMPRIME_COMPROVANTE_ENTREGA FROM DUAL");
    form->Q_ParametrosFinanceiro->open();
    form->Q_Parametros->setSql("SELECT 0 DESCONTO_ABATIMENTO_BOLETO FROM DUAL");
    form->Q_Parametros->open();
    form->V_ObservacaoBoleto = "obs do banco";
    form->V_PostoAgencia = "P1";
    form->V_DadosAgenciaBoleto = kAgencia;
    ValidarHomologacaoBoleto(*form);
    EXPECT_EQ(divergencias(), 0);
    // The form's texts are read at each check, so this change alone gives one difference, at
    // position 43 of the key.
    form->V_PostoAgencia = "P2";
    ValidarHomologacaoBoleto(*form);
    EXPECT_EQ(banco
                  .valor("SELECT CAMPO_ALTERADO || '=' || VALOR_ANTIGO || '>' || VALOR_NOVO FROM "
                         "VELTA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO")
                  .toString(),
              "Posto Agência=P1>P2");
    form->free();
}

TEST_F(Homologacao, DuasSessoesGuardamSuasLinhas) {
    homologa(tituloCompleto());
    auto a = tituloCompleto();
    a["CARTEIRA"] = Variant("A");
    valida(a);
    // Switching the session name within one process stands in for a second workstation. Session a
    // has one changed setting and session b two, so the counts 1 and 2 show whose rows are whose.
    boleto::DefineSessaoHomologacao("sessao-b");
    auto b = tituloCompleto();
    b["ESPECIE_BOLETO"] = Variant("B");
    b["CIP"] = Variant("B");
    valida(b);
    EXPECT_EQ(divergencias("sessao-a"), 1);
    EXPECT_EQ(divergencias("sessao-b"), 2);
    EXPECT_TRUE(ExisteDivergenciaHomologacao());
    // Session b checks again with equal settings: its rows go, a's stay.
    valida(tituloCompleto());
    EXPECT_EQ(divergencias("sessao-b"), 0);
    // The answer covers the current session only: it is false for b although a's row is still in
    // the table.
    EXPECT_FALSE(ExisteDivergenciaHomologacao());
    EXPECT_EQ(divergencias("sessao-a"), 1);
}

} // namespace

namespace {

// Reads the whole file into one string; a file that cannot be opened gives an empty string, which
// makes the searches for expected text fail.
std::string leTexto(const std::string& caminho) {
    std::ifstream in(caminho);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Prints the report through its preview, exports it to PDF and searches the extracted text. The
// inserts give the headings their source: account '45678' with digit '9' must print as "45678-9",
// and company 1 as "(01)".
TEST_F(Homologacao, RelatorioListaAsLinhasDaSessao) {
    banco.executa(
        "INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC) VALUES (1, 'VELTA ALIMENTOS', '1')");
    banco.executa("INSERT INTO VELTA_FIN.BANCO (CODIGO_BANCO, NOME) VALUES (341, 'BANCO ITAU')");
    banco.executa("INSERT INTO VELTA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, NOME) "
                  "VALUES (1, 341, '0912', 'CENTRO')");
    banco.executa("INSERT INTO VELTA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, "
                  "CODIGO_EMPRESA, NUMERO_CONTA, DIGITO_CONTA, NOME_CONTA_CORRENTE) VALUES (10, 1, 1, '45678', '9', "
                  "'COBRANCA')");
    banco.executa("INSERT INTO VELTA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO) VALUES (3, 'BOLETO')");
    banco.executa("INSERT INTO VELTA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_BANCO) "
                  "VALUES (500, 1, 341)");
    homologa(tituloCompleto());
    auto titulo = tituloCompleto();
    titulo["CARTEIRA"] = Variant("CART-NOVA");
    valida(titulo);
    // Another session's finding is not this session's report.
    banco.executa("INSERT INTO VELTA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO (SEQUENCIAL_CONTA_CORRENTE, "
                  "ID_ESPECIE_COBRANCA, SEQUENCIAL_TITULO_RECEBER, CAMPO_ALTERADO, VALOR_ANTIGO, VALOR_NOVO, SESSAO) "
                  "VALUES (10, 3, 500, 'Multa', 'OUTRA-ANTIGA', 'OUTRA-NOVA', 'sessao-b')");
    const std::string pdf =
        (std::filesystem::path(banco.caminho()).parent_path() / "divergencia_homologacao.pdf").string();
    // The handler is set up before printing because the preview is modal. The export has to happen
    // inside it, while the preview and its document still exist; the click then closes the form
    // and lets printing return.
    ui.onModal("TF_Preview")
        .verify([&](ui::Form& f) { report::exportPdf(static_cast<TF_Preview&>(f).Documento(), pdf); })
        .click("B_Sair");
    F_Rel_DivergenciaHomologacao = ui::make<TF_Rel_DivergenciaHomologacao>();
    F_Rel_DivergenciaHomologacao->Pr_ImprimeDivergenciaHomologacao();
    // After printing, the query must be closed and the preview pointer null, and freeing the form
    // must also reset the global pointer, so nothing is left pointing at a destroyed form.
    EXPECT_FALSE(F_Rel_DivergenciaHomologacao->Q_DivergenciaHomologacaoBoleto->active());
    EXPECT_EQ(F_Rel_DivergenciaHomologacao->F_Preview, nullptr);
    F_Rel_DivergenciaHomologacao->free();
    EXPECT_EQ(F_Rel_DivergenciaHomologacao, nullptr);

    // The -layout option keeps text that is printed side by side on one line, which the searches
    // for joined values such as "341 - BANCO ITAU" need. A nonzero exit ends the test here, before
    // an absent text file is read.
    ASSERT_EQ(io::runProcess("pdftotext", {"-layout", pdf, pdf + ".txt"}), 0);
    const std::string texto = leTexto(pdf + ".txt");
    for (const char* esperado :
         {"Divergências Homologação Boleto", "Empresa:", "(01)VELTA ALIMENTOS", "341 - BANCO ITAU", "0912 - CENTRO",
          "45678-9 - COBRANCA", "3 - BOLETO", "Campo Alterado", "Valor Antigo", "Valor Novo", "Carteira", "carteira",
          "CART-NOVA", "VORTALIX Software", "Usuário:", "Emissão:"})
        EXPECT_NE(texto.find(esperado), std::string::npos) << esperado << "\n" << texto;
    EXPECT_EQ(texto.find("OUTRA-NOVA"), std::string::npos) << texto;
    EXPECT_NE(texto.find(banco.usuario()), std::string::npos);
}

} // namespace

// ---------------------------------------------------------------- the OLE slip component

namespace {

// Only a flag of 1 selects the component; 0 and null both mean no. For the layout, a bank with a
// null column (1) and a bank without a row (3) both give an empty text, so a caller cannot tell
// them apart.
TEST_F(Homologacao, ContaCobreBemXELeiauteHTMLDoBanco) {
    banco.executa("INSERT INTO VELTA_FIN.BANCO (CODIGO_BANCO, NOME, HTML_BOLETO_COBREBEMX) VALUES (1, 'BB', NULL)");
    banco.executa("INSERT INTO VELTA_FIN.BANCO (CODIGO_BANCO, NOME, HTML_BOLETO_COBREBEMX) VALUES (2, 'XB', '<p>')");
    gb::Campos linha{{"UTILIZA_COBREBEMX", Variant(1.0)}, {"CODIGO_BANCO", Variant(1.0)}};
    EXPECT_TRUE(UtilizaCobreBemX(linha));
    linha["UTILIZA_COBREBEMX"] = Variant(0.0);
    EXPECT_FALSE(UtilizaCobreBemX(linha));
    linha["UTILIZA_COBREBEMX"] = Variant();
    EXPECT_FALSE(UtilizaCobreBemX(linha));
    EXPECT_EQ(LayoutHTMLCobreBemX(1), "");
    EXPECT_EQ(LayoutHTMLCobreBemX(2), "<p>");
    EXPECT_EQ(LayoutHTMLCobreBemX(3), "");
}

} // namespace
