/*
 * Builds, over the test database, the datasets that the cost and freight screens expect from their
 * owner. Each owner class opens a query with cached updates, attaches the statements that write
 * its rows, and exposes the result as a data source; the two cost owners add a totals query that
 * AtualizaTotais reruns on demand. The register that those screens check against is filled
 * separately by cria, and two helpers flip configuration values. An owner reads its rows in its
 * constructor, so the invoice's rows must exist before it is built, or be re-read afterwards.
 */
#include "testing/DonoCustoTeste.h"

#include "incoming/costs/ConsultasCustos.h"
#include "db/field.h"

namespace incoming::testing {

namespace {

// Returns a closed query, so that the caller can set parameters and handlers before opening it.
std::unique_ptr<db::Query> consulta(const std::string& nome, const char* sql) {
    auto q = std::make_unique<db::Query>(nome);
    q->setDatabaseName("Data_Base");
    q->setSql(sql);
    return q;
}

// Binds the three write statements to the query and switches it to cached updates. This has to
// happen before the query is opened, which is why each constructor calls it straight after
// consulta. The update object keeps the query's address, so the query must live as long as it
// does.
std::unique_ptr<db::UpdateSql> atualizacao(const std::string& nome, db::Query& q, const char* modifica,
                                           const char* insere, const char* exclui) {
    auto u = std::make_unique<db::UpdateSql>(nome);
    u->modifySql().setText(modifica);
    u->insertSql().setText(insere);
    u->deleteSql().setText(exclui);
    u->setDataSet(&q);
    q.setCachedUpdates(true);
    return u;
}

// ---- the invoice's cost rows
const char* const SQL_DistribuicaoCusto = R"SQL(SELECT NC.ID_NOTA_ENTRADA_CUSTO, NC.SEQUENCIAL_NOTA_ENTRADA, NC.CODIGO_OBJETO_CUSTO, NC.CODIGO_EMPENHO,
       NC.CODIGO_CONTA_CONTABIL, NC.VALOR, NC.ORIGEM, E.DESCRICAO DESCRICAO_EMPENHO,
       O.DESCRICAO DESCRICAO_OBJETO_CUSTO, C.DESCRICAO DESCRICAO_CONTA_CONTABIL, C.CONTA
  FROM VELTA_MAT.NOTA_ENTRADA_CUSTO NC
  LEFT JOIN VELTA_GER.EMPENHO E ON E.CODIGO_EMPENHO = NC.CODIGO_EMPENHO
  LEFT JOIN VELTA_GER.OBJETO_CUSTO O ON O.CODIGO_OBJETO_CUSTO = NC.CODIGO_OBJETO_CUSTO
  LEFT JOIN VELTA_FIS.CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = NC.CODIGO_CONTA_CONTABIL
 WHERE NC.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
 ORDER BY NC.ID_NOTA_ENTRADA_CUSTO)SQL";
// Leaves the invoice key and ORIGEM out of the SET list, so an edited row stays on its invoice and
// keeps its origin; only the insert below writes them. The row is found by the OLD_ value of its
// key.
const char* const SQL_Upd_Distribuicao_Modifica = R"SQL(UPDATE VELTA_MAT.NOTA_ENTRADA_CUSTO
   SET CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO = :CODIGO_EMPENHO,
       CODIGO_CONTA_CONTABIL = :CODIGO_CONTA_CONTABIL, VALOR = :VALOR
 WHERE ID_NOTA_ENTRADA_CUSTO = :OLD_ID_NOTA_ENTRADA_CUSTO)SQL";
const char* const SQL_Upd_Distribuicao_Insere = R"SQL(INSERT INTO VELTA_MAT.NOTA_ENTRADA_CUSTO
  (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, CODIGO_CONTA_CONTABIL, VALOR, ORIGEM)
VALUES (:ID_NOTA_ENTRADA_CUSTO, :SEQUENCIAL_NOTA_ENTRADA, :CODIGO_OBJETO_CUSTO, :CODIGO_EMPENHO,
        :CODIGO_CONTA_CONTABIL, :VALOR, :ORIGEM))SQL";
const char* const SQL_Upd_Distribuicao_Exclui =
    "DELETE FROM VELTA_MAT.NOTA_ENTRADA_CUSTO WHERE ID_NOTA_ENTRADA_CUSTO = :OLD_ID_NOTA_ENTRADA_CUSTO";
