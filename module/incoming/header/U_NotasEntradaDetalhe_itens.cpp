// The supply and service item pages of the invoice header screen: the items
// dataset, its checks before a post and the write after it, and the change of
// an item through the item screen, which saves the invoice and regenerates its
// tax lines.
#include "U_NotasEntradaDetalhe.h"

#include "incoming/tax/TabelasTributariasBanco.h"
#include "incoming/tax/U_NotaEntradaRotinas.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "incoming/tax/RegrasLotes.h"
#include "core/errors.h"
#include "db/database.h"
#include "routines/Funcoes.h"
#include "routines/FuncoesInterface.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace {

namespace R = NotaEntradaRotinas;

// A number the row may not hold: Null or a missing field reads as none where
// campos::numero reads 0, so the tax rules tell a value not given from a zero.
std::optional<double> talvez(const db::Field* f) {
    return f && !f->isNull() ? std::optional<double>(campos::numero(f)) : std::nullopt;
}
using campos::texto;

// The caller owns the open query. Values bind by position, as in the quantity conversion, where
// the material is :1, the quantity :2 and the unit :3.
std::unique_ptr<db::Query> linha(const std::string& sql, const std::vector<core::Variant>& valores) {
    auto q = std::make_unique<db::Query>("Q_Consulta");
    framework::NaConexaoModulo(*q);
    q->setSql(sql);
    for (std::size_t i = 0; i < valores.size(); ++i) q->paramByName(std::to_string(i + 1)).setValue(valores[i]);
    q->open();
    return q;
}

// A message without a title is shown under "Atenção", and any icon other than the error one is
// shown as a warning.
void mostra(const R::Mensagem& m) {
    ui::messageBox(m.texto, m.titulo.empty() ? "Atenção" : m.titulo,
                   m.icone == R::Mensagem::Icone::Erro ? ui::MB_ICONERROR : ui::MB_ICONWARNING);
}

// Shows the validator's messages; a refusal ends the post silently.
template <class Resultado>
void exige(const Resultado& r) {
    // The messages come before the verdict, so an accepted result can still warn the user and let
    // the post go on.
    for (const R::Mensagem& m : r.mensagens) mostra(m);
    if (!r.aceito) core::abort();
}
// This result type holds at most one message instead of a list. Being an exact non-template match,
// this overload is chosen over the template above.
void exige(const R::ResultadoSimples& r) {
    if (r.mensagem) mostra(*r.mensagem);
    if (!r.aceito) core::abort();
}
void exige(const R::ResultadoCredito& r) {
    if (r.mensagem) mostra(*r.mensagem);
    if (!r.aceito) core::abort();
}

} // namespace

// The item screen's control bound to `campo` of the items, focused with the
// pages that hold it opened. A column shown on two pages (the ICMS columns on
// the "IVA" page too) is focused where its page shows.
static void focaCampoItem(TF_DetailGrid2* tela, const char* campo) {
    if (!tela) return;
    // Climbs from the control through its parents and fails on the first tab sheet whose tab is
    // hidden, so a control on a visible page nested inside a hidden one counts as hidden.
    auto paginaVisivel = [](ui::WinControl* c) {
        for (ui::WinControl* p = c; p; p = p->parent())
            if (auto* pagina = dynamic_cast<ui::TabSheet*>(p); pagina && !pagina->tabVisible()) return false;
        return true;
    };
    ui::WinControl* achado = nullptr;
    for (ui::Component* c : tela->components()) {
        auto* controle = dynamic_cast<ui::WinControl*>(c);
        auto* ligado = dynamic_cast<ui::data::DataBound*>(c);
        // Only controls that can take focus and are bound to the wanted column are candidates;
        // labels and unbound edits are passed over.
        if (!controle || !ligado || ligado->dataField() != campo) continue;
        if (paginaVisivel(controle)) {
            achado = controle;
            break;
        }
        // The first match on a hidden page is kept as a fallback while the search goes on; a later
        // match on a visible page replaces it and ends the loop.
        if (!achado) achado = controle;
    }
    if (achado) Funcoes::FocaControle(achado);
}

// A refused tax check opens the page of its code on the item screen.
template <class Resultado>
static void exigeNoItem(TF_DetailGrid2* tela, const Resultado& r, const char* campo) {
    // Only a refusal is caught. Other exceptions pass straight through without moving the focus,
    // and the refusal itself is thrown again, since swallowing it would let the post continue.
    try {
        exige(r);
    } catch (const core::Abort&) {
        focaCampoItem(tela, campo);
        throw;
    }
}

