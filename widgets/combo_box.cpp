/*
 * Carries the combo box's streamable member types, its construction and teardown, its properties
 * and its text, selection and item operations. The edit part's text lives both in pendingEditText_
 * and in the edit window: setEditText writes both, Destroy copies the live text back before the
 * window goes, and OnCreated writes it into the new edit part, so text set before creation or
 * across a re-creation survives. requestedIndex records the index an owner asked for and
 * SelectedIndex the valid one; SetItemsText uses the first to reselect after a refill. Most
 * setters store a value and then call Refresh.
 */
#include "widgets/combo_box.h"

#include <algorithm>

#include "platform/application.h"
#include "util/escapes.h"
#include "util/object_stream.h"
#include "widgets/colour_chooser.h"
#include "widgets/text_measure.h"
#include "widgets/window_helpers.h"

// ---- member types ----

bool ComboItemArray::equals(const ObjectBase& other) const {
    // Equal only to another ComboItemArray with equal items; any other type compares unequal.
    const auto* same = dynamic_cast<const ComboItemArray*>(&other);
    return same && *this == *same;
}
std::unique_ptr<ObjectBase> ComboItemArray::clone() const {
    return std::make_unique<ComboItemArray>(*this);
}
bool ComboItemArray::assignFrom(const ObjectBase& other) {
    const auto* same = dynamic_cast<const ComboItemArray*>(&other);
    if (!same) return false;
    *this = *same;
    return true;
}
void ComboItemArray::resetToDefault() {
    clear();
}
std::string ComboItemArray::debugText() const {
    std::string out = "[";
    for (int i = 0; i < count(); ++i) out += (i ? ", " : "") + get(i)->debugText();
    return out + "]";
}
void ComboItemArray::save(ObjectStream& stream) const {
    stream.writeInt32(count());
    for (int i = 0; i < count(); ++i) get(i)->save(stream);
}
// Reading stops at the first item that fails, which is not added, so a truncated stream leaves the
// items read so far.
void ComboItemArray::load(ObjectStream& stream) {
    clear();
    const int32_t n = stream.readInt32();
    for (int32_t i = 0; i < n && stream.ok(); ++i) {
        rg_KorvaneXiangMu item;
        item.load(stream);
        if (stream.ok()) add(item);
    }
}

OwnedScrollBar::~OwnedScrollBar() = default;
// Whether a bar exists plays no part in equality, copying or loading; a clone starts without one.
bool OwnedScrollBar::equals(const ObjectBase& other) const {
    return dynamic_cast<const OwnedScrollBar*>(&other) != nullptr;
}
std::unique_ptr<ObjectBase> OwnedScrollBar::clone() const {
    return std::make_unique<OwnedScrollBar>();
}
bool OwnedScrollBar::assignFrom(const ObjectBase& other) {
    return dynamic_cast<const OwnedScrollBar*>(&other) != nullptr;
}
void OwnedScrollBar::resetToDefault() {}
std::string OwnedScrollBar::debugText() const {
    return bar ? "scroll bar" : "none";
}
void OwnedScrollBar::save(ObjectStream& stream) const {
    stream.writeInt32(bar ? 1 : 0);
}
void OwnedScrollBar::load(ObjectStream& stream) {
    (void)stream.readInt32();
}

// Made on the first call and returned by reference, so an owner's replacement holds for every
// combo box.
ComboColourChooser& ComboColourChooserHook() {
    static ComboColourChooser hook = OpenColourChooser;
    return hook;
}

// ---- construction ----

rg_KorvaneZuGeKuang1::rg_KorvaneZuGeKuang1()
    : Generated(636, 223, FrameLayout{BackSurfaceId, VisibleSurfaceId, PollTimerId}) {
    bindInternal();
}

rg_KorvaneZuGeKuang1::rg_KorvaneZuGeKuang1(const rg_KorvaneZuGeKuang1& other) : Generated(other) {
    allMembers() = other.allMembers();
    // The EditHolder gives the copy a fresh box with no window, so the source's current text (live
    // or pending) is carried as pending text for OnCreated.
    pendingEditText_ = other.editText();
    editStyle_ = other.editStyle_;
    bindInternal();
}

