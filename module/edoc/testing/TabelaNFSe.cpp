/*
 * Turns the rows of "TspdNFSe" into documents and back, by way of value lists that follow the
 * order of kColunas. le() keeps a snapshot of the values by handle in lidos_; grava() compares
 * against it to choose between skipping, updating, inserting and deleting, then replaces it. A
 * handle missing from the snapshot is inserted, so rows already in the table must be read before
 * they are saved. acrescenta() inserts directly and leaves the snapshot alone, so its row is
 * tracked from the next le() on. Each of these opens its own session through abre(), which makes
 * the table if needed.
 */
#include "edoc/testing/TabelaNFSe.h"

#include <cstdlib>
#include <set>
#include <utility>

#include "core/datetime.h"
#include "core/format.h"
#include "core/variant.h"
#include "db/sqlite/session.h"

namespace ClienteEDoc::testing {

namespace {

using core::Variant;

// The columns the gateway writes, in this order; "nnota" and
// "codverificacao" are the key dialog's and stay as it wrote them.
constexpr const char* kColunas[] = {"cnpj",   "idintegracao", "nrps",          "serie",     "situacao",
                                    "cstat",  "motivo",       "nprotocolo",    "dtautorizacao",
                                    "dtcancelamento", "nprotcanc", "justificativa", "email", "lote", "tx2"};
// Positions in kColunas, to be changed along with it; the values there are bound as dates instead
// of text.
constexpr std::size_t kDatas[] = {8, 9};   // dtautorizacao, dtcancelamento

bool ehData(std::size_t i) { return i == kDatas[0] || i == kDatas[1]; }

// "dd/mm/yyyy hh:mm:ss" (the gateway's dates) into a date; Null when it is not one.
Variant data(const std::string& texto) {
    // Parts are taken by position and the separators are not checked: "05/03/2024 14:07:09" gives
    // day 5, month 3, year 2024.
    if (texto.size() < 10) return {};
    const int d = std::atoi(texto.substr(0, 2).c_str()), m = std::atoi(texto.substr(3, 2).c_str()),
              a = std::atoi(texto.substr(6, 4).c_str());
    if (!core::isValidDate(a, m, d)) return {};
    int h = 0, mi = 0, s = 0;
    // A text shorter than the full 19 characters keeps its date and gets midnight as its time.
    if (texto.size() >= 19) {
        h = std::atoi(texto.substr(11, 2).c_str());
        mi = std::atoi(texto.substr(14, 2).c_str());
        s = std::atoi(texto.substr(17, 2).c_str());
    }
    // The remainders keep the time in range: hour 24 becomes 0 of the same day.
    return Variant::dateTime(core::encodeDateTime(a, m, d, h % 24, mi % 60, s % 60));
}

// The reverse of data() and binds(): Null becomes an empty text and a date returns to the
// gateway's format, so that a row read and saved unchanged compares equal.
std::string texto(const Variant& v, bool comoData) {
    if (v.isNull()) return {};
    if (comoData) return core::formatDateTime("dd/mm/yyyy hh:nn:ss", v.toDateTime());
    return v.toString();
}

// The order must match kColunas and the list in poe(), since values are paired with columns by
// position alone.
std::vector<std::string> valores(const DocumentoFalso& d) {
    return {d.cnpj,       d.idintegracao, d.numero,    d.serie,         d.situacao,
            d.cstat,      d.motivo,       d.protocolo, d.dtAutorizacao, d.dtCancelamento,
            d.nprotcanc,  d.justificativa, d.email,    d.lote,          d.tx2};
}

void poe(DocumentoFalso& d, std::size_t i, std::string v) {
    std::string* campos[] = {&d.cnpj,      &d.idintegracao, &d.numero,    &d.serie,         &d.situacao,
                             &d.cstat,     &d.motivo,       &d.protocolo, &d.dtAutorizacao, &d.dtCancelamento,
                             &d.nprotcanc, &d.justificativa, &d.email,    &d.lote,          &d.tx2};
    *campos[i] = std::move(v);
}

db::sqlite::Session abre(const std::string& arquivo) {
    db::sqlite::Session s(arquivo);
    // The count is a probe: when it throws, the table is taken to be absent and is created.
    try {
        (void)s.selectValue("SELECT COUNT(*) FROM \"TspdNFSe\"");
    } catch (const std::exception&) {
        s.execute("CREATE TABLE \"TspdNFSe\" (\"handle\" NUMBER(10) NOT NULL, \"cnpj\" VARCHAR2(14), "
                  "\"idintegracao\" VARCHAR2(30), \"nrps\" VARCHAR2(20), \"serie\" VARCHAR2(10), "
                  "\"situacao\" VARCHAR2(20), \"cstat\" VARCHAR2(10), \"motivo\" VARCHAR2(500), "
                  "\"nprotocolo\" VARCHAR2(100), \"dtautorizacao\" DATE, \"nnota\" VARCHAR2(20), "
                  "\"codverificacao\" VARCHAR2(20), \"dtcancelamento\" DATE, \"nprotcanc\" VARCHAR2(100), "
                  "\"justificativa\" VARCHAR2(500), \"email\" VARCHAR2(500), \"lote\" VARCHAR2(20), \"tx2\" CLOB, "
                  "CONSTRAINT \"PK_TspdNFSe\" PRIMARY KEY (\"handle\"))");
    }
    return s;
}

std::string listaColunas() {
    std::string r;
    for (const char* c : kColunas) r += std::string(r.empty() ? "" : ", ") + "\"" + c + "\"";
    return r;
}

std::vector<Variant> binds(const std::vector<std::string>& v) {
    std::vector<Variant> r;
    // An empty text is stored as Null, as is a date that data() cannot read.
    for (std::size_t i = 0; i < v.size(); ++i) r.push_back(ehData(i) ? data(v[i]) : v[i].empty() ? Variant() : Variant(v[i]));
    return r;
}

} // namespace

TabelaNFSe::TabelaNFSe(std::string arquivo) : arquivo_(std::move(arquivo)) { (void)abre(arquivo_); }

std::vector<DocumentoFalso> TabelaNFSe::le() {
    db::sqlite::Session s = abre(arquivo_);
    const auto r = s.query("SELECT \"handle\", " + listaColunas() + " FROM \"TspdNFSe\" ORDER BY \"handle\"");
    std::vector<DocumentoFalso> lista;
    lidos_.clear();
    for (const auto& linha : r.rows) {
        DocumentoFalso d;
        d.tipo = "nfse";
        d.handle = texto(linha[0], false);
        for (std::size_t i = 0; i < std::size(kColunas); ++i) poe(d, i, texto(linha[i + 1], ehData(i)));
        // The table has no column for chave, so the integration id stands in for it.
        if (d.chave.empty()) d.chave = d.idintegracao;
        lidos_[d.handle] = valores(d);
        lista.push_back(std::move(d));
    }
    return lista;
}

void TabelaNFSe::grava(const std::vector<DocumentoFalso>& documentos) {
    db::sqlite::Session s = abre(arquivo_);
    std::string sets;
    // Placeholders carry the column names, as in "cnpj" = :cnpj, and come in the order in which
    // binds() lists the values.
    for (const char* c : kColunas) sets += std::string(sets.empty() ? "" : ", ") + "\"" + c + "\" = :" + c;
    std::string params;
    for (const char* c : kColunas) params += std::string(", :") + c;
    s.begin();
    try {
        std::set<std::string> mantidos;
        for (const DocumentoFalso& d : documentos) {
            mantidos.insert(d.handle);
            const std::vector<std::string> v = valores(d);
            const auto lido = lidos_.find(d.handle);
            // Skipping an unchanged row also spares what another program has written to it since
            // the reading.
            if (lido != lidos_.end() && lido->second == v) continue;
            std::vector<Variant> b = binds(v);
            // The handle goes last here because :handle closes the UPDATE; the INSERT below names
            // it first, so it is moved to the front.
            b.push_back(Variant(std::atoll(d.handle.c_str())));
            // An update that touches no row means the row has gone since the reading; it is then
            // inserted again.
            if (lido != lidos_.end() &&
                s.execute("UPDATE \"TspdNFSe\" SET " + sets + " WHERE \"handle\" = :handle", b) > 0)
                continue;
            b.pop_back();
            b.insert(b.begin(), Variant(std::atoll(d.handle.c_str())));
            s.execute("INSERT INTO \"TspdNFSe\" (\"handle\", " + listaColunas() + ") VALUES (:handle" + params + ")", b);
        }
        // Deletion looks at handles from the snapshot, so a row that another program added in the
        // meantime survives.
        for (const auto& [handle, valoresLidos] : lidos_)
            if (!mantidos.count(handle))
                s.execute("DELETE FROM \"TspdNFSe\" WHERE \"handle\" = :1", {Variant(std::atoll(handle.c_str()))});
        s.commit();
    } catch (...) {
        s.rollback();
        throw;
    }
    // Replaced after the commit: if the transaction fails, the snapshot still describes the rows
    // as they were last read or saved.
    lidos_.clear();
    for (const DocumentoFalso& d : documentos) lidos_[d.handle] = valores(d);
}

bool TabelaNFSe::acrescenta(DocumentoFalso d) {
    db::sqlite::Session s = abre(arquivo_);
    // Null never equals Null in SQL, so NVL turns both sides into a blank and two rows without a
    // provider can match.
    if (s.selectValue("SELECT COUNT(*) FROM \"TspdNFSe\" WHERE \"idintegracao\" = :1 AND NVL(\"cnpj\", ' ') = NVL(:2, ' ')",
                      {Variant(d.idintegracao), d.cnpj.empty() ? Variant() : Variant(d.cnpj)})
            .toInt() > 0)
        return false;
    const Variant maior = s.selectValue("SELECT MAX(\"handle\") FROM \"TspdNFSe\"");
    // The document's own handle is ignored. An empty table starts at 1001; with 1005 as the
    // highest, the next is 1006.
    const long long handle = (maior.isNull() ? 1000 : static_cast<long long>(maior.toDouble())) + 1;
    std::vector<Variant> b = binds(valores(d));
    b.insert(b.begin(), Variant(handle));
    std::string params;
    for (const char* c : kColunas) params += std::string(", :") + c;
    s.execute("INSERT INTO \"TspdNFSe\" (\"handle\", " + listaColunas() + ") VALUES (:handle" + params + ")", b);
    return true;
}

} // namespace ClienteEDoc::testing
