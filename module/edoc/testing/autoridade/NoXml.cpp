/*
 * Builds, searches and serialises a tree of XML elements. Parents own their children through
 * unique_ptr, so a reference returned by novo, filho or poe stays valid while siblings are
 * appended, until that element is removed. Search by name takes the last match: after novo opens a
 * second group of the same name, later paths lead into the new one. Writing goes depth first and
 * escapes values but not names.
 */
#include "edoc/testing/autoridade/NoXml.h"

#include <algorithm>

namespace ClienteEDoc::testing::autoridade {

std::string escapaXml(std::string_view texto) {
    std::string r;
    r.reserve(texto.size());
    for (char c : texto) {
        // One pass over the input, so text that is already escaped is escaped again: "&lt;"
        // becomes "&amp;lt;".
        switch (c) {
            case '&': r += "&amp;"; break;
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            case '"': r += "&quot;"; break;
            default: r += c;
        }
    }
    return r;
}

void NoXml::atributo(const std::string& nome, std::string valor) {
    for (auto& [n, v] : atributos_)
        if (n == nome) {
            // Replacing in place keeps the attribute's position, so the output order is that of
            // first setting.
            v = std::move(valor);
            return;
        }
    atributos_.emplace_back(nome, std::move(valor));
}

std::string NoXml::atributo(const std::string& nome) const {
    for (const auto& [n, v] : atributos_)
        if (n == nome) return v;
    return {};
}

NoXml& NoXml::novo(const std::string& nome) {
    filhos_.push_back(std::make_unique<NoXml>(nome));
    return *filhos_.back();
}

NoXml& NoXml::filho(const std::string& nome) {
    if (NoXml* f = achaFilho(nome)) return *f;
    return novo(nome);
}

NoXml* NoXml::achaFilho(std::string_view nome) {
    for (auto it = filhos_.rbegin(); it != filhos_.rend(); ++it)
        if ((*it)->nome_ == nome) return it->get();
    return nullptr;
}

const NoXml* NoXml::achaFilho(std::string_view nome) const { return const_cast<NoXml*>(this)->achaFilho(nome); }

std::vector<const NoXml*> NoXml::filhos(std::string_view nome) const {
    std::vector<const NoXml*> r;
    for (const auto& f : filhos_)
        if (f->nome_ == nome) r.push_back(f.get());
    return r;
}

std::unique_ptr<NoXml> NoXml::retira(const NoXml* filho) {
    auto it = std::find_if(filhos_.begin(), filhos_.end(), [&](const auto& f) { return f.get() == filho; });
    if (it == filhos_.end()) return nullptr;
    // Ownership must leave the slot before erase, which would otherwise destroy the element.
    std::unique_ptr<NoXml> r = std::move(*it);
    filhos_.erase(it);
    return r;
}

const NoXml* NoXml::caminho(std::string_view c) const {
    const NoXml* atual = this;
    while (atual && !c.empty()) {
        const auto barra = c.find('/');
        const std::string_view parte = c.substr(0, barra);
        atual = atual->achaFilho(parte);
        // An empty path returns this element itself; "a/b" looks up "a", then "b" inside it.
        c = barra == std::string_view::npos ? std::string_view() : c.substr(barra + 1);
    }
    return atual;
}

std::string NoXml::valor(std::string_view c) const {
    const NoXml* n = caminho(c);
    return n ? n->texto_ : std::string();
}

NoXml& NoXml::poe(std::string_view c, std::string valor) {
    NoXml* atual = this;
    while (true) {
        const auto barra = c.find('/');
        if (barra == std::string_view::npos) {
            // A last part such as "@nItem" sets an attribute on the group reached, and that group
            // is returned instead of a leaf.
            if (!c.empty() && c[0] == '@') {
                atual->atributo(std::string(c.substr(1)), std::move(valor));
                return *atual;
            }
            NoXml& folha = atual->novo(std::string(c));
            folha.texto(std::move(valor));
            return folha;
        }
        atual = &atual->filho(std::string(c.substr(0, barra)));
        c = c.substr(barra + 1);
    }
}

std::string NoXml::escreve(const std::string& xmlns) const {
    std::string r;
    escreve(r, xmlns);
    return r;
}

void NoXml::escreve(std::string& saida, const std::string& xmlns) const {
    saida += '<';
    saida += nome_;
    if (!xmlns.empty()) saida += " xmlns=\"" + escapaXml(xmlns) + "\"";
    for (const auto& [n, v] : atributos_) saida += " " + n + "=\"" + escapaXml(v) + "\"";
    saida += '>';
    saida += escapaXml(texto_);
    // Children get no xmlns of their own because they inherit the default namespace of the element
    // above.
    for (const auto& f : filhos_) f->escreve(saida, {});
    saida += "</" + nome_ + ">";
}

} // namespace ClienteEDoc::testing::autoridade
