/*
 * Shows a modal menu and runs what the user picks: a callback of the context, an export of a
 * shared library loaded into this process, or a separate program. One table drives it: each row
 * becomes a button whose click goes back to escolhe, which picks the route by the row's type and
 * turns errors into a dialog. The library is opened on first use and kept until the menu object is
 * destroyed.
 */
#include "MenuSuite.h"

#include <dlfcn.h>

#include <utility>

#include "core/errors.h"
#include "io/process.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace host {
namespace {

using Tipo = EntradaMenu::Tipo;

// Row order is button order. The last field is an export of the library for ModulosSuite and a
// file name under pastaProgramas for Programa. The click handlers keep references to these rows,
// so the table must not change while a form exists.
const std::vector<EntradaMenu> kEntradas = {
    {"Notas Entrada", Tipo::NotasEntrada, "Ex_F_NotasEntrada"},
    {"Romaneios", Tipo::ModulosSuite, "Ex_Romaneios"},
    {"Viagens", Tipo::ModulosSuite, "Ex_Viagens"},
    {"Ordem de Compra", Tipo::ModulosSuite, "Ex_OrdemCompra"},
    {"CT-e", Tipo::ModulosSuite, "Ex_CTe"},
    {"MDF-e", Tipo::ModulosSuite, "Ex_MDFe"},
    {"NFS-e", Tipo::ModulosSuite, "Ex_NFSe"},
    {"NF-e de Saída", Tipo::ModulosSuite, "Ex_NFeSaida"},
    {"Títulos a Pagar", Tipo::ModulosSuite, "Ex_TitulosPagar"},
    {"Bancos", Tipo::ModulosSuite, "Ex_Bancos"},
    {"Boletos a Receber", Tipo::ModulosSuite, "Ex_BoletosReceber"},
    {"Layouts de Nota", Tipo::ModulosSuite, "Ex_LayoutsNota"},
    {"Modelos de Documento", Tipo::ModulosSuite, "Ex_ModelosDocumento"},
    {"Monitoramento", Tipo::ModulosSuite, "Ex_Monitoramento"},
    {"Roteirização", Tipo::ModulosSuite, "Ex_Roteirizacao"},
    {"Ponto de Venda", Tipo::Programa, "velta-pdv"},
};

using DBSyncFn = void (*)(void*, void*, void*);
using EntradaFn = void (*)(void*);
using LibExitFn = void (*)();

// The cast checks nothing: F has to match the real signature of the export. A missing name becomes
// an exception that carries it.
template <class F>
F simbolo(void* biblioteca, const std::string& nome) {
    void* p = ::dlsym(biblioteca, nome.c_str());
    if (!p) throw core::Exception("a biblioteca dos módulos da suíte não exporta " + nome);
    return reinterpret_cast<F>(p);
}

} // namespace

const std::vector<EntradaMenu>& EntradasMenu() { return kEntradas; }

MenuSuite::MenuSuite(ContextoMenu contexto) : contexto_(std::move(contexto)) {}

MenuSuite::~MenuSuite() {
    if (modulos_) ::dlclose(modulos_);
}

void MenuSuite::roda() {
    // Libera frees the form however showModal ends, by return or by exception. It is declared
    // after tela, so it is destroyed first and its reference is still valid.
    ui::Ptr<TF_MenuSuite> tela = ui::make<TF_MenuSuite>(&ui::application(), *this);
    struct Libera {
        ui::Ptr<TF_MenuSuite>& tela;
        ~Libera() {
            if (TF_MenuSuite* t = tela.get()) t->free();
        }
    } libera{tela};
    tela->showModal();
}

