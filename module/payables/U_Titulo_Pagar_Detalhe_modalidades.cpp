// The "Modalidade Pagamento" tab of the payable-title detail screen: the
// title's payment-modality rows (cached, edited in place by the modality
// screen), their totals, the portfolio value left to assign, the defaults of
// a new row and the checks before a row is posted.
#include <string>
#include <vector>

#include "CamposTitulo.h"
#include "Construcao.h"
#include "U_Titulo_Pagar_Detalhe.h"

#include "U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "core/errors.h"
#include "db/field.h"
#include "framework/ConsultaModulo.h"
#include "payables/RegrasModalidadeTitulo.h"
#include "report/dataset_source.h"
#include "report/model.h"
#include "payables/Titulo.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/graphics.h"

namespace {

// Every stored column of a modality row, as the update object writes them.
const char* const kColunas[] = {
    "ID_TITULO_PAGAR_MODALIDADE", "SEQUENCIAL_TITULO_PAGAR", "VALOR", "MODALIDADE_PAGAMENTO", "DESCRICAO_MODALIDADE",
    "CODIGO_BANCO_MODALIDADE", "CODIGO_INDICE", "MOEDA", "RAZAO_SOCIAL_FAVORECIDO", "TIPO_PESSOA_FAVORECIDO",
    "CNPJ_CPF_FAVORECIDO", "CODIGO_BANCO_FORNECEDOR", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
    "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR", "TIPO_CONTA", "TIPO_DOCUMENTO", "FINALIDADE_DOC",
    "FINALIDADE_TED", "COMP_TIPO_SERVICO", "INDICATIVO_FORMA_PAGAMENTO", "INSTRUCAO", "CODIGO_COMPENSACAO",
    "CODIGO_BANCO", "CARTEIRA", "NOSSO_NUMERO", "CAMPO_LIVRE", "DIGITO_CODIGO_BARRA", "FATOR_VENCIMENTO",
    "VALOR_DOCUMENTO", "CODIGO_BARRA_BOLETO", "LINHA_DIGITAVEL_BOLETO", "ID_TIPO_CODBAR", "DATA_VENCIMENTO_BOLETO",
    "DATA_PAGAMENTO_BOLETO", "RAZAO_SOCIAL_PAGADOR", "TIPO_PESSOA_PAGADOR", "CNPJ_CPF_PAGADOR", "RAZAO_SOCIAL_SACADOR",
    "TIPO_PESSOA_SACADOR", "CNPJ_CPF_SACADOR", "CODIGO_RASTREAMENTO", "RECONHECIMENTO_DIVIDA", "CODIGO_MOTIVO_ALEGACAO",
    "ID_PARAMETRO_PAGAMENTO_INSS", "TIPO_CONTRIBUINTE", "ID_CONTRIBUINTE", "NOME_CONTRIBUINTE", "CODIGO_RECEITA_TRIBUTO",
    "NUMERO_REFERENCIA_TRIBUTO", "CODIGO_DIVIDA_ATIVA", "INSCRICAO_ESTADUAL", "NUMERO_PARCELA_NOTIFICACAO", "EXERCICIO",
    "RENAVAM", "NOVO_RENAVAM", "UNIDADE_FEDERATIVA", "CODIGO_MUNICIPIO", "PLACA", "VALOR_RECEITA_BRUTA_ACUMULADA",
    "VALOR_HONORARIO", "VALOR_OUTRAS_ENTIDADES", "PAGAMENTO_FGTS", "ID_FGTS", "NUMERO_LACRE_CONECT_SOCIAL",
    "DIGITO_LACRE_CONECT_SOCIAL", "CODIGO_FILIAL", "TIPO_CHAVE", "CHAVE_PIX", "PIX_QRCODE", "CODIGO_EMPRESA_LOCAL",
    "HORA_CONSULTA_SALDO",
};
// This one list feeds the SELECT, the INSERT and the UPDATE, so a column added to the table has to
// be added here. The count check breaks the build when an entry is added or lost without the
// number being changed on purpose.
static_assert(std::size(kColunas) == 73);

// The row's own value, else the supplier's, else the supplier entity's first
// active account; agency and account are compared as text.
struct Recurso {
    const char* coluna;
    const char* expressao;
};
// The expressions replace the plain M. column of the same name. NVL is nested, so the row wins,
// then F, then CE; person type and Pix key stop at F, as no account value is used for them.
// TO_CHAR on each agency and account term keeps every branch of those NVLs text.
const Recurso kRecursos[] = {
    {"CODIGO_BANCO_FORNECEDOR", "NVL(M.CODIGO_BANCO_FORNECEDOR, NVL(F.CODIGO_BANCO, CE.CODIGO_BANCO))"},
    {"CODIGO_AGENCIA_FORNECEDOR",
     "NVL(TO_CHAR(M.CODIGO_AGENCIA_FORNECEDOR), NVL(TO_CHAR(F.CODIGO_AGENCIA), TO_CHAR(CE.AGENCIA)))"},
    {"DIGITO_AGENCIA_FORNECEDOR", "NVL(M.DIGITO_AGENCIA_FORNECEDOR, NVL(F.DIGITO_AGENCIA, CE.DIGITO_AGENCIA))"},
    {"CONTA_CORRENTE_FORNECEDOR",
     "NVL(TO_CHAR(M.CONTA_CORRENTE_FORNECEDOR), NVL(TO_CHAR(F.CONTA_CORRENTE_FORNECEDOR), TO_CHAR(CE.CONTA)))"},
    {"DIGITO_CONTA_FORNECEDOR", "NVL(M.DIGITO_CONTA_FORNECEDOR, NVL(F.DIGITO_CONTA_CORRENTE, CE.DIGITO_CONTA))"},
    {"TIPO_PESSOA_FAVORECIDO", "NVL(M.TIPO_PESSOA_FAVORECIDO, F.TIPO_PESSOA)"},
    {"TIPO_CHAVE", "NVL(M.TIPO_CHAVE, F.TIPO_CHAVE)"},
    {"CHAVE_PIX", "NVL(M.CHAVE_PIX, F.CHAVE_PIX)"},
};

// Gives the fallback expression of a column, or nullptr when the column is read straight from the
// row. sqlModalidade relies on the nullptr to avoid selecting the same column name twice.
const char* recurso(const std::string& coluna) {
    for (const Recurso& r : kRecursos)
        if (coluna == r.coluna) return r.expressao;
    return nullptr;
}

// Builds the tab's query for one title: fallback columns first, then the remaining stored columns,
// then lookups and totals. The fallbacks are selected under the stored column names, so a row that
// is edited and saved takes the resolved supplier value as its own.
std::string sqlModalidade() {
    std::string s = "SELECT ";
    for (const Recurso& r : kRecursos) s += std::string(r.expressao) + " AS " + r.coluna + ",\n       ";
    // Columns already emitted with a fallback are skipped. Each piece ends in a comma, so the text
    // appended next must begin with another select expression.
    for (const char* c : kColunas)
        if (!recurso(c)) s += std::string("M.") + c + ", ";
    // The three totals cover the whole title and repeat on every row, so whichever row is current
    // can supply them. EXISTS counts a row once even if several payment items match: rows of 400
    // and 300, the second with an 'R' return, give 700 launched and 300 rejected. The CE join goes
    // through one MIN id, so a supplier with several active accounts does not repeat the modality
    // row. The four typed-line blocks are cut at 1-12, 13-24, 25-36 and 37-48.
    s += R"SQL(
       (SELECT B.NOME FROM VELTA_FIN.BANCO B
         WHERE B.CODIGO_BANCO = NVL(M.CODIGO_BANCO_FORNECEDOR, NVL(F.CODIGO_BANCO, CE.CODIGO_BANCO))) AS BANCO_CREDITO,
       BM.NOME AS BANCO_MODALIDADE, BM.LEIAUTE_PAGFOR,
       PI.CODIGO AS CODIGO_PARAMETRO_PAG_INSS, SUBSTR(PI.DESCRICAO, 1, 250) AS DESCRICAO_PARAMETRO_PAG_INSS,
       SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 1, 12) AS LINHA_DIGITAVEL_BLOCO1,
       SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 13, 12) AS LINHA_DIGITAVEL_BLOCO2,
       SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 25, 12) AS LINHA_DIGITAVEL_BLOCO3,
       SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 37, 12) AS LINHA_DIGITAVEL_BLOCO4,
       (SELECT NVL(SUM(X.VALOR), 0) FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE X
         WHERE X.SEQUENCIAL_TITULO_PAGAR = M.SEQUENCIAL_TITULO_PAGAR) AS VALOR_TOTAL_LANCADO,
       (SELECT NVL(SUM(X.VALOR), 0) FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE X
         WHERE X.SEQUENCIAL_TITULO_PAGAR = M.SEQUENCIAL_TITULO_PAGAR
           AND EXISTS (SELECT 1 FROM VELTA_FIN.ITEM_PAGAMENTO_ELETRONICO I
                        WHERE I.ID_TITULO_PAGAR_MODALIDADE = X.ID_TITULO_PAGAR_MODALIDADE AND I.RETORNO = 'O'))
         AS VALOR_TOTAL_LIQUIDADO,
       (SELECT NVL(SUM(X.VALOR), 0) FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE X
         WHERE X.SEQUENCIAL_TITULO_PAGAR = M.SEQUENCIAL_TITULO_PAGAR
           AND EXISTS (SELECT 1 FROM VELTA_FIN.ITEM_PAGAMENTO_ELETRONICO I
                        WHERE I.ID_TITULO_PAGAR_MODALIDADE = X.ID_TITULO_PAGAR_MODALIDADE AND I.RETORNO = 'R'))
         AS VALOR_TOTAL_REJEITADO
  FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE M
  JOIN VELTA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = M.SEQUENCIAL_TITULO_PAGAR
  LEFT JOIN VELTA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR
  LEFT JOIN VELTA_FIN.CONTA_CORRENTE_ENTIDADE CE
         ON CE.ID_CONTA_CORRENTE_ENTIDADE = (SELECT MIN(Y.ID_CONTA_CORRENTE_ENTIDADE)
                                               FROM VELTA_FIN.CONTA_CORRENTE_ENTIDADE Y
                                              WHERE Y.ID_ENTIDADE = F.ID_ENTIDADE AND Y.ATIVA = 1)
  LEFT JOIN VELTA_FIN.BANCO BM ON BM.CODIGO_BANCO = M.CODIGO_BANCO_MODALIDADE
  LEFT JOIN VELTA_RH.PARAMETRO_PAGAMENTO_INSS PI ON PI.ID_PARAMETRO_PAGAMENTO_INSS = M.ID_PARAMETRO_PAGAMENTO_INSS
 WHERE M.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR
 ORDER BY M.ID_TITULO_PAGAR_MODALIDADE)SQL";
    return s;
}

