// The bank slips of the selected notes of the e-document screen and its
// "Documentos" button: the remittance type of the titles' account chooses the
// own slips (the slip form, after the homologation check) or the
// slip-registration service (nosso número, registration, prints); the button
// prints the duplicatas by the configured layout, the slips, and refuses
// notes that are neither authorised nor of a contingency form.
#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "Construcao.h"
#include "U_eDoc.h"
#include "edoc/pages/cte/CTeEDoc.h"
#include "edoc/pages/nfe/NotasEDoc.h"
#include "edoc/pages/romaneio/PaginaRomaneio.h"
#include "U_eDoc_boletos.h"
#include "boleto/PlugBoleto.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/transaction.h"
#include "edoc/operations/U_Rel_Nota_Avulsa_Certificado_Inspecao.h"
#include "edoc/operations/U_eDocImpressaoDocumentos.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "framework/U_Preview.h"
#include "report/dataset_source.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"

using namespace Funcoes;

namespace {

// The titles of the outgoing note of one NF-e.
const char* const kSqlNotaSaidaPlugBoleto =
    "SELECT R.SEQUENCIAL_TITULO_RECEBER FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
    "  JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.SEQUENCIAL_NOTA = R.SEQUENCIAL_NOTA_SAIDA\n"
    " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL ORDER BY R.SEQUENCIAL_TITULO_RECEBER";

// Reads its titles from key 12, which the query's beforeOpen fills from Q_ParametrosPlugBoleto in
// montaBoletos. The ORDER BY gives the print calls the slips in title order, not in the order the
// keys were inserted.
const char* const kSqlSolicitaPlugBoleto =
    "SELECT T.SEQUENCIAL_TITULO_RECEBER, T.VALOR, T.ID_INTEGRACAO_PLUGBOLETO FROM VELTA_FIN.TITULO_RECEBER T\n"
    " WHERE T.SEQUENCIAL_TITULO_RECEBER IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 12)\n"
    " ORDER BY T.SEQUENCIAL_TITULO_RECEBER";

// The slip observation: the account's own when it uses one, else the bank's.
const char* const kSqlObsBancos =
    "SELECT CASE WHEN NVL(CC.UTILIZA_OBSERVACAO_BOLETO, 0) = 1 THEN CC.OBSERVACAO_BOLETO\n"
    "            ELSE (SELECT B.OBSERVACAO_BOLETO FROM VELTA_FIN.BANCO B WHERE B.CODIGO_BANCO = :BANCO) END\n"
    "       OBSERVACAO_BOLETO\n"
    "  FROM DUAL LEFT JOIN VELTA_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE";

// The outgoing notes of the shipping lists in key 13 (a transfer list counts
// as its master list).
const char* const kSqlNotasPlugBoleto =
    "SELECT NS.ID_NOTA_FISCAL, NS.SEQUENCIAL_NOTA_SAIDA\n"
    "  FROM VELTA_MAT.NOTA_SAIDA NS\n"
    "  JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
    "  JOIN VELTA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO\n"
    " WHERE NVL(R.SEQUENCIAL_ROMANEIO_MESTRE, R.SEQUENCIAL_ROMANEIO) IN\n"
    "       (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 13)\n"
    " ORDER BY NS.SEQUENCIAL_NOTA_SAIDA";

// One row per outgoing note of the notes of key 7: its company, its shipping
// list with the list's DISTRIBUIR, the list's "marchant" orders (the
// representative buying for himself under a commission type of composition
// 'R') and whether a duplicata is due (the charge species of the order, else
// of its titles, of type 'CA').
const char* const kSqlDocumentosFinanceiros =
    "SELECT NS.CODIGO_EMPRESA, R.SEQUENCIAL_ROMANEIO, R.DISTRIBUIR, NS.SEQUENCIAL_NOTA_SAIDA,\n"
    "       (SELECT COUNT(*) FROM VELTA_VEN.PEDIDO P2\n"
    "          JOIN VELTA_FIN.REPRESENTANTE RP ON RP.CODIGO_REPRESENTANTE = P2.CODIGO_REPRESENTANTE\n"
    "          JOIN VELTA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = P2.CODIGO_CLIENTE AND CL.ID_ENTIDADE = RP.ID_ENTIDADE\n"
    "          JOIN VELTA_FIN.TIPO_COMISSAO TC ON TC.ID_TIPO_COMISSAO = RP.ID_TIPO_COMISSAO\n"
    "         WHERE P2.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO AND TC.COMPOSICAO = 'R') MARCHANT,\n"
    "       CASE WHEN NVL(EP.TIPO, (SELECT MAX(E.TIPO) FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER RT\n"
    "                                 JOIN VELTA_FIN.TITULO_RECEBER T\n"
    "                                   ON T.SEQUENCIAL_TITULO_RECEBER = RT.SEQUENCIAL_TITULO_RECEBER\n"
    "                                 JOIN VELTA_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA\n"
    "                                WHERE RT.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA)) = 'CA'\n"
    "            THEN 'S' ELSE 'N' END DUPLICATA\n"
    "  FROM VELTA_NFE.NOTA_FISCAL NF\n"
    "  JOIN VELTA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = NF.SEQUENCIAL_NOTA\n"
    "  LEFT JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
    "  LEFT JOIN VELTA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO\n"
    "  LEFT JOIN VELTA_FIN.ESPECIE_COBRANCA EP ON EP.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA\n"
    " WHERE NF.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 7)\n"
    " ORDER BY NS.SEQUENCIAL_NOTA_SAIDA DESC";

// The orders of a shipping list whose representative has commission type 3.
const char* const kSqlVerificaMarchant =
    "SELECT COUNT(*) QTDE FROM VELTA_VEN.PEDIDO P\n"
    "  JOIN VELTA_FIN.REPRESENTANTE RP ON RP.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE\n"
    " WHERE P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO AND RP.ID_TIPO_COMISSAO = 3";

// The receivable titles of the notes of key 7 by charge species, account and
// Supplier Pay authorisation, with the account's number and digit.
const char* const kSqlHomologacao =
    "SELECT T.ID_ESPECIE_COBRANCA,\n"
    "       NVL(T.SEQ_CONTA_CORRESPONDENTE, NVL(T.SEQUENCIAL_CONTA_CORRENTE, B.SEQUENCIAL_CONTA_CORRENTE)) CONTA,\n"
    "       T.SUPPLIER_CODIGO_AUTORIZACAO, MAX(CC.NUMERO_CONTA || '-' || CC.DIGITO_CONTA) CONTA_TEXTO\n"
    "  FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
    "  JOIN VELTA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    "  JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.SEQUENCIAL_NOTA = R.SEQUENCIAL_NOTA_SAIDA\n"
    "  LEFT JOIN VELTA_FIN.BANCO B ON B.CODIGO_BANCO = T.CODIGO_BANCO\n"
    "  LEFT JOIN VELTA_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE =\n"
    "       NVL(T.SEQ_CONTA_CORRESPONDENTE, NVL(T.SEQUENCIAL_CONTA_CORRENTE, B.SEQUENCIAL_CONTA_CORRENTE))\n"
    " WHERE NF.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 7)\n"
    " GROUP BY T.ID_ESPECIE_COBRANCA,\n"
    "       NVL(T.SEQ_CONTA_CORRESPONDENTE, NVL(T.SEQUENCIAL_CONTA_CORRENTE, B.SEQUENCIAL_CONTA_CORRENTE)),\n"
    "       T.SUPPLIER_CODIGO_AUTORIZACAO";

// Counts the titles without a DATA_BAIXA among the outgoing notes of key 9. The count is also 0
// when key 9 is empty or its notes have no titles, so a 0 does not prove that something was paid;
// titulosReceberBaixados builds on this.
const char* const kSqlTitulosAbertos =
    "SELECT COUNT(*) QTDE FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
    "  JOIN VELTA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    " WHERE R.SEQUENCIAL_NOTA_SAIDA IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 9)\n"
    "   AND T.DATA_BAIXA IS NULL";

