// The item screen's override boxes clicked by the user and set from code, the
// PIS/COFINS rates of the item's fiscal class, and the single-base rate
// difference worked out by hand, over fixture invoices.
#include "incoming/header/U_NotasEntradaDetalhe.h"
#include "U_NotasEntradaDetalheItem.h"
#include "framework/U_PesquisaGlobal5.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/errors.h"
#include "framework/ConsultaModulo.h"
#include "incoming/testing/BancoNotas.h"
#include "ui/application.h"

namespace {

// The query adds a constant 0 column to the invoice's own columns.
const char* const SQL_NotaItem =
    "SELECT N.*, 0 LIMINAR_EXCLUIR_ICMS_BASE_PIS FROM VELTA_MAT.NOTA_ENTRADA N "
    "WHERE N.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada";

// Holds the invoice, its items and the screen over them. The tests write fields straight into the
// item dataset and then drive the screen's boxes, edits and exits.
class TributosItem : public incoming::testing::NotasTeste {
public:
    // Two ICMS codes are enough for these tests: 00 with taxation type 1 and 40, exempt, with type
    // 2. The exempt case of the override boxes switches the item to 40.
    TributosItem() {
        const char* situacao =
            "INSERT INTO VELTA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO) "
            "VALUES (:1, :2, :3)";
        banco.executa(situacao, {core::Variant("00"), core::Variant("Tributada integralmente"), core::Variant(1)});
        banco.executa(situacao, {core::Variant("40"), core::Variant("Isenta"), core::Variant(2)});
    }
    // The screen is freed in the destructor's body, before the members it works on, the queries
    // and the data source, are destroyed.
    ~TributosItem() override { fecha(); }

    // The pointer is reset so that closing twice, or before a screen was ever opened, does
    // nothing.
    void fecha() {
        if (tela) tela->free();
        tela = nullptr;
    }
    // The invoice and its items as the header holds them, the first item in
    // edit as AlteraRegistro leaves it, and the screen over them.
    void abre(long long sequencial) {
        // The old screen must go first, as the queries it uses are replaced just below.
        fecha();
        nota = std::make_unique<db::Query>("Q_Nota_Entrada");
        framework::NaConexaoModulo(*nota);
        nota->setSql(SQL_NotaItem);
        nota->paramByName("sequencial_nota_entrada").setValue(core::Variant(double(sequencial)));
        nota->open();
        itens = std::make_unique<db::Query>("Q_Item_Entrada");
        framework::NaConexaoModulo(*itens);
        itens->setSql(SQL_Item_Entrada);
        // Edits stay in the dataset, so a later call for the same invoice starts again from the
        // stored row.
        itens->setCachedUpdates(true);
        itens->paramByName("SEQUENCIAL_NOTA_ENTRADA").setValue(core::Variant(double(sequencial)));
        itens->open();
        fonte = std::make_unique<db::DataSource>();
        fonte->setDataSet(itens.get());
        // The screen gets the items through the data source and the invoice as a query, so both
        // must be open by now.
        tela = ui::make<TF_NotasEntradaDetalheItem>(&ui::application(), fonte.get(), nota.get());
        tela->MainTable = itens.get();
        // The override boxes write their columns only while the item is in edit; without this the
        // tests would see the edits follow but the columns stay.
        itens->edit();
    }
    // A null field reads as 0, so a column that was never written compares equal to an unchecked
    // box.
    double v(const char* campo) const {
        db::Field& f = itens->fieldByName(campo);
        return f.isNull() ? 0.0 : f.asFloat();
    }
    void poe(const char* campo, const core::Variant& valor) { itens->fieldByName(campo).setValue(valor); }
    void sql(const std::string& texto, std::vector<core::Variant> p = {}) { banco.executa(texto, p); }

