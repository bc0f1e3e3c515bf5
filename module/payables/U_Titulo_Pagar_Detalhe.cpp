/*
 * Builds and runs the detail screen of one payable title, editing the current row of the list's
 * Q_TituloPagar directly rather than a copy. The constructor lays out the controls in code, and
 * FormShow then loads the tabs for the row and applies the enabling rules. Those rules flow one
 * way: EntradaDasRegras collects facts from the row, the configuration and the database,
 * Pagar::RegrasHabilitacao decides, and AplicaRegras sets the controls. Unlinking invoices is a
 * two-step affair: RG_OrigemClick records the user's consent in desvincula_, and AoGravar carries
 * it out during the save. AtivaOuDesativa separates an editable title from a read-only one and
 * guards the saving and closing paths.
 */
#include "U_Titulo_Pagar_Detalhe.h"

#include "C_Filter.h"
#include "CamposTitulo.h"
#include "Construcao.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "db/field.h"
#include "framework/ConsultaModulo.h"
#include "payables/Titulo.h"
#include "report/dataset_source.h"
#include "report/model.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/graphics.h"

TF_Titulo_Pagar_Detalhe* F_Titulo_Pagar_Detalhe = nullptr;

namespace {

// The invoices the title settles: the invoice it names (when the invoice has
// no due-date rows and no livestock settlement pays the title), the invoices
// whose due-date rows point to it, and the invoices of the livestock
// settlements that the title pays.
const char* const SQL_NotaEntrada = R"SQL(SELECT N.SEQUENCIAL_NOTA_ENTRADA, N.NOTA_ENTRADA, N.ESPECIE, N.SERIE,
       N.DATA_ENTRADA, N.DATA_EMISSAO,
       C.SEQUENCIAL_CATEGORIA_ENTRADA || ' - ' || C.DESCRICAO AS DESC_CATEGORIA,
       N.VALOR_TOTAL, N.VALOR_TOTAL AS VALOR_PAGO,
       CASE WHEN T.ORIGEM = 'A' AND NOT EXISTS (SELECT 1 FROM VELTA_MAT.VENCIMENTOS_NOTA VT
                                                 WHERE VT.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)
            THEN T.VALOR ELSE 0 END AS ADIANTAMENTO,
       SUBSTR(VELTA_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA(N.SEQUENCIAL_NOTA_ENTRADA), 1, 250) AS ORDEM_COMPRA
  FROM VELTA_FIN.TITULO_PAGAR T
  JOIN VELTA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA
  LEFT JOIN VELTA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA
 WHERE T.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR
   AND NOT EXISTS (SELECT 1 FROM VELTA_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)
   AND NOT EXISTS (SELECT 1 FROM VELTA_PEC.ACERTO_FORMA_PAGAMENTO F WHERE F.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)
UNION ALL
SELECT N.SEQUENCIAL_NOTA_ENTRADA, N.NOTA_ENTRADA, N.ESPECIE, N.SERIE, N.DATA_ENTRADA, N.DATA_EMISSAO,
       C.SEQUENCIAL_CATEGORIA_ENTRADA || ' - ' || C.DESCRICAO, N.VALOR_TOTAL, V.VALOR_PAGO,
       (SELECT COALESCE(SUM(VA.VALOR_PAGO), 0) FROM VELTA_MAT.VENCIMENTOS_NOTA VA
          JOIN VELTA_FIN.TITULO_PAGAR A ON A.SEQUENCIAL_TITULO_PAGAR = VA.SEQUENCIAL_TITULO_PAGAR
         WHERE VA.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND A.ORIGEM = 'A'),
       SUBSTR(VELTA_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA(N.SEQUENCIAL_NOTA_ENTRADA), 1, 250)
  FROM VELTA_MAT.VENCIMENTOS_NOTA V
  JOIN VELTA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = V.SEQUENCIAL_TITULO_PAGAR
  JOIN VELTA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = V.SEQUENCIAL_NOTA_ENTRADA
  LEFT JOIN VELTA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA
 WHERE V.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR
   AND NOT EXISTS (SELECT 1 FROM VELTA_PEC.ACERTO_FORMA_PAGAMENTO F WHERE F.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)
UNION ALL
SELECT N.SEQUENCIAL_NOTA_ENTRADA, N.NOTA_ENTRADA, N.ESPECIE, N.SERIE, N.DATA_ENTRADA, N.DATA_EMISSAO,
       C.SEQUENCIAL_CATEGORIA_ENTRADA || ' - ' || C.DESCRICAO, N.VALOR_TOTAL, N.VALOR_TOTAL,
       (SELECT COALESCE(SUM(AA.VALOR_ADIANTAMENTO), 0) FROM VELTA_PEC.ACERTO_NOTA_FISCAL AA
         WHERE AA.ID_ACERTO = A.ID_ACERTO),
       A.ID_ORDEM_COMPRA_GADO || ' - ' || TO_CHAR(A.DATA_ACERTO, 'DD/MM/YYYY')
  FROM VELTA_PEC.ACERTO_FORMA_PAGAMENTO F
  JOIN VELTA_PEC.ACERTO A ON A.ID_ACERTO = F.ID_ACERTO
  JOIN VELTA_PEC.ACERTO_NOTA_FISCAL AN ON AN.ID_ACERTO = A.ID_ACERTO
  JOIN VELTA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = AN.SEQUENCIAL_NOTA_ENTRADA
  LEFT JOIN VELTA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA
 WHERE F.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR)SQL";

// The parameters of these statements are numbered because executa and valorDe bind their values by
// position, the first value to :1, the second to :2.
const char* const SQL_DesvinculaNota =
    "UPDATE VELTA_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = NULL WHERE SEQUENCIAL_TITULO_PAGAR = :1";
const char* const SQL_ExcluiVencimentosNota = "DELETE FROM VELTA_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_TITULO_PAGAR = :1";
// Gives a row only when the kind exists and is linked to the user, so an unknown code and a
// forbidden one look the same to DBEdit15Exit.
const char* const SQL_EspeciePermitida = R"SQL(SELECT E.DESCRICAO FROM VELTA_FIN.ESPECIE_TITULO E
 WHERE E.CODIGO_ESPECIE = :1
   AND EXISTS (SELECT 1 FROM VELTA_FIN.ESPECIE_TITULO_USUARIO U
                WHERE U.SEQUENCIAL_ESPECIE_TITULO = E.SEQUENCIAL_ESPECIE_TITULO AND U.USUARIO = :2))SQL";

using campos_titulo::numero;
using campos_titulo::texto;
using campos_titulo::data;
// A setting without a value reads as 0, so callers that compare with 1 treat it as switched off.
int configuracao(const char* coluna) {
    const core::Variant v = Funcoes::LeConfiguracao(coluna);
    return v.isNull() ? 0 : v.toInt();
}
std::string configuracaoTexto(const char* coluna) {
    const core::Variant v = Funcoes::LeConfiguracao(coluna);
    return v.isNull() ? std::string() : v.toString();
}

// Runs a statement that returns no rows on the module's connection. Value i is bound to the
// parameter named i + 1, so {chave} fills :1, and a number used twice in the text is still bound
// once.
void executa(const std::string& sql, const std::vector<core::Variant>& valores) {
    db::Query q("Q_Executa");
    framework::NaConexaoModulo(q);
    q.setSql(sql);
    for (std::size_t i = 0; i < valores.size(); ++i) q.paramByName(std::to_string(i + 1)).setValue(valores[i]);
    q.execSQL();
}
// Returns the first column of the first row. No row and a null column both come back as a null
// Variant, so callers test isNull before converting and cannot tell the two cases apart.
core::Variant valorDe(const std::string& sql, const std::vector<core::Variant>& valores) {
    db::Query q("Q_Valor");
    framework::NaConexaoModulo(q);
    q.setSql(sql);
    for (std::size_t i = 0; i < valores.size(); ++i) q.paramByName(std::to_string(i + 1)).setValue(valores[i]);
    q.open();
    return q.isEmpty() ? core::Variant() : q.field(0).value();
}

