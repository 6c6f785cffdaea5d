#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/edit_box.h"
#include "platform/open_list.h"
#include "util/containers.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "util/thread_pool.h"
#include "util/wide_text.h"
#include "widgets/combo_items.h"
#include "widgets/control_frame.h"
#include "widgets/date_time_entry.h"
#include "widgets/font_description.h"
#include "widgets/hover_detector.h"
#include "widgets/member_handles.h"
#include "widgets/picture_group.h"
#include "widgets/scroll_bar.h"

// The combo box's items as a streamable member: the count, then each item.
class ComboItemArray : public ObjectBase, public ComboItems {
public:
    ComboItemArray() = default;
    ComboItemArray(const ComboItemArray& other) : ObjectBase(), ComboItems(other) {}
    ComboItemArray& operator=(const ComboItemArray& other) {
        ComboItems::operator=(other);
        return *this;
    }
    [[nodiscard]] rg_KorvaneXiangMu* at(int index) const { return get(index); }
    friend bool operator==(const ComboItemArray& a, const ComboItemArray& b) {
        return static_cast<const ComboItems&>(a) == static_cast<const ComboItems&>(b);
    }
    QUORELLA_HAND_WRITTEN_OBJECT(ComboItemArray)
};

// The list's scroll bar, made on first use and owned by the combo box. A copy makes its own; in a
// stream it is a 32-bit word that loading reads and discards.
class OwnedScrollBar : public ObjectBase {
public:
    OwnedScrollBar() = default;
    OwnedScrollBar(const OwnedScrollBar&) : ObjectBase() {}
    OwnedScrollBar& operator=(const OwnedScrollBar&) { return *this; }
    ~OwnedScrollBar() override;

    std::unique_ptr<rg_KorvaneGunDongTiao1> bar;

    friend bool operator==(const OwnedScrollBar&, const OwnedScrollBar&) { return true; }
    QUORELLA_HAND_WRITTEN_OBJECT(OwnedScrollBar)
};

// The item icons and the refresh queue as members compared by value.
class ComboIcons : public rg_KorvaneTuPianZu {
public:
    friend bool operator==(const ComboIcons& a, const ComboIcons& b) { return a.equals(b); }
};
class ComboRefreshQueue : public rg_KorvaneDuiLieLei {
public:
    friend bool operator==(const ComboRefreshQueue& a, const ComboRefreshQueue& b) { return a.equals(b); }
};

// A rectangle in a parent's client coordinates.
class rg_JuXingLei : public Generated<rg_JuXingLei> {
public:
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    QUORELLA_OBJECT(rg_JuXingLei, left, top, right, bottom)
};

// Opens the colour chooser next to `anchor` starting at `colour`; the chosen colour, or -1 when the
// user closed it without choosing. The colour chooser window (OpenColourChooser) unless replaced;
// empty: choosing the custom colour acts as a cancel.
using ComboColourChooser = std::function<int32_t(const plat::Window& anchor, int32_t colour)>;
[[nodiscard]] ComboColourChooser& ComboColourChooserHook();

// The owner-drawn combo box: an optional icon and caption, the current text (drawn on the face or
// typed into a frameless edit part laid over it) and a button of three squares; its drop-down list
// is drawn inside the control, which grows by the list's height and, inside a child panel, moves
// into the top-level window while the list is open. Modes: 2 list only, 1 editable (TextChanged),
// 0 edit part without text events. Children: edit part 101, back surface 102, visible surface 103,
// timer 104, and the list's scroll bar 0xFFFF made on first use.
//
// Members marked (owners) have no setter: owners write them before creation or follow them with
// Refresh. The items and group names are public for owners that refill the list directly.
class rg_KorvaneZuGeKuang1 : public Generated<rg_KorvaneZuGeKuang1, ControlFrame> {
public:
    static constexpr int EditId = 101;
    static constexpr int BackSurfaceId = 102;
    static constexpr int VisibleSurfaceId = 103;
    static constexpr int PollTimerId = 104;
    static constexpr int ScrollBarId = 0xFFFF;
    static constexpr int OutsidePressPollMs = 50;
    static inline const WideText UrlHint = u"右击可以打开网址";
    static inline const WideText ColourHint = u"如果需要定位上次颜色，按住Ctrl键再弹出列表";

