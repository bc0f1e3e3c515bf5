// Demo incoming invoices: every status the list shows (and the ones it hides),
// purchases, customer returns, producer notes, freight, energy bills, services
// and complements, with items, tax lines, NF-e rows whose access keys agree
// with the invoice, correction letters and some change history. The values go
// through the same arithmetic as the database routines (tributacao.h).
#include <algorithm>
#include <cmath>
#include <map>

#include "core/round.h"
#include "core/utf.h"
#include "suitedb/demo/generator.h"
#include "suitedb/documentos.h"
#include "suitedb/packages/tributacao.h"

namespace suitedb::demo {

namespace {

using core::Variant;
using db::sqlite::Session;
using db::sqlite::Statement;
namespace trib = suitedb::tributacao;

// Shorthands that turn keys, dates and texts into bind values for the long parameter lists below.
Variant v(long long x) { return Variant(x); }
Variant vd(core::DateTime d) { return Variant::dateTime(d); }
// An empty text is bound as Null, so an invoice without an access key or a material without an NCM
// leaves its column empty.
Variant vt(const std::string& s) { return s.empty() ? Variant() : Variant(s); }
// Rounds to two decimals. Amounts are rounded before they are stored or split, so that the stored
// parts add up to the stored total.
double r2(double x) { return core::roundTo(x, 2); }

// Runs a prepared statement again with new values. The values are bound by position, so their
// order and count must follow the numbered placeholders of the statement; a number repeated in the
// SQL takes one value.
void run(Statement& st, const std::vector<Variant>& values) {
    st.reset();
    st.bindAll(values);
    st.execute();
}

// Internal ICMS rate of a state and the interstate rate between two.
double aliquotaInterna(const std::string& uf) {
    // States that are not in the table take 18, as the return below shows: "PR" gives 19.5, an
    // unlisted or empty state gives 18.
    static const std::map<std::string, double> a = {{"SP", 18}, {"MG", 18}, {"RJ", 20}, {"PR", 19.5}, {"RS", 17},
                                                    {"SC", 17}, {"GO", 19}, {"MS", 17}, {"MT", 17}, {"BA", 20.5},
                                                    {"PE", 20.5}, {"CE", 20}, {"PA", 19}, {"TO", 20}, {"RO", 19.5},
                                                    {"AM", 20}};
    auto it = a.find(uf);
    return it == a.end() ? 18 : it->second;
}
// The rate is 7 when goods leave one of the six listed states for a state outside the list, and 12
// otherwise: SP to BA gives 7, BA to SP and SP to PR give 12. It does not look for equal states;
// item() calls it only when they differ.
double aliquotaInterestadual(const std::string& origem, const std::string& destino) {
    static const std::vector<std::string> sulSudeste = {"SP", "MG", "RJ", "PR", "RS", "SC"};
    auto ss = [&](const std::string& u) { return std::find(sulSudeste.begin(), sulSudeste.end(), u) != sulSudeste.end(); };
    return ss(origem) && !ss(destino) ? 7 : 12;
}

// One shape for companies, suppliers, producers and customers, so that an invoice can treat any of
// them as its other party. The entity key is filled for suppliers and producers; companies and
// customers keep 0.
struct Parte {
    long long codigo = 0;
    std::string uf;
    std::string cnpj;     // as stored (masked)
    bool pessoaFisica = false;
    long long entidade = 0;
};

// The categories of the demo and what an invoice of each looks like.
enum class Tipo { Compra, Industrializacao, UsoConsumo, Devolucao, Produtor, Frete, Energia, Complemento, Servico };

// The integer fields are 0 or 1 switches, except the model, and are written to the category's row
// by cadastros(). The rows below are aggregates, so moving a field here silently shifts their
// values.
struct Categoria {
    Tipo tipo;
    const char* descricao;
    int estoque, livroFiscal, contaDebito, devolucao, imprimeNotaDevolucao, frete, servicos, notaComplemento;
    int modelo;          // ID_MODELO_DOCUMENTO_EFD
    const char* atualizaEstoque;
};

// The rows must stay in the order of Tipo: nota() casts the kind to an index into this list and
// into categoriaIds. Tipo::Frete has the value 5 and must find the sixth row. The first invoices
// also walk through the list, one for each row.
const std::vector<Categoria>& categorias() {
    static const std::vector<Categoria> c = {
        {Tipo::Compra, "COMPRA PARA COMERCIALIZAÇÃO", 1, 1, 0, 0, 0, 0, 0, 0, 6, "S"},
        {Tipo::Industrializacao, "COMPRA PARA INDUSTRIALIZAÇÃO", 1, 1, 0, 0, 0, 0, 0, 0, 6, "S"},
        {Tipo::UsoConsumo, "COMPRA DE MATERIAL DE USO E CONSUMO", 1, 1, 1, 0, 0, 0, 0, 0, 6, "S"},
        {Tipo::Devolucao, "DEVOLUÇÃO DE VENDA", 1, 1, 0, 1, 1, 0, 0, 0, 6, "S"},
        {Tipo::Produtor, "NOTA DE PRODUTOR - COMPRA DE GADO", 1, 1, 1, 0, 0, 0, 0, 0, 2, "S"},
        {Tipo::Frete, "CONHECIMENTO DE TRANSPORTE", 0, 1, 1, 0, 0, 1, 0, 0, 7, "N"},
        {Tipo::Energia, "ENERGIA ELÉTRICA", 0, 1, 1, 0, 0, 0, 0, 0, 3, "N"},
        {Tipo::Complemento, "NOTA COMPLEMENTAR DE PREÇO", 0, 1, 0, 0, 0, 0, 0, 1, 6, "N"},
        {Tipo::Servico, "SERVIÇOS TOMADOS", 0, 1, 1, 0, 0, 0, 1, 0, 1, "N"},
    };
    return c;
}

// A counter in memory that stands in for a database sequence while the invoices are written, which
// saves a query for each key. It counts up before returning, so ultimo is the last key handed out.
struct Sequencia {
    std::string nome;
    long long ultimo = 0;
    long long proximo() { return ++ultimo; }
};

// Holds the reference data, counters and prepared statements shared by all invoices. The order of
// calls matters: leReferencia(), cadastros(), cadastrosFiscais(), abreSequencias(), prepara(),
// then nota() for each invoice, fechaSequencias() and at last alteracoes(). The session, context
// and options are held by reference and must outlive the object.
struct Gerador {
    Session& s;
    Contexto& c;
    const Opcoes& o;
    // A reference to the context's generator, not a copy. Each draw moves the shared stream on, so
    // adding, removing or reordering a draw changes all the random values that come after it.
    Random& r;
    // The demo's day as a whole day number. gerarNotasEntrada sets it before any method runs; all
    // invoice dates are counted from it.
    core::DateTime base = 0;

    std::map<int, Parte> empresas;
    // leReferencia() puts natural persons into produtores and the others into fornecedores, and
    // lets either list stand in for the other when one is empty.
    std::vector<Parte> fornecedores, produtores, clientes;
    struct Mat { long long codigo; std::string unidade, ncm; bool lote = false; };
    // Invoice lines and remembered purchases keep pointers to these elements, so the vector must
    // not grow or be reordered once nota() has started.
    std::vector<Mat> materiais;
    // The tax type of each ICMS situation code, as stored in the database.
    std::map<std::string, int> tipoCst;
    // Same positions as categorias(), and so as the values of Tipo.
    std::vector<long long> categoriaIds;
    std::map<int, int> codigoUf;
    // Same positions as cidades(), so one index finds both the key and the postal code of a city.
    std::vector<long long> cidadeIds;
    std::map<long long, long long> propriedadePorProdutor;
    // Supplier codes are used as they are. Numbers issued by a company use negative keys, -empresa
    // for customer returns and -1000 - empresa for outgoing invoices, so the series do not mix
    // with a supplier's.
    std::map<long long, long long> proximoNumero;   // by supplier or company
    // Purchases that a complement may point at, by supplier.
    struct Compra { long long seq; int empresa; long long numero; std::string serie; std::vector<const Mat*> materiais; };
    // Resale and industrial purchases are appended as they are written, so back() is the
    // supplier's latest. Complements and freight invoices look here for the purchase they refer
    // to.
    std::map<long long, std::vector<Compra>> comprasPorFornecedor;

    Sequencia sqNota{"VELTA_MAT.SQ_NOTA_ENTRADA"}, sqItem{"VELTA_MAT.SQ_ITEM_ENTRADA"},
        sqItemNota{"VELTA_NFE.SQ_ITEM_NOTA"}, sqTrib{"VELTA_MAT.SQ_TRIBUTACAO_ENTRADA"},
        sqNfe{"VELTA_NFE.SQ_NOTA_FISCAL"}, sqCce{"VELTA_NFE.SQ_NOTA_FISCAL_CCE"},
        sqDev{"VELTA_VEN.SQ_DEVOLUCAO_CLIENTE"}, sqEspecie{"VELTA_PEC.SQ_ITEM_ESPECIE_NOTA"},
        sqNotaSaida{"VELTA_MAT.SQ_NOTA_SAIDA"}, sqDevNota{"VELTA_VEN.SQ_DEVOLUCAO_CLIENTE_NOTA"},
        sqDevItem{"VELTA_VEN.SQ_DEVOLUCAO_CLIENTE_ITEM"}, sqLote{"VELTA_MAT.SQ_LOTE_VALIDADE"},
        sqCusto{"VELTA_MAT.SQ_NOTA_ENTRADA_CUSTO"}, sqTitulo{"VELTA_FIN.SQ_TITULO_PAGAR"},
        sqItemCompra{"VELTA_MAT.SQ_ITEM_COMPRA"}, sqFrete{"VELTA_MAT.SQ_FRETE_NOTA_ENTRADA"};
    // Purchase orders have no database sequence here. The number counts through the whole run and
    // does not start again with a new year.
    long long proximaOrdem = 0;
    // Every counter has to be in this list. One left out would start at 1 whatever keys the table
    // holds, and its database sequence would not move past the keys written here.
    std::vector<Sequencia*> sequencias() {
        return {&sqNota, &sqItem, &sqItemNota, &sqTrib, &sqNfe, &sqCce, &sqDev, &sqEspecie,
                &sqNotaSaida, &sqDevNota, &sqDevItem, &sqLote, &sqCusto, &sqTitulo, &sqItemCompra, &sqFrete};
    }

