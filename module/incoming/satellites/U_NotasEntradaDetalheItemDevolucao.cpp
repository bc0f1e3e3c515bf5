/*
 * Edits one customer-return item in place, on the row of the dataset behind the given source, and
 * keeps its taxes in step with what the user types. Leaving an edit runs its exit handler, which
 * checks a code against the tax tables or compares the value with the one remembered on entry, and
 * then has the taxes recomputed. Each recomputation copies the row into a plain structure, lets
 * CalculoItem change a second copy, and writes back only the differences. A refused code raises
 * core::Abort, which also cuts short the handlers that called it. Opening the screen runs the same
 * handlers, so it can already change the row.
 */
#include "U_NotasEntradaDetalheItemDevolucao.h"

#include <optional>
#include <vector>

#include "incoming/tax/CalculoDevolucao.h"
#include "incoming/tax/CfopDevolucao.h"
#include "core/utf.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "incoming/tax/CalculoOutrosItens.h"
#include "framework/C_Filter.h"
#include "framework/Construcao.h"
#include "incoming/tax/TabelasTributariasBanco.h"
#include "core/errors.h"
#include "db/database.h"
#include "db/field.h"
#include "db/query.h"
#include "routines/Funcoes.h"
#include "routines/FuncoesInterface.h"
#include "ui/application.h"

using campos::numero;
using campos::texto;

// Points to the open screen; the destructor resets it when it still names the instance being
// destroyed.
TF_NotasEntradaDetalheItemDevolucao* F_NotasEntradaDetalheItemDevolucao = nullptr;

