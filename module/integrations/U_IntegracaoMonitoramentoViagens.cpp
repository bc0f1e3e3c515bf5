/*
 * Builds the monitoring form in code, checks whether a load may take the action asked for, and
 * turns a click into one dispatcher call. FormShow must run first: it opens Q_Parametros, from
 * which Layout() and vIdApi come, and the rules and buttons depend on both. A click goes through
 * ExecutaAcao, which keeps the action text in actionButton for ValidaParametrizacao to compare.
 * Failures share one context (vStatusCode, vRecurso, vJsonEnvio, vIdentificador): Falhou fills it,
 * and ExecutaAcao turns it into a log row when the dispatcher raises.
 */
#include "integrations/U_IntegracaoMonitoramentoViagens.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/datetime.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "framework/ConsultaModulo.h"
#include "integrations/CamposConsulta.h"
#include "framework/Construcao.h"
#include "integrations/U_IntegracaoRegistro.h"
#include "integrations/U_IntegracaoMonitoramentoViagens_sql.h"
#include "ui/application.h"
#include "ui/data/dbcontrols.h"
#include "ui/dialogs.h"

TF_IntegracaoMonitoramentoViagens* F_IntegracaoMonitoramentoViagens = nullptr;

namespace {

using construcao::Cria;
using Tela = TF_IntegracaoMonitoramentoViagens;

// The red line for a missing API id; ValidaParametrizacao uses it for the three layouts P, T and
// X, while kM2 belongs to T alone.
constexpr const char* kM1 =
    "Atenção, API para comunicação com sistema de monitoramento não parametrizada. Verifique nos Parâmetros "
    "Comerciais, aba Sistema Monitoramento";
constexpr const char* kM2 =
    "Atenção, Código PGR Padrão para comunicação com sistema de monitoramento não parametrizada. Verifique nos "
    "Parâmetros Comerciais, aba Sistema Monitoramento";

// The font is edited in place through fontRef(), so fontChanged() has to follow the edits for the
// label to take them up.
void negritoAzul(ui::Label& l) {
    l.fontRef().color = ui::clNavy;
    l.fontRef().style = ui::FontStyle::Bold;
    l.fontChanged();
}

// Date-times count days, so the value is scaled to seconds, cut and scaled back: 43200.7 s becomes
// 43200 s, which is 0.5 day. The added 1e-6 keeps a whole second that floating point holds as
// 43199.9999999 from falling back to 43199.
core::DateTime agoraAoSegundo() { return std::floor(core::Clock::now() * 86400.0 + 1e-6) / 86400.0; }

} // namespace

