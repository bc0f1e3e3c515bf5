// The item screen's tax codes and tax edits: the CFOP and the DIEF operation,
// the ICMS, IPI, IVA and PIS/COFINS situation codes, the ICMS ST values, the
// ICMS relief and the rates and bases whose change recomputes the item.
#include "U_NotasEntradaDetalheItem.h"

#include "core/errors.h"
#include "core/utf.h"
#include "db/database.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "incoming/tax/CalculoDesoneracao.h"
#include "incoming/tax/CalculoDifal.h"
#include "incoming/tax/CalculoOutrosItens.h"
#include "incoming/tax/TabelasTributariasBanco.h"
#include "routines/Funcoes.h"
#include "routines/FuncoesInterface.h"

// ---------------------------------------------------------------- CFOP, ICMS code and the tax edits

void TF_NotasEntradaDetalheItem::configurarDief(const std::string& p_operacao, const std::string& p_localOperacao,
                                                double p_valorImposto) {
    // A tipo of "EI" locks the DIEF combo and empties a code already stored; any other tipo leaves
    // the combo open. The query is closed before its three parameters change and the list is
    // refreshed only after it reopens, so the combo offers the rows for the new operation, tipo
    // and ST value.
    DBLCBDief->setEnabled(p_localOperacao != "EI");
    if (p_localOperacao == "EI" && !nulo("OPERACAO_ST_DIEF")) poe("OPERACAO_ST_DIEF", core::Variant());
    qryDief->close();
    qryDief->paramByName("p_operacao").setValue(core::Variant(p_operacao));
    qryDief->paramByName("p_tipo").setValue(core::Variant(p_localOperacao));
    qryDief->paramByName("p_valor").setValue(core::Variant(p_valorImposto));
    qryDief->open();
    DBLCBDief->refreshList();
}

// Reads both DIEF columns of the current CFOP and picks one by whether the item carries ST. An
// unknown CFOP gives an empty text, which DBEdit22Exit stores as null. Any other result goes
// through std::stod there, so the columns must hold numeric text.
std::string TF_NotasEntradaDetalheItem::DefineOperacaoStDief() {
    auto n = Funcoes::BuscaCampos("VELTA_MAT.NATUREZA_OPERACAO", "OPERACAO_ST_DIEF, OPERACAO_ST_DIEF_SEM",
                                  "CODIGO_NATUREZA_OPERACAO", "", core::Variant(valor("CODIGO_NATUREZA_OPERACAO")));
    if (!n) return {};
    // Both ST values must be zero or less for the "SEM" column. With VALOR_ICMS_ST 0 and
    // VALOR_ICMS_ST_RETIDO 12.50, semST is false and OPERACAO_ST_DIEF is read.
    const bool semST = valor("VALOR_ICMS_ST") <= 0 && valor("VALOR_ICMS_ST_RETIDO") <= 0;
    return core::trim(n->byName(semST ? "OPERACAO_ST_DIEF_SEM" : "OPERACAO_ST_DIEF").asString());
}

// A row counts when it belongs to the company or has no company at all, so a general row serves
// every company. DBEdit22Exit asks with tipoImposto 3 for the PIS box and 4 for the COFINS box.
bool TF_NotasEntradaDetalheItem::ExisteObservacaoImposto(double empresa, double natureza, int tipoImposto) {
    try {
        return campos::numero(valorSql("SELECT /*PRG# 6775*/ COUNT(*) FROM velta_mat.observacao_imposto "
                               "WHERE sequencial_natureza_operacao = :natureza AND codigo_tipo_imposto = :tipo "
                               "AND (codigo_empresa = :empresa OR codigo_empresa IS NULL)",
                               {{"natureza", core::Variant(natureza)},
                                {"tipo", core::Variant(tipoImposto)},
                                {"empresa", core::Variant(empresa)}})) > 0;
    } catch (const core::Abort&) {
        // Abort has to pass through unchanged: turned into false, it would let the caller carry on
        // after a cancellation.
        throw;
    } catch (const std::exception&) {
        // Any other failure of the query reads as "no row", so the box is cleared and the CFOP
        // exit goes on.
        return false;
    }
}

void TF_NotasEntradaDetalheItem::CalculaDiferencialAliquota() {
    // Outside edit mode nothing is written. A null rate is passed as an absent optional instead of
    // 0, so the calculation can tell a rate not filled in from a real zero.
    if (!editando()) return;
    auto opcional = [this](const char* c) { return nulo(c) ? std::optional<double>() : std::optional(valor(c)); };
    poe("DIFERENCIAL_ALIQUOTA", NotaEntradaRotinas::DiferencialAliquota(opcional("ALIQUOTA_ICMS_INTERNO"),
                                                                        opcional("ALIQUOTA_ESTADO_ORIGEM")));
}

// COUNT on the column skips rows whose codigo_beneficio is null, so a row for the company and code
// counts only when it names a benefit.
bool TF_NotasEntradaDetalheItem::PossuiBeneficioIcms(const std::string& situacao, double empresa) {
    return campos::numero(valorSql("SELECT /*PRG# 6775*/ COUNT(codigo_beneficio) FROM velta_fis.empresa_beneficio_icms "
                           "WHERE codigo_empresa = :empresa AND codigo_situacao_tributaria = :situacao",
                           {{"empresa", core::Variant(empresa)}, {"situacao", core::Variant(situacao)}})) > 0;
}

// Looks only at adjustment rows with finalidade 'ID' for the state and entry category. An empty
// text means no code was found; the relief calculation receives this lookup as a callback.
std::string TF_NotasEntradaDetalheItem::BuscaCodAjusteIcmsDesonerado(const std::string& uf, double categoria) {
    const core::Variant v =
        valorSql("SELECT /*PRG# 6775*/ codigo_ajuste FROM velta_mat.categoria_ajustes_efd "
                 "WHERE uf = :uf AND finalidade = 'ID' AND sequencial_categoria_entrada = :categoria",
                 {{"uf", core::Variant(uf)}, {"categoria", core::Variant(categoria)}});
    return v.isNull() ? std::string() : core::trim(v.toString());
}

// Derives the kind from the company's state and the other party's state. The CFOP search filters
// by it, while a typed CFOP is checked against the same two states in DBEdit22Exit.
std::string TF_NotasEntradaDetalheItem::TipoNaturezaEsperado() const {
    return CalculoItem::TipoNaturezaEsperado(ufEmpresa(), textoNota("UF_CLIENTE_FORNECEDOR"));
}

