#include "widgets/check_box.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <memory>

#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/timer.h"
#include "support/native_input.h"
#include "util/object_stream.h"
#include "widgets/radio_marks.h"
#include "widgets/text_measure.h"
#include "widgets/window_helpers.h"

namespace {

using test_support::widgetOf;

class GroupLog : public Generated<GroupLog> {
public:
    QUORELLA_OBJECT(GroupLog)
    std::vector<std::string> lines;
    std::vector<rg_KorvaneAnNiu1*> pressed;
    OwnEventReceiver events;
    int32_t selectionChanged(ObjectBase*, int32_t, rg_KorvaneAnNiu1* member, int32_t index) {
        pressed.push_back(member);
        lines.push_back("selection " + std::to_string(index));
        return 0;
    }
    int32_t clicked(ObjectBase*, int32_t) {
        lines.push_back("clicked");
        return 0;
    }
};

struct CheckBoxFixture : ::testing::Test {
    plat::FakeOutsideWorld world;
    plat::VirtualClock clock;
    plat::Window form;
    void SetUp() override {
        form = plat::Window::createForm(300, 200, nullptr);
        form.show(true);
    }
    void TearDown() override {
        form.destroy();
        plat::SetDpiScaleForTesting(0);
        ResetScaleByDpiForTesting();
        GlobalTextMeasureCache() = TextMeasureCache{};
    }
};

// The first rectangle after the border: the box mark as (left, top, right, bottom).
std::vector<int> markRectangle(const std::vector<std::string>& recording) {
    int seen = 0;
    for (const std::string& line : recording) {
        int l, t, r, b;
        if (std::sscanf(line.c_str(), "rectangle %d,%d,%d,%d", &l, &t, &r, &b) == 4 && seen++ == 1)
            return {l, t, r, b};
    }
    return {};
}

}  // namespace

// A check box is the button preset to check mode with a text-high mark, placed from the left, on
// its parent's colour; reset restores the presets and assignment takes only check boxes.
TEST(CheckBoxObject, PresetsResetAndAssignment) {
    rg_KorvaneXuanZhongKuang9 box;
    EXPECT_EQ(box.checkMode, 1);
    EXPECT_EQ(box.checkStyle, 2);
    EXPECT_EQ(box.centred, 0);
    EXPECT_EQ(box.leftPadding, 0);
    EXPECT_EQ(box.backColours,
              StateColours(ColourFromParent, ColourFromParent, ColourFromParent, ColourFromParent));
    EXPECT_EQ(box.borderColours.disabled, ColourFromParent);
    box.checkStyle = 0;
    box.resetToDefault();
    EXPECT_EQ(box.checkStyle, 2);
    const rg_KorvaneAnNiu1 button;
    EXPECT_FALSE(box.assignFrom(button));
    EXPECT_EQ(box.checkMode, 1);
    rg_KorvaneXuanZhongKuang9 other;
    other.SetText(u"选项");
    other.checked = 1;
    EXPECT_TRUE(box.assignFrom(other));
    EXPECT_EQ(box.checked, 1);
    EXPECT_EQ(box.GetText(), WideText(u"选项"));
    rg_KorvaneAnNiu1 plain;
    EXPECT_TRUE(plain.assignFrom(box));
    EXPECT_EQ(plain.checkMode, 1);
}

// Only the mark and the text show: background and border take the button face colour of a parent
// colour left at -1. The checked mark has a light red inner square; hovering reddens the edge.
TEST_F(CheckBoxFixture, DrawsMarkAndTextOnTheParentColour) {
    rg_KorvaneXuanZhongKuang9 box;
    box.SetText(u"选项");
    ASSERT_TRUE(box.Create(form, 0, 0, 100, 24, 1));
    const plat::Bitmap plain = box.surface().capture();
    EXPECT_EQ(plain.colourAt(0, 0), 0xF0F0F0u);
    EXPECT_EQ(plain.colourAt(99, 23), 0xF0F0F0u);
    box.face().setRecording(true);
    box.SetChecked(1);
    const std::vector<int> mark = markRectangle(box.face().recording());
    ASSERT_EQ(mark.size(), 4u);
    EXPECT_EQ(mark[0], 0);
    const plat::Bitmap checked = box.surface().capture();
    const int middle = (mark[1] + mark[3]) / 2;
    EXPECT_EQ(checked.colourAt(mark[0], middle), 0xAD9EB1u);
    EXPECT_EQ(checked.colourAt(mark[0] + 1, middle), 0xFFFFFFu);
    EXPECT_EQ(checked.colourAt(mark[0] + 2, middle), 0xF0F0F0u);  // the inner square's outline
    EXPECT_EQ(checked.colourAt((mark[0] + mark[2]) / 2, middle), 0x6666FFu);
    box.visualState = StateHover;
    box.Redraw();
    EXPECT_EQ(box.surface().capture().colourAt(mark[0], middle), 0x6666FFu);
}

