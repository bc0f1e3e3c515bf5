// The slip run of the electronic-document screen: the selection of the
// receivables of the run, and per receivable its stored slip reused or a new
// slip numbered, composed, turned into a PDF, stored and notified; at the end
// the run's slips merged and printed or opened.
#include "ComposicaoBoletoForm.h"
#include "HomologacaoBoleto.h"
#include "U_EdocImpressaoBoleto.h"
#include "U_MensagemNossoNumero.h"
#include "BoletoCobreBemX.h"

#include "core/datetime.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/field.h"
#include "db/query.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"

namespace {

// The callback lives in a function-local static, so it is constructed at first use whatever order
// the other source files initialise in; it stays empty until DefineTelaEDocBoleto fills it.
std::function<TelaEDocBoleto()>& estadoTela() {
    static std::function<TelaEDocBoleto()> e;
    return e;
}

// A column the selection does not carry counts as null, so a caller needs no separate test for its
// existence.
bool nulo(const db::DataSet& d, const char* campo) {
    const db::Field* f = d.findField(campo);
    return !f || f->isNull();
}

} // namespace

// Passing nullptr clears the callback, and EstadoTelaEDocBoleto then answers with a default state
// instead of calling an empty function.
void DefineTelaEDocBoleto(std::function<TelaEDocBoleto()> estado) { estadoTela() = std::move(estado); }

TelaEDocBoleto EstadoTelaEDocBoleto() { return estadoTela() ? estadoTela()() : TelaEDocBoleto{}; }

