#pragma once
// The point-of-sale interface of the electronic-document manager: what a
// point-of-sale program of the suite calls to issue, resolve, re-send,
// consult, cancel, void, print and e-mail the fiscal documents of its sales
// coupons (VELTA_PDV.CUPOM). It works without any screen being shown.
//
// The program hands over its own open database connection; every statement
// of the interface runs on a fresh query bound to it, the coupon's TX2 with
// its lookups included (order category, intermediary, server date), so that a
// coupon built on the background sender's thread never touches the module's
// connection, which belongs to the screens' thread. Only what the caller
// asks of tcBDE (the company's e-document settings, its emission-type writes,
// the SAT settings read through the module) goes through the module's
// connection `Data_Base`. A program that has opened no `Data_Base` of its own
// (one that does not host the module's screens) needs none: the interface
// opens it itself, a session of the same user granted by the program's
// connection (or that very session when it grants none), shared by the
// interfaces of the process and closed with the last of them. One instance
// serves one thread at a time; nothing in it locks.
//
// It may run on the program's background sender (oeThreadEnvio). Widgets are
// touched only on the thread that created the instance (the user-interface
// thread) or through the callbacks of `InterfaceUsuario`; off that thread,
// without them, a box's text or a memo line goes to the coupon's operation
// log instead of the screen.
//
// Delivered as the shared library libvelta-pdv.so with this header (and the
// headers it includes) under include/velta-pdv of the build; a program links
// it beside its own copy of the platform, as the host links the module.
//
//   db::Database conexaoDoPDV("ConexaoPDV");   // the program's own connection...
//   conexaoDoPDV.adopt(sessao.handle());       // ...open on the suite database
//   // No `Data_Base` of the program's: the interface opens the module's
//   // connection itself from conexaoDoPDV (a program hosting the module's
//   // screens has it already and the interface uses that one).
//   PDV::InterfacePDV pdv(conexaoDoPDV);
//   pdv.setarParametrosEDocNFCe(1, ClienteEDoc::TTipoConexao::tcDBE, 2, PDV::TOrigemEnvio_Log::oePDV);
//   pdv.EnviarNFCe(idCupom, &fita, forma, PDV::TTipoEnvioNFCe::teNFCE);
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/datetime.h"
#include "db/database.h"
#include "db/query.h"
#include "edoc/gateway/U_ClienteManagerEDoc.h"
#include "edoc/U_StatusEDoc.h"
#include "edoc/operations/U_SAT.h"
#include "edoc/operations/U_PDV_tipos.h"
#include "ui/comctrls.h"
#include "ui/stdctrls.h"

namespace PDV {

using ClienteEDoc::TFormaEmissao;
using ClienteEDoc::TRetornoManager;
using ClienteEDoc::TTipoConexao;

// The gateway's service status for the points of sale.
using StatusEDoc::TStatusNFCe;

// The colour of the memo lines that follow: black, green bold, red bold.
enum class EstiloLinha { Normal, Sucesso, Falha };

// The settings of the point of sale the last set-up read (tcDBE). The tcBDE
// set-up leaves them at their defaults.
struct ParametrosPDV {
    std::string serieScan;
    std::string motivosContingencia;
    std::string versaoXmlNFCe;
    std::string versaoXml;
    std::string impressorasEdoc;
    std::string impressora;          // NFCE_IMPRESSORA
    std::string formaImpressao;      // FORMA_IMPRESSAO: E, P or L
    std::string serieNota;
    std::string serieNFe;
    std::string contingenciaForma;
    int tipoEmissaoContingencia = 9;
    std::string contingenciaMotivo = "Contingência OFFLINE configurada automaticamente pelo sistema";
};

// What the interface asks of the caller's user interface. Each may be left
// empty: on the user-interface thread the interface then uses the platform's
// own boxes and the memo itself; off it, the text goes to the operation log.
struct InterfaceUsuario {
    // A modal box (the platform's messageBox flags); answers the button chosen.
    std::function<int(const std::string& texto, const std::string& legenda, unsigned botoes)> mensagem;
    // Appends a line to the caller's memo.
    std::function<void(ui::ProgressLog& fita, const std::string& linha, EstiloLinha estilo)> escreveFita;
    // A line for the screen's own log and failure panel.
    std::function<void(const std::string& linha)> logTela;
    // Clears the screen's progress log.
    std::function<void()> limpaLogTela;
    // A text for the screen's failure panel (the expired-certificate notice).
    std::function<void(const std::string& texto)> painelFalha;
};

class InterfacePDV {
public:
    // `conexao` is the point-of-sale program's open connection; it must outlive
    // the interface. The thread that constructs is taken as the user-interface
    // thread.
    explicit InterfacePDV(db::Database& conexao);
    ~InterfacePDV();
    InterfacePDV(const InterfacePDV&) = delete;
    InterfacePDV& operator=(const InterfacePDV&) = delete;

