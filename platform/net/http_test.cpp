// The HTTP client against a local server on 127.0.0.1.
#include "net/http.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

// An httplib server on a free port of the loopback address, run on a thread.
class Servidor {
public:
    Servidor() = default;
    // A test may have called parar already; the joinable check then skips the second join. The
    // join matters here because destroying a std::thread that is still joinable ends the process.
    ~Servidor() { parar(); }

    // Binds on the caller's thread, so the port is known before the listening thread starts and
    // url can be used as soon as this returns. Routes must be registered on srv beforehand. The
    // method returns void because the ASSERT macros leave it with a plain return.
    void iniciar() {
        porta_ = srv.bind_to_any_port("127.0.0.1");
        ASSERT_GT(porta_, 0);
        thread_ = std::thread([this] { srv.listen_after_bind(); });
        // Waits for the listening loop for at most 200 rounds of 5 ms, which is one second; the
        // assertion below tells a late start from a good one.
        for (int i = 0; i < 200 && !srv.is_running(); ++i) std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(srv.is_running());
    }
    // stop comes first because it makes listen_after_bind return; joining before it would wait for
    // a loop that has no reason to end.
    void parar() {
        srv.stop();
        if (thread_.joinable()) thread_.join();
    }
    std::string url(const std::string& caminho) const {
        return "http://127.0.0.1:" + std::to_string(porta_) + caminho;
    }
    // The number is kept after parar, so a test can still name the port of a server that has
    // stopped.
    int porta() const { return porta_; }

    // Public so that the fixture can register its routes directly, before iniciar.
    httplib::Server srv;

private:
    int porta_ = 0;
    std::thread thread_;
};

// Googletest builds a new fixture for each test, so cookies, time-outs, custom headers and the
// port never carry over from one test to another. Members are destroyed in reverse order: the
// client goes first, then the server stops.
class Http : public ::testing::Test {
protected:
    void SetUp() override {
        // The four echo routes answer with what the server received, which lets a test check the
        // request on the wire by comparing the reply's text.
        s.srv.Get("/eco", [](const httplib::Request& q, httplib::Response& r) { r.set_content(descreve(q), "text/plain"); });
        s.srv.Post("/eco", [](const httplib::Request& q, httplib::Response& r) { r.set_content(descreve(q), "text/plain"); });
        s.srv.Put("/eco", [](const httplib::Request& q, httplib::Response& r) { r.set_content(descreve(q), "text/plain"); });
        s.srv.Delete("/eco", [](const httplib::Request& q, httplib::Response& r) { r.set_content(descreve(q), "text/plain"); });
        // Only hands out the cookie; a later request to /eco shows whether the client sends it
        // back.
        s.srv.Get("/biscoito", [](const httplib::Request&, httplib::Response& r) {
            r.set_header("Set-Cookie", "sessao=abc; Path=/");
            r.set_content("ok", "text/plain");
        });
        s.srv.Get("/falta", [](const httplib::Request&, httplib::Response& r) {
            r.status = 404;
            r.set_content("nada aqui", "text/plain");
        });
        // The query chooses both the body and its Content-Type. The server percent-decodes the
        // values, so b=%E7 answers the single byte 0xE7, which need not be valid UTF-8.
        s.srv.Get("/bytes", [](const httplib::Request& q, httplib::Response& r) {
            r.set_content(q.get_param_value("b"), q.get_param_value("t"));
        });
        // The 700 ms of silence must stay well above the read limit of the test that expects a
        // time-out here (150 ms).
        s.srv.Get("/lento", [](const httplib::Request&, httplib::Response& r) {
            std::this_thread::sleep_for(700ms);
            r.set_content("tarde", "text/plain");
        });
        s.srv.Get("/gotas", [](const httplib::Request&, httplib::Response& r) {
            r.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                // offset counts the bytes already sent. Writes happen at 0, 2, 4, 6, 8 and 10, and
                // at 12 the reply ends: six chunks, twelve bytes, with no declared length.
                if (offset >= 12) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(100ms);
                sink.write("ab", 2);
                return true;
            });
        });
        // One byte every 20 ms for as long as the client listens (far longer than any limit of the tests).
        s.srv.Get("/pinga", [](const httplib::Request&, httplib::Response& r) {
            r.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                // 5000 bytes at 20 ms each would take 100 seconds. Returning the result of write
                // ends the provider earlier, once the client has closed the connection.
                if (offset >= 5000) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(20ms);
                return sink.write("x", 1);
            });
        });
        s.srv.Get("/corta", [](const httplib::Request&, httplib::Response& r) {
            // The header promises 1000 bytes, but the second call comes with offset 10 and returns
            // false. The connection then closes with 990 bytes missing, which the client must not
            // take for a complete reply.
            r.set_content_provider(1000, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0) return false;   // drops the connection half-way
                sink.write("0123456789", 10);
                return true;
            });
        });
        // Comes last, so that no route is added while the server thread is reading them. A failed
        // assertion inside it is fatal, and googletest then skips the test body.
        s.iniciar();
    }

    static std::string descreve(const httplib::Request& q) {
        return q.method + "|" + q.get_header_value("Accept") + "|" + q.get_header_value("Content-Type") + "|" +
               q.get_header_value("X-Extra") + "|" + q.get_header_value("Cookie") + "|" + q.body;
    }

    Servidor s;
    net::HttpClient c;
};

