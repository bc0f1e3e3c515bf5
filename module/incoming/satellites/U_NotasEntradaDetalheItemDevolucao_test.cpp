// The customer-return item screen on a row of the header's return-item
// dataset: the total by branch of activity, the full tax computation, the
// CFOP step with its credit base and type, the refusals and the save.
#include "U_NotasEntradaDetalheItemDevolucao.h"
#include "framework/U_PesquisaGlobal5.h"

#include "core/errors.h"
#include "db/field.h"
#include "framework/testing/RoboTelas.h"
#include "incoming/testing/SatelitesTeste.h"
#include "ui/application.h"
#include "ui/testing/screen_check.h"

namespace {

using incoming::testing::SatelitesTeste;

struct Devolucao {
    std::string ramo = "DIST";
    std::string unidade = "UN";
    double quantidade = 10, peso = 0, valorUnitario = 100;
    std::string icms = "00", ipi = "00", pis = "50";
    double aliquotaIcms = 12, aliquotaIpi = 0, seguro = 0, descontoPromocional = 0, pauta = 0;
    double aliquotaDescontoIsento = 0;
    int cfop = 1102;
};

class ItemDevolucao : public SatelitesTeste {
protected:
    void SetUp() override {
        situacaoIcms("00", 1);
        situacaoIcms("40", 2);
        ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
    }
    void TearDown() override {
        if (tela) tela->free();
    }
    long long item(const Devolucao& d) {
        const int empresa = fx.empresa({.ramoAtividade = d.ramo});
        banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {core::Variant(empresa)});
        criada = fx.nota({.situacao = "A", .devolucao = true});
        const long long id = criada.itens.at(0);
        banco.executa("UPDATE VELTA_VEN.PRODUTO SET CODIGO_UNIDADE_MEDIDA = :1 WHERE SEQUENCIAL_PRODUTO = "
                      "(SELECT SEQUENCIAL_PRODUTO FROM VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM WHERE ID_DEVOLUCAO_CLIENTE_ITEM = :2)",
                      {core::Variant(d.unidade), core::Variant(id)});
        banco.executa(
            "UPDATE VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM SET QUANTIDADE = :1, PESO = :2, VALOR_UNITARIO = :3, "
            "SITUACAO_TRIBUTARIA_ICMS = :4, SITUACAO_TRIBUTARIA_IPI = :5, SITUACAO_TRIBUTARIA_PIS = :6, "
            "ALIQUOTA_ICMS_NFE = :7, ALIQUOTA_IPI_NFE = :8, VALOR_SEGURO = :9, DESCONTO_PROMOCIONAL = :10, "
            "VALOR_UNITARIO_PAUTA = :11, ALIQUOTA_DESCONTO_ICMS_ISENTO = :12, CODIGO_NATUREZA_OPERACAO = :13, "
            "REDUCAO_BASE_ICMS = 0, ICMS_DIFERIDO = 0, CODIGO_BASE_CREDITO = '01', CODIGO_TIPO_CREDITO = '101', "
            "NCM = '02013000' WHERE ID_DEVOLUCAO_CLIENTE_ITEM = :14",
            {core::Variant(d.quantidade), core::Variant(d.peso), core::Variant(d.valorUnitario), core::Variant(d.icms),
             core::Variant(d.ipi), core::Variant(d.pis), core::Variant(d.aliquotaIcms), core::Variant(d.aliquotaIpi),
             core::Variant(d.seguro), core::Variant(d.descontoPromocional), core::Variant(d.pauta),
             core::Variant(d.aliquotaDescontoIsento), core::Variant(d.cfop), core::Variant(id)});
        dono.abre(criada.sequencial);
        tela = ui::make<TF_NotasEntradaDetalheItemDevolucao>(&ui::application(), dono.DS_Item_Devolucao, dono.Q_Nota);
        tela->usuario_autorizado_alterar_notas = true;
        return id;
    }
    double campo(const char* nome) { return dono.Q_Item_Devolucao->fieldByName(nome).asFloat(); }
    std::string texto(const char* nome) { return dono.Q_Item_Devolucao->fieldByName(nome).asString(); }
    void poe(const char* nome, const std::string& v) {
        db::Field& f = dono.Q_Item_Devolucao->fieldByName(nome);
        if (v.empty())
            f.clear();
        else
            f.setAsString(v);
    }
    void poeN(const char* nome, double v) { dono.Q_Item_Devolucao->fieldByName(nome).setAsFloat(v); }
    void abre(const std::function<void(ui::testing::FormScript&)>& passos) {
        auto& script = ui.onModal("F_NotasEntradaDetalheItemDevolucao");
        passos(script);
        db::Query* q = dono.Q_Item_Devolucao;
        tela->AlteraRegistro(q);
    }
    void fecha() {
        tela->free();
        tela = nullptr;
    }

