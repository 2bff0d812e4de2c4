/*
 * Builds the sheet that adds or edits a customer: a heading, three inputs filled from
 * options.initial, and a save button. Pressing the button runs submit. submit validates the
 * inputs, hands the trimmed fields to the CustomerSave callback and, on true, finishes the sheet
 * with true; open awaits that result through showFormSheet. The _saving flag turns away further
 * presses while a save is pending.
 */
#include "screens/customers/customer_form_sheet.h"

#include "widgets/bottom_sheet.h"
#include "widgets/common_widgets.h"
#include "widgets/content_button.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace qv::ui {

CustomerFormSheet::CustomerFormSheet(CustomerFormOptions options, CustomerSave save, QWidget *parent)
    : QFrame(parent)
    , _save(std::move(save))
{
    setObjectName(QStringLiteral("customerFormSheet"));
    useScreenStyle(this, ScreenStyle::customers);
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(space::large, space::large, space::large, space::large);
    column->setSpacing(space::regular);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(space::small);
    heading->addWidget(iconLabel(options.iconName, palette().color(QPalette::Highlight), iconSize::regular, this));
    auto *title = textLabel(options.title, TextRole::heading, this);
    title->setObjectName(QStringLiteral("customerFormTitle"));
    heading->addWidget(title, 1);
    column->addLayout(heading);

    _name = new AppInput(QStringLiteral("Full Name *"), this);
    _name->setObjectName(QStringLiteral("customerNameField"));
    _name->setIconName(QStringLiteral("person"));
    // A name of only spaces counts as empty and is refused.
    _name->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.trimmed().isEmpty())
            return QStringLiteral("Please enter a name");
        return std::nullopt;
    });
    _name->setText(options.initial.name);
    column->addWidget(_name);
    _phone = new AppInput(QStringLiteral("Phone"), this);
    _phone->setObjectName(QStringLiteral("customerPhoneField"));
    _phone->setIconName(QStringLiteral("phone"));
    _phone->setKeyboardType(InputKind::phone);
    _phone->setText(options.initial.phone);
    column->addWidget(_phone);
    _address = new AppInput(QStringLiteral("Address"), this);
    _address->setObjectName(QStringLiteral("customerAddressField"));
    _address->setIconName(QStringLiteral("location_on"));
    _address->setText(options.initial.address);
    column->addWidget(_address);

    _button = new PrimaryButton(options.saveText, this);
    _button->setObjectName(QStringLiteral("customerSaveButton"));
    _button->setIconName(QStringLiteral("check"));
    _button->setOnPressed([this] { submit(); });
    column->addSpacing(space::small);
    column->addWidget(_button);
}

CustomerFields CustomerFormSheet::fields() const
{
    // Every field is trimmed, so "  Ann " is passed on as "Ann" and a field of spaces as the empty
    // text.
    return {_name->text().trimmed(), _phone->text().trimmed(), _address->text().trimmed()};
}

QCoro::Task<> CustomerFormSheet::submit()
{
    // Returns at once when a save is pending or a validator refuses, so a double press cannot
    // start two saves.
    if (_saving || !validateForm(this))
        co_return;
    // The sheet may be dismissed while the save is awaited; the QPointer then stops any further
    // touch of its members.
    QPointer<CustomerFormSheet> self(this);
    _saving = true;
    _button->setLoading(true);
    auto saving = _save(fields(), QPointer<QWidget>(this));
    const bool saved = co_await std::move(saving);
    if (!self)
        co_return;
    _saving = false;
    _button->setLoading(false);
    // On false the sheet stays open with the typed text; showing the error is left to the saver.
    if (saved) {
        finishSheet(this, true);
    }
}

QCoro::Task<bool> CustomerFormSheet::open(QWidget *context, CustomerFormOptions options, CustomerSave save)
{
    // The sheet is created without a parent and handed to showFormSheet, whose result is passed on
    // unchanged.
    auto shown = showFormSheet(context, new CustomerFormSheet(std::move(options), std::move(save)));
    const bool saved = co_await std::move(shown);
    co_return saved;
}

} // namespace qv::ui
