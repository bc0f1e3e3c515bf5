// The Trafegus operations of the trip-monitoring screen: the lookups and
// registrations of vehicle, driver, assistant and carrier, the trip status
// change and cancellation, and the three update operations.
#include <nlohmann/json.hpp>

#include "core/errors.h"
#include "framework/ConsultaModulo.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "integrations/U_IntegracaoMonitoramentoViagens_sql.h"

namespace {

using Tela = TF_IntegracaoMonitoramentoViagens;
using Desfecho = Tela::Desfecho;
using nlohmann::ordered_json;

// Reads the current row only and never moves the cursor. A closed or empty query gives an empty
// string instead of raising, so the request bodies below can be built before anything confirms
// that a row exists.
std::string campo(const db::Query* q, const char* nome) {
    if (!q->active() || q->isEmpty()) return {};
    return q->fieldByName(nome).asString();
}

// The reply as an object; a reply that is not one raises.
ordered_json objeto(const std::string& texto) {
    // The false argument turns off the parser's exceptions, so malformed text comes back as a
    // discarded value and ends in the same core::Exception as valid JSON of another kind, such as
    // [] or 5.
    auto j = ordered_json::parse(texto, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw core::Exception("A resposta não é um objeto JSON.");
    return j;
}

// A member read at the top level of the reply; absent or not a scalar raises.
std::string topo(const std::string& texto, const char* membro) {
    const ordered_json j = objeto(texto);
    // The contains test must come first: j is const, and operator[] on a const object is undefined
    // for a missing key. An empty string passes all three tests, so callers can still receive ""
    // from here.
    if (!j.contains(membro) || j[membro].is_null() || j[membro].is_structured())
        throw core::Exception(std::string("A resposta não tem ") + membro + ".");
    // A string is taken with get because dump would keep its quotes: "57" gives 57 with get, but
    // "57" with the quotes under dump. A number such as 57 has no string form and goes through
    // dump.
    return j[membro].is_string() ? j[membro].get<std::string>() : j[membro].dump();
}

// Closes the query before binding, so the open runs again with the trip now selected instead of
// keeping the rows of an earlier one. The query stays open afterwards, which is what campo needs.
void abre(db::Query* q, int empresa, double romaneio) {
    q->close();
    q->paramByName("CODIGO_EMPRESA").setAsInteger(empresa);
    q->paramByName("SEQUENCIAL_ROMANEIO").setAsFloat(romaneio);
    q->open();
}

// The placeholder names are part of the contract: the pairs put in valores must be called ID and
// ENTIDADE. Driver and assistant share this statement, so both codes land in the same column, told
// apart by ID_ENTIDADE.
constexpr const char* kAtualizaFuncionario =
    "UPDATE VELTA_RH.FUNCIONARIO SET ID_MOTORISTA_TRAFEGUS = :ID WHERE ID_ENTIDADE = :ENTIDADE";
// The same update with its key named :CHAVE, because BuscaTrafegus binds ID and CHAVE whatever the
// table is.
constexpr const char* kFuncionarioPorChave =
    "UPDATE VELTA_RH.FUNCIONARIO SET ID_MOTORISTA_TRAFEGUS = :ID WHERE ID_ENTIDADE = :CHAVE";
constexpr const char* kAtualizaEquipamento =
    "UPDATE VELTA_FRO.EQUIPAMENTO SET ID_INTEGRACAO_TRAFEGUS = :ID WHERE CODIGO_EQUIPAMENTO = :EQUIPAMENTO";
// The statuses written here are local and differ from the ones sent to the provider:
// AtualizarViagem sends 1 and stores 2, CancelarViagem sends 2 and stores 3.
constexpr const char* kStatusRomaneio =
    "UPDATE VELTA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = :STATUS WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO";

// An empty code is bound as a default Variant, not as empty text. The case arises when the code is
// searched for anywhere in the reply and not found, or when the member holds "".
core::Variant idOuNulo(const std::string& id) { return id.empty() ? core::Variant() : core::Variant(id); }

// A registration the provider accepted: its code goes into the row the
// statement names.
void aceito(Desfecho& d, const char* comando, std::vector<std::pair<std::string, core::Variant>> valores,
            const std::string& codigo, const char* linha) {
    d.tipo = Desfecho::Sucesso;
    // The statement and its values are only stored in the outcome; no SQL runs here. The names in
    // valores must match the placeholders of comando.
    d.atualizacao = comando;
    d.valores = std::move(valores);
    d.idProvedor = codigo;
    d.linha = linha;
}

// A registration the provider refused: its error in red, logged as 999.
void recusado(Desfecho& d, const std::string& erro) {
    // vErro is not touched here, since this helper sees only the outcome; a registration that must
    // raise that flag does it next to its call.
    d.tipo = Desfecho::Aviso;
    d.linha = "Falha! " + erro;
    d.cor = ui::clRed;
    d.statusLog = 999;
}

// One of the updates of a registered driver, assistant or vehicle: on a 200
// reply the provider's code (at the top of the reply, where a missing one
// raises, or anywhere in it) goes into the row `parametroChave` names.
struct Atualizacao {
    std::string sufixo, corpo, pendente, linhaFalha, linhaLog;
    // The member that holds the code differs by operation: the assistant's update reads
    // codigo_embarcador, the other two read codigo.
    const char* membroCodigo = "codigo";
    bool codigoNoTopo = false;
    const char* comando = nullptr;
    // Works as a pair with valorChave: this is the placeholder name inside comando, such as
    // ENTIDADE, and valorChave is what gets bound to it. Both pointers start null, so each caller
    // has to fill them.
    const char* parametroChave = nullptr;
    std::string valorChave, identificador, chave;
};

// Turns the description into a Chamada and lets ExecutaRecurso drive the request. The lambda holds
// t and a by reference, and a is usually a temporary of the caller, so it must be evaluated before
// this function returns and never be kept for later.
bool atualiza(Tela& t, const char* operacao, double AIdAPI, const std::string& ARecurso, const Atualizacao& a) {
    Tela::Chamada c;
    c.sufixo = a.sufixo;
    c.corpo = a.corpo;
    c.pendente = a.pendente;
    c.linhaFalha = a.linhaFalha;
    c.avalia = [&](int status, const std::string& texto) {
        // Even 201 counts as not updated here, unlike the trip status calls, where 201 is the
        // success. The outcome then carries no statement, so the stored code stays as it was.
        if (status != 200) return Desfecho{.tipo = Desfecho::Aviso, .registra = false};
        // Shown before the code is read, so the line appears even when topo raises right after it.
        t.exibirLog(a.linhaLog, ui::clBlack);
        const std::string codigo =
            a.codigoNoTopo ? topo(texto, a.membroCodigo) : Tela::getCamposJsonString(texto, a.membroCodigo);
        // Designated initializers must follow the declaration order of Desfecho, so a new member
        // has to be placed accordingly.
        return Desfecho{.tipo = Desfecho::Sucesso,
                        .atualizacao = a.comando,
                        .valores = {{"ID", idOuNulo(codigo)}, {a.parametroChave, core::Variant(a.valorChave)}},
                        .identificador = a.identificador,
                        .chave = a.chave,
                        .operacaoLog = 1,
                        .idProvedor = codigo};
    };
    return t.ExecutaRecurso(operacao, AIdAPI, ARecurso, c);
}

} // namespace

// ---- the carrier ---------------------------------------------------------------

bool TF_IntegracaoMonitoramentoViagens::BuscarTransportador(double AIdAPI, const std::string& ARecurso) {
    const std::string romaneio = TextoRomaneio();
    // Shared by the three lambdas below: aposConsulta fills it, then sufixoTardio and avalia read
    // it. It is still empty while the Chamada is being built.
    std::string documento;
    Chamada c;
    c.linhaInicial = "Buscando Transportador";
    // Opens the query that EnviarTransportador also reads, so the lookup and a registration that
    // follows it work on the same carrier row.
    c.aposConsulta = [&] {
        abre(Q_InserirViagemTrafegus, vCodigoEmpresa, vSequencialRomaneio);
        documento = campo(Q_InserirViagemTrafegus, "DOCUMENTO_TRANSPORTADOR");
    };
    // A function instead of a plain suffix, because the document is known only once aposConsulta
    // has run; a value copied here would be empty.
    c.sufixoTardio = [&] { return documento; };
    c.textoRequisicao = "{}";
    c.pendente = "BuscarTransportador Romaneio: " + romaneio;
    c.linhaFalha = "Atenção! Falha na Busca do Transportador - ";
    c.avalia = [&, AIdAPI, ARecurso](int status, const std::string& texto) {
        // The address is rebuilt from the RECURSO field so the log entry shows where the request
        // went. This happens before the branch below, which may start a second request of its own.
        const std::string endereco =
            monitoramento::ComSufixo(Q_ParametrosIntegracao->fieldByName("RECURSO").asString(), documento);
        GravarLogIntegracao(ARecurso, 2, "BuscarTransportador Romaneio: " + romaneio, texto, endereco, documento,
                            status, AIdAPI);
        // The HTTP status takes no part in this decision: a non-empty codigo anywhere in the reply
        // means found, and anything else leads to a registration.
        if (!getCamposJsonString(texto, "codigo").empty()) {
            exibirLog("Transportador encontrado", ui::clGreen);
        } else {
            exibirLog("Transportador não encontrado, iniciando inclusão do transportador", ui::clGreen);
            // The registration runs nested inside the evaluation of the lookup. Its result is not
            // used here; a refusal shows through vErro, which EnviarTransportador sets.
            EnviarTransportador(AIdAPI, "EnviarTransportador");
        }
        // The same outcome closes both branches. No local row receives a carrier code, and the log
        // entry was already written above.
        return Desfecho{.tipo = Desfecho::Aviso, .registra = false};
    };
    return ExecutaRecurso("BuscarTransportador", AIdAPI, ARecurso, c);
}

bool TF_IntegracaoMonitoramentoViagens::EnviarTransportador(double AIdAPI, const std::string& ARecurso) {
    const std::string romaneio = TextoRomaneio();
    // Depends on Q_InserirViagemTrafegus being open on the trip, as BuscarTransportador or
    // AbreViagemTrafegus leaves it. Otherwise campo yields empty text and the body goes out with
    // blank fields.
    const std::string documento = campo(Q_InserirViagemTrafegus, "DOCUMENTO_TRANSPORTADOR");
    ordered_json item;
    item["documento_transportador"] = documento;
    item["tipo_pessoa"] = "pjur";
    item["nome"] = campo(Q_InserirViagemTrafegus, "RAZAO_SOCIAL");
    item["razao_social"] = campo(Q_InserirViagemTrafegus, "RAZAO_SOCIAL");
    Chamada c;
    c.linhaInicial = "Enviando Transportador";
    // The inner pair starts with a string, so the library builds an object from it, and the array
    // call wraps the single item: {"transportador":[{...}]}. The ordered type keeps the members in
    // the order they were assigned.
    c.corpo = ordered_json{{"transportador", ordered_json::array({item})}}.dump();
    c.pendente = "EnviarTransportador Romaneio: " + romaneio;
    c.linhaFalha = "Atenção! Falha no Envio do Transportador - ";
    c.avalia = [&](int, const std::string& texto) {
        Desfecho d{.identificador = "EnviarTransportador Romaneio: " + romaneio, .chave = documento};
        // Acceptance is judged by the code alone, as the lambda ignores the status. Only a message
        // is set on success: the carrier has no statement to run, so aceito is not used.
        if (!getCamposJsonString(texto, "codigo_transportador").empty()) {
            d.tipo = Desfecho::Sucesso;
            d.linha = "Transportador enviado com sucesso!";
        } else {
            recusado(d, getCamposJsonString(texto, "error"));
            vErro = true;
        }
        return d;
    };
    return ExecutaRecurso("EnviarTransportador", AIdAPI, ARecurso, c);
}

// The refusal text of the driver and vehicle: the top-level "error" array as
// JSON text. A reply whose "error" is there but is no array, or that brings
// neither the code nor such an array, raises (the request-failure path).
static bool erroDoTopo(const std::string& texto, std::string& erro) {
    const ordered_json j = objeto(texto);
    // A false result leaves erro untouched, and the caller decides whether a reply without an
    // error is acceptable.
    if (!j.contains("error")) return false;
    if (!j["error"].is_array()) throw core::Exception("O membro error não é uma lista.");
    // The brackets and quotes stay in the text: {"error":["CPF inválido"]} is later shown as
    // Falha! ["CPF inválido"].
    erro = j["error"].dump();
    return true;
}

bool TF_IntegracaoMonitoramentoViagens::EnviarMotorista(double AIdAPI, const std::string& ARecurso) {
    const std::string romaneio = TextoRomaneio();
    // Read before the request and held by the lambda, so the code is stored for the driver who was
    // sent.
    const std::string entidade = campo(Q_Romaneio, "ID_ENTIDADE_MOTORISTA");
    ordered_json item;
    item["cpf_motorista"] = campo(Q_Romaneio, "CPF_CNPJ_MOTORISTA");
    item["nome"] = campo(Q_Romaneio, "NOME");
    Chamada c;
    c.linhaInicial = "Enviando Motorista";
    c.corpo = ordered_json{{"motorista", ordered_json::array({item})}}.dump();
    c.pendente = "EnviarMotorista Romaneio: " + romaneio;
    c.linhaFalha = "Atenção! Falha no Envio do Motorista - ";
    c.avalia = [&](int, const std::string& texto) {
        std::string erro;
        // Runs before the code is looked at, so a reply that is not an object, or whose error is
        // not an array, raises even if it also brings a code. When a code and an error array come
        // together, the code wins and the error is dropped.
        const bool temErro = erroDoTopo(texto, erro);
        const std::string codigo = getCamposJsonString(texto, "codigo_motorista");
        Desfecho d{.identificador = "EnviarMotorista Romaneio: " + romaneio, .chave = entidade};
        if (!codigo.empty()) {
            aceito(d, kAtualizaFuncionario, {{"ID", core::Variant(codigo)}, {"ENTIDADE", core::Variant(entidade)}},
                   codigo, "Motorista enviado com sucesso!");
        } else {
            // Without this a reply such as {} would be shown as a refusal with no reason; raising
            // sends it down the failure path instead.
            if (!temErro) throw core::Exception("Resposta sem código nem erro.");
            recusado(d, erro);
            vErro = true;
        }
        return d;
    };
    return ExecutaRecurso("EnviarMotorista", AIdAPI, ARecurso, c);
}

bool TF_IntegracaoMonitoramentoViagens::EnviarAjudante(double AIdAPI, const std::string& ARecurso) {
    const std::string romaneio = TextoRomaneio();
    // Takes the assistant from the current row of Q_BuscaAjudanteRomaneio, so one call registers
    // one assistant and the cursor must already stand on the right one.
    const std::string entidade = campo(Q_BuscaAjudanteRomaneio, "ID_ENTIDADE_ENTREGADOR");
    ordered_json item;
    item["cpf_ajudante"] = campo(Q_BuscaAjudanteRomaneio, "CPF_CNPJ_ENTREGADOR");
    item["nome"] = campo(Q_BuscaAjudanteRomaneio, "NOME_ENTREGADOR");
    Chamada c;
    c.linhaInicial = "Enviando ajudante";
    c.corpo = ordered_json{{"ajudante", ordered_json::array({item})}}.dump();
    c.pendente = "EnviarAjudante Romaneio: " + romaneio;
    c.linhaFalha = "Atenção! Falha no Envio do Ajudante - ";
    c.avalia = [&, AIdAPI, ARecurso](int status, const std::string& texto) {
        const std::string identificador = "EnviarAjudante Romaneio: " + romaneio;
        // Logs the reply before judging it, accepted or refused, together with the body that was
        // sent. That body is read from c through the reference capture.
        GravarLogIntegracao(ARecurso, 0, identificador, texto, c.corpo, entidade, status, AIdAPI);
        const std::string codigo = getCamposJsonString(texto, "codigo_embarcador");
        // registra starts off because this lambda writes its own log entry; a refusal switches it
        // on below, along with the 999 that recusado sets.
        Desfecho d{.registra = false, .identificador = identificador, .chave = entidade};
        if (!codigo.empty()) {
            aceito(d, kAtualizaFuncionario, {{"ID", core::Variant(codigo)}, {"ENTIDADE", core::Variant(entidade)}},
                   codigo, "Ajudante enviado com sucesso!");
        } else {
            // The reply is not checked for shape as in the driver's registration: one without a
            // code is treated as a refusal, with whatever text is found under error.
            recusado(d, getCamposJsonString(texto, "error"));
            d.registra = true;
        }
        return d;
    };
    return ExecutaRecurso("EnviarAjudante", AIdAPI, ARecurso, c);
}

bool TF_IntegracaoMonitoramentoViagens::EnviarVeiculoTrafegus(double AIdAPI, const std::string& ARecurso) {
    const std::string romaneio = TextoRomaneio();
    const std::string placa = campo(Q_Romaneio, "PLACA_VEICULO");
    // The plate identifies the vehicle to the provider, while this code identifies the local
    // EQUIPAMENTO row that receives the provider's code.
    const std::string veiculo = campo(Q_Romaneio, "CODIGO_VEICULO");
    ordered_json item;
    item["placa"] = placa;
    item["tipo_veiculo"] = campo(Q_Romaneio, "TIPO_RODADO");
    Chamada c;
    c.linhaInicial = "Enviando veículo";
    c.corpo = ordered_json{{"veiculo", ordered_json::array({item})}}.dump();
    c.pendente = "EnviarVeiculo Placa: " + placa;
    c.linhaFalha = "Atenção! Falha no Envio de Veículo - ";
    c.avalia = [&](int, const std::string& texto) {
        std::string erro;
        // Same order as in EnviarMotorista: the shape of the reply is checked first, then the code
        // decides, and a reply with neither code nor error raises.
        const bool temErro = erroDoTopo(texto, erro);
        const std::string codigo = getCamposJsonString(texto, "codigo_veiculo");
        Desfecho d{.identificador = "EnviarVeiculo Placa: " + placa};
        if (!codigo.empty()) {
            aceito(d, kAtualizaEquipamento, {{"ID", core::Variant(codigo)}, {"EQUIPAMENTO", core::Variant(veiculo)}},
                   codigo, "Veículo enviado com sucesso!");
            d.chave = romaneio;
        } else {
            if (!temErro) throw core::Exception("Resposta sem código nem erro.");
            recusado(d, erro);
            // The key has two forms: for a trip whose text is 123, an accepted vehicle is recorded
            // under 123 and a refused one under Romaneio: 123. Searches by key have to allow for
            // both.
            d.chave = "Romaneio: " + romaneio;
            vErro = true;
        }
        return d;
    };
    return ExecutaRecurso("EnviarVeiculoTrafegus", AIdAPI, ARecurso, c);
}

// ---- the trip ------------------------------------------------------------------

bool TF_IntegracaoMonitoramentoViagens::AtualizarViagem(double AIdAPI, const std::string& ARecurso) {
    const std::string romaneio = TextoRomaneio();
    Chamada c;
    c.linhaInicial = "Efetivando Viagem";
    // Reloads the trip before the address is completed, because ID_VIAGEM_TRAFEGUS may have been
    // stored after Q_Romaneio was last opened.
    c.aposConsulta = [this] { abre(Q_Romaneio, vCodigoEmpresa, vSequencialRomaneio); };
    c.corpo = R"( {"status_viagem":{"id_novo_status":1}})";
    c.pendente = "Efetivando viagem Pendente";
    c.linhaFalha = "Atenção! Falha na efetivação da viagem - ";
    c.linhaFalhaFim = ", verique no console de integração";
    // Evaluated late for the same reason: the :id_viagem marker must be filled from the row that
    // aposConsulta has just loaded, not from the one open when the Chamada is built.
    c.marcadoresTardios = [this] {
        return std::vector<std::pair<std::string, std::string>>{{":id_viagem", campo(Q_Romaneio, "ID_VIAGEM_TRAFEGUS")}};
    };
    c.avalia = [&](int status, const std::string& texto) {
        Desfecho d{.identificador = "Efetivando viagem", .chave = romaneio};
        // Only 201 confirms the trip. Any other status, 200 included, leaves the local status
        // alone and shows the reply in red.
        if (status == 201) {
            d.tipo = Desfecho::Sucesso;
            d.atualizacao = kStatusRomaneio;
            d.valores = {{"STATUS", core::Variant(2)}, {"ROMANEIO", core::Variant(vSequencialRomaneio)}};
            d.linha = "Viagem Efetivada com sucesso!";
        } else {
            d.tipo = Desfecho::Aviso;
            d.linha = texto;
            d.cor = ui::clRed;
        }
        return d;
    };
    return ExecutaRecurso("AtualizarViagem", AIdAPI, ARecurso, c);
}

// The three updates nothing calls: only 200 counts.
bool TF_IntegracaoMonitoramentoViagens::AtualizarMotorista(double AIdAPI, const std::string& ARecurso) {
    const std::string romaneio = TextoRomaneio();
    const std::string entidade = campo(Q_Romaneio, "ID_ENTIDADE_MOTORISTA");
    // The address ends in the driver's code already stored, and the code in the reply is written
    // back to the same row. A reply without codigo at the top raises instead of overwriting it.
    return atualiza(*this, "AtualizarMotorista", AIdAPI, ARecurso,
                    {.sufixo = campo(Q_Romaneio, "ID_MOTORISTA_TRAFEGUS"),
                     .corpo = ordered_json{{"cpf_motorista", campo(Q_Romaneio, "CPF_CNPJ_MOTORISTA")},
                                           {"nome", campo(Q_Romaneio, "NOME")}}
                                  .dump(),
                     .pendente = romaneio,
                     .linhaFalha = "Atenção! Falha na Atualização do Motorista - ",
                     .linhaLog = "Atualizando motorista",
                     .membroCodigo = "codigo",
                     .codigoNoTopo = true,
                     .comando = kAtualizaFuncionario,
                     .parametroChave = "ENTIDADE",
                     .valorChave = entidade,
                     .identificador = romaneio,
                     .chave = entidade});
}

bool TF_IntegracaoMonitoramentoViagens::AtualizarAjudante(double AIdAPI, const std::string& ARecurso) {
    const std::string romaneio = TextoRomaneio();
    const std::string entidade = campo(Q_BuscaAjudanteRomaneio, "ID_ENTIDADE_ENTREGADOR");
    const std::string cpf = campo(Q_BuscaAjudanteRomaneio, "CPF_CNPJ_ENTREGADOR");
    // The address carries the CPF here, not a stored provider code as in the driver's update, and
    // the new code is expected under codigo_embarcador at the top of the reply.
    return atualiza(*this, "AtualizarAjudante", AIdAPI, ARecurso,
                    {.sufixo = cpf,
                     // The assistant's own name (the driver's would describe someone else).
                     .corpo = ordered_json{{"cpf_ajudante", cpf},
                                           {"nome", campo(Q_BuscaAjudanteRomaneio, "NOME_ENTREGADOR")}}
                                  .dump(),
                     .pendente = romaneio,
                     .linhaFalha = "Atenção! Falha na Atualização do Ajudante - ",
                     .linhaLog = "Atualizando motorista",
                     .membroCodigo = "codigo_embarcador",
                     .codigoNoTopo = true,
                     .comando = kAtualizaFuncionario,
                     .parametroChave = "ENTIDADE",
                     .valorChave = entidade,
                     .identificador = romaneio,
                     .chave = entidade});
}

bool TF_IntegracaoMonitoramentoViagens::AtualizarVeiculo(double AIdAPI, const std::string& ARecurso) {
    const std::string romaneio = TextoRomaneio();
    const std::string placa = campo(Q_Romaneio, "PLACA_VEICULO");
    // The code is searched for anywhere in the reply, so a missing one does not raise as in the
    // other two updates; it reaches the statement through idOuNulo.
    return atualiza(*this, "AtualizarVeiculo", AIdAPI, ARecurso,
                    {.sufixo = placa,
                     .corpo = ordered_json{{"placa", placa}, {"tipo_veiculo", campo(Q_Romaneio, "TIPO_RODADO")}}.dump(),
                     .pendente = romaneio,
                     .linhaFalha = "Atenção! Falha na Busca de Veículo - ",
                     .linhaLog = "Atualizando veículo",
                     .membroCodigo = "codigo",
                     .codigoNoTopo = false,
                     .comando = kAtualizaEquipamento,
                     .parametroChave = "EQUIPAMENTO",
                     .valorChave = campo(Q_Romaneio, "CODIGO_VEICULO"),
                     .identificador = placa,
                     .chave = romaneio});
}

// ---- the lookups of the send -------------------------------------------------------

bool TF_IntegracaoMonitoramentoViagens::BuscaTrafegus(const BuscaTrafegusDef& b, double AIdAPI) {
    exibirLog(b.linhaInicial, ui::clBlack);
    AbreRecurso(AIdAPI, b.recurso);
    // A non-empty text means the resource cannot be used. This check stands outside the try, so
    // the Abort leaves directly and the failure is reported once, without the red line of the
    // catch.
    if (const std::string pendente = ConfereRecurso(AIdAPI, b.recurso); !pendente.empty()) {
        Falhou(999, b.recurso, "", pendente);
        throw core::Abort();
    }
    const std::string url = Q_ParametrosIntegracao->fieldByName("RECURSO").asString();
    // Declared outside the try so the catch can report how far the call got: a request that never
    // got a reply leaves status 0 and an empty text.
    int status = 0;
    std::string texto;
    try {
        const std::string endereco = monitoramento::ComSufixo(url, b.chaveEndereco);
        const net::Response r = Envia("GET", endereco, "{}", "application/json", true);
        status = r.status;
        texto = r.text;
        // Called only for its exception; the parsed object is discarded. A reply that is not an
        // object goes to the catch before it is logged as a lookup or taken for "not found".
        objeto(texto);
        GravarLogIntegracao(b.recurso, 2, b.identificador, texto, endereco, b.chaveLog, status, AIdAPI);
        // The status is not consulted: a 404 whose object has no codigo leads to registration when
        // the whole reply is searched. With codigoNoTopo, a missing member raises instead, and
        // only an empty string there leads to registration.
        const std::string codigo = b.codigoNoTopo ? topo(texto, "codigo") : getCamposJsonString(texto, "codigo");
        if (!codigo.empty()) {
            exibirLog(b.encontrado, b.corEncontrado);
            auto q = framework::ConsultaModulo(b.atualizacao);
            // Every statement passed in b.atualizacao must therefore use exactly the placeholders
            // :ID and :CHAVE.
            q->paramByName("ID").setValue(core::Variant(codigo));
            q->paramByName("CHAVE").setValue(core::Variant(b.chaveAtualizacao));
            q->execSQL();
        } else {
            // The registration runs inside this try, so a standard exception from it is handled by
            // the catch below with this lookup's status and text. Its bool result is ignored and
            // the lookup still returns true.
            exibirLog(b.naoEncontrado, b.corNaoEncontrado);
            (this->*b.registro)(AIdAPI, b.recursoRegistro);
        }
        return true;
    } catch (const std::exception&) {
        // Server errors are reported as if no reply had come. With statusNaFalha on, a 503 is
        // passed on as 0 and a 404 stays 404; with it off, the code is 999 in both cases.
        if (status >= 500) status = 0;
        Falhou(b.statusNaFalha ? status : 999, b.recurso, b.envioNaFalha, b.identificador);
        exibirLog(b.linhaFalha + SemSegredos(texto), ui::clRed);
        // Every failure ends in an Abort, so this function either returns true or throws; callers
        // never see false and cannot continue past a failed lookup by accident.
        throw core::Abort();
    }
}

// The update is written out here because kAtualizaEquipamento names its key :EQUIPAMENTO, while
// BuscaTrafegus binds :CHAVE. A vehicle that is not found is registered from the same Q_Romaneio
// row, which must stay open.
bool TF_IntegracaoMonitoramentoViagens::BuscarVeiculoTrafegus(double AIdAPI, const std::string& ARecurso) {
    const std::string placa = campo(Q_Romaneio, "PLACA_VEICULO");
    return BuscaTrafegus({.recurso = ARecurso,
                          .linhaInicial = "Buscando veículo",
                          .chaveEndereco = placa,
                          .identificador = "BuscarVeiculo Placa: " + placa,
                          .chaveLog = TextoRomaneio(),
                          .encontrado = "Veículo encontrado, iniciando atualização do veículo",
                          .corEncontrado = ui::clGreen,
                          .naoEncontrado = "Veículo não encontrado, iniciando inclusão do veículo",
                          .corNaoEncontrado = ui::clBlack,
                          .atualizacao = "UPDATE VELTA_FRO.EQUIPAMENTO SET ID_INTEGRACAO_TRAFEGUS = :ID "
                                         "WHERE CODIGO_EQUIPAMENTO = :CHAVE",
                          .chaveAtualizacao = campo(Q_Romaneio, "CODIGO_VEICULO"),
                          .codigoNoTopo = false,
                          .registro = &Tela::EnviarVeiculoTrafegus,
                          .recursoRegistro = "EnviarVeiculo",
                          .statusNaFalha = false,
                          .envioNaFalha = "",
                          .linhaFalha = "Atenção! Falha na Busca de Veículo - "},
                         AIdAPI);
}

// The provider is searched by CPF, but the local row is found by ID_ENTIDADE, so the two keys must
// come from the same Q_Romaneio row.
bool TF_IntegracaoMonitoramentoViagens::BuscarMotorista(double AIdAPI, const std::string& ARecurso) {
    const std::string entidade = campo(Q_Romaneio, "ID_ENTIDADE_MOTORISTA");
    return BuscaTrafegus({.recurso = ARecurso,
                          .linhaInicial = "Buscando motorista",
                          .chaveEndereco = campo(Q_Romaneio, "CPF_CNPJ_MOTORISTA"),
                          .identificador = "BuscarMotorista Romaneio: " + TextoRomaneio(),
                          .chaveLog = entidade,
                          .encontrado = "Motorista encontrado, iniciando atualização do motorista",
                          .corEncontrado = ui::clGreen,
                          .naoEncontrado = "Motorista não encontrado, iniciando inclusão do motorista",
                          .corNaoEncontrado = ui::clBlack,
                          .atualizacao = kFuncionarioPorChave,
                          .chaveAtualizacao = entidade,
                          .codigoNoTopo = false,
                          .registro = &Tela::EnviarMotorista,
                          .recursoRegistro = "EnviarMotorista",
                          .statusNaFalha = true,
                          .envioNaFalha = "",
                          .linhaFalha = "Atenção! Falha na Busca de Motorista - "},
                         AIdAPI);
}

// Handles the assistant on the current row. EnviarAjudante reads that row again if the
// registration is needed, so the cursor must not move in between. The code is required at the top
// of the reply, unlike in the other two lookups.
bool TF_IntegracaoMonitoramentoViagens::BuscarAjudante(double AIdAPI, const std::string& ARecurso) {
    const std::string entidade = campo(Q_BuscaAjudanteRomaneio, "ID_ENTIDADE_ENTREGADOR");
    return BuscaTrafegus({.recurso = ARecurso,
                          .linhaInicial = "Buscando Ajudante",
                          .chaveEndereco = campo(Q_BuscaAjudanteRomaneio, "CPF_CNPJ_ENTREGADOR"),
                          .identificador = "BuscarAjudante Romaneio:" + TextoRomaneio(),
                          .chaveLog = entidade,
                          .encontrado = "Ajudante encontrado, iniciando atualização do ajudante",
                          .corEncontrado = ui::clBlack,
                          .naoEncontrado = "Ajudante não encontrado, iniciando inclusão do ajudante",
                          .corNaoEncontrado = ui::clGreen,
                          .atualizacao = kFuncionarioPorChave,
                          .chaveAtualizacao = entidade,
                          .codigoNoTopo = true,
                          .registro = &Tela::EnviarAjudante,
                          .recursoRegistro = "EnviarAjudante",
                          .statusNaFalha = true,
                          .envioNaFalha = "{}",
                          .linhaFalha = "Atenção! Falha na Busca do Ajudante - "},
                         AIdAPI);
}

// ---- the cancellation ------------------------------------------------------------------

bool TF_IntegracaoMonitoramentoViagens::CancelarViagem(double AIdAPI, const std::string& ARecurso) {
    exibirLog("CancelarViagem", ui::clBlack);
    AbreRecurso(AIdAPI, ARecurso);
    if (const std::string pendente = ConfereRecurso(AIdAPI, ARecurso); !pendente.empty()) {
        Falhou(999, "CancelarViagem", "", pendente);
        // A resource that cannot be used aborts, whereas a failure during the request below
        // returns false, so callers have to handle both.
        throw core::Abort();
    }
    // Reloads the trip so that the address is built with the provider's trip code as it is stored
    // now.
    abre(Q_Romaneio, vCodigoEmpresa, vSequencialRomaneio);
    std::string texto;
    try {
        const std::string url = monitoramento::ComMarcadores(Q_ParametrosIntegracao->fieldByName("RECURSO").asString(),
                                                             {{":id_viagem", campo(Q_Romaneio, "ID_VIAGEM_TRAFEGUS")}});
        const net::Response r =
            Envia("PUT", url, R"( {"status_viagem":{"id_novo_status":2}})", "application/json", true);
        texto = r.text;
        // The local status changes only after the provider confirms with 201, so a refused
        // cancellation leaves the trip as it was.
        if (r.status == 201) {
            vStatusCode = 201;
            auto q = framework::ConsultaModulo(kStatusRomaneio);
            q->paramByName("STATUS").setAsInteger(3);
            q->paramByName("ROMANEIO").setAsFloat(vSequencialRomaneio);
            // A failure of this update also reaches the catch: the method then returns false and
            // the log entry below is not written.
            q->execSQL();
            exibirLog("Viagem Cancelada com sucesso!", ui::clGreen);
            GravarLogIntegracao(ARecurso, 0, "Cancelamento viagem", texto, "{}", TextoRomaneio(), 201, AIdAPI);
        } else {
            exibirLog(SemSegredos(texto), ui::clRed);
        }
        // True means the provider answered, not that the trip was cancelled: a refusal is shown in
        // red and still ends here.
        return true;
    } catch (const std::exception&) {
        // The text is empty when the request failed before any reply, and the message then carries
        // no detail from the provider.
        exibirLog("Atenção! Falha no cancelamento da viagem - " + SemSegredos(texto) + ", verique no console de integração",
                  ui::clRed);
        return false;
    }
}

void TF_IntegracaoMonitoramentoViagens::AbreViagemTrafegus() {
    // Loads the row that EnviarTransportador reads, for the company and trip held in the form at
    // the moment of the call; a later change of trip needs a new call.
    abre(Q_InserirViagemTrafegus, vCodigoEmpresa, vSequencialRomaneio);
}
