/*
 * Turns the typed shop profile form into stored values and a backend payload, and places the
 * shop's three pictures on disk and in upload storage. shopImageKinds is the table that gives each
 * ShopImage its caption, file name part and payload column, and every other function looks an
 * image up there by its enum position. copyImageForOffline builds its target with offlineImagePath
 * and deletes an earlier copy only when isReplacedImageCopy agrees. shopProfilePayload writes the
 * image columns from ShopImagePaths in the table's order.
 */
#include "core/shop/shop_profile.h"

#include "core/constants/codes.h"
#include "core/sync/sync_convert.h"
#include "core/utils/one_line_text.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace qv::shop {

const std::array<ShopImageKind, 3> &shopImageKinds()
{
    // Entries must stay in enum order, because shopImageKind and the payload loop index this array
    // by the enum's underlying value; reordering would give an image another's file name and
    // column.
    static const std::array<ShopImageKind, 3> kinds{{
        {ShopImage::logo, "Shop Logo", "logo", "logos", "logo_path"},
        {ShopImage::gcashQr, "GCash QR", "gcash", "gcash_qr", "gcash_qr_path"},
        {ShopImage::mayaQr, "Maya QR", "maya", "maya_qr", "maya_qr_path"},
    }};
    return kinds;
}

// Precondition: image is one of the three enumerators, since its value is used as the index with
// no check.
const ShopImageKind &shopImageKind(const ShopImage image) { return shopImageKinds()[static_cast<size_t>(image)]; }

