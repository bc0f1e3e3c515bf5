/*
 * Holds the rules for printing payment receipts: layout, reference text, query date and
 * observation lines, each computed from its arguments alone.
 */
#include "payables/Recibo.h"

namespace Pagar {

// The match is exact and case-sensitive, so "layout_b" falls through to layout A. The values in
// braces are layout, date dialog, payment check and copies, in that order.
EscolhaRecibo LayoutDoRecibo(std::string_view c) {
    if (c == "LAYOUT_B") return {LayoutRecibo::B, false, true, 2};
    if (c == "LAYOUT_F") return {LayoutRecibo::F, false, true, 2};
    if (c == "LAYOUT_E") return {LayoutRecibo::E, false, true, 2};
    if (c == "LAYOUT_C") return {LayoutRecibo::C, true, true, 2};
    if (c == "LAYOUT_D") return {LayoutRecibo::D, true, true, 1};
    return {LayoutRecibo::A, false, false, 1};
}

std::string TextoReferenciaRecibo(int quantidade, std::optional<core::DateTime> baixa, core::DateTime pagamento) {
    if (quantidade <= 0) return {};
    // Only the days are compared, so a settlement at noon still matches; a title without a
    // settlement date never does and reads as partial.
    const bool mesmaData = baixa && core::dateOf(*baixa) == core::dateOf(pagamento);
    if (!mesmaData) return "referente ao pagamento parcial do(s):";
    return quantidade == 1 ? "referente ao pagamento total do(s):" : "referente ao pagamento final do(s):";
}

std::optional<core::DateTime> DataDoRecibo(std::optional<core::DateTime> data, core::DateTime hoje) {
    if (!data) return std::nullopt;
    const core::DateTime d = core::dateOf(*data);
    if (d < core::encodeDate(1970, 1, 1) || d > core::dateOf(hoje) + 3650) return std::nullopt;
    return d;
}

std::vector<std::string> LinhasObservacaoRecibo(const std::vector<ObservacaoRecibo>& pagamentos) {
    std::vector<std::string> linhas;
    std::string anterior;
    bool primeira = true;
    for (const ObservacaoRecibo& p : pagamentos) {
        if (linhas.size() == 4) break;
        // A blank observation is skipped without touching anterior, so it neither uses up one of
        // the four lines nor interrupts a run of the same title.
        if (p.observacao.find_first_not_of(" \t\r\n") == std::string::npos) continue;
        const bool repete = !primeira && p.titulo == anterior;
        linhas.push_back((repete ? std::string(p.titulo.size(), ' ') : p.titulo) + p.observacao);
        anterior = p.titulo;
        primeira = false;
    }
    return linhas;
}

} // namespace Pagar