    suitedb::testing::NotaCriada criada;
    TF_NotasEntradaDetalheItemDevolucao* tela = nullptr;
};

TEST_F(ItemDevolucao, TotalByBranchOfActivity) {
    struct Caso {
        std::string ramo, unidade;
        double quantidade, peso, preco, total;
    } casos[] = {
        {"DIST", "KG", 10, 95.5, 3.333, 33.33},   // quantity rule outside meat packers
        {"FRIG", "KG", 10, 95.5, 3.333, 318.30},  // 318.3015 by weight
        {"FRIG", "KG", 4, 0, 2.5, 10.0},          // no weight: the quantity
        {"FRIG", "UN", 10, 95.5, 3.333, 33.33},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ramo + " " + c.unidade + " " + std::to_string(c.peso));
        item({.ramo = c.ramo, .unidade = c.unidade, .quantidade = c.quantidade, .peso = c.peso, .valorUnitario = 1});
        abre([&](ui::testing::FormScript& s) {
            s.run([&](ui::Form&) {
                poeN("VALOR_UNITARIO", c.preco);
                tela->DBEdit4Exit(tela->DBEdit4);
            });
            s.verify([&](ui::Form&) { EXPECT_NEAR(campo("VALOR_TOTAL"), c.total, 1e-9); });
            s.click("B_Sair");
        });
        fecha();
    }
}

