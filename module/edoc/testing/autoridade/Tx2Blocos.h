#pragma once
// The TX2 text of a batch read into its documents and their blocks, as the
// gateway reads it before it builds each document's XML:
// - an NF-e or NFC-e from "INCLUIR" to "SALVAR", its items between
//   "INCLUIRITEM" and "SALVARITEM", its parts between "INCLUIRPARTE=" + group
//   and "SALVARPARTE=" + group, its invoice and installments between
//   "INCLUIRCOBRANCA" and "SALVARCOBRANCA";
// - a CT-e from "incluirCTe" (its main block up to "salvarCTe"), an MDF-e from
//   "incluirenviMDFe" (up to "salvarenviMDFe"), each with the groups that
//   follow, "incluir" + group ... "salvar" + group (nested where they nest),
//   up to the next document;
// - the batch lines ("NumLote=", "idLote=", "Formato=", "ignorarmodo=") and
//   the CT-e batch header ("incluirenviCTe" ... "salvarenviCTe") outside them.
// Field lines are NAME=value; a name without "_" is an instruction for the
// gateway itself (printer, e-mail), kept apart from the fields.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ClienteEDoc::testing::autoridade {

struct BlocoTx2 {
    std::string nome;   // "NFe", "CTe", "MDFe" for a document; the group's word otherwise ("ITEM", "Nref", "infQ")
    std::vector<std::pair<std::string, std::string>> campos;
    std::vector<BlocoTx2> blocos;

    // The value of a field (its name compared without letter case); "" when absent.
    std::string campo(const std::string& nome) const;
    bool tem(const std::string& nome) const;
};

struct DocumentoTx2 {
    BlocoTx2 raiz;
    std::vector<std::pair<std::string, std::string>> instrucoes;
    std::string texto;   // the document's own lines
};

struct LoteTx2 {
    std::string lote;
    bool ignorarModo = false;
    std::vector<DocumentoTx2> documentos;
};

// A text the gateway cannot read (a block closed that was never opened, a
// document left open).
class ErroTx2 : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

LoteTx2 leLoteTx2(const std::string& texto);

} // namespace ClienteEDoc::testing::autoridade
