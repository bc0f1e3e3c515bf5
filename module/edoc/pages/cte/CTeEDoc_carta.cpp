// The trip documents of the selected CT-e: the freight letter (three copies a
// page, with its print records and reprint control) with the incoming
// invoices it gives rise to, and the fuelling order of the CT-e's trips.
#include "edoc/pages/cte/CTeEDoc.h"
#include "edoc/pages/cte/CTeEDoc_carta.h"

#include <iterator>

#include "framework/Construcao.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf.h"
#include "db/updatesql.h"
#include "framework/ConsultaModulo.h"
#include "report/dataset_source.h"
#include "report/model.h"
#include "edoc/U_eDoc_relatorio.h"
#include "routines/Funcoes.h"
#include "ui/dialogs.h"
#include "ui/stdctrls.h"
#include "edoc/U_eDoc_pagina.h"
#include "edoc/pages/KitSaida.h"

using namespace Funcoes;
using EDoc::CTeEDoc;

using campos::textoLinha;

namespace {

// Up to four vehicles of the CT-e, in their order: VEICULOn_PLACA, _MARCA (the
// first 30 characters of the fleet equipment of that plate), _CIDADE, _UF.
constexpr int kVeiculosCartaFrete = 4;
// Builds a piece of the select list, not a whole statement: each line ends in a comma, so another
// column must follow it. The aliases VE1 to VE4 exist only if juncoesVeiculosCartaFrete is added
// to the same statement, and both loops run on the same constant. For n = 2 it yields VE2.PLACA as
// VEICULO2_PLACA. MIN keeps the equipment lookup to one value when several entries share a plate,
// and gives null when none has it.
std::string veiculosCartaFrete() {
    std::string s;
    for (int n = 1; n <= kVeiculosCartaFrete; ++n) {
        const std::string v = "VE" + std::to_string(n), p = "VEICULO" + std::to_string(n) + "_";
        s += "       " + v + ".PLACA " + p + "PLACA, (SELECT SUBSTR(MIN(EQ.DESCRICAO), 1, 30) FROM VELTA_FRO.EQUIPAMENTO EQ"
             " WHERE EQ.PLACA = " + v + ".PLACA) " + p + "MARCA,\n"
             "       " + v + ".CIDADE_PLACA " + p + "CIDADE, " + v + ".UF " + p + "UF,\n";
    }
    return s;
}
// Joins the vehicle table once per slot, so that a CT-e's vehicles come side by side in one row.
// The left joins keep the letter of a CT-e with fewer than four vehicles, with nulls in the free
// slots; a fifth vehicle matches no slot and is left out.
std::string juncoesVeiculosCartaFrete() {
    std::string s;
    for (int n = 1; n <= kVeiculosCartaFrete; ++n) {
        const std::string v = "VE" + std::to_string(n);
        // The rank is the number of vehicles of the same CT-e with a smaller ID_CTE_VEICULO. With
        // ids 10, 14 and 20, id 10 has none before it and goes to VE1, 14 has one and goes to VE2,
        // 20 has two and goes to VE3, and VE4 stays null.
        s += "  LEFT JOIN VELTA_FIS.CTE_VEICULO " + v + " ON " + v + ".ID_CTE = C.ID_CTE AND (SELECT COUNT(*)\n"
             "       FROM VELTA_FIS.CTE_VEICULO VX WHERE VX.ID_CTE = C.ID_CTE AND VX.ID_CTE_VEICULO < " + v +
             ".ID_CTE_VEICULO) = " + std::to_string(n - 1) + "\n";
    }
    return s;
}

// One freight letter per CT-e of key 1 and of `chave`, per driver and per
// cargo line, unless the subcontracted carrier is the company's own fleet.
std::string sqlCartaFrete(int chave) {
    // Both key lists must be filled before the query is opened, since an empty one gives no rows.
    // Series 1 with document 4567 becomes 14567, then 0000000014567; a series that is not numeric
    // makes TO_NUMBER fail. The balance takes INSS, SEST/SENAT, advance, toll, IRRF and insurance
    // off the total: 5000 - 100 - 50 - 2000 - 300 - 0 - 150 = 2400. The NVLs keep one null from
    // blanking it. Without a trip link on the CT-e, its lowest ID_CTE_VIAGEM_PEDIDO is taken. A
    // trip with no subcontracted carrier passes the own-fleet test.
    return "SELECT F.ID_CTE_CARTA_FRETE SEQUENCIAL_CARTA_FRETE, C.ID_CTE, C.SERIE, C.NUMERO_DOCUMENTO, "
           "C.CHAVE_ACESSO,\n"
           "       LPAD(TO_CHAR(TO_NUMBER(NVL(C.SERIE, '0') || TO_CHAR(C.NUMERO_DOCUMENTO))), 13, '0') "
           "NUMERO_CARTA_FRETE,\n"
           "       C.DATA_EMISSAO, V.ID_CTE_VIAGEM, VP.REGISTRO_CIOT,\n"
           "       NVL(F.TOTAL_SUBCONTRATACAO, 0) TOTAL_SUBCONTRATACAO, NVL(VP.VALOR_SEGURO, 0) VALOR_SEGURO,\n"
           "       NVL(VP.VALOR_PEDAGIO, 0) VALOR_PEDAGIO, NVL(VP.VALOR_INSS, 0) VALOR_INSS,\n"
           "       NVL(VP.VALOR_SISTSENAT, 0) VALOR_SISTSENAT, NVL(VP.VALOR_IRRF, 0) VALOR_IRRF,\n"
           "       F.VALOR_SUBCONTRATACAO VALOR_COMBINADO, F.QUANTIDADE_ENTREGUE, F.PERCENTUAL_TOLERANCIA,\n"
           "       F.TIPO_TOLERANCIA, NVL(F.OUTROS_DESCONTOS, 0) OUTROS_DESCONTOS,\n"
           "       NVL(C.VALOR_TOTAL_SERVICO, 0) VALOR_PRESTACAO_SERVICO_TOTAL,\n"
           "       NVL(F.TOTAL_SUBCONTRATACAO, 0) - NVL(VP.VALOR_INSS, 0) - NVL(VP.VALOR_SISTSENAT, 0)\n"
           "         - NVL(F.SUBCONTRATADO_ADIANTAMENTO, 0) - NVL(VP.VALOR_PEDAGIO, 0) - NVL(VP.VALOR_IRRF, 0)\n"
           "         - NVL(VP.VALOR_SEGURO, 0) SALDO_RECEBER,\n"
           "       EM.RAZAO_SOCIAL EMITENTE_NOME, EM.NOME_FANTASIA EMITENTE_FANTASIA, EM.CGC EMITENTE_CNPJ,\n"
           "       EM.INSCRICAO_ESTADUAL EMITENTE_IE, EM.ENDERECO || ' - ' || EM.NUMERO EMITENTE_LOGRADOURO_COMPLETO,\n"
           "       EM.CEP || ' - ' || EM.CIDADE || ' - ' || EM.NUMERO EMITENTE_CEP_COMPLETO, EM.CIDADE EMITENTE_CIDADE,\n"
           "       EM.UF EMITENTE_UF,\n"
           "       TOM.NOME TOMADOR_NOME, TOM.CPF_CNPJ TOMADOR_CNPJ,\n"
           "       MOT.NOME MOTORISTA_NOME, MOT.CPF MOTORISTA_CPF, MOT.RG MOTORISTA_RG, MOT.CNH MOTORISTA_CNH,\n"
           "       MOT.VALIDADE_CNH MOTORISTA_VALIDADE_CNH,\n" +
           veiculosCartaFrete() +
           "       SUB.NOME SUBCONTRATADO_NOME, SUB.CPF_CNPJ SUBCONTRATADO_CPF_CNPJ, SUB.CIDADE SUBCONTRATADO_CIDADE,\n"
           "       SUB.UF SUBCONTRATADO_UF, NVL(F.SUBCONTRATADO_ADIANTAMENTO, 0) SUBCONTRATADO_ADIANTAMENTO,\n"
           "       C.PRODUTO_PREDOMINANTE, C.VALOR_CARGA VALOR_TOTAL_CARGA,\n"
           "       (SELECT FU.NOME FROM VELTA_RH.FUNCIONARIO FU WHERE FU.USERNAME = TRIM(USER)) FUNCINARIO\n"
           "  FROM VELTA_FIS.CTE C\n"
           "  JOIN VELTA_FIS.CTE_CARTA_FRETE F ON F.ID_CTE = C.ID_CTE\n"
           "  JOIN VELTA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
           "  LEFT JOIN VELTA_FIS.CTE_VIAGEM_PEDIDO VP ON VP.ID_CTE_VIAGEM_PEDIDO = NVL(C.ID_CTE_VIAGEM_PEDIDO,\n"
           "       (SELECT MIN(X.ID_CTE_VIAGEM_PEDIDO) FROM VELTA_FIS.CTE_VIAGEM_PEDIDO X WHERE X.ID_CTE = C.ID_CTE))\n"
           "  LEFT JOIN VELTA_FIS.CTE_VIAGEM V ON V.ID_CTE_VIAGEM = VP.ID_CTE_VIAGEM\n"
           "  LEFT JOIN VELTA_VEN.ENTIDADE SUB ON SUB.ID_ENTIDADE = V.SUBCONTRATADO_ID_ENTIDADE\n"
           "  LEFT JOIN VELTA_VEN.ENTIDADE TOM ON TOM.ID_ENTIDADE = CASE NVL(C.TOMADOR_PAPEL, 0)\n"
           "       WHEN 0 THEN C.ID_REMETENTE WHEN 1 THEN C.ID_EXPEDIDOR WHEN 2 THEN C.ID_RECEBEDOR\n"
           "       WHEN 3 THEN C.ID_DESTINATARIO ELSE C.ID_TOMADOR END\n"
           "  LEFT JOIN VELTA_FIS.CTE_MOTORISTA MOT ON MOT.ID_CTE = C.ID_CTE\n" +
           juncoesVeiculosCartaFrete() +
           " WHERE C.ID_CTE IN (SELECT I.NUMERO FROM VELTA.CLAUSULA_IN I WHERE I.CHAVE = 1)\n"
           "   AND C.ID_CTE IN (SELECT I.NUMERO FROM VELTA.CLAUSULA_IN I WHERE I.CHAVE = " +
           std::to_string(chave) +
           ")\n"
           "   AND NOT EXISTS (SELECT 1 FROM VELTA_VEN.ENTIDADE P WHERE P.ID_ENTIDADE = V.SUBCONTRATADO_ID_ENTIDADE\n"
           "                      AND P.CPF_CNPJ = EM.CGC)\n"
           " ORDER BY C.NUMERO_DOCUMENTO, MOT.ID_CTE_MOTORISTA";
}

// The open fuelling orders of the trips of the CT-e of key 5, with the print lines.
const char* const kSqlAbastecimento =
    "SELECT DISTINCT A.ID_CTE_VIAGEM_ABASTECIMENTO, A.CODIGO_ORDEM_ABASTECIMENTO, EM.RAZAO_SOCIAL EMITENTE_NOME,\n"
    "       'CNPJ: ' || VELTA.FORMATA_CNPJ(EM.CGC) || ' ' || 'Insc. Estadual: ' ||\n"
    "       VELTA.FORMATA_RG_INSCRICAO(EM.INSCRICAO_ESTADUAL) P_CNPJ_INSCRICAO_EMITENTE,\n"
    "       EM.ENDERECO || CASE WHEN EM.NUMERO IS NOT NULL THEN ', ' || EM.NUMERO END || ', ' || EM.BAIRRO || ', ' ||\n"
    "       EM.CIDADE || ' - ' || EM.UF || '.' P_ENDERECO_EMITENTE,\n"
    "       'Fone: ' || EM.TELEFONE P_FONE_EMITENTE,\n"
    "       A.POSTO NOME_FORNECEDOR, A.CIDADE_POSTO || ' - ' || A.UF_POSTO CIDADE_UF_FORNECEDOR, A.PLACA,\n"
    "       A.COMBUSTIVEL,\n"
    "       'Motorista: ' || (SELECT M.NOME FROM VELTA_FIS.CTE_MOTORISTA M WHERE M.ID_CTE_MOTORISTA =\n"
    "           (SELECT MIN(M2.ID_CTE_MOTORISTA) FROM VELTA_FIS.CTE_MOTORISTA M2 WHERE M2.ID_CTE = VP.ID_CTE))\n"
    "       DESC_NOME_MOTORISTA,\n"
    "       'CPF: ' || VELTA.FORMATA_CPF((SELECT M.CPF FROM VELTA_FIS.CTE_MOTORISTA M WHERE M.ID_CTE_MOTORISTA =\n"
    "           (SELECT MIN(M2.ID_CTE_MOTORISTA) FROM VELTA_FIS.CTE_MOTORISTA M2 WHERE M2.ID_CTE = VP.ID_CTE)))\n"
    "       DESC_CPF_MOTORISTA,\n"
    "       CASE WHEN NVL(A.COMPLETAR_TANQUE, 0) = 1 THEN 'COMPLETAR O TANQUE'\n"
    "            ELSE TO_CHAR(NVL(A.LITROS, 0)) || ' LITROS' END QUANTIDADE,\n"
    "       A.GERENTE NOME_GERENTE,\n"
    "       MOD((SELECT COUNT(*) FROM VELTA_FIS.CTE_VIAGEM_ABASTECIMENTO A2\n"
    "             WHERE A2.ID_CTE_VIAGEM = A.ID_CTE_VIAGEM\n"
    "               AND A2.CODIGO_ORDEM_ABASTECIMENTO <= A.CODIGO_ORDEM_ABASTECIMENTO), 2) PAG_PAR_IMPAR,\n"
    "       TRUNC(SYSDATE) DATA\n"
    "  FROM VELTA_FIS.CTE_VIAGEM_ABASTECIMENTO A\n"
    "  JOIN VELTA_FIS.CTE_VIAGEM V ON V.ID_CTE_VIAGEM = A.ID_CTE_VIAGEM\n"
    "  JOIN VELTA_FIS.CTE_VIAGEM_PEDIDO VP ON VP.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM\n"
    "  JOIN VELTA_FIS.CTE C ON C.ID_CTE = VP.ID_CTE\n"
    "  LEFT JOIN VELTA_FIS.CATEGORIA_CTE CAT ON CAT.ID_CATEGORIA_CTE = C.ID_CATEGORIA_CTE\n"
    "  JOIN VELTA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = V.CODIGO_EMPRESA\n"
    " WHERE C.ID_CTE IN (SELECT I.NUMERO FROM VELTA.CLAUSULA_IN I WHERE I.CHAVE = 5)\n"
    "   AND NVL(CAT.DOCUMENTO_MANUAL, 0) = 0\n"
    "   AND A.DATA_CANCELAMENTO IS NULL AND A.USUARIO_CANCELAMENTO IS NULL AND A.SEQUENCIAL_NOTA_ENTRADA IS NULL\n"
    " ORDER BY A.CODIGO_ORDEM_ABASTECIMENTO";

using EDocRelatorio::mm;

// The letter's captions and fields: 4 mm high, in 7 points.
report::Label& rotuloCF(report::Band& b, const std::string& nome, const std::string& texto, double x, double y,
                        double w, double h = 4, double tamanho = 7, bool negrito = false) {
    return EDocRelatorio::rotulo(b, nome, texto, x, y, w, h, tamanho, negrito);
}

// The field gets no name, so it can't be looked up on the band later; what a print handler must
// change has to be a named label. The freight letter passes a null source because
// imprimirRelatorioCartaFrete settles which of its two queries is printed.
report::DBText& campoCF(report::Band& b, report::RowSource* fonte, const std::string& field, double x, double y,
                        double w, const std::string& formato = {}) {
    return EDocRelatorio::campo(b, "", fonte, field, x, y, w, 4, 7, formato);
}

} // namespace