    // Becomes true with the first correction letter, which the first authorised document receives
    // without a draw.
    bool cce_ = false;
    Statement insNota, insItem, insItemNota, insTrib, insNfe, insCce, insDev, insEspecie, insNotaSaida, insDevNota,
        insDevItem, insLote, insCusto, insTitulo, insOrdem, insItemCompra, insEntregue, insFrete;
    std::vector<long long> empenhos, objetosCusto;
    // Pairs of budget account and cost object linked for the first company in cadastros(); nota()
    // draws from them to distribute an invoice's value.
    std::vector<std::pair<long long, long long>> empenhoObjeto;

    Gerador(Session& session, Contexto& ctx, const Opcoes& opcoes)
        : s(session), c(ctx), o(opcoes), r(ctx.rnd) {}

    void abreSequencias() {
        // One value is drawn from the sequence and stepped back, so the first proximo() returns
        // exactly that value: 501 drawn gives ultimo 500 and first key 501. Until
        // fechaSequencias() these sequences must not be drawn from the database, or the same keys
        // would be given out twice.
        for (Sequencia* q : sequencias()) q->ultimo = s.nextVal(q->nome) - 1;
    }
    // The sequences continue after the keys written here.
    void fechaSequencias() {
        // The database sequences have moved by one while the counters may have moved by thousands,
        // so each is created again from the next free key. A counter that was not used starts
        // again at the value drawn for it, leaving no gap.
        for (Sequencia* q : sequencias()) {
            s.execute("DROP SEQUENCE " + q->nome);
            s.execute("CREATE SEQUENCE " + q->nome + " START WITH " + std::to_string(q->ultimo + 1) +
                      " INCREMENT BY 1 NOCACHE");
        }
    }

    // Prepares the inserts once for the whole run; nota() and nfe() only bind and execute them.
    void prepara() {
        // The values in nota() follow these 39 placeholders. CODIGO_INDICE is the literal 1
        // between placeholders 14 and 15, which is easy to miss when counting columns.
        insNota = s.prepare(
            "INSERT INTO VELTA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, "
            "DATA_EMISSAO, DATA_ENTRADA, DATA_LIVRO, SITUACAO, ORIGEM, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_FORNECEDOR, "
            "CODIGO_CLIENTE, SEQUENCIAL_TRANSPORTADORA, CODIGO_INDICE, TOTAL_PRODUTOS, DESCONTOS, FRETE, "
            "DESPESAS_ACESSORIAS, VALOR_IPI, SUBSTITUICAO_ICMS, VALOR_SERVICO, VALOR_TOTAL, CONFERIDA, OBSERVACOES, "
            "ID_PROPRIEDADE_RURAL, UF, TIPO_FRETE, CHAVE_ACESSO_NFE, ID_MODELO_DOCUMENTO_EFD, ID_NOTA_FISCAL, "
            "CODIGO_TIPO_LIGACAO, CODIGO_GRUPO_TENSAO, ORIGEM_FRETE, DESTINO_FRETE, USUARIO_BAIXA_DIVERGENCIA, "
            "DATA_BAIXA_DIVERGENCIA, JUSTIFICATIVA_BAIXA_DIVERGEN, NOTA_COMPLEMENTO, SERIE_COMPLEMENTO) "
            "VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10, :11, :12, :13, :14, 1, :15, :16, :17, :18, :19, :20, "
            ":21, :22, :23, :24, :25, :26, :27, :28, :29, :30, :31, :32, :33, :34, :35, :36, :37, :38, :39)");
        // Serves goods lines and cattle lines alike; cattle lines leave the product code and the
        // NCM Null.
        insItemNota = s.prepare("INSERT INTO VELTA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, "
                                "CODIGO_PRODUTO, NCM, CFOP, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL) "
                                "VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10)");
        // Several placeholders fill more than one column: 8 is the quantity, also as converted,
        // counted and unit quantity; 9 is the unit price and the average cost; 17 is the ICMS
        // amount and the amount shown on the NF-e. An item therefore enters with nothing missing
        // in the count, and alteracoes() later makes differences.
        insItem = s.prepare(
            "INSERT INTO VELTA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
            "CODIGO_UNIDADE_MEDIDA, NCM, ID_ITEM_NOTA, CODIGO_NATUREZA_OPERACAO, QUANTIDADE, QUANTIDADE_CONVERSAO, "
            "QUANTIDADE_CONFERIDA, QUANTIDADE_UND, VALOR_UNITARIO, VALOR_UNITARIO_ITEM, VALOR_DESCONTO_ITEM, VALOR_MERCADORIA, "
            "VALOR_TOTAL, CUSTO_MEDIO, CODIGO_SITUACAO_TRIBUTARIA, ICMS, REDUCAO_ICMS, BASE_CALCULO_ICMS, "
            "VALOR_ICMS_NFE, CREDITA_ICMS, BASE_CALCULO_ICMS_ST, ALIQUOTA_ICMS_ST, VALOR_ICMS_ST, "
            "SITUACAO_TRIBUTARIA_IPI, IPI, BASE_CALCULO_IPI, VALOR_IPI, VALOR_IPI_NFE, SITUACAO_TRIBUTARIA_PIS, "
            "SITUACAO_TRIBUTARIA_COFINS, ALIQUOTA_PERCENTUAL_PIS, ALIQUOTA_PIS, ALIQUOTA_PERCENTUAL_COFINS, "
            "ALIQUOTA_COFINS, BASE_CALCULO_PIS, BASE_CALCULO_COFINS, VALOR_PIS_NFE, VALOR_COFINS_NFE, CREDITA_PIS, "
            "CREDITA_COFINS, ALIQUOTA_ISS, BASE_CALCULO_ISS, VALOR_ISS, ALIQUOTA_ICMS_INTERNO, ALIQUOTA_ESTADO_ORIGEM, "
            "DIFERENCIAL_ALIQUOTA, BASE_DIFERENCIAL_ALIQUOTA, VALOR_DIFERENCIAL_ALIQUOTA, FORMA_CALCULO_DIFAL, "
            "CODIGO_ALMOXARIFADO, CODIGO_BASE_CREDITO, CODIGO_TIPO_CREDITO, UTILIZACAO, VALOR_ICMS_DESTACADO_NFE) "
            "VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :8, :8, :8, :9, :9, :10, :11, :12, :9, :13, :14, :15, :16, :17, :18, "
            ":19, :20, :21, :22, :23, :24, :25, :25, :26, :26, :27, :27, :28, :28, :29, :30, :31, :32, :33, :33, :34, "
            ":35, :36, :37, :38, :39, :40, :41, :42, :43, :44, :45, 'C', :17)");
        insTrib = s.prepare("INSERT INTO VELTA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, "
                            "SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, "
                            "CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO, DESTACADO) "
                            "VALUES (:1, :2, :3, :4, :5, :6, :7, :8, 1)");
        // TIPO_DOCUMENTO is the literal 0 for these incoming documents. The authorisation date
        // comes last and may be Null.
        insNfe = s.prepare("INSERT INTO VELTA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, "
                           "ESPECIE, CODIGO_MODELO_DOCUMENTO, SITUACAO, FORMA_EMISSAO, EMITENTE, CHAVE_ACESSO, "
                           "NUMERO_PROTOCOLO, DATA_EMISSAO, SEQUENCIAL_NOTA_ENTRADA, USUARIO_CRIACAO, DATA_CRIACAO, "
                           "TIPO_DOCUMENTO, DATA_AUTORIZACAO) "
                           "VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10, :11, :12, :13, :14, :15, 0, :16)");
        insCce = s.prepare("INSERT INTO VELTA_NFE.NOTA_FISCAL_CCE (ID_NOTA_FISCAL_CCE, ID_NOTA_FISCAL, SEQUENCIAL_EVENTO, "
                           "TEXTO_CORRECAO, DATA_REGISTRO_EVENTO, NUMERO_PROTOCOLO) VALUES (:1, :2, :3, :4, :5, :6)");
        insDev = s.prepare("INSERT INTO VELTA_VEN.DEVOLUCAO_CLIENTE (ID_DEVOLUCAO_CLIENTE, SEQUENCIAL_NOTA_ENTRADA, "
                           "CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_DEVOLUCAO, MOTIVO) VALUES (:1, :2, :3, :4, :5, :6)");
        // Cattle is counted in units of "CB" and carries situation 90 with zero ICMS, in line with
        // the fiscal item that nota() builds for it.
        insEspecie = s.prepare("INSERT INTO VELTA_PEC.ITEM_ESPECIE_NOTA (ID_ITEM_ESPECIE_NOTA, SEQUENCIAL_NOTA_ENTRADA, "
                               "ID_ESPECIE_GADO, CODIGO_UNIDADE_MEDIDA, QUANTIDADE, PESO, VALOR_UNITARIO, VALOR_TOTAL, "
                               "CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_ICMS, BASE_CALCULO_ICMS, "
                               "VALOR_ICMS_NFE, ID_ITEM_NOTA, SITUACAO_TRIBUTARIA_ICMS) "
                               "VALUES (:1, :2, :3, 'CB', :4, :5, :6, :7, :8, '90', 0, 0, 0, :9, '90')");
        insNotaSaida = s.prepare("INSERT INTO VELTA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                                 "SERIE, DATA_SAIDA, CODIGO_CLIENTE, SITUACAO, VALOR_TOTAL) "
                                 "VALUES (:1, :2, :3, '1', :4, :5, 'I', :6)");
        insDevNota = s.prepare("INSERT INTO VELTA_VEN.DEVOLUCAO_CLIENTE_NOTA (ID_DEVOLUCAO_CLIENTE_NOTA, "
                               "ID_DEVOLUCAO_CLIENTE, SEQUENCIAL_NOTA_SAIDA) VALUES (:1, :2, :3)");
        // Placeholder 21 is the situation code of both PIS and COFINS, and 24 is the base of both.
        // SEQUENCIAL_PRODUTO receives a material code, which works because cadastros() gives each
        // product the code of its material as key.
        insDevItem = s.prepare(
            "INSERT INTO VELTA_VEN.DEVOLUCAO_CLIENTE_ITEM (ID_DEVOLUCAO_CLIENTE_ITEM, ID_DEVOLUCAO_CLIENTE_NOTA, "
            "SEQUENCIAL_PRODUTO, ID_ITEM_NOTA, QUANTIDADE, PESO, VALOR_UNITARIO, CODIGO_ALMOXARIFADO, "
            "CODIGO_NATUREZA_OPERACAO, SITUACAO_TRIBUTARIA_ICMS, ALIQUOTA_ICMS_NFE, BASE_CALCULO_ICMS, REDUCAO_BASE_ICMS, "
            "VALOR_ICMS_NFE, BASE_CALCULO_ICMS_ST, ALIQUOTA_ICMS_ST, VALOR_ICMS_ST, SITUACAO_TRIBUTARIA_IPI, "
            "ALIQUOTA_IPI_NFE, BASE_CALCULO_IPI, VALOR_IPI_NFE, SITUACAO_TRIBUTARIA_PIS, SITUACAO_TRIBUTARIA_COFINS, "
            "ALIQUOTA_PERCENTUAL_PIS, ALIQUOTA_PERCENTUAL_COFINS, BASE_CALCULO_PIS, BASE_CALCULO_COFINS, VALOR_PIS_NFE, "
            "VALOR_COFINS_NFE, NCM, CODIGO_BASE_CREDITO, CODIGO_TIPO_CREDITO) "
            "VALUES (:1, :2, :3, :4, :5, 0, :6, :7, :8, :9, :10, :11, :12, :13, :14, :15, :16, "
            ":17, :18, :19, :20, :21, :21, :22, :23, :24, :24, :25, :26, :27, :28, :29)");
        // A lot belongs to an invoice item and also names the product, again by the material's
        // code.
        insLote = s.prepare("INSERT INTO VELTA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, "
                            "SEQUENCIAL_PRODUTO, QUANTIDADE, DATA_VALIDADE, NUMERO_LOTE_FABRICA) "
                            "VALUES (:1, :2, :3, :4, :5, :6)");
        insOrdem = s.prepare("INSERT INTO VELTA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, "
                             "CODIGO_FORNECEDOR, DATA_EMISSAO, CODIGO_INDICE, CODIGO_EMPENHO, VALOR_TOTAL, SITUACAO) "
                             "VALUES (:1, :2, :3, :4, :5, 1, :6, :7, 'E')");
        insItemCompra = s.prepare("INSERT INTO VELTA_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, "
                                  "CODIGO_MATERIAL, QUANTIDADE, VALOR_UNITARIO) VALUES (:1, :2, :3, :4, :5, :6)");
        insEntregue = s.prepare("INSERT INTO VELTA_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, "
                                "NUMERO_ORDEM_COMPRA, DATA_ENTREGA) VALUES (:1, :2, :3, :4)");
        // The second value is the freight invoice itself, the third the purchase whose goods it
        // carried.
        insFrete = s.prepare("INSERT INTO VELTA_MAT.FRETE_NOTA_ENTRADA (SEQUENCIAL_FRETE_NOTA_ENTRADA, SEQUENCIAL_NOTA_FRETE, "
                             "SEQUENCIAL_NOTA_ENTRADA) VALUES (:1, :2, :3)");
        insCusto = s.prepare("INSERT INTO VELTA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, "
                             "CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR, ORIGEM) VALUES (:1, :2, :3, :4, :5, 'M')");
        // The company fills both company columns, and the due date fills both the original and the
        // current one, so a new title shows no postponement.
        insTitulo = s.prepare("INSERT INTO VELTA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, "
                              "CODIGO_EMPRESA_LOCAL, CODIGO_FORNECEDOR, NUMERO_TITULO, NUMERO_TITULO_BANCO, "
                              "SEQUENCIAL_ESPECIE_TITULO, SEQUENCIAL_NOTA_ENTRADA, NOTA_ENTRADA, DATA_EMISSAO, "
                              "DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, CODIGO_INDICE, VALOR, ORIGEM, SITUACAO) "
                              "VALUES (:1, :2, :2, :3, :4, '.', 1, :5, :6, :7, :8, :8, 1, :9, 'M', 'A')");
    }

