// The expedition layout file of the shipping-list page.
#include "edoc/U_eDoc_expedicao.h"

#include <iconv.h>
#include <stdlib.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "core/errors.h"
#include "core/editmask.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/transaction.h"
#include "edoc/U_eDoc.h"
#include "edoc/U_eDocEnvio.h"
#include "edoc/pages/romaneio/PaginaRomaneio.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"

namespace EDocExpedicao {

namespace {

// Searching backwards from position 0 can only match at the very start, so the rest of the text is
// not scanned. Letter case counts.
bool comeca(const std::string& texto, const char* prefixo) { return texto.rfind(prefixo, 0) == 0; }

std::string troca(std::string texto, char de, char para) {
    for (char& c : texto)
        if (c == de) c = para;
    return texto;
}

// Every occurrence of `de`, letter case ignored (ASCII), replaced by `para`.
std::string trocaSemCaixa(const std::string& texto, const std::string& de, const std::string& para) {
    // An empty search text would match at every position without moving p forward, and the loop
    // would not end.
    if (de.empty()) return texto;
    // The search runs on upper-case copies while the pieces are cut from the original, so the
    // surrounding text keeps its case. This works only because upper-casing leaves every offset
    // where it was: "No <numero_pedido>!" is found at 3 in both texts.
    const std::string t = core::upper(texto), d = core::upper(de);
    std::string r;
    std::size_t p = 0;
    for (std::size_t q = t.find(d); q != std::string::npos; q = t.find(d, p)) {
        r += texto.substr(p, q - p) + para;
        p = q + de.size();
    }
    return r + texto.substr(p);
}

bool pareceData(const std::string& s) { return !core::trim(s).empty() && core::tryStrToDate(core::trim(s)).has_value(); }

// Runs a query meant to give one value, binding each name and value pair. No row and a Null both
// come back as an empty text, so callers cannot tell them apart.
std::string resultado(const std::string& sql, const std::vector<std::pair<const char*, core::Variant>>& valores) {
    auto q = framework::ConsultaModulo(sql, "Q_FormatoLayout");
    for (const auto& [nome, valor] : valores) q->paramByName(nome).setValue(valor);
    q->open();
    if (q->isEmpty() || q->field(0).isNull()) return {};
    return q->field(0).asString();
}

// Keeps the digits alone, in order: "12.345-6" becomes "123456".
std::string digitos(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

// A number as JSON writes it: the shortest text that reads back the same.
std::string numeroJson(double v) {
    char b[64];
    // to_chars ignores the locale, so the decimal separator is a point as JSON requires. It writes
    // no terminator, hence the length taken from r.ptr.
    const auto r = std::to_chars(b, b + sizeof b, v);
    return std::string(b, r.ptr);
}

std::string textoJson(const std::string& s) {
    std::string r = "\"";
    // The bytes are read as unsigned so that those of a multi-byte UTF-8 character, 0x80 and
    // above, do not compare as negative and fall into the control-character branch. They are
    // copied unchanged.
    for (unsigned char c : s) {
        switch (c) {
        case '"': r += "\\\""; break;
        case '\\': r += "\\\\"; break;
        case '\n': r += "\\n"; break;
        case '\r': r += "\\r"; break;
        case '\t': r += "\\t"; break;
        default:
            if (c < 0x20) {
                char b[8];
                std::snprintf(b, sizeof b, "\\u%04x", c);
                r += b;
            } else {
                r += static_cast<char>(c);
            }
        }
    }
    return r + "\"";
}

// Step 3 of the fixed-width and delimited rules: a date re-formatted by F;
// else, for a field that is not a fixed text, F with a "9" laid over it as an
// edit mask with blanks.
std::string datasEMascara(const std::string& r, const std::string& f, Tipo t) {
    if (pareceData(r)) return f.empty() ? r : formatarDataHoraLayout(core::trim(r), f);
    if (f.find('9') != std::string::npos && t != Tipo::TextoFixo) return core::formatMaskText(f, r);
    return r;
}

// A number by rule A; `branco` tells the Null written as one blank.
std::string numeroA(const db::Field& campo, const std::string& f, bool& branco) {
    // A Null is a blank only when the format starts with "9". With another format, such as "0000",
    // it goes on to formatarNumeroLayout, which returns an empty text for Null.
    branco = campo.isNull() && comeca(f, "9");
    if (branco) return " ";
    return formatarNumeroLayout(campo.value(), f);
}

std::string regraA(const db::Field& campo, const std::string& f, Tipo t, bool& branco) {
    branco = false;
    // Numbers return here, before datasEMascara, which would otherwise lay a format containing "9"
    // as an edit mask over digits that are already formatted.
    if (t == Tipo::Numero) return numeroA(campo, f, branco);
    std::string r;
    switch (t) {
    case Tipo::TextoFixo: r = f; break;
    case Tipo::Data: r = campos::texto(campo); break;
    case Tipo::Hora: r = formatarDataHoraLayout(campos::texto(campo), f); break;
    default:
        // A non-numeric column can still carry a number format. Its text is converted first, and
        // an empty one counts as 0: "42" with "00000" gives "00042", and an empty text gives
        // "00000". Zeros has no case of its own here and comes through this branch too.
        if (comeca(f, "0") || comeca(f, "9")) {
            const std::string v = core::trim(campos::texto(campo));
            r = formatarNumeroLayout(core::Variant(v.empty() ? 0.0 : core::strToFloat(v)), f);
        } else {
            r = completarTextoLayout(campos::texto(campo), f);
        }
    }
    return datasEMascara(r, f, t);
}

// Differs from regraA in three ways: a fixed text has the separator blanked out so it cannot open
// a new column, Zeros writes its format literally, and ordinary text is neither padded nor cut,
// only has its commas turned into points.
std::string regraB(const db::Field& campo, const std::string& f, Tipo t, char separador, bool& branco) {
    branco = false;
    if (t == Tipo::Numero) return numeroA(campo, f, branco);
    std::string r;
    switch (t) {
    case Tipo::TextoFixo: r = troca(f, separador, ' '); break;
    case Tipo::Hora: r = formatarDataHoraLayout(campos::texto(campo), f); break;
    case Tipo::Zeros: r = f; break;
    default: r = troca(campos::texto(campo), ',', '.');
    }
    return datasEMascara(r, f, t);
}

// Used where the comma is the separator. It does not go through datasEMascara, so no edit mask is
// applied; dates are re-formatted here instead.
std::string regraC(const db::Field& campo, const std::string& f, Tipo t, bool& branco) {
    branco = false;
    std::string r;
    if (t == Tipo::Numero) {
        r = numeroA(campo, f, branco);
        if (branco) return r;
    } else if (t == Tipo::TextoFixo || t == Tipo::Zeros) {
        r = f;
    } else if (t == Tipo::Hora) {
        r = formatarDataHoraLayout(campos::texto(campo), f);
    } else {
        r = campos::texto(campo);
        if (pareceData(r) && !f.empty()) r = formatarDataHoraLayout(core::trim(r), f);
    }
    // The last step for every kind of field, fixed texts and formatted numbers included: "1234,50"
    // leaves as "1234.50". A comma left in a value would be read as the start of another column.
    return troca(r, ',', '.');
}

// Trimmed, but for the blank of a Null number.
std::string apara(const std::string& v, bool branco) { return branco ? v : core::trim(v); }

// Owns one iconv descriptor that converts from UTF-8 to the given code page. Copying is disabled
// because two copies would close the same descriptor.
class Iconv {
public:
    explicit Iconv(const std::string& destino) : h_(iconv_open(destino.c_str(), "UTF-8")) {
        // iconv_open reports failure with the value -1, not with a null pointer. Throwing here
        // means the object never exists, so its destructor does not run.
        if (h_ == reinterpret_cast<iconv_t>(-1))
            throw core::Exception("Página de código não suportada: " + destino);
    }
    ~Iconv() {
        if (h_ != reinterpret_cast<iconv_t>(-1)) iconv_close(h_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    std::string converte(const std::string& texto) {
        // For a single-byte page such as the default one, the result is never longer than the
        // UTF-8 input, so this buffer holds it in one call.
        std::string saida(texto.size() * 2 + 16, '\0');
        char* in = const_cast<char*>(texto.data());
        std::size_t inLeft = texto.size();
        char* out = saida.data();
        std::size_t outLeft = saida.size();
        // iconv moves the pointers and lowers the counts as it goes, so on failure inLeft tells
        // where it stopped. With 10 bytes of input and 7 left, the message says position 4. It is
        // counted in bytes of the UTF-8 text, so an accented letter before it counts as two.
        if (iconv(h_, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1))
            throw core::Exception(std::string("Caractere sem representação na página de código ") +
                                  paginaCodigoAnsi() + " na posição " +
                                  std::to_string(texto.size() - inLeft + 1) + " do arquivo.");
        // outLeft is the part of the buffer that was not filled; cutting it off keeps zero bytes
        // out of the file.
        saida.resize(saida.size() - outLeft);
        return saida;
    }

private:
    iconv_t h_;
};

} // namespace

// ---- Field kinds and format routines ------------------------------------------------------

Tipo tipoCampo(const std::string& cabecalho, bool numerico) {
    // The order of these tests decides the kind. "Data Hora Saída" starts with "Data" and is a
    // date, although it also contains "Hora". The column's own type counts only when no heading
    // rule matches, so a numeric column headed "Zeros" is not treated as a number.
    if (comeca(cabecalho, "Texto Fixo")) return Tipo::TextoFixo;
    if (comeca(cabecalho, "Zeros")) return Tipo::Zeros;
    if (comeca(cabecalho, "Data")) return Tipo::Data;
    if (core::upper(cabecalho).find("HORA") != std::string::npos) return Tipo::Hora;
    return numerico ? Tipo::Numero : Tipo::Texto;
}

std::string formatarNumeroLayout(const core::Variant& valor, const std::string& formato) {
    if (valor.isNull()) return {};
    // In an Oracle number mask the point is the decimal mark and the comma a group mark, so a
    // comma in the layout format has to become a point before TO_CHAR sees it.
    std::string mascara = troca(formato, ',', '.');
    // The statement puts its own FM in front of the mask. A second one would switch fill mode back
    // on, and its two letters would also count in LENGTH(:MASCARA).
    for (const char* fm : {"FM", "fm", "Fm", "fM"})
        for (std::size_t p = mascara.find(fm); p != std::string::npos; p = mascara.find(fm)) mascara.erase(p, 2);
    // LPAD limits the result to the length of the mask, and TRIM then takes off the blanks it may
    // have added. For 1234.5 and "99990,00" the mask is "99990.00", LPAD gives " 1234.50" and TRIM
    // gives "1234.50".
    std::string r = resultado("SELECT TRIM(LPAD(TO_CHAR(:VALOR, 'FM' || :MASCARA), LENGTH(:MASCARA))) FROM DUAL",
                              {{"VALOR", core::Variant(valor.toDouble())}, {"MASCARA", core::Variant(mascara)}});
    // Restores the decimal comma the layout asked for, so "1234.50" becomes "1234,50". The test
    // looks at the original format because the mask has no comma any more.
    if (formato.find(',') != std::string::npos) r = troca(r, '.', ',');
    return r;
}

std::string formatarDataHoraLayout(const std::string& valor, const std::string& formato) {
    if (core::trim(valor).empty()) return {};
    // The value must be day first. Oracle accepts it without the time part and takes midnight.
    // "05/03/2024 14:07:00" with "HH24:MI" gives "14:07". Commas in the mask are turned into
    // points as well.
    return resultado("SELECT TO_CHAR(TO_DATE(:VALOR, 'DD/MM/YYYY HH24:MI:SS'), :MASCARA) FROM DUAL",
                     {{"VALOR", core::Variant(core::trim(valor))}, {"MASCARA", core::Variant(troca(formato, ',', '.'))}});
}

std::string completarTextoLayout(const std::string& valor, const std::string& formato) {
    // Only the length of the format matters, not its characters: with "XXXXX", "ABC" is filled to
    // five places and "ABCDEFG" is cut to "ABCDE". Oracle treats an empty text as Null, and RPAD
    // of Null is Null, so an empty value is sent as one blank to get a field of full width.
    return resultado("SELECT RPAD(:VALOR, :TAMANHO) RESULTADO FROM DUAL",
                     {{"VALOR", core::Variant(valor.empty() ? std::string(" ") : valor)},
                      {"TAMANHO", core::Variant(static_cast<int>(core::utf16Length(formato)))}});
}

std::string extensaoLayout(const std::string& formato) {
    // Also serves as the list of known formats: an empty extension tells textoLayout and
    // gerarLayoutExpedicao that there is no file to make.
    if (formato == "F" || formato == "P" || formato == "I" || formato == "T") return ".txt";
    if (formato == "E") return ".csv";
    if (formato == "J") return ".json";
    return {};
}

// Accepts a plain ASCII column name: a letter, then letters, digits or underscores, 30 characters
// at most. sqlDados writes the name straight into the statement, where it cannot be bound as a
// parameter.
bool campoValido(const std::string& campo) {
    if (campo.empty() || campo.size() > 30) return false;
    if (!((campo[0] >= 'A' && campo[0] <= 'Z') || (campo[0] >= 'a' && campo[0] <= 'z'))) return false;
    for (char c : campo)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

std::string paginaCodigoAnsi() {
    const char* v = std::getenv("VELTA_PAGINA_CODIGO_ANSI");
    // A variable that is set but empty counts as not set.
    return v && *v ? std::string(v) : std::string("WINDOWS-1252");
}

std::string paraAnsi(const std::string& utf8) {
    Iconv c(paginaCodigoAnsi());
    return c.converte(utf8);
}

// Builds the whole file in memory as UTF-8. Columns and layout fields are paired by position, so
// the dataset must come from the statement sqlDados made for the same list. posicao and cabecalho
// may be null; otherwise they are updated before each field, so when a format fails the caller can
// name the field being written.
std::string textoLayout(db::DataSet& dados, const std::vector<CampoLayout>& campos, const std::string& formato,
                        int* posicao, std::string* cabecalho) {
    if (extensaoLayout(formato).empty()) return {};
    // The shorter of the two lists sets the limit, so neither is indexed past its end.
    const int n = std::min<int>(dados.fieldCount(), static_cast<int>(campos.size()));
    std::vector<Tipo> tipos;
    for (int i = 0; i < n; ++i)
        tipos.push_back(tipoCampo(campos[static_cast<std::size_t>(i)].cabecalho,
                                  dados.field(i).dataType() == db::FieldType::Float));
    auto marca = [&](int i) {
        if (posicao) *posicao = i + 1;
        if (cabecalho) *cabecalho = campos[static_cast<std::size_t>(i)].cabecalho;
    };
    std::string texto;
    if (formato == "J") {
        // One array with an object per row, keyed by the layout headings, such as
        // [{"Nota":123},{"Nota":124}]. Without rows the result is "[]".
        texto = "[";
        bool primeiraLinha = true;
        for (dados.first(); !dados.eof(); dados.next()) {
            texto += primeiraLinha ? "{" : ",{";
            primeiraLinha = false;
            for (int i = 0; i < n; ++i) {
                marca(i);
                const db::Field& c = dados.field(i);
                const std::string& f = campos[static_cast<std::size_t>(i)].formato;
                std::string v;
                if (tipos[static_cast<std::size_t>(i)] == Tipo::Numero) {
                    // Numbers go out as JSON numbers and ignore the layout format, which could add
                    // leading zeros or a comma that JSON does not allow.
                    v = c.isNull() ? "null" : numeroJson(c.value().toDouble());
                } else if (tipos[static_cast<std::size_t>(i)] == Tipo::TextoFixo) {
                    v = textoJson(f);
                } else {
                    std::string t = campos::texto(c);
                    if (pareceData(t) && !f.empty()) t = formatarDataHoraLayout(core::trim(t), f);
                    v = textoJson(t);
                }
                texto += (i ? "," : "") + textoJson(campos[static_cast<std::size_t>(i)].cabecalho) + ":" + v;
            }
            texto += "}";
        }
        return texto + "]";
    }
    if (formato == "E") {
        for (int i = 0; i < n; ++i) texto += (i ? ";" : "") + campos[static_cast<std::size_t>(i)].cabecalho;
        texto += "\r\n";
    }
    // Zero stands for no separator: in format F the fields follow each other directly and are told
    // apart by their width.
    const char separador = formato == "P" ? ';' : formato == "I" ? '|' : formato == "T" ? ',' : formato == "E" ? ';' : 0;
    for (dados.first(); !dados.eof(); dados.next()) {
        std::string linha;
        for (int i = 0; i < n; ++i) {
            marca(i);
            const db::Field& c = dados.field(i);
            const std::string& f = campos[static_cast<std::size_t>(i)].formato;
            const Tipo t = tipos[static_cast<std::size_t>(i)];
            bool branco = false;
            std::string v;
            if (formato == "F") {
                // Not trimmed, because the padding blanks hold the following fields in their
                // places.
                v = regraA(c, f, t, branco);
            } else {
                if (formato == "E") v = regraA(c, f, t, branco);
                else if (formato == "T") v = regraC(c, f, t, branco);
                else v = i == 0 ? regraA(c, f, t, branco) : regraB(c, f, t, separador, branco);
                v = apara(v, branco);
            }
            if (i > 0 && separador) linha += separador;
            linha += v;
        }
        texto += linha + "\r\n";
    }
    return texto;
}

// ---- The page's step -----------------------------------------------------------------------

LayoutExpedicao::LayoutExpedicao(Log log, std::function<std::string(double)> numeroPedido)
    : log_(std::move(log)), numeroPedido_(std::move(numeroPedido)) {}

LayoutExpedicao::~LayoutExpedicao() {
    if (!pasta_.empty()) {
        // The error_code overload is used because an exception leaving a destructor would end the
        // program. A folder that cannot be removed is left behind silently.
        std::error_code ec;
        std::filesystem::remove_all(pasta_, ec);
    }
}

const std::string& LayoutExpedicao::pasta() {
    // The folder is created on first use and shared by all notes handled by this object, so a run
    // that writes no file leaves nothing on disk.
    if (pasta_.empty()) {
        // mkdtemp overwrites the six X characters in place, so the text must be writable. pasta_
        // is set only after success, so a failure leaves the destructor nothing to remove.
        std::string modelo = (std::filesystem::temp_directory_path() / "velta-expedicao-XXXXXX").string();
        // mkdtemp makes the folder for this user alone (0700).
        if (!::mkdtemp(modelo.data())) throw core::Exception("Não foi possível criar a pasta temporária.");
        pasta_ = modelo;
    }
    return pasta_;
}

void LayoutExpedicao::vermelho(const std::string& texto) {
    // Any red line also withdraws the closing success message that enviarLayoutExpedicao may
    // write.
    mensagemFinal_ = false;
    if (log_) log_(texto, ui::clRed);
}

std::string LayoutExpedicao::formatoLayoutExpedicao(double id_layout) {
    auto q = framework::ConsultaModulo(
        "SELECT FORMATO FROM VELTA_VEN.LAYOUT_ARQUIVO_EXP_REC WHERE ID_LAYOUT_ARQUIVO_EXP_REC = :ID_LAYOUT",
        "Q_FormatoLayoutExp");
    q->paramByName("ID_LAYOUT").setValue(core::Variant(id_layout));
    q->open();
    // The format is later compared with single letters, so surrounding blanks would make a valid
    // one look unknown.
    return core::trim(campos::texto(q->field(0)));
}

std::vector<CampoLayout> LayoutExpedicao::camposLayout(double id_layout) {
    auto q = framework::ConsultaModulo("SELECT A.CAMPO, D.DESCRICAO, A.FORMATO\n"
                                       "  FROM VELTA_VEN.V_ARQUIVO_EXPEDICAO A\n"
                                       "  JOIN VELTA_VEN.V_EXP_EXPEDICAO_CAMPOS_DISP D\n"
                                       "    ON D.ID_EXP_EXPEDICAO_CAMPOS = A.ID_EXP_EXPEDICAO_CAMPOS\n"
                                       " WHERE A.ID_LAYOUT_ARQUIVO_EXP_REC = :ID_LAYOUT\n"
                                       " ORDER BY A.ORDEM",
                                       "Q_LayoutArquivoCampos");
    q->paramByName("ID_LAYOUT").setValue(core::Variant(id_layout));
    q->open();
    std::vector<CampoLayout> r;
    // The query order becomes the order of the columns in the file and the field number shown in
    // error messages. Only the column name is trimmed: blanks in a format can be part of a fixed
    // text or count towards a width.
    for (q->first(); !q->eof(); q->next())
        r.push_back({core::trim(campos::texto(q->fieldByName("CAMPO"))), campos::texto(q->fieldByName("DESCRICAO")),
                     campos::texto(q->fieldByName("FORMATO"))});
    return r;
}

std::string LayoutExpedicao::sqlDados(const std::vector<CampoLayout>& campos, int* posicao, std::string* cabecalho) {
    // The columns the data view has: a field must name one of them.
    auto colunas = framework::ConsultaModulo("SELECT V.* FROM VELTA_VEN.V_DADOS_LAYOUT_ARQUIVO_EXP_REC V WHERE 1 = 0",
                                             "Q_ColunasLayoutExp");
    // The condition 1 = 0 returns no rows; opening the query serves only to learn the column
    // names.
    colunas->open();
    std::string sql = "SELECT";
    for (std::size_t i = 0; i < campos.size(); ++i) {
        const CampoLayout& c = campos[i];
        // Set before the check, so that the exception below is reported with the number and
        // heading of the field that caused it.
        if (posicao) *posicao = static_cast<int>(i + 1);
        if (cabecalho) *cabecalho = c.cabecalho;
        // The form of the name is tested first, then its presence in the view. Fields NUMERO and
        // SERIE would give "TMP.NUMERO AS C1, TMP.SERIE AS C2". Because the alias comes from the
        // position, a layout can use the same column twice.
        if (!campoValido(c.campo) || !colunas->findField(core::upper(c.campo)))
            throw core::Exception("O campo \"" + c.campo + "\" não pertence aos dados da Expedição.");
        // The heading never enters the statement: the columns are named by
        // position and the file takes its headings from the layout.
        sql += std::string(i == 0 ? "\n  TMP." : "\n ,TMP.") + core::upper(c.campo) + " AS C" + std::to_string(i + 1);
    }
    return sql + "\n FROM ( SELECT V.* \n   FROM VELTA_VEN.V_DADOS_LAYOUT_ARQUIVO_EXP_REC V \n"
                 "  WHERE V.ID_NOTA_FISCAL = :ID_NOTA_FISCAL \n ) TMP";
}

// Takes each note through the client's settings, the layout checks and the sending. The try block
// is inside the loop, so an error in one note is logged and the next one still runs.
void LayoutExpedicao::enviarLayoutExpedicao(db::DataSet& notas) {
    bool primeira = true;
    for (notas.first(); !notas.eof(); notas.next()) {
        // Cleared for each note, so the closing line after the loop depends on how the last note
        // ended.
        mensagemFinal_ = false;
        try {
            const core::Variant entidade = notas.fieldByName("ID_ENTIDADE_DEST").value();
            auto cliente = framework::ConsultaModulo(
                "SELECT C.ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, C.ID_LAYOUT_ARQUIVO_EXP_REC\n"
                "  FROM VELTA_FIN.CLIENTE C\n"
                "  JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = C.ID_ENTIDADE\n"
                " WHERE E.ID_ENTIDADE = :ID_ENTIDADE",
                "Q_ClienteLayoutExp");
            cliente->paramByName("ID_ENTIDADE").setValue(entidade);
            cliente->open();
            if (cliente->isEmpty()) continue;
            const double layout = cliente->fieldByName("ID_LAYOUT_ARQUIVO_EXP_REC").isNull()
                                      ? 0
                                      : cliente->fieldByName("ID_LAYOUT_ARQUIVO_EXP_REC").asFloat();
            const std::string idLayout = core::formatFloat("0", layout);
            const std::string idEntidade = entidade.isNull() ? std::string() : core::formatFloat("0", entidade.toDouble());
            auto verifica = framework::ConsultaModulo(
                "SELECT CASE WHEN NVL(L.ATIVO, 0) = 0 THEN 'A' WHEN NVL(L.EXPEDICAO, 0) = 0 THEN 'B' END SITUACAO\n"
                "  FROM VELTA_VEN.LAYOUT_ARQUIVO_EXP_REC L\n"
                " WHERE L.ID_LAYOUT_ARQUIVO_EXP_REC = :ID_LAYOUT",
                "Q_VerificaLayoutExp");
            verifica->paramByName("ID_LAYOUT").setValue(core::Variant(layout));
            verifica->open();
            // Empty means there is no objection: CASE gives Null for an active expedition layout,
            // and a layout that is not found also ends up empty. An inactive layout is reported as
            // "A" even when it also has the wrong type.
            const std::string situacao = verifica->isEmpty() ? std::string() : campos::texto(verifica->field(0));
            const std::string inicio = "Arquivo Expedição não enviado porque o Layout " + idLayout +
                                       " parametrizado nas Preferências do Cliente " + idEntidade;
            if (situacao == "A") {
                vermelho(inicio + " não está Ativo.");
                continue;
            }
            if (situacao == "B") {
                vermelho(inicio + " não é do tipo Expedição.");
                continue;
            }
            // Tested after the layout, so a client with an inactive layout gets the red line even
            // if it does not take the file by e-mail.
            if (cliente->fieldByName("ENVIAR_ARQUIVO_EXPEDICAO_EMAIL").isNull() ||
                cliente->fieldByName("ENVIAR_ARQUIVO_EXPEDICAO_EMAIL").asInteger() != 1)
                continue;
            // The opening lines are written once per run, and only when some note passes all the
            // checks above.
            if (primeira) {
                log_("Configurando Layout Da Expedição para envio de email...", ui::clBlack);
                log_("Carregando parâmetros...", ui::clBlack);
                primeira = false;
            }
            const std::vector<CampoLayout> campos = camposLayout(layout);
            if (campos.empty()) continue;
            gerarLayoutExpedicao(campos, campos::texto(notas.fieldByName("NUMERO_DOCUMENTO")),
                                 notas.fieldByName("CODIGO_EMPRESA").asFloat(), campos::texto(notas, "NOME_DEST"),
                                 layout, notas.fieldByName("ID_NOTA_FISCAL").asFloat(),
                                 entidade.isNull() ? 0 : entidade.toDouble());
        } catch (const std::exception& e) {
            vermelho(e.what());
        }
    }
    if (mensagemFinal_ && textoEncontrado_) log_("Envio de email com o Layout da Expedição finalizado.", ui::clBlack);
}

void LayoutExpedicao::gerarLayoutExpedicao(const std::vector<CampoLayout>& campos, const std::string& numero_documento,
                                           double codigo_empresa, const std::string&, double id_layout,
                                           double id_nota_fiscal, double id_entidade_destino) {
    // DISTINCT keeps an address registered twice from receiving two notifications for the same
    // note.
    auto emails = framework::ConsultaModulo("SELECT DISTINCT EMAIL FROM VELTA_VEN.ENTIDADE_EMAIL\n"
                                            " WHERE ID_ENTIDADE = :ID_ENTIDADE AND TIPO_MAIL = 'FA'\n"
                                            " ORDER BY EMAIL",
                                            "Q_EmailLayoutExp");
    emails->paramByName("ID_ENTIDADE").setValue(core::Variant(id_entidade_destino));
    emails->open();
    std::vector<std::string> enderecos;
    for (emails->first(); !emails->eof(); emails->next()) enderecos.push_back(campos::texto(emails->field(0)));

    int posicao = 0;
    std::string cabecalho;
    // Stays empty until a path has been chosen, which tells the catch block whether there may be a
    // file to delete.
    std::string arquivo;
    try {
        const std::string sql = sqlDados(campos, &posicao, &cabecalho);
        auto dados = framework::ConsultaModulo(sql, "Q_DadosLayoutExp");
        dados->paramByName("ID_NOTA_FISCAL").setValue(core::Variant(id_nota_fiscal));
        dados->open();
        if (dados->isEmpty()) {
            vermelho("Arquivo Layout Da Expedição não foi gerado, pois não existe dados de Expedição por Leitora para "
                     "envio do Arquivo por E-mail!");
            return;
        }
        // Set as soon as there is data. Any later call to vermelho, here or in
        // notificarLayoutExpedicao, clears it again, so this line must come before the sending.
        mensagemFinal_ = true;
        const std::string formato = formatoLayoutExpedicao(id_layout);
        const std::string extensao = extensaoLayout(formato);
        if (!extensao.empty()) {
            // This name is also the one the recipient sees on the attachment. Document "12.345" in
            // format E gives EXPEDICAO_NF12345.csv.
            arquivo = pasta() + "/EXPEDICAO_NF" + digitos(numero_documento) + extensao;
            std::error_code ec;
            std::filesystem::remove(arquivo, ec);
            // The text is built and converted before the file is opened, so a format or character
            // error leaves no half-written file.
            const std::string texto = paraAnsi(textoLayout(*dados, campos, formato, &posicao, &cabecalho));
            {
                // Binary mode keeps the line ends as they were built. The inner block closes the
                // stream, so all of the content is on disk before notificarLayoutExpedicao reads
                // it back.
                std::ofstream out(arquivo, std::ios::binary | std::ios::trunc);
                out << texto;
                if (!out) throw core::Exception("Não foi possível gravar o arquivo " + arquivo);
            }
            const std::string chave = core::formatFloat("0", id_nota_fiscal);
            // Must be set before the loop: notificarLayoutExpedicao uses it to look up the order
            // number.
            notaEmEnvio_ = id_nota_fiscal;
            for (const std::string& email : enderecos)
                notificarLayoutExpedicao(arquivo, email, codigo_empresa, numero_documento, chave);
            std::filesystem::remove(arquivo, ec);
        }
        // Checked after the file has been built, so problems in the layout are reported even for a
        // client without addresses.
        if (enderecos.empty())
            vermelho("Este cliente não possui email parametrizado no cadastro de entidade, para o recebimento do "
                     "documento " + numero_documento + "!");
    } catch (const std::exception& e) {
        if (!arquivo.empty()) {
            std::error_code ec;
            std::filesystem::remove(arquivo, ec);
        }
        vermelho("Este cliente está configurado para enviar arquivo da Expedição por e-mail e o Layout configurado "
                 "possui o campo " + std::to_string(posicao) + " - " + cabecalho + " com problema de formato." +
                 " Por favor, verifique o Cadastro de Layout de Arquivo Expedição/Recepção! " + e.what());
    }
}

// Stores one notification for one address, with the file attached. Errors while reading the file
// or inserting are logged and returned as false, so the remaining addresses are still tried; an
// error in the text query below goes up to the caller.
bool LayoutExpedicao::notificarLayoutExpedicao(const std::string& arquivo, const std::string& email,
                                               double codigo_empresa, const std::string&, const std::string& chave) {
    auto texto = framework::ConsultaModulo("SELECT AT.MENSAGEM, AT.ASSUNTO, PN.REMETENTE_DEFAULT\n"
                                           "  FROM VELTA_VEN.PARAMETROS P\n"
                                           "  JOIN VELTA.AUTO_TEXTO AT ON AT.ID_AUTO_TEXTO = P.ID_AUTO_TEXTO_EXPED_FAT_EMAIL\n"
                                           "  JOIN VELTA.PROCESSO_NOTIFICACAO PN ON PN.ID_PROCESSO_NOTIFICACAO = 7\n"
                                           " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA",
                                           "Q_AutoTextoLayoutExp");
    texto->paramByName("CODIGO_EMPRESA").setValue(core::Variant(codigo_empresa));
    texto->open();
    // Kept in the object because enviarLayoutExpedicao also needs it to decide on its closing
    // line.
    textoEncontrado_ = !texto->isEmpty();
    if (!textoEncontrado_) {
        vermelho("Não foi possível enviar o arquivo da Expedição por E-mail, porque o Auto Texto não foi configurado! "
                 "Por favor, verifique os Parâmetros Comerciais, aba Faturamento / Arquivo Expedição!");
        return false;
    }
    // Without a callback the order number is empty, and the placeholder simply disappears from
    // subject and message.
    const std::string pedido = numeroPedido_ ? numeroPedido_(notaEmEnvio_) : std::string();
    const std::string mensagem =
        trocaSemCaixa(campos::texto(texto->fieldByName("MENSAGEM")), "<NUMERO_PEDIDO>", pedido);
    const std::string assunto = trocaSemCaixa(campos::texto(texto->fieldByName("ASSUNTO")), "<NUMERO_PEDIDO>", pedido);
    const core::Variant remetente = texto->fieldByName("REMETENTE_DEFAULT").value();

    db::Database& banco = db::Database::byName(framework::kConexaoModulo);
    try {
        // The file is read in full before the transaction starts, so a missing file fails without
        // touching the database.
        core::Bytes conteudo;
        {
            std::ifstream in(arquivo, std::ios::binary);
            if (!in) throw core::Exception("Arquivo " + arquivo + " não encontrado.");
            conteudo.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // The notification and its attachment go together: a notification
        // without its file would be mailed announcing what it lacks (a
        // transaction the caller holds is joined, and stays the caller's).
        db::Transaction transacao(banco);
        // Drawn before the inserts because the attachment row must refer to the same notification.
        const double id = Funcoes::ProximoSequencial("VELTA.SQ_NOTIFICACAO");
        auto cabecalho = framework::ConsultaModulo(
            "INSERT INTO VELTA.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, USUARIO_CRIACAO, "
            "TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA)\n"
            "VALUES (:ID_NOTIFICACAO, 7, SYSDATE, TRIM(USER), 'E', :REMETENTE, :DESTINATARIO, :ASSUNTO, :MENSAGEM, 0, "
            "'VELTA_NFE.NOTA_FISCAL', :CHAVE, :CODIGO_EMPRESA)",
            "Q_InserirNotificacaoLayoutExp");
        cabecalho->paramByName("ID_NOTIFICACAO").setValue(core::Variant(id));
        cabecalho->paramByName("REMETENTE").setValue(remetente);
        cabecalho->paramByName("DESTINATARIO").setValue(core::Variant(email));
        cabecalho->paramByName("ASSUNTO").setValue(core::Variant(assunto));
        cabecalho->paramByName("MENSAGEM").setAsMemo(mensagem);
        // The id of the invoice as text; together with the table name in the statement it links
        // the notification to its note.
        cabecalho->paramByName("CHAVE").setValue(core::Variant(chave));
        cabecalho->paramByName("CODIGO_EMPRESA").setValue(core::Variant(codigo_empresa));
        cabecalho->execSQL();
        auto anexo = framework::ConsultaModulo(
            "INSERT INTO VELTA.NOTIFICACAO_ANEXO (ID_NOTIFICACAO_ANEXO, ID_NOTIFICACAO, ANEXO, NOME_ARQUIVO)\n"
            "VALUES (:ID_NOTIFICACAO_ANEXO, :ID_NOTIFICACAO, :ANEXO, :NOME_ARQUIVO)",
            "Q_InserirAnexoLayoutExp");
        anexo->paramByName("ID_NOTIFICACAO_ANEXO").setValue(core::Variant(Funcoes::ProximoSequencial("VELTA.SQ_NOTIFICACAO_ANEXO")));
        anexo->paramByName("ID_NOTIFICACAO").setValue(core::Variant(id));
        // The content is moved, so conteudo must not be used after this line.
        anexo->paramByName("ANEXO").setAsBlob(std::move(conteudo));
        // Only the file name is stored, without the temporary folder, which does not outlive the
        // run.
        anexo->paramByName("NOME_ARQUIVO").setValue(core::Variant(std::filesystem::path(arquivo).filename().string()));
        anexo->execSQL();
        transacao.commit();
        return true;
    } catch (const std::exception& e) {
        vermelho(std::string("ocorreu um erro e não foi possível gerar na Notificação o Layout da Expedição Verifique: ") +
                 e.what());
        return false;
    }
}

// ---- Binding ---------------------------------------------------------------------------------

void ligarExpedicao(TF_eDoc& tela, EDocEnvio::EnvioNFe& envio) {
    // The hook keeps this pointer after the function returns, so the form must live at least as
    // long as the hook can be called.
    TF_eDoc* t = &tela;
    envio.ganchos.arquivosExpedicao = [t](db::DataSet& notas) {
        // A new object for each call: its flags start afresh and its temporary folder is removed
        // when the hook ends. Log lines go to the form in the colour they were given.
        LayoutExpedicao l([t](const std::string& texto, ui::Color cor) { t->exibirLog(texto, cor); },
                          [t](double nota) {
                              // The order of the note being sent, not of the grid's current row.
                              db::Query* r = t->paginaRomaneio().Q_Romaneio;
                              // When the shipping-list query is absent or closed, the order number
                              // is left empty and the sending goes on.
                              if (!r || !r->active()) return std::string();
                              const core::Variant pedido =
                                  r->lookup("ID_NOTA_FISCAL", {core::Variant(nota)}, "NUMERO_PEDIDO");
                              return pedido.toString();
                          });
        l.enviarLayoutExpedicao(notas);
    };
}

} // namespace EDocExpedicao
