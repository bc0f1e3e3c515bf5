#pragma once
// The custom paper form of invoice printing: a form of a name and a size in
// centimetres that the next print jobs of invoices use (the electronic-
// document screen sets "Custom", 18 by 18 before it prints). It is kept as a
// setting of the process, not on the print queue: changing a queue's paper
// would need the spooler administrator's rights. With no printer installed
// nothing is set.
#include <optional>
#include <string>
#include <vector>

namespace report {
class Report;
}

namespace LayoutNotaFiscal {

struct Formulario {
    std::string nome;
    double larguraMm = 0, alturaMm = 0;
};

// Sets the form `FormName` of ax by ay centimetres for the print jobs, when
// `impressoras` (the installed queues unless given) is not empty. A second
// call with the same name replaces the first.
void SetCustomForm(const std::string& FormName, int ax, int ay);
void SetCustomForm(const std::string& FormName, int ax, int ay, const std::vector<std::string>& impressoras);
// The form set; none before SetCustomForm.
std::optional<Formulario> formularioAtual();
void esqueceFormulario();
// Gives a report headed for a printer or a print to file the form's size.
void aplicaFormulario(report::Report& relatorio);

} // namespace LayoutNotaFiscal
