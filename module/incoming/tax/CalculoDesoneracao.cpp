/*
 * Computes the relieved ICMS of an invoice item, with its motive and adjustment code, and decides
 * which of its edits are enabled. The method name and the note's data select a rule, the rule
 * selects one of three formulas, and a small helper writes the result into the item. Some paths
 * return without touching an earlier value while others clear it, so the order of the tests
 * matters.
 */
#include "incoming/tax/CalculoDesoneracao.h"

#include "core/utf.h"

namespace CalculoItem {

long double FormulaSimples(long double a, long double bc) { return a / 100 * bc; }

// Grosses the value up so that the tax is part of its own base: 820 at 18% gives 820 / 0.82 × 18%
// = 180. A rate of 100 would divide by zero, so the value itself is returned.
long double FormulaPorDentro(long double a, long double vm) {
    const long double resto = 1 - a / 100;
    if (resto == 0) return vm;
    return vm / resto * a / 100;
}

// Relief for a reduced base: with rate 20, reduction 50 and value 800, 0.9 × 800 / 0.8 − 800 =
// 100. With reduction 100 it equals FormulaPorDentro.
long double FormulaBaseReduzida(long double a, long double r, long double vm) {
    const long double resto = 1 - a / 100;
    if (resto == 0) return vm;
    return (1 - a / 100 * (1 - r / 100)) * vm / resto - vm;
}

namespace {

enum class Formula { Simples, PorDentro, BaseReduzida };

class Desoneracao {
public:
    Desoneracao(DesoneracaoItem& item, std::string k) : item_(item), k_(std::move(k)) {}

    // The value is stored even when it is not positive, but motive and code change only with a
    // positive one. Without `comCodigo` the item's code stays as it was.
    void Define(Formula f, double motivo, bool comCodigo) {
        const long double a = item_.aliquota;
        long double v = 0;
        switch (f) {
        case Formula::Simples: v = FormulaSimples(a, item_.baseCalculoIcms); break;
        case Formula::PorDentro: v = FormulaPorDentro(a, item_.valorMercadoria); break;
        case Formula::BaseReduzida: v = FormulaBaseReduzida(a, item_.reducaoIcms, item_.valorMercadoria); break;
        }
        item_.valor = static_cast<double>(v);
        if (item_.valor > 0) {
            item_.motivo = motivo;
            if (comCodigo) item_.codAjuste = k_.empty() ? std::nullopt : std::optional<std::string>(k_);
        }
    }

    // Acts only on a positive value; otherwise an existing motive and code are kept.
    void Limpa() {
        if (item_.valor > 0) {
            item_.valor = 0;
            item_.motivo.reset();
            item_.codAjuste.reset();
        }
    }

private:
    DesoneracaoItem& item_;
    std::string k_;
};

bool Vazio(const std::optional<std::string>& s) { return !s || core::trim(*s).empty(); }

} // namespace

void CalculaDesoneracaoIcms(DesoneracaoItem& item, const NotaDesoneracao& nota, const CodigoDesoneracao& codigo,
                            std::string_view metodo, const std::function<bool()>& possuiBeneficioIcms,
                            const std::function<std::string()>& buscaCodAjuste) {
    // The search runs only when the item has no code of its own. The result is copied, so clearing
    // the item later does not lose it.
    std::string k = item.codAjuste && !item.codAjuste->empty() ? *item.codAjuste
                                                               : (buscaCodAjuste ? buscaCodAjuste() : "");
    item.liberaValor = 0;
    Desoneracao d(item, std::move(k));

    const bool m = metodo == "METODO_M";
    const bool h = metodo == "METODO_H";
    const bool e = metodo == "METODO_E";
    const bool op = metodo == "METODO_O" || metodo == "METODO_P";
    if (!m && !h && !e && !op) return;

    const bool semSuframa = Vazio(nota.suframa);
    if (m || h) {
        // The registration still counts when the entry falls on its last day of validity.
        const bool suframaValido = !semSuframa && nota.dataValidadeSuframa &&
                                   !(nota.dataEntrada > *nota.dataValidadeSuframa);
        if (suframaValido || nota.orgaoPublico == 1) {
            if (nota.orgaoPublico == 1 && semSuframa)
                d.Define(Formula::Simples, 8, false);
            else
                d.Define(Formula::Simples, 7, false);
            return;
        }
    }
    if (op && !semSuframa) return;

    // The callback comes last so that it is called only when the note demands the benefit and the
    // rate is positive; without a callback there is no benefit.
    const bool g = nota.exigeBeneficioFiscal == 1 && item.aliquota > 0 && possuiBeneficioIcms &&
                   possuiBeneficioIcms();
    if (!g) {
        d.Limpa();
        return;
    }
    const double s = item.possuiResolucaoSefaz;
    const int t = codigo.tipoTributacao;
    // Deferral 1 grosses up the value. With deferral 0 and a reduction type of at least 1, a
    // positive reduction uses the reduced base. Other combinations clear the item.
    auto regraQ = [&] {
        if (codigo.diferimento != 0 || codigo.tipoReducao < 1) {
            if (codigo.diferimento == 1)
                d.Define(Formula::PorDentro, 9, true);
            else
                d.Limpa();
        } else if (item.reducaoIcms > 0) {
            d.Define(Formula::BaseReduzida, 9, true);
        } else {
            d.Limpa();
        }
    };
    if (m) {
        if (t == 2) {
            if (s != 0) d.Define(Formula::PorDentro, 9, true);
            else d.Define(Formula::Simples, 9, false);
        } else if (s == 0) {
            d.Define(Formula::Simples, 9, false);
        } else if (t == 1) {
            regraQ();
        } else {
            d.Define(Formula::PorDentro, 9, true);
        }
        return;
    }
    // "METODO_H", "METODO_E" and, without SUFRAMA, "METODO_O" and "METODO_P".
    if (s != 1) return;
    // Only a resolution of exactly 1 gets here, whereas METODO_M accepts any non-zero one.
    if (t == 1) regraQ();
    else d.Define(Formula::PorDentro, 9, true);
}

EstadoDesoneracao HabilitaCamposDesoneracao(double solicitarBoletimOcorrencia, bool temMotivo,
                                            double exigeBeneficioFiscal, double regimeEspecial,
                                            bool valorLiberado) {
    EstadoDesoneracao e;
    if (solicitarBoletimOcorrencia == 1 && (temMotivo || exigeBeneficioFiscal == 1)) {
        e.aliquotaHabilitada = true;
        e.valorHabilitado = valorLiberado;
    } else {
        e.aliquotaHabilitada = regimeEspecial == 1;
        e.valorHabilitado = e.aliquotaHabilitada;
    }
    // Whenever this is true both edits are disabled, since the special regime is zero too.
    e.zera = solicitarBoletimOcorrencia == 0 && !temMotivo && regimeEspecial == 0;
    return e;
}

} // namespace CalculoItem
