#pragma once
// The logistics integrations as the electronic-document screen calls them
// around an NF-e send and cancellation: the route-monitoring service (trip
// sent and cancelled), the traceability export and the REST trip providers.
//
// The route service's calls go to its SOAP client (rotas::, layout "R") unless
// a stand-in is installed (Define...). The traceability export is installed by
// its implementation; until one is, a call fails saying the integration is not
// available, so the caller takes its failure path (never a silent success).
// The REST trip send runs the trip-monitoring screen unshown.
#include <functional>
#include <memory>
#include <string>

#include "ui/graphics.h"

namespace ui {
class Component;
class ProgressLog;
}

namespace logistica {

// What the route service answered for a load's trip.
struct RespostaRota {
    std::string xmlEnviado, xmlRetorno;
    int status = -1;       // below 1 is a failure
    std::string mensagem;  // code " - " description, or the failure's text
};

using EnviarViagemFn = std::function<RespostaRota(bool gravar, double romaneio, double empresa)>;
using CancelarViagemFn =
    std::function<RespostaRota(int protocolo, const std::string& romaneio, bool gravar, double empresa)>;
// Sends the load's traceability; a failure raises (core::Exception) with its text.
using EnviarRastreabilidadeFn = std::function<void(int gravar, double romaneio, double empresa)>;

void DefineEnviarViagemMonitoramento(EnviarViagemFn f);
void DefineCancelarViagemMonitoramento(CancelarViagemFn f);
void DefineEnviarIntegracaoSafeTrace(EnviarRastreabilidadeFn f);

RespostaRota EnviarViagemMonitoramento(bool gravar, double romaneio, double empresa);
RespostaRota CancelarViagemMonitoramento(int protocolo, const std::string& romaneio, bool gravar, double empresa);
void EnviarIntegracaoSafeTrace(int gravar, double romaneio, double empresa);

// The text of a call made while no implementation is installed.
std::string NaoDisponivel(const std::string& integracao);

// A line of a progress log: the colour, bold unless black, shown at once.
void AdicionarLinhaLog(ui::ProgressLog& log, const std::string& texto, ui::Color cor);
void AdicionarLinhaLogRastreabilidade(ui::ProgressLog& log, const std::string& texto, ui::Color cor);

// The REST trip send of one load: the trip-monitoring screen created owned by
// `dono`, prepared and sent unshown; its reply text and whether the trip was
// registered.
struct ResultadoViagem {
    bool faturada = false;
    std::string retorno;
};
using ExportarViagemFn = std::function<ResultadoViagem(ui::Component* dono, int empresa, double romaneio)>;
ResultadoViagem ExportarViagemProvedor(ui::Component* dono, int empresa, double romaneio);
// Tests put a stand-in in place of the screen; unset restores it.
void DefineExportarViagemProvedor(ExportarViagemFn f);

// The card checkout of one step (created for the step, freed at its end):
// "OK" or the failure's text, the reply in `json`.
class Checkout {
public:
    virtual ~Checkout() = default;
    virtual std::string ConsultarPagamentoCheckoutOrderNumber(const std::string& pedido, std::string& json) = 0;
    virtual std::string CapturarTransacao(const std::string& pedido, std::string& json) = 0;
};
using CheckoutFn = std::function<std::unique_ptr<Checkout>()>;
// The card payment links' client (TCieloCheckout) unless a stand-in is set.
std::unique_ptr<Checkout> NovoCheckout();
void DefineCheckout(CheckoutFn f);

} // namespace logistica
