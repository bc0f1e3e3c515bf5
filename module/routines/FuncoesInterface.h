#pragma once
// Unit Funcoes, control, file, shell and text half: switching a screen's input
// controls between editable and read-only, bringing a control into view,
// exporting a toolkit grid to a spreadsheet, joining PDF files, opening and
// printing files with the desktop's programs, the workstation's name and
// folders, small text routines and the module's reversible text scrambler.
//
// File and desktop routines answer false or an empty text instead of raising,
// except ExportaGridExcel (unsupported extension) and JuntaPDFs (a merge that
// fails). Programs are always started with an argument list, never through a
// shell.
#include <string>
#include <string_view>
#include <vector>

#include "core/variant.h"
#include "ui/control.h"
#include "ui/strings.h"

namespace ui::data {
class DBEdit;
class Grid;
}

namespace Funcoes {

// ---- Controls ----------------------------------------------------------------

// Walks the controls of the container in order (containers first, recursively):
// single-line and data-aware edits become read-only when !habilitar; other text
// edits, buttons, speed buttons, radio groups, check boxes, date edits, lookup
// combos and toolkit grids are enabled exactly when habilitar.
void HabilitaControles(ui::WinControl* recipiente, bool habilitar);
// The editing switch of the detail screens: a container of more than one
// control is walked recursively; edits, date edits, lookup and data combos and
// calculator edits go to HabilitaCampo; buttons, radio groups and check boxes
// are enabled exactly when habilitar = 1; the toolkit's data-aware radio group
// becomes read-only exactly when habilitar = 0.
void HabilitaEdicao(ui::WinControl* recipiente, int habilitar);
// One field, by its exact class (descendants are left alone): non-zero makes
// it enabled, writable, in the tab order and white; zero makes it read-only,
// out of the tab order (memos stay in it) and clMenu.
void HabilitaCampo(ui::Control* controle, int habilitar);
void HabilitaCampoControle(ui::Control* controle, bool habilitar);
// The deferral field of a tax situation: with modo -1 the mode is read from
// Velta_fis.Situacao_Tributaria (`diferimento`); mode 1 enables the field,
// any other disables it, sets its field to 0 and paints it clMenu. A tax
// situation that does not exist raises core::ConvertError.
void HabilitaDiferimento(const std::string& codigo_situacao, ui::data::DBEdit* campo, int modo);
// Shows every page on the way from the screen to the control and focuses it.
void FocaControle(ui::WinControl* controle);

// ---- Files, grid export and PDF --------------------------------------------------

// The save dialog of the grid export. Empty when cancelled, or when the file
// exists and the user does not want it replaced.
void EscolheArquivoExportacao(std::string& arquivo);
// Exports the grid's rows to the chosen XLSX file. Any other extension (the old
// ".XLS" format included) raises "Extensão de arquivo não suportada!". Without
// a grid it says so ("Nenhum grid para exportar.") and asks for no file.
void ExportaGridExcel(ui::data::Grid* grade);

// Joins the PDF files, in list order, into the user's private temporary
// folder (io::privateTempFolder) under `nome` with the moment's time stamp
// before its extension ("Merge.pdf" gives "Merge" + ddmmyyyyhhnnss + ".pdf";
// folder parts removed and the characters NomeArquivoValido replaces
// replaced), owner-only, and puts that path into `saida`. A failing merge raises and leaves
// `saida` as it was; so does an empty list, which has nothing to join.
void JuntaPDFs(const std::vector<std::string>& arquivos, const std::string& nome, std::string& saida);
void JuntaPDFs(const ui::Strings& arquivos, const std::string& nome, std::string& saida);
std::string JuntaPDFs(const ui::Strings& arquivos, const std::string& nome);

// Folders: the system's programs, a special folder by its number (see
// io/files.h; "" when unknown) and the shared application data.
void DiretorioSistema(std::string& pasta);
void PastaEspecial(int csidl, std::string& pasta);
void PastaDadosComuns(std::string& pasta);

// An existing regular file handed to the desktop's opener / print spooler.
// False when there is no such file or the program cannot be started.
bool AbreArquivo(const std::string& arquivo);
bool ImprimeArquivo(const std::string& arquivo);

// ---- Texts and values -------------------------------------------------------------

// The remote-desktop client's name ("ClientName") when it is usable, else the
// computer's name; in capitals.
void NomeEstacao(std::string& nome);
std::string NomeEstacao();
// Each of " * / : < > ? \ | becomes "-".
void NomeArquivoValido(std::string_view texto, std::string& resultado);
std::string NomeArquivoValido(std::string_view texto);
// Every occurrence of antigo, from the left, replaced by novo (replaced text is
// not searched again); an empty antigo changes nothing.
void SubstituiTexto(std::string_view texto, std::string_view antigo, std::string_view novo, std::string& resultado);
std::string SubstituiTexto(std::string_view texto, std::string_view antigo, std::string_view novo);
// The lines trimmed, each followed by one blank, the whole trimmed.
void UneLinhas(std::string_view texto, std::string& resultado);
std::string UneLinhas(std::string_view texto);
// Line breaks removed (not replaced), then split at every character of
// delimitadores; empty parts stay; an empty text gives no part.
void SeparaTexto(std::string_view texto, std::string_view delimitadores, std::vector<std::string>& partes);
// "Janeiro" .. "Dezembro"; "" for any other number.
void NomeMes(int mes, std::string& nome);
std::string NomeMes(int mes);
core::Variant IIf(const core::Variant& condicao, const core::Variant& seVerdadeiro, const core::Variant& seFalso);

// The reversible scrambler of short texts. Modo "E" scrambles (a random first
// byte, then one byte per UTF-16 code unit, as lower-case hexadecimal pairs),
// "D" unscrambles; any other modo gives "". The working key is chave followed
// by the installation's fixed key text. Texts whose codes lie between 1 and 254
// come back unchanged. "D" of a text shorter than three characters, of odd
// length or holding a character that is not a hexadecimal digit raises
// core::ConvertError.
void CriptografaTexto(std::string_view modo, std::string_view texto, std::string_view chave,
                      std::string& resultado);
// The fixed key text: the environment variable VELTA_CHAVE_TEXTO when set,
// else the default of the installation (47 characters). Everything that
// scrambles and compares keys must run with the same value.
std::string ChaveFixaCriptografia();
// Replaces the fixed key text for this process (empty: back to the setting).
void DefineChaveFixaCriptografia(const std::string& chave);

} // namespace Funcoes
