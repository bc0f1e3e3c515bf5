// The item screen's DIFAL page and the difference of rates on the ICMS page:
// which way the difference is computed, its base and value by the item
// package's functions, the shared DIFAL of the destination state, and the
// credit base and type codes of the PIS/COFINS page.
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

// Takes the item row through the rate-difference and DIFAL computations and writes the results
// back to it. Row and note fields are copied into plain structs, the CalculoItem routines work on
// those structs with FuncoesDifalBanco as their way to the database functions, and the results
// return to the row through poe. The calculation form has to be known first, because both
// computations take it as input; it is also kept in FORMA_CALCULO_DIFAL, where
// CalculaDifalPartilha may read it again. For the credit codes, the search buttons store the
// picked code and then call the edit's exit handler, so typed and picked codes share one
// validation.
void TF_NotasEntradaDetalheItem::HabilitaAbaDifal() {
    // The DIFAL page belongs to the rate-difference computation; it shows for
    // entries from another state.
    const std::string cfop = nulo("CODIGO_NATUREZA_OPERACAO")
                                 ? std::string()
                                 : std::to_string(static_cast<long long>(valor("CODIGO_NATUREZA_OPERACAO")));
    // A null CFOP arrives here as an empty string, not as "0". The cast to an integer keeps
    // decimals out of the text: 2102.0 becomes "2102", where std::to_string of the double would
    // give "2102.000000".
    const bool visivel = CalculoItem::AbaDifalVisivel(cfop);
    tbDifal->setEnabled(visivel);
    tbDifal->setTabVisible(visivel);
}

namespace {

// The base and the value of the difference by the item package's functions.
class FuncoesDifalBanco : public NotaEntradaRotinas::FuncoesDifal {
public:
    // Parameters are bound by name, so the list order is free, but each name must match a
    // placeholder in the SQL text.
    double BaseDiferencialAliquota(const std::string& forma, double valorMercadoria, double diferencialAliquota,
                                   double aliquotaOrigem, double aliquotaInterno, int baseLiberada,
                                   double baseAtual) override {
        return campos::numero(umValor(
            "SELECT velta_mat.pkg_item_entrada.calcula_base_dif_aliquota(:p_forma_calculo_difal, "
            ":p_valor_mercadoria, :p_diferencial_aliquota, :p_aliquota_estado_origem, :p_aliquota_icms_interno, "
            ":p_libera_base_dif_aliquota, :p_base_diferencial_aliquota) BASE FROM VELTA.DUAL",
            {{"p_forma_calculo_difal", core::Variant(forma)},
             {"p_valor_mercadoria", core::Variant(valorMercadoria)},
             {"p_diferencial_aliquota", core::Variant(diferencialAliquota)},
             {"p_aliquota_estado_origem", core::Variant(aliquotaOrigem)},
             {"p_aliquota_icms_interno", core::Variant(aliquotaInterno)},
             {"p_libera_base_dif_aliquota", core::Variant(baseLiberada)},
             {"p_base_diferencial_aliquota", core::Variant(baseAtual)}}));
    }
    // The argument order differs from BaseDiferencialAliquota: the base comes before the rate
    // difference, and the internal rate before the origin rate. All of them are doubles, so a
    // swapped pair would compile without complaint and give a wrong value.
    double ValorDiferencialAliquota(const std::string& forma, double valorMercadoria, double base,
                                    double diferencialAliquota, double aliquotaInterno,
                                    double aliquotaOrigem) override {
        return campos::numero(umValor(
            "SELECT velta_mat.pkg_item_entrada.calcula_valor_dif_aliquota(:p_forma_calculo_difal, "
            ":p_valor_mercadoria, :p_base_diferencial_aliquota, :p_diferencial_aliquota, :p_aliquota_icms_interno, "
            ":p_aliquota_estado_origem) VALOR FROM VELTA.DUAL",
            {{"p_forma_calculo_difal", core::Variant(forma)},
             {"p_valor_mercadoria", core::Variant(valorMercadoria)},
             {"p_base_diferencial_aliquota", core::Variant(base)},
             {"p_diferencial_aliquota", core::Variant(diferencialAliquota)},
             {"p_aliquota_icms_interno", core::Variant(aliquotaInterno)},
             {"p_aliquota_estado_origem", core::Variant(aliquotaOrigem)}}));
    }

private:
    // Runs a query that yields one value and returns the first column of its first row. No row
    // gives a null Variant, which the callers pass through campos::numero like any other result.
    static core::Variant umValor(const std::string& sql,
                                 const std::vector<std::pair<std::string, core::Variant>>& params) {
        auto consulta = framework::ConsultaModulo(sql, "Q_Difal");
        // q only refers to the query held by consulta, so it must not be used beyond this
        // function.
        db::Query& q = *consulta;
        for (const auto& [nome, v] : params) q.paramByName(nome).setValue(v);
        q.open();
        return q.isEmpty() ? core::Variant() : q.field(0).value();
    }
};

} // namespace

