#include "platform/edit_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "platform/input_filter.h"
#include "platform/native_widget.h"

namespace plat {

using detail::FromQString;
using detail::ToQString;

namespace {

QWidget* innerOf(const Window& window) {
    auto* host = static_cast<QWidget*>(window.nativeWidget());
    return host ? host->focusProxy() : nullptr;
}

// The parts of the box's own style sheet, kept on the box.
constexpr const char* FontRuleName = "quorellaFontRule";
constexpr const char* ColourRuleName = "quorellaColourRule";

QString fontRule(const QFont& font) {
    QString family = font.family();
    family.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    QStringList decoration;
    if (font.underline()) decoration << QStringLiteral("underline");
    if (font.strikeOut()) decoration << QStringLiteral("line-through");
    return QStringLiteral(
               "font-family: \"%1\"; font-size: %2px; font-weight: %3; font-style: %4; "
               "text-decoration: %5;")
        .arg(family, QString::number(font.pixelSize()), QString::number(static_cast<int>(font.weight())),
             font.italic() ? QStringLiteral("italic") : QStringLiteral("normal"),
             decoration.isEmpty() ? QStringLiteral("none") : decoration.join(QLatin1Char(' ')));
}

// Once the application has a style sheet (the tooltips' look), every styling of a widget (a new
// parent, a new application sheet) gives it back the font it had when it was first styled, and
// palettes are not honoured: the box's font and colours live in a style sheet of its own, which
// every styling applies.
void applyOwnSheet(QWidget* inner) {
    const QString colours = inner->property(ColourRuleName).toString();
    const QString rules = colours + inner->property(FontRuleName).toString();
    const QString name = QString::fromLatin1(inner->metaObject()->className());
    QString sheet = rules.isEmpty() ? QString() : QStringLiteral("%1 { %2 }").arg(name, rules);
    // A colour of its own would hold in every state: disabled, the text is grey as elsewhere.
    if (!colours.isEmpty()) sheet += QStringLiteral(" %1:disabled { color: #808080; }").arg(name);
    inner->setStyleSheet(sheet);
}

// A multi-line box whose text may keep clear of a margin; the margin shows the text's background.
class MarginedPlainTextEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    void setMargins(const QMargins& margins) {
        setViewportMargins(margins);
        setBackgroundRole(QPalette::Base);
        setAutoFillBackground(!margins.isNull());
    }
};

}  // namespace

EditBox::EditBox() = default;
EditBox::~EditBox() {
    window_.destroy();
}

bool EditBox::create(const Window& parent, int x, int y, int width, int height, int id, uint32_t styleBits,
                     WindowListener* listener) {
    window_.destroy();
    window_ = Window::createChild(WindowKind::Edit, parent, x, y, width, height, id, styleBits, listener);
    auto* host = static_cast<detail::NativeWidget*>(window_.nativeWidget());
    if (!host) return false;
    QWidget* inner = nullptr;
    const std::weak_ptr<detail::WindowRef> weak = host->ref();
    const auto notify = [weak] {
        detail::NotifyListener(weak, [](WindowListener& l, const Window& w) { l.onTextChanged(w); });
    };
    if (styleBits & edit_style::Multiline) {
        auto* edit = new MarginedPlainTextEdit(host);
        edit->setFrameShape(QFrame::NoFrame);
        edit->setVerticalScrollBarPolicy((styleBits & style::VerticalScroll) ? Qt::ScrollBarAsNeeded
                                                                             : Qt::ScrollBarAlwaysOff);
        edit->setLineWrapMode((styleBits & edit_style::AutoHorizontalScroll) ? QPlainTextEdit::NoWrap
                                                                             : QPlainTextEdit::WidgetWidth);
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, notify);
        inner = edit;
    } else {
        auto* edit = new QLineEdit(host);
        edit->setFrame(false);
        QObject::connect(edit, &QLineEdit::textChanged, edit, notify);
        inner = edit;
    }
    detail::AdoptEditor(
        host, inner,
        qobject_cast<QPlainTextEdit*>(inner) ? static_cast<QPlainTextEdit*>(inner)->viewport() : nullptr);
    return true;
}

WideText EditBox::text() const {
    QWidget* inner = innerOf(window_);
    if (auto* line = qobject_cast<QLineEdit*>(inner)) return FromQString(line->text());
    if (auto* plain = qobject_cast<QPlainTextEdit*>(inner)) return FromQString(plain->toPlainText());
    return {};
}

