#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// Stands in for the database's change notice in holder tests.
class TableNotices : public QObject {
    Q_OBJECT
public:
    void announce(const QSet<QString> &tables) { Q_EMIT tablesUpdated(tables); }

Q_SIGNALS:
    void tablesUpdated(const QSet<QString> &tables);
};