// The left join and NVL keep an invoice without cost rows in the result, with 0 distributed and
// its full total still to distribute. With VALOR_TOTAL 100 and rows of 30 and 20 it gives 50 and
// 50; with rows adding up to 120, A_DISTRIBUIR is -20.
const char* const SQL_Total_Custo_Nota = R"SQL(SELECT NVL(SUM(NC.VALOR), 0) VALOR_DISTRIBUIDO, N.VALOR_TOTAL - NVL(SUM(NC.VALOR), 0) A_DISTRIBUIR
  FROM VELTA_MAT.NOTA_ENTRADA N
  LEFT JOIN VELTA_MAT.NOTA_ENTRADA_CUSTO NC ON NC.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA
 WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
 GROUP BY N.VALOR_TOTAL)SQL";

// ---- the freight links
const char* const SQL_Frete_Nota = R"SQL(SELECT FN.SEQUENCIAL_FRETE_NOTA_ENTRADA, FN.SEQUENCIAL_NOTA_FRETE, FN.SEQUENCIAL_NOTA_ENTRADA,
       N.NOTA_ENTRADA, N.SERIE, N.ESPECIE, N.DATA_ENTRADA, N.VALOR_TOTAL, F.RAZAO_SOCIAL, F.CODIGO_FORNECEDOR
  FROM VELTA_MAT.FRETE_NOTA_ENTRADA FN
  JOIN VELTA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = FN.SEQUENCIAL_NOTA_ENTRADA
  JOIN VELTA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR
 WHERE FN.SEQUENCIAL_NOTA_FRETE = :SEQUENCIAL_NOTA_ENTRADA
 ORDER BY FN.SEQUENCIAL_FRETE_NOTA_ENTRADA)SQL";
// Only the two ends of the link are written. The number, series, date, value and supplier in the
// select come from joined tables and are there for display.
const char* const SQL_Upd_Frete_Modifica = R"SQL(UPDATE VELTA_MAT.FRETE_NOTA_ENTRADA
   SET SEQUENCIAL_NOTA_FRETE = :SEQUENCIAL_NOTA_FRETE, SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
 WHERE SEQUENCIAL_FRETE_NOTA_ENTRADA = :OLD_SEQUENCIAL_FRETE_NOTA_ENTRADA)SQL";
const char* const SQL_Upd_Frete_Insere = R"SQL(INSERT INTO VELTA_MAT.FRETE_NOTA_ENTRADA
  (SEQUENCIAL_FRETE_NOTA_ENTRADA, SEQUENCIAL_NOTA_FRETE, SEQUENCIAL_NOTA_ENTRADA)
VALUES (:SEQUENCIAL_FRETE_NOTA_ENTRADA, :SEQUENCIAL_NOTA_FRETE, :SEQUENCIAL_NOTA_ENTRADA))SQL";
const char* const SQL_Upd_Frete_Exclui =
    "DELETE FROM VELTA_MAT.FRETE_NOTA_ENTRADA WHERE SEQUENCIAL_FRETE_NOTA_ENTRADA = :OLD_SEQUENCIAL_FRETE_NOTA_ENTRADA";

} // namespace

