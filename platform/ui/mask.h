#pragma once
// The masked edits. The masks themselves ("99-9999-9999;0;_", "!99/99/9999;1;_")
// are described in core/editmask.h.
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"
#include "core/editmask.h"
#include "ui/stdctrls.h"

namespace ui {

using core::EditMask;
// The platform's FormatMaskText: the value laid into the mask with blanks as spaces.
using core::formatMaskText;

class CustomMaskEdit : public CustomEdit {
    VELTA_UI_CLASS("TCustomMaskEdit", CustomEdit)
public:
    explicit CustomMaskEdit(Component* owner = nullptr);
    const std::string& editMask() const { return mask_.source(); }
    void setEditMask(const std::string& mask);
    const EditMask& mask() const { return mask_; }
    bool isMasked() const { return !mask_.empty(); }
    // What the edit shows: literals and blank characters included.
    std::string editText() const;
    void setEditText(const std::string& t);
    // The value: see EditMask::unformat; literals kept when the mask says so.
    std::string maskedText() const;
    // Throws core::Exception when a required character is missing.
    void validateEdit() const;
    bool complete() const;

    // Text is the masked value; setting it lays the value into the mask.
    std::string text() const override { return maskedText(); }
    void setText(const std::string& t) override;
    void doExit() override;   // a modified, incomplete text refuses to let the focus go
    // Also moves the caret typing goes on from (a click inside the edit).
    void setSelStart(int s) override;

protected:
    void defaultKeyPress(KeyChar key) override;
    void keyDown(Key& key, Shift shift) override;
    void doEnter() override;

private:
    std::u32string cells() const;
    void storeCells(const std::u32string& shown);
    EditMask mask_;
    int caret_ = 0;   // cell index while typing
};

// The plain edit with a mask. Its Text is the masked value (maskedText()).
class MaskEdit : public CustomMaskEdit {
    VELTA_UI_CLASS("TMaskEdit", CustomMaskEdit)
public:
    explicit MaskEdit(Component* owner = nullptr) : CustomMaskEdit(owner) {}
};

// A date typed as dd/mm/yyyy.
class DateEdit : public CustomMaskEdit {
    VELTA_UI_CLASS("TDateEdit", CustomMaskEdit)
public:
    explicit DateEdit(Component* owner = nullptr);
    // 0 when the edit is empty; throws core::ConvertError when the text is not a date.
    core::DateTime date() const;
    // 0 empties the edit.
    void setDate(core::DateTime d);
    bool empty() const;
    void doExit() override;   // an invalid date refuses to let the focus go
};

} // namespace ui