namespace {

// The PIS (3) and COFINS (4) tax notes of the CFOP: the company's own notes
// for a tax type when it has any, else those without company; only for a
// final consumer or a product whose classification does not exempt PIS/COFINS.
const char* const SQL_AliquotaPisCofins =
    "SELECT O.CODIGO_TIPO_IMPOSTO\n"
    "  FROM VELTA_MAT.OBSERVACAO_IMPOSTO O\n"
    " WHERE O.SEQUENCIAL_NATUREZA_OPERACAO = :sequencial_natureza_operacao\n"
    "   AND O.CODIGO_TIPO_IMPOSTO IN (3, 4)\n"
    "   AND (O.CODIGO_EMPRESA = :codigo_empresa\n"
    "        OR (O.CODIGO_EMPRESA IS NULL\n"
    "            AND NOT EXISTS (SELECT 1 FROM VELTA_MAT.OBSERVACAO_IMPOSTO X\n"
    "                             WHERE X.SEQUENCIAL_NATUREZA_OPERACAO = O.SEQUENCIAL_NATUREZA_OPERACAO\n"
    "                               AND X.CODIGO_TIPO_IMPOSTO = O.CODIGO_TIPO_IMPOSTO\n"
    "                               AND X.CODIGO_EMPRESA = :codigo_empresa)))\n"
    "   AND (EXISTS (SELECT 1 FROM VELTA_FIN.CLIENTE C\n"
    "                 WHERE C.CODIGO_CLIENTE = :codigo_cliente AND C.CONSUMIDOR_FINAL = 1)\n"
    "        OR EXISTS (SELECT 1 FROM VELTA_FIS.CLASSIFICACAO_FISCAL F\n"
    "                    WHERE F.ID_CLASSIFICACAO_FISCAL = :id_classificacao_fiscal\n"
    "                      AND NVL(F.ISENCAO_PIS_COFINS, 0) = 0))\n"
    " ORDER BY O.ID_OBSERVACAO_IMPOSTO";

// The smallest allowed credit base and type of a CFOP; a row only when one exists.
const char* const SQL_BaseCreditoCFOP =
    "SELECT B.CODIGO_BASE_CREDITO, BC.DESCRICAO DESCRICAO_BASE_CREDITO,\n"
    "       T.CODIGO_TIPO_CREDITO, TC.DESCRICAO DESCRICAO_TIPO_CREDITO\n"
    "  FROM (SELECT MIN(CODIGO_BASE_CREDITO) CODIGO_BASE_CREDITO FROM VELTA_FIS.BASE_CREDITO_CFOP\n"
    "         WHERE CODIGO_NATUREZA_OPERACAO = :cfop) B\n"
    "  CROSS JOIN (SELECT MIN(CODIGO_TIPO_CREDITO) CODIGO_TIPO_CREDITO FROM VELTA_FIS.TIPO_CREDITO_CFOP\n"
    "               WHERE CODIGO_NATUREZA_OPERACAO = :cfop) T\n"
    "  LEFT JOIN VELTA_FIS.BASE_CREDITO_PIS_COFINS BC ON BC.CODIGO_CREDITO = B.CODIGO_BASE_CREDITO\n"
    "  LEFT JOIN VELTA_FIS.TIPO_CREDITO_PIS_COFINS TC ON TC.CODIGO_CREDITO = T.CODIGO_TIPO_CREDITO\n"
    " WHERE B.CODIGO_BASE_CREDITO IS NOT NULL OR T.CODIGO_TIPO_CREDITO IS NOT NULL";

// Takes a snapshot of the row for the calculations, which then work without the dataset. A Null or
// missing number becomes 0 here, so the callers keep this first copy and hand it to Escreve, which
// needs it to tell a computed change from a value that was absent all along.
CalculoItem::ItemDevolucao Le(const db::DataSet& d) {
    CalculoItem::ItemDevolucao i;
    i.quantidade = numero(d, "QUANTIDADE");
    i.peso = numero(d, "PESO");
    i.valorUnitario = numero(d, "VALOR_UNITARIO");
    i.unidade = texto(d, "CODIGO_UNIDADE_MEDIDA");
    i.valorTotal = numero(d, "VALOR_TOTAL");
    i.descontoPromocional = numero(d, "DESCONTO_PROMOCIONAL");
    i.descontoConcedido = numero(d, "DESCONTO_CONCEDIDO");
    i.valorSeguro = numero(d, "VALOR_SEGURO");
    i.valorFrete = numero(d, "VALOR_FRETE");
    i.valorUnitarioPauta = numero(d, "VALOR_UNITARIO_PAUTA");
    i.vendaOrgaoPublico = numero(d, "VENDA_ORGAO_PUBLICO");
    i.agregarIpiIcms = numero(d, "AGREGAR_IPI_ICMS");
    // The one number whose absence is kept: Null leaves the optional empty instead of turning into
    // modality 0, which the calculation could not tell from a real code.
    if (db::Field* f = d.findField("MODALIDADE_ICMS"); f && !f->isNull()) i.modalidadeIcms = f->asFloat();
    i.aliquotaIcmsNfe = numero(d, "ALIQUOTA_ICMS_NFE");
    i.reducaoBaseIcms = numero(d, "REDUCAO_BASE_ICMS");
    i.baseCalculoIcms = numero(d, "BASE_CALCULO_ICMS");
    i.valorIcmsNfe = numero(d, "VALOR_ICMS_NFE");
    i.icmsDiferido = numero(d, "ICMS_DIFERIDO");
    i.baseReducao = numero(d, "BASE_REDUCAO");
    i.tipoTributacaoIcms = static_cast<int>(numero(d, "CODIGO_TIPO_TRIBUTACAO_ICMS"));
    i.substituicaoTributaria = numero(d, "SUBSTITUICAO_TRIBUTARIA");
    i.tipoTributacaoIpi = static_cast<int>(numero(d, "CODIGO_TIPO_TRIBUTACAO_IPI"));
    i.baseIcmsIsentasOutras = numero(d, "BASE_ICMS_ISENTAS_OUTRAS");
    i.aliquotaDescontoIcmsIsento = numero(d, "ALIQUOTA_DESCONTO_ICMS_ISENTO");
    i.valorDescontoIcmsIsento = numero(d, "VALOR_DESCONTO_ICMS_ISENTO");
    i.margemLucro = numero(d, "MARGEM_LUCRO");
    i.anulacaoProporcional = numero(d, "ANULACAO_PROPORCIONAL");
    i.aliquotaIcmsSt = numero(d, "ALIQUOTA_ICMS_ST");
    i.aliquotaReducaoIcmsSt = numero(d, "ALIQUOTA_REDUCAO_ICMS_ST");
    i.baseCalculoIcmsSt = numero(d, "BASE_CALCULO_ICMS_ST");
    i.valorIcmsSt = numero(d, "VALOR_ICMS_ST");
    i.aliquotaIpiNfe = numero(d, "ALIQUOTA_IPI_NFE");
    i.baseCalculoIpi = numero(d, "BASE_CALCULO_IPI");
    i.valorIpiNfe = numero(d, "VALOR_IPI_NFE");
    i.baseCalculoPis = numero(d, "BASE_CALCULO_PIS");
    i.baseCalculoCofins = numero(d, "BASE_CALCULO_COFINS");
    i.aliquotaPercentualPis = numero(d, "ALIQUOTA_PERCENTUAL_PIS");
    i.aliquotaPercentualCofins = numero(d, "ALIQUOTA_PERCENTUAL_COFINS");
    i.valorPisNfe = numero(d, "VALOR_PIS_NFE");
    i.valorCofinsNfe = numero(d, "VALOR_COFINS_NFE");
    return i;
}

// Writes the calculation's result back: `a` is the row as Le read it, `n` the copy after the
// calculation. A VALOR_IPI_NFE that was Null reads as 0; if the result is 0 the field stays Null,
// if it is 10 the field gets 10. Inputs such as quantity, weight, unit price, insurance, freight
// and the IPI taxation type are read by Le but not written here, so a calculation that starts to
// change one of them needs a line added.
void Escreve(db::DataSet& d, const CalculoItem::ItemDevolucao& a, const CalculoItem::ItemDevolucao& n) {
    using satelites::Atualiza;
    Atualiza(d, "VALOR_TOTAL", a.valorTotal, n.valorTotal);
    // Written only when the calculation gives a modality; an empty result leaves the row's own
    // value in place.
    if (a.modalidadeIcms != n.modalidadeIcms && n.modalidadeIcms) satelites::Poe(d, "MODALIDADE_ICMS", *n.modalidadeIcms);
    Atualiza(d, "ALIQUOTA_ICMS_NFE", a.aliquotaIcmsNfe, n.aliquotaIcmsNfe);
    Atualiza(d, "REDUCAO_BASE_ICMS", a.reducaoBaseIcms, n.reducaoBaseIcms);
    Atualiza(d, "BASE_CALCULO_ICMS", a.baseCalculoIcms, n.baseCalculoIcms);
    Atualiza(d, "VALOR_ICMS_NFE", a.valorIcmsNfe, n.valorIcmsNfe);
    Atualiza(d, "ICMS_DIFERIDO", a.icmsDiferido, n.icmsDiferido);
    Atualiza(d, "BASE_REDUCAO", a.baseReducao, n.baseReducao);
    Atualiza(d, "CODIGO_TIPO_TRIBUTACAO_ICMS", a.tipoTributacaoIcms, n.tipoTributacaoIcms);
    Atualiza(d, "SUBSTITUICAO_TRIBUTARIA", a.substituicaoTributaria, n.substituicaoTributaria);
    Atualiza(d, "BASE_ICMS_ISENTAS_OUTRAS", a.baseIcmsIsentasOutras, n.baseIcmsIsentasOutras);
    Atualiza(d, "VALOR_DESCONTO_ICMS_ISENTO", a.valorDescontoIcmsIsento, n.valorDescontoIcmsIsento);
    Atualiza(d, "ALIQUOTA_ICMS_ST", a.aliquotaIcmsSt, n.aliquotaIcmsSt);
    Atualiza(d, "ALIQUOTA_REDUCAO_ICMS_ST", a.aliquotaReducaoIcmsSt, n.aliquotaReducaoIcmsSt);
    Atualiza(d, "BASE_CALCULO_ICMS_ST", a.baseCalculoIcmsSt, n.baseCalculoIcmsSt);
    Atualiza(d, "VALOR_ICMS_ST", a.valorIcmsSt, n.valorIcmsSt);
    Atualiza(d, "ALIQUOTA_IPI_NFE", a.aliquotaIpiNfe, n.aliquotaIpiNfe);
    Atualiza(d, "BASE_CALCULO_IPI", a.baseCalculoIpi, n.baseCalculoIpi);
    Atualiza(d, "VALOR_IPI_NFE", a.valorIpiNfe, n.valorIpiNfe);
    Atualiza(d, "BASE_CALCULO_PIS", a.baseCalculoPis, n.baseCalculoPis);
    Atualiza(d, "BASE_CALCULO_COFINS", a.baseCalculoCofins, n.baseCalculoCofins);
    Atualiza(d, "ALIQUOTA_PERCENTUAL_PIS", a.aliquotaPercentualPis, n.aliquotaPercentualPis);
    Atualiza(d, "ALIQUOTA_PERCENTUAL_COFINS", a.aliquotaPercentualCofins, n.aliquotaPercentualCofins);
    Atualiza(d, "VALOR_PIS_NFE", a.valorPisNfe, n.valorPisNfe);
    Atualiza(d, "VALOR_COFINS_NFE", a.valorCofinsNfe, n.valorCofinsNfe);
}

// Reads one numeric column of a tax table by its code. An empty code gives 0 without a query, and
// a Null result gives 0 as well, so the caller cannot tell an unknown code from one whose column
// holds 0.
int Inteiro(const std::string& tabela, const std::string& coluna, const std::string& chave, const std::string& codigo) {
    if (codigo.empty()) return 0;
    const core::Variant v = Funcoes::BuscaCampo(tabela, "NVL(" + coluna + ", 0)", chave, "", core::Variant(codigo));
    return v.isNull() ? 0 : static_cast<int>(v.toDouble());
}

// Looks up the description of a code, with an optional extra condition on the table. An empty code
// or a Null result gives an empty text, which PoeTexto then stores as Null, so no description of
// an earlier code is left in the row.
std::string Descricao(const std::string& tabela, const std::string& chave, const std::string& codigo,
                      const std::string& condicao = "") {
    if (codigo.empty()) return {};
    const core::Variant v = Funcoes::BuscaCampo(tabela, "DESCRICAO", chave, condicao, core::Variant(codigo));
    return v.isNull() ? std::string() : v.toString();
}

// Shows the messages one after the other in the order the rules gave them. One without a title
// takes the application's, and everything that is not an error gets the warning icon.
void Mostra(const std::vector<NotaEntradaRotinas::Mensagem>& mensagens) {
    for (const auto& m : mensagens)
        ui::application().messageBox(m.texto, m.titulo.empty() ? ui::application().title() : m.titulo,
                                     ui::MB_OK | (m.icone == NotaEntradaRotinas::Mensagem::Icone::Erro
                                                      ? ui::MB_ICONERROR
                                                      : ui::MB_ICONWARNING));
}

// The return rules tell a value not given from a zero or an empty text: Null
// or a missing field reads as none here, where campos:: reads 0 or empty; a
// date keeps its time.
std::optional<double> Valor(const db::DataSet& d, const char* campo) {
    // The two tests stay separate because a row may lack the column altogether, and isNull can
    // only be asked of a field that exists.
    db::Field* f = d.findField(campo);
    if (f == nullptr || f->isNull()) return std::nullopt;
    return numero(f);
}

std::optional<std::string> TextoOpcional(const db::DataSet& d, const char* campo) {
    db::Field* f = d.findField(campo);
    if (f == nullptr || f->isNull()) return std::nullopt;
    return texto(f);
}

std::optional<core::DateTime> Data(const db::DataSet& d, const char* campo) {
    db::Field* f = d.findField(campo);
    if (f == nullptr || f->isNull()) return std::nullopt;
    return f->asDateTime();
}

// The rate edit (and the edits beside it) as the validator leaves them: enabled,
// or disabled in menu colour with its fields set to 0.
void Aplica(const std::optional<NotaEntradaRotinas::EstadoAliquota>& estado, db::DataSet& d,
            std::initializer_list<ui::data::DBEdit*> edits) {
    // No state means the validator decided nothing about the rates, so the edits and their fields
    // stay as they are.
    if (!estado) return;
    for (auto* e : edits) {
        satelites::Liga(e, estado->habilitada, ui::clMenu);
        // The field comes from the edit's own binding, so the list of edits passed in also decides
        // which fields are zeroed. A rate of 12 becomes 0; one that is Null already reads as 0 and
        // is left Null.
        if (estado->zera) satelites::Atualiza(d, e->dataField(), numero(d, e->dataField()), 0.0);
    }
}

} // namespace

