// The Banco do Brasil configuration of the modality screen, one case per form
// listed in its table, with the FGTS flag on and off.
#include "ConfiguraModalidade.h"

#include <gtest/gtest.h>

namespace {

using namespace modalidade_banco;

// Table-driven: each row runs with the FGTS flag at 0 and at 1 and must give the same page, payee
// panels, grid flag and caption, so these results depend on the form code alone.
TEST(ConfiguraBancoBrasil, EachFormOpensItsPageWithThePayeePanels) {
    // `dados` is kept apart from `favorecido` because form "11" shows the payee panel but hides
    // the payee-data panel; in the other rows the two go together.
    struct Caso {
        const char* forma;
        const char* pagina;
        bool favorecido, dados, grade;
        const char* exercicio;   // nullptr: caption unchanged
    };
    // Form "11" shares the slip page and the grid rebuild with "30" and "31". The caption tells
    // which date format the tax edit expects, so it changes between forms on one page: "16" takes
    // a full date, "17" a month and year, "21" adds the parcel number.
    const Caso casos[] = {
        {"01", "TabCreditoCCBB", true, true, false, nullptr},  {"02", "TabCreditoCCBB", true, true, false, nullptr},
        {"03", "TabCreditoCCBB", true, true, false, nullptr},  {"04", "TabCreditoCCBB", true, true, false, nullptr},
        {"05", "TabCreditoCCBB", true, true, false, nullptr},  {"10", "TabCreditoCCBB", true, true, false, nullptr},
        {"30", "TabDupBancariaBB", true, true, true, nullptr}, {"31", "TabDupBancariaBB", true, true, true, nullptr},
        {"11", "TabDupBancariaBB", true, false, true, nullptr},
        {"16", "TabTributoBB", false, false, false, "Exercício (DDMMAAAA)"},
        {"17", "TabTributoBB", false, false, false, "Exercício (MMAAAA)"},
        {"18", "TabTributoBB", false, false, false, "Exercício (MMAAAA)"},
        {"21", "TabTributoBB", false, false, false, "Exercício (MMAAAA) / N° Parcela"},
        {"22", "TabTributoBB", false, false, false, "Exercício (MMAAAA)"},
        {"23", "TabTributoBB", false, false, false, "Exercício (MMAAAA)"},
        {"24", "TabTributoBB", false, false, false, "Exercício (MMAAAA)"},
    };
    for (const Caso& k : casos)
        for (int fgts : {0, 1}) {
            // The EXPECT checks do not stop at a failure, so the trace is what tells which form
            // and flag a message belongs to.
            SCOPED_TRACE(std::string(k.forma) + " fgts " + std::to_string(fgts));
            const Configuracao c = ConfiguraBancoBrasil(k.forma, fgts);
            EXPECT_EQ(c.pagina, k.pagina);
            // An optional without a value equals neither true nor false, so a false in the table
            // demands that the panel is explicitly hidden; leaving it unset would fail here.
            EXPECT_EQ(c.favorecido, k.favorecido);
            EXPECT_EQ(c.dadosFavorecido, k.dados);
            EXPECT_EQ(c.refazGrade, k.grade);
            // A null caption in the table means the key must be absent, not empty, so the label
            // keeps the text it already has. Where a caption is expected, at() throws on a missing
            // key and that fails the test.
            if (k.exercicio) EXPECT_EQ(c.captions.at("lblExercicioBB"), k.exercicio);
            else EXPECT_EQ(c.captions.count("lblExercicioBB"), 0u);
        }
}

// The panels are read with at(), so a form must write a hidden panel as false too. If it left the
// key out, a panel shown for the form chosen before could stay on screen.
TEST(ConfiguraBancoBrasil, TheTaxPageShowsOnlyThePanelsOfTheForm) {
    struct Caso {
        const char* forma;
        bool exercicio, parcela, receita, outras, inscricao, divida;
    };
    // Form "11" is listed with all six panels hidden: its tax tab can be shown for FGTS, but none
    // of the panels of the other taxes may come along. Compare "18", which adds the revenue panel
    // to exercise and other entities.
    const Caso casos[] = {
        {"16", true, false, false, true, false, false}, {"17", true, false, false, true, false, false},
        {"18", true, false, true, true, false, false},  {"21", true, false, false, false, true, false},
        {"22", true, true, false, true, true, true},    {"24", true, true, false, true, true, true},
        {"11", false, false, false, false, false, false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.forma);
        // The flag is 1 so that form "11" is checked in the state where its tax tab is visible;
        // with 0 the tab itself would be hidden.
        const Configuracao c = ConfiguraBancoBrasil(k.forma, 1);
        EXPECT_EQ(c.visivel.at("pnlExercicioBB"), k.exercicio);
        EXPECT_EQ(c.visivel.at("pnlParcelaBB"), k.parcela);
        EXPECT_EQ(c.visivel.at("pnlReceitaTributoBB"), k.receita);
        EXPECT_EQ(c.visivel.at("pnlOutrasEntidadesBB"), k.outras);
        EXPECT_EQ(c.visivel.at("pnlInscricaoEstadualBB"), k.inscricao);
        EXPECT_EQ(c.visivel.at("pnlDividaAtivaBB"), k.divida);
        EXPECT_FALSE(c.visivel.at("pnlTipoServicoTributoBB"));
    }
}

// The flag switches form "11" between two exclusive results. With 0 the tax tab and FGTS panel are
// hidden and FINALIDADE_DOC is written as "98"; with 1 both are shown and the column is not
// written.
TEST(ConfiguraBancoBrasil, FgtsBillsShowTheTaxTabOnlyWhenFlaggedElsePurpose98) {
    const Configuracao sem = ConfiguraBancoBrasil("11", 0);
    EXPECT_FALSE(sem.visivel.at("TabTributoBB"));
    EXPECT_FALSE(sem.visivel.at("pnlFGTSBB"));
    EXPECT_EQ(sem.colunas.at("FINALIDADE_DOC"), "98");
    const Configuracao com = ConfiguraBancoBrasil("11", 1);
    EXPECT_TRUE(com.visivel.at("TabTributoBB"));
    EXPECT_TRUE(com.visivel.at("pnlFGTSBB"));
    // Absence is checked rather than an empty string, because an empty string in colunas would
    // clear the column while a missing key leaves the row's value alone.
    EXPECT_EQ(com.colunas.count("FINALIDADE_DOC"), 0u);
}

// These rules run for every form, listed or not, so each key must be present for each row. The
// baseline is everything enabled and the FGTS check box hidden, as "99" shows, and the other rows
// except "01" each differ from it in their own way.
TEST(ConfiguraBancoBrasil, TheRulesForEveryFormEnableTheAccountAndServiceItems) {
    struct Caso {
        const char* forma;
        bool bancoForn, conta, servico0, servicoDup, painelServico, fgts;
    };
    // Exceptions to the baseline: "10" disables the supplier bank, "02" and "10" the account
    // edits, "05" the first service item, "30" and "31" the slip service group; "04" hides the
    // service panel and "11" shows the FGTS check box.
    const Caso casos[] = {
        {"01", true, true, true, true, true, false},   {"02", true, false, true, true, true, false},
        {"04", true, true, true, true, false, false},  {"05", true, true, false, true, true, false},
        {"10", false, false, true, true, true, false}, {"30", true, true, true, false, true, false},
        {"31", true, true, true, false, true, false},  {"11", true, true, true, true, true, true},
        {"99", true, true, true, true, true, false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.forma);
        const Configuracao c = ConfiguraBancoBrasil(k.forma, 0);
        EXPECT_EQ(c.habilitado.at("dbeCodBancoForn"), k.bancoForn);
        for (const char* e : {"dbAgFornBB", "dbDigAgFornBB", "dbCcFornBB", "dbDigCcFornBB"})
            EXPECT_EQ(c.habilitado.at(e), k.conta) << e;
        // The key names a single item of the radio group by its index in brackets, while the next
        // key, without brackets, switches a whole group.
        EXPECT_EQ(c.habilitado.at("rgTipoServicoBB[0]"), k.servico0);
        EXPECT_EQ(c.habilitado.at("rgTipoServicoDupBB"), k.servicoDup);
        EXPECT_EQ(c.visivel.at("pnlTipoServPagBB"), k.painelServico);
        // The flag passed is 0, yet "11" must show the check box: its visibility follows the form,
        // so the user can still turn the flag on.
        EXPECT_EQ(c.visivel.at("ckPagFGTSBB"), k.fgts);
    }
}

// An unknown code gives an empty page and unset payee values, which the screen reads as no change.
// The maps are not empty in this case, since the rules for every form still fill them.
TEST(ConfiguraBancoBrasil, AnUnlistedFormLeavesThePagesAsTheyAre) {
    const Configuracao c = ConfiguraBancoBrasil("99", 0);
    EXPECT_TRUE(c.pagina.empty());
    EXPECT_FALSE(c.favorecido.has_value());
    EXPECT_FALSE(c.dadosFavorecido.has_value());
}

// The flag is fixed at 1 here. Three page kinds need different checks: tax forms list their
// panels, "11" must have all of them hidden, and for the credit, slip and IPVA forms the panels
// are not compared.
TEST(ConfiguraBancoReal, EachFormOpensItsPageWithItsTaxPanels) {
    struct Caso {
        const char* forma;
        const char* pagina;
        bool favorecido, dados;
        const char* paineis;     // tax panels shown, by initial: E exercise, P parcel, R revenue, O other
                                 // entities, I state registration, D active debt, S service type
        const char* exercicio;   // nullptr: unchanged
    };
    // In the panel column nullptr skips the check, while "" checks that all seven panels are
    // written as hidden. "19" shows the service type panel alone and sets no exercise caption.
    const Caso casos[] = {
        {"01", "TabCreditoReal", true, true, nullptr, nullptr},  {"02", "TabCreditoReal", true, true, nullptr, nullptr},
        {"03", "TabCreditoReal", true, true, nullptr, nullptr},  {"10", "TabCreditoReal", true, true, nullptr, nullptr},
        {"20", "TabCreditoReal", true, true, nullptr, nullptr},  {"41", "TabCreditoReal", true, true, nullptr, nullptr},
        {"43", "TabCreditoReal", true, true, nullptr, nullptr},
        {"30", "TabDupBancariaReal", true, true, nullptr, nullptr},
        {"31", "TabDupBancariaReal", true, true, nullptr, nullptr},
        {"11", "TabDupBancariaReal", true, false, "", nullptr},
        {"16", "TabTributoReal", false, false, "EOS", "Exercício (\"DDMMAAAA\")"},
        {"17", "TabTributoReal", false, false, "EOS", "Exercício (\"MMAAAA\")"},
        {"18", "TabTributoReal", false, false, "EROS", "Exercício (\"DDMMAAAA\")"},
        {"19", "TabTributoReal", false, false, "S", nullptr},
        {"22", "TabTributoReal", false, false, "EPIDS", "Exercício (\"MMAAAA\")"},
        {"23", "TabTributoReal", false, false, "EPIDS", "Exercício (\"MMAAAA\")"},
        {"24", "TabTributoReal", false, false, "EPIDS", "Exercício (\"MMAAAA\")"},
        {"25", "TabIpvaReal", false, false, nullptr, nullptr},   {"26", "TabIpvaReal", false, false, nullptr, nullptr},
        {"27", "TabIpvaReal", false, false, nullptr, nullptr},
    };
    const std::pair<char, const char*> paineis[] = {
        {'E', "pnlExercicioReal"},      {'P', "pnlParcelaReal"},           {'R', "pnlReceitaTributoReal"},
        {'O', "pnlOutrasEntidadesReal"}, {'I', "pnlInscricaoEstadualReal"}, {'D', "pnlDividaAtivaReal"},
        {'S', "pnlTipoServicoTributoReal"}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.forma);
        const Configuracao c = ConfiguraBancoReal(k.forma, 1);
        EXPECT_EQ(c.pagina, k.pagina);
        EXPECT_EQ(c.favorecido, k.favorecido);
        EXPECT_EQ(c.dadosFavorecido, k.dados);
        if (k.paineis) {
            for (auto [letra, painel] : paineis) {
                // A panel must be visible exactly when its letter is in the row's string. For "18"
                // the string "EROS" shows exercise, revenue, other entities and service type, and
                // requires parcel, state registration and active debt to be false.
                EXPECT_EQ(c.visivel.at(painel), std::string(k.paineis).find(letra) != std::string::npos) << painel;
            }
        }
        if (k.exercicio) EXPECT_EQ(c.captions.at("lblExercicioReal"), k.exercicio);
        else EXPECT_EQ(c.captions.count("lblExercicioReal"), 0u);
        // The IPVA parcel panel is written for each form in the table, also those that open
        // another page: "01" expects true just as "25" does, and "27" alone hides it.
        EXPECT_EQ(c.visivel.at("pnlParcelaIpvaReal"), std::string(k.forma) != "27");
    }
}