// The open receivable titles of one outgoing note that a bank slip is made
// for (charge species of type 'CO'): a note paid otherwise (by card, in cash)
// has none and goes to no slip run.
const char* const kSqlTitulosBoletoDaSaida =
    "SELECT COUNT(*) QTDE FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
    "  JOIN VELTA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    "  JOIN VELTA_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA\n"
    " WHERE R.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA_SAIDA AND T.DATA_BAIXA IS NULL AND E.TIPO = 'CO'";

// The duplicata statements; the one chosen is kept in sql_impressao_duplicata.
const char* const kSqlImpressaoDuplicata =
    "SELECT T.SEQUENCIAL_TITULO_RECEBER, T.NUMERO_TITULO, T.VALOR, NS.NOTA_SAIDA, NS.SERIE, C.RAZAO_SOCIAL,\n"
    "       CASE WHEN E.IMPRESSAO_VENCIMENTO_FAT = 'O' THEN NVL(T.DATA_VENCIMENTO_ORIGINAL, T.DATA_VENCIMENTO)\n"
    "            ELSE T.DATA_VENCIMENTO END DATA_VENCIMENTO\n"
    "  FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
    "  JOIN VELTA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    "  JOIN VELTA_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA AND E.TIPO = 'CA'\n"
    "  JOIN VELTA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA\n"
    "  LEFT JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE\n"
    " WHERE R.SEQUENCIAL_NOTA_SAIDA IN (SELECT K.NUMERO FROM VELTA.CLAUSULA_IN K WHERE K.CHAVE = 8)";
// Unlike kSqlImpressaoDuplicata, this one takes titles of every charge species, uses the title's
// own due date without looking at the original one, and names the customer of the title instead of
// the customer of the note.
const char* const kSqlImpressaoDuplicataMetodoC =
    "SELECT T.SEQUENCIAL_TITULO_RECEBER, T.NUMERO_TITULO, T.VALOR, NS.NOTA_SAIDA, NS.SERIE, C.RAZAO_SOCIAL,\n"
    "       T.DATA_VENCIMENTO\n"
    "  FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
    "  JOIN VELTA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    "  JOIN VELTA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA\n"
    "  LEFT JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = T.CODIGO_CLIENTE\n"
    " WHERE R.SEQUENCIAL_NOTA_SAIDA IN (SELECT K.NUMERO FROM VELTA.CLAUSULA_IN K WHERE K.CHAVE = 8)";
// The GROUP BY folds the titles of a note into one duplicata for the note's whole value. Note 1234
// with three titles gives the single row "1234-1", valued at VALOR_TOTAL, with the lowest title
// sequence and the earliest of the three due dates.
const char* const kSqlDuplicataMarchant =
    "SELECT MIN(T.SEQUENCIAL_TITULO_RECEBER) SEQUENCIAL_TITULO_RECEBER, NS.NOTA_SAIDA || '-1' NUMERO_TITULO,\n"
    "       NS.VALOR_TOTAL VALOR, NS.NOTA_SAIDA, NS.SERIE, C.RAZAO_SOCIAL, MIN(T.DATA_VENCIMENTO) DATA_VENCIMENTO\n"
    "  FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
    "  JOIN VELTA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    "  JOIN VELTA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA\n"
    "  LEFT JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = T.CODIGO_CLIENTE\n"
    " WHERE R.SEQUENCIAL_NOTA_SAIDA IN (SELECT K.NUMERO FROM VELTA.CLAUSULA_IN K WHERE K.CHAVE = 8)\n"
    " GROUP BY NS.NOTA_SAIDA, NS.VALOR_TOTAL, NS.SERIE, C.RAZAO_SOCIAL";
// One duplicata per installment of the order's payment condition, due its days
// after the exit; a single one due at the exit when the order has no condition.
const char* const kSqlDuplicataSemTitulo =
    "SELECT NULL SEQUENCIAL_TITULO_RECEBER, NS.NOTA_SAIDA NUMERO_TITULO, NS.VALOR_TOTAL VALOR, NS.NOTA_SAIDA,\n"
    "       NS.SERIE, C.RAZAO_SOCIAL, NS.DATA_SAIDA + NVL(PC.DIAS, 0) DATA_VENCIMENTO, PC.PARCELA\n"
    "  FROM VELTA_MAT.NOTA_SAIDA NS\n"
    "  LEFT JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
    "  LEFT JOIN VELTA_VEN.PARCELA_CONDICAO PC ON PC.CODIGO_CONDICAO = P.CODIGO_CONDICAO\n"
    "  LEFT JOIN VELTA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE\n"
    " WHERE NS.SEQUENCIAL_NOTA_SAIDA IN (SELECT K.NUMERO FROM VELTA.CLAUSULA_IN K WHERE K.CHAVE = 8)\n"
    " ORDER BY NS.NOTA_SAIDA, PC.PARCELA";

// The return vouchers of a note: the credit occurrences of its unused incoming notes.
const char* const kSqlVoucher =
    "SELECT B.ID_BOLETIM_OCORRENCIA_DEV, NE.NOTA_ENTRADA, NE.SERIE SERIE_ENTRADA, NF.NUMERO_DOCUMENTO NOTA_SAIDA,\n"
    "       NF.SERIE SERIE_SAIDA, NE.VALOR_TOTAL, NE.SEQUENCIAL_NOTA_ENTRADA\n"
    "  FROM VELTA_VEN.BOLETIM_OCORRENCIA_DEV B\n"
    "  JOIN VELTA_MAT.NOTA_ENTRADA NE ON NE.SEQUENCIAL_NOTA_ENTRADA = B.SEQUENCIAL_NOTA_ENTRADA\n"
    "  JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = NE.ID_NOTA_FISCAL\n"
    " WHERE B.OPCAO_DEVOLUCAO = 'C' AND NVL(NE.VOUCHER_UTILIZADO, 0) = 0 AND NE.ID_NOTA_FISCAL = :ID_NOTAFISCAL\n"
    " ORDER BY B.ID_BOLETIM_OCORRENCIA_DEV";

// The delivery stubs still missing: the outgoing notes, not cancelled, of the
// permitted companies that print them, of the customers of the shipping lists
// in key 14, without a stub number and out for at least the company's days;
// the orders' notes and, after them, the hand-made ones.
#define VELTA_CANHOTO_PENDENTE                                                                                  \
    "   AND NVL(PV.IMPRIME_CANHOTO_PENDENTE_FAT, 0) = 1 AND NVL(NS.SITUACAO, 'I') <> 'C'\n"                       \
    "   AND NVL(NF.SITUACAO, 'A') <> 'C'\n"                                                                       \
    "   AND NS.CODIGO_CLIENTE IN (SELECT PC.CODIGO_CLIENTE FROM VELTA_VEN.PEDIDO PC\n"                            \
    "                              WHERE PC.SEQUENCIAL_ROMANEIO IN\n"                                            \
    "                                    (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 14))\n"        \
    "   AND NOT EXISTS (SELECT 1 FROM VELTA_MAT.NOTA_SAIDA_CANHOTO SC\n"                                          \
    "                    WHERE SC.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA AND SC.NUMERO_CANHOTO IS NOT NULL)\n" \
    "   AND NS.DATA_SAIDA <= SYSDATE - NVL(PV.CANHOTO_PENDENTE_DIAS, 0)\n"
