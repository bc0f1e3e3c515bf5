// The demo's trip monitoring: per provider ('T', 'P', 'X') one company with
// its registry API, log-in resource and resources, trip monitoring switched
// on, a vehicle and a load of two orders with their route ids at the
// provider, carried by the demo's first carrier, the first order invoiced by
// an NF-e still in typing.
#include "core/datetime.h"
#include "suitedb/demo/generator.h"
#include "suitedb/documentos.h"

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

// The order's NF-e in typing (its key given, no protocol yet) with one item,
// its outgoing invoice and receivable.
void gravarNotaEmDigitacao(Session& s, int empresa, long long cliente, long long pedido, const Variant& transportadora,
                     long long numero, double dia) {
    const Variant destinatario =
        s.selectValue("SELECT ID_ENTIDADE FROM VELTA_FIN.CLIENTE WHERE CODIGO_CLIENTE = :1", {Variant(cliente)});
    const auto emissor = s.query("SELECT E.CGC, NVL(UF.CODIGO_ORGAO_SEFAZ, 35) FROM VELTA_FIS.EMPRESA E LEFT JOIN "
                                 "VELTA_MAT.ESTADO UF ON UF.UF = E.UF WHERE E.CODIGO_EMPRESA = :1",
                                 {Variant(empresa)});
    const std::string cnpj = emissor.rows.empty() ? std::string() : emissor.rows[0][0].toString();
    const int codigoUf = emissor.rows.empty() ? 35 : emissor.rows[0][1].toInt();
    const auto d = core::decodeDate(dia);
    const double valor = 1520.4;
    const long long id = s.nextVal("VELTA_NFE.SQ_NOTA_FISCAL");
    s.execute("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, ESPECIE, "
              "SITUACAO, FORMA_EMISSAO, EMITENTE, DATA_EMISSAO, USUARIO_CRIACAO, DATA_CRIACAO, TIPO_DOCUMENTO, ORIGEM, "
              "ID_ENTIDADE_DEST, NATUREZA_OPERACAO, VALOR_TOTAL, SEQUENCIAL_TRANSPORTADORA, SEQUENCIAL_PEDIDO, "
              "CHAVE_ACESSO) VALUES (:1, :2, :3, '1', 'NFE', 'D', 1, 1, :4, 'DEMO', :4, 1, 'A', :5, 'VENDA DE "
              "MERCADORIA', :6, :7, :8, :9)",
              {Variant(id), Variant(empresa), Variant(numero), Variant::dateTime(dia), destinatario, Variant(valor),
               transportadora, Variant(pedido),
               Variant(chaveAcesso(codigoUf, d.year, d.month, cnpj, 55, 1, numero, 1, 35000000 + numero))});
    s.execute("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, DESCRICAO, "
              "NCM, CFOP, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CST_ICMS) VALUES (:1, :2, 1, 'P100', "
              "'CORTE BOVINO RESFRIADO', '02013000', 5102, 'KG', 36, 42.2333, :3, '000')",
              {Variant(s.nextVal("VELTA_NFE.SQ_ITEM_NOTA")), Variant(id), Variant(valor)});
    const long long notaSaida = s.nextVal("VELTA_MAT.SQ_NOTA_SAIDA");
    s.execute("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, DATA_SAIDA, "
              "CODIGO_CLIENTE, SEQUENCIAL_PEDIDO, SITUACAO, VALOR_TOTAL, ID_NOTA_FISCAL) VALUES (:1, :2, :3, '1', :4, "
              ":5, :6, 'I', :7, :8)",
              {Variant(notaSaida), Variant(empresa), Variant(numero), Variant::dateTime(dia), Variant(cliente),
               Variant(pedido), Variant(valor), Variant(id)});
    s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = :1 WHERE ID_NOTA_FISCAL = :2",
              {Variant(notaSaida), Variant(id)});
    gravarTituloDaNota(s, Variant(empresa), Variant(cliente), std::to_string(numero) + "/1", Variant::dateTime(dia),
                       Variant::dateTime(dia + 28), valor, notaSaida, Variant(pedido));
}

namespace {

const std::vector<Provedor>& provedores() {
    static const std::vector<Provedor> lista = {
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
          {"enviarItensNotasFiscais", "viagem-faturada/:id_viagem_monitoramento/entrega/:id_entrega_monitoramento/"
                                      "nota/:id_integracao_monitoramento_nota/item"},
          {"cancelarViagemFaturada", "viagem-faturada/:id_viagem_monitoramento/cancelar"}}},
    };
    return lista;
}

} // namespace

