/*
 * Switches a screen's input controls between editing and reading, and gathers the grid export, PDF
 * joining, workstation name and text helpers around it. HabilitaEdicao decides by inherited class
 * which controls concern it and leaves the fields to HabilitaCampo, which decides again by exact
 * class; HabilitaControles walks the same tree but sets the controls itself. Where a text routine
 * has two forms, the one returning a value calls the one with the output parameter. The key text
 * and the scrambler's random generator are the only state kept between calls, each under its own
 * mutex. CriptografaTexto reads the key text anew on each call, so both directions must run with
 * the same one.
 */
#include "routines/FuncoesInterface.h"

#include <cctype>
#include <mutex>
#include <random>

#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "io/files.h"
#include "io/pdf.h"
#include "io/process.h"
#include "routines/Funcoes.h"
#include "ui/comctrls.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/gridexport.h"
#include "ui/data/gridview.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/graphics.h"
#include "ui/stdctrls.h"

namespace Funcoes {

namespace {

// ---- class tests ----------------------------------------------------------------

bool eh(const ui::Control* c, const char* classe) { return c->inheritsFrom(classe); }
// Unlike eh, this refuses descendants, so a screen's own subclass of "TEdit" does not match.
bool exato(const ui::Control* c, const char* classe) { return c->classNameIs(classe); }

// The grid toolkit's editors are no descendants of the window library's edits.
bool doToolkit(const ui::Control* c) {
    // Decided by the name alone: "Tcx" in either case plus at least one more character, so
    // "TcxDateEdit" matches and "TDateEdit" does not.
    const std::string n = c->className();
    return n.size() > 3 && (n[0] == 'T' || n[0] == 't') && (n[1] == 'c' || n[1] == 'C') &&
           (n[2] == 'x' || n[2] == 'X');
}

bool ehAlgum(const ui::Control* c, std::initializer_list<const char*> classes) {
    for (const char* k : classes)
        if (eh(c, k)) return true;
    return false;
}

bool ehExatoAlgum(const ui::Control* c, std::initializer_list<const char*> classes) {
    for (const char* k : classes)
        if (exato(c, k)) return true;
    return false;
}

// ReadOnly of whichever kind of control has one.
void somenteLeitura(ui::Control* c, bool v) {
    // The first cast that fits wins, and a control of none of these kinds is left as it is without
    // any error.
    if (auto* e = dynamic_cast<ui::CustomEdit*>(c)) e->setReadOnly(v);
    else if (auto* l = dynamic_cast<ui::data::DBLookupComboBox*>(c)) l->setReadOnly(v);
    else if (auto* cb = dynamic_cast<ui::data::DBComboBox*>(c)) cb->setReadOnly(v);
    else if (auto* r = dynamic_cast<ui::data::DBRadioGroup*>(c)) r->setReadOnly(v);
    else if (auto* k = dynamic_cast<ui::data::DBCheckBox*>(c)) k->setReadOnly(v);
}

void paradaTab(ui::Control* c, bool v) {
    // Only windowed controls have a tab stop; others, such as speed buttons, are passed over.
    if (auto* w = dynamic_cast<ui::WinControl*>(c)) w->setTabStop(v);
}

std::vector<ui::Control*> filhos(ui::WinControl* recipiente) {
    // A null container yields an empty list, so both walkers accept null and do nothing.
    return recipiente ? recipiente->controls() : std::vector<ui::Control*>{};
}

// ---- scrambler key ------------------------------------------------------------------

constexpr const char* kChavePadrao = "VeltaSistemasCorporativos/ChaveFixa.Textos-2024";

std::mutex& chaveMutex() {
    // Created on first use, so the key can be read or set even while other static objects are
    // still being constructed.
    static std::mutex m;
    return m;
}
// Hold chaveMutex for every access to this text; an empty value means that no key was set in this
// process.
std::string& chaveDefinida() {
    static std::string c;
    return c;
}

int valorHex(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Needs i + 1 to lie inside the text, which the caller ensures by checking the length first. "4f"
// gives 4 * 16 + 15 = 79; a pair with a foreign character raises an error that quotes the pair.
int parHex(const std::u16string& s, std::size_t i) {
    int a = valorHex(s[i]), b = valorHex(s[i + 1]);
    if (a < 0 || b < 0)
        throw core::ConvertError("'" + core::toUtf8(s.substr(i, 2)) + "' não é um valor inteiro válido");
    return a * 16 + b;
}

// Writes the low eight bits only, always as two digits: 79 becomes "4f" and 5 becomes "05". The
// fixed width is what lets the reader step through the text in pairs.
void escreveHex(std::string& out, int v) {
    static const char* digitos = "0123456789abcdef";
    out += digitos[(v >> 4) & 0xF];
    out += digitos[v & 0xF];
}

} // namespace

// ---- Controls ----------------------------------------------------------------------

void HabilitaControles(ui::WinControl* recipiente, bool habilitar) {
    for (ui::Control* c : filhos(recipiente)) {
        auto* w = dynamic_cast<ui::WinControl*>(c);
        // The children are handled first, then the container itself goes through the class tests
        // below, so a toolkit grid with inner controls is switched as well.
        if (w && w->controlCount() > 0) HabilitaControles(w, habilitar);
        const bool toolkit = doToolkit(c);
        // The order matters: "TEdit" and "TDBEdit" also descend from "TCustomEdit", and testing
        // that one first would disable them instead of making them read-only.
        if (!toolkit && eh(c, "TEdit")) somenteLeitura(c, !habilitar);
        else if (eh(c, "TDBEdit")) somenteLeitura(c, !habilitar);
        else if (!toolkit && eh(c, "TCustomEdit")) c->setEnabled(habilitar);
        else if (ehAlgum(c, {"TButton", "TSpeedButton", "TRadioGroup", "TCheckBox", "TDBCheckBox", "TcxRadioGroup",
                             "TcxDBRadioGroup", "TcxDateEdit", "TcxDBDateEdit", "TDateEdit", "TDBDateEdit",
                             "TDBLookupComboBox", "TcxGrid", "TcxDBCheckBox"}))
            c->setEnabled(habilitar);
    }
}

void HabilitaEdicao(ui::WinControl* recipiente, int habilitar) {
    for (ui::Control* c : filhos(recipiente)) {
        auto* w = dynamic_cast<ui::WinControl*>(c);
        const bool toolkit = doToolkit(c);
        // A container that is entered is not switched itself. One with a single child is not
        // entered: it goes through the class tests and its child is left alone.
        if (w && w->controlCount() > 1) HabilitaEdicao(w, habilitar);
        else if (!toolkit && ehAlgum(c, {"TEdit", "TDBEdit", "TCustomEdit"})) HabilitaCampo(c, habilitar);
        else if (eh(c, "TcxDBRadioGroup")) somenteLeitura(c, habilitar == 0);
        else if (ehAlgum(c, {"TButton", "TSpeedButton", "TCheckBox", "TDBCheckBox", "TcxRadioGroup"}) ||
                 (!toolkit && eh(c, "TRadioGroup")))
            c->setEnabled(habilitar == 1);
        else if (ehAlgum(c, {"TcxDateEdit", "TcxDBDateEdit", "TDBLookupComboBox", "TcxDBCalcEdit", "TDBComboBox"}))
            HabilitaCampo(c, habilitar);
    }
}

void HabilitaCampo(ui::Control* controle, int habilitar) {
    if (!controle) return;
    if (!ehExatoAlgum(controle, {"TEdit", "TDBEdit", "TMemo", "TDBMemo", "TcxDateEdit", "TcxDBDateEdit",
                                 "TDBLookupComboBox", "TDBDateEdit", "TcxDBCalcEdit", "TDBComboBox", "TcxDBMemo"}))
        return;
    // The toolkit memo keeps whatever enabled state it has; only its read-only flag, tab stop and
    // colour are touched.
    const bool memoToolkit = exato(controle, "TcxDBMemo");
    if (habilitar != 0) {
        if (!memoToolkit) controle->setEnabled(true);
        somenteLeitura(controle, false);
        paradaTab(controle, true);
        controle->setColor(ui::clWhite);
    } else {
        // The field is not disabled here, only locked. The exception for memos below covers the
        // two window library classes; "TcxDBMemo" does leave the tab order.
        somenteLeitura(controle, true);
        if (!exato(controle, "TMemo") && !exato(controle, "TDBMemo")) paradaTab(controle, false);
        controle->setColor(ui::clMenu);
    }
}

void HabilitaCampoControle(ui::Control* controle, bool habilitar) { HabilitaCampo(controle, habilitar ? 1 : 0); }

void HabilitaDiferimento(const std::string& codigo_situacao, ui::data::DBEdit* campo, int modo) {
    if (!campo) return;
    // With an empty code the mode stays -1 and so ends in the disabling branch, without a query.
    if (modo == -1 && !codigo_situacao.empty())
        modo = BuscaCampo("Velta_fis.Situacao_Tributaria", "diferimento", "codigo_situacao_tributaria", "",
                          core::Variant(codigo_situacao))
                   .toInt();
    if (modo == 1) {
        campo->setEnabled(true);
        campo->setColor(ui::clWhite);
    } else {
        campo->setEnabled(false);
        if (db::Field* f = campo->field()) {
            // The dataset must be in edit state before a field can be written. The zero stays in
            // the edited row, and posting it is left to the caller.
            if (!f->dataSet().isEditing()) campo->dataLink().edit();
            f->setValue(0);
        }
        campo->setColor(ui::clMenu);
    }
}

void FocaControle(ui::WinControl* controle) {
    std::vector<ui::WinControl*> caminho;
    // Collects the control and its parents from the inside out, stopping before the form. A null
    // control gives an empty path and nothing happens.
    for (ui::WinControl* c = controle; c && !dynamic_cast<ui::Form*>(c); c = c->parent()) caminho.push_back(c);
    // Walked from the outermost container inwards, because a control on a hidden page cannot take
    // the focus: each page has to be shown before what lies on it. The control asked for comes
    // last and so ends up with the focus.
    for (auto it = caminho.rbegin(); it != caminho.rend(); ++it) {
        ui::WinControl* c = *it;
        if (auto* pagina = dynamic_cast<ui::TabSheet*>(c))
            if (ui::PageControl* pc = pagina->pageControl()) pc->setActivePage(pagina);
        if (c->canFocus()) c->setFocus();
    }
}

// ---- Files and PDF ---------------------------------------------------------------------

void EscolheArquivoExportacao(std::string& arquivo) {
    ui::SaveDialog dialogo;
    dialogo.title = "Exportar dados do grid";
    dialogo.filter = "Excel XLSX (*.xlsx)|*.XLSX";
    dialogo.defaultExt = "xlsx";
    // Cleared before the dialog opens, so that both early returns report "no file" even if the
    // caller passed in an old name.
    arquivo.clear();
    if (!dialogo.execute()) return;
    if (io::exists(dialogo.fileName) &&
        ui::messageDlg("Arquivo já existe. Deseja substituí-lo?", ui::MsgDlgType::Confirmation, ui::mbYesNo) !=
            ui::mrYes)
        return;
    arquivo = dialogo.fileName;
}

void ExportaGridExcel(ui::data::Grid* grade) {
    if (!grade) {
        // Nothing to write: the user is told so instead of a finished export.
        ui::messageDlg("Nenhum grid para exportar.", ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        return;
    }
    std::string arquivo;
    EscolheArquivoExportacao(arquivo);
    if (arquivo.empty()) return;
    // Compared in capitals, so "dados.xlsx" and "dados.XLSX" are both accepted.
    const std::string extensao = core::upper(io::extractFileExt(arquivo));
    // Only the XLSX format has a writer here; the old ".XLS" format is refused too.
    if (extensao != ".XLSX") throw core::Exception("Extensão de arquivo não suportada!");
    ui::data::exportGridToXlsx(*grade, arquivo);
    // Reached only when the export did not raise, so an error never ends in this message.
    ui::messageDlg("Exportação do grid concluída.", ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
}

void JuntaPDFs(const std::vector<std::string>& arquivos, const std::string& nome, std::string& saida) {
    // The folder part is removed before the forbidden characters are replaced; the other way
    // round, the separators would turn into "-" and the folder names would stay in the file name.
    // Names of dots alone pass both steps, hence the test that follows.
    const std::string base = NomeArquivoValido(io::extractFileName(nome));
    if (core::trim(base).empty() || base == "." || base == "..")
        throw core::Exception("Nome de arquivo inválido para o PDF: \"" + nome + "\"");
    // No file would be written: that is a failure of the join, not a path.
    if (arquivos.empty()) throw core::Exception("Nenhum arquivo PDF para juntar em " + base + ".");
    // The user's own folder, and a name of this moment ("Merge" + ddmmyyyyhhnnss
    // + ".pdf"), so that no other user reads the slips and no earlier file open
    // in a viewer is taken for this one.
    const std::string pasta = io::privateTempFolder();
    if (pasta.empty()) throw core::Exception("Não foi possível preparar a pasta temporária do usuário.");
    const std::string extensao = io::extractFileExt(base);
    const std::string raiz = base.substr(0, base.size() - extensao.size());
    // The folder is put in front without a separator, so io::privateTempFolder has to supply it
    // with one at its end.
    const std::string caminho =
        pasta + raiz + core::formatDateTime("ddmmyyyyhhnnss", core::Clock::now()) + extensao;
    io::mergePdfs(arquivos, caminho);
    // Assigned after the merge on purpose: an exception from it skips this line, and the caller
    // never receives the path of a file that was not completed.
    saida = caminho;
}

void JuntaPDFs(const ui::Strings& arquivos, const std::string& nome, std::string& saida) {
    JuntaPDFs(arquivos.items(), nome, saida);
}

std::string JuntaPDFs(const ui::Strings& arquivos, const std::string& nome) {
    std::string saida;
    JuntaPDFs(arquivos.items(), nome, saida);
    return saida;
}

void DiretorioSistema(std::string& pasta) { pasta = io::systemFolder(); }
void PastaEspecial(int csidl, std::string& pasta) { pasta = io::specialFolder(csidl); }
void PastaDadosComuns(std::string& pasta) { pasta = io::commonDataFolder(); }

bool AbreArquivo(const std::string& arquivo) { return io::openDocument(arquivo); }
bool ImprimeArquivo(const std::string& arquivo) { return io::printDocument(arquivo); }

// ---- Texts ------------------------------------------------------------------------------

void NomeEstacao(std::string& nome) {
    const std::string cliente = io::environment("ClientName");
    const std::string limpo = core::trim(cliente);
    // The name is unusable when blank, when it is one of the two fixed texts in exactly this
    // spelling, when shorter than four UTF-16 units or when it holds "?" or "ÿ". "PC1" therefore
    // falls back to the computer's name, while "PC01" is used.
    const bool usaComputador = limpo.empty() || limpo == "Console" || limpo == "MS Sans Serif" ||
                               core::utf16Length(limpo) < 4 || limpo.find('?') != std::string::npos ||
                               limpo.find("ÿ") != std::string::npos;
    if (usaComputador) {
        // The computer's name as the platform hands it (at most 15 characters).
        nome = core::upper(core::copyUtf16(io::computerName(), 1, 15));
    } else {
        nome = core::upper(cliente);
    }
}

std::string NomeEstacao() {
    std::string n;
    NomeEstacao(n);
    return n;
}

void NomeArquivoValido(std::string_view texto, std::string& resultado) {
    std::string r(texto);
    // Working byte by byte is correct for UTF-8, because the replaced characters are ASCII and
    // never occur inside a longer sequence. The length stays the same; dots and blanks are kept.
    for (char& c : r)
        switch (c) {
            case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
                c = '-';
                break;
            default:
                break;
        }
    resultado = std::move(r);
}

std::string NomeArquivoValido(std::string_view texto) {
    std::string r;
    NomeArquivoValido(texto, r);
    return r;
}

void SubstituiTexto(std::string_view texto, std::string_view antigo, std::string_view novo, std::string& resultado) {
    // An empty search text is found at every position without moving forward, so the loop below
    // would never end.
    if (antigo.empty()) {
        resultado = std::string(texto);
        return;
    }
    std::string r;
    r.reserve(texto.size());
    std::size_t pos = 0;
    while (true) {
        std::size_t achou = texto.find(antigo, pos);
        if (achou == std::string_view::npos) break;
        r.append(texto.substr(pos, achou - pos));
        r.append(novo);
        // Continues behind the match and not inside the inserted text, so novo may contain antigo.
        // Replacing "aa" by "b" in "aaa" gives "ba".
        pos = achou + antigo.size();
    }
    r.append(texto.substr(pos));
    resultado = std::move(r);
}

std::string SubstituiTexto(std::string_view texto, std::string_view antigo, std::string_view novo) {
    std::string r;
    SubstituiTexto(texto, antigo, novo, r);
    return r;
}

void UneLinhas(std::string_view texto, std::string& resultado) { resultado = core::joinLines(texto); }

std::string UneLinhas(std::string_view texto) {
    std::string r;
    UneLinhas(texto, r);
    return r;
}

// Works on UTF-16 units so that an accented delimiter counts as one character and not as two
// bytes. "a;b;;c" split at ";" gives "a", "b", "" and "c".
void SeparaTexto(std::string_view texto, std::string_view delimitadores, std::vector<std::string>& partes) {
    partes.clear();
    std::u16string t = core::toUtf16(texto);
    std::u16string limpo;
    limpo.reserve(t.size());
    for (char16_t c : t)
        if (c != u'\r' && c != u'\n') limpo += c;
    // Tested after the line breaks are gone, so a text made only of line breaks gives no part
    // either.
    if (limpo.empty()) return;
    const std::u16string d = core::toUtf16(delimitadores);
    std::u16string parte;
    for (char16_t c : limpo) {
        if (d.find(c) != std::u16string::npos) {
            partes.push_back(core::toUtf8(parte));
            parte.clear();
        } else {
            parte += c;
        }
    }
    // The last part has no delimiter behind it and is added here, even when empty: "a;" gives "a"
    // and "".
    partes.push_back(core::toUtf8(parte));
}

void NomeMes(int mes, std::string& nome) {
    static const char* const meses[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                        "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
    // The range is checked before the table is indexed from 0: month 3 reads entry 2, "Março".
    nome = (mes >= 1 && mes <= 12) ? meses[mes - 1] : "";
}

std::string NomeMes(int mes) {
    std::string n;
    NomeMes(mes, n);
    return n;
}

// Being a function, it has both values computed by the caller before the choice, so neither may
// depend on the condition to be valid.
core::Variant IIf(const core::Variant& condicao, const core::Variant& seVerdadeiro, const core::Variant& seFalso) {
    return condicao.toBool() ? seVerdadeiro : seFalso;
}

// ---- Scrambler -------------------------------------------------------------------------

std::string ChaveFixaCriptografia() {
    {
        // A key set in the process comes before the environment, and the environment before the
        // default. The copy for the caller is made while the lock is held.
        std::lock_guard<std::mutex> lock(chaveMutex());
        if (!chaveDefinida().empty()) return chaveDefinida();
    }
    std::string doAmbiente = io::environment("VELTA_CHAVE_TEXTO");
    return doAmbiente.empty() ? std::string(kChavePadrao) : doAmbiente;
}

void DefineChaveFixaCriptografia(const std::string& chave) {
    std::lock_guard<std::mutex> lock(chaveMutex());
    // Takes effect from the next call of CriptografaTexto; texts scrambled under another key no
    // longer come back as they were.
    chaveDefinida() = chave;
}

// Each character is added to the previous output byte modulo 255 and XORed with the next key byte,
// so each pair depends on those before it. With chave "A" (65), start byte 10 and text "B" (66):
// (10 + 66) % 255 = 76, 76 ^ 65 = 13, giving "0a0d". Back again, 13 ^ 65 = 76 and 76 - 10 = 66.
void CriptografaTexto(std::string_view modo, std::string_view texto, std::string_view chave,
                      std::string& resultado) {
    const std::u16string k = core::toUtf16(std::string(chave) + ChaveFixaCriptografia());
    // Never 0, because ChaveFixaCriptografia falls back to a default that is not empty; the modulo
    // below relies on this.
    const std::size_t L = k.size();
    std::size_t p = 0;
    auto proxima = [&]() -> int {
        // p counts from 1 to L and starts again: with L = 3 it runs 1, 2, 3, 1. Both modes must
        // draw exactly one key byte per character and none for the start byte, or they fall out of
        // step.
        p = p % L + 1;
        return static_cast<int>(k[p - 1]) & 0xFF;
    };
    if (modo == "E") {
        static std::mt19937 gerador{std::random_device{}()};
        static std::mutex m;
        int s;
        {
            // The generator is shared by all threads and is not made for simultaneous use. Its
            // random start byte makes equal texts scramble differently, so compare them
            // unscrambled.
            std::lock_guard<std::mutex> lock(m);
            s = static_cast<int>(std::uniform_int_distribution<int>(0, 255)(gerador));
        }
        std::string r;
        escreveHex(r, s);
        for (char16_t c : core::toUtf16(texto)) {
            // The remainder is at most 254 and the key byte at most 255, so the result always fits
            // one hexadecimal pair.
            s = ((s + static_cast<int>(c)) % 255) ^ proxima();
            escreveHex(r, s);
        }
        resultado = std::move(r);
    } else if (modo == "D") {
        const std::u16string t = core::toUtf16(texto);
        // Asks for more than the start byte, so the two digits that "E" gives for an empty text
        // are refused here.
        if (t.size() < 3) throw core::ConvertError("Texto criptografado inválido");
        // With an even length, parHex always finds both digits of a pair.
        if (t.size() % 2 != 0) throw core::ConvertError("Texto criptografado inválido");
        int s = parHex(t, 0);
        std::u16string r;
        for (std::size_t i = 2; i + 1 < t.size(); i += 2) {
            const int d = parHex(t, i);
            const int v = d ^ proxima();
            // Undoes the modulo: when the sum wrapped, v is not above s and 255 is added back.
            // Start 200 and code 66 gave 266 % 255 = 11, and 11 - 200 + 255 = 66.
            const int codigo = s < v ? v - s : v - s + 255;
            r += static_cast<char16_t>(codigo & 0xFFFF);
            // The next step needs the scrambled byte as read, not v, because "E" also carries the
            // value after the XOR.
            s = d;
        }
        // Stored only after the last pair was read, so a ConvertError leaves resultado unchanged.
        resultado = core::toUtf8(r);
    } else {
        resultado.clear();
    }
}

} // namespace Funcoes