void MenuSuite::escolhe(const EntradaMenu& entrada) {
    try {
        // Entries that run in this process get gravaSessao first, and if it throws the entry is
        // not opened. A program is started with its own arguments and skips it.
        if (entrada.tipo != Tipo::Programa && contexto_.gravaSessao) contexto_.gravaSessao();
        switch (entrada.tipo) {
        case Tipo::NotasEntrada:
            if (contexto_.notasEntrada) contexto_.notasEntrada();
            return;
        case Tipo::ModulosSuite:
            return chamaModulosSuite(entrada.alvo);
        case Tipo::Programa:
            return iniciaPrograma(entrada.alvo);
        }
    } catch (const core::Abort&) {
        // the step showed its own message
    } catch (const std::exception& e) {
        ui::messageDlg(e.what(), ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
    }
}

void MenuSuite::chamaModulosSuite(const std::string& exportacao) {
    // A failed load leaves modulos_ null, so the next click tries again. RTLD_NOW makes an
    // unresolved function fail here, with a message, instead of in the middle of a call.
    if (!modulos_) {
        modulos_ = ::dlopen(contexto_.modulosSuite.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!modulos_) {
            const char* e = ::dlerror();
            throw core::Exception("não foi possível carregar " + contexto_.modulosSuite.string() + ": " +
                                  (e ? e : "erro desconhecido"));
        }
    }
    // All three exports are looked up before any is called, so a missing one throws before DBSync
    // has run.
    const auto dbsync = simbolo<DBSyncFn>(modulos_, "DBSync");
    const auto entrada = simbolo<EntradaFn>(modulos_, exportacao);
    const auto libexit = simbolo<LibExitFn>(modulos_, "LibExit");
    // LibExit runs on leaving the function, even when the entry throws. The library stays loaded,
    // so each click goes through DBSync, the entry and LibExit again.
    struct Sai {
        LibExitFn libexit;
        ~Sai() { libexit(); }
    } sai{libexit};
    dbsync(nullptr, contexto_.sessao, nullptr);
    entrada(nullptr);
}

void MenuSuite::iniciaPrograma(const std::string& programa) {
    // The program logs in by the host's rules (the password setting, the demo
    // login on the demo database, else its terminal): the host hands it no
    // password.
    const std::filesystem::path caminho = contexto_.pastaProgramas / programa;
    if (!io::startDetached(caminho.string(),
                           {"--db", contexto_.banco.string(), "--user", contexto_.usuario}))
        throw core::Exception("não foi possível iniciar " + caminho.string());
}

TF_MenuSuite::TF_MenuSuite(ui::Component* dono, MenuSuite& menu) : ui::Form(dono) {
    setName("F_MenuSuite");
    setCaption("Velta - Menu da Suíte");
    setPosition(ui::Position::ScreenCenter);
    setBorderStyle(ui::BorderStyle::Dialog);
    const auto& entradas = EntradasMenu();
    constexpr int kLargura = 220, kAltura = 32, kMargem = 12, kPasso = 40;
    // Rounds up, so an odd entry goes to the first column: 16 entries give 8 rows, 17 would give
    // 9. The height below adds one more row for btnSair.
    const int porColuna = static_cast<int>((entradas.size() + 1) / 2);
    setClientWidth(2 * kLargura + 3 * kMargem);
    setClientHeight(kMargem + (porColuna + 1) * kPasso + kMargem);
    for (std::size_t i = 0; i < entradas.size(); ++i) {
        const EntradaMenu& e = entradas[i];
        auto* b = new ui::Button(this);
        b->setName("btn" + std::to_string(i + 1));
        b->setParent(this);
        b->setCaption(e.legenda);
        // Fills the first column from top to bottom, then the second: with 8 rows, i = 9 is column
        // 1, row 1, placed at x 244, y 52.
        const int coluna = static_cast<int>(i) / porColuna, linha = static_cast<int>(i) % porColuna;
        b->setBounds(kMargem + coluna * (kLargura + kMargem), kMargem + linha * kPasso, kLargura, kAltura);
        b->setTabOrder(static_cast<int>(i));
        // Both captures are references: e is a row of the static table, and menu has to outlive
        // the form, which roda ensures by freeing the form before it returns.
        b->OnClick = [&menu, &e](ui::Component*) { menu.escolhe(e); };
        botoes_.push_back(b);
    }
    btnSair = new ui::Button(this);
    btnSair->setName("btnSair");
    btnSair->setParent(this);
    btnSair->setCaption("Sair");
    btnSair->setBounds(clientWidth() - kMargem - 100, kMargem + porColuna * kPasso, 100, kAltura);
    btnSair->setModalResult(ui::mrCancel);
    btnSair->setCancel(true);
}

// Matches the exact caption, accents included, and gives null when there is none. btnSair is not
// in botoes_, so "Sair" is not found.
ui::Button* TF_MenuSuite::botao(const std::string& legenda) const {
    for (ui::Button* b : botoes_)
        if (b->caption() == legenda) return b;
    return nullptr;
}

} // namespace host
