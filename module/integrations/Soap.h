#pragma once
// SOAP 1.1 over HTTP: a document/literal request body written with pugixml
// inside its envelope, posted with "text/xml; charset=utf-8" and the
// SOAPAction header, and the reply's body read back. A SOAP fault or an HTTP
// error becomes a core::Exception with its text.
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "net/http.h"

namespace soap {

inline constexpr const char* kEnvelope = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* kXsd = "http://www.w3.org/2001/XMLSchema";
inline constexpr const char* kXsi = "http://www.w3.org/2001/XMLSchema-instance";

// A request being written: `corpo` is the Body element, the operation element
// under it is in the service's namespace.
class Requisicao {
public:
    Requisicao(const std::string& ns, const std::string& operacao);
    pugi::xml_node operacao() { return operacao_; }
    std::string texto() const;

private:
    pugi::xml_document doc_;
    pugi::xml_node operacao_;
};

// The reply's body element after a successful call.
struct Resposta {
    std::shared_ptr<pugi::xml_document> doc;
    pugi::xml_node corpo;
    std::string texto;
};

// Posts the request to `url` with SOAPAction `acao`; raises on a transport
// failure, a fault (its faultstring) or an HTTP error without a fault.
Resposta Chama(net::HttpClient& http, const std::string& url, const std::string& acao, const Requisicao& r);

// The first child element of `no` with that local name (prefix ignored).
pugi::xml_node Filho(pugi::xml_node no, const char* nome);

} // namespace soap
