// The CT-e text of fixture CT-e in its three layout versions: golden files of
// whole documents, the batch header, the technical responsible's hash, the
// taker's e-mail, the checks before composing and the MDF-e's CT-e list,
// against a suite database.
//
// The golden files live in testdata/ (VELTA_CTE_TESTDATA); with
// VELTA_CTE_ATUALIZAR=1 a run writes them anew instead of comparing.
#include "edoc/tx2/U_eDocCTe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "db/database.h"
#include "edoc/testing/TextoGuardado.h"
#include "edoc/tx2/U_TX2.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/fixture.h"

namespace {

// Handed to every call: a connection of the tests' own naming.
constexpr const char* kConexao = "Banco_TX2";

using core::Variant;
using Linhas = std::vector<std::string>;

// Keeps every log line with its colour in the order received, so a test can compare the whole log
// for equality and notice an extra, missing or reordered line. Nothing empties it between builders
// of one test, so the tests that loop over cases clear it themselves.
class TelaFalsa : public EDocCTe::TelaCTe {
public:
    std::vector<std::pair<std::string, TX2::CorLog>> log;
    void exibirLog(const std::string& texto, TX2::CorLog cor) override { log.emplace_back(texto, cor); }
};

// An environment variable for the time of a test.
class Variavel {
public:
    // The third argument of setenv lets this value replace one already set in the environment.
    Variavel(const char* nome, const std::string& valor) : nome_(nome) { ::setenv(nome, valor.c_str(), 1); }
    // Removes the variable instead of restoring an earlier value, so after the test the name is
    // unset even if the shell that started the run had defined it.
    ~Variavel() { ::unsetenv(nome_); }

private:
    // Only the pointer is kept, and the destructor reads it again, so the name must outlive the
    // object. A string literal does.
    const char* nome_;
};

// Compares whole lines. An expected count of 1 therefore proves both that the line is there and
// that it was not written twice.
long long contagem(const Linhas& l, const std::string& linha) { return std::count(l.begin(), l.end(), linha); }
// Used mostly for absence, where the value does not matter: with "cst_609=" any value of that
// field is found. The equals sign belongs in the prefix, so that a field whose name merely begins
// the same way does not match.
bool comeca(const Linhas& l, const std::string& prefixo) {
    // rfind with position 0 can match only at the start of the line, so it is a prefix test that
    // does not search the rest of the text.
    return std::any_of(l.begin(), l.end(), [&](const std::string& s) { return s.rfind(prefixo, 0) == 0; });
}
using EDocTX2::testing::junta;

class CTeTeste : public ::testing::Test {
protected:
    // Runs while the fixture is being constructed, as the initialiser of `aberto`; the answer true
    // exists only to give that member a value. A failure to open leaves as an exception, so the
    // test body does not run.
    bool abre() {
        suitedb::create(caminho);
        banco.setParams({"SERVER NAME=" + caminho, "USER NAME=TESTE"});
        // The hook has to be in place before open(), since it acts at the moment of connecting.
        banco.afterConnect = [](db::Database& d) { suitedb::attach(d.session(), suitedb::Settings{}); };
        banco.open();
        // Both clocks, the program's and the database session's, stand at 15 March 2024, 10:00.
        // Golden files could not hold a date or time taken from a running clock. The session's
        // clock comes after open(), because it belongs to the open session.
        core::Clock::set([] { return core::encodeDateTime(2024, 3, 15, 10, 0, 0, 0); });
        banco.session().setServerClock([] { return core::encodeDateTime(2024, 3, 15, 10, 0, 0, 0); });
        return true;
    }
    // The program's clock is set through a static function and outlives the fixture. Without this
    // reset, later tests in the same process would go on with the frozen time.
    ~CTeTeste() override { core::Clock::set(nullptr); }

    void executa(const std::string& sql, const std::vector<Variant>& binds = {}) { banco.execute(sql, binds); }
    Variant valor(const std::string& sql, const std::vector<Variant>& binds = {}) {
        return banco.session().selectValue(sql, binds);
    }

    // One settings row per company. An empty `idCsrt` is stored as Null. The CNPJ goes in with
    // punctuation on purpose: the hash test expects it in the text as digits only,
    // CNPJ_471=11222333000181.
    void parametros(int empresa, const std::string& versao, int enviaHash = 0, const std::string& idCsrt = "") {
        f.linha("VELTA_NFE.PARAMETROS",
                {"CODIGO_EMPRESA", "VERSAO_CTE_MODAL", "ID_CSRT_RESP_TECNICO", "ENVIA_HASH_RESP_TECNICO",
                 "RESP_TECNICO_CNPJ", "RESP_TECNICO_CONTATO", "RESP_TECNICO_EMAIL", "RESP_TECNICO_FONE"},
                {Variant(empresa), Variant(versao), idCsrt.empty() ? Variant() : Variant(idCsrt), Variant(enviaHash),
                 Variant("11.222.333/0001-81"), Variant("SUPORTE"), Variant("suporte@exemplo.com.br"),
                 Variant("1133334444")});
    }
    // A company with its settings for the CT-e layout `versao`.
    int empresa(const std::string& versao, int enviaHash = 0, const std::string& idCsrt = "") {
        // Every call makes a new company, so one test can hold several layout versions side by
        // side, each under its own company code. The update then fills in the emitter's address,
        // again with punctuation in the registration, postal code and telephone.
        const int e = f.empresa({.razaoSocial = "VELTA TRANSPORTES LTDA", .cnpj = "12.345.678/0001-95"});
        executa("UPDATE VELTA_FIS.EMPRESA SET INSCRICAO_ESTADUAL = '111.222.333.444', ENDERECO = 'RUA DO PORTO', "
                "NUMERO = '10', BAIRRO = 'CENTRO', CIDADE = 'SAO PAULO', CEP = '01001-000', TELEFONE = '(11) 3000-0000', "
                "CODIGO_MUNICIPIO = 3550308, CODIGO_UF = 35 WHERE CODIGO_EMPRESA = :1",
                {Variant(e)});
        parametros(e, versao, enviaHash, idCsrt);
        return e;
    }
    // The e-mails are the billing ones. Left empty, as by default, the entity has none, which is
    // what the test of a taker without e-mail relies on.
    long long entidade(const std::string& nome, std::vector<std::string> emails = {}, const std::string& uf = "SP") {
        return f.entidade({.nome = nome, .uf = uf, .inscricaoEstadual = "123.456.789.110",
                           .emailsFaturamento = std::move(emails), .codigoMunicipio = 3550308,
                           .cidade = "SAO PAULO"});
    }

