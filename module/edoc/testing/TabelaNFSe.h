#pragma once
// The NFS-e gateway's own table "TspdNFSe" in a database file of its own: the
// store of the stand-in gateway's NFS-e (ManagerEDocFalso::armazemNFSe), one
// row per RPS the gateway holds, by its handle. The module's NFS-e key dialog
// writes the same table (the database EdocNFSe), so the key typed there is
// what the gateway answers afterwards.
//
// Columns (quoted, in lower case): "handle", "cnpj" (the provider), "idintegracao"
// (the note's id), "nrps", "serie", "situacao" (the gateway's text: AUTORIZADA,
// REJEITADA, ENVIADA, CANCELADA ...), "cstat", "motivo", "nprotocolo",
// "dtautorizacao", "nnota", "codverificacao", "dtcancelamento", "nprotcanc",
// "justificativa", "email", "lote", "tx2".
#include <map>
#include <string>
#include <vector>

#include "edoc/testing/ManagerEDocFalso.h"

namespace ClienteEDoc::testing {

class TabelaNFSe : public ArmazemNFSe {
public:
    // The file is created, and the table in it, when missing.
    explicit TabelaNFSe(std::string arquivo);

    std::vector<DocumentoFalso> le() override;
    // Writes the rows that changed since the last reading and deletes those
    // no longer held, leaving what another program wrote meanwhile to the
    // other rows as it is.
    void grava(const std::vector<DocumentoFalso>& documentos) override;

    // A row for a document held before the gateway started, unless one of the
    // same provider and integration id is there already (the table is the
    // gateway's memory across runs); it takes the next handle. True when added.
    bool acrescenta(DocumentoFalso d);

    const std::string& arquivo() const { return arquivo_; }

private:
    std::string arquivo_;
    std::map<std::string, std::vector<std::string>> lidos_;   // handle -> the row's values as read
};

} // namespace ClienteEDoc::testing