    std::unique_ptr<db::Query> nota, itens;
    std::unique_ptr<db::DataSource> fonte;
    TF_NotasEntradaDetalheItem* tela = nullptr;
};

using Tela = TF_NotasEntradaDetalheItem;

// ---------------------------------------------------------------- override boxes

// Each case starts with the box in `antes` (set while it can hold a value),
// then puts the item in the case's state, types 12.34 into the value the box
// guards and turns the box over, by the user's click or from code.
TEST_F(TributosItem, CliqueNasCaixasDeSobrescrita) {
    // Boxes and edits are given as member pointers because the screen is built anew for each case,
    // and the table exists before any of them.
    struct Caso {
        const char* nome;
        ui::CheckBox* Tela::*caixa;
        const char* coluna;
        ui::data::DBEdit* Tela::*edicao;
        const char* campo;             // the value typed before the click
        bool antes, depois;            // the box before and as clicked
        bool usuario;                  // the user's click (else a change from code)
        std::function<void(TributosItem&)> estado;
        // expected
        bool marcada, habilitada;
        bool recalcula;                // `campo` rewritten
        const char *aliquota, *base;   // when rewritten: campo = aliquota × base / 100
    };
    // Builds a state step that sets one code column to null, for the cases where a box must not
    // stay marked.
    auto semCodigo = [](const char* c) {
        return [c](TributosItem& t) { t.poe(c, core::Variant()); };
    };
    auto nada = [](TributosItem&) {};
    // Most behaviours come in pairs: the same box released by a click, which recomputes the value,
    // and cleared from code, which keeps it. The other rows cover marks refused for lack of a code
    // or base, the locked box of an exempt code and the ICMS base with its dependent value.
    const Caso casos[] = {
        {"ICMS value released by the user", &Tela::chkLiberadoICMS, "LIBERADO_VALOR_ICMS_NFE", &Tela::DBEdit5,
         "VALOR_ICMS_NFE", true, false, true, nada, false, true, true, "ICMS", "BASE_CALCULO_ICMS"},
        {"ICMS value cleared from code", &Tela::chkLiberadoICMS, "LIBERADO_VALOR_ICMS_NFE", &Tela::DBEdit5,
         "VALOR_ICMS_NFE", true, false, false, nada, false, true, false, nullptr, nullptr},
        {"ICMS value marked by the user", &Tela::chkLiberadoICMS, "LIBERADO_VALOR_ICMS_NFE", &Tela::DBEdit5,
         "VALOR_ICMS_NFE", false, true, true, nada, true, true, false, nullptr, nullptr},
        {"ICMS value without a code unchecks itself", &Tela::chkLiberadoICMS, "LIBERADO_VALOR_ICMS_NFE",
         &Tela::DBEdit5, "VALOR_ICMS_NFE", false, true, true, semCodigo("CODIGO_SITUACAO_TRIBUTARIA"), false, true,
         false, nullptr, nullptr},
        {"ICMS value of an exempt code: the box locks and the value is recomputed", &Tela::chkLiberadoICMS,
         "LIBERADO_VALOR_ICMS_NFE", &Tela::DBEdit5, "VALOR_ICMS_NFE", false, true, true,
         [](TributosItem& t) { t.poe("CODIGO_SITUACAO_TRIBUTARIA", core::Variant("40")); }, false, false, true,
         "ICMS", "BASE_CALCULO_ICMS"},
        {"IPI value released by the user", &Tela::chkLiberadoIPI, "LIBERADO_VALOR_IPI_NFE", &Tela::DBEdit48,
         "VALOR_IPI_NFE", true, false, true, nada, false, true, true, "IPI", "BASE_CALCULO_IPI"},
        {"IPI value cleared from code", &Tela::chkLiberadoIPI, "LIBERADO_VALOR_IPI_NFE", &Tela::DBEdit48,
         "VALOR_IPI_NFE", true, false, false, nada, false, true, false, nullptr, nullptr},
        {"IPI value without a code unchecks itself", &Tela::chkLiberadoIPI, "LIBERADO_VALOR_IPI_NFE", &Tela::DBEdit48,
         "VALOR_IPI_NFE", false, true, true, semCodigo("SITUACAO_TRIBUTARIA_IPI"), false, true, false, nullptr,
         nullptr},
        {"PIS value released by the user", &Tela::chkLiberadoPIS, "LIBERADO_VALOR_PIS_NFE", &Tela::DBEdit56,
         "VALOR_PIS_NFE", true, false, true, nada, false, true, true, "ALIQUOTA_PERCENTUAL_PIS", "BASE_CALCULO_PIS"},
        {"PIS release leaves the COFINS value alone", &Tela::chkLiberadoPIS, "LIBERADO_VALOR_PIS_NFE",
         &Tela::DBEdit56, "VALOR_COFINS_NFE", true, false, true, nada, false, true, false, nullptr, nullptr},
        {"COFINS value released by the user", &Tela::chkLiberadoCOFINS, "LIBERADO_VALOR_COFINS_NFE", &Tela::DBEdit57,
         "VALOR_COFINS_NFE", true, false, true, nada, false, true, true, "ALIQUOTA_PERCENTUAL_COFINS",
         "BASE_CALCULO_COFINS"},
        {"COFINS value without a code unchecks itself", &Tela::chkLiberadoCOFINS, "LIBERADO_VALOR_COFINS_NFE",
         &Tela::DBEdit57, "VALOR_COFINS_NFE", false, true, true, semCodigo("SITUACAO_TRIBUTARIA_PIS"), false, true,
         false, nullptr, nullptr},
        {"ISS value released by the user", &Tela::chkLiberadoISS, "LIBERADO_VALOR_ISS", &Tela::DBEdit60, "VALOR_ISS",
         true, false, true, nada, false, true, true, "ALIQUOTA_ISS", "BASE_CALCULO_ISS"},
        {"ISS value cleared from code", &Tela::chkLiberadoISS, "LIBERADO_VALOR_ISS", &Tela::DBEdit60, "VALOR_ISS",
         true, false, false, nada, false, true, false, nullptr, nullptr},
        {"ISS value with base 0 unchecks itself", &Tela::chkLiberadoISS, "LIBERADO_VALOR_ISS", &Tela::DBEdit60,
         "VALOR_ISS", false, true, true, [](TributosItem& t) { t.poe("BASE_CALCULO_ISS", core::Variant(0.0)); },
         false, true, false, nullptr, nullptr},
        {"relief value marked by the user", &Tela::chkLiberadaValorDesoneracao, "LIBERA_VALOR_DESONERACAO",
         &Tela::DBEdit26, "VALOR_DESONERACAO", false, true, true, nada, true, true, false, nullptr, nullptr},
        {"relief value without an ICMS code unchecks itself", &Tela::chkLiberadaValorDesoneracao,
         "LIBERA_VALOR_DESONERACAO", &Tela::DBEdit26, "VALOR_DESONERACAO", false, true, true,
         semCodigo("CODIGO_SITUACAO_TRIBUTARIA"), false, true, false, nullptr, nullptr},
        {"ICMS base marked by the user: the value follows the typed base", &Tela::chkLiberadaBaseICMS,
         "TRIBUTACAO_ALTERADA_MANUAL", &Tela::DBEdit4, "VALOR_ICMS_NFE", false, true, true,
         [](TributosItem& t) { t.poe("BASE_CALCULO_ICMS", core::Variant(500.0)); }, true, true, true, "ICMS",
         "BASE_CALCULO_ICMS"},
        {"ICMS base released by the user is recomputed", &Tela::chkLiberadaBaseICMS, "TRIBUTACAO_ALTERADA_MANUAL",
         &Tela::DBEdit4, "BASE_CALCULO_ICMS", true, false, true, nada, false, true, true, nullptr, nullptr},
        {"ICMS base cleared from code is kept", &Tela::chkLiberadaBaseICMS, "TRIBUTACAO_ALTERADA_MANUAL",
         &Tela::DBEdit4, "BASE_CALCULO_ICMS", true, false, false, nada, false, true, false, nullptr, nullptr},
    };
    // One invoice serves all cases, since opening the screen reloads its item each time.
    const auto n = fx.nota({});
    ui.onMessageContaining("").always();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        abre(n.sequencial);
        // IPI and ISS need a code or base and a rate of their own. They give 100 × 10 % = 10 and
        // 100 × 5 % = 5, both different from the typed 12.34, so a recomputation cannot go
        // unnoticed.
        poe("SITUACAO_TRIBUTARIA_IPI", core::Variant("00"));
        poe("IPI", core::Variant(10.0));
        poe("BASE_CALCULO_IPI", core::Variant(100.0));
        poe("BASE_CALCULO_ISS", core::Variant(100.0));
        poe("ALIQUOTA_ISS", core::Variant(5.0));
        ui::CheckBox* caixa = (*tela).*c.caixa;
        // The starting state is set while the focus is elsewhere, so it counts as a change from
        // code.
        caixa->setChecked(c.antes);
        // If the box refused the starting state, the rest of the case would prove nothing, so the
        // test stops here.
        ASSERT_EQ(caixa->checked(), c.antes);
        if (c.estado) c.estado(*this);
        // Typed last, after the box and the state steps, so that only the final change of the box
        // can overwrite it.
        poe(c.campo, core::Variant(12.34));
        // Focus is what SobrescritaClick takes for a user's click; the cases from code leave it
        // where it was.
        if (c.usuario) tela->setActiveControl(caixa);
        caixa->setChecked(c.depois);

        EXPECT_EQ(caixa->checked(), c.marcada);
        EXPECT_EQ(caixa->enabled(), c.habilitada);
        // The column must agree with the box's final state, not with the click: a box that
        // unchecks itself must also leave 0 behind.
        EXPECT_EQ(v(c.coluna), c.marcada ? 1.0 : 0.0);
        // An edit is writable exactly when its box ends up marked, whatever its kind.
        EXPECT_EQ(((*tela).*c.edicao)->readOnly(), !c.marcada);
        if (!c.recalcula) {
            // The marker value survives only if no recomputation reached the field.
            EXPECT_DOUBLE_EQ(v(c.campo), 12.34);
        } else {
            EXPECT_NE(v(c.campo), 12.34);
            // Where the case names a rate and a base, the new value must be their product; for IPI
            // that is 10 × 100 / 100 = 10. The released ICMS base names neither, so only a change
            // from 12.34 is checked.
            if (c.aliquota) {
                EXPECT_NEAR(v(c.campo), v(c.aliquota) * v(c.base) / 100, 1e-9);
            }
        }
    }
}

