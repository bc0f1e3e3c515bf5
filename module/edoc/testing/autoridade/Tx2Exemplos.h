/*
 * Builds TX2 texts as lists of lines whose values agree with one another, so that a test can
 * change one line and break one rule. `antes` gives the moment of issue, `chave` turns its month
 * and the fields of a `Nota` into the key, and `nfe`, `nfce`, `cte` and `mdfe` write both into
 * their lines. The `Tx2` they return is edited in place; `texto` then joins its lines, and `lote`
 * joins several texts under the batch lines. Key and totals are fixed when the lines are built: a
 * later edit recomputes none of them.
 */
#pragma once
// Complete TX2 documents the strict gateway authorises, for tests: an NF-e
// with two items, an NFC-e of an anonymous consumer, a road CT-e and a road
// MDF-e, each emitted an hour before now (Brasília time) by the CNPJ given,
// its key made of its fields. A test changes a field (`troca`), takes one out
// (`tira`) or adds lines (`poe`) to break one rule.
#include <string>
#include <vector>

#include "edoc/testing/autoridade/Digitos.h"
#include "edoc/testing/autoridade/Regras.h"

namespace ClienteEDoc::testing::autoridade::exemplos {

// Pads with zeros on the left: "1001" to 9 gives "000001001". A value already long enough comes
// back whole, not cut; the test also keeps the unsigned `n - v.size()` from wrapping round.
inline std::string preenche(const std::string& v, std::size_t n) {
    return v.size() >= n ? v : std::string(n - v.size(), '0') + v;
}

// The key of the fields, with its check digit.
inline std::string chave(const std::string& cUF, const std::string& aamm, const std::string& cnpj,
                         const std::string& mod, const std::string& serie, const std::string& numero,
                         const std::string& tpEmis, const std::string& codigo) {
    // The widths are 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 = 43, so the check digit falls at index 43,
    // where the builders read it with `substr(43)`. Only CNPJ, series, number and code are padded;
    // the other pieces must come at full width.
    const std::string k = cUF + aamm + preenche(cnpj, 14) + mod + preenche(serie, 3) + preenche(numero, 9) + tpEmis +
                          preenche(codigo, 8);
    return k + digitoChave(k);
}

// A moment `segundos` before now.
inline Instante antes(long long segundos) {
    Instante i = Instante::agora();
    // `utc` is in seconds, so 3600 goes back an hour; a negative value gives a moment still to
    // come.
    i.utc -= segundos;
    return i;
}

// An editable text, one string per line without its line break. The editors compare names with
// letter case, act on the first match alone and change nothing when there is none, so a misspelt
// name raises no error. They return the object itself, so edits chain:
// `nfe().tira("IE_E17").troca("vNF_W16", "1.00")`. Copy the result of a chain begun on a
// temporary, as a reference to it would dangle.
struct Tx2 {
    std::vector<std::string> linhas;
    // The key the lines were built with; the editors leave it alone even when they change the Id
    // line.
    std::string chave;

