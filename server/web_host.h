#pragma once
#include <map>
#include <string>

#include "server/picture_store.h"

// The maker's web host: the info file, the news files, the redirect page, the home, help and
// download pages and upgrade archives, plus the picture store under "/pictures/". Files of the
// configured folder come before the built-in pages; the info file always names the configured
// relay host.
class WebHost {
public:
    struct Response {
        int status = 200;
        std::string contentType;
        std::string body;
        // Non-empty: the body is this file, sent in pieces rather than read whole.
        std::string filePath;
    };

    WebHost(std::string folder, std::string relayHost, PictureStore* pictures);

    // `target` is the request target as received ("/path?query"); only GET and HEAD reach here.
    [[nodiscard]] Response handle(const std::string& target) const;

    static constexpr const char* PicturePrefix = "/pictures/";

private:
    std::string folder_;
    std::string relayHost_;
    PictureStore* pictures_;
};

// The path of a request target decoded and split into its segments; false for paths that could
// leave the served folder (".." or "." segments, backslashes, encoded slashes, NUL, bad escapes).
bool DecodeRequestPath(const std::string& target, std::string& path, std::string& query);
