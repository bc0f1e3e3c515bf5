#include "framework/testing/BancoTeste.h"

#include <cstdlib>
#include <stdexcept>

#include "core/utf.h"
#include "suitedb/suitedb.h"

namespace framework::testing {

BancoTeste::BancoTeste(const std::string& usuario) : usuario_(core::upper(usuario)) {
    std::string modelo = (std::filesystem::temp_directory_path() / "framework-test-XXXXXX").string();
    if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp failed");
    pasta_ = modelo;
    caminho_ = (pasta_ / "suite.db").string();
    suitedb::create(caminho_);

    database_ = std::make_unique<db::Database>("Data_Base");
    database_->setName("Database1");
    database_->setParams({"SERVER NAME=" + caminho_, "USER NAME=" + usuario_});
    // The packages of the stand-in answer on the module's own connection.
    database_->afterConnect = [](db::Database& d) { suitedb::attach(d.session(), suitedb::Settings{}); };
    database_->open();
}

BancoTeste::~BancoTeste() {
    database_.reset();
    std::error_code ec;
    std::filesystem::remove_all(pasta_, ec);
}

std::int64_t BancoTeste::executa(const std::string& sql, const std::vector<core::Variant>& binds) {
    return database_->execute(sql, binds);
}

core::Variant BancoTeste::valor(const std::string& sql, const std::vector<core::Variant>& binds) {
    return database_->session().selectValue(sql, binds);
}

int BancoTeste::conta(const std::string& sql, const std::vector<core::Variant>& binds) {
    return valor(sql, binds).toInt();
}

void BancoTeste::direitos(const std::string& programa, int noInsert, int noUpdate, int noDelete) {
    executa("DELETE FROM VELTA.PERMISSAO_PROGRAMA WHERE USERNAME = :1 AND PROGRAMA = :2",
            {core::Variant(usuario_), core::Variant(core::upper(programa))});
    executa("INSERT INTO VELTA.PERMISSAO_PROGRAMA (USERNAME, PROGRAMA, NO_INSERT, NO_UPDATE, NO_DELETE) "
            "VALUES (:1, :2, :3, :4, :5)",
            {core::Variant(usuario_), core::Variant(core::upper(programa)), core::Variant(noInsert),
             core::Variant(noUpdate), core::Variant(noDelete)});
}

std::string BancoTeste::programaAtual() {
    auto v = valor("SELECT VELTA.PKG_VELTA.GET_PROGRAMA FROM DUAL");
    return v.isNull() ? std::string() : v.toString();
}

} // namespace framework::testing