TEST_F(Http, MethodsSendBodyContentTypeAcceptAndCustomHeaders) {
    // The cookie text has "=" and "&" inside its value and a ";" at its end; the expected strings
    // below require it to arrive unchanged.
    c.setCustomHeaders({{"X-Extra", "um"}, {"Cookie", "App=a=1&b=2;"}});
    struct Caso {
        const char* metodo;
        const char* corpo;
        const char* tipo;
        const char* esperado;
    } casos[] = {
        {"GET", "", "", "GET|*/*||um|App=a=1&b=2;|"},
        {"POST", "a=1&b=%C3%A7", "application/x-www-form-urlencoded",
         "POST|*/*|application/x-www-form-urlencoded|um|App=a=1&b=2;|a=1&b=%C3%A7"},
        {"POST", "", "application/x-www-form-urlencoded", "POST|*/*|application/x-www-form-urlencoded|um|App=a=1&b=2;|"},
        {"PUT", "x", "text/plain", "PUT|*/*|text/plain|um|App=a=1&b=2;|x"},
        {"DELETE", "", "", "DELETE|*/*||um|App=a=1&b=2;|"},
    };
    // One client runs all the cases, so the custom headers must last from request to request,
    // while body and content type must not: DELETE follows a PUT with both and still expects those
    // fields empty.
    for (const auto& k : casos) {
        net::Request r;
        r.method = k.metodo;
        r.url = s.url("/eco");
        r.body = k.corpo;
        r.contentType = k.tipo;
        auto resp = c.perform(r);
        EXPECT_EQ(resp.status, 200) << k.metodo;
        EXPECT_EQ(resp.text, k.esperado) << k.metodo;
        EXPECT_EQ(resp.contentType, "text/plain");
    }
}

TEST_F(Http, KeepsTheServersCookiesForLaterRequests) {
    // The baseline: a new client sends no cookie, so the fifth field is empty.
    EXPECT_EQ(c.get(s.url("/eco")).text, "GET|*/*||||");
    // The reply itself is ignored; what counts is the cookie the client stores from it.
    c.get(s.url("/biscoito"));
    // Only the name and value go back to the server; the Path attribute is for the client's own
    // use.
    EXPECT_EQ(c.get(s.url("/eco")).text, "GET|*/*|||sessao=abc|");
}

