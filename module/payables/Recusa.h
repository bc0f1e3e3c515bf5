#pragma once
// A refusal of the payable rules: the message a screen shows, and its kind.
// The rules never show anything themselves; the screen shows the message,
// puts the focus back and abandons the operation.
#include <optional>
#include <string>
#include <utility>

namespace Pagar {

enum class TipoMensagem { Aviso, Erro, Informacao };

struct Recusa {
    std::string mensagem;
    TipoMensagem tipo = TipoMensagem::Erro;

    bool operator==(const Recusa&) const = default;
};

// What a check answers: nothing when the value is accepted.
using Verificacao = std::optional<Recusa>;

inline Recusa erro(std::string m) { return {std::move(m), TipoMensagem::Erro}; }
inline Recusa aviso(std::string m) { return {std::move(m), TipoMensagem::Aviso}; }
inline Recusa informacao(std::string m) { return {std::move(m), TipoMensagem::Informacao}; }

// Raised by the rules that produce a value when the value cannot be produced.
class RegraRecusada : public std::exception {
public:
    explicit RegraRecusada(Recusa r) : recusa_(std::move(r)) {}
    const Recusa& recusa() const noexcept { return recusa_; }
    const char* what() const noexcept override { return recusa_.mensagem.c_str(); }

private:
    Recusa recusa_;
};

} // namespace Pagar