// Greys the background together with the enabled state, so a locked edit also looks locked. Use it
// instead of a bare setEnabled where the colour has to follow.
void cor(ui::WinControl* c, bool habilitado) {
    c->setEnabled(habilitado);
    c->setColor(habilitado ? ui::clWindow : ui::clBtnFace);
}

} // namespace

TF_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe(ui::Component* AOwner, TF_Titulo_Pagar* lista)
    : TF_DetailGrid2(AOwner), lista_(lista) {
    filtro::NomeUnico(*this, "F_Titulo_Pagar_Detalhe");
    setCaption("Título Pagar Detalhe");
    setClientWidth(940);
    setClientHeight(560);
    setBorderStyle(ui::BorderStyle::Single);
    // Without a list the controls are built with no data source. The methods that reach the row
    // through Linha need a list, so such a screen can be constructed but not shown.
    db::DataSource* f = lista ? lista->DS_TituloPagar : nullptr;

    b_parcela = construcao::BotaoComDica(this, ToolBar1, "b_parcela", "G&erar Parcelas", "Gera as parcelas do Título");
    b_parcela->OnClick = [this](ui::Component* s) { b_parcelaClick(s); };

    using construcao::CampoLigado;
    using construcao::Rotulo;
    using construcao::TextoLigado;
    // Puts a "..." button beside an edit and lets key 114 in the edit press it. The button starts
    // 2 pixels after the edit: an edit at left 96 and 60 wide gets its button from 158 to 180.
    auto busca = [this](ui::WinControl* pai, const char* nome, ui::data::DBEdit* e) {
        auto* b = construcao::Botao(this, pai, nome, "...");
        b->setBounds(e->left() + e->width() + 2, e->top(), 22, 21);
        e->OnKeyDown = [b](ui::Component*, ui::Key& k, ui::ShiftState) {
            // The key is consumed by setting it to 0 before the click. With the button disabled
            // the key passes on untouched, so disabling a search button also closes its keyboard
            // route.
            if (k == 114 && b->enabled()) {
                k = 0;
                b->click();
            }
        };
        return b;
    };
    PanelCabecalho = construcao::Cria<ui::Panel>(this, this, "PanelCabecalho");
    PanelCabecalho->setAlign(ui::Align::Top);
    PanelCabecalho->setHeight(176);
    PanelCabecalho->setCaption("");
    PanelCabecalho->setBevelOuter(ui::BevelCut::None);
    Rotulo(this, PanelCabecalho, "Label_Chave", "Chave", 8, 4, 80);
    DBTextChave = TextoLigado(this, PanelCabecalho, "DBTextChave", f, "SEQUENCIAL_TITULO_PAGAR", 8, 21, 80, 16);
    DBEdit20 = CampoLigado(this, PanelCabecalho, "DBEdit20", "Empresa", f, "CODIGO_EMPRESA", 96, 4, 60, 84);
    b_Empresa = busca(PanelCabecalho, "b_Empresa", DBEdit20);
    // The names take the room a company's or supplier's whole name needs.
    TextoLigado(this, PanelCabecalho, "DBTextEmpresa", f, "RAZAO_SOCIAL_EMPRESA", 184, 23, 420, 16);
    DBEdit15 = CampoLigado(this, PanelCabecalho, "DBEdit15", "Espécie", f, "CODIGO_ESPECIE", 612, 4, 50, 74);
    B_Especie = busca(PanelCabecalho, "B_Especie", DBEdit15);
    TextoLigado(this, PanelCabecalho, "DBTextEspecie", f, "DESCRICAO_ESPECIE_TITULO", 690, 23, 110, 16);
    DBEdit1 = CampoLigado(this, PanelCabecalho, "DBEdit1", "Número", f, "NUMERO_TITULO", 808, 4, 124, 124);
    DBEdit2 = CampoLigado(this, PanelCabecalho, "DBEdit2", "Fornecedor", f, "CODIGO_FORNECEDOR", 8, 44, 70, 94);
    b_Fornecedor = busca(PanelCabecalho, "b_Fornecedor", DBEdit2);
    TextoLigado(this, PanelCabecalho, "DBTextFornecedor", f, "RAZAO_SOCIAL_FORNECEDOR", 104, 63, 380, 16);
    Rotulo(this, PanelCabecalho, "Label_CNPJ", "CNPJ", 492, 44, 128);
    TextoLigado(this, PanelCabecalho, "DBTextCNPJ", f, "CGC_FORNECEDOR", 492, 63, 128, 16);
    DBEdit13 = CampoLigado(this, PanelCabecalho, "DBEdit13", "Local", f, "CODIGO_EMPRESA_LOCAL", 8, 84, 60, 84);
    B_Local = busca(PanelCabecalho, "B_Local", DBEdit13);
    TextoLigado(this, PanelCabecalho, "DBTextLocal", f, "RAZAO_SOCIAL_LOCAL", 96, 103, 420, 16);
    LabelEmissaoLocal = Rotulo(this, PanelCabecalho, "LabelEmissaoLocal", "Emissão", 524, 104, 60);
    // The caption is a separate label, and the edit below gets an empty one, because
    // RG_OrigemChange has to show and hide the label together with the edit and its button.
    LabelContrato = Rotulo(this, PanelCabecalho, "LabelContrato", "Contrato", 8, 124, 80);
    DBEdit18 = CampoLigado(this, PanelCabecalho, "DBEdit18", "", f, "ID_CONTRATO", 8, 124, 80);
    b_Contrato = busca(PanelCabecalho, "b_Contrato", DBEdit18);
    LabelDocumento = Rotulo(this, PanelCabecalho, "LabelDocumento", "Documento", 130, 124, 90);
    dbdtDocumento = CampoLigado(this, PanelCabecalho, "dbdtDocumento", "", f, "DOCUMENTO", 130, 124, 120);
    b_Matricula = busca(PanelCabecalho, "b_Matricula", dbdtDocumento);

    RG_Origem = construcao::Cria<ui::data::DBRadioGroup>(this, PanelCabecalho, "RG_Origem", "Origem");
    RG_Origem->setBounds(652, 44, 280, 128);
    RG_Origem->setColumns(2);
    const bool academico = configuracao("utiliza_academico") == 1;
    // Captions and stored values are two parallel lists, joined by button index. Both are built
    // from the same academic flag, so they keep the same length and order; a new origin has to be
    // added to both at the same place.
    for (const auto& l : Pagar::LegendasOrigem(academico)) RG_Origem->items().add(l);
    for (char o : Pagar::OrigensTitulo(academico)) RG_Origem->values().add(std::string(1, o));
    RG_Origem->setDataSource(f);
    RG_Origem->setDataField("ORIGEM");
    // This is just the starting state of the button; HabilitaOrigens and AplicaRegras set it again
    // from the rules.
    RG_Origem->setButtonEnabled(2, false);
    RG_Origem->OnEnter = [this](ui::Component* s) { RG_OrigemEnter(s); };
    RG_Origem->OnClick = [this](ui::Component* s) { RG_OrigemClick(s); };
    // Runs once ORIGEM holds the new choice (a click runs before the group writes it).
    RG_Origem->OnChange = [this](ui::Component* s) { RG_OrigemChange(s); };

    PageControl1 = construcao::Cria<ui::PageControl>(this, this, "PageControl1");
    PageControl1->setAlign(ui::Align::Client);
    using Tela = TF_Titulo_Pagar_Detalhe;
    struct Pagina {
        ui::TabSheet* Tela::*membro;
        const char* nome;
        const char* titulo;
    };
    // Each entry names the member that receives the created sheet, so one loop both builds the
    // pages and fills the TS_ fields. The order of the entries is the order of creation, and the
    // code further down relies on the sheets already existing.
    static const Pagina paginas[] = {
        {&Tela::TS_Documento, "TS_Documento", "Documento"},
        {&Tela::TS_Distribuicao, "TS_Distribuicao", "Distribuição Financeira"},
        {&Tela::TS_Favorecido, "TS_Favorecido", "Favorecido"},
        {&Tela::TS_Modalidade, "TS_Modalidade", "Modalidade Pagamento"},
        {&Tela::TS_HistoricoPagamento, "TS_HistoricoPagamento", "Histórico Pagamento"},
        {&Tela::TS_Ocorrencias, "TS_Ocorrencias", "Ocorrências"},
        {&Tela::TS_Anexos, "TS_Anexos", "Anexos"},
        {&Tela::TS_NotaEntrada, "TS_NotaEntrada", "Nota Entrada"},
        {&Tela::TS_CancelamentoPagFor, "TS_CancelamentoPagFor", "Histórico Cancelamento PagFor"},
        {&Tela::TS_Conversao, "TS_Conversao", "Conversão"},
        {&Tela::TS_Adiantamentos, "TS_Adiantamentos", "Títulos de Adiantamento"},
        {&Tela::TS_CancelamentoBaixa, "TS_CancelamentoBaixa", "Hist. Cancelamento Baixa"},
    };
    for (const Pagina& p : paginas) this->*p.membro = construcao::Pagina(this, PageControl1, p.nome, p.titulo);
    PageControl1->OnChange = [this](ui::Component* s) { PageControl1Change(s); };

    ui::WinControl* d = TS_Documento;
    // The label is kept in a member because FormShow changes its caption to "Movimento" under
    // METODO_C.
    LabelEmissao = Rotulo(this, d, "LabelEmissao", "Emissão", 8, 6, 90);
    DBDateEdit1 = CampoLigado(this, d, "DBDateEdit1", "", f, "DATA_EMISSAO", 8, 6, 90);
    DBDateEdit2 =
        CampoLigado(this, d, "DBDateEdit2", "Vencimento Original", f, "DATA_VENCIMENTO_ORIGINAL", 106, 6, 110, 134);
    DBDateEdit3 = CampoLigado(this, d, "DBDateEdit3", "Vencimento", f, "DATA_VENCIMENTO", 230, 6, 90, 114);
    DBEdit7 = CampoLigado(this, d, "DBEdit7", "Valor", f, "VALOR", 330, 6, 100, 124);
    DBEdit4 = CampoLigado(this, d, "DBEdit4", "Moeda", f, "CODIGO_INDICE", 440, 6, 40, 64);
    b_indice = busca(d, "b_indice", DBEdit4);
    TextoLigado(this, d, "DBTextIndice", f, "DESCRICAO_INDICE", 508, 25, 120, 16);
    Rotulo(this, d, "Label_ValorAtualizado", "Valor Atualizado", 640, 6, 120);
    DBTextValorAtualizado = TextoLigado(this, d, "DBTextValorAtualizado", f, "VALOR_ATUALIZADO", 640, 25, 120, 16);

    DBEdit8 = CampoLigado(this, d, "DBEdit8", "Multa", f, "MULTA", 8, 50, 80, 104);
    dbMultaPerc = CampoLigado(this, d, "dbMultaPerc", "%", f, "JUROS_MULTA", 94, 50, 50, 74);
    DBEdit9 = CampoLigado(this, d, "DBEdit9", "Mora Diária", f, "MORA_DIARIA", 152, 50, 80, 104);
    dbMoraPerc = CampoLigado(this, d, "dbMoraPerc", "%", f, "JUROS_MORA", 238, 50, 50, 74);
    DBEdit12 = CampoLigado(this, d, "DBEdit12", "Valor Juros", f, "VALOR_JUROS", 296, 50, 80, 104);
    DBEdit14 = CampoLigado(this, d, "DBEdit14", "Despesas", f, "DESPESAS", 384, 50, 80, 104);
    Rotulo(this, d, "Label_Abatimento", "Abatimento", 472, 50, 80);
    TextoLigado(this, d, "DBTextAbatimento", f, "ABATIMENTO", 472, 69, 80, 16);
    dbEdtTaxaBoleto = CampoLigado(this, d, "dbEdtTaxaBoleto", "Taxa de Boleto", f, "TAXA_BOLETO", 560, 50, 90, 114);
    Rotulo(this, d, "Label_Liquido", "Valor Líquido", 660, 50, 100);
    DBTextLiquido = TextoLigado(this, d, "DBTextLiquido", f, "VALOR_LIQUIDO", 660, 69, 100, 16);

    DBEdit11 = CampoLigado(this, d, "DBEdit11", "Nº Título Banco", f, "NUMERO_TITULO_BANCO", 8, 94, 140, 164);
    DBEdit10 = CampoLigado(this, d, "DBEdit10", "Banco Portador", f, "CODIGO_BANCO", 156, 94, 50, 74);
    b_Banco = busca(d, "b_Banco", DBEdit10);
    TextoLigado(this, d, "DBTextBanco", f, "NOME_BANCO", 234, 113, 170, 16);
    DBEditDesconto = CampoLigado(this, d, "DBEditDesconto", "Desconto", f, "DESCONTO", 412, 94, 80, 104);
    DBComboBox1 = construcao::Cria<ui::data::DBComboBox>(this, d, "DBComboBox1");
    DBComboBox1->setBounds(496, 110, 44, 21);
    DBComboBox1->items().add("%");
    DBComboBox1->items().add("$");
    DBComboBox1->setDataSource(f);
    DBComboBox1->setDataField("DESC_TIPO_DESCONTO");
    DBDateEdit4 = CampoLigado(this, d, "DBDateEdit4", "Até", f, "DATA_DESCONTO", 546, 94, 90, 114);
    DBEdit16 = CampoLigado(this, d, "DBEdit16", "Desconto Diário", f, "DESCONTO_DIARIO", 644, 94, 80, 104);
    Rotulo(this, d, "Label_AteVencimento", "Até Vencimento", 644, 136, 110);

    auto* usuarios = construcao::Cria<ui::GroupBox>(this, d, "GB_Usuarios", "Usuários");
    usuarios->setBounds(8, 156, 370, 110);
    // The four rows start at 18 and step by 22, so they sit at 18, 40, 62 and 84 inside the box of
    // height 110. A fifth row would start at 106 and need a taller box.
    int y = 18;
    for (auto [titulo, usuario, quando] :
         {std::tuple{"Criação", "USUARIO_CRIACAO", "DATA_CRIACAO"}, std::tuple{"Visto", "USUARIO_VISTO", "DATA_VISTO"},
          std::tuple{"Aprovação", "USUARIO_APROVACAO", "DATA_APROVACAO"},
          std::tuple{"Redirecionamento", "USUARIO_REDIRECIONAMENTO", "DATA_HORA_REDIRECIONAMENTO"}}) {
        // Component names are derived from the column names, for example Label_USUARIO_VISTO and
        // DBText_DATA_VISTO, so a column may appear just once in this list.
        Rotulo(this, usuarios, std::string("Label_") + usuario, titulo, 8, y, 110);
        TextoLigado(this, usuarios, std::string("DBText_") + usuario, f, usuario, 120, y, 110, 16);
        TextoLigado(this, usuarios, std::string("DBText_") + quando, f, quando, 236, y, 126, 16);
        y += 22;
    }
    auto* obs = construcao::Cria<ui::PageControl>(this, d, "PageControlObservacao");
    obs->setBounds(386, 156, 546, 120);
    // The notes, each filling its page.
    struct Nota {
        ui::data::DBMemo* Tela::*membro;
        const char* pagina;
        const char* titulo;
        const char* nome;
        const char* campo;
        int tamanho;
    };
    // The last number limits how many characters the memo accepts: 1024 for the general note and
    // 40 for the electronic payment note. It has to stay within what the column can hold.
    static const Nota notas[] = {
        {&Tela::edmObservacao, "TS_Observacao", "Observação", "edmObservacao", "OBSERVACAO", 1024},
        {&Tela::edmObservacaoPagEletronico, "TS_ObservacaoPagFor", "Observação Pagamento Eletrônico",
         "edmObservacaoPagEletronico", "OBSERVACAO_PAGFOR", 40},
    };
    for (const Nota& n : notas) {
        ui::TabSheet* t = construcao::Pagina(this, obs, n.pagina, n.titulo);
        // The zero bounds do not matter, because the client alignment on the next line stretches
        // the memo over its page.
        ui::data::DBMemo* m = construcao::MemoLigado(this, t, n.nome, f, n.campo, 0, 0, 0, 0);
        m->setAlign(ui::Align::Client);
        m->setMaxLength(n.tamanho);
        this->*n.membro = m;
    }
    obs->setActivePageIndex(0);

    pnlFechamentoCambio = construcao::Cria<ui::Panel>(this, d, "pnlFechamentoCambio");
    pnlFechamentoCambio->setBounds(8, 268, 370, 42);
    pnlFechamentoCambio->setCaption("");
    pnlFechamentoCambio->setBevelOuter(ui::BevelCut::None);
    Rotulo(this, pnlFechamentoCambio, "Label_FechamentoCambio", "Fechamento Câmbio", 0, 22, 110);
    DBEditDataFechamento = CampoLigado(this, pnlFechamentoCambio, "DBEditDataFechamento", "Data", f,
                                       "DATA_FECHAMENTO_CAMBIO", 120, 0, 90, 114);
    DBEdit3 = CampoLigado(this, pnlFechamentoCambio, "DBEdit3", "Taxa", f, "VALOR_FECHAMENTO_CAMBIO", 220, 0, 90, 114);
    LabelCotacaoDia = Rotulo(this, d, "LabelCotacaoDia", "Cotação Dia", 386, 286, 80);
    DBTextCotacaoDia = TextoLigado(this, d, "DBTextCotacaoDia", f, "COTACAO_DIA", 470, 286, 200, 16);

    // This query and its data source are held by plain pointers and freed in the destructor.
    Q_NotaEntrada = new db::Query("Q_NotaEntrada");
    framework::NaConexaoModulo(*Q_NotaEntrada);
    Q_NotaEntrada->setSql(SQL_NotaEntrada);
    DS_NotaEntrada = new db::DataSource("DS_NotaEntrada", Q_NotaEntrada);
    // The money format is applied after each opening, when the fields exist; a column missing from
    // the result is skipped.
    Q_NotaEntrada->afterOpen = [](db::DataSet& q) {
        for (const char* c : {"VALOR_TOTAL", "VALOR_PAGO", "ADIANTAMENTO"})
            if (db::Field* f = q.findField(c)) f->setDisplayFormat(",0.00");
    };
    GridNotaEntrada = construcao::Cria<ui::data::DBGrid>(this, TS_NotaEntrada, "GridNotaEntrada");
    GridNotaEntrada->setAlign(ui::Align::Client);
    GridNotaEntrada->setDataSource(DS_NotaEntrada);
    for (auto [campo, titulo, largura] :
         {std::tuple{"NOTA_ENTRADA", "Nota Entrada", 80}, std::tuple{"ESPECIE", "Espécie", 55},
          std::tuple{"SERIE", "Série", 40}, std::tuple{"DATA_ENTRADA", "Data Entrada", 80},
          std::tuple{"DATA_EMISSAO", "Data Emissão", 80}, std::tuple{"DESC_CATEGORIA", "Categoria", 150},
          std::tuple{"VALOR_TOTAL", "Valor Total", 85}, std::tuple{"VALOR_PAGO", "Valor Pago", 85},
          std::tuple{"ADIANTAMENTO", "Valor Adiantamento", 120}, std::tuple{"ORDEM_COMPRA", "Ordem Compra", 120}})
        GridNotaEntrada->addColumn(campo, titulo)->setWidth(largura);

    // Satellite tabs: their screens arrive with their own work.

    DBEdit1->OnExit = [this](ui::Component* s) { DBEdit1Exit(s); };
    DBEdit15->OnExit = [this](ui::Component* s) { DBEdit15Exit(s); };
    LigaCabecalho();
    MontaAbaHistorico();
    MontaAbaModalidade();
    MontaAbaCusto();
    // b_parcelaClick goes through this hook and tests it first, so with the hook empty the button
    // would still save the title but generate nothing.
    GeraParcelas = [this] { MostraGerarParcelas(); };
    MontaAbaOcorrencias();
    MontaAbaAnexos();
    MontaAbasVinculos();
    PageControl1->setActivePage(TS_Documento);
}

