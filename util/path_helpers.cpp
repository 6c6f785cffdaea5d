/*
 * Splits and joins paths on kPathSeparator and takes web addresses apart by plain text search,
 * without checking that the input is a well-formed path or address.
 */
#include "util/path_helpers.h"

WideText AddTrailingBackslash(const WideText& path) {
    if (!path.empty() && path.back() == kPathSeparator) return path;
    return path + kPathSeparator;
}

WideText RemoveTrailingBackslash(const WideText& path) {
    if (!path.empty() && path.back() == kPathSeparator) return path.left(path.length() - 1);
    return path;
}

WideText FolderOfPath(const WideText& path, bool /*isAddress*/) {
    // The isAddress flag is ignored, and only kPathSeparator splits. With no separator the folder
    // is empty.
    const int last = path.lastIndexOf(std::u16string_view(&kPathSeparator, 1));
    return last < 0 ? WideText() : path.left(last);
}

WideText FileNameOfPath(const WideText& path, bool /*isAddress*/) {
    const int last = path.lastIndexOf(std::u16string_view(&kPathSeparator, 1));
    return last < 0 ? path : path.mid(last + 1);
}

WideText FileTitleOfPath(const WideText& path) {
    const WideText name = FileNameOfPath(path);
    // "a.tar.gz" gives "a.tar", and ".profile" gives an empty title because its dot is at 0.
    const int dot = name.lastIndexOf(u".");
    return dot < 0 ? name : name.left(dot);
}

WideText HostOfAddress(const WideText& address, bool withScheme) {
    const int slashes = address.indexOf(u"//");
    const int hostStart = slashes < 0 ? 0 : slashes + 2;
    const int hostEnd = address.indexOf(u"/", hostStart);
    WideText host = hostEnd < 0 ? address.mid(hostStart) : address.mid(hostStart, hostEnd - hostStart);
    if (withScheme) {
        const int scheme = address.indexOf(u"://");
        if (scheme >= 0) return address.left(scheme + 3) + host;
    }
    return host;
}

WideText EnsureUrlScheme(const WideText& address) {
    WideText result = address.startsWith(u"//") ? u"https:" + address : address;
    if (result.left(4).toLowerAscii() != u"http") result = u"http://" + result;
    return result;
}
