/*
 * Two datasets carry the screen: an entry that opens empty and a list of registered ranges. After
 * the confirmation the typed range is read from the entry and sent to the gateway client. The
 * reply is tested for a refusal before its protocol and text are split out and the row is
 * inserted, and then both datasets are reopened. The mode, the last protocol and the last text
 * live at file level, shared by the instances, so the mode has to be set before the form is shown,
 * when the list filter reads it.
 */
#include "U_Inutilizacao_eDoc.h"

#include "framework/ConsultaModulo.h"
#include "framework/Construcao.h"
#include "U_Inutilizacao_Comum.h"
#include "core/errors.h"
#include "db/database.h"
#include "db/field.h"
#include "db/transaction.h"
#include "edoc/gateway/U_ClienteManagerEDoc.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"

namespace {

double modoNFSe = 0;
std::string ultimoProtocolo;
std::string ultimoRetorno;

// Key -1 is there to match no row: the dataset opens with its columns but empty, ready for an
// append.
const char* const kEntrada =
    "SELECT ID_INUTILIZACAO_NFE, SERIE, NUMERO_INICIAL, NUMERO_FINAL, MOTIVO, CODIGO_EMPRESA,\n"
    "       NUMERO_PROTOCOLO, INDICADOR_OPERACAO\n"
    "  FROM VELTA_MAT.INUTILIZACAO_NFE WHERE ID_INUTILIZACAO_NFE = -1";

// Ranges with a protocol of the company, newest first; in the NFS-e mode only
// those of the company's NFS-e series.
const char* const kLista =
    "SELECT I.ID_INUTILIZACAO_NFE, I.SERIE, I.NUMERO_INICIAL, I.NUMERO_FINAL, SUBSTR(I.MOTIVO, 1, 250) MOTIVO,\n"
    "       I.DATA_CRIACAO, I.NUMERO_PROTOCOLO, I.USUARIO_CRIACAO, I.INDICADOR_OPERACAO\n"
    "  FROM VELTA_MAT.INUTILIZACAO_NFE I\n"
    " WHERE I.CODIGO_EMPRESA = :CODIGO_EMPRESA AND I.NUMERO_PROTOCOLO IS NOT NULL\n"
    "   AND (:NFSE = 0 OR I.SERIE = (SELECT P.SERIE_NFSE FROM VELTA_VEN.PARAMETROS P\n"
    "                                  WHERE P.CODIGO_EMPRESA = I.CODIGO_EMPRESA))\n"
    " ORDER BY I.DATA_CRIACAO DESC, I.ID_INUTILIZACAO_NFE DESC";

// Creation date and user come from the database session, so the list's newest-first order does not
// depend on workstation clocks.
const char* const kInsere =
    "INSERT INTO VELTA_MAT.INUTILIZACAO_NFE (ID_INUTILIZACAO_NFE, SERIE, NUMERO_INICIAL, NUMERO_FINAL,\n"
    "       DATA_CRIACAO, USUARIO_CRIACAO, MOTIVO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, INDICADOR_OPERACAO)\n"
    "VALUES (:ID_INUTILIZACAO_NFE, :SERIE, :NUMERO_INICIAL, :NUMERO_FINAL, SYSDATE, USER, :MOTIVO,\n"
    "        :CODIGO_EMPRESA, :NUMERO_PROTOCOLO, :INDICADOR_OPERACAO)";

} // namespace

void TF_Inutilizacao_eDoc::setarTipoInutilizacao(double pnota_servico_eletronica) {
    modoNFSe = pnota_servico_eletronica;
}
double TF_Inutilizacao_eDoc::tipoInutilizacao() { return modoNFSe; }
void TF_Inutilizacao_eDoc::setarProtocolo(const std::string& protocolo) { ultimoProtocolo = protocolo; }
void TF_Inutilizacao_eDoc::setarRetorno(const std::string& retorno) { ultimoRetorno = retorno; }
// The reference is to the shared string, which the next accepted voiding overwrites; copy it to
// keep it.
const std::string& TF_Inutilizacao_eDoc::protocolo() { return ultimoProtocolo; }
const std::string& TF_Inutilizacao_eDoc::retorno() { return ultimoRetorno; }

