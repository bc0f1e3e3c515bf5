#include "ModalidadeBanco.h"

namespace modalidade_banco {

namespace {

std::string_view apara(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

} // namespace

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

std::optional<TabBanco> TabDoBanco(long long codigoBanco, std::string_view leiautePagFor) {
    const bool cnab240 = leiautePagFor == "CNAB 240";
    for (const TabBanco& t : Tabs())
        if (t.codigoBanco == codigoBanco && (codigoBanco != 237 || t.cnab240 == cnab240)) return t;
    return std::nullopt;
}

const std::vector<BoletoTab>& BoletosTabs() {
    static const std::vector<BoletoTab> t = {
        {"TabBrasil", "dbtCodBancoFornBB", "lblBancoForn", "dbtTipoCodBarBB", "lblTipoCodBarBB", "edtCodBarBB",
         "rgTipoLayoutBB", "lblCodBarBB", "btnApagaCodBarBB", "psqBancoBB", nullptr},
        {"TabSantander", "dbtCodBancoFornSantander", "lblBancoFornSantander", "dbtTipoCodBarSantander",
         "lblTipoCodBarSantander", "edtCodBarSantander", "rgTipoLayoutSantander", "lblCodBarSantander", "btnApagaCodBarSantander", "psqBancoSantander", nullptr},
        {"tabBanrisul", "edtBanrisulBancoFornecedorTT", "LblBancoFornBanrisul", "edtBanrisulTipoCodBarraTT",
         "LblTipoCodigoBarraBanrisul", "edtBanrisulCodBarraTT", "rgpBanrisulTipoLayout", "lblCodBarBanrisul", "btnBanrisulCodBarraLimpa", "btnBanrisulBancoTT", "btnBanrisulTipoCodigoBarra"},
        {"TabBradesco", "edBanco", "lbbanco", "dbtTipoCodBar", "lblTipoCodBar", "ed_Codigo_Barra", "rg_Linha_Barra", "lb_Linha_Barra", "SpeedButton1", "B_Banco_Pagfor", nullptr},
        {"TabBradescoCNAB240", "dbtCodBancoFornBradesco", "lblBancoFornBradesco", "dbtTipoCodBarBradesco",
         "lblTipoCodBarBradesco", "edtCodBarBradesco", "rgTipoLayoutBradesco", "lblCodBarBradesco", "btnApagaCodBarBradesco", "psqBancoBradescoTT", nullptr},
        {"TabItau", "dbtCodBancoFornItau", "lblBancoFornItau", "dbtTipoCodBarItau", "lblTipoCodBarItau",
         "edtCodBarItau", "rgTipoLayoutItau", "lblCodBarItau", "btnApagaCodBarItau", "psqBancoItau", nullptr},
        {"TabReal", "dbtCodBancoFornReal", "lblBancoFornReal", "dbtTipoCodBarReal", "lblTipoCodBarReal",
         "edtCodBarReal", "rgTipoLayoutReal", "lblCodBarReal", "SpeedButton16", "psqBancoReal", nullptr},
        {"TabHSBC", "DBEdit13", "Label21", "dbtTipoCodBarHSBC", "lblTipoCodBarHSBC", "edtCodBarHSBC",
         "rgTipoLayoutHSBC", "Label20", "SpeedButton12", "SpeedButton10", nullptr},
        {"TabUnibanco", "dbtCodBancoFornUnb", "lblBancoFornUnb", "dbtTipoCodBarUnb", "lblTipoCodBarUnb",
         "edtCodBarUnb", "rgTipoLayoutUnb", "lblCodBarUnb", "SpeedButton18", "psqBancoUnb", nullptr},
        {"tabSafra", "edtSafraBancoFornecedorTT", "lblSafraBancoTT", "edtSafraTipoCodBarraTT",
         "lblSafraTipoCodBarraTT", "edtSafraCodBarraTT", "rgpSafraTipoLayout", "lblCodBarSafra", "btnSafraCodBarraLimpa", "btnSafraBancoTT", "btnSafraTipoCodigoBarra"},
        {"tabSofisa", "edtSofisaBancoFornecedorTT", "lblSofisaBancoTT", "edtSofisaTipoCodBarraTT",
         "lblSofisaTipoCodBarraTT", "edtSofisaCodBarraTT", "rgpSofisaTipoLayout", "lblCodBarSofisa", "btnSofisaCodBarraLimpa", "btnSofisaBancoTT", "btnSofisaTipoCodigoBarra"},
        {"TabCitibank", "dbtCodBancoFornCtb", "lblBancoFornCtb", "dbtTipoCodBarCtb", "lblTipoCodBarCtb",
         "edtCodBarCtb", "rgTipoLayoutCtb", "lblCodBarCtb", "btnApagaCodBarCtb", "psqBancoCtb", nullptr},
        {"TbSSicoob", "DBEdtCodBancoFornSicoob", "LblBancoFornSicoob", "DBEdTipoCodBarSicoob",
         "LblTipoCodigoBarraSicoob", "EdtCodBarraSicoob", "RdGTipoLayoutSicoob", "lblCodBarSicoob", "SpBCodigoBarraSicoob", "SpBBancoFornSicoob", "SpBTipoCodigoBarraSicoob"},
    };
    return t;
}

const BoletoTab* BoletoDoTab(std::string_view tab) {
    for (const BoletoTab& b : BoletosTabs())
        if (tab == b.tab) return &b;
    return nullptr;
}

bool BancoPagadorAceito(std::string_view leiautePagFor) { return !apara(leiautePagFor).empty(); }

Copia CopiaFornecedor(long long codigoBanco, std::string_view modalidade, std::string_view tipoChave,
                      std::string_view chavePix) {
    const bool bancoPix = codigoBanco == 341 || codigoBanco == 237 || codigoBanco == 41 || codigoBanco == 637;
    if (!bancoPix || (modalidade != "45" && modalidade != "47")) return Copia::Conta;
    if (apara(tipoChave).empty() || apara(chavePix).empty()) return Copia::Nada;
    return Copia::Chave;
}

} // namespace modalidade_banco
