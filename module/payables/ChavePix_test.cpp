/*
 * Exercises the PIX rules in two parts. The first calls the checks and the typing rule with plain
 * values and compares acceptance, messages and rewritten fields. The second runs the Prepara
 * functions on Linha, an in-memory row that keeps its columns in a map, and looks at which columns
 * were filled, cleared or left alone. Each bank's scenario starts from a fresh row made by
 * preenchida, so nothing carries over from the one before.
 */
#include "payables/ChavePix.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(ChavePix, TamanhoMaximoPorTipo) {
    // Positions 3, 4 and -1 share the general limit of 36.
    const std::pair<int, int> casos[] = {{0, 14}, {1, 77}, {2, 14}, {3, 36}, {4, 36}, {-1, 36}};
    for (auto [posicao, tamanho] : casos) EXPECT_EQ(Pagar::TamanhoMaximoChave(posicao), tamanho) << posicao;
}

TEST(ChavePix, VerificacaoNaSaida) {
    struct Caso { int posicao; const char* chave; bool aceita; };
    // Each type with a rule has a refused and an accepted key, and blank keys pass for both. The
    // key with spaces around it passes because it is trimmed before counting, and the last two
    // rows have types without a rule.
    const Caso casos[] = {
        {1, "fornecedor.example.com", false},
        {1, "contas@fornecedor.example", true},
        {1, "   ", true},
        {2, "123456789012", false},
        {2, "11144477735", true},
        {2, " 11222333000181 ", true},
        {2, "", true},
        {0, "+5511999990000", true},
        {3, "sem regra", true},
    };
    for (const auto& c : casos) {
        const auto r = Pagar::VerificaChavePix(c.posicao, c.chave);
        EXPECT_EQ(!r.has_value(), c.aceita) << c.chave;
    }
    // The result is dereferenced directly, which is valid only because these keys are refused.
    EXPECT_EQ(Pagar::VerificaChavePix(1, "x")->mensagem, "O padrão do Tipo Chave E-mail está incorreto\r\nFavor verificar.");
    EXPECT_EQ(Pagar::VerificaChavePix(2, "1")->mensagem,
              "Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!\r\nFavor verificar.");
    EXPECT_EQ(Pagar::ChavePixGravada("contas@fornecedor.example"), "CONTAS@FORNECEDOR.EXAMPLE");
}

TEST(ChavePix, DigitacaoDeTelefoneEDocumento) {
    // Typing 1 then 9 into an empty phone key: 1, then +551 before the 9.
    auto t = Pagar::TeclaChavePix(0, "", '1');
    EXPECT_TRUE(t.aceita);
    EXPECT_EQ(t.textoAntes, "");
    t = Pagar::TeclaChavePix(0, "1", '9');
    EXPECT_TRUE(t.aceita);
    // The test appends the 9 itself, as the caller of TeclaChavePix has to.
    EXPECT_EQ(t.textoAntes + "9", "+5519");
    EXPECT_FALSE(Pagar::TeclaChavePix(0, "+55", 'a').aceita);
    // Backspace must pass the digits-only filter, or a phone key could not be corrected.
    EXPECT_TRUE(Pagar::TeclaChavePix(0, "+5519", '\b').aceita);
    EXPECT_FALSE(Pagar::TeclaChavePix(2, "111", '.').aceita);
    // E-mail keys take any character and get no prefix, even when they hold a single character, as
    // the next check shows.
    EXPECT_TRUE(Pagar::TeclaChavePix(1, "a", '@').aceita);
    EXPECT_EQ(Pagar::TeclaChavePix(1, "a", 'b').textoAntes, "a");
}