// At factor 1.5 the mark is as tall as the text measured at 1.5.
TEST_F(CheckBoxFixture, MarkIsAsTallAsTheTextAtOneAndAHalf) {
    plat::SetDpiScaleForTesting(1.5);
    ResetScaleByDpiForTesting();
    GlobalTextMeasureCache() = TextMeasureCache{};
    rg_KorvaneXuanZhongKuang9 box;
    box.SetText(u"选项");
    ASSERT_TRUE(box.Create(form, 0, 0, 150, 36, 1));
    box.face().setRecording(true);
    box.Redraw();
    const std::vector<int> mark = markRectangle(box.face().recording());
    ASSERT_EQ(mark.size(), 4u);
    const int textHeight = box.face().textExtent(u"选项").height;
    EXPECT_GT(textHeight, 20);
    EXPECT_EQ(mark[3] - mark[1], textHeight);
    EXPECT_EQ(mark[2] - mark[0], textHeight);
    EXPECT_EQ(mark[1], (36 - textHeight) / 2);
}

// Marks come from one render per side length; sides below 1 draw nothing and sides of 1,000 or
// more are rendered without entering the table.
TEST_F(CheckBoxFixture, RadioMarksAreRenderedOncePerSide) {
    const size_t before = RadioMarkBitmaps().bitmaps.size();
    const plat::Bitmap first = RadioMark(17, RadioChecked);
    ASSERT_EQ(first.width(), 17);
    EXPECT_EQ(RadioMarkBitmaps().bitmaps.size(), before + 4);
    EXPECT_EQ(RadioMark(17, RadioUncheckedHover).height(), 17);
    EXPECT_EQ(RadioMarkBitmaps().bitmaps.size(), before + 4);
    EXPECT_TRUE(RadioMark(0, RadioChecked).empty());
    EXPECT_EQ(RadioMark(1000, RadioChecked).width(), 1000);
    EXPECT_EQ(RadioMarkBitmaps().bitmaps.size(), before + 4);

    rg_KorvaneXuanZhongKuang9 box;
    box.SetRadioStyle();
    box.checkStyle = 1;
    box.iconGap = 24;  // a mark side of 0
    ASSERT_TRUE(box.Create(form, 0, 0, 100, 24, 1));
    box.face().setRecording(true);
    box.Redraw();
    for (const std::string& line : box.face().recording())
        EXPECT_EQ(line.rfind("drawBitmap", 0), std::string::npos);
}

namespace {

// Three radio-style check boxes in a group, as owners fill it.
struct RadioGroupFixture : CheckBoxFixture {
    rg_KorvaneXuanZhongKuangChanXuanLei1 group;
    std::vector<std::unique_ptr<rg_KorvaneXuanZhongKuang9>> boxes;
    GroupLog log;
    void SetUp() override {
        CheckBoxFixture::SetUp();
        for (int i = 0; i < 3; ++i) {
            auto box = std::make_unique<rg_KorvaneXuanZhongKuang9>();
            box->SetText(u"选项");
            box->SetRadioStyle();
            ASSERT_TRUE(box->Create(form, 0, 30 * i, 100, 24, i + 1));
            box->BindClicked(&GroupLog::clicked, log.events.get(&log));
            group.members.push_back(box.get());
            box->radioGroup.group = &group;
            boxes.push_back(std::move(box));
        }
        group.SelectionChanged.bind(&GroupLog::selectionChanged, log.events.get(&log));
    }
    void press(int i) {
        QTest::mouseClick(widgetOf(boxes[static_cast<size_t>(i)]->surface().window()), Qt::LeftButton, {},
                          QPoint(5, 5));
    }
    std::vector<int32_t> checkedFlags() const {
        std::vector<int32_t> flags;
        for (const auto& b : boxes) flags.push_back(b->checked);
        return flags;
    }
};

}  // namespace

