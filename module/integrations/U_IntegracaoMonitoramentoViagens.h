#pragma once
// TF_IntegracaoMonitoramentoViagens: hands one load (VELTA_VEN.ROMANEIO) of
// one company to the trip-monitoring provider its sales parameters name
// (LAYOUT_INTEGRACAO 'P', 'T' or 'X', each a REST API of the integration
// registry), and later resolves or cancels that trip. The e-document screen
// drives it without showing it: it sets the company and the load, calls
// FormShow and btn_EnviaClick and reads memoRetorno and vViagemFaturada.
//
// Every operation first runs the parameter and status rules
// (ValidaParametrizacao) and the provider's log-in (Autenticacao), then one
// request per resource through the shared skeleton (ExecutaRecurso), which
// checks the registry row, builds the address and the JSON body, sends it,
// reads the reply and stores the provider's id. Progress lines go to the
// e-document screen's log while that screen is visible, else to memoRetorno.
//
// Secrets: the registry password and the tokens travel in the Authorization
// header or the log-in body only; in log rows, lines and the failure context
// they appear masked.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/variant.h"
#include "db/datasource.h"
#include "db/query.h"
#include "net/http.h"
#include "ui/comctrls.h"
#include "ui/form.h"
#include "ui/graphics.h"
#include "ui/stdctrls.h"

namespace ui::data {
class DBText;
}

namespace monitoramento {

// Where the e-document screen takes the progress lines while it is visible:
// the function answers true when it took the line. Unset (or answering false),
// the lines go to the monitoring screen's own log.
using LogEDoc = std::function<bool(const std::string& texto, ui::Color cor)>;
void DefineLogEDoc(LogEDoc log);
const LogEDoc& LogEDocAtual();

// The provider's application code sent as "X-App-Trafegus" (setting
// VELTA_NOTASENTRADA_TRAFEGUS_APP); empty when not configured, and then no
// Trafegus request is sent (a red line says so and the operation fails).
std::string CodigoAplicacaoTrafegus();

// How a failed operation ends.
enum class Estilo {
    A, // silent abort (core::Abort) after a failed check or request
    B, // silent abort after a failed check; False after a failed request
    C, // vErro set and False, check or request
};

// How the address of a resource is formed from the registry's full address.
enum class Endereco {
    Recurso,    // the address as it stands
    Sufixo,     // the address followed by a column value
    Marcadores, // ":name" placeholders replaced by column values
};

// One row of the table of the screen's resource operations.
struct OperacaoRecurso {
    const char* operacao;  // the screen's method
    char provedor;         // 'T', 'P', 'X'
    const char* recurso;   // the resource name its caller passes
    const char* metodo;    // GET, POST, PUT
    Endereco endereco;
    const char* falha;     // the resource name of the failure context
    Estilo estilo;
    const char* gravado;   // the column a success writes ("" when none)
};
const std::vector<OperacaoRecurso>& TabelaOperacoes();
// The row of an operation by its method name; nullptr when there is none.
const OperacaoRecurso* Operacao(const std::string& operacao);

// A value put into an address: percent-encoded as a path segment (RFC 3986
// unreserved characters kept, everything else %XX of its UTF-8 bytes).
std::string CodificaSegmento(const std::string& valor);
// The address with the value appended (encoded).
std::string ComSufixo(const std::string& recurso, const std::string& valor);
// Every occurrence of each ":name" replaced by its value, encoded as a path
// segment before the "?" and as a query value after it. Longer names are
// replaced first, so ":id_viagem_monitoramento" is not taken for ":id_viagem".
std::string ComMarcadores(const std::string& recurso,
                          const std::vector<std::pair<std::string, std::string>>& valores);

// One member of a request body.
enum class Tipo { Texto, Decimal, Nulo, Verdadeiro, Falso, Zero, Vazio, Numero, Objeto };
struct Membro {
    std::string nome;
    Tipo tipo = Tipo::Texto;
    std::string valor; // Texto, Decimal (every "," becomes "."), Numero and Objeto (JSON text)
};
// The compact JSON object of the members in their order.
std::string CorpoJson(const std::vector<Membro>& membros);

// A workstation date-time as ISO 8601 with milliseconds and the offset from
// UTC that the workstation has at that moment ("Z" at offset 0).
std::string DataHoraIso(double dataHora);
// The same with the letter Z written after the local value, unchanged.
std::string DataHoraIsoLocalZ(double dataHora);

// The log's SITUACAO for a status: 200-299 concluded, 300-414 pending on the
// client, 500-511 pending on the server, 999 pending (failure), else unknown.
std::string SituacaoPorStatus(int status);

} // namespace monitoramento

