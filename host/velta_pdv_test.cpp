// velta-pdv: the program run as a process on a new demo database, and its
// window driven as a user would against the demo gateway (velta-gateway,
// strict as the authority is), through the point-of-sale library as the
// program links it, every coupon state read back from the database.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "TelaPDV.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/sqlite/session.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "edoc/testing/ProcessoGateway.h"
#include "suitedb/demo/generator.h"
#include "suitedb/suitedb.h"
#include "suitedb/test_support.h"
#include "suitedb/testing/demo_aberta.h"
#include "ui/application.h"
#include "ui/testing/robot_walk.h"
#include "ui/testing/scripted_backend.h"
#include "ui/testing/screen_check.h"

namespace {

using ClienteEDoc::testing::Processo;
using core::Variant;

constexpr const char* kSenhaDemo = "pdv-demo";

suitedb::demo::Opcoes opcoesDemo() { return suitedb::testing::opcoesDemoPequena(kSenhaDemo); }

// ---------------------------------------------------------------- the program

struct Saida {
    int codigo;
    std::string texto;
};

Saida roda(std::vector<std::string> argumentos, std::vector<std::pair<std::string, std::string>> ambiente = {}) {
    argumentos.insert(argumentos.begin(), VELTA_PDV);
    ambiente.emplace_back("QT_QPA_PLATFORM", "offscreen");
    Processo p(argumentos, ambiente);
    const int codigo = p.termina(120000);
    return {codigo, p.saida()};
}

TEST(VeltaPDVPrograma, OpcoesEntradaEImagem) {
    suitedb::testing::DemoPequena demo(opcoesDemo());
    const std::string imagem = demo.pasta().file("pdv.png");
    struct Caso {
        const char* nome;
        std::vector<std::string> argumentos;
        std::vector<std::pair<std::string, std::string>> ambiente;
        int codigo;
        const char* texto;
    } casos[] = {
        {"ajuda", {"--help"}, {}, 0, "uso: velta-pdv"},
        {"sem módulo", {"--module", "x.so"}, {}, 2, "--module não se aplica"},
        {"senha na linha", {"--password", "x"}, {}, 2, "não é aceita na linha de comando"},
        {"banco que não existe", {"--db", demo.pasta().file("nenhum.db")}, {{"VELTA_PASSWORD", kSenhaDemo}}, 1,
         "não existe"},
        {"senha errada", {"--db", demo.caminho()}, {{"VELTA_PASSWORD", "errada"}}, 1, "usuário ou senha inválidos"},
        {"imagem da janela",
         {"--db", demo.caminho(), "--screenshot", imagem},
         {{"VELTA_PASSWORD", kSenhaDemo}},
         0,
         "6 cupons; imagem gravada em"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Saida s = roda(c.argumentos, c.ambiente);
        EXPECT_EQ(s.codigo, c.codigo) << s.texto;
        EXPECT_NE(s.texto.find(c.texto), std::string::npos) << s.texto;
        // A password never shows.
        EXPECT_EQ(s.texto.find(kSenhaDemo), std::string::npos);
    }
    EXPECT_TRUE(std::filesystem::file_size(imagem) > 0);
}

// ---------------------------------------------------------------- the window

// The window on a login of the demo user, as velta-pdv opens it, the
// counters' settings pointed at the gateway of the derived fixture.
class Caixa : public ::testing::Test {
protected:
    Caixa() : demo(opcoesDemo()), sessao(demo.entra("DEMO", "papel-pdv")) {}
    ~Caixa() override {
        if (tela) tela->free();
        conexao.close();
    }
    void abre(int porta) {
        db::sqlite::Session dono = demo.dono();
        dono.execute("UPDATE VELTA_PDV.PARAMETROS SET EDOC_PORTA = :1", {Variant(std::to_string(porta))});
        dono.execute("UPDATE VELTA_PDV.PDV SET SAT_PORTA = :1 WHERE SAT_IP IS NOT NULL", {Variant(std::to_string(porta))});
        conexao.setParams({"SERVER NAME=" + demo.caminho(), "USER NAME=DEMO"});
        conexao.adopt(sessao.handle());
        tela = ui::make<TelaPDV>(&ui::application(), conexao);
        tela->abreArquivo = [this](const std::string& f) {
            abertos.push_back(f);
            return true;
        };
        tela->imprimeArquivo = [this](const std::string& f) {
            impressos.push_back(f);
            return true;
        };
    }
    std::string valor(const std::string& sql) {
        const Variant v = sessao.selectValue(sql);
        return v.isNull() ? std::string("<null>") : v.toString();
    }
    std::string coluna(double id, const std::string& c) {
        return valor("SELECT " + c + " FROM VELTA_PDV.CUPOM WHERE ID_CUPOM = " +
                     std::to_string(static_cast<long long>(id)));
    }
    std::string situacao(double id) { return coluna(id, "SITUACAO"); }
    double cupom(const std::string& onde) {
        return std::stod(valor("SELECT MIN(ID_CUPOM) FROM VELTA_PDV.CUPOM WHERE " + onde));
    }
    // The coupon chosen in the grid, as the user clicks its row.
    void escolhe(double id) {
        ASSERT_TRUE(tela->Q_Cupons.locate("ID_CUPOM", Variant(id)));
        ASSERT_EQ(tela->Q_Cupons.fieldByName("ID_CUPOM").asFloat(), id);
    }
    std::string fita() const { return tela->mmFita->lines().text(); }
    bool naFita(const std::string& t) const { return fita().find(t) != std::string::npos; }
    // A click on a shown, enabled button, the log emptied first.
    void clica(ui::Button* b) {
        ASSERT_TRUE(b->visible() && b->enabled()) << b->name();
        tela->mmFita->clearLog();
        b->click();
    }
    // The grid shows the state the database holds.
    void gradeComoOBanco(double id) {
        escolhe(id);
        EXPECT_EQ(tela->Q_Cupons.fieldByName("SITUACAO").asString(), situacao(id));
    }

    suitedb::testing::DemoPequena demo;
    db::sqlite::Session sessao;
    ui::testing::ScriptedBackend ui;
    db::Database conexao{"ConexaoPDV"};
    ui::Ptr<TelaPDV> tela;
    std::vector<std::string> abertos, impressos;
};

// ---------------------------------------------------------------- with the demo gateway

// velta-gateway on a free port, strict, as scripts/run starts it.
class CaixaDemo : public Caixa {
protected:
    CaixaDemo() {
        gateway = std::make_unique<Processo>(
            std::vector<std::string>{VELTA_GATEWAY_PROGRAM, "--db", demo.caminho(), "--port", "0"});
        EXPECT_TRUE(gateway->esperaTexto("listening on")) << gateway->saida();
        abre(ClienteEDoc::testing::portaEscutada(gateway->saida()));
    }
    std::unique_ptr<Processo> gateway;
};

TEST_F(CaixaDemo, ListaOsCuponsDoDemoComASituacao) {
    EXPECT_EQ(tela->Q_Cupons.recordCount(), std::stoi(valor("SELECT COUNT(*) FROM VELTA_PDV.CUPOM")));
    // The program opened the module's connection through the library, from its own.
    EXPECT_NE(db::Database::find("Data_Base"), nullptr);
    for (tela->Q_Cupons.first(); !tela->Q_Cupons.eof(); tela->Q_Cupons.next())
        EXPECT_EQ(tela->Q_Cupons.fieldByName("SITUACAO").asString(),
                  situacao(tela->Q_Cupons.fieldByName("ID_CUPOM").asFloat()));
    escolhe(cupom("SEQUENCIAL_PDV = 2"));
    EXPECT_EQ(tela->tipoCupom(), PDV::TTipoEnvioNFCe::TeCFE);
    // The SAT's coupon has none of the gateway's NFC-e operations on a key.
    for (ui::Button* b : {tela->B_Resolver, tela->B_Descartar, tela->B_Visualizar, tela->B_Email, tela->B_XML})
        EXPECT_FALSE(b->enabled()) << b->name();
    escolhe(cupom("SEQUENCIAL_PDV = 1"));
    EXPECT_EQ(tela->tipoCupom(), PDV::TTipoEnvioNFCe::teNFCE);
    EXPECT_TRUE(tela->B_Resolver->enabled());
}

// The window as a user meets it: its layout on the demo's coupons, a walk
// through every control, and its picture in the screens gallery.
TEST_F(CaixaDemo, JanelaPassaNoLayoutENaCaminhada) {
    clica(tela->B_Status);
    EXPECT_TRUE(ui::testing::screenLooksRight(*tela));
    EXPECT_TRUE(ui::testing::walksRight(*tela));
}

// The demo's coupons sent to the demo gateway, each state read back: the
// authority either authorises the coupon or refuses it with its code, which
// the log shows while the coupon goes back to typing (its document
// discarded at the gateway) to be put right and sent again.
TEST_F(CaixaDemo, CuponsDoDemoVaoAoGateway) {
    auto autorizadoOuRecusado = [&](double id, const std::string& autorizado) {
        const std::string s = situacao(id);
        if (s == "A") {
            EXPECT_TRUE(naFita(autorizado)) << fita();
            EXPECT_NE(coluna(id, "NUMERO_PROTOCOLO"), "<null>");
        } else {
            EXPECT_EQ(s, "D") << fita();
            EXPECT_TRUE(naFita("Rejeição")) << fita();
        }
        gradeComoOBanco(id);
    };
    const double nfce = cupom("SITUACAO = 'D' AND SEQUENCIAL_PDV = 1");
    escolhe(nfce);
    clica(tela->B_Enviar);
    autorizadoOuRecusado(nfce, "Autorizado o uso da NFCe");
    EXPECT_NE(coluna(nfce, "TXT2"), "<null>");   // the TX2 it sent is kept

    // The coupon left in processing: the gateway does not know it, so the
    // re-send sends it.
    const double processando = cupom("SITUACAO = 'P'");
    escolhe(processando);
    clica(tela->B_Reenviar);
    autorizadoOuRecusado(processando, "Autorizado o uso da NFCe");

    // Counter 2's coupon as CF-e, through the SAT behind the same gateway.
    const double cfe = cupom("SITUACAO = 'D' AND SEQUENCIAL_PDV = 2");
    escolhe(cfe);
    clica(tela->B_Enviar);
    EXPECT_TRUE(naFita("Início do Envio da CFe ao SAT")) << fita();
    EXPECT_EQ(situacao(cfe), "A") << fita();
    EXPECT_TRUE(naFita("Autorizado o uso da CFe")) << fita();
    gradeComoOBanco(cfe);

    // The service status and the counters' emission mode.
    clica(tela->B_Status);
    EXPECT_TRUE(naFita("AMBIENTE=Homologação")) << fita();
    EXPECT_TRUE(naFita("Manager eDoc ativo.")) << fita();
    ASSERT_GT(tela->CB_Motivo->items().count(), 0);
    tela->CB_Emissao->selectItem(1);
    ASSERT_TRUE(tela->CB_Motivo->enabled());
    tela->CB_Motivo->setItemIndex(0);
    clica(tela->B_Modo);
    EXPECT_TRUE(naFita("Modo de emissão alterado.")) << fita();
    EXPECT_EQ(valor("SELECT COUNT(*) FROM VELTA_PDV.PDV WHERE ATIVO = 1 AND TIPO_EMISSAO <> 9"), "0");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM VELTA_PDV.PDV_LOG_TIPO_EMISSAO WHERE TIPO_EMISSAO = 9 AND USUARIO = 'DEMO'"),
              valor("SELECT COUNT(*) FROM VELTA_PDV.PDV WHERE ATIVO = 1 AND MODO_INTEGRACAO = 'ONLINE'"));
    tela->CB_Emissao->selectItem(0);
    clica(tela->B_Modo);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM VELTA_PDV.PDV WHERE ATIVO = 1 AND TIPO_EMISSAO <> 1"), "0");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM VELTA_PDV.PDV WHERE CONTINGENCIA_DATA IS NOT NULL"), "0");
}

