// The "Histórico Pagamento" tab of the payable-title detail screen: the
// title's payments, invoice payments, pending workflow payments and reversals,
// the liquidated totals per currency, the open value, and the printed history.
#include <cmath>

#include "CamposTitulo.h"
#include "Construcao.h"
#include "U_Preview.h"
#include "U_Titulo_Pagar_Detalhe.h"

#include "core/errors.h"
#include "core/format.h"
#include "db/field.h"
#include "framework/ConsultaModulo.h"
#include "payables/Titulo.h"
#include "report/dataset_source.h"
#include "report/model.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/graphics.h"

namespace {

// The five sources of the history. The first one ends with the marker that
// the paid total replaces with its filter; a reversed payment shows on its
// reversed movement (branch 4) instead of branch 1, so that it and its
// reversal (branch 5) cancel out.
const char* const SQL_Baixa = R"SQL(SELECT U.*,
       CASE WHEN T.CODIGO_INDICE <> NVL((SELECT MOEDA_NACIONAL FROM VELTA.CONFIG_VELTA), 1)
            THEN ROUND(T.VALOR - VELTA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE, T.CODIGO_INDICE), 2)
                 * VELTA_FIN.VALOR_INDICE(T.CODIGO_INDICE, :HOJE)
            ELSE VELTA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR) END AS VALOR_ABERTO,
       SUM(CASE WHEN U.SITUACAO = 'Aprovado' THEN CASE WHEN U.ESTORNO = 0 THEN U.VALOR_LIQUIDO ELSE -U.VALOR_LIQUIDO END
                ELSE 0 END) OVER () AS VALOR_LIQUIDADO
  FROM (
SELECT 0 AS ESTORNO, 'Aprovado' AS SITUACAO, pagamento_titulo.DATA, pagamento_titulo.CODIGO_TIPO_BAIXA,
       pagamento_titulo.USUARIO, pagamento_titulo.DATA_CRIACAO,
       NVL(A.CODIGO_BANCO, 0) AS CODIGO_BANCO, NVL(A.CODIGO_AGENCIA, '0') AS CODIGO_AGENCIA,
       NVL(C.NUMERO_CONTA, '0') AS NUMERO_CONTA,
       CASE WHEN M.SEQUENCIAL_MOVIMENTO_BANCARIO IS NOT NULL THEN '(' || E.SIGLA || ') ' || M.DOCUMENTO END AS DOCUMENTO,
       NVL(pagamento_titulo.JUROS, 0) + NVL(pagamento_titulo.MULTA, 0) AS ACRESCIMOS,
       NVL(pagamento_titulo.DESCONTO, 0) + NVL(pagamento_titulo.ABATIMENTO, 0) AS DESCONTOS,
       pagamento_titulo.VALOR_LIQUIDO, pagamento_titulo.VALOR_BRUTO, TT.DESCONTO_DIARIO,
       CASE WHEN M.SITUACAO = 'C' THEN '*' END AS CONCILIADO, I.CIFRA, pagamento_titulo.VALOR_COTACAO,
       pagamento_titulo.OBSERVACAO
  FROM VELTA_FIN.PAGAMENTO_TITULO pagamento_titulo
  JOIN VELTA_FIN.TITULO_PAGAR TT ON TT.SEQUENCIAL_TITULO_PAGAR = pagamento_titulo.SEQUENCIAL_TITULO_PAGAR
  LEFT JOIN VELTA_FIN.MOVIMENTO_BANCARIO M ON M.SEQUENCIAL_MOVIMENTO_BANCARIO = pagamento_titulo.SEQUENCIAL_MOVIMENTO_BANCARIO
  LEFT JOIN VELTA_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_CONTA_CORRENTE = M.SEQUENCIAL_CONTA_CORRENTE
  LEFT JOIN VELTA_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA
  LEFT JOIN VELTA_FIN.ESPECIE_MOVIMENTO E ON E.CODIGO_ESPECIE_MOVIMENTO = M.CODIGO_ESPECIE_MOVIMENTO
  LEFT JOIN VELTA_FIN.INDICE I ON I.CODIGO_INDICE = pagamento_titulo.MOEDA_PAGAMENTO
 WHERE pagamento_titulo.SEQUENCIAL_TITULO_PAGAR = :sequencial
   AND NOT EXISTS (SELECT 1 FROM VELTA_FIN.ESTORNO_PAGAMENTO_TITULO X
                    WHERE X.ID_PAGAMENTO_TITULO = pagamento_titulo.ID_PAGAMENTO_TITULO)
   /*FILTRO*/
UNION ALL
SELECT 0, 'Aprovado', F.DATA, F.CODIGO_TIPO_BAIXA, F.USUARIO, F.DATA_CRIACAO, 0, '0', '0',
       CASE WHEN F.ID_NOTA_DEVOLUCAO IS NOT NULL THEN '(DEV-NF: ' || ND.NUMERO_NOTA_SAIDA || ')'
            ELSE '(' || ET.CODIGO_ESPECIE || ') ' || TT.NUMERO_TITULO END,
       NVL(F.ACRESCIMO, 0), NVL(F.DESCONTO, 0), F.VALOR_LIQUIDO, F.VALOR_BRUTO, TT.DESCONTO_DIARIO, NULL, I.CIFRA, 1, NULL
  FROM VELTA_FIN.PAGAMENTO_FATURA F
  JOIN VELTA_FIN.TITULO_PAGAR TT ON TT.SEQUENCIAL_TITULO_PAGAR = F.SEQUENCIAL_TITULO_PAGAR
  LEFT JOIN VELTA_FIN.ESPECIE_TITULO ET ON ET.SEQUENCIAL_ESPECIE_TITULO = TT.SEQUENCIAL_ESPECIE_TITULO
  LEFT JOIN VELTA_FIN.INDICE I ON I.CODIGO_INDICE = TT.CODIGO_INDICE
  LEFT JOIN VELTA_MAT.NOTA_DEVOLUCAO_ABATIMENTO NA
         ON NA.ID_NOTA_DEVOLUCAO = F.ID_NOTA_DEVOLUCAO AND NA.SEQUENCIAL_TITULO_PAGAR = F.SEQUENCIAL_TITULO_PAGAR
  LEFT JOIN VELTA_MAT.NOTA_DEVOLUCAO ND ON ND.ID_NOTA_DEVOLUCAO = NA.ID_NOTA_DEVOLUCAO
 WHERE F.SEQUENCIAL_TITULO_PAGAR = :sequencial
UNION ALL
SELECT 0, 'Aguardando Aprovação', W.DATA, NULL, W.USUARIO, W.DATA_CRIACAO, 0, '0', '0',
       '(' || ET.CODIGO_ESPECIE || ') ' || TT.NUMERO_TITULO, 0, 0, W.VALOR_LIQUIDO, W.VALOR_BRUTO, TT.DESCONTO_DIARIO,
       NULL, I.CIFRA, 1, NULL
  FROM VELTA_GER.PAGAMENTO_FATURA_WF W
  JOIN VELTA_FIN.TITULO_PAGAR TT ON TT.SEQUENCIAL_TITULO_PAGAR = W.SEQUENCIAL_TITULO_PAGAR
  LEFT JOIN VELTA_FIN.ESPECIE_TITULO ET ON ET.SEQUENCIAL_ESPECIE_TITULO = TT.SEQUENCIAL_ESPECIE_TITULO
  LEFT JOIN VELTA_FIN.INDICE I ON I.CODIGO_INDICE = TT.CODIGO_INDICE
 WHERE W.SEQUENCIAL_TITULO_PAGAR = :sequencial AND W.SITUACAO = 'P'
UNION ALL
SELECT 0, 'Aprovado', P.DATA, P.CODIGO_TIPO_BAIXA, P.USUARIO, P.DATA_CRIACAO,
       NVL(A.CODIGO_BANCO, 0), NVL(A.CODIGO_AGENCIA, '0'), NVL(C.NUMERO_CONTA, '0'),
       CASE WHEN M.SEQUENCIAL_MOVIMENTO_BANCARIO IS NOT NULL THEN '(' || E.SIGLA || ') ' || M.DOCUMENTO END,
       NVL(P.JUROS, 0) + NVL(P.MULTA, 0), NVL(P.DESCONTO, 0) + NVL(P.ABATIMENTO, 0), P.VALOR_LIQUIDO, P.VALOR_BRUTO,
       TT.DESCONTO_DIARIO, CASE WHEN M.SITUACAO = 'C' THEN '*' END, I.CIFRA, P.VALOR_COTACAO, P.OBSERVACAO
  FROM VELTA_FIN.ESTORNO_PAGAMENTO EP
  JOIN VELTA_FIN.ESTORNO_PAGAMENTO_TITULO X ON X.ID_ESTORNO_PAGAMENTO = EP.ID_ESTORNO_PAGAMENTO
  JOIN VELTA_FIN.PAGAMENTO_TITULO P ON P.ID_PAGAMENTO_TITULO = X.ID_PAGAMENTO_TITULO
  JOIN VELTA_FIN.TITULO_PAGAR TT ON TT.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR
  LEFT JOIN VELTA_FIN.MOVIMENTO_BANCARIO M ON M.SEQUENCIAL_MOVIMENTO_BANCARIO = P.SEQUENCIAL_MOVIMENTO_BANCARIO
  LEFT JOIN VELTA_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_CONTA_CORRENTE = M.SEQUENCIAL_CONTA_CORRENTE
  LEFT JOIN VELTA_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA
  LEFT JOIN VELTA_FIN.ESPECIE_MOVIMENTO E ON E.CODIGO_ESPECIE_MOVIMENTO = M.CODIGO_ESPECIE_MOVIMENTO
  LEFT JOIN VELTA_FIN.INDICE I ON I.CODIGO_INDICE = P.MOEDA_PAGAMENTO
 WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial
UNION ALL
SELECT 1, 'Aprovado', EP.DATA, P.CODIGO_TIPO_BAIXA, EP.USUARIO, EP.DATA_CRIACAO,
       NVL(A.CODIGO_BANCO, 0), NVL(A.CODIGO_AGENCIA, '0'), NVL(C.NUMERO_CONTA, '0'),
       CASE WHEN M.SEQUENCIAL_MOVIMENTO_BANCARIO IS NOT NULL THEN '(' || E.SIGLA || ') ' || M.DOCUMENTO END,
       0, 0, X.VALOR, X.VALOR, TT.DESCONTO_DIARIO, CASE WHEN M.SITUACAO = 'C' THEN '*' END, I.CIFRA, P.VALOR_COTACAO,
       P.OBSERVACAO
  FROM VELTA_FIN.ESTORNO_PAGAMENTO EP
  JOIN VELTA_FIN.ESTORNO_PAGAMENTO_TITULO X ON X.ID_ESTORNO_PAGAMENTO = EP.ID_ESTORNO_PAGAMENTO
  JOIN VELTA_FIN.PAGAMENTO_TITULO P ON P.ID_PAGAMENTO_TITULO = X.ID_PAGAMENTO_TITULO
  JOIN VELTA_FIN.TITULO_PAGAR TT ON TT.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR
  LEFT JOIN VELTA_FIN.MOVIMENTO_BANCARIO M ON M.SEQUENCIAL_MOVIMENTO_BANCARIO = EP.SEQUENCIAL_MOVIMENTO_ESTORNO
  LEFT JOIN VELTA_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_CONTA_CORRENTE = M.SEQUENCIAL_CONTA_CORRENTE
  LEFT JOIN VELTA_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA
  LEFT JOIN VELTA_FIN.ESPECIE_MOVIMENTO E ON E.CODIGO_ESPECIE_MOVIMENTO = M.CODIGO_ESPECIE_MOVIMENTO
  LEFT JOIN VELTA_FIN.INDICE I ON I.CODIGO_INDICE = P.MOEDA_PAGAMENTO
 WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial
       ) U, VELTA_FIN.TITULO_PAGAR T
 WHERE T.SEQUENCIAL_TITULO_PAGAR = :sequencial
 ORDER BY U.DATA, U.DATA_CRIACAO, U.ESTORNO)SQL";