// Names and bind parameters grow in the same pass, so the two lists stay in the same order and of
// the same length. Parameter names equal the column names, which lets the update object fill them
// from the row's fields.
std::string sqlInsere() {
    std::string colunas, valores;
    for (const char* c : kColunas) {
        if (!colunas.empty()) {
            colunas += ", ";
            valores += ", ";
        }
        colunas += c;
        valores += std::string(":") + c;
    }
    return "INSERT INTO VELTA_FIN.TITULO_PAGAR_MODALIDADE (" + colunas + ")\nVALUES (" + valores + ")";
}

// Sets every stored column except the key, changed or not, and finds the row by the key's OLD_
// value.
std::string sqlAltera() {
    std::string s = "UPDATE VELTA_FIN.TITULO_PAGAR_MODALIDADE SET ";
    bool primeira = true;
    for (const char* c : kColunas) {
        if (std::string(c) == "ID_TITULO_PAGAR_MODALIDADE") continue;
        // A flag is needed for the comma because s already holds the UPDATE text; testing it for
        // empty, as sqlInsere does with its list, would not work here.
        if (!primeira) s += ",\n  ";
        primeira = false;
        s += std::string(c) + " = :" + c;
    }
    return s + "\nWHERE ID_TITULO_PAGAR_MODALIDADE = :OLD_ID_TITULO_PAGAR_MODALIDADE";
}

