/*
 * Checks a filter dialog that returns a new statement: the list's SQL wrapped as a subquery, with
 * the criterion and the ordering placed outside it. Tests script the modal dialog first and then
 * call Filtro, or pass true as its second argument where no dialog is scripted. The returned text
 * is compared directly, and executa runs it on the list query to compare rows. Later parts take a
 * list screen through filter, sort and filter again, and check how Enter and the buttons behave in
 * the two dialog bases.
 */
#include "U_FiltroGlobal.h"

#include <gtest/gtest.h>

#include "C_EntryGrid2.h"
#include "C_Filter.h"
#include "C_Filter5.h"
#include "U_PesquisaGlobal_test.h"
#include "core/errors.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"

namespace {

using pesquisa_teste::valores;

// Has a WHERE and a parameter of its own, so a new criterion can only be added around it. The
// closing line break reappears in the expected texts, just before the closing parenthesis.
const std::string SQL_MATERIAL =
    "SELECT CODIGO_MATERIAL, DESCRICAO, NCM FROM VELTA_MAT.MATERIAL WHERE CODIGO_MATERIAL >= :MINIMO\n";

class FiltroGlobalTeste : public pesquisa_teste::DadosPesquisa {
protected:
    void SetUp() override {
        DadosPesquisa::SetUp();
        lista.setDatabaseName("Data_Base");
        lista.setSql(SQL_MATERIAL);
        // Keeps material 1 out, so the unfiltered list has four of the five rows. A result with
        // material 1 in it would mean the parameter lost its value.
        lista.paramByName("MINIMO").setAsInteger(2);
        lista.open();
        dialogo = ui::make<TF_FiltroGlobal>(&ui::application());
        dialogo->SetSQL_MAINTABLE(SQL_MATERIAL);
    }
    void TearDown() override {
        // The list screen test frees the dialog early and leaves null here.
        if (dialogo) dialogo->free();
    }
    // Installs a statement the dialog returned, as the list screen does.
    std::vector<std::string> executa(const std::string& sql, const std::string& campo = "CODIGO_MATERIAL") {
        // The parameters are set again by name, with type and value, after the text is replaced
        // and before opening, because the wrapped statement still contains :MINIMO.
        lista.close();
        lista.setSql(sql);
        for (const ParametroFiltro& p : dialogo->GetParametersValues()) {
            lista.paramByName(p.Nome).setDataType(p.Tipo);
            lista.paramByName(p.Nome).setValue(p.Valor);
        }
        lista.open();
        return valores(lista, campo);
    }

