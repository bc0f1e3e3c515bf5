// The e-mail resend and the XML export of the e-document screen against the
// stand-in gateway: the selection checks, one request per billing address, the
// reply and failure lines, the addressee of a CT-e, the export that stops at
// the first failing document, the NFS-e export request and its file.
#include "edoc/U_eDoc.h"
#include "edoc/pages/romaneio/PaginaRomaneio.h"
#include "edoc/pages/nfe/NotasEDoc.h"
#include "edoc/pages/cte/CTeEDoc.h"
#include "edoc/pages/mdfe/PaginaMDFe.h"
#include "edoc/pages/KitSaida.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/BancoTeste.h"
#include "net/http.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"

namespace {

using ClienteEDoc::testing::DocumentoFalso;
using ClienteEDoc::testing::Falha;
using ClienteEDoc::testing::ManagerEDocFalso;
using ClienteEDoc::testing::RequisicaoRecebida;
using ClienteEDoc::testing::Resposta;
using core::Variant;
using suitedb::testing::NotaCriada;

namespace fs = std::filesystem;

// The same constant goes to the gateway's credentials and to EDOC_SENHA in the parameters row, so
// the two sides cannot drift apart.
constexpr const char* kSenha = "Gw#Teste1";

// Reads the file in binary mode, so no line ending is translated and bodies can be compared byte
// by byte. A file that cannot be opened gives an empty string, which is why some callers check
// that it exists first.
std::string le(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Holds one company whose parameters point at the running gateway, plus a scratch folder. A test
// creates its notes, opens the screen with telaNaNota, fills a list with naLista or listaMDFe,
// clears the recorded requests and then acts, so that pedidos and linhas show what the action did.
class EmailTeste : public framework::testing::TelaTeste {
protected:
    EmailTeste() : fx(banco.database()) {
        // mkdtemp replaces the six X characters inside the buffer itself, so the template has to
        // be a writable string. If it fails, pasta stays empty and TearDown has no folder to
        // remove.
        std::string modelo = (fs::temp_directory_path() / "velta-email-XXXXXX").string();
        if (::mkdtemp(modelo.data())) pasta = modelo;
        gateway.credenciais("GRUPO1", "edoc", kSenha);
        gateway.vencimentoCertificado("31/12/2099 23:59:59");
        gateway.iniciar();
        e = fx.empresa({.uf = "SP"});
        banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE) VALUES (:1, 1)", {Variant(e)});
        // User, group and password repeat what gateway.credenciais was given, and the port is read
        // from the gateway after iniciar. A change to either side has to be made on the other too.
        banco.executa("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, "
                      "EDOC_GRUPO, EDOC_SENHA, EDOC_DELIMITADOR, EDOC_TEMPO_CONEXAO, EDOC_TEMPO_LEITURA) "
                      "VALUES (:1, 'edoc', '127.0.0.1', :2, 'GRUPO1', :3, '|', 1000, 2000)",
                      {Variant(e), Variant(gateway.porta()), Variant(kSenha)});
    }
    // The form is freed here, while the gateway and the database members still exist, because
    // members are destroyed only after TearDown. A test that never opened the screen leaves tela
    // null.
    void TearDown() override {
        if (tela) tela->free();
        if (!pasta.empty()) fs::remove_all(pasta);
    }

    // A note of the company; the gateway holds it as authorised unless told otherwise.
    NotaCriada nota(const char* situacao = "A", bool conhecida = true) {
        // situacao is the state in the local database only. The gateway document below is
        // AUTORIZADA whatever is passed here, so a 'D' or 'C' note still counts as authorised on
        // the other side.
        NotaCriada n = fx.nota({.empresa = e, .nfe = true, .situacaoNfe = situacao, .emitente = 1});
        // Each note gets its own addressee entity, so an address added for one note does not reach
        // another unless a test links them on purpose.
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET ID_ENTIDADE_DEST = :1 WHERE ID_NOTA_FISCAL = :2",
                      {Variant(double(fx.entidade())), Variant(*n.nfe)});
        // With conhecida false the key is never registered with the gateway, which is how the
        // export test makes one document fail.
        if (conhecida) {
            DocumentoFalso d;
            d.tipo = "nfe";
            d.chave = n.chaveAcesso;
            d.situacao = "AUTORIZADA";
            gateway.documento(d);
        }
        return n;
    }
    // Read back as text from the row, because the expected messages, request fields and file names
    // are built from it.
    std::string numero(const NotaCriada& n) {
        return banco.valor("SELECT NUMERO_DOCUMENTO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                           {Variant(*n.nfe)})
            .toString();
    }
    double entidade(const NotaCriada& n) {
        return banco.valor("SELECT ID_ENTIDADE_DEST FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                           {Variant(*n.nfe)})
            .toDouble();
    }
    // A billing ('FA') or other address of an entity.
    void email(double ent, const std::string& endereco, const char* tipo = "FA") {
        banco.executa("INSERT INTO VELTA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                      "VALUES (VELTA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, :1, :2, :3)",
                      {Variant(ent), Variant(tipo), Variant(endereco)});
    }
    // createForm fills the global F_eDoc, and tela keeps that pointer for TearDown. Call it once
    // per test: a second call would overwrite tela, and the first form would no longer be freed
    // here.
    TF_eDoc& telaNaNota(const NotaCriada& n) {
        ui::application().createForm(F_eDoc);
        tela = F_eDoc;
        EXPECT_TRUE(tela->preparaNFe(static_cast<int>(*n.nfe)));
        return *tela;
    }
    // Replaces the page's own query with a fixed list in which SEL is 1, so every row counts as
    // marked. Rows come in note id order, which the tests on request order depend on.
    void naLista(TF_eDoc& t, const std::vector<NotaCriada>& notas) {
        // The leading 0 keeps the IN list valid when there are no notes. Ids 5 and 8 give "0, 5,
        // 8", while an empty vector gives "0", which selects nothing.
        std::string ids = "0";
        for (const NotaCriada& n : notas) ids += ", " + std::to_string(*n.nfe);
        t.paginaRomaneio().Q_Romaneio->close();
        t.paginaRomaneio().Q_Romaneio->setSql("SELECT NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO, NF.SERIE, NF.SITUACAO, "
                             "NF.CODIGO_EMPRESA, 'Não' REENTREGA, 1 SEL FROM VELTA_NFE.NOTA_FISCAL NF "
                             "WHERE NF.ID_NOTA_FISCAL IN (" + ids + ") ORDER BY NF.ID_NOTA_FISCAL");
        t.paginaRomaneio().Q_Romaneio->open();
        t.TabSheetRomaneio->setTabVisible(true);
        t.PageControl1->setActivePage(t.TabSheetRomaneio);
    }
    // Returns copies of the requests whose path matches exactly, in the order the gateway lists
    // them. The result stays valid after limpaRequisicoes.
    std::vector<RequisicaoRecebida> pedidos(const std::string& caminho) {
        std::vector<RequisicaoRecebida> r;
        for (const RequisicaoRecebida& q : gateway.requisicoes())
            if (q.caminho == caminho) r.push_back(q);
        return r;
    }
    // Picks the progress lines of one colour. The tests read green as success and red as failure,
    // so a message logged in another colour would be missed.
    std::vector<std::string> linhas(TF_eDoc& t, ui::Color cor) {
        std::vector<std::string> r;
        for (const auto& l : t.RichProgresso->logLines())
            if (l.color == cor) r.push_back(l.text);
        return r;
    }
    // The id also yields the number and the key: id 1 becomes number 701 with 11 inside the key.
    // Adding 10 keeps that part at two digits for ids up to 89, so the key stays 44 digits long.
    int mdfe(int id, const char* situacao) {
        banco.executa("INSERT INTO VELTA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO, "
                      "CHAVE_ACESSO) VALUES (:1, :2, :3, '1', :4, :5)",
                      {Variant(id), Variant(e), Variant(700 + id), Variant(situacao),
                       Variant("35261212345678000190580010000007" + std::to_string(10 + id) + "1000000000")});
        return id;
    }
    // The ids go into the SQL as text, so the caller passes a ready comma list. "0" stands for an
    // empty selection, since no test creates an MDF-e with that id.
    void listaMDFe(TF_eDoc& t, const std::string& ids) {
        t.paginaMDFe().Q_MDFe->close();
        t.paginaMDFe().Q_MDFe->setSql("SELECT M.ID_MDFE, M.NUMERO_DOCUMENTO, M.CODIGO_EMPRESA, 1 SEL FROM VELTA_FIS.MDFE M "
                         "WHERE M.ID_MDFE IN (" + ids + ")");
        t.paginaMDFe().Q_MDFe->open();
        t.TabSheetMDFe->setTabVisible(true);
        t.PageControl1->setActivePage(t.TabSheetMDFe);
    }

    suitedb::testing::Fixture fx;
    ManagerEDocFalso gateway;
    int e = 0;
    // Null until telaNaNota runs; TearDown frees it.
    TF_eDoc* tela = nullptr;
    std::string pasta;
};

// ---- Selection checks ---------------------------------------------------------------------------

TEST_F(EmailTeste, ChecagensDaSelecao) {
    using C = EDocPagina::ChecagemSelecao;
    // One note for each state under test. Only the one in state D is refused for e-mail, and the
    // warning has to name it without naming the authorised note beside it.
    const NotaCriada a = nota("A");
    const NotaCriada d = nota("D");
    const NotaCriada c = nota("C");
    TF_eDoc& t = telaNaNota(a);
    mdfe(1, "E");
    mdfe(2, "C");
    // The selection is a function rather than a data set because all cases share one screen: each
    // list must be built when its case runs, replacing the list of the case before.
    struct Caso {
        const char* nome;
        C checagem;
        std::function<db::DataSet&()> selecao;
        std::string aviso;   // empty: allowed
    };
    const std::string naoPermitido = " selecionada(s) não é permitido envio de email! Somente é permitido enviar "
                                     "e-mail de notas fiscais Autorizadas ou Canceladas! ";
    // The lambdas capture the screen and the notes by reference, so they are valid only inside
    // this test. The numbers in the expected texts are read now, when the table is built.
    const Caso casos[] = {
        {"A e D", C::ReenviarEmail, [&]() -> db::DataSet& { naLista(t, {a, d}); return *t.selecionarNFe(); },
         "Para a(s) nota(s) " + numero(d) + naoPermitido},
        {"A e C", C::ExportaXml, [&]() -> db::DataSet& { naLista(t, {a, c}); return *t.selecionarNFe(); }, ""},
        {"nenhuma nota", C::ReenviarEmail, [&]() -> db::DataSet& { naLista(t, {}); return *t.selecionarNFe(); },
         "Atenção! Selecione uma nota para prosseguir! "},
        {"nenhum CT-e", C::ReenviarEmailCTe, [&]() -> db::DataSet& { return *t.cte().selecionarCTeEmail(); },
         "Atenção! Selecione uma CTe para prosseguir! "},
        {"nenhum MDF-e", C::ExportaXMLMDFe, [&]() -> db::DataSet& { listaMDFe(t, "0"); return *t.paginaMDFe().selecionarMDFeSaida(); },
         "Atenção! Selecione uma MDFe para prosseguir! "},
        {"MDF-e encerrado", C::ReenviarEmailMDFe,
         [&]() -> db::DataSet& { listaMDFe(t, "1"); return *t.paginaMDFe().selecionarMDFeSaida(); },
         "Para a(s) mdfe(s) 701 selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de "
         "MDFes Autorizadas ou Canceladas! "},
        {"MDF-e encerrado exportado", C::ExportaXMLMDFe,
         [&]() -> db::DataSet& { listaMDFe(t, "1"); return *t.paginaMDFe().selecionarMDFeSaida(); },
         "O(s) MDFe(s) 701 selecionado(s) não podem ser exportados! Somente é permitido exportar XML de MDFes "
         "Autorizados ou Cancelados! "},
        {"MDF-e cancelado", C::ReenviarEmailMDFe,
         [&]() -> db::DataSet& { listaMDFe(t, "2"); return *t.paginaMDFe().selecionarMDFeSaida(); }, ""},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        // Drops the messages of the previous case, so the count at the end of the loop belongs to
        // this case alone.
        ui.clearRecords();
        db::DataSet& s = k.selecao();
        // The answer is scripted before the check runs, and only where a warning is expected. An
        // empty aviso therefore means three things at once: no scripted answer, a true result and
        // no message.
        if (!k.aviso.empty()) ui.onMessage(k.aviso).answer(ui::mrOk);
        EXPECT_EQ(EDocPagina::verificaSelecao(k.checagem, s), k.aviso.empty());
        EXPECT_EQ(ui.messages().size(), k.aviso.empty() ? 0u : 1u);
    }
}

// A refused selection sends nothing.
TEST_F(EmailTeste, NotaEmDigitacaoNaoEnviaNada) {
    const NotaCriada a = nota("A");
    const NotaCriada d = nota("D");
    // The authorised note has a billing address, so it would be mailed if the selection were let
    // through. Without this row the empty request list would prove nothing.
    email(entidade(a), "a@cliente.com.br");
    TF_eDoc& t = telaNaNota(a);
    naLista(t, {a, d});
    gateway.limpaRequisicoes();
    ui.onMessageContaining("Para a(s) nota(s) " + numero(d)).answer(ui::mrOk);
    t.btnReenvia->click();
    EXPECT_TRUE(pedidos("nfe/email").empty());
    // The button must be usable again after a refusal as well as after a completed run.
    EXPECT_TRUE(t.btnReenvia->enabled());
}

// ---- E-mail ---------------------------------------------------------------------------------------

TEST_F(EmailTeste, UmPedidoPorEnderecoDeCobranca) {
    const NotaCriada a = nota("A");
    const NotaCriada semEndereco = nota("A");
    email(entidade(a), "compras@cliente.com.br");
    email(entidade(a), "financeiro@cliente.com.br");
    // Type CO is not a billing address, so this one must stay out of the requests; a third request
    // would show that the type filter was lost.
    email(entidade(a), "outro@cliente.com.br", "CO");
    TF_eDoc& t = telaNaNota(a);
    naLista(t, {a, semEndereco});
    // Falha also scripts a successful reply: ComoDada returns the text as it stands. The part
    // after "OK," is what the green line must begin with, so "OK,E-mail enfileirado" shows up as
    // "E-mail enfileirado! Nota: ...".
    Falha ok;
    ok.resposta = Resposta::ComoDada;
    ok.texto = "OK,E-mail enfileirado";
    gateway.falha("nfe/email", ok, a.chaveAcesso);
    gateway.limpaRequisicoes();
    // The button asks before sending; without the yes there would be no requests to check.
    ui.onMessage("Deseja reenviar o email da nota Fiscal eletrônica?").answer(ui::mrYes);
    t.btnReenvia->click();

    const auto r = pedidos("nfe/email");
    // ASSERT rather than EXPECT, because the loop below indexes both requests.
    ASSERT_EQ(r.size(), 2u);
    const char* enderecos[] = {"compras@cliente.com.br", "financeiro@cliente.com.br"};
    for (std::size_t i = 0; i < 2; ++i) {
        // Compares the complete list of field names in order, so a field added, dropped or moved
        // in the request fails here even if the values checked below are right.
        std::vector<std::string> nomes;
        for (const auto& [n, v] : r[i].campos) nomes.push_back(n);
        EXPECT_EQ(nomes, (std::vector<std::string>{"EmailDestinatario", "ChaveNota", "EmailCCo", "EmailCC", "Assunto",
                                                   "Texto", "AnexaPDF"}));
        EXPECT_EQ(r[i].campo("EmailDestinatario"), enderecos[i]);
        EXPECT_EQ(r[i].campo("ChaveNota"), a.chaveAcesso);
        EXPECT_EQ(r[i].campo("Assunto"), "NOTA FISCAL ELETRÔNICA : " + numero(a));
        EXPECT_EQ(r[i].campo("AnexaPDF"), "1");
    }
    const auto verdes = linhas(t, ui::clGreen);
    ASSERT_EQ(verdes.size(), 2u);
    // rfind with position 0 is a prefix test: the addressee at the end of the line is left
    // unchecked. The tests use the same form for the other log lines.
    EXPECT_EQ(verdes[0].rfind("E-mail enfileirado! Nota: " + numero(a) + " ! Destinatário :", 0), 0u) << verdes[0];
    const auto vermelhas = linhas(t, ui::clRed);
    ASSERT_EQ(vermelhas.size(), 1u);
    // The two spaces after "Não" are part of the expected text. The note without an address gives
    // one red line and no request, and does not stop the other note from being mailed.
    EXPECT_EQ(vermelhas[0].rfind("Não  existe email cadastrado para destinatário: ", 0), 0u) << vermelhas[0];
    EXPECT_NE(vermelhas[0].find(", nota :" + numero(semEndereco)), std::string::npos);
    EXPECT_TRUE(t.btnReenvia->enabled());
}

TEST_F(EmailTeste, FalhaDeUmEnderecoNaoParaOProximoDocumento) {
    const NotaCriada n1 = nota("A"), n2 = nota("A"), n3 = nota("A");
    for (const NotaCriada* n : {&n1, &n2, &n3}) email(entidade(*n), "nota" + numero(*n) + "@cliente.com.br");
    // A second address for the middle note. Once the first one fails this one must not be tried,
    // so three requests are expected in all, not four.
    email(entidade(n2), "zz-segundo@cliente.com.br");
    Falha f;
    f.texto = "Servidor de e-mail indisponível";
    // The failure is used up after one request. Had the loop gone on to the second address of n2,
    // that request would succeed and give a third green line.
    f.vezes = 1;
    gateway.falha("nfe/email", f, n2.chaveAcesso);
    TF_eDoc& t = telaNaNota(n1);
    naLista(t, {n1, n2, n3});
    gateway.limpaRequisicoes();
    // Called directly rather than through the button, so there is no confirmation to answer.
    t.notas().gerenciaReenvioemails(*t.selecionarNFe());
    const auto r = pedidos("nfe/email");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].campo("ChaveNota"), n1.chaveAcesso);
    EXPECT_EQ(r[1].campo("ChaveNota"), n2.chaveAcesso);
    EXPECT_EQ(r[2].campo("ChaveNota"), n3.chaveAcesso);
    const auto vermelhas = linhas(t, ui::clRed);
    ASSERT_EQ(vermelhas.size(), 1u);
    EXPECT_NE(vermelhas[0].find("Servidor de e-mail indisponível"), std::string::npos) << vermelhas[0];
    EXPECT_EQ(linhas(t, ui::clGreen).size(), 2u);
}