TEST(ConfiguraBancoReal, FgtsReferenceAndTheRulesForEveryForm) {
    EXPECT_EQ(ConfiguraBancoReal("11", 0).colunas.at("FINALIDADE_DOC"), "98");
    EXPECT_TRUE(ConfiguraBancoReal("11", 1).visivel.at("pnlFGTSReal"));
    EXPECT_FALSE(ConfiguraBancoReal("11", 0).visivel.at("TabTributoReal"));
    // The reference edit has three outcomes: "16" enables it, "17" disables it together with its
    // label, and "18" does not mention it, so it keeps its current state.
    EXPECT_TRUE(ConfiguraBancoReal("16", 0).habilitado.at("dbeReferenciaTributo"));
    EXPECT_FALSE(ConfiguraBancoReal("17", 0).habilitado.at("lblReferenciaTributo"));
    EXPECT_EQ(ConfiguraBancoReal("18", 0).habilitado.count("dbeReferenciaTributo"), 0u);
    struct Caso {
        const char* forma;
        bool bancoForn, conta, servicoDup, fgts;
    };
    // The form that disables the supplier bank here is "01", whereas for Banco do Brasil it is
    // "10"; the two tables must not be merged. The account edits are off for "02" and "10" in
    // both.
    const Caso casos[] = {{"01", false, true, true, false}, {"02", true, false, true, false},
                          {"10", true, false, true, false}, {"30", true, true, false, false},
                          {"31", true, true, false, false}, {"11", true, true, true, true},
                          {"03", true, true, true, false}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.forma);
        const Configuracao c = ConfiguraBancoReal(k.forma, 0);
        EXPECT_EQ(c.habilitado.at("dbeCodBancoFornReal"), k.bancoForn);
        // The bank search follows the bank edit, otherwise a supplier bank could be picked by
        // search while typing it is disabled.
        EXPECT_EQ(c.habilitado.at("psqBancoReal1"), k.bancoForn);
        EXPECT_EQ(c.habilitado.at("dbCcFornReal"), k.conta);
        EXPECT_EQ(c.habilitado.at("dbDigCcFornReal"), k.conta);
        EXPECT_EQ(c.habilitado.at("rgTipoServicoDupReal"), k.servicoDup);
        EXPECT_EQ(c.visivel.at("ckPagFGTSReal"), k.fgts);
    }
}

