#include "U_Inutilizacao_eDoc.h"

#include "framework/ConsultaModulo.h"
#include "framework/Construcao.h"
#include "U_Inutilizacao_Comum.h"
#include "core/errors.h"
#include "db/database.h"
#include "db/field.h"
#include "db/transaction.h"
#include "edoc/U_ClienteManagerEDoc.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"

namespace {

double modoNFSe = 0;
std::string ultimoProtocolo;
std::string ultimoRetorno;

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
const std::string& TF_Inutilizacao_eDoc::protocolo() { return ultimoProtocolo; }
const std::string& TF_Inutilizacao_eDoc::retorno() { return ultimoRetorno; }

TF_Inutilizacao_eDoc::TF_Inutilizacao_eDoc(ui::Component* AOwner)
    : TF_DetailGrid5(AOwner), cliente_(std::make_unique<ClienteEDoc::ClienteManagerEDoc>(framework::kConexaoModulo)) {
    setName("F_Inutilizacao_eDoc");
    setCaption("Inutilização");
    setClientWidth(700);
    setClientHeight(420);
    inutilizacao::PreparaBarra(*this);

    qEntrada_ = framework::ConsultaModulo(kEntrada, "Q_Inutilizacao");
    Q_Inutilizacao = qEntrada_.get();
    Q_Inutilizacao->setCachedUpdates(true);
    Q_Inutilizacao->onNewRecord = [this](db::DataSet& d) { Q_InutilizacaoNewRecord(d); };
    dsEntrada_ = std::make_unique<db::DataSource>("DS_Inutilizacao", Q_Inutilizacao);
    DS_Inutilizacao = dsEntrada_.get();
    qLista_ = framework::ConsultaModulo(kLista, "Q_Inutilizacoes");
    Q_Inutilizacoes = qLista_.get();
    dsLista_ = std::make_unique<db::DataSource>("DS_Inutilizacoes", Q_Inutilizacoes);
    DS_Inutilizacoes = dsLista_.get();

    Panel1 = construcao::Cria<ui::Panel>(this, this, "Panel1");
    Panel1->setAlign(ui::Align::Top);
    Panel1->setHeight(104);
    Panel1->setCaption("");
    Label1 = inutilizacao::Rotulo(this, Panel1, "Label1", "Série", 8, 8);
    DBEdit1 = inutilizacao::Campo(this, Panel1, DS_Inutilizacao, "DBEdit1", "SERIE", 8, 24, 60);
    DBEdit1->setMaxLength(3);
    Label2 = inutilizacao::Rotulo(this, Panel1, "Label2", "Faixa Inicial", 76, 8);
    DBEdit2 = inutilizacao::Campo(this, Panel1, DS_Inutilizacao, "DBEdit2", "NUMERO_INICIAL", 76, 24, 100);
    Label3 = inutilizacao::Rotulo(this, Panel1, "Label3", "Faixa Final", 184, 8);
    DBEdit3 = inutilizacao::Campo(this, Panel1, DS_Inutilizacao, "DBEdit3", "NUMERO_FINAL", 184, 24, 100);
    Label5 = inutilizacao::Rotulo(this, Panel1, "Label5", "Operação", 292, 8);
    cmbOperacao = construcao::Cria<ui::ComboBox>(this, Panel1, "cmbOperacao");
    cmbOperacao->setBounds(292, 24, 120, 21);
    cmbOperacao->setStyle(ui::ComboBox::Style::DropDownList);
    cmbOperacao->items().add("0 - Entrada");
    cmbOperacao->items().add("1 - Saída");
    cmbOperacao->setItemIndex(1);
    // Changed by mouse only.
    cmbOperacao->OnKeyPress = [](ui::Component*, ui::KeyChar& k) { k = 0; };
    cmbOperacao->OnKeyDown = [](ui::Component*, ui::Key& k, ui::ShiftState) { k = 0; };
    Label4 = inutilizacao::Rotulo(this, Panel1, "Label4", "Motivo", 8, 52);
    DBEdit4 = inutilizacao::Campo(this, Panel1, DS_Inutilizacao, "DBEdit4", "MOTIVO", 8, 68, 684);
    DBEdit4->setMaxLength(60);

    DBGrid1 = construcao::GradeConsulta(this, this, "DBGrid1", DS_Inutilizacoes);
    DBGrid1->addColumn("SERIE", "Série")->setWidth(40);
    DBGrid1->addColumn("NUMERO_INICIAL", "Faixa Inicial")->setWidth(80);
    DBGrid1->addColumn("NUMERO_FINAL", "Faixa Final")->setWidth(80);
    DBGrid1->addColumn("MOTIVO", "Motivo")->setWidth(170);
    DBGrid1->addColumn("DATA_CRIACAO", "Data")->setWidth(125);
    DBGrid1->addColumn("NUMERO_PROTOCOLO", "Protocolo")->setWidth(120);
    DBGrid1->addColumn("USUARIO_CRIACAO", "Usuário")->setWidth(70);
    DBGrid1->addColumn("INDICADOR_OPERACAO", "Operação")->setWidth(60);
}

TF_Inutilizacao_eDoc::~TF_Inutilizacao_eDoc() {
    for (ui::data::DBEdit* e : {DBEdit1, DBEdit2, DBEdit3, DBEdit4})
        if (e) e->setDataSource(nullptr);
    if (DBGrid1) DBGrid1->setDataSource(nullptr);
}

void TF_Inutilizacao_eDoc::Q_InutilizacaoNewRecord(db::DataSet& d) {
    d.fieldByName("ID_INUTILIZACAO_NFE").setValue(core::Variant(Funcoes::ProximoSequencial("VELTA_MAT.SQ_INUTILIZACAO_NFE")));
    d.fieldByName("INDICADOR_OPERACAO").setValue(core::Variant(cmbOperacao->itemIndex()));
}

void TF_Inutilizacao_eDoc::abreLista() {
    Q_Inutilizacoes->close();
    Q_Inutilizacoes->paramByName("CODIGO_EMPRESA").setValue(Funcoes::EmpresaAtual());
    Q_Inutilizacoes->paramByName("NFSE").setValue(core::Variant(modoNFSe != 0 ? 1 : 0));
    Q_Inutilizacoes->open();
}

void TF_Inutilizacao_eDoc::abreEntrada() {
    if (Q_Inutilizacao->active()) {
        if (Q_Inutilizacao->isEditing()) Q_Inutilizacao->cancel();
        Q_Inutilizacao->cancelUpdates();
        Q_Inutilizacao->close();
    }
    Q_Inutilizacao->open();
}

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
    if (ui::messageDlg("Deseja realmente Inutilizar essa faixa de numeração?", ui::MsgDlgType::Confirmation,
                       ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No) != ui::mrYes)
        return;
    inutiliza();
}