TEST_F(EmailTeste, CTeVaiAoPapelDoTomador) {
    const NotaCriada a = nota("A");
    // Both parties have a billing address, so taking the wrong role would produce a wrong
    // addressee rather than an empty result.
    const double remetente = double(fx.entidade({.nome = "REMETENTE DO CTE"}));
    const double recebedor = double(fx.entidade({.nome = "RECEBEDOR DO CTE"}));
    email(remetente, "remetente@x.com.br");
    email(recebedor, "recebedor@x.com.br");
    const std::string chave = "35261212345678000190570010000005011000000001";
    // TOMADOR_PAPEL 2 has to lead to ID_RECEBEDOR, the column bound to :4. ID_REMETENTE is filled
    // only as the wrong choice.
    banco.executa("INSERT INTO VELTA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO, CHAVE_ACESSO, "
                  "TOMADOR_PAPEL, ID_REMETENTE, ID_RECEBEDOR) VALUES (51, :1, 501, '1', 'A', :2, 2, :3, :4)",
                  {Variant(e), Variant(chave), Variant(remetente), Variant(recebedor)});
    DocumentoFalso d;
    d.tipo = "cte";
    d.chave = chave;
    d.situacao = "AUTORIZADA";
    gateway.documento(d);
    TF_eDoc& t = telaNaNota(a);
    db::Query* s = t.cte().selecionarCTeEmail();
    // The page's grid marks nothing here: key 1 as the test writes it.
    banco.executa("INSERT INTO VELTA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 51)");
    // The query was opened before the key row was inserted, so it has to be run again to see CT-e
    // 51.
    s->close();
    s->open();
    gateway.limpaRequisicoes();
    t.cte().gerenciaReenvioEmailsCte(*s);
    const auto r = pedidos("cte/email");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].campo("EmailDestinatario"), "recebedor@x.com.br");
    EXPECT_EQ(r[0].campo("Assunto"), "Envio de Conhecimento Transporte Eletrônico CT-e: 501");
    const auto verdes = linhas(t, ui::clGreen);
    ASSERT_EQ(verdes.size(), 1u);
    EXPECT_NE(verdes[0].find("! CTe: 501 ! Destinatário :RECEBEDOR DO CTE"), std::string::npos) << verdes[0];
}

