// RoteirosDemo: every road of the catalogue (Catalogo_test.cpp) walked on a
// new small demo database, with the demo's peers started as scripts/run starts
// them. The database is made once; each road walks on a copy of it, so the
// roads do not lean on one another. A road that stops early fails with its
// name, the step and what the screen showed:
//
//   Roteiro 7 "Grava um item de espécie de uma nota de produtor" parou
//       no passo "B_Grava (F_NotasEntradaDetalheItemEspecie)": Unexpected message (Error): NCM desconhecido!
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "Parceiros_test.h"
#include "Roteiro_test.h"
#include "suitedb/demo/dados.h"
#include "db/sqlite/session.h"
#include "suitedb/demo/generator.h"
#include "suitedb/suitedb.h"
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
        roteiros::fusoDoDemo();
        roteiros::areaDeTrabalhoDoDemo(pasta_->path().string());
        suitedb::demo::criarDemo(novo(), suitedb::testing::opcoesDemoPequena(kSenha));
        suitedb::demo::criarMasterDemo(novo(), pasta_->file("demo-master.db"));
        parceiros_ = new roteiros::ParceirosDoDemo(novo(), pasta_->path().string());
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

// Whether something listens on 127.0.0.1:porta.
bool escuta(int porta) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(porta));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// Every peer of the demo started for the walk, on the port its rows (or the
// module's settings) now name, and each stopped by its process id.
TEST(ParceirosDoDemo, CadaParceiroEscutaOndeOsDadosApontamEParaPeloSeuProcesso) {
    suitedb::testing::TempDir pasta;
    const std::string banco = pasta.file("demo.db");
    suitedb::demo::criarDemo(banco, suitedb::testing::opcoesDemoPequena(kSenha));
    roteiros::ParceirosDoDemo parceiros(banco, pasta.path().string());
    std::set<std::string> nomes;
    for (const auto& p : parceiros.parceiros()) {
        nomes.insert(p.nome);
        EXPECT_TRUE(escuta(p.porta)) << p.nome << " em " << p.porta;
    }
    EXPECT_EQ(nomes, (std::set<std::string>{"velta-gateway", "velta-webhooks", "velta-pathfind", "velta-trafegus",
                                            "velta-ravex", "velta-rotas", "velta-averbacao", "velta-plugboleto",
                                            "velta-checkout"}));
    db::sqlite::Session dono = suitedb::openOwner(banco, suitedb::Settings{});
    const auto porta = [&](const char* nome) { return std::to_string(parceiros.parceiro(nome)->porta); };
    EXPECT_EQ(dono.selectValue("SELECT MIN(EDOC_PORTA) FROM VELTA_NFE.PARAMETROS").toString(), porta("velta-gateway"));
    for (const auto& [api, nome] : {std::pair{"VortalixWebhooks", "velta-webhooks"}, {"Trafegus", "velta-trafegus"},
                                    {"CieloCheckout", "velta-checkout"}})
        EXPECT_EQ(dono.selectValue("SELECT COUNT(*) FROM VELTA_MAT.INTEGRACAO_API WHERE NOME = :1 AND URL LIKE :2",
                                   {core::Variant(api), core::Variant("http://127.0.0.1:" + porta(nome) + "/%")})
                      .toInt(),
                  1)
            << api;
    EXPECT_EQ(std::string(std::getenv("VELTA_NOTASENTRADA_AVERBACAO_URL")),
              "http://127.0.0.1:" + porta("velta-averbacao") + "/index.soap");
    std::vector<pid_t> pids;
    for (const auto& p : parceiros.parceiros()) pids.push_back(p.processo->pid());
    parceiros.para();
    for (pid_t pid : pids) EXPECT_FALSE(ClienteEDoc::testing::processoExiste(pid)) << pid;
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
