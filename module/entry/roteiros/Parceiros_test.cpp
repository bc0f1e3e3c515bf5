/*
 * Starts local programs that play the outside services and points the process environment and the
 * demo database at them. Each program's port is read from its own output and then written to a
 * table or a variable, so a program must be up before its address is published. The destructor
 * stops the programs and restores the environment, but leaves the updated rows as they are.
 * Separately, the desktop's open and print commands are replaced by a script that copies documents
 * into a folder, which the delivery functions then read.
 */
#include "Parceiros_test.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "core/variant.h"
#include "io/process.h"
#include "suitedb/suitedb.h"

namespace roteiros {

namespace {

using ClienteEDoc::testing::Processo;
using core::Variant;

std::string programa(const std::string& nome) { return std::string(VELTA_BIN_DIR) + "/" + nome; }

// A program of the build listening on a free port: its line `marca` followed by
// the address says which.
Parceiro inicia(const std::string& nome, std::vector<std::string> argumentos,
                const std::string& marca = "listening on http://127.0.0.1:") {
    Parceiro p{nome, 0, std::make_unique<Processo>(std::move(argumentos))};
    if (!p.processo->esperaTexto(marca))
        throw std::runtime_error(nome + " did not start: " + p.processo->saida());
    const std::string saida = p.processo->saida();
    p.porta = std::atoi(saida.c_str() + saida.find(marca) + marca.size());
    if (p.porta <= 0) throw std::runtime_error(nome + " named no port: " + saida);
    return p;
}

} // namespace

namespace {
// Shared by the functions below: empty until areaDeTrabalhoDoDemo sets it, and they take empty to
// mean nothing was delivered.
std::string& pastaEntregues() {
    static std::string pasta;
    return pasta;
}
} // namespace

void areaDeTrabalhoDoDemo(const std::string& pasta) {
    namespace fs = std::filesystem;
    const fs::path destino = fs::path(pasta) / "entregues";
    fs::create_directories(destino);
    pastaEntregues() = destino.string();
    const fs::path script = fs::path(pasta) / "area-de-trabalho.sh";
    {
        // The inner block closes the stream, so the script is complete on disk before anything can
        // run it.
        std::ofstream f(script);
        // The script fails if the document does not exist, and otherwise exits with cp's own
        // status. The time prefix keeps two deliveries of the same file name apart.
        f << "#!/bin/sh\n[ -f \"$1\" ] || exit 1\nexec cp \"$1\" \"" << destino.string()
          << "/$(date +%s%N)-$(basename \"$1\")\"\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    // Reads the current settings first, so that only open and print change and the rest is set
    // back as it was.
    io::DesktopPrograms programas = io::desktopPrograms();
    programas.open = script.string();
    programas.print = script.string();
    io::setDesktopPrograms(programas);
}

std::size_t documentosEntregues() {
    // Without this check the iterator would throw on an empty path.
    if (pastaEntregues().empty()) return 0;
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(pastaEntregues())) ++n;
    return n;
}

std::string ultimoDocumentoEntregue() {
    // The copies are named after the time they were made (nanoseconds, then the file's name).
    std::string ultimo;
    if (pastaEntregues().empty()) return ultimo;
    // Directory order is unspecified, so the greatest name wins; comparing as text works because
    // the time prefixes have the same number of digits. An empty folder returns an empty string.
    for (const auto& e : std::filesystem::directory_iterator(pastaEntregues()))
        if (e.path().filename().string() > std::filesystem::path(ultimo).filename().string())
            ultimo = e.path().string();
    return ultimo;
}

void fusoDoDemo() {
    // An empty variable counts as unset. The tzset call makes the C library take up the new zone.
    const char* fuso = std::getenv("VELTA_DEMO_TZ");
    ::setenv("TZ", fuso && *fuso ? fuso : "America/Sao_Paulo", 1);
    ::tzset();
}

void ParceirosDoDemo::define(const std::string& nome, const std::string& valor) {
    // The old value is copied before setenv, which may invalidate the pointer from getenv. Having
    // no value is recorded apart from an empty one, so the destructor knows whether to restore or
    // unset.
    const char* antes = std::getenv(nome.c_str());
    anteriores_.emplace_back(nome, antes ? std::optional<std::string>(antes) : std::nullopt);
    ::setenv(nome.c_str(), valor.c_str(), 1);
}

void ParceirosDoDemo::padrao(const std::string& nome, const std::string& valor) {
    // A value already present wins and is not recorded, so the destructor leaves it alone; an
    // empty one is replaced.
    if (const char* v = std::getenv(nome.c_str()); v && *v) return;
    define(nome, valor);
}

ParceirosDoDemo::ParceirosDoDemo(const std::string& caminho, const std::string& pasta) {
    db::sqlite::Session dono = suitedb::openOwner(caminho, suitedb::Settings{});

    // ---- the demo's settings (README, "Demo services")
    const char* papel = std::getenv("VELTA_ROLE_PASSWORD");
    if (!papel || !*papel) papel = std::getenv("VELTA_NOTASENTRADA_ROLE_PASSWORD");
    // Whichever variable is set also supplies the other, so both sides agree on one password; if
    // both are set, each keeps its own.
    const std::string senhaPapel = papel && *papel ? papel : "velta-demo-papel";
    padrao("VELTA_ROLE_PASSWORD", senhaPapel);
    padrao("VELTA_NOTASENTRADA_ROLE_PASSWORD", senhaPapel);
    const std::filesystem::path banco(caminho);
    // For demo.db this is demo-master.db in the same folder, used only if it exists.
    const std::filesystem::path master = banco.parent_path() / (banco.stem().string() + "-master.db");
    if (std::filesystem::exists(master)) padrao("VELTA_MASTER_DATABASE", master.string());
    padrao("VELTA_NOTASENTRADA_TRAFEGUS_APP", "101");
    padrao("VELTA_NOTASENTRADA_ROTAS_NAMESPACE", "http://127.0.0.1:8095/sivirafull/Service.asmx");

    // ---- the e-document gateway, serving the companies' gateway rows
    const std::string nfse = (std::filesystem::path(pasta) / "demo-nfse.db").string();
    // Uses define, not padrao, so this run's file replaces an inherited setting.
    define("VELTA_EDOC_NFSE_DATABASE", nfse);
    parceiros_.push_back(
        inicia("velta-gateway", {programa("velta-gateway"), "--db", caminho, "--port", "0", "--nfse-db", nfse}));
    // Port 0 lets the program take a free port; the real one is at the back of the list only until
    // the next program is added.
    dono.execute("UPDATE VELTA_NFE.PARAMETROS SET EDOC_PORTA = :1", {Variant(parceiros_.back().porta)});

    // ---- the stand-ins of the other outside services: each on a free port, the
    // rows that gave it the demo's port then giving that one
    const std::pair<const char*, int> nasLinhas[] = {{"velta-webhooks", 8091}, {"velta-pathfind", 8092},
                                                     {"velta-trafegus", 8093}, {"velta-ravex", 8094},
                                                     {"velta-rotas", 8095},    {"velta-checkout", 8098}};
    for (const auto& [nome, portaDemo] : nasLinhas) {
        parceiros_.push_back(inicia(nome, {programa(nome), "--db", caminho, "--port", "0"}));
        const Variant de("127.0.0.1:" + std::to_string(portaDemo) + "/");
        const Variant para("127.0.0.1:" + std::to_string(parceiros_.back().porta) + "/");
        dono.execute("UPDATE VELTA_MAT.INTEGRACAO_API SET URL = REPLACE(URL, :1, :2)", {de, para});
        dono.execute("UPDATE VELTA_VEN.PARAMETROS SET WEB_SERVICE_URL = REPLACE(WEB_SERVICE_URL, :1, :2) WHERE "
                     "WEB_SERVICE_URL IS NOT NULL",
                     {de, para});
    }

    // The insurer: the password of every insurer of its web service, then its
    // address in the module's setting.
    {
        // A separate short run that must end with 0 before its output is used.
        Processo ids({programa("velta-averbacao"), "--db", caminho, "--print-secret-ids"});
        if (ids.termina(60000) != 0) throw std::runtime_error("velta-averbacao --print-secret-ids: " + ids.saida());
        std::istringstream linhas(ids.saida());
        // Only lines made wholly of digits count as ids, so other output is skipped: "12" sets the
        // variable ending in _12.
        for (std::string id; std::getline(linhas, id);)
            if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos)
                padrao("VELTA_NOTASENTRADA_AVERBACAO_SENHA_" + id, "velta-demo-seguradora");
    }
    parceiros_.push_back(inicia("velta-averbacao", {programa("velta-averbacao"), "--db", caminho, "--port", "0"}));
    const std::string averbacao = "http://127.0.0.1:" + std::to_string(parceiros_.back().porta) + "/index.soap";
    define("VELTA_NOTASENTRADA_AVERBACAO_URL", averbacao);

