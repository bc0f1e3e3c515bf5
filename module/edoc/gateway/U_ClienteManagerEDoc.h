#pragma once
// Unit U_ClienteManagerEDoc: the client of the e-document gateway (the
// Manager eDoc), which signs, transmits and keeps the company's fiscal
// documents. It reads the company's gateway row, builds the gateway cookie,
// sends each request of the gateway's HTTP API under "/ManagerAPIWeb/" and
// reads the gateway's reply conventions: the EXCEPTION replies, the delimited
// document lines with their state mapping, the wrapped XML fields, the event
// replies and the name=value texts.
//
// The kind of document is passed to every call, so the client works with or
// without the electronic-document screen. Requests are synchronous, one at a
// time per client. Values written into query strings and form bodies pass
// through CodificaURL. The gateway password is read from the company's row,
// sent only in the cookie header and masked in every text the client raises
// or logs; replies are handed to the callers as they came.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/variant.h"
#include "db/query.h"
#include "edoc/gateway/U_LinhasTX2.h"
#include "net/http.h"

namespace ClienteEDoc {

// ---- Records -------------------------------------------------------------------------

// One document as the gateway reports it.
struct TRetornoManager {
    double id_documento = 0;
    std::string protocolo;
    std::string chaveAcesso;
    std::string digitoChaveAcesso;
    std::string formaEmissao;
    std::string modeloDocumento;
    std::string codigoRetorno;
    std::string descricaoRetorno;
    std::string situacao;
    std::string descricaoSituacao;
    std::string eMailEnviado;
    std::string destinatariosEmail;
    std::string descricaoFormaEmissao;
    std::string dataCancelamento;
    std::string dataAutorizacao;
    std::string numero_documento;
    std::string serie_documento;
    std::string protocoloCancelamento;
    std::string xmlDestinatario;
    std::string dataEncerramento;
    std::string protocoloEncerramento;
    std::string retorno_completo;
    bool EPEC = false;
};

// The emission form chosen on the screen: 1 Normal, 4 EPEC, 5 FS-DA, 6 SVC-AN, 7 SVC-RS.
struct TFormaEmissao {
    std::int16_t codigo = 1;
    std::string descricao = "Normal";
    std::string MotivoContingencia;
};

// The work record of one NF-e: its TX2 lines (kept by the record's user) and state.
struct TNFe {
    int id_nota = 0;
    LinhasTX2 NFe;
    std::string chave_acesso;
    std::string descricaoFormaEmissao;
    std::string situacao;
    std::string descricao_situacao;
};

struct TCTe {
    int id_cte = 0;
    std::vector<std::string> CTe;
    std::string chave_acesso;
    std::string descricaoFormaEmissao;
    std::string situacao;
    std::string descricao_situacao;
};

struct TMDFe {
    int id_mdfe = 0;
    std::vector<std::string> MDFe;
    std::string chave_acesso;
    std::string descricaoFormaEmissao;
    std::string situacao;
    std::string descricao_situacao;
    std::string retorno_completo;
};

// The database access of a caller: the screen's shared connection or the
// separate connection of the point-of-sale interface.
enum class TTipoConexao { tcBDE, tcDBE };

// ---- Kinds of document -------------------------------------------------------------

enum class TipoDocumento { NFe, NFCe, CTe, MDFe, NFSe };

// The path segment of a kind: "nfe", "nfce", "cte", "mdfe", "nfse".
const char* Segmento(TipoDocumento tipo);
// The gateway's view of a kind: "TspdNFe", "TspdNFCe", "TspdCTe", "TspdMDFe", "TspdNFSe".
const char* Visao(TipoDocumento tipo);

// Field lists of the queries whose lines the reader takes.
inline constexpr const char* CamposNFeLote =
    "nprotenvio,chave,cstat,xmotivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nnf,serie,nprotcanc,"
    "xmldestinatario";
inline constexpr const char* CamposNFeChave =
    "nprotenvio,chave,cstat,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,numero,serie,nprotcanc";
inline constexpr const char* CamposCTeLote =
    "nprotenvio,chave,cstat,xmotivo,situacao,envemail,emailtomador,dtCancelamento,dtAutorizacao,nct,serie,"
    "nprotcanc,xmlcteautorizado";
inline constexpr const char* CamposCTeChave =
    "nprotenvio,chave,cstat,motivo,situacao,envemail,emailtomador,dtCancelamento,dtAutorizacao,numero,serie";
inline constexpr const char* CamposMDFeChave =
    "nprotenvio,chave,cstat,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nmdf,serie,nprotcanc,"
    "dtencerramento,nprotenc";
inline constexpr const char* CamposNFSe =
    "nprotocolo,idintegracao,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nrps,serie,nprotcanc";

// ---- Errors ------------------------------------------------------------------------

// A reply of the gateway that reports an error (EXCEPTION) or that is not in
// the shape the operation expects.
class ErroManagerEDoc : public core::Exception {
public:
    using core::Exception::Exception;
};

// The request did not get an answer: connection refused or dropped, time-out,
// an HTTP error status, or a client that was never configured.
class ErroComunicacaoEDoc : public core::Exception {
public:
    ErroComunicacaoEDoc(const std::string& message, net::ErrorKind tipo, int status = 0)
        : core::Exception(message), tipo_(tipo), status_(status) {}
    net::ErrorKind tipo() const { return tipo_; }
    int status() const { return status_; }

private:
    net::ErrorKind tipo_;
    int status_;
};

// ---- Building requests -------------------------------------------------------------

// A query string: fixed text of the system ("?limite=1&Campos=", "+and+",
// field lists) written as it is, and values (keys, numbers, CNPJ, names)
// that pass through CodificaURL, so that a value cannot add a parameter.
class ParametrosURL {
public:
    ParametrosURL() = default;
    explicit ParametrosURL(std::string_view literal) { texto_ += literal; }
    ParametrosURL& literal(std::string_view texto) {
        texto_ += texto;
        return *this;
    }
    ParametrosURL& valor(std::string_view valor);
    const std::string& texto() const { return texto_; }

private:
    std::string texto_;
};

// A form body, content type "application/x-www-form-urlencoded", in one of
// the gateway's shapes:
// - ValoresCodificados: lines name=value, each value through CodificaURL,
//   joined by "&";
// - TextoCodificado: the lines name=value joined by CR LF, and the whole text
//   through CodificaURL as one block (the e-mail operations);
// - TextoEvento: a first line of name=value pairs joined by "&" (values
//   encoded), then "&" + name=value lines (values encoded);
// - TextoLivre: lines as they stand (a TX2 text) joined by CR LF, the whole
//   text through CodificaURL as one block, without a field name.
class Formulario {
public:
    enum class Forma { ValoresCodificados, TextoCodificado, TextoEvento, TextoLivre };