    // ---- Set-up ------------------------------------------------------------------------

    // tcDBE: the settings of the point of sale (`Sequencial_PDV` 0: the first
    // of the company) from Q_Parametros_NFCe_DBE on the point-of-sale
    // connection; tcBDE: the company's e-document settings on the module's
    // connection. No row changes nothing; a setting blank after trimming
    // raises "Atenção! Host não configurado!" and its siblings.
    void setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                 TOrigemEnvio_Log Origem_Envio_log);

    // The point-of-sale settings, parameters CODIGO_EMPRESA and SEQUENCIAL_PDV.
    db::Query Q_Parametros_NFCe_DBE;

    TTipoConexao FtipoConexao = TTipoConexao::tcDBE;
    TOrigemEnvio_Log fOrigemEnvioNota = TOrigemEnvio_Log::oePDV;
    // The last send or resolve failed with the gateway's stand-by exception.
    bool exceptionStandBy = false;

    const std::string& ServerURL() const { return cliente_->ServerURL(); }
    const std::string& delimitador() const { return cliente_->delimitador(); }
    const ParametrosPDV& parametros() const { return parametros_; }
    int empresa() const { return empresa_; }
    double sequencialPDV() const { return sequencialPDV_; }
    ClienteEDoc::ClienteManagerEDoc& cliente() { return *cliente_; }
    db::Database& conexao() { return conexao_; }

    // The caller's user-interface services.
    InterfaceUsuario ui;
    // The thread whose widgets the interface may touch (the constructor's).
    void threadInterface(std::thread::id id) { threadUI_ = id; }
    bool naThreadInterface() const { return std::this_thread::get_id() == threadUI_; }

    // ---- Coupon state writers (each commits, except the cancellation) ------------------

    void setarCupomProcessamento(double idCupom);
    void setarCupomDigitacao(double idCupom);
    void setarCupomDenegado(double idCupom);
    void setarCupomNaoTransmitido(double idCupom);
    // A, protocol, the authorisation date (now when empty) and the key.
    void setarCupomAutorizado(double idCupom, const TRetornoManager& r);
    // C with date ('DD/MM/YYYY HH24:MI:ss'), reason and user; the store-credit
    // receipts marked to be sent again. Ends with the caller's transaction.
    void setarCupomCancelado(double idCupom, const std::string& data, const std::string& motivo,
                             const std::string& usuario);
    void salvarProtocoloCancelamentoCupom(double idCupom, const std::string& protocolo);
    // Stores the TX2 lines; a failure is ignored.
    void salvarTX2Cupom(const TNFCe& nfce) noexcept;
    void GravarXMLRetornoSefaz(const std::string& XMLEnvio_RetornadoSEFAZ, const std::string& RetornoSEFAZ,
                               double id_cupom);

    // The description of a state letter (VELTA_PDV.DESCRICAO_SITUACAO); a
    // failure is shown as a warning and answers "".
    std::string obterDescricaoSituacaoCupom(const std::string& situacao);

    // ---- Operation log ----------------------------------------------------------------