// Builds the whole form in code: first the controls, then what each edit remembers on entry, then
// the exit, click and F3 handlers, which need the controls to exist. The source and the invoice
// header's dataset are kept as pointers, so both must outlive the screen. The header supplies the
// company, the customer, the states and the dates that the rules ask for.
TF_NotasEntradaDetalheItemDevolucao::TF_NotasEntradaDetalheItemDevolucao(ui::Component* AOwner,
                                                                         db::DataSource* fonte, db::DataSet* nota)
    : TF_DetailGrid5(AOwner), fonte_(fonte), nota_(nota) {
    filtro::NomeUnico(*this, "F_NotasEntradaDetalheItemDevolucao");
    setCaption("Detalhes Item Entrada - Devolução");
    setClientWidth(640);
    setClientHeight(540);

    using satelites::BotaoBusca;
    using satelites::Campo;
    using satelites::Descricao;
    Panel1 = construcao::Cria<ui::Panel>(this, this, "Panel1");
    Panel1->setAlign(ui::Align::Top);
    Panel1->setHeight(104);
    DBEdit1 = Campo(this, Panel1, fonte, "DBEdit1", "Produto", "CODIGO_PRODUTO", 12, 8, 90);
    b_produto = BotaoBusca(this, Panel1, "b_produto", DBEdit1);
    DBText2 = Descricao(this, Panel1, fonte, "DBText2", "DESCRICAO_PRODUTO", 130, 8, 490);
    DBEdit3 = Campo(this, Panel1, fonte, "DBEdit3", "Quantidade", "QUANTIDADE", 12, 52, 100);
    DBEdit2 = Campo(this, Panel1, fonte, "DBEdit2", "Peso", "PESO", 124, 52, 100);
    DBEdit4 = Campo(this, Panel1, fonte, "DBEdit4", "Valor Unitário", "VALOR_UNITARIO", 236, 52, 100);
    DBEdit7 = Campo(this, Panel1, fonte, "DBEdit7", "Unidade", "CODIGO_UNIDADE_MEDIDA", 348, 52, 60);
    // The unit is shown but cannot be typed here.
    DBEdit7->setEnabled(false);
    auto* lTotal = construcao::Cria<ui::Label>(this, Panel1, "Label_DBText1", "Valor Total");
    lTotal->setBounds(430, 52, 110, 14);
    // Passed y 50 instead of 52: Descricao adds 19, so the total is drawn at 69, just under its
    // label, which ends at 66.
    DBText1 = Descricao(this, Panel1, fonte, "DBText1", "VALOR_TOTAL", 430, 50, 190);

    GroupBox1 = construcao::Cria<ui::GroupBox>(this, this, "GroupBox1", "Tributação");
    GroupBox1->setAlign(ui::Align::Client);
    DBEditCFOP = Campo(this, GroupBox1, fonte, "DBEditCFOP", "CFOP", "CODIGO_NATUREZA_OPERACAO", 12, 18, 60);
    btn_cfop = BotaoBusca(this, GroupBox1, "btn_cfop", DBEditCFOP);
    DBText5 = Descricao(this, GroupBox1, fonte, "DBText5", "DESCRICAO_NATUREZA_OPERACAO", 100, 18, 520);
    DBEditSeguro = Campo(this, GroupBox1, fonte, "DBEditSeguro", "Seguro", "VALOR_SEGURO", 12, 62, 100);
    DBEditFrete = Campo(this, GroupBox1, fonte, "DBEditFrete", "Frete", "VALOR_FRETE", 124, 62, 100);
    DBEdit5 = Campo(this, GroupBox1, fonte, "DBEdit5", "NCM", "NCM", 236, 62, 110);

    PageControl2 = construcao::Cria<ui::PageControl>(this, GroupBox1, "PageControl2");
    PageControl2->setBounds(8, 106, 620, 230);
    auto aba = [this](const char* nome, const char* titulo) {
        return construcao::Pagina(this, PageControl2, nome, titulo);
    };
    TabSheet3 = aba("TabSheet3", "ICMS");
    TabSheet4 = aba("TabSheet4", "ICMS ST");
    TabSheet5 = aba("TabSheet5", "IPI");
    TabSheet6 = aba("TabSheet6", "PIS/COFINS");

    // An edit with its label takes 37 pixels (16 down to the edit, 21 for the edit), so the rows
    // at 6, 50 and 94 leave 7 pixels between them. The other pages use the same step.
    DBEdtSTributariaICMS =
        Campo(this, TabSheet3, fonte, "DBEdtSTributariaICMS", "Situação Tributária", "SITUACAO_TRIBUTARIA_ICMS", 8, 6, 60);
    btn_STributaria = BotaoBusca(this, TabSheet3, "btn_STributaria", DBEdtSTributariaICMS);
    DBText6 = Descricao(this, TabSheet3, fonte, "DBText6", "DESCRICAO_SITUACAO_TRIBUTARIA", 98, 6, 500);
    DBEdtAliquotaICMS = Campo(this, TabSheet3, fonte, "DBEdtAliquotaICMS", "Alíquota ICMS", "ALIQUOTA_ICMS_NFE", 8, 50, 110);
    DBEdtReducaoICMS = Campo(this, TabSheet3, fonte, "DBEdtReducaoICMS", "Redução Base", "REDUCAO_BASE_ICMS", 128, 50, 110);
    edtIcmsDiferido = Campo(this, TabSheet3, fonte, "edtIcmsDiferido", "ICMS Diferido", "ICMS_DIFERIDO", 248, 50, 110);
    DBEdtBCICMS = Campo(this, TabSheet3, fonte, "DBEdtBCICMS", "Base de Cálculo", "BASE_CALCULO_ICMS", 8, 94, 110);
    DBEdtValorICMS = Campo(this, TabSheet3, fonte, "DBEdtValorICMS", "Valor ICMS", "VALOR_ICMS_NFE", 128, 94, 110);

    DBEdtBCICMSST = Campo(this, TabSheet4, fonte, "DBEdtBCICMSST", "Base de Cálculo", "BASE_CALCULO_ICMS_ST", 8, 6, 110);
    DBEdtAliquotaICMSST = Campo(this, TabSheet4, fonte, "DBEdtAliquotaICMSST", "Alíquota", "ALIQUOTA_ICMS_ST", 128, 6, 110);
    DBEdtReducaoICMSST =
        Campo(this, TabSheet4, fonte, "DBEdtReducaoICMSST", "Redução", "ALIQUOTA_REDUCAO_ICMS_ST", 248, 6, 110);
    DBEdtValorICMSST = Campo(this, TabSheet4, fonte, "DBEdtValorICMSST", "Valor ICMS ST", "VALOR_ICMS_ST", 368, 6, 110);
    // The ICMS ST edits start disabled; HabilitaCamposTributacao enables them when the item's ICMS
    // code calls for it.
    for (auto* e : {DBEdtBCICMSST, DBEdtAliquotaICMSST, DBEdtReducaoICMSST, DBEdtValorICMSST})
        satelites::Liga(e, false);

    DBEditSTributariaIPI =
        Campo(this, TabSheet5, fonte, "DBEditSTributariaIPI", "Situação Tributária", "SITUACAO_TRIBUTARIA_IPI", 8, 6, 60);
    Btn_STributariaIPI = BotaoBusca(this, TabSheet5, "Btn_STributariaIPI", DBEditSTributariaIPI);
    DBText13 = Descricao(this, TabSheet5, fonte, "DBText13", "DESCRICAO_SITUACAO_IPI", 98, 6, 500);
    DBEdtAliquotaIPI = Campo(this, TabSheet5, fonte, "DBEdtAliquotaIPI", "Alíquota IPI", "ALIQUOTA_IPI_NFE", 8, 50, 110);
    DBEdtBCIPI = Campo(this, TabSheet5, fonte, "DBEdtBCIPI", "Base de Cálculo", "BASE_CALCULO_IPI", 128, 50, 110);
    DBEdtValorImpostoIPI = Campo(this, TabSheet5, fonte, "DBEdtValorImpostoIPI", "Valor IPI", "VALOR_IPI_NFE", 248, 50, 110);

    DBEdit49 = Campo(this, TabSheet6, fonte, "DBEdit49", "Base de Crédito", "CODIGO_BASE_CREDITO", 8, 6, 60);
    b_base_credito = BotaoBusca(this, TabSheet6, "b_base_credito", DBEdit49);
    DBText14 = Descricao(this, TabSheet6, fonte, "DBText14", "DESCRICAO_BASE_CREDITO", 98, 6, 510);
    DBEdit50 = Campo(this, TabSheet6, fonte, "DBEdit50", "Tipo de Crédito", "CODIGO_TIPO_CREDITO", 8, 50, 60);
    b_tipo_credito = BotaoBusca(this, TabSheet6, "b_tipo_credito", DBEdit50);
    DBText15 = Descricao(this, TabSheet6, fonte, "DBText15", "DESCRICAO_TIPO_CREDITO", 98, 50, 510);
    // The single status code for both PIS and COFINS: it is stored in the PIS field, and habilita
    // passes it on for both taxes.
    DBEdit51 = Campo(this, TabSheet6, fonte, "DBEdit51", "Situação Tributária", "SITUACAO_TRIBUTARIA_PIS", 8, 94, 60);
    b_sit_pis_cofins = BotaoBusca(this, TabSheet6, "b_sit_pis_cofins", DBEdit51);
    DBText16 = Descricao(this, TabSheet6, fonte, "DBText16", "DESCRICAO_SITUACAO_PIS", 98, 94, 510);
    // Only the PIS base has an edit. The COFINS base is a separate field of the row, read by Le
    // and written by Escreve without being shown on this page.
    DBEdit52 = Campo(this, TabSheet6, fonte, "DBEdit52", "Base de Cálculo", "BASE_CALCULO_PIS", 8, 138, 110);
    DBEdit53 = Campo(this, TabSheet6, fonte, "DBEdit53", "Alíquota PIS", "ALIQUOTA_PERCENTUAL_PIS", 128, 138, 110);
    DBEdit56 = Campo(this, TabSheet6, fonte, "DBEdit56", "Valor PIS", "VALOR_PIS_NFE", 248, 138, 110);
    DBEdit54 = Campo(this, TabSheet6, fonte, "DBEdit54", "Alíquota COFINS", "ALIQUOTA_PERCENTUAL_COFINS", 368, 138, 110);
    DBEdit57 = Campo(this, TabSheet6, fonte, "DBEdit57", "Valor COFINS", "VALOR_COFINS_NFE", 488, 138, 110);
    PageControl2->setActivePage(TabSheet3);

    // Only existing rows are changed here.
    B_Novo->setVisible(false);
    B_Novo->setEnabled(false);
    Novo1->setVisible(false);
    Novo1->setEnabled(false);

    using T = TF_NotasEntradaDetalheItemDevolucao;
    // Makes an edit store its field's text in `guarda` when it is entered, so that its exit
    // handler can tell whether anything changed. lembrancas_ keeps one edit for each remembered
    // string, the first one registered, and FormShow refills the string from that edit's field.
    // The order of the calls below therefore matters: with DBEdit2 before DBEdit7, peso_Old is
    // refilled from PESO and not from the unit.
    auto entra = [this](ui::data::DBEdit* e, std::string* guarda) {
        e->OnEnter = [this, e, guarda](ui::Component*) { *guarda = texto(linha(), e->dataField()); };
        bool jaTem = false;
        for (const auto& [edit, g] : lembrancas_) jaTem = jaTem || g == guarda;
        // The pointer goes to a member of this form, so it stays valid as long as the list does.
        if (!jaTem) lembrancas_.emplace_back(e, guarda);
    };
    entra(DBEdit3, &qtde_Old);
    entra(DBEdit2, &peso_Old);
    entra(DBEdit7, &peso_Old);
    entra(DBEditCFOP, &CFOP_Old);
    entra(DBEdit5, &CFOP_Old);
    entra(DBEditSeguro, &valor_seguro_Old);
    entra(DBEditFrete, &valor_frete_Old);
    entra(DBEdtSTributariaICMS, &sit_trib_Old);
    entra(DBEditSTributariaIPI, &sit_trib_IPI_Old);
    entra(DBEdtAliquotaIPI, &aliq_IPI_Old);
    entra(DBEdtAliquotaICMSST, &aliq_icms_st_Old);
    entra(DBEdtReducaoICMSST, &aliq_red_icms_st_Old);
    // These three are remembered as numbers, so a Null and a 0 count as the same value. They are
    // not in lembrancas_; FormShow fills them itself.
    DBEdtAliquotaICMS->OnEnter = [this](ui::Component*) { aliq_Old = numero(linha(), "ALIQUOTA_ICMS_NFE"); };
    DBEdtReducaoICMS->OnEnter = [this](ui::Component*) { aliq_red_Old = numero(linha(), "REDUCAO_BASE_ICMS"); };
    DBEdtBCICMS->OnEnter = [this](ui::Component*) { base_Old = numero(linha(), "BASE_CALCULO_ICMS"); };

    construcao::Liga(DBEdit1->OnExit, this, &T::DBEdit1Exit);
    construcao::Liga(DBEdit3->OnExit, this, &T::DBEdit3Exit);
    for (auto* e : {DBEdit2, DBEdit7}) construcao::Liga(e->OnExit, this, &T::DBEdit2Exit);
    construcao::Liga(DBEdit4->OnExit, this, &T::DBEdit4Exit);
    // Both edits leave through the CFOP handler, so leaving the NCM also checks the CFOP and the
    // three tax status codes again.
    for (auto* e : {DBEditCFOP, DBEdit5}) construcao::Liga(e->OnExit, this, &T::DBEditCFOPExit);
    construcao::Liga(DBEditSeguro->OnExit, this, &T::DBEditSeguroExit);
    construcao::Liga(DBEditFrete->OnExit, this, &T::DBEditFreteExit);
    construcao::Liga(DBEdtSTributariaICMS->OnExit, this, &T::DBEdtSTributariaICMSExit);
    construcao::Liga(edtIcmsDiferido->OnExit, this, &T::edtIcmsDiferidoExit);
    construcao::Liga(DBEdtAliquotaICMS->OnExit, this, &T::DBEdtAliquotaICMSExit);
    construcao::Liga(DBEdtReducaoICMS->OnExit, this, &T::DBEdtReducaoICMSExit);
    construcao::Liga(DBEditSTributariaIPI->OnExit, this, &T::DBEditSTributariaIPIExit);
    construcao::Liga(DBEdtAliquotaIPI->OnExit, this, &T::DBEdtAliquotaIPIExit);
    construcao::Liga(DBEdtAliquotaICMSST->OnExit, this, &T::DBEdtAliquotaICMSSTExit);
    construcao::Liga(DBEdtReducaoICMSST->OnExit, this, &T::DBEdtReducaoICMSSTExit);
    construcao::Liga(DBEdit49->OnExit, this, &T::DBEdit49Exit);
    construcao::Liga(DBEdit50->OnExit, this, &T::DBEdit50Exit);
    construcao::Liga(DBEdit51->OnExit, this, &T::DBEdit51Exit);
    // One handler for both rates, since a change in either needs the same full pass through
    // habilita.
    for (auto* e : {DBEdit53, DBEdit54}) construcao::Liga(e->OnExit, this, &T::DBEdit53Exit);
    construcao::AoClicar(b_produto, this, &T::b_produtoClick);
    construcao::AoClicar(btn_cfop, this, &T::btn_cfopClick);
    construcao::AoClicar(btn_STributaria, this, &T::btn_STributariaClick);
    construcao::AoClicar(Btn_STributariaIPI, this, &T::Btn_STributariaIPIClick);
    construcao::AoClicar(b_base_credito, this, &T::b_base_creditoClick);
    construcao::AoClicar(b_tipo_credito, this, &T::b_tipo_creditoClick);
    construcao::AoClicar(b_sit_pis_cofins, this, &T::b_sit_pis_cofinsClick);
    // Binds F3 to the method the search button uses, so a value found either way goes through the
    // same search and the same checks.
    auto f3 = [this](ui::data::DBEdit* e, void (T::*clique)(ui::Component*)) {
        satelites::AoF3(e, [this, clique](ui::Component* s) { (this->*clique)(s); });
    };
    f3(DBEdit1, &T::b_produtoClick);
    f3(DBEditCFOP, &T::btn_cfopClick);
    f3(DBEdit5, &T::btn_cfopClick);
    f3(DBEdtSTributariaICMS, &T::btn_STributariaClick);
    f3(DBEditSTributariaIPI, &T::Btn_STributariaIPIClick);
    f3(DBEdit49, &T::b_base_creditoClick);
    f3(DBEdit50, &T::b_tipo_creditoClick);
    f3(DBEdit51, &T::b_sit_pis_cofinsClick);
    FirstTabField = DBEditCFOP;
}

