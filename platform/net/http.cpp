/*
 * An HTTP client over libcurl, with the text conversions that requests and replies need. get(),
 * post() and the downloads all go through perform(), which checks the request, sets up the one
 * reused easy handle and drives it through the multi interface under its own time-outs. Meanwhile
 * curl's callbacks fill the response and the activity flag in Impl, which perform() resets at the
 * start of each request. Failures become HttpError, and a reply gets its type, charset and UTF-8
 * text. One client runs one request at a time.
 */
#include "net/http.h"

#include <curl/curl.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

namespace net {

namespace {

// Changes A to Z alone, whatever the locale, so the bytes of UTF-8 characters pass through
// unchanged.
std::string lowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// Cuts spaces and every control byte below them, the CR LF of a header line included. The unsigned
// casts keep bytes from 0x80 up from counting as negative and being cut.
std::string trimAscii(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return std::string(s.substr(a, b - a));
}

// Used on what goes into the request's header lines: a CR or LF there would end the line and begin
// another. A tab is allowed.
bool hasControl(std::string_view s) {
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
    }
    return false;
}

// Splits a code point into six-bit groups behind a lead byte: U+20AC gives E2 82 AC. It does not
// check for surrogates; its callers pass bytes or entries of the table below.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Windows-1252 characters 0x80..0x9F; the five unassigned ones map to the C1
// control of the same number, as Latin-1 does.
constexpr char32_t kCp1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Every byte is one character, so no input is refused. Byte 0xE9 becomes C3 A9 under either set,
// while 0x80 becomes the euro sign for Windows-1252 and U+0080 for Latin-1.
std::string fromSingleByte(std::string_view bytes, bool cp1252) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) out += ch;
        else if (cp1252 && c < 0xA0) appendUtf8(out, kCp1252[c - 0x80]);
        else appendUtf8(out, c);
    }
    return out;
}

// Well-formed UTF-8 kept, each bad sequence replaced by U+FFFD.
std::string repairUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        // A run of ASCII bytes goes in one append (looked at eight at a time).
        std::size_t j = i;
        for (std::uint64_t w; j + 8 <= s.size(); j += 8) {
            // memcpy reads the eight bytes at whatever alignment they have. The mask tests the top
            // bit of each; the byte loop below then finds where the ASCII run ends.
            std::memcpy(&w, s.data() + j, 8);
            if (w & 0x8080808080808080ULL) break;
        }
        while (j < s.size() && static_cast<unsigned char>(s[j]) < 0x80) ++j;
        if (j > i) {
            out.append(s.data() + i, j - i);
            i = j;
            continue;
        }
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte tells the length; a continuation byte or an impossible lead gives 0. A
        // sequence cut off by the end of the text is bad too.
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len > 0 && i + len <= s.size();
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; ok && k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (cc & 0x3F);
        }
        if (ok) {
            // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
            if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
                (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
                ok = false;
        }
        if (ok) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            // Just one byte is skipped, so that a good character right after is kept: C3 41 gives
            // U+FFFD and "A". A cut-off E2 82 gives two U+FFFD, one for each byte.
            ++i;
        }
    }
    return out;
}

// The next code point of well-formed UTF-8 at i (advanced past it), or -1 for
// a bad sequence (i advanced by one byte).
long nextCodePoint(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // Leaves the rules to repairUtf8(): a sequence is well formed when repairing returns it
    // unchanged. The caller makes sure that i is inside the text.
    if (len == 0 || i + len > s.size() || repairUtf8(s.substr(i, len)) != s.substr(i, len)) {
        ++i;
        return -1;
    }
    long cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += len;
    return cp;
}

void globalInit() {
    // curl's global setup must come before the first handle; call_once makes clients created in
    // several threads wait for it and run it once.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool schemeAllowed(std::string_view url) {
    const std::string l = lowerAscii(url.substr(0, 8));
    return l.rfind("http://", 0) == 0 || l.rfind("https://", 0) == 0;
}

// The path of an address without its query, for the trace.
std::string pathOf(std::string_view url) {
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    const auto slash = url.find('/', scheme + 3);
    if (slash == std::string_view::npos) return "/";
    const auto q = url.find_first_of("?#", slash);
    return std::string(url.substr(slash, q == std::string_view::npos ? std::string_view::npos : q - slash));
}

} // namespace

// The first header of that name, whatever its case. An absent header and one with an empty value
// both answer an empty string.
std::string Response::header(std::string_view name) const {
    const std::string l = lowerAscii(name);
    for (const auto& h : headers)
        if (lowerAscii(h.name) == l) return h.value;
    return {};
}