    int32_t iconDrawWidth = 0;  // (owners) 0 draws at the picture's own size
    int32_t iconDrawHeight = 0;
    int32_t NoTabStop = 0;
    WideText Caption;
    int32_t captionWidth = 0;
    int32_t captionHeight = 0;  // only for a multi-line caption
    int32_t ColourList = 0;     // (owners) 1: a colour list
    int32_t CustomColour = 0;   // what item 0 of a colour list stands for
    OwnedScrollBar scrollBar;
    ComboItemArray items;
    ComboIcons icons;
    int32_t FaceHeight = 0;
    int32_t LineHeight = 0;
    int32_t RedrawEnabled = 1;  // (owners) while 0 Refresh does nothing
    int32_t shown = 0;
    rg_KorvaneZiTiLei1 font;
    int32_t UrlMode = 0;  // (owners) 1 or 2: a right click opens the selected item's address
    WideText TipText;
    WideText fontText;
    int32_t Numbered = 0;           // (owners)
    int32_t IconZeroByDefault = 1;  // (owners)
    int32_t IconHeight = 0;
    int32_t IconWidth = 0;
    int32_t reselectIndex = 0;
    WideText ParameterSeparator = u"|";
    int32_t SelectedIndex = -1;
    int32_t requestedIndex = -1;
    int32_t DateTimeEntry = 0;  // (owners) 1: the edit part is a segmented date and time entry
    int32_t ListOpen = 0;
    int32_t Padding = 5;  // (owners) design pixels
    int32_t BorderColour = 0xAD9EB1;
    int32_t HoverBorderColour = 0xFF8800;  // (owners)
    int32_t BackColour = 0xECECEC;
    int32_t hovered = 0;
    int32_t overButton = 0;
    rg_KorvaneYiRuYiChuShiJianLei hoverDetector;
    int32_t drawX = 0;
    int32_t drawY = 0;
    int32_t appliedOpenState = 0;
    int32_t FirstVisibleRow = 0;
    TextArray groupNames;
    int32_t ZeroPadNumbers = 1;  // (owners)
    int32_t opensUpward = 0;
    int32_t ListHeight = 0;
    ComboRefreshQueue refreshQueue;
    int32_t CaptionColour = 0xC06000;  // (owners)
    WideText savedTip;
    int32_t ItemColourEnabled = 0;
    int32_t numberedCount = 0;
    int32_t NoButton = 0;
    int32_t selfResizeGuard = 0;
    int32_t lastHotRow = -1;
    int32_t HotRow = -1;
    int32_t pointerInside = 0;
    rg_JuXingLei savedPosition;
    int32_t Mode = 2;
    int32_t Disabled = 0;
    int32_t OpenScroll = 1;  // (owners) 1 to the selection, 2 to the top, else kept
    int32_t ownPress = 0;
    int32_t clickArmed = 0;
    int32_t OpenWhenEmpty = 0;   // (owners)
    int32_t PasteWhenEmpty = 0;  // (owners)
    int32_t faceFocused = 0;
    WindowReference homeParent;
    WindowReference topLevelWindow;
    int32_t typedDigits = 0;
    QUORELLA_OBJECT_DERIVED(rg_KorvaneZuGeKuang1, ControlFrame, iconDrawWidth, iconDrawHeight, NoTabStop,
                            Caption, captionWidth, captionHeight, ColourList, CustomColour, scrollBar, items,
                            icons, FaceHeight, LineHeight, RedrawEnabled, shown, font, UrlMode, TipText,
                            fontText, Numbered, IconZeroByDefault, IconHeight, IconWidth, reselectIndex,
                            ParameterSeparator, SelectedIndex, requestedIndex, DateTimeEntry, ListOpen,
                            Padding, BorderColour, HoverBorderColour, BackColour, hovered, overButton,
                            hoverDetector, drawX, drawY, appliedOpenState, FirstVisibleRow, groupNames,
                            ZeroPadNumbers, opensUpward, ListHeight, refreshQueue, CaptionColour, savedTip,
                            ItemColourEnabled, numberedCount, NoButton, selfResizeGuard, lastHotRow, HotRow,
                            pointerInside, savedPosition, Mode, Disabled, OpenScroll, ownPress, clickArmed,
                            OpenWhenEmpty, PasteWhenEmpty, faceFocused, homeParent, topLevelWindow,
                            typedDigits)