// Marking the ICMS base clears the ICMS value override; releasing it has
// the PIS/COFINS bases recomputed, but not a PIS value its own box holds.
TEST_F(TributosItem, CaixaDaBaseDoIcmsEAsOutrasCaixas) {
    const auto n = fx.nota({});
    ui.onMessageContaining("").always();
    abre(n.sequencial);
    // Marked from code, with the focus elsewhere, so that the base box has something to clear.
    tela->chkLiberadoICMS->setChecked(true);
    tela->setActiveControl(tela->chkLiberadaBaseICMS);
    // The click on the base box clears the ICMS value box through its own handling, which is why
    // the column is checked as well as the box.
    tela->chkLiberadaBaseICMS->setChecked(true);
    EXPECT_FALSE(tela->chkLiberadoICMS->checked());
    EXPECT_EQ(v("LIBERADO_VALOR_ICMS_NFE"), 0.0);

    // The focus leaves the base box so that marking PIS counts as a change from code and
    // recomputes nothing.
    tela->setActiveControl(tela->DBEdit_QtdeCompra);
    tela->chkLiberadoPIS->setChecked(true);
    // Three markers are planted: a PIS value protected by its box, a base of 1 that must be
    // replaced, and a COFINS value with no protection.
    poe("VALOR_PIS_NFE", core::Variant(12.34));
    poe("BASE_CALCULO_PIS", core::Variant(1.0));
    poe("VALOR_COFINS_NFE", core::Variant(12.34));
    tela->setActiveControl(tela->chkLiberadaBaseICMS);
    tela->chkLiberadaBaseICMS->setChecked(false);
    EXPECT_DOUBLE_EQ(v("VALOR_PIS_NFE"), 12.34) << "held by its own box";
    // The box protects the value only; the base behind it is still recomputed.
    EXPECT_NE(v("BASE_CALCULO_PIS"), 1.0);
    // The COFINS box was never marked, so its 12.34 gives way to rate times base.
    EXPECT_NEAR(v("VALOR_COFINS_NFE"), v("ALIQUOTA_PERCENTUAL_COFINS") * v("BASE_CALCULO_COFINS") / 100, 1e-9);
}