// Creates the queries before the controls, because the labels bind to DS_Romaneio, which wraps
// Q_Romaneio. Nothing is opened here; the company and the load are set on the object afterwards
// and read by FormShow.
TF_IntegracaoMonitoramentoViagens::TF_IntegracaoMonitoramentoViagens(ui::Component* AOwner)
    : ui::Form(AOwner), restClient_(std::make_unique<net::HttpClient>()) {
    construcao::Tela(*this, "F_IntegracaoMonitoramentoViagens", "Integração Monitoramento de Viagens", 809, 468);
    setColor(ui::clWhite);
    setPosition(ui::Position::DesktopCenter);
    // An HTTP error status comes back as an ordinary reply, so its status and text can still be
    // read, judged and logged.
    restClient_->setThrowOnStatus(false);

    // consultas_ owns each query and the Q_ members are plain pointers into it. Growth of the
    // vector moves the owners, not the queries, so the pointers stay valid; erasing an entry would
    // leave its Q_ member dangling.
    auto consulta = [&](const char* sql, const char* nome) {
        consultas_.push_back(framework::ConsultaModulo(sql, nome));
        return consultas_.back().get();
    };
    Q_Parametros = consulta(monitoramento::sql::kParametros, "Q_Parametros");
    Q_ParametrosIntegracao = consulta(monitoramento::sql::kParametrosIntegracao, "Q_ParametrosIntegracao");
    Q_ValidaToken = consulta(monitoramento::sql::kValidaToken, "Q_ValidaToken");
    Q_Romaneio = consulta(monitoramento::sql::kRomaneio, "Q_Romaneio");
    Q_ValidaStatusRomaneio = consulta(monitoramento::sql::kValidaStatusRomaneio, "Q_ValidaStatusRomaneio");
    Q_ValidaRotaIdRomaneio = consulta(monitoramento::sql::kValidaRotaIdRomaneio, "Q_ValidaRotaIdRomaneio");
    Q_ValidaRotaMonitoramentoPOI =
        consulta(monitoramento::sql::kValidaRotaMonitoramentoPOI, "Q_ValidaRotaMonitoramentoPOI");
    Q_BuscaAjudanteRomaneio = consulta(monitoramento::sql::kBuscaAjudanteRomaneio, "Q_BuscaAjudanteRomaneio");
    Q_InserirViagemTrafegus = consulta(monitoramento::sql::kInserirViagemTrafegus, "Q_InserirViagemTrafegus");
    // dsRomaneio_ is declared after consultas_ in the class, so it is destroyed before the query
    // it points to. Keep that order.
    dsRomaneio_ = std::make_unique<db::DataSource>("DS_Romaneio", Q_Romaneio);
    DS_Romaneio = dsRomaneio_.get();

    PanelTopo = Cria<ui::Panel>(this, this, "PanelTopo");
    PanelTopo->setAlign(ui::Align::Top);
    PanelTopo->setHeight(44);
    PanelTopo->setBevelOuter(ui::BevelCut::None);
    PanelTopo->setColor(ui::clWhite);
    struct Rotulo {
        const char* nome;
        const char* caption;
        int x;
        int w;
    };
    for (const Rotulo& r : {Rotulo{"LabelRomaneio", "Romaneio:", 12, 56}, Rotulo{"LabelTransportador", "Transportador:", 180, 84},
                            Rotulo{"LabelPlaca", "Placa:", 640, 36}})
        Cria<ui::Label>(this, PanelTopo, r.nome, r.caption)->setBounds(r.x, 14, r.w, 16);
    // Makes a label that shows one column of the open load. The column is only the initial
    // binding: FormShow changes it for layout P.
    auto campo = [&](const char* nome, const char* coluna, int x, int w) {
        auto* t = Cria<ui::data::DBText>(this, PanelTopo, nome);
        t->setBounds(x, 14, w, 16);
        t->setDataSource(DS_Romaneio);
        t->setDataField(coluna);
        negritoAzul(*t);
        return t;
    };
    lblRomaneio = campo("lblRomaneio", "SEQUENCIAL_ROMANEIO", 72, 100);
    lblCodigoMotorista = campo("lblCodigoMotorista", "ID_ENTIDADE_MOTORISTA", 268, 60);
    lblNomeMotorista = campo("lblNomeMotorista", "NOME", 332, 300);
    lblPlaca = campo("lblPlaca", "PLACA_VEICULO", 680, 110);

    PanelOperacoes = Cria<ui::Panel>(this, this, "PanelOperacoes");
    PanelOperacoes->setAlign(ui::Align::Bottom);
    PanelOperacoes->setHeight(58);
    PanelOperacoes->setBevelOuter(ui::BevelCut::None);
    PanelOperacoes->setColor(ui::clWhite);
    auto* grupo = Cria<ui::GroupBox>(this, PanelOperacoes, "GroupOperacoes", " Operações ");
    grupo->setAlign(ui::Align::Client);
    // `alvo` is the address of the form's own button member, which the loop below fills in, so
    // each row ties together the member, its caption and its click method.
    struct Botao {
        ui::Button** alvo;
        const char* nome;
        const char* caption;
        bool visivel;
        void (Tela::*clique)(ui::Component*);
    };
    // Only visible buttons move x, by 100 of width plus 8 of gap: the three visible ones stand at
    // 12, 120 and 228. The four hidden ones all share position 336, so showing more than one of
    // them needs new bounds.
    int x = 12;
    for (const Botao& b : {Botao{&btn_Envia, "btn_Envia", "Envia", true, &Tela::btn_EnviaClick},
                           Botao{&btnCorrige, "btnCorrige", "Resolve", true, &Tela::btnCorrigeClick},
                           Botao{&btnCancela, "btnCancela", "Cancela", true, &Tela::btnCancelaClick},
                           Botao{&btnEnviaCarga, "btnEnviaCarga", "Envia Carga", false, &Tela::btnEnviaCargaClick},
                           Botao{&btnEnviaPedidos, "btnEnviaPedidos", "Envia Pedidos", false,
                                 &Tela::btnEnviaPedidosClick},
                           Botao{&btnProcessaRetorno, "btnProcessaRetorno", "Processa Retorno", false,
                                 &Tela::btnProcessaRetornoClick},
                           Botao{&btnCancelaRota, "btnCancelaRota", "Cancelar Rotas", false,
                                 &Tela::btnCancelaRotaClick}}) {
        *b.alvo = Cria<ui::Button>(this, grupo, b.nome, b.caption);
        (*b.alvo)->setBounds(x, 20, 100, 28);
        (*b.alvo)->setVisible(b.visivel);
        // The click methods are virtual, so a pointer to one reaches the override of a derived
        // form.
        construcao::AoClicar(*b.alvo, this, b.clique);
        if (b.visivel) x += 108;
    }

    GroupProgresso = Cria<ui::GroupBox>(this, this, "GroupProgresso", " Progresso ");
    GroupProgresso->setAlign(ui::Align::Client);
    memoRetorno = Cria<ui::ProgressLog>(this, GroupProgresso, "memoRetorno");
    memoRetorno->setAlign(ui::Align::Client);
    memoRetorno->setReadOnly(true);
    memoRetorno->setScrollBars(ui::ScrollStyle::Vertical);

    // Showing the form runs FormShow through this event; a caller that keeps the form hidden has
    // to call FormShow itself.
    construcao::Liga(OnShow, this, &Tela::FormShow);
}

