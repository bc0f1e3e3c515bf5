// The livestock species item screen on a row of the header's species
// dataset: the recomputation at opening and on each exit, the CFOP kind
// checks, the default PIS/COFINS rates by the company's regime, and the save.
#include "U_NotasEntradaDetalheItemEspecie.h"
#include "framework/U_PesquisaGlobal5.h"

#include "core/errors.h"
#include "db/field.h"
#include "framework/testing/RoboTelas.h"
#include "incoming/testing/SatelitesTeste.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

using incoming::testing::SatelitesTeste;

// The values of one species row, with defaults a test overrides by name. The defaults total 10 x
// 100 = 1000 and leave the ICMS and IPI bases and values at 0, so what the screen shows there has
// to come from its own calculation. An empty cfop is inserted as NULL.
struct Especie {
    double quantidade = 10, valorUnitario = 100;
    std::string icms = "00", ipi = "00", pis = "50";
    double aliquotaIcms = 12, reducao = 0, baseIcms = 0, valorIcms = 0, diferido = 0;
    double aliquotaIpi = 0, valorIpi = 0;
    std::optional<int> cfop = 1101;
};

// The tests call nota(), then item(), then abre(): item() needs the sequence number that nota()
// keeps in criada, and abre() needs both the screen and a dataset standing on the row.
class ItemEspecie : public SatelitesTeste {
protected:
    void SetUp() override {
        situacaoIcms("00", 1);
        // The last argument is what sets code 20 apart from 00: the reduction test expects the
        // reduction edit enabled for 20 and disabled for 00.
        situacaoIcms("20", 1, 0, 1);
        situacaoIcms("51", 1, 1);
        situacaoIcms("40", 2);
        // Leaving a changed row asks this question. The No stands for the whole test, because
        // several tests open the screen once per case.
        ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
    }
    void TearDown() override {
        // The pointer is null when a looping test has already freed its last screen, so nothing is
        // freed twice.
        if (tela) tela->free();
    }
    // Builds the company, supplier and invoice before the screen, so that the regime and the
    // states are in place when the screen reads them. A test that calls this again frees the
    // previous screen first, since tela is overwritten.
    void nota(const std::string& ufEmpresa = "SP", const std::string& ufFornecedor = "SP", int incidencia = 1) {
        const int empresa = fx.empresa({.uf = ufEmpresa});
        banco.executa("UPDATE VELTA_FIS.EMPRESA SET INCIDENCIA_TRIB_PIS_COFINS = :1 WHERE CODIGO_EMPRESA = :2",
                      {core::Variant(incidencia), core::Variant(empresa)});
        fx.fornecedor({.uf = ufFornecedor});
        criada = fx.nota({.situacao = "A", .origem = "E", .itens = {}, .tributacao = false});
        tela = ui::make<TF_NotasEntradaDetalheItemEspecie>(&ui::application(), dono.DS_ItemEspecieNota, dono.Q_Nota);
    }
    // Inserts the row directly in the table and then reopens the owner's datasets on the invoice,
    // so the screen starts from stored data. The rates 1.65 and 7.6 are fixed in the statement;
    // the total is quantity times price.
    long long item(const Especie& e) {
        const long long id = banco.valor("SELECT VELTA_PEC.SQ_ITEM_ESPECIE_NOTA.NEXTVAL FROM DUAL").toInt64();
        banco.executa(
            "INSERT INTO VELTA_PEC.ITEM_ESPECIE_NOTA (ID_ITEM_ESPECIE_NOTA, SEQUENCIAL_NOTA_ENTRADA, ID_ESPECIE_GADO, "
            "ID_ITEM_NOTA, CODIGO_UNIDADE_MEDIDA, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CODIGO_SITUACAO_TRIBUTARIA, "
            "ALIQUOTA_ICMS, REDUCAO_BASE_ICMS, BASE_CALCULO_ICMS, VALOR_ICMS_NFE, ICMS_DIFERIDO, "
            "SITUACAO_TRIBUTARIA_IPI, ALIQUOTA_IPI_NFE, VALOR_IPI_NFE, SITUACAO_TRIBUTARIA_PIS, "
            "ALIQUOTA_PERCENTUAL_PIS, ALIQUOTA_PERCENTUAL_COFINS, CODIGO_NATUREZA_OPERACAO) "
            "VALUES (:1, :2, 1, :3, 'CB', :4, :5, :6, :7, :8, :9, :10, :11, :12, :13, :14, :15, :16, 1.65, 7.6, :17)",
            {core::Variant(id), core::Variant(criada.sequencial), core::Variant(itemNfe()), core::Variant(e.quantidade),
             core::Variant(e.valorUnitario), core::Variant(e.quantidade * e.valorUnitario), core::Variant(e.icms),
             core::Variant(e.aliquotaIcms), core::Variant(e.reducao), core::Variant(e.baseIcms),
             core::Variant(e.valorIcms), core::Variant(e.diferido), core::Variant(e.ipi), core::Variant(e.aliquotaIpi),
             core::Variant(e.valorIpi), core::Variant(e.pis), e.cfop ? core::Variant(*e.cfop) : core::Variant()});
        dono.abre(criada.sequencial);
        // An invoice can hold rows from earlier cases of the same loop, so the cursor has to be
        // moved to the one just inserted.
        dono.Q_ItemEspecieNota->locate("ID_ITEM_ESPECIE_NOTA", core::Variant(double(id)));
        return id;
    }
    double campo(const char* nome) { return dono.Q_ItemEspecieNota->fieldByName(nome).asFloat(); }
    // Writes to the dataset without going through the edit, so no exit handler is started by it;
    // the tests call the handler themselves. An empty string clears the field to NULL.
    void poe(const char* nome, const std::string& v) {
        db::Field& f = dono.Q_ItemEspecieNota->fieldByName(nome);
        if (v.empty())
            f.clear();
        else
            f.setAsString(v);
    }
    // The steps are recorded before AlteraRegistro is called, because that call shows the screen
    // modally and returns only once it has closed. The lambdas given to verify and run therefore
    // execute while the screen is up.
    void abre(const std::function<void(ui::testing::FormScript&)>& passos) {
        auto& script = ui.onModal("F_NotasEntradaDetalheItemEspecie");
        passos(script);
        db::Query* q = dono.Q_ItemEspecieNota;
        tela->AlteraRegistro(q);
    }

