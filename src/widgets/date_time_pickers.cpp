#include "widgets/date_time_pickers.h"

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
// the overlay with what `value` reads then.
QFrame *pickerCard(ModalOverlay *overlay, const QString &title, QWidget *picker, std::function<QVariant()> value)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("detailDialog"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto *heading = new QLabel(title, card);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setFont(Fonts::head(18, QFont::Bold));
    layout->addWidget(heading);
    layout->addWidget(picker);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), card);
    cancel->setObjectName(QStringLiteral("pickerCancel"));
    cancel->setFlat(true);
    auto *ok = new QPushButton(QStringLiteral("OK"), card);
    ok->setObjectName(QStringLiteral("pickerOk"));
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->dismiss(); });
    QObject::connect(ok, &QPushButton::clicked, overlay, [overlay, value] { overlay->finish(value()); });
    return card;
}

} // namespace

QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, QDate first, QDate last, QDate initial)
{
    auto *overlay = new ModalOverlay(context, ModalOverlay::Placement::center);
    auto *calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(qBound(first, initial, last));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);
    calendar->setMinimumSize(320, 260);
    QFrame *card = pickerCard(overlay, QStringLiteral("Select date"), calendar,
                              [calendar] { return QVariant(calendar->selectedDate()); });
    QObject::connect(calendar, &QCalendarWidget::activated, overlay,
                     [overlay](QDate day) { overlay->finish(QVariant(day)); });
    overlay->setContent(card);
    card->adjustSize();
    auto run = overlay->exec();
    const std::optional<QVariant> result = co_await std::move(run);
    if (!result || !result->toDate().isValid())
        co_return std::nullopt;
    const QDate picked = result->toDate();
    co_return picked;
}

QCoro::Task<std::optional<QTime>> pickTime(QWidget *context, QTime initial)
{
    auto *overlay = new ModalOverlay(context, ModalOverlay::Placement::center);
    auto *edit = new QTimeEdit(QTime(initial.hour(), initial.minute()));
    edit->setObjectName(QStringLiteral("timePickerEdit"));
    edit->setDisplayFormat(QStringLiteral("hh:mm AP"));
    edit->setFont(Fonts::sub(22, QFont::DemiBold));
    edit->setMinimumWidth(220);
    // Typed or wheeled section by section; the bare spin arrows do not take the theme.
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edit->setAlignment(Qt::AlignCenter);
    edit->setToolTip(QStringLiteral("Type the time, or use the arrow keys or the mouse wheel on the hour, minutes or AM/PM"));
    QFrame *card = pickerCard(overlay, QStringLiteral("Select time"), edit, [edit] { return QVariant(edit->time()); });
    overlay->setContent(card);
    card->adjustSize();
    auto run = overlay->exec();
    const std::optional<QVariant> result = co_await std::move(run);
    if (!result || !result->toTime().isValid())
        co_return std::nullopt;
    const QTime picked = result->toTime();
    co_return QTime(picked.hour(), picked.minute());
}

} // namespace qv::ui
