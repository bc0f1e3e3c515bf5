// The configurations of Santander, Bradesco CNAB 240, Citibank, the
// service-type items of Itaú and Bradesco, the four newer bank tabs with
// their field clearing, and the run over the visible bank tab.
#include <gtest/gtest.h>

#include "ConfiguraModalidade.h"

namespace {

using namespace modalidade_banco;

// Insert wins over edit: estado("01", true) leaves edita false although its default is true, so a
// row is never in both states. Passing false for both flags gives a row that is only being
// browsed, which the clearing-chamber table uses.
Estado estado(const std::string& forma, bool insere = false, bool edita = true) {
    Estado e;
    e.forma = forma;
    e.insere = insere;
    e.edita = edita && !insere;
    return e;
}

// A column the configuration did not write gives "<untouched>", while a column written as empty
// gives "". The tables depend on that difference, because clearing a field and leaving it alone
// are different results. Reading colunas with at() instead would throw for a column that was
// rightly left alone.
std::string coluna(const Configuracao& c, const char* nome) {
    const auto i = c.colunas.find(nome);
    return i == c.colunas.end() ? "<untouched>" : i->second;
}

// Looks for an exact match, including any suffix such as ":B", and ignores position. A test that
// uses it proves that a step was requested, not when it runs relative to the others.
bool temPasso(const Configuracao& c, const std::string& p) {
    for (const std::string& x : c.passos)
        if (x == p) return true;
    return false;
}

// Each form runs in insert and in edit state against the same expected row, so the arrangement
// must not depend on the state. Forms that share a page can still differ in panels: 03 alone shows
// the account type, and 35 alone on the credit page goes without the note.
TEST(ConfiguraSantander, EachFormOpensItsPageWithItsCaptionPanelsAndNote) {
    struct Caso {
        const char* forma;
        const char* pagina;   // "" leaves the pages as they are
        bool favorecido, tipoConta, servico, nota, grade;
    };
    const Caso casos[] = {
        {"01", "TabCreditoCCSantander", true, false, true, true, false},
        {"05", "TabCreditoCCSantander", true, false, true, true, false},
        {"10", "TabCreditoCCSantander", true, false, true, true, false},
        {"20", "TabCreditoCCSantander", true, false, true, true, false},
        {"03", "TabCreditoCCSantander", true, true, true, true, false},
        {"35", "TabCreditoCCSantander", true, false, true, false, false},
        {"30", "TabDupBancariaSantander", true, false, false, false, true},
        {"31", "TabDupBancariaSantander", true, false, false, false, true},
        {"11", "TabContasTributosComCodigoBarrasSantander", true, false, false, false, true},
        {"16", "TabTributoSantander", false, false, false, false, false},
        {"17", "TabTributoSantander", false, false, false, false, false},
        {"18", "TabTributoSantander", false, false, false, false, false},
        {"22", "TabTributoSantander", false, false, false, false, false},
        {"23", "TabTributoSantander", false, false, false, false, false},
        {"24", "TabTributoSantander", false, false, false, false, false},
        {"25", "TabIpvaSantander", false, false, false, false, false},
        {"26", "TabIpvaSantander", false, false, false, false, false},
        {"27", "TabIpvaSantander", false, false, false, false, false},
        {"99", "", false, false, false, false, false},
    };
    for (const Caso& k : casos)
        for (bool insere : {false, true}) {
            // Names the form and state in any failure message, since all rows fail at the same
            // source lines.
            SCOPED_TRACE(std::string(k.forma) + (insere ? " insert" : " edit"));
            Estado e = estado(k.forma, insere);
            // This text must reach the tab caption. For 16 it is appended to the fixed tax title,
            // and for 01 it stands alone.
            e.textoCombo = "PAGAMENTO";
            const Configuracao c = ConfiguraSantander(e);
            EXPECT_EQ(c.pagina, k.pagina);
            // at() throws when the key is missing, and googletest reports that as a failure. The
            // check therefore also requires every form, even the unknown 99, to write the
            // visibility of the note panel explicitly.
            EXPECT_EQ(c.visivel.at("pnlObservacao"), k.nota);
            EXPECT_EQ(c.refazGrade, k.grade);
            // An empty expected page means the form is unknown. The payee flag must then stay
            // unset, and the row ends here because there is no page whose caption could be looked
            // up.
            if (!*k.pagina) {
                EXPECT_FALSE(c.favorecido.has_value());
                continue;
            }
            // favorecido is an optional, and an empty optional equals neither true nor false. The
            // comparison thus fails both for a wrong value and for one that was never set.
            EXPECT_EQ(c.favorecido, k.favorecido);
            EXPECT_EQ(c.dadosFavorecido, k.favorecido);
            // The tax and IPVA pages share the long caption prefix. Deriving this from the page
            // name keeps the caption out of the table.
            const bool tributo = std::string(k.pagina) == "TabTributoSantander" ||
                                 std::string(k.pagina) == "TabIpvaSantander";
            EXPECT_EQ(c.captions.at(k.pagina),
                      tributo ? "Tributos e Impostos SEM código de barras - PAGAMENTO" : "PAGAMENTO");
            // The account-type and service panels are examined only for the credit page, so the
            // tipoConta and servico values in rows for other pages are not compared with anything.
            if (std::string(k.pagina) == "TabCreditoCCSantander") {
                // tipoConta drives two panels at once: the account type and the clearing chamber
                // appear together, for form 03 only among the credit rows.
                EXPECT_EQ(c.visivel.at("pnlTipoContaSantander"), k.tipoConta);
                EXPECT_EQ(c.visivel.at("pnlCamaraCompensacaoSantander"), k.tipoConta);
                EXPECT_EQ(c.visivel.at("pnlTipoServicoSantander"), k.servico);
            }
        }
}

// Panels are coded as letters so that a row states the whole set: a letter that is absent means
// the panel must be hidden, not that it is ignored. A new panel needs a letter here, an entry in
// nomes and a place in each row that shows it.
TEST(ConfiguraSantander, TaxPanelsExerciseCaptionsAndTheReferenceFollowTheForm) {
    struct Caso {
        const char* forma;
        const char* paineis;   // E exercise, R revenue, O other entities, P parcel, I state reg., D active debt
        const char* exercicio;
        // Three outcomes are kept apart: 1 enabled, 0 disabled, and -1 for a form that must not
        // write the field's state at all. Form 16 enables the reference, 17 disables it, and 18,
        // 22 and 24 leave it out.
        int referencia;        // -1 untouched
    };
    const Caso casos[] = {
        {"16", "EO", "Exercício (\"DDMMAAAA\")", 1}, {"17", "EO", "Exercício (\"MMAAAA\")", 0},
        {"18", "ERO", "Exercício (\"DDMMAAAA\")", -1}, {"22", "EPID", "Exercício (\"MMAAAA\")", -1},
        {"24", "EPID", "Exercício (\"MMAAAA\")", -1},
    };
    const std::pair<char, const char*> nomes[] = {
        {'E', "pnlExercicioSantander"},       {'R', "pnlReceitaTributoSantander"},
        {'O', "pnlOutrasEntidadesSantander"}, {'P', "pnlParcelaSantander"},
        {'I', "pnlInscricaoEstadualSantander"}, {'D', "pnlDividaAtivaSantander"}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.forma);
        const Configuracao c = ConfiguraSantander(estado(k.forma));
        // All six panels are checked for each form. For 17 the string is "EO", so the exercise and
        // other-entities panels must be true and the remaining four must be present and false.
        for (auto [letra, nome] : nomes)
            EXPECT_EQ(c.visivel.at(nome), std::string(k.paineis).find(letra) != std::string::npos) << nome;
        EXPECT_TRUE(c.visivel.at("pnlTipoServicoTributoSantander"));
        EXPECT_FALSE(c.visivel.at("pnlFGTSTributoSantander"));
        EXPECT_EQ(c.captions.at("lblExercicioSantander"), k.exercicio);
        // The untouched case has to use count(), because at() would throw for the missing key. The
        // other two cases use at(), which also proves that the entry was written.
        if (k.referencia < 0) EXPECT_EQ(c.habilitado.count("dbeReferenciaTributoSantander"), 0u);
        else EXPECT_EQ(c.habilitado.at("dbeReferenciaTributoSantander"), k.referencia == 1);
    }
}