// The modality values less those rejected, and what payments already settled.
const char* const SQL_TotalModalidade = R"SQL(SELECT NVL(SUM(M.VALOR), 0)
       - NVL(SUM(CASE WHEN EXISTS (SELECT 1 FROM VELTA_FIN.ITEM_PAGAMENTO_ELETRONICO I
                                    WHERE I.ID_TITULO_PAGAR_MODALIDADE = M.ID_TITULO_PAGAR_MODALIDADE
                                      AND I.RETORNO = 'R') THEN M.VALOR ELSE 0 END), 0) AS VALOR_TOTAL,
       NVL(SUM(CASE WHEN EXISTS (SELECT 1 FROM VELTA_FIN.PAGAMENTO_TITULO P
                                  WHERE P.ID_TITULO_PAGAR_MODALIDADE = M.ID_TITULO_PAGAR_MODALIDADE)
                    THEN M.VALOR ELSE 0 END), 0) AS VALOR_MODALIDADE_BAIXADA
  FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE M
 WHERE M.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR)SQL";

const char* const FormatoValor = "##,###,##0.00";

using campos_titulo::numero;
using campos_titulo::texto;
// The modality rules tell a value not given from a zero: Null or a missing
// field reads as none here, where campos:: reads 0; a number is cut to its
// whole part and a date keeps its time.
std::optional<int> inteiro(const db::DataSet& d, const char* campo) {
    const db::Field* f = d.findField(campo);
    if (!f || f->isNull()) return std::nullopt;
    return static_cast<int>(numero(f));
}
// Unlike the integer reader, nothing is cut off here; callers that need a whole day apply dateOf
// themselves.
std::optional<core::DateTime> data(const db::DataSet& d, const char* campo) {
    const db::Field* f = d.findField(campo);
    if (!f || f->isNull()) return std::nullopt;
    return f->asDateTime();
}

// Writes only a real difference, so an unchanged field is not touched. Empty text is stored as
// Null: "" over Null does nothing, "" over "12" clears, "12" over "12" is left alone. The field
// must exist, since fieldByName is used rather than findField.
void escreveTexto(db::DataSet& d, const char* campo, const std::string& v) {
    db::Field& f = d.fieldByName(campo);
    if (v.empty()) {
        if (!f.isNull()) f.clear();
    } else if (f.isNull() || f.asString() != v) {
        f.setAsString(v);
    }
}

// Erro leaves the switch and shares the final return, which also answers for any value outside the
// enum.
ui::MsgDlgType tipoDe(Pagar::TipoMensagem t) {
    switch (t) {
    case Pagar::TipoMensagem::Aviso: return ui::MsgDlgType::Warning;
    case Pagar::TipoMensagem::Informacao: return ui::MsgDlgType::Information;
    case Pagar::TipoMensagem::Erro: break;
    }
    return ui::MsgDlgType::Error;
}

// Copies the current row into the plain structure the payment rules work on. The rules change the
// copy, not the dataset; escreveLinha carries the changes back.
Pagar::LinhaModalidadeTitulo leLinha(const db::DataSet& d) {
    Pagar::LinhaModalidadeTitulo l;
    l.bancoModalidade = inteiro(d, "CODIGO_BANCO_MODALIDADE");
    l.modalidade = texto(d, "MODALIDADE_PAGAMENTO");
    l.finalidadeDoc = texto(d, "FINALIDADE_DOC");
    l.valor = numero(d, "VALOR");
    // The previous amount is taken only while an existing row is being edited. A row being
    // inserted has no earlier amount, so valorAntigo keeps the structure's default.
    if (d.state() == db::DataSetState::Edit) {
        const db::Field& f = d.fieldByName("VALOR");
        const core::Variant antigo = f.oldValue();
        l.valorAntigo = antigo.isNull() ? 0.0 : antigo.toDouble();
    }
    // A supplier bank not given becomes 0 here, while the modality bank and CODIGO_BANCO keep the
    // difference between none and zero.
    l.bancoFornecedor = inteiro(d, "CODIGO_BANCO_FORNECEDOR").value_or(0);
    l.agenciaFornecedor = texto(d, "CODIGO_AGENCIA_FORNECEDOR");
    l.digitoAgenciaFornecedor = texto(d, "DIGITO_AGENCIA_FORNECEDOR");
    l.contaFornecedor = texto(d, "CONTA_CORRENTE_FORNECEDOR");
    l.digitoContaFornecedor = texto(d, "DIGITO_CONTA_FORNECEDOR");
    l.valorDocumento = numero(d, "VALOR_DOCUMENTO");
    l.codigoBarraBoleto = texto(d, "CODIGO_BARRA_BOLETO");
    l.vencimentoBoleto = data(d, "DATA_VENCIMENTO_BOLETO");
    l.pagamentoBoleto = data(d, "DATA_PAGAMENTO_BOLETO");
    l.codigoBanco = inteiro(d, "CODIGO_BANCO");
    // Assigned only when the field holds a value, so a Null key type does not reach the rules as
    // empty text.
    if (const db::Field* f = d.findField("TIPO_CHAVE"); f && !f->isNull()) l.tipoChave = f->asString();
    l.chavePix = texto(d, "CHAVE_PIX");
    l.tipoConta = texto(d, "TIPO_CONTA");
    l.pixQrcode = texto(d, "PIX_QRCODE");
    l.razaoSocialFavorecido = texto(d, "RAZAO_SOCIAL_FAVORECIDO");
    l.cnpjCpfFavorecido = texto(d, "CNPJ_CPF_FAVORECIDO");
    l.tipoPessoaFavorecido = texto(d, "TIPO_PESSOA_FAVORECIDO");
    return l;
}

