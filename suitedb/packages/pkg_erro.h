#pragma once
// The readable Portuguese text of a database error (VELTA.PKG_ERRO).
#include <string>

namespace suitedb::packages {

// For a message that carries an Oracle error the module meets ("ORA-00001: ..."),
// a Portuguese explanation; for an application error (ORA-20000 to ORA-20999)
// its own text without the code and the call stack; any other text as it is.
std::string mensagemErro(const std::string& mensagem);

} // namespace suitedb::packages
