#pragma once
// The demonstration tax authority behind the strict stand-in gateway: each
// document of a batch becomes its layout's XML, signed with the demonstration
// certificate, validated against the published schemas (the document, then
// its modal), checked by the main rejection rules and, when it passes,
// authorised now with a protocol; its nfeProc, cteProc or mdfeProc and its
// printed form are kept in memory. Cancellations, correction letters, EPEC
// registrations, voidings, MDF-e closings and driver inclusions are built as
// their schema folders' events, validated and checked likewise.
#include <memory>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "edoc/testing/Autoridade.h"

namespace ClienteEDoc::testing::autoridade {

class AutoridadeDemo : public Autoridade {
public:
    AutoridadeDemo();
    ~AutoridadeDemo() override;
    AutoridadeDemo(const AutoridadeDemo&) = delete;
    AutoridadeDemo& operator=(const AutoridadeDemo&) = delete;

    // The state ("SP") of a company's CNPJ: the authority its number voidings go to
    // ("SP" when not given).
    void estado(const std::string& cnpj, const std::string& uf);
    // A document authorised before this authority started (one a database
    // holds as sent): known by its key and protocol, without its XML, so that
    // its events can be registered; `situacao` "A", "C" or "E".
    void conhece(const std::string& chave, const std::string& protocolo, const std::string& situacao);

    // A document sent before this authority started, as a database keeps it:
    // its TX2 text and what was answered then.
    struct Enviado {
        std::string tx2;
        // "A" authorised, "C" cancelled, "E" closed (MDF-e), "G" denied, "P"
        // received and not answered yet, "R" refused (an NF-e in EPEC keeps
        // its registration).
        std::string situacao = "A";
        std::string protocolo;                // of the authorisation or denial; one is given when empty
        // The database's dates, in the zone of the document's emission.
        core::DateTime autorizacao = 0;       // 0: the document's emission
        std::string protocoloCancelamento;    // one is given when empty
        core::DateTime cancelamento = 0;      // 0: the authorisation's moment
        std::string justificativa;            // of the cancellation
        bool epec = false;                    // an NF-e in EPEC whose registration was taken (P or R)
        struct Carta {
            int sequencia = 0;
            std::string texto;
            core::DateTime quando = 0;
            std::string protocolo;
        };
        std::vector<Carta> cartas;            // NF-e correction letters registered
    };
    struct Guardado {
        std::string chave, numero, serie;
        std::string protocolo, protocoloCancelamento;   // as kept (given when the database had none)
        // Why the document is known by its key only (as conhece makes it): its
        // text cannot be read, or its XML breaks its schema. "" when it is
        // kept with its XML.
        std::string recusa;
        // Events of it that could not be rebuilt (a justification or letter text its schema refuses).
        std::vector<std::string> avisos;
    };
    // Keeps the document: its XML built, signed and checked against its
    // schemas as on its reception (the rules of the reception are not run
    // again: the authority answered it then), in the state, with the
    // protocols and the moments given, so that its proc, its printed form,
    // its cancellation and its correction letters are this authority's, and
    // its later events and resolve work on it.
    Guardado guarda(const Enviado& e);

    std::vector<Resposta> recebe(const std::string& arquivo, const Contexto& c) override;
    Evento cancela(const std::string& chave, const std::string& justificativa) override;
    Evento corrige(const std::string& chave, int sequencia, const std::string& correcao,
                   const std::string& dhEvento) override;
    Evento inutiliza(const std::string& tipo, const std::string& cnpj, const std::string& ano, const std::string& serie,
                     const std::string& inicio, const std::string& fim, const std::string& justificativa) override;
    Evento encerra(const std::string& chave, const std::string& data, const std::string& cUF,
                   const std::string& cMun) override;
    Evento incluiCondutor(const std::string& chave, const std::string& nome, const std::string& cpf) override;
    std::string proc(const std::string& chave) override;
    std::string procCancelamento(const std::string& chave) override;
    std::string pdf(const std::string& chave, const std::string& documento) override;
    void preparaImpressao() override;

    // What it keeps of a document, for tests: the signed document, the XML of
    // its EPEC registration, of its correction letters, of its closing, of its
    // voiding range ("" when none).
    std::string documento(const std::string& chave) const;
    std::string procEpec(const std::string& chave) const;
    std::string procCartaCorrecao(const std::string& chave, int sequencia) const;
    std::string procEncerramento(const std::string& chave) const;
    std::string procCondutor(const std::string& chave) const;
    std::string procInutilizacao(const std::string& cnpj, const std::string& serie, long long numero) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ClienteEDoc::testing::autoridade
