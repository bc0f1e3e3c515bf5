/*
 * Turns a stored attachment name and its bytes into a file on disk and passes its path to the
 * desktop's opener. AbreCopia relies on GravaCopia, which joins the folder checked by PastaPrivada
 * to the name cleaned by NomeSeguro, and opens nothing until the copy is complete and closed.
 * File-system failures are thrown as core::Exception, while an opener that does not start is
 * answered as false.
 */
#include "AnexoArquivo.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.h"
#include "io/files.h"
#include "io/process.h"

namespace anexos {

std::string NomeSeguro(std::string_view nome) {
    const std::size_t barra = nome.find_last_of("/\\");
    std::string_view ultimo = barra == std::string_view::npos ? nome : nome.substr(barra + 1);
    std::string limpo;
    for (unsigned char c : ultimo)
        if (c >= 0x20 && c != 0x7f) limpo.push_back(static_cast<char>(c));
    // Runs after the control characters are gone, so two dots that one of them kept apart are
    // caught too. The search restarts after each erase: "a...b" becomes "a.b", and "...." ends up
    // empty.
    for (std::size_t p; (p = limpo.find("..")) != std::string::npos;) limpo.erase(p, 2);
    const std::size_t inicio = limpo.find_first_not_of('.');
    limpo = inicio == std::string::npos ? std::string() : limpo.substr(inicio);
    return limpo.empty() ? std::string("anexo") : limpo;
}

std::string PastaPrivada() {
    const std::string pasta = io::tempFolder() + "velta-anexos-" + std::to_string(::getuid()) + "/";
    // EEXIST is the normal case from the second copy on; whatever stands there still has to pass
    // the checks below.
    if (::mkdir(pasta.c_str(), 0700) != 0 && errno != EEXIST)
        throw core::Exception("Não foi possível criar a pasta dos anexos " + pasta + ": " + std::strerror(errno));
    struct stat st {};
    // A folder of somebody else, or a link put in its place, is not used.
    if (::lstat(pasta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        throw core::Exception("A pasta dos anexos " + pasta + " não é de uso exclusivo deste usuário.");
    return pasta;
}

std::string GravaCopia(std::string_view nomeArmazenado, const core::Bytes& conteudo) {
    const std::string caminho = PastaPrivada() + NomeSeguro(nomeArmazenado);
    // An earlier copy of that name is replaced; a link in its place is not followed.
    if (::unlink(caminho.c_str()) != 0 && errno != ENOENT)
        throw core::Exception("Não foi possível substituir o arquivo " + caminho + ": " + std::strerror(errno));
    // O_EXCL makes the call fail if something appears at the path after the unlink.
    const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw core::Exception("Não foi possível gravar o arquivo " + caminho + ": " + std::strerror(errno));
    std::size_t escrito = 0;
    // write may take fewer bytes than asked, so the loop goes on from the first unwritten byte.
    while (escrito < conteudo.size()) {
        const ssize_t n = ::write(fd, conteudo.data() + escrito, conteudo.size() - escrito);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The text is taken before close, which may change errno.
            const std::string erro = std::strerror(errno);
            ::close(fd);
            throw core::Exception("Não foi possível gravar o arquivo " + caminho + ": " + erro);
        }
        escrito += static_cast<std::size_t>(n);
    }
    ::fchmod(fd, 0600);
    if (::close(fd) != 0) throw core::Exception("Não foi possível gravar o arquivo " + caminho + ": " + std::strerror(errno));
    return caminho;
}

bool AbreCopia(std::string_view nomeArmazenado, const core::Bytes& conteudo) {
    return io::openDocument(GravaCopia(nomeArmazenado, conteudo));
}

} // namespace anexos