    explicit Formulario(Forma forma = Forma::ValoresCodificados) : forma_(forma) {}
    Formulario& campo(std::string nome, std::string valor) {
        linhas_.emplace_back(std::move(nome), std::move(valor));
        return *this;
    }
    // A line of a free text (TextoLivre).
    Formulario& linha(std::string texto) {
        linhas_.emplace_back(std::move(texto), std::string());
        return *this;
    }
    // The first line of an event text, from its pairs.
    Formulario& evento(const std::vector<std::pair<std::string, std::string>>& pares);

    Forma forma() const { return forma_; }
    std::string corpo() const;

private:
    Forma forma_;
    std::string eventoLinha_;
    std::vector<std::pair<std::string, std::string>> linhas_;
};

// ---- Reply readers (no gateway needed) -----------------------------------------------

// The fields of a delimited text. With `maximo` > 0 the last field runs to
// the end of the text, delimiters included. An empty delimiter gives the text
// as one field.
std::vector<std::string> SeparaCampos(std::string_view texto, std::string_view delimitador, int maximo = 0);

// The lines of a reply (LF or CR LF), without their line ends; blank lines kept.
std::vector<std::string> Linhas(std::string_view texto);

// name=value lines (names trimmed, "[section]" lines and lines without "="
// skipped), in order.
std::vector<std::pair<std::string, std::string>> LeValores(std::string_view texto);
// The value of a name (letter case ignored); empty when absent.
std::string ValorDe(std::string_view texto, std::string_view nome);

// An event reply (cancellation): protocol, status code, and the gateway's message.
struct RetornoEvento {
    std::string protocolo;
    std::string codigo;
    std::string mensagem;
};

// The text after the opener "<![CDATA[" up to and including the closing tag.
std::string CortaXml(std::string_view texto, std::string_view fechamento);

// A delimited document line has its fields where the query's field list puts
// them: exactly `campos` fields, or, when the list ends with an XML field
// (`ultimoXml`), `campos` - 1 fields before a last field that opens with
// "<![CDATA[" (which may hold the delimiter) or is empty. Answers "" when it
// does, else what is wrong: a line cut short, or more fields than asked for
// (a value that holds the delimiter shifts every field after it).
std::string ConfereLinhaRetorno(std::string_view linha, std::string_view delimitador, int campos, bool ultimoXml);
// The number of fields of a field list ("nprotenvio,chave,...").
int ContaCampos(std::string_view lista);

// The text is one well-formed XML element (with an optional declaration,
// comments and blanks around it): every tag closed in order, attributes
// quoted, no text outside the element.
bool XmlBemFormado(std::string_view xml);
// The authorised XML of an NF-e: well-formed, an nfeProc holding the NF-e of
// this key (infNFe Id="NFe" + key) and its authorisation (protNFe). Answers ""
// when it is, else what is wrong.
std::string ConfereXmlNFeAutorizada(std::string_view xml, std::string_view chave);

// The status text reports an expired certificate ("CERTIFICADO VENCIDO EM").
bool CertificadoVencido(std::string_view texto);

// The readers of the client's replies, given the gateway's delimiter. They
// need no database and no set-up; the client's members call them and add the
// password mask, the log line and the state descriptions. Every failure is an
// ErroManagerEDoc.

// The reply is a gateway error (it holds "EXCEPTION", letter case ignored).
bool EhExcecao(std::string_view retorno);
// The text of a gateway error: the second field, a blank and everything after
// the second delimiter; the whole reply, trimmed, when it has no two delimiters.
std::string MensagemExcecao(std::string_view retorno, std::string_view delimitador);
// Raises ErroManagerEDoc with MensagemExcecao when the reply is a gateway error.
void ValidaExcecao(std::string_view retorno, std::string_view delimitador);
// One delimited document line: its fields, the parts of its key and its state
// letter. The description of the state is filled only for the NFS-e (the
// letter itself); the client looks up the others.
TRetornoManager LeRetornoManager(std::string_view linha, std::string_view delimitador, double id_documento,
                                 TipoDocumento aba = TipoDocumento::NFe);
// The protocol, code and message of an event reply.
RetornoEvento LeRetornoEvento(std::string_view retorno, std::string_view delimitador);
// The file address a reply gives (one http or https line), trimmed.
std::string LeEndereco(std::string_view retorno, std::string_view delimitador);

// ---- The client ----------------------------------------------------------------------

class ClienteManagerEDoc {
public:
    // Default time-outs, used when the company's row leaves them empty.
    static constexpr int TempoConexaoPadrao = 10000;
    static constexpr int TempoLeituraPadrao = 120000;

