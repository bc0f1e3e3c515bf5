// The host program: its options and password setting, and the program itself
// run as a separate process on a fresh demo database.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "configuracao.h"
#include "core/errors.h"
#include "db/sqlite/session.h"
#include "suitedb/test_support.h"

// POSIX has no header for this name, so the program declares it; roda copies the variables out of
// it and criaBancoSuite hands it on whole.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// One command line and what it must give. When aceita is false the other fields stay empty and are
// not compared.
struct CasoOpcoes {
    std::vector<std::string> argumentos;
    bool aceita;
    std::string banco, usuario, imagem, modulo;
    bool ajuda;
};

TEST(HostOpcoes, LinhaDeComando) {
    // An option that needs a value is refused both when the value is missing ("--db" as the last
    // word) and when it is empty. A password is refused in both spellings, as two words and joined
    // with "=".
    const CasoOpcoes casos[] = {
        {{}, true, "", "", "", "", false},
        {{"--db", "a.db", "--user", "ana"}, true, "a.db", "ana", "", "", false},
        {{"--screenshot", "x.png"}, true, "", "", "x.png", "", false},
        {{"--module", "m.so", "--help"}, true, "", "", "", "m.so", true},
        {{"--db"}, false, "", "", "", "", false},
        {{"--db", ""}, false, "", "", "", "", false},
        {{"--password", "segredo"}, false, "", "", "", "", false},
        {{"--password=segredo"}, false, "", "", "", "", false},
        {{"--outra"}, false, "", "", "", "", false},
    };
    for (const CasoOpcoes& c : casos) {
        std::string rotulo;
        // The joined arguments name the row in a failure, since the rows carry no name of their
        // own.
        for (const auto& a : c.argumentos) rotulo += a + " ";
        SCOPED_TRACE(rotulo);
        if (!c.aceita) {
            // The message itself is checked, so the exception is caught by hand; EXPECT_THROW
            // would only confirm its type.
            try {
                host::LeOpcoes(c.argumentos);
                ADD_FAILURE() << "aceitou";
            } catch (const core::Exception& e) {
                // A refused password never shows in the error.
                EXPECT_EQ(std::string(e.what()).find("segredo"), std::string::npos);
            }
            continue;
        }
        const host::Opcoes o = host::LeOpcoes(c.argumentos);
        EXPECT_EQ(o.banco, c.banco);
        EXPECT_EQ(o.usuario, c.usuario);
        EXPECT_EQ(o.imagem, c.imagem);
        EXPECT_EQ(o.modulo, c.modulo);
        EXPECT_EQ(o.ajuda, c.ajuda);
    }
}

TEST(HostSenha, ArquivoSoDoUsuario) {
    suitedb::testing::TempDir pasta;
    const fs::path arquivo = pasta.file("host.conf");
    {
        // The inner block closes the stream, so the text has reached the file before anything
        // reads it.
        std::ofstream out(arquivo);
        // The comment line must be skipped and the blanks around the value dropped: "password =
        // s3nha " has to give "s3nha".
        out << "# host\npassword = s3nha \n";
    }
    ::chmod(arquivo.c_str(), 0644);
    // The content is the same in both readings, so the mode alone decides: 0644 lets others read
    // the password and is refused, 0600 is accepted.
    EXPECT_THROW(host::SenhaDoArquivo(arquivo), core::Exception);
    ::chmod(arquivo.c_str(), 0600);
    EXPECT_EQ(host::SenhaDoArquivo(arquivo), std::optional<std::string>("s3nha"));
    // A file that does not exist is no error; it gives an empty optional, which leaves other
    // sources of the password open.
    EXPECT_EQ(host::SenhaDoArquivo(pasta.file("nenhum.conf")), std::nullopt);
}

