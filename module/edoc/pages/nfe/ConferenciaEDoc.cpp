// The conference reports of the e-document screen: the NF-e and NFS-e reports
// over the notes of IN-list key 5, their queries, bands and title labels, and
// the company logo read once per screen.
#include "edoc/pages/nfe/ConferenciaEDoc.h"

#include <exception>

#include "core/format.h"
#include "core/utf.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "routines/Funcoes.h"

namespace {

// Lays out two printed reports with one band builder, monta, and feeds each from
// LinhasConferencia, which turns a note into one row per item line. The constructor creates the
// queries, wraps the two note queries as row sources and only then builds the reports, which
// depend on both. While printing, entering a note calls back into this object to reopen the items
// query for it, and the note's header band reads its installments into a label. Both reports share
// the items and installments queries, so each of these holds just the note it was last opened for.
double mm(double v) { return report::mmToUnits(v); }

// Both note queries run this text, so a report's rows are whatever VELTA.CLAUSULA_IN holds under
// key 5 when its query is opened. The sort suits the report group on ID_NOTA_FISCAL, and the inner
// join drops an ID that has no row in NOTA_FISCAL.
const char* const kSqlNotas =
    "SELECT V.ID_NOTA_FISCAL, V.NUMERO_DOCUMENTO, V.SERIE, V.CHAVE_ACESSO, V.DATA_EMISSAO, V.NATUREZA_OPERACAO,\n"
    "       V.EMIT_NOME, V.EMIT_CNPJ, V.EMIT_LOGRADOURO || ', ' || V.EMIT_NUMERO || ' - ' || V.EMIT_BAIRRO EMIT_ENDERECO,\n"
    "       V.EMIT_CIDADE || ' - ' || V.EMIT_UF EMIT_MUNICIPIO_UF, V.EMIT_IE,\n"
    "       V.DEST_NOME, V.DEST_CPF_CNPJ, V.DEST_IE,\n"
    "       V.DEST_LOGRADOURO || ', ' || V.DEST_NUMERO || ' - ' || V.DEST_BAIRRO DEST_ENDERECO,\n"
    "       V.DEST_CIDADE || ' - ' || V.DEST_UF DEST_MUNICIPIO_UF,\n"
    "       V.VALOR_TOTAL, V.VALOR_FRETE, V.VALOR_SEGURO, V.VALOR_DESCONTO, V.VALOR_OUTRAS,\n"
    "       V.TRANSP_NOME, V.TRANSP_CNPJ, V.INFORMACOES_COMPLEMENTARES, NF.SITUACAO\n"
    "  FROM VELTA_NFE.VW_NFE2 V\n"
    "  JOIN VELTA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL\n"
    " WHERE V.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VELTA.CLAUSULA_IN C WHERE C.CHAVE = 5)\n"
    " ORDER BY V.ID_NOTA_FISCAL";

// The item total is renamed VALOR_TOTAL_ITEM because LinhasConferencia looks a name up among the
// item columns first: as plain VALOR_TOTAL it would hide the note's total in the footer. A column
// added here must not reuse a name that the bands read from the note.
const char* const kSqlItens =
    "SELECT I.NUMERO_ITEM, I.CODIGO_PRODUTO, I.DESCRICAO, I.NCM, I.CFOP, I.UNIDADE, I.QUANTIDADE,\n"
    "       I.VALOR_UNITARIO, I.VALOR_TOTAL VALOR_TOTAL_ITEM\n"
    "  FROM VELTA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    " ORDER BY I.NUMERO_ITEM, I.ID_ITEM_NOTA";

// The installments of the note with a positive value.
const char* const kSqlFatura =
    "SELECT D.PARCELA NDUP, D.VENCIMENTO, D.VALOR VDUP FROM VELTA_NFE.NOTA_FISCAL_DUPLICATA D\n"
    " WHERE D.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND D.VALOR > 0 ORDER BY D.PARCELA";

// Position and width are in millimetres within the band. The new label comes back by reference so
// that the caller can adjust it or keep its address, as monta does for the title and installment
// labels.
report::Label& rotulo(report::Band& b, const std::string& texto, double x, double y, double w, double tamanho = 7,
                      bool negrito = false, const std::string& nome = {}) {
    auto& l = b.add<report::Label>(nome);
    l.caption = texto;
    l.left = mm(x);
    l.top = mm(y);
    l.width = mm(w);
    l.height = mm(4);
    l.font.size = tamanho;
    l.font.bold = negrito;
    return l;
}

// With memo set the text both wraps and stretches, so a long value grows downwards from the 4 mm
// line. The item description and the additional text use this.
report::DBText& campo(report::Band& b, const std::string& nome, double x, double y, double w,
                      const std::string& formato = {}, bool memo = false) {
    auto& t = b.add<report::DBText>();
    t.field = nome;
    t.left = mm(x);
    t.top = mm(y);
    t.width = mm(w);
    t.height = mm(4);
    t.font.size = 8;
    t.displayFormat = formato;
    t.wordWrap = memo;
    t.autoStretch = memo;
    return t;
}

report::Shape& caixa(report::Band& b, double x, double y, double w, double h) {
    auto& s = b.add<report::Shape>();
    s.shape = report::ShapeKind::Rectangle;
    s.left = mm(x);
    s.top = mm(y);
    s.width = mm(w);
    s.height = mm(h);
    s.penWidth = 1;
    return s;
}

struct ColunaItem {
    const char* titulo;
    const char* campo;
    double x, largura;
    report::Alignment alinhamento;
    const char* formato;
};
// Each column starts 1 mm after the previous one ends (11 + 24 = 35, the next at 36) and the last
// ends at 166 + 24 = 190, the width of the boxes. The same table places the headings, the item
// line and the continuation headings, so they stay aligned. The loops in monta count to 7 and
// treat index 2 as the wrapping description, so a new or moved column must be followed there.
const ColunaItem kColunasItens[7] = {
    {"Item", "NUMERO_ITEM", 0, 10, report::Alignment::Left, ""},
    {"Código", "CODIGO_PRODUTO", 11, 24, report::Alignment::Left, ""},
    {"Descrição", "DESCRICAO", 36, 70, report::Alignment::Left, ""},
    {"Un.", "UNIDADE", 107, 10, report::Alignment::Left, ""},
    {"Quantidade", "QUANTIDADE", 118, 22, report::Alignment::Right, "###,##0.0000"},
    {"Valor Unit.", "VALOR_UNITARIO", 141, 24, report::Alignment::Right, "###,##0.00"},
    {"Valor Total", "VALOR_TOTAL_ITEM", 166, 24, report::Alignment::Right, "###,##0.00"},
};

// A number as the report prints it: Null prints nothing, not 0.
std::string numero(const db::Field& f, const char* formato) {
    return f.isNull() ? std::string() : core::formatFloat(formato, campos::numero(f));
}

} // namespace

