#pragma once
// What a bank tab of the payment-modality screen shows for a form of payment:
// the active form page, the payee panels, the panels of the tax page, the
// captions, the enabled and visible controls and the columns written. Plain
// decision tables; the screen applies the result to its controls.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace modalidade_banco {

struct Configuracao {
    std::string pagina;                       // active form page; "" leaves the pages as they are
    std::optional<bool> favorecido;           // payee panel
    std::optional<bool> dadosFavorecido;      // payee-data panel (person kind, CNPJ/CPF)
    std::map<std::string, bool> visivel;      // panels, page tabs and controls shown or hidden
    std::map<std::string, bool> habilitado;   // controls (and "group[item]" items) enabled or not
    std::map<std::string, std::string> captions;
    std::map<std::string, std::string> colunas;   // columns written
    bool refazGrade = false;                  // the bank-slip field grid is rebuilt
};

// Banco do Brasil (bank 1): the form of payment and the row's PAGAMENTO_FGTS.
Configuracao ConfiguraBancoBrasil(std::string_view forma, int pagamentoFgts);

// Banco Real (bank 356): the form of payment and the row's PAGAMENTO_FGTS.
Configuracao ConfiguraBancoReal(std::string_view forma, int pagamentoFgts);

// Itaú (bank 341). The service-type items of its credit page are not set here.
Configuracao ConfiguraItau(std::string_view forma);

// Unibanco (bank 409). Radio-group items are named by their value ("group:value").
Configuracao ConfiguraUnibanco(std::string_view forma);

// Bradesco with the PagFor layout: the form, whether the row is new and the
// supplier's bank (0 when none).
Configuracao ConfiguraBradescoPagFor(std::string_view forma, bool insere, long long bancoFornecedor);

} // namespace modalidade_banco
