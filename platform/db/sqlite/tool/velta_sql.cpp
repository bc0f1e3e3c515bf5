// velta-sql: runs Oracle-dialect SQL against a database file and prints the rows
// as tab-separated text.
//
//   velta-sql --db FILE [--create] [--user NAME] [--load FILE.sql ...] [SQL]
//
// FILE must exist unless --create is given (a mistyped name is an error, not a
// new empty database).
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/format.h"
#include "db/sqlite/script.h"
#include "db/sqlite/session.h"
#include "db/sqlite/tool/console.h"

namespace db::sqlite::console {

namespace {
// A static inside the function is built on first use, so static initializers in other sources can
// add steps whatever order they run in.
std::vector<Preparation>& preparations() {
    static std::vector<Preparation> steps;
    return steps;
}
} // namespace

// Steps run in the order they were added. The result lets a static variable's initializer make the
// call.
bool addPreparation(Preparation step) {
    preparations().push_back(std::move(step));
    return true;
}

} // namespace db::sqlite::console

namespace {

// Null prints as nothing, the same as an empty text, and bytes print only their count, so binary
// data does not reach the terminal.
std::string show(const core::Variant& v) {
    using K = core::Variant::Kind;
    switch (v.kind()) {
    case K::Null: return {};
    case K::Boolean: return v.toBool() ? "1" : "0";
    case K::Integer:
    case K::Int64: return std::to_string(v.toInt64());
    case K::Float:
    case K::Currency: return core::shortestDecimal(v.toDouble());
    case K::DateTime: {
        core::DateTime d = v.toDouble();
        core::DateParts p = core::decodeDate(d);
        core::TimeParts t = core::decodeTime(d);
        char buf[40];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, t.hour, t.minute,
                      t.second);
        return buf;
    }
    case K::Text: return v.text();
    case K::Bytes: return "<" + std::to_string(v.bytes().size()) + " bytes>";
    }
    return {};
}

// Runs one statement and turns an exception into a message and false, so the caller can go on with
// the next statement. Rows printed before the error stay printed.
bool run(db::sqlite::Session& s, const std::string& sql) {
    try {
        db::sqlite::Statement st = s.prepare(sql);
        if (!st.isQuery()) {
            st.execute();
            return true;
        }
        // The first step comes before the heading: a query that fails at once prints no heading,
        // while one without rows still does.
        bool hasRow = st.step();
        std::string line;
        for (int i = 0; i < st.columnCount(); ++i) line += (i ? "\t" : "") + st.column(i).name;
        std::cout << line << '\n';
        while (hasRow) {
            line.clear();
            for (int i = 0; i < st.columnCount(); ++i) line += (i ? "\t" : "") + show(st.value(i));
            std::cout << line << '\n';
            hasRow = st.step();
        }
        return true;
    } catch (const std::exception& e) {
        // Puts the rows already produced ahead of the error text when both streams go to the same
        // place.
        std::cout.flush();
        std::cerr << e.what() << '\n';
        return false;
    }
}

int usage() {
    std::cerr << "usage: velta-sql --db FILE [--create] [--user NAME] [--load FILE.sql ...] [SQL]\n";
    // Wrong usage exits with 2, apart from the 1 of a failed run.
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string db, user = "VELTA", sql;
    std::vector<std::string> loads;
    bool haveSql = false, create = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Checked before the options are read, so that each argv[++i] below has a value to take.
        if ((a == "--db" || a == "--user" || a == "--load") && i + 1 >= argc) return usage();
        if (a == "--db") db = argv[++i];
        else if (a == "--user") user = argv[++i];
        else if (a == "--load") loads.push_back(argv[++i]);
        else if (a == "--create") create = true;
        else if (a == "--help" || a == "-h") return usage(), 0;
        else if (!haveSql) { sql = a; haveSql = true; }
        else return usage();
    }
    if (db.empty()) return usage();
    bool failed = false;
    try {
        db::sqlite::SessionOptions opt;
        opt.user = user;
        opt.create = create;
        // An in-memory database has no file to look for, so it needs no --create.
        if (!create && db != ":memory:" && access(db.c_str(), F_OK) != 0) {
            std::cerr << "velta-sql: no database file " << db << " (--create makes a new one)\n";
            return 1;
        }
        db::sqlite::Session s(db, opt);
        // Runs before any script or SQL; a step that throws ends the program through the catch
        // below with exit code 1.
        for (const auto& step : db::sqlite::console::preparations()) step(s);
        for (const auto& file : loads) {
            std::ifstream in(file);
            if (!in) {
                std::cerr << "cannot read " << file << '\n';
                // The remaining files still run; the exit code tells of the failure at the end.
                failed = true;
                continue;
            }
            std::stringstream buf;
            buf << in.rdbuf();
            for (const auto& st : db::sqlite::splitScript(buf.str())) {
                // A failed statement does not stop its script. The file and line printed here
                // follow the error text from run.
                if (!run(s, st.text)) {
                    std::cerr << "  at " << file << ":" << st.line << '\n';
                    failed = true;
                }
            }
        }
        if (haveSql) {
            // run stands first because || would skip it once failed is true.
            failed = !run(s, sql) || failed;
        } else if (loads.empty() || !isatty(0)) {
            std::stringstream buf;
            buf << std::cin.rdbuf();
            for (const auto& st : db::sqlite::splitScript(buf.str()))
                failed = !run(s, st.text) || failed;
        }
    } catch (const std::exception& e) {
        // Reached when the session cannot be opened, a step refuses it or a script cannot be
        // split; errors of single statements are handled in run.
        std::cerr << e.what() << '\n';
        return 1;
    }
    return failed ? 1 : 0;
}
