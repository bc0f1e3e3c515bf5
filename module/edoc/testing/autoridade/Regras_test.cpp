// The authority's main rejection rules: one TX2 document per rule, each
// refused with the rule's code; the complete document beside them is
// authorised.
#include <gtest/gtest.h>

#include <functional>

#include "edoc/testing/autoridade/AutoridadeDemo.h"
#include "edoc/testing/autoridade/Digitos.h"
#include "edoc/testing/autoridade/Regras.h"
#include "edoc/testing/autoridade/Tx2Exemplos.h"

namespace {

using namespace ClienteEDoc::testing::autoridade;
using ClienteEDoc::testing::Autoridade;
using exemplos::Nota;
using exemplos::Tx2;

const std::string kJustificativa = "SERVICO DE AUTORIZACAO FORA DO AR";

// The document with another key in its Id (its check digit field follows the key).
Tx2 comChave(Tx2 t, const std::string& campoId, const std::string& prefixo, const std::string& chave,
             const std::string& campoDv) {
    t.troca(campoId, prefixo + chave);
    // Index 43 holds the last of the key's 44 digits. t is a copy, so the caller's document keeps
    // its own key.
    t.troca(campoDv, chave.substr(43));
    return t;
}

std::string chaveComDigitoErrado(const std::string& chave) {
    std::string k = chave;
    // Moves the digit up by one, with 9 going round to 0, so the result differs from the right
    // digit in all cases: a key ending in 7 ends in 8.
    k[43] = k[43] == '9' ? '0' : static_cast<char>(k[43] + 1);
    return k;
}

// These field names belong to the NF-e layout. The CT-e case further down writes its own pair,
// dhCont_602 and xJust_603.
Tx2 comContingencia(Tx2 t, const std::string& campo, const std::string& dhCont) {
    t.poe(campo, {"dhCont_B28=" + dhCont, "xJust_B29=" + kJustificativa});
    return t;
}

Tx2 comReferencia(Tx2 t, const std::vector<std::string>& campos) {
    // The INCLUIRPARTE and SALVARPARTE lines bracket the fields of one reference, so they must
    // stay first and last.
    std::vector<std::string> linhas = {"INCLUIRPARTE=Nref"};
    linhas.insert(linhas.end(), campos.begin(), campos.end());
    linhas.push_back("SALVARPARTE=Nref");
    t.poe("infCpl_Z03", linhas);
    return t;
}

// One row of the table. The document is a function, so it is built when its case runs and not when
// the table is filled. The certificate is empty by default, which switches off the rule about the
// certificate's CNPJ for rows that do not set it.
struct Caso {
    const char* regra;
    const char* tipo;
    std::function<Tx2()> documento;
    const char* cstat;
    const char* trecho;   // of the reason
    std::string certificado = {};
};

TEST(RegrasDaAutoridade, EachRuleRefusesItsDocumentWithItsCode) {
    const std::string outroCnpj = "54562679000131";
    // antes takes seconds back from now, so a negative count gives a moment ahead: one hour in the
    // future.
    const std::string futuro = exemplos::antes(-3600).iso();
    // Rows start from a complete document and change as little as the rule needs. Where a change
    // breaks more than one rule, the expected code belongs to the one checked first. The row for
    // the month goes back 40 days because no month is longer than 31, so the date is sure to leave
    // the month in the key whatever day the test runs.
    const Caso casos[] = {
        {"complete NF-e", "nfe", [] { return exemplos::nfe(); }, "100", "Autorizado o uso da NF-e"},
        {"key check digit", "nfe",
         [] {
             const Tx2 t = exemplos::nfe();
             // chaveValida runs before the key is compared with the fields, hence 236 and not 502.
             return comChave(t, "Id_A03", "NFe", chaveComDigitoErrado(t.chave), "cDV_B23");
         },
         "236", "dígito verificador"},
        {"key's tpEmis 1 beside tpEmis 4 (EPEC)", "nfe",
         [] { return comContingencia(exemplos::nfe().troca("tpEmis_B22", "4"), "verProc_B27", exemplos::antes(1800).iso()); },
         "502", "tpEmis"},
        {"a supplier's key under the company's CNPJ", "nfe",
         [&] {
             const Tx2 t = exemplos::nfe();
             // A key with its own correct check digit, different from the document in the CNPJ.
             // The year and month are copied from the document's key because they are compared
             // before the CNPJ; another month would be the part named in the reason.
             const std::string k = exemplos::chave("35", t.chave.substr(2, 4), outroCnpj, "55", "1", "1001", "1", "12345");
             return comChave(t, "Id_A03", "NFe", k, "cDV_B23");
         },
         "502", "CNPJ/CPF do emitente"},
        {"series of the key", "nfe", [] { return exemplos::nfe().troca("serie_B07", "2"); }, "502", "série"},
        {"number of the key", "nfe", [] { return exemplos::nfe().troca("nNF_B08", "1002"); }, "502", "número"},
        {"state of the key", "nfe", [] { return exemplos::nfe().troca("cUF_B02", "41"); }, "502", "cUF"},
        {"code of the key", "nfe", [] { return exemplos::nfe().troca("cNF_B03", "00054321"); }, "502", "código"},
        {"month of the key", "nfe",
         [] { return exemplos::nfe().troca("dhEmi_B09", exemplos::antes(40 * 86400).iso()); }, "502", "mês"},
        {"Id without its literal", "nfe",
         [] {
             Tx2 t = exemplos::nfe();
             // The 44 digits stay right and just the letters before them change. The prefix is
             // compared first, so the reason quotes "NFX".
             return t.troca("Id_A03", "NFX" + t.chave);
         },
         "502", "NFX"},
        {"contingency without dhCont and xJust", "nfe", [] { return exemplos::nfe({.tpEmis = "4"}); }, "557",
         "Justificativa de entrada em contingência deve ser informada"},
        {"normal emission with dhCont and xJust", "nfe",
         [] { return comContingencia(exemplos::nfe(), "verProc_B27", exemplos::antes(1800).iso()); }, "556",
         "não deve ser informada"},
        {"dhCont after the reception", "nfe",
         [&] { return comContingencia(exemplos::nfe({.tpEmis = "4"}), "verProc_B27", futuro); }, "558",
         "contingência posterior"},
        {"dhEmi after the reception", "nfe", [] { return exemplos::nfe({.segundosAntes = -3600}); }, "703",
         "posterior ao horário de recebimento"},
        {"vNF not the sum of its parts", "nfe", [] { return exemplos::nfe().troca("vNF_W16", "38.25"); }, "610",
         "Total da NF"},
        {"item's vProd beyond a cent of quantity x price", "nfe", [] { return exemplos::nfe().troca("vProd_I11", "25.30"); },
         "629", "item 1"},
        {"item's vProd within a cent", "nfe",
         [] {
             // The item moves by one cent, and the products total, the note total and the payment
             // move with it. Were they left alone, the sums would disagree and the case would end
             // in 564 instead of showing that the tolerance accepts the item.
             return exemplos::nfe()
                 .troca("vProd_I11", "25.26")
                 .troca("vProd_W07", "37.26")
                 .troca("vNF_W16", "37.26")
                 .troca("vPag_YA03", "37.26");
         },
         "100", "Autorizado"},
        {"vProd not the sum of the items", "nfe",
         [] { return exemplos::nfe().troca("vProd_W07", "40.00").troca("vNF_W16", "40.00"); }, "564",
         "Total do Produto"},
        {"ICMS base total", "nfe", [] { return exemplos::nfe().troca("vBC_W03", "30.00"); }, "531", "BC ICMS"},
        {"ICMS total", "nfe", [] { return exemplos::nfe().troca("vICMS_W04", "5.00"); }, "532", "Total do ICMS"},
        {"ST base total", "nfe", [] { return exemplos::nfe().troca("vBCST_W05", "10.00"); }, "533", "BC ICMS-ST"},
        {"ST total", "nfe", [] { return exemplos::nfe().troca("vST_W06", "1.00"); }, "534", "ICMS-ST"},
        {"emitter's CNPJ check digits", "nfe", [] { return exemplos::nfe({.cnpj = "12345678000190"}); }, "207",
         "CNPJ do emitente"},
        {"emitter's CPF check digits", "nfe",
         [] {
             // The value given as CNPJ is the CPF padded to 14 digits, just as zeros() pads it for
             // the comparison. The key therefore agrees with the document after the CNPJ field is
             // exchanged for the CPF, and the check reaches the digits of the CPF: 12345678900
             // should end in 09.
             Tx2 t = exemplos::nfe({.cnpj = "00012345678900"});
             t.tira("CNPJ_C02");
             return t.poe("CRT_C21", {"CPF_C02a=12345678900"});
         },
         "407", "CPF do emitente"},
        {"recipient's CNPJ check digits", "nfe", [] { return exemplos::nfe().troca("CNPJ_E02", "54562679000130"); },
         "208", "CNPJ do destinatário"},
        {"recipient's CPF check digits", "nfe",
         [] {
             Tx2 t = exemplos::nfe();
             // The recipient is not part of the key, so exchanging its CNPJ for a CPF needs no new
             // key. The CNPJ has to go, since its own rule comes before the one for the CPF.
             t.tira("CNPJ_E02");
             return t.poe("CRT_C21", {"CPF_E03=12345678900"});
         },
         "237", "CPF do destinatário"},
        {"referenced NF-e key", "nfe",
         [] { return comReferencia(exemplos::nfe(), {"refNFe_BA02=" + chaveComDigitoErrado(exemplos::nfe().chave)}); },
         "547", "Referenciada"},
        {"referenced invoice's CNPJ", "nfe",
         [] {
             // The CNPJ ends in 30 where its correct check digits are 31. The fields make up a
             // refNF group, whose rule is separate from those for a referenced key or a producer's
             // note.
             return comReferencia(exemplos::nfe(), {"cUF_BA04=35", "AAMM_BA05=2401", "CNPJ_BA06=54562679000130",
                                                    "mod_BA07=01", "serie_BA08=1", "nNF_BA09=10"});
         },
         "548", "CNPJ da NF referenciada"},
        {"referenced producer note's CPF", "nfe",
         [] {
             // A producer's note can carry a CNPJ or a CPF. With just the CPF given, the 549 rule
             // finds nothing to check and the 550 rule decides.
             return comReferencia(exemplos::nfe(), {"cUF_BA11=35", "AAMM_BA12=2401", "CPF_BA14=12345678900",
                                                    "IE_BA15=ISENTO", "mod_BA16=04", "serie_BA17=1", "nNF_BA18=5"});
         },
         "550", "produtor"},
        {"emitter's state registration length", "nfe", [] { return exemplos::nfe().troca("IE_C17", "1234567"); },
         "209", "IE do emitente"},
        {"recipient's state registration length", "nfe", [] { return exemplos::nfe().troca("IE_E17", "1234"); },
         "210", "IE do destinatário"},
        {"non-contributor without final consumer", "nfe",
         [] { return exemplos::nfe().troca("indIEDest_E16a", "9").tira("IE_E17"); }, "696", "consumidor final"},
        {"devolution without its referenced document", "nfe", [] { return exemplos::nfe().troca("finNFe_B25", "4"); },
         "321", "devolução"},
        {"emitter outside the certificate's CNPJ", "nfe", [] { return exemplos::nfe(); }, "213", "Certificado Digital",
         "98765432000198"},
        {"NFC-e's key", "nfce", [] { return exemplos::nfce().troca("NNF_B08", "1009"); }, "502", "número"},
        {"complete NFC-e", "nfce", [] { return exemplos::nfce(); }, "100", "NFC-e"},
        // CT-e
        {"complete CT-e", "cte", [] { return exemplos::cte(); }, "100", "Autorizado o uso do CT-e"},
        {"CT-e key check digit", "cte",
         [] {
             const Tx2 t = exemplos::cte();
             // Same fault as in the NF-e, written through the CT-e layout's names for the Id and
             // the digit field.
             return comChave(t, "id_3", "CTe", chaveComDigitoErrado(t.chave), "cDV_16");
         },
         "236", "dígito verificador"},
        {"CT-e Id without its literal", "cte",
         [] {
             Tx2 t = exemplos::cte();
             // The same mistake that gives 502 in an NF-e gives 227 here, since CT-e and MDF-e use
             // the other code.
             return t.troca("id_3", "CTX" + t.chave);
         },
         "227", "composição do Campo ID"},
        {"CT-e key's series", "cte", [] { return exemplos::cte().troca("serie_11", "2"); }, "227", "série"},
        {"CT-e contingency without dhCont and xJust", "cte", [] { return exemplos::cte({.tpEmis = "5"}); }, "557",
         "contingência"},
        {"CT-e contingency with them", "cte",
         [] {
             // The emission type is handed to the builder and not changed afterwards, so the key
             // carries the 5 as well. Changing just the field would end in the mismatch that the
             // MDF-e row on tpEmis expects. With both contingency fields present the document is
             // authorised, while the row above without them gets 557.
             return exemplos::cte({.tpEmis = "5"})
                 .poe("toma_36", {"dhCont_602=" + exemplos::antes(1800).iso(), "xJust_603=" + kJustificativa});
         },
         "100", "Autorizado"},
        {"CT-e emitted after the reception", "cte", [] { return exemplos::cte({.segundosAntes = -3600}); }, "212",
         "CT-e posterior"},
        {"CT-e emitter's CNPJ", "cte", [] { return exemplos::cte({.cnpj = "12345678000190"}); }, "207", "CNPJ"},
        // MDF-e
        {"complete MDF-e", "mdfe", [] { return exemplos::mdfe(); }, "100", "Autorizado o uso do MDF-e"},
        {"MDF-e key check digit", "mdfe",
         [] {
             const Tx2 t = exemplos::mdfe();
             // The MDF-e shares the name of the Id field with the CT-e, but its digit field is
             // cDV_12.
             return comChave(t, "id_3", "MDFe", chaveComDigitoErrado(t.chave), "cDV_12");
         },
         "236", "dígito verificador"},
        {"MDF-e key's number", "mdfe", [] { return exemplos::mdfe().troca("nMDF_10", "1002"); }, "227", "número"},
        {"MDF-e key's emission type", "mdfe", [] { return exemplos::mdfe().troca("tpEmis_15", "2"); }, "227",
         "tpEmis"},
        {"MDF-e emitted after the reception", "mdfe", [] { return exemplos::mdfe({.segundosAntes = -3600}); }, "212",
         "MDF-e posterior"},
        {"MDF-e emitter's CNPJ", "mdfe", [] { return exemplos::mdfe({.cnpj = "12345678000190"}); }, "207", "CNPJ"},
    };
    for (const Caso& c : casos) {
        // Adds the row's name to failure messages, which would otherwise all point at the same
        // lines of this loop.
        SCOPED_TRACE(c.regra);
        // A new authority per row: many rows send the same note number, and one that had already
        // authorised it would answer with a duplicate instead of the rule under test.
        AutoridadeDemo autoridade;
        const Tx2 doc = c.documento();
        const auto r = autoridade.recebe(exemplos::lote("1", {doc}), {c.tipo, c.certificado, "Normal"});
        // Guards the r[0] accesses below. A failed ASSERT leaves the whole test, so the remaining
        // rows would not run.
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].cstat, c.cstat) << r[0].motivo;
        EXPECT_NE(r[0].motivo.find(c.trecho), std::string::npos) << r[0].motivo;
        // The state must agree with the code in both directions: authorised with 100, and not
        // authorised with any other code in the table.
        EXPECT_EQ(r[0].estado == Autoridade::Resposta::Estado::Autorizado, std::string(c.cstat) == "100");
    }
}