// The payee panel is shown for every form in this table, taxes included, unlike Banco do Brasil
// and Real. What separates tax and IPVA forms from the rest is the payee-data panel, which they
// hide.
TEST(ConfiguraItau, EachFormOpensItsPageAndTheTaxPanelsOfIt) {
    struct Caso {
        const char* forma;
        const char* pagina;
        bool dados;
        const char* paineis;     // tax panels shown: E exercise, P parcel, I state registration, D active debt,
                                 // H fees, R revenue, O other entities, C payment code, F reference, S service type
        const char* exercicio;
    };
    // The longest strings show how the letters combine: "16" (EOCFS) adds payment code and
    // reference to the panels of "17" (EOS), and "22" (EPIDHS) swaps other entities for parcel,
    // registration, debt and fees.
    const Caso casos[] = {
        {"01", "TabCreditoItau", true, nullptr, nullptr},     {"60", "TabCreditoItau", true, nullptr, nullptr},
        {"13", "TabDupBancariaItau", true, nullptr, nullptr}, {"31", "TabDupBancariaItau", true, nullptr, nullptr},
        {"16", "TabTributoItau", false, "EOCFS", "Exercício (DDMMAAAA)"},
        {"17", "TabTributoItau", false, "EOS", "Exercício (MMAAAA)"},
        {"18", "TabTributoItau", false, "EROS", "Exercício (DDMMAAAA)"},
        {"22", "TabTributoItau", false, "EPIDHS", "Exercício (MMAAAA)"},
        {"25", "TabIpvaItau", false, nullptr, nullptr},       {"27", "TabIpvaItau", false, nullptr, nullptr},
    };
    const std::pair<char, const char*> paineis[] = {
        {'E', "pnlExercicioItau"},      {'P', "pnlParcelaItau"},          {'I', "pnlInscricaoEstadualItau"},
        {'D', "pnlDividaAtivaItau"},    {'H', "pnlHonorarioItau"},        {'R', "pnlReceitaTributoItau"},
        {'O', "pnlOutrasEntidadesItau"}, {'C', "pnlCodigoPagamentoItau"}, {'F', "pnlReferenciaTributoItau"},
        {'S', "pnlTipoServicoTributoItau"}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.forma);
        const Configuracao c = ConfiguraItau(k.forma);
        EXPECT_EQ(c.pagina, k.pagina);
        EXPECT_EQ(c.favorecido, true);
        EXPECT_EQ(c.dadosFavorecido, k.dados);
        EXPECT_FALSE(c.visivel.at("tbPIX"));
        // The caption is compared only for rows that name panels, so the null captions of the
        // credit, slip and IPVA rows are not checked as "unchanged" here.
        if (k.paineis) {
            for (auto [letra, painel] : paineis) {
                EXPECT_EQ(c.visivel.at(painel), std::string(k.paineis).find(letra) != std::string::npos) << painel;
            }
            EXPECT_EQ(c.captions.at("lblExercicioItau"), k.exercicio);
        }
    }
    EXPECT_TRUE(ConfiguraItau("30").visivel.at("pnlPagadorItau"));
    EXPECT_FALSE(ConfiguraItau("13").visivel.at("pnlPagadorItau"));
}

