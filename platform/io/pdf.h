#pragma once
// Joining PDF files (libqpdf).
#include <string>
#include <vector>

namespace io {

// Writes one PDF holding every page of the inputs, in the order given, into
// `output` (written into a new owner-only file beside it and then moved into
// place, so a failure leaves no half-written output and nothing is written
// through a link standing at either name; the output ends owner-only). Throws core::Exception naming the file that
// cannot be read or written; an empty list of inputs is refused.
void mergePdfs(const std::vector<std::string>& inputs, const std::string& output);
// The number of pages of a PDF file (throws core::Exception when unreadable).
int pdfPageCount(const std::string& path);

} // namespace io
