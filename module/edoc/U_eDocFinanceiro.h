#pragma once
// The financing and card steps of the electronic-document screen around an
// NF-e send and cancellation, over the selected notes (VELTA.CLAUSULA_IN key
// 1): the receivables-financing pre-authorisation, billing, slips and
// cancellation (VELTA_VEN.PKG_SUPPLIER_PAY), and the card payments' check and
// capture (the checkout client of one step).
class TF_eDoc;

namespace EDocFinanceiro {

// A failure stops the send before any note changes state (raised).
void validarPreAutorizacaoSupplierPay(TF_eDoc& tela);
// Per note; a failure puts the note back in processing and goes on.
void enviarFaturamentoSupplierPay(TF_eDoc& tela);
// Per note; a failure is a red line only.
void solicitarBoletosSupplierPay(TF_eDoc& tela);
// One note, in a transaction of its own; a failure puts the note back in
// processing and is raised to the cancellation.
void cancelarFaturamentoSupplierPay(TF_eDoc& tela, double id_nota);
void consultarPagamentosCartao(TF_eDoc& tela);
void capturarTransacoesCartao(TF_eDoc& tela);

} // namespace EDocFinanceiro
