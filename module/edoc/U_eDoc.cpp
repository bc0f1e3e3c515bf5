#include "U_eDoc.h"

#include "Construcao.h"
#include "core/errors.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"
#include "ui/dialogs.h"

TF_eDoc* F_eDoc = nullptr;

const char* const SQL_eDoc_NFe =
    "SELECT NF.ID_NOTA_FISCAL, NF.CODIGO_EMPRESA, NF.ESPECIE, NF.SERIE, NF.NUMERO_DOCUMENTO, NF.DATA_EMISSAO,\n"
    "       NF.SITUACAO, VELTA_NFE.DESCRICAO_SITUACAO(NF.SITUACAO, 'NF') SITUACAO_NOTA,\n"
    "       NF.FORMA_EMISSAO, VELTA_NFE.DESCRICAO_FORMA_EMISSAO(NVL(NF.FORMA_EMISSAO, 1)) DESCRICAO_FORMA_EMISSAO,\n"
    "       NF.CHAVE_ACESSO, NF.PROTOCOLO\n"
    "  FROM VELTA_NFE.NOTA_FISCAL NF\n"
    " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL";

const char* const SQL_eDoc_ParametrosVendas =
    "SELECT P.CODIGO_EMPRESA, NVL(P.UTILIZA_NFE, 0) UTILIZA_NFE\n"
    "  FROM VELTA_VEN.PARAMETROS P\n"
    " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA";

namespace {

std::unique_ptr<db::Query> consulta(const char* nome, const char* sql) {
    auto q = std::make_unique<db::Query>(nome);
    q->setDatabaseName("Data_Base");
    q->setSql(sql);
    return q;
}

ui::TabSheet* pagina(TF_eDoc* tela, const std::string& nome, const std::string& caption) {
    auto* t = new ui::TabSheet(tela);
    t->setName(nome);
    t->setCaption(caption);
    t->setPageControl(tela->PageControl1);
    return t;
}

std::string texto(const db::Field& f) { return f.isNull() ? std::string() : f.asString(); }

} // namespace

TF_eDoc::TF_eDoc(ui::Component* AOwner) : TF_Single_Form5(AOwner) {
    setName("F_eDoc");
    setCaption("Gerenciador e-Doc");
    setPosition(ui::Position::ScreenCenter);
    setClientWidth(980);
    setClientHeight(560);

    qNFe_ = consulta("Q_NFe", SQL_eDoc_NFe);
    Q_NFe = qNFe_.get();
    dsNFe_ = std::make_unique<db::DataSource>("DS_NFe", Q_NFe);
    qParametrosVendas_ = consulta("Q_ParametrosVendas", SQL_eDoc_ParametrosVendas);
    Q_ParametrosVendas = qParametrosVendas_.get();
    DS_NFe = dsNFe_.get();

    PageControl1 = construcao::Cria<ui::PageControl>(this, this, "PageControl1");
    PageControl1->setAlign(ui::Align::Client);
    tabNFe = pagina(this, "tabNFe", "NF-e");
    tabNFSe = pagina(this, "tabNFSe", "NFS-e");
    tabCTe = pagina(this, "tabCTe", "CT-e");
    tabMDFe = pagina(this, "tabMDFe", "MDF-e");
    tabOrdemCompra = pagina(this, "tabOrdemCompra", "Ordem de Compra");
    tabViagem = pagina(this, "tabViagem", "Viagem");
    tabRomaneio = pagina(this, "tabRomaneio", "Romaneio");

    DBGridNFe = construcao::GradeConsulta(this, tabNFe, "DBGridNFe", DS_NFe);
    DBGridNFe->setAlign(ui::Align::Client);
    struct Coluna {
        const char* campo;
        const char* titulo;
        int largura;
    };
    const Coluna colunas[] = {
        {"ID_NOTA_FISCAL", "Id", 60},      {"CODIGO_EMPRESA", "Empresa", 60},
        {"ESPECIE", "Esp.", 40},           {"SERIE", "Série", 40},
        {"NUMERO_DOCUMENTO", "Número", 80},     {"DATA_EMISSAO", "Emissão", 80},
        {"SITUACAO_NOTA", "Situação", 150}, {"DESCRICAO_FORMA_EMISSAO", "Modo", 100},
        {"CHAVE_ACESSO", "Chave de Acesso", 330}, {"PROTOCOLO", "Protocolo", 120},
    };
    for (const Coluna& c : colunas) {
        ui::data::Column* col = DBGridNFe->addColumn(c.campo, c.titulo);
        col->setTitleAlignment(ui::Alignment::Center);
        col->setWidth(c.largura);
    }
}

TF_eDoc::~TF_eDoc() {
    if (DBGridNFe) DBGridNFe->setDataSource(nullptr);
    if (F_eDoc == this) F_eDoc = nullptr;
}

std::vector<ui::TabSheet*> TF_eDoc::PaginasOutrosDocumentos() const {
    return {tabMDFe, tabCTe, tabNFSe, tabOrdemCompra, tabViagem, tabRomaneio};
}

TNFe TF_eDoc::nfeAtual() const {
    TNFe r;
    if (!Q_NFe->active() || Q_NFe->isEmpty()) return r;
    r.id_nota = Q_NFe->fieldByName("ID_NOTA_FISCAL").asInteger();
    r.situacao = texto(Q_NFe->fieldByName("SITUACAO"));
    r.descricao_situacao = texto(Q_NFe->fieldByName("SITUACAO_NOTA"));
    r.chave_acesso = texto(Q_NFe->fieldByName("CHAVE_ACESSO"));
    r.descricaoFormaEmissao = texto(Q_NFe->fieldByName("DESCRICAO_FORMA_EMISSAO"));
    return r;
}

bool TF_eDoc::preparaNFe(int id_nota_fiscal) {
    for (ui::TabSheet* t : PaginasOutrosDocumentos()) t->setTabVisible(false);
    tabNFe->setTabVisible(true);
    PageControl1->setActivePage(tabNFe);
    Q_NFe->close();
    Q_NFe->paramByName("ID_NOTA_FISCAL").setAsInteger(id_nota_fiscal);
    Q_NFe->open();
    if (Q_NFe->isEmpty()) return false;
    // The sales settings of the NF-e's company.
    Q_ParametrosVendas->close();
    Q_ParametrosVendas->paramByName("CODIGO_EMPRESA").setValue(Q_NFe->fieldByName("CODIGO_EMPRESA").value());
    Q_ParametrosVendas->open();
    return true;
}

TNFe TF_eDoc::gerenciarNFe(int id_nota_fiscal) {
    if (!preparaNFe(id_nota_fiscal)) {
        ui::messageDlg("Nenhum documento eletrônico (Próprio) a ser gerenciado", ui::MsgDlgType::Warning,
                       ui::MsgDlgBtn::OK);
        return TNFe{};
    }
    showModal();

    // The NF-e as it stands after the screen closed.
    Q_NFe->close();
    Q_NFe->open();
    return nfeAtual();
}
