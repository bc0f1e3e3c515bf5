/*
 * Reads SOAP requests and builds SOAP 1.1 replies over pugixml, keeping no state between calls. On
 * the way in, the operation element is found inside the envelope and its children are then read by
 * local name, whatever prefix the client chose. On the way out, a new envelope is filled through
 * its Body and serialised into a reply; a fault takes the same path with status 500.
 */
#include "peers/testing/Soap.h"

#include <sstream>

#include "core/utf.h"

namespace peers::testing {

std::string NomeLocal(const pugi::xml_node& no) {
    const std::string n = no.name();
    const std::size_t p = n.find(':');
    return p == std::string::npos ? n : n.substr(p + 1);
}

pugi::xml_node Filho(const pugi::xml_node& no, const char* nome) {
    // A null node has no children, so a missing parent gives a null result and lookups can be
    // chained without checks.
    for (pugi::xml_node c = no.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && NomeLocal(c) == nome) return c;
    return {};
}

std::string TextoFilho(const pugi::xml_node& no, const char* nome) {
    return core::trim(Filho(no, nome).text().as_string());
}

std::string Namespace(const pugi::xml_node& no) {
    const std::string n = no.name();
    const std::size_t p = n.find(':');
    // "ns1:consulta" looks for "xmlns:ns1"; a name without a prefix looks for "xmlns".
    const std::string atributo = p == std::string::npos ? "xmlns" : "xmlns:" + n.substr(0, p);
    for (pugi::xml_node x = no; x && x.type() == pugi::node_element; x = x.parent())
        if (pugi::xml_attribute a = x.attribute(atributo.c_str())) return a.value();
    return {};
}

pugi::xml_node Operacao(const pugi::xml_document& doc) {
    const pugi::xml_node envelope = doc.document_element();
    // The namespace is compared too, so an Envelope of another SOAP version gives no operation.
    if (NomeLocal(envelope) != "Envelope" || Namespace(envelope) != kEnvelopeSoap) return {};
    const pugi::xml_node corpo = Filho(envelope, "Body");
    for (pugi::xml_node c = corpo.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) return c;
    return {};
}

std::string AcaoSoap(const RequisicaoGravada& q) {
    std::string a = core::trim(q.cabecalho("SOAPAction"));
    // The size test keeps a lone quote from making the length size - 2 wrap around.
    if (a.size() >= 2 && a.front() == '"' && a.back() == '"') a = a.substr(1, a.size() - 2);
    return a;
}

pugi::xml_node NovoEnvelope(pugi::xml_document& doc, const std::string& prefixo) {
    auto env = doc.append_child((prefixo + ":Envelope").c_str());
    env.append_attribute(("xmlns:" + prefixo).c_str()) = kEnvelopeSoap;
    env.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    env.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    // The node returned is a handle into `doc`, which must outlive its use.
    return env.append_child((prefixo + ":Body").c_str());
}

std::string TextoXml(const pugi::xml_document& doc) {
    std::ostringstream s;
    doc.save(s, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return s.str();
}

Resposta RespostaSoap(int status, const pugi::xml_document& doc) {
    return Resposta{.status = status,
                    .corpo = "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + TextoXml(doc),
                    .tipo = "text/xml; charset=utf-8"};
}

Resposta FalhaSoap(const std::string& codigo, const std::string& texto) {
    pugi::xml_document doc;
    // The literal "soap:" here and in the fault code relies on the default prefix of NovoEnvelope;
    // "Client" becomes "soap:Client".
    auto falha = NovoEnvelope(doc).append_child("soap:Fault");
    falha.append_child("faultcode").text().set(("soap:" + codigo).c_str());
    falha.append_child("faultstring").text().set(texto.c_str());
    return RespostaSoap(500, doc);
}

} // namespace peers::testing
