#pragma once
// The tests of the demo's stand-ins: a small demo database, one stand-in made
// from its rows and listening on a free port of 127.0.0.1, the rows pointed
// at that port, and the module's connection open on the demo as DEMO, so that
// the module's own clients talk to the stand-in as they would on the demo.
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/variant.h"
#include "db/database.h"
#include "db/sqlite/session.h"
#include "framework/ConsultaModulo.h"
#include "net/testing/ServicoFalso.h"
#include "peers/testing/Servico.h"
#include "suitedb/testing/demo_aberta.h"

namespace peers::testing {

class DemoServicos : public ::testing::Test {
protected:
    static constexpr const char* kPapel = "Papel-Servicos-3";
    static constexpr const char* kSenha = "Senha-Demo-Servicos-5";

    void SetUp() override {
        ::setenv("VELTA_NOTASENTRADA_ROLE_PASSWORD", kPapel, 1);
        demo_ = std::make_unique<suitedb::testing::DemoPequena>(suitedb::testing::opcoesDemoPequena(kSenha));
    }
    void TearDown() override {
        modulo_.reset();
        sessao_.reset();
        http_.reset();
        ::unsetenv("VELTA_NOTASENTRADA_ROLE_PASSWORD");
    }

    // A statement as the schema owner (the settings the test gives the demo).
    void dono(const std::string& sql, const std::vector<core::Variant>& binds = {}) {
        db::sqlite::Session s = demo_->dono();
        s.execute(sql, binds);
    }
    // The stand-in made from the demo's rows as they are now, on a free port;
    // the rows that named `portaDasLinhas` name that port afterwards.
    net::testing::ServicoFalso& serve(std::unique_ptr<Servico> (*cria)(const std::string&)) {
        servico_ = cria(demo_->caminho());
        const int antes = servico_->portaDasLinhas();
        http_ = std::make_unique<net::testing::ServicoFalso>();
        servico_->instala(*http_);
        if (antes > 0) {
            const core::Variant de("127.0.0.1:" + std::to_string(antes));
            const core::Variant para("127.0.0.1:" + std::to_string(http_->porta()));
            dono("UPDATE VELTA_MAT.INTEGRACAO_API SET URL = REPLACE(URL, :1, :2)", {de, para});
            dono("UPDATE VELTA_VEN.PARAMETROS SET WEB_SERVICE_URL = REPLACE(WEB_SERVICE_URL, :1, :2)", {de, para});
        }
        return *http_;
    }
    // The module's connection on the demo, as DEMO with the role open.
    db::sqlite::Session& sessao() {
        if (!sessao_) {
            sessao_ = std::make_unique<db::sqlite::Session>(demo_->entra("DEMO", kPapel));
            modulo_ = std::make_unique<db::Database>(framework::kConexaoModulo);
            modulo_->adopt(sessao_->handle());
        }
        return *sessao_;
    }
    core::Variant valor(const std::string& sql, const std::vector<core::Variant>& binds = {}) {
        return sessao().selectValue(sql, binds);
    }

    std::unique_ptr<suitedb::testing::DemoPequena> demo_;
    std::unique_ptr<Servico> servico_;
    std::unique_ptr<net::testing::ServicoFalso> http_;
    std::unique_ptr<db::sqlite::Session> sessao_;
    std::unique_ptr<db::Database> modulo_;
};

} // namespace peers::testing
