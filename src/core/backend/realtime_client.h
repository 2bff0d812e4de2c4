#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWebSocket>

#include <memory>
#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <functional>
#include <vector>

namespace qv::backend {

class SupabaseClient;
class RealtimeClient;

enum class ChangeEvent { Insert, Update, Delete };

// One row change: the event type and the new and old rows keyed by column.
struct PostgresChange {
    ChangeEvent event = ChangeEvent::Insert;
    QString schema;
    QString table;
    QString commitTimestamp;
    nlohmann::ordered_json newRow = nlohmann::ordered_json::object();
    nlohmann::ordered_json oldRow = nlohmann::ordered_json::object();
};

// What a row-change listener listens to. `filter` uses the PostgREST form,
// e.g. "business_id=eq.<id>"; `event` is "*", "INSERT", "UPDATE" or "DELETE".
struct PostgresChangesFilter {
    QString table;
    QString filter;
    QString event = QStringLiteral("*");
    QString schema = QStringLiteral("public");
};

// A named channel ("public:orders") on the shared realtime socket. Once
// subscribed it stays wanted: it is joined again with the current token after
// every reconnect, and retried with back-off when a join fails. A join the
// server answers but whose row changes it cannot set up fails too; after
// such a failure a join counts only once the server confirms the changes.
class RealtimeChannel : public QObject {
    Q_OBJECT
public:
    enum class State { Closed, Joining, Joined, Errored, Leaving };
    Q_ENUM(State)

    const QString &name() const { return _name; }
    QString topic() const { return QStringLiteral("realtime:") + _name; }
    State state() const { return _state; }

    // Adds a listener; listeners are sent with the next join, so add them
    // before subscribe().
    RealtimeChannel &onPostgresChanges(const PostgresChangesFilter &filter,
                                       std::function<void(const PostgresChange &)> callback);
    void subscribe();
    void unsubscribe();

Q_SIGNALS:
    void stateChanged(qv::backend::RealtimeChannel::State state);
    // Joined, and delivering changes as far as is known.
    void subscribed();
    void channelError(const QString &reason);

private:
    friend class RealtimeClient;
    struct Binding {
        PostgresChangesFilter filter;
        std::function<void(const PostgresChange &)> callback;
        qint64 serverId = -1;
    };

    RealtimeChannel(RealtimeClient *client, QString name);
    void setState(State state);
    nlohmann::ordered_json joinPayload(const QString &token) const;
    void scheduleRejoin();
    // The join counts: its back-off starts afresh and subscribed() is sent.
    void joined();
    void deliver(const nlohmann::ordered_json &payload);

    RealtimeClient *_client;
    QString _name;
    State _state = State::Closed;
    bool _wanted = false;
    QString _joinRef;
    std::vector<Binding> _bindings;
    QTimer _joinTimer;
    QTimer _rejoinTimer;
    int _rejoinAttempts = 0;
    // The server could not set up the row changes at the last join: the
    // back-off keeps growing, and a join counts (Joined, subscribed()) only
    // once the server confirms them.
    bool _changesFailing = false;
    // The running join was answered "ok"; it waits for that confirmation.
    bool _joinAnswered = false;
};

// The one realtime websocket (Phoenix channels, protocol 1.0.0): connects on
// demand, beats every few seconds, reconnects with back-off when the socket
// drops or a heartbeat goes unanswered.
class RealtimeClient : public QObject {
    Q_OBJECT
public:
    explicit RealtimeClient(SupabaseClient *client);
    ~RealtimeClient() override;

    // A new channel; an existing channel of the same name is left and removed,
    // so each name has one live channel.
    RealtimeChannel *channel(const QString &name);
    RealtimeChannel *findChannel(const QString &name) const;
    void removeChannel(RealtimeChannel *channel);
    void removeAllChannels();
    QList<RealtimeChannel *> channels() const;

    void connectSocket();
    bool isConnected() const;

    // Sends the current token to every joined channel and rejoins failed ones
    // (after a sign-in or a token refresh).
    void pushAccessToken();

Q_SIGNALS:
    void connected();
    void disconnected();

private:
    friend class RealtimeChannel;

    QString nextRef();
    void send(const nlohmann::ordered_json &message);
    void join(RealtimeChannel *channel);
    QCoro::Task<> joinAsync(QPointer<RealtimeChannel> channel);
    void leave(RealtimeChannel *channel);
    void onConnected();
    void onDisconnected();
    void onMessage(const QString &text);
    void handleMessage(const QString &text);
    void onHeartbeat();
    void scheduleReconnect();
    int backoffMs(int attempt) const;
    QCoro::Task<QString> currentToken();
    QWebSocket &socket();

    SupabaseClient *_client;
    std::unique_ptr<QWebSocket> _socket;
    QList<QPointer<RealtimeChannel>> _channels;
    QTimer _heartbeatTimer;
    QTimer _reconnectTimer;
    QString _pendingHeartbeat;
    quint64 _ref = 0;
    int _reconnectAttempts = 0;
    bool _wantConnected = false;
    bool _opening = false;
};

} // namespace qv::backend
