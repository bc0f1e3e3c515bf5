#pragma once
// The placeholders of a bank-slip observation. A bank or an account may carry
// a free observation with placeholders in angle brackets that each receivable
// fills in: its invoice and order numbers, customer and agent codes, and the
// abatement, fine, interest, discount and protest values of its slip row.
// Matching is exact and case-sensitive; every occurrence is replaced. Numbers
// use the separators of the settings given (the application's, never the
// process locale): "####0.00" at least one integer digit, two decimals, no
// grouping; ",0.00" the same grouped.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/format.h"

namespace boleto {

// The three lookups of a receivable that the first steps make. Each answers
// nothing when there is no row and raises on a database error.
struct ConsultasInstrucao {
    // NOTA_SAIDA of the first invoice the receivable's relationship rows name.
    std::function<std::optional<std::string>(double)> numeroNota;
    // NUMERO_PEDIDO of the first sales order they name.
    std::function<std::optional<std::string>(double)> numeroPedido;
    // CODIGO_CLIENTE and CODIGO_REPRESENTANTE of the receivable.
    std::function<std::optional<std::pair<std::string, std::string>>(double)> clienteAgente;

    // The lookups as queries on the module's connection.
    static ConsultasInstrucao doBanco();
};

// Steps 1 to 3: a failed lookup leaves the text as it was; nothing is reported.
std::string SubstituiNumeroNota(std::string_view Texto, double SequencialTitulo, const ConsultasInstrucao& c);
std::string SubstituiNumeroPedido(std::string_view Texto, double SequencialTitulo, const ConsultasInstrucao& c);
std::string SubstituiCodigoClienteAgente(std::string_view Texto, double SequencialTitulo, const ConsultasInstrucao& c);
// "<valor abatimento>": the bare value unless GerarObsPadraoVariaveis is 1,
// which writes the sentence, or nothing for an abatement of 0 or less or a run
// with OpcaoValor other than 0.
std::string SubstituiValorAbatimento(std::string_view Texto, int GerarObsPadraoVariaveis, int OpcaoValor,
                                     double DescontoAbatimento,
                                     const core::FormatSettings& fs = core::FormatSettings::global());
// "<valor_multa>".
std::string SubstituiValorMultaTitulo(std::string_view Texto, double ValorMulta,
                                      const core::FormatSettings& fs = core::FormatSettings::global());
// "<dias protesto>": the bare number unless GerarObsPadraoVariaveis is 1, which
// writes the sentence, or nothing for 0 days or less.
std::string SubstituiDiasProtesto(std::string_view Texto, int GerarObsPadraoVariaveis, double DiasProtesto,
                                  const core::FormatSettings& fs = core::FormatSettings::global());
// "<valor multa>" the fine value; "<multa>" and "<percentual multa>" the fine percentage.
std::string SubstituiMulta(std::string_view Texto, double Multa, double ValorMulta,
                           const core::FormatSettings& fs = core::FormatSettings::global());
// "<valor mora diaria>" and "<percentual mora diaria>".
std::string SubstituiMoraDiaria(std::string_view Texto, double PercentualMoraDiaria, double MoraDiaria,
                                const core::FormatSettings& fs = core::FormatSettings::global());
// "<valor desconto>" and "<percentual desconto>".
std::string SubstituiDesconto(std::string_view Texto, double Desconto, double ValorDesconto,
                              const core::FormatSettings& fs = core::FormatSettings::global());
// "<data desconto>": DataTexto in the settings' date format, written
// "dd/mm/yyyy"; empty for an empty date; a text that is not a date leaves the
// text as it was, placeholder included.
std::string SubstituiDataDesconto(std::string_view DataTexto, std::string_view Texto,
                                  const core::FormatSettings& fs = core::FormatSettings::global());
// "<data protesto>": DataTexto as "DD/MM/YYYY", written "dd/mm/yyyy"; the
// same rules.
std::string SubstituiDataProtesto(std::string_view DataTexto, std::string_view Texto,
                                  const core::FormatSettings& fs = core::FormatSettings::global());

// The values of one slip row that the steps read.
struct ValoresInstrucao {
    double SequencialTitulo = 0;
    double DescontoAbatimento = 0;
    double ValorMulta = 0;
    double DiasProtesto = 0;
    double Multa = 0;
    double MoraDiaria = 0;
    double PercentualMoraDiaria = 0;
    double ValorDesconto = 0;
    double Desconto = 0;
    std::string DataDesconto; // as the row shows it
    std::string DataProtesto; // "DD/MM/YYYY" or empty
};

struct InstrucaoSubstituida {
    std::string texto;
    int ObservacaoValorAbatimento = 0; // 1 when "<valor abatimento>" was replaced
    int ObservacaoDiasProtesto = 0;    // 1 when "<dias protesto>" was replaced
};

// The eleven steps in order, each on the result of the one before.
InstrucaoSubstituida SubstituiInstrucoes(std::string_view Observacao, const ValoresInstrucao& v,
                                         int GerarObsPadraoVariaveis, int OpcaoValor, const ConsultasInstrucao& c,
                                         const core::FormatSettings& fs = core::FormatSettings::global());

} // namespace boleto