    // The number is 1000 plus the row's id, so documents of one test differ: the first three rows
    // of a test get 1001, 1002 and 1003. Because the id comes from the shared counter, moving
    // calls around in a test can change its golden text. An empty key is stored as Null.
    long long documento(long long cte, int modelo, const std::string& chave = "") {
        const long long id = ++ids;
        f.linha("VELTA_FIS.CTE_DOCUMENTO",
                {"ID_CTE_DOCUMENTO", "ID_CTE", "MODELO", "CHAVE_ACESSO", "SERIE", "NUMERO", "DATA_EMISSAO",
                 "VALOR_BASE_ICMS", "VALOR_ICMS", "VALOR_BASE_ICMS_ST", "VALOR_ICMS_ST", "VALOR_PRODUTOS",
                 "VALOR_TOTAL", "CFOP", "DESCRICAO"},
                {Variant(id), Variant(cte), Variant(modelo), chave.empty() ? Variant() : Variant(chave), Variant("1"),
                 Variant(1000 + id), Variant::dateTime(core::encodeDate(2024, 3, 14)), Variant(1000.0),
                 Variant(120.0), Variant(0.0), Variant(0.0), Variant(1000.0), Variant(1000.0), Variant(5102),
                 Variant("DECLARACAO")});
        return id;
    }
    // `terceiroUf` decides the ownership as well as the owner's state. Empty means the company's
    // own vehicle (type "P") with the owner columns Null; any other text, even an invalid state,
    // makes it a third party's (type "T") with an owner. The capacity is text so that a value of
    // too many characters can be stored.
    void veiculo(long long cte, const std::string& placa, const std::string& capacidade = "25000",
                 const std::string& uf = "SP", const std::string& terceiroUf = "") {
        // The values stand in a braced list, which C++ evaluates from left to right. The internal
        // code therefore reads the counter after the increment of the first value: id 9 gets code
        // V9. Keep the increment first in the list.
        f.linha("VELTA_FIS.CTE_VEICULO",
                {"ID_CTE_VEICULO", "ID_CTE", "CODIGO_INTERNO", "RENAVAM", "PLACA", "TARA", "CAPACIDADE_KG",
                 "CAPACIDADE_M3", "TIPO_PROPRIEDADE", "TIPO_VEICULO", "TIPO_RODADO", "TIPO_CARROCERIA", "UF",
                 "PROPRIETARIO_CPF_CNPJ", "PROPRIETARIO_RNTRC", "PROPRIETARIO_NOME", "PROPRIETARIO_IE",
                 "PROPRIETARIO_UF", "PROPRIETARIO_TIPO"},
                {Variant(++ids), Variant(cte), Variant("V" + std::to_string(ids)), Variant("12345678901"),
                 Variant(placa), Variant(8000), Variant(capacidade), Variant("90"),
                 Variant(terceiroUf.empty() ? "P" : "T"), Variant(0), Variant("03"), Variant("02"), Variant(uf),
                 terceiroUf.empty() ? Variant() : Variant("123.456.789-09"),
                 terceiroUf.empty() ? Variant() : Variant("87654321"),
                 terceiroUf.empty() ? Variant() : Variant("JOAO AGREGADO"), Variant(),
                 terceiroUf.empty() ? Variant() : Variant(terceiroUf), terceiroUf.empty() ? Variant() : Variant(0)});
    }
    void motorista(long long cte, const std::string& nome, const std::string& cpf) {
        f.linha("VELTA_FIS.CTE_MOTORISTA", {"ID_CTE_MOTORISTA", "ID_CTE", "NOME", "CPF"},
                {Variant(++ids), Variant(cte), Variant(nome), Variant(cpf)});
    }
    // Makes a component type of its own for each call, then the row that charges it to the CT-e,
    // so the two rows use up two ids. The type is inserted first because the second row refers to
    // its id.
    void componente(long long cte, const std::string& nome, double v) {
        const long long tipo = ++ids;
        f.linha("VELTA_FIS.CTE_COMPONENTE_TRANSPORTE", {"ID_CTE_COMPONENTE_TRANSPORTE", "DESCRICAO"},
                {Variant(tipo), Variant(nome)});
        f.linha("VELTA_FIS.CTE_SERVICO_COMPONENTE",
                {"ID_CTE_SERVICO_COMPONENTE", "ID_CTE", "ID_CTE_COMPONENTE_TRANSPORTE", "VALOR"},
                {Variant(++ids), Variant(cte), Variant(tipo), Variant(v)});
    }
    // A `tipoMedida` of 0 is stored as Null, which leaves `medida` as the only description of the
    // measure, as with the 1200 "CAIXAS" of the layout 3.00 test.
    void carga(long long cte, const std::string& unidade, int tipoMedida, const std::string& medida, double q) {
        f.linha("VELTA_FIS.CTE_CARGA",
                {"ID_CTE_CARGA", "ID_CTE", "CODIGO_UNIDADE", "ID_CTE_TIPO_MEDIDA", "TIPO_MEDIDA", "QUANTIDADE"},
                {Variant(++ids), Variant(cte), Variant(unidade), tipoMedida ? Variant(tipoMedida) : Variant(),
                 Variant(medida), Variant(q)});
    }

    // Builds with a new builder on each call, while the log goes to the fixture's shared `tela`.
    // An exception from the build passes through and fails the test, so the tests that expect a
    // failure create the builder themselves.
    ClienteEDoc::TCTe gera(long long id, int empresaCTe) {
        EDocCTe::TGeradorCTe gerador(tela, empresaCTe, kConexao);
        ClienteEDoc::TCTe cte;
        cte.id_cte = static_cast<int>(id);
        gerador.gerarTX2CTe(cte);
        // Every build made through this helper also checks that no tag query stays open. EXPECT is
        // needed here, as ASSERT returns without a value and does not compile in a function that
        // returns one; it also lets the loop name every open query, not just the first.
        for (const auto* q : gerador.datasets()) EXPECT_FALSE(q->active()) << q->name();
        return cte;
    }

    // The whole text against testdata/<nome>.tx2.
    void confere(const std::string& nome, const Linhas& linhas) {
        // A run that rewrites the golden files compares nothing. The counts the tests check before
        // calling this still apply in such a run, so keep them even where the golden text seems to
        // cover them.
        EDocTX2::testing::confereTextoGuardado("VELTA_CTE_TESTDATA", "VELTA_CTE_ATUALIZAR", nome, linhas);
    }

