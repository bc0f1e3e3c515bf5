// The print-parameter bases (button guard, print right), their exports to
// spreadsheets and PDF, the export dialog and the consultation base.
#include "C_Print_Form5.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "C_Consult_Form5.h"
#include "C_Print_Form.h"
#include "U_RelatorioExportar.h"
#include "core/errors.h"
#include "db/query.h"
#include "framework/testing/BancoTeste.h"
#include "framework/testing/TelasExemplo.h"
#include "io/files.h"
#include "io/process.h"
#include "io/testing/xlsx_reader.h"
#include "report/model.h"
#include "suitedb/test_support.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"

namespace {

using framework::testing::TelaTeste;

// ---------------------------------------------------------------- button guard

template <class Base>
class TelaImpressao : public Base {
public:
    // The handlers are assigned after the base constructor has run, since it creates B_Visualiza
    // and B_Imprime. They count the calls that get past the guard, and the edit supplies a focused
    // control whose exit can be refused.
    explicit TelaImpressao(ui::Component* dono) : Base(dono) {
        this->setName("F_TelaImpressao");
        edit = new ui::Edit(this);
        edit->setName("Edit1");
        edit->setParent(this);
        edit->setTabStop(true);
        edit->OnExit = [this](ui::Component*) {
            if (recusaSaida) throw core::Exception("Valor inválido");
        };
        this->B_Visualiza->OnClick = [this](ui::Component* s) {
            ++visualizacoes;
            EXPECT_TRUE(this->BotaoClicado);
            EXPECT_EQ(s, this->B_Visualiza);
            // BotaoClicado is still true here, so both nested clicks have to be dropped. If the
            // guard let them through, visualizacoes would pass 1 and impressoes would leave 0.
            this->B_Visualiza->click();   // a second click while the first runs
            this->B_Imprime->click();
        };
        this->B_Imprime->OnClick = [this](ui::Component*) {
            ++impressoes;
            // The counter has already gone up, so a print that fails still counts as one that
            // started.
            if (falha) throw core::Exception("falhou");
        };
    }
    ui::Edit* edit = nullptr;
    int visualizacoes = 0, impressoes = 0;
    // The steps of the test flip these while the form is open, so one form goes through success,
    // failure and refusal.
    bool falha = false, recusaSaida = false;
};

// The test body is compiled and run once for each type in Bases, so both form families must keep
// the same guard behaviour.
template <class T>
class GuardaTeste : public TelaTeste {};
using Bases = ::testing::Types<TF_Print_Form, TF_Print_Form5>;
TYPED_TEST_SUITE(GuardaTeste, Bases);

TYPED_TEST(GuardaTeste, SegundoCliqueIgnoradoEFalhaLiberaOBotao) {
    ui::Ptr<TelaImpressao<TypeParam>> tela = ui::make<TelaImpressao<TypeParam>>(&ui::application());
    // Frees the form however the test ends, even when showModal throws.
    struct Libera {
        ui::Ptr<TelaImpressao<TypeParam>>& t;
        ~Libera() { if (t) t->free(); }
    } libera{tela};
    EXPECT_TRUE(tela->EventoVisualizaFilho);
    EXPECT_FALSE(tela->BotaoClicado);
    // Both replies are registered before showModal, because the error boxes come up while the
    // modal steps run. Each exception thrown by a handler is expected to surface as an error
    // message with its text.
    this->ui.onMessageContaining("falhou").ofType(ui::MsgDlgType::Error);
    this->ui.onMessageContaining("Valor inválido").ofType(ui::MsgDlgType::Error);
    this->ui.onModal("F_TelaImpressao")
        .click("B_Visualiza")
        .verify([tela](ui::Form&) {
            EXPECT_EQ(tela->visualizacoes, 1);
            EXPECT_EQ(tela->impressoes, 0);
            EXPECT_FALSE(tela->BotaoClicado);
        })
        .run([tela](ui::Form&) {
            // The handler now throws. The guard has to let go on that path too, or BotaoClicado
            // would stay true and later clicks would be swallowed.
            tela->falha = true;
            tela->B_Imprime->click();
        })
        .verify([tela](ui::Form&) {
            EXPECT_EQ(tela->impressoes, 1);
            EXPECT_FALSE(tela->BotaoClicado);
        })
        // The exit handler of the focused control runs first and may stop the click.
        .focus("Edit1")
        .run([tela](ui::Form&) {
            // Focus is in Edit1, so the click first runs its OnExit, which throws. The print
            // handler is not reached and impressoes stays at 1 from the step before.
            tela->recusaSaida = true;
            tela->B_Imprime->click();
        })
        .verify([tela](ui::Form&) {
            EXPECT_EQ(tela->impressoes, 1);
            // Cleared before the closing step, so that leaving Edit1 then no longer raises the
            // exception.
            tela->recusaSaida = false;
        })
        .close();
    tela->showModal();
}

TEST_F(TelaTeste, PrintFormHabilitaBotoesPeloDireitoDeImprimir) {
    auto* tela = ui::make<TF_Print_Form>(&ui::application());
    // Both buttons start disabled, so the enabled state checked inside the modal can only come
    // from showing the form.
    tela->B_Imprime->setEnabled(false);
    tela->B_Visualiza->setEnabled(false);
    EXPECT_EQ(tela->Visualiza1->shortCut(), ui::textToShortCut("Ctrl+L"));
    EXPECT_EQ(tela->Imprime1->shortCut(), ui::textToShortCut("Ctrl+P"));
    ui.onModal("F_Print_Form").verify([tela](ui::Form&) {
        EXPECT_TRUE(tela->B_Imprime->enabled());
        EXPECT_TRUE(tela->B_Visualiza->enabled());
    }).click("B_Sair");
    tela->showModal();
    tela->free();
}

// ---------------------------------------------------------------- tool bars

// The tool bar as "name|caption|hint|shows hint|flat", left to right.
std::vector<std::string> barra(const ui::ToolBar& t) {
    std::vector<std::string> r;
    for (int i = 0; i < t.controlCount(); ++i) {
        ui::Control* c = t.control(i);
        // Empty parts keep their separators, so a button without a hint reads
        // "B_Detalhes|&Detalhes||N|plano".
        std::string linha = c->name() + "|" + c->caption() + "|" + c->hint() + "|" + (c->showHint() ? "S" : "N");
        // The fifth part is added for speed buttons alone. A separator panel therefore ends after
        // the hint flag, as in "Panel_Separator_1|||N".
        if (auto* b = dynamic_cast<ui::SpeedButton*>(c)) linha += b->flat() ? "|plano" : "|relevo";
        r.push_back(linha);
    }
    return r;
}
// The form's pop-up menu as "name|caption|shortcut".
std::vector<std::string> menu(const ui::Form& f) {
    std::vector<std::string> r;
    // A form without a pop-up menu gives an empty list rather than a failure.
    if (ui::PopupMenu* m = f.popupMenu())
        for (ui::MenuItem* i : m->items().items())
            r.push_back(i->name() + "|" + i->caption() + "|" + ui::shortCutToText(i->shortCut()));
    return r;
}

// A base whose handlers note which one a click reached.
template <class Base>
class TelaCliques : public Base {
public:
    using Base::Base;
    std::vector<std::string> cliques;
    void nota(const char* h) { cliques.push_back(h); }
};
// The overrides replace the base handlers, so a click leaves a note and neither prints nor closes.
// The notes arrive only if the base wires its buttons to the virtual methods.
class CliquesPrint : public TelaCliques<TF_Print_Form> {
public:
    using TelaCliques::TelaCliques;
    void B_VisualizaClick(ui::Component*) override { nota("Visualiza"); }
    void B_ImprimeClick(ui::Component*) override { nota("Imprime"); }
    void B_SairClick(ui::Component*) override { nota("Sair"); }
};
class CliquesPrint5 : public TelaCliques<TF_Print_Form5> {
public:
    using TelaCliques::TelaCliques;
    // Export and send have no override here, so clicking them adds nothing to cliques.
    void B_VisualizaClick(ui::Component*) override { nota("Visualiza"); }
    void B_ImprimeClick(ui::Component*) override { nota("Imprime"); }
    void B_SairClick(ui::Component*) override { nota("Sair"); }
};
class CliquesConsulta : public TelaCliques<TF_Consult_Form5> {
public:
    using TelaCliques::TelaCliques;
    void B_LocalizarClick(ui::Component*) override { nota("Localizar"); }
    void B_DetalhesClick(ui::Component*) override { nota("Detalhes"); }
    void B_ImprimeClick(ui::Component*) override { nota("Imprime"); }
    void B_GraficoClick(ui::Component*) override { nota("Grafico"); }
    void B_SairClick(ui::Component*) override { nota("Sair"); }
};

// One row of the table test: how to make the form, the name, bar, menu and clicks expected of it,
// and a function that clicks its buttons. That function is stored per row because cliques belongs
// to the concrete class and can't be reached through ui::Form.
struct CasoBarra {
    std::string tela;
    std::function<ui::Form*()> cria;
    std::vector<std::string> barra, menu, cliques;
    std::function<std::vector<std::string>(ui::Form&)> clicaTodos;
};

template <class T>
std::vector<std::string> clicaBotoes(ui::Form& f, std::initializer_list<const char*> botoes) {
    // The cast is unchecked, so T must be the class that the same row's cria makes. The result is
    // the whole click log in the order the clicks arrived.
    auto& t = static_cast<T&>(f);
    for (const char* b : botoes) f.template find<ui::SpeedButton>(b)->click();
    return t.cliques;
}

class PrintFormTeste : public TelaTeste {};

TEST_F(PrintFormTeste, BasesDeImpressaoMontamBarraMenuEEventos) {
    // The tail of a button with an empty hint, hints switched off and a flat face. Appended to
    // "B_Imprime|&Imprime" it gives "B_Imprime|&Imprime||N|plano".
    const std::string semDica = "||N|plano";
    const std::vector<std::string> menuImpressao{"Visualiza1|&Visualiza|Ctrl+L", "Imprime1|&Imprime|Ctrl+P",
                                                 "Sair1|&Sair|Esc"};
    const std::vector<CasoBarra> casos{
        {"F_Print_Form",
         [] { return ui::make<CliquesPrint>(&ui::application()); },
         {"B_Visualiza|&Visualiza|Visualiza o relatório|S|plano", "B_Imprime|&Imprime|Imprime o relatório|S|plano",
          "B_Sair|&Sair|Fechar a tela|S|plano"},
         menuImpressao,
         {"Visualiza", "Imprime", "Sair"},
         [](ui::Form& f) { return clicaBotoes<CliquesPrint>(f, {"B_Visualiza", "B_Imprime", "B_Sair"}); }},
        {"F_Print_Form5",
         [] { return ui::make<CliquesPrint5>(&ui::application()); },
         {"Panel_Separator_1|||N", "B_Visualiza|&Visualiza|Visualiza o relatório|S|plano",
          "B_Imprime|&Imprime|Imprime o relatório|S|plano", "B_Exportar|E&xportar|Exporta o relatório|S|plano",
          "B_Envia|&Envia|Envia o relatório|S|plano", "B_Sair|&Sair|Fechar a tela|S|plano"},
         menuImpressao,
         {"Visualiza", "Imprime", "Sair"},
         [](ui::Form& f) {
             // Five buttons are clicked but three notes are expected, since B_Exportar and B_Envia
             // have no action in this class.
             return clicaBotoes<CliquesPrint5>(f, {"B_Visualiza", "B_Imprime", "B_Exportar", "B_Envia", "B_Sair"});
         }},
        {"F_Consult_Form5",
         [] { return ui::make<CliquesConsulta>(&ui::application()); },
         {"Panel_Separator_1|||N", "B_Localizar|&Localizar|Localiza um registro|S|plano", "B_Detalhes|&Detalhes" + semDica,
          "B_Imprime|&Imprime" + semDica, "B_Grafico|&Gráfico" + semDica, "B_Sair|&Sair|Fechar a tela|S|plano"},
         {"Sair1|&Sair|Esc"},
         {"Localizar", "Detalhes", "Imprime", "Grafico", "Sair"},
         [](ui::Form& f) {
             return clicaBotoes<CliquesConsulta>(f,
                                                 {"B_Localizar", "B_Detalhes", "B_Imprime", "B_Grafico", "B_Sair"});
         }},
    };
    for (const CasoBarra& c : casos) {
        // The rows share the same assertions, so the trace is what tells which form a failure
        // belongs to.
        SCOPED_TRACE(c.tela);
        ui::Form* f = c.cria();
        EXPECT_EQ(f->name(), c.tela);
        // A shown button acts: the base's export and send have no action of their own.
        for (const char* b : {"B_Exportar", "B_Envia"})
            if (auto* botao = f->find<ui::SpeedButton>(b)) {
                EXPECT_FALSE(botao->visible()) << b;
            }
        auto* barraFerramentas = f->find<ui::ToolBar>("ToolBar1");
        ASSERT_NE(barraFerramentas, nullptr);
        // The bar is read by control index and includes hidden controls, which is why B_Exportar
        // and B_Envia are in the expected list although they are not visible.
        EXPECT_EQ(barra(*barraFerramentas), c.barra);
        EXPECT_EQ(menu(*f), c.menu);
        EXPECT_EQ(c.clicaTodos(*f), c.cliques);
        f->free();
    }
}

// A screen that gives the export and send buttons an action shows them.
class ComExportacao : public TF_Print_Form5 {
public:
    explicit ComExportacao(ui::Component* dono) : TF_Print_Form5(dono) {
        B_Exportar->OnClick = [this](ui::Component*) { ++exportou; };
    }
    int exportou = 0;
};

TEST_F(PrintFormTeste, ExportarEEnviaSoAparecemOndeAgem) {
    // The form is never shown, so the visibility checked next follows from the handler being
    // assigned and not from opening the screen. B_Envia has no handler and stays hidden.
    auto* f = ui::make<ComExportacao>(&ui::application());
    EXPECT_TRUE(f->B_Exportar->visible());
    EXPECT_FALSE(f->B_Envia->visible());
    f->B_Exportar->click();
    EXPECT_EQ(f->exportou, 1);
    f->free();
}

// ---------------------------------------------------------------- exports

class ExportacaoTeste : public TelaTeste {
protected:
    void SetUp() override {
        framework::testing::InsereSituacoes(banco);
        consulta.setDatabaseName("Data_Base");
        // The four columns become A to D of the sheet and cover a code kept as text, a
        // description, a number and a date. ORDER BY 1 fixes the row order that the cell checks
        // depend on.
        consulta.setSql("SELECT CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO,\n"
                        "       TO_DATE('15/03/2024', 'DD/MM/YYYY') DATA_BASE\n"
                        "  FROM VELTA_FIS.SITUACAO_TRIBUTARIA ORDER BY 1");
        consulta.open();
        // One field gets a display label and the others keep their names, so the header row shows
        // both cases: A1 holds the field name and B1 the label.
        consulta.fieldByName("DESCRICAO").setDisplayLabel("Descrição");
        form = ui::make<TF_Print_Form5>(&ui::application());
        form->setName("F_Print_Form5_Teste");   // the export dialog makes the global one
        auto& t = relatorio.detail().add<report::Label>("L");
        t.caption = "Relatório de teste";
        t.width = 300;
    }
    void TearDown() override { form->free(); }
    // A stand-in for the spreadsheet program that notes the file it was given.
    std::string programaFalso() {
        std::string script = pasta.file("planilha.sh");
        // The script writes its arguments one per line to a temporary name and then renames it.
        // The marker file thus appears with its full content, and the waiting test can't read half
        // of it.
        io::writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + marca + ".t\" && mv \"" +
                                  marca + ".t\" \"" + marca + "\"\n");
        chmod(script.c_str(), 0700);
        return script;
    }
    suitedb::testing::TempDir pasta;
    // Initialised from pasta, so it must stay declared after it: members are built in declaration
    // order.
    std::string marca = pasta.file("aberto.txt");
    db::Query consulta;
    report::Report relatorio;
    TF_Print_Form5* form = nullptr;
};