    // Handlers: handler(receiver, combo box, extra, arguments...); the comment gives the arguments.
    EventSlot<> SelectionChanged;
    EventSlot<> TextChanged;
    EventSlot<> DropDownOpening;  // non-zero ends the opening (ListOpen stays 1, nothing drawn)
    EventSlot<> DropDownClosed;
    EventSlot<int32_t, int32_t> KeyDown;  // key code, key flags
    EventSlot<int32_t, int32_t> KeyUp;
    EventSlot<int32_t> ItemColour;                    // the colour so far; returns the face text's colour
    EventSlot<int32_t, int32_t, int32_t> MouseMoved;  // x, y, key flags
    EventSlot<> MouseEntered;
    EventSlot<> MouseLeft;
    EventSlot<int32_t, int32_t, int32_t> MouseDown;  // x, y, key flags
    EventSlot<> Clicking;                            // exactly 1 cancels the click
    EventSlot<int32_t> ItemChoosing;                 // row; non-zero cancels the choice
    EventSlot<> ItemChosen;
    EventSlot<WideText&> SelectionChanging;  // the text to write; non-zero: the handler wrote it
    EventSlot<> ColourChosen;
    EventSlot<> FocusGained;
    EventSlot<> FocusLost;
    EventSlot<> RightClicked;
    EventSlot<> DoubleClicked;
    EventSlot<plat::Window> EditFocusLost;  // the edit part
    EventSlot<plat::Window> EditFocusGained;

    rg_KorvaneZuGeKuang1();
    rg_KorvaneZuGeKuang1(const rg_KorvaneZuGeKuang1& other);
    rg_KorvaneZuGeKuang1& operator=(const rg_KorvaneZuGeKuang1& other);
    ~rg_KorvaneZuGeKuang1() override;

    [[nodiscard]] static const ClassDescriptor& ClassInfo() { return descriptor(); }
    void CopyFrom(const rg_KorvaneZuGeKuang1& other) { *this = other; }
    // Unbinds the events, drops the scroll bar and destroys the windows; the values stay.
    void Destroy();

    template <class Handler>
    void BindSelectionChanged(Handler handler, EventReceiver* receiver) {
        SelectionChanged.bind(handler, receiver);
    }
    template <class Handler>
    void BindDropDownClosed(Handler handler, EventReceiver* receiver) {
        DropDownClosed.bind(handler, receiver);
    }
    template <class Handler>
    void BindKeyDown(Handler handler, EventReceiver* receiver) {
        KeyDown.bind(handler, receiver);
    }
    template <class Handler>
    void BindItemColour(Handler handler, EventReceiver* receiver) {
        ItemColour.bind(handler, receiver);
    }
    template <class Handler>
    void BindMouseLeft(Handler handler, EventReceiver* receiver) {
        MouseLeft.bind(handler, receiver);
    }
    template <class Handler>
    void BindSelectionChanging(Handler handler, EventReceiver* receiver) {
        SelectionChanging.bind(handler, receiver);
    }
    template <class Handler>
    void BindFocusLost(Handler handler, EventReceiver* receiver) {
        FocusLost.bind(handler, receiver);
    }
    template <class Handler>
    void BindDoubleClicked(Handler handler, EventReceiver* receiver) {
        DoubleClicked.bind(handler, receiver);
    }

