/*
 * Prints the transit guide or sanitary certificate of one outgoing note, or shows it as a text
 * preview. The screen collects the seal, series and transport data. On a click it runs the note's
 * query, sizes the page for the configured routine name and calls the routine registered under
 * that name. The routine draws on the form's shared page, and the totals methods add the closing
 * block from a snapshot of screen, query and parameters. Texts are only recorded with line and
 * column until the end, when the page is turned into a plain grid for the preview or an ESC/P
 * stream for the printer.
 */
#include "U_Rel_Nota_Avulsa_Certificado_Inspecao.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Construcao.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "edoc/U_eDoc.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "io/files.h"
#include "io/office.h"
#include "routines/Funcoes.h"
#include "routines/FuncoesInterface.h"
#include "ui/dialogs.h"

namespace certificado {

// ---- The page ------------------------------------------------------------------------------

void PaginaTexto::escreve(int linha, int coluna, const std::string& texto, bool comprimido) {
    // Only records the text; nothing is clipped or placed here. grade() and escp() each apply
    // their own placement rules later, so the order of calls matters just where texts share a
    // position.
    textos_.push_back({linha, coluna, texto, comprimido});
}

// Builds the page as a matrix of UTF-16 units, so an accented letter takes one cell and not the
// two bytes it has in UTF-8. Texts are laid down in the order they were written, and a later one
// overwrites the cells of an earlier one.
std::vector<std::string> PaginaTexto::grade() const {
    // A negative size is raised to 0 before the cast, as it would otherwise become a huge unsigned
    // count.
    std::vector<std::u16string> g(static_cast<std::size_t>(std::max(0, linhas)),
                                  std::u16string(static_cast<std::size_t>(std::max(0, colunas)), u' '));
    for (const Texto& t : textos_) {
        // Lines and columns count from 1. A text that starts outside the lines or left of column 1
        // is dropped whole, which also keeps the index below in range.
        if (t.linha < 1 || t.linha > linhas || t.coluna < 1) continue;
        const std::u16string u = core::toUtf16(t.texto);
        for (std::size_t i = 0; i < u.size(); ++i) {
            const std::size_t c = static_cast<std::size_t>(t.coluna - 1) + i;
            // The right edge cuts the text. On 136 columns, ten characters at column 130 start at
            // index 129; seven fit in 129 to 135 and the rest is left out.
            if (c >= g[static_cast<std::size_t>(t.linha - 1)].size()) break;
            g[static_cast<std::size_t>(t.linha - 1)][c] = u[i];
        }
    }
    std::vector<std::string> r;
    for (const auto& l : g) r.push_back(core::toUtf8(l));
    return r;
}

// Gives the grid as text, without the blanks at the end of each row. Empty rows keep their line
// break, so a row of the preview has the same number as the line on the page.
std::string PaginaTexto::previa() const {
    std::string r;
    for (std::string l : grade()) {
        while (!l.empty() && l.back() == ' ') l.pop_back();
        r += l + "\n";
    }
    return r;
}

namespace {

// Kept apart from the letters that follow it: written in one literal, "\x1b" and "0" would be read
// as a single, longer hex escape.
const std::string kEsc = "\x1b";

// The pitch of the compressed font, and of the normal one (10 characters per inch).
std::string passo(int cpi) {
    switch (cpi) {
    // Every case sets both the base pitch (ESC M for 12, ESC P for 10 characters per inch) and the
    // condensed mode (0x0F on, 0x12 off), so nothing carries over from the text before. 17 is
    // condensed 10 and 20 is condensed 12; any other value falls back to plain 10.
    case 12: return kEsc + "M" + "\x12";
    case 17: return kEsc + "P" + "\x0f";
    case 20: return kEsc + "M" + "\x0f";
    default: return kEsc + "P" + "\x12";
    }
}

} // namespace

// Turns the texts into an ESC/P stream: printer reset, line spacing, the lines from top to bottom,
// then a form feed. Unlike grade() it does not cut at the right edge, so a routine has to keep its
// texts within the width itself.
std::string PaginaTexto::escp() const {
    std::string r = kEsc + "@";
    // ESC 0 sets 8 lines per inch and ESC 2 sets 6; any value other than 8 gives 6.
    r += linhasPorPolegada == 8 ? kEsc + "0" : kEsc + "2";
    std::vector<Texto> ordenados = textos_;
    // A printer line is sent from left to right, while routines write in any order, so a copy is
    // sorted by line and column. The stable sort leaves texts at the same position in the order
    // they were written.
    std::stable_sort(ordenados.begin(), ordenados.end(), [](const Texto& a, const Texto& b) {
        return a.linha != b.linha ? a.linha < b.linha : a.coluna < b.coluna;
    });
    // One index walks the sorted list across all lines and never goes back.
    std::size_t i = 0;
    for (int linha = 1; linha <= linhas; ++linha) {
        int coluna = 1;
        // Passes over texts with a line below 1, which sort first; left in place, they would hold
        // the index and block all that follow. Texts below the last line are simply never reached.
        for (; i < ordenados.size() && ordenados[i].linha < linha; ++i) {
        }
        for (; i < ordenados.size() && ordenados[i].linha == linha; ++i) {
            const Texto& t = ordenados[i];
            // The pitch goes out before the padding, so the blanks have the width of the text they
            // lead to. Uncompressed texts are fixed at 10 characters per inch whatever the page's
            // pitch.
            r += passo(t.comprimido ? caracteresPorPolegada : 10);
            // Pads from the column reached so far. From column 1, a text at 25 gets 24 blanks; if
            // it has 5 characters the next free column is 30, and a text at 55 then gets 25.
            if (t.coluna > coluna) r += std::string(static_cast<std::size_t>(t.coluna - coluna), ' ');
            const std::string texto = semAcentos(t.texto);
            r += texto;
            // The byte count serves as a column count because semAcentos leaves one byte per
            // character. When a text starts before the column already reached, no blanks are sent
            // and it follows directly, so the count goes on from the greater of the two.
            coluna = std::max(coluna, t.coluna) + static_cast<int>(texto.size());
        }
        r += "\r\n";
    }
    // The form feed ejects the sheet, so the next document starts at the top of a new one.
    r += "\x0c";
    return r;
}

// Puts a blank in place of each line-break character, so the length is kept and a CR LF pair
// becomes two blanks. A break inside a field would otherwise shift the lines of the form.
std::string RemoveChar(const std::string& Line) {
    std::string r = Line;
    for (char& c : r)
        if (c == '\r' || c == '\n') c = ' ';
    return r;
}

// Reduces text to ASCII, one byte for each UTF-16 unit, which escp() relies on to count columns.
// The ordinal signs become a full stop, and a character that is neither ASCII nor in the table
// becomes '?', so the width holds even then.
std::string semAcentos(const std::string& texto) {
    static const std::pair<char16_t, char> mapa[] = {
        {u'á', 'a'}, {u'à', 'a'}, {u'â', 'a'}, {u'ã', 'a'}, {u'ä', 'a'}, {u'é', 'e'}, {u'ê', 'e'}, {u'è', 'e'},
        {u'ë', 'e'}, {u'í', 'i'}, {u'î', 'i'}, {u'ì', 'i'}, {u'ï', 'i'}, {u'ó', 'o'}, {u'ô', 'o'}, {u'õ', 'o'},
        {u'ò', 'o'}, {u'ö', 'o'}, {u'ú', 'u'}, {u'û', 'u'}, {u'ù', 'u'}, {u'ü', 'u'}, {u'ç', 'c'}, {u'ñ', 'n'},
        {u'Á', 'A'}, {u'À', 'A'}, {u'Â', 'A'}, {u'Ã', 'A'}, {u'Ä', 'A'}, {u'É', 'E'}, {u'Ê', 'E'}, {u'È', 'E'},
        {u'Ë', 'E'}, {u'Í', 'I'}, {u'Î', 'I'}, {u'Ì', 'I'}, {u'Ï', 'I'}, {u'Ó', 'O'}, {u'Ô', 'O'}, {u'Õ', 'O'},
        {u'Ò', 'O'}, {u'Ö', 'O'}, {u'Ú', 'U'}, {u'Û', 'U'}, {u'Ù', 'U'}, {u'Ü', 'U'}, {u'Ç', 'C'}, {u'Ñ', 'N'},
        {u'º', '.'}, {u'ª', '.'},
    };
    std::string r;
    for (char16_t c : core::toUtf16(texto)) {
        if (c < 128) {
            r += static_cast<char>(c);
            continue;
        }
        char s = '?';
        for (const auto& [de, para] : mapa)
            if (de == c) s = para;
        r += s;
    }
    return r;
}

// ---- Page set-up --------------------------------------------------------------------------

ConfiguracaoPagina configuracaoPagina(int tipoDocumento, const std::string& rotina,
                                      const std::function<int()>& comestivel) {
    // Each result holds lines, columns, lines per inch and characters per inch, and a 0 tells the
    // caller to leave that page setting alone. Names are compared exactly, including case, and the
    // two document types have separate lists.
    const std::string& n = rotina;
    auto um = [&n](std::initializer_list<const char*> nomes) {
        for (const char* x : nomes)
            if (n == x) return true;
        return false;
    };
    // 0 is the guide, the first item of rgTipoDocumento; any other value is handled as the
    // certificate.
    if (tipoDocumento == 0) {
        if (um({"ex_impressao_guia_transito_murqen_para"})) return {51, 136, 0, 0};
        if (um({"ex_impressao_guia_transito_pendrix", "ex_ImpressaoGuiaTransitoPendrixSinop",
                "ex_impressao_guia_transito_pendrix_iguatemi"}))
            return {57, 155, 8, 20};
        if (um({"ex_impressao_guia_transito_sinop"})) return {44, 136, 6, 20};
        if (um({"ex_impressao_guia_transito_quebrino"})) return {64, 160, 8, 17};
        if (um({"ex_impressao_guia_transito_castelmor"})) return {51, 136, 6, 17};
        if (um({"ex_ImpressaoGuiaTransitoZelkast"})) return {48, 133, 6, 17};
        if (um({"ex_impressao_guia_transito_tor_halden"})) return {64, 133, 8, 17};
        if (um({"ex_impressao_guia_transito_tavelu_cassilandia"})) return {48, 136, 0, 0};
        if (um({"ex_impressao_guia_transito_kml_nord"})) {
            // The product check runs only for layouts that ask for it, since it queries the
            // database and can abort. Without a callback the product counts as not edible and gets
            // the 44-line page.
            const bool c = comestivel && comestivel() != 0;
            return c ? ConfiguracaoPagina{63, 140, 8, 17} : ConfiguracaoPagina{44, 136, 6, 17};
        }
        if (um({"ex_impressao_guia_transito_kdw_provisoes"})) {
            // The answer does not change the size here. The call is made for its effects: the
            // screen's callback stores the result in layout_comestivel and aborts when the note
            // has no products.
            if (comestivel) (void)comestivel();
            return {44, 136, 6, 17};
        }
        // An unknown or empty name still gets a size; it is executaRotina that refuses a name with
        // no routine.
        return {44, 136, 0, 0};
    }
    if (um({"ex_impressao_certificado_sanitario_quelsara", "ex_impressao_certificado_sanitario_murqen_para"}))
        return {51, 0, 0, 0};
    if (um({"ex_impressao_certificado_sanitario_pendrix", "ex_impressao_certificado_sanitario_matupa",
            "ex_impressao_certificado_sanitario_pendrix_iguatemi", "ex_ImpressaoCertificadoSanitarioPendrixSinop",
            "ex_impressao_certificado_sanitario_pendrix_jiparana"}))
        return {57, 155, 8, 20};
    if (um({"ex_impressao_certificado_sanitario_quebrino"})) return {64, 160, 8, 17};
    if (um({"ex_ImpressaoCertificadoSanitarioZelkast"})) return {48, 133, 6, 17};
    if (um({"ex_impressao_certificado_sanitario_tor_halden"})) return {64, 133, 8, 17};
    if (um({"ex_impressao_certificado_sanitario_kml_nord"})) return {44, 136, 6, 17};
    if (um({"ex_impressao_certificado_sanitario_kdw_provisoes"})) return {48, 136, 6, 17};
    return {44, 0, 0, 0};
}

// ---- Totals blocks --------------------------------------------------------------------------

namespace {

// Aligns to the right in n characters, counted in UTF-16 units so that accents do not upset the
// width. A longer text is returned whole and not cut.
std::string direita(const std::string& t, std::size_t n) {
    const std::size_t l = core::utf16Length(t);
    return l >= n ? t : std::string(n - l, ' ') + t;
}
// The fixed width makes figures end at the same column: a 9-character weight gets 6 blanks in
// front to fill 15.
std::string peso(double v) { return direita(core::formatFloat(",0.000", v), 15); }
std::string quantidade(double v) { return direita(core::formatFloat(",0.00", v), 10); }
// Two digits with a leading zero, so 3 copies print as "03".
std::string vias(int v) { return core::formatFloat("00", v); }
std::string dois(int v) { return core::formatFloat("00", v); }
std::string mes(int m) { return Funcoes::NomeMes(m); }
std::string estabelecimento(const DadosTotais& d) { return d.estabelecimentoOrigem + "- S.I.F " + d.sif; }

} // namespace

// Writes the certificate's closing block. Lines are absolute, while columns are offsets from Col,
// so a routine can move the block sideways only. metodoC selects between two sets of columns, and
// dadosEmpresa adds the company's own data. The positions used without metodoC are also matched by
// ImprimeTotaisGuiaTransitoTavelu, so the two have to change together.
void ImprimeTotaisCertificadoSanitario(PaginaTexto& p, int Col, const DadosTotais& d) {
    const bool M = d.metodoC, D = d.dadosEmpresa;
    auto w = [&](int l, int c, const std::string& t, bool comprimido = true) { p.escreve(l, Col + c, t, comprimido); };
    w(23, M ? 24 : 32, d.notas);
    w(23, M ? 44 : 60, d.serie);
    w(23, M ? 66 : 76, peso(d.totalPeso));
    w(23, M ? 87 : 97, quantidade(d.totalQuantidade));
    w(23, M ? 103 : 113, d.graus);
    if (M) {
        w(26, 31, d.pontoEmbarque);
        w(26, 95, d.remetente);
        w(28, 97, d.embarcador);
    }
    if (D) {
        w(26, 37, d.cidadeEmpresa);
        w(26, 103, d.nomeEmpresa);
    }
    w(27, M ? 25 : 33, "TAVELU");
    if (d.diversos)
        w(27, M ? 89 : 103, "DIVERSOS");
    else if (M)
        w(27, 99, d.consignatarioIni);
    else
        w(26, 95, d.consignatarioIni);
    if (D) {
        w(28, 47, "S.I.F. " + d.registroPlanta);
        w(28, 103, d.nomeEmpresa);
        w(29, 39, "Rodoviário - " + d.meioTransporte);
    } else {
        w(29, M ? 28 : 35, d.meioTransporte);
    }
    if (d.diversos)
        w(29, 96, "DIVERSOS");
    else
        w(29, M ? 92 : 96, d.destino);
    w(30, M ? 38 : 47, d.horaLacre);
    w(30, M ? 89 : 100, d.numeroLacre);
    w(31, M ? 79 : 87, vias(d.vias));
    // The date goes out in the normal pitch, as day, month name and year in separate fields, to
    // fall into the gaps of a preprinted form.
    w(34, M ? 87 : 94, dois(d.dia), false);
    w(34, M ? 97 : 106, mes(d.mes), false);
    w(34, M ? 122 : 135, core::formatFloat("0000", d.ano), false);
}

// A layout with one set of columns: metodoC plays no part, and the weight and quantity totals are
// not written in this block.
void ImprimeTotaisCertificadoSanitarioQuebrino(PaginaTexto& p, int Col, const DadosTotais& d) {
    auto w = [&](int l, int c, const std::string& t, bool comprimido = true) { p.escreve(l, Col + c, t, comprimido); };
    w(38, 25, d.notas);
    w(38, 83, d.serie);
    w(38, 135, d.graus);
    w(41, 34, d.pontoEmbarque);
    w(41, 101, d.remetente);
    w(42, 103, d.diversos ? "DIVERSOS" : d.consignatarioIni);
    if (d.dadosEmpresa)
        w(43, 41, d.registroPlanta + " " + d.nomeEmpresa);
    else
        w(43, 41, estabelecimento(d));
    w(43, 100, d.embarcador);
    w(44, 33, d.dadosEmpresa ? "Rodoviário - " + d.meioTransporte : d.meioTransporte);
    w(44, 98, d.diversos ? "DIVERSOS" : d.destino);
    w(45, 48, d.horaLacre);
    w(46, 30, d.numeroLacre);
    w(47, 99, vias(d.vias));
    // Right-aligned in 24 characters, the city ends at the same column whatever its length, so the
    // comma stays at offset 92 (68 + 24) unless the name is longer than 24.
    w(51, 68, direita(d.cidadeDados, 24) + ",", false);
    w(51, 114, dois(d.dia), false);
    w(51, 125, mes(d.mes), false);
    w(51, 151, core::formatFloat("0000", d.ano), false);
}

// The guide shares the certificate's block, so moving a field there moves it on both documents.
void ImprimeTotaisGuiaTransitoQuebrino(PaginaTexto& p, int Col, const DadosTotais& d) {
    ImprimeTotaisCertificadoSanitarioQuebrino(p, Col, d);
}

// With metodoC the guide has a layout of its own, further down. Without it, the certificate's
// block is drawn on a scratch page and copied over, with three fields moved to their places on the
// guide.
void ImprimeTotaisGuiaTransitoTavelu(PaginaTexto& p, int Col, const DadosTotais& d) {
    auto w = [&](int l, int c, const std::string& t, bool comprimido = true) { p.escreve(l, Col + c, t, comprimido); };
    if (!d.metodoC) {
        // The certificate block with the consignee, the transport and the
        // destination's "DIVERSOS" at their places on the guide.
        PaginaTexto base;
        // The scratch page serves only as a list of texts to read back; it is never shown or
        // printed.
        base.linhas = p.linhas;
        base.colunas = p.colunas;
        DadosTotais semMovidos = d;
        ImprimeTotaisCertificadoSanitario(base, Col, semMovidos);
        for (const PaginaTexto::Texto& t : base.textos()) {
            const bool consignatario = (t.linha == 26 && t.coluna == Col + 95 && !d.diversos) ||
                                       (t.linha == 27 && t.coluna == Col + 103 && d.diversos);
            const bool transporte = !d.dadosEmpresa && t.linha == 29 && t.coluna == Col + 35;
            const bool destinoDiversos = d.diversos && t.linha == 29 && t.coluna == Col + 96;
            // w() adds Col itself, so the moved fields take bare offsets. The copied ones already
            // contain Col and must go through p.escreve, which also keeps their pitch.
            if (consignatario) w(27, 103, t.texto);
            else if (transporte) w(28, 35, t.texto);
            else if (destinoDiversos) w(27, 92, t.texto);
            else p.escreve(t.linha, t.coluna, t.texto, t.comprimido);
        }
        return;
    }
    w(23, 25, d.notas);
    w(23, 55, d.serie);
    w(23, 71, peso(d.totalPeso));
    w(23, 92, quantidade(d.totalQuantidade));
    w(23, 107, d.graus);
    w(24, 31, d.pontoEmbarque);
    w(24, 95, d.remetente);
    w(26, 97, d.embarcador);
    w(26, 41, estabelecimento(d));
    w(25, 28, "TAVELU");
    w(25, 98, d.diversos ? "DIVERSOS" : d.consignatarioIni);
    // The transport is left out of this layout when the company's data is to be printed.
    if (!d.dadosEmpresa) w(27, 30, d.meioTransporte);
    w(27, 92, d.diversos ? "DIVERSOS" : d.destino);
    w(28, 40, d.horaLacre);
    w(28, 96, d.numeroLacre);
    w(29, 80, vias(d.vias));
    w(32, 25, direita(d.cidadeDados, 24) + ",", false);
    w(32, 77, dois(d.dia), false);
    w(32, 95, mes(d.mes), false);
    w(32, 126, core::formatFloat("0000", d.ano), false);
}

void ImprimeTotaisGuiaTransitoTaveluCassilandia(PaginaTexto& p, int Col, const DadosTotais& d) {
    const bool M = d.metodoC;
    auto w = [&](int l, int c, const std::string& t, bool comprimido = true) { p.escreve(l, Col + c, t, comprimido); };
    // Used by the metodoC variant alone; the other one has its five offsets written out.
    const int colunas[] = {25, 55, 71, 92, 107};
    if (M) {
        w(24, colunas[0], d.notas);
        w(24, colunas[1], d.serie);
        w(24, colunas[2], peso(d.totalPeso));
        w(24, colunas[3], quantidade(d.totalQuantidade));
        w(24, colunas[4], d.graus);
        w(26, 26, d.pontoEmbarque);
        w(26, 87, d.remetente);
        w(28, 87, d.embarcador);
        w(28, 27, estabelecimento(d));
    } else {
        w(24, 32, d.notas);
        w(24, 60, d.serie);
        w(24, 76, peso(d.totalPeso));
        w(24, 97, quantidade(d.totalQuantidade));
        w(24, 113, d.graus);
    }
    if (d.dadosEmpresa) {
        w(28, 37, d.cidadeEmpresa);
        w(28, 103, d.nomeEmpresa);
    }
    w(27, 26, "TAVELU");
    if (d.diversos)
        w(27, 90, "DIVERSOS");
    else
        w(27, 87, d.consignatarioIni);
    w(29, 26, d.meioTransporte);
    w(29, 87, d.diversos ? "DIVERSOS" : d.destino);
    w(30, M ? 30 : 50, d.horaLacre);
    w(30, 87, d.numeroLacre);
    w(31, M ? 56 : 60, vias(d.vias));
    if (M) {
        w(34, 23, direita(d.cidadeDados, 24) + ",", false);
        w(34, 70, dois(d.dia), false);
        w(34, 93, mes(d.mes), false);
        // This variant prints a two-digit year, so 2031 gives "31"; the other prints all four
        // digits.
        w(34, 117, core::formatFloat("00", d.ano % 100), false);
    } else {
        w(34, 75, dois(d.dia), false);
        w(34, 95, mes(d.mes), false);
        w(34, 120, core::formatFloat("0000", d.ano), false);
    }
}

// Writes the Castelmor guide's block, with one set of columns whatever metodoC says. The date
// comes from d as it stands, and the form's method of the same name replaces it before calling
// here.
void ImprimeTotaisGuiaTransitoCastelmor(PaginaTexto& p, int Col, const DadosTotais& d) {
    auto w = [&](int l, int c, const std::string& t, bool comprimido = true) { p.escreve(l, Col + c, t, comprimido); };
    w(24, 25, d.notas);
    w(24, 55, d.serie);
    w(24, 71, peso(d.totalPeso));
    w(24, 89, quantidade(d.totalQuantidade));
    w(24, 107, d.graus);
    w(27, 28, d.pontoEmbarque);
    w(27, 88, d.remetente);
    w(28, 26, d.cidadeTexto);
    w(28, 90, d.diversos ? "DIVERSOS" : d.consignatarioIni);
    w(29, 90, d.embarcador);
    // An establishment typed on the screen takes precedence; the origin company with its S.I.F.
    // number is used only when that field is empty.
    w(29, 36, !d.estabelecimentoDigitado.empty() ? d.estabelecimentoDigitado : estabelecimento(d));
    if (d.dadosEmpresa) {
        w(29, 37, d.cidadeEmpresa);
        w(29, 47, d.registroPlanta);
        w(29, 103, d.nomeEmpresa);
        w(30, 39, "Rodoviário - " + d.meioTransporte);
    } else {
        w(30, 27, d.meioTransporte);
    }
    w(30, 87, d.diversos ? "DIVERSOS" : d.destino);
    w(31, 38, d.horaLacre);
    w(31, 89, d.numeroLacre);
    w(32, 78, vias(d.vias));
    w(35, 28, d.cidadeDados, false);
    w(35, 73, dois(d.dia), false);
    w(35, 96, mes(d.mes), false);
    w(35, 121, core::formatFloat("0000", d.ano), false);
}

} // namespace certificado