// The two halves of the UNION ALL must list the same columns in the same order, so the hand-made
// half fills the plate, the shipping list and the representative with NULL. ORIGEM splits the
// notes between them, null counting as 'A', so no note falls in both halves. The field names in
// mostraCanhotos refer to these aliases, and a renamed alias must be changed there too.
const char* const kSqlRelatorio =
    "SELECT CL.CGC CNPJ_CLIENTE, CL.RAZAO_SOCIAL NOME_CLIENTE, NS.NOTA_SAIDA, NS.SERIE, NF.DATA_EMISSAO,\n"
    "       NS.DATA_SAIDA, NS.VALOR_TOTAL, EQ.PLACA PLACA_VEICULO, P.SEQUENCIAL_ROMANEIO, NS.SITUACAO,\n"
    "       NF.CHAVE_ACESSO, EM.RAZAO_SOCIAL NOME_EMPRESA, RP.NOME REPRESENTANTE, USER USUARIO\n"
    "  FROM VELTA_MAT.NOTA_SAIDA NS\n"
    "  JOIN VELTA.EMPRESAS_PERMITIDAS EM ON EM.CODIGO_EMPRESA = NS.CODIGO_EMPRESA\n"
    "  JOIN VELTA_VEN.PARAMETROS PV ON PV.CODIGO_EMPRESA = NS.CODIGO_EMPRESA\n"
    "  JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
    "  LEFT JOIN VELTA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = NS.CODIGO_CLIENTE\n"
    "  LEFT JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
    "  LEFT JOIN VELTA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO\n"
    "  LEFT JOIN VELTA_FRO.EQUIPAMENTO EQ ON EQ.CODIGO_EQUIPAMENTO = R.CODIGO_VEICULO\n"
    "  LEFT JOIN VELTA_FIN.REPRESENTANTE RP ON RP.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE\n"
    " WHERE NVL(NS.ORIGEM, 'A') = 'A'\n" VELTA_CANHOTO_PENDENTE
    "UNION ALL\n"
    "SELECT CL.CGC CNPJ_CLIENTE, CL.RAZAO_SOCIAL NOME_CLIENTE, NS.NOTA_SAIDA, NS.SERIE, NF.DATA_EMISSAO,\n"
    "       NS.DATA_SAIDA, NS.VALOR_TOTAL, NULL PLACA_VEICULO, NULL SEQUENCIAL_ROMANEIO, NS.SITUACAO,\n"
    "       NF.CHAVE_ACESSO, EM.RAZAO_SOCIAL NOME_EMPRESA, NULL REPRESENTANTE, USER USUARIO\n"
    "  FROM VELTA_MAT.NOTA_SAIDA NS\n"
    "  JOIN VELTA.EMPRESAS_PERMITIDAS EM ON EM.CODIGO_EMPRESA = NS.CODIGO_EMPRESA\n"
    "  JOIN VELTA_VEN.PARAMETROS PV ON PV.CODIGO_EMPRESA = NS.CODIGO_EMPRESA\n"
    "  LEFT JOIN VELTA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = NS.CODIGO_CLIENTE\n"
    "  LEFT JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
    " WHERE NVL(NS.ORIGEM, 'A') <> 'A'\n" VELTA_CANHOTO_PENDENTE;
#undef VELTA_CANHOTO_PENDENTE

// One report column: `x` and `w` are millimetres, converted in mostraRelatorio, and `campo` must
// be a column of the query shown. A null `formato` leaves the value without a display format.
struct Coluna {
    const char* campo;
    double x, w;
    const char* formato;
};

// A list report of `q` in a new viewer: a title line and one line per row.
void mostraRelatorio(TF_eDoc& t, db::Query& q, const char* titulo, const char* legenda,
                     std::initializer_list<Coluna> colunas) {
    // The report keeps a pointer to `fonte`, so `fonte` is declared first and is destroyed after
    // `r`. Both end with this function, and the query itself stays with the caller, who must have
    // opened it.
    report::DataSetSource fonte(q);
    report::Report r;
    r.title = titulo;
    r.dataSet = &fonte;
    auto& cabecalho = r.titleBand();
    cabecalho.height = report::mmToUnits(10);
    // The title also makes the label's component name, so "Voucher" gives "ppLabelVoucher". It
    // should therefore stay a plain word, while the text the user reads comes from `legenda`.
    auto& l = cabecalho.add<report::Label>(std::string("ppLabel") + titulo);
    l.caption = legenda;
    l.width = report::mmToUnits(180);
    l.height = report::mmToUnits(7);
    l.font.size = 13;
    l.font.bold = true;
    report::Band& d = r.detail();
    d.height = report::mmToUnits(8);
    // The field name doubles as the component name, which means that a field listed twice would
    // give two components of the same name.
    for (const Coluna& c : colunas) {
        auto& f = d.add<report::DBText>(c.campo);
        f.field = c.campo;
        f.left = report::mmToUnits(c.x);
        f.width = report::mmToUnits(c.w);
        f.height = report::mmToUnits(5);
        f.font.size = 9;
        if (c.formato) f.displayFormat = c.formato;
    }
    t.mostrarRelatorio(r);
}

// The voucher report: one voucher per occurrence.
void mostraVoucher(TF_eDoc& t, db::Query& q) {
    // Each column starts 1 mm after the one before it ends: 0 + 25 leaves the next at 26, and 26 +
    // 25 leaves the next at 52. The last one ends at 104 + 30 = 134 mm. Widening a column means
    // moving all those to its right.
    mostraRelatorio(t, q, "Voucher", "Voucher de Devolução",
                    {{"ID_BOLETIM_OCORRENCIA_DEV", 0, 25, nullptr},
                     {"NOTA_ENTRADA", 26, 25, nullptr},
                     {"SERIE_ENTRADA", 52, 12, nullptr},
                     {"NOTA_SAIDA", 65, 25, nullptr},
                     {"SERIE_SAIDA", 91, 12, nullptr},
                     {"VALOR_TOTAL", 104, 30, "###,##0.00"}});
}

