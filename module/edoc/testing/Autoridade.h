#pragma once
// The tax authority behind the stand-in gateway in its strict mode
// (ManagerEDocFalso::rigoroso): what it answers for each document of a batch
// and for each event, the documents with their authorisations and the PDFs it
// draws of them. The demonstration authority (autoridade/AutoridadeDemo.h)
// builds each document's XML from its TX2 text and checks it against the
// published schemas and the main rejection rules.
#include <string>
#include <vector>

namespace ClienteEDoc::testing {

class Autoridade {
public:
    virtual ~Autoridade() = default;

    struct Contexto {
        std::string tipo;              // the route's kind: "nfe", "nfce", "cte", "mdfe"
        std::string cnpjCertificado;   // the CNPJ of the request's cookie
        std::string modo;              // the gateway's emission mode of the kind ("Normal", "EPEC" ...)
        bool ignorarModo = false;      // the batch asks the gateway to ignore its mode
    };

    // One document of a batch as the authority answered it.
    struct Resposta {
        std::string chave, numero, serie;
        enum class Estado { Autorizado, Rejeitado, Registrado } estado = Estado::Rejeitado;
        std::string cstat, motivo;
        std::string protocolo;
        std::string dataHora;    // of the answer, "dd/mm/yyyy hh:mm:ss" in local time
        std::string textoEnvio;  // what the gateway's reply line adds ("EPEC 124 RECEBIDO")
        std::string texto;       // the document's own TX2 lines, as received
    };

    // An event (cancellation, correction, voiding, closing, driver) as the authority answered it.
    struct Evento {
        bool registrado = false;
        std::string cstat, motivo;
        std::string protocolo;
        std::string dataHora;    // "dd/mm/yyyy hh:mm:ss" in local time
    };

    // Every document of the batch's TX2 text. Throws std::runtime_error for a
    // text the gateway cannot read.
    virtual std::vector<Resposta> recebe(const std::string& arquivo, const Contexto& c) = 0;

    virtual Evento cancela(const std::string& chave, const std::string& justificativa) = 0;
    // The correction letter `sequencia` of an NF-e; `dhEvento` as the client sent it.
    virtual Evento corrige(const std::string& chave, int sequencia, const std::string& correcao,
                           const std::string& dhEvento) = 0;
    // The number range of a series: `tipo` "nfe" or "nfce".
    virtual Evento inutiliza(const std::string& tipo, const std::string& cnpj, const std::string& ano,
                             const std::string& serie, const std::string& inicio, const std::string& fim,
                             const std::string& justificativa) = 0;
    // MDF-e closing (date "yyyy-mm-dd", state and municipality codes) and driver inclusion.
    virtual Evento encerra(const std::string& chave, const std::string& data, const std::string& cUF,
                           const std::string& cMun) = 0;
    virtual Evento incluiCondutor(const std::string& chave, const std::string& nome, const std::string& cpf) = 0;

    // The document with its authorisation (nfeProc, cteProc, mdfeProc); "" when it has none.
    virtual std::string proc(const std::string& chave) = 0;
    // The cancellation event with its registration; "" when the document is not cancelled.
    virtual std::string procCancelamento(const std::string& chave) = 0;
    // The PDF of an authorised document (DANFE, DACTE, DAMDFE), or of its last
    // correction letter (documento "CCE"); "" when there is none.
    virtual std::string pdf(const std::string& chave, const std::string& documento) = 0;

    // Prepares what the PDFs need on the calling thread (the one that owns the
    // process's GUI objects); called when the gateway starts.
    virtual void preparaImpressao() {}
};

} // namespace ClienteEDoc::testing
