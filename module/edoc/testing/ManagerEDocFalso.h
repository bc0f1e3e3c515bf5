#pragma once
// A stand-in of the e-document gateway for tests and demonstrations: an HTTP
// server on 127.0.0.1 (a free port, or a given one) that answers the gateway's API under
// "/ManagerAPIWeb/" as the client and the screens expect it.
//
// - Every request is recorded with its method, path, raw query and body, the
//   cookie it carried and its fields decoded by the route's body shape
//   (encoded values, encoded text, event text) or from the query string.
// - The cookie must name the configured group, user and password (and a
//   CNPJ), or, when companies are given, a company's CNPJ with that
//   company's group, user and password; otherwise the reply is a gateway
//   exception.
// - K/envia reads the TX2 text: the batch number ("NumLote="), each document
//   between "INCLUIR" and "SALVAR" with its key (a 44-digit value of an ID
//   field), number and series; the document then has the outcome scripted
//   for its key (authorised by default; an NF-e that lacks a mandatory
//   field is rejected with 225, see exigeCamposObrigatoriosNFe). An NFS-e
//   batch holds RPS between "INCLUIRRPS" and "SALVARRPS" (number NumeroRps or
//   Numerort, series SerieRps or codigoseriert, integration id idIntegracao):
//   each new RPS gets a handle and its reply line "handle|idintegracao|state|
//   message"; an RPS whose number and series the gateway already holds gets
//   the line "EspdManNFSeJaExiste: ... rps(N) série(S)". K/consulta
//   answers delimited lines with the fields asked, by batch, key, handle,
//   integration id or RPS;
//   resolve, descarta, cancela, inutiliza, the MDF-e events, email, imprime,
//   xml, status and modo work on that state.
// - Failures can be scripted per route and key: a gateway exception, an
//   expired certificate, a slow reply, a dropped connection, a malformed reply,
//   an HTTP error status.
// - Files put with `arquivo` are served under "/arquivos/"; the print and
//   export operations answer their addresses.
// - A request's body is read only once its cookie is accepted, and up to a
//   limit (larger ones are refused with the status 413).
// - In the strict mode (`rigoroso`, with a tax authority) the NF-e, NFC-e,
//   CT-e and MDF-e of a batch are answered by the authority: each is
//   authorised or refused with the authority's code, its XML is the
//   authority's document with its protocol, its PDF the authority's form, and
//   its events (cancellation, correction letter, voiding, closing, driver)
//   are the authority's too; the cookie's CNPJ must be 14 digits with valid
//   check digits. Scripted outcomes still apply to the documents the
//   authority accepts. A document held RECEBIDA or REJEITADA with its TX2
//   text and no script (an NF-e registered in EPEC) is sent to the authority
//   again by its resolve, its mode ignored; a document the authority does not
//   hold has no XML and no form.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ClienteEDoc::testing {

class Autoridade;

// What the tax authority answers for a document.
// Registrada: a contingency registration (situation "REGISTRADA", code 999).
enum class Resultado { Autorizada, Rejeitada, EmProcessamento, Denegada, Registrada };

struct Roteiro {
    Resultado resultado = Resultado::Autorizada;
    std::string codigo;   // of a rejection or denial (default 539 / 301), or of an authorisation (100; 150 late)
    std::string motivo;
    // What an in-processing document becomes on resolve.
    Resultado depoisDoResolve = Resultado::Autorizada;
    // Line fragments the envia reply carries for the document (contingency
    // registrations such as "EPEC 124 RECEBIDO").
    std::string textoEnvio;
    // The authority refuses the document's cancellation (the gateway answers
    // its refusal, the document stays authorised).
    bool recusaCancelamento = false;
};

// ErroHttp answers the status 500 with an HTML page; ComoDada answers the
// Falha's `texto` as it is (a reply cut short, shifted fields ...), the
// gateway's state left as the request would have left it.
enum class Resposta { Excecao, CertificadoVencido, Lenta, ConexaoCortada, Malformada, ErroHttp, ComoDada };

