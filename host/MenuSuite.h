#pragma once
// The suite menu velta-host shows after the login: "Notas Entrada" opens the
// module library's list (Ex_F_NotasEntrada), each other entry opens what the
// suite's other modules open of this one, through the stand-in library of
// those modules (libvelta-modulos.so, loaded at its first use), and "Ponto de
// Venda" starts velta-pdv on the host's database.
//
// The two libraries share the host's session (each adopts it through its
// DBSync) and are called one at a time: each entry runs between the
// library's DBSync and its LibExit.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ui/form.h"
#include "ui/stdctrls.h"

namespace host {

struct EntradaMenu {
    enum class Tipo {
        NotasEntrada,  // the module library's screen entry
        ModulosSuite,  // an entry point of libvelta-modulos.so
        Programa,      // a program started beside the host
    };
    const char* legenda;
    Tipo tipo;
    // The library's entry point (void (void*)); the program's file name.
    const char* alvo;
};

// The menu's entries, in its order.
const std::vector<EntradaMenu>& EntradasMenu();

// Where the menu finds what its entries open.
struct ContextoMenu {
    void* sessao = nullptr;                 // the host's session handle (db::SessionHandle)
    std::function<void()> notasEntrada;     // the module library's DBSync, screen entry and LibExit
    // Writes the session rows a DBSync reads (and consumes) in place of any
    // left: called before every entry that runs a library.
    std::function<void()> gravaSessao;
    std::filesystem::path modulosSuite;     // libvelta-modulos.so
    std::filesystem::path pastaProgramas;   // where velta-pdv is
    std::filesystem::path banco;            // the host's database file
    std::string usuario;                    // the host's user
};

class MenuSuite {
public:
    explicit MenuSuite(ContextoMenu contexto);
    ~MenuSuite();
    MenuSuite(const MenuSuite&) = delete;
    MenuSuite& operator=(const MenuSuite&) = delete;

    // Shows the menu modally until the user leaves it ("Sair" or closing it).
    void roda();
    // What a press of the entry's button does. A failure shows its message
    // (a silent abort shows nothing); the menu stays.
    void escolhe(const EntradaMenu& entrada);

private:
    void chamaModulosSuite(const std::string& exportacao);
    void iniciaPrograma(const std::string& programa);
    ContextoMenu contexto_;
    void* modulos_ = nullptr;
};

// The menu screen ("F_MenuSuite"): one button per entry, named "btn" and the
// entry's position, and "Sair".
class TF_MenuSuite : public ui::Form {
    VELTA_UI_CLASS("TF_MenuSuite", ui::Form)
public:
    TF_MenuSuite(ui::Component* dono, MenuSuite& menu);
    // The button of the entry with this caption; nullptr when there is none.
    ui::Button* botao(const std::string& legenda) const;
    ui::Button* btnSair = nullptr;

private:
    std::vector<ui::Button*> botoes_;
};

} // namespace host
