#pragma once
// What the reports of the e-document screen (the DACTE, the freight letter
// and the delivery receipts) share: a caption and a data field placed in
// millimetres.
#include <string>

#include "report/model.h"

namespace EDocRelatorio {

inline double mm(double v) { return report::mmToUnits(v); }

// A caption at (x, y), w by h millimetres, wrapping its words unless told.
inline report::Label& rotulo(report::Band& b, const std::string& nome, const std::string& texto, double x, double y,
                             double w, double h, double tamanho, bool negrito, bool quebra = true) {
    auto& l = b.add<report::Label>(nome);
    l.caption = texto;
    l.left = mm(x);
    l.top = mm(y);
    l.width = mm(w);
    l.height = mm(h);
    l.font.size = tamanho;
    l.font.bold = negrito;
    l.wordWrap = quebra;
    return l;
}

// The field `field` of `fonte` at (x, y), w by h millimetres.
inline report::DBText& campo(report::Band& b, const std::string& nome, report::RowSource* fonte,
                             const std::string& field, double x, double y, double w, double h, double tamanho,
                             const std::string& formato) {
    auto& t = b.add<report::DBText>(nome);
    t.dataSet = fonte;
    t.field = field;
    t.left = mm(x);
    t.top = mm(y);
    t.width = mm(w);
    t.height = mm(h);
    t.font.size = tamanho;
    t.displayFormat = formato;
    return t;
}

} // namespace EDocRelatorio