constexpr const char* kPergunta = "Exportação concluída! \r\nDeseja visualizar a planilha?";

TEST_F(ExportacaoTeste, ExportarExcel2GravaCelulasTipadas) {
    const std::string arquivo = pasta.file("situacoes.xlsx");
    // Answering no ends the export without starting a spreadsheet program.
    ui.onMessage(kPergunta).answer(ui::mrNo);
    form->exportar_excel2(consulta, arquivo);
    io::testing::XlsxReader r(arquivo);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.sheets(), std::vector<std::string>{"Relatório"});
    auto c = r.cells();
    EXPECT_EQ(c["A1"].value, "CODIGO_SITUACAO_TRIBUTARIA");
    EXPECT_EQ(c["B1"].value, "Descrição");
    EXPECT_EQ(c["A2"].value, "00");
    // The code stays text; as a number, "00" would lose its leading zero.
    EXPECT_EQ(c["A2"].type, 's');
    EXPECT_EQ(c["B3"].value, "Com substituição");
    EXPECT_EQ(c["C4"].value, "2");
    EXPECT_EQ(c["C4"].type, 'n');
    // Serial 45292 is 1 January 2024, and 15 March comes 74 days later, which gives 45366.
    EXPECT_EQ(std::stod(c["D2"].value), 45366);   // 15/03/2024 as a date
    // Style 0 is the default format, under which the date would show as a bare number.
    EXPECT_NE(c["D2"].style, 0);
    // The header and three records fill rows 1 to 4, so nothing may follow in row 5.
    EXPECT_EQ(c.count("A5"), 0u);
    const auto pergunta = ui.records(ui::testing::Record::Kind::Message);
    ASSERT_EQ(pergunta.size(), 1u);
    EXPECT_EQ(pergunta[0].caption, ".:: Processo Concluído ::.");
}