// The global is cleared only when it still points to this instance; destroying another one must
// not detach the screen that is open.
TF_NotasEntradaDetalheItemDevolucao::~TF_NotasEntradaDetalheItemDevolucao() {
    if (F_NotasEntradaDetalheItemDevolucao == this) F_NotasEntradaDetalheItemDevolucao = nullptr;
}

// Asks the source on each call, so the handlers follow whatever dataset it is bound to at that
// moment. The source must have one, as the pointer is dereferenced unchecked.
db::DataSet& TF_NotasEntradaDetalheItemDevolucao::linha() { return *fonte_->dataSet(); }

// Ends the running handler and does not return. The callers show their message first, since
// nothing after the call runs.
void TF_NotasEntradaDetalheItemDevolucao::recusa(ui::TabSheet* aba, ui::data::DBEdit* edit) {
    // The page comes to the front before the focus is set, because an edit on a hidden page cannot
    // take it. A null page leaves the current one showing.
    if (aba) PageControl2->setActivePage(aba);
    if (edit->canFocus()) edit->setFocus();
    throw core::Abort();
}

// Recomputes the item's total through the snapshot. The company's line of business is an input of
// that rule and is looked up from the invoice's own company.
void TF_NotasEntradaDetalheItemDevolucao::Valor_Total() {
    db::DataSet& d = linha();
    // A row that is only being browsed is left alone, so tabbing through the edits does not alter
    // it.
    if (!d.isEditing()) return;
    const auto antes = Le(d);
    auto item = antes;
    CalculoItem::ValorTotalDevolucao(item, Funcoes::RamoAtividadeEmpresa(numero(*nota_, "CODIGO_EMPRESA")));
    Escreve(d, antes, item);
}

