// What links a payable title to other records on its detail screen: the
// contract of a contract title, the payee with its bank account, the exchange
// rate, the conversion the title belongs to, the advance's balance and the
// titles it paid, the advances that paid the title, and the cancelled
// electronic payments.
#include "U_Titulo_Pagar_Detalhe.h"

#include "CamposTitulo.h"
#include "core/errors.h"
#include "core/format.h"
#include "db/field.h"
#include "framework/ConsultaModulo.h"
#include "framework/Construcao.h"
#include "framework/U_PesquisaGlobal5.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"
#include "ui/graphics.h"

namespace {

using campos_titulo::numero;
using campos_titulo::texto;

// The contracts of kinds FO, DP and CG of a known supplier, whose own supplier
// is empty or the title's.
const char* const SQL_PesquisaContrato = R"SQL(SELECT C.CODIGO_EMPRESA "Empresa", C.ID_CONTRATO "Contrato", F.RAZAO_SOCIAL "Fornecedor",
       C.DATA "Emissão", C.DATA_VENCIMENTO "Vencimento", C.VALOR "Valor"
  FROM VELTA_FIN.CONTRATO C
  JOIN VELTA_FIN.TIPO_CONTRATO T ON T.ID_TIPO_CONTRATO = C.ID_TIPO_CONTRATO
  JOIN VELTA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = NVL(C.CODIGO_FORNECEDOR, T.CODIGO_FORNECEDOR_TIT)
 WHERE T.TIPO IN ('FO', 'DP', 'CG')
   AND (C.CODIGO_FORNECEDOR IS NULL OR C.CODIGO_FORNECEDOR = :FORNECEDOR)
 ORDER BY C.ID_CONTRATO)SQL";
// The same filter as the contract search, narrowed to one contract: a returned row means the
// supplier may use it, no row means refusal. A contract of supplier 7 is refused on a title of
// supplier 9, while one with an empty supplier passes for both. Keep the two filters in step, or
// the search would offer contracts that DBEdit18Exit then rejects.
const char* const SQL_ContratoDoFornecedor = R"SQL(SELECT C.ID_CONTRATO FROM VELTA_FIN.CONTRATO C
  JOIN VELTA_FIN.TIPO_CONTRATO T ON T.ID_TIPO_CONTRATO = C.ID_TIPO_CONTRATO
 WHERE C.ID_CONTRATO = :CONTRATO AND T.TIPO IN ('FO', 'DP', 'CG')
   AND (C.CODIGO_FORNECEDOR IS NULL OR C.CODIGO_FORNECEDOR = :FORNECEDOR))SQL";

// The payees of a supplier: the suppliers whose entity receives in an account
// held by the supplier's entity.
const char* const SQL_PesquisaFavorecido = R"SQL(SELECT F.CODIGO_FORNECEDOR "Código", F.RAZAO_SOCIAL "Razão Social",
       C.CONTA || '-' || C.DIGITO_CONTA "Conta", C.AGENCIA || '-' || C.DIGITO_AGENCIA "Agência", F.CGC "CNPJ"
  FROM VELTA_FIN.CONTA_CORRENTE_ENTIDADE C
  JOIN VELTA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = C.ID_ENTIDADE_FAVORECIDO
 WHERE C.ID_ENTIDADE = (SELECT S.ID_ENTIDADE FROM VELTA_MAT.FORNECEDOR S WHERE S.CODIGO_FORNECEDOR = :FORNECEDOR))SQL";
// The first account held by the supplier's entity in favour of the payee's entity.
const char* const SQL_ContaFavorecido = R"SQL(SELECT P.ID_ENTIDADE, P.RAZAO_SOCIAL, P.CGC, P.TIPO_PESSOA, C.CODIGO_BANCO, C.AGENCIA,
       C.DIGITO_AGENCIA, C.CONTA, C.DIGITO_CONTA, B.NOME AS NOME_BANCO, C.TIPO_PESSOA_FAVORECIDO
  FROM VELTA_MAT.FORNECEDOR P
  JOIN VELTA_FIN.CONTA_CORRENTE_ENTIDADE C ON C.ID_ENTIDADE_FAVORECIDO = P.ID_ENTIDADE
  JOIN VELTA_MAT.FORNECEDOR S ON S.ID_ENTIDADE = C.ID_ENTIDADE
  LEFT JOIN VELTA_FIN.BANCO B ON B.CODIGO_BANCO = C.CODIGO_BANCO
 WHERE P.CODIGO_FORNECEDOR = :FAVORECIDO AND S.CODIGO_FORNECEDOR = :FORNECEDOR
 ORDER BY C.ID_CONTA_CORRENTE_ENTIDADE)SQL";
// A CASE test on a null parameter is not true, so everything except 'J', null included, yields the
// CPF mask.
const char* const SQL_Aux =
    "SELECT CASE WHEN :TIPO_ENTIDADE = 'J' THEN C.MASCARA_CNPJ ELSE C.MASCARA_CPF END AS MASCARA FROM VELTA.CONFIG_VELTA C";

// The exchange value of the title: a contract title's own, else the index's
// at the bound date; and the index's value at that date.
const char* const SQL_Cotacao =
    "SELECT CASE WHEN :ORIGEM = 'T' THEN :VALOR ELSE VELTA_FIN.VALOR_INDICE(:INDICE, :HOJE) END AS VALOR_CAMBIO,\n"
    "       VELTA_FIN.VALOR_INDICE(:INDICE, :HOJE) AS COTACAO_HOJE FROM DUAL";

// Matches only on the destination side. A title that was merely an origin gets no row here, which
// is why AbreVinculos looks the conversion up by either side with its own query.
const char* const SQL_Conversao =
    "SELECT I.SEQUENCIAL_CONVERSAO, I.SEQUENCIAL_TITULO_ORIGEM, I.VALOR FROM VELTA_FIN.ITEM_CONVERSAO_PAGAR I\n"
    " WHERE I.SEQUENCIAL_TITULO_DESTINO = :SEQUENCIAL_TITULO_PAGAR";