// A note with EH_FRETE equal to 1 gets the whole CFOP list, since the state check on exit applies
// only when EH_FRETE is 0. The number given to pesquisa is the position of the column to return,
// counted from 1: here 2, the code.
void TF_NotasEntradaDetalheItem::b_cfopClick(ui::Component*) {
    if (DBEdit22->canFocus()) DBEdit22->setFocus();
    std::string sql = "SELECT NOME \"Descrição\", CODIGO_NATUREZA_OPERACAO \"Código\" FROM VELTA_MAT.NATUREZA_OPERACAO";
    // The kind is one of three fixed texts, never typed.
    if (valorNota("EH_FRETE") != 1) sql += " WHERE TIPO_NATUREZA = '" + TipoNaturezaEsperado() + "'";
    sql += " ORDER BY NOME";
    const core::Variant r = pesquisa(sql, 2);
    if (r.isNull()) return;
    poe("CODIGO_NATUREZA_OPERACAO", r);
    // The exit handler is called directly so that a picked CFOP goes through the same checks and
    // fills as a typed one.
    DBEdit22Exit(DBEdit22);
}

void TF_NotasEntradaDetalheItem::DBEdit22Exit(ui::Component*) {
    // The destructor refreshes the DIFAL tab on every way out: the early return, a refusal that
    // throws, or the normal end. Destructors are noexcept by default, so an exception escaping
    // from HabilitaAbaDifal would end the program.
    struct NoFim {
        TF_NotasEntradaDetalheItem* tela;
        ~NoFim() { tela->HabilitaAbaDifal(); }
    } noFim{this};

    // An empty CFOP is accepted here: both boxes are cleared and no lookup runs.
    if (nulo("CODIGO_NATUREZA_OPERACAO")) {
        sincronizaCaixa(cbPis, false);
        sincronizaCaixa(cbCofins, false);
        return;
    }
    const double cfop = valor("CODIGO_NATUREZA_OPERACAO");
    const auto valida = NotaEntradaRotinas::ValidaCFOPEntrada(tabelas(), cfop);
    // The message is optional, so a refusal can be silent. The old description is cleared first
    // because core::abort leaves the handler, and it would otherwise stay beside a CFOP that was
    // refused.
    if (!valida.aceito) {
        if (valida.mensagem) mostra({*valida.mensagem});
        poe("DESCRICAO_NATUREZA_OPERACAO", core::Variant());
        core::abort();
    }
    auto natureza = Funcoes::BuscaCampos("VELTA_MAT.NATUREZA_OPERACAO", "TIPO_NATUREZA, NOME, OPERACAO",
                                         "CODIGO_NATUREZA_OPERACAO", "", core::Variant(cfop));
    // The lines below dereference natureza, so they rely on recusa not returning.
    if (!natureza) recusa("CFOP inexistente !", DBEdit22);
    const std::string tipo = core::trim(natureza->byName("TIPO_NATUREZA").asString());
    const std::string operacao = core::trim(natureza->byName("OPERACAO").asString());
    // The state check applies only to notes that are not freight; for freight, any kind of CFOP
    // that passed the checks above is kept.
    if (valorNota("EH_FRETE") == 0) {
        if (auto r = CalculoItem::ValidaCFOPPorUF(ufEmpresa(), textoNota("UF_CLIENTE_FORNECEDOR"), tipo))
            recusa(*r, DBEdit22);
    }
    poe("DESCRICAO_NATUREZA_OPERACAO", natureza->byName("NOME").value());
    poe("TIPO_NATUREZA", core::Variant(tipo));
    poe("OPERACAO", core::Variant(operacao));

    const double empresa = valorNota("CODIGO_EMPRESA");
    // ExisteObservacaoImposto answers false on a query failure, so at worst these boxes end up
    // cleared and the exit is not blocked.
    sincronizaCaixa(cbPis, ExisteObservacaoImposto(empresa, cfop, 3));
    sincronizaCaixa(cbCofins, ExisteObservacaoImposto(empresa, cfop, 4));

    // TIPO_NATUREZA and OPERACAO are already on the row, and the combo's list is rebuilt before
    // the operation is chosen. An empty result is stored as null because std::stod throws on an
    // empty text.
    configurarDief(operacao, tipo, valor("VALOR_ICMS_ST"));
    const std::string dief = DefineOperacaoStDief();
    poe("OPERACAO_ST_DIEF", dief.empty() ? core::Variant() : core::Variant(std::stod(dief)));

    Q_BaseCreditoCFOP->close();
    Q_BaseCreditoCFOP->paramByName("codigo_natureza_operacao").setValue(core::Variant(cfop));
    Q_BaseCreditoCFOP->open();
    // The credit base and the credit type are both mandatory: a CFOP with no row, or with either
    // code null, is refused. The four item fields are cleared before recusa, since nothing after
    // it runs and the previous CFOP's credit data would remain.
    if (Q_BaseCreditoCFOP->isEmpty() || Q_BaseCreditoCFOP->fieldByName("CODIGO_BASE_CREDITO").isNull() ||
        Q_BaseCreditoCFOP->fieldByName("CODIGO_TIPO_CREDITO").isNull()) {
        Q_BaseCreditoCFOP->close();
        emEdicao();
        for (const char* c : {"CODIGO_BASE_CREDITO", "DESCRICAO_BASE_CREDITO", "CODIGO_TIPO_CREDITO",
                              "DESCRICAO_TIPO_CREDITO"})
            poe(c, core::Variant());
        // The cast to long long drops the decimals from the message: 1102.0 prints as "1102",
        // where std::to_string on the double would give "1102.000000".
        recusa("É necessário parametrizar a Base de Crédito e o Tipo de Crédito no cadastro de Natureza de Operação, "
               "para o CFOP " +
                   std::to_string(static_cast<long long>(cfop)) + "! Por favor, verifique!",
               DBEdit22);
    }
    emEdicao();
    // A new CFOP replaces the credit base and type; an unchanged one only fills gaps, so values
    // chosen on the item survive leaving the field again. With the same CFOP, a base already set
    // and an empty type, only the type and its description are written.
    const bool outroCfop = cfop != Cfop_Old;
    if (outroCfop || nulo("CODIGO_BASE_CREDITO")) {
        poe("CODIGO_BASE_CREDITO", Q_BaseCreditoCFOP->fieldByName("CODIGO_BASE_CREDITO").value());
        poe("DESCRICAO_BASE_CREDITO", Q_BaseCreditoCFOP->fieldByName("DESCRICAO_BASE_CREDITO").value());
    }
    if (outroCfop || nulo("CODIGO_TIPO_CREDITO")) {
        poe("CODIGO_TIPO_CREDITO", Q_BaseCreditoCFOP->fieldByName("CODIGO_TIPO_CREDITO").value());
        poe("DESCRICAO_TIPO_CREDITO", Q_BaseCreditoCFOP->fieldByName("DESCRICAO_TIPO_CREDITO").value());
    }
    Q_BaseCreditoCFOP->close();
}

