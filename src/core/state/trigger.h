#pragma once

#include <QObject>

namespace qv::state {

// A bare "something changed" notice. Holders subscribe with
// ref.rebuildOn(&trigger, &Trigger::fired) and run again on every fire().
class Trigger : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void fire() { Q_EMIT fired(); }

Q_SIGNALS:
    void fired();
};

} // namespace qv::state
