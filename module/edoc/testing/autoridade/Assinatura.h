#pragma once
// The XML signature the fiscal schemas require (enveloped, canonical XML 1.0,
// RSA with SHA-1, the X.509 certificate in KeyInfo), made with a demonstration
// key and a self-signed certificate that the process generates the first time
// it signs. Nothing signed with them is valid anywhere: the certificate is no
// company's and no authority's, and the key lives only in memory.
#include <string>

#include "edoc/testing/autoridade/NoXml.h"

namespace ClienteEDoc::testing::autoridade {

// Appends to `raiz` an empty Signature element referring to "#" + id.
void poeAssinatura(NoXml& raiz, const std::string& id);

struct Assinado {
    std::string xml;           // the root element, signed, without an XML declaration
    std::string digestValue;   // base64 of the SHA-1 digest of the signed element
};

// Fills the Signature of `xml` (made by poeAssinatura): the digest of the
// element whose Id is `id` and the signature of SignedInfo. Throws
// std::runtime_error when the text is not XML or has no such element.
Assinado assina(const std::string& xml, const std::string& id);

// Whether the signature of a signed document holds: its digest matches the
// element and its value verifies with the certificate it carries.
bool assinaturaConfere(const std::string& xml);

// The demonstration certificate (DER, base64), subject "DEMONSTRACAO SEM VALOR FISCAL".
std::string certificadoDemonstracao();

// SHA-1 of a text: lower-case hexadecimal, and base64.
std::string sha1Hex(const std::string& texto);
std::string sha1Base64(const std::string& texto);

} // namespace ClienteEDoc::testing::autoridade