// Collects what decides the form from the note and the item row and leaves the decision to the
// routine in NotaEntradaRotinas. It writes nothing to the row; the callers store the result. A
// missing module connection raises an exception, which also stops the calling computation before
// it has written anything.
std::string TF_NotasEntradaDetalheItem::FormaCalculoDifal() {
    db::Database* banco = db::Database::find(framework::kConexaoModulo);
    if (!banco) throw core::Exception(std::string("Database '") + framework::kConexaoModulo + "' not found");
    NotaEntradaRotinas::ItemDifal item;
    item.situacaoTributaria = texto("CODIGO_SITUACAO_TRIBUTARIA");
    // The origin is the state of the note's other party and the destination is the company's own
    // state, as suits an entry.
    item.ufOrigem = textoNota("UF_CLIENTE_FORNECEDOR");
    item.ufDestino = textoNota("UF_EMPRESA");
    // No note, no such column and a null value all become nullopt, so the routine can tell an
    // unfilled field from a real zero.
    auto talvezNota = [this](const char* campo) -> std::optional<double> {
        db::DataSet* nota = NotaEntrada();
        db::Field* f = nota ? nota->findField(campo) : nullptr;
        if (!f || f->isNull()) return std::nullopt;
        return f->asFloat();
    };
    // valor returns a plain double, which cannot say "null", so the null test has to come first.
    auto talvezItem = [this](const char* campo) -> std::optional<double> {
        if (nulo(campo)) return std::nullopt;
        return valor(campo);
    };
    item.naturezaEstabelecimento = talvezNota("NATUREZA_ESTABELECIMENTO");
    item.enquadramento = talvezNota("ENQUADRAMENTO");
    item.categoria = talvezNota("SEQUENCIAL_CATEGORIA_ENTRADA");
    item.classificacaoFiscal = talvezItem("ID_CLASSIFICACAO_FISCAL");
    item.cfop = talvezItem("CODIGO_NATUREZA_OPERACAO");
    item.dataEntrada = valorNota("DATA_ENTRADA");
    return NotaEntradaRotinas::FormaCalculoDifal(*banco, item, valorNota("CODIGO_FORNECEDOR"),
                                                 valor("CODIGO_MATERIAL"));
}

// The form is stored before the computation, so it is updated even when the routine returns false
// and the base and value stay as they were.
void TF_NotasEntradaDetalheItem::CalculaDiferencialAliquotaItem() {
    const std::string forma = FormaCalculoDifal();
    poe("FORMA_CALCULO_DIFAL", core::Variant(forma));
    // d is both input and output: it starts with the row's current base and value, and the same
    // two members are read back after the call.
    CalculoItem::DiferencialItem d;
    d.valorMercadoria = valor("VALOR_MERCADORIA");
    d.baseCalculoIcms = valor("BASE_CALCULO_ICMS");
    d.diferencialAliquota = valor("DIFERENCIAL_ALIQUOTA");
    d.aliquotaEstadoOrigem = valor("ALIQUOTA_ESTADO_ORIGEM");
    d.aliquotaIcmsInterno = valor("ALIQUOTA_ICMS_INTERNO");
    d.baseLiberada = chkliberadifaliq->checked();
    d.baseDiferencialAliquota = valor("BASE_DIFERENCIAL_ALIQUOTA");
    d.valorDiferencialAliquota = valor("VALOR_DIFERENCIAL_ALIQUOTA");
    FuncoesDifalBanco funcoes;
    if (!CalculoItem::CalculaDiferencialAliquotaItem(d, funcoes, forma)) return;
    poe("VALOR_DIFERENCIAL_ALIQUOTA", d.valorDiferencialAliquota);
    poe("BASE_DIFERENCIAL_ALIQUOTA", d.baseDiferencialAliquota);
}

// The four fields tested are the ones FormaCalculoDifal reads from the item row. While one of them
// is blank nothing is recomputed, and the form, base and value already in the row remain.
void TF_NotasEntradaDetalheItem::RecalculaDifalSeCompleto() {
    if (!editando()) return;
    if (semTexto("CODIGO_MATERIAL") || semTexto("ID_CLASSIFICACAO_FISCAL") || semTexto("CODIGO_NATUREZA_OPERACAO") ||
        semTexto("CODIGO_SITUACAO_TRIBUTARIA"))
        return;
    CalculaDiferencialAliquotaItem();
}

