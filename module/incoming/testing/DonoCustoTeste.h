#pragma once
// Support of the cost-row and freight-link screen tests: the owners' datasets
// (cost rows of an item, cost rows of an invoice, freight links of an invoice)
// built with the owners' own statements and cached updates over a fixture
// invoice, and the budget accounts, cost objects, ledger accounts and employee
// rights those screens check against.
#include <memory>
#include <string>

#include "incoming/costs/DonoCustos.h"
#include "db/datasource.h"
#include "db/query.h"
#include "db/updatesql.h"
#include "framework/testing/BancoTeste.h"
#include "suitedb/testing/fixture.h"

namespace incoming::testing {

// The cost rows of one invoice item (Q_Objeto_Custo_Empenho and the item's Q_Total_Custo).
class DonoItemTeste : public custos::DonoCusto {
public:
    DonoItemTeste(long long nota, long long material, int almoxarifado, int empresa);
    db::DataSource* FonteLinhas() override { return ds_.get(); }
    core::Variant EmpresaDocumento() override { return core::Variant(empresa_); }
    db::DataSource* FonteTotais() override { return dsTotal_.get(); }
    void AtualizaTotais() override;
    int atualizacoes = 0;   // how often the screen asked for the totals

    std::unique_ptr<db::Query> Q_Objeto_Custo_Empenho, Q_Total_Custo;
    std::unique_ptr<db::UpdateSql> UPD_Objeto_Custo_Empenho;

private:
    int empresa_;
    std::unique_ptr<db::DataSource> ds_, dsTotal_;
};

// The cost rows of one invoice (Q_DistribuicaoCusto and the header's Q_Total_Custo).
class DonoNotaTeste : public custos::DonoCusto {
public:
    DonoNotaTeste(long long nota, int empresa);
    db::DataSource* FonteLinhas() override { return ds_.get(); }
    core::Variant EmpresaDocumento() override { return core::Variant(empresa_); }
    db::DataSource* FonteTotais() override { return dsTotal_.get(); }
    void AtualizaTotais() override;

    std::unique_ptr<db::Query> Q_DistribuicaoCusto, Q_Total_Custo;
    std::unique_ptr<db::UpdateSql> Upd_DistribuicaoCusto;

private:
    int empresa_;
    std::unique_ptr<db::DataSource> ds_, dsTotal_;
};

// The freight links of a freight invoice (Q_Frete_Nota).
class DonoFreteTeste : public custos::DonoLinha {
public:
    DonoFreteTeste(long long notaFrete, int empresa);
    db::DataSource* FonteLinhas() override { return ds_.get(); }
    core::Variant EmpresaDocumento() override { return core::Variant(empresa_); }
    void reabre();

    std::unique_ptr<db::Query> Q_Frete_Nota;
    std::unique_ptr<db::UpdateSql> Upd_Frete_Nota;

private:
    long long nota_;
    int empresa_;
    std::unique_ptr<db::DataSource> ds_;
};

// The register the checks look at. The invoice's company is a branch of
// `matriz`; the database user "TESTE" is employee 1.
//   cost objects: 10 ADMINISTRATIVO, 20 PRODUCAO (both the user's), 30 INATIVO
//     (the user's, inactive), 40 DIRETORIA and 50 COMERCIAL (not the user's);
//   classic budget accounts (group D): 500 linked to 10, 20, 30 and 40 (its
//     ledger account is the company's account 500), 510 inactive,
//     520 not financial, 530 linked only to 40; 600 of a group "R";
//   ledger accounts numbered like budget accounts: 3101 (head office, cost
//     centre, only 10), 3102 (head office, cost centre, 10 and 20), 3103 (the
//     company, no cost centre), 3104 (the company, cost centre, none listed),
//     3105 (another company), 3106 (the company, 40 and 50), 3000 (head
//     office, parent of 3101 and 3102).
struct CadastroCustos {
    int empresa = 0, matriz = 0, outra = 0;
    long long material = 0, combustivel = 0;
    void cria(framework::testing::BancoTeste& banco, suitedb::testing::Fixture& fx);
};

// Configuration switches.
void PlanoUnificado(framework::testing::BancoTeste& banco, bool unificado);
void CalculoFaturamento(framework::testing::BancoTeste& banco, const std::string& metodo);

} // namespace incoming::testing
