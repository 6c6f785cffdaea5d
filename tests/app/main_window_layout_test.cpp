// The main window's layout, banner switches, scroll-box messages and first activation: the whole
// window in-process, offscreen, driven through the platform's input delivery.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

#include "app/main_window.h"
#include "app/program_texts.h"
#include "app_test_support.h"
#include "editor/browser_runtime_check.h"
#include "platform/application.h"
#include "platform/browser/web_engine_runtime.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/resources.h"
#include "relay/relay_connection.h"
#include "support/dialog_log_environment.h"
#include "support/wait_for.h"
#include "util/globals.h"
#include "util/text_codec.h"
#include "widgets/control_states.h"
#include "widgets/window_helpers.h"
#include "windows/input_box.h"
#include "windows/input_box_test_support.h"

namespace {

using input_box_test::click;
using input_box_test::typeInto;
using input_box_test::WhileShown;
using input_box_test::widgetOf;

struct Box {
    int x, y, w, h;
    friend bool operator==(const Box&, const Box&) = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.x << ", " << b.y << ", " << b.w << ", " << b.h << ")";
}

Box BoxOf(const plat::Window& window) {
    const plat::Point at = window.posInParent();
    const plat::Rect r = window.windowRect();
    return {at.x, at.y, r.width(), r.height()};
}

// A loopback port nothing listens on: the relay connection fails at once.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

class MainWindowLayout : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        ::setenv("QUORELLA_DATA_DIR", at("").c_str(), 1);
        const int port = ClosedPort();
        SetRelayTestOverride(port, FromUtf8("http://127.0.0.1:" + std::to_string(port) + "/qxr.txt"));
        GlobalSettings.Load(wide("软件配置.ini"));
        RuntimeCheckDone = 1;
    }
    void TearDown() override {
        if (window) window->Destroy();
        window.reset();
        InputBoxStandInHook() = nullptr;
        SetRelayTestOverride(0, {});
        RelayServerAddress.clear();
        plat::SetWebEngineRuntimeProbeForTesting(nullptr);
        RuntimeCheckDone = 0;
        plat::SetDpiScaleForTesting(0);
        ResetScaleByDpiForTesting();
        ::unsetenv("QUORELLA_DATA_DIR");
        TempFolderTest::TearDown();
    }
    rg_ZhuChuangKouLei& open(double factor = 1.0) {
        if (window) window->Destroy();
        plat::SetDpiScaleForTesting(factor);
        ResetScaleByDpiForTesting();
        window = std::make_unique<rg_ZhuChuangKouLei>();
        EXPECT_TRUE(window->CreateForm());
        return *window;
    }
    void resizeClient(int width, int height) {
        plat::Window form = window->window();
        const plat::Rect outer = form.windowRect();
        const plat::Rect client = form.clientRect();
        form.moveSize(plat::KeepPosition, plat::KeepPosition, width + outer.width() - client.width(),
                      height + outer.height() - client.height());
        QApplication::processEvents();
    }
    // The settings file as UTF-8.
    std::string settingsText() const {
        const std::string bytes = read("软件配置.ini");
        if (bytes.size() < 2) return {};
        std::u16string text((bytes.size() - 2) / 2, u'\0');
        std::memcpy(text.data(), bytes.data() + 2, text.size() * 2);
        return ToUtf8(WideText(text));
    }

    plat::FakeOutsideWorld world;
    std::unique_ptr<rg_ZhuChuangKouLei> window;
};

