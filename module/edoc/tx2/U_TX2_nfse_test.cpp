// The RPS of a service note in both municipal layouts, against a suite
// database, compared with golden texts (testdata/rps_*.tx2). Setting
// VELTA_RPS_GRAVAR to a folder writes the texts there instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "db/database.h"
#include "edoc/tx2/U_TX2.h"
#include "edoc/testing/NotaServicoTeste.h"
#include "payables/Extenso.h"
#include "suitedb/packages/titulo_receber.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/fixture.h"

namespace {

// Handed to every call: a connection of the tests' own naming.
constexpr const char* kConexao = "Banco_TX2";

using core::Variant;
using EDocNFSe::testing::NotaServico;
using EDocNFSe::testing::Titulo;

// Gives each test a suite database of its own in a temporary folder, opened under kConexao. The
// code under test receives only that name, so banco has to be open before rps is called.
class RPSTeste : public ::testing::Test {
protected:
    RPSTeste() : fx(aberto()) { suitedb::packages::defineEscritaPorExtenso(&Pagar::ValorPorExtenso); }
    // Runs from the constructor's initializer list, when pasta, caminho and banco already exist.
    // The file is created before the connection opens, and afterConnect is set before open so that
    // the suite is attached on this very connection.
    db::Database& aberto() {
        suitedb::create(caminho);
        banco.setParams({"SERVER NAME=" + caminho, "USER NAME=TESTE"});
        banco.afterConnect = [](db::Database& d) { suitedb::attach(d.session(), suitedb::Settings{}); };
        banco.open();
        return banco;
    }
    // Takes back the writer set in the constructor, so it does not outlast the test.
    ~RPSTeste() override { suitedb::packages::defineEscritaPorExtenso(nullptr); }

