/*
 * Builds the database rows, environment and fake server a trip-monitoring test needs, then reads
 * back what the run left behind. SetUp lays down the minimum; a test adds the carrier, invoice or
 * resource rows its case requires, and opens the screen with abreTela once they are in place.
 * Results are read from two sides: logs returns the integration log stored in the database, while
 * linhas and linhasVermelhas return the messages shown on the screen. The helpers depend on fixed
 * ids shared between them, such as API 1, log-in resource 1, load 900 and order 7001, so changing
 * one means changing the statements that refer to it.
 */
#pragma once
// Shared fixture of the trip-monitoring tests: the suite database with the
// module's connection, one load (900) of company 1 with two orders, its
// vehicle and driver, the provider's registry API (id 1) pointing at a fake
// provider on 127.0.0.1 with its log-in resource "Authenticate", and the
// Trafegus application code in its setting.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/variant.h"
#include "db/sqlite/session.h"
#include "framework/testing/BancoTeste.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "net/testing/ServicoFalso.h"
#include "ui/testing/scripted_backend.h"

namespace monitoramento::testing {

class MonitoramentoTeste : public ::testing::Test {
public:
    using Variant = core::Variant;

    // GoogleTest runs this before each test body, on a newly built fixture object, so the members
    // below already exist when the first insert runs.
    void SetUp() override {
        ::setenv("VELTA_NOTASENTRADA_TRAFEGUS_APP", "123", 1);
        // All three API ids are 1, so each of these settings leads to the same fake provider.
        executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, LAYOUT_INTEGRACAO, ID_API_CARGA_PATHFIND, "
                "ID_API_CARGA_TRAFEGUS, ID_API_RAVEX, CODIGO_PGR_PADRAO) VALUES (1, 'P', 1, 1, 1, 5)");
        // The address is bound at run time from the fake server and ends in a slash, which is why
        // the resource paths are stored without a leading one. DOMINIO is stored with a space on
        // each side.
        executa("INSERT INTO VELTA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA, DOMINIO, TOKEN) "
                "VALUES (1, 'Monitoramento', :1, 'usuario-api', 'senha-api-secreta', ' OPER9 ', 'token-inicial-1')",
                {Variant(servico.url("/api/"))});
        // Id 1 is also written literally in logLogin, so the two must stay in step.
        recurso(1, 1, "Authenticate", "login");
        // The driver is reached in steps: the load holds employee 81, whose row points to entity
        // 801, where the CPF is kept.
        executa("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ, TIPO_PESSOA) "
                "VALUES (801, 801, 'JOSE DA SILVA MOTORISTA', '12345678901', 'F')");
        executa("INSERT INTO VELTA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE) "
                "VALUES (81, 'JOSE DA SILVA MOTORISTA', 801)");
        executa("INSERT INTO VELTA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, CODIGO_EMPRESA, DESCRICAO, PLACA, "
                "TIPO_RODADO) VALUES (61, 1, 'CAMINHAO TRUCK BAU', 'ABC 1D23', '03')");
        executa("INSERT INTO VELTA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, CODIGO_VEICULO, "
                "CODIGO_MOTORISTA) VALUES (900, 1, 61, 81)");
        // Each order binds one value that serves every :1, so 7001 gives route 'R7001' and point
        // 'POI7001'.
        for (int p : {7001, 7002})
            executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, "
                    "SEQUENCIAL_ROMANEIO, ROTA_MONITORAMENTO_ID, ROTA_MONITORAMENTO_POI) VALUES (:1, :1, 1, 900, "
                    "'R' || :1, 'POI' || :1)",
                    {Variant(p)});
    }
    // The carrier, an assistant and the resources of a provider, each at
    // "/api/<path>" of the fake provider (ids from 20 on).
    void transportadorEAjudante() {
        // The carrier's number is stored punctuated here and as bare digits in TRANSPORTADORA.
        executa("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ, TIPO_PESSOA) "
                "VALUES (701, 701, 'TRANSPORTES RAPIDOS LTDA', '12.345.678/0001-90', 'J')");
        executa("INSERT INTO VELTA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, ID_ENTIDADE, RAZAO_SOCIAL, CGC) "
                "VALUES (71, 701, 'TRANSPORTES RAPIDOS LTDA', '12345678000190')");
        executa("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ, TIPO_PESSOA) "
                "VALUES (802, 802, 'PEDRO AJUDANTE', '98765432100', 'F')");
        executa("INSERT INTO VELTA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE) VALUES (82, 'PEDRO AJUDANTE', 802)");
        // There is no filter, so every load present at the time of the call receives this carrier
        // and assistant; SetUp creates just the one.
        executa("UPDATE VELTA_VEN.ROMANEIO SET SEQUENCIAL_TRANSPORTADORA = 71, CODIGO_ENTREGADOR = 82");
    }
    // An authorised outgoing NF-e of the load's first order: a load makes a
    // Trafegus trip only with outgoing invoices.
    void notaDeSaida() {
        executa("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SITUACAO, "
                "TIPO_DOCUMENTO, SEQUENCIAL_PEDIDO, VALOR_TOTAL) VALUES (9001, 1, 9001, 'A', 1, 7001, 10)");
    }
    // Registers name and path pairs under API 1, in list order with consecutive ids.
    void recursos(const std::vector<std::pair<std::string, std::string>>& lista) {
        // Starting after the highest id lets the lists be combined. With only the log-in row the
        // maximum plus one is 2, so numbering starts at 20; the fourteen Trafegus entries take 20
        // to 33 and a following recursosPathfind starts at 34.
        int id = std::max(20, valor("SELECT NVL(MAX(ID_INTEGRACAO_RECURSO), 0) + 1 FROM VELTA_MAT.INTEGRACAO_RECURSO")
                                  .toInt());
        for (const auto& [nome, caminho] : lista) recurso(id++, 1, nome, caminho);
    }
    // Markers such as :id_viagem are stored literally; the fixture does not fill them in.
    void recursosTrafegus() {
        recursos({{"BuscarVeiculo", "veiculo/"}, {"EnviarVeiculo", "veiculo"}, {"BuscarMotorista", "motorista/"},
                  {"EnviarMotorista", "motorista"}, {"BuscarAjudante", "ajudante/"}, {"EnviarAjudante", "ajudante"},
                  {"BuscarTransportador", "transportador/"}, {"EnviarTransportador", "transportador"},
                  {"InserirViagem", "viagem"}, {"AtualizarViagem", "viagem/:id_viagem"},
                  {"cancelarViagem", "viagem/:id_viagem/status"}, {"AtualizarMotorista", "motorista/"},
                  {"AtualizarAjudante", "ajudante/"}, {"AtualizarVeiculo", "veiculo/"}});
    }
    // The names consultarliberacaoViagem and consultaliberacaoViagem differ by one letter but are
    // separate resources with different paths, so keep both spellings.
    void recursosPathfind() {
        recursos({{"confirmarCarregamento", "carregamento"}, {"consultarliberacaoViagem", "rota/:idRoute/liberar"},
                  {"liberarViagem", "rota/:idRoute/liberar"}, {"consultaliberacaoViagem", "rota/:idRoute"},
                  {"reverterliberacaoViagem", "rota/:idRoute/reverter"}});
    }

    void TearDown() override {
        // The empty value clears what a test installed through this namespace-level function, so
        // that it does not carry over to the next test.
        monitoramento::DefineLogEDoc({});
        ::unsetenv("VELTA_NOTASENTRADA_TRAFEGUS_APP");
    }

    void executa(const std::string& sql, const std::vector<Variant>& binds = {}) { banco.executa(sql, binds); }
    Variant valor(const std::string& sql, const std::vector<Variant>& binds = {}) { return banco.valor(sql, binds); }
    // The path goes into the STORED_PROCEDURE column.
    void recurso(int id, int idApi, const std::string& nome, const std::string& caminho) {
        executa("INSERT INTO VELTA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
                "STORED_PROCEDURE) VALUES (:1, :2, :3, :4)",
                {Variant(id), Variant(idApi), Variant(nome), Variant(caminho)});
    }
    // A log row of the log-in resource at a moment, with a status.
    void logLogin(core::DateTime quando, int status) {
        // RESOLVE_INTEGRACAO is 0 for a status from 200 to 299 and 1 otherwise: 204 stores 0,
        // while 300 and 401 store 1. The status itself is not stored.
        executa("INSERT INTO VELTA_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, TIMESTAMP_LOG, "
                "RESOLVE_INTEGRACAO) VALUES (VELTA_MAT.SQ_INTEGRACAO_LOG.NEXTVAL, 1, :1, :2)",
                {Variant::dateTime(quando), Variant(status >= 200 && status <= 299 ? 0 : 1)});
        // The pointer takes the moment of the latest call, even for a failed status or an earlier
        // time, so call order matters when a test logs several log-ins.
        executa("UPDATE VELTA_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :1 WHERE ID_INTEGRACAO_RECURSO = 1",
                {Variant::dateTime(quando)});
    }

    // The field order must match the column order of the query in logs, because rows are filled by
    // position.
    struct Linha {
        std::string identificador, chave, situacao, envio, retorno, mensagem;
        int resolve;
        std::string recurso;
    };
    // Rows come in id order. The inner join leaves out a log whose resource has no row.
    std::vector<Linha> logs() {
        std::vector<Linha> r;
        for (const auto& l : banco.database()
                                 .session()
                                 .query("SELECT L.IDENTIFICADOR, L.CHAVE, L.SITUACAO, L.JSON_ENVIO, L.JSON_RETORNO, "
                                        "L.MENSAGEM_RETORNO, L.RESOLVE_INTEGRACAO, R.NOME_RECURSO "
                                        "FROM VELTA_MAT.INTEGRACAO_LOG L JOIN VELTA_MAT.INTEGRACAO_RECURSO R "
                                        "ON R.ID_INTEGRACAO_RECURSO = L.ID_INTEGRACAO_RECURSO "
                                        "ORDER BY L.ID_INTEGRACAO_LOG")
                                 .rows)
            r.push_back({l[0].toString(), l[1].toString(), l[2].toString(), l[3].toString(), l[4].toString(),
                         l[5].toString(), l[6].toInt(), l[7].toString()});
        return r;
    }

    // The screen prepared for load 900 as the e-document screen prepares it.
    std::unique_ptr<TF_IntegracaoMonitoramentoViagens> abreTela(double romaneio = 900) {
        // The caller owns the screen. Company and load are assigned before FormShow, which is
        // called by hand, so they are set when it runs.
        auto t = std::make_unique<TF_IntegracaoMonitoramentoViagens>(nullptr);
        t->vCodigoEmpresa = 1;
        t->vSequencialRomaneio = romaneio;
        t->FormShow(t.get());
        return t;
    }
    // Returns the screen's messages in order, or only the red ones, each without its last
    // character, whatever that is; expected texts must be written without it.
    static std::vector<std::string> linhas(const TF_IntegracaoMonitoramentoViagens& t, bool soVermelhas) {
        std::vector<std::string> r;
        for (const auto& l : t.memoRetorno->logLines())
            if (!soVermelhas || l.color == ui::clRed) r.push_back(l.text.substr(0, l.text.size() - 1));
        return r;
    }
    static std::vector<std::string> linhasVermelhas(const TF_IntegracaoMonitoramentoViagens& t) {
        return linhas(t, true);
    }

    // Members are destroyed in reverse order, so the database outlives the interface backend and
    // the fake server.
    framework::testing::BancoTeste banco;
    ui::testing::ScriptedBackend ui;
    net::testing::ServicoFalso servico;
};

} // namespace monitoramento::testing