// A release from an exit clears a marked box without recomputing in the box's
// handling: the exit's own recomputation follows with its flags.
TEST_F(TributosItem, LiberacaoPorUmaSaidaNaoRecalculaNaCaixa) {
    const auto n = fx.nota({});
    ui.onMessageContaining("").always();
    abre(n.sequencial);
    tela->chkLiberadoICMS->setChecked(true);
    poe("VALOR_ICMS_NFE", core::Variant(12.34));
    // The focus sits on the rate edit, as it does when that edit is being left, so the box's
    // handling does not see a click.
    tela->setActiveControl(tela->DBEdit18);
    tela->LiberaSobrescrita(tela->chkLiberadoICMS);
    EXPECT_FALSE(tela->chkLiberadoICMS->checked());
    // The box is already clear here but the value is still the typed one; only the exit below
    // replaces it.
    EXPECT_DOUBLE_EQ(v("VALOR_ICMS_NFE"), 12.34);
    // The old rate is set equal to the current one, so the exit sees no change of rate and the
    // recomputation comes from the released box.
    tela->aliq_Old = v("ICMS");
    tela->DBEdit18Exit(tela->DBEdit18);
    EXPECT_NEAR(v("VALOR_ICMS_NFE"), v("ICMS") * v("BASE_CALCULO_ICMS") / 100, 1e-9);
}

// ---------------------------------------------------------------- PIS/COFINS rates of the fiscal class

