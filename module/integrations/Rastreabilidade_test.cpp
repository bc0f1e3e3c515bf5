// The traceability report: its XML text (golden), and the call of the
// service's client library through its configured path, with a stand-in
// library the tests build (it records its arguments and answers by script).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "core/errors.h"
#include "integrations/U_Rastreabilidade.h"
#include "suitedb/test_support.h"

namespace {

using namespace rastreabilidade;
namespace fs = std::filesystem;

// One order with one load entry and two boxes. The fields not set here keep their defaults, and
// the golden text below shows how those are written.
pedido pedidoDeTeste() {
    pedido p;
    p.tipoProteina = "BOVINO";
    p.numeroPedido = "123";
    p.emailRetorno = "qualidade@frigo.com.br";
    p.sifFrigorifico = "1234";
    p.siglaWebService = "SAFETRACE";
    entrada e;
    e.codigoArquivo = 1;
    e.numeroPedido = "77";
    e.dataAbate = "2026-03-01 06:10:00 UTC";
    e.qtdeDentes = 4;
    // Holds the three characters that must be escaped in XML text; the golden entry carries them
    // as entities.
    e.razaosocialFrigorifico = "FRIGO & CIA <LTDA>";
    e.cnpjFrigorifico = 1234567000199;  // the CNPJ 01234567000199 without its leading zero
    p.entradas.push_back(e);
    caixa c;
    c.codigoArquivo = 2;
    c.numeroPedido = "123";
    c.codigoProduto = 7891234567895;
    c.nomeProduto = "PICANHA";
    c.pesoLiquidoProduto = "1,234.500";
    c.loteDesossa = loteDesossa{"2026-03-01 UTC"};
    c.cnpjDestino = 4567000100;
    p.caixas.push_back(c);
    // The second box differs from the first only in having no loteDesossa, so the golden text
    // shows both forms: a nested inter element and an empty element.
    caixa semLote = c;
    semLote.loteDesossa.reset();
    p.caixas.push_back(semLote);
    return p;
}

TEST(RastreabilidadeXML, LoadAndOrderTextsAsGolden) {
    // Unset fields are written too, each in its place: they give an empty element, except
    // cnpjPropriedade, which gives 0. The cnpjFrigorifico keeps its 13 digits, so no leading zero
    // is put back.
    const std::string entrada =
        "<entrada><codigoArquivo>1</codigoArquivo><numeroPedido>77</numeroPedido>"
        "<dataAbate>2026-03-01 06:10:00 UTC</dataAbate><loteAbate/><sequencialAbateLote/><sexo/><idBanda/>"
        "<qtdeDentes>4</qtdeDentes><acabamento/><pesoCarcacaQuente/><dataDesossa/><loteDesossa/><nomeQuarto/>"
        "<sifFrigorifico/><razaosocialFrigorifico>FRIGO &amp; CIA &lt;LTDA&gt;</razaosocialFrigorifico>"
        "<cnpjFrigorifico>1234567000199</cnpjFrigorifico><ufFrigorifico/><municipioFrigorifico/><nomePropriedade/>"
        "<razaoSocialPropriedade/><cnpjPropriedade>0</cnpjPropriedade><ufPropriedade/><nirfPropriedade/>"
        "<municipioPropriedade/><latitudePropriedade/><longitudePropriedade/><CAR/><codPropriedade/>"
        "<nfPropriedade/><GTA/><sifDesossa/></entrada>";
    const std::string caixaInicio =
        "<caixa><codigoArquivo>2</codigoArquivo><numeroPedido>123</numeroPedido>"
        "<codigoProduto>7891234567895</codigoProduto><nomeProduto>PICANHA</nomeProduto>"
        "<pesoLiquidoProduto>1,234.500</pesoLiquidoProduto><idCaixa/><dataDesossa/>";
    const std::string caixaFim =
        "<sifFrigorifico/><numeroNota/><palete/><cnpjDestino>4567000100</cnpjDestino></caixa>";
    const std::string pedidoXml =
        "<pedido><tipoProteina>BOVINO</tipoProteina><numeroPedido>123</numeroPedido>"
        "<emailRetorno>qualidade@frigo.com.br</emailRetorno><sifFrigorifico>1234</sifFrigorifico>"
        "<siglaWebService>SAFETRACE</siglaWebService><entradas>" + entrada + "</entradas><caixas>" + caixaInicio +
        "<loteDesossa><inter>2026-03-01 UTC</inter></loteDesossa>" + caixaFim + caixaInicio + "<loteDesossa/>" +
        caixaFim + "</caixas></pedido>";
    // The CRLF after the declaration is the only line break in the output; the elements follow one
    // another on one line.
    const std::string declaracao = "<?xml version=\"1.0\"?>\r\n";

    romaneio r;
    r.pedidos.push_back(pedidoDeTeste());
    EXPECT_EQ(GerarXMLRastreabilidade(r), declaracao + "<pedidos>" + pedidoXml + "</pedidos>");
    EXPECT_EQ(GerarXMLRastreabilidade(r.pedidos[0]), declaracao + pedidoXml);

    // An order without allocated lots: empty lists; a load without orders: an empty list.
    pedido vazio;
    vazio.numeroPedido = "9";
    EXPECT_EQ(GerarXMLRastreabilidade(vazio),
              declaracao + "<pedido><tipoProteina/><numeroPedido>9</numeroPedido><emailRetorno/><sifFrigorifico/>"
                           "<siglaWebService/><entradas/><caixas/></pedido>");
    EXPECT_EQ(GerarXMLRastreabilidade(romaneio{}), declaracao + "<pedidos/>");
}

// The configured library path for one test; restores the setting afterwards.
class BibliotecaRastreabilidade : public ::testing::Test {
protected:
    // GoogleTest runs this before each test, on a new fixture object. The record path reaches the
    // recording library through the environment; the answer and the library setting are cleared so
    // that values from the surrounding environment can't reach a test.
    void SetUp() override {
        registro = dir.file("registro.txt");
        ::setenv("VELTA_RASTREABILIDADE_FALSA_REGISTRO", registro.c_str(), 1);
        ::unsetenv("VELTA_RASTREABILIDADE_FALSA_RESPOSTA");
        ::unsetenv(kConfiguracaoBiblioteca);
    }
    void TearDown() override {
        ::unsetenv(kConfiguracaoBiblioteca);
        ::unsetenv("VELTA_RASTREABILIDADE_FALSA_REGISTRO");
        ::unsetenv("VELTA_RASTREABILIDADE_FALSA_RESPOSTA");
    }
    // Returns the whole record of calls. If no call was recorded the file doesn't exist, the
    // stream fails to open and the result is an empty text, which the refusal test relies on.
    std::string chamadas() const {
        std::ifstream f(registro);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // A copy of a library in a folder of its own, with the given modes.
    std::string copia(const char* origem, const std::string& nome, fs::perms arquivo, fs::perms pasta) {
        const fs::path p = fs::path(dir.file(nome));
        fs::create_directories(p);
        const fs::path alvo = p / "libenvio.so";
        // Without an overwrite option copy_file throws if the target exists, so each nome can be
        // used once per test.
        fs::copy_file(origem, alvo);
        // Modes are set after the copy and exactly as given: permissions replaces the whole mode
        // and the umask doesn't apply, so a write bit for group or others really lands on the file
        // or folder.
        fs::permissions(alvo, arquivo);
        fs::permissions(p, pasta);
        return alvo.string();
    }

    suitedb::testing::TempDir dir;
    std::string registro;
};

TEST_F(BibliotecaRastreabilidade, CallsTheExportWithWindows1252TextsAndCopiesTheAnswer) {
    // Mode 0755: writable by the owner alone, which is accepted for both the file and its folder.
    const auto modo = fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read | fs::perms::group_exec |
                      fs::perms::others_exec;
    ::setenv(kConfiguracaoBiblioteca, copia(VELTA_RASTREABILIDADE_FALSA, "boa", modo, modo).c_str(), 1);
    struct Caso {
        const char* resposta;  // as the library gives it (Windows-1252)
        std::string esperada;  // as the caller reads it
    };
    // In the second case the single bytes e7 and e3 must come back as two-byte UTF-8 letters. The
    // empty answer is a valid result, not a failure.
    for (const Caso& c : {Caso{"OK", "OK"}, Caso{"Falha de autentica\xe7\xe3o", "Falha de autenticação"},
                          Caso{"", ""}}) {
        SCOPED_TRACE(c.esperada);
        ::setenv("VELTA_RASTREABILIDADE_FALSA_RESPOSTA", c.resposta, 1);
        EXPECT_EQ(ChamarEnvioXMLSafeTrace("https://rastreio.exemplo/ws", "<a>ç</a>\r\n", "usuário", "s3nha"),
                  c.esperada);
    }
    // One line for each of the three calls. The UTF-8 letters of the arguments arrive as the
    // single bytes e7 and e1, and the line break of the XML is recorded as written-out characters,
    // which keeps a call on one line.
    EXPECT_EQ(chamadas(), std::string("https://rastreio.exemplo/ws|<a>\xe7</a>\\r\\n|usu\xe1rio|s3nha\n"
                                         "https://rastreio.exemplo/ws|<a>\xe7</a>\\r\\n|usu\xe1rio|s3nha\n"
                                         "https://rastreio.exemplo/ws|<a>\xe7</a>\\r\\n|usu\xe1rio|s3nha\n"));
}

TEST_F(BibliotecaRastreabilidade, RefusesEveryPathItShouldNotLoadNamingTheSettingAndPath) {
    const auto dono = fs::perms::owner_all;
    const auto leitura = fs::perms::group_read | fs::perms::others_read | fs::perms::group_exec |
                         fs::perms::others_exec;
    const std::string semEnvio = copia(VELTA_RASTREABILIDADE_SEM_ENVIO, "sem", dono | leitura, dono | leitura);
    // Mode 0757 in a folder of 0755, so only the file can be the reason for the refusal.
    const std::string arquivoAberto =
        copia(VELTA_RASTREABILIDADE_FALSA, "arquivo", dono | leitura | fs::perms::others_write, dono | leitura);
    // Here the file is 0755 and the folder 0775: whoever can write to the folder can replace the
    // file in it.
    const std::string pastaAberta =
        copia(VELTA_RASTREABILIDADE_FALSA, "pasta", dono | leitura, dono | leitura | fs::perms::group_write);
    const std::string naoBiblioteca = dir.file("texto.so");
    std::ofstream(naoBiblioteca) << "nada";
    // Explicit 0644, so that a loose umask can't trip the write check before the load itself
    // fails.
    fs::permissions(naoBiblioteca, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                       fs::perms::others_read);
    struct Caso {
        const char* nome;
        std::optional<std::string> caminho;  // unset: no setting
        std::string trecho;
    };
    // Each row trips a check with a message of its own, apart from the first two, which share one.
    // The folder row uses the directory that copia made for semEnvio, so that call has to come
    // first.
    const Caso casos[] = {
        {"no setting", std::nullopt, "não configurada"},
        {"empty setting", std::string(), "não configurada"},
        {"relative path", std::string("libenvio.so"), "caminho absoluto"},
        {"missing file", dir.file("nao-existe.so"), "não localizada"},
        {"a folder", dir.file("sem"), "não é um arquivo"},
        {"world-writable file", arquivoAberto, "alterado por outros"},
        {"group-writable folder", pastaAberta, "alterada por outros"},
        {"not a library", naoBiblioteca, "não carregou"},
        {"no export", semEnvio, "não exporta envioXML"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.caminho) ::setenv(kConfiguracaoBiblioteca, c.caminho->c_str(), 1);
        else ::unsetenv(kConfiguracaoBiblioteca);
        try {
            ChamarEnvioXMLSafeTrace("u", "<x/>", "a", "b");
            ADD_FAILURE() << "no failure";
        } catch (const core::Exception& e) {
            const std::string m = e.message();
            EXPECT_NE(m.find(c.trecho), std::string::npos) << m;
            EXPECT_NE(m.find(kConfiguracaoBiblioteca), std::string::npos) << m;
            // Without a path there is nothing to name, and a search for an empty text would match
            // anything.
            if (c.caminho && !c.caminho->empty()) {
                EXPECT_NE(m.find(*c.caminho), std::string::npos) << m;
            }
        }
    }
    // Two rows point at copies of the recording library, so an empty record shows that they were
    // refused before envioXML was called.
    EXPECT_EQ(chamadas(), "");
}

} // namespace
