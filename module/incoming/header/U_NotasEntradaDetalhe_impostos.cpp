// The taxes page of the invoice header screen (main-tax lines, whose
// observation is edited in the tax-line screen, and other-tax lines, added,
// changed and deleted in the other-tax screen) and the header's save, close
// and discount re-apportion.
#include "U_NotasEntradaDetalhe.h"
#include "incoming/costs/RegrasCustos.h"

#include "U_NotasEntradaDetalheOutraTributacao.h"
#include "U_NotasEntradaDetalheTributacao.h"
#include "core/errors.h"
#include "core/format.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"

namespace {

// Placeholders are named by position: valores[0] goes to :1, valores[1] to :2, so the order of the
// list must match the numbers in the SQL. The query comes back already open and belongs to the
// caller, which reads its columns from the first row.
std::unique_ptr<db::Query> linha(const std::string& sql, const std::vector<core::Variant>& valores) {
    auto q = std::make_unique<db::Query>("Q_Consulta");
    framework::NaConexaoModulo(*q);
    q->setSql(sql);
    for (std::size_t i = 0; i < valores.size(); ++i) q->paramByName(std::to_string(i + 1)).setValue(valores[i]);
    q->open();
    return q;
}

// Runs a PL/SQL block that takes one named parameter and returns no rows. The parameter name is
// passed without the colon and must match the one written in the block.
void bloco(const std::string& sql, const char* parametro, const core::Variant& v) {
    db::Query q("Q_Bloco");
    framework::NaConexaoModulo(q);
    q.setSql(sql);
    q.paramByName(parametro).setValue(v);
    q.execSQL();
}

// The abort leaves by exception, which is why this is marked noreturn: code after a refused check
// can rely on the check having passed, and the row being posted stays unposted.
[[noreturn]] void recusaLinha(const std::string& texto, ui::MsgDlgType tipo) {
    ui::messageDlg(texto, tipo, ui::MsgDlgBtn::OK);
    core::abort();
}

} // namespace

// ---------------------------------------------------------------- main-tax lines

void TF_NotasEntradaDetalhe::b_update_tributacaoClick(ui::Component*) {
    TF_NotasEntradaDetalheTributacao* tela = TelaTributacao;
    if (!tela) return;
    // Set before the row test, so the tax screen knows whether this is a return invoice even when
    // there is no line to edit.
    tela->nota_devolucao = TabSheet4->tabVisible() ? 1 : 0;
    if (Q_Grid_Tributacao->active() && !Q_Grid_Tributacao->isEmpty()) {
        tela->cxDBRadioGroup1->setEnabled(false);
        tela->PnlTributacao->setVisible(true);
        tela->setClientHeight(tela->PnlTributacao->height() + 80);
        tela->AlteraRegistro(Q_Grid_Tributacao);
    }
    // Runs whether or not a line was edited, so the current page is brought up to date on both
    // paths.
    PageControl1Change(PageControl1);
}

// Fills the two descriptive columns from their codes just before the row is posted, and raises the
// flag that makes FormClose call the tax validation in the database.
void TF_NotasEntradaDetalhe::Q_Grid_TributacaoBeforePost(db::DataSet& d) {
    alterou_tributacao = true;
    static const char* const impostos[] = {"ICMS", "IPI", "PIS", "COFINS"};
    static const char* const tipos[] = {"Tributado", "Isentas", "Outras", "Diferença"};
    const int imposto = static_cast<int>(campos::numero(d, "CODIGO_TIPO_IMPOSTO"));
    const int tipo = static_cast<int>(campos::numero(d, "CODIGO_TIPO_TRIBUTACAO"));
    // Codes start at 1 and the name lists at 0, hence the subtraction: tax 3 reads impostos[2],
    // "PIS". A Null code reads as 0, falls outside 1 to 4 and leaves the text as it was; without
    // the range test it would index before the list.
    if (imposto >= 1 && imposto <= 4) d.fieldByName("TIPO_IMPOSTO").setAsString(impostos[imposto - 1]);
    if (tipo >= 1 && tipo <= 4) d.fieldByName("TRIBUTACAO").setAsString(tipos[tipo - 1]);
}

// ---------------------------------------------------------------- other-tax lines

void TF_NotasEntradaDetalhe::Q_Outra_TributacaoAfterOpen(db::DataSet& d) {
    // These columns are looked up with findField, so a result set that lacks one of them is
    // formatted as far as it goes instead of failing.
    for (const char* c : {"BASE_CALCULO", "IMPOSTO_CREDITADO"})
        if (db::Field* f = d.findField(c)) f->setDisplayFormat("##,###,##0.00");
    if (db::Field* f = d.findField("ALIQUOTA")) f->setDisplayFormat("##,###,##0.0000");
    // Changing a line needs both a line to change and an invoice that is not a return. The add and
    // delete handlers call this method directly as well, because the row count can change without
    // the dataset being opened again.
    const bool linhas = !d.isEmpty() && !notaDevolucao();
    b_modifica_outra->setEnabled(linhas);
    Modifica2->setEnabled(linhas);
}