rg_KorvaneZuGeKuang1& rg_KorvaneZuGeKuang1::operator=(const rg_KorvaneZuGeKuang1& other) {
    if (this == &other) return *this;
    allMembers() = other.allMembers();
    editStyle_ = other.editStyle_;
    setEditText(other.editText());
    bindInternal();
    return *this;
}

rg_KorvaneZuGeKuang1::~rg_KorvaneZuGeKuang1() {
    detachEvents();
    Destroy();
}

void rg_KorvaneZuGeKuang1::bindInternal() {
    hoverDetector.MouseLeft.bind(&rg_KorvaneZuGeKuang1::onHoverLeft, receiver());
    refreshQueue.event.bind(&rg_KorvaneZuGeKuang1::onRefreshQueued, receiver());
}

void rg_KorvaneZuGeKuang1::Destroy() {
    listWatch_.stop();
    for (auto* slot :
         {&SelectionChanged, &TextChanged, &DropDownOpening, &DropDownClosed, &MouseEntered, &MouseLeft,
          &Clicking, &ItemChosen, &ColourChosen, &FocusGained, &FocusLost, &RightClicked, &DoubleClicked})
        slot->unbind();
    KeyDown.unbind();
    KeyUp.unbind();
    ItemColour.unbind();
    MouseMoved.unbind();
    MouseDown.unbind();
    ItemChoosing.unbind();
    SelectionChanging.unbind();
    EditFocusLost.unbind();
    EditFocusGained.unbind();
    hoverDetector.clock.SetInterval(0);
    if (scrollBar.bar) {
        scrollBar.bar->Destroy();
        scrollBar.bar.reset();
    }
    // The live text is saved before the listener goes, so editText and a later OnCreated still
    // return it.
    if (edit_->window().exists()) {
        pendingEditText_ = edit_->text();
        edit_->window().setListener(nullptr);
    }
    ControlFrame::Destroy();
}

int32_t rg_KorvaneZuGeKuang1::onRefreshQueued(ObjectBase* /*sender*/, int32_t /*extra*/) {
    Refresh(1);
    return 0;
}

// ---- created notice ----

void rg_KorvaneZuGeKuang1::OnCreated() {
    // A box disabled before creation gets a disabled edit part and, at the end, a disabled window.
    uint32_t editBits = editStyle_;
    if (Disabled) editBits |= plat::style::Disabled;
    edit_->create(window(), plat::DesignToPixels(90), plat::DesignToPixels(173), plat::DesignToPixels(102),
                  plat::DesignToPixels(26), EditId, editBits, this);
    const plat::FontSpec defaultFont = FontSpecFromDescription(DefaultFontDescription);
    edit_->setFont(defaultFont);
    face().setFont(defaultFont);
    surface().setFont(defaultFont);
    if (!pendingEditText_.empty()) edit_->setText(pendingEditText_);
    if (Disabled) window().enable(false);

    if (!NoTabStop) surface().window().setStyleBit(plat::style::TabStop, true);
    homeParent.window = window().parent();
    // Climbs until a form or a window without a parent. topLevelWindow stays empty when the parent
    // itself is that window, so only a box nested in a child panel has one.
    plat::Window top = homeParent.window;
    while (top.exists() && top.kind() != plat::WindowKind::Form && top.parent().exists()) top = top.parent();
    topLevelWindow.window = top == homeParent.window ? plat::Window{} : top;
    if (ColourList) ComposeTip({});
    // noRedraw and forceIcons both 1: line height and caption are measured and any icons rendered,
    // without a redraw.
    ApplyFont(fontText, 1, 1);
}

// ---- properties ----

void rg_KorvaneZuGeKuang1::SetCaption(const WideText& caption) {
    Caption = caption;
    if (!WindowExists()) return;
    MeasureCaption();
    Refresh(0);
}

// TipText keeps the owner's text; the hints go only into the tooltip. With text "A", UrlMode 1 and
// a colour list it reads "A", UrlHint in full-width parentheses, "。", ColourHint; with empty text
// the hints join without those marks.
void rg_KorvaneZuGeKuang1::ComposeTip(const WideText& text) {
    TipText = text;
    WideText tip = text;
    if (UrlMode != 0) tip += text.empty() ? UrlHint : u"（" + UrlHint + u"）";
    if (ColourList) tip += text.empty() ? ColourHint : u"。" + ColourHint;
    if (WindowExists()) applyTip(tip);
}