    // Reads the company's settings on the connection `nomeBanco`.
    explicit ClienteManagerEDoc(std::string nomeBanco);
    ~ClienteManagerEDoc();
    ClienteManagerEDoc(const ClienteManagerEDoc&) = delete;
    ClienteManagerEDoc& operator=(const ClienteManagerEDoc&) = delete;

    // The settings of the company (parameter codigo_empresa), one row.
    db::Query Q_Parametros;

    // Reads and checks the company's settings and configures the client;
    // `cnpj` replaces the company's CNPJ in the cookie when it is not Null.
    // Raises core::Exception with "Atenção! Host não configurado!" and its
    // siblings; the client keeps its earlier settings then.
    void configurar(const core::Variant& codigoEmpresa, const core::Variant& cnpj);
    // The same, handing a failure's text ("Ocorreu um erro ao configurar os
    // Parâmetros do eDoc. ..." and the reason, without the password) to
    // `avisar`; answers whether the set-up succeeded and never raises.
    bool setarParametrosEDoc(const core::Variant& codigoEmpresa, const core::Variant& cnpj,
                             const std::function<void(const std::string& texto)>& avisar);
    // Configures the client from the current row of a settings query of the
    // caller's (the same columns as Q_Parametros's gateway columns and cnpj):
    // the same checks in the same order, a value blank after trimming counting
    // as missing, the cookie with the row's cnpj. Raises as configurar does.
    void configurarDe(const db::DataSet& linha);