// What the steps changed goes back into the row.
void escreveLinha(db::DataSet& d, const Pagar::LinhaModalidadeTitulo& l) {
    escreveTexto(d, "TIPO_CONTA", l.tipoConta);
    escreveTexto(d, "DIGITO_AGENCIA_FORNECEDOR", l.digitoAgenciaFornecedor);
    escreveTexto(d, "DIGITO_CONTA_FORNECEDOR", l.digitoContaFornecedor);
    escreveTexto(d, "CODIGO_BARRA_BOLETO", l.codigoBarraBoleto);
    // No value in the copy means the field is left as it is, not cleared. A Null field also
    // differs from a given number, so a bank code worked out by the rules is written on a row that
    // had none.
    if (l.codigoBanco && inteiro(d, "CODIGO_BANCO") != l.codigoBanco)
        d.fieldByName("CODIGO_BANCO").setAsFloat(*l.codigoBanco);
    // Two of these columns are lookups from the INSS parameter join, not stored ones. They are
    // cleared together with the stored id so that the row does not go on showing a parameter it no
    // longer has.
    if (l.limpaTributo)
        for (const char* c : {"NUMERO_REFERENCIA_TRIBUTO", "CODIGO_PARAMETRO_PAG_INSS", "DESCRICAO_PARAMETRO_PAG_INSS",
                              "ID_PARAMETRO_PAGAMENTO_INSS"})
            if (db::Field* f = d.findField(c); f && !f->isNull()) f->clear();
}

} // namespace

// Builds the datasets first, because the grid is bound to DS_Titulo_Modalidade, then the buttons,
// because the popup items keep pointers to them. The data objects are plain allocations freed in
// LiberaAbas.
void TF_Titulo_Pagar_Detalhe::MontaAbaModalidade() {
    Q_Titulo_Modalidade = new db::Query("Q_Titulo_Modalidade");
    framework::NaConexaoModulo(*Q_Titulo_Modalidade);
    Q_Titulo_Modalidade->setSql(sqlModalidade());
    // Posted edits stay in the cache until they are applied. The query joins several tables, so
    // the update object below has to say how a row is written back to the one stored table.
    Q_Titulo_Modalidade->setCachedUpdates(true);
    Upd_Titulo_Modalidade = new db::UpdateSql("Upd_Titulo_Modalidade");
    Upd_Titulo_Modalidade->insertSql().setText(sqlInsere());
    Upd_Titulo_Modalidade->modifySql().setText(sqlAltera());
    Upd_Titulo_Modalidade->deleteSql().setText(
        "DELETE FROM VELTA_FIN.TITULO_PAGAR_MODALIDADE WHERE ID_TITULO_PAGAR_MODALIDADE = :OLD_ID_TITULO_PAGAR_MODALIDADE");
    Upd_Titulo_Modalidade->setDataSet(Q_Titulo_Modalidade);
    DS_Titulo_Modalidade = new db::DataSource("DS_Titulo_Modalidade", Q_Titulo_Modalidade);
    // The handlers are attached before the first open. AfterOpen therefore runs on each open of
    // this query, including the refresh after a button click, and recomputes the portfolio value
    // each time.
    Q_Titulo_Modalidade->afterOpen = [this](db::DataSet& d) { Q_Titulo_ModalidadeAfterOpen(d); };
    Q_Titulo_Modalidade->afterInsert = [this](db::DataSet& d) { Q_Titulo_ModalidadeAfterInsert(d); };
    Q_Titulo_Modalidade->beforePost = [this](db::DataSet& d) { Q_Titulo_ModalidadeBeforePost(d); };
    Q_Total_Modalidade = new db::Query("Q_Total_Modalidade");
    framework::NaConexaoModulo(*Q_Total_Modalidade);
    Q_Total_Modalidade->setSql(SQL_TotalModalidade);

    ui::TabSheet* aba = TS_Modalidade;
    pModalidadeTopo = construcao::Cria<ui::Panel>(this, aba, "pModalidadeTopo");
    pModalidadeTopo->setAlign(ui::Align::Top);
    pModalidadeTopo->setHeight(40);
    pModalidadeTopo->setCaption("");
    pModalidadeTopo->setBevelOuter(ui::BevelCut::None);
    construcao::Rotulo(this, pModalidadeTopo, "lbValorCarteira", "Valor Carteira", 8, 12, 90);
    // Without the list screen there is no title data source, and the text is created unbound.
    DBTextValorCarteira = construcao::TextoLigado(this, pModalidadeTopo, "DBTextValorCarteira",
                                                  lista_ ? lista_->DS_TituloPagar : nullptr, "VALOR_CARTEIRA", 100,
                                                  12, 110, 14);
    auto botao = [this](const char* nome, const char* caption, int x) {
        auto* b = construcao::Botao(this, pModalidadeTopo, nome, caption);
        b->setBounds(x, 6, 90, 26);
        return b;
    };
    SpeedButton1 = botao("SpeedButton1", "Ad&iciona", 480);
    SpeedButton2 = botao("SpeedButton2", "&Modifica", 576);
    SpeedButton3 = botao("SpeedButton3", "Excl&ui", 672);
    SpeedButton1->OnClick = [this](ui::Component* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](ui::Component* s) { SpeedButton2Click(s); };
    SpeedButton3->OnClick = [this](ui::Component* s) { SpeedButton3Click(s); };

    DBGrid3 = construcao::Cria<ui::data::DBGrid>(this, aba, "DBGrid3");
    DBGrid3->setAlign(ui::Align::Client);
    DBGrid3->setDataSource(DS_Titulo_Modalidade);
    DBGrid3->setReadOnly(true);
    for (auto [campo, titulo, largura] :
         {std::tuple{"CODIGO_BANCO_MODALIDADE", "Banco", 44}, std::tuple{"MODALIDADE_PAGAMENTO", "Modalidade", 70},
          std::tuple{"DESCRICAO_MODALIDADE", "Descrição", 170}, std::tuple{"VALOR", "Valor", 90},
          std::tuple{"CODIGO_BANCO_FORNECEDOR", "Banco Fornecedor", 106},
          std::tuple{"CODIGO_AGENCIA_FORNECEDOR", "Agencia Fornecedor", 116},
          std::tuple{"DIGITO_AGENCIA_FORNECEDOR", "Dígito", 40}, std::tuple{"CONTA_CORRENTE_FORNECEDOR", "CC Fornecedor", 90},
          std::tuple{"DIGITO_CONTA_FORNECEDOR", "Dígito", 40}})
        DBGrid3->addColumn(campo, titulo)->setWidth(largura);
    // Calling the handler directly bypasses the button, and SpeedButton2Click does not test its
    // enabled state, so the test is made here.
    DBGrid3->OnDblClick = [this](ui::Component* s) {
        if (SpeedButton2->enabled()) SpeedButton2Click(s);
    };
    PopupModalidade = new ui::PopupMenu(this);
    PopupModalidade->setName("PopupModalidade");
    // Menu items and shortcuts act through the button, so a disabled button also blocks its menu
    // entry. The button pointer is captured by value because b is gone by the time the item is
    // clicked.
    auto item = [this](const char* nome, const char* caption, const char* atalho, ui::SpeedButton* b) {
        ui::MenuItem* m = PopupModalidade->addItem(nome, caption, ui::textToShortCut(atalho));
        m->OnClick = [b](ui::Component*) {
            if (b->enabled()) b->click();
        };
        return m;
    };
    item("Adiciona2", "Ad&iciona", "Ins", SpeedButton1);
    item("Modifica2", "&Modifica", "Enter", SpeedButton2);
    item("Exclui2", "Excl&ui", "Ctrl+Del", SpeedButton3);
    DBGrid3->setPopupMenu(PopupModalidade);
}

