#pragma once
// The rights of the database user on the program the session is in, and the
// program context of the session that those rights answer for. Every list and
// detail screen reads them when it shows.
#include <string>

namespace ui {
class Component;
}

// The rights of the database user on the program the session is in (true
// means denied), read with the module's rights query on "Data_Base".
struct DireitosTela {
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
};
// The rights query as every screen that reads rights runs it.
extern const char* const SQL_Direitos;
// Runs the rights query on a query of its own (freed at once, also on failure).
DireitosTela LeDireitos();

// The program context of the database session: the screen being shown, for
// which the rights functions answer.
std::string ProgramaAtual();
void DefinePrograma(const std::string& programa);
// The name a screen is recorded under: its component name, else its class name.
std::string NomePrograma(const ui::Component& tela);

// Reads the rights into a screen's NO_Insert, NO_Update and NO_Delete.
template <class Tela>
void AplicaDireitos(Tela& t) {
    const DireitosTela d = LeDireitos();
    t.NO_Insert = d.NO_Insert;
    t.NO_Update = d.NO_Update;
    t.NO_Delete = d.NO_Delete;
}

// The program context a list screen puts in place while it shows, and the one
// it found there to put back when it hides.
class ContextoPrograma {
public:
    // Keeps the context in place (the first time since the last restore) and
    // makes the screen's name the session's program.
    void registra(const ui::Component& tela);
    // Puts the kept context back; a failure leaves it to the next screen shown.
    void restaura();

private:
    std::string anterior_;
    bool registrado_ = false;
};