    // The order of these members matters. They are constructed from top to bottom: the directory,
    // the path in it, the connection, its opening through `aberto`, and only then the fixture that
    // inserts over it. They are destroyed in reverse, so the connection is gone before the
    // directory that holds its file.
    suitedb::testing::TempDir pasta;
    std::string caminho = pasta.file("suite.db");
    // The builder receives a connection name, not this object. The name here and the one passed to
    // TGeradorCTe must be the same, or its queries would not run on the test's database.
    db::Database banco{kConexao};
    bool aberto = abre();
    suitedb::testing::Fixture f{banco};
    TelaFalsa tela;
    // One counter serves all the tables, so rows numbered from it never share an id, even across
    // tables. A query that joined two of them on the wrong id column would find nothing instead of
    // matching by chance.
    long long ids = 0;
};

// ---- Whole documents ------------------------------------------------------------------

// Layout 3.00: the vehicle and the drivers go as contributor's observations;
// the transported documents by model, the components, the cargo and the
// previous documents with their emitter.
TEST_F(CTeTeste, Layout300WithTwoDriversAndOneVehicle) {
    const int e = empresa("3.00");
    const long long rem = entidade("REMETENTE ALIMENTOS SA", {"fat@remetente.com.br", "nf@remetente.com.br"});
    const long long dest = entidade("DESTINO COMERCIO LTDA", {}, "PR");
    auto c = f.cte({.empresa = e, .versao = "3.00", .numero = 501, .remetente = rem, .destinatario = dest});
    // The remark contains a line break followed by "salvarCTe", a word of the format itself. If
    // the break were written as it is, the remark would add a line that reads as the end of the
    // main block. The golden text pins down how it comes out.
    executa("UPDATE VELTA_FIS.CTE SET OBSERVACOES_GERAIS = :1, EMISSOR_DOC_ANTERIOR_PAPEL = 0 WHERE ID_CTE = :2",
            {Variant(std::string("ENTREGA AGENDADA\r\nsalvarCTe")), Variant(c.id)});
    // Three models, 55, 1 and 99, so that each kind of transported document is in the golden text.
    // Only the first has an access key.
    documento(c.id, 55, "35240312345678000195550010000012341000012345");
    documento(c.id, 1);
    documento(c.id, 99);
    componente(c.id, "FRETE PESO POR TONELADA", 1200);
    componente(c.id, "PEDAGIO", 300);
    carga(c.id, "01", 1, "", 25000);
    carga(c.id, "03", 0, "CAIXAS", 1200);
    f.linha("VELTA_FIS.CTE_DOCANTERIOR", {"ID_CTE_DOCANTERIOR", "ID_CTE", "CHAVE_ACESSO"},
            {Variant(++ids), Variant(c.id), Variant("35240311111111000191570010000000011000000017")});
    f.linha("VELTA_FIS.CTE_DOCANTERIOR", {"ID_CTE_DOCANTERIOR", "ID_CTE", "CHAVE_ACESSO"},
            {Variant(++ids), Variant(c.id), Variant("35240311111111000191570010000000021000000025")});
    veiculo(c.id, "ABC1D23");
    motorista(c.id, "JOSE DA SILVA", "111.444.777-35");
    motorista(c.id, "MARIA SOUZA", "222.555.888-46");

    const auto cte = gera(c.id, e);
    EXPECT_EQ(cte.chave_acesso, c.chaveAcesso);
    // Two drivers and one vehicle make three observations. The next two counts prove that they do
    // not also appear in the vehicle and driver groups of layout 2.00.
    EXPECT_EQ(contagem(cte.CTe, "incluirObsCont"), 3);
    EXPECT_EQ(contagem(cte.CTe, "incluirveic"), 0);
    EXPECT_EQ(contagem(cte.CTe, "incluirmoto"), 0);
    // The e-mail line is the last of the document. The CT-e names no taker of its own, and the
    // addresses expected are the sender's, joined by a comma without a space and in the order they
    // were registered.
    EXPECT_EQ(cte.CTe.back(), "emaildestinatario=fat@remetente.com.br,nf@remetente.com.br");
    confere("cte_300_motoristas_veiculo", cte.CTe);
    // The stored text is the built one, CR LF after every line.
    EXPECT_EQ(valor("SELECT ARQUIVO_TX2 FROM VELTA_FIS.CTE WHERE ID_CTE = :1", {Variant(c.id)}).toString(),
              TX2::TextoTX2(cte.CTe));
}

// Layout 2.00: insurance, toll voucher, the vehicle tags of four vehicles out
// of five (the owner of a third party's), the driver tags.
TEST_F(CTeTeste, Layout200WithInsuranceTollVoucherAndFiveVehicles) {
    const int e = empresa("2.00");
    auto c = f.cte({.empresa = e, .versao = "2.00", .numero = 502});
    // These columns are filled only here, so this golden text is the one that shows the expected
    // delivery date, the full load flag and the CIOT with values.
    executa("UPDATE VELTA_FIS.CTE SET DATA_PREVISTA_ENTREGA = :1, LOTACAO = 1, CIOT = '123456789012' "
            "WHERE ID_CTE = :2",
            {Variant::dateTime(core::encodeDate(2024, 3, 18)), Variant(c.id)});
    f.linha("VELTA_FIS.CTE_SEGURO",
            {"ID_CTE_SEGURO", "ID_CTE", "RESPONSAVEL", "SEGURADORA", "APOLICE", "AVERBACAO", "VALOR_CARGA"},
            {Variant(++ids), Variant(c.id), Variant(4), Variant("SEGURADORA BRASIL"), Variant("AP-778"),
             Variant("AV-0001"), Variant(25000.0)});
    // The second policy has no endorsement and a cargo value of zero. It must still give a group,
    // hence the count of two below; the golden text shows what becomes of those two fields.
    f.linha("VELTA_FIS.CTE_SEGURO",
            {"ID_CTE_SEGURO", "ID_CTE", "RESPONSAVEL", "SEGURADORA", "APOLICE", "AVERBACAO", "VALOR_CARGA"},
            {Variant(++ids), Variant(c.id), Variant(0), Variant("OUTRA SEGURADORA"), Variant("AP-779"), Variant(),
             Variant(0.0)});
    f.linha("VELTA_FIS.CTE_VALE_PEDAGIO",
            {"ID_CTE_VALE_PEDAGIO", "ID_CTE", "CNPJ_FORNECEDOR", "NUMERO_COMPRA", "CNPJ_PAGADOR", "VALOR"},
            {Variant(++ids), Variant(c.id), Variant("04.088.208/0001-65"), Variant("VP-1"),
             Variant("12.345.678/0001-95"), Variant(87.4)});
    veiculo(c.id, "AAA0001");
    // The only third party's vehicle, with the plate's state (PR) different from the owner's (MG),
    // so that exchanging the two would show in the golden text.
    veiculo(c.id, "AAA0002", "30000", "PR", "MG");
    veiculo(c.id, "AAA0003");
    veiculo(c.id, "AAA0004");
    veiculo(c.id, "AAA0005");
    motorista(c.id, "JOSE DA SILVA", "111.444.777-35");

    const auto cte = gera(c.id, e);
    EXPECT_EQ(contagem(cte.CTe, "incluirveic"), 4);
    // The count of four alone would not tell which vehicle was dropped. This line does: the last
    // one inserted is left out and the first four stay.
    EXPECT_FALSE(comeca(cte.CTe, "placa_334=AAA0005"));
    EXPECT_EQ(contagem(cte.CTe, "incluirmoto"), 1);
    EXPECT_EQ(contagem(cte.CTe, "incluirseg"), 2);
    EXPECT_EQ(contagem(cte.CTe, "incluirvalePed"), 1);
    confere("cte_200_seguro_vale_pedagio", cte.CTe);
}

// Layout 4.00, a complement of values: each complement with its components,
// then one group holding only the complemented key.
TEST_F(CTeTeste, Layout400ComplementWithTheExtraKeyGroup) {
    const int e = empresa("4.00");
    const std::string complementado = "35240212345678000195570010000004001000004002";
    auto c = f.cte({.empresa = e, .versao = "4.00", .tipo = 1, .numero = 503});
    executa("UPDATE VELTA_FIS.CTE SET CHAVE_CTE_COMPLEMENTADO = :1 WHERE ID_CTE = :2",
            {Variant(complementado), Variant(c.id)});
    // The amounts grow with the index, 60 and 40 for the first complement, 120 and 80 for the
    // second. Components attached to the wrong complement would therefore change the golden text
    // and not go unnoticed.
    for (int i = 0; i < 2; ++i) {
        const long long comp = ++ids;
        f.linha("VELTA_FIS.CTE_COMPLEMENTO", {"ID_CTE_COMPLEMENTO", "ID_CTE", "CHAVE_CTE"},
                {Variant(comp), Variant(c.id), Variant(complementado)});
        f.linha("VELTA_FIS.CTE_COMPLEMENTO_COMPONENTE",
                {"ID_CTE_COMPLEMENTO_COMPONENTE", "ID_CTE_COMPLEMENTO", "NOME", "VALOR"},
                {Variant(++ids), Variant(comp), Variant("FRETE VALOR"), Variant(60.0 * (i + 1))});
        f.linha("VELTA_FIS.CTE_COMPLEMENTO_COMPONENTE",
                {"ID_CTE_COMPLEMENTO_COMPONENTE", "ID_CTE_COMPLEMENTO", "NOME", "VALOR"},
                {Variant(++ids), Variant(comp), Variant("GRIS"), Variant(40.0 * (i + 1))});
    }
    // A complement carries neither components of its own, cargo nor vehicles.
    componente(c.id, "FRETE", 100);
    // This vehicle and the component before it are there to be left out. The component has a check
    // below; the vehicle has no count of its own, so only the golden text covers it.
    veiculo(c.id, "ABC1D23");

    const auto cte = gera(c.id, e);
    // Two complements plus the extra group make three, and two components in each of the two
    // complements make four. Both complement rows hold the complemented key too, yet the key line
    // must occur once, in the extra group alone.
    EXPECT_EQ(contagem(cte.CTe, "incluirinfCTeComp"), 3);
    EXPECT_EQ(contagem(cte.CTe, "incluircompComp"), 4);
    EXPECT_EQ(contagem(cte.CTe, "chCTE_1414=" + complementado), 1);
    EXPECT_EQ(contagem(cte.CTe, "incluirComp"), 0);
    confere("cte_400_complemento", cte.CTe);
}

// ---- Main block rules ---------------------------------------------------------------------

TEST_F(CTeTeste, TakerOfRoleFourWithCpf) {
    const int e = empresa("4.00");
    // An individual with a punctuated CPF and the registration "ISENTO". The text must carry the
    // CPF as digits only and no CNPJ line, and the exemption becomes indIEToma_1406=2.
    const long long tomador = f.entidade({.nome = "PAGADOR PESSOA FISICA", .cpfCnpj = "529.982.247-25",
                                          .tipoPessoa = "F", .inscricaoEstadual = "ISENTO",
                                          .emailsFaturamento = {"pagador@exemplo.com"}});
    auto c = f.cte({.empresa = e, .versao = "4.00", .tomadorPapel = 4, .tomador = tomador});
    const auto cte = gera(c.id, e);
    EXPECT_FALSE(comeca(cte.CTe, "toma_36="));
    EXPECT_EQ(contagem(cte.CTe, "toma_38=4"), 1);
    EXPECT_EQ(contagem(cte.CTe, "cpf_40=52998224725"), 1);
    EXPECT_FALSE(comeca(cte.CTe, "cnpj_39="));
    EXPECT_EQ(contagem(cte.CTe, "xNome_42=PAGADOR PESSOA FISICA"), 1);
    EXPECT_EQ(contagem(cte.CTe, "indIEToma_1406=2"), 1);
    EXPECT_EQ(contagem(cte.CTe, "CRT_1573=3"), 1);
    // The address is that of the separate taker, which shows that the line follows the taker's
    // role and not the sender.
    EXPECT_EQ(cte.CTe.back(), "emaildestinatario=pagador@exemplo.com");
    // The sender as taker: its role only.
    auto c2 = f.cte({.empresa = e, .versao = "4.00", .tomadorPapel = 0});
    const auto cte2 = gera(c2.id, e);
    EXPECT_EQ(contagem(cte2.CTe, "toma_36=0"), 1);
    EXPECT_FALSE(comeca(cte2.CTe, "toma_38="));
    EXPECT_FALSE(comeca(cte2.CTe, "xNome_42="));
}

// The ICMS group of each situation, inside and outside the emitter's state.
TEST_F(CTeTeste, IcmsGroupByCstAndStartState) {
    // The company is in SP, so a start in PR is outside its state. That changes the group only for
    // situation 90, from the fields at 624 to those at 630; situation 41 keeps cst_618 even from
    // PR. The amounts agree with each other: 12% of 1500.00 is 180.00.
    const int e = empresa("3.00");
    struct Caso {
        const char* cst;
        const char* ufInicio;
        std::vector<std::string> presentes;
        std::vector<std::string> ausentes;
    } casos[] = {
        {"00", "SP", {"cst_609=00", "vBC_610=1500.00", "pICMS_611=12.00", "vICMS_612=180.00"}, {"cst_613="}},
        {"20", "SP", {"cst_613=20", "pRedBC_614=10.00", "vBC_615=1500.00"}, {"cst_609="}},
        {"40", "SP", {"cst_618=40"}, {"vBC_610=", "cst_619="}},
        {"41", "PR", {"cst_618=41"}, {"cst_630="}},
        {"51", "SP", {"cst_618=51"}, {}},
        {"60", "SP", {"cst_619=60", "vBCSTRet_620=1500.00", "vICMSSTRet_621=180.00", "pICMSSTRet_622=12.00"}, {}},
        {"90", "SP", {"cst_624=90", "vBC_626=1500.00"}, {"cst_630="}},
        {"90", "PR", {"cst_630=90", "vBCOutraUF_632=1500.00", "pICMSOutraUF_633=12.00"}, {"cst_624="}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.cst) + " " + caso.ufInicio);
        // The reduction of 10% is given to every case, not only to 20, where pRedBC_614 is
        // expected. The base expected there is still 1500.00, as in case 00, so the text carries
        // the base without applying the reduction to it.
        auto c = f.cte({.empresa = e, .ufInicio = caso.ufInicio, .cst = caso.cst, .reducao = 10.0});
        const auto cte = gera(c.id, e);
        for (const auto& p : caso.presentes) EXPECT_EQ(contagem(cte.CTe, p), 1) << p;
        for (const auto& a : caso.ausentes) EXPECT_FALSE(comeca(cte.CTe, a)) << a;
        EXPECT_FALSE(comeca(cte.CTe, "indSN_635="));
    }
    // The simplified regime writes its indicator and no situation.
    auto c = f.cte({.empresa = e, .cst = "00"});
    // The situation stays "00" in the row, so the missing cst_609 can come only from the flag,
    // which takes precedence over the situation.
    executa("UPDATE VELTA_FIS.CTE SET ICMS_SIMPLES_NACIONAL = 1 WHERE ID_CTE = :1", {Variant(c.id)});
    const auto cte = gera(c.id, e);
    EXPECT_EQ(contagem(cte.CTe, "indSN_635=1"), 1);
    EXPECT_FALSE(comeca(cte.CTe, "cst_609="));
}