    void leReferencia() {
        // The queries are ordered by key so that the lists drawn from later have the same order in
        // each run with the same data.
        for (const auto& row : s.query("SELECT CODIGO_EMPRESA, UF, CGC FROM VELTA_FIS.EMPRESA ORDER BY 1").rows)
            empresas[row[0].toInt()] = {row[0].toInt(), row[1].toString(), row[2].toString(), false, 0};
        // The join leaves out suppliers without an entity. The person type decides which of the
        // two lists a supplier joins.
        for (const auto& row : s.query("SELECT F.CODIGO_FORNECEDOR, F.UF, F.CGC, E.TIPO_PESSOA, F.ID_ENTIDADE "
                                       "FROM VELTA_MAT.FORNECEDOR F, VELTA_VEN.ENTIDADE E "
                                       "WHERE E.ID_ENTIDADE = F.ID_ENTIDADE ORDER BY 1").rows) {
            Parte p{static_cast<long long>(row[0].toDouble()), row[1].toString(), row[2].toString(),
                    row[3].toString() == "F", static_cast<long long>(row[4].toDouble())};
            (p.pessoaFisica ? produtores : fornecedores).push_back(p);
        }
        // With producers alone, they also act as suppliers, and the other way round. If both lists
        // are empty they stay so, and gerarNotasEntrada stops.
        if (fornecedores.empty()) fornecedores = produtores;
        if (produtores.empty()) produtores = fornecedores;
        // Customers are read without person type or entity; those fields keep their defaults.
        for (const auto& row : s.query("SELECT CODIGO_CLIENTE, UF, CGC FROM VELTA_FIN.CLIENTE ORDER BY 1").rows)
            clientes.push_back({static_cast<long long>(row[0].toDouble()), row[1].toString(), row[2].toString()});
        // Inactive materials are left out, so this list can be empty even when the context lists
        // materials.
        for (const auto& row : s.query("SELECT CODIGO_MATERIAL, CODIGO_UNIDADE_MEDIDA, NCM FROM VELTA_MAT.MATERIAL "
                                       "WHERE ATIVO = 1 ORDER BY 1").rows)
            materiais.push_back({static_cast<long long>(row[0].toDouble()), row[1].toString(), row[2].toString()});
        for (const auto& row : s.query("SELECT CODIGO_SITUACAO_TRIBUTARIA, CODIGO_TIPO_TRIBUTACAO "
                                       "FROM VELTA_FIS.SITUACAO_TRIBUTARIA").rows)
            tipoCst[row[0].toString()] = row[1].toInt();
    }

    // Returns the state's code for access keys, asking the database once for each state. An
    // unknown state or a Null code gives 35, and that default is remembered too.
    int codigoOrgao(const std::string& uf) {
        auto it = codigoUfPorSigla.find(uf);
        if (it != codigoUfPorSigla.end()) return it->second;
        auto val = s.selectValue("SELECT CODIGO_ORGAO_SEFAZ FROM VELTA_MAT.ESTADO WHERE UF = :1", {uf});
        int code = val.isNull() ? 35 : val.toInt();
        codigoUfPorSigla[uf] = code;
        return code;
    }
    std::map<std::string, int> codigoUfPorSigla;

    // The fiscal rows the items' checks read: a fiscal class for every NCM the
    // materials use, and for every CFOP the invoices use the PIS/COFINS credit
    // base and credit type it admits (added where the suite has none).
    void cadastrosFiscais() {
        // Both NCMs pass through SO_NUMERO before they are compared, so a class that differs from
        // the material's NCM only in what that function removes is not added again.
        s.execute("INSERT INTO VELTA_FIS.CLASSIFICACAO_FISCAL (ID_CLASSIFICACAO_FISCAL, CODIGO_NCM, DESCRICAO) "
                  "SELECT VELTA_FIS.SQ_CLASSIFICACAO_FISCAL.NEXTVAL, X.NCM, 'NCM ' || X.NCM "
                  "  FROM (SELECT DISTINCT M.NCM FROM VELTA_MAT.MATERIAL M WHERE M.NCM IS NOT NULL "
                  "           AND NOT EXISTS (SELECT 1 FROM VELTA_FIS.CLASSIFICACAO_FISCAL C "
                  "                            WHERE VELTA.SO_NUMERO(C.CODIGO_NCM) = VELTA.SO_NUMERO(M.NCM))) X");
        // These are all the CFOPs that item() and the cattle lines can produce: the 1xxx codes
        // within a state and the 2xxx codes between states, with 1253 alone for energy. A new CFOP
        // there needs an entry here, or its items find no credit base.
        for (int cfop : {1101, 1102, 1202, 1253, 1352, 1556, 1949, 2101, 2102, 2202, 2352, 2556, 2949}) {
            // This local hides the generator's context of the same name inside the loop.
            const Credito c = creditoDoCfop(cfop);
            // The row is inserted only where the pair is not there yet, so entries that came with
            // the suite are kept.
            s.execute("INSERT INTO VELTA_FIS.BASE_CREDITO_CFOP (CODIGO_NATUREZA_OPERACAO, CODIGO_BASE_CREDITO) "
                      "SELECT :1, :2 FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM VELTA_FIS.BASE_CREDITO_CFOP "
                      "WHERE CODIGO_NATUREZA_OPERACAO = :1 AND CODIGO_BASE_CREDITO = :2)",
                      {cfop, std::string(c.base)});
            s.execute("INSERT INTO VELTA_FIS.TIPO_CREDITO_CFOP (CODIGO_NATUREZA_OPERACAO, CODIGO_TIPO_CREDITO) "
                      "SELECT :1, :2 FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM VELTA_FIS.TIPO_CREDITO_CFOP "
                      "WHERE CODIGO_NATUREZA_OPERACAO = :1 AND CODIGO_TIPO_CREDITO = :2)",
                      {cfop, std::string(c.tipo)});
        }
    }
    // The PIS/COFINS credit base and type an item of the CFOP carries.
    struct Credito { const char* base; const char* tipo; };
    static Credito creditoDoCfop(int cfop) {
        // The remainder drops the leading 1 or 2, so 1102 and 2102 both become 102 and share one
        // credit. CFOPs ending in 556 and 949 take the default.
        switch (cfop % 1000) {
        case 101: return {"02", "101"};
        case 102: return {"01", "101"};
        case 201: case 202: return {"12", "101"};
        case 253: return {"04", "101"};
        case 352: return {"03", "109"};
        default: return {"13", "101"};
        }
    }
    // The entry IPI code matching an item's IPI: with credit when it has a
    // value, else not taxed.
    static std::string ipiDeEntrada(const trib::EntradaItem& e) { return e.aliquotaIpi > 0 ? "00" : "03"; }