DonoItemTeste::DonoItemTeste(long long nota, long long material, int almoxarifado, int empresa) : empresa_(empresa) {
    Q_Objeto_Custo_Empenho = consulta("Q_Objeto_Custo_Empenho", custos::SQL_Objeto_Custo_Empenho);
    UPD_Objeto_Custo_Empenho =
        atualizacao("UPD_Objeto_Custo_Empenho", *Q_Objeto_Custo_Empenho, custos::SQL_Upd_Objeto_Custo_Modifica,
                    custos::SQL_Upd_Objeto_Custo_Insere, custos::SQL_Upd_Objeto_Custo_Exclui);
    // Keys are passed as floating point, which holds whole numbers exactly up to 2^53.
    Q_Objeto_Custo_Empenho->paramByName("MATERIAL").setAsFloat(static_cast<double>(material));
    Q_Objeto_Custo_Empenho->paramByName("ALMOXARIFADO").setAsFloat(almoxarifado);
    Q_Objeto_Custo_Empenho->paramByName("SEQUENCIAL_NOTA_ENTRADA").setAsFloat(static_cast<double>(nota));
    // Assigned before open, because the formats are applied when that call fires the handler;
    // later reopenings apply them again.
    Q_Objeto_Custo_Empenho->afterOpen = [](db::DataSet& d) {
        d.fieldByName("VALOR").setDisplayFormat(",0.00");
        d.fieldByName("QUANTIDADE_COMBUSTIVEL").setDisplayFormat("##,###,##0.00");
        d.fieldByName("KM_ATUAL").setDisplayFormat("##,###,##0");
    };
    Q_Objeto_Custo_Empenho->open();
    ds_ = std::make_unique<db::DataSource>("DS_Objeto_Custo_Empenho", Q_Objeto_Custo_Empenho.get());

    Q_Total_Custo = consulta("Q_Total_Custo", custos::SQL_Total_Custo_Item);
    // AtualizaTotais sets no parameters, so this 0 holds for each refresh unless a test assigns
    // another value.
    Q_Total_Custo->paramByName("VALOR_DESCONTO").setAsFloat(0);
    Q_Total_Custo->paramByName("MATERIAL").setAsFloat(static_cast<double>(material));
    Q_Total_Custo->paramByName("NOTA_ENTRADA").setAsFloat(static_cast<double>(nota));
    Q_Total_Custo->afterOpen = [](db::DataSet& d) {
        d.fieldByName("VALOR_DISTRIBUIDO").setDisplayFormat(",0.00");
        d.fieldByName("A_DISTRIBUIR").setDisplayFormat(",0.00");
    };
    // The totals query is still closed at this point, unlike in DonoNotaTeste: its first figures
    // arrive with the first AtualizaTotais, and atualizacoes therefore counts every opening made
    // by this class.
    dsTotal_ = std::make_unique<db::DataSource>("DS_Total_Custo", Q_Total_Custo.get());
}

// Closing and reopening runs the sum again with the parameters set in the constructor. The count
// goes up first, so a refresh is recorded even if the query then fails.
void DonoItemTeste::AtualizaTotais() {
    ++atualizacoes;
    Q_Total_Custo->close();
    Q_Total_Custo->open();
}

// Follows the same order as the item owner, but keyed by the invoice alone, and opens the totals
// at once so that they can be read before any refresh.
DonoNotaTeste::DonoNotaTeste(long long nota, int empresa) : empresa_(empresa) {
    Q_DistribuicaoCusto = consulta("Q_DistribuicaoCusto", SQL_DistribuicaoCusto);
    Upd_DistribuicaoCusto = atualizacao("Upd_DistribuicaoCusto", *Q_DistribuicaoCusto, SQL_Upd_Distribuicao_Modifica,
                                        SQL_Upd_Distribuicao_Insere, SQL_Upd_Distribuicao_Exclui);
    Q_DistribuicaoCusto->paramByName("SEQUENCIAL_NOTA_ENTRADA").setAsFloat(static_cast<double>(nota));
    Q_DistribuicaoCusto->afterOpen = [](db::DataSet& d) { d.fieldByName("VALOR").setDisplayFormat(",0.00"); };
    Q_DistribuicaoCusto->open();
    ds_ = std::make_unique<db::DataSource>("DS_DistribuicaoCusto", Q_DistribuicaoCusto.get());

    Q_Total_Custo = consulta("Q_Total_Custo", SQL_Total_Custo_Nota);
    Q_Total_Custo->paramByName("SEQUENCIAL_NOTA_ENTRADA").setAsFloat(static_cast<double>(nota));
    Q_Total_Custo->afterOpen = [](db::DataSet& d) {
        d.fieldByName("VALOR_DISTRIBUIDO").setDisplayFormat(",0.00");
        d.fieldByName("A_DISTRIBUIR").setDisplayFormat(",0.00");
    };
    Q_Total_Custo->open();
    dsTotal_ = std::make_unique<db::DataSource>("DS_Total_Custo", Q_Total_Custo.get());
}

// The sum is taken from the table, so edits still held in the cached updates of
// Q_DistribuicaoCusto do not count until they are applied.
void DonoNotaTeste::AtualizaTotais() {
    Q_Total_Custo->close();
    Q_Total_Custo->open();
}

