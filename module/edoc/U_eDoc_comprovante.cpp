// Delivery receipts ("Comprovante de Entrega") and the stub list ("Relação
// de Canhotos") of the selected notes. A receipt page holds a fixed number of
// item lines, so a note with many items gets several pages numbered within
// the note ("Pag." n/m); every receipt is equally high, the space of missing
// lines kept blank; the totals print on the note's last page only, the
// continuation dots on the others; each page prints in copies ("1a. Via",
// "2a. Via"). A meat sale's receipts end with the traceability page of the
// carcasses (U_eDoc_comprovante_rastreio.cpp).
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Construcao.h"
#include "U_eDoc.h"
#include "U_eDoc_comprovante.h"
#include "U_eDoc_relatorio.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/round.h"
#include "core/utf.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "framework/U_Preview.h"
#include "report/rowsource.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"

using namespace Funcoes;

namespace {

using EDocRelatorio::mm;

// The category is the outgoing note's when it has one, otherwise the note's own CATEGORIA; the
// outer join keeps notes without an outgoing note. A note whose category is found in neither place
// gives no row at all, which geraDocSemValidadeFiscal turns into 0, just as a null flag becomes 0
// here.
const char* const kSqlCategoria =
    "SELECT NVL(CP.GERA_DOC_SEM_VALIDADE_FISCAL, 0) GERA FROM VELTA_NFE.NOTA_FISCAL NF\n"
    "  LEFT JOIN VELTA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = NF.SEQUENCIAL_NOTA\n"
    "  JOIN VELTA_VEN.CATEGORIA_PEDIDO CP\n"
    "    ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = NVL(NS.SEQUENCIAL_CATEGORIA_PEDIDO, NF.CATEGORIA)\n"
    " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL";

// The notes of key 1 that have an outgoing note, with their header data and
// the sale's: order, category, representative and charge species (of a
// hand-made note, its receivable title's), payment condition, loading order
// and the shipping list's driver, region and vehicle.
const char* const kSqlNotas =
    "SELECT V.ID_NOTA_FISCAL, V.NUMERO_DOCUMENTO, V.SERIE, V.DATA_EMISSAO, V.EMIT_NOME, V.DEST_NOME,\n"
    "       V.DEST_CPF_CNPJ, V.DEST_LOGRADOURO || ', ' || V.DEST_NUMERO DEST_ENDERECO,\n"
    "       'CEP ' || V.DEST_CEP || ' - ' || V.DEST_BAIRRO || ' - ' || V.DEST_CIDADE || ' - ' || V.DEST_UF\n"
    "       DEST_ENDERECO2, 'Fone:' || V.DEST_FONE DEST_FONE,\n"
    "       NVL(NF.SEQUENCIAL_PEDIDO, NS.SEQUENCIAL_PEDIDO) SEQUENCIAL_PEDIDO,\n"
    "       NVL(P.IMPRIME_RECIBO_PGTO_ENTREGA, 0) IMPRIME_RECIBO_PGTO_ENTREGA,\n"
    "       PD.NUMERO_PEDIDO, CP.DESCRICAO CATEGORIA_PEDIDO,\n"
    "       CASE WHEN RP.CODIGO_REPRESENTANTE IS NOT NULL THEN RP.CODIGO_REPRESENTANTE || ' - ' || RP.NOME END\n"
    "       REPRESENTANTE,\n"
    "       EC.DESCRICAO ESPECIE_COBRANCA, PD.CODIGO_CONDICAO CONDICAO_PAGAMENTO, PD.ORDEM_CARREGAMENTO,\n"
    "       CASE WHEN MO.CODIGO_FUNCIONARIO IS NOT NULL THEN MO.CODIGO_FUNCIONARIO || ' - ' || MO.NOME END MOTORISTA,\n"
    "       RV.DESCRICAO REGIAO, EQ.PLACA, PD.SEQUENCIAL_ROMANEIO\n"
    "  FROM VELTA_NFE.VW_NFE2 V JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL\n"
    "  JOIN VELTA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = NF.SEQUENCIAL_NOTA\n"
    "  LEFT JOIN VELTA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = NF.CODIGO_EMPRESA\n"
    "  LEFT JOIN VELTA_VEN.PEDIDO PD ON PD.SEQUENCIAL_PEDIDO = NVL(NF.SEQUENCIAL_PEDIDO, NS.SEQUENCIAL_PEDIDO)\n"
    "  LEFT JOIN VELTA_VEN.CATEGORIA_PEDIDO CP\n"
    "    ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = NVL(NS.SEQUENCIAL_CATEGORIA_PEDIDO, PD.SEQUENCIAL_CATEGORIA_PEDIDO)\n"
    "  LEFT JOIN VELTA_FIN.REPRESENTANTE RP ON RP.CODIGO_REPRESENTANTE = NVL(PD.CODIGO_REPRESENTANTE,\n"
    "       (SELECT MIN(T.CODIGO_REPRESENTANTE) FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
    "          JOIN VELTA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    "         WHERE R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA))\n"
    "  LEFT JOIN VELTA_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = NVL(PD.ID_ESPECIE_COBRANCA,\n"
    "       (SELECT MIN(T.ID_ESPECIE_COBRANCA) FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
    "          JOIN VELTA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    "         WHERE R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA))\n"
    "  LEFT JOIN VELTA_VEN.ROMANEIO RO ON RO.SEQUENCIAL_ROMANEIO = PD.SEQUENCIAL_ROMANEIO\n"
    "  LEFT JOIN VELTA_RH.FUNCIONARIO MO ON MO.CODIGO_FUNCIONARIO = RO.CODIGO_MOTORISTA\n"
    "  LEFT JOIN VELTA_FIN.REGIAO_VENDA RV ON RV.CODIGO_REGIAO_VENDA = RO.CODIGO_REGIAO_VENDA\n"
    "  LEFT JOIN VELTA_FRO.EQUIPAMENTO EQ ON EQ.CODIGO_EQUIPAMENTO = RO.CODIGO_VEICULO\n"
    " WHERE V.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    " ORDER BY V.ID_NOTA_FISCAL";

