/*
 * Puts the children of an XML tree in the order an XSD declares, and validates XML text against an
 * XSD. The two jobs read the schema separately: ordering walks it as a pugixml tree, validation
 * compiles it with libxml2. Each keeps its result in a cache keyed by the schema's path, kept
 * until the process ends. One mutex guards both caches and the schema folder, and the public
 * functions take it, so the internal helpers expect it to be held already.
 */
#include "edoc/testing/autoridade/Esquemas.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

#ifndef VELTA_ESQUEMAS_DIR
#define VELTA_ESQUEMAS_DIR ""
#endif

namespace ClienteEDoc::testing::autoridade {

namespace {

std::mutex& trava() {
    static std::mutex m;
    return m;
}

std::string& pastaAtual() {
    static std::string p = VELTA_ESQUEMAS_DIR;
    return p;
}

// Drops the prefix, so xs:element and xsd:element compare equal. Names from different namespaces
// therefore share one key.
std::string local(std::string_view nome) {
    const auto p = nome.find(':');
    return std::string(p == std::string_view::npos ? nome : nome.substr(p + 1));
}

// ---- Content models (pugixml) ------------------------------------------------------------

struct Filho {
    std::string nome;
    pugi::xml_node declaracao;
};

// One schema file with the files it includes and imports.
struct Modelo {
    // Owns the trees that the nodes in the maps below point into, so these documents must live as
    // long as the maps.
    std::vector<std::unique_ptr<pugi::xml_document>> arquivos;
    std::map<std::string, pugi::xml_node> tipos;
    std::map<std::string, pugi::xml_node> elementos;
    // Flattened child lists, keyed by the address of the complexType node, so elements of the same
    // type share one list.
    std::map<const void*, std::vector<Filho>> ordens;

    // The set of canonical paths stops files that include each other from recursing forever and
    // loads a shared file once. Included files are read after their includer, so a global name
    // declared in both ends up with the included file's node.
    void le(const std::filesystem::path& arquivo, std::set<std::string>& lidos) {
        const std::string chave = std::filesystem::weakly_canonical(arquivo).string();
        if (!lidos.insert(chave).second) return;
        auto doc = std::make_unique<pugi::xml_document>();
        if (!doc->load_file(arquivo.c_str())) throw std::runtime_error("cannot read the schema " + arquivo.string());
        const pugi::xml_node raiz = doc->document_element();
        for (pugi::xml_node c : raiz.children()) {
            const std::string tipo = local(c.name());
            if (tipo == "complexType" && c.attribute("name")) tipos[c.attribute("name").value()] = c;
            else if (tipo == "element" && c.attribute("name")) elementos[c.attribute("name").value()] = c;
        }
        std::vector<std::filesystem::path> outros;
        for (pugi::xml_node c : raiz.children()) {
            const std::string tipo = local(c.name());
            if ((tipo == "include" || tipo == "import") && c.attribute("schemaLocation"))
                outros.push_back(arquivo.parent_path() / c.attribute("schemaLocation").value());
        }
        // Moving the unique_ptr leaves the document at its address, so the nodes stored above stay
        // valid. A referenced file that doesn't exist on disk is skipped, while one that can't be
        // parsed throws.
        arquivos.push_back(std::move(doc));
        for (const auto& o : outros)
            if (std::filesystem::exists(o)) le(o, lidos);
    }

    // A reference with no matching global element comes back unchanged.
    pugi::xml_node resolve(pugi::xml_node declaracao) const {
        if (const auto ref = declaracao.attribute("ref")) {
            auto it = elementos.find(local(ref.value()));
            if (it != elementos.end()) return it->second;
        }
        return declaracao;
    }

    // An inline complexType wins over the type attribute. Simple and built-in types yield an empty
    // node, which the callers treat as having no children.
    pugi::xml_node conteudo(pugi::xml_node declaracao) const {
        const pugi::xml_node d = resolve(declaracao);
        for (pugi::xml_node c : d.children())
            if (local(c.name()) == "complexType") return c;
        if (const auto t = d.attribute("type")) {
            auto it = tipos.find(local(t.value()));
            if (it != tipos.end()) return it->second;
        }
        return {};
    }

