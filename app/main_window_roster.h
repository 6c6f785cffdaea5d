#pragma once
#include <cstdint>
#include <span>
#include <type_traits>

#include "platform/window.h"
#include "util/object_base.h"
#include "util/wide_text.h"

class rg_ZhuChuangKouLei;

// The main window's members, one row each in declaration order: the UI dump, the object stream,
// the event bindings, the control builder and the window state all read this one list, so a
// member is named, typed and placed in one line.

enum class MemberKind : uint8_t {
    Value,            // a plain field: number, text, list
    Editor,           // the web page editor
    Banner,           // the brand banner
    Heading,          // heading label
    Button,           // button that clicks into the dispatcher
    CheckBox,         // check box
    Radio,            // check box drawn as a radio button
    ComboBox,         // combo box
    Popup,            // white shape box, hidden until opened
    PicturePanel,     // the picture-matching settings
    PictureBox,       // the framework's picture box
    Timer,            // the framework's timer control
    ScrollBox,        // scroll box
    LayoutContainer,  // the framework's layout container
    Label,            // the framework's label
    Hyperlink,        // the framework's hyperlink label
    RadioGroup,       // radio group over check boxes
    LayoutRecord,     // recorded positions for the proportional relayout
    AiRecord,         // the AI state record
    OutlineRows,      // an array of outline-row controls, one per row
    ThreadPool,       // thread pool
    Mutex,            // the framework's mutex
    TipBox,           // tip box
    Hover,            // hover detector
    Bitmap,           // picture pixels, no state
    PictureWindow,    // the picture display window
    RelayHolder,      // the relay connection's holder
};

// Typed access to one member for code that walks the roster. Outline-row arrays have `count`
// elements; every other member has one, index 0.
struct MemberAccess {
    int (*count)(const rg_ZhuChuangKouLei&) = nullptr;
    // Null for members that are no framework object.
    ObjectBase* (*object)(rg_ZhuChuangKouLei&, int index) = nullptr;
    // An empty window for members without one.
    plat::Window (*window)(const rg_ZhuChuangKouLei&, int index) = nullptr;
    // The control's text for the dump; empty for controls that have none.
    WideText (*text)(const rg_ZhuChuangKouLei&, int index) = nullptr;
    // Null for members that are no state (picture pixels).
    void (*save)(ObjectStream&, const rg_ZhuChuangKouLei&) = nullptr;
    void (*load)(ObjectStream&, rg_ZhuChuangKouLei&) = nullptr;
    // Where the member lies in the window object; the roster's order is the declaration order.
    const void* (*address)(const rg_ZhuChuangKouLei&) = nullptr;
};

// A rectangle in design pixels.
struct DesignRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// What the builder sets on a control, in the words of the control tables.
namespace look {
inline constexpr int32_t NoColour = -1;
inline constexpr int32_t DefaultTheme = -2;  // ApplyDefaultTheme: green on light green
enum Flag : uint32_t {
    Hidden = 1u << 0,
    NoTabStop = 1u << 1,
    WhiteStates = 1u << 2,        // background and border 0xFFFFFF in all four states
    TransparentStates = 1u << 3,  // border, pressed border and backgrounds from the parent
    HoverBorderFromParent = 1u << 4,
    NoLeftPadding = 1u << 5,
    NoIconGap = 1u << 6,
    Checked = 1u << 7,
    HeadingStyle = 1u << 8,  // font 13, guide line, green theme colour
    NoLines = 1u << 9,
    MultiLine = 1u << 10,
    NoDropDownButton = 1u << 11,
    ItemColours = 1u << 12,
    TextFromFirstItem = 1u << 13,  // a combo box's initial text is its first list item
    TabStop = 1u << 14,            // a control that is no tab stop by itself becomes one
};
}  // namespace look

struct ControlLook {
    // Member whose window holds the control; null: the form itself.
    const char16_t* parent = nullptr;
    // Created right after that member instead of at its own place in the list.
    const char16_t* builtAfter = nullptr;
    DesignRect rect;
    int id = 0;  // 0: the builder makes no window for the member
    // Button or label text, check-box text, combo-box caption.
    const char16_t* text = nullptr;
    const char16_t* tip = nullptr;
    const char16_t* font = nullptr;
    int32_t theme = look::NoColour;  // a button's theme base colour, or the heading's theme colour
    int32_t textColour = look::NoColour;
    int32_t backColour = look::NoColour;
    int32_t borderColour = look::NoColour;
    int32_t icon = 0;       // icon resource; for combo boxes the icon of slot 0 on
    int32_t iconCount = 0;  // combo boxes: icon slots from `icon` on
    int32_t iconSize = 0;
    const WideText* list = nullptr;         // combo boxes: the items
    int32_t selected = -1;                  // combo boxes: the item selected at start
    const WideText* initialText = nullptr;  // combo boxes and the editor
    int32_t mode = 0;                       // combo boxes: 1 editable
    int32_t hoverDelay = 0;
    int32_t integerTag = 0;
    uint32_t flags = 0;
};

struct RosterRow {
    const char16_t* name;  // arrays of twenty as "AudienceBoxes[i]"
    MemberKind kind;
    MemberAccess access;
    ControlLook look = {};
};

// Members whose windows the UI dump lists, and those of them whose text it gives.
[[nodiscard]] constexpr bool IsDumped(MemberKind kind) {
    switch (kind) {
        case MemberKind::Editor:
        case MemberKind::Banner:
        case MemberKind::Heading:
        case MemberKind::Button:
        case MemberKind::CheckBox:
        case MemberKind::Radio:
        case MemberKind::ComboBox:
        case MemberKind::Popup:
        case MemberKind::PicturePanel:
        case MemberKind::PictureBox:
        case MemberKind::Timer:
        case MemberKind::ScrollBox:
        case MemberKind::LayoutContainer:
        case MemberKind::Label:
        case MemberKind::Hyperlink:
        case MemberKind::OutlineRows:
        case MemberKind::TipBox:
        case MemberKind::RelayHolder:
            return true;
        default:
            return false;
    }
}
[[nodiscard]] constexpr bool HasDumpText(MemberKind kind) {
    switch (kind) {
        case MemberKind::Heading:
        case MemberKind::Button:
        case MemberKind::CheckBox:
        case MemberKind::Radio:
        case MemberKind::ComboBox:
        case MemberKind::Label:
        case MemberKind::Hyperlink:
        case MemberKind::OutlineRows:
            return true;
        default:
            return false;
    }
}

// Every member in declaration order.
[[nodiscard]] std::span<const RosterRow> MainWindowRoster();
// The row of that name; null when there is none.
[[nodiscard]] const RosterRow* FindRosterRow(const WideText& name);
