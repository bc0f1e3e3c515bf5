// The CT-e conference reports of the e-document screen: DacteConferencia for
// the CT-e of key 5 and its twin ppRCT for the hand-typed CT-e of key 25, one
// page per CT-e with its documents, service components and vehicles.
#include "edoc/pages/cte/CTeEDoc.h"

#include <filesystem>

#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "framework/ConsultaModulo.h"
#include "report/dataset_source.h"
#include "report/model.h"
#include "edoc/U_eDoc_relatorio.h"
#include "routines/Funcoes.h"
#include "routines/FuncoesInterface.h"
#include "ui/dialogs.h"
#include "ui/graphics.h"
#include "edoc/U_eDoc_pagina.h"
#include "framework/CamposLinha.h"

using namespace Funcoes;
using ClienteEDoc::TipoDocumento;
using EDoc::CTeEDoc;

using campos::textoLinha;

namespace {

// The aliases are the field names that montaDacte binds and that the print events read, so
// renaming one here means renaming it there. MANUAL chooses which of the two lists is read: 1
// takes key 25, any other value takes key 5. The company join is an inner one, so a CT-e without
// its company row drops out, while a missing sender or recipient only leaves blank names. The
// amount to receive falls back to the service total when it is null.
const char* const kSqlDacteConferencia =
    "SELECT C.ID_CTE, C.NUMERO_DOCUMENTO, C.SERIE, C.DATA_EMISSAO, C.CHAVE_ACESSO, C.CFOP, C.NATUREZA_OPERACAO,\n"
    "       C.SITUACAO, EM.RAZAO_SOCIAL EMITENTE_NOME, EM.CGC EMITENTE_CNPJ, EM.CIDADE || ' - ' || EM.UF EMITENTE_CIDADE,\n"
    "       REM.NOME REMETENTE_NOME, REM.CPF_CNPJ REMETENTE_CNPJ, DEST.NOME DESTINATARIO_NOME,\n"
    "       DEST.CPF_CNPJ DESTINATARIO_CNPJ, C.PRODUTO_PREDOMINANTE, C.BASE_ICMS ICMS_BASE_CALCULO,\n"
    "       C.ALIQUOTA_ICMS ICMS_ALIQUOTA, C.REDUCAO_BASE_ICMS ICMS_ALIQUOTA_REDUCAO, C.VALOR_ICMS ICMS_VALOR,\n"
    "       C.VALOR_CARGA VALOR_TOTAL_CARGA, CAST(0 AS NUMBER(15,2)) CTESUB_VALOR_DOCUMENTO,\n"
    "       NVL(C.VALOR_RECEBER, C.VALOR_TOTAL_SERVICO) VALOR_PRESTACAO_SERV_RECEBER,\n"
    "       C.VALOR_TOTAL_SERVICO VALOR_PREST_SERVICO_TOTAL, C.OBSERVACOES_GERAIS\n"
    "  FROM VELTA_FIS.CTE C\n"
    "  JOIN VELTA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
    "  LEFT JOIN VELTA_VEN.ENTIDADE REM ON REM.ID_ENTIDADE = C.ID_REMETENTE\n"
    "  LEFT JOIN VELTA_VEN.ENTIDADE DEST ON DEST.ID_ENTIDADE = C.ID_DESTINATARIO\n"
    " WHERE C.ID_CTE IN (SELECT I.NUMERO FROM VELTA.CLAUSULA_IN I\n"
    "                     WHERE I.CHAVE = CASE WHEN :MANUAL = 1 THEN 25 ELSE 5 END)\n"
    " ORDER BY C.NUMERO_DOCUMENTO";

// The CT-e's documents: an NF-e by its key (with its number, characters 26
// to 34 of the key), any other by kind, series and number.
const char* const kSqlDocDacte =
    "SELECT CASE WHEN D.MODELO = 55 THEN 'CHAVE: ' || D.CHAVE_ACESSO || ' NF ' || SUBSTR(D.CHAVE_ACESSO, 26, 9)\n"
    "            ELSE CASE WHEN D.MODELO = 55 THEN 'NFe' ELSE 'NF' END || ' ' || D.SERIE || '/' || D.NUMERO END\n"
    "       DOCUMENTO,\n"
    "       CASE WHEN D.MODELO = 55 THEN 'NFe' ELSE 'NF' END ESPECIE,\n"
    "       CASE WHEN D.MODELO = 55 THEN D.CHAVE_ACESSO END NFE_CHAVE_ACESSO, D.ID_CTE_DOCUMENTO\n"
    "  FROM VELTA_FIS.CTE_DOCUMENTO D WHERE D.ID_CTE = :ID_CTE ORDER BY D.ID_CTE_DOCUMENTO";

// UNION ALL keeps equal rows, so two components with the same description and amount both print.
// The second SELECT adds one TARIFA row with the service total, which gives a CT-e without
// components a line too. There is no ORDER BY, so the order of the rows is not guaranteed.
const char* const kSqlServicoDacte =
    "SELECT CT.DESCRICAO COMPONENTE, S.VALOR FROM VELTA_FIS.CTE_SERVICO_COMPONENTE S\n"
    "  JOIN VELTA_FIS.CTE_COMPONENTE_TRANSPORTE CT ON CT.ID_CTE_COMPONENTE_TRANSPORTE = S.ID_CTE_COMPONENTE_TRANSPORTE\n"
    " WHERE S.ID_CTE = :ID_CTE\n"
    "UNION ALL\n"
    "SELECT 'TARIFA' COMPONENTE, C.VALOR_TOTAL_SERVICO VALOR FROM VELTA_FIS.CTE C WHERE C.ID_CTE = :ID_CTE";

// Only TIPO_VEICULO 1 is a trailer; any other value, null included, falls to the ELSE. In the same
// way a null or unlisted TIPO_RODADO comes out as 'Outros'.
const char* const kSqlDacteTransportador =
    "SELECT CASE WHEN V.TIPO_VEICULO = 1 THEN 'Reboque' ELSE 'Tração' END TIPO,\n"
    "       CASE V.TIPO_RODADO WHEN '00' THEN 'Não Aplicável' WHEN '01' THEN 'Truck' WHEN '02' THEN 'Toco'\n"
    "            WHEN '03' THEN 'Cavalo Mecânico' WHEN '04' THEN 'VAN' WHEN '05' THEN 'Utilitário'\n"
    "            ELSE 'Outros' END RODADO,\n"
    "       V.PLACA, V.UF, V.PROPRIETARIO_RNTRC RNTRC, V.ID_CTE_VEICULO\n"
    "  FROM VELTA_FIS.CTE_VEICULO V WHERE V.ID_CTE = :ID_CTE ORDER BY V.ID_CTE_VEICULO";

using EDocRelatorio::mm;

// The DACTE's captions and fields: 5 mm high, in 8 points.
report::Label& rotulo(report::Band& b, const std::string& nome, const std::string& texto, double x, double y,
                      double w, double h = 5, double tamanho = 8, bool negrito = false) {
    return EDocRelatorio::rotulo(b, nome, texto, x, y, w, h, tamanho, negrito);
}

// The component is named "ppDB" plus the field, so SERIE becomes ppDBSERIE. Height and type size
// are fixed here; an empty format passes no mask.
report::DBText& campo(report::Band& b, report::RowSource* fonte, const std::string& field, double x, double y, double w,
                      const std::string& formato = {}) {
    return EDocRelatorio::campo(b, "ppDB" + field, fonte, field, x, y, w, 5, 8, formato);
}

} // namespace

