#pragma once

#include <QString>
#include <QCoro/QCoroTask>

namespace qv {

// The stored form of a local user's PIN: an Argon2id hash string (salt and
// parameters inside), never the PIN itself. Every place that stores or checks
// a PIN goes through here.
//
// PINs stored before hashing was used are bare digits; they still match by
// exact comparison, and the caller replaces them by a hash once the PIN
// matched (isLegacy tells it so).
class PinHash {
public:
    // A new salted hash of `pin`. Throws std::runtime_error when the hash
    // cannot be made (out of memory).
    static QString hash(const QString &pin);

    // Whether `pin` matches the stored form: a hash, or a legacy bare PIN.
    // An empty PIN or an empty/unknown stored form never matches.
    static bool verify(const QString &pin, const QString &stored);

    // Whether the stored form is a legacy bare PIN that should be rehashed.
    static bool isLegacy(const QString &stored);

    // The same work off the UI thread (hashing is slow on purpose).
    static QCoro::Task<QString> hashAsync(QString pin);
    static QCoro::Task<bool> verifyAsync(QString pin, QString stored);
};

} // namespace qv
