/*
 * Works out a title's amounts, turns stored codes into shown texts and decides whether a title may
 * be saved or deleted. Everything comes in as arguments, today's date included, so the same input
 * gives the same answer. The net value relies on the effective due date for its late charges,
 * while early-payment discounts look at the original one. The checks do not call each other; the
 * caller decides which to run and in what order.
 */
#include "payables/Titulo.h"

#include <cmath>

#include "core/format.h"
#include "core/utf.h"

namespace Pagar {

std::string NormalizaNumeroTitulo(std::string_view numero) {
    // In UTF-16 each listed character is a single unit and can be replaced in place, whereas in
    // UTF-8 it may take several bytes. "Nº 12´Á" becomes "N. 12.A"; "ç" is not listed and stays.
    std::u16string s = core::toUtf16(numero);
    for (auto& c : s) {
        switch (c) {
        case u'$': case u'@': case u'^': case u'`': case u'~': case u'\u00AA': case u'\u00B4': case u'\u00BA':
            c = u'.';
            break;
        case u'À': case u'Á': case u'Â': case u'Ã': case u'Ä': c = u'A'; break;
        case u'È': case u'É': case u'Ê': case u'Ë': c = u'E'; break;
        case u'Ì': case u'Í': case u'Î': case u'Ï': c = u'I'; break;
        case u'Ò': case u'Ó': case u'Ô': case u'Õ': case u'Ö': c = u'O'; break;
        case u'Ù': case u'Ú': case u'Û': case u'Ü': c = u'U'; break;
        case u'à': case u'á': case u'â': case u'ã': case u'ä': c = u'a'; break;
        case u'è': case u'é': case u'ê': case u'ë': c = u'e'; break;
        case u'ì': case u'í': case u'î': case u'ï': c = u'i'; break;
        case u'ò': case u'ó': case u'ô': case u'õ': case u'ö': c = u'o'; break;
        case u'ù': case u'ú': case u'û': case u'ü': c = u'u'; break;
        default: break;
        }
    }
    return core::toUtf8(s);
}

std::optional<core::DateTime> VencimentoEfetivo(const ValoresTitulo& t, core::DateTime hoje) {
    if (!t.dataVencimentoOriginal) return std::nullopt;
    const core::DateTime original = core::dateOf(*t.dataVencimentoOriginal);
    // Days count from Sunday as 1, so 2 is Monday. A Saturday due date paid on the next Monday is
    // not late; paid on Tuesday it does not move and counts three days.
    if (core::dayOfWeek(hoje) != 2) return original;
    switch (core::dayOfWeek(original)) {
    case 7: return original + 2;   // Saturday
    case 1: return original + 1;   // Sunday
    default: return original;
    }
}

double CalculaValorLiquidoTitulo(const ValoresTitulo& t, core::DateTime hoje) {
    hoje = core::dateOf(hoje);
    // A settled title returns before anything is added, so not even the slip fee remains.
    if (t.dataBaixa) return 0;
    const double base = t.abatimento > 0 ? t.valor - t.abatimento : t.valor;

    double multa = 0;
    double juros = 0;
    if (const auto vencimento = VencimentoEfetivo(t, hoje); vencimento && hoje > *vencimento) {
        if (t.multa > 0) multa = t.multa;
        // The fine is charged once, the interest per day: 2.00 a day and three days late gives
        // 6.00. Rounding turns the difference of two dates into whole days.
        if (t.moraDiaria > 0) juros = t.moraDiaria * std::round(hoje - *vencimento);
    }
    const double fixo = t.valorJuros > 0 ? t.valorJuros : 0;

    double desconto = 0;
    // The discount still holds on its limit day. A percentage applies to the full value, not the
    // abated one: 10% of 1,000 is 100 even with an abatement of 100.
    if (t.dataDesconto && core::dateOf(*t.dataDesconto) >= hoje && t.desconto > 0)
        desconto = t.descTipoDesconto != "%" ? t.desconto : t.desconto / 100 * t.valor;

    double diario = 0;
    // This counts to the original due date, without the weekend move used for late charges.
    if (t.dataVencimentoOriginal && core::dateOf(*t.dataVencimentoOriginal) > hoje && t.descontoDiario > 0)
        diario = t.descontoDiario * std::round(core::dateOf(*t.dataVencimentoOriginal) - hoje);

    const double bruto = base + multa + juros + fixo;
    double resultado;
    // For a value of 1,000, a discount of 50 and a daily discount totalling 20, the result is 930
    // without abatement. With an abatement of 100 only the 50 comes off, giving 850; the daily
    // discount counts there only when the other is zero.
    if (t.abatimento <= 0) resultado = bruto - desconto - diario;
    else resultado = desconto > 0 ? bruto - desconto : bruto - diario;
    return resultado + t.taxaBoleto;
}

double TotalBaixas(const std::vector<Baixa>& baixas) {
    double total = 0;
    for (const auto& b : baixas) total += b.estorno ? -b.valorBruto : b.valorBruto;
    return total;
}

ValoresMoeda ConverteValorTitulo(int codigoIndice, double valor, double taxa) {
    ValoresMoeda r;
    // For 100 at a rate of 5, an index other than 1 gives a total of 100 and a title value of 500;
    // index 1 swaps the two. At a rate of 1 all four amounts are equal.
    if (codigoIndice != 1) {
        r.valorTotal = valor;
        r.valorTitulo = valor * taxa;
    } else {
        r.valorTotal = valor * taxa;
        r.valorTitulo = valor;
    }
    r.valorAtualizado = valor * taxa;
    r.valorAberto = valor;
    return r;
}

// An empty kind is stored as "V" and so comes back as "$", not as empty.
std::string TipoDescontoGravado(std::string_view mostrado) { return mostrado == "%" ? "P" : "V"; }

std::string TipoDescontoMostrado(std::string_view gravado) {
    if (gravado == "P") return "%";
    if (gravado == "V") return "$";
    return {};
}

std::string SituacaoAprovacaoTexto(std::string_view s) {
    if (s == "N") return "Pendente";
    if (s == "V") return "Vistado";
    if (s == "A") return "Aprovado";
    if (s == "R") return "Não Aprovado";
    return {};
}

std::string OrigemTexto(std::string_view o) {
    static const std::pair<const char*, const char*> textos[] = {
        {"M", "Notas de Entradas"}, {"T", "Contatos"},  {"A", "Adiantamentos"}, {"D", "Outras Despesas"},
        {"P", "Previsões"},         {"C", "Acadêmico"}, {"O", "Conversão"},     {"L", "Folha de Pagamento"}};
    for (const auto& [letra, texto] : textos)
        if (o == letra) return texto;
    return {};
}

Verificacao VerificaDataEmissao(bool habilitada, core::DateTime emissao, core::DateTime hoje, int dias) {
    if (!habilitada) return std::nullopt;
    hoje = core::dateOf(hoje);
    // Both ends are allowed: with 5 days, an issue date from five days ago up to today passes, and
    // a future one is refused.
    const core::DateTime inicio = hoje - dias;
    const core::DateTime e = core::dateOf(emissao);
    if (e >= inicio && e <= hoje) return std::nullopt;
    return aviso("Data de Emissão não permitida!\r Informe uma data entre " + core::formatDateTime("dd/mm/yyyy", inicio) +
                 " e " + core::formatDateTime("dd/mm/yyyy", hoje));
}

Verificacao VerificaPrazoVencimento(core::DateTime emissao, core::DateTime vencimento, int diasMaximo) {
    if (diasMaximo <= 0) return std::nullopt;
    // With a limit of 30, day 30 passes and day 31 is refused. A due date before the issue gives a
    // negative count and passes.
    if (std::round(core::dateOf(vencimento) - core::dateOf(emissao)) > diasMaximo)
        return informacao("Data vencimento maior que " + std::to_string(diasMaximo) + " dias!");
    return std::nullopt;
}

Verificacao VerificaDescontoSemData(double desconto, std::optional<core::DateTime> dataDesconto) {
    if (desconto != 0 && !dataDesconto)
        return erro("Foi informado Desconto para este Título mas não foi informado a Data Limite do Desconto. Por "
                    "favor, verifique!");
    return std::nullopt;
}

Verificacao VerificaDataLimiteDesconto(std::optional<core::DateTime> vencimento, std::optional<core::DateTime> dataDesconto) {
    // Equal dates pass, and so does a missing one; a discount without its date is left to
    // VerificaDescontoSemData.
    if (vencimento && dataDesconto && core::dateOf(*vencimento) < core::dateOf(*dataDesconto))
        return informacao("ATENÇÃO: A Data Limite para o Desconto não pode ser maior que a Data de Vencimento do "
                          "Título!");
    return std::nullopt;
}

Verificacao VerificaExclusaoTitulo(bool listaMostrada, std::string_view origem, bool aprovacaoPagamento,
                                   const PassosAprovacao& p) {
    if (listaMostrada && (origem == "M" || origem == "T" || origem == "A" || origem == "O"))
        return informacao("Atenção! Só é permitido excluir Títulos de Origem Notas de Entrada, Contratos, "
                          "Adiantamentos e Conversão por suas respectivas Telas!");
    // The counts are read only when payment approval is on. With several steps present, approval
    // decides the message, then endorsement, then rejection.
    if (aprovacaoPagamento) {
        if (p.aprovacoes > 0) return informacao("Atenção! Não é permitido excluir um título já aprovado!");
        if (p.vistos > 0) return informacao("Atenção! Não é permitido excluir um título já vistado!");
        if (p.reprovacoes > 0) return informacao("Atenção! Não é permitido excluir um título reprovado!");
    }
    return std::nullopt;
}

} // namespace Pagar
