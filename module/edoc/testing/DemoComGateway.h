#pragma once
// The e-document screens on the small demo database: the module's connection
// open on it and the stand-in gateway answering the demo's company, on the
// port the demo's e-document settings now name.
#include <string>

#include <gtest/gtest.h>

#include "core/variant.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "framework/ConsultaModulo.h"
#include "suitedb/testing/demo_aberta.h"

namespace ClienteEDoc::testing {

// Points the demo's e-document settings at a gateway listening on `porta`.
inline void apontaGatewayDoDemo(db::Database& banco, int porta) {
    banco.execute("UPDATE VELTA_NFE.PARAMETROS SET EDOC_PORTA = :1", {core::Variant(porta)});
}

class DemoComGateway {
public:
    // The demo's gateway login, a certificate valid until `vencimento`.
    explicit DemoComGateway(const std::string& vencimento = "30/06/2027 23:59:59",
                            const suitedb::demo::Opcoes& opcoes = suitedb::testing::opcoesDemoPequena())
        : demo(framework::kConexaoModulo, opcoes) {
        gateway.credenciais("DEMO", "demo", "demo-edoc");
        gateway.vencimentoCertificado(vencimento);
        gateway.iniciar();
        apontaGatewayDoDemo(demo.banco(), gateway.porta());
    }

    suitedb::testing::DemoAberta demo;
    db::Database& banco = demo.banco();
    ManagerEDocFalso gateway;
};

// gtest fixture holding the demo and its gateway.
class TesteDemoComGateway : public ::testing::Test {
protected:
    DemoComGateway ambiente;
    db::Database& banco = ambiente.banco;
    ManagerEDocFalso& gateway = ambiente.gateway;
};

} // namespace ClienteEDoc::testing