// Writes the chosen code and then runs the full ICMS code exit, which validates it and recomputes
// the item.
void TF_NotasEntradaDetalheItem::b_STributariaClick(ui::Component*) {
    if (DBEdit23->canFocus()) DBEdit23->setFocus();
    const core::Variant r = pesquisa(
        "SELECT DESCRICAO \"Descrição\", CODIGO_SITUACAO_TRIBUTARIA \"Código\" FROM VELTA_FIS.SITUACAO_TRIBUTARIA "
        "ORDER BY DESCRICAO",
        2);
    if (r.isNull()) return;
    poe("CODIGO_SITUACAO_TRIBUTARIA", r);
    DBEdit23Exit(DBEdit23);
}

// Order matters throughout: validate the code, apply what the validation says about rate, box and
// value, refuse if needed, and only then load the description, recompute and record the code as
// the old one.
void TF_NotasEntradaDetalheItem::DBEdit23Exit(ui::Component*) {
    const std::string codigo = texto("CODIGO_SITUACAO_TRIBUTARIA");
    // An empty code is not an error here: the description goes and the rest is skipped. The IPI
    // and PIS/COFINS exits abort in the same case.
    if (codigo.empty()) {
        if (!nulo("DESCRICAO_SITUACAO_TRIBUTARIA")) poe("DESCRICAO_SITUACAO_TRIBUTARIA", core::Variant());
        return;
    }
    sit_trib_New = codigo;
    const bool alterado = sit_trib_New != sit_trib_Old;
    // Runs before chkLiberadoICMS is read into e.marca and into the recalculation flags, so both
    // see the box as this call leaves it.
    if (alterado) LiberaSobrescrita(chkLiberadoICMS);

    NotaEntradaRotinas::EntradaValidaICMS e;
    e.codigo = codigo;
    // The rate and value are passed only when not null, which lets the validation tell an empty
    // field from a zero.
    e.verificaValores = false;
    if (!nulo("ICMS")) e.aliquota = valor("ICMS");
    e.regimeEspecial = V_PossuiRegimeEspecial;
    e.marca = chkLiberadoICMS->checked();
    if (!nulo("VALOR_ICMS_NFE")) e.valor = valor("VALOR_ICMS_NFE");
    e.transferenciaICMS = vnotaTransferenciaICMS;
    const auto r = NotaEntradaRotinas::ValidaTributacaoICMS(tabelas(), e);
    // Messages are shown before the acceptance test, so they also appear when the code is
    // accepted.
    mostra(r.mensagens);
    // The rate, box and value answers are optional, and an absent one leaves its control as it
    // was. They are applied even when the code is about to be refused.
    if (r.aliquota) {
        habilita(DBEdit18, r.aliquota->habilitada, ui::clMenu);
        if (r.aliquota->zera) {
            if (valor("ICMS") != 0) poe("ICMS", 0.0);
            if (valor("VALOR_ICMS_NFE") != 0) poe("VALOR_ICMS_NFE", 0.0);
        }
    }
    if (r.marca) {
        chkLiberadoICMS->setEnabled(r.marca->habilitada);
        // The state is compared first so that setChecked runs only for a real change.
        if (chkLiberadoICMS->checked() != r.marca->marcada) chkLiberadoICMS->setChecked(r.marca->marcada);
    }
    if (r.valor) abreEdicao(DBEdit5, r.valor->aberto);
    // A refusal brings the ICMS tab forward and aborts before sit_trib_Old is updated, so the next
    // exit still treats the code as changed.
    if (!r.aceito) {
        PageControl2->setActivePage(TabICMS);
        if (DBEdit23->canFocus()) DBEdit23->setFocus();
        core::abort();
    }

    auto situacao = Funcoes::BuscaCampos("Velta_fis.Situacao_tributaria", "descricao, codigo_tipo_tributacao",
                                         "codigo_situacao_tributaria", "", core::Variant(codigo));
    if (situacao) {
        const core::Variant d = situacao->byName("descricao").value();
        if (texto("DESCRICAO_SITUACAO_TRIBUTARIA") != core::trim(d.isNull() ? std::string() : d.toString()))
            poe("DESCRICAO_SITUACAO_TRIBUTARIA", d);
        // Kept in a member because HabilitaIcmsDestacado below and CalculaDesoneracaoIcms depend
        // on it. If the code has no row, the earlier type stays.
        V_CodigoTipoTributacao = static_cast<int>(campos::numero(situacao->byName("codigo_tipo_tributacao").value()));
    }
    if (core::trim(DBEdit23->text()).empty()) {
        ui::messageDlg("Informe uma situação tributária válida", ui::MsgDlgType::Error,
                       ui::MsgDlgBtn::OK);
        if (DBEdit23->canFocus()) DBEdit23->setFocus();
    }
    HabilitaCamposDesoneracao(V_PossuiRegimeEspecial);
    CalculoItem::FlagsVerificaSituacao f;
    // The base is recomputed only for a new code, and the tax value whenever its override box is
    // unmarked. Changing the code with the box clear sets both flags; leaving the field unchanged
    // with the box clear sets only the value flag.
    f.atualizaBase = alterado;
    f.atualizaValorImposto = !marcada(chkLiberadoICMS);
    Recalcula(f);
    Valor_Unitario();
    if (DBEdit18->canFocus() && DBEdit18->enabled()) DBEdit18->setFocus();
    // Zeroed before the PIS/COFINS pass below, so that pass starts with no highlighted ICMS left
    // over from the previous code.
    if (alterado) poe("VALOR_ICMS_DESTACADO_NFE", 0.0);
    HabilitaIcmsDestacado(V_CodigoTipoTributacao);
    // When LIMINAR_EXCLUIR_ICMS_BASE_PIS is 1, the PIS/COFINS base depends on ICMS, so a new ICMS
    // code needs a second pass. Each tax value still respects its own override box.
    if (alterado && valorNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS") == 1) {
        CalculoItem::FlagsVerificaSituacao p;
        p.atualizaBasePisCofins = true;
        p.atualizaValorPis = !marcada(chkLiberadoPIS);
        p.atualizaValorCofins = !marcada(chkLiberadoCOFINS);
        Recalcula(p);
    }
    // RecalculaDesoneracao is a callback that may be unset, so it is tested before the call.
    if (alterado && RecalculaDesoneracao) RecalculaDesoneracao();
    // Recorded last: an abort or exception earlier leaves the old code in place and the change is
    // detected again.
    sit_trib_Old = sit_trib_New;
}