TEST_F(ItemDevolucao, FullComputationOnLeavingTheInsurance) {
    struct Caso {
        const char* nome;
        Devolucao item;
        double base, valor, baseIpi, valorIpi;
        std::optional<double> modalidade;
    } casos[] = {
        {"taxed with discount and insurance",
         {.aliquotaIcms = 12, .aliquotaIpi = 10, .seguro = 0, .descontoPromocional = 5}, 960, 115.2, 960, 96, std::nullopt},
        {"list price above the net price",
         {.ramo = "FRIG", .quantidade = 10, .valorUnitario = 20, .ipi = "03", .pauta = 25}, 250, 30, 200, 0, 1.0},
        {"list price below the net price",
         {.ramo = "FRIG", .quantidade = 10, .valorUnitario = 20, .ipi = "03", .pauta = 18}, 200, 24, 200, 0, 3.0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        item(c.item);
        abre([&](ui::testing::FormScript& s) {
            s.run([&](ui::Form&) {
                tela->valor_seguro_Old = texto("VALOR_SEGURO");
                poeN("VALOR_SEGURO", c.item.ramo == "FRIG" ? 0.0 : 10.0);
                if (c.item.ramo == "FRIG") tela->valor_seguro_Old = "x";  // a change in the typed text
                tela->DBEditSeguroExit(tela->DBEditSeguro);
            });
            s.verify([&](ui::Form&) {
                EXPECT_NEAR(campo("BASE_CALCULO_ICMS"), c.base, 1e-9);
                EXPECT_NEAR(campo("VALOR_ICMS_NFE"), c.valor, 1e-9);
                EXPECT_NEAR(campo("BASE_CALCULO_IPI"), c.baseIpi, 1e-9);
                EXPECT_NEAR(campo("VALOR_IPI_NFE"), c.valorIpi, 1e-9);
                if (c.modalidade) {
                    EXPECT_DOUBLE_EQ(campo("MODALIDADE_ICMS"), *c.modalidade);
                }
            });
            s.click("B_Sair");
        });
        fecha();
    }
}

TEST_F(ItemDevolucao, ExemptIcmsTakesTheExemptDiscount) {
    item({.quantidade = 5, .valorUnitario = 100, .icms = "40", .aliquotaIcms = 0, .aliquotaDescontoIsento = 7});
    abre([&](ui::testing::FormScript& s) {
        s.run([&](ui::Form&) {
            poeN("QUANTIDADE", 5);
            tela->qtde_Old = "4";
            tela->DBEdit3Exit(tela->DBEdit3);
        });
        s.verify([&](ui::Form&) {
            EXPECT_NEAR(campo("BASE_ICMS_ISENTAS_OUTRAS"), 500.0, 1e-9);
            EXPECT_NEAR(campo("VALOR_DESCONTO_ICMS_ISENTO"), 35.0, 1e-9);
            EXPECT_DOUBLE_EQ(campo("VALOR_ICMS_NFE"), 0.0);
            EXPECT_FALSE(tela->DBEdtAliquotaICMS->enabled());
        });
        s.click("B_Sair");
    });
}

TEST_F(ItemDevolucao, PisCofinsFollowTheCfopTaxNotesOnly) {
    struct Caso {
        bool notas, consumidorFinal;
        double base, pis;
    } casos[] = {
        {true, true, 960, 15.84},    // the notes apply: base B, value on it
        {true, false, 1000, 16.5},   // neither final consumer nor a non-exempt class: left as the opening made them
        {false, true, 1000, 16.5},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.notas) + std::to_string(c.consumidorFinal));
        item({.aliquotaIcms = 12, .descontoPromocional = 5});
        banco.executa("UPDATE VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM SET ALIQUOTA_PERCENTUAL_PIS = 1.65, "
                      "ALIQUOTA_PERCENTUAL_COFINS = 7.6 WHERE ID_DEVOLUCAO_CLIENTE_ITEM = :1",
                      {core::Variant(criada.itens.at(0))});
        banco.executa("UPDATE VELTA_FIN.CLIENTE SET CONSUMIDOR_FINAL = :1", {core::Variant(c.consumidorFinal ? 1 : 0)});
        banco.executa("DELETE FROM VELTA_MAT.OBSERVACAO_IMPOSTO");
        if (c.notas)
            for (int tipo : {3, 4})
                banco.executa("INSERT INTO VELTA_MAT.OBSERVACAO_IMPOSTO (ID_OBSERVACAO_IMPOSTO, "
                              "SEQUENCIAL_NATUREZA_OPERACAO, CODIGO_TIPO_IMPOSTO, OBSERVACAO) VALUES (:1, 1102, :1, 'N')",
                              {core::Variant(tipo)});
        dono.abre(criada.sequencial);
        abre([&](ui::testing::FormScript& s) {
            s.run([&](ui::Form&) {
                tela->valor_seguro_Old = "";
                poeN("VALOR_SEGURO", 10);
                tela->DBEditSeguroExit(tela->DBEditSeguro);
            });
            s.verify([&](ui::Form&) {
                EXPECT_NEAR(campo("BASE_CALCULO_PIS"), c.base, 1e-9);
                EXPECT_NEAR(campo("VALOR_PIS_NFE"), c.pis, 1e-9);
            });
            s.click("B_Sair");
        });
        fecha();
    }
}

