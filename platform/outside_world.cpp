/*
 * Implements OutsideWorld on Qt for the desktop session and keeps the process-wide choice between
 * that real implementation and an installed fake. Clipboard, dialog, URL and menu calls run their
 * work through RunOnUiThread, with lambdas that fill locals captured by reference; those locals
 * are read once RunOnUiThread returns. Key state for keys other than mouse buttons and modifiers
 * comes from KeyTracker. KeyTracker sees nothing until detail::InstallKeyTracker has added it as
 * an application-wide event filter, which needs a live QCoreApplication. Message boxes use
 * FittedMessageBox, which scales itself to the display factor and cuts its text so that its
 * buttons stay inside the work area.
 */
#include "platform/outside_world.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAudioDevice>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QImage>
#include <QKeyEvent>
#include <QMediaDevices>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSoundEffect>
#include <QStyle>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>

#include "platform/application.h"
#include "platform/dialog_log.h"
#include "platform/forms.h"
#include "platform/native_widget.h"
#include "platform/popup_menu.h"
#include "platform/resources.h"
#include "platform/ui_thread.h"

namespace plat {

using detail::FromQString;
using detail::ToQString;

namespace {

// Keys held down, as seen by the application (X offers no asynchronous key state to clients).
class KeyTracker : public QObject {
public:
    // Watches every event in the application. A press adds the key's virtual-key code to the set
    // and a real release removes it. Auto-repeat delivers release and press pairs while the key
    // stays held, so an auto-repeat release is ignored; a repeated press only re-inserts a code
    // that is already in the set.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            const int code = detail::VirtualKeyFrom(key->key(), key->modifiers());
            // Keys that VirtualKeyFrom maps to 0 have no virtual-key code and are not tracked.
            if (code != 0) {
                std::lock_guard g(lock);
                if (event->type() == QEvent::KeyPress)
                    down.insert(code);
                else if (!key->isAutoRepeat())
                    down.erase(code);
            }
        } else if (event->type() == QEvent::ApplicationDeactivate) {
            // Releases that happen while another program has the focus never reach this filter, so
            // all keys are treated as up once the application loses activation.
            std::lock_guard g(lock);
            down.clear();
        }
        // Always passes the event on, so tracking never consumes input.
        return QObject::eventFilter(watched, event);
    }
    bool isDown(int code) {
        std::lock_guard g(lock);
        return down.count(code) != 0;
    }
    // Guards `down`: the event filter writes it on the UI thread, while isDown may be called from
    // any thread through asyncKeyDown.
    std::mutex lock;
    std::set<int> down;
};

// A single tracker for the process, created on first use and shared by InstallKeyTracker and
// asyncKeyDown.
KeyTracker* keyTracker() {
    static KeyTracker tracker;
    return &tracker;
}

// A box never holds more text than can be laid out quickly, and never grows beyond the work area,
// so its buttons stay reachable: a text that would make it taller is cut, ending with the mark.
constexpr int MessageBoxMaxChars = 4000;
const QString MessageBoxCutMark = QStringLiteral("……");

// Keeps the first `length` UTF-16 units and appends the cut mark. If unit length-1 is a high
// surrogate, one unit fewer is kept. For example, with length 4000 and a high surrogate at index
// 3999, only 3999 units stay before the mark.
QString cutText(const QString& text, int length) {
    // A surrogate pair is never split.
    if (length > 0 && length < text.size() && text.at(length - 1).isHighSurrogate()) --length;
    return text.left(length) + MessageBoxCutMark;
}

class FittedMessageBox : public QMessageBox {
public:
    // Text longer than MessageBoxMaxChars is shown cut from the start. fullText_ keeps at most
    // those first 4000 units, so the later fitting in fitWorkArea never works on more than that. A
    // 5000-unit text shows 4000 units and the mark.
    FittedMessageBox(Icon icon, const QString& caption, const QString& text, StandardButtons buttons,
                     QWidget* parent)
        : QMessageBox(icon, caption,
                      text.size() > MessageBoxMaxChars ? cutText(text, MessageBoxMaxChars) : text, buttons,
                      parent),
          fullText_(text.left(MessageBoxMaxChars)) {
        scaleToDisplayFactor();
    }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // sizes the box to its text
        fitWorkArea();
    }
    void changeEvent(QEvent* event) override {
        QMessageBox::changeEvent(event);
        // Once the desktop framed the box, its real frame may need other room than expected.
        if (event->type() == QEvent::ActivationChange && isActiveWindow() && !frameFitted_) {
            // The flag makes the frame fitting run only on the first activation. Later activations
            // leave the box where the user put it.
            frameFitted_ = true;
            detail::FitFrameToWorkArea(this);
        }
    }

