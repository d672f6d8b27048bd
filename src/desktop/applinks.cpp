/*
 * Passes the arguments of a later start to the program already running, over a local socket. The
 * later start calls handOver, which writes one JSON line and waits for "ok"; the running one reads
 * it in handleConnection, answers, and gives the arguments to AppLinks::deliver, which separates
 * links from the rest. handOver has to be tried before listen, because listen removes the socket
 * file when its first attempt fails.
 */
#include "desktop/applinks.h"

#include "desktop/logging.h"

#include "platform/paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace corvane::desktop {

namespace {

constexpr qint64 kMaxMessageBytes = 256 * 1024;

// The socket file is ours and nobody else may use it.
bool ownerOnlySocket(const QString &path)
{
    // lstat looks at the path itself, so a symbolic link fails the socket test below even when it
    // points to a socket.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // 077 covers all the group and other bits: mode 0600 passes, 0660 does not.
    return S_ISSOCK(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

bool peerIsUs(qintptr descriptor)
{
    // The kernel records these credentials for the connection; they are not something the peer
    // writes into its message.
    struct ucred cred {};
    socklen_t len = sizeof(cred);
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

} // namespace

AppLinks &AppLinks::instance()
{
    static AppLinks links;
    return links;
}

void AppLinks::setLaunchArguments(const QStringList &arguments)
{
    m_initial.reset();
    for (const QString &a : arguments) {
        if (a.trimmed().startsWith(QLatin1StringView("corvane://"), Qt::CaseInsensitive)) {
            m_initial = a.trimmed();
            return;
        }
    }
}

void AppLinks::deliver(const QStringList &arguments)
{
    if (arguments.isEmpty()) {
        emit activationRequested();
        return;
    }
    if (!m_delivering) {
        m_waiting.append(arguments);
        return;
    }
    emitArguments(arguments);
}

void AppLinks::startDelivering()
{
    if (m_delivering)
        return;
    m_delivering = true;
    while (!m_waiting.isEmpty())
        emitArguments(m_waiting.takeFirst());
}

void AppLinks::emitArguments(const QStringList &arguments)
{
    // Links go out one by one as they are met and the rest together at the end: "a", a link, "b"
    // gives linkReceived first, then argumentsReceived with "a" and "b".
    QStringList rest;
    for (const QString &a : arguments) {
        if (a.trimmed().startsWith(QLatin1StringView("corvane://"), Qt::CaseInsensitive))
            emit linkReceived(a.trimmed());
        else
            rest.append(a);
    }
    if (!rest.isEmpty())
        emit argumentsReceived(rest);
}

AppInstanceChannel::AppInstanceChannel(QObject *parent)
    : QObject(parent)
{
    // The option takes effect when the socket is created, so it has to be set before listen.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &AppInstanceChannel::handleConnection);
}

QString AppInstanceChannel::defaultPath()
{
    return pathFor(platform::Paths::instance().appDataDir());
}

QString AppInstanceChannel::pathFor(const QString &dataDir)
{
    const QFileInfo info(dataDir);
    // The canonical path is empty while the folder does not exist; the cleaned absolute path is
    // used then, with symbolic links left unresolved.
    const QString canonical = info.canonicalFilePath();
    const QString folder = canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    // 64 bits of the hash keep the name short: a socket's whole path must fit in sun_path.
    const QString name = QStringLiteral("/corvane-")
                         + QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha256).toHex().left(16));
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The name takes 25 bytes, 9 for "/corvane-" and 16 for the hash. With the 108 bytes of
    // sun_path on Linux, a runtime folder of up to 82 bytes fits, as ">=" keeps one byte for the
    // closing zero.
    if (dir.isEmpty() || QFile::encodeName(dir + name).size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        dir = QDir::tempPath();
    return dir + name;
}

bool AppInstanceChannel::handOver(const QString &path, const QStringList &arguments, int timeoutMs)
{
    if (!QFile::exists(path))
        return false;
    if (!ownerOnlySocket(path)) {
        qCWarning(lcDesktop) << "the instance socket is not the user's own; starting on its own";
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(path);
    // The timeout bounds each wait, not the whole exchange: at 3000 ms, connecting, writing and
    // one read can take about nine seconds together.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // Compact JSON escapes line breaks inside strings, so the added newline is the only one and
    // marks the end of the message.
    const QByteArray message =
        QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) + '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running program answers once it took the arguments.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine().trimmed() == "ok";
}

bool AppInstanceChannel::listen(const QString &path)
{
    if (m_server.listen(path))
        return true;
    // A socket left by a program that ended without removing it: nobody answered the hand-over.
    QLocalServer::removeServer(path);
    if (m_server.listen(path))
        return true;
    qCWarning(lcDesktop) << "the instance socket could not be served:" << m_server.errorString();
    return false;
}

void AppInstanceChannel::handleConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        if (!peerIsUs(socket->socketDescriptor())) {
            socket->abort();
            // The disconnected handler below is not connected yet for this socket, so it has to be
            // deleted here.
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [socket] {
            // Tested before the search for a line end, so a line that never ends is cut off once
            // more than 262144 bytes are waiting.
            if (socket->bytesAvailable() > kMaxMessageBytes) {
                socket->abort();
                return;
            }
            // A message may arrive in pieces; readyRead comes again with the next one.
            if (!socket->canReadLine())
                return;
            // A line that is not a JSON array yields no arguments, and deliver takes an empty list
            // as a request to bring the window forward.
            const QJsonDocument doc = QJsonDocument::fromJson(socket->readLine());
            QStringList arguments;
            for (const QJsonValue &v : doc.array()) {
                if (v.isString())
                    arguments.append(v.toString());
            }
            // The answer goes out before deliver runs, so the later start does not wait for
            // whatever the listeners do with the arguments.
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
            AppLinks::instance().deliver(arguments);
        });
    }
}

} // namespace corvane::desktop