// Asks about all the letters at once: `cartas` is the number list already joined into text. The
// buttons only set the modal result, and the caller reads chkRascunho after showModal returns, so
// the form must not be freed before that.
TF_ReimpressaoCartaFrete::TF_ReimpressaoCartaFrete(ui::Component* dono, const std::string& cartas) : ui::Form(dono) {
    setName("F_ReimpressaoCartaFrete");
    setCaption("Reimpressão de Carta frete");
    setPosition(ui::Position::ScreenCenter);
    setClientWidth(360);
    setClientHeight(150);
    lblMensagem = construcao::Cria<ui::Label>(this, this, "lblMensagem",
                                              "Carta Frete  Nº [" + cartas + "] já impressa.\nDeseja reimprimir?");
    lblMensagem->setBounds(8, 12, 344, 60);
    lblMensagem->setWordWrap(true);
    chkRascunho = construcao::Cria<ui::CheckBox>(this, this, "chkRascunho", "Modo Rascunho.");
    chkRascunho->setBounds(8, 76, 300, 17);
    // Draft is the default, so a plain "Sim" prints copies marked "Sem Valor" and writes no print
    // record. The user has to untick the box to get a valid copy, which is recorded.
    chkRascunho->setChecked(true);
    btnSim = construcao::Cria<ui::Button>(this, this, "btnSim", "Sim");
    btnSim->setBounds(196, 112, 75, 25);
    btnSim->setModalResult(ui::mrYes);
    btnNao = construcao::Cria<ui::Button>(this, this, "btnNao", "Não");
    btnNao->setBounds(277, 112, 75, 25);
    btnNao->setModalResult(ui::mrNo);
}