void TF_Inutilizacao_eDoc::inutiliza() {
    db::Query& d = *Q_Inutilizacao;
    if (d.isEditing()) d.updateRecord();
    if (!inutilizacao::validaEntrada(d, DBEdit4->text(), false)) return;
    std::string serie, inicial, final_, motivo;
    core::Variant empresa;
    try {
        empresa = Funcoes::EmpresaAtual();
        if (!d.isEditing()) d.edit();
        d.fieldByName("CODIGO_EMPRESA").setValue(empresa);
        serie = inutilizacao::textoCampo(d, "SERIE");
        inicial = inutilizacao::textoCampo(d, "NUMERO_INICIAL");
        final_ = inutilizacao::textoCampo(d, "NUMERO_FINAL");
        motivo = DBEdit4->text();
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw core::Exception(std::string("Problemas ao Inutilizar numeração!\r") + e.what());
    }
    chamaGateway(serie, inicial, final_, empresa, motivo);
}

void TF_Inutilizacao_eDoc::chamaGateway(const std::string& serie, const std::string& inicial,
                                        const std::string& final_, const core::Variant& empresa,
                                        const std::string& motivo) {
    try {
        cliente_->configurar(empresa, core::Variant());
        const ClienteEDoc::TipoDocumento tipo =
            modoNFSe != 0 ? ClienteEDoc::TipoDocumento::NFSe : ClienteEDoc::TipoDocumento::NFe;
        const std::string resposta =
            cliente_->inutiliza(tipo, inutilizacao::anoServidor(), serie, inicial, final_, motivo, true);
        validaException(resposta);
        validaRetornoInutilizacao(resposta);
    } catch (const core::Abort&) {
        throw;
    } catch (const std::exception& e) {
        ui::messageDlg(cliente_->ocultaSenha(std::string("Problemas ao inutilizar faixa de numeração!\r") + e.what()),
                       ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
    }
}

void TF_Inutilizacao_eDoc::validaException(const std::string& retorno) { inutilizacao::validaException(retorno); }

void TF_Inutilizacao_eDoc::validaRetornoInutilizacao(const std::string& retorno) {
    const inutilizacao::Aceite a = inutilizacao::leAceite(retorno, false);
    setarProtocolo(a.protocolo);
    setarRetorno(a.texto);
    db::Query& d = *Q_Inutilizacao;
    {
        db::Transaction t(db::Database::byName(framework::kConexaoModulo));
        auto q = framework::ConsultaModulo(kInsere, "Q_InsereInutilizacao");
        for (const char* c : {"ID_INUTILIZACAO_NFE", "SERIE", "NUMERO_INICIAL", "NUMERO_FINAL", "MOTIVO",
                              "CODIGO_EMPRESA", "INDICADOR_OPERACAO"})
            q->paramByName(c).setValue(d.fieldByName(c).value());
        q->paramByName("NUMERO_PROTOCOLO").setValue(core::Variant(a.protocolo));
        q->execSQL();
        t.commit();
    }
    if (!d.isEditing()) d.edit();
    d.fieldByName("NUMERO_PROTOCOLO").setValue(core::Variant(a.protocolo));
    ui::messageDlg(a.texto, ui::MsgDlgType::Information, ui::MsgDlgBtn::OK);
    abreLista();
    abreEntrada();
}