ConferenciaEDoc::ConferenciaEDoc() {
    Q_DanfeConferencia = framework::ConsultaModulo(kSqlNotas, "Q_DanfeConferencia");
    Q_DanfeConferenciaNFSe = framework::ConsultaModulo(kSqlNotas, "Q_DanfeConferenciaNFSe");
    Q_DanfeConferenciaItem = framework::ConsultaModulo(kSqlItens, "Q_DanfeConferenciaItem");
    Q_DanfeConferenciaFatura = framework::ConsultaModulo(kSqlFatura, "Q_DanfeConferenciaFatura");
    fonteNFe_ = std::make_unique<report::DataSetSource>(*Q_DanfeConferencia);
    fonteNFSe_ = std::make_unique<report::DataSetSource>(*Q_DanfeConferenciaNFSe);

    // monta writes the addresses of the title labels into this array. They must reach the members
    // before titulos runs, since it dereferences them without a check.
    report::Label* rotulos[3] = {};
    monta(Relatorio, *Q_DanfeConferencia, *fonteNFe_, ppImage2, rotulos,
          &ConferenciaEDoc::ppGroupHeaderBand2BeforePrint, &ConferenciaEDoc::ppDetailBand2BeforePrint);
    ppLabel75 = rotulos[0];
    ppLabel76 = rotulos[1];
    ppLabel77 = rotulos[2];
    titulos("Documento", "para", "Conferência");
    Relatorio.title = "Documento para Conferência";
    Relatorio.beforePrint = [this](report::Report&, bool&) { RelatorioBeforePrint(); };

    monta(RelatorioNFSe, *Q_DanfeConferenciaNFSe, *fonteNFSe_, ppImageNFSe, nullptr,
          &ConferenciaEDoc::ppGroupHeaderBand9BeforePrint, &ConferenciaEDoc::ppDetailBand19BeforePrint);
    RelatorioNFSe.title = "NFS-e para Conferência";
    RelatorioNFSe.beforePrint = [this](report::Report&, bool&) { RelatorioNFSeBeforePrint(); };
}