TF_Titulo_Pagar_Detalhe::~TF_Titulo_Pagar_Detalhe() {
    LiberaAbaCusto();
    LiberaParcelas();
    LiberaOcorrencias();
    LiberaAnexos();
    LiberaVinculos();
    LiberaAbas();
    // The data source goes before the query it points to, so it never refers to a deleted dataset.
    delete DS_NotaEntrada;
    delete Q_NotaEntrada;
    // The list keeps a plain pointer to this screen. It is cleared here, but only if it still
    // points to this object, so a screen installed later stays installed.
    if (lista_ && lista_->detalhe() == this) lista_->setDetalhe(nullptr);
    if (F_Titulo_Pagar_Detalhe == this) F_Titulo_Pagar_Detalhe = nullptr;
}

void TF_Titulo_Pagar_Detalhe::FormCreate(ui::Component* Sender) {
    TF_DetailGrid2::FormCreate(Sender);
    // Attaches the invoice unlinking to the commit of the base class, so it runs as part of the
    // save and not at the moment the user agrees to it.
    OnCommit = [this](int) { AoGravar(); };
}

// The row belongs to the list, so moving the list's cursor changes what this screen shows and
// edits. It dereferences lista_ without a test and therefore needs a list.
db::DataSet& TF_Titulo_Pagar_Detalhe::Linha() const { return *lista_->Q_TituloPagar; }

