/*
 * Runs the screen that voids a range of CT-e numbers for one emitter and lists the ranges already
 * registered for it. The emitter's code is resolved to an entity id kept in the entry row's
 * ID_ENTIDADE_EMIT, from which the list filter, the gateway parameters and the insert read it.
 * Saving asks for confirmation, has the row checked and copied, sends it through the gateway
 * client, and puts the reply through the refusal test before storing it. The entry query must be
 * open before an emitter can be set.
 */
#include "U_Inutilizacao_CTe.h"

#include "framework/ConsultaModulo.h"
#include "framework/Construcao.h"
#include "U_Inutilizacao_Comum.h"
#include "framework/U_PesquisaGlobal5.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/field.h"
#include "db/transaction.h"
#include "edoc/gateway/U_ClienteManagerEDoc.h"
#include "routines/Funcoes.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace {

// Both live for the whole program, not per form: each accepted reply overwrites them, and they
// stay readable after the form is gone.
std::string ultimoProtocolo;
std::string ultimoRetorno;

const char* const kEntrada =
    "SELECT ID_CTE_INUTILIZACAO, SERIE, NUMERO_INICIAL, NUMERO_FINAL, MOTIVO, CODIGO_EMPRESA,\n"
    "       NUMERO_PROTOCOLO, ID_ENTIDADE_EMIT\n"
    "  FROM VELTA_FIS.CTE_INUTILIZACAO WHERE ID_CTE_INUTILIZACAO = -1";

// The id breaks ties between ranges created in the same second. With a Null emitter the comparison
// is never true, so the list comes back empty.
const char* const kLista =
    "SELECT I.ID_CTE_INUTILIZACAO, I.SERIE, I.NUMERO_INICIAL, I.NUMERO_FINAL, SUBSTR(I.MOTIVO, 1, 250) MOTIVO,\n"
    "       I.DATA_CRIACAO, I.NUMERO_PROTOCOLO, I.USUARIO_CRIACAO\n"
    "  FROM VELTA_FIS.CTE_INUTILIZACAO I\n"
    " WHERE I.ID_ENTIDADE_EMIT = :ID_ENTIDADE_EMIT AND I.NUMERO_PROTOCOLO IS NOT NULL\n"
    " ORDER BY I.DATA_CRIACAO DESC, I.ID_CTE_INUTILIZACAO DESC";

// Sorting by the description also sorts by code, as the text begins with the code padded to two
// digits: company 5 gives "( 05) ", the blank being TO_CHAR's place for the sign. A code above 99
// overflows the mask and shows as "###".
const char* const kEmpresas =
    "SELECT CODIGO_EMPRESA, '(' || TO_CHAR(CODIGO_EMPRESA, '09') || ') ' || RAZAO_SOCIAL DESCRICAO\n"
    "  FROM VELTA.EMPRESAS_PERMITIDAS ORDER BY 2";

// Carrier entities that issue CT-e.
const char* const kEmitentePadrao =
    "SELECT E.ID_ENTIDADE, E.CODIGO_ENTIDADE\n"
    "  FROM VELTA_VEN.ENTIDADE E\n"
    "  JOIN VELTA_VEN.TRANSPORTADORA T ON T.ID_ENTIDADE = E.ID_ENTIDADE\n"
    "  JOIN VELTA_FIS.EMPRESA EM ON VELTA.SO_NUMERO(EM.CGC) = VELTA.SO_NUMERO(E.CPF_CNPJ)\n"
    " WHERE EM.CODIGO_EMPRESA = :CODIGO_EMPRESA AND T.GERAR_CONHECIMENTO_TRANSPORTE = 1";

// Without a carrier of the company's own: the emitter of the company's latest
// registered range, while it issues CT-e.
const char* const kUltimoEmitente =
    "SELECT E.ID_ENTIDADE, E.CODIGO_ENTIDADE\n"
    "  FROM VELTA_FIS.CTE_INUTILIZACAO I\n"
    "  JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = I.ID_ENTIDADE_EMIT\n"
    " WHERE I.CODIGO_EMPRESA = :CODIGO_EMPRESA AND I.NUMERO_PROTOCOLO IS NOT NULL\n"
    "   AND EXISTS (SELECT 1 FROM VELTA_VEN.TRANSPORTADORA T\n"
    "                WHERE T.ID_ENTIDADE = E.ID_ENTIDADE AND T.GERAR_CONHECIMENTO_TRANSPORTE = 1)\n"
    " ORDER BY I.DATA_CRIACAO DESC, I.ID_CTE_INUTILIZACAO DESC";

