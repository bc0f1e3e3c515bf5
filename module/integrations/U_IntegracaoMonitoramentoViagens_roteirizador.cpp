// The Ravex route planner's return: the planned routes of one day imported as
// new loads, one transaction per route, with the orders the checks accept.
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/errors.h"
#include "core/format.h"
#include "db/database.h"
#include "framework/ConsultaModulo.h"
#include "integrations/CamposConsulta.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"

namespace {

using nlohmann::ordered_json;

// Looks the connection up by name on every call and throws when it is not registered, so callers
// get a usable reference and need no null test.
db::Database& conexao() {
    db::Database* d = db::Database::find(framework::kConexaoModulo);
    if (!d) throw core::Exception("A conexão do módulo não está aberta.");
    return *d;
}

// Binds each pair by parameter name and runs the statement. The names are written without the
// colon and must match the placeholders in the SQL, as "ROMANEIO" does for :ROMANEIO.
std::unique_ptr<db::Query> executa(const char* sql, const std::vector<std::pair<std::string, core::Variant>>& v) {
    auto q = framework::ConsultaModulo(sql);
    for (const auto& [n, x] : v) q->paramByName(n).setValue(x);
    q->execSQL();
    return q;
}

// Meant for a SELECT COUNT(*) without GROUP BY: that yields exactly one row even when nothing
// matches, which is why the first field is read without an isEmpty test.
int conta(const char* sql, const std::vector<std::pair<std::string, core::Variant>>& v) {
    auto q = framework::ConsultaModulo(sql);
    for (const auto& [n, x] : v) q->paramByName(n).setValue(x);
    q->open();
    return q->field(0).asInteger();
}

// Gives a string without its quotes, null as empty text and anything else as its JSON form, so an
// order number reads the same whether it arrives as "1050" or as 1050.
std::string texto(const ordered_json& j) {
    if (j.is_string()) return j.get<std::string>();
    if (j.is_null()) return {};
    return j.dump();
}


} // namespace

// Returns only when an active vehicle has the plate. Otherwise it ends the transaction the caller
// opened, records the inconsistency and leaves by Abort, so a caller must not count on its own
// uncommitted work surviving this call.
int TF_IntegracaoMonitoramentoViagens::ObterCodigoVeiculoPlaca(const std::string& APlaca, double empresa,
                                                               double romaneio) {
    // The hyphen is turned into a blank on both sides, so 'ABC-1234' matches 'ABC 1234'. A null
    // ATIVO_INATIVO counts as active, and when several vehicles share a plate the lowest code
    // wins.
    auto q = framework::ConsultaModulo(
        "SELECT CODIGO_EQUIPAMENTO FROM VELTA_FRO.EQUIPAMENTO "
        " WHERE NVL(ATIVO_INATIVO, 'A') = 'A' "
        "   AND TRIM(REPLACE(PLACA, '-', ' ')) = TRIM(REPLACE(:PLACA, '-', ' ')) ORDER BY CODIGO_EQUIPAMENTO");
    q->paramByName("PLACA").setAsString(APlaca);
    q->open();
    if (!q->isEmpty()) return q->field(0).asInteger();
    db::Database& c = conexao();
    // The rollback has to come before the insert: in the opposite order it would take the
    // inconsistency row away together with the route being abandoned.
    if (c.inTransaction()) c.rollback();
    // obterRotas has drawn the load number but not yet inserted the load, so SEQUENCIAL_ROMANEIO
    // here names a load that was not stored. The order is 0 because the route's items have not
    // been read at this point.
    executa("INSERT INTO VELTA_VEN.RETORNO_ROTEIRIZADOR_INCONSIS (ID_INCONSISTENCIA, SEQUENCIAL_ROMANEIO, "
            "DESCRICAO_INCONSISTENCIA, CODIGO_EMPRESA, DATA_IMPORTACAO, SEQUENCIAL_PEDIDO, PLACA) VALUES "
            "(VELTA_VEN.SQ_RETORNO_ROTEIRIZADOR_INCON.NEXTVAL, :ROMANEIO, 'Veículo não cadastrado.', :EMPRESA, "
            "SYSDATE, 0, :PLACA)",
            {{"ROMANEIO", core::Variant(romaneio)}, {"EMPRESA", core::Variant(empresa)}, {"PLACA", core::Variant(APlaca)}});
    exibirLog("Atenção! Veículo não cadastrado, verifique no console de integração", ui::clRed);
    throw core::Abort();
}

// True means "refuse the order", as in the two checks below. An order that does not exist gives a
// count of zero and is refused here too, with the same message as one from another company.
bool TF_IntegracaoMonitoramentoViagens::PedidoOutraEmpresa(const std::string&, double empresa, double pedido, double) {
    if (conta("SELECT COUNT(*) FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :P AND CODIGO_EMPRESA = :E",
              {{"P", core::Variant(pedido)}, {"E", core::Variant(empresa)}}) > 0)
        return false;
    exibirLog("Pedido não é da empresa corrente", ui::clRed);
    return true;
}

