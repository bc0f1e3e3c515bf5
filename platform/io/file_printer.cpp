// The folder that stands for the default printer.
#include "io/file_printer.h"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "core/errors.h"

namespace io {

std::string filePrinterFolder() {
    const char* pasta = std::getenv("VELTA_IMPRESSORA_PASTA");
    return pasta && *pasta ? std::string(pasta) : std::string();
}

std::string filePrinterJob(const std::string& folder, const std::string& jobName) {
    // The job's name keeps letters, digits, '-' and '_' only, so that no name
    // reaches outside the folder or makes an unreadable file name.
    std::string base;
    for (const unsigned char c : jobName) {
        if (base.size() >= 60) break;
        base += std::isalnum(c) || c == '-' || c == '_' ? char(c) : '_';
    }
    if (base.find_first_not_of('_') == std::string::npos) base = "impressao";
    std::error_code erro;
    std::filesystem::create_directories(folder, erro);
    if (erro) throw core::Exception("Não foi possível criar a pasta de impressão \"" + folder + "\": " + erro.message());
    const std::time_t agora = std::time(nullptr);
    std::tm partes{};
    localtime_r(&agora, &partes);
    char quando[32];
    std::strftime(quando, sizeof quando, "%Y%m%d-%H%M%S", &partes);
    for (int n = 1;; ++n) {
        const std::filesystem::path arquivo =
            std::filesystem::path(folder) / (base + "-" + quando + (n > 1 ? "-" + std::to_string(n) : "") + ".pdf");
        if (!std::filesystem::exists(arquivo, erro)) return arquivo.string();
    }
}

} // namespace io
