#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/errors.h"
#include "suitedb/demo/dados.h"
#include "suitedb/demo/generator.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"

namespace {

using db::sqlite::Session;
using suitedb::testing::TempDir;
namespace demo = suitedb::demo;

demo::Opcoes opcoes(std::uint64_t seed) {
    demo::Opcoes o;
    o.tamanho = demo::tamanhoPorNome("small");
    o.semente = seed;
    o.senhaUsuarios = "senhaDemoTeste";
    o.iteracoesSenha = suitedb::testing::kTestIterations;
    return o;
}

std::string dump(const std::string& path) {
    Session s = suitedb::openOwner(path, {});
    std::string out;
    for (const char* sql : {"SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, CIDADE FROM VELTA_FIS.EMPRESA ORDER BY 1",
                            "SELECT ID_ENTIDADE, NOME, CPF_CNPJ, UF FROM VELTA_VEN.ENTIDADE ORDER BY 1",
                            "SELECT CODIGO_MATERIAL, DESCRICAO, CODIGO_UNIDADE_MEDIDA FROM VELTA_MAT.MATERIAL ORDER BY 1",
                            "SELECT USERNAME, PROGRAMA, NO_INSERT, NO_UPDATE, NO_DELETE FROM VELTA.PERMISSAO_PROGRAMA ORDER BY 1, 2"})
        for (const auto& row : s.query(sql).rows) {
            for (const auto& v : row) out += v.toString() + "|";
            out += "\n";
        }
    return out;
}

bool cnpjValido(const std::string& d) {
    auto dv = [&](int n, std::vector<int> w) {
        int sum = 0;
        for (int i = 0; i < n; ++i) sum += (d[static_cast<std::size_t>(i)] - '0') * w[static_cast<std::size_t>(i)];
        int r = sum % 11;
        return r < 2 ? 0 : 11 - r;
    };
    return d.size() == 14 && dv(12, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) == d[12] - '0' &&
           dv(13, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) == d[13] - '0';
}

TEST(DemoGenerator, BuildsAConsistentSmallDatabase) {
    TempDir dir;
    std::string path = dir.file("demo.db");
    auto c = demo::criarDemo(path, opcoes(7));
    auto t = demo::tamanhoPorNome("small");
    EXPECT_EQ(c.empresas.size(), static_cast<std::size_t>(t.gruposEmpresa * (t.filiaisPorGrupo + 1)));
    EXPECT_EQ(c.fornecedores.size(), static_cast<std::size_t>(t.fornecedores));

    Session s = suitedb::openOwner(path, {});
    auto count = [&](const char* sql) { return s.selectValue(sql).toInt(); };
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_FIS.FILIAL"), t.gruposEmpresa * t.filiaisPorGrupo);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_FIS.EMPRESA WHERE LOGOTIPO IS NULL"), 0);
    auto logo = s.selectValue("SELECT LOGOTIPO FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toBytes();
    ASSERT_GT(logo.size(), 54u);
    EXPECT_EQ(logo[0], 'B');
    EXPECT_EQ(logo[1], 'M');
    // Every supplier, customer, carrier and user points at an entity.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_MAT.FORNECEDOR F LEFT JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE "
                    "WHERE E.ID_ENTIDADE IS NULL"),
              0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_FIN.CLIENTE C LEFT JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = C.ID_ENTIDADE "
                    "WHERE E.ID_ENTIDADE IS NULL"),
              0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA_RH.FUNCIONARIO F LEFT JOIN VELTA.USUARIO_BANCO U ON U.USERNAME = F.USERNAME "
                    "WHERE U.USERNAME IS NULL"),
              0);
    for (const auto& r : s.query("SELECT CGC FROM VELTA_FIS.EMPRESA").rows)
        EXPECT_TRUE(cnpjValido(s.selectValue("SELECT VELTA.SO_NUMERO(:1) FROM DUAL", {r[0]}).toString())) << r[0].toString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM VELTA.CONFIG_VELTA"), 1);
    EXPECT_GT(count("SELECT COUNT(*) FROM VELTA_FIS.SITUACAO_TRIBUTARIA"), 0);

    // The demo users log on with the demo password and see their companies.
    suitedb::Settings settings;
    settings.rolePassword = "papelDemo";
    Session demoUser = suitedb::connect(path, "DEMO", "senhaDemoTeste", settings);
    EXPECT_EQ(demoUser.selectValue("SELECT COUNT(*) FROM VELTA.EMPRESAS_PERMITIDAS").toInt(),
              static_cast<int>(c.empresas.size()));
    EXPECT_NO_THROW(demoUser.execute("SET ROLE VELTA_USER IDENTIFIED BY papelDemo"));
    for (const auto& u : c.usuarios) EXPECT_NO_THROW(suitedb::connect(path, u, "senhaDemoTeste", {})) << u;
}