// No combo text is set here, so the caption has to come from the row's DESCRICAO_MODALIDADE. The
// same form also writes purpose 98 and asks for the "B" bills layout.
TEST(ConfiguraSantander, CaptionFallsBackToTheDescriptionAndBillsSetPurpose98) {
    Estado e = estado("11");
    e.linha["DESCRICAO_MODALIDADE"] = "CONTAS COM CODIGO";
    const Configuracao c = ConfiguraSantander(e);
    EXPECT_EQ(c.captions.at("TabContasTributosComCodigoBarrasSantander"), "CONTAS COM CODIGO");
    EXPECT_EQ(coluna(c, "FINALIDADE_DOC"), "98");
    EXPECT_TRUE(temPasso(c, "AlternaLayoutTributo:B"));
}

// Both conditions must hold for the bank to be editable. Form 03 with payee 0 enables it, 03 with
// payee 7 does not, and 01 does not even with payee 0. The edit and its search button must agree.
TEST(ConfiguraSantander, SupplierBankNeedsAFormOtherThan01AndNoPayee) {
    struct Caso {
        const char* forma;
        long long favorecido;
        bool habilitado;
    };
    // The last row breaks both conditions at once; the rows before it break at most one, so either
    // rule failing alone is caught.
    const Caso casos[] = {{"01", 0, false}, {"03", 0, true}, {"30", 0, true}, {"03", 7, false}, {"01", 7, false}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.forma) + " payee " + std::to_string(k.favorecido));
        Estado e = estado(k.forma);
        e.favorecidoTitulo = k.favorecido;
        const Configuracao c = ConfiguraSantander(e);
        EXPECT_EQ(c.habilitado.at("dbeCodBancoFornSantander"), k.habilitado);
        EXPECT_EQ(c.habilitado.at("psqBancoSantander1"), k.habilitado);
    }
}

// The same page name does not mean the same arrangement: the note must be rewritten when the form
// changes, even if no page is switched. If 35 merely left the panel alone, the note from 03 would
// stay on screen.
TEST(ConfiguraSantander, ChangingFrom03To35KeepsTheCreditPageButHidesTheNote) {
    const Configuracao antes = ConfiguraSantander(estado("03"));
    // Each call starts from its own Estado, so the second result owes nothing to the first. The
    // hidden note has to be written by form 35 itself.
    const Configuracao depois = ConfiguraSantander(estado("35"));
    EXPECT_EQ(antes.pagina, depois.pagina);
    EXPECT_TRUE(antes.visivel.at("pnlObservacao"));
    EXPECT_FALSE(depois.visivel.at("pnlObservacao"));
}

// Unlike Santander, the tax and IPVA forms keep favorecido true here and switch off only
// dadosFavorecido, so the two flags cannot be merged into one.
TEST(ConfiguraBradescoCnab240, EachFormOpensItsPageWithThePayeePanels) {
    struct Caso {
        const char* forma;
        const char* pagina;
        bool dados, grade;
    };
    const Caso casos[] = {
        {"01", "TabCreditoCCBradesco", true, false},  {"02", "TabCreditoCCBradesco", true, false},
        {"03", "TabCreditoCCBradesco", true, false},  {"04", "TabCreditoCCBradesco", true, false},
        {"05", "TabCreditoCCBradesco", true, false},  {"10", "TabCreditoCCBradesco", true, false},
        {"41", "TabCreditoCCBradesco", true, false},  {"43", "TabCreditoCCBradesco", true, false},
        {"19", "TabDupBancariaBradesco", true, true}, {"30", "TabDupBancariaBradesco", true, true},
        {"31", "TabDupBancariaBradesco", true, true}, {"11", "TabContasTributosComCodigoBarras", true, false},
        {"16", "TabTributoBradesco", false, false},   {"17", "TabTributoBradesco", false, false},
        {"18", "TabTributoBradesco", false, false},   {"22", "TabTributoBradesco", false, false},
        {"25", "TabIpvaBradeco", false, false},       {"27", "TabIpvaBradeco", false, false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.forma);
        const Configuracao c = ConfiguraBradescoCnab240(k.forma);
        EXPECT_EQ(c.pagina, k.pagina);
        EXPECT_EQ(c.favorecido, true);
        EXPECT_EQ(c.dadosFavorecido, k.dados);
        EXPECT_EQ(c.refazGrade, k.grade);
        // The layout step belongs to form 11 alone. The comparison also fails if any other listed
        // form asks for it.
        EXPECT_EQ(temPasso(c, "AlternaLayoutTributo:B"), std::string(k.forma) == "11");
    }
    // An unknown form must yield an empty page name, which the other tables use to mean that no
    // page was chosen.
    EXPECT_TRUE(ConfiguraBradescoCnab240("99").pagina.empty());
}

// Follows the same letter scheme as the Santander tax test, with ten panels. The captions differ
// in one detail: the date format stands in parentheses without the quotation marks that Santander
// uses.
TEST(ConfiguraBradescoCnab240, TaxPanelsAndExerciseCaptionByForm) {
    struct Caso {
        const char* forma;
        const char* paineis;   // E O C(payment code) S(service) F(reference) R P I D H(fees)
        const char* exercicio;
    };
    const Caso casos[] = {{"16", "EOCSF", "Exercício (DDMMAAAA)"},
                          {"17", "EOS", "Exercício (MMAAAA)"},
                          {"18", "EROS", "Exercício (DDMMAAAA)"},
                          {"22", "EPIDHS", "Exercício (MMAAAA)"}};
    const std::pair<char, const char*> nomes[] = {
        {'E', "pnlExercicioBradesco"},         {'O', "pnlOutrasEntidadesBradesco"},
        {'C', "pnlCodigoPagamentoBradesco"},   {'S', "pnlTipoServicoTributoBradesco"},
        {'F', "pnlReferenciaTributoBradesco"}, {'R', "pnlReceitaTributoBradesco"},
        {'P', "pnlParcelaBradesco"},           {'I', "pnlInscricaoEstadualBradesco"},
        {'D', "pnlDividaAtivaBradesco"},       {'H', "pnlHonorarioBradesco"}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.forma);
        const Configuracao c = ConfiguraBradescoCnab240(k.forma);
        // Form 22 is "EPIDHS", so six panels must be shown and O, C, F and R must be written as
        // hidden. The service panel S appears in all four rows.
        for (auto [letra, nome] : nomes)
            EXPECT_EQ(c.visivel.at(nome), std::string(k.paineis).find(letra) != std::string::npos) << nome;
        EXPECT_EQ(c.captions.at("lblExercicioBradesco"), k.exercicio);
    }
}

// The two PIX forms share a page and a purpose of 01 but are mirror images in their inputs: 45
// opens the key type and key, 47 opens the QR code. Exactly one of the two ways of entry is
// editable.
TEST(ConfiguraBradescoCnab240, PixFormsShowOnlyThePixPageWithKeyOrQrCode) {
    for (const char* forma : {"45", "47"}) {
        SCOPED_TRACE(forma);
        // One flag gives both expectations: the key controls must equal it and the QR code field
        // must equal its negation.
        const bool chave = std::string(forma) == "45";
        const Configuracao c = ConfiguraBradescoCnab240(forma);
        EXPECT_EQ(c.pagina, "TabPix");
        // soPagina marks that this page is to be shown alone. It is checked on the bank function's
        // own result, before the full run is tried below.
        EXPECT_TRUE(c.soPagina);
        EXPECT_EQ(c.habilitado.at("cxDBRG_tipo_chave_pix"), chave);
        EXPECT_EQ(c.habilitado.at("DBM_chave_pix"), chave);
        EXPECT_EQ(c.habilitado.at("DBM_pix_qrcode"), !chave);
        EXPECT_EQ(coluna(c, "FINALIDADE_DOC"), "01");
        // The run over the bank tab hides the PIX page first and shows it again.
        Estado e = estado(forma);
        // The layout must be set, because bank 237 takes its CNAB 240 arrangement only when this
        // field says so; with PAGFOR other pages are opened.
        e.leiaute = "CNAB 240";
        EXPECT_TRUE(ConfiguraModalidadeBanco(237, e).visivel.at("TabPix"));
    }
    // The counterpart to the PIX forms: with 01 nothing shows the page again, so the initial
    // hiding has to survive to the end of the run.
    Estado e = estado("01");
    e.leiaute = "CNAB 240";
    EXPECT_FALSE(ConfiguraModalidadeBanco(237, e).visivel.at("TabPix"));
}