    std::string texto() const {
        std::string r;
        // The last line ends in CRLF too, so `lote` can join texts end to end without running two
        // lines together.
        for (const auto& l : linhas) r += l + "\r\n";
        return r;
    }
    // The value of the first line of that field.
    std::string valor(const std::string& campo) const {
        // The name is matched from the start of the line and with its "=", so "CST" does not find
        // "CST_N12=00", and a block word such as "SALVAR" is not found at all.
        for (const auto& l : linhas)
            if (l.rfind(campo + "=", 0) == 0) return l.substr(campo.size() + 1);
        // A field with an empty value, such as "emaildestinatario=", gives the same answer as an
        // absent one.
        return {};
    }
    // Rewrites the line in its place, so the order of the text holds. A field repeated in the
    // items changes in the first one alone: `troca("vProd_I11", "30.00")` on `nfe()` replaces
    // 25.25 but leaves the second item's 12.00 and the totals of 37.25, which then disagree.
    Tx2& troca(const std::string& campo, const std::string& valor) {
        for (auto& l : linhas)
            if (l.rfind(campo + "=", 0) == 0) {
                l = campo + "=" + valor;
                return *this;
            }
        return *this;
    }
    Tx2& tira(const std::string& campo) {
        for (auto it = linhas.begin(); it != linhas.end(); ++it)
            if (it->rfind(campo + "=", 0) == 0) {
                linhas.erase(it);
                // Returning at once matters: `erase` invalidates `it`, and the loop's `++it` would
                // be undefined.
                return *this;
            }
        return *this;
    }
    // Lines right after the first line of `campo`.
    Tx2& poe(const std::string& campo, const std::vector<std::string>& novas) {
        // Unlike the other editors, this one also matches a whole line, so a block word can be the
        // anchor: `poe("SALVARITEM", ...)` on `nfe()` puts the lines between the first item and
        // the second "INCLUIRITEM".
        for (auto it = linhas.begin(); it != linhas.end(); ++it)
            if (it->rfind(campo + "=", 0) == 0 || *it == campo) {
                // After the last line `it + 1` is end(), which appends. The insertion may move the
                // whole vector, so `it` is not used again.
                linhas.insert(it + 1, novas.begin(), novas.end());
                return *this;
            }
        return *this;
    }
};

// The parts of the key an NF-e text carries.
struct Nota {
    std::string cnpj = "12345678000195";
    // Number and series go into their own lines as given and into the key padded, so "1001" is
    // "000001001" only there.
    std::string numero = "1001";
    std::string serie = "1";
    // Used by `nfe` alone; the other builders put their own model in its place.
    std::string mod = "55";
    std::string tpEmis = "1";
    // Give all eight digits: the key pads the code but its own line does not, so "7" would be
    // "00000007" in one and "7" in the other.
    std::string codigo = "00012345";
    long long segundosAntes = 3600;
};

// Two items that add up: 2.5 x 10.10 = 25.25 and 3 x 4.00 = 12.00 make the 37.25 of "vProd_W07",
// "vNF_W16" and the payment. Only the first item carries a base and rates, so the tax totals are
// its own: 25.25 at 18% is 4.545, written 4.55; at 1.65% it is 0.42 and at 7.60% it is 1.92. These
// are literals, so a test that changes an amount and wants the rest to agree has to change the
// figures derived from it.
inline Tx2 nfe(const Nota& n = {}) {
    // One reading of the clock serves both the key's year and month and the issue date; two
    // readings could fall on either side of a month's end and disagree.
    const Instante emissao = antes(n.segundosAntes);
    Tx2 t;
    t.chave = chave("35", emissao.aamm(), n.cnpj, n.mod, n.serie, n.numero, n.tpEmis, n.codigo);
    // Fields outside the item and "YA" blocks go to the root when `leLoteTx2` reads them. The
    // three names without "_" become instructions instead.
    t.linhas = {"INCLUIR",
                "versao_A02=4.00",
                "Id_A03=NFe" + t.chave,
                "cUF_B02=35",
                "cNF_B03=" + n.codigo,
                "natOp_B04=VENDA DE MERCADORIA",
                "mod_B06=" + n.mod,
                "serie_B07=" + n.serie,
                "nNF_B08=" + n.numero,
                "dhEmi_B09=" + emissao.iso(),
                "tpNF_B11=1",
                "idDest_B11a=1",
                "cMunFG_B12=3550308",
                "tpImp_B21=1",
                "tpEmis_B22=" + n.tpEmis,
                "cDV_B23=" + t.chave.substr(43),
                "tpAmb_B24=2",
                "finNFe_B25=1",
                "indFinal_B25a=0",
                "indPres_B25b=9",
                "procEmi_B26=0",
                "verProc_B27=velta 1.0",
                "CNPJ_C02=" + n.cnpj,
                "xNome_C03=VELTA ALIMENTOS LTDA",
                "xFant_C04=VELTA",
                "xLgr_C06=RUA DAS FLORES",
                "nro_C07=100",
                "xBairro_C09=CENTRO",
                "cMun_C10=3550308",
                "xMun_C11=SAO PAULO",
                "UF_C12=SP",
                "CEP_C13=01001000",
                "cPais_C14=1058",
                "xPais_C15=BRASIL",
                "IE_C17=123456789012",
                "CRT_C21=3",
                "CNPJ_E02=54562679000131",
                "xNome_E04=NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL",
                "xLgr_E06=AV PAULISTA",
                "nro_E07=1000",
                "xBairro_E09=BELA VISTA",
                "cMun_E10=3550308",
                "xMun_E11=SAO PAULO",
                "UF_E12=SP",
                "CEP_E13=01310100",
                "cPais_E14=1058",
                "xPais_E15=BRASIL",
                "indIEDest_E16a=1",
                "IE_E17=111222333444",
                "vBC_W03=25.25",
                "vICMS_W04=4.55",
                "vICMSDeson_W04a=0.00",
                "vFCP_W04h=0.00",
                "vBCST_W05=0.00",
                "vST_W06=0.00",
                "vFCPST_W06a=0.00",
                "vFCPSTRet_W06b=0.00",
                "vProd_W07=37.25",
                "vFrete_W08=0.00",
                "vSeg_W09=0.00",
                "vDesc_W10=0.00",
                "vII_W11=0.00",
                "vIPI_W12=0.00",
                "vIPIDevol_W12a=0.00",
                "vPIS_W13=0.42",
                "vCOFINS_W14=1.92",
                "vOutro_W15=0.00",
                "vNF_W16=37.25",
                "modFrete_X02=9",
                "infCpl_Z03=PEDIDO 12|3",
                "impressora=HP-FATURAMENTO",
                "INCLUIRITEM",
                "nItem_H02=1",
                "cProd_I02=A1",
                "cEAN_I03=SEM GTIN",
                "xProd_I04=CAFE TORRADO",
                "NCM_I05=09012100",
                "CFOP_I08=5102",
                "uCom_I09=KG",
                "qCom_I10=2.5000",
                "vUnCom_I10a=10.1000",
                "vProd_I11=25.25",
                "cEANTrib_I12=SEM GTIN",
                "uTrib_I13=KG",
                "qTrib_I14=2.5000",
                "vUnTrib_I14a=10.1000",
                "indTot_I17b=1",
                "orig_N11=0",
                "CST_N12=00",
                "modBC_N13=3",
                "vBC_N15=25.25",
                "pICMS_N16=18.00",
                "vICMS_N17=4.55",
                "CST_Q06=01",
                "vBC_Q07=25.25",
                "pPIS_Q08=1.65",
                "vPIS_Q09=0.42",
                "CST_S06=01",
                "vBC_S07=25.25",
                "pCOFINS_S08=7.60",
                "vCOFINS_S11=1.92",
                "SALVARITEM",
                "INCLUIRITEM",
                "nItem_H02=2",
                "cProd_I02=B2",
                "cEAN_I03=SEM GTIN",
                "xProd_I04=ACUCAR",
                "NCM_I05=17019900",
                "CFOP_I08=5102",
                "uCom_I09=KG",
                "qCom_I10=3.0000",
                "vUnCom_I10a=4.0000",
                "vProd_I11=12.00",
                "cEANTrib_I12=SEM GTIN",
                "uTrib_I13=KG",
                "qTrib_I14=3.0000",
                "vUnTrib_I14a=4.0000",
                "indTot_I17b=1",
                "orig_N11=0",
                "CST_N12=40",
                "CST_Q06=07",
                "CST_S06=07",
                "SALVARITEM",
                "INCLUIRPARTE=YA",
                "tPag_YA02=01",
                "vPag_YA03=37.25",
                "SALVARPARTE=YA",
                "EmailDestinatario=compras@cliente.com.br",
                "AnexaPDF=1",
                "SALVAR"};
    return t;
}

// An NFC-e (model 65) to an anonymous consumer, with the coupon builder's upper-case names and "NFCE" Id.
inline Tx2 nfce(const Nota& base = {}) {
    Nota n = base;
    // `n` is a copy, so the caller's Nota keeps its model. The change also gives the coupon
    // another key than an `nfe` of the same series and number.
    n.mod = "65";
    const Instante emissao = antes(n.segundosAntes);
    Tx2 t;
    t.chave = chave("35", emissao.aamm(), n.cnpj, n.mod, n.serie, n.numero, n.tpEmis, n.codigo);
    // One item of 10.00 at 18% gives 1.80, and 20.00 paid less 10.00 of change is again 10.00. The
    // total is "VNF_W16" here, and the editors tell it from "vNF_W16"; a few names, such as
    // "vICMSDeson_W04a" and the payment fields, keep mixed case. `BlocoTx2::campo` finds either
    // form.
    t.linhas = {"INCLUIR",
                "ID_A03=NFCE" + t.chave,
                "VERSAO_A02=4.00",
                "CUF_B02=35",
                "CNF_B03=" + n.codigo,
                "NATOP_B04=5102 VENDA",
                "MOD_B06=65",
                "SERIE_B07=" + n.serie,
                "NNF_B08=" + n.numero,
                "DHEMI_B09=" + emissao.iso(),
                "TPNF_B11=1",
                "IDDEST_B11A=1",
                "CMUNFG_B12=3550308",
                "TPIMP_B21=4",
                "TPEMIS_B22=" + n.tpEmis,
                "CDV_B23=" + t.chave.substr(43),
                "TPAMB_B24=2",
                "FINNFE_B25=1",
                "INDFINAL_B25A=1",
                "INDPRES_B25B=1",
                "PROCEMI_B26=0",
                "VERPROC_B27=0",
                "CNPJ_C02=" + n.cnpj,
                "XNOME_C03=VELTA ALIMENTOS LTDA",
                "XFANT_C04=VELTA",
                "XLGR_C06=RUA DAS FLORES",
                "NRO_C07=100",
                "XBAIRRO_C09=CENTRO",
                "CMUN_C10=3550308",
                "XMUN_C11=SAO PAULO",
                "UF_C12=SP",
                "CEP_C13=01001000",
                "CPAIS_C14=1058",
                "XPAIS_C15=BRASIL",
                "IE_C17=123456789012",
                "CRT_C21=3",
                "VBC_W03=10.00",
                "VICMS_W04=1.80",
                "vICMSDeson_W04a=0.00",
                "VFCP_W04H=0.00",
                "VBCST_W05=0.00",
                "VST_W06=0.00",
                "VFCPST_W06A=0.00",
                "VFCPSTRET_W06B=0.00",
                "VPROD_W07=10.00",
                "VFRETE_W08=0.00",
                "VSEG_W09=0.00",
                "VDESC_W10=0.00",
                "VII_W11=0.00",
                "VIPI_W12=0.00",
                "VIPIDEVOL_W12A=0.00",
                "VPIS_W13=0.00",
                "VCOFINS_W14=0.00",
                "VOUTRO_W15=0.00",
                "VNF_W16=10.00",
                "MODFRETE_X02=9",
                "INCLUIRITEM",
                "NITEM_H02=1",
                "CPROD_I02=7891",
                "CEAN_I03=SEM GTIN",
                "XPROD_I04=NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL",
                "NCM_I05=09012100",
                "CFOP_I08=5102",
                "UCOM_I09=UN",
                "QCOM_I10=1.0000",
                "VUNCOM_I10A=10.00",
                "VPROD_I11=10.00",
                "cEANTrib_I12=SEM GTIN",
                "UTRIB_I13=UN",
                "QTRIB_I14=1.0000",
                "VUNTRIB_I14A=10.00",
                "INDTOT_I17B=1",
                "ORIG_N11=0",
                "CST_N12=00",
                "MODBC_N13=3",
                "VBC_N15=10.00",
                "PICMS_N16=18.00",
                "VICMS_N17=1.80",
                "CST_Q06=07",
                "CST_S06=07",
                "SALVARITEM",
                "INCLUIRPARTE=YA",
                "tPag_YA02=01",
                "vPag_YA03=20.00",
                "vTroco_YA09=10.00",
                "SALVARPARTE=YA",
                "SALVAR"};
    return t;
}

// The 1500.00 of the service recurs in "vTPrest_228", "vRec_229", "vBC_610", the "Comp" group and
// "vOrig_638", and 12% of it is the 180.00 of "vICMS_612". Changing one of them alone makes the
// others disagree.
inline Tx2 cte(const Nota& base = {}) {
    Nota n = base;
    n.mod = "57";
    const Instante emissao = antes(n.segundosAntes);
    Tx2 t;
    t.chave = chave("35", emissao.aamm(), n.cnpj, n.mod, n.serie, n.numero, n.tpEmis, n.codigo);
    // The key of the NF-e carried: number "777" and code "7" are padded to "000000777" and
    // "00000007". Its CNPJ is that of "cnpj_112" and its month that of the CT-e.
    const std::string nota = chave("35", emissao.aamm(), "54562679000131", "55", "1", "777", "1", "7");
    // The groups can follow "salvarCTe" because the reader keeps the document open past that line.
    // Nothing in the text ends it: the next document or the end of the batch does. The last line,
    // without "_" and without a value, is read as an instruction with an empty value.
    t.linhas = {"incluirCTe",
                "versao_2=4.00",
                "id_3=CTe" + t.chave,
                "cUF_5=35",
                "cCT_6=" + n.codigo,
                "CFOP_7=5353",
                "natOp_8=PRESTACAO DE SERVICO DE TRANSPORTE",
                "mod_10=57",
                "serie_11=" + n.serie,
                "nCT_12=" + n.numero,
                "dhEmi_13=" + emissao.iso(),
                "tpImp_14=1",
                "tpEmis_15=" + n.tpEmis,
                "cDV_16=" + t.chave.substr(43),
                "tpAmb_17=2",
                "tpCTE_18=0",
                "procEmi_19=0",
                "verProc_20=4.00",
                "cMunEnv_672=3550308",
                "xMunEnv_673=SAO PAULO",
                "UFEnv_674=SP",
                "modal_25=01",
                "tpServ_26=0",
                "cMunIni_27=3550308",
                "xMunIni_28=SAO PAULO",
                "UFini_29=SP",
                "cMunFim_30=3509502",
                "xMunFim_31=CAMPINAS",
                "UFFim_32=SP",
                "retira_33=1",
                "indIEToma_1406=1",
                "toma_36=0",
                "cnpj_95=" + n.cnpj,
                "IE_96=111222333444",
                "xNome_97=VELTA TRANSPORTES LTDA",
                "xFant_98=VELTA",
                "xLgr_100=RUA DO PORTO",
                "nro_101=10",
                "xBairro_103=CENTRO",
                "cMun_104=3550308",
                "xMun_105=SAO PAULO",
                "CEP_106=01001000",
                "UF_107=SP",
                "fone_110=1130000000",
                "CRT_1573=3",
                "cnpj_112=54562679000131",
                "IE_114=111222333444",
                "xNome_115=CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL",
                "xLgr_119=RUA DAS PALMEIRAS",
                "nro_120=100",
                "xBairro_122=CENTRO",
                "cMun_123=3550308",
                "xMun_124=SAO PAULO",
                "CEP_125=01310100",
                "UF_126=SP",
                "cnpj_199=83446085000163",
                "IE_201=244555666777",
                "xNome_202=MERCADO CAMPINAS LTDA",
                "xLgr_206=AV BRASIL",
                "nro_207=500",
                "xBairro_209=CENTRO",
                "cMun_210=3509502",
                "xMun_211=CAMPINAS",
                "CEP_212=13010000",
                "UF_213=SP",
                "vTPrest_228=1500.00",
                "vRec_229=1500.00",
                "cst_609=00",
                "vBC_610=1500.00",
                "pICMS_611=12.00",
                "vICMS_612=180.00",
                "vCarga_671=25000.00",
                "proPred_271=CAFE TORRADO",
                "versaoModal_636=4.00",
                "nfat_637=" + n.numero,
                "vOrig_638=1500.00",
                "vLiq_640=1500.00",
                "rntrc_305=12345678",
                "CNPJ_471=11222333000181",
                "xContato_472=SUPORTE",
                "email_473=suporte@exemplo.com.br",
                "fone_474=1133334444",
                "salvarCTe",
                "incluirInfNFe",
                "chave_156=" + nota,
                "salvarInfNFe",
                "incluirComp",
                "xNome_231=FRETE VALOR",
                "vComp_232=1500.00",
                "salvarComp",
                "incluirinfQ",
                "cUnid_264=01",
                "tpMed_265=PESO BRUTO",
                "qCarga_266=1000.0000",
                "salvarinfQ",
                "incluirObsCont",
                "xCampo_89=PLACA",
                "xTexto_90=ABC1D23",
                "salvarObsCont",
                "emaildestinatario="};
    return t;
}

inline Tx2 mdfe(const Nota& base = {}) {
    Nota n = base;
    n.mod = "58";
    const Instante emissao = antes(n.segundosAntes);
    Tx2 t;
    t.chave = chave("35", emissao.aamm(), n.cnpj, n.mod, n.serie, n.numero, n.tpEmis, n.codigo);
    // With a default `Nota` this is the key `cte()` builds in the same month: same CNPJ, model
    // "57", series "1", number "1001", and "12345" padded to "00012345". For another CNPJ, build
    // both from the same Nota.
    const std::string conhecimento = chave("35", emissao.aamm(), n.cnpj, "57", "1", "1001", "1", "12345");
    // "idLote=77" stands inside the document, yet the reader takes it as the batch number,
    // replacing the "NumLote" read before it; "versao=3.00" it skips. The "infCTe" group is nested
    // in "infMunDescarga" and has to be closed first, since only the innermost block can be
    // closed.
    t.linhas = {"incluirenviMDFe",
                "idLote=77",
                "versao=3.00",
                "versao_2=3.00",
                "id_3=MDFe" + t.chave,
                "cUF_5=35",
                "tpAmb_6=2",
                "tpEmit_7=1",
                "mod_8=58",
                "serie_9=" + n.serie,
                "nMDF_10=" + n.numero,
                "cMDF_11=" + n.codigo,
                "cDV_12=" + t.chave.substr(43),
                "modal_13=1",
                "dhEmi_14=" + emissao.iso(),
                "tpEmis_15=" + n.tpEmis,
                "procEmi_16=0",
                "verProc_17=3.00",
                "UFIni_18=SP",
                "UFFim_19=SP",
                "CNPJ_26=" + n.cnpj,
                "IE_27=111222333444",
                "xNome_28=VELTA TRANSPORTES LTDA",
                "xFant_29=VELTA",
                "xLgr_31=RUA DO PORTO",
                "nro_32=10",
                "xBairro_34=CENTRO",
                "cMun_35=3550308",
                "xMun_36=SAO PAULO",
                "CEP_37=01001000",
                "UF_38=SP",
                "fone_39=1130000000",
                "versaoModal_42=3.00",
                "qCTe_69=1",
                "vCarga_73=25000.00",
                "cUnid_74=01",
                "qCarga_75=1000.0001",
                "tpCarga_200=05",
                "xProd_201=CAFE TORRADO",
                "NCM_203=09012100",
                "infCpl_80=CARGA DE DEMONSTRACAO",
                "salvarenviMDFe",
                "incluirinfMunCarrega",
                "cMunCarrega_21=3550308",
                "xMunCarrega_22=SAO PAULO",
                "salvarinfMunCarrega",
                "incluirinfMunDescarga",
                "cMunDescarga_46=3509502",
                "xMunDescarga_47=CAMPINAS",
                "incluirinfCTe",
                "chCTe_49=" + conhecimento,
                "salvarinfCTe",
                "salvarinfMunDescarga",
                "incluirRodo",
                "RNTRC_rodo_2=12345678",
                "cInt_rodo_5=001",
                "placa_rodo_6=ABC1D23",
                "tara_rodo_7=8000",
                "capKG_rodo_8=20000",
                "tpRod_rodo_34=03",
                "tpCar_rodo_35=02",
                "UF_rodo_36=SP",
                "salvarRodo",
                "incluircondutor",
                "xNome_rodo_13=JOAO DA SILVA",
                "CPF_rodo_14=12345678909",
                "salvarcondutor"};
    return t;
}

// A batch of documents as the module posts it.
inline std::string lote(const std::string& numero, const std::vector<Tx2>& docs) {
    // Without documents the result is the two batch lines alone. No end line is needed: an NF-e
    // brings its SALVAR, and a CT-e or MDF-e is closed by the next opening word or the end of the
    // text.
    std::string r = "NumLote=" + numero + "\r\nFormato=tx2\r\n";
    for (const auto& d : docs) r += d.texto();
    return r;
}

} // namespace ClienteEDoc::testing::autoridade::exemplos