void rg_KorvaneZuGeKuang1::applyTip(const WideText& text) {
    if (surface().window().exists()) surface().window().setToolTip(text);
}

void rg_KorvaneZuGeKuang1::SetFont(const WideText& description) {
    fontText = description;
    if (WindowExists()) ApplyFont(fontText, 0, 0);
}

void rg_KorvaneZuGeKuang1::ApplyFont(const WideText& description, int32_t noRedraw, int32_t forceIcons) {
    // An empty description keeps the current fonts, but the line height is still measured with
    // DefaultFontDescription.
    if (!description.empty()) {
        const plat::FontSpec spec = FontSpecFromDescription(description);
        face().setFont(spec);
        edit_->setFont(spec);
        font.Parse(description);
    }
    const WideText key = description.empty() ? DefaultFontDescription : description;
    LineHeight = MeasureTextHeight(face(), TextMeasureSample, key);
    MeasureCaption();
    // Icons sized from LineHeight (no fixed IconWidth and IconHeight) must follow the new height;
    // forceIcons renders them in any case.
    if (WindowExists() && (IconWidth == 0 || IconHeight == 0 || forceIcons)) renderIcons();
    if (!noRedraw) Refresh(0);
}

void rg_KorvaneZuGeKuang1::renderIcons() {
    if (icons.count() == 0) return;
    if (IconWidth != 0 && IconHeight != 0)
        icons.RerenderAll(IconWidth, IconHeight, 0);
    else
        icons.RerenderAll(LineHeight, LineHeight, 1);
}

void rg_KorvaneZuGeKuang1::MeasureCaption() {
    // No caption takes no width. A single-line box measures the width only and leaves
    // captionHeight 0; a multi-line one keeps the width MeasureTextLines returns and the total
    // line height.
    if (Caption.empty()) {
        captionWidth = 0;
        return;
    }
    WideText key = fontText.empty() ? DefaultFontDescription : fontText;
    if (!(editStyle_ & plat::edit_style::Multiline)) {
        captionWidth = MeasureTextWidth(face(), Caption, key);
        captionHeight = 0;
        return;
    }
    TextArray lines;
    IntArray widths;
    IntArray heights;
    int32_t total = 0;
    captionWidth = MeasureTextLines(face(), key, lines, widths, heights, total, 0, Caption);
    captionHeight = total;
}

void rg_KorvaneZuGeKuang1::SetItemIcon(int32_t resourceId, int32_t slot) {
    ByteBuffer source;
    // Same size choice as renderIcons; before the window exists -1 x -1 is passed, and the
    // ApplyFont call in OnCreated renders the icons once created.
    if (!WindowExists()) {
        icons.SetPicture(slot, resourceId, source, -1, -1, 0, 0);
    } else if (IconWidth != 0 && IconHeight != 0) {
        icons.SetPicture(slot, resourceId, source, IconWidth, IconHeight, 0, 0);
    } else {
        icons.SetPicture(slot, resourceId, source, LineHeight, LineHeight, 1, 0);
    }
    Refresh(0);
}

void rg_KorvaneZuGeKuang1::SetMode(int32_t mode) {
    Mode = mode;
    Refresh(0);
}

void rg_KorvaneZuGeKuang1::FocusEditPart() {
    // Mode 2 shows no edit part, and without an edit window there is nothing to focus.
    if (Mode == 2 || !editExists()) return;
    edit_->window().setFocus();
    edit_->setSelection(static_cast<int>(edit_->text().length()), 0);
    edit_->scrollCaret();
}

void rg_KorvaneZuGeKuang1::SetDisabled(int32_t flag) {
    Disabled = flag;
    if (WindowExists()) window().enable(flag == 0);
    if (editExists()) edit_->window().enable(flag == 0);
    Refresh(0);
}

// Only sets the style: it takes effect when OnCreated makes the edit part, and makes
// MeasureCaption measure line by line.
void rg_KorvaneZuGeKuang1::SetMultiLine() {
    editStyle_ = plat::edit_style::NoHideSelection | plat::edit_style::Multiline |
                 plat::edit_style::AutoVerticalScroll | plat::edit_style::WantReturn |
                 plat::style::VerticalScroll;
}

