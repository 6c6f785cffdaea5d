/*
 * Runs the built relay program as a separate process. It checks the exit codes and messages for
 * help, an unknown option and an unreadable configuration. It then starts the program on
 * system-chosen ports and reads the real ports from its first output line. Both ports are
 * exercised, and SIGTERM must end the program with status 0 after it has recorded the frame it
 * received.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>

#include "server/relay_test_support.h"

namespace {

struct ProcessResult {
    int exitCode = -1;
    std::string output;
};

// Runs the service with the arguments; without a time limit it must end by itself.
ProcessResult RunRelay(const std::string& arguments) {
    ProcessResult run;
    // Standard error is merged into the pipe so that error messages show up in the output.
    FILE* pipe = popen((std::string(QUORELLA_RELAY_EXE) + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    std::array<char, 256> chunk{};
    while (fgets(chunk.data(), chunk.size(), pipe)) run.output += chunk.data();
    const int status = pclose(pipe);
    // A run ended by a signal is reported as -1, apart from any real exit code.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

TEST(RelayExecutable, HelpAndBadArguments) {
    const ProcessResult help = RunRelay("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--config FILE"), std::string::npos);
    EXPECT_NE(help.output.find("--record FILE"), std::string::npos);
    const ProcessResult unknown = RunRelay("--bogus");
    EXPECT_EQ(unknown.exitCode, 2);
    const ProcessResult missing = RunRelay("--config /nonexistent/relay.json");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("cannot read the configuration file"), std::string::npos);
}

// The service process serves its configured ports, records frames, and stops cleanly on SIGTERM.
TEST(RelayExecutable, ServesUntilTerminated) {
    TempFolder folder;
    const std::string configPath = folder.file("relay.json");
    // Its pictures in the test's own folder: the working folder is shared with the other tests.
    std::ofstream(configPath)
        << R"({"relayPort": 0, "httpPort": 0, "publicHost": "relay.local", "pictureFolder": ")"
        << folder.file("pictures") << R"("})";
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only standard output goes to the pipe; the announcement line is expected there.
        dup2(output[1], 1);
        close(output[0]);
        execl(QUORELLA_RELAY_EXE, QUORELLA_RELAY_EXE, "--config", configPath.c_str(), "--record",
              folder.file("frames.jsonl").c_str(), static_cast<char*>(nullptr));
        // Reached only if execl failed; _exit leaves the child without running the test's own
        // shutdown code.
        _exit(127);
    }
    // With the parent's write end closed, read sees end of file if the child dies before writing,
    // instead of blocking.
    close(output[1]);
    std::string line;
    char c = 0;
    while (read(output[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    std::smatch match;
    ASSERT_TRUE(
        std::regex_search(line, match, std::regex(R"(WebSocket on [^:]+:(\d+), HTTP on [^:]+:(\d+))")))
        << line;
    const auto relayPort = static_cast<uint16_t>(std::stoi(match[1]));
    const auto httpPort = static_cast<uint16_t>(std::stoi(match[2]));
    // The HTTP file carries the publicHost from the configuration, not the bound address.
    EXPECT_EQ(HttpRequest(httpPort, "/qxr.txt").body, "qxr:relay.local");
    FrameClient client;
    ASSERT_TRUE(client.connect(relayPort));
    ASSERT_TRUE(client.send(1234567, RelayTextCommand, 9, TextPayload(u"你好", 4)));
    EXPECT_TRUE(client.waitAnswer(1234567));
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    close(output[0]);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The recording is read only after the process has exited, and its first line must hold the id
    // of the frame that was sent.
    std::ifstream recording(folder.file("frames.jsonl"));
    std::string recorded;
    ASSERT_TRUE(std::getline(recording, recorded));
    EXPECT_NE(recorded.find("\"id\":1234567"), std::string::npos);
}