TEST_F(ExportacaoTeste, ExportarExcel2AbrePlanilhaOuAvisa) {
    // These settings are shared by the whole process, so the current ones are kept and put back at
    // the end for the tests that follow.
    io::DesktopPrograms salvo = io::desktopPrograms();
    io::DesktopPrograms p = salvo;
    p.spreadsheet = programaFalso();
    p.spreadsheetArgs = {"--calc"};
    io::setDesktopPrograms(p);
    const std::string arquivo = pasta.file("abre.xlsx");
    ui.onMessage(kPergunta).answer(ui::mrYes);
    form->exportar_excel2(consulta, arquivo);
    // The program runs in a process of its own, so the marker may appear after the export returns.
    // The loop waits up to 500 times 20 ms, about 10 seconds, and leaves as soon as the file has
    // content.
    for (int i = 0; i < 500 && io::fileSize(marca) <= 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(marca);
    std::string recebido((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The configured arguments come before the file path.
    EXPECT_EQ(recebido, "--calc\n" + arquivo + "\n");

    // Neither the spreadsheet program nor the desktop's opener: the warning.
    p.spreadsheet = pasta.file("nao-ha");
    p.open = pasta.file("nao-ha-tambem");
    io::setDesktopPrograms(p);
    ui.onMessage("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\nVerifique se algum destes "
                 "softwares estão instalado!")
        .ofType(ui::MsgDlgType::Warning);
    // Called directly on the workbook already written, so the question about viewing it does not
    // come up again.
    AbrePlanilha(arquivo);
    io::setDesktopPrograms(salvo);
}

TEST_F(ExportacaoTeste, ExportarExcel2FalhaMostraAviso) {
    ui.onMessage("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.")
        .ofType(ui::MsgDlgType::Information);
    // The folder sem-pasta is never created, so the file can't be written. The export has to
    // report that with a message instead of letting an exception out.
    form->exportar_excel2(consulta, pasta.file("sem-pasta/x.xlsx"));
}

TEST_F(ExportacaoTeste, ExportarExcelPorTextoComLarguras) {
    const std::string arquivo = pasta.file("auto.xlsx");
    ui.onMessage("Relatório exportado com sucesso").ofType(ui::MsgDlgType::Information);
    // The last argument limits the export to the first two fields, so columns C and D stay empty.
    form->exportar_excel(consulta, arquivo, 2);
    io::testing::XlsxReader r(arquivo);
    ASSERT_TRUE(r.ok());
    auto c = r.cells();
    EXPECT_EQ(c["A1"].value, "CODIGO_SITUACAO_TRIBUTARIA");
    EXPECT_EQ(c["A2"].type, 'n');   // "00" reads as a number
    EXPECT_EQ(c["B2"].value, "Tributada integralmente");
    EXPECT_EQ(c.count("C1"), 0u);   // two columns only
}

TEST_F(ExportacaoTeste, ExportarPdfPerguntaAntesDeSobrescrever) {
    const std::string arquivo = pasta.file("rel.pdf");
    io::writeFile(arquivo, std::string_view("antigo"));
    const char* pergunta = "O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?";
    ui.onMessage(pergunta).ofType(ui::MsgDlgType::Warning).answer(ui::mrNo);
    form->exportar_pdf(relatorio, arquivo);
    // "antigo" is 6 bytes long, so an unchanged size shows that the refused export left the old
    // file alone.
    EXPECT_EQ(io::fileSize(arquivo), 6);
    EXPECT_EQ(ui.messages().size(), 1u);   // no success message

    ui.onMessage(pergunta).answer(ui::mrYes);
    ui.onMessage("Relatório exportado com sucesso");
    form->exportar_pdf(relatorio, arquivo);
    auto bytes = io::readFile(arquivo);
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "%PDF");
    // Exporting must leave the report set to the screen again, or a later preview of the same
    // object would inherit the PDF device.
    EXPECT_EQ(relatorio.device, report::OutputDevice::Screen);
}

TEST_F(ExportacaoTeste, DialogoExportarPdfComCaminhoDoDialogo) {
    // The name ends in .xlsx although PDF is chosen later. The dialog then appends its own
    // extension, so the result is saida.xlsx.pdf and saida.xlsx itself is never written.
    const std::string caminho = pasta.file("saida.xlsx");
    ui.onFileDialog().answer(caminho);
    // Belongs to the first click on B_Salvar, made while the path is still empty; the success
    // message belongs to the second.
    ui.onMessage("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!");
    ui.onMessage("Relatório exportado com sucesso");
    ui.onModal("TF_RelatorioExportar")
        .verify([](ui::Form& f) {
            auto& d = static_cast<TF_RelatorioExportar&>(f);
            EXPECT_EQ(d.caption(), "Exportar");
            EXPECT_EQ(d.CB_Formato->text(), "Excel");
            // The global form exists while the dialog is open and must be null again once
            // exportar_relatorio returns.
            EXPECT_NE(F_Print_Form5, nullptr);
        })
        .click("B_Salvar")
        .verify([](ui::Form& f) {
            auto& d = static_cast<TF_RelatorioExportar&>(f);
            EXPECT_EQ(d.activeControl(), d.E_Caminho);
        })
        .click("B_Caminho")
        .choose("CB_Formato", "PDF")
        .click("B_Salvar")
        .close();
    form->exportar_relatorio(consulta, relatorio, 0);
    EXPECT_TRUE(io::isRegularFile(caminho + ".pdf"));
    EXPECT_FALSE(io::exists(caminho));
    EXPECT_EQ(F_Print_Form5, nullptr);
}

TEST_F(ExportacaoTeste, DialogoExportarExcel) {
    const std::string caminho = pasta.file("dados.xlsx");
    ui.onMessage(kPergunta).answer(ui::mrNo);
    // The format is left alone because the dialog opens on Excel, and the path is typed in instead
    // of picked from the file dialog.
    ui.onModal("TF_RelatorioExportar").setText("E_Caminho", caminho).click("B_Salvar").close();
    form->exportar_relatorio(consulta, relatorio, 0);
    io::testing::XlsxReader r(caminho);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.cells()["B4"].value, "Isenta");
}

TEST_F(ExportacaoTeste, PreviewLiberaOVisualizador) {
    int vistas = 0;
    // The step closes the preview, so Preview can return; a count of 1 shows that it opened once.
    ui.onModal("TF_Preview").verify([&](ui::Form&) { ++vistas; }).close();
    form->Preview(form, relatorio);
    EXPECT_EQ(vistas, 1);
}

// ---------------------------------------------------------------- consultation base

TEST_F(TelaTeste, ConsultaOrdenaPeloTituloClicado) {
    framework::testing::InsereSituacoes(banco);
    auto* tela = ui::make<TF_Consult_Form5>(&ui::application());
    EXPECT_FALSE(tela->B_Grafico->visible());
    EXPECT_EQ(tela->B_Localizar->hint(), "Localiza um registro");
    db::Query q;
    q.setDatabaseName("Data_Base");
    // The comment lines in the SQL are markers. The title click replaces the ordering after the
    // second one and keeps the text before it.
    q.setSql("SELECT * FROM VELTA_FIS.SITUACAO_TRIBUTARIA\n/* Clausula WHERE */\n/* Clausula ORDER BY */\nORDER BY 1");
    db::DataSource ds("DS", &q);
    auto* grade = new ui::data::DBGrid(tela);
    grade->setParent(tela);
    grade->setDataSource(&ds);
    q.open();
    tela->CliqueTitulo(grade->columnByField("DESCRICAO"));
    EXPECT_EQ(q.sql().text(),
              "SELECT * FROM VELTA_FIS.SITUACAO_TRIBUTARIA\n/* Clausula WHERE */\n/* Clausula ORDER BY */\n"
              "ORDER BY \"DESCRICAO\"\n");
    // Changing the order also has to leave the query open, so that the grid shows the sorted rows
    // at once.
    ASSERT_TRUE(q.active());
    // Sorted by description, "Com substituição" comes before "Isenta" and "Tributada
    // integralmente", so its code 10 moves ahead of 00.
    EXPECT_EQ(q.fieldByName("CODIGO_SITUACAO_TRIBUTARIA").asString(), "10");
    // The grid belongs to the form while ds is a local of the test, so the link is cut before the
    // form is freed.
    grade->setDataSource(nullptr);
    tela->free();
}

} // namespace
