/*
 * Records each window notice it receives as one line in log, prefixed with the window's id in
 * brackets, so tests can compare whole event sequences with a vector of strings. Public flags, set
 * before events arrive, decide what it reports as handled: handleWheel, handleKeys and
 * recordMoves. Tests read and clear log directly between steps.
 */
#pragma once
#include <string>
#include <vector>

#include "platform/window.h"

// Writes every notice it gets as one short line, so that tests can compare sequences.
class RecordingListener : public plat::WindowListener {
public:
    // Lines are appended in call order and never trimmed here; tests clear it themselves.
    std::vector<std::string> log;
    // When false, wheel events are neither logged nor claimed, so they stay unhandled.
    bool handleWheel = true;
    // Keys are always logged; this flag only decides the return value.
    bool handleKeys = false;

    void onResized(const plat::Window& w, int width, int height) override {
        log.push_back(tag(w) + "resized " + std::to_string(width) + "x" + std::to_string(height));
    }
    void onShown(const plat::Window& w, bool first) override { log.push_back(tag(w) + (first ? "shown first" : "shown")); }
    void onFirstActivation(const plat::Window& w) override { log.push_back(tag(w) + "first activation"); }
    void onActivated(const plat::Window& w) override { log.push_back(tag(w) + "activated"); }
    void onDeactivated(const plat::Window& w) override { log.push_back(tag(w) + "deactivated"); }
    void onDestroyed(const plat::Window& w) override { log.push_back(tag(w) + "destroyed"); }
    bool onMouse(const plat::Window& w, const plat::MouseEvent& e) override {
        // Indexed by the action's numeric value.
        static const char* names[] = {"ldown", "lup", "ldouble", "rdown", "rup", "rdouble", "mdown", "mup", "move"};
        // Moves are skipped unless recordMoves is set, and returning false leaves them unhandled.
        if (e.action == plat::MouseAction::Move && !recordMoves) return false;
        log.push_back(tag(w) + names[static_cast<int>(e.action)] + " " + std::to_string(e.position.x) + "," +
                      std::to_string(e.position.y));
        return true;
    }
    bool onWheel(const plat::Window& w, const plat::WheelEvent& e) override {
        if (!handleWheel) return false;
        char buffer[64];
        // Delta in decimal, packed value as eight upper-case hex digits: delta -120 with
        // 0xFF880000 gives "wheel -120 FF880000".
        std::snprintf(buffer, sizeof buffer, "wheel %d %08X", e.delta, e.packedWParam);
        log.push_back(tag(w) + buffer);
        return true;
    }
    bool onKey(const plat::Window& w, const plat::KeyEvent& e) override {
        log.push_back(tag(w) + (e.down ? "keydown " : "keyup ") + std::to_string(e.virtualKey) + " " +
                      std::to_string(e.keyFlags));
        return handleKeys;
    }
    bool onChar(const plat::Window& w, char16_t unit, uint32_t) override {
        log.push_back(tag(w) + "char " + std::to_string(static_cast<int>(unit)));
        return true;
    }
    void onFocus(const plat::Window& w, bool gained) override { log.push_back(tag(w) + (gained ? "focus" : "blur")); }
    void onTimer(const plat::Window& w, int id) override { log.push_back(tag(w) + "timer " + std::to_string(id)); }
    intptr_t onMessage(const plat::Window& w, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        log.push_back(tag(w) + "message " + std::to_string(message) + " " + std::to_string(wParam) + " " +
                      std::to_string(lParam));
        // The result is wParam plus lParam, so a send of 40 and 2 returns 42.
        return static_cast<intptr_t>(wParam) + lParam;
    }

    bool recordMoves = false;

private:
    // A window with id 102 gives the prefix "[102] ".
    static std::string tag(const plat::Window& w) { return "[" + std::to_string(w.id()) + "] "; }
};