// One handler serves both commands. Only the add button inserts; a call from any other sender
// edits the current line.
void TF_NotasEntradaDetalhe::b_outra_tributacaoClick(ui::Component* Sender) {
    if (!GroupBoxOutrosImpostos->visible() || !TelaOutraTributacao) return;
    if (Sender == b_adiciona_outra) TelaOutraTributacao->NovoRegistro(Q_Outra_Tributacao);
    else TelaOutraTributacao->AlteraRegistro(Q_Outra_Tributacao);
    // Adding the first line makes the dataset non-empty, so the edit button and menu item have to
    // be enabled again here.
    Q_Outra_TributacaoAfterOpen(*Q_Outra_Tributacao);
}

void TF_NotasEntradaDetalhe::b_exclui_outraClick(ui::Component*) {
    if (!GroupBoxOutrosImpostos->visible() || !TelaOutraTributacao) return;
    // Deleting needs a current row, so a closed or empty dataset ends the command without a
    // message.
    if (!Q_Outra_Tributacao->active() || Q_Outra_Tributacao->isEmpty()) return;
    TelaOutraTributacao->ExcluiRegistro(Q_Outra_Tributacao);
    // When the last line has gone, this turns the edit button and menu item off.
    Q_Outra_TributacaoAfterOpen(*Q_Outra_Tributacao);
}

void TF_NotasEntradaDetalhe::Q_Outra_TributacaoNewRecord(db::DataSet& d) {
    // The key is assigned as soon as the row is created rather than at the post, so the line is
    // already identified while it is being filled in.
    d.fieldByName("SEQUENCIAL_TRIBUTACAO_ENTRADA").setAsFloat(Funcoes::ProximoSequencial("VELTA_MAT.SQ_TRIBUTACAO_ENTRADA"));
    d.fieldByName("SEQUENCIAL_NOTA_ENTRADA").setValue(Nota().fieldByName("SEQUENCIAL_NOTA_ENTRADA").value());
    d.fieldByName("DESTACADO").setAsInteger(1);
    // Type 1 is the code that the main-tax lines show as "Tributado".
    d.fieldByName("CODIGO_TIPO_TRIBUTACAO").setAsInteger(1);
}

