#pragma once
// The copy of a stored attachment written for opening. The stored name comes
// from the database: only its last path part is used, cleaned, and the copy
// goes into a folder of the user's own (mode 0700) as a file only the user
// may read and write (0600, never executable), replacing an earlier copy of
// that name; then the desktop's opener gets it.
#include <string>
#include <string_view>

#include "core/variant.h"

namespace anexos {

// The last path part of `nome` ("/" and "\" both separate) without "..",
// control characters and leading dots; "anexo" when nothing is left.
std::string NomeSeguro(std::string_view nome);

// The user's private folder for attachment copies (created when missing);
// refuses a folder that is not the user's alone.
std::string PastaPrivada();

// Writes the copy and answers its path.
std::string GravaCopia(std::string_view nomeArmazenado, const core::Bytes& conteudo);

// Writes the copy and hands it to the desktop's opener; false when the opener
// could not be started.
bool AbreCopia(std::string_view nomeArmazenado, const core::Bytes& conteudo);

} // namespace anexos
