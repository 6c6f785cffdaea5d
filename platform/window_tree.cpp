/*
 * Renders a window subtree as indented text lines: WindowTreeText maps the root's client origin to
 * the screen, then appendWindow walks the children depth-first and writes each window's kind name,
 * id, origin-relative rectangle, flags and escaped text.
 */
#include "platform/window_tree.h"

#include "platform/qt_text.h"

namespace plat {

const char* WindowKindName(WindowKind kind) {
    switch (kind) {
        case WindowKind::Container:
            return "container";
        case WindowKind::Surface:
            return "surface";
        case WindowKind::Label:
            return "label";
        case WindowKind::Timer:
            return "timer";
        case WindowKind::Edit:
            return "edit";
        case WindowKind::Editor:
            return "editor";
        case WindowKind::Form:
            return "form";
    }
    // Reached for an enum value that no case covers.
    return "window";
}

namespace {

// Keeps one line per window.
std::string quoted(const WideText& text) {
    std::string out = "\"";
    // Escaping works on the UTF-8 bytes, so multibyte characters pass through the default case
    // unchanged.
    for (const char c : detail::ToQString(text).toStdString()) {
        switch (c) {
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '"':
            case '\\':
                out += '\\';
                out += c;
                break;
            default:
                out += c;
        }
    }
    return out + '"';
}

void appendWindow(std::string& out, const Window& window, const Point& origin, int depth) {
    const Rect r = window.windowRect();
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += WindowKindName(window.kind());
    out += ' ' + std::to_string(window.id());
    // Offsets are taken from the root's client origin. A window at screen (110,60) under an origin
    // at (100,50) prints as 10,10.
    out += " (" + std::to_string(r.left - origin.x) + ',' + std::to_string(r.top - origin.y) + ',' +
           std::to_string(r.width()) + ',' + std::to_string(r.height()) + ')';
    out += window.isVisible() ? " visible" : " hidden";
    out += window.isEnabled() ? " enabled" : " disabled";
    out += ' ' + quoted(window.text()) + '\n';
    for (const Window& child : window.children()) appendWindow(out, child, origin, depth + 1);
}

}  // namespace

std::string WindowTreeText(const Window& root) {
    std::string out;
    // A root that no longer exists yields an empty string.
    if (root.exists()) appendWindow(out, root, root.toScreen(Point{0, 0}), 0);
    return out;
}

}  // namespace plat