// With SOLICITAR_BOLETIM_OCORRENCIA at 1 the form already stored in the row is reused, as an empty
// string when null; otherwise it is worked out again from the note and the item.
void TF_NotasEntradaDetalheItem::CalculaDifalPartilha() {
    const std::string forma = valorNota("SOLICITAR_BOLETIM_OCORRENCIA") == 1
                                  ? (nulo("FORMA_CALCULO_DIFAL") ? std::string()
                                                                 : MainTable->fieldByName("FORMA_CALCULO_DIFAL").asString())
                                  : FormaCalculoDifal();
    // Nine columns feed the struct but only six are written back. The destination rate, the
    // reduction rate and the interstate rate are input only.
    CalculoItem::PartilhaDifal d;
    d.baseIcmsDestino = valor("DIFAL_BASE_ICMS_DESTINO");
    d.aliquotaIcmsDestino = valor("DIFAL_ALIQUOTA_ICMS_DESTINO");
    d.aliquotaReducaoDestino = valor("DIFAL_ALIQUOTA_REDUCAO_DESTINO");
    d.percentualPartilha = valor("DIFAL_PERCENTUAL_PARTILHA");
    d.aliquotaInterestadual = valor("DIFAL_ALIQUOTA_INTERESTADUAL");
    d.valorIcmsInicio = valor("DIFAL_VALOR_ICMS_INICIO");
    d.valorIcmsDestino = valor("DIFAL_VALOR_ICMS_DESTINO");
    d.percentualPobreza = valor("DIFAL_PERCENTUAL_POBREZA");
    d.valorCombatePobreza = valor("DIFAL_VALOR_COMBATE_POBREZA");
    FuncoesDifalBanco funcoes;
    const auto r = CalculoItem::CalculaDifalPartilha(d, funcoes, forma, valor("BASE_CALCULO_ICMS"),
                                                     valor("VALOR_MERCADORIA"));
    // NaoCalculada leaves the six columns untouched, yet the form is still stored at the end.
    if (r != CalculoItem::ResultadoPartilhaDifal::NaoCalculada) {
        const std::pair<const char*, double> colunas[] = {
            {"DIFAL_PERCENTUAL_PARTILHA", d.percentualPartilha},
            {"DIFAL_PERCENTUAL_POBREZA", d.percentualPobreza},
            {"DIFAL_BASE_ICMS_DESTINO", d.baseIcmsDestino},
            {"DIFAL_VALOR_ICMS_INICIO", d.valorIcmsInicio},
            {"DIFAL_VALOR_ICMS_DESTINO", d.valorIcmsDestino},
            {"DIFAL_VALOR_COMBATE_POBREZA", d.valorCombatePobreza},
        };
        // A column is written only when it is null or its value differs. If it holds 120.50 and
        // the result is 120.50 it is skipped, while a null column with a result of 0 is written as
        // 0.
        for (const auto& [campo, v] : colunas)
            if (nulo(campo) || valor(campo) != v) poe(campo, v);
    }
    poe("FORMA_CALCULO_DIFAL", core::Variant(forma));
}

// Blank text leaves at once, with no validation and no change to the description.
void TF_NotasEntradaDetalheItem::DBEdit49Exit(ui::Component*) {
    if (core::trim(DBEdit49->text()).empty()) return;
    const auto r = NotaEntradaRotinas::ValidaBaseCreditoCFOP(tabelas(), texto("CODIGO_BASE_CREDITO"),
                                                             valor("CODIGO_NATUREZA_OPERACAO"));
    // The description is updated before acceptance is tested, so it follows the typed code even
    // when that code is refused.
    if (texto("DESCRICAO_BASE_CREDITO") != r.descricao) poe("DESCRICAO_BASE_CREDITO", core::Variant(r.descricao));
    // The message and the acceptance are separate results: a code may bring a message and still be
    // accepted.
    if (r.mensagem) mostra({*r.mensagem});
    if (r.aceito) return;
    // The focus goes back to the edit before core::abort, which has to stay the last step.
    if (DBEdit49->canFocus()) DBEdit49->setFocus();
    core::abort();
}

// The test is on the field, not on the edit's text. A null code also clears its description, and
// that write is skipped when the description is already null.
void TF_NotasEntradaDetalheItem::DBEdit50Exit(ui::Component*) {
    if (nulo("CODIGO_TIPO_CREDITO")) {
        if (!nulo("DESCRICAO_TIPO_CREDITO")) poe("DESCRICAO_TIPO_CREDITO", core::Variant());
        return;
    }
    const auto r = NotaEntradaRotinas::ValidaTipoCreditoCFOP(tabelas(), texto("CODIGO_TIPO_CREDITO"),
                                                             valor("CODIGO_NATUREZA_OPERACAO"));
    if (texto("DESCRICAO_TIPO_CREDITO") != r.descricao) poe("DESCRICAO_TIPO_CREDITO", core::Variant(r.descricao));
    if (r.mensagem) mostra({*r.mensagem});
    if (!r.aceito) core::abort();
}

