#pragma once
#include <cstdint>

#include "platform/geometry.h"
#include "platform/window.h"
#include "util/wide_text.h"

// Lengths inside owner-drawn controls: length x the display factor, truncated toward zero. The
// factor is taken on first use (at least 1) and kept for the life of the process.
[[nodiscard]] int32_t ScaleByDpi(double length);
// For tests that switch the display factor: the next ScaleByDpi takes the factor again.
void ResetScaleByDpiForTesting();

[[nodiscard]] WideText GetWindowTextOf(const plat::Window& window);
// Replaces every "[版本名称]" in the title with the program's version; other titles stay alone.
void SetWindowTitleVersion(const plat::Window& window);
inline const WideText ProgramVersionText = u"1.16.0.0";

// The window (windowArea 1) or client rectangle in screen coordinates; with `relative` and a
// parent, relative to the parent's rectangle of the same kind.
[[nodiscard]] plat::Rect GetWindowRectangle(const plat::Window& window, int32_t windowArea, int32_t relative);
[[nodiscard]] int32_t GetBorderWidth(const plat::Window& form);
[[nodiscard]] int32_t GetCaptionHeight(const plat::Window& form);
// The cursor in the form's client coordinates, from its position in its parent (screen for a
// top-level form) and its frame.
[[nodiscard]] int32_t GetCursorXInForm(const plat::Window& form);
[[nodiscard]] int32_t GetCursorYInForm(const plat::Window& form);

// Brings a visible window to the front, restoring it when minimised; its topmost setting stays.
void BringWindowToFront(const plat::Window& window);

// The form whose title shows notes; nothing sets it in the program, so notes are skipped.
inline plat::Window TitleNoteForm;
inline WideText SavedWindowTitle;
// Shows a note in TitleNoteForm's title ("<title> - 等待 <s> 秒后，<note>" when seconds > 0);
// an empty note restores the title. Without a note form the user is told so.
void SetTitleNote(const WideText& note, const WideText& secondsText);