// The join demands that the load really exists: an order with a null load number, or with the
// number of a load no longer in ROMANEIO, counts as free and may be linked again.
bool TF_IntegracaoMonitoramentoViagens::PedidoVinculadoRomaneio(const std::string&, double empresa, double pedido,
                                                                double) {
    if (conta("SELECT COUNT(*) FROM VELTA_VEN.PEDIDO P JOIN VELTA_VEN.ROMANEIO R "
              "    ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO "
              " WHERE P.SEQUENCIAL_PEDIDO = :P AND P.CODIGO_EMPRESA = :E",
              {{"P", core::Variant(pedido)}, {"E", core::Variant(empresa)}}) == 0)
        return false;
    exibirLog("Pedido já está vinculado a um romaneio", ui::clRed);
    return true;
}

// Only the order number filters here, as the company has already been checked by
// PedidoOutraEmpresa. An order without a row, or with a null SITUACAO, passes as not cancelled.
bool TF_IntegracaoMonitoramentoViagens::PedidoCancelado(const std::string&, double, double pedido, double) {
    if (conta("SELECT COUNT(*) FROM VELTA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :P AND SITUACAO IN ('C', 'R')",
              {{"P", core::Variant(pedido)}}) == 0)
        return false;
    exibirLog("Pedido cancelado", ui::clRed);
    return true;
}

