/*
 * Fills the angle-bracket placeholders of a slip observation by passing the text through a chain
 * of replacement steps, each returning a new string. The first three steps look their values up by
 * receivable through replaceable functions, which doBanco binds to database queries; the rest
 * format numbers and dates already read from the slip row. SubstituiInstrucoes runs the chain and
 * notes, before the abatement and protest steps consume them, whether those two placeholders were
 * present. A placeholder without a value becomes empty, while a failed lookup or an unreadable
 * date leaves it standing.
 */
#include "InstrucoesBoleto.h"

#include "framework/ConsultaModulo.h"
#include "core/datetime.h"
#include "core/utf.h"
#include "db/field.h"
#include "routines/FuncoesInterface.h"

namespace boleto {

namespace {

std::string troca(std::string_view texto, std::string_view marca, std::string_view valor) {
    return Funcoes::SubstituiTexto(texto, marca, valor);
}

// Two fixed decimals without grouping: 1234.5 gives "1234,50" when the settings use a decimal
// comma.
std::string dois(double v, const core::FormatSettings& fs) { return core::formatFloat("####0.00", v, fs); }

// The first row's first column as text; nothing without a row.
std::optional<std::string> primeiro(const char* sql, double titulo) {
    // The SQL passed in must have a parameter named SEQUENCIAL_TITULO_RECEBER, and only its first
    // column is read. Database errors are not caught here; they travel up to the catch of the
    // replacement step.
    auto q = framework::ConsultaModulo(sql);
    q->paramByName("SEQUENCIAL_TITULO_RECEBER").setAsFloat(titulo);
    q->open();
    if (q->isEmpty()) return std::nullopt;
    return q->field(0).asString();
}

// A date text through the settings given, back as "dd/mm/yyyy"; nothing when it is no date.
std::optional<std::string> data(std::string_view texto, const core::FormatSettings& leitura,
                                const core::FormatSettings& fs) {
    // Reading and writing take separate settings, so a caller can fix the input format and still
    // write with the application's settings.
    const auto d = core::tryStrToDate(texto, leitura);
    if (!d) return std::nullopt;
    return core::formatDateTime("dd/mm/yyyy", *d, fs);
}

} // namespace

ConsultasInstrucao ConsultasInstrucao::doBanco() {
    ConsultasInstrucao c;
    // The lambdas capture nothing and create their query when called, so the returned object can
    // be kept and used for many receivables.
    c.numeroNota = [](double titulo) {
        return primeiro("SELECT NS.NOTA_SAIDA FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R, VELTA_MAT.NOTA_SAIDA NS\n"
                        " WHERE NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA\n"
                        "   AND R.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER",
                        titulo);
    };
    c.numeroPedido = [](double titulo) {
        return primeiro("SELECT P.NUMERO_PEDIDO FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R, VELTA_VEN.PEDIDO P\n"
                        " WHERE P.SEQUENCIAL_PEDIDO = R.SEQUENCIAL_PEDIDO\n"
                        "   AND R.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER",
                        titulo);
    };
    // The return type is spelled out because the two returns, nullopt and a pair, have different
    // types and the compiler could not deduce a common one. One query serves both codes.
    c.clienteAgente = [](double titulo) -> std::optional<std::pair<std::string, std::string>> {
        auto q = framework::ConsultaModulo("SELECT CODIGO_CLIENTE, CODIGO_REPRESENTANTE FROM VELTA_FIN.TITULO_RECEBER\n"
                                           " WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER");
        q->paramByName("SEQUENCIAL_TITULO_RECEBER").setAsFloat(titulo);
        q->open();
        if (q->isEmpty()) return std::nullopt;
        return std::make_pair(q->fieldByName("CODIGO_CLIENTE").asString(),
                              q->fieldByName("CODIGO_REPRESENTANTE").asString());
    };
    return c;
}

std::string SubstituiNumeroNota(std::string_view Texto, double SequencialTitulo, const ConsultasInstrucao& c) {
    try {
        // An unset lookup is treated like a missing row, and both replace the placeholder with
        // nothing. Only an exception takes the other path and keeps the placeholder in the text.
        const auto nota = c.numeroNota ? c.numeroNota(SequencialTitulo) : std::nullopt;
        return troca(Texto, "<numero nota>", nota.value_or(""));
    } catch (...) {
        return std::string(Texto);
    }
}

std::string SubstituiNumeroPedido(std::string_view Texto, double SequencialTitulo, const ConsultasInstrucao& c) {
    try {
        const auto pedido = c.numeroPedido ? c.numeroPedido(SequencialTitulo) : std::nullopt;
        return troca(Texto, "<numero pedido>", pedido.value_or(""));
    } catch (...) {
        return std::string(Texto);
    }
}

std::string SubstituiCodigoClienteAgente(std::string_view Texto, double SequencialTitulo, const ConsultasInstrucao& c) {
    try {
        const auto codigos = c.clienteAgente ? c.clienteAgente(SequencialTitulo) : std::nullopt;
        // Both codes come from one lookup, so without a row both placeholders are emptied, and on
        // an error both stay, because the catch returns the text as it came in.
        const std::string texto = troca(Texto, "<codigo cliente>", codigos ? codigos->first : "");
        return troca(texto, "<codigo agente>", codigos ? codigos->second : "");
    } catch (...) {
        return std::string(Texto);
    }
}

std::string SubstituiValorAbatimento(std::string_view Texto, int GerarObsPadraoVariaveis, int OpcaoValor,
                                     double DescontoAbatimento, const core::FormatSettings& fs) {
    const std::string valor = core::formatFloat(",0.00", DescontoAbatimento, fs);
    // The value is grouped here, unlike in the other steps: 1234.5 gives "1.234,50" with Brazilian
    // separators. In sentence mode, an abatement of 10 with OpcaoValor 0 gives " Conceder
    // Abatimento de R$10,00 sobre o Valor do Título", with a leading space that is part of the
    // text.
    if (GerarObsPadraoVariaveis != 1) return troca(Texto, "<valor abatimento>", valor);
    const bool escreve = DescontoAbatimento > 0 && OpcaoValor == 0;
    return troca(Texto, "<valor abatimento>",
                 escreve ? " Conceder Abatimento de R$" + valor + " sobre o Valor do Título" : std::string());
}

std::string SubstituiValorMultaTitulo(std::string_view Texto, double ValorMulta, const core::FormatSettings& fs) {
    // This placeholder is spelled with an underscore. SubstituiMulta handles the one with a space,
    // and since matching is exact neither step catches the other's.
    return troca(Texto, "<valor_multa>", dois(ValorMulta, fs));
}

std::string SubstituiDiasProtesto(std::string_view Texto, int GerarObsPadraoVariaveis, double DiasProtesto,
                                  const core::FormatSettings& fs) {
    // Days are written without fixed decimals, so 5 gives "5", and in sentence mode "Sujeito a
    // Protesto após 5 dias do Vencimento".
    const std::string dias = core::floatToStr(DiasProtesto, fs);
    if (GerarObsPadraoVariaveis != 1) return troca(Texto, "<dias protesto>", dias);
    return troca(Texto, "<dias protesto>",
                 DiasProtesto > 0 ? "Sujeito a Protesto após " + dias + " dias do Vencimento" : std::string());
}

std::string SubstituiMulta(std::string_view Texto, double Multa, double ValorMulta, const core::FormatSettings& fs) {
    // The order of these three does not matter: the opening bracket belongs to the match, so
    // "<multa>" is not found inside "<valor multa>" or "<percentual multa>".
    std::string t = troca(Texto, "<valor multa>", dois(ValorMulta, fs));
    t = troca(t, "<multa>", dois(Multa, fs));
    return troca(t, "<percentual multa>", dois(Multa, fs));
}

std::string SubstituiMoraDiaria(std::string_view Texto, double PercentualMoraDiaria, double MoraDiaria,
                                const core::FormatSettings& fs) {
    std::string t = troca(Texto, "<valor mora diaria>", dois(MoraDiaria, fs));
    return troca(t, "<percentual mora diaria>", dois(PercentualMoraDiaria, fs));
}

std::string SubstituiDesconto(std::string_view Texto, double Desconto, double ValorDesconto,
                              const core::FormatSettings& fs) {
    std::string t = troca(Texto, "<valor desconto>", dois(ValorDesconto, fs));
    return troca(t, "<percentual desconto>", dois(Desconto, fs));
}

std::string SubstituiDataDesconto(std::string_view DataTexto, std::string_view Texto, const core::FormatSettings& fs) {
    // A date of blanks only counts as empty and removes the placeholder. It is tested first
    // because the parser would reject it, and a rejected date keeps the placeholder.
    if (core::trim(DataTexto).empty()) return troca(Texto, "<data desconto>", "");
    const auto d = data(core::trim(DataTexto), fs, fs);
    return d ? troca(Texto, "<data desconto>", *d) : std::string(Texto);
}

std::string SubstituiDataProtesto(std::string_view DataTexto, std::string_view Texto, const core::FormatSettings& fs) {
    if (core::trim(DataTexto).empty()) return troca(Texto, "<data protesto>", "");
    // Works on a copy, so the caller's settings stay unchanged. The fixed format makes
    // "05/03/2024" mean 5 March even where the application's own date format puts the month first.
    core::FormatSettings leitura = fs;
    leitura.dateSeparator = '/';
    leitura.shortDateFormat = "dd/mm/yyyy";
    const auto d = data(core::trim(DataTexto), leitura, fs);
    return d ? troca(Texto, "<data protesto>", *d) : std::string(Texto);
}

InstrucaoSubstituida SubstituiInstrucoes(std::string_view Observacao, const ValoresInstrucao& v,
                                         int GerarObsPadraoVariaveis, int OpcaoValor, const ConsultasInstrucao& c,
                                         const core::FormatSettings& fs) {
    InstrucaoSubstituida r;
    std::string t = SubstituiNumeroNota(Observacao, v.SequencialTitulo, c);
    t = SubstituiNumeroPedido(t, v.SequencialTitulo, c);
    t = SubstituiCodigoClienteAgente(t, v.SequencialTitulo, c);
    // Must be read before the next step, which removes the placeholder. It records that the
    // placeholder was there, so it is 1 even if the step then writes nothing, as for an abatement
    // of 0 in sentence mode.
    r.ObservacaoValorAbatimento = t.find("<valor abatimento>") != std::string::npos ? 1 : 0;
    t = SubstituiValorAbatimento(t, GerarObsPadraoVariaveis, OpcaoValor, v.DescontoAbatimento, fs);
    t = SubstituiValorMultaTitulo(t, v.ValorMulta, fs);
    // Taken before the protest step for the same reason: afterwards the text no longer shows
    // whether the placeholder was there.
    r.ObservacaoDiasProtesto = t.find("<dias protesto>") != std::string::npos ? 1 : 0;
    t = SubstituiDiasProtesto(t, GerarObsPadraoVariaveis, v.DiasProtesto, fs);
    t = SubstituiMulta(t, v.Multa, v.ValorMulta, fs);
    t = SubstituiMoraDiaria(t, v.PercentualMoraDiaria, v.MoraDiaria, fs);
    t = SubstituiDesconto(t, v.Desconto, v.ValorDesconto, fs);
    // The two date steps take the date first and the text second, the reverse of the others. Both
    // are string views, so swapped arguments would still compile.
    t = SubstituiDataDesconto(v.DataDesconto, t, fs);
    r.texto = SubstituiDataProtesto(v.DataProtesto, t, fs);
    return r;
}

} // namespace boleto