// Turns the status codes into the taxation types the rules work with, has CalculoItem adjust the
// item and say which edits apply, then writes the differences and switches the edits. The fourth
// code is accepted but not used. `recalcula` goes straight on to the calculation.
void TF_NotasEntradaDetalheItemDevolucao::HabilitaCamposTributacao(const std::string& icms, const std::string& ipi,
                                                                   const std::string& pis, const std::string&,
                                                                   bool recalcula) {
    CalculoItem::CodigosDevolucao c;
    // Trimmed so that padding does not defeat the lookups. With an empty code the four ICMS values
    // below are all 0, and no query is made for them.
    const std::string cst = core::trim(icms);
    c.tipoIcms = Inteiro("VELTA_FIS.SITUACAO_TRIBUTARIA", "CODIGO_TIPO_TRIBUTACAO", "CODIGO_SITUACAO_TRIBUTARIA", cst);
    c.substituicaoTributaria =
        Inteiro("VELTA_FIS.SITUACAO_TRIBUTARIA", "SUBSTITUICAO_TRIBUTARIA", "CODIGO_SITUACAO_TRIBUTARIA", cst);
    c.tipoReducao = Inteiro("VELTA_FIS.SITUACAO_TRIBUTARIA", "CODIGO_TIPO_REDUCAO", "CODIGO_SITUACAO_TRIBUTARIA", cst);
    c.diferimento = Inteiro("VELTA_FIS.SITUACAO_TRIBUTARIA", "DIFERIMENTO", "CODIGO_SITUACAO_TRIBUTARIA", cst);
    c.tipoIpi = Inteiro("VELTA_FIS.SITUACAO_TRIBUTARIA_IPI", "CODIGO_TIPO_TRIBUTACAO", "CODIGO_SITUACAO_IPI", core::trim(ipi));
    c.tipoPis = Inteiro("VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS", "CODIGO_TIPO_TRIBUTACAO",
                        "CODIGO_SITUACAO_PIS_COFINS", core::trim(pis));
    db::DataSet& d = linha();
    const auto antes = Le(d);
    auto item = antes;
    // Changes `item` and also returns the state of the edits. `antes` must stay as it was read, or
    // Escreve would find no difference and write nothing.
    const auto e = CalculoItem::HabilitaCamposTributacao(item, c, recalcula);
    Escreve(d, antes, item);
    // The edits are switched after the row is written and only from the result, so they always
    // match the codes just evaluated. The deferral edit turns menu colour when disabled; the
    // others take the default inactive colour.
    satelites::Liga(edtIcmsDiferido, e.diferimentoHabilitado, ui::clMenu);
    satelites::Liga(DBEdtReducaoICMS, e.reducaoHabilitada);
    satelites::Liga(DBEdtBCICMS, e.baseIcmsHabilitada);
    for (auto* s : {DBEdtBCICMSST, DBEdtAliquotaICMSST, DBEdtReducaoICMSST, DBEdtValorICMSST})
        satelites::Liga(s, e.stHabilitado);
}

// Evaluates the row's current codes with recalculation on. It passes the PIS code twice because
// the screen has one code for PIS and COFINS.
void TF_NotasEntradaDetalheItemDevolucao::habilita() {
    db::DataSet& d = linha();
    HabilitaCamposTributacao(texto(d, "SITUACAO_TRIBUTARIA_ICMS"), texto(d, "SITUACAO_TRIBUTARIA_IPI"),
                             texto(d, "SITUACAO_TRIBUTARIA_PIS"), texto(d, "SITUACAO_TRIBUTARIA_PIS"), true);
}

// Recomputes the item's taxes. It collects what the rules need from the invoice header, the PIS
// and COFINS notes that apply and the item's snapshot, then writes back what changed. The five
// flags go on to CalculoItem unchanged and in the same order, so a caller's choice is interpreted
// there.
void TF_NotasEntradaDetalheItemDevolucao::CalculaImpostos(bool FI, bool FS, bool FP, bool FPI, bool FC) {
    db::DataSet& d = linha();
    const db::DataSet& n = *nota_;
    CalculoItem::NotaDevolucao nota;
    // Set by FormShow, so the screen must have been opened before the taxes are computed.
    nota.ramoAtividade = ramoAtividade;
    nota.beneficioPisCofins = numero(n, "BENEFICIO_PIS_COFINS");
    nota.deduzIcmsPis = numero(n, "DEDUZ_ICMS_PIS");
    nota.deduzIcmsCofins = numero(n, "DEDUZ_ICMS_COFINS");
    // Read as optional, so the rule can tell an invoice without a SUFRAMA registration or expiry
    // date from one that has them.
    const auto suframa = TextoOpcional(n, "SUFRAMA");
    const auto validade = Data(n, "DATA_VALIDADE_SUFRAMA");
    // An invoice without an issue date counts as date 0.
    const core::DateTime emissaoNota = Data(n, "DATA_EMISSAO").value_or(0);
    nota.suframaValidoNota = CalculoItem::SuframaValido(suframa, validade, emissaoNota);
    // The item's own issue date decides when it has one, otherwise the invoice's. With different
    // dates, the registration can be valid for one and expired for the other, which is why there
    // are two flags.
    nota.suframaValidoItem = CalculoItem::SuframaValido(suframa, validade, Data(d, "DATA_EMISSAO").value_or(emissaoNota));

    std::vector<int> notas;
    db::Query q("Q_AliquotaPisCofins");
    framework::NaConexaoModulo(q);
    q.setSql(SQL_AliquotaPisCofins);
    q.paramByName("sequencial_natureza_operacao").setValue(d.fieldByName("CODIGO_NATUREZA_OPERACAO").value());
    q.paramByName("codigo_empresa").setValue(Funcoes::EmpresaAtual());
    q.paramByName("codigo_cliente").setValue(n.fieldByName("CODIGO_CLIENTE").value());
    q.paramByName("id_classificacao_fiscal").setValue(d.fieldByName("ID_CLASSIFICACAO_FISCAL").value());
    q.open();
    // Each matching note adds its type, 3 for PIS or 4 for COFINS. The list stays empty when no
    // note applies, and a type can appear more than once.
    for (q.first(); !q.eof(); q.next()) notas.push_back(q.fieldByName("CODIGO_TIPO_IMPOSTO").asInteger());
    q.close();

    const auto antes = Le(d);
    auto item = antes;
    CalculoItem::CalculaImpostos(item, nota, notas, {FI, FS, FP, FPI, FC});
    Escreve(d, antes, item);
}

// Prepares the screen for the row it shows. The order matters: the old values are remembered
// before anything is recomputed, then the edits are enabled, then the stored codes go through the
// same checks as typed ones, and the row is taken as the unchanged state only at the end. Because
// the form can be shown again for another row, everything that depends on the row is set here and
// not in the constructor.
void TF_NotasEntradaDetalheItemDevolucao::FormShow(ui::Component* Sender) {
    TF_DetailGrid5::FormShow(Sender);
    PageControl2->setActivePage(TabSheet3);
    // Quantity, weight and unit price can be typed only by a user allowed to alter invoices;
    // others see them read only.
    for (auto* e : {DBEdit3, DBEdit2, DBEdit4}) satelites::Editavel(e, usuario_autorizado_alterar_notas);
    db::DataSet& d = linha();
    base_Old = numero(d, "BASE_CALCULO_ICMS");
    aliq_Old = numero(d, "ALIQUOTA_ICMS_NFE");
    aliq_red_Old = numero(d, "REDUCAO_BASE_ICMS");
    // Taken before the ICMS check below, which recomputes only when the code differs from this
    // one. With "00" in the row, the check finds "00" on both sides and does no second
    // recalculation. It is also why the loop further down skips this string.
    sit_trib_Old = texto(d, "SITUACAO_TRIBUTARIA_ICMS");
    PageControl2->setActivePage(TabSheet3);
    const core::Variant empresa = Funcoes::EmpresaAtual();
    // Without a current company the lookup is made with 0. The result is kept for CalculaImpostos,
    // which the checks below may lead to.
    ramoAtividade = Funcoes::RamoAtividadeEmpresa(empresa.isNull() ? 0 : empresa.toDouble());
    habilita();
    Funcoes::HabilitaControles(Panel1, false);
    // An empty IPI code ends the opening before the PIS/COFINS step, as a
    // refused code does; leaving the edit itself only clears its description.
    try {
        // A refusal in one check skips those after it, because the exception leaves the whole
        // block.
        DBEdtSTributariaICMSExit(DBEdtSTributariaICMS);
        DBEditSTributariaIPIExit(DBEditSTributariaIPI);
        if (!core::trim(DBEditSTributariaIPI->text()).empty()) DBEdit51Exit(DBEdit51);
    } catch (const core::Abort&) {
        // A refused code ends the opening; the row stays in edit.
    }
    // Each opening remembers the texts of the row it shows, as entering the
    // edits would: an edit still focused from the last opening compares with
    // this row's values when it is left, not with the last row's.
    for (const auto& [edit, guarda] : lembrancas_)
        if (guarda != &sit_trib_Old) *guarda = texto(d, edit->dataField());
    // What the opening recomputed is the screen's own: closing with nothing
    // changed since asks nothing.
    GuardaLinhaAberta();
}

