// The data module in the test program itself: its own connection, the role
// statement, the grid localizer and the styles.
#include "U_DataModule_Library.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "routines/Funcoes.h"
#include "suitedb/connector.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/users.h"
#include "ui/application.h"

namespace {

// Sets an environment variable for one test and puts the old value back.
class Ambiente {
public:
    // A null valor removes the variable for the test. valor is used only in this constructor, so a
    // temporary's c_str() is enough.
    Ambiente(const char* nome, const char* valor) : nome_(nome) {
        // The old value is copied because setenv may invalidate the pointer getenv returned;
        // tinha_ tells a variable that was empty from one that was not set.
        if (const char* v = std::getenv(nome)) antigo_ = v, tinha_ = true;
        if (valor) ::setenv(nome, valor, 1);
        else ::unsetenv(nome);
    }
    ~Ambiente() {
        if (tinha_) ::setenv(nome_, antigo_.c_str(), 1);
        else ::unsetenv(nome_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* nome_;
    std::string antigo_;
    bool tinha_ = false;
};

TEST(DataModuleLibrary, SetRoleStatementKeepsThePasswordAToken) {
    // A plain word stays bare, while a space, a semicolon or a leading digit brings the quoted
    // form.
    EXPECT_EQ(ComandoSetRole("Segredo_1"), "SET ROLE VELTA_USER IDENTIFIED BY Segredo_1");
    EXPECT_EQ(ComandoSetRole("com espaço; DROP"), "SET ROLE VELTA_USER IDENTIFIED BY \"com espaço; DROP\"");
    EXPECT_EQ(ComandoSetRole("1abc"), "SET ROLE VELTA_USER IDENTIFIED BY \"1abc\"");
    for (const char* ruim : {"a\"b", "linha\nnova", ""}) {
        try {
            ComandoSetRole(ruim);
            ADD_FAILURE() << "accepted";
        } catch (const core::Exception& e) {
            // An empty search text is found at position 0 of every string, so the check makes
            // sense only for a non-empty password.
            if (*ruim) {
                EXPECT_EQ(std::string(e.what()).find(ruim), std::string::npos);
            }
        }
    }
}

// Database1 opening a connection of its own through the stand-in's connector:
// the user's password is checked, the packages are installed and the role,
// NLS and company steps run against them.
class ConexaoPropria : public ::testing::Test {
protected:
    void SetUp() override {
        suitedb::create(caminho);
        {
            // The owner's session lives in its own block, so it is closed before the module
            // connects to the same file.
            db::sqlite::Session dono = suitedb::openOwner(caminho, {});
            suitedb::createUser(dono, "ANA", kSenhaConexao, true, suitedb::testing::kTestIterations);
        }
        servidor(kSenha);
        dm = ui::make<TDataModule_Library>(&ui::application());
    }
    void TearDown() override {
        // The module goes first, because its destructor still closes Database1; only then is the
        // connector withdrawn.
        dm->free();
        db::Database::setConnector(nullptr);
    }

    // Installs the stand-in as the database server, expecting this role password.
    static void servidor(const std::string& senhaPapel) {
        db::Database::setConnector(suitedb::connector(suitedb::testing::withRolePassword(senhaPapel)));
    }

    void parametros(std::vector<std::string> extra) {
        std::vector<std::string> p = TDataModule_Library::ParametrosProjeto();
        // The designed company is removed so that each test can add its own "DEFAULT COMPANY"
        // without leaving two entries under one name.
        p.erase(std::remove(p.begin(), p.end(), "DEFAULT COMPANY=1"), p.end());
        p.push_back("SERVER NAME=" + caminho);
        // Lower case on purpose of the check on state().user: the account was created as "ANA" and
        // the session reports it that way.
        p.push_back("USER NAME=ana");
        p.push_back(std::string("PASSWORD=") + kSenhaConexao);
        for (auto& e : extra) p.push_back(e);
        dm->Database1->setParams(p);
    }

    // Neither the text nor the detail of an error shows any of the secrets.
    void semSegredos(const core::Exception& e, const std::vector<std::string>& segredos) {
        std::string detalhe;
        // Only a DatabaseError has a detail; for other exceptions detalhe stays empty and just the
        // message is really checked.
        if (auto* d = dynamic_cast<const core::DatabaseError*>(&e)) detalhe = d->detail();
        for (const auto& s : segredos) {
            EXPECT_EQ(std::string(e.what()).find(s), std::string::npos) << e.what();
            EXPECT_EQ(detalhe.find(s), std::string::npos) << detalhe;
        }
    }

    static constexpr const char* kSenha = "Papel_Teste9";
    static constexpr const char* kSenhaConexao = "SenhaDaConexao";
    // pasta must stay declared above caminho, since members are initialised in declaration order
    // and caminho is built from it.
    suitedb::testing::TempDir pasta;
    std::string caminho = pasta.file("suite.db");
    TDataModule_Library* dm = nullptr;
};

TEST_F(ConexaoPropria, EnablesTheRoleSetsNlsAndTheCompany) {
    Ambiente senha("VELTA_NOTASENTRADA_ROLE_PASSWORD", kSenha);
    parametros({"DEFAULT COMPANY=7"});
    // open() fires afterConnect, so the role, the national settings and company 7 are all in place
    // when it returns.
    dm->Database1->open();
    EXPECT_FALSE(dm->Database1->adopted());
    db::sqlite::Session& s = dm->Database1->session();
    EXPECT_EQ(s.state().user, "ANA");
    EXPECT_EQ(s.state().role, "VELTA_USER");
    EXPECT_EQ(s.selectValue("SELECT VELTA.PKG_VELTA.GET_EMPRESA FROM DUAL").toInt(), 7);
    // Oracle reads the first character as the decimal mark and the second as the group separator,
    // so this is the comma-decimal form.
    EXPECT_EQ(s.state().nlsValue("NLS_NUMERIC_CHARACTERS"), ",.");
    // Changes the company on the live session from 7 to 3, without reconnecting.
    dm->SetEmpresa(3);
    EXPECT_EQ(s.selectValue("SELECT VELTA.PKG_VELTA.GET_EMPRESA FROM DUAL").toInt(), 3);
}

TEST_F(ConexaoPropria, CompanyDefaultsTo1) {
    Ambiente senha("VELTA_NOTASENTRADA_ROLE_PASSWORD", kSenha);
    // "abc" cannot be converted to a number, so the step falls back to 1.0 and the connection
    // still succeeds.
    parametros({"DEFAULT COMPANY=abc"});
    dm->Database1->open();
    EXPECT_EQ(dm->Database1->session().selectValue("SELECT VELTA.PKG_VELTA.GET_EMPRESA FROM DUAL").toInt(), 1);
}

TEST_F(ConexaoPropria, AWrongRolePasswordFailsWithoutShowingIt) {
    Ambiente senha("VELTA_NOTASENTRADA_ROLE_PASSWORD", "Errada_123");
    parametros({});
    try {
        dm->Database1->open();
        FAIL() << "connected";
    } catch (const core::DatabaseError& e) {
        // 1979 is Oracle's code for a missing or invalid role password. Seeing it here shows that
        // executa's rethrow keeps the code while the texts are filtered.
        EXPECT_EQ(e.code(), 1979);
        semSegredos(e, {"Errada_123", kSenha, kSenhaConexao});
    }
    // The user's own login was good; the exception from afterConnect is what leaves the connection
    // closed.
    EXPECT_FALSE(dm->Database1->connected());
}

TEST_F(ConexaoPropria, AWrongUserPasswordIsRefusedBeforeAnyStep) {
    Ambiente senha("VELTA_NOTASENTRADA_ROLE_PASSWORD", kSenha);
    parametros({});
    dm->Database1->setParamValue("PASSWORD", "Outra_Senha4");
    bool passos = false;
    // Replaces the module's own hook, so passos turns true if anything at all would have run after
    // the login.
    dm->Database1->afterConnect = [&](db::Database&) { passos = true; };
    try {
        dm->Database1->open();
        FAIL() << "connected";
    } catch (const core::DatabaseError& e) {
        // 1017 is Oracle's code for an invalid user name or password, which sets this failure
        // apart from the role's 1979.
        EXPECT_EQ(e.code(), 1017);
        semSegredos(e, {"Outra_Senha4", kSenha});
    }
    EXPECT_FALSE(passos);
    EXPECT_FALSE(dm->Database1->connected());
}

TEST_F(ConexaoPropria, AQuotedRolePasswordReachesTheDatabaseWhole) {
    Ambiente senha("VELTA_NOTASENTRADA_ROLE_PASSWORD", "senha com espaço");
    // Replaces the connector that SetUp installed with kSenha; it has to happen before open(). The
    // spaces force the quoted form of the statement, and the role is enabled only if the whole
    // password arrives.
    servidor("senha com espaço");
    parametros({});
    dm->Database1->open();
    EXPECT_EQ(dm->Database1->session().state().role, "VELTA_USER");
}

TEST_F(ConexaoPropria, WithoutARolePasswordTheConnectionIsRefused) {
    Ambiente senha("VELTA_NOTASENTRADA_ROLE_PASSWORD", nullptr);
    // Both sources have to be shut off: with only the variable removed, a configuration file on
    // the machine running the test could still supply a password.
    Ambiente arquivo("VELTA_NOTASENTRADA_CONFIG", (pasta.path() / "nao-existe.conf").c_str());
    parametros({});
    EXPECT_THROW(dm->Database1->open(), core::Exception);
    EXPECT_FALSE(dm->Database1->connected());
}

TEST_F(ConexaoPropria, AdoptingASessionRunsNoConnectionSteps) {
    db::sqlite::Session host(caminho);
    suitedb::attach(host, suitedb::Settings{});
    dm->Database1->adopt(host.handle());
    EXPECT_EQ(host.state().role, "");
    // A null company shows that SET_EMPRESA did not run: the adopted session is left as its host
    // prepared it.
    EXPECT_TRUE(host.selectValue("SELECT VELTA.PKG_VELTA.GET_EMPRESA FROM DUAL").isNull());
    // host is a local of this test, while the module is freed later in TearDown, so the module
    // must let go of the handle here.
    dm->Database1->close();
}

TEST(ConfiguracaoModulo, TheRolePasswordFileMustBeTheUsersAlone) {
    suitedb::testing::TempDir pasta;
    const std::string arquivo = pasta.file("notasentrada.conf");
    {
        // The block closes the stream, so the text is on disk before the file is read.
        std::ofstream out(arquivo);
        out << "# módulo\nrole_password = Segredo_2\n";
    }
    ::chmod(arquivo.c_str(), 0600);
    EXPECT_EQ(Funcoes::SenhaPapelDoArquivo(arquivo), std::optional<std::string>("Segredo_2"));
    {
        // With the variable gone, SenhaPapelAplicacao has to take the password from the file named
        // by the second variable.
        Ambiente senha("VELTA_NOTASENTRADA_ROLE_PASSWORD", nullptr);
        Ambiente conf("VELTA_NOTASENTRADA_CONFIG", arquivo.c_str());
        EXPECT_EQ(Funcoes::SenhaPapelAplicacao(), std::optional<std::string>("Segredo_2"));
    }
    ::chmod(arquivo.c_str(), 0644);
    // The same file that was accepted with mode 0600 is refused with 0644, and the refusal must
    // not show the password it holds.
    try {
        Funcoes::SenhaPapelDoArquivo(arquivo);
        ADD_FAILURE() << "a file others can read was accepted";
    } catch (const core::Exception& e) {
        EXPECT_EQ(std::string(e.what()).find("Segredo_2"), std::string::npos);
    }
    // A file that does not exist is no error: the result is empty, which Database1AfterConnect
    // later turns into its own exception.
    EXPECT_EQ(Funcoes::SenhaPapelDoArquivo(pasta.file("outro.conf")), std::nullopt);
}

TEST(DataModuleLibrary, DesignedObjects) {
    auto* dm = ui::make<TDataModule_Library>(&ui::application());
    EXPECT_EQ(dm->Database1->databaseName(), "Data_Base");
    EXPECT_EQ(dm->Database1->driverName(), "ORACLE");
    EXPECT_FALSE(dm->Database1->loginPrompt());
    EXPECT_EQ(dm->Database1->paramValue("DEFAULT COMPANY"), "1");
    EXPECT_EQ(dm->Database1->params().size(), 17u);
    // The connection was named "Data_Base"; finding it as "DATA_BASE" shows that the lookup
    // ignores case.
    EXPECT_EQ(db::Database::find("DATA_BASE"), dm->Database1.get());
    EXPECT_EQ(dm->siLangDispatcher_Main->numOfLanguages(), 3);
    EXPECT_EQ(dm->siLangDispatcher_Main->activeLanguage(), 1);
    EXPECT_EQ(Funcoes::DispatcherIdiomas(), dm->siLangDispatcher_Main);
    EXPECT_EQ(dm->imageListVeiculos->width(), 256);
    EXPECT_EQ(dm->ImageListCheckListVeiculos->height(), 150);
    EXPECT_EQ(dm->ImageListPneus->width(), 48);
    EXPECT_EQ(dm->ImageListPneus->height(), 70);

    EXPECT_EQ(dm->Main_StyleRepository->styles().size(), 23u);
    ASSERT_NE(dm->Default, nullptr);
    ASSERT_NE(dm->Default2, nullptr);
    EXPECT_EQ(dm->Default->name(), "Default");
    EXPECT_EQ(dm->Default2->name(), "Default2");
    EXPECT_EQ(dm->Default->caption(), "Windows Standard");
    EXPECT_FALSE(dm->cxLocalizer->Active());
    dm->free();
    // Freeing the module must take its name out of the connection registry and its dispatcher out
    // of Funcoes, or both would point at a dead object.
    EXPECT_EQ(db::Database::find("Data_Base"), nullptr);
    EXPECT_EQ(Funcoes::DispatcherIdiomas(), nullptr);
}

TEST(DataModuleLibrary, LoadsTheGridTextsBesideTheProgram) {
    suitedb::testing::TempDir pasta;
    {
        std::ofstream out(pasta.file("traducaodevexpress.ini"));
        // Covers a comment line, two sections and spaces around '=': "Filter = Filtro" must be
        // stored as "Filter" and "Filtro". Both languages define Filter, so the text returned
        // tells which one is active.
        out << "; textos da grade\n[Portuguese]\nGroupByBox=Arraste um cabeçalho aqui\nFilter = Filtro\n"
               "[English]\nFilter=Filter\n";
    }
    ui::Application& app = ui::application();
    const std::string antes = app.exeName();
    // DataModuleCreate looks beside the host program while the module is being made, so the name
    // is changed just for that call and then put back for the other tests.
    app.setExeName(pasta.file("host"));
    auto* dm = ui::make<TDataModule_Library>(&app);
    app.setExeName(antes);
    EXPECT_TRUE(dm->cxLocalizer->Active());
    EXPECT_EQ(dm->cxLocalizer->LanguageIndex(), 1);
    EXPECT_EQ(dm->cxLocalizer->LanguageCount(), 2);
    // Index 1 is the first section, Portuguese; index 2 would give "Filter".
    EXPECT_EQ(dm->cxLocalizer->Text("Filter"), "Filtro");
    EXPECT_EQ(dm->cxLocalizer->Text("GroupByBox"), "Arraste um cabeçalho aqui");
    EXPECT_EQ(dm->cxLocalizer->Text("Nada", "padrão"), "padrão");
    dm->free();
}

} // namespace
