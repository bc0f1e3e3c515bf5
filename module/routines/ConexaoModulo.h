#pragma once
// The name of the module's connection as the routines know it: the database
// they run their queries on. The framework names the connection and tells the
// routines before main in every program that includes its query helpers
// (framework/ConsultaModulo.h); a program without the framework names one
// itself. Empty until then.
//
// Header only, so that a library that merely names the connection needs no
// link to the routines; the name is kept once per program.
#include <string>
#include <utility>

namespace Funcoes {

namespace detalhe {
inline std::string& nomeConexaoModulo() {
    static std::string nome;
    return nome;
}
} // namespace detalhe

inline const std::string& ConexaoModulo() { return detalhe::nomeConexaoModulo(); }
inline void DefineConexaoModulo(std::string nome) { detalhe::nomeConexaoModulo() = std::move(nome); }

} // namespace Funcoes