// Both forms share the page and the purpose code and differ in what may be filled in: "45" takes a
// key, "47" a QR code. The inputs are exclusive, so enabling one side must disable the other.
TEST(ConfiguraItau, PixFormsShowThePixPageWithKeyOrQrCodeAndPurpose20) {
    for (const char* forma : {"45", "47"}) {
        SCOPED_TRACE(forma);
        const bool chave = std::string(forma) == "45";
        const Configuracao c = ConfiguraItau(forma);
        EXPECT_TRUE(c.visivel.at("tbPIX"));
        for (const char* p : {"TabDupBancariaItau", "TabTributoItau", "TabIpvaItau"}) {
            EXPECT_FALSE(c.visivel.at(p)) << p;
        }
        // The credit tab must have no entry at all, so its visibility stays as it was; writing
        // false would hide it like the three tabs above.
        EXPECT_EQ(c.visivel.count("TabCreditoItau"), 0u);
        // With soPagina false the screen does not hide the other tabs by itself, which is why the
        // slip, tax and IPVA tabs must each be listed as hidden.
        EXPECT_FALSE(c.soPagina);   // the other tabs are not hidden by the page choice
        EXPECT_EQ(c.habilitado.at("memoQRCode"), !chave);
        EXPECT_EQ(c.habilitado.at("cxTipoChave"), chave);
        EXPECT_EQ(c.habilitado.at("memoChave"), chave);
        EXPECT_EQ(c.colunas.at("FINALIDADE_DOC"), "20");
    }
}