// Must run before the other freight letter and fuelling methods, which use these queries and
// reports without checking that they exist. The order inside matters too: the sources wrap the
// queries, and the reports and their handlers use the sources.
void CTeEDoc::montaCartaFrete() {
    // The two letter queries share one statement and differ only in the list they read: key 6
    // holds the CT-e not yet printed, key 5 those already printed. The fuelling query reads key 5
    // as well, so imprimeCartaFrete and previewAbastecimentoViagem each clear that list before
    // filling it.
    Q_CartaFrete = consulta("Q_CartaFrete", sqlCartaFrete(6));
    Q_CartaFreteImpressa = consulta("Q_CartaFreteImpressa", sqlCartaFrete(5));
    Q_CTE_Viagem_Abastecimento = consulta("Q_CTE_Viagem_Abastecimento", kSqlAbastecimento);
    qryImpressaocartaFrete = consulta("qryImpressaocartaFrete",
                                      "SELECT ID_CTE_CARTA_FRETE_EMISSAO, ID_CTE_CARTA_FRETE, USUARIO, DATA\n"
                                      "  FROM VELTA_FIS.CTE_CARTA_FRETE_EMISSAO\n"
                                      " WHERE ID_CTE_CARTA_FRETE = :SEQUENCIAL_CARTA_FRETE");
    // With cached updates a posted row stays in memory until applyUpdates, which the afterPost
    // handler calls. Only an insert statement is given, as this code only ever appends print
    // records.
    qryImpressaocartaFrete->setCachedUpdates(true);
    updImpressaoCartaFrete_ = std::make_shared<db::UpdateSql>("updImpressaoCartaFrete");
    updImpressaoCartaFrete_->insertSql().setText(
        "INSERT INTO VELTA_FIS.CTE_CARTA_FRETE_EMISSAO (ID_CTE_CARTA_FRETE_EMISSAO, ID_CTE_CARTA_FRETE, USUARIO, DATA)\n"
        "VALUES (:ID_CTE_CARTA_FRETE_EMISSAO, :ID_CTE_CARTA_FRETE, :USUARIO, :DATA)");
    updImpressaoCartaFrete_->setDataSet(qryImpressaocartaFrete);
    qryImpressaocartaFrete->afterInsert = [this](db::DataSet& d) { qryImpressaocartaFreteAfterInsert(d); };
    qryImpressaocartaFrete->afterPost = [this](db::DataSet& d) { qryImpressaocartaFreteAfterPost(d); };

    fonteCartaFrete_ = std::make_shared<report::DataSetSource>(*Q_CartaFrete);
    fonteCartaFreteImpressa_ = std::make_shared<report::DataSetSource>(*Q_CartaFreteImpressa);
    fonteAbastecimento_ = std::make_shared<report::DataSetSource>(*Q_CTE_Viagem_Abastecimento);

    // The freight letter: three copies of the form on each detail band.
    ppCartaFrete = std::make_shared<report::Report>();
    ppCartaFrete->title = "Carta Frete";
    ppCartaFrete->page.leftMargin = ppCartaFrete->page.rightMargin = 6;
    ppCartaFrete->page.topMargin = ppCartaFrete->page.bottomMargin = 6;
    ppCartaFrete->printIfEmpty = false;
    report::Band& det = ppCartaFrete->detail();
    // The band takes nearly the whole page and forces a new one, so each row of the query gets its
    // own page with the three copies.
    det.height = ppCartaFrete->page.contentHeightUnits() - 2;
    det.forceNewPage = true;
    const char* vias[] = {"POSTO", "MOTORISTA", "RECIBO"};
    for (int v = 0; v < 3; ++v) {
        // Copies start at 0, 94 and 188 mm. The lowest line of a copy sits at y + 86 and is 4 mm
        // high, so it ends at 90 and leaves 4 mm before the next copy. A new line below it would
        // run into that gap.
        const double y = v * 94.0;
        // This suffix, 1 to 3, ends the name of every named item of a copy.
        // ppCartaFreteBeforePrint and exibirEmitenteCartaFrete find the items by these names and
        // pass over those they don't find, so a renamed label would stop being filled without any
        // error.
        const std::string s = std::to_string(v + 1);
        auto& logo = det.add<report::Image>("ppImageLogo" + s);
        logo.left = 0;
        logo.top = mm(y);
        logo.width = mm(22);
        logo.height = mm(14);
        logo.fit = report::ImageFit::KeepAspect;
        rotuloCF(det, "pplblcontrato" + s, "CARTA FRETE", 25, y, 90, 6, 11, true);
        rotuloCF(det, "ppLabelVia" + s, vias[v], 116, y, 34, 4, 6, true);
        auto& barra = det.add<report::Barcode>("ppBarCode" + s);
        barra.symbology = report::BarcodeType::Code128;
        barra.field = "NUMERO_CARTA_FRETE";
        barra.showText = true;
        barra.left = mm(150);
        barra.top = mm(y);
        barra.width = mm(48);
        barra.height = mm(12);
        rotuloCF(det, "ppLabelEmitente" + s, "", 25, y + 7, 120, 4, 7);
        // Created switched off; the print handler turns it on or off for each page from
        // semValorCartaFrete_.
        rotuloCF(det, "ppLabelSemValor" + s, "Sem Valor", 60, y + 40, 80, 10, 28, true).enabled = false;
        rotuloCF(det, "ppMemoAviso" + s, "", 100, y + 14, 98, 16, 6, true);
        rotuloCF(det, "ppLabelNaturezaTitulo" + s, "Natureza Carga", 0, y + 16, 30, 4, 6, true);
        rotuloCF(det, "ppLabelNatureza" + s, "", 30, y + 16, 60, 4, 7);
        rotuloCF(det, "ppLabelChaveTitulo" + s, "Chave CT-e", 0, y + 21, 30, 4, 6, true);
        campoCF(det, nullptr, "CHAVE_ACESSO", 30, y + 21, 68).font.size = 6;
        // The driver and his documents.
        rotuloCF(det, "ppLabelMotoristaTitulo" + s, "MOTORISTA", 0, y + 26, 30, 4, 6, true);
        campoCF(det, nullptr, "MOTORISTA_NOME", 30, y + 26, 68);
        const struct {
            const char* rotulo;
            const char* campo;
            double x, largura;
            const char* formato;
        } documentos[] = {{"CPF", "MOTORISTA_CPF", 0, 30, ""},
                          {"RG", "MOTORISTA_RG", 42, 30, ""},
                          {"CNH", "MOTORISTA_CNH", 84, 30, ""},
                          {"Validade CNH", "MOTORISTA_VALIDADE_CNH", 126, 24, "dd/mm/yyyy"}};
        for (const auto& d : documentos) {
            // Captions longer than four characters get 18 mm, the others 10, and the field starts
            // right after. "CPF" at 0 puts its field at 10 to 40, just short of "RG" at 42;
            // "Validade CNH" at 126 puts its field at 144.
            const double w = std::string(d.rotulo).size() > 4 ? 18 : 10;
            rotuloCF(det, std::string("ppLabel") + d.campo + s, d.rotulo, d.x, y + 31, w, 4, 6, true);
            campoCF(det, nullptr, d.campo, d.x + w, y + 31, d.largura, d.formato);
        }
        // The goods and the advance.
        rotuloCF(det, "ppLabelValorTitulo" + s, "Valor Mercadoria", 0, y + 36, 30, 4, 6, true);
        campoCF(det, nullptr, "VALOR_TOTAL_CARGA", 30, y + 36, 30, "#,0.00");
        rotuloCF(det, "ppLabelAdiantamentoTitulo" + s, "Adiantamento R$", 100, y + 36, 30, 4, 6, true);
        campoCF(det, nullptr, "SUBCONTRATADO_ADIANTAMENTO", 130, y + 36, 30, "#,0.00");
        // The vehicle owner and the four vehicles, two a line.
        rotuloCF(det, "ppLabelSubTitulo" + s, "Proprietário do veículo", 0, y + 41, 40, 4, 6, true);
        campoCF(det, nullptr, "SUBCONTRATADO_NOME", 40, y + 41, 100);
        campoCF(det, nullptr, "SUBCONTRATADO_CPF_CNPJ", 140, y + 41, 40);
        for (int n = 1; n <= kVeiculosCartaFrete; ++n) {
            // The integer divisions come before the products, which gives two columns and two
            // lines: vehicle 1 at (0, y + 46), 2 at (99, y + 46), 3 at (0, y + 50.5) and 4 at (99,
            // y + 50.5). The last field of a vehicle ends 98 mm from its x, 1 mm before the second
            // column.
            const double x = (n - 1) % 2 * 99.0, yv = y + 46 + (n - 1) / 2 * 4.5;
            const std::string p = "VEICULO" + std::to_string(n) + "_";
            rotuloCF(det, "ppLabelVeiculo" + std::to_string(n) + "_" + s, "Veículo " + std::to_string(n), x, yv, 12, 4,
                     6, true);
            campoCF(det, nullptr, p + "PLACA", x + 12, yv, 14);
            campoCF(det, nullptr, p + "MARCA", x + 27, yv, 44).font.size = 6;
            campoCF(det, nullptr, p + "CIDADE", x + 72, yv, 20).font.size = 6;
            campoCF(det, nullptr, p + "UF", x + 93, yv, 5);
        }
        // The composition of the driver's freight: three columns of five lines.
        rotuloCF(det, "ppLabelComposicaoTitulo" + s, "Composição do frete do motorista", 0, y + 56, 80, 4, 7, true);
        // The order of the entries is the layout: they fill the first column from top to bottom,
        // then the second, then the third. Inserting or removing one moves all that follow. An
        // entry with an empty field name prints its caption alone and leaves the value blank on
        // the paper.
        const struct {
            const char* nome;
            const char* rotulo;
            const char* campo;
            const char* formato;
        } composicao[] = {{"ppLabelFreteTitulo", "Frete Combinando R$", "VALOR_COMBINADO", "#,0.00"},
                          {"ppLabelPesoTitulo", "Peso Chegada", "QUANTIDADE_ENTREGUE", "#,0.###"},
                          {"ppLabelToleranciaTitulo", "Tolerância %", "PERCENTUAL_TOLERANCIA", "#,0.00"},
                          {"ppLabelQuebrasTitulo", "Descontar Quebras", "", ""},
                          {"ppLabelTotalTitulo", "Total", "TOTAL_SUBCONTRATACAO", "#,0.00"},
                          {"ppLabelDiferencaTitulo", "Diferença", "", ""},
                          {"ppLabelSeguroTitulo", "(-) Seguro", "VALOR_SEGURO", "#,0.00"},
                          {"ppLabelINSSTitulo", "(-) INSS", "VALOR_INSS", "#,0.00"},
                          {"ppLabelFaltaTitulo", "(-) Falta Mercadorias kg", "", ""},
                          {"ppLabelSestSenatTitulo", "(-) SEST/SENAT", "VALOR_SISTSENAT", "#,0.00"},
                          {"ppLabelPedagioTitulo", "(-) Pedagio", "VALOR_PEDAGIO", "#,0.00"},
                          {"ppLabelOutrosTitulo", "(-) Outros", "OUTROS_DESCONTOS", "#,0.00"},
                          {"ppLabelIRRFTitulo", "(-) Imp Renda na Fonte", "VALOR_IRRF", "#,0.00"},
                          {"ppLabelSaldoTitulo", "Saldo a Receber", "SALDO_RECEBER", "#,0.00"},
                          {"ppLabelObsTitulo", "Obs.", "", ""}};
        for (int i = 0; i < static_cast<int>(std::size(composicao)); ++i) {
            const auto& c = composicao[i];
            const double x = i / 5 * 66.0, yc = y + 61 + i % 5 * 4.5;
            rotuloCF(det, c.nome + s, c.rotulo, x, yc, 34, 4, 6, true);
            if (*c.campo) campoCF(det, nullptr, c.campo, x + 34, yc, 24, c.formato).alignment = report::Alignment::Right;
        }
        rotuloCF(det, "ppLabelReimpresso" + s, "Reimpresso por:", 0, y + 86, 30, 4, 6, true);
        campoCF(det, nullptr, "FUNCINARIO", 30, y + 86, 80);
    }
    // The handler fills the captions that depend on the current row, such as the emitter line and
    // the notices, which are created empty or with a default text above.
    det.beforePrint = [this](report::Band& b, bool& p) { ppCartaFreteBeforePrint(b, p); };

    // The fuelling order.
    ppRViagemAbastecimento = std::make_shared<report::Report>();
    ppRViagemAbastecimento->title = "Ordem de Abastecimento";
    // Unlike the letter, this report has one fixed source. The report and its fields hold plain
    // pointers to it, so fonteAbastecimento_ must live as long as they are used.
    ppRViagemAbastecimento->dataSet = fonteAbastecimento_.get();
    ppRViagemAbastecimento->printIfEmpty = false;
    report::Band& ab = ppRViagemAbastecimento->detail();
    ab.height = mm(110);
    report::RowSource* f = fonteAbastecimento_.get();
    auto& logoA = ab.add<report::Image>("ppImageAbastecimento");
    logoA.width = mm(25);
    logoA.height = mm(15);
    logoA.fit = report::ImageFit::KeepAspect;
    campoCF(ab, f, "EMITENTE_NOME", 30, 0, 150);
    campoCF(ab, f, "P_ENDERECO_EMITENTE", 30, 5, 160);
    campoCF(ab, f, "P_CNPJ_INSCRICAO_EMITENTE", 30, 10, 160);
    campoCF(ab, f, "P_FONE_EMITENTE", 30, 15, 100);
    rotuloCF(ab, "ppLabelOrdem", "ORDEM DE ABASTECIMENTO", 40, 24, 90, 6, 12, true);
    rotuloCF(ab, "ppLabelNumero", "Nº", 140, 24, 8, 6, 10, true);
    campoCF(ab, f, "CODIGO_ORDEM_ABASTECIMENTO", 148, 24, 30);
    struct Linha {
        const char* rotulo;
        const char* campo;
    };
    // Eight lines of 7 mm from y = 34 end at 90, where the observation caption goes. The names
    // below it start at 102 and end at 106, right where the divider is drawn. A ninth line would
    // push them to 109 to 113, over the divider and past the band's 110 mm.
    const Linha linhas[] = {{"DATA:", "DATA"},          {"POSTO:", "NOME_FORNECEDOR"},
                            {"LOCAL:", "CIDADE_UF_FORNECEDOR"}, {"PLACAS:", "PLACA"},
                            {"MOTORISTA:", "DESC_NOME_MOTORISTA"}, {"CPF:", "DESC_CPF_MOTORISTA"},
                            {"QUANTIDADE:", "QUANTIDADE"}, {"COMBUSTÍVEL:", "COMBUSTIVEL"}};
    double y = 34;
    for (const Linha& l : linhas) {
        rotuloCF(ab, std::string("ppLabel") + l.campo, l.rotulo, 10, y, 30, 5, 9, true);
        // Only DATA is a date and needs a format; the other columns already come as text for
        // printing or are shown as they are.
        campoCF(ab, f, l.campo, 42, y, 140, std::string(l.campo) == "DATA" ? "dd/mm/yyyy" : "");
        y += 7;
    }
    rotuloCF(ab, "ppLabelObservacao", "Observação:", 10, y, 30, 5, 9, true);
    campoCF(ab, f, "NOME_GERENTE", 10, y + 12, 80);
    campoCF(ab, f, "EMITENTE_NOME", 100, y + 12, 90);
    auto& divisor = ab.add<report::Shape>("ppLineDivisor");
    divisor.shape = report::ShapeKind::HorizontalLine;
    divisor.top = mm(106);
    divisor.width = mm(195);
    divisor.height = mm(1);
    // PAG_PAR_IMPAR is the position of the order within its trip, by order code, modulo 2. The
    // first and third orders give 1 and get the line, the second gives 0 and does not.
    ab.beforePrint = [this](report::Band& b, bool&) {
        // The divider between the two orders of a page.
        if (auto* d = b.find("ppLineDivisor")) d->enabled = textoLinha(*Q_CTE_Viagem_Abastecimento, "PAG_PAR_IMPAR") == "1";
    };
    ppRViagemAbastecimento->beforePrint = [this](report::Report& r, bool&) { ppRViagemAbastecimentoBeforePrint(r); };
}

