#pragma once
// Edit masks of fields (see core/editmask.h for the syntax).
#include <string>
#include <string_view>

#include "core/editmask.h"

namespace db {

using core::EditMask;
using core::maskedValue;

// The display text of a field with an edit mask: positions with nothing typed
// show the mask's blank character ("(51) 33__-____"). Not the platform's
// FormatMaskText (ui::formatMaskText), which shows them as spaces.
using core::maskDisplayText;

} // namespace db