// Builds the queries and both layouts in one pass. The two reports share fonteDacte_ over the
// single Q_DacteConferencia, so only one can print at a time: the callers reopen the query with
// the right MANUAL before each print. The queries and the source must exist before the loop, since
// the bands take the source's pointer and the events use the queries.
void CTeEDoc::montaDacte() {
    Q_DacteConferencia = consulta("Q_DacteConferencia", kSqlDacteConferencia);
    Q_DacteConferencia->afterOpen = [this](db::DataSet& d) { Q_DacteConferenciaAfterOpen(d); };
    Q_DocDacte = consulta("Q_DocDacte", kSqlDocDacte);
    Q_ServicoDacte = consulta("Q_ServicoDacte", kSqlServicoDacte);
    Q_DacteTransportador = consulta("Q_DacteTransportador", kSqlDacteTransportador);
    fonteDacte_ = std::make_shared<report::DataSetSource>(*Q_DacteConferencia);
    DacteConferencia = std::make_shared<report::Report>();
    ppRCT = std::make_shared<report::Report>();
    // One layout serves both reports. The component names that differ by report, such as ppImage4
    // and ppImageDacte, are the ones the logo code searches for, so they must change together.
    for (report::Report* r : {DacteConferencia.get(), ppRCT.get()}) {
        const bool manual = r == ppRCT.get();
        r->title = manual ? "Conhecimento de Transporte" : "DACTE - Conferência";
        r->page.paper = report::PaperSize::A4;
        // A4 is 210 mm wide, so margins of 8 on each side leave 194. That is the right edge of the
        // layout: the access key starts at 75 and is 119 wide, and the page label starts at 170
        // and is 24 wide.
        r->page.leftMargin = r->page.rightMargin = r->page.topMargin = r->page.bottomMargin = 8;
        r->dataSet = fonteDacte_.get();
        // A report with no rows prints nothing, so a list without CT-e does not give a blank page.
        r->printIfEmpty = false;
        report::RowSource* f = fonteDacte_.get();
        // Header: the logo, the titles, the page label and the CT-e's identification.
        report::Band& cab = r->pageHeader();
        cab.name = "ppHeaderBand1";
        cab.height = mm(42);
        auto& logo = cab.add<report::Image>(manual ? "ppImage4" : "ppImageDacte");
        logo.left = 0;
        logo.top = 0;
        logo.width = mm(30);
        logo.height = mm(20);
        logo.fit = report::ImageFit::KeepAspect;
        rotulo(cab, "ppLabelTitulo", manual ? "CONHECIMENTO DE TRANSPORTE" : "DACTE", 34, 0, 110, 6, 12, true);
        rotulo(cab, "ppLabelConferencia", "Documento para Conferência - sem valor fiscal", 34, 7, 110, 5, 9);
        // This caption is a placeholder; ppHeaderBand1BeforePrint finds the label by name and
        // rewrites it on each header.
        rotulo(cab, "ppLabelPagina", "1/1", 170, 0, 24, 5, 8);
        campo(cab, f, "EMITENTE_NOME", 34, 13, 110);
        campo(cab, f, "EMITENTE_CNPJ", 34, 18, 50);
        campo(cab, f, "EMITENTE_CIDADE", 90, 18, 60);
        rotulo(cab, "ppLabelNumero", "Número", 0, 25, 20, 4, 7, true);
        campo(cab, f, "NUMERO_DOCUMENTO", 0, 29, 25);
        rotulo(cab, "ppLabelSerie", "Série", 28, 25, 12, 4, 7, true);
        campo(cab, f, "SERIE", 28, 29, 12);
        rotulo(cab, "ppLabelEmissao", "Emissão", 42, 25, 30, 4, 7, true);
        campo(cab, f, "DATA_EMISSAO", 42, 29, 30, "dd/mm/yyyy");
        rotulo(cab, "ppLabelChave", "Chave de Acesso", 75, 25, 80, 4, 7, true);
        campo(cab, f, "CHAVE_ACESSO", 75, 29, 119);
        // The handler captures the raw report pointer by value, because r changes on each turn of
        // the loop. The shared pointer members keep the reports alive for as long as these events
        // can run.
        cab.beforePrint = [this, r](report::Band& b, bool& p) { ppHeaderBand1BeforePrint(*r, b, p); };
        // Detail: one CT-e a page.
        report::Band& det = r->detail();
        det.name = manual ? "ppDetailBandRCT" : "ppDetailBand4";
        det.height = mm(120);
        // The page break for each CT-e is more than layout. The documents and components are
        // queried in the header event, so two CT-e on one page would both show the lists of the
        // first.
        det.forceNewPage = true;
        rotulo(det, "ppLabelRemetente", "Remetente", 0, 0, 30, 4, 7, true);
        campo(det, f, "REMETENTE_NOME", 0, 4, 120);
        campo(det, f, "REMETENTE_CNPJ", 125, 4, 60);
        rotulo(det, "ppLabelDestinatario", "Destinatário", 0, 10, 30, 4, 7, true);
        campo(det, f, "DESTINATARIO_NOME", 0, 14, 120);
        campo(det, f, "DESTINATARIO_CNPJ", 125, 14, 60);
        rotulo(det, "ppLabelProduto", "Produto predominante", 0, 20, 40, 4, 7, true);
        campo(det, f, "PRODUTO_PREDOMINANTE", 0, 24, 90);
        rotulo(det, "ppLabelCarga", "Valor da carga", 95, 20, 30, 4, 7, true);
        campo(det, f, "VALOR_TOTAL_CARGA", 95, 24, 30, "#,0.00");
        rotulo(det, "ppLabelPrestacao", "Valor da prestação", 128, 20, 30, 4, 7, true);
        campo(det, f, "VALOR_PREST_SERVICO_TOTAL", 128, 24, 30, "#,0.00");
        rotulo(det, "ppLabelReceber", "Valor a receber", 161, 20, 30, 4, 7, true);
        campo(det, f, "VALOR_PRESTACAO_SERV_RECEBER", 161, 24, 30, "#,0.00");
        rotulo(det, "ppLabelICMS", "Base ICMS / Alíquota / Redução / ICMS", 0, 30, 80, 4, 7, true);
        campo(det, f, "ICMS_BASE_CALCULO", 0, 34, 30, "#,0.00");
        campo(det, f, "ICMS_ALIQUOTA", 32, 34, 20, "#,0.00");
        campo(det, f, "ICMS_ALIQUOTA_REDUCAO", 54, 34, 20, "#,0.00");
        campo(det, f, "ICMS_VALOR", 76, 34, 30, "#,0.00");
        rotulo(det, "ppLabelComponentes", "Componentes do valor da prestação", 0, 41, 80, 4, 7, true);
        // The labels created with an empty caption are filled at print time through a search by
        // name. A renamed label would raise no error: the search would find nothing and the area
        // would stay blank.
        rotulo(det, "ppLabelServicos", "", 0, 45, 194, 14, 8);
        rotulo(det, "ppLabelDocumentosTitulo", "Documentos originários", 0, 60, 80, 4, 7, true);
        rotulo(det, "ppLabelDocumentos", "", 0, 64, 194, 20, 8);
        // Despite its prefix this is a plain label, not a field bound to the source;
        // ppDetailBand6BeforePrint writes it and switches it on or off.
        rotulo(det, "ppDBcpfEmitente", "", 0, 84, 120, 4, 7);
        rotulo(det, "ppLabelVeiculosTitulo", "Veículos", 0, 90, 80, 4, 7, true);
        rotulo(det, "ppLabelVeiculos", "", 0, 94, 194, 14, 8);
        rotulo(det, "ppLabelObservacoesTitulo", "Observações", 0, 109, 80, 4, 7, true);
        campo(det, f, "OBSERVACOES_GERAIS", 0, 113, 194).wordWrap = true;
        // A band has a single beforePrint, so both detail steps are chained here: vehicles and
        // service components first, then the originating documents. Each fills its own labels.
        det.beforePrint = [this, r](report::Band& b, bool& p) {
            ppDetailBand4BeforePrint(*r, b, p);
            ppDetailBand6BeforePrint(*r, b, p);
        };
        // manual is captured by value, so each report keeps its own choice after the loop has
        // ended.
        r->beforePrint = [this, manual](report::Report&, bool&) {
            if (manual) ppRCTBeforePrint();
            else DacteConferenciaBeforePrint();
        };
    }
}

