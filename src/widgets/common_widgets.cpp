/*
 * Provides the shared form widgets: text filters, the AppInput field, the primary and secondary
 * buttons, the empty-page placeholder, a confirm dialog coroutine and layout and tab-order
 * helpers. AppInput owns an AppInputField that paints the box and label around one editor, a
 * QLineEdit or a QPlainTextEdit, which setMaxLines swaps while keeping the text. Each edit runs
 * the input filters in _applyFilters, which writes back any change and emits textChanged only when
 * the kept text really differs. Focus and text drive the _float animation in _updateFloat, and
 * every animation step repaints the field so the label moves. The buttons paint themselves from
 * their enabled, pressed and hover state, and confirmDialog awaits a DialogCard's result.
 */
#include "widgets/common_widgets.h"
#include "widgets/phone_text.h"
#include "widgets/style/scales.h"

#include "widgets/style/palette.h"
#include "widgets/fonts.h"
#include "widgets/dialog_card.h"
#include "widgets/modal_overlay.h"
#include "widgets/spinner.h"
#include "widgets/content_button.h"
#include "widgets/style/theme_follow.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStyle>
#include <QValidator>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace qv::ui {

namespace {

// Packs an ARGB value into a QColor with its alpha kept; the plain QColor(QRgb) constructor would
// make it opaque.
QColor rgba(QRgb value)
{
    return QColor::fromRgba(value);
}

// Judges the widget's own palette: a Window colour with lightness under 128, on the 0 to 255
// scale, counts as dark.
bool isDarkPalette(const QWidget *widget)
{
    return widget->palette().color(QPalette::Window).lightness() < 128;
}

// The sign-in pages that keep their light colours in a dark theme.
bool onLightSurface(const QWidget *widget)
{
    // Checks the widget itself first, then each parent up to the top-level window; the first one
    // marked "light" decides, and reaching the top unmarked gives false.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property("signInSurface").toString() == QLatin1String("light"))
            return true;
    }
    return false;
}

// Room for a label, rounded up so eliding never cuts a text that fits.
int textWidth(const QFontMetrics &metrics, const QString &text)
{
    // Worked case: an advance of 57.3 px rounds up to 58, and the 2 px of slack makes 60.
    return int(std::ceil(QFontMetricsF(metrics).horizontalAdvance(text))) + 2;
}

constexpr int kFieldPadding = 16;
// Height of a single-line field; the label floats in its top part and the editor sits under it.
constexpr int kSingleLineHeight = 56;
// Each extra line of a multi-line field adds this much; 3 lines give 26 + 66 + 10 = 102 px.
constexpr int kLineHeight = 22;
constexpr int kIconSize = 20;

} // namespace

// ---- input filters ----

namespace InputFilters {

// Ignores the text before the edit and rebuilds the new one from ASCII digits only, so "1a2"
// becomes "12" and other scripts' digits are dropped.
InputFilter digitsOnly()
{
    return [](const QString &, const QString &after) {
        QString kept;
        for (QChar c : after) {
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                kept += c;
        }
        return kept;
    };
}

// Keeps the first point wherever it stands and drops every later one, so "1.2.3" becomes "1.23"
// and ".5" stays as typed.
InputFilter decimal()
{
    return [](const QString &, const QString &after) {
        QString kept;
        bool point = false;
        for (QChar c : after) {
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
                kept += c;
            } else if (c == QLatin1Char('.') && !point) {
                point = true;
                kept += c;
            }
        }
        return kept;
    };
}

// An edit that fits is kept; one that overflows is refused by going back to the previous text,
// which is cut down when it was already too long. With length 3, going from "ab" to "abcd" keeps
// "ab".
InputFilter maxLength(int length)
{
    return [length](const QString &before, const QString &after) {
        if (after.size() <= length)
            return after;
        return before.size() <= length ? before : before.left(length);
    };
}

} // namespace InputFilters

// ---- AppInput ----