class TF_IntegracaoMonitoramentoViagens : public ui::Form {
    VELTA_UI_CLASS("TF_IntegracaoMonitoramentoViagens", ui::Form)
public:
    explicit TF_IntegracaoMonitoramentoViagens(ui::Component* AOwner = nullptr);
    ~TF_IntegracaoMonitoramentoViagens() override;

    // ---- public fields ------------------------------------------------------
    int vCodigoEmpresa = 0;
    int vIdApi = 0;
    int vStatusCode = 0;
    double vSequencialRomaneio = 0;
    double vCodigoCliente = 0, vSequencialTipoCliente = 0;
    double vSequencialPedido = 0, vSequencialProduto = 0, vSequencialItemPedido = 0;
    double vidRetornoRoteirizador = 0;
    double vSequencialNota = 0, vSequencialItemNota = 0;
    std::string accessToken;
    std::string actionButton;
    std::string vRecurso, vJsonEnvio, vJsonRetorno, vIdentificador;
    std::string vIntegracao;
    std::string vIdRota;
    std::string vForm;
    bool vExisteTransportadora = false;
    bool vErro = false;
    bool vViagemFaturada = false;
    // Inputs of the suite's order-routing screen, set by its caller: the
    // current order, its customer-type description, the current vehicle's
    // equipment code and the default freight modality.
    double vPedidoRoteirizacao = 0;
    std::string vDescricaoTipoCliente;
    double vCodigoVeiculoRoteirizacao = 0;
    std::string vFretePadrao;

    // ---- components -----------------------------------------------------------
    ui::Panel* PanelTopo = nullptr;
    ui::Panel* PanelOperacoes = nullptr;
    ui::GroupBox* GroupProgresso = nullptr;
    ui::ProgressLog* memoRetorno = nullptr;
    ui::data::DBText *lblRomaneio = nullptr, *lblCodigoMotorista = nullptr, *lblNomeMotorista = nullptr,
                     *lblPlaca = nullptr;
    ui::Button *btn_Envia = nullptr, *btnCorrige = nullptr, *btnCancela = nullptr;
    ui::Button *btnEnviaCarga = nullptr, *btnEnviaPedidos = nullptr, *btnProcessaRetorno = nullptr,
               *btnCancelaRota = nullptr;

    db::Query *Q_Parametros = nullptr, *Q_ParametrosIntegracao = nullptr, *Q_ValidaToken = nullptr,
              *Q_Romaneio = nullptr, *Q_ValidaStatusRomaneio = nullptr, *Q_ValidaRotaIdRomaneio = nullptr,
              *Q_ValidaRotaMonitoramentoPOI = nullptr, *Q_BuscaAjudanteRomaneio = nullptr;
    db::DataSource* DS_Romaneio = nullptr;

    // ---- start-up, rules and log ------------------------------------------------
    virtual void FormShow(ui::Component* Sender);
    bool ValidaParametrizacao(double AIdAPI, const std::string& AIntegracao);
    double Sequence(const std::string& ANome_Sequence);
    void exibirLog(const std::string& texto, ui::Color cor);
    void openQuerys(const std::string& vProcesso);
    static std::string getCamposJsonString(const std::string& json, const std::string& value);

    // ---- buttons ------------------------------------------------------------------
    virtual void btn_EnviaClick(ui::Component* Sender);
    virtual void btnCorrigeClick(ui::Component* Sender);
    virtual void btnCancelaClick(ui::Component* Sender);
    virtual void btnEnviaCargaClick(ui::Component* Sender);
    virtual void btnEnviaPedidosClick(ui::Component* Sender);
    virtual void btnProcessaRetornoClick(ui::Component* Sender);
    virtual void btnCancelaRotaClick(ui::Component* Sender);
    void memoRetornoPropertiesChange(ui::Component*) {}

    // ---- dispatchers ----------------------------------------------------------------
    // The common start (rules, log-in) and then the provider's steps. The
    // answer is always empty: the outcome is in the database, the log, vErro.
    std::string OperacaoEnvia(double AIdAPI, const std::string& AIntegracao);
    std::string OperacaoCancela(double AIdAPI, const std::string& AIntegracao);
    std::string OperacaoResolve(double AIdAPI, const std::string& AIntegracao);
    std::string OperacaoEnviaCarga(double AIdAPI, const std::string& AIntegracao);
    std::string OperacaoEnviaPedido(double AIdAPI, const std::string& AIntegracao);
    std::string OperacaoRoteirizadorRetorno(double AIdAPI, const std::string& AIntegracao);
    std::string OperacaoRoteirizadorCancelaRotas(double AIdAPI, const std::string& AIntegracao);