// Takes the place of the marker in the first branch of SQL_Baixa, whose table is aliased
// pagamento_titulo so that this condition fits. It keeps the payments without a modality; the
// other four branches have no marker and stay unfiltered.
const char* const FiltroBaixa = "AND pagamento_titulo.id_titulo_pagar_modalidade is null";

// The title's payment currencies other than the national one, in the order
// of their bank movements; every row carries the configuration's switch.
const char* const SQL_ConfigVelta = R"SQL(SELECT NVL(C.CONTA_MOEDA_INTERNACIONAL, 0) AS CONTA_MOEDA_INTERNACIONAL,
       P.MOEDA_PAGAMENTO
  FROM VELTA.CONFIG_VELTA C
  LEFT JOIN VELTA_FIN.PAGAMENTO_TITULO P
         ON P.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar AND P.MOEDA_PAGAMENTO <> NVL(C.MOEDA_NACIONAL, 1)
 ORDER BY NVL(P.SEQUENCIAL_MOVIMENTO_BANCARIO, 0), P.ID_PAGAMENTO_TITULO)SQL";

// Liquidated totals per currency: payments under their currency (reversals
// subtracted), invoice payments under the title's index.
const char* const SQL_Resumo = R"SQL(SELECT NVL(SUM(CASE WHEN X.MOEDA = K.NACIONAL THEN X.VALOR ELSE 0 END), 0) AS VALOR_LIQUIDADO_N,
       CASE WHEN K.CONTA = 0 AND NVL(SUM(CASE WHEN X.MOEDA = K.ESTRANGEIRA THEN X.VALOR ELSE 0 END), 0) <> 0
            THEN NVL(SUM(CASE WHEN X.MOEDA = K.ESTRANGEIRA THEN X.VALOR ELSE 0 END), 0)
            ELSE NVL(SUM(CASE WHEN X.MOEDA = :moeda_internacional1 THEN X.VALOR ELSE 0 END), 0) END AS VALOR_LIQUIDADO1_E,
       NVL(SUM(CASE WHEN X.MOEDA = :moeda_internacional2 THEN X.VALOR ELSE 0 END), 0) AS VALOR_LIQUIDADO2_E
  FROM (SELECT NVL(MOEDA_NACIONAL, 1) AS NACIONAL, MOEDA_ESTRANGEIRA1 AS ESTRANGEIRA,
               NVL(CONTA_MOEDA_INTERNACIONAL, 0) AS CONTA FROM VELTA.CONFIG_VELTA) K
  LEFT JOIN (SELECT P.MOEDA_PAGAMENTO AS MOEDA, P.VALOR_LIQUIDO AS VALOR FROM VELTA_FIN.PAGAMENTO_TITULO P
              WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial
             UNION ALL
             SELECT P.MOEDA_PAGAMENTO, -X.VALOR FROM VELTA_FIN.ESTORNO_PAGAMENTO_TITULO X
               JOIN VELTA_FIN.PAGAMENTO_TITULO P ON P.ID_PAGAMENTO_TITULO = X.ID_PAGAMENTO_TITULO
              WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial
             UNION ALL
             SELECT CASE WHEN T.CODIGO_INDICE = (SELECT MOEDA_ESTRANGEIRA1 FROM VELTA.CONFIG_VELTA)
                         THEN T.CODIGO_INDICE ELSE NVL((SELECT MOEDA_NACIONAL FROM VELTA.CONFIG_VELTA), 1) END,
                    F.VALOR_LIQUIDO
               FROM VELTA_FIN.PAGAMENTO_FATURA F
               JOIN VELTA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = F.SEQUENCIAL_TITULO_PAGAR
              WHERE F.SEQUENCIAL_TITULO_PAGAR = :sequencial) X ON 1 = 1
 GROUP BY K.NACIONAL, K.ESTRANGEIRA, K.CONTA)SQL";

