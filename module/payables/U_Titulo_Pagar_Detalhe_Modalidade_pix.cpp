// Field steps of the payment-modality screen that keep the row consistent as
// it is typed: the PIX key edits with their key-kind choices, the Banrisul
// compensation choice, the payee and DOC fields, the INSS payment codes of the
// tax pages and the GPS code list of the Unibanco tax page.
#include "ChavePix.h"
#include "CodigosGPS.h"
#include "ModalidadeBanco.h"
#include "U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "core/errors.h"
#include "core/utf.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "framework/U_PesquisaGlobal.h"
#include "ui/dialogs.h"

namespace {

using campos::texto;

bool editando(const db::DataSet& d) {
    return d.state() == db::DataSetState::Edit || d.state() == db::DataSetState::Insert;
}

void foca(ui::Control* c) {
    if (auto* w = dynamic_cast<ui::WinControl*>(c); w && w->canFocus()) w->setFocus();
}

// The key edits and their key-kind choices, by paying bank.
struct EditChave {
    const char* chave;
    const char* tipo;
    const char* aba;        // the bank tab the edit is on
    bool esvaziaAoTrocar;   // a new kind empties the key first
};
const EditChave kChaves[] = {
    {"edt_Banrisul_chave_pix", "ckb_Banrisul_tipo_chave_pix", "tabBanrisul", false},
    {"memoChave", "cxTipoChave", "TabItau", true},
    {"DBM_chave_pix", "cxDBRG_tipo_chave_pix", "TabBradescoCNAB240", false},
    {"edt_Sofisa_chave_pix", "ckb_Sofisa_tipo_chave_pix", "tabSofisa", false},
};

const EditChave* EditDaChave(std::string_view chave) {
    for (const EditChave& e : kChaves)
        if (chave == e.chave) return &e;
    return nullptr;
}

// The INSS payment-code edits, with their search buttons, and whether a code
// that is not found is said.
struct CodigoPagamento {
    const char* edit;
    const char* busca;
    bool avisa;
};
const CodigoPagamento kCodigosPagamento[] = {
    {"edtBanrisulTributoCodPagamento", "btnBanrisulTributoCodPagamento", true},
    {"dbeCodigoPagamentoItau", "psqCodigoPagamentoItau", true},
    {"dbeCodigoPagamentoBradesco", "psqCodigoPagamentoBradesco", true},
    {"edtSofisaTributoCodPagamento", "btnSofisaTributoCodPagamento", true},
    {"Edt_CodigoPagamentoSicoob", "SpBCodigoPagamentoSicoob", true},
    {"DBEdit11", "SpeedButton9", false},
};

const char* const SQL_BuscaCodigoPagamento =
    "SELECT CODIGO AS \"Código\", SUBSTR(DESCRICAO, 1, 250) AS \"Descrição\" FROM VELTA_RH.PARAMETRO_PAGAMENTO_INSS\n"
    " WHERE UPPER(DESCRICAO) LIKE :WordSearch ORDER BY CODIGO";

// F3 in an edit clicks its search while the button is visible (and, when
// asked, enabled).
void f3(ui::Control* edit, ui::Control* botao, bool habilitado = true) {
    edit->OnKeyDown = [botao, habilitado](ui::Component*, ui::Key& k, ui::ShiftState) {
        if (k != ui::VK_F3) return;
        k = 0;
        if ((!habilitado || botao->enabled()) && botao->visible()) botao->click();
    };
}

} // namespace

Pagar::ChaveFornecedor TF_Titulo_Pagar_Detalhe_Modalidade::ChaveDoFornecedor() const {
    Pagar::ChaveFornecedor k;
    try {
        auto q = framework::ConsultaModulo(
            "SELECT TIPO_CHAVE, CHAVE_PIX FROM VELTA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :FORNECEDOR",
            "Q_ChaveFornecedor");
        q->paramByName("FORNECEDOR").setValue(core::Variant(titulo_.fornecedor));
        q->open();
        if (!q->eof()) {
            k.tipoChave = texto(q->findField("TIPO_CHAVE"));
            k.chavePix = texto(q->findField("CHAVE_PIX"));
        }
    } catch (const std::exception&) {
        // a key that cannot be read leaves the row's key as it is
    }
    return k;
}