// The painted box of an AppInput: fill, outline and floating label around
// a borderless editor.
class AppInputField : public QWidget {
public:
    // Owned by the AppInput, so the raw _owner pointer lives as long as this field does.
    explicit AppInputField(AppInput *owner)
        : QWidget(owner)
        , _owner(owner)
    {
        setObjectName(QStringLiteral("appInputField"));
        setCursor(Qt::IBeamCursor);
        setAttribute(Qt::WA_Hover);
    }

    // The field becomes the editor's parent, and it filters the editor's events only to watch
    // focus. AppInput deletes the previous editor before handing over a new one.
    void setEditor(QWidget *editor)
    {
        _editor = editor;
        editor->setParent(this);
        editor->installEventFilter(this);
        layoutEditor();
    }

    QSize sizeHint() const override { return {240, fieldHeight()}; }
    QSize minimumSizeHint() const override { return {120, fieldHeight()}; }

    // Multi-line height is 26 px above the lines, kLineHeight per line and 10 px below.
    int fieldHeight() const
    {
        if (_owner->_maxLines <= 1)
            return kSingleLineHeight;
        return 26 + _owner->_maxLines * kLineHeight + 10;
    }

    // Where the label and the text start: after the icon when there is one.
    int textLeft() const { return _owner->_iconName.isEmpty() ? kFieldPadding : kFieldPadding + kIconSize + 12; }

    // Runs again on each resize and editor change, since the height follows the line count and the
    // editor's width follows the field's. The single-line editor is 26 px tall at y 24, under the
    // floated label; the multi-line one reaches 4 px past the text column on each side and fills
    // down to 6 px above the bottom.
    void layoutEditor()
    {
        if (!_editor)
            return;
        setFixedHeight(fieldHeight());
        const int left = textLeft();
        if (_owner->_maxLines <= 1)
            _editor->setGeometry(left, 24, width() - left - kFieldPadding, 26);
        else
            _editor->setGeometry(left - 4, 24, width() - left - kFieldPadding + 8, height() - 24 - 6);
    }

protected:
    // The editor's width depends on the field's width, so it has to be laid out again.
    void resizeEvent(QResizeEvent *) override { layoutEditor(); }

    // A click anywhere in the box, padding and label included, sends focus to the editor.
    void mousePressEvent(QMouseEvent *) override
    {
        if (_editor)
            _editor->setFocus(Qt::MouseFocusReason);
    }

    // A focus change starts the label's float and repaints the outline. Returning false lets the
    // editor still handle its own focus event.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
            _owner->_updateFloat();
            update();
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // An error outranks focus: a failed field keeps the error colour in its outline, icon and
        // label even while focused.
        const bool focused = _owner->_isFocused();
        const bool failed = !_owner->_error.isEmpty();
        const bool enabled = isEnabled();