// Runs inside append(), before registrarImpressaoCartaFrete sets the two ids, so whoever adds a
// row gets the user and time filled in without setting them.
void CTeEDoc::qryImpressaocartaFreteAfterInsert(db::DataSet& d) {
    d.fieldByName("USUARIO").setValue(core::Variant(UsuarioAtual()));
    d.fieldByName("DATA").setValue(core::Variant::dateTime(DataHoraServidor()));
}

// Sends the cached row to the database at once; post() alone would leave the print record in
// memory, and the next close() in registrarImpressaoCartaFrete would come before it was written.
void CTeEDoc::qryImpressaocartaFreteAfterPost(db::DataSet&) { qryImpressaocartaFrete->applyUpdates(); }

// Adds one print record for a letter. The query is closed and reopened because its parameter
// changes with each letter, and the row goes out through the insert and post handlers. Each call
// adds a new record, with no check for earlier ones.
void CTeEDoc::registrarImpressaoCartaFrete(double sequencial_carta_frete) {
    qryImpressaocartaFrete->close();
    qryImpressaocartaFrete->paramByName("SEQUENCIAL_CARTA_FRETE").setValue(core::Variant(sequencial_carta_frete));
    qryImpressaocartaFrete->open();
    // The id is fetched before append(), so an error in reading the sequence doesn't leave the
    // dataset with a half-filled new row.
    auto seq = framework::ConsultaModulo("SELECT VELTA_FIS.SQ_CTE_CARTA_FRETE_EMISSAO.NEXTVAL ID FROM DUAL", "Q_SeqCarta");
    seq->open();
    qryImpressaocartaFrete->append();
    qryImpressaocartaFrete->fieldByName("ID_CTE_CARTA_FRETE_EMISSAO").setValue(seq->fieldByName("ID").value());
    qryImpressaocartaFrete->fieldByName("ID_CTE_CARTA_FRETE").setValue(core::Variant(sequencial_carta_frete));
    qryImpressaocartaFrete->post();
}

