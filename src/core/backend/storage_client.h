#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>

namespace qv::backend {

class SupabaseClient;

// One storage bucket: upload bytes under an object path, public URL of a path.
class StorageBucket {
public:
    StorageBucket(SupabaseClient *client, QString bucket);

    // Uploads `data` to `path` ("inventory/abc_1700000000000.jpg"); gives the
    // object key ("bucket/path"). Without `upsert` an existing object is a 409.
    QCoro::Task<QString> upload(const QString &path, QByteArray data,
                                const QString &contentType = QStringLiteral("application/octet-stream"),
                                bool upsert = false) const;
    // Uploads a local file; the media type follows the file's suffix.
    QCoro::Task<QString> uploadFile(const QString &path, const QString &localFile, bool upsert = false) const;
    // The public address of an object (no request is made).
    QString publicUrl(const QString &path) const;

    const QString &name() const { return _bucket; }

private:
    static QCoro::Task<QString> run(QPointer<SupabaseClient> client, QString bucket, QString path, QByteArray data,
                                    QString contentType, bool upsert);
    static QCoro::Task<QString> runFile(QPointer<SupabaseClient> client, QString bucket, QString path,
                                        QString localFile, bool upsert);

    QPointer<SupabaseClient> _client;
    QString _bucket;
};

class StorageClient {
public:
    explicit StorageClient(SupabaseClient *client);
    StorageBucket from(const QString &bucket) const;

private:
    SupabaseClient *_client;
};

// The object path with each segment percent-encoded; throws BackendException
// (InvalidRequest) for empty, "." or ".." segments, backslashes or control
// characters, so a path can never step outside its bucket.
QString encodeObjectPath(const QString &path);

} // namespace qv::backend
