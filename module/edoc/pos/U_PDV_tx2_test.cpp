// The TX2 text of point-of-sale coupons on the fixture database: golden texts
// of a fixture coupon as NFC-e and as NF-e in both layouts, the block rules
// as a table of cases, the card brands and the status readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/format.h"
#include "core/round.h"
#include "edoc/U_StatusEDoc.h"
#include "edoc/tx2/U_TX2.h"
#include "edoc/pos/U_PDV.h"
#include "edoc/pos/testing/FixturePDV.h"
#include "edoc/testing/ManagerEDocFalso.h"
#include "framework/ConsultaModulo.h"
#include "framework/testing/BancoTeste.h"
#include "ui/application.h"

namespace {

using ClienteEDoc::TTipoConexao;
using ClienteEDoc::testing::ManagerEDocFalso;
using core::Variant;
using PDV::InterfacePDV;
using PDV::TNFCe;
using PDV::TOrigemEnvio_Log;
using PDV::TTipoEnvioNFCe;
using PDV::testing::BancoPDV;
using PDV::testing::ParametrosEmpresa;
using PDV::testing::PontoVenda;

// Goes both to the fake gateway and to the company's parameters, so that the two agree.
constexpr const char* kSenha = "Senha#Pdv-77";
// Forty-four digits, because CDV_B23 is cut from position 44: here the final 3. Every coupon of
// the fixture carries this same key.
const std::string kChave = "35261211222333000181650010000000071000000073";

// One item of a coupon (Null where left empty).
struct ItemCupom {
    // The defaults describe a plain taxed item, so a test names just the fields its case is about.
    std::string cst = "000";
    int origem = 0;
    // The gross value is not computed from the other two; a case that changes them has to keep
    // them in step, as 2 x 4.5 = 9.
    double quantidade = 1, unitario = 10, bruto = 10;
    // 18% of 10 is 1.80. Zero in one of these is stored as Null, which is how the untaxed cases
    // switch them off.
    double base = 10, aliquota = 18, icms = 1.8;
    double stBase = 0, stValor = 0;
    // Other than zero, it also makes item() store the gross value as the IPI base.
    double ipi = 0;
    std::string pis = "01", cofins = "01";
    double desconto = 0;
    // A negative marks Null here because zero is a value the field may really hold, unlike the
    // amounts above, where zero means Null.
    double desoneracao = -1;   // < 0: Null
    std::string beneficio;
};

// Each test builds a coupon with cupom, adds rows with item and recebimento, turns it into TX2
// lines with gera and looks for lines with tem, temCampo or posicao. The rows go through the real
// queries, so the tests check SQL and builder together.
class CupomTX2 : public framework::testing::TelaTeste {
protected:
    // The order matters: the gateway starts first because its port goes into the company's
    // parameters, the company comes before the updates of its row, and the interface is created
    // and configured last, when the data is in place.
    CupomTX2() : pdv(banco) {
        gateway.credenciais("GRUPOPDV", "pdv", kSenha);
        gateway.iniciar();
        ParametrosEmpresa p;
        // The port is known once the gateway is running, so this has to follow iniciar().
        p.porta = std::to_string(gateway.porta());
        p.senha = kSenha;
        // The printer name is the one BlockOrderAndLayoutRules looks for in the "Impressora="
        // line.
        pdv.empresa(p, {PontoVenda{.sequencial = 1, .impressora = "IMP-CAIXA", .formaImpressao = "E"}});
        // The blanks around the street and the punctuation in phone, postcode and state
        // registration give TRIM, SO_NUMERO and REPLACE something to remove. Regime 3 keeps clear
        // of the rule that zeroes VBC_W03 for regime 1.
        pdv.executa("UPDATE VELTA_PDV.EMPRESA SET NOME_FANTASIA = 'PADARIA', ENDERECO = ' RUA DAS FLORES ', "
                    "NUMERO = '100', BAIRRO = 'CENTRO', CIDADE = 'SAO PAULO', CEP = '01310-100', "
                    "FONE = '(11) 3333-4444', INSCRICAO_ESTADUAL = '123.456.789.110', REGIME_TRIBUTARIO = 3");
        // Environment 1 leaves names and descriptions as they are; HomologationTexts switches it
        // to 2.
        pdv.executa("UPDATE VELTA_PDV.PARAMETROS SET IDENTIFICACAO_AMBIENTE_NFCE = 1, "
                    "CNPJ_RESP_TECNICO = '99888777000166', NOME_RESP_TECNICO = 'SUPORTE', "
                    "EMAIL_RESP_TECNICO = 'suporte@exemplo.com.br', FONE_RESP_TECNICO = '1144445555'");
        pdv.executa("INSERT INTO VELTA_PDV.CIDADE VALUES (1, 'SAO PAULO', 'SP', '3550308')");
        pdv.executa("INSERT INTO VELTA_PDV.CIDADE VALUES (2, 'CAMPINAS', 'SP', '3509502')");
        // The postcode is joined as text, so the hyphen must be there just as in the company's and
        // customer's rows.
        pdv.executa("INSERT INTO VELTA_PDV.CEP VALUES ('01310-100', 1)");
        pdv.executa("INSERT INTO VELTA_PDV.CEP VALUES ('13010-000', 2)");
        // The dots are there to be stripped: the tests expect 19059090 and 1706200.
        pdv.executa("INSERT INTO VELTA_PDV.CLASSIFICACAO_FISCAL VALUES (1, '1905.90.90', '17.062.00')");
        // The other branch of NCM_I05: '99' is not padded, and a Null CEST writes no line.
        pdv.executa("INSERT INTO VELTA_PDV.CLASSIFICACAO_FISCAL VALUES (2, '99', NULL)");
        pdv.executa("INSERT INTO VELTA_PDV.PRODUTO VALUES (1, 'PAO01', 'PAO FRANCES', 'KG', 1)");
        pdv.executa("INSERT INTO VELTA_PDV.PRODUTO VALUES (2, 'SERV', 'SERVICO', 'UN', 2)");
        // Two natures, so that a coupon can hold both and the header has to choose the one with
        // the larger total.
        pdv.executa("INSERT INTO VELTA_PDV.NATUREZA_OPERACAO VALUES (5102, 'VENDA DE MERCADORIA')");
        pdv.executa("INSERT INTO VELTA_PDV.NATUREZA_OPERACAO VALUES (5405, 'VENDA COM ST')");
        pdv.executa("INSERT INTO VELTA_PDV.MODELO_DOCUMENTO_EFD VALUES (65, '65', 'NFC-E')");
        pdv.executa("INSERT INTO VELTA_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, DESCRICAO, CODIGO_FORMA_PGTO_SEFAZ, "
                    "ATIVO) VALUES (1, 'DINHEIRO', '01', 1)");
        pdv.executa("INSERT INTO VELTA_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, DESCRICAO, CODIGO_FORMA_PGTO_SEFAZ, "
                    "ATIVO) VALUES (2, 'CARTAO CREDITO', '03', 1)");
        // Code 17 is one of those accepted only from the note's date on;
        // NewPaymentCodeBeforeItsDateStopsTheSend uses this form.
        pdv.executa("INSERT INTO VELTA_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, DESCRICAO, CODIGO_FORMA_PGTO_SEFAZ, "
                    "ATIVO) VALUES (3, 'PIX', '17', 1)");
        // Stored with punctuation and expected back as digits only in CNPJ_YA05.
        pdv.executa("INSERT INTO VELTA_PDV.ENTIDADE (ID_ENTIDADE, NOME, CPF_CNPJ) VALUES (50, 'CIELO', "
                    "'01.027.058/0001-91')");
        // The description holds VISA, which gives brand 01, and entity 50 supplies the CNPJ.
        pdv.executa("INSERT INTO VELTA_PDV.CARTAO_OPERADORA VALUES (1, 'VISA CREDITO', 'CIELO', 50)");
        // The Null number must come out as 'S/N', and the city in capitals as 'Campinas'.
        pdv.executa("INSERT INTO VELTA_PDV.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, TIPO_PESSOA, ENDERECO, NUMERO, "
                    "BAIRRO, CIDADE, UF, CEP, FONE) VALUES (7, 'MARIA DA SILVA', 'F', 'AV BRASIL', NULL, 'JARDIM', "
                    "'CAMPINAS', 'SP', '13010-000', '19 98888-7777')");
        // Note 2020.006 in force since 2021 for every version this text asks.
        for (double versao : {1.0, 1.10, 1.20})
            pdv.executa("INSERT INTO VELTA_PDV.NOTA_TECNICA_VIGENCIA (ID_NOTA_TECNICA_VIGENCIA, CODIGO_TECNICO, "
                        "VERSAO, DATA_VIGENCIA) VALUES (VELTA_PDV.SQ_NOTA_TECNICA_VIGENCIA.NEXTVAL, '2020.006', :1, "
                        "DATE '2021-04-05')",
                        {Variant(versao)});
        i = std::make_unique<InterfacePDV>(pdv.conexao());
        // The lambda reads the member when it is called, so a test can change the label after the
        // interface exists.
        i->rotuloAmbiente = [this] { return ambiente; };
        configura();
    }
    // A function of its own because versoes has to repeat it after changing the layouts.
    void configura() { i->setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV); }
    // Sets the layouts of NFC-e and NF-e in PARAMETROS and configures the interface again. Call it
    // before building a text, since the item query reads the layout from the same row.
    void versoes(const char* nfce, const char* nfe) {
        pdv.executa("UPDATE VELTA_PDV.PARAMETROS SET VERSAO_XML_NFCE = :1, VERSAO_XML = :2",
                    {Variant(std::string(nfce)), Variant(std::string(nfe))});
        configura();
    }