private:
    // Drawn at the display factor, as the program's own boxes are: Qt draws its boxes at the
    // screen's own size (its scaling is off), so the text, the buttons and the icon grow here.
    void scaleToDisplayFactor() {
        // At a factor of 1.5, a 12-pixel font becomes 18 pixels, a 9-point font becomes 13.5
        // points, and a 32-pixel icon side becomes 48.
        const double factor = DpiScale();
        if (factor == 1.0) return;
        QFont scaled = font();
        if (scaled.pixelSize() > 0)
            scaled.setPixelSize(qRound(scaled.pixelSize() * factor));
        else
            scaled.setPointSizeF(scaled.pointSizeF() * factor);
        setFont(scaled);
        // The buttons take the platform's own button font unless told.
        for (QAbstractButton* button : buttons()) {
            button->setFont(scaled);
            button->setIconSize(button->iconSize() * factor);
        }
        QStyle::StandardPixmap standard = QStyle::SP_CustomBase;
        switch (icon()) {
            case Information:
                standard = QStyle::SP_MessageBoxInformation;
                break;
            case Warning:
                standard = QStyle::SP_MessageBoxWarning;
                break;
            case Critical:
                standard = QStyle::SP_MessageBoxCritical;
                break;
            case Question:
                standard = QStyle::SP_MessageBoxQuestion;
                break;
            // NoIcon, or a custom pixmap, has no standard picture to redraw, so the style's icon
            // is left as it is.
            default:
                return;
        }
        const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        const int scaledSide = qRound(side * factor);
        // An icon gives no pixmap larger than its largest picture: that one is stretched.
        QPixmap picture = style()->standardIcon(standard, nullptr, this).pixmap(scaledSide);
        if (picture.width() < scaledSide)
            picture = picture.scaled(scaledSide, scaledSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        setIconPixmap(picture);
    }
    // Known once the box is framed; before that, the frame a form is expected to get.
    [[nodiscard]] FrameMargins frame() const {
        // QWindow::frameMargins is null until the window system has framed the window, so the
        // expected form frame stands in before that.
        const QMargins m = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        if (!m.isNull()) return FrameMargins{m.left(), m.top(), m.right(), m.bottom()};
        return ExpectedFormFrame();
    }
    [[nodiscard]] bool fits(const Rect& area, const FrameMargins& margins) const {
        // Only the height is checked: the cut text is what shrinks the box, and the width does not
        // depend on how much of the text is shown.
        return height() + margins.top + margins.bottom <= area.height();
    }
    void fitWorkArea() {
        const Rect area = detail::WorkAreaOf(this);
        // Without a known work area there is nothing to fit against, so the box keeps its size and
        // position.
        if (area.width() <= 0 || area.height() <= 0) return;
        const FrameMargins margins = frame();
        if (!fits(area, margins)) {
            // The longest cut that fits; the box resizes itself to each text it is given.
            int low = 0;
            // Binary search for the longest prefix that still fits. With 11 units, high starts at
            // 10. The first middle is 5, and the search goes on until low equals high. The result
            // may be 0, which shows only the mark.
            int high = static_cast<int>(fullText_.size()) - 1;
            while (low < high) {
                const int middle = (low + high + 1) / 2;
                setText(cutText(fullText_, middle));
                if (fits(area, margins))
                    low = middle;
                else
                    high = middle - 1;
            }
            // The final setText is needed because the last text tried inside the loop may have
            // been one that did not fit.
            setText(cutText(fullText_, low));
        }
        // Where the dialog put it (over its owner), moved only as far as the frame needs to lie
        // inside the work area. The box keeps the size its text gave it.
        const Rect placed = PlaceFormClient(width(), height(), area, margins, detail::RectFrom(geometry()));
        setGeometry(placed.left, placed.top, width(), height());
    }

    QString fullText_;
    bool frameFitted_ = false;
};

class RealOutsideWorld : public OutsideWorld {
public:
    // Milliseconds on the monotonic clock. Its zero point is unspecified, so only differences
    // between two calls mean anything.
    int64_t tickCount() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    Point cursorPos() override {
        const QPoint p = QCursor::pos();
        return Point{p.x(), p.y()};
    }