TEST_F(ItemDevolucao, CfopStepFillsOrRefusesTheCreditParameters) {
    struct Caso {
        int cfop;
        std::string cfopAntes, recusa, base, tipo;
    } casos[] = {
        // Unchanged CFOP keeps the chosen base and type.
        {1102, "1102", "", "01", "101"},
        // A changed CFOP takes the smallest allowed codes.
        {1101, "1102", "", "02", "101"},
        // Allowed base but no allowed type: refused, both cleared.
        {1202, "1102",
         "É necessário parametrizar a Base de Crédito e o Tipo de Crédito no cadastro de Natureza de Operação, para o "
         "CFOP 1202! Por favor, verifique!",
         "", ""},
        {2102, "1102", "Não pode utilizar este CFOP, pois não é de Dentro do Estado!", "01", "101"},
        {5102, "1102", "O CFOP informado não é de Entrada! Por favor, verifique! ", "01", "101"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cfop);
        item({});
        if (!c.recusa.empty()) ui.onMessage(c.recusa).answer(ui::mrOk);
        abre([&](ui::testing::FormScript& s) {
            s.run([&](ui::Form&) {
                tela->CFOP_Old = c.cfopAntes;
                poe("CODIGO_BASE_CREDITO", "01");
                poe("CODIGO_TIPO_CREDITO", "101");
                poe("CODIGO_NATUREZA_OPERACAO", std::to_string(c.cfop));
                bool recusou = false;
                try {
                    tela->DBEditCFOPExit(tela->DBEdit5);
                } catch (const core::Abort&) {
                    recusou = true;
                }
                EXPECT_EQ(recusou, !c.recusa.empty());
                EXPECT_EQ(texto("CODIGO_BASE_CREDITO"), c.base);
                EXPECT_EQ(texto("CODIGO_TIPO_CREDITO"), c.tipo);
                poe("CODIGO_NATUREZA_OPERACAO", "1102");
                tela->CFOP_Old = "1102";
                poe("CODIGO_BASE_CREDITO", "01");
                poe("CODIGO_TIPO_CREDITO", "101");
            });
            s.click("B_Sair");
        });
        fecha();
    }
}

TEST_F(ItemDevolucao, EmptyIpiCodeDoesNotHoldTheScreenOpen) {
    item({.ipi = "", .pis = "70", .aliquotaIpi = 0});
    banco.executa("UPDATE VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM SET SITUACAO_TRIBUTARIA_IPI = NULL, "
                  "ALIQUOTA_PERCENTUAL_PIS = 1.65 WHERE ID_DEVOLUCAO_CLIENTE_ITEM = :1",
                  {core::Variant(criada.itens.at(0))});
    dono.abre(criada.sequencial);
    abre([&](ui::testing::FormScript& s) {
        s.verify([&](ui::Form&) {
            EXPECT_TRUE(dono.Q_Item_Devolucao->isEditing());
        });
        s.choose("PageControl2", "IPI").focus("DBEditSTributariaIPI").click("B_Sair");
    });
    EXPECT_FALSE(dono.Q_Item_Devolucao->isEditing());
}

TEST_F(ItemDevolucao, UnknownProductIsRefusedAndCleared) {
    item({});
    ui.onMessage("Produto inexistente !").answer(ui::mrOk);
    abre([&](ui::testing::FormScript& s) {
        s.run([&](ui::Form&) {
            poe("CODIGO_PRODUTO", "XYZ-404");
            EXPECT_THROW(tela->DBEdit1Exit(tela->DBEdit1), core::Abort);
            EXPECT_TRUE(dono.Q_Item_Devolucao->fieldByName("CODIGO_PRODUTO").isNull());
        });
        s.click("B_Sair");
    });
}

