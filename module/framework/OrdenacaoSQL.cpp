/*
 * Rewrites a statement so that it ends in a marker line followed by its order line. That marker
 * lets the next sort drop the old order instead of stacking another.
 */
#include "OrdenacaoSQL.h"

namespace ordenacao {

std::string AspasIdentificador(std::string_view nome) {
    std::string out;
    out.reserve(nome.size() + 2);
    out += '"';
    for (char c : nome) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

void OrdenaPorTexto(db::SqlLines& sql, const std::string& linhaOrderBy) {
    std::string texto = sql.text();
    const auto pos = texto.find(MarcadorOrderBy);
    sql.beginUpdate();
    if (pos != std::string::npos) {
        sql.setText(std::string_view(texto).substr(0, pos));
    } else {
        sql.setText("SELECT * FROM (" + texto + ") X");
    }
    sql.add(MarcadorOrderBy);
    sql.add(linhaOrderBy);
    sql.endUpdate();
}

std::string DirecaoAlternada(const db::SqlLines& sql, const std::string& campoAspas) {
    // DESC follows only an ascending order by the same field, so a missing or descending order
    // gives ASC.
    return sql.contains("ORDER BY " + campoAspas + SufixoAsc) ? SufixoDesc : SufixoAsc;
}

void OrdenaPorLinhas(db::SqlLines& sql, const std::string& linhaOrderBy, MarcadorWhereQuando quando) {
    sql.beginUpdate();
    const int indice = sql.lastIndexOf(MarcadorOrderBy);
    // Index 0 is kept, since cutting there would remove the whole statement.
    const bool cortou = indice > 0;
    if (cortou) sql.truncate(indice);
    // Checked after the cut, so a WHERE marker on a removed line no longer counts.
    const bool poeWhere = quando == MarcadorWhereQuando::TextoSemMarcador ? !sql.contains(MarcadorWhere) : !cortou;
    if (poeWhere) sql.add(MarcadorWhere);
    sql.add(MarcadorOrderBy);
    sql.add(linhaOrderBy);
    sql.endUpdate();
}

} // namespace ordenacao