    suitedb::testing::NotaCriada criada;
    TF_NotasEntradaDetalheItemEspecie* tela = nullptr;
};

TEST_F(ItemEspecie, OpeningRecomputesEveryBaseAndValueFromTheTotal) {
    nota();
    // The old base 500 and ICMS value 1 are deliberately wrong for a total of 1000, so they must
    // be replaced: the base by 1000 and the value by 1000 x 12% = 120. PIS gives 1000 x 1.65% =
    // 16.5.
    item({.ipi = "03", .aliquotaIcms = 12, .baseIcms = 500, .valorIcms = 1, .valorIpi = 50});
    abre([&](ui::testing::FormScript& s) {
        s.verify([&](ui::Form&) {
            EXPECT_DOUBLE_EQ(campo("BASE_CALCULO_ICMS"), 1000.0);
            EXPECT_DOUBLE_EQ(campo("VALOR_ICMS_NFE"), 120.0);
            // Untaxed IPI: the base takes the old IPI value plus the total, the value becomes 0.
            EXPECT_DOUBLE_EQ(campo("BASE_CALCULO_IPI"), 1050.0);
            EXPECT_DOUBLE_EQ(campo("VALOR_IPI_NFE"), 0.0);
            EXPECT_NEAR(campo("VALOR_PIS_NFE"), 16.5, 1e-9);
            // Holds when the edit is disabled or when it is read only; either way of locking it is
            // accepted.
            EXPECT_FALSE(tela->DBEdit2->enabled() && !tela->DBEdit2->readOnly());
            EXPECT_FALSE(tela->SpeedButton2->enabled());
        });
        s.click("B_Sair");
    });
}

TEST_F(ItemEspecie, ReductionTypeZeroForcesTheReductionToZero) {
    struct Caso {
        std::string codigo;
        bool reducaoLigada;
        double reducao, base;
    } casos[] = {{"00", false, 0, 1000}, {"20", true, 10, 900}};
    nota();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        item({.icms = c.codigo, .reducao = 10});
        abre([&](ui::testing::FormScript& s) {
            s.verify([&](ui::Form&) {
                EXPECT_EQ(tela->DBEdit16->enabled(), c.reducaoLigada);
                EXPECT_DOUBLE_EQ(campo("REDUCAO_BASE_ICMS"), c.reducao);
                EXPECT_DOUBLE_EQ(campo("BASE_CALCULO_ICMS"), c.base);
            });
            s.click("B_Sair");
        });
    }
}