// Here one authority is kept throughout, because the answers depend on what it has already
// authorised.
TEST(RegrasDaAutoridade, AnAuthorisedNumberIsNotAuthorisedAgain) {
    AutoridadeDemo autoridade;
    const Tx2 nota = exemplos::nfe();
    ASSERT_EQ(autoridade.recebe(exemplos::lote("1", {nota}), {"nfe", "", "Normal"}).at(0).cstat, "100");
    // A new batch number does not make a new note: the same key comes back as 204.
    const auto outra = autoridade.recebe(exemplos::lote("2", {nota}), {"nfe", "", "Normal"}).at(0);
    EXPECT_EQ(outra.cstat, "204");
    EXPECT_NE(outra.motivo.find("Duplicidade de NF-e"), std::string::npos);
    // The same number under another key.
    const auto chaveDiferente =
        autoridade.recebe(exemplos::lote("3", {exemplos::nfe({.codigo = "00099999"})}), {"nfe", "", "Normal"}).at(0);
    // The other numeric code changes the key but not the note's number, so the answer is 539 and
    // its reason quotes the key authorised first.
    EXPECT_EQ(chaveDiferente.cstat, "539");
    EXPECT_NE(chaveDiferente.motivo.find(nota.chave), std::string::npos);
    // A refused note may be sent again once corrected.
    const Tx2 errada = exemplos::nfe({.numero = "1005"}).troca("vNF_W16", "1.00");
    // The refusal must leave number 1005 unused. The corrected note sent next under that same
    // number gets 100, not a duplicate code.
    EXPECT_EQ(autoridade.recebe(exemplos::lote("4", {errada}), {"nfe", "", "Normal"}).at(0).cstat, "610");
    EXPECT_EQ(autoridade.recebe(exemplos::lote("5", {exemplos::nfe({.numero = "1005"})}), {"nfe", "", "Normal"}).at(0).cstat,
              "100");
}