        const InputLook look = _owner->_look;
        const bool translucent = look == InputLook::translucent;
        // Each look picks its own error and focus accents: the glass look uses the accent reds and
        // blues, the translucent look a lighter red and plain white, the standard look the base
        // red and the primary colour.
        const QColor errorColor = look == InputLook::glass ? rgba(colors::redAccent)
                                  : translucent          ? rgba(colors::redAccent100)
                                                         : rgba(colors::red);
        const QColor focusColor = look == InputLook::glass ? rgba(colors::blueAccent)
                                  : translucent          ? QColor(Qt::white)
                                                         : rgba(colors::primary);
        // A standard field follows a dark theme, except on the sign-in pages kept light.
        const bool darkField = look == InputLook::standard && isDarkPalette(this) && !onLightSurface(this);
        QColor outline = translucent ? colors::withAlpha(colors::white, 0.35)
                         : darkField ? colors::withAlpha(colors::white, 0.24)
                                     : rgba(colors::grey300);
        qreal outlineWidth = 1.0;
        if (failed) {
            outline = errorColor;
            outlineWidth = 1.5;
        } else if (focused) {
            outline = focusColor;
            outlineWidth = 1.5;
        }
        // Half the pen width, so a 1.5 px stroke (inset 0.75) stays inside the widget instead of
        // being clipped at its edges.
        const qreal inset = outlineWidth / 2;
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 14, 14);
        painter.fillPath(box, translucent ? colors::withAlpha(colors::white, 0.12)
                              : darkField ? rgba(colors::inputFillDark)
                                          : rgba(colors::grey100));
        // A disabled field is drawn with its fill only and no outline.
        if (enabled)
            painter.strokePath(box, QPen(outline, outlineWidth));

        const QColor restColor = translucent ? colors::withAlpha(colors::white, 0.8)
                                 : darkField ? colors::withAlpha(colors::white, 0.6)
                                             : rgba(colors::grey600);
        if (!_owner->_iconName.isEmpty()) {
            const QColor iconColor = failed ? errorColor : focused ? focusColor : restColor;
            // A single-line field centres the icon, (56 - 20) / 2 = 18 px, so the fixed 18 px of a
            // multi-line field puts it at the same height.
            const int iconTop = _owner->_maxLines <= 1 ? (height() - kIconSize) / 2 : 18;
            painter.drawPixmap(QRect(kFieldPadding, iconTop, kIconSize, kIconSize),
                               materialIconPixmap(_owner->_iconName, iconColor, kIconSize, devicePixelRatioF()));
        }

        // The label rests where the text goes and floats to the top once the
        // field has focus or text.
        const qreal t = _owner->_float->currentValue().toReal();
        // t runs from 0 (resting) to 1 (floated), so the label shrinks from 16 to 12 point as it
        // rises.
        const qreal size = 16 - 4 * t;
        QFont font = Fonts::sub(size);
        painter.setFont(font);
        QColor labelColor = restColor;
        if (failed)
            labelColor = errorColor;
        else if (focused)
            labelColor = focusColor;
        painter.setPen(labelColor);
        const qreal restTop = _owner->_maxLines <= 1 ? (height() - 22) / 2.0 : 24;
        // Interpolates from the resting top to 8 px. A single-line field rests at (56 - 22) / 2 =
        // 17 px, so halfway through (t = 0.5) the label's top is at 12.5 px.
        const qreal top = restTop + (8 - restTop) * t;
        const int left = textLeft();
        // The label box shrinks from 22 to 18 px tall as the font shrinks, and the label is elided
        // to the text column's width.
        const QRectF labelRect(left, top, width() - left - kFieldPadding, 22 - 4 * t);
        painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(_owner->_label, Qt::ElideRight, int(labelRect.width())));
    }

private:
    AppInput *_owner;
    // A QPointer, so it goes null once the old editor is deleted and layoutEditor and mouse clicks
    // skip it.
    QPointer<QWidget> _editor;
};