// ---------------------------------------------------------------- every operation

// A gateway in the test that authorises what it gets, so that every
// operation of the window walks its whole road on the demo's coupons.
class CaixaRoteiro : public Caixa {
protected:
    CaixaRoteiro() {
        gateway.credenciais("DEMO", "demo", "demo-edoc");
        gateway.iniciar();
        abre(gateway.porta());
    }
    std::vector<ClienteEDoc::testing::RequisicaoRecebida> pedidos(const std::string& caminho) {
        std::vector<ClienteEDoc::testing::RequisicaoRecebida> r;
        for (const auto& q : gateway.requisicoes())
            if (q.caminho == caminho) r.push_back(q);
        return r;
    }
    ClienteEDoc::testing::ManagerEDocFalso gateway;
};

TEST_F(CaixaRoteiro, CupomEnviadoConsultadoImpressoEnviadoPorEmailECancelado) {
    const double id = cupom("SITUACAO = 'D' AND SEQUENCIAL_PDV = 1");
    escolhe(id);
    clica(tela->B_TX2);
    EXPECT_TRUE(naFita("TX2 do cupom")) << fita();
    EXPECT_TRUE(naFita("INCLUIR")) << fita();
    EXPECT_EQ(situacao(id), "D");   // a look at the text changes nothing

    clica(tela->B_Enviar);
    ASSERT_EQ(situacao(id), "A") << fita();
    gradeComoOBanco(id);
    const std::string chave = coluna(id, "CHAVE_ACESSO");
    EXPECT_EQ(tela->Q_Cupons.fieldByName("CHAVE_ACESSO").asString(), chave);

    clica(tela->B_Consultar);
    EXPECT_TRUE(naFita("Autorizado o uso da NFCe")) << fita();

    ui.onInput("Destinatários").answer("cliente@exemplo.com.br");
    clica(tela->B_Email);
    ASSERT_EQ(pedidos("nfce/email").size(), 1u);
    EXPECT_TRUE(naFita("E-mail enviado para: cliente@exemplo.com.br")) << fita();

    // Counter 1 prints through the gateway: the second copy goes to its printer.
    clica(tela->B_Imprimir);
    const auto impressao = pedidos("nfce/imprime");
    ASSERT_FALSE(impressao.empty());
    EXPECT_NE(impressao.back().query.find("SEGUNDA%20VIA"), std::string::npos) << impressao.back().query;

    clica(tela->B_Visualizar);
    ASSERT_EQ(abertos.size(), 1u);
    EXPECT_NE(abertos[0].find(chave + ".pdf"), std::string::npos);

    ui.onMessageContaining("Deseja visualizar o arquivo XML").answer(ui::mrYes);
    clica(tela->B_XML);
    ASSERT_EQ(abertos.size(), 2u);
    EXPECT_NE(abertos[1].find(chave + ".xml"), std::string::npos);

    // A justification too short is refused before anything is sent.
    ui.onInput("Justificativa").answer("curta");
    clica(tela->B_Cancelar);
    EXPECT_EQ(situacao(id), "A");
    EXPECT_TRUE(pedidos("nfce/cancela").empty());
    ui.onInput("Justificativa").answer("Cliente desistiu da compra");
    clica(tela->B_Cancelar);
    EXPECT_EQ(situacao(id), "C") << fita();
    EXPECT_EQ(coluna(id, "CANCELAMENTO_MOTIVO"), "Cliente desistiu da compra");
    EXPECT_EQ(coluna(id, "CANCELAMENTO_USER"), "DEMO");
    gradeComoOBanco(id);
}