namespace {

// The credit codes of `tabela` that the CFOP admits by `tabelaCfop`. The CFOP
// is a number of the item row, written as an integer.
std::string SqlCreditoDaCfop(const char* tabela, const char* tabelaCfop, const char* colunaCfop, double cfop) {
    // Table and column names are joined into the text as they come, so they must be constants, as
    // in both callers. The CFOP passes through long long, so 1102.0 yields "= 1102".
    return std::string("SELECT t.codigo_credito \"Código\", t.descricao \"Descrição\" FROM ") + tabela +
           " t WHERE t.codigo_credito IN (SELECT c." + colunaCfop + " FROM " + tabelaCfop +
           " c WHERE c.codigo_natureza_operacao = " + std::to_string(static_cast<long long>(cfop)) +
           ") ORDER BY t.codigo_credito";
}

} // namespace

void TF_NotasEntradaDetalheItem::b_base_creditoClick(ui::Component*) {
    if (DBEdit49->canFocus()) DBEdit49->setFocus();
    const core::Variant r = pesquisa(SqlCreditoDaCfop("velta_fis.base_credito_pis_cofins", "velta_fis.base_credito_cfop",
                                                      "codigo_base_credito",
                                                      valor("CODIGO_NATUREZA_OPERACAO")),
                                     1);
    // A null result means nothing was picked, and the current code stays.
    if (r.isNull()) return;
    poe("CODIGO_BASE_CREDITO", r);
    // The exit handler fills in the description and checks the code without waiting for the focus
    // to leave. It looks at the edit's text first, so the code must be stored before this call.
    DBEdit49Exit(DBEdit49);
}

void TF_NotasEntradaDetalheItem::b_tipo_creditoClick(ui::Component*) {
    if (DBEdit50->canFocus()) DBEdit50->setFocus();
    const core::Variant r = pesquisa(SqlCreditoDaCfop("velta_fis.tipo_credito_pis_cofins", "velta_fis.tipo_credito_cfop",
                                                      "codigo_tipo_credito",
                                                      valor("CODIGO_NATUREZA_OPERACAO")),
                                     1);
    if (r.isNull()) return;
    poe("CODIGO_TIPO_CREDITO", r);
    // DBEdit50Exit reads the code from the row, so this call has to follow the poe above; called
    // earlier it would validate the previous code.
    DBEdit50Exit(DBEdit50);
}

void TF_NotasEntradaDetalheItem::tbDifalShow(ui::Component*) {
    if (edtDifaBaseCalcUFTermino->canFocus()) edtDifaBaseCalcUFTermino->setFocus();
}

void TF_NotasEntradaDetalheItem::btnCalculoDifalClick(ui::Component*) {
    if (valor("DIFAL_VALOR_ICMS_INICIO") <= 0 && valor("DIFAL_VALOR_ICMS_DESTINO") <= 0 &&
        valor("DIFAL_VALOR_COMBATE_POBREZA") <= 0) {
        CalculaDifalPartilha();
    } else if (ui::messageDlg("Deseja recalcular o DIFAL? Os valores da aba DIFAL serão atualizados.",
                              ui::MsgDlgType::Confirmation, ui::mbYesNo) == ui::mrYes) {
        CalculaDifalPartilha();
    }
    if (valorNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS") == 1 && valor("VALOR_ICMS_DESTACADO_NFE") > 0) {
        // The base is always marked for update, whereas each tax value is marked only while its
        // own release box is unticked.
        CalculoItem::FlagsVerificaSituacao f;
        f.atualizaBasePisCofins = true;
        f.atualizaValorPis = !marcada(chkLiberadoPIS);
        f.atualizaValorCofins = !marcada(chkLiberadoCOFINS);
        Recalcula(f);
    }
}

void TF_NotasEntradaDetalheItem::cbxDifAliquotaClick(ui::Component*) {
    if (sincronizando_ || !editando()) return;
    // The choice is stored before Valor_Unitario runs, so the row already holds the new flag by
    // then.
    poe("CREDITA_DIFERENCIAL_ALIQUOTA", core::Variant(cbxDifAliquota->checked() ? 1 : 0));
    Valor_Unitario();
}

// Only unticking the box recomputes, and CalculaDiferencialAliquotaItem then reads it as not
// released. SobrescritaClick runs in every case, even while sincronizando_ is set or the row is
// not being edited.
void TF_NotasEntradaDetalheItem::chkliberadifaliqClick(ui::Component* Sender) {
    if (!sincronizando_ && editando() && !chkliberadifaliq->checked() && DBEditbasedif->canFocus())
        CalculaDiferencialAliquotaItem();
    SobrescritaClick(Sender);
}