TEST(HostSenha, VariavelAntesDoArquivo) {
    suitedb::testing::TempDir pasta;
    const fs::path arquivo = pasta.file("host.conf");
    {
        std::ofstream out(arquivo);
        out << "password = do-arquivo\n";
    }
    ::chmod(arquivo.c_str(), 0600);
    ::setenv("VELTA_HOST_CONFIG", arquivo.c_str(), 1);
    ::unsetenv("VELTA_PASSWORD");
    // VELTA_PASSWORD was cleared first, because one inherited from the shell would win over the
    // file.
    EXPECT_EQ(host::SenhaConfigurada(), std::optional<std::string>("do-arquivo"));
    ::setenv("VELTA_PASSWORD", "da-variavel", 1);
    // The file is still in place and still named by VELTA_HOST_CONFIG, so this answer shows the
    // order of the two sources.
    EXPECT_EQ(host::SenhaConfigurada(), std::optional<std::string>("da-variavel"));
    ::unsetenv("VELTA_PASSWORD");
    ::unsetenv("VELTA_HOST_CONFIG");
}

// The demo user on the demo database goes in without a question; any other
// user or database is asked for a password as before.
TEST(HostSenha, EntradaSemPerguntaSoNoBancoDemo) {
    suitedb::testing::TempDir pasta;
    ::setenv("XDG_DATA_HOME", pasta.path().c_str(), 1);
    // Asked for after XDG_DATA_HOME points into the temporary folder, so that the path lies there
    // and not in the real home.
    const fs::path demo = host::BancoDemo();
    fs::create_directories(demo.parent_path());
    // Each temporary stream closes at the end of its statement. One byte is enough here, since the
    // cases turn on which file is named and whether it exists.
    std::ofstream(demo) << "x";
    std::ofstream(pasta.file("outro.db")) << "x";
    struct Caso {
        std::string banco, usuario;
        bool semPergunta;
    };
    // An empty banco stands for the demo database, and the same path written out counts as the
    // same. The user's name matches in either case of letters.
    const Caso casos[] = {{"", "DEMO", true},
                          {"", "demo", true},
                          {demo.string(), "DEMO", true},
                          {"", "ANA", false},
                          {pasta.file("outro.db"), "DEMO", false},
                          {pasta.file("nao-existe.db"), "DEMO", false}};
    for (const Caso& c : casos) {
        host::Opcoes o;
        o.banco = c.banco;
        EXPECT_EQ(host::EntradaDemo(o, c.usuario), c.semPergunta) << c.banco << " " << c.usuario;
    }
    ::unsetenv("XDG_DATA_HOME");

    ::setenv("VELTA_DEMO_PASSWORD", "outra-demo", 1);
    // The variable wins while it is set; without it the built-in default comes back.
    EXPECT_EQ(host::SenhaDemo(), "outra-demo");
    ::unsetenv("VELTA_DEMO_PASSWORD");
    EXPECT_EQ(host::SenhaDemo(), host::kSenhaDemoPadrao);
}

// ---------------------------------------------------------------- the program

struct Saida {
    // Stays -1 when the program could not be started, a value that none of the expected exit codes
    // matches.
    int codigo = -1;
    std::string out, err;
};

