#include "widgets/date_time_pickers.h"

#include "widgets/dialog_card.h"
#include "widgets/fonts.h"
#include "widgets/modal_overlay.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// The dialog card with a title, the picker and Cancel / OK; OK finishes
// with what `value` reads then. The picker is `pickerWidth` wide where the
// window has room for that, and narrower in a narrow window.
DialogCard *pickerCard(const QString &title, QWidget *picker, std::function<QVariant()> value, int pickerWidth = 0)
{
    DialogLook look;
    look.radius = radius::xlarge;
    look.margins = {space::xlarge, space::large, space::xlarge, space::regular};
    if (pickerWidth > 0)
        look.minimumWidth = pickerWidth + look.margins.left() + look.margins.right();
    look.standardStyle = false;
    auto *card = new DialogCard(QStringLiteral("detailDialog"), look);
    card->addTitle(title, Fonts::head(fontSize::title, QFont::Bold))->setWordWrap(false);
    card->column()->addWidget(picker);
    QPushButton *cancel = card->addAction(QStringLiteral("Cancel"), QStringLiteral("pickerCancel"), DialogAction::cancel);
    cancel->setFlat(true);
    QPushButton *ok = card->addAction(QStringLiteral("OK"), QStringLiteral("pickerOk"));
    ok->setDefault(true);
    card->dismissOn(cancel);
    QObject::connect(ok, &QPushButton::clicked, card, [card, value] {
        if (card->overlay())
            card->overlay()->finish(value());
    });
    return card;
}

} // namespace

QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, QDate first, QDate last, QDate initial)
{
    auto *calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(qBound(first, initial, last));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);
    // 320 wide where there is room; no wider than a narrow window lets the
    // card be, or its last column and the next-month arrow are cut off.
    calendar->setMinimumHeight(260);
    DialogCard *card = pickerCard(QStringLiteral("Select date"), calendar,
                                  [calendar] { return QVariant(calendar->selectedDate()); }, 320);
    ModalOverlay *overlay = card->open(context);
    QObject::connect(calendar, &QCalendarWidget::activated, overlay,
                     [overlay](QDate day) { overlay->finish(QVariant(day)); });
    auto run = card->exec();
    const std::optional<QVariant> result = co_await std::move(run);
    if (!result || !result->toDate().isValid())
        co_return std::nullopt;
    const QDate picked = result->toDate();
    co_return picked;
}

QCoro::Task<std::optional<QTime>> pickTime(QWidget *context, QTime initial)
{
    auto *edit = new QTimeEdit(QTime(initial.hour(), initial.minute()));
    edit->setObjectName(QStringLiteral("timePickerEdit"));
    edit->setDisplayFormat(QStringLiteral("hh:mm AP"));
    edit->setFont(Fonts::sub(fontSize::headingLarge, QFont::DemiBold));
    edit->setMinimumWidth(220);
    // Typed or wheeled section by section; the bare spin arrows do not take the theme.
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edit->setAlignment(Qt::AlignCenter);
    edit->setToolTip(QStringLiteral("Type the time, or use the arrow keys or the mouse wheel on the hour, minutes or AM/PM"));
    DialogCard *card = pickerCard(QStringLiteral("Select time"), edit, [edit] { return QVariant(edit->time()); });
    card->open(context);
    auto run = card->exec();
    const std::optional<QVariant> result = co_await std::move(run);
    if (!result || !result->toTime().isValid())
        co_return std::nullopt;
    const QTime picked = result->toTime();
    co_return QTime(picked.hour(), picked.minute());
}

} // namespace qv::ui
