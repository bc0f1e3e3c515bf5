#pragma once
// The engine's own PDF writer (private to the report engine, not installed).
#include <optional>
#include <string>

#include "report/document.h"
#include "report/output.h"

namespace report::detail {

// The document as the bytes of a PDF file, drawn the way the Qt painter draws
// it: texts as the glyphs of their fonts at the laid-out positions, shapes,
// frames, backgrounds and bar codes as vector paths. Each font is embedded as a
// TrueType subset of the glyphs the file shows, cut from the font's tables read
// once for the process. Nothing is written (std::nullopt) for a document
// without pages, or when an item needs Qt's engine: rich text, pictures, an
// underlined or struck-out font, a translucent colour, a font without TrueType
// outlines or that Qt would have to embolden or slant itself, or a text whose
// characters are not one glyph each of its font (a missing glyph, combining
// marks, scripts that need shaping).
std::optional<std::string> ownPdf(const Document& doc, const PdfOptions& options);

} // namespace report::detail
