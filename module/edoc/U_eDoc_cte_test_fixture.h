/*
 * Ties a test database, a gateway double and the eDoc screen into one setup. The constructor
 * starts the double and stores its port in the company's settings row. A test then adds rows with
 * cte() and viagem(), hands their ids to abrirCTe() or abrirViagem(), and acts through enviar() or
 * resolver(). The ids travel through numbered lists in Funcoes, filled before the screen is
 * prepared. tela stays null until a screen is created, so log(), noLog(), enviar() and resolver()
 * need an opener first.
 */
#pragma once
// The fixture of the CT-e and trip page tests: a company with its gateway row
// on the stand-in gateway, CT-e of the fixture on trips of the company's
// emitter, the screen opened on them, and readers of the log, the warnings and
// the gateway's requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/utf.h"
#include "edoc/U_eDoc.h"
#include "edoc/pages/cte/CTeEDoc.h"
#include "edoc/pages/mdfe/PaginaMDFe.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "framework/testing/BancoTeste.h"
#include "routines/Funcoes.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/data/gridview.h"

namespace testes_cte {

using ClienteEDoc::testing::DocumentoFalso;
using ClienteEDoc::testing::Falha;
using ClienteEDoc::testing::ManagerEDocFalso;
using ClienteEDoc::testing::RequisicaoRecebida;
using ClienteEDoc::testing::Resposta;
using ClienteEDoc::testing::Resultado;
using ClienteEDoc::testing::Roteiro;
using core::Variant;

constexpr const char* kSenha = "Gw#Cte1";

class PaginasCTe : public framework::testing::TelaTeste {
protected:
    PaginasCTe() : fx(banco.database()) {
        gateway.credenciais("GRUPO1", "edoc", kSenha);
        gateway.vencimentoCertificado("31/12/2099 23:59:59");
        gateway.iniciar();
        e_ = fx.empresa({.uf = "SP"});
        cnpj_ = banco.valor("SELECT CGC FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1", {Variant(e_)}).toString();
        // Written after iniciar() because the row takes the port of the running gateway. User,
        // group and password have to match those given to credenciais().
        banco.executa("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, "
                      "EDOC_GRUPO, EDOC_SENHA, EDOC_DELIMITADOR, EDOC_MOTIVOS_CONTINGENCIA, "
                      "EDOC_TEMPO_CONEXAO, EDOC_TEMPO_LEITURA, VERSAO_CTE_MODAL) VALUES (:1, 'edoc', '127.0.0.1', "
                      ":2, 'GRUPO1', :3, '|', 'Falha na SEFAZ;Sem internet', 1000, 2000, '3.00')",
                      {Variant(e_), Variant(gateway.porta()), Variant(kSenha)});
    }
    // tela is null when a test opened no screen. A test that frees the screen itself has to reset
    // tela, or it would be freed again here.
    void TearDown() override {
        if (tela) tela->free();
    }
    long long entidade(const std::string& cpfCnpj) {
        const long long id = banco.valor("SELECT VELTA_VEN.SQ_ENTIDADE.NEXTVAL FROM DUAL").toInt();
        banco.executa("INSERT INTO VELTA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ) "
                      "VALUES (:1, :1 + 50000, 'EMITENTE', :2)",
                      {Variant(id), Variant(cpfCnpj)});
        return id;
    }
    // A trip of the company's emitter.
    long long viagem() {
        // The counter is raised first, so ids run 9001, 9002 and so on. Each trip gets its own
        // ENTIDADE row, all with the company's CNPJ.
        const long long id = 9000 + ++viagens_;
        banco.executa("INSERT INTO VELTA_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, CODIGO_EMPRESA, EMITENTE_ID_ENTIDADE) "
                      "VALUES (:1, :2, :3)",
                      {Variant(id), Variant(e_), Variant(entidade(cnpj_))});
        return id;
    }
    // A CT-e of the company (closed, in typing) on a trip order of `via` when given.
    long long cte(long long via = 0, suitedb::testing::CTeFixture c = {}) {
        // Replaces whatever company the caller put in c.
        c.empresa = e_;
        const long long id = fx.cte(c).id;
        // Zero means no trip. Otherwise the two rows point at each other, and the order row reuses
        // the CT-e's id as its key: CT-e 41 on trip 9001 gives (41, 41, 41, 9001).
        if (via) {
            banco.executa("INSERT INTO VELTA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE, ID_VIAGEM_PEDIDO, "
                          "ID_CTE_VIAGEM) VALUES (:1, :1, :1, :2)",
                          {Variant(id), Variant(via)});
            banco.executa("UPDATE VELTA_FIS.CTE SET ID_CTE_VIAGEM_PEDIDO = :1 WHERE ID_CTE = :1", {Variant(id)});
        }
        return id;
    }
    // The text goes into the SET clause as it is, so string values need their own SQL quotes, and
    // :1 is already taken by the id.
    void muda(long long id, const std::string& atribuicao) {
        banco.executa("UPDATE VELTA_FIS.CTE SET " + atribuicao + " WHERE ID_CTE = :1", {Variant(id)});
    }
    // A null column comes back as an empty string, so callers can't tell the two apart.
    std::string valor(long long id, const char* coluna) {
        const Variant v =
            banco.valor(std::string("SELECT ") + coluna + " FROM VELTA_FIS.CTE WHERE ID_CTE = :1", {Variant(id)});
        return v.isNull() ? std::string() : v.toString();
    }
    void criaTela() {
        ui::application().createForm(F_eDoc);
        tela = F_eDoc;
    }
    // The CT-e page on these CT-e, every one of them marked.
    void abrirCTe(const std::vector<long long>& ids) {
        // List 15 carries the CT-e ids and list 14 the trip ids. Clearing first keeps ids of an
        // earlier opening out of this one.
        Funcoes::LimpaClausulaIn(15);
        for (long long id : ids) Funcoes::InsereClausulaIn(15, Variant(static_cast<double>(id)));
        criaTela();
        // A failed ASSERT returns from this helper only: the rows stay unmarked and the calling
        // test goes on.
        ASSERT_TRUE(tela->preparaCTe());
        marcaTodos(tela->cte().Q_Cte);
    }
    void abrirViagem(const std::vector<long long>& viagens) {
        Funcoes::LimpaClausulaIn(14);
        for (long long id : viagens) Funcoes::InsereClausulaIn(14, Variant(static_cast<double>(id)));
        criaTela();
        ASSERT_TRUE(tela->preparaViagem());
    }
    void marcaTodos(db::Query* lista) {
        for (lista->first(); !lista->eof(); lista->next()) {
            lista->edit();
            lista->fieldByName("SEL").setValue(Variant(1));
            lista->post();
        }
        lista->first();
    }
    std::vector<std::string> log() {
        const ui::Strings& s = tela->RichProgresso->lines();
        std::vector<std::string> r;
        for (int i = 0; i < s.count(); ++i) r.push_back(s[i]);
        return r;
    }
    // Compares whole lines, so a fragment of a logged line does not match.
    bool noLog(const std::string& linha) {
        const auto l = log();
        return std::find(l.begin(), l.end(), linha) != l.end();
    }
    std::vector<std::string> avisos() {
        std::vector<std::string> r;
        for (const auto& rec : ui.records())
            if (rec.kind == ui::testing::Record::Kind::Message) r.push_back(rec.text);
        return r;
    }
    int pedidos(const std::string& caminho) {
        int n = 0;
        for (const RequisicaoRecebida& q : gateway.requisicoes()) n += q.caminho == caminho;
        return n;
    }
    std::string chave(long long id) { return valor(id, "CHAVE_ACESSO"); }
    void enviar() { tela->cte().enviarCTe(tela->selecionarCTe()); }
    void resolver() { tela->cte().resolverCTeSelecionados(tela->selecionarCTe()); }
    // A row of the list by id.
    Variant sel(db::Query* lista, long long id) {
        // locate() also moves the list's cursor. If the id is missing the failure is recorded, but
        // the read below still takes place.
        EXPECT_TRUE(lista->locate("ID_CTE", Variant(static_cast<double>(id))));
        return lista->fieldByName("SEL").value();
    }

    suitedb::testing::Fixture fx;
    ManagerEDocFalso gateway;
    TF_eDoc* tela = nullptr;
    int e_ = 0;
    std::string cnpj_;
    int viagens_ = 0;
};


} // namespace testes_cte
