#pragma once

// Small controls of the new-order screen: the quantity stepper and the
// segmented choice row.

#include "widgets/form_card.h"

#include <QFrame>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace qv::ui {

// Minus, a number field and plus. The field takes digits only, up to
// 9,999, and what it shows is charged at once; plus stops at 9,999.
class QtyStepper : public QWidget {
    Q_OBJECT
public:
    explicit QtyStepper(qint64 qty, QWidget *parent = nullptr);

    qint64 quantity() const { return _qty; }
    // Shows `qty` without announcing it; a box being typed into keeps its
    // text while it counts the same ("05").
    void setQuantity(qint64 qty);

Q_SIGNALS:
    // Pressed (− or +) or entered: the owner may rebuild the row.
    void quantityChanged(qint64 qty);
    // Typed into the box: applies at once; the row must stay as it is, since
    // its box is being typed into.
    void quantityTyped(qint64 qty);

private:
    void _updateQty(qint64 value);

    qint64 _qty;
    QLineEdit *_field;
};

// One choice of a few, as a row of joined buttons; `options` are
// (value, label) pairs.
class SegmentedChoice : public QWidget {
    Q_OBJECT
public:
    SegmentedChoice(const std::vector<std::pair<QString, QString>> &options, const QString &value,
                    QWidget *parent = nullptr);

    QString value() const { return _value; }
    void setValue(const QString &value);

Q_SIGNALS:
    void valueChanged(const QString &value);

private:
    QString _value;
    QButtonGroup *_group;
    std::vector<QString> _values;
};

// A round icon button (a Material icon in `rgb`).
QToolButton *roundIconButton(const QString &iconName, QRgb rgb, int size, const QString &objectName,
                             QWidget *parent = nullptr);

} // namespace qv::ui
