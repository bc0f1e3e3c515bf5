#pragma once
// A small synchronous HTTP client over libcurl: one request at a time per
// client, custom request headers, server cookies kept for the client's life,
// connect, read and whole-exchange time-outs, a cap on the size of a reply,
// and the reply's text decoded by its charset.
// A request may ask for redirects to be followed, carry Basic credentials or
// a bearer token, and have its body converted from UTF-8 to a single-byte
// charset. Certificates of https servers are always verified (there is no
// switch to turn that off).
//
// Only http and https addresses are followed (no file:, ftp: ...). Error texts
// name the host and the kind of failure; they never carry request headers or
// bodies, so a secret sent in a header (a cookie, a token) stays out of them.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"

namespace net {

struct Header {
    std::string name;
    std::string value;
};

// The charset a request body is sent in; the body is always given as UTF-8.
enum class BodyCharset { Utf8, Windows1252, Latin1 };

// What happens to a character the target charset has no byte for.
enum class Unmappable {
    Refuse,    // the request is not sent: HttpError(Invalid)
    Replace,   // the character is sent as "?"
};

struct BasicCredentials {
    std::string user;
    std::string password;
};

struct Request {
    std::string method = "GET";   // GET, POST, PUT, DELETE, HEAD, ...
    std::string url;
    std::vector<Header> headers;  // in addition to the client's own headers
    std::string body;             // sent when not empty or when the method is POST/PUT
    std::string contentType;      // the Content-Type of the body; none when empty

    // Redirects (http and https targets only) are followed up to maxRedirects
    // when set; otherwise a 3xx reply is the response. Credentials and the
    // token are not sent to a host the redirect leads away to.
    bool followRedirects = false;
    int maxRedirects = 10;
    // Sent as "Authorization: Basic ..." with the first request (no challenge
    // round). A user holding ":" or a control character is refused.
    std::optional<BasicCredentials> basic;
    // Sent as "Authorization: Bearer <token>" when not empty (ignored when
    // basic credentials are given).
    std::string bearerToken;
    // The body's charset on the wire; the body itself is UTF-8 text.
    BodyCharset bodyCharset = BodyCharset::Utf8;
    Unmappable unmappable = Unmappable::Refuse;
};

struct Response {
    int status = 0;
    std::string reason;               // "OK", "Not Found" ...
    std::vector<Header> headers;      // as received, in order
    std::string contentType;          // without parameters, lower case ("text/plain")
    std::string charset;              // declared charset, lower case; empty when none
    std::string body;                 // the raw bytes
    std::string text;                 // the body decoded to UTF-8 (see decodeText)

    // The first header of that name (case-insensitive); empty when absent.
    std::string header(std::string_view name) const;
};

enum class ErrorKind {
    Invalid,   // a request the client refuses to send (bad address, scheme, header)
    Busy,      // a request is already running on this client
    Connect,   // the host could not be reached
    Timeout,   // connect or read time-out
    Transfer,  // the connection broke or the reply was not HTTP
    Status,    // the server answered with a status of 400 or above
    File,      // the downloaded file could not be written
};

class HttpError : public core::Exception {
public:
    HttpError(ErrorKind kind, const std::string& message, int status = 0)
        : core::Exception(message), kind_(kind), status_(status) {}
    ErrorKind kind() const { return kind_; }
    // The HTTP status for ErrorKind::Status, else 0.
    int status() const { return status_; }

private:
    ErrorKind kind_;
    int status_;
};

struct Timeouts {
    // Time allowed to open the connection.
    int connectMs = 10000;
    // Time allowed without receiving anything once connected.
    int readMs = 60000;
    // Time allowed for the whole exchange, from the start of the request to
    // the last byte of the reply; bytes that keep trickling in do not extend
    // it. 0: no such limit.
    int totalMs = 60000;
};

class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void setTimeouts(Timeouts t) { timeouts_ = t; }
    const Timeouts& timeouts() const { return timeouts_; }

    // The Accept header sent with every request ("*/*" by default).
    void setAccept(std::string accept) { accept_ = std::move(accept); }
    // Headers sent with every request; replaces the previous set. A name or
    // value holding a line break or another control character is refused
    // with ErrorKind::Invalid (the value is not quoted in the error).
    void setCustomHeaders(std::vector<Header> headers);
    const std::vector<Header>& customHeaders() const { return custom_; }

    // Answers a status of 400 or above with HttpError(Status) (the default),
    // or hands it back as a response.
    void setThrowOnStatus(bool v) { throwOnStatus_ = v; }

    // The most bytes a reply body may have; a longer one ends the transfer
    // with HttpError(Transfer) saying so. Downloads with a limit of their own
    // use theirs.
    static constexpr std::uint64_t kMaxReplyBytes = 16ull * 1024 * 1024;
    void setMaxReplyBytes(std::uint64_t bytes) { maxReplyBytes_ = bytes; }
    std::uint64_t maxReplyBytes() const { return maxReplyBytes_; }

    // Called with one line per request ("GET http://host:port/path" and the
    // outcome). Headers and bodies are never part of it.
    std::function<void(const std::string&)> trace;

    Response perform(const Request& request);
    Response get(const std::string& url);
    Response post(const std::string& url, std::string body, std::string contentType);
    // GET into a file: written to a side file of its own beside the target
    // (created anew, owner-only, never through a link) and renamed into place.
    void download(const std::string& url, const std::filesystem::path& target);
    // The same refusing a reply of more than `maxBytes` bytes: the transfer
    // stops there, nothing is written and ErrorKind::File says why.
    void download(const std::string& url, const std::filesystem::path& target, std::uint64_t maxBytes);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Timeouts timeouts_;
    std::string accept_ = "*/*";
    std::vector<Header> custom_;
    bool throwOnStatus_ = true;
    std::uint64_t maxReplyBytes_ = kMaxReplyBytes;
    bool busy_ = false;
};

// The bytes of a reply as UTF-8 text by its declared charset: utf-8 and
// us-ascii as they are, iso-8859-1/latin1 and windows-1252 converted. With no
// charset or an unknown one, valid UTF-8 stays as it is and anything else is
// read as windows-1252. Invalid UTF-8 in a reply declared UTF-8 becomes U+FFFD.
std::string decodeText(std::string_view bytes, std::string_view charset);

// UTF-8 text in the given charset. Invalid UTF-8 and characters the charset
// cannot hold are refused with HttpError(Invalid) (the text is not quoted) or
// written as "?", as asked.
std::string encodeText(std::string_view utf8, BodyCharset charset, Unmappable unmappable);

// The Base64 form of the bytes (standard alphabet, padded).
std::string base64(std::string_view bytes);

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

// "host:port" of an address, for messages (empty when it cannot be read).
std::string hostOf(std::string_view url);

} // namespace net
