/*
 * Lets a test find, read and operate the program's Qt Quick items over a local socket whose path
 * comes from an environment variable. The path and its folder are checked before the server
 * listens, and a failure at any step leaves the hook off with a warning. Each connection has its
 * own buffer, from which complete lines are taken in order and answered with one line each,
 * starting with ok or error. Clicks and typing become Qt events sent straight to the item's
 * window, after checks that the item is shown, enabled and settled.
 */
#include "host/testhook.h"

#include "host/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QKeyEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <sys/stat.h>
#include <unistd.h>

namespace corvane::host {

namespace {

// The longest path a local socket's address takes (sun_path, with its closing nought).
constexpr qsizetype kMaxSocketPathBytes = 107;

QByteArray error(const QString &why) { return "error " + why.toUtf8(); }

// The items of the tree under root, root first, depth first.
void collectNamed(QQuickItem *root, const QString &name, QList<QQuickItem *> &out)
{
    if (root->objectName() == name)
        out.append(root);
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        collectNamed(child, name, out);
}

// Whether a user sees the item: shown with all its parents, not transparent, with a size, its
// centre inside a window that shows.
bool isShown(const QQuickItem *item)
{
    const QQuickWindow *window = item->window();
    if (!window || !window->isVisible() || !item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return false;
    // isVisible already takes the parents into account, but opacity gives an item's own value
    // only, so a transparent parent has to be looked for.
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (at->opacity() <= 0)
            return false;
    }
    // A click lands on the centre, so that is the point tested. An item 100 wide at x -40 has its
    // centre at 10 and can count as shown; at x -60 the centre is at -10 and it does not.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    return QRectF(QPointF(0, 0), window->size()).contains(centre);
}

// Compares class names up the inheritance chain, so a type derived in QML still matches its C++
// base. A null object gives false, which lets stillMoving pass a parent that may be missing.
bool isA(const QObject *object, const char *className)
{
    for (const QMetaObject *meta = object ? object->metaObject() : nullptr; meta; meta = meta->superClass()) {
        if (qstrcmp(meta->className(), className) == 0)
            return true;
    }
    return false;
}

// Why a press would not reach the item yet, though it shows: a page view still sliding a page in
// takes no input, nor does a popup still opening.
std::optional<QString> stillMoving(const QQuickItem *item)
{
    // The parents are checked too, since the item usually lies deep inside the page or popup that
    // is moving.
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (isA(at, "QQuickStackView") && at->property("busy").toBool())
            return QStringLiteral("its page view is still changing pages");
        // A popup's own item belongs to the popup.
        if (const QObject *owner = at->parent(); isA(owner, "QQuickPopup") && !owner->property("opened").toBool())
            return QStringLiteral("its popup is still opening");
    }
    return std::nullopt;
}

// Events a test sends carry increasing times, as a user's do.
quint64 eventTime()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    // The clock starts with the first event; adding 1 keeps that event's time from being 0.
    return quint64(clock.elapsed()) + 1;
}

// The event goes to the window, whose local coordinates are the scene's, so one point serves as
// both. The window picks the receiving item itself, and sendEvent returns only after delivery.
void sendMouse(QQuickWindow *window, QEvent::Type type, QPointF scene, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, scene, scene, window->mapToGlobal(scene), button, buttons, Qt::NoModifier);
    event.setTimestamp(eventTime());
    QCoreApplication::sendEvent(window, &event);
}

} // namespace

TestHook::TestHook(QObject *parent)
    : QObject(parent)
{
}

TestHook::~TestHook()
{
    // The server is set only when listen has succeeded, so a hook that refused its path does not
    // delete what lies there.
    if (m_server) {
        m_server->close();
        QFile::remove(m_path);
    }
}

// Gives null when the variable is unset or empty, and also when the hook could not listen.
std::unique_ptr<TestHook> TestHook::fromEnvironment()
{
    const QString path = qEnvironmentVariable(kEnvironmentVariable);
    if (path.isEmpty())
        return nullptr;
    auto hook = std::make_unique<TestHook>();
    if (!hook->listen(path))
        return nullptr;
    return hook;
}