// Fetches the day's routes, then for each one stores a return row and a load and lets
// obterItensRota attach the orders. It has no false result: true covers an empty day and refused
// orders alike, while failures leave by exception.
bool TF_IntegracaoMonitoramentoViagens::obterRotas(double AIdAPI, const std::string& ARecurso) {
    exibirLog("Localizando Rotas", ui::clBlack);
    AbreRecurso(AIdAPI, ARecurso);
    // A non-empty text from ConfereRecurso stops the import before any request is made, so 999 is
    // passed in the place where the later failure passes the HTTP status.
    if (const std::string pendente = ConfereRecurso(AIdAPI, ARecurso); !pendente.empty()) {
        Falhou(999, "obterRotas", "", pendente);
        throw core::Abort();
    }
    // A null DATAINICIAL becomes date value 0 instead of being read as a date. The end of the
    // window is the start plus 1, one day in this date type: a start on 1 March at 00:00 asks up
    // to 2 March at 00:00.
    const db::Field& ponteiro = Q_ParametrosIntegracao->fieldByName("DATAINICIAL");
    const core::DateTime inicio = ponteiro.isNull() ? 0 : ponteiro.asDateTime();
    // RECURSO must already end in the character that opens or continues a query string, since the
    // first parameter name is appended straight to it. The address is completed before the loop
    // because obterItensRota opens its own resource and reads it through the same
    // Q_ParametrosIntegracao.
    const std::string url = Q_ParametrosIntegracao->fieldByName("RECURSO").asString() + "pDataInicial=" +
                            monitoramento::DataHoraIsoLocalZ(inicio) +
                            "&pDataFinal=" + monitoramento::DataHoraIsoLocalZ(inicio + 1);
    db::Database& c = conexao();
    // Both are declared outside the try so that the handler can report what had arrived by then;
    // if the request itself throws, the status stays 0 and the reply empty.
    int status = 0;
    std::string resposta;
    try {
        const net::Response r = Envia("GET", url, "{}", "application/json", false);
        status = r.status;
        resposta = r.text;
        // The HTTP status alone does not settle the matter: the reply's own "success" must be true
        // as well, and it is compared as text because the field reader returns strings.
        if (status != 200 || getCamposJsonString(resposta, "success") != "true")
            throw core::Exception("Rotas não obtidas.");
        vStatusCode = 200;
        // With exceptions switched off, text that cannot be parsed gives a discarded value, which
        // is not an object. It therefore ends up as an empty list, like a reply without a "data"
        // array, and the loop does not run.
        const auto j = ordered_json::parse(resposta, nullptr, false);
        const ordered_json rotas = j.is_object() && j.contains("data") && j["data"].is_array() ? j["data"]
                                                                                            : ordered_json::array();
        if (rotas.empty()) {
            exibirLog("Nenhuma Roteirização Disponível...", ui::clHighlight);
        } else {
            exibirLog("Rotas Localizadas", ui::clBlack);
        }
        for (const ordered_json& rota : rotas) {
            const std::string textoRota = rota.dump();
            exibirLog("Iniciando Roteirização", ui::clBlack);
            // Goes to CODIGO_MODALIDADE_FRETE, not to the FRETE column, which receives the fixed
            // 'E'. With no default configured the code stored is "0".
            const std::string frete = vFretePadrao.empty() ? "0" : vFretePadrao;
            // One transaction per route: its load, return row and accepted
            // orders are stored together.
            c.startTransaction();
            // Kept in a member, as is vIdRota below, because obterItensRota takes neither as a
            // parameter: it reads this number to link the orders and vIdRota to build its address.
            // Both must be set before that call.
            vSequencialRomaneio = Sequence("VELTA_VEN.SQ_ROMANEIO");
            // The contains test is needed because indexing a const JSON object with a key it lacks
            // is undefined behaviour; a route without "veiculo" is searched as an empty object.
            const std::string placa = getCamposJsonString(
                rota.contains("veiculo") ? rota["veiculo"].dump() : std::string("{}"), "Placa");
            const std::string metros = getCamposJsonString(textoRota, "distanciaAjustadaemMetros");
            // Metres to kilometres: "12500" becomes 12.5, and a missing distance becomes 0. The
            // value is stored as KM_FINAL beside a KM_INICIAL of 0, so the difference between the
            // two is the planned distance.
            const double km = metros.empty() ? 0 : std::strtod(metros.c_str(), nullptr) / 1000.0;
            // Resolved before the first insert of the route because an unknown plate ends the
            // transaction and throws; the load below also needs the code.
            const int veiculo = ObterCodigoVeiculoPlaca(placa, vCodigoEmpresa, vSequencialRomaneio);
            vIdRota = getCamposJsonString(textoRota, "id");
            const double retorno = Sequence("VELTA_VEN.SQ_RETORNO_ROTEIRIZADOR");
            // The return row comes first, as both the load and each accepted order carry its
            // ID_RETORNO_ROTEIRIZADOR.
            executa("INSERT INTO VELTA_VEN.RETORNO_ROTEIRIZADOR (ID_RETORNO_ROTEIRIZADOR, CODIGO_EMPRESA, "
                    "DATA_IMPORTACAO, NOME_ARQUIVO, SITUACAO) VALUES (:ID, :EMPRESA, SYSDATE, "
                    "'Retorno Integração RAVEX', 'F')",
                    {{"ID", core::Variant(retorno)}, {"EMPRESA", core::Variant(vCodigoEmpresa)}});
            // Columns and values are matched by position in these two long lists, so a column
            // added or removed must change both at the same place. The sequence number is drawn
            // beforehand, which lets the orders refer to the load without reading it back.
            executa("INSERT INTO VELTA_VEN.ROMANEIO (ID_INTEGRACAO_RAVEX, ID_RETORNO_ROTEIRIZADOR, SEQUENCIAL_ROMANEIO, "
                    "CODIGO_EMPRESA, EXPORTACAO, TIPO_TRANSPORTE, EXPEDIDO, LIBERADO, VALOR_FRETE, LOCAL_EXPEDICAO, "
                    "POSSUI_ROMANEIO_TRANSBORDO, CODIGO_MODALIDADE_FRETE, FRETE, DATA, DATA_SAIDA, KM_FINAL, KM_INICIAL, "
                    "VALE, SOBRA, EM_EXPEDICAO, IMPRESSO_FATURAMENTO, IMPRESSO_ESTOQUE, NAO_POSSUI_BO, NAO_POSSUI_CHEQUE, "
                    "PAGAR_DESCARGA, PAGAR_ENTREGA, DESPESA_ADICIONAL_FRETE, EXPEDICAO_PALM, USUARIO_VISTO, "
                    "CODIGO_VEICULO, VALOR_PEDAGIO) VALUES (:ROTA, :RETORNO, :ROMANEIO, :EMPRESA, 0, 'PR', 0, 1, 0, "
                    "'L', 0, :FRETE, 'E', SYSDATE, SYSDATE, :KM, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, USER, :VEICULO, 0)",
                    {{"ROTA", core::Variant(vIdRota)},
                     {"RETORNO", core::Variant(retorno)},
                     {"ROMANEIO", core::Variant(vSequencialRomaneio)},
                     {"EMPRESA", core::Variant(vCodigoEmpresa)},
                     {"FRETE", core::Variant(frete)},
                     {"KM", core::Variant(km)},
                     {"VEICULO", core::Variant(veiculo)}});
            // False means that at least one order was refused, not that the route failed; a
            // failure in there throws instead.
            const bool todos = obterItensRota(AIdAPI, "obterItensRota", placa, retorno);
            // The commit stands before the test on purpose of the data: a route with refused
            // orders is still stored with those accepted. It is also the last one handled in this
            // call. With three routes and a refusal in the second, the first two are stored, the
            // third is not started and the closing log entry is not written.
            c.commit();
            if (!todos) return true;
            exibirLog("Roteirização id: " + vIdRota + " concluída...", ui::clGreen);
        }
        GravarLogIntegracao(ARecurso, 0, "Rotas finalizada e Concluído", resposta, "{}",
                            getCamposJsonString(resposta, "id"), 200, AIdAPI);
        return true;
    } catch (const std::exception&) {
        // The test matters because the transaction may not have been opened yet, or may already
        // have been ended by ObterCodigoVeiculoPlaca. Only the current route is undone; those
        // committed earlier in the loop stay.
        if (c.inTransaction()) c.rollback();
        Falhou(status, "obterRotas", "{}", "Atualização de Rotas Pendente");
        exibirLog("Atenção! Falha na Atualização de Rotas - " + SemSegredos(resposta) +
                      ", verifique no console de integração",
                  ui::clRed);
        throw core::Abort();
    }
}

