/*
 * Stands in for many web hosts with one local HTTP server and picks each answer by host, method,
 * path and query. start() opens the server and points the hosts at its port, while serve() and
 * enqueue() fill m_entries through entryFor(). For each request the server calls answer(), which
 * uses received() to recover the intended host and split off the query, then searches m_entries.
 * requests() reads the server's log through the same received(), so routing and a test's checks
 * see a request alike.
 */
#include "support/sitefake.h"

#include "extractors/sitehosts.h"

#include "platform/httpclient.h"

#include <QFile>
#include <QUrl>
#include <QUrlQuery>

namespace corvane::testsupport {

namespace {

QStringList tableHosts()
{
    using namespace extractors;
    QStringList hosts;
    for (const QStringList *table : {&SiteHosts::directExtractorHosts(), &SiteHosts::tubeHosts(), &SiteHosts::newsHosts(),
                                     &SiteHosts::browserDetectedHosts(), &SiteHosts::homepageHosts()}) {
        for (const QString &entry : *table) {
            // Label prefixes and the PeerTube marker are no hosts.
            if (entry.endsWith(QLatin1Char('.')) || !entry.contains(QLatin1Char('.')))
                continue;
            hosts << entry << QStringLiteral("www.") + entry;
        }
    }
    hosts << SiteHosts::requestHosts();
    return hosts;
}

// Compares decoded items, so their order and any extra ones sent do not matter: "id=1&p=2" is held
// by "p=2&id=1&t=5" but not by "id=1". For a key sent several times, one equal value is enough.
bool queryHolds(const QByteArray &sent, const QByteArray &wanted)
{
    if (wanted.isEmpty())
        return true;
    const QUrlQuery have(QString::fromLatin1(sent));
    const QUrlQuery need(QString::fromLatin1(wanted));
    for (const auto &[key, value] : need.queryItems(QUrl::FullyDecoded)) {
        if (!have.allQueryItemValues(key, QUrl::FullyDecoded).contains(value))
            return false;
    }
    return true;
}

} // namespace

SiteFake::SiteFake(QString fixtureRoot, QObject *parent)
    : QObject(parent)
    , m_fixtureRoot(std::move(fixtureRoot))
{
    // No path answers are set on m_server here: they would go before this handler and match
    // without regard to the host.
    m_server.setHandler([this](const RecordedRequest &request) { return answer(request); });
    connect(&m_server, &ScriptedHttpServer::requestReceived, this, [this](const RecordedRequest &request) {
        const Received r = received(request);
        emit requestReceived(r.host, r.path);
    });
}

SiteFake::~SiteFake() { platform::HttpClient::clearTestHostMap(); }

bool SiteFake::start()
{
    // The system picks the port in listen(), so hosts can be mapped only afterwards; if it fails,
    // none is.
    if (!m_server.listen())
        return false;
    for (const QString &host : tableHosts())
        addHost(host);
    return true;
}

void SiteFake::addHost(const QString &host) { platform::HttpClient::mapTestHost(host, m_server.port()); }

// Finds or adds the entry for a route. The query is compared as raw text, so "a=1&b=2" and
// "b=2&a=1" are two entries. The reference points into m_entries and may dangle after the next
// append, so callers use it at once.
SiteFake::Entry &SiteFake::entryFor(const Route &route)
{
    for (Entry &entry : m_entries) {
        if (entry.route.host.compare(route.host, Qt::CaseInsensitive) == 0 && entry.route.path == route.path
            && entry.route.query == route.query && entry.route.method == route.method) {
            // Setting a route again makes it the newest, which wins ties in answer().
            entry.order = ++m_order;
            return entry;
        }
    }
    m_entries.append(Entry{route, {}, std::nullopt, ++m_order});
    return m_entries.last();
}

void SiteFake::serve(const Route &route, const ScriptedResponse &response) { entryFor(route).served = response; }

void SiteFake::enqueue(const Route &route, const ScriptedResponse &response) { entryFor(route).queued.append(response); }

QByteArray SiteFake::fixture(const QString &site, const QString &name) const
{
    QFile file(m_fixtureRoot + QLatin1Char('/') + site + QLatin1Char('/') + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A missing fixture is served as an empty body, not as an error status.
void SiteFake::serveFixture(const Route &route, const QString &site, const QString &name, const QByteArray &contentType)
{
    serve(route, ScriptedResponse::ok(fixture(site, name), contentType));
}

void SiteFake::serveRedirectChain(const QStringList &urls, int status)
{
    // Three URLs make two routes; an empty list or a single URL makes none.
    for (qsizetype i = 0; i + 1 < urls.size(); ++i) {
        const QUrl from(urls.at(i));
        Route route{from.host(), from.path().toUtf8(), from.query(QUrl::FullyEncoded).toUtf8()};
        serve(route, ScriptedResponse::redirect(urls.at(i + 1).toUtf8(), status));
    }
}

ScriptedResponse SiteFake::status(int code, const QByteArray &body)
{
    ScriptedResponse response = ScriptedResponse::withStatus(code, body);
    response.headers.emplaceBack("Content-Type", "text/html; charset=utf-8");
    return response;
}

ScriptedResponse SiteFake::cloudflare(int code)
{
    ScriptedResponse response = status(code, "<!DOCTYPE html><html><head><title>Error " + QByteArray::number(code)
                                                 + "</title></head><body><h1>Error " + QByteArray::number(code)
                                                 + "</h1><p>Ray ID: 0000000000000000</p></body></html>");
    response.headers.emplaceBack("Server", "cloudflare");
    return response;
}

ScriptedResponse SiteFake::slow(const QByteArray &body, const QByteArray &contentType, qint64 chunkBytes, int delayMs)
{
    ScriptedResponse response = ScriptedResponse::ok(body, contentType);
    response.chunkBytes = chunkBytes;
    response.chunkDelayMs = delayMs;
    return response;
}

ScriptedResponse SiteFake::cut(const QByteArray &body, const QByteArray &contentType, qint64 cutAfter)
{
    ScriptedResponse response = ScriptedResponse::ok(body, contentType);
    response.resetAfterBytes = cutAfter;
    return response;
}

SiteFake::Received SiteFake::received(const RecordedRequest &request)
{
    Received r;
    // The connection goes to loopback, so the intended host is read from the header named by
    // HttpClient.
    r.host = QString::fromLatin1(request.header(platform::HttpClient::kOriginalHostHeader)).toLower();
    r.method = request.method;
    const qsizetype mark = request.path.indexOf('?');
    r.path = mark < 0 ? request.path : request.path.left(mark);
    r.query = mark < 0 ? QByteArray() : request.path.mid(mark + 1);
    r.raw = request;
    return r;
}

QList<SiteFake::Received> SiteFake::requests(const QString &host, const QByteArray &path) const
{
    QList<Received> out;
    for (const RecordedRequest &request : m_server.requests()) {
        Received r = received(request);
        if ((host.isEmpty() || r.host == host.toLower()) && (path.isEmpty() || r.path == path))
            out.append(r);
    }
    return out;
}

std::optional<ScriptedResponse> SiteFake::answer(const RecordedRequest &request)
{
    const Received r = received(request);
    Entry *best = nullptr;
    qsizetype bestItems = -1;
    for (const QByteArray &method : {r.method, QByteArray("GET")}) {
        for (Entry &entry : m_entries) {
            if (entry.route.method != method || entry.route.path != r.path
                || entry.route.host.compare(r.host, Qt::CaseInsensitive) != 0 || !queryHolds(r.query, entry.route.query))
                continue;
            // An entry whose queue has run out and that has no served answer steps aside, letting
            // a less specific route answer.
            if (entry.queued.isEmpty() && !entry.served)
                continue;
            const qsizetype items = QUrlQuery(QString::fromLatin1(entry.route.query)).queryItems().size();
            // Starting at -1 lets a route without query items (0) win first, so best is set before
            // its order is read.
            if (items > bestItems || (items == bestItems && entry.order > best->order)) {
                best = &entry;
                bestItems = items;
            }
        }
        // Only HEAD gets the second pass over GET routes, and only when no HEAD route matched.
        if (best || r.method != "HEAD")
            break;
    }
    if (!best)
        return status(404, "no route for " + r.host.toUtf8() + r.path);
    if (!best->queued.isEmpty())
        return best->queued.takeFirst();
    // The queue is empty here, so the check in the loop guarantees a served answer.
    return *best->served;
}

} // namespace corvane::testsupport