// At 1320 x 720 and factor 1 with the left pane hidden, the creation area starts at the left pane's
// place; the third banner button shows the pane and narrows the area, the second enlarges the
// editor over the client area and puts it back in the scroll box's place.
TEST_F(MainWindowLayout, PanesFollowTheBannerSwitches) {
    rg_ZhuChuangKouLei& w = open();
    ASSERT_EQ(w.window().clientRect().width(), 1320);
    ASSERT_EQ(w.window().clientRect().height(), 720);
    w.ApplyLeftPaneState();
    ASSERT_EQ(w.LeftPaneHidden, 1);
    EXPECT_EQ(BoxOf(w.CreationPanel.window()), (Box{6, 223, 1309, 492}));
    EXPECT_EQ(BoxOf(w.TopicPanel.window()).x, 6);
    EXPECT_EQ(BoxOf(w.TopicPanel.window()).w, 1309);
    EXPECT_EQ(w.ArticleEditor.window().parent(), w.CreationPanel.window());
    EXPECT_EQ(BoxOf(w.ArticleEditor.window()), (Box{12, 179, 1292, 308}));
    EXPECT_EQ(BoxOf(w.OutlineScrollBox.window()), (Box{12, 179, 1292, 308}));
    EXPECT_EQ(w.PictureButton.window().posInParent().y, 278);
    // The headings' menu buttons sit 2 pixels from their panels' right edges.
    EXPECT_EQ(BoxOf(w.RequirementsMenuButton.window()).x, 1309 - 2 - 16);
    EXPECT_EQ(BoxOf(w.TopicMenuButton.window()).x, 1309 - 2 - 16);
    // The rows keep a right margin as wide as their left one.
    const Box copyTitle = BoxOf(w.CopyTitleButton.window());
    EXPECT_NEAR(copyTitle.x + copyTitle.w, 1309 - 12, 2);
    const Box requirements = BoxOf(w.RequirementsButton.window());
    EXPECT_NEAR(requirements.x + requirements.w, 1309 - 12, 2);
    EXPECT_FALSE(w.DefinitionPanel.window().isVisible());
    EXPECT_EQ(w.BrandBanner.CustomLink(2).GetText(), u"显示左侧");
    EXPECT_EQ(w.BrandBanner.CustomButton(2).svgSources.normal, plat::ResourceBytes(u"RCDATA", 528));

    click(w.BrandBanner.CustomButton(2));
    EXPECT_EQ(w.LeftPaneHidden, 0);
    EXPECT_TRUE(w.DefinitionPanel.window().isVisible());
    EXPECT_TRUE(w.ArticleRequirementsPanel.window().isVisible());
    EXPECT_EQ(BoxOf(w.CreationPanel.window()), (Box{520, 223, 795, 492}));
    EXPECT_EQ(BoxOf(w.TopicPanel.window()).x, 520);
    EXPECT_EQ(BoxOf(w.TopicPanel.window()).w, 795);
    EXPECT_EQ(w.BrandBanner.CustomLink(2).GetText(), u"隐藏左侧");
    EXPECT_EQ(w.BrandBanner.CustomButton(2).svgSources.normal, plat::ResourceBytes(u"RCDATA", 522));

    click(w.BrandBanner.CustomButton(1));
    EXPECT_EQ(w.EditorEnlarged, 1);
    EXPECT_EQ(w.ArticleEditor.window().parent(), w.window());
    EXPECT_EQ(BoxOf(w.ArticleEditor.window()), (Box{0, 92, 1320, 627}));
    EXPECT_EQ(w.BrandBanner.CustomLink(1).GetText(), u"恢复编辑区");
    EXPECT_EQ(w.BrandBanner.CustomButton(1).svgSources.normal, plat::ResourceBytes(u"RCDATA", 529));
    EXPECT_FALSE(w.OutlineScrollBox.window().isVisible());
    EXPECT_EQ(w.PictureButton.window().posInParent().y, 627 - 30);

    // The outline view first, so that restoring is seen to hide it.
    w.DispatchClick(&w.OutlineViewButton, 0);
    click(w.BrandBanner.CustomButton(1));
    EXPECT_EQ(w.EditorEnlarged, 0);
    EXPECT_EQ(w.ArticleEditor.window().parent(), w.CreationPanel.window());
    EXPECT_EQ(BoxOf(w.ArticleEditor.window()), BoxOf(w.OutlineScrollBox.window()));
    EXPECT_EQ(BoxOf(w.ArticleEditor.window()), (Box{12, 179, 778, 308}));
    EXPECT_TRUE(w.ArticleEditor.window().isVisible());
    EXPECT_FALSE(w.OutlineScrollBox.window().isVisible());
    EXPECT_EQ(w.BrandBanner.CustomLink(1).GetText(), u"扩大编辑区");

    // Hiding the pane again moves both panels back last of all.
    click(w.BrandBanner.CustomButton(2));
    EXPECT_EQ(BoxOf(w.CreationPanel.window()), (Box{6, 223, 1309, 492}));
    EXPECT_EQ(BoxOf(w.TopicPanel.window()).x, 6);
    // Other senders and indexes do nothing.
    w.OnBannerButton(&w.TopicPanel, 0, 2);
    w.OnBannerButton(&w.BrandBanner, 0, 3);
    EXPECT_EQ(w.LeftPaneHidden, 1);
}

