/*
 * Works out the installments that follow a payable title, as functions that share no state and
 * depend only on their arguments. Numbering splits the title's number, counts on from its
 * installment part and joins the pieces again with fixed separators. Due dates of the fixed-day
 * kind go through the month arithmetic, which keeps a month's end a month's end. Amounts are
 * rounded to two decimals once a difference has been taken.
 */
#include "payables/Parcelas.h"

#include "core/format.h"
#include "core/round.h"
#include "core/utf.h"

namespace Pagar {

NumeroTituloPartes DivideNumeroTitulo(std::string_view numero) {
    NumeroTituloPartes p;
    const std::size_t primeiro = numero.find_first_of("-/");
    std::string_view parcela;
    if (primeiro == std::string_view::npos) {
        parcela = numero;
    } else {
        p.prefixo = std::string(numero.substr(0, primeiro));
        const std::string_view resto = numero.substr(primeiro + 1);
        const std::size_t segundo = resto.find_first_of("-/");
        if (segundo == std::string_view::npos) {
            parcela = resto;
        } else {
            parcela = resto.substr(0, segundo);
            // Later separators stay in the suffix: "123/1/A/B" gives "A/B".
            p.sufixo = core::copyUtf16(resto.substr(segundo + 1), 1, 100);
        }
    }
    p.parcela = core::copyUtf16(core::trim(parcela), 1, 100);
    if (p.parcela.empty()) p.parcela = "1";
    return p;
}

std::vector<std::string> NumerosParcelas(std::string_view numero, int quantidade) {
    std::vector<std::string> numeros;
    if (quantidade <= 0) return numeros;
    const NumeroTituloPartes p = DivideNumeroTitulo(numero);
    const auto inteiro = core::tryStrToInt(p.parcela);
    long long k = inteiro ? *inteiro + 1 : 1;
    for (int i = 0; i < quantidade; ++i, ++k) {
        // The separators are rewritten, not kept: "123/1/A" continues as "123-2/A". Without a
        // prefix the number starts with "-", so "123" is followed by "-124".
        std::string n = p.prefixo + "-" + std::to_string(k);
        if (!p.sufixo.empty()) n += "/" + p.sufixo;
        numeros.push_back(std::move(n));
    }
    return numeros;
}

core::DateTime AdicionaMeses(core::DateTime data, int meses) {
    const core::DateParts d = core::decodeDate(data);
    const bool ultimoDia = d.day == core::daysInMonth(d.year, d.month);
    const core::DateTime alvo = core::addMonths(core::dateOf(data), meses);
    if (!ultimoDia) return alvo + core::timeOf(data);
    // Moving 28 February 2023 by one month gives 28 March, which this line pushes on to 31 March.
    return core::dateOf(core::lastDayOfMonth(alvo)) + core::timeOf(data);
}

std::vector<core::DateTime> VencimentosParcelas(TipoVencimento tipo, core::DateTime inicio, int quantidade, int dias) {
    std::vector<core::DateTime> datas;
    core::DateTime d = core::dateOf(inicio);
    for (int i = 1; i <= quantidade; ++i) {
        switch (tipo) {
        case TipoVencimento::ProjecaoDias: d += dias; break;
        // Counted from the start each time, not from the previous date: 30 January gives 28
        // February and then 30 March, where chaining would turn February's last day into 31 March.
        case TipoVencimento::DiaFixo: d = AdicionaMeses(core::dateOf(inicio), i); break;
        case TipoVencimento::DataFixa: break;
        }
        datas.push_back(d);
    }
    return datas;
}

double ValorUltimaParcela(double totalNota, double somaTitulos, double valor) {
    // Rounding comes before the comparison, so a binary residue far below a cent does not count as
    // a remainder.
    const double resto = core::roundTo(totalNota - somaTitulos, 2);
    return resto > 0 ? resto : valor;
}

std::vector<double> CustosParcela(const std::vector<double>& custosTitulo, double valor) {
    std::vector<double> custos = custosTitulo;
    if (custos.empty()) return custos;
    double soma = 0;
    for (double c : custosTitulo) soma += c;
    custos.back() = core::roundTo(custos.back() + (valor - soma), 2);
    return custos;
}

} // namespace Pagar
