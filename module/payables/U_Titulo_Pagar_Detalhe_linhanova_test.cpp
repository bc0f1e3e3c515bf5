// New modality rows of a payable title as a user makes them: "Ad&iciona" on
// the title's modality tab, the paying bank typed and left, the form chosen,
// the fields typed, then "Grava". What reaches VELTA_FIN.TITULO_PAGAR_MODALIDADE
// is what was typed, whichever way the user leaves the last field.
#include "U_Titulo_Pagar_Detalhe.h"
#include "U_Titulo_Pagar_Detalhe_Modalidade.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/utf.h"
#include "framework/testing/BancoTeste.h"
#include "framework/testing/RoboTelas.h"
#include "ModalidadeBanco.h"
#include "framework/ConsultaModulo.h"
#include "suitedb/testing/demo_aberta.h"
#include "suitedb/testing/fixture.h"
#include "ui/application.h"
#include "ui/data/dbcontrols.h"

namespace {

using core::Variant;

class LinhaNova : public framework::testing::TelaTeste {
protected:
    LinhaNova() : fx(banco.database()) {
        empresa = fx.empresa({.razaoSocial = "DISTRIBUIDORA EXEMPLO LTDA"});
        fx.permitirEmpresa(banco.usuario(), empresa);
        banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {Variant(empresa)});
        banco.executa("INSERT INTO VELTA_FIN.ESPECIE_TITULO_USUARIO (SEQUENCIAL_ESPECIE_TITULO, USUARIO) VALUES (1, :1)",
                      {Variant(banco.usuario())});
        fornecedor = fx.fornecedor({.razaoSocial = "FRIGORIFICO MODELO S.A."});
        // The supplier's own account and CPF key: the defaults a new row starts from.
        fx.banco({.codigo = 1, .nome = "BANCO DO BRASIL"});
        fx.banco({.codigo = 104, .nome = "CAIXA ECONOMICA FEDERAL"});
        banco.executa("UPDATE VELTA_MAT.FORNECEDOR SET CODIGO_BANCO = 1, CODIGO_AGENCIA = 1111, DIGITO_AGENCIA = '1', "
                      "CONTA_CORRENTE_FORNECEDOR = 22222, DIGITO_CONTA_CORRENTE = '2', TIPO_CHAVE = '03', "
                      "CHAVE_PIX = '12345678909' WHERE CODIGO_FORNECEDOR = :1",
                      {Variant(fornecedor)});
        for (int b : {41, 237, 341, 637, 756}) {
            fx.banco({.codigo = b});
            banco.executa("UPDATE VELTA_FIN.BANCO SET REMESSA_PAGAMENTO_ELETRONICO = 'REM', LEIAUTE_PAGFOR = 'CNAB 240' "
                          "WHERE CODIGO_BANCO = :1",
                          {Variant(b)});
        }
        ui::application().createForm(F_Titulo_Pagar);
        tela = ui::make<TF_Titulo_Pagar_Detalhe>(&ui::application(), F_Titulo_Pagar);
        F_Titulo_Pagar->setDetalhe(tela);
    }
    ~LinhaNova() override {
        if (tela) tela->free();
        if (F_Titulo_Pagar) F_Titulo_Pagar->free();
    }
    // A title of 1,000.00 shown for editing; `passos` run while it shows.
    void mostra(const std::function<void(TF_Titulo_Pagar_Detalhe&)>& passos) {
        titulo = fx.titulo({.origem = "M", .valor = 1000});
        db::Query& q = *F_Titulo_Pagar->Q_TituloPagar;
        q.close();
        q.paramByName("CHAVE").setAsFloat(double(titulo));
        q.paramByName("EMPRESA").setAsFloat(0);
        q.paramByName("USUARIO").setAsString(banco.usuario());
        q.open();
        ui.onModal("TF_Titulo_Pagar_Detalhe")
            .verify([&](ui::Form&) {
                passos(*tela);
                tela->Cancela();
            })
            .close();
        tela->setAtivaOuDesativa(1);
        tela->AlteraRegistro(F_Titulo_Pagar->Q_TituloPagar);
    }
    // The modality screen's script on a new row: the paying bank typed and
    // left by Tab, then the bank's form chosen.
    ui::testing::FormScript& novaLinha(int banco, const std::string& combo, const std::string& forma) {
        return ui.onModal("F_Titulo_Pagar_Detalhe_Modalidade")
            .type("DBEdit2", std::to_string(banco))
            .press(ui::VK_TAB)
            .choose(combo, forma);
    }
    // A stored column of the title's one modality row ("<null>" for Null, "<nenhuma>" without a row).
    std::string gravado(const std::string& coluna) {
        if (banco.conta("SELECT COUNT(*) FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                        {Variant(titulo)}) != 1)
            return "<nenhuma>";
        const Variant v = banco.valor("SELECT " + coluna +
                                          " FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                                      {Variant(titulo)});
        return v.isNull() ? "<null>" : v.toString();
    }
    suitedb::testing::Fixture fx;
    int empresa = 0;
    long long fornecedor = 0, titulo = 0;
    TF_Titulo_Pagar_Detalhe* tela = nullptr;
};

// How the user leaves the last field before "Grava".
enum class Saida { Tab, BancoPagador, Direto };
const char* nomeDe(Saida s) {
    return s == Saida::Tab ? "Tab" : s == Saida::BancoPagador ? "clique no banco pagador" : "Grava direto";
}

// One user step on the modality screen: a text typed (or pasted) into an
// edit, or an item chosen in a list, a combo or a radio group.
struct Passo {
    enum Tipo { Digita, Cola, Escolhe } tipo;
    std::string controle;
    std::string valor;
};

void aplica(ui::testing::FormScript& s, const std::vector<Passo>& passos) {
    for (const Passo& p : passos) {
        if (p.tipo == Passo::Digita) s.type(p.controle, p.valor);
        else if (p.tipo == Passo::Cola) s.setText(p.controle, p.valor);
        else s.choose(p.controle, p.valor);
    }
}

// The supplier account typed on a bank's credit page, with the columns it stores.
std::vector<Passo> conta(const std::string& banco, const char* edit) {
    static std::map<std::string, std::vector<std::string>> nomes = {
        {"Banrisul", {"edtBanrisulAgencia", "edtBanrisulDigitoAgencia", "edtBanrisulConta", "edtBanrisulDigitoConta"}},
        {"Sofisa", {"edtSofisaAgencia", "edtSofisaDigitoAgencia", "edtSofisaConta", "edtSofisaDigitoConta"}},
        {"Sicoob", {"edtAgenciaSicoob", "edtDigitoAgenciaSicoob", "edtContaSicoob", "edtDigitoContaSicoob"}}};
    const auto& n = nomes.at(banco);
    return {{Passo::Cola, edit, "104"},
            {Passo::Cola, n[0], "4321"},
            {Passo::Cola, n[1], "7"},
            {Passo::Cola, n[2], "98765"},
            {Passo::Cola, n[3], "3"}};
}
const std::map<std::string, std::string> kContaGravada = {{"CODIGO_BANCO_FORNECEDOR", "104"},
                                                          {"CODIGO_AGENCIA_FORNECEDOR", "4321"},
                                                          {"DIGITO_AGENCIA_FORNECEDOR", "7"},
                                                          {"CONTA_CORRENTE_FORNECEDOR", "98765"},
                                                          {"DIGITO_CONTA_FORNECEDOR", "3"}};

struct Caso {
    int banco;
    const char* combo;              // the bank's form list
    const char* forma;              // its item chosen, by caption; MODALIDADE_PAGAMENTO stored
    const char* codigo;
    std::vector<Passo> passos;      // typed after the form
    std::map<std::string, std::string> gravado;
};

std::vector<Caso> casos() {
    std::vector<Caso> v;
    // PIX by an e-mail key over the supplier's CPF key (Banrisul), and with a purpose chosen (Sofisa).
    v.push_back({41, "cmbBanrisulModalidade", "TRANSFERENCIAS VIA PIX", "45",
                 {{Passo::Escolhe, "ckb_Banrisul_tipo_chave_pix", "E-mail"},
                  {Passo::Cola, "edt_Banrisul_chave_pix", ""},
                  {Passo::Digita, "edt_Banrisul_chave_pix", "pix@fornecedor.com.br"}},
                 {{"TIPO_CHAVE", "02"}, {"CHAVE_PIX", "PIX@FORNECEDOR.COM.BR"}, {"CODIGO_COMPENSACAO", "009"}}});
    v.push_back({637, "cmbSofisaModalidade", "TRANSFERENCIAS VIA PIX", "45",
                 {{Passo::Escolhe, "ckb_sofisa_tipo_do_pagamento", "Pagamento de Aluguel"},
                  {Passo::Escolhe, "ckb_Sofisa_tipo_chave_pix", "E-mail"},
                  {Passo::Digita, "edt_Sofisa_chave_pix", "pix@fornecedor.com.br"}},
                 {{"TIPO_CHAVE", "02"}, {"CHAVE_PIX", "PIX@FORNECEDOR.COM.BR"}, {"FINALIDADE_DOC", "02"}}});
    // A savings account typed over the supplier's.
    for (auto [b, combo, nome, edit] :
         {std::tuple{41, "cmbBanrisulModalidade", "Banrisul", "edtBanrisulBancoFornecedor"},
          std::tuple{637, "cmbSofisaModalidade", "Sofisa", "edtSofisaBancoFornecedor"},
          std::tuple{756, "DBLkC_ModalidadeSicoob", "Sicoob", "DBEdit156"}}) {
        v.push_back({b, combo, "CREDITO EM CONTA POUPANCA", "05", conta(nome, edit), kContaGravada});
        // A TED with its purposes chosen, then the account.
        const std::string banco = nome;
        std::vector<Passo> ted = {{Passo::Escolhe, "cmb" + banco + "FinalidadeTed", "CREDITO EM CONTA"},
                                  {Passo::Escolhe, "cmb" + banco + "FinalidadeDoc", "CREDITO EM CONTA CORRENTE"}};
        for (const Passo& p : conta(nome, edit)) ted.push_back(p);
        auto gravado = kContaGravada;
        gravado["FINALIDADE_TED"] = "10";
        gravado["FINALIDADE_DOC"] = "01";
        gravado["CODIGO_COMPENSACAO"] = "018";
        v.push_back({b, combo, "TED - OUTRA TITULARIDADE", "41", ted, gravado});
    }
    return v;
}

TEST_F(LinhaNova, ANewBankRowStoresWhatWasTypedWhicheverWayTheLastFieldIsLeft) {
    for (const Caso& c : casos())
        for (Saida saida : {Saida::Tab, Saida::BancoPagador, Saida::Direto}) {
            SCOPED_TRACE(std::to_string(c.banco) + " " + c.codigo + " / " + nomeDe(saida));
            mostra([&](TF_Titulo_Pagar_Detalhe& t) {
                auto& s = novaLinha(c.banco, c.combo, c.forma);
                aplica(s, c.passos);
                if (saida == Saida::Tab) s.press(ui::VK_TAB);
                if (saida == Saida::BancoPagador) s.focus("DBEdit2");
                s.click("B_Grava");
                t.SpeedButton1->click();
                EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
                EXPECT_EQ(gravado("MODALIDADE_PAGAMENTO"), c.codigo);
                for (const auto& [coluna, valor] : c.gravado) EXPECT_EQ(gravado(coluna), valor) << coluna;
            });
            ui.clearRecords();
        }
}

// The PIX key of a new row checked at the save by the paying bank's own key
// edit, also when "Grava" is pressed with the key memo still focused: a
// CPF/CNPJ key of 12 digits and an e-mail without "@" are refused and nothing
// is stored; an e-mail typed over the supplier's CPF key is stored in upper case.
TEST_F(LinhaNova, ThePixKeyIsCheckedAtTheSaveByThePayingBanksOwnEdit) {
    struct Banco {
        int codigo;
        const char* combo;
        const char* forma;
        std::vector<Passo> antes;   // what the bank needs besides the key (its PIX purpose)
        const char* tipo;
        const char* chave;
    };
    const Banco bancos[] = {
        {41, "cmbBanrisulModalidade", "TRANSFERENCIAS VIA PIX", {}, "ckb_Banrisul_tipo_chave_pix",
         "edt_Banrisul_chave_pix"},
        {237, "DBCBFormaLancamentoBradesco", "Pix Transferência",
         {{Passo::Escolhe, "cxDBRG_tipo_do_pagamento", " Crédito em Conta"}}, "cxDBRG_tipo_chave_pix", "DBM_chave_pix"},
        {341, "dbFormaLancamentoItau", "PIX TRANSFERÊNCIA", {{Passo::Escolhe, "cxDBRG_itau_pix", "Crédito em Conta"}},
         "cxTipoChave", "memoChave"},
        {637, "cmbSofisaModalidade", "TRANSFERENCIAS VIA PIX", {}, "ckb_Sofisa_tipo_chave_pix", "edt_Sofisa_chave_pix"},
    };
    struct Chave {
        const char* tipo;
        const char* texto;
        const char* recusa;    // fragment of the refusal; nullptr: stored
        const char* gravada;
    };
    const Chave chaves[] = {
        {"CPF/CNPJ", "123456789012", "Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!", nullptr},
        {"E-mail", "fornecedor.com.br", "O padrão do Tipo Chave E-mail está incorreto", nullptr},
        {"E-mail", "pix@fornecedor.com.br", nullptr, "PIX@FORNECEDOR.COM.BR"},
    };
    for (const Banco& b : bancos)
        for (const Chave& k : chaves)
            for (bool tab : {false, true}) {
                SCOPED_TRACE(std::to_string(b.codigo) + " " + k.texto + (tab ? " / Tab" : " / Grava no memo"));
                if (k.recusa) {
                    ui.onMessageContaining(k.recusa).answer(ui::mrOk).always();
                    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
                }
                mostra([&](TF_Titulo_Pagar_Detalhe& t) {
                    auto& s = novaLinha(b.codigo, b.combo, b.forma);
                    aplica(s, b.antes);
                    s.choose(b.tipo, k.tipo).setText(b.chave, "").type(b.chave, k.texto);
                    if (tab) s.press(ui::VK_TAB);
                    s.click("B_Grava");
                    if (k.recusa) {
                        s.verify([&](ui::Form& f) {
                            // The refusal keeps the user in the key memo of the visible tab.
                            EXPECT_EQ(f.activeControl(), f.findComponent(b.chave));
                        });
                        s.close();
                    }
                    t.SpeedButton1->click();
                    if (k.recusa) {
                        ASSERT_FALSE(ui.messages().empty());
                        EXPECT_NE(ui.messages().back().find("Deseja gravar"), std::string::npos);
                        EXPECT_NE(ui.messages().front().find(k.recusa), std::string::npos) << ui.messages().front();
                        EXPECT_EQ(gravado("CHAVE_PIX"), "<nenhuma>");
                    } else {
                        EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
                        EXPECT_EQ(gravado("TIPO_CHAVE"), "02");
                        EXPECT_EQ(gravado("CHAVE_PIX"), k.gravada);
                        EXPECT_EQ(gravado("DESCRICAO_MODALIDADE"), core::trim(gravado("DESCRICAO_MODALIDADE")));
                    }
                });
                ui.clearRecords();
            }
}

// Published slips: a Bradesco typed line with its bar code, and a Banco do
// Brasil bar code with its line (the slip a row held before).
const char* const kLinha = "23793381286008301352856000063307789840000150000";
const char* const kCodigo = "23797898400001500003381260083013525600006330";
const char* const kCodigoAntigo = "00196758600001026560000001149718606852452211";
const char* const kLinhaAntiga = "00190000090114971860168524522114675860000102656";

// The slip page of each paying bank with its form list and a slip form of it.
struct PaginaBoleto {
    const char* tab;
    int banco;
    const char* leiaute;   // the paying bank's LEIAUTE_PAGFOR
    const char* combo;
    const char* forma;     // caption of the slip form
    const char* codigo;    // MODALIDADE_PAGAMENTO stored
};
const PaginaBoleto kPaginas[] = {
    {"TabBrasil", 1, "CNAB 240", "dbFormaLancamento", "Pagamento de Títulos de outros Bancos", "31"},
    {"TabSantander", 33, "CNAB 240", "dbFormaLancamentoSantander", "Liquidação de Títulos outros Bancos", "31"},
    {"tabBanrisul", 41, "CNAB 240", "cmbBanrisulModalidade", "PAGAMENTO DE TITULOS DE OUTROS BANCOS", "31"},
    {"TabBradesco", 237, "PAGFOR", "DBComboBox1", "Título de Terceiro (Boleto Bancário)", "31"},
    {"TabBradescoCNAB240", 237, "CNAB 240", "DBCBFormaLancamentoBradesco", "Pagamento de Títulos de Outros Bancos", "31"},
    {"TabItau", 341, "CNAB 240", "dbFormaLancamentoItau", "PAGAMENTO DE TÍTULOS EM COBRANÇA EM OUTROS BANCOS", "31"},
    {"TabReal", 356, "CNAB 240", "dbFormaLancamentoReal", "Pagamento de Títulos de Outros Bancos", "31"},
    {"TabHSBC", 399, "CNAB 240", "DBComboBox2", "Liquidação de Títulos em Carteira em outros Bancos", "31"},
    {"TabUnibanco", 409, "CNAB 240", "dbFormaLancamentoUnb", "Pagamento de Títulos de Outros Bancos", "31"},
    {"tabSafra", 422, "CNAB 240", "cmbSafraModalidade", "TITULOS DE OUTROS BANCOS", "CAB"},
    {"tabSofisa", 637, "CNAB 240", "cmbSofisaModalidade", "PAGAMENTO DE TITULOS DE OUTROS BANCOS", "31"},
    {"TabCitibank", 745, "CNAB 240", "dbFormaLancamentoCtb", "Pagamento de título bancário (Ficha de Compensação)",
     "081"},
    {"TbSSicoob", 756, "CNAB 240", "DBLkC_ModalidadeSicoob", "PAGAMENTO DE TITULOS DE OUTROS BANCOS", "31"},
};

class BoletoNovo : public LinhaNova {
protected:
    // The slip bank is the supplier's (bank 1), whose default bar-code type
    // maps the free field of a bar code into CAMPO_LIVRE.
    void prepara(const PaginaBoleto& p) {
        fx.banco({.codigo = p.banco});
        banco.executa("UPDATE VELTA_FIN.BANCO SET REMESSA_PAGAMENTO_ELETRONICO = 'REM', LEIAUTE_PAGFOR = :1 "
                      "WHERE CODIGO_BANCO = :2",
                      {Variant(p.leiaute), Variant(p.banco)});
        if (!tipo) tipo = fx.tipoCodBar(1, "BOLETO PADRAO", true, {{0, 1, "CAMPO_LIVRE", 20, 25}});
    }
    const modalidade_banco::BoletoTab& pagina(const PaginaBoleto& p) { return *modalidade_banco::BoletoDoTab(p.tab); }
    long long tipo = 0;
};

// On every slip page: a new row whose code is typed (and mapped by Enter)
// before the slip's bank is left takes the bank's default bar-code type and
// stores the mapped field and both code columns.
TEST_F(BoletoNovo, ACodeTypedFirstIsMappedWithTheBanksDefaultTypeAndStored) {
    const std::string livre = std::string(kCodigo).substr(19, 25);
    for (const PaginaBoleto& p : kPaginas) {
        SCOPED_TRACE(p.tab);
        prepara(p);
        mostra([&](TF_Titulo_Pagar_Detalhe& t) {
            novaLinha(p.banco, p.combo, p.forma)
                .verify([&](ui::Form& f) { EXPECT_TRUE(f.find<ui::Control>(pagina(p).codBarra)->showing()); })
                .type(pagina(p).codBarra, std::string(kCodigo) + "\n")
                .click("B_Grava");
            t.SpeedButton1->click();
            EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
            EXPECT_EQ(gravado("MODALIDADE_PAGAMENTO"), p.codigo);
            EXPECT_EQ(gravado("ID_TIPO_CODBAR"), std::to_string(tipo));
            EXPECT_EQ(gravado("CAMPO_LIVRE"), livre);
            EXPECT_EQ(gravado("CODIGO_BARRA_BOLETO"), kCodigo);
            EXPECT_EQ(gravado("LINHA_DIGITAVEL_BOLETO"), kLinha);
        });
        ui.clearRecords();
    }
}

// A code refused on leaving its edit is refused again by "Grava", with the
// focus still in it: nothing is stored.
TEST_F(BoletoNovo, ARefusedCodeStopsTheSave) {
    std::string errado = kCodigo;
    errado[4] = errado[4] == '1' ? '2' : '1';
    const char* const recusa = "Dígito verificador do Código de Barras não confere!";
    ui.onMessageContaining(recusa).answer(ui::mrOk).always();
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
    for (const PaginaBoleto& p : kPaginas) {
        SCOPED_TRACE(p.tab);
        prepara(p);
        mostra([&](TF_Titulo_Pagar_Detalhe& t) {
            novaLinha(p.banco, p.combo, p.forma)
                .type(pagina(p).codBarra, errado)
                .press(ui::VK_TAB)
                .click("B_Grava")
                .verify([&](ui::Form& f) { EXPECT_EQ(f.activeControl(), f.findComponent(pagina(p).codBarra)); })
                .close();
            t.SpeedButton1->click();
            int recusas = 0;
            for (const std::string& m : ui.messages()) recusas += m.find(recusa) != std::string::npos;
            EXPECT_EQ(recusas, 2);
            EXPECT_EQ(gravado("CODIGO_BARRA_BOLETO"), "<nenhuma>");
        });
        ui.clearRecords();
    }
}

// A stored slip row given a new slip: both code columns hold the new slip's,
// none of the old one's.
TEST_F(BoletoNovo, ANewSlipOverAStoredOneReplacesBothCodes) {
    for (const PaginaBoleto& p : kPaginas) {
        SCOPED_TRACE(p.tab);
        prepara(p);
        mostra([&](TF_Titulo_Pagar_Detalhe& t) {
            fx.modalidade(titulo, {.banco = p.banco, .modalidade = p.codigo, .descricao = p.forma, .valor = 1000,
                                   .bancoFornecedor = 1, .codigoBarra = kCodigoAntigo});
            banco.executa("UPDATE VELTA_FIN.TITULO_PAGAR_MODALIDADE SET LINHA_DIGITAVEL_BOLETO = :1 "
                          "WHERE SEQUENCIAL_TITULO_PAGAR = :2",
                          {Variant(kLinhaAntiga), Variant(titulo)});
            t.ReabreModalidades();
            ui.onModal("F_Titulo_Pagar_Detalhe_Modalidade")
                .type(pagina(p).codBarra, std::string(kCodigo) + "\n")
                .click("B_Grava");
            t.SpeedButton2->click();
            EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
            EXPECT_EQ(gravado("CODIGO_BARRA_BOLETO"), kCodigo);
            EXPECT_EQ(gravado("LINHA_DIGITAVEL_BOLETO"), kLinha);
        });
        ui.clearRecords();
    }
}

// The robot walks a new row of each newer bank's tab, every control left
// by Tab and every search opened, as a user does before saving.
TEST_F(LinhaNova, PasseioDoRoboPelaLinhaNova) {
    for (int b : {41, 637, 756}) {
        SCOPED_TRACE(b);
        mostra([&](TF_Titulo_Pagar_Detalhe& t) {
            ui.onModal("F_Titulo_Pagar_Detalhe_Modalidade")
                .type("DBEdit2", std::to_string(b))
                .press(ui::VK_TAB)
                .verify([&](ui::Form& f) { EXPECT_TRUE(framework::testing::PasseioDaTela(f)); })
                .close();
            ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo);
            t.SpeedButton1->click();
        });
        ui.clearRecords();
    }
}

// The Santander note and the PagFor judicial-deposit purpose are the title's
// own: they show its OBSERVACAO_PAGFOR and FINALIDADE_DOC, and a purpose chosen
// goes to the title.
TEST_F(LinhaNova, TheTitlesNoteAndDepositPurposeShowOnTheModalityScreen) {
    mostra([&](TF_Titulo_Pagar_Detalhe& t) {
        db::DataSet& titulo = *F_Titulo_Pagar->Q_TituloPagar;
        titulo.fieldByName("OBSERVACAO_PAGFOR").setAsString("PAGAR ATE AS 10H");
        titulo.fieldByName("FINALIDADE_DOC").setAsString("12");
        fx.banco({.codigo = 33});
        banco.executa("UPDATE VELTA_FIN.BANCO SET REMESSA_PAGAMENTO_ELETRONICO = 'REM' WHERE CODIGO_BANCO = 33");
        fx.modalidade(this->titulo, {.banco = 33, .modalidade = "01", .valor = 500});
        t.ReabreModalidades();
        ui.onModal("F_Titulo_Pagar_Detalhe_Modalidade")
            .verify([&](ui::Form& f) {
                EXPECT_EQ(f.find<ui::data::DBMemo>("dbmObservacaoPagFor")->text(), "PAGAR ATE AS 10H");
                auto* g = f.find<ui::data::DBRadioGroup>("rgDocDepositoJudicial");
                EXPECT_EQ(g->itemIndex(), 1);
                g->setItemIndex(0);
            })
            .close();
        ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo).always();
        t.SpeedButton2->click();
        EXPECT_EQ(titulo.fieldByName("FINALIDADE_DOC").asString(), "1");
    });
}

// On the demo: every modality row opened by "&Modifica" and left at once by
// "Sair" closes without asking, and no stored byte changes; a row the user
// changes still asks.
class ModalidadesDemo : public ::testing::Test {
protected:
    ~ModalidadesDemo() override {
        if (tela) tela->free();
        if (F_Titulo_Pagar) F_Titulo_Pagar->free();
    }
    // Every stored column of the demo's modality rows, row by row.
    std::vector<std::string> linhasGravadas() {
        std::vector<std::string> v;
        db::Query q("Q_Gravadas");
        framework::NaConexaoModulo(q);
        q.setSql("SELECT * FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE ORDER BY ID_TITULO_PAGAR_MODALIDADE");
        q.open();
        for (; !q.eof(); q.next()) {
            std::string l;
            for (int i = 0; i < q.fieldCount(); ++i) l += q.field(i).asString() + "|";
            v.push_back(l);
        }
        return v;
    }
    suitedb::testing::DemoAberta demo{framework::kConexaoModulo, suitedb::testing::opcoesDemoPequena("linhas-demo")};
    db::Database& banco = demo.banco();
    ui::testing::ScriptedBackend ui;
    TF_Titulo_Pagar_Detalhe* tela = nullptr;
};

TEST_F(ModalidadesDemo, SairRightAfterModificaClosesUnasked) {
    ui::application().createForm(F_Titulo_Pagar);
    tela = ui::make<TF_Titulo_Pagar_Detalhe>(&ui::application(), F_Titulo_Pagar);
    F_Titulo_Pagar->setDetalhe(tela);
    const std::vector<std::string> antes = linhasGravadas();
    ASSERT_FALSE(antes.empty());
    db::Query titulos("Q_Titulos");
    framework::NaConexaoModulo(titulos);
    titulos.setSql("SELECT DISTINCT SEQUENCIAL_TITULO_PAGAR FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE ORDER BY 1");
    titulos.open();
    int abertas = 0;
    for (titulos.first(); !titulos.eof(); titulos.next()) {
        SCOPED_TRACE(titulos.field(0).asString());
        db::Query& q = *F_Titulo_Pagar->Q_TituloPagar;
        q.close();
        q.paramByName("CHAVE").setValue(titulos.field(0).value());
        q.paramByName("EMPRESA").setAsFloat(0);
        q.paramByName("USUARIO").setAsString("DEMO");
        q.open();
        ASSERT_FALSE(q.isEmpty());
        ui.onModal("TF_Titulo_Pagar_Detalhe")
            .verify([&](ui::Form&) {
                db::DataSet& d = *tela->Q_Titulo_Modalidade;
                std::vector<std::string> ids;
                for (d.first(); !d.eof(); d.next()) ids.push_back(d.fieldByName("ID_TITULO_PAGAR_MODALIDADE").asString());
                for (const std::string& id : ids) {
                    ASSERT_TRUE(d.locate("ID_TITULO_PAGAR_MODALIDADE", Variant(id)));
                    ui.onModal("F_Titulo_Pagar_Detalhe_Modalidade").click("B_Sair");
                    tela->SpeedButton2->click();
                    ++abertas;
                }
                tela->Cancela();
            })
            .close();
        tela->setAtivaOuDesativa(1);
        tela->AlteraRegistro(F_Titulo_Pagar->Q_TituloPagar);
    }
    EXPECT_EQ(abertas, static_cast<int>(antes.size()));
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
    EXPECT_EQ(linhasGravadas(), antes);

    // A value typed before "Sair" is a change: the question comes.
    db::Query& q = *F_Titulo_Pagar->Q_TituloPagar;
    q.close();
    titulos.first();
    q.paramByName("CHAVE").setValue(titulos.field(0).value());
    q.open();
    ui.onMessage("Dados alterados. Deseja gravar o registro?").answer(ui::mrNo);
    ui.onModal("TF_Titulo_Pagar_Detalhe")
        .verify([&](ui::Form&) {
            ui.onModal("F_Titulo_Pagar_Detalhe_Modalidade")
                .run([&](ui::Form&) { tela->Q_Titulo_Modalidade->fieldByName("VALOR").setAsFloat(0.01); })
                .click("B_Sair");
            tela->SpeedButton2->click();
            tela->Cancela();
        })
        .close();
    tela->setAtivaOuDesativa(1);
    tela->AlteraRegistro(F_Titulo_Pagar->Q_TituloPagar);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(linhasGravadas(), antes);
}

} // namespace
