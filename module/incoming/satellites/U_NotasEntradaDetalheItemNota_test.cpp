// The description-item screen on a producer note's row of the header's
// dataset: totals, tax values and enabling by code, searches, and the save
// through the header's cached updates.
#include "U_NotasEntradaDetalheItemNota.h"
#include "framework/U_PesquisaGlobal5.h"

#include <cmath>
#include <stdexcept>

#include "core/errors.h"
#include "db/field.h"
#include "framework/testing/RoboTelas.h"
#include "incoming/testing/SatelitesTeste.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

using incoming::testing::SatelitesTeste;

// Defaults describe a row worth 10 × 100 = 1000 with zero rates, so a test names just the fields
// that matter to it and percentages can be checked by eye.
struct Descricao {
    std::string unidade = "UN";
    double quantidade = 10, peso = 0, valorUnitario = 100;
    std::string icms = "00", ipi = "00", pis = "50";
    double aliquotaIcms = 0, diferido = 0, aliquotaIpi = 0, aliquotaPis = 0, aliquotaCofins = 0;
};

// Each test works on a fresh producer note whose header form, `dono`, owns the item dataset. The
// order is fixed: `item` inserts a row and positions the header on it, then `abre` opens the
// screen on that current row. Hooks and permissions on `tela` are set before `abre`, because the
// call does not return until the screen has closed.
class ItemNota : public SatelitesTeste {
protected:
    void SetUp() override {
        // The second argument decides what the code test sees: codes registered with 1 keep the
        // ICMS rate enabled, those with 2 or 3 disable it. The extra 1 on code 51 goes with the
        // deferred share being enabled.
        situacaoIcms("00", 1);
        situacaoIcms("51", 1, 1);
        situacaoIcms("40", 2);
        situacaoIcms("90", 3);
        nota = fx.nota({.situacao = "A", .origem = "F", .itens = {}, .tributacao = false});
        tela = ui::make<TF_NotasEntradaDetalheItemNota>(&ui::application(), dono.DS_ItemNotaServico);
        tela->usuario_autorizado_alterar_notas = true;
        // Most scripts leave edited rows through Sair. Answering No to the save question lets the
        // screen close without writing, so what reaches the table comes from an explicit B_Grava.
        ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
    }
    // The screen is created with the application as owner, not the fixture, so it is freed here
    // before the next test builds its own.
    void TearDown() override { tela->free(); }

    // Inserts one item directly in the table and leaves the header positioned on it. The COFINS
    // code and the tax value columns are not filled, which lets the save tests tell what the
    // screen itself wrote.
    long long item(const Descricao& d) {
        const long long id = banco.valor("SELECT VELTA_PEC.SQ_ITEM_DESCRICAO_NOTA.NEXTVAL FROM DUAL").toInt64();
        banco.executa(
            "INSERT INTO VELTA_PEC.ITEM_DESCRICAO_NOTA (ID_ITEM_DESCRICAO_NOTA, SEQUENCIAL_NOTA_ENTRADA, ID_ITEM_NOTA, "
            "DESCRICAO, CODIGO_UNIDADE_MEDIDA, QUANTIDADE, PESO, VALOR_UNITARIO, CODIGO_SITUACAO_TRIBUTARIA, "
            "ALIQUOTA_ICMS, ICMS_DIFERIDO, SITUACAO_TRIBUTARIA_IPI, ALIQUOTA_IPI, SITUACAO_TRIBUTARIA_PIS, "
            "ALIQUOTA_PERCENTUAL_PIS, ALIQUOTA_PERCENTUAL_COFINS, CODIGO_NATUREZA_OPERACAO) "
            "VALUES (:1, :2, :3, 'BOI GORDO', :4, :5, :6, :7, :8, :9, :10, :11, :12, :13, :14, :15, 1101)",
            {core::Variant(id), core::Variant(nota.sequencial), core::Variant(itemNfe()), core::Variant(d.unidade),
             core::Variant(d.quantidade), core::Variant(d.peso), core::Variant(d.valorUnitario), core::Variant(d.icms),
             core::Variant(d.aliquotaIcms), core::Variant(d.diferido), core::Variant(d.ipi),
             core::Variant(d.aliquotaIpi), core::Variant(d.pis), core::Variant(d.aliquotaPis),
             core::Variant(d.aliquotaCofins)});
        // The header is opened after the insert so that its dataset contains the new row. The
        // locate then matters because the screen edits whatever row is current.
        dono.abre(nota.sequencial);
        dono.Q_ItemNotaServico->locate("ID_ITEM_DESCRICAO_NOTA", core::Variant(double(id)));
        return id;
    }
    // Reads the pending value in the header's dataset, not the table, so edits show here before
    // any save.
    double campo(const char* nome) { return dono.Q_ItemNotaServico->fieldByName(nome).asFloat(); }
    // Changes the field without going through an edit, so no exit step runs; the caller has to
    // invoke it. Empty text becomes null instead of an empty string.
    void poe(const char* nome, const std::string& valor) {
        db::Field& f = dono.Q_ItemNotaServico->fieldByName(nome);
        if (valor.empty())
            f.clear();
        else
            f.setAsString(valor);
    }
    // Opens the screen on the row and runs `passos` while it shows; closes with Sair.
    void abre(const std::function<void(ui::testing::FormScript&)>& passos) {
        // The script has to be registered and filled before the screen opens, since AlteraRegistro
        // blocks while it is shown. The lambdas given to the script therefore run after `passos`
        // has returned and must not refer to its local variables.
        auto& script = ui.onModal("F_NotasEntradaDetalheItemNota");
        passos(script);
        db::Query* q = dono.Q_ItemNotaServico;
        tela->AlteraRegistro(q);
    }

