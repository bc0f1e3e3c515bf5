#pragma once
// What both number-range voiding screens share: the refusal test and the
// acceptance reader of the gateway's replies, the entry checks and the
// server's year.
#include <string>

namespace db { class DataSet; class DataSource; }
namespace ui { class Component; class Label; class WinControl; }
namespace ui::data { class DBEdit; }
class TF_DetailGrid5;

namespace inutilizacao {

// A refusal: "EXCEPTION" (this exact case), "REJEICAO" or "Rejeição" in any
// letter case, or no "|102|" at all.
bool ehRecusa(const std::string& retorno);
// The text of a refusal: the reply after its second comma (with fewer commas,
// less is removed).
std::string textoRecusa(const std::string& retorno);
// Raises core::Exception with textoRecusa when the reply is a refusal.
void validaException(const std::string& retorno);

// An accepted reply: the protocol and the answer text shown to the user.
struct Aceite {
    std::string protocolo;
    std::string texto;
};
// Trimmed, "|" and ";" read as blanks; the protocol is the first word; the
// NF-e screen drops the rest up to and including its first comma, the CT-e
// screen the next word.
Aceite leAceite(const std::string& retorno, bool cte);

// Characters (not bytes) of a UTF-8 text.
std::size_t caracteres(const std::string& texto);

// Checks the range and motive of an entry row (series, numbers) and the
// motive typed, showing the first failure's message; answers whether all
// passed. With `exigeEmitente` an empty ID_ENTIDADE_EMIT fails after the
// series.
bool validaEntrada(const db::DataSet& entrada, const std::string& motivo, bool exigeEmitente);

// The server's two-digit year as a number ("5" in 2005).
std::string anoServidor();

// The text of a field of the current row ("" when Null).
std::string textoCampo(const db::DataSet& d, const char* campo);

// The tool bar of both screens: no "Novo", the save button named for voiding.
void PreparaBarra(TF_DetailGrid5& tela);
// A label of the entry panel, 90 wide.
ui::Label* Rotulo(ui::Component* dono, ui::WinControl* pai, const std::string& nome, const std::string& texto,
                  int x, int y);
// A bound edit of the entry panel at (x, y), its label made apart.
ui::data::DBEdit* Campo(ui::Component* dono, ui::WinControl* pai, db::DataSource* fonte, const std::string& nome,
                        const std::string& campo, int x, int y, int largura);

} // namespace inutilizacao
