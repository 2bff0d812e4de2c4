/*
 * Builds a card frame: a vertical layout with a header row, holding an icon and a title, above an
 * inner body layout that callers fill. The "formCard" property and the "cardTitle" object name
 * mark the frame and its title so other code can select them.
 */
#include "widgets/form_card.h"

#include "widgets/fonts.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qv::ui {

FormCard::FormCard(const QString &title, const QString &iconName, QWidget *parent)
    : QFrame(parent)
{
    setProperty("formCard", true);
    auto *layout = new QVBoxLayout(this);
    // The top margin uses space::mediumLarge; the sides and bottom use space::regular.
    layout->setContentsMargins(space::regular, space::mediumLarge, space::regular, space::regular);
    layout->setSpacing(space::medium);
    _header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(_header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(space::small);
    auto *icon = new QLabel(_header);
    icon->setPixmap(materialIconPixmap(iconName, QColor::fromRgba(colors::primary), iconSize::medium));
    auto *label = new QLabel(title, _header);
    // Plain text shows a title with markup-like characters exactly as typed.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("cardTitle"));
    label->setFont(Fonts::head(fontSize::subtitleLarge, QFont::Bold));
    headerRow->addWidget(icon);
    // Stretch 1 on the title keeps the icon at its own width at the left.
    headerRow->addWidget(label, 1);
    layout->addWidget(_header);
    // Created without a parent; the card's layout takes it over through addLayout.
    _body = new QVBoxLayout;
    _body->setSpacing(space::medium);
    layout->addLayout(_body);
}

} // namespace qv::ui
