#pragma once
// What the tests of the list reports check of a printed row: the values of
// one line that share some width (a value running into its neighbour).
#include <string>
#include <vector>

#include "report/document.h"

namespace EDocTeste {

// "a / b" for every two items on one baseline whose frames overlap; empty when none do.
inline std::string colunasSobrepostas(const std::vector<const report::PageItem*>& itens) {
    std::string r;
    for (std::size_t i = 0; i < itens.size(); ++i)
        for (std::size_t j = i + 1; j < itens.size(); ++j)
            if (itens[i]->rect.top == itens[j]->rect.top && itens[i]->rect.right() > itens[j]->rect.left &&
                itens[j]->rect.right() > itens[i]->rect.left)
                r += (r.empty() ? "" : "; ") + itens[i]->text() + " / " + itens[j]->text();
    return r;
}

} // namespace EDocTeste
