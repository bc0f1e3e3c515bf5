#pragma once
// Occurrences and cost distribution of a payable title: how the complement
// edit follows the kind of occurrence, the permission messages, and the check
// that a required distribution adds up to the title's value.
#include <string>
#include <string_view>

#include "payables/Recusa.h"

namespace Pagar {

// A kind of occurrence (VELTA_FIN.OCORRENCIA_PAGAR).
struct TipoOcorrencia {
    bool complemento = false;        // takes a complement
    std::string tipoComplemento;     // D date, C text, N number, V, U
    std::string campoModificacao;    // U title number, R bank number, G, A abatement
    std::string descricao;
};

// The complement edit once the kind is chosen.
struct EdicaoComplemento {
    bool habilitado = true;
    std::string mascara;             // "!99/99/0000;0;" for dates, else none
    bool preenche = false;           // write `valor` into the complement
    std::string valor;
};
EdicaoComplemento ComplementoDaOcorrencia(const TipoOcorrencia& tipo, std::string_view numeroTitulo,
                                          std::string_view numeroTituloBanco);

// "Operação não permitida! Usuário: "<user>", não tem permissão na ..." for
// choosing a kind (with its description) and for deleting an occurrence.
Recusa SemPermissaoOcorrencia(std::string_view usuario, std::string_view descricaoTipo);
Recusa SemPermissaoExcluirOcorrencia(std::string_view usuario);

// Before an occurrence is posted: a complement is required.
Verificacao VerificaComplemento(std::string_view complemento);

// The distribution check: when the species requires a distribution and the
// title has a value, the cost rows must add up to it, compared as the amounts
// are shown (two decimals).
Verificacao VerificaRateio(bool obrigatorio, double valorTitulo, double somaCustos);

} // namespace Pagar
