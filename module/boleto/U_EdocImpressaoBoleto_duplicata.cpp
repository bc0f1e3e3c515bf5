// The duplicata print of TF_eDocImpressaoBoleto: the query over the invoices of
// VELTA.CLAUSULA_IN key 8 and its A4 report, one page per duplicata with two
// identical copies.
#include "U_EdocImpressaoBoleto.h"
#include "db/datasource.h"
#include "db/query.h"
#include "framework/ConsultaModulo.h"

namespace {

// The columns of one duplicata; `valor` is the duplicata's value.
std::string colunasDuplicata(const std::string& valor) {
    // The expression in valor is pasted in twice, as the figure and inside EXTENSO, so the amount
    // in digits and in words come from the same value. It must be valid over the tables of
    // kOrigemDuplicata. The aliases are the names the report fields bind to, so renaming one means
    // changing via as well.
    return "SELECT E.RAZAO_SOCIAL EMPRESA, E.ENDERECO || ', ' || E.NUMERO ENDERECO_EMPRESA, E.BAIRRO BAIRRO_EMPRESA,\n"
           "       E.CIDADE || '-' || E.UF || '             ' || 'Fone ' || E.TELEFONE CIDADE_FONE_EMPRESA,\n"
           "       'Insc. CNPJ: ' || E.CGC || '             ' || 'Insc. Est.: ' || E.INSCRICAO_ESTADUAL "
           "CNPJ_INSC_EMPRESA,\n"
           "       NS.NOTA_SAIDA NUMERO_FATURA, NS.VALOR_TOTAL VALOR_FATURA, T.NUMERO_TITULO NUMERO_DUPLICATA,\n"
           "       " +
           valor +
           " VALOR_DUPLICATA, T.DATA_EMISSAO, T.DATA_VENCIMENTO, T.DESCONTO, T.DATA_DESCONTO,\n"
           "       C.RAZAO_SOCIAL SACADO, C.ENDERECO, C.CIDADE, C.UF, C.CEP, VELTA.FORMATA_CNPJ(C.CGC) CNPJ,\n"
           "       C.INSCRICAO_ESTADUAL, '**' || VELTA.EXTENSO(" +
           valor +
           ") || '**' VALOR_EXTENSO,\n"
           "       NS.SEQUENCIAL_NOTA_SAIDA, E.LOGOTIPO,\n"
           "       'Reconheço (cemos) a exatidão desta DUPLICATA DE VENDA MERCANTIL, na importância acima que pagarei "
           "à '\n"
           "       || E.RAZAO_SOCIAL || '., ou à sua ordem na praça e vencimento acima indicados.' MENSAGEM,\n"
           "       T.SEQUENCIAL_TITULO_RECEBER\n";
}

// Shared by both halves of the union; it ends inside the WHERE clause so that each half can append
// its own link to the invoice. ESPECIE_COBRANCA supplies no column, but its inner join leaves out
// receivables without a matching kind. The customer is the invoice's, while the company is the
// receivable's.
const char* const kOrigemDuplicata =
    "  FROM VELTA_FIN.TITULO_RECEBER T, VELTA_FIN.RELACIONAMENTO_TITULO_RECEBER R, VELTA_FIN.ESPECIE_COBRANCA EC,\n"
    "       VELTA_MAT.NOTA_SAIDA NS, VELTA_FIN.CLIENTE C, VELTA_FIS.EMPRESA E\n"
    " WHERE R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER\n"
    "   AND EC.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA\n"
    "   AND C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE\n"
    "   AND E.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
    "   AND T.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM VELTA.EMPRESAS_PERMITIDAS P)\n"
    "   AND NS.SEQUENCIAL_NOTA_SAIDA IN (SELECT K.NUMERO FROM VELTA.CLAUSULA_IN K WHERE K.CHAVE = 8)\n";

std::string sqlDuplicata() {
    // The first half takes relations that name the invoice, the second those that name only its
    // order. The IS NULL test keeps a relation from appearing in both, which matters because UNION
    // ALL removes no duplicates. In the second half the value is the invoice total: a receivable
    // of 300 linked through the order of an invoice of 1000 prints 1000. The outer select lets the
    // sort use the column aliases.
    return "SELECT * FROM (\n" + colunasDuplicata("T.VALOR") + kOrigemDuplicata +
           "   AND R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
           "UNION ALL\n" +
           colunasDuplicata("NS.VALOR_TOTAL") + kOrigemDuplicata +
           "   AND R.SEQUENCIAL_NOTA_SAIDA IS NULL\n"
           "   AND R.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
           ") ORDER BY SACADO, NUMERO_FATURA, DATA_VENCIMENTO";
}

// The second section formats negative values. The 0 before the decimals keeps a digit there, so
// half a unit shows a leading zero.
constexpr const char* kValor = "#,0.00;-#,0.00";
constexpr const char* kData = "dd/mm/yyyy";

// The layout below is written in millimetres and converted here, so positions can be added and
// compared as measured on paper.
double mm(double v) { return report::mmToUnits(v); }

report::Font fonte(double tamanho, bool negrito = false) {
    report::Font f;
    f.size = tamanho;
    f.bold = negrito;
    return f;
}

report::Label& rotulo(report::Band& b, const std::string& texto, double x, double y, double w, double h,
                      double tamanho = 7, bool negrito = false) {
    auto& l = b.add<report::Label>();
    l.caption = texto;
    l.left = mm(x);
    l.top = mm(y);
    l.width = mm(w);
    l.height = mm(h);
    l.font = fonte(tamanho, negrito);
    return l;
}

// nome must be a column alias of sqlDuplicata. The returned reference is the element inside the
// band, which lets via turn on word wrap after placing it.
report::DBText& campo(report::Band& b, const std::string& nome, double x, double y, double w, double h,
                      const std::string& formato = {}, double tamanho = 8, bool negrito = false) {
    auto& t = b.add<report::DBText>();
    t.field = nome;
    t.displayFormat = formato;
    t.left = mm(x);
    t.top = mm(y);
    t.width = mm(w);
    t.height = mm(h);
    t.font = fonte(tamanho, negrito);
    return t;
}

void caixa(report::Band& b, double x, double y, double w, double h) {
    auto& s = b.add<report::Shape>();
    s.shape = report::ShapeKind::Rectangle;
    s.left = mm(x);
    s.top = mm(y);
    s.width = mm(w);
    s.height = mm(h);
}

// One copy of the duplicata from `y` down (about 140 mm).
void via(report::Band& b, double y, const std::string& nomeVia) {
    // The logo is fitted into 30 by 18 mm without distortion; the company lines start at 34 mm,
    // leaving a gap of 4 mm.
    auto& logo = b.add<report::Image>("Logotipo");
    logo.field = "LOGOTIPO";
    logo.fit = report::ImageFit::KeepAspect;
    logo.left = 0;
    logo.top = mm(y);
    logo.width = mm(30);
    logo.height = mm(18);
    campo(b, "EMPRESA", 34, y, 110, 5, {}, 10, true);
    campo(b, "ENDERECO_EMPRESA", 34, y + 5, 110, 4);
    campo(b, "BAIRRO_EMPRESA", 34, y + 9, 110, 4);
    campo(b, "CIDADE_FONE_EMPRESA", 34, y + 13, 110, 4);
    campo(b, "CNPJ_INSC_EMPRESA", 34, y + 17, 110, 4);
    rotulo(b, nomeVia, 170, y, 26, 5, 9, true);
    rotulo(b, "DATA DE EMISSÃO:", 148, y + 7, 28, 4);
    campo(b, "DATA_EMISSAO", 176, y + 7, 22, 4, kData);
    caixa(b, 148, y + 12, 49, 12);
    rotulo(b, "Para uso da Instituição Financeira", 149, y + 13, 47, 4, 6);

    // Each block's top is derived from the one above, so moving one shifts all that follow. With y
    // = 0 the tops are t = 26, s = 44, e = 76 and m = 90, and the last line ends at 112 mm.
    const double t = y + 26;
    caixa(b, 0, t, 197, 16);
    rotulo(b, "F A T U R A", 2, t + 1, 60, 4, 8, true);
    rotulo(b, "Valor R$", 2, t + 6, 28, 4);
    campo(b, "VALOR_FATURA", 2, t + 10, 28, 5, kValor);
    rotulo(b, "Número", 32, t + 6, 26, 4);
    campo(b, "NUMERO_FATURA", 32, t + 10, 26, 5);
    rotulo(b, "D U P L I C A T A", 64, t + 1, 80, 4, 8, true);
    rotulo(b, "Valor R$", 64, t + 6, 30, 4);
    campo(b, "VALOR_DUPLICATA", 64, t + 10, 30, 5, kValor);
    rotulo(b, "N° Ordem", 96, t + 6, 30, 4);
    campo(b, "NUMERO_DUPLICATA", 96, t + 10, 30, 5);
    rotulo(b, "VENCIMENTO", 128, t + 6, 30, 4);
    campo(b, "DATA_VENCIMENTO", 128, t + 10, 30, 5, kData);
    rotulo(b, "Desconto de", 160, t + 1, 36, 4);
    campo(b, "DESCONTO", 160, t + 5, 36, 4, kValor);
    rotulo(b, "até", 160, t + 9, 8, 4);
    campo(b, "DATA_DESCONTO", 168, t + 9, 28, 4, kData);

    const double s = t + 18;
    caixa(b, 0, s, 197, 30);
    rotulo(b, "Nome Sacado:", 2, s + 1, 26, 4);
    campo(b, "SACADO", 28, s + 1, 165, 4, {}, 8, true);
    rotulo(b, "Endereço:", 2, s + 6, 26, 4);
    campo(b, "ENDERECO", 28, s + 6, 165, 4);
    rotulo(b, "Município:", 2, s + 11, 26, 4);
    campo(b, "CIDADE", 28, s + 11, 70, 4);
    rotulo(b, "Estado:", 100, s + 11, 14, 4);
    campo(b, "UF", 114, s + 11, 10, 4);
    rotulo(b, "Cep:", 128, s + 11, 10, 4);
    campo(b, "CEP", 138, s + 11, 30, 4);
    rotulo(b, "Praça Pagto.:", 2, s + 16, 26, 4);
    // The place of payment is printed from the customer's city, the same column as the
    // municipality above.
    campo(b, "CIDADE", 28, s + 16, 70, 4);
    rotulo(b, "Insc. CNPJ N°:", 2, s + 21, 26, 4);
    campo(b, "CNPJ", 28, s + 21, 70, 4);
    rotulo(b, "Inscr. Est. N°:", 100, s + 21, 26, 4);
    campo(b, "INSCRICAO_ESTADUAL", 126, s + 21, 60, 4);

    const double e = s + 32;
    caixa(b, 0, e, 197, 12);
    rotulo(b, "VALOR POR", 2, e + 1, 24, 4, 7, true);
    rotulo(b, "EXTENSO", 2, e + 5, 24, 4, 7, true);
    auto& extenso = campo(b, "VALOR_EXTENSO", 28, e + 1, 167, 10);
    // Long amounts in words run over several lines; the 10 mm field starts 1 mm into the 12 mm box
    // and so stays inside it.
    extenso.wordWrap = true;

    const double m = e + 14;
    auto& mensagem = campo(b, "MENSAGEM", 0, m, 197, 9, {}, 7);
    // The acknowledgement contains the company's name and so varies in length; it wraps within 9
    // mm, and the signature lines start 14 mm below its top.
    mensagem.wordWrap = true;
    rotulo(b, "Em ______/_______/_______", 2, m + 14, 60, 4);
    rotulo(b, "Data do Aceite", 2, m + 18, 60, 4);
    rotulo(b, "Assinatura do Sacado", 70, m + 18, 60, 4);
    rotulo(b, "Assinatura do emitente", 140, m + 14, 57, 4);
    campo(b, "EMPRESA", 140, m + 18, 57, 4, {}, 7);
}

} // namespace