struct Falha {
    Resposta resposta = Resposta::Excecao;
    std::string nome = "EspdManException";   // of the exception
    std::string texto = "Falha simulada";
    int atrasoMs = 0;                        // of a slow reply (at most 10 s)
    int vezes = -1;                          // how many requests it strikes; -1 always
};

struct RequisicaoRecebida {
    std::string metodo;
    std::string caminho;   // after "/ManagerAPIWeb/": "nfe/envia"
    std::string query;     // raw, without "?"
    std::string corpo;     // raw
    std::string cookie;
    // Decoded fields of the body (POST) or the query (GET), in order.
    std::vector<std::pair<std::string, std::string>> campos;

    // The value of a field (letter case ignored); empty when absent.
    std::string campo(const std::string& nome) const;
};

// A company the gateway serves: the cookie of its CNPJ must carry its group,
// user and password.
struct EmpresaFalsa {
    std::string cnpj;   // digits only
    std::string grupo;
    std::string usuario;
    std::string senha;
};

// The port asked for cannot be bound on 127.0.0.1 (another server holds it).
class PortaIndisponivel : public std::runtime_error {
public:
    explicit PortaIndisponivel(int porta);
    int porta() const { return porta_; }

private:
    int porta_;
};

struct DocumentoFalso {
    std::string tipo;          // "nfe", "cte", ...
    std::string chave;
    std::string lote;
    std::string numero;
    std::string serie;
    std::string situacao;      // the gateway's text: AUTORIZADA, REJEITADA, RECEBIDA, CANCELADA ...
    std::string cstat;
    std::string motivo;
    std::string protocolo;
    std::string dtAutorizacao;
    std::string dtCancelamento;
    std::string nprotcanc;
    std::string dtEncerramento;
    std::string nprotenc;
    std::string handle;
    std::string idintegracao;
    std::string email;
    std::string justificativa;
    std::string tx2;
    std::vector<std::string> condutores;
    std::string cnpj;          // of the emitter, when known (an NFS-e's provider)
};

// Where the gateway keeps its NFS-e instead of its memory (the NFS-e
// gateway's own table): read before each NFS-e request and written after it,
// so that what another program writes there meanwhile (the key of a rejected
// RPS) is what the gateway then answers.
class ArmazemNFSe {
public:
    virtual ~ArmazemNFSe() = default;
    virtual std::vector<DocumentoFalso> le() = 0;
    // Every NFS-e the gateway holds after a request; one no longer among them was discarded.
    virtual void grava(const std::vector<DocumentoFalso>& documentos) = 0;
};

class ManagerEDocFalso {
public:
    explicit ManagerEDocFalso(std::string delimitador = "|");
    ~ManagerEDocFalso();
    ManagerEDocFalso(const ManagerEDocFalso&) = delete;
    ManagerEDocFalso& operator=(const ManagerEDocFalso&) = delete;

    // Starts listening on 127.0.0.1 on a free port, or on `porta` (0: a free
    // one; PortaIndisponivel when it is taken); stops in the destructor.
    void iniciar();
    void iniciar(int porta);
    void parar();
    int porta() const;
    std::string url(const std::string& caminho) const;   // "http://127.0.0.1:port" + caminho

    // The credentials the cookie must carry.
    void credenciais(std::string grupo, std::string usuario, std::string senha);
    // The companies served, instead of the single credentials above. A cookie
    // naming a CNPJ of the list must carry that company's credentials; one
    // naming another CNPJ (the emitting establishment of a CT-e or MDF-e) is
    // taken with the credentials of any company of the list.
    void empresas(std::vector<EmpresaFalsa> lista);
    // The refusal of a bad cookie quotes the cookie it got (a gateway that
    // echoes what it received).
    void ecoaCookieNaRecusa(bool v);