// A product typed on the item brings its key, its description and its
// warehouse; a product without a warehouse leaves the item's own.
TEST_F(ItemDevolucao, KnownProductBringsItsWarehouse) {
    item({});
    banco.executa("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_ALMOXARIFADO) "
                  "VALUES (987654, 'PRD-ALM', 'PRODUTO DO ALMOXARIFADO 7', 7)");
    banco.executa("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) "
                  "VALUES (987655, 'PRD-SEM', 'PRODUTO SEM ALMOXARIFADO')");
    struct Caso {
        const char* produto;
        double sequencial;
        const char* descricao;
        double almoxarifado;   // 12: the item's own
    } casos[] = {{"PRD-ALM", 987654, "PRODUTO DO ALMOXARIFADO 7", 7}, {"PRD-SEM", 987655, "PRODUTO SEM ALMOXARIFADO", 12}};
    abre([&](ui::testing::FormScript& s) {
        s.run([&](ui::Form&) {
            db::Query& d = *dono.Q_Item_Devolucao;
            for (const Caso& c : casos) {
                SCOPED_TRACE(c.produto);
                d.fieldByName("CODIGO_ALMOXARIFADO").setAsFloat(12);
                poe("CODIGO_PRODUTO", c.produto);
                tela->DBEdit1Exit(tela->DBEdit1);
                EXPECT_DOUBLE_EQ(d.fieldByName("SEQUENCIAL_PRODUTO").asFloat(), c.sequencial);
                EXPECT_EQ(d.fieldByName("DESCRICAO_PRODUTO").asString(), c.descricao);
                EXPECT_DOUBLE_EQ(d.fieldByName("CODIGO_ALMOXARIFADO").asFloat(), c.almoxarifado);
            }
            d.cancel();
        });
        s.click("B_Sair");
    });
}

TEST_F(ItemDevolucao, NoNewButtonAndTheSaveWritesTheRoundedColumns) {
    const long long id = item({.quantidade = 3, .valorUnitario = 33.333, .icms = "40", .aliquotaIcms = 0,
                               .aliquotaDescontoIsento = 7});
    abre([&](ui::testing::FormScript& s) {
        s.verify([&](ui::Form&) {
            EXPECT_FALSE(tela->B_Novo->visible());
            EXPECT_FALSE(tela->Novo1->enabled());
        });
        s.run([&](ui::Form&) {
            tela->qtde_Old = "";
            tela->DBEdit3Exit(tela->DBEdit3);
        });
        s.click("B_Grava");
    });
    EXPECT_DOUBLE_EQ(banco.valor("SELECT BASE_ICMS_ISENTAS_OUTRAS FROM VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM "
                                 "WHERE ID_DEVOLUCAO_CLIENTE_ITEM = :1",
                                 {core::Variant(id)})
                         .toDouble(),
                     100.0);
    EXPECT_DOUBLE_EQ(banco.valor("SELECT VALOR_DESCONTO_ICMS_ISENTO FROM VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM "
                                 "WHERE ID_DEVOLUCAO_CLIENTE_ITEM = :1",
                                 {core::Variant(id)})
                         .toDouble(),
                     7.0);
}

TEST_F(ItemDevolucao, ScreenLooksRight) {
    item({.aliquotaIcms = 12, .aliquotaIpi = 5, .seguro = 10});
    abre([&](ui::testing::FormScript& s) {
        s.run([&](ui::Form&) {
            tela->valor_seguro_Old = "";
            tela->DBEditSeguroExit(tela->DBEditSeguro);
        });
        s.verify([&](ui::Form& f) { EXPECT_TRUE(ui::testing::screenLooksRight(f)); });
        s.click("B_Sair");
    });
}

// Every search with an ordering column opens on the real dialog, ordered by
// the column the caller's list shows; then the robot walks the screen.
TEST_F(ItemDevolucao, PesquisasOrdenadasNoDialogoDeVerdadeEPasseioDoRobo) {
    item({.aliquotaIcms = 12, .aliquotaIpi = 5, .seguro = 10});
    struct Caso {
        ui::SpeedButton* TF_NotasEntradaDetalheItemDevolucao::*botao;
        const char* ordem;
    } casos[] = {
        {&TF_NotasEntradaDetalheItemDevolucao::btn_cfop, "Descrição"},
        {&TF_NotasEntradaDetalheItemDevolucao::Btn_STributariaIPI, "Descrição"},
        {&TF_NotasEntradaDetalheItemDevolucao::b_base_credito, "Código"},
        {&TF_NotasEntradaDetalheItemDevolucao::b_tipo_credito, "Código"},
        {&TF_NotasEntradaDetalheItemDevolucao::b_sit_pis_cofins, "Código"},
    };
    abre([&](ui::testing::FormScript& s) {
        for (const Caso& c : casos) {
            s.run([&, c](ui::Form&) {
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