// The created handler's part: labels' pictures under their controls, the typesetting group, the
// three rows recorded, and a hint as tall as its font's line.
TEST_F(MainWindowLayout, CreatedLayoutRecordsTheRows) {
    rg_ZhuChuangKouLei& w = open();
    for (rg_KorvaneBiaoQian3* label : {&w.AudiencePanel, &w.DefinitionPanel, &w.ArticleRequirementsPanel,
                                       &w.TopicPanel, &w.CreationPanel}) {
        QWidget* surface = widgetOf(label->surface().window());
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->parentWidget()->children().first(), surface);
    }
    ASSERT_EQ(w.TypesetRadioGroup.members.size(), 3u);
    EXPECT_EQ(w.TypesetRadioGroup.IndexOf(&w.KeepOriginalRadio), 0);
    EXPECT_EQ(w.TypesetRadioGroup.IndexOf(&w.HtmlRadio), 2);
    w.DispatchClick(&w.ArticleMenuButton, 0);
    ASSERT_TRUE(w.ArticleOptionsPopup.IsVisible());
    click(w.HtmlRadio);
    EXPECT_EQ(w.TypesetRadioGroup.GetSelectedIndex(), 2);
    click(w.PlainTextRadio);
    EXPECT_EQ(w.TypesetRadioGroup.GetSelectedIndex(), 1);
    EXPECT_EQ(w.HtmlRadio.checked, 0);

    EXPECT_EQ(w.ToolbarLayout.children.size(), 19u);
    EXPECT_EQ(w.TopicLayout.children.size(), 8u);
    EXPECT_EQ(w.CreationLayout.children.size(), 9u);
    const int line = plat::TextExtent(w.DefinitionHint.GetFont(), w.DefinitionHint.GetText()).height;
    EXPECT_GT(line, 12);
    EXPECT_GE(BoxOf(w.DefinitionHint.window()).h, line);
}

// At factor 1.5 the lengths scale and truncate: 5s = 7, 2s = 3, 116s = 174; the toolbar sits along the
// editor's bottom; a 1 x 1 client and back changes nothing for good and crashes nothing.
TEST_F(MainWindowLayout, FactorOnePointFiveAndATinyWindow) {
    rg_ZhuChuangKouLei& w = open(1.5);
    ASSERT_EQ(w.window().clientRect().width(), 1980);
    const Box panel = BoxOf(w.CreationPanel.window());
    const int a = BoxOf(w.DefinitionPanel.window()).x;
    EXPECT_EQ(panel.x, a);
    EXPECT_EQ(panel.w, 1980 - 7 - a);
    EXPECT_EQ(panel.h, 1080 - panel.y - 7);
    const Box menu = BoxOf(w.RequirementsMenuButton.window());
    EXPECT_EQ(menu.x, panel.w - 3 - menu.w);
    const Box editor = BoxOf(w.ArticleEditor.window());
    const Box box = BoxOf(w.OutlineScrollBox.window());
    EXPECT_EQ(editor, box);
    EXPECT_EQ(box.w, panel.w - 7 - box.x);
    EXPECT_EQ(w.PictureButton.window().posInParent().y, editor.h - BoxOf(w.PictureButton.window()).h);
    // The row's right end at 116s from the editor's right, give or take the rounding of the widths.
    const Box discard = BoxOf(w.ResultDiscardButton.window());
    EXPECT_NEAR(discard.x + discard.w, editor.w - 174, 3);
    const Box add = BoxOf(w.AddOutlineRowButton.window());
    EXPECT_EQ(add.x, (w.OutlineScrollBox.window().clientRect().width() - add.w) / 2);

    resizeClient(1, 1);
    EXPECT_GE(BoxOf(w.CreationPanel.window()).w, 0);
    resizeClient(1980, 1080);
    EXPECT_EQ(BoxOf(w.CreationPanel.window()), panel);
    EXPECT_EQ(BoxOf(w.ArticleEditor.window()), editor);
}

