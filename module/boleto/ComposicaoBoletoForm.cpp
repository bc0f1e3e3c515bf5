/*
 * Composes the selection's current row by turning the form's queries into plain column maps and
 * handing them, with two callbacks, to gb::CompoeBoleto. The company and parameter queries are
 * opened once and left open, while the agency and observation queries are opened and closed again
 * for the title at hand. Control comes back to the form during the composition, when the callbacks
 * read the observation and substitute its placeholders. The results then go into the form's
 * fields, which describe the last title composed.
 */
#include "ComposicaoBoletoForm.h"

#include "core/errors.h"
#include "db/dataset.h"
#include "db/field.h"
#include "db/query.h"

namespace boleto {

namespace {

// An absent column and a column holding Null come out alike, so numero gives 0 and texto an empty
// string for both.
core::Variant valorDe(const gb::Campos& c, const char* nome) {
    const auto it = c.find(nome);
    return it == c.end() ? core::Variant() : it->second;
}

double numero(const gb::Campos& c, const char* nome) {
    const core::Variant v = valorDe(c, nome);
    return v.isNull() ? 0.0 : v.toDouble();
}

std::string texto(const gb::Campos& c, const char* nome) {
    const core::Variant v = valorDe(c, nome);
    return v.isNull() ? std::string() : v.toString();
}

// Opens a run-wide query on one value of the row unless it is already open.
void abreSeFechada(db::Query& q, const char* parametro, const core::Variant& valor) {
    // The parameter is set at the first opening only; a run for another company must find these
    // queries closed, or it keeps the row already loaded.
    if (q.active()) return;
    q.paramByName(parametro).setValue(valor);
    q.open();
}

} // namespace

ValoresInstrucao ValoresDaLinha(const gb::Campos& linha) {
    ValoresInstrucao v;
    v.SequencialTitulo = numero(linha, "SEQUENCIAL_TITULO_RECEBER");
    v.DescontoAbatimento = numero(linha, "DESCONTO_ABATIMENTO");
    v.ValorMulta = numero(linha, "VALOR_MULTA");
    v.DiasProtesto = numero(linha, "DIAS_PROTESTO");
    v.Multa = numero(linha, "MULTA");
    v.MoraDiaria = numero(linha, "MORA_DIARIA");
    v.PercentualMoraDiaria = numero(linha, "PERCENTUAL_MORA_DIARIA");
    v.ValorDesconto = numero(linha, "VALOR_DESCONTO");
    v.Desconto = numero(linha, "DESCONTO");
    v.DataDesconto = texto(linha, "DATA_DESCONTO");
    v.DataProtesto = texto(linha, "DATA_PROTESTO");
    return v;
}

gb::ResultadoComposicao CompoeBoletoDoFormulario(TF_eDocImpressaoBoleto& form, const db::DataSet& selecao,
                                                 TgbTitulo& titulo, int opcaoValor, core::DateTime agora) {
    const std::optional<gb::Campos> linha = gb::CamposDaLinha(selecao);
    if (!linha) throw core::Exception("A seleção dos boletos não tem título corrente.");

    form.Seq_Titulo = numero(*linha, "SEQUENCIAL_TITULO_RECEBER");
    form.Codigo_Banco = numero(*linha, "CODIGO_BANCO");
    form.Banco_Correspondente = valorDe(*linha, "BANCO_CORRESPONDENTE");
    form.conta_correspondente = valorDe(*linha, "SEQ_CONTA_CORRESPONDENTE");

    abreSeFechada(*form.Q_DadosCedente, "EMPRESA", valorDe(*linha, "EMPRESA_LOCAL"));
    abreSeFechada(*form.Q_Parametros, "codigo_empresa", valorDe(*linha, "CODIGO_EMPRESA"));
    abreSeFechada(*form.Q_ParametrosFinanceiro, "CODIGO_EMPRESA", valorDe(*linha, "CODIGO_EMPRESA"));

    db::Query& agencia = *form.Q_AgenciaBoleto;
    // Closed first so that the opening reads this row's accounts instead of the previous title's.
    agencia.close();
    agencia.paramByName("SEQUENCIAL_CONTA_CORRENTE").setValue(valorDe(*linha, "SEQ_CONTA_CORRENTE_DEFAULT"));
    agencia.paramByName("SEQ_CONTA_CORRESPONDENTE").setValue(form.conta_correspondente);
    agencia.open();

    gb::EntradaComposicao e;
    e.linha = *linha;
    // No row becomes an empty map here, whose columns read as Null, whereas the two parameter maps
    // below stay without a value.
    e.cedente = gb::CamposDaLinha(*form.Q_DadosCedente).value_or(gb::Campos{});
    e.agencia = gb::CamposDaLinha(agencia).value_or(gb::Campos{});
    agencia.close();
    e.parametros = gb::CamposDaLinha(*form.Q_Parametros);
    e.parametrosFinanceiro = gb::CamposDaLinha(*form.Q_ParametrosFinanceiro);
    e.metodoFaturamento = form.Metodo_Faturamento;
    e.calculoMora = form.Calculo_Mora;
    e.numeroBoletoTitulo = form.NumeroBoletoTitulo;
    e.opcaoValor = opcaoValor;
    e.agora = agora;

    db::Query& observacao = *form.Q_Observacao_Banco;
    e.observacao = [&observacao](double banco, const core::Variant& conta) -> std::optional<gb::Campos> {
        observacao.close();
        observacao.paramByName("BANCO").setAsFloat(banco);
        observacao.paramByName("SEQUENCIAL_CONTA_CORRENTE").setValue(conta);
        observacao.open();
        // The row is copied into the map before the query closes, so the composition can go on
        // using it.
        std::optional<gb::Campos> c = gb::CamposDaLinha(observacao);
        observacao.close();
        return c;
    };
    // The lambda below captures this by reference, so it has to live until CompoeBoleto returns; e
    // must not be kept beyond this function.
    const ValoresInstrucao valores = ValoresDaLinha(*linha);
    e.substitui = [&form, &valores](const std::string& texto, int gerarObsPadraoVariaveis, int opcao) {
        gb::ObservacaoSubstituida s;
        s.texto = form.SubstituiInstrucoes(texto, valores, gerarObsPadraoVariaveis, opcao);
        // The flags describe the substitution just made, so they are read straight after it.
        s.observacaoValorAbatimento = form.ObservacaoValorAbatimento;
        s.observacaoDiasProtesto = form.ObservacaoDiasProtesto;
        return s;
    };

    gb::ResultadoComposicao r = gb::CompoeBoleto(titulo, e);
    form.V_PostoAgencia = r.postoAgencia;
    form.V_DadosAgenciaBoleto = r.dadosAgenciaBoleto;
    form.V_ObservacaoBoleto = r.observacaoBoleto;
    // If the composition never calls substitui, this replaces the flags an earlier title left on
    // the form.
    form.ObservacaoValorAbatimento = r.observacaoValorAbatimento;
    form.ObservacaoDiasProtesto = r.observacaoDiasProtesto;
    return r;
}

} // namespace boleto