// Frees dependants before what they point to: the report and its source, then the data sources and
// the update object, and the queries last. It covers the write-off and summary tabs as well as
// this one. Deleting a pointer that is still null does nothing.
void TF_Titulo_Pagar_Detalhe::LiberaAbas() {
    RB_Relatorio.reset();
    fonteBaixa_.reset();
    for (db::DataSource* d : {DSQ_Baixa, DS_Resumo, DS_Titulo_Modalidade}) delete d;
    delete Upd_Titulo_Modalidade;
    for (db::Query* q : {Q_Baixa, Q_ConfigVelta, Q_Resumo, Q_Titulo_Modalidade, Q_Total_Modalidade}) delete q;
}

// Creates the modality screen on first use and keeps it, but loads the title's data again on every
// call. The button handlers go through here so that the screen works with the title as it is now,
// not as it was when the screen was created.
TF_Titulo_Pagar_Detalhe_Modalidade* TF_Titulo_Pagar_Detalhe::TelaModalidade() {
    if (!F_Titulo_Pagar_Detalhe_Modalidade) {
        F_Titulo_Pagar_Detalhe_Modalidade = ui::make<TF_Titulo_Pagar_Detalhe_Modalidade>(this, DS_Titulo_Modalidade);
        F_Titulo_Pagar_Detalhe_Modalidade->setFonteTitulo(lista_ ? lista_->DS_TituloPagar : nullptr);
    }
    const db::DataSet& t = Linha();
    TituloDaModalidade dados;
    dados.sequencial = static_cast<long long>(numero(t, "SEQUENCIAL_TITULO_PAGAR"));
    dados.fornecedor = static_cast<long long>(numero(t, "CODIGO_FORNECEDOR"));
    dados.favorecido = static_cast<long long>(numero(t, "CODIGO_FAVORECIDO"));
    // With no list screen the return option counts as off.
    dados.utilizaDevolucao = lista_ ? lista_->utiliza_devolucao : 0;
    if (const db::Field* f = t.findField("DATA_EMISSAO"); f && !f->isNull()) dados.dataEmissao = f->asDateTime();
    // The result is kept in the form's member as well as handed to the screen, so both hold the
    // same answer for this call.
    v_nota_entrada_fechado = NotaEntradaFechada();
    dados.notaEntradaFechada = v_nota_entrada_fechado;
    F_Titulo_Pagar_Detalhe_Modalidade->setTitulo(dados);
    // The title's columns the modality's payee defaults and notes read.
    modalidade_banco::Linha colunas;
    // A column the title's dataset does not have is left out of the map rather than entered as
    // empty.
    for (const char* c : {"CODIGO_FORNECEDOR", "CODIGO_FAVORECIDO", "RAZAO_SOCIAL_FORNECEDOR", "TIPO_PESSOA_FORNECEDOR",
                          "CGC_FORNECEDOR", "CGC_FAVORECIDO", "RAZAO_FAVORECIDO", "CODIGO_BANCO_FAVORECIDO_CCE",
                          "AGENCIA_FAVORECIDO_CCE", "CONTA_FAVORECIDO_CCE", "DIGITO_AGENCIA_CCE",
                          "DIGITO_CONTA_FAVORECIDO_CCE", "CODIGO_EMPRESA_LOCAL", "DATA_EMISSAO", "OBSERVACAO_PAGFOR"})
        if (const db::Field* f = t.findField(c)) colunas[c] = texto(f);
    F_Titulo_Pagar_Detalhe_Modalidade->setTituloColunas(colunas);
    return F_Titulo_Pagar_Detalhe_Modalidade;
}