// Checks the product code and copies the product's data into the item. An empty code, a "0" or a
// row not in edit is accepted without a lookup.
void TF_NotasEntradaDetalheItemDevolucao::DBEdit1Exit(ui::Component*) {
    db::DataSet& d = linha();
    const std::string codigo = core::trim(DBEdit1->text());
    if (codigo.empty() || codigo == "0" || !d.isEditing()) return;
    auto p = Funcoes::BuscaCampos("VELTA_VEN.PRODUTO", "SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_ALMOXARIFADO",
                                  "CODIGO_PRODUTO", "", core::Variant(codigo));
    if (!p) {
        satelites::Erro("Produto inexistente !");
        // The code is removed before the refusal, so the row does not keep a product that is not
        // in the table.
        satelites::Limpa(d, "CODIGO_PRODUTO");
        recusa(nullptr, DBEdit1);
    }
    // The internal key and the description follow the code; leaving either out would make the item
    // mix two products.
    satelites::PoeTexto(d, "SEQUENCIAL_PRODUTO", p->byName("SEQUENCIAL_PRODUTO").asString());
    satelites::PoeTexto(d, "DESCRICAO_PRODUTO", p->byName("DESCRICAO").asString());
    // The returned goods go back to the product's warehouse; a product
    // without one leaves the item's own.
    const core::Variant almoxarifadoProduto = p->byName("CODIGO_ALMOXARIFADO").value();
    if (db::Field* almoxarifado = d.findField("CODIGO_ALMOXARIFADO");
        almoxarifado && !almoxarifadoProduto.isNull() && !core::trim(almoxarifadoProduto.toString()).empty())
        almoxarifado->setValue(almoxarifadoProduto);
}

// The total is brought up to date first, and the full recomputation follows only if the quantity's
// text changed since the edit was entered: "10" to "12" triggers it, "10" to "10" does not.
void TF_NotasEntradaDetalheItemDevolucao::DBEdit3Exit(ui::Component*) {
    Valor_Total();
    if (texto(linha(), "QUANTIDADE") != qtde_Old) completo();
}

// Same order as for the quantity: the total first, then the full recomputation when the remembered
// text differs from the weight.
void TF_NotasEntradaDetalheItemDevolucao::DBEdit2Exit(ui::Component*) {
    Valor_Total();
    if (texto(linha(), "PESO") != peso_Old) completo();
}

// Runs on each exit without comparing the price; when the total comes out the same, Escreve writes
// nothing.
void TF_NotasEntradaDetalheItemDevolucao::DBEdit4Exit(ui::Component*) { Valor_Total(); }

// Checks the CFOP in three steps (the entry rules, its existence, its kind against the invoice's
// states), then fills its description and PIS/COFINS credit codes, and last runs the three tax
// status checks. Any refusal ends the handler there, so the tax checks run only after a good CFOP
// or an empty one.
void TF_NotasEntradaDetalheItemDevolucao::DBEditCFOPExit(ui::Component*) {
    db::DataSet& d = linha();
    const std::string cfop = core::trim(texto(d, "CODIGO_NATUREZA_OPERACAO"));
    if (!cfop.empty()) {
        NotaEntradaRotinas::TabelasTributariasBanco tabelas(db::Database::byName(framework::kConexaoModulo));
        // atof gives 0 for text that does not start with a number, so such a text is judged as
        // CFOP 0.
        const auto v = NotaEntradaRotinas::ValidaCFOPEntrada(tabelas, std::atof(cfop.c_str()));
        if (!v.aceito) {
            if (v.mensagem) Mostra({*v.mensagem});
            // The description belonged to the earlier code and must not stay beside a refused one.
            satelites::Limpa(d, "DESCRICAO_NATUREZA_OPERACAO");
            recusa(nullptr, DBEditCFOP);
        }
        auto c = Funcoes::BuscaCampos("VELTA_MAT.NATUREZA_OPERACAO", "TIPO_NATUREZA, NOME", "CODIGO_NATUREZA_OPERACAO", "",
                                      core::Variant(cfop));
        if (!c) {
            satelites::Erro("CFOP inexistente !");
            recusa(nullptr, DBEditCFOP);
        }
        // The rule returns a message when the CFOP's kind does not suit the two states, and
        // nothing when it does. The freight flag is passed because freight invoices are treated
        // apart, as in btn_cfopClick.
        if (auto r = CalculoItem::ValidaCFOPDevolucaoPorUF(texto(*nota_, "UF_EMPRESA"),
                                                           texto(*nota_, "UF_CLIENTE_FORNECEDOR"),
                                                           c->byName("TIPO_NATUREZA").asString(),
                                                           static_cast<int>(numero(*nota_, "EH_FRETE")))) {
            satelites::Erro(*r);
            recusa(nullptr, DBEditCFOP);
        }
        satelites::PoeTexto(d, "DESCRICAO_NATUREZA_OPERACAO", c->byName("NOME").asString());

        db::Query q("Q_BaseCreditoCFOP");
        framework::NaConexaoModulo(q);
        q.setSql(SQL_BaseCreditoCFOP);
        q.paramByName("cfop").setValue(core::Variant(cfop));
        q.open();
        // The query gives no row when the CFOP has neither a base nor a type, but one row with a
        // Null when it has just one of them. All three tests are needed to require both.
        const bool falta = q.isEmpty() || q.fieldByName("CODIGO_BASE_CREDITO").isNull() ||
                           q.fieldByName("CODIGO_TIPO_CREDITO").isNull();
        // From here both branches write to the row, so it must be in edit.
        if (!d.isEditing()) d.edit();
        if (falta) {
            // All four fields are emptied even if only one code is missing, so the item does not
            // keep credit codes from another CFOP.
            for (const char* campo :
                 {"CODIGO_BASE_CREDITO", "DESCRICAO_BASE_CREDITO", "CODIGO_TIPO_CREDITO", "DESCRICAO_TIPO_CREDITO"})
                satelites::Limpa(d, campo);
            satelites::Erro("É necessário parametrizar a Base de Crédito e o Tipo de Crédito no cadastro de Natureza de "
                            "Operação, para o CFOP " + cfop + "! Por favor, verifique!");
            // Stops without moving the focus, since the setting to correct is in another register
            // and not in this edit.
            throw core::Abort();
        }
        // A new CFOP replaces the credit codes; an unchanged one keeps those already chosen and
        // only fills gaps. With 1202 on entry and on exit, a base 5 picked by the user stays;
        // changed to 2202, the smallest base allowed for that CFOP takes its place.
        const bool mudou = cfop != core::trim(CFOP_Old);
        if (mudou || texto(d, "CODIGO_BASE_CREDITO").empty()) {
            satelites::PoeTexto(d, "CODIGO_BASE_CREDITO", q.fieldByName("CODIGO_BASE_CREDITO").asString());
            satelites::PoeTexto(d, "DESCRICAO_BASE_CREDITO", q.fieldByName("DESCRICAO_BASE_CREDITO").asString());
        }
        // Decided apart from the base, so an item that has a base but no type gets only the type
        // filled in.
        if (mudou || texto(d, "CODIGO_TIPO_CREDITO").empty()) {
            satelites::PoeTexto(d, "CODIGO_TIPO_CREDITO", q.fieldByName("CODIGO_TIPO_CREDITO").asString());
            satelites::PoeTexto(d, "DESCRICAO_TIPO_CREDITO", q.fieldByName("DESCRICAO_TIPO_CREDITO").asString());
        }
    }
    // Called directly, as if the user had left each edit. They run in this order, and a refusal in
    // one skips the rest.
    DBEdtSTributariaICMSExit(DBEdtSTributariaICMS);
    DBEditSTributariaIPIExit(DBEditSTributariaIPI);
    DBEdit51Exit(DBEdit51);
}

