// Invoices printed on pre-printed paper forms, for companies that issue no
// electronic invoice: the print panel's buttons, the checks of the selection,
// each note printed by the stored layout of its category (a report template
// of this system's own format, checked when it is read) on the user's
// preferred printer with the form's own page size, and marked printed.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Construcao.h"
#include "U_eDoc.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/transaction.h"
#include "edoc/operations/U_FormularioPersonalizado.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "report/output.h"
#include "report/template.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"

namespace {

// The note with its formatted values, its category's layout, the sale's
// condition and terms, the value-added tax at 5 % and 10 %, the shipping
// list's vehicle and driver, the carrier's address, the order's export data
// and the footer text.
const char* const kSqlNotaFiscal =
    "SELECT V.ID_NOTA_FISCAL, V.NUMERO_DOCUMENTO, V.SERIE, V.DATA_EMISSAO, V.CHAVE_ACESSO, V.NATUREZA_OPERACAO,\n"
    "       SUBSTR(V.NATUREZA_OPERACAO, 1, 4) CODIGO_OPERACAO, SUBSTR(V.NATUREZA_OPERACAO, 5) DESCRICAO_OPERACAO,\n"
    "       TO_CHAR(V.DATA_EMISSAO, 'HH24:MI:SS') HORA_EMISSAO, V.EMIT_NOME, V.EMIT_CNPJ,\n"
    "       V.DEST_NOME, V.DEST_CPF_CNPJ,\n"
    "       CASE WHEN LENGTH(V.DEST_CPF_CNPJ) > 1 THEN SUBSTR(V.DEST_CPF_CNPJ, 1, LENGTH(V.DEST_CPF_CNPJ) - 1) || '-' ||\n"
    "            SUBSTR(V.DEST_CPF_CNPJ, -1) END DEST_CPF_CNPJ_FORMATADO,\n"
    "       V.DEST_LOGRADOURO, V.DEST_NUMERO, V.DEST_BAIRRO, V.DEST_CIDADE, V.DEST_UF,\n"
    "       V.DEST_CEP, V.TRANSP_NOME, V.TRANSP_CNPJ, V.INFORMACOES_COMPLEMENTARES,\n"
    "       TRIM(NVL(TE.ENDERECO, '') || ' ' || NVL(TE.NUMERO, '') || ' ' || NVL(TE.BAIRRO, '') || ' ' ||\n"
    "            NVL(TE.CIDADE, '') || ' ' || NVL(TE.UF, '')) TRANSP_ENDERECO,\n"
    "       TO_CHAR(NVL(V.VALOR_TOTAL, 0), 'FM999G999G990D00') VALOR_TOTAL_FORMATADO, V.VALOR_TOTAL,\n"
    "       VELTA.EXTENSO_ESPANHOL(NVL(V.VALOR_TOTAL, 0)) VALOR_TOTAL_EXTENSO,\n"
    "       VELTA.EXTENSO_INGLES(NVL(V.VALOR_TOTAL, 0)) VALOR_TOTAL_EXTENSO_INGLES,\n"
    "       TO_CHAR(NVL(V.VALOR_FRETE, 0), 'FM999G999G990D00') VALOR_FRETE_FORMATADO,\n"
    "       TO_CHAR(NVL(V.VALOR_SEGURO, 0), 'FM999G999G990D00') VALOR_SEGURO_FORMATADO,\n"
    "       CASE WHEN CO.TIPO = 0 THEN 'CONTADO' ELSE 'CREDITO' END CONDICAO_VENDA,\n"
    "       (SELECT MAX(PC.DIAS) FROM VELTA_VEN.PARCELA_CONDICAO PC WHERE PC.CODIGO_CONDICAO = P.CODIGO_CONDICAO)\n"
    "           PRAZO_MAXIMO,\n"
    "       TO_CHAR(NVL(IVA.IVA_5, 0), 'FM999G999G990D00') VALOR_IVA_5,\n"
    "       TO_CHAR(NVL(IVA.IVA_10, 0), 'FM999G999G990D00') VALOR_IVA_10,\n"
    "       TO_CHAR(NVL(IVA.IVA_5, 0) + NVL(IVA.IVA_10, 0), 'FM999G999G990D00') VALOR_IVA_TOTAL,\n"
    "       TO_CHAR(NVL(V.VALOR_TOTAL, 0) - NVL(P.VALOR_ADIANTAMENTO, 0), 'FM999G999G990D00') VALOR_LIQUIDO,\n"
    "       R.DATA_ROMANEIO DATA_SAIDA_ROMANEIO, EQ.MARCA MARCA_VEICULO, EQ.PLACA PLACA_VEICULO,\n"
    "       MF.NOME MOTORISTA_NOME, ME.CPF_CNPJ MOTORISTA_DOCUMENTO,\n"
    "       TRIM(NVL(ME.ENDERECO, '') || ' ' || NVL(ME.NUMERO, '') || ' ' || NVL(ME.BAIRRO, '') || ' ' ||\n"
    "            NVL(ME.CIDADE, '') || ' ' || NVL(ME.UF, '')) MOTORISTA_ENDERECO,\n"
    "       TRIM(NVL(V.EMIT_CIDADE, '') || ' - ' || NVL(V.EMIT_UF, '')) PONTO_PARTIDA,\n"
    "       TRIM(NVL(V.DEST_CIDADE, '') || ' - ' || NVL(V.DEST_UF, '')) PONTO_CHEGADA,\n"
    "       P.EXPORTACAO_REFERENCIA, P.EXPORTACAO_DESCRICAO, P.EXPORTACAO_NAVIO, P.EXPORTACAO_INCOTERMS,\n"
    "       P.EXPORTACAO_CONTAINER, P.EXPORTACAO_FATURA,\n"
    "       TO_CHAR(NVL(P.VALOR_ADIANTAMENTO, 0), 'FM999G999G990D00') VALOR_ADIANTAMENTO_FORMATADO,\n"
    "       S.OBSERVACOES_CORPO,\n"
    "       CASE WHEN NVL(V.TIPO_DOCUMENTO, 1) = 1 THEN 'Saída' ELSE 'Entrada' END TIPO,\n"
    "       CASE WHEN NVL(V.TIPO_DOCUMENTO, 1) = 1 THEN 'X' END MARCA_SAIDA,\n"
    "       CASE WHEN NVL(V.TIPO_DOCUMENTO, 1) = 0 THEN 'X' END MARCA_ENTRADA,\n"
    "       NF.SITUACAO, NF.SEQUENCIAL_PEDIDO, CP.ID_LAYOUT_NOTA_FISCAL, CP.DESCRICAO DESC_CATEGORIA,\n"
    "       'EMBARQUE No.: ' || NVL(TO_CHAR(P.SEQUENCIAL_ROMANEIO), '') || ' Pedido: ' ||\n"
    "           NVL(TO_CHAR(P.NUMERO_PEDIDO), TO_CHAR(NF.SEQUENCIAL_PEDIDO)) || ' NF: ' || V.NUMERO_DOCUMENTO RODAPE\n"
    "  FROM VELTA_NFE.VW_NFE2 V\n"
    "  JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL\n"
    "  LEFT JOIN VELTA_VEN.CATEGORIA_PEDIDO CP ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = NF.CATEGORIA\n"
    "  LEFT JOIN VELTA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NF.SEQUENCIAL_PEDIDO\n"
    "  LEFT JOIN VELTA_VEN.CONDICAO_PAGAMENTO CO ON CO.CODIGO_CONDICAO = P.CODIGO_CONDICAO\n"
    "  LEFT JOIN VELTA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO\n"
    "  LEFT JOIN VELTA_FRO.EQUIPAMENTO EQ ON EQ.CODIGO_EQUIPAMENTO = R.CODIGO_VEICULO\n"
    "  LEFT JOIN VELTA_RH.FUNCIONARIO MF ON MF.CODIGO_FUNCIONARIO = R.CODIGO_MOTORISTA\n"
    "  LEFT JOIN VELTA_VEN.ENTIDADE ME ON ME.ID_ENTIDADE = MF.ID_ENTIDADE\n"
    "  LEFT JOIN VELTA_VEN.TRANSPORTADORA TR ON TR.SEQUENCIAL_TRANSPORTADORA = NF.SEQUENCIAL_TRANSPORTADORA\n"
    "  LEFT JOIN VELTA_VEN.ENTIDADE TE ON TE.ID_ENTIDADE = TR.ID_ENTIDADE\n"
    "  LEFT JOIN VELTA_MAT.NOTA_SAIDA S ON S.SEQUENCIAL_NOTA_SAIDA = NF.SEQUENCIAL_NOTA\n"
    "  LEFT JOIN (SELECT I.ID_NOTA_FISCAL, SUM(CASE WHEN I.ALIQUOTA_ICMS = 5 THEN I.VALOR_ICMS END) IVA_5,\n"
    "                    SUM(CASE WHEN I.ALIQUOTA_ICMS = 10 THEN I.VALOR_ICMS END) IVA_10\n"
    "               FROM VELTA_NFE.ITEM_NOTA I GROUP BY I.ID_NOTA_FISCAL) IVA ON IVA.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL\n"
    " WHERE V.ID_NOTA_FISCAL = :ID_NOTA_FISCAL";

// The items: for unit 'KG' the weight is the quantity and the quantity the
// shipped item's, else the reverse; the tax base by rate (exempt, 5, 10)
// with the note's totals, and the description line of quantity,
// description and weight.
const char* const kSqlItemNota =
    "SELECT X.*,\n"
    "       SUM(X.QUANTIDADE) OVER () TOTAL_QUANTIDADE, SUM(X.PESO) OVER () TOTAL_PESO,\n"
    "       SUM(X.BASE_ISENTA) OVER () TOTAL_BASE_ISENTA, SUM(X.BASE_5) OVER () TOTAL_BASE_5,\n"
    "       SUM(X.BASE_10) OVER () TOTAL_BASE_10,\n"
    "       X.QUANTIDADE || ' UNID. ' || X.DESCRICAO || ' ' ||\n"
    "           REPLACE(TO_CHAR(NVL(X.PESO, 0), 'FM999999990D00'), '.', ',') || ' KG.' LINHA_DESCRICAO\n"
    "  FROM (SELECT I.ID_NOTA_FISCAL, I.NUMERO_ITEM, I.ID_ITEM_NOTA, I.CODIGO_PRODUTO, I.DESCRICAO, I.UNIDADE,\n"
    "               I.NCM, I.CFOP,\n"
    "               CASE WHEN I.UNIDADE = 'KG' THEN NVL(E.QUANTIDADE, I.QUANTIDADE) ELSE I.QUANTIDADE END QUANTIDADE,\n"
    "               CASE WHEN I.UNIDADE = 'KG' THEN I.QUANTIDADE ELSE NVL(E.PESO, 0) END PESO,\n"
    "               I.VALOR_UNITARIO, I.VALOR_TOTAL,\n"
    "               CASE WHEN NVL(I.ALIQUOTA_ICMS, 0) = 0 THEN NVL(I.BASE_ICMS, I.VALOR_TOTAL) END BASE_ISENTA,\n"
    "               CASE WHEN I.ALIQUOTA_ICMS = 5 THEN NVL(I.BASE_ICMS, I.VALOR_TOTAL) END BASE_5,\n"
    "               CASE WHEN I.ALIQUOTA_ICMS = 10 THEN NVL(I.BASE_ICMS, I.VALOR_TOTAL) END BASE_10,\n"
    "               LPAD(NVL(I.CST_ICMS, '0'), 3, '0') SITUACAO_TRIBUTARIA,\n"
    "               TO_CHAR(NVL(I.VALOR_TOTAL, 0), 'FM999G999G990D00') VALOR_TOTAL_FORMATADO\n"
    "          FROM VELTA_NFE.ITEM_NOTA I\n"
    "          JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL\n"
    "          LEFT JOIN (SELECT SP.SEQUENCIAL_NOTA_SAIDA, PR.CODIGO_PRODUTO, SUM(SP.QUANTIDADE) QUANTIDADE,\n"
    "                            SUM(SP.PESO) PESO\n"
    "                       FROM VELTA_VEN.ITEM_SAIDA_PRODUTO SP\n"
    "                       JOIN VELTA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = SP.SEQUENCIAL_PRODUTO\n"
    "                      GROUP BY SP.SEQUENCIAL_NOTA_SAIDA, PR.CODIGO_PRODUTO) E\n"
    "            ON E.SEQUENCIAL_NOTA_SAIDA = NF.SEQUENCIAL_NOTA AND E.CODIGO_PRODUTO = I.CODIGO_PRODUTO\n"
    "         WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL) X\n"
    " ORDER BY X.NUMERO_ITEM, X.ID_ITEM_NOTA";

// LAYOUT holds the text of the report template, and DESCRICAO becomes the title of the printed
// report.
const char* const kSqlLayout =
    "SELECT L.DESCRICAO, L.LAYOUT FROM VELTA_FIS.LAYOUT_NOTA_FISCAL L\n"
    " WHERE L.ID_LAYOUT_NOTA_FISCAL = :ID_LAYOUT_NOTA_FISCAL";

// The printer of the user's entity (the employee whose user name is the database user).
const char* const kSqlImpressoraPreferida =
    "SELECT P.IMPRESSORA FROM VELTA.USUARIO_PREFERENCIAS P\n"
    "  JOIN VELTA_RH.FUNCIONARIO F ON F.ID_ENTIDADE = P.ID_ENTIDADE\n"
    " WHERE UPPER(TRIM(F.USERNAME)) = UPPER(TRIM(USER))";

// The printer the user's preference names for the forms ("" when none).
std::string impressoraPreferida() {
    // The query finds the user through the session's USER, so it takes no parameter. Only the
    // first row is used, and a blank printer name counts as no preference.
    auto q = framework::ConsultaModulo(kSqlImpressoraPreferida, "Q_ImpressoraPreferida");
    q->open();
    return q->isEmpty() ? std::string() : campos::textoAparado(*q, "IMPRESSORA");
}

// The rows of a query as a template's source.
report::MemoryRowSource linhas(db::Query& q) {
    // Names and values are gathered by the same field index, so the position of a value in a row
    // tells which column it belongs to.
    std::vector<std::string> colunas;
    for (int i = 0; i < q.fieldCount(); ++i) colunas.push_back(q.field(i).fieldName());
    report::MemoryRowSource r(colunas);
    // Starts from the first row wherever the query stood, and leaves it at the end. The query must
    // already be open.
    for (q.first(); !q.eof(); q.next()) {
        std::vector<core::Variant> v;
        for (int i = 0; i < q.fieldCount(); ++i) v.push_back(q.field(i).value());
        r.addRow(std::move(v));
    }
    return r;
}

} // namespace