TEST(ConfiguraItau, AccountEditsAndSlipServiceItemsFollowTheForm) {
    struct Caso {
        const char* forma;
        bool conta, dup20e98, dup22;
    };
    // The slip service items split into two exclusive sets: values 20 and 98 for "13", "30" and
    // "31", value 22 for "19" and "28". The remaining forms disable both sets, and "02" and "10"
    // also lock the account.
    const Caso casos[] = {{"01", true, false, false}, {"02", false, false, false}, {"10", false, false, false},
                          {"13", true, true, false},  {"30", true, true, false},   {"31", true, true, false},
                          {"19", true, false, true},  {"28", true, false, true},   {"45", true, false, false}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.forma);
        const Configuracao c = ConfiguraItau(k.forma);
        for (const char* e : {"dbAgFornItau", "dbCcFornItau", "lblContaFornItau", "lblDigContaFornItau"}) {
            EXPECT_EQ(c.habilitado.at(e), k.conta) << e;
        }
        // Itaú items are keyed by value after a colon, not by index in brackets as for Banco do
        // Brasil; a key in the wrong notation would make at() throw.
        EXPECT_EQ(c.habilitado.at("rgTipoServicoDupItau:20"), k.dup20e98);
        EXPECT_EQ(c.habilitado.at("rgTipoServicoDupItau:98"), k.dup20e98);
        EXPECT_EQ(c.habilitado.at("rgTipoServicoDupItau:22"), k.dup22);
    }
}

