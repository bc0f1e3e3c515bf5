#pragma once
// Shared fixture of the framework's screen tests: a suite database on a
// temporary file, the module's connection "Data_Base" opened on it (as a user
// that is not the schema owner, so the rights functions answer from the rights
// table), and the scripted UI backend installed on the application.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/variant.h"
#include "db/database.h"
#include "ui/testing/scripted_backend.h"

namespace framework::testing {

class BancoTeste {
public:
    // Creates the database file and opens "Data_Base" on it as `usuario`.
    explicit BancoTeste(const std::string& usuario = "TESTE");
    ~BancoTeste();
    BancoTeste(const BancoTeste&) = delete;
    BancoTeste& operator=(const BancoTeste&) = delete;

    db::Database& database() { return *database_; }
    const std::string& caminho() const { return caminho_; }
    const std::string& usuario() const { return usuario_; }

    // Statements and single values on the module's connection (binds :1, :2 ...).
    std::int64_t executa(const std::string& sql, const std::vector<core::Variant>& binds = {});
    core::Variant valor(const std::string& sql, const std::vector<core::Variant>& binds = {});
    int conta(const std::string& sql, const std::vector<core::Variant>& binds = {});

    // The rights of the connection's user on a program (screen name): 1 denies.
    // Other values are stored as given.
    void direitos(const std::string& programa, int noInsert, int noUpdate, int noDelete);
    // The program context the session currently answers for ("" when none).
    std::string programaAtual();

private:
    std::filesystem::path pasta_;
    std::string caminho_;
    std::string usuario_;
    std::unique_ptr<db::Database> database_;
};

// gtest fixture: the database and the scripted backend, in that order.
class TelaTeste : public ::testing::Test {
protected:
    BancoTeste banco;
    ui::testing::ScriptedBackend ui;
};

} // namespace framework::testing