    // Properties.
    void SetCaption(const WideText& caption);
    [[nodiscard]] const WideText& GetCaption() const { return Caption; }
    void SetTip(const WideText& text) { ComposeTip(text); }
    // The tooltip: the text plus the right-click and colour-list hints.
    void ComposeTip(const WideText& text);
    void SetFont(const WideText& description);
    void ApplyFont(const WideText& description, int32_t noRedraw, int32_t forceIcons);
    void MeasureCaption();
    // Renders an SVG resource into an icon slot (at IconWidth x IconHeight, or square at LineHeight).
    void SetItemIcon(int32_t resourceId, int32_t slot);
    void SetItemIcon0(int32_t resourceId) { SetItemIcon(resourceId, 0); }
    void SetItemIcon1(int32_t resourceId) { SetItemIcon(resourceId, 1); }
    void SetItemIcon2(int32_t resourceId) { SetItemIcon(resourceId, 2); }
    void SetItemIcon3(int32_t resourceId) { SetItemIcon(resourceId, 3); }
    void SetItemIcon4(int32_t resourceId) { SetItemIcon(resourceId, 4); }
    void SetItemIcon5(int32_t resourceId) { SetItemIcon(resourceId, 5); }
    void SetItemIcon6(int32_t resourceId) { SetItemIcon(resourceId, 6); }
    void SetItemIcon7(int32_t resourceId) { SetItemIcon(resourceId, 7); }
    void SetMode(int32_t mode);
    // A shown edit part (modes 0 and 1) takes the keyboard focus, its caret after the text.
    void FocusEditPart();
    void SetDisabled(int32_t flag);
    // Before creation: a multi-line edit part with a vertical scroll bar whose long lines wrap.
    void SetMultiLine();
    void DisableTabStop();
    void HideDropDownButton();
    void EnableItemColour() { ItemColourEnabled = 1; }
    void SetBorderColour(int32_t colour);
    void SetBackColour(int32_t colour);
    // Colour lists: the first item from 1 valued `colour` is selected, else item 0; no event.
    void SetColour(int32_t colour);
    [[nodiscard]] int32_t GetColour() const;

    // Text and selection.
    [[nodiscard]] WideText GetText() const;
    // The edit part's text (mode 1); the selection is left as it is.
    void SetText(const WideText& text) {
        setEditText(text);
        Refresh(0);
    }
    int32_t SelectItem(int32_t index);
    void SetSelectedIndex(int32_t index) { SelectItem(index); }
    [[nodiscard]] int32_t GetSelectedIndex() const;
    void SelectItemByText(const WideText& text);

    // Items.
    void SetItemsText(const WideText& text);
    void AddItem(const WideText& text, const WideText& groupName);
    void InsertItem(int32_t position, const WideText& text, int32_t iconIndex, const WideText& groupName);
    void RemoveItem(int32_t index);
    void SetItemText(int32_t index, const WideText& text);
    [[nodiscard]] WideText GetItemText(int32_t index) const;
    [[nodiscard]] int32_t GetItemValue(int32_t index) const;
    [[nodiscard]] int32_t FindSeparator() const;
    [[nodiscard]] int32_t ContainsItem(const WideText& text) const;

    // Lays out and redraws the whole control (the argument is not used).
    void Refresh(int32_t unused = 0);
    void ToggleDropDown();
    // The list's scroll bar, created on first use.
    rg_KorvaneGunDongTiao1& GetScrollBar();
    // A key of the date and time entry (-1 after a click or a list choice). 0 for -1, else 1.
    int32_t EditDateTimeSegment(int32_t key);

    // Derived lengths.
    [[nodiscard]] int32_t PaddingPixels() const;
    [[nodiscard]] int32_t ButtonLeft() const;
    [[nodiscard]] int32_t RowHeight() const;
    [[nodiscard]] int32_t VisibleRowCount() const;
    // Where the edit part (modes 0 and 1) starts, from the control's left edge.
    [[nodiscard]] int32_t EditPartLeft() const { return editLeft() + 1; }

    [[nodiscard]] plat::EditBox& editPart() { return *edit_; }
    [[nodiscard]] rg_painter& backSurface() { return face(); }
    [[nodiscard]] rg_painter& visibleSurface() { return surface(); }
    [[nodiscard]] plat::Timer& pollTimer() { return timer(); }
    [[nodiscard]] bool hasScrollBar() const { return scrollBar.bar != nullptr; }

protected:
    void Paint(rg_painter& face) override;
    void OnCreated() override;
    void OnResized(int width, int height) override;
    void OnShown(bool first) override;
    bool OnSurfaceMouse(const plat::MouseEvent& event) override;
    void OnSurfaceFocus(bool gained) override;
    void OnTimerTick() override;

