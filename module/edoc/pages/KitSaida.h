#pragma once
// What the pages of the e-document screen share about their outputs: the
// refusals and closing messages of a print, the action buttons off while it
// runs, the names of the files downloaded from the gateway and of the merged
// ones, the user's private folder; and, for the e-mail resend and the XML
// export, the checks of a selection, the mailing of one document to its
// addresses and the writing of an exported file.
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/variant.h"
#include "db/dataset.h"
#include "edoc/TelaEDoc.h"
#include "edoc/gateway/U_ClienteManagerEDoc.h"

namespace EDocPagina {

extern const char* const kNenhumSelecionado;

// ---- Printing -------------------------------------------------------------------------

// What an output run did: the numbers refused and whether something went out.
struct Saida {
    std::vector<std::string> recusados;
    bool impresso = false;
    std::string lista() const;
};
// The refusals: alone when nothing went out, else with the others printed.
void mensagemRecusados(const Saida& s);
// The closing message of a print (nothing when nothing went out nor was refused).
void mensagemFinal(const Saida& s);

// The screen's action buttons off while an output runs, on again when it ends.
struct BotoesDesligados {
    EDoc::TelaEDoc& t;
    explicit BotoesDesligados(EDoc::TelaEDoc& tela) : t(tela) { t.habilitarBotoes(false, false); }
    ~BotoesDesligados() { t.habilitarBotoes(true, false); }
    BotoesDesligados(const BotoesDesligados&) = delete;
    BotoesDesligados& operator=(const BotoesDesligados&) = delete;
};

// The file name of a document: its key of 44 digits, or (NFS-e) its number's
// digits. Anything else is refused, so that no value can reach another folder.
std::string nomeDaChave(const std::string& chave);
std::string nomeDoNumero(const std::string& numero);
// The query of a document's PDF by its key, `resto` appended.
ClienteEDoc::ParametrosURL consultaPdfChave(const std::string& chave, const char* resto);

// The user's private folder for downloaded and merged files: a folder of
// this user's own under the temporary one, readable by nobody else ("" when
// it cannot be made so).
std::string pastaPrivada();
// A document's PDF downloaded into the private folder as `nome`.pdf: the
// gateway answers its address, which must be on the gateway's own host and
// port, and only a file that starts as a PDF is kept. The path of the file.
std::string baixarPdf(ClienteEDoc::ClienteManagerEDoc& cliente, ClienteEDoc::TipoDocumento tipo,
                      const std::string& nome, const ClienteEDoc::ParametrosURL& consulta);
// The files merged into the private folder as `prefixo` + a time stamp + ".pdf".
std::string juntaArquivos(EDoc::TelaEDoc& tela, const std::vector<std::string>& arquivos,
                          const std::string& prefixo);
// Opens a merged file for the user; when no program could open it, a red
// line names the file instead of a silent success.
void abreOuAvisa(EDoc::TelaEDoc& tela, const std::string& arquivo);

// ---- E-mail and XML export ---------------------------------------------------------------

// The checks of a selection before an e-mail or an export: only documents
// whose state begins with A or C; the refused numbers, or an empty
// selection, in a warning, and false.
enum class ChecagemSelecao {
    ReenviarEmail, ReenviarEmailCTe, ReenviarEmailNFSe, ReenviarEmailMDFe,
    ExportaXml, ExportaXMLCTe, ExportaXMLMDFe
};
bool verificaSelecao(ChecagemSelecao checagem, db::DataSet& selecao);

void avisa(const std::string& texto);
// A Yes/No question; true on Yes.
bool pergunta(const std::string& texto);
// The folder dialog of the export: the chosen folder without a trailing
// separator; false when cancelled.
bool siSelecionaPasta(const std::string& titulo, std::string& pasta);

using Campos = std::vector<std::pair<std::string, std::string>>;

// One document to every address: the addresses looked up, the kind's fields
// per address, the red line when it has none (when the kind writes one), the
// reply in green. A failure, of the lookup or of a send, is written in red
// with the buttons on again.
struct EnvioEmail {
    ClienteEDoc::TipoDocumento tipo;
    std::function<std::vector<std::string>()> enderecos;
    std::function<Campos(const std::string&)> campos;
    std::string semEndereco;
    std::function<std::string(const std::string&)> resultado;
};
void enviaEmail(EDoc::TelaEDoc& tela, const EnvioEmail& envio);
// The addresses a statement finds by one bound value (column EMAIL), in order, each once.
std::vector<std::string> enderecos(const char* sql, const char* parametro, const core::Variant& valor);
// The billing addresses of an entity.
std::function<std::vector<std::string>()> daEntidade(double id_entidade);
// The fields of a document the gateway finds by its key, with its PDF.
Campos porChave(const std::string& endereco, const std::string& chave, const std::string& assunto,
                const char* corpo);

// The file of a document in the chosen folder: named from the key's 44 digits
// or the number's digits, anything else refused.
std::filesystem::path arquivoXml(const std::string& caminho, const std::string& nome, bool chave);
// Writes through a temporary name in the same folder, renamed into place, so
// that a failure leaves no half file.
void gravaArquivo(const std::filesystem::path& destino, const std::string& conteudo);
bool utf8Valido(const std::string& s);
// The export of one document: a failure shows its box, turns the buttons on
// again and is raised.
void exporta(EDoc::TelaEDoc& tela, const std::function<void()>& corpo);
// The gateway's XML reply saved into its file once it is known not to be a refusal.
void gravaXml(EDoc::TelaEDoc& tela, const std::filesystem::path& destino, const std::string& resposta);
// The screen's buttons on again when an e-mail or export ends, however it ends.
struct ReligaBotoes {
    EDoc::TelaEDoc& t;
    ~ReligaBotoes() { t.habilitarBotoes(true, false); }
};

// The resend of a page's documents: the selection checked (-1 refused), the
// question asked (0 on No), then the log cleared, the buttons off and `laco`
// over the selection read again (1).
int reenviaEmails(EDoc::TelaEDoc& tela, ChecagemSelecao checagem, const std::function<db::Query*()>& seleciona,
                  const std::string& questao, const std::function<void(db::DataSet&)>& laco);
// The XML export of a page's documents: the selection checked, the question,
// the folder chosen, then `umDocumento` for each document of the selection
// read again (the first failure stops it) and the closing lines; a failure is
// a red line. The buttons are on again however it ends.
void exportaXml(EDoc::TelaEDoc& tela, ChecagemSelecao checagem, const std::function<db::Query*()>& seleciona,
                const std::function<void(db::DataSet&, const std::string& caminho)>& umDocumento);

} // namespace EDocPagina