// Members are destroyed in reverse order of declaration, so linhas_ and the note sources go before
// the reports. Clearing dataSet first leaves no report pointing at rows that are already gone.
ConferenciaEDoc::~ConferenciaEDoc() {
    Relatorio.dataSet = nullptr;
    RelatorioNFSe.dataSet = nullptr;
}

void ConferenciaEDoc::monta(report::Report& r, db::Query& notas, report::RowSource& fonte, report::Image*& logo,
                            report::Label** rotulos, void (ConferenciaEDoc::*cabecalho)(),
                            void (ConferenciaEDoc::*itens)()) {
    // The index picks the report's slot in linhas_ and fatura_ and the names of its bands: 0 for
    // Relatorio, 1 for RelatorioNFSe. preencheFatura derives the same index from atual_, so the
    // two must agree.
    const int indice = &r == &Relatorio ? 0 : 1;
    r.page.paper = report::PaperSize::A4;
    r.page.leftMargin = r.page.rightMargin = r.page.topMargin = r.page.bottomMargin = 10;
    // Despite its BeforePrint name, the method passed as itens runs when the rows enter a note,
    // not before each detail band. The items are thus read once on entering a note instead of once
    // per printed line.
    linhas_[indice] = std::make_unique<LinhasConferencia>(fonte, *Q_DanfeConferenciaItem,
                                                          [this, itens] { (this->*itens)(); });
    r.dataSet = linhas_[indice].get();
    r.printIfEmpty = false;

    // One note per page: its header with the title, the issuer, the recipient and the installments.
    report::Group& g = r.addGroup(indice == 0 ? "ppGroup2" : "ppGroup9");
    // The item columns do not include ID_NOTA_FISCAL, so the rows answer it from the note: it
    // stays the same over all lines of one note and changes with the next, which is what breaks
    // the group.
    g.fields = {"ID_NOTA_FISCAL"};
    g.newPage = true;
    report::Band& cab = g.header();
    cab.name = indice == 0 ? "ppGroupHeaderBand2" : "ppGroupHeaderBand9";
    cab.height = mm(96);
    caixa(cab, 0, 0, 190, 30);
    // logo is a reference to ppImage2 or ppImageNFSe, so this assignment is what later lets
    // carregaLogo reach the image.
    logo = &cab.add<report::Image>(indice == 0 ? "ppImage2" : "ppImage1");
    logo->fit = report::ImageFit::KeepAspect;
    logo->left = mm(2);
    logo->top = mm(2);
    logo->width = mm(34);
    logo->height = mm(26);
    campo(cab, "EMIT_NOME", 40, 2, 100).font.bold = true;
    campo(cab, "EMIT_ENDERECO", 40, 7, 100);
    campo(cab, "EMIT_MUNICIPIO_UF", 40, 12, 100);
    rotulo(cab, "CNPJ:", 40, 17, 10);
    campo(cab, "EMIT_CNPJ", 50, 17, 40);
    rotulo(cab, "IE:", 92, 17, 6);
    campo(cab, "EMIT_IE", 98, 17, 40);
    // Relatorio passes an array and gets three captions that titulos can change; RelatorioNFSe
    // passes null and gets one fixed title.
    if (rotulos) {
        rotulos[0] = &rotulo(cab, "", 145, 3, 43, 14, true, "ppLabel75");
        rotulos[1] = &rotulo(cab, "", 145, 10, 43, 14, true, "ppLabel76");
        rotulos[2] = &rotulo(cab, "", 145, 17, 43, 14, true, "ppLabel77");
        for (report::Label* l : {rotulos[0], rotulos[1], rotulos[2]}) {
            l->alignment = report::Alignment::Center;
            l->height = mm(7);
        }
    } else {
        auto& t = rotulo(cab, "NFS-e", 145, 8, 43, 14, true);
        t.alignment = report::Alignment::Center;
        t.height = mm(7);
    }
    caixa(cab, 0, 31, 190, 16);
    rotulo(cab, "Número", 2, 32, 20);
    campo(cab, "NUMERO_DOCUMENTO", 2, 36, 20);
    rotulo(cab, "Série", 24, 32, 10);
    campo(cab, "SERIE", 24, 36, 10);
    rotulo(cab, "Emissão", 36, 32, 22);
    campo(cab, "DATA_EMISSAO", 36, 36, 22, "dd/mm/yyyy");
    rotulo(cab, "Natureza da Operação", 60, 32, 60);
    campo(cab, "NATUREZA_OPERACAO", 60, 36, 60);
    rotulo(cab, "Chave de Acesso", 122, 32, 66);
    campo(cab, "CHAVE_ACESSO", 122, 36, 66).font.size = 7;
    rotulo(cab, "Destinatário / Remetente", 2, 41, 80, 7, true);
    caixa(cab, 0, 48, 190, 20);
    campo(cab, "DEST_NOME", 2, 49, 120).font.bold = true;
    rotulo(cab, "CPF/CNPJ:", 124, 49, 16);
    campo(cab, "DEST_CPF_CNPJ", 140, 49, 48);
    campo(cab, "DEST_ENDERECO", 2, 54, 120);
    rotulo(cab, "IE:", 124, 54, 6);
    campo(cab, "DEST_IE", 130, 54, 58);
    campo(cab, "DEST_MUNICIPIO_UF", 2, 59, 120);
    rotulo(cab, "Fatura / Duplicatas", 2, 69, 80, 7, true);
    // The label starts empty; the header's own event fills it through preencheFatura for the note
    // about to print.
    fatura_[indice] = &rotulo(cab, "", 2, 74, 186, 8, false, indice == 0 ? "ppFatura" : "ppFaturaNFSe");
    fatura_[indice]->wordWrap = true;
    fatura_[indice]->autoStretch = true;
    rotulo(cab, "Dados dos Produtos / Serviços", 2, 84, 80, 7, true);
    for (int c = 0; c < 7; ++c) {
        auto& t = rotulo(cab, kColunasItens[c].titulo, kColunasItens[c].x, 90, kColunasItens[c].largura, 7, true);
        t.alignment = kColunasItens[c].alinhamento;
    }
    cab.beforePrint = [this, cabecalho](report::Band&, bool&) { (this->*cabecalho)(); };

    // One line per item; a long description wraps and the line grows with it.
    report::Band& det = r.detail();
    det.name = indice == 0 ? "ppDetailBand2" : "ppDetailBand19";
    det.height = mm(4.5);
    for (int c = 0; c < 7; ++c) {
        auto& t = campo(det, kColunasItens[c].campo, kColunasItens[c].x, 0, kColunasItens[c].largura,
                        kColunasItens[c].formato, c == 2);
        t.name = std::string(indice == 0 ? "ppDBItem" : "ppDBItemNFSe") + std::to_string(c);
        t.alignment = kColunasItens[c].alinhamento;
    }
    LinhasConferencia* linhas = linhas_[indice].get();
    // A note without items still gives one row, so that its header and footer print; temItem
    // suppresses the blank item line. The footer mark left by the previous note is cleared here.
    det.beforePrint = [linhas](report::Band&, bool& imprime) {
        linhas->noRodape(false);
        imprime = linhas->temItem();
    };

    // A note whose lines run over the page: the columns' headings again at
    // the top of the next one.
    report::Band& continua = r.pageHeader();
    r.pageHeaderOnFirstPage = false;
    continua.name = indice == 0 ? "ppPageHeaderBand2" : "ppPageHeaderBand19";
    continua.height = mm(6);
    for (int c = 0; c < 7; ++c) {
        auto& t = rotulo(continua, kColunasItens[c].titulo, kColunasItens[c].x, 1, kColunasItens[c].largura, 7, true,
                         std::string("ppTituloContinuacao") + std::to_string(c));
        t.alignment = kColunasItens[c].alinhamento;
    }
    // The row position decides: a page that opens with a note's second line (pos_ 1) gets the
    // headings, while one that opens with its first line (pos_ 0) does not, as the note header has
    // just printed them.
    continua.beforePrint = [linhas](report::Band&, bool& imprime) { imprime = linhas->continuacao(); };

    // After the note's last item line: the totals, the carrier and the
    // additional text, on the next page when they do not fit below it.
    report::Band& rod = g.footer();
    rod.name = indice == 0 ? "ppGroupFooterBand2" : "ppGroupFooterBand9";
    rod.height = mm(40);
    // After the last line pos_ can still be above 0, so without this mark a page started by the
    // footer would carry column headings with no lines under them.
    rod.beforePrint = [linhas](report::Band&, bool&) { linhas->noRodape(true); };
    caixa(rod, 0, 2, 190, 12).name =
        indice == 0 ? "ppShapeTotais" : "ppShapeTotaisNFSe";
    const char* totais[][2] = {{"Valor do Frete", "VALOR_FRETE"},
                               {"Valor do Seguro", "VALOR_SEGURO"},
                               {"Desconto", "VALOR_DESCONTO"},
                               {"Outras Despesas", "VALOR_OUTRAS"},
                               {"Valor Total da Nota", "VALOR_TOTAL"}};
    // Five cells at a 38 mm step: the first starts at 2, the last at 2 + 4 * 38 = 154 and ends at
    // 154 + 36 = 190, the right edge of the box.
    for (int i = 0; i < 5; ++i) {
        rotulo(rod, totais[i][0], 2 + i * 38, 3, 36);
        auto& v = campo(rod, totais[i][1], 2 + i * 38, 8, 36, "###,##0.00");
        v.alignment = report::Alignment::Right;
        if (i == 4) v.font.bold = true;
    }
    rotulo(rod, "Transportador", 2, 16, 40, 7, true, indice == 0 ? "ppLabelTransportador" : "ppLabelTransportadorNFSe");
    campo(rod, "TRANSP_NOME", 2, 20, 120);
    campo(rod, "TRANSP_CNPJ", 124, 20, 64);
    rotulo(rod, "Informações Complementares", 2, 26, 80, 7, true,
           indice == 0 ? "ppLabelInformacoes" : "ppLabelInformacoesNFSe");
    campo(rod, "INFORMACOES_COMPLEMENTARES", 2, 31, 186, {}, true).name =
        indice == 0 ? "ppDBInformacoes" : "ppDBInformacoesNFSe";
    (void)notas;
}

