#pragma once
// The MDF-e page of the e-document screen ("MDFe"): the closed MDF-e of
// VELTA.CLAUSULA_IN key 16 (or, from a shipping list or a trip, the MDF-e that
// carry them), their selection, the batch send with its per-key results and
// the MDF-e's state setters, the resolve, the cancellation, the closing, the
// inclusion of a driver, the observations, the print, preview, e-mail and XML
// export, the service status and the two emission modes (Normal and
// Contingência).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/datasource.h"
#include "db/query.h"
#include "edoc/PaginaEDoc.h"
#include "edoc/gateway/U_ClienteManagerEDoc.h"
#include "ui/data/gridview.h"

namespace EDoc {

class PaginaMDFe : public PaginaEDoc {
public:
    explicit PaginaMDFe(TelaEDoc& tela);
    ~PaginaMDFe() override;

    // ---- The page ------------------------------------------------------------------------
    void montar() override;
    ui::TabSheet* aba() const override { return TabSheetMDFe; }
    db::Query* lista() const override { return Q_MDFe; }
    ClienteEDoc::TipoDocumento tipoDocumento() const override { return ClienteEDoc::TipoDocumento::MDFe; }
    void marcar(Marca m) override;
    // No notes on this page.
    void inserirNotasSelecionadas() override {}
    void enviar() override;
    void resolver() override;
    void cancelar() override;
    // MDF-e numbers are not voided here (the page hides the button): a notice says so.
    void inutilizar() override;
    void imprimir() override;
    void preview() override;
    void reenviarEmail() override;
    void exportarXml() override;
    bool sondarGateway() override;
    void atualizarStatusServico() override;
    void carregarModos() override;
    ClienteEDoc::TFormaEmissao formaEmissao() const override;
    void alterarModo() override;
    void aoMostrar() override;

    // ---- Entry ---------------------------------------------------------------------------
    // The page alone on the MDF-e of key 16 with the gateway of the first
    // one's issuer; false (after the warning) when none is listed.
    bool preparaMDFe();
    // The MDF-e of a shipping list or trip on this page, shown when there are any.
    void verificarMDFeViagem(int sequencial_romaneio, int id_cte_viagem);
    void habilitaEdocViagem(int sequencial_romaneio, int id_cte_viagem);

    // ---- Selection -------------------------------------------------------------------------
    // Key 1 with the MDF-e marked in the grid, read back.
    db::Query* selecionarMDFe();
    // Key 1 with the MDF-e marked in the list, read back with what the outputs need.
    db::Query* selecionarMDFeSaida();
    void reselecionarMDFe(db::DataSet* selecao);
    void marcarTodosMDFe(int valor);
    void inverterSelecaoMDFe();

    // ---- Send and results ----------------------------------------------------------------
    void enviarMDFe(db::Query* selecao);
    bool validarSelecaoMDFe(const std::string& operacao);
    void enviarLoteMDFe(db::Query* selecao, ClienteEDoc::TRetornoManager& retorno);
    double gerarNumeroLoteMDFe();
    void setarFormaEmissaoMDFe(ClienteEDoc::TMDFe& mdfe);
    void setarSituacaoMDFeProcessamento(double id_mdfe);
    void atualizarSituacaoMDFe(ClienteEDoc::TRetornoManager& retorno, bool resolvendo);
    void salvarXmlMDFe(const ClienteEDoc::TRetornoManager& retorno);
    void setarSituacaoMDFeAutorizado(const ClienteEDoc::TRetornoManager& retorno);
    void setarSituacaoMDFeEncerrado(const ClienteEDoc::TRetornoManager& retorno);
    void setarSituacaoMDFeCancelado(double id_mdfe, const std::string& chave_acesso);
    void setarSituacaoMDFeDenegado(double id_mdfe);
    void setarSituacaoMDFeDigitacao(double id_mdfe);
    void consultarMDFePorChave(const std::string& chave, ClienteEDoc::TRetornoManager& retorno, double id_mdfe);
    std::string consultarXmlCancelamentoMDFe(const std::string& chave);
    void descartarMDFe(const std::string& chave);
    void exibirRetornoMDFe(const ClienteEDoc::TRetornoManager& retorno);
    // The TX2 text of one MDF-e for a batch (the MDF-e builder when empty)
    // and the choice of a driver (the employee search when empty).
    struct GanchosMDFe {
        std::function<void(ClienteEDoc::TMDFe&, double lote)> gerarTX2;
        std::function<core::Variant()> escolherCondutor;
    } ganchosMDFe;