// The interstate difference only with a destination rate above zero.
TEST_F(CTeTeste, InterstateDifferenceOnlyWithADestinationRate) {
    const int e = empresa("3.00");
    struct Caso {
        const char* aliquota;
        bool escreve;
    } casos[] = {{"18.00", true}, {"0.00", false}, {nullptr, false}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.aliquota ? caso.aliquota : "null");
        auto c = f.cte({.empresa = e});
        // The base is 1500 in all three cases, which leaves the rate as the only difference. A
        // rate of zero and a Null one must both suppress the group, so a test for Null alone would
        // not be enough in the query.
        executa("UPDATE VELTA_FIS.CTE SET DIFA_ALIQUOTA_UF_DESTINO = :1, DIFA_BASE = 1500 WHERE ID_CTE = :2",
                {caso.aliquota ? Variant(std::string(caso.aliquota)) : Variant(), Variant(c.id)});
        const auto cte = gera(c.id, e);
        // Compares with the expected flag and so checks both directions: the lines are there for
        // 18.00 and missing for 0.00 and Null.
        EXPECT_EQ(comeca(cte.CTe, "vBCUFFim_676=1500.00"), caso.escreve);
        EXPECT_EQ(comeca(cte.CTe, "pICMSUFFim_678=18.00"), caso.escreve);
    }
}

