// The slip's layout on A4 through the report engine: the delivery receipt
// (when asked), the payer's receipt and the compensation slip with the typed
// line and the Interleaved 2 of 5 bar code.
#include <algorithm>

#include "BoletoCodigos.h"
#include "U_gbTitulo.h"
#include "core/errors.h"
#include "core/format.h"
#include "report/document.h"
#include "report/model.h"
#include "report/output.h"

namespace {

using report::mmToUnits;

// Draws in millimetres on one report band and converts each position to the engine's units, so the
// layout functions below can be written with a ruler. The title's codes and instruction lines are
// worked out first. Then the optional delivery receipt, one of three receipts and the compensation
// slip are drawn from top to bottom on the same band. Each part above the slip takes the top
// position y and returns where the next part may start. The finished report is laid out as a
// document, which GerarPDF writes to a file. Folha holds the band by reference, so the band must
// outlive it.
struct Folha {
    report::Band& band;

    // Adds one label and hands it back by reference for further settings. Position and size are in
    // millimetres from the band's corner, while tamanho is a font size and is passed on
    // unconverted.
    report::Label& texto(double x, double y, double w, double h, const std::string& t, double tamanho = 7.5,
                         bool negrito = false, report::Alignment a = report::Alignment::Left) {
        auto& l = band.add<report::Label>();
        l.left = mmToUnits(x);
        l.top = mmToUnits(y);
        l.width = mmToUnits(w);
        l.height = mmToUnits(h);
        l.caption = t;
        l.font.size = tamanho;
        l.font.bold = negrito;
        l.alignment = a;
        return l;
    }
    void caixa(double x, double y, double w, double h) {
        auto& s = band.add<report::Shape>();
        s.shape = report::ShapeKind::Rectangle;
        s.left = mmToUnits(x);
        s.top = mmToUnits(y);
        s.width = mmToUnits(w);
        s.height = mmToUnits(h);
        s.penWidth = 0.8;
    }
    void linha(double x, double y, double w) {
        auto& s = band.add<report::Shape>();
        s.shape = report::ShapeKind::HorizontalLine;
        s.left = mmToUnits(x);
        s.top = mmToUnits(y);
        s.width = mmToUnits(w);
        // A height of one engine unit, not a converted millimetre: the shape is a horizontal line
        // and penWidth gives its thickness.
        s.height = 1;
        s.penWidth = 0.6;
    }
    // A box with its caption at the top and the value below.
    void campo(double x, double y, double w, double h, const std::string& titulo, const std::string& valor,
               bool direita = false, bool negrito = false) {
        // The caption takes the top 3 mm and the value gets what is left less a small margin: an 8
        // mm box leaves 4.8 mm for the value, a 6.5 mm one 3.3 mm. A lower box would soon leave
        // the value no room.
        caixa(x, y, w, h);
        texto(x + 0.8, y + 0.3, w - 1.6, 3, titulo, 5.5);
        texto(x + 0.8, y + 3.0, w - 1.6, h - 3.2, valor, 8, negrito,
              direita ? report::Alignment::Right : report::Alignment::Left);
    }
};

// A date of zero, the default of the title's dates, counts as not set and leaves its box empty.
std::string data(core::DateTime d) { return d > 0 ? core::formatDateTime("dd/mm/yyyy", d) : std::string(); }
// Zero and negative amounts give an empty text, so an amount that was not filled in leaves a blank
// box instead of a printed zero.
std::string valor(double v) { return v > 0 ? core::formatFloat(",0.00", v) : std::string(); }

// "CNPJ: 04.407.136/0001-71" or "CPF: 123.456.789-01" by the number's length.
std::string documento(const TgbPessoa& p) {
    // Without a single digit there is nothing to label; pessoa() then prints the name alone.
    if (gb::SoDigitos(p.NumeroCPFCGC).empty()) return {};
    const std::string f = FormataCPFCNPJ(p.TipoInscricao, p.NumeroCPFCGC);
    // The label follows the shape of the formatted text, not TipoInscricao. A formatted CPF has 14
    // characters, but so has a bare CNPJ, hence the test for the point at index 3.
    // "04.407.136/0001-71" has 18. Text that FormataCPFCNPJ returned as given normally falls to
    // the neutral label.
    const char* rotulo = f.size() == 14 && f[3] == '.' ? "CPF: " : f.size() == 18 ? "CNPJ: " : "CPF/CNPJ: ";
    return rotulo + f;
}

std::string pessoa(const TgbPessoa& p) {
    const std::string doc = documento(p);
    return doc.empty() ? p.Nome : p.Nome + " - " + doc;
}

// Joins the parts that are filled in, each bringing its own separator, so an empty part leaves no
// stray mark: "Rua A, 10 - Centro - CEP 01310-100 Santos/SP".
std::string endereco(const TgbEndereco& e) {
    std::string r = e.Rua;
    if (!e.Numero.empty()) r += ", " + e.Numero;
    if (!e.Complemento.empty()) r += " " + e.Complemento;
    if (!e.Bairro.empty()) r += " - " + e.Bairro;
    std::string cidade = e.Cidade;
    if (!e.Estado.empty()) cidade += "/" + e.Estado;
    const std::string cep = gb::SoDigitos(e.CEP);
    // Only a CEP of eight digits is regrouped ("01310100" becomes "01310-100"); any other is
    // printed as it was typed.
    if (!e.CEP.empty()) cidade = "CEP " + (cep.size() == 8 ? cep.substr(0, 5) + "-" + cep.substr(5) : e.CEP) + " " + cidade;
    return cidade.empty() ? r : r + " - " + cidade;
}

std::string agenciaCodigo(const TgbTitulo& t) {
    const TgbContaBancaria& c = t.Cedente.ContaBancaria;
    // Sicredi: cooperative, post and beneficiary code, "0165.02.12345".
    if (gb::AjustaDireita(gb::SoDigitos(c.Banco.Codigo), 3) == "748")
        return gb::AjustaDireita(gb::SoDigitos(c.CodigoAgencia), 4) + "." +
               gb::AjustaDireita(gb::SoDigitos(c.PostoAgencia), 2) + "." +
               gb::AjustaDireita(gb::SoDigitos(t.Cedente.CodigoCedente), 5);
    std::string r = c.CodigoAgencia;
    if (!c.DigitoAgencia.empty()) r += "-" + c.DigitoAgencia;
    // Without a beneficiary code the account number stands in for it. The number and its digit are
    // chosen by the same test, so a digit is never printed beside the other number. Agency 1234
    // and account 12345 with digit 6 give "1234 / 12345-6".
    std::string codigo = t.Cedente.CodigoCedente.empty() ? c.NumeroConta : t.Cedente.CodigoCedente;
    const std::string dig = t.Cedente.CodigoCedente.empty() ? c.DigitoConta : t.Cedente.DigitoCodigoCedente;
    if (!dig.empty()) codigo += "-" + dig;
    return r + " / " + codigo;
}

std::string nomeCedente(const TgbTitulo& t) {
    // Copies just the TgbPessoa part of the cedente, so the company name can replace an empty Nome
    // here without changing the title.
    TgbPessoa p = t.Cedente;
    if (p.Nome.empty()) p.Nome = t.Cedente.RazaoSocial;
    return pessoa(p);
}

// The dotted cutting line across the page at y.
void corte(Folha& f, double y) {
    f.texto(0, y, 190, 3,
            "- - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - "
            "- - - - - - Corte na linha pontilhada",
            5.5);
}

// The bank's code with its digit and the part's title: 6 mm from y.
void cabecalho(Folha& f, const TgbTitulo& t, double y, const std::string& titulo) {
    f.texto(0, y, 40, 6, t.Cedente.ContaBancaria.Banco.CodigoComDigito(), 12, true);
    f.texto(100, y + 1, 90, 5, titulo, 9, true, report::Alignment::Right);
}

// Delivery receipt: 45 mm from y.
double comprovante(Folha& f, const TgbTitulo& t, const TgbCodigoBarra& cb, double y) {
    const double w = 190;
    cabecalho(f, t, y, "Comprovante de Entrega");
    y += 6;
    f.campo(0, y, 120, 8, "Beneficiário", nomeCedente(t));
    f.campo(120, y, 35, 8, "Nosso Número", cb.Campo.nossoNumeroImpresso, true);
    f.campo(155, y, 35, 8, "Vencimento", data(t.DataVencimento), true);
    y += 8;
    f.campo(0, y, 120, 8, "Pagador", pessoa(t.Sacado));
    f.campo(120, y, 35, 8, "Nº do Documento", t.NumeroDocumento, true);
    f.campo(155, y, 35, 8, "Valor do Documento", valor(t.ValorDocumento), true);
    y += 8;
    f.campo(0, y, 60, 10, "Recebi(emos) o bloqueto com as características acima", "");
    f.campo(60, y, 30, 10, "Data", "");
    f.campo(90, y, 60, 10, "Assinatura", "");
    f.campo(150, y, 40, 10, "Data", "");
    // The 10 mm box and a 2 mm gap before the cutting line.
    y += 12;
    f.texto(0, y, w, 3,
            "- - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - "
            "- - - - - - Corte na linha pontilhada",
            5.5);
    // The new y is the top of the next part; Documento stacks the parts by passing it on.
    return y + 5;
}

// The full payer's receipt, 62 mm high from y to the returned position. It shares its values with
// the compensation slip through the same helpers, so both parts show the same agency, number, date
// and amount.
double recibo(Folha& f, const TgbTitulo& t, const TgbCodigoBarra& cb, const std::vector<std::string>& mensagem,
              const std::string& origem, double y) {
    cabecalho(f, t, y, "Recibo do Pagador");
    y += 6;
    f.campo(0, y, 100, 8, "Beneficiário", nomeCedente(t));
    f.campo(100, y, 50, 8, "Agência / Código do Beneficiário", agenciaCodigo(t), true);
    f.campo(150, y, 40, 8, "Vencimento", data(t.DataVencimento), true, true);
    y += 8;
    f.campo(0, y, 100, 8, "Pagador", pessoa(t.Sacado));
    f.campo(100, y, 50, 8, "Nosso Número", cb.Campo.nossoNumeroImpresso, true);
    f.campo(150, y, 40, 8, "Valor do Documento", valor(t.ValorDocumento), true, true);
    y += 8;
    f.campo(0, y, 50, 8, "Nº do Documento", t.NumeroDocumento);
    f.campo(50, y, 50, 8, "Data do Documento", data(t.DataDocumento));
    f.campo(100, y, 50, 8, "Carteira", t.Carteira);
    f.campo(150, y, 40, 8, "(=) Valor Cobrado", "", true);
    y += 8;
    // LinhaDigitavelRecibPagador is a text flag: "1" prints the typed line on the receipt, any
    // other value leaves it out.
    const std::string linha = t.Cedente.LinhaDigitavelRecibPagador == "1" ? cb.LinhaDigitavelFormatada : std::string();
    std::string instr;
    // At most six instruction lines go on the receipt, against ten on the compensation slip; later
    // ones are dropped here. The line break is put before each line but the first, so the text
    // does not end in an empty line.
    for (std::size_t i = 0; i < mensagem.size() && i < 6; ++i) instr += (i ? "\n" : "") + mensagem[i];
    f.campo(0, y, 150, 22, "Instruções", instr);
    f.campo(150, y, 40, 22, "Autenticação Mecânica", "");
    y += 22;
    if (!linha.empty()) f.texto(0, y + 0.5, 150, 4, linha, 8, true);
    // Shares the 5 mm strip with the typed line: that one ends at 150 mm, where this one begins.
    f.texto(150, y + 0.5, 40, 3, "Origem: " + origem, 5.5, false, report::Alignment::Right);
    y += 5;
    corte(f, y);
    return y + 5;
}

// A carnet's receipt stub on top of the slip: 27 mm from y.
double canhoto(Folha& f, const TgbTitulo& t, const TgbCodigoBarra& cb, double y) {
    cabecalho(f, t, y, "Recibo do Pagador");
    y += 6;
    f.campo(0, y, 30, 8, "Vencimento", data(t.DataVencimento), true, true);
    f.campo(30, y, 50, 8, "Agência / Código do Beneficiário", agenciaCodigo(t), true);
    f.campo(80, y, 40, 8, "Nosso Número", cb.Campo.nossoNumeroImpresso, true);
    f.campo(120, y, 35, 8, "Nº do Documento", t.NumeroDocumento, true);
    f.campo(155, y, 35, 8, "(=) Valor do Documento", valor(t.ValorDocumento), true, true);
    y += 8;
    f.campo(0, y, 95, 8, "Beneficiário", nomeCedente(t));
    f.campo(95, y, 95, 8, "Pagador", pessoa(t.Sacado));
    y += 9;
    corte(f, y);
    return y + 5;
}

// The receipt of the bank's own layout, its HTML printed as text: 52 mm from y.
double reciboPersonalizado(Folha& f, const TgbTitulo& t, double y) {
    cabecalho(f, t, y, "Recibo do Pagador");
    y += 6;
    f.caixa(0, y, 190, 40);
    // Inset by 0.8 mm on every side of the 190 by 40 mm frame, hence 188.4 by 38.4. The frame does
    // not grow with the text, so the receipt's height stays fixed whatever the HTML holds.
    f.texto(0.8, y + 0.8, 188.4, 38.4, TextoDoHTML(t.HTMLRecibo), 7.5);
    y += 41;
    corte(f, y);
    return y + 5;
}

// The compensation slip, the part the bank reads. It is drawn last and returns no position. From y
// to the foot of the bar code it takes 105.5 mm, so a taller row here must be made up for
// elsewhere to stay within the 108 mm noted below.
void ficha(Folha& f, const TgbTitulo& t, const TgbCodigoBarra& cb, const std::vector<std::string>& mensagem, double y) {
    f.texto(0, y, 40, 7, t.Cedente.ContaBancaria.Banco.CodigoComDigito(), 13, true);
    f.texto(42, y + 1, 148, 6, cb.LinhaDigitavelFormatada, 11, true, report::Alignment::Right);
    y += 7;
    f.linha(0, y, 190);
    f.campo(0, y, 145, 8, "Local de Pagamento", t.LocalPagamento);
    f.campo(145, y, 45, 8, "Vencimento", data(t.DataVencimento), true, true);
    y += 8;
    f.campo(0, y, 145, 8, "Beneficiário",
            nomeCedente(t) + (t.Cedente.EnderecoCedente.empty() ? "" : " - " + t.Cedente.EnderecoCedente));
    f.campo(145, y, 45, 8, "Agência / Código do Beneficiário", agenciaCodigo(t), true);
    y += 8;
    f.campo(0, y, 28, 8, "Data do Documento", data(t.DataDocumento));
    f.campo(28, y, 40, 8, "Nº do Documento", t.NumeroDocumento);
    f.campo(68, y, 22, 8, "Espécie Doc.", SiglaEspecieDocumento(t.EspecieDocumento));
    f.campo(90, y, 15, 8, "Aceite", t.AceiteDocumento == TAceiteDocumento::adSim ? "S" : "N");
    f.campo(105, y, 40, 8, "Data Processamento", data(t.DataProcessamento));
    f.campo(145, y, 45, 8, "Nosso Número", cb.Campo.nossoNumeroImpresso, true);
    y += 8;
    f.campo(0, y, 28, 8, "Uso do Banco", t.Cedente.ContaBancaria.UsoBanco);
    f.campo(28, y, 20, 8, "Carteira", t.Carteira);
    f.campo(48, y, 20, 8, "Espécie", "R$");
    f.campo(68, y, 37, 8, "Quantidade", "");
    f.campo(105, y, 40, 8, "Valor", "");
    f.campo(145, y, 45, 8, "(=) Valor do Documento", valor(t.ValorDocumento), true, true);
    y += 8;
    std::string instr;
    for (std::size_t i = 0; i < mensagem.size() && i < 10; ++i) instr += (i ? "\n" : "") + mensagem[i];
    // The slip keeps within the standard's 108 mm of height.
    f.caixa(0, y, 145, 32.5);
    // The box is put together by hand with the offsets of campo(), because campo() sets its value
    // at size 8 and the instructions use 7.
    f.texto(0.8, y + 0.3, 143.4, 3, "Instruções (Texto de responsabilidade do beneficiário)", 5.5);
    f.texto(0.8, y + 3.0, 143.4, 29.3, instr, 7);
    const char* const lado[] = {"(-) Desconto / Abatimento", "(-) Outras Deduções", "(+) Mora / Multa",
                                "(+) Outros Acréscimos", "(=) Valor Cobrado"};
    // Five boxes of 6.5 mm make 32.5 mm, the height of the instruction box at their left, so both
    // columns end on the same line. Only the first gets a value, the sum of the three reductions,
    // and it too stays blank when that sum is zero.
    for (int i = 0; i < 5; ++i)
        f.campo(145, y + 6.5 * i, 45, 6.5, lado[i],
                i == 0 ? valor(t.ValorDesconto + t.ValorAbatimento + t.DescontoAbatimento) : std::string(), true);
    y += 32.5;
    f.campo(0, y, 190, 12, "Pagador", pessoa(t.Sacado) + "\n" + endereco(t.Sacado.Endereco));
    y += 12;
    std::string avalista = t.SacadoAvalista.Nome;
    // The dash is added only when there is a name before it. The number is printed as stored,
    // without the formatting the payer's number gets.
    if (!t.SacadoAvalista.NumeroCPFCGC.empty())
        avalista += (avalista.empty() ? "" : " - ") + t.SacadoAvalista.NumeroCPFCGC;
    f.campo(0, y, 145, 7, "Sacador / Avalista", avalista);
    f.texto(145, y + 0.5, 45, 6, "Autenticação Mecânica -\nFicha de Compensação", 6, false, report::Alignment::Right);
    y += 9;
    auto& codigo = f.band.add<report::Barcode>("CodigoBarras");
    // Interleaved 2 of 5 codes digits in pairs and so needs an even count, which the 44 digits
    // meet. The data is the bar code's own number, not the typed line, whose digits are arranged
    // differently.
    codigo.symbology = report::BarcodeType::Interleaved2of5;
    codigo.data = cb.Codigo;
    codigo.left = mmToUnits(5);
    codigo.top = mmToUnits(y);
    // 103 by 13 mm is the size the Brazilian slip standard sets for the bars. The 5 mm at the left
    // leaves the blank zone a reader needs before the first bar.
    codigo.width = mmToUnits(103);
    codigo.height = mmToUnits(13);
}

} // namespace

