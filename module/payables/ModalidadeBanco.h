#pragma once
// Rules of the payment-modality screen that need no form: which bank tab a
// paying bank shows, whether a paying bank may be chosen at all, and what the
// supplier copy writes.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace modalidade_banco {

// One bank tab of the modality screen.
struct TabBanco {
    const char* nome;      // component name of the tab sheet
    const char* caption;   // the tab's caption
    int codigoBanco;       // paying bank that shows the tab
    bool cnab240;          // for bank 237: the tab of the "CNAB 240" layout
};

// The 13 bank tabs in page order.
const std::vector<TabBanco>& Tabs();

// The tab that shows a paying bank with its payment-file layout; none for a
// bank without a tab.
std::optional<TabBanco> TabDoBanco(long long codigoBanco, std::string_view leiautePagFor);

// A paying bank may be chosen only when its layout, trimmed, is not blank
// (the layout is read only for banks enabled for electronic remittance).
bool BancoPagadorAceito(std::string_view leiautePagFor);

// The slip page of a bank tab: the slip's bank edit with the label of the
// bank's name, the bar-code type edit with the label of its description, the
// code edit and the bar code / typed line choice.
struct BoletoTab {
    const char* tab;
    const char* banco;
    const char* rotuloBanco;
    const char* tipo;
    const char* rotuloTipo;
    const char* codBarra;
    const char* leiaute;
    const char* rotuloLeiaute;   // caption beside the code edit
    const char* limpa;           // clear button of the code edit
    const char* buscaBanco;      // search of the slip's bank
    const char* buscaTipo;       // search of the bar-code type (nullptr: none)
};
const std::vector<BoletoTab>& BoletosTabs();
const BoletoTab* BoletoDoTab(std::string_view tab);

// The page of utility and tax bills with a bar code: the bar-code edit, the
// four typed-line blocks, the due date, the value, the bar code / typed line
// choice and the clear buttons of the code and of the blocks (nullptr: none).
struct ContasTab {
    const char* tab;
    const char* codBarra;
    const char* blocos[4];
    const char* vencimento;
    const char* valor;
    const char* leiaute;
    const char* limpaBarra;
    const char* limpaBlocos;
};
const std::vector<ContasTab>& ContasTabs();
const ContasTab* ContasDoTab(std::string_view tab);

// Citibank's branches (code, name) and the name of one ("" when unknown).
const std::vector<std::pair<const char*, const char*>>& FiliaisCitibank();
std::string NomeFilialCitibank(std::string_view codigo);

// What "Atualizar Fornecedor" writes to the supplier.
enum class Copia { Chave, Conta, Nada };

// The paying banks 341, 237, 41 and 637 with form "45" or "47" copy the PIX
// key; every other row copies the account. A key copy with an empty key or key
// kind writes nothing, so the supplier's registered key is never erased.
Copia CopiaFornecedor(long long codigoBanco, std::string_view modalidade, std::string_view tipoChave,
                      std::string_view chavePix);

} // namespace modalidade_banco
