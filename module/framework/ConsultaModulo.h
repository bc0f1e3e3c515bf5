#pragma once
// Queries on the module's connection. The framework is where the module names
// its connection: screens and routines ask for a query here instead of naming
// "Data_Base" themselves.
//
//   auto q = framework::ConsultaModulo("SELECT ... WHERE CODIGO = :CODIGO", "Q_Codigo");
//   q->paramByName("CODIGO").setAsInteger(codigo);
//   q->open();
//
// A query the caller holds itself (on the stack, a member) is put on the
// module's connection by NaConexaoModulo.
#include <memory>
#include <string>
#include <string_view>

#include "db/query.h"

namespace framework {

// The name of the module's connection (the host opens it before any screen).
inline constexpr const char* kConexaoModulo = "Data_Base";

// A query on the module's connection with its SQL text set and, when given,
// its name; it is neither prepared nor opened.
inline std::unique_ptr<db::Query> ConsultaModulo(std::string_view sql, std::string nome = {}) {
    auto q = std::make_unique<db::Query>(std::move(nome));
    q->setDatabaseName(kConexaoModulo);
    q->setSql(sql);
    return q;
}

// Puts a query or stored procedure the caller holds on the module's connection.
template <class Consulta>
Consulta& NaConexaoModulo(Consulta& q) {
    q.setDatabaseName(kConexaoModulo);
    return q;
}

} // namespace framework