// The float animation starts with 0 as both its start and end value, so the label rests until
// _updateFloat gives it a target.
AppInput::AppInput(const QString &label, QWidget *parent)
    : QWidget(parent)
    , _label(label)
    , _field(new AppInputField(this))
    , _errorLabel(new QLabel(this))
    , _float(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("appInput"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(space::tiny);
    layout->addWidget(_field);

    _errorLabel->setObjectName(QStringLiteral("appInputError"));
    _errorLabel->setTextFormat(Qt::PlainText);
    _errorLabel->setFont(Fonts::sub(fontSize::small));
    _errorLabel->setWordWrap(true);
    _errorLabel->hide();
    layout->addWidget(_errorLabel);

    _float->setDuration(150);
    _float->setStartValue(0.0);
    _float->setEndValue(0.0);
    _float->setEasingCurve(QEasingCurve::OutCubic);
    // Repaints on every animation step, because the label's position is read from the animation
    // only in paintEvent.
    connect(_float, &QVariantAnimation::valueChanged, _field, [this] { _field->update(); });

    // There is no line edit yet, so this builds the first editor even though _maxLines already
    // starts at 1.
    setMaxLines(1);
    setFocusProxy(editor());
}

QWidget *AppInput::editor() const
{
    // After construction exactly one of the two editors exists, so callers can rely on a non-null
    // result.
    if (_lineEdit)
        return _lineEdit;
    return _textEdit;
}

QString AppInput::text() const
{
    if (_lineEdit)
        return _lineEdit->text();
    return _textEdit->toPlainText();
}

// Setting the editor's text also triggers _applyFilters through the textChanged connection; the
// direct call that follows then finds nothing left to change.
void AppInput::setText(const QString &text)
{
    if (_lineEdit)
        _lineEdit->setText(text);
    else
        _textEdit->setPlainText(text);
    _applyFilters();
}

// The text is read before any editor is removed so it carries over to the new one. Staying
// single-line only records the count; any other change, even from 3 lines to 4, builds a fresh
// editor so that the field's height is set again.
void AppInput::setMaxLines(int lines)
{
    lines = std::max(1, lines);
    const QString current = (_lineEdit || _textEdit) ? text() : QString();
    const bool wasSingle = _maxLines <= 1 && _lineEdit;
    _maxLines = lines;
    if (lines <= 1 && wasSingle)
        return;

    if (_lineEdit) {
        // deleteLater lets a signal that may still be running in the old editor finish; the
        // pointer is cleared at once so text() and editor() already use the new one.
        _lineEdit->deleteLater();
        _lineEdit = nullptr;
    }
    if (_textEdit) {
        _textEdit->deleteLater();
        _textEdit = nullptr;
    }
    if (lines <= 1) {
        _lineEdit = new QLineEdit;
        _lineEdit->setObjectName(QStringLiteral("appInputEditor"));
        _lineEdit->setFrame(false);
        _lineEdit->setFont(Fonts::sub(fontSize::subtitle));
        _lineEdit->setText(current);
        connect(_lineEdit, &QLineEdit::textChanged, this, [this] { _applyFilters(); });
        _field->setEditor(_lineEdit);
    } else {
        _textEdit = new QPlainTextEdit;
        _textEdit->setObjectName(QStringLiteral("appInputEditor"));
        _textEdit->setFrameShape(QFrame::NoFrame);
        _textEdit->setFont(Fonts::sub(fontSize::subtitle));
        _textEdit->setTabChangesFocus(true);
        _textEdit->setPlainText(current);
        connect(_textEdit, &QPlainTextEdit::textChanged, this, [this] { _applyFilters(); });
        _field->setEditor(_textEdit);
    }
    // The new editor needs the stored keyboard type and echo mode applied again, and it becomes
    // the focus proxy in place of the old one.
    setKeyboardType(_kind);
    setObscureText(_obscure);
    setFocusProxy(editor());
    _field->show();
    // A widget reparented into a visible parent stays hidden until it is shown.
    editor()->show();
    _updateFloat();
}

void AppInput::setIconName(const QString &iconName)
{
    _iconName = iconName;
    _field->layoutEditor();
    _field->update();
}

void AppInput::setLook(InputLook look)
{
    _look = look;
    // Indexed by the enum's value, so this list has to follow InputLook's order.
    static const char *const names[] = {"standard", "translucent", "glass"};
    setProperty("inputLook", QString::fromLatin1(names[int(look)]));
    // The editor's text colour comes from the style sheet, by this property.
    for (QWidget *widget : {static_cast<QWidget *>(this), editor(), static_cast<QWidget *>(_errorLabel)}) {
        if (widget) {
            // Style-sheet rules that select on a dynamic property are only applied again when the
            // widget is unpolished and polished.
            widget->style()->unpolish(widget);
            widget->style()->polish(widget);
        }
    }
    _field->update();
}

void AppInput::setKeyboardType(InputKind kind)
{
    _kind = kind;
    Qt::InputMethodHints hints = Qt::ImhNone;
    // These are input-method hints for on-screen keyboards only; here the password kind does not
    // change the echo mode, which setObscureText controls.
    switch (kind) {
    case InputKind::text:
        break;
    case InputKind::number:
        hints = Qt::ImhDigitsOnly;
        break;
    case InputKind::decimal:
        hints = Qt::ImhFormattedNumbersOnly;
        break;
    case InputKind::phone:
        hints = Qt::ImhDialableCharactersOnly;
        break;
    case InputKind::email:
        hints = Qt::ImhEmailCharactersOnly;
        break;
    case InputKind::password:
        hints = Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
        break;
    }
    if (QWidget *e = editor())
        e->setInputMethodHints(hints);
    if (_lineEdit) {
        const QValidator *validator = _lineEdit->validator();
        // A phone validator is added only when no validator is set, and one is removed only when
        // its object name marks it as the phone validator, so a validator a caller set is left in
        // place.
        if (kind == InputKind::phone && !validator)
            keepPhoneText(_lineEdit);
        else if (kind != InputKind::phone && validator
                 && validator->objectName() == QLatin1String("phoneTextValidator"))
            _lineEdit->setValidator(nullptr);
    }
}

void AppInput::setObscureText(bool obscure)
{
    _obscure = obscure;
    // Only the single-line editor can hide its text; the flag is kept so setMaxLines can apply it
    // again to a rebuilt editor.
    if (_lineEdit)
        _lineEdit->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}

void AppInput::_applyFilters()
{
    const QString current = text();
    QString kept = current;
    // The filters run in order; each sees the last accepted text as "before" and the previous
    // filter's output as "after".
    for (const auto &filter : _filters)
        kept = filter(_lastText, kept);
    if (kept != current) {
        // Writing the filtered text back calls this again, with nothing to change.
        if (_lineEdit) {
            // The cursor moves back by the number of characters removed: with the cursor at 4 in
            // "12a3", digitsOnly keeps "123" and the cursor goes to 3, clamped to the new length.
            const int cursor = _lineEdit->cursorPosition() - int(current.size() - kept.size());
            _lineEdit->setText(kept);
            _lineEdit->setCursorPosition(std::clamp(cursor, 0, int(kept.size())));
        } else {
            _textEdit->setPlainText(kept);
            _textEdit->moveCursor(QTextCursor::End);
        }
        return;
    }
    // textChanged is emitted only when the accepted text really changed, not for every call.
    if (kept == _lastText)
        return;
    _lastText = kept;
    _updateFloat();
    Q_EMIT textChanged(kept);
}

bool AppInput::_isFocused() const
{
    QWidget *e = editor();
    return e && e->hasFocus();
}

void AppInput::_updateFloat()
{
    // The label floats while the editor has focus or the field holds text.
    const qreal target = (_isFocused() || !text().isEmpty()) ? 1.0 : 0.0;
    const qreal now = _float->currentValue().toReal();
    // qFuzzyCompare cannot compare values near zero, so both sides are shifted by 1. When the
    // animation already runs toward the target, or has arrived there, it is left alone rather than
    // restarted.
    const bool heading = qFuzzyCompare(_float->endValue().toReal() + 1, target + 1);
    if (heading && (_float->state() == QAbstractAnimation::Running || qFuzzyCompare(now + 1, target + 1)))
        return;
    _float->stop();
    // Starting from the current value makes a reversal partway through continue smoothly instead
    // of jumping.
    _float->setStartValue(now);
    _float->setEndValue(target);
    _float->start();
    // While the widget is hidden the animation jumps to its end, so the field appears already
    // settled when it is first shown.
    if (!isVisible())
        _float->setCurrentTime(_float->duration());
    _field->update();
}

bool AppInput::validate()
{
    // Without a validator every value passes, and any earlier error is cleared.
    const std::optional<QString> problem = _validator ? _validator(text()) : std::nullopt;
    _error = problem.value_or(QString());
    _errorLabel->setText(_error);
    _errorLabel->setVisible(!_error.isEmpty());
    _field->update();
    return _error.isEmpty();
}

bool validateForm(QWidget *form)
{
    bool valid = true;
    // findChildren searches all levels below the form, so nested and hidden inputs are validated
    // as well.
    for (AppInput *input : form->findChildren<AppInput *>()) {
        if (!input->validate())
            valid = false;
    }
    return valid;
}

// ---- PrimaryButton ----

PrimaryButton::PrimaryButton(const QString &label, QWidget *parent)
    : QPushButton(label, parent)
    , _spin(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("primaryButton"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFont(Fonts::head(fontSize::subtitle, QFont::Bold));
    _spin->setStartValue(0.0);
    _spin->setEndValue(1.0);
    _spin->setDuration(1400);
    // A loop count of -1 makes the spinner turn without end, one turn per 1400 ms, until _refresh
    // stops it.
    _spin->setLoopCount(-1);
    connect(_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QPushButton::clicked, this, [this] {
        // The button is disabled in both of these cases anyway; the check also guards a clicked
        // signal emitted from code.
        if (_onPressed && !_loading)
            _onPressed();
    });
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(colors::withAlpha(colors::primary, 0.35));
    setGraphicsEffect(shadow);
    // No action is set yet, so the button starts out disabled and without its shadow.
    _refresh();
}

void PrimaryButton::setOnPressed(std::function<void()> onPressed)
{
    _onPressed = std::move(onPressed);
    _refresh();
}

void PrimaryButton::setLoading(bool loading)
{
    _loading = loading;
    _refresh();
}

void PrimaryButton::setIconName(const QString &iconName)
{
    _iconName = iconName;
    update();
}

void PrimaryButton::_refresh()
{
    // Loading disables the button too, so paintEvent draws it grey while the white spinner turns.
    const bool active = _onPressed && !_loading;
    setEnabled(active);
    if (auto *shadow = graphicsEffect())
        shadow->setEnabled(active);
    if (_loading)
        _spin->start();
    else
        _spin->stop();
    update();
}

QSize PrimaryButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Text, 20 px icon, 8 px gap and 24 px of padding on each side, at a fixed height of 52.
    return {metrics.horizontalAdvance(text()) + 20 + 8 + 48, 52};
}

QSize PrimaryButton::minimumSizeHint() const
{
    return {88, 52};
}

void PrimaryButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool active = isEnabled();
    QColor background = active ? rgba(colors::primary) : rgba(colors::grey);
    if (active && isDown())
        background = background.darker(115);
    else if (active && underMouse())
        background = background.lighter(106);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(path, background);

    const QColor content = active ? QColor(Qt::white) : colors::withAlpha(colors::white, 0.7);
    const int iconSize = 20;
    const int gap = 8;
    const QFontMetrics metrics(font());
    // The label never takes more than the width left after the icon, the gap and 24 px of padding;
    // a 200 px button leaves it at most 148 px and elides longer text.
    const int labelWidth = std::min(textWidth(metrics, text()), width() - iconSize - gap - 24);
    const int total = iconSize + gap + labelWidth;
    // The icon and label are centred together as one group.
    const int left = (width() - total) / 2;
    const QRect iconRect(left, (height() - iconSize) / 2, iconSize, iconSize);
    if (_loading)
        paintSpinnerArc(painter, iconRect, 2, Qt::white, _spin->currentValue().toReal());
    else if (!_iconName.isEmpty())
        painter.drawPixmap(iconRect, materialIconPixmap(_iconName, content, iconSize, devicePixelRatioF()));
    painter.setPen(content);
    painter.setFont(font());
    painter.drawText(QRect(left + iconSize + gap, 0, labelWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text(), Qt::ElideRight, labelWidth));
}

