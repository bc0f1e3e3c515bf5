// What the client adds to a request: redirects on request, Basic credentials
// and bearer tokens, the body's charset; against the fake service.
#include "net/http.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "net/testing/ServicoFalso.h"

namespace {

using net::testing::ServicoFalso;

// One Request object is changed step by step, so each call keeps what earlier ones set:
// followRedirects stays on for the loop and the file: target, and the limit of 3 still applies to
// the last call.
TEST(HttpEnvio, RedirectsAreFollowedOnlyWhenTheRequestAsks) {
    ServicoFalso s;
    s.rota("GET", "/velho", {.status = 302, .corpo = "", .cabecalhos = {{"Location", "/novo"}}});
    s.rota("GET", "/novo", {.corpo = "chegou", .tipo = "text/plain"});
    s.rota("GET", "/ciclo", {.status = 302, .corpo = "", .cabecalhos = {{"Location", "/ciclo"}}});
    s.rota("GET", "/arquivo", {.status = 302, .corpo = "", .cabecalhos = {{"Location", "file:///etc/passwd"}}});
    net::HttpClient c;
    c.setThrowOnStatus(false);
    net::Request r;
    r.url = s.url("/velho");
    // With followRedirects still at its default of false, the 302 itself comes back as the
    // response.
    EXPECT_EQ(c.perform(r).status, 302);
    r.followRedirects = true;
    auto resp = c.perform(r);
    EXPECT_EQ(resp.status, 200);
    EXPECT_EQ(resp.text, "chegou");

    // This route redirects to itself, so only the limit ends the chain. Running past it must
    // throw, not hand back the last 302.
    r.url = s.url("/ciclo");
    r.maxRedirects = 3;
    EXPECT_THROW(c.perform(r), net::HttpError);
    r.url = s.url("/arquivo");
    try {
        c.perform(r);
        FAIL() << "a file: redirect was followed";
    } catch (const net::HttpError& e) {
        EXPECT_NE(e.kind(), net::ErrorKind::Status);
    }
}

TEST(HttpEnvio, BasicCredentialsAndBearerTokenGoInTheAuthorizationHeader) {
    ServicoFalso s;
    s.rota("GET", "/p", {.corpo = "{}"});
    net::HttpClient c;
    net::Request r;
    r.url = s.url("/p");
    // The colon in the password is allowed because a Basic pair is split at its first colon, so
    // only a user name holding one would be ambiguous. The accented letter is encoded as its UTF-8
    // bytes.
    r.basic = net::BasicCredentials{"usuário", "se:nha"};
    c.perform(r);
    // Basic credentials take precedence over a token, so they have to be cleared before the bearer
    // case can show.
    r.basic.reset();
    r.bearerToken = "abc.def";
    c.perform(r);
    r.bearerToken.clear();
    c.perform(r);
    const auto g = s.requisicoes();
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].cabecalho("Authorization"), "Basic " + net::base64("usuário:se:nha"));
    EXPECT_EQ(g[1].cabecalho("Authorization"), "Bearer abc.def");
    EXPECT_EQ(g[2].cabecalho("Authorization"), "");

    // The cases are a colon in the user, a line break in the password that would start a header of
    // its own, a space in the token and a line break in the token.
    struct Caso {
        net::BasicCredentials basic;
        std::string token;
    } ruins[] = {{{"a:b", "x"}, ""}, {{"a", "x\r\nX: y"}, ""}, {{"", ""}, "com espaço"}, {{"", ""}, "a\nb"}};
    for (const auto& k : ruins) {
        net::Request q;
        q.url = s.url("/p");
        // An empty user marks a token case. Basic stays unset there, since otherwise the token
        // would be ignored and never checked.
        if (!k.basic.user.empty()) q.basic = k.basic;
        q.bearerToken = k.token;
        try {
            c.perform(q);
            ADD_FAILURE() << "sent: " << k.basic.user << k.token;
        } catch (const net::HttpError& e) {
            EXPECT_EQ(e.kind(), net::ErrorKind::Invalid);
            // The message must not quote the refused password, whose first characters are the ones
            // searched for.
            EXPECT_EQ(std::string(e.what()).find("x\r\n"), std::string::npos);
        }
    }
    // The count is still 3 from the valid calls above, so the bad requests were refused before
    // anything reached the server.
    EXPECT_EQ(s.requisicoes().size(), 3u);
}

TEST(HttpEnvio, CredentialsDoNotFollowARedirectToAnotherServer) {
    ServicoFalso destino;
    destino.rota("GET", "/chegada", {.corpo = "{}"});
    // The destination is created first because this server's redirect needs its address.
    ServicoFalso origem;
    origem.rota("GET", "/saida", {.status = 302, .corpo = "", .cabecalhos = {{"Location", destino.url("/chegada")}}});
    origem.rota("GET", "/aqui", {.status = 302, .corpo = "", .cabecalhos = {{"Location", "/ali"}}});
    origem.rota("GET", "/ali", {.corpo = "{}"});
    net::HttpClient c;
    for (const bool bearer : {false, true}) {
        net::Request r;
        r.url = origem.url("/saida");
        r.followRedirects = true;
        if (bearer)
            r.bearerToken = "segredo";
        else
            r.basic = net::BasicCredentials{"u", "segredo"};
        // A 200 shows that the redirect was followed, since the first server answers this path
        // with 302. The destination therefore has requests to inspect below.
        EXPECT_EQ(c.perform(r).status, 200);
        r.url = origem.url("/aqui");
        EXPECT_EQ(c.perform(r).status, 200);
    }
    for (const auto& g : destino.requisicoes()) EXPECT_EQ(g.cabecalho("Authorization"), "");
    const auto g = origem.requisicoes();
    // Each pass leaves three requests here: /saida, /aqui and /ali. Two passes make 6, and g[2] is
    // /ali in the Basic pass, reached through a redirect on the same server.
    ASSERT_EQ(g.size(), 6u);
    EXPECT_NE(g[2].cabecalho("Authorization"), ""); // the same server keeps them
}

