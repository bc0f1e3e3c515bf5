#pragma once
// What the host program is told: its command line, the user's password (from
// a setting or the terminal, never from the command line) and where its demo
// database lives.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct Opcoes {
    std::string banco;          // --db; empty: the demo database of the data folder
    std::string usuario;        // --user; empty: the demo user
    std::string imagem;         // --screenshot: write a PNG of the list and close
    std::string modulo;         // --module: the library to load; empty: the one next to the program
    bool ajuda = false;         // --help
};

// The demo database's user.
inline constexpr const char* kUsuarioDemo = "DEMO";

// Reads the arguments (argv[0] excluded). Throws core::Exception with the
// line to show for an unknown option, a missing value or a password given on
// the command line.
Opcoes LeOpcoes(const std::vector<std::string>& argumentos);

// The text of --help.
std::string TextoAjuda();

// The demo database: $XDG_DATA_HOME/velta/demo.db, else ~/.local/share/velta/demo.db.
std::filesystem::path BancoDemo();

// The host's configuration file: VELTA_HOST_CONFIG, else
// $XDG_CONFIG_HOME/velta/host.conf, else ~/.config/velta/host.conf.
std::filesystem::path ArquivoConfiguracao();

// The password setting: the environment variable VELTA_PASSWORD, else the line
// "password = ..." of the configuration file, which must belong to the user
// and be readable by that user only (throws core::Exception otherwise).
std::optional<std::string> SenhaConfigurada();
std::optional<std::string> SenhaDoArquivo(const std::filesystem::path& arquivo);

// The password of the demo database's users: VELTA_DEMO_PASSWORD when set, else
// the demo setting kSenhaDemoPadrao, the one velta-demo gives them by default.
// It protects demonstration data only (see the README).
inline constexpr const char* kSenhaDemoPadrao = "velta-demo";
std::string SenhaDemo();

// Whether the login goes without asking: the demo user on the demo database
// (no --db, or --db naming the demo database's own file).
bool EntradaDemo(const Opcoes& opcoes, const std::string& usuario);

// Asks for the password on the terminal without echo; nothing when there is
// no terminal.
std::optional<std::string> PerguntaSenha(const std::string& usuario);

// The password of a login by the host's rules: the setting (SenhaConfigurada),
// else the demo password for the demo user on the demo database (EntradaDemo),
// else the terminal's answer. Throws core::Exception with the line to show
// when there is none or the configuration file is refused.
std::string SenhaDaEntrada(const Opcoes& opcoes, const std::string& usuario);

// Whether the file starts as an SQLite database does.
bool PareceBancoSQLite(const std::filesystem::path& arquivo);

} // namespace host