void TF_Titulo_Pagar_Detalhe::habilitaParcela(bool ativo) {
    // The caller's wish is remembered apart from the button, because AplicaRegras later enables
    // the button only when both this flag and the rule allow it.
    parcelaHabilitada_ = ativo;
    b_parcela->setEnabled(ativo);
}

void TF_Titulo_Pagar_Detalhe::NovoRegistro(db::Query* tabela) {
    // A consent to unlink left over from the previous title would otherwise delete the invoice
    // links of this one at its first save.
    desvincula_ = false;
    TF_DetailGrid2::NovoRegistro(tabela);
}
void TF_Titulo_Pagar_Detalhe::AlteraRegistro(db::Query* tabela) {
    desvincula_ = false;
    TF_DetailGrid2::AlteraRegistro(tabela);
}
void TF_Titulo_Pagar_Detalhe::ExcluiRegistro(db::Query* tabela) { TF_DetailGrid2::ExcluiRegistro(tabela); }
// A title shown read-only: its commands freeze when the screen activates, as
// for a user without the update right, and a value typed meanwhile leaves
// with the screen.
void TF_Titulo_Pagar_Detalhe::MostraSomenteLeitura() {
    desvincula_ = false;
    db::Query* tabela = lista_->Q_TituloPagar;
    MostraCongelado(tabela);
}
void TF_Titulo_Pagar_Detalhe::ReabreTotal(double chave) {
    Q_Total->close();
    Q_Total->paramByName("CHAVE").setAsFloat(chave);
    Q_Total->open();
}
bool TF_Titulo_Pagar_Detalhe::TemCusto() {
    // The rows are counted in the database, so cost rows that are still pending in a dataset do
    // not count.
    const auto n = valorDe("SELECT COUNT(*) FROM VELTA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                           {core::Variant(numero(Linha(), "SEQUENCIAL_TITULO_PAGAR"))});
    return !n.isNull() && n.toInt() > 0;
}
void TF_Titulo_Pagar_Detalhe::GeraCustoTituloPagar() {
    // Does nothing while no generator is installed, so callers need no test of their own.
    if (GeraCusto) GeraCusto();
}
void TF_Titulo_Pagar_Detalhe::BloqueiaEmpresa() {
    DBEdit20->setReadOnly(true);
    // Disabling the button also stops the search key of the edit, which works only while the
    // button is enabled.
    b_Empresa->setEnabled(false);
}
bool TF_Titulo_Pagar_Detalhe::AdiantamentoFornecedorDetalhe() { return false; }
void TF_Titulo_Pagar_Detalhe::HabilitaOrigens(const Pagar::OrigensHabilitadas& o) {
    RG_Origem->setEnabled(o.grupo);
    // The loop stops at the shorter of the group and eight entries, because the number of buttons
    // depends on the academic setting.
    for (int i = 0; i < RG_Origem->items().count() && i < 8; ++i)
        RG_Origem->setButtonEnabled(i, o.itens[static_cast<std::size_t>(i)]);
}

ui::WinControl* TF_Titulo_Pagar_Detalhe::EditDoCampo(const std::string& coluna) {
    // These edits take the focus when the list refuses a save over one of the two columns. Another
    // column gives nullptr, so the caller has to test the result.
    if (coluna == "DATA_DESCONTO") return DBDateEdit4;
    if (coluna == "CODIGO_ESPECIE") return DBEdit15;
    return nullptr;
}

void TF_Titulo_Pagar_Detalhe::desabilita_origem_avulso() {
    if (!lista_ || !lista_->visible()) return;
    const std::string o = texto(Linha(), "ORIGEM");
    if (o != "D" && o != "P") return;
    // For origins D and P the one choice left among the first seven buttons is number 3. A button
    // with index 7, if the group has one, keeps its state.
    for (int i = 0; i <= 6 && i < RG_Origem->items().count(); ++i) RG_Origem->setButtonEnabled(i, i == 3);
}

// Collects what the enabling rules need and changes nothing. It queries the database on each call,
// so it reflects stored payments and approvals as well as values still being typed in the row.
Pagar::EntradaHabilitacao TF_Titulo_Pagar_Detalhe::EntradaDasRegras() const {
    const db::DataSet& r = Linha();
    Pagar::EntradaHabilitacao e;
    const std::string o = texto(r, "ORIGEM");
    // A title without an origin is judged as M, the same default that FormShow writes into an
    // editable row.
    e.origem = o.empty() ? 'M' : o[0];
    e.situacaoAprovacao = texto(r, "SITUACAO_APROVACAO");
    e.tributacaoEntrada = numero(r, "SEQUENCIAL_TRIBUTACAO_ENTRADA") != 0;
    // A title counts as integrated only with both an integration date and a record number other
    // than 0; one of them alone is not enough.
    e.integrado = data(r, "DATA_INTEGRACAO").has_value() && numero(r, "NUMERO_RECNO_DATAFLEX") != 0;
    // States other than insert and edit are passed to the rules as browsing.
    e.estado = r.state() == db::DataSetState::Insert ? Pagar::EstadoLinha::Insercao
               : r.state() == db::DataSetState::Edit ? Pagar::EstadoLinha::Edicao
                                                     : Pagar::EstadoLinha::Navegacao;
    e.ativaOuDesativa = AtivaOuDesativa;
    e.listaVisivel = lista_->visible();
    e.tituloDaNota = lista_->titulo == 1;
    // A company without a parameters row may not change a title shown read-only, as the list counts it.
    e.alteraTituloPagar = 0;
    if (lista_->Q_BloqueiaAlteracaoTitulo && lista_->Q_BloqueiaAlteracaoTitulo->active() &&
        !lista_->Q_BloqueiaAlteracaoTitulo->isEmpty())
        e.alteraTituloPagar = static_cast<int>(numero(*lista_->Q_BloqueiaAlteracaoTitulo, "ALTERA_TITULO_PAGAR"));
    const double chave = numero(r, "SEQUENCIAL_TITULO_PAGAR");
    // Payments are counted in the table rather than taken from the history tab, so the answer does
    // not depend on that tab having been loaded.
    const auto baixas = valorDe("SELECT COUNT(*) FROM VELTA_FIN.PAGAMENTO_TITULO WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                                {core::Variant(chave)});
    e.temHistoricoPagamento = !baixas.isNull() && baixas.toInt() > 0;
    e.aprovacaoPagamento = configuracao("APROVACAO_PAGAMENTO");
    e.replicacaoDados = configuracao("utiliza_replicacao_dados") == 1;
    e.metodoC = configuracaoTexto("CALCULO_FATURAMENTO") == "METODO_C";
    e.utilizaAcademico = configuracao("utiliza_academico") == 1;
    e.alteraDistribuicaoAnterior = altera_distribuicao;
    // These facts are looked up only under METODO_C, which saves two queries otherwise. They come
    // from the stored title, because the row on the screen may already hold other values.
    if (e.metodoC) {
        e.recnoArmazenado = !valorDe("SELECT NUMERO_RECNO_DATAFLEX FROM VELTA_FIN.TITULO_PAGAR "
                                     "WHERE SEQUENCIAL_TITULO_PAGAR = :1", {core::Variant(chave)}).isNull();
        e.situacaoArmazenada = [&] {
            const auto v = valorDe("SELECT SITUACAO_APROVACAO FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                                   {core::Variant(chave)});
            return v.isNull() ? std::string() : v.toString();
        }();
        if (const auto venc = data(r, "DATA_VENCIMENTO_ORIGINAL"))
            e.diasAteVencimentoOriginal = static_cast<int>(*venc - core::Clock::today());
    }
    e.habilitarDataEmissao = lista_->habilitarDataEmissao(*lista_->Q_TituloPagar);
    e.travaLocalCobranca = TemLocalCobrancaPadrao();
    return e;
}

// Writes a decision of the rules to the controls. Each pass sets nearly all of them again, so a
// state set by hand elsewhere lasts only until the next pass and has to be reapplied after it.
void TF_Titulo_Pagar_Detalhe::AplicaRegras(const Pagar::EstadoControles& c) {
    RG_Origem->setEnabled(c.origem);
    // A lock held by this screen in origemTravada_ wins over the rules, which can add a
    // restriction but not lift that one.
    RG_Origem->setReadOnly(c.origemSomenteLeitura || origemTravada_);
    for (std::size_t i = 0; i < c.escolhas.size() && static_cast<int>(i) < RG_Origem->items().count(); ++i)
        RG_Origem->setButtonEnabled(static_cast<int>(i), c.escolhas[i]);
    cor(DBEdit20, c.empresa);
    DBEdit20->setReadOnly(c.empresaSomenteLeitura);
    b_Empresa->setEnabled(c.empresa);
    cor(DBEdit15, c.especie);
    B_Especie->setEnabled(c.especie);
    cor(DBEdit1, c.numero);
    cor(DBEdit2, c.fornecedor);
    b_Fornecedor->setEnabled(c.fornecedor);
    cor(DBEdit13, c.local);
    B_Local->setEnabled(c.local);
    DBEdit18->setEnabled(c.contrato);
    b_Contrato->setEnabled(c.contrato);
    dbdtDocumento->setEnabled(c.documento);
    b_Matricula->setEnabled(c.documento);
    cor(DBDateEdit1, c.dataEmissao);
    cor(DBDateEdit2, c.vencimentoOriginal);
    cor(DBDateEdit3, c.vencimento);
    cor(DBEdit4, c.indice);
    b_indice->setEnabled(c.indice);
    cor(DBEdit7, c.valor);
    // The charges share one rule. The bank title number and the boleto fee further down need their
    // own permission as well, so they stay disabled whenever the charges are.
    for (auto* e : {DBEdit8, dbMultaPerc, DBEdit9, dbMoraPerc, DBEdit12, DBEdit14, DBEdit16}) e->setEnabled(c.encargos);
    DBEdit10->setEnabled(c.encargos);
    b_Banco->setEnabled(c.encargos);
    DBEdit11->setEnabled(c.encargos && c.numeroTituloBanco);
    dbEdtTaxaBoleto->setEnabled(c.taxaBoleto && c.encargos);
    DBEditDesconto->setEnabled(c.desconto);
    DBComboBox1->setEnabled(c.desconto);
    DBComboBox1->setColor(c.desconto ? ui::clWindow : ui::clBtnFace);
    DBDateEdit4->setEnabled(c.desconto);
    // The notes become read-only instead of disabled, so a long text can still be scrolled and
    // copied.
    edmObservacao->setReadOnly(!c.observacao);
    edmObservacaoPagEletronico->setReadOnly(!c.observacaoPagFor);
    b_parcela->setEnabled(c.gerarParcelas && parcelaHabilitada_);
    // This can hide the button but not bring it back: once hidden, visible() is false and the
    // condition stays false until other code shows the button. The menu item on the next line
    // follows the rule both ways.
    B_Novo->setVisible(c.novo && B_Novo->visible());
    Novo1->setEnabled(c.novo);
    TS_NotaEntrada->setTabVisible(c.abaNotaEntrada);
    LabelEmissaoLocal->setVisible(c.rotuloEmissao);
    // The result is kept because EntradaDasRegras hands it to the next pass as the previous value,
    // so consecutive passes are linked through this field.
    altera_distribuicao = c.alteraDistribuicao;
    b_add_ocorrencia->setEnabled(c.ocorrencias);
    b_del_ocorrencia->setEnabled(c.ocorrencias);
    AplicaRegrasCusto(c);
}

// Runs the whole chain of facts, decision and controls. Call it after the row changes its state or
// origin, since the controls do not follow the row on their own.
void TF_Titulo_Pagar_Detalhe::AtivaDesativaControle() { AplicaRegras(Pagar::RegrasHabilitacao(EntradaDasRegras())); }

void TF_Titulo_Pagar_Detalhe::habilita_origem_previsao() { AtivaDesativaControle(); }

void TF_Titulo_Pagar_Detalhe::HabilitaDataEmissao() {
    // Rechecks the issue date alone, without the queries of a full pass.
    cor(DBDateEdit1, lista_->habilitarDataEmissao(*lista_->Q_TituloPagar));
}

void TF_Titulo_Pagar_Detalhe::ReabreNotas() {
    Q_NotaEntrada->close();
    // The key occurs in all three parts of the union under the same name, so setting it once
    // serves them all. The query has to be closed and reopened for the new key to take effect.
    Q_NotaEntrada->paramByName("SEQUENCIAL_TITULO_PAGAR").setValue(core::Variant(numero(Linha(), "SEQUENCIAL_TITULO_PAGAR")));
    Q_NotaEntrada->open();
    // The grid again shows what the database holds, so the note that its rows were already removed
    // no longer applies.
    notasRemovidas_ = false;
}

// The cancelled electronic payments, the conversion and the advances used show
// only when the title has them.
void TF_Titulo_Pagar_Detalhe::MostraAbasComRegistros() {
    const core::Variant chave(numero(Linha(), "SEQUENCIAL_TITULO_PAGAR"));
    auto tem = [&chave](const char* sql) {
        const core::Variant n = valorDe(sql, {chave});
        return !n.isNull() && n.toInt() > 0;
    };
    TS_CancelamentoPagFor->setTabVisible(
        tem("SELECT COUNT(*) FROM VELTA_FIN.HISTORICO_CANCELAMENTO_PAGFOR WHERE SEQUENCIAL_TITULO_PAGAR = :1"));
    // Both sides of a conversion lead here: the inner query finds the conversions where the title
    // is origin or destination, and the outer one counts their items.
    TS_Conversao->setTabVisible(tem("SELECT COUNT(*) FROM VELTA_FIN.ITEM_CONVERSAO_PAGAR D WHERE D.SEQUENCIAL_CONVERSAO IN "
                                    "(SELECT C.SEQUENCIAL_CONVERSAO FROM VELTA_FIN.ITEM_CONVERSAO_PAGAR C "
                                    "WHERE C.SEQUENCIAL_TITULO_ORIGEM = :1 OR C.SEQUENCIAL_TITULO_DESTINO = :1)"));
    TS_Adiantamentos->setTabVisible(
        tem("SELECT COUNT(*) FROM VELTA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO WHERE SEQUENCIAL_TITULO_PAGAR = :1"));
}

void TF_Titulo_Pagar_Detalhe::FormShow(ui::Component* Sender) {
    // The base class works on MainTable, so it has to be set before the base FormShow runs.
    // FirstTabField below is set early for the same reason.
    MainTable = lista_->Q_TituloPagar;
    // Both flags describe one showing of the screen. A leftover gerou_parcela would make FormClose
    // refresh the list for instalments of an earlier title.
    gerou_parcela = 0;
    gravacaoAutomaticaRecusada = false;
    db::DataSet& r = Linha();
    const bool adiantamento = texto(r, "ORIGEM") == "A";
    TS_NotaEntrada->setCaption(adiantamento ? "Compensação" : "Nota Entrada");
    if (configuracaoTexto("CALCULO_FATURAMENTO") == "METODO_C") LabelEmissao->setCaption("Movimento");
    // The focus starts on the origin group, or on the place edit when the group is disabled and
    // cannot take it.
    FirstTabField = RG_Origem->enabled() ? static_cast<ui::WinControl*>(RG_Origem) : DBEdit13;
    TF_DetailGrid2::FormShow(Sender);
    plano_contas_unificado = configuracao("plano_contas_unificado");
    PageControl1->setActivePage(TS_Documento);
    ReabreNotas();
    MostraAbasComRegistros();
    // The default is written only while the row is being edited; a title opened for viewing stays
    // unchanged.
    if (r.isEditing() && texto(r, "ORIGEM").empty()) r.fieldByName("ORIGEM").setAsString("M");
    // The cheque request is read from the table by key, so the warning follows the stored title
    // and not the columns of the list's query.
    const core::Variant pedidoCheque = valorDe(
        "SELECT PEDIDO_CHEQUE FROM VELTA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
        {core::Variant(numero(r, "SEQUENCIAL_TITULO_PAGAR"))});
    if (!pedidoCheque.isNull() && pedidoCheque.toInt() == 1)
        ui::messageDlg("ATENÇÃO: Já foi efetuado um pedido de cheque para este título !", ui::MsgDlgType::Information,
                       ui::MsgDlgBtn::OK);
    MostraCotacaoDia();
    BuscaLocalCobranca();
    AtivaDesativaControle();
    // The unified chart of accounts distributes by ledger account, also through a table.
    pTabelaRateio->setVisible(plano_contas_unificado == 1);
    DBGrid2->column(2)->setTitleCaption(plano_contas_unificado == 1 ? "Conta Contábil" : "Empenho");
    ExibeFechamentoCambio();
    // Called by hand so that the contract and document fields fit the row even when the user has
    // not touched the origin group.
    RG_OrigemChange(RG_Origem);
    // Titles of origin T cannot be followed by a new one from here. This block has to come after
    // AtivaDesativaControle, which could otherwise enable the menu item again.
    if (texto(r, "ORIGEM") == "T") {
        B_Novo->setVisible(false);
        B_Novo->setEnabled(false);
        Novo1->setVisible(false);
        Novo1->setEnabled(false);
    }
    Calcula_Valor_Liquido();
    AbreHistorico();
    AbreModalidades();
    AbreCustos();
    AbreOcorrencias();
    AbreHistoricoCancelamento();
    AbreAnexos();
    AbreVinculos();
}

void TF_Titulo_Pagar_Detalhe::Calcula_Valor_Liquido() {
    db::DataSet& r = Linha();
    // The results are written into fields of the row, which needs an insert or edit state, so a
    // title that is only viewed keeps the values it was loaded with.
    if (!r.isEditing()) return;
    Pagar::ValoresTitulo t;
    t.valor = numero(r, "VALOR");
    t.abatimento = numero(r, "ABATIMENTO");
    t.multa = numero(r, "MULTA");
    t.moraDiaria = numero(r, "MORA_DIARIA");
    t.valorJuros = numero(r, "VALOR_JUROS");
    t.desconto = numero(r, "DESCONTO");
    t.descTipoDesconto = texto(r, "DESC_TIPO_DESCONTO");
    t.dataDesconto = data(r, "DATA_DESCONTO");
    t.descontoDiario = numero(r, "DESCONTO_DIARIO");
    t.taxaBoleto = numero(r, "TAXA_BOLETO");
    t.dataVencimentoOriginal = data(r, "DATA_VENCIMENTO_ORIGINAL");
    t.dataBaixa = data(r, "DATA_BAIXA");
    // The fields are copied into a plain structure so that the calculation is free of the dataset.
    // The local clock supplies the day for the net value, while the updated value below uses the
    // database's own day.
    const double liquido = Pagar::CalculaValorLiquidoTitulo(t, core::Clock::today());
    // The updated value is the database's for the stored title; a title not
    // yet saved keeps the one its value exit gave it.
    const core::Variant atualizado =
        valorDe("SELECT VELTA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(:1, TRUNC(SYSDATE)) FROM DUAL",
                {core::Variant(numero(r, "SEQUENCIAL_TITULO_PAGAR"))});
    // Both target columns are optional: a dataset without them is left as it is.
    if (db::Field* f = r.findField("VALOR_ATUALIZADO"); f && !atualizado.isNull()) f->setValue(atualizado);
    if (db::Field* f = r.findField("VALOR_LIQUIDO")) f->setAsFloat(liquido);
}

void TF_Titulo_Pagar_Detalhe::FormClose(ui::Component* Sender, ui::CloseAction& Action) {
    // Read-only: nothing to save, so nothing is asked.
    if (!AtivaOuDesativa) {
        // Typing that reached the row of a read-only title is cancelled here. The base FormClose
        // is skipped, and Action keeps the value it came with.
        if (MainTable && MainTable->isEditing()) MainTable->cancel();
        desvincula_ = false;
        PageControl1->setActivePage(TS_Documento);
        return;
    }
    TF_DetailGrid2::FormClose(Sender, Action);
    // When the base class refuses to close, the consent to unlink stays in place, because the user
    // is still on the same title.
    if (Action == ui::CloseAction::None) return;
    if (AtivaOuDesativa) {
        // A distribution that does not add up keeps the screen open.
        try {
            // Verifica_Rateio reports a bad distribution through core::Abort, which is turned into
            // a refused close. Other exceptions are not caught here and go on to the caller.
            Verifica_Rateio();
        } catch (const core::Abort&) {
            Action = ui::CloseAction::None;
            return;
        }
        if (gerou_parcela) AtualizaListaAposParcelas();
    }
    // The minimum term is checked last, so a refusal here can come after the base class has
    // finished its own closing work and the list has been refreshed.
    if (AtivaOuDesativa && !VerificaPrazoMinimo()) {
        Action = ui::CloseAction::None;
        return;
    }
    desvincula_ = false;
    PageControl1->setActivePage(TS_Documento);
}

void TF_Titulo_Pagar_Detalhe::B_NovoClick(ui::Component* Sender) {
    // The current title is completed and checked before another one begins: the cost rows are
    // generated first, then Verifica_Rateio checks them, and its abort keeps the base handler from
    // starting a new title.
    GeraCustoTituloPagar();
    Verifica_Rateio();
    TF_DetailGrid2::B_NovoClick(Sender);
    // Cleared only after the base handler, so the consent is still there if that handler saves the
    // current title on the way.
    desvincula_ = false;
    if (Linha().isEditing()) AtivaDesativaControle();
}

void TF_Titulo_Pagar_Detalhe::Grava() {
    // A read-only title stops the whole action with a silent abort, whereas Gravar simply returns.
    // Callers that want to go on for such a title have to test AtivaOuDesativa first, as
    // b_parcelaClick does.
    if (!AtivaOuDesativa) core::abort();
    TF_DetailGrid2::Grava();
}

void TF_Titulo_Pagar_Detalhe::B_GravaClick(ui::Component* Sender) {
    // The net value is worked out again before saving, so the row carries the figures typed last
    // even if no exit event has recalculated them.
    Calcula_Valor_Liquido();
    TF_DetailGrid2::B_GravaClick(Sender);
}

// Runs inside the title's save: the invoices the user chose to unlink go
// with the title row, so a failed or cancelled save keeps them.
void TF_Titulo_Pagar_Detalhe::AoGravar() {
    if (!desvincula_) return;
    const core::Variant chave(numero(Linha(), "SEQUENCIAL_TITULO_PAGAR"));
    // A title can be tied to invoices in two ways, by the invoice it names and by due-date rows
    // that point to it, so both statements are needed to undo the links.
    executa(SQL_DesvinculaNota, {chave});
    executa(SQL_ExcluiVencimentosNota, {chave});
    // The consent is used up, so a second save does not repeat the deletion. notasRemovidas_ then
    // tells RG_OrigemClick that the rows still visible in the invoice grid are gone and need no
    // further question.
    desvincula_ = false;
    notasRemovidas_ = true;
}

void TF_Titulo_Pagar_Detalhe::Gravar() {
    // A title shown read-only is never written.
    if (!AtivaOuDesativa) return;
    db::Query& q = *lista_->Q_TituloPagar;
    try {
        // The order matters: post closes the edit, applyUpdates sends the pending change to the
        // database, and commitUpdates drops it from the cache only after it was accepted.
        if (q.isEditing()) q.post();
        q.applyUpdates();
        q.commitUpdates();
    } catch (...) {
        try {
            // After a failed save the row goes back into edit, so the user can correct it without
            // losing what was typed. An error while doing so is swallowed, because the original
            // one is more useful and is thrown again below.
            if (q.active() && !q.isEmpty() && !q.isEditing()) q.edit();
        } catch (...) {
        }
        throw;
    }
    // The screen works on a row in edit state, so editing resumes at once after a successful save.
    q.edit();
}

void TF_Titulo_Pagar_Detalhe::RecarregaTitulo() {
    db::Query& q = *lista_->Q_TituloPagar;
    // Pending typing is dropped before the refresh, so the values the database changed are what
    // the screen shows.
    if (q.isEditing()) q.cancel();
    q.refresh();
    // The title the database changed keeps its identity, dates and value.
    AbreCustos();
    RG_Origem->setEnabled(false);
    // These locks are set directly, without a pass of the rules. A later call of
    // AtivaDesativaControle would decide them afresh.
    for (ui::WinControl* c : {DBEdit20, DBEdit15, DBEdit1, DBDateEdit2, DBDateEdit3, DBEdit4, DBEdit7, DBEdit2}) cor(c, false);
    for (ui::SpeedButton* b : {b_Empresa, B_Especie, b_indice, b_Fornecedor}) b->setEnabled(false);
    const std::string o = texto(Linha(), "ORIGEM");
    // Titles of origin M, T or A show the invoice tab and the issue label; the other origins hide
    // both.
    const bool comNota = o == "M" || o == "T" || o == "A";
    LabelEmissaoLocal->setVisible(comNota);
    TS_NotaEntrada->setTabVisible(comNota);
}

void TF_Titulo_Pagar_Detalhe::b_parcelaClick(ui::Component*) {
    db::DataSet& r = Linha();
    if (texto(r, "VALOR").empty()) {
        ui::messageDlg("Valor deve ser digitado !", ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        if (DBEdit4->canFocus()) DBEdit4->setFocus();
        return;
    }
    // The cost rows are generated before the save below, so the title is stored with its
    // distribution before instalments are made from it.
    GeraCustoTituloPagar();
    // Saves only a title that is editable, not yet settled and being edited. The first test also
    // avoids the abort that Grava raises for a read-only title, which would end the whole click.
    if (AtivaOuDesativa && !data(r, "DATA_BAIXA") && r.isEditing()) Grava();
    if (GeraParcelas) {
        GeraParcelas();
        // Tells FormClose to refresh the list, since the instalments are titles the list has not
        // read yet.
        gerou_parcela = 1;
    }
}

void TF_Titulo_Pagar_Detalhe::DBEdit1Exit(ui::Component*) {
    db::DataSet& r = Linha();
    if (!r.isEditing()) return;
    const std::string atual = DBEdit1->text();
    const std::string normal = Pagar::NormalizaNumeroTitulo(atual);
    // Written only when the normalised number differs, so merely leaving the edit does not mark
    // the row as changed.
    if (texto(r, "NUMERO_TITULO") != normal) r.fieldByName("NUMERO_TITULO").setAsString(normal);
}

void TF_Titulo_Pagar_Detalhe::DBEdit15Exit(ui::Component*) {
    db::DataSet& r = Linha();
    if (!r.isEditing()) return;
    const std::string codigo = DBEdit15->text();
    core::Variant d;
    // The lookup is skipped for an empty code, which leaves d null, so leaving the edit empty is
    // refused with the same message as a kind the user may not use.
    if (!codigo.empty()) d = valorDe(SQL_EspeciePermitida, {core::Variant(codigo), core::Variant(Funcoes::UsuarioAtual())});
    if (d.isNull()) {
        ui::messageDlg("Espécie de título não permitida para o usuário! Por favor, verifique!",
                       ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
        DBEdit15->setText("");
        // Code and description are cleared together, so the row does not keep the name of a
        // refused kind.
        r.fieldByName("CODIGO_ESPECIE").clear();
        if (db::Field* f = r.findField("DESCRICAO_ESPECIE_TITULO")) f->clear();
        core::abort();
    }
    // The description comes from a joined table, so it is filled in by hand to match the new code
    // until the row is read again.
    if (db::Field* f = r.findField("DESCRICAO_ESPECIE_TITULO")) f->setAsString(d.toString());
}

// The contract only for contract titles without an exchange contract, the
// enrolment only for academic titles.
void TF_Titulo_Pagar_Detalhe::RG_OrigemChange(ui::Component*) {
    const db::DataSet& r = Linha();
    if (!r.active()) return;
    const std::string o = texto(r, "ORIGEM");
    // Decided from the ORIGEM of the row and not from the button, since FormShow calls this as
    // well. T and C exclude each other, so the two groups of controls, which share the same line
    // of the header, are not visible together.
    const bool contrato = o == "T" && numero(r, "CONTRATO_CAMBIO") == 0, documento = o == "C";
    for (ui::Control* c : std::initializer_list<ui::Control*>{LabelContrato, DBEdit18, b_Contrato}) c->setVisible(contrato);
    for (ui::Control* c : std::initializer_list<ui::Control*>{LabelDocumento, dbdtDocumento, b_Matricula})
        c->setVisible(documento);
}

// Remembers the choice from when the group took the focus; RG_OrigemClick goes back to it when the
// user declines to remove the invoices.
void TF_Titulo_Pagar_Detalhe::RG_OrigemEnter(ui::Component*) { oldOrigem = RG_Origem->itemIndex(); }

void TF_Titulo_Pagar_Detalhe::RG_OrigemClick(ui::Component*) {
    db::DataSet& r = Linha();
    // Only a change of the row being edited; the group also follows the row
    // when the dataset is reread.
    if (!r.active() || !r.isEditing()) return;
    const int i = RG_Origem->itemIndex();
    // The first three buttons are the origins that can have invoices. For them the company is
    // locked, while the other origins leave it open.
    const bool comNota = i == 0 || i == 1 || i == 2;
    TS_NotaEntrada->setTabVisible(comNota);
    LabelEmissaoLocal->setVisible(comNota);
    cor(DBEdit20, !comNota);
    b_Empresa->setEnabled(!comNota);
    if (i == 0 && r.isEditing()) r.fieldByName("ORIGEM").setAsString("M");
    // With data replication the company of a stored title stays fixed whatever the origin. This
    // has to follow the lines above, which may just have unlocked it; a title being inserted is
    // not affected.
    if (r.state() == db::DataSetState::Edit && configuracao("utiliza_replicacao_dados") == 1) {
        cor(DBEdit20, false);
        b_Empresa->setEnabled(false);
    }
    BuscaLocalCobranca();
    // Asks only when invoices are listed and the matter is not settled yet. Going from button 1 to
    // 3 asks; after a yes, going on from 3 to 4 does not ask again.
    if (i > 2 && Q_NotaEntrada->active() && !Q_NotaEntrada->isEmpty() && !desvincula_ && !notasRemovidas_) {
        const auto resposta = ui::messageDlg("As notas relacionadas ao título serão excluidas!\rConfirma a exclusão?",
                                             ui::MsgDlgType::Warning, ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No);
        if (resposta == ui::mrYes) {
            // Nothing is deleted here: the links go when the title is saved, so cancelling the
            // edit keeps them.
            desvincula_ = true;
        } else {
            RG_Origem->setItemIndex(oldOrigem);
            if (RG_Origem->canFocus()) RG_Origem->setFocus();
        }
    } else if (i <= 2) {
        // Returning to one of the first three origins withdraws the consent, so the invoices stay
        // linked at the next save.
        desvincula_ = false;
    }
}

void TF_Titulo_Pagar_Detalhe::PageControl1Change(ui::Component*) {
    if (PageControl1->activePage() == TS_Modalidade) ReabreModalidades();
    // Opening the distribution page is one of the points where cost rows are generated, next to
    // the new-title and instalment commands, so the grid is filled before the user works in it.
    if (PageControl1->activePage() == TS_Distribuicao) GeraCustoTituloPagar();
    if (PageControl1->activePage() == TS_HistoricoPagamento) HistoricoPagamentoShow();
    if (PageControl1->activePage() == TS_Favorecido) MostraDocumentoFavorecido(texto(Linha(), "TIPO_PESSOA_FAVORECIDO_CCE"));
    // Applied again after each page change, so the restricted choices of D and P titles hold
    // whatever the page handlers above did to the origin group.
    desabilita_origem_avulso();
}