report::Document TgbTitulo::Documento(const std::string& OrigemGeracao) const {
    // Comes first because it throws for a bank without layout or values that do not fit; nothing
    // has been laid out by then.
    const TgbCodigoBarra cb = CodigoBarra();
    const std::vector<std::string> mensagem = MensagemImpressa();

    report::Report r;
    r.page.leftMargin = r.page.rightMargin = 10;
    r.page.topMargin = r.page.bottomMargin = 8;
    // The extra margin is added to the page's own 8 mm. A negative value counts as 0 and more than
    // 100 mm as 100.
    r.page.topMargin += std::clamp(MargemSuperior, 0.0, 100.0);
    report::Band& band = r.detail();
    // Read after the margins are set, since they decide the content height: a larger
    // MargemSuperior gives a shorter band.
    band.height = r.page.contentHeightUnits() - 2;
    Folha f{band};
    // The running top in millimetres. A part that is not printed leaves it where it is, so the
    // following parts move up.
    double y = 0;
    if (ImprimeComprovanteEntrega == TImprimeComprovanteEntrega::aSim) y = comprovante(f, *this, cb, y);
    switch (LayoutRecibo) {
    case TLayoutRecibo::lrReciboPagador: y = recibo(f, *this, cb, mensagem, OrigemGeracao, y); break;
    case TLayoutRecibo::lrCarneReciboTopo: y = canhoto(f, *this, cb, y); break;
    case TLayoutRecibo::lrReciboPersonalizado: y = reciboPersonalizado(f, *this, y); break;
    }
    ficha(f, *this, cb, mensagem, y + 2);
    return report::layout(r);
}

