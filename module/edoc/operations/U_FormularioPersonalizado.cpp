/*
 * Keeps at most one form for the whole process, guarded by a mutex. SetCustomForm writes it,
 * formularioAtual hands out a copy, and aplicaFormulario puts that size on a report, so it has to
 * run before the report is prepared or printed.
 */
#include "U_FormularioPersonalizado.h"

#include <mutex>

#include "report/model.h"
#include "report/output.h"

namespace LayoutNotaFiscal {

namespace {

std::mutex& trava() {
    static std::mutex m;
    return m;
}

std::optional<Formulario>& guardado() {
    static std::optional<Formulario> f;
    return f;
}

} // namespace

void SetCustomForm(const std::string& FormName, int ax, int ay) {
    SetCustomForm(FormName, ax, ay, report::printerNames());
}

void SetCustomForm(const std::string& FormName, int ax, int ay, const std::vector<std::string>& impressoras) {
    // A refused call leaves the form set earlier in place; it does not clear it.
    if (impressoras.empty() || ax <= 0 || ay <= 0) return;
    std::lock_guard<std::mutex> g(trava());
    // Centimetres become millimetres here: 18 by 18 is kept as 180 by 180.
    guardado() = Formulario{FormName, ax * 10.0, ay * 10.0};
}

std::optional<Formulario> formularioAtual() {
    std::lock_guard<std::mutex> g(trava());
    return guardado();
}

void esqueceFormulario() {
    std::lock_guard<std::mutex> g(trava());
    guardado().reset();
}

void aplicaFormulario(report::Report& relatorio) {
    const std::optional<Formulario> f = formularioAtual();
    if (!f) return;
    const bool impressora = relatorio.device == report::OutputDevice::Printer ||
                            relatorio.device == report::OutputDevice::PdfFile;
    if (!impressora) return;
    relatorio.page.paper = report::PaperSize::Custom;
    relatorio.page.paperWidth = f->larguraMm;
    relatorio.page.paperHeight = f->alturaMm;
}

} // namespace LayoutNotaFiscal