// The tag icon lies over the requirements' text at its lower left: at both factors no text is drawn
// under it, while the same lines reach far to its right.
TEST_F(MainWindowLayout, NoRequirementTextUnderTheTagIcon) {
    for (const double factor : {1.0, 1.5}) {
        SCOPED_TRACE(factor);
        rg_ZhuChuangKouLei& w = open(factor);
        WideText text;
        for (int line = 0; line < 8; ++line) text += u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\n";
        w.RequirementsBox.SetText(text);
        QApplication::processEvents();
        const plat::Window& edit = w.RequirementsBox.editPart().window();
        const QImage shown = widgetOf(edit)->grab().toImage();
        // The icon in the edit part's coordinates: both lie on the creation panel.
        const Box icon = BoxOf(w.KeywordButton.window());
        const Box box = BoxOf(w.RequirementsBox.window());
        const Box part = BoxOf(edit);
        const int left = icon.x - box.x - part.x;
        const int top = icon.y - box.y - part.y;
        ASSERT_LT(top, part.h) << "the icon lies over the text's box";
        const auto dark = [&](int x0, int x1) {
            int count = 0;
            for (int y = std::max(top, 0); y < std::min(top + icon.h, shown.height()); ++y)
                for (int x = std::max(x0, 0); x < std::min(x1, shown.width()); ++x)
                    count += qGray(shown.pixel(x, y)) < 128;
            return count;
        };
        EXPECT_EQ(dark(left, left + icon.w), 0) << "text under the icon";
        EXPECT_GT(dark(left + icon.w, left + icon.w + 200), 50) << "the lines at the icon's height";
    }
}