// ---- Batch header, hash and e-mail ----------------------------------------------------------

TEST_F(CTeTeste, BatchHeaderOnlyForLayoutsOtherThan400) {
    const int e3 = empresa("3.00");
    EDocCTe::TGeradorCTe g3(tela, e3, kConexao);
    Linhas lista;
    const double n = g3.gerarCabecalhoLoteCTe(lista);
    EXPECT_GT(n, 0);
    // The number in the header must be the one answered to the caller. The cast to an integer type
    // is needed because std::to_string of a double would give six decimals, such as 7.000000.
    EXPECT_EQ(lista, (Linhas{"incluirenviCTe", "idLote=" + std::to_string(static_cast<long long>(n)), "versao=3.00",
                             "salvarenviCTe", "Formato=tx2"}));
    // The version is compared trimmed: "4.00 " writes nothing but still draws a number.
    const int e4 = empresa("4.00 ");
    EDocCTe::TGeradorCTe g4(tela, e4, kConexao);
    Linhas vazia;
    // Exactly one more than the first number, although the company is another and nothing was
    // appended. The sequence is common to all companies, and the number is drawn before or
    // regardless of the version test.
    EXPECT_EQ(g4.gerarCabecalhoLoteCTe(vazia), n + 1);
    EXPECT_TRUE(vazia.empty());
}

