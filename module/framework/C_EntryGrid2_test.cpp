/*
 * Exercises the list window on a test database with three rows: rights and program context on
 * show, filtering through a fake dialog, the refresh of one row, printing and title sorting. Most
 * steps run inside mostra, because the list takes its initial SQL, reads the rights and opens its
 * table when it is shown. The filter and print tests replace global hooks and clear them again,
 * since these hooks outlive a single test.
 */
#include "C_EntryGrid2.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/utf.h"
#include "db/sqlite/session.h"
#include "routines/Funcoes.h"
#include "framework/testing/BancoTeste.h"
#include "framework/testing/TelasExemplo.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"

namespace {

using framework::testing::TelaTeste;
using framework::testing::TF_ListaSituacao;

// Creates a fresh list for each test. It is not shown here, so a test can still change rights or
// SQL before the first FormShow.
class TF_EntryGrid2Teste : public TelaTeste {
protected:
    void SetUp() override {
        framework::testing::InsereSituacoes(banco);
        lista = ui::make<TF_ListaSituacao>(&ui::application());
    }
    void TearDown() override {
        if (lista) lista->free();
    }
    // Shows the list modally, runs `passos` inside, closes it.
    void mostra(std::function<void(TF_ListaSituacao&)> passos) {
        // The steps are scripted before showModal, because that call returns after the window has
        // closed. They therefore see the list with its rights applied.
        ui.onModal("F_ListaSituacao").verify([&](ui::Form&) { passos(*lista); }).close();
        lista->showModal();
    }
    ui::Ptr<TF_ListaSituacao> lista;
};

TEST_F(TF_EntryGrid2Teste, CriacaoMarcaListaCriada) {
    // The flag comes from FormCreate, which already ran when SetUp made the list; showing it is
    // not needed.
    EXPECT_TRUE(Funcoes::ListaCriada);
}

// The three answers of the rights functions, and the state of the buttons that follows from them.
struct CasoDireitos {
    int noInsert, noUpdate, noDelete;
    bool novo, exclui;
    const char* altera;
};

TEST_F(TF_EntryGrid2Teste, DireitosLidosACadaExibicao) {
    // The cases cover all rights granted, all denied and each one denied alone, so a right wired
    // to the wrong button would show. Denying the change alters the caption and leaves the button
    // enabled.
    const CasoDireitos casos[] = {
        {0, 0, 0, true, true, "&Altera"},
        {1, 1, 1, false, false, "&Visualiza"},
        {1, 0, 0, false, true, "&Altera"},
        {0, 1, 0, true, true, "&Visualiza"},
        {0, 0, 1, true, false, "&Altera"},
    };
    // The same list object is shown five times, so rights kept from an earlier show would fail the
    // next case.
    for (const CasoDireitos& c : casos) {
        SCOPED_TRACE(std::to_string(c.noInsert) + std::to_string(c.noUpdate) + std::to_string(c.noDelete));
        banco.direitos("F_ListaSituacao", c.noInsert, c.noUpdate, c.noDelete);
        mostra([&](TF_ListaSituacao& l) {
            EXPECT_EQ(l.NO_Insert, c.noInsert == 1);
            EXPECT_EQ(l.NO_Update, c.noUpdate == 1);
            EXPECT_EQ(l.NO_Delete, c.noDelete == 1);
            EXPECT_EQ(l.B_Novo->enabled(), c.novo);
            EXPECT_EQ(l.Novo1->enabled(), c.novo);
            EXPECT_EQ(l.B_Exclui->enabled(), c.exclui);
            EXPECT_EQ(l.Exclui1->enabled(), c.exclui);
            EXPECT_EQ(l.B_Altera->caption(), c.altera);
            EXPECT_TRUE(l.B_Altera->enabled());
            EXPECT_TRUE(l.Altera1->enabled());
            EXPECT_TRUE(l.Q_Situacao->active());
        });
    }
}

TEST_F(TF_EntryGrid2Teste, SoUmNegaODireito) {
    // A rights function that answers 2 counts as allowed.
    banco.database().session().registry().addFunction(
        "VELTA.PKG_VELTA.GET_NO_UPDATE", {}, [](db::sqlite::CallContext& ctx) { ctx.setResult(core::Variant(2)); });
    // The kept flag is true just for the answer 1, so 2 leaves both the flag and the caption as
    // for an allowed user.
    mostra([](TF_ListaSituacao& l) {
        EXPECT_FALSE(l.NO_Update);
        EXPECT_EQ(l.B_Altera->caption(), "&Altera");
    });
}

TEST_F(TF_EntryGrid2Teste, FalhaDosDireitosNaoAbreATabela) {
    banco.database().session().registry().addFunction(
        "VELTA.PKG_VELTA.GET_NO_INSERT", {}, [](db::sqlite::CallContext&) {
            throw core::DatabaseError(20001, "ORA-20001: direitos indisponíveis");
        });
    // The failure comes during the show, so this scripted window may go unused; the next line
    // stops that from being reported as an error.
    ui.onModal("F_ListaSituacao").close();
    ui.setReportUnused(false);
    EXPECT_THROW(lista->showModal(), core::DatabaseError);
    // FormShow opens the table after reading the rights, so the exception must leave it closed.
    EXPECT_FALSE(lista->Q_Situacao->active());
}

TEST_F(TF_EntryGrid2Teste, ContextoDoProgramaSegueATela) {
    // A different program is set first, so the check after closing can tell a restored context
    // from one that was left alone. Inside the show the name is expected in capitals.
    DefinePrograma("F_OUTRA");
    mostra([&](TF_ListaSituacao&) { EXPECT_EQ(banco.programaAtual(), "F_LISTASITUACAO"); });
    EXPECT_EQ(banco.programaAtual(), "F_OUTRA");
}

TEST_F(TF_EntryGrid2Teste, SQLInicialTomadoACadaExibicao) {
    mostra([](TF_ListaSituacao& l) { EXPECT_EQ(l.GetSQLPrincipal(), l.Q_Situacao->sql().text()); });
    // The statement is changed between two shows; the second one must take it as its base and open
    // it, giving the two rows of type 1.
    lista->Q_Situacao->setSql(std::string(framework::testing::SQL_Situacao) + "\n WHERE CODIGO_TIPO_TRIBUTACAO = 1");
    mostra([](TF_ListaSituacao& l) {
        EXPECT_NE(l.GetSQLPrincipal().find("CODIGO_TIPO_TRIBUTACAO = 1"), std::string::npos);
        EXPECT_EQ(l.Q_Situacao->recordCount(), 2);
    });
}

// ---------------------------------------------------------------- filter

// A filter dialog that answers what the test tells it and records what it got.
class FiltroFalso : public ui::Form, public IFiltroGlobal {
    VELTA_UI_CLASS("TF_FiltroFalso", ui::Form)
public:
    explicit FiltroFalso(ui::Component* owner) : ui::Form(owner) {}
    void SetSQL_MAINTABLE(const std::string& s) override { sqlMainTable = s; }
    void SetCriterio(const std::string& t) override { criterio = t; }
    std::string GetCriterio() const override { return criterio; }
    void SetCONDICAO_EXTRA(const std::string& c) override { condicao = c; }
    std::string GetCONDICAO_EXTRA() const override { return condicao; }
    void SetOrdenacao(const std::string& o) override { ordem = o; }
    std::string GetOrdenacao() const override { return ordem; }
    std::string Filtro(db::Query*& tabela, bool o) override {
        oculto = o;
        // The answer is computed when filtra calls this method, after the setters, so a test's
        // function can read the statement, criterion, condition and ordering it was given.
        if (resposta) return resposta(*tabela);
        // With no answer set, the current SQL is returned, which filtra treats as nothing changed.
        return tabela->sql().text();
    }
    int GetParametersCount() const override { return static_cast<int>(parametros.size()); }
    std::vector<ParametroFiltro> GetParametersValues() const override { return parametros; }

