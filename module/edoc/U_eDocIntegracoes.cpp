/*
 * Finds the loads behind the selected notes, filters them by state, hands the qualifying ones to
 * the logistics calls and writes each outcome to the screen's log. The three trip steps start from
 * romaneios(), which queries again on each call, and then apply their own filter; the traceability
 * step has its own query. Errors of a send are caught per load, so the next load still runs, while
 * an error of the list query leaves the step. The two binding functions attach these steps to
 * hooks that keep a pointer to the form, so the form must outlive them.
 */
#include "edoc/U_eDocIntegracoes.h"

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/format.h"
#include "edoc/U_eDoc.h"
#include "edoc/U_eDocFinanceiro.h"
#include "edoc/U_eDoc_operacoes.h"
#include "framework/Construcao.h"
#include "framework/ConsultaModulo.h"
#include "integrations/IntegracoesLogistica.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "ui/dialogs.h"

namespace EDocIntegracoes {

namespace {

// The loads of the selected notes with their switches and states.
constexpr const char* kRomaneiosSelecionados =
    "SELECT DISTINCT R.SEQUENCIAL_ROMANEIO, R.CODIGO_EMPRESA, "
    "       NVL(T.UTILIZA_SISTEMA_MONITORAMENTO, 0) UTILIZA_SISTEMA_MONITORAMENTO, "
    "       NVL(PA.UTILIZA_MONITORAMENTO_VIAGEM, 0) UTILIZA_MONITORAMENTO_VIAGEM, "
    "       (SELECT COUNT(*) FROM VELTA_VEN.PEDIDO P2 JOIN VELTA_MAT.NOTA_SAIDA N2 "
    "          ON N2.SEQUENCIAL_PEDIDO = P2.SEQUENCIAL_PEDIDO "
    "         WHERE P2.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO AND N2.SITUACAO = 'G') POSSUI_NOTA_PENDENTES, "
    "       (SELECT COUNT(*) FROM VELTA_VEN.PEDIDO P2 JOIN VELTA_MAT.NOTA_SAIDA N2 "
    "          ON N2.SEQUENCIAL_PEDIDO = P2.SEQUENCIAL_PEDIDO "
    "         WHERE P2.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO AND N2.SITUACAO = 'I') POSSUI_NOTA_APROVADAS, "
    "       NVL(R.STATUS_MONITORAMENTO, 'P') STATUS_MONITORAMENTO, R.PROTOCOLO_ENVIO_MONI, "
    "       PA.LAYOUT_INTEGRACAO "
    "  FROM VELTA_NFE.NOTA_FISCAL NF "
    "  JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NF.SEQUENCIAL_PEDIDO "
    "  JOIN VELTA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO "
    "  LEFT JOIN VELTA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA "
    "  LEFT JOIN VELTA_VEN.PARAMETROS PA ON PA.CODIGO_EMPRESA = R.CODIGO_EMPRESA "
    " WHERE NF.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 1) "
    " ORDER BY R.SEQUENCIAL_ROMANEIO";

// The client flag and the note's state 'I' are tested on the order of a selected note, so one
// qualifying order is enough to bring in its whole load. DISTINCT then folds several such orders
// into one row, which keeps a load from being exported twice in a run.
constexpr const char* kRomaneiosRastreabilidade =
    "SELECT DISTINCT R.SEQUENCIAL_ROMANEIO, R.CODIGO_EMPRESA "
    "  FROM VELTA_NFE.NOTA_FISCAL NF "
    "  JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NF.SEQUENCIAL_PEDIDO "
    "  JOIN VELTA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO "
    "  JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE "
    "  JOIN VELTA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
    " WHERE NF.ID_NOTA_FISCAL IN (SELECT I.NUMERO FROM VELTA.CLAUSULA_IN I WHERE I.CHAVE = 1) "
    "   AND NVL(C.ATIVO_SAFE_TRACE, 0) = 1 AND NS.SITUACAO = 'I' "
    " ORDER BY R.SEQUENCIAL_ROMANEIO";

// One load with what the filters need. The counts pendentes (notes in 'G') and aprovadas (notes in
// 'I') cover all orders of the load, not just the selected notes: with one note selected and
// another of the same load in 'G', pendentes is 1 and the load is held back. A missing status
// arrives as "P", and a missing carrier or parameter row leaves the switches at 0.
struct Romaneio {
    double numero = 0;
    int empresa = 0;
    int sistema = 0, viagem = 0, pendentes = 0, aprovadas = 0;
    std::string status;
    int protocolo = 0;
    std::string layout;
};

// Reads the whole list before the caller sends anything, so the loops work on a snapshot and a
// status changed by one send does not alter the rest of the run. A later step calls this again and
// sees the new states.
std::vector<Romaneio> romaneios() {
    auto q = framework::ConsultaModulo(kRomaneiosSelecionados, "Q_RomaneioEnvioXMLMonitoramento");
    q->open();
    std::vector<Romaneio> r;
    for (; !q->eof(); q->next()) {
        Romaneio x;
        x.numero = q->fieldByName("SEQUENCIAL_ROMANEIO").asFloat();
        x.empresa = q->fieldByName("CODIGO_EMPRESA").asInteger();
        x.sistema = q->fieldByName("UTILIZA_SISTEMA_MONITORAMENTO").asInteger();
        x.viagem = q->fieldByName("UTILIZA_MONITORAMENTO_VIAGEM").asInteger();
        x.pendentes = q->fieldByName("POSSUI_NOTA_PENDENTES").asInteger();
        x.aprovadas = q->fieldByName("POSSUI_NOTA_APROVADAS").asInteger();
        x.status = q->fieldByName("STATUS_MONITORAMENTO").asString();
        x.protocolo = q->fieldByName("PROTOCOLO_ENVIO_MONI").isNull() ? 0
                                                                       : q->fieldByName("PROTOCOLO_ENVIO_MONI").asInteger();
        x.layout = q->fieldByName("LAYOUT_INTEGRACAO").asString();
        r.push_back(x);
    }
    return r;
}

// The companies whose trips go to a REST provider (Pathfind, Trafegus, Ravex);
// the route service ("R") has a step of its own.
bool provedorRest(const std::string& layout) { return layout == "P" || layout == "T" || layout == "X"; }

void linha(TF_eDoc& tela, const std::string& texto, ui::Color cor) {
    logistica::AdicionarLinhaLog(*tela.RichProgresso, texto, cor);
}

std::string numero(double n) { return core::floatToStr(n); }

// While the REST send runs, the trip screen's lines go to this screen's log
// when it is visible.
struct LogNaTela {
    // The callback is global and holds a reference to the form, so it must not stay registered
    // after the send. Returning false tells the trip code that the line was not shown here; with a
    // hidden form those lines come back in the send's reply instead.
    explicit LogNaTela(TF_eDoc& tela) {
        monitoramento::DefineLogEDoc([&tela](const std::string& texto, ui::Color cor) {
            if (!tela.visible()) return false;
            tela.exibirLog(texto, cor);
            return true;
        });
    }
    // Clears the callback rather than restoring an earlier one, so two of these objects must not
    // be nested.
    ~LogNaTela() { monitoramento::DefineLogEDoc({}); }
};

} // namespace

void exportarXmlViagem(TF_eDoc& tela) {
    for (const Romaneio& r : romaneios()) {
        // A load goes out only when its carrier uses the monitoring system, none of its notes is
        // in 'G' and its status is "P". A load already in "A" is skipped, so repeating the step
        // does not send it again.
        if (r.sistema != 1 || r.pendentes != 0 || r.status != "P") continue;
        try {
            linha(tela, "", ui::clBlack);
            linha(tela, "Iniciando o envio do XML da Viagem... Romaneio: " + numero(r.numero), ui::clBlack);
            const logistica::RespostaRota resposta = logistica::EnviarViagemMonitoramento(true, r.numero, r.empresa);
            // Any status from 1 up counts as success: a reply of 123 is logged in green, 0 or a
            // negative value as an error.
            if (resposta.status < 1) {
                linha(tela, "Erro: " + resposta.mensagem, ui::clRed);
            } else {
                linha(tela, "Envio do XML Concluído!", ui::clGreen);
                linha(tela, resposta.mensagem, ui::clGreen);
            }
        } catch (const std::exception& e) {
            linha(tela,
                  "Falha ao enviar o XML da Viagem Monitoramento do Romaneio: " + numero(r.numero) + ". Erro: " +
                      e.what(),
                  ui::clRed);
        }
    }
}

void cancelarExportacaoViagem(TF_eDoc& tela) {
    for (const Romaneio& r : romaneios()) {
        // Takes loads in "A" or "M", and only once no note of the load is left in 'I' or 'G'. If
        // two of three notes are cancelled and the third is still 'I', aprovadas is 1 and the trip
        // stays.
        if (r.sistema != 1 || r.pendentes != 0 || (r.status != "A" && r.status != "M") || r.aprovadas != 0) continue;
        try {
            linha(tela, "", ui::clBlack);
            linha(tela, "Iniciando o cancelamento da Integração da Viagem...", ui::clBlack);
            const logistica::RespostaRota resposta =
                logistica::CancelarViagemMonitoramento(r.protocolo, numero(r.numero), true, r.empresa);
            if (resposta.status < 1) {
                linha(tela, "Erro: " + resposta.mensagem, ui::clRed);
            } else {
                linha(tela, "Integração Viagem Cancelada! " + resposta.mensagem, ui::clGreen);
                linha(tela, resposta.mensagem, ui::clGreen);
            }
        } catch (const std::exception& e) {
            linha(tela,
                  "Falha ao enviar o XML da Viagem Monitoramento do Romaneio: " + numero(r.numero) + ". Erro: " +
                      e.what(),
                  ui::clRed);
        }
    }
}

void exportarIntegracaoViagem(TF_eDoc& tela) {
    // Written before the filter, so this line appears even when no load qualifies.
    tela.exibirLog("Iniciando Integração Trafegus", ui::clBlack);
    for (const Romaneio& r : romaneios()) {
        // Unlike the XML export, this step also takes status "0". The layout test is needed
        // because a load of the route service can still be in "P" here and would otherwise go to a
        // REST provider.
        if (r.viagem != 1 || r.pendentes != 0 || (r.status != "P" && r.status != "0") || !provedorRest(r.layout))
            continue;
        try {
            tela.exibirLog("", ui::clBlack);
            // Lives inside the try block, so it is destroyed, and the callback cleared, before the
            // catch block below writes its line.
            LogNaTela log(tela);
            const logistica::ResultadoViagem resultado = logistica::ExportarViagemProvedor(&tela, r.empresa, r.numero);
            if (resultado.faturada) {
                tela.exibirLog("Envio da Integração da Viagem Concluída!", ui::clGreen);
                tela.exibirLog(resultado.retorno, ui::clGreen);
            } else {
                tela.exibirLog("Erro: " + resultado.retorno, ui::clRed);
            }
        } catch (const std::exception& e) {
            tela.exibirLog("Falha ao enviar o integração da Viagem Monitoramento do Romaneio: " + numero(r.numero) +
                               ". Erro: " + e.what(),
                           ui::clRed);
        }
    }
}

void exportarRastreabilidade(TF_eDoc& tela) {
    auto q = framework::ConsultaModulo(kRomaneiosRastreabilidade, "Q_RomaneioXMLSafeTrace");
    q->open();
    // A failing list does not stop the next ones; the failures of one send are
    // reported together in one red line.
    std::vector<std::string> falhas;
    for (; !q->eof(); q->next()) {
        // Read outside the try block so that the catch block can name the load.
        const double n = q->fieldByName("SEQUENCIAL_ROMANEIO").asFloat();
        try {
            logistica::AdicionarLinhaLogRastreabilidade(*tela.RichProgresso, "", ui::clBlack);
            logistica::AdicionarLinhaLogRastreabilidade(
                *tela.RichProgresso, "Iniciando o envio do XML da Safe Trace... Romaneio: " + numero(n), ui::clBlack);
            logistica::EnviarIntegracaoSafeTrace(1, n, q->fieldByName("CODIGO_EMPRESA").asFloat());
            logistica::AdicionarLinhaLogRastreabilidade(*tela.RichProgresso, "Envio do XML Concluído!", ui::clGreen);
        } catch (const std::exception& e) {
            falhas.push_back("Romaneio " + numero(n) + ": " + e.what());
        }
    }
    if (falhas.empty()) return;
    std::string texto = "Falha no envio da rastreabilidade. ";
    // The separator goes before every entry but the first: two failures give "Romaneio 900: x;
    // Romaneio 901: y".
    for (std::size_t i = 0; i < falhas.size(); ++i) texto += (i ? "; " : "") + falhas[i];
    logistica::AdicionarLinhaLogRastreabilidade(*tela.RichProgresso, texto, ui::clRed);
}

void BtnMonitoramentoClick(TF_eDoc& tela) {
    // The handler can also be called directly, so it checks the button itself; a missing or
    // disabled button ends it before the question is asked.
    if (!tela.BtnMonitoramento || !tela.BtnMonitoramento->effectiveEnabled()) return;
    if (ui::messageDlg("Confirma o envio do XML Viagem para Monitoramento?", ui::MsgDlgType::Confirmation,
                       ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No) != ui::mrYes)
        return;
    exportarXmlViagem(tela);
}

void ligarIntegracoes(TF_eDoc& tela, EDocEnvio::Ganchos& ganchos) {
    TF_eDoc* t = &tela;
    // Before the batch: the financing pre-authorisation (a failure stops the
    // send) and the card check; after it: billing, slips and card capture.
    ganchos.antesDoLote = [t](db::DataSet&) {
        // If this call throws, the card check after it does not run either.
        EDocFinanceiro::validarPreAutorizacaoSupplierPay(*t);
        EDocFinanceiro::consultarPagamentosCartao(*t);
    };
    ganchos.depoisDoLote = [t](db::DataSet&) {
        EDocFinanceiro::enviarFaturamentoSupplierPay(*t);
        EDocFinanceiro::solicitarBoletosSupplierPay(*t);
        EDocFinanceiro::capturarTransacoesCartao(*t);
    };
    ganchos.exportarViagem = [t](db::DataSet&) { exportarXmlViagem(*t); };
    ganchos.exportarRastreabilidade = [t](db::DataSet&) { exportarRastreabilidade(*t); };
    // This hook sends trips to the REST provider, whatever its name suggests. Like the two above
    // it ignores the dataset it receives; the loads come from the ids in VELTA.CLAUSULA_IN, which
    // must be filled beforehand.
    ganchos.verificarLogMonitoramento = [t](db::DataSet&) { exportarIntegracaoViagem(*t); };
    if (tela.BtnMonitoramento) tela.BtnMonitoramento->OnClick = [t](ui::Component*) { BtnMonitoramentoClick(*t); };
}

void ligarOperacoesIntegracoes(TF_eDoc& tela, EDocOperacoes::OperacoesNFe& operacoes) {
    TF_eDoc* t = &tela;
    // A reference, so the assignments below change the hooks of operacoes itself; the lambdas
    // capture only the form pointer.
    EDocOperacoes::Ganchos& g = operacoes.ganchos;
    g.aposResolver = [t](db::DataSet&) {
        EDocFinanceiro::enviarFaturamentoSupplierPay(*t);
        EDocFinanceiro::solicitarBoletosSupplierPay(*t);
        EDocFinanceiro::capturarTransacoesCartao(*t);
    };
    // Works on the one note whose id is passed, while the trip hook below goes over the loads of
    // the whole selection.
    g.cancelamentoIntegracao = [t](int id_nota) { EDocFinanceiro::cancelarFaturamentoSupplierPay(*t, id_nota); };
    g.cancelamentoViagem = [t](db::DataSet&) { cancelarExportacaoViagem(*t); };
}

} // namespace EDocIntegracoes