bool isValidUtf8(std::string_view bytes) { return repairUtf8(bytes) == bytes; }

// Walks the text by code point. For UTF-8 the good sequences are copied as they are, but bad ones
// are still refused or replaced, as for the other sets.
std::string encodeText(std::string_view utf8, BodyCharset charset, Unmappable unmappable) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t start = i;
        const long cp = nextCodePoint(utf8, i);
        int byte = -1;
        if (cp >= 0) {
            if (charset == BodyCharset::Utf8) {
                out.append(utf8.substr(start, i - start));
                continue;
            }
            // Below 0x80 and from 0xA0 to 0xFF both sets use the code point as the byte. Between
            // them Latin-1 does so too, while Windows-1252 needs the table: U+20AC becomes 0x80
            // there and has no byte in Latin-1.
            if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) byte = static_cast<int>(cp);
            else if (charset == BodyCharset::Latin1 && cp < 0x100) byte = static_cast<int>(cp);
            else if (charset == BodyCharset::Windows1252)
                for (int k = 0; k < 32; ++k)
                    if (kCp1252[k] == static_cast<char32_t>(cp)) byte = 0x80 + k;
        }
        if (byte < 0) {
            if (unmappable == Unmappable::Refuse)
                throw HttpError(ErrorKind::Invalid, cp < 0 ? "O corpo da requisição não é texto UTF-8 válido"
                                                           : "O corpo da requisição tem caracteres que o conjunto "
                                                             "de caracteres escolhido não representa");
            // One question mark stands for one character without a byte, or for one bad byte.
            out += '?';
            continue;
        }
        out += static_cast<char>(byte);
    }
    return out;
}

