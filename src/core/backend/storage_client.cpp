/*
 * Uploads bytes or local files to a storage bucket and builds public addresses for objects.
 * `StorageClient::from()` hands out `StorageBucket` values that hold a guarded pointer to the
 * client and the bucket name. `upload` and `uploadFile` pass copies of their arguments to static
 * coroutines, so a running task does not depend on the bucket object. The bucket and the path both
 * go through `encodeObjectPath()` before any URL is built, and `run()` posts the bytes with the
 * upload timeout.
 */
#include "core/backend/storage_client.h"
#include "core/backend/json_reader.h"

#include "core/backend/supabase_client.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace qv::backend {

namespace {
using Kind = BackendException::Kind;
using Service = BackendException::Service;

BackendException badPath(const QString &why)
{
    return BackendException(Kind::InvalidRequest, Service::Storage, {}, why);
}

// The suffix is compared in lower case, so "PHOTO.JPG" gives image/jpeg; any other suffix falls
// back to application/octet-stream.
QString contentTypeFor(const QString &file)
{
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (suffix == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (suffix == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    return QStringLiteral("application/octet-stream");
}
} // namespace

QString encodeObjectPath(const QString &path)
{
    if (path.isEmpty())
        throw badPath(QStringLiteral("The object path is empty"));
    QStringList encoded;
    // Splitting on "/" turns leading, trailing or doubled slashes into empty segments, which are
    // rejected: "/a" and "a//b" both throw.
    for (const QString &segment : path.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            throw badPath(QStringLiteral("Invalid object path: %1").arg(path));
        for (const QChar c : segment) {
            if (c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
                throw badPath(QStringLiteral("Invalid object path: %1").arg(path));
        }
        // Each segment is encoded on its own, so "/" appears only as the separator; "my file.jpg"
        // becomes "my%20file.jpg".
        encoded << QString::fromLatin1(QUrl::toPercentEncoding(segment));
    }
    return encoded.join(QLatin1Char('/'));
}

StorageBucket::StorageBucket(SupabaseClient *client, QString bucket)
    : _client(client)
    , _bucket(std::move(bucket))
{
}

QCoro::Task<QString> StorageBucket::upload(const QString &path, QByteArray data, const QString &contentType,
                                           bool upsert) const
{
    return run(_client, _bucket, path, std::move(data), contentType, upsert);
}

QCoro::Task<QString> StorageBucket::uploadFile(const QString &path, const QString &localFile, bool upsert) const
{
    return runFile(_client, _bucket, path, localFile, upsert);
}

QCoro::Task<QString> StorageBucket::runFile(QPointer<SupabaseClient> client, QString bucket, QString path,
                                            QString localFile, bool upsert)
{
    // The whole file is read into memory before the client is checked.
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly))
        throw BackendException(Kind::InvalidRequest, Service::Storage, {},
                               QStringLiteral("Cannot read %1: %2").arg(localFile, file.errorString()));
    QByteArray data = file.readAll();
    file.close();
    const QString contentType = contentTypeFor(localFile);
    co_return co_await run(client, bucket, path, std::move(data), contentType, upsert);
}

QCoro::Task<QString> StorageBucket::run(QPointer<SupabaseClient> client, QString bucket, QString path,
                                        QByteArray data, QString contentType, bool upsert)
{
    // The client is checked before the paths, so a destroyed client reports not-configured even
    // when the path is also bad.
    if (!client)
        throw BackendException::notConfigured();
    const QString encodedBucket = encodeObjectPath(bucket);
    const QString encodedPath = encodeObjectPath(path);

    HttpRequest request;
    request.method = "POST";
    request.service = Service::Storage;
    // Uploads set their own timeout; `send()` fills in the default only when this is zero or less.
    request.timeoutMs = client->config().uploadTimeoutMs;
    request.url = client->endpoint(QStringLiteral("/storage/v1/object/") + encodedBucket + QLatin1Char('/') + encodedPath);
    request.setHeader("Content-Type", contentType.toUtf8());
    request.setHeader("x-upsert", upsert ? "true" : "false");
    request.setHeader("cache-control", "max-age=3600");
    request.body = std::move(data);
    const HttpResponse response = co_await client->send(std::move(request));
    const auto parsed = parseOutsideJson(response.body);
    // When the reply has no string "Key", the unencoded "bucket/path" is returned instead.
    if (parsed.is_object() && parsed.contains("Key") && parsed["Key"].is_string())
        co_return QString::fromStdString(parsed["Key"].get<std::string>());
    co_return bucket + QLatin1Char('/') + path;
}

QString StorageBucket::publicUrl(const QString &path) const
{
    // With no client this gives an empty string; a bad bucket or path still throws from
    // `encodeObjectPath()`.
    if (!_client)
        return {};
    return _client->endpoint(QStringLiteral("/storage/v1/object/public/") + encodeObjectPath(_bucket)
                             + QLatin1Char('/') + encodeObjectPath(path))
        .toString(QUrl::FullyEncoded);
}

StorageClient::StorageClient(SupabaseClient *client)
    : _client(client)
{
}

StorageBucket StorageClient::from(const QString &bucket) const
{
    return StorageBucket(_client, bucket);
}

} // namespace qv::backend