// The display formats of the item columns, as the header's items show them.
void FormataItensEntrada(db::DataSet& d) {
    // Inside this lambda `campos` is the list of column names and hides the campos namespace.
    // Columns the dataset lacks are skipped, so one set of lists can serve datasets with different
    // columns.
    auto formato = [&d](std::initializer_list<const char*> campos, const char* f) {
        for (const char* c : campos)
            if (db::Field* x = d.findField(c)) x->setDisplayFormat(f);
    };
    // These formats change only how a value is shown; the field keeps its full precision.
    formato({"VALOR_TOTAL", "VALOR_IPI", "VALOR_MERCADORIA", "ICMS", "IPI", "VALOR_DESCONTO", "VALOR_ACRESCIMO",
             "BASE_CALCULO_ICMS", "VALOR_ICMS_NFE", "BASE_CALCULO_ICMS_ST", "VALOR_ICMS_ST", "BASE_CALCULO_IPI",
             "VALOR_IPI_NFE", "BASE_CALCULO_PIS", "BASE_CALCULO_COFINS", "VALOR_PIS_NFE", "VALOR_COFINS_NFE",
             "BASE_CALCULO_ISS", "VALOR_ISS", "DIFAL_BASE_ICMS_DESTINO", "DIFAL_VALOR_ICMS_DESTINO",
             "DIFAL_VALOR_COMBATE_POBREZA", "DIFAL_VALOR_ICMS_INICIO", "CREDITO_PRESUMIDO_PIS_COFINS",
             "VALOR_DESONERACAO", "VALOR_ICMS_DESTACADO_NFE", "VALOR_DIFERENCIAL_ALIQUOTA", "BASE_DIFERENCIAL_ALIQUOTA",
             "VALOR_FRETE"},
            "###,###,##0.00");
    formato({"ALIQUOTA_ICMS_INTERNO", "DIFERENCIAL_ALIQUOTA", "ALIQUOTA_ICMS_ST", "DIFAL_ALIQUOTA_ICMS_DESTINO",
             "DIFAL_ALIQUOTA_REDUCAO_DESTINO", "DIFAL_PERCENTUAL_PARTILHA", "DIFAL_PERCENTUAL_POBREZA",
             "DIFAL_ALIQUOTA_INTERESTADUAL", "ALIQUOTA_DESONERACAO", "ALIQUOTA_ESTADO_ORIGEM",
             "ALIQUOTA_RED_ICMS_ST_RETIDO", "ALIQUOTA_ICMS_ST_RETIDO", "BASE_CALCULO_ICMS_ST_RETIDO",
             "VALOR_ICMS_ST_RETIDO"},
            "#0.00");
    formato({"ALIQUOTA_REDUCAO_ICMS_ST", "ANULACAO_PROPORCIONAL"}, "#0.0000");
    formato({"QUANTIDADE_UND", "ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS", "ICMS_DIFERIDO"}, ",0.0000");
    formato({"QUANTIDADE_CONVERSAO", "REDUCAO_ICMS"}, "###,###,##0.0000");
    // Unit prices show seven decimals, because a price such as 0.0012345 would look like zero in
    // the two-decimal format used for the totals.
    formato({"VALOR_UNITARIO"}, "###,##0.0000000");
    formato({"VALOR_UNITARIO_ITEM"}, ",0.0000000");
    formato({"CUSTO_MEDIO", "CUSTO_MEDIO_1"}, "###,##0.000000");
    formato({"PERCENTUAL_DESCONTO_ITEM", "VALOR_DESCONTO_ITEM", "ALIQUOTA_ISS"}, ",0.00");
    formato({"QUANTIDADE_CAIXA"}, ",0");
}

void TF_NotasEntradaDetalhe::Q_Item_EntradaAfterOpen(db::DataSet& d) {
    FormataItensEntrada(d);
    const bool comItens = !d.isEmpty();
    // The supply and service pages share this one dataset, so both buttons and the menu item
    // follow the same condition.
    b_modifica_item->setEnabled(comItens);
    b_modifica_servico->setEnabled(comItens);
    ModificaItem1->setEnabled(comItens);
}