// A null MOEDA_NACIONAL counts as index 1 in its own column, but its symbol then comes out null,
// and LegendasMoeda() leaves the caption without brackets.
const char* const SQL_Moedas = R"SQL(SELECT (SELECT CIFRA FROM VELTA_FIN.INDICE WHERE CODIGO_INDICE = C.MOEDA_NACIONAL) AS CIFRA_NACIONAL,
       C.MOEDA_ESTRANGEIRA1,
       (SELECT CIFRA FROM VELTA_FIN.INDICE WHERE CODIGO_INDICE = C.MOEDA_ESTRANGEIRA1) AS CIFRA_ESTRANGEIRA1,
       NVL(C.CONTA_MOEDA_INTERNACIONAL, 0) AS CONTA_MOEDA_INTERNACIONAL, NVL(C.MOEDA_NACIONAL, 1) AS MOEDA_NACIONAL
  FROM VELTA.CONFIG_VELTA C)SQL";

// Groups the thousands and shows two decimals, also for zero; shared by the grid, the open value
// and the printed history.
const char* const FormatoValor = "##,###,##0.00";

// Changes a copy of the font and sets it back. Bold is added to the styles already there, so an
// italic label would stay italic.
void negrito(ui::Label* l) {
    ui::Font f = l->font();
    f.style = f.style | ui::FontStyle::Bold;
    l->setFont(f);
}
void cor(ui::Label* l, ui::Color c) {
    ui::Font f = l->font();
    f.color = c;
    l->setFont(f);
}

using campos_titulo::numero;
using campos_titulo::texto;

// Puts the query on the module's connection before giving it its text. It is returned closed, as a
// raw pointer that the caller must keep.
db::Query* novaConsulta(const char* nome, const char* sql) {
    auto* q = new db::Query(nome);
    framework::NaConexaoModulo(*q);
    q->setSql(sql);
    return q;
}

// The currencies of the title's international payments (first two distinct).
struct MoedasInternacionais {
    int conta = 0;
    // Empty means that no payment in such a currency was found; moeda2 is filled only once moeda1
    // is, and differs from it.
    std::optional<double> moeda1, moeda2;
};
// Payment currencies 2, 2, 3, 4 give moeda1 = 2 and moeda2 = 3; the repeated 2 and the later 4 are
// passed over. The national currency does not come up, because SQL_ConfigVelta leaves it out. The
// query must be open, and it is left at its end.
MoedasInternacionais leMoedas(db::Query& q) {
    MoedasInternacionais m;
    for (q.first(); !q.eof(); q.next()) {
        m.conta = static_cast<int>(numero(q, "CONTA_MOEDA_INTERNACIONAL"));
        const db::Field& f = q.fieldByName("MOEDA_PAGAMENTO");
        // The left join gives one row with a null currency when the title has no foreign payment;
        // the switch has been read from it by then.
        if (f.isNull()) continue;
        const double v = f.asFloat();
        if (!m.moeda1) m.moeda1 = v;
        else if (!m.moeda2 && v != *m.moeda1) m.moeda2 = v;
    }
    return m;
}

// One table drives both the grid and the printed history, so a column added here appears in both
// places unless its report width is 0.
struct ColunaHistorico {
    // Must be the name of a column that SQL_Baixa returns; the report also builds the element
    // names from it.
    const char* campo;
    const char* titulo;
    int largura;
    double larguraRelatorio;   // 0: not printed
};
const ColunaHistorico kHistorico[] = {
    {"CONCILIADO", "Conc.", 40, 40},        {"DATA", "Data", 74, 56},
    {"CODIGO_TIPO_BAIXA", "Tipo", 36, 32},  {"CIFRA", "Moeda", 44, 46},
    {"VALOR_BRUTO", "Bruto", 86, 66},       {"ACRESCIMOS", "Acréscimos", 80, 82},
    {"DESCONTOS", "Descontos", 80, 78},     {"VALOR_LIQUIDO", "Líquido", 86, 66},
    {"VALOR_COTACAO", "Cotação", 70, 0},    {"CODIGO_BANCO", "Banco", 44, 46},
    {"CODIGO_AGENCIA", "Agência", 56, 60},  {"NUMERO_CONTA", "Conta", 70, 56},
    {"SITUACAO", "Situação", 130, 0},       {"DOCUMENTO", "Documento", 130, 110},
    {"OBSERVACAO", "Observações", 160, 0},  {"USUARIO", "Usuário", 90, 70},
    {"DATA_CRIACAO", "Data Criação", 120, 0},
};

