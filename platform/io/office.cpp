// Filling ODT and DOCX files (libzip, pugixml), PDF through LibreOffice, libcups.
#include "io/office.h"

#include <cups/cups.h>
#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>

#include "core/errors.h"
#include "io/file_printer.h"
#include "io/process.h"

namespace io {

namespace {

namespace fs = std::filesystem;

// Changes the ASCII letters a to z and leaves other bytes alone, so UTF-8 sequences stay intact.
// Record names and marks both pass through it, which is what makes their lookup ignore case.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Discards instead of closing: an archive given up by an exception is dropped with its pending
// changes, and the file on disk stays as it was. Writing takes an explicit zip_close.
struct ZipCloser {
    void operator()(zip_t* z) const { if (z) zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

// Opens an existing archive and hands its ownership to the caller. Without ZIP_CREATE in the
// flags, a missing file is an error and raises the exception.
Zip openZip(const std::string& path, int flags) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), flags, &error);
    if (!z) throw core::Exception("Não foi possível abrir o documento " + path + ".");
    return Zip(z);
}

// Reads a whole entry into `out`, sized from the archive's directory. False when the entry is
// missing, cannot be opened or yields fewer bytes than announced; in the last case `out` has
// already been overwritten.
bool readEntry(zip_t* z, const char* name, std::string& out) {
    zip_int64_t index = zip_name_locate(z, name, 0);
    if (index < 0) return false;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, zip_uint64_t(index), 0, &st) != 0) return false;
    zip_file_t* f = zip_fopen_index(z, zip_uint64_t(index), 0);
    if (!f) return false;
    out.assign(std::size_t(st.size), '\0');
    zip_int64_t got = zip_fread(f, out.data(), st.size);
    zip_fclose(f);
    return got == zip_int64_t(st.size);
}

// Decides by the entries inside the archive, so the file's extension plays no part. The path
// serves the error message alone.
OfficeFormat formatOf(zip_t* z, const std::string& path) {
    if (zip_name_locate(z, "word/document.xml", 0) >= 0) return OfficeFormat::Docx;
    if (zip_name_locate(z, "content.xml", 0) >= 0) return OfficeFormat::Odt;
    throw core::Exception("O arquivo " + path + " não é um documento ODT nem DOCX.");
}

// The parts of the document whose text holds marks.
std::vector<std::string> textParts(zip_t* z, OfficeFormat format) {
    std::vector<std::string> parts;
    if (format == OfficeFormat::Odt) {
        // In ODT, page headers and footers live in styles.xml, not with the body.
        parts = {"content.xml", "styles.xml"};
    } else {
        zip_int64_t n = zip_get_num_entries(z, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            std::string name = zip_get_name(z, zip_uint64_t(i), 0);
            // DOCX numbers its headers and footers, as in "word/header1.xml", so they are found by
            // prefix and suffix. Relationship files such as "word/_rels/header1.xml.rels" fail the
            // prefix test.
            if (name == "word/document.xml" ||
                ((name.rfind("word/header", 0) == 0 || name.rfind("word/footer", 0) == 0) &&
                 name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0))
                parts.push_back(name);
        }
    }
    return parts;
}

// Headings count as paragraphs in ODT, where they have an element of their own; in DOCX a heading
// is a w:p with a style.
bool isParagraph(const pugi::xml_node& n, OfficeFormat format) {
    std::string_view name = n.name();
    if (format == OfficeFormat::Odt) return name == "text:p" || name == "text:h";
    return name == "w:p";
}

// The text pieces of each paragraph, in document order.
std::vector<std::vector<pugi::xml_node>> paragraphs(pugi::xml_document& doc, OfficeFormat format) {
    // Files each text node under its nearest enclosing paragraph. `index` maps a paragraph to its
    // place in `result`, so pieces still come together when a nested paragraph, such as one in a
    // text box, interrupts the outer one.
    struct Walker : pugi::xml_tree_walker {
        OfficeFormat format;
        std::map<pugi::xml_node_struct*, std::size_t> index;
        std::vector<std::vector<pugi::xml_node>> result;
        bool for_each(pugi::xml_node& node) override {
            if (node.type() != pugi::node_pcdata) return true;
            // Other DOCX elements hold text that is not shown as such, field instructions for
            // example; marks are looked for in w:t alone.
            if (format == OfficeFormat::Docx && std::string_view(node.parent().name()) != "w:t") return true;
            pugi::xml_node p = node.parent();
            while (p && !isParagraph(p, format)) p = p.parent();
            // Text outside a paragraph, such as the blanks between elements, is passed over.
            if (!p) return true;
            auto [it, added] = index.emplace(p.internal_object(), result.size());
            if (added) result.emplace_back();
            result[it->second].push_back(node);
            return true;
        }
    } walker;
    walker.format = format;
    doc.traverse(walker);
    // A member of a local object is not moved implicitly on return; without the move the vectors
    // would be copied.
    return std::move(walker.result);
}