// A wheel notch over the outline moves the shown bar by 3 positions per notch; a hidden bar stays.
TEST_F(MainWindowLayout, WheelNotchesScrollTheOutline) {
    rg_ZhuChuangKouLei& w = open();
    w.DispatchClick(&w.OutlineViewButton, 0);
    // A tall outline: the container's own resize notice brings up the bar.
    w.OutlineContainer.Move(plat::KeepPosition, plat::KeepPosition, plat::KeepSize, 3000);
    QApplication::processEvents();
    rg_KorvaneGunDongTiao1& bar = w.OutlineScrollBox.verticalBar;
    ASSERT_TRUE(bar.window().isVisible());
    bar.SetPosition(20);
    const auto wheel = [&](int delta) {
        QWidget* target = widgetOf(w.OutlineContainer.window());
        const QPointF local(20, 20);
        QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    wheel(120);
    EXPECT_EQ(bar.Position, 20 - ScaleByDpi(3));
    wheel(-240);
    EXPECT_EQ(bar.Position, 20 + ScaleByDpi(3));
    // Win32's wParam as the message carries it: delta in the high word.
    w.OnScrollBoxMessage(&w.OutlineScrollBox, 0, 522, 0x00780000, 0);
    EXPECT_EQ(bar.Position, 20);
    w.OnScrollBoxMessage(&w.TopicPanel, 0, 522, 0x00780000, 0);
    EXPECT_EQ(bar.Position, 20);

    w.OutlineContainer.Move(plat::KeepPosition, plat::KeepPosition, plat::KeepSize, 10);
    QApplication::processEvents();
    ASSERT_FALSE(bar.window().isVisible());
    bar.Position = 5;
    wheel(120);
    EXPECT_EQ(bar.Position, 5);
}

// A task-row handler of the picture pool that reports its start from the worker, as the picture
// run does, and then waits until released.
std::atomic<bool> releaseWorker{false};
std::atomic<int> workerSends{0};

int32_t ReportingTask(ObjectBase* target, ObjectBase*, int32_t, intptr_t, intptr_t, intptr_t, const WideText&,
                      const WideText&, const WideText&) {
    auto* w = static_cast<rg_ZhuChuangKouLei*>(target);
    if (workerSends++ == 0) {
        plat::SendWindowMessage(w->OutlineScrollBox.window(), rg_ZhuChuangKouLei::PictureProgressMessage, 1,
                                0);
        while (!releaseWorker) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

// 1991 from worker threads: the task count, the success count, the sound; a stop keeps the
// caption; other wParams (a picture's arrival without its paragraph among them) and a closed window
// do nothing.
TEST_F(MainWindowLayout, PictureProgressFromWorkers) {
    rg_ZhuChuangKouLei& w = open();
    const auto sendFromWorker = [&](uintptr_t wParam) {
        std::atomic<bool> done{false};
        intptr_t result = -1;
        const plat::Window box = w.OutlineScrollBox.window();
        std::thread worker([&] {
            result = plat::SendWindowMessage(box, rg_ZhuChuangKouLei::PictureProgressMessage, wParam, 0);
            done = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
        worker.join();
        return result;
    };

    w.PlannedPictureCount = 4;
    OwnEventReceiver receiver;
    w.ArticlePool.TaskEvent().bind(&ReportingTask, receiver.get(&w));
    releaseWorker = false;
    workerSends = 0;
    for (int i = 0; i < 3; ++i) w.ArticlePool.AddTask(i);
    w.ArticlePool.Start(1);
    EXPECT_TRUE(PumpUntil([&] { return w.PictureButton.GetText() == u"任务 3:4"; }))
        << ToUtf8(w.PictureButton.GetText());
    releaseWorker = true;
    EXPECT_TRUE(
        PumpUntil([&] { return w.ArticlePool.QueueLength() == 0 && w.ArticlePool.TasksInProgress() == 0; }));
    w.ArticlePool.Start(0);
    receiver.detach();

    // The picture is already in the article as the user left it: the run's copy never replaces it.
    w.ArticleEditor.SetHtml(u"<p>用户写的文章</p>");
    w.RunArticleText = u"<p>配图之后的文章</p>";
    w.InsertedPictureCount = 1;
    EXPECT_EQ(sendFromWorker(0), 0);
    const WideText shown = w.ArticleEditor.GetHtml().value_or(WideText{});
    EXPECT_NE(shown.find(u"用户写的文章"), WideText::npos) << ToUtf8(shown);
    EXPECT_EQ(shown.find(u"配图之后的文章"), WideText::npos) << ToUtf8(shown);
    EXPECT_EQ(w.PictureButton.GetText(), u"成功 1/4");
    EXPECT_EQ(world.sounds, std::vector<int>{527});

    w.PictureStopRequested = 1;
    w.PictureButton.SetText(u"配图");
    w.InsertedPictureCount = 2;
    sendFromWorker(0);
    EXPECT_EQ(w.PictureButton.GetText(), u"配图");
    EXPECT_EQ(world.sounds, (std::vector<int>{527, 527}));

    w.PictureStopRequested = 0;
    w.InsertedPictureCount = 4;
    sendFromWorker(0);
    EXPECT_EQ(w.PictureButton.GetText(), u"成功 4/4");
    EXPECT_EQ(world.sounds.size(), 2u);
    sendFromWorker(2);
    EXPECT_EQ(w.PictureButton.GetText(), u"成功 4/4");

    // After closing, a late worker's message is dropped and its sender released.
    const plat::Window box = w.OutlineScrollBox.window();
    w.Destroy();
    QApplication::processEvents();
    std::thread late([&] { plat::SendWindowMessage(box, rg_ZhuChuangKouLei::PictureProgressMessage, 0, 0); });
    late.join();
    EXPECT_EQ(world.sounds.size(), 2u);
}

// "参考文档..": the shared input box with the reference document; confirming takes the typed text
// and counts it on the banner, cancelling changes nothing.
TEST_F(MainWindowLayout, ReferenceDocumentBox) {
    rg_ZhuChuangKouLei& w = open();
    std::vector<WideText> asked;
    InputBoxStandInHook() = [&](const WideText& title, const WideText& text,
                                uint32_t flags) -> std::optional<int> {
        asked.push_back(title + u"|" + text);
        EXPECT_EQ(flags, plat::message_box::OkCancel);
        return plat::message_box::IdCancel;
    };
    w.ReferenceDocument = u"旧文档";
    click(w.BrandBanner.CustomButton(0));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(
        asked[0],
        u"输入：|如果需要参考指定文档或新闻素材来创作，则这里输入文档内容（不需要请清空）：\r\n\r\n旧文档");
    EXPECT_EQ(w.ReferenceDocument, u"旧文档");

    // The real box, typed into and confirmed.
    InputBoxStandInHook() = nullptr;
    const std::string seam = std::getenv(plat::DialogLogVariable);
    ::unsetenv(plat::DialogLogVariable);
    rg_KorvaneShuRuKuangLei& box = SharedInputBox();
    WhileShown(
        [&] {
            click(w.BrandBanner.CustomButton(0));
            return 0;
        },
        [&] {
            EXPECT_EQ(box.textArea().GetText(), u"旧文档");
            typeInto(box.textArea().window(), QStringLiteral("新的参考文档"));
            click(box.controls().okButton);
        },
        [&] { return box.form(); });
    ::setenv(plat::DialogLogVariable, seam.c_str(), 1);
    EXPECT_EQ(w.ReferenceDocument, u"新的参考文档");
    EXPECT_EQ(w.BrandBanner.CustomLink(0).GetText(), u"参考文档..6字");
}

// The disclaimer shows once per installation, saved as shown before it shows; deleting the key
// brings it back.
TEST_F(MainWindowLayout, DisclaimerOnce) {
    std::vector<WideText> shown;
    std::vector<std::string> settingsWhileOpen;
    InputBoxStandInHook() = [&](const WideText& title, const WideText& text,
                                uint32_t flags) -> std::optional<int> {
        shown.push_back(title);
        EXPECT_EQ(text, DisclaimerText);
        EXPECT_EQ(flags, plat::message_box::Ok);
        settingsWhileOpen.push_back(settingsText());
        return plat::message_box::IdOk;
    };
    open();
    ASSERT_EQ(shown, std::vector<WideText>{u"《Quorella》免责声明。仅显示一次，请注意查看"});
    EXPECT_NE(settingsWhileOpen[0].find("[免责声明]"), std::string::npos) << settingsWhileOpen[0];
    EXPECT_NE(settingsWhileOpen[0].find("已显示=真"), std::string::npos) << settingsWhileOpen[0];

    // The relay card was made centred, its size scaled in place.
    EXPECT_EQ(BoxOf(window->RelayHolder.window()), (Box{660 - 261, 360 - 118, 523, 236}));
    EXPECT_EQ(window->RelayHolder.window().id(), 65535);

    window->Destroy();
    GlobalSettings.Load(wide("软件配置.ini"));
    open();
    EXPECT_EQ(shown.size(), 1u);

    window->Destroy();
    put("软件配置.ini", "");
    GlobalSettings.Load(wide("软件配置.ini"));
    open();
    EXPECT_EQ(shown.size(), 2u);
}

// A user who goes to get the browser runtime ends the program: the window is destroyed at once and
// no disclaimer follows.
TEST_F(MainWindowLayout, MissingRuntimeAcceptedEndsAtOnce) {
    RuntimeCheckDone = 0;
    plat::SetWebEngineRuntimeProbeForTesting([] { return false; });
    world.messageBoxAnswers.push_back(plat::message_box::IdOk);
    int asked = 0;
    InputBoxStandInHook() = [&](const WideText&, const WideText&, uint32_t) -> std::optional<int> {
        ++asked;
        return plat::message_box::IdOk;
    };
    rg_ZhuChuangKouLei& w = open();
    EXPECT_FALSE(w.WindowExists());
    EXPECT_EQ(w.Counts().destroyed, 1);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(world.messageBoxes.size(), 1u);
    EXPECT_EQ(GlobalSettings.GetValue(u"免责声明", u"已显示", {}), u"");
}

}  // namespace