TEST_F(ItemEspecie, ChangingTheIcmsCodeAsksBeforeReprocessing) {
    struct Caso {
        ui::ModalResult resposta;
        // The rate goes from 12 to 18. With No the ICMS value stays at the 120 computed at
        // opening; with Yes it becomes 1000 x 18% = 180. The base is 1000 either way.
        double base, valor;
    } casos[] = {{ui::mrNo, 1000, 120}, {ui::mrYes, 1000, 180}};
    nota();
    for (const auto& c : casos) {
        item({.icms = "00"});
        ui.onMessage("Este item sofreu alterações que poderão refletir nos campos Base de Cálculo de ICMS e Valor "
                     "Imposto! Deseja reprocessar o valor destes campos? ")
            .answer(c.resposta);
        abre([&](ui::testing::FormScript& s) {
            s.run([&](ui::Form&) {
                poe("ALIQUOTA_ICMS", "18");
                poe("CODIGO_SITUACAO_TRIBUTARIA", "51");
                // Only this exit raises the question, after both fields have changed. The
                // description is refreshed whatever the answer, which is why it is checked outside
                // the case table.
                tela->DBEdit20Exit(tela->DBEdit20);
            });
            s.verify([&](ui::Form&) {
                EXPECT_DOUBLE_EQ(campo("BASE_CALCULO_ICMS"), c.base);
                EXPECT_DOUBLE_EQ(campo("VALOR_ICMS_NFE"), c.valor);
                EXPECT_EQ(dono.Q_ItemEspecieNota->fieldByName("DESCRICAO_SITUACAO_TRIBUTARIA").asString(), "CST 51");
            });
            s.click("B_Sair");
        });
    }
}

TEST_F(ItemEspecie, IpiRateAloneRecomputesNothingAndAnOutgoingIpiCodeIsRefused) {
    nota();
    // Opening computes 1000 x 10% = 100 of IPI, and each later step has to leave that 100 alone.
    item({.ipi = "00", .aliquotaIpi = 10});
    ui.onMessage("Informe uma situação tributária válida").answer(ui::mrOk);
    abre([&](ui::testing::FormScript& s) {
        s.verify([&](ui::Form&) { EXPECT_DOUBLE_EQ(campo("VALOR_IPI_NFE"), 100.0); });
        s.run([&](ui::Form&) {
            // A recomputation at 5% would give 50, so a value still at 100 shows that leaving the
            // rate did not recalculate.
            poe("ALIQUOTA_IPI_NFE", "5");
            tela->DBEdit5Exit(tela->DBEdit8);
        });
        s.verify([&](ui::Form&) { EXPECT_DOUBLE_EQ(campo("VALOR_IPI_NFE"), 100.0); });
        s.run([&](ui::Form&) {
            poe("SITUACAO_TRIBUTARIA_IPI", "50");  // an outgoing code
            tela->DBEdit38Exit(tela->DBEdit38);
        });
        s.verify([&](ui::Form&) { EXPECT_DOUBLE_EQ(campo("VALOR_IPI_NFE"), 100.0); });
        s.click("B_Sair");
    });
}

TEST_F(ItemEspecie, CfopKindMustMatchTheInvoiceStates) {
    struct Caso {
        std::string ufEmpresa, ufFornecedor, cfop, recusa;
    } casos[] = {
        {"SP", "SP", "1101", ""},
        {"SP", "SP", "2101", "Não pode utilizar esta CFOP, pois não é de Dentro do Estado!"},
        {"SP", "EX", "2101", "Não pode utilizar esta CFOP, pois não é Exportação/Importação !"},
        {"SP", "MG", "1101", "Não pode utilizar esta CFOP, pois não é Fora do Estado!"},
        {"SP", "MG", "2101", ""},
        {"SP", "SP", "9999", "Não pode utilizar esta CFOP, pois não é de Dentro do Estado!"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ufFornecedor + " " + c.cfop);
        nota(c.ufEmpresa, c.ufFornecedor);
        item({});
        if (!c.recusa.empty()) ui.onMessage(c.recusa).answer(ui::mrOk);
        abre([&](ui::testing::FormScript& s) {
            s.run([&](ui::Form&) {
                poe("CODIGO_NATUREZA_OPERACAO", c.cfop);
                bool recusou = false;
                try {
                    // A refusal shows its message and then throws Abort. It is caught here so that
                    // the case can compare it with the table and the script can go on to close the
                    // screen.
                    tela->DBEdit18Exit(tela->DBEdit4);
                } catch (const core::Abort&) {
                    recusou = true;
                }
                EXPECT_EQ(recusou, !c.recusa.empty());
                if (!recusou) {
                    EXPECT_FALSE(dono.Q_ItemEspecieNota->fieldByName("DESCRICAO_NATUREZA_OPERACAO").isNull());
                }
                poe("CODIGO_NATUREZA_OPERACAO", "");  // the close leaves the focused CFOP edit again
            });
            s.click("B_Sair");
        });
        // The next case needs other states and so a new invoice and screen. Setting the pointer to
        // null keeps TearDown from freeing the last one again.
        tela->free();
        tela = nullptr;
    }
}

