#pragma once
// The printed forms of the authorised documents, drawn from their XML with the
// report engine and its bar codes: the DANFE of an nfeProc (NF-e and NFC-e),
// the DACTE of a cteProc, the DAMDFE of an mdfeProc, and the correction
// letter of a procEventoNFe. A cancelled document's form says so. The key is
// printed as a Code 128 bar code and as text.
#include <string>

namespace ClienteEDoc::testing::autoridade {

// The PDF of a document with its authorisation; `cancelamento` is the
// protocol of its cancellation ("" when it stands).
std::string desenhaDocumento(const std::string& proc, const std::string& cancelamento);
// The PDF of a correction letter: its event with its registration, and the
// corrected document's proc.
std::string desenhaCartaCorrecao(const std::string& procEvento, const std::string& procDocumento);

// Makes the report engine ready on the calling thread (its GUI objects belong
// to the thread that first uses it).
void preparaDesenho();

} // namespace ClienteEDoc::testing::autoridade