TEST_F(Http, ErrorStatusRaisesOrIsHandedBack) {
    // By default a 404 is raised as an error that carries the status both as a number and in its
    // message.
    try {
        c.get(s.url("/falta"));
        FAIL() << "no error";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.kind(), net::ErrorKind::Status);
        EXPECT_EQ(e.status(), 404);
        EXPECT_NE(std::string(e.what()).find("404"), std::string::npos);
    }
    // With raising switched off, the same reply is returned with its status and body, so a caller
    // can read the server's error text.
    c.setThrowOnStatus(false);
    auto r = c.get(s.url("/falta"));
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.text, "nada aqui");
}

// The cases fix three rules. A named charset is followed strictly: byte 0x80 is the euro sign in
// windows-1252 but the control character U+0080 in iso-8859-1. A bad byte in declared UTF-8
// becomes U+FFFD and its neighbours stay. With no charset, valid UTF-8 is read as such and other
// bytes as single-byte text, while the reported charset stays empty. Reported names are lower case
// and without quotes.
TEST_F(Http, DecodesTheReplyByItsCharset) {
    struct Caso {
        const char* bytes;   // percent-encoded for the query
        const char* tipo;
        const char* texto;
        const char* charset;
    } casos[] = {
        {"a%E7%E3o", "text/plain; charset=ISO-8859-1", "ação", "iso-8859-1"},
        {"%80%20%E9", "text/plain; charset=windows-1252", "€ é", "windows-1252"},
        {"%80", "text/plain; charset=iso-8859-1", "\xC2\x80", "iso-8859-1"},
        {"a%C3%A7%C3%A3o", "text/plain; charset=\"UTF-8\"", "ação", "utf-8"},
        {"a%C3%A7%E3o", "text/plain; charset=utf-8", "aç\xEF\xBF\xBDo", "utf-8"},
        {"a%C3%A7%C3%A3o", "text/plain", "ação", ""},
        {"a%E7%E3o", "text/plain", "ação", ""},
    };
    for (const auto& k : casos) {
        // The content type holds spaces, semicolons and quotes, so it is encoded for the query.
        // The bytes already are, and encoding them again would turn "%E7" into "%25E7".
        std::string url = s.url("/bytes?b=") + k.bytes + "&t=" + httplib::detail::encode_query_param(k.tipo);
        auto r = c.get(url);
        EXPECT_EQ(r.text, k.texto) << k.tipo << " " << k.bytes;
        EXPECT_EQ(r.charset, k.charset) << k.tipo;
    }
}

