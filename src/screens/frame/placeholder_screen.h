#pragma once

#include <QString>
#include <QWidget>

namespace qv::ui {

// Stands in for a screen that is not built yet: its name and a short note,
// centred. The root view shows these for the branch gate and the main
// frame until those exist.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    PlaceholderScreen(const QString &objectName, const QString &title, const QString &note, QWidget *parent = nullptr);

    QString title() const { return _title; }

private:
    QString _title;
};

} // namespace qv::ui