// VALOR must be a string literal, since it is pasted between two others. The text refers to alias
// T, which the caller has to join right after it. DISTINCT collapses repeated items of one title:
// two origins of 60 and 40 turned into one title of 100 give a single destination row of 100.
#define COLUNAS_CONVERSAO(VALOR)                                                                                    \
    "SELECT DISTINCT T.SEQUENCIAL_TITULO_PAGAR, F.RAZAO_SOCIAL AS FORNECEDOR, T.DATA_EMISSAO, T.DATA_VENCIMENTO, " \
    VALOR " AS VALOR, T.CODIGO_EMPRESA_LOCAL, T.CODIGO_EMPRESA, T.NUMERO_TITULO, I.SEQUENCIAL_CONVERSAO, "         \
    "C.DATA, E.CODIGO_ESPECIE\n"                                                                                    \
    "  FROM VELTA_FIN.ITEM_CONVERSAO_PAGAR I\n"                                                                     \
    "  JOIN VELTA_FIN.CONVERSAO_TITULO_PAGAR C ON C.SEQUENCIAL_CONVERSAO = I.SEQUENCIAL_CONVERSAO\n"
// The left joins keep titles that have no supplier or no kind. With DISTINCT, Oracle accepts an
// ORDER BY column only when it is also selected, so SEQUENCIAL_TITULO_PAGAR has to stay in the
// select list.
#define RESTO_CONVERSAO                                                                                             \
    "  LEFT JOIN VELTA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR\n"                             \
    "  LEFT JOIN VELTA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO\n"         \
    " WHERE I.SEQUENCIAL_CONVERSAO = :SEQUENCIAL_CONVERSAO ORDER BY T.SEQUENCIAL_TITULO_PAGAR"
// On the origin side the amount is the item's, meaning the part of the title that went into the
// conversion, which may differ from the title's own value.
const char* const SQL_ConversaoOrigem = COLUNAS_CONVERSAO("I.VALOR")
    "  JOIN VELTA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = I.SEQUENCIAL_TITULO_ORIGEM\n" RESTO_CONVERSAO;
// On the destination side the amount is the value of the resulting title itself. Both queries
// return the same field names, which lets the two grids share one column list.
const char* const SQL_ConversaoDestino = COLUNAS_CONVERSAO("T.VALOR")
    "  JOIN VELTA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = I.SEQUENCIAL_TITULO_DESTINO\n" RESTO_CONVERSAO;
#undef COLUNAS_CONVERSAO
#undef RESTO_CONVERSAO

// The balance of an advance: what its reimbursements received, what invoices,
// its occurrence, its own invoice and the titles it paid compensated, and a
// row with its value alone when it has neither invoice nor reimbursement.
const char* const SQL_Total = R"SQL(SELECT X.VALOR_ADIANTAMENTO, SUM(X.COMPENSADO) AS T_COMPENSADO, SUM(X.RESARCIDO) AS T_RESARCIDO,
       X.VALOR_ADIANTAMENTO - SUM(X.COMPENSADO) - SUM(X.RESARCIDO) AS SALDO
  FROM (
    SELECT T.VALOR AS VALOR_ADIANTAMENTO, 0 AS COMPENSADO,
           R.VALOR - VELTA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(R.SEQUENCIAL_TITULO_RECEBER) AS RESARCIDO
      FROM VELTA_FIN.TITULO_PAGAR T
      JOIN VELTA_FIN.ADIANTAMENTO_RESARCIMENTO A ON A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR
      JOIN VELTA_FIN.TITULO_RECEBER R ON R.SEQUENCIAL_TITULO_RECEBER = A.SEQUENCIAL_TITULO_RECEBER
     WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE AND ADIANTAMENTO_VALIDO
    UNION ALL
    SELECT T.VALOR, V.VALOR_PAGO, 0
      FROM VELTA_FIN.TITULO_PAGAR T
      JOIN VELTA_MAT.VENCIMENTOS_NOTA V ON V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR
     WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE AND ADIANTAMENTO_VALIDO
    UNION ALL
    SELECT T.VALOR, T.VALOR - (SELECT COALESCE(SUM(V.VALOR_PAGO), 0) FROM VELTA_MAT.VENCIMENTOS_NOTA V
                                 WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR), 0
      FROM VELTA_FIN.TITULO_PAGAR T
     WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE AND ADIANTAMENTO_VALIDO
       AND EXISTS (SELECT 1 FROM VELTA_FIN.HISTORICO_OCORRENCIA H
                     JOIN VELTA_FIN.PARAMETROS P ON P.CODIGO_EMPRESA = T.CODIGO_EMPRESA
                    WHERE H.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR
                      AND H.ID_OCORRENCIA_PAGAR = P.OCORRENCIA_ADIANTAMENTO)
    UNION ALL
    SELECT T.VALOR, CASE WHEN N.VALOR_TOTAL < T.VALOR THEN N.VALOR_TOTAL ELSE T.VALOR END, 0
      FROM VELTA_FIN.TITULO_PAGAR T
      JOIN VELTA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA
     WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE AND ADIANTAMENTO_VALIDO
       AND NOT EXISTS (SELECT 1 FROM VELTA_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)
    UNION ALL
    SELECT T.VALOR, P.VALOR_PAGO, 0
      FROM VELTA_FIN.TITULO_PAGAR T
      JOIN VELTA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO P ON P.SEQUENCIAL_TITULO_ADIANTAMENTO = T.SEQUENCIAL_TITULO_PAGAR
     WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE
    UNION ALL
    SELECT T.VALOR, 0, 0
      FROM VELTA_FIN.TITULO_PAGAR T
     WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE AND ADIANTAMENTO_VALIDO AND T.SEQUENCIAL_NOTA_ENTRADA IS NULL
       AND NOT EXISTS (SELECT 1 FROM VELTA_FIN.ADIANTAMENTO_RESARCIMENTO A
                        WHERE A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)
  ) X
 GROUP BY X.VALOR_ADIANTAMENTO)SQL";
