/*
 * Checks a parsed fiscal document against the business rules and returns the first broken one as
 * code and text, or nullopt. confereRegras picks the routine by model; that routine needs the ide
 * group, runs the shared identification checks and then its own, so the order of the returns
 * decides which code a document with several faults receives. Instante and leIsoUtc reduce the
 * reception clock and the document's stamps to UTC seconds, which makes them comparable across
 * zones. recusaEsquema stands apart and words a refusal for a schema error it is given.
 */
#include "edoc/testing/autoridade/Regras.h"

#include "core/format.h"
#include "edoc/testing/autoridade/Digitos.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace ClienteEDoc::testing::autoridade {

namespace {

constexpr double kDiaUnix = 25569.0;   // 1970-01-01 as a DateTime

// Offset in minutes, positive east of UTC, that the process's zone has at this very moment,
// daylight saving included; UTC-3 gives -180. It has to be asked per moment because it can change
// during the year.
int fusoLocalMinutos(long long utc) {
    const std::time_t t = static_cast<std::time_t>(utc);
    std::tm local{};
    localtime_r(&t, &local);
    return static_cast<int>(local.tm_gmtoff / 60);
}

// Whole cents let sums be compared exactly. Rounding matters: 0.29 * 100 is 28.999999999999996 in
// binary, which a plain cast would cut to 28. An empty string reads as 0, so an absent field adds
// nothing.
long long centavos(const std::string& v) { return std::llround(std::strtod(v.c_str(), nullptr) * 100.0); }
double numero(const std::string& v) { return std::strtod(v.c_str(), nullptr); }

// Pads on the left up to n, or keeps the last n characters of a longer value: "1001" with n = 9
// gives "000001001", and an 11-digit CPF with n = 14 gains three leading zeros, the form it has
// inside the key.
std::string zeros(const std::string& v, std::size_t n) {
    return v.size() >= n ? v.substr(v.size() - n) : std::string(n - v.size(), '0') + v;
}

// Shorthand for building a refusal, used by the rule routines and by recusaEsquema.
Recusa r(std::string c, std::string m) { return Recusa{std::move(c), std::move(m)}; }

// What differs between the key and the fields it is made of ("" when nothing).
std::string parteDivergente(const std::string& chave, const std::string& cUF, const std::string& dhEmi,
                            const std::string& cnpjCpf, const std::string& mod, const std::string& serie,
                            const std::string& numeroDoc, const std::string& tpEmis, const std::string& codigo,
                            const std::string& cDV) {
    // "2024-03-15T..." gives "24" + "03" = "2403". A shorter date leaves this empty, which cannot
    // match the four digits of the key and so is reported as a difference.
    const std::string aamm = dhEmi.size() >= 7 ? dhEmi.substr(2, 2) + dhEmi.substr(5, 2) : std::string();
    const struct {
        const char* nome;
        std::size_t inicio, tamanho;
        std::string valor;
    } partes[] = {
        {"cUF", 0, 2, cUF},
        {"ano e mês de emissão", 2, 4, aamm},
        {"CNPJ/CPF do emitente", 6, 14, zeros(cnpjCpf, 14)},
        {"modelo", 20, 2, mod},
        {"série", 22, 3, zeros(serie, 3)},
        {"número", 25, 9, zeros(numeroDoc, 9)},
        {"tpEmis", 34, 1, tpEmis},
        {"código numérico", 35, 8, zeros(codigo, 8)},
        {"dígito verificador", 43, 1, cDV},
    };
    // The parts lie end to end and cover the 44 positions of the key, so the first mismatch from
    // the left is the one named. substr throws when its start is past the end, so the key must
    // have its full length here; the caller runs chaveValida beforehand.
    for (const auto& p : partes)
        if (chave.substr(p.inicio, p.tamanho) != p.valor)
            return std::string(p.nome) + " da chave " + chave.substr(p.inicio, p.tamanho) + ", no documento " + p.valor;
    return {};
}

// The rules every kind shares: identifier, key, contingency, dates.
std::optional<Recusa> identificacao(const DocumentoXml& d, const ContextoRecepcao& c, const NoXml& ide,
                                    const std::string& numeroDoc, const std::string& codigo) {
    // info is dereferenced without a test, so the document must already have its main element
    // located.
    const NoXml& info = *d.info;
    const bool nfe = d.modelo == Modelo::NFe || d.modelo == Modelo::NFCe;
    // The same fault has a different code by family: 502 for NF-e and NFC-e, 227 for CT-e and
    // MDF-e. It serves both the wrong prefix and a key that disagrees with the fields.
    const std::string codigoId = nfe ? "502" : "227";
    const std::string textoId = nfe ? "Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação "
                                      "dos campos correspondentes"
                                    : "Rejeição: Erro na composição do Campo ID";
    const std::string prefixo = d.modelo == Modelo::CTe ? "CTe" : d.modelo == Modelo::MDFe ? "MDFe" : "NFe";
    // An NFC-e may begin its Id with either "NFe" or "NFCE"; the other models have a single
    // accepted prefix.
    if (d.prefixoId != prefixo && !(d.modelo == Modelo::NFCe && d.prefixoId == "NFCE"))
        return r(codigoId, textoId + " (o Id começa por \"" + d.prefixoId + "\", não por \"" + prefixo + "\")");
    // The check digit comes before the comparison with the fields, so a key with a wrong digit
    // gets 236 even when other parts differ as well.
    if (!chaveValida(d.chave)) return r("236", "Rejeição: Chave de Acesso com dígito verificador inválido");
    const NoXml* emit = info.achaFilho("emit");
    // The CNPJ wins when both are present; the CPF is the fallback for an emitter who is a natural
    // person.
    const std::string cnpjCpf = emit ? (emit->valor("CNPJ").empty() ? emit->valor("CPF") : emit->valor("CNPJ")) : "";
    const std::string parte = parteDivergente(d.chave, ide.valor("cUF"), ide.valor("dhEmi"), cnpjCpf, ide.valor("mod"),
                                              ide.valor("serie"), numeroDoc, ide.valor("tpEmis"), codigo,
                                              ide.valor("cDV"));
    if (!parte.empty()) return r(codigoId, textoId + " (" + parte + ")");
    if (emit && !emit->valor("CNPJ").empty() && !cnpjValido(emit->valor("CNPJ")))
        return r("207", "Rejeição: CNPJ do emitente inválido");
    if (emit && !emit->valor("CPF").empty() && !cpfValido(emit->valor("CPF")))
        return r("407", "Rejeição: CPF do emitente inválido");
    const std::string base = digitosDe(c.cnpjCertificado);
    // The first eight digits identify the company and the rest the branch and check digits, so a
    // branch may send with the certificate of its head office. Unless the certificate's CNPJ has
    // 14 digits the comparison is skipped, as it is for an emitter with a CPF.
    if (emit && base.size() == 14 && !emit->valor("CNPJ").empty() && emit->valor("CNPJ").substr(0, 8) != base.substr(0, 8))
        return r("213", "Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital");
    // Contingency: the date and the reason of entering it, only outside the normal emission.
    if (d.modelo != Modelo::MDFe) {
        // Whatever is not exactly "1" counts as contingency, a missing tpEmis included.
        const bool normal = ide.valor("tpEmis") == "1";
        const bool justificada = ide.achaFilho("dhCont") && ide.achaFilho("xJust");
        // Normal emission refuses either field alone, while contingency below demands both: dhCont
        // without xJust is a 556 with tpEmis 1 and a 557 with any other.
        if (normal && (ide.achaFilho("dhCont") || ide.achaFilho("xJust")))
            return r("556", "Rejeição: Justificativa de entrada em contingência não deve ser informada para tipo de "
                            "emissão normal");
        if (!normal && !justificada)
            return r("557", "Rejeição: A Justificativa de entrada em contingência deve ser informada");
    }
    const auto emissao = leIsoUtc(ide.valor("dhEmi"));
    // Both sides are UTC seconds, and the same second still passes. A date that leIsoUtc cannot
    // read skips this rule.
    if (emissao && *emissao > c.recebido.utc) {
        if (nfe) return r("703", "Rejeição: Data-Hora de Emissão posterior ao horário de recebimento");
        return r("212", std::string("Rejeição: Data de emissão ") + nomeModelo(d.modelo) +
                            " posterior a data de recebimento");
    }
    // An absent dhCont reads as "" and gives nullopt, so documents in normal emission pass through
    // here.
    if (const auto cont = leIsoUtc(ide.valor("dhCont")); cont && *cont > c.recebido.utc)
        return r("558", "Rejeição: Data de entrada em contingência posterior a data de recebimento");
    return std::nullopt;
}

// Serves NF-e and NFC-e: identification first, then the parties, the references, the items and
// finally the totals. The totals rely on the sums gathered in the item loop.
std::optional<Recusa> regrasNFe(const DocumentoXml& d, const ContextoRecepcao& c) {
    const NoXml& info = *d.info;
    const NoXml* ide = info.achaFilho("ide");
    if (!ide) return r("225", "Rejeição: Falha no Schema XML da NFe (ide)");
    if (auto e = identificacao(d, c, *ide, ide->valor("nNF"), ide->valor("cNF"))) return e;
    const NoXml* emit = info.achaFilho("emit");
    const std::string ufEmit = emit ? emit->valor("enderEmit/UF") : "";
    // The emitter's registration goes to the check even when empty, whereas the recipient's below
    // is checked when present. The state is passed along because the accepted length depends on
    // it.
    if (emit && !inscricaoEstadualValida(emit->valor("IE"), ufEmit)) return r("209", "Rejeição: IE do emitente inválida");
    if (const NoXml* dest = info.achaFilho("dest")) {
        if (!dest->valor("CNPJ").empty() && !cnpjValido(dest->valor("CNPJ")))
            return r("208", "Rejeição: CNPJ do destinatário inválido");
        if (!dest->valor("CPF").empty() && !cpfValido(dest->valor("CPF")))
            return r("237", "Rejeição: CPF do destinatário inválido");
        if (!dest->valor("IE").empty() && !inscricaoEstadualValida(dest->valor("IE"), dest->valor("enderDest/UF")))
            return r("210", "Rejeição: IE do destinatário inválida");
        if (dest->valor("indIEDest") == "9" && ide->valor("indFinal") == "0")
            return r("696", "Rejeição: Operação com não contribuinte deve indicar operação com consumidor final");
    }
    const std::vector<const NoXml*> refs = ide->filhos("NFref");
    // Optional forms of reference read as empty or nullptr and are skipped, so a reference is
    // judged by the fields it has.
    for (const NoXml* ref : refs) {
        if (const NoXml* k = ref->achaFilho("refNFe"); k && !chaveValida(k->texto()))
            return r("547", "Rejeição: Dígito Verificador da Chave de Acesso da NF-e Referenciada inválido");
        if (const std::string cnpj = ref->valor("refNF/CNPJ"); !cnpj.empty() && !cnpjValido(cnpj))
            return r("548", "Rejeição: CNPJ da NF referenciada inválido.");
        if (const std::string cnpj = ref->valor("refNFP/CNPJ"); !cnpj.empty() && !cnpjValido(cnpj))
            return r("549", "Rejeição: CNPJ da NF referenciada de produtor inválido.");
        if (const std::string cpf = ref->valor("refNFP/CPF"); !cpf.empty() && !cpfValido(cpf))
            return r("550", "Rejeição: CPF da NF referenciada de produtor inválido.");
    }
    // A return (finNFe 4) needs at least one reference. The loop above has already judged their
    // contents, so counting them is enough here.
    if (ide->valor("finNFe") == "4" && refs.empty())
        return r("321", "Rejeição: NF-e de devolução de mercadoria não possui documento fiscal referenciado");
    // Items and totals.
    long long vProd = 0, vBC = 0, vICMS = 0, vBCST = 0, vST = 0;
    for (const NoXml* det : info.filhos("det")) {
        const NoXml* prod = det->achaFilho("prod");
        // An item without prod is left out of the tax sums too, not just the product sum.
        if (!prod) continue;
        const double calculado = numero(prod->valor("qCom")) * numero(prod->valor("vUnCom"));
        // One cent of difference is allowed, and the tiny excess over 0.01 absorbs binary
        // rounding. With 25.25 as quantity times price, 25.26 passes and 25.27 is refused.
        if (std::fabs(calculado - numero(prod->valor("vProd"))) > 0.0100001)
            return r("629", "Rejeição: Valor do Produto difere do produto Valor Unitário de Comercialização e "
                            "Quantidade Comercial (item " + det->atributo("nItem") + ")");
        // Items whose indTot is not 1 have their own value checked above but stay out of the
        // products total.
        if (prod->valor("indTot") == "1") vProd += centavos(prod->valor("vProd"));
        const NoXml* icms = det->caminho("imposto/ICMS");
        // The group inside ICMS is named after the tax situation, so the first child is taken
        // whatever its name. Values it lacks count as zero.
        const NoXml* grupo = icms && !icms->filhos().empty() ? icms->filhos().front().get() : nullptr;
        if (grupo) {
            vBC += centavos(grupo->valor("vBC"));
            vICMS += centavos(grupo->valor("vICMS"));
            vBCST += centavos(grupo->valor("vBCST"));
            vST += centavos(grupo->valor("vICMSST"));
        }
    }
    const NoXml* tot = info.caminho("total/ICMSTot");
    // Without the ICMS totals group there is nothing to compare, so the document passes.
    if (!tot) return std::nullopt;
    auto t = [&](const char* campo) { return centavos(tot->valor(campo)); };
    // From here the declared totals meet the item sums one by one. A wrong vProd is therefore
    // reported as 564 even if it also upsets vNF.
    if (t("vProd") != vProd) return r("564", "Rejeição: Total do Produto / Serviço difere do somatório dos itens");
    if (t("vBC") != vBC) return r("531", "Rejeição: Total da BC ICMS difere do somatório dos itens");
    if (t("vICMS") != vICMS) return r("532", "Rejeição: Total do ICMS difere do somatório dos itens");
    if (t("vBCST") != vBCST) return r("533", "Rejeição: Total da BC ICMS-ST difere do somatório dos itens");
    if (t("vST") != vST) return r("534", "Rejeição: Total do ICMS-ST difere do somatório dos itens");
    // Works on the declared totals, of which vProd and vST were just matched to the items.
    // Products 40.00, discount 2.00 and freight 5.00 give 4000 - 200 + 500 = 4300 cents, so vNF
    // must be 43.00. Fields not present count as zero.
    const long long vNF = t("vProd") - t("vDesc") - t("vICMSDeson") + t("vST") + t("vFCPST") + t("vFrete") +
                          t("vSeg") + t("vOutro") + t("vII") + t("vIPI") + t("vIPIDevol");
    if (t("vNF") != vNF)
        return r("610", "Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.");
    return std::nullopt;
}

std::optional<Recusa> regrasCTe(const DocumentoXml& d, const ContextoRecepcao& c) {
    const NoXml* ide = d.info->achaFilho("ide");
    if (!ide) return r("225", "Rejeição: Falha no Schema XML do CT-e (ide)");
    if (auto e = identificacao(d, c, *ide, ide->valor("nCT"), ide->valor("cCT"))) return e;
    if (const NoXml* emit = d.info->achaFilho("emit");
        emit && !inscricaoEstadualValida(emit->valor("IE"), emit->valor("enderEmit/UF")))
        return r("209", "Rejeição: IE do emitente inválida");
    // The path lookup returns "" when either dest or its CNPJ is missing, so one test covers both.
    if (const std::string cnpj = d.info->valor("dest/CNPJ"); !cnpj.empty() && !cnpjValido(cnpj))
        return r("208", "Rejeição: CNPJ do destinatário inválido");
    return std::nullopt;
}

std::optional<Recusa> regrasMDFe(const DocumentoXml& d, const ContextoRecepcao& c) {
    const NoXml* ide = d.info->achaFilho("ide");
    if (!ide) return r("215", "Rejeição: Falha no Schema XML do MDF-e (ide)");
    if (auto e = identificacao(d, c, *ide, ide->valor("nMDF"), ide->valor("cMDF"))) return e;
    // Unlike the CT-e and NF-e routines, an empty registration is accepted here.
    if (const NoXml* emit = d.info->achaFilho("emit");
        emit && !emit->valor("IE").empty() && !inscricaoEstadualValida(emit->valor("IE"), emit->valor("enderEmit/UF")))
        return r("209", "Rejeição: IE do emitente inválida");
    return std::nullopt;
}

} // namespace

