/*
 * Checks, without starting anything, whether Qt WebEngine's helper process and resource pack are
 * where WebEngine would look for them: environment variables first, Qt's installed paths
 * otherwise. A test can install a probe that replaces the whole check.
 */
#include "platform/browser/web_engine_runtime.h"

#include <QByteArray>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QString>

namespace plat {

namespace {

// A function-local static, so it exists before first use; while it is empty, the real check runs.
std::function<bool()>& probeOverride() {
    static std::function<bool()> probe;
    return probe;
}

// Where WebEngine itself looks, environment overrides first.
QString helperProcessPath() {
    const QByteArray fromEnvironment = qgetenv("QTWEBENGINEPROCESS_PATH");
    if (!fromEnvironment.isEmpty()) return QString::fromLocal8Bit(fromEnvironment);
    return QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
}

QString resourcePackPath() {
    const QByteArray fromEnvironment = qgetenv("QTWEBENGINE_RESOURCES_PATH");
    const QString folder = fromEnvironment.isEmpty()
                               ? QLibraryInfo::path(QLibraryInfo::DataPath) + QStringLiteral("/resources")
                               : QString::fromLocal8Bit(fromEnvironment);
    // The pack's file name is appended to whichever folder was chosen.
    return folder + QStringLiteral("/qtwebengine_resources.pak");
}

}  // namespace

bool WebEngineRuntimeInstalled() {
    // Called twice: once to test for a probe, once to run it.
    if (probeOverride()) return probeOverride()();
    const QFileInfo helper(helperProcessPath());
    return helper.isFile() && helper.isExecutable() && QFileInfo(resourcePackPath()).isFile();
}

void SetWebEngineRuntimeProbeForTesting(std::function<bool()> probe) {
    probeOverride() = std::move(probe);
}

}  // namespace plat