// ---- The screen -------------------------------------------------------------------------------

std::map<std::string, RotinaImpressao>& RotinaImpressaoExterna() {
    // Created on the first call, so routines can be registered during static initialisation of
    // other units, whatever the order. The key is the routine name as stored in the configuration.
    static std::map<std::string, RotinaImpressao> rotinas;
    return rotinas;
}

namespace {

// These pieces are macros because adjacent string literals join at compile time, which constants
// would not do. The outer join keeps items without a product record. The other joins are inner, so
// a note lacking its client, company or items, or not in situation 'I', returns no row.
#define CERT_GRUPO_INTERNO                                                                                             \
    "  FROM VELTA_MAT.NOTA_SAIDA NS\n"                                                                                 \
    "  JOIN VELTA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = NS.CODIGO_CLIENTE\n"                                           \
    "  JOIN VELTA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = NS.CODIGO_EMPRESA\n"                                           \
    "  JOIN VELTA_MAT.ITEM_NOTA_SERVICO IT ON IT.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"                    \
    "  LEFT JOIN VELTA_VEN.PRODUTO PR ON PR.CODIGO_PRODUTO = IT.CODIGO_PRODUTO\n"                                      \
    " WHERE NS.SEQUENCIAL_NOTA_SAIDA = :NOTA_SAIDA AND NS.SITUACAO = 'I'\n"

// Starts right after the caller's first column, which has to end in a comma; DESCRICAO is thus
// column 2. QUANTIDADE and PESO are summed per printed row, PESO_TOTAL over the whole note, and
// QUANTIDADE_TOTAL counts the note's item records instead of adding up their quantities.
#define CERT_COLUNAS                                                                                                   \
    "       NVL(PR.DESCRICAO_CERTIFICADO, IT.DESCRICAO) DESCRICAO, IT.CODIGO_UNIDADE_MEDIDA VOLUME1,\n"                \
    "       EM.CIDADE || ' - ' || EM.UF PONTO_EMBARQUE, EM.CIDADE, EM.ENDERECO ENDERECO_ORIGEM,\n"                    \
    "       EM.RAZAO_SOCIAL REMETENTE, EM.RAZAO_SOCIAL EMBARCADOR, EM.RAZAO_SOCIAL ESTABELECIMENTO_ORIGEM, EM.SIF,\n"  \
    "       NVL((SELECT MAX(I2.MARCA) FROM VELTA_MAT.ITEM_NOTA_SERVICO I2\n"                                          \
    "             WHERE I2.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA), ' ') MARCA,\n"                           \
    "       CL.RAZAO_SOCIAL CONSIGNATARIO, CL.CIDADE || ' - ' || CL.UF DESTINO,\n"                                     \
    "       CL.ENDERECO || ' ' || CL.NUMERO ENDERECO_DESTINO, NS.NOTA_SAIDA NOTAS,\n"                                  \
    "       SUM(IT.QUANTIDADE) QUANTIDADE, SUM(IT.PESO) PESO,\n"                                                       \
    "       (SELECT COUNT(*) FROM VELTA_MAT.ITEM_NOTA_SERVICO I3\n"                                                     \
    "         WHERE I3.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA) QUANTIDADE_TOTAL,\n"                          \
    "       (SELECT SUM(I4.PESO) FROM VELTA_MAT.ITEM_NOTA_SERVICO I4\n"                                                 \
    "         WHERE I4.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA) PESO_TOTAL,\n"                                \
    "       PR.CODIGO_PRODUTO PRODUTO, NS.NOTA_SAIDA, PR.ESPECIE_VOLUME VOLUME2,\n"                                     \
    "       NVL(PR.ESPECIE_VOLUME, IT.CODIGO_UNIDADE_MEDIDA) NATUREZA_VOLUME\n"

// Oracle wants every selected column that is not an aggregate listed here, so a column added above
// needs its entry too. The note's sequential is present for the subqueries and the exit date for
// DATA_EMISSAO.
#define CERT_AGRUPAMENTO                                                                                               \
    " GROUP BY NVL(PR.DESCRICAO_CERTIFICADO, IT.DESCRICAO), IT.CODIGO_UNIDADE_MEDIDA, EM.CIDADE, EM.UF, EM.ENDERECO,\n" \
    "          EM.RAZAO_SOCIAL, EM.SIF, CL.RAZAO_SOCIAL, CL.CIDADE, CL.UF, CL.ENDERECO, CL.NUMERO, PR.ESPECIE_VOLUME,\n" \
    "          PR.CODIGO_PRODUTO, NS.NOTA_SAIDA, NS.SEQUENCIAL_NOTA_SAIDA, NS.DATA_SAIDA\n"

} // namespace

