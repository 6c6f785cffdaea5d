#pragma once
#include "util/wide_text.h"

// The maker's addresses that the banner and the main window open. The web host's base address is
// MakerWebHostAddress (util/globals.h); the paths and queries below are fixed, the rest is ours.

// The maker's customer-service number and contact e-mail address.
inline const WideText MakerServiceNumber = u"800012345";
inline const WideText MakerContactEmail = u"service@quorella.example";
// The chat service's web-chat address and its mail domain.
inline const WideText ChatServiceAddress = u"https://wpa.qq.com/";
inline const WideText ChatServiceMailDomain = u"@qq.com";

// The maker's web site: the web host's root.
[[nodiscard]] WideText MakerWebsiteAddress();
// The web site's host name (with its port, if any), without a "www." prefix.
[[nodiscard]] WideText MakerWebsiteHostName();
// The program's own page on the maker's web site ("Quorella/").
[[nodiscard]] WideText MakerHomePageAddress();
// The news page opened by the banner ("NewsInfo/").
[[nodiscard]] WideText MakerNewsPageAddress();
// A file of the news storage ("NewsInfo/" + name).
[[nodiscard]] WideText MakerNewsFileAddress(const WideText& name);

// The chat address for a contact number: the maker's redirect page "go.html?qq" for the maker's own
// number, else the chat service's web chat for that number.
[[nodiscard]] WideText ChatAddressFor(const WideText& number);