TEST_F(TributosItem, AliquotasPisCofinsPelaClasseFiscalEPeloTipoDePessoa) {
    using suitedb::testing::RegraPisCofins;
    // The first two rules share CFOP and code and differ only in the kind of person, so the rates
    // tell which table was read. The rule for code 51 is under CFOP 2102, so an item with CFOP
    // 1102 must not find it.
    const std::vector<RegraPisCofins> regras = {
        {.pessoaFisica = false, .cfop = 1102, .situacao = "50", .aliquotaPis = 1.2, .aliquotaCofins = 5.5},
        {.pessoaFisica = true, .cfop = 1102, .situacao = "50", .aliquotaPis = 0.9, .aliquotaCofins = 4.1},
        {.pessoaFisica = false, .cfop = 1102, .situacao = "73", .aliquotaPis = 0, .aliquotaCofins = 0},
        {.pessoaFisica = false, .cfop = 2102, .situacao = "51", .aliquotaPis = 2.1, .aliquotaCofins = 9.6},
    };
    // A case names the company's regime, the supplier's kind of person, the code before and after,
    // and what the exit should leave in the rates and crediting boxes.
    struct Caso {
        const char* nome;
        bool comClasse;
        bool pessoaFisica;
        int incidencia;        // the company's regime: 1 non-cumulative
        const char *de, *para;
        double pis, cofins;    // the rates after the exit
        bool credita;
    };
    // The first two rows take their rates from the class. The rows without a matching rule fall
    // back on the rates of the code: 1.65 and 7.6 under the non-cumulative regime, 0.65 and 3
    // under the cumulative one. The last has a rule with 1.2 and 5.5, but its unchanged code keeps
    // 3 and 4.
    const Caso casos[] = {
        {"legal person: the class's rule", true, false, 1, "70", "50", 1.2, 5.5, true},
        {"natural person: the natural-person rule", true, true, 1, "70", "50", 0.9, 4.1, true},
        // A zero-rate code zeroes the rates; left unchanged, its rule decides
        // the crediting boxes (a changed code's recomputation sets them again).
        {"rule of a code that does not enter the cost", true, false, 1, "73", "73", 0, 0, false},
        {"no rule for the item's CFOP: the code's non-cumulative rates", true, false, 1, "70", "51", 1.65, 7.6, true},
        {"no class for the NCM: the code's cumulative rates", false, false, 2, "70", "50", 0.65, 3, true},
        {"code unchanged: the typed rates stay", true, false, 1, "50", "50", 3, 4, true},
    };
    ui.onMessageContaining("").always();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The rules go before the classes they belong to, and each case starts with no class at
        // all, so that the one without a class is not served by an earlier case.
        sql("DELETE FROM VELTA_FIS.CLASSIFICACAO_FISCAL_PC");
        sql("DELETE FROM VELTA_FIS.CLASSIFICACAO_FISCAL_PC_FISICA");
        sql("DELETE FROM VELTA_FIS.CLASSIFICACAO_FISCAL");
        // The class is stored with dots while the item below holds plain digits, so a match also
        // proves that punctuation is ignored.
        if (c.comClasse) fx.classificacaoFiscal({.ncm = "8481.80.99", .regras = regras});
        // The company's regime matters to the cases that fall back on the code's own rates.
        sql("UPDATE VELTA_FIS.EMPRESA SET INCIDENCIA_TRIB_PIS_COFINS = :1 WHERE CODIGO_EMPRESA = :2",
            {core::Variant(c.incidencia), core::Variant(empresa)});
        // Each case gets a new supplier, because the kind of person is read from the supplier's
        // entity and decides the rule table.
        const long long fornecedor = fx.fornecedor({.pessoaFisica = c.pessoaFisica});
        const auto n = fx.nota({.fornecedor = fornecedor});
        // Changed in the database before the screen opens, so the item is loaded with the CFOP and
        // NCM that the search uses.
        sql("UPDATE VELTA_MAT.ITEM_ENTRADA SET CODIGO_NATUREZA_OPERACAO = 1102, NCM = '84818099' "
            "WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
            {core::Variant(n.sequencial)});
        abre(n.sequencial);
        // Rates of 3 and 4 stand for typed ones. No rule has this pair, so finding them after the
        // exit means they were left alone.
        poe("ALIQUOTA_PERCENTUAL_PIS", core::Variant(3.0));
        poe("ALIQUOTA_PERCENTUAL_COFINS", core::Variant(4.0));
        poe("SITUACAO_TRIBUTARIA_PIS", core::Variant(std::string(c.para)));
        // The earlier code is set by hand instead of entering the edit; the exit compares it with
        // the column to decide whether the code changed.
        tela->sit_trib_pis_cofins_old = c.de;
        tela->DBEdit51Exit(tela->DBEdit51);
        EXPECT_DOUBLE_EQ(v("ALIQUOTA_PERCENTUAL_PIS"), c.pis);
        EXPECT_DOUBLE_EQ(v("ALIQUOTA_PERCENTUAL_COFINS"), c.cofins);
        // The values must follow the final rates, including the typed ones of the unchanged code:
        // with 3 and 4 they are 3 % and 4 % of their bases.
        EXPECT_NEAR(v("VALOR_PIS_NFE"), c.pis * v("BASE_CALCULO_PIS") / 100, 1e-9);
        EXPECT_NEAR(v("VALOR_COFINS_NFE"), c.cofins * v("BASE_CALCULO_COFINS") / 100, 1e-9);
        EXPECT_EQ(tela->cbPis->checked(), c.credita);
        EXPECT_EQ(tela->cbCofins->checked(), c.credita);
        // The crediting boxes are locked whether the answer came from a rule or from the code.
        EXPECT_FALSE(tela->cbPis->enabled());
    }
}