namespace {
// Requests only the ICMS value. Callers pass true when the override box is unmarked, meaning the
// value may be overwritten.
CalculoItem::FlagsVerificaSituacao soIcms(bool valorLivre) {
    CalculoItem::FlagsVerificaSituacao f;
    f.atualizaValorImposto = valorLivre;
    return f;
}
// Covers both taxes with one flag for their shared base. The base defaults to false, so a caller
// must ask explicitly before a base is replaced.
CalculoItem::FlagsVerificaSituacao soPisCofins(bool pisLivre, bool cofinsLivre, bool base = false) {
    CalculoItem::FlagsVerificaSituacao f;
    f.atualizaBasePisCofins = base;
    f.atualizaValorPis = pisLivre;
    f.atualizaValorCofins = cofinsLivre;
    return f;
}
} // namespace

// LiberaSobrescrita comes before the flags are built because they read chkLiberadoICMS. The
// rate-difference part follows only in edit mode and while LIBERA_BASE_DIF_ALIQUOTA is 0, so a
// base released for manual entry is not recomputed from here.
void TF_NotasEntradaDetalheItem::DBEdit4Exit(ui::Component*) {
    Valor_Unitario();
    base_New = valor("BASE_CALCULO_ICMS");
    if (base_New != base_Old) LiberaSobrescrita(chkLiberadoICMS);
    Recalcula(soIcms(!marcada(chkLiberadoICMS)));
    if (valor("LIBERA_BASE_DIF_ALIQUOTA") == 0 && editando()) CalculaDiferencialAliquotaItem();
}

// Makes no Recalcula call of its own: the ICMS value just entered is carried on to the unit value
// and the highlighted ICMS.
void TF_NotasEntradaDetalheItem::DBEdit5Exit(ui::Component*) {
    Valor_Unitario();
    CopiaIcmsDestacado();
}

void TF_NotasEntradaDetalheItem::edtIcmsDiferidoExit(ui::Component*) {
    Recalcula(soIcms(!marcada(chkLiberadoICMS)));
}