// Three bytes become four characters of six bits each. The remainder of one or two bytes is padded
// with "=": "Ma" gives "TWE=", and "M" gives "TQ==".
std::string base64(std::string_view bytes) {
    static constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += kAlfabeto[(v >> 18) & 63];
        out += kAlfabeto[(v >> 12) & 63];
        out += kAlfabeto[(v >> 6) & 63];
        out += kAlfabeto[v & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlfabeto[(v >> 18) & 63];
        out += kAlfabeto[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlfabeto[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string decodeText(std::string_view bytes, std::string_view charset) {
    const std::string cs = lowerAscii(trimAscii(charset));
    // Names that are known decide the conversion, and damaged UTF-8 is repaired instead of
    // refused. ASCII takes the same way, being a part of UTF-8.
    if (cs == "utf-8" || cs == "utf8") return repairUtf8(bytes);
    if (cs == "us-ascii" || cs == "ascii") return repairUtf8(bytes);
    if (cs == "iso-8859-1" || cs == "iso8859-1" || cs == "latin1" || cs == "latin-1" || cs == "l1")
        return fromSingleByte(bytes, false);
    if (cs == "windows-1252" || cs == "cp1252" || cs == "x-cp1252") return fromSingleByte(bytes, true);
    // No charset, or one not listed above, is settled by the bytes: valid UTF-8 is kept, anything
    // else is read as Windows-1252, in which every byte has a character here.
    if (isValidUtf8(bytes)) return std::string(bytes);
    return fromSingleByte(bytes, true);
}

std::string hostOf(std::string_view url) {
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    std::string_view rest = url.substr(scheme + 3);
    const auto end = rest.find_first_of("/?#");
    std::string_view auth = rest.substr(0, end);
    if (const auto at = auth.rfind('@'); at != std::string_view::npos) auth = auth.substr(at + 1);
    return std::string(auth);
}

// curl holds pointers to this object and to its error buffer, so it must not move while the handle
// lives; the client keeps it behind a unique_ptr.
struct HttpClient::Impl {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;

    // Per request.
    Response response;
    // Set by the callbacks when anything moves, and taken down by the loop in perform(), which
    // restarts the read time-out on it.
    bool activity = false;
    curl_off_t lastDown = 0, lastUp = 0;
    char error[CURL_ERROR_SIZE] = {};
    // The most bytes a reply body may have (0: no limit) and whether one went
    // over it; a download's own limit replaces the client's while it runs.
    std::uint64_t limit = 0;
    std::uint64_t downloadLimit = 0;
    bool overLimit = false;

    Impl() {
        globalInit();
        easy = curl_easy_init();
        multi = curl_multi_init();
        // The destructor does not run when the constructor throws, so whichever handle was made is
        // freed here.
        if (!easy || !multi) {
            if (multi) curl_multi_cleanup(multi);
            if (easy) curl_easy_cleanup(easy);
            throw HttpError(ErrorKind::Invalid, "Não foi possível iniciar o cliente HTTP");
        }
        // Options of every request, set once: the handle is reused (its
        // connection and cookie jar live as long as the client).
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // Keeps curl from using signals for its time-outs, which would disturb a program with
        // several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");   // keep the server's cookies
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::onWrite);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        // The progress callback is off by default, and without it sent bytes would not count as
        // activity.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // Servers' certificates and names are always checked.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        // An Authorization header goes to the host asked for only, never to
        // another host a redirect names.
        curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
    }
    ~Impl() {
        if (multi) curl_multi_cleanup(multi);
        if (easy) curl_easy_cleanup(easy);
    }

    static size_t onWrite(char* data, size_t size, size_t n, void* self) {
        auto* impl = static_cast<Impl*>(self);
        // Tested before appending, so the body does not grow past the limit. With a limit of 10
        // and 8 bytes held, 2 more are taken and 3 are refused.
        if (impl->limit != 0 && impl->response.body.size() + size * n > impl->limit) {
            impl->overLimit = true;
            return 0;   // curl ends the transfer with a write error
        }
        impl->response.body.append(data, size * n);
        impl->activity = true;
        return size * n;
    }

    // curl calls this once for each header line, the closing blank one included; that one has no
    // colon and adds nothing.
    static size_t onHeader(char* data, size_t size, size_t n, void* self) {
        auto* impl = static_cast<Impl*>(self);
        impl->activity = true;
        std::string_view line(data, size * n);
        std::string t = trimAscii(line);
        if (t.rfind("HTTP/", 0) == 0) {
            // A new status line (after 100 Continue or a redirect) starts afresh.
            impl->response.headers.clear();
            impl->response.reason.clear();
            impl->response.status = 0;
            const auto sp = t.find(' ');
            if (sp != std::string::npos) {
                // "HTTP/1.1 404 Not Found" has its spaces at 8 and 12, giving 404 and "Not Found".
                // "HTTP/2 200" has no second space: the rest is the status and the reason stays
                // empty.
                const auto sp2 = t.find(' ', sp + 1);
                try {
                    impl->response.status = std::stoi(t.substr(sp + 1, sp2 - sp - 1));
                } catch (...) {
                    impl->response.status = 0;
                }
                if (sp2 != std::string::npos) impl->response.reason = t.substr(sp2 + 1);
            }
        } else if (const auto colon = t.find(':'); colon != std::string::npos) {
            // Split at the first colon, so a value such as an address keeps its own. Repeated
            // headers are kept in the order they came.
            impl->response.headers.push_back({trimAscii(t.substr(0, colon)), trimAscii(t.substr(colon + 1))});
        }
        return size * n;
    }

    static int onProgress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
        auto* impl = static_cast<Impl*>(self);
        // curl also calls this while nothing moves, so only a changed counter counts as activity.
        // Bytes sent count too, which keeps a long upload from running into the read time-out.
        if (dlnow != impl->lastDown || ulnow != impl->lastUp) {
            impl->lastDown = dlnow;
            impl->lastUp = ulnow;
            impl->activity = true;
        }
        return 0;
    }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}
HttpClient::~HttpClient() = default;

void HttpClient::setCustomHeaders(std::vector<Header> headers) {
    // The whole list is checked before it replaces the old one, so a refusal leaves the earlier
    // headers in force. The message names the header but not its value.
    for (const auto& h : headers)
        if (h.name.empty() || hasControl(h.name) || hasControl(h.value) || h.name.find(':') != std::string::npos)
            throw HttpError(ErrorKind::Invalid, "Cabeçalho HTTP inválido: " +
                                                    (hasControl(h.name) ? std::string("(nome)") : h.name));
    custom_ = std::move(headers);
}

Response HttpClient::get(const std::string& url) {
    Request r;
    r.url = url;
    return perform(r);
}

Response HttpClient::post(const std::string& url, std::string body, std::string contentType) {
    Request r;
    r.method = "POST";
    r.url = url;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return perform(r);
}

// The checks come first and throw before the busy mark or the curl handle is touched, so a refused
// request leaves the client as it was.
Response HttpClient::perform(const Request& request) {
    const std::string host = hostOf(request.url);
    // The mark is still up while the trace function runs, so a request made from there on the same
    // client ends here.
    if (busy_) throw HttpError(ErrorKind::Busy, "Já existe uma requisição em andamento neste cliente HTTP");
    if (!schemeAllowed(request.url) || host.empty())
        throw HttpError(ErrorKind::Invalid, "Endereço HTTP inválido ou não permitido" +
                                                (host.empty() ? std::string() : ": " + host));
    for (const auto& h : request.headers)
        if (h.name.empty() || hasControl(h.name) || hasControl(h.value) || h.name.find(':') != std::string::npos)
            throw HttpError(ErrorKind::Invalid, "Cabeçalho HTTP inválido na requisição");
    if (hasControl(request.contentType) || hasControl(request.method) || request.method.empty())
        throw HttpError(ErrorKind::Invalid, "Requisição HTTP inválida");
    std::string authorization;
    if (request.basic) {
        // The server splits user and password at the first colon, so a user name holding one would
        // be read wrongly. Basic credentials win when a bearer token is given as well.
        if (request.basic->user.find(':') != std::string::npos || hasControl(request.basic->user) ||
            hasControl(request.basic->password))
            throw HttpError(ErrorKind::Invalid, "Credenciais HTTP inválidas");
        authorization = "Basic " + base64(request.basic->user + ":" + request.basic->password);
    } else if (!request.bearerToken.empty()) {
        if (hasControl(request.bearerToken) || request.bearerToken.find(' ') != std::string::npos)
            throw HttpError(ErrorKind::Invalid, "Token HTTP inválido");
        authorization = "Bearer " + request.bearerToken;
    }
    // A UTF-8 body is sent as it stands, without a copy of its own.
    std::string encoded;
    if (request.bodyCharset != BodyCharset::Utf8)
        encoded = encodeText(request.body, request.bodyCharset, request.unmappable);
    const std::string& body = request.bodyCharset == BodyCharset::Utf8 ? request.body : encoded;

    busy_ = true;
    // Takes the mark down on every way out, exceptions included.
    struct Release {
        bool& b;
        ~Release() { b = false; }
    } release{busy_};

    Impl& im = *impl_;
    CURL* e = im.easy;
    im.response = Response{};
    im.activity = false;
    im.lastDown = im.lastUp = 0;
    im.error[0] = '\0';
    // Read by onWrite() during the transfer; 0 in both places means no limit.
    im.limit = im.downloadLimit != 0 ? im.downloadLimit : maxReplyBytes_;
    im.overLimit = false;

    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connectMs));
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    // curl takes -1 as no limit at all, so a negative number is raised to 0, which follows none.
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, request.maxRedirects)));

    // The method options of the previous request are undone first.
    const std::string method = request.method;
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
    curl_easy_setopt(e, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    bool posted = false;
    if (method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (method != "GET") {
        // CURLOPT_CUSTOMREQUEST changes just the word in the request line, while CURLOPT_POST
        // below makes curl send a body. A PUT needs both; a DELETE without a body goes out like a
        // GET under its own name.
        if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
        if (method == "POST" || method == "PUT" || !body.empty()) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // The size is given because the body may hold zero bytes, at which curl would
            // otherwise stop counting.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            // Not copied: the body outlives the transfer, which ends in this call.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
            posted = true;
        }
    }

    struct curl_slist* list = nullptr;
    // curl copies the line, so a temporary string is enough.
    auto add = [&](const std::string& line) { list = curl_slist_append(list, line.c_str()); };
    add("Accept: " + accept_);
    // A name with nothing after the colon removes the header. Otherwise curl may announce a larger
    // body with "Expect: 100-continue" and wait for the server's answer.
    add("Expect:");
    if (!request.contentType.empty()) add("Content-Type: " + request.contentType);
    for (const auto& h : custom_) add(h.name + ": " + h.value);
    for (const auto& h : request.headers) add(h.name + ": " + h.value);
    if (!authorization.empty()) add("Authorization: " + authorization);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);
    // Detaches the list before freeing it, since the reused handle would otherwise keep a pointer
    // to freed memory. This happens on exceptions too.
    struct FreeList {
        CURL* e;
        curl_slist*& l;
        ~FreeList() {
            curl_easy_setopt(e, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
            curl_slist_free_all(l);
        }
    } freeList{e, list};

    const std::string traceHead = method + " " + host + pathOf(request.url);

    // The transfer runs through the multi interface so that the time-outs can
    // be watched between polls: no byte for readMs once connected ends it, and
    // so does the whole exchange passing totalMs, however the bytes trickle.
    curl_multi_add_handle(im.multi, e);
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    auto last = start;
    bool connected = false, readTimedOut = false, connectTimedOut = false, totalTimedOut = false;
    int running = 1;
    CURLMcode mc = CURLM_OK;
    while (true) {
        mc = curl_multi_perform(im.multi, &running);
        if (mc != CURLM_OK || running == 0) break;
        // Returns as soon as there is traffic, or after 20 ms at the latest, so the time-outs
        // below are noticed about that closely.
        mc = curl_multi_poll(im.multi, nullptr, 0, 20, nullptr);
        if (mc != CURLM_OK) break;
        const auto now = clock::now();
        if (timeouts_.totalMs > 0 && now - start > std::chrono::milliseconds(timeouts_.totalMs)) {
            totalTimedOut = true;
            break;
        }
        if (!connected) {
            curl_off_t t = 0, p = 0;
            curl_easy_getinfo(e, CURLINFO_CONNECT_TIME_T, &t);
            curl_easy_getinfo(e, CURLINFO_PRETRANSFER_TIME_T, &p);
            // From here on the read time-out applies, counted from now, so that the time spent
            // connecting is not charged to it.
            if (t > 0 || p > 0) {
                connected = true;
                last = now;
                im.activity = false;
            } else if (now - start > std::chrono::milliseconds(timeouts_.connectMs + 1000)) {
                connectTimedOut = true;   // curl's own limit should have struck first
                break;
            }
        }
        if (im.activity) {
            im.activity = false;
            last = now;
        }
        // With readMs at 3000, a server sending one byte every two seconds does not end here;
        // totalMs, when above 0, is what stops it.
        if (connected && now - last > std::chrono::milliseconds(timeouts_.readMs)) {
            readTimedOut = true;
            break;
        }
    }
    CURLcode rc = CURLE_OK;
    if (!readTimedOut && !connectTimedOut && !totalTimedOut && mc == CURLM_OK) {
        int left = 0;
        // Read before the handle is removed, because its result message does not outlive the
        // removal. After one of the loop's own time-outs there is no result, and rc stays
        // CURLE_OK.
        while (CURLMsg* m = curl_multi_info_read(im.multi, &left))
            if (m->msg == CURLMSG_DONE && m->easy_handle == e) rc = m->data.result;
    }
    curl_multi_remove_handle(im.multi, e);
    // The handle keeps no pointer to the body past this call (the next
    // request sets its method and body anew).
    if (posted) curl_easy_setopt(e, CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));

    // Returns the error instead of throwing it, so that the throw is visible at each use; the
    // trace gets the same message.
    auto fail = [&](ErrorKind kind, const std::string& message) -> HttpError {
        if (trace) trace(traceHead + " -> " + message);
        return HttpError(kind, message);
    };
    if (totalTimedOut)
        throw fail(ErrorKind::Timeout, "Tempo limite da requisição esgotado (" + std::to_string(timeouts_.totalMs) +
                                           " ms) na comunicação com " + host);
    // Comes before the look at rc, where curl would report no more than a write error.
    if (im.overLimit)
        throw fail(ErrorKind::Transfer, "A resposta de " + host + " excede o tamanho máximo de " +
                                            std::to_string(im.limit) + " bytes");
    if (readTimedOut)
        throw fail(ErrorKind::Timeout, "Tempo de leitura esgotado (" + std::to_string(timeouts_.readMs) +
                                           " ms) aguardando resposta de " + host);
    // curl's own time-out counts as a connection time-out as long as no connection was seen; after
    // that it falls to the general case in the switch.
    if (connectTimedOut || (rc == CURLE_OPERATION_TIMEDOUT && !connected))
        throw fail(ErrorKind::Timeout,
                   "Tempo de conexão esgotado (" + std::to_string(timeouts_.connectMs) + " ms) com " + host);
    if (mc != CURLM_OK) throw fail(ErrorKind::Transfer, std::string("Falha do cliente HTTP: ") + curl_multi_strerror(mc));
    if (rc != CURLE_OK) {
        // The buffer holds curl's more exact text when it wrote one; the general text for the code
        // stands in otherwise.
        const std::string detail = im.error[0] ? std::string(im.error) : std::string(curl_easy_strerror(rc));
        switch (rc) {
            case CURLE_COULDNT_CONNECT:
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_RESOLVE_PROXY:
                throw fail(ErrorKind::Connect, "Não foi possível conectar a " + host + ": " + detail);
            case CURLE_OPERATION_TIMEDOUT:
                throw fail(ErrorKind::Timeout, "Tempo esgotado na comunicação com " + host + ": " + detail);
            case CURLE_UNSUPPORTED_PROTOCOL:
            case CURLE_URL_MALFORMAT:
                throw fail(ErrorKind::Invalid, "Endereço HTTP inválido ou não permitido: " + host);
            default:
                throw fail(ErrorKind::Transfer, "Falha na comunicação com " + host + ": " + detail);
        }
    }

    Response r = std::move(im.response);
    im.response = Response{};
    const std::string ct = r.header("Content-Type");
    // 'Text/HTML; charset="ISO-8859-1"' gives the type "text/html" and the charset "iso-8859-1".
    // Without a charset parameter the field stays empty, and decodeText() judges by the bytes.
    const auto semi = ct.find(';');
    r.contentType = lowerAscii(trimAscii(ct.substr(0, semi)));
    if (semi != std::string::npos) {
        std::string params = lowerAscii(ct.substr(semi + 1));
        const auto p = params.find("charset=");
        if (p != std::string::npos) {
            std::string v = params.substr(p + 8);
            v = v.substr(0, v.find(';'));
            v = trimAscii(v);
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            r.charset = v;
        }
    }
    // body keeps the bytes as received; text is their UTF-8 form.
    r.text = decodeText(r.body, r.charset);
    if (trace) trace(traceHead + " -> " + std::to_string(r.status));
    // The trace has the status by now, so a reply that ends in an exception is traced as well.
    // With throwOnStatus_ off, a 404 is returned like any other reply.
    if (throwOnStatus_ && r.status >= 400) {
        std::string m = "HTTP " + std::to_string(r.status) + (r.reason.empty() ? "" : " " + r.reason) + " (" + host + ")";
        throw HttpError(ErrorKind::Status, m, r.status);
    }
    return r;
}

