#pragma once
// The ICMS relief of an incoming-invoice item by the configured billing method.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/datetime.h"

namespace CalculoItem {

// The item's relief columns (written) and the values the formulas read.
struct DesoneracaoItem {
    double aliquota = 0;                     // A, ALIQUOTA_DESONERACAO
    double valor = 0;                        // VALOR_DESONERACAO
    std::optional<double> motivo;            // MOTIVO_DESONERACAO_ICMS: 7, 8 or 9
    std::optional<std::string> codAjuste;    // COD_AJUSTE_ICMS_DESONERADO
    double liberaValor = 0;                  // LIBERA_VALOR_DESONERACAO
    double baseCalculoIcms = 0;              // BC
    double valorMercadoria = 0;              // VM
    double reducaoIcms = 0;                  // R
    double possuiResolucaoSefaz = 0;         // S
};

struct NotaDesoneracao {
    std::optional<std::string> suframa;      // empty counts as none
    core::DateTime dataEntrada = 0;
    std::optional<core::DateTime> dataValidadeSuframa;
    double orgaoPublico = 0;
    double exigeBeneficioFiscal = 0;
};

// What the item screen knows of the ICMS code.
struct CodigoDesoneracao {
    int tipoTributacao = 0;  // T
    int diferimento = 0;     // D
    int tipoReducao = 0;     // RT
};

// The three formulas, in extended precision. F2 and F3 gross up by
// (1 − A / 100); at A = 100 nothing is left to gross up and the relief is the
// whole goods value.
long double FormulaSimples(long double a, long double bc);
long double FormulaPorDentro(long double a, long double vm);
long double FormulaBaseReduzida(long double a, long double r, long double vm);

// Computes the relief for the billing method ("METODO_M", "METODO_E",
// "METODO_H", "METODO_O", "METODO_P"; any other computes none). The company's
// fiscal benefit for the code is asked only when the invoice requires one and
// the rate is above 0; the default adjustment code only when the item has
// none.
void CalculaDesoneracaoIcms(DesoneracaoItem& item, const NotaDesoneracao& nota, const CodigoDesoneracao& codigo,
                            std::string_view metodo, const std::function<bool()>& possuiBeneficioIcms,
                            const std::function<std::string()>& buscaCodAjuste);

// The enabled state of the relief rate and value edits (clWindow / clMenu);
// `zera` sets both columns to 0.
struct EstadoDesoneracao {
    bool aliquotaHabilitada = false;
    bool valorHabilitado = false;
    bool zera = false;
    bool operator==(const EstadoDesoneracao&) const = default;
};
EstadoDesoneracao HabilitaCamposDesoneracao(double solicitarBoletimOcorrencia, bool temMotivo,
                                            double exigeBeneficioFiscal, double regimeEspecial,
                                            bool valorLiberado);

} // namespace CalculoItem
