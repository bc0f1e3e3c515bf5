#pragma once
// TF_eDocImpressaoBoleto ("Detalhe Nota Faturada"): the worker form through
// which the electronic-document screen produces the bank slips of the
// receivables of its outgoing invoices. It is never shown. It owns the
// queries the slip composition reads, the billing settings read when it is
// created, the stored slips (VELTA_FIN.TITULO_RECEBER_BOLETO: one row per PDF,
// the newest by DATA_CRIACAO is the receivable's slip), the merged open or
// print of a run's slips, and the duplicata report the electronic-document
// screen prints (VELTA.CLAUSULA_IN key 8).
#include <functional>
#include <memory>
#include <string>

#include "InstrucoesBoleto.h"
#include "core/variant.h"
#include "framework/C_Filter.h"
#include "report/dataset_source.h"
#include "report/model.h"
#include "ui/graphics.h"
#include "ui/strings.h"

namespace db {
class DataSource;
class Query;
} // namespace db
namespace cobrebemx {
class TContaCorrente;
}

enum class TOperacaoBoleto { opEnviar, opReenviar, opVisualizar };

class TF_eDocImpressaoBoleto : public TFilter {
    VELTA_UI_CLASS("TF_eDocImpressaoBoleto", TFilter)
public:
    explicit TF_eDocImpressaoBoleto(ui::Component* AOwner = nullptr);
    ~TF_eDocImpressaoBoleto() override;

    ui::SpeedButton* B_Sair = nullptr;

    // The run's selection (its text is set by the run) and the second text it keeps.
    std::unique_ptr<db::Query> Q_Impressao_Boleto_Laser;
    std::unique_ptr<db::Query> Q_Impressao_Boleto_Avulsa_Laser;
    // Sales parameters (:codigo_empresa) and finance parameters (:CODIGO_EMPRESA) of a company.
    std::unique_ptr<db::Query> Q_Parametros;
    std::unique_ptr<db::Query> Q_ParametrosFinanceiro;
    // The issuing company :EMPRESA; with the billing method "METODO_E" company 1
    // reads company 3 and company 2 reads company 4.
    std::unique_ptr<db::Query> Q_DadosCedente;
    // The observation of the account :SEQUENCIAL_CONTA_CORRENTE when it uses its
    // own, else of the bank :BANCO, with GERAR_OBS_PADRAO_VARIAVEIS.
    std::unique_ptr<db::Query> Q_Observacao_Banco;
    // One row: the agency and account data of :SEQUENCIAL_CONTA_CORRENTE and of
    // :SEQ_CONTA_CORRESPONDENTE, each column the maximum over both accounts' rows.
    std::unique_ptr<db::Query> Q_AgenciaBoleto;
    // The duplicatas of the invoices of key 8, and their A4 report: one page per
    // row with two copies, "1ª Via" and "2ª Via".
    std::unique_ptr<db::Query> Q_Duplicata;
    std::unique_ptr<db::DataSource> DS_Duplicata;
    std::unique_ptr<report::DataSetSource> ppBDEPpDuplicata;
    report::Report ppRpDuplicata;

    // The lookups of the placeholder steps 1 to 3 (the module's connection unless replaced).
    boleto::ConsultasInstrucao Consultas;

    double Empresa = 0;
    bool ImpressaoBoletoPelaTelaTituloReceber = false;
    bool VDivergenciaHomologacao = false;
    std::string Metodo_Faturamento, Calculo_Mora, Calculo_Multa;
    std::string sql_boleto_laser, sql_boleto_avulso;
    double Seq_Titulo = 0, Codigo_Banco = 0;
    core::Variant Banco_Correspondente, conta_correspondente;
    double banco_NN = 0, sequencial_conta = 0;
    std::string NumeroBoletoTitulo;
    int ObservacaoValorAbatimento = 0, ObservacaoDiasProtesto = 0;
    std::string V_PostoAgencia, V_DadosAgenciaBoleto, V_ObservacaoBoleto;
    // The OLE slip component of an account that prints through it, and its
    // image folder followed by the logo's file name.
    std::shared_ptr<cobrebemx::TContaCorrente> CobreBemX;
    std::string CaminhoExe;
    int Imprimir = 0;
    int Faturamento = 0;

    void EnviaBoletoApenasSeNaoExistir(int valor) { FEnviaBoletoApenasSeNaoExistir = valor; }
    int enviaBoletoApenasSeNaoExistir() const { return FEnviaBoletoApenasSeNaoExistir; }

    virtual void FormCreate(ui::Component* Sender);
    virtual void B_SairClick(ui::Component* Sender);

    // Stores the PDF file Arquivo as the receivable's newest slip and writes the
    // typed line into the receivable, both or neither (one transaction, or the
    // caller's). Raises on a database error or a receivable that does not exist.
    bool GravarBoletoGerado(const std::string& Arquivo, const std::string& Origem, const ui::Strings& Mensagem,
                            const std::string& Linha8, const std::string& Linha7, const std::string& Linha6,
                            const std::string& Linha5, const std::string& Linha4, const std::string& Linha3,
                            const std::string& Linha2, const std::string& Linha1, const std::string& LinhaDigitavel,
                            const std::string& Justificativa, double Valor, double SequencialTitulo);
    // Whether the receivable has a stored slip.
    bool BoletoArmazenado(double SequencialTitulo);
    // The newest stored slip of the receivable written into the form's private
    // temporary folder under its stored name (made a valid base name), or a
    // generated one when that is empty; "" when there is none or on any failure.
    std::string carregarBoleto(double SequencialTitulo);
    // Merges the files into "Merge.pdf" and opens it (the user's emission mode
    // "V", or Imprimir 0) or prints it. False on any failure (a desktop program
    // that does not start included), shown to nobody.
    bool ImprimeBoletosGerados(const ui::Strings& Boletos);

