#pragma once

#include "widgets/style/scales.h"

#include <QFrame>
#include <QMargins>
#include <QPointer>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qv::ui {

class AppInput;
class ModalOverlay;

// The shape of a dialog card.
struct DialogLook {
    int radius = radius::dialog;
    int minimumWidth = 0;
    int maximumWidth = QWIDGETSIZE_MAX;
    QMargins margins{space::xlarge, space::xlarge, space::xlarge, space::regular};
    int spacing = space::medium;
    // The shared look of the title, texts and actions (the confirm dialog's);
    // off for a dialog whose screen styles it by its object name.
    bool standardStyle = true;
};

// The kind of a dialog's action button: leaving, confirming, or confirming
// something that cannot be undone (in red).
enum class DialogAction { cancel, confirm, destructive };

// The card of a centred dialog: a rounded card in the theme's card colour
// (or a fixed fill) with a column for a title, a body and a row of actions,
// shown on a ModalOverlay.
//
//   auto *card = new DialogCard(QStringLiteral("deleteCustomerDialog"));
//   card->addTitle(QStringLiteral("Delete Customer?"), DialogAction::destructive);
//   card->addMessage(QStringLiteral("This cannot be undone."));
//   card->finishOn(card->addAction(QStringLiteral("Cancel"), QStringLiteral("cancelButton")), false);
//   card->finishOn(card->addAction(QStringLiteral("Delete"), QStringLiteral("deleteButton"),
//                                  DialogAction::destructive), true);
//   card->open(this);
//   const std::optional<QVariant> answer = co_await card->exec();
class DialogCard : public QFrame {
    Q_OBJECT
public:
    explicit DialogCard(const QString &objectName, const DialogLook &look = {}, QWidget *parent = nullptr);

    // A fill that stays in both themes (a light dialog over a dark theme).
    void setFill(const QColor &color);
    int radius() const { return _look.radius; }

    // The column that holds everything, in order.
    QVBoxLayout *column() const { return _column; }
    // The title ("dialogTitle"), word-wrapped; a destructive title is red in
    // the standard style.
    QLabel *addTitle(const QString &text, DialogAction tone = DialogAction::confirm);
    QLabel *addTitle(const QString &text, const QFont &font, DialogAction tone = DialogAction::confirm);
    // A word-wrapped text of the body ("dialogMessage").
    QLabel *addMessage(const QString &text);
    QLabel *addMessage(const QString &text, const QFont &font);
    // A text field of the body.
    AppInput *addTextField(const QString &label, const QString &objectName);
    // The row of actions at the end, right-aligned; made on first use.
    QHBoxLayout *actionRow();
    QPushButton *addAction(const QString &text, const QString &objectName,
                           DialogAction kind = DialogAction::confirm);

    // Closes the dialog with `result` (or with nothing) when `button` is
    // clicked.
    void finishOn(QPushButton *button, const QVariant &result);
    void dismissOn(QPushButton *button);

    // Puts the card in a centred overlay over the window of `context`, once.
    ModalOverlay *open(QWidget *context);
    ModalOverlay *overlay() const { return _overlay; }
    // Shows the overlay opened before and waits until it closes (then both
    // are deleted): the value of finish(), or nothing when dismissed.
    QCoro::Task<std::optional<QVariant>> exec();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DialogLook _look;
    std::optional<QColor> _fill;
    QVBoxLayout *_column;
    QHBoxLayout *_actions = nullptr;
    QPointer<ModalOverlay> _overlay;
};

// The parts of a text dialog, for a screen that dresses it in its own look
// (its style, object names, fonts) before it opens.
struct TextDialogParts {
    DialogCard *card = nullptr;
    QLabel *title = nullptr;
    AppInput *field = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *confirm = nullptr;
};

// What confirming with an empty field does: `emptyError` under the field or
// in a red snack bar over the dialog, which stays open; or the empty text
// is taken.
enum class EmptyText { refusedUnderField, refusedInSnack, taken };

// A dialog that asks for one line of text (a name, a reason): a title, an
// optional message, a field and Cancel / confirm. Ends with the trimmed text,
// or nothing when cancelled or dismissed.
//
// With `commit`, confirming runs it with the text while the dialog stays
// open: it closes when that gives true, and otherwise stays as it is to be
// tried again (the operation shows its own failure). Confirm is held while it
// runs, so one text is never committed twice.
struct TextDialogOptions {
    QString title = {};
    QString message = {};
    QString fieldLabel = {};
    QString initialText = {};
    QString confirmText = QStringLiteral("Save");
    QString cancelText = QStringLiteral("Cancel");
    QString emptyError = QStringLiteral("This field is required");
    // The confirm button in red, and the title too unless `titleTone` says.
    bool destructive = false;
    EmptyText empty = EmptyText::refusedUnderField;
    std::optional<DialogAction> titleTone = {};
    QString objectName = QStringLiteral("textDialog");
    DialogLook look = {.minimumWidth = 360, .maximumWidth = 420};
    QString fieldName = QStringLiteral("dialogTextField");
    QString cancelName = QStringLiteral("cancelButton");
    QString confirmName = QStringLiteral("confirmButton");
    // A little room above the buttons and between them.
    bool spacedActions = true;
    std::function<void(const TextDialogParts &)> dress = {};
    std::function<QCoro::Task<bool>(QString)> commit = {};
};
QCoro::Task<std::optional<QString>> textDialog(QWidget *context, TextDialogOptions options);

} // namespace qv::ui
