// The main window's members in declaration order, with what the builder gives each control: the
// parent, the rectangle in design pixels, the child id, the texts, font, colours, icon and flags.
#include "app/main_window_roster.h"

#include <array>

#include "app/main_window.h"
#include "app/main_window_builder.h"
#include "app/option_lists.h"

namespace {

using W = rg_ZhuChuangKouLei;
using K = MemberKind;
using namespace look;

// True only for ObjectArray<T>. Each accessor below uses it at compile time to choose between a
// counted array of outline rows and a single value or control.
template <class T>
struct IsRowArray : std::false_type {};
// Matches an ObjectArray of any element type. Fixed arrays of boxes such as AudienceBoxes stay
// false: they are reached one box per row through Index instead.
template <class T>
struct IsRowArray<ObjectArray<T>> : std::true_type {};

// The access functions of one member; `Index` picks one box of a fixed array of boxes.
template <auto Member, int Index>
struct Of {
    // Returns the member itself when Index is negative (the default -1), otherwise its box Index;
    // for example Of<&W::AudienceBoxes, 3> reaches (w.AudienceBoxes)[3]. Field is the decayed type
    // of that result, so every function below sees one box, never the whole fixed array.
    static auto& get(W& w) {
        // The discarded branch of if constexpr is not instantiated, so members that cannot be
        // subscripted still compile with Index -1.
        if constexpr (Index < 0)
            return w.*Member;
        else
            return (w.*Member)[Index];
    }
    using Field = std::remove_cvref_t<decltype(get(std::declval<W&>()))>;

    // The element an index names: the member itself, or one outline row's control.
    static auto* element(W& w, int index) {
        // For a row array the index goes straight to the array's own get, so a row index out of
        // range yields whatever that get gives. A single member answers only to index 0; any other
        // index gives nullptr, which window and text turn into empty results.
        if constexpr (IsRowArray<Field>::value)
            return get(w).get(index);
        else
            return index == 0 ? &get(w) : nullptr;
    }
    using Element = std::remove_pointer_t<decltype(element(std::declval<W&>(), 0))>;