// The account controls are locked only for forms 02 and 10 in this table. The slip items are
// switched one by one: 30 and 31 enable 20 and 98, 13 enables 98 alone, and 19 and 28 enable 22
// alone.
TEST(ConfiguraBradescoCnab240, AccountEditsAndSlipServiceItemsFollowTheForm) {
    struct Caso {
        const char* forma;
        bool conta, dup20, dup98, dup22;
    };
    const Caso casos[] = {{"01", true, false, false, false}, {"02", false, false, false, false},
                          {"10", false, false, false, false}, {"13", true, false, true, false},
                          {"30", true, true, true, false},   {"31", true, true, true, false},
                          {"19", true, false, false, true},  {"28", true, false, false, true}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.forma);
        const Configuracao c = ConfiguraBradescoCnab240(k.forma);
        // Edits and labels share one flag, so a locked account also greys its labels. A control
        // left out by the configuration makes at() throw instead of passing unnoticed.
        for (const char* e : {"dbAgFornBradesco", "dbDigAgFornBradesco", "dbCcFornBradesco", "dbDigCcFornBradesco",
                              "lblAgFornBradesco", "lblDigAgFornBradesco", "lblContaFornBradesco",
                              "lblDigContaFornBradesco"})
            EXPECT_EQ(c.habilitado.at(e), k.conta) << e;
        // These keys end in a colon and a code, whereas the items of the other service-type groups
        // end in a bracketed position. The two forms of key are not interchangeable.
        EXPECT_EQ(c.habilitado.at("rgTipoServicoDupBradesco:20"), k.dup20);
        EXPECT_EQ(c.habilitado.at("rgTipoServicoDupBradesco:98"), k.dup98);
        EXPECT_EQ(c.habilitado.at("rgTipoServicoDupBradesco:22"), k.dup22);
    }
}

// The service-type items enabled by form, item by item, with the ninth item.
TEST(TipoServico, ItemsOfItauAndBradescoAreEnabledByTheirForms) {
    struct Caso {
        long long banco;
        int item;
        std::vector<std::string> formas;
    };
    // The two banks look alike but are not the same: item 3 accepts 28 and 29 at bank 341 and not
    // at 237, and item 4 accepts 60 at 341 but 04 at 237. A list must not be copied from one bank
    // to the other.
    const Caso casos[] = {
        {341, 0, {"01", "02", "03", "05", "10", "41"}},
        {341, 1, {"01", "02", "03", "10", "41"}},
        {341, 2, {"01", "02", "03", "05", "06", "07", "10", "13", "30", "31", "41", "43"}},
        {341, 3, {"16", "17", "18", "19", "21", "22", "25", "27", "28", "29"}},
        {341, 4, {"01", "02", "03", "10", "41", "60"}},
        {341, 5, {"01", "02", "03", "05", "10", "41"}},
        {341, 6, {"01", "02", "03", "10", "41"}},
        {341, 7, {"01", "02", "03", "10", "41"}},
        {341, 8, {"01", "02", "03", "05", "06", "07", "10", "13", "30", "31", "41", "43"}},
        {237, 0, {"01", "02", "03", "05", "10", "41"}},
        {237, 1, {"01", "02", "03", "10", "41"}},
        {237, 2, {"01", "02", "03", "05", "10", "30", "31", "41", "43"}},
        {237, 3, {"16", "17", "18", "19", "21", "22", "25", "27"}},
        {237, 4, {"01", "02", "03", "04", "10", "41"}},
        {237, 5, {"01", "02", "03", "05", "10", "41"}},
        {237, 6, {"01", "02", "03", "10", "41"}},
        {237, 7, {"01", "02", "03", "10", "41"}},
        {237, 8, {"01", "02", "03", "05", "06", "10", "30", "31", "41", "43"}},
    };
    // Every code that any row names, and some no row names.
    std::vector<std::string> todas = {"", "04", "08", "11", "20", "45", "47", "60", "99"};
    // The list has to be complete before the next loop starts, since each row is tried against
    // codes that belong to other rows. Codes that appear more than once only repeat a check.
    for (const Caso& k : casos) todas.insert(todas.end(), k.formas.begin(), k.formas.end());
    for (const Caso& k : casos)
        for (const std::string& f : todas) {
            SCOPED_TRACE(std::to_string(k.banco) + " item " + std::to_string(k.item) + " form " + f);
            // Membership decides both directions. For bank 341, form 05 is in the list of item 0
            // and gives true, but it is missing from item 1 and must give false there.
            const bool esperado = std::find(k.formas.begin(), k.formas.end(), f) != k.formas.end();
            EXPECT_EQ(ItemTipoServicoHabilitado(k.banco, k.item, f), esperado);
            const Configuracao c = k.banco == 341 ? ConfiguraItau(f) : ConfiguraBradescoCnab240(f);
            const std::string grupo = k.banco == 341 ? "rgTipoServicoItau" : "rgTipoServicoBradesco";
            // The same expectation is applied to the predicate and to the full configuration,
            // under a key such as "rgTipoServicoItau[0]". This ties the two together, so a rule
            // changed in only one of them is caught.
            EXPECT_EQ(c.habilitado.at(grupo + "[" + std::to_string(k.item) + "]"), esperado);
        }
    EXPECT_FALSE(ItemTipoServicoHabilitado(341, 9, "01"));   // later items are not switched
    // The tenth item gets no entry at all, which differs from being disabled: its present state
    // stays as it is. The predicate has no third answer and returns false for it.
    EXPECT_EQ(ConfiguraItau("01").habilitado.count("rgTipoServicoItau[9]"), 0u);
}

// The calls here use a new row and supplier bank 0. A new row is needed for the account type to be
// written, and the separate checks after the loop cover edit state and other supplier banks.
TEST(ComboHSBC, EachFormOpensItsPageWithItsCaptionLocksAndColumns) {
    struct Caso {
        const char* forma;
        const char* pagina;
        const char* caption;
        // Branch and account locks are independent of each other: 02 locks only the account, 05
        // only the branch, 07 and 34 lock both, and the slip forms write neither.
        int agencia, conta;   // -1 untouched, 0 editable, 1 read-only
        bool inss;
        const char* tipoConta;   // "<untouched>" when not written (insert)
        const char* finalidade;
    };
    const Caso casos[] = {
        {"01", "TabSheet1", "Crédito em Conta Corrente", 0, 0, false, "1", "<untouched>"},
        {"02", "TabSheet1", "Crédito Administrativo", 0, 1, false, "<untouched>", "<untouched>"},
        {"03", "TabSheet1", "DOC - Documento de Ordem de Crédito", 0, 0, false, "<untouched>", "<untouched>"},
        {"05", "TabSheet1", "Crédito em Conta Poupança", 1, 0, false, "2", "<untouched>"},
        {"07", "TabSheet1", "Emissão de Cheque Salário", 1, 1, false, "<untouched>", "<untouched>"},
        {"34", "TabSheet1", "Arrecadação de Tributos Federeais", 1, 1, true, "<untouched>", "95"},
        {"30", "TabSheet2", "Liquidação de Títulos em Carteira de Cobrança no HSBC", -1, -1, false, "1", "1"},
        {"31", "TabSheet2", "Liquidação de Títulos em Carteira em outros Bancos", -1, -1, false, "1", "1"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.forma);
        const Configuracao c = ComboHSBC(k.forma, true, 0);
        EXPECT_EQ(c.pagina, k.pagina);
        EXPECT_EQ(c.captions.at(k.pagina), k.caption);
        // Turns the read-only map into the table's three values: a missing key gives -1, false
        // gives 0 and true gives 1. Without the count() test a missing entry would throw.
        auto leitura = [&](const char* e) { return c.somenteLeitura.count(e) ? int(c.somenteLeitura.at(e)) : -1; };
        EXPECT_EQ(leitura("DBEdit7"), k.agencia);
        EXPECT_EQ(leitura("DBEdit8"), k.conta);
        // The INSS edit and its column are arranged only for forms on the first sheet, so the slip
        // rows skip these checks.
        if (std::string(k.pagina) == "TabSheet1") {
            EXPECT_EQ(c.visivel.at("DBEdit11"), k.inss);
            // Form 34 shows the INSS field and must therefore keep its value. Every other form on
            // this sheet hides the field and clears the column, so that no hidden parameter stays
            // in the row.
            EXPECT_EQ(coluna(c, "ID_PARAMETRO_PAGAMENTO_INSS"), k.inss ? "<untouched>" : "");
        }
        EXPECT_EQ(coluna(c, "TIPO_CONTA"), k.tipoConta);
        EXPECT_EQ(coluna(c, "FINALIDADE_DOC"), k.finalidade);
    }
    // "Bank 399": an empty supplier bank becomes 399; on the slip of other banks 399 is dropped.
    EXPECT_EQ(coluna(ComboHSBC("01", false, 0), "CODIGO_BANCO_FORNECEDOR"), "399");
    EXPECT_EQ(coluna(ComboHSBC("01", false, 1), "CODIGO_BANCO_FORNECEDOR"), "<untouched>");
    // A supplier bank that is already filled is kept, and its exit handler is requested as a step
    // instead of the column being written.
    EXPECT_TRUE(temPasso(ComboHSBC("01", false, 1), "DBEdit6Exit"));
    // The special value works in reverse for form 31: 399 is emptied here, while bank 1 in the
    // next check is left alone.
    EXPECT_EQ(coluna(ComboHSBC("31", false, 399), "CODIGO_BANCO_FORNECEDOR"), "");
    EXPECT_EQ(coluna(ComboHSBC("31", false, 1), "CODIGO_BANCO_FORNECEDOR"), "<untouched>");
    EXPECT_EQ(coluna(ComboHSBC("01", false, 0), "TIPO_CONTA"), "<untouched>");   // only a new row
    // With no form chosen no page is opened, even for a new row.
    EXPECT_TRUE(ComboHSBC("", true, 0).pagina.empty());
}