    // Mouse buttons and Shift, Control and Alt are read from Qt's own state. Every other code goes
    // to KeyTracker, and reads as up while the tracker is not installed.
    bool asyncKeyDown(int virtualKey) override {
        switch (virtualKey) {
            case vk::LeftButton:
                return QGuiApplication::mouseButtons() & Qt::LeftButton;
            case vk::RightButton:
                return QGuiApplication::mouseButtons() & Qt::RightButton;
            case vk::MiddleButton:
                return QGuiApplication::mouseButtons() & Qt::MiddleButton;
            case vk::Shift:
                return modifiers() & Qt::ShiftModifier;
            case vk::Control:
                return modifiers() & Qt::ControlModifier;
            case vk::Menu:
                return modifiers() & Qt::AltModifier;
            default:
                return keyTracker()->isDown(virtualKey);
        }
    }

    void setClipboardText(const WideText& text) override {
        // The clipboard belongs to the UI thread, so this may be called from any thread.
        RunOnUiThread([&] { QGuiApplication::clipboard()->setText(ToQString(text)); });
    }

    WideText clipboardText() override {
        WideText result;
        RunOnUiThread([&] { result = FromQString(QGuiApplication::clipboard()->text()); });
        return result;
    }

    void setClipboardImage(const Bitmap& image) override {
        RunOnUiThread([&] {
            // An empty image leaves the clipboard empty rather than holding a null picture.
            if (image.empty())
                QGuiApplication::clipboard()->clear();
            else
                QGuiApplication::clipboard()->setImage(*static_cast<const QImage*>(image.nativeImage()));
        });
    }

    Bitmap clipboardImage() override {
        Bitmap result;
        RunOnUiThread([&] {
            const QImage image = QGuiApplication::clipboard()->image();
            if (!image.isNull())
                *static_cast<QImage*>(result.nativeImage()) = image.convertToFormat(QImage::Format_ARGB32);
        });
        return result;
    }

    int messageBox(const WideText& text, const WideText& caption, uint32_t flags,
                   const Window& owner) override {
        // When LogDialogInsteadOfShowing yields an answer, no box is shown and that answer is
        // returned. IdCancel is returned only if the lambda never assigns `answer`.
        if (const std::optional<int> logged = LogDialogInsteadOfShowing(caption, text, flags)) return *logged;
        int answer = message_box::IdCancel;
        RunOnUiThread([&] { answer = showBox(text, caption, flags, owner); });
        return answer;
    }

    bool openUrl(const WideText& url) override {
        bool ok = false;
        RunOnUiThread([&] { ok = QDesktopServices::openUrl(QUrl(ToQString(url))); });
        return ok;
    }

    bool openLocalPath(const WideText& path) override {
        bool ok = false;
        RunOnUiThread([&] { ok = QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(path))); });
        return ok;
    }

    // QProcess::startDetached runs the program directly with the argument list, so no UI-thread
    // hop is needed. The result tells only whether the program started.
    bool startProgram(const WideText& program, const std::vector<WideText>& arguments) override {
        QStringList list;
        for (const WideText& a : arguments) list << ToQString(a);
        return QProcess::startDetached(ToQString(program), list);
    }

    int trackPopupMenu(const PopupMenu& menu, int topLevelId, Point screen, const Window& owner) override {
        int chosen = 0;
        RunOnUiThread([&] {
            // The menu is a local object, destroyed when the lambda ends. A null owner leaves it
            // without a parent. Item levels are not used here: popupItems entries are added as one
            // flat list.
            QMenu popup(static_cast<QWidget*>(owner.nativeWidget()));
            for (const PopupMenu::Item& item : menu.popupItems(topLevelId)) {
                if (item.separator) {
                    popup.addSeparator();
                    continue;
                }
                QAction* action = popup.addAction(ToQString(item.caption));
                action->setData(item.commandId);
                action->setEnabled(item.enabled);
            }
            // exec blocks until the menu closes and returns null when nothing was chosen, which
            // leaves `chosen` at 0. An action's data holds its commandId.
            if (QAction* action = popup.exec(QPoint(screen.x, screen.y))) chosen = action->data().toInt();
        });
        return chosen;
    }

    // Returns at once: playback is queued to the application object's thread. Without an
    // application the call does nothing.
    void playSound(int resourceId) override {
        auto* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app, [resourceId] { playOnUiThread(resourceId); }, Qt::QueuedConnection);
    }