    // Needs the lists of leReferencia() and the base day. It leaves behind what nota() relies on:
    // category and city keys, a property for each producer, the lot flags, and the budget accounts
    // with their cost objects.
    void cadastros() {
        auto cat = s.prepare("INSERT INTO VELTA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, "
                             "ATIVA, UTILIZA_PERMISSAO_USUARIO, ATUALIZA_ESTOQUE_ENTRADA, IMPRIME_NOTA_DEVOLUCAO, "
                             "DEVOLUCAO, ESTOQUE, LIVRO_FISCAL, CONTA_DEBITO, FRETE, SERVICOS, NOTA_COMPLEMENTO, "
                             "ID_MODELO_DOCUMENTO_EFD, SOLICITAR_BOLETIM_OCORRENCIA) "
                             "VALUES (:1, :2, 1, :3, :4, :5, :6, :7, :8, :9, :10, :11, :12, :13, :14)");
        for (const auto& k : categorias()) {
            long long id = s.nextVal("VELTA_MAT.SQ_CATEGORIA_NOTA_ENTRADA");
            // Industrial purchases are restricted to the users listed for them.
            int restrita = k.tipo == Tipo::Industrializacao ? 1 : 0;
            // The last value asks for an occurrence report, which is set for returns alone.
            run(cat, {v(id), std::string(k.descricao), restrita, std::string(k.atualizaEstoque), k.imprimeNotaDevolucao,
                      k.devolucao, k.estoque, k.livroFiscal, k.contaDebito, k.frete, k.servicos, k.notaComplemento,
                      k.modelo, k.tipo == Tipo::Devolucao ? 1 : 0});
            categoriaIds.push_back(id);
            // Grants go to the first user and to those at odd positions: of six users, positions
            // 0, 1, 3 and 5. The others stay without access, so the demo shows both cases.
            if (restrita)
                for (std::size_t i = 0; i < c.usuarios.size(); ++i)
                    if (i == 0 || i % 2 == 1)
                        s.execute("INSERT INTO VELTA_MAT.CATEGORIA_ENTRADA_USUARIO (SEQUENCIAL_CATEGORIA_ENTRADA, "
                                  "USUARIO) VALUES (:1, :2)",
                                  {v(id), c.usuarios[i]});
        }
        auto cid = s.prepare("INSERT INTO VELTA_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF, CEP) VALUES (:1, :2, :3, :4)");
        for (const auto& x : cidades()) {
            long long id = s.nextVal("VELTA_FIN.SQ_CIDADE");
            run(cid, {v(id), x.nome, x.uf, x.cep + "-000"});
            cidadeIds.push_back(id);
        }
        auto prop = s.prepare("INSERT INTO VELTA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO, "
                              "ID_ENTIDADE_PROPRIETARIO, CEP, ID_CIDADE) VALUES (:1, :2, :3, :4, :5)");
        static const std::vector<std::string> fazendas = {"Fazenda Santa Fé", "Fazenda Boa Vista", "Sítio São José",
                                                          "Fazenda Três Irmãos", "Estância Primavera",
                                                          "Fazenda Bela Vista", "Fazenda Esperança"};
        for (const auto& p : produtores) {
            long long id = s.nextVal("VELTA_PEC.SQ_PROPRIEDADE_RURAL");
            // One index gives the city's key and its postal code, so the two agree. The upper
            // bound is the last position, which requires at least one city.
            std::size_t ci = static_cast<std::size_t>(r.between(0, static_cast<std::int64_t>(cidadeIds.size()) - 1));
            run(prop, {v(id), r.pick(fazendas), v(p.entidade), cidades()[ci].cep + "-000", v(cidadeIds[ci])});
            // Keyed by the producer's code; nota() looks up the property here for each producer
            // invoice.
            propriedadePorProdutor[p.codigo] = id;
        }
        for (const auto& [codigo, e] : empresas) {
            (void)e;
            s.execute("INSERT INTO VELTA_MAT.NOTA_ENTRADA_PARAMETROS (CODIGO_EMPRESA, MASCARA_NUMERO_DOCUMENTO) "
                      "VALUES (:1, '999-999-9999999')",
                      {codigo});
        }
        s.execute("INSERT INTO VELTA_MAT.MODALIDADE_TRANSPORTE (ID_MODALIDADE_TRANSPORTE, CODIGO_MODALIDADE_TRANSPORTE, "
                  "DESCRICAO, UTILIZA_PLACA) VALUES (1, '01', 'RODOVIÁRIO', 1)");
        // One product per material (its code is the material's), every fifth material with lots.
        auto prod = s.prepare("INSERT INTO VELTA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, "
                              "DESCRICAO_FATURAMENTO, CODIGO_UNIDADE_MEDIDA, CODIGO_MATERIAL, FATOR_CONVERSAO) "
                              "SELECT CODIGO_MATERIAL, 'P' || CODIGO_MATERIAL, DESCRICAO, DESCRICAO, "
                              "CODIGO_UNIDADE_MEDIDA, CODIGO_MATERIAL, 1 FROM VELTA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :1");
        // The product's key is the material's code. Returns and lots depend on this, since they
        // write a material code into SEQUENCIAL_PRODUTO.
        for (const auto& m : materiais) run(prod, {v(m.codigo)});
        s.execute("UPDATE VELTA_VEN.ENTIDADE SET TIPO_ENTIDADE = TIPO_PESSOA");
        s.execute("UPDATE VELTA_MAT.MATERIAL SET NOME = DESCRICAO, "
                  "UTILIZA_LOTE_VALIDADE = CASE WHEN MOD(CODIGO_MATERIAL, 5) = 0 THEN 'S' ELSE 'N' END");
        // The same rule as the UPDATE above, kept in memory: codes divisible by 5 take lots. If
        // the two differed, items would lack lots the database asks for, or have lots it does not
        // expect.
        for (auto& m : materiais) m.lote = m.codigo % 5 == 0;
        for (const auto& [codigo, e] : empresas) {
            (void)e;
            // A store's code is the company's code times ten plus 1 or 2, so company 3 has 31 and
            // 32. nota() works the code out again instead of looking it up.
            s.execute("INSERT INTO VELTA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, NOME) VALUES (:1, :2, :3)",
                      {codigo * 10 + 1, codigo, std::string("ALMOXARIFADO CENTRAL")});
            s.execute("INSERT INTO VELTA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, NOME) VALUES (:1, :2, :3)",
                      {codigo * 10 + 2, codigo, std::string("ALMOXARIFADO DE MANUTENÇÃO")});
            // The first company prints its cancelled notes with the cancelled
            // stamp; the printing switches of the others stay Null (read as 0).
            s.execute("INSERT INTO VELTA_VEN.PARAMETROS (CODIGO_EMPRESA, SERIE_NOTA, ESPECIE_NOTA, LIMITE_QUEBRA_PESO, "
                      "VERSAO_XML_NFE, NFE_TARJA_CANCELADA) VALUES (:1, '1', 'NFE', 0.5, '4.00', :2)",
                      {codigo, codigo == empresas.begin()->first ? core::Variant(1) : core::Variant()});
            // The company's e-document gateway: a gateway on this machine with
            // demonstration credentials (no real gateway holds them).
            s.execute("INSERT INTO VELTA_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA, "
                      "EDOC_GRUPO, EDOC_SENHA, EDOC_DELIMITADOR, EDOC_MOTIVOS_CONTINGENCIA, QTD_DIAS_NOTIFICACAO, "
                      "IDENTIFICACAO_AMBIENTE_NFE) VALUES (:1, 'demo', '127.0.0.1', 8099, 'DEMO', 'demo-edoc', '|', "
                      "'Falha de comunicação com a SEFAZ;Serviço da SEFAZ indisponível', 30, 2)",
                      {codigo});
            s.execute("INSERT INTO VELTA_MAT.PARAMETRO_MATERIAIS (CODIGO_EMPRESA, CODIGO_TIPO_LIGACAO, CODIGO_GRUPO_TENSAO, "
                      "COMPLEMENTO_TITULO) VALUES (:1, 3, 12, '-A')", {codigo});
        }
        s.execute("INSERT INTO VELTA_GER.GRUPO_EMPENHO (ID_GRUPO_EMPENHO, DESCRICAO, TIPO) VALUES (1, 'DESPESAS', 'D')");
        s.execute("INSERT INTO VELTA_GER.GRUPO_EMPENHO (ID_GRUPO_EMPENHO, DESCRICAO, TIPO) VALUES (2, 'INVESTIMENTOS', 'I')");
        static const char* contas[] = {"MATÉRIA-PRIMA", "MATERIAL DE CONSUMO", "MANUTENÇÃO", "FRETES", "ENERGIA",
                                       "SERVIÇOS DE TERCEIROS", "EMBALAGENS", "IMOBILIZADO"};
        static const char* centros[] = {"ABATE", "DESOSSA", "EXPEDIÇÃO", "ADMINISTRAÇÃO", "MANUTENÇÃO", "LOGÍSTICA"};
        // Accounts 3100 to 3107. The last one, the fixed assets, belongs to the investment group 2
        // and the others to the expense group 1.
        for (int k = 0; k < 8; ++k) {
            s.execute("INSERT INTO VELTA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ID_GRUPO_EMPENHO) VALUES (:1, :2, :3)",
                      {3100 + k, std::string(contas[k]), k == 7 ? 2 : 1});
            empenhos.push_back(3100 + k);
        }
        for (int k = 0; k < 6; ++k) {
            s.execute("INSERT INTO VELTA_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO) VALUES (:1, :2)",
                      {100 + k, std::string(centros[k])});
            objetosCusto.push_back(100 + k);
        }
        // Users: the administrator may change invoice values and distributions; every
        // user may use the cost objects and the duplicate species of titles.
        // A chart of accounts for each head office: a parent account and one leaf per
        // budget account, numbered like it; the first leaves list cost objects.
        auto conta = s.prepare("INSERT INTO VELTA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, "
                               "DESCRICAO, CODIGO_CONTA_PAI, ID_GRUPO_EMPENHO, POSSUI_CENTRO_CUSTO) "
                               "VALUES (:1, :2, :3, :4, :5, :6, :7)");
        // Counts on across the companies, so an account code is not repeated from one chart to the
        // next.
        long long codigoConta = 0;
        for (const auto& [codigo, e] : empresas) {
            (void)e;
            // A company listed as a branch in FILIAL is skipped.
            if (!s.selectValue("SELECT CODIGO_EMPRESA FROM VELTA_FIS.FILIAL WHERE CODIGO_EMPRESA_FILIAL = :1", {codigo})
                     .isNull())
                continue;   // branches use their head office's chart
            long long pai = ++codigoConta;
            // The parent account has neither a parent nor a group, and takes no cost centre.
            run(conta, {v(pai), codigo, 3000, std::string("DESPESAS E INVESTIMENTOS"), Variant(), Variant(), 0});
            for (std::size_t k = 0; k < empenhos.size(); ++k) {
                long long folha = ++codigoConta;
                // The leaf copies its description from the budget account by query, and its group
                // follows the rule used above, with 2 for the last account. The first three leaves
                // are marked as having cost centres.
                run(conta, {v(folha), codigo, v(empenhos[k]),
                            s.selectValue("SELECT DESCRICAO FROM VELTA_GER.EMPENHO WHERE CODIGO_EMPENHO = :1",
                                          {v(empenhos[k])}),
                            v(pai), k == 7 ? 2 : 1, k < 3 ? 1 : 0});
                // The step of two lists the cost objects 100, 102 and 104 under each of these
                // leaves.
                if (k < 3)
                    for (std::size_t j = 0; j < objetosCusto.size(); j += 2)
                        s.execute("INSERT INTO VELTA_FIS.CONTA_CONTABIL_OBJETO_CUSTO (CODIGO_CONTA_CONTABIL, "
                                  "CODIGO_OBJETO_CUSTO) VALUES (:1, :2)", {v(folha), v(objetosCusto[j])});
            }
        }
        s.execute("UPDATE VELTA_RH.FUNCIONARIO SET ALTERAR_VALOR_NOTA = 1, PERMITE_EXCLUIR_DISTRIB_FIN = 1, "
                  "ALTERAR_DISTRIBUICAO = 1 WHERE USERNAME = 'DEMO'");
        // The title species granted here is 1, the one that the payable titles of nota() are
        // written with.
        for (const auto& u : c.usuarios) {
            s.execute("INSERT INTO VELTA_FIN.ESPECIE_TITULO_USUARIO (SEQUENCIAL_ESPECIE_TITULO, USUARIO) VALUES (1, :1)", {u});
            for (long long oc : objetosCusto)
                s.execute("INSERT INTO VELTA_GER.OBJETO_CUSTO_FUNCIONARIO (CODIGO_FUNCIONARIO, CODIGO_OBJETO_CUSTO) "
                          "SELECT CODIGO_FUNCIONARIO, :1 FROM VELTA_RH.FUNCIONARIO WHERE USERNAME = :2", {v(oc), u});
        }
        // The cost system starts a year before the demo's day. Invoices are entered at most 120
        // days back, so all of them fall after the start.
        s.execute("UPDATE VELTA.CONFIG_VELTA SET DATA_SISTEMA_CUSTO_NE = :1, UTILIZA_OBJETO_CUSTO_ENTRADA = 1",
                  {vd(base - 365)});
        for (const auto& [codigo, e] : empresas) {
            (void)e;
            for (long long emp : empenhos)
                for (long long oc : objetosCusto)
                    if ((emp + oc + codigo) % 3 == 0) {
                        // Of the six consecutive cost objects, two satisfy the test for any
                        // account and company. For company 1 and account 3100 they are 100 and
                        // 103, as 3100 + 100 + 1 = 3201 is divisible by 3.
                        s.execute("INSERT INTO VELTA_GER.EMPENHO_CONTA (CODIGO_EMPENHO, CODIGO_EMPRESA, "
                                  "CODIGO_OBJETO_CUSTO) VALUES (:1, :2, :3)", {v(emp), codigo, v(oc)});
                        // Remembers the first company's pairs for the distributions in nota().
                        if (codigo == c.empresas.front()) empenhoObjeto.push_back({emp, oc});
                    }
        }
        s.execute("INSERT INTO VELTA_MAT.MODALIDADE_TRANSPORTE (ID_MODALIDADE_TRANSPORTE, CODIGO_MODALIDADE_TRANSPORTE, "
                  "DESCRICAO, UTILIZA_PLACA) VALUES (2, '02', 'FERROVIÁRIO', 0)");
    }

