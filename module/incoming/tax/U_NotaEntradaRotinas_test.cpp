/*
 * Exercises the tax-code, CFOP and ICMS deferral rules for incoming invoices without a database.
 * An in-memory version of the code tables answers the lookups; tests that need it take a fresh
 * prefilled copy, add the rows they depend on and pass it to the function under test. The results
 * carry acceptance, messages and optional control states, where an empty state means that none was
 * produced for that control. The larger rules are written as case tables run in a loop, so a new
 * situation is normally one more row with its expected result.
 */
#include "incoming/tax/U_NotaEntradaRotinas.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace NotaEntradaRotinas;

namespace {

// Code tables held in memory.
class TabelasEmMemoria : public TabelasTributarias {
public:
    std::map<std::string, NotaEntradaRotinas::SituacaoICMS> icms;
    std::map<std::string, SituacaoIPIouPISCofins> ipi, pisCofins;
    std::map<double, double> ressarcimento;
    std::map<double, std::string> cfops;
    // Keyed by CFOP and credit code together, so a code allowed for one CFOP is still a miss for
    // another.
    std::map<std::pair<double, std::string>, std::string> tiposCredito, basesCredito;
    std::optional<PessoaFisicaPISCofins> pessoaFisica;
    // Log of the categories asked for, in call order, which lets a test see how the text category
    // was converted to a number.
    std::vector<double> categoriasLidas;

    std::optional<NotaEntradaRotinas::SituacaoICMS> BuscaSituacaoICMS(const std::string& c) override {
        return Busca(icms, c);
    }
    std::optional<SituacaoIPIouPISCofins> BuscaSituacaoIPI(const std::string& c) override { return Busca(ipi, c); }
    std::optional<SituacaoIPIouPISCofins> BuscaSituacaoPISCofins(const std::string& c) override {
        return Busca(pisCofins, c);
    }
    // Logs the category before looking it up, so misses are recorded too. A category with no row
    // counts as 0, meaning no reimbursement.
    double RessarcimentoSTCategoria(double categoria) override {
        categoriasLidas.push_back(categoria);
        return Busca(ressarcimento, categoria).value_or(0);
    }
    std::optional<std::string> OperacaoCFOP(double cfop) override { return Busca(cfops, cfop); }
    std::optional<std::string> TipoCreditoPermitido(double cfop, const std::string& c) override {
        return Busca(tiposCredito, std::make_pair(cfop, c));
    }
    std::optional<std::string> BaseCreditoPermitida(double cfop, const std::string& c) override {
        return Busca(basesCredito, std::make_pair(cfop, c));
    }
    // Ignores both arguments and returns the row the test has set, or nothing by default. A test
    // using it therefore checks what is decided from the row, not which keys were passed.
    std::optional<PessoaFisicaPISCofins> PessoaFisica(const std::string&, double) override {
        return pessoaFisica;
    }

private:
    template <class M, class K>
    static std::optional<typename M::mapped_type> Busca(const M& m, const K& k) {
        // Uses find rather than operator[], which would insert an empty row on a miss and could
        // not run on a const map. Numeric keys must match exactly, which holds for whole CFOPs
        // such as 1102.
        auto it = m.find(k);
        if (it == m.end()) return std::nullopt;
        return it->second;
    }
};

// Returns the tables by value, so rows added by one test or case never reach another. The
// reimbursement rows and the individual's row stay empty here; the tests about them fill them in.
TabelasEmMemoria Tabelas() {
    TabelasEmMemoria t;
    // The first number is the type: 1 for the taxed codes 000 and 051, 2 for 040 and 3 for 090.
    // The second marks deferral and is the only difference between 051 and 000.
    t.icms["000"] = {1, 0, 0, 0, 0};
    t.icms["051"] = {1, 1, 0, 0, 0};  // taxed with deferral
    t.icms["040"] = {2, 0, 0, 0, 0};
    t.icms["090"] = {3, 0, 0, 0, 0};
    // IPI and PIS/Cofins rows hold the direction (E incoming, S outgoing), the type and a
    // rate-zero flag. Codes 05 and 73 are type 1 like 00 and 50, so only the flag sets them apart.
    t.ipi["00"] = {"E", 1, 0};
    t.ipi["03"] = {"E", 2, 0};
    t.ipi["05"] = {"E", 1, 1};        // taxed at rate zero
    t.ipi["50"] = {"S", 1, 0};
    t.pisCofins["50"] = {"E", 1, 0};
    t.pisCofins["70"] = {"E", 2, 0};
    t.pisCofins["73"] = {"E", 1, 1};
    t.pisCofins["98"] = {"E", 3, 0};
    // Type 4 is there to reach the branch for a type the PIS/Cofins rule does not expect.
    t.pisCofins["99"] = {"E", 4, 0};
    t.pisCofins["01"] = {"S", 1, 0};
    t.cfops[1102] = "E";
    t.cfops[5102] = "S";
    t.tiposCredito[{1102, "1"}] = "Alíquota básica";
    t.basesCredito[{1102, "01"}] = "Aquisição de bens para revenda";
    return t;
}

// Keeps the order of the messages, so a comparison also checks their sequence and number. Icon and
// title are dropped, and a test that cares about them must read the message itself.
std::vector<std::string> Textos(const std::vector<Mensagem>& ms) {
    std::vector<std::string> r;
    for (const auto& m : ms) r.push_back(m.texto);
    return r;
}

const std::string kIcmsAliquota = "A alíquota de ICMS deve ser maior que zero. Por favor verifique!";
const std::string kIcmsValor = "O valor de ICMS deve ser maior que zero. Por favor verifique!";

} // namespace

