#pragma once
// A small XML element tree for the documents the demo authority composes:
// elements with attributes, text and children, written out without
// whitespace between elements (the form the fiscal schemas and signatures use).
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ClienteEDoc::testing::autoridade {

class NoXml {
public:
    explicit NoXml(std::string nome = {}) : nome_(std::move(nome)) {}

    const std::string& nome() const { return nome_; }
    const std::string& texto() const { return texto_; }
    void texto(std::string t) { texto_ = std::move(t); }

    void atributo(const std::string& nome, std::string valor);
    std::string atributo(const std::string& nome) const;
    const std::vector<std::pair<std::string, std::string>>& atributos() const { return atributos_; }

    // A new child at the end.
    NoXml& novo(const std::string& nome);
    // The last child of that name, or a new one.
    NoXml& filho(const std::string& nome);
    // The last child of that name (nullptr when none).
    NoXml* achaFilho(std::string_view nome);
    const NoXml* achaFilho(std::string_view nome) const;
    // Every child of that name, in order.
    std::vector<const NoXml*> filhos(std::string_view nome) const;
    std::vector<std::unique_ptr<NoXml>>& filhos() { return filhos_; }
    const std::vector<std::unique_ptr<NoXml>>& filhos() const { return filhos_; }
    // Takes the child out of the tree (nullptr when it is not a child).
    std::unique_ptr<NoXml> retira(const NoXml* filho);
    void adota(std::unique_ptr<NoXml> filho) { filhos_.push_back(std::move(filho)); }

    // "a/b/c": the element reached through the last child of each name (nullptr when missing).
    const NoXml* caminho(std::string_view caminho) const;
    NoXml* caminho(std::string_view c) { return const_cast<NoXml*>(static_cast<const NoXml*>(this)->caminho(c)); }
    // Its text ("" when missing).
    std::string valor(std::string_view caminho) const;
    // Sets the value at "a/b/c": groups a and b found or made, the leaf c always new.
    NoXml& poe(std::string_view caminho, std::string valor);

    // The element as text: "<nome a="v">...</nome>", texts and attributes escaped;
    // `xmlns` on this element when given.
    std::string escreve(const std::string& xmlns = {}) const;

private:
    void escreve(std::string& saida, const std::string& xmlns) const;

    std::string nome_;
    std::string texto_;
    std::vector<std::pair<std::string, std::string>> atributos_;
    std::vector<std::unique_ptr<NoXml>> filhos_;
};

// Text and attribute escaping of XML (&, <, >, ").
std::string escapaXml(std::string_view texto);

} // namespace ClienteEDoc::testing::autoridade