TEST_F(EmailTeste, MDFeSemEnderecoNadaDiz) {
    const NotaCriada a = nota("A");
    TF_eDoc& t = telaNaNota(a);
    mdfe(3, "A");
    gateway.limpaRequisicoes();
    // MDF-e 3 has neither documents nor an issuer entity, so there is no addressee. Unlike a note
    // without an address, it must leave no red line either.
    t.paginaMDFe().enviarEmailMDFe("35261212345678000190580010000007131000000000", 3, "703");
    EXPECT_TRUE(pedidos("mdfe/email").empty());
    EXPECT_TRUE(linhas(t, ui::clRed).empty());
}

// Who an MDF-e is mailed to: each source of addressees on its own MDF-e, so a
// source the query forgets leaves its case without its address; what belongs
// to another MDF-e or is no billing address stays out.
TEST_F(EmailTeste, DestinatariosDoMDFe) {
    const NotaCriada a = nota("A");
    TF_eDoc& t = telaNaNota(a);
    // Gives an entity one billing address and returns its id, ready to be bound into whichever
    // column the case is testing.
    const auto comEndereco = [&](const std::string& endereco) {
        const double ent = double(fx.entidade());
        email(ent, endereco);
        return ent;
    };
    // colunas names the columns after the three fixed ones and valores must match them one for
    // one, bound from :3 on: two values give ", :3, :4". The row id is the MDF-e id times 100 plus
    // the rows it already has, so MDF-e 22 gets 2200, 2201 and so on.
    const auto documento = [&](int id_mdfe, const char* colunas, const std::vector<Variant>& valores) {
        std::string marcas;
        for (std::size_t i = 0; i < valores.size(); ++i) marcas += ", :" + std::to_string(i + 3);
        std::vector<Variant> v{Variant(id_mdfe * 100 + static_cast<int>(banco.valor(
                                   "SELECT COUNT(*) FROM VELTA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE = :1",
                                   {Variant(id_mdfe)}).toDouble())),
                               Variant(id_mdfe)};
        v.insert(v.end(), valores.begin(), valores.end());
        banco.executa(std::string("INSERT INTO VELTA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, TIPO_MODELO, ") +
                          colunas + ") VALUES (:1, :2, 1" + marcas + ")",
                      v);
    };
    // :1 serves as both id and number. The id must have three digits for the key to reach 44,
    // which holds for the callers: they pass ten times an MDF-e id between 12 and 24.
    const auto cte = [&](int id_cte, double destinatario) {
        banco.executa("INSERT INTO VELTA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO, "
                      "CHAVE_ACESSO, ID_DESTINATARIO) VALUES (:1, :2, :1, '1', 'A', :3, :4)",
                      {Variant(id_cte), Variant(e),
                       Variant("3526121234567800019057001000000" + std::to_string(id_cte) + "1000000001"),
                       Variant(destinatario)});
    };
    // Overwrites the addressee that nota assigned, so the note points at the entity whose address
    // the case expects.
    const auto notaDe = [&](double destinatario) {
        const NotaCriada n = nota("A");
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET ID_ENTIDADE_DEST = :1 WHERE ID_NOTA_FISCAL = :2",
                      {Variant(destinatario), Variant(*n.nfe)});
        return n;
    };

    // monta receives the id of an MDF-e that already exists and adds the rows of the case.
    // enderecos is compared in order, so it must list the addresses as they are sent.
    struct Caso {
        const char* nome;
        std::function<void(int)> monta;
        std::vector<std::string> enderecos;
    };
    const std::vector<Caso> casos = {
        {"destinatário do CT-e",
         [&](int m) {
             cte(m * 10, comEndereco("cte@destino.com.br"));
             documento(m, "ID_CTE", {Variant(m * 10)});
         },
         {"cte@destino.com.br"}},
        {"destinatário da NF-e pelo id",
         [&](int m) {
             const NotaCriada n = notaDe(comEndereco("nfe-id@destino.com.br"));
             documento(m, "ID_NOTA_FISCAL", {Variant(*n.nfe)});
         },
         {"nfe-id@destino.com.br"}},
        {"destinatário da NF-e pela chave",
         [&](int m) {
             // The document row carries just the access key, so the note has to be found by key
             // and not by id.
             const NotaCriada n = notaDe(comEndereco("nfe-chave@destino.com.br"));
             documento(m, "CHAVE_ACESSO", {Variant(n.chaveAcesso)});
         },
         {"nfe-chave@destino.com.br"}},
        {"destinatário de outro documento",
         [&](int m) {
             // This key belongs to no note created here, which leaves the addressee column of the
             // document row as the one way to the address.
             documento(m, "CHAVE_ACESSO, DESTINATARIO_ID_ENTIDADE",
                       {Variant("35261299888777000166010010000009991000000009"),
                        Variant(comEndereco("papel@destino.com.br"))});
         },
         {"papel@destino.com.br"}},
        {"emitente do MDF-e",
         [&](int m) {
             banco.executa("UPDATE VELTA_FIS.MDFE SET EMITENTE_ID_ENTIDADE = :1 WHERE ID_MDFE = :2",
                           {Variant(comEndereco("emitente@transporte.com.br")), Variant(m)});
         },
         {"emitente@transporte.com.br"}},
        {"todos juntos, endereço repetido uma vez",
         [&](int m) {
             // The issuer is set up first, yet its address is expected second: the expected list
             // is alphabetical, not in order of insertion. Its CO address must not appear.
             const double emitente = comEndereco("emitente@transporte.com.br");
             email(emitente, "comercial@transporte.com.br", "CO");
             banco.executa("UPDATE VELTA_FIS.MDFE SET EMITENTE_ID_ENTIDADE = :1 WHERE ID_MDFE = :2",
                           {Variant(emitente), Variant(m)});
             cte(m * 10, comEndereco("cte@destino.com.br"));
             documento(m, "ID_CTE", {Variant(m * 10)});
             // This entity is reached twice, as addressee of the note and directly through a
             // document row, and must still be mailed once.
             const double ambos = comEndereco("logistica@destino.com.br");
             const NotaCriada n = notaDe(ambos);
             documento(m, "ID_NOTA_FISCAL", {Variant(*n.nfe)});
             documento(m, "CHAVE_ACESSO, DESTINATARIO_ID_ENTIDADE",
                       {Variant("35261299888777000166010010000009981000000008"), Variant(ambos)});
             const double outraEntidade = comEndereco("logistica@destino.com.br");
             documento(m, "CHAVE_ACESSO, DESTINATARIO_ID_ENTIDADE",
                       {Variant("35261299888777000166010010000009971000000007"), Variant(outraEntidade)});
         },
         {"cte@destino.com.br", "emitente@transporte.com.br", "logistica@destino.com.br"}},
        {"documento de outro MDF-e",
         [&](int m) {
             // The CT-e hangs on the neighbouring MDF-e m + 1, so mailing m must find nobody. An
             // address here would mean the query is not limited to its own MDF-e.
             mdfe(m + 1, "A");
             cte(m * 10, comEndereco("alheio@destino.com.br"));
             documento(m + 1, "ID_CTE", {Variant(m * 10)});
         },
         {}},
    };
    // Cases use ids 12, 14 up to 24. The step of two leaves m + 1 free for the last case, and the
    // CT-e ids of ten times m do not collide between cases.
    int id = 10;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        id += 2;
        mdfe(id, "A");
        c.monta(id);
        gateway.limpaRequisicoes();
        // The key passed is the same in every case; the id and the number change, so the
        // addressees cannot come from the key.
        t.paginaMDFe().enviarEmailMDFe("35261212345678000190580010000007131000000000", id, std::to_string(700 + id));
        std::vector<std::string> enviados;
        for (const RequisicaoRecebida& r : pedidos("mdfe/email")) enviados.push_back(r.campo("EmailDestinatario"));
        // Comparing whole vectors catches a missing address, an extra one, a repeated one and a
        // changed order.
        EXPECT_EQ(enviados, c.enderecos);
    }
}