// ---- SecondaryButton ----

SecondaryButton::SecondaryButton(const QString &label, const QString &iconName, std::function<void()> onPressed,
                                 QWidget *parent)
    : QPushButton(label, parent)
    , _iconName(iconName)
    , _onPressed(std::move(onPressed))
{
    setObjectName(QStringLiteral("secondaryButton"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFont(Fonts::sub(fontSize::subtitle, QFont::DemiBold));
    // The enabled state is fixed when the button is built: a button made without an action stays
    // disabled.
    setEnabled(bool(_onPressed));
    connect(this, &QPushButton::clicked, this, [this] {
        if (_onPressed)
            _onPressed();
    });
}

QSize SecondaryButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 20 + 8 + 48, 52};
}

QSize SecondaryButton::minimumSizeHint() const
{
    return {88, 52};
}

void SecondaryButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = isEnabled() ? rgba(colors::primary) : rgba(colors::grey);
    QPainterPath path;
    // Inset by half the 1.5 px pen so the outline stays inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
    if (isDown())
        painter.fillPath(path, colors::withAlpha(colors::primary, 0.16));
    else if (underMouse() && isEnabled())
        painter.fillPath(path, colors::withAlpha(colors::primary, 0.08));
    painter.strokePath(path, QPen(accent, 1.5));

    const int iconSize = 20;
    // With no icon the gap also drops to 0, so the label alone is centred.
    const int gap = _iconName.isEmpty() ? 0 : 8;
    const int shownIcon = _iconName.isEmpty() ? 0 : iconSize;
    const QFontMetrics metrics(font());
    const int labelWidth = std::min(textWidth(metrics, text()), width() - shownIcon - gap - 24);
    const int left = (width() - (shownIcon + gap + labelWidth)) / 2;
    if (shownIcon)
        painter.drawPixmap(QRect(left, (height() - iconSize) / 2, iconSize, iconSize),
                           materialIconPixmap(_iconName, accent, iconSize, devicePixelRatioF()));
    painter.setPen(accent);
    painter.setFont(font());
    painter.drawText(QRect(left + shownIcon + gap, 0, labelWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text(), Qt::ElideRight, labelWidth));
}

