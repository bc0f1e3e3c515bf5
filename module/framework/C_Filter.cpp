/*
 * Picks a free name for a dialog, lists a query's fields without fetching rows, and wires the
 * dialog's two buttons onto the ToolBar1 its base constructor has already built.
 */
#include "C_Filter.h"

#include "Construcao.h"
#include "db/query.h"

namespace filtro {

void NomeUnico(ui::Component& c, const std::string& base) {
    ui::Component* dono = c.owner();
    std::string nome = base;
    // A match that is the component itself counts as free. With "Filter" and "Filter_1" taken by
    // others, the loop ends at "Filter_2"; without an owner the base name is used unchecked.
    for (int n = 1; dono && dono->findComponent(nome) && dono->findComponent(nome) != &c; ++n)
        nome = base + "_" + std::to_string(n);
    c.setName(nome);
}

std::vector<std::string> CamposDaConsulta(db::Query& q) {
    if (q.active()) return q.fieldNames();
    db::Query sonda;
    if (q.database()) sonda.setDatabase(q.database());
    else sonda.setDatabaseName("Data_Base");
    // As a derived table the statement keeps its own WHERE clause.
    sonda.setSql("SELECT * FROM ( " + q.sql().text() + ") X where 1 = 0");
    sonda.params().assignValues(q.params());
    sonda.open();
    std::vector<std::string> nomes = sonda.fieldNames();
    sonda.close();
    return nomes;
}

} // namespace filtro

TFilter::TFilter(ui::Component* AOwner) : TF_Global_Form(AOwner) {
    setName("Filter");
    setKeyPreview(true);
    B_OK = construcao::Botao(this, ToolBar1, "B_OK", "&OK");
    construcao::AoClicar(B_OK, this, &TFilter::B_OKClick);
    B_Cancela = construcao::Botao(this, ToolBar1, "B_Cancela", "&Cancela");
    construcao::AoClicar(B_Cancela, this, &TFilter::B_CancelaClick);
    construcao::AoTeclar(this, &TFilter::FormKeyPress);
}

void TFilter::B_OKClick(ui::Component*) { close(); }

void TFilter::B_CancelaClick(ui::Component*) { close(); }

void TFilter::FormKeyPress(ui::Component*, ui::KeyChar& Key) { TrataEnterTela(*this, Key, true, true); }