// Creates the three buttons of the print panel and the two data queries, then connects the clicks.
// It has to run before any printing, since Q_NotaFiscal, Q_ItemNota and imprimeFormulario get
// their values here.
void TF_eDoc::montaFormulario() {
    const struct {
        // A pointer to a member, so that the loop can store each created button in its own field
        // of the form.
        ui::Button* TF_eDoc::*membro;
        const char* nome;
        const char* caption;
        int x, largura;
    } botoes[] = {{&TF_eDoc::BtnCancelaIntegral, "BtnCancelaIntegral", "Integral", 322, 110},
                  {&TF_eDoc::btnComprovantePy, "btnComprovantePy", "Comprovante", 436, 96},
                  {&TF_eDoc::btnDocumentosPy, "btnDocumentosPy", "Documentos", 536, 90}};
    // The buttons share one row: each has top 12 and height 25, and a gap of 4 lies between them.
    // The first, for example, ends at 322 + 110 = 432 and the second starts at 436.
    for (const auto& b : botoes) {
        this->*b.membro = construcao::Cria<ui::Button>(this, Pnl_Impressao, b.nome, b.caption);
        (this->*b.membro)->setBounds(b.x, 12, b.largura, 25);
    }
    // consultas_ owns the query and Q_NotaFiscal only points to it. The pointer stays good when
    // the vector grows, but not if the element is removed.
    consultas_.push_back(framework::ConsultaModulo(kSqlNotaFiscal, "Q_NotaFiscal"));
    Q_NotaFiscal = consultas_.back().get();
    consultas_.push_back(framework::ConsultaModulo(kSqlItemNota, "Q_ItemNota"));
    Q_ItemNota = consultas_.back().get();
    construcao::AoClicar(btnImprimeNota, this, &TF_eDoc::btnImprimeNotaClick);
    construcao::AoClicar(BtnCancelaIntegral, this, &TF_eDoc::BtnCancelaIntegralClick);
    construcao::AoClicar(BtnCancelaFormulario, this, &TF_eDoc::BtnCancelaFormularioClick);
    construcao::AoClicar(btnDocumentosPy, this, &TF_eDoc::btnDocumentosClick);
    // The print action is held in a function object, so it can be replaced without touching the
    // loop in imprimirNotasFormulario, which calls it once for each note.
    imprimeFormulario = [](report::Report& r) {
        r.device = report::OutputDevice::Printer;
        r.print();
    };
}