    void onResized(const plat::Window& window, int width, int height) override;
    bool onMouse(const plat::Window& window, const plat::MouseEvent& event) override;
    bool onWheel(const plat::Window& window, const plat::WheelEvent& event) override;
    bool onKey(const plat::Window& window, const plat::KeyEvent& event) override;
    bool onChar(const plat::Window& window, char16_t unit, uint32_t keyFlags) override;
    void onFocus(const plat::Window& window, bool gained) override;
    void onTextChanged(const plat::Window& window) override;

private:
    // The edit part's box; a copy of the combo box gets a box of its own.
    struct EditHolder {
        std::unique_ptr<plat::EditBox> box = std::make_unique<plat::EditBox>();
        EditHolder() = default;
        EditHolder(const EditHolder&) : EditHolder() {}
        EditHolder& operator=(const EditHolder&) { return *this; }
        plat::EditBox& operator*() const { return *box; }
        plat::EditBox* operator->() const { return box.get(); }
    };

    void bindInternal();
    [[nodiscard]] WideText editText() const;
    void setEditText(const WideText& text);
    [[nodiscard]] bool editExists() const { return edit_->window().exists(); }
    void renderIcons();
    void applyTip(const WideText& text);

    // Mouse and keys.
    void leftUp(const plat::MouseEvent& event);
    void rightUp();
    void mouseMove(const plat::MouseEvent& event);
    int32_t onHoverLeft(ObjectBase* sender, int32_t extra, plat::Window control, plat::Window same,
                        int32_t tag);
    int32_t onRefreshQueued(ObjectBase* sender, int32_t extra);
    void wheelStep(const plat::WheelEvent& event);
    bool editMouse(const plat::MouseEvent& event);
    void openSelectedAddress();
    // A list that held the focus hands it back as it closes (see plat::OpenListWatch::returnFocus),
    // so that the face loses it and FocusLost follows.
    void returnFocus();
    // A press on the open list's scroll bar took the focus: the face takes it before the bar hides.
    void takeFocusFromScrollBar();

    // The list.
    void openList();
    void closeList();
    // Esc, a press elsewhere, the box around it hidden: the list closes and nothing is chosen.
    void closeListWithoutChoice();
    void scrollTo(int32_t position);
    void computeListHeight(int32_t top, int32_t parentHeight);
    void applyPlacement();
    void moveSelf(int x, int y, int width, int height);
    void drawList(rg_painter& surface);
    void drawFace(rg_painter& surface);
    void drawRow(rg_painter& surface, const rg_KorvaneXiangMu& item, int32_t height, bool hot, bool selected,
                 bool textSuppressed, int32_t rightReserve, bool faceRow, int32_t number);
    [[nodiscard]] int32_t hotRowAt(int32_t y) const;
    [[nodiscard]] int32_t visibleScrollBarWidth() const;
    [[nodiscard]] int32_t editLeft() const;
    // Disabled by SetDisabled, or with a window that holds it: drawn in grey.
    [[nodiscard]] bool drawnDisabled() const { return Disabled || DrawnState() == StateDisabled; }
    int32_t onScrollPosition(ObjectBase* sender, int32_t extra, int32_t position);
    int32_t onScrollMouseDown(ObjectBase* sender, int32_t extra, int32_t x, int32_t y, uint32_t flags);
    int32_t onScrollMouseUp(ObjectBase* sender, int32_t extra, int32_t x, int32_t y, uint32_t flags);

    EditHolder edit_;
    // Closes the open list with whatever closes the window it belongs to.
    plat::OpenListWatch listWatch_;
    // Kept while the edit part has no window, and written into it when it is made.
    WideText pendingEditText_;
    uint32_t editStyle_ = plat::edit_style::NoHideSelection | plat::edit_style::AutoHorizontalScroll;
};
