#pragma once
// The database packages, procedures and functions of the stand-in, as C++
// routines registered on a session.
#include "db/sqlite/session.h"

namespace suitedb::packages {

// VELTA.PKG_VELTA, VELTA.SET_NLS_PARAMETERS, VELTA.PERMISSAO_EMPRESA, VELTA.SO_NUMERO.
void registerVelta(db::sqlite::Session& s);
// VELTA.PKG_ERRO.
void registerErro(db::sqlite::Session& s);
// VELTA.PKG_RPL.
void registerRpl(db::sqlite::Session& s);
// VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.
void registerInconsistenciaContabil(db::sqlite::Session& s);
// VELTA_FIN.PKG_TITULO_PAGAR.
void registerTituloPagar(db::sqlite::Session& s);
// Incoming invoices: VELTA_NFE.DESCRICAO_SITUACAO and its kin, VELTA_MAT.ATUALIZA_NOTA_ENTRADA,
// VELTA_MAT.PKG_TRIBUTACAO_ENTRADA.
void registerNotaEntrada(db::sqlite::Session& s);
// Incoming-invoice items: unit conversions, DIFAL functions, VELTA.VERIFICA_BLOQUEIO,
// VELTA_MAT.PKG_ITEM_ENTRADA, VELTA_MAT.PKG_LOTE_VALIDADE.
void registerItemEntrada(db::sqlite::Session& s);
// VELTA_PDV.DATAVIGENCIANOTATECNICA, DESCRICAO_SITUACAO, SO_NUMERO.
void registerPdv(db::sqlite::Session& s);
// Accounts payable: the value and text functions of payable titles and their kin (contas_pagar.h).
void registerContasPagar(db::sqlite::Session& s);

// VELTA_NFE.PKG_NOTA_FISCAL: carrier rule, emission form, denial.
void registerNotaFiscal(db::sqlite::Session& s);
// Receivables: their updated value, nosso número, installment and the slip texts (titulo_receber.h).
void registerTituloReceber(db::sqlite::Session& s);
// VELTA_VEN.PKG_PEDIDO: the card pre-authorisation value and the payment-link notification.
void registerPedido(db::sqlite::Session& s);
// VELTA_VEN.PKG_ITEM_PEDIDO_LOTE: shipped quantities of order items, consistency rows of boxes.
void registerItemPedidoLote(db::sqlite::Session& s);
// VELTA_FIS.PKG_CTE: the CT-e state's description and the database cancellation of a CT-e.
void registerCTe(db::sqlite::Session& s);
// VELTA_VEN.PKG_NOTA_SAIDA: the billing undo of a shipping list's order.
void registerNotaSaida(db::sqlite::Session& s);
// VELTA_VEN.PKG_SUPPLIER_PAY: stand-ins of the financing service's procedures.
void registerSupplierPay(db::sqlite::Session& s);
inline void registerAll(db::sqlite::Session& s) {
    registerVelta(s);
    registerErro(s);
    registerRpl(s);
    registerInconsistenciaContabil(s);
    registerTituloPagar(s);
    registerNotaEntrada(s);
    registerItemEntrada(s);
    registerPdv(s);
    registerContasPagar(s);
    registerNotaFiscal(s);
    registerTituloReceber(s);
    registerPedido(s);
    registerItemPedidoLote(s);
    registerCTe(s);
    registerNotaSaida(s);
    registerSupplierPay(s);
}

} // namespace suitedb::packages
