/*
 * Runs the criteria dialog against a small material table and checks the rewritten statement as
 * well as the rows it returns. The fixture opens a list query with both markers, and filtra fills
 * the dialog's dataset directly, scripts the OK click and calls Filtro. Other tests script the
 * dialog themselves to watch the edits react to the operator, or drive a whole list screen to see
 * the criteria survive between two filters. Refused input is checked by the list keeping its
 * earlier text or rows.
 */
#include "U_FiltroGlobal2.h"

#include <gtest/gtest.h>

#include "U_PesquisaGlobal_test.h"
#include "core/errors.h"
#include "ui/application.h"

namespace {

using pesquisa_teste::valores;

// Both markers stand below the first line, since one on the first line would count as absent, and
// nothing lies between them until a filter adds conditions.
const std::vector<std::string> SQL_LISTA = {
    "SELECT CODIGO_MATERIAL, DESCRICAO, NCM, ATIVO FROM VELTA_MAT.MATERIAL",
    "/* Clausula WHERE */",
    "/* Clausula ORDER BY */",
    "ORDER BY CODIGO_MATERIAL",
};

class FiltroGlobal2Teste : public pesquisa_teste::DadosPesquisa {
protected:
    void SetUp() override {
        DadosPesquisa::SetUp();
        lista.setDatabaseName("Data_Base");
        for (const auto& l : SQL_LISTA) lista.sql().add(l);
        // The list has to be open before the filter runs, because aplica reads column types only
        // from an active query.
        lista.open();
        dialogo = ui::make<TF_FiltroGlobal2>(&ui::application());
    }
    void TearDown() override { dialogo->free(); }
    // Runs the dialog with the rows given (column, operator, value 1, value 2, connector).
    void filtra(const std::vector<std::vector<std::string>>& linhas) {
        // The dialog keeps its rows between calls, so they are removed first; otherwise a second
        // filtra in the same test would add to the criteria of the first.
        db::Query& c = dialogo->GetQ_Criterio();
        if (!c.active()) c.open();
        while (!c.isEmpty()) c.remove();
        for (const auto& l : linhas) {
            c.append();
            c.fieldByName("CAMPO").setAsString(l[0]);
            // The operator is set before the values, because its change handler clears the values
            // that the operator does not take.
            c.fieldByName("OPERADOR").setAsString(l[1]);
            c.fieldByName("VALOR1").setAsString(l.size() > 2 ? l[2] : "");
            c.fieldByName("VALOR2").setAsString(l.size() > 3 ? l[3] : "");
            // A row without a fifth entry keeps the connector E that Q_CriterioNewRecord gave it.
            if (l.size() > 4) c.fieldByName("CONECTOR").setAsString(l[4]);
            c.post();
        }
        // Scripted before the call, since Filtro does not return until the modal dialog has
        // closed.
        ui.onModal("F_FiltroGlobal2").click("SpeedButton2");
        db::Query* tabela = &lista;
        dialogo->Filtro(tabela);
    }

