// The bank slips of the selected notes and the documents button of the
// e-document screen, with recording stand-ins of the slip form and of the
// slip-registration service: the route by remittance type, the homologation
// check, the nosso-número renumbering, the duplicata layouts and the refusal
// of notes that are neither authorised nor of a contingency form.
#include "edoc/U_eDoc.h"
#include "edoc/testing/ColunasRelatorio.h"
#include "edoc/pages/romaneio/PaginaRomaneio.h"
#include "edoc/pages/cte/CTeEDoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "boleto/U_EdocImpressaoBoleto.h"
#include "edoc/U_eDoc_boletos.h"
#include "edoc/operations/U_Rel_Nota_Avulsa_Certificado_Inspecao.h"
#include "edoc/operations/U_eDocImpressaoDocumentos.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "framework/ConsultaModulo.h"
#include "framework/U_Preview.h"
#include "report/output.h"
#include "framework/testing/BancoTeste.h"
#include "routines/Funcoes.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"

namespace {

using ClienteEDoc::testing::ManagerEDocFalso;
using core::Variant;
using suitedb::testing::NotaCriada;

// The gateway's credentials and the company's PARAMETROS row are both built from this constant, so
// the login the screen reads from the database matches the one the gateway was given.
constexpr const char* kSenha = "Gw#Teste1";

// What the stand-ins were asked.
struct Registro {
    // Calls in the order they happened, arguments joined with colons. Tests compare the whole
    // list, so a missing call, an extra one or a changed order fails them alike.
    std::vector<std::string> chamadas;
    // Company passed to criarFormulario, added after aoCriar returns. When that hook throws,
    // "formulario" is in chamadas but nothing is added here.
    std::vector<double> empresas;
    // Second argument of criarFormulario: the tests expect 1 when the slips follow a send and 0
    // when the documents button asks for them.
    std::vector<int> enviaApenas;
    std::vector<double> titulosRegistrados;
    bool homologado = true;
    // Result of GerenciarGeracaoBoleto; false plays a form that ran but could not produce the
    // slips.
    bool geracaoOk = true;
    // Run while the form produces the slips / shows the duplicatas.
    std::function<void()> aoGerar;
    // Runs after "formulario" is logged and before the form exists. Throwing here plays a slip
    // form that cannot be created.
    std::function<void()> aoCriar;
    // Runs inside visualizarDuplicatas, which lets a test execute the screen's duplicata query at
    // the moment the form would show it.
    std::function<void()> aoVisualizarDuplicatas;
};

class FormularioGravado : public FormularioBoletoEDoc {
public:
    explicit FormularioGravado(Registro& r) : r_(r) {}
    // Logging the destruction makes ownership testable: a list ending in "liberado" proves that
    // the screen released the form, and that it did so after the other calls.
    ~FormularioGravado() override { r_.chamadas.push_back("liberado"); }
    // The entry holds the operation and both flags: opEnviar with enviar true and somenteLinha
    // false gives "gerar:enviar:1:0". An operation other than opEnviar and opReenviar is logged as
    // "visualizar".
    bool GerenciarGeracaoBoleto(TOperacaoBoleto op, bool enviar, bool somenteLinha) override {
        r_.chamadas.push_back(std::string("gerar:") +
                              (op == TOperacaoBoleto::opEnviar     ? "enviar"
                               : op == TOperacaoBoleto::opReenviar ? "reenviar"
                                                                   : "visualizar") +
                              (enviar ? ":1" : ":0") + (somenteLinha ? ":1" : ":0"));
        // The hook runs before the result is returned, while the IN-list keys the screen filled
        // for this run are still in the database.
        if (r_.aoGerar) r_.aoGerar();
        return r_.geracaoOk;
    }
    void visualizarDuplicatas() override {
        r_.chamadas.push_back("duplicatas");
        if (r_.aoVisualizarDuplicatas) r_.aoVisualizarDuplicatas();
    }

private:
    Registro& r_;
};

// Fixture with one company, its gateway and one bank account. A test creates rows with nota,
// pedido and romaneio, opens the screen with telaNaNota or telaNoRomaneio, and reads the calls
// from reg. One screen is open at a time, so a test that loops frees tela and sets it to null
// before the next case.
class BoletosTeste : public framework::testing::TelaTeste {
protected:
    // The order matters: the gateway is started before its port is read for the PARAMETROS row,
    // and the company is created before the rows that carry its code.
    BoletosTeste() : fx(banco.database()) {
        gateway.credenciais("GRUPO1", "edoc", kSenha);
        // A far-off expiry keeps the certificate's date from making the outcome depend on the day
        // of the run.
        gateway.vencimentoCertificado("31/12/2099 23:59:59");
        gateway.iniciar();
        e = fx.empresa({.uf = "SP"});
        banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE) VALUES (:1, 1)", {Variant(e)});
        banco.executa("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, "
                      "EDOC_GRUPO, EDOC_SENHA, EDOC_DELIMITADOR, EDOC_TEMPO_CONEXAO, EDOC_TEMPO_LEITURA) "
                      "VALUES (:1, 'edoc', '127.0.0.1', :2, 'GRUPO1', :3, '|', 1000, 2000)",
                      {Variant(e), Variant(gateway.porta()), Variant(kSenha)});
        // A bank with its account, a slip species ('CO') and a duplicata species ('CA').
        banco.executa("INSERT INTO VELTA_FIN.BANCO (CODIGO_BANCO, NOME, SEQUENCIAL_CONTA_CORRENTE, NUMERO_BOLETO) "
                      "VALUES (341, 'BANCO TESTE', 70, 500)");
        banco.executa("INSERT INTO VELTA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA) "
                      "VALUES (7, 341, '0001')");
        // This is the account the bank row names as 70. Its number and digit reach the
        // homologation check joined, which is why the tests expect "homologado:12345-6".
        // TIPO_REMESSA is left null until a test sets it.
        banco.executa("INSERT INTO VELTA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, "
                      "CODIGO_EMPRESA, NUMERO_CONTA, DIGITO_CONTA) VALUES (70, 7, :1, '12345', '6')",
                      {Variant(e)});
        banco.executa("INSERT INTO VELTA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO) "
                      "VALUES (1, 'BOLETO', 'CO')");
        banco.executa("INSERT INTO VELTA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO) "
                      "VALUES (2, 'DUPLICATA', 'CA')");
        // Card titles are neither 'CO' nor 'CA', so they call for no slip and no duplicata.
        banco.executa("INSERT INTO VELTA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO) "
                      "VALUES (3, 'CARTAO', 'CT')");
    }
    void TearDown() override {
        if (tela) tela->free();
    }

