// The fixture's bank movements, invoice payments and electronic-payment returns.
#include "core/datetime.h"
#include "suitedb/testing/fixture.h"

namespace suitedb::testing {

namespace {
using core::Variant;
// Adds the rows that surround a payable title: bank movements, payments of an invoice and answers
// to electronic payments. Each method inserts through the caller's session and returns the new
// row's key, so a test can refer to it later. Dates pass through this helper so that they are
// bound as date values.
Variant data(core::DateTime d) { return Variant::dateTime(d); }
} // namespace

// The account has the fixed key 1 and is looked up in the database, so it is made again if a
// rollback removed it. Once made it keeps its first company, even when later movements come after
// a newer company.
long long Fixture::movimentoBancario(const std::string& documento, double valor, core::DateTime dia, bool conciliado) {
    const int empresa = ultimaEmpresa_ ? ultimaEmpresa_ : this->empresa();
    if (s_.selectValue("SELECT COUNT(*) FROM VELTA_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = 1").toInt() == 0) {
        // Bank, agency, account: each row names the key of the one before it.
        banco({.codigo = 341});
        s_.execute("INSERT INTO VELTA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, NOME) "
                   "VALUES (1, 341, '1234', 'AGENCIA CENTRO')");
        s_.execute("INSERT INTO VELTA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, CODIGO_EMPRESA, "
                   "NUMERO_CONTA, NOME_CONTA_CORRENTE) VALUES (1, 1, :1, '56789', 'CONTA MOVIMENTO')",
                   {Variant(empresa)});
    }
    const long long id = s_.nextVal("VELTA_FIN.SQ_MOVIMENTO_BANCARIO");
    s_.execute("INSERT INTO VELTA_FIN.MOVIMENTO_BANCARIO (SEQUENCIAL_MOVIMENTO_BANCARIO, SEQUENCIAL_CONTA_CORRENTE, "
               "CODIGO_ESPECIE_MOVIMENTO, DOCUMENTO, DATA, VALOR, SITUACAO) VALUES (:1, 1, 3, :2, :3, :4, :5)",
               {Variant(id), Variant(documento), data(dia), Variant(valor), Variant(conciliado ? "C" : "A")});
    return id;
}

long long Fixture::pagamentoFatura(long long titulo, PagamentoFatura p) {
    // The time of day is dropped, whether the date is given or taken from the server.
    const core::DateTime dia = p.data ? core::dateOf(p.data) : core::dateOf(s_.serverNow());
    if (p.workflow) {
        // An empty table gives key 1; with 7 as the highest key, the next is 8.
        const long long id = s_.selectValue("SELECT NVL(MAX(ID_PAGAMENTO_FATURA_WF), 0) + 1 FROM VELTA_GER.PAGAMENTO_FATURA_WF")
                                 .toInt64();
        s_.execute("INSERT INTO VELTA_GER.PAGAMENTO_FATURA_WF (ID_PAGAMENTO_FATURA_WF, SEQUENCIAL_TITULO_PAGAR, DATA, "
                   "VALOR_BRUTO, VALOR_LIQUIDO, SITUACAO, USUARIO, DATA_CRIACAO) VALUES (:1, :2, :3, :4, :4, 'P', :5, :6)",
                   {Variant(id), Variant(titulo), data(dia), Variant(p.valor), Variant(s_.state().user),
                    data(s_.serverNow())});
        // Leaving here means a waiting payment never writes a return, even when notaSaidaDevolucao
        // is set.
        return id;
    }
    // Stays Null unless a return pays, and is bound that way below.
    Variant devolucao;
    if (p.notaSaidaDevolucao) {
        const long long nd =
            s_.selectValue("SELECT NVL(MAX(ID_NOTA_DEVOLUCAO), 0) + 1 FROM VELTA_MAT.NOTA_DEVOLUCAO").toInt64();
        // A new return is made at each call: two payments naming outgoing invoice 5001 give two
        // rows.
        s_.execute("INSERT INTO VELTA_MAT.NOTA_DEVOLUCAO (ID_NOTA_DEVOLUCAO, NUMERO_NOTA_SAIDA) VALUES (:1, :2)",
                   {Variant(nd), Variant(p.notaSaidaDevolucao)});
        s_.execute("INSERT INTO VELTA_MAT.NOTA_DEVOLUCAO_ABATIMENTO (ID_NOTA_DEVOLUCAO, SEQUENCIAL_TITULO_PAGAR, VALOR) "
                   "VALUES (:1, :2, :3)",
                   {Variant(nd), Variant(titulo), Variant(p.valor)});
        devolucao = Variant(nd);
    }
    const long long id = s_.selectValue("SELECT NVL(MAX(ID_PAGAMENTO_FATURA), 0) + 1 FROM VELTA_FIN.PAGAMENTO_FATURA")
                             .toInt64();
    // The single value fills both gross and net. With valor 80 and a return, the settlement type
    // is 2 and the return's abatement is also 80; without one the type is 1.
    s_.execute("INSERT INTO VELTA_FIN.PAGAMENTO_FATURA (ID_PAGAMENTO_FATURA, SEQUENCIAL_TITULO_PAGAR, CODIGO_TIPO_BAIXA, "
               "DATA, VALOR_BRUTO, VALOR_LIQUIDO, ID_NOTA_DEVOLUCAO, USUARIO, DATA_CRIACAO) "
               "VALUES (:1, :2, :3, :4, :5, :5, :6, :7, :8)",
               {Variant(id), Variant(titulo), Variant(p.notaSaidaDevolucao ? 2 : 1), data(dia), Variant(p.valor),
                devolucao, Variant(s_.state().user), data(s_.serverNow())});
    return id;
}

long long Fixture::retornoPagamentoEletronico(long long titulo, long long modalidade, const std::string& retorno) {
    const long long id = s_.nextVal("VELTA_FIN.SQ_ITEM_PAGAMENTO_ELETRONICO");
    s_.execute("INSERT INTO VELTA_FIN.ITEM_PAGAMENTO_ELETRONICO (ID_ITEM_PAGAMENTO_ELETRONICO, SEQUENCIAL_TITULO_PAGAR, "
               "ID_TITULO_PAGAR_MODALIDADE, RETORNO) VALUES (:1, :2, :3, :4)",
               {Variant(id), Variant(titulo), Variant(modalidade), Variant(retorno)});
    return id;
}

} // namespace suitedb::testing
