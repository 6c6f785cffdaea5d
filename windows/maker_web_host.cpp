/*
 * Builds the maker's addresses from MakerWebHostAddress: paths and pages are appended to a base
 * that ends in a slash, the host name is cut out of the same address, and chat addresses go to the
 * maker's redirect page or the chat service's query.
 */
#include "windows/maker_web_host.h"

#include "util/globals.h"

namespace {

// The base address always ends with "/", so paths can be appended.
WideText Base() {
    WideText base = MakerWebHostAddress;
    if (!base.endsWith(u"/")) base += u"/";
    return base;
}

}  // namespace

WideText MakerWebsiteAddress() {
    return Base();
}

WideText MakerWebsiteHostName() {
    WideText host = MakerWebHostAddress;
    const int scheme = host.indexOf(u"://");
    if (scheme >= 0) host = host.mid(scheme + 3);
    const int slash = host.indexOf(u"/");
    if (slash >= 0) host = host.left(slash);
    if (host.startsWith(u"www.")) host = host.mid(4);
    return host;
}

WideText MakerHomePageAddress() {
    return Base() + u"Quorella/";
}

WideText MakerNewsPageAddress() {
    return Base() + u"NewsInfo/";
}

WideText MakerNewsFileAddress(const WideText& name) {
    return Base() + u"NewsInfo/" + name;
}

WideText ChatAddressFor(const WideText& number) {
    if (number == MakerServiceNumber) return Base() + u"go.html?qq";
    return ChatServiceAddress + u"msgrd?v=3&uin=" + number + u"&site=qq&menu=yes";
}