TEST(ChavePix, ContaFornecedorECompensacao) {
    EXPECT_TRUE(Pagar::ContaFornecedorHabilitada(false, 2));
    EXPECT_TRUE(Pagar::ContaFornecedorHabilitada(true, -1));
    EXPECT_TRUE(Pagar::ContaFornecedorHabilitada(true, 4));
    EXPECT_FALSE(Pagar::ContaFornecedorHabilitada(true, 2));
    // The stored key types by position.
    EXPECT_EQ(Pagar::PosicaoTipoChave(""), -1);
    EXPECT_EQ(Pagar::PosicaoTipoChave("01"), 0);
    EXPECT_EQ(Pagar::PosicaoTipoChave("05"), 4);
    EXPECT_TRUE(Pagar::ContaFornecedorHabilitada(true, Pagar::PosicaoTipoChave("05")));
    // "07" is no stored type and becomes position 5, which is neither "none chosen" nor bank data,
    // so the account stays disabled.
    EXPECT_FALSE(Pagar::ContaFornecedorHabilitada(true, Pagar::PosicaoTipoChave("07")));
    const auto r = Pagar::VerificaCompensacaoPix("009", "41");
    ASSERT_TRUE(r.has_value());
    // This refusal is an information message, not an error or a warning.
    EXPECT_EQ(r->tipo, Pagar::TipoMensagem::Informacao);
    EXPECT_EQ(Pagar::VerificaCompensacaoPix("009", "45"), std::nullopt);
    EXPECT_EQ(Pagar::VerificaCompensacaoPix("018", "41"), std::nullopt);
}

TEST(ChavePix, VerificacoesDaModalidadePix) {
    using L = Pagar::ModalidadePix;
    struct Caso { int banco; L linha; const char* inicio; };   // inicio empty: accepted
    // The rows follow the order of the checks: key missing, wrong e-mail, wrong document length,
    // then required fields. The same row without an account type is refused for bank 237 and
    // accepted for 341. The last two rows are almost empty and still pass, because bank 1 and
    // modality 41 are outside the checks.
    const Caso casos[] = {
        {237, {"45", std::string("02"), "", "01", "1", ""}, "O tipo de chave está marcado"},
        {237, {"45", std::string("02"), "contas.example", "01", "1", ""}, "O padrão do Tipo Chave E-mail"},
        {237, {"45", std::string("03"), "123456789012", "01", "1", ""}, "Tipo Chave CPF/CNPJ"},
        {237, {"45", std::string("03"), "11144477735", "", "1", ""}, "Os Campos: Tipo de Chave, Chave Pix, Tipo de Conta"},
        {237, {"45", std::string("03"), "11144477735", "1", "1", ""}, ""},
        {341, {"45", std::string("03"), "11144477735", "", "1", ""}, ""},
        {341, {"45", std::nullopt, "", "", "1", ""}, "Os Campos: Tipo de Chave, Chave Pix e Tipo de serviço"},
        {237, {"47", std::nullopt, "", "2", "1", ""}, "Os Campos: Pix QR-CODE, Tipo de Conta"},
        {341, {"47", std::nullopt, "", "", "1", "000201..."}, ""},
        {341, {"47", std::nullopt, "", "", "", "000201..."}, "Os Campos: Pix QR-CODE e Tipo de serviço"},
        {1, {"45", std::nullopt, "", "", "", ""}, ""},
        {237, {"41", std::nullopt, "", "", "", ""}, ""},
    };
    // Each case is copied, since the check takes a row it can write to and the table is const.
    for (auto c : casos) {
        const auto r = Pagar::VerificaPixModalidade(c.banco, c.linha);
        if (*c.inicio == 0) {
            EXPECT_EQ(r, std::nullopt) << c.banco << " " << c.linha.modalidade;
        } else {
            // Leaves the test before the message of a missing result is read.
            ASSERT_TRUE(r.has_value()) << c.inicio;
            // rfind with position 0 matches only at the start, so this compares the beginning of
            // the message.
            EXPECT_EQ(r->mensagem.rfind(c.inicio, 0), 0u) << r->mensagem;
        }
    }
    // A named row is needed here to read the account type back after the check: "1" must have
    // become "01", and "2" below "02".
    L linha{"45", std::string("04"), "chave", "1", "1", ""};
    EXPECT_EQ(Pagar::VerificaPixModalidade(341, linha), std::nullopt);
    EXPECT_EQ(linha.tipoConta, "01");
    L qr{"47", std::nullopt, "", "2", "1", "qr"};
    EXPECT_EQ(Pagar::VerificaPixModalidade(237, qr), std::nullopt);
    EXPECT_EQ(qr.tipoConta, "02");
}

} // namespace