    // One step of an operation: stored on the coupon by origin, appended to
    // the memo in the current style. "Gravar" stores the memo's log.
    void RegistrarLogNFCe(const std::string& Ocorrencia, ui::ProgressLog* mmFita, double idCupom);
    // The style of the memo lines that follow.
    void estiloLog(EstiloLinha estilo) { estilo_ = estilo; }
    EstiloLinha estiloLog() const { return estilo_; }

    // ---- Server date and files -----------------------------------------------------------

    // SYSDATE on the point-of-sale connection; fDataServidor raises "Erro ao
    // buscar a Data Servidor" on any failure, ServerDate lets it through.
    core::DateTime fDataServidor();
    core::DateTime ServerDate();
    // A folder of this process's own under the workstation's temporary folder
    // (owner-only), with its trailing separator; "" when none can be made.
    std::string GetNomeDiretorioTemp();

    // ---- Boxes through the caller ----------------------------------------------------

    // A box on the user-interface thread or through `ui.mensagem`; elsewhere
    // the text goes to the operation log (registrarSemTela) and `padrao` is
    // answered.
    int mostraMensagem(const std::string& texto, const std::string& legenda, unsigned botoes, double idCupom,
                       int padrao = 0);
    // A line for the screen's log through `ui.logTela`; without that callback
    // it goes to the operation log (registrarSemTela).
    void logTela(const std::string& linha, double idCupom);
    // A text no screen shows: on the coupon's log (LOG_OPERACAO_ENVIO) when
    // it is a coupon's (idCupom above 0) and the origin stores coupon lines
    // (oePDV, oeThreadEnvio); otherwise on the point of sale's log, a row of
    // VELTA.LOG_VELTA (FORM "PDV <company>/<point of sale>", ACTION
    // "MENSAGEM", the text's first 2000 characters). A failure raises "Ocorreu o seguinte erro ao tentar gerar
    // o log no banco de dados: " with the error.
    void registrarSemTela(const std::string& texto, double idCupom);

    // The text with the gateway password masked.
    std::string oculta(const std::string& texto) const { return cliente_->ocultaSenha(texto); }

    // ---- Statements on the point-of-sale connection ----------------------------------

    // A fresh query on the point-of-sale connection with its SQL.
    std::unique_ptr<db::Query> consulta(const std::string& sql, const std::string& nome = {});
    // Runs an anonymous block (the body's statements, COMMIT when asked) with
    // bound values; a failure raises `prefixo` followed by the error's text.
    void executaBloco(const std::string& corpo, const std::vector<std::pair<std::string, core::Variant>>& valores,
                      bool commit, const std::string& prefixo);

    // ---- TX2 of a coupon ------------------------------------------------------------------

    // The text of the screen's environment label, when the caller has one; the
    // gateway's NFC-e status answers otherwise.
    std::function<std::string()> rotuloAmbiente;

    // The tag queries, on the point-of-sale connection (Q_Parte_YB too).
    db::Query Q_TagsNFCe, Q_TagsNFCe_Soma_Totais, Q_TagsNFCeItem, Q_ParteNFCe, Q_TagsNFCeExtra,
        Q_existeCST900_NFCe, Q_Parte_YB;