TEST(HttpDecode, SingleByteAndUtf8Rules) {
    // Bytes 0x93 and 0x94 are curly quotes in cp1252, whereas latin1 maps 0x93 straight to the
    // control character U+0093, as the next check shows.
    EXPECT_EQ(net::decodeText("\x93x\x94", "cp1252"), "\xE2\x80\x9Cx\xE2\x80\x9D");
    EXPECT_EQ(net::decodeText("\x93", "latin1"), "\xC2\x93");
    EXPECT_EQ(net::decodeText("abc", "us-ascii"), "abc");
    // Overlong and surrogate forms are not UTF-8.
    EXPECT_FALSE(net::isValidUtf8("\xC0\xAF"));
    // These bytes would spell U+D800. Their lead and continuation patterns are well formed, so a
    // check of the patterns alone would let them through.
    EXPECT_FALSE(net::isValidUtf8("\xED\xA0\x80"));
    // A valid four-byte character, U+1F600, guards against a check that stops at three-byte forms.
    EXPECT_TRUE(net::isValidUtf8("\xF0\x9F\x98\x80"));
    // Each bad byte gets its own U+FFFD, so two bytes give two marks and not one for the whole
    // sequence.
    EXPECT_EQ(net::decodeText("\xC0\xAF", "utf-8"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// A bad byte and a good two-byte letter at every place of a run of ASCII
// (before, at and after the ends of its 8-byte words): each bad byte reads as
// U+FFFD, everything else stays as it came.
TEST(HttpDecode, Utf8RepairedWhereverTheBadByteStands) {
    // Prefixes of 0 to 17 bytes put the tested byte at each position of the first two words and
    // into the third. The suffixes leave a tail that is empty, shorter than a word, exactly a word
    // or just longer, which makes 90 combinations.
    for (std::size_t antes = 0; antes <= 17; ++antes) {
        for (std::size_t depois : {0u, 1u, 7u, 8u, 9u}) {
            SCOPED_TRACE(std::to_string(antes) + " " + std::to_string(depois));
            const std::string a(antes, 'a'), b(depois, 'b');
            EXPECT_EQ(net::decodeText(a + "\xFF" + b, "utf-8"), a + "\xEF\xBF\xBD" + b);
            EXPECT_EQ(net::decodeText(a + "\xC3\xA7" + b, "utf-8"), a + "\xC3\xA7" + b);
            // A lead byte without its continuation is replaced alone: the "b" after it must
            // survive, and with an empty suffix the decoder must not read past the end.
            EXPECT_EQ(net::decodeText(a + "\xC3" + b, "utf-8"), a + "\xEF\xBF\xBD" + b);
        }
    }
}

TEST_F(Http, ConnectReadAndTransferFailuresHaveTheirKinds) {
    // The values are the connect and read limits in milliseconds; the limit of the whole exchange
    // keeps its default. The 150 ms are well below the 700 ms that /lento stays silent.
    c.setTimeouts({500, 150});
    // The last three addresses must fail as Invalid and not as Connect: file and ftp are schemes
    // the client refuses, and the third has no host.
    struct Caso {
        std::string url;
        net::ErrorKind tipo;
    } casos[] = {
        {s.url("/lento"), net::ErrorKind::Timeout},
        {s.url("/corta"), net::ErrorKind::Transfer},
        {"file:///etc/passwd", net::ErrorKind::Invalid},
        {"ftp://127.0.0.1/x", net::ErrorKind::Invalid},
        {"http:///semhost", net::ErrorKind::Invalid},
    };
    // A missing error is recorded without leaving the loop, so one bad case does not hide the
    // others.
    for (const auto& k : casos) {
        try {
            c.get(k.url);
            ADD_FAILURE() << "no error for " << k.url;
        } catch (const net::HttpError& e) {
            EXPECT_EQ(e.kind(), k.tipo) << k.url << ": " << e.what();
        }
    }
    // The client is usable again after each failure.
    EXPECT_EQ(c.get(s.url("/eco")).status, 200);
}

TEST_F(Http, AReplyThatKeepsComingIsNotCutByTheReadTimeout) {
    // Six chunks 100 ms apart: longer than the read time-out in all, never idle that long.
    c.setTimeouts({500, 250});
    // If the 250 ms were counted from the start of the request, the reply would be cut after about
    // two of its six chunks.
    EXPECT_EQ(c.get(s.url("/gotas")).text, "abababababab");
}

TEST_F(Http, TheWholeExchangeHasItsLimitHoweverTheBytesTrickle) {
    // Never idle for the read limit, so only the limit of the whole exchange can end it.
    c.setTimeouts({.connectMs = 500, .readMs = 1000, .totalMs = 300});
    // At one byte every 20 ms, about fifteen bytes arrive before the 300 ms are over.
    try {
        c.get(s.url("/pinga"));
        FAIL() << "the trickling reply was accepted";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.kind(), net::ErrorKind::Timeout);
        // An exceeded connect or read limit has the kind Timeout too, so the message has to show
        // that the limit of the whole exchange ended the request.
        EXPECT_NE(std::string(e.what()).find("Tempo limite da requisição esgotado (300 ms)"), std::string::npos)
            << e.what();
    }
    // The limit counts each request from its own start.
    EXPECT_EQ(c.get(s.url("/eco")).status, 200);
    // By default a request may take a minute in all.
    EXPECT_EQ(net::Timeouts{}.totalMs, 60000);
}

TEST_F(Http, AReplyOverTheCapIsRefused) {
    // The default cap is 16 MiB, or 16777216 bytes.
    EXPECT_EQ(c.maxReplyBytes(), 16u * 1024 * 1024);
    struct Caso {
        const char* nome;
        std::string caminho;
        std::uint64_t limite;
        bool aceito;
    };
    // The cap is inclusive: ten bytes pass a cap of ten and eleven do not. The chunked reply
    // declares no length, so its twelve bytes can only be refused by counting them as they arrive.
    const Caso casos[] = {{"at the cap", "/bytes?b=0123456789&t=text/plain", 10, true},
                          {"one byte over", "/bytes?b=0123456789A&t=text/plain", 10, false},
                          {"chunked, no declared size", "/gotas", 5, false}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        c.setMaxReplyBytes(k.limite);
        if (k.aceito) {
            EXPECT_EQ(c.get(s.url(k.caminho)).text, "0123456789");
            continue;
        }
        try {
            c.get(s.url(k.caminho));
            ADD_FAILURE() << "accepted";
        } catch (const net::HttpError& e) {
            // A reply over the client's cap is a Transfer error, whereas a download over its own
            // limit is a File error.
            EXPECT_EQ(e.kind(), net::ErrorKind::Transfer);
            EXPECT_NE(std::string(e.what()).find("excede o tamanho máximo de " + std::to_string(k.limite) + " bytes"),
                      std::string::npos)
                << e.what();
        }
    }
    // The cap stays on the client until it is changed; with the last case's 5 bytes still in
    // force, the twelve-byte reply below would be refused.
    c.setMaxReplyBytes(net::HttpClient::kMaxReplyBytes);
    EXPECT_EQ(c.get(s.url("/gotas")).text, "abababababab");
}

TEST_F(Http, ASecondRequestWhileOneRunsIsRefused) {
    std::vector<net::ErrorKind> tipos;
    // The client calls trace while its request is still in progress, so a get from inside the
    // callback is a second request on a busy client.
    c.trace = [&](const std::string&) {
        // One attempt is enough: once a result is stored, further trace calls return at once, and
        // the callback cannot keep starting requests.
        if (!tipos.empty()) return;
        try {
            c.get(s.url("/eco"));
            // A marker for a nested request that went through; it differs from Busy, so the
            // comparison below fails.
            tipos.push_back(net::ErrorKind::File);   // not expected
        } catch (const net::HttpError& e) {
            tipos.push_back(e.kind());
        }
    };
    EXPECT_EQ(c.get(s.url("/eco")).status, 200);
    ASSERT_EQ(tipos.size(), 1u);
    EXPECT_EQ(tipos[0], net::ErrorKind::Busy);
    // The callback refers to the local tipos, while the client lives on in the fixture. The
    // request after this also shows that the refused one did not leave the client marked as busy.
    c.trace = nullptr;
    EXPECT_EQ(c.get(s.url("/eco")).status, 200);
}

TEST_F(Http, ARefusedConnectionIsAConnectError) {
    const std::string url = s.url("/eco");
    // With the listener gone, the system refuses connections to this port at once, so the connect
    // limit set below plays no part in the expected error.
    s.parar();
    c.setTimeouts({500, 500});
    try {
        c.get(url);
        FAIL() << "no error";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.kind(), net::ErrorKind::Connect) << e.what();
        // The message must name host and port, so that a user can tell which service did not
        // answer.
        EXPECT_NE(std::string(e.what()).find("127.0.0.1:" + std::to_string(s.porta())), std::string::npos);
    }
}

// A loopback port whose accept queue is full: new connections are never
// completed, so a client's connect hangs until its own time-out.
class PortaSurda {
public:
    // Binding with port 0 lets the system choose, and getsockname writes the chosen port back into
    // the address. The connections that fill the queue then go to that same address.
    PortaSurda() {
        escuta_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(escuta_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&a), &n);
        porta_ = ntohs(a.sin_port);
        ::listen(escuta_, 0);
        // Fill the queue (a few connections, never accepted).
        for (int i = 0; i < 4; ++i) {
            // Non-blocking, because a blocking connect would hang this constructor as soon as the
            // queue is full.
            int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            // Kept so that the destructor can close them once the test is over.
            clientes_.push_back(c);
        }
        // The connects above return before they are complete; the pause lets them take their
        // places in the queue before the tested client tries.
        std::this_thread::sleep_for(50ms);
    }
    ~PortaSurda() {
        for (int c : clientes_) ::close(c);
        ::close(escuta_);
    }
    int porta() const { return porta_; }

private:
    int escuta_ = -1;
    int porta_ = 0;
    std::vector<int> clientes_;
};

