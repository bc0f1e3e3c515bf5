#pragma once
// The folder that stands for the default printer on a machine without any
// print queue: the setting VELTA_IMPRESSORA_PASTA names it, and every job sent
// to the default printer is written there as a new PDF file named after the
// job. The report engine's prints and the office documents' prints both go
// through it.
#include <string>

namespace io {

// The folder of VELTA_IMPRESSORA_PASTA; empty when the setting is unset or empty.
std::string filePrinterFolder();
// A new file in `folder` for the job (the folder is made when missing): the
// job's name keeping letters, digits, '-' and '_' only ("impressao" when none
// is left), the time and, when that name is taken, a number; ".pdf". Throws
// core::Exception when the folder cannot be made.
std::string filePrinterJob(const std::string& folder, const std::string& jobName);

} // namespace io
