/*
 * Talks to the database package that holds the session's current program and answers which
 * operations are denied there. LeDireitos answers for the program set last, so a screen has to
 * register itself before reading its rights.
 */
#include "Direitos.h"

#include <memory>

#include "db/query.h"
#include "framework/ConsultaModulo.h"
#include "ui/component.h"

// NVL turns an unset flag into 0, which LeDireitos reads as not denied; only 1 denies.
const char* const SQL_Direitos =
    "SELECT NVL(velta.pkg_velta.get_NO_INSERT,0) NO_INSERT, NVL(velta.pkg_velta.get_NO_UPDATE,0) NO_UPDATE, "
    "NVL(velta.pkg_velta.get_NO_DELETE,0) NO_DELETE from DUAL";

DireitosTela LeDireitos() {
    auto q = std::make_unique<db::Query>("Q_Direitos");
    q->setDatabaseName(framework::kConexaoModulo);
    q->setSql(SQL_Direitos);
    q->open();
    DireitosTela d;
    d.NO_Insert = q->fieldByName("NO_INSERT").asInteger() == 1;
    d.NO_Update = q->fieldByName("NO_UPDATE").asInteger() == 1;
    d.NO_Delete = q->fieldByName("NO_DELETE").asInteger() == 1;
    return d;
}

std::string ProgramaAtual() {
    db::Query q("Q_Programa");
    q.setDatabaseName(framework::kConexaoModulo);
    q.setSql("SELECT VELTA.PKG_VELTA.GET_PROGRAMA PROGRAMA FROM DUAL");
    q.open();
    return q.field(0).isNull() ? std::string() : q.field(0).asString();
}

void DefinePrograma(const std::string& programa) {
    db::Query q("Q_Programa");
    q.setDatabaseName(framework::kConexaoModulo);
    q.setSql("BEGIN VELTA.PKG_VELTA.SET_PROGRAMA(:P_PROGRAMA); END;");
    q.paramByName("P_PROGRAMA").setAsString(programa);
    q.execSQL();
}

std::string NomePrograma(const ui::Component& tela) {
    return tela.name().empty() ? tela.className() : tela.name();
}

void ContextoPrograma::registra(const ui::Component& tela) {
    // Only the first call saves what it found. If A was in place and X then Y register, restaura
    // goes back to A, not X. The flag is set after the read, so a failed read leaves nothing
    // marked as saved.
    if (!registrado_) {
        anterior_ = ProgramaAtual();
        registrado_ = true;
    }
    DefinePrograma(NomePrograma(tela));
}

void ContextoPrograma::restaura() {
    if (!registrado_) return;
    // Cleared before the write, so a failed restore is not tried again and the next registra reads
    // the context afresh.
    registrado_ = false;
    try {
        DefinePrograma(anterior_);
    } catch (const std::exception&) {
        // The next list shown records its own context anyway.
    }
}
