/*
 * Wraps a plat::RichEdit as a plain-text input with the program's font, file drops and its own
 * right-click menu. Text, read-only state and background colour set without a window are stored
 * and applied by Create, and the getters read the window once it exists. A right button press
 * enables menu items from the edit's state, tracks the menu at the cursor and runs the chosen
 * command through OnMenuCommand. Key presses and dropped files go to the KeyDown and FilesDropped
 * slots.
 */
#include "widgets/rich_edit.h"

#include "platform/outside_world.h"
#include "widgets/font_description.h"

namespace {
constexpr int MenuTopLevel = 9000;
}

// Only the menu and the font description are copied. The copy has a fresh edit with no window, no
// pending text, and default read-only and colour state.
rg_KorvaneChaoJiBianJiKuang1::rg_KorvaneChaoJiBianJiKuang1(const rg_KorvaneChaoJiBianJiKuang1& other)
    : Generated(), plat::WindowListener(), menu(other.menu), font_(other.font_) {}

rg_KorvaneChaoJiBianJiKuang1& rg_KorvaneChaoJiBianJiKuang1::operator=(
    const rg_KorvaneChaoJiBianJiKuang1& other) {
    if (this != &other) {
        menu = other.menu;
        font_ = other.font_;
    }
    return *this;
}

rg_KorvaneChaoJiBianJiKuang1::~rg_KorvaneChaoJiBianJiKuang1() {
    Destroy();
}

void rg_KorvaneChaoJiBianJiKuang1::Setup() {
    font_ = u"微软雅黑, 11, 0, 0, 0, 0, 0";
    if (WindowExists()) edit_.setFont(FontSpecFromDescription(font_));
}

bool rg_KorvaneChaoJiBianJiKuang1::Create(const plat::Window& parent, int x, int y, int width, int height,
                                          int id, uint32_t styleBits) {
    // This object is the edit's listener, so onMouse, onKey and onFilesDropped receive its events.
    // On failure nothing else is applied.
    if (!edit_.create(parent, x, y, width, height, id, styleBits, this)) return false;
    edit_.setFont(FontSpecFromDescription(font_));
    edit_.window().acceptFileDrops(true);
    if (pendingText_) {
        edit_.setText(*pendingText_);
        // Cleared so that GetText reads the window from now on.
        pendingText_.reset();
    }
    if (readOnly_) edit_.setReadOnly(true);
    if (backColour_) edit_.setBackgroundColour(*backColour_);
    return true;
}

void rg_KorvaneChaoJiBianJiKuang1::Destroy() {
    FilesDropped.unbind();
    KeyDown.unbind();
    plat::Window& w = edit_.window();
    if (w.exists()) {
        // The listener is cleared first, so the window's teardown does not call back into this
        // object.
        w.setListener(nullptr);
        w.destroy();
    }
}

void rg_KorvaneChaoJiBianJiKuang1::CopyFrom(rg_KorvaneChaoJiBianJiKuang1& other) {
    if (this == &other) return;
    font_ = other.font_;
    // ShareFrom builds the other menu if needed, and both then use that same built menu.
    menu.ShareFrom(other.menu);
}

WideText rg_KorvaneChaoJiBianJiKuang1::GetText() const {
    return WindowExists() ? edit_.text() : pendingText_.value_or(WideText());
}

void rg_KorvaneChaoJiBianJiKuang1::SetText(const WideText& text) {
    if (WindowExists())
        edit_.setText(text);
    else
        pendingText_ = text;
}

void rg_KorvaneChaoJiBianJiKuang1::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    edit_.setReadOnly(readOnly);
}

bool rg_KorvaneChaoJiBianJiKuang1::IsReadOnly() const {
    return WindowExists() ? edit_.isReadOnly() : readOnly_;
}

void rg_KorvaneChaoJiBianJiKuang1::SetBackColour(plat::ColourRef colour) {
    backColour_ = colour;
    edit_.setBackgroundColour(colour);
}

void rg_KorvaneChaoJiBianJiKuang1::ShowMenu() {
    const auto [start, end] = edit_.selection();
    // Example: a selection (4, 4) is empty, so cut, delete and copy are disabled.
    const bool hasSelection = end - start != 0;
    menu.EnableItem(9001, edit_.canUndo());
    menu.EnableItem(9002, hasSelection && !edit_.isReadOnly());
    menu.EnableItem(9005, hasSelection && !edit_.isReadOnly());
    menu.EnableItem(9003, hasSelection);
    menu.EnableItem(9004, edit_.canPaste());
    menu.EnableItem(9006, true);
    window().setFocus();
    const plat::Point at = plat::Outside().cursorPos();
    // The menu opens 3 pixels right of and below the cursor. Track gives 0 when nothing is chosen,
    // and OnMenuCommand ignores that.
    OnMenuCommand(menu.Track(MenuTopLevel, plat::Point{at.x + 3, at.y + 3}, window()));
}

void rg_KorvaneChaoJiBianJiKuang1::OnMenuCommand(int commandId) {
    switch (commandId) {
        case 9001:
            edit_.undo();
            break;
        case 9002:
            edit_.cut();
            break;
        case 9003:
            edit_.copy();
            break;
        case 9004:
            edit_.paste();
            break;
        case 9005:
            edit_.clearSelection();
            break;
        case 9006:
            edit_.selectAll();
            break;
        default:
            break;
    }
}

bool rg_KorvaneChaoJiBianJiKuang1::onMouse(const plat::Window& /*window*/, const plat::MouseEvent& event) {
    // Other mouse actions return false and stay with the edit.
    if (event.action != plat::MouseAction::RightDown) return false;
    ShowMenu();
    return true;
}

bool rg_KorvaneChaoJiBianJiKuang1::onKey(const plat::Window& /*window*/, const plat::KeyEvent& event) {
    if (!event.down) return false;
    return KeyDown.fire(this, event.virtualKey, static_cast<int32_t>(event.keyFlags)) != 0;
}

void rg_KorvaneChaoJiBianJiKuang1::onFilesDropped(const plat::Window& /*window*/,
                                                  const std::vector<WideText>& paths) {
    rg_KorvaneWenBenShuZuLei list;
    for (const WideText& path : paths) list.Append(path);
    FilesDropped.fire(this, list);
}