DonoFreteTeste::DonoFreteTeste(long long notaFrete, int empresa) : nota_(notaFrete), empresa_(empresa) {
    Q_Frete_Nota = consulta("Q_Frete_Nota", SQL_Frete_Nota);
    Upd_Frete_Nota = atualizacao("Upd_Frete_Nota", *Q_Frete_Nota, SQL_Upd_Frete_Modifica, SQL_Upd_Frete_Insere,
                                 SQL_Upd_Frete_Exclui);
    // Attached while the query is closed; reabre then does the first opening, so first load and
    // reload share one path.
    ds_ = std::make_unique<db::DataSource>("DS_Frete_Nota", Q_Frete_Nota.get());
    reabre();
}

// Reads the links again, for instance after a test has changed the table directly.
void DonoFreteTeste::reabre() {
    Q_Frete_Nota->close();
    // Despite its name, this parameter is compared with SEQUENCIAL_NOTA_FRETE, so it takes the
    // freight invoice's key. The rows returned describe the invoices linked to it.
    Q_Frete_Nota->paramByName("SEQUENCIAL_NOTA_ENTRADA").setAsFloat(static_cast<double>(nota_));
    Q_Frete_Nota->open();
    // This query has no afterOpen handler, so the format is set again after each opening made
    // here.
    Q_Frete_Nota->fieldByName("VALOR_TOTAL").setDisplayFormat("###,###,##0.00");
}

