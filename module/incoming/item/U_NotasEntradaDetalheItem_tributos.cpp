// The item screen's manual overrides and the PIS/COFINS rates of the item's
// fiscal class: what a click on an override box does to its column, its edit
// and the recomputation, and the rates a new PIS/COFINS code brings.
#include "U_NotasEntradaDetalheItem.h"

#include "core/errors.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "incoming/tax/CalculoSobrescrita.h"
#include "routines/Funcoes.h"

namespace {

using CalculoItem::CaixaSobrescrita;
using CalculoItem::ValidacaoSobrescrita;

// Null, empty or blank text (spaces and tabs only) becomes no value instead of 0, so
// CreditaPisCofins can tell a missing INCIDE_CUSTO_MEDIO from one stored as 0.
std::optional<double> opcionalDe(const core::Variant& v) {
    if (v.isNull() || v.toString().find_first_not_of(" \t") == std::string::npos) return std::nullopt;
    return campos::numero(v);
}

} // namespace

// ---------------------------------------------------------------- override boxes

void TF_NotasEntradaDetalheItem::SobrescritaClick(ui::Component* Sender) {
    // One row ties a box to the column it writes, the edit it opens and the kind under which
    // RegraSobrescrita judges it.
    struct Sobrescrita {
        ui::CheckBox* caixa;
        const char* campo;
        ui::WinControl* edicao;
        std::optional<CaixaSobrescrita> tipo;  // none: the rate-difference base, open by its box alone
    };
    const Sobrescrita tabela[] = {
        {chkLiberadaBaseICMS, "TRIBUTACAO_ALTERADA_MANUAL", DBEdit4, CaixaSobrescrita::BaseIcms},
        {chkLiberadoICMS, "LIBERADO_VALOR_ICMS_NFE", DBEdit5, CaixaSobrescrita::ValorIcms},
        {chkLiberadoIPI, "LIBERADO_VALOR_IPI_NFE", DBEdit48, CaixaSobrescrita::ValorIpi},
        {chkLiberadoPIS, "LIBERADO_VALOR_PIS_NFE", DBEdit56, CaixaSobrescrita::ValorPis},
        {chkLiberadoCOFINS, "LIBERADO_VALOR_COFINS_NFE", DBEdit57, CaixaSobrescrita::ValorCofins},
        {chkLiberadoISS, "LIBERADO_VALOR_ISS", DBEdit60, CaixaSobrescrita::ValorIss},
        {chkliberadifaliq, "LIBERA_BASE_DIF_ALIQUOTA", DBEditbasedif, std::nullopt},
        {chkLiberadaValorDesoneracao, "LIBERA_VALOR_DESONERACAO", DBEdit26, CaixaSobrescrita::ValorDesoneracao},
    };
    // The sender is matched by pointer, so a component outside the table changes nothing.
    const Sobrescrita* l = nullptr;
    for (const auto& s : tabela)
        if (s.caixa == Sender) l = &s;
    if (!l) return;
    ui::CheckBox* caixa = l->caixa;
    // Columns are written only while the item is in edit and the boxes are not being filled from
    // those same columns.
    const bool escreve = !sincronizando_ && editando();
    auto coluna = [&](ui::CheckBox* c, const char* campo) {
        // A column that already holds the box's state is not set again, which avoids a needless
        // field change.
        if (escreve && valor(campo) != (c->checked() ? 1 : 0)) poe(campo, core::Variant(c->checked() ? 1 : 0));
    };
    // Outside editing, and while the boxes take their columns' values, the
    // edit only follows its box.
    if (!l->tipo || !escreve) {
        coluna(caixa, l->campo);
        abreEdicao(l->edicao, caixa->checked());
        return;
    }

    // PIS and COFINS share one situation code, so the two boxes are handled as a pair: a click on
    // either writes both columns and is judged by the PIS code.
    const bool pisCofins = caixa == chkLiberadoPIS || caixa == chkLiberadoCOFINS;
    if (pisCofins) {
        coluna(chkLiberadoPIS, "LIBERADO_VALOR_PIS_NFE");
        coluna(chkLiberadoCOFINS, "LIBERADO_VALOR_COFINS_NFE");
    } else {
        coluna(caixa, l->campo);
    }

    // The rule gets a snapshot of the screen and returns decisions; the code after it only carries
    // them out, in a fixed order: uncheck, check the code, focus, clear the ICMS value box,
    // recompute.
    CalculoItem::SituacaoSobrescrita s;
    s.caixa = *l->tipo;
    s.marcada = caixa->checked();
    // Focus on the box is what tells a user's click from a change made by code. Unchecking the
    // ICMS value box recomputes the value when the box is the active control and keeps it when it
    // is not.
    s.clicada = activeControl() == caixa;
    // IPI has its own code and the PIS/COFINS pair uses the PIS one; the remaining boxes, ISS
    // included, pass the ICMS code.
    s.codigo = texto(*l->tipo == CaixaSobrescrita::ValorIpi ? "SITUACAO_TRIBUTARIA_IPI"
                     : pisCofins                            ? "SITUACAO_TRIBUTARIA_PIS"
                                                            : "CODIGO_SITUACAO_TRIBUTARIA");
    s.baseIss = valor("BASE_CALCULO_ISS");
    s.aliquotaIss = valor("ALIQUOTA_ISS");
    s.valorIcmsMarcada = chkLiberadoICMS->checked();
    s.pisMarcada = chkLiberadoPIS->checked();
    s.cofinsMarcada = chkLiberadoCOFINS->checked();
    const auto a = CalculoItem::RegraSobrescrita(s);

    if (a.desmarca) {
        // Unchecking runs this handling again for the unchecked box, which
        // writes its column.
        if (pisCofins) {
            // Both boxes of the pair are cleared, even when only one was clicked.
            for (ui::CheckBox* c : {chkLiberadoPIS, chkLiberadoCOFINS})
                if (c->checked()) c->setChecked(false);
            // The edits are closed explicitly because a box that was already unchecked is skipped
            // above, so no handling would run to close its edit.
            abreEdicao(DBEdit56, false);
            abreEdicao(DBEdit57, false);
        } else {
            if (caixa->checked()) caixa->setChecked(false);
            abreEdicao(l->edicao, false);
        }
        return;
    }

    // The code checks may change the box; its own handling then ran for the
    // new state and this one stops.
    if (!sobrescritaValidada(caixa, a.validacao)) return;
    // The relief edit is enabled and disabled along with its box here, in addition to being opened
    // or closed.
    if (caixa == chkLiberadaValorDesoneracao) {
        const bool aberto = caixa->checked();
        DBEdit26->setEnabled(aberto);
        abreEdicao(DBEdit26, aberto);
    }
    if (a.foca && l->edicao->canFocus()) l->edicao->setFocus();
    // This runs the handling of the ICMS value box as a change from code, since the focus is on
    // another box. It comes before the recomputation so that the column is already 0 when the
    // values are worked out.
    if (a.desmarcaValorIcms && chkLiberadoICMS->checked()) chkLiberadoICMS->setChecked(false);
    // Without flags nothing is recomputed and the value typed by the user stays.
    if (a.recalculo) Recalcula(*a.recalculo);
}

