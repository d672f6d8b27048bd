/*
 * Answers HTTP requests on the loopback address with the files of installed extensions. The
 * constructor draws the token, start() sets the root folder and binds, and bind() registers
 * hostAccepted() and handle() with the server. handle() then takes a request through the token
 * check, the choice of the extension, the search for the file inside its folder and, for most HTML
 * pages, the insertion of the head block. The address methods depend on m_port and give an empty
 * or negative answer while nothing listens, so start() has to succeed before addresses are built.
 * extIdFromUrl() maps an address back to its extension, both for the token decision and for
 * requests known only by their Referer.
 */
#include "extensions/extensionserver.h"

#include "extensions/extensionstorage.h"
#include "extensions/logging.h"
#include "filtering/extensionarchive.h"
#include "filtering/userscriptservice.h"
#include "platform/extensionids.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace corvane::extensions {

using platform::LoopbackRequest;
using platform::LoopbackResponse;

namespace {

// The answers of handle() all start here, so none of them may be kept in an HTTP cache. A cached
// page would go on showing the stored data that was written into it when it was served.
LoopbackResponse status(int code)
{
    LoopbackResponse r;
    r.status = code;
    r.setHeader("Cache-Control", "no-store");
    return r;
}

// The extension a request is for: the host's name, else a leading id segment (taken off the
// segments), else the page that links to it.
std::optional<QString> requestedExtension(const ExtensionServer &server, const LoopbackRequest &request,
                                          QList<QByteArray> &segments)
{
    // The port is cut off before the lookup: "abc.localhost:17891" becomes "abc.localhost". A host
    // that names the extension leaves the segments whole, since the path then holds no id.
    const QString host = QString::fromLatin1(request.header("Host")).section(u':', 0, 0);
    if (std::optional<QString> fromHost = platform::extensionIdOfHost(host))
        return fromHost;
    // Taking the id off leaves the path inside the extension's folder: "/<id>/js/a.js" goes on as
    // "js" and "a.js". The test only looks at the first segment, so a segment that is no id stays
    // in the list for the Referer case below.
    if (!segments.isEmpty() && platform::isExtensionId(QString::fromUtf8(QByteArray::fromPercentEncoding(segments.first())).toLower()))
        return QString::fromUtf8(QByteArray::fromPercentEncoding(segments.takeFirst())).toLower();
    return server.extIdFromUrl(QUrl(QString::fromUtf8(request.header("Referer"))));
}

// The file a request names inside the extension's folder, links resolved; a refusal's status when
// it names none there.
struct LocatedFile {
    QString realFile;
    // The name before links are resolved, so it can differ from the last part of realFile.
    // handle() decides by this one whether a page gets the head block.
    QString fileName;
    // 0 means the file was found; otherwise this is the HTTP status to answer with, and both names
    // are empty.
    int refusal = 0;
};

// Expects the segments without the extension's id and without empty pieces. The target path serves
// only to tell whether the request ended in a slash, which the split has lost.
LocatedFile locateFile(const QString &folder, const QList<QByteArray> &segments, const QByteArray &targetPath)
{
    // Each segment is decoded twice (the URI's own escapes, then once more), so "%252e%252e" is ".." too.
    QStringList parts;
    for (const QByteArray &segment : segments)
        parts.append(QString::fromUtf8(QByteArray::fromPercentEncoding(QByteArray::fromPercentEncoding(segment))));
    QString relative = parts.join(u'/');
    // With the slash back, "docs/" is looked up as a folder even when a file called "docs" exists;
    // that request then ends in 404.
    if (targetPath.endsWith('/') && !relative.isEmpty())
        relative += u'/';
    // The installer's own rule for what stays inside the folder: what it keeps is served, and a ".."
    // segment, an absolute name or a drive letter is refused.
    if (!filtering::ExtensionArchive::staysInside(relative) || relative.contains(QChar(u'\0')))
        return {{}, {}, 403};
    const QString candidate = relative.isEmpty() ? folder : folder + u'/' + relative;
    QString file;
    // A name that is not a folder is taken as it stands, even if nothing is there; the existence
    // check further down turns that into 404.
    if (!relative.isEmpty() && !relative.endsWith(u'/') && !QFileInfo(candidate).isDir()) {
        file = candidate;
    } else {
        // The base ends in one slash whether the request said "docs" or "docs/", so the names
        // below can simply be appended.
        const QString base = relative.isEmpty() ? folder + u'/' : folder + u'/' + relative + (relative.endsWith(u'/') ? QString() : QStringLiteral("/"));
        // The order is the precedence: a folder holding both options.html and popup.html but no
        // index.html answers with options.html.
        for (const QString &name : {QStringLiteral("index.html"), QStringLiteral("options.html"), QStringLiteral("popup.html"), QStringLiteral("main.html")}) {
            if (QFileInfo(base + name).isFile()) {
                file = base + name;
                break;
            }
        }
        if (file.isEmpty())
            return {{}, {}, 404};
    }
    // This check has to come before the links are resolved. The canonical path of a missing file
    // is empty, which would fail the folder test below and answer 403 instead of 404.
    const QFileInfo info(file);
    if (!info.exists() || !info.isFile())
        return {{}, {}, 404};
    // Links are resolved on both sides: a link that leads out of the extension's folder is refused.
    const QString realFile = info.canonicalFilePath();
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    // The added slash keeps a neighbour out: without it "/ext/abc/x.js" would count as inside
    // "/ext/ab". An empty folder path is refused first, because the prefix would shrink to "/" and
    // fit any absolute path.
    if (realFolder.isEmpty() || !(realFile == realFolder || realFile.startsWith(realFolder + u'/')))
        return {{}, {}, 403};
    return {realFile, info.fileName(), 0};
}

} // namespace

