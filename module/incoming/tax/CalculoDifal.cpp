/*
 * Works out an item's rate difference in two separate ways: one base and value for the item, and a
 * split between origin state, destination state and poverty fund. Both ask the package functions
 * passed in for base and value; the split replaces those figures with its own when a reduction
 * applies or, outside form "U", a fund. Results go back into the caller's struct.
 */
#include "incoming/tax/CalculoDifal.h"

#include "incoming/tax/Arredondamento.h"

namespace CalculoItem {

bool AbaDifalVisivel(std::string_view cfop) {
    // The emptiness test must come first, since front() on an empty view is undefined.
    return !cfop.empty() && std::string_view("2,3").find(cfop.front()) != std::string_view::npos;
}

bool CalculaDiferencialAliquotaItem(DiferencialItem& item, NotaEntradaRotinas::FuncoesDifal& funcoes,
                                    const std::string& forma) {
    if (!(item.valorMercadoria > 0)) return false;
    const auto d = NotaEntradaRotinas::CalculaDifal(funcoes, forma, item.baseCalculoIcms, item.diferencialAliquota,
                                                    item.aliquotaEstadoOrigem, item.aliquotaIcmsInterno,
                                                    item.baseLiberada ? 1 : 0, item.baseDiferencialAliquota);
    item.valorDiferencialAliquota = d.valor;
    item.baseDiferencialAliquota = d.base;
    return true;
}

namespace {

double RT(double v) { return RedondaValores(2, v); }

void Zera(PartilhaDifal& d) {
    d.valorIcmsInicio = 0;
    d.valorIcmsDestino = 0;
    d.valorCombatePobreza = 0;
}

} // namespace

ResultadoPartilhaDifal CalculaDifalPartilha(PartilhaDifal& d, NotaEntradaRotinas::FuncoesDifal& funcoes,
                                            const std::string& forma, double bc, double vm) {
    // Only an exact 0 becomes 100; a negative share stays and ends in the zeroing below.
    if (d.percentualPartilha == 0) d.percentualPartilha = 100;
    if (d.percentualPobreza <= 0) d.percentualPobreza = 0;
    const double dr = d.aliquotaIcmsDestino;
    const double ri = d.aliquotaInterestadual;
    const double p = d.percentualPartilha;
    if (!(dr > 0 && ri > 0 && p > 0)) {
        Zera(d);
        return ResultadoPartilhaDifal::Zerada;
    }
    // Tested after the rates, so unusable rates zero the amounts even without a goods value, while
    // here the old amounts stay.
    if (vm <= 0) return ResultadoPartilhaDifal::NaoCalculada;

    const double dif = NotaEntradaRotinas::DiferencialAliquota(dr, ri);
    const double base = funcoes.BaseDiferencialAliquota(forma, bc, dif, ri, dr, 0, 0);
    double v = funcoes.ValorDiferencialAliquota(forma, bc, base, dif, dr, ri);
    const double io = RT(ri * bc / 100);
    const double red = d.aliquotaReducaoDestino;
    const double fcp = d.percentualPobreza;

    if (forma == "U") {
        d.baseIcmsDestino = base;
        double r = base;
        if (red > 0) {
            // With base 1000, reduction 10 and rates 18 and 12: 18 % of 900 is 162, less 120 of
            // origin tax gives 42. The stored base stays 1000.
            r = Redonda(2, base - red * base / 100);
            v = RT(dr / 100 * r) - io;
        }
        d.valorIcmsDestino = RT(p / 100 * v);
        d.valorIcmsInicio = RT((100 - p) / 100 * v);
        d.valorCombatePobreza = fcp <= 0 ? 0 : RT(d.baseIcmsDestino * fcp / 100);
        return ResultadoPartilhaDifal::Calculada;
    }

    if (red <= 0 && fcp <= 0) {
        d.baseIcmsDestino = base;
    } else {
        // For 1000 at rates 18 and 12 with a fund of 2: 1000 - 120 = 880, divided by 0.80 gives
        // 1100; 220 - 120 leaves 100, of which 20 is the fund's.
        double r = RT(bc - io);
        if (red > 0) r = RT(r - red * r / 100);
        double k = (dr + fcp) / 100;
        // Rates 95 and 10 would make the divisor negative, so the fund rate drops out and k is
        // 0.95.
        if (k >= 1 && dr < 100) k = dr / 100;
        if (1 - k <= 0) {
            // A destination rate of 100 % or more leaves no base to gross up.
            Zera(d);
            return ResultadoPartilhaDifal::Zerada;
        }
        d.baseIcmsDestino = RT(r / (1 - k));
        v = RT(d.baseIcmsDestino * k) - io;
    }
    d.valorCombatePobreza = fcp <= 0 ? 0 : RT(fcp / 100 * bc);
    d.valorIcmsDestino = RT((v - d.valorCombatePobreza) * p / 100);
    // The origin state takes the remainder, not its own percentage, so rounding cannot lose a cent
    // between the two shares.
    d.valorIcmsInicio = RT((v - d.valorCombatePobreza) - d.valorIcmsDestino);
    return ResultadoPartilhaDifal::Calculada;
}

} // namespace CalculoItem