// The global is cleared only when it points to this very object, so destroying a second instance
// leaves the pointer to the first intact.
TF_IntegracaoMonitoramentoViagens::~TF_IntegracaoMonitoramentoViagens() {
    if (F_IntegracaoMonitoramentoViagens == this) F_IntegracaoMonitoramentoViagens = nullptr;
}

std::string TF_IntegracaoMonitoramentoViagens::TextoRomaneio() const {
    return core::floatToStr(vSequencialRomaneio);
}

// Empty while Q_Parametros is closed or has no row. An empty letter matches no provider branch, so
// callers need no check of their own.
std::string TF_IntegracaoMonitoramentoViagens::Layout() const {
    if (!Q_Parametros->active() || Q_Parametros->isEmpty()) return {};
    return Q_Parametros->fieldByName("LAYOUT_INTEGRACAO").asString();
}

// ---- start-up ------------------------------------------------------------------

void TF_IntegracaoMonitoramentoViagens::FormShow(ui::Component*) {
    // vCodigoEmpresa and vSequencialRomaneio must be set before this runs. Each query is closed
    // first so that a second call with another company or load reads fresh rows.
    Q_Parametros->close();
    Q_Parametros->paramByName("CODIGO_EMPRESA").setAsInteger(vCodigoEmpresa);
    Q_Parametros->open();
    const std::string layout = Layout();
    auto id = [&](const char* coluna) { return campos_consulta::inteiro(*Q_Parametros, coluna); };
    // A layout other than these three leaves vIdApi at the value it had.
    if (layout == "P") vIdApi = id("ID_API_CARGA_PATHFIND");
    else if (layout == "T") vIdApi = id("ID_API_CARGA_TRAFEGUS");
    else if (layout == "X") vIdApi = id("ID_API_RAVEX");

    // Layout X opens the load only when vForm is "Faturamento"; with any other vForm, Q_Romaneio
    // stays as it was and the labels get no new load. The other layouts, an empty one included,
    // open it each time.
    if (layout != "X" || vForm == "Faturamento") {
        Q_Romaneio->close();
        Q_Romaneio->paramByName("CODIGO_EMPRESA").setAsInteger(vCodigoEmpresa);
        Q_Romaneio->paramByName("SEQUENCIAL_ROMANEIO").setAsFloat(vSequencialRomaneio);
        Q_Romaneio->open();
        // For P the driver's code is read from CODIGO_MOTORISTA in place of the
        // ID_ENTIDADE_MOTORISTA bound by the constructor.
        if (layout == "P") {
            lblCodigoMotorista->setDataField("CODIGO_MOTORISTA");
            lblNomeMotorista->setDataField("NOME");
        }
        if (layout == "T") {
            Q_BuscaAjudanteRomaneio->close();
            Q_BuscaAjudanteRomaneio->paramByName("CODIGO_EMPRESA").setAsInteger(vCodigoEmpresa);
            Q_BuscaAjudanteRomaneio->paramByName("SEQUENCIAL_ROMANEIO").setAsFloat(vSequencialRomaneio);
            Q_BuscaAjudanteRomaneio->open();
            AbreViagemTrafegus();
        }
    }
}