ExtensionServer::ExtensionServer(quint16 preferredPort, QObject *parent)
    : QObject(parent)
    , m_preferredPort(preferredPort)
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    // Four 32-bit words give 32 hex digits. The padding keeps the length fixed: 0x1f is written as
    // "0000001f".
    for (const quint32 w : words)
        m_token += QByteArray::number(w, 16).rightJustified(8, '0');
}

ExtensionServer::~ExtensionServer() = default;

bool ExtensionServer::isListening() const { return m_server && m_server->isListening() && m_port >= 1; }

// The work is done before the call returns, so the future is already finished. A failed start
// leaves no server and port 0, which lets a later call try again.
QFuture<bool> ExtensionServer::start()
{
    if (isListening())
        return QtFuture::makeReadyFuture(true);
    // Must be set before bind(), whose request handler builds file paths from it.
    m_root = platform::Paths::instance().extensionsDir();
    const bool ok = bind();
    if (!ok) {
        m_server.reset();
        m_port = 0;
    }
    return QtFuture::makeReadyFuture(ok);
}

bool ExtensionServer::bind()
{
    auto server = std::make_unique<platform::LoopbackHttpServer>(this);
    // The preferred port keeps every extension's origin (and what the engine keeps for it) the same
    // from run to run; when another program holds it, any free port does for this run.
    if (!server->listen(m_preferredPort) && !server->listen(0)) {
        qCWarning(lcExtRuntime).noquote() << "[ExtServer] failed to start:" << server->errorString();
        return false;
    }
    // Read back from the server rather than copied from the preferred port, since listen(0) lets
    // the system choose. hostAccepted() and the address methods compare with this value.
    m_port = server->port();
    server->setHostFilter([this](const QByteArray &host) { return hostAccepted(host); });
    server->setHandler([this](const LoopbackRequest &request) { return handle(request); });
    // The member is set before the log line below, because origin() is empty until isListening()
    // can see the server.
    m_server = std::move(server);
    // On a substitute port the migration is left for a later run, as the origins of this run will
    // not last. A preferred port of 0 asks for any port and so has no stable origin to move to.
    if (m_preferredPort != 0 && m_port == m_preferredPort)
        migrateToStableOriginIfNeeded();
    qCInfo(lcExtRuntime).noquote() << "[ExtServer] serving" << m_root << "at" << origin();
    return true;
}