TF_Inutilizacao_eDoc::TF_Inutilizacao_eDoc(ui::Component* AOwner)
    : TF_DetailGrid5(AOwner), cliente_(std::make_unique<ClienteEDoc::ClienteManagerEDoc>(framework::kConexaoModulo)) {
    setName("F_Inutilizacao_eDoc");
    setCaption("Inutilização");
    setClientWidth(700);
    setClientHeight(420);
    inutilizacao::PreparaBarra(*this);

    // The handler reads cmbOperacao, created further down, so no row may be appended to the entry
    // before then.
    consultas_ = inutilizacao::CriaConsultas(kEntrada, kLista, [this](db::DataSet& d) { Q_InutilizacaoNewRecord(d); });
    Q_Inutilizacao = consultas_.entrada.get();
    DS_Inutilizacao = consultas_.dsEntrada.get();
    Q_Inutilizacoes = consultas_.lista.get();
    DS_Inutilizacoes = consultas_.dsLista.get();

    Panel1 = construcao::Cria<ui::Panel>(this, this, "Panel1");
    Panel1->setAlign(ui::Align::Top);
    Panel1->setHeight(104);
    Panel1->setCaption("");
    inutilizacao::CriaCamposFaixa(*this, 8, [this] {
        Label5 = inutilizacao::Rotulo(this, Panel1, "Label5", "Operação", 292, 8);
        cmbOperacao = construcao::Cria<ui::ComboBox>(this, Panel1, "cmbOperacao");
        cmbOperacao->setBounds(292, 24, 120, 21);
        cmbOperacao->setStyle(ui::ComboBox::Style::DropDownList);
        cmbOperacao->items().add("0 - Entrada");
        cmbOperacao->items().add("1 - Saída");
        // The item index is also the stored INDICADOR_OPERACAO (0 or 1), so the items must keep
        // this order.
        cmbOperacao->setItemIndex(1);
        // Changed by mouse only.
        cmbOperacao->OnKeyPress = [](ui::Component*, ui::KeyChar& k) { k = 0; };
        // Arrow keys change a drop-down list without producing a character, so the key-down has to
        // be swallowed as well.
        cmbOperacao->OnKeyDown = [](ui::Component*, ui::Key& k, ui::ShiftState) { k = 0; };
    });

    DBGrid1 = inutilizacao::GradeFaixas(this, this, DS_Inutilizacoes);
    DBGrid1->addColumn("INDICADOR_OPERACAO", "Operação")->setWidth(60);
}

// Members are destroyed after this body, so consultas_ and its datasets still exist while the
// helper runs.
TF_Inutilizacao_eDoc::~TF_Inutilizacao_eDoc() { inutilizacao::SoltaCampos(*this); }

// Runs as a row is appended: the combo index is copied at that moment, and a sequence number is
// used up even if the row is later cancelled.
void TF_Inutilizacao_eDoc::Q_InutilizacaoNewRecord(db::DataSet& d) {
    d.fieldByName("ID_INUTILIZACAO_NFE").setValue(core::Variant(Funcoes::ProximoSequencial("VELTA_MAT.SQ_INUTILIZACAO_NFE")));
    d.fieldByName("INDICADOR_OPERACAO").setValue(core::Variant(cmbOperacao->itemIndex()));
}

void TF_Inutilizacao_eDoc::abreLista() {
    Q_Inutilizacoes->close();
    Q_Inutilizacoes->paramByName("CODIGO_EMPRESA").setValue(Funcoes::EmpresaAtual());
    // Reduced to 0 or 1 because the SQL compares with 0: 0 lists the company's series alike, 1
    // narrows them to SERIE_NFSE.
    Q_Inutilizacoes->paramByName("NFSE").setValue(core::Variant(modoNFSe != 0 ? 1 : 0));
    Q_Inutilizacoes->open();
}

void TF_Inutilizacao_eDoc::abreEntrada() { inutilizacao::ReabreEntrada(*Q_Inutilizacao); }

void TF_Inutilizacao_eDoc::FormShow(ui::Component* Sender) {
    TF_DetailGrid5::FormShow(Sender);
    abreLista();
    abreEntrada();
}

void TF_Inutilizacao_eDoc::FormClose(ui::Component*, ui::CloseAction&) {
    // Nothing is kept on closing: a range is stored only when the gateway registers it.
    if (Q_Inutilizacao->active() && Q_Inutilizacao->isEditing()) Q_Inutilizacao->cancel();
}

void TF_Inutilizacao_eDoc::B_GravaClick(ui::Component*) {
    if (inutilizacao::Confirma()) inutiliza();
}

void TF_Inutilizacao_eDoc::inutiliza() {
    // An empty result means a check failed, and nothing is sent. The motive is passed as the
    // edit's text, not as the field's value.
    if (auto f = inutilizacao::LeFaixa(*Q_Inutilizacao, DBEdit4->text(), false, [] { return Funcoes::EmpresaAtual(); }))
        chamaGateway(*f);
}

void TF_Inutilizacao_eDoc::chamaGateway(const inutilizacao::Faixa& f) {
    inutilizacao::ChamaGateway(*cliente_, [&] {
        cliente_->configurar(f.empresa, core::Variant());
        const ClienteEDoc::TipoDocumento tipo =
            modoNFSe != 0 ? ClienteEDoc::TipoDocumento::NFSe : ClienteEDoc::TipoDocumento::NFe;
        const std::string resposta =
            cliente_->inutiliza(tipo, inutilizacao::anoServidor(), f.serie, f.inicial, f.final_, f.motivo, true);
        // Has to come first: it throws on a refusal, which would otherwise be parsed as an
        // acceptance and stored.
        validaException(resposta);
        validaRetornoInutilizacao(resposta);
    });
}

void TF_Inutilizacao_eDoc::validaException(const std::string& retorno) { inutilizacao::validaException(retorno); }

void TF_Inutilizacao_eDoc::validaRetornoInutilizacao(const std::string& retorno) {
    const inutilizacao::Aceite a = inutilizacao::leAceite(retorno, false);
    setarProtocolo(a.protocolo);
    setarRetorno(a.texto);
    // The named fields are taken from the entry row, the protocol from the reply. If this throws,
    // the reopening below is skipped and the typed range stays.
    inutilizacao::GravaAceite(*Q_Inutilizacao, kInsere,
                              {"ID_INUTILIZACAO_NFE", "SERIE", "NUMERO_INICIAL", "NUMERO_FINAL", "MOTIVO",
                               "CODIGO_EMPRESA", "INDICADOR_OPERACAO"},
                              {}, a);
    abreLista();
    abreEntrada();
}