// Applies the checks of the item's codes or values to the box and its edit. The box's state on
// entry is kept and compared after the check: false means the check turned the box over, so its
// handling has already run for the new state and the caller must not go on with the old one.
bool TF_NotasEntradaDetalheItem::sobrescritaValidada(ui::CheckBox* caixa, CalculoItem::ValidacaoSobrescrita v) {
    const bool antes = caixa->checked();
    auto opcional = [this](const char* c) { return nulo(c) ? std::optional<double>() : std::optional(valor(c)); };
    // No state leaves the box alone. The check mark is set only when it differs, because setting
    // it runs SobrescritaClick again from inside this check.
    auto marca = [](ui::CheckBox* c, const std::optional<NotaEntradaRotinas::EstadoMarca>& m) {
        if (!m) return;
        c->setEnabled(m->habilitada);
        if (c->checked() != m->marcada) c->setChecked(m->marcada);
    };
    // Locks or opens a rate edit and, when the check asks for it, zeroes the rate and its value.
    // Columns already at 0 are not written.
    auto aliquota = [this](const std::optional<NotaEntradaRotinas::EstadoAliquota>& e, ui::WinControl* edicao,
                           const char* campoAliquota, const char* campoValor) {
        if (!e) return;
        habilita(edicao, e->habilitada, ui::clMenu);
        if (!e->zera) return;
        for (const char* c : {campoAliquota, campoValor})
            if (valor(c) != 0) poe(c, 0.0);
    };
    switch (v) {
    case ValidacaoSobrescrita::Nenhuma:
        break;
    case ValidacaoSobrescrita::PorMarca:
        // Only the ICMS base and the relief value are opened by their mark alone; with another box
        // the loop matches nothing and the method returns true.
        for (const auto& [c, e] : {std::pair<ui::CheckBox*, ui::WinControl*>{chkLiberadaBaseICMS, DBEdit4},
                                   {chkLiberadaValorDesoneracao, DBEdit26}})
            if (c == caixa)
                if (const auto estado = NotaEntradaRotinas::HabilitaCampoPorMarca(caixa->checked()))
                    abreEdicao(e, estado->aberto);
        break;
    case ValidacaoSobrescrita::PorValores: {
        // The ISS value depends on its base and rate, not on a code. With a base of 0, for
        // example, the box does not stay marked.
        const auto r = NotaEntradaRotinas::HabilitaCampoPorValores(valor("BASE_CALCULO_ISS"), valor("ALIQUOTA_ISS"),
                                                                   caixa->checked());
        if (!r) break;
        marca(caixa, r->marca);
        // The edit state in the result was worked out for the old mark, so it is not applied once
        // the box has changed.
        if (caixa->checked() != antes) return false;
        abreEdicao(DBEdit60, r->valor.aberto);
        break;
    }
    case ValidacaoSobrescrita::Icms: {
        NotaEntradaRotinas::EntradaValidaICMS e;
        e.codigo = texto("CODIGO_SITUACAO_TRIBUTARIA");
        // A null rate or value is passed as no value, which the check can tell from a typed 0.
        e.aliquota = opcional("ICMS");
        e.regimeEspecial = V_PossuiRegimeEspecial;
        e.marca = caixa->checked();
        e.valor = opcional("VALOR_ICMS_NFE");
        e.transferenciaICMS = vnotaTransferenciaICMS;
        const auto r = NotaEntradaRotinas::ValidaTributacaoICMS(tabelas(), e);
        mostra(r.mensagens);
        // The rate goes first: if the mark then changes, the nested handling already finds the
        // zeroed rate and value.
        aliquota(r.aliquota, DBEdit18, "ICMS", "VALOR_ICMS_NFE");
        marca(caixa, r.marca);
        if (caixa->checked() != antes) return false;
        if (r.valor) abreEdicao(DBEdit5, r.valor->aberto);
        break;
    }
    case ValidacaoSobrescrita::Ipi: {
        NotaEntradaRotinas::EntradaValidaIPI e;
        e.codigo = texto("SITUACAO_TRIBUTARIA_IPI");
        e.aliquota = opcional("IPI");
        e.marca = caixa->checked();
        e.valor = opcional("VALOR_IPI_NFE");
        // Same order as for ICMS: messages, rate, mark, and the value edit only if the box kept
        // its state.
        const auto r = NotaEntradaRotinas::ValidaTributacaoIPI(tabelas(), e);
        mostra(r.mensagens);
        aliquota(r.aliquota, DBEdit21, "IPI", "VALOR_IPI_NFE");
        marca(caixa, r.marca);
        if (caixa->checked() != antes) return false;
        if (r.valor) abreEdicao(DBEdit48, r.valor->aberto);
        break;
    }
    case ValidacaoSobrescrita::PisCofins: {
        const auto r = ValidaPisCofinsDaLinha(texto("SITUACAO_TRIBUTARIA_PIS"));
        // One check gives the state of both boxes. Only the clicked box is compared with its
        // earlier state, so a change in the other one does not stop the edits below from being
        // set.
        marca(chkLiberadoPIS, r.marcaPIS);
        marca(chkLiberadoCOFINS, r.marcaCofins);
        if (caixa->checked() != antes) return false;
        if (r.valorPIS) abreEdicao(DBEdit56, r.valorPIS->aberto);
        if (r.valorCofins) abreEdicao(DBEdit57, r.valorCofins->aberto);
        break;
    }
    }
    return true;
}

