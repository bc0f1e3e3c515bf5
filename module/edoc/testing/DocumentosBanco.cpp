/*
 * Lists the electronic documents a database holds (invoices, coupons, CT-e, MDF-e), each with its
 * TX2 text. documentosDoBanco runs the readers in turn; a reader turns each row into a
 * DocumentoBanco and has compoe take the text stored in the row or, without one, call a builder
 * that writes it from the related tables. A builder throws when data it cannot do without is
 * absent, and compoe turns that into a warning, so one poor row does not end the listing. Rows are
 * read by column name, and an empty string means a field that is not written.
 */
#include "edoc/testing/DocumentosBanco.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/format.h"
#include "core/utf.h"
#include "core/variant.h"
#include "db/sqlite/session.h"

namespace ClienteEDoc::testing {

namespace {

using core::Variant;

// ---- Rows and values -------------------------------------------------------------------------

// One row by its column names (as the session reports them: in capitals).
class Linha {
public:
    // Pairs names and values up to the shorter of the two lists. When two columns share a name the
    // later one wins, so in "SELECT NF.*, E.CGC" the joined CGC, listed last, is the one read.
    Linha(const std::vector<db::sqlite::ColumnInfo>& colunas, const std::vector<Variant>& valores) {
        for (std::size_t i = 0; i < colunas.size() && i < valores.size(); ++i) v_[colunas[i].name] = valores[i];
    }
    // A column the row lacks reads as null, just like an empty cell. This lets itemDe and
    // transportes serve rows of different queries and tables, but a misspelt column name also
    // passes silently as null.
    Variant operator[](const std::string& coluna) const {
        auto it = v_.find(coluna);
        return it == v_.end() ? Variant() : it->second;
    }
    std::string texto(const std::string& coluna) const { return (*this)[coluna].isNull() ? "" : (*this)[coluna].toString(); }
    // `padrao` replaces null only; a stored zero comes back as zero.
    double numero(const std::string& coluna, double padrao = 0) const {
        const Variant x = (*this)[coluna];
        return x.isNull() ? padrao : x.toDouble();
    }
    // Null becomes 0, which the callers treat as "no date": they test > 0 before falling back to
    // another date and <= 0 before giving up on the document.
    core::DateTime data(const std::string& coluna) const {
        const Variant x = (*this)[coluna];
        return x.isNull() ? 0 : x.toDateTime();
    }
    bool nulo(const std::string& coluna) const { return (*this)[coluna].isNull(); }

private:
    std::map<std::string, Variant> v_;
};

// Copies the whole result into Linha objects before returning, so a caller can run further queries
// on the same session while it loops over the rows.
std::vector<Linha> consulta(db::sqlite::Session& s, const std::string& sql, const std::vector<Variant>& binds = {}) {
    const auto r = s.query(sql, binds);
    std::vector<Linha> linhas;
    for (const auto& l : r.rows) linhas.emplace_back(r.columns, l);
    return linhas;
}

// Returns the first row and ignores the rest. A null bound to "= :1" matches no row, so a null
// foreign key simply yields nullopt and needs no test by the caller.
std::optional<Linha> umaLinha(db::sqlite::Session& s, const std::string& sql, const std::vector<Variant>& binds) {
    auto l = consulta(s, sql, binds);
    if (l.empty()) return std::nullopt;
    return l.front();
}

// The result stays text, so leading zeros survive: "012-3" gives "0123". A word such as "ISENTO"
// gives an empty string, which the callers read as no number at all.
std::string digitos(const std::string& t) {
    std::string r;
    for (char c : t)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

// An integer as text ("1201", not "1201.0").
std::string inteiro(double v) { return std::to_string(std::llround(v)); }
// Null gives an empty text, not "0". Texto::campo then leaves the field out, and length tests such
// as the one on the CFOP fall to their default.
std::string inteiro(const Linha& l, const std::string& coluna) { return l.nulo(coluna) ? "" : inteiro(l.numero(coluna)); }

std::string fixo(double v, int casas) {
    char b[64];
    // The small nudge away from zero rounds decimal halves as people expect. 1.005 is held in a
    // double as slightly less than that and would print as "1.00"; with the nudge two decimals
    // give "1.01".
    std::snprintf(b, sizeof b, "%.*f", casas, v + (v >= 0 ? 1e-9 : -1e-9));
    std::string r = b;
    // A tiny negative such as -0.001 prints as "-0.00"; the sign goes so that zero has one form.
    // Only the two and four decimal forms are handled.
    if (r == "-0.00" || r == "-0.0000") r.erase(0, 1);
    return r;
}
std::string dinheiro(double v) { return fixo(v, 2); }
// Totals are summed in whole cents so that they do not drift. The rounding matters: 19.99 * 100 is
// 1998.9999999999998 in a double, which truncation would turn into 1998 and llround turns into
// 1999.
long long centavos(double v) { return std::llround(v * 100.0); }
std::string deCentavos(long long c) { return dinheiro(static_cast<double>(c) / 100.0); }

// A unit price with up to ten decimals, without trailing zeros beyond two.
std::string unitario(double v) {
    std::string r = fixo(v, 10);
    while (r.size() > 3 && r.back() == '0' && r[r.size() - 3] != '.') r.pop_back();
    return r;
}

// A text as the layouts take it: printable Latin-1 characters only (others
// become blanks), blanks collapsed, trimmed, at most `maximo` characters.
std::string limpa(const std::string& t, std::size_t maximo) {
    std::u16string u;
    try {
        // The work is done in UTF-16 so that each Latin-1 character is one unit and `maximo`
        // counts characters. The UTF-8 text returned can therefore have more bytes than `maximo`,
        // since an accented letter takes two.
        u = core::toUtf16(t);
    } catch (const std::exception&) {
        // A text that cannot be converted keeps only its digits, which are plain ASCII and convert
        // without trouble. A bad name thus becomes short or empty instead of stopping the
        // document.
        u = core::toUtf16(digitos(t));
    }
    std::u16string r;
    for (char16_t c : u) {
        // The ordinary blank (0x20) is left out of the printable range on purpose: it takes the
        // same path as control characters, and that path is what collapses runs. A tab, a line
        // break and three blanks in a row become one blank.
        const bool imprimivel = (c >= 0x21 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFF);
        if (!imprimivel) {
            // Nothing is added while the result is empty or already ends in a blank, which trims
            // the start and keeps blanks single.
            if (!r.empty() && r.back() != u' ') r += u' ';
            continue;
        }
        r += c;
    }
    while (!r.empty() && r.back() == u' ') r.pop_back();
    // The cut can fall right after a blank, hence the second trim below: "AB CD" cut at 3 is "AB "
    // and ends as "AB".
    if (r.size() > maximo) r.resize(maximo);
    while (!r.empty() && r.back() == u' ') r.pop_back();
    return core::toUtf8(r);
}

// A phone of 6 to 14 digits, else nothing.
std::string fone(const std::string& t) {
    const std::string d = digitos(t);
    return d.size() >= 6 && d.size() <= 14 ? d : "";
}
std::string cep(const std::string& t) {
    // A code without exactly eight digits becomes empty, so the field is omitted rather than
    // written in part.
    const std::string d = digitos(t);
    return d.size() == 8 ? d : "";
}

// The offset from UTC of a state (Brazil keeps no summer time).
std::string fuso(const std::string& uf) {
    // The tests name only the states off -03:00; an empty or unknown state falls through to the
    // last line.
    if (uf == "AC") return "-05:00";
    if (uf == "AM" || uf == "MT" || uf == "MS" || uf == "RO" || uf == "RR") return "-04:00";
    return "-03:00";
}
// The offset is appended, not applied: the stored time is taken as local to `uf`. 14:30 of 5 March
// 2027 in MT gives "2027-03-05T14:30:00-04:00". In the mask, "mm" is the month and "nn" the
// minutes.
std::string iso(core::DateTime d, const std::string& uf) {
    return core::formatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", d) + fuso(uf);
}
std::string dia(core::DateTime d) { return core::formatDateTime("yyyy-mm-dd", d); }

// The TX2 lines being written: a field only when it has a value.
class Texto {
public:
    // Writes the line without any test, unlike campo; it serves the group markers such as INCLUIR
    // and SALVAR. Both return the object so that a small group can be written as one chain.
    Texto& linha(const std::string& l) {
        t_ += l + "\r\n";
        return *this;
    }
    // Dropping empty values here is what lets the builders pass optional data without testing it.
    // A field that must appear therefore needs its default chosen before the call.
    Texto& campo(const std::string& nome, const std::string& valor) {
        if (!valor.empty()) t_ += nome + "=" + valor + "\r\n";
        return *this;
    }
    const std::string& texto() const { return t_; }

private:
    std::string t_;
};

// ---- Parties -------------------------------------------------------------------------------

struct Parte {
    // empresa and entidade fill at most one of `cnpj` and `cpf`; with both empty the party has no
    // usable document. Callers write both fields and rely on campo to drop the empty one.
    std::string cnpj, cpf, nome, fantasia, lgr, nro, cpl, bairro, cMun, xMun, uf, cep, fone, ie, email, crt;
    // Brazil by default; entidade replaces both only when the row has another country code.
    std::string cPais = "1058", xPais = "BRASIL";
};

Parte empresa(const Linha& e) {
    Parte p;
    // The conditional below picks which field receives the number: a company marked F, or one with
    // eleven digits, fills `cpf`, and any other fills `cnpj` whatever its length.
    const std::string doc = digitos(e.texto("CGC"));
    (e.texto("TIPO_PESSOA") == "F" || doc.size() == 11 ? p.cpf : p.cnpj) = doc;
    p.nome = limpa(e.texto("RAZAO_SOCIAL"), 60);
    p.fantasia = limpa(e.texto("NOME_FANTASIA"), 60);
    p.lgr = limpa(e.texto("ENDERECO"), 60);
    p.nro = limpa(e.texto("NUMERO"), 60);
    p.bairro = limpa(e.texto("BAIRRO"), 60);
    p.cMun = inteiro(e, "CODIGO_MUNICIPIO");
    p.xMun = limpa(e.texto("CIDADE"), 60);
    p.uf = e.texto("UF");
    p.cep = cep(e.texto("CEP"));
    p.fone = fone(e.texto("TELEFONE"));
    p.ie = digitos(e.texto("INSCRICAO_ESTADUAL"));
    p.email = limpa(e.texto("E_MAIL"), 60);
    // Without a stored regime the company counts as regime 3, so its items carry a CST and not a
    // CSOSN.
    p.crt = e.nulo("REGIME_TRIBUTARIO") ? "3" : inteiro(e, "REGIME_TRIBUTARIO");
    return p;
}

// `cnpj` must be digits only, because it is compared with the digits of each stored CGC; that
// comparison is why the companies are scanned here and not filtered in SQL. The first match in
// code order wins. An empty or unmatched `cnpj` falls back to the company `codigo`, and nullopt
// means that one does not exist either.
std::optional<Parte> empresaDe(db::sqlite::Session& s, const Variant& codigo, const std::string& cnpj = {}) {
    std::optional<Linha> e;
    if (!cnpj.empty())
        for (const Linha& l : consulta(s, "SELECT * FROM VELTA_FIS.EMPRESA ORDER BY CODIGO_EMPRESA"))
            if (digitos(l.texto("CGC")) == cnpj) {
                e = l;
                break;
            }
    if (!e) e = umaLinha(s, "SELECT * FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1", {codigo});
    if (!e) return std::nullopt;
    return empresa(*e);
}

std::optional<Parte> entidade(db::sqlite::Session& s, const Variant& id) {
    if (id.isNull()) return std::nullopt;
    const auto e = umaLinha(s, "SELECT * FROM VELTA_VEN.ENTIDADE WHERE ID_ENTIDADE = :1", {id});
    if (!e) return std::nullopt;
    Parte p;
    const std::string doc = digitos(e->texto("CPF_CNPJ"));
    // The length decides first: 11 digits are a CPF and 14 a CNPJ. A person (F) with any other
    // length still goes to `cpf`, while a company with any other length gets neither, and callers
    // treat it as having no document.
    if (doc.size() == 11 || (e->texto("TIPO_PESSOA") == "F" && doc.size() != 14)) p.cpf = doc;
    else if (doc.size() == 14) p.cnpj = doc;
    p.nome = limpa(e->texto("NOME"), 60);
    p.fantasia = limpa(e->texto("FANTASIA"), 60);
    p.lgr = limpa(e->texto("ENDERECO"), 60);
    p.nro = limpa(e->texto("NUMERO"), 60);
    p.cpl = limpa(e->texto("COMPLEMENTO"), 60);
    p.bairro = limpa(e->texto("BAIRRO"), 60);
    p.cMun = inteiro(*e, "CODIGO_MUNICIPIO");
    p.xMun = limpa(e->texto("CIDADE"), 60);
    p.uf = e->texto("UF");
    p.cep = cep(e->texto("CEP"));
    p.fone = fone(e->texto("TELEFONE"));
    p.ie = digitos(e->texto("INSCRICAO_ESTADUAL"));
    p.email = limpa(e->texto("E_MAIL"), 60);
    // The country changes only for a code other than 1058, so a row that has Brazil's code or none
    // keeps the defaults of Parte.
    if (!e->nulo("CODIGO_PAIS") && inteiro(*e, "CODIGO_PAIS") != "1058") {
        p.cPais = inteiro(*e, "CODIGO_PAIS");
        p.xPais = limpa(e->texto("NOME_PAIS"), 60);
    }
    return p;
}

// Fills what an address must have from another party (the emitter's city
// for a party the database gives none).
void completaEndereco(Parte& p, const Parte& de) {
    // The street and district are borrowed separately from `de`, with a fixed text as the last
    // resort. The number is not borrowed, since it would belong to another street.
    if (p.lgr.empty()) p.lgr = de.lgr.empty() ? "NAO INFORMADO" : de.lgr;
    if (p.nro.empty()) p.nro = "SN";
    if (p.bairro.empty()) p.bairro = de.bairro.empty() ? "NAO INFORMADO" : de.bairro;
    // City code, city name and state are replaced together even if only one is unusable; mixing
    // them could pair one state's name with another state's city code. Callers that compare states
    // must do so after this step.
    if (p.cMun.size() != 7 || p.xMun.empty() || p.uf.size() != 2) {
        p.cMun = de.cMun;
        p.xMun = de.xMun;
        p.uf = de.uf;
    }
}

// ---- NF-e and NFC-e --------------------------------------------------------------------------

struct ItemNota {
    // An item ready to be written. Amounts are in cents and rates are text, where empty means the
    // row had none; escreveItem then writes "0.00" if the group needs the rate.
    std::string cProd, cEAN, xProd, ncm, cfop, uCom, qCom, vUnCom, infAdProd;
    long long vProd = 0;
    std::string orig = "0", cst;           // cst: two digits, or a CSOSN of three
    // Tells escreveItem whether `cst` is a CSOSN; the two code sets have different groups.
    bool simples = false;
    long long vBC = 0, vICMS = 0;
    std::string pICMS;
    std::string cstIpi, cEnq;
    long long vBCIpi = 0, vIPI = 0;
    std::string pIPI;
    std::string cstPis, cstCofins;
    long long vBCPis = 0, vPis = 0, vBCCofins = 0, vCofins = 0;
    std::string pPis, pCofins;
};

// Sums in cents, filled by escreveItem as it writes. escreveTotais must run after the last item.
struct TotaisNota {
    long long vBC = 0, vICMS = 0, vProd = 0, vIPI = 0, vPIS = 0, vCOFINS = 0;
};

void escreveItem(Texto& t, int n, const ItemNota& i, TotaisNota& tot) {
    t.linha("INCLUIRITEM");
    t.campo("nItem_H02", std::to_string(n));
    t.campo("cProd_I02", i.cProd);
    t.campo("cEAN_I03", i.cEAN);
    t.campo("xProd_I04", i.xProd);
    t.campo("NCM_I05", i.ncm);
    t.campo("CFOP_I08", i.cfop);
    t.campo("uCom_I09", i.uCom);
    t.campo("qCom_I10", i.qCom);
    t.campo("vUnCom_I10a", i.vUnCom);
    t.campo("vProd_I11", deCentavos(i.vProd));
    // The taxable unit, quantity and price repeat the commercial ones, so both pairs always agree.
    t.campo("cEANTrib_I12", i.cEAN);
    t.campo("uTrib_I13", i.uCom);
    t.campo("qTrib_I14", i.qCom);
    t.campo("vUnTrib_I14a", i.vUnCom);
    t.campo("indTot_I17b", "1");
    tot.vProd += i.vProd;
    // ICMS: each situation with the fields its group requires; what the item
    // does not give (a base, a rate) is zero.
    t.campo("orig_N11", i.orig);
    const std::string& c = i.cst;
    // Says whether the ICMS base, rate and value are written. CST 00, 10, 20 and 70 write them
    // even when zero; 51 and 90, and CSOSN 900, only with a positive base. CST 40 or 60 writes
    // none, whatever the row holds.
    const bool base = i.simples ? c == "900" && i.vBC > 0
                                : c == "00" || c == "10" || c == "20" || c == "70" ||
                                      ((c == "51" || c == "90") && i.vBC > 0);
    // The situations with tax substitution. CST 10 and 70 are also in the test above, so they get
    // both groups, while CST 30 gets only this one.
    const bool st = i.simples ? c == "201" || c == "202" || c == "203" : c == "10" || c == "30" || c == "70";
    t.campo(i.simples ? "CSOSN_N12a" : "CST_N12", c);
    if (base) {
        t.campo("modBC_N13", "3");
        if (c == "20" || c == "70") t.campo("pRedBC_N14", "0.00");
        t.campo("vBC_N15", deCentavos(i.vBC));
        t.campo("pICMS_N16", i.pICMS.empty() ? "0.00" : i.pICMS);
        t.campo("vICMS_N17", deCentavos(i.vICMS));
        // The totals grow only where the fields were written, so the totals of the document equal
        // the sum of its item lines. An amount stored on a CST 40 item stays out of both.
        tot.vBC += i.vBC;
        tot.vICMS += i.vICMS;
    }
    if (st) {
        t.campo("modBCST_N18", "4");
        t.campo("vBCST_N21", "0.00");
        t.campo("pICMSST_N22", "0.00");
        t.campo("vICMSST_N23", "0.00");
    }
    if (i.simples && (c == "101" || c == "201" || c == "900")) {
        t.campo("pCredSN_N29", "0.00");
        t.campo("vCredICMSSN_N30", "0.00");
    }
    if (!i.cstIpi.empty()) {
        // 999 is the general framing code, used when itemDe found no code of three digits.
        t.campo("cEnq_O06", i.cEnq.empty() ? "999" : i.cEnq);
        t.campo("CST_O09", i.cstIpi);
        // Only these IPI situations carry amounts. The others write just their CST and add nothing
        // to the total, which also keeps their IPI out of the document's value.
        if (i.cstIpi == "00" || i.cstIpi == "49" || i.cstIpi == "50" || i.cstIpi == "99") {
            t.campo("vBC_O10", deCentavos(i.vBCIpi));
            t.campo("pIPI_O13", i.pIPI.empty() ? "0.00" : i.pIPI);
            t.campo("vIPI_O14", deCentavos(i.vIPI));
            tot.vIPI += i.vIPI;
        }
    }
    // PIS and COFINS share their rules and differ only in field names, so one function writes
    // both: `q` is the letter in the names and `total` the sum to increase.
    auto pisCofins = [&](const std::string& cst, const char* q, long long vBC, const std::string& p, long long v,
                         long long& total) {
        const std::string id = q;   // "Q" or "S"
        t.campo("CST_" + id + "06", cst);
        const bool nt = cst == "04" || cst == "05" || cst == "06" || cst == "07" || cst == "08" || cst == "09";
        // The untaxed situations, 04 to 09, write their CST alone. Returning here also skips the
        // total, so a value left in the row does not count.
        if (nt) return;
        // CST 03 is charged by quantity, so the base and percentage give way to the item's
        // quantity and a rate per unit.
        if (cst == "03") {
            t.campo(std::string("qBCProd_") + (id == "Q" ? "Q10" : "S09"), i.qCom);
            t.campo(std::string("vAliqProd_") + (id == "Q" ? "Q11" : "S10"), "0.0000");
        } else {
            t.campo("vBC_" + id + "07", deCentavos(vBC));
            t.campo(id == "Q" ? "pPIS_Q08" : "pCOFINS_S08", p.empty() ? "0.00" : p);
        }
        t.campo(id == "Q" ? "vPIS_Q09" : "vCOFINS_S11", deCentavos(v));
        total += v;
    };
    pisCofins(i.cstPis, "Q", i.vBCPis, i.pPis, i.vPis, tot.vPIS);
    pisCofins(i.cstCofins, "S", i.vBCCofins, i.pCofins, i.vCofins, tot.vCOFINS);
    t.campo("infAdProd_V01", i.infAdProd);
    t.linha("SALVARITEM");
}

// The two-digit situation of a stored CST ("000" is origin 0 and CST 00).
std::pair<std::string, std::string> origemECst(const std::string& cst, const std::string& origem, bool simples) {
    // Examples: "060" gives origin 0 and CST 60; "60" with `origem` "1" gives origin 1 and CST 60;
    // for a company under the simplified regime "0102" gives CSOSN 102. With too few digits the
    // result is CST 90, or CSOSN 102 under that regime.
    const std::string d = digitos(cst);
    if (simples) return {origem, d.size() >= 3 ? d.substr(d.size() - 3) : "102"};
    // A stored code of three or more digits brings its own origin, which takes precedence over the
    // `origem` column.
    if (d.size() >= 3) return {d.substr(0, 1), d.substr(d.size() - 2)};
    if (d.size() == 2) return {origem, d};
    return {origem, "90"};
}

std::string taxa(const Linha& l, const std::string& coluna) {
    return l.nulo(coluna) ? "" : fixo(l.numero(coluna), 2);
}

// Without a usable situation the item gets 07, one of the untaxed codes, so escreveItem writes no
// base, rate or value for it.
std::string pisOuCofins(const std::string& cst) {
    const std::string d = digitos(cst);
    return d.size() == 2 ? d : "07";
}

// The first digit gives direction and reach: 5 and 6 go out, 1 and 2 come in, the lower one of
// each pair staying inside the state. A sale from SP to RJ gets 6102.
std::string cfopPadrao(bool saida, bool interna) {
    return saida ? (interna ? "5102" : "6102") : (interna ? "1102" : "2102");
}

// An item of VELTA_NFE.ITEM_NOTA (or a row under its column names): the
// `n`-th of its document, `cfop` when it has none of four digits.
ItemNota itemDe(const Linha& l, int n, bool simples, const std::string& cfop) {
    // `n` counts from zero here, while escreveItem numbers its items from one. Each column is read
    // through Linha, so one that the query did not select counts as null and takes its default.
    ItemNota i;
    // An item without a code uses its position, so the first item becomes "1", and its missing
    // description below becomes "PRODUTO 1".
    i.cProd = limpa(l.texto("CODIGO_PRODUTO").empty() ? std::to_string(n + 1) : l.texto("CODIGO_PRODUTO"), 60);
    const std::string ean = digitos(l.texto("EAN"));
    // Only the GTIN lengths pass (8, 12, 13 and 14 digits); the check digit is not tested.
    // Anything else takes the literal that the layout reserves for products without a barcode.
    i.cEAN = ean.size() == 8 || ean.size() == 12 || ean.size() == 13 || ean.size() == 14 ? ean : "SEM GTIN";
    i.xProd = limpa(l.texto("DESCRICAO").empty() ? "PRODUTO " + i.cProd : l.texto("DESCRICAO"), 120);
    const std::string ncm = digitos(l.texto("NCM"));
    // Two digits are accepted beside the full eight, and every other length becomes "00".
    i.ncm = ncm.size() == 8 || ncm.size() == 2 ? ncm : "00";
    const std::string c = inteiro(l, "CFOP");
    i.cfop = c.size() == 4 ? c : cfop;
    i.uCom = limpa(l.texto("UNIDADE").empty() ? "UN" : l.texto("UNIDADE"), 6);
    i.qCom = fixo(l.numero("QUANTIDADE"), 4);
    i.vUnCom = unitario(l.numero("VALOR_UNITARIO"));
    // The stored total is used as it is, not quantity times price, so the sum of the items follows
    // the amounts in the database.
    i.vProd = centavos(l.numero("VALOR_TOTAL"));
    i.infAdProd = limpa(l.texto("INFORMACOES_ADICIONAIS"), 500);
    const std::string origem = l.nulo("ORIGEM_MERCADORIA") ? "0" : inteiro(l, "ORIGEM_MERCADORIA");
    // origemECst needs `simples` because the same digits are cut differently: "000" is CST 00 in
    // the normal regime, while the simplified one keeps all three digits.
    std::tie(i.orig, i.cst) = origemECst(l.texto("CST_ICMS"), origem, simples);
    i.simples = simples;
    i.vBC = centavos(l.numero("BASE_ICMS"));
    i.pICMS = taxa(l, "ALIQUOTA_ICMS");
    i.vICMS = centavos(l.numero("VALOR_ICMS"));
    i.cstIpi = digitos(l.texto("CST_IPI"));
    // escreveItem reads an empty situation as "no IPI", so clearing a malformed one drops the
    // whole group, and any stored IPI value then stays out of the totals.
    if (i.cstIpi.size() != 2) i.cstIpi.clear();
    i.cEnq = digitos(l.texto("ENQUADRAMENTO_IPI"));
    if (i.cEnq.size() != 3) i.cEnq.clear();
    i.vBCIpi = centavos(l.numero("BASE_IPI"));
    i.pIPI = taxa(l, "ALIQUOTA_IPI");
    i.vIPI = centavos(l.numero("VALOR_IPI"));
    i.cstPis = pisOuCofins(l.texto("CST_PIS"));
    i.vBCPis = centavos(l.numero("BASE_PIS"));
    i.pPis = taxa(l, "ALIQUOTA_PIS");
    i.vPis = centavos(l.numero("VALOR_PIS"));
    i.cstCofins = pisOuCofins(l.texto("CST_COFINS"));
    i.vBCCofins = centavos(l.numero("BASE_COFINS"));
    i.pCofins = taxa(l, "ALIQUOTA_COFINS");
    i.vCofins = centavos(l.numero("VALOR_COFINS"));
    return i;
}

struct Cabecalho {
    // The defaults serve tx2Cupom, which leaves several fields alone: an outgoing document (tpNF
    // 1) with normal purpose (finNFe 1). tx2Nota sets everything but `tpImp`. The key must already
    // have its 44 characters, since parts of it are read by position.
    std::string chave, natOp, mod, serie, numero, tpNF = "1", tpAmb = "2", finNFe = "1", indFinal = "0",
                                                  indPres = "9", tpImp = "1", xJust;
    core::DateTime emissao = 0, saida = 0;
    std::string formaEmissao;   // the key's tpEmis
};

void escreveCabecalho(Texto& t, const Cabecalho& c, const Parte& emit, const std::string& cUF,
                      const std::optional<Parte>& dest) {
    t.linha("INCLUIR");
    t.campo("versao_A02", "4.00");
    t.campo("Id_A03", "NFe" + c.chave);
    t.campo("cUF_B02", cUF);
    // Places in the key, counted from zero: 0-1 state, 20-21 model, 22-24 series, 25-33 number, 34
    // emission form, 35-42 numeric code, 43 check digit. A key ending in 1123456785 has form 1,
    // code 12345678 and digit 5. On a key that is too short substr throws std::out_of_range.
    t.campo("cNF_B03", c.chave.substr(35, 8));
    t.campo("natOp_B04", c.natOp);
    t.campo("mod_B06", c.mod);
    t.campo("serie_B07", c.serie);
    t.campo("nNF_B08", c.numero);
    t.campo("dhEmi_B09", iso(c.emissao, emit.uf));
    // The moment of departure is for model 55 only, and is left out when the row has none.
    if (c.saida > 0 && c.mod == "55") t.campo("dhSaiEnt_B10", iso(c.saida, emit.uf));
    t.campo("tpNF_B11", c.tpNF);
    // 1 is inside the state, 2 between states, 3 abroad. No recipient counts as inside, and "EX"
    // is tested before the general case: an SP emitter with an RJ recipient gives 2, with an EX
    // one 3.
    t.campo("idDest_B11a", !dest || dest->uf == emit.uf ? "1" : dest->uf == "EX" ? "3" : "2");
    t.campo("cMunFG_B12", emit.cMun);
    t.campo("tpImp_B21", c.tpImp);
    t.campo("tpEmis_B22", c.formaEmissao);
    t.campo("cDV_B23", c.chave.substr(43, 1));
    t.campo("tpAmb_B24", c.tpAmb);
    t.campo("finNFe_B25", c.finNFe);
    t.campo("indFinal_B25a", c.indFinal);
    t.campo("indPres_B25b", c.indPres);
    t.campo("procEmi_B26", "0");
    t.campo("verProc_B27", "4.00");
    if (c.formaEmissao != "1") {
        // Outside the normal emission: the moment it began (its emission) and why.
        t.campo("dhCont_B28", iso(c.emissao, emit.uf));
        // The layout asks for at least 15 characters of justification, so a shorter or missing one
        // gives way to the fixed sentence.
        t.campo("xJust_B29", c.xJust.size() >= 15 ? c.xJust : "Servico de autorizacao da SEFAZ indisponivel");
    }
    t.campo("CNPJ_C02", emit.cnpj);
    t.campo("CPF_C02a", emit.cpf);
    t.campo("xNome_C03", emit.nome);
    t.campo("xFant_C04", emit.fantasia);
    t.campo("xLgr_C06", emit.lgr);
    t.campo("nro_C07", emit.nro);
    t.campo("xBairro_C09", emit.bairro);
    t.campo("cMun_C10", emit.cMun);
    t.campo("xMun_C11", emit.xMun);
    t.campo("UF_C12", emit.uf);
    t.campo("CEP_C13", emit.cep);
    t.campo("cPais_C14", "1058");
    t.campo("xPais_C15", "BRASIL");
    t.campo("fone_C16", emit.fone);
    // `ie` holds digits only, so a registration stored as a word has become empty by now and is
    // written as ISENTO.
    t.campo("IE_C17", emit.ie.size() >= 2 ? emit.ie : "ISENTO");
    t.campo("CRT_C21", emit.crt);
    // A recipient with neither document is left out whole, address included, as if the note named
    // none.
    if (dest && (!dest->cnpj.empty() || !dest->cpf.empty())) {
        t.campo("CNPJ_E02", dest->cnpj);
        t.campo("CPF_E03", dest->cpf);
        // In homologation the recipient's name is the one the authorities require.
        t.campo("xNome_E04", c.tpAmb == "2" ? "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL" : dest->nome);
        t.campo("xLgr_E06", dest->lgr);
        t.campo("nro_E07", dest->nro);
        t.campo("xCpl_E08", dest->cpl);
        t.campo("xBairro_E09", dest->bairro);
        t.campo("cMun_E10", dest->cMun);
        t.campo("xMun_E11", dest->xMun);
        t.campo("UF_E12", dest->uf);
        t.campo("CEP_E13", dest->cep);
        t.campo("cPais_E14", dest->cPais);
        t.campo("xPais_E15", dest->xPais);
        t.campo("fone_E16", dest->fone);
        // 1 marks a taxpayer with a registration, 9 one without. The same length test decides both
        // this code and the IE line below, so the two cannot contradict each other.
        t.campo("indIEDest_E16a", dest->ie.size() >= 2 ? "1" : "9");
        if (dest->ie.size() >= 2) t.campo("IE_E17", dest->ie);
        t.campo("email_E19", dest->email);
    }
}

// The four adjustments are in cents, like the sums in `tot`; fields this builder has no source for
// are written as zero because the group requires them.
void escreveTotais(Texto& t, const TotaisNota& tot, long long frete, long long seguro, long long desconto,
                   long long outras) {
    t.campo("vBC_W03", deCentavos(tot.vBC));
    t.campo("vICMS_W04", deCentavos(tot.vICMS));
    for (const char* zero : {"vICMSDeson_W04a", "vFCP_W04h", "vBCST_W05", "vST_W06", "vFCPST_W06a", "vFCPSTRet_W06b"})
        t.campo(zero, "0.00");
    t.campo("vProd_W07", deCentavos(tot.vProd));
    t.campo("vFrete_W08", deCentavos(frete));
    t.campo("vSeg_W09", deCentavos(seguro));
    t.campo("vDesc_W10", deCentavos(desconto));
    t.campo("vII_W11", "0.00");
    t.campo("vIPI_W12", deCentavos(tot.vIPI));
    t.campo("vIPIDevol_W12a", "0.00");
    t.campo("vPIS_W13", deCentavos(tot.vPIS));
    t.campo("vCOFINS_W14", deCentavos(tot.vCOFINS));
    t.campo("vOutro_W15", deCentavos(outras));
    // ICMS, PIS and COFINS are not added because they are already inside the price, while IPI
    // comes on top of it. With products 100.00, discount 10.00, freight 5.00 and IPI 3.25 the sum
    // is 10000 - 1000 + 500 + 325 = 9825 cents, written "98.25".
    t.campo("vNF_W16", deCentavos(tot.vProd - desconto + frete + seguro + outras + tot.vIPI));
}

// The text of a note of VELTA_NFE.NOTA_FISCAL from its rows.
std::string tx2Nota(db::sqlite::Session& s, const Linha& nf, const std::string& tpAmb) {
    // This builder reports what it cannot do without by throwing: the company, the emission date
    // and at least one item. compoe catches the exception and uses its message in the warning.
    const auto emit = empresaDe(s, nf["CODIGO_EMPRESA"]);
    if (!emit) throw std::runtime_error("a empresa " + nf.texto("CODIGO_EMPRESA") + " não existe");
    auto dest = entidade(s, nf["ID_ENTIDADE_DEST"]);
    // Must come before the header and the items, since both compare the recipient's state with the
    // emitter's. A recipient without a usable city takes the emitter's and so counts as inside the
    // state.
    if (dest) completaEndereco(*dest, *emit);
    Cabecalho c;
    c.chave = nf.texto("CHAVE_ACESSO");
    c.natOp = limpa(nf.texto("NATUREZA_OPERACAO").empty() ? "VENDA DE MERCADORIA" : nf.texto("NATUREZA_OPERACAO"), 60);
    c.mod = c.chave.substr(20, 2);
    // The series is stored as text. "001" becomes "1", and a text that does not start with a
    // number becomes "0".
    c.serie = inteiro(std::atof(nf.texto("SERIE").c_str()));
    c.numero = inteiro(nf, "NUMERO_DOCUMENTO");
    c.emissao = nf.data("DATA_EMISSAO");
    c.saida = nf.data("DATA_SAIDA_ENTRADA");
    c.tpNF = nf.nulo("TIPO_DOCUMENTO") ? "1" : inteiro(nf, "TIPO_DOCUMENTO");
    c.tpAmb = tpAmb;
    c.finNFe = nf.nulo("FINALIDADE") ? "1" : inteiro(nf, "FINALIDADE");
    c.indFinal = nf.nulo("CONSUMIDOR_FINAL") ? "0" : inteiro(nf, "CONSUMIDOR_FINAL");
    c.indPres = nf.nulo("PRESENCA_COMPRADOR") ? "9" : inteiro(nf, "PRESENCA_COMPRADOR");
    c.formaEmissao = c.chave.substr(34, 1);
    c.xJust = limpa(nf.texto("JUSTIFICATIVA_CONTINGENCIA"), 256);
    if (c.emissao <= 0) throw std::runtime_error("a nota não tem data de emissão");

    Texto t;
    escreveCabecalho(t, c, *emit, digitos(c.chave.substr(0, 2)), dest);
    // Referenced documents by key.
    for (const Linha& r : consulta(s, "SELECT CHAVE_ACESSO FROM VELTA_NFE.NOTA_FISCAL_REFERENCIA WHERE ID_NOTA_FISCAL = :1 "
                                      "AND CHAVE_ACESSO IS NOT NULL ORDER BY ID_NOTA_FISCAL_REFERENCIA",
                                   {nf["ID_NOTA_FISCAL"]})) {
        t.linha("INCLUIRNREF");
        t.campo("refNFe_BA02", digitos(r.texto("CHAVE_ACESSO")));
        t.linha("SALVARNREF");
    }
    // Regime 1 is the one whose items are written with a CSOSN in place of a CST.
    const bool simples = emit->crt == "1";
    const bool saida = c.tpNF == "1";
    TotaisNota tot;
    int n = 0;
    for (const Linha& l : consulta(s, "SELECT * FROM VELTA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = :1 "
                                      "ORDER BY NUMERO_ITEM, ID_ITEM_NOTA",
                                   {nf["ID_NOTA_FISCAL"]})) {
        // The default CFOP matters only for items without a code of four digits. `tot` gathers the
        // sums across the calls, so nothing may read it before the loop ends.
        escreveItem(t, n + 1, itemDe(l, n, simples, cfopPadrao(saida, !dest || dest->uf == emit->uf)), tot);
        ++n;
    }
    // The header is already in `t` at this point, but throwing discards it, so the document keeps
    // an empty text and never gets a half-written one.
    if (n == 0) throw std::runtime_error("a nota não tem itens (VELTA_NFE.ITEM_NOTA)");
    const long long frete = centavos(nf.numero("VALOR_FRETE")), seguro = centavos(nf.numero("VALOR_SEGURO")),
                    desconto = centavos(nf.numero("VALOR_DESCONTO")), outras = centavos(nf.numero("VALOR_OUTRAS"));
    escreveTotais(t, tot, frete, seguro, desconto, outras);
    t.campo("modFrete_X02", nf.nulo("MODALIDADE_FRETE") ? "9" : inteiro(nf, "MODALIDADE_FRETE"));
    if (const auto tr = umaLinha(s, "SELECT * FROM VELTA_VEN.TRANSPORTADORA WHERE SEQUENCIAL_TRANSPORTADORA = :1",
                                 {nf["SEQUENCIAL_TRANSPORTADORA"]})) {
        const std::string doc = digitos(tr->texto("CGC"));
        // The length picks the field; a document of any other length is passed as empty and so not
        // written, leaving just the name and state.
        t.campo(doc.size() == 11 ? "CPF_X05" : "CNPJ_X04", doc.size() == 11 || doc.size() == 14 ? doc : "");
        t.campo("xNome_X06", limpa(tr->texto("RAZAO_SOCIAL"), 60));
        t.campo("UF_X10", tr->texto("UF").size() == 2 ? tr->texto("UF") : "");
    }
    // Invoice and installments.
    if (const auto f = umaLinha(s, "SELECT * FROM VELTA_NFE.NOTA_FISCAL_FATURA WHERE ID_NOTA_FISCAL = :1",
                                {nf["ID_NOTA_FISCAL"]})) {
        // The invoice and each installment use the same pair of markers, one group apiece.
        // Installments are read only inside this block, so a note without an invoice row writes
        // none of them.
        t.linha("INCLUIRCOBRANCA");
        t.campo("nFat_Y03", limpa(f->texto("NUMERO_FATURA"), 60));
        t.campo("vOrig_Y04", dinheiro(f->numero("VALOR_ORIGINAL")));
        t.campo("vDesc_Y05", dinheiro(f->numero("VALOR_DESCONTO")));
        t.campo("vLiq_Y06", dinheiro(f->numero("VALOR_LIQUIDO")));
        t.linha("SALVARCOBRANCA");
        for (const Linha& d : consulta(s, "SELECT * FROM VELTA_NFE.NOTA_FISCAL_DUPLICATA WHERE ID_NOTA_FISCAL = :1 "
                                          "ORDER BY PARCELA",
                                       {nf["ID_NOTA_FISCAL"]})) {
            std::string parcela = inteiro(d, "PARCELA");
            // Pads the installment to three digits: 2 becomes "002" and a null one becomes "000".
            // Longer numbers stay as they are.
            parcela.insert(0, parcela.size() < 3 ? 3 - parcela.size() : 0, '0');
            t.linha("INCLUIRCOBRANCA");
            t.campo("nDup_Y08", parcela);
            t.campo("dVenc_Y09", dia(d.data("VENCIMENTO")));
            t.campo("vDup_Y10", dinheiro(d.numero("VALOR")));
            t.linha("SALVARCOBRANCA");
        }
    }
    // Payment: the note's card payments, else its payment form; "90" (no payment) when it has none.
    const long long vNF = tot.vProd - desconto + frete + seguro + outras + tot.vIPI;
    const auto pagamentos = consulta(s, "SELECT * FROM VELTA_NFE.NOTA_FISCAL_PAGAMENTO WHERE ID_NOTA_FISCAL = :1 "
                                        "ORDER BY ID_NOTA_FISCAL_PAGAMENTO",
                                     {nf["ID_NOTA_FISCAL"]});
    if (!pagamentos.empty()) {
        for (const Linha& p : pagamentos) {
            t.linha("INCLUIRPARTE=YA");
            t.campo("tPag_YA02", digitos(p.texto("FORMA_PAGAMENTO_SEFAZ")).size() == 2 ? digitos(p.texto("FORMA_PAGAMENTO_SEFAZ")) : "99");
            if (digitos(p.texto("FORMA_PAGAMENTO_SEFAZ")).size() != 2) t.campo("xPag_YA02a", "OUTROS");
            t.campo("vPag_YA03", dinheiro(p.numero("VALOR")));
            t.linha("SALVARPARTE=YA");
        }
    } else {
        const std::string forma = digitos(nf.texto("FORMA_PAGAMENTO_SEFAZ"));
        // A missing or malformed payment form counts as "no payment", the same as an explicit 90,
        // and its amount is then zero.
        const bool semPagamento = forma.size() != 2 || forma == "90";
        t.linha("INCLUIRPARTE=YA");
        t.campo("tPag_YA02", semPagamento ? "90" : forma);
        if (forma == "99") t.campo("xPag_YA02a", "OUTROS");
        // A single payment covers the whole note. vNF repeats the sum that escreveTotais writes as
        // the value of the note, so a change to one formula must be made in the other.
        t.campo("vPag_YA03", semPagamento ? "0.00" : deCentavos(vNF));
        t.linha("SALVARPARTE=YA");
    }
    t.campo("infCpl_Z03", limpa(nf.texto("INFORMACOES_COMPLEMENTARES"), 5000));
    // Closes the group opened by INCLUIR in escreveCabecalho. For NF-e and NFC-e the items,
    // charges and payments all lie between the two.
    t.linha("SALVAR");
    return t.texto();
}

// The text of a coupon of VELTA_PDV.CUPOM from its rows.
std::string tx2Cupom(db::sqlite::Session& s, const Linha& cp, const std::string& tpAmb) {
    // A coupon takes its series, number and emission form from the access key, not from columns of
    // their own. The rest follows tx2Nota: the same header, item and totals writers, and the same
    // kinds of exception.
    const auto emit = empresaDe(s, cp["CODIGO_EMPRESA"]);
    if (!emit) throw std::runtime_error("a empresa " + cp.texto("CODIGO_EMPRESA") + " não existe");
    Cabecalho c;
    c.chave = cp.texto("CHAVE_ACESSO");
    c.mod = c.chave.substr(20, 2);
    c.natOp = "VENDA DE MERCADORIA";
    // Characters 22-24 and 25-33 of the key. The trip through a number drops leading zeros, so
    // "001" and "000001234" become "1" and "1234".
    c.serie = inteiro(std::atof(c.chave.substr(22, 3).c_str()));
    c.numero = inteiro(std::atof(c.chave.substr(25, 9).c_str()));
    // The creation date stands in for a missing emission date; the test further down throws only
    // when both are absent.
    c.emissao = cp.data("DATA_EMISSAO") > 0 ? cp.data("DATA_EMISSAO") : cp.data("CRIACAO_DATA");
    c.tpAmb = tpAmb;
    c.indFinal = "1";
    c.indPres = "1";
    // Model 65 prints as the consumer receipt (4) and a coupon issued as model 55 as the portrait
    // page (1).
    c.tpImp = c.mod == "65" ? "4" : "1";
    c.formaEmissao = c.chave.substr(34, 1);
    if (c.emissao <= 0) throw std::runtime_error("o cupom não tem data de emissão");
    // The consumer, when named by a CPF.
    std::optional<Parte> consumidor;
    const std::string cpf = digitos(cp.texto("CPF"));
    // Eleven zeros are a filler, not a person, and are treated as no CPF.
    if (cpf.size() == 11 && cpf.find_first_not_of('0') != std::string::npos) {
        Parte p;
        p.cpf = cpf;
        consumidor = p;
    }
    Texto t;
    // The consumer is deliberately not passed as recipient. With only a CPF filled, the empty
    // state would differ from the emitter's and make the sale interstate (idDest 2), and the
    // header would add a name and a country. The two lines that apply are written just below
    // instead.
    escreveCabecalho(t, c, *emit, digitos(c.chave.substr(0, 2)), std::nullopt);
    if (consumidor) {
        t.campo("CPF_E03", consumidor->cpf);
        t.campo("indIEDest_E16a", "9");
    }
    TotaisNota tot;
    int n = 0;
    // The coupon's items under the names of the note's items.
    for (const Linha& l : consulta(s, "SELECT NVL(P.CODIGO_PRODUTO, TO_CHAR(I.SEQUENCIAL_PRODUTO)) CODIGO_PRODUTO, "
                                      "I.CODIGO_BARRA EAN, P.DESCRICAO, F.CODIGO_NCM NCM, I.CODIGO_NATUREZA_OPERACAO CFOP, "
                                      "P.CODIGO_UNIDADE_MEDIDA UNIDADE, I.QUANTIDADE, I.VALOR_UNITARIO, "
                                      "NVL(I.VALOR_BRUTO, I.VALOR_TOTAL) VALOR_TOTAL, I.ORIGEM ORIGEM_MERCADORIA, "
                                      "I.ICMS_CST CST_ICMS, I.ICMS_BASE_CALCULO BASE_ICMS, I.ICMS_ALIQUOTA ALIQUOTA_ICMS, "
                                      "I.ICMS_VALOR VALOR_ICMS, I.IPI_CST CST_IPI, I.IPI_BASE_CALCULO BASE_IPI, "
                                      "I.IPI_ALIQUOTA ALIQUOTA_IPI, I.IPI_VALOR VALOR_IPI, I.PIS_CST CST_PIS, "
                                      "I.PIS_BASE_CALCULO BASE_PIS, I.PIS_ALIQUOTA ALIQUOTA_PIS, I.PIS_VALOR VALOR_PIS, "
                                      "I.COFINS_CST CST_COFINS, I.COFINS_BASE_CALCULO BASE_COFINS, "
                                      "I.COFINS_ALIQUOTA ALIQUOTA_COFINS, I.COFINS_VALOR VALOR_COFINS "
                                      "FROM VELTA_PDV.CUPOM_ITEM I "
                                      "LEFT JOIN VELTA_PDV.PRODUTO P ON P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
                                      "LEFT JOIN VELTA_PDV.CLASSIFICACAO_FISCAL F "
                                      "ON F.ID_CLASSIFICACAO_FISCAL = P.ID_CLASSIFICACAO_FISCAL "
                                      "WHERE I.ID_CUPOM = :1 ORDER BY I.SEQUENCIAL_INS, I.ID_CUPOM_ITEM",
                                   {cp["ID_CUPOM"]})) {
        // The aliases of the query give the coupon's columns the names that itemDe reads. It does
        // not select INFORMACOES_ADICIONAIS or ENQUADRAMENTO_IPI, so these read as null: the note
        // of the item is left out and the IPI framing, if needed, becomes 999.
        escreveItem(t, n + 1, itemDe(l, n, emit->crt == "1", "5102"), tot);
        ++n;
    }
    if (n == 0) throw std::runtime_error("o cupom não tem itens (VELTA_PDV.CUPOM_ITEM)");
    escreveTotais(t, tot, 0, 0, 0, 0);
    t.campo("modFrete_X02", "9");
    // The sum of escreveTotais with its four adjustments at zero, so both give the same value.
    const long long vNF = tot.vProd + tot.vIPI;
    long long pago = 0;
    int pagamentos = 0;
    for (const Linha& r : consulta(s, "SELECT R.VALOR, F.CODIGO_FORMA_PGTO_SEFAZ FROM VELTA_PDV.CUPOM_RECEBIMENTO R "
                                      "LEFT JOIN VELTA_PDV.FORMA_PAGAMENTO F ON F.ID_FORMA_PAGAMENTO = R.ID_FORMA_PAGAMENTO "
                                      "WHERE R.ID_CUPOM = :1 ORDER BY R.ID_CUPOM_RECEBIMENTO",
                                   {cp["ID_CUPOM"]})) {
        const std::string forma = digitos(r.texto("CODIGO_FORMA_PGTO_SEFAZ"));
        t.linha("INCLUIRPARTE=YA");
        t.campo("tPag_YA02", forma.size() == 2 ? forma : "99");
        if (forma.size() != 2 || forma == "99") t.campo("xPag_YA02a", "OUTROS");
        t.campo("vPag_YA03", dinheiro(r.numero("VALOR")));
        pago += centavos(r.numero("VALOR"));
        ++pagamentos;
        // The change belongs to the sale, not to one payment, so it is written once, in the first
        // payment group; repeating it would multiply it.
        if (pagamentos == 1 && cp.numero("VALOR_TROCO") > 0) t.campo("vTroco_YA09", dinheiro(cp.numero("VALOR_TROCO")));
        t.linha("SALVARPARTE=YA");
    }
    // A coupon without receipts is taken as paid in cash (01) for its full value, because the
    // payment group has to be there.
    if (pagamentos == 0) {
        t.linha("INCLUIRPARTE=YA");
        t.campo("tPag_YA02", "01");
        t.campo("vPag_YA03", deCentavos(vNF));
        t.linha("SALVARPARTE=YA");
    }
    (void)pago;
    t.campo("infCpl_Z03", limpa(cp.texto("OBSERVACOES"), 5000));
    t.linha("SALVAR");
    return t.texto();
}

// ---- CT-e ------------------------------------------------------------------------------------

struct Cidade {
    std::string cMun, xMun, uf;
};

// Returns nullopt for a null id, an unknown city and a city without its IBGE code alike, so
// callers need only one fallback for the three.
std::optional<Cidade> cidade(db::sqlite::Session& s, const Variant& id) {
    if (id.isNull()) return std::nullopt;
    const auto c = umaLinha(s, "SELECT * FROM VELTA_FIN.CIDADE WHERE ID_CIDADE = :1", {id});
    if (!c || c->nulo("CODIGO_IBGE")) return std::nullopt;
    return Cidade{inteiro(*c, "CODIGO_IBGE"), limpa(c->texto("DESCRICAO"), 60), c->texto("UF")};
}

// CT-e field names end in a number that changes with the party, so the caller passes the numbers:
// 112 for `cnpj` gives "CNPJ_112" for the sender and 199 gives "CNPJ_199" for the addressee. All
// are plain ints in a fixed order, so the compiler will not notice two of them swapped.
void parteCTe(Texto& t, const Parte& p, int cnpj, int cpf, int ie, int nome, int foneId, int lgr, int nro, int bairro,
              int cMun, int xMun, int cepId, int uf) {
    auto n = [](const char* campo, int id) { return std::string(campo) + "_" + std::to_string(id); };
    t.campo(n("CNPJ", cnpj), p.cnpj);
    t.campo(n("CPF", cpf), p.cpf);
    if (p.ie.size() >= 2) t.campo(n("IE", ie), p.ie);
    t.campo(n("xNome", nome), p.nome);
    t.campo(n("fone", foneId), p.fone);
    t.campo(n("xLgr", lgr), p.lgr);
    t.campo(n("nro", nro), p.nro);
    t.campo(n("xBairro", bairro), p.bairro);
    t.campo(n("cMun", cMun), p.cMun);
    t.campo(n("xMun", xMun), p.xMun);
    t.campo(n("CEP", cepId), p.cep);
    t.campo(n("UF", uf), p.uf);
}

std::string tx2CTe(db::sqlite::Session& s, const Linha& ct) {
    // The CNPJ recorded on the CT-e goes first, the company code being the fallback, so the
    // emitter is the branch the row names when it is registered.
    const auto emit = empresaDe(s, ct["CODIGO_EMPRESA"], digitos(ct.texto("EMITENTE_CNPJ")));
    if (!emit) throw std::runtime_error("a empresa " + ct.texto("CODIGO_EMPRESA") + " não existe");
    auto rem = entidade(s, ct["ID_REMETENTE"]);
    auto dest = entidade(s, ct["ID_DESTINATARIO"]);
    if (!rem || (rem->cnpj.empty() && rem->cpf.empty())) throw std::runtime_error("o CT-e não tem remetente");
    if (!dest || (dest->cnpj.empty() && dest->cpf.empty())) throw std::runtime_error("o CT-e não tem destinatário");
    // Comes after the tests above, which ensure both parties exist, and before the route below,
    // which may borrow their cities. Every party then has a city, so the start and end of the
    // route are filled too.
    completaEndereco(*rem, *emit);
    completaEndereco(*dest, *emit);
    const std::string chave = ct.texto("CHAVE_ACESSO");
    const core::DateTime emissao = ct.data("DATA_EMISSAO") > 0 ? ct.data("DATA_EMISSAO") : ct.data("DATA_CRIACAO");
    if (emissao <= 0) throw std::runtime_error("o CT-e não tem data de emissão");
    // The route: the row's cities, else the sender's and the addressee's.
    const Cidade envio = cidade(s, ct["ID_CIDADE_ENVIO"]).value_or(Cidade{emit->cMun, emit->xMun, emit->uf});
    const Cidade inicio = cidade(s, ct["ID_CIDADE_INICIO"]).value_or(Cidade{rem->cMun, rem->xMun, rem->uf});
    const Cidade fim = cidade(s, ct["ID_CIDADE_FIM"]).value_or(Cidade{dest->cMun, dest->xMun, dest->uf});
    const std::string cfop = inteiro(ct, "CFOP");
    const long long servico = centavos(ct.numero("VALOR_TOTAL_SERVICO"));
    // A null amount to receive means the full price of the service; a stored zero is kept as zero.
    const long long receber = ct.nulo("VALOR_RECEBER") ? servico : centavos(ct.numero("VALOR_RECEBER"));
    // The environment comes from the row itself, while for notes and coupons it comes from the
    // company's parameters. Without one it is homologation (2).
    const std::string tpAmb = ct.nulo("AMBIENTE") ? "2" : inteiro(ct, "AMBIENTE");

    Texto t;
    t.linha("incluirCTe");
    t.campo("versao_2", "4.00");
    t.campo("id_3", "CTe" + chave);
    t.campo("cUF_5", chave.substr(0, 2));
    t.campo("cCT_6", chave.substr(35, 8));
    // Without a code of four digits the route decides: start and end in the same state give 5353,
    // different states 6353.
    t.campo("CFOP_7", cfop.size() == 4 ? cfop : inicio.uf == fim.uf ? "5353" : "6353");
    t.campo("natOp_8", limpa(ct.texto("NATUREZA_OPERACAO").empty() ? "PRESTACAO DE SERVICO DE TRANSPORTE"
                                                                    : ct.texto("NATUREZA_OPERACAO"),
                             60));
    t.campo("mod_10", "57");
    t.campo("serie_11", inteiro(std::atof(ct.texto("SERIE").c_str())));
    t.campo("nCT_12", inteiro(ct, "NUMERO_DOCUMENTO"));
    t.campo("dhEmi_13", iso(emissao, emit->uf));
    t.campo("tpImp_14", "1");
    t.campo("tpEmis_15", chave.substr(34, 1));
    t.campo("cDV_16", chave.substr(43, 1));
    t.campo("tpAmb_17", tpAmb);
    t.campo("tpCTE_18", ct.nulo("TIPO_CTE") ? "0" : inteiro(ct, "TIPO_CTE"));
    t.campo("procEmi_19", "0");
    t.campo("verProc_20", "4.00");
    t.campo("cMunEnv_672", envio.cMun);
    t.campo("xMunEnv_673", envio.xMun);
    t.campo("UFEnv_674", envio.uf);
    t.campo("modal_25", "01");
    t.campo("tpServ_26", ct.nulo("TIPO_SERVICO") ? "0" : inteiro(ct, "TIPO_SERVICO"));
    t.campo("cMunIni_27", inicio.cMun);
    t.campo("xMunIni_28", inicio.xMun);
    t.campo("UFini_29", inicio.uf);
    t.campo("cMunFim_30", fim.cMun);
    t.campo("xMunFim_31", fim.xMun);
    t.campo("UFFim_32", fim.uf);
    t.campo("retira_33", ct.nulo("RETIRA") ? "1" : inteiro(ct, "RETIRA"));
    t.campo("indIEToma_1406", rem->ie.size() >= 2 ? "1" : "9");
    // The sender pays (toma 0) unless the row names another of the four parties.
    const std::string toma = ct.nulo("TOMADOR_PAPEL") ? "0" : inteiro(ct, "TOMADOR_PAPEL");
    // Only the sender (0) and the addressee (3) pass, the two parties this text describes; any
    // other value becomes 0.
    t.campo("toma_36", toma == "0" || toma == "3" ? toma : "0");
    // Character 34 is the emission form. Outside the normal one the text must say when contingency
    // began and why; without a recorded date it uses the emission.
    if (chave.substr(34, 1) != "1") {
        t.campo("dhCont_602", iso(ct.data("DATA_CONTINGENCIA") > 0 ? ct.data("DATA_CONTINGENCIA") : emissao, emit->uf));
        const std::string just = limpa(ct.texto("JUSTIFICATIVA_CONTINGENCIA"), 256);
        t.campo("xJust_603", just.size() >= 15 ? just : "Servico de autorizacao da SEFAZ indisponivel");
    }
    t.campo("xObs_87", limpa(ct.texto("OBSERVACOES_GERAIS"), 2000));
    t.campo("cnpj_95", emit->cnpj);
    t.campo("IE_96", emit->ie.size() >= 2 ? emit->ie : "ISENTO");
    t.campo("xNome_97", emit->nome);
    t.campo("xFant_98", emit->fantasia);
    t.campo("xLgr_100", emit->lgr);
    t.campo("nro_101", emit->nro);
    t.campo("xBairro_103", emit->bairro);
    t.campo("cMun_104", emit->cMun);
    t.campo("xMun_105", emit->xMun);
    t.campo("CEP_106", emit->cep);
    t.campo("UF_107", emit->uf);
    t.campo("fone_110", emit->fone);
    t.campo("CRT_1573", emit->crt);
    parteCTe(t, *rem, 112, 113, 114, 115, 117, 119, 120, 122, 123, 124, 125, 126);
    parteCTe(t, *dest, 199, 200, 201, 202, 203, 206, 207, 209, 210, 211, 212, 213);
    t.campo("vTPrest_228", deCentavos(servico));
    t.campo("vRec_229", deCentavos(receber));
    // ICMS: the row's situation with its base, rate and value; without one, not taxed (45, CST 41).
    const std::string cst = digitos(ct.texto("CST_ICMS"));
    // Each situation has its own field numbers, even for the same idea: the base is vBC_610 for
    // CST 00, vBC_615 for 20 and vBC_626 for 90. They cannot be merged into one block.
    if (cst == "00") {
        t.campo("cst_609", "00");
        t.campo("vBC_610", dinheiro(ct.numero("BASE_ICMS")));
        t.campo("pICMS_611", fixo(ct.numero("ALIQUOTA_ICMS"), 2));
        t.campo("vICMS_612", dinheiro(ct.numero("VALOR_ICMS")));
    } else if (cst == "20") {
        t.campo("cst_613", "20");
        t.campo("pRedBC_614", fixo(ct.numero("REDUCAO_BASE_ICMS"), 2));
        t.campo("vBC_615", dinheiro(ct.numero("BASE_ICMS")));
        t.campo("pICMS_616", fixo(ct.numero("ALIQUOTA_ICMS"), 2));
        t.campo("vICMS_617", dinheiro(ct.numero("VALOR_ICMS")));
    } else if (cst == "90") {
        t.campo("cst_624", "90");
        t.campo("vBC_626", dinheiro(ct.numero("BASE_ICMS")));
        t.campo("pICMS_627", fixo(ct.numero("ALIQUOTA_ICMS"), 2));
        t.campo("vICMS_628", dinheiro(ct.numero("VALOR_ICMS")));
    } else {
        // Keeps 40 and 51 and turns every other situation, an empty one included, into 41, so one
        // ICMS group is always written.
        t.campo("cst_618", cst == "40" || cst == "51" ? cst : "41");
    }
    t.campo("infAdFisco_267", limpa(ct.texto("INFORMACOES_FISCO"), 2000));
    t.campo("vCarga_671", dinheiro(ct.numero("VALOR_CARGA")));
    t.campo("proPred_271", limpa(ct.texto("PRODUTO_PREDOMINANTE").empty() ? "DIVERSOS" : ct.texto("PRODUTO_PREDOMINANTE"), 60));
    t.campo("versaoModal_636", "4.00");
    const std::string rntrc = digitos(ct.texto("RNTRC"));
    // The carrier registration is always written here, with eight zeros when the stored one does
    // not have eight digits.
    t.campo("rntrc_305", rntrc.size() == 8 ? rntrc : "00000000");
    // In the CT-e text the main group closes here, and the documents, components and quantities
    // follow as groups of their own; in the NF-e text the items lie inside it.
    t.linha("salvarCTe");
    // The documents it carries: NF-e by key, others as "outros".
    int documentos = 0;
    for (const Linha& d : consulta(s, "SELECT * FROM VELTA_FIS.CTE_DOCUMENTO WHERE ID_CTE = :1 ORDER BY ID_CTE_DOCUMENTO",
                                   {ct["ID_CTE"]})) {
        const std::string k = digitos(d.texto("CHAVE_ACESSO"));
        // The length alone decides: 44 digits are written as a key, and anything else is described
        // with its number and value.
        if (k.size() == 44) {
            t.linha("incluirInfNFe").campo("chave_156", k).linha("salvarInfNFe");
        } else {
            t.linha("incluirInfOutros");
            t.campo("tpDoc_159", "99");
            t.campo("descOutros_160", limpa(d.texto("DESCRICAO").empty() ? "DOCUMENTO" : d.texto("DESCRICAO"), 100));
            t.campo("nDoc_161", inteiro(d, "NUMERO"));
            t.campo("vDocFisc_163", dinheiro(d.numero("VALOR_TOTAL")));
            t.linha("salvarInfOutros");
        }
        ++documentos;
    }
    // The layout wants at least one document, so a CT-e that lists none carries a declaration of
    // contents worth the whole cargo.
    if (documentos == 0)
        t.linha("incluirInfOutros")
            .campo("tpDoc_159", "99")
            .campo("descOutros_160", "DECLARACAO DE CONTEUDO")
            .campo("vDocFisc_163", dinheiro(ct.numero("VALOR_CARGA")))
            .linha("salvarInfOutros");
    int componentes = 0;
    for (const Linha& c : consulta(s, "SELECT C.VALOR, T.DESCRICAO FROM VELTA_FIS.CTE_SERVICO_COMPONENTE C "
                                      "LEFT JOIN VELTA_FIS.CTE_COMPONENTE_TRANSPORTE T "
                                      "ON T.ID_CTE_COMPONENTE_TRANSPORTE = C.ID_CTE_COMPONENTE_TRANSPORTE "
                                      "WHERE C.ID_CTE = :1 ORDER BY C.ID_CTE_SERVICO_COMPONENTE",
                                   {ct["ID_CTE"]})) {
        t.linha("incluirComp")
            .campo("xNome_231", limpa(c.texto("DESCRICAO").empty() ? "FRETE" : c.texto("DESCRICAO"), 15))
            .campo("vComp_232", dinheiro(c.numero("VALOR")))
            .linha("salvarComp");
        ++componentes;
    }
    // Without components, one line takes the full price, so the components still add up to
    // vTPrest_228.
    if (componentes == 0)
        t.linha("incluirComp").campo("xNome_231", "FRETE VALOR").campo("vComp_232", deCentavos(servico)).linha("salvarComp");
    t.linha("incluirinfQ").campo("cUnid_264", "01").campo("tpMed_265", "PESO BRUTO").campo("qCarga_266", "0.0000");
    t.linha("salvarinfQ");
    return t.texto();
}

// ---- MDF-e -----------------------------------------------------------------------------------

std::string tx2MDFe(db::sqlite::Session& s, const Linha& md) {
    // Reads and checks everything before the first line is written: emitter, date, traction
    // vehicle, drivers and documents. Each one missing throws with its own message, which compoe
    // puts in the warning.
    const auto emit = empresaDe(s, md["CODIGO_EMPRESA"], digitos(md.texto("EMITENTE_CNPJ")));
    if (!emit) throw std::runtime_error("a empresa " + md.texto("CODIGO_EMPRESA") + " não existe");
    const std::string chave = md.texto("CHAVE_ACESSO");
    const core::DateTime emissao = md.data("DATA_EMISSAO");
    if (emissao <= 0) throw std::runtime_error("o MDF-e não tem data de emissão");
    // The row with ORDEM 1 is the traction vehicle, and its plate is required below.
    const auto veiculo = umaLinha(s, "SELECT * FROM VELTA_FIS.MDFE_VEICULO WHERE ID_MDFE = :1 AND ORDEM = 1",
                                  {md["ID_MDFE"]});
    if (!veiculo || veiculo->texto("PLACA").empty()) throw std::runtime_error("o MDF-e não tem veículo de tração");
    const auto motoristas = consulta(s, "SELECT * FROM VELTA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = :1 ORDER BY "
                                        "ID_MDFE_MOTORISTA",
                                     {md["ID_MDFE"]});
    if (motoristas.empty()) throw std::runtime_error("o MDF-e não tem condutor");
    // The fallbacks form a chain: a missing final state takes the initial one, which in turn takes
    // the emitter's. With neither stored, the trip starts and ends in the emitter's state.
    const std::string ufIni = md.texto("UF_INICIO").size() == 2 ? md.texto("UF_INICIO") : emit->uf;
    const std::string ufFim = md.texto("UF_FIM").size() == 2 ? md.texto("UF_FIM") : ufIni;
    // Its documents: the CT-e and NF-e keys listed for it, else those of its trip's CT-e.
    std::vector<std::pair<std::string, std::string>> docs;   // (kind, key)
    for (const Linha& d : consulta(s, "SELECT * FROM VELTA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE = :1", {md["ID_MDFE"]})) {
        const std::string k = digitos(d.texto("CHAVE_ACESSO"));
        // Characters 20-21 of the key are the model: 57 is a CT-e and all others are taken as
        // NF-e. Entries whose key does not have 44 digits are skipped without a warning.
        if (k.size() == 44) docs.emplace_back(k.substr(20, 2) == "57" ? "CTe" : "NFe", k);
    }
    // The CT-e of the trip are read only when the manifest has no usable list of its own, so the
    // two sources are not mixed and no document is counted twice for that reason.
    if (docs.empty() && !md.nulo("ID_CTE_VIAGEM"))
        for (const Linha& d : consulta(s, "SELECT C.CHAVE_ACESSO FROM VELTA_FIS.CTE C JOIN VELTA_FIS.CTE_VIAGEM_PEDIDO P "
                                          "ON P.ID_CTE = C.ID_CTE WHERE P.ID_CTE_VIAGEM = :1 AND C.SITUACAO = 'A' "
                                          "AND C.CHAVE_ACESSO IS NOT NULL ORDER BY C.ID_CTE",
                                       {md["ID_CTE_VIAGEM"]}))
            docs.emplace_back("CTe", digitos(d.texto("CHAVE_ACESSO")));
    if (docs.empty()) throw std::runtime_error("o MDF-e não tem documentos");
    int qCTe = 0, qNFe = 0;
    // The conditional yields the counter itself, so one increment serves both kinds.
    for (const auto& [tipo, k] : docs) (tipo == "CTe" ? qCTe : qNFe)++;
    const std::string tpAmb = md.nulo("TIPO_AMBIENTE") ? "2" : inteiro(md, "TIPO_AMBIENTE");

    Texto t;
    t.linha("incluirenviMDFe");
    t.campo("versao_2", "3.00");
    t.campo("id_3", "MDFe" + chave);
    t.campo("cUF_5", chave.substr(0, 2));
    t.campo("tpAmb_6", tpAmb);
    t.campo("tpEmit_7", md.nulo("TIPO_EMITENTE") ? "1" : inteiro(md, "TIPO_EMITENTE"));
    t.campo("mod_8", "58");
    t.campo("serie_9", inteiro(std::atof(md.texto("SERIE").c_str())));
    t.campo("nMDF_10", inteiro(md, "NUMERO_DOCUMENTO"));
    t.campo("cMDF_11", chave.substr(35, 8));
    t.campo("cDV_12", chave.substr(43, 1));
    t.campo("modal_13", "1");
    t.campo("dhEmi_14", iso(emissao, emit->uf));
    t.campo("tpEmis_15", chave.substr(34, 1));
    t.campo("procEmi_16", "0");
    t.campo("verProc_17", "3.00");
    t.campo("UFIni_18", ufIni);
    t.campo("UFFim_19", ufFim);
    t.campo("CNPJ_26", emit->cnpj);
    t.campo("IE_27", emit->ie.size() >= 2 ? emit->ie : "ISENTO");
    t.campo("xNome_28", emit->nome);
    t.campo("xFant_29", emit->fantasia);
    t.campo("xLgr_31", emit->lgr);
    t.campo("nro_32", emit->nro);
    t.campo("xBairro_34", emit->bairro);
    t.campo("cMun_35", emit->cMun);
    t.campo("xMun_36", emit->xMun);
    t.campo("CEP_37", emit->cep);
    t.campo("UF_38", emit->uf);
    t.campo("fone_39", emit->fone);
    t.campo("versaoModal_42", "3.00");
    // A count of zero is left out, so a manifest with CT-e alone shows no NF-e count.
    if (qCTe) t.campo("qCTe_69", std::to_string(qCTe));
    if (qNFe) t.campo("qNFe_71", std::to_string(qNFe));
    t.campo("vCarga_73", dinheiro(md.numero("TOTAL_VALOR_MERCADORIA_TRANSP")));
    t.campo("cUnid_74", md.texto("CODIGO_UNIDADE_PESO") == "02" ? "02" : "01");
    t.campo("qCarga_75", fixo(md.numero("PESO_BRUTO"), 4));
    t.campo("infAdFisco_79", limpa(md.texto("INFORMACAO_FISCO"), 2000));
    t.campo("infCpl_80", limpa(md.texto("INFORMACAO_COMPLEMENTAR"), 5000));
    t.linha("salvarenviMDFe");
    // Loading: the row's cities, else the emitter's.
    int carregamentos = 0;
    // Cities that cannot be resolved are passed over. `carregamentos` counts those actually
    // written, so a list made only of unknown cities also ends in the emitter's city below.
    for (const Linha& c : consulta(s, "SELECT ID_CIDADE FROM VELTA_FIS.MDFE_LOCAL_CARREGAMENTO WHERE ID_MDFE = :1 "
                                      "ORDER BY ID_MDFE_LOCAL_CARREGAMENTO",
                                   {md["ID_MDFE"]}))
        if (const auto cid = cidade(s, c["ID_CIDADE"])) {
            t.linha("incluirinfMunCarrega").campo("cMunCarrega_21", cid->cMun).campo("xMunCarrega_22", cid->xMun);
            t.linha("salvarinfMunCarrega");
            ++carregamentos;
        }
    if (carregamentos == 0)
        t.linha("incluirinfMunCarrega")
            .campo("cMunCarrega_21", emit->cMun)
            .campo("xMunCarrega_22", emit->xMun)
            .linha("salvarinfMunCarrega");
    for (const Linha& p : consulta(s, "SELECT UF FROM VELTA_FIS.MDFE_UF_PERCURSO WHERE ID_MDFE = :1 ORDER BY "
                                      "ID_MDFE_UF_PERCURSO",
                                   {md["ID_MDFE"]}))
        t.linha("incluirinfPercurso").campo("UFPer_24", p.texto("UF")).linha("salvarinfPercurso");
    // One unloading municipality (the emitter's when the row names none) with every document.
    t.linha("incluirinfMunDescarga").campo("cMunDescarga_46", emit->cMun).campo("xMunDescarga_47", emit->xMun);
    // The kind is part of the marker: "CTe" gives "incluirinfCTe". The strings stored in `docs`
    // must therefore keep exactly this spelling. These groups stay inside the unloading
    // municipality, which closes after the loop.
    for (const auto& [tipo, k] : docs)
        t.linha("incluirinf" + tipo).campo(tipo == "CTe" ? "chCTe_49" : "chNFe_58", k).linha("salvarinf" + tipo);
    t.linha("salvarinfMunDescarga");
    for (const Linha& l : consulta(s, "SELECT NUMERO_LACRE FROM VELTA_FIS.MDFE_LACRE WHERE ID_MDFE = :1", {md["ID_MDFE"]}))
        t.linha("incluirlacres").campo("nLacre_77", limpa(l.texto("NUMERO_LACRE"), 60)).linha("salvarlacres");
    t.linha("incluirRodo");
    const std::string rntrc = digitos(md.texto("RNTRC"));
    // Here a registration without eight digits is simply omitted, unlike in the CT-e, which writes
    // zeros.
    if (rntrc.size() == 8) t.campo("RNTRC_rodo_2", rntrc);
    t.campo("cInt_rodo_5", limpa(veiculo->texto("CODIGO_INTERNO"), 10));
    t.campo("placa_rodo_6", limpa(veiculo->texto("PLACA"), 7));
    // An empty weight is written as "0" because numero gives 0 for null, while the unknown
    // capacity on the next line is passed as empty and left out.
    t.campo("tara_rodo_7", inteiro(veiculo->numero("TARA")));
    t.campo("capKG_rodo_8", veiculo->nulo("CAPACIDADE_KG") ? "" : inteiro(*veiculo, "CAPACIDADE_KG"));
    // Body and wheel types must have two digits; otherwise 03 and 02 are used.
    t.campo("tpRod_rodo_34", digitos(veiculo->texto("TIPO_RODADO")).size() == 2 ? digitos(veiculo->texto("TIPO_RODADO")) : "03");
    t.campo("tpCar_rodo_35",
            digitos(veiculo->texto("TIPO_CARROCERIA")).size() == 2 ? digitos(veiculo->texto("TIPO_CARROCERIA")) : "02");
    t.campo("UF_rodo_36", veiculo->texto("UF").size() == 2 ? veiculo->texto("UF") : emit->uf);
    t.linha("salvarRodo");
    for (const Linha& m : motoristas)
        t.linha("incluircondutor")
            .campo("xNome_rodo_13", limpa(m.texto("NOME"), 60))
            .campo("CPF_rodo_14", digitos(m.texto("CPF")))
            .linha("salvarcondutor");
    return t.texto();
}

// ---- Reading the database --------------------------------------------------------------------

bool chaveValida(const std::string& k) { return k.size() == 44 && digitos(k) == k; }

// Only an explicit 1 gives production; null and any other value give homologation. MAX returns one
// row even when the company has no parameters, and if several rows disagree between 1 and 2 the
// result is homologation.
std::string ambienteNFe(db::sqlite::Session& s, const Variant& empresa) {
    const Variant v = s.selectValue("SELECT MAX(IDENTIFICACAO_AMBIENTE_NFE) FROM VELTA_NFE.PARAMETROS "
                                    "WHERE CODIGO_EMPRESA = :1",
                                    {empresa});
    return v.isNull() || inteiro(v.toDouble()) != "1" ? "2" : "1";
}

// The row's TX2 text, when it holds a document.
std::string textoGuardado(const Linha& l, const std::string& coluna) {
    // TX2 is made of "name=value" lines, so a text without "=" is not a document, and compoe goes
    // on to build one.
    const std::string t = l.texto(coluna);
    return t.find('=') == std::string::npos ? "" : t;
}

// The stored text wins and `f` is then not called. Callers must set `d.descricao` first, since it
// opens the warning. When `f` throws, the text stays empty but the caller still lists the
// document. Any std::exception is caught, including the std::out_of_range of a substr.
template <typename F>
void compoe(DocumentoBanco& d, const Linha& l, const std::string& coluna, std::vector<std::string>& avisos, F&& f) {
    d.tx2 = textoGuardado(l, coluna);
    d.tx2DaLinha = !d.tx2.empty();
    if (d.tx2DaLinha) return;
    try {
        d.tx2 = f();
    } catch (const std::exception& e) {
        avisos.push_back(d.descricao + ": " + e.what());
    }
}

// Reads the notes the company issued itself; a null EMITENTE counts as its own. Situation R enters
// only with emission form 4, which is EPEC. The company is joined with LEFT JOIN so that a note
// whose company is missing still appears and can produce its warning.
void notas(db::sqlite::Session& s, std::vector<DocumentoBanco>& lista, std::vector<std::string>& avisos) {
    for (const Linha& nf : consulta(s, "SELECT NF.*, E.CGC FROM VELTA_NFE.NOTA_FISCAL NF "
                                       "LEFT JOIN VELTA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = NF.CODIGO_EMPRESA "
                                       "WHERE NVL(NF.EMITENTE, 1) = 1 "
                                       "AND (NF.SITUACAO IN ('A', 'C', 'G', 'P') OR (NF.SITUACAO = 'R' AND "
                                       "NF.FORMA_EMISSAO = 4)) ORDER BY NF.ID_NOTA_FISCAL")) {
        DocumentoBanco d;
        const bool nfse = nf.texto("ESPECIE") == "NFSE";
        d.situacao = nf.texto("SITUACAO");
        d.numero = inteiro(nf, "NUMERO_DOCUMENTO");
        d.serie = nf.texto("SERIE");
        d.cnpj = digitos(nf.texto("CGC"));
        d.formaEmissao = static_cast<int>(nf.numero("FORMA_EMISSAO", 1));
        d.protocolo = nf.texto("NUMERO_PROTOCOLO");
        d.emissao = nf.data("DATA_EMISSAO");
        // Without an authorisation date the emission stands in; if that is missing too, the result
        // is 0.
        d.autorizacao = nf.data("DATA_AUTORIZACAO") > 0 ? nf.data("DATA_AUTORIZACAO") : d.emissao;
        d.protocoloCancelamento = nf.texto("NUMERO_PROTOCOLO_CANCELAMENTO");
        d.cancelamento = nf.data("DATA_CANCELAMENTO");
        d.justificativaCancelamento = nf.texto("JUSTIFICATIVA_CANCELAMENTO");
        if (const auto e = entidade(s, nf["ID_ENTIDADE_DEST"])) d.email = e->email;
        // A service note has no access key of 44 digits and is identified by its row id instead,
        // so it leaves the loop before the key test. Its text is only ever the stored one: nothing
        // is built and no warning is given.
        if (nfse) {
            d.tipo = "nfse";
            d.idintegracao = inteiro(nf, "ID_NOTA_FISCAL");
            d.descricao = "NFS-e " + d.numero + "/" + d.serie + " (nota " + d.idintegracao + ")";
            d.tx2 = textoGuardado(nf, "ARQUIVO_TX2");
            d.tx2DaLinha = !d.tx2.empty();
            lista.push_back(std::move(d));
            continue;
        }
        d.chave = digitos(nf.texto("CHAVE_ACESSO"));
        // A note without a full key is dropped with no warning. Past this point substr on
        // `d.chave` is within range.
        if (!chaveValida(d.chave)) continue;
        d.tipo = d.chave.substr(20, 2) == "65" ? "nfce" : "nfe";
        d.descricao = std::string(d.tipo == "nfce" ? "NFC-e " : "NF-e ") + d.numero + "/" + d.serie + " (nota " +
                      inteiro(nf, "ID_NOTA_FISCAL") + ", chave " + d.chave + ")";
        // Read in order of sequence, so the last element of `cartas` is the latest correction.
        for (const Linha& c : consulta(s, "SELECT * FROM VELTA_NFE.NOTA_FISCAL_CCE WHERE ID_NOTA_FISCAL = :1 "
                                          "ORDER BY SEQUENCIAL_EVENTO",
                                       {nf["ID_NOTA_FISCAL"]}))
            d.cartas.push_back({static_cast<int>(c.numero("SEQUENCIAL_EVENTO")), c.texto("TEXTO_CORRECAO"),
                                c.data("DATA_REGISTRO_EVENTO"), c.texto("NUMERO_PROTOCOLO")});
        const std::string tpAmb = ambienteNFe(s, nf["CODIGO_EMPRESA"]);
        // The lambda captures by reference, which is fine because compoe calls it before
        // returning; `d` is moved into the list only afterwards.
        compoe(d, nf, "ARQUIVO_TX2", avisos, [&] { return tx2Nota(s, nf, tpAmb); });
        lista.push_back(std::move(d));
    }
}

void cupons(db::sqlite::Session& s, std::vector<DocumentoBanco>& lista, std::vector<std::string>& avisos) {
    for (const Linha& cp : consulta(s, "SELECT C.*, E.CGC FROM VELTA_PDV.CUPOM C "
                                       "LEFT JOIN VELTA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
                                       "WHERE C.SITUACAO IN ('A', 'C', 'G', 'P') ORDER BY C.ID_CUPOM")) {
        DocumentoBanco d;
        d.chave = digitos(cp.texto("CHAVE_ACESSO"));
        if (!chaveValida(d.chave)) continue;
        // Here 55 is the exception and everything else is an NFC-e, the reverse of the test for
        // notes, since a coupon is normally a consumer document.
        d.tipo = d.chave.substr(20, 2) == "55" ? "nfe" : "nfce";
        d.situacao = cp.texto("SITUACAO");
        d.cnpj = digitos(cp.texto("CGC"));
        // Number, series and emission form come from the key, matching what tx2Cupom writes, so
        // the listing and the text name the same document.
        d.numero = inteiro(std::atof(d.chave.substr(25, 9).c_str()));
        d.serie = inteiro(std::atof(d.chave.substr(22, 3).c_str()));
        d.formaEmissao = std::atoi(d.chave.substr(34, 1).c_str());
        d.protocolo = cp.texto("NUMERO_PROTOCOLO");
        d.emissao = cp.data("DATA_EMISSAO") > 0 ? cp.data("DATA_EMISSAO") : cp.data("CRIACAO_DATA");
        d.autorizacao = cp.data("DATA_AUTORIZACAO") > 0 ? cp.data("DATA_AUTORIZACAO") : d.emissao;
        d.protocoloCancelamento = cp.texto("CANCELAMENTO_PROTOCOLO");
        d.cancelamento = cp.data("CANCELAMENTO_DATA");
        d.justificativaCancelamento = cp.texto("CANCELAMENTO_MOTIVO");
        d.email = cp.texto("EMAIL");
        d.descricao = "cupom " + inteiro(cp, "ID_CUPOM") + " (" + (d.tipo == "nfce" ? "NFC-e " : "NF-e ") + d.numero +
                      ", chave " + d.chave + ")";
        Variant ambiente = s.selectValue("SELECT MAX(IDENTIFICACAO_AMBIENTE_NFCE) FROM VELTA_PDV.PARAMETROS "
                                         "WHERE CODIGO_EMPRESA = :1",
                                         {cp["CODIGO_EMPRESA"]});
        // The same rule as ambienteNFe, but on the coupon module's own parameters, so a company
        // can have notes and coupons in different environments.
        const std::string tpAmb = ambiente.isNull() || inteiro(ambiente.toDouble()) != "1" ? "2" : "1";
        compoe(d, cp, "TXT2", avisos, [&] { return tx2Cupom(s, cp, tpAmb); });
        lista.push_back(std::move(d));
    }
}

// The CT-e ("cte", table VELTA_FIS.CTE) or MDF-e ("mdfe", VELTA_FIS.MDFE)
// the gateway holds: sent, and not only typed.
void transportes(db::sqlite::Session& s, const std::string& tipo, std::vector<DocumentoBanco>& lista,
                 std::vector<std::string>& avisos) {
    // One loop serves both tables, because nearly all the columns share their names; only the
    // table, its id, the accepted situations and the builder depend on the kind. `tipo` must be
    // "cte" or "mdfe", since anything else is read as an MDF-e. The SQL is joined only from the
    // literals here.
    const bool cte = tipo == "cte";
    const std::string id = cte ? "ID_CTE" : "ID_MDFE", sigla = cte ? "CT-e " : "MDF-e ";
    for (const Linha& l : consulta(s, "SELECT * FROM " + std::string(cte ? "VELTA_FIS.CTE" : "VELTA_FIS.MDFE") +
                                          " WHERE SITUACAO IN " + (cte ? "('A', 'C', 'G', 'P')" : "('A', 'C', 'E', 'P')") +
                                          " AND CHAVE_ACESSO IS NOT NULL ORDER BY " + id)) {
        DocumentoBanco d;
        d.chave = digitos(l.texto("CHAVE_ACESSO"));
        if (!chaveValida(d.chave)) continue;
        d.tipo = tipo;
        d.situacao = l.texto("SITUACAO");
        d.cnpj = digitos(l.texto("EMITENTE_CNPJ"));
        d.numero = inteiro(l, "NUMERO_DOCUMENTO");
        d.serie = l.texto("SERIE");
        d.formaEmissao = static_cast<int>(l.numero("FORMA_EMISSAO", 1));
        d.protocolo = l.texto("NUMERO_PROTOCOLO");
        d.emissao = l.data("DATA_EMISSAO");
        d.autorizacao = l.data("DATA_AUTORIZACAO") > 0 ? l.data("DATA_AUTORIZACAO") : d.emissao;
        d.protocoloCancelamento = l.texto("NUMERO_PROTOCOLO_CANCELAMENTO");
        d.cancelamento = l.data("DATA_CANCELAMENTO");
        d.justificativaCancelamento = l.texto("JUSTIFICATIVA_CANCELAMENTO");
        // Linha reads a column the table lacks as null, so for a row without closing data these
        // two fields are simply empty and 0.
        d.protocoloEncerramento = l.texto("NUMERO_PROTOCOLO_ENCERRAMENTO");
        d.encerramento = l.data("DATA_ENCERRAMENTO");
        d.descricao = sigla + d.numero + "/" + d.serie + " (" + sigla + inteiro(l, id) + ", chave " + d.chave + ")";
        compoe(d, l, "ARQUIVO_TX2", avisos, [&] { return cte ? tx2CTe(s, l) : tx2MDFe(s, l); });
        lista.push_back(std::move(d));
    }
}

} // namespace

// The order is fixed: notes, coupons, CT-e, MDF-e, each by its id. Entries are not compared, so a
// key present both as note and as coupon appears twice. Warnings are appended to whatever `avisos`
// already holds. Only the builders run under compoe's catch: an exception from a reader's own
// query reaches the caller.
std::vector<DocumentoBanco> documentosDoBanco(db::sqlite::Session& s, std::vector<std::string>& avisos) {
    std::vector<DocumentoBanco> lista;
    notas(s, lista, avisos);
    cupons(s, lista, avisos);
    transportes(s, "cte", lista, avisos);
    transportes(s, "mdfe", lista, avisos);
    return lista;
}

} // namespace ClienteEDoc::testing
