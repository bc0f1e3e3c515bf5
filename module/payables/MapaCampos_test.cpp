/*
 * Exercises the field map and its grid against an in-memory row instead of a dataset. Most cases
 * cut one sample code with one sample map and then look straight into the row's two containers,
 * texts and amounts. The refusal cases plant an old value first, so that an unwanted clear or
 * write shows up. The last test runs the default-type decision through a table of cases.
 */
#include "payables/MapaCampos.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/errors.h"
#include "core/format.h"

namespace {

// A modality row of texts and amounts by column name.
class LinhaTeste : public Pagar::LinhaModalidade {
public:
    // Columns named here live in valores and the others in textos. A new amount column has to be
    // added here, or the row treats it as text.
    std::set<std::string> reais{"VALOR_DOCUMENTO", "VALOR"};
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, std::string, std::less<>> textos;
    std::map<std::string, double, std::less<>> valores;

    // An amount is empty only when it has no entry, so a stored 0 counts as filled. A text is
    // empty when it is absent or has no characters.
    bool vazio(std::string_view n) const override {
        if (reais.count(std::string(n))) return valores.find(n) == valores.end();
        auto it = textos.find(n);
        return it == textos.end() || it->second.empty();
    }
    std::string texto(std::string_view n) const override {
        if (reais.count(std::string(n))) {
            auto it = valores.find(n);
            return it == valores.end() ? "" : core::formatFloat("0.##", it->second);
        }
        auto it = textos.find(n);
        return it == textos.end() ? "" : it->second;
    }
    // Text written to an amount column is parsed, with a comma as the decimal mark: "151,5" is
    // stored as 151.5.
    void defineTexto(std::string_view n, const std::string& t) override {
        if (reais.count(std::string(n))) valores[std::string(n)] = core::strToFloat(t);
        else textos[std::string(n)] = t;
    }
    void defineValor(std::string_view n, double v) override { valores[std::string(n)] = v; }
    // Erasing from both maps avoids asking which kind the column is, and erasing an absent name
    // does nothing.
    void limpa(std::string_view n) override {
        textos.erase(std::string(n));
        valores.erase(std::string(n));
    }
};

// 44 characters. The sample map takes 1-3 "237", 6-9 "8984", 10-19 "0000150000" and 20-44 in two
// pieces; positions 4 and 5 belong to no field.
const std::string kCodigo = "23797898400001500003381260083013525600006330";

// The first two rows are listed out of ordem on purpose of the checks below: applying the map
// sorts them, while the grid keeps this listing, with "Valor" first.
std::vector<Pagar::CampoMapa> mapaBradesco() {
    return {
        {2, 10, 10, "VALOR_DOCUMENTO", "Valor"},
        {1, 1, 3, "CODIGO_BANCO_FORNECEDOR", "Banco"},
        {3, 20, 4, "CAMPO_LIVRE", "Campo livre"},
        {4, 24, 21, "CAMPO_LIVRE", "Campo livre"},
        {5, 6, 4, "FATOR_VENCIMENTO", "Fator"},
    };
}

TEST(MapaCampos, AplicaOMapaNaOrdem) {
    LinhaTeste linha;
    // The old text must vanish rather than be joined to the new pieces, and OUTRO, which no map
    // row names, must stay.
    linha.textos["CAMPO_LIVRE"] = "antigo";
    linha.textos["OUTRO"] = "fica";
    EXPECT_EQ(Pagar::AplicaMapaCampos(kCodigo, mapaBradesco(), linha), std::nullopt);
    EXPECT_EQ(linha.textos["CODIGO_BANCO_FORNECEDOR"], "237");
    EXPECT_DOUBLE_EQ(linha.valores["VALOR_DOCUMENTO"], 1500.00);
    // A column mapped in two pieces takes them joined, after being cleared.
    EXPECT_EQ(linha.textos["CAMPO_LIVRE"], kCodigo.substr(19, 25));
    EXPECT_EQ(linha.textos["FATOR_VENCIMENTO"], "8984");
    EXPECT_EQ(linha.textos["OUTRO"], "fica");
}

TEST(MapaCampos, PedacosDeColunaReal) {
    LinhaTeste linha;
    // A floating-point column in two pieces "12" then "34" ends as 1234.
    std::vector<Pagar::CampoMapa> mapa{{1, 1, 2, "VALOR", "Valor"}, {2, 3, 2, "VALOR", "Valor"}};
    // The join passes through text: 12 is stored, read back as "12", extended to "1234" and parsed
    // again, so the pieces are not added up.
    EXPECT_EQ(Pagar::AplicaMapaCampos("1234", mapa, linha), std::nullopt);
    EXPECT_DOUBLE_EQ(linha.valores["VALOR"], 1234);
    // VALOR_DOCUMENTO reads its piece as cents: 150 becomes 1.5.
    std::vector<Pagar::CampoMapa> documento{{1, 1, 3, "VALOR_DOCUMENTO", "Valor"}};
    EXPECT_EQ(Pagar::AplicaMapaCampos("150", documento, linha), std::nullopt);
    EXPECT_DOUBLE_EQ(linha.valores["VALOR_DOCUMENTO"], 1.5);
}

TEST(MapaCampos, CodigoCurtoOuNaoMapeavel) {
    LinhaTeste linha;
    linha.textos["CAMPO_LIVRE"] = "antigo";
    // One character short of the map's reach, which is 24 + 21 - 1 = 44.
    const auto r = Pagar::AplicaMapaCampos(kCodigo.substr(0, 43), mapaBradesco(), linha);
    // ASSERT stops the test here when there is no refusal, since the next check dereferences r.
    ASSERT_TRUE(r.has_value());
    EXPECT_NE(r->mensagem.find("até a posição 44 e o código de barras informado possui apenas 43 posições."),
              std::string::npos);
    EXPECT_EQ(linha.textos["CAMPO_LIVRE"], "antigo");

    for (const char* codigo : {"", "!"}) {
        EXPECT_EQ(Pagar::AplicaMapaCampos(codigo, mapaBradesco(), linha), std::nullopt);
        EXPECT_EQ(linha.textos["CAMPO_LIVRE"], "antigo");
    }
    EXPECT_EQ(Pagar::AplicaMapaCampos(kCodigo, {}, linha), std::nullopt);
    EXPECT_EQ(linha.textos["CAMPO_LIVRE"], "antigo");

    // A value piece that is not a number leaves the row as it was.
    std::vector<Pagar::CampoMapa> mapa{{1, 1, 3, "CAMPO_LIVRE", "x"}, {2, 4, 2, "VALOR_DOCUMENTO", "Valor"}};
    // "abc" would be written before "XY" is reached, so the old text survives only if the amount
    // is tried ahead of the clearing pass.
    EXPECT_THROW((void)Pagar::AplicaMapaCampos("abcXY", mapa, linha), core::ConvertError);
    EXPECT_EQ(linha.textos["CAMPO_LIVRE"], "antigo");
}

TEST(MapaCampos, GradeMostraEGravaOsValores) {
    LinhaTeste linha;
    ASSERT_EQ(Pagar::AplicaMapaCampos(kCodigo, mapaBradesco(), linha), std::nullopt);
    linha.limpa("FATOR_VENCIMENTO");
    auto grade = Pagar::CamposGrade(mapaBradesco(), linha);
    ASSERT_EQ(grade.size(), 4u);   // the two CAMPO_LIVRE rows are one line
    EXPECT_EQ(grade[0], (Pagar::LinhaGrade{"Valor", "1500", "VALOR_DOCUMENTO"}));
    EXPECT_EQ(grade[3], (Pagar::LinhaGrade{"Fator", " ", "FATOR_VENCIMENTO"}));

    grade[0].valorCampo = "151,5";
    grade[1].valorCampo = "001";
    Pagar::GravaCamposGrade(grade, 1, false, linha);
    EXPECT_EQ(linha.textos["CODIGO_BANCO_FORNECEDOR"], "001");
    EXPECT_DOUBLE_EQ(linha.valores["VALOR_DOCUMENTO"], 1500.0);
    Pagar::GravaCamposGrade(grade, 0, true, linha);
    EXPECT_DOUBLE_EQ(linha.valores["VALOR_DOCUMENTO"], 151.5);
    // The blank that stands for an empty column empties it; a column no map
    // may write is left alone.
    linha.textos["MODALIDADE_PAGAMENTO"] = "31";
    grade = {{"Banco", " ", "CODIGO_BANCO_FORNECEDOR"}, {"Forma", "01", "MODALIDADE_PAGAMENTO"}};
    Pagar::GravaCamposGrade(grade, 0, true, linha);
    EXPECT_TRUE(linha.vazio("CODIGO_BANCO_FORNECEDOR"));
    EXPECT_EQ(linha.textos["MODALIDADE_PAGAMENTO"], "31");
}

} // namespace

namespace {

TEST(MapaCampos, TipoPadraoDoBanco) {
    struct Caso { const char* texto; int banco, anterior; bool semTipo, precisa; };
    const Caso casos[] = {
        {"237", 237, 0, false, true},     // first bank
        {"237", 237, 237, false, false},  // same bank: a type chosen by hand stays
        {"341", 341, 237, false, true},   // another bank
        {"  ", 0, 237, false, false},     // blank edit keeps the type
        {"  ", 0, 237, true, true},       // no type yet
        {"237", 237, 237, true, true},
    };
    // The streamed text labels a failure, though several cases share the same text.
    for (const auto& c : casos)
        EXPECT_EQ(Pagar::PrecisaTipoCodBarPadrao(c.texto, c.banco, c.anterior, c.semTipo), c.precisa) << c.texto;
}

} // namespace
