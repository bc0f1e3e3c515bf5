/*
 * Stages the invoice list screen for tests: the constructor sets up a fixture company as the
 * session company, and naLista shows the screen while a test's steps act on it.
 */
#include "testing/BancoNotas.h"

#include "incoming/header/U_NotasEntradaDetalhe.h"
#include "ui/application.h"

namespace incoming::testing {

NotasTeste::NotasTeste() : fx(banco.database()) {
    empresa = fx.empresa();
    empresaDaSessao(empresa);
}

NotasTeste::~NotasTeste() {
    // A list remains here if showModal threw, since naLista then never reached its own free.
    if (F_NotasEntrada) F_NotasEntrada->free();
}

void NotasTeste::empresaDaSessao(int codigo) {
    banco.executa("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:1); END;", {core::Variant(codigo)});
}

void NotasTeste::naLista(const std::function<void(TF_NotasEntrada&)>& passos) {
    ui::application().createForm(F_NotasEntrada);
    TF_NotasEntrada* lista = F_NotasEntrada;
    // Registered before showModal, because the steps run while that call is showing the form.
    ui.onModal("F_NotasEntrada").verify([&](ui::Form&) { passos(*lista); }).close();
    lista->showModal();
    if (F_NotasEntrada == lista) F_NotasEntrada = nullptr;
    lista->free();
}

std::vector<long long> NotasTeste::numeros(TF_NotasEntrada& lista) {
    std::vector<long long> r;
    db::Query& q = *lista.Q_Nota_Entrada;
    if (!q.active()) return r;
    // The walk moves the list's cursor, so the row is remembered and restored.
    const db::Bookmark marca = q.bookmark();
    q.disableControls();
    for (q.first(); !q.eof(); q.next()) r.push_back(q.fieldByName("NOTA_ENTRADA").asLargeInt());
    if (q.bookmarkValid(marca)) q.gotoBookmark(marca);
    q.enableControls();
    return r;
}

void NotasTeste::vaiPara(TF_NotasEntrada& lista, long long sequencial) {
    lista.Q_Nota_Entrada->locate("SEQUENCIAL_NOTA_ENTRADA", core::Variant(static_cast<double>(sequencial)));
}

} // namespace incoming::testing