// ---------------------------------------------------------------- single-base rate difference

// The supplier's form "U": the base of the difference is the ICMS base and
// its value the base times the rate difference; on the page "DIFAL" the
// value is split by the share, a destination reduction recomputes it from
// the reduced base and the fund is taken on the base before reduction.
TEST_F(TributosItem, DiferencialDeBaseUnicaCalculadoAMao) {
    const long long fornecedor = fx.fornecedor({.formaCalculoDifal = "U"});
    const auto n = fx.nota({.fornecedor = fornecedor});
    ui.onMessageContaining("").always();
    abre(n.sequencial);

    // A case gives the ICMS base, whether the base of the difference is released, the base typed
    // by the user, and the expected base and value.
    struct Grupo {
        const char* nome;
        double bc;
        bool liberada;
        double baseTypada;
        double base, valor;
    };
    // 1000 × 6 % = 60; 1234.56 × 6 % = 74.0736 → 74.07; a released base of 900 gives 54.
    for (const Grupo& g : {Grupo{"computed base", 1000, false, 0, 1000, 60},
                           Grupo{"base with cents", 1234.56, false, 0, 1234.56, 74.07},
                           Grupo{"released base", 1000, true, 900, 900, 54}}) {
        SCOPED_TRACE(g.nome);
        // Merchandise value and ICMS base are set to the same amount in every group.
        poe("VALOR_MERCADORIA", core::Variant(g.bc));
        poe("BASE_CALCULO_ICMS", core::Variant(g.bc));
        poe("ALIQUOTA_ESTADO_ORIGEM", core::Variant(12.0));
        poe("ALIQUOTA_ICMS_INTERNO", core::Variant(18.0));
        poe("DIFERENCIAL_ALIQUOTA", core::Variant(6.0));
        // The typed base counts only when released: 900 is kept in the last group, while the 0 of
        // the other two is replaced by the ICMS base.
        poe("BASE_DIFERENCIAL_ALIQUOTA", core::Variant(g.baseTypada));
        // This box has no override kind, so changing it only writes its column and opens or closes
        // its edit. The calculation has to be called separately.
        tela->chkliberadifaliq->setChecked(g.liberada);
        tela->CalculaDiferencialAliquotaItem();
        EXPECT_EQ(itens->fieldByName("FORMA_CALCULO_DIFAL").asString(), "U");
        EXPECT_NEAR(v("BASE_DIFERENCIAL_ALIQUOTA"), g.base, 1e-9);
        EXPECT_NEAR(v("VALOR_DIFERENCIAL_ALIQUOTA"), g.valor, 1e-9);
    }

    // The page's case adds the destination's share, the reduction and the fund's percentage, and
    // expects the base, the two parts of the value and the fund.
    struct Pagina {
        const char* nome;
        double bc, partilha, reducao, pobreza;
        double base, destino, inicio, fundo;
    };
    // IO = 12 % of BC. With reduction 10 %: r = 900, V = 18 % × 900 − 120 = 42.
    // BC 1234.56: V = 74.07, 60 % = 44.442 → 44.44, 40 % = 29.628 → 29.63.
    const Pagina paginas[] = {
        {"full share", 1000, 100, 0, 0, 1000, 60, 0, 0},
        {"share 60", 1000, 60, 0, 0, 1000, 36, 24, 0},
        {"share 60 with cents", 1234.56, 60, 0, 0, 1234.56, 44.44, 29.63, 0},
        {"destination reduction 10", 1000, 100, 10, 0, 1000, 42, 0, 0},
        {"fund 2 on the base before reduction", 1000, 100, 10, 2, 1000, 42, 0, 20},
    };
    for (const Pagina& p : paginas) {
        SCOPED_TRACE(p.nome);
        poe("VALOR_MERCADORIA", core::Variant(p.bc));
        poe("BASE_CALCULO_ICMS", core::Variant(p.bc));
        poe("DIFAL_ALIQUOTA_ICMS_DESTINO", core::Variant(18.0));
        poe("DIFAL_ALIQUOTA_INTERESTADUAL", core::Variant(12.0));
        poe("DIFAL_PERCENTUAL_PARTILHA", core::Variant(p.partilha));
        poe("DIFAL_ALIQUOTA_REDUCAO_DESTINO", core::Variant(p.reducao));
        poe("DIFAL_PERCENTUAL_POBREZA", core::Variant(p.pobreza));
        // The results are cleared before each click. Two neighbouring cases expect the same 42,
        // which a leftover from the first would otherwise satisfy in the second.
        for (const char* c : {"DIFAL_VALOR_ICMS_INICIO", "DIFAL_VALOR_ICMS_DESTINO", "DIFAL_VALOR_COMBATE_POBREZA"})
            poe(c, core::Variant(0.0));
        // The click goes through the page's own button, so its wiring is tested along with the
        // calculation.
        tela->btnCalculoDifal->click();
        EXPECT_NEAR(v("DIFAL_BASE_ICMS_DESTINO"), p.base, 1e-9);
        EXPECT_NEAR(v("DIFAL_VALOR_ICMS_DESTINO"), p.destino, 1e-9);
        EXPECT_NEAR(v("DIFAL_VALOR_ICMS_INICIO"), p.inicio, 1e-9);
        EXPECT_NEAR(v("DIFAL_VALOR_COMBATE_POBREZA"), p.fundo, 1e-9);
    }
}

