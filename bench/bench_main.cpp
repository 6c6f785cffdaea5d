// quorella_bench's main(): the environment its windows need, the benchmarks, then the window
// framework ends in the order the browser engine needs, so that the program exits 0.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bench_application.h"
#include "bench_environment.h"
#include "platform/application.h"

namespace {

std::unique_ptr<plat::Application>& application() {
    static std::unique_ptr<plat::Application> app;
    return app;
}

std::vector<std::function<void()>>& releases() {
    static std::vector<std::function<void()>> list;
    return list;
}

}  // namespace

void EnsureBenchApplication() {
    if (plat::Application::exists()) return;
    setenv("QT_QPA_PLATFORM", bench::OffscreenPlatform(), 0);
    static int argc = 1;
    static char name[] = "quorella_bench";
    static char* argv[] = {name, nullptr};
    application() = std::make_unique<plat::Application>(argc, argv);
}

void AtBenchEnd(std::function<void()> release) {
    releases().push_back(std::move(release));
}

int main(int argc, char** argv) {
    // Outlives the window framework: its data folder goes last.
    const bench::WindowBenchEnvironment environment;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto it = releases().rbegin(); it != releases().rend(); ++it) (*it)();
    releases().clear();
    application().reset();
    return 0;
}