    db::Query lista{"MainTable"};
    TF_FiltroGlobal* dialogo = nullptr;
};

TEST_F(FiltroGlobalTeste, CriterioEExtraEntreParenteses) {
    dialogo->SetCriterio("\"DESCRICAO\" like 'PAR%'");
    dialogo->SetCONDICAO_EXTRA("\"NCM\" = '7318'");
    db::Query* tabela = &lista;
    const std::string sql = dialogo->Filtro(tabela, true);
    // The user's criterion comes back rewritten, with its quotes dropped and LIKE in capitals,
    // while the extra condition is copied as given. Each stands in its own parentheses, so an OR
    // in one cannot reach into the other.
    EXPECT_EQ(sql, "SELECT * FROM ( " + SQL_MATERIAL +
                       ") X where (DESCRICAO LIKE 'PAR%') AND (\"NCM\" = '7318')");
    ASSERT_EQ(dialogo->GetParametersCount(), 1);
    EXPECT_EQ(dialogo->GetParametersValues()[0].Nome, "MINIMO");
    EXPECT_EQ(dialogo->GetParametersValues()[0].Valor.toInt(), 2);
    // The parameter of the list keeps its value: row 1 stays out.
    EXPECT_EQ(executa(sql), (std::vector<std::string>{"5"}));
}

TEST_F(FiltroGlobalTeste, SemCriterioDevolveAConsultaEmbrulhada) {
    db::Query* tabela = &lista;
    const std::string sql = dialogo->Filtro(tabela, true);
    // With neither criterion nor extra condition the wrapper gets no where at all.
    EXPECT_EQ(sql, "SELECT * FROM ( " + SQL_MATERIAL + ") X");
    EXPECT_EQ(executa(sql).size(), 4u);
}

TEST_F(FiltroGlobalTeste, CancelaDevolveAConsultaAtual) {
    ui.onModal("F_FiltroGlobal").setText("MemoWhere", "\"NCM\" = '7208'").click("B_Cancela");
    db::Query* tabela = &lista;
    // Cancelling returns the list's current text without the wrapper, and the text typed into the
    // memo has no effect.
    EXPECT_EQ(dialogo->Filtro(tabela, false), lista.sql().text());
}

TEST_F(FiltroGlobalTeste, ClassificacaoDecrescenteEAscendente) {
    ui.onModal("F_FiltroGlobal")
        .choose("PageControl1", "Classificação")
        .choose("ListFieldOrder", "DESCRICAO")
        .check("CB_Decrescente")
        .click("B_Adiciona")
        .check("CB_Decrescente", false)
        .choose("ListFieldOrder", "CODIGO_MATERIAL")
        .click("B_Adiciona")
        .verify([](ui::Form& f) {
            // A field moves out of the available list once it is added, so only NCM remains of the
            // three.
            auto& disponiveis = *ui::findControl<ui::ListBox>(f, "ListFieldOrder");
            EXPECT_EQ(disponiveis.items().count(), 1);
            EXPECT_EQ(disponiveis.items()[0], "NCM");
        })
        .click("B_OK");
    db::Query* tabela = &lista;
    const std::string sql = dialogo->Filtro(tabela, false);
    // The stored ordering quotes the whole item, direction included, while the SQL quotes the
    // column name alone: "DESCRICAO desc" becomes "DESCRICAO" desc.
    EXPECT_EQ(sql, "SELECT * FROM ( " + SQL_MATERIAL +
                       ") X/* Clausula ORDER BY */ order by \"DESCRICAO\" desc,CODIGO_MATERIAL");
    EXPECT_EQ(dialogo->GetOrdenacao(), "\"DESCRICAO desc\",CODIGO_MATERIAL");
    EXPECT_EQ(executa(sql), (std::vector<std::string>{"2", "5", "4", "3"}));
}

TEST_F(FiltroGlobalTeste, OrdenacaoSalvaSaiDosCamposDisponiveis) {
    dialogo->SetOrdenacao("\"NCM desc\"");
    ui.onModal("F_FiltroGlobal")
        .verify([](ui::Form& f) {
            auto& disponiveis = *ui::findControl<ui::ListBox>(f, "ListFieldOrder");
            // The saved item carries a direction, yet it has to be matched with the plain field
            // name to be taken off the available list.
            EXPECT_EQ(disponiveis.items().indexOf("NCM"), -1);
            EXPECT_EQ(disponiveis.items().count(), 2);
        })
        .choose("PageControl1", "Classificação")
        .choose("ListFieldOrderSelect", "NCM desc")
        .click("B_Remove")
        .verify([](ui::Form& f) {
            EXPECT_GE(ui::findControl<ui::ListBox>(f, "ListFieldOrder")->items().indexOf("NCM"), 0);
        })
        .click("B_Cancela");
    db::Query* tabela = &lista;
    dialogo->Filtro(tabela, false);
    // Removing the item changes the stored ordering even though the dialog is then cancelled.
    EXPECT_EQ(dialogo->GetOrdenacao(), "");
}

TEST_F(FiltroGlobalTeste, ClassificacaoPorCampoQueNaoExisteERecusada) {
    // A saved ordering is checked against the query's columns as well, so the text is refused
    // before any statement is returned.
    dialogo->SetOrdenacao("\"CODIGO_MATERIAL; DROP\"");
    ui.onMessageContaining("A classificação usa um campo que a consulta não tem").ofType(ui::MsgDlgType::Error);
    db::Query* tabela = &lista;
    EXPECT_THROW(dialogo->Filtro(tabela, true), core::Abort);
}

TEST_F(FiltroGlobalTeste, CriterioRecusadoPeloBancoMantemODialogoAberto) {
    ui.onMessageContaining("Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r")
        .ofType(ui::MsgDlgType::Error);
    ui.onModal("F_FiltroGlobal")
        .setText("MemoWhere", "\"NAO_EXISTE\" = 1")
        .click("B_OK")
        .verify([](ui::Form& f) { EXPECT_EQ(f.modalResult(), ui::mrNone); })
        .click("B_Cancela");
    db::Query* tabela = &lista;
    EXPECT_EQ(dialogo->Filtro(tabela, false), lista.sql().text());
    EXPECT_TRUE(lista.active());
}

TEST_F(FiltroGlobalTeste, CriterioDeUmSoComando) {
    // The criterion is placed inside parentheses, so it has to be complete in itself. A trailing
    // -- would comment out the closing parenthesis, and an open quote or comment would run past
    // it.
    const std::vector<std::string> recusados = {
        "1 = 1; DELETE FROM VELTA_MAT.MATERIAL",
        "\"NCM\" = '7318' --",
        "\"NCM\" = '7318",
        "1 = 1 /* aberto",
        // Text that would close the parentheses around it and add to the statement.
        "1=1) OR (1=1",
        "1=0) UNION SELECT SENHA_HASH FROM VELTA.USUARIO_BANCO WHERE (1=1",
        "1 = 1 ORDER BY 1",
        "1 = 1) AND (1 = 1",
        "CODIGO_MATERIAL = 1 CODIGO_MATERIAL",
        ")",
        // Deeper than any parser goes: a clear refusal, not a crash.
        std::string(6000, '(') + "1 = 1" + std::string(6000, ')'),
        [] {
            // A flat chain of 10001 comparisons, long without any nesting, as a counterpart to the
            // deep parentheses above.
            std::string ors = "1 = 1";
            for (int i = 0; i < 10000; ++i) ors += " OR 1 = 1";
            return ors;
        }(),
    };
    for (const std::string& criterio : recusados) {
        SCOPED_TRACE(criterio);
        // Only the common beginning of the message is matched, so the cases may be refused with
        // different wordings.
        ui.onMessageContaining("O critério de seleção").ofType(ui::MsgDlgType::Error);
        dialogo->SetCriterio(criterio);
        db::Query* tabela = &lista;
        EXPECT_THROW(dialogo->Filtro(tabela, true), core::Abort);
    }
    // With the program's own condition the user's text stays one condition too.
    dialogo->SetCONDICAO_EXTRA("\"NCM\" = '7318'");
    // Pasted in unchecked, the first text would give (1=1) OR (1=1) AND ("NCM" = '7318'). AND
    // binds before OR, so the program's own condition would no longer limit the rows.
    for (const char* criterio : {"1=1) OR (1=1", "0=0) OR (1=1"}) {
        SCOPED_TRACE(criterio);
        ui.onMessageContaining("O critério de seleção deve ser uma única condição").ofType(ui::MsgDlgType::Error);
        dialogo->SetCriterio(criterio);
        db::Query* tabela = &lista;
        EXPECT_THROW(dialogo->Filtro(tabela, true), core::Abort);
    }
    // Emptied again, because the dialog is shared with the checks below and the extra condition
    // would narrow their results.
    dialogo->SetCONDICAO_EXTRA("");
    // A subquery is part of one condition.
    dialogo->SetCriterio("CODIGO_MATERIAL IN (SELECT M.CODIGO_MATERIAL FROM VELTA_MAT.MATERIAL M WHERE M.NCM = '7318')");
    {
        db::Query* tabela = &lista;
        const std::string sql = dialogo->Filtro(tabela, true);
        EXPECT_NE(sql.find("where (CODIGO_MATERIAL IN (SELECT M.CODIGO_MATERIAL FROM VELTA_MAT.MATERIAL M WHERE "
                           "M.NCM = '7318'))"),
                  std::string::npos)
            << sql;
    }
    // Inside quotes the same characters are plain text.
    dialogo->SetCriterio("\"DESCRICAO\" <> 'A;B -- C' /* comentário; */");
    db::Query* tabela = &lista;
    // No description equals the quoted text, so the four rows left by MINIMO all come back.
    EXPECT_EQ(executa(dialogo->Filtro(tabela, true)).size(), 4u);
    // None of the texts above, the one with DELETE included, may have changed the table.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM VELTA_MAT.MATERIAL"), 5);
}

TEST_F(FiltroGlobalTeste, ExpressaoFormataPeloTipoDaColuna) {
    struct Caso {
        std::string campo, botao, valor, peca;
    };
    // Text columns get quotes with inner apostrophes doubled, and numeric ones get none and turn
    // the decimal comma into a point: 2,5 becomes 2.5. For the like forms the value is trimmed
    // before the percent signs go on, so " SEXTA " gives '%SEXTA%'.
    const std::vector<Caso> casos = {
        {"DESCRICAO", "B_Igual", "PORCA D'AGUA", " \"DESCRICAO\" = 'PORCA D''AGUA'"},
        {"CODIGO_MATERIAL", "B_MaiorIgual", "4", " \"CODIGO_MATERIAL\" >= 4"},
        {"CODIGO_MATERIAL", "B_Diferente", "2,5", " \"CODIGO_MATERIAL\" <> 2.5"},
        {"DESCRICAO", "B_Iniciado", "PAR'", " \"DESCRICAO\" like 'PAR''%'"},
        {"DESCRICAO", "B_Contendo", " SEXTA ", " \"DESCRICAO\" like '%SEXTA%'"},
        {"DESCRICAO", "B_Finalizado", "LISA", " \"DESCRICAO\" like '%LISA'"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.botao + " " + c.valor);
        ui.onInput().answer(c.valor);
        ui.onModal("F_FiltroGlobal")
            .choose("ListFieldWhere", c.campo)
            .click(c.botao)
            .verify([&](ui::Form& f) { EXPECT_EQ(ui::findControl<ui::Memo>(f, "MemoWhere")->text(), c.peca); })
            .click("B_Cancela");
        // All cases share one dialog, so the criterion is emptied before each run; the memo then
        // holds just the piece the button added.
        dialogo->SetCriterio("");
        db::Query* tabela = &lista;
        dialogo->Filtro(tabela, false);
    }
}

TEST_F(FiltroGlobalTeste, ExpressaoRecusaValorQueNaoENumero) {
    ui.onInput("Valor igual a").answer("1 OR 1=1");
    ui.onMessage("Valor inválido para o campo numérico CODIGO_MATERIAL!").ofType(ui::MsgDlgType::Error);
    ui.onModal("F_FiltroGlobal")
        .choose("ListFieldWhere", "CODIGO_MATERIAL")
        .click("B_Igual")
        .verify([](ui::Form& f) { EXPECT_EQ(ui::findControl<ui::Memo>(f, "MemoWhere")->text(), ""); })
        .click("B_Cancela");
    db::Query* tabela = &lista;
    dialogo->Filtro(tabela, false);
}

TEST_F(FiltroGlobalTeste, SemCampoSelecionado) {
    // "Iniciado por": the error comes before any input box.
    ui.onMessage("Nenhum campo foi selecionado !");
    // "=": the value is asked first, then the error.
    ui.onInput("Valor igual a").answer("X");
    ui.onMessage("Selecione um campo disponível!").ofType(ui::MsgDlgType::Error);
    ui.onModal("F_FiltroGlobal").click("B_Iniciado").click("B_Igual").click("B_Cancela");
    db::Query* tabela = &lista;
    dialogo->Filtro(tabela, false);
    // Keeps only messages and inputs from the record, in the order they happened, with the word
    // input standing for each question.
    std::vector<std::string> ordem;
    for (const auto& r : ui.records())
        if (r.kind == ui::testing::Record::Kind::Message || r.kind == ui::testing::Record::Kind::Input)
            ordem.push_back(r.kind == ui::testing::Record::Kind::Input ? "input" : r.text);
    EXPECT_EQ(ordem, (std::vector<std::string>{"Nenhum campo foi selecionado !", "input", "Selecione um campo disponível!"}));
}

TEST_F(FiltroGlobalTeste, OperadoresLimparERestaurar) {
    dialogo->SetCriterio("\"NCM\" = '7318'");
    ui.onModal("F_FiltroGlobal")
        .click("B_E")
        .click("B_AbreParenteses")
        .click("B_OU")
        .click("B_FechaParenteses")
        .verify([](ui::Form& f) {
            // Each button appends its operator with a space on both sides, hence the double spaces
            // where two of them meet.
            EXPECT_EQ(ui::findControl<ui::Memo>(f, "MemoWhere")->text(), "\"NCM\" = '7318' AND  (  OR  ) ");
        })
        .click("B_Limpar")
        .verify([](ui::Form& f) { EXPECT_EQ(ui::findControl<ui::Memo>(f, "MemoWhere")->text(), ""); })
        .click("B_Restaurar")
        .verify([](ui::Form& f) { EXPECT_EQ(ui::findControl<ui::Memo>(f, "MemoWhere")->text(), "\"NCM\" = '7318'"); })
        .click("B_OK");
    db::Query* tabela = &lista;
    // Material 1 has the same NCM but stays out, because MINIMO is still 2.
    EXPECT_EQ(executa(dialogo->Filtro(tabela, false)), (std::vector<std::string>{"2", "3", "5"}));
}

class FiltroGlobalDatas : public FiltroGlobalTeste {
protected:
    void SetUp() override {
        // The base set-up runs first and creates the dialog; afterwards the query and the dialog
        // both have to be moved to the date statement, or the filter would wrap the material one.
        FiltroGlobalTeste::SetUp();
        lista.close();
        sqlDatas = "SELECT ID_LIBERACAO_VENCIMENTO, NUMERO_TITULO, DATA_VENCIMENTO FROM VELTA_FIN.LIBERACAO_VENCIMENTO_PAGAR\n";
        lista.setSql(sqlDatas);
        lista.open();
        dialogo->SetSQL_MAINTABLE(sqlDatas);
    }
    std::string sqlDatas;
};

TEST_F(FiltroGlobalDatas, PeriodoDeDatas) {
    ui.onInput("Valor Inicial").answer("01/02/2024");
    ui.onInput("Valor Final").answer("31/03/2024");
    ui.onModal("F_FiltroGlobal")
        .choose("ListFieldWhere", "DATA_VENCIMENTO")
        .click("B_Periodo")
        .verify([](ui::Form& f) {
            // Both answers become TO_DATE calls in a single BETWEEN, so the first and the last day
            // belong to the period.
            EXPECT_EQ(ui::findControl<ui::Memo>(f, "MemoWhere")->text(),
                      " \"DATA_VENCIMENTO\" BETWEEN TO_DATE('01/02/2024', 'DD-MM-YYYY') AND "
                      "TO_DATE('31/03/2024', 'DD-MM-YYYY')");
        })
        .click("B_OK");
    db::Query* tabela = &lista;
    EXPECT_EQ(executa(dialogo->Filtro(tabela, false), "NUMERO_TITULO"), (std::vector<std::string>{"NF-101", "NF-200"}));
}

TEST_F(FiltroGlobalDatas, DataInvalidaAbandonaAPeca) {
    // The day does not exist and extra text follows it; either is enough for the value not to be a
    // date.
    ui.onInput("Maior que").answer("31/02/2024' OR '1'='1");
    ui.onMessage("Data Inválida!\n\rEstilo válido : DD/MM/AAAA").ofType(ui::MsgDlgType::Error);
    ui.onModal("F_FiltroGlobal")
        .choose("ListFieldWhere", "DATA_VENCIMENTO")
        .click("B_Maior")
        .verify([](ui::Form& f) { EXPECT_EQ(ui::findControl<ui::Memo>(f, "MemoWhere")->text(), ""); })
        .click("B_Cancela");
    db::Query* tabela = &lista;
    dialogo->Filtro(tabela, false);
}

// ---------------------------------------------------------------- a list screen with its filter

class TF_ListaMaterial : public TF_EntryGrid2 {
    VELTA_UI_CLASS("TF_ListaMaterial", TF_EntryGrid2)
public:
    explicit TF_ListaMaterial(ui::Component* AOwner) : TF_EntryGrid2(AOwner) {
        setName("F_ListaMaterial");
        q_ = std::make_unique<db::Query>("Q_Material");
        MainTable = q_.get();
        MainTable->setDatabaseName("Data_Base");
        MainTable->setSql("SELECT CODIGO_MATERIAL, DESCRICAO, NCM, ATIVO FROM VELTA_MAT.MATERIAL");
        ds_ = std::make_unique<db::DataSource>("DS_Material", MainTable);
        DBGrid1 = new ui::data::DBGrid(this);
        DBGrid1->setName("DBGrid1");
        DBGrid1->setParent(this);
        DBGrid1->setAlign(ui::Align::Client);
        DBGrid1->setDataSource(ds_.get());
        DBGrid1->OnTitleClick = [this](ui::Component*, ui::data::Column* c) { OnCliqueTitulo(c); };
        Grid = DBGrid1;
    }
    // ds_ is destroyed right after this body, so the grid has to let go of it first.
    ~TF_ListaMaterial() override { DBGrid1->setDataSource(nullptr); }
    ui::data::DBGrid* DBGrid1 = nullptr;

private:
    // Declared before ds_ and so destroyed after it: the data source refers to this query and must
    // go first.
    std::unique_ptr<db::Query> q_;
    std::unique_ptr<db::DataSource> ds_;
};

TEST_F(FiltroGlobalTeste, ListaFiltradaOrdenadaEFiltradaDeNovo) {
    InstalaFiltroGlobal();
    dialogo->free();   // the list makes its own dialog for every filter
    dialogo = nullptr;
    auto* tela = ui::make<TF_ListaMaterial>(&ui::application());
    auto codigos = [tela] { return valores(*tela->MainTable, "CODIGO_MATERIAL"); };
    // The two scripts are used in order, one for each B_Filtro click further down.
    ui.onModal("F_FiltroGlobal").setText("MemoWhere", "\"NCM\" = '7318'").click("B_OK");
    ui.onModal("F_FiltroGlobal")
        .verify([](ui::Form& f) {
            auto& d = static_cast<TF_FiltroGlobal&>(f);
            EXPECT_EQ(d.MemoWhere->text(), "\"NCM\" = '7318'");
            // The title clicks made between the two filters must show up in the new dialog as its
            // chosen ordering.
            EXPECT_EQ(d.ListFieldOrderSelect->items().items(), (std::vector<std::string>{"DESCRICAO"}));
        })
        .setText("MemoWhere", "\"ATIVO\" = 0 OR \"NCM\" = '7208'")
        .click("B_OK");
    ui.onModal("F_ListaMaterial")
        .verify([&](ui::Form&) { EXPECT_EQ(codigos().size(), 5u); })
        .click("B_Filtro")
        .verify([&](ui::Form&) {
            EXPECT_EQ(codigos(), (std::vector<std::string>{"1", "2", "3", "5"}));
            EXPECT_EQ(tela->GetCriterioFiltro(), "\"NCM\" = '7318'");
        })
        .run([&](ui::Form&) { tela->DBGrid1->clickTitle(1); })
        .verify([&](ui::Form&) {
            // Title 1 is DESCRICAO, counting from zero. The first click sorts by it, and the
            // second reverses the order.
            EXPECT_EQ(codigos(), (std::vector<std::string>{"3", "5", "1", "2"}));
            EXPECT_EQ(tela->ULTIMO_ORDER_BY_Filtro, "\"DESCRICAO\"");
        })
        .run([&](ui::Form&) { tela->DBGrid1->clickTitle(1); })
        .verify([&](ui::Form&) { EXPECT_EQ(codigos(), (std::vector<std::string>{"2", "1", "5", "3"})); })
        .click("B_Filtro")
        .verify([&](ui::Form&) {
            // The new criterion on the initial statement, ordered as the last click left it.
            EXPECT_EQ(codigos(), (std::vector<std::string>{"3", "4", "5"}));
            // There is only one SELECT * FROM ( level: the second filter starts from the initial
            // statement and does not wrap the first result, so the earlier NCM condition is gone.
            EXPECT_EQ(tela->MainTable->sql().text(),
                      "SELECT * FROM ( SELECT CODIGO_MATERIAL, DESCRICAO, NCM, ATIVO FROM VELTA_MAT.MATERIAL\n) X "
                      "where (ATIVO = 0 OR NCM = '7208')/* Clausula ORDER BY */ order by DESCRICAO\n");
        })
        .close();
    tela->showModal();
    tela->free();
}

// ---------------------------------------------------------------- parameter-dialog bases

TEST(TFilter, EnterAvancaMasNoMemoQuebraALinha) {
    // No fixture here, so the scripted backend is created in the test itself, ahead of the dialog
    // that runs on it.
    ui::testing::ScriptedBackend ui;
    auto* f = ui::make<TFilter>(&ui::application());
    auto* e1 = new ui::Edit(f);
    e1->setName("E1");
    e1->setParent(f);
    e1->setTabStop(true);
    auto* m = new ui::Memo(f);
    m->setName("M1");
    m->setParent(f);
    m->setTabStop(true);
    ui.onModal("Filter")
        .focus("E1")
        .press(ui::VK_RETURN)
        .verify([](ui::Form& form) { EXPECT_EQ(form.activeControl()->name(), "M1"); })
        .type("M1", "a\nb")
        .verify([](ui::Form& form) {
            // The line break typed in the memo must not move the focus; E1 just above shows the
            // opposite, where Enter goes on to the next control.
            EXPECT_EQ(form.activeControl()->name(), "M1");
            EXPECT_EQ(ui::findControl<ui::Memo>(form, "M1")->lines().count(), 2);
        })
        .click("B_OK");
    EXPECT_EQ(f->showModal(), ui::mrCancel);   // the base OK only closes
    f->free();
}

TEST(TFilter5, BotoesRodamASaidaDoControleAntes) {
    ui::testing::ScriptedBackend ui;
    // Both buttons go through the same steps with a new dialog each time, so confirming and
    // cancelling are held to the same rule.
    for (const auto& [botao, esperado] : {std::pair{"SpeedButton2", ui::mrOk}, std::pair{"SpeedButton1", ui::mrCancel}}) {
        SCOPED_TRACE(botao);
        auto* f = ui::make<TFilter5>(&ui::application());
        auto* e1 = new ui::Edit(f);
        e1->setName("E1");
        e1->setParent(f);
        e1->setTabStop(true);
        int saidas = 0;
        e1->OnExit = [&](ui::Component*) { ++saidas; };
        auto* m = new ui::Memo(f);
        m->setName("M1");
        m->setParent(f);
        m->setTabStop(true);
        ui.onModal("Filter5")
            .focus("M1")
            .press(ui::VK_RETURN)   // no exception for memos in this family
            .verify([&](ui::Form& form) {
                EXPECT_EQ(form.activeControl()->name(), "E1");
                // Moving the focus may already have counted exits of E1, so the counter restarts
                // here and the final check sees only the one caused by the button.
                saidas = 0;
            })
            .click(botao);
        EXPECT_EQ(f->showModal(), esperado);
        // Exactly one exit: the button has to run the active control's OnExit before closing, and
        // must not run it twice.
        EXPECT_EQ(saidas, 1);
        f->free();
    }
}

} // namespace