// Acts only when the note excludes ICMS from the PIS base and the item has highlighted ICMS above
// zero. The base flag is true because the base itself has to change.
void TF_NotasEntradaDetalheItem::CombatePobrezaExit(ui::Component*) {
    if (valorNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS") == 1 && valor("VALOR_ICMS_DESTACADO_NFE") > 0)
        Recalcula(soPisCofins(!marcada(chkLiberadoPIS), !marcada(chkLiberadoCOFINS), true));
}

// An unchanged rate returns at once. Otherwise the rate difference is refreshed first, so that
// RecalculaDifalSeCompleto finds the new one on the row.
void TF_NotasEntradaDetalheItem::OrigemExit(ui::Component*) {
    aliq_estado_origem_new = valor("ALIQUOTA_ESTADO_ORIGEM");
    if (aliq_estado_origem_new == aliq_estado_origem_old) return;
    CalculaDiferencialAliquota();
    RecalculaDifalSeCompleto();
}

// A changed COFINS base affects only the COFINS override, yet both values are requested, each
// subject to its own box. The base flag stays false so the recalculation is not asked to replace
// the base just typed.
void TF_NotasEntradaDetalheItem::BaseCofinsExit(ui::Component*) {
    Base_Calculo_Cofins_new = valor("BASE_CALCULO_COFINS");
    if (Base_Calculo_Cofins_new != Base_Calculo_Cofins_old) LiberaSobrescrita(chkLiberadoCOFINS);
    Recalcula(soPisCofins(!marcada(chkLiberadoPIS), !marcada(chkLiberadoCOFINS)));
}

// Compares first, so passing through the field without an edit triggers no PIS/COFINS pass.
void TF_NotasEntradaDetalheItem::edtIcmsDestacadoExit(ui::Component*) {
    Valor_Icms_Destacado_Nfe_New = valor("VALOR_ICMS_DESTACADO_NFE");
    if (Valor_Icms_Destacado_Nfe_New != Valor_Icms_Destacado_Nfe_Old)
        Recalcula(soPisCofins(!marcada(chkLiberadoPIS), !marcada(chkLiberadoCOFINS)));
}

// The relief value is requested only while its override box is unmarked; the RecalculaDesoneracao
// callback runs only if the rate really changed.
void TF_NotasEntradaDetalheItem::DBEdit25Exit(ui::Component*) {
    aliq_Desoneracao_New = valor("ALIQUOTA_DESONERACAO");
    const bool alterado = aliq_Desoneracao_New != aliq_Desoneracao_Old;
    if (alterado) LiberaSobrescrita(chkLiberadaValorDesoneracao);
    CalculoItem::FlagsVerificaSituacao f;
    f.atualizaValorDesoneracao = !marcada(chkLiberadaValorDesoneracao);
    Recalcula(f);
    if (alterado && RecalculaDesoneracao) RecalculaDesoneracao();
}

// ---------------------------------------------------------------- IPI code, ICMS ST and the IVA page

void TF_NotasEntradaDetalheItem::SpeedButton11Click(ui::Component*) {
    if (DBEdit38->canFocus()) DBEdit38->setFocus();
    const core::Variant r = pesquisa("SELECT DESCRICAO \"Descrição\", CODIGO_SITUACAO_IPI \"Código\" "
                                     "FROM VELTA_FIS.SITUACAO_TRIBUTARIA_IPI WHERE OPERACAO = 'E' ORDER BY DESCRICAO",
                                     2);
    if (r.isNull()) return;
    poe("SITUACAO_TRIBUTARIA_IPI", r);
    DBEdit38Exit(DBEdit38);
}

// Follows the same sequence as the ICMS code exit, with the IPI rate, value and override box.
void TF_NotasEntradaDetalheItem::DBEdit38Exit(ui::Component*) {
    sitTribIPINew = texto("SITUACAO_TRIBUTARIA_IPI");
    // An empty IPI code clears its description and then aborts, so whatever called this handler
    // stops too.
    if (sitTribIPINew.empty()) {
        if (!nulo("DESCRICAO_SITUACAO_IPI")) poe("DESCRICAO_SITUACAO_IPI", core::Variant());
        core::abort();
    }
    const bool alterado = sitTribIPINew != sitTribIPIOld;
    if (alterado) LiberaSobrescrita(chkLiberadoIPI);
    NotaEntradaRotinas::EntradaValidaIPI e;
    e.codigo = sitTribIPINew;
    e.verificaValores = false;
    if (!nulo("IPI")) e.aliquota = valor("IPI");
    e.marca = chkLiberadoIPI->checked();
    if (!nulo("VALOR_IPI_NFE")) e.valor = valor("VALOR_IPI_NFE");
    const auto r = NotaEntradaRotinas::ValidaTributacaoIPI(tabelas(), e);
    mostra(r.mensagens);
    // A rate answer can both lock the rate field and force zeros; only fields that are not already
    // zero are written.
    if (r.aliquota) {
        habilita(DBEdit21, r.aliquota->habilitada, ui::clMenu);
        if (r.aliquota->zera) {
            if (valor("IPI") != 0) poe("IPI", 0.0);
            if (valor("VALOR_IPI_NFE") != 0) poe("VALOR_IPI_NFE", 0.0);
        }
    }
    if (r.marca) {
        chkLiberadoIPI->setEnabled(r.marca->habilitada);
        if (chkLiberadoIPI->checked() != r.marca->marcada) chkLiberadoIPI->setChecked(r.marca->marcada);
    }
    if (r.valor) abreEdicao(DBEdit48, r.valor->aberto);
    // By this point the rate, box and value answers have already been applied; only the
    // description and the recalculation are skipped.
    if (!r.aceito) {
        PageControl2->setActivePage(TabIPI);
        if (DBEdit38->canFocus()) DBEdit38->setFocus();
        core::abort();
    }
    const core::Variant d = Funcoes::BuscaCampo("VELTA_FIS.SITUACAO_TRIBUTARIA_IPI", "DESCRICAO", "CODIGO_SITUACAO_IPI",
                                                "", core::Variant(sitTribIPINew));
    if (texto("DESCRICAO_SITUACAO_IPI") != (d.isNull() ? std::string() : core::trim(d.toString())))
        poe("DESCRICAO_SITUACAO_IPI", d);
    CalculoItem::FlagsVerificaSituacao f;
    // A new code rebuilds the IPI base. With the code unchanged, only the value is requested, and
    // only if its box is unmarked.
    f.atualizaBaseIpi = alterado;
    f.atualizaValorIpi = !marcada(chkLiberadoIPI);
    Recalcula(f);
}

// In formats 1 and 2 the retained ST is also the item's ST, so it is copied across. A null format
// is excluded explicitly and leaves VALOR_ICMS_ST alone.
void TF_NotasEntradaDetalheItem::ValorSTExit(ui::Component* Sender) {
    const double formato = valor("FORMATO_ICMS_ST_RETIDO");
    if (!nulo("FORMATO_ICMS_ST_RETIDO") && (formato == 1 || formato == 2))
        poe("VALOR_ICMS_ST", valor("VALOR_ICMS_ST_RETIDO"));
    Valor_Unitario();
    // The CFOP exit is repeated because the DIEF operation depends on the ST values. In format 1
    // with 35.00 retained, VALOR_ICMS_ST becomes 35.00 and DefineOperacaoStDief picks
    // OPERACAO_ST_DIEF. All CFOP checks run again, so this exit can also end in a CFOP refusal.
    DBEdit22Exit(Sender);
}

// Passes a default-built flag set: unlike the other exits, it names no particular base or value to
// update.
void TF_NotasEntradaDetalheItem::DBLCBFormatoICMSSTCloseUp(ui::Component*) { Recalcula({}); }

// The IVA page edits the same CODIGO_SITUACAO_TRIBUTARIA field as the ICMS page; only the controls
// and the exit handler differ.
void TF_NotasEntradaDetalheItem::B_RubroClick(ui::Component*) {
    if (DBEditRubro->canFocus()) DBEditRubro->setFocus();
    const core::Variant r = pesquisa(
        "SELECT DESCRICAO \"Descrição\", CODIGO_SITUACAO_TRIBUTARIA \"Código\" FROM VELTA_FIS.SITUACAO_TRIBUTARIA "
        "ORDER BY DESCRICAO",
        2);
    if (r.isNull()) return;
    poe("CODIGO_SITUACAO_TRIBUTARIA", r);
    DBEditRubroExit(DBEditRubro);
}

// The IVA counterpart of DBEdit23Exit. It gives the validation no override mark, leaves
// verificaValores at its default, and applies only the rate part of the answer. An empty code is
// validated as well, instead of returning early.
void TF_NotasEntradaDetalheItem::DBEditRubroExit(ui::Component*) {
    const std::string codigo = texto("CODIGO_SITUACAO_TRIBUTARIA");
    NotaEntradaRotinas::EntradaValidaICMS e;
    e.codigo = codigo;
    if (!nulo("ICMS")) e.aliquota = valor("ICMS");
    e.regimeEspecial = V_PossuiRegimeEspecial;
    if (!nulo("VALOR_ICMS_NFE")) e.valor = valor("VALOR_ICMS_NFE");
    e.transferenciaICMS = vnotaTransferenciaICMS;
    const auto r = NotaEntradaRotinas::ValidaTributacaoICMS(tabelas(), e);
    mostra(r.mensagens);
    if (r.aliquota) {
        habilita(DBEditAliquotaIVA, r.aliquota->habilitada, ui::clMenu);
        if (r.aliquota->zera) {
            if (valor("ICMS") != 0) poe("ICMS", 0.0);
            if (valor("VALOR_ICMS_NFE") != 0) poe("VALOR_ICMS_NFE", 0.0);
        }
    }
    // The refusal points to the IVA tab and its own code field, where the user is working.
    if (!r.aceito) {
        PageControl2->setActivePage(TabIVA);
        if (DBEditRubro->canFocus()) DBEditRubro->setFocus();
        core::abort();
    }
    if (!codigo.empty()) {
        const core::Variant d = Funcoes::BuscaCampo("Velta_fis.Situacao_tributaria", "descricao",
                                                    "codigo_situacao_tributaria", "", core::Variant(codigo));
        if (texto("DESCRICAO_SITUACAO_TRIBUTARIA") != (d.isNull() ? std::string() : core::trim(d.toString())))
            poe("DESCRICAO_SITUACAO_TRIBUTARIA", d);
    } else {
        ui::messageDlg("Informe uma situação tributária válida", ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        if (DBEditRubro->canFocus()) DBEditRubro->setFocus();
    }
    sit_trib_New = codigo;
    CalculoItem::FlagsVerificaSituacao f;
    // A first code, with sit_trib_Old empty, does not request a new base and value. Going from
    // "10" to "20" requests both.
    if (!sit_trib_Old.empty() && sit_trib_New != sit_trib_Old) {
        f.atualizaBase = true;
        f.atualizaValorImposto = true;
    }
    Recalcula(f);
    Valor_Unitario();
}

// This page has no override box in play: the tax value is requested exactly when the base differs
// from its old value. The base flag is not set, so the typed base is not asked to be rebuilt.
void TF_NotasEntradaDetalheItem::IvaBaseExit(ui::Component*) {
    Valor_Unitario();
    base_New = valor("BASE_CALCULO_ICMS");
    CalculoItem::FlagsVerificaSituacao f;
    f.atualizaValorImposto = base_New != base_Old;
    Recalcula(f);
}

void TF_NotasEntradaDetalheItem::IvaAliquotaExit(ui::Component*) {
    Valor_Unitario();
    aliq_New = valor("ICMS");
    CalculoItem::FlagsVerificaSituacao f;
    // A new rate requests the base as well as the value, unlike a new base in IvaBaseExit, which
    // requests the value alone.
    if (aliq_New != aliq_Old) {
        f.atualizaBase = true;
        f.atualizaValorImposto = true;
    }
    Recalcula(f);
}

// ---------------------------------------------------------------- ICMS relief

void TF_NotasEntradaDetalheItem::CalculaDesoneracaoIcms() {
    // Copies the row and the note into plain structures, lets the calculation change the item
    // structure, then writes back only what differs. Null or empty motive and adjustment code
    // become absent optionals, so the calculation can distinguish them from real values.
    CalculoItem::DesoneracaoItem d;
    d.aliquota = valor("ALIQUOTA_DESONERACAO");
    d.valor = valor("VALOR_DESONERACAO");
    if (!nulo("MOTIVO_DESONERACAO_ICMS")) d.motivo = valor("MOTIVO_DESONERACAO_ICMS");
    if (!texto("COD_AJUSTE_ICMS_DESONERADO").empty()) d.codAjuste = texto("COD_AJUSTE_ICMS_DESONERADO");
    d.liberaValor = valor("LIBERA_VALOR_DESONERACAO");
    d.baseCalculoIcms = valor("BASE_CALCULO_ICMS");
    d.valorMercadoria = valor("VALOR_MERCADORIA");
    d.reducaoIcms = valor("REDUCAO_ICMS");
    d.possuiResolucaoSefaz = valor("POSSUI_RESOLUCAO_ICMS_SEFAZ");
    // The snapshot is taken once the inputs are complete, so every later difference comes from the
    // calculation.
    const CalculoItem::DesoneracaoItem antes = d;

    CalculoItem::NotaDesoneracao n;
    if (!textoNota("SUFRAMA").empty()) n.suframa = textoNota("SUFRAMA");
    db::DataSet* nota = NotaEntrada();
    // A missing dataset, a missing column and a null all give no date. The entry date then falls
    // back to DateTime(0), while the SUFRAMA validity stays absent.
    auto data = [nota](const char* campo) -> std::optional<core::DateTime> {
        db::Field* f = nota ? nota->findField(campo) : nullptr;
        if (!f || f->isNull()) return std::nullopt;
        return f->value().toDateTime();
    };
    n.dataEntrada = data("DATA_ENTRADA").value_or(core::DateTime(0));
    n.dataValidadeSuframa = data("DATA_VALIDADE_SUFRAMA");
    n.orgaoPublico = valorNota("ORGAO_PUBLICO");
    n.exigeBeneficioFiscal = valorNota("EXIGE_BENEFICIO_FISCAL_ICMS");
    const CalculoItem::CodigoDesoneracao codigo{V_CodigoTipoTributacao, V_Diferimento, V_CodigoTipoReducao};
    const core::Variant metodo = Funcoes::LeConfiguracao("CALCULO_FATURAMENTO");
    const double empresa = valorNota("CODIGO_EMPRESA");
    const double categoria = valorNota("SEQUENCIAL_CATEGORIA_ENTRADA");
    // The benefit and adjustment lookups are passed as lambdas, so their SQL runs only if the
    // calculation calls them. They capture locals by reference and must not be kept beyond this
    // call.
    CalculoItem::CalculaDesoneracaoIcms(
        d, n, codigo, metodo.isNull() ? std::string() : core::trim(metodo.toString()),
        [&] { return PossuiBeneficioIcms(V_CodigoSituacaoTributaria, empresa); },
        [&] { return BuscaCodAjusteIcmsDesonerado(ufEmpresa(), categoria); });

    if (d.aliquota != antes.aliquota) poe("ALIQUOTA_DESONERACAO", d.aliquota);
    if (d.valor != antes.valor) poe("VALOR_DESONERACAO", d.valor);
    // An optional that lost its value is written as null: a motive of 7 that the calculation
    // removes empties the field, it does not become 0.
    if (d.motivo != antes.motivo)
        poe("MOTIVO_DESONERACAO_ICMS", d.motivo ? core::Variant(*d.motivo) : core::Variant());
    if (d.codAjuste != antes.codAjuste)
        poe("COD_AJUSTE_ICMS_DESONERADO", d.codAjuste ? core::Variant(*d.codAjuste) : core::Variant());
    if (d.liberaValor != antes.liberaValor) {
        poe("LIBERA_VALOR_DESONERACAO", d.liberaValor);
        // The guard is up while the box is set from code, so its change can be told from a user's
        // click. SobrescritaClick is then called once with the guard down, so the effects of the
        // new state are applied.
        sincronizando_ = true;
        chkLiberadaValorDesoneracao->setChecked(d.liberaValor == 1);
        sincronizando_ = false;
        SobrescritaClick(chkLiberadaValorDesoneracao);
    }
}

void TF_NotasEntradaDetalheItem::HabilitaCamposDesoneracao(double regime) {
    db::DataSet* nota = NotaEntrada();
    // The note's own column wins when the dataset has it; otherwise the entry category supplies
    // the setting. Testing findField first avoids reading a column the note does not have.
    const double boletim = nota && nota->findField("SOLICITAR_BOLETIM_OCORRENCIA")
                               ? valorNota("SOLICITAR_BOLETIM_OCORRENCIA")
                               : valorCategoria("SOLICITAR_BOLETIM_OCORRENCIA");
    const auto e = CalculoItem::HabilitaCamposDesoneracao(boletim, !texto("MOTIVO_DESONERACAO_ICMS").empty(),
                                                          valorNota("EXIGE_BENEFICIO_FISCAL_ICMS"), regime,
                                                          chkLiberadaValorDesoneracao->checked());
    // Rate and value are enabled separately because the override box and the other settings can
    // open one without the other. When the rule says to clear, both amounts go to zero.
    habilita(DBEdit25, e.aliquotaHabilitada, ui::clMenu);
    habilita(DBEdit26, e.valorHabilitado, ui::clMenu);
    if (e.zera) {
        if (valor("VALOR_DESONERACAO") != 0) poe("VALOR_DESONERACAO", 0.0);
        if (valor("ALIQUOTA_DESONERACAO") != 0) poe("ALIQUOTA_DESONERACAO", 0.0);
    }
}

// ---------------------------------------------------------------- tax edits that recompute

void TF_NotasEntradaDetalheItem::DBEdit19Exit(ui::Component*) {
    qtde_caixas_New = valor("QUANTIDADE_CAIXA");
    // Recomputes only if there was a positive quantity before: 10 to 12 recomputes, while 0 to 12
    // does not. liberaValores(false) precedes flagsValores, so the flags are built after the
    // overrides have been handled.
    if (qtde_caixas_New != qtde_caixas_Old && qtde_caixas_Old > 0) {
        liberaValores(false);
        CalculoItem::FlagsVerificaSituacao f = flagsValores(true);
        Recalcula(f);
    }
    const std::string codigo = texto("SITUACAO_TRIBUTARIA_PIS");
    auto situacao = codigo.empty() ? nullptr
                                   : Funcoes::BuscaCampos("VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS",
                                                          "CODIGO_TIPO_TRIBUTACAO, INCIDE_CUSTO_MEDIO",
                                                          "CODIGO_SITUACAO_PIS_COFINS", "", core::Variant(codigo));
    if (situacao) {
        const core::Variant incide = situacao->byName("INCIDE_CUSTO_MEDIO").value();
        // A blank INCIDE_CUSTO_MEDIO becomes an absent optional, while "0" is passed as 0.0, so
        // CreditaPisCofins can treat "not set" differently from zero.
        const bool semIncidencia = incide.isNull() || core::trim(incide.toString()).empty();
        const bool credita = CalculoItem::CreditaPisCofins(
            static_cast<int>(campos::numero(situacao->byName("CODIGO_TIPO_TRIBUTACAO").value())),
            semIncidencia ? std::optional<double>() : std::optional<double>(campos::numero(incide)));
        sincronizaCaixa(cbPis, credita);
        sincronizaCaixa(cbCofins, credita);
        // The boxes show a result derived from the code, so they are locked against manual change.
        // This part runs even when the quantity did not change.
        cbPis->setEnabled(false);
        cbCofins->setEnabled(false);
    }
}

// A changed ICMS rate goes through LiberaSobrescrita before the box is read; the value is then
// recomputed only if the box is unmarked. The base is not requested.
void TF_NotasEntradaDetalheItem::DBEdit18Exit(ui::Component*) {
    Valor_Unitario();
    aliq_New = valor("ICMS");
    if (aliq_New != aliq_Old) LiberaSobrescrita(chkLiberadoICMS);
    CalculoItem::FlagsVerificaSituacao f;
    f.atualizaValorImposto = !marcada(chkLiberadoICMS);
    Recalcula(f);
}

// The totals are refreshed before the recalculation. The reduction affects both base and value,
// and each has its own override box: with only the base box marked, the value is recomputed over
// the base that was kept.
void TF_NotasEntradaDetalheItem::DBEdit20Exit(ui::Component*) {
    Valor_Total_Item();
    Valor_Total();
    Valor_Unitario();
    aliq_red_New = valor("REDUCAO_ICMS");
    const bool alterado = aliq_red_New != aliq_red_Old;
    if (alterado) LiberaSobrescrita(chkLiberadoICMS);
    CalculoItem::FlagsVerificaSituacao f;
    f.atualizaValorImposto = !marcada(chkLiberadoICMS);
    f.atualizaBase = !marcada(chkLiberadaBaseICMS);
    Recalcula(f);
    // REDUCAO_ICMS is one of the inputs of the relief calculation, so a changed reduction has to
    // reach it as well.
    if (alterado && RecalculaDesoneracao) RecalculaDesoneracao();
}

// Shared by two fields: DBEdit21 means the rate, and any other sender is taken as the base. A new
// control wired here would therefore be treated as the IPI base. The conditional on the left of
// the assignment selects which member receives the new value.
void TF_NotasEntradaDetalheItem::IpiExit(ui::Component* Sender) {
    const bool taxa = Sender == DBEdit21;
    const double novo = valor(taxa ? "IPI" : "BASE_CALCULO_IPI");
    (taxa ? aliq_IPI_New : base_ipi_New) = novo;
    if (novo != (taxa ? aliq_IPI_Old : base_ipi_old)) LiberaSobrescrita(chkLiberadoIPI);
    CalculoItem::FlagsVerificaSituacao f;
    f.atualizaValorIpi = !marcada(chkLiberadoIPI);
    Recalcula(f);
}

// The test is the other way round from IpiExit: DBEdit58 means the base, and any other sender is
// taken as the ISS rate.
void TF_NotasEntradaDetalheItem::IssExit(ui::Component* Sender) {
    const bool base = Sender == DBEdit58;
    const double novo = valor(base ? "BASE_CALCULO_ISS" : "ALIQUOTA_ISS");
    (base ? base_iss_new : aliq_iss_new) = novo;
    if (novo != (base ? base_iss_old : aliq_iss_old)) LiberaSobrescrita(chkLiberadoISS);
    CalculoItem::FlagsVerificaSituacao f;
    f.atualizaValorIss = !marcada(chkLiberadoISS);
    Recalcula(f);
}

// The internal rate is the other half of the rate difference; like OrigemExit, it skips all work
// when the rate is unchanged.
void TF_NotasEntradaDetalheItem::DBEdit37Exit(ui::Component*) {
    aliq_icms_interno_new = valor("ALIQUOTA_ICMS_INTERNO");
    if (aliq_icms_interno_new == aliq_icms_interno_old) return;
    CalculaDiferencialAliquota();
    RecalculaDifalSeCompleto();
}

// Has no old value to compare with, so both steps run each time the field is left.
void TF_NotasEntradaDetalheItem::DBEditbasedifExit(ui::Component*) {
    CalculaDiferencialAliquota();
    RecalculaDifalSeCompleto();
}

void TF_NotasEntradaDetalheItem::DBEdit45Exit(ui::Component*) { Valor_Unitario(); }

// ---------------------------------------------------------------- PIS/COFINS code

void TF_NotasEntradaDetalheItem::b_sit_pis_cofinsClick(ui::Component*) {
    if (DBEdit51->canFocus()) DBEdit51->setFocus();
    const core::Variant r = pesquisa("SELECT S.CODIGO_SITUACAO_PIS_COFINS \"Código\", S.DESCRICAO \"Descrição\" "
                                     "FROM VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS S WHERE S.OPERACAO = 'E' "
                                     "ORDER BY S.CODIGO_SITUACAO_PIS_COFINS",
                                     1);
    if (r.isNull()) return;
    poe("SITUACAO_TRIBUTARIA_PIS", r);
    DBEdit51Exit(DBEdit51);
}

// One code, stored in SITUACAO_TRIBUTARIA_PIS, governs both PIS and COFINS, so a change affects
// both override boxes, both values and their shared base.
void TF_NotasEntradaDetalheItem::DBEdit51Exit(ui::Component*) {
    sit_trib_pis_cofins_new = texto("SITUACAO_TRIBUTARIA_PIS");
    if (sit_trib_pis_cofins_new.empty()) {
        if (!nulo("DESCRICAO_SITUACAO_PIS_COFINS")) poe("DESCRICAO_SITUACAO_PIS_COFINS", core::Variant());
        core::abort();
    }
    const bool alterado = sit_trib_pis_cofins_new != sit_trib_pis_cofins_old;
    // Done before the validation so that the boxes are in their new state when the answer is
    // applied and the flags below are read.
    if (alterado) {
        LiberaSobrescrita(chkLiberadoPIS);
        LiberaSobrescrita(chkLiberadoCOFINS);
    }
    const auto r = ValidaPisCofinsDaLinha(sit_trib_pis_cofins_new);
    // An absent answer leaves the box alone; the lambda keeps the two taxes under the same rule.
    auto caixa = [](ui::CheckBox* c, const std::optional<NotaEntradaRotinas::EstadoMarca>& m) {
        if (!m) return;
        c->setEnabled(m->habilitada);
        if (c->checked() != m->marcada) c->setChecked(m->marcada);
    };
    caixa(chkLiberadoPIS, r.marcaPIS);
    caixa(chkLiberadoCOFINS, r.marcaCofins);
    if (r.valorPIS) abreEdicao(DBEdit56, r.valorPIS->aberto);
    if (r.valorCofins) abreEdicao(DBEdit57, r.valorCofins->aberto);
    // Refusing here leaves the description, bases and rates as they were, though the box and value
    // answers above are already in effect.
    if (!r.aceito) {
        PageControl2->setActivePage(TabPISCOFINS);
        if (DBEdit51->canFocus()) DBEdit51->setFocus();
        core::abort();
    }
    // Limited to OPERACAO 'E', like the search list, so a code outside it gets no description.
    const core::Variant d = Funcoes::BuscaCampo("VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS", "DESCRICAO",
                                                "CODIGO_SITUACAO_PIS_COFINS", "OPERACAO = 'E'",
                                                core::Variant(sit_trib_pis_cofins_new));
    if (texto("DESCRICAO_SITUACAO_PIS_COFINS") != (d.isNull() ? std::string() : core::trim(d.toString())))
        poe("DESCRICAO_SITUACAO_PIS_COFINS", d);
    CalculoItem::FlagsVerificaSituacao f;
    f.atualizaValorPis = !marcada(chkLiberadoPIS);
    f.atualizaValorCofins = !marcada(chkLiberadoCOFINS);
    f.atualizaBasePisCofins = alterado;
    // This pass uses the rates still on the row. The same flags are reused further down, once
    // default rates have been written.
    Recalcula(f);
    // True means the fiscal class settled the rates, so the code's own defaults must not be
    // applied over them.
    if (AliquotasPisCofinsPorClassificacao(alterado, f)) return;

    // Without a rule of the fiscal class, the code's own row with the
    // company's regime gives the crediting boxes, the base deductions and, for
    // a new code, the default rates.
    auto codigo = Funcoes::BuscaCampos(
        "VELTA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS S, VELTA_FIS.EMPRESA E",
        "S.CODIGO_TIPO_TRIBUTACAO, S.INCIDE_CUSTO_MEDIO, S.ALIQ_PIS_NAO_CUMULATIVO, S.ALIQ_PIS_CUMULATIVO, "
        "S.ALIQ_COFINS_NAO_CUMULATIVO, S.ALIQ_COFINS_CUMULATIVO, S.POSSUI_EXCECAO_BASE_PIS_COFINS, "
        "S.DEDUZ_ICMS_BASE_PIS, S.DEDUZ_ICMS_BASE_COFINS, S.DEDUZ_FECP_BASE_PIS, S.DEDUZ_FECP_BASE_COFINS, "
        "E.INCIDENCIA_TRIB_PIS_COFINS",
        "S.CODIGO_SITUACAO_PIS_COFINS",
        "E.CODIGO_EMPRESA = " + std::to_string(static_cast<long long>(valorNota("CODIGO_EMPRESA"))),
        core::Variant(sit_trib_pis_cofins_new));
    // The two tables are paired without a join condition: the code picks the row of one and the
    // company the row of the other. If either is missing, the boxes, deductions and rates stay
    // untouched.
    if (!codigo) return;
    // Two readers for the same row: n gives a plain number, while opc keeps null or blank as
    // absent, for arguments where "not set" has its own meaning.
    auto n = [&codigo](const char* c) { return campos::numero(codigo->byName(c).value()); };
    auto opc = [&codigo](const char* c) {
        const core::Variant v = codigo->byName(c).value();
        return v.isNull() || core::trim(v.toString()).empty() ? std::optional<double>() : std::optional<double>(campos::numero(v));
    };
    const bool credita = CalculoItem::CreditaPisCofins(static_cast<int>(n("CODIGO_TIPO_TRIBUTACAO")),
                                                       opc("INCIDE_CUSTO_MEDIO"));
    sincronizaCaixa(cbPis, credita);
    sincronizaCaixa(cbCofins, credita);
    cbPis->setEnabled(false);
    cbCofins->setEnabled(false);
    // Writes a flag only when it changes something. A null flag against 0 stays null, a null flag
    // against 1 becomes 1, and a stored 1 against 0 becomes 0.
    for (const char* c : {"POSSUI_EXCECAO_BASE_PIS_COFINS", "DEDUZ_ICMS_BASE_PIS", "DEDUZ_ICMS_BASE_COFINS",
                          "DEDUZ_FECP_BASE_PIS", "DEDUZ_FECP_BASE_COFINS"})
        if (!nulo(c) || n(c) != 0)
            if (valor(c) != n(c)) poe(c, n(c));
    // With the code unchanged, the item's rates are kept, including any entered by hand.
    if (!alterado) return;
    // The company's regime decides between the cumulative and non-cumulative pair; it goes in as
    // an optional because the company may have none set.
    const auto aliquotas = CalculoItem::AliquotasPadraoPisCofins(
        opc("INCIDENCIA_TRIB_PIS_COFINS"), n("ALIQ_PIS_NAO_CUMULATIVO"), n("ALIQ_PIS_CUMULATIVO"),
        n("ALIQ_COFINS_NAO_CUMULATIVO"), n("ALIQ_COFINS_CUMULATIVO"));
    poe("ALIQUOTA_PERCENTUAL_PIS", aliquotas.pis);
    poe("ALIQUOTA_PERCENTUAL_COFINS", aliquotas.cofins);
    // Needed a second time because both rates were replaced after the first pass; without it the
    // values would still reflect the old rates.
    Recalcula(f);
}