    // Gives the index range callers walk: the array's current row count, or 1 for any other
    // member, so 0..count-1 always matches what element accepts.
    static int count(const W& w) {
        // get takes a non-const window, hence the const_cast; count only reads the array.
        if constexpr (IsRowArray<Field>::value)
            return get(const_cast<W&>(w)).count();
        else
            return 1;
    }
    // Gives a pointer only when Element derives from ObjectBase, so controls can be told from
    // plain data (counts, texts, flags, history lists), which give nullptr.
    static ObjectBase* object(W& w, int index) {
        // Decided at compile time per member: element's pointer converts to ObjectBase* only in
        // this branch.
        if constexpr (std::is_base_of_v<ObjectBase, Element>)
            return element(w, index);
        else
            return nullptr;
    }
    // Yields the native window of a control, or a default plat::Window when the element has no
    // window() that converts to plat::Window, or when element returned nullptr.
    static plat::Window window(const W& w, int index) {
        // The requires-expression is checked against the type, not the object, so members without
        // window() never instantiate the call below.
        if constexpr (requires(Element & e) { plat::Window(e.window()); }) {
            Element* e = element(const_cast<W&>(w), index);
            // A null element arises for a single member asked for an index other than 0.
            return e ? plat::Window(e->window()) : plat::Window();
        } else {
            return {};
        }
    }
    // Same pattern as window: the current text of any element with a GetText convertible to
    // WideText, otherwise an empty WideText.
    static WideText text(const W& w, int index) {
        if constexpr (requires(const Element& e) { WideText(e.GetText()); }) {
            const Element* e = element(const_cast<W&>(w), index);
            // A null element (single member, index not 0) gives an empty text rather than a
            // dereference.
            return e ? WideText(e->GetText()) : WideText();
        } else {
            return {};
        }
    }
    // The address of the member or of the one box Index picks; for a row array it is the array
    // itself, not any row.
    static const void* address(const W& w) { return &get(const_cast<W&>(w)); }
    // An outline-row array streams its count and then each row.
    static void save(ObjectStream& stream, const W& w) {
        // A const reference suffices for writing; the const_cast only serves get's signature.
        const Field& field = get(const_cast<W&>(w));
        if constexpr (IsRowArray<Field>::value) {
            // The count goes first so that load knows how many rows to read back; each row then
            // writes itself with its own save.
            stream.writeInt32(field.count());
            for (int i = 0; i < field.count(); ++i) field.get(i)->save(stream);
        } else {
            // Single values and controls go through object_detail::saveValue, which must pair with
            // loadValue below for the stream to read back in step.
            object_detail::saveValue(stream, field);
        }
    }
    // Reads back exactly what save wrote for the same member, in the same order.
    static void load(ObjectStream& stream, W& w) {
        Field& field = get(w);
        if constexpr (IsRowArray<Field>::value) {
            // Cleared first, so loaded rows replace the array's rows instead of adding to them.
            field.clear();
            // A zero or negative count reads no rows and leaves the array empty.
            const int32_t count = stream.readInt32();
            // Stops as soon as the stream fails. For example a stream holding the count 3, then
            // two whole rows and then ending: two rows are added, the third read fails and the
            // loop ends.
            for (int32_t i = 0; i < count && stream.ok(); ++i) {
                // Each row loads into a fresh Element, so nothing from an earlier row carries over
                // into a later one.
                Element row;
                row.load(stream);
                // Only a row whose load left the stream readable is added, so a failing read
                // leaves no half-read row in the array.
                if (stream.ok()) field.add(row);
            }
        } else {
            // The single-value counterpart of saveValue above.
            object_detail::loadValue(stream, field);
        }
    }
};

// Builds the access table for one member, or one box with Index at 0 or above. The default -1
// means the whole member.
template <auto Member, int Index = -1>
constexpr MemberAccess Access() {
    using O = Of<Member, Index>;
    // Brace initialisation is positional: count, object, window, text, save, load, address must
    // stay in MemberAccess's field order, or a pointer lands in the wrong slot.
    return {&O::count, &O::object, &O::window, &O::text, &O::save, &O::load, &O::address};
}

// The picture's pixels are drawn again from its bytes: no state of their own.
template <auto Member>
constexpr MemberAccess Unsaved() {
    using O = Of<Member, -1>;
    // Save and load are left null, so the member takes no part in streaming while count, object,
    // window, text and address still work; only SelectionPictureBitmap's row uses it here.
    return {&O::count, &O::object, &O::window, &O::text, nullptr, nullptr, &O::address};
}

// Font descriptions are given to the builder as text: the face, the size and then five further
// fields.
constexpr const char16_t* Font10 = u"微软雅黑, 10, 0, 0, 0, 0, 0";
constexpr const char16_t* Font11 = u"微软雅黑, 11, 0, 0, 0, 0, 0";
using builder::Font13;
constexpr const char16_t* Font15 = u"微软雅黑, 15, 0, 0, 0, 0, 0";
// HintFont differs from Font10 and Font11 in its size and its fourth field, LinkFont from Font13
// only in its fifth.
constexpr const char16_t* HintFont = u"微软雅黑, 9, 0, 1, 0, 0, 0";
constexpr const char16_t* LinkFont = u"微软雅黑, 13, 0, 0, 1, 0, 0";
// The tooltip shared by the five popup-opening menu buttons.
constexpr const char16_t* MenuTip = u"弹出菜单";

// The editing toolbar's row inside the editor.
constexpr DesignRect Tool(int left, int width) {
    // Only left and width vary: every toolbar control sits at top 203 with height 30; for example
    // Tool(333, 138) gives {333, 203, 138, 30} for PictureButton.
    return {left, 203, width, 30};
}

// A menu button: only an icon, no left padding and no tab stop.
constexpr int32_t MenuIcon = 503;
// Used with MenuIcon by exactly five rows: the Article, Requirements, Picture, Outline and Topic
// menu buttons.
constexpr uint32_t MenuButton = NoLeftPadding | NoTabStop;
// Every row using it is a check box or radio button inside one of the option popups.
constexpr uint32_t OptionCheck = WhiteStates | NoTabStop;

// An audience box: the caption and list of its slot, font 10, item 0 selected, item colours on,
// 24 high.
ControlLook Audience(int slot, int left, int top, int width) {
    // The slot indexes AudienceLists unchecked, so it must lie inside that array; the roster
    // passes 0 to 19.
    const AudienceList& list = AudienceLists[static_cast<size_t>(slot)];
    // The id is 178 plus the slot, so slots 0 to 19 take ids 178 to 197, between AudienceCheck's
    // 177 and DefinitionHint's 198.
    return {.parent = u"AudiencePanel",
            .rect = {left, top, width, 24},
            .id = 178 + slot,
            .text = list.caption,
            .font = Font10,
            .list = &list.items,
            .selected = 0,
            .flags = ItemColours};
}

// A definition box: the caption of its slot, font 11, item 0 selected, item colours on.
ControlLook Definition(int slot, const WideText* list, int top) {
    // Left 13, width 490 and height 28 are fixed; only the top and the item list vary. The id is
    // 171 plus the slot, so slots 0 to 4 take 171 to 175, between DefinitionPanel's 170 and
    // AudiencePanel's 176. The caption comes from DefinitionCaptions[slot].
    return {.parent = u"DefinitionPanel",
            .rect = {13, top, 490, 28},
            .id = 171 + slot,
            .text = DefinitionCaptions[static_cast<size_t>(slot)],
            .font = Font11,
            .list = list,
            .selected = 0,
            .flags = ItemColours};
}

}  // namespace

