#pragma once
// Small value types of the window library: modal results, keys, shift states,
// alignment, cursors, border styles.
#include <cstdint>

namespace ui {

// Modal results, numbered as the platform numbers them (message-box answers use
// the same numbers: IDOK 1 ... IDNO 7).
using ModalResult = int;
inline constexpr ModalResult mrNone = 0;
inline constexpr ModalResult mrOk = 1;
inline constexpr ModalResult mrCancel = 2;
inline constexpr ModalResult mrAbort = 3;
inline constexpr ModalResult mrRetry = 4;
inline constexpr ModalResult mrIgnore = 5;
inline constexpr ModalResult mrYes = 6;
inline constexpr ModalResult mrNo = 7;
inline constexpr ModalResult mrAll = 8;
inline constexpr ModalResult mrNoToAll = 9;
inline constexpr ModalResult mrYesToAll = 10;
inline constexpr ModalResult mrClose = 11;

const char* modalResultName(ModalResult r);   // "mrOk", "mrYes", ... ("mr?" when unknown)

// A character delivered by a key press (a Unicode code point). Handlers set it
// to 0 to swallow the key.
using KeyChar = char32_t;

// Virtual key codes (the platform's numbers).
using Key = std::uint16_t;
inline constexpr Key VK_BACK = 0x08;
inline constexpr Key VK_TAB = 0x09;
inline constexpr Key VK_RETURN = 0x0D;
inline constexpr Key VK_SHIFT = 0x10;
inline constexpr Key VK_CONTROL = 0x11;
inline constexpr Key VK_MENU = 0x12;
inline constexpr Key VK_PAUSE = 0x13;
inline constexpr Key VK_ESCAPE = 0x1B;
inline constexpr Key VK_SPACE = 0x20;
inline constexpr Key VK_PRIOR = 0x21;
inline constexpr Key VK_NEXT = 0x22;
inline constexpr Key VK_END = 0x23;
inline constexpr Key VK_HOME = 0x24;
inline constexpr Key VK_LEFT = 0x25;
inline constexpr Key VK_UP = 0x26;
inline constexpr Key VK_RIGHT = 0x27;
inline constexpr Key VK_DOWN = 0x28;
inline constexpr Key VK_INSERT = 0x2D;
inline constexpr Key VK_DELETE = 0x2E;
inline constexpr Key VK_F1 = 0x70;   // VK_F1 + n - 1 is Fn, up to F12
inline constexpr Key VK_F2 = 0x71;
inline constexpr Key VK_F3 = 0x72;
inline constexpr Key VK_F4 = 0x73;
inline constexpr Key VK_F5 = 0x74;
inline constexpr Key VK_F6 = 0x75;
inline constexpr Key VK_F7 = 0x76;
inline constexpr Key VK_F8 = 0x77;
inline constexpr Key VK_F9 = 0x78;
inline constexpr Key VK_F10 = 0x79;
inline constexpr Key VK_F11 = 0x7A;
inline constexpr Key VK_F12 = 0x7B;
// Letters and digits use their upper-case ASCII codes ('A' .. 'Z', '0' .. '9').
inline constexpr Key VK_NUMPAD0 = 0x60;   // VK_NUMPAD0 + n is the keypad's digit n
inline constexpr Key VK_MULTIPLY = 0x6A;
inline constexpr Key VK_ADD = 0x6B;
inline constexpr Key VK_SEPARATOR = 0x6C;
inline constexpr Key VK_SUBTRACT = 0x6D;
inline constexpr Key VK_DECIMAL = 0x6E;
inline constexpr Key VK_DIVIDE = 0x6F;
// The punctuation keys. What each one types depends on the keyboard layout;
// the notes name it on the Brazilian ABNT2 layout.
inline constexpr Key VK_OEM_1 = 0xBA;        // ç Ç
inline constexpr Key VK_OEM_PLUS = 0xBB;     // = +
inline constexpr Key VK_OEM_COMMA = 0xBC;    // , <
inline constexpr Key VK_OEM_MINUS = 0xBD;    // - _
inline constexpr Key VK_OEM_PERIOD = 0xBE;   // . >
inline constexpr Key VK_OEM_2 = 0xBF;        // ; :
inline constexpr Key VK_OEM_3 = 0xC0;        // ' "
inline constexpr Key VK_ABNT_C1 = 0xC1;      // / ?
inline constexpr Key VK_ABNT_C2 = 0xC2;      // the keypad's "."
inline constexpr Key VK_OEM_4 = 0xDB;        // ´ `
inline constexpr Key VK_OEM_5 = 0xDC;        // ] }
inline constexpr Key VK_OEM_6 = 0xDD;        // [ {
inline constexpr Key VK_OEM_7 = 0xDE;        // ~ ^
inline constexpr Key VK_OEM_102 = 0xE2;      // \ |

// Shift state of a key or mouse event (a set of flags).
enum class Shift : std::uint8_t { None = 0, Shift = 1, Alt = 2, Ctrl = 4, Left = 8, Right = 16, Middle = 32, Double = 64 };
using ShiftState = Shift;
constexpr Shift operator|(Shift a, Shift b) { return static_cast<Shift>(static_cast<int>(a) | static_cast<int>(b)); }
constexpr Shift operator&(Shift a, Shift b) { return static_cast<Shift>(static_cast<int>(a) & static_cast<int>(b)); }
constexpr bool has(Shift set, Shift flag) { return (static_cast<int>(set) & static_cast<int>(flag)) != 0; }

// A menu shortcut: key code plus modifier bits, as the platform packs it.
using ShortCut = std::uint16_t;
inline constexpr ShortCut scNone = 0;
inline constexpr ShortCut scShift = 0x2000;
inline constexpr ShortCut scCtrl = 0x4000;
inline constexpr ShortCut scAlt = 0x8000;
constexpr ShortCut makeShortCut(Key key, Shift shift) {
    return static_cast<ShortCut>(key | (has(shift, Shift::Shift) ? scShift : 0) |
                                 (has(shift, Shift::Ctrl) ? scCtrl : 0) | (has(shift, Shift::Alt) ? scAlt : 0));
}

enum class Align { None, Top, Bottom, Left, Right, Client, Custom };
enum class Alignment { LeftJustify, RightJustify, Center };

// Cursors, with the platform's numbers.
using Cursor = int;
inline constexpr Cursor crDefault = 0;
inline constexpr Cursor crNone = -1;
inline constexpr Cursor crArrow = -2;
inline constexpr Cursor crCross = -3;
inline constexpr Cursor crIBeam = -4;
inline constexpr Cursor crSizeNESW = -6;
inline constexpr Cursor crSizeNS = -7;
inline constexpr Cursor crSizeNWSE = -8;
inline constexpr Cursor crSizeWE = -9;
inline constexpr Cursor crUpArrow = -10;
inline constexpr Cursor crHourGlass = -11;
inline constexpr Cursor crDrag = -12;
inline constexpr Cursor crNoDrop = -13;
inline constexpr Cursor crHSplit = -14;
inline constexpr Cursor crVSplit = -15;
inline constexpr Cursor crMultiDrag = -16;
inline constexpr Cursor crSQLWait = -17;
inline constexpr Cursor crNo = -18;
inline constexpr Cursor crAppStart = -19;
inline constexpr Cursor crHelp = -20;
inline constexpr Cursor crHandPoint = -21;

enum class BorderStyle { None, Single, Sizeable, Dialog, ToolWindow, SizeToolWin };
enum class BorderIcon : std::uint8_t { None = 0, SystemMenu = 1, Minimize = 2, Maximize = 4, Help = 8 };
constexpr BorderIcon operator|(BorderIcon a, BorderIcon b) { return static_cast<BorderIcon>(static_cast<int>(a) | static_cast<int>(b)); }
constexpr bool has(BorderIcon set, BorderIcon flag) { return (static_cast<int>(set) & static_cast<int>(flag)) != 0; }
enum class Position { Designed, Default, DefaultPosOnly, DefaultSizeOnly, ScreenCenter, DesktopCenter, MainFormCenter, OwnerFormCenter };
enum class WindowState { Normal, Minimized, Maximized };
enum class FormStyle { Normal, MDIChild, MDIForm, StayOnTop };
enum class CloseAction { None, Hide, Free, Minimize };

} // namespace ui