    std::string sqlMainTable, criterio, condicao, ordem;
    bool oculto = false;
    std::function<std::string(db::Query&)> resposta;
    std::vector<ParametroFiltro> parametros;
};

// Puts the fake dialog behind the global factory. A test sets ajusta beforehand, and the factory
// runs it on each dialog it makes, before the list passes its state in.
class TF_EntryGrid2Filtro : public TF_EntryGrid2Teste {
protected:
    void SetUp() override {
        TF_EntryGrid2Teste::SetUp();
        FabricaFiltroGlobal() = [this](ui::Component* owner) {
            auto* f = ui::make<FiltroFalso>(owner);
            ajusta(*f);
            criado = f;
            // The caller takes over the dialog; criado merely watches it, so a test can see that
            // it has been freed.
            return f;
        };
    }
    void TearDown() override {
        // The factory captures this fixture, so it has to be removed before the fixture goes away.
        FabricaFiltroGlobal() = nullptr;
        TF_EntryGrid2Teste::TearDown();
    }
    // Starts as a function that does nothing, because calling an empty std::function throws.
    std::function<void(FiltroFalso&)> ajusta = [](FiltroFalso&) {};
    ui::Ptr<FiltroFalso> criado;
};

TEST_F(TF_EntryGrid2Filtro, MesmoSQLEmOutraCaixaNaoReabre) {
    ajusta = [](FiltroFalso& f) {
        f.resposta = [&f](db::Query& q) {
            // The criterion is changed although the SQL is the same apart from letter case, to
            // prove that filtra discards it together with the unchanged statement.
            f.criterio = "DESCRICAO LIKE 'X%'";
            return core::lower(q.sql().text());
        };
    };
    mostra([&](TF_ListaSituacao& l) {
        const std::string antes = l.Q_Situacao->sql().text();
        int aberturas = 0;
        // Counting starts after the show has opened the table, so a single reopening by the filter
        // would already be visible.
        l.Q_Situacao->afterOpen = [&](db::DataSet&) { ++aberturas; };
        l.B_Filtro->click();
        EXPECT_EQ(aberturas, 0);
        EXPECT_EQ(l.Q_Situacao->sql().text(), antes);
        EXPECT_EQ(l.GetCriterioFiltro(), "");
        // The handler refers to a local counter and the list lives longer than this block, so it
        // is removed here.
        l.Q_Situacao->afterOpen = nullptr;
    });
    EXPECT_FALSE(criado) << "the dialog is freed";
}

TEST_F(TF_EntryGrid2Filtro, NovoSQLInstaladoComParametrosEEstadoGuardado) {
    ajusta = [](FiltroFalso& f) {
        // What the user composes in the dialog.
        f.resposta = [&f](db::Query&) {
            f.criterio = "CODIGO_TIPO_TRIBUTACAO = :TIPO";
            f.ordem = "\"DESCRICAO\"";
            // The value travels apart from the SQL: TIPO is 2, and one of the three rows has that
            // type, the one with code 40.
            f.parametros = {{core::Variant(2), "TIPO", db::FieldType::Float}};
            return "SELECT * FROM ( " + f.sqlMainTable + ") X where CODIGO_TIPO_TRIBUTACAO = :TIPO";
        };
    };
    mostra([&](TF_ListaSituacao& l) {
        // The filter button passes no condition of its own, so this value must reach the dialog
        // and still be there afterwards.
        l.ULTIMA_CONDICAO_EXTRA = "1 = 1";
        l.B_Filtro->click();
        ASSERT_TRUE(l.Q_Situacao->active());
        EXPECT_EQ(l.Q_Situacao->recordCount(), 1);
        EXPECT_EQ(l.Q_Situacao->fieldByName("CODIGO_SITUACAO_TRIBUTARIA").asString(), "40");
        EXPECT_EQ(l.GetCriterioFiltro(), "CODIGO_TIPO_TRIBUTACAO = :TIPO");
        EXPECT_EQ(l.ULTIMO_ORDER_BY_Filtro, "\"DESCRICAO\"");
        // The shown dialog starts from the list's kept state.
        EXPECT_EQ(l.ULTIMA_CONDICAO_EXTRA, "1 = 1");
        // The second filter starts from the initial statement and the last criterion.
        ajusta = [&](FiltroFalso& f) {
            f.resposta = [&](db::Query& q) {
                EXPECT_EQ(f.sqlMainTable, l.GetSQLPrincipal());
                EXPECT_EQ(f.criterio, "CODIGO_TIPO_TRIBUTACAO = :TIPO");
                EXPECT_EQ(f.condicao, "1 = 1");
                EXPECT_EQ(f.ordem, "\"DESCRICAO\"");
                EXPECT_FALSE(f.oculto);
                // Returning the installed SQL ends the second filter without a change; this dialog
                // serves just to check what it was given.
                return q.sql().text();
            };
        };
        l.B_Filtro->click();
    });
    // The hourglass must be gone once the filter has ended.
    EXPECT_EQ(ui.cursorHistory().back(), ui::crDefault);
}

TEST_F(TF_EntryGrid2Filtro, AplicaFiltroOcultoComCondicaoPropria) {
    ajusta = [](FiltroFalso& f) {
        f.resposta = [&f](db::Query&) {
            EXPECT_EQ(f.condicao, "CODIGO_TIPO_TRIBUTACAO = 1");
            EXPECT_TRUE(f.oculto);
            return "SELECT * FROM ( " + f.sqlMainTable + ") X where (" + f.condicao + ")";
        };
    };
    mostra([](TF_ListaSituacao& l) {
        // A different earlier condition is planted, so the test would fail if the hidden filter
        // used the kept one instead of its argument.
        l.ULTIMA_CONDICAO_EXTRA = "outra";
        l.AplicaFiltro("CODIGO_TIPO_TRIBUTACAO = 1");
        // Two of the three rows have type 1.
        EXPECT_EQ(l.Q_Situacao->recordCount(), 2);
        EXPECT_EQ(l.ULTIMA_CONDICAO_EXTRA, "CODIGO_TIPO_TRIBUTACAO = 1");
    });
}

TEST_F(TF_EntryGrid2Filtro, SQLRejeitadoFicaInstaladoECursorVolta) {
    ajusta = [](FiltroFalso& f) { f.resposta = [](db::Query&) { return std::string("SELECT NADA FROM LUGAR_NENHUM"); }; };
    mostra([](TF_ListaSituacao& l) {
        // The invented table makes the open fail after the statement has been installed.
        EXPECT_THROW(l.B_FiltroClick(l.B_Filtro), std::exception);
        // The line break at the end comes from reading the SQL back as lines.
        EXPECT_EQ(l.Q_Situacao->sql().text(), "SELECT NADA FROM LUGAR_NENHUM\n");
    });
    // The exception passed through the cursor scope, which must put the normal cursor back on that
    // path too.
    EXPECT_EQ(ui.cursorHistory().back(), ui::crDefault);
}

TEST_F(TF_EntryGrid2Teste, SemDialogoDeFiltroUmErroClaro) {
    // An empty factory must end in the module's own exception, raised before a dialog or the
    // dataset is touched.
    FabricaFiltroGlobal() = nullptr;
    mostra([](TF_ListaSituacao& l) { EXPECT_THROW(l.B_FiltroClick(l.B_Filtro), core::Exception); });
}

// ---------------------------------------------------------------- row refresh

TEST_F(TF_EntryGrid2Teste, AtualizaValueFieldsAceitaSoALinhaRenovada) {
    mostra([&](TF_ListaSituacao& l) {
        db::Query& q = *l.Q_Situacao;
        ASSERT_TRUE(q.locate("CODIGO_SITUACAO_TRIBUTARIA", core::Variant("10")));
        // Leaves a posted but unwritten change on row 10, which the refresh of another row must
        // not lose.
        q.edit();
        q.fieldByName("DESCRICAO").setAsString("pendente");
        q.post();

        // Changes row 00 behind the dataset's back, so the cached text is out of date until the
        // refresh.
        banco.executa("UPDATE VELTA_FIS.SITUACAO_TRIBUTARIA SET DESCRICAO = 'Mudou no banco' "
                      "WHERE CODIGO_SITUACAO_TRIBUTARIA = '00'");
        ASSERT_TRUE(q.locate("CODIGO_SITUACAO_TRIBUTARIA", core::Variant("00")));
        l.AtualizaValueFields("CODIGO_SITUACAO_TRIBUTARIA");
        EXPECT_EQ(q.fieldByName("DESCRICAO").asString(), "Mudou no banco");
        EXPECT_EQ(q.state(), db::DataSetState::Browse);
        // The refreshed row has to count as unmodified, or the next apply would write it as if a
        // user had edited it.
        EXPECT_EQ(q.updateStatus(), db::UpdateStatus::Unmodified);

        // The other row's change is still pending and is written by the next apply.
        ASSERT_TRUE(q.updatesPending());
        ASSERT_TRUE(q.locate("CODIGO_SITUACAO_TRIBUTARIA", core::Variant("10")));
        EXPECT_EQ(q.updateStatus(), db::UpdateStatus::Modified);
        q.applyUpdates();
        // Applying writes the cached change of row 10 and committing clears it from the cache, so
        // the queries below can find it in the table.
        q.commitUpdates();
    });
    EXPECT_EQ(banco.valor("SELECT DESCRICAO FROM VELTA_FIS.SITUACAO_TRIBUTARIA WHERE CODIGO_SITUACAO_TRIBUTARIA = '10'")
                  .toString(),
              "pendente");
    EXPECT_EQ(banco.valor("SELECT DESCRICAO FROM VELTA_FIS.SITUACAO_TRIBUTARIA WHERE CODIGO_SITUACAO_TRIBUTARIA = '00'")
                  .toString(),
              "Mudou no banco");
}

TEST_F(TF_EntryGrid2Teste, AtualizaValueFieldsSemOutrasPendenciasDeixaOCacheLimpo) {
    mostra([&](TF_ListaSituacao& l) {
        db::Query& q = *l.Q_Situacao;
        // The stored value and the cached one are made to differ, so the result shows which of
        // them wins.
        banco.executa("UPDATE VELTA_FIS.SITUACAO_TRIBUTARIA SET DESCRICAO = 'Nova' WHERE CODIGO_SITUACAO_TRIBUTARIA = '40'");
        ASSERT_TRUE(q.locate("CODIGO_SITUACAO_TRIBUTARIA", core::Variant("40")));
        q.edit();
        q.fieldByName("DESCRICAO").setAsString("digitado e descartado");
        q.post();
        l.AtualizaValueFields("CODIGO_SITUACAO_TRIBUTARIA");
        EXPECT_EQ(q.fieldByName("DESCRICAO").asString(), "Nova");
        // The row's own edit was the sole pending change; with it dropped and the refreshed row
        // accepted, nothing is left to write.
        EXPECT_FALSE(q.updatesPending());
        // The row is refreshed in place, so the count stays at three.
        EXPECT_EQ(q.recordCount(), 3);
    });
}

TEST_F(TF_EntryGrid2Teste, AtualizaValueFieldsRecusaChaveQueNaoEIdentificador) {
    mostra([](TF_ListaSituacao& l) {
        // The first name is refused by the identifier check. The second is well formed and passes
        // it, then fails when the field is looked up in the table.
        EXPECT_THROW(l.AtualizaValueFields("1=1 OR X"), core::Exception);
        EXPECT_THROW(l.AtualizaValueFields("CAMPO_QUE_NAO_HA"), core::Exception);
    });
}

// ---------------------------------------------------------------- listing

TEST_F(TF_EntryGrid2Teste, ImpressaoSemGradeNaoFazNada) {
    int chamadas = 0;
    // This list has no grid assigned, so the print hook must not be reached. It refers to a local
    // counter and is cleared before the test ends.
    ImpressaoListagem() = [&](const PedidoListagem&) { ++chamadas; };
    mostra([](TF_ListaSituacao& l) { l.B_PrintClick(l.B_Print); });
    ImpressaoListagem() = nullptr;
    EXPECT_EQ(chamadas, 0);
}

} // namespace

