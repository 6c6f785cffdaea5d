#include "platform/ui_dump.h"

#include <QApplication>
#include <QWidget>
#include <string>

#include "platform/dialog_log.h"
#include "util/process_clock.h"
#include "util/safe_file_write.h"
#include "util/text_codec.h"

namespace plat {

namespace {

const char* flag(bool on) {
    return on ? "true" : "false";
}

std::string number(int value) {
    return std::to_string(value);
}

// The widget the pointer would reach at a screen point: a window of ours in front of the form (a
// topmost box), else the deepest visible child of the form there; the form's own area gives the
// form. Parts of the form beyond the screen's edge are hit-tested inside the form.
QWidget* WidgetAt(QWidget* top, QPoint global) {
    QWidget* hit = QApplication::widgetAt(global);
    if (hit && hit->window() != top) return hit;
    const QPoint local = top->mapFromGlobal(global);
    if (QWidget* child = top->childAt(local)) return child;
    return top->rect().contains(local) ? top : nullptr;
}

}  // namespace

std::map<WideText, WideText> CoveredControls(const Window& form, const std::vector<UiDumpEntry>& controls) {
    std::map<WideText, WideText> covered;
    auto* top = static_cast<QWidget*>(form.nativeWidget());
    if (!top) return covered;
    for (const UiDumpEntry& entry : controls) {
        auto* widget = static_cast<QWidget*>(entry.window.nativeWidget());
        // Without area there is no point to reach (an outline container without rows).
        if (!widget || !widget->isVisible() || widget->width() <= 0 || widget->height() <= 0) continue;
        QWidget* hit = WidgetAt(top, widget->mapToGlobal(QPoint(widget->width() / 2, widget->height() / 2)));
        if (hit == widget || (hit && widget->isAncestorOf(hit))) continue;
        WideText name;
        for (QWidget* w = hit; w && name.empty(); w = w->parentWidget()) {
            for (const UiDumpEntry& other : controls)
                if (other.window.nativeWidget() == w) name = other.name;
            if (name.empty() && w == top) name = u"(form)";
        }
        covered[entry.name] = name;
    }
    return covered;
}

bool WriteUiDump(const WideText& prefix, const Window& form, const std::vector<UiDumpEntry>& controls) {
    auto* top = static_cast<QWidget*>(form.nativeWidget());
    if (!top) return false;
    std::string json = "{\"msSinceStart\": " + std::to_string(MsSinceProcessStart());
    json += ", \"form\": {\"title\": " + JsonString(form.text());
    const Rect client = form.clientRect();
    json += ", \"client\": [" + number(client.right) + ", " + number(client.bottom) + "]";
    json += ", \"position\": [" + number(top->geometry().x()) + ", " + number(top->geometry().y()) + "]}";
    json += ", \"controls\": [";
    bool first = true;
    const std::map<WideText, WideText> covered = CoveredControls(form, controls);
    for (const UiDumpEntry& entry : controls) {
        const auto* widget = static_cast<QWidget*>(entry.window.nativeWidget());
        // The nearest window around it that is a control of the dump, or the form; a window between
        // them that is none (a layer) adds its own offset.
        WideText parentName;
        Point position;
        if (widget) {
            position = entry.window.posInParent();
            const Window parent = entry.window.parent();
            Window around = parent;
            while (around.exists() && around != form) {
                for (const UiDumpEntry& other : controls)
                    if (other.window.exists() && other.window == around) parentName = other.name;
                if (!parentName.empty()) break;
                around = around.parent();
            }
            if (around.exists() && around != parent) {
                const Point offset = Window::mapPoint(parent, around, {0, 0});
                position = {position.x + offset.x, position.y + offset.y};
            }
        }
        json += first ? "\n  {" : ",\n  {";
        first = false;
        json += "\"name\": " + JsonString(entry.name) + ", \"class\": " + JsonString(entry.className);
        json += ", \"id\": " + number(widget ? entry.window.id() : 0);
        json += ", \"parent\": " + JsonString(parentName);
        json += ", \"rect\": [" + number(position.x) + ", " + number(position.y) + ", " +
                number(widget ? widget->width() : 0) + ", " + number(widget ? widget->height() : 0) + "]";
        json += std::string(", \"visible\": ") + flag(widget && !widget->isHidden());
        json += std::string(", \"shown\": ") + flag(widget && widget->isVisible());
        json += std::string(", \"enabled\": ") + flag(widget && widget->isEnabled());
        json += ", \"text\": " + JsonString(entry.text);
        if (const auto found = covered.find(entry.name); found != covered.end())
            json += ", \"coveredBy\": " + JsonString(found->second);
        for (const auto& [key, value] : entry.fields) json += ", \"" + key + "\": " + value;
        json += "}";
    }
    json += "\n]}\n";
    // The picture first: a reader that finds the JSON finds the picture of the same moment. The
    // JSON appears whole or not at all, so a reader never parses half of it.
    const bool ok = form.capture().saveFile(prefix + u".png");
    return WriteFileSafely(prefix + u".json", json) && ok;
}

}  // namespace plat
