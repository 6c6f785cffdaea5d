// Relay service speed next to a plain Beast echo server without time-outs: both run in a child
// process on the same number of network threads, pinned to the same cores, while the load
// clients run in this process on the other cores. The figures to read are the ratios: relay
// throughput at least 0.8x the echo's, serial p50 at most 1.2x; server CPU per request shows
// the relay's own cost. Hostile prompts have their own cases.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "bench/stop_signals.h"
#include "server/backend.h"
#include "server/offline_backend.h"
#include "tests/relay/test_websocket_server.h"
#include "tests/server/relay_test_support.h"
#include "util/globals.h"

namespace {

constexpr int ServerThreads = 4;

ByteBuffer SmallTextFrame(int64_t id) {
    return EncodeRequestFrame({id, RelayTextCommand, 1, TextPayload(u"你好", 0)});
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()))];
}

// Servers on the first cores, clients on the rest (when the machine has enough of them).
void PinTo(bool server) {
    const int cores = static_cast<int>(std::max(1l, sysconf(_SC_NPROCESSORS_ONLN)));
    if (cores < 2) return;
    const int serverCores = std::min(ServerThreads, cores / 2);
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = server ? 0 : serverCores; i < (server ? serverCores : cores); ++i) CPU_SET(i, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// The server runs in a child process so that its memory and CPU time can be read on their own.
class ServerProcess {
public:
    enum class Kind { Relay, Echo };

    explicit ServerProcess(Kind kind) {
        int channel[2];
        if (pipe(channel) != 0) return;
        const pid_t bench = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // Ends with the benchmark, also when that is stopped or killed.
            bench::EndWithBenchmark(bench);
            close(channel[0]);
            PinTo(true);
            uint16_t port = 0;
            std::unique_ptr<RelayService> relay;
            std::unique_ptr<TestWebSocketServer> echo;
            if (kind == Kind::Relay) {
                RelayConfig config = TestConfig();
                config.ioThreads = ServerThreads;
                relay = std::make_unique<RelayService>(config, BackendRegistry().build(config));
                relay->start();
                port = relay->relayPort();
            } else {
                echo = std::make_unique<TestWebSocketServer>(TestWebSocketServer::Mode::Echo, ServerThreads);
                port = echo->port();
            }
            (void)!write(channel[1], &port, sizeof port);
            for (;;) pause();
        }
        close(channel[1]);
        if (read(channel[0], &port_, sizeof port_) != sizeof port_) port_ = 0;
        close(channel[0]);
    }

    ~ServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    [[nodiscard]] uint16_t port() const { return port_; }

    [[nodiscard]] double peakMemoryMiB() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
        }
        return 0;
    }

    // User and system CPU time so far, in seconds.
    [[nodiscard]] double cpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        if (close == std::string::npos) return 0;
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        double ticks = 0;
        // Fields after the name start at 3 (state); utime and stime are 14 and 15.
        for (int index = 3; index <= 15 && fields >> field; ++index) {
            if (index >= 14) ticks += std::stod(field);
        }
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

private:
    pid_t pid_ = -1;
    uint16_t port_ = 0;
};