// Runs once per preferences store. The keys it removes are those of the item "app-version" in the
// "local" area, as ExtensionStorage::prefix() lays them out; other stored items stay. The flag is
// written after the removals, so a run that stops in between does them again next time.
void ExtensionServer::migrateToStableOriginIfNeeded()
{
    platform::PrefsStore &prefs = platform::PrefsStore::instance();
    const QString flag = QString::fromLatin1(kOriginSchemaKey);
    if (prefs.getBool(flag).value_or(false))
        return;
    int count = 0;
    for (const QString &key : prefs.keys()) {
        if (key.startsWith(QLatin1StringView("corvane_ext_")) && key.endsWith(QLatin1StringView("_local_app-version"))) {
            prefs.remove(key);
            ++count;
        }
    }
    prefs.setBool(flag, true);
    qCInfo(lcExtRuntime).noquote() << "[ExtServer] stable-origin migration reset" << count << "extension bootstrap sentinel(s)";
}

QString ExtensionServer::origin() const { return isListening() ? QStringLiteral("http://127.0.0.1:%1").arg(m_port) : QString(); }

QString ExtensionServer::originFor(const QString &extensionId) const
{
    // Host names ignore case, so the id is lowered to give one extension a single spelling of its
    // origin.
    return isListening() ? QStringLiteral("http://%1.localhost:%2").arg(extensionId.toLower()).arg(m_port) : QString();
}

// Brings a path from a manifest or script into URL form: "\js\a.js" and "//js/a.js" both become
// "js/a.js", so exactly one slash follows the origin. The text is not percent-encoded here, and a
// query in it is kept.
QString ExtensionServer::urlFor(const QString &extensionId, const QString &relativePath) const
{
    if (!isListening())
        return {};
    QString path = relativePath;
    path.replace(u'\\', u'/');
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    return originFor(extensionId) + u'/' + path;
}

std::optional<QString> ExtensionServer::extIdFromUrl(const QUrl &url) const
{
    // The port has to be written in the address: QUrl::port() gives -1 when it is absent, which
    // never equals m_port.
    if (!url.isValid() || url.scheme() != QLatin1StringView("http") || !isListening() || url.port() != m_port)
        return std::nullopt;
    if (std::optional<QString> id = platform::extensionIdOfHost(url.host()))
        return id;
    if (url.host() == QLatin1StringView("127.0.0.1")) {
        // The path begins with a slash, so piece 0 is empty and piece 1 is the first name:
        // "/abc/popup.html" gives "abc".
        const QString first = url.path().section(u'/', 1, 1);
        if (platform::isExtensionId(first))
            return first;
    }
    return std::nullopt;
}

bool ExtensionServer::isServedUrl(const QUrl &url) const { return isListening() && extIdFromUrl(url).has_value(); }

bool ExtensionServer::mayCarryToken(const QUrl &url, const QUrl &initiator, Requester requester) const
{
    if (!isListening() || url.scheme() != QLatin1StringView("http") || url.port() != m_port)
        return false;
    const std::optional<QString> target = extIdFromUrl(url);
    const bool loopbackHost = url.host() == QLatin1StringView("127.0.0.1");
    if (!target && !loopbackHost)
        return false;
    // The program's own loads and the extension's own pages only. No initiator (or an opaque one)
    // is no proof of the program: a sandboxed frame of any web page has none.
    if (initiator.isEmpty() || initiator.toString() == QLatin1StringView("null"))
        return target.has_value() && requester == Requester::Program;
    const std::optional<QString> from = extIdFromUrl(initiator);
    // When both addresses name an extension the two ids must be equal: a page of "abc" gets false
    // for the origin of "def".
    return from && (!target || *from == *target);
}

