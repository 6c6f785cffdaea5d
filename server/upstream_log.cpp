/*
 * Masks every registered secret in a log line, then hands it to a replaceable sink or, by default,
 * writes it to standard error with a UTC time stamp. The sink and the secret set are
 * function-local statics, each guarded by its own mutex. Masking takes and releases the secret
 * lock before the log lock is taken, so the two locks are never held at once.
 */
#include "server/upstream_log.h"

#include <chrono>
#include <ctime>
#include <iostream>
#include <mutex>
#include <set>

namespace {

std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}

UpstreamLogSink& Sink() {
    static UpstreamLogSink sink;
    return sink;
}

std::mutex& SecretMutex() {
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& Secrets() {
    static std::set<std::string> secrets;
    return secrets;
}

std::string TimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

}  // namespace

void SetUpstreamLogSink(UpstreamLogSink sink) {
    std::lock_guard lock(LogMutex());
    Sink() = std::move(sink);
}

void UpstreamLog(const std::string& line) {
    const std::string safe = HideUpstreamSecrets(line);
    std::lock_guard lock(LogMutex());
    // The sink runs while the log mutex is held, so a sink that calls UpstreamLog itself would
    // deadlock on the non-recursive mutex.
    if (Sink()) {
        Sink()(safe);
        return;
    }
    std::cerr << TimeStamp() << " quorella-relay: " << safe << std::endl;
}

void AddUpstreamSecret(const std::string& secret) {
    if (secret.size() < 4) return;
    std::lock_guard lock(SecretMutex());
    Secrets().insert(secret);
}

std::string HideUpstreamSecrets(std::string text) {
    std::lock_guard lock(SecretMutex());
    for (const auto& secret : Secrets()) {
        // The search resumes 3 bytes past each match, just after the inserted "***", so a mask is
        // never rescanned; e.g. the secret "abcd" in "abcdabcd" gives "******".
        for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3)) {
            text.replace(at, secret.size(), "***");
        }
    }
    return text;
}
