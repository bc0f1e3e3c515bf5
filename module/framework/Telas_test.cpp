// The module's screens as a user sees them: each one is filled with demo
// data, shown off screen under the Qt renderer, passes the layout check at its
// design size and at its smallest size, and leaves its picture in the screens
// gallery (screenshots/screens/<form class>.png).
#include <gtest/gtest.h>

#include "C_Consult_Form5.h"
#include "C_Filter.h"
#include "C_Filter5.h"
#include "C_Print_Form.h"
#include "C_Print_Form5.h"
#include "C_Single_Form.h"
#include "C_Single_Form5.h"
#include "U_Erro.h"
#include "U_PesquisaGlobal.h"
#include "U_PesquisaGlobal5.h"
#include "U_PesquisaGlobal5Report.h"
#include "U_ProcessarContabilizacaoInconsistencia.h"
#include "core/errors.h"
#include "framework/testing/TelasExemplo.h"
#include "U_FiltroGlobal.h"
#include "U_FiltroGlobal2.h"
#include "U_Notify.h"
#include "U_PesquisaGlobal2.h"
#include "U_Preview.h"
#include "U_RelatorioExportar.h"
#include "U_PesquisaGlobal_test.h"
#include "io/files.h"
#include "report/model.h"
#include "suitedb/test_support.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"
#include "ui/data/dbnavigator.h"
#include "ui/testing/screen_check.h"