// The arrangement is sparse: form 30 touches neither the amount nor the time panel, while 02 and
// 31 lock the amount and leave the time alone. Those gaps are asserted too, so adding a default
// for them would break the test.
TEST(ComboBradescoPagFor, AmountBalanceTimeAndDocGroupsByForm) {
    struct Caso {
        const char* forma;
        int valor;   // DBEdit1: -1 untouched, 0 editable, 1 read-only
        int hora;    // balance-query time: -1 untouched, 0 hidden, 1 shown
        bool doc;
    };
    const Caso casos[] = {{"01", 0, 0, false}, {"02", 1, -1, false}, {"03", 0, 0, true}, {"05", 0, 1, false},
                          {"07", 1, 1, true},  {"08", 0, 1, true},   {"31", 1, -1, false}, {"30", -1, -1, false}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.forma);
        const Configuracao c = ComboBradescoPagFor(k.forma, false, 0);
        EXPECT_TRUE(c.visivel.at("PageControl2"));
        // The count() test separates "not written" from "written as editable". Both would look
        // like false otherwise, and form 30 could no longer be told from form 01.
        EXPECT_EQ(c.somenteLeitura.count("DBEdit1") ? int(c.somenteLeitura.at("DBEdit1")) : -1, k.valor);
        EXPECT_EQ(c.visivel.count("pnlHoraConsultaSaldo") ? int(c.visivel.at("pnlHoraConsultaSaldo")) : -1, k.hora);
        // The holder click is requested for 03, 07 and 08 and for no other form in the table.
        EXPECT_EQ(temPasso(c, "rgTitularidadePagForClick"), k.doc);
    }
    // For form 31 the bank's exit handler is requested only when a supplier bank is present: bank
    // 1 asks for it and bank 0 does not.
    EXPECT_TRUE(temPasso(ComboBradescoPagFor("31", false, 1), "edBancoExit"));
    EXPECT_FALSE(temPasso(ComboBradescoPagFor("31", false, 0), "edBancoExit"));
    // "C" is a default for a new row. Editing an existing row with the same form must not
    // overwrite CAMPO_LIVRE.
    EXPECT_EQ(coluna(ComboBradescoPagFor("07", true, 0), "CAMPO_LIVRE"), "C");
    EXPECT_EQ(coluna(ComboBradescoPagFor("07", false, 0), "CAMPO_LIVRE"), "<untouched>");
}