// The checks run in sequence and the first refusal stops the post. The retention type is derived
// here from the code typed and the tax type, so both must be settled before the row is posted.
void TF_NotasEntradaDetalhe::Q_Outra_TributacaoBeforePost(db::DataSet& d) {
    // The country is the one the other-tax query was given as its parameter, not a column of the
    // row.
    const double pais = Q_Outra_Tributacao->paramByName("CODIGO_PAIS").asFloat();
    const core::Variant tipo = d.fieldByName("CODIGO_TIPO_IMPOSTO").value();
    const bool frete = campos::numero(Nota(), "EH_FRETE") != 0;
    // 1. A tax type of entry that the country and the category allow.
    auto permitido = linha(
        "SELECT COUNT(*) QTDE\n"
        "  FROM VELTA_FIS.PAIS P, VELTA_FIS.PAIS_TIPO_IMPOSTO PT, VELTA_FIS.TIPO_IMPOSTO T\n"
        " WHERE P.CODIGO_PAIS = :1 AND PT.CODIGO_PAIS = P.CODIGO_PAIS\n"
        "   AND T.CODIGO_TIPO_IMPOSTO = PT.CODIGO_TIPO_IMPOSTO AND T.ENTRADA = 1\n"
        "   AND T.CODIGO_TIPO_IMPOSTO = :2\n"
        "   AND (NVL(T.PERMITIR_TODAS_CATEGORIAS, 1) = 1\n"
        "        OR EXISTS (SELECT 1 FROM VELTA_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA C\n"
        "                    WHERE C.CODIGO_TIPO_IMPOSTO = T.CODIGO_TIPO_IMPOSTO\n"
        "                      AND C.SEQUENCIAL_CATEGORIA_ENTRADA = :3))\n"
        "   AND (P.CODIGO_PAIS <> 55 OR (T.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4)\n"
        "                                AND (T.CODIGO_TIPO_IMPOSTO <> 11 OR :4 = 1)))",
        {core::Variant(pais), tipo, Nota().fieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").value(),
         core::Variant(frete ? 1 : 0)});
    // COUNT returns one row in every case, so zero is what signals a refusal. For country 55,
    // types 1 to 4 are refused here because they belong to the main-tax lines, and type 11 passes
    // only on a freight invoice: type 11 with EH_FRETE 0 counts 0 and is refused. Other countries
    // skip those two conditions.
    if (tipo.isNull() || campos::numero(*permitido, "QTDE") == 0)
        recusaLinha("Tipo imposto inválido !", ui::MsgDlgType::Error);
    // 2.
    TF_NotasEntradaDetalheOutraTributacao* tela = TelaOutraTributacao;
    db::Field& retencao = d.fieldByName("CODIGO_RETENCAO");
    // The code is mandatory only while the other-tax screen is showing its retention panel. With
    // the panel hidden, a line without a code goes on to the next step.
    if (tela && tela->visible() && tela->PanelCodigoRetencao->visible() && retencao.isNull())
        recusaLinha("Atenção! É obrigatório informar o Código de Retenção. Por favor verifique.", ui::MsgDlgType::Warning);
    // 3.
    if (retencao.isNull()) {
        // Without a code the derived type must go too, or the line would keep the type of a code
        // that was removed.
        d.fieldByName("ID_TIPO_RETENCAO_IRRF").clear();
    } else {
        auto q = linha("SELECT R.ID_TIPO_RETENCAO_IRRF FROM VELTA_FIS.TIPO_RETENCAO_IRRF R,\n"
                       "       VELTA_FIS.TIPO_IMPOSTO_RET_PERMITIDO P\n"
                       " WHERE R.CODIGO_RETENCAO = :1 AND P.ID_TIPO_RETENCAO_IRRF = R.ID_TIPO_RETENCAO_IRRF\n"
                       "   AND P.CODIGO_TIPO_IMPOSTO = :2",
                       {core::Variant(retencao.asString()), tipo});
        // An empty result covers two cases with one message: a code that does not exist, and a
        // code that exists but is not linked to this tax type.
        if (q->isEmpty())
            recusaLinha("Atenção! Este tipo de retenção não é permitido para este imposto! Verifique o cadastro de Tipo "
                        "Imposto!",
                        ui::MsgDlgType::Warning);
        d.fieldByName("ID_TIPO_RETENCAO_IRRF").setValue(q->fieldByName("ID_TIPO_RETENCAO_IRRF").value());
    }
    // 4.
    if (d.fieldByName("CODIGO_NATUREZA_OPERACAO").isNull())
        recusaLinha("É obrigatório informar a Natureza de Operação! Por favor Verifique!", ui::MsgDlgType::Warning);
}

// ---------------------------------------------------------------- save and close

void TF_NotasEntradaDetalhe::B_GravaClick(ui::Component* Sender) {
    db::DataSet& n = Nota();
    garanteEdicao();
    // Moving the focus makes the edit being left deliver its value and run its exit handler. It
    // has to happen before the invoice number is read below, or a number still being typed would
    // be missed.
    if (DBEdit_CgcFornecedor->canFocus()) DBEdit_CgcFornecedor->setFocus();
    const int numero = campos::inteiro(&n.fieldByName("NOTA_ENTRADA"));
    // The audit entry is written only when the number differs from numero_antigo. Changing 120 to
    // 125 records both numbers, the database user and the server date.
    if (numero != numero_antigo) {
        // USER is the account of the Oracle session, so the entry names the database login.
        auto q = linha("SELECT USER USUARIO FROM DUAL", {});
        Usuario = q->fieldByName("USUARIO").asString();
        Log_Velta = "(Alteração) Numero Antigo da Nota: " + std::to_string(numero_antigo) + " - " +
                    "Numero Novo da Nota: " + std::to_string(numero) + " - Usuário: " + Usuario +
                    " - Data: " + core::dateToStr(Funcoes::DataHoraServidor());
        Funcoes::GravaLogAuditoria(Log_Velta, "update", "F_NotasEntradaDetalhe");
    }
    // The titles must add up to the invoice before it is saved and closed: on a
    // difference the screen stays open on the invoice.
    Verifica_Vencimento();
    TF_DetailGrid2::B_GravaClick(Sender);
}

// The user's other way to save and close ("Sair", then "Sim") checks the
// titles as "Grava" does; the saves the title and item commands make in the
// middle of editing do not.
void TF_NotasEntradaDetalhe::GravaAoFechar() {
    // The edit being left hands its value and runs its exit first, as on "Grava".
    if (DBEdit_CgcFornecedor->canFocus()) DBEdit_CgcFornecedor->setFocus();
    Verifica_Vencimento();
    TF_DetailGrid2::GravaAoFechar();
}