void TF_NotasEntradaDetalhe::Q_Item_EntradaAfterScroll(db::DataSet&) {
    // The item screen shows the supplier's code of the material.
    if (!telaItem_ || !Q_Item_Entrada->active()) return;
    // Edit1 is found by its name and filled by hand on each scroll. If no edit has that name, the
    // step is skipped without an error.
    if (auto* e = telaItem_->find<ui::Edit>("Edit1"))
        e->setText(texto(Q_Item_Entrada->findField("CODIGO_MATERIAL_FORNECEDOR")));
}

void TF_NotasEntradaDetalhe::b_modifica_itemClick(ui::Component*) {
    // The page in front decides which button counts: the service button on TabSheet10, the supply
    // one elsewhere. A disabled button stops the command even when it is called by another route.
    ui::SpeedButton* botao = PageControl1->activePage() == TabSheet10 ? b_modifica_servico : b_modifica_item;
    if (!botao->enabled()) return;
    if (!Q_Item_Entrada->active() || Q_Item_Entrada->isEmpty()) core::abort();
    if (!telaItem_) return;
    // The preparation hook is optional and runs before the screen opens on the item.
    if (const TelaItemEntrada& item = TelaItemEntradaInstalada(); item.preparaAlteracao) item.preparaAlteracao(*telaItem_);
    telaItem_->AlteraRegistro(Q_Item_Entrada);

    // Both flags are needed. BeforePost sets v_AlterouQuery when the item data changed, and
    // AfterPost sets v_ConfirmaAlteracao once the row is written. An edit that was cancelled or
    // changed nothing leaves at least one of them false, and the taxes are not regenerated.
    if (!(v_AlterouQuery && v_ConfirmaAlteracao)) return;
    // Cleared before the work starts, so opening the item screen again without a change does not
    // repeat the regeneration.
    v_AlterouQuery = false;
    v_ConfirmaAlteracao = false;
    garanteEdicao();
    // The item's post updated the ICMS ST total in the invoice dataset, and the block below is
    // given only the invoice key, so the invoice has to be stored first.
    Grava();
    garanteEdicao();
    db::Query bloco("Q_GeraTributacaoItem");
    framework::NaConexaoModulo(bloco);
    // The block commits by itself, so anything still pending in the same session becomes permanent
    // with it.
    bloco.setSql("BEGIN\n"
                 " velta_mat.pkg_tributacao_entrada.gera_tributacao_item(:sequencial_nota);\n"
                 "  COMMIT; \n"
                 "END;");
    bloco.paramByName("sequencial_nota").setValue(Nota().fieldByName("SEQUENCIAL_NOTA_ENTRADA").value());
    bloco.execSQL();
    // The grid still holds the lines from before the regeneration. It is closed, given the key and
    // freight flag again, and reopened to read the new ones.
    Q_Grid_Tributacao->close();
    Q_Grid_Tributacao->paramByName("SEQUENCIAL_NOTA_ENTRADA").setValue(Nota().fieldByName("SEQUENCIAL_NOTA_ENTRADA").value());
    Q_Grid_Tributacao->paramByName("FRETE").setAsFloat(campos::numero(Nota(), "EH_FRETE"));
    Q_Grid_Tributacao->open();
}

