#pragma once
// Unit U_LinhasTX2: a TX2 text as it is built, line by line.
//
// The lines are kept as the text itself, each line followed by CR LF, with
// where each line starts: a line added is appended to that one text, and the
// text that goes to the gateway and into the database is the text kept, not
// a copy made line by line. Reading a line gives a view into the text, valid
// until the list next changes. A line is whatever was added as one, also
// when it holds a CR or LF of its own.
#include <compare>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"

namespace ClienteEDoc {

class LinhasTX2 {
public:
    // A random-access iterator over the lines, each read as a view.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using reference = std::string_view;
        struct pointer {
            std::string_view v;
            const std::string_view* operator->() const { return &v; }
        };

        const_iterator() = default;
        const_iterator(const LinhasTX2* l, std::size_t i) : l_(l), i_(i) {}

        std::string_view operator*() const { return (*l_)[i_]; }
        pointer operator->() const { return {(*l_)[i_]}; }
        std::string_view operator[](difference_type n) const { return (*l_)[i_ + static_cast<std::size_t>(n)]; }
        const_iterator& operator++() { ++i_; return *this; }
        const_iterator operator++(int) { const_iterator t = *this; ++i_; return t; }
        const_iterator& operator--() { --i_; return *this; }
        const_iterator operator--(int) { const_iterator t = *this; --i_; return t; }
        const_iterator& operator+=(difference_type n) { i_ += static_cast<std::size_t>(n); return *this; }
        const_iterator& operator-=(difference_type n) { i_ -= static_cast<std::size_t>(n); return *this; }
        friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
        friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
        friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i_ == b.i_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.i_ <=> b.i_; }

        // The line's position in its list.
        std::size_t indice() const { return i_; }

    private:
        const LinhasTX2* l_ = nullptr;
        std::size_t i_ = 0;
    };
    using iterator = const_iterator;
    using value_type = std::string_view;
    using size_type = std::size_t;

    LinhasTX2() = default;
    LinhasTX2(std::initializer_list<std::string_view> linhas);
    // The lines of a list of lines, in its order.
    LinhasTX2(const std::vector<std::string>& linhas);   // NOLINT: a list of lines is a TX2 text
    // The lines as a list of their own.
    operator std::vector<std::string>() const;   // NOLINT

    std::size_t size() const noexcept { return inicios_.size(); }
    bool empty() const noexcept { return inicios_.empty(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t fim = i + 1 < inicios_.size() ? inicios_[i + 1] : texto_.size();
        return std::string_view(texto_).substr(inicios_[i], fim - inicios_[i] - kQuebra.size());
    }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }
    const_iterator begin() const noexcept { return {this, 0}; }
    const_iterator end() const noexcept { return {this, size()}; }

    // The text: every line followed by CR LF.
    const std::string& texto() const noexcept { return texto_; }
    // The text handed over whole (no copy); the list is left empty.
    std::string tiraTexto() noexcept {
        std::string t = std::move(texto_);
        clear();
        return t;
    }

    void clear() noexcept {
        texto_.clear();
        inicios_.clear();
    }
    // Room for `linhas` more lines of `letras` characters in all.
    void reserve(std::size_t linhas, std::size_t letras = 0);

    void push_back(std::string_view linha) {
        inicios_.push_back(texto_.size());
        texto_.append(linha).append(kQuebra);
    }
    // Appends the line NAME=value, sized once and copied in place.
    void acrescentaCampo(std::string_view nome, std::string_view valor) {
        const std::size_t inicio = texto_.size();
        texto_.resize(inicio + nome.size() + 1 + valor.size() + kQuebra.size());
        char* p = texto_.data() + inicio;
        core::copyBytes(p, nome.data(), nome.size());
        p += nome.size();
        *p++ = '=';
        core::copyBytes(p, valor.data(), valor.size());
        p += valor.size();
        std::memcpy(p, kQuebra.data(), kQuebra.size());
        inicios_.push_back(inicio);
    }
    // Appends a line made in place: `faz(texto)` appends the line's
    // characters to the text. A line whose making throws is not kept.
    template <class Faz>
    void acrescentaLinha(Faz&& faz) {
        const std::size_t inicio = texto_.size();
        try {
            faz(texto_);
        } catch (...) {
            texto_.resize(inicio);
            throw;
        }
        texto_.append(kQuebra);
        inicios_.push_back(inicio);
    }
    // Appends every line of `outras`.
    void acrescenta(const LinhasTX2& outras);
    // Inserts the lines of [primeira, ultima) before `pos`.
    template <class It>
    void insert(const_iterator pos, It primeira, It ultima) {
        LinhasTX2 novas;
        for (; primeira != ultima; ++primeira) novas.push_back(std::string_view(*primeira));
        insereEm(pos.indice(), novas);
    }
    // Removes the lines of [primeira, ultima) for which `apaga(linha)` holds;
    // the lines kept keep their order.
    template <class Pred>
    void apagaSe(const_iterator primeira, const_iterator ultima, Pred apaga) {
        std::vector<bool> sai(size(), false);
        bool alguma = false;
        for (std::size_t i = primeira.indice(); i < ultima.indice(); ++i)
            if (apaga((*this)[i])) alguma = sai[i] = true;
        if (alguma) remove(sai);
    }

    friend bool operator==(const LinhasTX2& a, const LinhasTX2& b) {
        return a.texto_ == b.texto_ && a.inicios_ == b.inicios_;
    }

private:
    static constexpr std::string_view kQuebra = "\r\n";
    void insereEm(std::size_t indice, const LinhasTX2& novas);
    void remove(const std::vector<bool>& sai);

    std::string texto_;
    std::vector<std::size_t> inicios_;
};

} // namespace ClienteEDoc