// Gives the first reason not to listen at the path, or nothing when it will do. It changes nothing
// on disk.
std::optional<QString> TestHook::refusal(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("no socket path is given");
    if (!QDir::isAbsolutePath(path))
        return QStringLiteral("the socket path is not absolute");
    // The limit counts encoded bytes, not characters: a name with accented letters takes more
    // bytes than it has letters.
    const QByteArray local = QFile::encodeName(path);
    if (local.size() > kMaxSocketPathBytes)
        return QStringLiteral("the socket path is longer than %1 bytes").arg(kMaxSocketPathBytes);
    struct stat info {};
    // lstat does not follow links, so even a link that leads nowhere counts as something there.
    if (::lstat(local.constData(), &info) == 0)
        return QStringLiteral("something is already at the socket path");
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // A link to a folder is refused as well, since lstat reports the link itself.
    if (::lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return QStringLiteral("the socket's folder does not exist");
    if (info.st_uid != ::geteuid())
        return QStringLiteral("the socket's folder belongs to another user");
    // Write permission on a folder lets others remove or replace its entries, whatever the
    // socket's own mode. A folder with mode 0755 passes; 0775 fails on the group bit.
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("others may write to the socket's folder");
    return std::nullopt;
}

bool TestHook::listen(const QString &path)
{
    if (const std::optional<QString> why = refusal(path)) {
        qCWarning(lcHost).noquote() << "The test hook is off:" << *why;
        return false;
    }
    auto *server = new QLocalServer(this);
    // Has an effect only when set before listen.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        qCWarning(lcHost).noquote() << "The test hook is off:" << server->errorString();
        delete server;
        return false;
    }
    // Read and write for the user alone, whatever the umask left.
    if (::chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR) != 0) {
        qCWarning(lcHost) << "The test hook is off: its socket cannot be made the user's alone";
        // The members are not set yet, so the destructor would not clean up; the server and its
        // file are removed here.
        server->close();
        delete server;
        QFile::remove(path);
        return false;
    }
    m_server = server;
    m_path = path;
    connect(m_server, &QLocalServer::newConnection, this, &TestHook::handleConnection);
    qCInfo(lcHost) << "The test hook listens";
    return true;
}

void TestHook::handleConnection()
{
    // Takes all the connections that wait, since several may have come in by now.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { handleReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // The buffer is keyed by the socket's address and must go before a new socket can get
            // the same one. The socket is deleted later because it is still emitting this signal.
            m_lines.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestHook::handleReadyRead(QLocalSocket *socket)
{
    QByteArray &pending = m_lines[socket];
    pending += socket->readAll();
    // A read may hold several lines or part of one: "visible a\nclick b\ncli" gives two answers
    // and leaves "cli" for the next read.
    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
        const QByteArray line = pending.left(end);
        pending.remove(0, end + 1);
        socket->write(answer(line) + '\n');
    }
    // Only the unfinished rest is measured here. The disconnection may drop this buffer's entry,
    // so pending must not be used after it.
    if (pending.size() > kMaxLineBytes) {
        socket->write(error(QStringLiteral("the line is longer than %1 bytes").arg(kMaxLineBytes)) + '\n');
        socket->disconnectFromServer();
    }
}

QQuickItem *TestHook::findItem(const QString &name)
{
    QList<QQuickItem *> found;
    const QWindowList windows = QGuiApplication::allWindows();
    for (QWindow *window : windows) {
        if (auto *quick = qobject_cast<QQuickWindow *>(window))
            collectNamed(quick->contentItem(), name, found);
    }
    // Several items may share a name (a page left under the one above it): the one shown counts.
    for (QQuickItem *item : std::as_const(found)) {
        if (isShown(item))
            return item;
    }
    // A match that is not shown is still returned, so that the caller can tell a hidden item from
    // a missing one.
    return found.isEmpty() ? nullptr : found.constFirst();
}

