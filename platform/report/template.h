#pragma once
// Report templates: an XML text (docs/report-templates.md) that describes a report's
// page, bands, groups and printables in millimetres, with fields named by source and
// column. A template is read into a Report over named row sources; a source that has
// a master is printed once per master row (master-detail).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/variant.h"
#include "report/model.h"

namespace report {

// A source the template may use: its name and, for a detail source, its master's name.
struct TemplateSource {
    std::string name;
    std::string master;   // empty: a top-level source
};

// The rows of a source. For a detail source, `masterRow` holds the current master
// row's columns (upper-case names); for a top-level source it is empty.
using TemplateFetch =
    std::function<MemoryRowSource(const std::string& source, const std::map<std::string, core::Variant>& masterRow)>;

// A report read from a template, with the rows it prints.
class TemplateReport {
public:
    Report report;
    std::string source;         // the top-level source
    std::string detailSource;   // the detail source, empty when none
    // The rows the report iterates; columns are named "SOURCE.COLUMN".
    MemoryRowSource rows;
};

// True when the bytes are a template of this format (its root element).
bool isReportTemplate(std::string_view text);

// Reads the template. Throws core::Exception with a clear text when the text is not a
// template of this format, names an unknown source, or a detail source that is not a
// detail of the report's source.
std::unique_ptr<TemplateReport> loadReportTemplate(std::string_view text, const std::vector<TemplateSource>& sources,
                                                   const TemplateFetch& fetch);

// Writes a report as a template. DBText fields are written by source and column
// ("SOURCE.COLUMN"; a field without a dot belongs to `source`).
std::string saveReportTemplate(const Report& report, const std::string& source, const std::string& detailSource = {});

} // namespace report
