/*
 * Signs an element of an XML document with RSA-SHA1 in the XML Signature layout, and checks such
 * signatures. poeAssinatura() adds the structure with its values empty; once that tree is written
 * out as text, assina() parses it and fills in digest, signature and certificate.
 * assinaturaConfere() repeats the calculations on the signed text, with the key from the
 * certificate found there. libxml2 supplies the canonical form that both sides hash, and OpenSSL
 * the cryptography. The key and its certificate are made at first use and shared by the whole
 * process, so they differ from one run to the next.
 */
#include "edoc/testing/autoridade/Assinatura.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <mutex>
#include <stdexcept>
#include <vector>

namespace ClienteEDoc::testing::autoridade {

namespace {

constexpr const char* kDs = "http://www.w3.org/2000/09/xmldsig#";

std::string base64(const unsigned char* dados, std::size_t n) {
    // Four characters for every three bytes begun: a 20-byte SHA-1 gives 28. EVP_EncodeBlock also
    // writes a closing zero, which falls on the string's own terminator.
    std::string r(4 * ((n + 2) / 3), '\0');
    const int k = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(r.data()), dados, static_cast<int>(n));
    r.resize(static_cast<std::size_t>(k));
    return r;
}

// Line breaks and spaces are dropped first, since encoded values may be wrapped. Text that cannot
// be decoded gives an empty result.
std::vector<unsigned char> deBase64(const std::string& texto) {
    std::string limpo;
    for (char c : texto)
        if (c != '\n' && c != '\r' && c != ' ') limpo += c;
    std::vector<unsigned char> r(limpo.size() / 4 * 3 + 3);
    const int k = EVP_DecodeBlock(r.data(), reinterpret_cast<const unsigned char*>(limpo.data()),
                                  static_cast<int>(limpo.size()));
    if (k < 0) return {};
    std::size_t n = static_cast<std::size_t>(k);
    // EVP_DecodeBlock counts padding as zero bytes: 28 characters ending in one "=" come back as
    // 21 bytes, of which 20 are data.
    if (!limpo.empty() && limpo.back() == '=') --n;
    if (limpo.size() > 1 && limpo[limpo.size() - 2] == '=') --n;
    r.resize(n);
    return r;
}

// The result is the 20 raw bytes, zeros included, not printable text.
std::string sha1(const std::string& texto) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(texto.data(), texto.size(), d, &n, EVP_sha1(), nullptr);
    return std::string(reinterpret_cast<char*>(d), n);
}

// The demonstration key and certificate, made once per process.
struct Credencial {
    EVP_PKEY* chave = nullptr;
    std::string certificado;   // DER, base64

    Credencial() {
        chave = EVP_RSA_gen(2048);
        if (!chave) throw std::runtime_error("cannot generate the demonstration key");
        X509* x = X509_new();
        // Versions count from zero, so 2 means X.509 version 3.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        // Valid from a day ago, so a clock slightly behind still accepts it, until 366 days ahead.
        X509_gmtime_adj(X509_getm_notBefore(x), -24L * 3600L);
        X509_gmtime_adj(X509_getm_notAfter(x), 366L * 24L * 3600L);
        X509_NAME* nome = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(nome, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("BR"), -1, -1, 0);
        X509_NAME_add_entry_by_txt(nome, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("velta-gateway"), -1,
                                   -1, 0);
        X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("DEMONSTRACAO SEM VALOR FISCAL"), -1, -1, 0);
        // Issuer and subject are the same name and the key signs its own certificate: it is
        // self-signed.
        X509_set_issuer_name(x, nome);
        X509_set_pubkey(x, chave);
        X509_sign(x, chave, EVP_sha256());
        unsigned char* der = nullptr;
        // With a null pointer i2d_X509 allocates the buffer itself, hence OPENSSL_free afterwards.
        const int n = i2d_X509(x, &der);
        certificado = base64(der, static_cast<std::size_t>(n));
        OPENSSL_free(der);
        X509_free(x);
    }
    ~Credencial() { EVP_PKEY_free(chave); }

    std::string assina(const std::string& texto) const {
        EVP_MD_CTX* c = EVP_MD_CTX_new();
        std::size_t n = 0;
        std::vector<unsigned char> s;
        // The first EVP_DigestSign, without a buffer, asks for the size; the second signs. A
        // 2048-bit key gives 256 bytes, or 344 characters in base64. A size of 0 marks failure, so
        // that the context is freed before the exception.
        if (EVP_DigestSignInit(c, nullptr, EVP_sha1(), nullptr, chave) == 1 &&
            EVP_DigestSign(c, nullptr, &n, reinterpret_cast<const unsigned char*>(texto.data()), texto.size()) == 1) {
            s.resize(n);
            if (EVP_DigestSign(c, s.data(), &n, reinterpret_cast<const unsigned char*>(texto.data()), texto.size()) != 1)
                n = 0;
        }
        EVP_MD_CTX_free(c);
        if (n == 0) throw std::runtime_error("cannot sign with the demonstration key");
        return base64(s.data(), n);
    }
};