// Each refusal ends in an abort, so the row is not written and the user stays on the item. Values
// assigned before the refusal remain in the row being edited, and the steps simply assign them
// again on the next attempt.
void TF_NotasEntradaDetalhe::Q_Item_EntradaBeforePost(db::DataSet& d) {
    db::Database* banco = db::Database::find(framework::kConexaoModulo);
    // A missing connection is a setup error, not a refusal, so it raises an ordinary exception
    // with a text instead of the silent abort.
    if (!banco) throw core::Exception("Database 'Data_Base' not found");
    R::TabelasTributariasBanco tabelas(*banco);
    const double cfop = campos::numero(d, "CODIGO_NATUREZA_OPERACAO");

    // 1.
    d.fieldByName("NCM").setValue(d.fieldByName("NCM_ITEM").value());
    // 2.
    exige(R::ValidaCFOPEntrada(tabelas, cfop));
    // 3.
    const double diferido = campos::numero(d, "ICMS_DIFERIDO");
    // Both limits are accepted: 0 and 100 pass, 100.01 and -1 are refused. A Null percentage reads
    // as 0 and passes.
    if (diferido > 100) {
        ui::messageBox("Atenção! Porcentagem de ICMS Diferido não pode ser maior 100%. Por favor verifique!", "Atenção",
                       ui::MB_ICONERROR);
        core::abort();
    }
    if (diferido < 0) {
        ui::messageBox("Atenção! Porcentagem de ICMS Diferido não pode ser Menor que 0(zero)%. Por favor verifique!",
                       "Atenção", ui::MB_ICONERROR);
        core::abort();
    }
    // 4.
    exigeNoItem(telaItem_, R::ValidaBaseCreditoCFOP(tabelas, texto(d.findField("CODIGO_BASE_CREDITO")), cfop),
                "CODIGO_NATUREZA_OPERACAO");
    // The credit base and the credit type are each checked against the operation code, and a
    // refusal of either puts the focus on the operation code.
    exigeNoItem(telaItem_, R::ValidaTipoCreditoCFOP(tabelas, texto(d.findField("CODIGO_TIPO_CREDITO")), cfop),
                "CODIGO_NATUREZA_OPERACAO");
    // 5. to 7.
    exigeNoItem(telaItem_, R::ValidaTributacaoICMS(
        tabelas, {.codigo = texto(d.findField("CODIGO_SITUACAO_TRIBUTARIA")),
                  .verificaValores = true,
                  .aliquota = talvez(d.findField("ICMS")),
                  .regimeEspecial = V_PossuiRegimeEspecial,
                  .categoria = texto(Nota().findField("SEQUENCIAL_CATEGORIA_ENTRADA")),
                  .marca = std::nullopt,
                  .valor = talvez(d.findField("VALOR_ICMS_NFE")),
                  .transferenciaICMS = vnotaTransferenciaICMS}),
        "CODIGO_SITUACAO_TRIBUTARIA");
    // The rate and the value go through talvez, so the rule can tell an IPI left blank from an IPI
    // of zero. No mark is supplied here.
    exigeNoItem(telaItem_, R::ValidaTributacaoIPI(tabelas, {.codigo = texto(d.findField("SITUACAO_TRIBUTARIA_IPI")),
                                           .verificaValores = true,
                                           .aliquota = talvez(d.findField("IPI")),
                                           .marca = std::nullopt,
                                           .valor = talvez(d.findField("VALOR_IPI_NFE"))}),
                "SITUACAO_TRIBUTARIA_IPI");
    // PIS and COFINS are checked in one call under the PIS situation code, so a refusal caused by
    // a COFINS value also focuses the PIS code.
    exigeNoItem(telaItem_, R::ValidaTributacaoPISCofins(tabelas, {.codigo = texto(d.findField("SITUACAO_TRIBUTARIA_PIS")),
                                                 .verificaValores = true,
                                                 .aliquotaPIS = talvez(d.findField("ALIQUOTA_PERCENTUAL_PIS")),
                                                 .valorPIS = talvez(d.findField("VALOR_PIS_NFE")),
                                                 .aliquotaCofins = talvez(d.findField("ALIQUOTA_PERCENTUAL_COFINS")),
                                                 .valorCofins = talvez(d.findField("VALOR_COFINS_NFE")),
                                                 .marcaPIS = std::nullopt,
                                                 .marcaCofins = std::nullopt}),
                "SITUACAO_TRIBUTARIA_PIS");
    // 8.
    exige(R::ValidaPISCofinsPessoaFisica(tabelas, texto(d.findField("SITUACAO_TRIBUTARIA_PIS")),
                                         campos::numero(Nota(), "CODIGO_FORNECEDOR")));
    // 9.
    v_AlterouQuery = Funcoes::DadosAlterados(&d);
    // Stays false until AfterPost, so a refusal in a later step or a failed write never counts as
    // a confirmed change. The comparison just above is made before the steps below assign
    // quantities and ST fields, so their assignments do not count as changes by the user.
    v_ConfirmaAlteracao = false;
    // 10.
    {
        auto q = linha("SELECT VELTA_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA(:1, :2, :3) QTDE FROM DUAL",
                       {d.fieldByName("CODIGO_MATERIAL").value(), d.fieldByName("QUANTIDADE_UND").value(),
                        d.fieldByName("UNIDADE_ENTRADA").value()});
        // The entered conversion quantity is used only if the query returns no row. A row with a
        // Null result stores Null.
        d.fieldByName("QUANTIDADE").setValue(q->isEmpty() ? d.fieldByName("QUANTIDADE_CONVERSAO").value()
                                                          : q->fieldByName("QTDE").value());
    }
    // 11. Lots: the item screen's lot total (lots and transfers into the
    // item, in the stock unit) against the stock quantity, to four decimals.
    if (texto(d.findField("UTILIZA_LOTE_VALIDADE")) == "S" && d.state() == db::DataSetState::Edit) {
        // Reached only while an existing item is being edited; an item being inserted skips the
        // lot check.
        db::Query total("Q_TotalLote");
        framework::NaConexaoModulo(total);
        total.setSql(lotes::SQL_TotalLote);
        total.paramByName("SEQUENCIAL_ITEM_ENTRADA").setValue(d.fieldByName("SEQUENCIAL_ITEM_ENTRADA").value());
        total.open();
        if (lotes::LoteDivergeDaNota(campos::numero(total, "TOTAL_LOTE"), campos::numero(d, "QUANTIDADE_UND"))) {
            ui::messageDlg(lotes::MsgLoteDivergente, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
            core::abort();
        }
    }
    // 12.
    if (telaItem_)
        for (ui::Component* c : telaItem_->components())
            if (auto* caixa = dynamic_cast<ui::CheckBox*>(c); caixa && caixa->caption() == "Aplicação Direta")
                d.fieldByName("APLICACAO_DIRETA").setAsInteger(caixa->checked() ? 1 : 0);
    // 13. ICMS ST.
    {
        // Kept open for the whole block because two later steps use it: the test that the
        // situation code exists, and the base reduction rule.
        auto st = linha("SELECT SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO FROM VELTA_FIS.SITUACAO_TRIBUTARIA\n"
                        " WHERE CODIGO_SITUACAO_TRIBUTARIA = :1",
                        {d.fieldByName("CODIGO_SITUACAO_TRIBUTARIA").value()});
        // An unknown or empty code counts as no ST credit and takes the else branch. If the code
        // is filled in but unknown, it is refused further down.
        const bool creditoST = !st->isEmpty() && campos::numero(*st, "SUBSTITUICAO_TRIBUTARIA") == 1;
        auto zeroOuNulo = [&d](const char* c) { return campos::numero(d, c) == 0; };
        auto recusaItem = [this](const char* mensagem, const char* campo) {
            ui::messageDlg(mensagem, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
            focaCampoItem(telaItem_, campo);
            core::abort();
        };
        if (creditoST) {
            // With ST credit the base, the rate and the value are all mandatory. They are tested
            // in that order, and the first one missing takes the focus.
            if (zeroOuNulo("BASE_CALCULO_ICMS_ST")) recusaItem("Informe Base Calculo ICMS ST ", "BASE_CALCULO_ICMS_ST");
            if (zeroOuNulo("ALIQUOTA_ICMS_ST")) recusaItem("Informe Aliquota ICMS ST ", "ALIQUOTA_ICMS_ST");
            if (zeroOuNulo("VALOR_ICMS_ST")) recusaItem("Informe Valor ICMS ST ", "VALOR_ICMS_ST");
        } else {
            // Without credit these three are forced to zero whatever was typed. VALOR_ICMS_ST is
            // left alone, because the rules below depend on it.
            for (const char* c : {"BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST", "ALIQUOTA_REDUCAO_ICMS_ST"})
                d.fieldByName(c).setAsFloat(0);
            const db::Field* formatoCampo = d.findField("FORMATO_ICMS_ST_RETIDO");
            // A missing or Null format becomes 0, which matches neither of the two valid formats.
            const int formato = formatoCampo && !formatoCampo->isNull() ? formatoCampo->asInteger() : 0;
            auto recusaST = [this](const char* mensagem) {
                ui::messageDlg(mensagem, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
                if (telaItem_) {
                    auto* paginas = telaItem_->find<ui::PageControl>("PageControl2");
                    auto* st = telaItem_->find<ui::TabSheet>("TabSheet4");
                    // The page is brought to the front before the focus is moved, so that the
                    // format control is showing when it receives it.
                    if (paginas && st) paginas->setActivePage(st);
                    focaCampoItem(telaItem_, "FORMATO_ICMS_ST_RETIDO");
                }
                core::abort();
            };
            // An ST value needs a format: 35.00 with format 0 is refused. Format 1 then requires
            // only the retained value, while format 2 requires the retained base and rate as well.
            // A zero value with no format passes all three tests.
            if (campos::numero(d, "VALOR_ICMS_ST") > 0 && formato != 1 && formato != 2)
                recusaST("Quando ICMS ST Sem Aproveitamento de Crédito e for informado o valor de ICMS ST, é "
                         "Obrigatório Informar o Formato!");
            if (formato == 2 && (zeroOuNulo("BASE_CALCULO_ICMS_ST_RETIDO") || zeroOuNulo("ALIQUOTA_ICMS_ST_RETIDO")))
                recusaST("Quando ICMS ST Sem Aproveitamento de Crédito e Formato ICMS/ST Apurado no Momento da Entrada "
                         "no Estabecimento, é Obrigatório Informar Base de Calculo, Aliquota e Valor!");
            if ((formato == 1 || formato == 2) && zeroOuNulo("VALOR_ICMS_ST_RETIDO"))
                recusaST("Quando ICMS ST Sem Aproveitamento de Crédito for informado o Formato, é Obrigatório Informar o "
                         "valor de ICMS ST!");
        }
        // 14.
        if (!d.fieldByName("NCM").isNull()) validaNcm(d.fieldByName("NCM").asString());
        // 15.
        if (vRealizaApontamentoRetornoNotaRemessa == 1) {
            // The stored link is the key of the outgoing invoice, but the focus goes to the
            // control bound to NOTA_REMESSA.
            if (zeroOuNulo("SEQUENCIAL_NOTA_SAIDA"))
                recusaItem("Operação não permitida! A Categoria Nota Entrada está configurada para Realizar apontamento "
                           "de Retorno por Nota de Remessa, portanto, torna-se obrigatório o preenchimento da Nota "
                           "Remessa!",
                           "NOTA_REMESSA");
        } else {
            // When the category does not ask for the link, it is cleared, so a key filled in
            // earlier is not stored with the item.
            d.fieldByName("SEQUENCIAL_NOTA_SAIDA").clear();
        }
        // 16.
        if (!d.fieldByName("CODIGO_SITUACAO_TRIBUTARIA").isNull()) {
            if (st->isEmpty()) {
                ui::messageDlg("Código Situação Tributária ICMS inválido!", ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
                core::abort();
            }
            // A situation code with a reduction type above 0 requires a reduction rate; Null and 0
            // are both refused. A code without a reduction type accepts any rate.
            if (campos::numero(*st, "CODIGO_TIPO_REDUCAO") > 0 && campos::numero(d, "REDUCAO_ICMS") == 0)
                recusaItem("Atenção! Para CST de ICMS que utilize Redução da Base de Cálculo, é necessário informar a "
                           "Aliquota de Redução.",
                           "REDUCAO_ICMS");
        }
    }
    // 17.
    if (texto(Nota().findField("FORMA_CALCULO_DIFAL")) == "D" && campos::numero(d, "DIFERENCIAL_ALIQUOTA") > 0 &&
        campos::numero(d, "ALIQUOTA_ICMS_INTERNO") <= 0) {
        // Applies only when the invoice uses form "D" and the item has a positive differential. A
        // differential of 6 with the internal rate left blank is refused, because the blank reads
        // as 0.
        ui::messageDlg("Atenção! Para Forma de Base Calculo Dupla é necessário Informar a Aliquota Interna referente ao "
                       "Diferencial de Alíquota.",
                       ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        focaCampoItem(telaItem_, "ALIQUOTA_ICMS_INTERNO");
        core::abort();
    }
}

void TF_NotasEntradaDetalhe::Q_Item_EntradaAfterPost(db::DataSet& d) {
    // The item is written at once, inside the item screen's save.
    d.applyUpdates();
    d.commitUpdates();
    // Must follow the write above: the total is summed from the table, so an earlier call would
    // still count this item's former value.
    SOMAICMSST();
    // Set last, so an exception while writing or summing leaves it false and b_modifica_itemClick
    // does not regenerate the taxes.
    v_ConfirmaAlteracao = true;
}

void TF_NotasEntradaDetalhe::SOMAICMSST() {
    // Adds up all items of the invoice, so values of 10.00 and 25.50 give 35.50. NVL turns the
    // Null sum of an invoice without items into 0.
    auto q = linha("SELECT NVL(SUM(VALOR_ICMS_ST), 0) TOTAL FROM VELTA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                   {Nota().fieldByName("SEQUENCIAL_NOTA_ENTRADA").value()});
    garanteEdicao();
    // This changes only the invoice dataset; the total reaches the table when the invoice itself
    // is saved.
    Nota().fieldByName("SUBSTITUICAO_ICMS").setAsFloat(campos::numero(*q, "TOTAL"));
}