// An advance counts when it is not rejected, has cost rows with a budget
// commitment and is not a trip advance.
const char* const AdiantamentoValido =
    "T.ORIGEM = 'A' AND NVL(T.SITUACAO_APROVACAO, 'N') <> 'R'\n"
    "       AND EXISTS (SELECT 1 FROM VELTA_FIN.CUSTO_TITULO_PAGAR CT JOIN VELTA_GER.EMPENHO EM\n"
    "                     ON EM.CODIGO_EMPENHO = CT.CODIGO_EMPENHO\n"
    "                    WHERE CT.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)\n"
    "       AND NOT EXISTS (SELECT 1 FROM VELTA_VEN.ADIANTAMENTO_VIAGEM AV\n"
    "                        WHERE AV.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)";

// Here the title on screen is the advance, bound as :CHAVE, and the rows are the titles it paid,
// one row per payment.
const char* const SQL_TipoBaixa = R"SQL(SELECT P.SEQUENCIAL_TITULO_PAGAR, T.NUMERO_TITULO, F.RAZAO_SOCIAL AS FORNECEDOR, T.DATA_BAIXA,
       P.VALOR_PAGO
  FROM VELTA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO P
  JOIN VELTA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR
  LEFT JOIN VELTA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR
 WHERE P.SEQUENCIAL_TITULO_ADIANTAMENTO = :CHAVE
 ORDER BY P.SEQUENCIAL_TITULO_PAGAR)SQL";

// The reverse of SQL_TipoBaixa: the title on screen was paid, and alias A is the advance, so
// SEQUENCIAL_TITULO_PAGAR in the result is the key of the advance. TOTAL_PAGO adds up the payments
// from all advances and repeats on each row: payments of 100 and 50 show 150 on both. The supplier
// comes from the payment row and falls back to the advance's.
const char* const SQL_TitulosAdiantamento = R"SQL(SELECT A.SEQUENCIAL_TITULO_PAGAR, A.NUMERO_TITULO, A.VALOR, A.DATA_BAIXA,
       F.RAZAO_SOCIAL AS FORNECEDOR, P.VALOR_PAGO,
       (SELECT SUM(X.VALOR_PAGO) FROM VELTA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO X
         WHERE X.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR) AS TOTAL_PAGO
  FROM VELTA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO P
  JOIN VELTA_FIN.TITULO_PAGAR A ON A.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_ADIANTAMENTO
  LEFT JOIN VELTA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = NVL(P.CODIGO_FORNECEDOR, A.CODIGO_FORNECEDOR)
 WHERE P.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR
 ORDER BY A.SEQUENCIAL_TITULO_PAGAR)SQL";

// The left joins keep a cancellation in the list even when its electronic payment or its modality
// has no row. A return code outside the four translated ones is shown as stored. The latest
// cancellation comes first.
const char* const SQL_HistoricoCancelamentoPagFor = R"SQL(SELECT H.SEQUENCIAL_PAGAMENTO, P.ID_PAGAMENTO_ELETRONICO AS NUMERO_PAGAMENTO,
       H.DATA_PAGAMENTO, M.MODALIDADE_PAGAMENTO AS MODALIDADE,
       CASE H.RETORNO WHEN 'E' THEN 'Enviado' WHEN 'O' THEN 'OK' WHEN 'R' THEN 'Rejeitado' WHEN 'F' THEN 'Finalizado'
            ELSE H.RETORNO END AS RETORNO,
       H.DATA_BAIXA, H.USUARIO_CANCELAMENTO, H.DATA_CANCELAMENTO
  FROM VELTA_FIN.HISTORICO_CANCELAMENTO_PAGFOR H
  LEFT JOIN VELTA_FIN.PAGAMENTO_ELETRONICO P ON P.ID_PAGAMENTO_ELETRONICO = H.ID_PAGAMENTO_ELETRONICO
  LEFT JOIN VELTA_FIN.TITULO_PAGAR_MODALIDADE M ON M.ID_TITULO_PAGAR_MODALIDADE = H.ID_TITULO_PAGAR_MODALIDADE
 WHERE H.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR
 ORDER BY H.DATA_CANCELAMENTO DESC)SQL";

// Builds the balance query by putting AdiantamentoValido in place of each marker in SQL_Total. The
// condition names alias T, so each marked branch must call the title table T. It follows an AND
// and is itself a chain of ANDs; a top-level OR added to it would need parentheses. The branch for
// the titles the advance paid carries no marker and is not subject to the condition.
std::string TextoTotal() {
    std::string sql = SQL_Total;
    const std::string marca = "ADIANTAMENTO_VALIDO";
    // The search restarts at the beginning after each replacement, so the loop ends only because
    // the inserted text does not contain the marker. Putting the marker's name inside
    // AdiantamentoValido would make it run forever.
    for (std::size_t p; (p = sql.find(marca)) != std::string::npos;) sql.replace(p, marca.size(), AdiantamentoValido);
    return sql;
}

// Releases the query from its smart pointer, so the caller owns it. The queries made here are kept
// as members and deleted in LiberaVinculos; a new one must be added to the list there. Queries
// needed for a single call use ConsultaModulo directly and free themselves.
db::Query* consulta(const std::string& sql, const char* nome) { return framework::ConsultaModulo(sql, nome).release(); }

// Skips names the dataset does not have, so a column can be dropped from a query without breaking
// its afterOpen handler.
void formata(db::DataSet& d, std::initializer_list<const char*> campos, const char* formato) {
    for (const char* c : campos)
        if (db::Field* f = d.findField(c)) f->setDisplayFormat(formato);
}

// A null control, or one that cannot take the focus at the moment, is passed over silently, so
// callers need no check of their own.
void foca(ui::WinControl* c) {
    if (c && c->canFocus()) c->setFocus();
}

// Makes a read-only grid whose columns follow the order of the list, each entry giving field,
// title and width. The field names must match the aliases of the query behind the source. The
// caller sets the alignment, and the source stays the caller's to delete.
ui::data::DBGrid* grade(ui::Component* dono, ui::WinControl* pai, const char* nome, db::DataSource* fonte,
                        std::initializer_list<std::tuple<const char*, const char*, int>> colunas) {
    auto* g = construcao::Cria<ui::data::DBGrid>(dono, pai, nome);
    g->setDataSource(fonte);
    g->setReadOnly(true);
    for (auto [campo, titulo, largura] : colunas) g->addColumn(campo, titulo)->setWidth(largura);
    return g;
}

} // namespace