// ---------------------------------------------------------------- PIS/COFINS bases and rates

// Both value boxes start marked with 12.34 typed; the edit is entered, given
// a value and left.
TEST_F(TributosItem, EdicoesDePisCofinsLiberamERecalculam) {
    // A case names the edit, the column it holds, the new value and which of the two override
    // boxes must be released by leaving it.
    struct Caso {
        const char* nome;
        ui::data::DBEdit* Tela::*edicao;
        const char* campo;
        double novo;          // 0: left as it was
        bool pisSolto, cofinsSolto;
    };
    // The base is shared, so changing it releases both boxes; a rate releases only its own. The
    // unchanged rows show that merely passing through an edit releases nothing.
    const Caso casos[] = {
        {"PIS base changed releases both", &Tela::DBEdit52, "BASE_CALCULO_PIS", 200, true, true},
        {"PIS base unchanged keeps both", &Tela::DBEdit52, "BASE_CALCULO_PIS", 0, false, false},
        {"PIS rate changed releases the PIS value", &Tela::DBEdit53, "ALIQUOTA_PERCENTUAL_PIS", 2, true, false},
        {"COFINS rate changed releases the COFINS value", &Tela::DBEdit54, "ALIQUOTA_PERCENTUAL_COFINS", 9, false,
         true},
        {"COFINS rate unchanged keeps it", &Tela::DBEdit54, "ALIQUOTA_PERCENTUAL_COFINS", 0, false, false},
    };
    const auto n = fx.nota({});
    ui.onMessageContaining("").always();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        abre(n.sequencial);
        // Marked from code, so nothing is recomputed; the values are typed afterwards and stay at
        // 12.34 until an exit replaces them.
        tela->chkLiberadoPIS->setChecked(true);
        tela->chkLiberadoCOFINS->setChecked(true);
        poe("VALOR_PIS_NFE", core::Variant(12.34));
        poe("VALOR_COFINS_NFE", core::Variant(12.34));
        // The crediting box is put in the opposite state, unchecked and enabled, so the final
        // checks pass only if the exit set it again.
        tela->cbPis->setChecked(false);
        tela->cbPis->setEnabled(true);
        ui::data::DBEdit* e = (*tela).*c.edicao;
        // Entering the edit stores the present value as the old one. It must happen before the new
        // value is written, or the exit would find no difference.
        e->OnEnter(e);
        if (c.novo != 0) poe(c.campo, core::Variant(c.novo));
        e->OnExit(e);
        EXPECT_EQ(tela->chkLiberadoPIS->checked(), !c.pisSolto);
        EXPECT_EQ(tela->chkLiberadoCOFINS->checked(), !c.cofinsSolto);
        // A released value must equal rate times base after the exit, while one whose box stayed
        // marked must still be exactly 12.34.
        if (c.pisSolto)
            EXPECT_NEAR(v("VALOR_PIS_NFE"), v("ALIQUOTA_PERCENTUAL_PIS") * v("BASE_CALCULO_PIS") / 100, 1e-9);
        else
            EXPECT_DOUBLE_EQ(v("VALOR_PIS_NFE"), 12.34);
        if (c.cofinsSolto)
            EXPECT_NEAR(v("VALOR_COFINS_NFE"), v("ALIQUOTA_PERCENTUAL_COFINS") * v("BASE_CALCULO_COFINS") / 100,
                        1e-9);
        else
            EXPECT_DOUBLE_EQ(v("VALOR_COFINS_NFE"), 12.34);
        // Code 50 is taxed and enters the average cost.
        EXPECT_TRUE(tela->cbPis->checked());
        // The crediting boxes are refreshed at the end of each exit, so this holds for the
        // unchanged rows too.
        EXPECT_FALSE(tela->cbPis->enabled());
    }
}

