#pragma once
// On-line accounting inconsistencies (VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL).
//
// A routine whose accounting fails records what went wrong with
// `registraInconsistencia` (kept in the session, so a rollback does not lose it)
// and raises `erroContabilizacao`, an application error whose text carries
// "CTB_ONLINE". The module then calls GRAVA_INCONSISTENCIA, which writes the
// recorded rows into VELTA_FIS.INCONSISTENCIA_CONTABILIZACAO, shows them and
// calls ZERA_INCONSISTENCIA, which forgets them.
#include <string>
#include <vector>

#include "core/variant.h"
#include "db/sqlite/session.h"

namespace suitedb::packages {

inline constexpr int kErroContabilizacao = 20998;   // ORA-20998
inline constexpr const char* kMarcaContabilizacao = "CTB_ONLINE";

struct Inconsistencia {
    core::Variant codigoEmpresa;
    core::Variant data;          // date-time; the server's clock when Null
    std::string chave;
    std::string especie;
    std::string documento;
    std::string descricaoErro;
};

void registraInconsistencia(db::sqlite::Session& s, const Inconsistencia& i);
std::vector<Inconsistencia> inconsistenciasPendentes(const db::sqlite::Session& s);
// Throws "ORA-20998: CTB_ONLINE - " + mensagem.
[[noreturn]] void erroContabilizacao(const std::string& mensagem);

} // namespace suitedb::packages