// True only when the title points to an entry invoice whose SITUACAO is "F". A title without an
// invoice answers false before any query is run, and an invoice that is not found also counts as
// not closed.
bool TF_Titulo_Pagar_Detalhe::NotaEntradaFechada() {
    const db::Field* nota = Linha().findField("SEQUENCIAL_NOTA_ENTRADA");
    if (!nota || nota->isNull()) return false;
    auto q = framework::ConsultaModulo("SELECT SITUACAO FROM VELTA_MAT.NOTA_ENTRADA\n"
                                       " WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA",
                                       "Q_NotaEntradaFechada");
    q->paramByName("SEQUENCIAL_NOTA_ENTRADA").setValue(nota->value());
    q->open();
    return !q->eof() && texto(*q, "SITUACAO") == "F";
}

// Loads rows and totals for the current title. The key is read once at the start because opening
// the first query runs AfterOpen, which may edit and save the title before the second query gets
// its parameter.
void TF_Titulo_Pagar_Detalhe::AbreModalidades() {
    const double chave = numero(Linha(), "SEQUENCIAL_TITULO_PAGAR");
    // Both queries are closed before their parameter changes, so that open really runs them again
    // for the new key.
    Q_Titulo_Modalidade->close();
    Q_Titulo_Modalidade->paramByName("SEQUENCIAL_TITULO_PAGAR").setAsFloat(chave);
    Q_Titulo_Modalidade->open();
    Q_Total_Modalidade->close();
    Q_Total_Modalidade->paramByName("SEQUENCIAL_TITULO_PAGAR").setAsFloat(chave);
    Q_Total_Modalidade->open();
}

// Used after a button action: reopening also recomputes the portfolio value and the state of the
// add button through AfterOpen.
void TF_Titulo_Pagar_Detalhe::ReabreModalidades() { AbreModalidades(); }

// Goes beyond formatting: it works out the title's remaining balance, enables or disables adding,
// writes VALOR_CARTEIRA and may save the title. Opening the modality query can therefore leave the
// title in edit mode.
void TF_Titulo_Pagar_Detalhe::Q_Titulo_ModalidadeAfterOpen(db::DataSet& d) {
    for (const char* c : {"VALOR", "VALOR_DOCUMENTO", "VALOR_RECEITA_BRUTA_ACUMULADA", "VALOR_HONORARIO",
                          "VALOR_OUTRAS_ENTIDADES"})
        if (db::Field* f = d.findField(c)) f->setDisplayFormat(FormatoValor);
    db::DataSet& t = Linha();
    Pagar::ValoresTitulo v;
    v.valor = numero(t, "VALOR");
    v.abatimento = numero(t, "ABATIMENTO");
    v.multa = numero(t, "MULTA");
    v.moraDiaria = numero(t, "MORA_DIARIA");
    v.valorJuros = numero(t, "VALOR_JUROS");
    v.desconto = numero(t, "DESCONTO");
    v.descTipoDesconto = texto(t, "DESC_TIPO_DESCONTO");
    v.dataDesconto = data(t, "DATA_DESCONTO");
    // The time of day is dropped so that the calculation gets whole days for the discount and due
    // dates, like the today() it receives with them.
    if (v.dataDesconto) v.dataDesconto = core::dateOf(*v.dataDesconto);
    v.descontoDiario = numero(t, "DESCONTO_DIARIO");
    v.taxaBoleto = numero(t, "TAXA_BOLETO");
    v.dataVencimentoOriginal = data(t, "DATA_VENCIMENTO_ORIGINAL");
    if (v.dataVencimentoOriginal) v.dataVencimentoOriginal = core::dateOf(*v.dataVencimentoOriginal);
    v.dataBaixa = data(t, "DATA_BAIXA");
    // Net value as of today less what was already written off: 1000 net with 300 written off
    // leaves a balance of 700.
    const double saldo = Pagar::CalculaValorLiquidoTitulo(v, core::Clock::today()) - TotalBaixas();
    ReabreBaixa();
    // Remembered now, as it decides three things below: the portfolio formula, whether the title
    // is written, and whether the payee may change.
    const bool semLinhas = d.isEmpty();
    // With no rows there is no record to read the totals from, and the whole balance is still to
    // be assigned. Otherwise the first row supplies the title-wide totals, with the rejected
    // amount passed separately from the launched one.
    const double carteira =
        semLinhas ? saldo
                  : Pagar::CarteiraTitulo(saldo, numero(d, "VALOR_TOTAL_LANCADO"), numero(d, "VALOR_TOTAL_REJEITADO"));
    // A title with nothing left to assign takes no new row; exactly zero already disables the
    // button.
    SpeedButton1->setEnabled(carteira > 0);
    // The title is left untouched when it has a write-off date, when it has rows but no positive
    // balance, or when AtivaOuDesativa is off.
    if (!data(t, "DATA_BAIXA") && (semLinhas || saldo > 0) && AtivaOuDesativa) {
        if (!t.isEditing()) t.edit();
        const double valor = semLinhas ? saldo : carteira;
        // The stored portfolio value does not go below zero: a balance of -50 is written as 0.
        t.fieldByName("VALOR_CARTEIRA").setAsFloat(valor < 0 ? 0.0 : valor);
        Calcula_Valor_Liquido();
        // The automatic save is for a title that already exists; one still being inserted waits
        // for the user's own save. A save refused earlier is not tried again, or its message would
        // come back at each reopening of the tab.
        if (t.state() == db::DataSetState::Edit && MainTable && !gravacaoAutomaticaRecusada) {
            // A save the title's rules refuse (its message shown) leaves the
            // title open for the user to put right.
            try {
                // Only an Abort is absorbed here. Any other exception, such as a database error,
                // still reaches the caller.
                Grava();
            } catch (const core::Abort&) {
                gravacaoAutomaticaRecusada = true;
            }
            // Whether the save succeeded or was refused, the title goes back to edit mode so the
            // user can carry on.
            if (!t.isEditing()) t.edit();
        }
    }
    // The payee can be changed only while the title has no modality rows. The controls are looked
    // up by name, and one that is missing or is not a control is skipped.
    for (const char* nome : {"edtFavorecido", "btnFavorecido"})
        if (auto* c = dynamic_cast<ui::Control*>(findComponent(nome))) c->setEnabled(semLinhas);
}