// The pending delivery stubs, on a landscape page under column headings: per
// note a line of the customer, the note and its shipping, and below it the
// company and the access key as a bar code. Each value keeps to its column.
void mostraCanhotos(TF_eDoc& t, db::Query& q) {
    using report::mmToUnits;
    // As in mostraRelatorio, the source is declared before the report that points to it, so it
    // outlives the report.
    report::DataSetSource fonte(q);
    report::Report r;
    r.title = "Canhotos";
    r.page.orientation = report::Orientation::Landscape;
    // On a landscape page 297 mm wide, two margins of 10 mm leave 277 mm. The layout below is
    // built on that width: the rules are 277 mm long, the user name ends at 180 + 97 and the bar
    // code at 147 + 130. A change of margin or paper needs all three changed.
    r.page.leftMargin = r.page.rightMargin = r.page.topMargin = r.page.bottomMargin = 10;
    r.dataSet = &fonte;
    // Places a text in millimetres and sets its font. The height is fixed at 4 mm, so a text that
    // needs more has to be given its height after this call.
    auto texto = [](report::TextPrintable& p, double x, double y, double w, double tamanho, bool negrito) {
        p.left = mmToUnits(x);
        p.top = mmToUnits(y);
        p.width = mmToUnits(w);
        p.height = mmToUnits(4);
        p.font.size = tamanho;
        p.font.bold = negrito;
    };
    // Adds a label and hands it back, so that the caller can still change what `texto` has set, as
    // the title does with its height and the right-aligned headings with their alignment.
    auto rotulo = [&](report::Band& b, const std::string& nome, const std::string& caption, double x, double y,
                      double w, double tamanho, bool negrito) -> report::Label& {
        auto& l = b.add<report::Label>(nome);
        l.caption = caption;
        texto(l, x, y, w, tamanho, negrito);
        return l;
    };
    // Draws a rule across the whole 277 mm at height `y`. Its thickness of 1 is in report units,
    // not in millimetres.
    auto linha = [](report::Band& b, double y) {
        auto& s = b.add<report::Shape>();
        s.shape = report::ShapeKind::HorizontalLine;
        s.left = 0;
        s.top = mmToUnits(y);
        s.width = mmToUnits(277);
        s.height = 1;
    };

    auto& titulo = r.titleBand();
    titulo.height = mmToUnits(10);
    // At 13 points the title needs more than the 4 mm that `texto` gives, so the height is raised
    // to 7 mm on the returned label, within the 10 mm band.
    rotulo(titulo, "ppLabelCanhotos", "Canhotos Pendentes", 0, 0, 150, 13, true).height = mmToUnits(7);
    auto& usuario = titulo.add<report::DBText>("ppDBUsuario");
    usuario.field = "USUARIO";
    texto(usuario, 180, 1, 97, 8, false);
    usuario.alignment = report::Alignment::Right;
    // The field holds just the database user from the statement's USER column; the prefix is put
    // in front of the value as it is printed.
    usuario.onPrint = [](report::TextPrintable&, std::string& v) { v = "Usuário: " + v; };

    // Hides the outer Coluna inside this function. It adds the heading text and the right
    // alignment, since here each field has a heading above it.
    struct Coluna {
        const char* campo;
        const char* titulo;
        double x, w;
        const char* formato;
        bool direita;
    };
    // No column may run into the next: the customer ends at 33 + 85 = 118 and the note starts at
    // 119, the value ends at 181 + 22 = 203 and the plate starts at 205. The last column ends at
    // 252 mm, which leaves 25 mm free on this line.
    static const Coluna linha1[] = {
        {"CNPJ_CLIENTE", "CNPJ", 0, 32, nullptr, false},
        {"NOME_CLIENTE", "Cliente", 33, 85, nullptr, false},
        {"NOTA_SAIDA", "Nota", 119, 16, nullptr, false},
        {"SERIE", "Série", 136, 8, nullptr, false},
        {"DATA_EMISSAO", "Emissão", 145, 17, "dd/mm/yyyy", false},
        {"DATA_SAIDA", "Saída", 163, 17, "dd/mm/yyyy", false},
        {"VALOR_TOTAL", "Valor", 181, 22, "###,##0.00", true},
        {"PLACA_VEICULO", "Placa", 205, 15, nullptr, false},
        {"SEQUENCIAL_ROMANEIO", "Romaneio", 221, 16, nullptr, false},
        {"SITUACAO", "Situação", 238, 14, nullptr, false},
    };
    auto& cabecalho = r.columnHeader();
    cabecalho.height = mmToUnits(11);
    auto& det = r.detail();
    det.height = mmToUnits(16);
    // The heading and its value take the same `x` and `w` from one table row, so they stay aligned
    // when a column is moved. The heading goes to the column header band and the value to the
    // detail band.
    for (const Coluna& c : linha1) {
        auto& h = rotulo(cabecalho, std::string("ppTitulo_") + c.campo, c.titulo, c.x, 1, c.w, 7.5, true);
        auto& f = det.add<report::DBText>(std::string("ppDB_") + c.campo);
        f.field = c.campo;
        if (c.formato) f.displayFormat = c.formato;
        texto(f, c.x, 1, c.w, 8, false);
        // The heading is right-aligned along with the value; otherwise it would stand at the left
        // of a column whose numbers end at the right.
        if (c.direita) h.alignment = f.alignment = report::Alignment::Right;
    }
    // The second line: the company, the representative and the key.
    static const Coluna linha2[] = {
        {"NOME_EMPRESA", "Empresa", 0, 85, nullptr, false},
        {"REPRESENTANTE", "Representante", 86, 60, nullptr, false},
    };
    // This loop reads just the field, the heading, the position and the width: a format or a right
    // alignment entered in `linha2` would have no effect. The headings sit at 5.5 mm under the
    // first heading line, the values at 6 mm under the first value line.
    for (const Coluna& c : linha2) {
        rotulo(cabecalho, std::string("ppTitulo_") + c.campo, c.titulo, c.x, 5.5, c.w, 7.5, true);
        auto& f = det.add<report::DBText>(std::string("ppDB_") + c.campo);
        f.field = c.campo;
        texto(f, c.x, 6, c.w, 8, false);
    }
    // The access key is printed as a bar code and not as a text field, so its heading is written
    // out here instead of coming from `linha2`. It starts at 147 mm, 1 mm after the representative
    // ends (86 + 60 = 146).
    rotulo(cabecalho, "ppTitulo_CHAVE_ACESSO", "Chave de Acesso", 147, 5.5, 130, 7.5, true);
    linha(cabecalho, 10.5);
    // The bar code starts at 5.5 mm and is 9.5 mm high, so it ends at 15 mm, just above the rule
    // at 15.5 mm in the 16 mm detail band. Making it taller means moving the rule and raising the
    // band too.
    auto& chave = det.add<report::Barcode>("ppBarcodeChave");
    chave.symbology = report::BarcodeType::Code128;
    chave.field = "CHAVE_ACESSO";
    chave.showText = true;
    chave.font.size = 7;
    chave.left = mmToUnits(147);
    chave.top = mmToUnits(5.5);
    chave.width = mmToUnits(130);
    chave.height = mmToUnits(9.5);
    linha(det, 15.5);
    t.mostrarRelatorio(r);
}

// Closing first makes the open run the statement again. For the queries with a beforeOpen handler
// this is also what refills their IN-list or parameters from the current rows.
void reabre(db::Query& q) {
    q.close();
    q.open();
}

// The bank-slip form of the slip subsystem behind the screen's interface.
class FormularioPadrao : public FormularioBoletoEDoc {
public:
    // The company and the send-if-missing flag are set before any operation can be asked of the
    // form. The callers pass 1 when sending slips and 0 when showing them from the documents
    // button.
    FormularioPadrao(double empresa, int enviaApenasSeNaoExistir) {
        ui::application().createForm(f_);
        f_->Empresa = empresa;
        f_->EnviaBoletoApenasSeNaoExistir(enviaApenasSeNaoExistir);
    }
    // The form is released through its own free(), not by delete, and this object is its one owner
    // here.
    ~FormularioPadrao() override {
        if (f_) f_->free();
    }
    bool GerenciarGeracaoBoleto(TOperacaoBoleto operacao, bool enviar, bool somenteLinhaDigitavel) override {
        return f_->GerenciarGeracaoBoleto(operacao, enviar, somenteLinhaDigitavel);
    }
    // The rows are read anew at each call, and without any row no viewer is opened.
    void visualizarDuplicatas() override {
        reabre(*f_->Q_Duplicata);
        if (f_->Q_Duplicata->isEmpty()) return;
        VisualizaRelatorio(f_->ppRpDuplicata);
    }

private:
    // Filled by createForm in the constructor and held until the destructor.
    TF_eDocImpressaoBoleto* f_ = nullptr;
};

// The three names of duplicata print routines the configuration may hold.
const std::map<std::string, RotinasBoletoEDoc::RotinaImpressaoExterna>& rotinasExternas() {
    static const std::map<std::string, RotinasBoletoEDoc::RotinaImpressaoExterna> tabela = {
        {"EX_EDOC_IMPRESSAO_DUPLICATA_HOLMVARDEN", nullptr},
        {"EX_EDOC_IMPRESSAO_DUPLICATA_TRESVALOR", nullptr},
        {"EX_IMPRESSAO_DUPLICATA_HOLMVARDEN", nullptr},
    };
    return tabela;
}

} // namespace

// Returns null both for a name outside the table and for a listed name that has no routine. A
// caller that must tell the two apart has to look in rotinasExternas first, as btnDocumentosClick
// does. The name is trimmed here but its case is not changed, so it must come in upper case.
RotinasBoletoEDoc::RotinaImpressaoExterna RotinasBoletoEDoc::rotinaImpressaoExterna(const std::string& nome) {
    const auto it = rotinasExternas().find(core::trim(nome));
    return it == rotinasExternas().end() ? nullptr : it->second;
}