// Runs for each letter, on the same band objects. Whatever it changes stays on them for the next
// page, so every branch has to set each caption it is responsible for, including clearing it, or
// text of the previous letter would show through.
void CTeEDoc::ppCartaFreteBeforePrint(report::Band& b, bool&) {
    // The values must come from the query being printed; reading the other one would put another
    // letter's emitter, balance and CIOT on the page. imprimirRelatorioCartaFrete sets
    // fonteCartaFreteAtual_ before printing.
    db::Query& q = fonteCartaFreteAtual_ == fonteCartaFreteImpressa_.get() ? *Q_CartaFreteImpressa : *Q_CartaFrete;
    const std::string ciot = textoLinha(q, "REGISTRO_CIOT");
    for (int v = 1; v <= 3; ++v) {
        const std::string s = std::to_string(v);
        auto* memo = dynamic_cast<report::Label*>(b.find("ppMemoAviso" + s));
        auto* titulo = dynamic_cast<report::Label*>(b.find("pplblcontrato" + s));
        auto* natureza = dynamic_cast<report::Label*>(b.find("ppLabelNatureza" + s));
        auto* sem = b.find("ppLabelSemValor" + s);
        if (sem) sem->enabled = semValorCartaFrete_;
        if (auto* emitente = dynamic_cast<report::Label*>(b.find("ppLabelEmitente" + s)))
            emitente->caption = textoLinha(q, "EMITENTE_NOME") + " - CNPJ " + textoLinha(q, "EMITENTE_CNPJ") + " - " +
                                textoLinha(q, "MOTORISTA_NOME") + " - Saldo " +
                                core::formatFloat("#,0.00", q.fieldByName("SALDO_RECEBER").asFloat()) + " - Nº " +
                                textoLinha(q, "NUMERO_CARTA_FRETE");
        if (!memo || !titulo || !natureza) continue;
        memo->caption.clear();
        // With a CIOT registration all three copies carry the same notice and the title of a
        // transport contract. Without one, each copy gets its own warning: the first may be
        // exchanged at fuel stations, the second tells what to check before paying the advance,
        // the third is not valid for receiving freight.
        if (!ciot.empty()) {
            memo->caption = "A T E N Ç Ã O\nNÃO NEGOGIAVEL EM POSTOS DE COMBUSTÍVEIS\nREGISTRO NO CIOT: " + ciot;
            titulo->caption = "CONTRATO DE TRANSPORTES";
            natureza->caption = "RODOVIÁRIO DE BENS";
        } else {
            titulo->caption = "CARTA FRETE";
            natureza->caption.clear();
            if (v == 1) memo->caption = "A T E N Ç Ã O\nVALIDO PARA TROCA EM POSTOS DE COMBUSTÍVEIS\nEM ATÉ 10 DIAS DA EMISSÃO";
            else if (v == 2)
                memo->caption =
                    "A T E N Ç Ã O\nNO PAGAMENTO DE ADIANTAMENTO CHECAR NOTA FISCAL,\nPLACA E DADOS DO MOTORISTA";
            else memo->caption = "A T E N Ç Ã O\nNÃO VALE PARA RECEBIMENTO DE FRETE";
        }
    }
    // The header as the carrier wants it: the standard one, or the emitter only on a CIOT contract.
    const char* vias[] = {"POSTO", "MOTORISTA", "RECIBO"};
    for (int v = 1; v <= 3; ++v) {
        const std::string s = std::to_string(v);
        // Puts back the standard header before the optional removal below.
        // exibirEmitenteCartaFrete leaves items hidden and copy names changed on the band, and the
        // carrier parameter is read again for each print, so without this a later print with the
        // standard header would still lack them.
        for (const std::string& nome : {"ppImageLogo" + s, "ppLabelEmitente" + s, "pplblcontrato" + s})
            if (auto* p = b.find(nome)) p->enabled = true;
        if (auto* via = dynamic_cast<report::Label*>(b.find("ppLabelVia" + s))) {
            via->caption = vias[v - 1];
            via->enabled = true;
        }
    }
    if (retirarCabecalhoCartaFrete_) exibirEmitenteCartaFrete(b, !ciot.empty());
}

