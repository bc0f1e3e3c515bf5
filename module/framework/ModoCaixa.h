#pragma once
// The case modes of a search, in the order of the search panel's radio buttons.

namespace pesquisa {

enum class ModoCaixa { Maiusculas = 0, Minusculas = 1, Identico = 2 };

} // namespace pesquisa
