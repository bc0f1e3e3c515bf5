// The host's first screen: `velta-host --screenshot` run as a child process on
// the demo database (the login, the module loaded, the invoice list shown with
// its query and grabbed to a PNG) against its limit, a bare Qt window with the
// list's kinds of controls (filter boxes, date edits, check boxes, buttons and
// a table of the first screenful of invoices read raw with SQLite), also a
// child process, shown offscreen and grabbed to a PNG the same way.
//
// The demo database is made once in a temporary folder (the host makes it the
// first time, as on a new workstation).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kLinhasDaGrade = 30;

// The bare window: what the child process does when this program is run as
// `host_bench --janela-crua BANCO IMAGEM`.
int janelaCrua(const char* banco, const char* imagem) {
    int argc = 1;
    char nome[] = "host_bench";
    char* argv[] = {nome, nullptr};
    QApplication app(argc, argv);
    QWidget janela;
    janela.setWindowTitle("Notas de Entrada");
    janela.resize(1000, 640);
    auto* coluna = new QVBoxLayout(&janela);
    auto* filtros = new QGridLayout();
    coluna->addLayout(filtros);
    filtros->addWidget(new QLabel("Empresa"), 0, 0);
    auto* empresa = new QComboBox();
    filtros->addWidget(empresa, 0, 1);
    filtros->addWidget(new QLabel("Período"), 0, 2);
    filtros->addWidget(new QDateEdit(), 0, 3);
    filtros->addWidget(new QDateEdit(), 0, 4);
    int col = 0;
    for (const char* c : {"Canceladas", "Denegadas", "Fechadas"}) filtros->addWidget(new QCheckBox(c), 1, col++);
    auto* botoes = new QGridLayout();
    coluna->addLayout(botoes);
    col = 0;
    for (const char* b : {"Executar", "Incluir", "Alterar", "Excluir", "Consultar", "Imprimir", "Exportar", "Fechar"})
        botoes->addWidget(new QPushButton(b), 0, col++);
    auto* grade = new QTableWidget();
    coluna->addWidget(grade);

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(banco, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 2;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT CODIGO_EMPRESA FROM \"VELTA_FIS.EMPRESA\" ORDER BY 1", -1, &st, nullptr) ==
        SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            empresa->addItem(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
        sqlite3_finalize(st);
    }
    const char* sql =
        "SELECT SEQUENCIAL_NOTA_ENTRADA, NOTA_ENTRADA, SERIE, ESPECIE, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
        "DATA_EMISSAO, DATA_ENTRADA, SITUACAO, ORIGEM, VALOR_TOTAL, CHAVE_ACESSO_NFE FROM \"VELTA_MAT.NOTA_ENTRADA\" "
        "ORDER BY DATA_ENTRADA DESC, SEQUENCIAL_NOTA_ENTRADA DESC LIMIT ?1";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return 3;
    sqlite3_bind_int(st, 1, kLinhasDaGrade);
    const int colunas = sqlite3_column_count(st);
    grade->setColumnCount(colunas);
    QStringList titulos;
    for (int c = 0; c < colunas; ++c) titulos << QString::fromUtf8(sqlite3_column_name(st, c));
    grade->setHorizontalHeaderLabels(titulos);
    int linha = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        grade->insertRow(linha);
        for (int c = 0; c < colunas; ++c) {
            const unsigned char* t = sqlite3_column_text(st, c);
            grade->setItem(linha, c, new QTableWidgetItem(t ? QString::fromUtf8(reinterpret_cast<const char*>(t)) : QString()));
        }
        ++linha;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);

    janela.show();
    QApplication::processEvents();
    return janela.grab().save(QString::fromUtf8(imagem), "PNG") ? 0 : 4;
}

// Runs a program with the environment given on top of this one's, its
// output dropped; its exit status.
int roda(const std::vector<std::string>& argumentos, const std::vector<std::string>& ambiente) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), ambiente.begin(), ambiente.end());
    std::vector<char*> envp, argv;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argumentos;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int r = posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    if (r != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The folder of the host's home and its demo database.
struct Casa {
    fs::path pasta = fs::temp_directory_path() / ("velta-host-bench-" + std::to_string(::getpid()));
    std::vector<std::string> ambiente;
    Casa() {
        fs::create_directories(pasta / "runtime");
        fs::permissions(pasta / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        ambiente = {"HOME=" + pasta.string(),
                    "XDG_DATA_HOME=" + (pasta / "dados").string(),
                    "XDG_CONFIG_HOME=" + (pasta / "config").string(),
                    "XDG_RUNTIME_DIR=" + (pasta / "runtime").string(),
                    "VELTA_DEMO_PASSWORD=senha-bench",
                    "VELTA_PASSWORD=senha-bench",
                    "QT_QPA_PLATFORM=offscreen"};
    }
    ~Casa() {
        std::error_code ec;
        fs::remove_all(pasta, ec);
    }
    fs::path banco() const { return pasta / "dados" / "velta" / "demo.db"; }
};

Casa& casa() {
    static Casa c;
    return c;
}

void BM_HostPrimeiraTela(benchmark::State& state) {
    Casa& c = casa();
    const std::string imagem = (c.pasta / "host.png").string();
    // The first run makes the demo database.
    if (roda({VELTA_HOST_PROGRAMA, "--screenshot", imagem}, c.ambiente) != 0) {
        state.SkipWithError("velta-host --screenshot failed");
        return;
    }
    for (auto _ : state) {
        if (roda({VELTA_HOST_PROGRAMA, "--screenshot", imagem}, c.ambiente) != 0) {
            state.SkipWithError("velta-host --screenshot failed");
            return;
        }
    }
}

void BM_JanelaQtCrua(benchmark::State& state) {
    Casa& c = casa();
    const std::string imagem = (c.pasta / "crua.png").string();
    if (!fs::exists(c.banco()) && roda({VELTA_HOST_PROGRAMA, "--screenshot", imagem}, c.ambiente) != 0) {
        state.SkipWithError("velta-host could not make the demo database");
        return;
    }
    const std::string eu = fs::read_symlink("/proc/self/exe").string();
    for (auto _ : state) {
        if (roda({eu, "--janela-crua", c.banco().string(), imagem}, c.ambiente) != 0) {
            state.SkipWithError("the bare window failed");
            return;
        }
    }
}

} // namespace

BENCHMARK(BM_HostPrimeiraTela)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JanelaQtCrua)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--janela-crua") == 0) return janelaCrua(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