// ---- EmptyState ----

EmptyState::EmptyState(const QString &message, const QString &iconName, QWidget *parent)
    : QWidget(parent)
    , _message(message)
{
    setObjectName(QStringLiteral("emptyState"));
    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(space::regular);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("emptyStateIcon"));
    // This constructor always uses a 64 px icon in grey300, which does not follow a theme change.
    icon->setPixmap(materialIconPixmap(iconName, rgba(colors::grey300), 64, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);

    auto *text = new QLabel(message, this);
    text->setObjectName(QStringLiteral("emptyStateMessage"));
    text->setTextFormat(Qt::PlainText);
    text->setFont(Fonts::sub(fontSize::subtitle));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setMinimumWidth(280);
    layout->addWidget(text);
}

EmptyState::EmptyState(const EmptyLook &look, QWidget *parent)
    : QWidget(parent)
    , _message(look.title.isEmpty() ? look.hint : look.title)
{
    setObjectName(QStringLiteral("emptyState"));
    auto *column = new QVBoxLayout(this);
    // Margins and spacing are only set when given; otherwise the layout keeps the style's values.
    if (look.margins)
        column->setContentsMargins(*look.margins);
    if (look.spacing >= 0)
        column->setSpacing(look.spacing);
    if (look.centred)
        column->setAlignment(Qt::AlignCenter);
    if (look.above > 0)
        column->addStretch(look.above);

    if (!look.icon.isEmpty()) {
        // A given colour is fixed; without one the icon takes the theme's hint colour and follows
        // it.
        QLabel *icon = look.iconColor.isValid() ? iconLabel(look.icon, look.iconColor, look.iconSize, this)
                                                : themedIconLabel(look.icon, &ThemeColors::hint, look.iconSize, this);
        icon->setObjectName(look.iconName.isEmpty() ? QStringLiteral("emptyStateIcon") : look.iconName);
        if (look.iconBox.isValid())
            icon->setFixedSize(look.iconBox);
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon, 0, Qt::AlignHCenter);
    }

    if (!look.title.isEmpty()) {
        auto *title = textLabel(look.title, look.titleRole, this);
        title->setObjectName(QStringLiteral("emptyStateTitle"));
        title->setAlignment(Qt::AlignCenter);
        title->setWordWrap(look.titleWraps);
        column->addWidget(title);
    }

    if (!look.hint.isEmpty()) {
        auto *hint = textLabel(look.hint, TextRole::body, TextTone::hint, this);
        hint->setObjectName(QStringLiteral("emptyStateHint"));
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(look.hintWraps);
        if (look.hintMaxWidth > 0) {
            hint->setMaximumWidth(look.hintMaxWidth);
            column->addWidget(hint, 0, Qt::AlignHCenter);
        } else {
            column->addWidget(hint);
        }
    }
    if (look.action) {
        // The action widget is reparented, so this page now owns and deletes it.
        look.action->setParent(this);
        column->addSpacing(look.actionGap);
        column->addWidget(look.action, 0, Qt::AlignHCenter);
    }
    // The stretches above and below split the free height by their factors; with both at 1 the
    // parts sit in the middle.
    if (look.below > 0)
        column->addStretch(look.below);
}