// Compares as std::string, since == on two char pointers would compare addresses and not text.
bool ehValor(const char* campo) {
    const std::string c = campo;
    return c == "VALOR_BRUTO" || c == "ACRESCIMOS" || c == "DESCONTOS" || c == "VALOR_LIQUIDO" || c == "VALOR_COTACAO";
}

} // namespace

// Creates the tab's queries first and then its controls, and opens none of the queries. They must
// stay closed until this method has finished, because Q_BaixaAfterOpen() writes to TextEmAberto
// and b_imprimir, which are created near the end.
void TF_Titulo_Pagar_Detalhe::MontaAbaHistorico() {
    Q_Baixa = novaConsulta("Q_Baixa", SQL_Baixa);
    // Keeps the text with its marker intact. ReabreBaixa() and TotalBaixas() both start from this
    // copy, so a filter put in by one call does not stay for the next.
    sql_baixa = Q_Baixa->sql().text();
    DSQ_Baixa = new db::DataSource("DSQ_Baixa", Q_Baixa);
    Q_Baixa->afterOpen = [this](db::DataSet& d) { Q_BaixaAfterOpen(d); };
    Q_ConfigVelta = novaConsulta("Q_ConfigVelta", SQL_ConfigVelta);
    Q_Resumo = novaConsulta("Q_Resumo", SQL_Resumo);
    DS_Resumo = new db::DataSource("DS_Resumo", Q_Resumo);
    Q_Resumo->afterOpen = [this](db::DataSet& d) { Q_ResumoAfterOpen(d); };

    ui::TabSheet* aba = TS_HistoricoPagamento;
    // The bottom panel claims its 118 pixels, and the grid aligned to the client area takes what
    // is left of the tab.
    pHistoricoRodape = construcao::Cria<ui::Panel>(this, aba, "pHistoricoRodape");
    pHistoricoRodape->setAlign(ui::Align::Bottom);
    pHistoricoRodape->setHeight(118);
    pHistoricoRodape->setCaption("");
    pHistoricoRodape->setBevelOuter(ui::BevelCut::None);

    DBGrid1 = construcao::Cria<ui::data::DBGrid>(this, aba, "DBGrid1");
    DBGrid1->setAlign(ui::Align::Client);
    DBGrid1->setDataSource(DSQ_Baixa);
    DBGrid1->setReadOnly(true);
    for (const ColunaHistorico& c : kHistorico) DBGrid1->addColumn(c.campo, c.titulo)->setWidth(c.largura);
    // Repainting is taken over to colour the reversals; the handler still leaves the drawing of
    // the cell to the grid.
    DBGrid1->OnDrawColumnCell = [this](ui::Component* s, const ui::data::Rect& r, int col, ui::data::Column* c,
                                       ui::data::GridDrawState st) { DBGrid1DrawColumnCell(s, r, col, c, st); };
    PopupHistorico = new ui::PopupMenu(this);
    PopupHistorico->setName("PopupHistorico");
    MenuItem6 = PopupHistorico->addItem("MenuItem6", "Imprime");
    MenuItem6->OnClick = [this](ui::Component* s) { MenuItem6Click(s); };
    DBGrid1->setPopupMenu(PopupHistorico);

    // The footer boxes share one top and height: 4 plus 110 ends at 114, leaving 4 of the footer's
    // 118 below them. The callers give just the left edge and the width.
    auto painel = [this](const char* nome, int x, int w) {
        auto* p = construcao::Cria<ui::Panel>(this, pHistoricoRodape, nome);
        p->setBounds(x, 4, w, 110);
        p->setCaption("");
        return p;
    };
    using construcao::Rotulo;
    // The amounts: bound texts set to the right.
    auto valor = [this](ui::WinControl* pai, const std::string& nome, db::DataSource* ds, const char* campo, int x,
                        int y) {
        ui::data::DBText* t = construcao::TextoLigado(this, pai, nome, ds, campo, x, y, 100, 14);
        t->setAlignment(ui::Alignment::RightJustify);
        return t;
    };
    // Without a list form there is no title source, and the texts bound to it get a null one.
    db::DataSource* titulo = lista_ ? lista_->DS_TituloPagar : nullptr;

    pLegenda = painel("pLegenda", 0, 180);
    negrito(Rotulo(this, pLegenda, "lbLegenda", "Legenda", 8, 6, 100));
    auto* liquidacao = Rotulo(this, pLegenda, "lbLegendaLiquidacao", "Liquidação", 8, 26, 160);
    // Black and red are the colours DBGrid1DrawColumnCell() gives to payments and reversals; a
    // change there needs the same change in this legend.
    cor(liquidacao, ui::clBlack);
    auto* estorno = Rotulo(this, pLegenda, "lbLegendaEstorno", "Estorno", 8, 44, 160);
    cor(estorno, ui::clRed);
    b_imprimir = construcao::Botao(this, pLegenda, "b_imprimir", "Im&prime");
    b_imprimir->setBounds(8, 72, 90, 26);
    b_imprimir->OnClick = [this](ui::Component* s) { b_imprimirClick(s); };

    pMoedaNacional = painel("pMoedaNacional", 185, 409);
    lbMoedaNacional = Rotulo(this, pMoedaNacional, "lbMoedaNacional", "Moeda Nacional", 8, 4, 200);
    negrito(lbMoedaNacional);
    Rotulo(this, pMoedaNacional, "lbOriginal", "Original", 8, 22, 110);
    valor(pMoedaNacional, "DBTextOriginal", titulo, "VALOR_TITULO", 120, 22);
    Rotulo(this, pMoedaNacional, "lbAtualizado", "Atualizado", 8, 38, 110);
    valor(pMoedaNacional, "DBTextAtualizado", titulo, "VALOR_ATUALIZADO", 120, 38);
    lbLiquidadoN = Rotulo(this, pMoedaNacional, "lbLiquidadoN", "Liquidado", 8, 54, 110);
    DBTextLiquidadoN = valor(pMoedaNacional, "DBTextLiquidadoN", DS_Resumo, "VALOR_LIQUIDADO_N", 120, 54);
    lbLiquidado1 = Rotulo(this, pMoedaNacional, "lbLiquidado1", "Liquidado", 8, 70, 110);
    DBTextLiquidado1 = valor(pMoedaNacional, "DBTextLiquidado1", DS_Resumo, "VALOR_LIQUIDADO1_E", 120, 70);
    // Sits on the same line as the first foreign total, further right, so that one or two foreign
    // currencies take the same height.
    lbLiquidado2 = Rotulo(this, pMoedaNacional, "lbLiquidado2", "Liquidado", 230, 70, 70);
    DBTextLiquidado2 = valor(pMoedaNacional, "DBTextLiquidado2", DS_Resumo, "VALOR_LIQUIDADO2_E", 300, 70);
    lbEmAberto = Rotulo(this, pMoedaNacional, "lbEmAberto", "Em Aberto", 8, 90, 110);
    negrito(lbEmAberto);
    // A plain label and not a bound text, because its value comes from Q_Baixa when there are
    // payments and from the title when there are none. See Q_BaixaAfterOpen().
    TextEmAberto = Rotulo(this, pMoedaNacional, "TextEmAberto", "", 120, 90, 100);
    // With automatic sizing the label would shrink to its text, and right alignment would no
    // longer line it up with the amounts above.
    TextEmAberto->setAutoSize(false);
    TextEmAberto->setAlignment(ui::Alignment::RightJustify);

    pCotacao = painel("pCotacao", 602, 76);
    Rotulo(this, pCotacao, "lbCambio", "Câmbio", 4, 4, 68);
    // The helper makes its texts 100 wide, more than this 76-pixel box, so the width is cut to 68;
    // the next box does the same with 88.
    valor(pCotacao, "DBTextCambio", titulo, "VALOR_CAMBIO", 4, 20)->setWidth(68);
    Rotulo(this, pCotacao, "lbCotacaoHoje", "Cot. Hoje", 4, 40, 68);
    valor(pCotacao, "DBTextCotacaoHoje", titulo, "COTACAO_HOJE", 4, 56)->setWidth(68);

    pMoedaEstrangeira = painel("pMoedaEstrangeira", 680, 96);
    lbMoedaEstrangeira = Rotulo(this, pMoedaEstrangeira, "lbMoedaEstrangeira", "", 4, 4, 88);
    negrito(lbMoedaEstrangeira);
    Rotulo(this, pMoedaEstrangeira, "lbValorTotal", "Valor", 4, 20, 88);
    valor(pMoedaEstrangeira, "DBTextValorTotal", titulo, "VALOR_TOTAL", 4, 34)->setWidth(88);
    Rotulo(this, pMoedaEstrangeira, "lbAtualizadoDolar", "Atualizado", 4, 50, 88);
    valor(pMoedaEstrangeira, "DBTextAtualizadoDolar", titulo, "VALOR_ATUALIZADO_DOLAR", 4, 64)->setWidth(88);
    Rotulo(this, pMoedaEstrangeira, "lbLiquidoDolar", "Líquido", 4, 80, 88);
    valor(pMoedaEstrangeira, "DBTextLiquidoDolar", titulo, "VALOR_LIQUIDO_DOLAR", 4, 94)->setWidth(88);
    // The starting state before a title is read: no foreign-currency boxes and nothing to print.
    // Opening the queries brings in the real state.
    ExibePaineisMoeda(false);
    b_imprimir->setEnabled(false);
}

