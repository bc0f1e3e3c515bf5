// The tabs of Banrisul (41), Safra (422), Sofisa (637) and Sicoob (756): one
// inner page per group of forms, and the columns a new row clears when its
// form changes group.
#include "ConfiguraModalidade.h"

#include <vector>

#include "core/format.h"
#include "payables/ChavePix.h"

namespace modalidade_banco {

namespace {

// Whole texts are compared, so "1" is not "01". An empty form is in none of the lists used here
// and therefore falls through every group.
bool em(std::string_view v, std::initializer_list<std::string_view> lista) {
    for (std::string_view x : lista)
        if (x == v) return true;
    return false;
}

// A missing column reads as empty, so callers cannot tell the two apart and need not care whether
// the row was ever filled.
std::string ler(const Linha& l, const char* c) {
    const auto i = l.find(c);
    return i == l.end() ? std::string() : i->second;
}

// The names of one bank's controls.
struct Nomes {
    const char* paginas;            // the form page control
    // The order is fixed, because the code picks pages by index: 0 account, 1 slip, 2 bills with a
    // bar code, 3 tax, 4 PIX. A bank with fewer pages must never reach the higher indexes.
    std::vector<const char*> abas;  // its pages
    const char* favorecido;         // payee panel
    const char* camara;             // clearing-chamber choice
    std::vector<const char*> conta; // supplier-bank, agency, digit, account, digit edits and the bank search
    const char* saidaBanco;         // exit of the account page's bank edit
    const char* saidaBancoTT;       // exit of the slip page's bank edit
    const char* codBarraTT;         // slip page's code edit
    const char* rotuloBancoTT;      // slip page's bank-name label
    const char* rotuloTipoTT;       // slip page's bar-code type label
    // These two are used as keys by `Tributo` and by nothing else, so they may be null only for a
    // bank without a tax page.
    const char* lblExercicio;
    const char* edtExercicio;
    std::vector<const char*> referencia;   // reference number and payment-code controls
};

const Nomes kBanrisul = {
    "pgcBanrisul",
    {"tabBanrisulContaCorrente", "tabBanrisulTT", "tabBanrisulContasTributosComCodigoBarras", "tabBanrisulTributo"},
    "PnlBanrisulFavorecido",
    "rgpBanrisulCamaraCompensacao",
    {"edtBanrisulBancoFornecedor", "edtBanrisulAgencia", "edtBanrisulDigitoAgencia", "edtBanrisulConta",
     "edtBanrisulDigitoConta", "btnBanrisulBancoFornecedor"},
    "edtBanrisulBancoFornecedorExit",
    "edtBanrisulBancoFornecedorTTExit",
    "edtBanrisulCodBarraTT",
    "LblBancoFornBanrisul",
    "LblTipoCodigoBarraBanrisul",
    "LblExercicioBanrisul",
    "edtExercicioBanrisul",
    {"lblReferenciaBanrisul", "edtReferenciaBanrisul", "lblCodigoPagamentoBanrisul", "edtBanrisulTributoCodPagamento",
     "btnBanrisulTributoCodPagamento", "txtCodigoPagamentoBanrisul"},
};

// There are two pages only and the year controls are null, so `Tributo` must not be called with
// this set.
const Nomes kSafra = {
    "pgcSafra",
    {"tabSafraContaCorrente", "tabSafraTitulo"},
    "PnlSafraFavorecido",
    "rgpSafraCamaraCompensacao",
    {"edtSafraBancoFornecedor", "edtSafraAgencia", "edtSafraDigitoAgencia", "edtSafraConta", "edtSafraDigitoConta",
     "btnSafraBancoFornecedor"},
    "edtSafraBancoFornecedorExit",
    "edtSafraBancoFornecedorTTExit",
    "edtSafraCodBarraTT",
    "LblBancoFornSafra",
    "LblTipoCodigoBarraSafra",
    nullptr,
    nullptr,
    {},
};

// The only set with a fifth page; its PIX forms are the ones that use index 4.
const Nomes kSofisa = {
    "pgcSofisa",
    {"tabSofisaContaCorrente", "tabSofisaTT", "tabSofisaContasTributosComCodigoBarras", "tabSofisaTributo",
     "tabSofisaPIX"},
    "pnlSofisaFavorecido",
    "rgpSofisaCamaraCompensacao",
    {"edtSofisaBancoFornecedor", "edtSofisaAgencia", "edtSofisaDigitoAgencia", "edtSofisaConta",
     "edtSofisaDigitoConta", "btnSofisaBancoFornecedor"},
    "edtSofisaBancoFornecedorExit",
    "edtSofisaBancoFornecedorTTExit",
    "edtSofisaCodBarraTT",
    "LblBancoFornSofisa",
    "LblTipoCodigoBarraSofisa",
    "LblExercicioSofisa",
    "edtExercicioSofisa",
    {"lblReferenciaSofisa", "edtReferenciaSofisa", "lblCodigoPagamentoSofisa", "edtSofisaTributoCodPagamento",
     "btnSofisaTributoCodPagamento", "txtCodigoPagamentoSofisa"},
};

// The control names follow no common pattern, so they cannot be built from those of another bank.
// This set ends at index 3.
const Nomes kSicoob = {
    "pgcSicoob",
    {"TbSCreditoCCSicoob", "TbSDupBancariaSicoob", "TbSContasTributosComCodigoBarrasSicoob", "TbSTributoSicoob"},
    "PnlFavorecidoCPF_CNPJSicoob",
    "cxDBRadioGroup28",
    {"DBEdit156", "edtAgenciaSicoob", "edtDigitoAgenciaSicoob", "edtContaSicoob", "edtDigitoContaSicoob",
     "SpeedButton29"},
    "DBEdit156Exit",
    "DBEdtCodBancoFornSicoobExit",
    "EdtCodBarraSicoob",
    "LblBancoFornSicoob",
    "LblTipoCodigoBarraSicoob",
    "LblExercicioSicoob",
    "DBEditExercicioSicoob",
    {"lblReferenciaSicoob", "DBEdit189", "lblCodigoPagamentoSicoob", "Edt_CodigoPagamentoSicoob",
     "SpBCodigoPagamentoSicoob", "txtCodigoPagamentoSicoob"},
};

// Every run starts with the page control and its pages hidden and the payee shown.
Configuracao Inicio(const Nomes& n) {
    Configuracao c;
    // Starting values that the later steps overwrite. A form that belongs to no group keeps them,
    // and the tab then shows the payee panel and no page.
    c.visivel[n.paginas] = false;
    for (const char* a : n.abas) c.visivel[a] = false;
    c.visivel[n.favorecido] = true;
    return c;
}

// Only turns things on. It relies on `Inicio` having hidden the other pages; without that, the
// page of the previous form would stay visible.
void Mostra(Configuracao& c, const Nomes& n, const char* aba) {
    c.pagina = aba;
    c.visivel[n.paginas] = true;
    c.visivel[aba] = true;
}

// Call it after `Inicio`, because it hides the payee panel that `Inicio` shows. Forms 16 and 18
// take a full date of 8 characters, as in 10042027; the others take month and year in 6, as in
// 042027. The reference controls belong to form 16 alone.
void Tributo(Configuracao& c, const Nomes& n, const std::string& forma) {
    for (const char* r : n.referencia) c.visivel[r] = forma == "16";
    c.visivel[n.favorecido] = false;
    const bool dia = forma == "16" || forma == "18";
    c.captions[n.lblExercicio] = dia ? "Exercício (DDMMAAAA)" : "Exercício (MMAAAA)";
    c.tamanho[n.edtExercicio] = dia ? 8 : 6;
}

// Item 1 asks for the typed-line layout; any other value, also one that means no choice, gives the
// bar code.
void Leiaute(Configuracao& c, int item) { c.passos.push_back(item == 1 ? "AlternaLayoutTributo:L" : "AlternaLayoutTributo:B"); }

void Boleto(Configuracao& c, const Nomes& n, const Estado& e) {
    c.refazGrade = true;
    // The exit step is queued only with a bank filled in, so that an empty edit is not treated as
    // just typed.
    if (e.bancoTTPreenchido) c.passos.push_back(n.saidaBancoTT);
}

} // namespace

Configuracao ConfiguraTabBanrisul(const Estado& e) {
    const Nomes& n = kBanrisul;
    Configuracao c = Inicio(n);
    // Comes before the groups on purpose: a form with a fixed chamber writes its own code over
    // this empty one further down.
    if (e.insere && e.limpa) c.colunas["CODIGO_COMPENSACAO"] = c.colunas["TIPO_CHAVE"] = "";
    const std::string& f = e.forma;
    const char* const pix[] = {"pnlBanrisulPix", "ckb_Banrisul_tipo_chave_pix", "ckb_Banrisul_tipo_conta_pix",
                               "edt_Banrisul_chave_pix"};
    if (em(f, {"01", "03", "05", "10", "41", "43", "45"})) {
        Mostra(c, n, n.abas[0]);
        // The PIX controls share the account page, so they are switched off for every form but 45
        // and not hidden.
        for (const char* p : pix) c.habilitado[p] = f == "45";
        // Switched on for every account form; `CliqueTipoChaveBanrisul` writes the same entries
        // again according to the key kind.
        for (const char* p : n.conta) c.habilitado[p] = true;
        if (e.bancoFornecedor() > 0) c.passos.push_back(n.saidaBanco);
        // The chamber can be chosen for 01 and 10 only; for the other account forms the code
        // follows from the form.
        c.habilitado[n.camara] = !em(f, {"03", "05", "41", "43", "45"});
        // The fixed code is written only while the row is being edited, so merely showing a record
        // does not change it. Forms 01 and 10 match none of the tests and keep the user's choice.
        if (e.editando()) {
            if (f == "03" || f == "05") c.colunas["CODIGO_COMPENSACAO"] = "700";
            if (f == "41" || f == "43") c.colunas["CODIGO_COMPENSACAO"] = "018";
            if (f == "45") c.colunas["CODIGO_COMPENSACAO"] = "009";
        }
        c.passos.push_back("ckb_Banrisul_tipo_chave_pixClick");
    } else if (em(f, {"20", "30", "31"})) {
        // Form numbers have their own meaning per bank: 20 is a slip here, but a tax in
        // `ConfiguraSofisaOuSicoob`.
        Mostra(c, n, n.abas[1]);
        Boleto(c, n, e);
    } else if (f == "11") {
        Mostra(c, n, n.abas[2]);
        Leiaute(c, e.leiauteTT);
    } else if (em(f, {"16", "17", "18"})) {
        Mostra(c, n, n.abas[3]);
        Tributo(c, n, f);
    }
    return c;
}

Configuracao ConfiguraTabSafra(const Estado& e) {
    const Nomes& n = kSafra;
    Configuracao c = Inicio(n);
    if (e.insere && e.limpa) c.colunas["CODIGO_COMPENSACAO"] = c.colunas["TIPO_CHAVE"] = "";
    const std::string& f = e.forma;
    if (em(f, {"CC", "DOC", "TED", "CHQ"})) {
        Mostra(c, n, n.abas[0]);
        // A cheque goes through no clearing chamber, so the whole panel disappears for CHQ, while
        // the other forms show it disabled.
        c.visivel["pnlSafraCamaraCompensacao"] = f != "CHQ";
        if (f != "CHQ") {
            // One page serves transfers and cheques, so both branches set its caption; otherwise
            // it would keep the text of the form chosen before.
            c.captions[n.abas[0]] = "DOC / TED / Crédito em Conta";
            // Written whatever the editing state, and after the clearing above, so DOC ends with
            // 01, TED with 02 and CC with 03.
            c.colunas["CODIGO_COMPENSACAO"] = f == "DOC" ? "01" : f == "TED" ? "02" : "03";
            c.habilitado[n.camara] = false;
        } else {
            c.captions[n.abas[0]] = "Cheque Administrativo";
        }
        for (const char* p : n.conta) c.habilitado[p] = true;
        if (e.bancoFornecedor() > 0) c.passos.push_back(n.saidaBanco);
        // With clearing asked for, both columns get their defaults even when filled. The slip
        // branch below differs: it fills only the columns that are empty.
        if (e.limpa) {
            c.colunas["TIPO_DOCUMENTO"] = "OUT";
            c.colunas["INDICATIVO_FORMA_PAGAMENTO"] = "01";
        }
    } else if (em(f, {"CAB", "COB"})) {
        Mostra(c, n, n.abas[1]);
        c.captions[n.abas[1]] = "Liquidação de cobrança";
        Boleto(c, n, e);
        // Tests the row as it came in, not the columns already written to the configuration.
        if (ler(e.linha, "TIPO_DOCUMENTO").empty()) c.colunas["TIPO_DOCUMENTO"] = "OUT";
        if (ler(e.linha, "INDICATIVO_FORMA_PAGAMENTO").empty()) c.colunas["INDICATIVO_FORMA_PAGAMENTO"] = "01";
    }
    return c;
}

namespace {

// Sofisa and Sicoob share the design; Sicoob has no PIX page.
Configuracao ConfiguraSofisaOuSicoob(const Estado& e, const Nomes& n, bool sofisa) {
    Configuracao c = Inicio(n);
    const std::string& f = e.forma;
    // The two banks differ in their lists, so a form may be an account form for one and unknown to
    // the other, as 50 is. The groups do not overlap within a bank.
    const bool conta = sofisa ? em(f, {"01", "03", "04", "05", "41", "43", "44", "50", "70"})
                              : em(f, {"01", "03", "05", "41", "43"});
    // Must stay a subset of the account list, since it is looked at only inside that branch.
    const bool fixa = sofisa ? em(f, {"03", "41", "43", "44"}) : em(f, {"03", "41", "43"});
    const bool tributo = sofisa ? em(f, {"16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27"})
                                : em(f, {"16", "17", "18"});
    if (conta) {
        Mostra(c, n, n.abas[0]);
        c.habilitado[n.camara] = !fixa;
        if (e.bancoFornecedor() > 0) c.passos.push_back(n.saidaBanco);
        // A fixed chamber is written when the row is being edited: 700 for form 03, 018 for the
        // rest. A free one is emptied when clearing is asked for, so that no code from a fixed
        // form is left behind.
        if (fixa) {
            if (e.edita) c.colunas["CODIGO_COMPENSACAO"] = f == "03" ? "700" : "018";
        } else if (e.limpa) {
            c.colunas["CODIGO_COMPENSACAO"] = "";
        }
    } else if (f == "30" || f == "31") {
        Mostra(c, n, n.abas[1]);
        Boleto(c, n, e);
    } else if (f == "11") {
        Mostra(c, n, n.abas[2]);
        // The layout choice comes from a different field of `Estado` for each bank, though the
        // page and the step are alike.
        Leiaute(c, sofisa ? e.leiauteTT : e.leiauteTributos);
    } else if (tributo) {
        Mostra(c, n, n.abas[3]);
        Tributo(c, n, f);
    } else if (sofisa && (f == "45" || f == "47")) {
        // The `sofisa` test before this line also protects the index, as the other set has no page
        // 4. Form 45 pays by key and 47 by QR code, so exactly one of the two inputs is enabled.
        Mostra(c, n, n.abas[4]);
        c.habilitado["ckb_Sofisa_tipo_chave_pix"] = c.habilitado["edt_Sofisa_chave_pix"] = f == "45";
        c.habilitado["edt_sofisa_pix_qrcode"] = f == "47";
        if (e.limpa) c.colunas["FINALIDADE_DOC"] = "01";
    }
    return c;
}

// The slip and tax columns, and the transfer columns, that the clearing empties.
const char* const kBoletoTributo[] = {
    "CODIGO_BARRA_BOLETO",      "LINHA_DIGITAVEL_BLOCO1",     "LINHA_DIGITAVEL_BLOCO2",
    "LINHA_DIGITAVEL_BLOCO3",   "LINHA_DIGITAVEL_BLOCO4",     "DATA_VENCIMENTO_BOLETO",
    "DATA_PAGAMENTO_BOLETO",    "ID_FGTS",                    "NUMERO_LACRE_CONECT_SOCIAL",
    "DIGITO_LACRE_CONECT_SOCIAL", "CODIGO_RECEITA_TRIBUTO",   "NUMERO_REFERENCIA_TRIBUTO",
    "TIPO_CONTRIBUINTE",        "ID_CONTRIBUINTE",            "NOME_CONTRIBUINTE",
    "EXERCICIO",                "VALOR_OUTRAS_ENTIDADES",     "CODIGO_PARAMETRO_PAG_INSS",
    "DESCRICAO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS"};
// Includes the payment indicator, so a group that clears this list must write the indicator
// afterwards if it wants one.
const char* const kTransferencia[] = {"CODIGO_COMPENSACAO", "COMP_TIPO_SERVICO", "FINALIDADE_TED",
                                      "INDICATIVO_FORMA_PAGAMENTO"};
// The part of the slip and tax list that a tax form does not use. Tax forms clear this instead of
// `kBoletoTributo`, which would also empty contributor, year and revenue code.
const char* const kBlocosEDatas[] = {"LINHA_DIGITAVEL_BLOCO1", "LINHA_DIGITAVEL_BLOCO2", "LINHA_DIGITAVEL_BLOCO3",
                                     "LINHA_DIGITAVEL_BLOCO4", "DATA_VENCIMENTO_BOLETO", "DATA_PAGAMENTO_BOLETO"};

// The lists are tried in the order account, slip, tax, PIX, and the first match wins. They only
// refer to their elements, so a value of this type is built in the call itself and must not be
// stored for later.
struct Grupos {
    std::initializer_list<std::string_view> conta;      // account group
    std::initializer_list<std::string_view> anterior;   // account forms that keep the bar-code type
    std::initializer_list<std::string_view> fixa;       // forms with a fixed clearing chamber
    std::initializer_list<std::string_view> boleto;
    std::initializer_list<std::string_view> tributo;
    std::initializer_list<std::string_view> pix;        // a PIX group of its own
    bool padraoSoVazio;                                 // the transfer defaults only fill empty columns
};

// The row as the clearing changes it: each column written goes into the
// configuration the screen applies. It is a modality row of the PIX rules too.
class Limpeza : public Pagar::LinhaModalidade {
public:
    // Works on its own copy of the row: the caller's stays as it was, and later reads see what
    // earlier steps wrote.
    explicit Limpeza(const Estado& e) : linha_(e.linha) {}
    void limpa(const char* c) { grava(c, ""); }
    // Taking the array by reference keeps its length, so lists of any size can be passed without a
    // count or an end mark.
    template <std::size_t N> void limpa(const char* const (&cs)[N]) {
        for (const char* c : cs) limpa(c);
    }
    // Every change must pass through here. Writing only to the row would hide it from the screen,
    // and writing only to the configuration would make later `le` calls return the old value.
    void grava(const char* c, const std::string& v) {
        linha_[c] = v;
        r.colunas[c] = v;
    }
    std::string le(const char* c) const { return ler(linha_, c); }
    Configuracao r;