TEST_F(CTeTeste, TechnicalResponsibleHashOnlyWithTheSwitchOn) {
    // The code is found through an environment variable whose name ends in the id kept in the
    // settings, here 01. It is defined for both halves of the test, so the missing lines of the
    // first half are due to the switch and not to a missing code.
    Variavel codigo("VELTA_NOTASENTRADA_CSRT_01", "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    const int desligado = empresa("3.00", 0, "01");
    auto c0 = f.cte({.empresa = desligado});
    const auto cte0 = gera(c0.id, desligado);
    EXPECT_FALSE(comeca(cte0.CTe, "idCSRT_475="));
    EXPECT_FALSE(comeca(cte0.CTe, "hashCSRT_476="));
    // The switch governs only the id and the hash. The technical responsible's identification is
    // sent even when it is off.
    EXPECT_EQ(contagem(cte0.CTe, "CNPJ_471=11222333000181"), 1);

    const int ligado = empresa("3.00", 1, "01");
    auto c1 = f.cte({.empresa = ligado});
    const auto cte1 = gera(c1.id, ligado);
    // The expected hash comes from the same function the program offers, so this proves that the
    // right code and the CT-e's own key go into it, not that the algorithm is correct.
    EXPECT_EQ(contagem(cte1.CTe, "idCSRT_475=01"), 1);
    EXPECT_EQ(contagem(cte1.CTe, "hashCSRT_476=" +
                                     TX2::gerarHashCSRT("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO", c1.chaveAcesso)),
              1);
}

TEST_F(CTeTeste, TakerWithoutBillingEmail) {
    const int e = empresa("3.00");
    const long long rem = entidade("REMETENTE SEM EMAIL");
    auto c = f.cte({.empresa = e, .remetente = rem});
    const auto cte = gera(c.id, e);
    // A missing address does not stop the document: the line is still written, with nothing after
    // the equals sign, and the user learns of it from the three red lines of the log.
    EXPECT_EQ(cte.CTe.back(), "emaildestinatario=");
    const std::vector<std::pair<std::string, TX2::CorLog>> esperado = {
        {"Email não enviado ao Remetente", TX2::corLogVermelha},
        {"Informe o email do tipo Faturamento no cadastro de Entidade - Aba \"Email\"", TX2::corLogVermelha},
        {"Remetente: " + std::to_string(rem) + " - REMETENTE SEM EMAIL", TX2::corLogVermelha}};
    EXPECT_EQ(tela.log, esperado);
}

// ---- Failures -------------------------------------------------------------------------------

TEST_F(CTeTeste, BlankKeyFailsBeforeAnythingIsStored) {
    const int e = empresa("3.00");
    auto c = f.cte({.empresa = e});
    // The stored text is cleared together with the key. Only then does a Null at the end prove
    // that this call stored nothing.
    executa("UPDATE VELTA_FIS.CTE SET CHAVE_ACESSO = NULL, ARQUIVO_TX2 = NULL WHERE ID_CTE = :1", {Variant(c.id)});
    EDocCTe::TGeradorCTe gerador(tela, e, kConexao);
    ClienteEDoc::TCTe cte;
    cte.id_cte = static_cast<int>(c.id);
    // Text left from an earlier build, to prove that the record is emptied even when the build
    // fails and a caller cannot send the old document by mistake.
    cte.CTe = {"texto anterior"};
    try {
        gerador.gerarTX2CTe(cte);
        ADD_FAILURE() << "no failure";
    } catch (const core::Exception& x) {
        // The message is written out instead of using the constant, so that a change to the
        // constant fails here. An exception of another type is not caught and fails the test as
        // well.
        EXPECT_STREQ(x.what(), "Atenção! A Chave de acesso não foi gerada corretamente!");
    }
    EXPECT_TRUE(cte.CTe.empty());
    EXPECT_TRUE(cte.chave_acesso.empty());
    EXPECT_TRUE(valor("SELECT ARQUIVO_TX2 FROM VELTA_FIS.CTE WHERE ID_CTE = :1", {Variant(c.id)}).isNull());
    for (const auto* q : gerador.datasets()) EXPECT_FALSE(q->active()) << q->name();
}

// ---- Checks ---------------------------------------------------------------------------------

TEST(ValidarUF, OnlyTheEmptyTextAndTheTwoLetterCodes) {
    // "PM" is the middle of "SPMG", two valid codes side by side. A substring search in a list of
    // codes without separators would accept it, as it would the single letters and "SPMG" itself;
    // only a comparison with whole codes refuses them all.
    const struct {
        const char* uf;
        bool valido;
    } casos[] = {{"", true},     {"sp", true},    {"SP", true},  {"FN", true},   {"RO", true}, {"XX", false},
                 {"S", false},   {"P", false},    {"SPMG", false}, {"GR", false}, {"PM", false}, {"O", false}};
    for (const auto& c : casos) EXPECT_EQ(EDocCTe::validarUF(c.uf), c.valido) << c.uf;
}

TEST_F(CTeTeste, VehicleChecks) {
    const int e = empresa("2.00");
    // Six characters of capacity pass and seven fail. An empty plate state is accepted, as the
    // fourth case shows by reporting only the owner's. The last case breaks all three rules and
    // fixes the order of the messages: capacity, plate, owner.
    struct Caso {
        const char* capacidade;
        const char* uf;
        const char* ufProprietario;
        std::vector<std::string> falhas;
    } casos[] = {
        {"123456", "SP", "", {}},
        {"1234567", "SP", "", {"ERRO TAG CTe CT-e 9.O campo Capacidade (KG) do Veículo AAA0001 ultrapassou 6 caracteres."}},
        {"123", "XX", "MG", {"ERRO TAG CTe CT-e 9.O campo UF Placa do Veículo AAA0001 está incorreto."}},
        {"123", "", "GR",
         {"ERRO TAG CTe CT-e 9.O campo UF do Proprietário do Veículo AAA0001 está incorreto."}},
        {"1234567", "S", "P",
         {"ERRO TAG CTe CT-e 9.O campo Capacidade (KG) do Veículo AAA0001 ultrapassou 6 caracteres.",
          "ERRO TAG CTe CT-e 9.O campo UF Placa do Veículo AAA0001 está incorreto.",
          "ERRO TAG CTe CT-e 9.O campo UF do Proprietário do Veículo AAA0001 está incorreto."}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.capacidade);
        // The log is shared by all the cases of the loop; without this the lines of one case would
        // be compared as part of the next.
        tela.log.clear();
        auto c = f.cte({.empresa = e, .versao = "2.00"});
        veiculo(c.id, "AAA0001", caso.capacidade, caso.uf, caso.ufProprietario);
        EDocCTe::TGeradorCTe gerador(tela, e, kConexao);
        EXPECT_EQ(gerador.validarTagsCTe("CT-e 9", c.id), caso.falhas.empty());
        std::vector<std::pair<std::string, TX2::CorLog>> esperado;
        // The empty red line comes once, before the first failure, not before each: three failures
        // give four entries, and a vehicle without failures gives none.
        if (!caso.falhas.empty()) esperado.emplace_back("", TX2::corLogVermelha);
        for (const auto& m : caso.falhas) esperado.emplace_back(m, TX2::corLogVermelha);
        EXPECT_EQ(tela.log, esperado);
        for (const auto* q : gerador.datasets()) EXPECT_FALSE(q->active()) << q->name();
    }
}

TEST_F(CTeTeste, NoVehicleIsABlackLineOnly) {
    const int e = empresa("3.00");
    auto c = f.cte({.empresa = e});
    EDocCTe::TGeradorCTe gerador(tela, e, kConexao);
    // A CT-e without a vehicle still passes. The empty red line is missing too, since it
    // introduces failures only.
    EXPECT_TRUE(gerador.validarTagsCTe("CT-e 7", c.id));
    const std::vector<std::pair<std::string, TX2::CorLog>> esperado = {
        {"ERRO CTE: CT-e 7. É necessário informar um veículo.", TX2::corLogPreta}};
    EXPECT_EQ(tela.log, esperado);
}

TEST_F(CTeTeste, IcmsChecks) {
    const int e = empresa("3.00");
    const std::string p = "ERRO TAG CTe X";
    const std::string B = ".O campo Base de Cálculo ICMS deverá ser preenchido.",
                      A = ".O campo Alíquota ICMS deverá ser preenchido.",
                      V = ".O campo Valor Imposto ICMS deverá ser preenchido.",
                      R = ".O campo Alíquota Redução ICMS deverá ser preenchido.";
    // Situation 20 needs a reduction above zero, so zero and Null give the same message, while 40
    // requires no amounts at all. The order of the messages is part of the check and differs:
    // base, rate, value for 00 and 20, but base, value, rate for 60.
    struct Caso {
        const char* cst;
        std::optional<double> reducao;
        bool semValores;
        std::vector<std::string> falhas;
    } casos[] = {
        {"00", std::nullopt, false, {}},
        {"00", std::nullopt, true, {p + B, p + A, p + V}},
        {"20", 0.0, false, {p + R}},
        {"20", std::nullopt, false, {p + R}},
        {"20", 12.5, false, {}},
        {"20", 12.5, true, {p + B, p + A, p + V}},
        {"60", std::nullopt, true, {p + B, p + V, p + A}},
        {"40", std::nullopt, true, {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.cst) + (caso.semValores ? " sem valores" : ""));
        tela.log.clear();
        auto c = f.cte({.empresa = e, .cst = caso.cst, .reducao = caso.reducao});
        // Without a vehicle the log would also hold the black line about it, and the comparison of
        // the whole log would fail in every case.
        veiculo(c.id, "AAA0001");
        if (caso.semValores)
            executa("UPDATE VELTA_FIS.CTE SET BASE_ICMS = NULL, ALIQUOTA_ICMS = NULL, VALOR_ICMS = NULL "
                    "WHERE ID_CTE = :1",
                    {Variant(c.id)});
        EDocCTe::TGeradorCTe gerador(tela, e, kConexao);
        EXPECT_EQ(gerador.validarTagsCTe("X", c.id), caso.falhas.empty());
        std::vector<std::pair<std::string, TX2::CorLog>> esperado;
        if (!caso.falhas.empty()) esperado.emplace_back("", TX2::corLogVermelha);
        for (const auto& m : caso.falhas) esperado.emplace_back(m, TX2::corLogVermelha);
        EXPECT_EQ(tela.log, esperado);
    }
}

// ---- Previous documents and multimodal ------------------------------------------------------

TEST_F(CTeTeste, PreviousDocumentsOfTheTripOrderAndTheEmitterByKey) {
    const int e = empresa("3.00");
    // Digits 7 to 20 of an access key are the emitter's CNPJ. In the trip order's key below, 35
    // 2403 11111111000191 57..., they are this entity's, which is how the emitter is found while
    // no role is given.
    const long long emissor = f.entidade({.nome = "TRANSPORTADORA ANTERIOR", .cpfCnpj = "11.111.111/0001-91"});
    auto c = f.cte({.empresa = e});
    // The CT-e's own keys give way to those of its trip order.
    f.linha("VELTA_FIS.CTE_DOCANTERIOR", {"ID_CTE_DOCANTERIOR", "ID_CTE", "CHAVE_ACESSO"},
            {Variant(++ids), Variant(c.id), Variant("35240399999999000191570010000000091000000099")});
    f.linha("VELTA_FIS.CTE_VIAGEM_PEDIDO", {"ID_CTE_VIAGEM_PEDIDO", "ID_CTE", "ID_VIAGEM_PEDIDO"},
            {Variant(++ids), Variant(c.id), Variant(77)});
    const std::string chave = "35240311111111000191570010000000011000000017";
    f.linha("VELTA_FIS.VIAGEM_PEDIDO_DOCANTERIOR", {"ID_VIAGEM_PEDIDO_DOCANTERIOR", "ID_VIAGEM_PEDIDO", "CHAVE_ACESSO"},
            {Variant(++ids), Variant(77), Variant(chave)});
    const auto cte = gera(c.id, e);
    // Without a role, the emitter is the entity whose CNPJ the first key carries.
    const Linhas esperado = {"incluiremiDocAnt", "CNPJ_371=11111111000191", "UF_374=SP",
                             "xNome_375=TRANSPORTADORA ANTERIOR", "incluiridDocAntEle", "chCTe_380=" + chave,
                             "salvaridDocAntEle", "salvaremiDocAnt"};
    auto i = std::find(cte.CTe.begin(), cte.CTe.end(), "incluiremiDocAnt");
    // Guards the range built on the next line, which would otherwise run past the end of the text.
    // It also covers a group that was not found: the distance is then 0 and the test stops here.
    ASSERT_GE(cte.CTe.end() - i, static_cast<long>(esperado.size()));
    EXPECT_EQ(Linhas(i, i + static_cast<long>(esperado.size())), esperado);
    // The CT-e's own key carries another CNPJ. A second emitter group would mean that it had been
    // sent beside the key of the trip order.
    EXPECT_EQ(contagem(cte.CTe, "incluiremiDocAnt"), 1);
    // The trip order's role names the emitter.
    executa("UPDATE VELTA_FIS.CTE_VIAGEM_PEDIDO SET EMISSOR_DOC_ANTERIOR_PAPEL = 3 WHERE ID_CTE = :1", {Variant(c.id)});
    // The same CT-e is built again, now with role 3, the recipient. The name is read from the
    // database because the recipient is the one the fixture supplied by default, and the role must
    // win over the CNPJ in the key.
    const auto outra = gera(c.id, e);
    const auto nome = valor("SELECT NOME FROM VELTA_VEN.ENTIDADE WHERE ID_ENTIDADE = "
                            "(SELECT ID_DESTINATARIO FROM VELTA_FIS.CTE WHERE ID_CTE = :1)",
                            {Variant(c.id)});
    EXPECT_EQ(contagem(outra.CTe, "xNome_375=" + nome.toString()), 1);
    EXPECT_EQ(contagem(outra.CTe, "xNome_375=TRANSPORTADORA ANTERIOR"), 0);
    (void)emissor;
}

// Substitution and annulment fields by layout; a complement or an annulment
// sends neither the transported documents nor cargo and billing.
TEST_F(CTeTeste, SubstitutionAndAnnulmentByLayout) {
    const std::string substituido = "35240212345678000195570010000003001000003001",
                      nfeRef = "35240212345678000195550010000009991000009991",
                      anulado = "35240212345678000195570010000002001000002001";
    // For a substitution the taker's tax status chooses the reference: a contributor (1) gives the
    // invoice in refNFe_454, a non-contributor (0) the annulment in refCTeAnu_465. The remaining
    // cases show the fields that exist only in some layouts, such as indAlteraToma_1412 in 4.00.
    struct Caso {
        const char* versao;
        int tipo;
        int contribuinte;
        std::vector<std::string> presentes;
        std::vector<std::string> ausentes;
    } casos[] = {
        {"3.00", 3, 1, {"chcte_452=" + substituido, "refNFe_454=" + nfeRef, "nfat_637=1"}, {"indAlteraToma_1412="}},
        {"4.00", 3, 1, {"chcte_452=" + substituido, "indAlteraToma_1412=1"}, {"refCTeAnu_465="}},
        {"2.00", 3, 0, {"refCTeAnu_465=" + anulado}, {"refNFe_454="}},
        {"3.00", 2, 1, {"chCTe_509=" + anulado, "dEmi_510=2024-02-10"}, {"chcte_452=", "nfat_637=", "incluirInfNFe"}},
        {"4.00", 2, 1, {}, {"chCTe_509=", "dEmi_510=", "vCarga_671=", "incluirInfNFe"}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.versao) + " tipo " + std::to_string(caso.tipo));
        // A company for each case also keeps the cases apart in the data: the update below finds
        // the substituted CT-e by number 90 and company, and must not reach the rows of the
        // earlier cases.
        const int e = empresa(caso.versao);
        // The substituted CT-e had another taker role.
        f.cte({.empresa = e, .versao = caso.versao, .numero = 90, .tomadorPapel = 3});
        executa("UPDATE VELTA_FIS.CTE SET CHAVE_ACESSO = :1 WHERE NUMERO_DOCUMENTO = 90 AND CODIGO_EMPRESA = :2",
                {Variant(substituido), Variant(e)});
        auto c = f.cte({.empresa = e, .versao = caso.versao, .tipo = caso.tipo, .numero = 1});
        // All the columns are filled whatever the type and layout, so a field missing from the
        // text was held back by the rules and not by an empty column. Parameter 4 is used twice
        // and gives the same key to both annulment columns.
        executa("UPDATE VELTA_FIS.CTE SET CHAVE_CTE_SUBSTITUIDO = :1, SUBST_REF_NFE = :2, "
                "SUBST_TOMADOR_CONTRIBUINTE = :3, SUBST_REF_CTE_ANULACAO = :4, CHAVE_CTE_ANULADO = :4, "
                "DATA_EMISSAO_ANULACAO = :5 WHERE ID_CTE = :6",
                {Variant(substituido), Variant(nfeRef), Variant(caso.contribuinte), Variant(anulado),
                 Variant::dateTime(core::encodeDate(2024, 2, 10)), Variant(c.id)});
        // Gives the annulments a transported document to leave out; without it the absence of
        // incluirInfNFe would prove nothing.
        documento(c.id, 55, nfeRef);
        const auto cte = gera(c.id, e);
        for (const auto& p : caso.presentes) EXPECT_EQ(contagem(cte.CTe, p), 1) << p;
        for (const auto& a : caso.ausentes) EXPECT_FALSE(comeca(cte.CTe, a)) << a;
    }
}

