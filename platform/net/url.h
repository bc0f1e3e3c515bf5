#pragma once
// Encoding of the values of a form body or a query string.
#include <string>
#include <string_view>

namespace net {

// Encodes a form field or query value (UTF-8 in). The text ends at its first NUL
// character. A-Z, a-z, 0-9 and @ ! $ ' ( ) * - . _ are copied; a space becomes
// "+"; any other character below 128 becomes "%XX" (upper-case hexadecimal);
// a character of 128 or above is written as the "%XX" triples of its UTF-8
// bytes, a character outside the Basic Multilingual Plane as one code point
// (four bytes). Invalid UTF-8 is encoded as U+FFFD.
std::string CodificaURL(std::string_view texto);
// The same, appended to `saida` (a form's body written in place).
void AcrescentaCodificado(std::string& saida, std::string_view texto);
// Encodes a value as one segment of a path: as CodificaURL ("/", "?", "#" and
// "%" encoded), with a space as "%20", and a segment made of dots alone ("."
// or "..") written as "%2E" each, so that the value can neither climb nor
// leave its segment.
std::string CodificaSegmentoURL(std::string_view texto);

} // namespace net