// Works inside the transaction opened by obterRotas and neither commits nor rolls back itself, so
// its inserts and updates stand or fall with the load. It relies on vIdRota and
// vSequencialRomaneio being those of the current route.
bool TF_IntegracaoMonitoramentoViagens::obterItensRota(double AIdAPI, const std::string& ARecurso,
                                                       const std::string& APlaca, double idRetornoRoterizador) {
    exibirLog("Localizando Ítens Rotas...", ui::clBlack);
    AbreRecurso(AIdAPI, ARecurso);
    if (const std::string pendente = ConfereRecurso(AIdAPI, ARecurso); !pendente.empty()) {
        Falhou(999, "obterItensRotas", "", pendente);
        throw core::Abort();
    }
    int status = 0;
    std::string resposta;
    try {
        const std::string url =
            monitoramento::ComMarcadores(Q_ParametrosIntegracao->fieldByName("RECURSO").asString(), {{":id_rota", vIdRota}});
        const net::Response r = Envia("GET", url, "{}", "application/json", false);
        status = r.status;
        resposta = r.text;
        if (status != 200 || getCamposJsonString(resposta, "success") != "true")
            throw core::Exception("Itens não obtidos.");
        vStatusCode = 200;
        const auto j = ordered_json::parse(resposta, nullptr, false);
        const ordered_json itens = j.is_object() && j.contains("data") && j["data"].is_array() ? j["data"]
                                                                                            : ordered_json::array();
        bool resultado = true;
        // Declared outside the loop, so an item without a numeric "ordemCarregamento" repeats the
        // value of the one before it, or 0 at the start: 3, missing, 5 is stored as 3, 3, 5.
        long long ordem = 0;
        const std::string chave = getCamposJsonString(resposta, "id");
        for (const ordered_json& item : itens) {
            // A missing "pedido" object, a missing "numero" and a null one all end as empty text,
            // hence as order 0 on the next statement, and the checks below then decide about it
            // like any other number.
            const std::string n =
                item.contains("pedido") && item["pedido"].is_object() ? texto(item["pedido"].value("numero", ordered_json()))
                                                                      : std::string();
            const double pedido = n.empty() ? 0 : std::strtod(n.c_str(), nullptr);
            if (item.contains("ordemCarregamento") && item["ordemCarregamento"].is_number())
                ordem = item["ordemCarregamento"].get<long long>();
            // The order of the checks matters. Only the first one refuses an order that does not
            // exist; the other two find nothing for it and would let it pass. The short circuit
            // also means that a refused order logs just one reason.
            const bool recusado = PedidoOutraEmpresa(APlaca, vCodigoEmpresa, pedido, vSequencialRomaneio) ||
                                  PedidoVinculadoRomaneio(APlaca, vCodigoEmpresa, pedido, vSequencialRomaneio) ||
                                  PedidoCancelado(APlaca, vCodigoEmpresa, pedido, vSequencialRomaneio);
            // A refusal affects only this item: it is logged and the loop goes on, while the flag
            // keeps the result false even if all later orders are accepted.
            if (recusado) {
                resultado = false;
                GravarLogIntegracao(ARecurso, 0, "Atualização de Ítens Rotas Pendente", resposta, "{}", chave,
                                    vStatusCode, AIdAPI);
                continue;
            }
            executa("INSERT INTO VELTA_VEN.RETORNO_ROTEIRIZADOR_PEDIDO (ID_RETORNO_ROTEIRIZADOR_PEDIDO, "
                    "ID_RETORNO_ROTEIRIZADOR, CODIGO_EMPRESA, PLACA, ORDEM_CARREGAMENTO, SEQUENCIAL_PEDIDO) VALUES "
                    "(VELTA_VEN.SQ_RETORNO_ROTEIRIZADOR_PEDIDO.NEXTVAL, :RETORNO, :EMPRESA, :PLACA, :ORDEM, :PEDIDO)",
                    {{"RETORNO", core::Variant(idRetornoRoterizador)},
                     {"EMPRESA", core::Variant(vCodigoEmpresa)},
                     {"PLACA", core::Variant(APlaca)},
                     {"ORDEM", core::Variant(static_cast<double>(ordem))},
                     {"PEDIDO", core::Variant(pedido)}});
            // From here on PedidoVinculadoRomaneio finds the order tied to a load. The company is
            // not repeated in the WHERE because the first check has confirmed it for this order.
            executa("UPDATE VELTA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = :ROMANEIO, USUARIO_INCLUSAO_ROMANEIO = USER, "
                    "DATA_INCLUSAO_ROMANEIO = SYSDATE WHERE SEQUENCIAL_PEDIDO = :PEDIDO",
                    {{"ROMANEIO", core::Variant(vSequencialRomaneio)}, {"PEDIDO", core::Variant(pedido)}});
            GravarLogIntegracao(ARecurso, 0, "Atualização de Ítens Rotas Concluído", resposta, "{}", chave, 200, AIdAPI);
        }
        return resultado;
    } catch (const std::exception&) {
        Falhou(status, "obterRotas", "{}", "Atualização de Ítens Rotas Pendente");
        exibirLog("Atenção! Falha na Atualização de Ítens Rotas - " + SemSegredos(resposta) +
                      ", verifique no console de integração",
                  ui::clRed);
        throw core::Abort();
    }
}