void gerarMonitoramentoDoProvedor(Session& s, Contexto& c, const Opcoes& opcoes, const std::string& layout,
                                  int empresa, long long romaneio) {
    const Provedor* achado = nullptr;
    for (const Provedor& p : provedores())
        if (layout == p.layout) achado = &p;
    if (!achado) return;
    const Provedor& p = *achado;
    const double dia = opcoes.dataBase > 0 ? opcoes.dataBase : core::Clock::today();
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
    s.execute(std::string("UPDATE VELTA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = :1, CODIGO_PGR_PADRAO = 10, "
                          "UTILIZA_MONITORAMENTO_VIAGEM = 1, ") +
                  p.coluna + " = :2 WHERE CODIGO_EMPRESA = :3",
              {Variant(p.layout), Variant(api), Variant(empresa)});

    // The driver: one of the demo's employees (each is a database user with an entity).
    const Variant motorista = s.selectValue("SELECT MIN(CODIGO_FUNCIONARIO) FROM VELTA_RH.FUNCIONARIO");
    const long long veiculo = proximo(s, "VELTA_FRO.EQUIPAMENTO", "CODIGO_EQUIPAMENTO");
    s.execute("INSERT INTO VELTA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, CODIGO_EMPRESA, DESCRICAO, PLACA, "
              "TIPO_RODADO) VALUES (:1, :2, 'CAMINHAO TRUCK BAU', :3, '03')",
              {Variant(veiculo), Variant(empresa), Variant("DEM " + std::to_string(899 + romaneio))});
    const Variant transportadora = c.transportadoras.empty() ? Variant() : Variant(c.transportadoras.front());
    s.execute("INSERT INTO VELTA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO, "
              "CODIGO_VEICULO, CODIGO_MOTORISTA, SEQUENCIAL_TRANSPORTADORA, STATUS_MONITORAMENTO) "
              "VALUES (:1, :2, SYSDATE, :3, :4, :5, 0)",
              {Variant(romaneio), Variant(empresa), Variant(veiculo), motorista, transportadora});
    for (int n = 0; n < 2; ++n) {
        const long long pedido = proximo(s, "VELTA_VEN.PEDIDO", "SEQUENCIAL_PEDIDO") + 5000;
        s.execute("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, "
                  "CODIGO_CLIENTE, DATA_PEDIDO, SEQUENCIAL_ROMANEIO, ROTA_MONITORAMENTO_ID, "
                  "ROTA_MONITORAMENTO_POI, ORDEM_CARREGAMENTO) VALUES (:1, :1, :2, :3, SYSDATE, :4, :5, :6, :7)",
                  {Variant(pedido), Variant(empresa),
                   c.clientes.empty() ? Variant() : Variant(c.clientes[static_cast<std::size_t>(n) % c.clientes.size()]),
                   Variant(romaneio), Variant("ROTA-" + std::to_string(romaneio)),
                   Variant("POI-" + std::to_string(pedido)), Variant(n + 1)});
        if (c.clientes.empty()) continue;
        if (n == 0) {
            gravarNotaEmDigitacao(s, empresa, c.clientes.front(), pedido, transportadora, 34900 + romaneio, dia);
        } else if (layout == "X") {
            // The invoiced trip's note: the second order's NF-e authorised,
            // with its protocol, weights and volumes.
            const long long cliente = c.clientes[1 % c.clientes.size()];
            gravarNotaEmDigitacao(s, empresa, cliente, pedido, transportadora, 34950 + romaneio, dia);
            const Variant nota = s.selectValue(
                "SELECT MAX(ID_NOTA_FISCAL) FROM VELTA_NFE.NOTA_FISCAL WHERE SEQUENCIAL_PEDIDO = :1",
                {Variant(pedido)});
            s.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'A', NUMERO_PROTOCOLO = :1, DATA_AUTORIZACAO = "
                      "DATA_EMISSAO WHERE ID_NOTA_FISCAL = :2",
                      {Variant(std::to_string(135000000000000LL + nota.toInt64())), nota});
            s.execute("UPDATE VELTA_MAT.NOTA_SAIDA SET PESO_BRUTO = 37.2, PESO_LIQUIDO = 36, QUANTIDADE_VOLUMES = 2 "
                      "WHERE ID_NOTA_FISCAL = :1",
                      {nota});
            s.execute("UPDATE VELTA_NFE.ITEM_NOTA SET QUANTIDADE_VOLUMES = 2 WHERE ID_NOTA_FISCAL = :1", {nota});
        }
    }
}

void gerarMonitoramento(Session& s, Contexto& c, const Opcoes& opcoes) {
    for (std::size_t i = 0; i < provedores().size() && i < c.empresas.size(); ++i)
        gerarMonitoramentoDoProvedor(s, c, opcoes, provedores()[i].layout, c.empresas[i],
                                     100 + static_cast<long long>(i) + 1);
}

} // namespace suitedb::demo