// Unchecking a marked box runs SobrescritaClick by itself. For an unchecked box there is no change
// to trigger it, so the handling is called directly and the edit still ends up in the right state.
// Called from an edit's exit, the box is not the active control, so a marked box is cleared
// without a recomputation; the exit does that itself.
void TF_NotasEntradaDetalheItem::LiberaSobrescrita(ui::CheckBox* caixa) {
    if (caixa->checked())
        caixa->setChecked(false);
    else
        SobrescritaClick(caixa);
}

// Checks a PIS/COFINS code against the item's rates, values and boxes. The code is a parameter, so
// it need not be the one in the column. Messages and the rate and value edits are dealt with here;
// the states of the boxes and of their value edits are only returned, for the caller to apply.
NotaEntradaRotinas::ResultadoValidacaoPISCofins TF_NotasEntradaDetalheItem::ValidaPisCofinsDaLinha(
    const std::string& codigo) {
    auto opcional = [this](const char* c) { return nulo(c) ? std::optional<double>() : std::optional(valor(c)); };
    NotaEntradaRotinas::EntradaValidaPISCofins e;
    e.codigo = codigo;
    e.aliquotaPIS = opcional("ALIQUOTA_PERCENTUAL_PIS");
    e.valorPIS = opcional("VALOR_PIS_NFE");
    e.aliquotaCofins = opcional("ALIQUOTA_PERCENTUAL_COFINS");
    e.valorCofins = opcional("VALOR_COFINS_NFE");
    e.marcaPIS = chkLiberadoPIS->checked();
    e.marcaCofins = chkLiberadoCOFINS->checked();
    auto r = NotaEntradaRotinas::ValidaTributacaoPISCofins(tabelas(), e);
    mostra(r.mensagens);
    // The two rates and two values are locked or opened together, and zeroed together when the
    // code calls for it.
    if (r.edicoes) {
        for (ui::WinControl* c : std::initializer_list<ui::WinControl*>{DBEdit53, DBEdit54, DBEdit56, DBEdit57})
            habilita(c, r.edicoes->habilitada, ui::clMenu);
        if (r.edicoes->zera)
            for (const char* c : {"ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS", "VALOR_PIS_NFE",
                                  "VALOR_COFINS_NFE"})
                if (valor(c) != 0) poe(c, 0.0);
    }
    return r;
}