const Credencial& credencial() {
    // Built at the first call, which therefore bears the cost of generating the key; the language
    // makes this initialisation thread-safe.
    static const Credencial c;
    return c;
}

// ---- libxml2 --------------------------------------------------------------------------------

struct Doc {
    xmlDocPtr d = nullptr;
    explicit Doc(const std::string& xml) {
        // The parser may not fetch anything from the network, and its messages are silenced: a
        // failure shows as a null document.
        d = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "documento.xml", "UTF-8",
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (!d) throw std::runtime_error("the document to sign is not XML");
    }
    ~Doc() { xmlFreeDoc(d); }
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;
};

// Compares the local name, so a namespace prefix makes no difference.
bool nomeEh(xmlNodePtr n, const char* nome) {
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(nome)) == 0;
}

// Looks at direct children. A null parent gives null, so calls can be nested and a missing level
// shows at the end of the chain.
xmlNodePtr filho(xmlNodePtr pai, const char* nome) {
    for (xmlNodePtr c = pai ? pai->children : nullptr; c; c = c->next)
        if (nomeEh(c, nome)) return c;
    return nullptr;
}

// Searches depth first through n, its later siblings and their descendants, and returns the first
// match. The attribute name is case-sensitive: "ID" is not found.
xmlNodePtr comId(xmlNodePtr n, const std::string& id) {
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>("Id"));
        const bool igual = v && id == reinterpret_cast<const char*>(v);
        // xmlGetProp returns a copy that the caller frees, so the comparison is done before this.
        xmlFree(v);
        if (igual) return n;
        if (xmlNodePtr r = comId(n->children, id)) return r;
    }
    return nullptr;
}

struct Alvo {
    xmlNodePtr no;
};

// libxml2 asks this for each node, and a node is kept when the target is the node itself or one of
// its ancestors.
int visivel(void* dados, xmlNodePtr no, xmlNodePtr pai) {
    const xmlNodePtr alvo = static_cast<Alvo*>(dados)->no;
    // A namespace declaration is not a full node and has no parent link to follow, so the element
    // it is in scope on decides. A namespace declared on the root is thus written on the target
    // too, as inclusive canonicalisation requires.
    xmlNodePtr n = (no == nullptr || no->type == XML_NAMESPACE_DECL) ? pai : no;
    for (; n; n = n->parent)
        if (n == alvo) return 1;
    return 0;
}

int escreveString(void* dados, const char* buffer, int n) {
    static_cast<std::string*>(dados)->append(buffer, static_cast<std::size_t>(n));
    return n;
}

int fechaString(void*) { return 0; }

// The canonical form (XML 1.0, without comments) of an element and its subtree.
std::string canonico(xmlDocPtr doc, xmlNodePtr no) {
    std::string r;
    Alvo alvo{no};
    xmlOutputBufferPtr saida = xmlOutputBufferCreateIO(escreveString, fechaString, &r, nullptr);
    const int k = xmlC14NExecute(doc, visivel, &alvo, XML_C14N_1_0, nullptr, 0, saida);
    // Closing flushes what is still buffered into r, so r is complete from here on; it comes
    // before the check so that a failure frees the buffer too.
    xmlOutputBufferClose(saida);
    if (k < 0) throw std::runtime_error("cannot canonicalise the signed element");
    return r;
}

std::string texto(xmlNodePtr n) {
    xmlChar* c = xmlNodeGetContent(n);
    std::string r = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return r;
}

std::string escreveRaiz(xmlDocPtr doc) {
    xmlBufferPtr b = xmlBufferCreate();
    // Writes the root element without an XML declaration and without indentation; added white
    // space would change the canonical form and spoil the digest.
    xmlNodeDump(b, doc, xmlDocGetRootElement(doc), 0, 0);
    std::string r(reinterpret_cast<const char*>(xmlBufferContent(b)), static_cast<std::size_t>(xmlBufferLength(b)));
    xmlBufferFree(b);
    return r;
}

} // namespace