    const std::string& ServerURL() const { return serverURL_; }
    const std::string& delimitador() const { return delimitador_; }
    bool configurado() const { return !serverURL_.empty(); }
    const net::Timeouts& tempos() const { return http_->timeouts(); }
    // The CNPJ, group and printers of the last set-up.
    const std::string& cnpj() const { return cnpj_; }
    const std::string& grupo() const { return grupo_; }

    // Receives a line for each request and each failure (no header, body or
    // password ever reaches it).
    std::function<void(const std::string&)> registro;

    // The text with every occurrence of the configured password masked
    // ("****"), whatever its length: for texts that are logged or shown.
    std::string ocultaSenha(std::string texto) const;

    // ---- Transport ------------------------------------------------------------------

    // GET ServerURL + "/ManagerAPIWeb/" + caminho + query; the reply's text.
    std::string obter(const std::string& caminho, const ParametrosURL& query = {});
    // POST of a form.
    std::string postar(const std::string& caminho, const Formulario& formulario);
    // Fetches a file whose address the gateway answered (http or https only);
    // a file over `limite` bytes is refused and nothing is written.
    static constexpr std::uint64_t kTamanhoMaximoArquivo = 64ull * 1024 * 1024;
    void baixar(const std::string& url, const std::filesystem::path& destino,
                std::uint64_t limite = kTamanhoMaximoArquivo);

    // ---- Reply conventions ------------------------------------------------------------

    // Raises ErroManagerEDoc when the reply is a gateway error: the second
    // field, a blank and everything after the second delimiter.
    void validaException(const std::string& retorno) const;
    // True when the reply is a gateway error.
    bool validaExceptionSemRetornarExcecao(const std::string& retorno) const;

    // Reads one delimited document line. `aba` is the kind being worked on
    // (MDF-e: closing fields; NFS-e: state text as description; CT-e: the
    // CT-e's XML closing tag).
    void interpretarRetornoManager(const std::string& linha, TRetornoManager& r, double id_documento,
                                   TipoDocumento aba = TipoDocumento::NFe) const;
    // One document's result with the contingency overrides; with `porChave`
    // the document is read from the gateway by its key.
    void tratarRetornoManager(int id_documento, const std::string& chave, TRetornoManager& r, bool porChave,
                              const std::string& descricaoFormaEmissao, const std::string& linha,
                              TipoDocumento aba = TipoDocumento::NFe);

    // The description of a state letter, from the database.
    std::string obterDescricaoSituacao(const std::string& situacao) const;
    // While one lives, each state letter's description is read once (the
    // results of a batch share a few letters).
    class DescricoesLembradas {
    public:
        explicit DescricoesLembradas(const ClienteManagerEDoc& cliente);
        ~DescricoesLembradas();
        DescricoesLembradas(const DescricoesLembradas&) = delete;
        DescricoesLembradas& operator=(const DescricoesLembradas&) = delete;

