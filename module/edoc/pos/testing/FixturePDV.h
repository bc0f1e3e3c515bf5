#pragma once
// Test support of the point-of-sale interface: the fixture database with the
// module's connection, a second connection standing for the point-of-sale
// program's own, and rows of a company's points of sale and coupons.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/variant.h"
#include "db/database.h"
#include "framework/testing/BancoTeste.h"

namespace PDV::testing {

struct PontoVenda {
    int sequencial = 1;
    std::string impressora = "IMP-CAIXA";
    std::string formaImpressao = "E";
    std::string serieNota = "1";
    std::optional<int> tipoEmissaoContingencia;   // unset: Null
    std::optional<std::string> contingenciaMotivo;
    int ativo = 1;
    std::string modoIntegracao = "ONLINE";
};

struct ParametrosEmpresa {
    int empresa = 1;
    std::string cnpj = "11.222.333/0001-81";
    std::string host = "127.0.0.1";
    std::string porta;                 // "" : the given port
    std::string grupo = "GRUPOPDV";
    std::string usuario = "pdv";
    std::string senha;
    std::string delimitador = "|";
    std::string versaoNFCe = "4.00";
    std::string versaoNFe = "4.00";
    std::string serieNFe = "2";
};

struct Cupom {
    int empresa = 1;
    int pdv = 1;
    std::string situacao = "D";
    std::string chave;                 // "" : Null
    long long numero = 0;              // 0: the coupon's id
    std::string tipoNota = "NFCE";
    std::optional<int> tipoEmissao;
    std::string email;
};

class BancoPDV {
public:
    explicit BancoPDV(framework::testing::BancoTeste& banco);
    ~BancoPDV();

    // The point-of-sale program's connection on the same database file.
    db::Database& conexao() { return *conexao_; }

    // The company's point-of-sale settings (VELTA_PDV.PARAMETROS, EMPRESA,
    // PARAMETROS_VENDA) and its points of sale.
    void empresa(const ParametrosEmpresa& p, const std::vector<PontoVenda>& pdvs = {PontoVenda{}});
    // A coupon; its id.
    long long cupom(const Cupom& c = {});

    // Statements and values on the point-of-sale connection.
    void executa(const std::string& sql, const std::vector<core::Variant>& binds = {});
    core::Variant valor(const std::string& sql, const std::vector<core::Variant>& binds = {});
    // Every change of a coupon (of its `coluna` when given) fails with
    // `mensagem` until permiteAlteracoes.
    void recusaAlteracoes(const std::string& mensagem, const std::string& coluna = {});
    void permiteAlteracoes();
    // A column of a coupon.
    core::Variant coluna(long long idCupom, const std::string& nome);

private:
    framework::testing::BancoTeste& banco_;
    std::unique_ptr<db::Database> conexao_;
};

} // namespace PDV::testing