    suitedb::testing::NotaCriada nota;
    TF_NotasEntradaDetalheItemNota* tela = nullptr;
};

// Quantity 7, weight 4 and price 3 are all different, so the total reveals which factor was used:
// 3 × 10 = 30 from the new weight, 3 × 7 = 21 from the quantity, 3 × 4 = 12 from the original
// weight.
TEST_F(ItemNota, TotalFollowsWeightOnlyForExactlyKG) {
    struct Caso {
        std::string unidade;
        std::string novoPeso;
        double total;
    } casos[] = {
        {"KG", "10", 30.0},   // 3 × weight 10, whatever the quantity
        {"kg", "10", 21.0},   // lower case follows the quantity (7)
        {"UN", "10", 21.0},
        {"KG", "", 3.0 * 4},  // nothing changed: the total stays as the dataset computed it
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.unidade + " " + c.novoPeso);
        item({.unidade = c.unidade, .quantidade = 7, .peso = 4, .valorUnitario = 3, .ipi = "03"});
        abre([&](ui::testing::FormScript& s) {
            s.run([&](ui::Form&) {
                if (!c.novoPeso.empty()) poe("PESO", c.novoPeso);
                // The exit step is called by hand because the field was changed without moving the
                // focus. The weight edit is passed as sender since this handler also serves its
                // exit.
                tela->DBEdit3Exit(tela->DBEdit4);
            });
            s.verify([&](ui::Form&) {
                const double esperado = c.novoPeso.empty() && c.unidade != "KG" ? 21.0 : c.total;
                EXPECT_DOUBLE_EQ(campo("VALOR_TOTAL"), esperado);
            });
            s.click("B_Sair");
        });
    }
}