// ---- the parameter and status rules ----------------------------------------------

bool TF_IntegracaoMonitoramentoViagens::ValidaParametrizacao(double, const std::string& AIntegracao) {
    // Answers whether the action in actionButton may go on for this load and provider. The rules
    // are cumulative: each broken one writes its own red line, and the context kept for the log is
    // that of the last. The first argument is ignored; company and load come from the fields.
    Q_ValidaStatusRomaneio->close();
    Q_ValidaStatusRomaneio->paramByName("CODIGO_EMPRESA").setAsInteger(vCodigoEmpresa);
    Q_ValidaStatusRomaneio->paramByName("SEQUENCIAL_ROMANEIO").setAsFloat(vSequencialRomaneio);
    Q_ValidaStatusRomaneio->open();
    // A load without a status row counts as 0, the status the rules below treat as not sent.
    const int S = Q_ValidaStatusRomaneio->isEmpty() ? 0
                                                    : Q_ValidaStatusRomaneio->fieldByName("STATUS_MONITORAMENTO").asInteger();
    const std::string& A = actionButton;
    const std::string L = AIntegracao;
    const std::string romaneio = TextoRomaneio();
    bool resultado = true;
    // The one way a rule fails: context with status 999, vErro, a red line and a False result. It
    // does not return from the method, so the later rules still run.
    auto falha = [&](const std::string& recurso, const std::string& identificador, const std::string& linha) {
        Falhou(999, recurso, "", identificador);
        vErro = true;
        exibirLog(linha, ui::clRed);
        resultado = false;
    };
    // A closed or empty Q_Parametros counts as a null column, so a company without parameters gets
    // the "não parametrizada" line rather than a field error.
    auto nulo = [&](const char* coluna) {
        return !Q_Parametros->active() || Q_Parametros->isEmpty() || Q_Parametros->fieldByName(coluna).isNull();
    };
    const std::string recursoStatus = L == "P" ? "Validação Romaneio Pathfind" : "Validação Romaneio Trafegus";
    const bool pt = L == "P" || L == "T";

    bool regra1 = true;
    if (L == "P" && nulo("ID_API_CARGA_PATHFIND")) {
        falha("Parametrização", "API não encontrada", kM1);
        regra1 = false;
    }
    // P can cancel only a trip in status 3, which for this provider means released. Without an API
    // id the rule is skipped, leaving just the parameter line.
    if (L == "P" && regra1 && S != 3 && A == "Cancela")
        falha("Validação Romaneio ", "Viagem não liberada", "Atenção viagem não liberada!");
    if (L == "X" && nulo("ID_API_RAVEX")) falha("Parametrização", "API não encontrada", kM1);
    if (L == "T") {
        if (nulo("ID_API_CARGA_TRAFEGUS")) falha("Parametrização", "API não encontrada", kM1);
        else if (nulo("CODIGO_PGR_PADRAO"))
            falha("Parametrização", "Código PGR Padrão não encontrada", kM2);
        // These two statuses have a meaning of their own for T: 1 is scheduled and must go through
        // "Resolve", and 3 is already cancelled.
        if (S == 1 && A == "Envia")
            falha("Validação Romaneio Trafegus", romaneio, "Atenção Viagem Agendada, utilize a opção resolve!");
        if (S == 3 && A == "Cancela") falha("Validação Romaneio Trafegus", romaneio, "Atenção, Viagem Cancelada");
    }
    if (pt) {
        // The same number means different things by provider, hence the two texts. Status 3 with
        // "Envia" gives "Viagem Liberada" for P but "Atenção Viagem Cancelada" for T; status 2 is
        // a release in progress for P and a trip already sent for T.
        if (S == 0 && A == "Resolve")
            falha(recursoStatus, romaneio, "Atenção, viagem não enviada, utilize o botão Envia");
        if (S == 3 && (A == "Envia" || A == "Resolve"))
            falha(recursoStatus, romaneio, L == "P" ? "Viagem Liberada" : "Atenção Viagem Cancelada");
        if (S == 2 && A == "Envia")
            falha(recursoStatus, romaneio,
                  L == "P" ? "Viagem em Liberação, utilize a opção Resolve" : "Atenção Viagem Enviada!");
    }
    if (L == "P") {
        Q_ValidaRotaIdRomaneio->close();
        Q_ValidaRotaIdRomaneio->paramByName("CODIGO_EMPRESA").setAsInteger(vCodigoEmpresa);
        Q_ValidaRotaIdRomaneio->paramByName("SEQUENCIAL_ROMANEIO").setAsFloat(vSequencialRomaneio);
        Q_ValidaRotaIdRomaneio->open();
        // Rows here are orders lacking a monitoring id, so any row is a failure, and the line
        // names the first. The POI query below works the other way round: there an empty result is
        // the failure.
        if (!Q_ValidaRotaIdRomaneio->isEmpty())
            falha("Validação Romaneio", "Pedido sem id de monitoramento",
                  "Atenção, pedido " + Q_ValidaRotaIdRomaneio->fieldByName("SEQUENCIAL_PEDIDO").asString() +
                      " não possui id de monitoramento informado ");
        // The POI check runs only when every rule above passed.
        if (!resultado) return false;
        Q_ValidaRotaMonitoramentoPOI->close();
        Q_ValidaRotaMonitoramentoPOI->paramByName("CODIGO_EMPRESA").setAsInteger(vCodigoEmpresa);
        Q_ValidaRotaMonitoramentoPOI->paramByName("SEQUENCIAL_ROMANEIO").setAsFloat(vSequencialRomaneio);
        Q_ValidaRotaMonitoramentoPOI->open();
        if (Q_ValidaRotaMonitoramentoPOI->isEmpty()) {
            // The empty POI result has no order to name, so a separate query supplies one for the
            // message.
            auto q = framework::ConsultaModulo(monitoramento::sql::kPrimeiroPedido);
            q->paramByName("CODIGO_EMPRESA").setAsInteger(vCodigoEmpresa);
            q->paramByName("SEQUENCIAL_ROMANEIO").setAsFloat(vSequencialRomaneio);
            q->open();
            falha("Validação Romaneio", "Pedido sem poi de monitoramento",
                  "Atenção, pedido " + q->field(0).asString() + " não possui poi de monitoramento informado ");
        }
    }
    return resultado;
}