    // ---- log-in -----------------------------------------------------------------------
    bool Autenticacao(double AIdAPI, const std::string& ARecurso);

    // ---- the request skeleton ---------------------------------------------------
    // What a reply made of a call.
    struct Desfecho {
        enum Tipo {
            Sucesso,  // run `atualizacao`, write the success line and the log row; True
            Aviso,    // write `linha` in `cor`; True (with a log row when `registra`)
            Recusa,   // write `linha` in red; the operation's request-failure end
            Falha,    // the request-failure path (red failure line with the reply)
        } tipo = Falha;
        std::string linha;
        ui::Color cor = ui::clGreen;
        // The one UPDATE of a success, with its bound values by name.
        std::string atualizacao;
        std::vector<std::pair<std::string, core::Variant>> valores;
        // The log row of a success: identifier, key and whether one is written.
        bool registra = true;
        std::string identificador, chave;
        int operacaoLog = 0;
        // The provider id read from the reply (kept in the red line when the
        // UPDATE fails after the provider accepted the request).
        std::string idProvedor;
        // The status of the log row when it is not the reply's (999 for a refusal).
        int statusLog = -1;
    };
    // The call of one resource operation.
    struct Chamada {
        std::string linhaInicial; // black; none when empty
        std::string sufixo;       // Endereco::Sufixo
        std::vector<std::pair<std::string, std::string>> marcadores; // Endereco::Marcadores
        std::string corpo;        // the body text (with its wrapper) for POST and PUT
        std::string textoRequisicao; // the request text of the failure context and log; "{}" when empty
        bool requisicaoEhEndereco = false; // the request text is the resolved address
        std::string prefixoFalha; // put before the request text in the failure context
        std::string pendente;     // vIdentificador of a request failure
        std::string linhaFalha;   // the red failure line's start; the reply text follows
        std::string linhaFalhaFim; // after the reply text
        // Reads the reply: status and text (the text is a JSON object, or not JSON).
        std::function<Desfecho(int status, const std::string& texto)> avalia;
        // Datasets opened after the lookup, before the checks.
        std::function<void()> aposConsulta;
        // The suffix or placeholders when they are read from those datasets.
        std::function<std::string()> sufixoTardio;
        std::function<std::vector<std::pair<std::string, std::string>>()> marcadoresTardios;
    };
    // The skeleton of every resource operation of the table: lookup, the two
    // checks, request reset, address, body, send, reply, UPDATE, lines, log
    // row, the failure style. AOperacao names the table row.
    bool ExecutaRecurso(const std::string& AOperacao, double AIdAPI, const std::string& ARecurso,
                        const Chamada& chamada);
    // The same for an operation outside the table (the trip insertion).
    bool ExecutaRecurso(const monitoramento::OperacaoRecurso& op, double AIdAPI, const std::string& ARecurso,
                        const Chamada& chamada);

    // The screen's integration-log writer (public for the dispatchers' callers).
    void GravarLogIntegracao(const std::string& ARecurso, int AOperacao, const std::string& AIdentificador,
                             const std::string& AJsonRetorno, const std::string& AJsonEnvio,
                             const std::string& AChave, int AStatusCode, double AIdAPI);

    // ---- Trafegus ------------------------------------------------------------------
    bool BuscarTransportador(double AIdAPI, const std::string& ARecurso);
    bool EnviarTransportador(double AIdAPI, const std::string& ARecurso);
    bool EnviarMotorista(double AIdAPI, const std::string& ARecurso);
    bool EnviarAjudante(double AIdAPI, const std::string& ARecurso);
    bool EnviarVeiculoTrafegus(double AIdAPI, const std::string& ARecurso);
    bool AtualizarViagem(double AIdAPI, const std::string& ARecurso);
    bool AtualizarMotorista(double AIdAPI, const std::string& ARecurso);
    bool AtualizarAjudante(double AIdAPI, const std::string& ARecurso);
    bool AtualizarVeiculo(double AIdAPI, const std::string& ARecurso);
    bool BuscarVeiculoTrafegus(double AIdAPI, const std::string& ARecurso);
    bool BuscarMotorista(double AIdAPI, const std::string& ARecurso);
    bool BuscarAjudante(double AIdAPI, const std::string& ARecurso);
    bool CancelarViagem(double AIdAPI, const std::string& ARecurso);
    bool InserirViagem(double AIdAPI, const std::string& ARecurso);

