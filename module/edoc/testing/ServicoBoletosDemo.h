#pragma once
// The slip-registration service of the demo's slip account (remittance type
// "PM"), in this process: while it lives the module's slip-service settings
// point at it and it registers every slip it is sent; a screen handed to
// `guardaImpressoes` keeps what it would print of them instead.
#include <string>
#include <vector>

#include "boleto/PlugBoleto.h"
#include "edoc/U_eDoc.h"
#include "edoc/U_eDoc_boletos.h"
#include "net/testing/ServicoFalso.h"

namespace ClienteEDoc::testing {

class ServicoBoletosDemo {
public:
    ServicoBoletosDemo() {
        servico.rota("POST", "/api/v1/boletos/lote",
                     {.status = 200, .corpo = R"({"_dados":{"_sucesso":[{"idintegracao":"DEMO-LOTE"}],"_falha":[]}})"});
        boleto::ConfiguracaoPlugBoleto c;
        c.urlRegistro = c.urlImpressao = servico.url();
        c.cnpjSoftwareHouse = "11222333000181";
        c.tokenSoftwareHouse = "0123456789abcdef0123456789abcdef";
        c.cnpjCedente = "04407136000171";
        c.esperaImpressaoMs = c.esperaLoteMs = 0;
        boleto::DefineConfiguracaoPlugBoleto(c);
    }
    // The screen's prints of registered slips go to `impressoes` (origin, then action).
    void guardaImpressoes(TF_eDoc& t) {
        t.rotinasBoleto().imprimirBoleto = [this](db::DataSet&, const std::string& o, const std::string&) {
            impressoes.push_back(o);
        };
        t.rotinasBoleto().imprimirBoletosLote = [this](db::DataSet&, const std::string& a) { impressoes.push_back(a); };
    }

    net::testing::ServicoFalso servico;
    std::vector<std::string> impressoes;
};

} // namespace ClienteEDoc::testing
