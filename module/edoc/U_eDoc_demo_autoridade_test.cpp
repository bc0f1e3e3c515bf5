// Every document the company issues on a new small demo database, sent
// through its page's own send to the velta-gateway program (strict as the
// authority is: published schemas and rejection rules), comes back
// authorised: the NF-e of the NF-e page, the CT-e of the CT-e page, the MDF-e
// of the MDF-e page and the coupons of the point of sale.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "edoc/U_eDoc.h"
#include "edoc/U_eDocEnvio.h"
#include "edoc/pos/U_PDV.h"
#include "edoc/testing/DemoComGateway.h"
#include "edoc/testing/ProcessoGateway.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "suitedb/testing/demo_aberta.h"
#include "ui/application.h"
#include "ui/testing/scripted_backend.h"
#include "edoc/testing/autoridade/Conversao.h"
#include "edoc/testing/autoridade/Assinatura.h"
#include <fstream>
#include <cstdlib>

namespace {

using core::Variant;

std::string registroDe(TF_eDoc& t) {
    std::string r;
    for (int i = 0; i < t.RichProgresso->lines().count(); ++i) r += t.RichProgresso->lines()[i] + "\n";
    return r;
}

// DIAG
void despeja(const std::string& nome, const std::string& tx2) {
    const char* dir = std::getenv("VELTA_DIAG_DIR");
    if (!dir) return;
    std::ofstream(std::string(dir) + "/" + nome + ".tx2") << tx2;
    try {
        namespace a = ClienteEDoc::testing::autoridade;
        auto lote = a::leLoteTx2(tx2);
        for (auto& d : lote.documentos) {
            auto x = a::converte(d);
            const std::string prefixo = x.modelo == a::Modelo::CTe ? "CTe" : x.modelo == a::Modelo::MDFe ? "MDFe" : "NFe";
            auto s = a::assina(x.raiz->escreve(x.xmlns), prefixo + x.chave);
            std::ofstream(std::string(dir) + "/" + nome + ".xml") << s.xml;
            std::ofstream(std::string(dir) + "/" + nome + ".xsd") << x.esquema << "\n" << x.esquemaModal;
            if (x.modal) std::ofstream(std::string(dir) + "/" + nome + ".modal.xml") << x.modal->escreve(x.xmlns);
        }
    } catch (const std::exception& e) { std::ofstream(std::string(dir) + "/" + nome + ".err") << e.what(); }
}

class DemoNaAutoridade : public ::testing::Test {
protected:
    void SetUp() override {
        // Every document the companies issue in typing, as the demo composes
        // it; the gateway then knows none of them.
        banco.execute("UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE EMITENTE = 1 AND ESPECIE = 'NFE'");
        banco.execute("UPDATE VELTA_FIS.CTE SET SITUACAO = 'D' WHERE ESPECIE = 'CTe'");
        banco.execute("UPDATE VELTA_FIS.MDFE SET SITUACAO = 'D'");
        banco.execute("UPDATE VELTA_PDV.CUPOM SET SITUACAO = 'D' WHERE SEQUENCIAL_PDV <> 2");
        gateway = std::make_unique<ClienteEDoc::testing::Processo>(
            std::vector<std::string>{VELTA_GATEWAY_PROGRAM, "--db", demo.caminho(), "--port", "0"});
        ASSERT_TRUE(gateway->esperaTexto("listening on")) << gateway->saida();
        porta = ClienteEDoc::testing::portaEscutada(gateway->saida());
        ClienteEDoc::testing::apontaGatewayDoDemo(banco, porta);
        banco.execute("UPDATE VELTA_PDV.PARAMETROS SET EDOC_PORTA = :1", {Variant(std::to_string(porta))});
    }
    void TearDown() override {
        if (gateway) gateway->para();
    }

    std::vector<Variant> coluna(const std::string& sql) {
        std::vector<Variant> r;
        for (const auto& l : banco.session().query(sql).rows) r.push_back(l.at(0));
        return r;
    }
    Variant valor(const std::string& sql, const std::vector<Variant>& p = {}) {
        const auto rows = banco.session().query(sql, p).rows;
        return rows.empty() ? Variant() : rows.at(0).at(0);
    }
    void marca(int chave, const std::vector<Variant>& ids) {
        Funcoes::LimpaClausulaIn(chave);
        for (const Variant& id : ids) Funcoes::InsereClausulaIn(chave, Variant(id.toDouble()));
    }
    static void marcaTodos(db::Query* lista) {
        for (lista->first(); !lista->eof(); lista->next()) {
            lista->edit();
            lista->fieldByName("SEL").setValue(Variant(1));
            lista->post();
        }
        lista->first();
    }