    private:
        const ClienteManagerEDoc& cliente_;
    };
    // The authorised XML of a reply field: the CDATA opener dropped, kept up
    // to and including "</nfeProc>" ("</cteProc>" for CT-e).
    static std::string extrairXmlProc(const std::string& texto, TipoDocumento aba = TipoDocumento::NFe);
    // The fields of an event reply.
    RetornoEvento lerRetornoEvento(const std::string& retorno) const;

    // ---- Operations ------------------------------------------------------------------

    // K/envia: the TX2 text of a batch or of one document.
    std::string envia(TipoDocumento tipo, std::string arquivo);

    // K/consulta by batch (nfe, cte).
    std::string consultarLote(TipoDocumento tipo, const std::string& campos, const std::string& lote);
    // K/consulta by key; with `comVisao` the kind's view is named.
    std::string consultarChave(TipoDocumento tipo, const std::string& campos, const std::string& chave,
                               bool comVisao = false);
    void consultarNFePorChave(const std::string& chave, TRetornoManager& r, double id_documento);
    void consultarCTePorChave(const std::string& chave, TRetornoManager& r, double id_documento);
    void consultarMDFePorChave(const std::string& chave, TRetornoManager& r, double id_documento);
    // The query by key of a resolve (nfe, cte, mdfe): a document the gateway
    // does not hold (the answer "Nenhum registro encontrado", or no line)
    // reads as an empty state carrying the key and the id, which the resolve
    // then asks the gateway to settle; any other answer as the kind's query
    // by key reads it.
    void consultarPorChaveParaResolver(TipoDocumento tipo, const std::string& chave, TRetornoManager& r,
                                       double id_documento);
    // Reads into `r` the reply `retorno` of consultarChave(tipo, campos, chave)
    // as the three above read theirs: an error reply, no document or a line
    // out of the field list's format raises (no document, with
    // `vazioSemDocumento`, reads as the resolve's empty state).
    void lerConsultaPorChave(TipoDocumento tipo, const char* campos, const std::string& chave,
                             const std::string& retorno, TRetornoManager& r, double id_documento,
                             bool vazioSemDocumento = false);
    // NFS-e queries.
    std::string consultarNFSePorHandle(const std::string& handle);
    std::string consultarNFSePorIntegracao(const std::string& id);
    std::string consultarNFSePorRps(const std::string& cnpj, const std::string& numero, const std::string& serie);
    // The gateway's handle of an NFS-e.
    std::string consultarHandleNFSe(const std::string& cnpj, const std::string& idIntegracao);
    // The cancellation XML (nfe, mdfe, cte), cut at its closing tag.
    std::string consultarXmlCancelamento(TipoDocumento tipo, const std::string& chave);
    // The stored XML of an MDF-e (field xml).
    std::string consultarXmlMDFe(const std::string& chave);
    // The authorised XML of an NF-e or NFC-e (field xmldestinatario of the
    // authorised document), as the gateway answers it.
    std::string consultarXmlAutorizado(TipoDocumento tipo, const std::string& chave);
    // nfce/consultaoffline: the CF-e SAT query.
    std::string consultarSat(const std::string& idIntegracao);

    // K/resolve and K/descarta.
    std::string resolve(TipoDocumento tipo, const std::string& chave);
    std::string resolveNFSe(const std::string& cidade, const std::string& handle);
    std::string descarta(TipoDocumento tipo, const std::string& chave);
    std::string descartaNFSe(const std::string& cidade, const std::string& handle);

    // K/cancela: NF-e and NFC-e; CT-e with its time zone; MDF-e with the event
    // date-time; NFS-e by its RPS.
    std::string cancela(TipoDocumento tipo, const std::string& chave, const std::string& justificativa);
    std::string cancelaCTe(const std::string& chave, const std::string& justificativa, const std::string& fuso);
    std::string cancelaMDFe(const std::string& chave, const std::string& justificativa,
                            const std::string& dhEvento);
    std::string cancelaNFSe(const std::string& cidade, const std::string& serieRps, const std::string& numRps,
                            const std::string& idIntegracao);