namespace {

// Maps blank or whitespace-only text to no value, so "  " is stored as null rather than as an
// empty string.
std::optional<QString> orNull(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Used for the nullable columns and the image paths: a missing text becomes JSON null.
nlohmann::ordered_json jsonText(const std::optional<QString> &text)
{
    return text ? nlohmann::ordered_json(text->toStdString()) : nlohmann::ordered_json(nullptr);
}

} // namespace

ShopProfileValues shopProfileValues(const ShopProfileForm &form)
{
    // Only address, phone and receipt header go through orNull; the other trimmed fields stay the
    // empty text when blank.
    return {
        .shopName = oneLineName(form.shopName),
        .address = orNull(form.address),
        .phone = orNull(form.phone),
        .currency = form.currency.trimmed(),
        .currencySymbol = form.currencySymbol.trimmed(),
        .receiptHeader = orNull(form.receiptHeader),
        .receiptFooter = form.receiptFooter.trimmed(),
        .gcashNumber = form.gcashNumber.trimmed(),
        .mayaNumber = form.mayaNumber.trimmed(),
    };
}

nlohmann::ordered_json shopProfilePayload(QLatin1String operation, const QString &id, const QString &businessId,
                                          const ShopProfileValues &values, const ShopImagePaths &images,
                                          const QDateTime &now)
{
    // ordered_json keeps insertion order, so the payload's key order is the order of these
    // assignments.
    nlohmann::ordered_json payload;
    payload["id"] = id.toStdString();
    payload["business_id"] = businessId.toStdString();
    payload["shop_name"] = values.shopName.toStdString();
    payload["address"] = jsonText(values.address);
    payload["phone"] = jsonText(values.phone);
    payload["currency"] = values.currency.toStdString();
    payload["currency_symbol"] = values.currencySymbol.toStdString();
    payload["receipt_header"] = jsonText(values.receiptHeader);
    payload["receipt_footer"] = values.receiptFooter.toStdString();
    // images[i] must hold the path for enum value i; a null entry writes JSON null.
    for (const ShopImageKind &kind : shopImageKinds())
        payload[kind.payloadKey] = jsonText(images[static_cast<size_t>(kind.image)]);
    payload["gcash_number"] = values.gcashNumber.toStdString();
    payload["maya_number"] = values.mayaNumber.toStdString();
    // One stamp serves both times, so a create has equal created_at and updated_at.
    const std::string stamp = sync::localIsoText(now.toMSecsSinceEpoch()).toStdString();
    payload["updated_at"] = stamp;
    // Any operation other than create leaves created_at out of the map.
    if (operation == codes::syncOperation::create)
        payload["created_at"] = stamp;
    return payload;
}

// Example: an id beginning "ab12cd34" gives "AB12CD34"; an id shorter than 8 characters is used
// whole.
QString offlineShortBusinessId(const QString &businessId) { return businessId.left(8).toUpper(); }

QString offlineImagePath(const QString &folder, const QString &businessId, const ShopImage image)
{
    // Example: folder "/data", business "b1", logo gives "/data/b1_logo.jpg". An empty business id
    // gives "/data/_logo.jpg".
    return folder + QLatin1Char('/') + businessId + QLatin1Char('_')
        + QLatin1String(shopImageKind(image).storageKind) + QStringLiteral(".jpg");
}

bool isReplacedImageCopy(const QString &path, const QString &folder, const QString &target,
                         const QString &businessId, const ShopImage image)
{
    if (path.isEmpty())
        return false;
    const QFileInfo file(path);
    if (!file.exists() || !file.isFile())
        return false;
    // Canonical paths let a symlinked or ".."-style folder still match the file's real directory.
    if (file.absoluteDir().canonicalPath() != QDir(folder).canonicalPath())
        return false;
    // The target itself is never reported, since the new copy has just been written there.
    if (file.canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return false;
    // An empty business id refuses, as the name would then be only "_<kind>.jpg".
    return !businessId.isEmpty() && file.fileName() == QFileInfo(offlineImagePath(folder, businessId, image)).fileName();
}

QString copyImageForOffline(const QString &folder, const QString &businessId, const ShopImage image,
                            const QString &picked, const std::optional<QString> &stored)
{
    try {
        // mkpath also succeeds when the folder already exists.
        if (folder.isEmpty() || !QDir().mkpath(folder))
            throw std::runtime_error("the data folder cannot be made");
        const QString target = offlineImagePath(folder, businessId, image);
        // Picking the stored copy itself again leaves it as it is.
        const QString pickedFile = QFileInfo(picked).canonicalFilePath();
        // When picked does not exist, its canonical path is empty, so the copy is still attempted
        // and fails into the catch.
        if (pickedFile.isEmpty() || pickedFile != QFileInfo(target).canonicalFilePath()) {
            // Copying to a ".part" file first means the old target is removed only after a
            // complete copy exists. QFile::copy will not overwrite, which is why a leftover
            // partial is removed first.
            const QString partial = target + QStringLiteral(".part");
            QFile::remove(partial);
            if (!QFile::copy(picked, partial))
                throw std::runtime_error(QStringLiteral("cannot copy %1").arg(picked).toStdString());
            // QFile::rename will not replace an existing file, so the target goes first. If the
            // rename then fails, the old picture is already gone and picked is returned.
            QFile::remove(target);
            if (!QFile::rename(partial, target)) {
                QFile::remove(partial);
                throw std::runtime_error(QStringLiteral("cannot write %1").arg(target).toStdString());
            }
        }
        // This step also runs when nothing was copied; re-picking the stored copy deletes nothing,
        // because that path is the target.
        if (stored && isReplacedImageCopy(*stored, folder, target, businessId, image))
            QFile::remove(*stored);
        return target;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Error copying file for offline mode: ") + QString::fromUtf8(e.what());
        // On any failure the caller gets the original picked path instead of an offline copy.
        return picked;
    }
}

QString uploadObjectPath(const ShopImage image, const QString &businessId, qint64 msecsSinceEpoch)
{
    // Example: logo, business "b1", 123 ms gives "logo/b1_123.jpg". The millisecond stamp gives
    // each upload a new name.
    return QLatin1String(shopImageKind(image).storageKind) + QLatin1Char('/') + businessId + QLatin1Char('_')
        + QString::number(msecsSinceEpoch) + QStringLiteral(".jpg");
}

} // namespace qv::shop
