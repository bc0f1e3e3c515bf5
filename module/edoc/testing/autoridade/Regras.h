#pragma once
// The tax authority's main rejection rules for a document already valid
// against its schema, each with the authority's code and text, checked in the
// order the authority checks them; and the clock of the reception.
#include <optional>
#include <string>

#include "core/datetime.h"
#include "edoc/testing/autoridade/Conversao.h"

namespace ClienteEDoc::testing::autoridade {

struct Recusa {
    std::string cstat;
    std::string motivo;
};

// The moment a document is received: the workstation clock (core::Clock, which
// tests replace) in its local zone. The fiscal documents are stamped in
// Brasília time (the event schemas take no other zone); the gateway's own
// replies in the workstation's local time, as the client reads them.
struct Instante {
    long long utc = 0;        // seconds since 1970-01-01T00:00:00Z
    int fusoMinutos = 0;      // the local zone's offset
    static Instante agora();
    static Instante de(core::DateTime local);
    std::string iso() const;      // "2026-12-19T10:30:00-03:00", Brasília time
    std::string br() const;       // "19/12/2026 10:30:00", local time
    std::string dia() const;      // "2026-12-19", Brasília time
    std::string aamm() const;     // "2612", Brasília time
};

// "AAAA-MM-DDThh:mm:ss" followed by "+hh:mm" or "-hh:mm"; nothing without a zone.
std::optional<long long> leIsoUtc(const std::string& texto);

struct ContextoRecepcao {
    std::string cnpjCertificado;   // the CNPJ the gateway's certificate belongs to (its cookie's); "" unchecked
    Instante recebido;
};

// The first rule the document breaks, or nothing.
std::optional<Recusa> confereRegras(const DocumentoXml& d, const ContextoRecepcao& c);

// The schema rejection of the kind, with the first error's element in its reason.
Recusa recusaEsquema(Modelo m, const std::string& elemento, const std::string& mensagem, bool modal);

} // namespace ClienteEDoc::testing::autoridade
