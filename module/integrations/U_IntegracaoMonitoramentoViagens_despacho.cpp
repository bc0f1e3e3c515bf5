// The trip-monitoring screen's dispatchers: the common start of every action
// (rules, log-in) and the provider's steps.
#include "integrations/U_IntegracaoMonitoramentoViagens.h"

namespace {

using Tela = TF_IntegracaoMonitoramentoViagens;

} // namespace

// The rules and the log-in; false stops the action.
static bool inicioComum(Tela& t, double AIdAPI, const std::string& AIntegracao) {
    if (!t.ValidaParametrizacao(AIdAPI, AIntegracao)) return false;
    return t.Autenticacao(AIdAPI, "Authenticate");
}

std::string TF_IntegracaoMonitoramentoViagens::OperacaoEnvia(double AIdAPI, const std::string& AIntegracao) {
    vViagemFaturada = false;
    vErro = false;
    if (!inicioComum(*this, AIdAPI, AIntegracao) || vErro) return {};
    PassosProvedor("Envia", AIdAPI, AIntegracao);
    return {};
}

std::string TF_IntegracaoMonitoramentoViagens::OperacaoCancela(double AIdAPI, const std::string& AIntegracao) {
    if (!inicioComum(*this, AIdAPI, AIntegracao)) return {};
    PassosProvedor("Cancela", AIdAPI, AIntegracao);
    return {};
}

std::string TF_IntegracaoMonitoramentoViagens::OperacaoResolve(double AIdAPI, const std::string& AIntegracao) {
    if (!inicioComum(*this, AIdAPI, AIntegracao)) return {};
    PassosProvedor("Resolve", AIdAPI, AIntegracao);
    return {};
}

std::string TF_IntegracaoMonitoramentoViagens::OperacaoEnviaCarga(double AIdAPI, const std::string& AIntegracao) {
    if (!inicioComum(*this, AIdAPI, AIntegracao)) return {};
    PassosProvedor("Envia Carga", AIdAPI, AIntegracao);
    return {};
}

std::string TF_IntegracaoMonitoramentoViagens::OperacaoEnviaPedido(double AIdAPI, const std::string& AIntegracao) {
    if (!inicioComum(*this, AIdAPI, AIntegracao)) return {};
    PassosProvedor("Envia Pedido", AIdAPI, AIntegracao);
    return {};
}

std::string TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorRetorno(double AIdAPI,
                                                                          const std::string& AIntegracao) {
    if (!inicioComum(*this, AIdAPI, AIntegracao)) return {};
    PassosProvedor("Processa Retorno", AIdAPI, AIntegracao);
    return {};
}

std::string TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorCancelaRotas(double AIdAPI,
                                                                               const std::string& AIntegracao) {
    if (!inicioComum(*this, AIdAPI, AIntegracao)) return {};
    PassosProvedor("Cancela Rota", AIdAPI, AIntegracao);
    return {};
}

// The steps of an action for a provider; an action this build does not carry
// out for the provider says so in red (never a silent success).
void TF_IntegracaoMonitoramentoViagens::PassosProvedor(const std::string& acao, double, const std::string& layout) {
    if (layout != "P" && layout != "T" && layout != "X") return;
    vErro = true;
    exibirLog("Atenção, operação " + acao + " não disponível para o sistema de monitoramento " + layout + ".",
              ui::clRed);
}

void TF_IntegracaoMonitoramentoViagens::AbreViagemTrafegus() {}

void TF_IntegracaoMonitoramentoViagens::AbreConsultasRavex(const std::string&) {}