// Builds the set of slip operations on first use and returns the same set from then on. The rest
// of the screen reaches the slip form, the homologation check and the registration service through
// these functions. Several of them hold `this`, so the set must not be called after the screen is
// gone.
RotinasBoletoEDoc& TF_eDoc::rotinasBoleto() {
    if (!rotinasBoleto_) {
        rotinasBoleto_ = std::make_shared<RotinasBoletoEDoc>();
        rotinasBoleto_->criarFormulario = [](double empresa, int envia) -> std::unique_ptr<FormularioBoletoEDoc> {
            return std::make_unique<FormularioPadrao>(empresa, envia);
        };
        // The order of the last two arguments changes here: this function receives the charge
        // species and then the account, while Funcoes::BoletoHomologado takes the account first.
        // Both are of type double, so the compiler would not notice them being swapped.
        rotinasBoleto_->boletoHomologado = [](const std::string& conta, bool avisar, double especie, double cc) {
            return Funcoes::BoletoHomologado(conta, avisar, cc, especie);
        };
        // The slip-registration service, reporting in this screen's progress log.
        const boleto::LogProgresso log = [this](const std::string& texto, ui::Color cor) { exibirLog(texto, cor); };
        // Holds its own copy of `log`, so the pointer handed to the service stays valid after
        // rotinasBoleto() returns. The progress log argument is left unused, because the messages
        // go through exibirLog.
        rotinasBoleto_->registrarBoletos = [this, log](db::DataSet& titulos, db::DataSet& observacoes,
                                                       ui::ProgressLog&) {
            // The interface passes a general dataset, but the service needs a Query for the
            // observations. Another kind of dataset ends in an exception here, before any slip is
            // registered.
            auto* observacao = dynamic_cast<db::Query*>(&observacoes);
            if (!observacao) throw core::Exception("As observações dos boletos não vêm de uma consulta.");
            boleto::RegistrarBoletosPlugBoleto(this, titulos, *observacao, &log);
        };
        rotinasBoleto_->imprimirBoleto = [this](db::DataSet& titulos, const std::string& origem,
                                                const std::string& chamador) {
            boleto::ImprimirBoletoPlugBoleto(this, titulos, origem, chamador, std::string());
        };
        rotinasBoleto_->imprimirBoletosLote = [this, log](db::DataSet& titulos, const std::string& acao) {
            boleto::ImprimirBoletosLotePlugBoleto(this, titulos, acao, &log, std::string());
        };
    }
    return *rotinasBoleto_;
}

// Gives the slip queries their statements and beforeOpen handlers, and connects the hooks and
// buttons. The handlers read the datasets as they are at the moment of opening, so a query has to
// be reopened after the selection changes. It dereferences the query members, so they must exist
// before this runs.
void TF_eDoc::montaBoletos() {
    Q_NotasPlugBoleto->setSql(kSqlNotasPlugBoleto);
    // Key 13 is emptied first, so the lists of an earlier opening do not add up. With Q_Romaneio
    // closed the key stays empty and the query returns no notes. The loop leaves Q_Romaneio at its
    // end.
    Q_NotasPlugBoleto->beforeOpen = [this](db::DataSet&) {
        LimpaClausulaIn(13);
        db::Query& r = *romaneio_->Q_Romaneio;
        if (r.active())
            for (r.first(); !r.eof(); r.next()) InsereClausulaIn(13, r.fieldByName("SEQUENCIAL_ROMANEIO").value());
    };
    Q_NotaSaidaPlugBoleto->setSql(kSqlNotaSaidaPlugBoleto);
    // Takes just the current row of Q_NFe, not the whole selection. With no note the parameter is
    // null, and since a comparison with null is never true in SQL, the query opens empty instead
    // of failing.
    Q_NotaSaidaPlugBoleto->beforeOpen = [this](db::DataSet&) {
        if (db::Param* p = Q_NotaSaidaPlugBoleto->params().find("ID_NOTA_FISCAL"))
            p->setValue(Q_NFe->active() && !Q_NFe->isEmpty() ? Q_NFe->fieldByName("ID_NOTA_FISCAL").value()
                                                              : core::Variant());
    };
    Q_SolicitaPlugBoleto->setSql(kSqlSolicitaPlugBoleto);
    // Copies the titles of Q_ParametrosPlugBoleto to key 12, so that query must still be open when
    // this one is opened. The loop leaves it past its last row.
    Q_SolicitaPlugBoleto->beforeOpen = [this](db::DataSet&) {
        LimpaClausulaIn(12);
        db::Query& p = *Q_ParametrosPlugBoleto;
        if (p.active())
            for (p.first(); !p.eof(); p.next()) InsereClausulaIn(12, p.fieldByName("SEQUENCIAL_TITULO_RECEBER").value());
    };
    Q_Obs_Bancos->setSql(kSqlObsBancos);
    // The bank and the account come from the current row of Q_ParametrosPlugBoleto, so the row it
    // stands on decides whose observation is read. With no row both are null, and the statement,
    // which starts from DUAL, still returns one row with a null observation.
    Q_Obs_Bancos->beforeOpen = [this](db::DataSet&) {
        db::Query& p = *Q_ParametrosPlugBoleto;
        const bool linha = p.active() && !p.isEmpty();
        if (db::Param* b = Q_Obs_Bancos->params().find("BANCO"))
            b->setValue(linha ? p.fieldByName("CODIGO_BANCO").value() : core::Variant());
        if (db::Param* c = Q_Obs_Bancos->params().find("SEQUENCIAL_CONTA_CORRENTE"))
            c->setValue(linha ? p.fieldByName("SEQ_CONTA_CORRENTE_DEFAULT").value() : core::Variant());
    };
    // consultas_ owns the two queries and the members are plain pointers to them. They stay valid
    // when more queries are added, because growth moves the owning pointers and not the queries,
    // but they end when consultas_ is cleared.
    consultas_.push_back(framework::ConsultaModulo(kSqlDocumentosFinanceiros, "Q_Documentos_Financeiros"));
    Q_Documentos_Financeiros = consultas_.back().get();
    consultas_.push_back(framework::ConsultaModulo(kSqlVerificaMarchant, "Q_VerificaMarchant"));
    Q_VerificaMarchant = consultas_.back().get();
    // The e-mail resend re-sends the notes' slips through the own-slips route.
    notas().reenviarBoletos = [this](db::DataSet& notas) { gerarBoletos(notas, TOperacaoBoleto::opReenviar); };
    // The documents dialog of the selected CT-e (key 16) prints the freight
    // letters and the fuelling report through this screen.
    imprimirDocumentosCTe = [this] {
        // The dialog calls back into this screen through the two hooks, which have to be set
        // before showModal.
        auto* dlg = new TF_eDocImpressaoDocumentos(this);
        dlg->imprimeCartaFrete = [this](bool imprimir) { imprimeCartaFrete(imprimir); };
        dlg->previewAbastecimentoViagem = [this](bool imprimir) { previewAbastecimentoViagem(imprimir); };
        // The dialog is freed on both ways out. The exception is passed on, so that
        // btnDocumentosClick can log it.
        try {
            dlg->showModal();
        } catch (...) {
            dlg->free();
            throw;
        }
        dlg->free();
    };
    // The certificate / transit guide of the selection's current note.
    imprimirCertificado = [this](db::DataSet& selecao) {
        // The note number is looked up from the sequence of the outgoing note. With a null
        // sequence no lookup is made, and then, as when the lookup finds nothing, the dialog
        // receives 0 as the number.
        const core::Variant saida = selecao.fieldByName("SEQUENCIAL_NOTA").value();
        const core::Variant numeroNota =
            saida.isNull() ? core::Variant()
                           : BuscaCampo("VELTA_MAT.NOTA_SAIDA", "NOTA_SAIDA", "SEQUENCIAL_NOTA_SAIDA", "", saida);
        auto* dlg = new TF_Rel_Nota_Avulsa_Certificado_Inspecao(
            *this, static_cast<int>(campos::numero(selecao, "CODIGO_EMPRESA")),
            campos::numero(selecao, "SEQUENCIAL_NOTA"), numeroNota.isNull() ? 0.0 : numeroNota.toDouble());
        try {
            dlg->showModal();
        } catch (...) {
            dlg->free();
            throw;
        }
        dlg->free();
    };
    // The handlers are connected last, after the queries and hooks they use have been set up.
    construcao::AoClicar(btnDocumentos, this, &TF_eDoc::btnDocumentosClick);
    construcao::AoClicar(BtnCertificados, this, &TF_eDoc::BtnCertificadosClick);
}

// ---- Queries ---------------------------------------------------------------------------------

void TF_eDoc::reabrirNotasPlugBoleto() {
    // Reopens the query of the tab in view, with the shipping-list tab taking precedence; with
    // neither visible nothing is reopened. The other tab's query keeps its earlier state. The
    // callers run this before reabrirParametrosPlugBoleto.
    if (TabSheetRomaneio->tabVisible()) {
        reabre(*Q_NotasPlugBoleto);
    } else if (TabSheetNFe->tabVisible()) {
        reabre(*Q_NotaSaidaPlugBoleto);
    }
}

