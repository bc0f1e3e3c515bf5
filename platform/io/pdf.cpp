/*
 * Joins PDF files and counts their pages with libqpdf. Both operations open their inputs through
 * one helper that turns a missing or unreadable file into an exception naming it. A merge opens
 * every input before it creates any file, writes to a temporary name and renames that at the end.
 */
#include "io/pdf.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>

#include "core/errors.h"
#include "io/files.h"

namespace io {

namespace {
std::shared_ptr<QPDF> openPdf(const std::string& path) {
    if (!isRegularFile(path)) throw core::Exception("Arquivo PDF não encontrado: " + path);
    auto pdf = std::make_shared<QPDF>();
    pdf->setSuppressWarnings(true);
    try {
        pdf->processFile(path.c_str());
    } catch (const std::exception& e) {
        throw core::Exception("Não foi possível ler o PDF " + path + ": " + e.what());
    }
    return pdf;
}
} // namespace

void mergePdfs(const std::vector<std::string>& inputs, const std::string& output) {
    if (inputs.empty()) throw core::Exception("Nenhum arquivo PDF para juntar");
    std::vector<std::shared_ptr<QPDF>> sources;
    // The sources stay open until the merge is written, because qpdf may still read copied pages'
    // stream data from them at that point.
    sources.reserve(inputs.size());
    for (const auto& in : inputs) sources.push_back(openPdf(in));

    // The pages go into a new owner-only file beside the output (mkstemp:
    // created exclusively, so a link planted there is refused, never written
    // through), which then replaces whatever stands at the output's name.
    std::string partial = output + ".partXXXXXX";
    // mkstemp replaces the X characters in place, so from here partial holds the real name that
    // the writer, the cleanup and the rename use.
    const int fd = ::mkstemp(partial.data());
    if (fd < 0) throw core::Exception("Não foi possível gravar o PDF " + output);
    FILE* arquivo = ::fdopen(fd, "wb");
    if (!arquivo) {
        ::close(fd);
        deleteFile(partial);
        throw core::Exception("Não foi possível gravar o PDF " + output);
    }
    try {
        QPDF out;
        out.emptyPDF();
        QPDFPageDocumentHelper target(out);
        for (auto& src : sources)
            for (auto& page : QPDFPageDocumentHelper(*src).getAllPages()) target.addPage(page, false);
        QPDFWriter writer(out, partial.c_str(), arquivo, true);
        arquivo = nullptr;   // the writer closes it
        writer.write();
    } catch (const std::exception& e) {
        // Non-null only if the failure came before the writer took the handle over, so it is not
        // closed twice.
        if (arquivo) std::fclose(arquivo);
        deleteFile(partial);
        throw core::Exception("Não foi possível gravar o PDF " + output + ": " + e.what());
    }
    std::error_code ec;
    // Both names are in the same folder, so the rename swaps the file in one step and readers see
    // the old or the new output.
    std::filesystem::rename(partial, output, ec);
    if (ec) {
        deleteFile(partial);
        throw core::Exception("Não foi possível gravar o PDF " + output + ": " + ec.message());
    }
}

int pdfPageCount(const std::string& path) {
    auto pdf = openPdf(path);
    return static_cast<int>(QPDFPageDocumentHelper(*pdf).getAllPages().size());
}

} // namespace io