// Replaces the marks of one paragraph whose text is split over `nodes`.
bool fillParagraph(const std::vector<pugi::xml_node>& nodes, const std::map<std::string, std::string>& values,
                   OfficeFormat format) {
    std::vector<std::string> texts;
    // The offset in `full` at which each piece starts. It translates positions in the joined text
    // back to a piece and a place within it.
    std::vector<std::size_t> starts;
    std::string full;
    for (const auto& n : nodes) {
        starts.push_back(full.size());
        texts.emplace_back(n.value());
        full += texts.back();
    }
    // A mark to replace, as the half-open range [begin, end) of `full`, delimiters included. The
    // value points into the caller's map, which outlives the edit.
    struct Edit {
        std::size_t begin, end;
        const std::string* value;
    };
    std::vector<Edit> edits;
    // Collects the edits before changing anything, so a value that itself contains "<<...>>" is
    // not expanded again.
    for (std::size_t at = full.find("<<"); at != std::string::npos;) {
        std::size_t close = full.find(">>", at + 2);
        if (close == std::string::npos) break;
        std::string name = full.substr(at + 2, close - at - 2);
        // In "<<a <<NOME>>" the first pass takes "a <<NOME" as the name; the search restarts at
        // offset 4 and finds NOME.
        if (name.find("<<") != std::string::npos) {  // "<<a <<NOME>>": the mark is the later one
            at = full.find("<<", at + 1);
            continue;
        }
        auto it = values.find(upper(name));
        if (it != values.end()) {
            edits.push_back({at, close + 2, &it->second});
            at = full.find("<<", close + 2);
        } else {
            // The mark is unknown and stays. The search resumes right after its "<<", not after
            // its ">>".
            at = full.find("<<", at + 2);
        }
    }
    if (edits.empty()) return false;
    // The last piece starting at or before the offset. Empty pieces share their start with the
    // next one, and upper_bound steps past them to the piece that holds the character.
    auto nodeAt = [&](std::size_t offset) {
        return std::size_t(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin() - 1);
    };
    // Goes from the last mark to the first, because `starts` describes the original texts: a
    // replacement shifts what follows it, and this way that part is already done.
    for (auto e = edits.rbegin(); e != edits.rend(); ++e) {
        std::size_t i = nodeAt(e->begin), j = nodeAt(e->end - 1);
        std::size_t oi = e->begin - starts[i], oj = e->end - starts[j];
        if (i == j) {
            texts[i].replace(oi, e->end - e->begin, *e->value);
        } else {
            // The mark spans several pieces, and the value takes the formatting of the first. With
            // "Sr. <<NO" and "ME>>, ok" the range is 4 to 12 and the second piece starts at 8: it
            // loses 4 characters and leaves ", ok", while the first becomes "Sr. " plus the value.
            texts[j].erase(0, oj);
            for (std::size_t k = i + 1; k < j; ++k) texts[k].clear();
            texts[i] = texts[i].substr(0, oi) + *e->value;
        }
    }
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        pugi::xml_node n = nodes[k];
        if (texts[k] == n.value()) continue;
        n.set_value(texts[k].c_str());
        // Without xml:space="preserve" a word processor drops blanks at the ends of a w:t, and an
        // edit can leave some there, like the one after "Sr.".
        if (format == OfficeFormat::Docx && !n.parent().attribute("xml:space"))
            n.parent().append_attribute("xml:space") = "preserve";
    }
    return true;
}

} // namespace


OfficeFormat officeFormat(const std::string& path) {
    Zip z = openZip(path, ZIP_RDONLY);
    return formatOf(z.get(), path);
}

