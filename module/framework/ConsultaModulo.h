#pragma once
// Queries on the module's connection. The framework is where the module names
// its connection: screens ask for a query here instead of naming "Data_Base"
// themselves, and the routines below the framework are told the name before
// main in every program that includes this header.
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
#include "routines/ConexaoModulo.h"

namespace framework {

// The name of the module's connection (the host opens it before any screen).
inline constexpr const char* kConexaoModulo = "Data_Base";

namespace detalhe {
// Tells the routines which connection is the module's; it runs once per
// program, during static initialisation, before any screen or routine.
inline const bool rotinasNaConexaoModulo = (Funcoes::DefineConexaoModulo(kConexaoModulo), true);
} // namespace detalhe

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