    // The placeholder steps with the form's lookups and the application's separators.
    std::string SubstituiNumeroNota(const std::string& Texto, double SequencialTitulo);
    std::string SubstituiNumeroPedido(const std::string& Texto, double SequencialTitulo);
    std::string SubstituiCodigoClienteAgente(const std::string& Texto, double SequencialTitulo);
    std::string SubstituiValorAbatimento(const std::string& Texto, int GerarObsPadraoVariaveis, double OpcaoValor,
                                         double DescontoAbatimento);
    std::string SubstituiValorMultaTitulo(const std::string& Texto, double ValorMulta);
    std::string SubstituiDiasProtesto(const std::string& Texto, int GerarObsPadraoVariaveis, double DiasProtesto);
    std::string SubstituiMulta(const std::string& Texto, double Multa, double ValorMulta);
    std::string SubstituiMoraDiaria(const std::string& Texto, double PercentualMoraDiaria, double MoraDiaria);
    std::string SubstituiDesconto(const std::string& Texto, double Desconto, double ValorDesconto);
    std::string SubstituiDataDesconto(const std::string& DataTexto, const std::string& Texto);
    std::string SubstituiDataProtesto(const std::string& DataTexto, const std::string& Texto);
    // The eleven steps in order; sets ObservacaoValorAbatimento and ObservacaoDiasProtesto.
    std::string SubstituiInstrucoes(const std::string& Observacao, const boleto::ValoresInstrucao& v,
                                    int GerarObsPadraoVariaveis, int OpcaoValor);

    // The folder the stored slips are written into (made on first use, the
    // user's only).
    static std::string PastaBoletos();

    // Queues the e-mail of one receivable's slip through the notification
    // composer (never sends it): Caminho is the PDF to attach, empty for the
    // receivable's latest stored slip. True when nothing was to be sent, when
    // the composer succeeded or when missing data was already reported in this
    // run; false when the composer fails or missing data is reported for the
    // first time.
    bool GerarNotificacaoEnvioBoleto(double SequencialTitulo, const std::string& Caminho, bool Enviar);
    bool GerarNotificacaoEnvioBoleto(double SequencialTitulo, bool Enviar);
    // The entity's finance addresses (type "FI") joined by ";"; "" when none.
    std::string EmailsFinanceirosEntidade(double IdEntidade);

    // ---- The slip run (U_EdocImpressaoBoleto_geracao.cpp) ----
    // Runs GerarBoleto for the electronic-document screen: origin "M" with
    // operation "I" when the screen shows its NFS-e tab and `Operacao` is
    // opVisualizar, else origin "A" with "I" (opVisualizar) or "N"; the
    // receivable's value and today as base date.
    bool GerenciarGeracaoBoleto(TOperacaoBoleto Operacao, bool Enviar, bool SomenteLinhaDigitavel);
    // The run over the selection of VELTA.CLAUSULA_IN (key 9 for origin "A",
    // 10 otherwise): per receivable its stored slip reused or a new one
    // numbered, composed, stored and notified; then the print of the run's slips.
    bool GerarBoleto(const std::string& Origem, const std::string& Operacao, int OpcaoValor, core::DateTime DataBase,
                     const std::string& Justificativa, bool regerar, bool Enviar, bool SomenteLinhaDigitavel);
    // The nosso número of the selection's current receivable: the database
    // package in a committed block, then the receivable's NUMERO_TITULO_BANCO.
    std::string GerarNossoNumero();

private:
    // A refusal of the run: its dialog and a silent abort, or an exception with
    // the same text in the receivables-screen mode.
    [[noreturn]] void FalhaGeracao(const std::string& texto);
    void montaDuplicata();
    int FEnviaBoletoApenasSeNaoExistir = 0;
};

extern TF_eDocImpressaoBoleto* F_eDocImpressaoBoleto;

// What the slip run asks of the electronic-document screen (installed by that
// screen; unset: no such screen is showing).
struct TelaEDocBoleto {
    bool mostrando = false;   // the screen exists and is showing
    bool abaNFe = false;      // its NF-e tab is visible
    bool abaNFSe = false;     // its NFS-e tab is visible
};
void DefineTelaEDocBoleto(std::function<TelaEDocBoleto()> estado);
TelaEDocBoleto EstadoTelaEDocBoleto();
// Whether a process of this run already reported that the receivables lack
// their e-mail settings (cleared when a form is created).
extern bool AvisoNotificacaoExibido;

namespace boleto {
// The progress log of the electronic-document screen, set while that screen
// exists (unset: there is no screen, and the slip run reports in dialogs).
using RegistroLog = std::function<void(const std::string& texto, ui::Color cor)>;
void DefineLogEDoc(RegistroLog log);
const RegistroLog& LogEDoc();
} // namespace boleto