// ---- Export -----------------------------------------------------------------------------------------

TEST_F(EmailTeste, ExportacaoParaNoPrimeiroDocumentoQueFalha) {
    // The unknown note sits in the middle, so one document succeeds before the failure and one is
    // left to show that the run stopped.
    const NotaCriada n1 = nota("A"), n2 = nota("A", false), n3 = nota("A");
    TF_eDoc& t = telaNaNota(n1);
    naLista(t, {n1, n2, n3});
    gateway.limpaRequisicoes();
    ui.onMessage("Deseja realmente Exportar o XML?").answer(ui::mrYes);
    // The folder is answered with a trailing slash here and without one in the complete export;
    // files must land in the same place either way.
    ui.onFileDialog().answer(pasta + "/");
    ui.onMessageContaining("Problemas ao exportar XML!").answer(ui::mrOk);
    t.btnExporta->click();
    const auto r = pedidos("nfe/xml");
    // The request for n2 is sent and fails; none is sent for n3. The file of n1, already written
    // by then, is kept.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].campo("ChaveNota"), n2.chaveAcesso);
    const fs::path primeiro = fs::path(pasta) / (n1.chaveAcesso + ".xml");
    ASSERT_TRUE(fs::exists(primeiro));
    EXPECT_NE(le(primeiro).find(n1.chaveAcesso), std::string::npos);
    EXPECT_FALSE(fs::exists(fs::path(pasta) / (n2.chaveAcesso + ".xml")));
    EXPECT_FALSE(fs::exists(fs::path(pasta) / (n3.chaveAcesso + ".xml")));
    // Only the written file in the folder: no temporary one left.
    EXPECT_EQ(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()), 1);
    const auto vermelhas = linhas(t, ui::clRed);
    ASSERT_EQ(vermelhas.size(), 1u);
    EXPECT_EQ(vermelhas[0].rfind(" Problemas ao exportar XML!", 0), 0u) << vermelhas[0];
    // The success line belongs to the whole run, so a file written before the failure does not
    // bring it out.
    EXPECT_TRUE(linhas(t, ui::clGreen).empty());
    EXPECT_TRUE(t.btnExporta->enabled());
}