// One outgoing note: a single consignee, destination and number, so the
// least and the greatest agree and the outer choices are the values.
const char* const SQL_Certificado_Relatorio =
    "SELECT NS.DATA_SAIDA DATA_EMISSAO,\n" CERT_COLUNAS CERT_GRUPO_INTERNO CERT_AGRUPAMENTO " ORDER BY 2";

// The same rows with product code and S.I.F. joined in place of the emission date. As one column
// replaces one, ORDER BY 2 still sorts by description.
const char* const SQL_Certificado_RelatorioTavelu =
    "SELECT PR.CODIGO_PRODUTO || '/' || EM.SIF CODIGO_PRODUTO_SIF,\n" CERT_COLUNAS CERT_GRUPO_INTERNO CERT_AGRUPAMENTO
    " ORDER BY 2";

// Builds the screen and prepares the queries without opening them: FormShow opens the parameter
// queries and the click opens the report.
TF_Rel_Nota_Avulsa_Certificado_Inspecao::TF_Rel_Nota_Avulsa_Certificado_Inspecao(ui::Component* AOwner,
                                                                                 int codigoEmpresa,
                                                                                 double sequencialNotaSaida,
                                                                                 double notaSaida)
    : TF_Print_Form(AOwner), empresa_(codigoEmpresa), sequencial_(sequencialNotaSaida), numero_(notaSaida) {
    setName("F_Rel_Nota_Avulsa_Certificado_Inspecao");
    setCaption("Parâmetros de Impressão do Certificado / Guia");
    setPosition(ui::Position::ScreenCenter);
    setClientWidth(520);
    setClientHeight(420);
    auto consulta = [this](const char* nome, const char* sql) {
        // consultas_ owns the queries, while the Q_ members are plain pointers that last as long
        // as their entries. Growth of the vector moves the owners and not the query objects, so
        // earlier pointers stay valid.
        consultas_.push_back(framework::ConsultaModulo(sql, nome));
        return consultas_.back().get();
    };
    // The NVL defaults cover null columns. FormShow repeats 1, 0 and 3 for a company that has no
    // parameter row at all.
    Q_Parametro_Impressao = consulta(
        "Q_Parametro_Impressao",
        "SELECT /*PRG 6005*/ NVL(SERIE_CERTIFICADO, 1) SERIE, NVL(GRAUS_CERTIFICADO, 0) GRAUS, "
        "NVL(VIAS_CERTIFICADO, 3) VIAS, INFORMAR_NUMERO_SIF FROM VELTA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = "
        ":CODIGO_EMPRESA");
    Q_Verifica_Imprime_Dados = consulta("Q_Verifica_Imprime_Dados",
                                        "SELECT IMPRIME_DADOS_CERTIFICADO, CODIGO_EMPRESA FROM VELTA_VEN.PARAMETROS "
                                        "WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");
    Q_Relatorio = consulta("Q_Relatorio", SQL_Certificado_Relatorio);
    Q_RelatorioTavelu = consulta("Q_RelatorioTavelu", SQL_Certificado_RelatorioTavelu);

    using construcao::Cria;
    rgTipoDocumento = Cria<ui::RadioGroup>(this, this, "rgTipoDocumento", "Tipo Documento");
    rgTipoDocumento->setBounds(8, 52, 504, 44);
    rgTipoDocumento->setColumns(2);
    // The order is fixed: index 0 is taken as the guide and 1 as the certificate, both in
    // B_VisualizaClick and in the page set-up.
    rgTipoDocumento->items().add("Guia Trânsito");
    rgTipoDocumento->items().add("Certificado Sanitário");
    struct Campo {
        // A pointer to member lets the table say which field of the form receives the created
        // edit, so a new field needs just one more row.
        ui::Edit* TF_Rel_Nota_Avulsa_Certificado_Inspecao::*membro;
        const char* nome;
        const char* rotulo;
        int x, y, largura;
        bool maiusculas;
    };
    const Campo campos[] = {
        {&TF_Rel_Nota_Avulsa_Certificado_Inspecao::edSerie, "edSerie", "Série", 8, 116, 60, false},
        {&TF_Rel_Nota_Avulsa_Certificado_Inspecao::edGrau1, "edGrau1", "Graus", 76, 116, 60, false},
        {&TF_Rel_Nota_Avulsa_Certificado_Inspecao::edGrau2, "edGrau2", "", 140, 116, 70, false},
        {&TF_Rel_Nota_Avulsa_Certificado_Inspecao::edVias, "edVias", "Vias", 218, 116, 50, false},
        {&TF_Rel_Nota_Avulsa_Certificado_Inspecao::edHoraLacre, "edHoraLacre", "Hora Lacre", 276, 116, 70, false},
        {&TF_Rel_Nota_Avulsa_Certificado_Inspecao::edNumeroLacre, "edNumeroLacre", "Número Lacre", 354, 116, 158,
         false},
        {&TF_Rel_Nota_Avulsa_Certificado_Inspecao::edtEstabelecimentoOrigem, "edtEstabelecimentoOrigem",
         "Estabelecimento de Origem", 8, 160, 504, true},
        {&TF_Rel_Nota_Avulsa_Certificado_Inspecao::edMeioTransporte, "edMeioTransporte", "Meio Transporte", 8, 204,
         330, true},
        {&TF_Rel_Nota_Avulsa_Certificado_Inspecao::edPlaca, "edPlaca", "Placa", 346, 204, 80, true},
        {&TF_Rel_Nota_Avulsa_Certificado_Inspecao::EdtSif, "EdtSif", "", 434, 204, 78, false},
    };
    for (const Campo& c : campos) {
        // An empty label text creates no label. EdtSif is given LblSIF separately, because
        // FormShow has to show and hide the two together.
        if (*c.rotulo) Cria<ui::Label>(this, this, std::string("Lbl_") + c.nome, c.rotulo)->setBounds(c.x, c.y - 16, c.largura, 14);
        ui::Edit* e = Cria<ui::Edit>(this, this, c.nome);
        e->setBounds(c.x, c.y, c.largura, 21);
        if (c.maiusculas) e->setCharCase(ui::CharCase::UpperCase);
        this->*(c.membro) = e;
    }
    LblSIF = Cria<ui::Label>(this, this, "LblSIF", "SIF");
    LblSIF->setBounds(434, 188, 78, 14);
    edGrau2->setText("GRAUS");
    edHoraLacre->setText("00:00");
    Cria<ui::Label>(this, this, "Lbl_Memo1", "Observações")->setBounds(8, 232, 200, 14);
    Memo1 = Cria<ui::Memo>(this, this, "Memo1");
    Memo1->setBounds(8, 248, 504, 164);
    // The font is a copy, so it has to be set back to take effect.
    ui::Font f = Memo1->font();
    f.name = "Courier New";
    Memo1->setFont(f);
}