// The receipt's lines: the outgoing note's own items, the product lines of an
// automatic billing (ORIGEM 'A') or the lines of a hand-made note ('M').
const char* const kSqlComprovante =
    "SELECT NF.ID_NOTA_FISCAL, I.ID_ITEM_SAIDA_PRODUTO ORDEM, PR.CODIGO_PRODUTO, PR.DESCRICAO,\n"
    "       PR.CODIGO_UNIDADE_MEDIDA UNIDADE, I.QUANTIDADE, I.PESO, I.VALOR_UNITARIO, I.VALOR_ICMS_ST\n"
    "  FROM VELTA_NFE.NOTA_FISCAL NF\n"
    "  JOIN VELTA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = NF.SEQUENCIAL_NOTA\n"
    "  JOIN VELTA_VEN.ITEM_SAIDA_PRODUTO I ON I.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    "  JOIN VELTA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
    " WHERE NF.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    "   AND NVL(NS.ORIGEM, 'A') = 'A'\n"
    "UNION ALL\n"
    "SELECT NF.ID_NOTA_FISCAL, I.SEQUENCIAL_ITEM_NOTA_SERVICO ORDEM, I.CODIGO_PRODUTO, I.DESCRICAO,\n"
    "       I.CODIGO_UNIDADE_MEDIDA UNIDADE, I.QUANTIDADE, I.PESO, I.VALOR_UNITARIO, I.VALOR_ICMS_ST\n"
    "  FROM VELTA_NFE.NOTA_FISCAL NF\n"
    "  JOIN VELTA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = NF.SEQUENCIAL_NOTA\n"
    "  JOIN VELTA_MAT.ITEM_NOTA_SERVICO I ON I.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    " WHERE NF.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    "   AND NS.ORIGEM = 'M'\n"
    " ORDER BY 1, 2";

// The titles hang on the outgoing note, so the fiscal note is reached through its SEQUENCIAL_NOTA.
// They come by due date, and the title's sequence settles equal dates so that the printed order
// stays the same from run to run.
const char* const kSqlComprovanteTitulos =
    "SELECT T.NUMERO_TITULO, T.DATA_VENCIMENTO, T.VALOR FROM VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
    "  JOIN VELTA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    "  JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.SEQUENCIAL_NOTA = R.SEQUENCIAL_NOTA_SAIDA\n"
    " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL ORDER BY T.DATA_VENCIMENTO, T.SEQUENCIAL_TITULO_RECEBER";

// The stub list of the notes of key 13 that went out on an outgoing note (of
// an order or made by hand), with the shipping of their orders, by shipping
// list, date and number.
const char* const kSqlCanhotos =
    "SELECT V.NUMERO_DOCUMENTO, V.SERIE, V.DATA_EMISSAO, V.DEST_NOME, V.DEST_CPF_CNPJ, V.VALOR_TOTAL,\n"
    "       V.CHAVE_ACESSO, V.EMIT_NOME, 'SÉRIE : ' || V.SERIE SERIE_TEXTO, 'No. ' || V.NUMERO_DOCUMENTO NUMERO_TEXTO,\n"
    "       EQ.PLACA, PD.SEQUENCIAL_ROMANEIO, NF.SITUACAO, RP.NOME REPRESENTANTE, PD.NUMERO_PEDIDO,\n"
    "       EC.DESCRICAO ESPECIE_COBRANCA\n"
    "  FROM VELTA_NFE.VW_NFE2 V JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL\n"
    "  JOIN VELTA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = NF.SEQUENCIAL_NOTA\n"
    "  LEFT JOIN VELTA_VEN.PEDIDO PD ON PD.SEQUENCIAL_PEDIDO = NVL(NF.SEQUENCIAL_PEDIDO, NS.SEQUENCIAL_PEDIDO)\n"
    "  LEFT JOIN VELTA_VEN.ROMANEIO RO ON RO.SEQUENCIAL_ROMANEIO = PD.SEQUENCIAL_ROMANEIO\n"
    "  LEFT JOIN VELTA_FRO.EQUIPAMENTO EQ ON EQ.CODIGO_EQUIPAMENTO = RO.CODIGO_VEICULO\n"
    "  LEFT JOIN VELTA_FIN.REPRESENTANTE RP ON RP.CODIGO_REPRESENTANTE = PD.CODIGO_REPRESENTANTE\n"
    "  LEFT JOIN VELTA_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = PD.ID_ESPECIE_COBRANCA\n"
    " WHERE V.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 13)\n"
    " ORDER BY NVL(PD.SEQUENCIAL_ROMANEIO, 0), V.DATA_EMISSAO, V.NUMERO_DOCUMENTO";