// The item is worth 1000. At 18% the tax is 180, and deferring 40% of it leaves 180 × 0.60 = 108;
// a 100% deferral leaves nothing. Code 51 is needed because the deferred share is disabled for the
// other codes registered here.
TEST_F(ItemNota, IcmsValueByRateAndDeferredShare) {
    struct Caso {
        std::string aliquota, diferido;
        double valor;
    } casos[] = {{"18", "40", 108.0}, {"18", "0", 180.0}, {"12", "100", 0.0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        item({.quantidade = 10, .valorUnitario = 100, .icms = "51", .ipi = "03"});
        abre([&](ui::testing::FormScript& s) {
            s.setText("DBEdit6", c.aliquota).setText("Edt_IcmsDiferido", c.diferido);
            s.focus("DBEdit7");  // leaving the deferred share computes the value
            s.verify([&](ui::Form&) { EXPECT_NEAR(campo("VALOR_ICMS_NFE"), c.valor, 1e-9); });
            s.click("B_Sair");
        });
    }
}

// The row starts with both the rate (18) and the deferred share (20) filled, so a zero afterwards
// can only come from the code's exit step. Code 00 clears just the share, 51 keeps both, 40 and 90
// clear both.
TEST_F(ItemNota, IcmsCodeEnablesAndZeroesItsEdits) {
    struct Caso {
        std::string codigo;
        bool aliquota, diferido;
    } casos[] = {{"00", true, false}, {"51", true, true}, {"40", false, false}, {"90", false, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        item({.icms = "51", .ipi = "03", .aliquotaIcms = 18, .diferido = 20});
        abre([&](ui::testing::FormScript& s) {
            // Moving the focus away from the code edit is what triggers its exit step; setting the
            // text alone would not test the enabling.
            s.setText("DBEdit9", c.codigo).focus("DBEdit6");
            s.verify([&](ui::Form&) {
                EXPECT_EQ(tela->DBEdit6->enabled(), c.aliquota);
                EXPECT_EQ(tela->dbeValorIcms->enabled(), c.aliquota);
                EXPECT_EQ(tela->Edt_IcmsDiferido->enabled(), c.diferido);
                // Disabling an edit also zeroes its field, so a rate that the user can no longer
                // see as editable does not stay in the row.
                EXPECT_DOUBLE_EQ(campo("ALIQUOTA_ICMS"), c.aliquota ? 18.0 : 0.0);
                EXPECT_DOUBLE_EQ(campo("ICMS_DIFERIDO"), c.diferido ? 20.0 : 0.0);
            });
            s.click("B_Sair");
        });
    }
}

// Covers both directions on one row: 12% of 1000 gives 120, then switching to code 02 must disable
// the rate and take the rate and the value already computed back to zero.
TEST_F(ItemNota, IpiValueAndUntaxedCode) {
    item({.quantidade = 10, .valorUnitario = 100, .ipi = "00", .aliquotaIpi = 5});
    abre([&](ui::testing::FormScript& s) {
        // The tab is chosen first because the IPI edits sit on that sheet. The rate starts at 5,
        // so typing 12 is a real change.
        s.choose("pcTrbutacao", "IPI").setText("DBEdit8", "12").focus("dbeValorIpi");
        s.verify([&](ui::Form&) {
            EXPECT_DOUBLE_EQ(campo("VALOR_IPI"), 120.0);
            EXPECT_TRUE(tela->DBEdit8->enabled());
        });
        s.setText("DBEdit10", "02").focus("DBEdit8");
        s.verify([&](ui::Form&) {
            EXPECT_FALSE(tela->DBEdit8->enabled());
            EXPECT_DOUBLE_EQ(campo("ALIQUOTA_IPI"), 0.0);
            EXPECT_DOUBLE_EQ(campo("VALOR_IPI"), 0.0);
        });
        s.click("B_Sair");
    });
}

// Opening the screen runs the code steps in sequence, and a bad IPI code interrupts them. PIS code
// 70 with a rate of 1.65 works as a marker: had the PIS/COFINS step run, the rate would be zero.
TEST_F(ItemNota, InvalidIpiCodeStopsTheOpening) {
    item({.ipi = "77", .pis = "70", .aliquotaPis = 1.65});
    ui.onMessage("Situação Tributária do IPI inválida!").answer(ui::mrOk);
    abre([&](ui::testing::FormScript& s) {
        s.verify([&](ui::Form&) {
            // The PIS/COFINS step did not run: the exempt code has not zeroed the rate.
            EXPECT_DOUBLE_EQ(campo("ALIQUOTA_PERCENTUAL_PIS"), 1.65);
            // The interrupted opening still leaves the row in edit mode, so the user can correct
            // the code on the screen.
            EXPECT_TRUE(dono.Q_ItemNotaServico->isEditing());
        });
        s.click("B_Sair");
    });
}

// On an item of 1000, 1.65% gives 16.5 and 7.6% gives 76. Code 70 disables the edits and yields
// zeros, while a blank code behaves like 50 for enabling and values but leaves the COFINS code
// null.
TEST_F(ItemNota, PisCofinsCodeEnablingAndValues) {
    struct Caso {
        std::string codigo;
        bool ligado;
        double pis, cofins;
    } casos[] = {{"50", true, 16.5, 76.0}, {"70", false, 0, 0}, {"", true, 16.5, 76.0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        item({.quantidade = 10, .valorUnitario = 100, .ipi = "03", .aliquotaPis = 1.65, .aliquotaCofins = 7.6});
        abre([&](ui::testing::FormScript& s) {
            s.choose("pcTrbutacao", "PIS/COFINS");
            s.setText("dbeSituacaoTributariaPisCofins", c.codigo).focus("dbeBaseCalculoPisCofins");
            // This handler serves the exits of both the PIS and the COFINS rate, so one direct
            // call stands for leaving either edit.
            s.run([&](ui::Form&) { tela->dbeAliquotaPisExit(tela->dbeAliquotaPis); });
            s.verify([&](ui::Form&) {
                EXPECT_EQ(tela->dbeAliquotaPis->enabled(), c.ligado);
                EXPECT_EQ(tela->dbeValorCofins->enabled(), c.ligado);
                // A tolerance is used because rates such as 1.65 and 7.6 have no exact binary
                // form.
                EXPECT_NEAR(campo("VALOR_PIS_NFE"), c.pis, 1e-9);
                EXPECT_NEAR(campo("VALOR_COFINS_NFE"), c.cofins, 1e-9);
                if (c.codigo.empty()) {
                    EXPECT_TRUE(dono.Q_ItemNotaServico->fieldByName("SITUACAO_TRIBUTARIA_COFINS").isNull());
                }
            });
            s.click("B_Sair");
        });
    }
}

// A single PIS/COFINS search has to fill the codes of both taxes, and emptying the credit base
// must clear its description without touching the credit type.
TEST_F(ItemNota, SearchStoresInBothColumnsAndClearingCreditBaseKeepsType) {
    item({.ipi = "03"});
    // The scripted search returns 70 just for the query on the PIS/COFINS situation table and an
    // empty result for others, so a button wired to the wrong query would not pass.
    tela->Pesquisa = [](const std::string& sql, int, int, const std::string&) {
        return sql.find("SITUACAO_TRIBUTARIA_PIS_COFINS") != std::string::npos ? core::Variant("70")
                                                                              : core::Variant();
    };
    abre([&](ui::testing::FormScript& s) {
        // Both credit codes are filled first; otherwise a null base or a surviving type at the end
        // would prove nothing.
        s.run([&](ui::Form&) {
            dono.Q_ItemNotaServico->fieldByName("CODIGO_BASE_CREDITO_PISCOFINS").setAsString("01");
            dono.Q_ItemNotaServico->fieldByName("CODIGO_TIPO_CREDITO_PISCOFINS").setAsString("01");
        });
        s.choose("pcTrbutacao", "PIS/COFINS").click("btnSituacaoTributariaPisCofins");
        s.setText("dbeBaseCreditoPisCofins", "").focus("dbeTipoCreditoPisCofins");
        s.verify([&](ui::Form&) {
            db::Query& q = *dono.Q_ItemNotaServico;
            EXPECT_EQ(q.fieldByName("SITUACAO_TRIBUTARIA_PIS").asString(), "70");
            EXPECT_EQ(q.fieldByName("SITUACAO_TRIBUTARIA_COFINS").asString(), "70");
            // The looked-up description must follow the new code, not just the two stored columns.
            EXPECT_FALSE(q.fieldByName("ST_PIS_COFINS").isNull());
            EXPECT_TRUE(q.fieldByName("CODIGO_BASE_CREDITO_PISCOFINS").isNull());
            EXPECT_TRUE(q.fieldByName("DESC_BASE_CREDITO_PC").isNull());
            EXPECT_EQ(q.fieldByName("CODIGO_TIPO_CREDITO_PISCOFINS").asString(), "01");
        });
        s.click("B_Sair");
    });
}

// Without the right, the three edits that change the note's value become read-only and take the
// menu colour. The flag is lowered before `abre` because the state is expected as soon as the
// screen shows.
TEST_F(ItemNota, UnauthorisedUserCannotTypeQuantityWeightOrPrice) {
    item({.ipi = "03"});
    tela->usuario_autorizado_alterar_notas = false;
    abre([&](ui::testing::FormScript& s) {
        s.verify([&](ui::Form&) {
            for (auto* e : {tela->DBEdit3, tela->DBEdit4, tela->DBEdit5}) {
                EXPECT_TRUE(e->readOnly());
                EXPECT_EQ(e->color(), ui::clMenu);
            }
        });
        s.click("B_Sair");
    });
}

// The row must be in the table after the save, and the hook must run exactly once, with mode 0,
// while the transaction is still open, so that its own writes are committed or undone together
// with the item.
TEST_F(ItemNota, SaveWritesTheRowAndRunsTheCommitHookInsideTheTransaction) {
    const long long id = item({.quantidade = 10, .valorUnitario = 100, .ipi = "00"});
    int chamadas = 0;
    tela->OnCommit = [&](int modo) {
        ++chamadas;
        EXPECT_EQ(modo, 0);
        EXPECT_TRUE(banco.database().inTransaction());
    };
    abre([&](ui::testing::FormScript& s) {
        // No Sair click follows: a successful save closes the screen by itself, which lets `abre`
        // return and the table be queried.
        s.choose("pcTrbutacao", "IPI").setText("DBEdit8", "12").focus("dbeValorIpi").click("B_Grava");
    });
    EXPECT_EQ(chamadas, 1);
    // The dataset field VALOR_IPI is stored in the column VALOR_IPI_NFE, so the query uses the
    // table's name for the value.
    EXPECT_DOUBLE_EQ(banco.valor("SELECT VALOR_IPI_NFE FROM VELTA_PEC.ITEM_DESCRICAO_NOTA WHERE ID_ITEM_DESCRICAO_NOTA = :1",
                                 {core::Variant(id)})
                         .toDouble(),
                     120.0);
    // The inserted row had just the PIS code; finding 50 in the COFINS column shows that the
    // screen filled it from the PIS one.
    EXPECT_EQ(banco.valor("SELECT SITUACAO_TRIBUTARIA_COFINS FROM VELTA_PEC.ITEM_DESCRICAO_NOTA "
                          "WHERE ID_ITEM_DESCRICAO_NOTA = :1",
                          {core::Variant(id)})
                  .toString(),
              "50");
}

// The stored rate is 18 and the typed one 12, on an item of 3000. The tax line must be 360, not
// 540, which shows that the hook's procedure works on the row as just saved.
TEST_F(ItemNota, SaveWithTheLivestockTaxHookWritesTheInvoiceTaxLine) {
    item({.quantidade = 10, .valorUnitario = 300, .icms = "00", .ipi = "03", .aliquotaIcms = 18});
    // The header hands the screen its livestock tax generation as the commit hook.
    tela->OnCommit = [&](int) {
        banco.executa(" begin \n   velta_mat.pkg_tributacao_entrada.gera_trib_gado_avulsa(:1, \n:2);\n end; ",
                      {core::Variant(double(nota.sequencial)),
                       core::Variant(double(dono.Q_Nota->fieldByName("CODIGO_EMPRESA").asFloat()))});
    };
    abre([&](ui::testing::FormScript& s) {
        s.setText("DBEdit6", "12").focus("DBEdit7").click("B_Grava");
    });
    EXPECT_DOUBLE_EQ(banco.valor("SELECT IMPOSTO_CREDITADO FROM VELTA_MAT.TRIBUTACAO_ENTRADA "
                                 "WHERE SEQUENCIAL_NOTA_ENTRADA = :1 AND CODIGO_TIPO_IMPOSTO = 1",
                                 {core::Variant(nota.sequencial)})
                         .toDouble(),
                     360.0);
}

// An exception in the hook must undo the database write but not the user's work: the row stays in
// edit with the typed rate and computed value, ready for another try.
TEST_F(ItemNota, FailingCommitHookRollsBackAndKeepsTheTypedValues) {
    const long long id = item({.quantidade = 10, .valorUnitario = 100, .ipi = "00"});
    tela->OnCommit = [](int) { throw core::Exception("falha na tributação"); };
    // The expected text ends with a full stop that the exception does not have, because it is
    // added when the message is shown.
    ui.onMessage("falha na tributação.").answer(ui::mrOk).always();
    abre([&](ui::testing::FormScript& s) {
        s.choose("pcTrbutacao", "IPI").setText("DBEdit8", "12").focus("dbeValorIpi").click("B_Grava");
        s.verify([&](ui::Form&) {
            EXPECT_TRUE(dono.Q_ItemNotaServico->isEditing());
            EXPECT_DOUBLE_EQ(campo("ALIQUOTA_IPI"), 12.0);
            EXPECT_DOUBLE_EQ(campo("VALOR_IPI"), 120.0);
        });
        // The hook stops throwing before the screen is left, so the closing does not meet the same
        // failure again.
        s.run([&](ui::Form&) { tela->OnCommit = [](int) {}; });
        s.click("B_Sair");
    });
    // The IPI value was null when the row was inserted, so null here proves that the applied
    // update was rolled back.
    EXPECT_TRUE(banco.valor("SELECT VALOR_IPI_NFE FROM VELTA_PEC.ITEM_DESCRICAO_NOTA WHERE ID_ITEM_DESCRICAO_NOTA = :1",
                            {core::Variant(id)})
                    .isNull());
}

// The row is priced by weight, 480 × 9.5 = 4560, with rates for ICMS, PIS and COFINS, so the check
// sees realistic amounts in the edits.
TEST_F(ItemNota, ScreenLooksRight) {
    item({.unidade = "KG", .quantidade = 2, .peso = 480, .valorUnitario = 9.5, .ipi = "00", .aliquotaIcms = 12,
          .aliquotaPis = 1.65, .aliquotaCofins = 7.6});
    abre([&](ui::testing::FormScript& s) {
        s.run([&](ui::Form&) {
            // The base reduction is given a zero and the rate's exit step is run by hand, so that
            // the ICMS value is computed before the screen is examined.
            poe("REDUCAO_ICMS", "0");
            tela->DBEdit6Exit(tela->DBEdit6);
        });
        s.verify([&](ui::Form& f) { EXPECT_TRUE(ui::testing::screenLooksRight(f)); });
        s.click("B_Sair");
    });
}

// Every search with an ordering column opens on the real dialog, ordered by
// the column the caller's list shows; then the robot walks the screen.
TEST_F(ItemNota, PesquisasOrdenadasNoDialogoDeVerdadeEPasseioDoRobo) {
    item({.unidade = "KG", .quantidade = 2, .peso = 480, .valorUnitario = 9.5, .ipi = "00", .aliquotaIcms = 12,
          .aliquotaPis = 1.65, .aliquotaCofins = 7.6});
    struct Caso {
        // The button is kept as a member pointer and resolved against `tela` only when the step
        // runs.
        ui::SpeedButton* TF_NotasEntradaDetalheItemNota::*botao;
        const char* ordem;
    } casos[] = {
        {&TF_NotasEntradaDetalheItemNota::btnBaseCreditoPisCofins, "Código"},
        {&TF_NotasEntradaDetalheItemNota::btnTipoCreditoPisCofins, "Código"},
        {&TF_NotasEntradaDetalheItemNota::btnSituacaoTributariaPisCofins, "Código"},
    };
    abre([&](ui::testing::FormScript& s) {
        for (const Caso& c : casos) {
            // The case is captured by copy because the steps run while the screen is open, after
            // this loop has ended.
            s.run([&, c](ui::Form&) {
                // The dialog's script is registered before the button is clicked, since the click
                // does not return until the dialog closes. `Pesquisa` is left at its default here,
                // which is what brings up the real dialog.
                ui.onModal("F_PesquisaGlobal5")
                    .verify([&, c](ui::Form& f) {
                        auto& d = static_cast<TF_PesquisaGlobal5&>(f);
                        EXPECT_TRUE(d.Query1->active()) << c.ordem;
                        // The ordering must be the last line of the SQL and name the column in
                        // quotes, accent included, exactly as in the list.
                        EXPECT_EQ(d.Query1->sql().lines().back(), std::string("ORDER BY \"") + c.ordem + "\"");
                    })
                    .click("B_Cancela");
                (tela->*c.botao)->click();
            });
        }
        s.verify([&](ui::Form& f) { EXPECT_TRUE(framework::testing::PasseioDaTela(f)); });
        s.close();
    });
}

} // namespace