// ---------------------------------------------------------------- PIS/COFINS rates of the fiscal class

std::optional<CalculoItem::RegraClassificacaoPisCofins> TF_NotasEntradaDetalheItem::RegraPisCofinsClassificacao(
    const std::string& codigo) {
    // The fiscal class of the item's NCM, compared digit by digit.
    const std::string ncm = texto("NCM");
    // Each missing link in the chain (NCM, class, supplier, rule) ends in no value, which
    // AliquotasPisCofinsPorClassificacao turns into false.
    if (ncm.empty()) return std::nullopt;
    // Punctuation in the class's code is ignored, so 8481.80.99 matches an item with 84818099. MIN
    // settles on the lowest id when several classes share the digits, and returns a null row when
    // none matches, hence the null test.
    const core::Variant classe =
        valorSql("SELECT /*PRG# 6775*/ MIN(C.ID_CLASSIFICACAO_FISCAL) FROM VELTA_FIS.CLASSIFICACAO_FISCAL C "
                 "WHERE VELTA.SO_NUMERO(C.CODIGO_NCM) = :ncm",
                 {{"ncm", core::Variant(ncm)}});
    if (classe.isNull()) return std::nullopt;

    // The supplier's kind of person.
    db::Field* f = Item() ? Item()->findField("CODIGO_FORNECEDOR") : nullptr;
    // The item's own supplier comes first; the invoice's is used when the item has no such field
    // or it is null.
    const core::Variant fornecedor =
        f && !f->isNull() ? f->value() : core::Variant(valorNota("CODIGO_FORNECEDOR"));
    auto consulta = framework::ConsultaModulo("SELECT /*PRG# 6775*/ E.TIPO_ENTIDADE FROM VELTA_MAT.FORNECEDOR F, "
                                              "VELTA_VEN.ENTIDADE E "
                                              "WHERE E.ID_ENTIDADE = F.ID_ENTIDADE AND F.CODIGO_FORNECEDOR = :fornecedor");
    db::Query& q = *consulta;
    q.paramByName("fornecedor").setValue(fornecedor);
    q.open();
    if (q.eof()) return std::nullopt;
    // The kind of person chooses the rule table below, since legal and natural persons have
    // separate rates. A null kind is passed on as empty text.
    const std::string tipo = q.field(0).isNull() ? std::string() : q.field(0).asString();
    // The same query object is closed here and reused with new SQL for the rule.
    q.close();

    // The class's rule for the item's CFOP and the code; rows of one CFOP
    // come in the order of their keys.
    const std::string tabela = CalculoItem::TabelaClassificacaoPisCofins(tipo);
    // Each table has its own key column, needed for the ordering. Table and column names cannot be
    // bound as parameters, so they are joined into the text.
    const std::string chave = tabela == "VELTA_FIS.CLASSIFICACAO_FISCAL_PC" ? "ID_CLASSIFICACAO_FISCAL_PC"
                                                                           : "ID_CLASSIFICACAO_FISCAL_PC_FIS";
    // The left join keeps a rule whose code has no row among the situations: its rates still come
    // back, with the type and the cost flag null.
    q.setSql("SELECT /*PRG# 6775*/ PC.ALIQUOTA_PIS, PC.ALIQUOTA_COFINS, S.CODIGO_TIPO_TRIBUTACAO, "
             "S.INCIDE_CUSTO_MEDIO FROM " + tabela + " PC "
             "LEFT JOIN VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS S "
             "ON S.CODIGO_SITUACAO_PIS_COFINS = PC.CODIGO_SITUACAO_PIS_COFINS "
             "WHERE PC.ID_CLASSIFICACAO_FISCAL = :classe AND PC.CODIGO_NATUREZA_OPERACAO = :cfop "
             "AND PC.CODIGO_SITUACAO_PIS_COFINS = :codigo "
             "ORDER BY PC.CODIGO_NATUREZA_OPERACAO, PC." + chave);
    q.paramByName("classe").setValue(classe);
    q.paramByName("cfop").setValue(core::Variant(valor("CODIGO_NATUREZA_OPERACAO")));
    q.paramByName("codigo").setValue(core::Variant(codigo));
    q.open();
    // Only the first row is used, so among several rules for the same CFOP and code the lowest key
    // wins.
    if (q.eof()) return std::nullopt;
    CalculoItem::RegraClassificacaoPisCofins r;
    r.aliquotaPis = campos::numero(q.field(0).value());
    r.aliquotaCofins = campos::numero(q.field(1).value());
    r.tipoTributacao = static_cast<int>(campos::numero(q.field(2).value()));
    r.incideCustoMedio = opcionalDe(q.field(3).value());
    return r;
}