int TF_Titulo_Pagar_Detalhe_Modalidade::PosicaoTipoChave(const std::string& edit) const {
    const EditChave* e = EditDaChave(edit);
    auto* g = e ? dynamic_cast<ui::RadioGroup*>(Achado(e->tipo)) : nullptr;
    return g ? g->itemIndex() : -1;
}

// Leaving a key edit: the key's format for its kind, then the key in upper case.
void TF_Titulo_Pagar_Detalhe_Modalidade::SaidaChavePix(const std::string& edit) {
    auto* memo = dynamic_cast<ui::CustomEdit*>(Achado(edit));
    if (!memo || !MainTable || !MainTable->active()) return;
    const std::string chave = memo->text();
    if (const Pagar::Verificacao r = Pagar::VerificaChavePix(PosicaoTipoChave(edit), chave)) {
        ui::messageDlg(r->mensagem, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        foca(memo);
        core::abort();
    }
    const std::string gravada = Pagar::ChavePixGravada(chave);
    db::DataSet& d = Linha();
    if (gravada != texto(d.findField("CHAVE_PIX")) && editando(d)) d.fieldByName("CHAVE_PIX").setAsString(gravada);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::DBM_chave_pixExit(ui::Component*) { SaidaChavePix("DBM_chave_pix"); }

// The key edit of the row's own bank tab; the other tabs' edits are hidden
// and may still show an older key.
const char* TF_Titulo_Pagar_Detalhe_Modalidade::EditChaveDaLinha() const {
    if (!MainTable || !MainTable->active()) return nullptr;
    // Before the paying bank's layout is read, the row's own tells the tab.
    const std::string leiaute =
        leiaute_pagfor.empty() ? texto(MainTable->findField("LEIAUTE_PAGFOR")) : leiaute_pagfor;
    const auto tab = modalidade_banco::TabDoBanco(
        static_cast<long long>(campos::numero(MainTable->findField("CODIGO_BANCO_MODALIDADE"))), leiaute);
    if (!tab) return nullptr;
    for (const EditChave& e : kChaves)
        if (std::string_view(tab->nome) == e.aba) return e.chave;
    return nullptr;
}

// The key as the save sees it: a memo that still holds the focus hands its
// text to the row first, then the row's bank edit checks it as its exit does.
void TF_Titulo_Pagar_Detalhe_Modalidade::VerificaChavePixAoGravar() {
    if (auto* m = dynamic_cast<ui::data::DBMemo*>(activeControl()); m && MainTable && editando(*MainTable))
        m->updateRecord();
    if (const char* edit = EditChaveDaLinha()) SaidaChavePix(edit);
}

// Typing into a key edit: phone and CPF/CNPJ keys take digits only, and a
// phone key starts with the country code.
void TF_Titulo_Pagar_Detalhe_Modalidade::TeclaChavePix(const std::string& edit, ui::KeyChar& tecla) {
    auto* memo = dynamic_cast<ui::CustomEdit*>(Achado(edit));
    if (!memo || tecla > 0x7f) return;
    const Pagar::TeclaChave t = Pagar::TeclaChavePix(PosicaoTipoChave(edit), memo->text(), static_cast<char>(tecla));
    if (!t.aceita) {
        tecla = 0;
        return;
    }
    if (t.textoAntes != memo->text()) {
        memo->setText(t.textoAntes);
        memo->setSelStart(static_cast<int>(t.textoAntes.size()));
    }
}

// A new key kind: the key's maximum length; Itaú empties the key first.
void TF_Titulo_Pagar_Detalhe_Modalidade::TrocaTipoChave(const std::string& edit) {
    const EditChave* e = EditDaChave(edit);
    auto* memo = e ? dynamic_cast<ui::CustomEdit*>(Achado(e->chave)) : nullptr;
    if (!memo) return;
    // The kind choices of all tabs follow the one column: only the row's own
    // tab empties its key.
    const bool daLinha = MainTable && MainTable->active() &&
                         [&] {
                             const auto tab = modalidade_banco::TabDoBanco(
                                 static_cast<long long>(MainTable->fieldByName("CODIGO_BANCO_MODALIDADE").asFloat()),
                                 leiaute_pagfor);
                             return tab && std::string_view(tab->nome) == e->aba;
                         }();
    // A choice that follows the column (a row read, another tab's choice) is
    // no new kind: the user's click comes before the column takes it.
    auto* escolha = dynamic_cast<ui::data::DBRadioGroup*>(Achado(e->tipo));
    const bool peloUsuario =
        escolha && MainTable && MainTable->active() && escolha->value() != texto(MainTable->findField("TIPO_CHAVE"));
    if (e->esvaziaAoTrocar && daLinha && peloUsuario && editando(*MainTable)) {
        memo->setText("");
        if (db::Field* f = MainTable->findField("CHAVE_PIX")) f->clear();
    }
    memo->setMaxLength(Pagar::TamanhoMaximoChave(PosicaoTipoChave(edit)));
}

// The Banrisul compensation choice (also clicked on the Safra tab): PIX
// ("009") enables the key controls, is for the PIX transfer form only, and a
// row of another form loses its key.
void TF_Titulo_Pagar_Detalhe_Modalidade::CamaraCompensacaoClick() {
    if (!MainTable || !MainTable->active()) return;
    auto* camara = Controle<ui::RadioGroup>("rgpBanrisulCamaraCompensacao");
    const bool pix = camara->itemIndex() == 2;
    if (camara->enabled())
        for (const char* c : {"pnlBanrisulPix", "ckb_Banrisul_tipo_chave_pix", "ckb_Banrisul_tipo_conta_pix",
                              "edt_Banrisul_chave_pix"})
            Achado(c)->setEnabled(pix);
    db::DataSet& d = Linha();
    const std::string forma = texto(d.findField("MODALIDADE_PAGAMENTO"));
    if (forma != "45" && editando(d))
        for (const char* c : {"CHAVE_PIX", "TIPO_CHAVE"})
            if (db::Field* f = d.findField(c)) f->clear();
    if (const Pagar::Verificacao r = Pagar::VerificaCompensacaoPix(pix ? "009" : "", forma))
        ui::messageDlgCaption(".:: Opção Não Disponível ::.", r->mensagem, ui::MsgDlgType::Information,
                              ui::MsgDlgBtn::OK);
}

// A payee named by hand is taken for a natural person.
void TF_Titulo_Pagar_Detalhe_Modalidade::SaidaNomeFavorecido() {
    if (!MainTable || !MainTable->active()) return;
    db::DataSet& d = Linha();
    if (!editando(d) || texto(d.findField("RAZAO_SOCIAL_FAVORECIDO")).empty()) return;
    d.fieldByName("TIPO_PESSOA_FAVORECIDO").setAsString("F");
}

// HSBC: a payee's document or account type gives an empty purpose 20.
void TF_Titulo_Pagar_Detalhe_Modalidade::FinalidadePadraoHSBC() {
    if (!MainTable || !MainTable->active()) return;
    db::DataSet& d = Linha();
    if (editando(d) && texto(d.findField("FINALIDADE_DOC")).empty()) d.fieldByName("FINALIDADE_DOC").setAsString("20");
}

// The PagFor DOC page: leaving the kind, the purpose and the balance time
// fills what is still empty and moves on to the next choice.
void TF_Titulo_Pagar_Detalhe_Modalidade::SaidaDocPagFor(const std::string& controle) {
    if (!MainTable || !MainTable->active()) return;
    db::DataSet& d = Linha();
    if (controle == "rgTitularidadePagFor") {
        if (editando(d) && texto(d.findField("FINALIDADE_DOC")).empty()) d.fieldByName("FINALIDADE_DOC").setAsString("1");
        foca(Achado(Visivel("rgDocDepositoJudicial") ? "rgDocDepositoJudicial" : "rgFinalidadePagFor"));
    } else if (controle == "rgFinalidadePagFor") {
        const std::string conta = texto(d.findField("TIPO_CONTA"));
        if (conta.empty() || conta == "1" || conta == "2") {
            if (editando(d)) d.fieldByName("TIPO_CONTA").setAsString("01");
            foca(Achado("rgTipoContaDocPagFor"));
        }
    } else if (controle == "dbeHoraConsultaSaldo") {
        const std::string tipo = texto(d.findField("CAMPO_LIVRE"));
        if (tipo != "C" && tipo != "D" && editando(d)) d.fieldByName("CAMPO_LIVRE").setAsString("C");
        foca(Achado("rgTitularidadePagFor"));
    }
}

// The DOC page's bank search: the chosen bank, then the credit page's bank
// exit when its edit holds a bank.
void TF_Titulo_Pagar_Detalhe_Modalidade::SpeedButton3Click(ui::Component*) {
    foca(Achado("DBEdit26"));
    const core::Variant escolhido = PesquisaGlobalUnica(
        this, "SELECT NOME, CODIGO_BANCO FROM VELTA_FIN.BANCO WHERE UPPER(NOME) LIKE :WordSearch ORDER BY NOME", 2, true);
    if (escolhido.isNull()) return;
    db::DataSet& d = Linha();
    if (!editando(d)) d.edit();
    d.fieldByName("CODIGO_BANCO_FORNECEDOR").setValue(escolhido);
    if (!core::trim(Controle<ui::CustomEdit>("DBEdit19")->text()).empty()) SaidaBancoCredito("DBEdit19");
}

// Leaving an INSS payment-code edit: the code's parameter, or both columns
// cleared for an unknown code (said, except on the HSBC page). A lookup that
// fails leaves them as they were.
void TF_Titulo_Pagar_Detalhe_Modalidade::SaidaCodigoPagamento(const std::string& edit) {
    if (!MainTable || !MainTable->active()) return;
    db::DataSet& d = Linha();
    const db::Field* codigo = d.findField("CODIGO_PARAMETRO_PAG_INSS");
    if (!codigo || codigo->isNull() || core::trim(codigo->asString()).empty() || codigo->asFloat() == 0) return;
    bool achado = false;
    core::Variant id, descricao;
    try {
        auto q = framework::ConsultaModulo("SELECT ID_PARAMETRO_PAGAMENTO_INSS, DESCRICAO FROM VELTA_RH.PARAMETRO_PAGAMENTO_INSS\n"
                                           " WHERE CODIGO = :CODIGO",
                                           "Q_ParametroInss");
        q->paramByName("CODIGO").setValue(codigo->value());
        q->open();
        achado = !q->eof();
        if (achado) {
            id = q->field(0).value();
            descricao = q->field(1).value();
        }
    } catch (const std::exception&) {
        return;
    }
    bool avisa = true;
    for (const CodigoPagamento& c : kCodigosPagamento)
        if (edit == c.edit) avisa = c.avisa;
    if (!achado && avisa)
        ui::messageDlg("Atenção! \rCódigo de Pagamento não localizado!", ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
    if (!editando(d)) return;
    for (auto [coluna, v] : {std::pair{"ID_PARAMETRO_PAGAMENTO_INSS", id}, std::pair{"DESCRICAO_PARAMETRO_PAG_INSS", descricao}})
        if (db::Field* f = d.findField(coluna)) f->setValue(v);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::BuscaCodigoPagamento(const std::string& edit) {
    foca(Achado(edit));
    const core::Variant escolhido = PesquisaGlobalUnica(this, SQL_BuscaCodigoPagamento, 1, true);
    if (escolhido.isNull()) return;
    db::DataSet& d = Linha();
    if (!editando(d)) d.edit();
    d.fieldByName("CODIGO_PARAMETRO_PAG_INSS").setValue(escolhido);
    SaidaCodigoPagamento(edit);
}

// The GPS code list of the Unibanco tax page: the document kind of a code,
// or the code itself as the revenue code.
void TF_Titulo_Pagar_Detalhe_Modalidade::BuscaCodigoGPS(const char* edit, const char* coluna, int resultado) {
    foca(Achado(edit));
    std::vector<std::pair<std::string, core::Variant>> parametros;
    const std::string sql = Pagar::SqlCodigosGPS(parametros);
    const core::Variant escolhido = PesquisaGlobalUnica(this, sql, resultado, false, parametros);
    if (escolhido.isNull()) return;
    db::DataSet& d = Linha();
    if (!editando(d)) d.edit();
    d.fieldByName(coluna).setAsString(escolhido.toString());
}

void TF_Titulo_Pagar_Detalhe_Modalidade::LigaEventosPix() {
    for (const EditChave& e : kChaves) {
        const std::string nome = e.chave;
        ui::Control* memo = Achado(e.chave);
        memo->OnExit = [this, nome](ui::Component*) { SaidaChavePix(nome); };
        memo->OnKeyPress = [this, nome](ui::Component*, ui::KeyChar& k) { TeclaChavePix(nome, k); };
        auto* tipo = Controle<ui::RadioGroup>(e.tipo);
        auto anterior = tipo->OnClick;
        tipo->OnClick = [this, nome, anterior](ui::Component* s) {
            if (anterior) anterior(s);
            TrocaTipoChave(nome);
        };
    }
    for (const char* c : {"rgpBanrisulCamaraCompensacao", "rgpSafraCamaraCompensacao"})
        Achado(c)->OnClick = [this](ui::Component*) { CamaraCompensacaoClick(); };
    for (const char* c : {"DBEdit32", "edtSofisaFavorecido", "edtBanrisulFavorecido", "edtSafraFavorecido", "DBEdit4"})
        Achado(c)->OnExit = [this](ui::Component*) { SaidaNomeFavorecido(); };
    for (const char* c : {"DBEdit5", "rgTipoContaHSBC"})
        Achado(c)->OnExit = [this](ui::Component*) { FinalidadePadraoHSBC(); };
    Achado("rgTitularidadePagFor")->OnClick = [this](ui::Component*) {
        if (MainTable && MainTable->active()) Passo("rgTitularidadePagForClick");
    };
    for (const char* c : {"rgTitularidadePagFor", "rgFinalidadePagFor", "dbeHoraConsultaSaldo"})
        Achado(c)->OnExit = [this, nome = std::string(c)](ui::Component*) { SaidaDocPagFor(nome); };
    Achado("SpeedButton3")->OnClick = [this](ui::Component* s) { SpeedButton3Click(s); };
    for (const CodigoPagamento& c : kCodigosPagamento) {
        ui::Control* edit = Achado(c.edit);
        ui::Control* busca = Achado(c.busca);
        if (!edit || !busca) continue;
        const std::string nome = c.edit;
        edit->OnExit = [this, nome](ui::Component*) { SaidaCodigoPagamento(nome); };
        busca->OnClick = [this, nome](ui::Component*) { BuscaCodigoPagamento(nome); };
        f3(edit, busca);
    }
    Achado("psqTipoDocUnb")->OnClick = [this](ui::Component*) { BuscaCodigoGPS("dbeTipoDocUnb", "TIPO_DOCUMENTO", 3); };
    Achado("psqCodPagGPSUnb")->OnClick = [this](ui::Component*) {
        BuscaCodigoGPS("dbeCodReceitaUnb", "CODIGO_RECEITA_TRIBUTO", 1);
    };
    f3(Achado("dbeTipoDocUnb"), Achado("psqTipoDocUnb"), false);
    f3(Achado("dbeCodReceitaUnb"), Achado("psqCodPagGPSUnb"), false);
}