// With an offset of -180, local 10:30 is first read as 10:30 UTC; taking off -180 minutes gives
// 13:30 UTC, the real moment.
Instante Instante::de(core::DateTime local) {
    // The local time as if it were UTC, then the zone's offset at that moment taken off.
    const long long comoUtc = std::llround((local - kDiaUnix) * 86400.0);
    Instante i;
    // This first offset is looked up at a moment that is wrong by the offset itself. The second
    // lookup uses the corrected moment, which matters within a few hours of a daylight saving
    // change.
    i.fusoMinutos = fusoLocalMinutos(comoUtc);
    i.utc = comoUtc - i.fusoMinutos * 60LL;
    i.fusoMinutos = fusoLocalMinutos(i.utc);
    i.utc = comoUtc - i.fusoMinutos * 60LL;
    return i;
}

Instante Instante::agora() { return de(core::Clock::now()); }

namespace {
// Brasília time, in which the authorities stamp their answers.
constexpr int kFusoBrasilia = -180;
// Shifts the moment into the given zone and returns it as a plain day count, so formatDateTime
// prints that zone's wall clock without knowing of zones.
core::DateTime emFuso(const Instante& i, int minutos) {
    return kDiaUnix + static_cast<double>(i.utc + minutos * 60LL) / 86400.0;
}
} // namespace

