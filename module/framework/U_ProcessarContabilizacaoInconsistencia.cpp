/*
 * Lists the recorded accounting inconsistencies in a grid and prints the same rows as a report.
 * The constructor creates the query, attaches the grid and the report's source to it and lays the
 * report out, but does not open it. FormCreate then opens the query and works out the company and
 * period texts, which RelatorioBeforePrint copies into the report header when a print starts.
 * FormCreate therefore has to run before B_ImprimeClick, or the header gets empty texts.
 */
#include "U_ProcessarContabilizacaoInconsistencia.h"

#include <iterator>

#include "ConsultaModulo.h"
#include "core/format.h"
#include "routines/Funcoes.h"

TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. The constructor matches its widths to these entries by position, so reordering them
// means reordering the widths too.
const std::vector<TF_ProcessarContabilizacaoInconsistencia::Coluna>&
TF_ProcessarContabilizacaoInconsistencia::ColunasGrade() {
    static const std::vector<Coluna> colunas = {
        {"Empresa", "CODIGO_EMPRESA"}, {"Data", "DATA"},           {"Chave", "CHAVE"},
        {"Espécie", "ESPECIE"},        {"Documento", "DOCUMENTO"}, {"Descrição", "DESCRICAO"},
    };
    return colunas;
}

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(ui::Component* AOwner)
    : TF_Single_Form5(AOwner) {
    setName("F_ProcessarContabilizacaoInconsistencia");
    setCaption("Inconsistências Contábeis");
    setBorderIcons(ui::BorderIcon::SystemMenu | ui::BorderIcon::Minimize | ui::BorderIcon::Maximize);
    setClientWidth(760);
    setClientHeight(420);

    ToolButton1 = new ui::ToolButton(this);
    ToolButton1->setName("ToolButton1");
    ToolButton1->setParent(ToolBar1);
    ToolButton1->setStyle(ui::ToolButton::Style::Divider);

    B_Imprime = new ui::SpeedButton(this);
    B_Imprime->setName("B_Imprime");
    B_Imprime->setParent(ToolBar1);
    B_Imprime->setCaption("&Imprime");
    B_Imprime->setHint("Imprimir o relatório");
    B_Imprime->setShowHint(true);
    B_Imprime->setFlat(true);
    B_Imprime->OnClick = [this](ui::Component* s) { B_ImprimeClick(s); };

    // I.* keeps the full DESCRICAO_ERRO for the report, while DESCRICAO carries its first 250
    // characters for the grid: a message of 400 characters loses its last 150 on screen.
    Q_Inconsistencia = framework::ConsultaModulo("SELECT I.*, SUBSTR(I.DESCRICAO_ERRO, 1, 250) DESCRICAO\n"
                                                 "  FROM VELTA_FIS.INCONSISTENCIA_CONTABILIZACAO I\n"
                                                 " ORDER BY I.DATA, I.ESPECIE",
                                                 "Q_Inconsistencia");
    DS_Inconsistencia = std::make_unique<db::DataSource>();
    DS_Inconsistencia->setDataSet(Q_Inconsistencia.get());

    cxGrid1 = new ui::data::Grid(this);
    cxGrid1->setName("cxGrid1");
    cxGrid1->setParent(this);
    cxGrid1->setAlign(ui::Align::Client);
    cxGrid1->setLookAndFeel("Office11");
    cxGrid1DBTableView1 = cxGrid1->createView<ui::data::GridDBTableView>("cxGrid1DBTableView1");
    cxGrid1DBTableView1->setDataSource(DS_Inconsistencia.get());
    cxGrid1DBTableView1->options().footer = true;
    // Wide enough for a date with its time, a key and the error text.
    static constexpr int larguras[] = {60, 130, 100, 60, 80, 300};
    // n is raised before use and so counts from 1: the third column, Chave, is named
    // cxGrid1DBTableView1Column3 and takes larguras[2], 100. A column beyond the widths listed
    // keeps the grid's default.
    int n = 0;
    for (const Coluna& c : ColunasGrade()) {
        ui::data::GridColumn* col = cxGrid1DBTableView1->createColumn("cxGrid1DBTableView1Column" + std::to_string(++n));
        col->setCaption(c.Caption);
        col->setFieldName(c.FieldName);
        if (n <= static_cast<int>(std::size(larguras))) col->setWidth(larguras[n - 1]);
        col->setHeaderAlignmentHorz(ui::Alignment::Center);
        if (c.FieldName == RodapeCampo) col->setSummary(ui::data::SummaryKind::Count, RodapeFormato);
    }

    // Must exist before MontaRelatorio, which stores its raw pointer in the report.
    Q_Relatorio = std::make_unique<report::DataSetSource>(*Q_Inconsistencia);
    MontaRelatorio();

    OnShow = [this](ui::Component* s) { FormShow(s); };
}

// The global is cleared when it points to this instance, so it is not left dangling; destroying
// another instance leaves it alone.
TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() {
    if (F_ProcessarContabilizacaoInconsistencia == this) F_ProcessarContabilizacaoInconsistencia = nullptr;
}

