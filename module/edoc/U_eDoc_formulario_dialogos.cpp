// The dialogs the receipts and the pre-printed forms ask: which receipts to
// produce (and whether to preview them), and the number of the form in the
// printer. Each is made for one question, shown modally and released.
#include <memory>
#include <string>

#include "U_eDoc.h"
#include "edoc/operations/U_eDocDialogos.h"
#include "framework/CamposLinha.h"

namespace {

// Releases the dialog when the question ends, answered or failed.
template <class T>
struct Dialogo {
    T* d;
    ~Dialogo() { d->free(); }
};

} // namespace

void TF_eDoc::ligarDialogosImpressao() {
    dialogoComprovantes = [this](EscolhaComprovantes& escolha) {
        Dialogo<TF_eDoc_Impressao_Comprovantes> dialogo{new TF_eDoc_Impressao_Comprovantes(this)};
        if (dialogo.d->showModal() != ui::mrOk) return false;
        escolha.comprovanteEntrega = dialogo.d->cbxComprovanteEntrega->checked();
        escolha.relacaoCanhotos = dialogo.d->cbxRelacaoCanhotos->checked();
        escolha.vVisualiza = dialogo.d->vVisualiza;
        return true;
    };
    confirmarNumeroNota = [this](const std::string& numero) {
        Dialogo<TF_eDocValidaNumeroNota> dialogo{new TF_eDocValidaNumeroNota(this)};
        dialogo.d->v_numero_nota = campos::numero(core::Variant(numero));
        return dialogo.d->showModal() == ui::mrOk;
    };
}
