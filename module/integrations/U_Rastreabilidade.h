#pragma once
// The traceability report of a shipped load: for each order, the boxes it
// shipped and the animals and carcasses their lots came from, written as XML
// and handed to the traceability service's client library.
//
// The objects own what they hold (a load its orders, an order its entries and
// boxes, a box its boning lot); the XML elements follow the field order.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rastreabilidade {

struct loteDesossa {
    std::string inter;
};

struct caixa {
    int codigoArquivo = 0;
    std::string numeroPedido;
    std::int64_t codigoProduto = 0;
    std::string nomeProduto, pesoLiquidoProduto, idCaixa, dataDesossa;
    std::optional<rastreabilidade::loteDesossa> loteDesossa;
    std::string sifFrigorifico, numeroNota, palete;
    std::int64_t cnpjDestino = 0;
};

struct entrada {
    int codigoArquivo = 0;
    std::string numeroPedido, dataAbate, loteAbate, sequencialAbateLote, sexo, idBanda;
    int qtdeDentes = 0;
    std::string acabamento, pesoCarcacaQuente, dataDesossa, loteDesossa, nomeQuarto, sifFrigorifico,
        razaosocialFrigorifico;
    std::int64_t cnpjFrigorifico = 0;
    std::string ufFrigorifico, municipioFrigorifico, nomePropriedade, razaoSocialPropriedade;
    std::int64_t cnpjPropriedade = 0;
    std::string ufPropriedade, nirfPropriedade, municipioPropriedade, latitudePropriedade, longitudePropriedade,
        CAR, codPropriedade, nfPropriedade, GTA, sifDesossa;
};

struct pedido {
    std::string tipoProteina, numeroPedido, emailRetorno, sifFrigorifico, siglaWebService;
    std::vector<entrada> entradas;
    std::vector<caixa> caixas;
};

struct romaneio {
    std::vector<pedido> pedidos;
};

// The XML text: the declaration, a line break and the element of the load's
// order list (or of the one order), without indentation.
std::string GerarXMLRastreabilidade(const romaneio& r);
std::string GerarXMLRastreabilidade(const pedido& p);

// The setting holding the absolute path of the service's client library (a
// Linux shared library exporting
//   extern "C" const char* envioXML(const char* url, const char* xml,
//                                   const char* user, const char* password)
// with Windows-1252 texts).
inline constexpr const char* kConfiguracaoBiblioteca = "VELTA_RASTREABILIDADE_BIBLIOTECA";

// One call of the library: loaded from the configured path, called, its answer
// copied (as UTF-8) and the library unloaded. Raises core::Exception when no
// library is configured, the path is not an absolute regular file, the file or
// its folder is writable by others than its owner, it does not load, lacks the
// export or gives no answer.
std::string ChamarEnvioXMLSafeTrace(const std::string& url, const std::string& xml, const std::string& usuario,
                                    const std::string& senha);

} // namespace rastreabilidade

namespace rastreabilidade {

// Fills the load's report from the module's connection: its orders (all with
// pedido 0, else the one) and, per order, its boxes. Raises on any failure.
void CarregarDadosRastreabilidade(romaneio& r, double pedido, double romaneio);
// A report of one order (0: all) of the load; a failure raises with
// "Erro na geração dos dados de Integração Safe Trace: " before its text.
romaneio GerarRomaneioRastreabilidade(double pedido, double romaneio);

// Exports the load's orders to the traceability service through the client
// library: returns at once when the company's export is off; raises the
// parameter messages before touching any table; every other failure marks the
// load pending ("P"), queues one failure notification and raises
// "Falha no envio do XML. Erro: " with its cause.
void EnviarIntegracaoSafeTrace(double romaneio, double empresa, bool gravar);

// Installs the export as the logistics integrations' traceability call (and
// removes it again).
void InstalarRastreabilidade();
void RemoverRastreabilidade();

} // namespace rastreabilidade