// Called from the constructor. It only builds the query and the layout; the rows of key 8 are not
// read here.
void TF_eDocImpressaoBoleto::montaDuplicata() {
    Q_Duplicata = framework::ConsultaModulo(sqlDuplicata(), "Q_Duplicata");
    // The data source and the report source both refer to Q_Duplicata without owning it, so
    // replacing the query later means rebuilding them too.
    DS_Duplicata = std::make_unique<db::DataSource>("DS_Duplicata", Q_Duplicata.get());
    ppBDEPpDuplicata = std::make_unique<report::DataSetSource>(*Q_Duplicata);
    ppRpDuplicata.title = "Duplicata";
    ppRpDuplicata.page.paper = report::PaperSize::A4;
    // A4 is 210 mm wide, so margins of 6.35 mm leave 197.3 mm, just enough for the 197 mm boxes of
    // via. Wider margins would need a narrower layout.
    ppRpDuplicata.page.leftMargin = ppRpDuplicata.page.rightMargin = 6.35;
    ppRpDuplicata.page.topMargin = ppRpDuplicata.page.bottomMargin = 6.35;
    ppRpDuplicata.dataSet = ppBDEPpDuplicata.get();
    ppRpDuplicata.printIfEmpty = false;
    report::Band& detalhe = ppRpDuplicata.detail();
    // A detail band as tall as the printable area gives each row a page of its own. The height is
    // already in report units, so it does not go through mm.
    detalhe.height = ppRpDuplicata.page.contentHeightUnits();
    via(detalhe, 0, "1ª Via");
    auto& corte = detalhe.add<report::Shape>();
    corte.shape = report::ShapeKind::HorizontalLine;
    corte.left = 0;
    // The dividing line lies between the first copy, which ends at 112 mm, and the second, which
    // starts at 145 mm.
    corte.top = mm(142);
    corte.width = mm(197);
    corte.height = mm(1);
    // Starting at 145 mm, the second copy ends at 257 mm, within the 284.3 mm that the margins
    // leave of A4's 297 mm.
    via(detalhe, 145, "2ª Via");
}
