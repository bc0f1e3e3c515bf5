// velta-suitedb-modelo FILE: writes the empty suite database (every schema
// object, none of a test's rows) that the tests' new databases are copied
// from; ctest hands its path to them in VELTA_SUITEDB_MODELO.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "suitedb/suitedb.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velta-suitedb-modelo FILE\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const std::filesystem::path tmp = out.string() + ".tmp";
    try {
        std::filesystem::remove(tmp);
        {
            db::sqlite::SessionOptions o;
            o.wal = false;   // readers of the copy source leave no -wal/-shm files beside it
            db::sqlite::Session s(tmp.string(), o);
            s.begin();
            suitedb::buildSchema(s);
            s.commit();
        }
        // Readers never see a half-written file.
        std::filesystem::rename(tmp, out);
    } catch (const std::exception& e) {
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        std::fprintf(stderr, "velta-suitedb-modelo: %s\n", e.what());
        return 1;
    }
    return 0;
}
