#pragma once
// The conference reports of the e-document screen: the NF-e report
// `Relatorio` and the NFS-e report `RelatorioNFSe`, both over the notes of
// IN-list key 5 (view VELTA_NFE.VW_NFE2), each note from a new page: its
// issuer, recipient and installments, one line per item, and after the last
// line its totals, carrier and additional text (on the next page when they do
// not fit), under the three title labels ("Documento", "para", "Conferência" or "Documento",
// " ", "Cancelado" for a cancelled note). The company logo is loaded once per
// screen.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/query.h"
#include "report/dataset_source.h"
#include "report/model.h"

class ConferenciaEDoc {
public:
    ConferenciaEDoc();
    ~ConferenciaEDoc();
    ConferenciaEDoc(const ConferenciaEDoc&) = delete;
    ConferenciaEDoc& operator=(const ConferenciaEDoc&) = delete;

    // The notes of key 5 and, per note, its items and installments.
    std::unique_ptr<db::Query> Q_DanfeConferencia;
    std::unique_ptr<db::Query> Q_DanfeConferenciaNFSe;
    std::unique_ptr<db::Query> Q_DanfeConferenciaItem;
    std::unique_ptr<db::Query> Q_DanfeConferenciaFatura;

    report::Report Relatorio;
    report::Report RelatorioNFSe;
    report::Label* ppLabel75 = nullptr;
    report::Label* ppLabel76 = nullptr;
    report::Label* ppLabel77 = nullptr;
    report::Image* ppImage2 = nullptr;
    report::Image* ppImageNFSe = nullptr;

    // The three title labels.
    void titulos(const std::string& a, const std::string& b, const std::string& c);
    // Reopens the conference query of the kind; true when it has rows.
    bool reabreNFe();
    bool reabreNFSe();

    // The report events.
    void RelatorioBeforePrint();
    void RelatorioNFSeBeforePrint();
    void ppGroupHeaderBand2BeforePrint();
    void ppDetailBand2BeforePrint();
    void ppGroupHeaderBand9BeforePrint();
    void ppDetailBand19BeforePrint();

    // The rows the reports iterate: each note of its query once per item
    // line (once when it has none), the item's columns read from the items
    // of that note, the others from the note. The items are read again
    // whenever the rows enter a note, forwards or back.
    class LinhasConferencia : public report::RowSource {
    public:
        LinhasConferencia(report::RowSource& notas, db::Query& itens, std::function<void()> abreItens);
        void first() override;
        void next() override;
        bool eof() const override { return notas_.eof(); }
        bool canGoBack() const override { return true; }
        void prior() override;
        bool hasField(const std::string& nome) const override;
        core::Variant value(const std::string& nome) const override;
        std::string displayText(const std::string& nome) const override;
        // The current row is an item line (not the one row of a note without items).
        bool temItem() const { return !linhas_.empty(); }
        // A page that starts here continues the note's lines: an item line
        // after its first, not the note's footer (told by noRodape).
        bool continuacao() const { return temItem() && pos_ > 0 && !rodape_; }
        void noRodape(bool rodape) { rodape_ = rodape; }

    private:
        void carrega();
        int coluna(const std::string& nome) const;
        report::RowSource& notas_;
        db::Query& itens_;
        std::function<void()> abreItens_;
        std::vector<std::string> colunas_;
        std::vector<std::vector<core::Variant>> linhas_;
        std::size_t pos_ = 0;
        bool rodape_ = false;
    };

private:
    void monta(report::Report& r, db::Query& notas, report::RowSource& fonte, report::Image*& logo,
               report::Label** rotulos, void (ConferenciaEDoc::*cabecalho)(), void (ConferenciaEDoc::*itens)());
    void carregaLogo(report::Image* imagem, int& tag);
    void preencheFatura(db::Query& notas);
    void preencheItens(db::Query& notas);

    std::unique_ptr<report::DataSetSource> fonteNFe_, fonteNFSe_;
    report::Label* fatura_[2] = {};
    std::unique_ptr<LinhasConferencia> linhas_[2];
    report::Report* atual_ = nullptr;
    int tagLogo_ = 0, tagLogoNFSe_ = 0;
};
