// The custom paper form on a print job to a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "U_FormularioPersonalizado.h"
#include "report/model.h"
#include "report/output.h"

namespace {

struct Limpa {
    ~Limpa() { LayoutNotaFiscal::esqueceFormulario(); }
};

TEST(FormularioPersonalizado, DezoitoPorDezoitoNumaImpressaoEmArquivo) {
    Limpa limpa;
    // Without a printer nothing is set.
    LayoutNotaFiscal::SetCustomForm("Custom", 18, 18, {});
    EXPECT_FALSE(LayoutNotaFiscal::formularioAtual());

    LayoutNotaFiscal::SetCustomForm("Custom", 20, 10, {"Fila"});
    LayoutNotaFiscal::SetCustomForm("Custom", 18, 18, {"Fila"});
    ASSERT_TRUE(LayoutNotaFiscal::formularioAtual());
    EXPECT_EQ(LayoutNotaFiscal::formularioAtual()->larguraMm, 180);

    report::Report r;
    r.title = "Nota";
    r.detail().height = 40;
    r.device = report::OutputDevice::PdfFile;
    const std::filesystem::path arquivo =
        std::filesystem::temp_directory_path() / ("formulario-" + std::to_string(::getpid()) + ".pdf");
    r.outputFileName = arquivo.string();
    LayoutNotaFiscal::aplicaFormulario(r);
    const report::Document d = r.prepare();
    EXPECT_DOUBLE_EQ(d.page.widthMm(), 180);
    EXPECT_DOUBLE_EQ(d.page.heightMm(), 180);
    r.print();
    std::ifstream in(arquivo, std::ios::binary);
    std::stringstream conteudo;
    conteudo << in.rdbuf();
    // 180 mm are 510 points (whole points in the file).
    EXPECT_NE(conteudo.str().find("/MediaBox [0 0 510"), std::string::npos);
    std::filesystem::remove(arquivo);

    // A preview on the screen keeps its own page.
    report::Report tela;
    LayoutNotaFiscal::aplicaFormulario(tela);
    EXPECT_EQ(tela.page.paper, report::PaperSize::A4);
}

} // namespace