void rg_KorvaneZuGeKuang1::DisableTabStop() {
    NoTabStop = 1;
    if (surface().window().exists()) surface().window().setStyleBit(plat::style::TabStop, false);
}

void rg_KorvaneZuGeKuang1::HideDropDownButton() {
    NoButton = 1;
    Refresh(0);
}

void rg_KorvaneZuGeKuang1::SetBorderColour(int32_t colour) {
    BorderColour = colour;
    Refresh(0);
}

void rg_KorvaneZuGeKuang1::SetBackColour(int32_t colour) {
    BackColour = colour;
    Refresh(0);
}

// Item 0 of a colour list stands for CustomColour, so the search starts at 1; no match selects
// item 0. Either way GetColour then returns `colour` while the list has items. A box that is not a
// colour list only stores CustomColour.
void rg_KorvaneZuGeKuang1::SetColour(int32_t colour) {
    CustomColour = colour;
    if (ColourList < 1) return;
    SelectedIndex = 0;
    for (int i = 1; i < items.count(); ++i)
        if (items.at(i)->Value == colour) {
            SelectedIndex = i;
            break;
        }
    Refresh(0);
}

int32_t rg_KorvaneZuGeKuang1::GetColour() const {
    const rg_KorvaneXiangMu* item = items.at(SelectedIndex);
    if (!item) return 0;
    return SelectedIndex == 0 ? CustomColour : item->Value;
}

// ---- text and selection ----

WideText rg_KorvaneZuGeKuang1::editText() const {
    if (!edit_->window().exists()) return pendingEditText_;
    WideText text = edit_->text();
    // The multi-line edit reports bare line feeds; the box's text keeps CR LF breaks, as stored
    // settings and prompts expect.
    if ((editStyle_ & plat::edit_style::Multiline) != 0) NormalizeLineBreaks(text, u"\r\n");
    return text;
}

void rg_KorvaneZuGeKuang1::setEditText(const WideText& text) {
    // The pending copy is always updated, so the text is kept while no edit window exists.
    pendingEditText_ = text;
    if (editExists()) edit_->setText(text);
}

WideText rg_KorvaneZuGeKuang1::GetText() const {
    // A list-only box reports the selected item's text, empty when none; other modes report the
    // edit text.
    if (Mode == 2) {
        const rg_KorvaneXiangMu* item = items.at(SelectedIndex);
        return item ? item->Text : WideText{};
    }
    return editText();
}

int32_t rg_KorvaneZuGeKuang1::SelectItem(int32_t index) {
    // requestedIndex keeps the asked index even when it is out of range, for SetItemsText to retry
    // after a refill.
    requestedIndex = index;
    const rg_KorvaneXiangMu* item = items.at(index);
    if (!item) {
        SelectedIndex = -1;
        setEditText({});
    } else {
        SelectedIndex = index;
        if (item->Text != editText()) {
            WideText text = item->Text;
            // The handler may change the text it receives; a non-zero result means it wrote the
            // text itself, so the box leaves it. SelectionChanged is not fired here.
            if (SelectionChanging.fire(this, text) == 0) setEditText(text);
        }
    }
    Refresh(0);
    return 0;
}

int32_t rg_KorvaneZuGeKuang1::GetSelectedIndex() const {
    return items.at(SelectedIndex) ? SelectedIndex : -1;
}

void rg_KorvaneZuGeKuang1::SelectItemByText(const WideText& text) {
    for (int i = 0; i < items.count(); ++i)
        if (items.at(i)->Text == text) {
            SelectItem(i);
            // Written once more after SelectItem, whatever SelectionChanging returned.
            setEditText(text);
            return;
        }
    // No match: the selection is cleared and refreshed, then the text is written back, so an
    // editable box shows it with no item selected.
    requestedIndex = -1;
    SelectedIndex = -1;
    setEditText({});
    Refresh(0);
    setEditText(text);
}

// ---- items ----

void rg_KorvaneZuGeKuang1::SetItemsText(const WideText& text) {
    // Example: requestedIndex 3 and a refill with two items make still -1, which differs from 3,
    // so SelectItem(3) clears the selection and text. An editable box with a window (Mode 1) is
    // not reselected and keeps its typed text.
    reselectIndex = requestedIndex;
    const WideText lines = ItemLinesOf(text, ParameterSeparator);
    groupNames.clear();
    ReadItemLines(lines, ParameterSeparator, IconZeroByDefault, items);
    const int32_t still = items.at(SelectedIndex) ? SelectedIndex : -1;
    if (still != reselectIndex && (!WindowExists() || Mode != 1)) SelectItem(reselectIndex);
    Refresh(0);
}