    // K/inutiliza of a number range; `comGrupo` adds the group line.
    std::string inutiliza(TipoDocumento tipo, const std::string& ano, const std::string& serie,
                          const std::string& numeroInicial, const std::string& numeroFinal,
                          const std::string& justificativa, bool comGrupo = false);

    // nfe/envia with a correction event (CC-e): the fields DOCUMENTO=CCE,
    // chavenota, dhEvento, orgao, SeqEvento, correcao, lote=0 and fuso, each
    // value encoded, then "arquivo" with the text of those eight lines (each
    // ended by CR LF) encoded as one block, so that no correction text can add
    // or change a field.
    std::string cartaCorrecao(const std::string& chave, const std::string& dhEvento, const std::string& orgao,
                              int sequencia, const std::string& correcao, const std::string& fuso);

    // K/email: the fields in the order given (encoded-text shape).
    std::string email(TipoDocumento tipo, const std::vector<std::pair<std::string, std::string>>& campos);

    // K/imprime with the query after the path (for the forms the printing
    // callers build), and its two common forms.
    std::string imprime(TipoDocumento tipo, const ParametrosURL& query);
    std::string imprimeNaImpressora(TipoDocumento tipo, const std::string& chave, const std::string& impressora);
    // The address of the document's PDF ("url=1").
    std::string enderecoPdf(TipoDocumento tipo, const std::string& chave);
    // printmanager.
    std::string printManager(const std::string& chave, TipoDocumento tipo);

    // K/xml: the authorised XML; xmlCTeExportacao is the CT-e export form.
    std::string xml(TipoDocumento tipo, const std::string& chave);
    std::string xmlCTeExportacao(const std::string& chave);
    // nfse/exportaxml: the address of the XML file.
    std::string exportaXmlNFSe(const std::string& dataInicial, const std::string& dataFinal,
                               const std::string& numeroInicial, const std::string& numeroFinal,
                               const std::string& cidade);

    // K/status.
    std::string status(TipoDocumento tipo);
    // K/modo without parameter: the connection probe. A gateway error or a
    // transport failure raises "Atenção! Falha de comunicação com o Manager
    // eDoc! Verifique se ele está ativo." and the cause on the next line.
    void verificarManagerAtivo(TipoDocumento tipo);
    std::string modo(TipoDocumento tipo, const std::string& modo);
    std::string configuracao(TipoDocumento tipo);
    std::string vencimentoCertificado(TipoDocumento tipo, const std::string& cidade = {});
    std::string imprimirUnidadeTributada(bool imprimir);
    // The value of "NumeroAutomatico" of the kind ("NFE", "NFCE", "CTE", "MDFE").
    std::string consultarNumeracaoAutomatica(const std::string& tipo);

    // MDF-e events.
    std::string encerraMDFe(const std::string& chave, const std::string& dhEvento, const std::string& protocolo,
                            const std::string& dataEncerramento, const std::string& codUf,
                            const std::string& codMunicipio);
    std::string incluiCondutorMDFe(const std::string& chave, const std::string& dhEvento,
                                   const std::string& protocolo, const std::string& nome,
                                   const std::string& cpf);

private:
    std::string requisita(const std::string& metodo, const std::string& caminho, const std::string& query,
                          const Formulario* formulario);
    void lePorChave(TipoDocumento tipo, const char* campos, const std::string& chave, TRetornoManager& r,
                    double id_documento, bool vazioSemDocumento = false);
    void log(const std::string& linha) const;
    void aplica(const db::DataSet& linha, const std::string& cnpjCookie);

    std::string nomeBanco_;
    std::unique_ptr<net::HttpClient> http_;
    std::string serverURL_;
    std::string delimitador_;
    std::string cnpj_;
    std::string grupo_;
    std::string senha_;
    // The descriptions read while a DescricoesLembradas lives (depth).
    mutable int lembraDescricoes_ = 0;
    mutable std::vector<std::pair<std::string, std::string>> descricoes_;
};

} // namespace ClienteEDoc
