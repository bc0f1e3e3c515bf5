/*
 * Builds SOAP requests as XML, posts them over HTTP and takes the body out of the answer.
 * Requisicao lays out the envelope down to the operation element; Chama serialises and posts it,
 * then finds the answer's Body through Filho, which ignores namespace prefixes. Refused answers
 * end in a core::Exception: a Fault is reported first, then an HTTP error status, then a text that
 * is no envelope.
 */
#include "integrations/Soap.h"

#include <sstream>
#include <string_view>

#include "core/errors.h"

namespace soap {

namespace {

std::string_view local(const char* nome) {
    std::string_view n(nome);
    const std::size_t p = n.find(':');
    return p == std::string_view::npos ? n : n.substr(p + 1);
}

} // namespace

Requisicao::Requisicao(const std::string& ns, const std::string& operacao) {
    auto decl = doc_.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    auto env = doc_.append_child("soap:Envelope");
    env.append_attribute("xmlns:soap") = kEnvelope;
    env.append_attribute("xmlns:xsi") = kXsi;
    env.append_attribute("xmlns:xsd") = kXsd;
    auto corpo = env.append_child("soap:Body");
    operacao_ = corpo.append_child(operacao.c_str());
    operacao_.append_attribute("xmlns") = ns.c_str();
}

std::string Requisicao::texto() const {
    std::ostringstream s;
    doc_.save(s, "", pugi::format_raw, pugi::encoding_utf8);
    return s.str();
}

pugi::xml_node Filho(pugi::xml_node no, const char* nome) {
    // The null node has no children, so a call on it gives the null node again and calls can be
    // nested.
    for (pugi::xml_node c = no.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && local(c.name()) == nome) return c;
    return {};
}

Resposta Chama(net::HttpClient& http, const std::string& url, const std::string& acao, const Requisicao& r) {
    net::Request q;
    q.method = "POST";
    q.url = url;
    q.body = r.texto();
    q.contentType = "text/xml; charset=utf-8";
    q.headers.push_back({"SOAPAction", "\"" + acao + "\""});
    // Lets an error status through, so that a Fault sent with it can be read below; the setting
    // stays on the caller's client.
    http.setThrowOnStatus(false);
    const net::Response resposta = http.perform(q);
    Resposta out;
    out.texto = resposta.text;
    // The nodes only point into the document, so it has to travel with corpo in the result.
    out.doc = std::make_shared<pugi::xml_document>();
    const pugi::xml_parse_result lido = out.doc->load_string(resposta.text.c_str());
    pugi::xml_node corpo;
    if (lido) corpo = Filho(Filho(*out.doc, "Envelope"), "Body");
    if (corpo) {
        if (pugi::xml_node falha = Filho(corpo, "Fault")) {
            const std::string texto = Filho(falha, "faultstring").text().as_string();
            throw core::Exception(texto.empty() ? "SOAP Fault" : texto);
        }
    }
    if (resposta.status >= 400) throw core::Exception("HTTP " + std::to_string(resposta.status) + " " + resposta.reason);
    if (!corpo) throw core::Exception("A resposta do serviço não é um envelope SOAP.");
    out.corpo = corpo;
    return out;
}

} // namespace soap
