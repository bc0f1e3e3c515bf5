// The NFS-e key on a stand-in of the NFS-e gateway's database, the form
// number check and the receipt choice, under the scripted backend.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "U_eDocDialogos.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "db/database.h"
#include "db/query.h"
#include "framework/testing/BancoTeste.h"
#include "suitedb/test_support.h"

namespace {

using core::Variant;

// Each test gets a fresh file with three RPS rows, and the dialog reaches that file through the
// setting, by a connection separate from the fixture's.
class ChaveNFSe : public framework::testing::TelaTeste {
protected:
    ChaveNFSe() {
        // The gateway's table in a file of its own, named by the setting.
        arquivo = pasta.file("edocnfse.db");
        ::setenv("VELTA_EDOC_NFSE_DATABASE", arquivo.c_str(), 1);
        // Named differently from kAliasEdocNFSe on purpose: under the same alias BancoEdocNFSe
        // would find this connection and never read the setting.
        gateway = std::make_unique<db::Database>("EdocNFSeTeste");
        gateway->setParams({"SERVER NAME=" + arquivo});
        gateway->open();
        gateway->session().execute(
            "CREATE TABLE \"TspdNFSe\" (\"nrps\" VARCHAR2(20), \"situacao\" VARCHAR2(20), \"nprotocolo\" "
            "VARCHAR2(100), \"dtautorizacao\" DATE, \"nnota\" VARCHAR2(20), \"codverificacao\" VARCHAR2(20))");
        // Two rejected rows and one authorised: 15 receives the key, 17 shows that other rejected
        // rows stay as they were, 16 shows that the situation is respected.
        for (const char* linha : {"('15', 'REJEITADA')", "('16', 'AUTORIZADA')", "('17', 'REJEITADA')"})
            gateway->session().execute(std::string("INSERT INTO \"TspdNFSe\" (\"nrps\", \"situacao\") VALUES ") +
                                       linha);
        // The third of February.
        core::Clock::set([] { return core::encodeDate(2027, 2, 3) + 0.5; });
    }
    ~ChaveNFSe() override {
        core::Clock::set(nullptr);
        ::unsetenv("VELTA_EDOC_NFSE_DATABASE");
        // The connection made by BancoEdocNFSe lives in a static and outlasts the test. Closed
        // here, it is rebuilt from the next test's setting; left open, it would still point at
        // this test's file.
        if (db::Database* d = db::Database::find(kAliasEdocNFSe)) d->close();
    }
    // Reads through the fixture's own connection, so it sees what the dialog committed and not
    // merely what it wrote.
    Variant coluna(const std::string& nrps, const char* c) {
        return gateway->session().selectValue(std::string("SELECT \"") + c + "\" FROM \"TspdNFSe\" WHERE \"nrps\" = :1",
                                              {Variant(nrps)});
    }
    // OK on a dialog for the document; false when it stayed open.
    bool aplica(const std::string& documento, const std::string& chave) {
        auto* d = new TF_eDocSetaChaveNFSe(nullptr);
        d->edNFSe->setText(documento);
        d->edChave->setText(chave);
        bool fechou = true;
        try {
            // The handler is called directly, without showing the form. Only core::Abort counts as
            // a refusal; another exception would fail the test.
            d->B_OKClick(d->B_OK);
        } catch (const core::Abort&) {
            fechou = false;
        }
        d->free();
        return fechou;
    }
    // Declared before the connection because members are destroyed in reverse order: the database
    // goes first, then the directory that holds its file.
    suitedb::testing::TempDir pasta;
    std::string arquivo;
    std::unique_ptr<db::Database> gateway;
};

TEST_F(ChaveNFSe, ChaveDoExemploNoRpsRejeitado) {
    ui.onMessage("Ok, chave aplicada!").answer(ui::mrOk);
    // Typed in lower case to prove that the handler does the conversion.
    EXPECT_TRUE(aplica("15", "abcd-xyzw"));
    EXPECT_EQ(coluna("15", "nprotocolo").toString(), "ABCD-XYZW_03/02/2027 00:00:00_1_2705101");
    EXPECT_EQ(coluna("15", "situacao").toString(), "ENVIADA");
    EXPECT_EQ(coluna("15", "nnota").toString(), "15");
    EXPECT_EQ(core::dateOf(coluna("15", "dtautorizacao").toDateTime()), core::encodeDate(2027, 2, 3));
    // The other rejected RPS is untouched.
    EXPECT_TRUE(coluna("17", "nprotocolo").isNull());
}

TEST_F(ChaveNFSe, RecusasSemGravarNada) {
    struct Caso {
        const char* documento;
        const char* chave;
        const char* mensagem;
    };
    // One case for each way to be refused: a key of 7 characters, no document number, and an RPS
    // that exists but is not rejected.
    const Caso casos[] = {
        {"15", "ABCDXYZ", "Informe a chave!"},
        {"", "ABCD-XYZW", "Informe a chave!"},
        {"16", "ABCD-XYZW", "Nenhum RPS rejeitado de número 16 foi encontrado; a chave não foi aplicada."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.chave);
        ui.onMessage(c.mensagem).answer(ui::mrOk);
        EXPECT_FALSE(aplica(c.documento, c.chave));
    }
    EXPECT_EQ(coluna("15", "situacao").toString(), "REJEITADA");
    EXPECT_EQ(coluna("16", "situacao").toString(), "AUTORIZADA");
    EXPECT_TRUE(coluna("16", "nprotocolo").isNull());
}

TEST_F(ChaveNFSe, SemOBancoConfiguradoRecusaClaramente) {
    // An open connection would be returned without a look at the setting, so it is closed first.
    // The configuration path then names a file that does not exist, which leaves both sources
    // empty.
    if (db::Database* d = db::Database::find(kAliasEdocNFSe)) d->close();
    ::unsetenv("VELTA_EDOC_NFSE_DATABASE");
    ::setenv("VELTA_NOTASENTRADA_CONFIG", pasta.file("nenhum.conf").c_str(), 1);
    try {
        (void)BancoEdocNFSe();
        ADD_FAILURE() << "opened without its setting";
    } catch (const core::Exception& e) {
        // The type alone would not tell this error from a failed open; the text has to name the
        // setting the user must fill in.
        EXPECT_NE(std::string(e.what()).find("edoc_nfse_database"), std::string::npos) << e.what();
    }
    ::unsetenv("VELTA_NOTASENTRADA_CONFIG");
}

class NumeroNota : public framework::testing::TelaTeste {};

TEST_F(NumeroNota, ConfirmaSoONumeroEsperado) {
    struct Caso {
        const char* digitado;
        bool confirma;
    };
    // "15,0" shows that the comparison is numeric; a comparison of texts would refuse it.
    const Caso casos[] = {{"15", true}, {"16", false}, {"15,0", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado);
        auto* d = new TF_eDocValidaNumeroNota(nullptr);
        d->v_numero_nota = 15;
        d->Edit1->setText(c.digitado);
        if (!c.confirma)
            ui.onMessage(std::string("O Número de Documento informado (") + c.digitado +
                         ") não corresponde com a Sequencia correta de Numeração das Notas (15). Por favor, verifique!")
                .answer(ui::mrOk);
        bool confirmou = true;
        try {
            d->SpeedButton2Click(d->SpeedButton2);
        } catch (const core::Abort&) {
            confirmou = false;
        }
        EXPECT_EQ(confirmou, c.confirma);
        // A refusal must leave the modal result away from mrOk, as that is what would close the
        // form as accepted.
        EXPECT_EQ(d->modalResult() == ui::mrOk, c.confirma);
        d->free();
    }
    // The expected number is not set here: the empty field is caught before any comparison.
    auto* d = new TF_eDocValidaNumeroNota(nullptr);
    ui.onMessage("É necessário informar o número da Nota!").answer(ui::mrOk);
    EXPECT_THROW(d->SpeedButton2Click(d->SpeedButton2), core::Abort);
    d->free();
}

class Comprovantes : public framework::testing::TelaTeste {};

TEST_F(Comprovantes, EscolhaSemCaixaFicaAbertaESairCancela) {
    auto* d = new TF_eDoc_Impressao_Comprovantes(nullptr);
    d->cbxComprovanteEntrega->setChecked(false);
    d->cbxRelacaoCanhotos->setChecked(false);
    ui.onMessage("Não foi selecionado uma opção para impressão!").answer(ui::mrOk);
    // The second click is possible only because the refused preview left the form open; leaving
    // then gives mrCancel with the flag still false.
    ui.onModal("F_eDoc_Impressao_Comprovantes").click("B_Visualiza").click("B_Sair");
    EXPECT_EQ(d->showModal(), ui::mrCancel);
    EXPECT_FALSE(d->vVisualiza);

    d->cbxRelacaoCanhotos->setChecked(true);
    ui.onModal("F_eDoc_Impressao_Comprovantes").click("B_Visualiza");
    EXPECT_EQ(d->showModal(), ui::mrOk);
    EXPECT_TRUE(d->vVisualiza);
    // Follows a showing that ended in preview, so it also proves that the flag does not stay true
    // from one showing to the next.
    ui.onModal("F_eDoc_Impressao_Comprovantes").click("B_Imprime");
    EXPECT_EQ(d->showModal(), ui::mrOk);
    EXPECT_FALSE(d->vVisualiza);
    // The window's close box answers cancel.
    ui.onModal("F_eDoc_Impressao_Comprovantes").close();
    EXPECT_EQ(d->showModal(), ui::mrCancel);
    d->free();
}

} // namespace