// The argument is a position in the list of forms, not a form code. Some defaults apply in both
// states and others only to a new row, so several items need their insert flag to explain the
// expected columns.
TEST(AjustaCamposTributo, BancoDoBrasilDefaultsByItem) {
    struct Caso {
        int item;
        bool insere;
        const char* banco;        // CODIGO_BANCO_FORNECEDOR
        const char* finalidade;   // FINALIDADE_DOC
        const char* contribuinte; // TIPO_CONTRIBUINTE
        const char* receita;      // CODIGO_RECEITA_TRIBUTO
    };
    // Item 0 writes bank 1 in either state but purpose 20 only on insert, whereas item 3 writes
    // purpose 30 even on edit. Item 6 shows the same form writing 98 on insert and nothing on
    // edit.
    const Caso casos[] = {
        {0, false, "1", "<untouched>", "", "<untouched>"},
        {0, true, "1", "20", "", "<untouched>"},
        {3, false, "<untouched>", "30", "", "<untouched>"},
        {4, true, "<untouched>", "20", "<untouched>", "<untouched>"},
        {5, false, "", "<untouched>", "<untouched>", "<untouched>"},
        {6, true, "<untouched>", "98", "<untouched>", "<untouched>"},
        {6, false, "<untouched>", "<untouched>", "<untouched>", "<untouched>"},
        {11, true, "<untouched>", "98", "<untouched>", "6106"},
        {15, true, "<untouched>", "98", "<untouched>", "<untouched>"},
        {-1, false, "<untouched>", "<untouched>", "<untouched>", "<untouched>"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::to_string(k.item) + (k.insere ? " insert" : " edit"));
        const Configuracao c = AjustaCamposTributo(k.item, k.insere);
        // The INSS parameter is emptied for each of these items and in both states, even for
        // position -1, where all the other columns checked stay untouched.
        EXPECT_EQ(coluna(c, "ID_PARAMETRO_PAGAMENTO_INSS"), "");
        // The person type is given a default only on a new row; on edit the stored value must
        // survive.
        EXPECT_EQ(coluna(c, "TIPO_PESSOA_FAVORECIDO"), k.insere ? "F" : "<untouched>");
        EXPECT_EQ(coluna(c, "CODIGO_BANCO_FORNECEDOR"), k.banco);
        EXPECT_EQ(coluna(c, "FINALIDADE_DOC"), k.finalidade);
        EXPECT_EQ(coluna(c, "TIPO_CONTRIBUINTE"), k.contribuinte);
        EXPECT_EQ(coluna(c, "CODIGO_RECEITA_TRIBUTO"), k.receita);
    }
    // "OP à disposição" clears the whole supplier account and its bank name.
    const Configuracao op = AjustaCamposTributo(5, false);
    for (const char* col : {"BANCO_CREDITO", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"})
        EXPECT_EQ(coluna(op, col), "") << col;
    // Sixteen entries make 0 to 15 the valid positions, so item 15 in the table above is the last
    // one. Inserting an entry in the middle would shift every position that the table relies on.
    EXPECT_EQ(ItensFormaBancoBrasil().size(), 16u);
    // Ties position 5 to form "10", the item whose account is cleared above. EXPECT_STREQ compares
    // the characters, while EXPECT_EQ on two char pointers would compare addresses.
    EXPECT_STREQ(ItensFormaBancoBrasil()[5].forma, "10");
}

// The branch exit step depends on whether the credit tab ends up showing, not on the form alone.
// Form 071 opens that tab and gets the step although it was hidden before; 081 moves to the slip
// page and loses it although the tab was showing.
TEST(ConfiguraCitibank, SlipAndCreditFormsAndTheBranchPanel) {
    struct Caso {
        const char* forma;
        bool creditoAntes;
        const char* pagina;
        bool filial, saidaFilial, grade;
    };
    const Caso casos[] = {
        {"081", true, "TabDupBancariaCtb", false, false, true},
        {"071", false, "TabCreditoCCCtb", false, true, false},
        {"072", false, "TabCreditoCCCtb", false, true, false},
        {"073", false, "TabCreditoCCCtb", true, true, false},
        {"083", false, "TabCreditoCCCtb", false, true, false},
        {"099", true, "", false, true, false},    // pages as they were: the credit tab still shows
        {"099", false, "", false, false, false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.forma) + (k.creditoAntes ? " credit shown" : ""));
        Estado e = estado(k.forma);
        // Carries the previous visibility of the credit tab into the call. It decides the result
        // for the unknown form 099, which opens no page: with true the step is requested, with
        // false it is not.
        e.abaCreditoVisivel = k.creditoAntes;
        const Configuracao c = ConfiguraCitibank(e);
        EXPECT_EQ(c.pagina, k.pagina);
        EXPECT_EQ(c.favorecido, true);
        EXPECT_EQ(c.dadosFavorecido, true);
        // Among these forms only 073 shows the branch panel. The exit step is requested for other
        // credit forms as well, so the panel and the step cannot share a condition.
        EXPECT_EQ(c.visivel.at("pnlFilialCCCtb"), k.filial);
        EXPECT_EQ(temPasso(c, "dbeFilialCitiBankExit"), k.saidaFilial);
        EXPECT_EQ(c.refazGrade, k.grade);
    }
}

// The bank tab and its inner credit page must give the same list, so a reset started from either
// one covers the same three groups. A page without groups, such as TabItau, gives an empty list.
TEST(FonteRegular, BrasilRealAndTheBrasilCreditPageResetTheirGroups) {
    EXPECT_EQ(GruposFonteRegular("TabBrasil").size(), 3u);
    EXPECT_EQ(GruposFonteRegular("TabCreditoCCBB"), GruposFonteRegular("TabBrasil"));
    EXPECT_EQ(GruposFonteRegular("TabReal").front(), "rgTipoPessoaFavorecidoReal");
    EXPECT_TRUE(GruposFonteRegular("TabItau").empty());
}

// ---- The four newer bank tabs ------------------------------------------------

struct CasoTab {
    long long banco;
    const char* forma;
    const char* pagina;   // "" none: the page control stays hidden
    bool favorecido;
};

// The same code can lead to different places. Form 20 opens the TT page at bank 41 but the tax
// page at 637, and 45 opens the account page at 41, a PIX page at 637 and nothing at 756. Bank 422
// uses letter codes, so 01 is unknown there.
TEST(TabsNovas, EachFormShowsOneInnerPageAndThePayeeUnlessItIsATax) {
    const CasoTab casos[] = {
        {41, "01", "tabBanrisulContaCorrente", true},  {41, "03", "tabBanrisulContaCorrente", true},
        {41, "05", "tabBanrisulContaCorrente", true},  {41, "10", "tabBanrisulContaCorrente", true},
        {41, "41", "tabBanrisulContaCorrente", true},  {41, "43", "tabBanrisulContaCorrente", true},
        {41, "45", "tabBanrisulContaCorrente", true},  {41, "20", "tabBanrisulTT", true},
        {41, "30", "tabBanrisulTT", true},             {41, "31", "tabBanrisulTT", true},
        {41, "11", "tabBanrisulContasTributosComCodigoBarras", true},
        {41, "16", "tabBanrisulTributo", false},       {41, "17", "tabBanrisulTributo", false},
        {41, "18", "tabBanrisulTributo", false},       {41, "99", "", true},
        {422, "CC", "tabSafraContaCorrente", true},    {422, "DOC", "tabSafraContaCorrente", true},
        {422, "TED", "tabSafraContaCorrente", true},   {422, "CHQ", "tabSafraContaCorrente", true},
        {422, "CAB", "tabSafraTitulo", true},          {422, "COB", "tabSafraTitulo", true},
        {422, "01", "", true},
        {637, "01", "tabSofisaContaCorrente", true},   {637, "04", "tabSofisaContaCorrente", true},
        {637, "44", "tabSofisaContaCorrente", true},   {637, "50", "tabSofisaContaCorrente", true},
        {637, "70", "tabSofisaContaCorrente", true},   {637, "30", "tabSofisaTT", true},
        {637, "31", "tabSofisaTT", true},              {637, "11", "tabSofisaContasTributosComCodigoBarras", true},
        {637, "16", "tabSofisaTributo", false},        {637, "20", "tabSofisaTributo", false},
        {637, "27", "tabSofisaTributo", false},        {637, "45", "tabSofisaPIX", true},
        {637, "47", "tabSofisaPIX", true},             {637, "10", "", true},
        {756, "01", "TbSCreditoCCSicoob", true},       {756, "05", "TbSCreditoCCSicoob", true},
        {756, "43", "TbSCreditoCCSicoob", true},       {756, "30", "TbSDupBancariaSicoob", true},
        {756, "11", "TbSContasTributosComCodigoBarrasSicoob", true},
        {756, "16", "TbSTributoSicoob", false},        {756, "18", "TbSTributoSicoob", false},
        {756, "19", "", true},                         {756, "45", "", true},
    };
    // Gives the page control and the payee panel for each bank. A bank added to the cases without
    // an entry here makes nomes.at() throw.
    const std::map<long long, std::pair<const char*, const char*>> nomes = {
        {41, {"pgcBanrisul", "PnlBanrisulFavorecido"}},
        {422, {"pgcSafra", "PnlSafraFavorecido"}},
        {637, {"pgcSofisa", "pnlSofisaFavorecido"}},
        {756, {"pgcSicoob", "PnlFavorecidoCPF_CNPJSicoob"}}};
    for (const CasoTab& k : casos)
        for (bool insere : {false, true}) {
            SCOPED_TRACE(std::to_string(k.banco) + " " + k.forma + (insere ? " insert" : " edit"));
            const Configuracao c = ConfiguraModalidadeBanco(k.banco, estado(k.forma, insere));
            const auto [paginas, favorecido] = nomes.at(k.banco);
            EXPECT_EQ(c.pagina, k.pagina);
            // *k.pagina is the first character of the name, so it is zero exactly for an empty
            // string. The page control must then be written as hidden, and otherwise as shown.
            EXPECT_EQ(c.visivel.at(paginas), *k.pagina != 0);
            if (*k.pagina) {
                EXPECT_TRUE(c.visivel.at(k.pagina));
            }
            // Walks through everything the configuration wrote, to prove that no second inner page
            // stays open. The prefixes are case-sensitive and rfind with position 0 tests only the
            // start, so "TabPix" with its capital T is left out. For an unknown form k.pagina is
            // empty and every inner page must be hidden.
            for (const auto& [nome, v] : c.visivel) {
                if (nome.rfind("tab", 0) == 0 || nome.rfind("TbS", 0) == 0) {
                    EXPECT_EQ(v, nome == k.pagina) << nome;
                }
            }
            // The payee panel is hidden only by the tax forms. An unknown form such as 99 at bank
            // 41 closes the page control and still shows the payee.
            EXPECT_EQ(c.visivel.at(favorecido), k.favorecido);
        }
}

// Two results are checked together: the code written to the row and whether the user may still
// choose. They can differ, as a browsed row with form 41 at bank 41 writes no code but still has
// its choice locked.
TEST(TabsNovas, ClearingChamberByFormAndState) {
    struct Caso {
        long long banco;
        const char* forma;
        bool insere, edita;
        const char* camara;   // CODIGO_COMPENSACAO afterwards, "<untouched>" when not written
        bool escolha;         // the choice is enabled
    };
    const Caso casos[] = {
        // Banrisul: the tab fixes it while editing, a new row's clearing as well.
        {41, "03", false, true, "700", false},  {41, "05", false, true, "700", false},
        {41, "41", false, true, "018", false},  {41, "43", false, true, "018", false},
        {41, "45", false, true, "009", false},  {41, "01", false, true, "<untouched>", true},
        {41, "41", false, false, "<untouched>", false},
        {41, "05", true, false, "700", false},  // not cleared: "05" is outside the clearing's groups
        {41, "10", true, false, "018", false},  {41, "01", true, false, "", true},
        {41, "45", true, false, "009", true},   // the new row's clearing enables the choice again
        // Sofisa and Sicoob fix it in edit state only; a new row gets it from the clearing.
        {637, "03", false, true, "700", false}, {637, "44", false, true, "018", false},
        {637, "41", true, false, "018", false}, {637, "01", false, true, "", true},
        {637, "04", true, false, "", true},     {637, "05", true, false, "", true},
        {756, "41", true, false, "018", false}, {756, "03", false, true, "700", false},
        {756, "43", false, false, "<untouched>", false}, {756, "05", true, false, "", true},
        // Safra: the choice follows the code and is locked.
        {422, "DOC", false, true, "01", false}, {422, "TED", false, true, "02", false},
        {422, "CC", false, true, "03", false},
    };
    // The radio group that holds the choice has a different name in each bank's tab, so the lookup
    // needs both this map and the bank code.
    const std::map<long long, const char*> escolhas = {
        {41, "rgpBanrisulCamaraCompensacao"}, {422, "rgpSafraCamaraCompensacao"},
        {637, "rgpSofisaCamaraCompensacao"},  {756, "cxDBRadioGroup28"}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::to_string(k.banco) + " " + k.forma + (k.insere ? " insert" : k.edita ? " edit" : " browse"));
        // Both flags come from the table, so a row with neither set reaches the code as browsing.
        // That is the state in which the fixed chamber must not be written, because the row is not
        // open for changes.
        Estado e = estado(k.forma, k.insere, k.edita);
        const Configuracao c = ConfiguraModalidadeBanco(k.banco, e);
        // An empty string here is a real write. Form 01 in edit state leaves the column alone at
        // bank 41 but empties it at 637, and only the "<untouched>" marker tells these apart.
        EXPECT_EQ(coluna(c, "CODIGO_COMPENSACAO"), k.camara);
        EXPECT_EQ(c.habilitado.at(escolhas.at(k.banco)), k.escolha);
    }
}