// Leaves the answer in retirarCabecalhoCartaFrete_ for the print handler. The aggregate always
// returns one row, so a carrier without parameters reads as 0 and keeps the standard header.
void CTeEDoc::verificarCabecalhoCartaFrete() {
    // The carrier parameters of the selected CT-e's emitter.
    auto q = framework::ConsultaModulo(
        "SELECT NVL(MAX(RETIRAR_CABECALHO_CARTA_FRETE), 0) RETIRAR FROM VELTA_VEN.PARAMETROS\n"
        " WHERE SEQUENCIAL_TRANSPORTADORA = :SEQUENCIAL_TRANSPORTADORA",
        "Q_CabecalhoCartaFrete");
    // With no selected CT-e the parameter is null, which matches no row and also ends in 0. Only
    // the current record of Q_CTeSelecionado counts, so its emitter decides the header for all
    // letters of the print.
    q->paramByName("SEQUENCIAL_TRANSPORTADORA").setValue(Q_CTeSelecionado->active() && !Q_CTeSelecionado->isEmpty()
                                                             ? Q_CTeSelecionado->fieldByName("EMITENTE_ID_ENTIDADE").value()
                                                             : core::Variant());
    q->open();
    retirarCabecalhoCartaFrete_ = q->fieldByName("RETIRAR").asInteger() == 1;
}