// Gives the amount fields a display mask with thousands separator and two decimals. It hangs on
// afterOpen because the fields are looked up in the opened query; a column that is not found is
// skipped.
void CTeEDoc::Q_DacteConferenciaAfterOpen(db::DataSet& d) {
    for (const char* c : {"ICMS_BASE_CALCULO", "ICMS_ALIQUOTA", "ICMS_ALIQUOTA_REDUCAO", "ICMS_VALOR",
                          "VALOR_TOTAL_CARGA", "CTESUB_VALOR_DOCUMENTO", "VALOR_PRESTACAO_SERV_RECEBER",
                          "VALOR_PREST_SERVICO_TOTAL"})
        if (db::Field* f = d.findField(c)) f->setDisplayFormat("#,0.00");
}

namespace {
// The company's logo into a report picture, once; a failure leaves it empty.
void carregaLogo(report::Report& r, const char* nome, bool& carregado) {
    // Both the report's own event and every page header call this, so the flag, kept per report,
    // makes the later calls return at once.
    if (carregado) return;
    auto* img = dynamic_cast<report::Image*>(r.find(nome));
    if (!img || !img->enabled) return;
    // The flag is set before the load is tried, so a logo that fails is not requested again on
    // each page. The return above leaves it unset, so a picture that is missing or disabled can
    // still be loaded by a later call.
    carregado = true;
    try {
        std::unique_ptr<ui::Picture> logo = LogotipoEmpresa();
        if (logo && !logo->data.empty()) img->setPicture(logo->data);
    } catch (const core::Abort&) {
        // An abort has to go on up to the caller; without this handler ahead of the general one it
        // could be swallowed as a mere missing logo.
        throw;
    } catch (const std::exception&) {
        img->clear();
    }
}
} // namespace

