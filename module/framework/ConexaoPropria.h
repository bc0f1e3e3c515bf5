#pragma once
// Connections of their own: a second database connection beside the module's
// ("Data_Base"), of the same user and company, for work whose rows must be
// committed at once whatever the module's connection does (integration logs,
// exports). The session is granted by the module's connection, so no password
// is copied into a parameter; once connected it enables the application role,
// runs VELTA.SET_NLS_PARAMETERS and sets the session company, as the module's
// connection does. It sees what the module's connection has committed.
//
//   auto conexao = framework::AbreConexaoPropria("Conexao");
//   db::Query q;
//   q.setDatabase(conexao.get());
#include <memory>
#include <string>

#include "db/database.h"

namespace framework {

// "SET ROLE VELTA_USER IDENTIFIED BY <password>", the password written so that
// it cannot change the statement: as it stands when it is a plain word, as
// Oracle's quoted password otherwise. A password holding a double quote or a
// control character is refused (core::Exception, without the password).
std::string ComandoSetRole(const std::string& senha);

// Opens a connection of its own named `nome` (its alias is made unique in the
// process). Parameters copied from the module's connection: "SERVER NAME",
// "USER NAME" and "DEFAULT COMPANY" (the session company of the module's
// connection when that parameter is missing), never "PASSWORD". Errors: the
// module's connection is not open or grants no session, the role password is
// not configured, or a step after connecting fails (the connection is then
// closed again).
std::unique_ptr<db::Database> AbreConexaoPropria(const std::string& nome);

// The role, the national settings and the session company on a connection
// that has just connected (its "DEFAULT COMPANY", 1 when missing).
void PreparaSessao(db::Database& conexao);

} // namespace framework
