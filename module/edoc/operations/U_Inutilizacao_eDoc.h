#pragma once
// TF_Inutilizacao_eDoc: voids a range of NF-e numbers (or NFS-e numbers in
// the NFS-e mode) through the e-document gateway and keeps the registered
// ranges with their protocol (VELTA_MAT.INUTILIZACAO_NFE).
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

class TF_Inutilizacao_eDoc : public TF_DetailGrid5 {
    VELTA_UI_CLASS("TF_Inutilizacao_eDoc", TF_DetailGrid5)
public:
    explicit TF_Inutilizacao_eDoc(ui::Component* AOwner = nullptr);
    ~TF_Inutilizacao_eDoc() override;

    ui::Panel* Panel1 = nullptr;
    ui::Label* Label1 = nullptr;
    ui::Label* Label2 = nullptr;
    ui::Label* Label3 = nullptr;
    ui::Label* Label4 = nullptr;
    ui::Label* Label5 = nullptr;
    ui::data::DBEdit* DBEdit1 = nullptr;  // series
    ui::data::DBEdit* DBEdit2 = nullptr;  // first number
    ui::data::DBEdit* DBEdit3 = nullptr;  // last number
    ui::data::DBEdit* DBEdit4 = nullptr;  // motive (60 characters)
    ui::ComboBox* cmbOperacao = nullptr;  // "0 - Entrada", "1 - Saída"; mouse only
    ui::data::DBGrid* DBGrid1 = nullptr;

    // The entry row (cached, opened empty) and the registered ranges.
    db::Query* Q_Inutilizacao = nullptr;
    db::DataSource* DS_Inutilizacao = nullptr;
    db::Query* Q_Inutilizacoes = nullptr;
    db::DataSource* DS_Inutilizacoes = nullptr;

    // The NFS-e mode, shared by every screen of the kind: not 0 means NFS-e.
    static void setarTipoInutilizacao(double pnota_servico_eletronica);
    static double tipoInutilizacao();
    // The protocol and answer text of the last voiding.
    static void setarProtocolo(const std::string& protocolo);
    static void setarRetorno(const std::string& retorno);
    static const std::string& protocolo();
    static const std::string& retorno();

    // Validates the entry and voids the range through the gateway. Errors
    // outside the gateway call are raised as "Problemas ao Inutilizar
    // numeração!" with their text.
    void inutiliza();
    void validaException(const std::string& retorno);
    void validaRetornoInutilizacao(const std::string& retorno);

    // The list for the current company and mode; the entry opened empty.
    void abreLista();
    void abreEntrada();

    ClienteEDoc::ClienteManagerEDoc& cliente() { return *cliente_; }

    void FormShow(ui::Component* Sender) override;
    void FormClose(ui::Component* Sender, ui::CloseAction& Action) override;
    void B_GravaClick(ui::Component* Sender) override;

private:
    void Q_InutilizacaoNewRecord(db::DataSet& d);
    void chamaGateway(const inutilizacao::Faixa& faixa);

    inutilizacao::Consultas consultas_;
    std::unique_ptr<ClienteEDoc::ClienteManagerEDoc> cliente_;
};