// ---- confirmDialog ----

QCoro::Task<std::optional<bool>> confirmDialog(QWidget *context, const QString &title, const QString &message)
{
    ConfirmOptions options;
    // Runs the full overload with the default button texts and a non-destructive look.
    auto ask = confirmDialog(context, title, message, options);
    co_return co_await std::move(ask);
}

QCoro::Task<std::optional<bool>> confirmDialog(QWidget *context, QString title, QString message,
                                               ConfirmOptions options)
{
    auto *card = new DialogCard(QStringLiteral("confirmDialog"), DialogLook{.minimumWidth = 360, .maximumWidth = 420});
    const DialogAction tone = options.destructive ? DialogAction::destructive : DialogAction::confirm;
    card->addTitle(title, tone);
    card->addMessage(message);
    card->column()->addSpacing(space::small);
    card->actionRow()->setSpacing(space::small);
    QPushButton *cancel = card->addAction(options.cancelText, QStringLiteral("cancelButton"), DialogAction::cancel);
    cancel->setFont(Fonts::sub(fontSize::bodyLarge, QFont::DemiBold));
    QPushButton *confirm = card->addAction(options.confirmText, QStringLiteral("confirmButton"), tone);
    confirm->setDefault(true);
    confirm->setFont(Fonts::sub(fontSize::bodyLarge, QFont::DemiBold));
    // Cancel ends the card with false and Confirm with true; dismissing it ends it with nothing.
    card->finishOn(cancel, false);
    card->finishOn(confirm, true);

    card->open(context);
    // Focus goes to Confirm once the card is open, so Enter and Space act on it right away.
    confirm->setFocus();
    auto run = card->exec();
    const std::optional<QVariant> result = co_await std::move(run);
    // A dismissed card gives no value, and that is passed on as nothing, distinct from false.
    if (!result)
        co_return std::nullopt;
    co_return result->toBool();
}