const char* const kEmitentePorCodigo =
    "SELECT E.ID_ENTIDADE, E.NOME FROM VELTA_VEN.ENTIDADE E\n"
    " WHERE E.CODIGO_ENTIDADE = :CODIGO_ENTIDADE\n"
    "   AND EXISTS (SELECT 1 FROM VELTA_VEN.TRANSPORTADORA T\n"
    "                WHERE T.ID_ENTIDADE = E.ID_ENTIDADE AND T.GERAR_CONHECIMENTO_TRANSPORTE = 1)";

const char* const kEmitentePorId = "SELECT E.CODIGO_ENTIDADE FROM VELTA_VEN.ENTIDADE E WHERE E.ID_ENTIDADE = :ID_ENTIDADE";

// The column order matters to sbEmitenteClick, which takes column 3, the id, as the result,
// searches by column 2 and sorts by the alias "Razão Social".
const char* const kPesquisaEmitente =
    "SELECT E.CODIGO_ENTIDADE \"Emitente\", E.NOME \"Razão Social\", E.ID_ENTIDADE \"Id Entidade\"\n"
    "  FROM VELTA_VEN.ENTIDADE E\n"
    " WHERE EXISTS (SELECT 1 FROM VELTA_VEN.TRANSPORTADORA T\n"
    "                WHERE T.ID_ENTIDADE = E.ID_ENTIDADE AND T.GERAR_CONHECIMENTO_TRANSPORTE = 1)";

// The company's gateway row joined to the emitter entity: the CNPJ of the cookie and the body.
const char* const kParametrosEmitente =
    "SELECT VELTA.SO_NUMERO(E.CPF_CNPJ) CNPJ\n"
    "  FROM VELTA_NFE.PARAMETROS P, VELTA_VEN.ENTIDADE E\n"
    " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND E.ID_ENTIDADE = :ID_ENTIDADE";

// Parameter names equal the entry row's column names, which lets GravaAceite bind them by name;
// CODIGO_EMPRESA and NUMERO_PROTOCOLO are bound separately. Date and user come from the database
// session.
const char* const kInsere =
    "INSERT INTO VELTA_FIS.CTE_INUTILIZACAO (ID_CTE_INUTILIZACAO, SERIE, NUMERO_INICIAL, NUMERO_FINAL,\n"
    "       DATA_CRIACAO, USUARIO_CRIACAO, MOTIVO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, ID_ENTIDADE_EMIT)\n"
    "VALUES (:ID_CTE_INUTILIZACAO, :SERIE, :NUMERO_INICIAL, :NUMERO_FINAL, SYSDATE, USER, :MOTIVO,\n"
    "        :CODIGO_EMPRESA, :NUMERO_PROTOCOLO, :ID_ENTIDADE_EMIT)";

// The entity code typed (0 when none or not a whole number).
long long codigoDigitado(const std::string& texto) {
    const std::string t = core::trim(texto);
    // Eighteen digits always fit a long long, whose largest value has nineteen, so stoll cannot
    // overflow. "007" gives 7, while "-5" and "12a" fail the digit test and give 0.
    if (t.empty() || t.size() > 18) return 0;
    for (char c : t)
        if (c < '0' || c > '9') return 0;
    return std::stoll(t);
}

} // namespace

void TF_Inutilizacao_CTe::setarProtocolo(const std::string& protocolo) { ultimoProtocolo = protocolo; }
void TF_Inutilizacao_CTe::setarRetorno(const std::string& retorno) { ultimoRetorno = retorno; }
const std::string& TF_Inutilizacao_CTe::protocolo() { return ultimoProtocolo; }
const std::string& TF_Inutilizacao_CTe::retorno() { return ultimoRetorno; }

