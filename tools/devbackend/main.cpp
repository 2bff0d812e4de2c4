// devbackend: the local stand-in for the hosted backend.
//
//   devbackend --port 54321 [--state state.json] [--token-lifetime 3600] [--anon-key KEY] [--max-rows 1000]
//
// Listens on 127.0.0.1 only. Point the program at it with
//   QUORVANE_BACKEND_URL=http://127.0.0.1:54321 QUORVANE_BACKEND_KEY=<the printed key>

#include "devbackend/dev_backend.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <csignal>

namespace {
// Runs in signal context and only posts quit as a queued call, so the quit, and the state save
// hooked to aboutToQuit, happen later on the event loop.
void quitOnSignal(int)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("devbackend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in for Quorvane's hosted backend (loopback only)."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (default 54321)."),
                                        QStringLiteral("N"), QStringLiteral("54321"));
    const QCommandLineOption stateOption(QStringLiteral("state"),
                                         QStringLiteral("JSON file that keeps accounts, rows and files across restarts."),
                                         QStringLiteral("file.json"));
    const QCommandLineOption lifetimeOption(QStringLiteral("token-lifetime"),
                                            QStringLiteral("Access token lifetime in seconds (default 3600)."),
                                            QStringLiteral("S"), QStringLiteral("3600"));
    const QCommandLineOption keyOption(QStringLiteral("anon-key"),
                                       QStringLiteral("Anonymous key to accept (default: kept in the state file, or new)."),
                                       QStringLiteral("KEY"));
    const QCommandLineOption maxRowsOption(QStringLiteral("max-rows"),
                                           QStringLiteral("Most rows one select answers, 0 for no cap (default 1000)."),
                                           QStringLiteral("N"), QStringLiteral("1000"));
    parser.addOptions({portOption, stateOption, lifetimeOption, keyOption, maxRowsOption});
    parser.process(app);

    QTextStream err(stderr);
    bool ok = false;
    // toUInt rejects text that is not a number, but it accepts "0" and "70000", so both are
    // refused here; the 1–65535 range also keeps the quint16 cast below from truncating.
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        err << "devbackend: --port needs a number between 1 and 65535\n";
        return 2;
    }
    // "0" and "-5" parse but are refused, because a token must live at least one second; exit code
    // 2 marks bad arguments.
    const int lifetime = parser.value(lifetimeOption).toInt(&ok);
    if (!ok || lifetime < 1) {
        err << "devbackend: --token-lifetime needs a positive number of seconds\n";
        return 2;
    }

    // Unlike setMaxRows, which clamps negatives to 0, a negative count is refused outright; 0
    // passes and means no cap.
    const int maxRows = parser.value(maxRowsOption).toInt(&ok);
    if (!ok || maxRows < 0) {
        err << "devbackend: --max-rows needs a number of rows (0 for no cap)\n";
        return 2;
    }

    qv::devbackend::DevBackend::Options options;
    options.port = quint16(port);
    options.statePath = parser.value(stateOption);
    options.tokenLifetimeSecs = lifetime;
    // Empty when the option is absent; the option text says the key then comes from the state file
    // or is newly made.
    options.anonKey = parser.value(keyOption);
    options.maxRows = maxRows;
    qv::devbackend::DevBackend backend(options);
    // Exit code 1, not 2, separates a failure to listen, such as a taken port, from bad arguments.
    if (!backend.start()) {
        err << "devbackend: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }

    // The handlers are set only once listening has worked; a signal before app.exec still just
    // queues quit, which runs once the loop starts.
    std::signal(SIGINT, quitOnSignal);
    std::signal(SIGTERM, quitOnSignal);
    // The lambda holds the backend by reference, which is sound because the backend lives until
    // main returns, after exec ends.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &backend, [&backend] { backend.saveState(); });

    // The anonymous key is public by design (every client carries it); it is
    // printed so the program can be pointed here.
    QTextStream out(stdout);
    out << "devbackend listening on " << backend.baseUrl().toString() << "\n"
        << "QUORVANE_BACKEND_URL=" << backend.baseUrl().toString() << "\n"
        << "QUORVANE_BACKEND_KEY=" << backend.anonKey() << "\n";
    if (!options.statePath.isEmpty())
        out << "state kept in " << options.statePath << "\n";
    // Flushed so the key lines reach a pipe or script before exec blocks.
    out.flush();
    return app.exec();
}
