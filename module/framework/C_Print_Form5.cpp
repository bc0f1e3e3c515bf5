/*
 * Exports a query's rows to a workbook or a report to PDF, beside guarded preview and print
 * buttons. FormCreate installs the guard; afterConstruction and FormShow decide which export
 * buttons are visible. The two workbook exports type their cells differently, by field type in
 * exportar_excel2 and by parsed text in exportar_excel. They also differ on errors: the first
 * reports them itself, the second lets them reach its caller. Both move the caller's query through
 * its rows and do not restore its position.
 */
#include "C_Print_Form5.h"

#include <algorithm>
#include <vector>

#include "Dialogos.h"
#include "U_Preview.h"
#include "U_RelatorioExportar.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/query.h"
#include "io/files.h"
#include "io/process.h"
#include "io/xlsx.h"
#include "report/model.h"
#include "ui/application.h"

TF_Print_Form5* F_Print_Form5 = nullptr;

void AbrePlanilha(const std::string& arquivo) {
    if (io::openSpreadsheet(arquivo) || io::openDocument(arquivo)) return;
    ui::application().messageBox(
        "Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\nVerifique se algum destes softwares estão "
        "instalado!",
        ".:: Advertência ::.", ui::MB_OK | ui::MB_ICONWARNING);
}

TF_Print_Form5::TF_Print_Form5(ui::Component* AOwner) : TF_Global_Form5(AOwner) {
    setName("F_Print_Form5");
    setKeyPreview(true);
    // This class declares no PrinterSetupDialog1, so MontaComandos leaves that dialog out at
    // compile time.
    impressao::MontaComandos(*this, [this] {
        B_Exportar = construcao::BotaoComDica(this, ToolBar1, "B_Exportar", "E&xportar", "Exporta o relatório");
        B_Envia = construcao::BotaoComDica(this, ToolBar1, "B_Envia", "&Envia", "Envia o relatório");
    });
}

void TF_Print_Form5::afterConstruction() {
    TF_Global_Form5::afterConstruction();
    MostraSoBotoesQueAgem();
}

void TF_Print_Form5::MostraSoBotoesQueAgem() {
    for (ui::SpeedButton* b : {B_Exportar, B_Envia}) b->setVisible(static_cast<bool>(b->OnClick));
}

TF_Print_Form5::~TF_Print_Form5() {
    // The comparison keeps the global intact when a different instance is destroyed.
    if (F_Print_Form5 == this) F_Print_Form5 = nullptr;
}

void TF_Print_Form5::FormCreate(ui::Component*) {
    setActiveControl(nullptr);
    ui::application().processMessages();
    // Only preview and print get the guard; B_Exportar and B_Envia keep their handlers as
    // assigned.
    impressao::ProtegeBotoes(*this);
}

void TF_Print_Form5::FormShow(ui::Component*) { MostraSoBotoesQueAgem(); }

void TF_Print_Form5::FormKeyPress(ui::Component*, ui::KeyChar& Key) { TrataEnterTela(*this, Key, true, true); }

void TF_Print_Form5::B_VisualizaClick(ui::Component*) {}
void TF_Print_Form5::B_ImprimeClick(ui::Component*) {}

void TF_Print_Form5::ConfiguraImpressoraClick(ui::Component*) { impressao::ConfiguraImpressora(*PrintDialog1); }

void TF_Print_Form5::B_SairClick(ui::Component*) { close(); }

void TF_Print_Form5::Preview(ui::Component*, report::Report& Report) { VisualizaRelatorio(Report); }