TEST(HttpConnect, AConnectionThatIsNeverCompletedTimesOut) {
    PortaSurda surda;
    net::HttpClient c;
    // Connecting may take 200 ms and reading 5000 ms. Both limits give the kind Timeout, so the
    // message must mention the connection to show which one ended the request.
    c.setTimeouts({200, 5000});
    try {
        c.get("http://127.0.0.1:" + std::to_string(surda.porta()) + "/x");
        FAIL() << "no error";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.kind(), net::ErrorKind::Timeout) << e.what();
        EXPECT_NE(std::string(e.what()).find("conexão"), std::string::npos) << e.what();
    }
}

TEST_F(Http, HeadersWithLineBreaksAreRefusedWithoutQuotingThem) {
    // A line break inside a value would let it start a header of its own. A name must also be
    // non-empty and hold neither a line break nor a colon, since the colon ends the name on the
    // wire.
    const std::vector<net::Header> ruins[] = {
        {{"Cookie", "a=segredo\r\nX-Injetado: 1"}},
        {{"X\nY", "v"}},
        {{"", "v"}},
        {{"A:B", "v"}},
    };
    for (const auto& h : ruins) {
        try {
            c.setCustomHeaders(h);
            ADD_FAILURE() << "accepted";
        } catch (const net::HttpError& e) {
            EXPECT_EQ(e.kind(), net::ErrorKind::Invalid);
            // The refused value may be a session cookie, so the error text must not repeat it.
            EXPECT_EQ(std::string(e.what()).find("segredo"), std::string::npos);
        }
    }
    // A refused list leaves nothing behind, not even a part of it.
    EXPECT_TRUE(c.customHeaders().empty());
}

