// The number-range voiding screens as a user sees them, under the Qt renderer
// (off screen), with a few registered ranges: each passes the layout check and
// leaves its picture in the screens gallery (TF_Inutilizacao_eDoc.png,
// TF_Inutilizacao_CTe.png).
#include <gtest/gtest.h>

#include <string>

#include "framework/testing/RoboTelas.h"
#include "U_Inutilizacao_CTe.h"
#include "U_Inutilizacao_eDoc.h"
#include "core/variant.h"
#include "framework/testing/BancoTeste.h"
#include "suitedb/testing/fixture.h"
#include "ui/testing/screen_check.h"

namespace {

using core::Variant;

// Seeds both tables for one company, so that each test only has to open its screen and look at it.
class InutilizacaoQt : public framework::testing::TelaTeste {
protected:
    InutilizacaoQt() : fx(banco.database()) {
        empresa = fx.empresa({.razaoSocial = "TRANSPORTES E COMERCIO VELTA LTDA", .uf = "SP"});
        // Makes the new company the session's current one, by which the NF-e screen filters its
        // list.
        banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {Variant(empresa)});
        // The entity and the carrier below reuse the company's own CNPJ, so that the CT-e screen
        // finds a carrier belonging to the company.
        const std::string cnpj =
            banco.valor("SELECT CGC FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1", {Variant(empresa)}).toString();
        banco.executa("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ, TIPO_PESSOA) "
                      "VALUES (501, 51, 'TRANSPORTES E COMERCIO VELTA LTDA', :1, 'J')",
                      {Variant(cnpj)});
        banco.executa("INSERT INTO VELTA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, ID_ENTIDADE, RAZAO_SOCIAL, "
                      "CGC, GERAR_CONHECIMENTO_TRANSPORTE) VALUES (501, 501, 'TRANSPORTES VELTA', :1, 1)",
                      {Variant(cnpj)});
        const char* motivos[] = {"Numeração pulada por falha do sistema de emissão",
                                 "Notas não emitidas por troca de série", "Faixa reservada e não utilizada"};
        // For i = 0, 1, 2 the NF-e ranges are 1200-1204, 1210-1214 and 1220-1224, the CT-e ranges
        // 300-302, 305-307 and 310-312. Parameter :1 serves as key and as age in days, so row 1 is
        // the newest.
        for (int i = 0; i < 3; ++i) {
            banco.executa("INSERT INTO VELTA_MAT.INUTILIZACAO_NFE (ID_INUTILIZACAO_NFE, SERIE, NUMERO_INICIAL, "
                          "NUMERO_FINAL, DATA_CRIACAO, USUARIO_CRIACAO, MOTIVO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, "
                          "INDICADOR_OPERACAO) VALUES (:1, '1', :2, :3, SYSDATE - :1, 'FISCAL', :4, :5, :6, 1)",
                          {Variant(i + 1), Variant(1200 + 10 * i), Variant(1204 + 10 * i), Variant(motivos[i]),
                           Variant(empresa), Variant("13526000012345" + std::to_string(i))});
            banco.executa("INSERT INTO VELTA_FIS.CTE_INUTILIZACAO (ID_CTE_INUTILIZACAO, SERIE, NUMERO_INICIAL, "
                          "NUMERO_FINAL, DATA_CRIACAO, USUARIO_CRIACAO, MOTIVO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, "
                          "ID_ENTIDADE_EMIT) VALUES (:1, '1', :2, :3, SYSDATE - :1, 'FISCAL', :4, :5, :6, 501)",
                          {Variant(i + 1), Variant(300 + 5 * i), Variant(302 + 5 * i), Variant(motivos[i]),
                           Variant(empresa), Variant("13526000054321" + std::to_string(i))});
        }
    }
    // Built from the base class's database, which already exists when this member is initialized.
    suitedb::testing::Fixture fx;
    int empresa = 0;
};

TEST_F(InutilizacaoQt, TelaNFe) {
    // The mode is static and could be left over from another test, and a value other than 0 would
    // filter the seeded series.
    TF_Inutilizacao_eDoc::setarTipoInutilizacao(0);
    auto* t = new TF_Inutilizacao_eDoc(nullptr);
    // The script is registered before showModal, which returns only once the form is closed; the
    // checks therefore run while the form is open.
    ui.onModal("F_Inutilizacao_eDoc")
        .verify([&](ui::Form& f) {
            EXPECT_EQ(t->Q_Inutilizacoes->recordCount(), 3);
            EXPECT_TRUE(ui::testing::screenLooksRight(f));
            EXPECT_TRUE(framework::testing::PasseioDaTela(f));
        })
        .close();
    t->showModal();
    t->free();
}

TEST_F(InutilizacaoQt, TelaCTe) {
    auto* t = new TF_Inutilizacao_CTe(nullptr);
    ui.onModal("F_Inutilizacao_CTe")
        .verify([&](ui::Form& f) {
            // The three seeded ranges belong to entity 501, the emitter the screen opens on.
            EXPECT_EQ(t->Q_Inutilizacoes->recordCount(), 3);
            EXPECT_TRUE(ui::testing::screenLooksRight(f));
            EXPECT_TRUE(framework::testing::PasseioDaTela(f));
        })
        .close();
    // The form stays allocated after closing, so it is freed explicitly, and the verify step can
    // use t until then.
    t->showModal();
    t->free();
}

} // namespace