// The element names and their nesting must agree with the paths that assina() and
// assinaturaConfere() follow.
void poeAssinatura(NoXml& raiz, const std::string& id) {
    NoXml& s = raiz.novo("Signature");
    s.atributo("xmlns", kDs);
    NoXml& si = s.novo("SignedInfo");
    si.novo("CanonicalizationMethod").atributo("Algorithm", "http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
    si.novo("SignatureMethod").atributo("Algorithm", "http://www.w3.org/2000/09/xmldsig#rsa-sha1");
    NoXml& ref = si.novo("Reference");
    // A reference within the document: id "A1" becomes "#A1", and assinaturaConfere() takes the
    // "#" off again.
    ref.atributo("URI", "#" + id);
    NoXml& t = ref.novo("Transforms");
    t.novo("Transform").atributo("Algorithm", "http://www.w3.org/2000/09/xmldsig#enveloped-signature");
    t.novo("Transform").atributo("Algorithm", "http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
    ref.novo("DigestMethod").atributo("Algorithm", "http://www.w3.org/2000/09/xmldsig#sha1");
    ref.novo("DigestValue");
    s.novo("SignatureValue");
    s.novo("KeyInfo").novo("X509Data").novo("X509Certificate");
}

Assinado assina(const std::string& xml, const std::string& id) {
    static std::once_flag inicio;
    std::call_once(inicio, [] { xmlInitParser(); });
    const Credencial& c = credencial();
    Doc doc(xml);
    xmlNodePtr raiz = xmlDocGetRootElement(doc.d);
    xmlNodePtr alvo = comId(raiz, id);
    xmlNodePtr assinatura = nullptr;
    // Goes backwards through the root's direct children, so the last Signature is the one filled
    // in.
    for (xmlNodePtr n = raiz ? raiz->last : nullptr; n && !assinatura; n = n->prev)
        if (nomeEh(n, "Signature")) assinatura = n;
    if (!alvo || !assinatura) throw std::runtime_error("the document has no element " + id + " or no Signature");
    xmlNodePtr signedInfo = filho(assinatura, "SignedInfo");
    xmlNodePtr digest = filho(filho(signedInfo, "Reference"), "DigestValue");
    Assinado r;
    // The digest covers the whole target element and nothing is left out of it, so the Signature
    // must lie outside that element: filling it in afterwards would change what was hashed.
    r.digestValue = sha1Base64(canonico(doc.d, alvo));
    xmlNodeSetContent(digest, reinterpret_cast<const xmlChar*>(r.digestValue.c_str()));
    // SignedInfo is canonicalised after its DigestValue has been set, because the signature covers
    // that value. SignatureValue and KeyInfo are outside SignedInfo, so they can be filled in
    // later.
    const std::string valor = c.assina(canonico(doc.d, signedInfo));
    xmlNodeSetContent(filho(assinatura, "SignatureValue"), reinterpret_cast<const xmlChar*>(valor.c_str()));
    xmlNodeSetContent(filho(filho(filho(assinatura, "KeyInfo"), "X509Data"), "X509Certificate"),
                      reinterpret_cast<const xmlChar*>(c.certificado.c_str()));
    r.xml = escreveRaiz(doc.d);
    return r;
}

bool assinaturaConfere(const std::string& xml) {
    try {
        Doc doc(xml);
        xmlNodePtr raiz = xmlDocGetRootElement(doc.d);
        xmlNodePtr assinatura = nullptr;
        for (xmlNodePtr n = raiz ? raiz->last : nullptr; n && !assinatura; n = n->prev)
            if (nomeEh(n, "Signature")) assinatura = n;
        xmlNodePtr signedInfo = filho(assinatura, "SignedInfo");
        xmlNodePtr ref = filho(signedInfo, "Reference");
        // One check covers a missing Signature, SignedInfo or Reference, since filho() passes null
        // along.
        if (!ref) return false;
        xmlChar* uri = xmlGetProp(ref, reinterpret_cast<const xmlChar*>("URI"));
        const std::string id = uri ? std::string(reinterpret_cast<const char*>(uri)).substr(1) : std::string();
        xmlFree(uri);
        xmlNodePtr alvo = comId(raiz, id);
        // The digest ties the element to SignedInfo, and the signature below ties SignedInfo to
        // the key; both must hold. Digests are compared as text, so white space around the value
        // counts as a difference.
        if (!alvo || sha1Base64(canonico(doc.d, alvo)) != texto(filho(ref, "DigestValue"))) return false;
        const auto der = deBase64(texto(filho(filho(filho(assinatura, "KeyInfo"), "X509Data"), "X509Certificate")));
        // d2i_X509 moves the pointer it is given, so it gets a separate one.
        const unsigned char* p = der.data();
        X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
        if (!x) return false;
        EVP_PKEY* chave = X509_get_pubkey(x);
        const std::string si = canonico(doc.d, signedInfo);
        const auto sig = deBase64(texto(filho(assinatura, "SignatureValue")));
        EVP_MD_CTX* c = EVP_MD_CTX_new();
        // Both calls can return negative values on errors, so success is tested as exactly 1.
        const bool ok = EVP_DigestVerifyInit(c, nullptr, EVP_sha1(), nullptr, chave) == 1 &&
                        EVP_DigestVerify(c, sig.data(), sig.size(), reinterpret_cast<const unsigned char*>(si.data()),
                                         si.size()) == 1;
        EVP_MD_CTX_free(c);
        EVP_PKEY_free(chave);
        X509_free(x);
        return ok;
    } catch (const std::exception&) {
        return false;
    }
}

std::string certificadoDemonstracao() { return credencial().certificado; }

std::string sha1Hex(const std::string& texto) {
    static const char* h = "0123456789abcdef";
    std::string r;
    // The bytes must be unsigned, or those from 0x80 up could give a negative index. 0xA5 becomes
    // "a5".
    for (unsigned char c : sha1(texto)) {
        r += h[c >> 4];
        r += h[c & 15];
    }
    return r;
}

std::string sha1Base64(const std::string& texto) {
    const std::string d = sha1(texto);
    return base64(reinterpret_cast<const unsigned char*>(d.data()), d.size());
}

} // namespace ClienteEDoc::testing::autoridade
