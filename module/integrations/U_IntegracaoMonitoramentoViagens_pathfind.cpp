// The Pathfind operations of the trip-monitoring screen: the loading
// confirmation, the release request, its query and its revert.
#include <nlohmann/json.hpp>

#include "core/errors.h"
#include "framework/ConsultaModulo.h"
#include "integrations/CamposConsulta.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"

namespace {

using Tela = TF_IntegracaoMonitoramentoViagens;
using Desfecho = Tela::Desfecho;
using nlohmann::ordered_json;

// The methods below bind STATUS to 1 once the loading is confirmed, 2 once the release is
// requested, 3 once it is done and 0 after a revert. Resolve picks its step from a field of the
// same name, so these numbers must stay in line with the dispatcher.
constexpr const char* kStatusRomaneio =
    "UPDATE VELTA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = :STATUS WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO";

// The member "status" at the top level of the reply; raises when the reply is
// not an object or lacks it.
std::string statusDoTopo(const std::string& texto) {
    // The false argument turns parse exceptions off: broken JSON comes back as discarded and ends
    // in the same exception as a missing or non-text status.
    const auto j = ordered_json::parse(texto, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("status") || !j["status"].is_string())
        throw core::Exception("A resposta não tem status.");
    return j["status"].get<std::string>();
}

// The load's route; "0" while no load is read.
std::string rotaDoRomaneio(const db::Query* q) {
    if (!q->active() || q->isEmpty()) return "0";
    return campos_consulta::texto(*q, "ROTA_MONITORAMENTO_ID");
}

} // namespace

bool TF_IntegracaoMonitoramentoViagens::ConfirmarCarregamento(double AIdAPI, const std::string& ARecurso) {
    const std::string romaneio = TextoRomaneio();
    // The route of the current row and every point from it to the last row.
    db::Query* q = Q_ValidaRotaMonitoramentoPOI;
    ordered_json item = ordered_json::object();
    // Taken before the loop, which moves the cursor past the last row and leaves no current row to
    // read the route from.
    item["idRoute"] = q->fieldByName("ROTA_MONITORAMENTO_ID").asString();
    item["pois"] = ordered_json::array();
    // Starts at the current row without rewinding and leaves the query at its end. Points go in as
    // text, so route 12 with points 7 and 9 gives {"idRoute":"12","pois":["7","9"]}.
    for (; !q->eof(); q->next()) item["pois"].push_back(q->fieldByName("ROTA_MONITORAMENTO_POI").asString());
    Chamada c;
    c.linhaInicial = "Enviando Carregamento dos Pedidos";
    // The brackets make the body an array holding this single route.
    c.corpo = "[" + item.dump() + "]";
    c.pendente = "Confirmação de Careregamento Pendente";
    c.linhaFalha = "Atenção! Falha na Confirmação do Carregamento de Pedidos - ";
    c.linhaFalhaFim = ", verique no console de integração";
    // Captures by reference, so it is valid only while this method runs; ExecutaRecurso has to be
    // done with it before returning. Any code but 200 is a failure, 201 and 204 included.
    c.avalia = [&](int status, const std::string&) {
        if (status != 200) return Desfecho{.tipo = Desfecho::Falha};
        return Desfecho{.tipo = Desfecho::Sucesso,
                        .linha = "Carregamento de Pedidos confirmado",
                        .atualizacao = kStatusRomaneio,
                        .valores = {{"STATUS", core::Variant(1)}, {"ROMANEIO", core::Variant(vSequencialRomaneio)}},
                        .identificador = "Confirmação de Careregamento Concluído",
                        .chave = romaneio};
    };
    return ExecutaRecurso("ConfirmarCarregamento", AIdAPI, ARecurso, c);
}

bool TF_IntegracaoMonitoramentoViagens::LiberarViagem(double AIdAPI, const std::string& ARecurso) {
    const std::string romaneio = TextoRomaneio();
    Chamada c;
    c.linhaInicial = "Enviando Liberação de Viagem";
    // The route replaces :idRoute in the address; with no load read, "0" goes in its place.
    c.marcadores = {{":idRoute", rotaDoRomaneio(Q_Romaneio)}};
    c.corpo = "{}";
    c.requisicaoEhEndereco = true;
    c.prefixoFalha = "Apenas url: ";
    c.pendente = "Liberação de Viagem Pendente";
    c.linhaFalha = "Atenção! Falha na Liberação da Viagem - ";
    c.avalia = [&](int status, const std::string&) {
        // 202 means accepted but not finished, which is why the load gets status 2 here and
        // reaches 3 only through ConsultarLiberacaoViagem. Even a 200 counts as a failure.
        if (status != 202) return Desfecho{.tipo = Desfecho::Falha};
        return Desfecho{.tipo = Desfecho::Sucesso,
                        .linha = "Liberação de Viagem enviada, utilize o botão Resolve para verificar se a Viagem foi "
                                 "Liberada pelo sistema de monitoramento",
                        .cor = ui::clHighlight,
                        .atualizacao = kStatusRomaneio,
                        .valores = {{"STATUS", core::Variant(2)}, {"ROMANEIO", core::Variant(vSequencialRomaneio)}},
                        .identificador = "Liberação de Viagem Concluído",
                        .chave = romaneio};
    };
    return ExecutaRecurso("LiberarViagem", AIdAPI, ARecurso, c);
}