TEST(DemoGenerator, TheSameSeedGivesTheSameDataAndAnotherSeedOther) {
    TempDir dir;
    demo::criarDemo(dir.file("a.db"), opcoes(42));
    demo::criarDemo(dir.file("b.db"), opcoes(42));
    demo::criarDemo(dir.file("c.db"), opcoes(43));
    EXPECT_EQ(dump(dir.file("a.db")), dump(dir.file("b.db")));
    EXPECT_NE(dump(dir.file("a.db")), dump(dir.file("c.db")));
}

TEST(DemoGenerator, RefusesANonEmptyDatabaseAndAMissingPassword) {
    TempDir dir;
    std::string path = dir.file("demo.db");
    demo::criarDemo(path, opcoes(1));
    Session s = suitedb::openOwner(path, {});
    EXPECT_THROW(demo::gerar(s, opcoes(1)), core::Exception);
    auto o = opcoes(1);
    o.senhaUsuarios.clear();
    EXPECT_THROW(demo::criarDemo(dir.file("outro.db"), o), core::Exception);
    EXPECT_FALSE(std::filesystem::exists(dir.file("outro.db")));
}

TEST(DemoGenerator, SizesByNameOrCount) {
    EXPECT_LT(demo::tamanhoPorNome("small").fornecedores, demo::tamanhoPorNome("medium").fornecedores);
    EXPECT_LT(demo::tamanhoPorNome("medium").fornecedores, demo::tamanhoPorNome("Large").fornecedores);
    EXPECT_EQ(demo::tamanhoPorNome("250").fornecedores, 250);
    for (const char* bad : {"", "huge", "-3", "0", "12abc", "99999999999"})
        EXPECT_THROW(demo::tamanhoPorNome(bad), core::Exception) << bad;
}

TEST(DemoData, DocumentsCarryValidCheckDigits) {
    demo::Random r(5);
    for (int i = 0; i < 200; ++i) {
        std::string cnpj = demo::cnpjDigitos(r, 1 + i % 4);
        EXPECT_TRUE(cnpjValido(cnpj)) << cnpj;
        EXPECT_TRUE(cnpjValido(demo::cnpjComFilial(cnpj, 7)));
        EXPECT_EQ(demo::cnpjComFilial(cnpj, 7).substr(0, 12), cnpj.substr(0, 8) + "0007");
    }
    EXPECT_EQ(demo::mascaraCnpj("11222333000181"), "11.222.333/0001-81");
    EXPECT_TRUE(cnpjValido("11222333000181"));
    EXPECT_EQ(demo::mascaraCpf("52998224725"), "529.982.247-25");
    auto cpfValido = [](const std::string& d) {
        auto dv = [&](int n) {
            int sum = 0;
            for (int i = 0; i < n; ++i) sum += (d[static_cast<std::size_t>(i)] - '0') * (n + 1 - i);
            int r = sum % 11;
            return r < 2 ? 0 : 11 - r;
        };
        return d.size() == 11 && dv(9) == d[9] - '0' && dv(10) == d[10] - '0';
    };
    EXPECT_TRUE(cpfValido("52998224725"));
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(cpfValido(demo::cpfDigitos(r)));
    demo::Random a(9), b(9);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(demo::cpfDigitos(a), demo::cpfDigitos(b));
}

} // namespace

namespace {

TEST(DemoCompleto, UmaExecucaoInterrompidaNaoImpedeANovaENadaSobrescreve) {
    TempDir dir;
    const std::string path = dir.file("demo.db");
    // What a run killed halfway leaves: a partial file and its journal.
    for (const char* sufixo : {".part", ".part-wal"}) {
        std::ofstream lixo(path + sufixo);
        lixo << "metade de um banco";
    }
    const auto c = demo::criarDemoCompleto(path, opcoes(7));
    EXPECT_FALSE(c.empresas.empty());
    EXPECT_TRUE(std::filesystem::exists(path));
    for (const char* sufixo : {".part", ".part-wal", ".part-shm"})
        EXPECT_FALSE(std::filesystem::exists(path + sufixo)) << sufixo;
    EXPECT_EQ(dump(path), [&] {
        const std::string outro = dir.file("outro.db");
        demo::criarDemoCompleto(outro, opcoes(7));
        return dump(outro);
    }());
    // An existing database is refused and left as it is.
    const auto antes = std::filesystem::file_size(path);
    EXPECT_THROW(demo::criarDemoCompleto(path, opcoes(8)), core::Exception);
    EXPECT_EQ(std::filesystem::file_size(path), antes);
    // A run that fails leaves nothing at the path.
    demo::Opcoes semSenha = opcoes(9);
    semSenha.senhaUsuarios.clear();
    EXPECT_THROW(demo::criarDemoCompleto(dir.file("falhou.db"), semSenha), core::Exception);
    EXPECT_FALSE(std::filesystem::exists(dir.file("falhou.db")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("falhou.db.part")));
}

} // namespace