// Loads the complete history. Setting the saved text again removes the filter a previous
// TotalBaixas() may have left, so this must be called after it when the screen is to show the
// payments with a modality too.
void TF_Titulo_Pagar_Detalhe::ReabreBaixa() {
    Q_Baixa->close();
    Q_Baixa->setSql(sql_baixa);
    // One value serves all the places where :sequencial stands in the text. The parameters are
    // filled after setSql(), because the text is what defines them.
    Q_Baixa->paramByName("sequencial").setAsFloat(numero(Linha(), "SEQUENCIAL_TITULO_PAGAR"));
    // The server's day with its time cut off, so the open value of a title in another currency
    // does not depend on the workstation's clock or on the hour.
    Q_Baixa->paramByName("HOJE").setAsDateTime(core::dateOf(Funcoes::DataHoraServidor()));
    Q_Baixa->open();
}

// Reopens Q_Baixa with the modality filter and hands the gross value and reversal flag of its rows
// to Pagar::TotalBaixas(). The filtered query stays open afterwards, and opening it has also
// refreshed the open value and the print button through Q_BaixaAfterOpen().
double TF_Titulo_Pagar_Detalhe::TotalBaixas() {
    Q_Baixa->close();
    Q_Baixa->setSql(sql_baixa);
    // Has to come after setSql(), which brings the marker back, and before open(), which runs the
    // text.
    Funcoes::SubstituiTextoSQL(*Q_Baixa, "/*FILTRO*/", FiltroBaixa);
    Q_Baixa->paramByName("sequencial").setAsFloat(numero(Linha(), "SEQUENCIAL_TITULO_PAGAR"));
    Q_Baixa->paramByName("HOJE").setAsDateTime(core::dateOf(Funcoes::DataHoraServidor()));
    Q_Baixa->open();
    // No payments give 0, and the method leaves before the bound controls are switched off.
    if (Q_Baixa->isEmpty()) return 0;
    // The loop moves the cursor to the end; the bookmark brings it back to the row it stood on,
    // and the disabled controls keep the grid from scrolling along.
    const db::Bookmark marca = Q_Baixa->bookmark();
    Q_Baixa->disableControls();
    std::vector<Pagar::Baixa> baixas;
    // A reversed payment of 100 arrives as two entries of 100, one without and one with the flag.
    // Both come from branches the filter does not touch, so the pair stays complete even when the
    // payment had a modality.
    for (Q_Baixa->first(); !Q_Baixa->eof(); Q_Baixa->next())
        baixas.push_back({numero(*Q_Baixa, "VALOR_BRUTO"), numero(*Q_Baixa, "ESTORNO") != 0});
    if (Q_Baixa->bookmarkValid(marca)) Q_Baixa->gotoBookmark(marca);
    Q_Baixa->enableControls();
    return Pagar::TotalBaixas(baixas);
}

// Fills the tab for the current title. The order matters: Q_ConfigVelta gives the foreign
// currencies that Q_Resumo needs as parameters, and LegendasMoeda() reads Q_ConfigVelta once more,
// so it must still be open at the end.
void TF_Titulo_Pagar_Detalhe::AbreHistorico() {
    ReabreBaixa();
    Q_ConfigVelta->close();
    Q_ConfigVelta->paramByName("sequencial_titulo_pagar").setAsFloat(numero(Linha(), "SEQUENCIAL_TITULO_PAGAR"));
    Q_ConfigVelta->open();
    const MoedasInternacionais m = leMoedas(*Q_ConfigVelta);
    Q_Resumo->close();
    Q_Resumo->paramByName("sequencial").setAsFloat(numero(Linha(), "SEQUENCIAL_TITULO_PAGAR"));
    // With no currency the parameter becomes null, and the type is given explicitly because there
    // is no value to take it from. In SQL a comparison with null is not true, so the total for
    // that currency comes out as 0.
    auto moeda = [this](const char* nome, const std::optional<double>& v) {
        if (v) Q_Resumo->paramByName(nome).setAsFloat(*v);
        else {
            Q_Resumo->paramByName(nome).clear();
            Q_Resumo->paramByName(nome).setDataType(db::FieldType::Float);
        }
    };
    moeda("moeda_internacional1", m.moeda1);
    moeda("moeda_internacional2", m.moeda2);
    Q_Resumo->open();
    LegendasMoeda();
}