// A press checks the pressed member alone, also when it was checked already, and fires the group's
// SelectionChanged before the member's Clicked.
TEST_F(RadioGroupFixture, PressChecksOnlyThePressedMember) {
    EXPECT_EQ(group.GetSelectedIndex(), 0);
    group.SetSelectedIndex(1);
    press(1);
    EXPECT_EQ(checkedFlags(), (std::vector<int32_t>{0, 1, 0}));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"selection 1", "clicked"}));
    EXPECT_EQ(log.pressed, (std::vector<rg_KorvaneAnNiu1*>{boxes[1].get()}));
    press(2);
    EXPECT_EQ(checkedFlags(), (std::vector<int32_t>{0, 0, 1}));
    EXPECT_EQ(group.GetSelectedIndex(), 2);
    EXPECT_EQ(log.lines.back(), "clicked");

    // A radio-style box outside the list reports -1 and still unchecks the members.
    rg_KorvaneXuanZhongKuang9 stranger;
    stranger.SetRadioStyle();
    stranger.radioGroup.group = &group;
    ASSERT_TRUE(stranger.Create(form, 150, 0, 100, 24, 9));
    QTest::mouseClick(widgetOf(stranger.surface().window()), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(checkedFlags(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(log.lines.back(), "selection -1");
    EXPECT_EQ(stranger.checked, 1);
}

// Selecting by index fires nothing and redraws only the members whose flag changed; with nothing
// checked the selected index reads 0.
TEST_F(RadioGroupFixture, SetSelectedIndexRedrawsOnlyChangedMembers) {
    group.SetSelectedIndex(0);
    // The boxes as first painted on screen.
    for (const auto& b : boxes) (void)b->surface().capture();
    for (const auto& b : boxes) b->face().setRecording(true);
    group.SetSelectedIndex(2);
    EXPECT_TRUE(boxes[1]->face().recording().empty());
    EXPECT_FALSE(boxes[0]->face().recording().empty());
    EXPECT_FALSE(boxes[2]->face().recording().empty());
    EXPECT_EQ(group.GetSelectedIndex(), 2);
    for (const auto& b : boxes) b->face().setRecording(true);
    group.SetSelectedIndex(2);
    for (const auto& b : boxes) EXPECT_TRUE(b->face().recording().empty());
    group.SetSelectedIndex(7);
    EXPECT_EQ(checkedFlags(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(group.GetSelectedIndex(), 0);
    EXPECT_TRUE(log.lines.empty());

    rg_KorvaneXuanZhongKuangChanXuanLei1 empty;
    empty.SetSelectedIndex(0);
    EXPECT_EQ(empty.GetSelectedIndex(), 0);
}

// The group's copy shares the member references; the stream carries the template only, and a
// group that goes away leaves its members without a group.
TEST_F(RadioGroupFixture, CopyStreamAndEnd) {
    rg_KorvaneXuanZhongKuangChanXuanLei1 copy;
    copy.CopyFrom(group);
    EXPECT_EQ(copy.members, group.members);
    ObjectStream out;
    group.save(out);
    rg_KorvaneXuanZhongKuangChanXuanLei1 loaded;
    ObjectStream in(out.bytes());
    loaded.load(in);
    EXPECT_TRUE(in.ok());
    EXPECT_TRUE(loaded.members.empty());
    copy.members.clear();
    {
        rg_KorvaneXuanZhongKuangChanXuanLei1 shortLived;
        shortLived.members.push_back(boxes[0].get());
        boxes[0]->radioGroup.group = &shortLived;
    }
    EXPECT_EQ(boxes[0]->radioGroup.group, nullptr);
    press(0);
    EXPECT_EQ(boxes[0]->checked, 1);
    EXPECT_EQ(checkedFlags(), (std::vector<int32_t>{1, 0, 0}));
}

// The checked mark's inner square is inset by twice the factor, truncated (2 at 1, 3 at 1.5): along
// the mark's middle row the captured pixels read border, white, the inner square's outline in the
// face's colour and its fill, the same from both sides.
TEST_F(CheckBoxFixture, CheckedMarksInnerSquareIsInsetByTwiceTheFactor) {
    for (const double factor : {1.0, 1.5}) {
        SCOPED_TRACE("factor " + std::to_string(factor));
        plat::SetDpiScaleForTesting(factor);
        ResetScaleByDpiForTesting();
        GlobalTextMeasureCache() = TextMeasureCache{};
        rg_KorvaneXuanZhongKuang9 box;
        box.SetText(u"选项");
        ASSERT_TRUE(box.Create(form, 0, 0, 150, 36, 1));
        box.face().setRecording(true);
        box.SetChecked(1);
        const std::vector<int> mark = markRectangle(box.face().recording());
        ASSERT_EQ(mark.size(), 4u);
        const int inset = factor == 1.0 ? 2 : 3;
        std::vector<plat::ColourRef> expected{0xAD9EB1};
        for (int i = 1; i < inset; ++i) expected.push_back(0xFFFFFF);
        expected.push_back(0xF0F0F0);
        expected.push_back(0x6666FF);
        const plat::Bitmap picture = box.surface().capture();
        const int middle = (mark[1] + mark[3]) / 2;
        std::vector<plat::ColourRef> fromLeft;
        std::vector<plat::ColourRef> fromRight;
        for (size_t i = 0; i < expected.size(); ++i) {
            fromLeft.push_back(picture.colourAt(mark[0] + static_cast<int>(i), middle));
            fromRight.push_back(picture.colourAt(mark[2] - 1 - static_cast<int>(i), middle));
        }
        EXPECT_EQ(fromLeft, expected);
        EXPECT_EQ(fromRight, expected);
        box.Destroy();
    }
}
