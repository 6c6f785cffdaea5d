// Relay service speed: the round trip of a small text request through the offline back end, and
// throughput under load next to a plain Beast echo server, whose figures show the relay's own
// overhead as a ratio.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "server/backend.h"
#include "tests/relay/test_websocket_server.h"
#include "tests/server/relay_test_support.h"

namespace {

ByteBuffer SmallTextFrame(int64_t id) {
    return EncodeRequestFrame({id, RelayTextCommand, 1, TextPayload(u"你好", 0)});
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()))];
}

// The server runs in a child process so that its peak memory can be read on its own.
class ServerProcess {
public:
    enum class Kind { Relay, Echo };

    explicit ServerProcess(Kind kind) {
        int channel[2];
        if (pipe(channel) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(channel[0]);
            uint16_t port = 0;
            std::unique_ptr<RelayService> relay;
            std::unique_ptr<TestWebSocketServer> echo;
            if (kind == Kind::Relay) {
                RelayConfig config = TestConfig();
                config.ioThreads = 4;
                relay = std::make_unique<RelayService>(config, BackendRegistry().build(config));
                relay->start();
                port = relay->relayPort();
            } else {
                echo = std::make_unique<TestWebSocketServer>(TestWebSocketServer::Mode::Echo, 4);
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

private:
    pid_t pid_ = -1;
    uint16_t port_ = 0;
};

// 200 clients each keep 5 requests in flight for 10 seconds; every reply sends the next request.
void RunLoad(benchmark::State& state, ServerProcess::Kind kind) {
    constexpr int Clients = 200;
    constexpr int InFlight = 5;
    constexpr int Seconds = 10;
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
        const auto start = std::chrono::steady_clock::now();
        int64_t seed = 1;
        for (auto& client : clients) {
            for (int k = 0; k < InFlight; ++k) client->send(SmallTextFrame(++seed * 7 + 50000000000ll));
        }
        std::this_thread::sleep_for(std::chrono::seconds(Seconds));
        running = false;
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["requests_per_s"] = static_cast<double>(replies.load()) / elapsed;
        state.counters["server_peak_MiB"] = server.peakMemoryMiB();
        for (auto& client : clients) client->stop();
    }
}

}  // namespace

static void BM_RelayRoundTrip(benchmark::State& state) {
    RelayConfig config = TestConfig();
    RelayService service(config, BackendRegistry().build(config));
    service.start();
    FrameClient client;
    if (!client.connect(service.relayPort())) {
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
BENCHMARK(BM_RelayRoundTrip)->Iterations(20000)->Unit(benchmark::kMicrosecond);

static void BM_RelayLoad(benchmark::State& state) {
    RunLoad(state, ServerProcess::Kind::Relay);
}
BENCHMARK(BM_RelayLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

static void BM_EchoReferenceLoad(benchmark::State& state) {
    RunLoad(state, ServerProcess::Kind::Echo);
}
BENCHMARK(BM_EchoReferenceLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