    // An NF-e with its outgoing note and a title per entry of `especies`
    // (nosso número `nn` on each; Null when empty).
    NotaCriada nota(const char* situacao, std::vector<int> especies, const char* nn = nullptr, int forma = 1) {
        const NotaCriada n = fx.nota({.empresa = e, .nfe = true, .situacaoNfe = situacao, .emitente = 1});
        // Notes, titles and orders draw their keys from one counter that starts at 100. The first
        // note is 101 with number 9101, and its first title is 102.
        const int saida = ++sequencia;
        banco.executa("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE) "
                      "VALUES (:1, :2, :3, '1')",
                      {Variant(saida), Variant(e), Variant(9000 + saida)});
        // Ties the NF-e to its outgoing note, the link saidaDe and pedido follow later.
        // FORMA_EMISSAO is written here too, since the tests of contingency forms depend on it.
        banco.executa("UPDATE VELTA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = :1, FORMA_EMISSAO = :2 "
                      "WHERE ID_NOTA_FISCAL = :3",
                      {Variant(saida), Variant(forma), Variant(*n.nfe)});
        for (int especie : especies) {
            const int t = ++sequencia;
            // Every title is worth 100, falls due on 2027-01-10 and belongs to bank 341.
            // DATA_BAIXA stays null, so the title counts as open; its number is "T" plus its key,
            // such as T102.
            banco.executa("INSERT INTO VELTA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
                          "NUMERO_TITULO, DATA_VENCIMENTO, VALOR, CODIGO_BANCO, ID_ESPECIE_COBRANCA, "
                          "NUMERO_TITULO_BANCO) VALUES (:1, :2, :3, DATE '2027-01-10', 100, 341, :4, :5)",
                          {Variant(t), Variant(e), Variant("T" + std::to_string(t)), Variant(especie),
                           nn ? Variant(nn) : Variant()});
            // The first value is bound once and used for two columns, so the relationship's key
            // equals the title's key.
            banco.executa("INSERT INTO VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER (ID_RELACIONAMENTO_TITULO, "
                          "SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA) VALUES (:1, :1, :2)",
                          {Variant(t), Variant(saida)});
            // The list grows over all notes of a test. Use back() for the newest title, or clear
            // the list before a note when indexing from the front.
            titulos.push_back(t);
        }
        return n;
    }
    TF_eDoc& telaNaNota(const NotaCriada& n) {
        ui::application().createForm(F_eDoc);
        tela = F_eDoc;
        EXPECT_TRUE(tela->preparaNFe(static_cast<int>(*n.nfe)));
        return duplos();
    }
    // The shipping-list page over the lists of key 14.
    TF_eDoc& telaNoRomaneio(const std::vector<int>& romaneios) {
        // Key 14 tells the page which lists to show, so it is filled before the form is created
        // and prepared. Nothing here empties it again; the caller does that.
        for (int r : romaneios) Funcoes::InsereClausulaIn(14, Variant(static_cast<double>(r)));
        ui::application().createForm(F_eDoc);
        tela = F_eDoc;
        // An empty handler takes the place of the MDF-e trip check. It is set before
        // preparaRomaneio so that it is already there while the page is being prepared.
        tela->paginaRomaneio().aoVerificarMDFeViagem = [](double, double) {};
        EXPECT_TRUE(tela->preparaRomaneio());
        return duplos();
    }
    // The order of the outgoing note of `n` on shipping list `romaneio`, its
    // customer, representative and charge species.
    void pedido(const NotaCriada& n, Variant romaneio, Variant cliente = Variant(), Variant representante = Variant(),
                Variant especie = Variant()) {
        // The order's number is its key as well; the insert below uses the same bound value for
        // both columns.
        const int p = ++sequencia;
        banco.executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                      "SEQUENCIAL_ROMANEIO, CODIGO_REPRESENTANTE, ID_ESPECIE_COBRANCA) "
                      "VALUES (:1, :1, :2, :3, :4, :5, :6)",
                      {Variant(p), Variant(e), cliente, romaneio, representante, especie});
        // Finds the outgoing note through the NF-e, so nota() must have run first. It also writes
        // the link back to the NF-e and the customer; a call that leaves the customer out stores
        // null there.
        banco.executa("UPDATE VELTA_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = :1, ID_NOTA_FISCAL = :2, "
                      "CODIGO_CLIENTE = :3 WHERE SEQUENCIAL_NOTA_SAIDA = "
                      "(SELECT SEQUENCIAL_NOTA FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :2)",
                      {Variant(p), Variant(*n.nfe), cliente});
    }
    // `mestre` names the list this one is carried under and `distribuir` goes to DISTRIBUIR. Both
    // are null when left out.
    void romaneio(int sequencial, Variant mestre = Variant(), Variant distribuir = Variant()) {
        banco.executa("INSERT INTO VELTA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO_MESTRE, "
                      "DISTRIBUIR) VALUES (:1, :2, :3, :4)",
                      {Variant(sequencial), Variant(e), mestre, distribuir});
    }
    // Returned as double so that it compares directly with the values chave() reads.
    double saidaDe(const NotaCriada& n) {
        return banco.valor("SELECT SEQUENCIAL_NOTA FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                           {Variant(*n.nfe)})
            .toDouble();
    }
    // Replaces the screen's slip routines with lambdas that write to reg. It is called for every
    // new screen, because the routines are reached through tela.
    TF_eDoc& duplos() {
        RotinasBoletoEDoc& r = tela->rotinasBoleto();
        // The arguments are recorded after the hook, so a throwing aoCriar leaves one call in the
        // log and no company or flag. The returned form belongs to the caller, and its release
        // shows up as "liberado".
        r.criarFormulario = [this](double empresa, int envia) -> std::unique_ptr<FormularioBoletoEDoc> {
            reg.chamadas.push_back("formulario");
            if (reg.aoCriar) reg.aoCriar();
            reg.empresas.push_back(empresa);
            reg.enviaApenas.push_back(envia);
            return std::make_unique<FormularioGravado>(reg);
        };
        // Just the account text is logged; the other arguments are ignored and the answer comes
        // from reg.homologado.
        r.boletoHomologado = [this](const std::string& conta, bool, double, double) {
            reg.chamadas.push_back("homologado:" + conta);
            return reg.homologado;
        };
        // Collects the title keys in the order of the data set, so a test can check both which
        // titles were registered and in what sequence. The cursor is left at the end.
        r.registrarBoletos = [this](db::DataSet& t, db::DataSet&, ui::ProgressLog&) {
            reg.chamadas.push_back("registrar");
            for (t.first(); !t.eof(); t.next())
                reg.titulosRegistrados.push_back(t.fieldByName("SEQUENCIAL_TITULO_RECEBER").asFloat());
        };
        r.imprimirBoleto = [this](db::DataSet&, const std::string& origem, const std::string& chamador) {
            reg.chamadas.push_back("imprimir:" + origem + ":" + chamador);
        };
        r.imprimirBoletosLote = [this](db::DataSet&, const std::string& acao) {
            reg.chamadas.push_back("lote:" + acao);
        };
        return *tela;
    }
    // Reads the numbers now stored under IN-list key `k`, in ascending order, so expected lists
    // must be ascending too. Call it from a hook to see a key during a run, as the screen empties
    // its keys by the end.
    std::vector<double> chave(int k) {
        std::vector<double> r;
        auto q = framework::ConsultaModulo("SELECT NUMERO FROM VELTA.CLAUSULA_IN WHERE CHAVE = :K ORDER BY NUMERO");
        q->paramByName("K").setValue(Variant(k));
        q->open();
        for (; !q->eof(); q->next()) r.push_back(q->field(0).asFloat());
        return r;
    }
    // A null number comes back as "-", which keeps it apart from a stored one.
    std::string nossoNumero(int titulo) {
        return banco.valor("SELECT NVL(NUMERO_TITULO_BANCO, '-') FROM VELTA_FIN.TITULO_RECEBER "
                           "WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                           {Variant(titulo)})
            .toString();
    }

    suitedb::testing::Fixture fx;
    ManagerEDocFalso gateway;
    int e = 0;
    // Starts above the fixed keys used in the constructor, such as account 70 and species 1 to 3.
    int sequencia = 100;
    std::vector<int> titulos;
    // The open screen or null. It is released with free(), and a pointer left set after that would
    // be freed again in TearDown.
    TF_eDoc* tela = nullptr;
    Registro reg;
};

// ---- After a send ---------------------------------------------------------------------------------

TEST_F(BoletosTeste, RotaPeloTipoDeRemessa) {
    struct Caso {
        const char* nome;
        Variant tipo;
        std::vector<std::string> chamadas;
    };
    // Route of the company's own slips: create the form, check the account, generate, release the
    // form.
    const std::vector<std::string> proprios = {"formulario", "homologado:12345-6", "gerar:enviar:1:0", "liberado"};
    // Route of the registration service. No slip form appears in it: the titles are registered
    // first and printed afterwards.
    const std::vector<std::string> servico = {"registrar", "imprimir:GESTAO_VENDAS:E-DOC", "lote:Print"};
    // A null type and 'SM' take the slip form, 'PM' and 'PA' the service, and an unknown type such
    // as 'XX' does nothing at all.
    const Caso casos[] = {{"sem tipo", Variant(), proprios},
                          {"SM", Variant("SM"), proprios},
                          {"PM", Variant("PM"), servico},
                          {"PA", Variant("PA"), servico},
                          {"outro", Variant("XX"), {}}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // There is one account in the database, so the update needs no WHERE. It comes before the
        // screen is opened.
        banco.executa("UPDATE VELTA_FIN.CONTA_CORRENTE SET TIPO_REMESSA = :1", {c.tipo});
        const NotaCriada n = nota("A", {1}, "777");
        TF_eDoc& t = telaNaNota(n);
        // The reset after opening the screen leaves just the calls of the send's slip step in the
        // log.
        reg = {};
        t.gerenciarBoletosAposEnvio(*t.selecionarNFe());
        EXPECT_EQ(reg.chamadas, c.chamadas);
        if (c.chamadas == proprios) {
            EXPECT_EQ(reg.enviaApenas, std::vector<int>{1});
            EXPECT_EQ(reg.empresas, std::vector<double>{double(e)});
        }
        if (c.chamadas == servico) {
            // back() is this case's title; the list still holds those of the earlier cases.
            EXPECT_EQ(reg.titulosRegistrados, std::vector<double>{double(titulos.back())});
        }
        // Each route empties the keys it filled.
        if (c.chamadas == proprios) {
            for (int k : {7, 9}) EXPECT_TRUE(chave(k).empty()) << "chave " << k;
        }
        if (c.chamadas == servico) {
            for (int k : {9, 10, 12, 13}) EXPECT_TRUE(chave(k).empty()) << "chave " << k;
        }
        tela->free();
        tela = nullptr;
    }
}

// Three ways to end without slips, each stopping at a different point: no slip title means no
// form, an account that is not homologated means a form that is released unused, and a note in
// situation 'P' is dropped before a form is made.
TEST_F(BoletosTeste, SemBoletoOuSemHomologacao) {
    {
        SCOPED_TRACE("só duplicatas");
        const NotaCriada n = nota("A", {2});
        TF_eDoc& t = telaNaNota(n);
        t.gerarBoletos(*t.selecionarNFe(), TOperacaoBoleto::opEnviar);
        EXPECT_TRUE(reg.chamadas.empty());
        tela->free();
        tela = nullptr;
    }
    {
        SCOPED_TRACE("não homologado");
        const NotaCriada n = nota("A", {1});
        TF_eDoc& t = telaNaNota(n);
        reg = {};
        // Has to follow the reset, which would set the answer back to true.
        reg.homologado = false;
        t.gerarBoletos(*t.selecionarNFe(), TOperacaoBoleto::opEnviar);
        EXPECT_EQ(reg.chamadas, (std::vector<std::string>{"formulario", "homologado:12345-6", "liberado"}));
        // The refusal is silent during a send: no line of the progress log carries text.
        for (const auto& l : t.RichProgresso->logLines()) EXPECT_EQ(l.text, "");
        tela->free();
        tela = nullptr;
    }
    {
        SCOPED_TRACE("nota em processamento");
        const NotaCriada n = nota("P", {1});
        TF_eDoc& t = telaNaNota(n);
        reg = {};
        t.gerarBoletos(*t.selecionarNFe(), TOperacaoBoleto::opEnviar);
        EXPECT_TRUE(reg.chamadas.empty());
        // Key 7 is where the ids of accepted NF-e go, so its being empty agrees with the note
        // never having been taken up.
        EXPECT_TRUE(chave(7).empty());
    }
}

// A note paid by card has no slip title: the send's slip step makes no slip
// form (so no "nothing to print" error); a note that also has a slip title
// still gets its slips.
TEST_F(BoletosTeste, PagaNoCartaoSemFormularioDeBoleto) {
    struct Caso {
        const char* nome;
        std::vector<int> especies;
        bool formulario;
    };
    // The two cases differ just in the titles of the note: {3} has a card title alone, {3, 1} adds
    // a slip title and so brings the form back.
    for (const Caso& c : {Caso{"só cartão", {3}, false}, Caso{"cartão e boleto", {3, 1}, true}}) {
        SCOPED_TRACE(c.nome);
        reg = {};
        const NotaCriada n = nota("A", c.especies);
        // The order is of the card species in both cases, which shows that the decision rests on
        // the titles and not on the order.
        pedido(n, Variant(), Variant(), Variant(), Variant(3));
        TF_eDoc& t = telaNaNota(n);
        t.gerarBoletos(*t.selecionarNFe(), TOperacaoBoleto::opEnviar);
        // The check for an empty list comes first because front() on an empty vector is undefined.
        EXPECT_EQ(!reg.chamadas.empty() && reg.chamadas.front() == "formulario", c.formulario);
        tela->free();
        tela = nullptr;
    }
}

// The IN-lists live in the database session: a run that makes no slip form
// (another remittance type, no slip title) or that fails must leave nothing
// for the next run, which hands the slip form only its own outgoing note.
TEST_F(BoletosTeste, DuasExecucoesNaMesmaSessao) {
    struct Caso {
        const char* nome;
        Variant tipoPrimeira;        // remittance type of the first run
        std::vector<int> especies;   // titles of the first note
        bool falhaAoCriar;           // the slip form of the first run fails
    };
    // The first four runs make no slip form or fail while making it; the last is an ordinary run,
    // the baseline for the same checks.
    const Caso casos[] = {{"primeira de outro tipo", Variant("XX"), {1}, false},
                          {"primeira pelo serviço", Variant("PM"), {1}, false},
                          {"primeira só com duplicata", Variant(), {2}, false},
                          {"primeira com falha no formulário", Variant(), {1}, true},
                          {"primeira pelos boletos próprios", Variant(), {1}, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        banco.executa("UPDATE VELTA_FIN.CONTA_CORRENTE SET TIPO_REMESSA = :1", {c.tipoPrimeira});
        const NotaCriada primeira = nota("A", c.especies);
        TF_eDoc& t1 = telaNaNota(primeira);
        reg = {};
        // Set after the reset, which clears the hooks along with the records.
        if (c.falhaAoCriar) reg.aoCriar = [] { throw std::runtime_error("formulário indisponível"); };
        // The call is not wrapped, so the test also requires that the error thrown by aoCriar does
        // not escape from gerarBoletos.
        t1.gerarBoletos(*t1.selecionarNFe(), TOperacaoBoleto::opEnviar);
        for (int k : {7, 9}) EXPECT_TRUE(chave(k).empty()) << "primeira, chave " << k;
        tela->free();
        tela = nullptr;

        // The second run takes the slip form in every case, whatever the first one used, so
        // anything left in the keys would show up in it.
        banco.executa("UPDATE VELTA_FIN.CONTA_CORRENTE SET TIPO_REMESSA = 'SM'");
        const NotaCriada segunda = nota("A", {1});
        TF_eDoc& t2 = telaNaNota(segunda);
        reg = {};
        std::vector<double> notasDaGeracao, saidasDaGeracao;
        // The keys are copied while the form generates; after gerarBoletos returns they are empty
        // and would prove nothing.
        reg.aoGerar = [&] {
            notasDaGeracao = chave(7);
            saidasDaGeracao = chave(9);
        };
        t2.gerarBoletos(*t2.selecionarNFe(), TOperacaoBoleto::opEnviar);
        // Key 7 carries NF-e ids and key 9 the keys of the outgoing notes. A single value in each
        // means that nothing of the first note was carried over.
        EXPECT_EQ(notasDaGeracao, std::vector<double>{double(*segunda.nfe)});
        EXPECT_EQ(saidasDaGeracao, std::vector<double>{saidaDe(segunda)});
        for (int k : {7, 9}) EXPECT_TRUE(chave(k).empty()) << "segunda, chave " << k;
        tela->free();
        tela = nullptr;
    }
}

// A generation that returns false must be reported to the user, here as a red last line in the
// progress log.
TEST_F(BoletosTeste, FalhaNaGeracaoEmVermelho) {
    const NotaCriada n = nota("A", {1});
    TF_eDoc& t = telaNaNota(n);
    reg.geracaoOk = false;
    t.gerarBoletos(*t.selecionarNFe(), TOperacaoBoleto::opReenviar);
    // Third entry, after the creation of the form and the account check. It also shows that
    // opReenviar reaches the form unchanged.
    EXPECT_EQ(reg.chamadas.at(2), "gerar:reenviar:1:0");
    // A fatal assertion, because back() on an empty log would be undefined.
    ASSERT_FALSE(t.RichProgresso->logLines().empty());
    EXPECT_EQ(t.RichProgresso->logLines().back().text, "Falha no Envio dos Boletos!");
    EXPECT_EQ(t.RichProgresso->logLines().back().color, ui::clRed);
}

TEST_F(BoletosTeste, NossoNumeroDoServico) {
    banco.executa("UPDATE VELTA_FIN.CONTA_CORRENTE SET TIPO_REMESSA = 'PM'");
    {
        SCOPED_TRACE("o primeiro com '.' renumera todos");
        const NotaCriada n = nota("A", {1, 1}, ".");
        // Leaves the first title with "." and gives the second a number of its own, to see whether
        // that number survives.
        banco.executa("UPDATE VELTA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = '888' "
                      "WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                      {Variant(titulos.back())});
        TF_eDoc& t = telaNaNota(n);
        t.gerenciarPlugBoleto();
        // The bank's counter starts at 500, so the titles get 501 and 502. The 888 of the second
        // title is replaced as well: the "." of the first decides for the whole set.
        EXPECT_EQ(nossoNumero(titulos[0]), "501");
        EXPECT_EQ(nossoNumero(titulos[1]), "502");
        EXPECT_EQ(reg.titulosRegistrados, (std::vector<double>{double(titulos[0]), double(titulos[1])}));
        tela->free();
        tela = nullptr;
    }
    {
        SCOPED_TRACE("com nosso número, registrados como estão");
        // The list is emptied so that indexes 0 and 1 mean the titles of the second note.
        titulos.clear();
        reg = {};
        const NotaCriada n = nota("A", {1, 1}, "4242");
        TF_eDoc& t = telaNaNota(n);
        t.gerenciarPlugBoleto();
        EXPECT_EQ(nossoNumero(titulos[0]), "4242");
        EXPECT_EQ(nossoNumero(titulos[1]), "4242");
        // The counter still stands where the first block left it, so titles that already have a
        // number use up none.
        EXPECT_EQ(banco.valor("SELECT NUMERO_BOLETO FROM VELTA_FIN.BANCO").toInt(), 502);
        EXPECT_EQ(reg.titulosRegistrados.size(), 2u);
    }
}

// ---- The documents button ---------------------------------------------------------------------------

TEST_F(BoletosTeste, SelecaoAutorizada) {
    struct Caso {
        const char* nome;
        const char* situacao;
        int forma;
        bool aceita;
    };
    // Situation 'A' passes with normal emission, 'D' passes with form 4 and 'P' with form 5. The
    // form alone is not enough: a cancelled note is refused even with form 4.
    const Caso casos[] = {{"autorizada", "A", 1, true},
                          {"EPEC em digitação", "D", 4, true},
                          {"em processamento, FS-DA", "P", 5, true},
                          {"em digitação, normal", "D", 1, false},
                          {"cancelada", "C", 4, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const NotaCriada n = nota(c.situacao, {1}, nullptr, c.forma);
        TF_eDoc& t = telaNaNota(n);
        db::Query* s = t.selecionarNFe();
        s->first();
        if (c.aceita) {
            EXPECT_NO_THROW(t.verificaSelecaoAutorizada(*s));
        } else {
            const std::string numero = s->fieldByName("NUMERO_DOCUMENTO").asString();
            // The answer has to be scripted before the call that raises the message. The text is
            // built with the number of this note and ends in a blank.
            ui.onMessage("Não é permitido a impressão dos Documentos da(s) nota(s) " + numero +
                         " pois somente é permitido a impressão de Documentos de notas fiscais Autorizadas ou "
                         "Emitidas em Contingência! ")
                .answer(ui::mrOk);
            // The refusal is a message followed by Abort, which stops whatever action asked for
            // the check.
            EXPECT_THROW(t.verificaSelecaoAutorizada(*s), core::Abort);
        }
        tela->free();
        tela = nullptr;
    }
}

// Runs the documents button over the values of IMPRIME_DUPLICATA. The layout matters just when a
// duplicata is due, and a layout that cannot be used gives a warning but still releases the form.
TEST_F(BoletosTeste, LayoutDaDuplicataEBoletos) {
    struct Caso {
        const char* nome;
        int especie;   // 2 a duplicata is due, 1 a slip
        Variant layout;
        // Empty when no message is expected; then no answer is scripted.
        std::string aviso;
        std::vector<std::string> chamadas;
    };
    // "padrao" is accepted in lower case, a blank layout skips the duplicatas without a word, a
    // named routine that is not registered gives one warning and an unknown name another. The last
    // case has a slip title, so the same unknown name goes unnoticed.
    const Caso casos[] = {
        {"padrao em minúsculas", 2, Variant("padrao"), "", {"formulario", "duplicatas", "liberado"}},
        {"em branco", 2, Variant(), "", {"formulario", "liberado"}},
        {"rotina nomeada", 2, Variant("EX_EDOC_IMPRESSAO_DUPLICATA_TRESVALOR"),
         "Não foi possível executar a impressão da(s) duplicata(s)!", {"formulario", "liberado"}},
        {"desconhecido", 2, Variant("MEU_LAYOUT"),
         "Layout de Duplicata (MEU_LAYOUT) não homologado para o eDoc! Verifique os parametros de configuração do "
         "sistema.",
         {"formulario", "liberado"}},
        {"boleto, layout desconhecido não pesa", 1, Variant("MEU_LAYOUT"), "",
         {"formulario", "homologado:12345-6", "gerar:visualizar:1:0", "liberado"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        banco.executa("UPDATE VELTA.CONFIG_VELTA SET IMPRIME_DUPLICATA = :1", {c.layout});
        const NotaCriada n = nota("A", {c.especie});
        TF_eDoc& t = telaNaNota(n);
        reg = {};
        if (!c.aviso.empty()) ui.onMessage(c.aviso).answer(ui::mrOk);
        t.btnDocumentos->click();
        EXPECT_EQ(reg.chamadas, c.chamadas);
        EXPECT_EQ(reg.enviaApenas, std::vector<int>{0});
        // The keys must be empty after the refused layouts too, not just after a successful print.
        for (int k : {7, 8, 9}) EXPECT_TRUE(chave(k).empty()) << "chave " << k;
        // The button is off during the run in this setting, so this checks that it comes back,
        // also after a warning.
        EXPECT_TRUE(t.btnDocumentos->enabled());
        tela->free();
        tela = nullptr;
    }
}

// With its title already settled the note gets no slip: the user is told where to reprint, and the
// form is released without a call to generate.
TEST_F(BoletosTeste, TitulosBaixadosAvisam) {
    const NotaCriada n = nota("A", {1});
    banco.executa("UPDATE VELTA_FIN.TITULO_RECEBER SET DATA_BAIXA = DATE '2026-12-01'");
    TF_eDoc& t = telaNaNota(n);
    ui.onMessage("Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa ser feito direto no "
                 "programa de Títulos a Receber.")
        .answer(ui::mrOk);
    t.btnDocumentos->click();
    EXPECT_EQ(reg.chamadas, (std::vector<std::string>{"formulario", "liberado"}));
}

TEST_F(BoletosTeste, VoucherDeDevolucao) {
    struct Caso {
        const char* nome;
        const char* opcao;
        int utilizado;
        bool mostrado;
    };
    const Caso casos[] = {{"crédito", "C", 0, true}, {"já utilizado", "C", 1, false}, {"troca", "T", 0, false}};
    // Kept outside the loop, since the rows of earlier cases stay in the table and their keys must
    // not repeat.
    int id = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const NotaCriada n = nota("A", {1});
        // The note made by the shared fixture is an incoming one. It is tied to the NF-e here
        // because the voucher depends on its return record and on VOUCHER_UTILIZADO.
        banco.executa("UPDATE VELTA_MAT.NOTA_ENTRADA SET VOUCHER_UTILIZADO = :1, ID_NOTA_FISCAL = :2 "
                      "WHERE SEQUENCIAL_NOTA_ENTRADA = :3",
                      {Variant(c.utilizado), Variant(*n.nfe), Variant(n.sequencial)});
        banco.executa("INSERT INTO VELTA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, "
                      "SEQUENCIAL_NOTA_ENTRADA, OPCAO_DEVOLUCAO) VALUES (:1, :2, :3)",
                      {Variant(++id), Variant(n.sequencial), Variant(c.opcao)});
        TF_eDoc& t = telaNaNota(n);
        std::string voucher;
        // The preview is scripted just for the case that should open it. Its text is taken inside
        // verify, before B_Sair closes the form.
        if (c.mostrado)
            ui.onModal("TF_Preview")
                .verify([&](ui::Form& f) { voucher = report::toText(static_cast<TF_Preview&>(f).Documento()); })
                .click("B_Sair");
        t.btnDocumentos->click();
        // Without a preview the text stays empty, the search finds nothing and the comparison with
        // false holds.
        EXPECT_EQ(voucher.find("Voucher de Devolução") != std::string::npos, c.mostrado) << voucher;
        tela->free();
        tela = nullptr;
    }
}

// The same single note is passed in both cases, so the difference in key 9 comes from the page the
// screen was opened on. On the shipping-list page the selection widens to the notes of the lists
// shown and of those carried under them.
TEST_F(BoletosTeste, BoletosDasListasDeCarga) {
    // List 1 is shown; list 2 is carried under it; list 3 is not shown.
    romaneio(1);
    romaneio(2, Variant(1));
    romaneio(3);
    const NotaCriada a = nota("A", {1});
    pedido(a, Variant(1));
    const NotaCriada b = nota("A", {1});
    pedido(b, Variant(1));
    const NotaCriada c = nota("A", {1});
    pedido(c, Variant(2));
    const NotaCriada d = nota("A", {1});
    pedido(d, Variant(3));
    struct Caso {
        const char* nome;
        bool romaneios;
        std::vector<double> chave9;
    };
    // The keys grow as the notes are created, so a, b, c is also the ascending order chave()
    // returns. Note d, on list 3, is in neither result.
    const Caso casos[] = {{"aba NF-e: só a selecionada", false, {saidaDe(a)}},
                          {"aba de romaneios: todas as notas das listas", true, {saidaDe(a), saidaDe(b), saidaDe(c)}}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        TF_eDoc& t = k.romaneios ? telaNoRomaneio({1}) : telaNaNota(a);
        reg = {};
        std::vector<double> vistas;
        reg.aoGerar = [&] { vistas = chave(9); };
        auto sel = framework::ConsultaModulo(
            "SELECT ID_NOTA_FISCAL, SITUACAO FROM VELTA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1");
        sel->paramByName("1").setValue(Variant(*a.nfe));
        sel->open();
        t.gerarBoletos(*sel, TOperacaoBoleto::opEnviar);
        EXPECT_EQ(vistas, k.chave9);
        // Key 14 was filled by telaNoRomaneio and would otherwise stay in the session, as would
        // the remains of the other keys.
        for (int n : {7, 9, 13}) Funcoes::LimpaClausulaIn(n);
        Funcoes::LimpaClausulaIn(14);
        tela->free();
        tela = nullptr;
    }
}

// Which lines the duplicata query returns depends on the company's branch, the customer's
// representative and the list's DISTRIBUIR. The test runs the query the screen built and compares
// the title numbers.
TEST_F(BoletosTeste, DeclaracaoDaDuplicataPeloRamo) {
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET IMPRIME_DUPLICATA = 'PADRAO'");
    // Entity 500 is what the representatives are compared with: 11 and 13 share it with this
    // customer, 21 does not.
    banco.executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL) VALUES (50, 500, 'C')");
    banco.executa("INSERT INTO VELTA_FIN.TIPO_COMISSAO (ID_TIPO_COMISSAO, DESCRICAO, COMPOSICAO) "
                  "VALUES (1, 'REVENDA', 'R')");
    banco.executa("INSERT INTO VELTA_FIN.TIPO_COMISSAO (ID_TIPO_COMISSAO, DESCRICAO, COMPOSICAO) "
                  "VALUES (3, 'CONDICAO', 'N')");
    // The customer's own representative of each commission type, and one of another entity.
    banco.executa("INSERT INTO VELTA_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, NOME, ID_ENTIDADE, "
                  "ID_TIPO_COMISSAO) VALUES (11, 'PROPRIO R', 500, 1)");
    banco.executa("INSERT INTO VELTA_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, NOME, ID_ENTIDADE, "
                  "ID_TIPO_COMISSAO) VALUES (13, 'PROPRIO 3', 500, 3)");
    banco.executa("INSERT INTO VELTA_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, NOME, ID_ENTIDADE, "
                  "ID_TIPO_COMISSAO) VALUES (21, 'OUTRO R', 501, 1)");
    // The values index the `esperados` array further down, so both must keep the same order.
    enum Linhas { SoCarteira, TodosTitulos, NotaMenosUm, PelaCondicao };
    struct Caso {
        const char* nome;
        const char* ramo;
        Variant representante;
        Variant distribuir;
        Linhas linhas;
    };
    // In FRIG a representative of the customer's own entity changes the lines: type 1 gives the
    // note number with "-1", type 3 the bare note number. Without one, or with one of another
    // entity, all titles are listed. SOAP with 'C' in DISTRIBUIR also gives "-1", and COM keeps to
    // the 'CA' title despite representative 11.
    const Caso casos[] = {
        {"outro ramo, mesmo com marchant", "COM", Variant(11), Variant(), SoCarteira},
        {"FRIG sem marchant", "FRIG", Variant(), Variant(), TodosTitulos},
        {"FRIG representante de outra entidade", "FRIG", Variant(21), Variant(), TodosTitulos},
        {"FRIG marchant", "FRIG", Variant(11), Variant(), NotaMenosUm},
        {"SOAP distribuído", "SOAP", Variant(), Variant("C"), NotaMenosUm},
        {"FRIG comissão tipo 3", "FRIG", Variant(13), Variant(), PelaCondicao},
    };
    int lista = 200;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        banco.executa("UPDATE VELTA_FIS.EMPRESA SET RAMO_ATIVIDADE = :1 WHERE CODIGO_EMPRESA = :2",
                      {Variant(c.ramo), Variant(e)});
        // A new list per case, 201 onwards, because DISTRIBUIR is stored on the list.
        romaneio(++lista, Variant(), c.distribuir);
        // Makes indexes 0 and 1 the duplicata and the slip title of this case's note.
        titulos.clear();
        // A duplicata order (species 'CA') whose note has a duplicata and a slip title.
        const NotaCriada n = nota("A", {2, 1});
        pedido(n, Variant(lista), Variant(50), c.representante, Variant(2));
        const std::string numeroNota =
            banco.valor("SELECT TO_CHAR(NOTA_SAIDA) FROM VELTA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = :1",
                        {Variant(saidaDe(n))})
                .toString();
        TF_eDoc& t = telaNaNota(n);
        reg = {};
        std::vector<std::string> numeros;
        // Runs the screen's query at the moment the form is asked to show the duplicatas, before
        // the click has finished and cleaned up.
        reg.aoVisualizarDuplicatas = [&] {
            auto q = framework::ConsultaModulo(t.sql_impressao_duplicata);
            q->open();
            for (; !q->eof(); q->next()) numeros.push_back(q->fieldByName("NUMERO_TITULO").asString());
        };
        t.btnDocumentos->click();
        const std::string ca = "T" + std::to_string(titulos[0]), co = "T" + std::to_string(titulos[1]);
        // In enum order. The first case expects T102; the fourth, whose note has key 113 and
        // number 9113, expects "9113-1".
        const std::vector<std::string> esperados[] = {{ca}, {ca, co}, {numeroNota + "-1"}, {numeroNota}};
        // Sorted so that the comparison does not depend on the order in which the query returns
        // its rows.
        std::sort(numeros.begin(), numeros.end());
        EXPECT_EQ(numeros, esperados[c.linhas]);
        tela->free();
        tela = nullptr;
    }
}

// The company's country decides which documents button is switched off during a run. With 5860 it
// is btnDocumentosPy; with no country or 1058 it is btnDocumentos.
TEST_F(BoletosTeste, BotoesPeloPaisDaEmpresa) {
    struct Caso {
        const char* nome;
        Variant pais;
        bool painelImpresso;
    };
    const Caso casos[] = {{"sem país", Variant(), false}, {"Brasil", Variant(1058), false}, {"5860", Variant(5860), true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        banco.executa("UPDATE VELTA.CONFIG_VELTA SET CODIGO_PAIS_EMPRESA = :1", {c.pais});
        const NotaCriada n = nota("A", {1});
        TF_eDoc& t = telaNaNota(n);
        reg = {};
        // Both start enabled, so a button found off inside the hook was switched off by the run
        // itself.
        t.btnDocumentos->setEnabled(true);
        t.btnDocumentosPy->setEnabled(true);
        bool documentos = true, documentosPy = true;
        // The creation of the slip form is used as a point in the middle of the run to read both
        // buttons.
        reg.aoCriar = [&] {
            documentos = t.btnDocumentos->enabled();
            documentosPy = t.btnDocumentosPy->enabled();
        };
        t.btnDocumentos->click();
        // Fails early if the click led to no call at all, since the two flags would then still
        // hold their starting values.
        ASSERT_FALSE(reg.chamadas.empty());
        // During the run only the buttons of the panel in use are off; both come back.
        EXPECT_EQ(documentos, c.painelImpresso);
        EXPECT_EQ(documentosPy, !c.painelImpresso);
        EXPECT_TRUE(t.btnDocumentos->enabled());
        EXPECT_TRUE(t.btnDocumentosPy->enabled());
        tela->free();
        tela = nullptr;
    }
}

// Eight notes are tried against the pending-stub report, which is opened from the documents
// button. A note is listed when its company prints the report, its customer is on the lists shown,
// enough days have passed, it is not cancelled and no stub number is recorded.
TEST_F(BoletosTeste, CanhotosPendentes) {
    const int e2 = fx.empresa({.uf = "SP"});
    // The second company has the report turned off; its note must stay out although the first
    // company prints.
    banco.executa("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE, IMPRIME_CANHOTO_PENDENTE_FAT, "
                  "CANHOTO_PENDENTE_DIAS) VALUES (:1, 1, 0, 0)",
                  {Variant(e2)});
    // With a limit of 5 days, a note that left 10 days ago is pending and one that left yesterday
    // is not.
    banco.executa("UPDATE VELTA_VEN.PARAMETROS SET IMPRIME_CANHOTO_PENDENTE_FAT = 1, CANHOTO_PENDENTE_DIAS = 5 "
                  "WHERE CODIGO_EMPRESA = :1",
                  {Variant(e)});
    // The selected note leaves on list 300 for customer 60.
    romaneio(300);
    const NotaCriada selecionada = nota("A", {1});
    pedido(selecionada, Variant(300), Variant(60));
    struct Caso {
        const char* nome;
        int numero;
        bool outraEmpresa;
        int cliente;
        int diasAtras;
        const char* origem;
        const char* situacao;
        const char* canhoto;   // nullptr: no stub row; "": a row without number
        bool listado;
    };
    // Each row after the first changes one condition of the pending note, apart from its number,
    // so a wrong result points to the rule that failed. The numbers from 555001 up cannot be
    // mistaken for those of nota(), which start at 9101.
    const Caso casos[] = {
        {"pendente", 555001, false, 60, 10, "A", "I", nullptr, true},
        {"canhoto devolvido", 555002, false, 60, 10, "A", "I", "123", false},
        {"canhoto sem número", 555003, false, 60, 10, "A", "I", "", true},
        {"saída recente", 555004, false, 60, 1, "A", "I", nullptr, false},
        {"cancelada", 555005, false, 60, 10, "A", "C", nullptr, false},
        {"cliente fora das listas", 555006, false, 61, 10, "A", "I", nullptr, false},
        {"avulsa", 555007, false, 60, 10, "M", "I", nullptr, true},
        {"empresa que não imprime", 555008, true, 60, 10, "A", "I", nullptr, false},
    };
    for (const Caso& c : casos) {
        const int s = ++sequencia;
        Variant pedidoDaNota;
        // A note of origin "M" gets no order. It must be listed all the same, through the customer
        // stored on the note itself.
        if (std::string(c.origem) == "A") {
            banco.executa("INSERT INTO VELTA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, "
                          "CODIGO_CLIENTE) VALUES (:1, :1, :2, :3)",
                          {Variant(s), Variant(e), Variant(c.cliente)});
            pedidoDaNota = Variant(s);
        }
        banco.executa("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                      "DATA_SAIDA, CODIGO_CLIENTE, SEQUENCIAL_PEDIDO, SITUACAO, ORIGEM, VALOR_TOTAL) "
                      "VALUES (:1, :2, :3, '1', TRUNC(SYSDATE) - :4, :5, :6, :7, :8, 10)",
                      {Variant(s), Variant(c.outraEmpresa ? e2 : e), Variant(c.numero), Variant(c.diasAtras),
                       Variant(c.cliente), pedidoDaNota, Variant(c.situacao), Variant(c.origem)});
        // Three states are told apart: no row, a row with a null number and a row with a number.
        // Just the last one counts as returned.
        if (c.canhoto)
            banco.executa("INSERT INTO VELTA_MAT.NOTA_SAIDA_CANHOTO (SEQUENCIAL_NOTA_SAIDA, NUMERO_CANHOTO) "
                          "VALUES (:1, :2)",
                          {Variant(s), *c.canhoto ? Variant(c.canhoto) : Variant()});
    }
    // telaNaNota does not fill key 14, so the list has to be put there by hand before the screen
    // opens.
    Funcoes::InsereClausulaIn(14, Variant(300.0));
    TF_eDoc& t = telaNaNota(selecionada);
    std::string relatorio;
    ui.onModal("TF_Preview")
        .verify([&](ui::Form& f) { relatorio = report::toText(static_cast<TF_Preview&>(f).Documento()); })
        .click("B_Sair");
    t.btnDocumentos->click();
    EXPECT_NE(relatorio.find("Canhotos Pendentes"), std::string::npos) << relatorio;
    // Every case is searched in the same report, and the whole text is printed when one fails.
    for (const Caso& c : casos)
        EXPECT_EQ(relatorio.find(std::to_string(c.numero)) != std::string::npos, c.listado) << c.nome << "\n"
                                                                                           << relatorio;
}

// The pending stubs print under column headings, each value inside its own
// column (the CNPJ does not run into the name), and the note's access key as
// a bar code.
TEST_F(BoletosTeste, CanhotosPendentesEmColunasComChaveEmBarras) {
    // With a limit of 0 days, the departure two days ago set below is enough to make the note
    // pending.
    banco.executa("UPDATE VELTA_VEN.PARAMETROS SET IMPRIME_CANHOTO_PENDENTE_FAT = 1, CANHOTO_PENDENTE_DIAS = 0 "
                  "WHERE CODIGO_EMPRESA = :1",
                  {Variant(e)});
    // A long name beside a fully punctuated CNPJ puts the column widths to the test.
    banco.executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, CGC) "
                  "VALUES (70, 700, 'Empório Gomes EIRELI de Alimentos do Vale', '55.824.933/0001-95')");
    romaneio(310);
    const NotaCriada n = nota("A", {1});
    pedido(n, Variant(310), Variant(70));
    banco.executa("UPDATE VELTA_MAT.NOTA_SAIDA SET DATA_SAIDA = TRUNC(SYSDATE) - 2, VALOR_TOTAL = 11376.48, "
                  "SITUACAO = 'I', ORIGEM = 'A' WHERE SEQUENCIAL_NOTA_SAIDA = :1",
                  {Variant(saidaDe(n))});
    Funcoes::InsereClausulaIn(14, Variant(310.0));
    TF_eDoc& t = telaNaNota(n);
    // Holds a copy of the document, since the preview is closed by the time the layout is
    // examined.
    report::Document doc;
    ui.onModal("TF_Preview").verify([&](ui::Form& f) { doc = static_cast<TF_Preview&>(f).Documento(); }).click("B_Sair");
    t.btnDocumentos->click();
    // A fatal assertion, as the next line takes the first page.
    ASSERT_EQ(doc.pageCount(), 1);
    const report::Page& p = doc.pages[0];
    struct Coluna {
        const char* campo;
        const char* titulo;
        const char* valor;   // nullptr: not checked
    };
    // The field name leads to both items of a column: "ppTitulo_" plus the name is the heading and
    // "ppDB_" plus the name is the value.
    const Coluna colunas[] = {
        {"CNPJ_CLIENTE", "CNPJ", "55.824.933/0001-95"},
        {"NOME_CLIENTE", "Cliente", "Empório Gomes EIRELI de Alimentos do Vale"},
        {"NOTA_SAIDA", "Nota", nullptr},
        {"SERIE", "Série", "1"},
        {"DATA_EMISSAO", "Emissão", nullptr},
        {"DATA_SAIDA", "Saída", nullptr},
        {"VALOR_TOTAL", "Valor", "11.376,48"},
        {"PLACA_VEICULO", "Placa", nullptr},
        {"SEQUENCIAL_ROMANEIO", "Romaneio", "310"},
        {"SITUACAO", "Situação", "I"},
        {"NOME_EMPRESA", "Empresa", nullptr},
        {"REPRESENTANTE", "Representante", nullptr},
    };
    // Points into the page of `doc`, which must therefore stay unchanged until the overlap check
    // is done.
    std::vector<const report::PageItem*> valores;
    for (const Coluna& c : colunas) {
        SCOPED_TRACE(c.campo);
        const report::PageItem* titulo = p.findByName(std::string("ppTitulo_") + c.campo);
        ASSERT_NE(titulo, nullptr);
        EXPECT_EQ(titulo->text(), c.titulo);
        const report::PageItem* valor = p.findByName(std::string("ppDB_") + c.campo);
        ASSERT_NE(valor, nullptr);
        if (c.valor) {
            EXPECT_EQ(valor->text(), c.valor);
        }
        // Printed inside its frame, under its heading, below the headings.
        EXPECT_FALSE(valor->clip) << valor->text();
        // Heading and value share the same left edge, so a column moved on one side alone is
        // caught.
        EXPECT_DOUBLE_EQ(valor->rect.left, titulo->rect.left);
        // The bottom of the access-key heading serves as the limit for the values of all columns.
        EXPECT_GE(valor->rect.top, p.findByName("ppTitulo_CHAVE_ACESSO")->rect.bottom());
        for (const report::TextLine& l : valor->lines) {
            // The text lines may pass the frame by 0.01 at most, which leaves room for rounding in
            // the measured widths.
            EXPECT_GE(l.x, valor->rect.left - 0.01);
            EXPECT_LE(l.x + l.width, valor->rect.right() + 0.01);
        }
        valores.push_back(valor);
    }
    // No two values of one line share any width.
    EXPECT_EQ(EDocTeste::colunasSobrepostas(valores), "");
    const report::PageItem* barras = p.findByName("ppBarcodeChave");
    ASSERT_NE(barras, nullptr);
    EXPECT_EQ(barras->kind, report::PageItem::Kind::Barcode);
    EXPECT_EQ(barras->data, n.chaveAcesso);
    // Non-empty bars show that the key was really turned into a bar code and not just kept as
    // data.
    EXPECT_FALSE(barras->bars.empty());
    EXPECT_NE(p.findByName("ppLabelCanhotos"), nullptr);
}

// Needs no database or screen, hence a plain TEST. A name without a registered routine, the empty
// one included, must give nullptr; the layout test relies on this for its warning about a named
// routine.
TEST(RotinasImpressaoExterna, NenhumaRegistrada) {
    for (const char* nome : {"EX_EDOC_IMPRESSAO_DUPLICATA_HOLMVARDEN", "EX_EDOC_IMPRESSAO_DUPLICATA_TRESVALOR",
                             "EX_IMPRESSAO_DUPLICATA_HOLMVARDEN", "system", ""})
        EXPECT_EQ(RotinasBoletoEDoc::rotinaImpressaoExterna(nome), nullptr) << nome;
}

} // namespace

