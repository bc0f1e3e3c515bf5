/*
 * The constructor unpacks the workbook once and loads the sheet names and the shared texts, while
 * cells() reads its sheet's XML from the folder again on each call. The folder therefore has to
 * last as long as the reader, and the destructor removes it. Text cells may hold just an index
 * into the shared texts, which is why those are loaded first. When unpacking fails, ok() is false
 * and both lists stay empty.
 */
#pragma once
// Reads back an XLSX file in tests: the workbook's sheet names and the cells of
// a sheet as texts, with the type each cell was stored with. The file is
// unpacked by `unzip` into a temporary folder; the few XML parts needed are
// read with regular expressions (enough for the files the writers here make).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "io/process.h"

namespace io::testing {

struct XlsxCell {
    std::string value;   // the number as written in the file, or the text
    char type = 'n';     // 'n' number, 's' text, 'b' blank
    int style = 0;       // the cell's format index (0: none)
};

class XlsxReader {
public:
    explicit XlsxReader(const std::string& path) {
        // The object's address can come back once a reader is gone; the counter keeps the folder
        // names within the process apart.
        static int contador = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("xlsx-read-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "-" +
                std::to_string(contador++));
        std::filesystem::create_directories(dir_);
        // With -o unzip overwrites without asking, so it cannot stop at a prompt.
        ok_ = io::runProcess("unzip", {"-q", "-o", path, "-d", dir_.string()}) == 0;
        if (!ok_) return;
        const std::string book = read("xl/workbook.xml");
        static const std::regex sheet("<sheet [^>]*name=\"([^\"]*)\"");
        for (auto it = std::sregex_iterator(book.begin(), book.end(), sheet); it != std::sregex_iterator(); ++it)
            sheets_.push_back(unescape((*it)[1]));
        const std::string shared = read("xl/sharedStrings.xml");
        // [\s\S] also matches line breaks, which a dot would not. Each <si> must give exactly one
        // entry, even an empty one, because cells refer to them by position.
        static const std::regex si("<si>([\\s\\S]*?)</si>");
        for (auto it = std::sregex_iterator(shared.begin(), shared.end(), si); it != std::sregex_iterator(); ++it)
            strings_.push_back(texts((*it)[1]));
    }
    ~XlsxReader() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    bool ok() const { return ok_; }
    const std::vector<std::string>& sheets() const { return sheets_; }

    // Cells of the n-th sheet (1-based) by "A1"-style reference.
    std::map<std::string, XlsxCell> cells(int sheet = 1) const {
        std::map<std::string, XlsxCell> out;
        const std::string xml = read("xl/worksheets/sheet" + std::to_string(sheet) + ".xml");
        // The space after "<c" keeps <cols> and <col> out. Group 1 holds the attributes and group
        // 3 the body, which is empty for a self-closed cell.
        static const std::regex cell("<c ([^>]*?)(/>|>([\\s\\S]*?)</c>)");
        static const std::regex ref("r=\"([A-Z]+[0-9]+)\"");
        static const std::regex type("t=\"([a-zA-Z]+)\"");
        static const std::regex style("s=\"([0-9]+)\"");
        static const std::regex value("<v>([\\s\\S]*?)</v>");
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), cell); it != std::sregex_iterator(); ++it) {
            const std::string attrs = (*it)[1], body = (*it)[3];
            std::smatch m;
            // Without a reference there is no key to store the cell under.
            if (!std::regex_search(attrs, m, ref)) continue;
            const std::string r = m[1];
            XlsxCell c;
            std::string t;
            if (std::regex_search(attrs, m, type)) t = m[1];
            if (std::regex_search(attrs, m, style)) c.style = std::stoi(m[1]);
            std::string v;
            const bool hasValue = std::regex_search(body, m, value);
            if (hasValue) v = unescape(m[1]);
            // For <c r="B2" s="1" t="s"><v>0</v></c> the style is 1 and the value is strings_[0];
            // an index past the table gives an empty text.
            if (t == "s") {
                c.type = 's';
                const auto i = static_cast<std::size_t>(std::stoul(v));
                c.value = i < strings_.size() ? strings_[i] : std::string();
            } else if (t == "inlineStr") {
                c.type = 's';
                c.value = texts(body);
            } else if (t == "str") {
                c.type = 's';
                c.value = v;
            } else if (hasValue) {
                // The type stays 'n' here, also for a boolean cell (t="b"), which comes back as
                // the number "1" or "0".
                c.value = v;
            } else {
                c.type = 'b';
            }
            out[r] = c;
        }
        return out;
    }

private:
    // A part that does not exist reads as an empty string, so a workbook without shared texts
    // simply yields none.
    std::string read(const std::string& part) const {
        std::ifstream in(dir_ / part, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Joins the <t> runs of one item, since a text with mixed formatting is stored in several; the
    // pattern allows attributes such as xml:space.
    static std::string texts(const std::string& xml) {
        static const std::regex t("<t[^>]*>([\\s\\S]*?)</t>");
        std::string r;
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), t); it != std::sregex_iterator(); ++it)
            r += unescape((*it)[1]);
        return r;
    }
    static std::string unescape(std::string s) {
        // &amp; comes last: "&amp;lt;" must become "&lt;", and decoding the ampersand earlier
        // would turn it into "<".
        const std::pair<const char*, const char*> ents[] = {
            {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
        for (const auto& [from, to] : ents) {
            std::size_t pos = 0;
            const std::string f = from;
            while ((pos = s.find(f, pos)) != std::string::npos) {
                s.replace(pos, f.size(), to);
                // Going on after the replacement keeps a decoded "&" from being read as the start
                // of another entity.
                pos += std::string(to).size();
            }
        }
        return s;
    }
    std::filesystem::path dir_;
    bool ok_ = false;
    std::vector<std::string> sheets_;
    std::vector<std::string> strings_;
};

} // namespace io::testing
