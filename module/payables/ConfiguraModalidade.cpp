/*
 * Turns a bank number and a form-of-payment code into a Configuracao, a description of what the
 * payment screen should show, enable, caption, clear and write, without touching any control
 * itself. ConfiguraModalidadeBanco picks the bank's function and merges its result over two
 * defaults with Junta, where later values win. Most bank functions first choose a page from a
 * table or an if chain, then apply rules that hold for every form, so a code that matches nothing
 * still gets those rules. The Combo functions, the item lists and AjustaCamposTributo are separate
 * entry points for the form-of-payment selectors. Apart from tables built once and then only read,
 * no state is kept between calls.
 */
#include "ConfiguraModalidade.h"

#include <initializer_list>
#include <vector>

#include "payables/FormasLancamento.h"

namespace modalidade_banco {

namespace {

// Exact text match, so "1" does not match "01". An empty form matches only a list that contains an
// empty string.
bool em(std::string_view v, const std::vector<std::string_view>& lista) {
    for (std::string_view x : lista)
        if (x == v) return true;
    return false;
}

// The panels of the Banco do Brasil tax page.
const char* const kPaineisTributoBB[] = {"pnlExercicioBB",         "pnlParcelaBB",     "pnlReceitaTributoBB",
                                         "pnlOutrasEntidadesBB",   "pnlInscricaoEstadualBB",
                                         "pnlDividaAtivaBB"};

// One row covers all the forms that lead to the same screen. The Real table further down uses the
// same type, so a change here affects both banks.
struct LinhaBB {
    std::vector<std::string_view> formas;
    const char* pagina;
    bool favorecido, dados;
    std::vector<const char*> paineis;   // tax panels shown (tax page only)
    const char* exercicio;                        // caption of the exercise label; nullptr: unchanged
};

// Built on the first call and kept for the life of the program. The views inside point to string
// literals, so they stay valid. A form should sit in one row only, because the reader stops at the
// first match.
const std::vector<LinhaBB>& TabelaBB() {
    static const std::vector<LinhaBB> t = {
        {{"01", "02", "03", "04", "05", "10"}, "TabCreditoCCBB", true, true, {}, nullptr},
        {{"30", "31"}, "TabDupBancariaBB", true, true, {}, nullptr},
        {{"11"}, "TabDupBancariaBB", true, false, {}, nullptr},
        {{"16"}, "TabTributoBB", false, false, {"pnlExercicioBB", "pnlOutrasEntidadesBB"}, "Exercício (DDMMAAAA)"},
        {{"17"}, "TabTributoBB", false, false, {"pnlExercicioBB", "pnlOutrasEntidadesBB"}, "Exercício (MMAAAA)"},
        {{"18"}, "TabTributoBB", false, false, {"pnlExercicioBB", "pnlReceitaTributoBB", "pnlOutrasEntidadesBB"},
         "Exercício (MMAAAA)"},
        {{"21"}, "TabTributoBB", false, false, {"pnlExercicioBB", "pnlInscricaoEstadualBB"},
         "Exercício (MMAAAA) / N° Parcela"},
        {{"22", "23", "24"}, "TabTributoBB", false, false,
         {"pnlExercicioBB", "pnlParcelaBB", "pnlOutrasEntidadesBB", "pnlInscricaoEstadualBB", "pnlDividaAtivaBB"},
         "Exercício (MMAAAA)"},
    };
    return t;
}

} // namespace

// Works in three stages: the table row, the extras of form "11", then the rules for every form. A
// code with no row leaves pagina empty but still passes through the last stage.
Configuracao ConfiguraBancoBrasil(std::string_view forma, int pagamentoFgts) {
    Configuracao c;
    for (const LinhaBB& l : TabelaBB()) {
        if (!em(forma, l.formas)) continue;
        c.pagina = l.pagina;
        c.favorecido = l.favorecido;
        c.dadosFavorecido = l.dados;
        // The panels are hidden first and then the row's own are shown, so nothing remains from
        // the form chosen before. For "16" all six are set to false, then pnlExercicioBB and
        // pnlOutrasEntidadesBB go back to true. Swapping the two loops would hide everything.
        if (c.pagina == "TabTributoBB") {
            for (const char* p : kPaineisTributoBB) c.visivel[p] = false;
            for (const char* p : l.paineis) c.visivel[p] = true;
            c.visivel["pnlFGTSBB"] = false;
            c.visivel["pnlTipoServicoTributoBB"] = false;
        }
        // With nullptr no caption entry is made, which leaves the label's text out of the result
        // altogether.
        if (l.exercicio) c.captions["lblExercicioBB"] = l.exercicio;
        break;
    }
    // These are the codes whose rows lead to TabDupBancariaBB; a new code on that page has to be
    // added here too.
    if (em(forma, {"30", "31", "11"})) c.refazGrade = true;
    // The row for "11" names the title page, so the tax block above did not run and the tax panels
    // are settled here. With FGTS at 1 the tax page appears with its FGTS panel alone; with 0 that
    // page is hidden and the purpose column becomes "98".
    if (forma == "11") {
        c.visivel["TabTributoBB"] = pagamentoFgts == 1;
        c.visivel["pnlFGTSBB"] = pagamentoFgts == 1;
        for (const char* p : kPaineisTributoBB) c.visivel[p] = false;
        c.visivel["pnlTipoServicoTributoBB"] = false;
        if (pagamentoFgts == 0) c.colunas["FINALIDADE_DOC"] = "98";
    }
    // Rules for every form.
    c.habilitado["dbeCodBancoForn"] = forma != "10";
    // The supplier's branch and account are locked for "02" and "10" and open for other codes,
    // including unknown ones. Each call writes the entry, so moving from "02" to "01" unlocks them
    // again.
    for (const char* e : {"dbAgFornBB", "dbDigAgFornBB", "dbCcFornBB", "dbDigCcFornBB"})
        c.habilitado[e] = !em(forma, {"02", "10"});
    c.habilitado["rgTipoServicoBB[0]"] = forma != "05";
    c.habilitado["rgTipoServicoDupBB"] = !em(forma, {"30", "31"});
    c.visivel["pnlTipoServPagBB"] = forma != "04";
    c.visivel["ckPagFGTSBB"] = forma == "11";
    return c;
}

namespace {

// Includes the service-type panel, which the Banco do Brasil function hides on its own. That is
// why the tax rows of the Real table name pnlTipoServicoTributoReal explicitly: a row without it
// would leave the panel hidden.
const char* const kPaineisTributoReal[] = {"pnlExercicioReal",       "pnlParcelaReal",   "pnlReceitaTributoReal",
                                           "pnlOutrasEntidadesReal", "pnlInscricaoEstadualReal",
                                           "pnlDividaAtivaReal",     "pnlTipoServicoTributoReal"};

// The rows for "25" to "27" carry neither panels nor a caption, because the reader fills panels
// for TabTributoReal only. Row "19" shows a single panel and leaves the exercise label alone.
const std::vector<LinhaBB>& TabelaReal() {
    static const std::vector<LinhaBB> t = {
        {{"01", "02", "03", "10", "20", "41", "43"}, "TabCreditoReal", true, true, {}, nullptr},
        {{"30", "31"}, "TabDupBancariaReal", true, true, {}, nullptr},
        {{"11"}, "TabDupBancariaReal", true, false, {}, nullptr},
        {{"16"}, "TabTributoReal", false, false,
         {"pnlExercicioReal", "pnlOutrasEntidadesReal", "pnlTipoServicoTributoReal"}, "Exercício (\"DDMMAAAA\")"},
        {{"17"}, "TabTributoReal", false, false,
         {"pnlExercicioReal", "pnlOutrasEntidadesReal", "pnlTipoServicoTributoReal"}, "Exercício (\"MMAAAA\")"},
        {{"18"}, "TabTributoReal", false, false,
         {"pnlExercicioReal", "pnlReceitaTributoReal", "pnlOutrasEntidadesReal", "pnlTipoServicoTributoReal"},
         "Exercício (\"DDMMAAAA\")"},
        {{"19"}, "TabTributoReal", false, false, {"pnlTipoServicoTributoReal"}, nullptr},
        {{"22", "23", "24"}, "TabTributoReal", false, false,
         {"pnlExercicioReal", "pnlParcelaReal", "pnlInscricaoEstadualReal", "pnlDividaAtivaReal",
          "pnlTipoServicoTributoReal"},
         "Exercício (\"MMAAAA\")"},
        {{"25", "26", "27"}, "TabIpvaReal", false, false, {}, nullptr},
    };
    return t;
}

} // namespace

// Follows the same stages as ConfiguraBancoBrasil with Real's own table and control names, plus a
// rule for the reference field of forms "16" and "17".
Configuracao ConfiguraBancoReal(std::string_view forma, int pagamentoFgts) {
    Configuracao c;
    for (const LinhaBB& l : TabelaReal()) {
        if (!em(forma, l.formas)) continue;
        c.pagina = l.pagina;
        c.favorecido = l.favorecido;
        c.dadosFavorecido = l.dados;
        // Hide all, then show the row's panels. For "19" this ends with the service-type panel
        // alone, and the FGTS panel is off for every tax form.
        if (c.pagina == "TabTributoReal") {
            for (const char* p : kPaineisTributoReal) c.visivel[p] = false;
            for (const char* p : l.paineis) c.visivel[p] = true;
            c.visivel["pnlFGTSReal"] = false;
        }
        if (l.exercicio) c.captions["lblExercicioReal"] = l.exercicio;
        break;
    }
    if (em(forma, {"30", "31", "11"})) c.refazGrade = true;
    // Same split as for Banco do Brasil: 1 opens the tax page with the FGTS panel, 0 hides both
    // and writes "98". The seven tax panels are hidden in either case.
    if (forma == "11") {
        c.visivel["TabTributoReal"] = pagamentoFgts == 1;
        c.visivel["pnlFGTSReal"] = pagamentoFgts == 1;
        for (const char* p : kPaineisTributoReal) c.visivel[p] = false;
        if (pagamentoFgts == 0) c.colunas["FINALIDADE_DOC"] = "98";
    }
    // "16" enables the reference field and "17" disables it. Other forms make no entry, so for
    // them the field keeps the state it had.
    if (forma == "16" || forma == "17")
        for (const char* r : {"lblReferenciaTributo", "dbeReferenciaTributo"}) c.habilitado[r] = forma == "16";
    // Rules for every form.
    c.visivel["pnlParcelaIpvaReal"] = forma != "27";
    // Form "01" locks the bank code and its search button together; leaving one of them open would
    // still let the bank be changed.
    for (const char* e : {"dbeCodBancoFornReal", "psqBancoReal1"}) c.habilitado[e] = forma != "01";
    // Locks account and digit for "02" and "10". Unlike Banco do Brasil, the branch fields are not
    // part of this rule.
    for (const char* e : {"dbCcFornReal", "dbDigCcFornReal"}) c.habilitado[e] = !em(forma, {"02", "10"});
    c.habilitado["rgTipoServicoDupReal"] = !em(forma, {"30", "31"});
    c.visivel["ckPagFGTSReal"] = forma == "11";
    return c;
}

// The if chain settles the page and its panels, a common block follows for the pages found, and
// the PIX forms are handled last because they belong to none of the groups above.
Configuracao ConfiguraItau(std::string_view forma) {
    static const char* const tributo[] = {"pnlExercicioItau",         "pnlParcelaItau",      "pnlInscricaoEstadualItau",
                                          "pnlDividaAtivaItau",       "pnlHonorarioItau",    "pnlReceitaTributoItau",
                                          "pnlOutrasEntidadesItau",   "pnlCodigoPagamentoItau",
                                          "pnlReferenciaTributoItau", "pnlTipoServicoTributoItau"};
    Configuracao c;
    if (em(forma, {"01", "02", "03", "05", "06", "07", "10", "41", "43", "60"})) {
        c.pagina = "TabCreditoItau";
    } else if (em(forma, {"13", "19", "28", "30", "31"})) {
        c.pagina = "TabDupBancariaItau";
        // The payer panel is for "30" and "31"; "13", "19" and "28" share the page but get it
        // hidden.
        c.visivel["pnlPagadorItau"] = em(forma, {"30", "31"});
        c.refazGrade = true;
    } else if (em(forma, {"16", "17", "18", "22"})) {
        c.pagina = "TabTributoItau";
        // All ten panels start hidden and are then added by form. "16" ends with exercise, service
        // type, other entities, payment code and reference; "22" ends with exercise, service type,
        // instalment, state registration, active debt and fees.
        for (const char* p : tributo) c.visivel[p] = false;
        c.visivel["pnlExercicioItau"] = true;
        c.visivel["pnlTipoServicoTributoItau"] = true;
        if (forma == "22")
            for (const char* p : {"pnlParcelaItau", "pnlInscricaoEstadualItau", "pnlDividaAtivaItau", "pnlHonorarioItau"})
                c.visivel[p] = true;
        if (forma == "18") c.visivel["pnlReceitaTributoItau"] = true;
        if (forma != "22") c.visivel["pnlOutrasEntidadesItau"] = true;
        if (forma == "16") c.visivel["pnlCodigoPagamentoItau"] = c.visivel["pnlReferenciaTributoItau"] = true;
        // "16" and "18" take a full date, "17" and "22" only month and year, so the caption has to
        // change along with the form.
        c.captions["lblExercicioItau"] = em(forma, {"16", "18"}) ? "Exercício (DDMMAAAA)" : "Exercício (MMAAAA)";
    } else if (em(forma, {"25", "27"})) {
        c.pagina = "TabIpvaItau";
    }
    // Must run before the PIX block, while pagina can only be one of the four ordinary pages.
    // dadosFavorecido is true on the credit and title pages and false on the tax and IPVA pages.
    // An unknown form skips it and gets no entry for tbPIX.
    if (!c.pagina.empty()) {
        c.favorecido = true;
        c.dadosFavorecido = c.pagina == "TabCreditoItau" || c.pagina == "TabDupBancariaItau";
        c.visivel["tbPIX"] = false;
    }
    if (forma == "45" || forma == "47") {
        // The PIX page is shown beside the credit page, which stays as it was.
        c.pagina = "tbPIX";
        // Junta copies this flag only together with a non-empty pagina, so the two have to be set
        // as a pair.
        c.soPagina = false;
        c.visivel["tbPIX"] = true;
        for (const char* p : {"TabDupBancariaItau", "TabTributoItau", "TabIpvaItau"}) c.visivel[p] = false;
        // The two PIX forms are opposites: "47" opens the QR code box and closes the key fields,
        // "45" does the reverse. Both entries are written each time, so switching between the
        // forms leaves no stale field open.
        c.habilitado["memoQRCode"] = forma == "47";
        c.habilitado["cxTipoChave"] = c.habilitado["memoChave"] = forma == "45";
        c.colunas["FINALIDADE_DOC"] = "20";
    }
    // Rules for every form.
    for (const char* e : {"dbAgFornItau", "dbDigAgFornItau", "dbCcFornItau", "dbDigCcFornItau", "lblAgFornItau",
                          "lblDigAgFornItau", "lblContaFornItau", "lblDigContaFornItau"})
        c.habilitado[e] = !em(forma, {"02", "10"});
    // Asks the shared table for positions 0 to 8, one entry per radio item. Form "60" enables
    // position 4 alone; form "16" enables position 3 alone.
    for (int i = 0; i <= 8; ++i)
        c.habilitado["rgTipoServicoItau[" + std::to_string(i) + "]"] = ItemTipoServicoHabilitado(341, i, forma);
    // In these keys the part after the colon is the item's value, not its position. "30" enables
    // 20 and 98 and disables 22, "19" does the opposite, and a credit form such as "01" disables
    // all three.
    c.habilitado["rgTipoServicoDupItau:20"] = c.habilitado["rgTipoServicoDupItau:98"] = em(forma, {"13", "30", "31"});
    c.habilitado["rgTipoServicoDupItau:22"] = em(forma, {"19", "28"});
    return c;
}

Configuracao ConfiguraUnibanco(std::string_view forma) {
    // Separate from LinhaBB because Unibanco needs the reference column and has no use for a
    // per-row favorecido, which is true for every row here.
    struct Linha {
        std::vector<std::string_view> formas;
        const char* pagina;
        bool dados;
        std::vector<const char*> paineis;
        const char* exercicio;
        int referencia;   // -1 untouched, 0 disabled, 1 enabled
    };
    static const std::vector<Linha> tabela = {
        {{"01", "02", "03", "04"}, "TabCreditoUnb", true, {}, nullptr, -1},
        {{"30", "31"}, "TabDupBancariaUnb", true, {}, nullptr, -1},
        {{"05"}, "TabTributoUnb", false,
         {"pnlExercicioUnb", "pnlReceitaTributoUnb", "pnlOutrasEntidadesUnb", "pnlTipoServicoTributoUnb"},
         "Exercício (AAAAMMDD)", 0},
        {{"06"}, "TabTributoUnb", false, {"pnlExercicioUnb", "pnlOutrasEntidadesUnb", "pnlTipoServicoTributoUnb"},
         "Exercício (AAAAMMDD)", 1},
        {{"07"}, "TabTributoUnb", false,
         {"pnlExercicioUnb", "pnlOutrasEntidadesUnb", "pnlTipoServicoTributoUnb", "pnlTipoDocumentoTribUnb"},
         "Exercício (AAAAMM)", 1},
    };
    // pnlReceitaTributoUnb is left out of this list on purpose of order: the rule after the loop
    // writes it for every form, so that rule has the last word whatever a row shows.
    static const char* const tributo[] = {"pnlExercicioUnb",         "pnlOutrasEntidadesUnb",
                                          "pnlTipoServicoTributoUnb", "pnlTipoDocumentoTribUnb",
                                          "pnlFGTSUnb",               "pnlParcelaUnb",
                                          "pnlInscricaoEstadualUnb",  "pnlDividaAtivaUnb"};
    Configuracao c;
    for (const Linha& l : tabela) {
        if (!em(forma, l.formas)) continue;
        c.pagina = l.pagina;
        c.favorecido = true;
        c.dadosFavorecido = l.dados;
        // Hide all, then show the row's own. For "07" four panels come back, among them the
        // document type, which "05" and "06" leave hidden.
        if (c.pagina == "TabTributoUnb") {
            for (const char* p : tributo) c.visivel[p] = false;
            for (const char* p : l.paineis) c.visivel[p] = true;
        }
        if (l.exercicio) c.captions["lblExercicioUnb"] = l.exercicio;
        // A negative value makes no entry, so credit and title forms leave the reference field as
        // it was. "05" writes false to both controls, "06" and "07" write true.
        if (l.referencia >= 0)
            for (const char* r : {"lblReferenciaTributoUnb", "dbeReferenciaTributoUnb"}) c.habilitado[r] = l.referencia == 1;
        break;
    }
    if (em(forma, {"30", "31"})) c.refazGrade = true;
    // Rules for every form.
    c.visivel["pnlReceitaTributoUnb"] = forma == "05";
    c.visivel["psqCodPagGPSUnb"] = forma == "07";
    c.habilitado["rgCamaraCompensacaoUnb:8"] = forma == "01";
    // Builds keys such as "rgTipoServicoUnb:1". Values 1 to 4 are open for "01" and "02", and
    // closed for any other form.
    for (const char* v : {"1", "2", "3", "4"}) c.habilitado[std::string("rgTipoServicoUnb:") + v] = em(forma, {"01", "02"});
    // An empty form counts like "04" here, so values 7 and 8 are open before a form has been
    // chosen.
    for (const char* v : {"7", "8"}) c.habilitado[std::string("rgTipoServicoUnb:") + v] = forma == "04" || forma.empty();
    return c;
}

// Gives page, caption and new-row columns for the PagFor layout. ComboBradescoPagFor builds on
// this result, so a change here reaches both callers.
Configuracao ConfiguraBradescoPagFor(std::string_view forma, bool insere, long long bancoFornecedor) {
    struct Linha {
        const char* forma;
        const char* pagina;
        const char* caption;   // nullptr: unchanged
    };
    // Several forms share a tab: "01" and "05" use TabSheet_cc, while "03", "07" and "08" use
    // TabSheet_doc. The caption is therefore rewritten with each of them, or the tab would keep
    // the text of the form chosen before.
    static const Linha tabela[] = {
        {"01", "TabSheet_cc", "Crédito em Conta Corrente"},
        {"02", "TabSheet_ChequeOp", nullptr},
        {"03", "TabSheet_doc", "DOC - Documento de Ordem de Crédito"},
        {"05", "TabSheet_cc", "Crédito em Conta Corrente Real Time"},
        {"07", "TabSheet_doc", "TED CIP"},
        {"08", "TabSheet_doc", "TED STR"},
        {"31", "TabSheet_terceiro", nullptr},
        {"30", "TabDDA", "Rastreamento de Titulos (DDA)"},
    };
    Configuracao c;
    // There is no break, which is harmless while each code appears once. With a repeated code the
    // later row would win.
    for (const Linha& l : tabela) {
        if (forma != l.forma) continue;
        c.pagina = l.pagina;
        if (l.caption) c.captions[l.pagina] = l.caption;
    }
    // These columns are written for a new row only, so opening an existing bill does not overwrite
    // what it holds.
    if (insere && forma == "01") c.colunas["TIPO_DOCUMENTO"] = "05";
    if (insere && forma == "07") c.colunas["CAMPO_LIVRE"] = "C";
    // The panel is for a known bank other than 237. With 341 it shows; with 237, or with 0 for no
    // bank, it is hidden. Other forms make no entry.
    if (forma == "30") c.visivel["Panel14"] = bancoFornecedor != 0 && bancoFornecedor != 237;
    return c;
}

// Order matters: the item numbers handled in AjustaCamposTributo line up with positions in this
// list, for example 0 with "01", 5 with "10" and 11 with "18". Inserting an item in the middle
// shifts all the later ones.
const std::vector<ItemForma>& ItensFormaBancoBrasil() {
    static const std::vector<ItemForma> i = {
        {"Crédito em Conta Corrente", "01"},
        {"Crédito Administrativo", "02"},
        {"DOC/TED - Documento de Crédito", "03"},
        {"Cartão Salário", "04"},
        {"Crédito em Conta Poupança", "05"},
        {"OP à disposição", "10"},
        {"Liquidação de Títulos do próprio Banco", "30"},
        {"Pagamento de Títulos de outros Bancos", "31"},
        {"Pagamento de Contas e Tributos com Código de Barras", "11"},
        {"Tributo - DARF Normal", "16"},
        {"Tributo - GPS (Guia da Previdência Social)", "17"},
        {"Tributo - DARF Simples", "18"},
        {"Tributo - DARJ", "21"},
        {"Tributo - GARE-SP ICMS", "22"},
        {"Tributo - GARE-SP DR", "23"},
        {"Tributo - GARE-SP ITCMD", "24"},
    };
    return i;
}

// Nineteen items, at positions 0 to 18. "11" sits at position 4, the item whose purpose column
// depends on the FGTS flag. The codes rise steadily, but a lookup should still go through the
// code, since "10" is at position 3.
const std::vector<ItemForma>& ItensFormaReal() {
    static const std::vector<ItemForma> i = {
        {"Crédito em Conta Corrente", "01"},
        {"Cheque Pagamento / Administrativo", "02"},
        {"DOC / TED", "03"},
        {"Recibo (OP à Disposição)", "10"},
        {"Pagamento de Contas e Tributos com Código de Barras", "11"},
        {"Tributo - DARF Normal", "16"},
        {"Tributo - GPS (Guia da Previdência Social)", "17"},
        {"Tributo - DARF Simples", "18"},
        {"Pagamento com Autenticação", "20"},
        {"Tributo - GARE SP ICMS", "22"},
        {"Tributo - GARE SP DR", "23"},
        {"Tributo - GARE SP ITCMD", "24"},
        {"Tributo - IPVA SP", "25"},
        {"Tributo - Licenciamento SP", "26"},
        {"Tributo - DPVAT SP", "27"},
        {"Liquidação de Títulos do Próprio Banco", "30"},
        {"Pagamento de Títulos de Outros Bancos", "31"},
        {"TED - Outra Titularidade", "41"},
        {"TED - Mesma Titularidade", "43"},
    };
    return i;
}

// Positions do not follow the codes: the title forms "30" and "31" come at 4 and 5, before the
// taxes "05" to "07" at 6 to 8. Sorting by code would change what each position means.
const std::vector<ItemForma>& ItensFormaUnibanco() {
    static const std::vector<ItemForma> i = {
        {"Crédito em Conta Corrente de Outros Bancos (DOC / TED)", "01"},
        {"Crédito em Conta Corrente do Unibanco", "02"},
        {"OCT (Ordem de Créd. por Teleprocessamento)/Cobrança Especial", "03"},
        {"Ordem Pagamento/Cheque Administrativo", "04"},
        {"Liquidação de Títulos do Próprio Banco", "30"},
        {"Pagamento de Títulos de Outros Bancos", "31"},
        {"Tributo - DARF Simples", "05"},
        {"Tributo - DARF Normal", "06"},
        {"Tributo - GPS (Guia da Previdência Social)", "07"},
    };
    return i;
}

// These texts are not the tab captions: "01" reads "Crédito Conta Corrente" here and "Crédito em
// Conta Corrente" in ConfiguraBradescoPagFor. Neither can stand in for the other in a comparison.
const std::vector<ItemForma>& ItensFormaBradescoPagFor() {
    static const std::vector<ItemForma> i = {
        {"Crédito Conta Corrente", "01"},
        {"Cheque OP - Ordem Pagamento", "02"},
        {"DOC - Documento Ordem de Crédito", "03"},
        {"Crédito Conta Corrente Real Time", "05"},
        {"TED CIP", "07"},
        {"TED STR", "08"},
        {"Título de Terceiro (Boleto Bancário)", "31"},
        {"Rastreamento de Titulo (DDA)", "30"},
    };
    return i;
}

// Ends with a blank item whose code is empty. ComboHSBC matches no row for that code and returns a
// result with nothing set, so code that reads these captions must accept an empty one.
const std::vector<ItemForma>& ItensFormaHSBC() {
    static const std::vector<ItemForma> i = {
        {"Crédito Conta Corrente", "01"},
        {"Crédito Administrativo", "02"},
        {"DOC - Documento de Crédito", "03"},
        {"Crédito em Conta Poupança", "05"},
        {"Emissão de Cheque Salário", "07"},
        {"Arrecadação de Tributos Federais", "34"},
        {"Liquidação de Títulos em Carteira de Cobrança no HSBC", "30"},
        {"Liquidação de Títulos em Carteira em outros Bancos", "31"},
        {"", ""},
    };
    return i;
}

namespace {

// A selector's items, in position order, from the forms of posting of its bank.
std::vector<ItemForma> itensDoSeletor(int banco) {
    // Keeps the order in which the forms are returned, because that order becomes the position in
    // the selector. A bank with no forms gives an empty list.
    std::vector<ItemForma> itens;
    for (const Pagar::FormaLancamento& f : Pagar::FormasLancamento(banco)) itens.push_back({f.item, f.codigo});
    return itens;
}

} // namespace

// The list is built on the first call and then kept, so callers may hold the reference. The three
// functions after it work the same way for their own bank number.
const std::vector<ItemForma>& ItensFormaItau() {
    static const std::vector<ItemForma> i = itensDoSeletor(341);
    return i;
}

const std::vector<ItemForma>& ItensFormaSantander() {
    static const std::vector<ItemForma> i = itensDoSeletor(33);
    return i;
}

const std::vector<ItemForma>& ItensFormaBradescoCnab240() {
    static const std::vector<ItemForma> i = itensDoSeletor(237);
    return i;
}

const std::vector<ItemForma>& ItensFormaCitibank() {
    static const std::vector<ItemForma> i = itensDoSeletor(745);
    return i;
}

// Returns nothing but columns. The INSS pair is blanked for every item, new rows then get their
// defaults, and the switch runs last so that an item can replace a default.
Configuracao AjustaCamposTributo(int item, bool insere) {
    Configuracao c;
    c.colunas["CODIGO_PARAMETRO_PAG_INSS"] = c.colunas["ID_PARAMETRO_PAGAMENTO_INSS"] = "";
    // Has to stay ahead of the switch. For item 3 on a new row FINALIDADE_DOC is first "20" and
    // then "30"; on an edited row only the "30" is written.
    if (insere) {
        c.colunas["TIPO_PESSOA_FAVORECIDO"] = "F";
        c.colunas["FINALIDADE_DOC"] = "20";
    }
    // Clears type and id together, so a row never keeps the id of one taxpayer with the type of
    // another.
    auto contribuinte = [&] { c.colunas["TIPO_CONTRIBUINTE"] = c.colunas["ID_CONTRIBUINTE"] = ""; };
    switch (item) {
    case 0:
        c.colunas["CODIGO_BANCO_FORNECEDOR"] = "1";
        contribuinte();
        break;
    case 1:
        c.colunas["CONTA_CORRENTE_FORNECEDOR"] = c.colunas["DIGITO_CONTA_FORNECEDOR"] = "";
        contribuinte();
        break;
    case 2: contribuinte(); break;
    case 3:
        c.colunas["FINALIDADE_DOC"] = "30";
        contribuinte();
        break;
    case 4:
        if (insere) c.colunas["FINALIDADE_DOC"] = "20";
        break;
    case 5:
        // Empties the supplier's bank, branch and account as a set, in both edit and insert state,
        // so no part of an old account is left behind.
        for (const char* col : {"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO", "CODIGO_AGENCIA_FORNECEDOR",
                                "DIGITO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"})
            c.colunas[col] = "";
        break;
    default:
        // Applies to new rows only; an edited row keeps its purpose. An item outside 0 to 15, such
        // as -1, gets just the common columns written before the switch.
        if (item >= 6 && item <= 15 && insere) c.colunas["FINALIDADE_DOC"] = "98";
        // A new row at item 11 ends with three values of its own: purpose "98", revenue code
        // "6106" and accumulated gross revenue "0".
        if (item == 11 && insere) {
            c.colunas["CODIGO_RECEITA_TRIBUTO"] = "6106";
            c.colunas["VALOR_RECEITA_BRUTA_ACUMULADA"] = "0";
        }
        break;
    }
    return c;
}

// Takes the tab result of ConfiguraBradescoPagFor and adds what choosing an item in the combo also
// causes. The entries in passos name handlers to run afterwards, in the order they were added.
Configuracao ComboBradescoPagFor(std::string_view forma, bool insere, long long bancoFornecedor) {
    Configuracao c = ConfiguraBradescoPagFor(forma, insere, bancoFornecedor);
    c.visivel["PageControl2"] = true;
    const bool doc = em(forma, {"03", "07", "08"});
    // The document-type panel is shown for "01" and hidden for "05", which shares its tab. The
    // other forms make no entry for it.
    if (forma == "01") {
        c.limpaTexto.push_back("Edit1");
        c.visivel["pnlTipoDocumentoPagFor"] = true;
    }
    if (forma == "05") c.visivel["pnlTipoDocumentoPagFor"] = false;
    // The groups are enabled before the click step is queued, so that the step finds them open.
    if (doc) {
        for (const char* g : {"rgTitularidadePagFor", "rgFinalidadePagFor", "rgDocDepositoJudicial"})
            c.habilitado[g] = true;
        c.passos.push_back("rgTitularidadePagForClick");
    }
    // Two lists are needed because there are three outcomes: shown for "05", "07" and "08", hidden
    // for "01" and "03", and left alone for the rest, such as "31".
    if (em(forma, {"01", "03", "05", "07", "08"})) c.visivel["pnlHoraConsultaSaldo"] = em(forma, {"05", "07", "08"});
    // "07" is read-only here although it shares a page with "03" and "08". Form "30" is in neither
    // list and keeps the field's present state.
    if (em(forma, {"01", "03", "05", "08"})) c.somenteLeitura["DBEdit1"] = false;
    if (em(forma, {"02", "07", "31"})) c.somenteLeitura["DBEdit1"] = true;
    // Queued only when a supplier bank is filled in; with 0 there is no bank for the step to work
    // on.
    if (forma == "31" && bancoFornecedor > 0) c.passos.push_back("edBancoExit");
    return c;
}

// Credit and tax forms come from the table and use TabSheet1; "30" and "31" are handled after it
// and use TabSheet2. Both paths show PageControl3, and a code in neither group returns an empty
// result.
Configuracao ComboHSBC(std::string_view forma, bool insere, long long bancoFornecedor) {
    struct Linha {
        const char* forma;
        const char* caption;
        int agencia, conta, valor;   // -1 untouched, 0 editable, 1 read-only
        bool banco399;
    };
    static const Linha primeira[] = {
        {"01", "Crédito em Conta Corrente", 0, 0, 0, true},
        {"02", "Crédito Administrativo", 0, 1, -1, true},
        {"03", "DOC - Documento de Ordem de Crédito", 0, 0, 0, false},
        {"05", "Crédito em Conta Poupança", 1, 0, 0, true},
        {"07", "Emissão de Cheque Salário", 1, 1, -1, true},
        {"34", "Arrecadação de Tributos Federeais", 1, 1, -1, true},
    };
    Configuracao c;
    // Fills in 399 only when the row has no supplier bank, so a bank already typed is kept. The
    // exit step is queued in either case: "DBEdit6" gives "DBEdit6Exit".
    auto banco399 = [&](const char* edit) {
        if (bancoFornecedor == 0) c.colunas["CODIGO_BANCO_FORNECEDOR"] = "399";
        c.passos.push_back(std::string(edit) + "Exit");
    };
    for (const Linha& l : primeira) {
        if (forma != l.forma) continue;
        c.pagina = "TabSheet1";
        c.captions["TabSheet1"] = l.caption;
        c.visivel["PageControl3"] = true;
        // Skips negative values, so the field gets no entry. In row "02" the branch becomes
        // editable, the account read-only, and the value field stays as it was.
        auto le = [&](const char* e, int v) {
            if (v >= 0) c.somenteLeitura[e] = v == 1;
        };
        le("DBEdit7", l.agencia);
        le("DBEdit8", l.conta);
        le("DBEdit3", l.valor);
        const bool inss = forma == "34";
        // The INSS controls appear for "34" and are hidden for the other forms in the table, which
        // also blank the INSS columns below. Hiding without blanking would leave values on the row
        // that the user can no longer see.
        for (const char* e : {"Label17", "DBEdit11", "DBText4", "SpeedButton9"}) c.visivel[e] = inss;
        if (!inss) c.colunas["CODIGO_PARAMETRO_PAG_INSS"] = c.colunas["ID_PARAMETRO_PAGAMENTO_INSS"] = "";
        c.somenteLeitura["rgFinalidadeHSBC"] = inss;
        if (inss) c.colunas["FINALIDADE_DOC"] = "95";
        // "01" sets the account type on new rows only, while "05" sets "2" on edited rows too,
        // since that form always means a savings account.
        if (forma == "01" && insere) c.colunas["TIPO_CONTA"] = "1";
        if (forma == "05") c.colunas["TIPO_CONTA"] = "2";
        if (l.banco399) banco399("DBEdit6");
    }
    if (forma == "30" || forma == "31") {
        c.pagina = "TabSheet2";
        c.captions["TabSheet2"] = forma == "30" ? "Liquidação de Títulos em Carteira de Cobrança no HSBC"
                                                : "Liquidação de Títulos em Carteira em outros Bancos";
        c.visivel["PageControl3"] = true;
        c.colunas["TIPO_CONTA"] = "1";
        c.colunas["FINALIDADE_DOC"] = "1";
        // The two title forms treat 399 in opposite ways: "30" fills it in when the bank is empty,
        // while "31", meant for other banks, clears it when it is there. Any other bank is kept by
        // both.
        if (forma == "30") banco399("DBEdit13");
        if (forma == "31" && bancoFornecedor == 399) c.colunas["CODIGO_BANCO_FORNECEDOR"] = "";
    }
    return c;
}

namespace {

const char* const kPaineisTributoSantander[] = {
    "pnlExercicioSantander",        "pnlParcelaSantander",    "pnlReceitaTributoSantander",
    "pnlOutrasEntidadesSantander",  "pnlInscricaoEstadualSantander", "pnlDividaAtivaSantander",
    "pnlTipoServicoTributoSantander"};

} // namespace

// Two local helpers fill the credit and tax pages, and the if chain picks one of them or a page of
// its own. The bank fields and the observation panel are settled at the end for every form.
Configuracao ConfiguraSantander(const Estado& e) {
    const std::string_view forma = e.forma;
    // The combo's text has priority, and the row's stored description is used only when that is
    // empty. If both are missing, the captions are built from an empty text.
    std::string legenda = e.textoCombo;
    if (legenda.empty()) {
        const auto i = e.linha.find("DESCRICAO_MODALIDADE");
        if (i != e.linha.end()) legenda = i->second;
    }
    const std::string tributos = "Tributos e Impostos SEM código de barras - " + legenda;
    Configuracao c;
    c.visivel["TabSantander"] = true;   // the bank page control's page
    // Only credito() can raise this. Keeping it in a variable and writing it once at the end means
    // every other page hides the panel without naming it.
    bool observacao = false;
    // tipoConta drives the account-type and clearing-house panels together. The captures are by
    // reference, so the call fills c and observacao directly.
    auto credito = [&](bool tipoConta, bool servico, bool nota) {
        c.pagina = "TabCreditoCCSantander";
        c.captions[c.pagina] = legenda;
        c.favorecido = c.dadosFavorecido = true;
        c.visivel["pnlTipoContaSantander"] = tipoConta;
        c.visivel["pnlCamaraCompensacaoSantander"] = tipoConta;
        c.visivel["pnlTipoServicoSantander"] = servico;
        observacao = nota;
    };
    auto tributo = [&](std::vector<const char*> paineis, const char* exercicio) {
        c.pagina = "TabTributoSantander";
        c.captions[c.pagina] = tributos;
        c.favorecido = c.dadosFavorecido = false;
        // The order is hide all, show the form's panels, then show the service type, which every
        // tax form has and so no caller has to list.
        for (const char* p : kPaineisTributoSantander) c.visivel[p] = false;
        for (const char* p : paineis) c.visivel[p] = true;
        c.visivel["pnlTipoServicoTributoSantander"] = true;
        c.visivel["pnlFGTSTributoSantander"] = false;
        if (exercicio) c.captions["lblExercicioSantander"] = exercicio;
    };
    // Kept apart from "20", which uses the same page and arguments but makes no entry for
    // pnlFGTSSantander.
    if (em(forma, {"01", "05", "10"})) {
        credito(false, true, true);
        c.visivel["pnlFGTSSantander"] = false;
    } else if (forma == "20") {
        credito(false, true, true);
    } else if (forma == "03") {
        // Credit form "03" is the one that shows account type and clearing house.
        credito(true, true, true);
    } else if (forma == "35") {
        // The single credit form that leaves the observation panel hidden.
        credito(false, true, false);
    } else if (em(forma, {"30", "31"})) {
        c.pagina = "TabDupBancariaSantander";
        c.captions[c.pagina] = legenda;
        c.favorecido = c.dadosFavorecido = true;
        c.refazGrade = true;
    } else if (forma == "11") {
        c.pagina = "TabContasTributosComCodigoBarrasSantander";
        c.captions[c.pagina] = legenda;
        c.favorecido = c.dadosFavorecido = true;
        // Written for new and edited rows alike, as this function does not look at the insert
        // state.
        c.colunas["FINALIDADE_DOC"] = "98";
        c.refazGrade = true;
        c.passos.push_back("AlternaLayoutTributo:B");
    } else if (forma == "16" || forma == "17") {
        tributo({"pnlExercicioSantander", "pnlOutrasEntidadesSantander"},
                forma == "16" ? "Exercício (\"DDMMAAAA\")" : "Exercício (\"MMAAAA\")");
        // Follows the form within the shared branch: open for "16", locked for "17". Later
        // branches leave it alone.
        for (const char* r : {"lblReferenciaTributoSantander", "dbeReferenciaTributoSantander"})
            c.habilitado[r] = forma == "16";
    } else if (forma == "18") {
        tributo({"pnlExercicioSantander", "pnlReceitaTributoSantander", "pnlOutrasEntidadesSantander"},
                "Exercício (\"DDMMAAAA\")");
    } else if (em(forma, {"22", "23", "24"})) {
        tributo({"pnlExercicioSantander", "pnlParcelaSantander", "pnlInscricaoEstadualSantander",
                 "pnlDividaAtivaSantander"},
                "Exercício (\"MMAAAA\")");
    } else if (em(forma, {"25", "26", "27"})) {
        c.pagina = "TabIpvaSantander";
        c.captions[c.pagina] = tributos;
        c.favorecido = c.dadosFavorecido = false;
    }
    // Rules for every form.
    const bool banco = forma != "01" && e.favorecidoTitulo == 0;
    c.habilitado["dbeCodBancoFornSantander"] = c.habilitado["psqBancoSantander1"] = banco;
    c.visivel["pnlObservacao"] = observacao;
    return c;
}

// The if chain finds the page for credit, titles, bar codes, IPVA and PIX, and the table after it
// covers the tax forms. The two sets of codes do not overlap, so neither overwrites the other's
// page.
Configuracao ConfiguraBradescoCnab240(std::string_view forma) {
    static const char* const tributo[] = {
        "pnlExercicioBradesco",       "pnlOutrasEntidadesBradesco", "pnlCodigoPagamentoBradesco",
        "pnlTipoServicoTributoBradesco", "pnlReferenciaTributoBradesco", "pnlReceitaTributoBradesco",
        "pnlParcelaBradesco",         "pnlInscricaoEstadualBradesco", "pnlDividaAtivaBradesco",
        "pnlHonorarioBradesco"};
    struct LinhaTributo {
        const char* forma;
        std::vector<const char*> paineis;
        const char* exercicio;
    };
    static const LinhaTributo tributos[] = {
        {"16",
         {"pnlExercicioBradesco", "pnlOutrasEntidadesBradesco", "pnlCodigoPagamentoBradesco",
          "pnlTipoServicoTributoBradesco", "pnlReferenciaTributoBradesco"},
         "Exercício (DDMMAAAA)"},
        {"17", {"pnlExercicioBradesco", "pnlOutrasEntidadesBradesco", "pnlTipoServicoTributoBradesco"},
         "Exercício (MMAAAA)"},
        {"18",
         {"pnlExercicioBradesco", "pnlReceitaTributoBradesco", "pnlOutrasEntidadesBradesco",
          "pnlTipoServicoTributoBradesco"},
         "Exercício (DDMMAAAA)"},
        {"22",
         {"pnlExercicioBradesco", "pnlParcelaBradesco", "pnlInscricaoEstadualBradesco", "pnlDividaAtivaBradesco",
          "pnlHonorarioBradesco", "pnlTipoServicoTributoBradesco"},
         "Exercício (MMAAAA)"},
    };
    Configuracao c;
    if (em(forma, {"01", "02", "03", "04", "05", "10", "41", "43"})) {
        c.pagina = "TabCreditoCCBradesco";
        c.favorecido = c.dadosFavorecido = true;
    } else if (em(forma, {"19", "30", "31"})) {
        c.pagina = "TabDupBancariaBradesco";
        c.favorecido = c.dadosFavorecido = true;
        c.refazGrade = true;
    } else if (forma == "11") {
        c.pagina = "TabContasTributosComCodigoBarras";
        c.favorecido = c.dadosFavorecido = true;
        c.passos.push_back("AlternaLayoutTributo:B");
    } else if (em(forma, {"25", "27"})) {
        c.pagina = "TabIpvaBradeco";
        c.favorecido = true;
        c.dadosFavorecido = false;
    } else if (forma == "45" || forma == "47") {
        c.pagina = "TabPix";
        // "45" opens the key fields and "47" the QR code box, with the other side closed each
        // time. The purpose written below is "01", while Itaú writes "20" for the same two forms.
        c.habilitado["cxDBRG_tipo_chave_pix"] = c.habilitado["DBM_chave_pix"] = forma == "45";
        c.habilitado["DBM_pix_qrcode"] = forma == "47";
        c.colunas["FINALIDADE_DOC"] = "01";
    }
    for (const LinhaTributo& l : tributos) {
        if (forma != l.forma) continue;
        c.pagina = "TabTributoBradesco";
        c.favorecido = true;
        c.dadosFavorecido = false;
        // Clears all ten panels before showing the row's own. For "17" three come back: exercise,
        // other entities and service type.
        for (const char* p : tributo) c.visivel[p] = false;
        for (const char* p : l.paineis) c.visivel[p] = true;
        c.captions["lblExercicioBradesco"] = l.exercicio;
    }
    // Rules for every form.
    for (const char* e : {"dbAgFornBradesco", "dbDigAgFornBradesco", "dbCcFornBradesco", "dbDigCcFornBradesco",
                          "lblAgFornBradesco", "lblDigAgFornBradesco", "lblContaFornBradesco",
                          "lblDigContaFornBradesco"})
        c.habilitado[e] = !em(forma, {"02", "10"});
    // Same scheme as Itaú but with the table of bank 237. Form "04" enables position 4 alone, and
    // "05" enables 0, 2, 5 and 8.
    for (int i = 0; i <= 8; ++i)
        c.habilitado["rgTipoServicoBradesco[" + std::to_string(i) + "]"] = ItemTipoServicoHabilitado(237, i, forma);
    c.habilitado["rgTipoServicoDupBradesco:20"] = em(forma, {"30", "31"});
    c.habilitado["rgTipoServicoDupBradesco:98"] = em(forma, {"13", "30", "31"});
    c.habilitado["rgTipoServicoDupBradesco:22"] = em(forma, {"19", "28"});
    return c;
}

// Codes have three digits here, unlike the two-digit codes of the other banks above. An unknown
// code sets no page but still gets the favorecido flags and the branch panel rule.
Configuracao ConfiguraCitibank(const Estado& e) {
    const std::string_view forma = e.forma;
    Configuracao c;
    // Starts from whether the credit tab is visible now, because a code that changes no page
    // leaves that tab as it is. "081" turns it off and the four credit codes turn it on.
    bool credito = e.abaCreditoVisivel;
    if (forma == "081") {
        c.pagina = "TabDupBancariaCtb";
        c.refazGrade = true;
        credito = false;
    } else if (em(forma, {"071", "072", "073", "083"})) {
        c.pagina = "TabCreditoCCCtb";
        credito = true;
    }
    c.favorecido = c.dadosFavorecido = true;
    c.visivel["pnlFilialCCCtb"] = forma == "073";
    // The branch step depends on the credit page being in view, not directly on the form. An
    // unknown code still queues it if that page was already showing.
    if (credito) c.passos.push_back("dbeFilialCitiBankExit");
    return c;
}

// Tells whether a service-type item may be chosen with a form. Only banks 341 and 237 have tables;
// other banks get false, as does an empty form.
bool ItemTipoServicoHabilitado(long long banco, int item, std::string_view forma) {
    using L = std::vector<std::string_view>;
    // The row number is the item's position, so the order of rows is part of the rule. Each table
    // needs nine rows to match the range check below.
    static const L itau[] = {
        {"01", "02", "03", "05", "10", "41"},
        {"01", "02", "03", "10", "41"},
        {"01", "02", "03", "05", "06", "07", "10", "13", "30", "31", "41", "43"},
        {"16", "17", "18", "19", "21", "22", "25", "27", "28", "29"},
        {"01", "02", "03", "10", "41", "60"},
        {"01", "02", "03", "05", "10", "41"},
        {"01", "02", "03", "10", "41"},
        {"01", "02", "03", "10", "41"},
        {"01", "02", "03", "05", "06", "07", "10", "13", "30", "31", "41", "43"},
    };
    static const L bradesco[] = {
        {"01", "02", "03", "05", "10", "41"},
        {"01", "02", "03", "10", "41"},
        {"01", "02", "03", "05", "10", "30", "31", "41", "43"},
        {"16", "17", "18", "19", "21", "22", "25", "27"},
        {"01", "02", "03", "04", "10", "41"},
        {"01", "02", "03", "05", "10", "41"},
        {"01", "02", "03", "10", "41"},
        {"01", "02", "03", "10", "41"},
        {"01", "02", "03", "05", "06", "10", "30", "31", "41", "43"},
    };
    // Must stay ahead of the lookups, since the arrays do no bounds checking of their own.
    if (item < 0 || item > 8) return false;
    if (banco == 341) return em(forma, itau[item]);
    if (banco == 237) return em(forma, bradesco[item]);
    return false;
}

// Returns references to lists that live as long as the program. A tab with no entry gets a shared
// empty list, so the caller can loop over the result without a check.
const std::vector<std::string>& GruposFonteRegular(std::string_view aba) {
    static const std::vector<std::string> brasil = {"rgTipoPessoaFavorecidoBB", "rgCamaraCompensacaoBB",
                                                    "rgTipoServicoBB"};
    static const std::vector<std::string> real = {"rgTipoPessoaFavorecidoReal", "rgCamaraCompensacaoReal",
                                                  "rgTipoServicoReal"};
    static const std::vector<std::string> nenhum;
    if (aba == "TabBrasil" || aba == "TabCreditoCCBB") return brasil;
    if (aba == "TabReal") return real;
    return nenhum;
}

// Reads the number as a decimal, so "237" and "237.0" both give 237 and any fraction is dropped. A
// missing, empty or unreadable value gives 0, which the callers treat as no bank.
long long Estado::bancoFornecedor() const {
    const auto i = linha.find("CODIGO_BANCO_FORNECEDOR");
    if (i == linha.end() || i->second.empty()) return 0;
    try {
        return static_cast<long long>(std::stod(i->second));
    } catch (const std::exception&) {
        return 0;
    }
}

// Accepts exactly "1" or "1.0"; anything else, including a missing column, gives 0. With 0, form
// "11" of Banco do Brasil and Real writes purpose "98".
int Estado::pagamentoFgts() const {
    const auto i = linha.find("PAGAMENTO_FGTS");
    return i != linha.end() && (i->second == "1" || i->second == "1.0") ? 1 : 0;
}

// Lays b over a. On a shared key b wins, and keys found only in a survive, so the order of calls
// decides the outcome.
void Junta(Configuracao& a, const Configuracao& b) {
    // An empty page means b has no opinion, so a keeps both its page and its soPagina.
    if (!b.pagina.empty()) {
        a.pagina = b.pagina;
        a.soPagina = b.soPagina;
    }
    if (b.favorecido) a.favorecido = b.favorecido;
    if (b.dadosFavorecido) a.dadosFavorecido = b.dadosFavorecido;
    for (const auto& [k, v] : b.visivel) a.visivel[k] = v;
    for (const auto& [k, v] : b.habilitado) a.habilitado[k] = v;
    for (const auto& [k, v] : b.captions) a.captions[k] = v;
    for (const auto& [k, v] : b.colunas) a.colunas[k] = v;
    for (const auto& [k, v] : b.tamanho) a.tamanho[k] = v;
    // Lists are appended rather than replaced, so a's steps run before b's. A name present in both
    // appears twice.
    a.limpaTexto.insert(a.limpaTexto.end(), b.limpaTexto.begin(), b.limpaTexto.end());
    a.passos.insert(a.passos.end(), b.passos.begin(), b.passos.end());
    // The grid flags can only be switched on by a merge; b cannot cancel a request already in a.
    a.refazGrade = a.refazGrade || b.refazGrade;
    a.fechaGrade = a.fechaGrade || b.fechaGrade;
    if (b.modalidadeAnterior) a.modalidadeAnterior = b.modalidadeAnterior;
}

namespace {

// The tab step of a newer bank, then its field clearing on the row as the
// tab step left it.
Configuracao TabELimpeza(const Estado& e, Configuracao (*tab)(const Estado&), Configuracao (*limpa)(const Estado&)) {
    Configuracao c = tab(e);
    // The clearing function gets a copy, so the caller's state stays unchanged. Overlaying the tab
    // step's columns lets it decide on the new values: a column the tab step has just written is
    // seen with that value and not the old one.
    Estado depois = e;
    for (const auto& [k, v] : c.colunas) depois.linha[k] = v;
    // Merged second, so where both steps write the same column the clearing step has the last
    // word.
    Junta(c, limpa(depois));
    return c;
}

} // namespace

// The entry point that covers all the banks. An unknown bank number is not an error: the result
// then holds just the two hidden panels set at the start.
Configuracao ConfiguraModalidadeBanco(long long banco, const Estado& e) {
    Configuracao c;
    // Set before the bank's result is merged, so a bank can override them. For Santander form
    // "01", pnlObservacao goes from false to true this way.
    c.visivel["TabPix"] = false;
    c.visivel["pnlObservacao"] = false;
    switch (banco) {
    case 1: Junta(c, ConfiguraBancoBrasil(e.forma, e.pagamentoFgts())); break;
    case 33: Junta(c, ConfiguraSantander(e)); break;
    case 341: Junta(c, ConfiguraItau(e.forma)); break;
    case 356: Junta(c, ConfiguraBancoReal(e.forma, e.pagamentoFgts())); break;
    case 409: Junta(c, ConfiguraUnibanco(e.forma)); break;
    case 237:
        // The comparison is exact, blank included; any other layout text, even an empty one, falls
        // to the PagFor function.
        if (e.leiaute == "CNAB 240") {
            const Configuracao g = ConfiguraBradescoCnab240(e.forma);
            // The PIX page hidden above shows again for the PIX forms.
            Junta(c, g);
            // ConfiguraBradescoCnab240 names the page but makes no visibility entry for it, so
            // without this line the false set at the top would stay.
            if (g.pagina == "TabPix") c.visivel["TabPix"] = true;
        } else {
            Junta(c, ConfiguraBradescoPagFor(e.forma, e.insere, e.bancoFornecedor()));
        }
        break;
    case 745: Junta(c, ConfiguraCitibank(e)); break;
    // For these four banks the clearing depends on columns the tab step may just have changed, so
    // the two functions go through TabELimpeza instead of being merged one by one.
    case 41: Junta(c, TabELimpeza(e, ConfiguraTabBanrisul, LimpaCamposBanrisul)); break;
    case 422: Junta(c, TabELimpeza(e, ConfiguraTabSafra, LimpaCamposSafra)); break;
    case 637: Junta(c, TabELimpeza(e, ConfiguraTabSofisa, LimpaCamposSofisa)); break;
    case 756: Junta(c, TabELimpeza(e, ConfiguraTabSicoob, LimpaCamposSicoob)); break;
    default: break;
    }
    return c;
}

} // namespace modalidade_banco
