// quorella-relay: the relay service and the maker's web host for the Quorella workbench.
#include <malloc.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>

#include "server/backend.h"
#include "server/picture_store.h"
#include "server/relay_config.h"
#include "server/relay_service.h"
#include "server/script_backend.h"
#include "server/upstream_backends.h"
#include "server/upstream_http.h"

namespace {

// Printed for --help on standard output, and after an unknown option on standard error.
const char* const Usage =
    "Usage: quorella-relay [--config FILE] [--record FILE]\n"
    "\n"
    "Serves the relay protocol over WebSocket (default 127.0.0.1:1992) and the web host with the\n"
    "picture store over HTTP (default 127.0.0.1:1993). Without a configuration every model and\n"
    "picture engine uses the offline back end.\n"
    "\n"
    "Pictures are kept in the folder \"pictures\" under the folder the relay runs in, so they are\n"
    "served again after a restart; the configuration's \"pictureFolder\" names another folder, or\n"
    "\"\" to keep them in memory only, and \"pictureFolderBytes\" bounds the folder (default 2 GiB,\n"
    "the least recently made or fetched pictures are deleted first). One relay keeps one folder.\n"
    "\n"
    "  --config FILE   JSON configuration: ports, bind address, public host, folders, the back end\n"
    "                  of each of the 24 models and 16 picture engines, notice and version pushes\n"
    "                  (example: server/config/relay.example.json; API keys are read from the\n"
    "                  environment variables it names); groups of kind \"script\" answer from\n"
    "                  its \"script\" list (match, answer, message, delayMs, action: reply, none,\n"
    "                  close or reset), for tests and demonstrations\n"
    "  --record FILE   append every received frame to FILE as one JSON line\n"
    "  --help          show this text\n";

}  // namespace

int main(int argc, char** argv) {
    std::string configPath;
    std::string recordPath;
    // Options are read in order; a repeated --config or --record replaces the earlier value, and
    // an unknown option or one missing its value exits with status 2.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::cout << Usage;
            return 0;
        }
        if ((argument == "--config" || argument == "--record") && i + 1 < argc) {
            (argument == "--config" ? configPath : recordPath) = argv[++i];
            continue;
        }
        std::cerr << "quorella-relay: unknown or incomplete option \"" << argument << "\"\n\n" << Usage;
        return 2;
    }
    // Large blocks (request texts, replies, frame buffers) come from and go back to the system
    // directly: a fixed threshold keeps the allocator from raising it after the first large free
    // and then keeping hundreds of megabytes of freed frames in its per-thread heaps.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // Transfers run with CURLOPT_NOSIGNAL, so a peer closing mid-write must not end the service.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        // Without --config the configuration is parsed from an empty JSON object, so every setting
        // takes its default.
        const std::string configText = configPath.empty() ? "{}" : ReadRelayConfigText(configPath);
        const RelayConfig config = ParseRelayConfig(configText);
        BackendRegistry registry;
        // The same configuration text goes to each back-end kind's registration as well as to the
        // parser; the registry then builds the back ends for the parsed configuration.
        AddUpstreamBackendKinds(registry, configText);
        AddScriptBackendKind(registry, configText);
        RelayService service(config, registry.build(config), RelayServiceOptions{recordPath});
        service.start();
        std::cout << "quorella-relay: WebSocket on " << config.bindAddress << ":" << service.relayPort()
                  << ", HTTP on " << config.bindAddress << ":" << service.httpPort() << std::endl;
        const std::string& pictureFolder = service.pictures().folder();
        std::cout << "quorella-relay: pictures kept "
                  << (pictureFolder.empty() ? std::string("in memory only") : "in " + pictureFolder)
                  << std::endl;
        // A separate io_context serves only the signal wait; the main thread blocks in `run` until
        // SIGINT or SIGTERM arrives.
        boost::asio::io_context signals;
        boost::asio::signal_set set(signals, SIGINT, SIGTERM);
        // Stopping this context makes `run` return, which leads into the shutdown steps below.
        set.async_wait([&](const boost::system::error_code&, int) { signals.stop(); });
        signals.run();
        // Called before `service.stop()`, so the flag is already set while the service shuts down.
        SetUpstreamCallsCancelled(true);
        service.stop();
        std::cout << "quorella-relay: stopped" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "quorella-relay: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
