// velta-demo: creates a demo database of the suite.
//
//   velta-demo --db FILE [--size small|medium|large|N] [--seed N] [--master FILE]
//
// Beside the demo database it makes its master database (FILE-master.db unless
// --master names another file), which the demo reaches through the link MASTER
// when VELTA_MASTER_DATABASE (or "master_database") names it.
//
// The password of every demo user comes from the environment variable
// VELTA_DEMO_PASSWORD; without it the documented demo password of the README
// ("Demo database") is used. The tool says which, and never prints a password.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "core/errors.h"
#include "suitedb/demo/generator.h"

namespace {

// Demo setting: the password of the demo users when VELTA_DEMO_PASSWORD is not
// set. It protects demonstration data only and is documented in the README.
constexpr const char* kDemoPasswordDefault = "velta-demo";

int usage() {
    std::cerr << "uso: velta-demo --db ARQUIVO [--size small|medium|large|N] [--seed N] [--master ARQUIVO]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string db, size = "small", master;
    std::uint64_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw core::Exception("Falta o valor de " + a);
            return argv[++i];
        };
        try {
            if (a == "--db") db = value();
            else if (a == "--size") size = value();
            else if (a == "--seed") seed = std::stoull(value());
            else if (a == "--master") master = value();
            else if (a == "--help" || a == "-h") return usage(), 0;
            else return usage();
        } catch (const std::exception& e) {
            std::cerr << "velta-demo: " << e.what() << "\n";
            return usage();
        }
    }
    if (db.empty()) return usage();
    try {
        suitedb::demo::Opcoes o;
        o.tamanho = suitedb::demo::tamanhoPorNome(size);
        o.semente = seed;
        const char* env = std::getenv("VELTA_DEMO_PASSWORD");
        if (env && *env) {
            o.senhaUsuarios = env;
            std::cout << "Senha dos usuários de demonstração: variável de ambiente VELTA_DEMO_PASSWORD.\n";
        } else {
            o.senhaUsuarios = kDemoPasswordDefault;
            std::cout << "Senha dos usuários de demonstração: senha padrão de demonstração (veja suitedb/README.md; "
                         "defina VELTA_DEMO_PASSWORD para usar outra).\n";
        }
        // Large sizes show their progress on the terminal.
        if (o.tamanho.notasEntrada >= 20000)
            o.progresso = [](long long feitas, long long total) {
                std::cerr << "\rNotas de entrada: " << feitas << " de " << total << std::flush;
                if (feitas == total) std::cerr << "\n";
            };
        auto c = suitedb::demo::criarDemoCompleto(db, o);
        std::cout << "Banco de demonstração criado em " << db << " (semente " << seed << "): "
                  << c.empresas.size() << " empresas, " << c.usuarios.size() << " usuários, "
                  << c.fornecedores.size() << " fornecedores, " << c.clientes.size() << " clientes, "
                  << c.transportadoras.size() << " transportadoras, " << c.materiais.size() << " materiais, "
                  << c.notasEntrada.size() << " notas de entrada.\n";
        if (master.empty()) {
            const std::filesystem::path p(db);
            master = (std::filesystem::absolute(p).parent_path() / (p.stem().string() + "-master.db")).string();
        }
        suitedb::demo::criarMasterDemo(db, master);
        std::cout << "Banco master criado em " << master << "; para o link MASTER defina VELTA_MASTER_DATABASE="
                  << master << " (ou \"master_database = " << master << "\" no arquivo de configuração).\n";
        std::cout << "Usuários:";
        for (const auto& u : c.usuarios) std::cout << " " << u;
        std::cout << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "velta-demo: " << e.what() << "\n";
        return 1;
    }
}
