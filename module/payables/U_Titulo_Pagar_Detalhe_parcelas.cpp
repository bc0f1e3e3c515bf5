// The installments of the title: the dialog that creates them, and the list
// reopened on the last one stored.
#include "CamposTitulo.h"
#include "U_GerarParcelasContasPagar.h"
#include "U_Titulo_Pagar_Detalhe.h"

#include "core/format.h"
#include "db/field.h"
#include "routines/Funcoes.h"
#include "ui/application.h"

// Creates the installments dialog on first use, fills it from the current title, and reopens the
// list on one key once it closes. TelaParcelas returns the same dialog until LiberaParcelas frees
// it or it disappears, so values left in it, such as v_new_sequencial, can be read after the modal
// run. The two list methods share sql_titulo_pagar: AtualizaListaAposParcelas stores the query
// text there, and ReabreListaNaChave puts it back before opening by key.
TF_GerarParcelasContasPagar* TF_Titulo_Pagar_Detalhe::TelaParcelas() {
    if (!telaParcelas_) {
        auto* t = ui::make<TF_GerarParcelasContasPagar>(&ui::application(), this);
        telaParcelas_ = t;
        F_GerarParcelasContasPagar = t;
    }
    return telaParcelas_.get();
}

void TF_Titulo_Pagar_Detalhe::LiberaParcelas() {
    // The application owns the dialog; it may have gone first.
    if (TF_GerarParcelasContasPagar* t = telaParcelas_.get()) t->free();
    telaParcelas_ = nullptr;
}

void TF_Titulo_Pagar_Detalhe::MostraGerarParcelas() {
    TF_GerarParcelasContasPagar& p = *TelaParcelas();
    const db::DataSet& r = Linha();
    p.Edit1->setText("1");
    p.Label7->setCaption(core::formatFloat("##,###,##0.00", campos_titulo::numero(r, "VALOR")));
    p.cxDateEdit1->setText(DBDateEdit2->text());
    for (ui::Control* c : std::initializer_list<ui::Control*>{p.Label8, p.Label9, p.Label11, p.Label12})
        c->setVisible(false);
    p.rgTipoVencimento->setItemIndex(2);
    p.showModal();
    // A nonzero v_new_sequencial wins: 12345 reopens the list on 12345, while 0 falls back to the
    // title on screen, or to 0 if the row lacks the key field.
    const double chave = p.v_new_sequencial != 0 ? p.v_new_sequencial
                                                 : (r.findField("SEQUENCIAL_TITULO_PAGAR")
                                                        ? r.fieldByName("SEQUENCIAL_TITULO_PAGAR").asFloat()
                                                        : 0.0);
    ReabreListaNaChave(chave);
}

void TF_Titulo_Pagar_Detalhe::ReabreListaNaChave(double chave) {
    db::Query& q = *lista_->Q_TituloPagar;
    q.close();
    // The text is restored before the parameters are set, because they belong to the statement in
    // place.
    if (!lista_->sql_titulo_pagar.empty()) q.setSql(lista_->sql_titulo_pagar);
    q.paramByName("EMPRESA").setAsFloat(0);
    q.paramByName("USUARIO").setAsString(Funcoes::UsuarioAtual());
    q.paramByName("CHAVE").setAsFloat(chave);
    for (const char* p : {"ABERTO", "LIQUIDADO", "VENCIDO"}) q.paramByName(p).setAsString("S");
    q.open();
    // An empty result has no row to edit, so it stays in browse state.
    if (AtivaOuDesativa && !q.isEmpty()) q.edit();
    AbreCustos();
    PageControl1->setActivePage(TS_Documento);
    if (DBDateEdit2->enabled() && DBDateEdit2->canFocus()) DBDateEdit2->setFocus();
    gerou_parcela = 1;
}

void TF_Titulo_Pagar_Detalhe::AtualizaListaAposParcelas() {
    TF_Titulo_Pagar& l = *lista_;
    // Stored only while empty, so later calls keep the first text.
    if (l.sql_titulo_pagar.empty()) l.sql_titulo_pagar = l.Q_TituloPagar->sql().text();
    l.Q_TituloPagar->close();
    l.Q_TituloPagar->paramByName("CHAVE").setAsFloat(0);
    l.Combo_Empresa->setKeyValue(core::Variant(0));
    l.CheckBox1->setChecked(true);
    l.CheckBox2->setChecked(false);
    l.CheckBox3->setChecked(false);
    if (l.ComboBox1->items().count() > 0) l.ComboBox1->setItemIndex(0);
    if (l.ComboBox2->items().count() > 0) l.ComboBox2->setItemIndex(0);
    l.Word_Search->setText("");
    l.B_PesquisaClick(l.B_Pesquisa);
}