void CTeEDoc::DacteConferenciaBeforePrint() { carregaLogo(*DacteConferencia, "ppImageDacte", logoDacte_); }

void CTeEDoc::ppRCTBeforePrint() { carregaLogo(*ppRCT, "ppImage4", logoRCT_); }

// Runs for each page header and prepares the data that the detail band of the same page will read.
// The report received tells which picture and which flag to use, since both reports share this
// handler.
void CTeEDoc::ppHeaderBand1BeforePrint(report::Report& r, report::Band& b, bool&) {
    carregaLogo(r, &r == ppRCT.get() ? "ppImage4" : "ppImageDacte", &r == ppRCT.get() ? logoRCT_ : logoDacte_);
    // The field is read only when there is a current CT-e; otherwise an empty value is bound,
    // instead of reading from a closed or empty query.
    const core::Variant id = Q_DacteConferencia->active() && !Q_DacteConferencia->isEmpty()
                                 ? Q_DacteConferencia->fieldByName("ID_CTE").value()
                                 : core::Variant();
    // Each query is closed before its parameter changes and then reopened, so its rows belong to
    // the CT-e of this page. The vehicles are not included here: the detail event queries them
    // itself.
    for (db::Query* q : {Q_DocDacte, Q_ServicoDacte}) {
        q->close();
        q->paramByName("ID_CTE").setValue(id);
        q->open();
    }
    // The counter is shared by both reports, so whoever starts a print must set it to zero first;
    // the first header then raises it to 1.
    ++contadorPaginasDacte;
    if (auto* l = dynamic_cast<report::Label*>(b.find("ppLabelPagina")))
        l->caption = "1/" + std::to_string(contadorPaginasDacte);
}