// Applies the class's rule to the item. False means no rule was found and nothing was touched, so
// the caller can turn to other rates.
bool TF_NotasEntradaDetalheItem::AliquotasPisCofinsPorClassificacao(bool alterado,
                                                                    const CalculoItem::FlagsVerificaSituacao& f) {
    // The code comes from sit_trib_pis_cofins_new, not from the column, so that member must be set
    // before the call.
    const auto regra = RegraPisCofinsClassificacao(sit_trib_pis_cofins_new);
    if (!regra) return false;
    const bool credita = CalculoItem::CreditaPisCofins(regra->tipoTributacao, regra->incideCustoMedio);
    // The crediting boxes follow from the rule's type and cost flag and are locked, so the user
    // cannot set them against it.
    sincronizaCaixa(cbPis, credita);
    sincronizaCaixa(cbCofins, credita);
    cbPis->setEnabled(false);
    cbCofins->setEnabled(false);
    // With an unchanged code the crediting boxes are refreshed but the typed rates stay: 3 and 4
    // remain even if the rule says 1.2 and 5.5.
    if (!alterado) return true;
    poe("ALIQUOTA_PERCENTUAL_PIS", regra->aliquotaPis);
    poe("ALIQUOTA_PERCENTUAL_COFINS", regra->aliquotaCofins);
    // The rates are written first because the recomputed values depend on them.
    Recalcula(f);
    return true;
}

// ---------------------------------------------------------------- the boxes' and PIS/COFINS edits' wiring

