#pragma once
// The yardsticks' browser, prepared as the workbench prepares its own before the application
// object exists: no sandbox as root (and then no zygote), GL contexts shared with the widgets.
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>

#include "platform/browser_engine_flags.h"

namespace bench {

inline void PrepareBareBrowser() {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray::fromStdString(plat::BrowserEngineFlags(
                                              qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").toStdString(),
                                              qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

}  // namespace bench