TEST_F(CaixaRoteiro, CupemEmProcessamentoResolvidoEDescartado) {
    const double p = cupom("SITUACAO = 'P'");
    const std::string chave = coluna(p, "CHAVE_ACESSO");
    gateway.documento(ClienteEDoc::testing::DocumentoFalso{
        .tipo = "nfce", .chave = chave, .situacao = "RECEBIDA", .cstat = "105", .motivo = "Lote em processamento"});
    escolhe(p);
    clica(tela->B_Resolver);
    EXPECT_EQ(situacao(p), "A") << fita();
    gradeComoOBanco(p);
    ui.onMessageContaining("Descartar no Manager eDoc").answer(ui::mrYes);
    clica(tela->B_Descartar);
    EXPECT_EQ(pedidos("nfce/descarta").size(), 1u);
    EXPECT_TRUE(naFita("Descartando NFCe")) << fita();
    // No answer Yes: nothing is discarded.
    ui.onMessageContaining("Descartar no Manager eDoc").answer(ui::mrNo);
    clica(tela->B_Descartar);
    EXPECT_EQ(pedidos("nfce/descarta").size(), 1u);
}

TEST_F(CaixaRoteiro, CFeDoSATEnviadoImpressoECancelado) {
    const double cfe = cupom("SITUACAO = 'D' AND SEQUENCIAL_PDV = 2");
    escolhe(cfe);
    clica(tela->B_TX2);
    EXPECT_TRUE(naFita("versaoDadosEnt_A03")) << fita();
    clica(tela->B_Enviar);
    ASSERT_EQ(situacao(cfe), "A") << fita();
    // Counter 2 prints the PDF on the workstation.
    EXPECT_EQ(impressos.size(), 1u);
    clica(tela->B_Consultar);
    EXPECT_TRUE(naFita("A - ")) << fita();
    clica(tela->B_Imprimir);
    EXPECT_EQ(impressos.size(), 2u);
    ui.onInput("Justificativa").answer("Cupom emitido em duplicidade");
    clica(tela->B_Cancelar);
    EXPECT_EQ(situacao(cfe), "C") << fita();
    gradeComoOBanco(cfe);
}

TEST_F(CaixaRoteiro, InutilizacaoDeUmaFaixa) {
    escolhe(cupom("SEQUENCIAL_PDV = 1"));
    struct Caso {
        const char* nome;
        std::string inicial, final;
        bool enviada;
    } casos[] = {{"faixa invertida", "20", "10", false}, {"número com letra", "1a", "5", false},
                 {"faixa", "100", "110", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        gateway.limpaRequisicoes();
        ui.onInput("Série").answer("1");
        ui.onInput("Número inicial").answer(c.inicial);
        ui.onInput("Número final").answer(c.final);
        ui.onInput("Justificativa").answer("Numeração saltada pelo caixa");
        clica(tela->B_Inutilizar);
        const auto r = pedidos("nfce/inutiliza");
        ASSERT_EQ(r.size(), c.enviada ? 1u : 0u) << fita();
        if (!c.enviada) continue;
        EXPECT_EQ(r[0].campo("NFIni"), c.inicial);
        EXPECT_EQ(r[0].campo("NFFin"), c.final);
        EXPECT_TRUE(naFita("102 - Inutilização de número homologado")) << fita();
    }
}

} // namespace