    // ---- Ravex invoiced trip ---------------------------------------------------------
    bool localizarViagemFaturadaIdentificador(double AIdApi, const std::string& ARecurso);
    bool enviarViagemFaturada(double AIdAPI, const std::string& ARecurso);
    bool localizarEntrega(double AIdApi, const std::string& ARecurso);
    bool enviarEntrega(double AIdAPI, const std::string& ARecurso);
    bool enviarNotasFiscais(double AIdAPI, const std::string& ARecurso);
    bool enviarItensNotasFiscais(double AIdAPI, const std::string& ARecurso);
    bool cancelarViagemFaturada(double AIdAPI, const std::string& ARecurso);
    db::Query *Q_ViagemFaturada = nullptr, *Q_Entregas = nullptr, *Q_NotasFiscais = nullptr,
              *Q_ItensNotasFiscais = nullptr;
    // Q_ItensNotasFiscais opened for vSequencialNota.
    void AbreItensNota();
    // The placeholders of an invoice and its items: the load's trip, the
    // invoice's own delivery and the invoice's own id.
    std::vector<std::pair<std::string, std::string>> MarcadoresNota();

    // ---- Ravex route planning ------------------------------------------------------
    bool obterRotas(double AIdAPI, const std::string& ARecurso);
    bool obterItensRota(double AIdAPI, const std::string& ARecurso, const std::string& APlaca,
                        double idRetornoRoterizador);
    std::string OperacaoRoteirizadorCancelaPedidos(double, const std::string&) { return {}; }
    bool cancelarRota(double AIdAPI, const std::string& ARecurso) { return CancelaRoteirizacao(AIdAPI, ARecurso, false); }
    bool cancelarPedido(double AIdAPI, const std::string& ARecurso) { return CancelaRoteirizacao(AIdAPI, ARecurso, true); }
    bool CancelaRoteirizacao(double AIdAPI, const std::string& ARecurso, bool pedidos);
    bool enviarTipoVeiculo(double AIdAPI, const std::string& ARecurso);
    bool localizarTransportadora(double AIdAPI, const std::string& ARecurso);
    bool enviarVeiculoRavex(double AIdAPI, const std::string& ARecurso);
    // The two alterations of the Ravex registrations (no code of the module
    // calls them): the current order's customer as a reference point (PUT to
    // the resource + its provider id) and the current routing vehicle (PUT to
    // the resource + the equipment's provider id).
    bool alterarPontoReferencia(double AIdAPI, const std::string& ARecurso);
    bool alterarVeiculoRavex(double AIdAPI, const std::string& ARecurso);
    db::Query *Q_TipoVeiculo = nullptr, *Q_Veiculo = nullptr;
    // Q_TipoVeiculo and Q_Veiculo for the order-routing screen's vehicle.
    void AbreVeiculoRoteirizacao();
    void PassosEnviaCarga(double AIdAPI);
    bool enviarGrupoReferencia(double AIdAPI, const std::string& ARecurso);
    bool enviarPontoReferencia(double AIdAPI, const std::string& ARecurso);
    bool enviarProdutos(double AIdAPI, const std::string& ARecurso);
    bool enviarPedido(double AIdAPI, const std::string& ARecurso);
    bool enviarItensPedido(double AIdAPI, const std::string& ARecurso);
    bool ObterEstado(double AIdAPI, const std::string& ARecurso) { return ObterLocal(AIdAPI, ARecurso, true); }
    bool ObterCidade(double AIdAPI, const std::string& ARecurso) { return ObterLocal(AIdAPI, ARecurso, false); }
    db::Query *Q_Pedido = nullptr, *Q_ValidaClienteRavex = nullptr, *Q_ItemPedido = nullptr, *Q_Peso = nullptr;
    // The order-routing screen's order with its customer (openQuerys "EnviaPedidoRavex").
    void AbrePedidoRavex();
    void AbreItensPedidoRavex();
    void PassosEnviaPedido(double AIdAPI);

    // ---- Pathfind ------------------------------------------------------------------
    bool ConfirmarCarregamento(double AIdAPI, const std::string& ARecurso);
    bool LiberarViagem(double AIdAPI, const std::string& ARecurso);
    bool ConsultarLiberacaoViagem(double AIdAPI, const std::string& ARecurso);
    bool ReverterLiberacaoViagem(double AIdAPI, const std::string& ARecurso);