// Creates the controls and queries but opens none of them; AbreVinculos does that for each title.
// It must run once before AbreVinculos, which uses these members without a null check. The tab
// sheets, b_Contrato and DBEdit18 must exist already, because they are used as parents or get
// handlers here.
void TF_Titulo_Pagar_Detalhe::MontaAbasVinculos() {
    // The payee controls are bound straight to the title record of the list form, so edits made in
    // them go to that record. Without a list form they are created with a null source.
    db::DataSource* f = lista_ ? lista_->DS_TituloPagar : nullptr;
    construcao::AoClicar(b_Contrato, this, &TF_Titulo_Pagar_Detalhe::B_ContratoClick);
    construcao::Liga(DBEdit18->OnExit, this, &TF_Titulo_Pagar_Detalhe::DBEdit18Exit);

    // Payee.
    ui::WinControl* fav = TS_Favorecido;
    using construcao::Rotulo;
    using construcao::TextoLigado;
    lblFavorecido = Rotulo(this, fav, "lblFavorecido", "Favorecido", 12, 12, 90);
    edtFavorecido = construcao::CampoLigado(this, fav, "edtFavorecido", "", f, "CODIGO_FAVORECIDO", 12, 12, 80);
    btnFavorecido = construcao::Botao(this, fav, "btnFavorecido", "...");
    btnFavorecido->setBounds(94, 28, 22, 21);
    DBTextRazaoFavorecido = TextoLigado(this, fav, "DBTextRazaoFavorecido", f, "RAZAO_FAVORECIDO", 122, 31, 360, 16);
    lblCNPJ = Rotulo(this, fav, "lblCNPJ", "CNPJ", 12, 56, 90);
    edtCGCFavorecido = construcao::CampoLigado(this, fav, "edtCGCFavorecido", "", f, "CGC_FAVORECIDO", 12, 56, 160);
    // The document number is filled by edtFavorecidoExit from the payee's registration, so it
    // cannot be typed.
    edtCGCFavorecido->setReadOnly(true);
    Rotulo(this, fav, "Label_BancoFav", "Banco", 12, 100, 90);
    DBTextBancoFav = TextoLigado(this, fav, "DBTextBancoFav", f, "BANCO_FAV", 12, 116, 300, 16);
    Rotulo(this, fav, "Label_AgenciaFav", "Agência", 320, 100, 90);
    DBTextAgenciaFav = TextoLigado(this, fav, "DBTextAgenciaFav", f, "CODIGO_AGENCIA_FAV", 320, 116, 120, 16);
    Rotulo(this, fav, "Label_ContaFav", "Conta", 450, 100, 90);
    DBTextContaFav = TextoLigado(this, fav, "DBTextContaFav", f, "CONTA_CORRENTE_FAV", 450, 116, 160, 16);
    construcao::AoClicar(btnFavorecido, this, &TF_Titulo_Pagar_Detalhe::btnFavorecidoClick);
    construcao::Liga(edtFavorecido->OnExit, this, &TF_Titulo_Pagar_Detalhe::edtFavorecidoExit);
    // F3 in the payee box acts as a click on the search button. Setting the key to 0 marks it as
    // handled, so it is not processed further. With the button disabled the key passes through
    // untouched, and the shortcut cannot get round the disabled state.
    edtFavorecido->OnKeyDown = [this](ui::Component*, ui::Key& k, ui::ShiftState) {
        if (k == ui::VK_F3 && btnFavorecido->enabled()) {
            k = 0;
            btnFavorecido->click();
        }
    };
    // Opened by MostraDocumentoFavorecido, which needs it again whenever the payee's person type
    // may have changed.
    Q_Aux = consulta(SQL_Aux, "Q_Aux");

    // Exchange rate.
    Q_Cotacao = consulta(SQL_Cotacao, "Q_Cotacao");
    DS_Cotacao = new db::DataSource("DS_Cotacao", Q_Cotacao);
    // The parameters are filled at every opening, so whoever wants a fresh rate only has to close
    // and reopen the query.
    Q_Cotacao->beforeOpen = [this](db::DataSet& d) { Q_CotacaoBeforeOpen(d); };
    Q_Cotacao->afterOpen = [](db::DataSet& d) { formata(d, {"VALOR_CAMBIO", "COTACAO_HOJE"}, ",0.00"); };

    // Conversion.
    Q_Conversao = consulta(SQL_Conversao, "Q_Conversao");
    Q_ConversaoOrigem = consulta(SQL_ConversaoOrigem, "Q_ConversaoOrigem");
    Q_ConversaoDestino = consulta(SQL_ConversaoDestino, "Q_ConversaoDestino");
    // The second section of the format writes negative amounts with a leading minus.
    for (db::Query* q : {Q_ConversaoOrigem, Q_ConversaoDestino})
        q->afterOpen = [](db::DataSet& d) { formata(d, {"VALOR"}, ",0.00;-,0.00"); };
    DS_ConversaoOrigem = new db::DataSource("DS_ConversaoOrigem", Q_ConversaoOrigem);
    DS_ConversaoDestino = new db::DataSource("DS_ConversaoDestino", Q_ConversaoDestino);
    pConversaoTopo = construcao::Cria<ui::Panel>(this, TS_Conversao, "pConversaoTopo");
    pConversaoTopo->setAlign(ui::Align::Top);
    pConversaoTopo->setHeight(30);
    pConversaoTopo->setCaption("");
    pConversaoTopo->setBevelOuter(ui::BevelCut::None);
    lblConversaoNumero = Rotulo(this, pConversaoTopo, "lblConversaoNumero", "Conversão", 8, 8, 160);
    lblConversaoData = Rotulo(this, pConversaoTopo, "lblConversaoData", "Data", 180, 8, 160);
    lblConversaoValor = Rotulo(this, pConversaoTopo, "lblConversaoValor", "Valor", 350, 8, 200);
    // One list serves both grids, because SQL_ConversaoOrigem and SQL_ConversaoDestino are built
    // from the same select. A field added here has to be added to the COLUNAS_CONVERSAO macro.
    const std::initializer_list<std::tuple<const char*, const char*, int>> colunas = {
        {"SEQUENCIAL_TITULO_PAGAR", "Chave", 55}, {"FORNECEDOR", "Fornecedor", 150},
        {"DATA_EMISSAO", "Emissão", 70},          {"DATA_VENCIMENTO", "Vencimento", 70},
        {"VALOR", "Valor", 80},                   {"CODIGO_EMPRESA_LOCAL", "Local", 40},
        {"CODIGO_EMPRESA", "Empresa", 56},        {"NUMERO_TITULO", "Número Título", 90},
        {"SEQUENCIAL_CONVERSAO", "Conversão", 66}, {"DATA", "Data", 70},
        {"CODIGO_ESPECIE", "Esp", 35}};
    // The origin grid takes a fixed 150 at the top and the destination grid fills what is left of
    // the tab.
    dbg_Origem = grade(this, TS_Conversao, "dbg_Origem", DS_ConversaoOrigem, colunas);
    dbg_Origem->setAlign(ui::Align::Top);
    dbg_Origem->setHeight(150);
    dbg_Destino = grade(this, TS_Conversao, "dbg_Destino", DS_ConversaoDestino, colunas);
    dbg_Destino->setAlign(ui::Align::Client);
    // The drawing handlers read the queries on every paint, so the grids must not be painted once
    // LiberaVinculos has deleted those queries.
    dbg_Origem->OnDrawColumnCell = [this](ui::Component* s, const ui::data::Rect& r, int c, ui::data::Column* col,
                                          ui::data::GridDrawState st) { dbg_OrigemDrawColumnCell(s, r, c, col, st); };
    dbg_Destino->OnDrawColumnCell = [this](ui::Component* s, const ui::data::Rect& r, int c, ui::data::Column* col,
                                           ui::data::GridDrawState st) { dbg_DestinoDrawColumnCell(s, r, c, col, st); };

    // Advance balance and the titles the advance paid ("Compensação").
    Q_Total = consulta(TextoTotal(), "Q_Total");
    Q_Total->afterOpen = [](db::DataSet& d) {
        formata(d, {"VALOR_ADIANTAMENTO", "T_RESARCIDO", "T_COMPENSADO", "SALDO"}, "##,###,##0.00");
    };
    DS_Total = new db::DataSource("DS_Total", Q_Total);
    Q_TipoBaixa = consulta(SQL_TipoBaixa, "Q_TipoBaixa");
    Q_TipoBaixa->afterOpen = [](db::DataSet& d) { formata(d, {"VALOR_PAGO"}, ",0.00"); };
    DS_TipoBaixa = new db::DataSource("DS_TipoBaixa", Q_TipoBaixa);
    p_Total = construcao::Cria<ui::Panel>(this, TS_NotaEntrada, "p_Total");
    p_Total->setAlign(ui::Align::Top);
    p_Total->setTop(400);
    p_Total->setHeight(40);
    p_Total->setCaption("");
    // Each caption sits above its value in a slot 110 wide, and the slots start 130 apart: 8, 138,
    // 268 and 398. A fifth figure would start at 528.
    int x = 8;
    // The names are both the aliases of SQL_Total and the suffixes of the control names, so
    // renaming one in the query means renaming it here.
    for (auto [campo, titulo] : {std::pair{"VALOR_ADIANTAMENTO", "Valor Título"}, std::pair{"T_COMPENSADO", "Compensado"},
                                 std::pair{"T_RESARCIDO", "Ressarcido"}, std::pair{"SALDO", "Saldo"}}) {
        Rotulo(this, p_Total, std::string("Label_") + campo, titulo, x, 4, 110);
        TextoLigado(this, p_Total, std::string("DBText_") + campo, DS_Total, campo, x, 20, 110, 16);
        x += 130;
    }
    gbTipoBaixa = construcao::Cria<ui::GroupBox>(this, TS_NotaEntrada, "gbTipoBaixa", "Tipo Baixa");
    gbTipoBaixa->setAlign(ui::Align::Client);
    DBGridTipoBaixa = grade(this, gbTipoBaixa, "DBGridTipoBaixa", DS_TipoBaixa,
                            {{"SEQUENCIAL_TITULO_PAGAR", "Chave", 60}, {"NUMERO_TITULO", "Número", 100},
                             {"FORNECEDOR", "Fornecedor", 250}, {"DATA_BAIXA", "Data Baixa", 80},
                             {"VALOR_PAGO", "Valor Pago", 90}});
    DBGridTipoBaixa->setAlign(ui::Align::Client);
    construcao::Liga(DBGridTipoBaixa->OnDblClick, this, &TF_Titulo_Pagar_Detalhe::cxGridAnexosDBTVDblClick);

    // Advances that paid the title.
    Q_TitulosAdiantamento = consulta(SQL_TitulosAdiantamento, "Q_TitulosAdiantamento");
    Q_TitulosAdiantamento->afterOpen = [](db::DataSet& d) {
        formata(d, {"VALOR", "VALOR_PAGO", "TOTAL_PAGO"}, ",0.00;-,0.00");
    };
    DS_TitulosAdiantamento = new db::DataSource("DS_TitulosAdiantamento", Q_TitulosAdiantamento);
    DBGridTitulosAdiantamento =
        grade(this, TS_Adiantamentos, "DBGridTitulosAdiantamento", DS_TitulosAdiantamento,
              {{"SEQUENCIAL_TITULO_PAGAR", "Chave", 60}, {"NUMERO_TITULO", "Número Título", 100},
               {"VALOR", "Valor Título", 90}, {"DATA_BAIXA", "Data Baixa", 80}, {"FORNECEDOR", "Fornecedor", 250},
               {"VALOR_PAGO", "Valor Pago", 90}});
    DBGridTitulosAdiantamento->setAlign(ui::Align::Client);

    // Cancelled electronic payments.
    Q_HistoricoCancelamentoPagFor = consulta(SQL_HistoricoCancelamentoPagFor, "Q_HistoricoCancelamentoPagFor");
    // This query has no afterOpen handler, since it returns no amounts to format.
    DS_HistoricoCancelamentoPagFor = new db::DataSource("DS_HistoricoCancelamentoPagFor", Q_HistoricoCancelamentoPagFor);
    DBGridCancelamentoPagFor =
        grade(this, TS_CancelamentoPagFor, "DBGridCancelamentoPagFor", DS_HistoricoCancelamentoPagFor,
              {{"SEQUENCIAL_PAGAMENTO", "Chave", 60}, {"NUMERO_PAGAMENTO", "Número Pagamento", 118},
               {"DATA_PAGAMENTO", "Data Pagamento", 100}, {"MODALIDADE", "Modalidade", 75},
               {"RETORNO", "Retorno", 80}, {"DATA_BAIXA", "Data Baixa", 80},
               {"USUARIO_CANCELAMENTO", "Usuário", 90}, {"DATA_CANCELAMENTO", "Data", 120}});
    DBGridCancelamentoPagFor->setAlign(ui::Align::Client);
}