// ---------------------------------------------------------------- highlighted ICMS

// Under a taxed ICMS code the highlighted ICMS follows the ICMS value, typed
// or recomputed; under an untaxed one it keeps what the user typed.
TEST_F(TributosItem, IcmsDestacadoAcompanhaOValorDoIcms) {
    const auto n = fx.nota({});
    ui.onMessageContaining("").always();
    // Type 1 is the taxed case and type 2 the untaxed one; the same steps run under both.
    for (const int tipo : {1, 2}) {
        SCOPED_TRACE(tipo);
        abre(n.sequencial);
        // The type is set directly on the screen, so the item's code can stay as the fixture made
        // it.
        tela->V_CodigoTipoTributacao = tipo;
        // The two fields start from different numbers, 5 and 33, so a copy between them shows.
        poe("VALOR_ICMS_DESTACADO_NFE", core::Variant(5.0));
        // No recomputation is running here, so a copy, where the type allows one, is made as soon
        // as the value is written.
        poe("VALOR_ICMS_NFE", core::Variant(33.0));
        EXPECT_DOUBLE_EQ(v("VALOR_ICMS_DESTACADO_NFE"), tipo == 1 ? 33.0 : 5.0) << "typed";
        // The old rate is taken before the new one is written, so the exit sees a change to 7 and
        // recomputes the ICMS value.
        tela->aliq_Old = v("ICMS");
        poe("ICMS", core::Variant(7.0));
        tela->DBEdit18Exit(tela->DBEdit18);
        EXPECT_NEAR(v("VALOR_ICMS_NFE"), 7 * v("BASE_CALCULO_ICMS") / 100, 1e-9);
        // During the recomputation the copy is put off, so under type 1 this also checks that it
        // is made by the end, with the final value. Under type 2 the typed 5 must still be there.
        EXPECT_DOUBLE_EQ(v("VALOR_ICMS_DESTACADO_NFE"), tipo == 1 ? v("VALOR_ICMS_NFE") : 5.0) << "recomputed";
    }
}

// The PIS/COFINS code search lists the incoming codes by code and hands back
// the code itself.
TEST_F(TributosItem, PesquisaDoCodigoPisCofins) {
    const auto n = fx.nota({});
    ui.onMessageContaining("").always();
    abre(n.sequencial);
    // The code is cleared first, so the one found at the end can only have come from the search.
    poe("SITUACAO_TRIBUTARIA_PIS", core::Variant());
    // The answer to the modal form is prepared before the button is clicked, because the form
    // opens and closes within that click.
    ui.onModal("F_PesquisaGlobal5")
        .verify([&](ui::Form& f) {
            db::Query& q = *static_cast<TF_PesquisaGlobal5&>(f).Query1;
            std::string anterior;
            int linhas = 0;
            for (q.first(); !q.eof(); q.next(), ++linhas) {
                const std::string codigo = q.field(0).asString();
                // Strictly ascending codes prove the order and also rule out a code listed twice.
                EXPECT_LT(anterior, codigo);
                anterior = codigo;
            }
            // The count against the table shows that the list has as many rows as there are
            // incoming codes, those with operation E.
            EXPECT_EQ(linhas, banco.conta("SELECT COUNT(*) FROM VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS "
                                          "WHERE OPERACAO = 'E'"));
            // The loop has no body: it leaves the query on the row with code 70, which is the row
            // the OK button then takes.
            for (q.first(); !q.eof() && q.field(0).asString() != "70"; q.next()) {
            }
        })
        .click("B_OK");
    tela->b_sit_pis_cofins->click();
    EXPECT_EQ(itens->fieldByName("SITUACAO_TRIBUTARIA_PIS").asString(), "70");
    // Choosing a code must also bring its description into the item.
    EXPECT_FALSE(itens->fieldByName("DESCRICAO_SITUACAO_PIS_COFINS").asString().empty());
}

} // namespace