TEST(ValidaTributacaoICMS, CodigoDesconhecidoRecusaSemMudarNada) {
    auto t = Tabelas();
    EntradaValidaICMS e;
    e.codigo = "999";
    // A checked box is supplied on purpose: the empty box and value states below then come from
    // the refusal, not from the absence of a box.
    e.marca = true;
    const auto r = ValidaTributacaoICMS(t, e);
    EXPECT_FALSE(r.aceito);
    EXPECT_EQ(Textos(r.mensagens),
              std::vector<std::string>{"Código Situação Tributária de ICMS não cadastrado. Por Favor verifique!"});
    EXPECT_FALSE(r.aliquota);
    EXPECT_FALSE(r.marca);
    EXPECT_FALSE(r.valor);
}

// Each row gives the inputs and the whole expected outcome for a registered code. EstadoAliquota
// reads as editable, then zeroed; EstadoMarca as enabled, then checked; EstadoValor as enabled. An
// input without a box expects neither a box state nor a value state.
TEST(ValidaTributacaoICMS, TabelaDeEstados) {
    struct Caso {
        const char* nome;
        std::string codigo;
        bool verifica;
        std::optional<double> aliquota, valor;
        double regime, transferencia;
        std::optional<bool> marca;
        std::vector<std::string> mensagens;
        // Not optional, unlike the other two states, because every case here uses a registered
        // code and so must get a rate state.
        EstadoAliquota aliquotaEstado;
        std::optional<EstadoMarca> marcaEstado;
        std::optional<EstadoValor> valorEstado;
    };
    // With checks on, a taxed code needs a rate and a value above zero, an empty rate counting as
    // zero, but a failure only warns and the code is still accepted. With checks off, 040 locks
    // the controls and clears the box, while 090 does so only when both special regime and
    // transfer are 0. For example, 090 with transfer 1 and a checked box gives {true, false},
    // {true, true} and {true}.
    const Caso casos[] = {
        {"taxed, box checked", "000", false, 18.0, 180.0, 0, 0, true, {}, {true, false}, EstadoMarca{true, true},
         EstadoValor{true}},
        {"taxed, box unchecked", "000", false, 18.0, 180.0, 0, 0, false, {}, {true, false},
         EstadoMarca{true, false}, EstadoValor{false}},
        {"taxed at rate 0 with checks warns but accepts", "000", true, 0.0, 0.0, 0, 0, std::nullopt,
         {kIcmsAliquota}, {true, false}, std::nullopt, std::nullopt},
        {"taxed, empty rate with checks", "000", true, std::nullopt, 10.0, 0, 0, std::nullopt, {kIcmsAliquota},
         {true, false}, std::nullopt, std::nullopt},
        {"taxed, value 0 with checks", "000", true, 18.0, 0.0, 0, 0, std::nullopt, {kIcmsValor},
         {true, false}, std::nullopt, std::nullopt},
        {"deferral code needs no value", "051", true, 18.0, 0.0, 0, 0, std::nullopt, {}, {true, false},
         std::nullopt, std::nullopt},
        {"checks only for taxed codes", "040", true, 0.0, 0.0, 0, 0, std::nullopt, {}, {true, false},
         std::nullopt, std::nullopt},
        {"untaxed on an ordinary invoice locks", "040", false, 12.0, 5.0, 0, 0, true, {}, {false, true},
         EstadoMarca{false, false}, EstadoValor{false}},
        {"090 on an ordinary invoice locks", "090", false, 12.0, 5.0, 0, 0, true, {}, {false, true},
         EstadoMarca{false, false}, EstadoValor{false}},
        {"090 on a transfer stays open", "090", false, 12.0, 5.0, 0, 1, true, {}, {true, false},
         EstadoMarca{true, true}, EstadoValor{true}},
        {"090 under a special regime stays open", "090", false, 12.0, 5.0, 1, 0, false, {}, {true, false},
         EstadoMarca{true, false}, EstadoValor{false}},
        {"other untaxed code on a transfer locks", "040", false, 12.0, 5.0, 0, 1, true, {}, {false, true},
         EstadoMarca{false, false}, EstadoValor{false}},
        {"untaxed with checks on an ordinary invoice keeps the rate", "040", true, 12.0, 5.0, 0, 0,
         std::nullopt, {}, {true, false}, std::nullopt, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto t = Tabelas();
        EntradaValidaICMS e;
        e.codigo = c.codigo;
        e.verificaValores = c.verifica;
        e.aliquota = c.aliquota;
        e.valor = c.valor;
        e.regimeEspecial = c.regime;
        e.transferenciaICMS = c.transferencia;
        e.marca = c.marca;
        const auto r = ValidaTributacaoICMS(t, e);
        EXPECT_TRUE(r.aceito);
        EXPECT_EQ(Textos(r.mensagens), c.mensagens);
        // Must stop the test when the state is missing, since the next line dereferences it.
        ASSERT_TRUE(r.aliquota);
        EXPECT_EQ(*r.aliquota, c.aliquotaEstado);
        EXPECT_EQ(r.marca, c.marcaEstado);
        EXPECT_EQ(r.valor, c.valorEstado);
    }
}

// A category with reimbursement silences the checks: rate 0 on code 000 gives no message for
// category 7 but does once the category resolves to 0. The value is left unset, yet only the rate
// message is expected, so the value check is not reached after a failed rate.
TEST(ValidaTributacaoICMS, CategoriaDeRessarcimentoDispensaAsVerificacoes) {
    auto t = Tabelas();
    t.ressarcimento[7] = 1;
    EntradaValidaICMS e;
    e.codigo = "000";
    e.verificaValores = true;
    e.aliquota = 0.0;
    e.categoria = "7";
    EXPECT_TRUE(ValidaTributacaoICMS(t, e).mensagens.empty());
    e.categoria = "abc";  // not a number: category 0
    EXPECT_EQ(Textos(ValidaTributacaoICMS(t, e).mensagens), std::vector<std::string>{kIcmsAliquota});
    e.categoria.reset();
    EXPECT_EQ(Textos(ValidaTributacaoICMS(t, e).mensagens), std::vector<std::string>{kIcmsAliquota});
    // One lookup per validation, made even when the category is missing: "7" is read as 7, while
    // "abc" and no category both arrive as 0.
    EXPECT_EQ(t.categoriasLidas, (std::vector<double>{7, 0, 0}));
}

// Unlike ICMS, a failed IPI check refuses the code. A refusal leaves all the states empty, so the
// caller gets only the message.
TEST(ValidaTributacaoIPI, TabelaDeCasos) {
    const std::string naoCadastrado = "Código Situação Tributária de IPI não cadastrado. Por Favor verifique!";
    const std::string saida =
        "Código Situação Tributária de IPI informado não é de operações de entrada. Por Favor verifique!";
    const std::string aliquota = "A alíquota de IPI deve ser maior que zero. Por favor verifique!";
    const std::string valor = "O valor de IPI deve ser maior que zero. Por favor verifique!";
    struct Caso {
        const char* nome;
        std::string codigo;
        bool verifica;
        std::optional<double> aliquota, valorCampo;
        std::optional<bool> marca;
        bool aceito;
        std::vector<std::string> mensagens;
        std::optional<EstadoAliquota> aliquotaEstado;
        std::optional<EstadoMarca> marcaEstado;
        std::optional<EstadoValor> valorEstado;
    };
    // Code 05 depends on the checks: with them off the rate is locked and zeroed, with them on it
    // stays editable and rate 0 raises no message. Locking the rate does not close the value, as a
    // checked box on 05 stays {true, true} with the value enabled. Code 03 closes all three
    // controls.
    const Caso casos[] = {
        {"unknown", "77", false, 10.0, 1.0, true, false, {naoCadastrado}, std::nullopt, std::nullopt, std::nullopt},
        {"outgoing code", "50", false, 10.0, 1.0, true, false, {saida}, std::nullopt, std::nullopt, std::nullopt},
        {"taxed, checks pass", "00", true, 10.0, 1.0, true, true, {}, EstadoAliquota{true, false},
         EstadoMarca{true, true}, EstadoValor{true}},
        {"taxed, rate 0 with checks", "00", true, 0.0, 1.0, std::nullopt, false, {aliquota}, std::nullopt,
         std::nullopt, std::nullopt},
        {"taxed, empty value with checks", "00", true, 10.0, std::nullopt, std::nullopt, false, {valor},
         std::nullopt, std::nullopt, std::nullopt},
        {"taxed, no checks", "00", false, 0.0, 0.0, false, true, {}, EstadoAliquota{true, false},
         EstadoMarca{true, false}, EstadoValor{false}},
        {"taxed at rate zero locks the rate", "05", false, 10.0, 1.0, true, true, {},
         EstadoAliquota{false, true}, EstadoMarca{true, true}, EstadoValor{true}},
        {"taxed at rate zero skips the checks", "05", true, 0.0, 0.0, std::nullopt, true, {},
         EstadoAliquota{true, false}, std::nullopt, std::nullopt},
        {"untaxed locks and unchecks", "03", false, 10.0, 1.0, true, true, {}, EstadoAliquota{false, true},
         EstadoMarca{false, false}, EstadoValor{false}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto t = Tabelas();
        // The initializer follows the field order of the input, with the box before the value,
        // while Caso holds them the other way round. Swapping them would still compile, because
        // the two optional types convert to each other.
        EntradaValidaIPI e{c.codigo, c.verifica, c.aliquota, c.marca, c.valorCampo};
        const auto r = ValidaTributacaoIPI(t, e);
        EXPECT_EQ(r.aceito, c.aceito);
        EXPECT_EQ(Textos(r.mensagens), c.mensagens);
        EXPECT_EQ(r.aliquota, c.aliquotaEstado);
        EXPECT_EQ(r.marca, c.marcaEstado);
        EXPECT_EQ(r.valor, c.valorEstado);
    }
}

// PIS and COFINS are judged together: one failing rate or value is enough to refuse the code, and
// it yields a single message. Here the box states are set even on a refusal, except for an unknown
// code, whereas the edit state appears only on acceptance.
TEST(ValidaTributacaoPISCofins, TabelaDeCasos) {
    const std::string naoCadastrado =
        "Código Situação Tributária de PIS/Cofins não cadastrado. Por Favor verifique!";
    const std::string saida =
        "Código Situação Tributária de PIS/Cofins informado não é de operações de entrada. Por Favor verifique!";
    const std::string aliquota = "A alíquota de PIS/Cofins deve ser maior que zero. Por favor verifique!";
    const std::string valor = "O valor de PIS/Cofins deve ser maior que zero. Por favor verifique!";
    const EstadoMarca liberada{true, true}, travada{false, false};
    struct Caso {
        const char* nome;
        std::string codigo;
        bool verifica;
        double aliqPis, aliqCofins, valorPis, valorCofins;
        bool aceito;
        std::vector<std::string> mensagens;
        std::optional<EstadoAliquota> edicoes;
        std::optional<EstadoMarca> marcas;  // both boxes start checked
    };
    // Types 1 and 3 leave the boxes open; types 2 and 4 disable and uncheck them. Code 73 locks
    // the rates even with checks on, unlike IPI code 05. Type 4 is refused without a message, so
    // the caller has to look at the acceptance flag and not at the message list.
    const Caso casos[] = {
        {"unknown", "77", false, 1.65, 7.6, 1, 1, false, {naoCadastrado}, std::nullopt, std::nullopt},
        {"outgoing code still sets the boxes", "01", false, 1.65, 7.6, 1, 1, false, {saida}, std::nullopt,
         liberada},
        {"COFINS rate 0 with checks", "50", true, 1.65, 0, 1, 1, false, {aliquota}, std::nullopt, liberada},
        {"PIS value 0 with checks", "50", true, 1.65, 7.6, 0, 1, false, {valor}, std::nullopt, liberada},
        {"taxed, checks pass", "50", true, 1.65, 7.6, 1, 1, true, {}, EstadoAliquota{true, false}, liberada},
        {"type 3 carries a value", "98", false, 0, 0, 0, 0, true, {}, EstadoAliquota{true, false}, liberada},
        {"type 2 locks and zeroes", "70", false, 1.65, 7.6, 1, 1, true, {}, EstadoAliquota{false, true},
         travada},
        {"taxed at rate zero locks", "73", true, 0, 0, 0, 0, true, {}, EstadoAliquota{false, true}, liberada},
        {"unexpected type refuses silently", "99", false, 1.65, 7.6, 1, 1, false, {}, std::nullopt, travada},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto t = Tabelas();
        EntradaValidaPISCofins e;
        e.codigo = c.codigo;
        e.verificaValores = c.verifica;
        e.aliquotaPIS = c.aliqPis;
        e.aliquotaCofins = c.aliqCofins;
        e.valorPIS = c.valorPis;
        e.valorCofins = c.valorCofins;
        e.marcaPIS = true;
        e.marcaCofins = true;
        const auto r = ValidaTributacaoPISCofins(t, e);
        EXPECT_EQ(r.aceito, c.aceito);
        EXPECT_EQ(Textos(r.mensagens), c.mensagens);
        EXPECT_EQ(r.edicoes, c.edicoes);
        EXPECT_EQ(r.marcaPIS, c.marcas);
        EXPECT_EQ(r.marcaCofins, c.marcas);
        // The value follows its box: liberada expects EstadoValor{true} and travada
        // EstadoValor{false}. The unknown code has no box state to derive it from.
        if (c.marcas) {
            EXPECT_EQ(r.valorPIS, EstadoValor{c.marcas->marcada});
            EXPECT_EQ(r.valorCofins, EstadoValor{c.marcas->marcada});
        }
    }
}

// An accepted code still produces no box or value state when the input has no boxes, so a screen
// without them gets nothing to apply.
TEST(ValidaTributacaoPISCofins, SemCaixasNaoHaEstadoDeValor) {
    auto t = Tabelas();
    EntradaValidaPISCofins e;
    e.codigo = "50";
    const auto r = ValidaTributacaoPISCofins(t, e);
    EXPECT_TRUE(r.aceito);
    EXPECT_FALSE(r.marcaPIS);
    EXPECT_FALSE(r.valorCofins);
}

// A CFOP absent from the table and one registered as outgoing are both refused, but with different
// messages. The trailing spaces in the expected texts are part of the comparison.
TEST(ValidaCFOP, EntradaTipoEBaseDeCredito) {
    auto t = Tabelas();
    EXPECT_TRUE(ValidaCFOPEntrada(t, 1102).aceito);
    auto saida = ValidaCFOPEntrada(t, 5102);
    EXPECT_FALSE(saida.aceito);
    EXPECT_EQ(saida.mensagem->texto, "O CFOP informado não é de Entrada! Por favor, verifique! ");
    EXPECT_EQ(ValidaCFOPEntrada(t, 1999).mensagem->texto,
              "É necessário informar um CFOP válido! Por favor verifique!");

    auto tipo = ValidaTipoCreditoCFOP(t, "1", 1102);
    EXPECT_TRUE(tipo.aceito);
    EXPECT_EQ(tipo.descricao, "Alíquota básica");
    tipo = ValidaTipoCreditoCFOP(t, "2", 1102);
    EXPECT_FALSE(tipo.aceito);
    EXPECT_EQ(tipo.descricao, "");
    // The CFOP is a double in the call but must appear in the message as a whole number, 1102
    // without decimals.
    EXPECT_EQ(tipo.mensagem->texto, "Tipo de Crédito não permitido para o CFOP 1102! ");

    auto base = ValidaBaseCreditoCFOP(t, "01", 1102);
    EXPECT_TRUE(base.aceito);
    EXPECT_EQ(base.descricao, "Aquisição de bens para revenda");
    // Base 01 is registered for 1102 only, so the same code with 2102 must be refused.
    base = ValidaBaseCreditoCFOP(t, "01", 2102);
    EXPECT_FALSE(base.aceito);
    EXPECT_EQ(base.mensagem->texto, "Base de Crédito não permitido para o CFOP 2102! ");
}

TEST(ValidaPISCofinsPessoaFisica, TabelaDeCasos) {
    struct Caso { std::optional<PessoaFisicaPISCofins> linha; bool aceito; };
    // Only an individual ("F") can be refused, and only when the permission is 0 or empty. A
    // company ("J") with 0 passes, and so does a lookup that finds no row.
    const Caso casos[] = {
        {std::nullopt, true},
        {PessoaFisicaPISCofins{"J", 0.0}, true},
        {PessoaFisicaPISCofins{"F", 1.0}, true},
        {PessoaFisicaPISCofins{"F", 0.0}, false},
        {PessoaFisicaPISCofins{"F", std::nullopt}, false},
    };
    for (const auto& c : casos) {
        auto t = Tabelas();
        t.pessoaFisica = c.linha;
        const auto r = ValidaPISCofinsPessoaFisica(t, "50", 12);
        EXPECT_EQ(r.aceito, c.aceito);
        if (!c.aceito) {
            EXPECT_EQ(r.mensagem->icone, Mensagem::Icone::Aviso);
            EXPECT_EQ(r.mensagem->titulo, "..:: Atenção ::..");
            // The two sentences are separated by a lone carriage return, not a line feed.
            EXPECT_EQ(r.mensagem->texto,
                      "Situação Tributária 50 de Pis/Cofins não permitida para pessoa física!\r"
                      "Verifique o parâmetro \"Permite Lançamento para Pessoa Fisica\" no cadastro de "
                      "Situação Tributária de Pis/Cofins.");
        }
    }
}

TEST(HabilitaCampo, PorMarcaEPorValores) {
    EXPECT_FALSE(HabilitaCampoPorMarca(std::nullopt));
    EXPECT_EQ(HabilitaCampoPorMarca(true), EstadoValor{true});
    EXPECT_EQ(HabilitaCampoPorMarca(false), EstadoValor{false});

    struct Caso { double base, aliquota; bool marcada; CampoPorValores esperado; };
    // Base and rate must both be above zero for the box to be enabled. If either is not, the box
    // is disabled and unchecked even if it was checked, and the value closes with it: base -1 at
    // rate 5 gives {false, false} and {false}.
    const Caso casos[] = {
        {100, 5, true, {{true, true}, {true}}},
        {100, 5, false, {{true, false}, {false}}},
        {0, 5, true, {{false, false}, {false}}},
        {100, 0, true, {{false, false}, {false}}},
        {-1, 5, true, {{false, false}, {false}}},
    };
    for (const auto& c : casos) {
        // Folds base and rate into one number for the failure text: base 100 and rate 5 print as
        // 100005.
        SCOPED_TRACE(c.base * 1000 + c.aliquota);
        EXPECT_EQ(HabilitaCampoPorValores(c.base, c.aliquota, c.marcada), c.esperado);
    }
    // Without a box there is no state at all, even with a valid base and rate.
    EXPECT_FALSE(HabilitaCampoPorValores(100, 5, std::nullopt));
}

// Both parts come out rounded to cents. For 1000 at 18% with 33.33% deferred, the tax is 180, the
// due part 120.006 becomes 120.01 and the deferred 59.994 becomes 59.99. For 1000.25 at 1% the tax
// is 10.0025, yet the two halves of 5.00 add up to 10.00.
TEST(CalculaICMSDiferido, TabelaDeCasos) {
    struct Caso { double base, aliquota, percentual, devido, diferido; };
    const Caso casos[] = {
        {1000, 18, 33.33, 120.01, 59.99},  // due 120.006, deferred 180 - 120.006
        {1000, 18, 0, 180, 0},
        {1000, 18, 100, 0, 180},
        {0, 18, 50, 0, 0},
        {250, 12, 50, 15, 15},
        {100.5, 12, 50, 6.03, 6.03},       // 6.03 and 12.06 - 6.03
        {1000.25, 1, 50, 5.0, 5.0},        // 5.00125 both ways
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.base);
        const auto r = CalculaICMSDiferido(c.base, c.aliquota, c.percentual);
        // This comparison tolerates only a few units in the last binary place, so an unrounded
        // 120.006 would fail against 120.01.
        EXPECT_DOUBLE_EQ(r.devido, c.devido);
        EXPECT_DOUBLE_EQ(r.diferido, c.diferido);
    }
}