// The empty form is tested as well, since a row may not have a form yet: it leaves the page alone
// but still sets the items that are switched for each form.
TEST(ConfiguraUnibanco, EachFormOpensItsPageAndEnablesItsItems) {
    struct Caso {
        const char* forma;
        const char* pagina;
        bool dados, receita, gps, tipoDocumento;
        const char* exercicio;
        // An int holds the three states a bool cannot: -1 for no entry in the map, 0 for disabled
        // ("05") and 1 for enabled ("06" and "07").
        int referencia;           // -1 untouched
        bool ted, servico1a4, servico78;
    };
    // Service values 1 to 4 are enabled for "01" and "02", values 7 and 8 for "04" and also for
    // the empty form, and clearing item 8 for "01" alone.
    const Caso casos[] = {
        {"01", "TabCreditoUnb", true, false, false, false, nullptr, -1, true, true, false},
        {"02", "TabCreditoUnb", true, false, false, false, nullptr, -1, false, true, false},
        {"03", "TabCreditoUnb", true, false, false, false, nullptr, -1, false, false, false},
        {"04", "TabCreditoUnb", true, false, false, false, nullptr, -1, false, false, true},
        {"30", "TabDupBancariaUnb", true, false, false, false, nullptr, -1, false, false, false},
        {"31", "TabDupBancariaUnb", true, false, false, false, nullptr, -1, false, false, false},
        {"05", "TabTributoUnb", false, true, false, false, "Exercício (AAAAMMDD)", 0, false, false, false},
        {"06", "TabTributoUnb", false, false, false, false, "Exercício (AAAAMMDD)", 1, false, false, false},
        {"07", "TabTributoUnb", false, false, true, true, "Exercício (AAAAMM)", 1, false, false, false},
        {"", "", false, false, false, false, nullptr, -1, false, false, true},
    };
    for (const Caso& k : casos) {
        // The brackets keep the empty form recognisable in a failure message.
        SCOPED_TRACE(std::string("[") + k.forma + "]");
        const Configuracao c = ConfiguraUnibanco(k.forma);
        EXPECT_EQ(c.pagina, k.pagina);
        // Without a page the payee panels are not compared, so the false in the last row's `dados`
        // column states no expectation.
        if (*k.pagina) {
            EXPECT_EQ(c.favorecido, true);
            EXPECT_EQ(c.dadosFavorecido, k.dados);
        }
        EXPECT_EQ(c.visivel.at("pnlReceitaTributoUnb"), k.receita);
        EXPECT_EQ(c.visivel.at("psqCodPagGPSUnb"), k.gps);
        // These panels are checked on the tax page alone. The revenue panel and the GPS search
        // above are checked for each form, because they must be switched off again after leaving
        // "05" or "07".
        if (std::string(k.pagina) == "TabTributoUnb") {
            EXPECT_EQ(c.visivel.at("pnlTipoDocumentoTribUnb"), k.tipoDocumento);
            for (const char* p : {"pnlFGTSUnb", "pnlParcelaUnb", "pnlInscricaoEstadualUnb", "pnlDividaAtivaUnb"}) {
                EXPECT_FALSE(c.visivel.at(p)) << p;
            }
        }
        if (k.exercicio) {
            EXPECT_EQ(c.captions.at("lblExercicioUnb"), k.exercicio);
        }
        if (k.referencia < 0) EXPECT_EQ(c.habilitado.count("dbeReferenciaTributoUnb"), 0u);
        else EXPECT_EQ(c.habilitado.at("dbeReferenciaTributoUnb"), k.referencia == 1);
        EXPECT_EQ(c.habilitado.at("rgCamaraCompensacaoUnb:8"), k.ted);
        for (const char* v : {"1", "2", "3", "4"}) {
            EXPECT_EQ(c.habilitado.at(std::string("rgTipoServicoUnb:") + v), k.servico1a4) << v;
        }
        for (const char* v : {"7", "8"}) {
            EXPECT_EQ(c.habilitado.at(std::string("rgTipoServicoUnb:") + v), k.servico78) << v;
        }
    }
}

