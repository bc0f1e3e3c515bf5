#pragma once
// The small demo database the screen walks start from: generated in a
// temporary folder with few password iterations and, for DemoAberta, a
// connection opened on it as a demo user with the suite's packages attached.
#include <memory>
#include <string>

#include "db/database.h"
#include "db/sqlite/session.h"
#include "suitedb/demo/generator.h"
#include "suitedb/test_support.h"

namespace suitedb::testing {

// The small size, one password for every demo user, few digest iterations.
demo::Opcoes opcoesDemoPequena(const std::string& senhaUsuarios = "galeria-demo");

// A small demo database in a folder of its own, removed with it.
class DemoPequena {
public:
    explicit DemoPequena(const demo::Opcoes& opcoes = opcoesDemoPequena());
    DemoPequena(const DemoPequena&) = delete;
    DemoPequena& operator=(const DemoPequena&) = delete;

    const TempDir& pasta() const { return pasta_; }
    const std::string& caminho() const { return caminho_; }
    const demo::Opcoes& opcoes() const { return opcoes_; }

    // `usuario` logged in with the demo users' password, the role opened with
    // `senhaPapel` (the suite's packages attached).
    db::sqlite::Session entra(const std::string& usuario, const std::string& senhaPapel) const;
    // The schema owner's session, for the settings a test points at its stand-ins.
    db::sqlite::Session dono() const;

private:
    TempDir pasta_;
    std::string caminho_;
    demo::Opcoes opcoes_;
};

// The small demo with a connection named `conexao` open on it as `usuario`
// (no password: the stand-in's packages answer on the connection itself).
class DemoAberta : public DemoPequena {
public:
    explicit DemoAberta(const std::string& conexao, const demo::Opcoes& opcoes = opcoesDemoPequena(),
                        const std::string& usuario = "DEMO");
    ~DemoAberta();

    db::Database& banco() { return *banco_; }

    // Another connection on the same database, opened the same way.
    std::unique_ptr<db::Database> abreConexao(const std::string& conexao, const std::string& usuario = "DEMO") const;

private:
    std::unique_ptr<db::Database> banco_;
};

} // namespace suitedb::testing