// Existing and new rows are treated differently. On edit the panel opens and the key-kind click is
// requested, but the supplier's key is not fetched, since that would replace what is stored. Only
// the insert case asks for ChavePixFornecedor.
TEST(TabsNovas, BanrisulPixEnablesItsPanelAndFillsTheSupplierKeyOfANewRow) {
    const Configuracao edita = ConfiguraModalidadeBanco(41, estado("45"));
    for (const char* p : {"pnlBanrisulPix", "ckb_Banrisul_tipo_chave_pix", "ckb_Banrisul_tipo_conta_pix",
                          "edt_Banrisul_chave_pix"})
        EXPECT_TRUE(edita.habilitado.at(p)) << p;
    EXPECT_TRUE(temPasso(edita, "ckb_Banrisul_tipo_chave_pixClick"));
    EXPECT_FALSE(temPasso(edita, "ChavePixFornecedor"));
    // Form 41 opens the same inner page as 45, so the panel has to be disabled explicitly and not
    // merely left alone.
    EXPECT_FALSE(ConfiguraModalidadeBanco(41, estado("41")).habilitado.at("pnlBanrisulPix"));

    // The row starts with key kind 05, which by itself would keep the account editable. It makes
    // the order visible: had the kind been read before the clearing, the account would have been
    // kept.
    Estado e = estado("45", true);
    e.linha = {{"CODIGO_BANCO_FORNECEDOR", "1"}, {"CONTA_CORRENTE_FORNECEDOR", "123"}, {"TIPO_CHAVE", "05"},
               {"CHAVE_PIX", "X"}, {"PIX_QRCODE", "QR"}};
    // The columns checked next include two that the row never held, LINHA_DIGITAVEL_BLOCO1 and
    // DATA_PAGAMENTO_BOLETO. They must be written as empty all the same, so the clearing does not
    // depend on what was filled.
    const Configuracao nova = ConfiguraModalidadeBanco(41, e);
    // A new row loses its key kind first, so the account and key go and the supplier's key comes.
    for (const char* col : {"CODIGO_BANCO_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR", "TIPO_CHAVE", "CHAVE_PIX",
                            "PIX_QRCODE", "LINHA_DIGITAVEL_BLOCO1", "DATA_PAGAMENTO_BOLETO"})
        EXPECT_EQ(coluna(nova, col), "") << col;
    EXPECT_TRUE(temPasso(nova, "ChavePixFornecedor"));
}

// The account is closed only when the key choice is enabled and holds a real key kind. Kind 05 and
// an empty kind leave it open, and with the choice disabled even 03 leaves it open.
TEST(TabsNovas, TheKeyKindClickEnablesTheAccountOnlyForBankData) {
    struct Caso {
        bool escolha;
        const char* tipo;
        bool conta;
    };
    const Caso casos[] = {{true, "05", true}, {true, "", true}, {true, "03", false}, {true, "01", false},
                          {false, "03", true}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.tipo) + (k.escolha ? " enabled" : " disabled"));
        // The click handler adds its result to a configuration passed in, unlike the functions
        // that return one. A fresh object for each case keeps an earlier row's entry from
        // satisfying the check.
        Configuracao c;
        CliqueTipoChaveBanrisul(c, k.escolha, k.tipo);
        EXPECT_EQ(c.habilitado.at("edtBanrisulBancoFornecedor"), k.conta);
        EXPECT_EQ(c.habilitado.at("btnBanrisulBancoFornecedor"), k.conta);
    }
}

// The length of the edit and its caption have to change together: eight characters go with
// DDMMAAAA and six with MMAAAA. If only one changed, the user would be shown a format that does
// not fit the field.
TEST(TabsNovas, TaxFormsSetTheExerciseLengthAndHideTheReferenceExceptFor16) {
    struct Caso {
        long long banco;
        const char* forma;
        const char* rotulo;
        const char* edit;
        const char* referencia;
        int tamanho;
    };
    const Caso casos[] = {
        {41, "16", "LblExercicioBanrisul", "edtExercicioBanrisul", "edtReferenciaBanrisul", 8},
        {41, "17", "LblExercicioBanrisul", "edtExercicioBanrisul", "edtReferenciaBanrisul", 6},
        {41, "18", "LblExercicioBanrisul", "edtExercicioBanrisul", "edtReferenciaBanrisul", 8},
        {637, "16", "LblExercicioSofisa", "edtExercicioSofisa", "edtReferenciaSofisa", 8},
        {637, "22", "LblExercicioSofisa", "edtExercicioSofisa", "edtReferenciaSofisa", 6},
        {756, "16", "LblExercicioSicoob", "DBEditExercicioSicoob", "DBEdit189", 8},
        {756, "17", "LblExercicioSicoob", "DBEditExercicioSicoob", "DBEdit189", 6},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::to_string(k.banco) + " " + k.forma);
        const Configuracao c = ConfiguraModalidadeBanco(k.banco, estado(k.forma));
        EXPECT_EQ(c.tamanho.at(k.edit), k.tamanho);
        // The caption is derived from the expected length, so a row cannot state a mismatched
        // pair.
        EXPECT_EQ(c.captions.at(k.rotulo), k.tamanho == 8 ? "Exercício (DDMMAAAA)" : "Exercício (MMAAAA)");
        // Length does not decide the reference field. At bank 41, form 18 has eight characters
        // like 16, yet its reference is hidden.
        EXPECT_EQ(c.visivel.at(k.referencia), std::string(k.forma) == "16");
    }
}

// Two layout choices exist and the banks read different ones. With leiauteTT 1 and leiauteTributos
// 0, banks 41 and 637 ask for layout L, but 756 asks for B; with the values swapped, 41 gives B
// and 756 gives L.
TEST(TabsNovas, SlipAndBillsFormsRebuildTheGridAndChooseTheBillsLayout) {
    struct Caso {
        long long banco;
        const char* forma;
        int leiauteTT, leiauteTributos;
        bool preenchido;
        const char* passo;
    };
    const Caso casos[] = {
        {41, "30", 0, 0, true, "edtBanrisulBancoFornecedorTTExit"},
        {41, "11", 1, 0, false, "AlternaLayoutTributo:L"},
        {41, "11", 0, 1, false, "AlternaLayoutTributo:B"},
        {637, "11", 1, 0, false, "AlternaLayoutTributo:L"},
        {756, "11", 1, 0, false, "AlternaLayoutTributo:B"},   // Sicoob reads the bills page's own choice
        {756, "11", 0, 1, false, "AlternaLayoutTributo:L"},
        {756, "31", 0, 0, true, "DBEdtCodBancoFornSicoobExit"},
        {422, "CAB", 0, 0, true, "edtSafraBancoFornecedorTTExit"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::to_string(k.banco) + " " + k.forma);
        Estado e = estado(k.forma);
        e.leiauteTT = k.leiauteTT;
        e.leiauteTributos = k.leiauteTributos;
        // The bank's exit handler on the slip page is expected only when the bank field is filled.
        // The bills rows leave this false and expect a layout step instead.
        e.bancoTTPreenchido = k.preenchido;
        const Configuracao c = ConfiguraModalidadeBanco(k.banco, e);
        EXPECT_TRUE(temPasso(c, k.passo));
        // Each slip form in the table rebuilds the grid, and form 11 does not.
        EXPECT_EQ(c.refazGrade, std::string(k.forma) != "11");
    }
    // The filled flag keeps its default here, so the same slip form that asked for the exit step
    // above must now do without it.
    Estado vazio = estado("30");
    EXPECT_FALSE(temPasso(ConfiguraModalidadeBanco(41, vazio), "edtBanrisulBancoFornecedorTTExit"));
}

// The row starts with values that differ from the defaults, so resetting them and filling only
// gaps give different results: the account forms overwrite DUP with OUT and 02 with 01, while COB
// leaves both as they were.
TEST(TabsNovas, SafraCaptionsPanelDocumentAndOccurrence) {
    struct Caso {
        const char* forma;
        const char* aba;
        const char* caption;
        bool camara;
    };
    const Caso casos[] = {{"CHQ", "tabSafraContaCorrente", "Cheque Administrativo", false},
                          {"DOC", "tabSafraContaCorrente", "DOC / TED / Crédito em Conta", true},
                          {"CC", "tabSafraContaCorrente", "DOC / TED / Crédito em Conta", true},
                          {"COB", "tabSafraTitulo", "Liquidação de cobrança", false}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.forma);
        Estado e = estado(k.forma);
        e.linha = {{"TIPO_DOCUMENTO", "DUP"}, {"INDICATIVO_FORMA_PAGAMENTO", "02"}};
        const Configuracao c = ConfiguraModalidadeBanco(422, e);
        EXPECT_EQ(c.captions.at(k.aba), k.caption);
        const bool conta = std::string(k.aba) == "tabSafraContaCorrente";
        // The chamber panel belongs to the account page, so its key is looked up only there. On
        // that page a cheque hides it, while DOC and CC show it.
        if (conta) {
            EXPECT_EQ(c.visivel.at("pnlSafraCamaraCompensacao"), k.camara);
        }
        // The account page always resets them; the slip page only fills what is empty.
        EXPECT_EQ(coluna(c, "TIPO_DOCUMENTO"), conta ? "OUT" : "<untouched>");
        EXPECT_EQ(coluna(c, "INDICATIVO_FORMA_PAGAMENTO"), conta ? "01" : "<untouched>");
    }
    // With an empty row the slip page does write the defaults. Together with the COB case this
    // shows that its rule looks at the present value and not at the form alone.
    const Configuracao vazia = ConfiguraModalidadeBanco(422, estado("CAB"));
    EXPECT_EQ(coluna(vazia, "TIPO_DOCUMENTO"), "OUT");
    EXPECT_EQ(coluna(vazia, "INDICATIVO_FORMA_PAGAMENTO"), "01");
}

