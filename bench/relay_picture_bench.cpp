// Picture commands answered per second by a relay that keeps its pictures in a folder, beside the
// same relay keeping them in memory only: rounds of each, interleaved in one run, so that both meet
// the same machine. Every request asks for a new picture (1 KB prompts), so every answer is a file
// to write. The figure to read is the ratio; its goal is at least 0.95.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <random>

#include "bench/stop_signals.h"
#include "server/backend.h"
#include "tests/server/relay_test_support.h"

namespace {

constexpr int Clients = 16;
constexpr int InFlight = 4;
constexpr int RoundSeconds = 4;
constexpr int Rounds = 5;

// The relay in a child process, so that the writer threads and the disk are its own.
class PictureRelay {
public:
    explicit PictureRelay(const std::string& folder) {
        int channel[2];
        if (pipe(channel) != 0) return;
        const pid_t bench = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            bench::EndWithBenchmark(bench);
            close(channel[0]);
            RelayConfig config = TestConfig();
            config.pictureFolder = folder;
            config.ioThreads = 4;
            RelayService relay(config, BackendRegistry().build(config));
            relay.start();
            uint16_t port = relay.relayPort();
            (void)!write(channel[1], &port, sizeof port);
            for (;;) pause();
        }
        close(channel[1]);
        if (read(channel[0], &port_, sizeof port_) != sizeof port_) port_ = 0;
        close(channel[0]);
    }
    ~PictureRelay() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    [[nodiscard]] uint16_t port() const { return port_; }

private:
    pid_t pid_ = -1;
    uint16_t port_ = 0;
};

// `longSide`: the picture's long side in pixels (the offline engine renders 256 to 1024); small
// pictures leave the store a larger share of the work.
ByteBuffer PictureFrame(int64_t id, int longSide) {
    // About 1 KB of prompt, different for every request.
    WideText text = u"第" + WideText::number(id) + u"张：";
    while (text.size() < 500) text += u"湖面上的晨雾与远山";
    PictureRequestFields fields;
    fields.text = text;
    fields.engine = 0;
    fields.aspectRatio = 2;
    fields.maxPixels = longSide;
    fields.engineName = u"智谱CogView4";
    return EncodeRequestFrame({id, RelayPictureCommand, 1, fields.toPayload()});
}

// Answers per second over one round; 0 when the relay did not start.
double AnswersPerSecond(const std::string& folder, int longSide, int64_t& nextId) {
    PictureRelay relay(folder);
    if (relay.port() == 0) return 0;
    std::atomic<uint64_t> answers{0};
    std::atomic<bool> running{true};
    std::atomic<int64_t> ids{nextId};
    std::vector<std::unique_ptr<WebSocketClient>> clients;
    for (int i = 0; i < Clients; ++i) {
        auto client = std::make_unique<WebSocketClient>();
        WebSocketClient* raw = client.get();
        client->setHandlers({{}, {}, [&, raw](ByteBuffer) {
                                 ++answers;
                                 if (running) raw->send(PictureFrame(++ids, longSide));
                             }});
        client->start(FromUtf8("ws://127.0.0.1:" + std::to_string(relay.port()) + "/"));
        clients.push_back(std::move(client));
    }
    for (auto& client : clients) WaitFor([&] { return client->isStarted(); });
    const auto start = std::chrono::steady_clock::now();
    for (auto& client : clients) {
        for (int k = 0; k < InFlight; ++k) client->send(PictureFrame(++ids, longSide));
    }
    std::this_thread::sleep_for(std::chrono::seconds(RoundSeconds));
    running = false;
    const double done = static_cast<double>(answers.load());
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto& client : clients) client->stop();
    nextId = ids + 1;
    return done / elapsed;
}

}  // namespace

static void BM_RelayPicturesFolderBesideMemoryOnly(benchmark::State& state) {
    std::random_device random;
    const auto root =
        std::filesystem::temp_directory_path() / ("quorella-picture-bench-" + std::to_string(random()));
    const int longSide = static_cast<int>(state.range(0));
    int64_t nextId = 1000;
    double memorySum = 0;
    double folderSum = 0;
    for (auto _ : state) {
        for (int round = 0; round < Rounds && !bench::StopRequested(); ++round) {
            memorySum += AnswersPerSecond("", longSide, nextId);
            const auto folder = root / std::to_string(round);
            folderSum += AnswersPerSecond(folder.string(), longSide, nextId);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    const double rounds = static_cast<double>(Rounds * state.iterations());
    state.counters["memory_only_per_s"] = memorySum / rounds;
    state.counters["folder_per_s"] = folderSum / rounds;
    state.counters["folder_to_memory"] = memorySum > 0 ? folderSum / memorySum : 0;
    bench::EndIfStopped();
}
BENCHMARK(BM_RelayPicturesFolderBesideMemoryOnly)
    ->Arg(768)
    ->Arg(256)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