TEST_F(CTeTeste, MultimodalServiceSendsItsKeysAndNoDocuments) {
    const int e = empresa("3.00");
    auto c = f.cte({.empresa = e, .tipoServico = 4});
    documento(c.id, 55, "35240312345678000195550010000012341000012345");
    f.linha("VELTA_FIS.CTE_DOCANTERIOR", {"ID_CTE_DOCANTERIOR", "ID_CTE", "CHAVE_ACESSO"},
            {Variant(++ids), Variant(c.id), Variant("35240311111111000191570010000000011000000017")});
    // With a role the emitter of the previous documents can be determined, so the missing
    // incluiremiDocAnt below is due to the multimodal service and not to an unknown emitter.
    executa("UPDATE VELTA_FIS.CTE SET EMISSOR_DOC_ANTERIOR_PAPEL = 0 WHERE ID_CTE = :1", {Variant(c.id)});
    const auto cte = gera(c.id, e);
    EXPECT_EQ(contagem(cte.CTe, "incluirinfCTeMultimodal"), 1);
    EXPECT_EQ(contagem(cte.CTe, "chCTeMultimodal_1418=35240311111111000191570010000000011000000017"), 1);
    EXPECT_EQ(contagem(cte.CTe, "incluirInfNFe"), 0);
    EXPECT_EQ(contagem(cte.CTe, "incluiremiDocAnt"), 0);
}