// Called only when the carrier wants the header removed. With a CIOT the logo, emitter line and
// copy name stay, the latter under other wording; without one they are all hidden. The title goes
// in both cases, while the barcode and the notice are not touched.
void CTeEDoc::exibirEmitenteCartaFrete(report::Band& b, bool ciot) {
    const char* vias[] = {"ADIANTAMENTO DE FRETE", "MOTORISTA", "RODOVIARIO DE BENS"};
    for (int v = 1; v <= 3; ++v) {
        const std::string s = std::to_string(v);
        for (const std::string& nome : {"ppImageLogo" + s, "ppLabelEmitente" + s})
            if (auto* p = b.find(nome)) p->enabled = ciot;
        if (auto* via = dynamic_cast<report::Label*>(b.find("ppLabelVia" + s))) {
            via->caption = vias[v - 1];
            via->enabled = ciot;
        }
        if (auto* titulo = b.find("pplblcontrato" + s)) titulo->enabled = false;
    }
}

// `fonte` must be one of the two letter queries, as it is recognised by its address; anything
// other than Q_CartaFreteImpressa is printed from Q_CartaFrete. Callers set semValorCartaFrete_
// and move the query to its first row beforehand.
void CTeEDoc::imprimirRelatorioCartaFrete(db::Query& fonte, bool p_imprimir) {
    verificarCabecalhoCartaFrete();
    fonteCartaFreteAtual_ = &fonte == Q_CartaFreteImpressa ? fonteCartaFreteImpressa_.get() : fonteCartaFrete_.get();
    ppCartaFrete->dataSet = fonteCartaFreteAtual_;
    // Each barcode keeps its own source, so changing the report's is not enough: the bars would
    // not follow the switch between first prints and reprints.
    for (auto& p : ppCartaFrete->detail().printables())
        if (auto* barra = dynamic_cast<report::Barcode*>(p.get())) barra->dataSet = fonteCartaFreteAtual_;
    // A file name takes precedence over p_imprimir. One run can print both new and already printed
    // letters, so the reprint gets its own name: carta.pdf and carta.pdf.reimpressa.pdf. With a
    // single name the second report would replace the first.
    if (!arquivoCartaFrete.empty()) {
        ppCartaFrete->device = report::OutputDevice::PdfFile;
        ppCartaFrete->outputFileName = &fonte == Q_CartaFreteImpressa ? arquivoCartaFrete + ".reimpressa.pdf"
                                                                       : arquivoCartaFrete;
    } else {
        ppCartaFrete->device = p_imprimir ? report::OutputDevice::Printer : report::OutputDevice::Screen;
    }
    ppCartaFrete->print();
}

