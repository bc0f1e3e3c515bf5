// The fixture's payable titles and banks.
#include "core/datetime.h"
#include "suitedb/testing/fixture.h"

namespace suitedb::testing {

namespace {

using core::Variant;

Variant texto(const std::string& s) { return s.empty() ? Variant() : Variant(s); }
Variant data(core::DateTime d) { return Variant::dateTime(d); }
// Turns a missing date into null, so a title without due date or discount date has an empty column
// instead of a zero date.
Variant opcional(const std::optional<core::DateTime>& d) { return d ? data(*d) : Variant(); }

} // namespace

// Writes an unpaid, unapproved title. Zero in a key field of t means "not given": company and
// supplier then fall back to the last one the fixture remembers, and if there is none a new one is
// created. The calls need this-> because the local variables hide the methods of the same name.
long long Fixture::titulo(TituloPagar t) {
    const int empresa = t.empresa ? t.empresa : (ultimaEmpresa_ ? ultimaEmpresa_ : this->empresa());
    const long long fornecedor = t.fornecedor ? t.fornecedor : (ultimoFornecedor_ ? ultimoFornecedor_ : this->fornecedor());
    const long long chave = s_.nextVal("VELTA_FIN.SQ_TITULO_PAGAR");
    const core::DateTime emissao = t.emissao ? core::dateOf(t.emissao) : core::dateOf(s_.serverNow());
    std::optional<core::DateTime> vencimento;
    // semVencimento wins over a given date. With neither, the title falls due 30 days after issue:
    // issued on 10 March 2026, it is due on 9 April.
    if (!t.semVencimento) vencimento = t.vencimento ? core::dateOf(*t.vencimento) : emissao + 30;
    // Repeated placeholders share one value: :2 fills both company columns and :8 both due dates.
    // The literals for the amount paid and the approval are the starting state that later payments
    // and approvals move on from.
    s_.execute("INSERT INTO VELTA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, "
               "CODIGO_FORNECEDOR, NUMERO_TITULO, NUMERO_TITULO_BANCO, SEQUENCIAL_ESPECIE_TITULO, SEQUENCIAL_NOTA_ENTRADA, "
               "DATA_EMISSAO, DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, CODIGO_INDICE, VALOR, VALOR_PAGO, ORIGEM, "
               "SITUACAO_APROVACAO, MULTA, MORA_DIARIA, VALOR_JUROS, DESCONTO, TIPO_DESCONTO, DATA_DESCONTO, "
               "DESCONTO_DIARIO, ABATIMENTO, TAXA_BOLETO, DESPESAS, JUROS_MULTA, JUROS_MORA, MODALIDADE_PAGAMENTO, "
               "USUARIO_CRIACAO, DATA_CRIACAO) VALUES (:1, :2, :2, :3, :4, '.', :5, :6, :7, :8, :8, :9, :10, 0, :11, 'N', "
               ":12, :13, :14, :15, :16, :17, :18, :19, :20, 0, 0, 0, '00', :21, :22)",
               {Variant(chave), Variant(empresa), Variant(fornecedor),
                t.numero.empty() ? Variant("TP-" + std::to_string(chave)) : Variant(t.numero), Variant(t.especie),
                t.nota ? Variant(t.nota) : Variant(), data(emissao), opcional(vencimento), Variant(t.indice),
                Variant(t.valor), Variant(t.origem), Variant(t.multa), Variant(t.moraDiaria), Variant(t.valorJuros),
                Variant(t.desconto), Variant(t.tipoDesconto), opcional(t.dataDesconto), Variant(t.descontoDiario),
                Variant(t.abatimento), Variant(t.taxaBoleto), Variant(s_.state().user), data(s_.serverNow())});
    return chave;
}

// Inserts the payment but leaves the title's row alone; the amount paid and the settlement date
// that tests read there are kept by the database.
long long Fixture::pagamento(long long titulo, Pagamento p) {
    const long long id = s_.nextVal("VELTA_FIN.SQ_PAGAMENTO_TITULO");
    const core::DateTime dia = p.data ? core::dateOf(p.data) : core::dateOf(s_.serverNow());
    Variant movimento;
    // A bank movement exists only for a payment with a document. It has to be created before the
    // payment, whose row stores its key; otherwise that column stays null.
    if (!p.documento.empty()) movimento = Variant(movimentoBancario(p.documento, p.valor, dia, p.conciliado));
    // Gross and net share :6, so a fixture payment carries no difference between them.
    s_.execute("INSERT INTO VELTA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, "
               "ID_TITULO_PAGAR_MODALIDADE, CODIGO_TIPO_BAIXA, DATA, VALOR_BRUTO, VALOR_LIQUIDO, USUARIO, DATA_CRIACAO, "
               "MOEDA_PAGAMENTO, SEQUENCIAL_MOVIMENTO_BANCARIO) "
               "VALUES (:1, :2, :3, :4, :5, :6, :6, :7, :8, :9, :10)",
               {Variant(id), Variant(titulo), p.modalidade ? Variant(p.modalidade) : Variant(), Variant(p.tipoBaixa),
                data(dia), Variant(p.valor), Variant(s_.state().user), data(s_.serverNow()), Variant(p.moeda),
                movimento});
    return id;
}

// A reversal is a header with the date and user plus a line naming the payment and the amount
// taken back. The payment's own row is not changed.
long long Fixture::estorno(long long pagamento, double valor, core::DateTime quando) {
    const long long id = s_.nextVal("VELTA_FIN.SQ_ESTORNO_PAGAMENTO");
    s_.execute("INSERT INTO VELTA_FIN.ESTORNO_PAGAMENTO (ID_ESTORNO_PAGAMENTO, DATA, USUARIO) VALUES (:1, :2, :3)",
               {Variant(id), data(quando ? core::dateOf(quando) : core::dateOf(s_.serverNow())), Variant(s_.state().user)});
    s_.execute("INSERT INTO VELTA_FIN.ESTORNO_PAGAMENTO_TITULO (ID_ESTORNO_PAGAMENTO, ID_PAGAMENTO_TITULO, VALOR) "
               "VALUES (:1, :2, :3)",
               {Variant(id), Variant(pagamento), Variant(valor)});
    return id;
}

long long Fixture::modalidade(long long titulo, ModalidadeTitulo m) {
    const long long id = s_.nextVal("VELTA_FIN.SQ_TITULO_PAGAR_MODALIDADE");
    Variant valor = Variant(m.valor);
    // Zero stands for the whole title, whose value is read back from the table; a modality for
    // part of it must give its amount.
    if (m.valor == 0)
        valor = s_.selectValue("SELECT VALOR FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                               {Variant(titulo)});
    std::string descricao = m.descricao;
    if (descricao.empty()) {
        // MAX yields one row even when the bank has no such modality, so "not found" shows up as
        // null and leads to the fixed text.
        const Variant d = s_.selectValue("SELECT MAX(DESCRICAO) FROM VELTA_FIN.MODALIDADE_PAGAMENTO_BANCO "
                                         "WHERE CODIGO_BANCO = :1 AND MODALIDADE_PAGAMENTO = :2",
                                         {Variant(m.banco), Variant(m.modalidade)});
        descricao = d.isNull() ? "LIQUIDACAO DE TITULOS" : d.toString();
    }
    s_.execute("INSERT INTO VELTA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR, "
               "MODALIDADE_PAGAMENTO, DESCRICAO_MODALIDADE, CODIGO_BANCO_MODALIDADE, CODIGO_BANCO_FORNECEDOR, "
               "CODIGO_BARRA_BOLETO, TIPO_CHAVE, CHAVE_PIX, ID_TIPO_CODBAR, CODIGO_INDICE) "
               "VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10, :11, 1)",
               {Variant(id), Variant(titulo), valor, Variant(m.modalidade), Variant(descricao), Variant(m.banco),
                m.bancoFornecedor ? Variant(m.bancoFornecedor) : Variant(), texto(m.codigoBarra), texto(m.tipoChave),
                texto(m.chavePix), m.tipoCodBar ? Variant(m.tipoCodBar) : Variant()});
    return id;
}

// The complement is free text whose meaning depends on the type: an amount for one, a title number
// for another. Applying it to the title is left to the database.
long long Fixture::ocorrencia(long long titulo, long long tipo, const std::string& complemento) {
    const long long id = s_.nextVal("VELTA_FIN.SQ_HISTORICO_OCORRENCIA");
    s_.execute("INSERT INTO VELTA_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, ID_OCORRENCIA_PAGAR, "
               "SEQUENCIAL_TITULO_PAGAR, DATA, USUARIO, COMPLEMENTO, DATA_CRIACAO) VALUES (:1, :2, :3, :4, :5, :6, :7)",
               {Variant(id), Variant(tipo), Variant(titulo), data(core::dateOf(s_.serverNow())), Variant(s_.state().user),
                texto(complemento), data(s_.serverNow())});
    return id;
}

// Adds one approval step; the title's SITUACAO_APROVACAO is not written here but follows in the
// database.
void Fixture::aprovacao(long long titulo, const std::string& tipo) {
    s_.execute("INSERT INTO VELTA_FIN.TITULO_PAGAR_APROVACAO (ID_TITULO_PAGAR_APROVACAO, SEQUENCIAL_TITULO_PAGAR, TIPO, "
               "USUARIO, DATA) VALUES (:1, :2, :3, :4, :5)",
               {Variant(s_.nextVal("VELTA_FIN.SQ_TITULO_PAGAR_APROVACAO")), Variant(titulo), Variant(tipo),
                Variant(s_.state().user), data(s_.serverNow())});
}

// Can be called repeatedly for one code. A bank that is already there keeps its row, so the name
// and layout of a later call are ignored.
int Fixture::banco(Banco b) {
    auto ja = s_.selectValue("SELECT COUNT(*) FROM VELTA_FIN.BANCO WHERE CODIGO_BANCO = :1", {Variant(b.codigo)});
    if (ja.toInt() > 0) return b.codigo;
    s_.execute("INSERT INTO VELTA_FIN.BANCO (CODIGO_BANCO, NOME, LEIAUTE_PAGFOR) VALUES (:1, :2, :3)",
               {Variant(b.codigo), b.nome.empty() ? Variant("BANCO " + std::to_string(b.codigo)) : Variant(b.nome),
                Variant(b.leiautePagfor)});
    return b.codigo;
}

long long Fixture::tipoCodBar(int banco, const std::string& descricao, bool padrao, const std::vector<CampoBoleto>& campos) {
    // The bank comes first because the type and its fields refer to it; this-> is needed as the
    // parameter hides the method.
    this->banco({.codigo = banco});
    const long long id = s_.nextVal("VELTA_FIN.SQ_TIPO_CODBAR");
    s_.execute("INSERT INTO VELTA_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO) "
               "VALUES (:1, :2, :3, :4)",
               {Variant(id), Variant(banco), Variant(descricao), Variant(padrao ? 1 : 0)});
    // A field without a description takes its column name as one, so the list never shows a blank
    // on that account.
    for (const auto& c : campos)
        s_.execute("INSERT INTO VELTA_FIN.CONFIG_BOLETO (SEQUENCIAL_CONFIG_BOLETO, ID_TIPO_CODBAR, CODIGO_BANCO, TIPO, ORDEM, "
                   "NOME_CAMPO, DESCRICAO, POSICAO, TAMANHO) VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9)",
                   {Variant(s_.nextVal("VELTA_FIN.SQ_CONFIG_BOLETO")), Variant(id), Variant(banco), Variant(c.tipo),
                    Variant(c.ordem), Variant(c.nomeCampo), Variant(c.descricao.empty() ? c.nomeCampo : c.descricao),
                    Variant(c.posicao), Variant(c.tamanho)});
    return id;
}

} // namespace suitedb::testing
