/*
 * Keeps a growing text and a list of line starts in step while lines are appended, inserted or
 * removed. A line's end isn't stored: it is worked out from the next start, or from the end of the
 * text for the last line. An edit must therefore leave the starts ascending and each line followed
 * by its break.
 */
#include "edoc/gateway/U_LinhasTX2.h"

#include <algorithm>

namespace ClienteEDoc {

LinhasTX2::LinhasTX2(std::initializer_list<std::string_view> linhas) {
    std::size_t letras = 0;
    for (const std::string_view l : linhas) letras += l.size() + kQuebra.size();
    reserve(linhas.size(), letras);
    for (const std::string_view l : linhas) push_back(l);
}

LinhasTX2::LinhasTX2(const std::vector<std::string>& linhas) {
    std::size_t letras = 0;
    for (const std::string& l : linhas) letras += l.size() + kQuebra.size();
    reserve(linhas.size(), letras);
    for (const std::string& l : linhas) push_back(l);
}

LinhasTX2::operator std::vector<std::string>() const {
    std::vector<std::string> v;
    v.reserve(size());
    for (const std::string_view l : *this) v.emplace_back(l);
    return v;
}

void LinhasTX2::reserve(std::size_t linhas, std::size_t letras) {
    inicios_.reserve(inicios_.size() + linhas);
    if (letras > 0) texto_.reserve(texto_.size() + letras);
}

void LinhasTX2::acrescenta(const LinhasTX2& outras) {
    // Appending a list to itself goes through a copy, since the loop below would otherwise walk
    // the same vector it is growing.
    if (&outras == this) {
        const LinhasTX2 copia = outras;
        acrescenta(copia);
        return;
    }
    const std::size_t base = texto_.size();
    // The room grows as push_back grows it: a batch that takes note after
    // note copies its starts a few times, not once a note.
    const std::size_t precisa = inicios_.size() + outras.inicios_.size();
    if (precisa > inicios_.capacity()) inicios_.reserve(std::max(precisa, 2 * inicios_.capacity()));
    for (const std::size_t i : outras.inicios_) inicios_.push_back(base + i);
    texto_.append(outras.texto_);
}

void LinhasTX2::insereEm(std::size_t indice, const LinhasTX2& novas) {
    if (indice >= size()) {
        acrescenta(novas);
        return;
    }
    // With starts 0 and 4, inserting a 3-character text at index 1 moves the old start 4 to 7 and
    // adds the new start 4, giving 0, 4, 7.
    const std::size_t onde = inicios_[indice];
    const std::size_t letras = novas.texto_.size();
    texto_.insert(onde, novas.texto_);
    for (std::size_t i = indice; i < inicios_.size(); ++i) inicios_[i] += letras;
    std::vector<std::size_t> deslocados;
    deslocados.reserve(novas.inicios_.size());
    for (const std::size_t i : novas.inicios_) deslocados.push_back(onde + i);
    inicios_.insert(inicios_.begin() + static_cast<std::ptrdiff_t>(indice), deslocados.begin(), deslocados.end());
}

// `sai` needs one flag per line, as apagaSe builds it. Starts are taken from the new text, so they
// close up over the lines left out.
void LinhasTX2::remove(const std::vector<bool>& sai) {
    std::string texto;
    std::vector<std::size_t> inicios;
    texto.reserve(texto_.size());
    inicios.reserve(inicios_.size());
    for (std::size_t i = 0; i < size(); ++i) {
        if (sai[i]) continue;
        inicios.push_back(texto.size());
        texto.append((*this)[i]).append(kQuebra);
    }
    texto_ = std::move(texto);
    inicios_ = std::move(inicios);
}

} // namespace ClienteEDoc
