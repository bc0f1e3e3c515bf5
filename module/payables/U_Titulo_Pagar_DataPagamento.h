#pragma once
// TF_Titulo_Pagar_DataPagamento ("Informe a data"): the payment date of the
// receipts of the payments of one date, and what the receipts print from: the
// queries over the titles selected in the list (VELTA.CLAUSULA_IN key 0) and
// the six receipt layouts. The payable-title list creates and owns it.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "C_Filter.h"
#include "core/datetime.h"
#include "db/query.h"
#include "payables/Recibo.h"
#include "ui/mask.h"
#include "ui/stdctrls.h"

namespace report {
class DataSetSource;
class Label;
class Report;
} // namespace report

class TF_Titulo_Pagar_DataPagamento : public TFilter {
    VELTA_UI_CLASS("TF_Titulo_Pagar_DataPagamento", TFilter)
public:
    explicit TF_Titulo_Pagar_DataPagamento(ui::Component* AOwner = nullptr);
    ~TF_Titulo_Pagar_DataPagamento() override;

    ui::Label* Label1 = nullptr;
    ui::DateEdit* data_pagamento = nullptr;

    // Every query runs in its "N" form: the paid amounts are read from the
    // payments themselves.
    std::string v_lista_valor_liquidado;
    // The amount of a receipt of the payments of one date.
    double v_valor_titulo = 0;
    // The layout of the request being printed.
    Pagar::LayoutRecibo v_layout = Pagar::LayoutRecibo::A;

    db::Query* Q_Empresa_Report = nullptr;
    db::Query* Q_Firma = nullptr;
    db::Query* Q_Recibo = nullptr;
    db::Query* Q_Pagamento = nullptr;
    db::Query* Q_HistoricoPagamento = nullptr;
    db::Query* Q_FormaPagamento = nullptr;
    db::Query* Q_Recibo_layoutA = nullptr;

    void FormCreate(ui::Component* Sender);
    void B_OKClick(ui::Component* Sender) override;
    void Q_ReciboBeforeOpen(db::DataSet& DataSet);
    void Q_FormaPagamentoBeforeOpen(db::DataSet& DataSet);

    // The date of the dialog (none when the edit is empty).
    std::optional<core::DateTime> DataInformada() const;
    // Q_Empresa_Report and Q_Firma for the company.
    void AbreEmpresa(const core::Variant& empresa);
    // Q_Pagamento for one creditor; the paid total.
    double AbrePagamento(const core::Variant& credor);
    // The latest payment date of kind B, C or D of the title; none without one.
    std::optional<core::DateTime> UltimoPagamento(const core::Variant& titulo);
    void ReabreRecibo();
    void ReabreReciboLayoutA();

    // The report of a layout, built on first use.
    report::Report& Relatorio(Pagar::LayoutRecibo layout);

private:
    std::unique_ptr<db::Query> qEmpresa_, qFirma_, qRecibo_, qPagamento_, qHistorico_, qForma_, qLayoutA_;
    std::unique_ptr<report::DataSetSource> fonteRecibo_, fonteLayoutA_;
    std::unique_ptr<report::Report> relatorios_[6];
    std::set<const void*> logosTentados_;

    // The receipt of one Q_Recibo row (B to F) or one Q_Recibo_layoutA row (A).
    std::unique_ptr<report::Report> MontaRecibo(Pagar::LayoutRecibo layout);
    std::unique_ptr<report::Report> MontaLayoutA();
    void PreencheRecibo(report::Report& r, Pagar::LayoutRecibo layout);
    void PreencheLayoutA(report::Report& r);
    void CarregaLogotipos(report::Report& r);
};

extern TF_Titulo_Pagar_DataPagamento* F_Titulo_Pagar_DataPagamento;

extern const char* const SQL_Recibo_Empresa;
extern const char* const SQL_Recibo_Firma;
extern const char* const SQL_Recibo;
extern const char* const SQL_Recibo_Pagamento;
extern const char* const SQL_Recibo_HistoricoPagamento;
extern const char* const SQL_Recibo_FormaPagamento;
extern const char* const SQL_Recibo_LayoutA;
extern const char* const SQL_Recibo_UltimoPagamento;