TF_Rel_Nota_Avulsa_Certificado_Inspecao::~TF_Rel_Nota_Avulsa_Certificado_Inspecao() = default;

// Loads the company's defaults into the fields. Both queries are closed and reopened each time, so
// a form shown again gets the current parameters.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::FormShow(ui::Component* Sender) {
    TF_Print_Form::FormShow(Sender);
    for (db::Query* q : {Q_Verifica_Imprime_Dados, Q_Parametro_Impressao}) {
        q->close();
        q->paramByName("CODIGO_EMPRESA").setValue(core::Variant(empresa_));
        q->open();
    }
    db::Query& p = *Q_Parametro_Impressao;
    auto texto = [&p](const char* c) { return p.isEmpty() ? std::string() : p.fieldByName(c).asString(); };
    edSerie->setText(p.isEmpty() ? "1" : texto("SERIE"));
    edGrau1->setText(p.isEmpty() ? "0" : texto("GRAUS"));
    edVias->setText(p.isEmpty() ? "3" : texto("VIAS"));
    const bool sif = !p.isEmpty() && !p.fieldByName("INFORMAR_NUMERO_SIF").isNull() &&
                     p.fieldByName("INFORMAR_NUMERO_SIF").asInteger() == 1;
    // Cleared even when hidden, because dadosTotais reads this field without looking at its
    // visibility; an old number would otherwise be printed.
    EdtSif->setText("");
    EdtSif->setVisible(sif);
    LblSIF->setVisible(sif);
    if (sif) {
        auto q = framework::ConsultaModulo(" SELECT SIF    FROM VELTA_FIS.EMPRESA   WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA ",
                                           "Q_Sif");
        q->paramByName("CODIGO_EMPRESA").setValue(Funcoes::EmpresaAtual());
        q->open();
        if (!q->isEmpty() && !q->field(0).isNull()) EdtSif->setText(q->field(0).asString());
    }
    // Only the defaults query is closed. Q_Verifica_Imprime_Dados stays open, as dadosTotais reads
    // its flag and takes a closed query as "no company data".
    p.close();
}