    suitedb::testing::DemoAberta demo{framework::kConexaoModulo, suitedb::testing::opcoesDemoPequena("autoridade")};
    db::Database& banco = demo.banco();
    std::unique_ptr<ClienteEDoc::testing::Processo> gateway;
    int porta = 0;
    ui::testing::ScriptedBackend ui;
};

TEST_F(DemoNaAutoridade, CadaDocumentoProprioEnviadoPelaSuaPaginaEAutorizado) {
    // The NF-e the companies issue, each in typing, by the NF-e page's "Enviar".
    const std::vector<Variant> notas = coluna("SELECT ID_NOTA_FISCAL FROM VELTA_NFE.NOTA_FISCAL WHERE EMITENTE = 1 "
                                              "AND ESPECIE = 'NFE' ORDER BY 1");
    ASSERT_GE(notas.size(), 15u);
    for (const Variant& id : notas) {
        SCOPED_TRACE("NF-e " + id.toString());
        ui::application().createForm(F_eDoc);
        TF_eDoc* tela = F_eDoc;
        ASSERT_TRUE(tela->preparaNFe(id.toInt()));
        auto envio = EDocEnvio::ligarEnvio(*tela);
        tela->btnEnvia->click();
        despeja("nfe-" + id.toString(), valor("SELECT ARQUIVO_TX2 FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {id}).toString());
        EXPECT_EQ(valor("SELECT SITUACAO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {id}).toString(), "A")
            << registroDe(*tela);
        tela->free();
    }

    // The CT-e by the CT-e page, all of them marked.
    const std::vector<Variant> conhecimentos = coluna("SELECT ID_CTE FROM VELTA_FIS.CTE WHERE ESPECIE = 'CTe' ORDER BY 1");
    ASSERT_FALSE(conhecimentos.empty());
    {
        marca(15, conhecimentos);
        ui::application().createForm(F_eDoc);
        TF_eDoc* tela = F_eDoc;
        ASSERT_TRUE(tela->preparaCTe());
        marcaTodos(tela->Q_Cte);
        tela->enviarCTe(tela->selecionarCTe());
        for (const Variant& id : conhecimentos) despeja("cte-" + id.toString(), valor("SELECT ARQUIVO_TX2 FROM VELTA_FIS.CTE WHERE ID_CTE = :1", {id}).toString());
        const std::string reg = registroDe(*tela);
        for (const Variant& id : conhecimentos)
            EXPECT_EQ(valor("SELECT SITUACAO FROM VELTA_FIS.CTE WHERE ID_CTE = :1", {id}).toString(), "A")
                << "CT-e " << id.toString() << "\n" << reg;
        tela->free();
    }

    // The MDF-e by the MDF-e page.
    const std::vector<Variant> manifestos = coluna("SELECT ID_MDFE FROM VELTA_FIS.MDFE ORDER BY 1");
    ASSERT_FALSE(manifestos.empty());
    {
        marca(16, manifestos);
        ui::application().createForm(F_eDoc);
        TF_eDoc* tela = F_eDoc;
        ASSERT_TRUE(tela->preparaMDFe());
        marcaTodos(tela->Q_MDFe);
        tela->enviarMDFe(tela->selecionarMDFe());
        for (const Variant& id : manifestos) despeja("mdfe-" + id.toString(), valor("SELECT ARQUIVO_TX2 FROM VELTA_FIS.MDFE WHERE ID_MDFE = :1", {id}).toString());
        const std::string reg = registroDe(*tela);
        for (const Variant& id : manifestos)
            EXPECT_EQ(valor("SELECT SITUACAO FROM VELTA_FIS.MDFE WHERE ID_MDFE = :1", {id}).toString(), "A")
                << "MDF-e " << id.toString() << "\n" << reg;
        tela->free();
    }

    // The coupons by the point of sale's send, on its own connection.
    const auto conexaoCaixa = demo.abreConexao("ConexaoCaixa");
    db::Database& caixa = *conexaoCaixa;
    const std::vector<Variant> cupons = coluna("SELECT ID_CUPOM FROM VELTA_PDV.CUPOM WHERE SEQUENCIAL_PDV <> 2 "
                                               "ORDER BY 1");
    ASSERT_FALSE(cupons.empty());
    const int empresa = caixa.session().selectValue("SELECT MIN(CODIGO_EMPRESA) FROM VELTA_PDV.PARAMETROS").toInt();
    PDV::InterfacePDV pdv(caixa);
    pdv.setarParametrosEDocNFCe(empresa, ClienteEDoc::TTipoConexao::tcDBE, 1, PDV::TOrigemEnvio_Log::oePDV);
    pdv.imprimeAutorizado = [](const std::string&, PDV::TTipoEnvioNFCe) {};
    pdv.rotuloAmbiente = [] { return std::string("Homologação"); };
    for (const Variant& id : cupons) {
        ui::ProgressLog fita;
        pdv.EnviarNFCe(id.toDouble(), &fita, ClienteEDoc::TFormaEmissao{}, PDV::TTipoEnvioNFCe::teNFCE);
        despeja("nfce-" + id.toString(), valor("SELECT TXT2 FROM VELTA_PDV.CUPOM WHERE ID_CUPOM = :1", {id}).toString());
        EXPECT_EQ(valor("SELECT SITUACAO FROM VELTA_PDV.CUPOM WHERE ID_CUPOM = :1", {id}).toString(), "A")
            << "cupom " << id.toString() << "\n" << fita.lines().text();
    }
}

} // namespace
