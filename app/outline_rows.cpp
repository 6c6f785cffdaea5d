/*
 * Turns numbers into Chinese numerals for outline row captions, and builds and lays out the
 * outline editor's rows. Each row is a value box plus an add and a delete button, kept at the same
 * index in three parallel lists. SetOutlineRow inserts into all three lists, creates the windows
 * and then calls LayoutOutlineRows, which takes its sizes from MeasureOutlineRows. Row height
 * follows the model box, and each box's integerTag (its level) sets its indent.
 */
#include "app/outline_rows.h"

#include <algorithm>
#include <array>

#include "app/main_window.h"
#include "platform/application.h"

namespace {

constexpr std::array<char16_t, 10> Digits = {u'零', u'一', u'二', u'三', u'四',
                                             u'五', u'六', u'七', u'八', u'九'};
// Place words by power of ten within a group of four; the 0 at index 0 means the units place adds
// no word.
constexpr std::array<char16_t, 4> Places = {0, u'十', u'百', u'千'};
// Groups of four places, lowest first: units, 万, 亿, 万亿.
constexpr std::array<const char16_t*, 4> Groups = {u"", u"万", u"亿", u"万亿"};

const WideText AddTip = u"添加。右击添加子级。";
const WideText DeleteTip = u"删除。右击删除所有。";

// A window's rectangle in its parent's client coordinates.
plat::Rect rectInParent(const plat::Window& window) {
    const plat::Point at = window.posInParent();
    const plat::Rect r = window.windowRect();
    return plat::Rect{at.x, at.y, at.x + r.width(), at.y + r.height()};
}

}  // namespace

WideText ChineseNumeral(int64_t number) {
    if (number == 0) return u"零";
    WideText sign;
    uint64_t rest = 0;
    if (number < 0) {
        sign = u"负";
        // Negated as -(number+1)+1 in unsigned arithmetic so that the most negative int64 does not
        // overflow: -5 gives 4, then 5.
        rest = static_cast<uint64_t>(-(number + 1)) + 1;
    } else {
        rest = static_cast<uint64_t>(number);
    }
    std::array<int, 20> groups{};
    int groupCount = 0;
    while (rest > 0) {
        groups[groupCount++] = static_cast<int>(rest % 10000);
        rest /= 10000;
    }
    WideText out;
    bool zeroPending = false;
    // Writes from the highest group down, skipping leading zeros while out is still empty. A zero
    // between written digits is held in zeroPending and written once before the next nonzero
    // digit, so trailing zeros write nothing. For 100010000 the top group gives 一亿; the next
    // group's three leading zeros give 零, then 一万; the zero lowest group writes nothing, giving
    // 一亿零一万.
    for (int g = groupCount - 1; g >= 0; --g) {
        const int group = groups[g];
        if (group == 0) {
            zeroPending = !out.empty();
            continue;
        }
        for (int place = 3; place >= 0; --place) {
            int divisor = 1;
            for (int i = 0; i < place; ++i) divisor *= 10;
            const int digit = group / divisor % 10;
            if (digit == 0) {
                if (!out.empty()) zeroPending = true;
                continue;
            }
            if (zeroPending) out += u'零';
            zeroPending = false;
            out += Digits[digit];
            if (Places[place] != 0) out += Places[place];
        }
        // Above 10^16 the group word repeats 万亿 with the lower group words; int32 levels never get there.
        out += Groups[std::min(g, 3)];
    }
    return sign + out;
}

WideText OutlineLevelLabel(const WideText& kindMark, int32_t level) {
    if (kindMark == u"-") return u"描述";
    return ChineseNumeral(level) + u"级";
}

