#pragma once
// TF_Rel_Nota_Avulsa_Certificado_Inspecao ("Parâmetros de Impressão do
// Certificado / Guia"): the print parameters of a sanitary certificate or a
// transit guide of one outgoing note, printed at fixed lines and columns on
// a pre-printed form of a dot-matrix printer. The form's body is printed by
// a routine named in the configuration (RotinaImpressaoExterna, where none is
// registered); the screen sets up the page and offers the totals blocks the
// routines use.
//
// The page is a grid of lines and columns of texts in the compressed or the
// normal font, rendered as ESC/P bytes (6 or 8 lines per inch, 10 to 20
// characters per inch, a form feed at the end) for a raw print queue, or as a
// text preview.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/C_Print_Form.h"
#include "db/query.h"
#include "ui/stdctrls.h"

namespace certificado {

// One page of text at lines and columns (both from 1).
class PaginaTexto {
public:
    int linhas = 44;
    int colunas = 142;
    int linhasPorPolegada = 6;      // 6 or 8
    int caracteresPorPolegada = 17; // of the compressed font: 10, 12, 17 or 20

    struct Texto {
        int linha = 0, coluna = 0;
        std::string texto;
        bool comprimido = true;
    };
    void escreve(int linha, int coluna, const std::string& texto, bool comprimido = true);
    void limpa() { textos_.clear(); }
    const std::vector<Texto>& textos() const { return textos_; }

    // The page as `linhas` lines of `colunas` characters (texts cut at the edge).
    std::vector<std::string> grade() const;
    // The preview: the grid's lines, trailing blanks dropped.
    std::string previa() const;
    // The printer's bytes: initialise, line spacing, the lines (accents
    // removed, each text in its font after blanks up to its column), form feed.
    std::string escp() const;

private:
    std::vector<Texto> textos_;
};

// The page of a document type (0 guide, 1 certificate) and a configured
// routine name: lines, columns, lines per inch and characters per inch; 0
// keeps the job's value. `comestivel` is asked only for the routines whose
// page depends on it.
struct ConfiguracaoPagina {
    int linhas = 0, colunas = 0, lpp = 0, cpi = 0;
    bool operator==(const ConfiguracaoPagina&) const = default;
};
ConfiguracaoPagina configuracaoPagina(int tipoDocumento, const std::string& rotina,
                                      const std::function<int()>& comestivel);

// Every carriage return and line feed becomes a blank.
std::string RemoveChar(const std::string& Line);
// The text without accents (for the printer's character set).
std::string semAcentos(const std::string& texto);

// What the totals blocks print: the print data's current row, the screen's
// inputs and totals, and the switches.
struct DadosTotais {
    std::string notas, serie, graus, pontoEmbarque, remetente, embarcador, estabelecimentoOrigem, sif, destino,
        cidadeDados, meioTransporte, horaLacre, numeroLacre, consignatarioIni;
    std::string cidadeEmpresa, nomeEmpresa;   // of the selected NF-e
    std::string registroPlanta;               // the plant's registration number
    std::string estabelecimentoDigitado;      // edtEstabelecimentoOrigem
    std::string cidadeTexto;                  // the customer's fixed text (Castelmor)
    double totalPeso = 0, totalQuantidade = 0;
    int vias = 0;
    int dia = 1, mes = 1, ano = 2000;         // of today (the note's emission for Castelmor)
    bool metodoC = false;                     // M
    bool dadosEmpresa = false;                // D
    bool diversos = false;                    // ImprimeDiversos
};

void ImprimeTotaisCertificadoSanitario(PaginaTexto& p, int Col, const DadosTotais& d);
void ImprimeTotaisCertificadoSanitarioQuebrino(PaginaTexto& p, int Col, const DadosTotais& d);
void ImprimeTotaisGuiaTransitoQuebrino(PaginaTexto& p, int Col, const DadosTotais& d);
void ImprimeTotaisGuiaTransitoTavelu(PaginaTexto& p, int Col, const DadosTotais& d);
void ImprimeTotaisGuiaTransitoTaveluCassilandia(PaginaTexto& p, int Col, const DadosTotais& d);
void ImprimeTotaisGuiaTransitoCastelmor(PaginaTexto& p, int Col, const DadosTotais& d);

} // namespace certificado