TEST_F(EmailTeste, ExportacaoCompletaDizOCaminho) {
    const NotaCriada n1 = nota("A"), n2 = nota("C");
    TF_eDoc& t = telaNaNota(n1);
    naLista(t, {n1, n2});
    DocumentoFalso d;
    d.tipo = "nfe";
    d.chave = n2.chaveAcesso;
    d.situacao = "AUTORIZADA";
    gateway.documento(d);
    ui.onMessage("Deseja realmente Exportar o XML?").answer(ui::mrYes);
    ui.onFileDialog().answer(pasta);
    t.btnExporta->click();
    EXPECT_TRUE(fs::exists(fs::path(pasta) / (n1.chaveAcesso + ".xml")));
    EXPECT_TRUE(fs::exists(fs::path(pasta) / (n2.chaveAcesso + ".xml")));
    // An empty green line comes before the success text, and the path is repeated exactly as the
    // dialog returned it.
    EXPECT_EQ(linhas(t, ui::clGreen), (std::vector<std::string>{"", "Xml gerado com Sucesso no caminho: " + pasta}));
}

TEST_F(EmailTeste, ExportacaoNaoEscrevePorUmLinkPlantado) {
    const NotaCriada a = nota("A");
    TF_eDoc& t = telaNaNota(a);
    // The target lies in a subfolder of the scratch folder, so TearDown removes it along with the
    // rest.
    const fs::path fora = fs::path(pasta) / "fora" / "alvo.txt";
    fs::create_directories(fora.parent_path());
    {
        std::ofstream(fora) << "intacto";
    }
    const fs::path destino = fs::path(pasta) / (a.chaveAcesso + ".xml");
    // Links where the old temporary file went and where the file itself goes.
    fs::create_symlink(fora, fs::path(pasta) / ("." + destino.filename().string() + ".tmp"));
    fs::create_symlink(fora, destino);
    t.notas().exportarXmlNFe(a.chaveAcesso, pasta, double(*a.nfe), false);
    EXPECT_EQ(le(fora), "intacto");
    // The link itself has to be replaced by a regular file. Writing through it would change the
    // target and leave the link in place.
    EXPECT_FALSE(fs::is_symlink(destino));
    EXPECT_NE(le(destino).find(a.chaveAcesso), std::string::npos);
}

