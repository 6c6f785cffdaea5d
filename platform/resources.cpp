#include "platform/resources.h"

#include <QFile>

#include "platform/qt_text.h"

namespace plat {

WideText ResourcePath(const WideText& type, int id) {
    const WideText path = u":/quorella/" + type + u"/" + WideText::number(id);
    return QFile::exists(detail::ToQString(path)) ? path : WideText();
}

bool ResourceExists(const WideText& type, int id) {
    return !ResourcePath(type, id).empty();
}

ByteBuffer ResourceBytes(const WideText& type, int id) {
    ByteBuffer bytes;
    const WideText path = ResourcePath(type, id);
    if (path.empty()) return bytes;
    QFile file(detail::ToQString(path));
    if (!file.open(QIODevice::ReadOnly)) return bytes;
    const QByteArray data = file.readAll();
    bytes.assign(reinterpret_cast<const uint8_t*>(data.constData()),
                 reinterpret_cast<const uint8_t*>(data.constData()) + data.size());
    return bytes;
}

}  // namespace plat
