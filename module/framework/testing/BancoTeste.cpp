#include "framework/testing/BancoTeste.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "core/utf.h"
#include "suitedb/suitedb.h"

namespace framework::testing {

BancoTeste::BancoTeste(const std::string& usuario) : usuario_(core::upper(usuario)) {
    std::string modelo = (std::filesystem::temp_directory_path() / "framework-test-XXXXXX").string();
    if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp failed");
    pasta_ = modelo;
    caminho_ = (pasta_ / "suite.db").string();
    // The empty suite database the build made is copied as a file: what
    // suitedb::create would copy into the new file page by page, without
    // opening either (each opening reads the whole schema anew). The copy is
    // marked as a write-ahead-log database (the file format's read and write
    // versions, bytes 18 and 19, are 2), as the connection's opening would
    // switch it with a journal and three syncs.
    const char* vazio = std::getenv("VELTA_SUITEDB_MODELO");
    std::error_code ec;
    if (vazio && *vazio && std::filesystem::is_regular_file(vazio, ec) && std::filesystem::file_size(vazio, ec) > 100) {
        std::filesystem::copy_file(vazio, caminho_);
        std::fstream arquivo(caminho_, std::ios::in | std::ios::out | std::ios::binary);
        arquivo.seekp(18);
        arquivo.write("\2\2", 2);
        if (!arquivo) throw std::runtime_error("could not copy the empty suite database to " + caminho_);
    } else {
        suitedb::create(caminho_);
    }

    database_ = std::make_unique<db::Database>("Data_Base");
    database_->setName("Database1");
    database_->setParams({"SERVER NAME=" + caminho_, "USER NAME=" + usuario_});
    // The packages of the stand-in answer on the module's own connection.
    database_->afterConnect = [](db::Database& d) { suitedb::attach(d.session(), suitedb::Settings{}); };
    database_->open();
}

BancoTeste::~BancoTeste() {
    database_.reset();
    std::error_code ec;
    std::filesystem::remove_all(pasta_, ec);
}

std::int64_t BancoTeste::executa(const std::string& sql, const std::vector<core::Variant>& binds) {
    return database_->execute(sql, binds);
}

core::Variant BancoTeste::valor(const std::string& sql, const std::vector<core::Variant>& binds) {
    return database_->session().selectValue(sql, binds);
}

int BancoTeste::conta(const std::string& sql, const std::vector<core::Variant>& binds) {
    return valor(sql, binds).toInt();
}

void BancoTeste::direitos(const std::string& programa, int noInsert, int noUpdate, int noDelete) {
    executa("DELETE FROM VELTA.PERMISSAO_PROGRAMA WHERE USERNAME = :1 AND PROGRAMA = :2",
            {core::Variant(usuario_), core::Variant(core::upper(programa))});
    executa("INSERT INTO VELTA.PERMISSAO_PROGRAMA (USERNAME, PROGRAMA, NO_INSERT, NO_UPDATE, NO_DELETE) "
            "VALUES (:1, :2, :3, :4, :5)",
            {core::Variant(usuario_), core::Variant(core::upper(programa)), core::Variant(noInsert),
             core::Variant(noUpdate), core::Variant(noDelete)});
}

std::string BancoTeste::programaAtual() {
    auto v = valor("SELECT VELTA.PKG_VELTA.GET_PROGRAMA FROM DUAL");
    return v.isNull() ? std::string() : v.toString();
}

} // namespace framework::testing
