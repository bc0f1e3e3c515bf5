// The lot page's decisions: the checks before a lot is written, when leaving
// a column writes it, and the lot total against the item's stock quantity.
#include "incoming/tax/RegrasLotes.h"

#include <gtest/gtest.h>

namespace {

using lotes::LoteDigitado;

constexpr double Agora = 45000.5;   // a day at noon

// One lot for VerificaLote and the refusal it should get; coluna is compared only when mensagem is
// set.
struct CasoVerificacao {
    const char* nome;
    LoteDigitado lote;
    bool adicionando;
    const char* mensagem;   // nullptr: accepted
    int coluna;
};

TEST(RegrasLotes, VerificacaoAntesDeGravar) {
    // Passes every check. The rows with a single defect repeat these values with one field
    // changed, so the refusal can come from that field alone.
    const LoteDigitado bom{10.0, Agora + 1, "L-1", true};
    const CasoVerificacao casos[] = {
        {"completo", bom, false, nullptr, -1},
        {"quantidade zero", {0.0, Agora + 1, "L-1", true}, false, lotes::MsgQuantidadeZero, 4},
        {"quantidade nula", {std::nullopt, Agora + 1, "L-1", true}, false, lotes::MsgQuantidadeZero, 4},
        {"sem validade", {10.0, std::nullopt, "L-1", true}, false, lotes::MsgValidadeNula, 5},
        {"sem lote de fabrica", {10.0, Agora + 1, "", true}, false, lotes::MsgLoteNulo, 6},
        // Today at midnight is earlier than the server's time: refused.
        {"validade hoje", {10.0, 45000.0, "L-1", true}, false, lotes::MsgValidadeVencida, 5},
        {"validade agora", {10.0, Agora, "L-1", true}, false, lotes::MsgValidadeVencida, 5},
        {"vazio tambem sem item", {0.0, std::nullopt, "", false}, false, lotes::MsgQuantidadeZero, 4},
        {"sem item", {10.0, Agora + 1, "L-1", false}, false, lotes::MsgSemItem, -1},
        // While a lot is being added only the entry item counts.
        {"adicionando vazio", {0.0, std::nullopt, "", true}, true, nullptr, -1},
        {"adicionando sem item", {0.0, std::nullopt, "", false}, true, lotes::MsgSemItem, -1},
    };
    for (const CasoVerificacao& c : casos) {
        const auto r = lotes::VerificaLote(c.lote, Agora, c.adicionando);
        if (!c.mensagem) {
            EXPECT_FALSE(r) << c.nome;
            // An accepted lot has no refusal to read, so the comparisons below are skipped.
            continue;
        }
        // Fatal on purpose: r is dereferenced next.
        ASSERT_TRUE(r) << c.nome;
        EXPECT_EQ(r->mensagem, c.mensagem) << c.nome;
        EXPECT_EQ(r->coluna, c.coluna) << c.nome;
    }
}

TEST(RegrasLotes, ColunasEGravacaoAoSair) {
    // The column numbers are written out instead of taken from the enum, so renumbering the grid's
    // columns shows up here.
    EXPECT_EQ(lotes::UltimaColunaEditavel(0), 6);
    EXPECT_EQ(lotes::UltimaColunaEditavel(1), 8);
    EXPECT_FALSE(lotes::ColunasDeCompraVisiveis(0));
    EXPECT_TRUE(lotes::ColunasDeCompraVisiveis(1));
    // Quantity 0 and a validity equal to Agora would both be refused by VerificaLote, yet leaving
    // the column still asks for the write, because only filled or not filled matters at that
    // point.
    const LoteDigitado completo{0.0, Agora, "L-1", true};
    const LoteDigitado semLote{5.0, Agora, "", true};
    struct Caso {
        int coluna;
        LoteDigitado lote;
        bool grava;
    };
    // A complete lot is written from columns 4 and 5 but not from 3 or 6. The last two rows leave
    // from a writing column with one field missing.
    for (const Caso& c : {Caso{4, completo, true}, Caso{5, completo, true}, Caso{3, completo, false},
                          Caso{6, completo, false}, Caso{4, semLote, false},
                          Caso{5, {std::nullopt, Agora, "L-1", true}, false}})
        EXPECT_EQ(lotes::GravaAoSairDaColuna(c.coluna, c.lote), c.grava) << c.coluna;
}

TEST(RegrasLotes, TotalDoLoteContraAQuantidadeDaNota) {
    struct Caso {
        double total, quantidade;
        bool excede, diverge;
    };
    // In ten-thousandths, 10.0001 is 100001 against 100000, so it exceeds and diverges; 9.9999 is
    // 99999 and only diverges; 9.99999 rounds to 100000 and agrees.
    for (const Caso& c : {Caso{10, 10, false, false}, Caso{10.0001, 10, true, true}, Caso{9.9999, 10, false, true},
                          // Converted quantities that differ below the stored precision agree.
                          Caso{0.1 * 3, 0.3, false, false}, Caso{9.99999, 10, false, false}, Caso{0, 0, false, false}}) {
        EXPECT_EQ(lotes::LoteExcedeNota(c.total, c.quantidade), c.excede) << c.total << " " << c.quantidade;
        EXPECT_EQ(lotes::LoteDivergeDaNota(c.total, c.quantidade), c.diverge) << c.total << " " << c.quantidade;
    }
}

} // namespace