    // Coupons differ by id alone: number, key, change of 5.00 and emission date are fixed, which
    // keeps the golden texts the same from run to run. An empty cpf is stored as Null, which the
    // header query treats as the anonymous consumer.
    long long cupom(const std::string& cpf = "12345678909", const std::string& tipoNota = "NFCE") {
        const long long id = pdv.cupom({.chave = kChave, .numero = 7, .tipoNota = tipoNota, .tipoEmissao = 1});
        pdv.executa("UPDATE VELTA_PDV.CUPOM SET CPF = :1, CODIGO_CLIENTE = 7, ID_MODELO_DOCUMENTO_EFD = 65, "
                    "CODIGO_MODELO_DOCUMENTO = '65', SENHA_CHAVE_ACESSO = '00000007', OBSERVACOES = 'Volte sempre', "
                    "VALOR_TROCO = 5, NUMERO_DOCUMENTO = 70, SERIE_NFE = '2', "
                    "DATA_EMISSAO = TO_DATE('15/12/2026 10:20:30', 'DD/MM/YYYY HH24:MI:SS') WHERE ID_CUPOM = :2",
                    {cpf.empty() ? Variant() : Variant(cpf), Variant(id)});
        return id;
    }
    // Returns nothing, as the tests find items through the text. The defaults are the bread
    // product and the plain sale; the second product has the NCM '99'.
    void item(long long cupomId, const ItemCupom& it, int produto = 1, int natureza = 5102) {
        // Turns zero into Null, so that a case can tell a missing amount from a written one.
        auto nulo = [](double v) { return v == 0 ? Variant() : Variant(v); };
        // The binds are numbered and :6, the gross value, is used four times: gross, total, PIS
        // base and COFINS base. NEXTVAL and CURRVAL in one statement give the same number, so id
        // and SEQUENCIAL_INS rise together. PIS and COFINS are computed from the gross value: 10
        // gives 0.17 and 0.76.
        pdv.executa(
            "INSERT INTO VELTA_PDV.CUPOM_ITEM (ID_CUPOM_ITEM, ID_CUPOM, SEQUENCIAL_INS, SEQUENCIAL_PRODUTO, "
            "CODIGO_BARRA, CODIGO_NATUREZA_OPERACAO, QUANTIDADE, VALOR_UNITARIO, VALOR_BRUTO, VALOR_TOTAL, "
            "VALOR_DESCONTO, ORIGEM, ICMS_CST, ICMS_MODALIDADE, ICMS_BASE_CALCULO, ICMS_ALIQUOTA, ICMS_VALOR, "
            "ICMS_ST_BASE_CALCULO, ICMS_ST_VALOR, IPI_CST, IPI_BASE_CALCULO, IPI_ALIQUOTA, IPI_VALOR, PIS_CST, "
            "PIS_BASE_CALCULO, PIS_ALIQUOTA, PIS_VALOR, COFINS_CST, COFINS_BASE_CALCULO, COFINS_ALIQUOTA, "
            "COFINS_VALOR, VALOR_APROXIMADO_TRIBUTOS, VALOR_DESONERACAO_BENEFICIO, CODIGO_BENEFICIO_ICMS) "
            "VALUES (VELTA_PDV.SQ_CUPOM_ITEM.NEXTVAL, :1, VELTA_PDV.SQ_CUPOM_ITEM.CURRVAL, :2, '7891000100103', :3, "
            ":4, :5, :6, :6, :7, :8, :9, 3, :10, :11, :12, :13, :14, '050', :15, 10, :16, :17, :6, 1.65, :18, :19, "
            ":6, 7.6, :20, 2.5, :21, :22)",
            std::vector<Variant>({Variant(cupomId), Variant(produto), Variant(natureza), Variant(it.quantidade), Variant(it.unitario),
             Variant(it.bruto), nulo(it.desconto), Variant(it.origem), Variant(it.cst), nulo(it.base),
             nulo(it.aliquota), nulo(it.icms), nulo(it.stBase), nulo(it.stValor), nulo(it.ipi ? it.bruto : 0),
             nulo(it.ipi), Variant(it.pis), Variant(core::roundTo(it.bruto * 0.0165, 2)), Variant(it.cofins),
             Variant(core::roundTo(it.bruto * 0.076, 2)), it.desoneracao < 0 ? Variant() : Variant(it.desoneracao),
             it.beneficio.empty() ? Variant() : Variant(it.beneficio)}));
    }
    // A receipt; `terminal` makes it a card receipt of the card terminal.
    void recebimento(long long cupomId, int forma, double valor, bool terminal = false, int operadora = 0,
                     const std::string& adm = {}) {
        // The id is drawn beforehand because the terminal operation below has to refer to it.
        const long long r = pdv.valor("SELECT VELTA_PDV.SQ_CUPOM_RECEBIMENTO.NEXTVAL FROM DUAL").toInt64();
        pdv.executa("INSERT INTO VELTA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, ID_FORMA_PAGAMENTO, "
                    "VALOR, ORIGEM, ID_CARTAO_OPERADORA, REDE_CARTAO, NOME_ADM_CARTAO, PROTOCOLO_AUTORIZACAO) "
                    "VALUES (:1, :2, :3, :4, :5, :6, 'CIELO', :7, :8)",
                    {Variant(r), Variant(cupomId), Variant(forma), Variant(valor),
                     Variant(std::string(terminal ? "T" : "M")), operadora ? Variant(operadora) : Variant(),
                     adm.empty() ? Variant() : Variant(adm), terminal ? Variant(std::string("AUT123")) : Variant()});
        // Without this 'CRT' operation ParteNFCe would leave the terminal receipt out. The
        // receipt's id also serves as the operation's id.
        if (terminal)
            pdv.executa("INSERT INTO VELTA_PDV.TEF_OPERACAO VALUES (:1, :1, 'CRT')", {Variant(r)});
    }
    // The fixture coupon: two items, cash with change and a terminal card receipt.
    long long cupomCompleto(const std::string& tipoNota = "NFCE") {
        // The amounts agree as an NF-e: items of 10 and 9 plus an IPI of 0.90 make 19.90, as do
        // the receipts of 10 and 9.90.
        const long long id = cupom("12345678909", tipoNota);
        item(id, {});
        // The opposite of the default item: origin 9, no ICMS of its own, PIS and COFINS with
        // different situations, NCM '99'. Its total of 9 is below the first item's 10, so the
        // header keeps nature 5102.
        item(id, {.cst = "060", .origem = 9, .quantidade = 2, .unitario = 4.5, .bruto = 9, .base = 0, .aliquota = 0,
                  .icms = 0, .ipi = 0.9, .pis = "06", .cofins = "03"},
             2, 5405);
        recebimento(id, 1, 10);
        // Form 2 has code 03, and operator 1 leads to both brand and CNPJ.
        recebimento(id, 2, 9.9, true, 1);
        return id;
    }
    // Each call starts from a fresh TNFCe, so no lines remain from an earlier build. The kind of
    // sending is separate from the coupon's TIPO_NOTA: an NF-e test has to set both.
    std::vector<std::string> gera(long long id, TTipoEnvioNFCe tipo = TTipoEnvioNFCe::teNFCE) {
        TNFCe r;
        r.id_NFCe = static_cast<double>(id);
        r.TipoEnvio = tipo;
        i->gerarTX2NFCe(r, nullptr);
        return r.NFCe;
    }
    // Compares the whole line, so the format counts: "VIPI_W12=1.5" would not match
    // "VIPI_W12=1.50".
    static bool tem(const std::vector<std::string>& l, const std::string& linha) {
        return std::find(l.begin(), l.end(), linha) != l.end();
    }
    // Finds a field whatever its value. The match must start at position 0 and include the equals
    // sign, so looking for VBC_N15 is not satisfied by a longer name.
    static bool temCampo(const std::vector<std::string>& l, const std::string& nome) {
        return std::any_of(l.begin(), l.end(), [&](const std::string& x) { return x.rfind(nome + "=", 0) == 0; });
    }
    // Index of the first equal line, or -1 when there is none. Callers that do arithmetic on it
    // must check it first.
    static long posicao(const std::vector<std::string>& l, const std::string& linha) {
        auto it = std::find(l.begin(), l.end(), linha);
        return it == l.end() ? -1 : static_cast<long>(it - l.begin());
    }
    // Compares the text with a stored file in the folder named by VELTA_PDV_TESTDATA, and fails
    // without that variable. An ASSERT here leaves just this helper; the calling test goes on with
    // its next case.
    void confereDourado(const std::vector<std::string>& linhas, const std::string& nome) {
        const char* pasta = std::getenv("VELTA_PDV_TESTDATA");
        ASSERT_NE(pasta, nullptr);
        const std::string caminho = std::string(pasta) + "/" + nome;
        const std::string texto = TX2::TextoTX2(linhas);
        // With this variable set, to whatever value, the file is rewritten and nothing is
        // compared, so such a run proves nothing about the text.
        if (std::getenv("VELTA_REGRAVAR_DOURADOS")) {
            // Binary on both writing and reading, so that line ends are compared byte by byte and
            // not translated by the platform.
            std::ofstream(caminho, std::ios::binary) << texto;
            return;
        }
        std::ifstream in(caminho, std::ios::binary);
        ASSERT_TRUE(in) << caminho;
        std::stringstream ss;
        ss << in.rdbuf();
        EXPECT_EQ(texto, ss.str()) << nome;
    }

