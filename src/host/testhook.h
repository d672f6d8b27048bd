#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QQuickItem;

namespace corvane::host {

// The built program's own hook for the tests that run it: line commands over a local socket that
// find an item of any window by its objectName, say whether it shows, click it at its centre, type
// text into it and read its properties, so a test presses what a user would without guessing at
// pixels. It exists only when the environment names the socket (kEnvironmentVariable); the socket
// is the user's alone (0600, in a folder only the user owns and writes), and nothing listens
// otherwise. This is the one place C++ walks the windows' item trees, on a test's behalf.
//
// One command a line, one answer a line: "ok" with what was asked, or "error" and why.
//   visible NAME           ok true|false
//   click NAME             ok (a press and release of the left button at the item's centre; an
//                          error while the item's page view or popup is still moving it in)
//   type NAME TEXT         ok (the item takes the keyboard; TEXT is sent as typed keys)
//   property NAME PROP     ok VALUE (VALUE as JSON; NAME may be a popup, which is not an item)
class TestHook : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kEnvironmentVariable = "CORVANE_TEST_HOOK";
    // Lines longer than this end the connection.
    static constexpr qsizetype kMaxLineBytes = 64 * 1024;

    explicit TestHook(QObject *parent = nullptr);
    ~TestHook() override;

    // The hook the environment asks for, listening; null when it asks for none or the socket is
    // refused (a log line says why).
    static std::unique_ptr<TestHook> fromEnvironment();

    // Why a socket path is refused, or nothing when it may be used: an absolute path that does
    // not exist yet, in a folder the user owns that no one else may write to.
    static std::optional<QString> refusal(const QString &path);

    // Listens on path (see refusal()); false with a log line when it cannot.
    bool listen(const QString &path);
    QString path() const { return m_path; }

    // The answer to one command line, without its newline.
    QByteArray answer(const QByteArray &line);

private:
    void handleConnection();
    void handleReadyRead(QLocalSocket *socket);
    static QQuickItem *findItem(const QString &name);
    static QObject *findObject(const QString &name);

    QLocalServer *m_server = nullptr;
    QString m_path;
    QHash<QLocalSocket *, QByteArray> m_lines;
};

} // namespace corvane::host
