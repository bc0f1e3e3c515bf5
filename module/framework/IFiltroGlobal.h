#pragma once
// The filter dialog of the "2" list screens as the screens see it, and the
// factory that its unit installs.
#include <functional>
#include <string>
#include <vector>

#include "Dialogos.h"
#include "core/variant.h"
#include "db/query.h"
#include "db/types.h"

namespace ui {
class Component;
}

// One saved parameter of the filtered query: value, name and data type.
struct ParametroFiltro {
    core::Variant Valor;
    std::string Nome;
    db::FieldType Tipo = db::FieldType::Unknown;
};

// What a "2" list screen needs of its filter dialog (TF_FiltroGlobal). The
// dialog is a form owned by the application that also implements this.
class IFiltroGlobal {
public:
    virtual ~IFiltroGlobal() = default;
    virtual void SetSQL_MAINTABLE(const std::string& sql) = 0;
    // The text of the criterion memo (MemoWhere).
    virtual void SetCriterio(const std::string& texto) = 0;
    virtual std::string GetCriterio() const = 0;
    virtual void SetCONDICAO_EXTRA(const std::string& condicao) = 0;
    virtual std::string GetCONDICAO_EXTRA() const = 0;
    // The comma text of the ordering list (ListFieldOrderSelect).
    virtual void SetOrdenacao(const std::string& commaText) = 0;
    virtual std::string GetOrdenacao() const = 0;
    // Composes the filtered statement for the list query (shown unless Oculto)
    // and returns it; the query's own statement when the user cancels.
    virtual std::string Filtro(db::Query*& MainTable, bool Oculto) = 0;
    virtual int GetParametersCount() const = 0;
    virtual std::vector<ParametroFiltro> GetParametersValues() const = 0;
};

// Creates the filter dialog (owner: the application). The filter dialog's unit
// installs it; until then filtering reports that no dialog is installed.
using CriaFiltroGlobalFn = std::function<IFiltroGlobal*(ui::Component* owner)>;
CriaFiltroGlobalFn& FabricaFiltroGlobal();
