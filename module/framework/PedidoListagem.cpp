/*
 * Keeps one shared print hook, constructed on first use, and throws when a listing runs before it
 * is set.
 */
#include "PedidoListagem.h"

#include "core/errors.h"

ImprimeListagemFn& ImpressaoListagem() {
    static ImprimeListagemFn impressao;
    return impressao;
}

void ExecutaListagem(const PedidoListagem& pedido) {
    auto& impressao = ImpressaoListagem();
    if (!impressao) throw core::Exception("A listagem não está disponível nesta instalação.");
    impressao(pedido);
}
