/*
 * Declares the database side of the tax-code lookups: the item screen makes one object on first
 * use and passes it to its tax validators, which reach the code tables through the base class. A
 * code without a row can be reported as an empty optional.
 */
#pragma once
// The code tables of the tax-code validators, read from the database by key
// with bound parameters.
#include "incoming/U_NotaEntradaRotinas.h"

namespace db {
class Database;
}

namespace NotaEntradaRotinas {

class TabelasTributariasBanco : public TabelasTributarias {
public:
    explicit TabelasTributariasBanco(db::Database& banco) : banco_(banco) {}

    std::optional<SituacaoICMS> BuscaSituacaoICMS(const std::string& codigo) override;
    std::optional<SituacaoIPIouPISCofins> BuscaSituacaoIPI(const std::string& codigo) override;
    std::optional<SituacaoIPIouPISCofins> BuscaSituacaoPISCofins(const std::string& codigo) override;
    double RessarcimentoSTCategoria(double categoria) override;
    std::optional<std::string> OperacaoCFOP(double cfop) override;
    std::optional<std::string> TipoCreditoPermitido(double cfop, const std::string& codigo) override;
    std::optional<std::string> BaseCreditoPermitida(double cfop, const std::string& codigo) override;
    std::optional<PessoaFisicaPISCofins> PessoaFisica(const std::string& codigoPISCofins,
                                                      double codigoFornecedor) override;

private:
    // A reference, not an owner: the database must outlive this object.
    db::Database& banco_;
};

} // namespace NotaEntradaRotinas