// Fills a new row's defaults. The key comes from the sequence at once, so the row is identified
// before it is posted.
void TF_Titulo_Pagar_Detalhe::Q_Titulo_ModalidadeAfterInsert(db::DataSet& d) {
    db::DataSet& t = Linha();
    d.fieldByName("ID_TITULO_PAGAR_MODALIDADE").setAsFloat(Funcoes::ProximoSequencial("VELTA_FIN.SQ_TITULO_PAGAR_MODALIDADE"));
    d.fieldByName("SEQUENCIAL_TITULO_PAGAR").setAsFloat(numero(t, "SEQUENCIAL_TITULO_PAGAR"));
    // Code and description are both stored columns, so they have to be set as a pair.
    d.fieldByName("MODALIDADE_PAGAMENTO").setAsString("01");
    d.fieldByName("DESCRICAO_MODALIDADE").setAsString("Crédito Conta Corrente");
    for (const char* c : {"VALOR_RECEITA_BRUTA_ACUMULADA", "PAGAMENTO_FGTS", "VALOR_OUTRAS_ENTIDADES"})
        d.fieldByName(c).setAsFloat(0);
    d.fieldByName("CODIGO_INDICE").setAsFloat(1);
    // Runs the totals again so that the suggested amount rests on what the table holds now, not on
    // the figures from the last opening of the tab.
    Q_Total_Modalidade->close();
    Q_Total_Modalidade->paramByName("SEQUENCIAL_TITULO_PAGAR").setAsFloat(numero(t, "SEQUENCIAL_TITULO_PAGAR"));
    Q_Total_Modalidade->open();
    // VALOR_TOTAL leaves rejected rows out: rows of 400 and 300, the second rejected, give 700 -
    // 300 = 400. If the 400 row has a payment, the settled amount is also 400.
    const Pagar::TotaisModalidade totais{numero(*Q_Total_Modalidade, "VALOR_TOTAL"),
                                         numero(*Q_Total_Modalidade, "VALOR_MODALIDADE_BAIXADA")};
    d.fieldByName("VALOR").setAsFloat(Pagar::ValorNovaModalidade(numero(t, "VALOR_ATUALIZADO"), totais));
    db::Query q("Q_TipoConta");
    framework::NaConexaoModulo(q);
    q.setSql("SELECT TIPO_CONTA FROM VELTA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR");
    q.paramByName("CODIGO_FORNECEDOR").setAsFloat(numero(t, "CODIGO_FORNECEDOR"));
    q.open();
    // Only "2" is carried over from the supplier; a missing supplier, a Null or any other value
    // becomes "1".
    d.fieldByName("TIPO_CONTA").setAsString(!q.isEmpty() && texto(q, "TIPO_CONTA") == "2" ? "2" : "1");
}

// Checks the payee of the current row. It returns normally when the rule accepts it; otherwise it
// shows the rule's message and raises Abort, so the caller's next steps do not run. A setting that
// is Null or other than 1 is passed to the rule as off.
void TF_Titulo_Pagar_Detalhe::ValidaFavorecidoModalidade() {
    const db::DataSet& d = *Q_Titulo_Modalidade;
    const core::Variant chave = Funcoes::LeConfiguracao("validar_cnpj_cpf");
    const auto r = Pagar::ValidaFavorecidoModalidade(!chave.isNull() && chave.toInt() == 1,
                                                     texto(d, "RAZAO_SOCIAL_FAVORECIDO"),
                                                     texto(d, "CNPJ_CPF_FAVORECIDO"), texto(d, "TIPO_PESSOA_FAVORECIDO"));
    if (!r) return;
    ui::messageDlg(r->mensagem, tipoDe(r->tipo), ui::MsgDlgBtn::OK);
    core::abort();
}