void clearLayout(QLayout *layout)
{
    // takeAt(0) returns null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Hiding makes the widget vanish at once, before its deferred deletion.
            w->hide();
            w->deleteLater();
        }
        // A nested layout is emptied first; deleting its item then deletes the layout itself.
        if (QLayout *inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

void keepInTabOrder(QWidget *container)
{
    const auto reachable = [](const QWidget *w) { return w->focusPolicy() != Qt::NoFocus; };
    QList<QWidget *> inside;
    // The focus chain is circular, so one lap from the container back to itself visits every
    // widget once, and the descendants are collected in their current chain order.
    for (QWidget *w = container->nextInFocusChain(); w != container; w = w->nextInFocusChain()) {
        if (reachable(w) && container->isAncestorOf(w))
            inside << w;
    }
    keepInTabOrder(container, inside);
}

void keepInTabOrder(QWidget *container, const QList<QWidget *> &inside)
{
    // Qt places only widgets that take focus, so the container takes it for
    // the moment its contents are put right after it.
    const Qt::FocusPolicy policy = container->focusPolicy();
    // The policy is raised only for the moment the order is set, and then put back as it was.
    if (policy == Qt::NoFocus)
        container->setFocusPolicy(Qt::TabFocus);
    QWidget *before = container;
    for (QWidget *w : inside) {
        // Each widget is chained after the previous one, starting from the container, so they
        // follow it in the order given.
        QWidget::setTabOrder(before, w);
        before = w;
    }
    container->setFocusPolicy(policy);
}

} // namespace qv::ui
