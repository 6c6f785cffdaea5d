#pragma once
#include <QUrl>

#include "platform/browser/request_rules.h"

namespace plat {

// DecideRequest for an address the browser already parsed.
[[nodiscard]] RequestDecision DecideRequest(RequestKind kind, const QUrl& url, const RequestFolders& folders);

}  // namespace plat