// Checks the row in two stages before it is posted, bank first and then the whole row. Each stage
// works on a copy and writes it back, and a refusal raises Abort, which stops the post.
void TF_Titulo_Pagar_Detalhe::Q_Titulo_ModalidadeBeforePost(db::DataSet& d) {
    db::DataSet& t = Linha();
    Pagar::ContextoModalidadeTitulo c;
    const core::Variant chave = Funcoes::LeConfiguracao("validar_cnpj_cpf");
    c.validarCnpjCpf = !chave.isNull() && chave.toInt() == 1;
    c.valorLiquido = numero(t, "VALOR_LIQUIDO");
    c.valorTitulo = numero(t, "VALOR");
    c.valorAberto = numero(t, "VALOR_ABERTO");
    c.valorAtualizado = numero(t, "VALOR_ATUALIZADO");
    // An assigned telaModalidade takes precedence over the form's own screen. Either may be
    // absent, so each later use tests for null.
    TelaModalidadeTitulo* tela = telaModalidade ? telaModalidade : F_Titulo_Pagar_Detalhe_Modalidade;
    // The row's layout comes from the bank join made when the query was opened, so a layout held
    // by the screen is preferred and the row's value is the fallback.
    c.leiautePagfor = F_Titulo_Pagar_Detalhe_Modalidade && !F_Titulo_Pagar_Detalhe_Modalidade->leiaute_pagfor.empty()
                          ? F_Titulo_Pagar_Detalhe_Modalidade->leiaute_pagfor
                          : texto(d, "LEIAUTE_PAGFOR");

    // Does not return: abort raises an exception, so the code after a call runs only for an
    // accepted row. What the rule changed before refusing is still written to the row, and the
    // focus moves before the exception leaves.
    auto recusa = [&](const Pagar::RecusaModalidade& r, const Pagar::LinhaModalidadeTitulo& l) {
        escreveLinha(d, l);
        ui::messageDlg(r.recusa.mensagem, tipoDe(r.recusa.tipo), ui::MsgDlgBtn::OK);
        ui::WinControl* foco = nullptr;
        if (tela && r.foco == Pagar::FocoModalidade::Valor) foco = tela->EditValorModalidade();
        if (tela && r.foco == Pagar::FocoModalidade::Descricao) foco = tela->EditDescricaoModalidade();
        if (foco && foco->canFocus()) foco->setFocus();
        core::abort();
    };

    Pagar::LinhaModalidadeTitulo l = leLinha(d);
    if (auto r = Pagar::VerificaBancoDaModalidade(l, c)) recusa(*r, l);
    // Must come before the screen call, which then finds the row with the first stage's changes in
    // it.
    escreveLinha(d, l);
    if (tela) tela->SetaValorCampoBoleto(true);

    // The query sees stored rows only. When a stored 400 is being changed to 500, VALOR_TOTAL
    // still includes the 400; the rules get that earlier amount through valorAntigo.
    Q_Total_Modalidade->close();
    Q_Total_Modalidade->paramByName("SEQUENCIAL_TITULO_PAGAR").setAsFloat(numero(t, "SEQUENCIAL_TITULO_PAGAR"));
    Q_Total_Modalidade->open();
    c.totais = {numero(*Q_Total_Modalidade, "VALOR_TOTAL"), numero(*Q_Total_Modalidade, "VALOR_MODALIDADE_BAIXADA")};
    // Read again because the screen call may have changed the row; the earlier copy would put old
    // values back when written at the end.
    l = leLinha(d);
    if (auto r = Pagar::VerificaLinhaModalidade(l, c)) recusa(*r, l);
    escreveLinha(d, l);
}

// Saves a title under edit first, so the new row refers to a stored title and the balance it
// starts from is current. If that save is refused, the Abort ends the click before the modality
// screen opens.
void TF_Titulo_Pagar_Detalhe::SpeedButton1Click(ui::Component*) {
    if (SpeedButton1->enabled()) {
        db::DataSet& t = Linha();
        if (t.isEditing()) {
            Grava();
            if (!t.isEditing()) t.edit();
        }
        db::Query* q = Q_Titulo_Modalidade;
        TelaModalidade()->NovoRegistro(q);
        // The title is put back in edit mode after the modality screen, as it may have left that
        // state meanwhile.
        if (!t.isEditing()) t.edit();
    }
    // Runs even when the button is disabled, so a direct call still refreshes the tab.
    ReabreModalidades();
}

void TF_Titulo_Pagar_Detalhe::SpeedButton2Click(ui::Component*) {
    db::DataSet& t = Linha();
    // Only a title not yet stored has to be saved before its rows are changed; one in ordinary
    // edit keeps its pending changes at this point, unlike in the add handler.
    if (t.state() == db::DataSetState::Insert) {
        Grava();
        if (!t.isEditing()) t.edit();
    }
    // With no row to modify the screen is not opened, and the click just refreshes the tab.
    if (Q_Titulo_Modalidade->active() && !Q_Titulo_Modalidade->isEmpty()) {
        db::Query* q = Q_Titulo_Modalidade;
        TelaModalidade()->AlteraRegistro(q);
    }
    ReabreModalidades();
}

// Deletes the current row through the modality screen. The state is tested here too, since the
// handler can be called without passing through the button.
void TF_Titulo_Pagar_Detalhe::SpeedButton3Click(ui::Component*) {
    if (!SpeedButton3->enabled() || !Q_Titulo_Modalidade->active() || Q_Titulo_Modalidade->isEmpty()) return;
    db::Query* q = Q_Titulo_Modalidade;
    TelaModalidade()->ExcluiRegistro(q);
    // The parameters keep the title's key from the last AbreModalidades, so they are not set
    // again. This open runs AfterOpen, which returns the deleted amount to the portfolio value;
    // the totals are reloaded after it.
    Q_Titulo_Modalidade->close();
    Q_Titulo_Modalidade->open();
    Q_Total_Modalidade->close();
    Q_Total_Modalidade->open();
}