    // One draw against cumulative limits: the share of a kind is its limit less the one before, so
    // freight gets 0.87 - 0.81 = 6%. A changed limit therefore also changes the share of the next
    // kind.
    Tipo sorteiaTipo() {
        double x = r.real();
        if (x < 0.40) return Tipo::Compra;
        if (x < 0.55) return Tipo::Industrializacao;
        if (x < 0.65) return Tipo::UsoConsumo;
        if (x < 0.73) return Tipo::Devolucao;
        if (x < 0.81) return Tipo::Produtor;
        if (x < 0.87) return Tipo::Frete;
        if (x < 0.90) return Tipo::Energia;
        if (x < 0.94) return Tipo::Complemento;
        return Tipo::Servico;
    }

    // Cumulative limits again: a draw of 0.80 lies between 0.79 and 0.84 and gives "R". About 70%
    // of the drawn invoices are "F", the status that can lead to titles.
    std::string sorteiaSituacao() {
        double x = r.real();
        if (x < 0.70) return "F";
        if (x < 0.79) return "C";
        if (x < 0.84) return "R";
        if (x < 0.90) return "A";
        if (x < 0.96) return "D";
        return "V";
    }

    // The item's taxes by the kind of invoice and the states involved.
    trib::EntradaItem item(Tipo t, const std::string& ufOrigem, const std::string& ufDestino) {
        // Fills in quantities, codes and rates only; nota() has trib::calculaItem work out the
        // amounts from them.
        trib::EntradaItem e;
        bool interno = ufOrigem == ufDestino;
        double interna = aliquotaInterna(ufDestino);
        // Within one state the internal rate applies, otherwise the interstate rate.
        double aliquota = interno ? interna : aliquotaInterestadual(ufOrigem, ufDestino);
        // A whole quantity from 1 to 400, with hundredths added in three cases out of ten. The
        // unit price below runs from 1.50 to 600.00.
        e.quantidade = static_cast<double>(r.between(1, 400));
        if (r.chance(0.3)) e.quantidade += static_cast<double>(r.between(1, 99)) / 100;
        e.valorUnitario = static_cast<double>(r.between(150, 60000)) / 100;
        // One item in ten has a discount of 5% of its gross value.
        if (r.chance(0.1)) e.valorDesconto = r2(e.quantidade * e.valorUnitario * 0.05);
        // The first digit of the CFOP tells whether the goods come from the same state, so a
        // resale purchase is 1102 or 2102. Energy below ignores it and stays 1253.
        int prefixo = interno ? 1000 : 2000;
        switch (t) {
        case Tipo::Compra: e.cfop = prefixo + 102; break;
        case Tipo::Industrializacao: e.cfop = prefixo + 101; break;
        case Tipo::UsoConsumo: e.cfop = prefixo + 556; break;
        case Tipo::Devolucao: e.cfop = prefixo + 202; break;
        case Tipo::Frete: e.cfop = prefixo + 352; break;
        case Tipo::Energia: e.cfop = 1253; break;
        case Tipo::Complemento: e.cfop = prefixo + 102; break;
        case Tipo::Servico: e.cfop = prefixo + 949; break;
        case Tipo::Produtor: e.cfop = prefixo + 101; break;
        }
        if (t == Tipo::Servico) {
            // A service bears ISS: no ICMS and no IPI on it.
            e.cstIcms = "41";
            e.cstIpi = "03";
            e.aliquotaIss = static_cast<double>(r.between(2, 5));
            e.cstPisCofins = "50";
            e.aliquotaPis = 1.65;
            e.aliquotaCofins = 7.6;
            return e;
        }
        // One draw picks the ICMS situation. The codes that set no rate here leave it at the
        // item's default.
        double x = r.real();
        if (x < 0.50) { e.cstIcms = "00"; e.aliquotaIcms = aliquota; }
        else if (x < 0.60) { e.cstIcms = "20"; e.aliquotaIcms = aliquota; e.reducaoIcms = r.chance(0.5) ? 33.33 : 41.67; }
        else if (x < 0.66 && t != Tipo::Frete && t != Tipo::Energia) {
            // The substitution base is the net merchandise value plus 40%, taxed at the
            // destination's internal rate: 10 units at 5.00 without discount give a base of 70.00.
            // Freight and energy skip this branch, so the same draw gives them situation 40
            // instead.
            e.cstIcms = "10"; e.aliquotaIcms = aliquota;
            e.baseIcmsSt = r2((e.quantidade * e.valorUnitario - e.valorDesconto) * 1.4);
            e.aliquotaIcmsSt = interna;
        }
        else if (x < 0.74) e.cstIcms = "40";
        else if (x < 0.78) e.cstIcms = "41";
        else if (x < 0.84) e.cstIcms = "60";
        else if (x < 0.90) { e.cstIcms = "51"; e.aliquotaIcms = aliquota; }
        else e.cstIcms = "90";
        // Industrial purchases can bear IPI, and so can three in ten of the resale items. The
        // second draw is made for resale purchases only, because the conditions stop at the first
        // answer.
        if (t == Tipo::Industrializacao || (t == Tipo::Compra && r.chance(0.3))) {
            double y = r.real();
            if (y < 0.6) { e.cstIpi = "00"; e.aliquotaIpi = r.pick(std::vector<double>{5, 10, 15}); }
            else e.cstIpi = "03";
        }
        // Whatever has no IPI code by now is marked 03, not taxed, so that no item goes without a
        // code.
        if (e.cstIpi.empty()) e.cstIpi = "03";
        // Rates accompany situation 50 only; 70 and 98 leave the PIS and COFINS rates at their
        // defaults.
        double z = r.real();
        if (z < 0.6) { e.cstPisCofins = "50"; e.aliquotaPis = 1.65; e.aliquotaCofins = 7.6; }
        else if (z < 0.9) e.cstPisCofins = "70";
        else e.cstPisCofins = "98";
        // The rate difference is due on goods for own use that come from another state with an
        // ICMS rate. From SP to PR it is 19.5 - 12 = 7.5. Both other conditions matter: without an
        // ICMS rate the whole internal rate would count as the difference.
        if (t == Tipo::UsoConsumo && !interno && e.aliquotaIcms > 0) e.aliquotaDifal = interna - e.aliquotaIcms;
        return e;
    }

