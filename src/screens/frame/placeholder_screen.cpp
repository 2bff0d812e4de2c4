/*
 * Builds a centred placeholder screen: a headline label with the given title above an EmptyState
 * that shows the note with a construction icon. The title is also kept in _title, which title()
 * returns.
 */
#include "screens/frame/placeholder_screen.h"

#include "widgets/common_widgets.h"
#include "widgets/style/scales.h"
#include "widgets/text_roles.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qv::ui {

PlaceholderScreen::PlaceholderScreen(const QString &objectName, const QString &title, const QString &note,
                                     QWidget *parent)
    : QWidget(parent)
    , _title(title)
{
    // The object name comes from the caller, so each placeholder can be found by its own name.
    setObjectName(objectName);
    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(space::medium);

    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    heading->setFont(textFont(TextRole::headline));
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    auto *body = new EmptyState(note, QStringLiteral("construction"), this);
    layout->addWidget(body);
}

} // namespace qv::ui