TEST_F(Http, TraceNamesMethodHostAndPathButNoHeadersOrQuery) {
    std::vector<std::string> linhas;
    c.trace = [&](const std::string& l) { linhas.push_back(l); };
    c.setCustomHeaders({{"Cookie", "senha=SEGREDO123"}});
    c.get(s.url("/eco?chave=VALOR"));
    // A request that ends in a status error is traced too, hence the two lines expected next.
    ASSERT_THROW(c.get(s.url("/falta")), net::HttpError);
    ASSERT_EQ(linhas.size(), 2u);
    // The path is shown up to the "?", so the query and any key in it stay out of the log.
    EXPECT_EQ(linhas[0], "GET 127.0.0.1:" + std::to_string(s.porta()) + "/eco -> 200");
    for (const auto& l : linhas) {
        EXPECT_EQ(l.find("SEGREDO123"), std::string::npos);
        EXPECT_EQ(l.find("VALOR"), std::string::npos);
    }
}

TEST_F(Http, DownloadWritesTheFile) {
    // The process id in the name keeps test runs that go on at the same time out of each other's
    // directory.
    const auto dir = std::filesystem::temp_directory_path() / ("velta-net-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto alvo = dir / "x.pdf";
    // "%25" decodes to "%", so the file must hold the eight bytes "%PDF-1.4".
    c.download(s.url("/bytes?b=%25PDF-1.4&t=application/pdf"), alvo);
    std::ifstream in(alvo, std::ios::binary);
    std::string conteudo((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(conteudo, "%PDF-1.4");
    // No temporary file may remain beside the finished one.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
    // A failed status raises here as well, and the error page must not end up under the target's
    // name.
    EXPECT_THROW(c.download(s.url("/falta"), dir / "y.pdf"), net::HttpError);
    EXPECT_FALSE(std::filesystem::exists(dir / "y.pdf"));
    std::filesystem::remove_all(dir);
}

TEST_F(Http, DownloadNeverWritesThroughAPlantedLink) {
    const auto dir = std::filesystem::temp_directory_path() / ("velta-net-elo-" + std::to_string(::getpid()));
    // Clears what an earlier run may have left, because creating a link fails when its name
    // already exists.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto fora = dir / "fora.txt";
    {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the download starts.
        std::ofstream(fora) << "intacto";
    }
    // Links planted where the target and the old side file would be.
    std::filesystem::create_symlink(fora, dir / "x.pdf");
    std::filesystem::create_symlink(fora, dir / "x.pdf.part");
    c.download(s.url("/bytes?b=%25PDF-1.4&t=application/pdf"), dir / "x.pdf");
    std::ifstream in(fora);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "intacto");
    // The link itself must give way to a regular file. This is checked separately because
    // file_size and status follow links.
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "x.pdf"));
    EXPECT_EQ(std::filesystem::file_size(dir / "x.pdf"), 8u);
    // The mode must be exactly 0600, readable and writable by the owner alone.
    EXPECT_EQ(std::filesystem::status(dir / "x.pdf").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::remove_all(dir);
}

TEST_F(Http, DownloadOverItsLimitWritesNothing) {
    const auto dir = std::filesystem::temp_directory_path() / ("velta-net-limite-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Caso {
        const char* nome;
        std::string caminho;   // "/bytes" answers 8 bytes with its length, "/gotas" 12 in chunks
        std::uint64_t limite;
        bool aceito;
    };
    // The limit is inclusive, as with the client's cap. In the last case the third chunk brings
    // the count to six, above five, after some bytes have already arrived.
    const Caso casos[] = {{"no limite", "/bytes?b=%25PDF-1.4&t=application/pdf", 8, true},
                          {"um byte além", "/bytes?b=%25PDF-1.4&t=application/pdf", 7, false},
                          {"sem tamanho declarado", "/gotas", 5, false}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        const auto alvo = dir / "limite.pdf";
        // The accepted case leaves a file under the same name; without this removal, the later
        // checks that nothing was written would find it.
        std::filesystem::remove(alvo);
        if (k.aceito) {
            c.download(s.url(k.caminho), alvo, k.limite);
            EXPECT_EQ(std::filesystem::file_size(alvo), 8u);
        } else {
            try {
                c.download(s.url(k.caminho), alvo, k.limite);
                ADD_FAILURE() << "accepted";
            } catch (const net::HttpError& e) {
                // The kind is File, not Transfer, which tells a download's own limit from the
                // client's general cap.
                EXPECT_EQ(e.kind(), net::ErrorKind::File);
                EXPECT_NE(std::string(e.what()).find("tamanho máximo"), std::string::npos) << e.what();
            }
            EXPECT_FALSE(std::filesystem::exists(alvo));
            for (const auto& e : std::filesystem::directory_iterator(dir))
                EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
        }
    }
    // The limit belongs to that download only.
    c.download(s.url("/gotas"), dir / "livre.txt");
    // All twelve bytes arrive although the previous download was limited to five.
    EXPECT_EQ(std::filesystem::file_size(dir / "livre.txt"), 12u);
    std::filesystem::remove_all(dir);
}

} // namespace
