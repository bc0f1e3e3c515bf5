#pragma once
// The shipping-list page of the e-document screen ("Romaneio"): the notes of
// the shipping lists listed under VELTA.CLAUSULA_IN key 14, their selection
// with the redeliveries counted, the send, resolve, cancellation and voiding
// the operations bind, the notes' outputs and the NF-e service status and
// modes, the CT-e trip and the MDF-e of the list in front, the Excel export,
// the observations, the commitment term and the billing undo of the marked
// notes' orders.
#include <functional>
#include <memory>
#include <string>

#include "db/datasource.h"
#include "db/query.h"
#include "edoc/pages/nfe/NotasEDoc.h"
#include "ui/data/gridview.h"

namespace EDoc {

class CTeEDoc;
class PaginaMDFe;

class PaginaRomaneio : public PaginaNotas {
public:
    // The list's trip goes to the trip page (`cte`), its MDF-e to `mdfe`.
    PaginaRomaneio(TelaEDoc& tela, NotasEDoc& notas, CTeEDoc& cte, PaginaMDFe& mdfe);
    ~PaginaRomaneio() override;

    void montar() override;
    ui::TabSheet* aba() const override { return TabSheetRomaneio; }
    db::Query* lista() const override { return Q_Romaneio; }
    // By the grid's records: all (with the offer to mark only the first 50
    // when there are more), none, or each inverted.
    void marcar(Marca m) override;
    // The notes ticked in the grid, in its order, the redeliveries among them counted.
    void inserirNotasSelecionadas() override;
    // The user turned to the page: its buttons, the DANFE print group, the
    // gateway of the list's company, the NF-e modes and the status.
    void aoMostrar() override;

    // ---- Entry ---------------------------------------------------------------------------
    // The page alone on the notes of the shipping lists of key 14, with the
    // settings of their company, the gateway's panel (or the printing panel
    // of a company that issues no NF-e), the trip and the MDF-e of the first
    // list; false when no note is listed.
    bool preparaRomaneio();
    // Set by preparaRomaneio: the lists' company prints on pre-printed forms
    // and uses no gateway.
    bool semGateway = false;
    // After the modal run: the list left in edit and the NF-e modes read again.
    void aposGerenciar();
    void Q_RomaneioAfterOpen(db::DataSet& DataSet);
    void Q_RomaneioAfterScroll(db::DataSet& DataSet);
    // The CT-e trip of a shipping list's notes, for the trip page.
    void verificarViagemRomaneio(double sequencial_romaneio);

    // ---- The page's buttons -----------------------------------------------------------------
    void btnExportaRomaneioExcelClick(ui::Component* Sender);
    void btnTermoCompromissoClick(ui::Component* Sender);
    // Billing undo of the marked notes' orders ("Desfazer Faturamento"), one
    // transaction per marked row.
    ui::Panel* pnlDesfazer = nullptr;   // right-aligned strip that holds btnDesfazer
    ui::Button* btnDesfazer = nullptr;
    void btnDesfazerClick(ui::Component* Sender);
    void enviarReclassificacao(const std::string& id_reclassificacao, const std::string& operacao);
    void recalcularControleICMSSTRetido(const std::string& sequencial_nota_saida);
    void excluirControleICMSSTRetido(double sequencial_nota_saida);
    // An order of the shipping list carries reclassified products (an entry
    // account of a product whose material has an EFD item type, with boxes).
    bool romaneioComReclassificacao(double sequencial_romaneio);

    // Replaces the MDF-e lookup of a shipping list (tests record it).
    std::function<void(double sequencial_romaneio, double id_viagem)> aoVerificarMDFeViagem;
    // Prints the document model with the shipping lists (joined by CR LF) as
    // its parameter SEQUENCIAL_ROMANEIO, without showing the print form.
    std::function<void(double id_documento, const std::string& romaneios)> imprimirTermoCompromisso;
    // The reclassification webhook's post (TReclassificacao unless replaced); its result.
    std::function<std::string(const std::string& id, const std::string& operacao)> postarReclassificacao;

    ui::TabSheet* TabSheetRomaneio = nullptr;
    ui::data::Grid* GridRomaneio = nullptr;
    ui::data::GridDBTableView* DBTVRomaneio = nullptr;
    db::Query* Q_Romaneio = nullptr;
    db::DataSource* DS_Romaneio = nullptr;
    // The retained ICMS ST control of the list's current outgoing note.
    db::Query* Q_VerificaControle = nullptr;
    double v_sequencial_romaneio_selecionado = 0;
    double v_id_viagem_romaneio = 0;
    // The redeliveries among the notes of the last selection.
    int V_QtdeReentradaSelecionado = 0;

private:
    CTeEDoc& cte;
    PaginaMDFe& mdfe;
    void verificarMDFe(double sequencial_romaneio);
    std::unique_ptr<db::Query> consulta_, controle_;
    std::unique_ptr<db::DataSource> fonte_;
};

} // namespace EDoc

// The notes of the shipping lists under VELTA.CLAUSULA_IN key 14.
extern const char* const SQL_eDoc_Romaneio;
// The retained ICMS ST control rows of an outgoing note (parameter P_NOTA_SAIDA).
extern const char* const SQL_eDoc_VerificaControle;
