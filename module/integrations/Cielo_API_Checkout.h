#pragma once
// TCieloCheckout: the card payment links of sales orders. Eight operations
// on one order: create, update, query and delete its payment link, query the
// payment by link id or by the checkout's order number, capture and cancel.
// Each one reads the order, checks it, sends one request through a checkout
// connection of its own (TVortalixCheckoutConn, bearer token renewed first
// when it has lapsed) and records the answer on the order (VELTA_VEN.PEDIDO)
// and in VELTA_VEN.HISTORICO_TRANSACAO_CARTAO.
//
// Every operation answers "OK" or the message of what went wrong; none
// raises. An operation whose registry resource is not enabled sends nothing,
// records nothing and answers "OK".
#include <string>

#include <nlohmann/json.hpp>

class TVortalixCheckoutConn;

namespace db {
class Database;
}

class TCieloCheckout {
public:
    std::string CriarLinkPagamento(const std::string& AIdPedido, std::string& AJsonRetorno);
    std::string AtualizarLinkPagamento(const std::string& AIdPedido, std::string& AJsonRetorno);
    std::string ConsultarLinkPagamento(const std::string& AIdPedido, std::string& AJsonRetorno);
    std::string ExcluirLinkPagamento(const std::string& AIdPedido, std::string& AJsonRetorno);
    std::string ConsultarPagamentoIDLink(const std::string& AIdPedido, std::string& AJsonRetorno);
    std::string ConsultarPagamentoCheckoutOrderNumber(const std::string& AIdPedido, std::string& AJsonRetorno);
    std::string CapturarTransacao(const std::string& AIdPedido, std::string& AJsonRetorno);
    std::string CancelarTransacao(const std::string& AIdPedido, std::string& AJsonRetorno);

    // The code of a payment status word (its letters a to z upper-cased):
    // 1 pending, 2 paid, 3 denied, 4 expired, 5 cancelled, 6 not finished,
    // 7 authorised, 8 charge-back, 0 anything else.
    static int CodigoStatusPagamento(const std::string& AStatus);

    // The text of the first member named `value` (names compared trimmed and
    // without regard to case) in the JSON text: each object's members in
    // order, descending into member objects and the first element of member
    // arrays. The text is read as ASCII (other characters become "?"); empty
    // when there is no such member or the text is not a JSON object.
    static std::string getCamposJsonString(const std::string& json, const std::string& value);

    // The order's amounts and texts as the requests and writers use them.
    struct TPedido {
        std::string NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, ID_LINK, ORDER_NUMBER_LINK, SITUACAO, CARTAO_SITUACAO;
        double PREC_ACRESC_PRE_AUTORIZADO = 0;
        int TIPO_INTEGRACAO_API = 0;
        std::string ID_INTEGRACAO_API, ID_AUTO_TEXTO_INTEGRACAO;
        std::string VALOR_ENVIADO, VALOR_TOTAL_NOTA, VALOR_TOTAL; // amounts in cents
        std::string PESO;                                       // grams
        std::string DESCRICAO_PRODUTOS;
    };
    // Reads the order on the connection; false when there is none.
    static bool LePedido(db::Database& conexao, long long pedido, TPedido& p);
    // The amount's text in cents (2 decimals, separators removed).
    static std::string TextoCentavos(double valor, int casas = 2);

private:
    enum class Tipo { Criar, Atualizar, ConsultarLink, Excluir, PagamentoIDLink, PagamentoOrderNumber, Capturar, Cancelar };
    std::string Executa(Tipo tipo, const std::string& AIdPedido, std::string& AJsonRetorno);

    std::string ValidarToken(TVortalixCheckoutConn& conn, const std::string& idApi, const std::string& AIdPedido);
    std::string GerarToken(const std::string& idApi, const std::string& AIdPedido, std::string& token,
                           double& validade);
    bool PreAutorizacaoVigente(db::Database& conexao, const std::string& AIdPedido);

    void GravarRetornoLink(db::Database& conexao, const TPedido& p, char operacao, const std::string& AJsonRetorno);
    void GravarRetornoTransacao(db::Database& conexao, const TPedido& p, bool captura,
                                const std::string& AJsonRetorno);
    void GravarRetornoPagamentoOrderNumber(db::Database& conexao, const TPedido& p, const std::string& AJsonRetorno);
    void GravarRetornoPagamentoIDLink(db::Database& conexao, const TPedido& p, const std::string& AJsonRetorno);
};
