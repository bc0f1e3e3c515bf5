/*
 * Holds the checks and small calculations a payment modality goes through: amounts against the
 * title, bank against modality code, account check digits, tax bar codes and the payee's document.
 * Each function works from its arguments alone. The checks return an empty result when the values
 * pass and otherwise the first refusal they meet, so the order of the tests decides which message
 * appears. The account digits are the exception and refuse by throwing.
 */
#include "payables/Modalidade.h"

#include <initializer_list>

#include "core/format.h"
#include "core/round.h"
#include "core/utf.h"
#include "payables/Documentos.h"
#include "routines/Rotinas.h"

namespace Pagar {

// Exact ties go to the even digit, so 0.125 at two places gives 0.12. The places come first here
// and second in core::roundHalfEven.
double Arredonda(int casas, double valor) { return core::roundHalfEven(valor, casas); }

// What is left of the updated value once the modalities not yet settled are taken off: 1000 - (700
// - 200) = 500. The result is negative when they exceed it.
double ValorNovaModalidade(double valorAtualizado, const TotaisModalidade& t) {
    return valorAtualizado - (t.valorTotal - t.valorModalidadeBaixada);
}

Verificacao VerificaValorModalidade(double valorLiquido, const TotaisModalidade& t,
                                    std::optional<double> valorAntigo, double valorNovo) {
    double total = t.valorTotal - t.valorModalidadeBaixada + valorNovo;
    // When an existing modality is changed, its old value is already inside valorTotal and would
    // count twice. With a net value of 1000, a total of 900, nothing settled and 300 changed to
    // 400, the sum is 1000 and passes; 400.01 is refused.
    if (valorAntigo) total -= *valorAntigo;
    // Both sides are rounded to cents first, so that floating-point residue does not refuse an
    // equal amount.
    if (Arredonda(2, valorLiquido) < Arredonda(2, total))
        return aviso("O valor a pagar não pode ser maior que o valor do título!");
    return std::nullopt;
}

Verificacao VerificaValorBoleto(int bancoFornecedor, double valorDocumento, double valorTitulo, double valorAberto,
                                double valorAtualizado) {
    if (bancoFornecedor == 33) return std::nullopt;
    const double documento = core::roundTo(valorDocumento, 2);
    // Matching any one of the three values is enough, and a document value of zero or less is not
    // compared. Rounding all four the same way is what makes the exact comparison of doubles
    // usable.
    if (documento > 0 && documento != core::roundTo(valorTitulo, 2) && documento != core::roundTo(valorAberto, 2) &&
        documento != core::roundTo(valorAtualizado, 2))
        return aviso("Atenção! O valor aberto do título é diferente do valor contido na linha digitável do Boleto. "
                     "Verifique!");
    return std::nullopt;
}

namespace {
// Compares as text, so "1" does not match "01".
bool umDe(std::string_view m, std::initializer_list<std::string_view> codigos) {
    for (auto c : codigos)
        if (m == c) return true;
    return false;
}
} // namespace

// Only banks 399 and 409 carry rules here; another bank, or a modality code outside these lists,
// passes.
Verificacao VerificaBancosModalidade(int bancoModalidade, std::string_view modalidade, int bancoFornecedor) {
    if (bancoModalidade == 399) {
        if (umDe(modalidade, {"01", "02", "05", "07", "34", "30"}) && bancoFornecedor != bancoModalidade)
            return aviso("Atenção! Esta modalidade de pagamento só é permitida entre contas do mesmo banco");
        if (umDe(modalidade, {"03", "31"}) && bancoFornecedor == bancoModalidade)
            return aviso("Atenção! Esta modalidade de pagamento só é permitida entre contas de bancos diferentes");
    } else if (bancoModalidade == 409) {
        if (umDe(modalidade, {"02", "03", "04"}) && bancoFornecedor != 409)
            return aviso("Atenção! Esta modalidade de pagamento só é permitida entre contas do banco 409-Unibanco!.");
    }
    return std::nullopt;
}

DigitosContaFornecedor DigitosContaBradesco(std::string_view agencia, std::string_view conta) {
    // The return value holds the two digits and has no room for a refusal, so a dot or hyphen in
    // the account throws RegraRecusada and callers must be ready for it.
    if (conta.find('.') != std::string_view::npos || conta.find('-') != std::string_view::npos)
        throw RegraRecusada(aviso("Atenção! A Conta Corrente informada(" + std::string(conta) +
                                  ") possui caracteres especiais. Verifique o cadastro de Entidades!"));
    return {Rotinas::DVModulo11Pesos2a7(agencia), Rotinas::DVModulo11Pesos2a7(conta)};
}

Verificacao VerificaCodigoBarrasTributo(std::string_view codigoBarra, std::optional<core::DateTime> vencimento,
                                        std::optional<core::DateTime> pagamento) {
    if (codigoBarra.empty())
        return erro("Atenção! É obrigatório o preenchimento do código de barras. Por favor verique.");
    // A date of 0 counts as not filled in, the same as a missing one.
    if (!vencimento || *vencimento == 0)
        return erro("Atenção! É obrigatório o preenchimento da data vencimento Por favor verique.");
    if (!pagamento || *pagamento == 0)
        return erro("Atenção! É obrigatório o preenchimento da data pagamento Por favor verique.");
    return std::nullopt;
}

bool ExigeDocumentoFavorecido(int banco, std::string_view modalidade, std::string_view finalidadeDoc) {
    // Read as a number, so "01" and "1" are the same modality. Text that is not a number falls in
    // no range, which makes banks 1, 275, 409 and 341 require the document.
    const auto m = core::tryStrToInt(core::trim(modalidade));
    auto entre = [&m](int a, int b) { return m && *m >= a && *m <= b; };
    switch (banco) {
    case 237:
    case 756: return true;
    case 399: {
        const auto f = core::tryStrToInt(core::trim(finalidadeDoc));
        return !(f && *f == 22);
    }
    case 1: return !(entre(11, 11) || entre(16, 18) || entre(21, 24));
    case 275: return !(entre(16, 18) || entre(22, 27));
    case 409: return !entre(5, 7);
    // The ranges list the exempt modalities: 22 returns false, while 23 lies in none of them and
    // returns true.
    case 341: return !(entre(16, 19) || entre(22, 22) || entre(25, 25) || entre(27, 28));
    default: return false;
    }
}

Verificacao ValidaFavorecidoModalidade(bool validarCnpjCpf, std::string_view razaoSocial, std::string_view documento,
                                       std::string_view tipoPessoa) {
    if (!validarCnpjCpf) return std::nullopt;
    const std::string doc = core::trim(documento);
    // A payee left wholly blank passes; the document is checked once either the name or the
    // document is filled in.
    if (core::trim(razaoSocial).empty() && doc.empty()) return std::nullopt;
    if (tipoPessoa == "J") {
        if (doc.empty() || !CNPJValido(doc)) return erro("CNPJ do Favorecido inválido !");
    } else if (!CPFValido(doc)) {
        // Any type other than "J", an empty one included, is checked as a CPF.
        return erro("CPF do Favorecido inválido !");
    }
    return std::nullopt;
}

} // namespace Pagar
