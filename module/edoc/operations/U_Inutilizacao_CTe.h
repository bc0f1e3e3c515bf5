#pragma once
// TF_Inutilizacao_CTe: voids a range of CT-e numbers of a carrier entity that
// issues CT-e, through the e-document gateway, and keeps the registered
// ranges with their protocol (VELTA_FIS.CTE_INUTILIZACAO).
#include <functional>
#include <memory>
#include <string>

#include "edoc/operations/U_Inutilizacao_Comum.h"
#include "framework/C_DetailGrid5.h"
#include "core/variant.h"
#include "db/datasource.h"
#include "db/query.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/dbgrid.h"
#include "ui/stdctrls.h"

namespace ClienteEDoc { class ClienteManagerEDoc; }

class TF_Inutilizacao_CTe : public TF_DetailGrid5 {
    VELTA_UI_CLASS("TF_Inutilizacao_CTe", TF_DetailGrid5)
public:
    explicit TF_Inutilizacao_CTe(ui::Component* AOwner = nullptr);
    ~TF_Inutilizacao_CTe() override;

    ui::Panel* Panel1 = nullptr;
    ui::Label* Label1 = nullptr;
    ui::Label* Label2 = nullptr;
    ui::Label* Label3 = nullptr;
    ui::Label* Label4 = nullptr;
    ui::Label* Label6 = nullptr;
    ui::Label* Label7 = nullptr;
    ui::data::DBLookupComboBox* DBLookupComboBox1 = nullptr;  // the company
    ui::Edit* edtEmitente = nullptr;                           // the emitter's entity code
    ui::SpeedButton* sbEmitente = nullptr;
    ui::Label* lblEmitente = nullptr;
    ui::data::DBEdit* DBEdit1 = nullptr;  // series
    ui::data::DBEdit* DBEdit2 = nullptr;  // first number
    ui::data::DBEdit* DBEdit3 = nullptr;  // last number
    ui::data::DBEdit* DBEdit4 = nullptr;  // motive (60 characters)
    ui::data::DBGrid* DBGrid1 = nullptr;

    db::Query* Q_Inutilizacao = nullptr;
    db::DataSource* DS_Inutilizacao = nullptr;
    db::Query* Q_Inutilizacoes = nullptr;
    db::DataSource* DS_Inutilizacoes = nullptr;
    db::Query* Q_Empresas = nullptr;
    db::DataSource* DS_Empresas = nullptr;

    // The emitter search: statement, result column, default search column,
    // ordering; answers the chosen value or Null. TF_PesquisaGlobal5 unless
    // replaced.
    std::function<core::Variant(const std::string&, int, int, const std::string&)> Pesquisa;

    static void setarProtocolo(const std::string& protocolo);
    static void setarRetorno(const std::string& retorno);
    static const std::string& protocolo();
    static const std::string& retorno();

    void inutiliza();
    void validaException(const std::string& retorno);
    void validaRetornoInutilizacao(const std::string& retorno);
    // The list of the row's emitter.
    void atualizaGrid();
    // Presets the chosen company's own carrier entity as the emitter.
    void setarEmitenteDefault();
    // A new entry row (new key, nothing typed).
    void novaEntrada();
    // The chosen company (Null when none).
    core::Variant empresaEscolhida() const;
    // The company's own carrier entity found by the last setarEmitenteDefault (0: none).
    double emitenteDefault() const { return emitenteDefault_; }

    ClienteEDoc::ClienteManagerEDoc& cliente() { return *cliente_; }

    void FormShow(ui::Component* Sender) override;
    void FormClose(ui::Component* Sender, ui::CloseAction& Action) override;
    void B_GravaClick(ui::Component* Sender) override;
    void sbEmitenteClick(ui::Component* Sender);
    void edtEmitenteExit(ui::Component* Sender);
    void DBLookupComboBox1CloseUp(ui::Component* Sender);

private:
    void Q_InutilizacaoNewRecord(db::DataSet& d);
    void emitente(const core::Variant& idEntidade);
    void chamaGateway(const inutilizacao::Faixa& faixa);

    double emitenteDefault_ = 0;
    inutilizacao::Consultas consultas_;
    std::unique_ptr<db::Query> qEmpresas_;
    std::unique_ptr<db::DataSource> dsEmpresas_;
    std::unique_ptr<ClienteEDoc::ClienteManagerEDoc> cliente_;
};
