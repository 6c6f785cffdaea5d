/*
 * Carries out two actions on a picture made from selected text: it copies the picture to the
 * clipboard with a short notice on the insert button, or shows it in a display window whose
 * caption gives its size and the text.
 */
#include "pictures/selection_picture_tools.h"

#include "pictures/picture_display_window.h"
#include "platform/bitmap.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "widgets/button.h"

namespace {
constexpr int64_t CopiedNoticeMs = 500;
}

void CopySelectionPictureToClipboard(const ByteBuffer& pictureBytes, rg_KorvaneAnNiu1& insertButton) {
    // An empty bitmap empties the clipboard.
    plat::Outside().setClipboardImage(plat::Bitmap::decode(pictureBytes));
    insertButton.SetText(u"复制");
    const bool neverStop = false;
    // Messages keep being handled for the 500 ms, so the changed button text is painted and the
    // window stays responsive before the label goes back.
    WaitPumpingMessages(neverStop, CopiedNoticeMs);
    insertButton.SetText(u"插入");
}

WideText TextToImageCaption(int width, int height, const WideText& selectedText) {
    return u"文生图 (" + WideText::number(width) + u"x" + WideText::number(height) + u") ：" + selectedText;
}

void ShowSelectionPictureWindow(rg_XianShiTuPianChuangKouLei& window, const ByteBuffer& pictureBytes,
                                int width, int height, const WideText& selectedText) {
    if (window.WindowExists())
        window.BringToFront();
    else
        window.Create();
    // Both branches reach this point, so a window that already existed also swaps its old picture
    // and caption for the new ones.
    window.SetPicture(pictureBytes);
    window.SetCaption(TextToImageCaption(width, height, selectedText));
}
