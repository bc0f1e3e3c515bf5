// The demo's trip monitoring: per provider ('T', 'P', 'X') one company with
// its registry API, log-in resource and resources, a vehicle and a
// load of two orders with their route ids at the provider.
#include "suitedb/demo/generator.h"

namespace suitedb::demo {

namespace {

using core::Variant;
using db::sqlite::Session;

long long proximo(Session& s, const std::string& tabela, const std::string& coluna) {
    return s.selectValue("SELECT NVL(MAX(" + coluna + "), 0) + 1 FROM " + tabela).toInt64();
}

struct Provedor {
    const char* layout;
    const char* nome;
    const char* coluna; // the parameter column holding the API id
    int porta;          // of the demo's stand-in (velta-trafegus, velta-pathfind, velta-ravex)
    std::vector<std::pair<const char*, const char*>> recursos;
};

} // namespace

void gerarMonitoramento(Session& s, Contexto& c, const Opcoes& opcoes) {
    const std::vector<Provedor> provedores = {
        {"T", "Trafegus", "ID_API_CARGA_TRAFEGUS", 8093,
         {{"Authenticate", "login"}, {"BuscarVeiculo", "veiculo/"}, {"EnviarVeiculo", "veiculo"},
          {"BuscarMotorista", "motorista/"}, {"EnviarMotorista", "motorista"}, {"BuscarAjudante", "motorista/"},
          {"EnviarAjudante", "motorista"}, {"BuscarTransportador", "transportador/"},
          {"EnviarTransportador", "transportador"}, {"InserirViagem", "viagem"},
          {"AtualizarViagem", "viagem/:id_viagem"}, {"cancelarViagem", "viagem/:id_viagem"}}},
        {"P", "Pathfind", "ID_API_CARGA_PATHFIND", 8092,
         {{"Authenticate", "login"}, {"confirmarCarregamento", "carregamento"},
          {"consultarliberacaoViagem", "rota/:idRoute/liberar"}, {"liberarViagem", "rota/:idRoute/liberar"},
          {"consultaliberacaoViagem", "rota/:idRoute/liberacao"},
          {"reverterliberacaoViagem", "rota/:idRoute/reverter"}}},
        {"X", "Ravex", "ID_API_RAVEX", 8094,
         {{"Authenticate", "token"}, {"localizarViagemFaturadaIdentificador", "viagem-faturada/identificador/"},
          {"enviarViagemFaturada", "viagem-faturada"},
          {"localizarEntrega", "viagem-faturada/:id_viagem_monitoramento/entrega/:id_integracao_ravex_pedido"},
          {"enviarEntregas", "viagem-faturada/:id_viagem_monitoramento/entrega"},
          {"enviarNotasFiscais", "viagem-faturada/:id_viagem_monitoramento/entrega/:id_entrega_monitoramento/nota"},
          {"cancelarViagemFaturada", "viagem-faturada/:id_viagem_monitoramento/cancelar"}}},
    };
    for (std::size_t i = 0; i < provedores.size() && i < c.empresas.size(); ++i) {
        const Provedor& p = provedores[i];
        const int empresa = c.empresas[i];
        const long long api = proximo(s, "VELTA_MAT.INTEGRACAO_API", "ID_INTEGRACAO_API");
        s.execute("INSERT INTO VELTA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA, DOMINIO) "
                  "VALUES (:1, :2, :3, 'vortalix', :4, 'DEMO')",
                  {Variant(api), Variant(p.nome),
                   Variant("http://127.0.0.1:" + std::to_string(p.porta) + "/monitoramento/" + p.layout + "/"),
                   Variant(opcoes.senhaUsuarios)});
        for (const auto& [nome, caminho] : p.recursos)
            s.execute("INSERT INTO VELTA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, "
                      "NOME_RECURSO, STORED_PROCEDURE) VALUES (:1, :2, :3, :4)",
                      {Variant(proximo(s, "VELTA_MAT.INTEGRACAO_RECURSO", "ID_INTEGRACAO_RECURSO")), Variant(api),
                       Variant(nome), Variant(caminho)});
        s.execute(std::string("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = :1, CODIGO_PGR_PADRAO = 10, ") +
                      p.coluna + " = :2 WHERE CODIGO_EMPRESA = :3",
                  {Variant(p.layout), Variant(api), Variant(empresa)});

        // The driver: one of the demo's employees (each is a database user with an entity).
        const Variant motorista = s.selectValue("SELECT MIN(CODIGO_FUNCIONARIO) FROM VELTA_RH.FUNCIONARIO");
        const long long veiculo = proximo(s, "VELTA_FRO.EQUIPAMENTO", "CODIGO_EQUIPAMENTO");
        s.execute("INSERT INTO VELTA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, CODIGO_EMPRESA, DESCRICAO, PLACA, "
                  "TIPO_RODADO) VALUES (:1, :2, 'CAMINHAO TRUCK BAU', :3, '03')",
                  {Variant(veiculo), Variant(empresa), Variant("DEM " + std::to_string(1000 + i))});
        const long long romaneio = 100 + static_cast<long long>(i) + 1;
        s.execute("INSERT INTO VELTA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO, "
                  "CODIGO_VEICULO, CODIGO_MOTORISTA, STATUS_MONITORAMENTO) VALUES (:1, :2, SYSDATE, :3, :4, 0)",
                  {Variant(romaneio), Variant(empresa), Variant(veiculo), motorista});
        for (int n = 0; n < 2; ++n) {
            const long long pedido = proximo(s, "VELTA_VEN.PEDIDO", "SEQUENCIAL_PEDIDO") + 5000;
            s.execute("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, "
                      "CODIGO_CLIENTE, DATA_PEDIDO, SEQUENCIAL_ROMANEIO, ROTA_MONITORAMENTO_ID, "
                      "ROTA_MONITORAMENTO_POI, ORDEM_CARREGAMENTO) VALUES (:1, :1, :2, :3, SYSDATE, :4, :5, :6, :7)",
                      {Variant(pedido), Variant(empresa),
                       c.clientes.empty() ? Variant() : Variant(c.clientes[static_cast<std::size_t>(n) % c.clientes.size()]),
                       Variant(romaneio), Variant("ROTA-" + std::to_string(romaneio)),
                       Variant("POI-" + std::to_string(pedido)), Variant(n + 1)});
        }
    }
}

} // namespace suitedb::demo