    // ---- Resolve, cancellation, closing, drivers, observations -----------------------------
    void resolverMDFeSelecionados(db::Query* selecao);
    void resolverMDFe(int id_mdfe, const std::string& chave, ClienteEDoc::TRetornoManager& retorno);
    void cancelarMDFeFacade();
    // Refuses the selection (warning, then a silent abort).
    void validarSelecaoCancelamentoMDFe(db::Query* selecao);
    void cancelarMDFeSelecionados(db::Query* selecao);
    void cancelarMDFe(double id_mdfe);
    std::string validaRetornoCancelamentoMDFe(const std::string& retorno, double id_mdfe);
    void btnEncerraClick(ui::Component* Sender);
    void encerrarFacade();
    void encerrarMDFeSelecionados(db::Query* selecao);
    void encerrarMDFe(double id_mdfe);
    void btnInserirCondutorClick(ui::Component* Sender);
    core::Variant escolherCondutor();
    void inserirCondutorMDFe();
    void gravarCondutorMDFe(db::Query& condutor, double id_mdfe);
    void btnObservacaoMDFeClick(ui::Component* Sender);
    bool validarSelecaoObservacaoMDFe(db::Query* selecao);

    // ---- Outputs ---------------------------------------------------------------------------
    void gerenciaReenvioEmailsMDFe(db::DataSet& selecao);
    void enviarEmailMDFe(const std::string& chave, int id_mdfe, const std::string& numero);
    void exportarXmlMDFe(const std::string& chave, const std::string& caminho);

    // ---- The page's controls and datasets -----------------------------------------------------
    ui::TabSheet* TabSheetMDFe = nullptr;
    ui::data::Grid* GridMDFe = nullptr;
    ui::data::GridDBTableView* DBTVMDFe = nullptr;
    ui::Button* btnObservacaoMDFe = nullptr;
    db::Query* Q_MDFe = nullptr;
    db::DataSource* DS_MDFe = nullptr;
    db::Query* Q_MDFeSelecionado = nullptr;
    db::Query* Q_CancelamentoMDFe = nullptr;
    db::Query* Q_EncerramentoMDFe = nullptr;
    db::Query* Q_DadosCondutorMDFe = nullptr;
    // The MDF-e of a shipping list or trip, and the list's text for them.
    db::Query* Q_VerificaFatVia_MDFe = nullptr;
    db::Query* Q_MDFeRomaneioViagem = nullptr;
    std::string vMensagemRetornoCancelamentoMDFe;

private:
    db::Query* consulta(const char* nome, const std::string& sql);
    std::vector<std::unique_ptr<db::Query>> consultas_;
    std::unique_ptr<db::DataSource> fonte_;
    db::Query* mdfeSaida_ = nullptr;
    std::string reimpressaoCancelamentoMDFe_ = "0";
};

// The link check of a cancellation (of an NF-e, with id_cte 0, or of a CT-e,
// with id_nota_fiscal 0): true when the first MDF-e that carries the
// document (the newest) is neither in typing nor cancelled. `documentos`
// runs SQL_eDoc_MDFeDocumentos and stands on that row afterwards, for its
// DESCRICAO_SITUACAO.
bool verificarVinculoMDFe(db::Query& documentos, double id_cte, double id_nota_fiscal);

} // namespace EDoc

// SQL texts of the page.
extern const char* const SQL_eDoc_MDFeDocumentos;
extern const char* const SQL_eDoc_VerificaFatVia_MDFe;
extern const char* const SQL_eDoc_MDFeRomaneioViagem;
extern const char* const SQL_eDoc_MDFe;
extern const char* const SQL_eDoc_MDFeSelecionado;
extern const char* const SQL_eDoc_VerificaNotasMDFe;
extern const char* const SQL_eDoc_CancelamentoMDFe;
extern const char* const SQL_eDoc_EncerramentoMDFe;
extern const char* const SQL_eDoc_DadosCondutorMDFe;
