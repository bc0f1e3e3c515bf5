/*
 * Builds the CR LF separated NAME=value text of a fiscal document from database rows and adds the
 * pieces around it: batch number, CSRT hash, e-mail lines and the dates of technical notes. The
 * caller places a dataset on a row; the writer walks its columns and sends each value through the
 * same cleaning as ValorTX2 before appending it to the list. The e-mail builders and the batch
 * number append to such a list too, so the order of calls is the order of lines in the text. Once
 * the list is complete, its text can be stored in the note's row. The functions keep no state
 * between calls; what they share is the connection name and the lists passed in.
 */
#include "edoc/tx2/U_TX2.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "core/digest.h"
#include "core/errors.h"
#include "core/settings.h"
#include "core/utf.h"
#include "db/query.h"

namespace TX2 {

namespace {

// TextoTX2 counts two bytes per line and copies exactly two characters from here, so a break of
// another length needs both places changed.
constexpr const char* kQuebra = "\r\n";

// The query comes back closed: the caller binds its parameters first and then opens or executes
// it.
std::unique_ptr<db::Query> consulta(std::string_view sql, const std::string& conexao) {
    auto q = std::make_unique<db::Query>();
    q->setDatabaseName(conexao);
    q->setSql(sql);
    return q;
}

// Works on its own copy, so the caller's list keeps its separators.
std::string substitui(std::string texto, char de, char para) {
    for (char& c : texto)
        if (c == de) c = para;
    return texto;
}

// Judged on the cleaned value, the one that would be written, so a list of nothing but spaces
// counts as empty.
bool vazia(const std::string& lista) { return core::trim(ValorTX2(lista)).empty(); }

// The recipient lines shared by the NF-e and the NFS-e; false when there is
// nobody to mail.
bool linhasDestinatarios(ClienteEDoc::LinhasTX2& nfe, const std::string& destinatarios,
                         const std::string& transportadora) {
    const bool temDestinatario = !vazia(destinatarios);
    const bool temTransportadora = !vazia(transportadora);
    if (temDestinatario && temTransportadora) {
        nfe.push_back("EmailDestinatario=" + ValorTX2(destinatarios));
        nfe.push_back("EmailCCo=" + ValorTX2(transportadora));
    } else if (temDestinatario) {
        nfe.push_back("EmailDestinatario=" + ValorTX2(destinatarios));
    } else if (temTransportadora) {
        // With no customer address the carrier moves up from blind copy to main recipient, so the
        // block has an EmailDestinatario line whenever anybody is mailed.
        nfe.push_back("EmailDestinatario=" + ValorTX2(transportadora));
    } else {
        // Nothing has been appended at this point, so a caller can stop here without leaving half
        // an e-mail block in the list.
        return false;
    }
    return true;
}

// Letters and digits only: the identifier names an environment variable.
bool identificadorCSRT(std::string_view id) {
    // An empty identifier passes this loop; CodigoCSRT tests for that case before calling.
    for (const char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

// No technical note counts as in force on or before this day.
core::DateTime inicioVigencias() { return core::encodeDate(2021, 1, 1); }

} // namespace

// ---- The writer ----------------------------------------------------------------------

namespace {

// A character that may end a line, or a control character, starts a
// multi-byte candidate (NEL, U+2028, U+2029 all begin with 0xC2 or 0xE2).
constexpr bool especialTX2(unsigned char c) { return c < 0x20 || c == 0x7F || c == 0xC2 || c == 0xE2; }

// The same by a table of the 256 bytes: one load per character.
constexpr std::array<bool, 256> kEspeciaisTX2 = [] {
    std::array<bool, 256> t{};
    // The counter is wider than a byte on purpose: an unsigned char would wrap from 255 to 0 and
    // the loop would not end.
    for (unsigned c = 0; c < 256; ++c) t[c] = especialTX2(static_cast<unsigned char>(c));
    return t;
}();

// Whether the value holds such a character.
bool temEspecialTX2(std::string_view valor) {
    // The cast matters where char is signed: byte 0xC2 would otherwise be a negative index into
    // the table.
    for (const char c : valor)
        if (kEspeciaisTX2[static_cast<unsigned char>(c)]) return true;
    return false;
}

// Appends ValorTX2(valor) to `destino` for a value with a special character.
[[gnu::noinline]] void acrescentaEspecialTX2(std::string& destino, std::string_view valor) {
    // Built apart from `destino`, which already holds at least the field name when a line is being
    // written; joinLines must see this value alone.
    std::string t;
    t.reserve(valor.size());
    // Reads past the end give 0, which matches no continuation byte, so a sequence cut off at the
    // end of the value needs no bounds test below.
    const auto byte = [&](std::size_t i) { return i < valor.size() ? static_cast<unsigned char>(valor[i]) : 0u; };
    for (std::size_t i = 0; i < valor.size(); ++i) {
        const unsigned char c = byte(i);
        if (c < 0x20 || c == 0x7F) {
            // A tab or any other control character becomes a line break as well. CR stays CR, so a
            // CR LF pair reaches joinLines still as a pair.
            t += c == '\r' ? '\r' : '\n';
        } else if (c == 0xC2 && byte(i + 1) == 0x85) {   // NEL
            t += '\n';
            ++i;
        } else if (c == 0xE2 && byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9)) {
            t += '\n';   // line and paragraph separators
            // Skips the two continuation bytes; the loop's own step takes the lead byte, three in
            // all. NEL has two bytes and so skips one.
            i += 2;
        } else {
            // Lead bytes that proved harmless land here too: "º" is C2 BA, so C2 is copied now and
            // BA on the next pass, and the character survives whole.
            t += static_cast<char>(c);
        }
    }
    destino.append(core::joinLines(t));
}

// Appends ValorTX2(valor) to `destino`: most values hold no control character
// and no line separator, and are appended trimmed without a copy of their own.
inline void acrescentaValorTX2(std::string& destino, std::string_view valor) {
    if (!temEspecialTX2(valor)) {
        destino.append(core::trimmedView(valor));
        return;
    }
    acrescentaEspecialTX2(destino, valor);
}

} // namespace

std::string ValorTX2(std::string_view valor) {
    std::string t;
    acrescentaValorTX2(t, valor);
    return t;
}

namespace {

// One field line NAME=value at the end of the list, made in place in one piece.
void acrescentaCampo(std::vector<std::string>& lista, std::string_view nome, std::string_view valor) {
    std::string& linha = lista.emplace_back();
    // Room for the name, the '=' and the untrimmed value, so a plain value is appended without a
    // second allocation.
    linha.reserve(nome.size() + 1 + valor.size());
    linha.append(nome).push_back('=');
    acrescentaValorTX2(linha, valor);
}

// The same line for the list that keeps its text in one piece. A plain value goes in as a trimmed
// view; a special one is built at the end of that text, which works because acrescentaEspecialTX2
// appends and never clears.
void acrescentaCampo(ClienteEDoc::LinhasTX2& lista, std::string_view nome, std::string_view valor) {
    if (!temEspecialTX2(valor)) {
        lista.acrescentaCampo(nome, core::trimmedView(valor));
        return;
    }
    lista.acrescentaLinha([&](std::string& texto) {
        texto.append(nome).push_back('=');
        acrescentaEspecialTX2(texto, valor);
    });
}

// One body for both list types; the type of `lista` picks the acrescentaCampo overload. It writes
// the current row and does not move the cursor, so a caller with several rows calls it once for
// each.
template <class Lista>
void escreveLinhas(Lista& lista, const db::DataSet& tagQuery, int colunasChave) {
    const int colunas = tagQuery.fieldCount();
    // With 5 columns and 1 key column the loop below covers indexes 0 to 3. If the keys take up
    // all the columns there is nothing to write.
    if (colunas <= colunasChave || !tagQuery.active() || tagQuery.isEmpty()) return;
    // A value that is not text in the row is made here, once per writer call.
    std::string feito;
    const db::DataSet::RowReader linha = tagQuery.currentRow();
    // The key columns close the row and are never written.
    for (int i = 0; i < colunas - colunasChave; ++i) {
        // Each value is read once, in place when the row holds it as text.
        std::string_view valor;
        // When no text is delivered the whole line is left out, instead of a NAME= with nothing
        // after it. The view may point into `feito`, which the next column reuses, so it must be
        // appended before the loop goes on.
        if (!linha.textView(i, valor, feito)) continue;
        acrescentaCampo(lista, linha.field(i).fieldName(), valor);
    }
}

} // namespace

void gerarLinhasTX2(std::vector<std::string>& lista, const db::DataSet& tagQuery) {
    // Without a count, one key column is assumed, so the last column of the query is not written.
    escreveLinhas(lista, tagQuery, 1);
}
void gerarLinhasTX2(std::vector<std::string>& lista, const db::DataSet& tagQuery, int colunasChave) {
    escreveLinhas(lista, tagQuery, colunasChave);
}
void gerarLinhasTX2(ClienteEDoc::LinhasTX2& lista, const db::DataSet& tagQuery) { escreveLinhas(lista, tagQuery, 1); }
void gerarLinhasTX2(ClienteEDoc::LinhasTX2& lista, const db::DataSet& tagQuery, int colunasChave) {
    escreveLinhas(lista, tagQuery, colunasChave);
}

double gerarNumeroLote(ClienteEDoc::LinhasTX2& lista, const std::string& conexao) {
    const double numero = proximoValorSequencia("velta_nfe.sq_numero_lote", conexao);
    // Rounded to an integer first, because to_string of a double would write 1234 as 1234.000000.
    // Each call draws a new number from the sequence, even if the batch is later dropped.
    lista.push_back("NumLote=" + std::to_string(std::llround(numero)));
    return numero;
}

std::string gerarHashCSRT(std::string_view csrt, std::string_view chaveAcesso) {
    std::string entrada;
    entrada.reserve(csrt.size() + chaveAcesso.size());
    // The order is part of the result: code first, access key second, with no separator. Code
    // "ABC" and key "3524" are hashed as "ABC3524".
    entrada.append(csrt).append(chaveAcesso);
    try {
        return core::sha1Base64(entrada);
    } catch (const core::Exception&) {
        throw core::Exception("Falha ao calcular o hash do CSRT");
    }
}

std::optional<std::string> CodigoCSRTDoArquivo(const std::filesystem::path& arquivo, std::string_view id_csrt) {
    struct stat st {};
    // A file that cannot be examined counts as no configuration and gives an empty result, while
    // one that exists with the wrong owner or mode raises an error.
    if (arquivo.empty() || ::stat(arquivo.c_str(), &st) != 0) return std::nullopt;
    // The octal mask 077 covers all group and other bits: 0640 & 077 leaves 040 and is refused,
    // while 0600 and 0400 leave 0 and pass.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        throw core::Exception("O arquivo de configuração " + arquivo.string() +
                              " deve pertencer ao usuário e ser legível só por ele (modo 0600).");
    // Both sides are compared in lower case, so identifier "AB" finds a line that starts with
    // "CSRT_ab=".
    const std::string nome = "csrt_" + core::lower(id_csrt);
    std::ifstream in(arquivo);
    std::string linha;
    while (std::getline(in, linha)) {
        const std::string t = core::trim(linha);
        if (t.empty() || t[0] == '#') continue;
        // Splits at the first '=', so a code that itself contains '=' is kept whole. The first
        // matching line wins, and lines without '=' are passed over.
        const std::size_t igual = t.find('=');
        if (igual != std::string::npos && core::lower(core::trim(t.substr(0, igual))) == nome)
            return core::trim(t.substr(igual + 1));
    }
    return std::nullopt;
}

std::optional<std::string> CodigoCSRT(std::string_view id_csrt) {
    const std::string id = core::trim(id_csrt);
    if (id.empty() || !identificadorCSRT(id)) return std::nullopt;
    // The environment goes before the file: identifier "a1" reads VELTA_NOTASENTRADA_CSRT_A1. A
    // variable that is set but empty is still returned, without a look at the file, and
    // obterHashCSRT then treats it as not configured.
    if (const char* e = std::getenv(("VELTA_NOTASENTRADA_CSRT_" + core::upper(id)).c_str())) return std::string(e);
    return CodigoCSRTDoArquivo(core::moduleSettingsFile(), id);
}

std::string obterHashCSRT(int envia_hash_resp_tecnico, std::string_view id_csrt, std::string_view chaveAcesso) {
    // Any setting other than 1 gives an empty hash and never looks for the code, so a missing code
    // is an error only for those who send the hash.
    if (envia_hash_resp_tecnico != 1) return {};
    const auto codigo = CodigoCSRT(id_csrt);
    if (!codigo || codigo->empty())
        throw core::Exception("Atenção! Código CSRT do responsável técnico " + core::trim(id_csrt) +
                              " não configurado!");
    return gerarHashCSRT(*codigo, chaveAcesso);
}

std::string TextoTX2(const std::vector<std::string>& linhas) {
    std::size_t tamanho = 0;
    // The 2 is the line break, which the last line gets too: "A=1" and "B=2" make 10 bytes. This
    // sum must match what the loop below writes, since the copy has no bounds check.
    for (const auto& l : linhas) tamanho += l.size() + 2;
    // Sized once and filled in place: a text of tens of thousands of lines
    // is copied line by line without the checks of two appends per line.
    std::string texto(tamanho, '\0');
    char* p = texto.data();
    for (const auto& l : linhas) {
        std::memcpy(p, l.data(), l.size());
        p += l.size();
        *p++ = kQuebra[0];
        *p++ = kQuebra[1];
    }
    return texto;
}

// This list already keeps its lines as one text, so nothing is copied; the reference must not
// outlive the list.
const std::string& TextoTX2(const ClienteEDoc::LinhasTX2& linhas) { return linhas.texto(); }

// ---- E-mail lines --------------------------------------------------------------------

void buscarEmailsDocumento(int id_nota, std::string& destinatarios, std::string& numero_documento,
                           std::string& transportadora, const std::string& conexao) {
    // Cleared first because the loop appends. The document number comes from the same rows as the
    // addresses, so a note without any address leaves all three empty.
    destinatarios.clear();
    numero_documento.clear();
    transportadora.clear();
    // UNION drops an address repeated within the same type, and the ordering by type and address
    // gives the same list on every run. An address that serves both customer and carrier stays in
    // both lists, as TIPO differs.
    auto q = consulta(
        "SELECT 'D' TIPO, ee.EMAIL, nf.NUMERO_DOCUMENTO\n"
        "  FROM VELTA_NFE.NOTA_FISCAL nf\n"
        "  JOIN VELTA_VEN.ENTIDADE_EMAIL ee ON ee.ID_ENTIDADE = nf.ID_ENTIDADE_DEST\n"
        " WHERE nf.ID_NOTA_FISCAL = :id_nota\n"
        "   AND ee.TIPO_MAIL = 'FA'\n"
        "UNION\n"
        "SELECT 'T' TIPO, ee.EMAIL, nf.NUMERO_DOCUMENTO\n"
        "  FROM VELTA_NFE.NOTA_FISCAL nf\n"
        "  JOIN VELTA_VEN.TRANSPORTADORA t ON t.SEQUENCIAL_TRANSPORTADORA = nf.SEQUENCIAL_TRANSPORTADORA\n"
        "  JOIN VELTA_VEN.ENTIDADE_EMAIL ee ON ee.ID_ENTIDADE = t.ID_ENTIDADE\n"
        " WHERE nf.ID_NOTA_FISCAL = :id_nota\n"
        "   AND ee.TIPO_MAIL = 'FA'\n"
        " ORDER BY 1, 2",
        conexao);
    // The name occurs in both halves of the UNION and is bound once for the two.
    q->paramByName("id_nota").setAsInteger(id_nota);
    q->open();
    for (q->first(); !q->eof(); q->next()) {
        const std::string email = q->fieldByName("EMAIL").asString();
        std::string& lista = q->fieldByName("TIPO").asString() == "D" ? destinatarios : transportadora;
        if (!lista.empty()) lista += ",";
        lista += email;
        numero_documento = q->fieldByName("NUMERO_DOCUMENTO").asString();
    }
}

void gerarLinhasEmailNFe(TNFe& nfe, const std::string& conexao) {
    std::string destinatarios, numero, transportadora;
    buscarEmailsDocumento(nfe.id_nota, destinatarios, numero, transportadora, conexao);
    // Without recipients the subject, text and attachment lines are left out as well, so the
    // document carries no e-mail block at all.
    if (!linhasDestinatarios(nfe.NFe, destinatarios, transportadora)) return;
    nfe.NFe.push_back("Assunto=NOTA FISCAL ELETRÔNICA : " + ValorTX2(numero));
    nfe.NFe.push_back("Texto=Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica ");
    nfe.NFe.push_back("AnexaPDF=1");
}

void gerarLinhasEmailNFSe(TNFe& nfe, const std::string& conexao) {
    std::string destinatarios, numero, transportadora;
    buscarEmailsDocumento(nfe.id_nota, destinatarios, numero, transportadora, conexao);
    // The lists arrive joined by commas and are written here with semicolons: "a,b" becomes "a;b".
    // The NF-e keeps the commas.
    if (!linhasDestinatarios(nfe.NFe, substitui(destinatarios, ',', ';'), substitui(transportadora, ',', ';')))
        return;
    nfe.NFe.push_back("Assunto=NOTA FISCAL DE SERVICO ELETRONICA : " + ValorTX2(numero));
    nfe.NFe.push_back("Texto=Segue em anexo o XML e o PDF da Nota Fiscal de Serviço Eletrônica ");
}

// ---- Stored text ---------------------------------------------------------------------

bool gravarArquivoTX2(const TNFe& nfe, const std::string& conexao) {
    try {
        auto q = consulta(
            "UPDATE VELTA_NFE.NOTA_FISCAL SET ARQUIVO_TX2 = :arquivo_tx2 WHERE ID_NOTA_FISCAL = :id_nota_fiscal",
            conexao);
        q->paramByName("arquivo_tx2").setAsMemo(nfe.NFe.texto());
        q->paramByName("id_nota_fiscal").setAsInteger(nfe.id_nota);
        q->execSQL();
        // An update that matches no note raises no error but counts as not stored.
        return q->rowsAffected() > 0;
    } catch (const std::exception&) {
        // Storing the text is a record for later; the document goes out anyway.
        return false;
    }
}

// ---- Technical notes in force ----------------------------------------------------

std::string LetraAmbiente(std::string_view rotuloAmbiente) {
    // Takes the first character, counting from 1: "Homologação" gives "H". An empty label falls
    // back to "P".
    return rotuloAmbiente.empty() ? std::string("P") : core::copyUtf16(rotuloAmbiente, 1, 1);
}

core::DateTime obterDataVigenciaNT(const std::string& codigo, const std::string& modelo, const std::string& ambiente,
                                   double versao, double empresa, const std::string& conexao) {
    auto q = consulta(
        "SELECT velta_pdv.datavigencianotatecnica(:CODTECNICO, :EMPRESA, :MODELO_DOCUMENTO, :VERSAO, :AMBIENTE)"
        " DATA_VIGENCIA FROM dual",
        conexao);
    q->paramByName("CODTECNICO").setAsString(codigo);
    q->paramByName("EMPRESA").setAsFloat(empresa);
    q->paramByName("MODELO_DOCUMENTO").setAsString(modelo);
    q->paramByName("VERSAO").setAsFloat(versao);
    q->paramByName("AMBIENTE").setAsString(ambiente);
    q->open();
    const db::Field& data = q->fieldByName("DATA_VIGENCIA");
    // Zero stands for no date known. It lies before inicioVigencias, so notaTecnicaVigente reads
    // it as not in force.
    return q->isEmpty() || data.isNull() ? 0.0 : data.asDateTime();
}

bool dadosModeloMDFe(double id_mdfe, double& empresa, std::string& modelo, const std::string& conexao) {
    auto q = consulta(
        "SELECT CODIGO_EMPRESA, NVL(MODELO_CODIGO_DOCUMENTO, '58') MODELO FROM VELTA_FIS.MDFE WHERE ID_MDFE = :id_mdfe",
        conexao);
    q->paramByName("id_mdfe").setAsFloat(id_mdfe);
    q->open();
    // When the manifest is not found, `empresa` and `modelo` keep what the caller put in them, so
    // they may be used only after a true result.
    if (q->isEmpty()) return false;
    empresa = q->fieldByName("CODIGO_EMPRESA").asFloat();
    modelo = q->fieldByName("MODELO").asString();
    // NVL in the query replaces a null model; this catches one that holds only blanks.
    if (core::trim(modelo).empty()) modelo = "58";
    return true;
}

core::DateTime obterDataVigenciaNTMDFe(const std::string& codigo, double versao, double id_mdfe,
                                       std::string_view rotuloAmbiente, const std::string& conexao) {
    double empresa = 0;
    std::string modelo;
    // An unknown manifest gets the floor date itself, which the strict comparison in
    // notaTecnicaVigente turns into not in force.
    if (!dadosModeloMDFe(id_mdfe, empresa, modelo, conexao)) return inicioVigencias();
    return obterDataVigenciaNT(codigo, modelo, LetraAmbiente(rotuloAmbiente), versao, empresa, conexao);
}

bool notaTecnicaVigente(const std::string& codigo, double versao, double id_mdfe, std::string_view rotuloAmbiente,
                        const std::string& conexao) {
    const core::DateTime vigencia = obterDataVigenciaNTMDFe(codigo, versao, id_mdfe, rotuloAmbiente, conexao);
    // The floor is exclusive and the server's time inclusive: 1 January 2021 gives false, and a
    // note starting at this very moment gives true. The date is tested first, so the clock query
    // is skipped when no usable date came back.
    return vigencia > inicioVigencias() && vigencia <= dataHoraServidor(conexao);
}

bool notaTecnica2021001Vigente(double id_mdfe, std::string_view rotuloAmbiente, const std::string& conexao) {
    return notaTecnicaVigente("2021.001", 1.01, id_mdfe, rotuloAmbiente, conexao);
}

// The counterpart of consulta for a query the caller owns; it too leaves the query closed.
void prepara(db::Query& q, std::string_view sql, const std::string& conexao) {
    q.setDatabaseName(conexao);
    q.setSql(sql);
}

core::DateTime dataHoraServidor(const std::string& conexao) {
    db::Query q;
    // The quotes keep the alias in mixed case, since Oracle folds unquoted names to upper case.
    prepara(q, "SELECT SYSDATE \"Data\" FROM DUAL", conexao);
    q.open();
    return q.fieldByName("Data").asDateTime();
}

double proximoValorSequencia(std::string_view sequencia, const std::string& conexao) {
    const std::string nome(sequencia);
    try {
        db::Query q;
        // An object name cannot be a bind parameter, so the sequence name becomes part of the
        // statement text. NEXTVAL is not undone by a rollback, so gaps in the numbers are normal.
        prepara(q, "SELECT " + nome + ".NEXTVAL SEQUENCIAL FROM DUAL", conexao);
        q.open();
        return q.fieldByName("SEQUENCIAL").asFloat();
    } catch (const std::exception&) {
        throw core::Exception("Sequence " + nome + " não existe!");
    }
}

} // namespace TX2
