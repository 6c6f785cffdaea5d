#pragma once
#include "util/byte_buffer.h"
#include "util/wide_text.h"

class rg_KorvaneAnNiu1;
class rg_XianShiTuPianChuangKouLei;

// The work of the main window's CopyPictureToClipboard and OpenTextToImageWindow, which pass their
// own members in.

// Puts the decoded picture on the clipboard as an image (nothing decodable empties the clipboard),
// then shows "复制" on the insert button for 500 ms, messages pumped, and "插入" again.
void CopySelectionPictureToClipboard(const ByteBuffer& pictureBytes, rg_KorvaneAnNiu1& insertButton);

// "文生图 (" + width + "x" + height + ") ：" + the selected text.
[[nodiscard]] WideText TextToImageCaption(int width, int height, const WideText& selectedText);

// Brings the display window to the front when it exists, else creates it without owner; then gives
// it the picture and the caption for a picture of width x height made for `selectedText`.
void ShowSelectionPictureWindow(rg_XianShiTuPianChuangKouLei& window, const ByteBuffer& pictureBytes,
                                int width, int height, const WideText& selectedText);