// Keeps the context that ExecutaAcao later logs, each call replacing the one before. The request
// text is masked on the way in. vErro is not touched here: the caller sets it, as `falha` does in
// ValidaParametrizacao.
void TF_IntegracaoMonitoramentoViagens::Falhou(int status, const std::string& recurso, const std::string& envio,
                                               const std::string& identificador) {
    vStatusCode = status;
    vRecurso = recurso;
    vJsonEnvio = SemSegredos(envio);
    vIdentificador = identificador;
}

double TF_IntegracaoMonitoramentoViagens::Sequence(const std::string& ANome_Sequence) {
    // The connection is looked up by name at each call, and a missing one raises under the
    // sequence's name. The raise also ends GravarLogIntegracao before its insert.
    db::Database* conexao = db::Database::find(framework::kConexaoModulo);
    if (!conexao) throw core::Exception("Sequence " + ANome_Sequence + " não existe!");
    return integracoes::ProximaSequencia(*conexao, core::trim(ANome_Sequence));
}

// ---- progress lines ----------------------------------------------------------------

void TF_IntegracaoMonitoramentoViagens::exibirLog(const std::string& texto, ui::Color cor) {
    // The external log is asked first and must answer true to keep the line; with no function set,
    // or an answer of false, the line goes to the memo. There, every colour but black is written
    // in bold.
    if (monitoramento::LogEDocAtual() && monitoramento::LogEDocAtual()(texto, cor)) return;
    memoRetorno->addLine(texto + "\n", cor, cor == ui::clBlack ? ui::FontStyle::None : ui::FontStyle::Bold);
    // Pending window messages are handled here so that the line appears while the action is still
    // running.
    ui::application().processMessages();
}

