#pragma once
// Word-processor documents (ODT and DOCX) filled from records, converted to PDF and
// printed. Filling works on the files directly (libzip, pugixml): each mark "<<NAME>>"
// in the text is replaced by the record's value of column NAME (any case), also when
// the word processor split the mark across differently formatted runs. Conversion to
// PDF uses LibreOffice in headless mode when it is installed; printing and the queue
// count go through libcups, and without any print queue the folder of
// io/file_printer.h stands for the default printer.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace io {

enum class OfficeFormat { Odt, Docx };

// One record: column names and their values as text.
using OfficeRecord = std::vector<std::pair<std::string, std::string>>;

// The format of a file by its content. Throws core::Exception when it is neither.
OfficeFormat officeFormat(const std::string& path);

// Writes a copy of the template with the record's marks replaced; marks of unknown
// columns stay as they stand. Throws core::Exception when the template cannot be read
// or the output written.
void fillOfficeDocument(const std::string& templatePath, const std::string& outputPath, const OfficeRecord& record);

// The text of the document's body, paragraphs separated by '\n' (tests, previews).
std::string officeDocumentText(const std::string& path);

// The files of a merge of `count` records from the template `templatePath`: the last
// document keeps the template's path, each earlier one is the template's path followed
// by its number and ".doc" (0, 1, ...).
std::vector<std::string> officeMergeFileNames(const std::string& templatePath, int count);

// LibreOffice: its program when installed ("soffice", or VELTA_SOFFICE), empty otherwise.
std::string libreOfficeProgram();
// Whether the office program `program` (a name searched in PATH, or a path) can show
// windows. A LibreOffice program folder (the program's real folder, links followed,
// holding soffice.bin) without any window-system plug-in (libvclplug_*) is one of the
// builds without windows (libreoffice-*-nogui): started without --headless it runs
// unseen and never ends. Any other program, or one not found, is taken to show them.
bool officeProgramShowsWindows(const std::string& program);
// Converts the document to PDF in `outputFolder`; returns the PDF's path. Throws
// core::Exception with a message saying LibreOffice is needed when it is missing,
// and when it did not convert, also when it took longer than
// conversionLimitSeconds() (then it and what it started are killed).
std::string convertOfficeToPdf(const std::string& documentPath, const std::string& outputFolder);
// (A constant of each file that includes this header: the library is linked
// both into the host and into the module, and one global in both is two.)
constexpr const char* kLibreOfficeMissing =
    "O LibreOffice não está instalado: é ele que converte o documento em PDF para imprimir." "\r\n"
    "Instale o pacote libreoffice-writer-nogui ou abra o documento e imprima-o pelo seu editor.";
// The longest a conversion may take: VELTA_SOFFICE_LIMITE_SEGUNDOS (1 to 3600),
// else 120 seconds.
int conversionLimitSeconds();

// libcups: the jobs waiting or printing on a queue (the default when empty); 0 when the
// queue cannot be read.
int printQueueJobs(const std::string& printer);
// Sends a PDF to a queue with a number of copies; false when the spooler refuses it.
// With no queue named and no default queue, the folder of filePrinterFolder (when
// set) takes the job as a new PDF named after `title` (one file, whatever the
// copies); false when there is no folder either or the copy fails. Throws
// core::Exception when the folder cannot be made.
bool printPdf(const std::string& pdfPath, const std::string& printer, int copies, const std::string& title);
// Sends a file of printer commands (ESC/P and the like) as it stands to a raw
// queue; false when there is no queue or the spooler refuses it.
bool printRaw(const std::string& filePath, const std::string& printer, const std::string& title);

// Waits while the queue has jobs, pausing `pause` between looks, for at most `limitMs`
// milliseconds. True when the queue emptied; false when the limit ended the wait.
struct QueueWait {
    std::function<int()> jobs;              // the queue's job count
    std::function<void(int ms)> pause;      // sleeps
    int stepMs = 500;
    int limitMs = 120000;
};
bool waitForEmptyQueue(const QueueWait& wait);

} // namespace io
