#include "U_eDocContingenciaEPEC.h"

#include "Construcao.h"
#include "edoc/U_eDoc.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"
#include "ui/data/dbgrid.h"

const char* const SQL_eDoc_NotasEPEC =
    "SELECT NF.ID_NOTA_FISCAL, NF.SERIE, NF.NUMERO_DOCUMENTO, NF.DATA_EMISSAO,\n"
    "       CASE WHEN NVL(NF.TIPO_DOCUMENTO, 1) = 0 THEN NVL(E.NOME, EM.RAZAO_SOCIAL) ELSE E.NOME END NOME_DEST,\n"
    "       NF.CHAVE_ACESSO\n"
    "  FROM VELTA_NFE.NOTA_FISCAL NF\n"
    "  JOIN VELTA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = NF.CODIGO_EMPRESA\n"
    "  LEFT JOIN VELTA_VEN.ENTIDADE E ON E.ID_ENTIDADE = NF.ID_ENTIDADE_DEST\n"
    " WHERE NF.CHAVE_ACESSO IS NOT NULL AND SUBSTR(NF.CHAVE_ACESSO, 21, 2) = '55'\n"
    "   AND NF.SITUACAO = 'P' AND NF.FORMA_EMISSAO = '4' AND NF.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    " ORDER BY NF.SERIE, NF.NUMERO_DOCUMENTO";

TF_eDocContingenciaEPEC::TF_eDocContingenciaEPEC(TF_eDoc* tela) : TF_Single_Form5(tela), tela_(tela) {
    setName("F_eDocContingenciaEPEC");
    setCaption("Documentos EPEC não Autorizados");
    setPosition(ui::Position::ScreenCenter);
    setClientWidth(760);
    setClientHeight(320);

    consulta_ = std::make_unique<db::Query>("Q_NotasEPEC");
    Q_NotasEPEC = consulta_.get();
    framework::NaConexaoModulo(*Q_NotasEPEC);
    Q_NotasEPEC->setSql(SQL_eDoc_NotasEPEC);
    fonte_ = std::make_unique<db::DataSource>("DS_NotasEPEC", Q_NotasEPEC);
    DS_NotasEPEC = fonte_.get();

    PanelBotoes = construcao::Cria<ui::Panel>(this, this, "PanelBotoes");
    PanelBotoes->setAlign(ui::Align::Bottom);
    PanelBotoes->setHeight(40);
    PanelBotoes->setBevelOuter(ui::BevelCut::None);
    LblQuantidade = construcao::Cria<ui::Label>(this, PanelBotoes, "LblQuantidade", "");
    LblQuantidade->setBounds(8, 13, 300, 14);
    B_Transmitir = construcao::Cria<ui::Button>(this, PanelBotoes, "B_Transmitir", "&Transmitir");
    B_Transmitir->setBounds(668, 8, 80, 25);
    construcao::AoClicar(B_Transmitir, this, &TF_eDocContingenciaEPEC::B_TransmitirClick);

    DBGridEPEC = construcao::GradeConsulta(this, this, "DBGridEPEC", DS_NotasEPEC);
    DBGridEPEC->setAlign(ui::Align::Client);
    struct Coluna {
        const char* campo;
        const char* titulo;
        int largura;
    };
    for (const Coluna& c : {Coluna{"SERIE", "Série", 40}, Coluna{"NUMERO_DOCUMENTO", "Documento", 75},
                            Coluna{"DATA_EMISSAO", "Emissão", 75}, Coluna{"NOME_DEST", "Destinatário", 200},
                            Coluna{"CHAVE_ACESSO", "Chave de Acesso", 340}}) {
        ui::data::Column* col = DBGridEPEC->addColumn(c.campo, c.titulo);
        col->setWidth(c.largura);
    }
    construcao::Liga(OnShow, this, &TF_eDocContingenciaEPEC::FormShow);
}

TF_eDocContingenciaEPEC::~TF_eDocContingenciaEPEC() {
    if (DBGridEPEC) DBGridEPEC->setDataSource(nullptr);
}

void TF_eDocContingenciaEPEC::abreLista() {
    Q_NotasEPEC->close();
    core::Variant empresa;
    db::Query* p = tela_->Q_Parametros;
    if (p->active() && !p->isEmpty()) empresa = p->fieldByName("codigo_empresa").value();
    Q_NotasEPEC->paramByName("CODIGO_EMPRESA").setValue(empresa);
    Q_NotasEPEC->open();
    int n = 0;
    for (Q_NotasEPEC->first(); !Q_NotasEPEC->eof(); Q_NotasEPEC->next()) ++n;
    Q_NotasEPEC->first();
    LblQuantidade->setCaption("Documentos pendentes: " + std::to_string(n));
    B_Transmitir->setEnabled(n > 0 && static_cast<bool>(resolver));
}

void TF_eDocContingenciaEPEC::FormShow(ui::Component*) { abreLista(); }

void TF_eDocContingenciaEPEC::B_TransmitirClick(ui::Component*) {
    if (!resolver || !Q_NotasEPEC->active()) return;
    Funcoes::LimpaClausulaIn(1);
    for (Q_NotasEPEC->first(); !Q_NotasEPEC->eof(); Q_NotasEPEC->next())
        Funcoes::InsereClausulaIn(1, Q_NotasEPEC->fieldByName("ID_NOTA_FISCAL").value());
    resolver();
    abreLista();
}
