/*
 * Builds the search panel, reads the user's choice from it and applies that choice or a
 * title-click order to the dialog's query, from which the accepted value is read. CriaCampos comes
 * before CriaModos, which needs its panel, and before PreencheCampos, which selects among the
 * operators already listed. LeSelecao turns the controls into a Selecao, and Aplica passes it on
 * with the search text.
 */
#include "Pesquisa.h"

#include "U_PesquisaGlobal2.h"
#include "core/errors.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"

namespace pesquisa {

std::tuple<ui::Panel*, ui::Label*, ui::ComboBox*, ui::Label*, ui::ComboBox*, ui::Label*, ui::Edit*>
CriaCampos(ui::Form& tela, std::initializer_list<const char*> operadores, int larguraValor) {
    auto* painel = construcao::Cria<ui::Panel>(&tela, &tela, "Panel_Pesquisa");
    painel->setAlign(ui::Align::Top);
    painel->setCaption("");
    // The case buttons that CriaModos adds start at 46 and are 17 high, so they end at 63, inside
    // this height.
    painel->setHeight(70);

    auto* rotuloCampo = construcao::Cria<ui::Label>(&tela, painel, "Label_Campo", "Campo");
    rotuloCampo->setBounds(8, 4, 120, 14);
    auto* campo = construcao::Cria<ui::ComboBox>(&tela, painel, "CB_Campo");
    campo->setStyle(ui::ComboBox::Style::DropDownList);
    campo->setBounds(8, 20, 160, 21);
    campo->setTabStop(true);

    auto* rotuloOperador = construcao::Cria<ui::Label>(&tela, painel, "Label_Operador", "Operador");
    rotuloOperador->setBounds(176, 4, 90, 14);
    auto* operador = construcao::Cria<ui::ComboBox>(&tela, painel, "CB_Operador");
    operador->setStyle(ui::ComboBox::Style::DropDownList);
    operador->setBounds(176, 20, 90, 21);
    operador->setTabStop(true);
    for (const char* op : operadores) operador->items().add(op);

    auto* rotuloValor = construcao::Cria<ui::Label>(&tela, painel, "Label_Valor", "Valor");
    rotuloValor->setBounds(274, 4, 200, 14);
    auto* valor = construcao::Cria<ui::Edit>(&tela, painel, "E_Pesquisa");
    valor->setBounds(274, 20, larguraValor, 21);
    valor->setTabStop(true);

    // Label and ComboBox repeat in the tuple, so a swapped order would still compile and hand the
    // caller the wrong control.
    return {painel, rotuloCampo, campo, rotuloOperador, operador, rotuloValor, valor};
}

std::tuple<ui::RadioButton*, ui::RadioButton*, ui::RadioButton*> CriaModos(ui::Form& tela, ui::Panel* painel) {
    auto* maiusculas = construcao::Cria<ui::RadioButton>(&tela, painel, "RB_Maiusculas", "&Maiúsculas");
    maiusculas->setBounds(8, 46, 100, 17);
    maiusculas->setTabStop(true);
    auto* minusculas = construcao::Cria<ui::RadioButton>(&tela, painel, "RB_Minusculas", "Mi&núsculas");
    minusculas->setBounds(112, 46, 100, 17);
    auto* identico = construcao::Cria<ui::RadioButton>(&tela, painel, "RB_Identico", "&Idêntico");
    identico->setBounds(216, 46, 100, 17);
    // LeSelecao falls back to upper case when neither other button is checked, so this start state
    // and that fallback agree.
    maiusculas->setChecked(true);
    return {maiusculas, minusculas, identico};
}

Selecao LeSelecao(const ui::ComboBox& campos, const ui::ComboBox& operadores, const ui::RadioButton& minusculas,
                  const ui::RadioButton& identico) {
    const int i = campos.itemIndex();
    // An index below zero means nothing is selected; stopping here keeps it from indexing the
    // list.
    if (i < 0) throw core::Exception("Selecione o campo da pesquisa.");
    const int op = operadores.itemIndex();
    if (op < 0) throw core::Exception("Selecione o operador da pesquisa.");
    Selecao s;
    s.campo = campos.items()[i];
    s.operador = operadores.items()[op];
    s.modo = minusculas.checked() ? ModoCaixa::Minusculas : identico.checked() ? ModoCaixa::Identico
                                                                                : ModoCaixa::Maiusculas;
    return s;
}

void Aplica(db::Query& query, const Selecao& selecao, const std::string& texto) {
    AplicaPesquisa(query, selecao.campo, selecao.modo, selecao.operador, texto);
}

void PreencheCampos(ui::ComboBox& campos, ui::ComboBox& operadores, db::Query& query, int DefaultField,
                    int DefaultOperator) {
    campos.items().beginUpdate();
    campos.items().clear();
    for (const std::string& nome : query.fieldNames()) campos.items().add(nome);
    campos.items().endUpdate();
    // Positions count from 1, so 2 selects index 1; 0 or a number past the count leaves the
    // selection alone.
    if (DefaultField >= 1 && DefaultField <= campos.items().count()) campos.setItemIndex(DefaultField - 1);
    if (DefaultOperator >= 1 && DefaultOperator <= operadores.items().count())
        operadores.setItemIndex(DefaultOperator - 1);
}

void OrdenaPeloTitulo(db::Query& query, ui::data::Column* Column) {
    if (!Column || Column->fieldName().empty()) return;
    // Closing the query rebuilds the grid's columns: keep the name first.
    const std::string campo = Column->fieldName();
    ui::CursorScope ampulheta;
    // The statement is changed while the query is closed, so that reopening runs it with the new
    // order.
    query.close();
    OrdenaPorCampo(query.sql(), campo);
    query.open();
}

core::Variant ValorAceito(ui::Form& tela, db::Query& query, int ResultField) {
    // The dialog runs first, so the query is judged as the user left it. A ResultField of 3 reads
    // field index 2 and needs at least three columns.
    if (tela.showModal() == ui::mrOk && !query.isEmpty() && ResultField >= 1 && ResultField <= query.fieldCount())
        return query.field(ResultField - 1).value();
    return {};
}

} // namespace pesquisa