// A TLS server on 127.0.0.1 with a self-signed certificate for that address
// (testdata/autoassinado.*, made for this test only): the client refuses it.
TEST(HttpEnvio, AServerWhoseCertificateIsNotTrustedIsRefused) {
    const char* pasta = std::getenv("VELTA_NET_TESTDATA");
    // The check must stop the test here, because building a std::string from a null pointer is
    // undefined.
    ASSERT_NE(pasta, nullptr);
    const std::string base = std::string(pasta) + "/autoassinado";
    httplib::SSLServer srv((base + ".crt").c_str(), (base + ".key").c_str());
    ASSERT_TRUE(srv.is_valid());
    // Atomic because the handler sets it on the server's thread while the test reads it on its
    // own.
    std::atomic<bool> chegou{false};
    srv.Get("/x", [&](const httplib::Request&, httplib::Response& r) {
        chegou = true;
        r.set_content("{}", "application/json");
    });
    const int porta = srv.bind_to_any_port("127.0.0.1");
    ASSERT_GT(porta, 0);
    std::thread t([&] { srv.listen_after_bind(); });
    // Waits at most about 2 seconds (400 times 5 ms) for the server to run.
    for (int i = 0; i < 400 && !srv.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    net::HttpClient c;
    try {
        c.get("https://127.0.0.1:" + std::to_string(porta) + "/x");
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const net::HttpError& e) {
        // The host is reachable and fails only at the TLS handshake, hence Transfer and not
        // Connect. Looking for "certificate" in the text keeps another broken transfer from
        // passing as this one.
        EXPECT_EQ(e.kind(), net::ErrorKind::Transfer) << e.what();
        EXPECT_NE(std::string(e.what()).find("certificate"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(chegou);
    // Stopping makes the listening call return so that the join can finish; destroying a thread
    // that is still joinable would end the process.
    srv.stop();
    t.join();
}

TEST(HttpEnvio, Base64) {
    // Inputs of one, two and three bytes cover the paddings "==", "=" and none; "foob" starts a
    // second group after a full one.
    const std::pair<const char*, const char*> casos[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"usuario:senha", "dXN1YXJpbzpzZW5oYQ=="}};
    for (const auto& [in, out] : casos) EXPECT_EQ(net::base64(in), out) << in;
}

TEST(HttpEnvio, TheBodyIsConvertedToItsCharsetWithUnmappableCharactersRefusedOrReplaced) {
    using net::BodyCharset;
    using net::Unmappable;
    struct Caso {
        const char* texto;
        BodyCharset cs;
        Unmappable u;
        const char* bytes; // nullptr: refused
    } casos[] = {
        {"ação €", BodyCharset::Windows1252, Unmappable::Refuse, "a\xE7\xE3o \x80"},
        {"ação €", BodyCharset::Latin1, Unmappable::Refuse, nullptr},
        {"ação €", BodyCharset::Latin1, Unmappable::Replace, "a\xE7\xE3o ?"},
        {"“aspas” – ñ", BodyCharset::Windows1252, Unmappable::Refuse,
         "\x93"
         "aspas\x94 \x96 \xF1"},
        {"日本", BodyCharset::Windows1252, Unmappable::Refuse, nullptr},
        {"日本", BodyCharset::Windows1252, Unmappable::Replace, "??"},
        {"a\x80z", BodyCharset::Windows1252, Unmappable::Refuse, nullptr},
        {"a\xC3", BodyCharset::Latin1, Unmappable::Replace, "a?"},
        {"\xC2\x85", BodyCharset::Windows1252, Unmappable::Refuse, nullptr}, // C1 control U+0085
        {"ação €", BodyCharset::Utf8, Unmappable::Refuse, "ação €"},
    };
    for (const auto& k : casos) {
        if (k.bytes)
            EXPECT_EQ(net::encodeText(k.texto, k.cs, k.u), k.bytes) << k.texto;
        else
            EXPECT_THROW(net::encodeText(k.texto, k.cs, k.u), net::HttpError) << k.texto;
    }

    ServicoFalso s;
    s.rota("POST", "/t", {.corpo = "{}"});
    net::HttpClient c;
    net::Request r;
    r.method = "POST";
    r.url = s.url("/t");
    r.body = "preço: 5 €";
    r.contentType = "text/plain; charset=windows-1252";
    r.bodyCharset = BodyCharset::Windows1252;
    c.perform(r);
    // bodyCharset alone picks the conversion; contentType still names windows-1252. The euro sign
    // has no Latin-1 byte and unmappable is Refuse by default, so the call throws.
    r.bodyCharset = BodyCharset::Latin1;
    EXPECT_THROW(c.perform(r), net::HttpError);
    const auto g = s.requisicoes();
    // Only the first POST was recorded, so the failed conversion stopped the second before it was
    // sent.
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].corpo, "pre\xE7o: 5 \x80");
}

} // namespace
