/*
 * Generates a small demo database in a temporary folder and opens sessions or named connections on
 * it. The file is created in the base class constructor, so it already exists when DemoAberta
 * opens its own connection.
 */
#include "suitedb/testing/demo_aberta.h"

#include "suitedb/suitedb.h"

namespace suitedb::testing {

demo::Opcoes opcoesDemoPequena(const std::string& senhaUsuarios) {
    demo::Opcoes o;
    o.tamanho = demo::tamanhoPorNome("small");
    o.senhaUsuarios = senhaUsuarios;
    o.iteracoesSenha = kTestIterations;
    return o;
}

// Members initialise in declaration order: the folder exists before the path is built from it.
DemoPequena::DemoPequena(const demo::Opcoes& opcoes) : caminho_(pasta_.file("demo.db")), opcoes_(opcoes) {
    demo::criarDemo(caminho_, opcoes_);
}

db::sqlite::Session DemoPequena::entra(const std::string& usuario, const std::string& senhaPapel) const {
    return suitedb::connect(caminho_, usuario, opcoes_.senhaUsuarios, withRolePassword(senhaPapel));
}

db::sqlite::Session DemoPequena::dono() const { return suitedb::openOwner(caminho_, {}); }

DemoAberta::DemoAberta(const std::string& conexao, const demo::Opcoes& opcoes, const std::string& usuario)
    : DemoPequena(opcoes), banco_(abreConexao(conexao, usuario)) {}

DemoAberta::~DemoAberta() {
    if (banco_) banco_->close();
}

std::unique_ptr<db::Database> DemoAberta::abreConexao(const std::string& conexao, const std::string& usuario) const {
    auto banco = std::make_unique<db::Database>(conexao);
    banco->setParams({"SERVER NAME=" + caminho(), "USER NAME=" + usuario});
    // Set before open(), so the hook is in place when the connection is made.
    banco->afterConnect = [](db::Database& d) { suitedb::attach(d.session(), suitedb::Settings{}); };
    banco->open();
    return banco;
}

} // namespace suitedb::testing
