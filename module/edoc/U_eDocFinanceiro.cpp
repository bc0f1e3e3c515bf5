/*
 * Runs the Supplier Pay and card steps over the notes selected under key 1 of VELTA.CLAUSULA_IN,
 * and cancels the billing of one given note. Each step opens a query below, calls a package
 * procedure or the checkout client per row, and writes to the screen's log. The steps meet in
 * NOTA_FISCAL.SITUACAO: billing, cancellation and both card steps set 'P' on failure, and the card
 * query takes only 'A'. So the payment check has to run before the capture for its refusals to
 * count.
 */
#include "edoc/U_eDocFinanceiro.h"

#include <optional>
#include <string>

#include "core/errors.h"
#include "core/format.h"
#include "core/round.h"
#include "db/database.h"
#include "db/transaction.h"
#include "edoc/U_eDoc.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "integrations/IntegracoesLogistica.h"
#include "routines/Funcoes.h"

namespace EDocFinanceiro {

namespace {

// With FILTRAR_AUTORIZADA 0 the situation is ignored. With 1 a note needs 'A', except that form 5
// also passes at 'P' when the client's analysis type has SUPPLIER_ENVIO_NFE_FSDA = 1; with that
// flag 0 or null, the same note is left out. NVL keeps notes whose form is null, since NULL <> 5
// is not true in SQL.
constexpr const char* kSupplierPayClientes =
    "SELECT DISTINCT NF.ID_NOTA_FISCAL, NF.ESPECIE || ' ' || NF.NUMERO_DOCUMENTO DOCUMENTO "
    "  FROM VELTA_NFE.NOTA_FISCAL NF "
    "  JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NF.SEQUENCIAL_PEDIDO "
    "  JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE "
    "  JOIN VELTA_FIN.TIPO_ANALISE_CREDITO T ON T.ID_TIPO_ANALISE_CREDITO = C.ID_TIPO_ANALISE_CREDITO "
    " WHERE NF.ID_NOTA_FISCAL IN (SELECT I.NUMERO FROM VELTA.CLAUSULA_IN I WHERE I.CHAVE = 1) "
    "   AND NVL(NF.TIPO_DOCUMENTO, 1) = 1 AND C.FORMA_ANALISE_CREDITO = 2 "
    "   AND (:FILTRAR_AUTORIZADA = 0 "
    "        OR (NF.SITUACAO = 'A' AND NVL(NF.FORMA_EMISSAO, 1) <> 5) "
    "        OR (NF.FORMA_EMISSAO = 5 AND NVL(T.SUPPLIER_ENVIO_NFE_FSDA, 0) = 0 AND NF.SITUACAO = 'A') "
    "        OR (NF.FORMA_EMISSAO = 5 AND T.SUPPLIER_ENVIO_NFE_FSDA = 1 AND NF.SITUACAO IN ('P', 'A'))) "
    " ORDER BY NF.ID_NOTA_FISCAL";

// Gives a row only while there is something to cancel. Once SUPPLIER_PAY_DATA_CANCELADA is filled,
// a second call finds nothing.
constexpr const char* kSupplierNotaCancelamento =
    "SELECT NF.ID_NOTA_FISCAL FROM VELTA_NFE.NOTA_FISCAL NF "
    "  JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NF.SEQUENCIAL_PEDIDO "
    "  JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE "
    " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND P.SUPPLIER_CODIGO_TRANSACAO IS NOT NULL "
    "   AND NF.DATA_CANCELAMENTO IS NOT NULL AND NF.SUPPLIER_PAY_DATA_CANCELADA IS NULL "
    "   AND C.FORMA_ANALISE_CREDITO = 2";

// The order comes along because the checkout is asked by order, not by note.
constexpr const char* kVendasCartao =
    "SELECT DISTINCT NF.ID_NOTA_FISCAL, NF.ESPECIE || ' ' || NF.NUMERO_DOCUMENTO DOCUMENTO, P.SEQUENCIAL_PEDIDO, "
    "       EC.TIPO_INTEGRACAO_API, NF.VALOR_TOTAL "
    "  FROM VELTA_NFE.NOTA_FISCAL NF "
    "  JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NF.SEQUENCIAL_PEDIDO "
    "  JOIN VELTA_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA "
    " WHERE NF.ID_NOTA_FISCAL IN (SELECT I.NUMERO FROM VELTA.CLAUSULA_IN I WHERE I.CHAVE = 1) "
    "   AND NF.SITUACAO = 'A' AND EC.TIPO = 'CT' AND EC.TIPO_INTEGRACAO_API = 1 "
    " ORDER BY NF.ID_NOTA_FISCAL";

// The reader takes just the first row, so the descending id decides which transaction counts. The
// last DECODE value is the default: a status outside 1 to 7, null included, reads as 'Chargeback'.
constexpr const char* kHistoricoTransacaoCartao =
    "SELECT H.VIGENCIA_AUTORIZACAO, H.VALOR, H.STATUS, "
    "       DECODE(H.STATUS, 1, 'Pendente', 2, 'Pago', 3, 'Negado', 4, 'Expirado', 5, 'Cancelado', "
    "              6, 'Não Finalizado', 7, 'Autorizado', 'Chargeback') DESCRICAO_STATUS "
    "  FROM VELTA_VEN.HISTORICO_TRANSACAO_CARTAO H "
    " WHERE H.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND H.OPERACAO = 'F' "
    " ORDER BY H.ID_HISTORICO_TRANSACAO_CARTAO DESC";

// A negative filtrar means the SQL has no FILTRAR_AUTORIZADA parameter; otherwise it is bound
// before the open. The caller owns the returned query, already open on its first row.
std::unique_ptr<db::Query> selecao(const char* sql, int filtrar = -1) {
    auto q = framework::ConsultaModulo(sql);
    if (filtrar >= 0) q->paramByName("FILTRAR_AUTORIZADA").setAsInteger(filtrar);
    q->open();
    return q;
}

// The procedure name is concatenated because Oracle cannot bind an identifier, so nome must stay a
// literal from this code; the note id is bound.
void procedimento(const char* nome, double nota) {
    auto q = framework::ConsultaModulo(std::string("BEGIN VELTA_VEN.PKG_SUPPLIER_PAY.") + nome + "(:ID); END;");
    q->paramByName("ID").setAsFloat(nota);
    q->execSQL();
}

// The note back in processing, so that a later resolve runs the step again.
void processamento(double nota) {
    auto q = framework::ConsultaModulo(
        "UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'P', USUARIO_TRANSMISSAO = TRIM(USER) "
        " WHERE ID_NOTA_FISCAL = :ID");
    q->paramByName("ID").setAsFloat(nota);
    q->execSQL();
}

std::string traduz(const std::exception& e) { return Funcoes::TraduzMensagemErro(e.what()); }

// Expiry is judged by the database clock, so a wrong workstation clock does not change the
// verdict.
core::DateTime dataServidor() {
    auto q = framework::ConsultaModulo("SELECT SYSDATE FROM DUAL");
    q->open();
    return q->field(0).asDateTime();
}

// The order number of a row that must carry it, as the log writes it.
std::string pedidoTexto(const db::Query& q) {
    return core::floatToStr(campos::numero(q.fieldByName("SEQUENCIAL_PEDIDO")));
}

} // namespace

void validarPreAutorizacaoSupplierPay(TF_eDoc& tela) {
    auto q = selecao(kSupplierPayClientes, 0);
    for (; !q->eof(); q->next()) {
        tela.exibirLog("Supplier Pay - Validando Pré-Autorizações..." + q->fieldByName("DOCUMENTO").asString(),
                       ui::clBlack);
        try {
            procedimento("REVALIDARPREAUTORIZACAO", q->fieldByName("ID_NOTA_FISCAL").asFloat());
        } catch (const std::exception& e) {
            // Leaves the loop: the notes after the refused one are not validated, and none is put
            // back in processing.
            throw core::Exception(traduz(e));
        }
        tela.exibirLog("", ui::clGreen);
        tela.exibirLog("Supplier Pay - Pré-Autorizações - Ok", ui::clGreen);
    }
}

void enviarFaturamentoSupplierPay(TF_eDoc& tela) {
    auto q = selecao(kSupplierPayClientes, 1);
    for (; !q->eof(); q->next()) {
        const double nota = q->fieldByName("ID_NOTA_FISCAL").asFloat();
        tela.exibirLog("Supplier Pay - Enviando Faturamento ..." + q->fieldByName("DOCUMENTO").asString(), ui::clBlack);
        try {
            procedimento("ENVIARFATURAMENTO", nota);
            tela.exibirLog("Supplier Pay - Faturamento OK", ui::clGreen);
        } catch (const std::exception& e) {
            // At 'P' the note also drops out of the slip request, which uses the same filter,
            // unless it is form 5 with the analysis type's flag on.
            processamento(nota);
            tela.exibirLog(traduz(e), ui::clRed);
        }
    }
}

void solicitarBoletosSupplierPay(TF_eDoc& tela) {
    auto q = selecao(kSupplierPayClientes, 1);
    for (; !q->eof(); q->next()) {
        tela.exibirLog("Supplier Pay - Solicitando Boletos ..." + q->fieldByName("DOCUMENTO").asString(), ui::clBlack);
        try {
            procedimento("SOLICITARBOLETOS", q->fieldByName("ID_NOTA_FISCAL").asFloat());
            tela.exibirLog("Supplier Pay - Boletos Ok", ui::clGreen);
        } catch (const std::exception& e) {
            // SITUACAO is left alone, so a card note whose slips are refused can still be
            // captured.
            tela.exibirLog(traduz(e), ui::clRed);
        }
    }
}

void cancelarFaturamentoSupplierPay(TF_eDoc& tela, double id_nota) {
    auto q = framework::ConsultaModulo(kSupplierNotaCancelamento);
    q->paramByName("ID_NOTA_FISCAL").setAsFloat(id_nota);
    q->open();
    if (q->isEmpty()) return;
    tela.exibirLog("Supplier Pay - Solicitando Cancelamento ...", ui::clBlack);
    db::Database* conexao = db::Database::find(framework::kConexaoModulo);
    try {
        // The caller's transaction is joined (and stays the caller's); else one of its own.
        std::optional<db::Transaction> transacao;
        if (conexao) transacao.emplace(*conexao);
        procedimento("CANCELARFATURAMENTO", id_nota);
        // Committed before the green line, so a failing commit is reported as a failure and not
        // after an Ok.
        if (transacao) transacao->commit();
        tela.exibirLog("Supplier Pay - Cancelamento Ok", ui::clGreen);
    } catch (const std::exception& e) {
        // transacao lives inside the try block, so it is already destroyed when this handler runs.
        // Declared outside, it would still be open around this update.
        processamento(id_nota);
        throw core::Exception(traduz(e));
    }
}

void consultarPagamentosCartao(TF_eDoc& tela) {
    auto q = selecao(kVendasCartao);
    // Leaves before NovoCheckout, so a selection without card sales needs no checkout client.
    if (q->isEmpty()) return;
    auto checkout = logistica::NovoCheckout();
    for (; !q->eof(); q->next()) {
        const double nota = q->fieldByName("ID_NOTA_FISCAL").asFloat();
        const std::string pedido = pedidoTexto(*q);
        try {
            tela.exibirLog("Integração Vendas Cartão - Consultando Pagamento ..." + q->fieldByName("DOCUMENTO").asString(),
                           ui::clBlack);
            std::string json;
            const std::string r = checkout->ConsultarPagamentoCheckoutOrderNumber(pedido, json);
            // A refusal comes back as text; throwing it gives it the same path as an exception,
            // with the note set to 'P' and a red line.
            if (r != "OK") throw core::Exception(r);
            auto h = framework::ConsultaModulo(kHistoricoTransacaoCartao);
            h->paramByName("SEQUENCIAL_PEDIDO").setAsFloat(q->fieldByName("SEQUENCIAL_PEDIDO").asFloat());
            h->open();
            const db::Field& vigencia = h->fieldByName("VIGENCIA_AUTORIZACAO");
            const int status = campos::inteiro(h->fieldByName("STATUS"));
            const double valor = campos::numero(h->fieldByName("VALOR"));
            const double total = q->fieldByName("VALOR_TOTAL").asFloat();
            // Expiry is tested first, so it is reported whatever the status; a null date does not
            // expire.
            if (!h->isEmpty() && !vigencia.isNull() && dataServidor() > vigencia.asDateTime()) {
                processamento(nota);
                tela.exibirLog("A Pré Autorização do Cartão de Crédito do Pedido " + pedido + " expirou!", ui::clRed);
            } else if (status != 2 && status != 7) {
                // Only 2 (Pago) and 7 (Autorizado) let the note go on to the value test.
                processamento(nota);
                const std::string descricao = h->isEmpty() ? "Chargeback" : h->fieldByName("DESCRICAO_STATUS").asString();
                tela.exibirLog("A Pré Autorização do Cartão de Crédito do Pedido " + pedido + " está com status (" +
                                   descricao + ")",
                               ui::clRed);
            } else if (core::roundTo(total, 2) > core::roundTo(valor, 2)) {
                // Both values are compared in cents, so floating-point noise cannot refuse an
                // equal one: a note of 100.00 passes against 100.00 or 150.00 and fails against
                // 99.99.
                processamento(nota);
                tela.exibirLog("O Valor da Nota Fiscal (" + core::formatFloat("#,##0.00", total) +
                                   ") ultrapassa o valor Pré Autorizado no Cartão de Crédito (" +
                                   core::formatFloat("#,##0.00", valor) + ")",
                               ui::clRed);
            }
        } catch (const std::exception& e) {
            processamento(nota);
            tela.exibirLog(traduz(e), ui::clRed);
        }
    }
}

// Selects afresh, so a note the payment check set to 'P' is not captured. One refused capture does
// not stop the others.
void capturarTransacoesCartao(TF_eDoc& tela) {
    auto q = selecao(kVendasCartao);
    if (q->isEmpty()) return;
    auto checkout = logistica::NovoCheckout();
    for (; !q->eof(); q->next()) {
        const double nota = q->fieldByName("ID_NOTA_FISCAL").asFloat();
        try {
            tela.exibirLog("Integração Vendas Cartão - Atualizando valor da transação ..." +
                               q->fieldByName("DOCUMENTO").asString(),
                           ui::clBlack);
            std::string json;
            const std::string r = checkout->CapturarTransacao(pedidoTexto(*q), json);
            if (r != "OK") throw core::Exception(r);
            tela.exibirLog("Integração Vendas Cartão - Transação OK", ui::clGreen);
        } catch (const std::exception& e) {
            processamento(nota);
            tela.exibirLog(traduz(e), ui::clRed);
        }
    }
}

} // namespace EDocFinanceiro
