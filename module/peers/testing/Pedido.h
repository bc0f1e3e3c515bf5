#pragma once
// A request of the stand-ins' tests, sent with the project's HTTP client:
// whatever the status of its reply, the reply comes back.
#include <optional>
#include <string>
#include <vector>

#include "net/http.h"

namespace peers::testing {

struct Pedido {
    std::string metodo = "GET";
    std::string url;
    std::string corpo;
    std::string tipo;
    std::vector<net::Header> cabecalhos;
    std::optional<net::BasicCredentials> basic;
    std::string bearer;
};

inline net::Response Pede(const Pedido& p) {
    net::HttpClient c;
    c.setThrowOnStatus(false);
    net::Request q;
    q.method = p.metodo;
    q.url = p.url;
    q.body = p.corpo;
    q.contentType = p.tipo;
    q.headers = p.cabecalhos;
    q.basic = p.basic;
    q.bearerToken = p.bearer;
    return c.perform(q);
}

} // namespace peers::testing
