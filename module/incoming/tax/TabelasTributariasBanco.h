#pragma once
// The code tables of the tax-code validators, read from the database by key
// with bound parameters.
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>

#include "incoming/tax/U_NotaEntradaRotinas.h"

namespace db {
class Database;
class Query;
}

namespace NotaEntradaRotinas {

class TabelasTributariasBanco : public TabelasTributarias {
public:
    explicit TabelasTributariasBanco(db::Database& banco);
    ~TabelasTributariasBanco() override;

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
    // Each code-table query is prepared once and run again with new values.
    db::Query& Consulta(std::initializer_list<const char*> linhas);
    db::Database& banco_;
    std::unordered_map<std::string, std::unique_ptr<db::Query>> consultas_;
};

// The candidate sources of the DIFAL calculation form for an item: the
// configuration switch, the entry-tax parameter rows of the item's states and
// category (only when the switch is on), the exception of the material's
// fiscal class and the supplier's form.
FontesFormaDifal LeFontesFormaDifal(db::Database& banco, const ItemDifal& item, double codigoFornecedor,
                                    double codigoMaterial);

// FormaCalculoDifal with its sources read from the database.
std::string FormaCalculoDifal(db::Database& banco, const ItemDifal& item, double codigoFornecedor,
                              double codigoMaterial);

} // namespace NotaEntradaRotinas