    // Members are destroyed in reverse order: the interface goes first, while the connection of
    // pdv and the gateway it was set up with still exist.
    ManagerEDocFalso gateway;
    BancoPDV pdv;
    std::unique_ptr<InterfacePDV> i;
    // The label that rotuloAmbiente hands out; it appears in the message about payment codes, and
    // one test empties it.
    std::string ambiente = "Produção";
};

// ---- Golden texts ------------------------------------------------------------------------------

TEST_F(CupomTX2, GoldenTextsOfTheFixtureCoupon) {
    struct Caso {
        const char* arquivo;
        const char* nfce;
        const char* nfe;
        TTipoEnvioNFCe tipo;
        const char* tipoNota;
    };
    // Layout and kind are varied together, and tipoNota follows the kind, because the IPI group
    // depends on the stored note type and not on the kind of sending.
    const Caso casos[] = {
        {"nfce_400.tx2", "4.00", "4.00", TTipoEnvioNFCe::teNFCE, "NFCE"},
        {"nfce_310.tx2", "3.10", "3.10", TTipoEnvioNFCe::teNFCE, "NFCE"},
        {"nfe_cupom_310.tx2", "3.10", "3.10", TTipoEnvioNFCe::TeNFE, "NFE"},
        {"nfe_cupom_400.tx2", "4.00", "4.00", TTipoEnvioNFCe::TeNFE, "NFE"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.arquivo);
        versoes(c.nfce, c.nfe);
        const long long id = cupomCompleto(c.tipoNota);
        // With an address on the coupon, the e-mail lines are part of the golden text.
        pdv.executa("UPDATE VELTA_PDV.CUPOM SET EMAIL = 'maria@exemplo.com.br' WHERE ID_CUPOM = :1", {Variant(id)});
        confereDourado(gera(id, c.tipo), c.arquivo);
    }
}

