// widget_shots OUTPUT_FOLDER: writes <name>@1x.png and <name>@1.5x.png for every registered shot.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/application.h"
#include "platform/bitmap.h"
#include "shot_registry.h"
#include "util/file_basics.h"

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
    plat::Application app(argc, argv);
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    int failures = 0;
    for (const double factor : {1.0, 1.5}) {
        plat::SetDpiScaleForTesting(factor);
        for (const Shot& shot : ShotRegistry()) {
            std::vector<std::shared_ptr<void>> keep;
            plat::Window form = plat::Window::createForm(plat::DesignToPixels(shot.designWidth),
                                                         plat::DesignToPixels(shot.designHeight), nullptr);
            shot.build(form, keep);
            QApplication::processEvents();
            const plat::Bitmap picture = form.capture();
            const std::string name = shot.name + (factor == 1.0 ? "@1x.png" : "@1.5x.png");
            if (picture.empty() || !picture.saveFile(FromFsPath(folder / name))) {
                std::fprintf(stderr, "could not render %s\n", name.c_str());
                ++failures;
            } else {
                std::printf("%s %dx%d\n", name.c_str(), picture.width(), picture.height());
            }
            form.destroy();
            keep.clear();
        }
    }
    return failures == 0 ? 0 : 1;
}