// ---- Database failures ----------------------------------------------------------------------

// Breaks the schema under one group query: the build raises, every dataset is
// closed, nothing is stored and the record holds no text; the checks answer
// false with the failure in the log instead of raising.
class CTeFalhaTeste : public CTeTeste, public ::testing::WithParamInterface<const char*> {};

TEST_P(CTeFalhaTeste, FailingTagQueryLeavesEveryDatasetClosed) {
    const int e = empresa("3.00");
    auto c = f.cte({.empresa = e});
    veiculo(c.id, "ABC1D23");
    // The table goes only after the data is in, since the helpers insert into these same tables.
    // The damage ends with the test, because every test creates its own database file.
    executa(GetParam());
    EDocCTe::TGeradorCTe gerador(tela, e, kConexao);
    ClienteEDoc::TCTe cte;
    cte.id_cte = static_cast<int>(c.id);
    // Any standard exception will do, as the failure comes from the database layer and passes
    // through the builder unchanged in kind.
    EXPECT_THROW(gerador.gerarTX2CTe(cte), std::exception);
    for (const db::Query* q : gerador.datasets()) EXPECT_FALSE(q->active()) << q->name();
    // This matters most for the breaks at the end of the build: by then nearly the whole text has
    // been composed, and none of it may remain in the record, where it could be taken for a
    // complete document.
    EXPECT_TRUE(cte.CTe.empty());
    EXPECT_TRUE(valor("SELECT ARQUIVO_TX2 FROM VELTA_FIS.CTE WHERE ID_CTE = :1", {Variant(c.id)}).isNull());
}

// The tables are chosen by the point at which the build reaches them, so that different numbers of
// queries have already run when it fails. A new group query is best covered by adding its table
// here.
INSTANTIATE_TEST_SUITE_P(Quebras, CTeFalhaTeste,
                         ::testing::Values("DROP TABLE VELTA_FIS.CTE_DOCUMENTO",        // the first group
                                           "DROP TABLE VELTA_FIS.CTE_COMPLEMENTO",      // in the middle
                                           "DROP TABLE VELTA_FIS.CTE_MOTORISTA",        // the last group
                                           "DROP TABLE VELTA_VEN.ENTIDADE_EMAIL"));     // the e-mail line

TEST_F(CTeTeste, ChecksReportADatabaseFailureAndNeverRaise) {
    const int e = empresa("3.00");
    auto c = f.cte({.empresa = e});
    executa("DROP TABLE VELTA_FIS.CTE_VEICULO");
    EDocCTe::TGeradorCTe gerador(tela, e, kConexao);
    // Starts as true, the opposite of the expected answer, so the check after it can pass only if
    // the call really returned false.
    bool ok = true;
    EXPECT_NO_THROW(ok = gerador.validarTagsCTe("CT-e 5", c.id));
    EXPECT_FALSE(ok);
    // ASSERT, because the lines below index both entries and must not run on a shorter log.
    ASSERT_EQ(tela.log.size(), 2u);
    EXPECT_EQ(tela.log[0], std::make_pair(std::string(), TX2::corLogVermelha));
    // Only the start is compared; what follows is the database's own message, whose wording is not
    // for this test to fix.
    EXPECT_EQ(tela.log[1].first.rfind("ERRO CTE: CT-e 5. ", 0), 0u) << tela.log[1].first;
    for (const db::Query* q : gerador.datasets()) EXPECT_FALSE(q->active()) << q->name();
}

// ---- MDF-e -------------------------------------------------------------------------------

TEST_F(CTeTeste, MDFeListOfCTeByUnloadingMunicipality) {
    const int e = empresa("3.00");
    auto c = f.cte({.empresa = e});
    const long long curitiba = f.cidade("CURITIBA", "PR", 4106902);
    const long long outra = f.cidade("LONDRINA", "PR", 4113700);
    executa("INSERT INTO VELTA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA) VALUES (1, :1)", {Variant(e)});
    const std::string alheia = "41240399999999000191570010000000051000000051";
    // The first row has the CT-e's id and no key, so the key must come from the CT-e; the second
    // has only a key, of a CT-e that is not in the database. The third is unloaded in another
    // city, and the fourth is of another document type in the right city, so neither may appear.
    struct Doc {
        int tipo;
        long long cte;
        const char* chave;
        long long cidade;
    } docs[] = {{1, c.id, nullptr, curitiba}, {1, 0, alheia.c_str(), curitiba}, {1, 0, "OUTRA", outra},
                {2, 0, "NFE", curitiba}};
    for (const auto& d : docs)
        f.linha("VELTA_FIS.MDFE_DOCUMENTO",
                {"ID_MDFE_DOCUMENTO", "ID_MDFE", "TIPO_MODELO", "ID_CTE", "CHAVE_ACESSO", "ID_CIDADE_DESCARREGAMENTO"},
                {Variant(++ids), Variant(1), Variant(d.tipo), d.cte ? Variant(d.cte) : Variant(),
                 d.chave ? Variant(std::string(d.chave)) : Variant(), Variant(d.cidade)});
    EDocCTe::TGeradorCTe gerador(tela, e, kConexao);
    Linhas lista;
    // The municipality is given by its IBGE code, 4106902, whereas the documents hold the city's
    // id, so the query has to go through the city table.
    gerador.gerarTagsMDFeCTe(lista, 1, 4106902);
    EXPECT_EQ(lista, (Linhas{"incluirinfCTe", "chCTe_49=" + c.chaveAcesso, "salvarinfCTe", "incluirinfCTe",
                             "chCTe_49=" + alheia, "salvarinfCTe"}));
    EXPECT_FALSE(gerador.Q_TagsMDFeCTe.active());
}

} // namespace