TF_Inutilizacao_CTe::TF_Inutilizacao_CTe(ui::Component* AOwner)
    : TF_DetailGrid5(AOwner), cliente_(std::make_unique<ClienteEDoc::ClienteManagerEDoc>(framework::kConexaoModulo)) {
    setName("F_Inutilizacao_CTe");
    setCaption("Inutilização CTe");
    setClientWidth(700);
    setClientHeight(440);
    inutilizacao::PreparaBarra(*this);

    // The search form is created at the first search and reused through its global pointer, so
    // TableForm is set again on each call to name this screen.
    Pesquisa = [this](const std::string& sql, int resultado, int padrao, const std::string& ordem) {
        if (F_PesquisaGlobal5 == nullptr) ui::application().createForm(F_PesquisaGlobal5);
        F_PesquisaGlobal5->TableForm = this;
        return F_PesquisaGlobal5->Open(sql, resultado, padrao, 1, pgWordSearch, ordem);
    };

    consultas_ = inutilizacao::CriaConsultas(kEntrada, kLista, [this](db::DataSet& d) { Q_InutilizacaoNewRecord(d); });
    Q_Inutilizacao = consultas_.entrada.get();
    DS_Inutilizacao = consultas_.dsEntrada.get();
    Q_Inutilizacoes = consultas_.lista.get();
    DS_Inutilizacoes = consultas_.dsLista.get();
    qEmpresas_ = framework::ConsultaModulo(kEmpresas, "Q_Empresas");
    Q_Empresas = qEmpresas_.get();
    dsEmpresas_ = std::make_unique<db::DataSource>("DS_Empresas", Q_Empresas);
    DS_Empresas = dsEmpresas_.get();

    Panel1 = construcao::Cria<ui::Panel>(this, this, "Panel1");
    Panel1->setAlign(ui::Align::Top);
    Panel1->setHeight(148);
    Panel1->setCaption("");
    Label6 = inutilizacao::Rotulo(this, Panel1, "Label6", "Empresa", 8, 8);
    DBLookupComboBox1 = construcao::Cria<ui::data::DBLookupComboBox>(this, Panel1, "DBLookupComboBox1");
    DBLookupComboBox1->setBounds(8, 24, 320, 21);
    DBLookupComboBox1->setKeyField("CODIGO_EMPRESA");
    DBLookupComboBox1->setListField("DESCRICAO");
    DBLookupComboBox1->setListSource(DS_Empresas);
    construcao::Liga(DBLookupComboBox1->OnCloseUp, this, &TF_Inutilizacao_CTe::DBLookupComboBox1CloseUp);
    Label7 = inutilizacao::Rotulo(this, Panel1, "Label7", "Emitente", 336, 8);
    edtEmitente = construcao::Cria<ui::Edit>(this, Panel1, "edtEmitente");
    edtEmitente->setBounds(336, 24, 70, 21);
    edtEmitente->setText("0");
    construcao::Liga(edtEmitente->OnExit, this, &TF_Inutilizacao_CTe::edtEmitenteExit);
    edtEmitente->OnKeyDown = [this](ui::Component* s, ui::Key& k, ui::ShiftState) {
        if (k != ui::VK_F3) return;
        k = 0;
        sbEmitenteClick(s);
    };
    sbEmitente = construcao::Botao(this, Panel1, "sbEmitente", "...");
    sbEmitente->setBounds(408, 24, 23, 21);
    construcao::AoClicar(sbEmitente, this, &TF_Inutilizacao_CTe::sbEmitenteClick);
    lblEmitente = construcao::Cria<ui::Label>(this, Panel1, "lblEmitente", "");
    lblEmitente->setBounds(436, 28, 256, 14);

    // Needs Panel1 and DS_Inutilizacao in place. From row 52 the number edits stand at 68 and the
    // motive's label and edit at 96 and 112, within the panel's height of 148.
    inutilizacao::CriaCamposFaixa(*this, 52);

    DBGrid1 = inutilizacao::GradeFaixas(this, this, DS_Inutilizacoes);
}

TF_Inutilizacao_CTe::~TF_Inutilizacao_CTe() {
    // Members are destroyed before the base class, so controls could outlive the queries and data
    // sources they point to. The company lookup has a source of its own and is detached
    // separately.
    inutilizacao::SoltaCampos(*this);
    if (DBLookupComboBox1) DBLookupComboBox1->setListSource(nullptr);
}

// Runs for every appended row, so an entry that is never sent still uses up a sequence number and
// gaps between ids are normal.
void TF_Inutilizacao_CTe::Q_InutilizacaoNewRecord(db::DataSet& d) {
    d.fieldByName("ID_CTE_INUTILIZACAO")
        .setValue(core::Variant(Funcoes::ProximoSequencial("VELTA_FIS.SQ_CTE_INUTILIZACAO")));
}