// Fills the register in dependency order: companies and materials first, because later rows use
// their generated keys. The other keys are fixed numbers that tests can name, so call it once per
// database.
void CadastroCustos::cria(framework::testing::BancoTeste& banco, suitedb::testing::Fixture& fx) {
    matriz = fx.empresa({.razaoSocial = "MATRIZ TESTE"});
    outra = fx.empresa({.razaoSocial = "OUTRA EMPRESA"});
    empresa = fx.empresa({.razaoSocial = "FILIAL TESTE", .matriz = matriz});
    material = fx.material({.descricao = "PAPEL A4"});
    combustivel = fx.material({.descricao = "OLEO DIESEL S10", .unidade = "LT"});
    // The pair 7 and 8 matches the values stored for the branch in the next statement and sets the
    // diesel apart from the paper. Change both places together.
    banco.executa("UPDATE VELTA_MAT.MATERIAL SET CODIGO_GRUPO = 7, CODIGO_FAMILIA = 8 WHERE CODIGO_MATERIAL = :1",
                  {core::Variant(static_cast<double>(combustivel))});
    banco.executa("INSERT INTO VELTA_FRO.PARAMETRO_EMPRESA VALUES (:1, 7, 8)", {core::Variant(empresa)});

    banco.executa("INSERT INTO VELTA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME) VALUES (1, 'TESTE', 'TESTE')");
    banco.executa("INSERT INTO VELTA_GER.GRUPO_EMPENHO VALUES (1, 'DESPESAS', 'D')");
    banco.executa("INSERT INTO VELTA_GER.GRUPO_EMPENHO VALUES (2, 'RECEITAS', 'R')");
    // These inserts name no columns, so the values must follow the table's column order.
    for (const auto& o : std::vector<std::vector<core::Variant>>{
             {10, "ADMINISTRATIVO", 1}, {20, "PRODUCAO", 1}, {30, "INATIVO", 0}, {40, "DIRETORIA", 1}, {50, "COMERCIAL", 1}})
        banco.executa("INSERT INTO VELTA_GER.OBJETO_CUSTO VALUES (:1, :2, :3)", o);
    // Object 30 is granted too, which leaves its inactive flag as the only thing that tells it
    // from 10 and 20. Objects 40 and 50 are active but not granted.
    for (int o : {10, 20, 30})
        banco.executa("INSERT INTO VELTA_GER.OBJETO_CUSTO_FUNCIONARIO VALUES (1, :1)", {core::Variant(o)});

    // Classic budget accounts.
    for (const auto& e : std::vector<std::vector<core::Variant>>{{500, "MATERIAL DE ESCRITORIO", 1, 1, 1},
                                                                 {510, "VIAGENS", 1, 0, 1},
                                                                 {520, "ADIANTAMENTOS", 1, 1, 0},
                                                                 {530, "DIRETORIA", 1, 1, 1},
                                                                 {600, "VENDAS", 2, 1, 1}})
        banco.executa("INSERT INTO VELTA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ID_GRUPO_EMPENHO, ATIVO, "
                      "TIPO_EMPENHO_FINANCEIRO) VALUES (:1, :2, :3, :4, :5)",
                      e);
    // Accounts 510, 520 and 600 are linked to object 10, which is active and granted, so a refusal
    // can only come from the account's own flag or group. Account 530 has just object 40, which
    // isolates the missing right.
    for (const auto& l : std::vector<std::vector<core::Variant>>{{500, 10}, {500, 20}, {500, 30}, {500, 40}, {510, 10}, {520, 10}, {530, 40},
                                                                 {600, 10}})
        banco.executa("INSERT INTO VELTA_GER.EMPENHO_CONTA (CODIGO_EMPENHO, CODIGO_EMPRESA, CODIGO_OBJETO_CUSTO) "
                      "VALUES (:1, :2, :3)",
                      {l[0], core::Variant(empresa), l[1]});

    // Ledger accounts and the budget accounts numbered like them.
    struct Conta {
        // The id is the key that other tables refer to, while conta is the visible account number.
        // A pai of 0 stands for no parent and is stored as null.
        int id, empresa, conta;
        const char* descricao;
        int pai, centro;
    };
    // Account 1 comes before 2 and 3, which name it as their parent.
    const Conta contas[] = {
        {1, matriz, 3000, "DESPESAS", 0, 0},           {2, matriz, 3101, "COMBUSTIVEIS", 1, 1},
        {3, matriz, 3102, "MANUTENCAO", 1, 1},         {4, empresa, 3103, "TAXAS", 0, 0},
        {5, empresa, 3104, "SERVICOS DE TERCEIROS", 0, 1}, {6, outra, 3105, "CONTA DE OUTRA EMPRESA", 0, 1},
        {7, empresa, 500, "MATERIAL DE ESCRITORIO", 0, 1}, {8, empresa, 3106, "PATRIMONIO", 0, 1},
    };
    for (const auto& c : contas) {
        banco.executa("INSERT INTO VELTA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, DESCRICAO, "
                      "CODIGO_CONTA_PAI, ID_GRUPO_EMPENHO, POSSUI_CENTRO_CUSTO, ATIVA) VALUES (:1, :2, :3, :4, :5, 1, :6, 1)",
                      {core::Variant(c.id), core::Variant(c.empresa), core::Variant(c.conta), core::Variant(c.descricao),
                       c.pai ? core::Variant(c.pai) : core::Variant(), core::Variant(c.centro)});
        // Account 500 already has its budget account from the classic list, so inserting it here
        // would duplicate the code. The others, from 3000 up, get one with the same number: ledger
        // id 2 yields budget account 3101. Columns not named here take their defaults.
        if (c.conta >= 3000)
            banco.executa("INSERT INTO VELTA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ID_GRUPO_EMPENHO) VALUES (:1, :2, 1)",
                          {core::Variant(c.conta), core::Variant(c.descricao)});
    }
    // The first value is the ledger id, not the account number: 2 is 3101, 3 is 3102 and 8 is
    // 3106. Id 5, account 3104, requires a cost centre but gets no row, which gives the case with
    // no objects listed.
    banco.executa("INSERT INTO VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO VALUES (2, 10)");
    banco.executa("INSERT INTO VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO VALUES (3, 10)");
    banco.executa("INSERT INTO VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO VALUES (3, 20)");
    banco.executa("INSERT INTO VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO VALUES (8, 40)");
    banco.executa("INSERT INTO VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO VALUES (8, 50)");
}

// There is no WHERE, so the setting changes in every configuration row; if the table is empty,
// nothing is stored.
void PlanoUnificado(framework::testing::BancoTeste& banco, bool unificado) {
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET PLANO_CONTAS_UNIFICADO = :1", {core::Variant(unificado ? 1 : 0)});
}

// An empty method is stored as null, which lets a test cover the unset configuration.
void CalculoFaturamento(framework::testing::BancoTeste& banco, const std::string& metodo) {
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET CALCULO_FATURAMENTO = :1",
                  {metodo.empty() ? core::Variant() : core::Variant(metodo)});
}

} // namespace incoming::testing
