#pragma once
// TF_ImprimeDocumento: prints a document model (VELTA.MODELO_DOCUMENTO). A model of
// TIPO 'R' holds a report template of this system's format, filled from the model's
// queries; any other model holds an ODT or DOCX file filled once per record of its
// top-level queries. The model's parameters become an input panel whose values feed
// the queries; other screens print a model without showing this one
// (ImprimeDocumentoSemTela).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/C_Print_Form5.h"
#include "core/variant.h"
#include "db/query.h"
#include "ui/stdctrls.h"

namespace db {
class Params;
}

class TF_ImprimeDocumento : public TF_Print_Form5 {
    VELTA_UI_CLASS("TF_ImprimeDocumento", TF_Print_Form5)
public:
    explicit TF_ImprimeDocumento(ui::Component* AOwner = nullptr);
    ~TF_ImprimeDocumento() override;

    ui::Label* Label1 = nullptr;
    ui::Edit* edtDocumento = nullptr;
    ui::SpeedButton* btnDocumento = nullptr;
    ui::Label* lblDocumento = nullptr;
    ui::GroupBox* gbParametros = nullptr;

    std::string NovoDocumento, AntigoDocumento;
    // The display's height the form's growth is measured against.
    int AlturaTela = 768;
    // Where the filled office documents go (a private folder made on first use).
    std::string DiretorioTemp;

    // Prints (or previews) model ID with the values of Params copied into the panel
    // controls of the same name, without showing the screen.
    void ImprimeDocumentoSemTela(double ID, const db::Params& Params, ui::Component* Sender);
    void VisualizaDocumentoSemTela(double ID, const db::Params& Params, ui::Component* Sender);

    void edtDocumentoExit(ui::Component* Sender);
    void edtDocumentoKeyDown(ui::Component* Sender, ui::Key& Key, ui::ShiftState Shift);
    void B_VisualizaClick(ui::Component* Sender) override;
    void B_ImprimeClick(ui::Component* Sender) override;

    // The panel of the model's parameters (internal ones left out), and its reset.
    void CriaParametros(int id);
    void LimpaParametros();

    // The run-time queries "RBqry_" + NOME of the model's data queries, typed and
    // defaulted from its parameters; then the panel's values bound into them.
    void CriaFontesDados(char tipo, int id);
    void AtribuiParametros(char tipo, int id);
    void DescartaFontesDados();
    db::Query* FonteDados(const std::string& nome) const;

    // The parameter's search SQL; empty when it has none.
    std::string ComandoSQLParametro(int id, const std::string& nome);
    void BuscaDescricaoParametro(ui::Component* Sender);
    // The searches: the models the user may use, a parameter's values, a list's values
    // (the search's named parameters bound to the panel's values of the same name).
    void btnDocumentoClick(ui::Component* Sender);
    void PesquisaParametro(ui::Component* Sender);
    void PesquisaListaValores(ui::Component* Sender);

    // "NENHUM" or "OPENOFFICE" (LibreOffice installed).
    std::string DetectaSoftware();
    // Fills the office model once per record of its top-level queries; the files made.
    std::vector<std::string> MesclaDocumento(const std::string& Caminho, int id);
    const std::vector<std::string>& DocumentosGerados() const { return documentos_; }
    // The last report prepared from a report template (for the viewer and tests).
    report::Report* RelatorioAtual() const;

    // Seam of the office prints: opening a filled document (false when the
    // desktop's opener did not take it), and the queue wait limit.
    std::function<bool(const std::string&)> abreDocumento;
    int LimiteEsperaFilaMs = 120000;
    // Set when an office model could not be filled, opened or printed (its
    // message was shown): a run over several models then ends without the
    // completion message. Whoever runs them clears it first.
    bool FalhouDocumento = false;

protected:
    // Prints or previews model `id`; `nomeArquivo` (when not empty) names the office
    // file instead of the model's NOME_ARQUIVO.
    void imprimeModelo(int id, bool visualiza, const std::string& nomeArquivo = {});
    void imprimeRelatorio(int id, const std::string& modelo, bool visualiza);
    void imprimeOffice(int id, const std::string& nomeArquivo, const core::Bytes& modelo, bool visualiza);
    // Office prints without the print dialog (the default printer, one copy) and
    // without a completion message per model.
    bool SemDialogo = false;
    // Previews hand the filled documents to the desktop's opener also when no
    // office software is installed (else they are refused as prints are).
    bool VisualizaSemOffice = false;

private:
    int codigoModelo() const;
    void executa(ui::Component* Sender);
    void gravaListas();

    struct Fonte {
        std::string nome, master;
        std::unique_ptr<db::Query> query;
    };
    std::vector<Fonte> fontes_;
    std::vector<std::string> documentos_;
    struct Relatorio;
    std::unique_ptr<Relatorio> relatorio_;
};

extern const char* const SQL_ImprimeDocumento_Parametros;
extern const char* const SQL_ImprimeDocumento_Consultas;
