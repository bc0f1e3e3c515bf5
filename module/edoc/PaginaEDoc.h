#pragma once
// A page of the e-document screen: what one kind of document does on its tab.
// The screen (edoc/TelaEDoc.h) keeps the page control, the banners, the log,
// the action panel, the timers and the mode selector; the page in front
// answers every button of the panel. Each step is the kind's own: a kind
// without a step says what it does instead, so that no page falls into
// another kind's code.
#include "db/query.h"
#include "edoc/TelaEDoc.h"
#include "edoc/gateway/U_ClienteManagerEDoc.h"
#include "ui/comctrls.h"

namespace EDoc {

// What the selection buttons do to the SEL of the page's rows.
enum class Marca { Todos, Nenhum, Inverter };

class PaginaEDoc {
public:
    explicit PaginaEDoc(TelaEDoc& tela) : tela(tela), barra(tela.barra()) {}
    virtual ~PaginaEDoc() = default;
    PaginaEDoc(const PaginaEDoc&) = delete;
    PaginaEDoc& operator=(const PaginaEDoc&) = delete;

    // ---- The tab ------------------------------------------------------------------------
    // Builds the tab on the screen's page control, with its list and layout.
    virtual void montar() = 0;
    virtual ui::TabSheet* aba() const = 0;
    // The list the tab shows (its CODIGO_EMPRESA is the company of the gateway).
    virtual db::Query* lista() const = 0;
    // The kind of document the gateway is asked about on this page.
    virtual ClienteEDoc::TipoDocumento tipoDocumento() const = 0;

    // ---- Selection ----------------------------------------------------------------------
    // The selection buttons.
    virtual void marcar(Marca m) = 0;
    // The page's notes into VELTA.CLAUSULA_IN key 1 (and 10) for the screen's
    // selection of notes (Q_NFeSelecionada); a page of other documents adds none.
    virtual void inserirNotasSelecionadas() = 0;

    // ---- The action panel ----------------------------------------------------------------
    virtual void enviar() = 0;
    virtual void resolver() = 0;
    virtual void cancelar() = 0;
    virtual void inutilizar() = 0;
    virtual void imprimir() = 0;
    virtual void preview() = 0;
    virtual void reenviarEmail() = 0;
    virtual void exportarXml() = 0;

    // ---- The gateway's state ---------------------------------------------------------------
    // The probe when the screen is shown: the kind's request to the gateway
    // (a failure raises); true when the service status is to follow.
    virtual bool sondarGateway() = 0;
    // The service status of the kind; a failure raises.
    virtual void atualizarStatusServico() = 0;
    // The mode selector's entries for the kind, the emission form it stands
    // on and the change the user asked for.
    virtual void carregarModos() = 0;
    virtual ClienteEDoc::TFormaEmissao formaEmissao() const = 0;
    virtual void alterarModo() = 0;

    // The user turned to the page: the buttons it shows and enables, the
    // gateway of its documents.
    virtual void aoMostrar() = 0;

protected:
    TelaEDoc& tela;
    BarraEDoc& barra;
};

} // namespace EDoc
