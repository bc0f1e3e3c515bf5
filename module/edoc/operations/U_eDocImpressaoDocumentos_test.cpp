// The CT-e trip documents on the fixture database: the kinds offered, the
// authorisation check and a contract filled per CT-e through IN-list key 17.
#include "U_eDocImpressaoDocumentos.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/errors.h"
#include "framework/testing/BancoTeste.h"
#include "io/files.h"
#include "io/office.h"
#include "routines/Funcoes.h"

// Declared outside the anonymous namespace because inside it the name would get internal linkage,
// and the call in odtContrato would no longer reach the shared definition.
core::Bytes odtTeste(const std::string& corpo);

namespace {

using framework::testing::TelaTeste;

// The angle brackets are escaped because the text goes into the document's XML. Read back, the
// mark is <<NUMERO_DOCUMENTO>>, the column that query 500 returns, so CT-e 1001 yields "Contrato
// do CT-e 1001".
core::Bytes odtContrato() { return odtTeste("Contrato do CT-e &lt;&lt;NUMERO_DOCUMENTO&gt;&gt;"); }

// Each test empties IN-list key 16, adds its CT-es with cte() and then calls abre(). That order
// matters: FormShow decides which kinds to offer from the selection it finds at that moment.
class ImpressaoDocumentosCTe : public TelaTeste {
protected:
    // Lays down what the tests share and no CT-e. Group 1 holds folder 1, which holds template 50,
    // whose data comes from query 500.
    void SetUp() override {
        banco.executa("INSERT INTO VELTA.GRUPO_DOCUMENTO (ID_GRUPO_DOCUMENTO, DESCRICAO) VALUES (1, 'Transporte')");
        banco.executa("INSERT INTO VELTA.GRUPO_DOCUMENTO_PASTA (ID_GRUPO_DOCUMENTO_PASTA, ID_GRUPO_DOCUMENTO) "
                      "VALUES (1, 1)");
        // Links the connected user to group 1, the group that template 50 belongs to through its
        // folder.
        banco.executa("INSERT INTO VELTA.GRUPO_DOCUMENTO_USUARIO (ID_GRUPO_DOCUMENTO, USUARIO) VALUES (1, :1)",
                      {banco.usuario()});
        banco.executa("INSERT INTO VELTA.MODELO_DOCUMENTO (ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, NOME_ARQUIVO, MODELO, "
                      "ID_GRUPO_DOCUMENTO_PASTA) VALUES (50, 'Contrato', 'D', 'contrato.odt', :1, 1)",
                      {core::Variant(odtContrato())});
        // The query reads its ids from key 17, while cte() fills key 16 with the whole selection.
        // A contract therefore shows just the CT-e that the screen has put under 17 for that run.
        banco.executa("INSERT INTO VELTA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, "
                      "COMANDO_SQL) VALUES (500, 50, 'CTE', 'SELECT C.NUMERO_DOCUMENTO FROM VELTA_FIS.CTE C, "
                      "VELTA.CLAUSULA_IN CI WHERE CI.CHAVE = 17 AND C.ID_CTE = CI.NUMERO')");
        // Clears the company's row first, so that the one inserted next, pointing at template 50,
        // is its sole parameter row.
        banco.executa("DELETE FROM VELTA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = 1");
        banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, ID_MODELO_DOCUMENTO_CONTRATO) VALUES (1, 50)");
        banco.executa("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ) "
                      "VALUES (9001, 9001, 'Transportes Terceiros', '99.999.999/0001-99')");
        banco.executa("INSERT INTO VELTA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, ID_ENTIDADE, RAZAO_SOCIAL) "
                      "VALUES (9001, 9001, 'Transportes Terceiros')");
        // Trip 70 is subcontracted to entity 9001 and gets one fuelling row below. These two facts
        // are what the contract and fuelling boxes are tested against.
        banco.executa("INSERT INTO VELTA_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, SUBCONTRATACAO, SUBCONTRATADO_ID_ENTIDADE) "
                      "VALUES (70, 1, 9001)");
        banco.executa("INSERT INTO VELTA_FIS.CTE_VIAGEM_ABASTECIMENTO (ID_CTE_VIAGEM_ABASTECIMENTO, ID_CTE_VIAGEM, "
                      "POSTO) VALUES (1, 70, 'Posto')");
    }
    // Adds a CT-e to trip 70 and to the selection. The tests pass forma 1 for normal emission and
    // 5 for contingency, and situacao "A" for authorised.
    void cte(int id, int numero, const std::string& situacao, int forma) {
        banco.executa("INSERT INTO VELTA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SITUACAO, FORMA_EMISSAO, "
                      "TIPO_CTE) VALUES (:1, 1, :2, :3, :4, 0)",
                      {id, numero, situacao, forma});
        // The single bound value serves both uses of :1, so the link row carries the same id as
        // its CT-e.
        banco.executa("INSERT INTO VELTA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE, ID_VIAGEM_PEDIDO, "
                      "ID_CTE_VIAGEM) VALUES (:1, :1, 1, 70)",
                      {id});
        // Without this entry the CT-e would exist in the database but stay outside the selection
        // the screen works on.
        Funcoes::InsereClausulaIn(16, core::Variant(id));
    }
    void abre() {
        tela = std::make_unique<TF_eDocImpressaoDocumentos>();
        // Records the path instead of starting a viewer, and answers true so that the screen takes
        // the document as opened.
        tela->abreDocumento = [this](const std::string& f) {
            abertos.push_back(f);
            return true;
        };
        tela->FormShow(tela.get());
    }
    void TearDown() override {
        // A test may end before abre(), leaving tela null. The check for an empty path keeps
        // remove_all to a folder the screen has really named.
        if (tela && !tela->DiretorioTemp.empty()) std::filesystem::remove_all(tela->DiretorioTemp);
    }

