/*
 * Answers the payment-modality screen's questions from constant tables and short comparisons,
 * touching neither form nor database. A paying bank and its layout lead to a tab row, and that
 * row's component name is the key into the slip table and the bar-code bill table. Each table is a
 * function-local static, built on its first call and never changed afterwards, so the pointers and
 * references handed out stay valid while the program runs. Lookups scan from the top and return
 * the first match, or an empty result when there is none. The remaining functions judge a layout
 * and choose what the supplier copy writes, using only their arguments.
 */
#include "ModalidadeBanco.h"
#include "core/utf.h"

namespace modalidade_banco {

// Bank 237 has two rows, told apart only by the last field; every other bank has one row and
// leaves it false. The first field is also the key of the slip and bill tables, so a renamed tab
// must be renamed there too, or its lookup returns nullptr.
const std::vector<TabBanco>& Tabs() {
    static const std::vector<TabBanco> tabs = {
        {"TabBrasil", "Banco do Brasil", 1, false},
        {"TabSantander", "Santander", 33, false},
        {"tabBanrisul", "Banrisul", 41, false},
        {"TabBradesco", "Bradesco", 237, false},
        {"TabBradescoCNAB240", "Bradesco", 237, true},
        {"TabItau", "Itaú", 341, false},
        {"TabReal", "Banco Real", 356, false},
        {"TabHSBC", "HSBC", 399, false},
        {"TabUnibanco", "Unibanco", 409, false},
        {"tabSafra", "Safra", 422, false},
        {"tabSofisa", "Sofisa", 637, false},
        {"TabCitibank", "CitiBank", 745, false},
        {"TbSSicoob", "SICOOB", 756, false},
    };
    return tabs;
}

// The layout decides only for bank 237: with "CNAB 240" it skips the "TabBradesco" row, whose flag
// is false, and returns "TabBradescoCNAB240". Bank 41 with "CNAB 240" still gets "tabBanrisul",
// because for other banks the flag is not compared. The caller receives a copy of the row.
std::optional<TabBanco> TabDoBanco(long long codigoBanco, std::string_view leiautePagFor) {
    // The match is exact, with no trimming or case folding, so "cnab 240", an empty layout and
    // "PAGFOR" all count as the other layout.
    const bool cnab240 = leiautePagFor == "CNAB 240";
    for (const TabBanco& t : Tabs())
        if (t.codigoBanco == codigoBanco && (codigoBanco != 237 || t.cnab240 == cnab240)) return t;
    return std::nullopt;
}

// The rows are filled by position and every field of BoletoTab is a const char*, so the compiler
// accepts two swapped names without a word. Keep the order of the struct when adding a row. All
// tabs of Tabs() have a row here.
const std::vector<BoletoTab>& BoletosTabs() {
    // tab, slip bank, its name, bar-code type, its description, code, layout, label, clear, searches
    static const std::vector<BoletoTab> t = {
        {"TabBrasil", "dbtCodBancoFornBB", "lblBancoForn", "dbtTipoCodBarBB", "lblTipoCodBarBB", "edtCodBarBB",
         "rgTipoLayoutBB", "lblCodBarBB", "btnApagaCodBarBB", "psqBancoBB", "psqTipoCodBarBB"},
        {"TabSantander", "dbtCodBancoFornSantander", "lblBancoFornSantander", "dbtTipoCodBarSantander", "lblTipoCodBarSantander", "edtCodBarSantander",
         "rgTipoLayoutSantander", "lblCodBarSantander", "SpeedButton23", "psqBancoSantander", "psqTipoCodBarSantander"},
        {"tabBanrisul", "edtBanrisulBancoFornecedorTT", "LblBancoFornBanrisul", "edtBanrisulTipoCodBarraTT", "LblTipoCodigoBarraBanrisul", "edtBanrisulCodBarraTT",
         "rgpBanrisulTipoLayout", "lblBanrisulCodBarras", "btnBanrisulCodBarraLimpa", "btnBanrisulBancoTT", "btnBanrisulTipoCodigoBarra"},
        {"TabBradesco", "edBanco", "lbbanco", "dbtTipoCodBar", "lblTipoCodBar", "ed_Codigo_Barra",
         "rg_Linha_Barra", "lb_Linha_Barra", "SpeedButton1", "B_Banco_Pagfor", "psqTipoCodBar"},
        {"TabBradescoCNAB240", "dbtCodBancoFornBradesco", "lblBancoFornBradesco", "dbtTipoCodBarBradesco", "lblTipoCodBarBradesco", "edtCodBarBradesco",
         "rgTipoLayoutBradesco", "Label230", "SpeedButton26", "psqBancoBradesco1", "psqTipoCodBarbradesco"},
        {"TabItau", "dbtCodBancoFornItau", "lblBancoFornItau", "dbtTipoCodBarItau", "lblTipoCodBarItau", "edtCodBarItau",
         "rgTipoLayoutItau", "lblCodBarItau", "SpeedButton22", "psqBancoItau", "psqTipoCodBarItau"},
        {"TabReal", "dbtCodBancoFornReal", "lblBancoFornReal", "dbtTipoCodBarReal", "lblTipoCodBarReal", "edtCodBarReal",
         "rgTipoLayoutReal", "lblCodBarReal", "SpeedButton16", "psqBancoReal", "psqTipoCodBarReal"},
        {"TabHSBC", "DBEdit13", "Label21", "dbtTipoCodBarHSBC", "lblTipoCodBarHSBC", "edtCodBarHSBC",
         "rgTipoLayoutHSBC", "Label20", "SpeedButton12", "SpeedButton10", "psqTipoCodBarHSBC"},
        {"TabUnibanco", "dbtCodBancoFornUnb", "lblBancoFornUnb", "dbtTipoCodBarUnb", "lblTipoCodBarUnb", "edtCodBarUnb",
         "rgTipoLayoutUnb", "lblCodBarUnb", "SpeedButton18", "psqBancoUnb", "psqTipoCodBarUnb"},
        {"tabSafra", "edtSafraBancoFornecedorTT", "LblBancoFornSafra", "edtSafraTipoCodBarraTT", "LblTipoCodigoBarraSafra", "edtSafraCodBarraTT",
         "rgpSafraTipoLayout", "lblSafraCodBarras", "btnSafraCodBarraLimpa", "btnSafraBancoTT", "btnSafraTipoCodigoBarra"},
        {"tabSofisa", "edtSofisaBancoFornecedorTT", "LblBancoFornSofisa", "edtSofisaTipoCodBarraTT", "LblTipoCodigoBarraSofisa", "edtSofisaCodBarraTT",
         "rgpSofisaTipoLayout", "lblSofisaCodBarras", "btnSofisaCodBarraLimpa", "btnSofisaBancoTT", "btnSofisaTipoCodigoBarra"},
        {"TabCitibank", "dbtCodBancoFornCtb", "lblBancoFornCtb", "dbtTipoCodBarCtb", "lblTipoCodBarCtb", "edtCodBarCtb",
         "rgTipoLayoutCtb", "lblCodBarCtb", "SpeedButton20", "psqBancoCtb", "psqTipoCodBarCtb"},
        {"TbSSicoob", "DBEdtCodBancoFornSicoob", "LblBancoFornSicoob", "DBEdTipoCodBarSicoob", "LblTipoCodigoBarraSicoob", "EdtCodBarraSicoob",
         "RdGTipoLayoutSicoob", "Label296", "SpBCodigoBarraSicoob", "SpBBancoFornSicoob", "SpBTipoCodigoBarraSicoob"},
    };
    return t;
}

// The comparison is by content and case-sensitive: "tabBanrisul" is found, "TabBanrisul" is not.
// The pointer refers to the static table, so the caller must not free it, and must test it for
// nullptr before use.
const BoletoTab* BoletoDoTab(std::string_view tab) {
    for (const BoletoTab& b : BoletosTabs())
        if (tab == b.tab) return &b;
    return nullptr;
}

// Only five tabs have this page. Bank 237 has it under the "CNAB 240" tab alone, so "TabBradesco"
// has no row. The inner braces fill the four blocks, in the order the typed line is split.
const std::vector<ContasTab>& ContasTabs() {
    static const std::vector<ContasTab> t = {
        {"TabSantander",
         "edtCodBarraSantanderCtaTriComCodigoBarra",
         {"edtLinDig1SantanderCtaTriComCodigoBarra", "edtLinDig2SantanderCtaTriComCodigoBarra",
          "edtLinDig3SantanderCtaTriComCodigoBarra", "edtLinDig4SantanderCtaTriComCodigoBarra"},
         "edtDataVencimentoSantanderCtaTriComCodigoBarra",
         "edtValorSantanderCtaTriComCodigoBarra",
         "rgTipoLayoutSantanderCtaTriComCodigoBarra",
         "SpeedButton24",
         "SpeedButton28"},
        {"tabBanrisul",
         "EdtCodBarraBanrisulCtaTriComCodigoBarra",
         {"EdtLinDig1BanrisulCtaTriComCodigoBarra", "edtLinDig2BanrisulCtaTriComCodigoBarra",
          "edtLinDig3BanrisulCtaTriComCodigoBarra", "edtLinDig4BanrisulCtaTriComCodigoBarra"},
         "edtDataVencimentoBanrisulCtaTriComCodigoBarra",
         "edtValorBanrisulCtaTriComCodigoBarra",
         "RdGTipoLayoutTributosBanrisul",
         "SpeedButton39",
         "btnBanrisulCodBrrasLimpaLinhaDigitavel"},
        {"TabBradescoCNAB240",
         "edtCodBarraBradescoCtaTriComCodigoBarra",
         {"edtLinDig1BradescoCtaTriComCodigoBarra", "edtLinDig2BradescoCtaTriComCodigoBarra",
          "edtLinDig3BradescoCtaTriComCodigoBarra", "edtLinDig4BradescoCtaTriComCodigoBarra"},
         "edtDataVencimentoCtaTriComCodigoBarra",
         "edtValorCtaTriComCodigoBarra",
         "rgTipoLayoutBradescoCtaTriComCodigoBarra",
         "SpeedButton27",
         "SpeedButton13"},
        {"tabSofisa",
         "EdtCodBarraSofisaCtaTriComCodigoBarra",
         {"EdtLinDig1SofisaCtaTriComCodigoBarra", "EdtLinDig2SofisaCtaTriComCodigoBarra",
          "EdtLinDig3SofisaCtaTriComCodigoBarra", "EdtLinDig4SofisaCtaTriComCodigoBarra"},
         "EdtDataVencimentoSofisaCtaTriComCodigoBarra",
         "edtValorSofisaCtaTriComCodigoBarra",
         "RdGTipoLayoutTributosSofisa",
         "btnCodBarraSofisaCtaTriComCodigoBarra",
         "btnSofisaCodBrrasLimpaLinhaDigitavel"},
        {"TbSSicoob",
         "EdtCodBarraSicoobCtaTriComCodigoBarra",
         {"EdtLinDig1SicoobCtaTriComCodigoBarra", "EdtLinDig2SicoobCtaTriComCodigoBarra",
          "EdtLinDig3SicoobCtaTriComCodigoBarra", "EdtLinDig4SicoobCtaTriComCodigoBarra"},
         "EdtDataVencimentoSicoobCtaTriComCodigoBarra",
         "edtValorSicoobCtaTriComCodigoBarra",
         "RdGTipoLayoutTributosSicoob",
         "SpeedButton30",
         "SpeedButton32"},
    };
    return t;
}

// nullptr is a normal answer here, as for "TabItau" or "TabHSBC", and tells the caller that the
// tab has no such page.
const ContasTab* ContasDoTab(std::string_view tab) {
    for (const ContasTab& c : ContasTabs())
        if (tab == c.tab) return &c;
    return nullptr;
}

// Codes are three-character text with their leading zeros, not numbers, and the sequence has gaps,
// so a code cannot serve as an index.
const std::vector<std::pair<const char*, const char*>>& FiliaisCitibank() {
    static const std::vector<std::pair<const char*, const char*>> f = {
        {"001", "SÃO PAULO"}, {"003", "RIO DE JANEIRO"}, {"004", "CAMPINAS"},      {"006", "RECIFE"},
        {"007", "SALVADOR"},  {"008", "BRASILIA"},       {"009", "BELO HORIZONTE"}, {"010", "CURITUBA"},
        {"011", "PORTO ALEGRE"}, {"016", "RIBEIRÃO PRETO"}, {"021", "CAMPO GRANDE"}};
    return f;
}

// Only the code passed in is trimmed; after that the text must be equal. "001" gives "SÃO PAULO",
// while "1" finds nothing and gives an empty string.
std::string NomeFilialCitibank(std::string_view codigo) {
    const std::string c = core::trim(codigo);
    for (const auto& [cod, nome] : FiliaisCitibank())
        if (c == cod) return nome;
    return {};
}

// Trimming comes first so that a layout made only of spaces is refused like an empty one. The text
// itself is not compared with known layouts.
bool BancoPagadorAceito(std::string_view leiautePagFor) { return !core::trim(leiautePagFor).empty(); }

// Bank and form are decided before the key is looked at, so a missing key matters only where a key
// would be copied. Bank 756 with form "47" and no key gives Conta, whereas bank 237 with form "45"
// and a key of spaces gives Nada.
Copia CopiaFornecedor(long long codigoBanco, std::string_view modalidade, std::string_view tipoChave,
                      std::string_view chavePix) {
    // These four banks are a closed list: a further bank that should copy the key must be added
    // here, otherwise its rows fall to the account copy.
    const bool bancoPix = codigoBanco == 341 || codigoBanco == 237 || codigoBanco == 41 || codigoBanco == 637;
    if (!bancoPix || (modalidade != "45" && modalidade != "47")) return Copia::Conta;
    // Either one being blank is enough to stop the copy. The result is Nada and not Conta, so a
    // row meant for a key does not overwrite the supplier's account instead.
    if (core::trim(tipoChave).empty() || core::trim(chavePix).empty()) return Copia::Nada;
    return Copia::Chave;
}

} // namespace modalidade_banco