// Works on the selection that selecionarNFe() returns, which is dereferenced at once and so must
// not be null.
void TF_eDoc::btnImprimeNotaClick(ui::Component*) { imprimirNotasFormulario(*selecionarNFe()); }
// The two cancel buttons share one path and differ only in this number, 0 here and 1 for
// BtnCancelaFormulario, which is passed on unchanged to cancelarSelecaoImpressa.
void TF_eDoc::BtnCancelaIntegralClick(ui::Component*) { cancelarImpressao(0); }
void TF_eDoc::BtnCancelaFormularioClick(ui::Component*) { cancelarImpressao(1); }

// Returns true without a message when the selection may be printed; otherwise it shows one warning
// and returns false. It walks the whole dataset and leaves it at the end, so the caller must go
// back to the first row.
bool TF_eDoc::validarSelecaoImpressao(db::DataSet& s) {
    const char* aviso = nullptr;
    int n = 0;
    bool foraDeDigitacao = false;
    for (s.first(); !s.eof(); s.next()) {
        ++n;
        // One note outside situation 'D' is enough to refuse the whole selection; no note is
        // skipped or printed in part.
        if (campos::textoAparado(s, "SITUACAO") != "D") foraDeDigitacao = true;
    }
    // The first rule that fails gives the message. With 51 notes of which one is not in 'D', the
    // user sees only the limit of 50; exactly 50 notes pass.
    if (n == 0)
        aviso = "Atenção! Selecione uma nota para prosseguir! ";
    else if (n > 50)
        aviso = "Atenção! Envio não permitido, selecione no máximo 50 Notas";
    else if (foraDeDigitacao)
        aviso = "Atenção! Somente é permitido imprimir Notas em Digitação!";
    if (!aviso) return true;
    ui::messageDlg(aviso, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
    return false;
}

void TF_eDoc::AtribuiPropriedadesImpressora() {
    // The pre-printed invoices' form (papelFormulario: "Custom", 18 by 18 cm)
    // set for the print jobs that follow, on the installed printers or the
    // one the user's preference names; each job's page takes the form's size.
    // No form is added to the print system's shared forms.
    std::vector<std::string> impressoras = report::printerNames();
    // The preferred printer is added even when printerNames() does not list it, and it may appear
    // twice when it does.
    if (const std::string p = impressoraPreferida(); !p.empty()) impressoras.push_back(p);
    // The measures are passed in whole centimetres, so a fraction in papelFormulario would be cut
    // off: 18.5 would become 18.
    LayoutNotaFiscal::SetCustomForm(papelFormulario.nome, static_cast<int>(papelFormulario.larguraCm),
                                    static_cast<int>(papelFormulario.alturaCm), impressoras);
}

// Lets go of the previous note's report. imprimirNotasFormulario calls it before closing the
// queries, because the report's data callback reads from them.
void TF_eDoc::CriaNovoReport() { CurrentReport.reset(); }

// Closes the items before the note they belong to.
void TF_eDoc::liberarDadosNotaFormulario() {
    Q_ItemNota->close();
    Q_NotaFiscal->close();
}

// Both queries are closed before the new id is set, so the method also works while they are open
// on another note. An id that is not found raises nothing here; Q_NotaFiscal is just empty, and
// the caller checks for that.
void TF_eDoc::prepararDadosNotaFormulario(double id_nota_fiscal) {
    Q_NotaFiscal->close();
    Q_NotaFiscal->paramByName("ID_NOTA_FISCAL").setValue(core::Variant(id_nota_fiscal));
    Q_NotaFiscal->open();
    Q_ItemNota->close();
    Q_ItemNota->paramByName("ID_NOTA_FISCAL").setValue(core::Variant(id_nota_fiscal));
    Q_ItemNota->open();
}

// Moves the note to situation 'A' in a transaction of its own, so each printed note is saved at
// once and does not wait for the rest of the selection. 'A' is also the situation that
// cancelarNotaImpressa asks for, while validarSelecaoImpressao accepts only 'D', so a marked note
// is not printed a second time from here.
void TF_eDoc::marcarNotaImpressa(double id_nota_fiscal) {
    try {
        db::Transaction t(db::Database::byName(framework::kConexaoModulo), db::Transaction::Mode::Take);
        auto q = framework::ConsultaModulo(
            "UPDATE VELTA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :ID_NOTA", "Q_MarcaImpressa");
        q->paramByName("ID_NOTA").setValue(core::Variant(id_nota_fiscal));
        q->execSQL();
        t.commit();
    } catch (const std::exception& e) {
        // Raised again with a heading, so the red line in the log shows that the update failed and
        // not the printing. By then the note has already gone to the printer.
        throw core::Exception(std::string("Problemas ao setar a situação da Nota para Impressa! \r") + e.what());
    }
}

// Prints the selected notes one after another: load the data, find the layout of the note's
// category, build the report, print it, mark the note. The first failure ends the run; notes
// handled before it stay printed and marked, and the later ones stay as they were.
void TF_eDoc::imprimirNotasFormulario(db::DataSet& notas) {
    // Restores the selection on the grid through its destructor, so it happens after a normal end,
    // an abort and an error alike. A destructor may not let an exception out, so reselecionarNFe
    // must handle its own.
    struct Reseleciona {
        TF_eDoc& t;
        db::DataSet& s;
        ~Reseleciona() { t.reselecionarNFe(&s); }
    };
    try {
        // Checked before the printers are touched, so a refused selection changes nothing.
        if (!validarSelecaoImpressao(notas)) return;
        AtribuiPropriedadesImpressora();
        // The check above left the dataset at its end; without this the number below would not be
        // read from the first note.
        notas.first();
        // An optional question that receives the number of the first note only. When no function
        // is set the printing goes on, and a refusal leaves without a message.
        if (confirmarNumeroNota && !confirmarNumeroNota(campos::textoAparado(notas, "NUMERO_DOCUMENTO"))) return;
        // Created only after the check and the question, so leaving at one of those does not
        // reselect the notes.
        Reseleciona reseleciona{*this, notas};
        const std::string impressora = impressoraPreferida();
        // The ids are copied out first, so the loop below does not depend on the dataset's
        // position while notes are printed and change situation.
        std::vector<double> ids;
        for (notas.first(); !notas.eof(); notas.next()) ids.push_back(campos::numero(notas, "ID_NOTA_FISCAL"));
        // The order of the first three calls matters: the old report goes first, then the queries
        // it read from are closed, and then they are opened for this note.
        for (double id : ids) {
            CriaNovoReport();
            liberarDadosNotaFormulario();
            prepararDadosNotaFormulario(id);
            // Comes through an outer join, so it is blank in the message below when the note has
            // no category.
            const std::string categoria = campos::textoAparado(*Q_NotaFiscal, "DESC_CATEGORIA");
            // Shows the message and throws, so it does not return and the lines after a call can
            // rely on a layout being there. core::Abort is caught silently at the end, so the user
            // gets the box but no extra line in the log.
            const auto semLayout = [&] {
                ui::messageDlg("Layout não cadastrado na Categoria " + categoria + "! Por favor, verifique!",
                               ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
                throw core::Abort();
            };
            const double idLayout = campos::numero(*Q_NotaFiscal, "ID_LAYOUT_NOTA_FISCAL");
            // Covers a note that was not found as well as a category without a layout; a usable
            // layout id is greater than 0.
            if (Q_NotaFiscal->isEmpty() || idLayout <= 0) semLayout();
            auto layout = framework::ConsultaModulo(kSqlLayout, "ppQ_Reports");
            layout->paramByName("ID_LAYOUT_NOTA_FISCAL").setValue(core::Variant(idLayout));
            layout->open();
            // The category may name a layout id that has no row in the layout table.
            if (layout->isEmpty()) semLayout();
            try {
                const std::string modelo = campos::texto(*layout, "LAYOUT");
                // Declares the two data sources a template can use: RBpp_NotaFiscal at the top,
                // and RBpp_ItemNota as its detail. These names are the contract with the stored
                // templates, so renaming one here would break the layouts that refer to it.
                CurrentReport = std::shared_ptr<report::TemplateReport>(report::loadReportTemplate(
                    modelo, {{"RBpp_NotaFiscal", ""}, {"RBpp_ItemNota", "RBpp_NotaFiscal"}},
                    [this](const std::string& fonte, const std::map<std::string, core::Variant>&) {
                        // Any name other than RBpp_ItemNota gets the note's row. The callback
                        // captures the form and reads the queries as they are when it is called,
                        // so they must stay open on this note until the report is done.
                        return linhas(fonte == "RBpp_ItemNota" ? *Q_ItemNota : *Q_NotaFiscal);
                    }));
            } catch (const core::Exception&) {
                // A template that cannot be read gets the same message as a missing one, and the
                // reason for its rejection is not shown.
                semLayout();
            }
            // A reference into CurrentReport, valid only until the next note's report replaces it.
            report::Report& r = CurrentReport->report;
            r.title = campos::textoAparado(*layout, "DESCRICAO");
            // This and the next lines override whatever the template itself sets for orientation,
            // printer and output device.
            r.page.orientation = report::Orientation::Portrait;
            // Empty when the user has no preferred printer.
            r.printerName = impressora;
            r.device = report::OutputDevice::Printer;
            // Runs after the template is loaded, so the form's page size wins over the size stored
            // in the template.
            LayoutNotaFiscal::aplicaFormulario(r);
            imprimeFormulario(r);
            // Reached only when the print call came back without an exception, so a note that
            // failed to print keeps situation 'D' and can be selected again.
            marcarNotaImpressa(id);
        }
    } catch (const core::Abort&) {
    } catch (const std::exception& e) {
        // Other errors end here as a red line in the log and are not passed on to the button's
        // click.
        exibirLog(e.what(), ui::clRed);
    }
}

// Asks for confirmation and hands the work to cancelarSelecaoImpressa, with the print buttons
// disabled while it runs. The value of imprime is not examined here.
void TF_eDoc::cancelarImpressao(int imprime) {
    try {
        // An optional check. When it refuses, the method leaves before the question, so it has to
        // enable the buttons itself.
        if (verificarSelecaoCancelamento && !verificarSelecaoCancelamento()) {
            habilitaControlesImpressao(true, false);
            return;
        }
        if (ui::messageDlg("Deseja realmente Cancelar esta(s) Nota(s)?", ui::MsgDlgType::Confirmation,
                           ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No) == ui::mrYes) {
            // Keeps a second click from starting another cancellation while this one is running.
            habilitaControlesImpressao(false, false);
            if (cancelarSelecaoImpressa) cancelarSelecaoImpressa(imprime);
            // The confirmed cancellation shows its group on the NF-e page.
            if (vDadosCancelamento.cancelamento_nota && TabSheetNFe->tabVisible()) {
                // Reached only when the cancellation data is marked as confirmed and the NF-e page
                // is visible. Otherwise the group stays as it was.
                GroupCancelamento->setHeight(50);
                GroupCancelamento->setVisible(true);
            }
        }
    } catch (const std::exception& e) {
        // The selection is restored before the error is written, since the failed cancellation may
        // have stopped halfway through it.
        reselecionarNFe(Q_NFeSelecionada);
        // An empty red line sets the error apart from the earlier messages in the log.
        exibirLog("", ui::clRed);
        exibirLog(e.what(), ui::clRed);
    }
    // Reached after a yes, a no and a caught error, so the buttons do not stay disabled.
    habilitaControlesImpressao(true, false);
}

// Cancels one printed note through the given function, inside a transaction. The caller supplies
// the query, which must take ID_NOTA_FISCAL and return SITUACAO and DATA_CANCELAMENTO_NFE.
void TF_eDoc::cancelarNotaImpressa(int id_nota_fiscal, db::Query& cancelamento,
                                   const std::function<void(int, const core::Variant&)>& cancelarBanco) {
    // Closed first, because the same query is reused for one note after another.
    cancelamento.close();
    cancelamento.paramByName("ID_NOTA_FISCAL").setValue(core::Variant(id_nota_fiscal));
    cancelamento.open();
    // Only a note that marcarNotaImpressa has put in 'A' goes on. Any other one gets a warning and
    // a plain return, so the caller sees no exception and can continue with the next note.
    if (campos::textoAparado(cancelamento, "SITUACAO") != "A") {
        ui::messageDlg("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação \"Impressa\"!",
                       ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        return;
    }
    // Without confirmed cancellation data, or without a function to do the work, the note is left
    // untouched and no message appears.
    if (!vDadosCancelamento.cancelamento_nota || !cancelarBanco) return;
    // Opened only after the checks, so the warning box above does not wait inside a transaction.
    db::Transaction t(db::Database::byName(framework::kConexaoModulo), db::Transaction::Mode::Take);
    try {
        // The cancellation date comes from the query opened above, which is why that query must
        // stay open up to this point.
        cancelarBanco(id_nota_fiscal, cancelamento.fieldByName("DATA_CANCELAMENTO_NFE").value());
        t.commit();
    } catch (const std::exception& e) {
        // Keeps the original text, so the caller receives the cause itself and not the general
        // message of the box.
        const std::string mensagem = e.what();
        // Undone before the box, so no lock is held while it waits.
        t.rollback();
        const core::Variant pais = Funcoes::LeConfiguracao("CODIGO_PAIS_EMPRESA");
        // The box appears when the country setting is missing or differs from 5860. With 5860 it
        // is left out, and the error reaches the user only through the exception below.
        if (pais.isNull() || pais.toDouble() != 5860)
            ui::messageDlg("Ocorreu um erro durante o cancelamento da Nota.\n"
                           "Verifique a mensagem destacada em vermelho no campo \"Progresso\" !",
                           ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        // Thrown in both cases, so the caller learns of the failure whether or not the box was
        // shown.
        throw core::Exception(mensagem);
    }
}

// Sets the print panel's buttons together. The second flag acts after the first and can only
// enable: with (false, true) the two cancel buttons are off, while Documentos and Comprovante are
// on.
void TF_eDoc::habilitaControlesImpressao(bool habilitar, bool habilitarCasoException) {
    for (ui::Button* b : {BtnCancelaIntegral, btnDocumentosPy, btnComprovantePy}) b->setEnabled(habilitar);
    // This button also depends on the active page, so enabling the others does not enable it
    // outside TabSheetRomaneio. The page is read at the time of the call, so a later page change
    // has no effect until the method runs again.
    BtnCancelaFormulario->setEnabled(habilitar && PageControl1->activePage() == TabSheetRomaneio);
    if (habilitarCasoException) {
        btnDocumentosPy->setEnabled(true);
        btnComprovantePy->setEnabled(true);
    }
}
