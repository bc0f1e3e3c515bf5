/*
 * Decides how the complement edit behaves for a kind of occurrence, builds the permission
 * refusals, and checks the complement and the cost distribution before saving. The functions keep
 * no state and return either a ready message or, when a check passes, nothing.
 */
#include "payables/Ocorrencias.h"

#include "core/format.h"
#include "core/utf.h"

namespace Pagar {

EdicaoComplemento ComplementoDaOcorrencia(const TipoOcorrencia& t, std::string_view numeroTitulo,
                                          std::string_view numeroTituloBanco) {
    // The default, an enabled edit with no mask and no prefill, is what remains for "N" and for
    // "C" with a field other than U, R or G.
    EdicaoComplemento e;
    // The "." written into a disabled edit is not empty, so it passes VerificaComplemento although
    // the user cannot type there.
    if (!t.complemento) return {false, "", true, "."};
    if (t.tipoComplemento == "D") {
        e.mascara = "!99/99/0000;0;";
    } else if (t.tipoComplemento == "C") {
        if (t.campoModificacao == "U") e = {true, "", true, std::string(numeroTitulo)};
        else if (t.campoModificacao == "R") e = {true, "", true, std::string(numeroTituloBanco)};
        else if (t.campoModificacao == "G") e = {false, "", true, "."};
    } else if (t.tipoComplemento == "V") {
        e = {false, "", true, "."};
    }
    return e;
}

Recusa SemPermissaoOcorrencia(std::string_view usuario, std::string_view descricaoTipo) {
    return erro("Operação não permitida! Usuário: \"" + std::string(usuario) +
                "\", não tem permissão na oocorrencia a pagar: \"" + std::string(descricaoTipo) +
                "\".  Por favor, verifique!");
}

Recusa SemPermissaoExcluirOcorrencia(std::string_view usuario) {
    return erro("Operação não permitida! Usuário: \"" + std::string(usuario) +
                "\", não tem permissão na Ocorrência à pagar.  Por favor, verifique!");
}

Verificacao VerificaComplemento(std::string_view complemento) {
    if (complemento.empty()) return aviso("Por Favor informe o Complemento!");
    return std::nullopt;
}

Verificacao VerificaRateio(bool obrigatorio, double valorTitulo, double somaCustos) {
    if (!obrigatorio || valorTitulo == 0) return std::nullopt;
    // Comparing the formatted texts hides differences below a cent: 1000.004 and 1000.00 both read
    // "1.000,00" and agree.
    const std::string soma = core::formatFloat("##,###,###,##0.00", somaCustos);
    const std::string valor = core::formatFloat("##,###,###,##0.00", valorTitulo);
    if (soma == valor) return std::nullopt;
    return erro("O total do rateio custo ( " + soma + " ) não confere com o \rvalor do título ( " + valor + " ) !");
}

} // namespace Pagar