bool TF_IntegracaoMonitoramentoViagens::ConsultarLiberacaoViagem(double AIdAPI, const std::string& ARecurso) {
    const std::string romaneio = TextoRomaneio();
    Chamada c;
    c.linhaInicial = "Consultando Liberação de Viagem";
    c.marcadores = {{":idRoute", rotaDoRomaneio(Q_Romaneio)}};
    c.requisicaoEhEndereco = true;
    c.prefixoFalha = "Apenas url: ";
    c.pendente = "Processo de Liberação de Viagem Pendente";
    c.linhaFalha = "Atenção! Falha na Liberação da Viagem - ";
    // The HTTP code is ignored and the reply's own status decides. A reply without one raises out
    // of this lambda instead of giving a Desfecho.
    c.avalia = [&](int, const std::string& texto) {
        // Anything but "DONE" is a warning that carries no update, so the load can stay at 2 and a
        // later Resolve asks again.
        if (statusDoTopo(texto) != "DONE")
            return Desfecho{.tipo = Desfecho::Aviso,
                            .linha = "Processo de Liberação Viagem pendente no Pathfind",
                            .cor = ui::clHighlight,
                            .registra = false};
        return Desfecho{.tipo = Desfecho::Sucesso,
                        .linha = "Processo de Liberação de Viagem Concluído",
                        .atualizacao = kStatusRomaneio,
                        .valores = {{"STATUS", core::Variant(3)}, {"ROMANEIO", core::Variant(vSequencialRomaneio)}},
                        .identificador = "Processo de Liberação de Viagem Concluído",
                        .chave = romaneio};
    };
    return ExecutaRecurso("ConsultarLiberacaoViagem", AIdAPI, ARecurso, c);
}

// Unlike the other three operations, this one does not go through ExecutaRecurso: it checks the
// resource, sends, updates the load and writes the log itself.
bool TF_IntegracaoMonitoramentoViagens::ReverterLiberacaoViagem(double AIdAPI, const std::string& ARecurso) {
    exibirLog("Cancelando Liberação de Viagem", ui::clBlack);
    AbreRecurso(AIdAPI, ARecurso);
    // A non-empty text is the reason the resource cannot be used. Abort is raised outside the try
    // below, so it leaves this method instead of becoming a false.
    if (const std::string pendente = ConfereRecurso(AIdAPI, ARecurso); !pendente.empty()) {
        Falhou(999, "ReverterLiberacaoViagem", "", pendente);
        throw core::Abort();
    }
    // Declared outside the try so the catch can show the reply; it is still empty when the failure
    // came before one arrived.
    std::string texto;
    try {
        const std::string url = monitoramento::ComMarcadores(Q_ParametrosIntegracao->fieldByName("RECURSO").asString(),
                                                             {{":idRoute", rotaDoRomaneio(Q_Romaneio)}});
        const net::Response r = Envia("POST", url, "{}", "application/json", false);
        texto = r.text;
        // The decision rests on the reply's text, not on the HTTP code. A reply with no readable
        // status raises and ends in the catch with false.
        if (statusDoTopo(texto) == "REVERTED") {
            vStatusCode = r.status;
            auto q = framework::ConsultaModulo(kStatusRomaneio);
            q->paramByName("STATUS").setAsInteger(0);
            q->paramByName("ROMANEIO").setAsFloat(vSequencialRomaneio);
            // Runs before the green line and the log entry, so if the update raises, neither is
            // written and the catch reports the failure.
            q->execSQL();
            exibirLog("Liberação de Viagem Cancelada", ui::clGreen);
            GravarLogIntegracao(ARecurso, 0, "Processo de Cancelamento da Liberação de Viagem Concluído", texto, url,
                                TextoRomaneio(), r.status, AIdAPI);
        } else {
            exibirLog("statuscode: " + std::to_string(r.status) + " error: " + SemSegredos(texto), ui::clRed);
        }
        // Reached on both branches: true says that a status could be read from the reply, not that
        // it was "REVERTED".
        return true;
    } catch (const std::exception&) {
        exibirLog("Atenção! Falha no Cancelamento da Liberação da Viagem - " + SemSegredos(texto), ui::clRed);
        return false;
    }
}
