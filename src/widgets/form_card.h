#pragma once

#include <QFrame>
#include <QString>

class QVBoxLayout;

namespace qv::ui {

// A rounded card of a form with an icon and a title at the top ("cardTitle");
// its fields go into body().
//
//   auto *card = new FormCard(QStringLiteral("Customer"), QStringLiteral("person"));
//   card->body()->addWidget(new AppInput(QStringLiteral("Name")));
class FormCard : public QFrame {
    Q_OBJECT
public:
    FormCard(const QString &title, const QString &iconName, QWidget *parent = nullptr);

    QVBoxLayout *body() const { return _body; }
    // The header row, for cards that put a button at its right.
    QWidget *header() const { return _header; }

private:
    QWidget *_header;
    QVBoxLayout *_body;
};

} // namespace qv::ui