void TF_eDoc::reabrirParametrosPlugBoleto() {
    // FSQLPlugBoleto receives the default statement just when it is empty, so a statement placed
    // there beforehand is kept and used at each reopening. The query is closed before its
    // statement is replaced.
    Q_ParametrosPlugBoleto->close();
    if (FSQLPlugBoleto.empty()) FSQLPlugBoleto = SQL_eDoc_ParametrosPlugBoleto;
    Q_ParametrosPlugBoleto->setSql(FSQLPlugBoleto);
    Q_ParametrosPlugBoleto->open();
}

void TF_eDoc::fecharConsultasPlugBoleto() {
    // Q_SolicitaPlugBoleto and Q_Obs_Bancos take their keys and parameters from
    // Q_ParametrosPlugBoleto when they open, so after this the queries have to be reopened
    // starting from the notes.
    for (db::Query* q : {Q_SolicitaPlugBoleto, Q_ParametrosPlugBoleto, Q_NotasPlugBoleto, Q_NotaSaidaPlugBoleto,
                         Q_Obs_Bancos})
        q->close();
}

std::string TF_eDoc::tipoRemessaBoleto() {
    // Besides returning the type, this leaves the notes and parameters queries freshly opened. The
    // first title alone decides: with titles on accounts 10, 10 and 12, the type of account 10
    // serves for all. No title, no account row or a blank type all give "SM", the route of the own
    // slips.
    reabrirNotasPlugBoleto();
    reabrirParametrosPlugBoleto();
    db::Query& p = *Q_ParametrosPlugBoleto;
    if (p.isEmpty()) return "SM";
    p.first();
    auto q = framework::ConsultaModulo(
        "SELECT TIPO_REMESSA FROM VELTA_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = :SEQ_CC", "Q_TipoRemessa");
    // A title without a default account binds null, which matches no account row, so the result is
    // "SM" as well.
    q->paramByName("SEQ_CC").setValue(p.fieldByName("SEQ_CONTA_CORRENTE_DEFAULT").value());
    q->open();
    const std::string tipo = q->isEmpty() ? std::string() : campos::textoAparado(*q, "TIPO_REMESSA");
    return tipo.empty() ? "SM" : tipo;
}

bool TF_eDoc::boletosHomologados() {
    // Key 7 must hold the notes before the call. No title at all gives false, so nothing is
    // generated for such a selection.
    auto q = framework::ConsultaModulo(kSqlHomologacao, "Q_Homologacao");
    q->open();
    if (q->isEmpty()) return false;
    for (; !q->eof(); q->next()) {
        // Titles with a Supplier Pay authorisation skip the check. When all the groups have one,
        // the loop ends without a refusal and the result is true.
        if (!campos::textoAparado(*q, "SUPPLIER_CODIGO_AUTORIZACAO").empty()) continue;
        // The check is asked once per group of species, account and authorisation, not once per
        // title. The first refused account ends it, so later accounts are not tried and give no
        // warning of their own.
        if (!rotinasBoleto().boletoHomologado(campos::textoAparado(*q, "CONTA_TEXTO"), true,
                                              campos::numero(*q, "ID_ESPECIE_COBRANCA"), campos::numero(*q, "CONTA")))
            return false;
    }
    return true;
}

bool TF_eDoc::titulosReceberBaixados() {
    // Reads key 9, which the caller must have filled. Two titles with one still open count 1 and
    // give false; both paid count 0 and give true. COUNT returns a row in every case, so the field
    // can be read without testing for an empty result.
    auto q = framework::ConsultaModulo(kSqlTitulosAbertos, "Q_TitulosAbertos");
    q->open();
    return q->field(0).asInteger() == 0;
}

void TF_eDoc::gerarNossoNumero(int sequencial_titulo_receber) {
    try {
        // The commit is reached only when the procedure has succeeded. A failure ends in the catch
        // below and goes no further, so in gerenciarPlugBoleto one failing title does not keep the
        // others from getting their number.
        db::Transaction t(db::Database::byName(framework::kConexaoModulo), db::Transaction::Mode::Join);
        auto q = framework::ConsultaModulo("BEGIN\n  VELTA_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO(\n"
                                           "    p_sequencial_titulo_receber => :p_sequencial_titulo_receber);\nEND;",
                                           "Q_GeraNossoNumero");
        q->paramByName("p_sequencial_titulo_receber").setValue(core::Variant(sequencial_titulo_receber));
        q->execSQL();
        t.commit();
    } catch (const std::exception&) {
        // Rolled back; the registration goes on with the title as it is.
    }
}

// ---- Routes ----------------------------------------------------------------------------------

void TF_eDoc::gerenciarBoletosAposEnvio(db::DataSet& notas) {
    // The notes are read again so that the choice below sees what the sending wrote to them, above
    // all LINHA_DIGITAVEL.
    notas.close();
    notas.open();
    const std::string tipo = tipoRemessaBoleto();
    if (tipo == "SM") {
        // The first note decides for the whole set: an empty LINHA_DIGITAVEL means its slip was
        // not made yet and the operation is opEnviar, a filled one means opReenviar. With a filled
        // line on the first note and an empty one on the second, both go as opReenviar.
        notas.first();
        gerarBoletos(notas, campos::textoAparado(notas, "LINHA_DIGITAVEL").empty() ? TOperacaoBoleto::opEnviar
                                                                                   : TOperacaoBoleto::opReenviar);
    } else if (tipo == "PM" || tipo == "PA") {
        gerenciarPlugBoleto();
    }
}

void TF_eDoc::gerarBoletos(db::DataSet& notas, TOperacaoBoleto operacao) {
    // Declared outside the try so that the form is still alive while the keys are emptied, and is
    // released at the end on the normal path and after an error alike.
    std::unique_ptr<FormularioBoletoEDoc> form;
    try {
        // Key 7 receives the notes whose situation begins with "A"; rfind with position 0 tests
        // only the start of the text. A note with situation "C" stays out of everything that
        // follows.
        LimpaClausulaIn(7);
        for (notas.first(); !notas.eof(); notas.next())
            if (campos::textoAparado(notas, "SITUACAO").rfind("A", 0) == 0)
                InsereClausulaIn(7, notas.fieldByName("ID_NOTA_FISCAL").value());
        // The IN-lists live in the database session: an earlier run (of this
        // screen or of another) must not hand its notes to this one.
        LimpaClausulaIn(9);
        // This query reads key 7, so it can be reopened only after the loop above has filled it.
        reabre(*Q_Documentos_Financeiros);
        bool boleto = false;
        double empresa = 0;
        auto titulosBoleto = framework::ConsultaModulo(kSqlTitulosBoletoDaSaida, "Q_TitulosBoletoDaSaida");
        for (Q_Documentos_Financeiros->first(); !Q_Documentos_Financeiros->eof(); Q_Documentos_Financeiros->next()) {
            // After the loop this holds the company of the last row, and the form is created for
            // that one company. The rows come in descending order of outgoing note, so it is the
            // company of the lowest sequence.
            empresa = campos::numero(*Q_Documentos_Financeiros, "CODIGO_EMPRESA");
            // Only a note with an open slip title is handed to the slip run:
            // one paid by card has nothing to print there.
            titulosBoleto->close();
            titulosBoleto->paramByName("SEQUENCIAL_NOTA_SAIDA")
                .setValue(Q_Documentos_Financeiros->fieldByName("SEQUENCIAL_NOTA_SAIDA").value());
            titulosBoleto->open();
            // Both conditions are needed. A note with two open slip titles and DUPLICATA 'N' goes
            // to key 9; the same note with 'S' is left to the duplicatas, and one without open
            // slip titles is dropped.
            if (campos::textoAparado(*Q_Documentos_Financeiros, "DUPLICATA") != "S" &&
                titulosBoleto->field(0).asInteger() > 0) {
                InsereClausulaIn(9, Q_Documentos_Financeiros->fieldByName("SEQUENCIAL_NOTA_SAIDA").value());
                boleto = true;
            }
        }
        // The remittance type is asked for first, so the notes and parameters queries are reopened
        // even when no note needs a slip. The form is created only when both conditions hold.
        if (tipoRemessaBoleto() == "SM" && boleto) {
            form = rotinasBoleto().criarFormulario(empresa, 1);
            exibirLog("", ui::clBlack);
            if (boletosHomologados()) {
                exibirLog("Iniciando geração e envio dos Boletos...", ui::clBlack);
                // The result only chooses the message in the log. A refused generation is no
                // exception, and the keys are emptied afterwards as usual.
                if (form->GerenciarGeracaoBoleto(operacao, true, false))
                    exibirLog("Geração dos Boletos Concluída...", ui::clGreen);
                else
                    exibirLog("Falha no Envio dos Boletos!", ui::clRed);
            }
        }
    } catch (const std::exception& e) {
        // Errors go to the log and not to the caller, so whoever started the slips, such as the
        // e-mail resend, goes on with its own work.
        exibirLog(e.what(), ui::clRed);
    }
    // Every way out empties the run's keys, with or without a slip form.
    try {
        // A separate try, because the keys must also be emptied after a failed run, and a failure
        // in the emptying itself should be logged and not leave the method.
        LimpaClausulaIn(7);
        LimpaClausulaIn(9);
    } catch (const std::exception& e) {
        exibirLog(e.what(), ui::clRed);
    }
    form.reset();
}