void TF_NotasEntradaDetalheItemDevolucao::DBEditSeguroExit(ui::Component*) {
    // Insurance enters the tax calculation, so a changed text leads to the full recomputation.
    if (texto(linha(), "VALOR_SEGURO") != valor_seguro_Old) completo();
}

void TF_NotasEntradaDetalheItemDevolucao::DBEditFreteExit(ui::Component*) {
    // Freight is handled like insurance: an untouched value costs no recalculation.
    if (texto(linha(), "VALOR_FRETE") != valor_frete_Old) completo();
}

// Checks the ICMS status code together with the row's rate and amount, switches the rate edits,
// refreshes the description and recomputes when the code changed. It also runs on opening and
// after the CFOP, so it must give the same result when nothing was typed.
void TF_NotasEntradaDetalheItemDevolucao::DBEdtSTributariaICMSExit(ui::Component*) {
    db::DataSet& d = linha();
    const std::string codigo = core::trim(texto(d, "SITUACAO_TRIBUTARIA_ICMS"));
    NotaEntradaRotinas::TabelasTributariasBanco tabelas(db::Database::byName(framework::kConexaoModulo));
    NotaEntradaRotinas::EntradaValidaICMS e;
    e.codigo = codigo;
    e.aliquota = Valor(d, "ALIQUOTA_ICMS_NFE");
    e.valor = Valor(d, "VALOR_ICMS_NFE");
    const auto r = NotaEntradaRotinas::ValidaTributacaoICMS(tabelas, e);
    // Shown before the test below, because an accepted code can carry messages too and a refusal
    // throws.
    Mostra(r.mensagens);
    if (!r.aceito) recusa(TabSheet3, DBEdtSTributariaICMS);
    // The rate and the amount are switched together: a code that allows no rate disables both
    // edits and can zero both fields.
    Aplica(r.aliquota, d, {DBEdtAliquotaICMS, DBEdtValorICMS});
    if (!codigo.empty())
        satelites::PoeTexto(d, "DESCRICAO_SITUACAO_TRIBUTARIA",
                            Descricao("VELTA_FIS.SITUACAO_TRIBUTARIA", "CODIGO_SITUACAO_TRIBUTARIA", codigo));
    // Only a message and the focus: unlike recusa, this does not throw, and the handler goes on.
    if (DBEdtSTributariaICMS->text().empty()) {
        satelites::Erro("Informe uma situação tributária válida");
        if (DBEdtSTributariaICMS->canFocus()) DBEdtSTributariaICMS->setFocus();
    }
    // Recomputes only when one code replaces another: "00" to "20" does, "20" to "20" does not,
    // and neither does a first code on an item that had none.
    if (!core::trim(sit_trib_Old).empty() && core::trim(sit_trib_Old) != codigo) {
        // habilita comes before parcial, because it adjusts the item to the new code's type and
        // parcial must work from those values.
        habilita();
        parcial();
    }
}

