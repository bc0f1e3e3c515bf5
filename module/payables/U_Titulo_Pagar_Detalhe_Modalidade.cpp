#include "U_Titulo_Pagar_Detalhe_Modalidade.h"

#include "Construcao.h"
#include "C_Filter.h"
#include "FuncoesInterface.h"
#include "Funcoes.h"
#include "ModalidadeBanco.h"
#include "U_Banco.h"
#include "framework/U_PesquisaGlobal.h"
#include "core/errors.h"
#include "db/query.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/graphics.h"

TF_Titulo_Pagar_Detalhe_Modalidade* F_Titulo_Pagar_Detalhe_Modalidade = nullptr;

namespace {

std::string texto(const db::Field* f) { return f && !f->isNull() ? f->asString() : std::string(); }
long long inteiro(const db::Field* f) { return f && !f->isNull() ? static_cast<long long>(f->asFloat()) : 0; }

std::string apara(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool editando(db::DataSet& d) { return d.state() == db::DataSetState::Edit || d.state() == db::DataSetState::Insert; }

// One value of a statement on the module's connection, Null when no row.
core::Variant valor(const std::string& sql, const std::vector<core::Variant>& binds) {
    db::Query q("Q_Consulta");
    q.setDatabaseName("Data_Base");
    q.setSql(sql);
    for (std::size_t i = 0; i < binds.size(); ++i) q.paramByName(std::to_string(i + 1)).setValue(binds[i]);
    q.open();
    return q.eof() ? core::Variant() : q.field(0).value();
}

void executa(const std::string& sql, const std::vector<core::Variant>& binds) {
    db::Query q("Q_Atualiza");
    q.setDatabaseName("Data_Base");
    q.setSql(sql);
    for (std::size_t i = 0; i < binds.size(); ++i) q.paramByName(std::to_string(i + 1)).setValue(binds[i]);
    q.execSQL();
}

// Kinds of the controls a bank tab holds.
enum class Tipo { Rotulo, Edit, Texto, Busca, Cadastro, Memo, Grupo };

// One control of a bank tab: kind, name, caption, bound column, place and width.
struct Item {
    Tipo tipo;
    const char* nome;
    const char* caption;
    const char* campo;
    int x, y, w;
};

// The supplier's account and the payee, the same on every tab; the names of
// each tab's own controls are given by the tab's row below.
struct NomesTab {
    const char* tab;
    const char* bancoFornecedor;   // supplier-bank edit
    const char* busca;             // its search button
    const char* cadastro;          // its "Cadastrar Bancos" button
    const char* codigoBarra;       // bar-code edit
    const char* leiaute;           // bar code / typed line choice
};

const NomesTab kNomes[] = {
    {"TabBrasil", "edtBancoBB1", "psqBancoBB1", "SpeedButton5", "edtCodBarBB", "rgTipoLayoutBB"},
    {"TabSantander", "edtBancoSantander1", "psqBancoSantander1", "SpeedButton7", "edtCodBarSantander",
     "rgTipoLayoutSantander"},
    {"tabBanrisul", "edtBancoBanrisul", "SpeedButton8", "SpeedButton11", "edtCodBarBanrisul", "rgTipoLayoutBanrisul"},
    {"TabBradesco", "DBEdit19", "SpeedButton29", "SpeedButton31", "ed_Codigo_Barra", "rg_Linha_Barra"},
    {"TabBradescoCNAB240", "edtBancoBradesco", "psqBancoBradesco", "SpeedButton36", "edtCodBarBradesco",
     "rgTipoLayoutBradesco"},
    {"TabItau", "edtBancoItau1", "psqBancoItau1", "SpeedButton35", "edtCodBarItau", "rgTipoLayoutItau"},
    {"TabReal", "edtBancoReal1", "psqBancoReal1", "cadBancoReal", "edtCodBarReal", "rgTipoLayoutReal"},
    {"TabHSBC", "edtBancoHSBC", "SpeedButton2", "cadBancoHSBC", "edtCodBarHSBC", "rgTipoLayoutHSBC"},
    {"TabUnibanco", "edtBancoUnb1", "psqBancoUnb1", "cadBancoUnb", "edtCodBarUnb", "rgTipoLayoutUnb"},
    {"tabSafra", "edtBancoSafra", "psqBancoSafra", "btnCadastraBancoSafra", "edtCodBarSafra", "rgTipoLayoutSafra"},
    {"tabSofisa", "edtBancoSofisa", "psqBancoSofisa", "cadBanco", "edtCodBarSofisa", "rgTipoLayoutSofisa"},
    {"TabCitibank", "edtBancoCtb1", "psqBancoCtb1", "cadBancoCtb", "edtCodBarCtb", "rgTipoLayoutCtb"},
    {"TbSSicoob", "edtBancoSicoob", "psqBancoSicoob", "cadBancoSicoob", "edtCodBarSicoob", "RdGTipoLayoutSicoob"},
};

// The common body of a tab; "#" in a name is replaced by the tab's name.
const Item kCorpo[] = {
    {Tipo::Rotulo, "lblForma#", "Forma de Pagamento", nullptr, 8, 8, 120},
    {Tipo::Edit, "edtForma#", nullptr, "MODALIDADE_PAGAMENTO", 8, 24, 40},
    {Tipo::Texto, "txtForma#", nullptr, "DESCRICAO_MODALIDADE", 54, 27, 300},
    {Tipo::Rotulo, "lblValor#", "Valor", nullptr, 380, 8, 100},
    {Tipo::Edit, "edtValor#", nullptr, "VALOR", 380, 24, 110},
    {Tipo::Rotulo, "lblBanco#", "Banco Fornecedor", nullptr, 8, 56, 120},
    {Tipo::Edit, "@banco", nullptr, "CODIGO_BANCO_FORNECEDOR", 8, 72, 50},
    {Tipo::Busca, "@busca", "...", nullptr, 60, 72, 22},
    {Tipo::Texto, "txtBanco#", nullptr, "BANCO_CREDITO", 86, 75, 200},
    {Tipo::Cadastro, "@cadastro", "Cadastrar Bancos", nullptr, 290, 72, 110},
    {Tipo::Rotulo, "lblAgencia#", "Agência", nullptr, 8, 104, 60},
    {Tipo::Edit, "edtAgencia#", nullptr, "CODIGO_AGENCIA_FORNECEDOR", 8, 120, 70},
    {Tipo::Edit, "edtDigAgencia#", nullptr, "DIGITO_AGENCIA_FORNECEDOR", 82, 120, 24},
    {Tipo::Rotulo, "lblConta#", "Conta Corrente", nullptr, 120, 104, 100},
    {Tipo::Edit, "edtConta#", nullptr, "CONTA_CORRENTE_FORNECEDOR", 120, 120, 110},
    {Tipo::Edit, "edtDigConta#", nullptr, "DIGITO_CONTA_FORNECEDOR", 234, 120, 24},
    {Tipo::Rotulo, "lblFavorecido#", "Favorecido", nullptr, 8, 152, 100},
    {Tipo::Edit, "edtFavorecido#", nullptr, "RAZAO_SOCIAL_FAVORECIDO", 8, 168, 330},
    {Tipo::Rotulo, "lblCnpjFavorecido#", "CNPJ/CPF", nullptr, 346, 152, 100},
    {Tipo::Edit, "edtCnpjFavorecido#", nullptr, "CNPJ_CPF_FAVORECIDO", 346, 168, 144},
    {Tipo::Grupo, "@leiaute", "Leitura", nullptr, 8, 200, 180},
    {Tipo::Rotulo, "lblCodBar#", "Código de Barras / Linha Digitável", nullptr, 196, 200, 220},
    {Tipo::Edit, "@codbar", nullptr, nullptr, 196, 216, 380},
};

std::string nomeItem(const Item& it, const NomesTab& n) {
    const std::string s = it.nome;
    if (s == "@banco") return n.bancoFornecedor;
    if (s == "@busca") return n.busca;
    if (s == "@cadastro") return n.cadastro;
    if (s == "@leiaute") return n.leiaute;
    if (s == "@codbar") return n.codigoBarra;
    const auto p = s.find('#');
    return p == std::string::npos ? s : s.substr(0, p) + n.tab;
}

const char* const kTextoPix = "\"Transferências via PIX\"";
const char* const kCaptionPix = ".:: Opção Não Disponível ::.";

} // namespace

TF_Titulo_Pagar_Detalhe_Modalidade::TF_Titulo_Pagar_Detalhe_Modalidade(ui::Component* AOwner,
                                                                       db::DataSource* modalidade)
    : TF_DetailGrid2(AOwner) {
    filtro::NomeUnico(*this, "F_Titulo_Pagar_Detalhe_Modalidade");
    setCaption("Modalidade de Pagamento");
    setClientWidth(640);
    setClientHeight(540);
    setBorderStyle(ui::BorderStyle::Single);
    if (modalidade) MainTable = dynamic_cast<db::Query*>(modalidade->dataSet());

    PanelBanco = construcao::Cria<ui::Panel>(this, this, "PanelBanco");
    PanelBanco->setAlign(ui::Align::Top);
    PanelBanco->setHeight(50);
    PanelBanco->setCaption("");
    PanelBanco->setBevelOuter(ui::BevelCut::None);
    auto* l = construcao::Cria<ui::Label>(this, PanelBanco, "Label_DBEdit2", "Banco Pagador");
    l->setBounds(8, 4, 100, 14);
    DBEdit2 = construcao::Cria<ui::data::DBEdit>(this, PanelBanco, "DBEdit2");
    DBEdit2->setBounds(8, 20, 50, 21);
    DBEdit2->setTabStop(true);
    DBEdit2->setDataSource(modalidade);
    DBEdit2->setDataField("CODIGO_BANCO_MODALIDADE");
    SpeedButton6 = construcao::Botao(this, PanelBanco, "SpeedButton6", "...");
    SpeedButton6->setBounds(60, 20, 22, 21);
    DBTextBancoModalidade = construcao::Cria<ui::data::DBText>(this, PanelBanco, "DBTextBancoModalidade");
    DBTextBancoModalidade->setBounds(86, 23, 220, 16);
    DBTextBancoModalidade->setDataSource(modalidade);
    DBTextBancoModalidade->setDataField("BANCO_MODALIDADE");
    SpeedButton1 = construcao::Botao(this, PanelBanco, "SpeedButton1", "Cadastrar Bancos");
    SpeedButton1->setBounds(310, 20, 110, 21);
    B_AtualizaCadForn = construcao::Cria<ui::Button>(this, PanelBanco, "B_AtualizaCadForn", "&Atualizar Fornecedor");
    B_AtualizaCadForn->setBounds(494, 18, 136, 25);

    PageControl1 = construcao::Cria<ui::PageControl>(this, this, "PageControl1");
    PageControl1->setAlign(ui::Align::Client);
    MontaTabs(modalidade);

    DBEdit2->OnExit = [this](ui::Component* s) { DBEdit2Exit(s); };
    DBEdit2->OnKeyDown = [this](ui::Component*, ui::Key& k, ui::ShiftState) {
        if (k == 114) {
            k = 0;
            SpeedButton6->click();
        }
    };
    SpeedButton6->OnClick = [this](ui::Component* s) { SpeedButton6Click(s); };
    SpeedButton1->OnClick = [this](ui::Component* s) { CadastraBancosClick(s); };
    B_AtualizaCadForn->OnClick = [this](ui::Component* s) { B_AtualizaCadFornClick(s); };
}

TF_Titulo_Pagar_Detalhe_Modalidade::~TF_Titulo_Pagar_Detalhe_Modalidade() {
    if (F_Titulo_Pagar_Detalhe_Modalidade == this) F_Titulo_Pagar_Detalhe_Modalidade = nullptr;
}

void TF_Titulo_Pagar_Detalhe_Modalidade::MontaTabs(db::DataSource* ds) {
    for (const modalidade_banco::TabBanco& t : modalidade_banco::Tabs()) {
        auto* tab = construcao::Cria<ui::TabSheet>(this, nullptr, t.nome);
        tab->setPageControl(PageControl1);
        tab->setCaption(t.caption);
        tabs[t.nome] = tab;
        const NomesTab* n = nullptr;
        for (const NomesTab& x : kNomes)
            if (std::string(x.tab) == t.nome) n = &x;
        for (const Item& it : kCorpo) {
            const std::string nome = nomeItem(it, *n);
            ui::Control* c = nullptr;
            switch (it.tipo) {
            case Tipo::Rotulo: c = construcao::Cria<ui::Label>(this, tab, nome, it.caption); break;
            case Tipo::Edit: {
                auto* e = construcao::Cria<ui::data::DBEdit>(this, tab, nome);
                e->setTabStop(true);
                if (it.campo) {
                    e->setDataSource(ds);
                    e->setDataField(it.campo);
                }
                e->setBounds(it.x, it.y, it.w, 21);
                controles[nome] = e;
                continue;
            }
            case Tipo::Texto: {
                auto* x = construcao::Cria<ui::data::DBText>(this, tab, nome);
                x->setDataSource(ds);
                x->setDataField(it.campo);
                c = x;
                break;
            }
            case Tipo::Busca: c = construcao::Botao(this, tab, nome, it.caption); break;
            case Tipo::Cadastro: {
                auto* b = construcao::Botao(this, tab, nome, it.caption);
                b->OnClick = [this](ui::Component* s) { CadastraBancosClick(s); };
                c = b;
                break;
            }
            case Tipo::Memo: break;
            case Tipo::Grupo: {
                auto* g = construcao::Cria<ui::RadioGroup>(this, tab, nome, it.caption);
                g->items().add("Código de Barra");
                g->items().add("Linha Digitável");
                g->setItemIndex(0);
                g->setBounds(it.x, it.y, it.w, 60);
                controles[nome] = g;
                continue;
            }
            }
            if (!c) continue;
            c->setBounds(it.x, it.y, it.w, it.tipo == Tipo::Texto || it.tipo == Tipo::Rotulo ? 16 : 21);
            controles[nome] = c;
        }
    }
    // Banrisul: clearing chamber, PIX key kind and key.
    ui::TabSheet* b = tabs.at("tabBanrisul");
    auto* camara = construcao::Cria<ui::RadioGroup>(this, b, "rgpBanrisulCamaraCompensacao", "Câmara de Compensação");
    for (const char* i : {"DOC", "TED", "PIX"}) camara->items().add(i);
    camara->setBounds(8, 284, 180, 80);
    controles["rgpBanrisulCamaraCompensacao"] = camara;
    auto* tipo = construcao::Cria<ui::data::DBRadioGroup>(this, b, "ckb_Banrisul_tipo_chave_pix", "Tipo PIX");
    for (const char* i : {"Telefone", "E-mail", "CPF/CNPJ", "Chave Aleatória", "Dados Bancários"}) tipo->items().add(i);
    for (const char* v : {"01", "02", "03", "04", "05"}) tipo->values().add(v);
    tipo->setDataSource(ds);
    tipo->setDataField("TIPO_CHAVE");
    tipo->setBounds(196, 284, 180, 124);
    controles["ckb_Banrisul_tipo_chave_pix"] = tipo;
    auto* rotulo = construcao::Cria<ui::Label>(this, b, "lblBanrisulChavePix", "Chave PIX");
    rotulo->setBounds(384, 274, 120, 16);
    auto* chave = construcao::Cria<ui::data::DBMemo>(this, b, "mmBanrisulChavePix");
    chave->setDataSource(ds);
    chave->setDataField("CHAVE_PIX");
    chave->setBounds(384, 290, 230, 60);
    controles["mmBanrisulChavePix"] = chave;
}

db::DataSet& TF_Titulo_Pagar_Detalhe_Modalidade::Linha() const {
    if (!MainTable) throw core::Exception("A modalidade do título não está aberta.");
    return *MainTable;
}

void TF_Titulo_Pagar_Detalhe_Modalidade::MostraTabBanco() {
    const bool aberta = MainTable && MainTable->active();
    const long long bancoPagador = aberta ? inteiro(MainTable->findField("CODIGO_BANCO_MODALIDADE")) : 0;
    const auto escolhida = modalidade_banco::TabDoBanco(bancoPagador, leiaute_pagfor);
    ui::TabSheet* ativa = nullptr;
    for (auto& [nome, tab] : tabs) {
        const bool mostra = aberta && escolhida && nome == escolhida->nome;
        tab->setTabVisible(mostra);
        if (mostra) ativa = tab;
    }
    if (ativa) PageControl1->setActivePage(ativa);
    V_ModalidadePagamento.clear();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::FormShow(ui::Component* Sender) {
    setActiveControl(DBEdit2);
    B_Novo->setEnabled(titulo_.utilizaDevolucao == 0);
    if (MainTable && MainTable->state() == db::DataSetState::Edit)
        leiaute_pagfor = texto(MainTable->findField("LEIAUTE_PAGFOR"));
    MostraTabBanco();
    TF_DetailGrid2::FormShow(Sender);
    for (const NomesTab& n : kNomes) {
        if (auto* e = dynamic_cast<ui::data::DBEdit*>(controles.at(n.codigoBarra))) e->setText("");
        if (auto* g = dynamic_cast<ui::RadioGroup*>(controles.at(n.leiaute))) g->setItemIndex(0);
    }
    db::DataSet& d = Linha();
    const bool insere = d.state() == db::DataSetState::Insert;
    if (insere) {
        struct Conta { const char* coluna; const char* doFornecedor; };
        const Conta contas[] = {{"CODIGO_BANCO_FORNECEDOR", "codigo_banco"},
                                {"CONTA_CORRENTE_FORNECEDOR", "conta_corrente_fornecedor"},
                                {"DIGITO_CONTA_FORNECEDOR", "digito_conta_corrente"},
                                {"CODIGO_AGENCIA_FORNECEDOR", "codigo_agencia"},
                                {"DIGITO_AGENCIA_FORNECEDOR", "digito_agencia"}};
        for (const Conta& c : contas) {
            db::Field* f = d.findField(c.coluna);
            if (!f || !f->isNull()) continue;
            try {
                const core::Variant v = valor(std::string("SELECT ") + c.doFornecedor +
                                                  " FROM VELTA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :1",
                                              {core::Variant(titulo_.fornecedor)});
                if (!v.isNull()) f->setValue(v);
            } catch (const std::exception&) {
                // an account default that cannot be read is left empty
            }
        }
    }
    const std::string forma = texto(d.findField("MODALIDADE_PAGAMENTO"));
    if (editando(d) && (forma == "45" || (forma == "47" && d.state() == db::DataSetState::Edit))) {
        for (const char* c : {"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO", "CODIGO_AGENCIA_FORNECEDOR",
                              "DIGITO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"})
            if (db::Field* f = d.findField(c)) f->clear();
        for (const char* c : forma == "45" ? std::vector<const char*>{"PIX_QRCODE"}
                                           : std::vector<const char*>{"TIPO_CHAVE", "CHAVE_PIX"})
            if (db::Field* f = d.findField(c)) f->clear();
    }
    // Copying to the supplier is a save of its own: only while this screen may save.
    B_AtualizaCadForn->setEnabled(titulo_.favorecido == 0 && editando(d) && !titulo_.notaEntradaFechada);
    if (titulo_.notaEntradaFechada) {
        Funcoes::HabilitaControles(PageControl1, false);
        for (ui::Control* c : std::initializer_list<ui::Control*>{DBEdit2, SpeedButton6, SpeedButton1, B_Novo, B_Grava,
                                                                  B_AtualizaCadForn})
            c->setEnabled(false);
    }
    if (titulo_.favorecido > 0) {
        for (const NomesTab& n : kNomes) controles.at(n.busca)->setEnabled(false);
        for (auto& [nome, c] : controles) {
            auto* e = dynamic_cast<ui::data::DBEdit*>(c);
            if (!e) continue;
            const std::string campo = e->dataField();
            if (campo == "CODIGO_BANCO_FORNECEDOR" || campo == "CODIGO_AGENCIA_FORNECEDOR" ||
                campo == "DIGITO_AGENCIA_FORNECEDOR" || campo == "DIGITO_CONTA_FORNECEDOR" ||
                campo == "RAZAO_SOCIAL_FAVORECIDO" || campo == "CONTA_CORRENTE_FORNECEDOR" ||
                campo == "CNPJ_CPF_FAVORECIDO") {
                e->setReadOnly(true);
                e->setColor(ui::clBtnFace);
            }
        }
    }
    NovoCodBanco = static_cast<double>(inteiro(d.findField("CODIGO_BANCO_FORNECEDOR")));
}

void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit2Exit(ui::Component*) {
    db::DataSet& d = Linha();
    const long long bancoPagador = inteiro(d.findField("CODIGO_BANCO_MODALIDADE"));
    if (bancoPagador != 0) {
        if (editando(d)) {
            const core::Variant achado = valor(
                "SELECT COALESCE((SELECT M.CODIGO_BANCO_FORNECEDOR FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE M\n"
                "                  WHERE M.ID_TITULO_PAGAR_MODALIDADE = :2),\n"
                "                (SELECT F.CODIGO_BANCO FROM VELTA_MAT.FORNECEDOR F, VELTA_FIN.TITULO_PAGAR T\n"
                "                  WHERE T.SEQUENCIAL_TITULO_PAGAR = :1 AND F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR),\n"
                "                (SELECT MIN(C.CODIGO_BANCO) FROM VELTA_FIN.CONTA_CORRENTE_ENTIDADE C,\n"
                "                        VELTA_MAT.FORNECEDOR F, VELTA_FIN.TITULO_PAGAR T\n"
                "                  WHERE T.SEQUENCIAL_TITULO_PAGAR = :1 AND F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR\n"
                "                    AND C.ID_ENTIDADE = F.ID_ENTIDADE AND C.ATIVA = 1)) FROM DUAL",
                {core::Variant(titulo_.sequencial), d.findField("ID_TITULO_PAGAR_MODALIDADE")
                                                        ? d.findField("ID_TITULO_PAGAR_MODALIDADE")->value()
                                                        : core::Variant()});
            db::Field* f = d.findField("CODIGO_BANCO_FORNECEDOR");
            if (f && !achado.isNull() && (d.state() == db::DataSetState::Edit || f->isNull())) f->setValue(achado);
        }
        const std::vector<core::Variant> b = {core::Variant(bancoPagador)};
        const char* const filtro = " FROM VELTA_FIN.BANCO WHERE CODIGO_BANCO = :1 AND REMESSA_PAGAMENTO_ELETRONICO IS NOT NULL";
        if (db::Field* nome = d.findField("BANCO_MODALIDADE")) {
            const core::Variant v = valor(std::string("SELECT NOME") + filtro, b);
            if (editando(d)) nome->setValue(v);
        }
        const core::Variant leiaute = valor(std::string("SELECT LEIAUTE_PAGFOR") + filtro, b);
        leiaute_pagfor = leiaute.isNull() ? std::string() : leiaute.toString();
        if (!modalidade_banco::BancoPagadorAceito(leiaute_pagfor)) {
            ui::messageDlg("Banco não Localizado! Por favor, verifique!", ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
            for (auto& [nome, tab] : tabs) tab->setTabVisible(false);
            if (DBEdit2->canFocus()) DBEdit2->setFocus();
            core::abort();
        }
    }
    MostraTabBanco();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::SpeedButton6Click(ui::Component*) {
    if (DBEdit2->canFocus()) DBEdit2->setFocus();
    ui::Ptr<TF_PesquisaGlobal> pesquisa = ui::make<TF_PesquisaGlobal>(this);
    pesquisa->Query->setSql("SELECT NOME, CODIGO_BANCO FROM VELTA_FIN.BANCO\n"
                            " WHERE REMESSA_PAGAMENTO_ELETRONICO IS NOT NULL\n"
                            " ORDER BY NOME");
    pesquisa->ResultField = 2;
    pesquisa->WordSearch = true;
    core::Variant escolhido;
    try {
        escolhido = pesquisa->Open();
    } catch (...) {
        pesquisa->free();
        throw;
    }
    pesquisa->free();
    if (escolhido.isNull()) return;
    db::DataSet& d = Linha();
    if (!editando(d)) d.edit();
    d.fieldByName("CODIGO_BANCO_MODALIDADE").setValue(escolhido);
    DBEdit2Exit(DBEdit2);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CadastraBancosClick(ui::Component*) {
    ui::Ptr<TF_Banco> lista = ui::make<TF_Banco>(&ui::application());
    F_Banco = lista.get();
    try {
        F_Banco->showModal();
    } catch (...) {
        F_Banco->free();
        F_Banco = nullptr;
        throw;
    }
    F_Banco->free();
    F_Banco = nullptr;
}

void TF_Titulo_Pagar_Detalhe_Modalidade::Grava() {
    db::DataSet& d = Linha();
    if (inteiro(d.findField("CODIGO_BANCO_MODALIDADE")) == 41) {
        const std::string forma = texto(d.findField("MODALIDADE_PAGAMENTO"));
        auto* camara = Controle<ui::RadioGroup>("rgpBanrisulCamaraCompensacao");
        auto recusa = [](const std::string& t) {
            ui::messageDlgCaption(kCaptionPix, t, ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
            core::abort();
        };
        if (camara->itemIndex() == 2 && forma != "45")
            recusa(std::string("Atenção: Somente é permitido PIX para Forma de Lançamento = ") + kTextoPix);
        if (forma == "45") {
            const std::string tipo = texto(d.findField("TIPO_CHAVE"));
            auto falta = [](const char* campo) {
                return std::string("Atenção: para Forma de Lançamento = ") + kTextoPix + " é obrigatório o campo \"" +
                       campo + "\" prenchido! Por favor verifique";
            };
            if (tipo.empty()) recusa(falta("Tipo PIX"));
            if ((tipo == "01" || tipo == "02" || tipo == "03" || tipo == "04") &&
                apara(texto(d.findField("CHAVE_PIX"))).empty())
                recusa(falta("CHAVE PIX"));
        }
    }
    TF_DetailGrid2::Grava();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::B_GravaClick(ui::Component* Sender) {
    if (titulo_.utilizaDevolucao == 1) {
        db::DataSet& d = Linha();
        try {
            if (editando(d)) d.post();
            if (MainTable) MainTable->applyUpdates();
        } catch (...) {
            if (!editando(d)) d.edit();
            throw;
        }
        close();
        return;
    }
    TF_DetailGrid2::B_GravaClick(Sender);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::B_AtualizaCadFornClick(ui::Component*) {
    if (ui::messageDlg("Confirma a atualização dos dados referente \n a banco, agência e conta-corrente no cadastro do "
                       "fornecedor?",
                       ui::MsgDlgType::Confirmation, ui::mbYesNo) != ui::mrYes)
        return;
    db::DataSet& d = Linha();
    const auto copia = modalidade_banco::CopiaFornecedor(
        inteiro(d.findField("CODIGO_BANCO_MODALIDADE")), texto(d.findField("MODALIDADE_PAGAMENTO")),
        texto(d.findField("TIPO_CHAVE")), texto(d.findField("CHAVE_PIX")));
    const char* const falha = "Não foi possível atualizar os dados no cad. do forncedor!";
    if (copia == modalidade_banco::Copia::Conta) {
        AtualizaBancoFornecedor();
        return;
    }
    if (copia == modalidade_banco::Copia::Nada) {
        ui::messageDlg(falha, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        core::abort();
    }
    const std::string tipo = texto(d.findField("TIPO_CHAVE")), chave = texto(d.findField("CHAVE_PIX"));
    try {
        executa("UPDATE VELTA_MAT.FORNECEDOR SET TIPO_CHAVE = :1, CHAVE_PIX = :2 WHERE CODIGO_FORNECEDOR = :3",
                {core::Variant(tipo), core::Variant(chave), core::Variant(titulo_.fornecedor)});
        Funcoes::GravaLogAuditoria("fornecedor " + std::to_string(titulo_.fornecedor) + ": chave pix " + tipo + " " +
                                       chave,
                                   "update", "F_Titulo_Pagar_Detalhe_Modalidade");
    } catch (const std::exception&) {
        ui::messageDlg(falha, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        core::abort();
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::AtualizaBancoFornecedor() {
    db::DataSet& d = Linha();
    auto v = [&d](const char* c) { db::Field* f = d.findField(c); return f ? f->value() : core::Variant(); };
    try {
        executa("UPDATE VELTA_MAT.FORNECEDOR SET CODIGO_BANCO = :1, CODIGO_AGENCIA = :2, DIGITO_AGENCIA = :3,\n"
                "       CONTA_CORRENTE_FORNECEDOR = :4, DIGITO_CONTA_CORRENTE = :5 WHERE CODIGO_FORNECEDOR = :6",
                {v("CODIGO_BANCO_FORNECEDOR"), v("CODIGO_AGENCIA_FORNECEDOR"),
                 core::Variant(texto(d.findField("DIGITO_AGENCIA_FORNECEDOR"))), v("CONTA_CORRENTE_FORNECEDOR"),
                 core::Variant(texto(d.findField("DIGITO_CONTA_FORNECEDOR"))), core::Variant(titulo_.fornecedor)});
        Funcoes::GravaLogAuditoria("fornecedor " + std::to_string(titulo_.fornecedor) + ": banco " +
                                       texto(d.findField("CODIGO_BANCO_FORNECEDOR")) + " agência " +
                                       texto(d.findField("CODIGO_AGENCIA_FORNECEDOR")) + " conta " +
                                       texto(d.findField("CONTA_CORRENTE_FORNECEDOR")),
                                   "update", "F_Titulo_Pagar_Detalhe_Modalidade");
    } catch (const std::exception&) {
        ui::messageDlg("Não foi possível atualizar os dados no cad. do forncedor!", ui::MsgDlgType::Warning,
                       ui::MsgDlgBtn::OK);
        core::abort();
    }
    ui::messageDlg("Dados atualizados!", ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
}