// Changes the NF-e report alone, and the captions stay until the next call. The constructor leaves
// them at "Documento", "para", "Conferência".
void ConferenciaEDoc::titulos(const std::string& a, const std::string& b, const std::string& c) {
    ppLabel75->caption = a;
    ppLabel76->caption = b;
    ppLabel77->caption = c;
}

// Closing first makes the query read the key 5 list again, so call this after changing the list.
// On false there is no note to print, and printIfEmpty is off in both reports.
bool ConferenciaEDoc::reabreNFe() {
    Q_DanfeConferencia->close();
    Q_DanfeConferencia->open();
    return !Q_DanfeConferencia->isEmpty();
}

bool ConferenciaEDoc::reabreNFSe() {
    Q_DanfeConferenciaNFSe->close();
    Q_DanfeConferenciaNFSe->open();
    return !Q_DanfeConferenciaNFSe->isEmpty();
}

void ConferenciaEDoc::carregaLogo(report::Image* imagem, int& tag) {
    // A missing or disabled image leaves the tag at 0, so a later print can still load the logo.
    // The tag is set before the attempt, so a failed or empty read is not repeated for this
    // report.
    if (!imagem || !imagem->enabled || tag != 0) return;
    tag = 1;
    try {
        if (auto logo = Funcoes::LogotipoEmpresa(); logo && !logo->empty()) imagem->setPicture(logo->data);
    } catch (const std::exception&) {
        // The report prints without the logo.
    }
}