bool ExtensionServer::hostAccepted(const QByteArray &host) const
{
    const QString text = QString::fromLatin1(host).toLower();
    const QString suffix = QStringLiteral(":%1").arg(m_port);
    if (!text.endsWith(suffix))
        return false;
    const QString name = text.chopped(suffix.size());
    return name == QLatin1StringView("127.0.0.1") || platform::extensionIdOfHost(name).has_value();
}

// Expects the path in lower case, as handle() passes it. Whole endings are compared, dot included,
// so "data.json" does not match ".js" and the order of the rows has no effect. HTML has no row
// because handle() sets its type itself. The script and WebAssembly types matter: engines refuse
// module scripts and streamed compilation under a wrong type.
QByteArray ExtensionServer::contentTypeFor(const QString &lowerPath)
{
    static const QList<std::pair<QStringList, QByteArray>> table = {
        {{QStringLiteral(".js"), QStringLiteral(".mjs")}, "application/javascript; charset=utf-8"},
        {{QStringLiteral(".css")}, "text/css; charset=utf-8"},
        {{QStringLiteral(".json")}, "application/json; charset=utf-8"},
        {{QStringLiteral(".webmanifest")}, "application/manifest+json; charset=utf-8"},
        {{QStringLiteral(".png")}, "image/png"},
        {{QStringLiteral(".jpg"), QStringLiteral(".jpeg")}, "image/jpeg"},
        {{QStringLiteral(".gif")}, "image/gif"},
        {{QStringLiteral(".webp")}, "image/webp"},
        {{QStringLiteral(".avif")}, "image/avif"},
        {{QStringLiteral(".ico")}, "image/x-icon"},
        {{QStringLiteral(".svg")}, "image/svg+xml; charset=utf-8"},
        {{QStringLiteral(".woff2")}, "font/woff2"},
        {{QStringLiteral(".woff")}, "font/woff"},
        {{QStringLiteral(".ttf")}, "font/ttf"},
        {{QStringLiteral(".otf")}, "font/otf"},
        {{QStringLiteral(".wasm")}, "application/wasm"},
        {{QStringLiteral(".xml")}, "application/xml; charset=utf-8"},
        {{QStringLiteral(".mp3")}, "audio/mpeg"},
        {{QStringLiteral(".ogg")}, "audio/ogg"},
        {{QStringLiteral(".mp4")}, "video/mp4"},
        {{QStringLiteral(".webm")}, "video/webm"},
        {{QStringLiteral(".pdf")}, "application/pdf"},
        {{QStringLiteral(".map"), QStringLiteral(".txt")}, "text/plain; charset=utf-8"},
    };
    for (const auto &[endings, type] : table) {
        for (const QString &ending : endings) {
            if (lowerPath.endsWith(ending))
                return type;
        }
    }
    return "application/octet-stream";
}