TEST_F(ItemEspecie, PisCofinsCodeTakesTheDefaultRatesOfTheCompanyRegime) {
    struct Caso {
        int incidencia;
        double pis, cofins;
    } casos[] = {{1, 1.65, 7.6}, {2, 0.65, 3.0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.incidencia);
        nota("SP", "SP", c.incidencia);
        // Code 56 is given both pairs of rates, so the company's regime alone decides which pair
        // arrives in the row.
        banco.executa("UPDATE VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SET ALIQ_PIS_NAO_CUMULATIVO = 1.65, "
                      "ALIQ_COFINS_NAO_CUMULATIVO = 7.6, ALIQ_PIS_CUMULATIVO = 0.65, ALIQ_COFINS_CUMULATIVO = 3 "
                      "WHERE CODIGO_SITUACAO_PIS_COFINS = '56'");
        // The row starts on another code, so that entering 56 is a real change.
        item({.pis = "70"});
        abre([&](ui::testing::FormScript& s) {
            s.run([&](ui::Form&) {
                poe("SITUACAO_TRIBUTARIA_PIS", "56");
                tela->DBEdit51Exit(tela->DBEdit51);
            });
            s.verify([&](ui::Form&) {
                EXPECT_DOUBLE_EQ(campo("ALIQUOTA_PERCENTUAL_PIS"), c.pis);
                EXPECT_DOUBLE_EQ(campo("ALIQUOTA_PERCENTUAL_COFINS"), c.cofins);
                // On a total of 1000 a rate of r percent is r x 10: 7.6 gives 76 and 3 gives 30.
                EXPECT_NEAR(campo("VALOR_COFINS_NFE"), c.cofins * 10, 1e-9);
                EXPECT_TRUE(tela->DBEdit53->enabled());
            });
            s.click("B_Sair");
        });
        tela->free();
        tela = nullptr;
    }
}

TEST_F(ItemEspecie, TheNcmEditSharesTheCfopCheckAndSearch) {
    nota("SP", "SP");
    item({.cfop = 2101});
    std::string pesquisado;
    // Stands in for the search dialog: it keeps the SQL for the check below and returns 1102 as if
    // the user had picked it.
    tela->Pesquisa = [&](const std::string& sql, int, int, const std::string&) {
        pesquisado = sql;
        return core::Variant("1102");
    };
    ui.onMessage("Não pode utilizar esta CFOP, pois não é de Dentro do Estado!").answer(ui::mrOk);
    abre([&](ui::testing::FormScript& s) {
        s.run([&](ui::Form&) { EXPECT_THROW(tela->DBEdit4->OnExit(tela->DBEdit4), core::Abort); });
        // A valid code goes in before the focus moves, since another exit with 2101 would be
        // refused again and the message above is answered for one refusal.
        s.run([&](ui::Form&) { poe("CODIGO_NATUREZA_OPERACAO", "1101"); });
        s.focus("DBEdit4").press(ui::VK_F3);
        s.verify([&](ui::Form&) {
            // Both states are SP, so the search has to be limited to in-state codes.
            EXPECT_NE(pesquisado.find("TIPO_NATUREZA = 'DE'"), std::string::npos);
            EXPECT_EQ(dono.Q_ItemEspecieNota->fieldByName("CODIGO_NATUREZA_OPERACAO").asString(), "1102");
            EXPECT_EQ(dono.Q_ItemEspecieNota->fieldByName("DESCRICAO_NATUREZA_OPERACAO").asString(),
                      "Compra para comercialização");
        });
        s.click("B_Sair");
    });
}

