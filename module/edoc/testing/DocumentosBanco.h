#pragma once
// The electronic documents a suite database holds as sent to the gateway:
// what the demo gateway knows when it starts. For each company's own NF-e
// (VELTA_NFE.NOTA_FISCAL), NFS-e (the same table, species NFSE), coupon
// (VELTA_PDV.CUPOM), CT-e (VELTA_FIS.CTE) and MDF-e (VELTA_FIS.MDFE) in a
// state the gateway holds (authorised, cancelled, denied, closed, in
// processing, an EPEC note refused), its key, number, state, protocols and
// dates from its row, and its TX2 text: the one the row stored when the
// module sent it (ARQUIVO_TX2, the coupon's TXT2), else one composed here
// from the row and the rows it refers to (emitter, recipient, parties,
// items, payments, vehicle, drivers), with the layout's field ids the
// demonstration authority reads. What a row lacks is filled with the
// layout's neutral value (an ICMS situation without a base, no payment "90",
// the unit "UN", a CFOP of the operation's direction ...), so that the
// document is valid against its schema.
#include <string>
#include <vector>

#include "core/datetime.h"

namespace db::sqlite {
class Session;
}

namespace ClienteEDoc::testing {

struct DocumentoBanco {
    std::string tipo;           // "nfe", "nfce", "cte", "mdfe", "nfse"
    std::string descricao;      // "NF-e 72918/1 (nota 7)", for the log
    std::string cnpj;           // the emitter's digits
    std::string chave;          // 44 digits; an NFS-e: empty
    std::string numero, serie;
    std::string situacao;       // the row's letter: A, C, G, E, P, R
    int formaEmissao = 1;
    std::string protocolo;
    core::DateTime emissao = 0, autorizacao = 0;
    std::string protocoloCancelamento;
    core::DateTime cancelamento = 0;
    std::string justificativaCancelamento;
    std::string protocoloEncerramento;
    core::DateTime encerramento = 0;
    std::string tx2;
    bool tx2DaLinha = false;    // the row's stored text (else composed here)
    struct Carta {
        int sequencia = 0;
        std::string texto;
        core::DateTime quando = 0;
        std::string protocolo;
    };
    std::vector<Carta> cartas;  // NF-e correction letters (VELTA_NFE.NOTA_FISCAL_CCE)
    std::string idintegracao;   // an NFS-e: the note's id
    std::string email;          // the recipient's address
};

// Every such document of the database, NF-e first. A document whose rows
// cannot be read into a text is still listed (without its text) and
// `avisos` says why.
std::vector<DocumentoBanco> documentosDoBanco(db::sqlite::Session& s, std::vector<std::string>& avisos);

} // namespace ClienteEDoc::testing
