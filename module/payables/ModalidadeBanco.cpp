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
         "rgTipoLayoutBB"},
        {"TabSantander", "dbtCodBancoFornSantander", "lblBancoFornSantander", "dbtTipoCodBarSantander",
         "lblTipoCodBarSantander", "edtCodBarSantander", "rgTipoLayoutSantander"},
        {"tabBanrisul", "edtBanrisulBancoFornecedorTT", "LblBancoFornBanrisul", "edtBanrisulTipoCodBarraTT",
         "LblTipoCodigoBarraBanrisul", "edtBanrisulCodBarraTT", "rgpBanrisulTipoLayout"},
        {"TabBradesco", "edBanco", "lbbanco", "dbtTipoCodBar", "lblTipoCodBar", "ed_Codigo_Barra", "rg_Linha_Barra"},
        {"TabBradescoCNAB240", "dbtCodBancoFornBradesco", "lblBancoFornBradesco", "dbtTipoCodBarBradesco",
         "lblTipoCodBarBradesco", "edtCodBarBradesco", "rgTipoLayoutBradesco"},
        {"TabItau", "dbtCodBancoFornItau", "lblBancoFornItau", "dbtTipoCodBarItau", "lblTipoCodBarItau",
         "edtCodBarItau", "rgTipoLayoutItau"},
        {"TabReal", "dbtCodBancoFornReal", "lblBancoFornReal", "dbtTipoCodBarReal", "lblTipoCodBarReal",
         "edtCodBarReal", "rgTipoLayoutReal"},
        {"TabHSBC", "DBEdit13", "Label21", "dbtTipoCodBarHSBC", "lblTipoCodBarHSBC", "edtCodBarHSBC",
         "rgTipoLayoutHSBC"},
        {"TabUnibanco", "dbtCodBancoFornUnb", "lblBancoFornUnb", "dbtTipoCodBarUnb", "lblTipoCodBarUnb",
         "edtCodBarUnb", "rgTipoLayoutUnb"},
        {"tabSafra", "edtSafraBancoFornecedorTT", "lblSafraBancoTT", "edtSafraTipoCodBarraTT",
         "lblSafraTipoCodBarraTT", "edtSafraCodBarraTT", "rgpSafraTipoLayout"},
        {"tabSofisa", "edtSofisaBancoFornecedorTT", "lblSofisaBancoTT", "edtSofisaTipoCodBarraTT",
         "lblSofisaTipoCodBarraTT", "edtSofisaCodBarraTT", "rgpSofisaTipoLayout"},
        {"TabCitibank", "dbtCodBancoFornCtb", "lblBancoFornCtb", "dbtTipoCodBarCtb", "lblTipoCodBarCtb",
         "edtCodBarCtb", "rgTipoLayoutCtb"},
        {"TbSSicoob", "DBEdtCodBancoFornSicoob", "LblBancoFornSicoob", "DBEdTipoCodBarSicoob",
         "LblTipoCodigoBarraSicoob", "EdtCodBarraSicoob", "RdGTipoLayoutSicoob"},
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