// The result depends on the form and also on whether the row is new and which bank the supplier
// has, so some forms appear twice or more with just one of these inputs changed.
TEST(ConfiguraBradescoPagFor, EachFormTakesItsPageCaptionAndNewRowDefaults) {
    struct Caso {
        const char* forma;
        bool insere;
        long long bancoFornecedor;
        const char* pagina;
        const char* caption;            // nullptr: none set
        const char* tipoDocumento;      // nullptr: not written
        const char* campoLivre;
        int painelBoleto;               // -1: untouched, else Panel14 shown (1) or hidden (0)
    };
    // Defaults belong to new rows: "01" writes TIPO_DOCUMENTO "05" and "07" writes CAMPO_LIVRE "C"
    // when inserting, and neither when editing. For "30" the slip panel is hidden with no supplier
    // bank (0) or with 237, and shown with 341.
    const Caso casos[] = {
        {"01", true, 0, "TabSheet_cc", "Crédito em Conta Corrente", "05", nullptr, -1},
        {"01", false, 0, "TabSheet_cc", "Crédito em Conta Corrente", nullptr, nullptr, -1},
        {"02", true, 0, "TabSheet_ChequeOp", nullptr, nullptr, nullptr, -1},
        {"03", false, 0, "TabSheet_doc", "DOC - Documento de Ordem de Crédito", nullptr, nullptr, -1},
        {"05", true, 0, "TabSheet_cc", "Crédito em Conta Corrente Real Time", nullptr, nullptr, -1},
        {"07", true, 0, "TabSheet_doc", "TED CIP", nullptr, "C", -1},
        {"07", false, 0, "TabSheet_doc", "TED CIP", nullptr, nullptr, -1},
        {"08", true, 0, "TabSheet_doc", "TED STR", nullptr, nullptr, -1},
        {"31", false, 0, "TabSheet_terceiro", nullptr, nullptr, nullptr, -1},
        {"30", false, 0, "TabDDA", "Rastreamento de Titulos (DDA)", nullptr, nullptr, 0},
        {"30", false, 237, "TabDDA", "Rastreamento de Titulos (DDA)", nullptr, nullptr, 0},
        {"30", false, 341, "TabDDA", "Rastreamento de Titulos (DDA)", nullptr, nullptr, 1},
        {"99", true, 0, "", nullptr, nullptr, nullptr, -1},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.forma) + (k.insere ? " insert" : " edit") + " " + std::to_string(k.bancoFornecedor));
        const Configuracao c = ConfiguraBradescoPagFor(k.forma, k.insere, k.bancoFornecedor);
        EXPECT_EQ(c.pagina, k.pagina);
        // The caption is stored under the page's own name, because one page serves several forms:
        // TabSheet_doc reads "TED CIP" for "07" and "TED STR" for "08". Without an expected
        // caption the whole map must be empty, so no other control is renamed either.
        if (k.caption) EXPECT_EQ(c.captions.at(k.pagina), k.caption);
        else EXPECT_TRUE(c.captions.empty());
        // For an edited row the column must be missing, not empty, so that opening an existing
        // payment does not overwrite or clear what it holds.
        if (k.tipoDocumento) EXPECT_EQ(c.colunas.at("TIPO_DOCUMENTO"), k.tipoDocumento);
        else EXPECT_EQ(c.colunas.count("TIPO_DOCUMENTO"), 0u);
        if (k.campoLivre) EXPECT_EQ(c.colunas.at("CAMPO_LIVRE"), k.campoLivre);
        else EXPECT_EQ(c.colunas.count("CAMPO_LIVRE"), 0u);
        // Forms other than "30" must leave Panel14 out of the map, so the supplier-bank rule does
        // not affect their pages.
        if (k.painelBoleto < 0) EXPECT_EQ(c.visivel.count("Panel14"), 0u);
        else EXPECT_EQ(c.visivel.at("Panel14"), k.painelBoleto == 1);
    }
}

} // namespace
