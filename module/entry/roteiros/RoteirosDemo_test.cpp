// RoteirosDemo: every road of the catalogue (Catalogo_test.cpp) walked on a
// new small demo database, with the demo's peers started as scripts/run starts
// them. The database is made once; each road walks on a copy of it, so the
// roads do not lean on one another. A road that stops early fails with its
// name, the step and what the screen showed:
//
//   Roteiro 7 "Grava um item de espécie de uma nota de produtor" parou
//       no passo "B_Grava (F_NotasEntradaDetalheItemEspecie)": Unexpected message (Error): NCM desconhecido!
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "Parceiros_test.h"
#include "Roteiro_test.h"
#include "suitedb/demo/dados.h"
#include "suitedb/demo/generator.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/demo_aberta.h"

namespace {

namespace fs = std::filesystem;
using roteiros::catalogo;
using roteiros::Roteiro;

const char* const kSenha = "roteiros-demo";

class RoteirosDemo : public ::testing::TestWithParam<std::size_t> {
protected:
    static void SetUpTestSuite() {
        pasta_ = new suitedb::testing::TempDir;
        suitedb::demo::criarDemo(novo(), suitedb::testing::opcoesDemoPequena(kSenha));
        parceiros_ = new roteiros::ParceirosDoDemo(novo());
        // VELTA_ROTEIROS_DEMO=FILE keeps a copy of the new database to look into a road that stopped.
        if (const char* copia = std::getenv("VELTA_ROTEIROS_DEMO"); copia && *copia)
            fs::copy_file(novo(), copia, fs::copy_options::overwrite_existing);
    }
    static void TearDownTestSuite() {
        delete parceiros_;
        parceiros_ = nullptr;
        delete pasta_;
        pasta_ = nullptr;
    }
    static std::string novo() { return pasta_->file("demo.db"); }
    // A copy of the new demo database for one road.
    static std::string copia(std::size_t i) {
        const std::string destino = pasta_->file("roteiro-" + std::to_string(i) + ".db");
        fs::copy_file(novo(), destino, fs::copy_options::overwrite_existing);
        if (fs::exists(novo() + "-wal"))
            fs::copy_file(novo() + "-wal", destino + "-wal", fs::copy_options::overwrite_existing);
        return destino;
    }
    static void apaga(const std::string& caminho) {
        std::error_code ec;
        for (const char* s : {"", "-wal", "-shm"}) fs::remove(caminho + s, ec);
    }

    static suitedb::testing::TempDir* pasta_;
    static roteiros::ParceirosDoDemo* parceiros_;
};
suitedb::testing::TempDir* RoteirosDemo::pasta_ = nullptr;
roteiros::ParceirosDoDemo* RoteirosDemo::parceiros_ = nullptr;

TEST_P(RoteirosDemo, ChegaAoFim) {
    const std::size_t i = GetParam();
    const Roteiro& r = catalogo().at(i);
    const std::string caminho = copia(i);
    const std::vector<std::string> paradas = roteiros::caminha(r, caminho, kSenha);
    apaga(caminho);
    std::ostringstream relato;
    relato << "Roteiro " << i + 1 << " \"" << r.nome << "\" parou";
    for (const std::string& s : paradas) relato << "\n    " << s;
    if (r.aindaFalhaPorque.empty()) {
        EXPECT_TRUE(paradas.empty()) << relato.str();
    } else {
        EXPECT_FALSE(paradas.empty()) << "Roteiro " << i + 1 << " \"" << r.nome
                                      << "\" chega ao fim: tire a marca aindaFalhaPorque (" << r.aindaFalhaPorque
                                      << ")";
        if (!paradas.empty())
            std::cout << "[ ainda falha ] " << relato.str() << "\n    porque " << r.aindaFalhaPorque << "\n";
    }
}

// The rows' names are the cases' names: each one of its own.
TEST(CatalogoDeRoteiros, CadaRoteiroTemNomeProprioEPassos) {
    std::set<std::string> nomes;
    for (const Roteiro& r : catalogo()) {
        EXPECT_TRUE(nomes.insert(r.nome).second) << "two roads named " << r.nome;
        EXPECT_FALSE(r.inicio.nota.empty() && r.inicio.titulo.empty()) << r.nome;
        EXPECT_FALSE(r.passos.empty()) << r.nome;
    }
}

// "Grava um item de espécie" -> "R07_GravaUmItemDeEspecie".
std::string nomeDoCaso(const ::testing::TestParamInfo<std::size_t>& info) {
    const std::string semAcento = suitedb::demo::semAcentos(catalogo().at(info.param).nome);
    std::string n = "R" + std::string(info.param < 9 ? "0" : "") + std::to_string(info.param + 1) + "_";
    bool maiuscula = true;
    for (char c : semAcento) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            maiuscula = true;
            continue;
        }
        n += maiuscula ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        maiuscula = false;
    }
    return n;
}

INSTANTIATE_TEST_SUITE_P(Catalogo, RoteirosDemo, ::testing::Range<std::size_t>(0, catalogo().size()), nomeDoCaso);

} // namespace