    // The slip registration service: a free port, and the settings file it writes for the module.
    const std::string config = (std::filesystem::path(pasta) / "plugboleto.conf").string();
    // This program announces itself with a different line, so it needs its own marker to be found.
    parceiros_.push_back(inicia("velta-plugboleto", {programa("velta-plugboleto"), "--config", config},
                                "velta-plugboleto: http://127.0.0.1:"));
    define("VELTA_PLUGBOLETO_CONFIG", config);
}

// Undoing in reverse matters when a name was defined twice: the value saved first is written last
// and remains.
ParceirosDoDemo::~ParceirosDoDemo() {
    para();
    // The settings as they were, the last one set first.
    for (auto it = anteriores_.rbegin(); it != anteriores_.rend(); ++it) {
        if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
        else ::unsetenv(it->first.c_str());
    }
}

// Returns null for an unknown name. The pointer refers into parceiros_, so it must not outlive
// this object.
const Parceiro* ParceirosDoDemo::parceiro(const std::string& nome) const {
    for (const Parceiro& p : parceiros_)
        if (p.nome == nome) return &p;
    return nullptr;
}

// Stops in reverse order of starting. The entries stay in the list, so parceiro still finds them
// afterwards and the destructor visits them again.
void ParceirosDoDemo::para() {
    for (auto it = parceiros_.rbegin(); it != parceiros_.rend(); ++it)
        if (it->processo) it->processo->para();
}

} // namespace roteiros
