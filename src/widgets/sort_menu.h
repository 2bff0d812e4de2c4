#pragma once

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QString>
#include <QToolButton>

#include <functional>

namespace qv::ui {

// Gives `button` a drop-down of sorts, one checkable entry per element of
// `entries` (each with `label`, `key` (the entry's object name) and `sort`),
// the `current` one checked; choosing one calls `choose` with its sort.
template <typename Sort, typename Entries>
QMenu *attachSortMenu(QToolButton *button, const QString &menuName, const Entries &entries, Sort current,
                      std::function<void(Sort)> choose)
{
    button->setPopupMode(QToolButton::InstantPopup);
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
    button->setMenu(menu);
    return menu;
}

} // namespace qv::ui