void ConferenciaEDoc::RelatorioBeforePrint() { carregaLogo(ppImage2, tagLogo_); }
void ConferenciaEDoc::RelatorioNFSeBeforePrint() { carregaLogo(ppImageNFSe, tagLogoNFSe_); }
void ConferenciaEDoc::ppGroupHeaderBand2BeforePrint() {
    // atual_ must be set before the call, because preencheFatura uses it to choose which report's
    // label receives the text.
    atual_ = &Relatorio;
    preencheFatura(*Q_DanfeConferencia);
}
void ConferenciaEDoc::ppDetailBand2BeforePrint() {
    atual_ = &Relatorio;
    preencheItens(*Q_DanfeConferencia);
}
void ConferenciaEDoc::ppGroupHeaderBand9BeforePrint() {
    atual_ = &RelatorioNFSe;
    preencheFatura(*Q_DanfeConferenciaNFSe);
}
void ConferenciaEDoc::ppDetailBand19BeforePrint() {
    atual_ = &RelatorioNFSe;
    preencheItens(*Q_DanfeConferenciaNFSe);
}

void ConferenciaEDoc::preencheFatura(db::Query& notas) {
    const int indice = atual_ == &Relatorio ? 0 : 1;
    db::Query& q = *Q_DanfeConferenciaFatura;
    q.close();
    q.paramByName("ID_NOTA_FISCAL").setValue(notas.fieldByName("ID_NOTA_FISCAL").value());
    q.open();
    // Installments are joined on one wrapped line with four spaces between them, each as number,
    // colon, date and amount, so two read "1: date amount    2: date amount". With none, the label
    // says "Sem duplicatas".
    std::string texto;
    for (q.first(); !q.eof(); q.next()) {
        if (!texto.empty()) texto += "    ";
        texto += q.fieldByName("NDUP").asString() + ": " +
                 core::formatDateTime("dd/mm/yyyy", q.fieldByName("VENCIMENTO").asDateTime()) + " " +
                 numero(q.fieldByName("VDUP"), "###,##0.00");
    }
    fatura_[indice]->caption = texto.empty() ? std::string("Sem duplicatas") : texto;
}