    // The first call for an owner draws a starting number from 1000 to 90000; later calls continue
    // from it one by one. Two invoices of one owner therefore do not share a number.
    long long numero(long long dono) {
        auto it = proximoNumero.find(dono);
        if (it == proximoNumero.end()) it = proximoNumero.emplace(dono, r.between(1000, 90000)).first;
        return it->second++;
    }

    // `quando`, or the demo's day at that hour of it when `quando` falls after it:
    // nothing the demo records happened after its day.
    core::DateTime ateODia(core::DateTime quando, double hora) const {
        // A time before the end of the demo's day passes unchanged. With base 100 and hour 0.8,
        // 100.4 stays as it is and 101.4 becomes 100.8.
        return quando < base + 1 ? quando : base + hora;
    }

    void nfe(long long id, int empresa, long long num, const std::string& serie, const std::string& especie,
             const std::string& modelo, const std::string& situacaoNota, int emitente, const std::string& chave,
             core::DateTime emissao, long long seqNota, core::DateTime criacao) {
        // Translates the invoice status into the document's own: "C" stays "C", "R" becomes "G",
        // and an "A" on a document the company issues itself becomes "D". Everything else counts
        // as authorised, "A".
        std::string sit = situacaoNota == "C" ? "C" : situacaoNota == "R" ? "G" : situacaoNota == "A" && emitente ? "D" : "A";
        // A document in status "D" gets no protocol, and for the same reason no authorisation date
        // below. The others derive the protocol from their key, so it does not repeat.
        std::string protocolo = sit == "D" ? "" : std::to_string(135000000000000LL + id);
        run(insNfe, {v(id), empresa, v(num), serie, especie, modelo, sit, 1, emitente, chave, vt(protocolo),
                     vd(emissao), v(seqNota), r.pick(c.usuarios), vd(criacao),
                     protocolo.empty() ? core::Variant() : vd(emissao)});
        // The first authorised document gets a letter in any case, later ones with a chance of 6%.
        // The test on cce_ comes first, so no random value is used up for that first one.
        if (sit == "A" && (!cce_ || r.chance(0.06))) {
            cce_ = true;
            // One or two letters, a day apart. When the demo's day cuts both off, the 0.01 added
            // for each letter still puts the second after the first. Multiplying the key by ten
            // leaves room for the letter's number in the protocol.
            int n = static_cast<int>(r.between(1, 2));
            for (int k = 1; k <= n; ++k)
                run(insCce,
                    {v(sqCce.proximo()), v(id), k,
                     std::string(k == 1 ? "Correção do endereço de entrega." : "Correção do peso líquido."),
                     vd(ateODia(criacao + k, 0.9 + 0.01 * k)), std::to_string(135100000000000LL + id * 10 + k)});
        }
    }