// ---- the vehicle of the order-routing screen -------------------------------------------

namespace {

// The inner join to TIPO_FROTA makes the result empty for a vehicle without a type, whereas a
// missing owner only leaves CNPJ_CPF and NOME null. TARA is the highest tare among all equipment
// of the type, not that of this vehicle.
constexpr const char* kTipoVeiculo =
    "SELECT PR.CPF_CNPJ CNPJ_CPF, PR.NOME, TF.CAPACIDADE_M3 PESO, TF.CAPACIDADE_KG CUBAGEM, "
    "       (SELECT MAX(E2.TARA) FROM VELTA_FRO.EQUIPAMENTO E2 WHERE E2.CODIGO_TIPO = TF.CODIGO_TIPO) TARA, "
    "       TF.CODIGO_TIPO, TF.ID_INTEGRACAO_RAVEX "
    "  FROM VELTA_FRO.V_EQUIPAMENTO E "
    "  JOIN VELTA_FRO.TIPO_FROTA TF ON TF.CODIGO_TIPO = E.CODIGO_TIPO "
    "  LEFT JOIN VELTA_FRO.PROPRIETARIO PR ON PR.ID_PROPRIETARIO = E.ID_PROPRIETARIO "
    " WHERE E.CODIGO_EQUIPAMENTO = :CODIGO";
// Left joins keep the vehicle's row even without a type or owner. The provider's ids come under
// separate aliases: TRANSPORTADORID for the owner, TIPOVEICULOID for the type, EQUIPAMENTOID for
// the vehicle. TIPO_RODADO is reduced to 2 or 3 and sent as "eixos": '02' gives 2, '01' or null
// gives 3.
constexpr const char* kVeiculo =
    "SELECT PR.ID_INTEGRACAO_RAVEX TRANSPORTADORID, TF.ID_INTEGRACAO_RAVEX TIPOVEICULOID, E.FROTA, E.PLACA, "
    "       TF.CAPACIDADE_M3 PESO, TF.CAPACIDADE_KG CUBAGEM, E.TARA, "
    "       CASE WHEN E.TIPO_RODADO IN ('02', '05') THEN 2 ELSE 3 END TIPO_RODADO, PR.ID_INTEGRACAO_RAVEX, "
    "       PR.ID_PROPRIETARIO CODIGO_PROPRIETARIO, E.CODIGO_EQUIPAMENTO, E.ID_INTEGRACAO_RAVEX EQUIPAMENTOID "
    "  FROM VELTA_FRO.V_EQUIPAMENTO E "
    "  LEFT JOIN VELTA_FRO.TIPO_FROTA TF ON TF.CODIGO_TIPO = E.CODIGO_TIPO "
    "  LEFT JOIN VELTA_FRO.PROPRIETARIO PR ON PR.ID_PROPRIETARIO = E.ID_PROPRIETARIO "
    " WHERE E.CODIGO_EQUIPAMENTO = :CODIGO";

using campos_consulta::textoDaLinha;

// Stores a missing id as null, so that the tests in PassosEnviaCarga still see the record as not
// registered with the provider.
core::Variant idOuNulo(const std::string& id) { return id.empty() ? core::Variant() : core::Variant(id); }

// The vehicle's registration or alteration answered: status 200 with
// "success" true, the equipment keeps the reply's "data" (also the row's identifier).
TF_IntegracaoMonitoramentoViagens::Desfecho veiculoRavex(int status, const std::string& texto,
                                                         const std::string& equipamento) {
    using Tela = TF_IntegracaoMonitoramentoViagens;
    if (status != 200 || Tela::getCamposJsonString(texto, "success") != "true")
        return Tela::Desfecho{.tipo = Tela::Desfecho::Falha};
    // Here "data" is the id itself, not an object holding one. The UPDATE is only described in the
    // returned outcome, with its values; this function does not touch the database.
    const std::string id = Tela::getCamposJsonString(texto, "data");
    return Tela::Desfecho{.tipo = Tela::Desfecho::Sucesso,
                          .linha = "Veículo enviado com sucesso...",
                          .atualizacao = "UPDATE VELTA_FRO.EQUIPAMENTO SET ID_INTEGRACAO_RAVEX = :ID "
                                         " WHERE CODIGO_EQUIPAMENTO = :E",
                          .valores = {{"ID", idOuNulo(id)}, {"E", core::Variant(equipamento)}},
                          .identificador = id,
                          .chave = equipamento,
                          .idProvedor = id};
}

} // namespace