core::Variant TF_Inutilizacao_CTe::empresaEscolhida() const { return DBLookupComboBox1->keyValue(); }

void TF_Inutilizacao_CTe::novaEntrada() {
    inutilizacao::ReabreEntrada(*Q_Inutilizacao);
    Q_Inutilizacao->append();
}

void TF_Inutilizacao_CTe::FormShow(ui::Component* Sender) {
    TF_DetailGrid5::FormShow(Sender);
    // The entry row comes first because setarEmitenteDefault writes the emitter into it. The
    // company must also be selected before that call, which looks the default up by company.
    novaEntrada();
    Q_Empresas->close();
    Q_Empresas->open();
    DBLookupComboBox1->refreshList();
    DBLookupComboBox1->setKeyValue(Funcoes::EmpresaAtual());
    setarEmitenteDefault();
}

void TF_Inutilizacao_CTe::FormClose(ui::Component*, ui::CloseAction&) {
    if (Q_Inutilizacao->active() && Q_Inutilizacao->isEditing()) Q_Inutilizacao->cancel();
}

void TF_Inutilizacao_CTe::DBLookupComboBox1CloseUp(ui::Component*) {
    atualizaGrid();
    setarEmitenteDefault();
}

// A field can be written only while the row is being edited or inserted, so the row is first put
// into that state. A Null id clears the emitter.
void TF_Inutilizacao_CTe::emitente(const core::Variant& idEntidade) {
    if (!Q_Inutilizacao->active()) return;
    if (!Q_Inutilizacao->isEditing()) {
        if (Q_Inutilizacao->isEmpty()) Q_Inutilizacao->append();
        else Q_Inutilizacao->edit();
    }
    Q_Inutilizacao->fieldByName("ID_ENTIDADE_EMIT").setValue(idEntidade);
}

// A code already in the box wins: the carrier's id written here is replaced when edtEmitenteExit
// resolves the box again. emitenteDefault_ still follows the company, and later decides whether
// the company code is stored with the range.
void TF_Inutilizacao_CTe::setarEmitenteDefault() {
    emitenteDefault_ = 0;
    auto q = framework::ConsultaModulo(kEmitentePadrao, "Q_EmitentePadrao");
    q->paramByName("CODIGO_EMPRESA").setValue(empresaEscolhida());
    q->open();
    if (!q->isEmpty()) {
        emitente(q->fieldByName("ID_ENTIDADE").value());
        emitenteDefault_ = q->fieldByName("ID_ENTIDADE").asFloat();
        if (codigoDigitado(edtEmitente->text()) == 0) edtEmitente->setText(q->fieldByName("CODIGO_ENTIDADE").asString());
    } else if (codigoDigitado(edtEmitente->text()) == 0) {
        // The emitter the company voided with last is shown; it is no carrier
        // of the company's own, so the remembered default stays 0.
        auto u = framework::ConsultaModulo(kUltimoEmitente, "Q_UltimoEmitente");
        u->paramByName("CODIGO_EMPRESA").setValue(empresaEscolhida());
        u->open();
        // Only the text is set, since the edtEmitenteExit call below turns the code into the row's
        // id. The query sorts descending, so its first row is the latest range.
        if (!u->isEmpty()) edtEmitente->setText(u->fieldByName("CODIGO_ENTIDADE").asString());
    }
    edtEmitenteExit(edtEmitente);
}

void TF_Inutilizacao_CTe::sbEmitenteClick(ui::Component*) {
    const core::Variant id = Pesquisa(kPesquisaEmitente, 3, 2, "Razão Social");
    if (!id.isNull()) {
        emitente(id);
        auto q = framework::ConsultaModulo(kEmitentePorId, "Q_EmitentePorId");
        q->paramByName("ID_ENTIDADE").setValue(id);
        q->open();
        // The box must show the chosen entity's code, because edtEmitenteExit resolves the box's
        // text again and would otherwise put the previous emitter back.
        if (!q->isEmpty()) edtEmitente->setText(q->fieldByName("CODIGO_ENTIDADE").asString());
    }
    edtEmitenteExit(edtEmitente);
}