void TF_Print_Form5::exportar_excel2(db::Query& Q_Registro, const std::string& caminho) {
    try {
        io::XlsxWorkbook planilha(caminho);
        planilha.addSheet("Relatório");
        const int n = Q_Registro.fieldCount();
        for (int c = 0; c < n; ++c) planilha.writeText(0, c, Q_Registro.field(c).displayLabel());
        // Row 0 holds the titles, so the first record goes to row 1.
        int linha = 1;
        for (Q_Registro.first(); !Q_Registro.eof(); Q_Registro.next(), ++linha) {
            for (int c = 0; c < n; ++c) {
                db::Field& f = Q_Registro.field(c);
                // A null leaves its cell unwritten instead of storing a zero or an empty text.
                if (f.isNull()) continue;
                switch (f.dataType()) {
                    case db::FieldType::Float: planilha.writeNumber(linha, c, f.asFloat()); break;
                    case db::FieldType::Integer:
                    case db::FieldType::LargeInt: planilha.writeInteger(linha, c, f.asLargeInt()); break;
                    case db::FieldType::Date:
                    case db::FieldType::DateTime: planilha.writeDateTime(linha, c, f.asDateTime()); break;
                    default: planilha.writeText(linha, c, f.displayText()); break;
                }
            }
        }
        planilha.save();
        if (ui::application().messageBox("Exportação concluída! \r\nDeseja visualizar a planilha?",
                                         ".:: Processo Concluído ::.", ui::MB_YESNO | ui::MB_ICONQUESTION) ==
            ui::IDYES)
            AbrePlanilha(caminho);
    } catch (const core::Abort&) {
        // Caught ahead of the general handler so that an abort travels on to the caller without
        // the error message.
        throw;
    } catch (const std::exception&) {
        ui::messageDlg("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.",
                       ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
    }
}

bool TF_Print_Form5::podeSobrescrever(const std::string& caminho) {
    if (!io::exists(caminho)) return true;
    // Any answer but Yes returns false, and the calling export then ends quietly with nothing
    // written.
    return ui::messageDlg("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?",
                          ui::MsgDlgType::Warning, ui::mbYesNo) == ui::mrYes;
}

void TF_Print_Form5::exportar_excel(db::Query& Q_Registro, const std::string& caminho, int NumeroTotalColunas) {
    if (!podeSobrescrever(caminho)) return;
    {
        // The inner block ends the wait cursor and the workbook's lifetime before the success
        // message appears.
        ui::CursorScope espera(ui::crSQLWait);
        io::XlsxWorkbook planilha(caminho);
        planilha.addSheet("Plan1");
        const int total = Q_Registro.fieldCount();
        // With 10 fields, a request for 4 gives 4, while 0 or 25 gives 10, so field(c) stays in
        // range.
        const int n = NumeroTotalColunas <= 0 ? total : std::min(NumeroTotalColunas, total);
        std::vector<double> larguras(static_cast<std::size_t>(n), 8.43);
        // Widths only grow, and the workbook is told only when one does. A title of 4 characters
        // asks for 7 and leaves 8.43 in place; a later value of 10 characters raises the column to
        // 15.
        auto alarga = [&](int c, double l) {
            if (larguras[static_cast<std::size_t>(c)] < l) {
                larguras[static_cast<std::size_t>(c)] = l;
                planilha.setColumnWidth(c, l);
            }
        };
        int linha = 1;
        for (Q_Registro.first(); !Q_Registro.eof(); Q_Registro.next(), ++linha) {
            for (int c = 0; c < n; ++c) {
                db::Field& f = Q_Registro.field(c);
                // Titles are written along with the first record, before the null test, so a null
                // in that record does not cost the column its title.
                if (linha == 1) {
                    const std::string nome = f.displayLabel();
                    planilha.writeText(0, c, nome);
                    // Counting UTF-16 units rather than bytes keeps accented letters from widening
                    // the column twice.
                    alarga(c, static_cast<double>(core::utf16Length(nome)) + 3);
                }
                if (f.isNull()) continue;
                const std::string texto = f.asString();
                alarga(c, static_cast<double>(core::utf16Length(texto)) + 5);
                // The number test comes first, so a text that parses both ways is stored as a
                // number. This applies to text fields as well: a code whose digits parse as a
                // number loses its leading zeros.
                if (auto numero = core::tryStrToFloat(texto)) planilha.writeNumber(linha, c, *numero);
                else if (auto data = core::tryStrToDate(texto)) planilha.writeDateTime(linha, c, *data);
                else planilha.writeText(linha, c, texto);
            }
        }
        planilha.save();
    }
    ui::messageDlg("Relatório exportado com sucesso", ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
}

void TF_Print_Form5::exportar_pdf(report::Report& ppRelatorio, const std::string& caminho) {
    if (!podeSobrescrever(caminho)) return;
    // The report belongs to the caller, so its device and file name are saved here and put back on
    // both the normal and the failing path; otherwise its next print would go to this PDF.
    const report::OutputDevice antes = ppRelatorio.device;
    const std::string arquivoAntes = ppRelatorio.outputFileName;
    ppRelatorio.device = report::OutputDevice::PdfFile;
    ppRelatorio.outputFileName = caminho;
    try {
        ppRelatorio.print();
    } catch (...) {
        ppRelatorio.device = antes;
        ppRelatorio.outputFileName = arquivoAntes;
        throw;
    }
    ppRelatorio.device = antes;
    ppRelatorio.outputFileName = arquivoAntes;
    ui::messageDlg("Relatório exportado com sucesso", ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
}

void TF_Print_Form5::exportar_relatorio(db::Query& Q_Registro, report::Report& ppRelatorio, int NumeroTotalColunas) {
    TF_RelatorioExportar* criado = nullptr;
    ui::application().createForm(criado);
    const DialogoPtr<TF_RelatorioExportar> dialogo(criado);
    // The dialog gets plain pointers to the caller's objects. They must be set before showModal,
    // and both objects must outlive that call.
    dialogo->Q_Registro = &Q_Registro;
    dialogo->ppRelatorio = &ppRelatorio;
    dialogo->NumeroTotalColunas = NumeroTotalColunas;
    dialogo->showModal();
}
