/*
 * Works out the taxes of invoice items and gathers them into tax lines. calculaItem turns
 * quantities, codes and rates into bases and values, itemFiscal joins that input and result into
 * one record, and linhasTributacao sums such records by tax, kind, CFOP and rate. The
 * classification functions decide in both stages whether a code is taxed, so a change to their
 * lists moves the item values and the lines together. The functions keep no state between calls.
 */
#include "suitedb/packages/tributacao.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "core/round.h"

namespace suitedb::tributacao {

namespace {

// Cents rounding for each stored amount; later steps build on the rounded figure, so moving a call
// can shift a result by a cent.
double r2(double v) { return core::roundTo(v, 2); }

// Exact text match: "1" doesn't match "01", so codes must come with their leading zero.
bool in(const std::string& v, std::initializer_list<const char*> list) {
    for (const char* x : list)
        if (v == x) return true;
    return false;
}

// The two digits that carry the tributation of an ICMS code ("000" → "00").
std::string ultimos2(const std::string& cst) { return cst.size() > 2 ? cst.substr(cst.size() - 2) : cst; }

} // namespace

// Looks at the last two characters only, so "010" counts as "10" and is taxed. Codes in neither
// list, such as "60", are Outras.
int tipoTributacaoIcms(const std::string& cst) {
    std::string c = ultimos2(cst);
    if (in(c, {"00", "10", "20", "51", "70"})) return Tributado;
    if (in(c, {"30", "40", "41", "50"})) return Isento;
    return Outras;
}

// Compares the whole code, unlike the ICMS version. "50" with a rate of 0 is Outras, not
// Tributado.
int tipoTributacaoIpi(const std::string& cst, double aliquota) {
    if (in(cst, {"02", "03", "04", "05", "51", "52", "53", "54", "55"})) return Isento;
    if (in(cst, {"00", "49", "50", "99"}) && aliquota > 0) return Tributado;
    return Outras;
}

int tipoTributacaoPisCofins(const std::string& cst) {
    if (in(cst, {"01", "02", "50", "51", "52", "53", "54", "55", "56"})) return Tributado;
    if (in(cst, {"04", "05", "06", "07", "08", "09", "70", "71", "72", "73", "74", "75"})) return Isento;
    return Outras;
}

// The order matters: ICMS comes before ST, which subtracts it, and the total comes last. A tax
// that doesn't apply keeps the zeros of its initializers.
ValoresItem calculaItem(const EntradaItem& i) {
    ValoresItem v;
    // The product is rounded before the discount comes off, then the difference again.
    v.valorMercadoria = r2(r2(i.quantidade * i.valorUnitario) - i.valorDesconto);
    if (!i.cstIpi.empty() && tipoTributacaoIpi(i.cstIpi, i.aliquotaIpi) == Tributado) {
        v.baseIpi = v.valorMercadoria;
        v.valorIpi = r2(v.baseIpi * i.aliquotaIpi / 100);
    }
    if (tipoTributacaoIcms(i.cstIcms) == Tributado && i.aliquotaIcms > 0) {
        // With goods of 1000, a reduction of 30 and a rate of 18, the base is 700 and the ICMS
        // 126.
        v.baseIcms = r2(v.valorMercadoria * (100 - i.reducaoIcms) / 100);
        v.valorIcms = r2(v.baseIcms * i.aliquotaIcms / 100);
    }
    if (i.baseIcmsSt > 0 && i.aliquotaIcmsSt > 0) {
        v.baseIcmsSt = r2(i.baseIcmsSt);
        // ST is the tax on its own base less the item's ICMS: 1400 at 18 percent is 252, less 126
        // leaves 126. Where the ICMS is larger the result is held at 0.
        v.valorIcmsSt = std::max(0.0, r2(v.baseIcmsSt * i.aliquotaIcmsSt / 100 - v.valorIcms));
    }
    if (!i.cstPisCofins.empty() && tipoTributacaoPisCofins(i.cstPisCofins) == Tributado) {
        v.basePis = v.baseCofins = v.valorMercadoria;
        v.valorPis = r2(v.basePis * i.aliquotaPis / 100);
        v.valorCofins = r2(v.baseCofins * i.aliquotaCofins / 100);
    }
    if (i.aliquotaIss > 0) {
        v.baseIss = v.valorMercadoria;
        v.valorIss = r2(v.baseIss * i.aliquotaIss / 100);
    }
    if (i.aliquotaDifal > 0) {
        v.baseDifal = v.valorMercadoria;
        // Form "U" ignores the last two rates, hence the zeros.
        v.valorDifal = valorDifal("U", v.valorMercadoria, v.baseDifal, i.aliquotaDifal, 0, 0);
    }
    // Of the taxes, just IPI and ST are added to the goods value.
    v.valorTotal = r2(v.valorMercadoria + v.valorIpi + v.valorIcmsSt);
    return v;
}

// Leaves tipoIcms unset, so linhasTributacao classifies the item by its cstIcms. Rates are copied
// even where the computed values are 0.
ItemFiscal itemFiscal(const EntradaItem& e, const ValoresItem& v) {
    ItemFiscal i;
    i.cfop = e.cfop;
    i.valorMercadoria = v.valorMercadoria;
    i.cstIcms = e.cstIcms;
    i.aliquotaIcms = e.aliquotaIcms; i.baseIcms = v.baseIcms; i.valorIcms = v.valorIcms;
    i.aliquotaIcmsSt = e.aliquotaIcmsSt; i.baseIcmsSt = v.baseIcmsSt; i.valorIcmsSt = v.valorIcmsSt;
    i.aliquotaDifal = e.aliquotaDifal; i.baseDifal = v.baseDifal; i.valorDifal = v.valorDifal;
    i.cstIpi = e.cstIpi; i.aliquotaIpi = e.aliquotaIpi; i.baseIpi = v.baseIpi; i.valorIpi = v.valorIpi;
    i.cstPisCofins = e.cstPisCofins;
    i.aliquotaPis = e.aliquotaPis; i.basePis = v.basePis; i.valorPis = v.valorPis;
    i.aliquotaCofins = e.aliquotaCofins; i.baseCofins = v.baseCofins; i.valorCofins = v.valorCofins;
    i.aliquotaIss = e.aliquotaIss; i.baseIss = v.baseIss; i.valorIss = v.valorIss;
    return i;
}

// The map's key order gives the output order. Rates are compared as exact doubles, so items share
// a line only when their rates are identical.
std::vector<LinhaTributacao> linhasTributacao(const std::vector<ItemFiscal>& itens) {
    using Chave = std::tuple<int, int, int, double>;
    std::map<Chave, LinhaTributacao> linhas;
    auto soma = [&](int imposto, int tipo, int cfop, double aliquota, double base, double valor) {
        // Clearing the rate lets exempt and other amounts of one CFOP fall into a single line.
        if (tipo != Tributado && tipo != Substituicao && tipo != Diferenca) aliquota = 0;
        // A new key starts from a zeroed line, so the sums below need no first-time case.
        auto& l = linhas[{imposto, tipo, cfop, aliquota}];
        l.tipoImposto = imposto;
        l.tipoTributacao = tipo;
        l.cfop = cfop;
        l.aliquota = aliquota;
        l.base += base;
        l.valor += valor;
    };
    for (const auto& i : itens) {
        // A kind given by the caller wins over the code, but an empty cstIcms still skips this
        // block.
        int tipoIcms = i.tipoIcms ? *i.tipoIcms : tipoTributacaoIcms(i.cstIcms);
        if (!i.cstIcms.empty()) {
            if (tipoIcms == Tributado && i.aliquotaIcms > 0) {
                soma(ICMS, Tributado, i.cfop, i.aliquotaIcms, i.baseIcms, i.valorIcms);
                // Goods of 1000 with a base of 700 give 300 for the exempt line. Rounding keeps
                // floating-point residue from opening a line of its own.
                double resto = r2(i.valorMercadoria - i.baseIcms);
                if (resto > 0) soma(ICMS, Isento, i.cfop, 0, resto, 0);
            } else {
                // A taxed code without a rate is booked as Outras, with the whole goods value as
                // base.
                soma(ICMS, tipoIcms == Tributado ? Outras : tipoIcms, i.cfop, 0, i.valorMercadoria, 0);
            }
        }
        // ST and DIFAL come on top of the ICMS line above and depend on their values, not on the
        // code.
        if (i.valorIcmsSt > 0) soma(ICMS, Substituicao, i.cfop, i.aliquotaIcmsSt, i.baseIcmsSt, i.valorIcmsSt);
        if (i.valorDifal > 0) soma(ICMS, Diferenca, i.cfop, i.aliquotaDifal, i.baseDifal, i.valorDifal);
        if (!i.cstIpi.empty()) {
            int t = tipoTributacaoIpi(i.cstIpi, i.aliquotaIpi);
            if (t == Tributado) soma(IPI, t, i.cfop, i.aliquotaIpi, i.baseIpi, i.valorIpi);
            else soma(IPI, t, i.cfop, 0, i.valorMercadoria, 0);
        }
        if (!i.cstPisCofins.empty()) {
            int t = tipoTributacaoPisCofins(i.cstPisCofins);
            if (t == Tributado) {
                soma(PIS, t, i.cfop, i.aliquotaPis, i.basePis, i.valorPis);
                soma(COFINS, t, i.cfop, i.aliquotaCofins, i.baseCofins, i.valorCofins);
            } else {
                soma(PIS, t, i.cfop, 0, i.valorMercadoria, 0);
                soma(COFINS, t, i.cfop, 0, i.valorMercadoria, 0);
            }
        }
        // Testing the base too keeps the line when the tax itself rounds to 0.
        if (i.valorIss > 0 || i.baseIss > 0) soma(ISS, Tributado, i.cfop, i.aliquotaIss, i.baseIss, i.valorIss);
    }
    std::vector<LinhaTributacao> out;
    out.reserve(linhas.size());
    for (auto& [k, l] : linhas) {
        // Rounded once after summing, which removes the drift of adding many doubles.
        l.base = r2(l.base);
        l.valor = r2(l.valor);
        out.push_back(l);
    }
    return out;
}

double baseDifal(const std::string& forma, double valorMercadoria, double diferencial, double aliquotaOrigem,
                 double aliquotaInterna, bool liberaBase, double baseAtual) {
    (void)diferencial;
    // Comes first, so a released base is returned unrounded whatever the form.
    if (liberaBase) return baseAtual;
    if (forma == "U") return r2(valorMercadoria);
    // From 100 percent on, the divisor below would be zero or negative.
    if (aliquotaInterna >= 100) return r2(valorMercadoria);
    double semOrigem = valorMercadoria - valorMercadoria * aliquotaOrigem / 100;
    // For goods of 1000, origin 12 and internal 18: 880 / 0.82 = 1073.17.
    return r2(semOrigem / (1 - aliquotaInterna / 100));
}

double valorDifal(const std::string& forma, double valorMercadoria, double base, double diferencial,
                  double aliquotaInterna, double aliquotaOrigem) {
    if (forma == "U") return r2(base * diferencial / 100);
    // Goes on from that base: 18 percent of 1073.17 is 193.17, less 120 of origin tax leaves
    // 73.17.
    return std::max(0.0, r2(base * aliquotaInterna / 100 - valorMercadoria * aliquotaOrigem / 100));
}

} // namespace suitedb::tributacao