void TF_Inutilizacao_CTe::edtEmitenteExit(ui::Component*) {
    const long long codigo = codigoDigitado(edtEmitente->text());
    core::Variant id;
    std::string nome;
    if (codigo != 0) {
        auto q = framework::ConsultaModulo(kEmitentePorCodigo, "Q_EmitentePorCodigo");
        q->paramByName("CODIGO_ENTIDADE").setValue(core::Variant(static_cast<double>(codigo)));
        q->open();
        if (!q->isEmpty()) {
            id = q->fieldByName("ID_ENTIDADE").value();
            nome = q->fieldByName("NOME").asString();
        }
        // When the code finds nothing, id is still Null and clears the row's emitter, so the entry
        // check stops the voiding before anything is sent.
        emitente(id);
    }
    lblEmitente->setCaption(nome);
    atualizaGrid();
}

void TF_Inutilizacao_CTe::atualizaGrid() {
    Q_Inutilizacoes->close();
    core::Variant id;
    if (Q_Inutilizacao->active()) id = Q_Inutilizacao->fieldByName("ID_ENTIDADE_EMIT").value();
    Q_Inutilizacoes->paramByName("ID_ENTIDADE_EMIT").setValue(id);
    Q_Inutilizacoes->open();
}

void TF_Inutilizacao_CTe::B_GravaClick(ui::Component*) {
    if (inutilizacao::Confirma()) inutiliza();
}

void TF_Inutilizacao_CTe::inutiliza() {
    // The company is passed as a function so that LeFaixa asks for it only once its checks have
    // passed; `true` makes the emitter compulsory.
    if (auto f = inutilizacao::LeFaixa(*Q_Inutilizacao, DBEdit4->text(), true, [this] { return empresaEscolhida(); }))
        chamaGateway(*f);
}

void TF_Inutilizacao_CTe::chamaGateway(const inutilizacao::Faixa& f) {
    const core::Variant& empresa = f.empresa;
    // The whole exchange, storing included, runs inside the callback, so a failure in any step
    // except core::Abort ends as a message. The early return leaves only the callback.
    inutilizacao::ChamaGateway(*cliente_, [&] {
        auto q = framework::ConsultaModulo(kParametrosEmitente, "Q_ParametrosEmitente");
        q->paramByName("CODIGO_EMPRESA").setValue(empresa);
        q->paramByName("ID_ENTIDADE").setValue(Q_Inutilizacao->fieldByName("ID_ENTIDADE_EMIT").value());
        q->open();
        // The join is empty when the company has no parameter row or the emitter id matches no
        // entity; either way nothing is sent.
        if (q->isEmpty()) {
            ui::messageDlg("Parâmetros não cadastrados para empresa " + empresa.toString() + "! Por Favor verifique!",
                           ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
            return;
        }
        cliente_->configurar(empresa, q->fieldByName("CNPJ").value());
        const std::string resposta = cliente_->inutiliza(ClienteEDoc::TipoDocumento::CTe, inutilizacao::anoServidor(),
                                                         f.serie, f.inicial, f.final_, f.motivo, true);
        // Must come before the storing: a refusal throws here, so no range is inserted and the
        // entry row keeps what was typed.
        validaException(resposta);
        validaRetornoInutilizacao(resposta);
    });
}

void TF_Inutilizacao_CTe::validaException(const std::string& retorno) { inutilizacao::validaException(retorno); }

void TF_Inutilizacao_CTe::validaRetornoInutilizacao(const std::string& retorno) {
    const inutilizacao::Aceite a = inutilizacao::leAceite(retorno, true);
    setarProtocolo(a.protocolo);
    setarRetorno(a.texto);
    db::Query& d = *Q_Inutilizacao;
    inutilizacao::GravaAceite(
        d, kInsere, {"ID_CTE_INUTILIZACAO", "SERIE", "NUMERO_INICIAL", "NUMERO_FINAL", "MOTIVO", "ID_ENTIDADE_EMIT"},
        [&](db::Query& q) {
            // A company without a carrier entity of its own stores its ranges without it.
            q.paramByName("CODIGO_EMPRESA")
                .setValue(emitenteDefault_ == 0 ? core::Variant() : d.fieldByName("CODIGO_EMPRESA").value());
        },
        a);
    // The list is refreshed while the row still holds its emitter; after novaEntrada the filter
    // would be read from a fresh row.
    atualizaGrid();
    novaEntrada();
}