    // Flattens nested sequences and choices into one list in document order, so the alternatives
    // of a choice simply follow each other. It doesn't descend into an element's own type; that
    // happens later, when the matching child is sorted.
    void junta(pugi::xml_node particula, std::vector<Filho>& r) const {
        for (pugi::xml_node c : particula.children()) {
            const std::string tipo = local(c.name());
            if (tipo == "sequence" || tipo == "choice" || tipo == "all") {
                junta(c, r);
            } else if (tipo == "element") {
                const std::string nome = c.attribute("name") ? c.attribute("name").value() : local(c.attribute("ref").value());
                r.push_back({nome, c});
            } else if (tipo == "complexContent") {
                for (pugi::xml_node e : c.children()) {
                    const std::string k = local(e.name());
                    if (k != "extension" && k != "restriction") continue;
                    auto it = tipos.find(local(e.attribute("base").value()));
                    // An extension appends to its base, so the base's children come first. A
                    // restriction restates its content, and adding the base as well would list it
                    // twice.
                    if (k == "extension" && it != tipos.end()) junta(it->second, r);
                    junta(e, r);
                }
            }
        }
    }

    // The returned reference survives later insertions because std::map doesn't move its entries.
    // The recursive sort relies on this, since it adds lists while still using its own.
    const std::vector<Filho>& ordem(pugi::xml_node declaracao) {
        const pugi::xml_node tipo = conteudo(declaracao);
        auto it = ordens.find(tipo.internal_object());
        if (it != ordens.end()) return it->second;
        std::vector<Filho> r;
        if (tipo) junta(tipo, r);
        return ordens.emplace(tipo.internal_object(), std::move(r)).first->second;
    }