namespace {

// An empty group name is 0; a known name keeps its index; a new name is appended and add's result
// returned.
int32_t groupIndex(TextArray& names, const WideText& name) {
    if (name.empty()) return 0;
    for (int i = 0; i < names.count(); ++i)
        if (names[i] == name) return i;
    return names.add(name);
}

}  // namespace

void rg_KorvaneZuGeKuang1::AddItem(const WideText& text, const WideText& groupName) {
    rg_KorvaneXiangMu item;
    item.Text = text;
    item.Value = groupIndex(groupNames, groupName);
    item.IconIndex = 0;
    item.Extra = -1;
    items.add(item);
    Refresh(0);
}

void rg_KorvaneZuGeKuang1::InsertItem(int32_t position, const WideText& text, int32_t iconIndex,
                                      const WideText& groupName) {
    if (position < 0) return;
    rg_KorvaneXiangMu item;
    item.Text = text;
    item.Value = groupIndex(groupNames, groupName);
    item.IconIndex = iconIndex;
    item.Extra = -1;
    ComboItems rebuilt;
    // The new item goes before the item at position; a position at or past the end appends it.
    // Items a, b, c with position 1 give a, new, b, c.
    for (int i = 0; i < items.count(); ++i) {
        if (i == position) rebuilt.add(item);
        rebuilt.add(*items.at(i));
    }
    if (position >= items.count()) rebuilt.add(item);
    static_cast<ComboItems&>(items) = std::move(rebuilt);
    Refresh(0);
}

void rg_KorvaneZuGeKuang1::RemoveItem(int32_t index) {
    if (!items.at(index)) return;
    items.removeAt(index);
    Refresh(0);
}

void rg_KorvaneZuGeKuang1::SetItemText(int32_t index, const WideText& text) {
    rg_KorvaneXiangMu* item = items.at(index);
    if (!item) return;
    item->Text = text;
    Refresh(0);
}

WideText rg_KorvaneZuGeKuang1::GetItemText(int32_t index) const {
    const rg_KorvaneXiangMu* item = items.at(index);
    return item ? item->Text : WideText{};
}

int32_t rg_KorvaneZuGeKuang1::GetItemValue(int32_t index) const {
    const rg_KorvaneXiangMu* item = items.at(index);
    return item ? item->Value : 0;
}

int32_t rg_KorvaneZuGeKuang1::FindSeparator() const {
    for (int i = 0; i < items.count(); ++i)
        if (items.at(i)->isSeparator()) return i;
    return -1;
}

int32_t rg_KorvaneZuGeKuang1::ContainsItem(const WideText& text) const {
    for (int i = 0; i < items.count(); ++i)
        if (items.at(i)->Text == text) return 1;
    return 0;
}

// ---- derived lengths ----

int32_t rg_KorvaneZuGeKuang1::PaddingPixels() const {
    return ScaleByDpi(Padding);
}

int32_t rg_KorvaneZuGeKuang1::ButtonLeft() const {
    // face() is not const, hence the cast. A face 200 wide with FaceHeight 32 puts the button at
    // 200 - 4 - 8 = 188; with NoButton at 203, past the face's right edge.
    const int32_t width = const_cast<rg_KorvaneZuGeKuang1*>(this)->face().size().width;
    if (NoButton) return width + FaceHeight / 8 - 1;
    return width - FaceHeight / 8 - FaceHeight / 4;
}

int32_t rg_KorvaneZuGeKuang1::RowHeight() const {
    return std::max(icons.maxHeight, LineHeight) + PaddingPixels();
}

int32_t rg_KorvaneZuGeKuang1::VisibleRowCount() const {
    const int32_t row = RowHeight();
    // Half the padding comes off the list height: ListHeight 200, padding 5 and rows of 25 give
    // (200 - 2) / 25 = 7 rows. A zero row height gives 0 rather than a division by zero.
    return row > 0 ? (ListHeight - PaddingPixels() / 2) / row : 0;
}