// Writes the vehicles and the service components into their labels. The vehicle query is run here
// for the current CT-e, while the components come from the query the header event has already
// opened.
void CTeEDoc::ppDetailBand4BeforePrint(report::Report&, report::Band& b, bool&) {
    Q_DacteTransportador->close();
    Q_DacteTransportador->paramByName("ID_CTE").setValue(Q_DacteConferencia->fieldByName("ID_CTE").value());
    Q_DacteTransportador->open();
    std::string veiculos;
    // Each vehicle gives one line, for example "Tração - Truck - AAA0A00 / SP  RNTRC 123". With no
    // vehicles the text stays empty, and assigning it still clears what the previous CT-e left in
    // the label.
    for (Q_DacteTransportador->first(); !Q_DacteTransportador->eof(); Q_DacteTransportador->next())
        veiculos += textoLinha(*Q_DacteTransportador, "TIPO") + " - " + textoLinha(*Q_DacteTransportador, "RODADO") +
                    " - " + textoLinha(*Q_DacteTransportador, "PLACA") + " / " +
                    textoLinha(*Q_DacteTransportador, "UF") + "  RNTRC " + textoLinha(*Q_DacteTransportador, "RNTRC") +
                    "\n";
    if (auto* l = dynamic_cast<report::Label*>(b.find("ppLabelVeiculos"))) l->caption = veiculos;
    // The service components of the header's query.
    std::string servicos;
    if (Q_ServicoDacte->active())
        for (Q_ServicoDacte->first(); !Q_ServicoDacte->eof(); Q_ServicoDacte->next())
            servicos += textoLinha(*Q_ServicoDacte, "COMPONENTE") + ": " +
                        core::formatFloat("#,0.00", Q_ServicoDacte->fieldByName("VALOR").asFloat()) + "   ";
    if (auto* l = dynamic_cast<report::Label*>(b.find("ppLabelServicos"))) l->caption = servicos;
}