namespace {

// Thrown to end the whole search at once, through all levels of recursion, where a null result
// would only let the caller go on to the next member.
struct ErroBusca {};

// Depth first over the members in order: an object member is searched
// inside, an array member inside its first element (which must be an
// object), a scalar member matches by its trimmed name, case ignored.
const nlohmann::ordered_json* procura(const nlohmann::ordered_json& objeto, const std::string& chave) {
    // `chave` must arrive trimmed and in upper case, since only the member's name is normalised
    // here. Objects and arrays are entered but never matched by their own name. The result points
    // into the parsed document and lives only as long as it does.
    for (auto it = objeto.begin(); it != objeto.end(); ++it) {
        const nlohmann::ordered_json& v = it.value();
        if (v.is_object()) {
            if (const auto* r = procura(v, chave)) return r;
        } else if (v.is_array()) {
            // Member order decides the outcome: looking for "id", {"a":[],"id":5} ends here and
            // yields nothing, while {"id":5,"a":[]} finds 5 before reaching the array.
            if (v.empty() || !v.front().is_object()) throw ErroBusca{};
            if (const auto* r = procura(v.front(), chave)) return r;
        } else if (core::upper(core::trim(it.key())) == chave) {
            return &v;
        }
    }
    return nullptr;
}

} // namespace

