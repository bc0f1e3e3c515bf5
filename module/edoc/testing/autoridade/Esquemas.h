#pragma once
// The published XML schemas of the fiscal documents, as the demo authority
// uses them: the folder that holds them (a compiled-in default, or the one
// given), the order of an element's children as its schema declares it, and
// validation with libxml2. Each schema is read once per process, when it is
// first needed, and then shared by every thread.
#include <optional>
#include <string>

#include "edoc/testing/autoridade/NoXml.h"

namespace ClienteEDoc::testing::autoridade {

// The first problem the validation found: the element it concerns (its local
// name, "" for a document that is not XML) and libxml2's message about it,
// without namespaces.
struct ErroEsquema {
    std::string elemento;
    std::string mensagem;
};

// The folder holding the schema folders ("nfe-4.00", "cte-4.00" ...). Set it
// before the first document is checked; the schemas already read stay.
void pastaEsquemas(std::string caminho);
std::string pastaEsquemas();

// Validates `xml` (a whole document) against the schema file, named inside
// the folder ("nfe-4.00/procNFe_v4.00.xsd"). Nothing when it is valid.
// Throws std::runtime_error when the schema itself cannot be read.
std::optional<ErroEsquema> validaEsquema(const std::string& arquivoXsd, const std::string& xml);

// Puts the children of `no` (and of its descendants) in the order the schema
// file's global element `raiz` declares them, keeping repeated elements in
// their order. Elements the schema does not know stay after the known ones;
// the content of an "any" place (a modal) is left as it is.
void ordenaPeloEsquema(NoXml& no, const std::string& arquivoXsd, const std::string& raiz);

} // namespace ClienteEDoc::testing::autoridade