// Lists the originating documents, one per line, from the query opened by the header event, and
// decides whether the issuer line is shown. A single document without an NF-e key is enough: with
// two NF-e and one other document the line appears. With no documents it stays hidden.
void CTeEDoc::ppDetailBand6BeforePrint(report::Report&, report::Band& b, bool&) {
    std::string documentos;
    bool semChave = false;
    if (Q_DocDacte->active())
        for (Q_DocDacte->first(); !Q_DocDacte->eof(); Q_DocDacte->next()) {
            documentos += textoLinha(*Q_DocDacte, "DOCUMENTO") + "\n";
            if (textoLinha(*Q_DocDacte, "NFE_CHAVE_ACESSO").empty()) semChave = true;
        }
    if (auto* l = dynamic_cast<report::Label*>(b.find("ppLabelDocumentos"))) l->caption = documentos;
    // The issuer's document shows for documents without an NF-e key.
    if (auto* l = dynamic_cast<report::Label*>(b.find("ppDBcpfEmitente"))) {
        // Both properties are set on every CT-e because the label is reused, and the state of the
        // previous page would otherwise remain. The number shown is the sender's, taken from the
        // current CT-e.
        l->enabled = semChave;
        l->caption = semChave ? "Emitente dos documentos: " + textoLinha(*Q_DacteConferencia, "REMETENTE_CNPJ") : "";
    }
}

// Sorts the selection into the two lists, then prints a report for each list that has rows. A file
// name in arquivo takes priority and sends the output to PDF; only without it does imprimir choose
// between printer and screen. The result is false when no CT-e qualified, and then nothing is
// printed.
bool CTeEDoc::conferenciaCTe(db::DataSet& selecao, bool imprimir, const std::string& arquivo) {
    // The CT-e without an authorised image of the gateway: hand-typed ones to 25, the others to 5.
    LimpaClausulaIn(5);
    // Both lists are emptied before the loop, since rows left from an earlier run would be printed
    // along with the new ones.
    LimpaClausulaIn(25);
    int n = 0;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        const std::string s = textoLinha(selecao, "SITUACAO");
        const int forma = static_cast<int>(selecao.fieldByName("FORMA_EMISSAO").asFloat());
        // A CT-e is left out if SITUACAO is A or C, whatever its FORMA_EMISSAO, or if
        // FORMA_EMISSAO is 5, whatever its SITUACAO.
        if (s == "A" || s == "C" || forma == 5) continue;
        const bool manual = campos::numero(selecao, "DOCUMENTO_MANUAL") != 0;
        InsereClausulaIn(manual ? 25 : 5, selecao.fieldByName("ID_CTE").value());
        ++n;
    }
    // The loop leaves the caller's dataset at its end, so it is rewound, also when nothing
    // qualified.
    selecao.first();
    if (n == 0) return false;
    int parte = 0;
    // The automatic list goes first and the hand-typed one second. The query has to be reopened
    // for each, as MANUAL decides which key it reads.
    for (int manual : {0, 1}) {
        Q_DacteConferencia->close();
        Q_DacteConferencia->paramByName("MANUAL").setValue(core::Variant(manual));
        Q_DacteConferencia->open();
        if (Q_DacteConferencia->isEmpty()) continue;
        report::Report& r = manual ? *ppRCT : *DacteConferencia;
        contadorPaginasDacte = 0;
        if (!arquivo.empty()) {
            r.device = report::OutputDevice::PdfFile;
            // The number counts the reports produced, not the lists tried. With "a.pdf" and rows
            // in both lists, the files are "a.pdf" and "a.pdf.1.pdf"; with hand-typed CT-e only,
            // that report takes "a.pdf" itself.
            r.outputFileName = parte == 0 ? arquivo : arquivo + "." + std::to_string(parte) + ".pdf";
            ++parte;
        } else {
            r.device = imprimir ? report::OutputDevice::Printer : report::OutputDevice::Screen;
            // The report objects are kept between calls, so the file name of an earlier PDF output
            // is cleared.
            r.outputFileName.clear();
        }
        r.print();
    }
    return true;
}

// Shows on screen the report of one list, which the caller must have filled beforehand. Any key
// other than 25 is treated as key 5, and an empty list shows nothing.
void CTeEDoc::mostrarConferenciaCTe(int chave) {
    // Key 25 holds the CT-e typed by hand, whose report is ppRCT.
    const int manual = chave == 25 ? 1 : 0;
    Q_DacteConferencia->close();
    Q_DacteConferencia->paramByName("MANUAL").setValue(core::Variant(manual));
    Q_DacteConferencia->open();
    if (Q_DacteConferencia->isEmpty()) return;
    report::Report& r = manual ? *ppRCT : *DacteConferencia;
    contadorPaginasDacte = 0;
    r.device = report::OutputDevice::Screen;
    r.outputFileName.clear();
    r.print();
}