// The array is a function-local static, built once and kept for the program's life, so the
// returned span stays valid. Rows with only a name, kind and access (values, layouts, pools, the
// lock) carry no control look. Parent and builtAfter name other rows by their name strings, so
// renaming a row means changing those strings too; a duplicate name would be shadowed, since
// FindRosterRow returns the first match.
std::span<const RosterRow> MainWindowRoster() {
    // Made on first use: the rows take the option lists' captions, which are set up at start.
    // clang-format off
    static const RosterRow Rows[] = {
        {u"ArticleEditor", K::Editor, Access<&W::ArticleEditor>(),
         {.parent = u"CreationPanel", .builtAfter = u"RequirementsUseReferenceCheck", .rect = {12, 216, 778, 251}, .id = 118,
          .initialText = &SampleArticleHtml}},
        {u"BrandBanner", K::Banner, Access<&W::BrandBanner>(),
         {.builtAfter = u"TopicTimer", .rect = {0, 0, 1322, 91}, .id = 169}},
        {u"DisclaimerText", K::Value, Access<&W::DisclaimerText>()},
        {u"CreationPanel", K::Heading, Access<&W::CreationPanel>(),
         {.rect = {520, 223, 793, 550}, .id = 101, .text = u"开始创作", .flags = HeadingStyle | TabStop}},
        {u"KeywordButton", K::Button, Access<&W::KeywordButton>(),
         {.parent = u"CreationPanel", .rect = {38, 106, 22, 22}, .id = 102, .icon = 500, .flags = WhiteStates | NoLeftPadding}},
        {u"KeywordBox", K::ComboBox, Access<&W::KeywordBox>(),
         {.parent = u"CreationPanel", .rect = {38, 106, 405, 22}, .id = 103, .text = u"插入关键字",
          .tip = u"选择关键字插入到创作要求的当前光标位置处", .icon = 500, .iconCount = 1, .list = &KeywordList, .selected = 2,
          .flags = Hidden | NoTabStop}},
        {u"RequirementsButton", K::Button, Access<&W::RequirementsButton>(),
         {.parent = u"CreationPanel", .rect = {745, 37, 44, 92}, .id = 104, .text = u"生成\r\n创作\r\n要求",
          .tip = u"根据主标题生成创作要求。可以生成后自己再修改", .theme = 0x606060}},
        {u"ArticleOptionsPopup", K::Popup, Access<&W::ArticleOptionsPopup>(),
         {.parent = u"CreationPanel", .rect = {411, 175, 378, 169}, .id = 105}},
        {u"RemoveNumbersButton", K::Button, Access<&W::RemoveNumbersButton>(),
         {.parent = u"ArticleOptionsPopup", .rect = {10, 126, 245, 32}, .id = 106, .text = u"删除小标题前序号",
          .tip = u"根据大纲扩写时可能小标题会带有序号，本功能可以删除", .icon = 501, .flags = NoTabStop}},
        {u"UndoRemoveNumbersButton", K::Button, Access<&W::UndoRemoveNumbersButton>(),
         {.parent = u"ArticleOptionsPopup", .rect = {254, 126, 114, 32}, .id = 107, .text = u"撤销删除",
          .tip = u"撤销标题序号删除动作", .flags = NoTabStop}},
        {u"UseOutlineCheck", K::CheckBox, Access<&W::UseOutlineCheck>(),
         {.parent = u"ArticleOptionsPopup", .rect = {10, 10, 198, 28}, .id = 108, .text = u"生成文章时使用大纲",
          .tip = u"如果已经生成大纲，可以在生成文章时选择使用大纲", .flags = OptionCheck}},
        {u"RefineExpansionCheck", K::CheckBox, Access<&W::RefineExpansionCheck>(),
         {.parent = u"ArticleOptionsPopup", .rect = {209, 10, 167, 28}, .id = 109, .text = u"扩写大纲时细化扩写",
          .tip = u"细化可以篇幅更长内容更详细（过程是多次扩写），没有细化就是普通返回", .flags = OptionCheck}},
        {u"TypesetLabel", K::Heading, Access<&W::TypesetLabel>(),
         {.parent = u"ArticleOptionsPopup", .rect = {10, 46, 64, 32}, .id = 110, .text = u"排版", .font = Font13,
          .backColour = 0xFFFFFF, .flags = NoLines}},
        {u"KeepOriginalRadio", K::Radio, Access<&W::KeepOriginalRadio>(),
         {.parent = u"ArticleOptionsPopup", .rect = {77, 46, 96, 32}, .id = 111, .text = u"保持原文", .flags = OptionCheck}},
        {u"PlainTextRadio", K::Radio, Access<&W::PlainTextRadio>(),
         {.parent = u"ArticleOptionsPopup", .rect = {195, 46, 82, 32}, .id = 112, .text = u"纯文本", .flags = OptionCheck}},
        {u"HtmlRadio", K::Radio, Access<&W::HtmlRadio>(),
         {.parent = u"ArticleOptionsPopup", .rect = {300, 46, 76, 32}, .id = 113, .text = u"HTML",
          .flags = OptionCheck | Checked}},
        {u"ViewRawAnswerButton", K::Button, Access<&W::ViewRawAnswerButton>(),
         {.parent = u"ArticleOptionsPopup", .rect = {10, 83, 358, 32}, .id = 114, .text = u"查看原文",
          .tip = u"可以查看AI生成的原始文章内容", .icon = 502, .flags = NoTabStop}},
        {u"RequirementsOptionsPopup", K::Popup, Access<&W::RequirementsOptionsPopup>(),
         {.parent = u"CreationPanel", .rect = {598, 28, 198, 81}, .id = 115}},
        {u"RequirementStyleBox", K::ComboBox, Access<&W::RequirementStyleBox>(),
         {.parent = u"RequirementsOptionsPopup", .rect = {10, 41, 173, 26}, .id = 116, .text = u"生成创作要求",
          .list = &RequirementStyleList, .selected = 1, .flags = NoTabStop}},
        {u"RequirementsUseReferenceCheck", K::CheckBox, Access<&W::RequirementsUseReferenceCheck>(),
         {.parent = u"RequirementsOptionsPopup", .rect = {10, 10, 181, 28}, .id = 117, .text = u"开始创作使用参考文档",
          .tip = u"开始创作中的生成创作要求、生成大纲、生成文章是否使用参考文档", .flags = OptionCheck}},
        {u"PicturePopup", K::Popup, Access<&W::PicturePopup>(),
         {.parent = u"ArticleEditor", .rect = {15, 10, 632, 239}, .id = 119}},
        {u"PicturePanel", K::PicturePanel, Access<&W::PicturePanel>(),
         {.parent = u"PicturePopup", .rect = {8, 8, 616, 223}, .id = 120}},
        {u"PasteWordButton", K::Button, Access<&W::PasteWordButton>(),
         {.parent = u"ArticleEditor", .rect = Tool(655, 45), .id = 121, .text = u"Doc",
          .tip = u"粘贴Word格式的文章内容（可用于配图）", .theme = 0x005B5B, .flags = NoLeftPadding | NoIconGap}},
        {u"PasteButton", K::Button, Access<&W::PasteButton>(),
         {.parent = u"ArticleEditor", .rect = Tool(607, 50), .id = 122, .text = u"粘贴",
          .tip = u"粘贴文章内容（可用于配图）", .theme = 0x005B5B, .iconSize = 16}},
        {u"CopyWordButton", K::Button, Access<&W::CopyWordButton>(),
         {.parent = u"ArticleEditor", .rect = Tool(564, 45), .id = 123, .text = u"Doc",
          .tip = u"复制Word格式的文章内容(文字适配DPI缩放)", .theme = 0x800080, .flags = NoLeftPadding | NoIconGap}},
        {u"CopyButton", K::Button, Access<&W::CopyButton>(),
         {.parent = u"ArticleEditor", .rect = Tool(516, 50), .id = 124, .text = u"复制", .tip = u"复制文章内容",
          .theme = 0x800080, .iconSize = 16}},
        {u"AskButton", K::Button, Access<&W::AskButton>(),
         {.parent = u"ArticleEditor", .rect = Tool(255, 53), .id = 125, .text = u"提问",
          .tip = u"直接提问AI返回结果（单纯提问 ，没有引用用户AI定义、参考文档、标题、创作要求）", .theme = DefaultTheme,
          .hoverDelay = 200}},
        {u"PictureMenuButton", K::Button, Access<&W::PictureMenuButton>(),
         {.parent = u"ArticleEditor", .rect = Tool(469, 25), .id = 126, .tip = MenuTip, .theme = 0xFF8800, .icon = MenuIcon,
          .flags = MenuButton}},
        {u"TranslateButton", K::Button, Access<&W::TranslateButton>(),
         {.parent = u"ArticleEditor", .rect = Tool(204, 53), .id = 127, .text = u"翻译", .tip = u"将文本从原语言翻译为新语言。",
          .theme = DefaultTheme, .hoverDelay = 200}},
        {u"RewriteButton", K::Button, Access<&W::RewriteButton>(),
         {.parent = u"ArticleEditor", .rect = Tool(153, 53), .id = 128, .text = u"改写",
          .tip = u"彻底改变文本的内容、形式或风格以适应新的需求。", .theme = DefaultTheme}},
        {u"PolishButton", K::Button, Access<&W::PolishButton>(),
         {.parent = u"ArticleEditor", .rect = Tool(102, 53), .id = 129, .text = u"润色",
          .tip = u"改进现有文本的质量，使之更流畅、准确。", .theme = DefaultTheme}},
        {u"ExpandButton", K::Button, Access<&W::ExpandButton>(),
         {.parent = u"ArticleEditor", .rect = Tool(51, 53), .id = 130, .text = u"扩写",
          .tip = u"在原有基础上增加更多的细节和信息。", .theme = DefaultTheme}},
        {u"PictureBox", K::PictureBox, Access<&W::PictureBox>(),
         {.parent = u"ArticleEditor", .rect = {527, 117, 112, 69}, .id = 131, .flags = Hidden | TabStop}},
        {u"ContinueButton", K::Button, Access<&W::ContinueButton>(),
         {.parent = u"ArticleEditor", .rect = Tool(0, 53), .id = 132, .text = u"续写", .tip = u"继续原有的故事或论述。",
          .theme = DefaultTheme}},
        {u"PictureButton", K::Button, Access<&W::PictureButton>(),
         {.parent = u"ArticleEditor", .rect = Tool(333, 138), .id = 133, .text = u"配图",
          .tip = u"全文随机性配图。选择文字时则仅配图该段文字。如果配图失败，切换配图引擎或稍后再试。", .theme = 0xFF8800,
          .icon = 504}},
        {u"PictureButtonTimer", K::Timer, Access<&W::PictureButtonTimer>(),
         {.parent = u"PictureButton", .rect = {21, 5, 17, 17}, .id = 134}},
        {u"InsertPictureButton", K::Button, Access<&W::InsertPictureButton>(),
         {.parent = u"ArticleEditor", .rect = Tool(413, 58), .id = 135, .text = u"插入",
          .tip = u"选择文字配图后，你可以单击文章的一个位置，再点击插入按钮，即可插入配图到该位置", .theme = 0xFF8800,
          .flags = Hidden}},
        {u"ResultInsertButton", K::Button, Access<&W::ResultInsertButton>(),
         {.parent = u"ArticleEditor", .rect = Tool(333, 93), .id = 136, .text = u"插入", .tip = u"在所选文本尾部插入",
          .icon = 505, .flags = Hidden}},
        {u"ResultOverwriteButton", K::Button, Access<&W::ResultOverwriteButton>(),
         {.parent = u"ArticleEditor", .rect = Tool(423, 91), .id = 137, .text = u"覆盖", .tip = u"覆盖掉所选文本",
          .icon = 505, .flags = Hidden}},
        {u"ResultCopyButton", K::Button, Access<&W::ResultCopyButton>(),
         {.parent = u"ArticleEditor", .rect = Tool(512, 91), .id = 138, .text = u"复制", .tip = u"复制后自己灵活粘贴",
          .icon = 506, .flags = Hidden}},
        {u"ResultDiscardButton", K::Button, Access<&W::ResultDiscardButton>(),
         {.parent = u"ArticleEditor", .rect = Tool(601, 101), .id = 139, .text = u"放弃",
          .tip = u"放弃当前结果。只有放弃之后，才能再次选择文字。", .icon = 507, .flags = Hidden}},
        {u"LanguageBox", K::ComboBox, Access<&W::LanguageBox>(),
         {.parent = u"ArticleEditor", .rect = Tool(255, 447), .id = 140, .text = u"选择语言", .tip = u"选择一个语言即可翻译",
          .backColour = 0xEAFFEA, .borderColour = 0x008000, .list = &LanguageList, .selected = 4, .flags = Hidden}},
        {u"QuestionBox", K::ComboBox, Access<&W::QuestionBox>(),
         {.parent = u"ArticleEditor", .rect = Tool(306, 397), .id = 141, .text = u"回车发送", .backColour = 0xEAFFEA,
          .borderColour = 0x008000, .list = &SampleQuestionList, .mode = 1, .flags = Hidden | TextFromFirstItem}},
        {u"ArticleMenuButton", K::Button, Access<&W::ArticleMenuButton>(),
         {.parent = u"CreationPanel", .rect = {575, 134, 31, 40}, .id = 142, .tip = MenuTip, .font = Font13, .theme = 0x808000,
          .icon = MenuIcon, .flags = MenuButton}},
        {u"ArticleButton", K::Button, Access<&W::ArticleButton>(),
         {.parent = u"CreationPanel", .rect = {283, 134, 295, 40}, .id = 143, .text = u"生成文章",
          .tip = u"根据主题、创作要求和大纲生成文章，右击则对生成结果根据排版设置重新排版显示", .font = Font13,
          .theme = 0x808000}},
        {u"OutlineMenuButton", K::Button, Access<&W::OutlineMenuButton>(),
         {.parent = u"CreationPanel", .rect = {187, 134, 31, 40}, .id = 144, .tip = MenuTip, .font = Font13, .theme = 0x0060C0,
          .icon = MenuIcon, .flags = MenuButton}},
        {u"OutlineButton", K::Button, Access<&W::OutlineButton>(),
         {.parent = u"CreationPanel", .rect = {49, 134, 140, 40}, .id = 145, .text = u"生成大纲",
          .tip = u"根据主题和创作要求生成大纲", .font = Font13, .theme = 0x0060C0}},
        {u"OutlineOptionsPopup", K::Popup, Access<&W::OutlineOptionsPopup>(),
         {.parent = u"CreationPanel", .rect = {215, 175, 186, 48}, .id = 146}},
        {u"AllowDescriptionsCheck", K::CheckBox, Access<&W::AllowDescriptionsCheck>(),
         {.parent = u"OutlineOptionsPopup", .rect = {10, 10, 165, 28}, .id = 147, .text = u"生成大纲时允许描述",
          .tip = u"生成大纲时是否允许对标题的描述字段，否则只允许一级二级三级等层级标题", .flags = OptionCheck | Checked}},
        {u"RequirementsMenuButton", K::Button, Access<&W::RequirementsMenuButton>(),
         {.parent = u"CreationPanel", .rect = {775, 8, 16, 19}, .id = 148, .tip = MenuTip, .icon = MenuIcon, .iconSize = 15,
          .flags = MenuButton | TransparentStates}},
        {u"OutlineViewButton", K::Button, Access<&W::OutlineViewButton>(),
         {.parent = u"CreationPanel", .rect = {11, 134, 40, 40}, .id = 149, .tip = u"切换到大纲显示", .font = Font13,
          .theme = 0x0060C0, .icon = 508, .flags = NoLeftPadding}},
        {u"RequirementsBox", K::ComboBox, Access<&W::RequirementsBox>(),
         {.parent = u"CreationPanel", .rect = {12, 37, 728, 92}, .id = 150, .text = u"创\r\n作\r\n要\r\n求",
          .tip = u"有什么创作想法可以跟AI交代", .initialText = &SampleRequirement, .mode = 1,
          .flags = MultiLine | NoDropDownButton}},
        {u"ArticleViewButton", K::Button, Access<&W::ArticleViewButton>(),
         {.parent = u"CreationPanel", .rect = {245, 134, 40, 40}, .id = 151, .tip = u"切换到文章显示", .font = Font13,
          .theme = 0x808000, .icon = 508}},
        {u"OutlineScrollBox", K::ScrollBox, Access<&W::OutlineScrollBox>(),
         {.parent = u"CreationPanel", .rect = {12, 179, 752, 333}, .id = 152, .flags = Hidden | TabStop}},
        {u"AddOutlineRowButton", K::Button, Access<&W::AddOutlineRowButton>(),
         {.parent = u"OutlineScrollBox", .rect = {326, 2, 262, 40}, .id = 153, .text = u"还没有大纲，点击添加",
          .tip = u"也可以点击上面的生成大纲", .font = Font15, .textColour = 0xC06000, .icon = 509,
          .flags = TransparentStates | HoverBorderFromParent}},
        {u"OutlineContainer", K::LayoutContainer, Access<&W::OutlineContainer>(),
         {.parent = u"OutlineScrollBox", .rect = {0, 2, 634, 306}, .id = 154, .flags = TabStop}},
        {u"CreationTypeBox", K::ComboBox, Access<&W::CreationTypeBox>(),
         {.parent = u"CreationPanel", .rect = {629, 134, 159, 40}, .id = 155, .text = u"创作类型", .font = Font13,
          .backColour = 0xFFFFFF, .borderColour = 0xC0C0C0, .list = &CreationTypeList, .selected = 0, .flags = NoTabStop}},
        {u"TopicPanel", K::Heading, Access<&W::TopicPanel>(),
         {.rect = {520, 96, 796, 125}, .id = 156, .text = u"创作主题", .tip = u"点击我使用这个标题，或者点击主标题弹出列表选择",
          .flags = HeadingStyle}},
        {u"TopicOptionsPopup", K::Popup, Access<&W::TopicOptionsPopup>(),
         {.parent = u"TopicPanel", .rect = {600, 28, 196, 48}, .id = 157}},
        {u"TopicUseReferenceCheck", K::CheckBox, Access<&W::TopicUseReferenceCheck>(),
         {.parent = u"TopicOptionsPopup", .rect = {10, 10, 179, 28}, .id = 158, .text = u"创作主题使用参考文档",
          .tip = u"创作主题中的改变、扩展、缩短标题时是否使用参考文档", .flags = OptionCheck}},
        {u"TitleFromReferenceButton", K::Button, Access<&W::TitleFromReferenceButton>(),
         {.parent = u"TopicPanel", .rect = {636, 81, 157, 40}, .id = 159, .text = u"参考文档生成标题",
          .tip = u"仅基于参考文档生成标题。右击则同时生成5个标题。", .font = Font13, .theme = 0x808000, .integerTag = 3}},
        {u"ShortenTitleButton", K::Button, Access<&W::ShortenTitleButton>(),
         {.parent = u"TopicPanel", .rect = {550, 81, 87, 40}, .id = 160, .text = u"缩短标题",
          .tip = u"基于已有标题缩短为新标题。右击则同时生成5个标题。", .font = Font13, .theme = 0x808000, .integerTag = 1}},
        {u"ExpandTitleButton", K::Button, Access<&W::ExpandTitleButton>(),
         {.parent = u"TopicPanel", .rect = {466, 81, 87, 40}, .id = 161, .text = u"扩展标题",
          .tip = u"基于已有标题扩展为新标题。右击则同时生成5个标题。", .font = Font13, .theme = 0x808000, .integerTag = 2}},
        {u"CopyTitleButton", K::Button, Access<&W::CopyTitleButton>(),
         {.parent = u"TopicPanel", .rect = {754, 36, 40, 40}, .id = 162, .tip = u"复制主标题", .icon = 506, .iconSize = 25}},
        {u"PasteTitleButton", K::Button, Access<&W::PasteTitleButton>(),
         {.parent = u"TopicPanel", .rect = {717, 36, 40, 40}, .id = 163, .tip = u"粘贴主标题", .icon = 510, .iconSize = 25}},
        {u"MainTitleBox", K::ComboBox, Access<&W::MainTitleBox>(),
         {.parent = u"TopicPanel", .rect = {12, 36, 709, 40}, .id = 164, .text = u"主标题",
          .tip = u"点击弹出列表，显示改变过的所有标题以供选择。支持标题为空的情况下使用参考文档来生成一个新标题。",
          .font = Font13, .icon = 511, .iconCount = 1, .initialText = &SampleArticleTitle, .mode = 1,
          .flags = NoDropDownButton}},
        {u"TopicMenuButton", K::Button, Access<&W::TopicMenuButton>(),
         {.parent = u"TopicPanel", .rect = {775, 8, 16, 19}, .id = 165, .tip = MenuTip, .icon = MenuIcon, .iconSize = 15,
          .flags = MenuButton | TransparentStates}},
        {u"ChangeTitleButton", K::Button, Access<&W::ChangeTitleButton>(),
         {.parent = u"TopicPanel", .rect = {382, 81, 87, 40}, .id = 166, .text = u"改变标题",
          .tip = u"基于已有标题改变为新标题。右击则同时生成5个标题。", .font = Font13, .theme = 0x808000, .integerTag = 0}},
        {u"ModelBox", K::ComboBox, Access<&W::ModelBox>(),
         {.parent = u"TopicPanel", .rect = {12, 81, 357, 40}, .id = 167, .text = u"AI", .font = Font13, .icon = 512,
          .iconCount = 8, .list = &ModelList, .selected = 0}},
        {u"TopicTimer", K::Timer, Access<&W::TopicTimer>(), {.parent = u"TopicPanel", .rect = {246, 6, 21, 21}, .id = 168}},
        {u"DefinitionPanel", K::Heading, Access<&W::DefinitionPanel>(),
         {.rect = {6, 96, 506, 448}, .id = 170, .text = u"AI定义", .flags = HeadingStyle}},
        {u"RoleBox", K::ComboBox, Access<&W::RoleBox>(), Definition(0, &RoleList, 41)},
        {u"StyleBox", K::ComboBox, Access<&W::StyleBox>(), Definition(1, &StyleList, 74)},
        {u"DomainBox", K::ComboBox, Access<&W::DomainBox>(), Definition(2, &DomainList, 106)},
        {u"PurposeBox", K::ComboBox, Access<&W::PurposeBox>(), Definition(3, &PurposeList, 139)},
        {u"InteractionBox", K::ComboBox, Access<&W::InteractionBox>(), Definition(4, &InteractionList, 173)},
        {u"AudiencePanel", K::Heading, Access<&W::AudiencePanel>(),
         {.parent = u"DefinitionPanel", .rect = {13, 206, 576, 239}, .id = 176, .text = u"　", .theme = 0xC06000,
          .flags = NoLines}},
        {u"AudienceCheck", K::CheckBox, Access<&W::AudienceCheck>(),
         {.parent = u"AudiencePanel", .rect = {11, 1, 101, 22}, .id = 177, .text = u"目标受众",
          .tip = u"取消选中则禁用目标受众的全部设置", .font = Font11, .textColour = 0xC06000}},
        {u"AudienceBoxes[0]", K::ComboBox, Access<&W::AudienceBoxes, 0>(), Audience(0, 333, 57, 158)},
        {u"AudienceBoxes[1]", K::ComboBox, Access<&W::AudienceBoxes, 1>(), Audience(1, 170, 57, 158)},
        {u"AudienceBoxes[2]", K::ComboBox, Access<&W::AudienceBoxes, 2>(), Audience(2, 6, 57, 158)},
        {u"AudienceBoxes[3]", K::ComboBox, Access<&W::AudienceBoxes, 3>(), Audience(3, 333, 27, 158)},
        {u"AudienceBoxes[4]", K::ComboBox, Access<&W::AudienceBoxes, 4>(), Audience(4, 170, 27, 158)},
        {u"AudienceBoxes[5]", K::ComboBox, Access<&W::AudienceBoxes, 5>(), Audience(5, 6, 27, 158)},
        {u"AudienceBoxes[6]", K::ComboBox, Access<&W::AudienceBoxes, 6>(), Audience(6, 6, 87, 158)},
        {u"AudienceBoxes[7]", K::ComboBox, Access<&W::AudienceBoxes, 7>(), Audience(7, 6, 175, 158)},
        {u"AudienceBoxes[8]", K::ComboBox, Access<&W::AudienceBoxes, 8>(), Audience(8, 170, 116, 158)},
        {u"AudienceBoxes[9]", K::ComboBox, Access<&W::AudienceBoxes, 9>(), Audience(9, 6, 146, 158)},
        {u"AudienceBoxes[10]", K::ComboBox, Access<&W::AudienceBoxes, 10>(), Audience(10, 6, 205, 245)},
        {u"AudienceBoxes[11]", K::ComboBox, Access<&W::AudienceBoxes, 11>(), Audience(11, 333, 116, 158)},
        {u"AudienceBoxes[12]", K::ComboBox, Access<&W::AudienceBoxes, 12>(), Audience(12, 6, 116, 158)},
        {u"AudienceBoxes[13]", K::ComboBox, Access<&W::AudienceBoxes, 13>(), Audience(13, 333, 87, 158)},
        {u"AudienceBoxes[14]", K::ComboBox, Access<&W::AudienceBoxes, 14>(), Audience(14, 170, 87, 158)},
        {u"AudienceBoxes[15]", K::ComboBox, Access<&W::AudienceBoxes, 15>(), Audience(15, 170, 146, 158)},
        {u"AudienceBoxes[16]", K::ComboBox, Access<&W::AudienceBoxes, 16>(), Audience(16, 333, 146, 158)},
        {u"AudienceBoxes[17]", K::ComboBox, Access<&W::AudienceBoxes, 17>(), Audience(17, 170, 175, 158)},
        {u"AudienceBoxes[18]", K::ComboBox, Access<&W::AudienceBoxes, 18>(), Audience(18, 333, 175, 158)},
        {u"AudienceBoxes[19]", K::ComboBox, Access<&W::AudienceBoxes, 19>(), Audience(19, 257, 205, 234)},
        {u"DefinitionHint", K::Label, Access<&W::DefinitionHint>(),
         {.parent = u"DefinitionPanel", .rect = {70, 12, 256, 12}, .id = 198, .text = u"如果不满足既有定义，可以双击自行编辑",
          .font = HintFont, .textColour = 0x808080, .backColour = 0xFFFFFF}},
        {u"ArticleRequirementsPanel", K::Heading, Access<&W::ArticleRequirementsPanel>(),
         {.rect = {6, 542, 506, 175}, .id = 199, .text = u"文章要求", .flags = HeadingStyle}},
        {u"TutorialLink", K::Hyperlink, Access<&W::TutorialLink>(),
         {.parent = u"ArticleRequirementsPanel", .builtAfter = u"SubParagraphsBox", .rect = {419, 148, 85, 27}, .id = 202,
          .text = u"视频教程", .tip = u"查看视频教程", .font = LinkFont, .backColour = 0xFFFFFF}},
        {u"WordCountBox", K::ComboBox, Access<&W::WordCountBox>(),
         {.parent = u"ArticleRequirementsPanel", .rect = {13, 40, 151, 28}, .id = 203, .text = u"字数", .font = Font11,
          .list = &WordCountList, .selected = 0}},
        {u"ParagraphsBox", K::ComboBox, Access<&W::ParagraphsBox>(),
         {.parent = u"ArticleRequirementsPanel", .rect = {170, 40, 109, 28}, .id = 204, .text = u"段落", .font = Font11,
          .list = &ParagraphsList, .selected = 0}},
        {u"SubParagraphsBox", K::ComboBox, Access<&W::SubParagraphsBox>(),
         {.parent = u"ArticleRequirementsPanel", .rect = {286, 40, 218, 28}, .id = 205, .text = u"次级段落", .font = Font11,
          .list = &SubParagraphsList, .selected = 0}},
        {u"TypesetRadioGroup", K::RadioGroup, Access<&W::TypesetRadioGroup>()},
        {u"ToolbarLayout", K::LayoutRecord, Access<&W::ToolbarLayout>()},
        {u"TopicLayout", K::LayoutRecord, Access<&W::TopicLayout>()},
        {u"CreationLayout", K::LayoutRecord, Access<&W::CreationLayout>()},
        {u"LeftPaneHidden", K::Value, Access<&W::LeftPaneHidden>()},
        {u"EditorEnlarged", K::Value, Access<&W::EditorEnlarged>()},
        {u"CreationPanelLeft", K::Value, Access<&W::CreationPanelLeft>()},
        {u"AiRecord", K::AiRecord, Access<&W::AiRecord>()},
        {u"OutlineValueBoxes", K::OutlineRows, Access<&W::OutlineValueBoxes>()},
        {u"OutlineAddButtons", K::OutlineRows, Access<&W::OutlineAddButtons>()},
        {u"OutlineDeleteButtons", K::OutlineRows, Access<&W::OutlineDeleteButtons>()},
        {u"OutlineAddIcon", K::Value, Access<&W::OutlineAddIcon>()},
        {u"OutlineDeleteIcon", K::Value, Access<&W::OutlineDeleteIcon>()},
        {u"ExpansionStopRequested", K::Value, Access<&W::ExpansionStopRequested>()},
        {u"ExpansionRunning", K::Value, Access<&W::ExpansionRunning>()},
        {u"ArticlePool", K::ThreadPool, Access<&W::ArticlePool>()},
        {u"PictureCandidates", K::Value, Access<&W::PictureCandidates>()},
        {u"RunArticleText", K::Value, Access<&W::RunArticleText>()},
        {u"InsertedPictureCount", K::Value, Access<&W::InsertedPictureCount>()},
        {u"PlannedPictureCount", K::Value, Access<&W::PlannedPictureCount>()},
        {u"LastPictureError", K::Value, Access<&W::LastPictureError>()},
        {u"ArticleLock", K::Mutex, Access<&W::ArticleLock>()},
        {u"SelectionPool", K::ThreadPool, Access<&W::SelectionPool>()},
        {u"TipBox", K::TipBox, Access<&W::TipBox>()},
        {u"WarnedOutlineModels", K::Value, Access<&W::WarnedOutlineModels>()},
        {u"PictureStopRequested", K::Value, Access<&W::PictureStopRequested>()},
        {u"ToolSelectionText", K::Value, Access<&W::ToolSelectionText>()},
        {u"ToolResultText", K::Value, Access<&W::ToolResultText>()},
        {u"ToolName", K::Value, Access<&W::ToolName>()},
        {u"ToolIndex", K::Value, Access<&W::ToolIndex>()},
        {u"TitleHistory", K::Value, Access<&W::TitleHistory>()},
        {u"RequirementsHistory", K::Value, Access<&W::RequirementsHistory>()},
        {u"DefinitionItemColour", K::Value, Access<&W::DefinitionItemColour>()},
        {u"AppliedLeftPaneHidden", K::Value, Access<&W::AppliedLeftPaneHidden>()},
        {u"ReferenceDocument", K::Value, Access<&W::ReferenceDocument>()},
        {u"PictureHover", K::Hover, Access<&W::PictureHover>()},
        {u"SelectionPictureBytes", K::Value, Access<&W::SelectionPictureBytes>()},
        {u"SelectionPictureBitmap", K::Bitmap, Unsaved<&W::SelectionPictureBitmap>()},
        {u"SelectionPictureWidth", K::Value, Access<&W::SelectionPictureWidth>()},
        {u"SelectionPictureHeight", K::Value, Access<&W::SelectionPictureHeight>()},
        {u"SelectionPictureText", K::Value, Access<&W::SelectionPictureText>()},
        {u"ResultHover", K::Hover, Access<&W::ResultHover>()},
        {u"PictureBoxState", K::Value, Access<&W::PictureBoxState>()},
        {u"PictureWindow", K::PictureWindow, Access<&W::PictureWindow>()},
        {u"RelayHolder", K::RelayHolder, Access<&W::RelayHolder>()},
        {u"RelayHolderWidth", K::Value, Access<&W::RelayHolderWidth>()},
        {u"RelayHolderHeight", K::Value, Access<&W::RelayHolderHeight>()},
    };
    // clang-format on
    return Rows;
}

// Scans the roster in order and returns the first row whose name matches exactly. A box of a fixed
// array must be asked for in its bracketed form, as in u"AudienceBoxes[3]".
const RosterRow* FindRosterRow(const WideText& name) {
    // Each call only walks the static array; nothing is rebuilt.
    for (const RosterRow& row : MainWindowRoster())
        if (name == row.name) return &row;
    // No matching row gives nullptr, which callers have to check before use.
    return nullptr;
}
