#pragma once
// What a bank tab of the payment-modality screen shows for a form of payment:
// the active form page, the payee panels, the panels of the tax page, the
// captions, the enabled and visible controls and the columns written. Plain
// decision tables; the screen applies the result to its controls.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PadroesFavorecido.h"

namespace modalidade_banco {

struct Configuracao {
    std::string pagina;                       // active form page; "" leaves the pages as they are
    std::optional<bool> favorecido;           // payee panel
    std::optional<bool> dadosFavorecido;      // payee-data panel (person kind, CNPJ/CPF)
    std::map<std::string, bool> visivel;      // panels, page tabs and controls shown or hidden
    std::map<std::string, bool> habilitado;   // controls (and "group[item]" items) enabled or not
    std::map<std::string, std::string> captions;
    std::map<std::string, std::string> colunas;   // columns written ("" clears the column)
    bool refazGrade = false;                  // the bank-slip field grid is rebuilt
    // The active page is the only visible page of its page control; false
    // leaves the other pages' tabs as they are.
    bool soPagina = true;
    std::map<std::string, int> tamanho;       // maximum length of edits
    std::map<std::string, bool> somenteLeitura;   // edits made read-only (menu colour) or editable (window colour)
    std::vector<std::string> limpaTexto;      // controls outside the row whose text is emptied
    bool fechaGrade = false;                  // the bank-slip field grid is closed
    std::optional<std::string> modalidadeAnterior;   // the form whose field clearing ran last
    // Steps the screen runs after applying the rest, in order: the exit of an
    // edit by its handler's name, "AlternaLayoutTributo:B" or ":L",
    // "ChavePixFornecedor" (an empty key and key kind take the supplier's).
    std::vector<std::string> passos;
};

// What a configuration reads of the row and of the screen.
struct Estado {
    std::string forma;                 // MODALIDADE_PAGAMENTO
    bool insere = false;               // the row is new
    bool edita = false;                // the row is in edit state (not new)
    long long favorecidoTitulo = 0;    // the title's CODIGO_FAVORECIDO
    std::string textoCombo;            // text of the bank's form-of-payment combo
    std::string leiaute;               // leiaute_pagfor
    bool bancoTTPreenchido = false;    // the supplier-bank edit of the slip page holds text
    int leiauteTT = 0;                 // item of the slip page's bar code / typed line choice
    int leiauteTributos = 0;           // item of the bills page's own choice (Sicoob)
    bool abaCreditoVisivel = false;    // Citibank: the credit page's tab is shown before the run
    Linha linha;                       // the row's columns as text
    std::string modalidadeAnterior;
    // The form or the paying bank changed since the field clearing last ran:
    // only then does a new row take its defaults and lose the columns of its
    // old form, so that a pass through the paying bank keeps what was typed.
    bool limpa = true;
    bool editando() const { return insere || edita; }
    long long bancoFornecedor() const;
    int pagamentoFgts() const;
};

// The whole run for the visible bank tab: the steps of every bank, then the
// rules shared by all of them (the payee defaults are applied by the screen
// from the panels then shown). An unknown bank changes nothing but the
// shared first step.
Configuracao ConfiguraModalidadeBanco(long long banco, const Estado& e);

// What the form-of-payment combos of Bradesco PagFor and HSBC arrange for a
// form: the page with its caption, what is shown, what may be typed, and the
// columns the combo writes. The screen's opening arranges the same without
// writing the form's columns. `bancoFornecedor` 0 when the row has none;
// "bank 399" on HSBC fills an empty supplier bank.
Configuracao ComboBradescoPagFor(std::string_view forma, bool insere, long long bancoFornecedor);
Configuracao ComboHSBC(std::string_view forma, bool insere, long long bancoFornecedor);

// The items of the form-of-payment combos of Banco do Brasil, Real,
// Unibanco, Bradesco PagFor and HSBC: caption and form code, in order.
struct ItemForma {
    const char* caption;
    const char* forma;
};
const std::vector<ItemForma>& ItensFormaBancoBrasil();
const std::vector<ItemForma>& ItensFormaReal();
const std::vector<ItemForma>& ItensFormaUnibanco();
const std::vector<ItemForma>& ItensFormaBradescoPagFor();
const std::vector<ItemForma>& ItensFormaHSBC();
// The combos of Itaú, Santander, Bradesco CNAB 240 (its captions end in a
// tab character) and Citibank.
const std::vector<ItemForma>& ItensFormaItau();
const std::vector<ItemForma>& ItensFormaSantander();
const std::vector<ItemForma>& ItensFormaBradescoCnab240();
const std::vector<ItemForma>& ItensFormaCitibank();

// Banco do Brasil's tax and account defaults for the combo's item (-1 none),
// run by the combo and on every opening: the INSS parameter cleared, a new
// row's payee kind and purpose, then the item's own columns.
Configuracao AjustaCamposTributo(int item, bool insere);

// Santander (bank 33): the caption of a page is the combo's text, or the
// row's DESCRICAO_MODALIDADE when the combo is empty; the note panel is shown
// for the credit forms that carry a note.
Configuracao ConfiguraSantander(const Estado& e);

// Bradesco with the CNAB 240 layout.
Configuracao ConfiguraBradescoCnab240(std::string_view forma);

// Citibank (bank 745).
Configuracao ConfiguraCitibank(const Estado& e);

// The service-type items of Itaú (341) and Bradesco CNAB 240 (237) enabled by
// a form; items 0 to 8, later items are not switched.
bool ItemTipoServicoHabilitado(long long banco, int item, std::string_view forma);

// The radio groups whose font returns to regular when a tab or page is shown.
const std::vector<std::string>& GruposFonteRegular(std::string_view aba);

// The four newer tabs: the page of the form and the columns a new row clears.
Configuracao ConfiguraTabBanrisul(const Estado& e);
Configuracao ConfiguraTabSafra(const Estado& e);
Configuracao ConfiguraTabSofisa(const Estado& e);
Configuracao ConfiguraTabSicoob(const Estado& e);
Configuracao LimpaCamposBanrisul(const Estado& e);
Configuracao LimpaCamposSafra(const Estado& e);
Configuracao LimpaCamposSofisa(const Estado& e);
Configuracao LimpaCamposSicoob(const Estado& e);

// The click of the Banrisul key-kind choice: the supplier's account edits and
// bank search are enabled while the choice is disabled, has no kind, or
// stands on "05" (bank data).
void CliqueTipoChaveBanrisul(Configuracao& c, bool escolhaHabilitada, const std::string& tipoChave);

// `b` applied after `a`.
void Junta(Configuracao& a, const Configuracao& b);

// Banco do Brasil (bank 1): the form of payment and the row's PAGAMENTO_FGTS.
Configuracao ConfiguraBancoBrasil(std::string_view forma, int pagamentoFgts);

// Banco Real (bank 356): the form of payment and the row's PAGAMENTO_FGTS.
Configuracao ConfiguraBancoReal(std::string_view forma, int pagamentoFgts);

// Itaú (bank 341). The service-type items of its credit page are not set here.
Configuracao ConfiguraItau(std::string_view forma);

// Unibanco (bank 409). Radio-group items are named by their value ("group:value").
Configuracao ConfiguraUnibanco(std::string_view forma);

// Bradesco with the PagFor layout: the form, whether the row is new and the
// supplier's bank (0 when none).
Configuracao ConfiguraBradescoPagFor(std::string_view forma, bool insere, long long bancoFornecedor);

// The form-of-payment combos of Real (bank 356) and Unibanco (bank 409): the
// columns the combo's item (-1 none) writes before the tab is arranged. The
// form code itself is the item's (ItensFormaReal, ItensFormaUnibanco).
Configuracao CamposFormaReal(int item, bool insere, int pagamentoFgts);
Configuracao CamposFormaUnibanco(int item, bool insere);

} // namespace modalidade_banco
