/*
 * Turns a traceability report held in memory into XML text and passes such text to an external
 * client library loaded at run time. The two public generators share one string writer: a list
 * writes its element and calls the writer of each item, so a load descends to orders, and an order
 * to its entries and boxes. The sending half is independent of the generators and receives the XML
 * as a parameter. It checks the configured path first, then loads the library, converts the
 * arguments, calls the export and copies the answer before unloading. Its failures surface as
 * core::Exception, and nothing is kept between calls.
 */
#include "integrations/U_Rastreabilidade.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

#include "core/errors.h"
#include "net/http.h"

namespace rastreabilidade {

namespace {

// ---- XML ----------------------------------------------------------------------------------

void escapar(std::string& saida, std::string_view texto) {
    // Works byte by byte, which leaves UTF-8 text intact because the bytes of a multi-byte
    // character never equal these ASCII ones. The apostrophe passes unchanged, which is enough for
    // element content.
    for (char c : texto) {
        switch (c) {
        case '&': saida += "&amp;"; break;
        case '<': saida += "&lt;"; break;
        case '>': saida += "&gt;"; break;
        case '"': saida += "&quot;"; break;
        default: saida += c;
        }
    }
}

// Appends to one string and does not check nesting, so each abre needs its fecha from the caller.
// Only campo's text is escaped; element names are written as given and must be valid XML names.
class Escritor {
public:
    void campo(std::string_view nome, std::string_view texto) {
        // An empty text still leaves its element, in the short form: an empty palete gives
        // <palete/>, so the set of elements does not vary with the data.
        if (texto.empty()) {
            abreFecha(nome);
            return;
        }
        abre(nome);
        escapar(saida_, texto);
        fecha(nome);
    }
    // Zero becomes the text "0", which is not empty, so a number left at its default is written as
    // 0 and not as an empty element.
    void campo(std::string_view nome, std::int64_t valor) { campo(nome, std::to_string(valor)); }
    void abre(std::string_view nome) { saida_ += "<" + std::string(nome) + ">"; }
    void fecha(std::string_view nome) { saida_ += "</" + std::string(nome) + ">"; }
    void abreFecha(std::string_view nome) { saida_ += "<" + std::string(nome) + "/>"; }
    // Callable only on an expiring writer because it moves the text out; the writer has nothing
    // useful left afterwards.
    std::string texto() && { return std::move(saida_); }

private:
    std::string saida_;
};

void escrever(Escritor& e, const caixa& c) {
    e.abre("caixa");
    e.campo("codigoArquivo", c.codigoArquivo);
    e.campo("numeroPedido", c.numeroPedido);
    e.campo("codigoProduto", c.codigoProduto);
    e.campo("nomeProduto", c.nomeProduto);
    e.campo("pesoLiquidoProduto", c.pesoLiquidoProduto);
    e.campo("idCaixa", c.idCaixa);
    e.campo("dataDesossa", c.dataDesossa);
    // A missing lot gives <loteDesossa/>, while a lot with an empty inter gives the outer element
    // with <inter/> inside.
    if (c.loteDesossa) {
        e.abre("loteDesossa");
        e.campo("inter", c.loteDesossa->inter);
        e.fecha("loteDesossa");
    } else {
        e.abreFecha("loteDesossa");
    }
    e.campo("sifFrigorifico", c.sifFrigorifico);
    e.campo("numeroNota", c.numeroNota);
    e.campo("palete", c.palete);
    e.campo("cnpjDestino", c.cnpjDestino);
    e.fecha("caixa");
}

// Here loteDesossa is plain text, unlike the nested element of the same name in a box. Element
// names are case-sensitive in XML, so CAR and GTA must stay upper-case.
void escrever(Escritor& e, const entrada& n) {
    e.abre("entrada");
    e.campo("codigoArquivo", n.codigoArquivo);
    e.campo("numeroPedido", n.numeroPedido);
    e.campo("dataAbate", n.dataAbate);
    e.campo("loteAbate", n.loteAbate);
    e.campo("sequencialAbateLote", n.sequencialAbateLote);
    e.campo("sexo", n.sexo);
    e.campo("idBanda", n.idBanda);
    e.campo("qtdeDentes", n.qtdeDentes);
    e.campo("acabamento", n.acabamento);
    e.campo("pesoCarcacaQuente", n.pesoCarcacaQuente);
    e.campo("dataDesossa", n.dataDesossa);
    e.campo("loteDesossa", n.loteDesossa);
    e.campo("nomeQuarto", n.nomeQuarto);
    e.campo("sifFrigorifico", n.sifFrigorifico);
    e.campo("razaosocialFrigorifico", n.razaosocialFrigorifico);
    e.campo("cnpjFrigorifico", n.cnpjFrigorifico);
    e.campo("ufFrigorifico", n.ufFrigorifico);
    e.campo("municipioFrigorifico", n.municipioFrigorifico);
    e.campo("nomePropriedade", n.nomePropriedade);
    e.campo("razaoSocialPropriedade", n.razaoSocialPropriedade);
    e.campo("cnpjPropriedade", n.cnpjPropriedade);
    e.campo("ufPropriedade", n.ufPropriedade);
    e.campo("nirfPropriedade", n.nirfPropriedade);
    e.campo("municipioPropriedade", n.municipioPropriedade);
    e.campo("latitudePropriedade", n.latitudePropriedade);
    e.campo("longitudePropriedade", n.longitudePropriedade);
    e.campo("CAR", n.CAR);
    e.campo("codPropriedade", n.codPropriedade);
    e.campo("nfPropriedade", n.nfPropriedade);
    e.campo("GTA", n.GTA);
    e.campo("sifDesossa", n.sifDesossa);
    e.fecha("entrada");
}

// The escrever overload is chosen by item type when the template is instantiated. The one for
// pedido, declared further down, is still found because Escritor belongs to the same unnamed
// namespace.
template <class Item>
void lista(Escritor& e, std::string_view nome, const std::vector<Item>& itens) {
    if (itens.empty()) {
        e.abreFecha(nome);
        return;
    }
    e.abre(nome);
    for (const Item& i : itens) escrever(e, i);
    e.fecha(nome);
}

void escrever(Escritor& e, const pedido& p) {
    e.abre("pedido");
    e.campo("tipoProteina", p.tipoProteina);
    e.campo("numeroPedido", p.numeroPedido);
    e.campo("emailRetorno", p.emailRetorno);
    e.campo("sifFrigorifico", p.sifFrigorifico);
    e.campo("siglaWebService", p.siglaWebService);
    lista(e, "entradas", p.entradas);
    lista(e, "caixas", p.caixas);
    e.fecha("pedido");
}

constexpr std::string_view kDeclaracao = "<?xml version=\"1.0\"?>\r\n";

// ---- The library ---------------------------------------------------------------------------

using EnvioXMLFn = const char* (*)(const char*, const char*, const char*, const char*);

// The path is left out of the message when empty, and the setting's name is always included so
// that the user knows what to correct.
std::string falhaBiblioteca(const std::string& motivo, const std::string& caminho) {
    std::string t = "Biblioteca de integração Safe Trace " + motivo;
    if (!caminho.empty()) t += ": " + caminho;
    t += " (configuração " + std::string(kConfiguracaoBiblioteca) + "). Por favor verifique.";
    return t;
}

bool gravavelPorOutros(const struct stat& st) {
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The configured path, checked: absolute, a regular file, and neither it nor
// its folder writable by anyone but its owner (who must be root or this user).
std::string caminhoBiblioteca() {
    const char* valor = std::getenv(kConfiguracaoBiblioteca);
    const std::string caminho = valor ? valor : "";
    if (caminho.empty()) throw core::Exception(falhaBiblioteca("não configurada", ""));
    if (caminho.front() != '/') throw core::Exception(falhaBiblioteca("deve ter caminho absoluto", caminho));
    struct stat st {};
    if (::stat(caminho.c_str(), &st) != 0)
        throw core::Exception(falhaBiblioteca("não localizada", caminho));
    if (!S_ISREG(st.st_mode)) throw core::Exception(falhaBiblioteca("não é um arquivo", caminho));
    // The library's code runs with this process's rights, so whoever can write the file decides
    // what runs here. Root and the effective user are the accepted owners.
    const uid_t eu = ::geteuid();
    if (gravavelPorOutros(st) || (st.st_uid != 0 && st.st_uid != eu))
        throw core::Exception(falhaBiblioteca("recusada: o arquivo pode ser alterado por outros usuários", caminho));
    // Write access to a folder is enough to replace a file in it, so the folder gets the same
    // test. The slash is kept: "/opt/x/lib.so" gives "/opt/x/", and a file in the root gives "/"
    // and not an empty text.
    const std::string pasta = caminho.substr(0, caminho.find_last_of('/') + 1);
    struct stat sp {};
    if (::stat(pasta.c_str(), &sp) != 0 || gravavelPorOutros(sp) || (sp.st_uid != 0 && sp.st_uid != eu))
        throw core::Exception(falhaBiblioteca("recusada: a pasta pode ser alterada por outros usuários", caminho));
    return caminho;
}

// Owns the handle for one scope. RTLD_NOW makes unresolved functions fail at loading and not in
// the middle of a call. When the constructor throws, the destructor does not run, so dlclose never
// sees a null handle; copying is deleted because two owners would close it twice.
class Biblioteca {
public:
    explicit Biblioteca(const std::string& caminho) : h_(::dlopen(caminho.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (!h_) {
            const char* e = ::dlerror();
            throw core::Exception(falhaBiblioteca("não carregou (" + std::string(e ? e : "?") + ")", caminho));
        }
    }
    ~Biblioteca() { ::dlclose(h_); }
    Biblioteca(const Biblioteca&) = delete;
    Biblioteca& operator=(const Biblioteca&) = delete;
    void* simbolo(const char* nome) const { return ::dlsym(h_, nome); }

private:
    void* h_;
};

std::string ansi(const std::string& texto) {
    return net::encodeText(texto, net::BodyCharset::Windows1252, net::Unmappable::Replace);
}

} // namespace

std::string GerarXMLRastreabilidade(const romaneio& r) {
    Escritor e;
    lista(e, "pedidos", r.pedidos);
    return std::string(kDeclaracao) + std::move(e).texto();
}

std::string GerarXMLRastreabilidade(const pedido& p) {
    Escritor e;
    escrever(e, p);
    return std::string(kDeclaracao) + std::move(e).texto();
}

std::string ChamarEnvioXMLSafeTrace(const std::string& url, const std::string& xml, const std::string& usuario,
                                    const std::string& senha) {
    const std::string caminho = caminhoBiblioteca();
    Biblioteca biblioteca(caminho);
    auto envio = reinterpret_cast<EnvioXMLFn>(biblioteca.simbolo("envioXML"));
    if (!envio) throw core::Exception(falhaBiblioteca("não exporta envioXML", caminho));
    const std::string u = ansi(url), x = ansi(xml), us = ansi(usuario), s = ansi(senha);
    // The four converted strings are named locals so that their pointers stay valid during the
    // call.
    const char* resposta = envio(u.c_str(), x.c_str(), us.c_str(), s.c_str());
    if (!resposta) throw core::Exception("Falha na comunicação com o WebService Safe Trace: sem resposta da biblioteca.");
    // The answer points to memory managed by the library. The returned string is built before
    // biblioteca is destroyed, and that order matters: after unloading, the pointer may no longer
    // be readable.
    return net::decodeText(resposta, "windows-1252");
}

} // namespace rastreabilidade