void EditBox::setText(const WideText& text) {
    QWidget* inner = innerOf(window_);
    const bool same = this->text() == text;
    if (auto* line = qobject_cast<QLineEdit*>(inner)) line->setText(ToQString(text));
    if (auto* plain = qobject_cast<QPlainTextEdit*>(inner)) {
        if (same) {
            // Qt skips the signal for an equal text; Windows notifies anyway.
            emit plain->textChanged();
            return;
        }
        plain->setPlainText(ToQString(text));
        return;
    }
    if (same && inner) emit static_cast<QLineEdit*>(inner)->textChanged(ToQString(text));
}

std::pair<int, int> EditBox::selection() const {
    QWidget* inner = innerOf(window_);
    if (auto* line = qobject_cast<QLineEdit*>(inner)) {
        if (!line->hasSelectedText()) return {line->cursorPosition(), line->cursorPosition()};
        return {line->selectionStart(), line->selectionEnd()};
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(inner)) {
        const QTextCursor c = plain->textCursor();
        return {c.selectionStart(), c.selectionEnd()};
    }
    return {0, 0};
}

void EditBox::setSelection(int start, int length) {
    QWidget* inner = innerOf(window_);
    if (auto* line = qobject_cast<QLineEdit*>(inner)) {
        const auto [from, to] = detail::SelectionSpan(start, length, static_cast<int>(line->text().size()));
        line->setSelection(from, to - from);
        if (to == from) line->setCursorPosition(from);
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(inner)) detail::SelectText(plain, start, length);
}

void EditBox::replaceSelection(const WideText& text) {
    QWidget* inner = innerOf(window_);
    if (auto* line = qobject_cast<QLineEdit*>(inner)) line->insert(ToQString(text));
    if (auto* plain = qobject_cast<QPlainTextEdit*>(inner)) plain->insertPlainText(ToQString(text));
}

void EditBox::scrollCaret() {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(innerOf(window_))) plain->ensureCursorVisible();
}

void EditBox::setFont(const FontSpec& font) {
    QWidget* inner = innerOf(window_);
    if (!inner) return;
    const QFont qfont = detail::ToQFont(font);
    inner->setProperty(FontRuleName, fontRule(qfont));
    // A box not styled yet and without colours of its own takes the font as its first-styled one,
    // which later stylings keep: no sheet to parse per box (long lists create many boxes).
    if (inner->testAttribute(Qt::WA_WState_Polished) || !inner->styleSheet().isEmpty() ||
        !inner->property(ColourRuleName).toString().isEmpty())
        applyOwnSheet(inner);
    // Styling may wait for the box's first show; the font holds from now on.
    inner->setFont(qfont);
}

void EditBox::setReadOnly(bool readOnly) {
    QWidget* inner = innerOf(window_);
    if (auto* line = qobject_cast<QLineEdit*>(inner)) line->setReadOnly(readOnly);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(inner)) plain->setReadOnly(readOnly);
}

bool EditBox::isReadOnly() const {
    QWidget* inner = innerOf(window_);
    if (auto* line = qobject_cast<QLineEdit*>(inner)) return line->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(inner)) return plain->isReadOnly();
    return false;
}

void EditBox::setColours(ColourRef text, ColourRef background) {
    QWidget* inner = innerOf(window_);
    if (!inner) return;
    QPalette palette = inner->palette();
    palette.setColor(QPalette::Text, detail::ToQColor(text));
    palette.setColor(QPalette::Base, detail::ToQColor(background));
    inner->setPalette(palette);
    inner->setProperty(ColourRuleName,
                       QStringLiteral("color: %1; background-color: %2; ")
                           .arg(detail::ToQColor(text).name(), detail::ToQColor(background).name()));
    const QFont font = inner->font();
    applyOwnSheet(inner);
    inner->setFont(font);
}

void EditBox::setTextMargins(int left, int top, int right, int bottom) {
    QWidget* inner = innerOf(window_);
    if (auto* line = qobject_cast<QLineEdit*>(inner)) line->setTextMargins(left, top, right, bottom);
    if (auto* plain = dynamic_cast<MarginedPlainTextEdit*>(inner))
        plain->setMargins(QMargins(left, top, right, bottom));
}

}  // namespace plat
