/*
 * Locates the program's compiled-in Qt resources under ":/quorella/<type>/<id>" and reads their
 * bytes. ResourceExists and ResourceBytes both go through ResourcePath. ResourceBytes keeps
 * resources of up to 64 KiB in a process-wide map guarded by a mutex.
 */
#include "platform/resources.h"

#include <QFile>
#include <map>
#include <mutex>
#include <utility>

#include "platform/qt_text.h"

namespace plat {

WideText ResourcePath(const WideText& type, int id) {
    const WideText path = u":/quorella/" + type + u"/" + WideText::number(id);
    // A missing resource gives an empty text, which ResourceExists and ResourceBytes treat as
    // absent.
    return QFile::exists(detail::ToQString(path)) ? path : WideText();
}

bool ResourceExists(const WideText& type, int id) {
    return !ResourcePath(type, id).empty();
}

ByteBuffer ResourceBytes(const WideText& type, int id) {
    // Resources are built into the program and never change: the small ones (icons, read for every
    // row of a long list) are read once.
    constexpr qint64 KeptBytesLimit = 64 * 1024;
    static std::mutex keptLock;
    static std::map<std::pair<WideText, int>, ByteBuffer> kept;
    {
        const std::lock_guard guard(keptLock);
        // A hit returns a copy of the kept bytes. The lock is released before the file is read, so
        // two threads may read the same resource at once.
        if (const auto found = kept.find({type, id}); found != kept.end()) return found->second;
    }
    ByteBuffer bytes;
    const WideText path = ResourcePath(type, id);
    // Missing or unreadable resources are not kept, so every request for them looks them up again.
    if (path.empty()) return bytes;
    QFile file(detail::ToQString(path));
    if (!file.open(QIODevice::ReadOnly)) return bytes;
    const QByteArray data = file.readAll();
    bytes.assign(reinterpret_cast<const uint8_t*>(data.constData()),
                 reinterpret_cast<const uint8_t*>(data.constData()) + data.size());
    if (data.size() <= KeptBytesLimit) {
        const std::lock_guard guard(keptLock);
        // emplace keeps the first entry, so a second thread's identical read does not replace it.
        kept.emplace(std::make_pair(type, id), bytes);
    }
    return bytes;
}

}  // namespace plat
