#pragma once
// What the CT-e, trip and MDF-e pages of the e-document screen share: reading
// a column of the current row, the warning box and the silent refusal, and the
// PL/SQL blocks they run on the module's connection.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/variant.h"
#include "db/dataset.h"
#include "db/field.h"
#include "db/query.h"
#include "framework/CamposLinha.h"
#include "framework/ConsultaModulo.h"
#include "ui/dialogs.h"

namespace EDocPagina {

// The column of the current row: the framework's readers, and empty (0) for a
// list that is closed or empty as well. The integer is the number cut, not
// rounded.
inline std::string textoLinha(const db::DataSet& d, std::string_view campo) {
    return campos::temLinha(d) ? campos::texto(d, campo) : std::string();
}
inline double numeroLinha(const db::DataSet& d, std::string_view campo) {
    return campos::temLinha(d) ? campos::numero(d, campo) : 0;
}
inline int inteiroLinha(const db::DataSet& d, std::string_view campo) {
    return static_cast<int>(numeroLinha(d, campo));
}

inline void aviso(const std::string& mensagem) {
    ui::messageDlg(mensagem, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
}
// A warning and a silent abort.
[[noreturn]] inline void recusa(const std::string& mensagem) {
    aviso(mensagem);
    core::abort();
}

// A statement inside the replication-mode bracket, committed there.
inline std::string naReplicacao(const std::string& comando) {
    return "BEGIN\n"
           "  VELTA.PKG_RPL.ENABLE_REPLICATION_MODE;\n"
           "  " + comando + ";\n"
           "  COMMIT;\n"
           "  VELTA.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
           "EXCEPTION WHEN OTHERS THEN\n"
           "  VELTA.PKG_RPL.DISABLE_REPLICATION_MODE;\n"
           "  RAISE;\n"
           "END;";
}
inline std::string comCommit(const std::string& comando) { return "BEGIN\n  " + comando + ";\n  COMMIT;\nEND;"; }

// One block on the module's connection with its bound values. A failure
// raises `prefixo` followed by the database's message.
inline void executaBloco(const char* nome, const std::string& bloco,
                         const std::vector<std::pair<std::string, core::Variant>>& valores,
                         const std::string& prefixo) {
    db::Query q(nome);
    framework::NaConexaoModulo(q);
    q.setSql(bloco);
    for (const auto& [campo, valor] : valores) q.paramByName(campo).setValue(valor);
    try {
        q.execSQL();
    } catch (const std::exception& e) {
        throw core::Exception(prefixo + e.what());
    }
}

} // namespace EDocPagina