void TF_ProcessarContabilizacaoInconsistencia::MontaRelatorio() {
    Relatorio = std::make_unique<report::Report>();
    report::Report& r = *Relatorio;
    r.title = "Relação Inconsistências Contabilização";
    r.page.paper = report::PaperSize::A4;
    r.page.orientation = report::Orientation::Portrait;
    r.device = report::OutputDevice::Screen;
    r.dataSet = Q_Relatorio.get();
    r.beforePrint = [this](report::Report& rep, bool&) { RelatorioBeforePrint(rep); };

    const double largura = r.bandWidth();
    report::Band& cabecalho = r.pageHeader();
    cabecalho.height = 80;
    auto& titulo = cabecalho.add<report::Label>("ppLabel1");
    titulo.caption = "Relação Inconsistências Contabilização";
    titulo.font.size = 12;
    titulo.font.bold = true;
    titulo.alignment = report::Alignment::Center;
    titulo.alignToBand = true;
    titulo.width = largura;
    titulo.height = 20;
    // Returns the label by reference so that the two value labels can be kept in pplbEmpresa and
    // pplbPeriodo. They belong to the report's band, so those pointers are good as long as
    // Relatorio is; the "-" is replaced before printing.
    auto rotulo = [&](const char* nome, const char* texto, double left, double top, double width) -> report::Label& {
        auto& l = cabecalho.add<report::Label>(nome);
        l.caption = texto;
        l.left = left;
        l.top = top;
        l.width = width;
        return l;
    };
    rotulo("ppLabel2", "Empresa:", 0, 28, 60).font.bold = true;
    pplbEmpresa = &rotulo("pplbEmpresa", "-", 64, 28, 400);
    rotulo("ppLabel3", "Período:", 0, 46, 60).font.bold = true;
    pplbPeriodo = &rotulo("pplbPeriodo", "-", 64, 46, 400);

    struct Coluna {
        const char* titulo;
        const char* campo;
        double largura;
    };
    const Coluna colunas[] = {{"Empresa", "CODIGO_EMPRESA", 50}, {"Espécie", "ESPECIE", 80},
                              {"Documento", "DOCUMENTO", 90},    {"Descrição", "DESCRICAO_ERRO", 300},
                              {"Data", "DATA", 70},              {"Chave", "CHAVE", 88}};
    report::Band& titulos = r.columnHeader();
    titulos.height = 18;
    report::Band& detalhe = r.detail();
    detalhe.height = 16;
    for (const Coluna& c : colunas) {
        auto& l = titulos.addPrintable<report::Label>(std::string("ppTitulo") + c.campo);
        l.caption = c.titulo;
        l.width = c.largura;
        l.font.bold = true;
        auto& t = detalhe.add<report::DBText>(std::string("ppDB") + c.campo);
        t.field = c.campo;
        // The title's left is not set here but comes from addPrintable; copying it keeps each
        // value under its title when widths or order change.
        t.left = l.left;
        t.width = c.largura;
        t.height = 16;
        if (std::string(c.campo) == "DATA") t.displayFormat = "dd/mm/yyyy";
        // The full error text can exceed one line, so this field wraps and grows beyond the 16 of
        // the band.
        if (std::string(c.campo) == "DESCRICAO_ERRO") {
            t.wordWrap = true;
            t.autoStretch = true;
        }
    }

    report::Band& rodape = r.pageFooter();
    rodape.height = 20;
    auto& sistema = rodape.add<report::Label>("ppLabel4");
    sistema.caption = "Velta - Sistemas Corporativos - RB";
    sistema.width = 250;
    auto& emissao = rodape.add<report::SysData>("ppSystemVariable1");
    emissao.data = report::SystemData::Date;
    emissao.text = "Emissão: ";
    // With a band width of 700 the date runs from 290 to 430, clear of the product text, which
    // ends at 250, and of the page number, which starts at 620.
    emissao.left = largura / 2 - 60;
    emissao.width = 140;
    auto& pagina = rodape.add<report::SysData>("ppSystemVariable2");
    pagina.data = report::SystemData::PageNumber;
    pagina.text = "Pag.: ";
    pagina.left = largura - 80;
    pagina.width = 80;
    pagina.alignment = report::Alignment::Right;
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(ui::Component* Sender) {
    TF_Single_Form5::FormCreate(Sender);
    Q_Inconsistencia->open();
    const core::Variant empresa = Funcoes::EmpresaAtual();
    // With no current company the name is looked up with code 0.
    sEmpresaContabil = Funcoes::NomeEmpresa(empresa.isNull() ? 0.0 : empresa.toDouble());
    const core::DateTime hoje = Funcoes::DataHoraServidor();
    // Both ends of the period are the server's current date, taken from one reading, so they agree
    // even around midnight; the rows listed play no part in it.
    sPeriodoContabil = core::dateToStr(hoje) + " a " + core::dateToStr(hoje);
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow(ui::Component*) {}

// The labels are created in the constructor, before the texts are known, so they are filled here
// at each print.
void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(report::Report&) {
    pplbEmpresa->caption = sEmpresaContabil;
    pplbPeriodo->caption = sPeriodoContabil;
}

// MontaRelatorio leaves the device as Screen; it is switched here before print() and stays on
// Printer for later prints.
void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(ui::Component*) {
    Relatorio->device = report::OutputDevice::Printer;
    Relatorio->print();
}