// Takes things down from the user to the used: grids let go of their sources, then the sources are
// deleted, then the queries those sources point to. The pointers are not reset, so it may run only
// once and AbreVinculos must not be called after it.
void TF_Titulo_Pagar_Detalhe::LiberaVinculos() {
    // A grid may be null when the tabs were never built; the deletes below need no such test,
    // because deleting a null pointer does nothing. This relies on the members starting out null.
    for (ui::data::DBGrid* g : {dbg_Origem, dbg_Destino, DBGridTipoBaixa, DBGridTitulosAdiantamento,
                                DBGridCancelamentoPagFor})
        if (g) g->setDataSource(nullptr);
    for (db::DataSource* d : {DS_Cotacao, DS_ConversaoOrigem, DS_ConversaoDestino, DS_Total, DS_TipoBaixa,
                              DS_TitulosAdiantamento, DS_HistoricoCancelamentoPagFor})
        delete d;
    for (db::Query* q : {Q_Aux, Q_Cotacao, Q_Conversao, Q_ConversaoOrigem, Q_ConversaoDestino, Q_Total, Q_TipoBaixa,
                         Q_TitulosAdiantamento, Q_HistoricoCancelamentoPagFor})
        delete q;
}

// Offers only contracts that suit the title's supplier and stores the chosen one in the title
// record, then runs the same check as for a typed number.
void TF_Titulo_Pagar_Detalhe::B_ContratoClick(ui::Component*) {
    foca(DBEdit18);
    db::DataSet& r = Linha();
    const core::Variant contrato =
        PesquisaGlobal5Unica(this, SQL_PesquisaContrato, 2, 1, 1, pgWordSearch, "",
                             {{"FORNECEDOR", core::Variant(numero(r, "CODIGO_FORNECEDOR"))}});
    // Null means nothing was chosen: the record is left as it was and is not put into edit mode.
    if (contrato.isNull()) return;
    if (!r.isEditing()) r.edit();
    r.fieldByName("ID_CONTRATO").setValue(contrato);
    // Setting the field from code does not leave the box, so the exit check is called by hand. By
    // then the record already holds the contract.
    DBEdit18Exit(DBEdit18);
}