    db::Query lista{"MainTable"};
    TF_FiltroGlobal2* dialogo = nullptr;
};

TEST_F(FiltroGlobal2Teste, LinhaNovaEValoresPeloOperador) {
    ui.onModal("F_FiltroGlobal2")
        .run([](ui::Form& f) {
            static_cast<TF_FiltroGlobal2&>(f).DBNavigator1->btnClick(ui::data::NavigateBtn::Insert);
        })
        .verify([](ui::Form& f) {
            auto& d = static_cast<TF_FiltroGlobal2&>(f);
            EXPECT_EQ(d.CampoDefault, "CODIGO_MATERIAL");
            EXPECT_EQ(d.Q_Criterio->fieldByName("CONECTOR").asString(), "E");
            EXPECT_EQ(d.Q_Criterio->fieldByName("OPERADOR").asString(), "IGUAL");
            EXPECT_EQ(d.Q_Criterio->fieldByName("CAMPO").asString(), "CODIGO_MATERIAL");
            EXPECT_FALSE(d.E_Valor1->readOnly());
            EXPECT_TRUE(d.E_Valor2->readOnly());
            EXPECT_EQ(d.E_Valor2->cursor(), ui::crNo);
            EXPECT_EQ(d.CB_Operador->items().count(), 12);
        })
        .run([](ui::Form& f) {
            auto& q = *static_cast<TF_FiltroGlobal2&>(f).Q_Criterio;
            q.fieldByName("OPERADOR").setAsString("ENTRE");
            q.fieldByName("VALOR1").setAsString("2");
            q.fieldByName("VALOR2").setAsString("4");
        })
        .verify([](ui::Form& f) { EXPECT_FALSE(static_cast<TF_FiltroGlobal2&>(f).E_Valor2->readOnly()); })
        .run([](ui::Form& f) { static_cast<TF_FiltroGlobal2&>(f).Q_Criterio->fieldByName("OPERADOR").setAsString("IGUAL"); })
        .verify([](ui::Form& f) {
            auto& d = static_cast<TF_FiltroGlobal2&>(f);
            // Leaving ENTRE clears the second value only; the first one stays until NULO is
            // chosen.
            EXPECT_TRUE(d.Q_Criterio->fieldByName("VALOR2").isNull());
            EXPECT_EQ(d.Q_Criterio->fieldByName("VALOR1").asString(), "2");
        })
        .run([](ui::Form& f) { static_cast<TF_FiltroGlobal2&>(f).Q_Criterio->fieldByName("OPERADOR").setAsString("NULO"); })
        .verify([](ui::Form& f) {
            auto& d = static_cast<TF_FiltroGlobal2&>(f);
            EXPECT_TRUE(d.Q_Criterio->fieldByName("VALOR1").isNull());
            EXPECT_TRUE(d.E_Valor1->readOnly());
        })
        .click("SpeedButton1");
    db::Query* tabela = &lista;
    dialogo->Filtro(tabela);
    // SpeedButton1 cancels, so the row filled in above never reaches the statement.
    EXPECT_FALSE(dialogo->GetOK());
    EXPECT_EQ(lista.sql().lines(), SQL_LISTA);
}

// The quoted item and the spaces after commas show the list being split and stripped: three
// parameters holding 1, 2 and 3.
TEST_F(FiltroGlobal2Teste, DentroNumaColunaNumerica) {
    filtra({{"CODIGO_MATERIAL", "DENTRO", "1, 2,'3'"}});
    EXPECT_TRUE(dialogo->GetOK());
    EXPECT_EQ(lista.sql().lines(),
              (std::vector<std::string>{SQL_LISTA[0], "/* Clausula WHERE */", "WHERE ",
                                        "  \"CODIGO_MATERIAL\" IN (:CRITERIO_1, :CRITERIO_2, :CRITERIO_3)",
                                        "/* Clausula ORDER BY */", "ORDER BY CODIGO_MATERIAL"}));
    EXPECT_EQ(valores(lista, "CODIGO_MATERIAL"), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(FiltroGlobal2Teste, AspasNoValorEConectores) {
    filtra({{"DESCRICAO", "IGUAL", "PORCA D'AGUA"}, {"DESCRICAO", "FINALIZADO", "ALLEN", "", "OU"}});
    // Index 4 is the second condition, after SELECT, the marker, the WHERE line and the first
    // condition.
    EXPECT_EQ(lista.sql()[4], "OR  \"DESCRICAO\" LIKE :CRITERIO_2");
    EXPECT_EQ(valores(lista, "CODIGO_MATERIAL"), (std::vector<std::string>{"2", "5"}));
    // A value that tries to close the text stays a value.
    filtra({{"DESCRICAO", "CONTENDO", "' OR 1=1 --"}});
    EXPECT_TRUE(lista.isEmpty());
    // The full count shows that the table itself was not touched.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_MAT.MATERIAL"), 5);
}

TEST_F(FiltroGlobal2Teste, OperadoresDeComparacao) {
    struct Caso {
        std::vector<std::vector<std::string>> linhas;
        std::vector<std::string> codigos;
    };
    // The INICIADO case has two rows joined by the default AND: ATIVO equal to 0 alone would also
    // return 3. The NULO case expects no rows and still a successful filter, since an empty result
    // is not a refusal.
    const std::vector<Caso> casos = {
        {{{"NCM", "DIFERENTE", "7318"}}, {"4"}},
        {{{"CODIGO_MATERIAL", "MAIOR IGUAL", "4"}}, {"4", "5"}},
        {{{"DESCRICAO", "INICIADO", "PAR"}, {"ATIVO", "IGUAL", "0"}}, {"5"}},
        {{{"CODIGO_MATERIAL", "ENTRE", "2", "3"}}, {"2", "3"}},
        {{{"NCM", "NULO"}}, {}},
    };
    // All cases share one dialog and one list, so each pass also proves that the conditions of the
    // previous one were replaced.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linhas[0][1]);
        filtra(c.linhas);
        EXPECT_TRUE(dialogo->GetOK());
        EXPECT_EQ(valores(lista, "CODIGO_MATERIAL"), c.codigos);
    }
}

TEST_F(FiltroGlobal2Teste, SemLinhasTiraAsCondicoesEOProximoAindaFunciona) {
    filtra({{"NCM", "IGUAL", "7208"}});
    EXPECT_EQ(lista.recordCount(), 1);
    filtra({});
    // With no rows the WHERE marker goes too. The next filter appends its own after the SELECT
    // line, which puts it back at index 1, ahead of the ORDER BY part.
    EXPECT_EQ(lista.sql().lines(),
              (std::vector<std::string>{SQL_LISTA[0], "/* Clausula ORDER BY */", "ORDER BY CODIGO_MATERIAL"}));
    EXPECT_EQ(lista.recordCount(), 5);
    filtra({{"ATIVO", "IGUAL", "1"}});
    EXPECT_EQ(lista.sql()[1], "/* Clausula WHERE */");
    EXPECT_EQ(valores(lista, "CODIGO_MATERIAL"), (std::vector<std::string>{"1", "2", "4"}));
}

TEST_F(FiltroGlobal2Teste, CriterioRecusadoDeixaAListaComoEstava) {
    // A base statement with a WHERE of its own and no markers: the conditions make it invalid.
    lista.close();
    lista.setSql("SELECT CODIGO_MATERIAL, DESCRICAO FROM VELTA_MAT.MATERIAL WHERE ATIVO = 1");
    lista.open();
    const std::string antes = lista.sql().text();
    ui.onMessage("Erro no Critério de Seleção!").ofType(ui::MsgDlgType::Error);
    filtra({{"DESCRICAO", "CONTENDO", "A"}});
    EXPECT_FALSE(dialogo->GetOK());
    // The refusal comes from the test query, before the list is closed, so the text is the same
    // and the three active materials are still loaded.
    EXPECT_EQ(lista.sql().text(), antes);
    EXPECT_TRUE(lista.active());
    EXPECT_EQ(lista.recordCount(), 3);
}

TEST_F(FiltroGlobal2Teste, DataInvalidaParaOFiltro) {
    lista.close();
    lista.setSql("SELECT NUMERO_TITULO, DATA_VENCIMENTO FROM VELTA_FIN.LIBERACAO_VENCIMENTO_PAGAR");
    lista.open();
    // DATA_VENCIMENTO is a date column, so the text is converted to a date before binding.
    filtra({{"DATA_VENCIMENTO", "MAIOR", "31/01/2024"}});
    EXPECT_EQ(valores(lista, "NUMERO_TITULO"), (std::vector<std::string>{"NF-101", "NF-200"}));
    ui.onMessage("Data Inválida!\n\rFormato válido : DD/MM/AAAA").ofType(ui::MsgDlgType::Error);
    // The year-first text does not parse, and the abort passes through Filtro to the caller. The
    // two rows counted next are those of the first filter.
    EXPECT_THROW(filtra({{"DATA_VENCIMENTO", "IGUAL", "2024-01-10"}}), core::Abort);
    EXPECT_EQ(lista.recordCount(), 2);
}

TEST_F(FiltroGlobal2Teste, CampoQueNaoEDaConsultaERecusado) {
    // The text would close the quoted identifier and add a comparison. It matches no column of the
    // query, so aplica throws before the list is changed.
    EXPECT_THROW(filtra({{"ATIVO\" = 1 OR \"NCM", "IGUAL", "1"}}), core::Exception);
    EXPECT_EQ(lista.sql().lines(), SQL_LISTA);
}

TEST_F(FiltroGlobal2Teste, ListaCincoGuardaOsCriterios) {
    InstalaFiltroGlobal2();
    auto* tela = ui::make<TF_EntryGrid5>(&ui::application());
    tela->MainTable->setSql("SELECT CODIGO_MATERIAL, DESCRICAO, NCM, ATIVO FROM VELTA_MAT.MATERIAL\n"
                            "/* Clausula WHERE */\n/* Clausula ORDER BY */\nORDER BY DESCRICAO");
    ui.onModal("TF_FiltroGlobal2")
        .run([](ui::Form& f) {
            auto& d = static_cast<TF_FiltroGlobal2&>(f);
            d.DBNavigator1->btnClick(ui::data::NavigateBtn::Insert);
            d.Q_Criterio->fieldByName("CAMPO").setAsString("ATIVO");
            // The row is left unposted on purpose: the OK path has to post it before reading the
            // criteria.
            d.Q_Criterio->fieldByName("VALOR1").setAsString("0");
        })
        .click("SpeedButton2");
    // Answers the second B_Filtro click: the saved row must be there again, and deleting it should
    // bring back the full list.
    ui.onModal("TF_FiltroGlobal2")
        .verify([](ui::Form& f) {
            auto& d = static_cast<TF_FiltroGlobal2&>(f);
            ASSERT_EQ(d.Q_Criterio->recordCount(), 1);
            EXPECT_EQ(d.Q_Criterio->fieldByName("CAMPO").asString(), "ATIVO");
        })
        .run([](ui::Form& f) { static_cast<TF_FiltroGlobal2&>(f).DBNavigator1->btnClick(ui::data::NavigateBtn::Delete); })
        .click("SpeedButton2");
    ui.onModal("F_EntryGrid5")
        .click("B_Filtro")
        .verify([&](ui::Form&) {
            EXPECT_EQ(valores(*tela->MainTable, "CODIGO_MATERIAL"), (std::vector<std::string>{"3", "5"}));
            EXPECT_EQ(tela->Q_Criterio_Filtro2->recordCount(), 1);
            // The dialog is gone after each use, while the screen's Q_Criterio_Filtro2 still holds
            // the row.
            EXPECT_EQ(tela->F_FiltroGlobal2, nullptr);
        })
        .click("B_Filtro")
        .verify([&](ui::Form&) {
            EXPECT_EQ(tela->MainTable->recordCount(), 5);
            EXPECT_EQ(tela->Q_Criterio_Filtro2->recordCount(), 0);
        })
        .close();
    tela->showModal();
    tela->free();
}

} // namespace