// ---- The dialogs the buttons open -------------------------------------------------------------------

TEST_F(BoletosTeste, DocumentosDoCTeAbremODialogoDeDocumentos) {
    const NotaCriada n = nota("A", {1});
    TF_eDoc& t = telaNaNota(n);
    // Two CT-e, numbered 511 and 512, so that the key can be seen to take the whole selection.
    for (int id : {11, 12})
        banco.executa("INSERT INTO VELTA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, SITUACAO) "
                      "VALUES (:1, :2, :3, '1', 'A')",
                      {Variant(id), Variant(e), Variant(500 + id)});
    // The query is closed, given its own SQL and opened again. The constant 1 in SEL marks both
    // rows as selected.
    t.cte().Q_Cte->close();
    t.cte().Q_Cte->setSql("SELECT C.ID_CTE, C.NUMERO_DOCUMENTO, C.SERIE, C.SITUACAO, C.CODIGO_EMPRESA, 1 SEL "
                    "FROM VELTA_FIS.CTE C ORDER BY C.ID_CTE");
    t.cte().Q_Cte->open();
    t.TabSheetCTe->setTabVisible(true);
    // The documents button acts on the active page, so the CT-e tab is made visible and active
    // before the click.
    t.PageControl1->setActivePage(t.TabSheetCTe);
    std::vector<double> naChave16;
    bool cartaLigada = false;
    ui.onModal("TF_eDocImpressaoDocumentos")
        .verify([&](ui::Form& f) {
            // Key 16 is read while the dialog is open, the moment at which the dialog would use
            // it.
            naChave16 = chave(16);
            auto& d = static_cast<TF_eDocImpressaoDocumentos&>(f);
            // Both callbacks must be set by the screen before it shows the dialog; an empty one
            // converts to false.
            cartaLigada = static_cast<bool>(d.imprimeCartaFrete) && static_cast<bool>(d.previewAbastecimentoViagem);
        })
        .close();
    t.btnDocumentos->click();
    EXPECT_EQ(naChave16, (std::vector<double>{11, 12}));
    EXPECT_TRUE(cartaLigada);
    // Neither duplicatas nor slips on the CT-e page.
    EXPECT_TRUE(std::find(reg.chamadas.begin(), reg.chamadas.end(), "formulario") == reg.chamadas.end());
    EXPECT_TRUE(chave(7).empty());
}

