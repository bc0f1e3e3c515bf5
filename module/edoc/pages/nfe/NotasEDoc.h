#pragma once
// What the note pages of the e-document screen share (the NF-e, NFS-e,
// shipping-list and purchase-order pages): the operations that the send and
// operations libraries bind to each page, the settings of the opening's
// company, the NF-e service status and emission modes, the observations of a
// note and the outputs of the notes: the print and preview through the
// gateway with the conference reports of the others, the e-mail resend and
// the XML export.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/variant.h"
#include "db/dataset.h"
#include "db/query.h"
#include "edoc/PaginaEDoc.h"
#include "edoc/TelaEDoc.h"
#include "edoc/gateway/U_ClienteManagerEDoc.h"
#include "ui/data/gridview.h"
#include "ui/stdctrls.h"

class ConferenciaEDoc;

namespace EDoc {

// The toolkit grid of a page of notes (the NFS-e and purchase-order pages):
// the selection column, then id, number, series, addressee, total, state,
// mode and redelivery.
ui::data::Grid* criaGradeNotas(TelaEDoc& tela, ui::TabSheet* aba, const char* nome, const char* visao,
                               db::DataSource* fonte, ui::data::GridDBTableView*& vista);

// The send, resolve, cancellation and voiding of a note page, bound by the
// send (EDocEnvio::ligarEnvio) and the operations (EDocOperacoes::ligarOperacoes);
// while unbound the page's button does nothing.
struct OperacoesNotas {
    std::function<void()> enviar, resolver, cancelar, inutilizar;
};

class NotasEDoc {
public:
    explicit NotasEDoc(TelaEDoc& tela);
    ~NotasEDoc();
    NotasEDoc(const NotasEDoc&) = delete;
    NotasEDoc& operator=(const NotasEDoc&) = delete;

    // ---- The company of the opening ------------------------------------------------------
    // The sales settings of `empresa` into the screen's Q_ParametrosVendas and
    // the monitoring and traceability switches read from them; true when the
    // company issues NF-e.
    bool lerParametrosVendas(const core::Variant& empresa);
    // The switches of the company's sales settings: trip monitoring and the
    // traceability export after a send.
    bool utilizaSistemaMonitoramento = false;
    bool utilizaIntegracaoSafeTrace = false;
    // The livestock purchase order of the opening has collection guides, its
    // slaughter account is closed (set by the NF-e and purchase-order pages).
    bool V_ExistGuiaRecolhimento = false;
    bool V_ValidaSigSifApuracaoFechamentoAbate = false;
    bool existeGuiaRecolhimento(double id_ordem_compra_gado, double codigo_empresa);
    bool apuracaoAbateFechada(double id_ordem_compra_gado);
    // The NF-e page's bottom panel (the shipping-list and purchase-order pages show it).
    ui::Panel* Panel4 = nullptr;

    // ---- NF-e service status and emission modes -------------------------------------------
    // The NF-e status, only while the status button is enabled and the mode is
    // neither FS-DA nor EPEC; a failure raises.
    void consultarStatusServicoNFe();
    // The NF-e entries (Normal, FS-DA, the company's SVC, EPEC) with the settings of
    // the company of the current row of the list in front; FS-DA marked
    // disabled when the company does not allow it.
    void carregarModosEmissao();
    ClienteEDoc::TFormaEmissao obterFormaEmissao() const;
    void alterarModoNFe(const std::string& descricao);
    // The mode change of a note page: the NF-e change, then the EPEC monitor armed.
    void alterarModo();

    // ---- Observations -------------------------------------------------------------------
    // The observations dialog on the first selected note, for notes in typing or cancelled.
    void observacoes();

    // ---- Outputs ------------------------------------------------------------------------
    // The print and preview of `seleciona`'s notes (NF-e by key, or NFS-e by
    // number); a failure is a red line of the log.
    void imprimir(const std::function<db::Query*()>& seleciona, bool nfse);
    void preview(const std::function<db::Query*()>& seleciona, bool nfse);
    // Tells the gateway whether the tributary unit is printed (the notes of key 1).
    void configurarUnidadeTributada();
    // The conference reports of the notes, built on first use.
    ConferenciaEDoc& conferencia();
    // The e-mail resend of the selected NF-e (with their bank slips when the
    // company sends them) or of the NFS-e of `selecaoNFSe`.
    void reenviarEmail();
    void reenviarEmailNFSe(db::DataSet& selecaoNFSe);
    // The XML export of the selected notes (NFS-e: by number from the gateway's file).
    void exportarXml(bool nfse);
    void gerenciaReenvioemails(db::DataSet& selecao);
    void gerenciaEnvioemailsNFSe(db::DataSet& selecao);
    void enviarEmailNFe(const std::string& chave, const std::string& nome, const std::string& numero,
                        double id_entidade);
    void enviarEmailNFSe(int id_nota_fiscal, const std::string& nome, const std::string& numero, double id_entidade);
    void exportarXmlNFe(const std::string& chave, const std::string& caminho, double id_nota_fiscal, bool nfse);
    // The re-send of the notes' bank slips (bound by the screen's slips).
    std::function<void(db::DataSet& selecao)> reenviarBoletos;

    TelaEDoc& tela;

private:
    BarraEDoc& barra;
    std::shared_ptr<ConferenciaEDoc> conferencia_;
};

// A page of NF-e (the NF-e, shipping-list and purchase-order pages; the NFS-e
// page takes the outputs, the status and the modes of its own): the
// operations bound to it, the outputs of the screen's selection of notes, the
// NF-e service status and emission modes.
class PaginaNotas : public PaginaEDoc {
public:
    PaginaNotas(TelaEDoc& tela, NotasEDoc& notas) : PaginaEDoc(tela), notas(notas) {}

    ClienteEDoc::TipoDocumento tipoDocumento() const override { return ClienteEDoc::TipoDocumento::NFe; }
    void enviar() override;
    void resolver() override;
    void cancelar() override;
    void inutilizar() override;
    void imprimir() override;
    void preview() override;
    void reenviarEmail() override { notas.reenviarEmail(); }
    void exportarXml() override { notas.exportarXml(false); }
    // The NF-e gateway; the status follows.
    bool sondarGateway() override;
    void atualizarStatusServico() override { notas.consultarStatusServicoNFe(); }
    void carregarModos() override { notas.carregarModosEmissao(); }
    ClienteEDoc::TFormaEmissao formaEmissao() const override { return notas.obterFormaEmissao(); }
    void alterarModo() override { notas.alterarModo(); }

    OperacoesNotas operacoes;

protected:
    NotasEDoc& notas;
};

} // namespace EDoc