// ---- Field clearing of a new row ----------------------------------------------

Linha cheia() {
    // Every value is non-empty and mostly unlike the defaults, so a default written only when
    // empty can be told from one written regardless: FINALIDADE_TED 7 stays at bank 41 and becomes
    // 5 at 637. The supplier bank is 0 on purpose, because a zero bank must be emptied.
    return {{"CODIGO_BARRA_BOLETO", "836"}, {"LINHA_DIGITAVEL_BLOCO1", "1"}, {"DATA_VENCIMENTO_BOLETO", "2026-01-01"},
            {"NUMERO_REFERENCIA_TRIBUTO", "9"}, {"CODIGO_RECEITA_TRIBUTO", "1234"}, {"EXERCICIO", "2026"},
            {"CODIGO_COMPENSACAO", "700"}, {"COMP_TIPO_SERVICO", "02"}, {"FINALIDADE_TED", "7"},
            {"FINALIDADE_DOC", "11"}, {"INDICATIVO_FORMA_PAGAMENTO", "02"}, {"ID_TIPO_CODBAR", "5"},
            {"VALOR_DOCUMENTO", "10"}, {"CODIGO_BANCO_FORNECEDOR", "0"}, {"ID_PARAMETRO_PAGAMENTO_INSS", "3"}};
}

TEST(LimpaCampos, Banrisul41FillsTheTransferDefaultsOnlyWhenEmpty) {
    // The row has no columns at all, so each default applies. With the full row used further down,
    // the same form must leave these three columns untouched.
    Estado e = estado("01", true);
    const Configuracao c = LimpaCamposBanrisul(e);
    EXPECT_EQ(coluna(c, "FINALIDADE_TED"), "5");
    EXPECT_EQ(coluna(c, "FINALIDADE_DOC"), "20");
    EXPECT_EQ(coluna(c, "COMP_TIPO_SERVICO"), "01");
}

// The row is full and in edit state, so any clearing would show up as a written column. The forms
// are crossed with every bank, including codes that a bank does not use, and the remembered form
// must stay unset too.
TEST(LimpaCampos, OnlyANewRowIsCleared) {
    for (long long banco : {41LL, 422LL, 637LL, 756LL})
        for (const char* forma : {"01", "30", "16", "CC", "CAB"}) {
            SCOPED_TRACE(std::to_string(banco) + " " + forma);
            Estado e = estado(forma);
            e.linha = cheia();
            // Chooses the bank's own clearing function. The last branch takes whatever is left,
            // which is 756 here; a bank added to the list needs its own branch or it would be
            // tested as Sicoob.
            const Configuracao c = banco == 41 ? LimpaCamposBanrisul(e)
                                   : banco == 422 ? LimpaCamposSafra(e)
                                   : banco == 637 ? LimpaCamposSofisa(e)
                                                  : LimpaCamposSicoob(e);
            EXPECT_TRUE(c.colunas.empty());
            EXPECT_FALSE(c.modalidadeAnterior.has_value());
        }
}

// Every row starts from the same full row of columns, and the expected cells say which were
// cleared, replaced or kept. Forms outside the groups matter as much as the others: they must
// leave both the listed columns and the remembered form alone.
TEST(LimpaCampos, EachGroupClearsWhatItDoesNotUseAndSetsItsDefaults) {
    struct Caso {
        long long banco;
        const char* forma;
        const char* anterior;
        // columns afterwards; "<untouched>" when not written
        const char* barra;
        const char* referencia;
        const char* ted;
        const char* doc;
        const char* comp;
        const char* indicativo;
        const char* tipoCodBar;
        const char* valorDoc;
        // A form that belongs to a group becomes the new remembered form, which the next change
        // compares with. nullptr expects that no value was set, so a form outside the groups does
        // not break that chain.
        const char* novaAnterior;   // nullptr: not changed
    };
    const Caso casos[] = {
        // Account groups: bank 41 fills the transfer defaults only when empty, 637 and 756 always.
        {41, "01", "30", "", "", "<untouched>", "<untouched>", "<untouched>", "01", "", "", "01"},
        {41, "03", "01", "", "", "<untouched>", "<untouched>", "<untouched>", "01", "<untouched>", "", "03"},
        {637, "01", "30", "", "", "5", "20", "01", "01", "", "", "01"},
        {637, "44", "03", "", "", "5", "20", "01", "01", "<untouched>", "", "44"},
        {756, "05", "", "", "", "5", "20", "01", "01", "<untouched>", "", "05"},
        // Slip groups.
        {41, "30", "01", "", "", "", "3", "", "", "<untouched>", "<untouched>", "30"},
        {637, "31", "01", "", "", "", "3", "", "", "<untouched>", "<untouched>", "31"},
        // Tax groups: "16" keeps its reference number.
        {41, "17", "01", "", "", "", "3", "", "", "", "", "17"},
        {41, "16", "01", "", "<untouched>", "", "3", "", "", "", "", "16"},
        {756, "18", "01", "", "", "", "3", "", "", "", "", "18"},
        // Outside every group.
        {41, "05", "01", "<untouched>", "<untouched>", "<untouched>", "<untouched>", "<untouched>", "<untouched>",
         "<untouched>", "<untouched>", nullptr},
        {41, "11", "01", "<untouched>", "<untouched>", "<untouched>", "<untouched>", "<untouched>", "<untouched>",
         "<untouched>", "<untouched>", nullptr},
        {637, "04", "01", "<untouched>", "<untouched>", "<untouched>", "<untouched>", "<untouched>", "<untouched>",
         "<untouched>", "<untouched>", nullptr},
        {637, "11", "01", "<untouched>", "<untouched>", "<untouched>", "<untouched>", "<untouched>", "<untouched>",
         "<untouched>", "<untouched>", nullptr},
        // Sofisa PIX keeps the form it came from.
        {637, "45", "01", "<untouched>", "<untouched>", "<untouched>", "<untouched>", "<untouched>", "<untouched>",
         "<untouched>", "<untouched>", nullptr},
        // Safra.
        {422, "CC", "CAB", "", "", "<untouched>", "", "<untouched>", "01", "<untouched>", "", "CC"},
        {422, "COB", "CC", "", "", "", "", "", "01", "", "<untouched>", "COB"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::to_string(k.banco) + " " + k.forma + " after " + k.anterior);
        Estado e = estado(k.forma, true);
        e.linha = cheia();
        // The form being left affects the result. At bank 637, going from 30 to 01 clears the bar
        // code type, while going from 03 to 44 keeps it, although both targets are account forms
        // with the same defaults.
        e.modalidadeAnterior = k.anterior;
        const Configuracao c = k.banco == 41 ? LimpaCamposBanrisul(e)
                               : k.banco == 422 ? LimpaCamposSafra(e)
                               : k.banco == 637 ? LimpaCamposSofisa(e)
                                                : LimpaCamposSicoob(e);
        // The person type and the supplier bank are checked for every row, including those outside
        // all groups, so both writes come from the new-row state and not from the group of the
        // form.
        EXPECT_EQ(coluna(c, "TIPO_PESSOA_FAVORECIDO"), "F");
        EXPECT_EQ(coluna(c, "CODIGO_BANCO_FORNECEDOR"), "");   // it held 0
        EXPECT_EQ(coluna(c, "CODIGO_BARRA_BOLETO"), k.barra);
        EXPECT_EQ(coluna(c, "NUMERO_REFERENCIA_TRIBUTO"), k.referencia);
        EXPECT_EQ(coluna(c, "FINALIDADE_TED"), k.ted);
        // Slip and tax forms at banks 41, 637 and 756 replace the stored 11 with 3. Safra empties
        // the column for both of its groups.
        EXPECT_EQ(coluna(c, "FINALIDADE_DOC"), k.doc);
        EXPECT_EQ(coluna(c, "COMP_TIPO_SERVICO"), k.comp);
        EXPECT_EQ(coluna(c, "INDICATIVO_FORMA_PAGAMENTO"), k.indicativo);
        EXPECT_EQ(coluna(c, "ID_TIPO_CODBAR"), k.tipoCodBar);
        // The document amount is dropped by the account and tax groups but kept by the slip
        // groups, including Safra's COB.
        EXPECT_EQ(coluna(c, "VALOR_DOCUMENTO"), k.valorDoc);
        // An optional is compared with an optional, so an unset result fails rather than being
        // read. The nullptr case has to be split off first, since a std::string cannot be built
        // from a null pointer.
        if (k.novaAnterior) EXPECT_EQ(c.modalidadeAnterior, std::optional<std::string>(k.novaAnterior));
        else EXPECT_FALSE(c.modalidadeAnterior.has_value());
    }
}