// Checks the contract when the box is left. Only titles of origin 'T' are checked, and an empty
// box is accepted. The contract is taken from the record's ID_CONTRATO, not from the text in the
// box, while the text only tells whether something was entered.
void TF_Titulo_Pagar_Detalhe::DBEdit18Exit(ui::Component*) {
    db::DataSet& r = Linha();
    if (texto(r, "ORIGEM") != "T" || DBEdit18->text().empty()) return;
    auto q = framework::ConsultaModulo(SQL_ContratoDoFornecedor, "Q_Contrato");
    q->paramByName("CONTRATO").setValue(r.fieldByName("ID_CONTRATO").value());
    q->paramByName("FORNECEDOR").setAsFloat(numero(r, "CODIGO_FORNECEDOR"));
    q->open();
    if (!q->isEmpty()) return;
    ui::messageDlg("Este contrato não pertence a este fornecedor !", ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
    // The focus returns to the box before the abort, because nothing after the abort runs.
    foca(DBEdit18);
    core::abort();
}

// Payees are found through the accounts of the supplier's entity, so without a supplier there is
// nothing to search and the click stops with a message.
void TF_Titulo_Pagar_Detalhe::btnFavorecidoClick(ui::Component*) {
    db::DataSet& r = Linha();
    if (numero(r, "CODIGO_FORNECEDOR") == 0) {
        ui::messageDlg("Informe o Fornecedor!", ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        core::abort();
    }
    foca(edtFavorecido);
    const core::Variant codigo =
        PesquisaGlobal5Unica(this, SQL_PesquisaFavorecido, 1, 2, 1, pgWordSearch, "",
                             {{"FORNECEDOR", core::Variant(numero(r, "CODIGO_FORNECEDOR"))}});
    if (codigo.isNull()) return;
    if (!r.isEditing()) r.edit();
    r.fieldByName("CODIGO_FAVORECIDO").setValue(codigo);
    // As with the contract, the exit handler is called by hand. It needs the record in edit mode,
    // which the line before the assignment has ensured, and it fills in the name, document and
    // bank account.
    edtFavorecidoExit(edtFavorecido);
}

// Turns a payee code into the texts and bank data kept on the title. It acts only while the record
// is being edited, so passing through the box while browsing changes nothing, and a code of 0
// counts as no payee.
void TF_Titulo_Pagar_Detalhe::edtFavorecidoExit(ui::Component*) {
    db::DataSet& r = Linha();
    if (!r.isEditing() || numero(r, "CODIGO_FAVORECIDO") == 0) return;
    auto q = framework::ConsultaModulo(SQL_ContaFavorecido, "Q_ContaFavorecido");
    q->paramByName("FAVORECIDO").setAsFloat(numero(r, "CODIGO_FAVORECIDO"));
    q->paramByName("FORNECEDOR").setAsFloat(numero(r, "CODIGO_FORNECEDOR"));
    // The payee may have several accounts with this supplier. Only the first row is read, and the
    // query orders by ID_CONTA_CORRENTE_ENTIDADE, so the account with the lowest id is used.
    q->open();
    // Writes a field only if the title's dataset has it, so the form also works with a list query
    // that lacks some of the payee fields.
    auto poe = [&r](const char* campo, const core::Variant& v) {
        if (db::Field* f = r.findField(campo)) f->setValue(v);
    };
    if (q->isEmpty()) {
        // The displayed texts are emptied before the message, so the previous payee's name and
        // account do not stand beside a code that was refused.
        for (const char* c : {"RAZAO_FAVORECIDO", "CGC_FAVORECIDO", "BANCO_FAV", "CODIGO_AGENCIA_FAV", "CONTA_CORRENTE_FAV"})
            poe(c, core::Variant());
        ui::messageDlg("Favorecido inválido, ou não ativo no Sistema!", ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        core::abort();
    }
    auto t = [&q](const char* c) { return q->fieldByName(c).asString(); };
    poe("RAZAO_FAVORECIDO", core::Variant(t("RAZAO_SOCIAL")));
    poe("CGC_FAVORECIDO", core::Variant(t("CGC")));
    // These three are display texts with the parts joined by a dash: agency 1234 with digit 5
    // becomes "1234-5". The dash is written even when the digit is empty.
    poe("BANCO_FAV", core::Variant(t("CODIGO_BANCO") + "-" + t("NOME_BANCO")));
    poe("CODIGO_AGENCIA_FAV", core::Variant(t("AGENCIA") + "-" + t("DIGITO_AGENCIA")));
    poe("CONTA_CORRENTE_FAV", core::Variant(t("CONTA") + "-" + t("DIGITO_CONTA")));
    // The same account again in separate parts, so that no later step has to split the display
    // texts. The bank code is copied as a value rather than as text and keeps its type.
    poe("CODIGO_BANCO_FAVORECIDO_CCE", q->fieldByName("CODIGO_BANCO").value());
    poe("TIPO_PESSOA_FAVORECIDO_CCE", core::Variant(t("TIPO_PESSOA_FAVORECIDO")));
    poe("CONTA_FAVORECIDO_CCE", core::Variant(t("CONTA")));
    poe("DIGITO_CONTA_FAVORECIDO_CCE", core::Variant(t("DIGITO_CONTA")));
    poe("AGENCIA_FAVORECIDO_CCE", core::Variant(t("AGENCIA")));
    poe("DIGITO_AGENCIA_CCE", core::Variant(t("DIGITO_AGENCIA")));
    // The person type is the one recorded on the account for its payee, not the TIPO_PESSOA of the
    // payee's supplier record, which the query also returns.
    MostraDocumentoFavorecido(t("TIPO_PESSOA_FAVORECIDO"));
}

// Sets the caption and the edit mask of the document box together, so they agree. Anything but
// "J", including an empty type on a title without payee, is treated as a natural person and gives
// CPF.
void TF_Titulo_Pagar_Detalhe::MostraDocumentoFavorecido(const std::string& tipoPessoa) {
    const bool juridica = tipoPessoa == "J";
    lblCNPJ->setCaption(juridica ? "CNPJ" : "CPF");
    // The query stays open between calls, so it has to be closed before the new parameter can take
    // effect.
    Q_Aux->close();
    Q_Aux->paramByName("TIPO_ENTIDADE").setAsString(juridica ? "J" : "F");
    Q_Aux->open();
    // With no configuration row the mask is cleared, which also removes the one left by an earlier
    // payee.
    edtCGCFavorecido->setEditMask(Q_Aux->isEmpty() ? std::string() : Q_Aux->fieldByName("MASCARA").asString());
}

// Runs from beforeOpen and binds all four parameters of SQL_Cotacao from the current title and the
// origin selected on screen.
void TF_Titulo_Pagar_Detalhe::Q_CotacaoBeforeOpen(db::DataSet&) {
    const db::DataSet& r = Linha();
    std::string origem = texto(r, "ORIGEM");
    const int i = RG_Origem->itemIndex();
    // The origin selected in the radio group wins over the stored one, so the rate follows a
    // choice not yet written to the record. An index of -1, or one beyond the list of values,
    // leaves the record's origin in force.
    if (i >= 0 && i < RG_Origem->values().count()) origem = RG_Origem->values()[i];
    Q_Cotacao->paramByName("ORIGEM").setAsString(origem);
    // The title's own exchange value matters only for origin 'T'; for other origins the query
    // ignores it, and null is bound when the dataset has no such field.
    const db::Field* cambio = r.findField("VALOR_CAMBIO");
    Q_Cotacao->paramByName("VALOR").setValue(cambio ? cambio->value() : core::Variant());
    // Despite its name, :HOJE receives the title's issue date. Both VALOR_CAMBIO, for origins
    // other than 'T', and COTACAO_HOJE are therefore the index's value on that date, not on the
    // current day.
    Q_Cotacao->paramByName("HOJE").setValue(r.fieldByName("DATA_EMISSAO").value());
    Q_Cotacao->paramByName("INDICE").setAsFloat(numero(r, "CODIGO_INDICE"));
}

// Reloads all the linked data for the current title, and has to be called again when the title
// changes. Each query is closed, given its key and reopened, because an open one would keep
// showing the rows of the previous title.
void TF_Titulo_Pagar_Detalhe::AbreVinculos() {
    const db::DataSet& r = Linha();
    const double chave = numero(r, "SEQUENCIAL_TITULO_PAGAR");
    // No parameters are set here, since Q_CotacaoBeforeOpen binds them during the open.
    Q_Cotacao->close();
    Q_Cotacao->open();

    Q_Conversao->close();
    Q_Conversao->paramByName("SEQUENCIAL_TITULO_PAGAR").setAsFloat(chave);
    Q_Conversao->open();
    // Finds the conversion whether the title went into it or came out of it. VALOR adds up all
    // items of the conversion, not just those of this title: items of 60 and 40 give 100 from
    // either side. Several rows can match, and only the first is used.
    auto q = framework::ConsultaModulo("SELECT I.SEQUENCIAL_CONVERSAO, C.DATA,\n"
                                       "       (SELECT SUM(X.VALOR) FROM VELTA_FIN.ITEM_CONVERSAO_PAGAR X\n"
                                       "         WHERE X.SEQUENCIAL_CONVERSAO = I.SEQUENCIAL_CONVERSAO) AS VALOR\n"
                                       "  FROM VELTA_FIN.ITEM_CONVERSAO_PAGAR I\n"
                                       "  JOIN VELTA_FIN.CONVERSAO_TITULO_PAGAR C ON C.SEQUENCIAL_CONVERSAO = I.SEQUENCIAL_CONVERSAO\n"
                                       " WHERE I.SEQUENCIAL_TITULO_ORIGEM = :T OR I.SEQUENCIAL_TITULO_DESTINO = :T",
                                       "Q_SequencialConversao");
    q->paramByName("T").setAsFloat(chave);
    q->open();
    // 0 stands for no conversion. The two grid queries are still opened with it, so they drop the
    // rows of the previous title.
    const double conversao = q->isEmpty() ? 0 : numero(*q, "SEQUENCIAL_CONVERSAO");
    for (db::Query* c : {Q_ConversaoOrigem, Q_ConversaoDestino}) {
        c->close();
        c->paramByName("SEQUENCIAL_CONVERSAO").setAsFloat(conversao);
        c->open();
    }
    if (!q->isEmpty()) {
        lblConversaoNumero->setCaption("Conversão: " + core::formatFloat("0", conversao));
        lblConversaoData->setCaption("Data: " + q->fieldByName("DATA").displayText());
        lblConversaoValor->setCaption("Valor: " + core::formatFloat(",0.00", numero(*q, "VALOR")));
    }

    // Origin 'A' marks the title as an advance. It decides whether the balance is computed and how
    // the invoice tab is laid out below.
    const bool adiantamento = texto(r, "ORIGEM") == "A";
    Q_Total->close();
    Q_Total->paramByName("CHAVE").setAsFloat(chave);
    // For an advance of 1000 with 300 paid on invoices, 100 used on other titles and 200
    // reimbursed, the balance is 1000 - 400 - 200 = 400. If it also has the configured occurrence,
    // the 700 not covered by invoices count as compensated too. For other titles the query stays
    // closed, so no earlier balance remains.
    if (adiantamento) Q_Total->open();
    Q_TipoBaixa->close();
    Q_TipoBaixa->paramByName("CHAVE").setAsFloat(chave);
    Q_TipoBaixa->open();
    p_Total->setVisible(adiantamento);
    gbTipoBaixa->setVisible(adiantamento);
    // For an advance the invoice grid shrinks to 132 and starts at the lower edge of
    // pNotaEntradaTopo, leaving room for the balance panel and the list of paid titles. Otherwise
    // both are hidden and the grid fills the tab, so the else branch must undo the layout of an
    // advance shown before.
    if (adiantamento) {
        GridNotaEntrada->setAlign(ui::Align::Top);
        GridNotaEntrada->setTop(pNotaEntradaTopo->top() + pNotaEntradaTopo->height());
        GridNotaEntrada->setHeight(132);
    } else {
        GridNotaEntrada->setAlign(ui::Align::Client);
    }

    Q_TitulosAdiantamento->close();
    Q_TitulosAdiantamento->paramByName("SEQUENCIAL_TITULO_PAGAR").setAsFloat(chave);
    Q_TitulosAdiantamento->open();
    Q_HistoricoCancelamentoPagFor->close();
    Q_HistoricoCancelamentoPagFor->paramByName("SEQUENCIAL_TITULO_PAGAR").setAsFloat(chave);
    Q_HistoricoCancelamentoPagFor->open();
    // The label and mask follow the person type stored with the title, so they are right on
    // opening without running edtFavorecidoExit, which would write to the record.
    MostraDocumentoFavorecido(texto(r, "TIPO_PESSOA_FAVORECIDO_CCE"));
}

// Draws one cell of a conversion grid and makes the title on screen stand out, in bold navy, among
// the other titles of the conversion. While a row is painted the dataset stands on that row, so
// the key read from it belongs to the row and not to the selection.
void TF_Titulo_Pagar_Detalhe::DesenhaConversao(ui::data::DBGrid* g, db::DataSet& d, const ui::data::Rect& Rect,
                                               int DataCol, ui::data::Column* Column, ui::data::GridDrawState State) {
    ui::data::Canvas& canvas = g->canvas();
    // The dataset is tested first, because a grid can also be painted while its query is closed or
    // empty, when there is no row to read.
    const bool doTitulo = d.active() && !d.isEmpty() &&
                          numero(d, "SEQUENCIAL_TITULO_PAGAR") == numero(Linha(), "SEQUENCIAL_TITULO_PAGAR");
    // Both font properties are set for every cell, in either case, because the canvas is shared
    // and would carry bold navy over to the next row.
    canvas.font.color = doTitulo ? ui::clNavy : ui::clBlack;
    canvas.font.style = doTitulo ? ui::FontStyle::Bold : ui::FontStyle::None;
    // White keeps the text readable on the selection background, and only the colour is replaced,
    // so the title's own row stays bold when selected. This must precede the default drawing,
    // which uses the font as it stands.
    if (ui::data::has(State, ui::data::GridDrawState::Selected) && g->focused()) canvas.font.color = ui::clWhite;
    g->defaultDrawColumnCell(Rect, DataCol, Column, State);
}

void TF_Titulo_Pagar_Detalhe::dbg_OrigemDrawColumnCell(ui::Component*, const ui::data::Rect& Rect, int DataCol,
                                                       ui::data::Column* Column, ui::data::GridDrawState State) {
    // Grid and query must belong together: with the other side's query the key would come from a
    // row that is not the one being painted.
    DesenhaConversao(dbg_Origem, *Q_ConversaoOrigem, Rect, DataCol, Column, State);
}

void TF_Titulo_Pagar_Detalhe::dbg_DestinoDrawColumnCell(ui::Component*, const ui::data::Rect& Rect, int DataCol,
                                                        ui::data::Column* Column, ui::data::GridDrawState State) {
    DesenhaConversao(dbg_Destino, *Q_ConversaoDestino, Rect, DataCol, Column, State);
}
