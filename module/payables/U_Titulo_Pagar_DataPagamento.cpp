/*
 * Asks the user for a payment date and holds the queries and report layouts that title receipts
 * print from. The queries belong to unique_ptr members, and the public raw pointers are views of
 * them that die with the form. Parameters are bound when a query opens: Q_Recibo takes its date
 * and layout from the dialog and v_layout, so v_layout has to be set before ReabreRecibo.
 * Q_FormaPagamento reads the creditor from the current Q_Recibo row, so Q_Recibo has to be open
 * first.
 */
#include "U_Titulo_Pagar_DataPagamento.h"

#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "Construcao.h"
#include "core/errors.h"
#include "db/field.h"
#include "report/dataset_source.h"
#include "report/model.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"

TF_Titulo_Pagar_DataPagamento* F_Titulo_Pagar_DataPagamento = nullptr;

TF_Titulo_Pagar_DataPagamento::TF_Titulo_Pagar_DataPagamento(ui::Component* AOwner) : TFilter(AOwner) {
    filtro::NomeUnico(*this, "F_Titulo_Pagar_DataPagamento");
    setCaption("Informe a data");
    setClientWidth(260);
    setClientHeight(110);

    Label1 = construcao::Cria<ui::Label>(this, this, "Label1", "Data Pagamento");
    Label1->setBounds(16, 48, 110, 16);
    data_pagamento = construcao::Cria<ui::DateEdit>(this, this, "data_pagamento");
    data_pagamento->setBounds(16, 66, 100, 21);
    data_pagamento->setTabStop(true);
    Label1->setFocusControl(data_pagamento);

    qEmpresa_ = framework::ConsultaModulo(SQL_Recibo_Empresa, "Q_Empresa_Report");
    qFirma_ = framework::ConsultaModulo(SQL_Recibo_Firma, "Q_Firma");
    qRecibo_ = framework::ConsultaModulo(SQL_Recibo, "Q_Recibo");
    qPagamento_ = framework::ConsultaModulo(SQL_Recibo_Pagamento, "Q_Pagamento");
    qHistorico_ = framework::ConsultaModulo(SQL_Recibo_HistoricoPagamento, "Q_HistoricoPagamento");
    qForma_ = framework::ConsultaModulo(SQL_Recibo_FormaPagamento, "Q_FormaPagamento");
    qLayoutA_ = framework::ConsultaModulo(SQL_Recibo_LayoutA, "Q_Recibo_layoutA");
    Q_Empresa_Report = qEmpresa_.get();
    Q_Firma = qFirma_.get();
    Q_Recibo = qRecibo_.get();
    Q_Pagamento = qPagamento_.get();
    Q_HistoricoPagamento = qHistorico_.get();
    Q_FormaPagamento = qForma_.get();
    Q_Recibo_layoutA = qLayoutA_.get();
    // The parameters are filled in the open events, so each reopening picks up the date and layout
    // of that moment.
    Q_Recibo->beforeOpen = [this](db::DataSet& d) { Q_ReciboBeforeOpen(d); };
    Q_FormaPagamento->beforeOpen = [this](db::DataSet& d) { Q_FormaPagamentoBeforeOpen(d); };
}

TF_Titulo_Pagar_DataPagamento::~TF_Titulo_Pagar_DataPagamento() {
    if (F_Titulo_Pagar_DataPagamento == this) F_Titulo_Pagar_DataPagamento = nullptr;
}

void TF_Titulo_Pagar_DataPagamento::FormCreate(ui::Component*) { v_lista_valor_liquidado.assign(1, 'N'); }