// ---- Block rules --------------------------------------------------------------------------------

TEST_F(CupomTX2, BlockOrderAndLayoutRules) {
    // The flags are independent of one another because the blocks follow different rules: the
    // printer depends on the kind of document, the change after SALVAR on the layout, and the
    // payments on both.
    struct Caso {
        const char* nome;
        const char* nfce;
        const char* nfe;
        TTipoEnvioNFCe tipo;
        bool impressora;      // "Impressora=IMP-CAIXA" present
        bool pagamentos;      // YA groups present
        bool trocoAposSalvar; // "ValorTroco=5.00" after SALVAR
    };
    // NF-e 3.10 is the one row without payment groups.
    const Caso casos[] = {
        {"NFC-e 4.00", "4.00", "4.00", TTipoEnvioNFCe::teNFCE, true, true, false},
        {"NFC-e 3.10", "3.10", "3.10", TTipoEnvioNFCe::teNFCE, true, true, true},
        {"NF-e 3.10", "3.10", "3.10", TTipoEnvioNFCe::TeNFE, false, false, true},
        {"NF-e 4.00", "4.00", "4.00", TTipoEnvioNFCe::TeNFE, false, true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        versoes(c.nfce, c.nfe);
        const long long id = cupomCompleto(c.tipo == TTipoEnvioNFCe::TeNFE ? "NFE" : "NFCE");
        pdv.executa("UPDATE VELTA_PDV.CUPOM SET EMAIL = 'maria@exemplo.com.br' WHERE ID_CUPOM = :1", {Variant(id)});
        const auto l = gera(id, c.tipo);
        const long salvar = posicao(l, "SALVAR");
        // The checks below count back from SALVAR and index the vector with it, so a missing line
        // has to stop the test here.
        ASSERT_GT(salvar, 0);
        EXPECT_EQ(l.front(), "INCLUIR");
        EXPECT_EQ(tem(l, "Impressora=IMP-CAIXA"), c.impressora);
        EXPECT_EQ(tem(l, "INCLUIRPARTE=YA"), c.pagamentos);
        // The position must be right when the line is expected. When it isn't, posicao gives -1,
        // which can't equal salvar + 1, and the next check makes sure it is nowhere else.
        EXPECT_EQ(posicao(l, "ValorTroco=5.00") == salvar + 1, c.trocoAposSalvar);
        EXPECT_EQ(temCampo(l, "ValorTroco"), c.trocoAposSalvar);
        // The four e-mail lines after the printer line and just before SALVAR.
        const long email = posicao(l, "EmailDestinatario=maria@exemplo.com.br");
        EXPECT_EQ(email, salvar - 4);
        if (c.impressora) {
            EXPECT_EQ(posicao(l, "Impressora=IMP-CAIXA"), email - 1);
        }
        EXPECT_EQ(l[static_cast<std::size_t>(salvar - 1)], "AnexaPDF=1");
        EXPECT_TRUE(tem(l, c.tipo == TTipoEnvioNFCe::TeNFE ? "Assunto= Você recebeu uma NF-e!"
                                                           : "Assunto= Você recebeu uma NFC-e!"));
        EXPECT_FALSE(temCampo(l, "hashCSRT"));
        // Every tag query is closed when the builder is done.
        for (const db::Query* q : {&i->Q_TagsNFCe, &i->Q_TagsNFCe_Soma_Totais, &i->Q_TagsNFCeItem, &i->Q_ParteNFCe,
                                   &i->Q_TagsNFCeExtra, &i->Q_existeCST900_NFCe, &i->Q_Parte_YB})
            EXPECT_FALSE(q->active());
    }
}

// Covers the branches of CNPJ_E02 and CPF_E03: no document, fewer than 14 characters, 14
// characters, and a customer abroad.
TEST_F(CupomTX2, ConsumerIdentification) {
    struct Caso {
        const char* nome;
        std::string cpf;
        const char* uf;
        bool cnpj, cpfLinha, endereco;
    };
    // The foreign consumer loses both document lines but keeps the address: 'EX' is tested for the
    // document fields only, while the address depends on not being anonymous.
    const Caso casos[] = {
        {"anonymous", "00000000000", "SP", false, false, false},
        {"CPF", "12345678909", "SP", false, true, true},
        {"CNPJ", "11222333000181", "SP", true, false, true},
        {"foreign", "12345678909", "EX", false, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Changes every customer and is not undone, so each case has to set its own state.
        pdv.executa("UPDATE VELTA_PDV.CLIENTE SET UF = :1", {Variant(std::string(c.uf))});
        const long long id = cupom(c.cpf);
        item(id, {});
        const auto l = gera(id);
        EXPECT_EQ(tem(l, "CNPJ_E02=" + c.cpf), c.cnpj);
        EXPECT_EQ(tem(l, "CPF_E03=" + c.cpf), c.cpfLinha);
        // For the anonymous consumer the fields must be missing altogether, not present with an
        // empty value.
        for (const char* campo : {"XNOME_E04", "XLGR_E06", "NRO_E07", "CMUN_E10", "XMUN_E11", "CEP_E13", "CPAIS_E14"})
            EXPECT_EQ(temCampo(l, campo), c.endereco) << campo;
        if (c.endereco) {
            // City name and code come by different ways: the name from the customer's row through
            // INITCAP, the code from the postcode's city.
            EXPECT_TRUE(tem(l, "XMUN_E11=Campinas"));
            EXPECT_TRUE(tem(l, "CMUN_E10=3509502"));
            EXPECT_TRUE(tem(l, "NRO_E07=S/N"));
            EXPECT_TRUE(tem(l, "CEP_E13=13010000"));
            EXPECT_TRUE(tem(l, "FONE_E16=19988887777"));
        }
    }
}

// The recipient's name and the first item's description are replaced in environment 2.
TEST_F(CupomTX2, HomologationTexts) {
    pdv.executa("UPDATE VELTA_PDV.PARAMETROS SET IDENTIFICACAO_AMBIENTE_NFCE = 2");
    for (const std::string cpf : {"12345678909", "00000000000"}) {
        SCOPED_TRACE(cpf);
        const long long id = cupom(cpf);
        item(id, {});
        // The second item is needed to show that the text goes to one item and the other keeps its
        // own description.
        item(id, {});
        const auto l = gera(id);
        // The anonymous consumer gets no XNOME_E04 at all, because that test comes before the
        // environment's in the query.
        EXPECT_EQ(tem(l, "XNOME_E04=NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"),
                  cpf != "00000000000");
        EXPECT_EQ(std::count(l.begin(), l.end(),
                             "XPROD_I04=NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"),
                  1);
        EXPECT_TRUE(tem(l, "XPROD_I04=PAO FRANCES"));
    }
}

// Each case sets a few item fields and lists lines that must be there and field names that must
// not.
TEST_F(CupomTX2, ItemTaxSituations) {
    struct Caso {
        const char* nome;
        ItemCupom item;
        std::vector<std::string> presentes;
        std::vector<std::string> ausentes;   // field names
    };
    // The relief case depends on the fixture's NFC-e layout not beginning with 3, since the item
    // query drops vICMSDeson_N28a in layout 3. The absent names matter as much as the present
    // ones: 060 must write a CST without base or rate, and 03 a quantity and amount per unit
    // without base and rate.
    const std::vector<Caso> casos = {
        {"060", {.cst = "060", .base = 0, .aliquota = 0, .icms = 0}, {"ORIG_N11=0", "CST_N12=60"},
         {"VBC_N15", "PICMS_N16", "VICMS_N17", "MODBC_N13", "CSOSN_N12A"}},
        {"102 simple regime", {.cst = "102", .base = 0, .aliquota = 0, .icms = 0}, {"ORIG_N11=0", "CSOSN_N12A=102"},
         {"CST_N12", "VBC_N15", "PCREDSN_N29"}},
        {"origin 9", {.cst = "000", .origem = 9}, {"ORIG_N11=0", "CST_N12=00", "VBC_N15=10.00", "PICMS_N16=18.00",
                                                   "VICMS_N17=1.80", "MODBC_N13=3"},
         {}},
        {"090 with an ST base", {.cst = "090", .stBase = 12, .stValor = 0.5}, {"CST_N12=90", "VBC_N15=10.00"},
         {"VBCST_N21", "MODBCST_N18"}},
        {"010 with ST", {.cst = "010", .stBase = 12, .stValor = 0.5},
         {"VBCST_N21=12.00", "VICMSST_N23=0.50", "MODBCST_N18=3"}, {}},
        // The amount per unit: the item's tax over its quantity, with the layout's four decimals.
        {"PIS and COFINS 03", {.quantidade = 2, .unitario = 5, .pis = "03", .cofins = "03"},
         {"CST_Q06=03", "QBCPROD_Q10=2", "VALIQPROD_Q11=0.0850", "VPIS_Q09=0.17", "CST_S06=03", "QBCPROD_S09=2.00",
          "VALIQPROD_S10=0.3800"},
         {"VBC_Q07", "PPIS_Q08", "VBC_S07", "PCOFINS_S08"}},
        {"PIS and COFINS 06", {.pis = "06", .cofins = "06"}, {"CST_Q06=06", "CST_S06=06"},
         {"VBC_Q07", "VPIS_Q09", "QBCPROD_Q10", "VBC_S07", "VCOFINS_S11"}},
        {"PIS and COFINS 49", {.pis = "49", .cofins = "49"},
         {"VBC_Q07=10.00", "PPIS_Q08=1.65", "VPIS_Q09=0.17", "VBC_S07=10.00", "VCOFINS_S11=0.76"}, {"QBCPROD_Q10"}},
        {"040 relief", {.cst = "040", .base = 0, .aliquota = 0, .icms = 0, .desoneracao = 1.5},
         {"vICMSDeson_N28a=1.50", "MOTDESICMS_N28=3"}, {}},
        {"discount", {.desconto = 1}, {"VDESC_I17=1.00"}, {"VOUTRO_I17A"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new coupon for each case, so that the text holds that one item and a line can't come
        // from another case.
        const long long id = cupom();
        item(id, c.item);
        const auto l = gera(id);
        for (const auto& p : c.presentes) EXPECT_TRUE(tem(l, p)) << p;
        for (const auto& a : c.ausentes) EXPECT_FALSE(temCampo(l, a)) << a;
        // NCM and CEST come from the product and must not vary with the tax situation.
        EXPECT_TRUE(tem(l, "NCM_I05=19059090"));
        EXPECT_TRUE(tem(l, "CEST_I05c=1706200"));
    }
}

// Checks that the totals follow the same conditions as the item groups.
TEST_F(CupomTX2, TotalsWithIpiAndStBase) {
    versoes("4.00", "4.00");
    // The note type has to be "NFE" here: with "NFCE" the query would leave out the IPI whatever
    // kind gera asks for.
    const long long id = cupom("12345678909", "NFE");
    item(id, {.ipi = 1.5});
    item(id, {.cst = "090", .stBase = 12, .stValor = 0.5});
    const auto l = gera(id, TTipoEnvioNFCe::TeNFE);
    EXPECT_TRUE(tem(l, "VIPI_W12=1.50"));
    // 10 + 10 + IPI 1.50: the 090 item writes no substitution group, so the totals carry none of it.
    EXPECT_TRUE(tem(l, "VNF_W16=21.50"));
    EXPECT_TRUE(tem(l, "VII_W11=0.00"));
    EXPECT_TRUE(tem(l, "VBCST_W05=0.00"));
    EXPECT_TRUE(tem(l, "VST_W06=0.00"));
    // Both items count, 10 + 10: 090 is on the list for the own ICMS although not on the one for
    // substitution.
    EXPECT_TRUE(tem(l, "VBC_W03=20.00"));
    EXPECT_TRUE(tem(l, "CENQ_O06=999"));
    // Stored as '050' by item(), written without the first digit.
    EXPECT_TRUE(tem(l, "CST_O09=50"));
    EXPECT_TRUE(tem(l, "vIPI_O14=1.50"));
}

// ---- Payments -----------------------------------------------------------------------------------

TEST_F(CupomTX2, IntermediaryIndicatorNotYetInForceIsRemoved) {
    // The category names an intermediary, with its flag on, a CNPJ and a profile id; these must
    // come back in the YB block.
    pdv.executa("INSERT INTO VELTA_PDV.CATEGORIA_PEDIDO VALUES (3, 'MARKETPLACE', 1, '55666777000188', 'LOJA1')");
    struct Caso {
        const char* nome;
        const char* vigencia;
        bool indicador, yb;
    };
    const Caso casos[] = {
        {"in force", "2021-04-05", true, true},
        {"not yet", "2099-01-01", false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Moves all versions of the note at once, so the indicator and the payment fields come
        // into force or not together.
        pdv.executa("UPDATE VELTA_PDV.NOTA_TECNICA_VIGENCIA SET DATA_VIGENCIA = TO_DATE(:1, 'YYYY-MM-DD')",
                    {Variant(std::string(c.vigencia))});
        const long long id = cupom();
        pdv.executa("UPDATE VELTA_PDV.CUPOM SET SEQUENCIAL_CATEGORIA_PEDIDO = 3 WHERE ID_CUPOM = :1", {Variant(id)});
        item(id, {});
        // A cash receipt is enough: in ParteNFCe the intermediary's CNPJ is tested before the
        // terminal, so CNPJ_YA05 is written for cash too.
        recebimento(id, 1, 10);
        const auto l = gera(id);
        EXPECT_EQ(tem(l, "indIntermed_b25c=1"), c.indicador);
        // The indicator and the YB block must come and go together.
        EXPECT_EQ(tem(l, "INCLUIRPARTE=YB"), c.yb);
        if (c.yb) {
            EXPECT_TRUE(tem(l, "CNPJ_YB02=55666777000188"));
            EXPECT_TRUE(tem(l, "idCadIntTran_YB03=LOJA1"));
            EXPECT_TRUE(tem(l, "CNPJ_YA05=55666777000188"));
        }
    }
}

// The background sender builds a coupon on a thread of its own while the
// screens query the module's connection: the build runs its lookups (order
// category, intermediary, server date) on the point of sale's own session,
// so it neither shares that connection nor needs it.
TEST_F(CupomTX2, ACouponBuiltOnTheSenderThreadUsesThePointOfSalesSession) {
    // The order category makes the build go through the category and intermediary lookups.
    pdv.executa("INSERT INTO VELTA_PDV.CATEGORIA_PEDIDO VALUES (3, 'MARKETPLACE', 1, '55666777000188', 'LOJA1')");
    const long long id = cupom();
    pdv.executa("UPDATE VELTA_PDV.CUPOM SET SEQUENCIAL_CATEGORIA_PEDIDO = 3 WHERE ID_CUPOM = :1", {Variant(id)});
    item(id, {});
    recebimento(id, 1, 10);
    // Set before the thread starts, so the interface is not reconfigured while the build is
    // running.
    i->setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oeThreadEnvio);
    // The only variable both threads use while they run. The lines and the error text are plain
    // objects, written by the thread and read here after join.
    std::atomic<bool> pronto{false};
    std::vector<std::string> linhas;
    std::string erro;
    std::thread envio([&] {
        try {
            // Repeated so that the builds overlap with many queries of the loop below.
            for (int k = 0; k < 25; ++k) {
                TNFCe r;
                r.id_NFCe = static_cast<double>(id);
                i->gerarTX2NFCe(r, nullptr);
                linhas = r.NFCe;
            }
        } catch (const std::exception& e) {
            // An exception leaving the thread function would end the whole program, so it is kept
            // as text and checked after join.
            erro = e.what();
        }
        // Set outside the try, so a failed build also ends the loop below instead of leaving it
        // running for good.
        pronto = true;
    });
    // A screen at work on the module's connection meanwhile.
    while (!pronto) {
        auto q = framework::ConsultaModulo("SELECT SEQUENCIAL_CATEGORIA_PEDIDO, CNPJ_INTERMEDIADOR "
                                           "FROM VELTA_PDV.CATEGORIA_PEDIDO ORDER BY 1");
        q->open();
        for (; !q->eof(); q->next()) {
        }
    }
    // From here on the results can be read; join orders the thread's writes before these checks.
    envio.join();
    EXPECT_EQ(erro, "");
    EXPECT_TRUE(tem(linhas, "INCLUIRPARTE=YB"));
    EXPECT_TRUE(tem(linhas, "CNPJ_YB02=55666777000188"));
    EXPECT_TRUE(tem(linhas, "idCadIntTran_YB03=LOJA1"));
    // With the module's connection closed the coupon is built all the same.
    banco.database().close();
    // This build runs on the test's own thread, with the module's connection closed, and must give
    // the very same lines.
    TNFCe r;
    r.id_NFCe = static_cast<double>(id);
    EXPECT_NO_THROW(i->gerarTX2NFCe(r, nullptr));
    EXPECT_EQ(r.NFCe, linhas);
    // Opened again so that the fixture ends with the connection as it found it.
    banco.database().open();
}

TEST_F(CupomTX2, NewPaymentCodeBeforeItsDateStopsTheSend) {
    // Puts the note far in the future for every version, so that code 17 is not yet accepted.
    pdv.executa("UPDATE VELTA_PDV.NOTA_TECNICA_VIGENCIA SET DATA_VIGENCIA = DATE '2099-01-01'");
    const long long id = cupom();
    item(id, {});
    recebimento(id, 3, 10);
    std::vector<std::string> linhas;
    // Collects what would be shown on the screen, so the message can be checked.
    i->ui.logTela = [&](const std::string& t) { linhas.push_back(t); };
    TNFCe r;
    r.id_NFCe = static_cast<double>(id);
    // The build ends in Abort, with the reason given through the screen log.
    EXPECT_THROW(i->gerarTX2NFCe(r, nullptr), core::Abort);
    ASSERT_EQ(linhas.size(), 1u);
    // The date is the one set above and the environment is the label from rotuloAmbiente, so both
    // parts are shown to be filled in and not fixed text.
    EXPECT_EQ(linhas[0], "Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a partir do "
                         "dia 01/01/2099 00:00:00 para o ambiente de Produção.");
    // The query must be closed on the way out through the exception too, not just after a complete
    // build.
    EXPECT_FALSE(i->Q_ParteNFCe.active());
}

TEST_F(CupomTX2, CardBrandsByPattern) {
    // Several names carry extra words, to show that the pattern may stand anywhere in the
    // description. ALELO against ELO and HIPERCARD against HIPER check the order of the patterns;
    // the last name matches none and gives 99.
    const std::vector<std::pair<std::string, std::string>> marcas = {
        {"VISA ELECTRON", "01"}, {"MASTERCARD DEBITO", "02"}, {"AMERICAN EXPRESS", "03"}, {"SOROCRED", "04"},
        {"DINERS CLUB", "05"},   {"ELO CREDITO", "06"},       {"HIPERCARD", "07"},        {"AURA", "08"},
        {"CABAL", "09"},         {"ALELO REFEICAO", "10"},    {"BANES CARD", "11"},       {"CALCARD", "12"},
        {"CREDZ", "13"},         {"DISCOVER", "14"},          {"GOODCARD", "15"},         {"GREENCARD", "16"},
        {"HIPER", "17"},         {"JCB", "18"},               {"MAIS", "19"},             {"MAXVAN", "20"},
        {"POLICARD", "21"},      {"REDECOMPRAS", "22"},       {"SODEXO", "23"},           {"VALECARD", "24"},
        {"VEROCHEQUE", "25"},    {"VR BENEFICIOS", "26"},     {"TICKET", "27"},           {"BANRICOMPRAS", "99"},
    };
    // Starts well above the fixture's operator 1, so the new ids don't collide with it.
    int operadora = 100;
    for (const auto& [nome, codigo] : marcas) {
        SCOPED_TRACE(nome);
        ++operadora;
        pdv.executa("INSERT INTO VELTA_PDV.CARTAO_OPERADORA VALUES (:1, :2, 'REDE X', NULL)",
                    {Variant(operadora), Variant(nome)});
        const long long id = cupom();
        item(id, {});
        // No administrator name is given, so NOME_ADM_CARTAO is Null and the search by network
        // finds no operator to lend its entity.
        recebimento(id, 2, 10, true, operadora);
        const auto l = gera(id);
        EXPECT_TRUE(tem(l, "tBand_YA06=" + codigo));
        EXPECT_TRUE(tem(l, "tpIntegra_YA04a=1"));
        // An operator without an entity on a network without one writes no CNPJ.
        EXPECT_FALSE(temCampo(l, "CNPJ_YA05"));
    }
    // Without an operator the receipt's administrator name decides; the
    // network's operator whose description holds it gives the entity.
    const long long id = cupom();
    item(id, {});
    // In small letters, because the queries put both sides through UPPER. The name is found in
    // 'VISA CREDITO', whose entity 50 gives the CNPJ.
    recebimento(id, 2, 10, true, 0, "visa");
    const auto l = gera(id);
    EXPECT_TRUE(tem(l, "tBand_YA06=01"));
    EXPECT_TRUE(tem(l, "CNPJ_YA05=01027058000191"));
}

// Cash is inserted first and a cancelled receipt last, so neither the order nor the filter can
// come out right by chance.
TEST_F(CupomTX2, CancelledTerminalReceiptsAreLeftOutAndTerminalRowsComeFirst) {
    const long long id = cupom();
    item(id, {});
    recebimento(id, 1, 4);
    recebimento(id, 2, 6, true, 1);
    recebimento(id, 2, 7, true, 1);
    // The highest id is the receipt of 7 just inserted. It now has both a 'CRT' and a 'CNC'
    // operation, and the second one excludes it.
    pdv.executa("INSERT INTO VELTA_PDV.TEF_OPERACAO VALUES (999, (SELECT MAX(ID_CUPOM_RECEBIMENTO) FROM "
                "VELTA_PDV.CUPOM_RECEBIMENTO), 'CNC')");
    const auto l = gera(id);
    std::vector<std::string> valores;
    for (const auto& x : l)
        if (x.rfind("vPag_YA03=", 0) == 0) valores.push_back(x);
    // The receipt of 6 comes first although it was inserted later, and the cash one reads 4 + 5 of
    // change = 9.00.
    EXPECT_EQ(valores, (std::vector<std::string>{"vPag_YA03=6.00", "vPag_YA03=9.00"}));   // cash carries the change
    EXPECT_TRUE(tem(l, "vTroco_YA09=5.00"));
}

TEST_F(CupomTX2, EnvironmentFromTheGatewayWhenNoLabel) {
    // With an empty label the environment has to come from the gateway's reply, set in the next
    // line.
    ambiente = "";
    gateway.ambiente("Homologação");
    const long long id = cupom();
    item(id, {});
    const auto l = gera(id);
    // It is enough that the build runs to the end: the label itself is not looked for in the text.
    EXPECT_EQ(l.front(), "INCLUIR");
    EXPECT_TRUE(tem(l, "SALVAR"));
}

TEST_F(CupomTX2, BatchNumbersAndLookups) {
    // The first number is not assumed, just that the next one is one higher, for each kind of
    // document.
    const double a = i->GerarNFCeNumeroLote(TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(i->GerarNFCeNumeroLote(TTipoEnvioNFCe::teNFCE), a + 1);
    const double b = i->GerarNFCeNumeroLote(TTipoEnvioNFCe::TeNFE);
    EXPECT_EQ(i->GerarNFCeNumeroLote(TTipoEnvioNFCe::TeNFE), b + 1);
    const long long id = cupom();
    EXPECT_EQ(i->obterEmpresaCupom(static_cast<double>(id)), 1);
    EXPECT_EQ(i->obterModeloDocumentoCupom(static_cast<double>(id)), "65");
    // An id without a coupon gives an empty text rather than an error.
    EXPECT_EQ(i->obterModeloDocumentoCupom(0), "");
    EXPECT_EQ(i->obterCnpjIntermediadorCupom(42), "");
}

// ---- Status readers ----------------------------------------------------------------------------------

TEST(StatusPDV, ReadersOverRepliesAndSeparators) {
    // The expected mode for each of the two readers; -1 is also the value passed as their second
    // argument, and is expected when a reader doesn't know the word.
    struct Caso {
        const char* modo;
        int nfce, nfe;
    };
    // The readers differ on purpose in the table: SVCAN, EPEC and SVCRS have a mode for NF-e but
    // give -1 for NFC-e, and SVCAN and EPEC share mode 4.
    const Caso casos[] = {
        {"Normal", 0, 0}, {"FSDA", 1, 1}, {"DPEC", 2, 2}, {"SCAN", 3, 3}, {"SVCAN", -1, 4},
        {"EPEC", -1, 4},  {"SVCRS", -1, 5}, {"OUTRO", -1, -1},
    };
    // The same reply must be read alike whether its parts are split by a bar, a semicolon or a
    // line break.
    for (const char* sep : {"|", ";", "\r\n"}) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.modo) + " " + sep);
            const std::string r =
                ManagerEDocFalso::textoStatus(c.modo, sep, "Homologação", "Serviço SCAN parado", "Serviço em operação");
            const auto s = StatusEDoc::ValidarStatusNFCe(r, -1);
            EXPECT_EQ(s.Modo, c.nfce);
            EXPECT_EQ(s.Ambiente, "Homologação");
            EXPECT_EQ(s.SitScan, "Serviço SCAN parado");
            EXPECT_EQ(s.SitSefaz, "Serviço em operação");
            EXPECT_EQ(StatusEDoc::ValidarStatusNFeParametros(r, -1).Modo, c.nfe);
        }
    }
    // A reply without the contingency service: the word ends at "NORMAL=".
    EXPECT_EQ(StatusEDoc::ValidarStatusNFCe("AMBIENTE=P|MODOATUAL=DPEC|NORMAL=107|Ok|[Estatística]").Modo, 2);
}

} // namespace