void TF_NotasEntradaDetalhe::B_NovoClick(ui::Component* Sender) {
    if (DBEdit_CgcFornecedor->canFocus()) DBEdit_CgcFornecedor->setFocus();
    // An invoice in situation "D" may not be left for a new one: the abort comes before the
    // inherited step, so the current invoice stays on screen.
    if (Nota().fieldByName("SITUACAO").asString() == "D") {
        garanteEdicao();
        core::abort();
    }
    TF_DetailGrid2::B_NovoClick(Sender);
    // Both edits are enabled after the inherited step, so nothing it does to them can override
    // this.
    DBEdit_Entrada->setEnabled(true);
    DBEdit_Emissao->setEnabled(true);
}

void TF_NotasEntradaDetalhe::FormClose(ui::Component* Sender, ui::CloseAction& Action) {
    db::DataSet& n = Nota();
    if (n.active() && n.fieldByName("SITUACAO").asString() == "D") garanteEdicao();
    TF_DetailGrid2::FormClose(Sender, Action);
    // Runs after the inherited close, and only if a main-tax line reached its BeforePost. The
    // invoice dataset must therefore still be readable at this point, since the key is taken from
    // it.
    if (alterou_tributacao)
        bloco("BEGIN\n VELTA_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA_IMPOSTO(:SEQUENCIAL_NOTA);\nEND;", "SEQUENCIAL_NOTA",
              n.fieldByName("SEQUENCIAL_NOTA_ENTRADA").value());
    VerificaRateioCusto();
}

void TF_NotasEntradaDetalhe::VerificaRateioCusto() {
    // The comparison applies only when the cost totals are open and the cost page is the one in
    // front. From any other page the method returns without checking.
    if (!Q_Total_Custo->active() || PageControl1->activePage() != TabSheet9 || !TabSheet9->tabVisible()) return;
    const double distribuido = campos::numero(*Q_Total_Custo, "VALOR_DISTRIBUIDO");
    const double total = campos::numero(Nota(), "VALOR_TOTAL");
    if (custos::RateioConfere(distribuido, total)) return;
    ui::messageDlg("O total do rateio custo ( " + core::formatFloat("#,###,##0.00", distribuido) + " ) não confere com o " +
                       "\n" + "valor da nota ( " + core::formatFloat("#,###,##0.00", total) + " ) !",
                   ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
    PageControl1->setActivePage(TabSheet9);
    if (DBGrid_Custo->canFocus()) DBGrid_Custo->setFocus();
    garanteEdicao();
    core::abort();
}

void TF_NotasEntradaDetalhe::DBEdit_DescontosExit(ui::Component*) {
    // Takes the discount as it stands when the edit is left; Valor_Total then compares it with
    // old_descontos.
    new_descontos = campos::numero(Nota(), "DESCONTOS");
    Valor_Total();
}

void TF_NotasEntradaDetalhe::Valor_Total() {
    // Goes on only for a real change in which at least one side is positive. From 0 to 50 and from
    // 50 to 0 both continue; 50 to 50 stops, and so does a Null discount where the old one was 0.
    if (new_descontos == old_descontos || (new_descontos <= 0 && old_descontos <= 0)) return;
    // One query answers two questions: whether any item carries the mark, and whether any was
    // changed by hand. COUNT of a column skips Nulls, so marks 0, 1 and Null give QTDE 2 and
    // MAXIMO 1, which leads to the question below.
    auto q = linha("SELECT MAX(NVL(TRIBUTACAO_ALTERADA_MANUAL, 0)) MAXIMO, COUNT(TRIBUTACAO_ALTERADA_MANUAL) QTDE\n"
                   "  FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                   {Nota().fieldByName("SEQUENCIAL_NOTA_ENTRADA").value()});
    // Zero means there are no items, or none whose mark is filled in; nothing is apportioned then.
    if (campos::numero(*q, "QTDE") == 0) return;
    if (campos::numero(*q, "MAXIMO") != 1) {
        rateioValor();
    } else if (ui::messageDlg("Existem tributações que foram alteradas manualmente, devido a essa alteração as "
                              "tributações serão reprocessadas e as alterações manuais serão perdidas, deseja "
                              "continuar?",
                              ui::MsgDlgType::Warning, ui::mbYesNo) == ui::mrYes) {
        rateioValor();
    } else {
        // The user chose to keep the manual taxes, so the discount returns to its former value and
        // the items stay consistent with it.
        garanteEdicao();
        Nota().fieldByName("DESCONTOS").setAsFloat(old_descontos);
    }
    new_descontos = old_descontos;
}

void TF_NotasEntradaDetalhe::rateioValor() {
    garanteEdicao();
    // The procedure receives only the invoice key and works from what is stored, so the new
    // discount has to be saved before the call.
    Grava();
    garanteEdicao();
    bloco("begin \n velta_mat.pkg_tributacao_entrada.gera_rateio_itens( :p_sequencial_nota_entrada); \nend; ",
          "p_sequencial_nota_entrada", Nota().fieldByName("SEQUENCIAL_NOTA_ENTRADA").value());
}