// Creates the two queries at the first call and reopens them at each later one. Callers repeat the
// call after an id has been written, because the open result sets would still show the old null.
void TF_IntegracaoMonitoramentoViagens::AbreVeiculoRoteirizacao() {
    auto garante = [&](db::Query*& q, const char* sql, const char* nome) {
        if (!q) {
            // consultasViagem_ owns the query and the member keeps a plain pointer to it. The
            // pointer stays valid when the list grows, but emptying the list would require setting
            // the members back to null.
            consultasViagem_.push_back(framework::ConsultaModulo(sql, nome));
            q = consultasViagem_.back().get();
        }
        q->close();
        q->paramByName("CODIGO").setAsFloat(vCodigoVeiculoRoteirizacao);
        q->open();
    };
    garante(Q_TipoVeiculo, kTipoVeiculo, "Q_TipoVeiculo");
    garante(Q_Veiculo, kVeiculo, "Q_Veiculo");
}

// Registers the vehicle's type and describes how its id is to be saved. The reply handler captures
// locals by reference, so it may run only while ExecutaRecurso is executing, not after this method
// returns.
bool TF_IntegracaoMonitoramentoViagens::enviarTipoVeiculo(double AIdAPI, const std::string& ARecurso) {
    using monitoramento::Tipo;
    const std::string codigo = textoDaLinha(Q_TipoVeiculo, "CODIGO_TIPO");
    Chamada c;
    c.linhaInicial = "Enviando Tipo Veículo...";
    c.corpo = monitoramento::CorpoJson({{"nome", Tipo::Texto, textoDaLinha(Q_TipoVeiculo, "NOME")},
                                        {"peso", Tipo::Texto, textoDaLinha(Q_TipoVeiculo, "PESO")},
                                        {"cubagem", Tipo::Texto, textoDaLinha(Q_TipoVeiculo, "CUBAGEM")},
                                        {"tara", Tipo::Texto, textoDaLinha(Q_TipoVeiculo, "TARA")},
                                        {"descricao", Tipo::Vazio},
                                        {"ehCavalo", Tipo::Falso}});
    c.pendente = "Envio de Tipo Veículo Pendente";
    c.linhaFalha = "Atenção! Falha no Envio do Tipo Veículo - ";
    c.linhaFalhaFim = ", verifique no console de integração";
    // Unlike the vehicle and carrier outcomes, "identificador" carries a fixed sentence here; the
    // id from "data" travels in "idProvedor" and in the UPDATE's values.
    c.avalia = [&](int status, const std::string& texto) {
        if (status != 200 || getCamposJsonString(texto, "success") != "true") return Desfecho{.tipo = Desfecho::Falha};
        const std::string id = getCamposJsonString(texto, "data");
        return Desfecho{.tipo = Desfecho::Sucesso,
                        .linha = "Tipo Veículo enviado com sucesso...",
                        .atualizacao = "UPDATE VELTA_FRO.TIPO_FROTA SET ID_INTEGRACAO_RAVEX = :ID WHERE CODIGO_TIPO = :C",
                        .valores = {{"ID", idOuNulo(id)}, {"C", core::Variant(codigo)}},
                        .identificador = "Envio de Tipo Veículo Concluído",
                        .chave = codigo,
                        .idProvedor = id};
    };
    return ExecutaRecurso("enviarTipoVeiculo", AIdAPI, ARecurso, c);
}