// Gives the bytes unchanged, so it serves for the PNG as well as for text. A file that cannot be
// opened reads as an empty string.
std::string leArquivo(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the program with an environment of the test's own (no terminal: the
// standard input is /dev/null and the session has no controlling terminal).
Saida roda(const std::vector<std::string>& argumentos, const std::map<std::string, std::string>& ambiente,
           const fs::path& pasta) {
    // args owns the text and argv only points into it. The vector must be complete before the
    // pointers are taken, since growing it would move the strings.
    std::vector<std::string> args{VELTA_HOST};
    args.insert(args.end(), argumentos.begin(), argumentos.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // A map keeps one value per name, so what the test sets later replaces what was inherited.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        // Only the first "=" separates: "A=b=c" gives the name A and the value "b=c".
        const auto eq = s.find('=');
        if (eq != std::string::npos) env[s.substr(0, eq)] = s.substr(eq + 1);
    }
    // Removed so that the developer's own password, configuration and screen cannot change a
    // result. This comes before the test's values are laid over, so a test can still put one of
    // them back.
    for (const char* fora : {"VELTA_PASSWORD", "VELTA_HOST_CONFIG", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.erase(fora);
    for (const auto& [k, v] : ambiente) env[k] = v;
    std::vector<std::string> linhas;
    for (const auto& [k, v] : env) linhas.push_back(k + "=" + v);
    // As with argv, linhas is filled completely before pointers into it are taken.
    std::vector<char*> envp;
    for (auto& l : linhas) envp.push_back(l.data());
    envp.push_back(nullptr);

    // The output goes to files, so the child cannot block on a full pipe while the test sits in
    // waitpid. O_TRUNC below makes each run start empty, though runs in one folder share the
    // names.
    const std::string out = (pasta / "stdout.txt").string(), err = (pasta / "stderr.txt").string();
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&acoes, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t atributos;
    posix_spawnattr_init(&atributos);
    // Redirecting standard input is not enough by itself: a password prompt could still reach the
    // developer through /dev/tty if the child kept the terminal.
    posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    Saida s;
    if (posix_spawn(&pid, argv[0], &acoes, &atributos, argv.data(), envp.data()) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A death by signal is told apart as the shell does it: signal 11 gives 128 + 11 = 139.
        s.codigo = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&acoes);
    posix_spawnattr_destroy(&atributos);
    // Read only after waitpid has returned, when the child has written all its output.
    s.out = leArquivo(out);
    s.err = leArquivo(err);
    return s;
}

// Counts line ends, not lines: "a\nb" gives 1, and a message without its final newline gives 0.
int linhas(const std::string& t) {
    int n = 0;
    for (char c : t) n += c == '\n';
    return n;
}

// Each test gets its own fixture object and so its own folder; home, data, configuration and
// runtime folders all lie inside it.
class HostPrograma : public ::testing::Test {
protected:
    // The demo password is fixed while senha can vary, so passing another value tries a wrong
    // login on a sound database.
    std::map<std::string, std::string> ambiente(const std::string& senha = "senha-demo-teste") {
        return {{"HOME", pasta.path().string()},
                {"XDG_DATA_HOME", (pasta.path() / "dados").string()},
                {"XDG_CONFIG_HOME", (pasta.path() / "config").string()},
                {"VELTA_DEMO_PASSWORD", "senha-demo-teste"},
                {"XDG_RUNTIME_DIR", runtime()},
                {"VELTA_PASSWORD", senha}};
    }
    // Qt complains on standard error when this folder is open to others, and the failure test
    // allows one line there. Replacing the permissions removes whatever the umask left to group
    // and others.
    std::string runtime() {
        const fs::path r = pasta.path() / "runtime";
        fs::create_directories(r);
        fs::permissions(r, fs::perms::owner_all, fs::perm_options::replace);
        return r.string();
    }
    suitedb::testing::TempDir pasta;
};

TEST_F(HostPrograma, AjudaDizAsOpcoes) {
    const Saida s = roda({"--help"}, ambiente(), pasta.path());
    EXPECT_EQ(s.codigo, 0);
    for (const char* t : {"--db", "--user", "--screenshot", "VELTA_PASSWORD", "DEMO"})
        EXPECT_NE(s.out.find(t), std::string::npos) << t;
}

// argumentos is a function, called in the loop with the test's folder, because the paths exist
// only at run time.
struct CasoFalha {
    const char* nome;
    std::function<std::vector<std::string>(const fs::path&)> argumentos;
    // Goes into VELTA_PASSWORD and is then searched for in the error text. It must not be empty:
    // an empty string is found at position 0 and the check would fail.
    std::string senha;
    const char* trecho;
    int codigo;
};

// A suite database with the demo users (made by velta-demo).
void criaBancoSuite(const fs::path& banco) {
    // An ASSERT here leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    std::vector<std::string> a{VELTA_DEMO, "--db", banco.string()};
    std::vector<char*> argv;
    for (auto& x : a) argv.push_back(x.data());
    argv.push_back(nullptr);
    ::setenv("VELTA_DEMO_PASSWORD", "senha-demo-teste", 1);
    pid_t pid = 0;
    // The child gets the test's own environment, including the demo password just set. That
    // variable stays set afterwards; ambiente() gives it again for the programs that roda starts.
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    int st = 0;
    ::waitpid(pid, &st, 0);
    // The exit status has a meaning only when the child ended by itself, hence the order of the
    // two tests.
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

TEST_F(HostPrograma, FalhasDaoUmaLinhaESaidaDiferenteDeZero) {
    // A suite database with the demo users, and a file that is not one.
    const fs::path banco = pasta.path() / "suite.db";
    ASSERT_NO_FATAL_FAILURE(criaBancoSuite(banco));
    const fs::path texto = pasta.path() / "texto.db";
    std::ofstream(texto) << "isto não é um banco\n";
    // A real SQLite file with a foreign table: its header is valid, so looking at the header alone
    // would not refuse it.
    const fs::path outroSqlite = pasta.path() / "outro.db";
    {
        db::sqlite::Session outro(outroSqlite.string());
        outro.execute("CREATE TABLE CLIENTES (ID NUMBER(5))");
    }
    const fs::path biblioteca = pasta.path() / "falsa.so";
    // Text under a library's name, which the dynamic loader rejects.
    std::ofstream(biblioteca) << "nada\n";

    // A wrong option ends with 2 and the other failures with 1. The row without a screen has a
    // good database and password, so only the missing display is left to stop it.
    const CasoFalha casos[] = {
        {"banco ausente", [](const fs::path& p) { return std::vector<std::string>{"--db", (p / "nao.db").string()}; },
         "senha-demo-teste", "não existe", 1},
        {"arquivo estranho", [&](const fs::path&) { return std::vector<std::string>{"--db", texto.string()}; },
         "senha-demo-teste", "não é um banco da suíte", 1},
        {"banco SQLite de outro sistema",
         [&](const fs::path&) { return std::vector<std::string>{"--db", outroSqlite.string()}; }, "senha-demo-teste",
         "não é um banco da suíte", 1},
        {"senha errada", [&](const fs::path&) { return std::vector<std::string>{"--db", banco.string()}; },
         "errada", "usuário ou senha inválidos", 1},
        {"biblioteca que não carrega",
         [&](const fs::path&) {
             // --screenshot is given so that the missing screen does not end the run before the
             // library is tried.
             return std::vector<std::string>{"--db", banco.string(), "--screenshot",
                                             (pasta.path() / "x.png").string(), "--module", biblioteca.string()};
         },
         "senha-demo-teste", "não foi possível carregar o módulo", 1},
        {"opção desconhecida", [](const fs::path&) { return std::vector<std::string>{"--xyz"}; }, "nao-aparece",
         "opção desconhecida", 2},
        {"sem tela", [&](const fs::path&) { return std::vector<std::string>{"--db", banco.string()}; },
         "senha-demo-teste", "--screenshot", 1},
    };
    for (const CasoFalha& c : casos) {
        SCOPED_TRACE(c.nome);
        const Saida s = roda(c.argumentos(pasta.path()), ambiente(c.senha), pasta.path());
        EXPECT_EQ(s.codigo, c.codigo);
        EXPECT_NE(s.err.find(c.trecho), std::string::npos) << s.err;
        EXPECT_EQ(linhas(s.err), 1) << s.err;
        EXPECT_EQ(s.err.find(c.senha), std::string::npos);
    }
}

// A fresh home, no terminal and no password variable: the demo database is
// made and its demo user goes in with the demo password; another database
// still needs a password.
TEST_F(HostPrograma, BancoDemoEntraSemTerminalESemSenha) {
    std::map<std::string, std::string> semSenha = ambiente();
    semSenha.erase("VELTA_PASSWORD");
    // Set to empty rather than erased, because roda would pass on a value left in the test process
    // by criaBancoSuite. VELTA_PASSWORD can simply be erased, since roda drops the inherited one.
    semSenha["VELTA_DEMO_PASSWORD"] = "";
    const fs::path imagem = pasta.path() / "lista.png";
    const Saida s = roda({"--screenshot", imagem.string()}, semSenha, pasta.path());
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_TRUE(fs::exists(imagem));
    EXPECT_EQ(s.out.find(host::kSenhaDemoPadrao), std::string::npos) << "the password is never shown";

    const fs::path outro = pasta.path() / "copia.db";
    // The copy has the same content and the same users, so the path alone makes the second run ask
    // for a password.
    fs::copy_file(pasta.path() / "dados" / "velta" / "demo.db", outro);
    const Saida o = roda({"--db", outro.string(), "--screenshot", imagem.string()}, semSenha, pasta.path());
    EXPECT_EQ(o.codigo, 1);
    EXPECT_NE(o.err.find("sem senha para DEMO"), std::string::npos) << o.err;
}

TEST_F(HostPrograma, ScreenshotNumBancoDemoNovoMostraAsNotas) {
    const fs::path imagem = pasta.path() / "lista.png";
    const Saida s = roda({"--screenshot", imagem.string()}, ambiente(), pasta.path());
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_TRUE(fs::exists(pasta.path() / "dados" / "velta" / "demo.db"));
    // The list's query ran and found invoices.
    const auto pos = s.out.find("aberta com ");
    ASSERT_NE(pos, std::string::npos) << s.out;
    // "aberta com " is 11 characters long, so the text cut out begins at the number, and stoi
    // stops at the first character after its digits.
    EXPECT_GT(std::stoi(s.out.substr(pos + 11)), 0) << s.out;

    // A PNG of the whole screen: its signature and the size in its header.
    const std::string png = leArquivo(imagem);
    // A PNG starts with 8 bytes of signature, then 4 of chunk length and 4 of chunk type. The
    // width fills bytes 16 to 19 and the height 20 to 23, so 24 bytes must be there.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Reads four bytes with the highest first: 00 00 05 00 gives 5 * 256 = 1280. The casts matter
    // because a plain char may be signed, and a byte from 0x80 up would turn negative.
    const auto grande = [&](std::size_t p) {
        return (static_cast<unsigned char>(png[p]) << 24) | (static_cast<unsigned char>(png[p + 1]) << 16) |
               (static_cast<unsigned char>(png[p + 2]) << 8) | static_cast<unsigned char>(png[p + 3]);
    };
    EXPECT_GE(grande(16), 800u);   // width
    EXPECT_GE(grande(20), 400u);   // height
}

// The files of a folder, by name.
std::set<std::string> arquivosDe(const fs::path& pasta) {
    // A set, because a directory is listed in no fixed order and two listings have to compare
    // equal.
    std::set<std::string> r;
    for (const auto& e : fs::directory_iterator(pasta)) r.insert(e.path().filename().string());
    return r;
}

// Holds the write lock of a database in a child process until released.
class TravaEmOutroProcesso {
public:
    explicit TravaEmOutroProcesso(const fs::path& banco) {
        // pronto carries one byte from child to parent once the lock is held; fim carries nothing,
        // and its closing tells the child to let go.
        int pronto[2], fim[2];
        // After a failed pipe travado() stays false, which the test asserts on.
        if (::pipe(pronto) != 0 || ::pipe(fim) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(pronto[0]);
            ::close(fim[1]);
            char c = 0;
            // No exception may leave this block, or the child would go on as a second copy of the
            // test program. _exit also skips the exit handlers and the output buffers copied from
            // the parent.
            try {
                // Opened after the fork, since an SQLite connection must not be carried across
                // one.
                db::sqlite::Session s(banco.string());
                s.begin();   // the write lock, at once
                c = 1;
                if (::write(pronto[1], &c, 1) != 1) ::_exit(3);
                // Blocks until the parent closes its end, when read returns 0.
                while (::read(fim[0], &c, 1) > 0) {
                }
                s.rollback();
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(pronto[1]);
        ::close(fim[0]);
        // The parent has just closed its copies of the child's ends. With pronto[1] still open
        // here, the read below would wait forever if the child died before writing.
        fim_ = fim[1];
        char c = 0;
        // Returns on the byte or on end of file, so a child that failed to lock leaves travado_
        // false instead of hanging the test.
        travado_ = ::read(pronto[0], &c, 1) == 1 && c == 1;
        ::close(pronto[0]);
    }
    ~TravaEmOutroProcesso() {
        // The pipe is closed before the wait; the other way round, the child would wait for the
        // pipe and the parent for the child.
        if (fim_ >= 0) ::close(fim_);
        if (pid_ > 0) {
            int st = 0;
            ::waitpid(pid_, &st, 0);
        }
    }
    // A copy would close the same descriptor and wait for the same child a second time.
    TravaEmOutroProcesso(const TravaEmOutroProcesso&) = delete;
    TravaEmOutroProcesso& operator=(const TravaEmOutroProcesso&) = delete;
    bool travado() const { return travado_; }

private:
    pid_t pid_ = -1;
    int fim_ = -1;
    bool travado_ = false;
};

struct CasoBancoIntocavel {
    const char* nome;
    const char* causa;
    // Permissions of the database file and of its folder, set just before the host runs.
    mode_t modoArquivo, modoPasta;
    bool travado;
};

// A database the host cannot write (a read-only file or folder) or that
// another program holds: one line naming the file and the cause, exit 1, and
// nothing new beside the file.
TEST_F(HostPrograma, BancoSomenteLeituraOuEmUsoDizPorQueELogoSai) {
    const fs::path modelo = pasta.path() / "modelo.db";
    ASSERT_NO_FATAL_FAILURE(criaBancoSuite(modelo));
    {
        db::sqlite::Session s(modelo.string());
        // Moves what is still in the write-ahead log into the main file and empties the log, so
        // that copying modelo.db alone takes all the data.
        s.executeRaw("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    // In the second row the file itself can be written, but SQLite also needs to create its
    // journal files beside it, which a 0555 folder forbids.
    const CasoBancoIntocavel casos[] = {
        {"arquivo 0444", "somente leitura", 0444, 0755, false},
        {"pasta somente leitura", "somente leitura", 0644, 0555, false},
        {"travado por outro processo", "em uso por outro programa", 0644, 0755, true},
    };
    int n = 0;
    for (const CasoBancoIntocavel& c : casos) {
        SCOPED_TRACE(c.nome);
        // A folder for each case (caso1, caso2, caso3), so modes and leftover files do not pass
        // from one to the next.
        const fs::path dir = pasta.path() / ("caso" + std::to_string(++n));
        fs::create_directories(dir);
        const fs::path banco = dir / "suite.db";
        fs::copy_file(modelo, banco);
        std::unique_ptr<TravaEmOutroProcesso> trava;
        if (c.travado) {
            trava = std::make_unique<TravaEmOutroProcesso>(banco);
            ASSERT_TRUE(trava->travado());
        }
        ::chmod(banco.c_str(), c.modoArquivo);
        ::chmod(dir.c_str(), c.modoPasta);
        // Listed after the lock is taken, so files that the lock holder made beside the database
        // are not blamed on the host.
        const std::set<std::string> antes = arquivosDe(dir);
        // The output files go to the outer folder; inside dir they would count as new files.
        const Saida s = roda({"--db", banco.string()}, ambiente(), pasta.path());
        // Compared while the lock is still held, because the holder's closing session may remove
        // files of its own. The folder becomes writable again afterwards so that it can be cleared
        // away.
        EXPECT_EQ(arquivosDe(dir), antes);
        ::chmod(dir.c_str(), 0755);
        trava.reset();
        EXPECT_EQ(s.codigo, 1);
        EXPECT_EQ(linhas(s.err), 1) << s.err;
        EXPECT_NE(s.err.find(banco.string()), std::string::npos) << s.err;
        EXPECT_NE(s.err.find(c.causa), std::string::npos) << s.err;
        // The cause has to be told in plain words, without a database error code in the line.
        EXPECT_EQ(s.err.find("ORA-"), std::string::npos) << s.err;
    }
}

} // namespace
