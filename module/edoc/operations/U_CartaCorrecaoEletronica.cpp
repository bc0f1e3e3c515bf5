#include "U_CartaCorrecaoEletronica.h"

#include "Construcao.h"
#include "core/errors.h"
#include "core/format.h"
#include "db/datasource.h"
#include "framework/ConsultaModulo.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"
#include "ui/dialogs.h"

TF_CartaCorrecaoEletronica* F_CartaCorrecaoEletronica = nullptr;

const char* const SQL_CCe_NFe =
    "SELECT NF.ID_NOTA_FISCAL, NF.CODIGO_EMPRESA, NF.ESPECIE, NF.SERIE, NF.NUMERO_DOCUMENTO, NF.SITUACAO,\n"
    "       NF.CHAVE_ACESSO\n"
    "  FROM VELTA_NFE.NOTA_FISCAL NF\n"
    " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL";

const char* const SQL_CCe_Cartas =
    "SELECT C.*\n"
    "  FROM VELTA_NFE.NOTA_FISCAL_CCE C\n"
    " WHERE C.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    " ORDER BY C.SEQUENCIA_EVENTO";

const char* const SQL_CCe_Quantidade =
    "SELECT COUNT(*) QTDE FROM VELTA_NFE.NOTA_FISCAL_CCE WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL";

TF_CartaCorrecaoEletronica::TF_CartaCorrecaoEletronica(ui::Component* AOwner) : TF_EntryGrid5(AOwner) {
    setName("F_CartaCorrecaoEletronica");
    setCaption("Carta de Correção Eletrônica");
    setClientWidth(820);
    setClientHeight(420);

    qNFe_ = std::make_unique<db::Query>("Q_NFe");
    Q_NFe = qNFe_.get();
    framework::NaConexaoModulo(*Q_NFe);
    Q_NFe->setSql(SQL_CCe_NFe);
    MainTable->setSql(SQL_CCe_Cartas);

    // The letters are composed and sent by the commands that join later;
    // this list only shows them.
    for (ui::SpeedButton* b : {B_Novo, B_Altera, B_Exclui}) {
        b->setVisible(false);
        b->setEnabled(false);
    }
    for (ui::MenuItem* m : {Novo1, Altera1, Exclui1}) {
        m->setVisible(false);
        m->setEnabled(false);
    }

    Panel_NFe = construcao::Cria<ui::Panel>(this, this, "Panel_NFe");
    Panel_NFe->setAlign(ui::Align::Top);
    Panel_NFe->setHeight(30);
    Panel_NFe->setCaption("");
    Label_NFe = construcao::Cria<ui::Label>(this, Panel_NFe, "Label_NFe", "");
    Label_NFe->setBounds(8, 8, 780, 16);

    DBGrid1 = construcao::GradeConsulta(this, this, "DBGrid1", DS_MainTable);
    DBGrid1->setAlign(ui::Align::Client);
    Grid = DBGrid1;
    struct Coluna {
        const char* campo;
        const char* titulo;
        int largura;
    };
    const Coluna colunas[] = {
        {"SEQUENCIA_EVENTO", "Seq.", 40}, {"DATA_EVENTO", "Data", 140},
        {"PROTOCOLO", "Protocolo", 130}, {"CORRECAO", "Correção", 420},
    };
    for (const Coluna& c : colunas) {
        ui::data::Column* col = DBGrid1->addColumn(c.campo, c.titulo);
        col->setTitleAlignment(ui::Alignment::Center);
        col->setWidth(c.largura);
    }
}

TF_CartaCorrecaoEletronica::~TF_CartaCorrecaoEletronica() {
    if (DBGrid1) DBGrid1->setDataSource(nullptr);
    if (F_CartaCorrecaoEletronica == this) F_CartaCorrecaoEletronica = nullptr;
}

short TF_CartaCorrecaoEletronica::QuantidadeCCe(int id_nota_fiscal) const {
    db::Query q("Q_QuantidadeCCe");
    framework::NaConexaoModulo(q);
    q.setSql(SQL_CCe_Quantidade);
    q.paramByName("ID_NOTA_FISCAL").setAsInteger(id_nota_fiscal);
    q.open();
    return static_cast<short>(q.fieldByName("QTDE").asInteger());
}

bool TF_CartaCorrecaoEletronica::preparaCCe(int id_nota_fiscal) {
    Q_NFe->close();
    Q_NFe->paramByName("ID_NOTA_FISCAL").setAsInteger(id_nota_fiscal);
    Q_NFe->open();
    const bool autorizada = !Q_NFe->isEmpty() && !Q_NFe->fieldByName("SITUACAO").isNull() &&
                            Q_NFe->fieldByName("SITUACAO").asString() == "A";
    if (!autorizada) return false;
    Label_NFe->setCaption("NF-e " + Q_NFe->fieldByName("NUMERO_DOCUMENTO").asString() + " série " +
                          Q_NFe->fieldByName("SERIE").asString() + " - chave " +
                          Q_NFe->fieldByName("CHAVE_ACESSO").asString());
    MainTable->close();
    MainTable->paramByName("ID_NOTA_FISCAL").setAsInteger(id_nota_fiscal);
    return true;
}

void TF_CartaCorrecaoEletronica::gerenciarCCE(int id_nota_fiscal, short& qtdeCCe) {
    if (!preparaCCe(id_nota_fiscal)) {
        ui::messageBox("Somente é possível gerar carta de correção eletrônica para NFe Autorizada!", "Atenção",
                       ui::MB_ICONWARNING);
        throw core::Abort();
    }
    qtdeCCe = QuantidadeCCe(id_nota_fiscal);
    showModal();
    qtdeCCe = QuantidadeCCe(id_nota_fiscal);
}