    std::string rps(long long id, const std::string& cidade, std::function<void(std::vector<std::string>&)> imp = {}) {
        ClienteEDoc::TNFe nfe;
        nfe.id_nota = static_cast<int>(id);
        // A stale line, which would show up in the golden comparison if gerarRPSNFSe appended to
        // the old text instead of replacing it.
        nfe.NFe = {"sobra de outra nota"};
        TX2::gerarRPSNFSe(nfe, cidade, kConexao, imp);
        return TX2::TextoTX2(nfe.NFe);
    }
    // Reads the stored text straight from the note's row, apart from the object that gerarRPSNFSe
    // filled.
    std::string guardado(long long id) {
        return banco.session()
            .selectValue("SELECT ARQUIVO_TX2 FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {Variant(id)})
            .toString();
    }
    void confere(const std::string& texto, const std::string& nome) {
        const std::string arquivo = std::string(VELTA_RPS_TESTDATA) + "/" + nome;
        // In this mode the function returns before comparing, so the test says nothing about the
        // golden text while the variable is set.
        if (const char* gravar = std::getenv("VELTA_RPS_GRAVAR")) {
            std::ofstream(std::string(gravar) + "/" + nome, std::ios::binary) << texto;
            return;
        }
        // Binary on both reading and writing, so the CRLF line ends are compared byte for byte on
        // each platform.
        std::ifstream in(arquivo, std::ios::binary);
        ASSERT_TRUE(in) << arquivo;
        std::stringstream ss;
        ss << in.rdbuf();
        EXPECT_EQ(texto, ss.str()) << nome;
    }

    // The declaration order is the construction order and must stay: caminho needs pasta, aberto()
    // needs caminho and banco, and fx needs the open database. Destruction runs backwards, so the
    // folder goes last.
    suitedb::testing::TempDir pasta;
    std::string caminho = pasta.file("suite.db");
    db::Database banco{kConexao};
    suitedb::testing::Fixture fx;
};

// The titles add up to 1000.50 and have distinct due dates, so both the total and the order of the
// invoice blocks show in the text.
const std::vector<Titulo> kTresTitulos = {{"2001/1", 400, core::encodeDate(2024, 4, 15)},
                                          {"2001/2", 300, core::encodeDate(2024, 5, 15)},
                                          {"2001/3", 300.5, core::encodeDate(2024, 6, 15)}};

// One row of the layout test. With tresTitulos false, the note keeps the default titles of
// NotaServico.
struct CasoRPS {
    const char* nome;
    const char* cidade;
    bool homologacao;
    bool tresTitulos;
    const char* arquivo;
};

class RPSLayouts : public RPSTeste, public ::testing::WithParamInterface<CasoRPS> {};

TEST_P(RPSLayouts, TextoComoOGuardado) {
    const CasoRPS& c = GetParam();
    NotaServico n{.cidade = c.cidade, .numero = 123};
    // 2 x 0.25 gives the 0.50 used as both tax bases. The quantity is written 2.0 and the rate
    // 5.0, by the mask with one to four decimals. Only the BIRIGUI layout writes natureza.
    n.servicos.push_back({.descricao = "TREINAMENTO", .quantidade = 2, .valorUnitario = 0.25, .basePis = 0.5,
                          .baseCofins = 0.5, .aliquotaIss = 5, .natureza = "2"});
    if (c.tresTitulos) n.titulos = kTresTitulos;
    const auto nota = EDocNFSe::testing::notaServico(fx, n);
    // Environment 2 makes the query replace the provider's municipal registration with 555555; 1
    // keeps the company's own.
    banco.execute("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, IDENTIFICACAO_AMBIENTE_NFE) VALUES (:1, :2)",
                  {Variant(nota.empresa), Variant(c.homologacao ? 2 : 1)});
    banco.execute("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                  "SELECT VELTA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, ID_ENTIDADE_DEST, 'FA', 'tomador@cliente.test' "
                  "FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                  {Variant(nota.id)});
    // The callback's line fixes in the golden text the place where the printer line is inserted.
    const std::string texto = rps(nota.id, c.cidade, [](std::vector<std::string>& l) { l.push_back("IMPRESSORA=PDF"); });
    confere(texto, c.arquivo);
    EXPECT_EQ(guardado(nota.id), texto);
}

// The four cases pair each layout with one and three titles and with both environments, though not
// in all eight combinations. The names must be alphanumeric, as GoogleTest requires for parameter
// names.
INSTANTIATE_TEST_SUITE_P(
    Casos, RPSLayouts,
    ::testing::Values(CasoRPS{"PadraoUmTituloProducao", "SAO PAULO", false, false, "rps_padrao_um_titulo.tx2"},
                      CasoRPS{"PadraoTresTitulosHomologacao", "SAO PAULO", true, true, "rps_padrao_tres_titulos.tx2"},
                      CasoRPS{"BiriguiUmTituloHomologacao", "BIRIGUI", true, false, "rps_birigui_um_titulo.tx2"},
                      CasoRPS{"BiriguiTresTitulosProducao", "BIRIGUI", false, true, "rps_birigui_tres_titulos.tx2"}),
    [](const ::testing::TestParamInfo<CasoRPS>& i) { return std::string(i.param.nome); });

TEST_F(RPSTeste, SemTituloODadoDeImpressaoEUmBrancoNoPadraoENadaEmBirigui) {
    const auto padrao = EDocNFSe::testing::notaServico(fx, {.titulos = {}});
    EXPECT_FALSE(TX2::dadosImpressaoNFSe(static_cast<int>(padrao.id), kConexao).has_value());
    // The blank bound for the missing print data is gone from the line, which starts directly with
    // the separator.
    EXPECT_NE(rps(padrao.id, "SAO PAULO").find("\r\ndadosimpressao=|Observacao=SERVICO PRESTADO NO MES\r\n"),
              std::string::npos);
    const auto birigui = EDocNFSe::testing::notaServico(fx, {.cidade = "BIRIGUI", .titulos = {}});
    const std::string t = rps(birigui.id, "BIRIGUI");
    EXPECT_EQ(t.find("DADOSIMPRESSAO"), std::string::npos) << t;
    EXPECT_EQ(t.find("INCLUIRFATURA"), std::string::npos) << t;
}

TEST_F(RPSTeste, CidadeEscritaEmMinusculasTomaOLayoutDeBirigui) {
    // The layout follows the same reading of the city as the tag queries:
    // a company of "Birigui" gets its fields, not an empty RPS.
    const auto nota = EDocNFSe::testing::notaServico(fx, {.cidade = "Birigui "});
    const std::string t = rps(nota.id, "Birigui ");
    // A Numerort line proves that the query's own city filter accepted the note, and not just that
    // the C++ side chose the layout.
    EXPECT_NE(t.find("\r\nNumerort="), std::string::npos) << t;
    EXPECT_NE(t.find("\r\nINCLUIRSERVICO\r\n"), std::string::npos) << t;
}

TEST_F(RPSTeste, ValorDaObservacaoNaoAbreLinhaNova) {
    // The observation holds both a CRLF and a lone LF, each followed by text that would read as a
    // command or tag if it began a line.
    const auto nota = EDocNFSe::testing::notaServico(fx, {.observacoes = "LINHA 1\r\nINCLUIRRPS\nNumeroRps=999"});
    const std::string t = rps(nota.id, "SAO PAULO");
    EXPECT_EQ(t.find("\r\nNumeroRps=999"), std::string::npos) << t;
    // The real INCLUIRRPS is the first line and has no CRLF before it, so a match here could only
    // come from the observation.
    EXPECT_EQ(t.find("\r\nINCLUIRRPS\r\n"), std::string::npos) << t;
}

} // namespace
