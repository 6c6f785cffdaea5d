/*
 * Reports which family Qt actually resolves for a requested face name.
 */
#include <QFont>
#include <QFontInfo>

#include "platform/ui_dump.h"
#include "platform/window.h"

namespace plat {

WideText ResolvedFontFamily(const WideText& face) {
    QFont font(QString::fromStdU16String(face));
    return QFontInfo(font).family().toStdU16String();
}

}  // namespace plat