// Searches the carrier by the owner's CNPJ or CPF, added to the address as a suffix. Whether it
// was found is told through vExisteTransportadora, which the caller must read besides the returned
// value.
bool TF_IntegracaoMonitoramentoViagens::localizarTransportadora(double AIdAPI, const std::string& ARecurso) {
    const std::string proprietario = textoDaLinha(Q_Veiculo, "CODIGO_PROPRIETARIO");
    Chamada c;
    c.linhaInicial = "Localizando Transportadora...";
    c.sufixo = textoDaLinha(Q_TipoVeiculo, "CNPJ_CPF");
    c.pendente = "Consulta de Transportadora Pendente";
    c.linhaFalha = "Atenção! Falha na Consulta da Transportadora - ";
    c.linhaFalhaFim = ", verifique no console de integração";
    // An unsuccessful reply is treated as "not found" and gives an unregistered warning instead of
    // a failure, as PassosEnviaCarga shows its own notice for that case. The id is read from "id",
    // where the registrations read "data".
    c.avalia = [&](int status, const std::string& texto) {
        if (status != 200 || getCamposJsonString(texto, "success") != "true") {
            vExisteTransportadora = false;
            return Desfecho{.tipo = Desfecho::Aviso, .registra = false};
        }
        vExisteTransportadora = true;
        const std::string id = getCamposJsonString(texto, "id");
        return Desfecho{.tipo = Desfecho::Sucesso,
                        .linha = "Atualização Transportadora enviado com sucesso...",
                        .atualizacao = "UPDATE VELTA_FRO.PROPRIETARIO SET ID_INTEGRACAO_RAVEX = :ID "
                                       " WHERE ID_PROPRIETARIO = :P",
                        .valores = {{"ID", idOuNulo(id)}, {"P", core::Variant(proprietario)}},
                        .identificador = id,
                        .chave = proprietario,
                        .idProvedor = id};
    };
    return ExecutaRecurso("localizarTransportadora", AIdAPI, ARecurso, c);
}

// Sends the owner's and the type's provider ids as they stand in Q_Veiculo, so the query must have
// been reopened after those ids were saved; otherwise the body would carry the earlier, empty
// values.
bool TF_IntegracaoMonitoramentoViagens::enviarVeiculoRavex(double AIdAPI, const std::string& ARecurso) {
    using monitoramento::Tipo;
    const std::string equipamento = textoDaLinha(Q_Veiculo, "CODIGO_EQUIPAMENTO");
    Chamada c;
    c.linhaInicial = "Enviando Veículo";
    c.corpo = monitoramento::CorpoJson({{"transportadoraId", Tipo::Texto, textoDaLinha(Q_Veiculo, "TRANSPORTADORID")},
                                        {"tipoVeiculoId", Tipo::Texto, textoDaLinha(Q_Veiculo, "TIPOVEICULOID")},
                                        {"frota", Tipo::Texto, textoDaLinha(Q_Veiculo, "FROTA")},
                                        {"placa", Tipo::Texto, textoDaLinha(Q_Veiculo, "PLACA")},
                                        {"peso", Tipo::Decimal, textoDaLinha(Q_Veiculo, "PESO")},
                                        {"cubagem", Tipo::Texto, textoDaLinha(Q_Veiculo, "CUBAGEM")},
                                        {"tara", Tipo::Decimal, textoDaLinha(Q_Veiculo, "TARA")},
                                        {"eixos", Tipo::Texto, textoDaLinha(Q_Veiculo, "TIPO_RODADO")},
                                        {"spot", Tipo::Falso},
                                        {"estrangeiro", Tipo::Falso}});
    c.pendente = "Envio de Veículo Pendente";
    c.linhaFalha = "Atenção! Falha no Envio do Veículo - ";
    c.linhaFalhaFim = ", verifique no console de integração";
    c.avalia = [&](int status, const std::string& texto) { return veiculoRavex(status, texto, equipamento); };
    return ExecutaRecurso("enviarVeiculoRavex", AIdAPI, ARecurso, c);
}

// The routing vehicle's alteration, addressed by the equipment's own provider
// id and sending its own type's id (the registration's columns).
bool TF_IntegracaoMonitoramentoViagens::alterarVeiculoRavex(double AIdAPI, const std::string& ARecurso) {
    using monitoramento::Tipo;
    const std::string equipamento = textoDaLinha(Q_Veiculo, "CODIGO_EQUIPAMENTO");
    Chamada c;
    c.linhaInicial = "Enviando Atualização Veículo...";
    // The vehicle must already have its provider id, since this is what completes the address; the
    // body itself does not identify the vehicle.
    c.sufixo = textoDaLinha(Q_Veiculo, "EQUIPAMENTOID");
    c.corpo = monitoramento::CorpoJson({{"tipoVeiculoId", Tipo::Texto, textoDaLinha(Q_Veiculo, "TIPOVEICULOID")},
                                        {"frota", Tipo::Texto, textoDaLinha(Q_Veiculo, "FROTA")},
                                        {"peso", Tipo::Texto, textoDaLinha(Q_Veiculo, "PESO")},
                                        {"cubagem", Tipo::Texto, textoDaLinha(Q_Veiculo, "CUBAGEM")},
                                        {"tara", Tipo::Texto, textoDaLinha(Q_Veiculo, "TARA")},
                                        {"spot", Tipo::Verdadeiro}});
    c.pendente = "Atualização de Veículo Pendente";
    c.linhaFalha = "Atenção! Falha na Atualização do Veículo - ";
    c.linhaFalhaFim = ", verifique no console de integração";
    c.avalia = [&](int status, const std::string& texto) { return veiculoRavex(status, texto, equipamento); };
    return ExecutaRecurso("alterarVeiculoRavex", AIdAPI, ARecurso, c);
}