TEST(LimpaCampos, SwitchingANewBanrisulRowFromSlipToAccountDropsTheBarCodeType) {
    // "30" to "01" drops it, "03" to "01" keeps it (see the table above); the labels go with it.
    Estado e = estado("01", true);
    // Form 30 is the slip form being left, which is what makes the bar code label obsolete on the
    // account page.
    e.modalidadeAnterior = "30";
    const Configuracao c = LimpaCamposBanrisul(e);
    EXPECT_NE(std::find(c.limpaTexto.begin(), c.limpaTexto.end(), "LblTipoCodigoBarraBanrisul"), c.limpaTexto.end());
    EXPECT_TRUE(c.fechaGrade);
    // Only the remembered form changes between the two calls, so the difference in the label list
    // can come from nothing else.
    e.modalidadeAnterior = "03";
    const Configuracao d = LimpaCamposBanrisul(e);
    EXPECT_EQ(std::find(d.limpaTexto.begin(), d.limpaTexto.end(), "LblTipoCodigoBarraBanrisul"), d.limpaTexto.end());
}

// Every form each table lists, through the whole run, in insert and in edit
// state: the page it opens.
TEST(ConfiguraModalidadeBanco, EveryListedFormOfEveryBankOpensItsPage) {
    // One entry covers all the forms that lead to the same page of a bank. The layout is part of
    // the key because bank 237 has two sets of pages for partly the same codes.
    struct Grupo {
        long long banco;
        const char* leiaute;
        std::vector<const char*> formas;
        const char* pagina;
    };
    // Codes do not carry over between banks: 05 is a credit form at bank 1 and a tax form at 409,
    // and 11 opens the slip page at bank 1 but a page of its own at 33.
    const Grupo grupos[] = {
        {1, "", {"01", "02", "03", "04", "05", "10"}, "TabCreditoCCBB"},
        {1, "", {"30", "31", "11"}, "TabDupBancariaBB"},
        {1, "", {"16", "17", "18", "21", "22", "23", "24"}, "TabTributoBB"},
        {33, "", {"01", "05", "10", "20", "03", "35"}, "TabCreditoCCSantander"},
        {33, "", {"30", "31"}, "TabDupBancariaSantander"},
        {33, "", {"11"}, "TabContasTributosComCodigoBarrasSantander"},
        {33, "", {"16", "17", "18", "22", "23", "24"}, "TabTributoSantander"},
        {33, "", {"25", "26", "27"}, "TabIpvaSantander"},
        {341, "", {"01", "02", "03", "05", "06", "07", "10", "41", "43", "60"}, "TabCreditoItau"},
        {341, "", {"13", "19", "28", "30", "31"}, "TabDupBancariaItau"},
        {341, "", {"16", "17", "18", "22"}, "TabTributoItau"},
        {341, "", {"25", "27"}, "TabIpvaItau"},
        {341, "", {"45", "47"}, "tbPIX"},
        {356, "", {"01", "02", "03", "10", "20", "41", "43"}, "TabCreditoReal"},
        {356, "", {"30", "31", "11"}, "TabDupBancariaReal"},
        {356, "", {"16", "17", "18", "19", "22", "23", "24"}, "TabTributoReal"},
        {356, "", {"25", "26", "27"}, "TabIpvaReal"},
        {409, "", {"01", "02", "03", "04"}, "TabCreditoUnb"},
        {409, "", {"30", "31"}, "TabDupBancariaUnb"},
        {409, "", {"05", "06", "07"}, "TabTributoUnb"},
        {237, "PAGFOR", {"01", "05"}, "TabSheet_cc"},
        {237, "PAGFOR", {"02"}, "TabSheet_ChequeOp"},
        {237, "PAGFOR", {"03", "07", "08"}, "TabSheet_doc"},
        {237, "PAGFOR", {"31"}, "TabSheet_terceiro"},
        {237, "PAGFOR", {"30"}, "TabDDA"},
        {237, "CNAB 240", {"01", "02", "03", "04", "05", "10", "41", "43"}, "TabCreditoCCBradesco"},
        {237, "CNAB 240", {"19", "30", "31"}, "TabDupBancariaBradesco"},
        {237, "CNAB 240", {"11"}, "TabContasTributosComCodigoBarras"},
        {237, "CNAB 240", {"16", "17", "18", "22"}, "TabTributoBradesco"},
        {237, "CNAB 240", {"25", "27"}, "TabIpvaBradeco"},
        {237, "CNAB 240", {"45", "47"}, "TabPix"},
        {745, "", {"081"}, "TabDupBancariaCtb"},
        {745, "", {"071", "072", "073", "083"}, "TabCreditoCCCtb"},
        {399, "", {"01", "30"}, ""},   // HSBC arranges its pages from its own combo
    };
    for (const Grupo& g : grupos)
        for (const char* forma : g.formas)
            for (bool insere : {true, false}) {
                SCOPED_TRACE(std::to_string(g.banco) + " " + g.leiaute + " " + forma + (insere ? " insert" : " edit"));
                Estado e = estado(forma, insere);
                // Only the entries of bank 237 have a layout to set here; the others pass an empty
                // one.
                e.leiaute = g.leiaute;
                // Goes through the public entry point instead of the bank's own function, so it
                // also proves that the bank code is sent to the right arrangement. Form 03 under
                // 237 with PAGFOR, for example, must end at TabSheet_doc.
                EXPECT_EQ(ConfiguraModalidadeBanco(g.banco, e).pagina, g.pagina);
            }
}

// The hiding must happen for any bank before its own arrangement, because moving from one form to
// another would otherwise leave the previous page or note on screen. Form 99 opens nothing, so the
// initial state can be seen in the result.
TEST(ConfiguraModalidadeBanco, EveryRunHidesTheBradescoPixPageAndTheNotePanelFirst) {
    // 999 appears in no other table here and stands for a bank without an arrangement of its own.
    // The common hiding has to reach it too.
    for (long long banco : {1LL, 33LL, 41LL, 237LL, 341LL, 356LL, 399LL, 409LL, 422LL, 637LL, 745LL, 756LL, 999LL}) {
        SCOPED_TRACE(banco);
        const Configuracao c = ConfiguraModalidadeBanco(banco, estado("99"));
        EXPECT_FALSE(c.visivel.at("TabPix"));
        EXPECT_FALSE(c.visivel.at("pnlObservacao"));
    }
    // Shows the order: Santander's form 01 turns the note on again after the common hiding. Were
    // the hiding done last, this would be false.
    EXPECT_TRUE(ConfiguraModalidadeBanco(33, estado("01")).visivel.at("pnlObservacao"));
    // Bank 237 follows its layout.
    Estado pagfor = estado("03");
    // The same state is used twice with only the layout changed, and form 03 lands on a different
    // page each time.
    pagfor.leiaute = "PAGFOR";
    EXPECT_EQ(ConfiguraModalidadeBanco(237, pagfor).pagina, "TabSheet_doc");
    pagfor.leiaute = "CNAB 240";
    EXPECT_EQ(ConfiguraModalidadeBanco(237, pagfor).pagina, "TabCreditoCCBradesco");
    // Banco do Brasil reads the FGTS flag of the row.
    Estado bb = estado("11");
    // The flag comes from the row and not from the form code: form 11 shows the FGTS panel here
    // with PAGAMENTO_FGTS set to "1".
    bb.linha["PAGAMENTO_FGTS"] = "1";
    EXPECT_TRUE(ConfiguraModalidadeBanco(1, bb).visivel.at("pnlFGTSBB"));
}

} // namespace
