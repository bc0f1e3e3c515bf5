#pragma once
// The modality row of a dataset as the payable rules see it (by column name).
#include <string>
#include <string_view>

#include "core/format.h"
#include "db/dataset.h"
#include "payables/MapaCampos.h"

namespace Pagar {

// The modality row as the field map sees it. Columns the row lacks read as
// empty and take nothing.
class LinhaDoConjunto : public Pagar::LinhaModalidade {
public:
    explicit LinhaDoConjunto(db::DataSet& d) : d_(d) {}
    bool vazio(std::string_view nome) const override {
        const db::Field* f = d_.findField(nome);
        return !f || f->isNull() || f->asString().empty();
    }
    std::string texto(std::string_view nome) const override {
        const db::Field* f = d_.findField(nome);
        if (!f || f->isNull()) return {};
        if (f->dataType() == db::FieldType::Float) return core::formatFloat("0.##", f->asFloat());
        return f->asString();
    }
    void defineTexto(std::string_view nome, const std::string& t) override {
        if (db::Field* f = d_.findField(nome)) f->setAsString(t);
    }
    void defineValor(std::string_view nome, double v) override {
        if (db::Field* f = d_.findField(nome)) f->setAsString(core::formatFloat("0.##", v));
    }
    void limpa(std::string_view nome) override {
        if (db::Field* f = d_.findField(nome)) f->clear();
    }

private:
    db::DataSet& d_;
};

} // namespace Pagar
