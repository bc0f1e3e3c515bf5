#include "NotasEntrada.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "U_DataModule_Library.h"
#include "incoming/header/U_NotasEntrada.h"
#include "incoming/item/U_NotasEntradaDetalheItem.h"
#include "U_Erro.h"
#include "U_PesquisaGlobal.h"
#include "U_PesquisaGlobal2.h"
#include "U_PesquisaGlobal5.h"
#include "U_PesquisaGlobal5Report.h"
#include "U_FiltroGlobal.h"
#include "U_FiltroGlobal2.h"
#include "U_Listagem.h"
#include "U_Preview.h"
#include "boleto/MapasJSONBoleto.h"
#include "core/datetime.h"
#include "core/format.h"
#include "core/utf.h"
#include "routines/Funcoes.h"
#include "db/database.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace entry {
namespace {

bool g_carregado = false;
// The grid toolkit's deferred unit loader (initialised at load, finalised by LibExit).
bool g_carregadorGrade = false;
// Whether the module's Translate is the application's exception hook.
bool g_ganchoInstalado = false;

// Objects of the module that the application owns, freed when the library
// goes away without LibExit (their code leaves with it).
std::vector<ui::Ptr<ui::Component>>& objetosDoModulo() {
    static auto* v = new std::vector<ui::Ptr<ui::Component>>();
    return *v;
}

void descarrega();

template <class T>
void libera(T*& global) {
    T* objeto = global;
    global = nullptr;
    if (objeto) objeto->free();
}

void removeGancho() {
    if (g_ganchoInstalado) {
        ui::application().OnException = nullptr;
        g_ganchoInstalado = false;
    }
}

} // namespace

bool ModuloCarregado() { return g_carregado; }

void CarregaModulo() {
    if (g_carregado) return;
    g_carregado = true;
    // Registered from the library, the handler runs when the library is
    // unloaded and at the process's exit, before the host's own objects go.
    static const bool registrado = std::atexit(descarrega) == 0;
    (void)registrado;
    g_carregadorGrade = true;
    ui::Application& app = ui::application();

    // The global search dialogs, in this order, before the error dialog.
    app.createForm(F_PesquisaGlobal);
    objetosDoModulo().emplace_back(F_PesquisaGlobal);
    app.createForm(F_PesquisaGlobal2);
    objetosDoModulo().emplace_back(F_PesquisaGlobal2);
    app.createForm(F_PesquisaGlobal5);
    objetosDoModulo().emplace_back(F_PesquisaGlobal5);
    // LibExit leaves the multi-select search to the application; it is still
    // freed when the library goes away, since its code leaves with it. Loaded
    // again after a LibExit, the module takes up the one it left (a second
    // form of that name cannot join the application).
    if (auto* deixado = app.find<TF_PesquisaGlobal5Report>("F_PesquisaGlobal5Report")) {
        F_PesquisaGlobal5Report = deixado;
    } else {
        app.createForm(F_PesquisaGlobal5Report);
        objetosDoModulo().emplace_back(F_PesquisaGlobal5Report);
    }
    // The list screens' filter buttons open these dialogs.
    InstalaFiltroGlobal();
    InstalaFiltroGlobal2();
    // "Imprime" of the list screens builds a listing; reports sent to the
    // screen open the viewer.
    InstalaImpressaoListagem();
    InstalaVisualizador();
    // "Modifica" on the header's supply items opens the item screen.
    InstalaTelaItemEntradaSuprimentos();

    app.createForm(F_Erro);
    objetosDoModulo().emplace_back(F_Erro);
    DataModule_Library = ui::make<TDataModule_Library>(&app);
    objetosDoModulo().emplace_back(DataModule_Library);

    core::FormatSettings::global().shortDateFormat = "dd/mm/yyyy";
    // The bank-slip registration service's field maps.
    boleto::CriaMapasPlugBoleto();
}

} // namespace entry

extern "C" void DBSync(void*, void* handle, void*) {
    entry::CarregaModulo();
    ui::Application& app = ui::application();

    // The headless application needs no window handle of its own.
    app.OnException = [](ui::Component* sender, const std::exception& e) {
        if (F_Erro) F_Erro->Translate(sender, e);
        else ui::application().showException(e);
    };
    entry::g_ganchoInstalado = true;

    db::Database& banco = *DataModule_Library->Database1;
    banco.closeDataSets();
    banco.close();
    const auto sessao = static_cast<db::SessionHandle>(handle);
    banco.adopt(sessao);
    const std::string parametros = Funcoes::LeParametrosSessao();
    banco.dropHandle();
    banco.setParamsText(parametros);
    banco.adopt(sessao);

    const int idioma = static_cast<int>(core::tryStrToInt(core::trim(banco.paramValue("LANGUAGE"))).value_or(1));
    DataModule_Library->siLangDispatcher_Main->setActiveLanguage(idioma);
}

namespace entry {

bool RelogiosConferem(core::DateTime servidor, core::DateTime local) {
    // Compared in whole milliseconds, so that exactly three hours is accepted.
    const long long diferenca = std::llabs(std::llround((local - servidor) * 86400000.0));
    return diferenca <= 3LL * 3600 * 1000;
}

} // namespace entry

extern "C" void Ex_F_NotasEntrada(void*, unsigned char modal) {
    entry::CarregaModulo();
    ui::Application& app = ui::application();
    app.createForm(F_NotasEntrada);
    TF_NotasEntrada* tela = F_NotasEntrada;
    // Both clocks are read whatever the flag; only the modal screen checks them.
    core::DateTime servidor = 0, local = 0;
    try {
        servidor = Funcoes::DataHoraServidor();
        local = core::Clock::now();
    } catch (...) {
        if (F_NotasEntrada == tela) F_NotasEntrada = nullptr;
        tela->free();
        throw;
    }
    if (!modal) {
        tela->show();
        return;
    }
    struct Destroi {
        TF_NotasEntrada* tela;
        ~Destroi() {
            if (F_NotasEntrada == tela) F_NotasEntrada = nullptr;
            tela->free();
        }
    } destroi{tela};
    if (!entry::RelogiosConferem(servidor, local)) {
        ui::messageDlg("Data/hora do servidor é muito diferente do computador local.", ui::MsgDlgType::Warning,
                       ui::MsgDlgBtn::OK);
        return;
    }
    tela->showModal();
}

extern "C" void LibExit() {
    // F_PesquisaGlobal5Report and any open screen are left to the application.
    entry::removeGancho();
    entry::libera(F_PesquisaGlobal);
    entry::libera(F_PesquisaGlobal2);
    entry::libera(F_PesquisaGlobal5);
    entry::libera(F_Erro);
    entry::libera(DataModule_Library);
    boleto::LiberaMapasPlugBoleto();
    auto& objetos = entry::objetosDoModulo();
    objetos.erase(std::remove_if(objetos.begin(), objetos.end(), [](const auto& p) { return !p; }), objetos.end());
    entry::g_carregadorGrade = false;
    entry::g_carregado = false;
}

namespace entry {
namespace {

// The library is going away: what the application still owns of it goes first.
void descarrega() {
    removeGancho();
    for (auto& p : objetosDoModulo())
        if (ui::Component* c = p.get()) c->free();
    objetosDoModulo().clear();
    F_PesquisaGlobal = nullptr;
    F_PesquisaGlobal2 = nullptr;
    F_PesquisaGlobal5 = nullptr;
    F_PesquisaGlobal5Report = nullptr;
    F_Erro = nullptr;
    DataModule_Library = nullptr;
    g_carregado = false;
}

} // namespace
} // namespace entry
