/*
 * Turns PINs into Argon2id hash strings with libsodium, and checks a PIN against either such a
 * string or a legacy all-digit value. The library is started once per process before any call into
 * it. The async forms run the same functions on a QtConcurrent pool thread and await them from a
 * coroutine, so the slow hashing does not hold the UI thread.
 */
#include "core/utils/pin_hash.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <sodium.h>

#include <exception>
#include <mutex>
#include <utility>
#include <stdexcept>

namespace qv {

namespace {

// Interactive limits: a PIN check stays well under a second, while each guess
// still costs a full Argon2id run.
constexpr unsigned long long opsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t memLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

void ensureSodium()
{
    static std::once_flag once;
    // If sodium_init fails, the exception leaves call_once without setting the flag, so the next
    // call tries to start the library again.
    std::call_once(once, [] {
        if (sodium_init() < 0)
            throw std::runtime_error("The hashing library could not be started.");
    });
}

bool isHashForm(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

} // namespace

QString PinHash::hash(const QString &pin)
{
    ensureSodium();
    const QByteArray secret = pin.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // crypto_pwhash_str writes a NUL-terminated ASCII string that holds the salt, the limits and
    // the hash; the buffer has the library's maximum size for that string.
    if (crypto_pwhash_str(out, secret.constData(), static_cast<unsigned long long>(secret.size()), opsLimit, memLimit)
        != 0)
        throw std::runtime_error("The PIN could not be stored (out of memory).");
    return QString::fromLatin1(out);
}

bool PinHash::isLegacy(const QString &stored)
{
    if (stored.isEmpty())
        return false;
    for (const QChar c : stored) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool PinHash::verify(const QString &pin, const QString &stored)
{
    if (pin.isEmpty() || stored.isEmpty())
        return false;
    // The Argon2 form is tried first; str_verify reads the salt and limits from the stored string
    // itself, so hashes made with other limits still check.
    if (isHashForm(stored)) {
        ensureSodium();
        const QByteArray hashText = stored.toLatin1();
        const QByteArray secret = pin.toUtf8();
        return crypto_pwhash_str_verify(hashText.constData(), secret.constData(),
                                        static_cast<unsigned long long>(secret.size()))
            == 0;
    }
    if (isLegacy(stored)) {
        ensureSodium();
        const QByteArray a = pin.toUtf8();
        const QByteArray b = stored.toUtf8();
        // sodium_memcmp is only called once the lengths agree, since it compares two buffers of
        // one given size.
        return a.size() == b.size() && sodium_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
    }
    return false;
}

QCoro::Task<QString> PinHash::hashAsync(QString pin)
{
    // The failure travels back by hand: QFuture only carries QExceptions.
    QFuture<std::pair<QString, std::exception_ptr>> future = QtConcurrent::run([pin] {
        try {
            return std::make_pair(PinHash::hash(pin), std::exception_ptr());
        } catch (...) {
            return std::make_pair(QString(), std::current_exception());
        }
    });
    const std::pair<QString, std::exception_ptr> result = co_await future;
    if (result.second)
        std::rethrow_exception(result.second);
    co_return result.first;
}

QCoro::Task<bool> PinHash::verifyAsync(QString pin, QString stored)
{
    QFuture<bool> future = QtConcurrent::run([pin, stored] {
        try {
            return PinHash::verify(pin, stored);
        } catch (...) {
            return false;
        }
    });
    const bool result = co_await future;
    co_return result;
}

} // namespace qv