// Runs on each opening of Q_Baixa, from ReabreBaixa() as well as from TotalBaixas(), since both
// share the query.
void TF_Titulo_Pagar_Detalhe::Q_BaixaAfterOpen(db::DataSet& d) {
    for (const char* c : {"ACRESCIMOS", "DESCONTOS", "VALOR_LIQUIDO", "VALOR_BRUTO", "DESCONTO_DIARIO", "VALOR_ABERTO",
                          "VALOR_COTACAO"})
        if (db::Field* f = d.findField(c)) f->setDisplayFormat(FormatoValor);
    if (db::Field* f = d.findField("VALOR_LIQUIDADO")) f->setDisplayFormat(FormatoValor);
    // The query computes VALOR_ABERTO from the title, so it is the same on every row and the first
    // one is enough. Without rows there is no such column value to read, and the title's updated
    // value is the whole open amount.
    const double aberto = d.isEmpty() ? numero(Linha(), "VALOR_ATUALIZADO") : numero(d, "VALOR_ABERTO");
    TextEmAberto->setCaption(core::formatFloat(FormatoValor, aberto));
    // This state also decides whether the popup menu's print item does something.
    b_imprimir->setEnabled(!d.isEmpty());
}

void TF_Titulo_Pagar_Detalhe::Q_ResumoAfterOpen(db::DataSet& d) {
    // A field that is absent from the result is passed over, so the handler does not fail when the
    // query's columns change.
    for (const char* c : {"VALOR_LIQUIDADO_N", "VALOR_LIQUIDADO1_E", "VALOR_LIQUIDADO2_E"})
        if (db::Field* f = d.findField(c)) f->setDisplayFormat(",0.00");
}

// The currency captions and which "Liquidado" lines show; "Em Aberto" sits
// lower when a foreign line shows.
void TF_Titulo_Pagar_Detalhe::LegendasMoeda() {
    db::Query q("Q_Moedas");
    framework::NaConexaoModulo(q);
    q.setSql(SQL_Moedas);
    q.open();
    // The same rows that AbreHistorico() turned into the parameters of Q_Resumo, so captions and
    // totals speak of the same currencies.
    const MoedasInternacionais m = leMoedas(*Q_ConfigVelta);
    // Captions and visibility go back to their defaults first: the screen serves one title after
    // another, and the symbol is appended below to the caption found here.
    lbMoedaNacional->setCaption("Moeda Nacional");
    lbLiquidadoN->setCaption("Liquidado");
    lbLiquidadoN->setVisible(true);
    DBTextLiquidadoN->setVisible(true);
    bool linha1 = false, linha2 = false;
    if (!q.isEmpty()) {
        // Without a symbol the caption stays plain (no empty brackets).
        if (const std::string cifra = texto(q, "CIFRA_NACIONAL"); !cifra.empty())
            lbMoedaNacional->setCaption(lbMoedaNacional->caption() + " (" + cifra + ") ");
        lbMoedaEstrangeira->setCaption(texto(Linha(), "CIFRA"));
        const double indice = numero(Linha(), "CODIGO_INDICE");
        // A title in another currency than the national one gets the foreign boxes and its own
        // symbol; one in the national currency hides them. A null national currency has already
        // been read as 1.
        if (indice != numero(q, "MOEDA_NACIONAL")) {
            ExibePaineisMoeda(true);
            lbMoedaEstrangeira->setCaption(CifraMoeda(indice));
        } else {
            ExibePaineisMoeda(false);
        }
        // Three cases follow. No foreign currency configured, the switch at 0 and no foreign
        // payment: no foreign line. Otherwise, no foreign payment and the switch not at 1: one
        // line under the configured currency's symbol. In the remaining case the lines follow the
        // currencies of the payments.
        const bool semEstrangeira = q.fieldByName("MOEDA_ESTRANGEIRA1").isNull();
        const int conta = static_cast<int>(numero(q, "CONTA_MOEDA_INTERNACIONAL"));
        if (semEstrangeira && conta == 0 && !m.moeda1) {
            // no foreign line
        } else if (conta != 1 && !m.moeda1) {
            // Here moeda1 is empty, so the amount beside this caption comes from the part of
            // SQL_Resumo that adds up the configured foreign currency.
            linha1 = true;
            lbLiquidado1->setCaption("Liquidado (" + texto(q, "CIFRA_ESTRANGEIRA1") + ") ");
        } else {
            lbMoedaEstrangeira->setCaption(lbMoedaEstrangeira->caption() + " (" +
                                           (m.moeda1 ? CifraMoeda(*m.moeda1) : std::string()) + ") ");
            // Payments in currencies 2 and 3 show both lines; payments in 2 alone show just the
            // first. The second can't show without the first, because leMoedas() fills them in
            // that order.
            linha1 = m.moeda1.has_value();
            linha2 = m.moeda2.has_value();
            if (linha1) lbLiquidado1->setCaption("Liquidado (" + CifraMoeda(*m.moeda1) + ") ");
            if (linha2) lbLiquidado2->setCaption("Liquidado (" + CifraMoeda(*m.moeda2) + ") ");
        }
    }
    lbLiquidado1->setVisible(linha1);
    DBTextLiquidado1->setVisible(linha1);
    lbLiquidado2->setVisible(linha2);
    DBTextLiquidado2->setVisible(linha2);
    // The foreign totals stand at 70. When neither shows, that place is free and "Em Aberto" moves
    // up from 90 to close the gap.
    const int topo = linha1 || linha2 ? 90 : 70;
    lbEmAberto->setTop(topo);
    TextEmAberto->setTop(topo);
}

// Sets the currency boxes from the title's row alone, without the history queries. A configuration
// with no national currency counts as index 1, the same default that the SQL texts use.
void TF_Titulo_Pagar_Detalhe::HistoricoPagamentoShow() {
    db::DataSet& r = Linha();
    const core::Variant nacional = Funcoes::LeConfiguracao("MOEDA_NACIONAL");
    const double moedaNacional = nacional.isNull() ? 1.0 : nacional.toDouble();
    const double indice = numero(r, "CODIGO_INDICE");
    if (indice != moedaNacional) {
        ExibePaineisMoeda(true);
        lbMoedaEstrangeira->setCaption(CifraMoeda(indice));
    } else {
        ExibePaineisMoeda(false);
    }
    // With nothing left open, today's rate is set to 0 on the title. This is done just while the
    // row is being edited, since a row in browse state does not accept a new value.
    if (numero(r, "VALOR_ABERTO") == 0 && r.isEditing())
        if (db::Field* f = r.findField("COTACAO_HOJE")) f->setAsFloat(0);
}