namespace EDoc {
class TelaEDoc;
}

class TF_Rel_Nota_Avulsa_Certificado_Inspecao;
// The print routines by name; none is registered by the system.
using RotinaImpressao = std::function<void(TF_Rel_Nota_Avulsa_Certificado_Inspecao&)>;
std::map<std::string, RotinaImpressao>& RotinaImpressaoExterna();

class TF_Rel_Nota_Avulsa_Certificado_Inspecao : public TF_Print_Form {
    VELTA_UI_CLASS("TF_Rel_Nota_Avulsa_Certificado_Inspecao", TF_Print_Form)
public:
    // The note: its company, SEQUENCIAL_NOTA_SAIDA and number NOTA_SAIDA, on the
    // e-document screen `tela`, whose selected note gives the issuer's name and city.
    TF_Rel_Nota_Avulsa_Certificado_Inspecao(EDoc::TelaEDoc& tela, int codigoEmpresa, double sequencialNotaSaida,
                                            double notaSaida);
    ~TF_Rel_Nota_Avulsa_Certificado_Inspecao() override;

    ui::RadioGroup* rgTipoDocumento = nullptr;
    ui::Edit* edSerie = nullptr;
    ui::Edit* edGrau1 = nullptr;
    ui::Edit* edGrau2 = nullptr;
    ui::Edit* edVias = nullptr;
    ui::Edit* edHoraLacre = nullptr;
    ui::Edit* edNumeroLacre = nullptr;
    ui::Edit* edtEstabelecimentoOrigem = nullptr;
    ui::Edit* edMeioTransporte = nullptr;
    ui::Edit* edPlaca = nullptr;
    ui::Memo* Memo1 = nullptr;
    ui::Label* LblSIF = nullptr;
    ui::Edit* EdtSif = nullptr;

    db::Query* Q_Parametro_Impressao = nullptr;
    db::Query* Q_Verifica_Imprime_Dados = nullptr;
    db::Query* Q_Relatorio = nullptr;
    db::Query* Q_RelatorioTavelu = nullptr;

    // The print job's page.
    certificado::PaginaTexto pagina;
    // The queue of the printer (the default one when empty); the last preview.
    std::string impressora;
    std::string ultimaPrevia;

    // Working state of the print routines.
    double Total_Quantidade = 0, Total_Peso = 0, Total_Formulario_Qtde = 0, Total_Formulario_Peso = 0;
    std::string Consignatario_Ini, Consignatario_Fim, Destino_Ini, Destino_Fim;
    bool ImprimeDiversos = false, ChecouDiversos = false;
    int layout_comestivel = 0;
    int Col = 0;

    void FormShow(ui::Component* Sender) override;
    void B_VisualizaClick(ui::Component* Sender) override;
    void B_ImprimeClick(ui::Component* Sender) override { B_VisualizaClick(Sender); }

    void VerificaDiversos();
    int VerificaProdutoComestivelNaoComestivel();
    std::string RemoveChar(const std::string& Line) { return certificado::RemoveChar(Line); }
    // The data the totals blocks print, from the print data, the inputs and the switches.
    certificado::DadosTotais dadosTotais();
    void ImprimeTotaisCertificadoSanitario();
    void ImprimeTotaisCertificadoSanitarioQuebrino();
    void ImprimeTotaisGuiaTransitoTavelu();
    void ImprimeTotaisGuiaTransitoTaveluCassilandia();
    void ImprimeTotaisGuiaTransitoQuebrino();
    void ImprimeTotaisGuiaTransitoCastelmor();

private:
    void executaRotina(const std::string& coluna, const std::string& falha);
    void termina(bool visualiza);
    EDoc::TelaEDoc& tela_;
    int empresa_;
    double sequencial_, numero_;
    std::vector<std::unique_ptr<db::Query>> consultas_;
};

extern const char* const SQL_Certificado_Relatorio;
extern const char* const SQL_Certificado_RelatorioTavelu;
