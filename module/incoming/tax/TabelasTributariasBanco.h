#pragma once
// The code tables of the tax-code validators, read from the database by key
// with bound parameters.
#include <array>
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

// The answers of the three situation tables (ICMS, IPI, PIS/COFINS) are
// remembered by code for the object's life, or until Esquece: they are code
// tables a screen reads again for every item it computes. The other lookups
// go to the database on every call.
class TabelasTributariasBanco : public TabelasTributarias {
public:
    explicit TabelasTributariasBanco(db::Database& banco);
    ~TabelasTributariasBanco() override;

    // Forgets the remembered situations: the next lookups read the database.
    void Esquece();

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
    // Each code-table query is made once, in its own slot, and run again with
    // new values.
    enum Slot : std::size_t {
        kIcms, kIpi, kPisCofins, kRessarcimento, kOperacaoCfop, kTipoCredito, kBaseCredito, kPessoaFisica, kSlots
    };
    db::Query& Consulta(Slot slot, std::initializer_list<const char*> linhas);
    db::Database& banco_;
    std::array<std::unique_ptr<db::Query>, kSlots> consultas_;
    std::unordered_map<std::string, std::optional<SituacaoICMS>> icms_;
    std::unordered_map<std::string, std::optional<SituacaoIPIouPISCofins>> ipi_, pisCofins_;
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