void TF_eDoc::gerenciarPlugBoleto() {
    // The order matters: the notes are reopened before the titles' parameters, and the parameters
    // before everything that reads their rows.
    reabrirNotasPlugBoleto();
    reabrirParametrosPlugBoleto();
    db::Query& p = *Q_ParametrosPlugBoleto;
    if (!p.isEmpty()) {
        p.first();
        // The first title stands for all: when its bank number is empty or just ".", a number is
        // generated for every title. If the first title already has one, the step is skipped for
        // the rest too.
        const std::string nn = campos::textoAparado(p, "NUMERO_TITULO_BANCO");
        if (nn.empty() || nn == ".") {
            std::vector<int> titulos;
            // The sequences are collected before the first call, so the query is not being walked
            // while the procedure runs for its titles. The reopening afterwards brings in the new
            // numbers, which the registration reads from the same query.
            for (p.first(); !p.eof(); p.next()) titulos.push_back(p.fieldByName("SEQUENCIAL_TITULO_RECEBER").asInteger());
            for (int t : titulos) gerarNossoNumero(t);
            reabrirParametrosPlugBoleto();
        }
    }
    exibirLog("Incluindo Boletos no PlugBoleto. Por Favor, Aguarde...", ui::clBlack);
    // The wait cursor lasts until the method returns, so it covers the registration, the pause and
    // the printing.
    ui::CursorScope ampulheta;
    // Q_Obs_Bancos is handed over without being opened here. When it is opened, its beforeOpen
    // reads the bank and the account from the row where `p` then stands.
    rotinasBoleto().registrarBoletos(p, *Q_Obs_Bancos, *RichProgresso);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // Must come before fecharConsultasPlugBoleto: opening Q_SolicitaPlugBoleto copies the titles
    // from Q_ParametrosPlugBoleto, and with that query closed there would be nothing to print.
    imprimirSolicitacaoPlugBoleto();
    for (int k : {9, 10, 12, 13}) LimpaClausulaIn(k);
    fecharConsultasPlugBoleto();
}

void TF_eDoc::imprimirSolicitacaoPlugBoleto() {
    // Reopening refills key 12 and reads the titles again after the registration, so the values it
    // may have written are seen. With no titles neither print function is called. Both functions
    // receive the same open query, first with its origin and caller, then as a batch with the
    // action "Print".
    reabre(*Q_SolicitaPlugBoleto);
    if (Q_SolicitaPlugBoleto->isEmpty()) return;
    rotinasBoleto().imprimirBoleto(*Q_SolicitaPlugBoleto, "GESTAO_VENDAS", "E-DOC");
    rotinasBoleto().imprimirBoletosLote(*Q_SolicitaPlugBoleto, "Print");
}

// ---- The documents button ------------------------------------------------------------------------

