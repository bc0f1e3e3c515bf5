#pragma once
// Outputs of a laid-out report. All of them run without a display.
#include <cstdint>
#include <string>
#include <vector>

#include "io/file_printer.h"
#include "report/document.h"

namespace report {

struct PdfOptions {
    int resolution = 1200;          // dots per inch of the PDF's coordinate space
    std::string creator = "Velta";
    // The engine writes the file itself instead of Qt's PDF engine: the same
    // texts, shapes, frames and bar codes, each font embedded as a subset of the
    // glyphs the file shows, cut from the font read once for the process (Qt
    // reads the font again for every file). A document with rich text or
    // pictures, or a text that needs Qt's shaping, is still written by Qt.
    // The own writer draws in points; `resolution` is Qt's alone.
    bool ownWriter = false;
};

// Writes the document to a PDF file (fonts embedded). Throws core::Exception when
// the file cannot be written.
void exportPdf(const Document& doc, const std::string& path, const PdfOptions& options = {});
// The same into memory.
std::vector<std::uint8_t> renderPdf(const Document& doc, const PdfOptions& options = {});

struct PrintOptions {
    std::string printerName;        // empty: the system's default queue
    std::string outputFile;         // not empty: print into this PDF file (no queue)
    int copies = 1;
    int fromPage = 0, toPage = 0;   // 1-based, 0 = all
    std::string jobName;            // empty: the document's title
};

// Sends the document to a printer through the system's print spooler. Throws
// core::Exception when there is no such printer or printing fails. On a
// machine without any print queue, the folder of the setting
// VELTA_IMPRESSORA_PASTA (filePrinterFolder) stands for the default printer:
// each job sent to the default printer is written there as a new PDF file
// named after the job (filePrinterJob).
void printDocument(const Document& doc, const PrintOptions& options = {});
using io::filePrinterFolder;
using io::filePrinterJob;
// Names of the installed print queues and the default one ("" when none).
std::vector<std::string> printerNames();
std::string defaultPrinterName();

// Writes the document into a file in a format: a PDF, a text, or PNG pictures
// (one file per page, named after `path` without its extension and "-N.png";
// the first is `path` itself when the document has one page). Throws
// core::Exception when a file cannot be written.
void saveDocument(const Document& doc, const std::string& path, FileFormat format);
// The usual file extension of a format, with its dot.
std::string fileExtension(FileFormat format);
// The name the print dialogs show for a format ("PDF", "PNG", "TXT").
std::string fileFormatName(FileFormat format);

// The archive: a folder where copies of printed reports are kept as PDF. The
// folder is set by the application; unset, it is "velta/archive" under the
// user's data folder ($XDG_DATA_HOME, else ~/.local/share).
void setArchiveFolder(const std::string& folder);
std::string archiveFolder();
// Writes a copy of the document into the archive (the folder is made when
// missing): into `fileName` when given (a relative name is taken inside the
// folder), else into a name of its own from the title and the time printed.
// Returns the file written.
std::string archiveDocument(const Document& doc, const std::string& fileName = {});

// One page as a picture: ARGB32 pixels, row by row.
struct PageBitmap {
    int width = 0, height = 0;
    double dpi = 96;
    std::vector<std::uint32_t> pixels;
    std::uint32_t pixel(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// `pageIndex` counts from 0. Throws core::Exception when out of range.
PageBitmap renderPage(const Document& doc, int pageIndex, double dpi = 96);
std::vector<std::uint8_t> renderPagePng(const Document& doc, int pageIndex, double dpi = 96);
void exportPng(const Document& doc, int pageIndex, const std::string& path, double dpi = 96);
// Every page into `<pathPrefix>-<n>.png`; returns the files written.
std::vector<std::string> exportPngPages(const Document& doc, const std::string& pathPrefix, double dpi = 96);

// The document as plain text: per page a header line, then one line per row of
// text items (items on the same baseline joined by " | "), top to bottom.
std::string toText(const Document& doc);

} // namespace report