std::string Instante::iso() const {
    // The "-03:00" suffix is fixed text and must agree with kFusoBrasilia; changing one without
    // the other would stamp a different moment.
    return core::formatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", emFuso(*this, kFusoBrasilia)) + "-03:00";
}

std::string Instante::br() const { return core::formatDateTime("dd/mm/yyyy hh:nn:ss", emFuso(*this, fusoMinutos)); }
// The day may differ from the one in br(): 01:00 UTC is still 22:00 of the previous day in
// Brasília.
std::string Instante::dia() const { return core::formatDateTime("yyyy-mm-dd", emFuso(*this, kFusoBrasilia)); }
std::string Instante::aamm() const { return core::formatDateTime("yymm", emFuso(*this, kFusoBrasilia)); }

std::optional<long long> leIsoUtc(const std::string& t) {
    // The form is fixed at 25 characters, so a "Z" ending or fractional seconds give nullopt.
    if (t.size() != 25 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' ||
        (t[19] != '+' && t[19] != '-') || t[22] != ':')
        return std::nullopt;
    // With digits confirmed at these positions, the atoi calls below never meet other text, which
    // they would silently turn into 0.
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u, 20u, 21u, 23u, 24u})
        if (t[i] < '0' || t[i] > '9') return std::nullopt;
    std::tm tm{};
    tm.tm_year = std::atoi(t.substr(0, 4).c_str()) - 1900;
    tm.tm_mon = std::atoi(t.substr(5, 2).c_str()) - 1;
    tm.tm_mday = std::atoi(t.substr(8, 2).c_str());
    tm.tm_hour = std::atoi(t.substr(11, 2).c_str());
    tm.tm_min = std::atoi(t.substr(14, 2).c_str());
    tm.tm_sec = std::atoi(t.substr(17, 2).c_str());
    // timegm reads the fields as UTC. mktime would apply the machine's own zone and shift the
    // result.
    const long long base = static_cast<long long>(timegm(&tm));
    // "-03:00" becomes -180, and subtracting it adds three hours: 10:30:00-03:00 is 13:30:00 UTC.
    const int fuso = (std::atoi(t.substr(20, 2).c_str()) * 60 + std::atoi(t.substr(23, 2).c_str())) * (t[19] == '-' ? -1 : 1);
    return base - fuso * 60LL;
}