// Relies on the grid having Q_Baixa on the row being painted, because the reversal flag is read
// from the query and not from the cell.
void TF_Titulo_Pagar_Detalhe::DBGrid1DrawColumnCell(ui::Component*, const ui::data::Rect& Rect, int DataCol,
                                                    ui::data::Column* Column, ui::data::GridDrawState State) {
    ui::data::Canvas& canvas = DBGrid1->canvas();
    // White stays readable on the highlight. A selected row in a grid without the focus falls to
    // the other branch and keeps its red or black.
    if (ui::data::has(State, ui::data::GridDrawState::Selected) && DBGrid1->focused()) {
        canvas.font.color = ui::clWhite;
    } else {
        // The grid can be painted before the query is opened or while it has no rows, so both are
        // checked before ESTORNO is read.
        canvas.font.color = Q_Baixa->active() && !Q_Baixa->isEmpty() && numero(*Q_Baixa, "ESTORNO") == 1 ? ui::clRed
                                                                                                         : ui::clBlack;
    }
    // Called last, so that the cell is drawn with the font colour just chosen.
    DBGrid1->defaultDrawColumnCell(Rect, DataCol, Column, State);
}

// Follows the button's state, so on an empty history the menu item does nothing and shows no
// message.
void TF_Titulo_Pagar_Detalhe::MenuItem6Click(ui::Component* Sender) {
    if (b_imprimir->enabled()) b_imprimirClick(Sender);
}