// Splits the selected CT-e into first prints and reprints and handles the two groups one after the
// other. A mixed selection therefore gives two reports, and the user may refuse the second after
// the first has been printed.
void CTeEDoc::imprimeCartaFrete(bool p_imprimir) {
    // Both lists are emptied before anything is checked, since CT-e left from an earlier run would
    // otherwise be printed along with the new selection.
    LimpaClausulaIn(5);
    LimpaClausulaIn(6);
    tela.habilitarBotoes(false, false);
    EDocPagina::ReligaBotoes religa{tela};
    db::Query* sel = selecionarCTe();
    if (sel->isEmpty()) {
        ui::messageDlg("Nenhum Documento Selecionado para ser Impresso!", ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        core::abort();
    }
    for (sel->first(); !sel->eof(); sel->next()) {
        const std::string situacao = textoLinha(*sel, "SITUACAO");
        const int forma = static_cast<int>(sel->fieldByName("FORMA_EMISSAO").asFloat());
        // Authorisation is required only for emission form 1; with any other form the CT-e goes on
        // whatever its situation. One that fails is reported and skipped, and the rest of the
        // selection continues.
        if (situacao != "A" && forma == 1) {
            ui::messageDlg("O CT-e " + textoLinha(*sel, "NUMERO_DOCUMENTO") +
                               " Não esta com situação Autorizada! Por favor Verifique.",
                           ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
            continue;
        }
        InsereClausulaIn(textoLinha(*sel, "IMPRESSA") == "1" ? 5 : 6, sel->fieldByName("ID_CTE").value());
    }
    // The statements have no parameters, so only closing and reopening makes them read the lists
    // just filled. If every CT-e was skipped, both come back empty and nothing is printed.
    Q_CartaFreteImpressa->close();
    Q_CartaFreteImpressa->open();
    Q_CartaFrete->close();
    Q_CartaFrete->open();
    if (!Q_CartaFrete->isEmpty()) {
        // The letter ids are collected first, so the query is walked once to the end before
        // records are written. There is one entry per row, as there is one page per row.
        std::vector<double> cartas;
        for (Q_CartaFrete->first(); !Q_CartaFrete->eof(); Q_CartaFrete->next())
            cartas.push_back(Q_CartaFrete->fieldByName("SEQUENCIAL_CARTA_FRETE").asFloat());
        // The records are sent before the report runs, for a screen preview as well as for the
        // printer, so they don't depend on how the output ends.
        for (double c : cartas) registrarImpressaoCartaFrete(c);
        // The flag is a member and may still be true from an earlier reprint; without the reset a
        // first print could come out marked "Sem Valor".
        semValorCartaFrete_ = false;
        // The loop above left the query at its end, so it has to go back to the first row before
        // printing.
        Q_CartaFrete->first();
        imprimirRelatorioCartaFrete(*Q_CartaFrete, p_imprimir);
    }
    if (!Q_CartaFreteImpressa->isEmpty()) reimprimirCartaFrete(p_imprimir);
}

// There are three ways through. A user without the second-copy right gets a marked copy without
// being asked. One with the right is asked, and gets either a marked draft or a valid copy. Only
// the valid copy adds print records.
void CTeEDoc::reimprimirCartaFrete(bool p_imprimir) {
    // The second-copy right of the database user.
    auto direitos = framework::ConsultaModulo(
        "SELECT COUNT(*) N FROM VELTA_FIS.PARAMETROS_USUARIO_2VIA WHERE TRIM(USUARIO) = TRIM(USER)", "Q_SegundaVia");
    direitos->open();
    const bool direito = direitos->fieldByName("N").asInteger() > 0;
    if (!direito) {
        semValorCartaFrete_ = true;
        Q_CartaFreteImpressa->first();
        imprimirRelatorioCartaFrete(*Q_CartaFreteImpressa, p_imprimir);
        return;
    }
    std::string lista;
    std::vector<double> cartas;
    for (Q_CartaFreteImpressa->first(); !Q_CartaFreteImpressa->eof(); Q_CartaFreteImpressa->next()) {
        if (!lista.empty()) lista += ", ";
        // Passing through a number drops the padding of the 13-digit text: 0000000014567 is shown
        // as 14567.
        lista += core::formatFloat("0", Q_CartaFreteImpressa->fieldByName("NUMERO_CARTA_FRETE").asFloat());
        cartas.push_back(Q_CartaFreteImpressa->fieldByName("SEQUENCIAL_CARTA_FRETE").asFloat());
    }
    // Freed by hand on both paths. The answer and the tick are copied to locals before free(),
    // because the check box goes away with the form, and an exception frees the form before it
    // travels on.
    auto* dlg = new TF_ReimpressaoCartaFrete(&tela.formulario(), lista);
    ui::ModalResult r = ui::mrNo;
    bool rascunho = true;
    try {
        r = dlg->showModal();
        rascunho = dlg->chkRascunho->checked();
    } catch (...) {
        dlg->free();
        throw;
    }
    dlg->free();
    // Anything other than "Sim", including closing the window, ends here with nothing printed or
    // recorded.
    if (r != ui::mrYes) return;
    semValorCartaFrete_ = rascunho;
    if (!rascunho)
        for (double c : cartas) registrarImpressaoCartaFrete(c);
    Q_CartaFreteImpressa->first();
    imprimirRelatorioCartaFrete(*Q_CartaFreteImpressa, p_imprimir);
}

// Works on the rows the two letter queries still hold from the last imprimeCartaFrete, so it has
// to be called while they are open; a query that was never opened is passed over. The procedure
// receives the CT-e id, not the letter's.
void CTeEDoc::geraNotaEntradaCartaFrete() {
    auto gera = [](const core::Variant& id) {
        auto q = framework::ConsultaModulo("BEGIN\n  VELTA_FIS.PKG_CTE.GERAR_NOTA_ENTRADA_CARTA_FRETE(:ID_CTE);\nEND;",
                                           "Q_GeraNotaCarta");
        q->paramByName("ID_CTE").setValue(id);
        q->execSQL();
    };
    if (Q_CartaFrete->active())
        for (Q_CartaFrete->first(); !Q_CartaFrete->eof(); Q_CartaFrete->next()) gera(Q_CartaFrete->fieldByName("ID_CTE").value());
    if (Q_CartaFreteImpressa->active())
        for (Q_CartaFreteImpressa->first(); !Q_CartaFreteImpressa->eof(); Q_CartaFreteImpressa->next()) {
            // An already printed letter may have given rise to its invoice earlier. Looking it up
            // by the letter's id, and going on only when nothing is found, avoids a second invoice
            // on each reprint. Letters printed for the first time are not looked up.
            const core::Variant nota =
                BuscaCampo("VELTA_MAT.NOTA_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA", "SEQUENCIAL_CARTA_FRETE", "",
                           Q_CartaFreteImpressa->fieldByName("SEQUENCIAL_CARTA_FRETE").value());
            if (nota.isNull()) gera(Q_CartaFreteImpressa->fieldByName("ID_CTE").value());
        }
}

// Loads the company logo on the first print only; later prints reuse the picture already in the
// report.
void CTeEDoc::ppRViagemAbastecimentoBeforePrint(report::Report& r) {
    if (logoAbastecimento_) return;
    auto* img = dynamic_cast<report::Image*>(r.find("ppImageAbastecimento"));
    if (!img) return;
    // Set before the attempt, so a logo that fails to load is not tried again on every print.
    logoAbastecimento_ = true;
    try {
        std::unique_ptr<ui::Picture> logo = LogotipoEmpresa();
        if (logo && !logo->data.empty()) img->setPicture(logo->data);
    } catch (const core::Abort&) {
        // An abort must still end the whole operation, so it is passed on ahead of the general
        // handler, which would only drop the logo.
        throw;
    } catch (const std::exception&) {
        // The logo is not essential: after any other error the order is printed with the image
        // left empty.
        img->clear();
    }
}

// Prints the orders not cancelled and not yet tied to an incoming invoice, for the trips of the
// selected CT-e. Unlike the freight letter it writes no print record and doesn't check the
// authorisation of the CT-e.
void CTeEDoc::previewAbastecimentoViagem(bool p_imprimir) {
    LimpaClausulaIn(5);
    try {
        db::Query* sel = selecionarCTe();
        for (sel->first(); !sel->eof(); sel->next()) InsereClausulaIn(5, sel->fieldByName("ID_CTE").value());
    } catch (const core::Abort&) {
        // Only an abort stops the method here. After any other error it carries on with the CT-e
        // already in the list, and if there are none the message below tells the user that there
        // is no data.
        throw;
    } catch (const std::exception&) {
    }
    Q_CTE_Viagem_Abastecimento->close();
    Q_CTE_Viagem_Abastecimento->open();
    if (Q_CTE_Viagem_Abastecimento->isEmpty()) {
        ui::messageDlg("Não foi Encontrado Dados para a Impressão!", ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        return;
    }
    // As with the letter, a file name decides the output before p_imprimir does. The added ending
    // keeps the order apart from the letter: carta.pdf gives carta.pdf.abastecimento.pdf.
    if (!arquivoCartaFrete.empty()) {
        ppRViagemAbastecimento->device = report::OutputDevice::PdfFile;
        ppRViagemAbastecimento->outputFileName = arquivoCartaFrete + ".abastecimento.pdf";
        ppRViagemAbastecimento->print();
    } else if (p_imprimir) {
        ppRViagemAbastecimento->device = report::OutputDevice::Printer;
        ppRViagemAbastecimento->print();
    } else {
        EDocPagina::comBotoesDesligados(tela, [this] {
            ppRViagemAbastecimento->device = report::OutputDevice::Screen;
            ppRViagemAbastecimento->print();
        });
    }
}
