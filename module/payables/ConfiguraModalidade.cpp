#include "ConfiguraModalidade.h"

#include <initializer_list>
#include <vector>

namespace modalidade_banco {

namespace {

bool em(std::string_view v, const std::vector<std::string_view>& lista) {
    for (std::string_view x : lista)
        if (x == v) return true;
    return false;
}

// The panels of the Banco do Brasil tax page.
const char* const kPaineisTributoBB[] = {"pnlExercicioBB",         "pnlParcelaBB",     "pnlReceitaTributoBB",
                                         "pnlOutrasEntidadesBB",   "pnlInscricaoEstadualBB",
                                         "pnlDividaAtivaBB"};

struct LinhaBB {
    std::vector<std::string_view> formas;
    const char* pagina;
    bool favorecido, dados;
    std::vector<const char*> paineis;   // tax panels shown (tax page only)
    const char* exercicio;                        // caption of the exercise label; nullptr: unchanged
};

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

Configuracao ConfiguraBancoBrasil(std::string_view forma, int pagamentoFgts) {
    Configuracao c;
    for (const LinhaBB& l : TabelaBB()) {
        if (!em(forma, l.formas)) continue;
        c.pagina = l.pagina;
        c.favorecido = l.favorecido;
        c.dadosFavorecido = l.dados;
        if (c.pagina == "TabTributoBB") {
            for (const char* p : kPaineisTributoBB) c.visivel[p] = false;
            for (const char* p : l.paineis) c.visivel[p] = true;
            c.visivel["pnlFGTSBB"] = false;
            c.visivel["pnlTipoServicoTributoBB"] = false;
        }
        if (l.exercicio) c.captions["lblExercicioBB"] = l.exercicio;
        break;
    }
    if (em(forma, {"30", "31", "11"})) c.refazGrade = true;
    if (forma == "11") {
        c.visivel["TabTributoBB"] = pagamentoFgts == 1;
        c.visivel["pnlFGTSBB"] = pagamentoFgts == 1;
        for (const char* p : kPaineisTributoBB) c.visivel[p] = false;
        c.visivel["pnlTipoServicoTributoBB"] = false;
        if (pagamentoFgts == 0) c.colunas["FINALIDADE_DOC"] = "98";
    }
    // Rules for every form.
    c.habilitado["dbeCodBancoForn"] = forma != "10";
    for (const char* e : {"dbAgFornBB", "dbDigAgFornBB", "dbCcFornBB", "dbDigCcFornBB"})
        c.habilitado[e] = !em(forma, {"02", "10"});
    c.habilitado["rgTipoServicoBB[0]"] = forma != "05";
    c.habilitado["rgTipoServicoDupBB"] = !em(forma, {"30", "31"});
    c.visivel["pnlTipoServPagBB"] = forma != "04";
    c.visivel["ckPagFGTSBB"] = forma == "11";
    return c;
}

namespace {

const char* const kPaineisTributoReal[] = {"pnlExercicioReal",       "pnlParcelaReal",   "pnlReceitaTributoReal",
                                           "pnlOutrasEntidadesReal", "pnlInscricaoEstadualReal",
                                           "pnlDividaAtivaReal",     "pnlTipoServicoTributoReal"};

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

Configuracao ConfiguraBancoReal(std::string_view forma, int pagamentoFgts) {
    Configuracao c;
    for (const LinhaBB& l : TabelaReal()) {
        if (!em(forma, l.formas)) continue;
        c.pagina = l.pagina;
        c.favorecido = l.favorecido;
        c.dadosFavorecido = l.dados;
        if (c.pagina == "TabTributoReal") {
            for (const char* p : kPaineisTributoReal) c.visivel[p] = false;
            for (const char* p : l.paineis) c.visivel[p] = true;
            c.visivel["pnlFGTSReal"] = false;
        }
        if (l.exercicio) c.captions["lblExercicioReal"] = l.exercicio;
        break;
    }
    if (em(forma, {"30", "31", "11"})) c.refazGrade = true;
    if (forma == "11") {
        c.visivel["TabTributoReal"] = pagamentoFgts == 1;
        c.visivel["pnlFGTSReal"] = pagamentoFgts == 1;
        for (const char* p : kPaineisTributoReal) c.visivel[p] = false;
        if (pagamentoFgts == 0) c.colunas["FINALIDADE_DOC"] = "98";
    }
    if (forma == "16" || forma == "17")
        for (const char* r : {"lblReferenciaTributo", "dbeReferenciaTributo"}) c.habilitado[r] = forma == "16";
    // Rules for every form.
    c.visivel["pnlParcelaIpvaReal"] = forma != "27";
    for (const char* e : {"dbeCodBancoFornReal", "psqBancoReal1"}) c.habilitado[e] = forma != "01";
    for (const char* e : {"dbCcFornReal", "dbDigCcFornReal"}) c.habilitado[e] = !em(forma, {"02", "10"});
    c.habilitado["rgTipoServicoDupReal"] = !em(forma, {"30", "31"});
    c.visivel["ckPagFGTSReal"] = forma == "11";
    return c;
}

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
        c.visivel["pnlPagadorItau"] = em(forma, {"30", "31"});
        c.refazGrade = true;
    } else if (em(forma, {"16", "17", "18", "22"})) {
        c.pagina = "TabTributoItau";
        for (const char* p : tributo) c.visivel[p] = false;
        c.visivel["pnlExercicioItau"] = true;
        c.visivel["pnlTipoServicoTributoItau"] = true;
        if (forma == "22")
            for (const char* p : {"pnlParcelaItau", "pnlInscricaoEstadualItau", "pnlDividaAtivaItau", "pnlHonorarioItau"})
                c.visivel[p] = true;
        if (forma == "18") c.visivel["pnlReceitaTributoItau"] = true;
        if (forma != "22") c.visivel["pnlOutrasEntidadesItau"] = true;
        if (forma == "16") c.visivel["pnlCodigoPagamentoItau"] = c.visivel["pnlReferenciaTributoItau"] = true;
        c.captions["lblExercicioItau"] = em(forma, {"16", "18"}) ? "Exercício (DDMMAAAA)" : "Exercício (MMAAAA)";
    } else if (em(forma, {"25", "27"})) {
        c.pagina = "TabIpvaItau";
    }
    if (!c.pagina.empty()) {
        c.favorecido = true;
        c.dadosFavorecido = c.pagina == "TabCreditoItau" || c.pagina == "TabDupBancariaItau";
        c.visivel["tbPIX"] = false;
    }
    if (forma == "45" || forma == "47") {
        // The PIX page is shown beside the credit page, which stays as it was.
        c.pagina = "tbPIX";
        c.visivel["tbPIX"] = true;
        for (const char* p : {"TabDupBancariaItau", "TabTributoItau", "TabIpvaItau"}) c.visivel[p] = false;
        c.habilitado["memoQRCode"] = forma == "47";
        c.habilitado["cxTipoChave"] = c.habilitado["memoChave"] = forma == "45";
        c.colunas["FINALIDADE_DOC"] = "20";
    }
    // Rules for every form.
    for (const char* e : {"dbAgFornItau", "dbDigAgFornItau", "dbCcFornItau", "dbDigCcFornItau", "lblAgFornItau",
                          "lblDigAgFornItau", "lblContaFornItau", "lblDigContaFornItau"})
        c.habilitado[e] = !em(forma, {"02", "10"});
    c.habilitado["rgTipoServicoDupItau:20"] = c.habilitado["rgTipoServicoDupItau:98"] = em(forma, {"13", "30", "31"});
    c.habilitado["rgTipoServicoDupItau:22"] = em(forma, {"19", "28"});
    return c;
}

Configuracao ConfiguraUnibanco(std::string_view forma) {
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
        if (c.pagina == "TabTributoUnb") {
            for (const char* p : tributo) c.visivel[p] = false;
            for (const char* p : l.paineis) c.visivel[p] = true;
        }
        if (l.exercicio) c.captions["lblExercicioUnb"] = l.exercicio;
        if (l.referencia >= 0)
            for (const char* r : {"lblReferenciaTributoUnb", "dbeReferenciaTributoUnb"}) c.habilitado[r] = l.referencia == 1;
        break;
    }
    if (em(forma, {"30", "31"})) c.refazGrade = true;
    // Rules for every form.
    c.visivel["pnlReceitaTributoUnb"] = forma == "05";
    c.visivel["psqCodPagGPSUnb"] = forma == "07";
    c.habilitado["rgCamaraCompensacaoUnb:8"] = forma == "01";
    for (const char* v : {"1", "2", "3", "4"}) c.habilitado[std::string("rgTipoServicoUnb:") + v] = em(forma, {"01", "02"});
    for (const char* v : {"7", "8"}) c.habilitado[std::string("rgTipoServicoUnb:") + v] = forma == "04" || forma.empty();
    return c;
}

Configuracao ConfiguraBradescoPagFor(std::string_view forma, bool insere, long long bancoFornecedor) {
    struct Linha {
        const char* forma;
        const char* pagina;
        const char* caption;   // nullptr: unchanged
    };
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
    for (const Linha& l : tabela) {
        if (forma != l.forma) continue;
        c.pagina = l.pagina;
        if (l.caption) c.captions[l.pagina] = l.caption;
    }
    if (insere && forma == "01") c.colunas["TIPO_DOCUMENTO"] = "05";
    if (insere && forma == "07") c.colunas["CAMPO_LIVRE"] = "C";
    if (forma == "30") c.visivel["Panel14"] = bancoFornecedor != 0 && bancoFornecedor != 237;
    return c;
}

} // namespace modalidade_banco