// Runs one document from choice to output, for preview and printing alike. The report has to be
// open before the page set-up and the routine, because the totals methods read its current row.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::B_VisualizaClick(ui::Component* Sender) {
    const int tipo = rgTipoDocumento->itemIndex();
    if (tipo < 0) {
        ui::messageDlg("Informe o tipo de Documento para imprimir!", ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
        return;
    }
    const std::string guia = core::trim(Funcoes::LeConfiguracao("IMPRIME_GUIA_TRANSITO").toString());
    const std::string cert = core::trim(Funcoes::LeConfiguracao("IMPRIME_CERTIFICADO_INSPECAO").toString());
    Q_Relatorio->close();
    // The text is exchanged while the query is closed, and before the parameter is set and the
    // query opened.
    if (guia == "ex_impressao_guia_transito_sinop") Q_Relatorio->setSql(SQL_Certificado_RelatorioTavelu);
    Q_Relatorio->paramByName("NOTA_SAIDA").setValue(core::Variant(sequencial_));
    Q_Relatorio->open();
    if (Q_Relatorio->isEmpty()) {
        ui::messageDlg("Não há produtos para imprimir!", ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        // Leaves the handler before the page is changed or anything is sent to the printer.
        throw core::Abort();
    }
    // Any sender other than the preview button means printing.
    const bool visualiza = Sender == B_Visualiza;
    // The lambda stores its answer in layout_comestivel as well, so a routine can follow the same
    // choice as the page size. For layouts that do not ask, the member keeps its former value.
    const certificado::ConfiguracaoPagina c = certificado::configuracaoPagina(
        tipo, tipo == 0 ? guia : cert, [this] { return layout_comestivel = VerificaProdutoComestivelNaoComestivel(); });
    // A 0 keeps what the page already has.
    if (c.linhas) pagina.linhas = c.linhas;
    if (c.colunas) pagina.colunas = c.colunas;
    if (c.lpp) pagina.linhasPorPolegada = c.lpp;
    if (c.cpi) pagina.caracteresPorPolegada = c.cpi;
    // The page belongs to the form and escreve only appends, so a second run would otherwise be
    // laid over the first.
    pagina.limpa();
    // Makes VerificaDiversos decide anew for this run.
    ChecouDiversos = false;
    if (tipo == 0)
        executaRotina("IMPRIME_GUIA_TRANSITO", "Não foi possível executar a impressão da(s) guia(s) de transito!");
    else
        executaRotina("IMPRIME_CERTIFICADO_INSPECAO",
                      "Não foi possível executar a impressão do(s) certificado(s) sanitário!");
    termina(visualiza);
}

// Looks up the routine under the same setting that chose the page size, so size and drawing belong
// together. An empty or unregistered name shows the given message and aborts; otherwise the
// routine receives the form and draws on its page.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::executaRotina(const std::string& coluna, const std::string& falha) {
    const std::string nome = core::trim(Funcoes::LeConfiguracao(coluna).toString());
    auto it = RotinaImpressaoExterna().find(nome);
    if (nome.empty() || it == RotinaImpressaoExterna().end()) {
        ui::messageDlg(falha, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        throw core::Abort();
    }
    it->second(*this);
}

// Delivers the finished page to a modal preview or to the printer. The preview text is kept in
// ultimaPrevia in both cases.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::termina(bool visualiza) {
    ultimaPrevia = pagina.previa();
    if (visualiza) {
        auto* f = new ui::Form(this);
        f->setName("F_RdprintPreview");
        f->setCaption("Rdprint Preview");
        f->setClientWidth(900);
        f->setClientHeight(600);
        auto* m = construcao::Cria<ui::Memo>(f, f, "MemoPrevia");
        m->setAlign(ui::Align::Client);
        m->setReadOnly(true);
        m->setText(ultimaPrevia);
        try {
            f->showModal();
        } catch (...) {
            // Frees the preview form when showModal throws too, then passes the error on.
            f->free();
            throw;
        }
        f->free();
        return;
    }
    // The raw page goes through the user's own folder, written into a new
    // owner-only file (never through a link planted at its name).
    const std::string pasta = io::privateTempFolder();
    if (pasta.empty()) throw core::Exception("Não foi possível preparar a pasta temporária do usuário.");
    // The process id keeps two running copies of the program apart. The name is appended with no
    // separator, so the folder has to end in one.
    const std::filesystem::path arquivo = pasta + "certificado-" + std::to_string(::getpid()) + ".prn";
    io::writeFilePrivate(arquivo.string(), pagina.escp());
    const bool ok = io::printRaw(arquivo.string(), impressora, "Gerado por RDprint");
    std::error_code ec;
    // The file is removed before the result is tested, so it does not remain when the printer
    // refuses the job. The error_code form does not throw, so a failed removal cannot hide the
    // outcome of the printing.
    std::filesystem::remove(arquivo, ec);
    if (!ok) throw core::Exception("A impressora não aceitou a impressão do documento.");
}

