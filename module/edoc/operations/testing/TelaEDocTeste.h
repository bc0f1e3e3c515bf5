/*
 * Lets a dialog run against queries and answers that the test controls. The test sets the SQL and
 * flags on the public members, drives the dialog, and then reads back the log, the cancellation
 * data and the database. Selections go through reabre, which runs the query again, so a dialog
 * sees what it has just written. The remaining members return the same fixed answer on each call
 * or do nothing.
 */
#pragma once
// A stand-in for the e-document screen as its dialogs see it (edoc/TelaEDoc.h):
// its datasets are queries on the module's connection whose texts the test
// gives, the selections open them as they stand, the log lines and the
// cancellation answers are kept for the test to read, and the frame has no
// controls.
#include <memory>
#include <string>
#include <vector>

#include "edoc/TelaEDoc.h"
#include "framework/ConsultaModulo.h"
#include "ui/application.h"

namespace EDoc::testing {

class TelaEDocTeste : public TelaEDoc {
public:
    // The queries are members with their own initialisers, so they exist before this body ties
    // them to the module's connection. That must happen before a selection opens them.
    TelaEDocTeste() : form_(ui::make<ui::Form>(&ui::application())) {
        for (db::Query* q : {&notas, &ctes, &mdfes, &vendas, &observacoes, &notaFiscal, &itensNota})
            framework::NaConexaoModulo(*q);
        // Edits to these two stay in memory until applied, which is what gives the cancelUpdates()
        // of TF_eDocObservacao something to discard.
        notas.setCachedUpdates(true);
        observacoes.setCachedUpdates(true);
    }
    // The destructor's body runs before the members are destroyed, so what the form still owns is
    // released while the queries and the data source exist.
    ~TelaEDocTeste() override { form_->free(); }
    // A copy would free the same form twice, and its data source would still point at the first
    // object's query.
    TelaEDocTeste(const TelaEDocTeste&) = delete;
    TelaEDocTeste& operator=(const TelaEDocTeste&) = delete;

    db::Query notas{"Q_NFeSelecionada"};
    db::Query ctes{"Q_CTeSelecionado"};
    db::Query mdfes{"Q_MDFeSelecionado"};
    db::Query vendas{"Q_ParametrosVendas"};
    db::Query observacoes{"Q_Observacoes"};
    // Must stay declared after observacoes, whose address it takes. Members are destroyed in
    // reverse order, so the source goes before its query.
    db::DataSource fonte{"DS_Observacoes", &observacoes};
    db::Query notaFiscal{"Q_NotaFiscal"};
    db::Query itensNota{"Q_ItemNota"};
    ClienteEDoc::ClienteManagerEDoc gateway{framework::kConexaoModulo};
    BarraEDoc controles;
    // Set by the test to choose what notasDeFaturamento answers.
    bool faturamento = false;
    struct Linha {
        std::string texto;
        ui::Color cor;
    };
    // Lines in the order they were shown, each with its colour, so a test can tell a red failure
    // from ordinary progress.
    std::vector<Linha> log;
    DadosCancelamento cancelamento;

    ui::Form& formulario() override { return *form_; }
    BarraEDoc& barra() override { return controles; }
    ClienteEDoc::ClienteManagerEDoc& cliente() override { return gateway; }
    // Each call runs the query again and loses the cursor position, whereas notasSelecionadas
    // returns the same query untouched.
    db::Query* selecionarNFe() override { return reabre(notas); }
    db::Query* selecionarCTe() override { return reabre(ctes); }
    db::Query* selecionarMDFe() override { return reabre(mdfes); }
    void reselecionarNFe(db::DataSet*) override {}
    db::Query& notasSelecionadas() override { return notas; }
    db::Query* listaAtiva() const override { return nullptr; }
    void habilitarBotoes(bool, bool) override {}
    void exibirLog(const std::string& texto, ui::Color cor) override { log.push_back({texto, cor}); }
    void dadosCancelamento(const std::string& justificativa, const std::string& motivo, int reimprime,
                           int id_recepcao_produto, int sequencial_pedido_destino, bool cancelamento_nota) override {
        // The braces fill the structure by position, so the order here must follow its fields; the
        // two leading strings could be swapped without a compile error. A later call replaces the
        // earlier answers.
        cancelamento = {justificativa, motivo, reimprime, id_recepcao_produto, sequencial_pedido_destino,
                        cancelamento_nota};
    }
    DadosCancelamento& respostasCancelamento() override { return cancelamento; }
    // The confirmation is refused, so a test of an accepted cancellation needs a subclass that
    // overrides this.
    bool confirmarCancelamento(const std::string&) override { return false; }
    ClienteEDoc::TFormaEmissao formaEmissao() const override { return {}; }
    std::string motivoContingencia() const override { return {}; }
    bool verificarCertificadoVencido(const std::string&) override { return false; }
    void atualizarStatusServico() override {}
    void atualizarStatusFacade() override {}
    bool semControle() const override { return false; }
    void exibirFalhaComunicacao(bool, const std::string&) override {}
    void setarParametrosEDoc(const core::Variant&) override {}
    void VerificaVencimentoCertificado(const std::string&) override {}
    void carregarMotivosContingencia(const std::string&) override {}
    void desabilitarItemModo(ui::ComboBox*, int, bool) override {}
    void verificarPermissaoFSDA(const core::Variant&) override {}
    void HabilitarControleContingenciaEPEC(bool) override {}
    void mostrarSomente(ui::TabSheet*) override {}
    void posicionaImpressao(const std::string&, int) override {}
    std::string impressoraSelecionada() const override { return {}; }
    // An empty folder name counts as a failure for juntaArquivos, which raises on it.
    std::string GetNomeDiretorioTemp() const override { return {}; }
    std::string baixarPdfDocumento(ClienteEDoc::TipoDocumento, const std::string&,
                                   const ClienteEDoc::ParametrosURL&) override {
        return {};
    }
    // Reports success without opening anything, so abreOuAvisa adds no red line to the log.
    bool abrirArquivo(const std::string&) override { return true; }
    bool imprimirArquivo(const std::string&) override { return true; }
    void mostrarRelatorio(report::Report&) override {}
    void imprimirRelatorio(report::Report&) override {}
    db::Query& parametrosVendas() override { return vendas; }
    db::Query& consultaObservacoes() override { return observacoes; }
    db::DataSource& fonteObservacoes() override { return fonte; }
    db::Query& consultaNotaFiscal() override { return notaFiscal; }
    db::Query& consultaItensNota() override { return itensNota; }
    bool notasDeFaturamento() const override { return faturamento; }

private:
    // Closing first makes open() read the database again. A query that was given no SQL stays
    // closed but is still returned, so callers must test active() and not just the pointer.
    static db::Query* reabre(db::Query& q) {
        q.close();
        if (!q.sql().empty()) q.open();
        return &q;
    }
    // Created in the constructor and released with free() in the destructor; dialogs receive it
    // through formulario().
    ui::Form* form_;
};

} // namespace EDoc::testing