// One client, one request at a time.
void RunSerial(benchmark::State& state, ServerProcess::Kind kind) {
    PinTo(false);
    ServerProcess server(kind);
    FrameClient client;
    if (server.port() == 0 || !client.connect(server.port())) {
        state.SkipWithError("no connection");
        return;
    }
    std::vector<double> micros;
    int64_t id = 1000000;
    for (auto _ : state) {
        ++id;
        const auto start = std::chrono::steady_clock::now();
        client.sendRaw(SmallTextFrame(id));
        if (!client.waitReply(id)) {
            state.SkipWithError("no reply");
            break;
        }
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["p50_us"] = Percentile(micros, 0.50);
    state.counters["p99_us"] = Percentile(micros, 0.99);
}

// 200 clients each keep 5 requests in flight for 10 seconds; every reply sends the next request.
void RunLoad(benchmark::State& state, ServerProcess::Kind kind) {
    constexpr int Clients = 200;
    constexpr int InFlight = 5;
    constexpr int Seconds = 10;
    PinTo(false);
    for (auto _ : state) {
        ServerProcess server(kind);
        if (server.port() == 0) {
            state.SkipWithError("server did not start");
            return;
        }
        std::atomic<uint64_t> replies{0};
        std::atomic<bool> running{true};
        std::vector<std::unique_ptr<WebSocketClient>> clients;
        for (int i = 0; i < Clients; ++i) {
            auto client = std::make_unique<WebSocketClient>();
            WebSocketClient* raw = client.get();
            auto nextId = std::make_shared<std::atomic<int64_t>>(100000000ll * (i + 1));
            client->setHandlers({{}, {}, [&, raw, nextId](ByteBuffer) {
                                     ++replies;
                                     if (running) raw->send(SmallTextFrame(++*nextId));
                                 }});
            client->start(FromUtf8("ws://127.0.0.1:" + std::to_string(server.port()) + "/"));
            clients.push_back(std::move(client));
        }
        for (auto& client : clients) WaitFor([&] { return client->isStarted(); });
        const double cpuBefore = server.cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        int64_t seed = 1;
        for (auto& client : clients) {
            for (int k = 0; k < InFlight; ++k) client->send(SmallTextFrame(++seed * 7 + 50000000000ll));
        }
        std::this_thread::sleep_for(std::chrono::seconds(Seconds));
        running = false;
        const uint64_t done = replies.load();
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = server.cpuSeconds() - cpuBefore;
        state.counters["requests_per_s"] = static_cast<double>(done) / elapsed;
        state.counters["server_cpu_us_per_request"] = done ? cpu * 1e6 / static_cast<double>(done) : 0;
        state.counters["server_peak_MiB"] = server.peakMemoryMiB();
        for (auto& client : clients) client->stop();
    }
}

// A prompt of separator halves nested 48,000 deep, as an attacker sends it: the server's whole
// work for it (fields, offline answer echoing it, cleaned reply).
WideText NestedHalvesPrompt() {
    const WideText head = FieldSeparator.left(4);
    const WideText tail = FieldSeparator.mid(4);
    WideText text = u"问";
    for (int i = 0; i < 48000; ++i) text += head;
    text += FieldSeparator;
    for (int i = 0; i < 48000; ++i) text += tail;
    return text + u"题";
}

}  // namespace

static void BM_RelaySerialRoundTrip(benchmark::State& state) {
    RunSerial(state, ServerProcess::Kind::Relay);
}
BENCHMARK(BM_RelaySerialRoundTrip)->Iterations(20000)->Unit(benchmark::kMicrosecond);

static void BM_EchoReferenceSerialRoundTrip(benchmark::State& state) {
    RunSerial(state, ServerProcess::Kind::Echo);
}
BENCHMARK(BM_EchoReferenceSerialRoundTrip)->Iterations(20000)->Unit(benchmark::kMicrosecond);

static void BM_RelayLoad(benchmark::State& state) {
    RunLoad(state, ServerProcess::Kind::Relay);
}
BENCHMARK(BM_RelayLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

static void BM_EchoReferenceLoad(benchmark::State& state) {
    RunLoad(state, ServerProcess::Kind::Echo);
}
BENCHMARK(BM_EchoReferenceLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

static void BM_NestedSeparatorPrompt(benchmark::State& state) {
    const ByteBuffer payload = TextPayload(NestedHalvesPrompt(), 0, u"在用户提问时，请直接回答。");
    for (auto _ : state) {
        auto fields = TextRequestFields::parse(DecodeFrameText(payload.data(), payload.size()));
        const ByteBuffer reply = EncodeAnswerReply(1234567, OfflineAnswerFor(*fields), {});
        benchmark::DoNotOptimize(reply.data());
    }
}
BENCHMARK(BM_NestedSeparatorPrompt)->Unit(benchmark::kMillisecond);
