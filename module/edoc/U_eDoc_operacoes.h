#pragma once
// The NF-e operations of the electronic-document screen after the send:
// the resolve of notes left in processing, the cancellation of authorised
// notes (the database's undoing and the gateway's cancel inside one
// transaction, committed only when the gateway answers the note cancelled),
// the check that no MDF-e in force carries the document, and the voiding
// dialogs of the voiding button.
//
// The steps that other pages and integrations own (the CT-e, MDF-e and NFS-e
// resolve and cancel, the follow-ups of the billing integrations, the
// cancellation of a printed invoice) are hooks that do nothing while unset.
#include <functional>
#include <memory>
#include <string>

#include "db/query.h"
#include "edoc/gateway/U_ClienteManagerEDoc.h"
#include "edoc/U_eDocEnvio.h"

class TF_eDoc;

namespace EDocOperacoes {

using ClienteEDoc::TRetornoManager;

// The cancellation dialog as the cancellation drives it. It hands its
// answers back through TF_eDoc::dadosCancelamento (vDadosCancelamento) and,
// with several documents, through the rows of Q_NFeSelecionada.
class DialogoCancelamento {
public:
    virtual ~DialogoCancelamento() = default;
    // Empties the justification memo.
    virtual void limparJustificativa() = 0;
    // Shows the dialog modally.
    virtual void executar() = 0;
    // Several documents with reader items: the per-note reception and
    // destination order are read from the selection's rows.
    virtual bool variosDocumentosComLeitor() const = 0;
};

struct Ganchos {
    // The resolve of the NFS-e page.
    std::function<void()> resolverNFSe;
    // After a resolve: billing, bank slips and card capture of the selection;
    // then, per note, the billing integration's cancellation follow-up
    // (also run after each accepted cancellation).
    std::function<void(db::DataSet&)> aposResolver;
    std::function<void(int id_nota)> cancelamentoIntegracao;
    // The trip monitoring's cancellation of the selection.
    std::function<void(db::DataSet&)> cancelamentoViagem;
    // The database cancellation of an invoice printed without NF-e.
    std::function<void(int id_nota)> cancelarNotaImpressa;
    // Makes the cancellation dialog of one cancellation (TF_eDocCancelamento
    // unless replaced); none means the cancellation cannot be confirmed.
    std::function<std::unique_ptr<DialogoCancelamento>(TF_eDoc&)> criarDialogoCancelamento;
    // The voiding dialog of NF-e and NFS-e numbers, shown modally and
    // released, with its kind (1 NFS-e, 0 NF-e). Unset: the screen of the
    // voiding library.
    std::function<void(TF_eDoc&, int tipo)> inutilizarEDoc;
};

class OperacoesNFe {
public:
    OperacoesNFe(TF_eDoc& tela, EDocEnvio::EnvioNFe& envio);
    ~OperacoesNFe();

    Ganchos ganchos;

    // The note being cancelled (by ID_NOTA_FISCAL) and the MDF-e that carry a document.
    db::Query Q_cancelamento;
    db::Query Q_MDFeDocumentos;

    // ---- Resolve ----------------------------------------------------------------------
    // The resolve of the NF-e of the page in front.
    void btnResolveClick();
    // A resolve of the page's notes: refused in a process without control,
    // else `resolve` with the buttons off.
    void resolveComControle(const std::function<void()>& resolve);
    void resolverNFeFacade(db::Query* Q_Notas);
    void resolverNFe(int id_nota, const std::string& chave, TRetornoManager& retorno);

    // ---- Cancellation -----------------------------------------------------------------
    // The cancellation of the selected notes of the page in front: NF-e, or
    // (nfse) NFS-e, which the gateway cancels by city, series and number.
    void btnCancelaClick(bool nfse = false);
    void cancelarFacade();
    // The cancellation of the selected printed invoices of a company without
    // NF-e, after the screen's check and question: the dialog told whether
    // the form is reprinted (imprime 1, "Formulário") or not (0, "Integral").
    void cancelarSelecaoImpressa(int imprime);
    bool verificaSelecaoCancelamento(db::Query* selecao);
    void gerenciaCancelamento(db::Query* selecao);
    void cancelarNFe(const std::string& chave, double id_nota);
    void validaRetornoCancelamento(const std::string& retorno, const std::string& chave, TRetornoManager& r,
                                   double id_nota);
    void cancelarNFeBanco(int id_nota, const core::Variant& data_cancelamento);
    void setarSituacaoNFeCancelada(const std::string& chave, const std::string& protocolo, const std::string& data,
                                   double id_nota);
    // The cancellation event's XML; empty on any failure.
    std::string consultarXmlCancelamentoNFe(const std::string& chave);
    // True when the note's order has a devolution occurrence.
    bool VerificaBO(int id_nfe);

    // ---- MDF-e link ---------------------------------------------------------------------
    // True when the first MDF-e listed for the document is neither in typing
    // nor cancelled; Q_MDFeDocumentos then stands on that row
    // (DESCRICAO_SITUACAO). Called with (0, note) or (CT-e, 0).
    bool verificarVinculoMDFe(double id_cte, double id_nota_fiscal);

    // ---- Voiding ------------------------------------------------------------------------
    // The voiding dialog of NF-e numbers, or (tipo 1) of NFS-e numbers.
    void btnInutilizaClick(int tipo = 0);
    void inutilizarFacade(int tipo = 0);

private:
    void abreCancelamento(double id_nota);
    TF_eDoc& tela_;
    EDocEnvio::EnvioNFe& envio_;
    std::string mensagemRetorno_;
    // The running cancellation is of NFS-e.
    bool nfse_ = false;
    bool variosComLeitor_ = false;
    // What the running cancellation hands the dialog as its reprint request.
    int imprime_ = 0;
};

// Binds the screen's resolve, cancel and void buttons, its public resolve
// and the send's cancelled-result step to one set of operations over `envio`.
std::shared_ptr<OperacoesNFe> ligarOperacoes(TF_eDoc& tela, std::shared_ptr<EDocEnvio::EnvioNFe> envio);

// SQL texts.
extern const char* const SQL_eDoc_Cancelamento;

} // namespace EDocOperacoes
