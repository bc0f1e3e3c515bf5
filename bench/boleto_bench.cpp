// The slips of a run: 100 Bradesco slips each rendered into a PDF file of its
// own by the component and the files merged into the run's "Merge.pdf", as the
// slip run does, beside Qt's PDF writer and zint writing the same bar codes,
// typed lines, texts and boxes as one 100-page file (the floor of any slip
// writer on Qt's PDF engine).
//
//   build/bin/boleto_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//
// compares the minima of the two.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <zint.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "U_gbTitulo.h"
#include "core/datetime.h"
#include "io/files.h"
#include "report/document.h"
#include "routines/FuncoesInterface.h"

namespace {

// Both benchmarks start from the hundred titles boletos() builds. The component benchmark lays
// out, renders and merges them inside its timed loop. The floor has paginas() flatten each title's
// laid-out document into a Pagina beforehand, so its loop times the painting, the bar code
// encoding and the writing of one file. Pagina coordinates are already in device pixels, which
// ties kEscala to the resolution set on the writer. app() has to run before fonts or painters are
// used, so both benchmarks call it first.
constexpr int kBoletos = 100;

// Built on the first call and kept in function statics, because Qt holds references to argc and
// argv for as long as the application object lives.
QGuiApplication& app() {
    static int argc = 1;
    static char arg0[] = "boleto_bench";
    static char* argv[] = {arg0, nullptr};
    // The platform plugin is chosen in the QGuiApplication constructor, so the variable must be
    // set before that line. A value already in the environment wins; without one, no display is
    // needed.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication a(argc, argv);
    return a;
}

// The i-th slip of the run: a Bradesco title with its own number, payer and value.
TgbTitulo boleto(int i) {
    TgbTitulo t;
    t.Cedente.ContaBancaria.Banco.Codigo = "237";
    t.Cedente.ContaBancaria.CodigoAgencia = "1234";
    t.Cedente.ContaBancaria.DigitoAgencia = "5";
    t.Cedente.ContaBancaria.NumeroConta = "12345";
    t.Cedente.ContaBancaria.DigitoConta = "6";
    t.Cedente.ContaBancaria.ImprimirDigitoBoleto = 1;
    t.Cedente.Nome = "EMPRESA DEMONSTRAÇÃO INDÚSTRIA E COMÉRCIO LTDA";
    t.Cedente.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    t.Cedente.NumeroCPFCGC = "04407136000171";
    t.Cedente.EnderecoCedente = "Rua das Indústrias, 1500 - Distrito Industrial - Joinville/SC";
    t.Carteira = "09";
    t.NossoNumero = std::to_string(1000 + i);
    t.NumeroDocumento = "NF" + std::to_string(50000 + i) + "-1";
    // Due dates stay inside March 2025: i = 27 gives the 28th and i = 28 wraps round to the 1st.
    t.DataVencimento = core::encodeDate(2025, 3, 1) + i % 28;
    t.DataDocumento = core::encodeDate(2025, 2, 10);
    t.DataProcessamento = core::encodeDate(2025, 2, 10);
    // Amounts run from 137.41 for i = 1 to 3841.00 for i = 100, so the value fields differ from
    // slip to slip.
    t.ValorDocumento = 100.0 + i * 37.41;
    t.AceiteDocumento = TAceiteDocumento::adNao;
    t.EspecieDocumento = TEspecieDocumento::edDuplicataMercantil;
    t.Sacado.Nome = "CLIENTE " + std::to_string(i) + " DISTRIBUIDORA DE ALIMENTOS LTDA";
    t.Sacado.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    // Ten fixed digits plus a four-digit counter make the 14 of a company number: i = 1 gives
    // 11222333001001.
    t.Sacado.NumeroCPFCGC = "1122233300" + std::to_string(1000 + i).substr(0, 4);
    t.Sacado.Endereco = {"Avenida Brasil", std::to_string(10 + i), "Sala " + std::to_string(i), "Centro",
                         "Curitiba", "PR", "80010000"};
    t.ValorMoraJuros = 0.35;
    t.Instrucoes = {"Após o vencimento cobrar multa de 2,00%.", "Sujeito a protesto após 5 dias do vencimento.",
                    "Não receber após 30 dias do vencimento."};
    return t;
}

// Counts from 1, so NossoNumero runs from 1001 to 1100.
std::vector<TgbTitulo> boletos() {
    std::vector<TgbTitulo> r;
    for (int i = 1; i <= kBoletos; ++i) r.push_back(boleto(i));
    return r;
}

// The run's slips: each rendered into its file, then the files merged.
void BM_BoletosDaExecucao100(benchmark::State& state) {
    app();
    const std::vector<TgbTitulo> titulos = boletos();
    for (auto _ : state) {
        // Starts empty on each pass. GerarPDF hands back the path it wrote through its third
        // argument, and the order of the list is the order given to the merge.
        std::vector<std::string> arquivos;
        for (const TgbTitulo& t : titulos) {
            std::string arquivo;
            std::vector<std::string> mensagem;
            t.GerarPDF("X", "A", arquivo, mensagem);
            arquivos.push_back(arquivo);
        }
        std::string juntado;
        Funcoes::JuntaPDFs(arquivos, "Merge.pdf", juntado);
        benchmark::DoNotOptimize(juntado.data());
        // Deletion sits inside the timed loop, so its cost is part of the result, and the
        // temporary files don't pile up from pass to pass.
        for (const std::string& a : arquivos) io::deleteFile(a);
        io::deleteFile(juntado);
    }
    state.counters["boletos"] = kBoletos;
}
BENCHMARK(BM_BoletosDaExecucao100)->Unit(benchmark::kMillisecond);

// What a slip page holds, taken from the laid-out slip before timing starts.
struct Texto {
    QFont fonte;
    // The left end of the baseline, not the top of the text box, since QPainter::drawText with a
    // point takes the baseline.
    QPointF origem;
    QString texto;
};
struct Caixa {
    QRectF area;
    double caneta;
    // True when the shape is a horizontal line, which is then drawn across the middle of area
    // instead of as a rectangle.
    bool linha;
};
// Holds one bar code; a second bar code item on the same page would overwrite the first.
struct Pagina {
    std::vector<Texto> textos;
    std::vector<Caixa> caixas;
    std::string codigo;
    QRectF areaCodigo;
};

// 1200 / 96 = 12.5, so a box 96 units wide, one inch, becomes 1200 pixels. Change it together with
// the writer's setResolution, or positions and font sizes drift apart.
constexpr double kEscala = 1200.0 / 96.0;  // device pixels a report unit at 1200 dpi

std::vector<Pagina> paginas() {
    std::vector<Pagina> r;
    for (const TgbTitulo& t : boletos()) {
        const report::Document doc = t.Documento("A");
        Pagina p;
        // Takes the first page of the slip's document; at() throws if the layout produced no page.
        for (const report::PageItem& it : doc.pages.at(0).items) {
            const QRectF area(it.rect.left * kEscala, it.rect.top * kEscala, it.rect.width * kEscala,
                              it.rect.height * kEscala);
            switch (it.kind) {
            case report::PageItem::Kind::Text: {
                // The size stays in points, unlike the coordinates, because Qt converts points
                // through the writer's resolution itself. Scaling it by kEscala too would make the
                // text 12.5 times too large.
                QFont f(QString::fromStdString(it.font.family));
                f.setPointSizeF(it.font.size);
                f.setBold(it.font.bold);
                f.setHintingPreference(QFont::PreferNoHinting);
                f.setKerning(false);
                // One text item can hold several lines; each non-empty one becomes its own entry
                // with its own position.
                for (const report::TextLine& l : it.lines)
                    if (!l.text.empty())
                        p.textos.push_back({f, QPointF(l.x * kEscala, l.baseline * kEscala),
                                            QString::fromStdString(l.text)});
                break;
            }
            case report::PageItem::Kind::Shape:
                p.caixas.push_back({area, it.penWidth * kEscala, it.shape == report::ShapeKind::HorizontalLine});
                break;
            case report::PageItem::Kind::Barcode:
                p.codigo = it.data;
                p.areaCodigo = area;
                break;
            default: break;
            }
        }
        r.push_back(std::move(p));
    }
    return r;
}

struct ApagaSimbolo {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

// The same pages painted straight onto one PDF writer, the bar codes encoded by zint.
void BM_PdfCruBoletos100(benchmark::State& state) {
    app();
    // Layout happens here, before the loop, and so stays out of the floor's time.
    const std::vector<Pagina> todas = paginas();
    const QString arquivo = QString::fromStdString(io::tempFolder() + "boleto_bench_cru.pdf");
    for (auto _ : state) {
        QFile saida(arquivo);
        // WriteOnly truncates, so each pass rewrites the same file from the start.
        saida.open(QIODevice::WriteOnly);
        QPdfWriter writer(&saida);
        writer.setResolution(1200);
        // Zero margins put the painter's origin at the corner of the sheet, which the absolute
        // positions in Pagina rely on. The layout is set before the painter begins so that the
        // first page gets it too.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter p(&writer);
        bool primeira = true;
        for (const Pagina& pg : todas) {
            // Starting the painter already opens page one, so a call before the first slip would
            // leave a blank sheet: 100 slips need 99 calls.
            if (!primeira) writer.newPage();
            primeira = false;
            for (const Caixa& c : pg.caixas) {
                QPen caneta(Qt::black);
                caneta.setWidthF(c.caneta);
                p.setPen(caneta);
                p.setBrush(Qt::NoBrush);
                if (c.linha) {
                    const double y = c.area.center().y();
                    p.drawLine(QPointF(c.area.left(), y), QPointF(c.area.right(), y));
                } else {
                    p.drawRect(c.area);
                }
            }
            p.setPen(Qt::black);
            for (const Texto& t : pg.textos) {
                p.setFont(t.fonte);
                p.drawText(t.origem, t.texto);
            }
            // A fresh symbol for each slip; the deleter frees it with its vector list at the end
            // of the page.
            std::unique_ptr<zint_symbol, ApagaSimbolo> s(ZBarcode_Create());
            // Interleaved 2 of 5, with the readable digits under the bars switched off.
            s->symbology = BARCODE_C25INTER;
            s->show_hrt = 0;
            ZBarcode_Encode_and_Buffer_Vector(s.get(), reinterpret_cast<const unsigned char*>(pg.codigo.data()),
                                              int(pg.codigo.size()), 0);
            // Stretches zint's own width to the slip's bar code area. With a vector 200 wide and
            // an area of 1000 pixels sx is 5, so a bar at x 10 and 2 wide lands 50 pixels in and
            // is 10 wide. Heights come from the area, not from zint.
            const double sx = pg.areaCodigo.width() / s->vector->width;
            for (const zint_vector_rect* r = s->vector->rectangles; r; r = r->next)
                p.fillRect(QRectF(pg.areaCodigo.left() + r->x * sx, pg.areaCodigo.top(), r->width * sx,
                                  pg.areaCodigo.height()),
                           Qt::black);
        }
        // Ending the painter completes the PDF, so it comes before the file is closed and its size
        // is read.
        p.end();
        saida.close();
        benchmark::DoNotOptimize(saida.size());
    }
    QFile::remove(arquivo);
    state.counters["boletos"] = kBoletos;
}
BENCHMARK(BM_PdfCruBoletos100)->Unit(benchmark::kMillisecond);

} // namespace