    // An NF-e that lacks a field the authority's schema requires (natOp_B04,
    // cMunFG_B12, the recipient's CNPJ_E02, CPF_E03 or idEstrangeiro_E03a, an
    // item's xProd_I04 or CST_N12/CSOSN_N12a) is rejected with 225 "Rejeição:
    // Falha no Schema XML da NFe (field)", whatever its script says. On by
    // default.
    void exigeCamposObrigatoriosNFe(bool v);
    // The strict mode: the documents and events go to `autoridade` (nullptr:
    // back to the scripted gateway). Its printing is prepared on the calling
    // thread.
    void rigoroso(std::shared_ptr<Autoridade> autoridade);
    bool rigoroso() const;
    // The largest request body read (32 MiB by default).
    void limiteCorpo(std::size_t bytes);
    // The TX2 lines of an NF-e with every field the check above asks for.
    static std::vector<std::string> tx2NFe(const std::string& chave, const std::string& numero,
                                           const std::string& serie = "1");

    // The outcome of the document with this key.
    void roteiro(const std::string& chave, Roteiro r);
    // A failure of a route ("nfe/resolve"), for one key or for any.
    void falha(const std::string& caminho, Falha f, const std::string& chave = {});
    // Forgets every scripted failure.
    void limpaFalhas();
    // A document the gateway already holds.
    void documento(DocumentoFalso d);
    // As a restart of the gateway: the e-documents it kept are gone (the
    // scripted outcomes and failures stay).
    void esqueceDocumentos();
    // The NFS-e kept in `armazem` (nullptr: in memory, as by default).
    void armazemNFSe(std::shared_ptr<ArmazemNFSe> armazem);
    // The municipality returns no NFS-e key: each new RPS is answered
    // REJEITADA ("A prefeitura não retornou a chave da NFS-e ...") until its
    // key is set by hand in the gateway's table (state ENVIADA) and it is
    // resolved. Off by default.
    void nfseSemChave(bool v);

    // The status text of K/status and the name=value configuration of K/modo?GetConfig.
    void status(const std::string& tipo, std::string texto);
    void configuracao(const std::string& tipo, std::string texto);
    void vencimentoCertificado(std::string data);

    // ---- Service status, modes and certificate ------------------------------------
    // A status text in the gateway's shape: "AMBIENTE=", "MODOATUAL=" with
    // any mode word, "SCAN=" and "NORMAL=" each with a four-character code
    // ("107" and the separator) before the state, then "[Estatística]"; the
    // values joined by `separador` ("|", ";" or "\r\n").
    static std::string textoStatus(const std::string& modo, const std::string& separador = "|",
                                   const std::string& ambiente = "Homologação",
                                   const std::string& scan = "Serviço em Operação",
                                   const std::string& normal = "Serviço em Operação");
    // The expired-certificate notice as the status answers it.
    static std::string textoCertificadoVencido(const std::string& data = "01/12/2026 10:00:00");
    // Mode changes ("?Modo=") of a kind refused with a gateway exception; the
    // probe and the other mode requests still answer.
    void recusaModo(const std::string& tipo, bool recusar = true);
    // The certificate expires `dias` days after the workstation clock's
    // today (core::Clock, which tests replace), at 10:00:00.
    void vencimentoCertificadoEmDias(int dias);

    // The environment of the status text that the gateway composes itself
    // (K/status without a scripted text): "2" unless set ("Homologação" ...).
    void ambiente(std::string texto);

    // A line per request ("GET nfe/status"), without its cookie or body.
    void registro(std::function<void(const std::string&)> f);
    // Whether requests are kept for requisicoes() (on by default; a
    // long-running gateway turns it off).
    void guardaRequisicoes(bool v);

    // The charset of the replies ("utf-8" by default; "iso-8859-1" converts them).
    void charsetResposta(std::string charset);

    // A file served at "/arquivos/" + nome.
    void arquivo(const std::string& nome, std::string conteudo);

    std::vector<RequisicaoRecebida> requisicoes() const;
    std::optional<RequisicaoRecebida> ultima() const;
    void limpaRequisicoes();
    std::optional<DocumentoFalso> consulta(const std::string& chave) const;
    std::string modoAtual(const std::string& tipo) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ClienteEDoc::testing
