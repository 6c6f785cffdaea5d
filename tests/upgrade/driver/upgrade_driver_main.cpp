// A stand-in for the workbench program, built on the upgrade library, that the end-to-end test
// copies into a program folder and upgrades:
//   quorella --upgrade ADDRESS   runs the online upgrade (its save hook writes "saved.txt")
//   quorella 1 ... / 2 ...       the upgrade's hand-over steps
//   anything else                a normal start, recorded in "started.txt" with its arguments
// Message boxes are not shown: with QUORELLA_DIALOG_LOG set they are appended to that file and
// answered with OK. Addresses opened in the browser are appended to "opened.txt".
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/application.h"
#include "platform/outside_world.h"
#include "settings/settings_file.h"
#include "upgrade/run_upgrade.h"
#include "upgrade/upgrade_context.h"
#include "util/file_basics.h"
#include "util/text_codec.h"
#include "web/http_client.h"

namespace {

void appendLine(const WideText& file, const WideText& line) {
    std::ofstream(ToFsPath(file), std::ios::app) << ToUtf8(line) << "\n";
}

// The real outside world, except that boxes are logged and the browser is not opened.
class LoggingOutsideWorld : public plat::OutsideWorld {
public:
    LoggingOutsideWorld(plat::OutsideWorld& real, std::string dialogLog)
        : real_(real), log_(std::move(dialogLog)) {}
    int64_t tickCount() override { return real_.tickCount(); }
    plat::Point cursorPos() override { return real_.cursorPos(); }
    bool asyncKeyDown(int key) override { return real_.asyncKeyDown(key); }
    void setClipboardText(const WideText& text) override { clipboard_ = text; }
    WideText clipboardText() override { return clipboard_; }
    void setClipboardImage(const plat::Bitmap&) override {}
    plat::Bitmap clipboardImage() override { return {}; }
    int messageBox(const WideText& text, const WideText& caption, uint32_t flags,
                   const plat::Window& owner) override {
        if (log_.empty()) return real_.messageBox(text, caption, flags, owner);
        appendLine(FromUtf8(log_), caption + u" | " + text);
        return plat::message_box::IdOk;
    }
    bool openUrl(const WideText& url) override {
        appendLine(GetProgramFolder() + u"opened.txt", url);
        return true;
    }
    bool openLocalPath(const WideText& path) override { return openUrl(path); }
    bool startProgram(const WideText& program, const std::vector<WideText>& arguments) override {
        return real_.startProgram(program, arguments);
    }
    int trackPopupMenu(const plat::PopupMenu&, int, plat::Point, const plat::Window&) override { return 0; }
    void playSound(int) override {}

private:
    plat::OutsideWorld& real_;
    std::string log_;
    WideText clipboard_;
};

}  // namespace

int main(int argc, char** argv) {
    plat::Application application(argc, argv);
    HttpGlobalInit();
    const char* dialogLog = std::getenv("QUORELLA_DIALOG_LOG");
    LoggingOutsideWorld world(plat::Outside(), dialogLog ? dialogLog : "");
    plat::SetOutsideWorld(&world);

    const WideText folder = GetProgramFolder();
    rg_KorvaneNeiCunPeiZhiJiLei settings;
    settings.Load(folder + u"软件配置.ini");
    CurrentUpgradeContext().settings = &settings;

    if (HandleUpgradeCommandLine(argc, argv)) return 0;

    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--upgrade" && argc > 2) {
        SetUpgradeSaveHook([folder] { appendLine(folder + u"saved.txt", u"saved"); });
        RunUpgrade(FromUtf8(argv[2]), {}, u"http://127.0.0.1/home", u"Quorella");
        return 3;  // the upgrade failed; a successful one does not return
    }
    WideText line;
    for (int i = 1; i < argc; ++i) line += (i > 1 ? u"|" : u"") + FromUtf8(argv[i]);
    appendLine(folder + u"started.txt", line);
    return 0;
}
