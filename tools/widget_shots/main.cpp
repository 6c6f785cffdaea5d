// widget_shots OUTPUT_FOLDER: writes <name>@1x.png and <name>@1.5x.png for every registered shot,
// each with its window tree beside it (<name>@1x.tree.txt, <name>@1.5x.tree.txt).
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/application.h"
#include "platform/bitmap.h"
#include "platform/dialog_log.h"
#include "platform/window_tree.h"
#include "shot_registry.h"
#include "util/file_basics.h"
#include "widgets/text_measure.h"
#include "widgets/window_helpers.h"

namespace {

plat::Window captureTarget;

bool writeText(const std::filesystem::path& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

void CaptureInstead(const plat::Window& window) {
    captureTarget = window;
}

std::vector<Shot>& ShotRegistry() {
    static std::vector<Shot> shots;
    return shots;
}

bool RegisterShot(Shot shot) {
    ShotRegistry().push_back(std::move(shot));
    return true;
}

namespace {
const char* const Usage =
    "usage: widget_shots OUTPUT_FOLDER\n"
    "Renders every registered shot to OUTPUT_FOLDER/<name>@1x.png and <name>@1.5x.png.\n";
}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(Usage, stdout);
        return 0;
    }
    // A folder named like an option is almost always a mistyped option.
    if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
        if (argc >= 2 && argv[1][0] == '-')
            std::fprintf(stderr, "widget_shots: unknown option \"%s\"\n", argv[1]);
        std::fputs(Usage, stderr);
        return 2;
    }
    // A gallery never waits on a user: boxes and input boxes (the main window's first-start
    // disclaimer among them) are answered through the workbench's dialog seam.
    setenv(plat::DialogLogVariable, "/dev/null", 0);
    plat::Application app(argc, argv);
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    int failures = 0;
    for (const double factor : {1.0, 1.5}) {
        plat::SetDpiScaleForTesting(factor);
        for (const Shot& shot : ShotRegistry()) {
            // Widths measured at the other factor would lay out this picture: the cache is keyed
            // by the font description only.
            GlobalTextMeasureCache() = TextMeasureCache{};
            ResetScaleByDpiForTesting();
            captureTarget = plat::Window{};
            std::vector<std::shared_ptr<void>> keep;
            plat::Window form = plat::Window::createForm(plat::DesignToPixels(shot.designWidth),
                                                         plat::DesignToPixels(shot.designHeight), nullptr);
            shot.build(form, keep);
            QApplication::processEvents();
            const plat::Window target = captureTarget.exists() ? captureTarget : form;
            const plat::Bitmap picture = target.capture();
            const std::string stem = shot.name + (factor == 1.0 ? "@1x" : "@1.5x");
            const std::string name = stem + ".png";
            if (picture.empty() || !picture.saveFile(FromFsPath(folder / name)) ||
                !writeText(folder / (stem + ".tree.txt"), plat::WindowTreeText(target))) {
                std::fprintf(stderr, "could not render %s\n", name.c_str());
                ++failures;
            } else {
                std::printf("%s %dx%d\n", name.c_str(), picture.width(), picture.height());
            }
            if (captureTarget.exists()) captureTarget.destroy();
            captureTarget = plat::Window{};
            form.destroy();
            keep.clear();
        }
    }
    return failures == 0 ? 0 : 1;
}
