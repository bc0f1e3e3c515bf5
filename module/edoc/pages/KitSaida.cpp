// What the pages of the e-document screen share about their outputs: the
// refusals and closing messages of a print, the names of the files downloaded
// from the gateway and of the merged ones, the user's private folder; the
// checks of a selection before an e-mail or an export, the mailing of one
// document to its addresses and the writing of an exported file.
#include "edoc/pages/KitSaida.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "io/files.h"
#include "io/pdf.h"
#include "ui/dialogs.h"

namespace EDocPagina {

namespace fs = std::filesystem;

const char* const kNenhumSelecionado = "Nenhum Documento Selecionado para ser Impresso!";

namespace {

// The billing addresses of an entity.
const char* const kSqlEmail =
    "SELECT DISTINCT E.ID_ENTIDADE, E.EMAIL, E.TIPO_MAIL FROM VELTA_VEN.ENTIDADE_EMAIL E\n"
    " WHERE E.ID_ENTIDADE = :ID_ENTIDADE AND E.TIPO_MAIL = 'FA'\n"
    " ORDER BY E.EMAIL";

// What verificaSelecao needs for one kind of operation: the two columns to read and the pieces of
// its messages. The refusal reads prefixo, the numbers, then sufixo.
struct Checagem {
    const char* situacao;
    const char* numero;
    const char* prefixo;
    const char* sufixo;
    // Shown alone when the selection has no rows.
    const char* selecioneUm;
};

// Keeps the wording and column names in one table, so verificaSelecao stays the same for each
// operation and document kind.
Checagem checagem(ChecagemSelecao c) {
    using C = ChecagemSelecao;
    // There is no default branch, which lets the compiler warn when a new enumerator has no case.
    switch (c) {
        case C::ReenviarEmail:
            return {"SITUACAO", "NUMERO_DOCUMENTO", "Para a(s) nota(s) ",
                    " selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de notas "
                    "fiscais Autorizadas ou Canceladas! ",
                    "Atenção! Selecione uma nota para prosseguir! "};
        case C::ReenviarEmailCTe:
            return {"SITUACAO", "NUMERO_DOCUMENTO", "Para a(s) cte(s) ",
                    " selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de CTes "
                    "Autorizadas ou Canceladas! ",
                    "Atenção! Selecione uma CTe para prosseguir! "};
        case C::ReenviarEmailNFSe:
            return {"SITUACAO", "NUMERO_DOCUMENTO", "Para a(s) NFSe(s) ",
                    " selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de NFSes "
                    "Autorizadas ou Canceladas! ",
                    "Atenção! Selecione uma NFS-e para prosseguir! "};
        // The MDF-e selection names its columns differently, so using the common names here would
        // fail when the fields are read.
        case C::ReenviarEmailMDFe:
            return {"SITUACAO_MDFE", "NUMERO_MDFE", "Para a(s) mdfe(s) ",
                    " selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de MDFes "
                    "Autorizadas ou Canceladas! ",
                    "Atenção! Selecione uma MDFe para prosseguir! "};
        case C::ExportaXml:
            return {"SITUACAO", "NUMERO_DOCUMENTO", "A(s) nota(s) ",
                    " selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de notas fiscais "
                    "Autorizadas ou Canceladas! ",
                    "Atenção! Selecione uma nota para prosseguir! "};
        case C::ExportaXMLCTe:
            return {"SITUACAO", "NUMERO_DOCUMENTO", "A(s) CTe(s) ",
                    " selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de CTes "
                    "Autorizadas ou Canceladas! ",
                    "Atenção! Selecione uma CTe para prosseguir! "};
        case C::ExportaXMLMDFe:
            return {"SITUACAO_MDFE", "NUMERO_MDFE", "O(s) MDFe(s) ",
                    " selecionado(s) não podem ser exportados! Somente é permitido exportar XML de MDFes "
                    "Autorizados ou Cancelados! ",
                    "Atenção! Selecione uma MDFe para prosseguir! "};
    }
    // Reached only by a value without a case, and yields null pointers. A new kind therefore needs
    // its entry above before it is used.
    return {};
}

// The reply without its first "OK,".
std::string semOK(std::string r) {
    // Removes one occurrence wherever it stands: "OK,Enviado" becomes "Enviado", and a reply
    // without the mark comes back unchanged.
    const std::size_t p = r.find("OK,");
    if (p != std::string::npos) r.erase(p, 3);
    return r;
}

// Day first, with nn for minutes because mm is the month: 5 March 2024 at 14:07:09 gives
// 05032024140709. The finest step is one second.
std::string carimbo() { return core::formatDateTime("ddmmyyyyhhnnss", core::Clock::now()); }

// Compares with plain ASCII digits, independent of locale. An empty text is refused, so a file
// name built on this test is never blank and holds no dot or slash.
bool soDigitos(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

// ---- Printing -------------------------------------------------------------------------

std::string Saida::lista() const {
    // The separator goes before each number except the first, so 10 and 12 give "10, 12" and no
    // refusals give an empty text.
    std::string r;
    for (const std::string& n : recusados) r += (r.empty() ? "" : ", ") + n;
    return r;
}

// Returns the key unchanged or raises, so its result can be used directly as a file name. An
// access key has exactly 44 digits.
std::string nomeDaChave(const std::string& chave) {
    if (chave.size() != 44 || !soDigitos(chave))
        throw core::Exception("Chave de acesso inválida para o nome do arquivo: \"" + chave + "\"");
    return chave;
}
// The same guard for documents named by number, where the length is free but at least one digit is
// required.
std::string nomeDoNumero(const std::string& numero) {
    if (!soDigitos(numero)) throw core::Exception("Número inválido para o nome do arquivo: \"" + numero + "\"");
    return numero;
}


// Tells two cases apart: nothing printed gives the refusal alone, while a partly printed selection
// adds that the others were printed. With something printed and nothing refused it stays silent.
void mensagemRecusados(const Saida& s) {
    const std::string recusa =
        "Os Documentos " + s.lista() + " não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!";
    if (!s.impresso)
        ui::messageDlg(recusa, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
    else if (!s.recusados.empty())
        ui::messageDlg(recusa + "\rOS outros Documentos Selecionados foram impressos!", ui::MsgDlgType::Warning,
                       ui::MsgDlgBtn::OK);
}

// Nothing printed and nothing refused (every document failed, each with its
// red line): no message says otherwise.
void mensagemFinal(const Saida& s) {
    // Both fields are needed to choose. Printed without refusals gives the success notice, and
    // each case with a refusal goes to mensagemRecusados.
    if (!s.impresso && s.recusados.empty()) return;
    if (s.impresso && s.recusados.empty())
        ui::messageDlg("Documentos impressos na impressora padrão!", ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
    else
        mensagemRecusados(s);
}

// Returns the folder's path, or an empty text when it cannot be prepared. It does not raise for
// that, so callers must test the result, as baixarPdf does.
std::string pastaPrivada() {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) return {};
    // The user id in the name gives each account its own folder: id 1000 uses velta-edoc-1000.
    const fs::path pasta = base / ("velta-edoc-" + std::to_string(static_cast<unsigned long>(::getuid())));
    struct stat st {};
    // lstat describes the entry itself, where stat would follow a symbolic link. A link left under
    // this name therefore fails the folder test below.
    if (::lstat(pasta.c_str(), &st) != 0) {
        // Created with owner-only access from the start, not narrowed afterwards. If the name gets
        // taken between the two calls, mkdir fails and the function gives up.
        if (::mkdir(pasta.c_str(), 0700) != 0) return {};
        // Read again so that the checks below apply to what is really on disk, whether just
        // created or found.
        if (::lstat(pasta.c_str(), &st) != 0) return {};
    }
    // Only a real folder of this user, readable by nobody else.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
    // An existing folder with wider access, such as 0755, is narrowed to 0700. This comes after
    // the owner check, since only the owner may normally change the mode.
    if ((st.st_mode & 0777) != 0700 && ::chmod(pasta.c_str(), 0700) != 0) return {};
    return pasta.string();
}

// Asks the gateway to produce the PDF, reads the address in its reply, downloads the file and
// checks its first bytes. Each step raises on failure, so a returned path is a file that begins as
// a PDF.
std::string baixarPdf(ClienteEDoc::ClienteManagerEDoc& cliente, ClienteEDoc::TipoDocumento tipo, const std::string& nome,
                      const ClienteEDoc::ParametrosURL& consulta) {
    const std::string pasta = pastaPrivada();
    if (pasta.empty()) throw core::Exception("Não foi possível preparar a pasta temporária do usuário.");
    // nome is joined as it stands; nomeDaChave and nomeDoNumero give names fit for this.
    const fs::path arquivo = fs::path(pasta) / (nome + ".pdf");
    const std::string retorno = cliente.imprime(tipo, consulta);
    // Comes before the address is read, because an error reply holds a message where the address
    // would be.
    cliente.validaException(retorno);
    // The prefix test below adds "/" to the server's address on purpose. Without it, a server on
    // port 80 would also match an address on port 8080, since the shorter text begins the longer
    // one.
    const std::string url = ClienteEDoc::LeEndereco(retorno, cliente.delimitador());
    // Files come from the gateway's own host and port only.
    if (url.rfind(cliente.ServerURL() + "/", 0) != 0)
        throw core::Exception("O endereço do PDF não pertence ao Manager eDoc: " + cliente.ocultaSenha(url));
    cliente.baixar(url, arquivo);
    // The gateway may answer with something else, such as an error page, under a .pdf name. A PDF
    // begins with the five characters %PDF-.
    std::ifstream in(arquivo, std::ios::binary);
    char cabeca[5] = {};
    in.read(cabeca, 5);
    // The byte count covers a short file and one that could not be opened, where nothing is read
    // and cabeca stays zeroed.
    const bool pdf = in.gcount() == 5 && std::string(cabeca, 5) == "%PDF-";
    in.close();
    if (!pdf) {
        std::error_code ec;
        // The error code form does not throw, so trouble in removing the file cannot replace the
        // message raised next.
        fs::remove(arquivo, ec);
        throw core::Exception("O arquivo recebido do Manager eDoc não é um PDF: " + nome);
    }
    return arquivo.string();
}

// The downloaded files merged into the private folder as prefixo + time stamp.
std::string juntaArquivos(EDoc::TelaEDoc& t, const std::vector<std::string>& arquivos, const std::string& prefixo) {
    // The folder comes from the screen, and an empty name is refused, because the merged file
    // would otherwise land in the current directory.
    const std::string pasta = t.GetNomeDiretorioTemp();
    if (pasta.empty()) throw core::Exception("Não foi possível preparar a pasta temporária do usuário.");
    const std::string saida = (fs::path(pasta) / (prefixo + carimbo() + ".pdf")).string();
    io::mergePdfs(arquivos, saida);
    return saida;
}

// A viewer that does not open is reported in the log and not raised, so the caller carries on and
// the file stays where it is.
void abreOuAvisa(EDoc::TelaEDoc& t, const std::string& arquivo) {
    if (!t.abrirArquivo(arquivo)) t.exibirLog("Não foi possível abrir o arquivo " + arquivo + ".", ui::clRed);
}

ClienteEDoc::ParametrosURL consultaPdfChave(const std::string& chave, const char* resto) {
    ClienteEDoc::ParametrosURL q("?ChaveNota=");
    // The key is added as a value and resto as literal query text, so resto has to bring its own
    // separators.
    q.valor(chave).literal(resto);
    return q;
}


// ---- E-mail and XML export ---------------------------------------------------------------

bool verificaSelecao(ChecagemSelecao c, db::DataSet& selecao) {
    // Reads from the current row to the end and leaves the cursor there, so callers select again
    // before working on the rows. With 10 "A", 11 "D", 12 "C" and 13 blank, the refused text is
    // "11,13" and the count is 4.
    const Checagem k = checagem(c);
    std::string recusados;
    int contados = 0;
    // A closed selection skips the loop and is answered like an empty one, with the request to
    // select a document.
    for (; selecao.active() && !selecao.eof(); selecao.next()) {
        // Only the first letter decides: A for authorised or C for cancelled, and a blank
        // situation is refused.
        const std::string s = campos::textoAparado(selecao, k.situacao);
        if (s.empty() || (s[0] != 'A' && s[0] != 'C'))
            recusados += (recusados.empty() ? "" : ",") + campos::textoAparado(selecao, k.numero);
        ++contados;
    }
    // One refused document stops the whole selection; the accepted ones are not processed
    // separately.
    if (!recusados.empty()) {
        avisa(k.prefixo + recusados + k.sufixo);
        return false;
    }
    if (contados == 0) {
        avisa(k.selecioneUm);
        return false;
    }
    return true;
}

// ---- Files ---------------------------------------------------------------------------------


// The file of a document in the chosen folder: named from the key's 44 digits
// or the number's digits, anything else refused.
fs::path arquivoXml(const std::string& caminho, const std::string& nome, bool chave) {
    if (chave ? (nome.size() != 44 || !soDigitos(nome)) : !soDigitos(nome))
        throw core::Exception(std::string(chave ? "Chave de acesso inválida" : "Número inválido") +
                              " para o nome do arquivo: \"" + nome + "\"");
    // The folder must already exist and is not created here, so a mistyped path is reported
    // instead of silently becoming a new folder.
    if (!fs::is_directory(caminho)) throw core::Exception("A pasta " + caminho + " não existe.");
    return fs::path(caminho) / (nome + ".xml");
}

// Writes through a new owner-only file in the same folder (created anew,
// never through a link planted there), renamed into place, so that a failure
// leaves no half file.
void gravaArquivo(const fs::path& destino, const std::string& conteudo) {
    try {
        io::writeFilePrivate(destino.string(), conteudo);
    } catch (const std::exception&) {
        // Replaces the low-level error with one message that names the destination, which is what
        // the user sees in the log.
        throw core::Exception("Não foi possível gravar o arquivo " + destino.string());
    }
}

// Decodes each character and checks its value, not just the byte pattern. For "ç", bytes C3 A7:
// the lead gives n = 1 and cp = 3, then 3 * 64 + 39 = 231, or U+00E7, and i moves by 2. An empty
// text is valid.
bool utf8Valido(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int n = 0;
        unsigned int cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            // Reached by a continuation byte where a character should start, 80 to BF, and by F8
            // and above, which begin no UTF-8 character.
            return false;
        }
        for (int k = 1; k <= n; ++k) {
            // Tested before the byte is read, so a character cut off at the end of the text is
            // refused without reading past it.
            if (i + static_cast<std::size_t>(k) >= s.size()) return false;
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            // Each continuation byte adds its low six bits. The result catches overlong forms: C0
            // 80 decodes to 0, below the 0x80 that two bytes must reach.
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(n) + 1;
    }
    return true;
}

void avisa(const std::string& texto) { ui::messageDlg(texto, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK); }

bool pergunta(const std::string& texto) {
    // Anything but Yes counts as a refusal, so closing the box does not confirm the operation.
    return ui::messageDlg(texto, ui::MsgDlgType::Confirmation, ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No) == ui::mrYes;
}

bool siSelecionaPasta(const std::string& titulo, std::string& pasta) { return ui::selectFolder(titulo, pasta); }

// Mails one document to its addresses in turn. The first failure ends the loop: addresses before
// it have been mailed, later ones are not tried, and the error goes to the log without being
// raised, so a caller's loop can go on to the next document.
void enviaEmail(EDoc::TelaEDoc& t, const EnvioEmail& e) {
    t.exibirLog("Configurando envio de email...", ui::clBlack);
    t.exibirLog("Carregando parâmetros...", ui::clBlack);
    try {
        // Looked up inside the try block so that a database error is reported like a gateway
        // error.
        const std::vector<std::string> enderecos = e.enderecos();
        if (enderecos.empty()) {
            // Having no address is not a failure. An empty semEndereco makes the document pass
            // without its red line.
            if (!e.semEndereco.empty()) t.exibirLog(e.semEndereco, ui::clRed);
            return;
        }
        for (const std::string& endereco : enderecos) {
            t.exibirLog("Enviando email...", ui::clBlack);
            const std::string r = t.cliente().email(e.tipo, e.campos(endereco));
            t.exibirLog("Recuperando retorno...", ui::clBlack);
            // Checked before the green line is written, so a refusal goes to the red one in the
            // catch block.
            t.cliente().validaException(r);
            t.exibirLog(semOK(core::trim(r)) + e.resultado(endereco), ui::clGreen);
        }
    } catch (const std::exception& x) {
        // reenviaEmails turns the buttons off before the loop, and a failed sending must not leave
        // them that way.
        t.habilitarBotoes(true, false);
        t.exibirLog(x.what(), ui::clRed);
    }
}

// The statement must return an EMAIL column, sorted by it, and have a parameter with the name
// given in parametro.
std::vector<std::string> enderecos(const char* sql, const char* parametro, const core::Variant& valor) {
    auto q = framework::ConsultaModulo(sql, "Q_email");
    q->paramByName(parametro).setValue(valor);
    q->open();
    std::vector<std::string> r;
    for (; !q->eof(); q->next()) {
        // Ordered by address: one an MDF-e's issuer and recipient share is mailed once.
        const std::string e = campos::textoAparado(*q, "EMAIL");
        // Compares with the last address kept, which is enough in sorted order: a, a, b gives a,
        // b. Unsorted, a, b, a would keep all three. Blank addresses are skipped.
        if (!e.empty() && (r.empty() || r.back() != e)) r.push_back(e);
    }
    return r;
}

// The billing addresses of an entity.
std::function<std::vector<std::string>()> daEntidade(double id_entidade) {
    // The id is captured by value because the query runs later, when enviaEmail calls the
    // function, and daEntidade has long returned by then.
    return [id_entidade] { return enderecos(kSqlEmail, "ID_ENTIDADE", core::Variant(id_entidade)); };
}

// The fields of a document the gateway finds by its key, with its PDF.
Campos porChave(const std::string& endereco, const std::string& chave, const std::string& assunto,
                const char* corpo) {
    // The two copy fields are sent empty and not left out, so the request has the same set of
    // fields each time.
    return Campos{{"EmailDestinatario", endereco}, {"ChaveNota", chave}, {"EmailCCo", ""},       {"EmailCC", ""},
                  {"Assunto", assunto},            {"Texto", corpo},     {"AnexaPDF", "1"}};
}

// The export of one document: a failure shows its box, turns the buttons on
// again and is raised.
void exporta(EDoc::TelaEDoc& t, const std::function<void()>& corpo) {
    t.exibirLog("Recuperando XML", ui::clBlack);
    try {
        corpo();
    } catch (const std::exception& e) {
        // The message is built once, so the box and the exception raised at the end say the same
        // thing.
        const std::string m = "Problemas ao exportar XML!\r" + std::string(e.what());
        ui::messageDlg(m, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        t.habilitarBotoes(true, false);
        // Raised again so that the loop in exportaXml stops at this document and does not announce
        // success.
        throw core::Exception(m);
    }
}

// The gateway's XML reply saved into its file once it is known not to be a refusal.
void gravaXml(EDoc::TelaEDoc& t, const fs::path& destino, const std::string& resposta) {
    t.cliente().validaException(resposta);
    gravaArquivo(destino, resposta);
}


// Returns -1 when the check refuses the selection, 0 when the user does not confirm and 1 once
// laco has run. On 1 the buttons are left as laco leaves them.
int reenviaEmails(EDoc::TelaEDoc& tela, ChecagemSelecao checagem, const std::function<db::Query*()>& seleciona,
                  const std::string& questao, const std::function<void(db::DataSet&)>& laco) {
    db::Query* sel = seleciona();
    if (!verificaSelecao(checagem, *sel)) return -1;
    if (!pergunta(questao)) return 0;
    tela.barra().RichProgresso->clearLog();
    tela.habilitarBotoes(false, false);
    // Selects a second time because the check has run the first selection to its end, and laco
    // would find no rows.
    laco(*seleciona());
    return 1;
}

// Checks the selection, asks for confirmation and a folder, then hands each row to umDocumento.
// Errors end here as a log line and are not passed to the caller.
void exportaXml(EDoc::TelaEDoc& tela, ChecagemSelecao checagem, const std::function<db::Query*()>& seleciona,
                const std::function<void(db::DataSet&, const std::string& caminho)>& umDocumento) {
    // Built before the try block, so it lives through the early returns and both catch blocks and
    // is destroyed only on leaving the function.
    ReligaBotoes religa{tela};
    try {
        // verificaSelecao has already shown its warning, so Abort serves just to leave quietly
        // through the empty catch.
        if (!verificaSelecao(checagem, *seleciona())) throw core::Abort();
        if (!pergunta("Deseja realmente Exportar o XML?")) return;
        tela.habilitarBotoes(false, false);
        std::string caminho;
        // Cancelling the folder choice ends the export before the log is cleared or a file
        // written.
        if (!siSelecionaPasta("Selecione a pasta", caminho)) return;
        tela.barra().RichProgresso->clearLog();
        db::Query* sel = seleciona();
        // An exception from one document ends the loop. Files written for earlier rows stay in the
        // folder, and the success lines below are skipped.
        for (sel->first(); !sel->eof(); sel->next()) umDocumento(*sel, caminho);
        tela.exibirLog("", ui::clGreen);
        tela.exibirLog("Xml gerado com Sucesso no caminho: " + caminho, ui::clGreen);
    } catch (const core::Abort&) {
        // The check has told why.
    } catch (const std::exception& e) {
        tela.barra().RichProgresso->addLine(" " + std::string(e.what()), ui::clRed, ui::FontStyle::Bold);
    }
}

} // namespace EDocPagina