private:
    // On the UI thread, Qt asks the window system for the current modifiers. Other threads get the
    // state recorded from the last input event.
    static Qt::KeyboardModifiers modifiers() {
        return IsUiThread() ? QGuiApplication::queryKeyboardModifiers()
                            : QGuiApplication::keyboardModifiers();
    }

    static int showBox(const WideText& text, const WideText& caption, uint32_t flags, const Window& owner) {
        QWidget* parent = static_cast<QWidget*>(owner.nativeWidget());
        // The parent is taken from the owner, else the main window, else the active window. It may
        // still be null, which gives a box with no parent.
        if (!parent) parent = static_cast<QWidget*>(Application::mainWindow().nativeWidget());
        if (!parent) parent = QApplication::activeWindow();
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Bits 0x0F choose the buttons and bits 0xF0 choose the icon. For example, 0x34 is
        // IconWarning with YesNo, which gives a warning box with Yes and No. Unknown values give
        // no icon, or only Ok.
        switch (flags & 0xF0) {
            case message_box::IconError:
                icon = QMessageBox::Critical;
                break;
            case message_box::IconQuestion:
                icon = QMessageBox::Question;
                break;
            case message_box::IconWarning:
                icon = QMessageBox::Warning;
                break;
            case message_box::IconInformation:
                icon = QMessageBox::Information;
                break;
        }
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        switch (flags & 0xF) {
            case message_box::OkCancel:
                buttons = QMessageBox::Ok | QMessageBox::Cancel;
                break;
            case message_box::YesNoCancel:
                buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
                break;
            case message_box::YesNo:
                buttons = QMessageBox::Yes | QMessageBox::No;
                break;
        }
        // On the heap: an owner destroyed while the box is open (an end signal, another program)
        // deletes it with its children, and exec() then returns as rejected.
        const QPointer<FittedMessageBox> box =
            new FittedMessageBox(icon, ToQString(caption), ToQString(text), buttons, parent);
        if (flags & message_box::Topmost) box->setWindowFlag(Qt::WindowStaysOnTopHint);
        const int pressed = box->exec();
        // If the owner's destruction already deleted the box, QPointer holds null and deleting
        // null does nothing.
        delete box.data();
        switch (pressed) {
            case QMessageBox::Ok:
                return message_box::IdOk;
            case QMessageBox::Yes:
                return message_box::IdYes;
            case QMessageBox::No:
                return message_box::IdNo;
            default:
                // Closing the box without a button (Esc or the close box) counts as Ok for an
                // Ok-only box and as Cancel otherwise.
                return (flags & 0xF) == message_box::Ok ? message_box::IdOk : message_box::IdCancel;
        }
    }

    static void playOnUiThread(int resourceId) {
        // Without an audio device there is nothing to play (and QSoundEffect would complain).
        if (QMediaDevices::audioOutputs().isEmpty()) return;
        const WideText path = ResourcePath(u"WAVE", resourceId);
        // One effect for the whole process, owned by the application object and reused for every
        // sound.
        static QSoundEffect* effect = nullptr;
        if (!effect) effect = new QSoundEffect(QCoreApplication::instance());
        // Any sound still playing is stopped first, so a new signal cuts off the previous one. A
        // missing resource then leaves silence.
        effect->stop();
        if (path.empty()) return;
        // ResourcePath starts with ":/", so the source becomes a "qrc:/quorella/WAVE/<id>" URL.
        effect->setSource(QUrl(QStringLiteral("qrc") + ToQString(path)));
        effect->play();
    }
};

// Not owned: the caller of SetOutsideWorld keeps the fake alive while it is installed.
OutsideWorld* installed = nullptr;

}  // namespace

OutsideWorld& Outside() {
    static RealOutsideWorld real;
    // The real implementation is created on first call and stays for the life of the process, even
    // while a fake is installed.
    return installed ? *installed : real;
}

void SetOutsideWorld(OutsideWorld* world) {
    installed = world;
}

namespace detail {

void InstallKeyTracker() {
    static bool done = false;
    // Before the application exists this returns without marking itself done, so a later call can
    // still install the tracker. After installation, further calls do nothing.
    if (done || !QCoreApplication::instance()) return;
    done = true;
    QCoreApplication::instance()->installEventFilter(keyTracker());
}

}  // namespace detail

}  // namespace plat
