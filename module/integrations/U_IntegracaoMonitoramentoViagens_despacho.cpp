// The trip-monitoring screen's dispatchers: the common start of every action
// (rules, log-in) and the provider's steps.
#include "integrations/U_IntegracaoMonitoramentoViagens.h"

namespace {

using Tela = TF_IntegracaoMonitoramentoViagens;

} // namespace

// The rules and the log-in; false stops the action.
static bool inicioComum(Tela& t, double AIdAPI, const std::string& AIntegracao) {
    // The rules run first, so a load that fails them never triggers the "Authenticate" call. The
    // log-in's own result becomes the answer, which means true stands for both checks having
    // passed.
    if (!t.ValidaParametrizacao(AIdAPI, AIntegracao)) return false;
    return t.Autenticacao(AIdAPI, "Authenticate");
}

// Clears both flags before anything else, because each step run through passo looks at vErro and
// an error left by an earlier action would stop this one. The returned string is empty on every
// path; the outcome shows in the log and in vErro.
std::string TF_IntegracaoMonitoramentoViagens::OperacaoEnvia(double AIdAPI, const std::string& AIntegracao) {
    vViagemFaturada = false;
    vErro = false;
    // vErro is tested as well as the result, since the rules or the log-in may raise it and still
    // return true.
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
    // The action text is the key PassosProvedor compares, so it must match there letter for
    // letter.
    PassosProvedor("Processa Retorno", AIdAPI, AIntegracao);
    return {};
}

std::string TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorCancelaRotas(double AIdAPI,
                                                                               const std::string& AIntegracao) {
    if (!inicioComum(*this, AIdAPI, AIntegracao)) return {};
    PassosProvedor("Cancela Rota", AIdAPI, AIntegracao);
    return {};
}

// The load's status as the validation read it.
static int statusLido(const Tela& t) {
    const db::Query* q = t.Q_ValidaStatusRomaneio;
    // A closed or empty query gives 0, which matches none of the status tests in PassosProvedor,
    // so those branches make no call.
    if (!q->active() || q->isEmpty()) return 0;
    return q->fieldByName("STATUS_MONITORAMENTO").asInteger();
}

// The steps of an action for a provider, stopping at the first False or vErro.
// An action this build does not carry out for the provider says so in red
// (never a silent success).
void TF_IntegracaoMonitoramentoViagens::PassosProvedor(const std::string& acao, double AIdAPI,
                                                       const std::string& layout) {
    // Read once, before any step runs. If a step moves the load from 1 to 2, S is still 1 here, so
    // the release is requested in one Resolve and queried in the next.
    const int S = statusLido(*this);
    // Tests vErro before calling, so a step that returned true but raised the flag still stops the
    // one after it.
    auto passo = [&](bool (Tela::*op)(double, const std::string&), const char* recurso) {
        return !vErro && (this->*op)(AIdAPI, recurso);
    };
    if (layout == "P") {
        if (acao == "Envia") {
            exibirLog("Integração Monitoramento de Viagens..", ui::clBlack);
            // The release is requested only once the loading is confirmed; a false leaves the
            // second call out.
            if (ConfirmarCarregamento(AIdAPI, "confirmarCarregamento"))
                LiberarViagem(AIdAPI, "consultarliberacaoViagem");
            return;
        }
        if (acao == "Cancela") {
            ReverterLiberacaoViagem(AIdAPI, "reverterliberacaoViagem");
            return;
        }
        if (acao == "Resolve") {
            if (S == 1 && !LiberarViagem(AIdAPI, "liberarViagem")) return;
            if (S == 2) ConsultarLiberacaoViagem(AIdAPI, "consultaliberacaoViagem");
            return;
        }
    }
    if (layout == "T") {
        if (acao == "Envia") {
            if (!passo(&Tela::BuscarVeiculoTrafegus, "BuscarVeiculo")) return;
            if (!passo(&Tela::BuscarMotorista, "BuscarMotorista")) return;
            // A closed or empty query counts as no helper. The helper step is then skipped and the
            // sequence goes on to the carrier.
            const bool ajudante = Q_BuscaAjudanteRomaneio->active() && !Q_BuscaAjudanteRomaneio->isEmpty() &&
                                  Q_BuscaAjudanteRomaneio->fieldByName("POSSUI_ENTREGADOR").asInteger() == 1;
            if (ajudante && !passo(&Tela::BuscarAjudante, "BuscarAjudante")) return;
            if (!passo(&Tela::BuscarTransportador, "BuscarTransportador")) return;
            if (!passo(&Tela::InserirViagem, "InserirViagem")) return;
            passo(&Tela::AtualizarViagem, "AtualizarViagem");
            return;
        }
        if (acao == "Cancela") {
            // With any status other than 1 or 2 no cancel request is sent.
            if (S == 1 || S == 2) CancelarViagem(AIdAPI, "cancelarViagem");
            return;
        }
        if (acao == "Resolve") {
            if (S == 1) AtualizarViagem(AIdAPI, "AtualizarViagem");
            return;
        }
    }
    if (layout == "X" && acao == "Cancela Rota") {
        cancelarRota(AIdAPI, "cancelarRota");
        return;
    }
    if (layout == "X" && acao == "Envia Pedido") {
        PassosEnviaPedido(AIdAPI);
        return;
    }
    if (layout == "X" && acao == "Envia Carga") {
        PassosEnviaCarga(AIdAPI);
        return;
    }
    if (layout == "X" && acao == "Processa Retorno") {
        obterRotas(AIdAPI, "obterRotas");
        return;
    }
    // True means the action was handled there; false lets it fall through to the refusal below.
    // The four X actions above return before reaching this point.
    if (layout == "X" && PassosRavex(acao, AIdAPI)) return;
    // Only P, T and X get the refusal: "T" with "Envia Pedido" ends in red with vErro raised,
    // while another layout returns without a message.
    if (layout != "P" && layout != "T" && layout != "X") return;
    vErro = true;
    exibirLog("Atenção, operação " + acao + " não disponível para o sistema de monitoramento " + layout + ".",
              ui::clRed);
}