void rg_ZhuChuangKouLei::SetOutlineRow(int32_t row, const WideText& kindMark, int32_t level,
                                       int32_t positionSource) {
    const int h = ModelBox.WindowExists() ? ModelBox.window().windowRect().height() : 0;
    // insert returns the index the row actually went to, and that index is reused for the two
    // button lists so all three stay aligned.
    row = OutlineValueBoxes.insert(row, rg_KorvaneZuGeKuang1{});
    OutlineAddButtons.insert(row, rg_KorvaneAnNiu1{});
    OutlineDeleteButtons.insert(row, rg_KorvaneAnNiu1{});
    rg_KorvaneZuGeKuang1& box = *OutlineValueBoxes.get(row);
    rg_KorvaneAnNiu1& add = *OutlineAddButtons.get(row);
    rg_KorvaneAnNiu1& remove = *OutlineDeleteButtons.get(row);

    box.SetMode(1);
    box.HideDropDownButton();
    box.SetCaption(OutlineLevelLabel(kindMark, level));
    box.integerTag = level;
    box.textTag = kindMark;
    add.SetIconResource(OutlineAddIcon);
    remove.SetIconResource(OutlineDeleteIcon);
    for (rg_KorvaneAnNiu1* button : {&add, &remove}) {
        button->Clicked.bind(&rg_ZhuChuangKouLei::OnClickEvent, formReceiver());
        button->RightClicked.bind(&rg_ZhuChuangKouLei::OnRightClickEvent, formReceiver());
    }

    const plat::Window container = OutlineContainer.window();
    constexpr int RowId = 65535;
    const auto createAt = [&](auto& control, auto* source) {
        plat::Rect r{-100, -100, -50, -100 + h};
        if (source != nullptr && source->WindowExists()) r = rectInParent(source->window());
        control.Create(container, r.left, r.top, r.width(), r.height(), RowId);
    };
    // positionSource indexes the lists after the insert, so it counts the new row; a source that
    // is the new row itself has no window yet and falls back to the off-screen rectangle.
    const bool fromSource = positionSource >= 0 && positionSource < OutlineValueBoxes.count();
    createAt(box, fromSource ? OutlineValueBoxes.get(positionSource) : nullptr);
    createAt(add, fromSource ? OutlineAddButtons.get(positionSource) : nullptr);
    add.SetTip(AddTip);
    createAt(remove, fromSource ? OutlineDeleteButtons.get(positionSource) : nullptr);
    remove.SetTip(DeleteTip);
    LayoutOutlineRows();
}

rg_ZhuChuangKouLei::OutlineRowGeometry rg_ZhuChuangKouLei::MeasureOutlineRows(int rowCount) {
    OutlineRowGeometry g;
    g.h = ModelBox.WindowExists() ? ModelBox.window().windowRect().height() : 0;
    // The gap of 5 and the indent of 30 scale with DPI. At scale 1.5 and h 24 the gap is 7, the
    // step is 31 and three rows total 3*31-7 = 86. With no rows the total is negative, and the
    // layout clamps it to 0.
    const double s = plat::DpiScale();
    const int gap = static_cast<int>(5 * s);
    g.step = g.h + gap;
    g.total = rowCount * g.step - gap;
    int clientH = 0;
    if (OutlineScrollBox.WindowExists()) {
        const plat::Rect client = OutlineScrollBox.window().clientRect();
        g.clientW = client.width();
        clientH = client.height();
    }
    // A scroll bar is reserved only when the rows are taller than the client area: its measured
    // width if it has a window, otherwise BarThickness scaled and rounded.
    if (clientH < g.total) {
        const plat::Window& barWindow = OutlineScrollBox.verticalBar.window();
        const int barWidth = barWindow.exists()
                                 ? barWindow.windowRect().width()
                                 : static_cast<int>(rg_KorvaneGunDongKuang::BarThickness * s + 0.5);
        g.bar = barWidth + gap;
    }
    g.indentStep = static_cast<int>(30 * s);
    return g;
}

void rg_ZhuChuangKouLei::LayoutOutlineRows() {
    const int n = OutlineValueBoxes.count();
    const auto [h, step, total, clientW, bar, indentStep] = MeasureOutlineRows(n);
    int right = -1;
    for (int i = 0; i < n; ++i) {
        rg_KorvaneZuGeKuang1& box = *OutlineValueBoxes.get(i);
        rg_KorvaneAnNiu1& add = *OutlineAddButtons.get(i);
        rg_KorvaneAnNiu1& remove = *OutlineDeleteButtons.get(i);
        if (!box.WindowExists()) continue;
        // Level 1 sits flush left and each further level indents one indentStep; the width then
        // leaves room for two square buttons of side h and the bar.
        const int indent = (box.integerTag - 1) * indentStep;
        // A width below 0 would mean "keep the current width".
        const int width = std::max(0, clientW - 2 * h - bar - indent);
        box.window().moveSize(indent, i * step, width, plat::KeepSize);
        const plat::Rect r = rectInParent(box.window());
        const int side = std::max(0, h);
        // The add button overlaps the box's right edge by one pixel, and the delete button
        // overlaps the add button's by one. right records the widest row for the container.
        if (add.WindowExists()) add.window().moveSize(r.left + r.width() - 1, r.top, side, side);
        if (remove.WindowExists()) remove.window().moveSize(r.left + r.width() + h - 2, r.top, side, side);
        right = std::max(right, r.left + r.width() + 2 * h - 2);
    }
    // Resized only when the size changed, and to at least 0 each way, which covers right's start
    // of -1 with no rows and a negative total.
    if (OutlineContainer.WindowExists()) {
        plat::Window container = OutlineContainer.window();
        const plat::Rect current = container.windowRect();
        const int width = std::max(0, right);
        const int height = std::max(0, total);
        if (width != current.width() || height != current.height())
            container.moveSize(plat::KeepPosition, plat::KeepPosition, width, height);
    }
    // The separate add button shows only while there are no rows, since otherwise each row carries
    // its own.
    if (AddOutlineRowButton.WindowExists()) AddOutlineRowButton.window().show(n == 0);
}
