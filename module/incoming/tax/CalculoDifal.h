#pragma once
// The rate difference (DIFAL) of an incoming-invoice item: the difference of
// the group "Diferencial de Alíquota" and the split of the page "DIFAL"
// between the states and the poverty fund.
#include <string>
#include <string_view>

#include "incoming/tax/U_NotaEntradaRotinas.h"

namespace CalculoItem {

// The page is shown for a CFOP whose first character occurs in "2,3".
bool AbaDifalVisivel(std::string_view cfop);

// The difference of the group "Diferencial de Alíquota": with a goods value
// above 0 the package functions give its base and value from the ICMS base;
// otherwise base and value stay as they are (the function answers false).
struct DiferencialItem {
    double valorMercadoria = 0;
    double baseCalculoIcms = 0;
    double diferencialAliquota = 0;
    double aliquotaEstadoOrigem = 0;
    double aliquotaIcmsInterno = 0;
    bool baseLiberada = false;
    double baseDiferencialAliquota = 0;
    double valorDiferencialAliquota = 0;
};
bool CalculaDiferencialAliquotaItem(DiferencialItem& item, NotaEntradaRotinas::FuncoesDifal& funcoes,
                                    const std::string& forma);

// The columns of the page "DIFAL".
struct PartilhaDifal {
    double baseIcmsDestino = 0;
    double aliquotaIcmsDestino = 0;     // DR
    double aliquotaReducaoDestino = 0;  // RED
    double percentualPartilha = 0;      // P, the destination state's share; null as 0
    double aliquotaInterestadual = 0;   // RI
    double valorIcmsInicio = 0;
    double valorIcmsDestino = 0;
    double percentualPobreza = 0;       // FCP%; null as 0
    double valorCombatePobreza = 0;
};

enum class ResultadoPartilhaDifal {
    Calculada,
    Zerada,      // rates or share not above 0, or a destination rate of 100 % or more
    NaoCalculada // the goods value is not above 0
};

// Splits the difference for the calculation form `forma` over the ICMS base
// `baseIcms`. Halves go to even in memory (RedondaValores); the one reduction
// of the single-base form rounds as the database does (Redonda).
ResultadoPartilhaDifal CalculaDifalPartilha(PartilhaDifal& d, NotaEntradaRotinas::FuncoesDifal& funcoes,
                                            const std::string& forma, double baseIcms, double valorMercadoria);

} // namespace CalculoItem