    db::Query *Q_InserirViagemTrafegus = nullptr, *Q_VeiculoTrafegus = nullptr, *Q_MotoristaTrafegus = nullptr,
              *Q_OrigemEmpresaTrafegus = nullptr, *Q_LocalEntregaTrafegus = nullptr,
              *Q_ConhecimentosTrafegus = nullptr, *Q_NFeConhecimentosTrafegus = nullptr,
              *Q_ClienteUltimaEntregaTrafegus = nullptr, *Q_ConhecimentoUltimaEntregaTrafegus = nullptr;
    // The trip document of the load (the datasets above opened for it).
    std::string DocumentoViagemTrafegus();

    // One Trafegus lookup of the send (vehicle, driver, assistant).
    struct BuscaTrafegusDef {
        std::string recurso, linhaInicial, chaveEndereco, identificador, chaveLog;
        std::string encontrado;
        ui::Color corEncontrado = ui::clGreen;
        std::string naoEncontrado;
        ui::Color corNaoEncontrado = ui::clBlack;
        std::string atualizacao, chaveAtualizacao;
        bool codigoNoTopo = false;
        bool (TF_IntegracaoMonitoramentoViagens::*registro)(double, const std::string&) = nullptr;
        std::string recursoRegistro;
        bool statusNaFalha = false;
        std::string envioNaFalha, linhaFalha;
    };
    bool BuscaTrafegus(const BuscaTrafegusDef& b, double AIdAPI);

    // The client of the provider's requests (tests set its time-outs).
    net::HttpClient& restClient() { return *restClient_; }

    // The load number as text (no decimals for a whole number).
    std::string TextoRomaneio() const;

protected:
    // One action of a button: actionButton, the context cleared, the
    // dispatcher with the layout letter; an exception becomes one black line
    // and one log row (with 999 in place of a success status, so that a
    // failed step is never logged as concluded).
    void ExecutaAcao(const std::string& acao,
                     std::string (TF_IntegracaoMonitoramentoViagens::*dispatcher)(double, const std::string&));
    // The registry row of a resource (Q_ParametrosIntegracao reopened).
    void AbreRecurso(double AIdAPI, const std::string& ARecurso);
    // The two checks of the registry row: "" when both passed, else the
    // pending text ("Autenticação Pendente", "Recurso Pendente"); the red
    // lines are written here.
    std::string ConfereRecurso(double AIdAPI, const std::string& ARecurso);
    // Marks a failure: context and vErro.
    void Falhou(int status, const std::string& recurso, const std::string& envio, const std::string& identificador);
    // One request with the authenticator of the action; a reply of 500 or
    // above, and every transport failure, raises (status 0, no text).
    net::Response Envia(const std::string& metodo, const std::string& url, const std::string& corpo,
                        const std::string& tipo, bool cabecalhoTrafegus);
    std::string Layout() const;
    // A text with the registry password and the tokens in use masked.
    std::string SemSegredos(std::string texto) const;
    // The active vehicle of a plate ("-" read as a blank); without one the
    // inconsistency row is committed and the import aborted.
    int ObterCodigoVeiculoPlaca(const std::string& APlaca, double empresa, double romaneio);
    bool PedidoOutraEmpresa(const std::string& APlaca, double empresa, double pedido, double romaneio);
    bool PedidoVinculadoRomaneio(const std::string& APlaca, double empresa, double pedido, double romaneio);
    bool PedidoCancelado(const std::string& APlaca, double empresa, double pedido, double romaneio);
    // The provider datasets of the start-up and of openQuerys.
    void AbreViagemTrafegus();
    void AbreConsultasRavex(const std::string& vProcesso);
    bool ObterLocal(double AIdAPI, const std::string& ARecurso, bool estado);
    // The provider's steps of an action after the common start.
    void PassosProvedor(const std::string& acao, double AIdAPI, const std::string& layout);
    // The Ravex steps; false when the action has none for Ravex.
    bool PassosRavex(const std::string& acao, double AIdAPI);

    enum class Autenticador { Nenhum, Basic, Bearer };
    Autenticador autenticador_ = Autenticador::Nenhum;
    net::BasicCredentials basic_;
    std::vector<std::string> segredos_;

private:
    std::unique_ptr<net::HttpClient> restClient_;
    std::vector<std::unique_ptr<db::Query>> consultas_;
    std::vector<std::unique_ptr<db::Query>> consultasViagem_;
    std::unique_ptr<db::DataSource> dsRomaneio_;
};

// The global instance, created and released by its caller.
extern TF_IntegracaoMonitoramentoViagens* F_IntegracaoMonitoramentoViagens;