// ---------------------------------------------------------------- title sorting

namespace {

// Adds a grid to the list. The list is its owner, which frees it with the list and lets the
// sorting code find the screen through the grid.
class TF_EntryGrid2Ordenacao : public TF_EntryGrid2Teste {
protected:
    void SetUp() override {
        TF_EntryGrid2Teste::SetUp();
        grade = new ui::data::DBGrid(lista.get());
        grade->setName("DBGrid1");
        grade->setParent(lista.get());
        grade->setDataSource(lista->DS_Situacao);
        // Printing takes its grid from this field, so without the assignment the listing test
        // would have nothing to print.
        lista->Grid = grade;
    }
    // Reads the codes in the dataset's present order. It leaves the cursor at the end, so it does
    // not suit a test that depends on the current row.
    std::vector<std::string> codigos() {
        std::vector<std::string> v;
        db::Query& q = *lista->Q_Situacao;
        for (q.first(); !q.eof(); q.next()) v.push_back(q.fieldByName("CODIGO_SITUACAO_TRIBUTARIA").asString());
        return v;
    }
    // Columns are looked up anew for each click, as sorting closes and reopens the dataset behind
    // the grid.
    ui::data::Column* colunaDe(const std::string& campo) { return grade->columnByField(campo); }
    ui::data::DBGrid* grade = nullptr;
};

TEST_F(TF_EntryGrid2Ordenacao, OnCliqueTituloAlternaAscendenteDescendente) {
    mostra([&](TF_ListaSituacao& l) {
        ui::data::Column* descricao = colunaDe("DESCRICAO");
        ASSERT_NE(descricao, nullptr);
        // The order of the codes when sorted by description, both ways. The first click finds no
        // ordering on that field and ascends, the second finds it ascending and reverses it, and
        // the third ascends again.
        const std::vector<std::string> asc{"10", "40", "00"}, desc{"00", "40", "10"};
        l.OnCliqueTitulo(descricao);
        EXPECT_EQ(codigos(), asc);
        l.OnCliqueTitulo(colunaDe("DESCRICAO"));
        EXPECT_EQ(codigos(), desc);
        l.OnCliqueTitulo(colunaDe("DESCRICAO"));
        EXPECT_EQ(codigos(), asc);
        // The remembered ordering holds the quoted field without a direction.
        EXPECT_EQ(l.ULTIMO_ORDER_BY_Filtro, "\"DESCRICAO\"");
        // Another title starts ascending.
        l.OnCliqueTitulo(colunaDe("CODIGO_SITUACAO_TRIBUTARIA"));
        EXPECT_EQ(codigos(), (std::vector<std::string>{"00", "10", "40"}));
        // The first and last positions agree, so four sorts have left no second marker: each one
        // replaced the ordering before it.
        EXPECT_EQ(l.Q_Situacao->sql().lastIndexOf("/* Clausula ORDER BY */"), l.Q_Situacao->sql().indexOf("/* Clausula ORDER BY */"));
    });
    EXPECT_EQ(ui.cursorHistory().back(), ui::crDefault);
}

TEST_F(TF_EntryGrid2Ordenacao, OrdenaGridPorColunaEnvolveUmaVezESeguindoOFiltro) {
    mostra([&](TF_ListaSituacao& l) {
        OrdenaGridPorColuna(grade, colunaDe("DESCRICAO"));
        const std::string primeira = l.Q_Situacao->sql().text();
        // A search from the end limited to position 0 tests whether the text starts with these
        // words.
        EXPECT_EQ(primeira.rfind("SELECT * FROM (", 0), 0u);
        EXPECT_EQ(codigos(), (std::vector<std::string>{"10", "40", "00"}));
        // The second sort uses another field on the statement that is already wrapped. It must
        // reuse the wrapping and replace the ordering, so the first field's quoted name
        // disappears.
        OrdenaGridPorColuna(grade, colunaDe("CODIGO_SITUACAO_TRIBUTARIA"));
        const std::string segunda = l.Q_Situacao->sql().text();
        EXPECT_EQ(segunda.find("SELECT * FROM (SELECT * FROM ("), std::string::npos) << "wrapped only once";
        EXPECT_NE(segunda.find("ORDER BY \"CODIGO_SITUACAO_TRIBUTARIA\""), std::string::npos);
        EXPECT_EQ(segunda.find("\"DESCRICAO\""), std::string::npos);
        EXPECT_EQ(l.ULTIMO_ORDER_BY_Filtro, "\"CODIGO_SITUACAO_TRIBUTARIA\"");
    });
}

TEST_F(TF_EntryGrid2Ordenacao, ImpressaoUsaAGradeComOTitulo) {
    std::vector<PedidoListagem> pedidos;
    // The hook collects requests instead of printing. It is cleared right after the show because
    // it refers to the local vector.
    ImpressaoListagem() = [&](const PedidoListagem& p) { pedidos.push_back(p); };
    mostra([](TF_ListaSituacao& l) { l.B_PrintClick(l.B_Print); });
    ImpressaoListagem() = nullptr;
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].Grid, grade);
    // The title is the fixed word followed by the window's caption.
    EXPECT_EQ(pedidos[0].Titulo, "Listagem Situações Tributárias");
    EXPECT_FALSE(pedidos[0].Listagem5);
}

TEST_F(TF_EntryGrid2Ordenacao, EnterNaListaAvancaMesmoNaGrade) {
    // The edit is the one other control that takes the focus by tab here, so it is where Enter has
    // to lead from the grid.
    auto* edit = new ui::Edit(lista.get());
    edit->setName("Edit1");
    edit->setParent(lista.get());
    edit->setTabStop(true);
    grade->setTabStop(true);
    ui.onModal("F_ListaSituacao")
        .focus("DBGrid1")
        .verify([&](ui::Form&) { grade->setSelectedIndex(0); })
        .press(ui::VK_RETURN)
        .verify([&](ui::Form&) {
            EXPECT_TRUE(edit->focused());
            // The selected column stays at 0: the form's key handling took Enter before the grid
            // could use it to move to another column.
            EXPECT_EQ(grade->selectedIndex(), 0);
        })
        .close();
    lista->showModal();
}

} // namespace