void HttpClient::download(const std::string& url, const std::filesystem::path& target, std::uint64_t maxBytes) {
    // The limit reaches perform() through Impl, and this guard removes it on every way out, so
    // that later requests have the client's own limit again.
    struct Limite {
        Impl& im;
        ~Limite() {
            im.downloadLimit = 0;
            im.overLimit = false;
        }
    } limite{*impl_};
    impl_->downloadLimit = maxBytes;
    impl_->overLimit = false;
    try {
        download(url, target);
    } catch (const HttpError&) {
        // perform() leaves the mark standing when it throws, which tells an oversized file from
        // the other failures; those pass on unchanged.
        if (!impl_->overLimit) throw;
        throw HttpError(ErrorKind::File, "O arquivo excede o tamanho máximo de " + std::to_string(maxBytes) +
                                             " bytes: " + target.filename().string());
    }
}

void HttpClient::download(const std::string& url, const std::filesystem::path& target) {
    // The reply is complete in memory before any file is made, so a failed request leaves the disk
    // untouched.
    Response r = get(url);
    const std::string falha = "Não foi possível gravar o arquivo " + target.string();
    // The side file is made anew under a name of its own (mkstemp: owner-only,
    // refused where anything, a link included, already stands), so nothing is
    // ever written through a file planted beside the target.
    std::string side = target.string() + ".part.XXXXXX";
    // mkstemp writes the chosen name over the six X's, so side holds the real path from here on.
    // It is in the target's folder, which keeps the rename within one file system.
    const int fd = ::mkstemp(side.data());
    if (fd < 0) throw HttpError(ErrorKind::File, falha);
    std::size_t written = 0;
    while (written < r.body.size()) {
        // write() may take fewer bytes than offered, so the loop goes on from where it stopped,
        // and a call broken off by a signal is repeated.
        const ssize_t n = ::write(fd, r.body.data() + written, r.body.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    // close() stands first so that it runs even after a short write, and because it can be the one
    // to report a failed write.
    const bool ok = ::close(fd) == 0 && written == r.body.size();
    std::error_code ec;
    if (!ok) {
        std::filesystem::remove(side, ec);
        throw HttpError(ErrorKind::File, falha);
    }
    // Replaces an existing target in one step: a reader sees the old file or the whole new one.
    // The file keeps the owner-only permissions it was made with.
    std::filesystem::rename(side, target, ec);
    if (ec) {
        std::filesystem::remove(side, ec);
        throw HttpError(ErrorKind::File, falha);
    }
}

} // namespace net
