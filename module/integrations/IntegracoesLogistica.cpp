/*
 * Sends each logistics call to a function installed at run time or, when that slot is empty, to a
 * built-in path. The slots sit in one process-wide record that the Define functions fill and every
 * routed call tests afresh, so a change applies from the next call. Traceability has no built-in
 * path and raises instead. The built-in trip export drives a screen's own event handlers and
 * collects its log.
 */
#include "integrations/IntegracoesLogistica.h"

#include <memory>

#include "core/errors.h"
#include "integrations/Cielo_API_Checkout.h"
#include "integrations/U_IntegracaoMonitoramento.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "ui/application.h"
#include "ui/comctrls.h"

namespace logistica {

namespace {

// An empty std::function tests false, which is what selects the built-in path; passing nullptr to
// DefineCheckout, for example, brings CheckoutCielo back.
struct Instalados {
    EnviarViagemFn enviar;
    CancelarViagemFn cancelar;
    EnviarRastreabilidadeFn rastreabilidade;
    ExportarViagemFn exportar;
    CheckoutFn checkout;
};

// Forwards both calls unchanged, so the returned text and `json` are the client's own. The client
// is held by value and lives exactly as long as the pointer given to the caller.
class CheckoutCielo : public Checkout {
public:
    std::string ConsultarPagamentoCheckoutOrderNumber(const std::string& pedido, std::string& json) override {
        return cielo_.ConsultarPagamentoCheckoutOrderNumber(pedido, json);
    }
    std::string CapturarTransacao(const std::string& pedido, std::string& json) override {
        return cielo_.CapturarTransacao(pedido, json);
    }

private:
    TCieloCheckout cielo_;
};
// Built on first use, so a Define call made during another unit's static initialisation still
// finds the record constructed.
Instalados& instalados() {
    static Instalados i;
    return i;
}

} // namespace

void DefineEnviarViagemMonitoramento(EnviarViagemFn f) { instalados().enviar = std::move(f); }
void DefineCancelarViagemMonitoramento(CancelarViagemFn f) { instalados().cancelar = std::move(f); }
void DefineEnviarIntegracaoSafeTrace(EnviarRastreabilidadeFn f) { instalados().rastreabilidade = std::move(f); }
void DefineExportarViagemProvedor(ExportarViagemFn f) { instalados().exportar = std::move(f); }
void DefineCheckout(CheckoutFn f) { instalados().checkout = std::move(f); }

std::unique_ptr<Checkout> NovoCheckout() {
    if (instalados().checkout) return instalados().checkout();
    return std::make_unique<CheckoutCielo>();
}

std::string NaoDisponivel(const std::string& integracao) {
    return "A integração " + integracao + " não está disponível nesta instalação.";
}

RespostaRota EnviarViagemMonitoramento(bool gravar, double romaneio, double empresa) {
    if (instalados().enviar) return instalados().enviar(gravar, romaneio, empresa);
    const rotas::ResultadoEnvio r = rotas::EnviarViagemMonitoramento(gravar, romaneio, empresa);
    // Filled by position: swapping the two XML fields in RespostaRota would still compile but
    // exchange the texts here.
    return {r.xmlEnviado, r.xmlRetorno, r.status, r.mensagem};
}

RespostaRota CancelarViagemMonitoramento(int protocolo, const std::string& romaneio, bool gravar, double empresa) {
    if (instalados().cancelar) return instalados().cancelar(protocolo, romaneio, gravar, empresa);
    const rotas::ResultadoEnvio r = rotas::CancelarViagemMonitoramento(protocolo, romaneio, "", gravar, empresa);
    return {r.xmlEnviado, r.xmlRetorno, r.status, r.mensagem};
}

void EnviarIntegracaoSafeTrace(int gravar, double romaneio, double empresa) {
    // Tested first because calling an empty std::function would throw std::bad_function_call
    // without this message.
    if (!instalados().rastreabilidade) throw core::Exception(NaoDisponivel("de rastreabilidade"));
    instalados().rastreabilidade(gravar, romaneio, empresa);
}

void AdicionarLinhaLog(ui::ProgressLog& log, const std::string& texto, ui::Color cor) {
    log.addLine(texto, cor, cor == ui::clBlack ? ui::FontStyle::None : ui::FontStyle::Bold);
    if (log.canFocus()) log.setFocus();
    // Pending events are handled before this returns, so other handlers can run in the middle of
    // the caller's work.
    ui::application().processMessages();
}

void AdicionarLinhaLogRastreabilidade(ui::ProgressLog& log, const std::string& texto, ui::Color cor) {
    AdicionarLinhaLog(log, texto, cor);
}

ResultadoViagem ExportarViagemProvedor(ui::Component* dono, int empresa, double romaneio) {
    if (instalados().exportar) return instalados().exportar(dono, empresa, romaneio);
    struct Libera {
        void operator()(ui::Component* c) const { c->free(); }
    };
    // The deleter calls free() in place of delete, and does so even when a handler below throws.
    std::unique_ptr<TF_IntegracaoMonitoramentoViagens, Libera> tela(new TF_IntegracaoMonitoramentoViagens(dono));
    tela->vCodigoEmpresa = empresa;
    tela->vSequencialRomaneio = romaneio;
    // No show event occurs, so the handler is called by hand, after the company and load are set
    // and before the send click.
    tela->FormShow(tela.get());
    tela->btn_EnviaClick(tela.get());
    ResultadoViagem r;
    // Lines are joined without a separator: "A" and "B" give "AB". The text and flag are copied
    // out before the screen is freed on return.
    for (const auto& l : tela->memoRetorno->logLines()) r.retorno += l.text;
    r.faturada = tela->vViagemFaturada;
    return r;
}

} // namespace logistica
