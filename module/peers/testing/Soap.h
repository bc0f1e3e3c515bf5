#pragma once
// What the two SOAP stand-ins share: the request's envelope read back, the
// operation element with its namespace, the SOAPAction header, and a fault.
#include <string>

#include <pugixml.hpp>

#include "peers/testing/Servico.h"

namespace peers::testing {

inline constexpr const char* kEnvelopeSoap = "http://schemas.xmlsoap.org/soap/envelope/";

// The name of an element without its prefix.
std::string NomeLocal(const pugi::xml_node& no);
// The first child element of that local name.
pugi::xml_node Filho(const pugi::xml_node& no, const char* nome);
// The text of that child element, trimmed; empty when absent.
std::string TextoFilho(const pugi::xml_node& no, const char* nome);
// The namespace of an element: the declaration of its prefix (or the default
// one) on it or the nearest ancestor.
std::string Namespace(const pugi::xml_node& no);
// The operation element, the first element of the envelope's Body; none when
// the document is not a SOAP envelope.
pugi::xml_node Operacao(const pugi::xml_document& doc);
// The SOAPAction header without its quotes.
std::string AcaoSoap(const RequisicaoGravada& q);
// A new SOAP 1.1 envelope in `doc` (its prefix "soap" or another); its Body.
pugi::xml_node NovoEnvelope(pugi::xml_document& doc, const std::string& prefixo = "soap");
// The document's text without a declaration and without line breaks.
std::string TextoXml(const pugi::xml_document& doc);
// A reply of that status: the envelope's text in UTF-8 with its declaration.
Resposta RespostaSoap(int status, const pugi::xml_document& doc);
// A SOAP 1.1 fault (HTTP 500), as text/xml in UTF-8.
Resposta FalhaSoap(const std::string& codigo, const std::string& texto);

} // namespace peers::testing