TEST(Digitos, CheckDigitsOfKeysCnpjCpfAndStateRegistrations) {
    // The weighted sum over the first twelve digits is 102, and 102 mod 11 = 3 gives 11 - 3 = 8;
    // with that 8 included the sum is 120, and 120 mod 11 = 10 gives 1. Hence the ending 81.
    EXPECT_TRUE(cnpjValido("11222333000181"));
    EXPECT_FALSE(cnpjValido("11222333000180"));
    // Fourteen zeros satisfy the arithmetic, as the sums are 0, so they have to be refused
    // separately. The next line covers a number one digit short.
    EXPECT_FALSE(cnpjValido("00000000000000"));
    EXPECT_FALSE(cnpjValido("1122233300018"));
    // The first sum is 210, with remainder 1, which gives digit 0; the second is 255, with
    // remainder 2, which gives 9. Hence the ending 09.
    EXPECT_TRUE(cpfValido("12345678909"));
    EXPECT_FALSE(cpfValido("12345678900"));
    // Eleven ones also satisfy the arithmetic: both sums, 54 and 65, leave remainder 10 and give
    // 1. Repeated digits need a rule of their own.
    EXPECT_FALSE(cpfValido("11111111111"));
    EXPECT_TRUE(chaveValida("35240359162155000177550010000012341000000077"));
    // Same key with the last digit one higher.
    EXPECT_FALSE(chaveValida("35240359162155000177550010000012341000000078"));
    // The length depends on the state: twelve digits for SP, where eleven are refused, while eight
    // are accepted for BA.
    EXPECT_TRUE(inscricaoEstadualValida("123456789012", "SP"));
    EXPECT_FALSE(inscricaoEstadualValida("12345678901", "SP"));
    EXPECT_TRUE(inscricaoEstadualValida("12345678", "BA"));
    // The word ISENTO is accepted in place of a number.
    EXPECT_TRUE(inscricaoEstadualValida("ISENTO", "PR"));
    EXPECT_FALSE(inscricaoEstadualValida("12.345", "PR"));
}

} // namespace