    bool vazio(std::string_view nome) const override { return texto(nome).empty(); }
    // The name is copied into a string first, because a `string_view` need not end in a null
    // character and `c_str` does. The copy lives until the call returns.
    std::string texto(std::string_view nome) const override { return le(std::string(nome).c_str()); }
    void defineTexto(std::string_view nome, const std::string& t) override { grava(std::string(nome).c_str(), t); }
    // The row holds only texts, so an amount is formatted before it is stored.
    void defineValor(std::string_view nome, double v) override {
        grava(std::string(nome).c_str(), core::formatFloat("0.##", v));
    }
    void limpa(std::string_view nome) override { grava(std::string(nome).c_str(), ""); }

private:
    Linha linha_;
};

Configuracao LimpaGrupos(const Estado& e, const Nomes& n, const Grupos& g) {
    Limpeza l(e);
    // Without a new row and a request to clear, the configuration goes back empty and nothing on
    // the screen or in the record changes.
    if (!e.insere || !e.limpa) return l.r;
    const std::string& f = e.forma;
    l.grava("TIPO_PESSOA_FAVORECIDO", "F");
    // This default lasts only where no later step empties the column: account and slip forms clear
    // it with `kBoletoTributo`, while tax forms keep the 2.
    l.grava("TIPO_CONTRIBUINTE", "2");
    // A zero bank number stands for no bank, so it is shown as empty.
    if (l.le("CODIGO_BANCO_FORNECEDOR") == "0") l.limpa("CODIGO_BANCO_FORNECEDOR");
    auto emLista = [&](std::initializer_list<std::string_view> lista) { return em(f, lista); };
    if (emLista(g.conta)) {
        // Enabled for the whole group first; the fixed forms switch it off again below.
        l.r.habilitado[n.camara] = true;
        l.limpa(kBoletoTributo);
        l.limpa("INDICATIVO_FORMA_PAGAMENTO");
        l.limpa("VALOR_DOCUMENTO");
        l.r.limpaTexto.push_back(n.codBarraTT);
        // The bar-code type survives a change between account forms and goes when the previous
        // form was of another kind. From 30 to 01 it is cleared, from 03 to 01 it stays. An empty
        // previous form means there is nothing to compare, so it stays too.
        if (!e.modalidadeAnterior.empty() && !em(e.modalidadeAnterior, g.anterior)) {
            l.limpa("ID_TIPO_CODBAR");
            l.r.limpaTexto.push_back(n.rotuloBancoTT);
            l.r.limpaTexto.push_back(n.rotuloTipoTT);
        }
        l.r.fechaGrade = true;
        const char* const padroes[][2] = {{"FINALIDADE_TED", "5"}, {"FINALIDADE_DOC", "20"}, {"COMP_TIPO_SERVICO", "01"}};
        // With `padraoSoVazio` a value the user already has is kept, as in `LimpaCamposBanrisul`;
        // the other callers overwrite it. These three columns are not among those cleared above.
        for (const auto& p : padroes)
            if (!g.padraoSoVazio || l.le(p[0]).empty()) l.grava(p[0], p[1]);
        // The column was emptied a few steps above and `le` sees that, so account forms end with
        // 01.
        if (l.le("INDICATIVO_FORMA_PAGAMENTO").empty()) l.grava("INDICATIVO_FORMA_PAGAMENTO", "01");
        if (emLista(g.fixa)) {
            l.r.habilitado[n.camara] = false;
            l.grava("CODIGO_COMPENSACAO", f == "03" ? "700" : "018");
        } else {
            // A chamber code left from a fixed form would be wrong for one the user chooses
            // freely.
            l.limpa("CODIGO_COMPENSACAO");
        }
        // Handed back as the previous form that the bar-code type test above compares. The PIX
        // group does not set it.
        l.r.modalidadeAnterior = f;
        // Placed last so that the PIX rules work on a row already cleared: 45 is not in the fixed
        // list, so its chamber code has just been emptied.
        if (f == "45") {   // PIX inside the Banrisul account group
            // The supplier's key is read by the screen's step that follows.
            Pagar::PreparaPixBanrisul(l, l.le("TIPO_CHAVE") == "05", {});
            l.r.passos.push_back("ChavePixFornecedor");
            l.r.passos.push_back("ckb_Banrisul_tipo_chave_pixClick");
        }
    } else if (emLista(g.boleto)) {
        // Both lists go, but unlike the tax branch this one leaves the bar-code type and the
        // document amount alone.
        l.limpa(kTransferencia);
        l.limpa(kBoletoTributo);
        l.grava("FINALIDADE_DOC", "3");
        l.r.modalidadeAnterior = f;
    } else if (emLista(g.tributo)) {
        l.limpa(kTransferencia);
        l.limpa("CODIGO_BARRA_BOLETO");
        l.limpa(kBlocosEDatas);
        l.limpa("ID_TIPO_CODBAR");
        l.limpa("VALOR_DOCUMENTO");
        l.r.limpaTexto.push_back(n.codBarraTT);
        l.r.limpaTexto.push_back(n.rotuloBancoTT);
        l.r.limpaTexto.push_back(n.rotuloTipoTT);
        l.r.fechaGrade = true;
        // Form 16 is the one that shows the reference controls, so the columns behind them are
        // kept for it alone.
        if (f != "16")
            for (const char* c : {"NUMERO_REFERENCIA_TRIBUTO", "CODIGO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS",
                                  "DESCRICAO_PARAMETRO_PAG_INSS"})
                l.limpa(c);
        l.grava("FINALIDADE_DOC", "3");
        l.r.modalidadeAnterior = f;
    } else if (emLista(g.pix)) {
        // The PIX rules know only the `LinhaModalidade` interface; its setters end in `grava`, so
        // what they change reaches the configuration as well.
        Pagar::PreparaPixSofisa(l);
    }
    return l.r;
}

} // namespace

// The flag and the set of names must agree, since the flag decides whether page 4 may be used.
Configuracao ConfiguraTabSofisa(const Estado& e) { return ConfiguraSofisaOuSicoob(e, kSofisa, true); }
Configuracao ConfiguraTabSicoob(const Estado& e) { return ConfiguraSofisaOuSicoob(e, kSicoob, false); }

Configuracao LimpaCamposBanrisul(const Estado& e) {
    // Form 45 sits in the account group here, hence the empty PIX list. The final true keeps
    // transfer defaults the user has already filled.
    return LimpaGrupos(e, kBanrisul,
                       {{"01", "03", "10", "41", "43", "45"},
                        {"01", "10", "03", "41", "43", "45"},
                        {"03", "41", "43", "10"},
                        {"20", "30", "31"},
                        {"16", "17", "18"},
                        {},
                        true});
}

Configuracao LimpaCamposSofisa(const Estado& e) {
    // Forms 45 and 47 have a group of their own, so they skip the account clearing and go straight
    // to the PIX rules.
    return LimpaGrupos(e, kSofisa,
                       {{"01", "03", "05", "41", "43", "44", "50", "70"},
                        {"01", "03", "05", "41", "43", "44"},
                        {"03", "41", "43", "44"},
                        {"30", "31"},
                        {"16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27"},
                        {"45", "47"},
                        false});
}

Configuracao LimpaCamposSicoob(const Estado& e) {
    // Previous and account lists are the same, so any move within the account group keeps the
    // bar-code type.
    return LimpaGrupos(e, kSicoob,
                       {{"01", "03", "05", "41", "43"},
                        {"01", "03", "05", "41", "43"},
                        {"03", "41", "43"},
                        {"30", "31"},
                        {"16", "17", "18"},
                        {},
                        false});
}

// Has its own sequence instead of `LimpaGrupos`, because the forms are letters and both of its
// groups start from the same two defaults.
Configuracao LimpaCamposSafra(const Estado& e) {
    const Nomes& n = kSafra;
    Limpeza l(e);
    if (!e.insere || !e.limpa) return l.r;
    const std::string& f = e.forma;
    l.grava("TIPO_PESSOA_FAVORECIDO", "F");
    l.grava("TIPO_CONTRIBUINTE", "2");
    if (l.le("CODIGO_BANCO_FORNECEDOR") == "0") l.limpa("CODIGO_BANCO_FORNECEDOR");
    const bool conta = em(f, {"CC", "DOC", "TED", "CHQ"}), boleto = em(f, {"CAB", "COB"});
    // The three writes above still count for a form outside both groups; it gets them and nothing
    // more.
    if (!conta && !boleto) return l.r;
    // Can be written before the clearing because neither branch empties these two columns.
    l.grava("INDICATIVO_FORMA_PAGAMENTO", "01");
    l.grava("TIPO_DOCUMENTO", "OUT");
    if (conta) {
        l.limpa(kBoletoTributo);
        l.limpa("VALOR_DOCUMENTO");
        l.limpa("FINALIDADE_DOC");
        l.r.limpaTexto.push_back(n.codBarraTT);
        l.r.fechaGrade = true;
    } else {
        // Three columns are named in place of `kTransferencia`, which would also empty the payment
        // indicator just set to 01.
        for (const char* c : {"CODIGO_COMPENSACAO", "COMP_TIPO_SERVICO", "FINALIDADE_TED"}) l.limpa(c);
        l.limpa(kBoletoTributo);
        l.limpa("FINALIDADE_DOC");
        l.limpa("ID_TIPO_CODBAR");
        l.r.limpaTexto.push_back(n.rotuloBancoTT);
        l.r.limpaTexto.push_back(n.rotuloTipoTT);
    }
    // Both groups record the form, so the next change knows where it came from.
    l.r.modalidadeAnterior = f;
    return l.r;
}

// The key kind enables the supplier's account on the Banrisul account page
// while the kind is not chosen, is "Dados Bancários", or cannot be chosen.
void CliqueTipoChaveBanrisul(Configuracao& c, bool escolhaHabilitada, const std::string& tipoChave) {
    const bool conta = Pagar::ContaFornecedorHabilitada(escolhaHabilitada, Pagar::PosicaoTipoChave(tipoChave));
    // The edits and the bank search button move together, so the user cannot search for a bank
    // while its edit is locked. Only these entries of `c` are touched.
    for (const char* p : kBanrisul.conta) c.habilitado[p] = conta;
}

} // namespace modalidade_banco