// A null date becomes an empty text, so callers can join the result into captions without testing
// it.
std::string data(const db::DataSet& d, const char* campo) {
    const auto v = campos::data(d, campo);
    return v ? core::formatDateTime("dd/mm/yyyy", *v) : std::string();
}
std::string valor(double v) { return core::formatFloat("###,##0.00", v); }

// A caption on one line.
report::Label& rotulo(report::Band& b, const std::string& nome, const std::string& caption, double x, double y,
                      double w, double h = 4, double tamanho = 8, bool negrito = false) {
    return EDocRelatorio::rotulo(b, nome, caption, x, y, w, h, tamanho, negrito, false);
}

// One item of a receipt. The texts are formatted once while loading and go to the page as they
// are; the numbers beside them are kept for the note's totals, so the totals never have to be
// parsed back from formatted text.
struct Linha {
    std::string codigo, descricao, unidade, volumes, peso, unitario, st, total;
    double valor = 0, nVolumes = 0, nPeso = 0;
};
// One note with what its pages need. The map is keyed by the column names of kSqlNotas, and the
// print handler reads it with at(), which throws on an absent key: a field printed there must
// first be loaded in imprimeComprovante.
struct Nota {
    std::map<std::string, std::string> campos;
    std::vector<Linha> linhas;
    std::string titulos;
};

// The column lists run in parallel: caption, position and width here, and the cell texts built in
// the print handler, must keep the same order. Index 3 (Volumes) is also where right alignment
// starts, so a new text column belongs before it and moves that limit.
const int kNumColunas = 8;
const char* const kColunas[kNumColunas] = {"Código", "Descrição", "Un.",     "Volumes",
                                           "Peso",   "Valor Unit.", "ICMS ST", "Total"};
// Left edges and widths in millimetres. Each column ends 1 mm before the next begins (21 + 70 =
// 91, next at 92), and the last ends at 174 + 17 = 191, just inside the frame of 192.
const double kX[kNumColunas] = {2, 21, 92, 102, 119, 140, 159, 174};
const double kW[kNumColunas] = {18, 70, 9, 16, 20, 18, 14, 17};

// The data of the sale in the receipt's header, in the order they print.
const char* const kCamposVenda[] = {"NUMERO_PEDIDO", "CATEGORIA_PEDIDO", "REPRESENTANTE", "ESPECIE_COBRANCA",
                                    "CONDICAO_PAGAMENTO", "ORDEM_CARREGAMENTO", "MOTORISTA", "REGIAO",
                                    "PLACA", "SEQUENCIAL_ROMANEIO"};

// Shows the report in a preview window. The window is freed on both paths, and an error raised
// while it is open is passed on after the release, so the button's handler can still log it.
void mostra(TF_eDoc& t, report::Report& r) {
    auto* v = new TF_Preview(&t);
    try {
        v->Execute(r);
    } catch (...) {
        v->free();
        throw;
    }
    v->free();
}

} // namespace

// Reads the category's flag for one note; a note without a category row counts as 0, so the
// button's check then demands the usual situation of it.
int TF_eDoc::geraDocSemValidadeFiscal(int id_nota_fiscal) {
    auto q = framework::ConsultaModulo(kSqlCategoria, "Q_GeraDocSemValidade");
    q->paramByName("ID_NOTA_FISCAL").setValue(core::Variant(id_nota_fiscal));
    q->open();
    return q->isEmpty() ? 0 : q->field(0).asInteger();
}