void TgbTitulo::GerarPDF(const std::string& Operacao, const std::string& OrigemGeracao, std::string& Arquivo,
                         std::vector<std::string>& MensagemInstrucao) const {
    // Checked before anything else, so a refused operation creates no file and leaves both output
    // arguments as they were.
    if (Operacao != "X") throw core::Exception("Operação de geração do boleto não atendida: \"" + Operacao + "\"");
    const report::Document doc = Documento(OrigemGeracao);
    // Keeps the digits alone: 12/02/2025 09:30:15 becomes 12022025093015.
    const std::string carimbo = gb::SoDigitos(core::formatDateTime("dd/mm/yyyy hh:nn:ss", core::Clock::now()));
    std::string nome = "Tit" + NossoNumero + NumeroDocumento + carimbo + ".pdf";
    // The name is made of the title's own values: no folder parts may come from them.
    std::replace_if(
        nome.begin(), nome.end(), [](char c) { return c == '/' || c == '\\' || c == '\0'; }, '-');
    // Joined without a separator, so PastaPDF() has to return its path with the final slash.
    const std::string caminho = PastaPDF() + nome;
    // The engine's own writer: the slip's fonts are cut from fonts read once
    // for the process, not read again for every slip of a run.
    report::PdfOptions opcoes;
    opcoes.ownWriter = true;
    report::exportPdf(doc, caminho, opcoes);
    // The outputs are set after the export has returned. If it throws, the caller's Arquivo does
    // not name a file that was never finished.
    Arquivo = caminho;
    MensagemInstrucao = MensagemImpressa();
}