TEST_F(EmailTeste, ChaveQueNaoEhDeDigitosRecusada) {
    const NotaCriada a = nota("A");
    TF_eDoc& t = telaNaNota(a);
    // Exporting into a subfolder makes a stray file visible: "../" would lead to the parent, where
    // the last check allows one entry, the subfolder itself.
    fs::create_directory(fs::path(pasta) / "sub");
    ui.onMessageContaining("Problemas ao exportar XML!").answer(ui::mrOk);
    gateway.limpaRequisicoes();
    // Swapping the first three characters for "../" keeps the length of a real key, so a length
    // check alone would not refuse it. The refusal must come before any request goes out.
    EXPECT_THROW(t.notas().exportarXmlNFe("../" + a.chaveAcesso.substr(3), (fs::path(pasta) / "sub").string(), 0, false),
                 core::Exception);
    EXPECT_TRUE(pedidos("nfe/xml").empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()), 1);
}

TEST_F(EmailTeste, ExportacaoDaNFSe) {
    const NotaCriada a = nota("A");
    // Fixes the issue date, so that both ends of the requested period can be compared as
    // 05/03/2026, day first.
    banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET DATA_EMISSAO = DATE '2026-03-05' WHERE ID_NOTA_FISCAL = :1",
                  {Variant(*a.nfe)});
    TF_eDoc& t = telaNaNota(a);
    t.TabSheetNFSe->setTabVisible(true);
    t.PageControl1->setActivePage(t.TabSheetNFSe);
    gateway.limpaRequisicoes();
    // The last argument selects the NFS-e route: the request goes to nfse/exportaxml with a period
    // and a number range, both narrowed to this single note, instead of nfe/xml with the key.
    t.notas().exportarXmlNFe(a.chaveAcesso, pasta, double(*a.nfe), true);
    const auto r = pedidos("nfse/exportaxml");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].campo("DtInicial"), "05/03/2026");
    EXPECT_EQ(r[0].campo("DtFinal"), "05/03/2026");
    EXPECT_EQ(r[0].campo("NInicial"), numero(a));
    EXPECT_EQ(r[0].campo("NFinal"), numero(a));
    EXPECT_EQ(r[0].campo("Tipo"), "EMISSAO");
    // The NFS-e file is named after the document number, not after the access key as for an NF-e.
    const fs::path arquivo = fs::path(pasta) / (numero(a) + ".xml");
    ASSERT_TRUE(fs::exists(arquivo));
    net::HttpClient http;
    // Fetches the same file straight from the gateway, so any change to the bytes between download
    // and disk would show.
    EXPECT_EQ(le(arquivo), http.get(gateway.url("/arquivos/exporta.xml")).body);

    // A file that is not UTF-8 fails that document, naming it, and leaves nothing.
    fs::remove(arquivo);
    // E3 is a letter in Latin-1, but in UTF-8 it opens a three-byte sequence that "o" cannot
    // continue, so the text is invalid. The escape ends there because "o" is not a hexadecimal
    // digit.
    gateway.arquivo("latino.xml", "<NFSes>S\xE3o Paulo</NFSes>");
    Falha f;
    f.resposta = Resposta::ComoDada;
    // The reply to the export request is the address of the file to download, so scripting that
    // text is enough to serve the Latin-1 file.
    f.texto = gateway.url("/arquivos/latino.xml");
    gateway.falha("nfse/exportaxml", f);
    ui.onMessageContaining("não é um texto UTF-8 válido").answer(ui::mrOk);
    EXPECT_THROW(t.notas().exportarXmlNFe(a.chaveAcesso, pasta, double(*a.nfe), true), core::Exception);
    // The good file was removed beforehand, so an empty folder shows that the failed export left
    // neither a result nor a temporary file.
    EXPECT_TRUE(fs::is_empty(pasta));
}

} // namespace