// Control never comes back from here: the receivables screen's mode gets an exception carrying the
// text, any other caller a dialog followed by a silent abort. GerarBoleto relies on this, since it
// goes on reading the row after each check.
void TF_eDocImpressaoBoleto::FalhaGeracao(const std::string& texto) {
    if (ImpressaoBoletoPelaTelaTituloReceber) throw core::Exception(texto);
    ui::messageDlg(texto, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
    core::abort();
}

bool TF_eDocImpressaoBoleto::GerenciarGeracaoBoleto(TOperacaoBoleto Operacao, bool Enviar, bool SomenteLinhaDigitavel) {
    const TelaEDocBoleto tela = EstadoTelaEDocBoleto();
    // "I" keeps GerarBoleto from mailing a slip that is already stored; "N" mails it again.
    std::string origem = "A", operacao = Operacao == TOperacaoBoleto::opVisualizar ? "I" : "N";
    if (tela.mostrando && tela.abaNFSe && Operacao == TOperacaoBoleto::opVisualizar) {
        origem = "M";
        operacao = "I";
    }
    // Regeneration is off and the value option is 0, so a stored slip is reused when there is one.
    return GerarBoleto(origem, operacao, 0, core::Clock::today(), "", false, Enviar, SomenteLinhaDigitavel);
}

// Numbers the receivable on the query's current row. The package call returns nothing, so the
// number is read back from the receivable's own column; an empty string means the column is still
// null afterwards.
std::string TF_eDocImpressaoBoleto::GerarNossoNumero() {
    db::Query& q = *Q_Impressao_Boleto_Laser;
    const core::Variant titulo = q.fieldByName("SEQUENCIAL_TITULO_RECEBER").value();
    db::Database* base = db::Database::find(framework::kConexaoModulo);
    if (!base) throw core::Exception("A conexão do módulo não está aberta.");
    // A transaction the caller already opened is used as it stands, and the commit or rollback
    // below ends that one too.
    if (!base->inTransaction()) base->startTransaction();
    try {
        auto bloco = framework::ConsultaModulo(
            "BEGIN VELTA_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO(p_sequencial_titulo_receber => "
            ":p_sequencial_titulo_receber); END;",
            "Q_GeraNossoNumero");
        bloco->paramByName("p_sequencial_titulo_receber").setValue(titulo);
        bloco->execSQL();
        // The number is committed before the slip is composed, so a failure further on leaves the
        // receivable numbered.
        if (base->inTransaction()) base->commit();
    } catch (...) {
        if (base->inTransaction()) base->rollback();
        throw;
    }
    const core::Variant nn =
        Funcoes::BuscaCampo("VELTA_FIN.TITULO_RECEBER", "NUMERO_TITULO_BANCO", "SEQUENCIAL_TITULO_RECEBER", "", titulo);
    return nn.isNull() ? std::string() : nn.toString();
}

// Walks the selection once, either reusing or generating each receivable's slip, and prints the
// merged list at the end. A refused receivable or a failed step throws and ends the run, while the
// slips stored before it remain; false comes from a notification or a print that reports failure.
bool TF_eDocImpressaoBoleto::GerarBoleto(const std::string& Origem, const std::string& Operacao, int OpcaoValor,
                                         core::DateTime DataBase, const std::string& Justificativa, bool regerar,
                                         bool Enviar, bool SomenteLinhaDigitavel) {
    bool Result = true;
    ui::Strings lista;
    bool PrintAtEnd = false;
    db::Query& q = *Q_Impressao_Boleto_Laser;
    // The query is a component of the form and may still hold the previous run's text and rows.
    q.close();
    q.setSql("");
    VDivergenciaHomologacao = false;

    const TelaEDocBoleto tela = EstadoTelaEDocBoleto();
    q.setSql(tela.mostrando && (tela.abaNFe || tela.abaNFSe) ? sql_boleto_avulso : sql_boleto_laser);
    // Both criterion blocks are switched off before one is switched on, so exactly one decides
    // which receivables enter the run.
    Funcoes::AlternaBlocosSQL(q, {"CRITERIO-00", "CRITERIO-01"}, false);
    Funcoes::AlternaBlocosSQL(q, {Origem == "A" ? "CRITERIO-01" : "CRITERIO-00"}, true);
    // Origin "A" sorts by invoice first: receivable 12 of invoice 20001 comes before receivable 10
    // of invoice 20002. The merged file follows this order.
    q.setSql(q.sql().text() + (Origem == "A" ? " ORDER BY t.nota_saida, t.sequencial_titulo_receber "
                                             : " ORDER BY t.sequencial_titulo_receber "));
    q.paramByName("DATA_BASE").setValue(core::Variant::dateTime(core::dateOf(DataBase)));
    q.paramByName("OPCAO_VALOR").setAsInteger(OpcaoValor);
    q.open();
    q.first();
    if (q.isEmpty()) FalhaGeracao("Não há boletos a serem impressos!");
    // A receivable with an authorisation code is exempt from the bank and account checks; the same
    // code turns regeneration off in the loop.
    if (campos::textoAparado(q, "SUPPLIER_CODIGO_AUTORIZACAO").empty()) {
        if (nulo(q, "CODIGO_BANCO"))
            FalhaGeracao("O título referente a nota " + campos::texto(q, "NOTA_SAIDA") +
                         " não esta relacionado a nenhum banco!");
        if (nulo(q, "CONTA_CORRENTE_DEFAULT"))
            FalhaGeracao("Não existe Conta Corrente cadastrada no título e nenhuma conta default neste banco!");
    }

    // The parameter and cedente queries follow each title's company and local
    // company: a title of another company reopens them for its own.
    core::Variant empresaAberta, localAberto;
    // The remembered companies start empty in each run, so a query left open by an earlier run is
    // reopened for the first title that has a company. The active checks cover a query that is
    // closed.
    auto acompanhaEmpresa = [&] {
        const core::Variant empresa = q.fieldByName("CODIGO_EMPRESA").value();
        const core::Variant local = q.fieldByName("EMPRESA_LOCAL").value();
        if (empresa.toString() != empresaAberta.toString() || !Q_Parametros->active()) {
            Q_Parametros->close();
            Q_ParametrosFinanceiro->close();
            Q_Parametros->paramByName("codigo_empresa").setValue(empresa);
            Q_Parametros->open();
            Q_ParametrosFinanceiro->paramByName("CODIGO_EMPRESA").setValue(empresa);
            Q_ParametrosFinanceiro->open();
            empresaAberta = empresa;
        }
        if (local.toString() != localAberto.toString() || !Q_DadosCedente->active()) {
            Q_DadosCedente->close();
            Q_DadosCedente->paramByName("EMPRESA").setValue(local);
            Q_DadosCedente->open();
            localAberto = local;
        }
    };

    bool regera = regerar;
    for (; !q.eof(); q.next()) {
        acompanhaEmpresa();
        const double titulo = campos::numero(q, "SEQUENCIAL_TITULO_RECEBER");
        if (campos::texto(q, "SITUACAO_APROVACAO") != "A" && !SomenteLinhaDigitavel)
            FalhaGeracao("Atenção! Não é permitido gerar Boleto de Títulos a Receber originados de Notas de Saída não "
                         "autorizada!");
        bool AddToList = true, EnviarTitulo = Enviar, Loaded = false;
        // The slip of such a species is still generated and stored; it is only kept out of the
        // mail and of the print list.
        if (Origem == "A" && Enviar && campos::numero(q, "NAO_EMITE_BOLETO_FATURAMENTO") == 1) {
            EnviarTitulo = false;
            AddToList = false;
        } else if (FEnviaBoletoApenasSeNaoExistir == 1) {
            // This has to be asked before the slip is stored further down, or a new slip would
            // already count as stored.
            AddToList = PrintAtEnd = !BoletoArmazenado(titulo);
        } else {
            AddToList = PrintAtEnd = true;
        }
        // These texts belong to one slip; clearing them keeps the previous receivable's agency and
        // remarks off the next.
        V_DadosAgenciaBoleto.clear();
        V_PostoAgencia.clear();
        V_ObservacaoBoleto.clear();
        if (!campos::textoAparado(q, "SUPPLIER_CODIGO_AUTORIZACAO").empty()) regera = false;

        std::string caminho;
        if (!regera) {
            // An empty path means nothing is stored, and the title then falls through to the
            // generation below.
            caminho = carregarBoleto(titulo);
            Loaded = !caminho.empty();
            if (Loaded && Operacao == "N") {
                if (GerarNotificacaoEnvioBoleto(titulo, EnviarTitulo)) {
                    Result = true;
                } else {
                    PrintAtEnd = false;
                    Result = false;
                }
            } else if (Loaded) {
                Result = true;
            }
        }
        if (regera || !Loaded) {
            // The form's fields are filled before the slip is made because the composition and the
            // OLE printing receive the form itself.
            Seq_Titulo = titulo;
            Codigo_Banco = campos::numero(q, "CODIGO_BANCO");
            Banco_Correspondente = q.fieldByName("BANCO_CORRESPONDENTE").value();
            conta_correspondente = q.fieldByName("SEQ_CONTA_CORRESPONDENTE").value();
            NumeroBoletoTitulo = GerarNossoNumero();
            // A correspondent bank takes precedence over the title's own bank in the range check,
            // with account 0 when it has none.
            if (!Banco_Correspondente.isNull()) {
                banco_NN = Banco_Correspondente.toDouble();
                sequencial_conta = conta_correspondente.isNull() ? 0 : conta_correspondente.toDouble();
            } else {
                banco_NN = Codigo_Banco;
                sequencial_conta = campos::numero(q, "SEQ_CONTA_CORRENTE_DEFAULT");
            }
            VerificaFaixaNossoNumero(banco_NN, sequencial_conta);
            const std::optional<gb::Campos> linha = gb::CamposDaLinha(q);
            // An account of the OLE component: this title printed through it
            // alone, nothing stored or mailed, and the run ends.
            if (linha && UtilizaCobreBemX(*linha)) {
                // For bank 104 the component gets the number without its first character:
                // "14000001" goes as "4000001". The ordinary composition below keeps it whole.
                if (Codigo_Banco == 104 && !NumeroBoletoTitulo.empty()) NumeroBoletoTitulo.erase(0, 1);
                ImprimirBoletoCobreBemX(*this);
                core::abort();
            }
            TgbTitulo boleto;
            const gb::ResultadoComposicao composto =
                boleto::CompoeBoletoDoFormulario(*this, q, boleto, OpcaoValor, core::Clock::now());
            // Cleared for each title, so a divergence found on one receivable does not hold back
            // the next; outside the receivables screen's mode it stays false.
            VDivergenciaHomologacao = false;
            if (ImpressaoBoletoPelaTelaTituloReceber) ValidarHomologacaoBoleto(*this);
            if (!VDivergenciaHomologacao) {
                try {
                    std::vector<std::string> impressas;
                    // The path is still empty at this point; the one GerarPDF leaves in it is then
                    // stored and added to the print list.
                    boleto.GerarPDF("X", Origem, caminho, impressas);
                    ui::Strings mensagem;
                    for (const std::string& l : impressas) mensagem.add(l);
                    const auto& l = composto.linhas;
                    // The eight lines go from index 7 down to 0. They share one type, so a changed
                    // order would compile unnoticed.
                    GravarBoletoGerado(caminho, Origem, mensagem, l[7], l[6], l[5], l[4], l[3], l[2], l[1], l[0],
                                       composto.linhaDigitavel, Justificativa, campos::numero(q, "VALOR"), titulo);
                    Result = true;
                    if (Origem == "A") {
                        if (!GerarNotificacaoEnvioBoleto(titulo, EnviarTitulo)) {
                            PrintAtEnd = false;
                            Result = false;
                        }
                    } else {
                        GerarNotificacaoEnvioBoleto(titulo, caminho, EnviarTitulo);
                    }
                } catch (...) {
                    Result = false;
                    throw;
                }
            }
        }
        if (AddToList) lista.add(caminho);
    }
    // A nonzero Faturamento leaves the printing out; when the run does print, the print's answer
    // becomes the result.
    if (PrintAtEnd && Faturamento == 0) Result = ImprimeBoletosGerados(lista);
    return Result;
}