// Copies the template to the output, then edits that copy as an archive: the parts are parsed,
// filled paragraph by paragraph and queued for replacement, and zip_close writes them together. An
// exception before that leaves the output as the plain copy.
void fillOfficeDocument(const std::string& templatePath, const std::string& outputPath, const OfficeRecord& record) {
    std::map<std::string, std::string> values;
    for (const auto& [name, value] : record) values[upper(name)] = value;

    std::error_code ec;
    // With both paths the same the document is filled in place, and copying a file onto itself
    // would fail.
    if (fs::absolute(templatePath, ec) != fs::absolute(outputPath, ec)) {
        fs::copy_file(templatePath, outputPath, fs::copy_options::overwrite_existing, ec);
        if (ec) throw core::Exception("Não foi possível gravar o documento " + outputPath + ": " + ec.message());
    }
    Zip z = openZip(outputPath, 0);
    const OfficeFormat format = formatOf(z.get(), templatePath);
    std::vector<std::unique_ptr<std::string>> buffers;   // alive until the archive is written
    for (const auto& part : textParts(z.get(), format)) {
        std::string xml;
        // A part that is absent or cannot be read is left out, as with an ODT without styles.xml.
        if (!readEntry(z.get(), part.c_str(), xml)) continue;
        pugi::xml_document doc;
        // parse_ws_pcdata keeps text nodes made of blanks alone; the default would drop them, and
        // with them the spaces between two runs.
        if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata))
            throw core::Exception("O documento " + templatePath + " tem um XML inválido em " + part + ".");
        bool changed = false;
        // The call stands before the "||" on purpose: the other way round, the paragraphs after
        // the first filled one would be skipped.
        for (const auto& p : paragraphs(doc, format)) changed = fillParagraph(p, values, format) || changed;
        if (!changed) continue;
        std::ostringstream out;
        doc.save(out, "", pugi::format_raw);
        buffers.push_back(std::make_unique<std::string>(out.str()));
        // The 0 tells libzip not to take over the memory. It reads the buffer during zip_close,
        // hence the strings kept in `buffers`.
        zip_source_t* src = zip_source_buffer(z.get(), buffers.back()->data(), buffers.back()->size(), 0);
        // A successful replacement passes the source to the archive; after a failure it still
        // belongs to this code and is freed here.
        if (!src || zip_file_replace(z.get(), zip_uint64_t(zip_name_locate(z.get(), part.c_str(), 0)), src, 0) != 0) {
            if (src) zip_source_free(src);
            throw core::Exception("Não foi possível gravar o documento " + outputPath + ".");
        }
    }
    if (zip_close(z.get()) != 0) throw core::Exception("Não foi possível gravar o documento " + outputPath + ".");
    // A successful zip_close has already freed the archive, so the deleter must not run on it.
    // When it fails, the archive is still ours and the deleter discards it.
    z.release();
}

std::string officeDocumentText(const std::string& path) {
    Zip z = openZip(path, ZIP_RDONLY);
    const OfficeFormat format = formatOf(z.get(), path);
    std::string xml;
    readEntry(z.get(), format == OfficeFormat::Odt ? "content.xml" : "word/document.xml", xml);
    pugi::xml_document doc;
    doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    std::string text;
    for (const auto& p : paragraphs(doc, format)) {
        // Paragraphs without text nodes are not in the list, so they leave no blank line.
        if (!text.empty()) text += '\n';
        for (const auto& n : p) text += n.value();
    }
    return text;
}

std::vector<std::string> officeMergeFileNames(const std::string& templatePath, int count) {
    std::vector<std::string> names;
    // For "t.odt" and a count of 3: "t.odt0.doc", "t.odt1.doc", "t.odt". A count of 1 gives the
    // template's path alone, 0 or less an empty list.
    for (int n = 0; n + 1 < count; ++n) names.push_back(templatePath + std::to_string(n) + ".doc");
    if (count > 0) names.push_back(templatePath);
    return names;
}

namespace {

// The first folder of PATH holding a regular file of one of the names (empty: none).
fs::path findInPath(std::initializer_list<const char*> names) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        // The folder order outranks the name order: a later name in an earlier folder wins over
        // the first name in a later one.
        for (const char* name : names) {
            std::error_code ec;
            fs::path candidate = fs::path(dir) / name;
            if (fs::is_regular_file(candidate, ec)) return candidate;
        }
    }
    return {};
}

} // namespace

std::string libreOfficeProgram() {
    // Once the variable is set it decides alone: an empty value or one that is not a regular file
    // means no LibreOffice, without a look in PATH.
    if (const char* own = std::getenv("VELTA_SOFFICE")) {
        std::string p = own;
        std::error_code ec;
        return !p.empty() && fs::is_regular_file(p, ec) ? p : std::string();
    }
    return findInPath({"soffice", "libreoffice"}).string();
}

bool officeProgramShowsWindows(const std::string& program) {
    std::error_code ec;
    const fs::path found = program.find('/') != std::string::npos ? fs::path(program) : findInPath({program.c_str()});
    if (found.empty()) return true;
    // The command in PATH is commonly a link; the plug-ins lie beside the real program, so the
    // link is followed first.
    const fs::path folder = fs::canonical(found, ec).parent_path();
    if (ec || !fs::is_regular_file(folder / "soffice.bin", ec)) return true;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().rfind("libvclplug_", 0) == 0) return true;
    return false;
}