namespace {

// A modality row of texts.
class Linha : public Pagar::LinhaModalidade {
public:
    // std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, std::string, std::less<>> c;
    // A column that is absent and one that holds an empty text are the same to the callers.
    bool vazio(std::string_view n) const override {
        auto it = c.find(n);
        return it == c.end() || it->second.empty();
    }
    // vazio is asked first, so find is dereferenced only when the column exists.
    std::string texto(std::string_view n) const override { return vazio(n) ? "" : c.find(n)->second; }
    void defineTexto(std::string_view n, const std::string& t) override { c[std::string(n)] = t; }
    void defineValor(std::string_view n, double v) override { c[std::string(n)] = std::to_string(v); }
    // Erasing the column makes vazio true for it afterwards.
    void limpa(std::string_view n) override { c.erase(std::string(n)); }
};

// Fills the account columns, the QR code and a sample of the slip columns with a marker. The key
// and its type are left out so that the supplier's can come in, and VALOR is there as a column
// that no preparation should touch.
Linha preenchida() {
    Linha l;
    for (const char* n : {"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
                          "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR", "PIX_QRCODE", "LINHA_DIGITAVEL_BLOCO1",
                          "DATA_VENCIMENTO_BOLETO", "VALOR"})
        l.c[n] = "x";
    return l;
}

// Key type "03" with a 14-digit key; both differ from the "x" marker and from the keys typed
// below, so their source is clear.
const Pagar::ChaveFornecedor kFornecedor{"03", "11222333000181"};

TEST(ChavePix, PreparacaoDaLinhaPorBanco) {
    // Banrisul: the supplier's key comes in, the account goes.
    auto l = preenchida();
    Pagar::PreparaPixBanrisul(l, false, kFornecedor);
    EXPECT_EQ(l.texto("CODIGO_COMPENSACAO"), "009");
    EXPECT_EQ(l.texto("CHAVE_PIX"), "11222333000181");
    EXPECT_EQ(l.texto("TIPO_CHAVE"), "03");
    for (const char* n : {"CODIGO_BANCO_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR", "PIX_QRCODE", "LINHA_DIGITAVEL_BLOCO1",
                          "DATA_VENCIMENTO_BOLETO"})
        EXPECT_TRUE(l.vazio(n)) << n;
    EXPECT_EQ(l.texto("VALOR"), "x");
    // "Dados Bancários" keeps the account and a key already typed.
    l = preenchida();
    // A typed key and type are set so that the supplier's values have nothing to fill; the row
    // must keep its own.
    l.c["CHAVE_PIX"] = "minha@chave.example";
    l.c["TIPO_CHAVE"] = "02";
    Pagar::PreparaPixBanrisul(l, true, kFornecedor);
    EXPECT_EQ(l.texto("CONTA_CORRENTE_FORNECEDOR"), "x");
    EXPECT_EQ(l.texto("CHAVE_PIX"), "minha@chave.example");
    EXPECT_TRUE(l.vazio("PIX_QRCODE"));

    l = preenchida();
    // No supplier is passed to this preparation, so the key is cleared and stays empty.
    l.c["CHAVE_PIX"] = "k";
    Pagar::PreparaPixSofisa(l);
    EXPECT_TRUE(l.vazio("CHAVE_PIX"));
    EXPECT_TRUE(l.vazio("CODIGO_BANCO_FORNECEDOR"));
    EXPECT_TRUE(l.vazio("PIX_QRCODE"));

    l = preenchida();
    // A transfer (qrCode false) for Itaú: the supplier's key fills the empty one and the purpose
    // "20" is written.
    Pagar::PreparaPixItauBradesco(l, false, true, kFornecedor);
    EXPECT_EQ(l.texto("CHAVE_PIX"), "11222333000181");
    EXPECT_EQ(l.texto("FINALIDADE_DOC"), "20");
    EXPECT_TRUE(l.vazio("PIX_QRCODE"));
    EXPECT_TRUE(l.vazio("CONTA_CORRENTE_FORNECEDOR"));
    // The typed-line block outlives a transfer here, unlike in the Banrisul case above.
    EXPECT_EQ(l.texto("LINHA_DIGITAVEL_BLOCO1"), "x");

    l = preenchida();
    l.c["CHAVE_PIX"] = "k";
    l.c["TIPO_CHAVE"] = "04";
    // With a QR code the typed key and its type go, while the code itself stays. The supplier's
    // key is passed but not used.
    Pagar::PreparaPixItauBradesco(l, true, false, kFornecedor);
    EXPECT_TRUE(l.vazio("CHAVE_PIX"));
    EXPECT_TRUE(l.vazio("TIPO_CHAVE"));
    EXPECT_EQ(l.texto("PIX_QRCODE"), "x");
    // The purpose is written for Itaú only, and here itau is false.
    EXPECT_TRUE(l.vazio("FINALIDADE_DOC"));
}

} // namespace
