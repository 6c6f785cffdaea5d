#pragma once
#include <functional>
#include <string>

// One line per upstream exchange or problem. Every line passes through the secret filter first, so
// an API key that a provider echoes back (or that sits in a configured address) never reaches the
// log.

using UpstreamLogSink = std::function<void(const std::string& line)>;

// Replaces the sink (standard error by default); an empty function restores the default.
void SetUpstreamLogSink(UpstreamLogSink sink);
void UpstreamLog(const std::string& line);

// Registers a secret that must never be written anywhere. Secrets shorter than 4 bytes are not
// filtered (they would mangle ordinary words).
void AddUpstreamSecret(const std::string& secret);
// The text with every registered secret replaced by "***".
[[nodiscard]] std::string HideUpstreamSecrets(std::string text);