QObject *TestHook::findObject(const QString &name)
{
    // A popup belongs to the item that made it, not to the tree its content shows in.
    QList<QQuickItem *> pending;
    const QWindowList windows = QGuiApplication::allWindows();
    for (QWindow *window : windows) {
        if (auto *quick = qobject_cast<QQuickWindow *>(window))
            pending.append(quick->contentItem());
    }
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        // Direct children are enough, as the walk visits the child items itself, level by level.
        if (QObject *object = item->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
            return object;
        pending.append(item->childItems());
    }
    return nullptr;
}

QByteArray TestHook::answer(const QByteArray &line)
{
    // "type field hello world" splits into type, field and "hello world", so a name cannot hold a
    // space. Trimming also drops spaces at the end of the text to type.
    const QString text = QString::fromUtf8(line).trimmed();
    const QString verb = text.section(u' ', 0, 0);
    const QString name = text.section(u' ', 1, 1);
    const QString rest = text.section(u' ', 2);
    if (verb != u"visible" && verb != u"click" && verb != u"type" && verb != u"property")
        return error(QStringLiteral("unknown command \"%1\"").arg(verb));
    if (name.isEmpty())
        return error(QStringLiteral("%1 needs an item's name").arg(verb));
    QQuickItem *item = findItem(name);
    if (verb == u"property") {
        // Also of what is not an item, such as a popup (whether it has opened).
        QObject *object = item ? item : findObject(name);
        if (!object)
            return error(QStringLiteral("no item is named \"%1\"").arg(name));
        if (rest.isEmpty())
            return error(QStringLiteral("property needs a property's name"));
        const QByteArray property = rest.toUtf8();
        // Reading an unknown property gives an invalid value, which would look like a null one, so
        // the name is checked first, among declared and dynamic properties.
        if (object->metaObject()->indexOfProperty(property.constData()) < 0 && !object->dynamicPropertyNames().contains(property))
            return error(QStringLiteral("\"%1\" has no property \"%2\"").arg(name, rest));
        // The value is wrapped in an array to make a valid document, then the brackets are cut
        // off: [true] becomes true. Compact JSON escapes newlines, which keeps the answer on one
        // line.
        const QByteArray json = QJsonDocument(QJsonArray{QJsonValue::fromVariant(object->property(property.constData()))})
                                    .toJson(QJsonDocument::Compact);
        return "ok " + json.mid(1, json.size() - 2);
    }
    if (!item)
        return error(QStringLiteral("no item is named \"%1\"").arg(name));
    // An item that exists but is not shown is a plain false here; for click and type it is an
    // error.
    if (verb == u"visible")
        return isShown(item) ? "ok true" : "ok false";
    if (!isShown(item))
        return error(QStringLiteral("\"%1\" is not shown").arg(name));
    if (!item->isEnabled())
        return error(QStringLiteral("\"%1\" is not enabled").arg(name));
    if (const std::optional<QString> why = stillMoving(item))
        return error(QStringLiteral("\"%1\" takes no input yet: %2").arg(name, *why));
    QQuickWindow *window = item->window();
    if (verb == u"click") {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        // The move comes first, as with a real pointer, so hover handling sees it before the
        // press. The last argument is the buttons held after each event: left at the press, none
        // at the release.
        sendMouse(window, QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton);
        sendMouse(window, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
        sendMouse(window, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
        return "ok";
    }
    // type
    window->requestActivate();
    item->forceActiveFocus(Qt::OtherFocusReason);
    // The window hands keys to whichever item has active focus, so without this check the text
    // could go to another item.
    if (!item->hasActiveFocus())
        return error(QStringLiteral("\"%1\" does not take the keyboard").arg(name));
    for (const QChar c : rest) {
        // The key code is 0 and only the text is set: an input field inserts it, but a handler
        // that looks for a certain key does not match. Empty text sends no keys and just moves the
        // focus.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        press.setTimestamp(eventTime());
        QCoreApplication::sendEvent(window, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        release.setTimestamp(eventTime());
        QCoreApplication::sendEvent(window, &release);
    }
    return "ok";
}

} // namespace corvane::host