void TF_Titulo_Pagar_DataPagamento::B_OKClick(ui::Component* Sender) {
    TFilter::B_OKClick(Sender);
    std::optional<core::DateTime> data;
    // An empty edit gives no date and an unreadable one throws; both end as a missing date with
    // one message.
    try {
        data = DataInformada();
    } catch (const core::Exception&) {
        data.reset();
    }
    if (!data) {
        // The dialog stays open for the date to be typed.
        if (modal()) setModalResult(ui::mrNone);
        ui::messageDlg("Informe uma data válida !", ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        if (data_pagamento->canFocus()) data_pagamento->setFocus();
        // The abort leaves by exception, so mrOk below is not reached without a date.
        core::abort();
    }
    if (modal()) setModalResult(ui::mrOk);
}

std::optional<core::DateTime> TF_Titulo_Pagar_DataPagamento::DataInformada() const {
    if (data_pagamento->empty()) return std::nullopt;
    return data_pagamento->date();
}

void TF_Titulo_Pagar_DataPagamento::Q_ReciboBeforeOpen(db::DataSet&) {
    std::optional<core::DateTime> data;
    try {
        // A date that cannot be read counts as no date here, and DataDoRecibo decides from that
        // and the server's day.
        data = DataInformada();
    } catch (const core::Exception&) {
    }
    const auto dia = Pagar::DataDoRecibo(data, core::dateOf(Funcoes::DataHoraServidor()));
    db::Param& p = Q_Recibo->paramByName("DATA");
    // The type is set before the value, so a cleared parameter is still declared as a date.
    p.setDataType(db::FieldType::Date);
    // Layouts C and D are the ones filtered by date; the others get a null DATA.
    if (dia && (v_layout == Pagar::LayoutRecibo::C || v_layout == Pagar::LayoutRecibo::D)) p.setAsDateTime(*dia);
    else p.clear();
    // Indexed by the value of v_layout, so the order of these names has to follow the LayoutRecibo
    // enumerators.
    static const std::string kLayouts[] = {"LAYOUT_A", "LAYOUT_B", "LAYOUT_C", "LAYOUT_D", "LAYOUT_E", "LAYOUT_F"};
    Q_Recibo->paramByName("LAYOUT").setAsString(kLayouts[static_cast<int>(v_layout)]);
}

void TF_Titulo_Pagar_DataPagamento::Q_FormaPagamentoBeforeOpen(db::DataSet&) {
    Q_FormaPagamento->paramByName("CODIGO_FORNECEDOR").setValue(Q_Recibo->fieldByName("CODIGO_CREDOR").value());
}

void TF_Titulo_Pagar_DataPagamento::AbreEmpresa(const core::Variant& empresa) {
    Q_Empresa_Report->close();
    Q_Empresa_Report->paramByName("CODIGO_EMPRESA").setValue(empresa);
    Q_Empresa_Report->open();
    Q_Firma->close();
    Q_Firma->paramByName("CODIGO_EMPRESA")
        .setValue(Q_Empresa_Report->isEmpty() ? empresa : Q_Empresa_Report->fieldByName("CODIGO_EMPRESA").value());
    Q_Firma->open();
}

double TF_Titulo_Pagar_DataPagamento::AbrePagamento(const core::Variant& credor) {
    Q_Pagamento->close();
    Q_Pagamento->paramByName("CODIGO_CREDOR").setValue(credor);
    Q_Pagamento->open();
    // The query stays open after the total is read, so its rows remain available for printing.
    return campos::numero(&Q_Pagamento->fieldByName("VALOR_PAGO"));
}

std::optional<core::DateTime> TF_Titulo_Pagar_DataPagamento::UltimoPagamento(const core::Variant& titulo) {
    auto q = framework::ConsultaModulo(SQL_Recibo_UltimoPagamento, "Q_UltimoPagamento");
    q->paramByName("CHAVE").setValue(titulo);
    q->open();
    const db::Field& f = q->fieldByName("DATA");
    // No row and a null date both mean that there is no payment; otherwise the time of day is cut
    // off.
    if (q->isEmpty() || f.isNull()) return std::nullopt;
    return core::dateOf(f.asDateTime());
}

void TF_Titulo_Pagar_DataPagamento::ReabreRecibo() {
    Q_Recibo->close();
    Q_Recibo->open();
}

void TF_Titulo_Pagar_DataPagamento::ReabreReciboLayoutA() {
    Q_Recibo_layoutA->close();
    Q_Recibo_layoutA->open();
}

report::Report& TF_Titulo_Pagar_DataPagamento::Relatorio(Pagar::LayoutRecibo layout) {
    // A reference to the cache slot, so the assignment below stores the report and the next call
    // for this layout returns the same object.
    auto& r = relatorios_[static_cast<int>(layout)];
    if (!r) {
        r = layout == Pagar::LayoutRecibo::A ? MontaLayoutA() : MontaRecibo(layout);
        // The payment receipts may also be printed into a file (PDF unless
        // chosen otherwise) or kept in the archive; layout A goes to the printer only.
        const bool arquivo = layout != Pagar::LayoutRecibo::A;
        r->printDialog.allowPrintToFile = arquivo;
        r->printDialog.allowPrintToArchive = arquivo;
        r->printDialog.defaultFileFormat = report::FileFormat::Pdf;
    }
    return *r;
}
