/*
 * Decides whether a page may load an address. DecideRequest sorts by scheme; for file addresses,
 * localAllowed checks the host, refuses escaped slashes and NULs, resolves the path with realpath
 * and requires a regular file. It then asks inside whether that resolved path lies under the
 * folder allowed for the request kind. Both the folder and the path are resolved, so links and
 * ".." cannot lead outside. The QUrl overload does the work; the text overload only parses first.
 */
#include "platform/browser/request_rules.h"

#include <sys/stat.h>

#include <QString>
#include <QUrl>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/browser/request_rules_qt.h"
#include "platform/qt_text.h"

namespace plat {

namespace {

// Empty for an empty path or one realpath cannot resolve, such as a missing file; otherwise the
// absolute path with links followed and no "." or ".." left.
std::optional<std::string> resolved(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    char buffer[PATH_MAX];
    if (!::realpath(path.toUtf8().constData(), buffer)) return std::nullopt;
    return std::string(buffer);
}

// Strictly inside, so the folder itself does not count. Example: root "/pics" gives prefix
// "/pics/", so "/pics/a.png" passes, but "/pics" and "/picsX/a.png" do not; root "/" keeps prefix
// "/".
bool inside(const std::string& path, const WideText& folder) {
    if (folder.isEmpty()) return false;
    const auto root = resolved(detail::ToQString(folder));
    if (!root) return false;
    const std::string prefix = *root == "/" ? *root : *root + "/";
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

bool localAllowed(RequestKind kind, const QUrl& url, const RequestFolders& folders) {
    const QString host = url.host();
    // Only an empty host or "localhost" in any case counts as local; any other host is refused.
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) return false;
    // An escaped slash or NUL names a different file to us than to the browser's file loader.
    const QString encoded = url.path(QUrl::FullyEncoded);
    if (encoded.contains(QLatin1String("%2f"), Qt::CaseInsensitive) || encoded.contains(QLatin1String("%00")))
        return false;
    // Decoded so the path matches the file name on disk, e.g. "%20" becomes a space.
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1Char('/'))) return false;
    const auto real = resolved(path);
    struct stat info {};
    // Only a regular file: opening a named pipe or a device could block the browser for good.
    if (!real || ::stat(real->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // Frame, Object, Media, Fetch and Other fall to default and are refused even inside a folder.
    switch (kind) {
        case RequestKind::Page:
        case RequestKind::Script:
        case RequestKind::Style:
        case RequestKind::Font:
            return inside(*real, folders.pageFolder);
        case RequestKind::Image:
            return inside(*real, folders.pageFolder) || inside(*real, folders.pictureFolder);
        default:
            return false;
    }
}

}  // namespace

// An invalid URL and any scheme not listed stay refused; the scheme is compared in lower case.
RequestDecision DecideRequest(RequestKind kind, const QUrl& url, const RequestFolders& folders) {
    if (!url.isValid()) return RequestDecision::Refuse;
    const QString scheme = url.scheme().toLower();
    bool allowed = false;
    if (scheme == QLatin1String("file"))
        allowed = localAllowed(kind, url, folders);
    else if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
             scheme == QLatin1String("data"))
        allowed = kind == RequestKind::Image;
    else if (scheme == QLatin1String("about"))
        allowed = url.path() == QLatin1String("blank");  // an empty document loads nothing
    return allowed ? RequestDecision::Allow : RequestDecision::Refuse;
}

RequestDecision DecideRequest(RequestKind kind, const WideText& address, const RequestFolders& folders) {
    return DecideRequest(kind, QUrl(detail::ToQString(address)), folders);
}

}  // namespace plat