    void ordena(NoXml& no, pugi::xml_node declaracao) {
        const std::vector<Filho>& o = ordem(declaracao);
        if (o.empty()) return;
        auto posicao = [&](const std::string& nome) {
            for (std::size_t i = 0; i < o.size(); ++i)
                if (o[i].nome == nome) return i;
            // Unknown names get the position past the end and so sort last. With the order a, b,
            // c, the children c, x, b, a become a, b, c, x.
            return o.size();
        };
        auto& filhos = no.filhos();
        // Stability keeps repeated elements in the order they were added.
        std::stable_sort(filhos.begin(), filhos.end(),
                         [&](const auto& a, const auto& b) { return posicao(a->nome()) < posicao(b->nome()); });
        for (auto& f : filhos) {
            const std::size_t i = posicao(f->nome());
            // Children the schema doesn't declare here keep their own contents as they are.
            if (i < o.size()) ordena(*f, o[i].declaracao);
        }
    }
};

std::map<std::string, std::unique_ptr<Modelo>>& modelos() {
    static std::map<std::string, std::unique_ptr<Modelo>> m;
    return m;
}

std::filesystem::path caminhoDe(const std::string& arquivoXsd) { return std::filesystem::path(pastaAtual()) / arquivoXsd; }

// The model is stored only after it has loaded completely. If loading throws, the entry stays null
// and the next call tries again.
Modelo& modelo(const std::string& arquivoXsd) {
    const std::string caminho = caminhoDe(arquivoXsd).string();
    auto& m = modelos()[caminho];
    if (!m) {
        auto novo = std::make_unique<Modelo>();
        std::set<std::string> lidos;
        novo->le(caminho, lidos);
        m = std::move(novo);
    }
    return *m;
}

// ---- Validation (libxml2) ----------------------------------------------------------------

struct EsquemaLibxml {
    xmlSchemaPtr esquema = nullptr;
    ~EsquemaLibxml() {
        if (esquema) xmlSchemaFree(esquema);
    }
};

std::map<std::string, std::unique_ptr<EsquemaLibxml>>& compilados() {
    static std::map<std::string, std::unique_ptr<EsquemaLibxml>> m;
    return m;
}

void inicia() {
    static std::once_flag uma;
    std::call_once(uma, [] { xmlInitParser(); });
}

// Swallows the schema parser's messages; a failed parse is reported by the exception in the
// caller.
void ignora(void*, xmlErrorPtr) {}

xmlSchemaPtr compilado(const std::string& arquivoXsd) {
    const std::string caminho = caminhoDe(arquivoXsd).string();
    auto& e = compilados()[caminho];
    if (!e) {
        if (!std::filesystem::exists(caminho))
            throw std::runtime_error("the schema " + caminho + " does not exist (see --schemas)");
        xmlSchemaParserCtxtPtr p = xmlSchemaNewParserCtxt(caminho.c_str());
        xmlSchemaSetParserStructuredErrors(p, ignora, nullptr);
        xmlSchemaPtr s = xmlSchemaParse(p);
        xmlSchemaFreeParserCtxt(p);
        if (!s) throw std::runtime_error("cannot read the schema " + caminho);
        e = std::make_unique<EsquemaLibxml>();
        e->esquema = s;
    }
    return e->esquema;
}

// "Element '{http://...}vNF': [facet 'pattern'] ..." without the namespace.
std::string semNamespace(std::string m) {
    for (std::size_t a = m.find('{'); a != std::string::npos; a = m.find('{', a)) {
        const std::size_t b = m.find('}', a);
        if (b == std::string::npos) break;
        m.erase(a, b - a + 1);
    }
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
    return m;
}

struct Coleta {
    std::optional<ErroEsquema> primeiro;
};

// libxml2 calls this for each error, and only the first is kept. The name and message are copied
// into strings because the document is freed before the result is returned.
void coleta(void* dados, xmlErrorPtr erro) {
    auto* c = static_cast<Coleta*>(dados);
    if (c->primeiro || !erro) return;
    ErroEsquema e;
    if (erro->node) {
        const auto* n = static_cast<xmlNodePtr>(erro->node);
        if (n->name) e.elemento = reinterpret_cast<const char*>(n->name);
    }
    e.mensagem = semNamespace(erro->message ? erro->message : "");
    c->primeiro = e;
}

} // namespace

// Cached schemas of the previous folder remain but aren't mixed up with the new ones, as the keys
// contain the folder.
void pastaEsquemas(std::string caminho) {
    std::lock_guard<std::mutex> g(trava());
    pastaAtual() = std::move(caminho);
}

std::string pastaEsquemas() {
    std::lock_guard<std::mutex> g(trava());
    return pastaAtual();
}

// Returns nothing for a valid document and an error for a malformed or rejected one, but throws
// when the schema itself can't be loaded. The lock covers only the lookup and compilation;
// validation then runs outside it with its own context.
std::optional<ErroEsquema> validaEsquema(const std::string& arquivoXsd, const std::string& xml) {
    inicia();
    xmlSchemaPtr esquema = nullptr;
    {
        std::lock_guard<std::mutex> g(trava());
        esquema = compilado(arquivoXsd);
    }
    Coleta c;
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "documento.xml", "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return ErroEsquema{"", "o documento não é um XML bem formado"};
    xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(esquema);
    xmlSchemaSetValidStructuredErrors(v, coleta, &c);
    const int r = xmlSchemaValidateDoc(v, doc);
    xmlSchemaFreeValidCtxt(v);
    xmlFreeDoc(doc);
    if (r == 0) return std::nullopt;
    // Covers a nonzero result for which the callback recorded no error.
    if (!c.primeiro) c.primeiro = ErroEsquema{"", "documento recusado pelo esquema"};
    return c.primeiro;
}

// The lock is held through the whole sort because sorting also fills the model's cache of child
// lists. The root name must be a global element of the schema; it selects the declaration and
// isn't compared with the node's own name.
void ordenaPeloEsquema(NoXml& no, const std::string& arquivoXsd, const std::string& raiz) {
    std::lock_guard<std::mutex> g(trava());
    Modelo& m = modelo(arquivoXsd);
    auto it = m.elementos.find(raiz);
    if (it == m.elementos.end()) throw std::runtime_error("the schema " + arquivoXsd + " has no element " + raiz);
    m.ordena(no, it->second);
}

} // namespace ClienteEDoc::testing::autoridade