TEST_F(ItemEspecie, F3InTheReadOnlySpeciesEditStillSearches) {
    nota();
    item({});
    // Only a query on the species table gets an answer; any other search would return an empty
    // value and the checks on the row would fail.
    tela->Pesquisa = [](const std::string& sql, int, int, const std::string&) {
        return sql.find("ESPECIE_GADO") != std::string::npos ? core::Variant("3") : core::Variant();
    };
    abre([&](ui::testing::FormScript& s) {
        s.run([&](ui::Form&) {
            ui::Key k = ui::VK_F3;
            tela->DBEdit1->OnKeyDown(tela->DBEdit1, k, {});
        });
        s.verify([&](ui::Form&) {
            EXPECT_EQ(dono.Q_ItemEspecieNota->fieldByName("ID_ESPECIE_GADO").asString(), "3");
            EXPECT_EQ(dono.Q_ItemEspecieNota->fieldByName("DESCRICAO").asString(), "NOVILHA");
        });
        s.click("B_Sair");
    });
}

TEST_F(ItemEspecie, SaveWithoutCfopIsRefusedAndKeepsTheRow) {
    nota();
    const long long id = item({.ipi = "00", .aliquotaIpi = 10, .cfop = std::nullopt});
    ui.onMessage("Atenção! Não é possível gravar sem informar o \"CFOP\", verifique. !").answer(ui::mrOk);
    abre([&](ui::testing::FormScript& s) {
        // The first save is refused and must leave the row in edit mode with its computed IPI.
        // Once a CFOP is entered the second save goes through and ends the screen, so no leave
        // button is needed.
        s.click("B_Grava");
        s.verify([&](ui::Form&) {
            EXPECT_TRUE(dono.Q_ItemEspecieNota->isEditing());
            EXPECT_DOUBLE_EQ(campo("VALOR_IPI_NFE"), 100.0);
        });
        s.run([&](ui::Form&) { poe("CODIGO_NATUREZA_OPERACAO", "1101"); });
        s.click("B_Grava");
    });
    // Read from the table and not from the dataset, to prove that the computed value was stored.
    EXPECT_DOUBLE_EQ(banco.valor("SELECT VALOR_IPI_NFE FROM VELTA_PEC.ITEM_ESPECIE_NOTA WHERE ID_ITEM_ESPECIE_NOTA = :1",
                                 {core::Variant(id)})
                         .toDouble(),
                     100.0);
    // The insert gives no COFINS code, so the 50 found here comes from the screen, equal to the
    // row's PIS code.
    EXPECT_EQ(banco.valor("SELECT SITUACAO_TRIBUTARIA_COFINS FROM VELTA_PEC.ITEM_ESPECIE_NOTA "
                          "WHERE ID_ITEM_ESPECIE_NOTA = :1",
                          {core::Variant(id)})
                  .toString(),
              "50");
}

TEST_F(ItemEspecie, ScreenLooksRight) {
    nota();
    item({.aliquotaIcms = 12, .aliquotaIpi = 0});
    abre([&](ui::testing::FormScript& s) {
        s.verify([&](ui::Form& f) { EXPECT_TRUE(ui::testing::screenLooksRight(f)); });
        s.click("B_Sair");
    });
}

// Every search with an ordering column opens on the real dialog, ordered by
// the column the caller's list shows; then the robot walks the screen.
TEST_F(ItemEspecie, PesquisasOrdenadasNoDialogoDeVerdadeEPasseioDoRobo) {
    nota();
    item(Especie{});
    struct Caso {
        ui::SpeedButton* TF_NotasEntradaDetalheItemEspecie::*botao;
        const char* ordem;
    } casos[] = {
        {&TF_NotasEntradaDetalheItemEspecie::b_cfop, "Descrição"},
        {&TF_NotasEntradaDetalheItemEspecie::b_STributaria, "Descrição"},
        {&TF_NotasEntradaDetalheItemEspecie::b_pesquisa_st_ipi, "Descrição"},
        {&TF_NotasEntradaDetalheItemEspecie::b_base_credito, "Código"},
        {&TF_NotasEntradaDetalheItemEspecie::b_tipo_credito, "Código"},
        {&TF_NotasEntradaDetalheItemEspecie::b_sit_pis_cofins, "Código"},
    };
    abre([&](ui::testing::FormScript& s) {
        for (const Caso& c : casos) {
            // The case is captured by value because the step runs after this loop has finished.
            s.run([&, c](ui::Form&) {
                // The dialog's script must be registered before the click, which opens the dialog
                // modally and does not return until it is cancelled.
                ui.onModal("F_PesquisaGlobal5")
                    .verify([&, c](ui::Form& f) {
                        auto& d = static_cast<TF_PesquisaGlobal5&>(f);
                        EXPECT_TRUE(d.Query1->active()) << c.ordem;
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