// The certificate button follows the same rule as the documents button: an authorised note or one
// in digitation with form 4 opens the report, and a normal one in digitation gets the refusal.
TEST_F(BoletosTeste, CertificadoDaNotaSelecionada) {
    struct Caso {
        const char* nome;
        const char* situacao;
        int forma;
        bool mostrado;
    };
    const Caso casos[] = {{"autorizada", "A", 1, true},
                          {"EPEC em digitação", "D", 4, true},
                          {"em digitação, normal", "D", 1, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const NotaCriada n = nota(c.situacao, {1}, nullptr, c.forma);
        TF_eDoc& t = telaNaNota(n);
        bool mostrado = false;
        if (c.mostrado) {
            ui.onModal("TF_Rel_Nota_Avulsa_Certificado_Inspecao")
                .verify([&](ui::Form& f) {
                    mostrado = true;
                    // Checks the class as well as the name, since the script finds the form by
                    // name.
                    EXPECT_NE(dynamic_cast<TF_Rel_Nota_Avulsa_Certificado_Inspecao*>(&f), nullptr);
                })
                .close();
        } else {
            ui.onMessageContaining("Não é permitido a impressão dos Documentos da(s) nota(s) ").answer(ui::mrOk);
        }
        t.BtnCertificados->click();
        // The flag is set inside verify, so it stays false when the report did not open.
        EXPECT_EQ(mostrado, c.mostrado);
        tela->free();
        tela = nullptr;
    }
}

// For a representative of commission type 3 the duplicatas come from the installments of the
// order's payment condition, counted from the note's departure date.
TEST_F(BoletosTeste, DuplicatasPelasParcelasDaCondicao) {
    banco.executa("UPDATE VELTA.CONFIG_VELTA SET IMPRIME_DUPLICATA = 'PADRAO'");
    banco.executa("UPDATE VELTA_FIS.EMPRESA SET RAMO_ATIVIDADE = 'FRIG' WHERE CODIGO_EMPRESA = :1", {Variant(e)});
    banco.executa("INSERT INTO VELTA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL) VALUES (50, 500, 'C')");
    banco.executa("INSERT INTO VELTA_FIN.TIPO_COMISSAO (ID_TIPO_COMISSAO, DESCRICAO, COMPOSICAO) "
                  "VALUES (3, 'CONDICAO', 'N')");
    banco.executa("INSERT INTO VELTA_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, NOME, ID_ENTIDADE, "
                  "ID_TIPO_COMISSAO) VALUES (13, 'PROPRIO 3', 500, 3)");
    // Condition 1: one installment at 30 days; condition 2: three, given out of order.
    for (auto [condicao, parcela, dias] : {std::tuple{1, 1, 30}, {2, 3, 90}, {2, 1, 30}, {2, 2, 60}})
        banco.executa("INSERT INTO VELTA_VEN.PARCELA_CONDICAO (CODIGO_CONDICAO, PARCELA, DIAS) VALUES (:1, :2, :3)",
                      {Variant(condicao), Variant(parcela), Variant(dias)});
    struct Caso {
        const char* nome;
        Variant condicao;
        std::vector<std::string> vencimentos;
    };
    // From 2027-03-01, 30 days give 03-31, 60 give 04-30 and 90 give 05-30. With no condition, or
    // with one that has no installments, a single duplicata falls due on the departure date
    // itself.
    const Caso casos[] = {{"sem condição", Variant(), {"2027-03-01"}},
                          {"uma parcela", Variant(1), {"2027-03-31"}},
                          {"três parcelas", Variant(2), {"2027-03-31", "2027-04-30", "2027-05-30"}},
                          {"condição sem parcelas", Variant(9), {"2027-03-01"}}};
    int lista = 300;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        romaneio(++lista);
        const NotaCriada n = nota("A", {2});
        pedido(n, Variant(lista), Variant(50), Variant(13), Variant(2));
        // Each list holds one order here, so the list's key is enough to find it.
        banco.executa("UPDATE VELTA_VEN.PEDIDO SET CODIGO_CONDICAO = :1 WHERE SEQUENCIAL_ROMANEIO = :2",
                      {c.condicao, Variant(lista)});
        // The departure date differs from the titles' due date of 2027-01-10, so the expected
        // dates cannot have come from the titles.
        banco.executa("UPDATE VELTA_MAT.NOTA_SAIDA SET DATA_SAIDA = DATE '2027-03-01', VALOR_TOTAL = 300 "
                      "WHERE SEQUENCIAL_NOTA_SAIDA = :1",
                      {Variant(saidaDe(n))});
        TF_eDoc& t = telaNaNota(n);
        reg = {};
        std::vector<std::string> vencimentos;
        std::vector<double> valores;
        reg.aoVisualizarDuplicatas = [&] {
            // The screen's query is wrapped as a subquery to read the due date in a fixed text
            // form, whatever the session's date format.
            auto q = framework::ConsultaModulo("SELECT TO_CHAR(D.DATA_VENCIMENTO, 'YYYY-MM-DD') VENCIMENTO, D.VALOR "
                                               "FROM (" +
                                               t.sql_impressao_duplicata + ") D");
            q->open();
            for (; !q->eof(); q->next()) {
                vencimentos.push_back(q->fieldByName("VENCIMENTO").asString());
                valores.push_back(q->fieldByName("VALOR").asFloat());
            }
        };
        t.btnDocumentos->click();
        // Year-month-day text sorts in date order, which makes the result independent of the order
        // the installments were inserted in.
        std::sort(vencimentos.begin(), vencimentos.end());
        EXPECT_EQ(vencimentos, c.vencimentos);
        // Each duplicata carries the full 300 of the note and not a share of it: three
        // installments give 300 three times.
        EXPECT_EQ(valores, std::vector<double>(c.vencimentos.size(), 300.0));
        tela->free();
        tela = nullptr;
    }
}