// Builds the report's layout on the first print and keeps it; the values that differ from title to
// title are filled in by RB_RelatorioBeforePrint() before each preview.
void TF_Titulo_Pagar_Detalhe::b_imprimirClick(ui::Component*) {
    if (!Q_Baixa->active() || Q_Baixa->isEmpty()) {
        ui::messageDlg("Não há Dados para Imprimir! ", ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
        core::abort();
    }
    if (!RB_Relatorio) {
        // The report takes a plain pointer to this source, so the source is kept in a member and
        // must live as long as the report does.
        fonteBaixa_ = std::make_unique<report::DataSetSource>(*Q_Baixa);
        RB_Relatorio = std::make_unique<report::Report>();
        report::Report& r = *RB_Relatorio;
        r.title = "Histórico Pagamento";
        r.page.paper = report::PaperSize::A4;
        r.page.orientation = report::Orientation::Landscape;
        // 6.35 mm is a quarter of an inch.
        r.page.leftMargin = r.page.rightMargin = r.page.topMargin = r.page.bottomMargin = 6.35;
        r.device = report::OutputDevice::Screen;
        r.dataSet = fonteBaixa_.get();
        // Read after the paper, the orientation and the margins are set, because the printable
        // width follows from them.
        const double largura = r.bandWidth();

        report::Band& cabecalho = r.pageHeader();
        cabecalho.height = 112;
        auto& logo = cabecalho.add<report::Image>("rbLogotipo");
        logo.width = 90;
        logo.height = 40;
        auto& t = cabecalho.add<report::Label>("rbTitulo");
        t.caption = "Histórico Pagamento";
        t.font.size = 12;
        t.font.bold = true;
        t.alignment = report::Alignment::Center;
        t.alignToBand = true;
        t.width = largura;
        t.height = 20;
        const char* rotulos[] = {"Empresa:", "N° Título:", "Fornecedor:", "Vencimento:", "Valor:"};
        // The first three lines stand at 100 with tops 44, 60 and 76; the last two start a second
        // column at 560 with tops 44 and 60. A value begins 94 to the right of its label, so one
        // in the first column runs from 194 to 554 and stops short of the second.
        for (int i = 0; i < 5; ++i) {
            auto& l = cabecalho.add<report::Label>("rbRotulo" + std::to_string(i));
            l.caption = rotulos[i];
            l.font.bold = true;
            l.left = i < 3 ? 100 : 560;
            l.top = 44 + (i < 3 ? i : i - 3) * 16;
            l.width = 90;
            auto& v = cabecalho.add<report::Label>("rbCabecalho" + std::to_string(i));
            v.left = l.left + 94;
            v.top = l.top;
            v.width = 360;
            // Kept to be filled before each print. The index must match the order of `rotulos`: 0
            // company, 1 number, 2 supplier, 3 due date, 4 value.
            rbCabecalho_[i] = &v;
        }
        report::Band& titulos = r.columnHeader();
        titulos.height = 18;
        report::Band& detalhe = r.detail();
        detalhe.height = 15;
        double esquerda = 0;
        for (const ColunaHistorico& c : kHistorico) {
            // Skipped before the left edge moves on, so a column that is not printed leaves no
            // hole.
            if (c.larguraRelatorio == 0) continue;
            auto& l = titulos.add<report::Label>(std::string("rbCol") + c.campo);
            l.caption = c.titulo;
            l.left = esquerda;
            l.width = c.larguraRelatorio;
            l.font.bold = true;
            auto& v = detalhe.add<report::DBText>(std::string("rbDB") + c.campo);
            v.field = c.campo;
            v.left = esquerda;
            v.width = c.larguraRelatorio;
            v.height = 14;
            v.font.size = 7;
            // The heading is aligned with its amounts; the other columns keep the default on both.
            if (ehValor(c.campo)) {
                v.displayFormat = FormatoValor;
                v.alignment = l.alignment = report::Alignment::Right;
            } else if (std::string(c.campo) == "DATA") {
                v.displayFormat = "dd/mm/yyyy";
            }
            // Width plus a gap of 8 gives the next left edge: 0, then 48, 112 and 152 for the
            // first four columns.
            esquerda += c.larguraRelatorio + 8;
        }
        report::Band& resumo = r.summary();
        resumo.height = 120;
        // Adds a label and its amount on one line and returns both. The amount is named rbValor
        // plus `nome`, which is how RB_RelatorioBeforePrint() finds those whose pointers are not
        // kept.
        auto linha = [&resumo](const std::string& nome, const std::string& caption, double topo) {
            auto& l = resumo.add<report::Label>("rbRotulo" + nome);
            l.caption = caption;
            l.font.bold = true;
            l.top = topo;
            l.width = 140;
            auto& v = resumo.add<report::Label>("rbValor" + nome);
            v.left = 150;
            v.top = topo;
            v.width = 100;
            v.alignment = report::Alignment::Right;
            return std::pair<report::Label*, report::Label*>{&l, &v};
        };
        // The lines 1/6 inch apart (the report's unit is 1/96 inch).
        linha("Original", "Original", 0.3646 * 96);
        linha("Atualizado", "Atualizado", 0.5313 * 96);
        // From here on the pairs are kept, because these lines can be hidden or moved for a title.
        // In the report's units they stand at about 67, 83 and 99, 16 apart.
        std::tie(rbLiquidadoN_, rbValorLiquidadoN_) = linha("LiquidadoN", "Liquidado", 0.6979 * 96);
        std::tie(rbLiquidado1_, rbValorLiquidado1_) = linha("Liquidado1", "Liquidado", 0.8646 * 96);
        std::tie(rbEmAberto_, rbValorEmAberto_) = linha("EmAberto", "Em Aberto", 1.0313 * 96);

        report::Band& rodape = r.pageFooter();
        rodape.height = 20;
        auto& sistema = rodape.add<report::Label>("rbSistema");
        sistema.caption = "VELTA - Sistemas Corporativos (RB)";
        sistema.width = 260;
        auto& emissao = rodape.add<report::Label>("rbEmissao");
        emissao.left = 600;
        emissao.width = 60;
        emissao.caption = "Emissão :";
        auto& quando = rodape.add<report::SysData>("rbData");
        quando.data = report::SystemData::DateTime;
        quando.left = 664;
        quando.width = 130;
        auto& pagina = rodape.add<report::SysData>("rbPagina");
        pagina.data = report::SystemData::PageOfCount;
        // Together with the width of 80 this ends the page number at the right margin.
        pagina.left = largura - 80;
        pagina.width = 80;
        pagina.alignment = report::Alignment::Right;
    }
    // Done before the controls are switched off, so an exception in it can't leave the grid
    // disabled.
    RB_RelatorioBeforePrint();
    // The preview walks through Q_Baixa row by row, and the grid on the same query would otherwise
    // scroll with it.
    Q_Baixa->disableControls();
    // Declared outside the try block so that the handler can free it; it is still null if making
    // the form is what failed.
    TF_Preview* preview = nullptr;
    try {
        preview = ui::make<TF_Preview>(&ui::application());
        preview->Execute(*RB_Relatorio);
    } catch (...) {
        if (preview) preview->free();
        // Balances disableControls() before the exception goes on; without it the grid would stay
        // frozen after a failed preview.
        Q_Baixa->enableControls();
        throw;
    }
    preview->free();
    Q_Baixa->enableControls();
}

// The title, the summary and the currency lines as the screen shows them.
void TF_Titulo_Pagar_Detalhe::RB_RelatorioBeforePrint() {
    report::Report& r = *RB_Relatorio;
    // The logo is looked up until one has been set, and then kept for later prints. If reading it
    // fails, the history prints without it.
    if (auto* logo = dynamic_cast<report::Image*>(r.pageHeader().find("rbLogotipo")); logo && !logo->hasPicture()) {
        try {
            if (auto figura = Funcoes::LogotipoEmpresa()) logo->setPicture(figura->data);
        } catch (...) {
        }
    }
    const db::DataSet& t = Linha();
    rbCabecalho_[0]->caption = texto(t, "CODIGO_EMPRESA") + " - " + texto(t, "RAZAO_SOCIAL_EMPRESA");
    rbCabecalho_[1]->caption = texto(t, "NUMERO_TITULO");
    rbCabecalho_[2]->caption = texto(t, "CODIGO_FORNECEDOR") + " - " + texto(t, "RAZAO_SOCIAL_FORNECEDOR");
    // A title without a due date prints an empty text, which also replaces the date of the title
    // printed before.
    const auto venc = campos_titulo::data(t, "DATA_VENCIMENTO");
    rbCabecalho_[3]->caption = venc ? core::formatDateTime("dd/mm/yyyy", *venc) : "";
    rbCabecalho_[4]->caption = core::formatFloat(FormatoValor, numero(t, "VALOR"));
    // Finds the amount by its name in the summary band; a name that is not there is passed over
    // without an error.
    auto valor = [&r](const char* nome, double v) {
        if (auto* l = dynamic_cast<report::Label*>(r.summary().find(nome))) l->caption = core::formatFloat(FormatoValor, v);
    };
    // A VALOR_TITULO of 0 or null counts as not given, and VALOR is printed in its place.
    valor("rbValorOriginal", numero(t, "VALOR_TITULO") != 0 ? numero(t, "VALOR_TITULO") : numero(t, "VALOR"));
    valor("rbValorAtualizado", numero(t, "VALOR_ATUALIZADO"));
    // Q_Resumo has to be open for the same title, as AbreHistorico() leaves it.
    rbValorLiquidadoN_->caption = core::formatFloat(FormatoValor, numero(*Q_Resumo, "VALOR_LIQUIDADO_N"));
    rbValorLiquidado1_->caption = core::formatFloat(FormatoValor, numero(*Q_Resumo, "VALOR_LIQUIDADO1_E"));
    // Takes the text from the screen instead of computing it again, so the paper and the tab show
    // the same open value.
    rbValorEmAberto_->caption = TextEmAberto->caption();

    const double unidade = 96;
    // Everything is shown and put in its full position first, because the report is reused and the
    // last title may have hidden or moved these lines.
    for (report::Label* l : {rbLiquidadoN_, rbValorLiquidadoN_}) {
        l->enabled = true;
        l->top = 0.6979 * unidade;
    }
    for (report::Label* l : {rbLiquidado1_, rbValorLiquidado1_}) {
        l->enabled = true;
        l->top = 0.8646 * unidade;
    }
    for (report::Label* l : {rbEmAberto_, rbValorEmAberto_}) l->top = 1.0313 * unidade;
    // The screen's captions bring along the currency symbols that LegendasMoeda() put into them.
    rbLiquidadoN_->caption = lbLiquidadoN->caption();
    rbLiquidado1_->caption = lbLiquidado1->caption();
    // Without a foreign line on screen, "Em Aberto" moves up from 99 to 83, the place that line
    // would have had.
    if (!lbLiquidado1->visible()) {
        for (report::Label* l : {rbLiquidado1_, rbValorLiquidado1_}) l->enabled = false;
        for (report::Label* l : {rbEmAberto_, rbValorEmAberto_}) l->top = 0.8646 * unidade;
    }
    // Without the national line, the foreign one moves from 83 to 67 and "Em Aberto" to 83. This
    // comes after the step above, so its position is the one that holds when both apply.
    if (!lbLiquidadoN->visible()) {
        for (report::Label* l : {rbLiquidadoN_, rbValorLiquidadoN_}) l->enabled = false;
        for (report::Label* l : {rbLiquidado1_, rbValorLiquidado1_}) l->top = 0.6979 * unidade;
        for (report::Label* l : {rbEmAberto_, rbValorEmAberto_}) l->top = 0.8646 * unidade;
    }
}