    // Writes one invoice with all that hangs on it. The kind, parties and lines are settled in
    // memory first, because the header row needs the totals and the document's key; then come the
    // header, linked orders or freight, the NF-e, the items, the tax lines and the titles.
    void nota(long long n) {
        // The first invoices cover every kind and status, some of them today,
        // so that even the smallest demo shows each case on the list's default opening.
        static const char* situacoes[] = {"F", "C", "R", "A", "D", "V", "C", "D", "F"};
        // The status list above needs one entry for each category, since n indexes both.
        bool cobertura = n < static_cast<long long>(categorias().size());
        Tipo t = cobertura ? categorias()[static_cast<std::size_t>(n)].tipo : sorteiaTipo();
        // Relies on the categories standing in the order of Tipo.
        std::size_t ci = static_cast<std::size_t>(t);
        long long categoria = categoriaIds[ci];
        const Categoria& k = categorias()[ci];
        int empresa = c.empresas[static_cast<std::size_t>(r.between(0, static_cast<std::int64_t>(c.empresas.size()) - 1))];
        std::string situacao = cobertura ? situacoes[n] : sorteiaSituacao();
        // Without customers a return falls back to a supplier and is written like an ordinary
        // incoming invoice.
        bool devolucao = t == Tipo::Devolucao && !clientes.empty();
        const Parte& parte = devolucao ? r.pick(clientes) : t == Tipo::Produtor ? r.pick(produtores) : r.pick(fornecedores);
        // A price complement points at an earlier purchase of the same supplier
        // and company, and complements its materials.
        const Compra* origemComplemento = nullptr;
        if (t == Tipo::Complemento) {
            auto it = comprasPorFornecedor.find(parte.codigo);
            if (it != comprasPorFornecedor.end() && !it->second.empty()) {
                // The supplier's latest purchase, whose company replaces the one drawn above. The
                // pointer stays valid through this call, because purchases are appended only for
                // the two purchase kinds. With no earlier purchase it stays null and the
                // complement refers to nothing.
                origemComplemento = &it->second.back();
                empresa = origemComplemento->empresa;
            }
        }
        // Read after a complement may have changed the company; taken earlier, the destination
        // state could belong to another company.
        const Parte& emp = empresas[empresa];
        // Returns are "D" and producer notes "F" or "E" in equal parts. Of the rest about 3% are
        // "R", 2% of what remains "A", and the others "M", the only origin that gets costs and
        // titles below.
        std::string origem = devolucao ? "D" : t == Tipo::Produtor ? (r.chance(0.5) ? "F" : "E")
                                                : r.chance(0.03) ? "R" : r.chance(0.02) ? "A" : "M";
        long long seq = sqNota.proximo();
        // The covering invoices and a tenth of the others are entered on the demo's day, the rest
        // 1 to 120 days before it. The issue date lies up to four days earlier still.
        core::DateTime dia = cobertura || r.chance(0.1) ? base : base - static_cast<double>(r.between(1, 120));
        core::DateTime emissao = dia - static_cast<double>(r.between(0, 4));
        std::string serie = r.chance(0.85) ? "1" : "2";
        // A return is issued by the company itself, so it takes its number from the company's
        // series under the negative key.
        long long num = numero(devolucao ? -empresa : parte.codigo);
        int modelo = k.modelo;   // ID of VELTA_FIS.MODELO_DOCUMENTO_EFD
        std::string codigoModelo = modelo == 6 ? "55" : modelo == 7 ? "57" : modelo == 3 ? "06" : modelo == 2 ? "04" : "01";
        std::string especie = modelo == 7 ? "CTE" : modelo == 6 ? "NFE" : "NF";

        // Items and their values.
        std::vector<trib::ItemFiscal> fiscais;
        double produtos = 0, ipi = 0, st = 0, servico = 0;
        // The product of two draws favours short invoices: 0.5 and 0.5 give 1 + 5 = 6 items, 0.3
        // and 0.3 give 2. The count stays between 1 and 20.
        int nItens = std::min(20, 1 + static_cast<int>(std::floor(20 * r.real() * r.real())));
        if (t == Tipo::Frete || t == Tipo::Energia) nItens = 1;
        std::string ufOrigem = parte.uf, ufDestino = emp.uf;
        // Only models 6 and 7 have an electronic document. Half of the drawn invoices in status
        // "A" go without one, except returns, which the company issues itself.
        bool temNfe = (modelo == 6 || modelo == 7) && (cobertura || situacao != "A" || devolucao || r.chance(0.5));
        // The key is taken now because the header row stores it, although the document's own row
        // is written later. 0 means no document and is bound as Null.
        long long idNfe = temNfe ? sqNfe.proximo() : 0;
        struct Linha { trib::EntradaItem e; trib::ValoresItem val; const Mat* m; };
        std::vector<Linha> linhas;
        // Producer notes have no material lines; they list cattle by species further down.
        if (t != Tipo::Produtor) {
            for (int i = 0; i < nItens; ++i) {
                Linha l{item(t, ufOrigem, ufDestino), {}, &r.pick(materiais)};
                // A complement takes its materials from the purchase and starts over when it has
                // more items: with two materials, the third item uses the first again.
                if (origemComplemento && !origemComplemento->materiais.empty())
                    l.m = origemComplemento->materiais[static_cast<std::size_t>(i) % origemComplemento->materiais.size()];
                if (devolucao) l.e.valorDesconto = 0;   // returned as sold
                if (t == Tipo::Complemento) {
                    // A price complement: a value without quantity.
                    l.e.quantidade = 1;
                    l.e.valorUnitario = static_cast<double>(r.between(500, 50000)) / 100;
                    l.e.valorDesconto = 0;
                }
                // Must come after the changes to discount, quantity and price above, since the
                // amounts are worked out from them.
                l.val = trib::calculaItem(l.e);
                auto f = trib::itemFiscal(l.e, l.val);
                // The tax type stored for the situation code takes precedence; a code missing from
                // the table keeps the type that itemFiscal set.
                auto tc = tipoCst.find(l.e.cstIcms);
                if (tc != tipoCst.end()) f.tipoIcms = tc->second;
                fiscais.push_back(f);
                produtos += l.val.valorMercadoria;
                ipi += l.val.valorIpi;
                st += l.val.valorIcmsSt;
                // Kept for the service column only. The amount is already part of the products, so
                // the total below does not add it again.
                if (t == Tipo::Servico) servico += l.val.valorMercadoria;
                linhas.push_back(l);
            }
        }
        struct Especie { int especie; double qtd, peso, unit, total; };
        std::vector<Especie> especies;
        if (t == Tipo::Produtor) {
            // At most four species lines to an invoice.
            for (int i = 0; i < std::min(nItens, 4); ++i) {
                Especie e{static_cast<int>(r.between(1, 4)), static_cast<double>(r.between(5, 120)), 0, 0, 0};
                // 380 to 560 of weight for each head, so 10 head at 450 weigh 4500. The price
                // below is for one head, from 1800.00 to 3200.00, and the total ignores the
                // weight.
                e.peso = r2(e.qtd * static_cast<double>(r.between(380, 560)));
                e.unit = static_cast<double>(r.between(180000, 320000)) / 100;
                e.total = r2(e.qtd * e.unit);
                produtos += e.total;
                // Cattle enters the tax summary with its merchandise value and situation 90,
                // without ICMS amounts.
                trib::ItemFiscal f;
                f.cfop = ufOrigem == ufDestino ? 1101 : 2101;
                f.valorMercadoria = e.total;
                f.cstIcms = "90";
                auto tc = tipoCst.find("90");
                if (tc != tipoCst.end()) f.tipoIcms = tc->second;
                fiscais.push_back(f);
                especies.push_back(e);
            }
        }
        produtos = r2(produtos);
        double frete = t == Tipo::Compra && r.chance(0.2) ? static_cast<double>(r.between(1000, 90000)) / 100 : 0;
        double despesas = r.chance(0.05) ? static_cast<double>(r.between(100, 5000)) / 100 : 0;
        double descontos = r.chance(0.05) ? r2(produtos * 0.02) : 0;
        // IPI and substitution tax are rounded before they are added, as they are in their own
        // columns, so the total equals the sum of what is stored. Products of 1000.00 with 20.00
        // discount, 50.00 freight and 100.00 IPI give 1130.00.
        double total = r2(produtos - descontos + frete + despesas + r2(ipi) + r2(st));

        std::string chave;
        if (temNfe) {
            auto p = core::decodeDate(emissao);
            // The key carries the state and CNPJ of whoever issued the document: the company for a
            // return, otherwise the other party.
            const Parte& emitente = devolucao ? emp : parte;
            // The last argument is derived from the invoice's key and cut to eight digits, so it
            // needs no random draw: key 1 gives 7932.
            chave = chaveAcesso(codigoOrgao(emitente.uf), p.year, p.month, emitente.cnpj, std::stoi(codigoModelo),
                                std::stoi(serie), num, 1, (seq * 7919 + 13) % 100000000);
        }
        // The settled divergence appears on invoices in status "D" or "C". Invoices 6 and 7 of the
        // covering set have these statuses and receive it for certain, the drawn ones in three
        // cases out of ten.
        bool baixa = (situacao == "D" || situacao == "C") && (n == 6 || n == 7 || (!cobertura && r.chance(0.3)));
        long long transportadora = !c.transportadoras.empty() && (t == Tipo::Compra || t == Tipo::Frete) && r.chance(0.5)
                                       ? r.pick(c.transportadoras) : 0;
        // Exactly one of supplier and customer is filled: the customer on a return, the supplier
        // otherwise. The settlement time goes through ateODia because 1.4 days after an entry of
        // today would lie beyond the demo's day.
        run(insNota,
            {v(seq), empresa, v(num), serie, especie, vd(emissao), vd(dia), vd(dia), situacao, origem, v(categoria),
             devolucao ? Variant() : v(parte.codigo), devolucao ? v(parte.codigo) : Variant(),
             transportadora ? v(transportadora) : Variant(), produtos, descontos, frete, despesas, r2(ipi), r2(st),
             r2(servico), total, std::string(situacao == "F" ? "S" : "N"),
             r.chance(0.2) ? Variant("Mercadoria conferida no recebimento.") : Variant(),
             t == Tipo::Produtor ? v(propriedadePorProdutor[parte.codigo]) : Variant(), parte.uf,
             std::string(frete > 0 ? "C" : "F"), vt(chave), modelo, temNfe ? v(idNfe) : Variant(),
             t == Tipo::Energia ? Variant(static_cast<int>(r.between(1, 3))) : Variant(0),
             t == Tipo::Energia ? Variant(static_cast<int>(r.between(1, 14))) : Variant(0),
             t == Tipo::Frete ? v(r.pick(cidadeIds)) : Variant(), t == Tipo::Frete ? v(r.pick(cidadeIds)) : Variant(),
             baixa ? Variant(r.pick(c.usuarios)) : Variant(), baixa ? vd(ateODia(dia + 1.4, 0.8)) : Variant(),
             baixa ? Variant("Divergência conferida com o fornecedor.") : Variant(),
             origemComplemento ? v(origemComplemento->numero) : Variant(),
             origemComplemento ? Variant(origemComplemento->serie) : Variant()});
        // A third of the purchases deliver a purchase order of the supplier, issued days before.
        if ((t == Tipo::Compra || t == Tipo::Industrializacao) && !linhas.empty() && r.chance(0.33)) {
            // The year of the issue date is part of the order's key and is repeated in its items
            // and in the delivery link. The order itself is dated 2 to 20 days earlier.
            auto p = core::decodeDate(emissao);
            long long ordem = ++proximaOrdem;
            run(insOrdem, {p.year, v(ordem), empresa, v(parte.codigo), vd(emissao - static_cast<double>(r.between(2, 20))),
                           empenhos.empty() ? Variant() : v(r.pick(empenhos)), produtos});
            // The order repeats the invoice's quantities and prices, so the delivery matches it in
            // full.
            for (const auto& l : linhas)
                run(insItemCompra, {v(sqItemCompra.proximo()), p.year, v(ordem), v(l.m->codigo), l.e.quantidade,
                                    l.e.valorUnitario});
            run(insEntregue, {v(seq), p.year, v(ordem), vd(dia)});
        }
        // A freight invoice carries the freight of earlier purchases of its company.
        if (t == Tipo::Frete) {
            // Goes through the suppliers in the order of their codes, looks at the latest purchase
            // of each, and links it with a chance of 30% if the company is the same. It stops
            // after two and may find none.
            int ligadas = 0;
            for (auto it = comprasPorFornecedor.begin(); it != comprasPorFornecedor.end() && ligadas < 2; ++it)
                if (!it->second.empty() && it->second.back().empresa == empresa && r.chance(0.3)) {
                    run(insFrete, {v(sqFrete.proximo()), v(seq), v(it->second.back().seq)});
                    ++ligadas;
                }
        }
        if (t == Tipo::Compra || t == Tipo::Industrializacao) {
            Compra compra{seq, empresa, num, serie, {}};
            for (const auto& l : linhas) compra.materiais.push_back(l.m);
            // Recorded only now, so an invoice cannot refer to itself. Later complements and
            // freight invoices find it here.
            comprasPorFornecedor[parte.codigo].push_back(std::move(compra));
        }
        // The creation time falls between 08:24 (0.35 of a day) and 15:04, 400 minutes later.
        if (temNfe)
            nfe(idNfe, empresa, num, serie, especie, codigoModelo, situacao, devolucao ? 1 : 0, chave, emissao, seq,
                dia + 0.35 + static_cast<double>(r.between(0, 400)) / 1440);
        // Counts through the goods lines and the cattle lines, although an invoice has just one of
        // the two.
        int numeroItem = 0;
        // One store for the whole invoice, in four cases out of five the central one; the codes
        // are those created by cadastros().
        int almoxarifado = empresa * 10 + (r.chance(0.8) ? 1 : 2);
        long long devolucaoId = 0, devolucaoNota = 0;
        if (devolucao) {
            devolucaoId = sqDev.proximo();
            run(insDev, {v(devolucaoId), v(seq), empresa, v(parte.codigo), vd(dia),
                         std::string(r.chance(0.5) ? "Mercadoria avariada" : "Desacordo com o pedido")});
            // The outgoing invoice the customer gives back.
            long long saida = sqNotaSaida.proximo();
            // The invoice being returned is 5 to 40 days older and has the same total. Its number
            // comes from a series apart from the returns': for company 3 the keys are -1003 and
            // -3.
            run(insNotaSaida, {v(saida), empresa, v(numero(-1000 - empresa)), vd(dia - static_cast<double>(r.between(5, 40))),
                               v(parte.codigo), total});
            devolucaoNota = sqDevNota.proximo();
            run(insDevNota, {v(devolucaoNota), v(devolucaoId), v(saida)});
        }
        for (const auto& l : linhas) {
            // The document line is written first because the entry item, return item or cattle
            // line stores its key. It exists even without an electronic document, with that
            // reference left Null.
            long long idItemNota = sqItemNota.proximo();
            run(insItemNota, {v(idItemNota), temNfe ? v(idNfe) : Variant(), ++numeroItem, v(l.m->codigo), vt(l.m->ncm),
                              l.e.cfop, l.m->unidade, l.e.quantidade, l.e.valorUnitario, l.val.valorMercadoria});
            const auto& e = l.e;
            const auto& x = l.val;
            if (devolucao) {
                run(insDevItem, {v(sqDevItem.proximo()), v(devolucaoNota), v(l.m->codigo), v(idItemNota), e.quantidade,
                                 e.valorUnitario, almoxarifado, e.cfop, vt(e.cstIcms), e.aliquotaIcms, x.baseIcms,
                                 e.reducaoIcms, x.valorIcms, x.baseIcmsSt, e.aliquotaIcmsSt, x.valorIcmsSt, vt(e.cstIpi),
                                 e.aliquotaIpi, x.baseIpi, x.valorIpi, vt(e.cstPisCofins), e.aliquotaPis,
                                 e.aliquotaCofins, x.basePis, x.valorPis, x.valorCofins, vt(l.m->ncm),
                                 std::string(creditoDoCfop(e.cfop).base), std::string(creditoDoCfop(e.cfop).tipo)});
                // Returned goods are recorded as return items only, so they get neither an entry
                // item nor lots.
                continue;
            }
            double interna = aliquotaInterna(ufDestino);
            long long seqItem = sqItem.proximo();
            // The credit flags are 1 only where a tax amount exists, and one flag taken from PIS
            // serves COFINS as well. The origin state's rate and the form "U" are set only when
            // there is a rate difference.
            run(insItem, {v(seqItem), v(seq), v(l.m->codigo), l.m->unidade, vt(l.m->ncm), v(idItemNota),
                          e.cfop, e.quantidade, e.valorUnitario, e.valorDesconto, x.valorMercadoria, x.valorTotal,
                          vt(e.cstIcms), e.aliquotaIcms, e.reducaoIcms, x.baseIcms, x.valorIcms,
                          x.valorIcms > 0 ? 1 : 0, x.baseIcmsSt, e.aliquotaIcmsSt, x.valorIcmsSt, vt(e.cstIpi),
                          e.aliquotaIpi, x.baseIpi, x.valorIpi, vt(e.cstPisCofins), e.aliquotaPis, e.aliquotaCofins,
                          x.basePis, x.baseCofins, x.valorPis, x.valorCofins, x.valorPis > 0 ? 1 : 0, e.aliquotaIss,
                          x.baseIss, x.valorIss, interna, e.aliquotaDifal > 0 ? Variant(e.aliquotaIcms) : Variant(0),
                          e.aliquotaDifal, x.baseDifal, x.valorDifal,
                          e.aliquotaDifal > 0 ? Variant("U") : Variant(), almoxarifado,
                          std::string(creditoDoCfop(e.cfop).base), std::string(creditoDoCfop(e.cfop).tipo)});
            // Lots of the materials that take them: one or two, adding up to the
            // quantity (a price complement's single unit included: its item is
            // checked against its lots like any other).
            if (l.m->lote) {
                // Two lots need a quantity of at least 2, or the first half could round down to
                // nothing.
                int partes = e.quantidade >= 2 && r.chance(0.4) ? 2 : 1;
                // The first lot takes the whole part of the half and the second the remainder:
                // 7.25 becomes 3 and 4.25. Rounding to four decimals removes the residue of the
                // subtraction.
                double primeira = partes == 2 ? std::floor(e.quantidade / 2) : e.quantidade;
                for (int k = 0; k < partes; ++k)
                    run(insLote, {v(sqLote.proximo()), v(seqItem), v(l.m->codigo),
                                  k == 0 ? primeira : core::roundTo(e.quantidade - primeira, 4),
                                  vd(dia + static_cast<double>(r.between(30, 720))),
                                  "L" + std::to_string(r.between(10000, 99999))});
            }
        }
        for (const auto& e : especies) {
            long long idItemNota = sqItemNota.proximo();
            // Cattle has no material or NCM; the CFOP is the one used in its fiscal item above.
            run(insItemNota, {v(idItemNota), temNfe ? v(idNfe) : Variant(), ++numeroItem, Variant(), Variant(),
                              ufOrigem == ufDestino ? 1101 : 2101, std::string("CB"), e.qtd, e.unit, e.total});
            run(insEspecie, {v(sqEspecie.proximo()), v(seq), e.especie, e.qtd, e.peso, e.unit, e.total,
                             ufOrigem == ufDestino ? 1101 : 2101, v(idItemNota)});
        }
        // trib::linhasTributacao turns the collected items into the tax rows of the invoice. A
        // CFOP of 0 is stored as Null.
        for (const auto& l : trib::linhasTributacao(fiscais))
            run(insTrib, {v(sqTrib.proximo()), v(seq), l.tipoImposto, l.tipoTributacao, l.cfop ? Variant(l.cfop) : Variant(),
                          l.base, l.aliquota, l.valor});
        if (t == Tipo::Produtor) {
            // FUNRURAL withheld from the producer.
            run(insTrib, {v(sqTrib.proximo()), v(seq), 10, 1, Variant(), produtos, 1.5, r2(produtos * 1.5 / 100)});
        }
        // Closed purchases: their financial distribution and payable titles.
        if (situacao == "F" && origem == "M" && !devolucao && total > 0) {
            // Half of the closed purchases are distributed over one to three cost objects.
            if (!empenhoObjeto.empty() && r.chance(0.5)) {
                int nCustos = static_cast<int>(r.between(1, 3));
                double resto = total;
                for (int k = 0; k < nCustos; ++k) {
                    const auto& eo = r.pick(empenhoObjeto);
                    // The last share takes what is left, so the shares add up to the total despite
                    // rounding: 100.00 in three gives 33.33, 33.33 and 33.34. The instalments
                    // below work the same way.
                    double valorCusto = k + 1 == nCustos ? resto : r2(total / nCustos);
                    resto = r2(resto - valorCusto);
                    run(insCusto, {v(sqCusto.proximo()), v(seq), v(eo.second), v(eo.first), valorCusto});
                }
            }
            int parcelas = static_cast<int>(r.between(1, 3));
            double resto = total;
            for (int k = 1; k <= parcelas; ++k) {
                double valorParcela = k == parcelas ? resto : r2(total / parcelas);
                resto = r2(resto - valorParcela);
                // The titles are numbered like "1234-A/1", with the "-A" that cadastros() sets as
                // the company's title complement. They fall due 28, 56 and 84 days after the
                // entry.
                run(insTitulo, {v(sqTitulo.proximo()), empresa, v(parte.codigo),
                                std::to_string(num) + "-A/" + std::to_string(k), v(seq), std::to_string(num), vd(emissao),
                                vd(dia + 28.0 * k), valorParcela});
            }
        }
        // alteracoes() picks the invoices it changes from this list.
        c.notasEntrada.push_back(seq);
        if (o.progresso && (n + 1) % 1000 == 0) o.progresso(n + 1, o.tamanho.notasEntrada);
    }

