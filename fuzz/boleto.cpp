// The bank slip readers answer or refuse a character that is not a digit with
// core::ConvertError, whatever the text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/errors.h"
#include "routines/Rotinas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        (void)Rotinas::ValidaDVCodigoBarras(text);
    } catch (const core::ConvertError&) {
    }
    try {
        (void)Rotinas::ValidaLinhaDigitavel(text);
    } catch (const core::ConvertError&) {
    }
    return 0;
}