// Leaves the query open on the note's items; carrega copies them out right after this call.
void ConferenciaEDoc::preencheItens(db::Query& notas) {
    db::Query& q = *Q_DanfeConferenciaItem;
    q.close();
    q.paramByName("ID_NOTA_FISCAL").setValue(notas.fieldByName("ID_NOTA_FISCAL").value());
    q.open();
}

// ---------------------------------------------------------------- LinhasConferencia

ConferenciaEDoc::LinhasConferencia::LinhasConferencia(report::RowSource& notas, db::Query& itens,
                                                      std::function<void()> abreItens)
    : notas_(notas), itens_(itens), abreItens_(std::move(abreItens)) {}

// Rebuilds the lines for the note that notas_ stands on, so notas_ must be moved first. Past the
// last note the lines end up empty, but the column names stay, so item fields are still
// recognised. The values are copied because the items query is shared and is reopened for the next
// note.
void ConferenciaEDoc::LinhasConferencia::carrega() {
    linhas_.clear();
    pos_ = 0;
    if (notas_.eof()) return;
    abreItens_();
    colunas_.clear();
    for (int i = 0; i < itens_.fieldCount(); ++i) colunas_.push_back(core::upper(itens_.field(i).fieldName()));
    for (itens_.first(); !itens_.eof(); itens_.next()) {
        std::vector<core::Variant> l;
        for (int i = 0; i < itens_.fieldCount(); ++i) l.push_back(itens_.field(i).value());
        linhas_.push_back(std::move(l));
    }
}

void ConferenciaEDoc::LinhasConferencia::first() {
    notas_.first();
    carrega();
}

void ConferenciaEDoc::LinhasConferencia::next() {
    if (notas_.eof()) return;
    // With three items pos_ goes 0, 1, 2 and the following call moves to the next note. Adding 1
    // on the left, instead of subtracting from size(), also keeps a note without items right: 1 <
    // 0 is false, whereas an unsigned 0 - 1 would wrap round.
    if (pos_ + 1 < linhas_.size()) {
        ++pos_;
        return;
    }
    notas_.next();
    carrega();
}

void ConferenciaEDoc::LinhasConferencia::prior() {
    // At the end there is no current line to step back from, so the note source itself goes back
    // and the last note is loaded again.
    if (!notas_.eof() && pos_ > 0) {
        --pos_;
        return;
    }
    notas_.prior();
    carrega();
    // Going backwards enters a note at its last line, e.g. pos_ 2 of three items; a note without
    // items keeps pos_ 0.
    if (!linhas_.empty()) pos_ = linhas_.size() - 1;
}

int ConferenciaEDoc::LinhasConferencia::coluna(const std::string& nome) const {
    const std::string n = core::upper(nome);
    for (std::size_t i = 0; i < colunas_.size(); ++i)
        if (colunas_[i] == n) return static_cast<int>(i);
    return -1;
}

bool ConferenciaEDoc::LinhasConferencia::hasField(const std::string& nome) const {
    return coluna(nome) >= 0 || notas_.hasField(nome);
}

// Item columns win over note fields of the same name. For a note without items an item column
// gives a Null value and is not looked up in the note, because the names are taken from the open
// query even when it has no rows.
core::Variant ConferenciaEDoc::LinhasConferencia::value(const std::string& nome) const {
    const int c = coluna(nome);
    if (c < 0) return notas_.value(nome);
    return linhas_.empty() ? core::Variant() : linhas_[pos_][static_cast<std::size_t>(c)];
}

// Note fields keep the display text of their source, while item values are converted straight from
// the copied variant.
std::string ConferenciaEDoc::LinhasConferencia::displayText(const std::string& nome) const {
    return coluna(nome) < 0 ? notas_.displayText(nome) : value(nome).toString();
}