LoopbackResponse ExtensionServer::handle(const LoopbackRequest &request) const
{
    // Answered ahead of the token check, as it touches neither an extension nor a file.
    if (request.method == "OPTIONS") {
        LoopbackResponse r = status(204);
        r.setHeader("Access-Control-Allow-Methods", "GET, HEAD, OPTIONS");
        r.setHeader("Access-Control-Allow-Headers", "Content-Type");
        return r;
    }
    if (request.method != "GET" && request.method != "HEAD")
        return status(405);
    // Only the browser and the extensions' own pages hold this run's token.
    if (request.header(kTokenHeader) != m_token)
        return status(403);
    const bool head = request.method == "HEAD";
    // The query plays no part in finding the file: "/popup.html?tab=3" is looked up as
    // "/popup.html". The full target is used again below for the page's address.
    const QByteArray targetPath = request.target.left(request.target.indexOf('?') < 0 ? request.target.size() : request.target.indexOf('?'));
    QList<QByteArray> segments = targetPath.split('/');
    // Drops the empty piece before the leading slash and those of doubled slashes, so the first
    // segment is the one that may hold the id.
    segments.removeAll(QByteArray());
    const std::optional<QString> requested = requestedExtension(*this, request, segments);
    if (!requested)
        return status(404);
    const QString id = *requested;
    // With an empty root the folder below would become "/<id>" at the top of the file system.
    if (m_root.isEmpty())
        return status(404);
    // Base of the answers from here on, refusals included. Carrying the extension's origin on
    // failures too lets its own scripts read the status of a failed fetch instead of a bare
    // network error.
    LoopbackResponse allowed = status(200);
    allowed.setHeader("Access-Control-Allow-Origin", originFor(id).toLatin1());
    const auto fail = [&allowed](int code) {
        LoopbackResponse r = allowed;
        r.status = code;
        return r;
    };
    const QString folder = m_root + u'/' + id;
    const LocatedFile located = locateFile(folder, segments, targetPath);
    if (located.refusal != 0)
        return fail(located.refusal);
    const QString &realFile = located.realFile;
    QFile in(realFile);
    if (!in.open(QIODevice::ReadOnly)) {
        qCWarning(lcExtRuntime).noquote() << "[ExtServer] handle error:" << in.errorString();
        return fail(500);
    }
    const QString lower = realFile.toLower();
    LoopbackResponse r = allowed;
    r.headOnly = head;
    // Anything but HTML goes out byte for byte. The ending is taken from the resolved file, so a
    // link is typed by what it points to.
    if (!lower.endsWith(QLatin1StringView(".html")) && !lower.endsWith(QLatin1StringView(".htm"))) {
        r.setHeader("Content-Type", contentTypeFor(lower));
        // A HEAD answer states the length from the file's size, without reading the content.
        if (head)
            r.setHeader("Content-Length", QByteArray::number(in.size()));
        else
            r.body = in.readAll();
        return r;
    }
    // An extension's page is framed by its own pages only, never by a web page.
    r.setHeader("Content-Security-Policy", "frame-ancestors 'self'");
    r.setHeader("X-Frame-Options", "SAMEORIGIN");
    // Pages whose name starts with "__corvane_" go out without the head block. For the others the
    // page address is the extension's origin plus the full target, so it keeps the query the page
    // was opened with.
    QString html = QString::fromUtf8(in.readAll());
    if (!located.fileName.startsWith(QLatin1StringView("__corvane_")))
        html = injectHtml(html, id, folder, originFor(id) + QString::fromUtf8(request.target));
    r.setHeader("Content-Type", "text/html; charset=utf-8");
    if (!head)
        r.body = html.toUtf8();
    return r;
}

// Works on a copy of the page and reads manifest, messages and stored items anew for each request,
// so a reload picks up what has been stored since.
QString ExtensionServer::injectHtml(const QString &html, const QString &extensionId, const QString &folder,
                                    const QString &pageUrl) const
{
    static const QRegularExpression csp(
        QStringLiteral("<meta[^>]+http-equiv\\s*=\\s*[\"']?content-security-policy[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    QString page = html;
    page.remove(csp);
    // Stays empty when the manifest cannot be opened; the page is still served.
    QString manifest;
    if (QFile f(folder + QStringLiteral("/manifest.json")); f.open(QIODevice::ReadOnly))
        manifest = QString::fromUtf8(f.readAll());
    const QString messages = filtering::UserScriptService::i18nMessagesJsonForDir(folder);
    const QString markup = filtering::UserScriptService::buildServedPageHeadInjection(
        messages, manifest, pageUrl, originFor(extensionId) + u'/', ExtensionStorage::seedJson(extensionId));
    static const QRegularExpression headTag(QStringLiteral("<head[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    // The block has to come ahead of the page's own scripts, which rely on what it sets up. It
    // goes right after the opening head tag, else before the first script tag, else in front of
    // everything: "<p>x</p>" becomes the block followed by "<p>x</p>".
    if (const QRegularExpressionMatch m = headTag.match(page); m.hasMatch())
        return page.insert(m.capturedEnd(), markup);
    const qsizetype script = page.indexOf(QLatin1StringView("<script"), 0, Qt::CaseInsensitive);
    return script >= 0 ? page.insert(script, markup) : markup + page;
}

} // namespace corvane::extensions