    std::unique_ptr<TF_eDocImpressaoDocumentos> tela;
    std::vector<std::string> abertos;
};

TEST_F(ImpressaoDocumentosCTe, OffersTheKindsPresentForTheSelection) {
    Funcoes::LimpaClausulaIn(16);
    cte(1, 1001, "A", 1);
    abre();
    EXPECT_TRUE(tela->chkContrato->enabled() && tela->chkContrato->checked());
    EXPECT_TRUE(tela->chkAbastecimento->enabled() && tela->chkAbastecimento->checked());
    EXPECT_FALSE(tela->chkDeclaracao->enabled());
    EXPECT_FALSE(tela->chkCartaFrete->enabled());
    // The value depends on the office software of the machine running the test, so both results
    // are accepted.
    EXPECT_TRUE(tela->Software == "NENHUM" || tela->Software == "OPENOFFICE");
}

// The authorised CT-e 1001 comes first on purpose: a check made document by document would already
// have printed it before meeting 1002, and the two last expectations would fail.
TEST_F(ImpressaoDocumentosCTe, NormalCTeNotAuthorisedStopsBeforeAnythingPrints) {
    Funcoes::LimpaClausulaIn(16);
    cte(1, 1001, "A", 1);
    cte(2, 1002, "D", 1);
    abre();
    int abastecimentos = 0;
    tela->previewAbastecimentoViagem = [&](bool) { ++abastecimentos; };
    ui.onMessage("O CT-e 1002 Não esta com situação Autorizada! Por favor Verifique.");
    EXPECT_THROW(tela->B_VisualizaClick(tela->B_Visualiza), core::Abort);
    EXPECT_TRUE(abertos.empty());
    EXPECT_EQ(abastecimentos, 0);
}

TEST_F(ImpressaoDocumentosCTe, ContingencyCTePrintsEachContractFromItsOwnFile) {
    Funcoes::LimpaClausulaIn(16);
    cte(1, 1001, "A", 1);
    cte(2, 1002, "D", 5);   // contingency, not yet authorised
    abre();
    std::vector<bool> abastecimentos;
    tela->previewAbastecimentoViagem = [&](bool imprimir) { abastecimentos.push_back(imprimir); };
    ui.onMessage("Processo Concluído!");
    tela->B_VisualizaClick(tela->B_Visualiza);
    ASSERT_EQ(abertos.size(), 2u);
    // The running number follows the extension, so two CT-es filled from the same template do not
    // overwrite each other's file.
    EXPECT_EQ(io::extractFileName(abertos[0]), "contrato.odt-1");
    EXPECT_EQ(io::extractFileName(abertos[1]), "contrato.odt-2");
    EXPECT_EQ(io::officeDocumentText(abertos[0]), "Contrato do CT-e 1001");
    EXPECT_EQ(io::officeDocumentText(abertos[1]), "Contrato do CT-e 1002");
    EXPECT_EQ(tela->cont, 2);
    // Both CT-es belong to trip 70, so the fuelling report is asked for once, with false because
    // this is the preview button.
    EXPECT_EQ(abastecimentos, std::vector<bool>{false});
}

// With key 16 empty there is no data behind the kinds, so none is marked when the button is
// pressed.
TEST_F(ImpressaoDocumentosCTe, NoKindMarkedIsRefused) {
    Funcoes::LimpaClausulaIn(16);
    abre();
    ui.onMessage("É Necessário Informar um Tipo de Documento!");
    EXPECT_THROW(tela->B_ImprimeClick(tela->B_Imprime), core::Abort);
}

} // namespace

namespace {

// A contract that LibreOffice does not convert is named in a warning, and the
// run ends without "Processo Concluído!".
TEST_F(ImpressaoDocumentosCTe, AContractThatDoesNotPrintEndsWithoutTheCompletion) {
    Funcoes::LimpaClausulaIn(16);
    cte(1, 1001, "A", 1);
    abre();
    // Leaves the contract as the one kind to print, so the warning can come from nothing else.
    tela->chkAbastecimento->setChecked(false);
    // The process id in the name keeps test runs going on at the same time from sharing the
    // script.
    const std::filesystem::path programa =
        std::filesystem::temp_directory_path() / ("velta-soffice-falho-" + std::to_string(::getpid()));
    {
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before it is run. Its exit status 1 plays the failed conversion.
        std::ofstream(programa) << "#!/bin/sh\nexit 1\n";
    }
    // A file made by ofstream has no execute permission, and the script could not be started
    // without it.
    std::filesystem::permissions(programa, std::filesystem::perms::owner_all);
    ::setenv("VELTA_SOFFICE", programa.c_str(), 1);
    ui.onMessageContaining("Não foi possível imprimir:\r\ncontrato.odt-1: O LibreOffice não converteu")
        .ofType(ui::MsgDlgType::Warning);
    tela->B_ImprimeClick(tela->B_Imprime);
    ::unsetenv("VELTA_SOFFICE");
    std::filesystem::remove(programa);
    EXPECT_TRUE(tela->FalhouDocumento);
    EXPECT_TRUE(abertos.empty());
}

} // namespace
