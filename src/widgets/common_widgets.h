#pragma once

// The shared building blocks of forms, sheets and pages: AppInput,
// PrimaryButton, SecondaryButton, EmptyState and confirmDialog.

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "widgets/style/scales.h"
#include "widgets/text_roles.h"

#include <QColor>
#include <QMargins>
#include <QSize>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QVariantAnimation;

namespace qv::ui {

// Returns an error text, or nothing when the value is fine.
using FieldValidator = std::function<std::optional<QString>(const QString &text)>;
// Takes the text before and after an edit and returns the text to keep.
using InputFilter = std::function<QString(const QString &before, const QString &after)>;

namespace InputFilters {
// Keeps only the digits 0 to 9.
InputFilter digitsOnly();
// Keeps digits and at most one point.
InputFilter decimal();
// Refuses edits that would make the text longer than `length`.
InputFilter maxLength(int length);
} // namespace InputFilters

// The kind of text a field takes; it sets input hints (and hides the text
// for passwords). Only a phone field filters what is typed (phone_text.h).
enum class InputKind { text, number, decimal, phone, email, password };

// How a field is drawn: the standard light grey box; a translucent white box
// with white text for dark gradients; or the light grey box with accent
// outlines (blue accent when focused, red accent on error) of a white card.
enum class InputLook { standard, translucent, glass };

class AppInputField;

// A filled text field with a floating label, a thin outline, a primary
// outline when focused, a red outline with the error text beneath once
// validate() finds an error.
class AppInput : public QWidget {
    Q_OBJECT
public:
    explicit AppInput(const QString &label, QWidget *parent = nullptr);

    QString label() const { return _label; }
    QString text() const;
    void setText(const QString &text);

    void setValidator(FieldValidator validator) { _validator = std::move(validator); }
    void setKeyboardType(InputKind kind);
    void setObscureText(bool obscure);
    // 1 gives a single-line field; more gives a multi-line one of that height.
    void setMaxLines(int lines);
    // A Material icon drawn at the start of the field; none when empty.
    void setIconName(const QString &iconName);
    QString iconName() const { return _iconName; }
    void setLook(InputLook look);
    InputLook look() const { return _look; }
    void setInputFilters(std::vector<InputFilter> filters) { _filters = std::move(filters); }

    // Runs the validator and shows or clears its error; true when valid.
    bool validate();
    QString errorText() const { return _error; }

    // The editor inside (a QLineEdit, or a QPlainTextEdit when multi-line).
    QWidget *editor() const;
    QLineEdit *lineEdit() const { return _lineEdit; }

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    friend class AppInputField;
    void _applyFilters();
    void _updateFloat();
    bool _isFocused() const;

    QString _label;
    FieldValidator _validator;
    std::vector<InputFilter> _filters;
    QString _error;
    QString _lastText;
    int _maxLines = 1;
    InputKind _kind = InputKind::text;
    InputLook _look = InputLook::standard;
    QString _iconName;
    bool _obscure = false;
    AppInputField *_field;
    QLineEdit *_lineEdit = nullptr;
    QPlainTextEdit *_textEdit = nullptr;
    QLabel *_errorLabel;
    QVariantAnimation *_float;
};

// Validates every AppInput inside `form` (all of them, so each shows its
// error); true when all are valid.
bool validateForm(QWidget *form);

// Empties a layout that is filled again: its widgets (nested layouts' too)
// are hidden and deleted at the next event-loop turn (a click on one may
// still be running), its items at once.
void clearLayout(QLayout *layout);

// Puts what Tab can reach inside `container` where the container stands in
// the tab order. A widget made after its window's others joins the end of
// that order, so a part filled later (a list's rows, a body made when first
// opened) would otherwise be reached last, after the buttons below it.
void keepInTabOrder(QWidget *container);
// The same for `inside`, widgets of `container` that Tab reaches, in the
// order given (rows placed out of their order, as a recycling list's).
void keepInTabOrder(QWidget *container, const QList<QWidget *> &inside);

// The main action of a form: a full-width raised button in the primary
// colour with an icon (a check mark in a circle unless given) and a label
// in "Head". Without an action it is disabled; while loading it shows a
// spinner and ignores presses.
class PrimaryButton : public QPushButton {
    Q_OBJECT
public:
    explicit PrimaryButton(const QString &label, QWidget *parent = nullptr);

    void setOnPressed(std::function<void()> onPressed);
    void setLoading(bool loading);
    bool isLoading() const { return _loading; }
    // A Material icon name.
    void setIconName(const QString &iconName);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _refresh();

    std::function<void()> _onPressed;
    bool _loading = false;
    QString _iconName = QStringLiteral("check_circle");
    QVariantAnimation *_spin;
};

// A full-width outlined action in the primary colour.
class SecondaryButton : public QPushButton {
    Q_OBJECT
public:
    SecondaryButton(const QString &label, const QString &iconName, std::function<void()> onPressed,
                    QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _iconName;
    std::function<void()> _onPressed;
};

// What a page with nothing to show says, and how it stands: an icon, a
// title, a hint under it and an action, over the middle of the page. A part
// left empty (no icon, no title) is left out.
struct EmptyLook {
    QString icon;
    QString title;
    QString hint = {};
    TextRole titleRole = TextRole::heading;
    // The icon's colour; the theme's hint colour (it follows a theme change)
    // when not given.
    QColor iconColor = {};
    int iconSize = iconSize::empty;
    // The icon's object name and fixed size, for a badge the style rules
    // draw round it.
    QString iconName = {};
    QSize iconBox = {};
    // The title keeps to one line unless it wraps.
    bool titleWraps = true;
    // The hint wraps at the page's width, or at this width, centred; or
    // keeps to one line.
    int hintMaxWidth = 0;
    bool hintWraps = true;
    // The page's margins and the spacing between the parts; the style's
    // when not given.
    std::optional<QMargins> margins = std::nullopt;
    int spacing = -1;
    // The free room above and below the parts, as stretch factors (0: none).
    int above = 1;
    int below = 1;
    // The parts stand together in the middle, each as wide as it needs.
    bool centred = false;
    // A button under the texts, `actionGap` below them.
    QWidget *action = nullptr;
    int actionGap = space::small;
};

// A centred placeholder: a large light-grey icon over a grey message, or
// the parts of an `EmptyLook`.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(const QString &message, const QString &iconName, QWidget *parent = nullptr);
    explicit EmptyState(const EmptyLook &look, QWidget *parent = nullptr);
    QString message() const { return _message; }

private:
    QString _message;
};

// Asks a yes-or-no question in a modal dialog over the window of `context`.
// Ends with true for "Confirm", false for "Cancel" and nothing when the
// dialog is dismissed by tapping outside (or Escape). Callers act only on true.
QCoro::Task<std::optional<bool>> confirmDialog(QWidget *context, const QString &title, const QString &message);

// The texts of the buttons, and whether confirming cannot be undone (a red
// title and button).
struct ConfirmOptions {
    QString confirmText = QStringLiteral("Confirm");
    QString cancelText = QStringLiteral("Cancel");
    bool destructive = false;
};
QCoro::Task<std::optional<bool>> confirmDialog(QWidget *context, QString title, QString message,
                                               ConfirmOptions options);

} // namespace qv::ui