    // The coupon rec.id_NFCe as the document of rec.TipoEnvio, into rec.NFCe
    // (replaced). Raises core::Abort after its red line (logTela) when a card
    // payment code 16 to 19 comes before its date of force; the send then
    // logs the stop and answers that the coupon was not sent.
    void gerarTX2NFCe(TNFCe& rec, ui::ProgressLog* mmFita);
    void gerarTagsItensNFCe(std::vector<std::string>& lista, ui::ProgressLog* mmFita, double idCupom);
    void gerarTagsPagamentoNFCe(std::vector<std::string>& lista, double idCupom);
    void gerarTagsEmailNFCe(std::vector<std::string>& lista, ui::ProgressLog* mmFita, TTipoEnvioNFCe TipoEnvio,
                            double idCupom);
    // The writer of the tag queries (every column but the last, non-null ones).
    void gerarLinhasTX2PDV(std::vector<std::string>& lista, const db::DataSet& dataset);
    // The next batch number of the kind.
    double GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio);
    // The environment text: the label's, else the gateway's NFC-e status.
    std::string ambienteEmissao();

    // Lookups of a coupon and of its order category (point-of-sale connection).
    double obterEmpresaCupom(double idCupom);
    std::string obterModeloDocumentoCupom(double idCupom);
    double obterCategoriaCupom(double idCupom);
    std::string obterCnpjIntermediadorCupom(double categoria);
    std::string obterPerfilIntermediadorCupom(double categoria);
    core::DateTime obterDataVigenciaNTCupom(const std::string& nota, const std::string& modelo,
                                            const std::string& ambiente, double versao, double empresa);

    // ---- Send, resolve, re-send, consult and discard ------------------------------------------

    // The coupon (parameter P_ID_CUPOM): SITUACAO, CHAVE_ACESSO, NUMERO_CUPOM,
    // CRIACAO_USER, TIPO_EMISSAO_NFCE, SITUACAO_CUPOM_IGNORADO.
    db::Query Q_NFCe;

    // Sends a coupon in typing; true when it ends authorised or denied, or was
    // issued in contingency (a form other than 1). A coupon the payment check
    // stopped before the gateway answers false whatever the form.
    bool EnviarNFCe(double idCupom, ui::ProgressLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                    TTipoEnvioNFCe TipoEnvio);
    // Reconciles the coupon with the gateway; sends it when the gateway does not have it.
    bool ReenviarNFCe(double idCupom, ui::ProgressLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                      const std::string& UserName, TTipoEnvioNFCe TipoEnvio, int docPendente);
    // Resolves a coupon in processing; the gateway's reply without accents, or "".
    std::string ResolverNFCe(double id_cupom, const std::string& chave_Acesso, ui::ProgressLog* mmFita,
                             TTipoEnvioNFCe TipoEnvio);
    TRetornoManager ConsultarNFCe(double id_Cupom, const std::string& chave_Acesso, ui::ProgressLog* mmFita,
                                  TTipoEnvioNFCe TipoEnvio);
    // Discards the document at the gateway; raises "Problemas ao descartar no Manager e-Doc! ...".
    void DescartarNFCe(double id_cupom, const std::string& chave_Acesso, ui::ProgressLog* mmFita,
                       TTipoEnvioNFCe TipoEnvio);
    void TratarRejeicaoManagerNFCe(const std::string& retorno, double idCupom);

    // The sends of one coupon: they never raise.
    void enviarLoteNFCe(ui::ProgressLog* mmFita, const TFormaEmissao& forma, TRetornoManager& resultado,
                        TTipoEnvioNFCe TipoEnvio, double idCupom);
    void enviarLoteNFePDV(ui::ProgressLog* mmFita, const TFormaEmissao& forma, TRetornoManager& resultado,
                          TTipoEnvioNFCe TipoEnvio, double idCupom);
    // "E" send, "R" resolve: shows the warning and answers false when refused.
    bool validarSituacaoCupom(const std::string& situacao, const std::string& letra, const TFormaEmissao& forma,
                              double idCupom);
    void atualizarDataEmissaoCupom(double idCupom);
    void consultarCupomPorChave(const std::string& chave, TTipoEnvioNFCe TipoEnvio, TRetornoManager& rm, double id);
    void interpretarRetornoCupom(const std::string& linha, TRetornoManager& rm, double id);
    void tratarRetornoCupom(const std::string& chave, const std::string& resposta, TRetornoManager& rm,
                            const std::string& descricaoForma, TTipoEnvioNFCe TipoEnvio, double id);
    void atualizarSituacaoCupom(const TRetornoManager& rm, ui::ProgressLog* mmFita, TTipoEnvioNFCe TipoEnvio);

    // The character table of the answers of a resolve (the SAT client's).
    std::function<std::string(const std::string&)> ReplaceCaracteres;
    // Prints an authorised document after a send (key, kind); the coupon
    // printing unless the caller sets another.
    std::function<void(const std::string& chave, TTipoEnvioNFCe tipo)> imprimeAutorizado;
    // Lets queued window messages run (around a resolve request): the
    // application's pending messages when the call runs on the user-interface
    // thread, nothing elsewhere, unless the caller sets another.
    std::function<void()> processaMensagens;

    // ---- Cancellation, voiding, printing, e-mail and XML ----------------------------------------

    // The coupon to cancel (parameter P_ID_CUPOM).
    db::Query Q_Cancelamento_NFCe;

    // Cancels an authorised coupon inside a transaction of the point-of-sale
    // connection, committed only when the gateway confirms it. A failure shows
    // its box, rolls back and ends with core::Abort.
    void CancelarNFCe(double id_Cupom, const std::string& chave_Acesso, const std::string& Justificativa,
                      ui::ProgressLog* mmFita, const std::string& UserName, TTipoEnvioNFCe TipoEnvio);
    // A closing of the coupon's point of sale on or after its creation.
    bool caixaFechadoCupom(double idCupom);
    void interpretarRetornoCancelamentoCupom(const std::string& retorno, TRetornoManager& rm);

    // Voids a number range; nothing is written. With MostrarExcecao a refused
    // voiding raises the reply's text after its second delimiter.
    TRetornoManager InutilizarNFCe(const std::string& Serie, const std::string& NotaIni, const std::string& NotaFin,
                                   const std::string& motivo, bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio);
    void interpretarRetornoInutilizacao(const std::string& retorno, TRetornoManager& rm);
    void validarRetornoInutilizacao(const std::string& retorno);

    // Prints by kind and the point of sale's printing form; TipoImpressao "I"
    // after an authorisation, "R" a second copy. A key that is not 44 digits
    // is refused.
    std::string ImprimirNFe_NFCeManagerEdoc(const std::string& ID_CUPOM, const std::string& chave_acesso,
                                            TTipoEnvioNFCe TipoEnvio, const std::string& TipoImpressao);
    void ImprimirNFCe(const std::string& chave_acesso, ui::ProgressLog* mmFita);
    void PreviewNFCe(const std::string& chave_acesso, ui::ProgressLog* mmFita);
    void EnviarEmailNFCe(double idCupom, const std::string& Emails, const std::string& Chave_Acesso,
                         ui::ProgressLog* mmFita, TTipoEnvioNFCe TipoEnvio);
    void RecuperarXMLNFCe(const std::string& chave_acesso, ui::ProgressLog* mmFita, double id_Cupom,
                          TTipoEnvioNFCe TipoEnvio);
    // The authorised XML of a key, without its CDATA wrapping.
    std::string consultarXmlCupom(const std::string& chave, TTipoEnvioNFCe TipoEnvio);

    // Files handed to the desktop (Funcoes::AbreArquivo / ImprimeArquivo unless replaced).
    std::function<bool(const std::string&)> abreArquivo;
    std::function<bool(const std::string&)> imprimeArquivo;

    // ---- Emission mode and service status of the points of sale ------------------------------

    TStatusNFCe ValidarStatusNFCe(const std::string& retorno) const;
    TStatusNFCe ValidarStatusNFeParametros(const std::string& retorno) const;
    TStatusNFCe ConsultarStatusNFCe(ui::ProgressLog* mmFita);
    // An expired-certificate notice goes to the screen's failure panel and
    // answers an empty record.
    TStatusNFCe ConsultarStatusNFe(ui::ProgressLog* mmFita);
    // The raw NF-e status text; on a failure `parcial` gets the reply as far
    // as it came and the error is raised again.
    std::string ConsultarStatusNFeParametros(std::string* parcial = nullptr);
    std::string ConsultaFormaEmissaoNFCE();
    std::string ConsultaFormaEmissaoNFE();
    // "1" -> "1", "5" -> "FSDA", "9" -> "10", anything else an empty mode.
    void SetarModoManagerNFCe(const std::string& modo);
    void AlterarModoNFeParametros(const std::string& modo);
    bool verificarManagerAtivoNFCe();
    void AtualizarTipoEmissaoPDVs(const std::string& TipoEmissao, TTipoConexao TipoConexao, double Codigo_Empresa,
                                  const std::string& Motivo_Contingencia, core::DateTime Data_Contingencia);
    void InserirLogTipoEmissao(double SequencialPDV, double TipoEmissao, double IdUsuario, double CodigoEmpresa,
                               const std::string& Motivo, const std::string& Usuario,
                               const std::string& ContingenciaForma, TTipoConexao TipoConexao);
    void CarregarMotivosContingenciaNFCe(ui::ComboBox& Combo);

    // ---- CF-e SAT ------------------------------------------------------------------------------

    // The SAT client of a coupon (SAT::TSAT on the point-of-sale connection
    // unless the caller sets another).
    std::function<std::unique_ptr<SAT::ClienteSAT>(double idCupom, TTipoConexao tipo)> fabricaSAT;

    // Sends a coupon as CF-e; failures of the exchange are logged and
    // returned, those of the processing state and the item test are raised
    // after the closing lines.
    TRetornoManager EnviarCFeSAT(double id_Cupom, ui::ProgressLog* mmFita,
                                 const TFormaEmissao& FormaEmissaoSelecionada, TTipoEnvioNFCe TipoEnvio);
    // Asks the SAT first; sends again only when it has neither an
    // authorisation nor a cancellation.
    bool ReenviarCFe(double idCupom, ui::ProgressLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                     const std::string& UserName, TTipoEnvioNFCe TipoEnvio);
    // As CancelarNFCe, the SAT's cancellation deciding.
    void CancelarCFe(double id_Cupom, const std::string& chave_Acesso, const std::string& Justificativa,
                     ui::ProgressLog* mmFita, const std::string& UserName, TTipoEnvioNFCe TipoEnvio);

