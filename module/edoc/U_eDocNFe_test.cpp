// The NF-e text of fixture notes: golden files, checks, payments, lookups.
#include "edoc/U_eDocNFe.h"

#include <gtest/gtest.h>

#include "db/database.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/fixture.h"

namespace {

// Answers the builder from plain fields that a test can change before the run, and keeps each log
// line with its colour in `log` for later checks.
class TelaFalsa : public EDocNFe::TelaNFe {
public:
    std::string rotulo = "Produção";
    std::string statusNFCe;
    bool padrao = true;
    std::vector<std::pair<std::string, ui::Color>> log;
    std::string rotuloAmbiente() const override { return rotulo; }
    std::string ambienteStatusNFCe() override { return statusNFCe; }
    bool impressoraPadraoEDoc() const override { return padrao; }
    void exibirLog(const std::string& texto, ui::Color cor) override { log.emplace_back(texto, cor); }
};

class NFeTeste : public ::testing::Test {
protected:
    // Returns true only so that `aberto` can call it as an initialiser. Members are built in
    // declaration order: the folder gives the path, `banco` exists, abre() creates and opens the
    // file, and only then does the Fixture receive an open database. Moving `f` above `aberto`
    // would break that.
    bool abre() {
        suitedb::create(caminho);
        banco.setParams({"SERVER NAME=" + caminho, "USER NAME=TESTE"});
        banco.afterConnect = [](db::Database& d) { suitedb::attach(d.session(), suitedb::Settings{}); };
        banco.open();
        return true;
    }
    suitedb::testing::TempDir pasta;
    std::string caminho = pasta.file("suite.db");
    db::Database banco{"Data_Base"};
    bool aberto = abre();
    suitedb::testing::Fixture f{banco};
    TelaFalsa tela;
};

// Prints the generated lines for reading; what is checked is the access key the builder puts into
// `nfe`.
TEST_F(NFeTeste, Smoke) {
    f.vigenciasNotasTecnicasNFe();
    auto n = f.nfe();
    ClienteEDoc::TNFe nfe;
    nfe.id_nota = static_cast<int>(n.id);
    EDocNFe::gerarTX2NFe(nfe, tela);
    for (auto& l : nfe.NFe) std::cout << l << "\n";
    EXPECT_EQ(nfe.chave_acesso, n.chaveAcesso);
}

} // namespace
