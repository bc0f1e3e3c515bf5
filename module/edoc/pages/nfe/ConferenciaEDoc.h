#pragma once
// The conference reports of the e-document screen: the NF-e report
// `Relatorio` and the NFS-e report `RelatorioNFSe`, both over the notes of
// IN-list key 5 (view VELTA_NFE.VW_NFE2), one page per note with its issuer,
// recipient, items, installments, totals, carrier and additional text, under
// the three title labels ("Documento", "para", "Conferência" or "Documento",
// " ", "Cancelado" for a cancelled note). The company logo is loaded once per
// screen.
#include <memory>
#include <string>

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

private:
    void monta(report::Report& r, db::Query& notas, report::RowSource& fonte, report::Image*& logo,
               report::Label** rotulos, void (ConferenciaEDoc::*cabecalho)(), void (ConferenciaEDoc::*itens)());
    void carregaLogo(report::Image* imagem, int& tag);
    void preencheFatura(db::Query& notas);
    void preencheItens(db::Query& notas);

    std::unique_ptr<report::DataSetSource> fonteNFe_, fonteNFSe_;
    report::Label* fatura_[2] = {};
    report::Label* colunasItens_[2][7] = {};
    report::Report* atual_ = nullptr;
    int tagLogo_ = 0, tagLogoNFSe_ = 0;
};