void TF_eDoc::verificaSelecaoAutorizada(db::DataSet& s) {
    // Walks from the current row to the end and does not go back to the start, so the caller must
    // hand over a dataset standing on its first row, and finds it at the end afterwards. It
    // returns normally only when there was at least one note and none was refused; otherwise it
    // warns the user and throws Abort.
    std::string recusados;
    int contados = 0;
    for (; s.active() && !s.eof(); s.next()) {
        const std::string situacao = campos::textoAparado(s, "SITUACAO");
        // Situation "P" with emission form 9 counts as contingency; "P" with form 1 does not, nor
        // does "P" without a form. The null test is what keeps a missing form from passing as one
        // different from 1. An "A" needs no form at all.
        const bool contingencia = (situacao == "D" || situacao == "P") && campos::numero(s, "FORMA_EMISSAO") != 1 &&
                                  !s.fieldByName("FORMA_EMISSAO").isNull();
        if (situacao != "A" && !contingencia)
            recusados += (recusados.empty() ? "" : ",") + campos::textoAparado(s, "NUMERO_DOCUMENTO");
        ++contados;
    }
    // The refused numbers are gathered over the whole walk, so the user sees them in a single
    // message, such as "101,105". Abort is thrown because the message has already been shown: the
    // two button handlers catch it silently and log nothing.
    if (!recusados.empty()) {
        ui::messageDlg("Não é permitido a impressão dos Documentos da(s) nota(s) " + recusados +
                           " pois somente é permitido a impressão de Documentos de notas fiscais Autorizadas ou "
                           "Emitidas em Contingência! ",
                       ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        throw core::Abort();
    }
    // Reached only without refusals. A closed or empty dataset gives a count of 0, which is
    // reported as a missing selection.
    if (contados == 0) {
        ui::messageDlg("Atenção! Selecione uma nota para prosseguir! ", ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        throw core::Abort();
    }
}

// Asks for the remittance type first: "PM" and "PA" go wholly to the registration service, and a
// type other than "SM" ends the click. For "SM" it sorts the notes into duplicatas (key 8) and
// slips (key 9), prints the duplicatas, checks the selection, then shows slips, vouchers and
// delivery stubs.
void TF_eDoc::btnDocumentosClick(ui::Component*) {
    try {
        const std::string tipo = tipoRemessaBoleto();
        if (tipo == "PM" || tipo == "PA") {
            gerenciarPlugBoleto();
            return;
        }
        if (tipo != "SM") return;
    } catch (const std::exception& e) {
        // An error here ends the click before any control has been disabled, so there is nothing
        // to restore.
        exibirLog(e.what(), ui::clRed);
        return;
    }
    // The pre-printed invoice panel's buttons where the company prints on forms.
    const core::Variant pais = LeConfiguracao("CODIGO_PAIS_EMPRESA");
    // The test is made once and kept in the lambda, so the controls disabled now are the same ones
    // enabled at the end.
    const bool impressao = !pais.isNull() && pais.toDouble() == 5860;
    const auto habilita = [this, impressao](bool h) {
        if (impressao)
            habilitaControlesImpressao(h, false);
        else
            habilitarBotoes(h, false);
    };
    habilita(false);
    std::unique_ptr<FormularioBoletoEDoc> form;
    // Restores the screen on every way out after this point: the return of the CT-e branch, an
    // Abort, an error or the normal end. If the form still exists, the run was cut short, so the
    // keys are emptied and the form released as well. It holds `form` by reference, so it must be
    // declared after it to be destroyed before it.
    struct Fim {
        std::function<void(bool)> habilita;
        std::unique_ptr<FormularioBoletoEDoc>& form;
        ~Fim() {
            if (form) {
                for (int k : {7, 8, 9}) LimpaClausulaIn(k);
                form.reset();
            }
            habilita(true);
        }
    } fim{habilita, form};
    try {
        // The CT-e and MDF-e pages print the freight documents of their CT-e.
        EDoc::PaginaEDoc& pagina = paginaAtiva();
        const ClienteEDoc::TipoDocumento tipo = pagina.tipoDocumento();
        const bool deCTe = tipo == ClienteEDoc::TipoDocumento::CTe || tipo == ClienteEDoc::TipoDocumento::MDFe;
        if (deCTe && pagina.aba()->tabVisible()) {
            // Key 16 carries the selected CT-e to the documents dialog. An error while filling it
            // does not stop the dialog from opening.
            LimpaClausulaIn(16);
            try {
                db::Query* s = selecionarCTe();
                for (s->first(); !s->eof(); s->next()) InsereClausulaIn(16, s->fieldByName("ID_CTE").value());
            } catch (const std::exception&) {
            }
            if (imprimirDocumentosCTe) imprimirDocumentosCTe();
            // The incoming notes of the freight letters the dialog printed.
            cte().geraNotaEntradaCartaFrete();
            return;
        }
        // All the selected notes go in, whatever their situation, unlike in gerarBoletos. The
        // situation is checked further down by verificaSelecaoAutorizada.
        LimpaClausulaIn(7);
        db::Query* sel = selecionarNFe();
        for (sel->first(); !sel->eof(); sel->next()) InsereClausulaIn(7, sel->fieldByName("ID_NOTA_FISCAL").value());
        db::Query& docs = *Q_Documentos_Financeiros;
        reabre(docs);
        // The duplicata statement by the business branch of the first row's company.
        sql_impressao_duplicata = kSqlImpressaoDuplicata;
        // The first row decides for the whole run; by the statement's descending order it is the
        // outgoing note with the highest sequence. Outside the branches "FRIG" and "SOAP" the
        // default statement stays.
        if (!docs.isEmpty()) {
            docs.first();
            const std::string ramo = core::trim(RamoAtividadeEmpresa(campos::numero(docs, "CODIGO_EMPRESA")));
            if (ramo == "FRIG" || ramo == "SOAP") {
                // For example, with branch "FRIG", a MARCHANT of 0 and DISTRIBUIR other than "C",
                // the title-based statement is chosen first. If the shipping list then has 2
                // orders with commission type 3, it is replaced by the one that builds the
                // duplicatas from the payment condition. With a MARCHANT of 1 the grouped
                // statement is used and this count is not made.
                if (campos::numero(docs, "MARCHANT") > 0 || campos::textoAparado(docs, "DISTRIBUIR") == "C") {
                    sql_impressao_duplicata = kSqlDuplicataMarchant;
                } else {
                    sql_impressao_duplicata = kSqlImpressaoDuplicataMetodoC;
                    // Closed before the new parameter is set, since the query may still be open
                    // from an earlier click with another shipping list.
                    Q_VerificaMarchant->close();
                    Q_VerificaMarchant->paramByName("SEQUENCIAL_ROMANEIO").setValue(
                        docs.fieldByName("SEQUENCIAL_ROMANEIO").value());
                    Q_VerificaMarchant->open();
                    if (Q_VerificaMarchant->field(0).asInteger() > 0) sql_impressao_duplicata = kSqlDuplicataSemTitulo;
                }
            }
        }
        // Both keys are emptied before the notes are dealt out, so that notes left in the session
        // by an earlier run are not printed with these.
        LimpaClausulaIn(8);
        LimpaClausulaIn(9);
        bool duplicatas = false, boletos = false;
        double empresa = 0;
        for (docs.first(); !docs.eof(); docs.next()) {
            empresa = campos::numero(docs, "CODIGO_EMPRESA");
            const bool duplicata = campos::textoAparado(docs, "DUPLICATA") == "S";
            // Each outgoing note goes to exactly one list, 8 for a duplicata or 9 for a slip, and
            // the matching flag is raised. DUPLICATA alone decides here; whether open slip titles
            // remain is asked later, for all the notes together.
            InsereClausulaIn(duplicata ? 8 : 9, docs.fieldByName("SEQUENCIAL_NOTA_SAIDA").value());
            (duplicata ? duplicatas : boletos) = true;
        }
        // Created even when there are no rows, in which case the company is 0. From here on Fim
        // empties the keys if the run is cut short.
        form = rotinasBoleto().criarFormulario(empresa, 0);
        if (duplicatas) {
            // Trimmed and put in upper case because the names below are compared exactly: " padrao
            // " in the configuration is read as "PADRAO".
            const std::string layout = core::upper(core::trim(LeConfiguracao("IMPRIME_DUPLICATA").toString()));
            if (layout == "PADRAO") {
                form->visualizarDuplicatas();
            } else if (layout.empty()) {
                // No duplicata is printed.
            } else if (rotinasExternas().count(layout)) {
                // A listed name without a routine gives an error message and the click goes on to
                // the slips. A name that is not listed at all gives a warning and ends the click.
                if (RotinasBoletoEDoc::RotinaImpressaoExterna r = RotinasBoletoEDoc::rotinaImpressaoExterna(layout))
                    r(*this);
                else
                    ui::messageDlg("Não foi possível executar a impressão da(s) duplicata(s)!", ui::MsgDlgType::Error,
                                   ui::MsgDlgBtn::OK);
            } else {
                ui::messageDlg("Layout de Duplicata (" + layout +
                                   ") não homologado para o eDoc! Verifique os parametros de configuração do sistema.",
                               ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
                // Ends the whole click, so slips, vouchers and delivery stubs are skipped too. Fim
                // then empties the keys and enables the controls.
                throw core::Abort();
            }
        }
        // Comes after the duplicatas and before the slips. A refused note throws Abort here, and
        // nothing of what follows is shown.
        verificaSelecaoAutorizada(*selecionarNFe());
        // Key 9 must still be filled, because titulosReceberBaixados reads it, and so must key 7
        // for boletosHomologados. If every title is paid the user is sent to the titles program;
        // with at least one open, the slips are shown when the accounts pass the check.
        if (boletos) {
            if (titulosReceberBaixados())
                ui::messageDlg("Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa ser feito direto "
                               "no programa de Títulos a Receber.",
                               ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
            else if (boletosHomologados())
                form->GerenciarGeracaoBoleto(TOperacaoBoleto::opVisualizar, true, false);
        }
        // The return vouchers of the last selected note.
        db::Query* selecao = selecionarNFe();
        // Only the last note is asked for vouchers: with three notes selected, the first two are
        // not looked up. The viewer opens only when there is a voucher to show.
        if (!selecao->isEmpty()) {
            selecao->last();
            auto voucher = framework::ConsultaModulo(kSqlVoucher, "QVoucher");
            voucher->paramByName("ID_NOTAFISCAL").setValue(selecao->fieldByName("ID_NOTA_FISCAL").value());
            voucher->open();
            if (!voucher->isEmpty()) mostraVoucher(*this, *voucher);
        }
        // The normal end of the run. Releasing the form here leaves it null, so Fim does not empty
        // the keys a second time and only enables the controls.
        for (int k : {7, 8, 9}) LimpaClausulaIn(k);
        form.reset();
        // The customers' delivery stubs still missing; a failure here stops nothing.
        try {
            auto canhotos = framework::ConsultaModulo(kSqlRelatorio, "Q_Relatorio");
            canhotos->open();
            if (!canhotos->isEmpty()) mostraCanhotos(*this, *canhotos);
        } catch (const std::exception&) {
        }
    } catch (const core::Abort&) {
    } catch (const std::exception& e) {
        // Errors other than Abort end in the progress log. The controls are enabled again when
        // `fim` is destroyed as the method returns.
        exibirLog(e.what(), ui::clRed);
    }
}

void TF_eDoc::BtnCertificadosClick(ui::Component*) {
    try {
        // The whole selection is checked before the first certificate dialog opens, so one refused
        // note stops all of them. The check leaves the selection at its end, which is why the loop
        // goes back to the first row. Abort needs no message here, as the check has already shown
        // one.
        db::Query* sel = selecionarNFe();
        verificaSelecaoAutorizada(*sel);
        for (sel->first(); !sel->eof(); sel->next())
            if (imprimirCertificado) imprimirCertificado(*sel);
    } catch (const core::Abort&) {
    }
}
