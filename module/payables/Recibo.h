#pragma once
// Payment receipts: the layout the configuration chooses, the reference text of
// a receipt of the payments of one date, and the receipt date the query takes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"

namespace Pagar {

enum class LayoutRecibo { A, B, C, D, E, F };

// The layout of IMPRIME_RECIBO_PAGAR ("LAYOUT_B" to "LAYOUT_F"; anything else A)
// and what it asks for: the payment-date dialog (C, D), the payment check
// (every layout but A), and the copies per page.
struct EscolhaRecibo {
    LayoutRecibo layout = LayoutRecibo::A;
    bool dialogoData = false;
    bool verificaPagamento = false;
    int vias = 1;
};
EscolhaRecibo LayoutDoRecibo(std::string_view configuracao);

// The reference text of a receipt of the payments of `dataPagamento`: one
// payment that settled the title on that date is "total", the last of several
// "final", a payment that did not settle it "parcial"; no payment: empty.
std::string TextoReferenciaRecibo(int quantidadeBaixas, std::optional<core::DateTime> dataBaixaTitulo,
                                  core::DateTime dataPagamento);

// The date the receipt query binds: the dialog's date from 1 January 1970 up
// to today plus 3650 days; none otherwise.
std::optional<core::DateTime> DataDoRecibo(std::optional<core::DateTime> data, core::DateTime hoje);

// A payment's title label ("Título No. 12: ") and its observation.
struct ObservacaoRecibo {
    std::string titulo;
    std::string observacao;
};
// The observation lines of a receipt of one date: the first four payments
// that have an observation, each after its title's label; the label is left
// out (blanks in its place) when it repeats the line before.
std::vector<std::string> LinhasObservacaoRecibo(const std::vector<ObservacaoRecibo>& pagamentos);

} // namespace Pagar
