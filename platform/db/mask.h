#pragma once
// Edit masks of fields (see core/editmask.h for the syntax).
#include <string>
#include <string_view>

#include "core/editmask.h"

namespace db {

using core::EditMask;
using core::maskedValue;

// The display text of a field with an edit mask: positions with nothing typed
// show the mask's blank character ("(51) 33__-____").
inline std::string formatMaskText(std::string_view editMask, std::string_view value) {
    return core::maskDisplayText(editMask, value);
}

} // namespace db
