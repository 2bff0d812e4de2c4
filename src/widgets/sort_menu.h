#pragma once

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QString>
#include <QToolButton>

#include "widgets/popup_menu.h"

#include <functional>

namespace qv::ui {

// Gives `button` a drop-down of sorts, one checkable entry per element of
// `entries` (each with `label`, `key` (the entry's object name) and `sort`),
// the `current` one checked; choosing one calls `choose` with its sort. The
// menu opens inside the window (popupInWindow), not where the button's own
// menu would (past the edge of a narrow window), so the button holds no
// menu(): sortMenuOf finds it.
template <typename Sort, typename Entries>
QMenu *attachSortMenu(QToolButton *button, const QString &menuName, const Entries &entries, Sort current,
                      std::function<void(Sort)> choose)
{
    auto *menu = new QMenu(button);
    menu->setObjectName(menuName);
    auto *group = new QActionGroup(menu);
    for (const auto &entry : entries) {
        QAction *action = menu->addAction(QString::fromLatin1(entry.label));
        action->setObjectName(QString::fromLatin1(entry.key));
        action->setCheckable(true);
        action->setChecked(entry.sort == current);
        group->addAction(action);
        const Sort sort = entry.sort;
        QObject::connect(action, &QAction::triggered, button, [choose, sort] { choose(sort); });
    }
    QObject::connect(button, &QToolButton::clicked, menu, [menu, button] { popupInWindow(menu, button); });
    return menu;
}

// The menu attachSortMenu gave `button`.
inline QMenu *sortMenuOf(const QToolButton *button)
{
    return button->findChild<QMenu *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace qv::ui