// Checks the selection, asks what to print and starts the chosen reports. One refused note stops
// the whole run, with its number in the message. Errors derived from std::exception end here as a
// red log entry, so the printing methods can simply throw.
void TF_eDoc::btnComprovanteClick(ui::Component*) {
    try {
        db::Query* sel = selecionarNFe();
        if (sel->isEmpty()) {
            ui::messageDlg("Nenhum Documento Selecionado para Impressão do Comprovante!", ui::MsgDlgType::Warning,
                           ui::MsgDlgBtn::OK);
            return;
        }
        std::string recusados;
        for (sel->first(); !sel->eof(); sel->next()) {
            // A note is refused when four things hold together: situation neither A nor C,
            // emission form 1 or unknown, and category flag 0. With situation "P" and form 1 the
            // flag decides; with form 2 the note passes at once. The flag is tested last because
            // it costs a query for each note that gets that far.
            const std::string situacao = campos::textoAparado(*sel, "SITUACAO");
            const db::Field* forma = sel->findField("FORMA_EMISSAO");
            if (situacao != "A" && situacao != "C" && (!forma || forma->isNull() || forma->asInteger() == 1) &&
                geraDocSemValidadeFiscal(campos::inteiro(sel->findField("ID_NOTA_FISCAL"))) == 0)
                recusados += (recusados.empty() ? "" : ", ") + campos::textoAparado(*sel, "NUMERO_DOCUMENTO");
        }
        if (!recusados.empty()) {
            // Nothing is printed: no sentence tells of other notes printed.
            ui::messageDlg("Os Documentos " + recusados +
                               " não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!",
                           ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
            return;
        }
        LimpaClausulaIn(13);
        EscolhaComprovantes escolha;
        // The dialog is a replaceable callback: when none is set, or when it returns false, the
        // method ends without a message. Otherwise it fills in escolha, which is read below.
        if (!dialogoComprovantes || !dialogoComprovantes(escolha)) return;
        // This 13 is the number of item lines per page and has nothing to do with clause key 13.
        // Both reports may be chosen; each clears and refills that key itself, so the receipts'
        // order numbers do not mix with the stub list's note ids.
        if (escolha.comprovanteEntrega) imprimeComprovante(13, escolha.vVisualiza);
        if (escolha.relacaoCanhotos) imprimirRelacaoCanhotos(escolha.vVisualiza);
    } catch (const std::exception& e) {
        exibirLog(e.what(), ui::clRed);
    }
}

// Loads notes, items and titles into memory, turns them into one report row per page and copy, and
// lays out a single band whose captions are filled in just before each row prints. The notes are
// taken from clause key 1, which must be filled before the call; this method itself inserts into
// key 13 alone.
void TF_eDoc::imprimeComprovante(int linhas, bool visualiza) {
    if (linhas <= 0) linhas = 13;
    // The notes, their lines and titles.
    std::vector<double> ordem;
    // The map finds a note by its id, while ordem keeps the sequence of the query for printing.
    // Both queries read the id through the same campos::numero, so the floating-point keys compare
    // equal.
    std::map<double, Nota> notas;
    {
        auto q = framework::ConsultaModulo(kSqlNotas, "Q_ComprovanteNotas");
        q->open();
        for (; !q->eof(); q->next()) {
            const double id = campos::numero(*q, "ID_NOTA_FISCAL");
            ordem.push_back(id);
            Nota& n = notas[id];
            for (const char* c : {"NUMERO_DOCUMENTO", "SERIE", "EMIT_NOME", "DEST_NOME", "DEST_CPF_CNPJ",
                                  "DEST_ENDERECO", "DEST_ENDERECO2", "DEST_FONE", "IMPRIME_RECIBO_PGTO_ENTREGA",
                                  "SEQUENCIAL_PEDIDO"})
                n.campos[c] = campos::textoAparado(*q, c);
            // The sale's fields are loaded from the same list that the header labels are built
            // from, so a name added to that list is loaded here without further change; it must
            // exist as a column of kSqlNotas.
            for (const char* c : kCamposVenda) n.campos[c] = campos::textoAparado(*q, c);
            n.campos["DATA_EMISSAO"] = data(*q, "DATA_EMISSAO");
        }
    }
    {
        auto q = framework::ConsultaModulo(kSqlComprovante, "Q_Comprovante");
        q->open();
        for (; !q->eof(); q->next()) {
            auto it = notas.find(campos::numero(*q, "ID_NOTA_FISCAL"));
            // The item query does not go through the view that kSqlNotas uses, so it may bring
            // lines of a note that was not loaded. They are skipped; indexing the map instead
            // would create an empty note whose header fields are absent.
            if (it == notas.end()) continue;
            Linha l;
            l.codigo = campos::textoAparado(*q, "CODIGO_PRODUTO");
            // The description is cut to its first 40 UTF-16 units, since an item has a single line
            // in the column.
            l.descricao = core::copyUtf16(campos::textoAparado(*q, "DESCRICAO"), 1, 40);
            l.unidade = campos::textoAparado(*q, "UNIDADE");
            // Sold by the kilo, the quantity is the weight and the item's weight
            // column counts the volumes; otherwise the other way round. The
            // line is the sold measure times the unit value, plus the ICMS ST.
            const double quantidade = campos::numero(*q, "QUANTIDADE");
            const double outra = campos::numero(*q, "PESO");
            // The unit is compared in capitals, so "kg" and "Kg" also count as sold by weight.
            const bool quilo = core::upper(l.unidade) == "KG";
            l.nPeso = quilo ? quantidade : outra;
            l.nVolumes = quilo ? outra : quantidade;
            const double unitario = campos::numero(*q, "VALOR_UNITARIO");
            const double st = campos::numero(*q, "VALOR_ICMS_ST");
            l.volumes = core::formatFloat("###,##0.###", l.nVolumes);
            l.peso = core::formatFloat("###,##0.000", l.nPeso);
            l.unitario = valor(unitario);
            l.st = valor(st);
            // For KG with quantity 12.5, unit value 20 and ST 3.10 the line is 12.5 * 20 + 3.10 =
            // 253.10; for a box with quantity 2, weight 12.5 and unit value 100 it is 2 * 100 +
            // 3.10 = 203.10. The ST is added once per line, not per unit. Rounding happens per
            // line, so the note's total is the sum of the values as printed.
            l.valor = core::roundTo((quilo ? l.nPeso : l.nVolumes) * unitario + st, 2);
            l.total = valor(l.valor);
            it->second.linhas.push_back(l);
        }
    }
    // One query per note joins its titles into a single text: number, due date and value, parted
    // by semicolons. A note without titles keeps an empty text, so not even the word "Vencimentos"
    // prints.
    for (double id : ordem) {
        auto q = framework::ConsultaModulo(kSqlComprovanteTitulos, "Q_ComprovanteTitulos");
        q->paramByName("ID_NOTA_FISCAL").setValue(core::Variant(id));
        q->open();
        std::string t;
        for (; !q->eof(); q->next())
            t += (t.empty() ? "Vencimentos: " : "; ") + campos::textoAparado(*q, "NUMERO_TITULO") + " " +
                 data(*q, "DATA_VENCIMENTO") + " " + valor(campos::numero(*q, "VALOR"));
        notas[id].titulos = t;
    }

    // The carcass traceability of the notes' orders (key 13), one text per column.
    LimpaClausulaIn(13);
    // Notes without an order are left out; besides having nothing to trace, their empty text would
    // make std::stod throw.
    for (double id : ordem)
        if (!notas[id].campos["SEQUENCIAL_PEDIDO"].empty())
            InsereClausulaIn(13, core::Variant(std::stod(notas[id].campos["SEQUENCIAL_PEDIDO"])));
    // This read has to come after key 13 is filled with the orders. The result is shared and
    // constant because report rows refer to its entries by index, so its order and size must not
    // change while the report exists.
    auto rastreio = std::make_shared<const std::vector<comprovante::LinhaRastreio>>(comprovante::leRastreabilidade());
    std::set<std::string> pedidosRastreados;
    // The orders are later looked up by their text, so the text here and the note's
    // SEQUENCIAL_PEDIDO must be written in the same way to match.
    for (const auto& l : *rastreio) pedidosRastreados.insert(l.pedido);

    // One row per note, page and copy (the rows of Q_ComprovanteQuebra), then
    // one per box of the traceability page.
    auto linhasRelatorio = std::make_shared<report::MemoryRowSource>(std::vector<std::string>{
        "ID_NOTA_FISCAL", "QUEBRA", "QUEBRA_FINAL", "INICIO_SELECAO", "FIM_SELECAO", "VIA", "TIPO", "RASTREIO",
        "CLIENTE"});
    for (double id : ordem) {
        const int n = static_cast<int>(notas[id].linhas.size());
        // A note without item lines gets no receipt, not even an empty page.
        if (n == 0) continue;
        // Division rounded up: with 13 lines per page, 13 items give 25 / 13 = 1 page, 14 give 26
        // / 13 = 2 and 30 give 42 / 13 = 3. The copies are the inner loop, so page 1 comes in each
        // of its copies before page 2. At least one copy is made even when viasComprovante is zero
        // or negative.
        const int paginas = (n + linhas - 1) / linhas;
        for (int p = 1; p <= paginas; ++p)
            for (int via = 1; via <= std::max(1, viasComprovante); ++via)
                linhasRelatorio->addRow({core::Variant(id), core::Variant(p), core::Variant(paginas),
                                         core::Variant(p * linhas - (linhas - 1)), core::Variant(p * linhas),
                                         core::Variant(via), core::Variant("C"), core::Variant(0),
                                         core::Variant("")});
    }
    // Traceability rows are added only behind at least one receipt, so a row count of zero still
    // means that there is nothing to print. Their zeros are mere fillers: the handler looks at
    // TIPO first, and RASTREIO carries the index of the entry.
    if (linhasRelatorio->rowCount() > 0)
        for (std::size_t i = 0; i < rastreio->size(); ++i)
            linhasRelatorio->addRow({core::Variant(0), core::Variant(0), core::Variant(0), core::Variant(0),
                                     core::Variant(0), core::Variant(0), core::Variant("R"),
                                     core::Variant(static_cast<int>(i)), core::Variant((*rastreio)[i].cliente)});

    // The report: one receipt per row, always of the same height.
    auto r = std::shared_ptr<report::Report>(new report::Report(), [linhasRelatorio](report::Report* p) {
        // The report is given a bare pointer to its rows, yet it lives on in ppComprovante after
        // this method returns. Capturing the row source in the deleter keeps the rows alive for as
        // long as the report.
        delete p;
    });
    r->title = "Comprovante de Entrega";
    r->page.paper = report::PaperSize::A4;
    r->page.leftMargin = r->page.rightMargin = r->page.topMargin = r->page.bottomMargin = 8;
    r->dataSet = linhasRelatorio.get();
    r->printIfEmpty = false;
    report::Band& b = r->detail();
    b.name = "ppDetailBand8";
    // Header, lines and footer in millimetres: for 13 lines, 44 + 54.6 + 34 = 132.6. Two such
    // receipts take 265.2 of the 281 that an upright A4 page leaves between its margins. At 14
    // lines two still fit (273.6); at 15 they need 282 and no longer do.
    const double altura = 44 + linhas * 4.2 + 34;
    b.height = mm(altura);
    auto& moldura = b.add<report::Shape>("ppMolduraComprovante");
    moldura.shape = report::ShapeKind::Rectangle;
    moldura.left = 0;
    moldura.top = 0;
    moldura.width = mm(192);
    // The frame ends 2 mm before the band does, which leaves a gap between two receipts on the
    // same sheet.
    moldura.height = mm(altura - 2);
    rotulo(b, "ppLabelTitulo", "Comprovante de Entrega", 2, 2, 80, 6, 12, true);
    auto& via = rotulo(b, "ppLabel387", "", 110, 3, 25, 5, 9, true);
    auto& pagina = rotulo(b, "ppLabelPagina", "", 150, 3, 40, 5, 9);
    auto& emitente = rotulo(b, "ppEmitente", "", 2, 10, 120, 5, 9, true);
    auto& documento = rotulo(b, "ppDocumento", "", 125, 10, 65, 5, 9);
    auto& cliente = rotulo(b, "ppCliente", "", 2, 16, 188, 5, 9);
    auto& endereco = rotulo(b, "ppEndereco", "", 2, 21, 188, 5, 8);
    auto& endereco2 = rotulo(b, "ppEndereco2", "", 2, 26, 188, 5, 8);
    // The sale: order, category, representative, species; condition, loading
    // order, driver, region, plate and shipping list.
    const struct {
        // Two rows of fields, each 3.8 mm high: the first runs from 30.5 to 34.3, where the second
        // starts, and that one ends at 38.1, just above the column titles at 38.5.
        double x, y, w;
    } posVenda[] = {{2, 30.5, 28},  {31, 30.5, 50}, {82, 30.5, 60}, {143, 30.5, 47}, {2, 34.3, 28},
                    {31, 34.3, 24}, {56, 34.3, 50}, {107, 34.3, 32}, {140, 34.3, 26}, {167, 34.3, 23}};
    // Ten is the common length of posVenda, kCamposVenda, rotulosVenda and the two pointer arrays,
    // all matched by index. A new sale field needs an entry in each of the lists and a change of
    // every 10.
    report::Label* venda[10];
    for (int c = 0; c < 10; ++c)
        venda[c] = &rotulo(b, std::string("ppVenda_") + kCamposVenda[c], "", posVenda[c].x, posVenda[c].y,
                           posVenda[c].w, 3.8, 7.5);
    for (int c = 0; c < kNumColunas; ++c) {
        auto& t = rotulo(b, std::string("ppTitulo") + std::to_string(c), kColunas[c], kX[c], 38.5, kW[c], 4, 8, true);
        if (c >= 3) t.alignment = report::Alignment::Right;
    }
    report::Label* colunas[kNumColunas];
    for (int c = 0; c < kNumColunas; ++c) {
        // A column is one tall label holding the lines of the page as a single text, 4.2 mm
        // reserved for each. Items stay level across the columns only because every column gets
        // the same number of line breaks.
        colunas[c] = &rotulo(b, std::string("ppColuna") + std::to_string(c), "", kX[c], 43, kW[c], linhas * 4.2, 8);
        if (c >= 3) colunas[c]->alignment = report::Alignment::Right;
    }
    const double base = 44 + linhas * 4.2;
    // The dots share their place with the item count and the volumes; the handler enables either
    // the dots or the totals, never both.
    auto& pontos = rotulo(b, "ppLabel366", "Continua na próxima página ...", 2, base + 1, 120, 5, 8);
    auto& itens = rotulo(b, "ppLabel369", "", 2, base + 1, 60, 5, 8, true);
    auto& volumesPeso = rotulo(b, "ppVolumesPeso", "", 62, base + 1, 70, 5, 8, true);
    auto& total = rotulo(b, "ppDBText327", "", 133, base + 1, 57, 5, 9, true);
    total.alignment = report::Alignment::Right;
    auto& vencimentos = rotulo(b, "ppTitulos", "", 2, base + 7, 188, 5, 8);
    auto& tituloRecibo = rotulo(b, "ppLabelRecibo", "RECIBO", 2, base + 13, 20, 5, 9, true);
    auto& recibo = rotulo(b, "ppRecibo", "", 24, base + 13, 166, 5, 8);
    rotulo(b, "ppAssinatura", "Data: ____/____/________     Assinatura: ______________________________________", 2,
           base + 24, 188, 5, 8);

    // The band's printables, held by the report, reached by pointer.
    struct Rotulos {
        // These pointers are filled by position from the braces below. They have the same type, so
        // a changed order would still compile and send captions to the wrong labels; keep
        // declaration and list in step.
        report::Label *via, *pagina, *emitente, *documento, *cliente, *endereco, *endereco2, *pontos, *itens, *total,
            *vencimentos, *recibo, *tituloRecibo, *volumesPeso;
        report::Label* colunas[kNumColunas];
        report::Label* venda[10];
    } p{&via, &pagina, &emitente, &documento, &cliente, &endereco, &endereco2, &pontos, &itens, &total,
        &vencimentos, &recibo, &tituloRecibo, &volumesPeso, {}, {}};
    for (int c = 0; c < kNumColunas; ++c) p.colunas[c] = colunas[c];
    for (int c = 0; c < 10; ++c) p.venda[c] = venda[c];
    // The traceability page after the receipts, the logo read once per screen.
    const comprovante::Ganchos rastreioGanchos =
        comprovante::montaRastreabilidade(*r, b, *linhasRelatorio, rastreio, [this] {
            // The flag is set before the logo is asked for, so a company without a logo is not
            // looked up again; the stored value is then returned as it stands. The callback uses
            // the form's own members and must not run once the form is gone.
            if (tagLogoRastreio == 0) {
                tagLogoRastreio = 1;
                if (auto logo = LogotipoEmpresa()) logoRastreio = logo->data;
            }
            return logoRastreio;
        });
    // Runs before each row prints and fills the one band for it. The notes and settings are
    // captured by value, since the report outlives this method's local variables. The labels are
    // reused from row to row, so whatever differs between rows must be set each time.
    b.beforePrint = [p, linhasRelatorio, notas, linhas, pedidosRastreados, rastreioGanchos](report::Band& banda,
                                                                                              bool&) {
        // Traceability rows leave before the note is looked up: their note id is 0, for which
        // notas.at would throw.
        if (linhasRelatorio->value("TIPO").toString() == "R") {
            rastreioGanchos.rastreio(banda);
            return;
        }
        // The receipt hook runs first, so the captions and enabled states set below have the last
        // word on these labels.
        rastreioGanchos.recibo(banda);
        const double id = linhasRelatorio->value("ID_NOTA_FISCAL").toDouble();
        const int quebra = linhasRelatorio->value("QUEBRA").toInt();
        const int quebraFinal = linhasRelatorio->value("QUEBRA_FINAL").toInt();
        const Nota& n = notas.at(id);
        p.via->caption = linhasRelatorio->value("VIA").toInt() == 1 ? "1a. Via" : "2a. Via";
        p.pagina->caption = "Pag. " + std::to_string(quebra) + "/" + std::to_string(quebraFinal);
        p.emitente->caption = n.campos.at("EMIT_NOME");
        p.documento->caption = "Nota: " + n.campos.at("NUMERO_DOCUMENTO") + "  Emissão: " + n.campos.at("DATA_EMISSAO");
        p.cliente->caption = n.campos.at("DEST_NOME") + "  " + n.campos.at("DEST_CPF_CNPJ");
        p.endereco->caption = n.campos.at("DEST_ENDERECO") + "  " + n.campos.at("DEST_FONE");
        p.endereco2->caption = n.campos.at("DEST_ENDERECO2");
        static const char* const rotulosVenda[10] = {"Pedido: ",    "Categoria: ", "Representante: ",
                                                     "Espécie: ",   "Cond. Pagto.: ", "Ordem Carreg.: ",
                                                     "Motorista: ", "Região: ",    "Placa: ",
                                                     "Romaneio: "};
        for (int c = 0; c < 10; ++c) p.venda[c]->caption = rotulosVenda[c] + n.campos.at(kCamposVenda[c]);
        std::string textos[kNumColunas];
        // Zero-based index of the page's first line: page 3 at 13 lines starts at 26. With 30
        // items the loop then takes 26 to 29, and the other nine lines stay blank.
        const std::size_t inicio = static_cast<std::size_t>(quebra - 1) * static_cast<std::size_t>(linhas);
        for (std::size_t i = inicio; i < n.linhas.size() && i < inicio + static_cast<std::size_t>(linhas); ++i) {
            const Linha& l = n.linhas[i];
            const std::string v[kNumColunas] = {l.codigo, l.descricao, l.unidade, l.volumes,
                                                l.peso,   l.unitario,  l.st,      l.total};
            // The break depends on the line's position and not on whether the text is still empty.
            // If the first item had no unit, a test for empty text would drop a break and move the
            // rest of that column up by one line.
            for (int c = 0; c < kNumColunas; ++c) textos[c] += (i == inicio ? "" : "\n") + v[c];
        }
        for (int c = 0; c < kNumColunas; ++c) p.colunas[c]->caption = textos[c];
        // The totals on the note's last page only; the dots on the others.
        const bool ultima = quebra == quebraFinal;
        // The sums run over the lines of the whole note, not just those of this page, because they
        // appear once, on its last page.
        double soma = 0, volumes = 0, peso = 0;
        for (const Linha& l : n.linhas) {
            soma += l.valor;
            volumes += l.nVolumes;
            peso += l.nPeso;
        }
        p.pontos->enabled = !ultima;
        // Set in both directions on each row, otherwise the totals of one note's last page would
        // stay visible on the next note's first page.
        p.itens->enabled = p.total->enabled = p.vencimentos->enabled = p.volumesPeso->enabled = ultima;
        p.volumesPeso->caption = "Volumes: " + core::formatFloat("###,##0.###", volumes) +
                                 "   Peso: " + core::formatFloat("###,##0.000", peso);
        // The payment receipt when the company asks for it, unless the note's order
        // carries traceability (the summary then takes its place).
        p.recibo->enabled = ultima && n.campos.at("IMPRIME_RECIBO_PGTO_ENTREGA") == "1" &&
                            !pedidosRastreados.count(n.campos.at("SEQUENCIAL_PEDIDO"));
        // The heading goes with the receipt text, so it never stands alone.
        p.tituloRecibo->enabled = p.recibo->enabled;
        p.itens->caption = "Itens: " + std::to_string(n.linhas.size());
        p.total->caption = "Total: " + valor(soma);
        p.vencimentos->caption = n.titulos;
        p.recibo->caption = "Recebemos de " + n.campos.at("DEST_NOME") + " (" + n.campos.at("DEST_CPF_CNPJ") +
                         ") a importância de R$ " + valor(soma);
    };
    // The report is stored before the row count is tested, so after a run without rows the member
    // holds the new, empty report and not the previous one. In that case nothing is shown or
    // printed, and no message appears.
    ppComprovante = r;
    if (linhasRelatorio->rowCount() == 0) return;
    if (visualiza) {
        r->device = report::OutputDevice::Screen;
        mostra(*this, *r);
    } else {
        imprimeRelatorio(*r);
    }
}

// Puts the ids of the selected notes into key 13, copies the query's result into rows of ready
// text and prints each note as a band of two lines. The key is cleared first because
// imprimeComprovante leaves order numbers in it, which would otherwise be taken for note ids.
void TF_eDoc::imprimirRelacaoCanhotos(bool visualiza) {
    LimpaClausulaIn(13);
    db::Query* sel = selecionarNFe();
    for (sel->first(); !sel->eof(); sel->next()) InsereClausulaIn(13, core::Variant(campos::numero(*sel, "ID_NOTA_FISCAL")));
    auto q = std::shared_ptr<db::Query>(framework::ConsultaModulo(kSqlCanhotos, "Q_Canhotos"));
    q->open();
    // None of the selected notes may have an outgoing note; the method then ends silently and
    // ppCanhotos keeps its earlier report.
    if (q->isEmpty()) return;
    // The columns of the list: the first line's, then the second's.
    struct Coluna {
        // The name does triple duty: column of kSqlCanhotos, column of the row source and ending
        // of the label's name. It must match the query and appear once in the table.
        const char* campo;
        const char* titulo;
        // Millimetres from the left margin. The rightmost column ends at 236 + 41 = 277, the
        // length of the rule drawn under each band.
        double x, w;
        bool direita;
        // Line of the band, 0 or 1. It becomes the top edge through 0.5 + linha * 4.5, so the
        // second line starts at 5 mm and ends at 9, above the rule at 9.5.
        int linha;
    };
    static const Coluna colunas[] = {
        {"SEQUENCIAL_ROMANEIO", "Romaneio", 0, 16, false, 0},
        {"PLACA", "Placa", 17, 16, false, 0},
        {"NUMERO_TEXTO", "Nota", 34, 20, false, 0},
        {"SERIE_TEXTO", "Série", 55, 17, false, 0},
        {"DATA_EMISSAO", "Emissão", 73, 17, false, 0},
        {"DEST_NOME", "Cliente", 91, 62, false, 0},
        {"DEST_CPF_CNPJ", "CNPJ/CPF", 154, 31, false, 0},
        {"VALOR_TOTAL", "Valor", 186, 22, true, 0},
        {"SITUACAO", "Sit.", 210, 8, false, 0},
        {"NUMERO_PEDIDO", "Pedido", 219, 16, false, 0},
        {"ESPECIE_COBRANCA", "Espécie", 236, 41, false, 0},
        {"EMIT_NOME", "Empresa", 0, 90, false, 1},
        {"REPRESENTANTE", "Representante", 91, 62, false, 1},
        {"CHAVE_ACESSO", "Chave de Acesso", 154, 80, false, 1},
    };
    std::vector<std::string> nomes;
    for (const Coluna& c : colunas) nomes.push_back(c.campo);
    auto linhas = std::make_shared<report::MemoryRowSource>(nomes);
    for (; !q->eof(); q->next()) {
        std::vector<core::Variant> v;
        for (const Coluna& c : colunas) {
            const std::string campo = c.campo;
            // Date and value become text here, which is why the report fields below are given an
            // empty format. A null date turns into an empty cell.
            if (campo == "DATA_EMISSAO") v.emplace_back(data(*q, c.campo));
            else if (campo == "VALOR_TOTAL") v.emplace_back(valor(campos::numero(*q, c.campo)));
            else v.emplace_back(campos::textoAparado(*q, c.campo));
        }
        linhas->addRow(std::move(v));
    }
    // As with the receipts, the deleter's capture keeps the rows alive, because the report holds
    // just a bare pointer to them and stays in ppCanhotos.
    auto r = std::shared_ptr<report::Report>(new report::Report(), [linhas](report::Report* p) { delete p; });
    r->title = "Relação de Canhotos";
    r->page.orientation = report::Orientation::Landscape;
    r->page.leftMargin = r->page.rightMargin = r->page.topMargin = r->page.bottomMargin = 10;
    r->dataSet = linhas.get();
    rotulo(r->titleBand(), "ppTituloCanhotos", "Relação de Canhotos", 0, 0, 120, 7, 13, true);
    r->titleBand().height = mm(10);
    report::Band& cab = r->columnHeader();
    cab.height = mm(10);
    report::Band& d = r->detail();
    d.height = mm(10);
    // Header and detail are built from the same entry, so a title always stands over its field; a
    // right-aligned column aligns both.
    for (const Coluna& c : colunas) {
        auto& h = rotulo(cab, std::string("ppTituloCanhoto_") + c.campo, c.titulo, c.x, 0.5 + c.linha * 4.5, c.w, 4,
                         7.5, true);
        auto& f = EDocRelatorio::campo(d, std::string("ppCanhoto_") + c.campo, nullptr, c.campo, c.x,
                                       0.5 + c.linha * 4.5, c.w, 4, 8, "");
        if (c.direita) h.alignment = f.alignment = report::Alignment::Right;
    }
    // Both bands are 10 mm high and get a rule at 9.5, which parts the titles from the list and
    // one note from the next.
    for (report::Band* b : {&cab, &d}) {
        auto& l = b->add<report::Shape>();
        l.shape = report::ShapeKind::HorizontalLine;
        l.top = mm(9.5);
        l.width = mm(277);
        l.height = 1;
    }
    ppCanhotos = r;
    if (visualiza) {
        r->device = report::OutputDevice::Screen;
        mostra(*this, *r);
    } else {
        imprimeRelatorio(*r);
    }
}