void TF_NotasEntradaDetalheItem::LigaTributos() {
    // The override boxes are reached by the mouse only.
    const char* base = "Alterar o valor da base de cálculo";
    const char* imposto = "Alterar o valor do imposto";
    for (const auto& [c, dica] : {std::pair<ui::CheckBox*, const char*>{chkLiberadaBaseICMS, base},
                                  {chkLiberadoICMS, imposto},
                                  {chkLiberadoIPI, imposto},
                                  {chkLiberadoPIS, imposto},
                                  {chkLiberadoCOFINS, imposto},
                                  {chkLiberadoISS, imposto},
                                  {chkLiberadaValorDesoneracao, base}}) {
        // SobrescritaClick takes focus on a box as a sign of the user's click, so the Tab key must
        // not leave the focus there.
        c->setTabStop(false);
        c->setHint(dica);
        c->setShowHint(true);
    }
    // Each edit is tied to the member that keeps its value from before the change; PisCofinsExit
    // compares against it.
    lembra(DBEdit52, "BASE_CALCULO_PIS", base_pis_cofins_old);
    lembra(DBEdit53, "ALIQUOTA_PERCENTUAL_PIS", aliq_pis_old);
    lembra(DBEdit54, "ALIQUOTA_PERCENTUAL_COFINS", aliq_cofins_old);
    for (ui::data::DBEdit* e : {DBEdit52, DBEdit53, DBEdit54})
        e->OnExit = [this](ui::Component* s) { PisCofinsExit(s); };
}

void TF_NotasEntradaDetalheItem::PisCofinsExit(ui::Component* Sender) {
    // The flags say which values may be rewritten. Each branch releases boxes first and reads them
    // afterwards, so a box released by this very exit lets its value be recomputed, while one
    // still marked protects it.
    CalculoItem::FlagsVerificaSituacao f;
    if (Sender == DBEdit52) {
        base_pis_cofins_new = valor("BASE_CALCULO_PIS");
        // A changed base concerns both taxes, so both overrides are released; leaving the edit
        // without a change keeps them.
        if (base_pis_cofins_new != base_pis_cofins_old) {
            LiberaSobrescrita(chkLiberadoPIS);
            LiberaSobrescrita(chkLiberadoCOFINS);
        }
        f.atualizaValorPis = !marcada(chkLiberadoPIS);
        f.atualizaValorCofins = !marcada(chkLiberadoCOFINS);
    } else if (Sender == DBEdit53) {
        aliq_pis_new = valor("ALIQUOTA_PERCENTUAL_PIS");
        // A changed rate releases only its own tax: a new PIS rate leaves a typed COFINS value
        // alone.
        if (aliq_pis_new != aliq_pis_old) LiberaSobrescrita(chkLiberadoPIS);
        f.atualizaValorPis = !marcada(chkLiberadoPIS);
    } else if (Sender == DBEdit54) {
        aliq_cofins_new = valor("ALIQUOTA_PERCENTUAL_COFINS");
        if (aliq_cofins_new != aliq_cofins_old) LiberaSobrescrita(chkLiberadoCOFINS);
        f.atualizaValorCofins = !marcada(chkLiberadoCOFINS);
    } else {
        return;
    }
    // The recomputation runs on every exit from the three edits, even without a change; the flags
    // alone keep the overridden values out of it.
    Recalcula(f);
    AtualizaCreditoPisCofins();
}

// Works out the crediting boxes from the item's current code, without looking at the fiscal class.
// An empty or unknown code leaves them as they are; otherwise both get the same state and are
// locked.
void TF_NotasEntradaDetalheItem::AtualizaCreditoPisCofins() {
    const std::string codigo = texto("SITUACAO_TRIBUTARIA_PIS");
    if (codigo.empty()) return;
    auto situacao = Funcoes::BuscaCampos("VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS",
                                         "CODIGO_TIPO_TRIBUTACAO, INCIDE_CUSTO_MEDIO", "CODIGO_SITUACAO_PIS_COFINS",
                                         "", core::Variant(codigo));
    if (!situacao) return;
    const bool credita =
        CalculoItem::CreditaPisCofins(static_cast<int>(campos::numero(situacao->byName("CODIGO_TIPO_TRIBUTACAO").value())),
                                      opcionalDe(situacao->byName("INCIDE_CUSTO_MEDIO").value()));
    sincronizaCaixa(cbPis, credita);
    sincronizaCaixa(cbCofins, credita);
    cbPis->setEnabled(false);
    cbCofins->setEnabled(false);
}

// ---------------------------------------------------------------- highlighted ICMS

void TF_NotasEntradaDetalheItem::IcmsAlterado() {
    // During a recomputation the ICMS value may still change, so the copy to the highlighted ICMS
    // is only marked as due. Outside one it is made at once.
    if (recalculando_ > 0) {
        copiaPendente_ = true;
        return;
    }
    CopiaIcmsDestacado();
}