private:
    void avisoPainel(const std::string& texto);
    // The row of the point of sale's log (registrarSemTela) for a masked text.
    void registrarNoLogPDV(const std::string& texto);
    void executaBlocoEm(TTipoConexao tipo, const std::string& corpo,
                        const std::vector<std::pair<std::string, core::Variant>>& valores);
    // The document's PDF, fetched from the gateway's own address into the private folder.
    std::string baixaPdf(const std::string& chave, TTipoEnvioNFCe TipoEnvio, const ClienteEDoc::ParametrosURL& q);
    void preparaCancelamento();
    void abreCupom(double idCupom);
    void enviaLote(ui::ProgressLog* mmFita, const TFormaEmissao& forma, TRetornoManager& resultado,
                   TTipoEnvioNFCe TipoEnvio, double idCupom, bool nfe);
    void log(const std::string& linha, ui::ProgressLog* mmFita, double idCupom, EstiloLinha estilo);
    void preparaEnvio();
    void preparaTX2();
    void escreveNaFita(ui::ProgressLog& fita, const std::string& linha);
    std::string textoFita(ui::ProgressLog& fita) const;

    // The module's connection the interface opened itself (null when the
    // program has its own `Data_Base`).
    static std::shared_ptr<db::Database> abreConexaoModulo(db::Database& conexao);

    db::Database& conexao_;
    std::shared_ptr<db::Database> conexaoModulo_;
    std::unique_ptr<ClienteEDoc::ClienteManagerEDoc> cliente_;
    ParametrosPDV parametros_;
    int empresa_ = 0;
    double sequencialPDV_ = 0;
    EstiloLinha estilo_ = EstiloLinha::Normal;
    std::thread::id threadUI_;
    std::string pastaTemp_;
    // Memo lines written off the user-interface thread without a callback.
    std::map<const ui::ProgressLog*, std::vector<std::string>> linhasPendentes_;
    // The payment check's stop of the coupon being built (empty: none); set by
    // the builder before its core::Abort, read by the send.
    std::string paradaPagamento_;
    // The last send stopped before anything reached the gateway.
    bool envioBarrado_ = false;
};

// The text without the CDATA wrapping the gateway puts around an XML.
std::string removerCDATA(const std::string& texto);

} // namespace PDV