// No earlier value is remembered for the deferral, so each exit recomputes, changed or not.
void TF_NotasEntradaDetalheItemDevolucao::edtIcmsDiferidoExit(ui::Component*) {
    habilita();
    parcial();
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdtAliquotaICMSExit(ui::Component*) {
    // Compared as numbers, so a Null rate and a 0 are the same and cause no recalculation.
    if (numero(linha(), "ALIQUOTA_ICMS_NFE") == aliq_Old) return;
    habilita();
    parcial();
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdtReducaoICMSExit(ui::Component*) {
    // The reduction does not change which edits apply, so habilita is not needed here.
    if (numero(linha(), "REDUCAO_BASE_ICMS") != aliq_red_Old) parcial();
}

// The IPI counterpart of the ICMS check, with one difference: an empty code is accepted at once,
// clears the description and skips the validation.
void TF_NotasEntradaDetalheItemDevolucao::DBEditSTributariaIPIExit(ui::Component*) {
    db::DataSet& d = linha();
    const std::string codigo = core::trim(DBEditSTributariaIPI->text());
    if (codigo.empty()) {
        satelites::Limpa(d, "DESCRICAO_SITUACAO_IPI");
        return;
    }
    NotaEntradaRotinas::TabelasTributariasBanco tabelas(db::Database::byName(framework::kConexaoModulo));
    NotaEntradaRotinas::EntradaValidaIPI e;
    e.codigo = codigo;
    // Read through Valor, so the validator sees a rate that was not given as absent rather than as
    // 0.
    e.aliquota = Valor(d, "ALIQUOTA_IPI_NFE");
    e.valor = Valor(d, "VALOR_IPI_NFE");
    const auto r = NotaEntradaRotinas::ValidaTributacaoIPI(tabelas, e);
    Mostra(r.mensagens);
    if (!r.aceito) recusa(TabSheet5, DBEditSTributariaIPI);
    Aplica(r.aliquota, d, {DBEdtAliquotaIPI, DBEdtValorImpostoIPI});
    auto c = Funcoes::BuscaCampos("VELTA_FIS.SITUACAO_TRIBUTARIA_IPI", "CODIGO_SITUACAO_IPI, DESCRICAO, CODIGO_TIPO_TRIBUTACAO",
                                  "CODIGO_SITUACAO_IPI", "", core::Variant(codigo));
    if (!c) {
        satelites::Erro("Informe uma situação tributária válida");
        if (DBEditSTributariaIPI->canFocus()) DBEditSTributariaIPI->setFocus();
        // Returns without throwing, so a caller such as DBEditCFOPExit goes on to its next check.
        return;
    }
    satelites::PoeTexto(d, "DESCRICAO_SITUACAO_IPI", c->byName("DESCRICAO").asString());
    // The taxation type must be in the row before the recalculation below: Le reads it from there,
    // and Escreve does not write it.
    satelites::PoeTexto(d, "CODIGO_TIPO_TRIBUTACAO_IPI", c->byName("CODIGO_TIPO_TRIBUTACAO").asString());
    // As with ICMS, replacing one code by another recomputes, while a first code does not.
    if (codigo != core::trim(sit_trib_IPI_Old) && !sit_trib_IPI_Old.empty()) {
        habilita();
        parcial();
    }
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdtAliquotaIPIExit(ui::Component*) {
    // Compared as text, so a rate going from Null to 0 can count as a change here, unlike the ICMS
    // rate.
    if (texto(linha(), "ALIQUOTA_IPI_NFE") != aliq_IPI_Old) parcial();
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdtAliquotaICMSSTExit(ui::Component*) {
    // Only the partial recomputation is needed: the ST rate changes amounts but not which edits
    // are enabled.
    if (texto(linha(), "ALIQUOTA_ICMS_ST") != aliq_icms_st_Old) parcial();
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdtReducaoICMSSTExit(ui::Component*) {
    // Treated like the ST rate, against the text remembered for the reduction.
    if (texto(linha(), "ALIQUOTA_REDUCAO_ICMS_ST") != aliq_red_icms_st_Old) parcial();
}

// Checks that the credit base is allowed for the item's CFOP. An empty code is accepted and
// nothing is written.
void TF_NotasEntradaDetalheItemDevolucao::DBEdit49Exit(ui::Component*) {
    db::DataSet& d = linha();
    const std::string codigo = core::trim(DBEdit49->text());
    if (codigo.empty()) return;
    NotaEntradaRotinas::TabelasTributariasBanco tabelas(db::Database::byName(framework::kConexaoModulo));
    const auto r = NotaEntradaRotinas::ValidaBaseCreditoCFOP(tabelas, codigo, numero(d, "CODIGO_NATUREZA_OPERACAO"));
    // Written before the refusal, so the description always belongs to the code in the edit; an
    // empty one from the rule clears the field.
    satelites::PoeTexto(d, "DESCRICAO_BASE_CREDITO", r.descricao);
    if (!r.aceito) {
        if (r.mensagem) Mostra({*r.mensagem});
        // No page is named, so the current one stays; recusa sets the focus only if the edit can
        // take it.
        recusa(nullptr, DBEdit49);
    }
}

// Same check for the credit type, except that an empty code also clears the description.
void TF_NotasEntradaDetalheItemDevolucao::DBEdit50Exit(ui::Component*) {
    db::DataSet& d = linha();
    const std::string codigo = core::trim(DBEdit50->text());
    if (codigo.empty()) {
        satelites::Limpa(d, "DESCRICAO_TIPO_CREDITO");
        return;
    }
    NotaEntradaRotinas::TabelasTributariasBanco tabelas(db::Database::byName(framework::kConexaoModulo));
    // A row without a CFOP is checked against CFOP 0.
    const auto r = NotaEntradaRotinas::ValidaTipoCreditoCFOP(tabelas, codigo, numero(d, "CODIGO_NATUREZA_OPERACAO"));
    satelites::PoeTexto(d, "DESCRICAO_TIPO_CREDITO", r.descricao);
    if (!r.aceito) {
        if (r.mensagem) Mostra({*r.mensagem});
        recusa(nullptr, DBEdit50);
    }
}

// Checks the one status code that covers PIS and COFINS, sets their edits and recomputes. An empty
// code clears the description and leaves the amounts alone.
void TF_NotasEntradaDetalheItemDevolucao::DBEdit51Exit(ui::Component*) {
    db::DataSet& d = linha();
    const std::string codigo = core::trim(DBEdit51->text());
    if (codigo.empty()) {
        satelites::Limpa(d, "DESCRICAO_SITUACAO_PIS");
        return;
    }
    NotaEntradaRotinas::TabelasTributariasBanco tabelas(db::Database::byName(framework::kConexaoModulo));
    NotaEntradaRotinas::EntradaValidaPISCofins e;
    e.codigo = codigo;
    // Both taxes' rates and amounts go into one call, because the same code must suit the two of
    // them.
    e.aliquotaPIS = Valor(d, "ALIQUOTA_PERCENTUAL_PIS");
    e.valorPIS = Valor(d, "VALOR_PIS_NFE");
    e.aliquotaCofins = Valor(d, "ALIQUOTA_PERCENTUAL_COFINS");
    e.valorCofins = Valor(d, "VALOR_COFINS_NFE");
    const auto r = NotaEntradaRotinas::ValidaTributacaoPISCofins(tabelas, e);
    Mostra(r.mensagens);
    if (!r.aceito) recusa(TabSheet6, DBEdit51);
    // One state governs all four edits, so a code without a rate zeroes PIS and COFINS together.
    Aplica(r.edicoes, d, {DBEdit53, DBEdit56, DBEdit54, DBEdit57});
    // Limited to the codes for entries, like the search; a code of another operation gets no
    // description.
    satelites::PoeTexto(d, "DESCRICAO_SITUACAO_PIS",
                        Descricao("VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS", "CODIGO_SITUACAO_PIS_COFINS", codigo,
                                  " OPERACAO = 'E' "));
    // Runs on each exit, without comparing with an earlier code, so the item is recomputed even
    // when nothing was typed.
    habilita();
}

// habilita recalculates as well as switching the edits, so it is enough to bring the amounts in
// line with the new rate.
void TF_NotasEntradaDetalheItemDevolucao::DBEdit53Exit(ui::Component*) { habilita(); }

// Runs the search and then the edit's own exit handler, so a chosen value passes the same checks
// as a typed one and can be refused in the same way. When the user cancels, the handler is not
// called.
void TF_NotasEntradaDetalheItemDevolucao::busca(ui::data::DBEdit* edit, const std::string& sql, int resultado,
                                                int padrao, const std::string& ordem, const char* campo,
                                                void (TF_NotasEntradaDetalheItemDevolucao::*saida)(ui::Component*)) {
    if (satelites::Busca(edit, linha(), Pesquisa, sql, resultado, padrao, ordem, {campo})) (this->*saida)(edit);
}

void TF_NotasEntradaDetalheItemDevolucao::b_produtoClick(ui::Component*) {
    // The column numbers follow the SELECT list: the code is the second column, so result column 2
    // returns it.
    busca(DBEdit1, "SELECT DESCRICAO \"Descrição\", CODIGO_PRODUTO \"Código\" FROM VELTA_VEN.PRODUTO", 2, 2, "",
          "CODIGO_PRODUTO", &TF_NotasEntradaDetalheItemDevolucao::DBEdit1Exit);
}

void TF_NotasEntradaDetalheItemDevolucao::btn_cfopClick(ui::Component*) {
    std::string sql = "SELECT NOME \"Descrição\", CODIGO_NATUREZA_OPERACAO \"Código\" FROM VELTA_MAT.NATUREZA_OPERACAO";
    // A freight invoice may use a CFOP of any kind, so its list is not filtered. Otherwise the
    // list offers only the kind that matches the company's and the other party's states, in line
    // with the check made on exit.
    if (numero(*nota_, "EH_FRETE") != 1) {
        // One of three fixed kinds chosen from the invoice's states.
        const std::string tipo =
            CalculoItem::TipoNaturezaEsperado(texto(*nota_, "UF_EMPRESA"), texto(*nota_, "UF_CLIENTE_FORNECEDOR"));
        sql += " WHERE TIPO_NATUREZA = '" + tipo + "'";
    }
    busca(DBEditCFOP, sql, 2, 1, "NOME", "CODIGO_NATUREZA_OPERACAO", &TF_NotasEntradaDetalheItemDevolucao::DBEditCFOPExit);
}

void TF_NotasEntradaDetalheItemDevolucao::btn_STributariaClick(ui::Component*) {
    busca(DBEdtSTributariaICMS,
          "SELECT DESCRICAO \"Descrição\", CODIGO_SITUACAO_TRIBUTARIA \"Código\" FROM VELTA_FIS.SITUACAO_TRIBUTARIA", 2, 1,
          "DESCRICAO", "SITUACAO_TRIBUTARIA_ICMS", &TF_NotasEntradaDetalheItemDevolucao::DBEdtSTributariaICMSExit);
}

void TF_NotasEntradaDetalheItemDevolucao::Btn_STributariaIPIClick(ui::Component*) {
    // Offers only the codes for entries. The description comes first in the list and the code
    // second, hence result 2 and search column 1.
    busca(DBEditSTributariaIPI,
          "SELECT DESCRICAO \"Descrição\", CODIGO_SITUACAO_IPI \"Código\" FROM VELTA_FIS.SITUACAO_TRIBUTARIA_IPI "
          "WHERE OPERACAO = 'E'",
          2, 1, "DESCRICAO", "SITUACAO_TRIBUTARIA_IPI", &TF_NotasEntradaDetalheItemDevolucao::DBEditSTributariaIPIExit);
}

void TF_NotasEntradaDetalheItemDevolucao::b_base_creditoClick(ui::Component*) {
    // The CFOP is a number of the row, written as digits only.
    const long long cfop = static_cast<long long>(numero(linha(), "CODIGO_NATUREZA_OPERACAO"));
    // Lists only the bases tied to the item's CFOP, from the same table that DBEditCFOPExit takes
    // its default from. The code is the first column here, so the result column is 1 and the
    // search starts on the description.
    busca(DBEdit49,
          "SELECT B.CODIGO_CREDITO \"Código\", B.DESCRICAO \"Descrição\" FROM VELTA_FIS.BASE_CREDITO_PIS_COFINS B "
          "WHERE B.CODIGO_CREDITO IN (SELECT C.CODIGO_BASE_CREDITO FROM VELTA_FIS.BASE_CREDITO_CFOP C "
          "WHERE C.CODIGO_NATUREZA_OPERACAO = " + std::to_string(cfop) + ")",
          1, 2, "B.CODIGO_CREDITO", "CODIGO_BASE_CREDITO", &TF_NotasEntradaDetalheItemDevolucao::DBEdit49Exit);
}

void TF_NotasEntradaDetalheItemDevolucao::b_tipo_creditoClick(ui::Component*) {
    // Converted to an integer first: to_string on a double would put 1202.000000 into the SQL
    // instead of 1202. A row without a CFOP gives 0.
    const long long cfop = static_cast<long long>(numero(linha(), "CODIGO_NATUREZA_OPERACAO"));
    busca(DBEdit50,
          "SELECT T.CODIGO_CREDITO \"Código\", T.DESCRICAO \"Descrição\" FROM VELTA_FIS.TIPO_CREDITO_PIS_COFINS T "
          "WHERE T.CODIGO_CREDITO IN (SELECT C.CODIGO_TIPO_CREDITO FROM VELTA_FIS.TIPO_CREDITO_CFOP C "
          "WHERE C.CODIGO_NATUREZA_OPERACAO = " + std::to_string(cfop) + ")",
          1, 2, "T.CODIGO_CREDITO", "CODIGO_TIPO_CREDITO", &TF_NotasEntradaDetalheItemDevolucao::DBEdit50Exit);
}

void TF_NotasEntradaDetalheItemDevolucao::b_sit_pis_cofinsClick(ui::Component*) {
    // The chosen code goes into the PIS field, and the exit handler then applies it to both taxes.
    busca(DBEdit51,
          "SELECT CODIGO_SITUACAO_PIS_COFINS \"Código\", DESCRICAO \"Descrição\" "
          "FROM VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE OPERACAO = 'E'",
          1, 2, "CODIGO_SITUACAO_PIS_COFINS", "SITUACAO_TRIBUTARIA_PIS", &TF_NotasEntradaDetalheItemDevolucao::DBEdit51Exit);
}