// Returns the first match as text: a string without its quotes, a number or boolean as JSON writes
// it (5, true). Invalid JSON, a top level that is not an object, a null value and a missing name
// all give an empty string, so the caller cannot tell them apart.
std::string TF_IntegracaoMonitoramentoViagens::getCamposJsonString(const std::string& json, const std::string& value) {
    std::string ascii;
    // Folds each non-ASCII character to one "?": the UTF-8 lead byte is replaced and its
    // continuation bytes are dropped, so "São" (53 C3 A3 6F) becomes "S?o". Accented text read
    // through this method is therefore altered.
    for (std::size_t i = 0; i < json.size(); ++i) {
        const auto c = static_cast<unsigned char>(json[i]);
        if (c < 0x80) ascii += static_cast<char>(c);
        else if ((c & 0xC0) != 0x80) ascii += '?';
    }
    // With exceptions turned off, a text that is not JSON yields a discarded value instead of
    // raising. ordered_json keeps the members as sent, which the search order relies on.
    const auto j = nlohmann::ordered_json::parse(ascii, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return {};
    try {
        const nlohmann::ordered_json* m = procura(j, core::upper(core::trim(value)));
        if (!m) return {};
        if (m->is_string()) return m->get<std::string>();
        if (m->is_null()) return {};
        return m->dump();
    } catch (const ErroBusca&) {
        return {};
    }
}

void TF_IntegracaoMonitoramentoViagens::openQuerys(const std::string& vProcesso) {
    if (Layout() != "X") return;
    AbreConsultasRavex(vProcesso);
}

// ---- the screen's log writer ------------------------------------------------------

void TF_IntegracaoMonitoramentoViagens::GravarLogIntegracao(const std::string& ARecurso, int AOperacao,
                                                            const std::string& AIdentificador,
                                                            const std::string& AJsonRetorno,
                                                            const std::string& AJsonEnvio, const std::string& AChave,
                                                            int AStatusCode, double AIdAPI) {
    // Moves Q_ParametrosIntegracao to the row of ARecurso, so a caller that needs the previous row
    // must read it beforehand, as ExecutaAcao does. A resource without a registry row is not
    // logged at all.
    AbreRecurso(AIdAPI, ARecurso);
    if (Q_ParametrosIntegracao->isEmpty()) return;
    const double recurso = Q_ParametrosIntegracao->fieldByName("ID_INTEGRACAO_RECURSO").asFloat();
    const std::string retorno = SemSegredos(AJsonRetorno);
    // Taken once, so the log row and the pointer statement below carry the same moment.
    const core::DateTime agora = agoraAoSegundo();
    auto insere = framework::ConsultaModulo(monitoramento::sql::kInsereLog);
    insere->paramByName("ID").setAsFloat(Sequence("velta_mat.sq_integracao_log"));
    insere->paramByName("RECURSO").setAsFloat(recurso);
    insere->paramByName("MOMENTO").setAsDateTime(agora);
    insere->paramByName("IDENTIFICADOR").setAsString(integracoes::IdentificadorLog(AIdentificador, AOperacao));
    insere->paramByName("CHAVE").setAsString(AChave);
    insere->paramByName("SITUACAO").setAsString(monitoramento::SituacaoPorStatus(AStatusCode));
    insere->paramByName("ENVIO").setAsMemo(SemSegredos(AJsonEnvio));
    insere->paramByName("RETORNO").setAsMemo(retorno);
    // Up to 2000 characters from position 1 of the reply, cut after masking so that a secret lying
    // across the limit is still recognised whole. RETORNO keeps the full text.
    insere->paramByName("MENSAGEM").setAsMemo(core::copyUtf16(retorno, 1, 2000));
    // 0 for a status from 200 to 299, else 1: a reply of 204 leaves nothing to resolve, while 404
    // and the internal 999 do.
    insere->paramByName("RESOLVE").setAsInteger(AStatusCode >= 200 && AStatusCode <= 299 ? 0 : 1);
    insere->execSQL();
    // Runs only after the insert succeeded, so the pointer does not move to a moment that has no
    // log row.
    auto ponteiro = framework::ConsultaModulo(monitoramento::sql::kPonteiro);
    ponteiro->paramByName("MOMENTO").setAsDateTime(agora);
    ponteiro->paramByName("RECURSO").setAsFloat(recurso);
    ponteiro->execSQL();
}

// ---- buttons ------------------------------------------------------------------------

void TF_IntegracaoMonitoramentoViagens::ExecutaAcao(const std::string& acao,
                                                    std::string (Tela::*dispatcher)(double, const std::string&)) {
    // Set before the dispatcher runs, because ValidaParametrizacao reads it. The four texts are
    // cleared so that a failure in this action is not logged with the request or identifier of the
    // previous one.
    actionButton = acao;
    vRecurso.clear();
    vJsonEnvio.clear();
    vJsonRetorno.clear();
    vIdentificador.clear();
    try {
        (this->*dispatcher)(vIdApi, Layout());
    } catch (const std::exception& e) {
        // The exception text can quote a request or an address, so it is masked before it is shown
        // or stored.
        vJsonRetorno = SemSegredos(e.what());
        exibirLog(vJsonRetorno, ui::clBlack);
        // "Envia" uses the resource name left by Falhou, as do the other actions when the registry
        // query is closed or empty; otherwise they use the registry row that was open at the
        // failure. It must be read before GravarLogIntegracao, which reopens that query.
        const std::string recurso =
            acao == "Envia" || !Q_ParametrosIntegracao->active() || Q_ParametrosIntegracao->isEmpty()
                ? vRecurso
                : Q_ParametrosIntegracao->fieldByName("NOME_RECURSO").asString();
        // The row of a failed step is pending: a success status that the step
        // refused (a release answered 200 instead of 202) is logged as a failure.
        const int status = vStatusCode >= 200 && vStatusCode <= 299 ? 999 : vStatusCode;
        // Writing the log can itself raise, for instance when the module's connection is missing.
        // That second error ends as a red line and does not leave the click handler.
        try {
            GravarLogIntegracao(recurso, 0, vIdentificador, vJsonRetorno, vJsonEnvio, TextoRomaneio(), status,
                                vIdApi);
        } catch (const std::exception& e2) {
            exibirLog(SemSegredos(e2.what()), ui::clRed);
        }
    }
}

// The action text is compared letter by letter in ValidaParametrizacao, so "Envia", "Resolve" and
// "Cancela" must stay in step with the rules there.
void TF_IntegracaoMonitoramentoViagens::btn_EnviaClick(ui::Component*) { ExecutaAcao("Envia", &Tela::OperacaoEnvia); }
void TF_IntegracaoMonitoramentoViagens::btnCorrigeClick(ui::Component*) {
    ExecutaAcao("Resolve", &Tela::OperacaoResolve);
}
void TF_IntegracaoMonitoramentoViagens::btnCancelaClick(ui::Component*) {
    // Any answer but Yes leaves before ExecutaAcao, so neither actionButton nor the failure
    // context changes.
    if (ui::messageDlg("Atenção! Confirma o cancelamento?!", ui::MsgDlgType::Confirmation,
                       ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No) != ui::mrYes)
        return;
    ExecutaAcao("Cancela", &Tela::OperacaoCancela);
}
// "Envia Carga" is not equal to "Envia", so the status rules written for "Envia" do not apply to
// it.
void TF_IntegracaoMonitoramentoViagens::btnEnviaCargaClick(ui::Component*) {
    ExecutaAcao("Envia Carga", &Tela::OperacaoEnviaCarga);
}
// The action text is singular, unlike the caption "Envia Pedidos"; captions and action texts are
// separate strings and only the latter reach the rules.
void TF_IntegracaoMonitoramentoViagens::btnEnviaPedidosClick(ui::Component*) {
    ExecutaAcao("Envia Pedido", &Tela::OperacaoEnviaPedido);
}
void TF_IntegracaoMonitoramentoViagens::btnProcessaRetornoClick(ui::Component*) {
    ExecutaAcao("Processa Retorno", &Tela::OperacaoRoteirizadorRetorno);
}
// Here too the action text, "Cancela Rota", differs from "Cancela", so the status rules for
// cancelling a trip are not applied.
void TF_IntegracaoMonitoramentoViagens::btnCancelaRotaClick(ui::Component*) {
    ExecutaAcao("Cancela Rota", &Tela::OperacaoRoteirizadorCancelaRotas);
}