// Runs in the order type, carrier, vehicle because the vehicle's registration refers to the ids of
// the other two. Each step that does not succeed ends the sequence, and what earlier steps saved
// remains.
void TF_IntegracaoMonitoramentoViagens::PassosEnviaCarga(double AIdAPI) {
    AbreVeiculoRoteirizacao();
    if (Q_TipoVeiculo->isEmpty() || Q_TipoVeiculo->fieldByName("ID_INTEGRACAO_RAVEX").isNull()) {
        if (!enviarTipoVeiculo(AIdAPI, "enviarTipoVeiculo")) return;
        // Reopened so that Q_Veiculo shows the type id that has just been saved.
        AbreVeiculoRoteirizacao();
    }
    // The flag is a member and could still hold the answer for a previous vehicle, so it is
    // cleared before the search.
    vExisteTransportadora = false;
    // Without a CNPJ or CPF there is nothing to search by, so the sequence ends here without a
    // message.
    if (textoDaLinha(Q_TipoVeiculo, "CNPJ_CPF").empty()) return;
    if (!localizarTransportadora(AIdAPI, "localizarTransportadora")) return;
    // The notice only when the carrier is unknown there; a vehicle without its
    // id is registered under a carrier the provider knows (its id just read).
    if (!vExisteTransportadora) {
        exibirLog("Transportadora não localizada", ui::clHighlight);
        return;
    }
    // Brings in the carrier id saved by the search, which the registration sends as
    // "transportadoraId". A vehicle that already has its own id is left as it is.
    AbreVeiculoRoteirizacao();
    if (textoDaLinha(Q_Veiculo, "EQUIPAMENTOID").empty()) enviarVeiculoRavex(AIdAPI, "enviarVeiculo");
}

// ---- the routing's cancellation ----------------------------------------------------------

bool TF_IntegracaoMonitoramentoViagens::CancelaRoteirizacao(double AIdAPI, const std::string& ARecurso, bool pedidos) {
    // One body serves both cancellations. Called with pedidos false, it cancels the route and then
    // calls itself once with true for the orders; that inner call does not recurse. Only the
    // resource, the texts and this word differ between the two passes.
    const char* palavra = pedidos ? "cancelarPedido" : "cancelarRota";
    exibirLog(pedidos ? "Cancelando Pedidos..." : "Cancelando Rota...", ui::clBlack);
    AbreRecurso(AIdAPI, ARecurso);
    if (const std::string pendente = ConfereRecurso(AIdAPI, ARecurso); !pendente.empty()) {
        Falhou(999, palavra, "", pendente);
        throw core::Abort();
    }
    int status = 0;
    std::string resposta;
    try {
        // Both passes put the same vidRetornoRoteirizador into the address, each taking its own
        // RECURSO. The inner pass opens another resource, so Q_ParametrosIntegracao must not be
        // read for the route after it.
        const std::string url = monitoramento::ComMarcadores(
            Q_ParametrosIntegracao->fieldByName("RECURSO").asString(),
            {{":roteiro_integracao_ravex", core::floatToStr(vidRetornoRoteirizador)}});
        const net::Response r = Envia("PUT", url, "{}", "application/json", false);
        status = r.status;
        resposta = r.text;
        if (status != 200 || getCamposJsonString(resposta, "success") != "true")
            throw core::Exception("Cancelamento não aceito.");
        vStatusCode = 200;
        const auto j = ordered_json::parse(resposta, nullptr, false);
        // Only a plain value is kept for the log: a number or text is stored as text, while an
        // object, an array or a missing "data" gives an empty string.
        const std::string dado =
            j.is_object() && j.contains("data") && !j["data"].is_structured() ? texto(j["data"]) : std::string();
        const std::string chave = textoDaLinha(Q_Veiculo, "CODIGO_EQUIPAMENTO");
        if (pedidos) {
            // Shown in the orders' pass only, so the success message appears once, after the
            // provider has accepted both cancellations.
            exibirLog("Roteirização Cancelada com sucesso...", ui::clGreen);
        } else if (!CancelaRoteirizacao(AIdAPI, "cancelarPedido", true)) {
            return false;
        }
        // Since the recursion comes first, the orders' entry is written before the route's.
        GravarLogIntegracao(ARecurso, 0, dado, resposta, "{}", chave, 200, AIdAPI);
        return true;
    } catch (const std::exception&) {
        // Nothing here takes back a cancellation the provider has already accepted: when the
        // orders' request fails, the route's has gone through before it.
        Falhou(status, palavra, "{}", "Cancelamento da Roteirização Pendente");
        exibirLog(std::string(pedidos ? "Atenção! Falha no Cancelamento dos Pedidos da Roteirização - "
                                      : "Atenção! Falha no Cancelamento da Roteirização - ") +
                      SemSegredos(resposta) + ", verifique no console de integração",
                  ui::clRed);
        throw core::Abort();
    }
}