namespace {

// The check of a shown form, as the screen tests call it.
void confere(ui::Form& f) { EXPECT_TRUE(ui::testing::screenLooksRight(f)); }

// Adds a temporary folder to the demo database fixture, for tests that need a real file on disk.
class Galeria : public pesquisa_teste::DadosPesquisa {
protected:
    suitedb::testing::TempDir pasta;
};

// Every modal script in these tests is registered before the call that opens the dialog, because
// that call returns only once the dialog has closed.
TEST_F(Galeria, ComposerWithRecipientsAndAnAttachment) {
    banco.executa("INSERT INTO VELTA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, REMETENTE_DEFAULT) "
                  "VALUES (1, 'financeiro@velta.com.br')");
    // Two entities, of which only the first gets an e-mail row below, so the composer is shown
    // with and without a stored address.
    const std::vector<std::vector<core::Variant>> entidades = {{10, 110, "Alfa Ltda"}, {20, 220, "Beta SA"}};
    for (const auto& e : entidades)
        banco.executa("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME) VALUES (:1, :2, :3)", e);
    banco.executa("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                  "VALUES (1, 10, 'FI', 'fin@alfa.com.br')");
    // Remembers whether the shared search form already existed, so that the cleanup at the end
    // frees it only if it appeared during this test.
    const bool criouPesquisa = F_PesquisaGlobal2 == nullptr;
    ui::Ptr<TF_Notify> tela = ui::make<TF_Notify>(&ui::application());
    ui::Strings lista;
    for (int id : {10, 20}) {
        // The list carries the entity's address as an integer beside the id text. It does not
        // delete the object, so the test keeps ownership until the loop after the form is freed.
        auto* e = new TEntidade;
        e->idEntidade = id;
        lista.add(std::to_string(id), reinterpret_cast<std::intptr_t>(e));
    }
    tela->gerenciarNotificacoes(1, "VELTA_FIN.TITULO_RECEBER", lista, 1, true);
    const std::string arquivo = pasta.file("boleto.pdf");
    io::writeFile(arquivo, std::string_view("%PDF-1.4"));
    // Queues the file dialog's answer first: the click on B_Anexar in the script below asks for a
    // file and receives this path.
    ui.onFileDialog().answer(arquivo);
    ui.onModal("F_Notify")
        .setText("E_Assunto", "Boleto de cobrança")
        .setText("M_Mensagem", "Prezado cliente, segue o boleto.")
        .click("B_Anexar")
        .verify(confere)
        .verify([&](ui::Form&) {   // the recipients' tick column is a check box, flipped by a click
            // Column 0 holds the ticks. Row 1 is drawn ticked, then row 2 is flipped; SELECIONADO
            // is read from the query's current record, so the 0 shows that the click reached the
            // data and not just the drawing.
            ui::data::DBGrid& grade = *tela->GridDestinatarios;
            ASSERT_TRUE(grade.column(0)->isCheckBox());
            EXPECT_EQ(grade.drawCell(1, 0).check, 1);
            ASSERT_TRUE(grade.toggleCheck(2, 0));
            EXPECT_EQ(tela->Q_Destinatarios->fieldByName("SELECIONADO").asInteger(), 0);
        })
        .close();
    tela->showModal();
    tela->free();
    // Runs after the composer is gone, so the form cannot reach an entity that has been deleted.
    for (int i = 0; i < lista.count(); ++i) delete EntidadeDaLista(lista, i);
    if (criouPesquisa && F_PesquisaGlobal2) {
        auto* p = F_PesquisaGlobal2;
        // The global is cleared before the form is freed, so it does not point at a dying object.
        F_PesquisaGlobal2 = nullptr;
        p->free();
    }
}

TEST_F(Galeria, ViewerWithAReport) {
    // The report is a local that outlives the viewer, which receives it by reference in Execute.
    report::Report relatorio;
    auto& t = relatorio.detail().add<report::Label>("L");
    t.caption = "Relatório de demonstração";
    t.width = 300;
    ui::Ptr<TF_Preview> tela = ui::make<TF_Preview>(&ui::application());
    ui.onModal("TF_Preview").verify(confere).close();
    tela->Execute(relatorio);
    tela->free();
}

TEST_F(Galeria, ExportDialog) {
    db::Query consulta;
    consulta.setDatabaseName("Data_Base");
    consulta.setSql("SELECT CODIGO_MATERIAL, DESCRICAO FROM VELTA_MAT.MATERIAL");
    // The query is already open when it is handed to exportar_relatorio, the call that brings up
    // the export dialog.
    consulta.open();
    report::Report relatorio;
    ui::Ptr<TF_Print_Form5> impressao = ui::make<TF_Print_Form5>(&ui::application());
    impressao->setName("F_Print_Form5_Galeria");
    ui.onModal("TF_RelatorioExportar").verify(confere).close();
    impressao->exportar_relatorio(consulta, relatorio, 0);
    impressao->free();
}

TEST_F(Galeria, FilterDialogs) {
    // A column name as long as the database allows (30 letters) shows whole in "Campos disponíveis".
    const std::string sql = "SELECT CODIGO_MATERIAL, DESCRICAO, NCM, ATIVO, DESCRICAO JUSTIFICATIVA_BAIXA_DIVERGENCIA "
                            "FROM VELTA_MAT.MATERIAL\n";
    db::Query lista{"MainTable"};
    lista.setDatabaseName("Data_Base");
    lista.setSql(sql);
    lista.open();
    // Both filter dialogs work on this same open query, so it has to outlive them.
    db::Query* tabela = &lista;

    ui::Ptr<TF_FiltroGlobal> filtro = ui::make<TF_FiltroGlobal>(&ui::application());
    // The first filter is given the statement text as well as the query; the second one is given
    // the query alone.
    filtro->SetSQL_MAINTABLE(sql);
    ui.onModal("F_FiltroGlobal").verify(confere).click("B_Cancela");
    filtro->Filtro(tabela, false);
    filtro->free();

    ui::Ptr<TF_FiltroGlobal2> filtro2 = ui::make<TF_FiltroGlobal2>(&ui::application());
    ui.onModal("F_FiltroGlobal2")
        .run([](ui::Form& f) {   // one criterion row, as the user starts one
            static_cast<TF_FiltroGlobal2&>(f).DBNavigator1->btnClick(ui::data::NavigateBtn::Insert);
        })
        .verify(confere)
        .click("SpeedButton1");
    filtro2->Filtro(tabela);
    filtro2->free();
}

TEST_F(Galeria, SearchDialogs) {
    const std::string sql = "SELECT CODIGO_MATERIAL, DESCRICAO, NCM FROM VELTA_MAT.MATERIAL";
    ui::Ptr<TF_PesquisaGlobal> pesquisa = ui::make<TF_PesquisaGlobal>(&ui::application());
    // The first search form takes its statement with the :WordSearch condition written in and its
    // options as fields, set before Open. The two forms after it receive the plain statement and
    // their options as arguments to Open.
    pesquisa->Query->setSql(sql + " WHERE DESCRICAO LIKE :WordSearch");
    pesquisa->ResultField = 1;
    pesquisa->WordSearch = true;
    ui.onModal("F_PesquisaGlobal").verify(confere).click("B_Cancela");
    pesquisa->Open();
    pesquisa->free();

    ui::Ptr<TF_PesquisaGlobal2> pesquisa2 = ui::make<TF_PesquisaGlobal2>(&ui::application());
    // Closed with Escape where the other search dialogs use B_Cancela, so the keyboard way out is
    // exercised too.
    ui.onModal("F_PesquisaGlobal2").verify(confere).press(ui::VK_ESCAPE);
    pesquisa2->Open(sql, 1, 2, 1, pgWordSearch);
    pesquisa2->free();

    ui::Ptr<TF_PesquisaGlobal5> pesquisa5 = ui::make<TF_PesquisaGlobal5>(&ui::application());
    ui.onModal("F_PesquisaGlobal5").verify(confere).click("B_Cancela");
    pesquisa5->Open(sql, 1, 2, 1, pgWordSearch, " DESCRICAO ");
    pesquisa5->free();

    ui::Ptr<TF_PesquisaGlobal5Report> marcas = ui::make<TF_PesquisaGlobal5Report>(&ui::application());
    // The constant 0 SEL column starts every row unticked; B_SelecionarTodos is clicked before the
    // check so that it sees the grid after the selection.
    marcas->parametrosPesquisa.Sql = "SELECT 0 SEL, CODIGO_MATERIAL, DESCRICAO, ATIVO FROM VELTA_MAT.MATERIAL";
    marcas->parametrosPesquisa.utilizaMultiplasSelecao = true;
    marcas->parametrosPesquisa.DefaultField = 2;
    ui.onModal("F_PesquisaGlobal5Report")
        .click("B_SelecionarTodos")
        .verify(confere)
        .click("B_Cancela");
    marcas->Open();
    marcas->free();
}

TEST_F(Galeria, ErrorAndAccountingInconsistencyDialogs) {
    ui::application().createForm(F_Erro);
    // The hook reads F_Erro at the time of the failure, so the form must exist for as long as the
    // hook is installed.
    ui::application().OnException = [](ui::Component* s, const std::exception& e) { F_Erro->Translate(s, e); };
    ui.onModal("F_Erro").verify(confere).press(ui::VK_RETURN);
    // dispatch catches what the callback throws and passes it to OnException. This message has no
    // CTB_ONLINE marker, so Translate shows the error dialog itself.
    ui::application().dispatch(nullptr, [] { throw core::DatabaseError(1403, "ORA-01403: no data found"); });

    banco.executa("INSERT INTO VELTA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Velta Alimentos')");
    banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(1); END;");
    // Translate opens the inconsistency screen only when its query returns rows; these two
    // registrations supply them.
    for (const char* documento : {"100", "101"})
        banco.executa("BEGIN VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.REGISTRA_INCONSISTENCIA(:1, :2, :3, :4, :5); END;",
                      {1, "NFE", documento, std::string("CH-") + documento, "Conta sem centro de custo"});
    ui.onModal("F_ProcessarContabilizacaoInconsistencia").verify(confere).click("B_Sair");
    // The CTB_ONLINE marker sends this failure to the inconsistency screen, so F_Erro is not shown
    // a second time.
    ui::application().dispatch(nullptr, [] { throw core::DatabaseError(20998, "ORA-20998: CTB_ONLINE - lançamento sem conta"); });
    // Removed before the form is freed, since the hook would otherwise call through a null F_Erro.
    ui::application().OnException = nullptr;
    TF_Erro* erro = F_Erro;
    F_Erro = nullptr;
    erro->free();
}

TEST_F(Galeria, ListAndDetailScreens) {
    framework::testing::InsereSituacoes(banco);
    ui::Ptr<framework::testing::TF_ListaSituacao> lista = ui::make<framework::testing::TF_ListaSituacao>(&ui::application());
    // The grid a list screen of the module puts on the base.
    auto* grade = new ui::data::DBGrid(lista.get());
    grade->setName("DBGrid1");
    grade->setParent(lista.get());
    grade->setAlign(ui::Align::Client);
    grade->setDataSource(lista->DS_Situacao);
    grade->addColumn("CODIGO_SITUACAO_TRIBUTARIA", "Código")->setWidth(60);
    grade->addColumn("DESCRICAO", "Descrição")->setWidth(300);
    lista->Grid = grade;
    // The detail script is queued ahead of the list's because B_Altera opens the detail while the
    // list is still modal. Closing the detail returns control to the list's script, which then
    // closes the list.
    ui.onModal("F_DetalheSituacao").verify(confere).close();
    ui.onModal("F_ListaSituacao").verify(confere).click("B_Altera").close();
    lista->showModal();
    lista->free();

    // The same round trip for the second family of forms; no grid is added by hand here.
    ui::Ptr<framework::testing::TF_ListaSituacao5> lista5 =
        ui::make<framework::testing::TF_ListaSituacao5>(&ui::application());
    ui.onModal("F_DetalheSituacao5").verify(confere).close();
    ui.onModal("F_ListaSituacao5").verify(confere).click("B_Altera").close();
    lista5->showModal();
    lista5->free();
}

// The base dialogs as the screens built on them start: their frame and tool bar.
template <class Base>
void confereBase(ui::testing::ScriptedBackend& ui, const std::string& nome) {
    ui::Ptr<Base> tela = ui::make<Base>(&ui::application());
    // The name must be set before showModal, since the script is matched to the form by it.
    tela->setName(nome);
    ui.onModal(nome).verify(confere).close();
    tela->showModal();
    tela->free();
}

// Each form gets a name of its own, so a script can match only the dialog it was queued for.
TEST_F(Galeria, BaseDialogs) {
    confereBase<TF_Global_Form>(ui, "F_Global_Form_Galeria");
    confereBase<TF_Global_Form5>(ui, "F_Global_Form5_Galeria");
    confereBase<TF_Single_Form>(ui, "F_Single_Form_Galeria");
    confereBase<TF_Single_Form5>(ui, "F_Single_Form5_Galeria");
    confereBase<TF_Consult_Form5>(ui, "F_Consult_Form5_Galeria");
    confereBase<TFilter>(ui, "F_Filter_Galeria");
    confereBase<TFilter5>(ui, "F_Filter5_Galeria");
    confereBase<TF_Print_Form>(ui, "F_Print_Form_Galeria");
    confereBase<TF_Print_Form5>(ui, "F_Print_Form5_Galeria");
}

} // namespace