// NF-e and NFC-e share one routine. The switch has no default, and a value outside the listed
// models ends with no refusal.
std::optional<Recusa> confereRegras(const DocumentoXml& d, const ContextoRecepcao& c) {
    switch (d.modelo) {
        case Modelo::NFe:
        case Modelo::NFCe: return regrasNFe(d, c);
        case Modelo::CTe: return regrasCTe(d, c);
        case Modelo::MDFe: return regrasMDFe(d, c);
    }
    return std::nullopt;
}

Recusa recusaEsquema(Modelo m, const std::string& elemento, const std::string& mensagem, bool modal) {
    std::string detalhe = elemento.empty() ? mensagem : elemento + ": " + mensagem;
    // The limit is 200 bytes, not characters. UTF-8 continuation bytes have the form 10xxxxxx, so
    // the cut steps back to a lead byte: if "ã" fills bytes 199 and 200, n drops to 199 and the
    // whole letter goes. A cut in its middle would leave invalid UTF-8 in the reason.
    if (detalhe.size() > 200) {
        std::size_t n = 200;
        while (n > 0 && (static_cast<unsigned char>(detalhe[n]) & 0xC0) == 0x80) --n;
        detalhe.resize(n);
    }
    // An error in the part specific to the transport mode has its own code, so it is decided
    // before the model is looked at.
    if (modal) return r("580", "Rejeição: Falha no schema XML específico para o modal (" + detalhe + ")");
    switch (m) {
        case Modelo::CTe: return r("225", "Rejeição: Falha no Schema XML do CT-e (" + detalhe + ")");
        case Modelo::MDFe: return r("215", "Rejeição: Falha no Schema XML do MDF-e (" + detalhe + ")");
        default: return r("225", "Rejeição: Falha no Schema XML da NFe (" + detalhe + ")");
    }
}

} // namespace ClienteEDoc::testing::autoridade