// Compares the current row with the first consignee and destination, which the routine must have
// set beforehand. The _Fim fields follow every call, but the decision is made once per run, at the
// first one.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::VerificaDiversos() {
    Consignatario_Fim = Q_Relatorio->fieldByName("CONSIGNATARIO").asString();
    Destino_Fim = Q_Relatorio->fieldByName("DESTINO").asString();
    if (!ChecouDiversos) {
        // Both have to differ: from A/X, a row with B/Y gives "DIVERSOS", while B/X, with the same
        // destination, does not.
        ImprimeDiversos = Consignatario_Ini != Consignatario_Fim && Destino_Ini != Destino_Fim;
        ChecouDiversos = true;
    }
}

// Returns the edible flag of the note's products, with an unset flag read as 0. The note is found
// by its number, not its sequential. Items without a product record drop out of the join, so a
// note made up only of those aborts as having no products.
int TF_Rel_Nota_Avulsa_Certificado_Inspecao::VerificaProdutoComestivelNaoComestivel() {
    auto q = framework::ConsultaModulo(
        "SELECT /*PRG#8939*/ DISTINCT NVL(PROD.COMESTIVEL,0) COMESTIVEL FROM VELTA_MAT.NOTA_SAIDA NOTA, "
        "VELTA_MAT.ITEM_NOTA_SERVICO ITEM, VELTA_VEN.PRODUTO PROD WHERE NOTA.SEQUENCIAL_NOTA_SAIDA = "
        "ITEM.SEQUENCIAL_NOTA_SAIDA AND ITEM.CODIGO_PRODUTO = PROD.CODIGO_PRODUTO AND NOTA.NOTA_SAIDA = :NOTA_SAIDA",
        "Q_Comestivel");
    q->paramByName("NOTA_SAIDA").setValue(core::Variant(numero_));
    q->open();
    if (q->isEmpty()) {
        ui::messageDlg("Não há produtos para imprimir!", ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        throw core::Abort();
    }
    return q->fieldByName("COMESTIVEL").asInteger();
}

// Takes a fresh snapshot at each call, so the totals and the current report row must be final when
// a totals method runs. With the report closed, its fields come out empty instead of failing.
certificado::DadosTotais TF_Rel_Nota_Avulsa_Certificado_Inspecao::dadosTotais() {
    certificado::DadosTotais d;
    auto rel = [this](const char* c) { return Q_Relatorio->active() ? campos::texto(*Q_Relatorio, c) : std::string(); };
    d.notas = rel("NOTAS");
    d.pontoEmbarque = rel("PONTO_EMBARQUE");
    d.remetente = rel("REMETENTE");
    d.embarcador = rel("EMBARCADOR");
    d.estabelecimentoOrigem = rel("ESTABELECIMENTO_ORIGEM");
    d.destino = rel("DESTINO");
    d.cidadeDados = rel("CIDADE");
    d.serie = edSerie->text();
    d.graus = edGrau1->text() + " " + edGrau2->text();
    d.meioTransporte = edMeioTransporte->text();
    d.horaLacre = edHoraLacre->text();
    d.numeroLacre = edNumeroLacre->text();
    d.sif = EdtSif->text();
    // One screen field feeds both the S.I.F. number and the plant registration, so both are empty
    // when the parameter hides it.
    d.registroPlanta = EdtSif->text();
    d.estabelecimentoDigitado = edtEstabelecimentoOrigem->text();
    d.consignatarioIni = Consignatario_Ini;
    d.totalPeso = Total_Peso;
    d.totalQuantidade = Total_Quantidade;
    // Text that is not a number gives 0, which prints as "00".
    d.vias = static_cast<int>(core::tryStrToInt(core::trim(edVias->text())).value_or(0));
    d.diversos = ImprimeDiversos;
    d.metodoC = core::trim(Funcoes::LeConfiguracao("CALCULO_FATURAMENTO").toString()) == "METODO_C";
    db::Query& v = *Q_Verifica_Imprime_Dados;
    d.dadosEmpresa = v.active() && !v.isEmpty() && !v.fieldByName("IMPRIME_DADOS_CERTIFICADO").isNull() &&
                     v.fieldByName("IMPRIME_DADOS_CERTIFICADO").asInteger() == 1;
    // The company's city and name come from the note selected on the e-document screen. If that
    // screen does not exist or has no row, they stay empty and the block prints blanks there.
    if (F_eDoc && F_eDoc->Q_NFeSelecionada->active() && !F_eDoc->Q_NFeSelecionada->isEmpty()) {
        d.cidadeEmpresa = F_eDoc->Q_NFeSelecionada->fieldByName("CIDADE").asString();
        d.nomeEmpresa = F_eDoc->Q_NFeSelecionada->fieldByName("NOME_EMPRESA").asString();
    }
    // Today's date is the default for the block.
    const core::DateParts partes = core::decodeDate(core::Clock::today());
    d.dia = partes.day;
    d.mes = partes.month;
    d.ano = partes.year;
    return d;
}

// This and the methods below are what a registered routine calls to close its page. They pass the
// form's page, its Col offset and a new snapshot to the drawing function of the same name.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisCertificadoSanitario() {
    certificado::ImprimeTotaisCertificadoSanitario(pagina, Col, dadosTotais());
}
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisCertificadoSanitarioQuebrino() {
    certificado::ImprimeTotaisCertificadoSanitarioQuebrino(pagina, Col, dadosTotais());
}
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoTavelu() {
    certificado::ImprimeTotaisGuiaTransitoTavelu(pagina, Col, dadosTotais());
}
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoTaveluCassilandia() {
    certificado::ImprimeTotaisGuiaTransitoTaveluCassilandia(pagina, Col, dadosTotais());
}
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoQuebrino() {
    certificado::ImprimeTotaisGuiaTransitoQuebrino(pagina, Col, dadosTotais());
}
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoCastelmor() {
    // Changes the date in its own copy of the snapshot. With no report row or no emission date,
    // today's date from dadosTotais remains.
    certificado::DadosTotais d = dadosTotais();
    // Castelmor dates the block with the note's emission.
    if (Q_Relatorio->active() && !Q_Relatorio->isEmpty())
        if (const auto emissao = campos::data(*Q_Relatorio, "DATA_EMISSAO")) {
            const core::DateParts partes = core::decodeDate(*emissao);
            d.dia = partes.day;
            d.mes = partes.month;
            d.ano = partes.year;
        }
    certificado::ImprimeTotaisGuiaTransitoCastelmor(pagina, Col, d);
}