int conversionLimitSeconds() {
    const char* v = std::getenv("VELTA_SOFFICE_LIMITE_SEGUNDOS");
    if (v && *v) {
        char* end = nullptr;
        const long n = std::strtol(v, &end, 10);
        // The whole value has to be a number in range: "90" gives 90, while "90s", "0" and "3601"
        // fall back to 120. The upper bound also keeps the milliseconds computed by
        // convertOfficeToPdf within an int.
        if (end && *end == '\0' && n > 0 && n <= 3600) return static_cast<int>(n);
    }
    return 120;
}

std::string convertOfficeToPdf(const std::string& documentPath, const std::string& outputFolder) {
    const std::string program = libreOfficeProgram();
    if (program.empty()) throw core::Exception(kLibreOfficeMissing);
    // A profile of its own, so a LibreOffice the user has open does not take the request.
    const std::string profile = "file://" + (fs::path(outputFolder) / ".lo-profile").string();
    // Predicts the name LibreOffice picks, the document's own with its last extension exchanged:
    // "t.odt0.doc" becomes "t.odt0.pdf".
    fs::path pdf = fs::path(outputFolder) / fs::path(documentPath).filename();
    pdf.replace_extension(".pdf");
    // LibreOffice ends with 0 also when it cannot load the document: only a PDF
    // written now tells it converted, so the one of an earlier run goes first.
    std::error_code ec;
    fs::remove(pdf, ec);
    const int limit = conversionLimitSeconds();
    int rc = runProcessFor(program, {"-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf",
                                     "--outdir", outputFolder, documentPath},
                           limit * 1000);
    // -1 stands for the time limit and gets its own message; other failures share the one below.
    if (rc == -1)
        throw core::Exception("O LibreOffice não converteu o documento " + documentPath + " em PDF em " +
                              std::to_string(limit) + " segundos e foi encerrado.");
    if (rc != 0 || !fs::is_regular_file(pdf, ec))
        throw core::Exception("O LibreOffice não converteu o documento " + documentPath + " em PDF.");
    return pdf.string();
}

// Reports a failed query, which cups marks with a negative number, as 0 jobs: a caller waiting on
// this count treats an unreadable queue as empty.
int printQueueJobs(const std::string& printer) {
    cups_job_t* jobs = nullptr;
    int n = cupsGetJobs(&jobs, printer.empty() ? nullptr : printer.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
    if (jobs) cupsFreeJobs(n > 0 ? n : 0, jobs);
    return n > 0 ? n : 0;
}

bool printPdf(const std::string& pdfPath, const std::string& printer, int copies, const std::string& title) {
    std::string queue = printer;
    if (queue.empty()) {
        const char* d = cupsGetDefault();
        if (!d) {
            // No print queue on this machine: the folder, when set, stands for the default printer.
            const std::string folder = filePrinterFolder();
            if (folder.empty()) return false;
            std::error_code ec;
            // Without an overwrite option an existing target is an error, so an earlier job is not
            // replaced.
            fs::copy_file(pdfPath, filePrinterJob(folder, title), ec);
            return !ec;
        }
        queue = d;
    }
    cups_option_t* options = nullptr;
    // At least one copy is requested, also for 0 or a negative number. The option list keeps its
    // own copy of the text, so the temporary string may go.
    int count = cupsAddOption("copies", std::to_string(std::max(1, copies)).c_str(), 0, &options);
    int job = cupsPrintFile(queue.c_str(), pdfPath.c_str(), title.c_str(), count, options);
    cupsFreeOptions(count, options);
    return job > 0;
}

// Follows printPdf in choosing the queue, but has no folder to fall back on. The "raw" option
// makes cups pass the bytes on without filtering.
bool printRaw(const std::string& filePath, const std::string& printer, const std::string& title) {
    std::string queue = printer;
    if (queue.empty()) {
        const char* d = cupsGetDefault();
        if (!d) return false;
        queue = d;
    }
    cups_option_t* options = nullptr;
    int count = cupsAddOption("raw", "true", 0, &options);
    int job = cupsPrintFile(queue.c_str(), filePath.c_str(), title.c_str(), count, options);
    cupsFreeOptions(count, options);
    return job > 0;
}

bool waitForEmptyQueue(const QueueWait& wait) {
    int waited = 0;
    // The queue is looked at before the limit, so one that empties during the last pause still
    // counts as success. With the defaults that is up to 240 pauses of 500 ms and 241 looks.
    while (wait.jobs() >= 1) {
        if (waited >= wait.limitMs) return false;
        wait.pause(wait.stepMs);
        // Adds up the requested pauses, not clock time, so stepMs has to be positive for the limit
        // to be reached.
        waited += wait.stepMs;
    }
    return true;
}

} // namespace io