    // A few invoices were changed after they were entered: their history rows
    // come from the database's triggers, at a server time after the entry.
    void alteracoes() {
        // The draws below need at least one invoice and one user.
        if (c.notasEntrada.empty() || c.usuarios.empty()) return;
        // The session's user is exchanged for each change, so that the history shows different
        // people, and is put back at the end.
        std::string dono = s.state().user;
        auto obs = s.prepare("UPDATE VELTA_MAT.NOTA_ENTRADA SET OBSERVACOES = :1, CONFERIDA = 'S' "
                             "WHERE SEQUENCIAL_NOTA_ENTRADA = :2");
        // Lowers the counted quantity by one, which makes it differ from the invoiced one. Items
        // of one unit or less are left alone so that the count stays above zero.
        auto qtd = s.prepare("UPDATE VELTA_MAT.ITEM_ENTRADA SET QUANTIDADE_CONFERIDA = QUANTIDADE - 1 "
                             "WHERE SEQUENCIAL_NOTA_ENTRADA = :1 AND QUANTIDADE > 1");
        // One change for every twenty invoices and at least one: 250 invoices give 12. The same
        // invoice may be drawn more than once.
        std::size_t n = std::max<std::size_t>(1, c.notasEntrada.size() / 20);
        for (std::size_t i = 0; i < n; ++i) {
            long long seq = r.pick(c.notasEntrada);
            auto entrada = s.selectValue("SELECT DATA_ENTRADA FROM VELTA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                                         {v(seq)});
            // Between 12:00 and 17:00 on the day of entry. The clock must be set before the
            // updates, since the triggers take their time from it.
            core::DateTime quando = entrada.toDouble() + 0.5 + static_cast<double>(r.between(0, 300)) / 1440;
            s.setServerClock([quando] { return quando; });
            s.state().user = r.pick(c.usuarios);
            run(obs, {std::string("Conferência: ") + (r.chance(0.5) ? "volumes recontados." : "preço confirmado."), v(seq)});
            if (r.chance(0.4)) run(qtd, {v(seq)});
        }
        // Without this the rest of the generation would run under the last user drawn, and without
        // the next line under the last invoice's clock.
        s.state().user = dono;
        relogioDoDia(s, o);
    }
};

} // namespace

// Reads the reference data, writes the master data, generates the invoices and then changes a few.
// Invoices are numbered from 0, and the first nine cover the categories, so a demo size below nine
// leaves some kinds out.
void gerarNotasEntrada(Session& s, Contexto& c, const Opcoes& o) {
    if (c.empresas.empty() || c.materiais.empty() || (c.fornecedores.empty() && c.clientes.empty())) return;
    Gerador g(s, c, o);
    // The time of day is cut off so that base is a whole day; without a given date it is the
    // server's day.
    g.base = o.dataBase ? core::dateOf(o.dataBase) : core::dateOf(s.serverNow());
    g.leReferencia();
    // Checked again after reading, because the context may list materials or customers while the
    // database has no active material or no supplier to use.
    if (g.fornecedores.empty() || g.materiais.empty()) return;
    g.cadastros();
    g.cadastrosFiscais();
    // Opened after the master data and closed right after the last invoice, so that the in-memory
    // counters are the one source of these keys for as short a time as possible.
    g.abreSequencias();
    g.prepara();
    long long total = o.tamanho.notasEntrada;
    for (long long n = 0; n < total; ++n) g.nota(n);
    // Has to come before the steps below, so that any key they draw from the database lies beyond
    // those written here.
    g.fechaSequencias();
    prepararNotasParaAsTelas(s, c, o);
    g.alteracoes();
    // The electronic documents carry the total of their invoice.
    s.execute("UPDATE VELTA_NFE.NOTA_FISCAL NF SET VALOR_TOTAL = (SELECT N.VALOR_TOTAL FROM VELTA_MAT.NOTA_ENTRADA N "
              "WHERE N.SEQUENCIAL_NOTA_ENTRADA = NF.SEQUENCIAL_NOTA_ENTRADA)");
    // nota() reports at each full thousand; this last call reports the end for any other total.
    if (o.progresso) o.progresso(total, total);
}

} // namespace suitedb::demo
