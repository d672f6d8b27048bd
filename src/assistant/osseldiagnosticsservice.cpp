/*
 * Runs one probe per remote service and turns each answer into a status, a line of detail and
 * sometimes an excerpt of the body. runAll adds a service's row as running, starts its ping, and
 * probeInto writes the outcome back by row index; during a run rows are only added, so those
 * indexes stay valid. The web pings share fetchProbe for limits and timing, while tool servers go
 * through m_mcp. Each change of m_results or m_running is followed by the changed signal, which
 * makes the screen read resultRows and running again.
 */
#include "assistant/osseldiagnosticsservice.h"

#include "assistant/assistantviews.h"
#include "assistant/osselanswers.h"
#include "assistant/osselbrainservice.h"
#include "assistant/osselmcpservice.h"
#include "platform/canceltoken.h"
#include "platform/cappedfetch.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/offthreadread.h"
#include "platform/servicehosts.h"
#include "settings/browserprefs.h"
#include "uikit/qmltables.h"
#include "platform/messagebarhost.h"
#include "i18n/accountstrings.h"
#include "i18n/settingsstrings.h"

#include <QElapsedTimer>

#include <vector>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace corvane::assistant {

namespace {

// Used both in the query and in the row's progress text, so the two agree.
const QString kQueryWord = u"browser"_s;
const QString kExamplePage = u"https://example.com/"_s;

struct Probe {
    bool answered = false;
    bool timedOut = false;
    QString error;
    int status = 0;
    QString reason;
    QByteArray body;
    qint64 ms = 0;
};

platform::HttpHeaders diagnosticHeaders(bool json)
{
    platform::HttpHeaders headers{{"User-Agent", "Corvane/1.0 (https://corvane.app; diagnostics)"}};
    if (json)
        headers.append(std::make_pair(QByteArray("Accept"), QByteArray("application/json")));
    return headers;
}

// Cut after decoding, so the limit counts UTF-16 units and cannot split a UTF-8 sequence.
QString excerpt(const QByteArray &body) { return QString::fromUtf8(body).left(600); }

// Gives for example "404 Not Found".
QString statusLine(const Probe &p) { return QString::number(p.status) + u' ' + p.reason; }

// Sets the English service's address and returns its name. The configuration card and the ping
// both go through here, so the default is in place before either asks url() for it, whichever
// comes first.
QString ensureEnglishEncyclopedia()
{
    const QString service = OsselBrainService::encyclopediaService(u"en"_s);
    platform::ServiceHosts::instance().setDefault(service, QUrl(u"https://en.wikipedia.org"_s));
    return service;
}

OsselDiagnosticsService::Outcome transportFailure(const Probe &p)
{
    // The text spells out kProbeLimitMs (12000 ms) by hand, so a change of that limit has to be
    // made here too.
    return {p.timedOut ? u"Timed out after 12 s"_s : p.error, false, std::nullopt};
}

QString statusName(OsselCheckStatus s)
{
    return s == OsselCheckStatus::running ? u"running"_s : s == OsselCheckStatus::ok ? u"ok"_s
                                                                                     : u"failed"_s;
}

} // namespace

// One GET with a whole-request limit, timed; an answer is held only up to the assistant's own cap on
// a service's answer (one past it fails the probe before more of it comes).
static QCoro::Task<Probe> fetchProbe(platform::HttpClient &http, QObject *context, QUrl url, platform::HttpHeaders headers)
{
    Probe out;
    platform::HttpRequest request;
    request.url = url;
    request.headers = headers;
    // These two limit only the connecting and the silences; a server that keeps sending small
    // pieces would pass both. The timer below limits the request as a whole.
    request.connectTimeoutMs = OsselDiagnosticsService::kProbeLimitMs;
    request.idleTimeoutMs = OsselDiagnosticsService::kProbeLimitMs;
    platform::CancelToken token;
    request.cancel = token;
    // Tells a cancel by the timer from other failures. It is shared rather than a plain local, so
    // the callback never points into this coroutine's frame.
    auto timedOut = std::make_shared<bool>(false);
    platform::TimerHandle timer = platform::Clock::instance().singleShot(OsselDiagnosticsService::kProbeLimitMs, context,
                                                                         [token, timedOut]() mutable {
                                                                             *timedOut = true;
                                                                             token.cancel(u"Timed out"_s);
                                                                         });
    const qint64 started = platform::Clock::instance().nowMs();
    auto fetching = platform::fetchCapped(http, std::move(request), answers::kMaxAnswerBytes);
    const platform::CappedFetch fetched = co_await std::move(fetching);
    const platform::HttpResult &result = fetched.result;
    // Stops the timer once the fetch is over, so it cannot fire later for a finished request.
    timer.cancel();
    out.ms = platform::Clock::instance().nowMs() - started;
    // Checked before the result itself, so an oversized answer is reported with its own message.
    // The shift turns bytes into whole MiB: 2097152 >> 20 is 2.
    if (fetched.tooLarge) {
        out.error = i18n::McpStrings::get(u"mcp_error_too_large"_s, {{u"mib"_s, QString::number(answers::kMaxAnswerBytes >> 20)}});
        co_return out;
    }
    if (!result.ok()) {
        // The overall timer surfaces as a cancelled request, so the flag is needed beside the
        // client's own two timeout codes; all three give the same timeout text.
        out.timedOut = *timedOut || result.error().code == platform::HttpError::Code::ConnectTimeout
                       || result.error().code == platform::HttpError::Code::IdleTimeout;
        out.error = result.error().message;
        co_return out;
    }
    out.answered = true;
    out.status = result->status;
    out.reason = QString::fromUtf8(result->reason);
    out.body = result->body;
    co_return out;
}

OsselDiagnosticsService::OsselDiagnosticsService(platform::HttpClient &http, OsselMcpService &mcp, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_mcp(mcp)
{
}

OsselDiagnosticsService *OsselDiagnosticsService::create(QQmlEngine *engine, QJSEngine *)
{
    OsselDiagnosticsService *service = &uikit::engineTable<AssistantViews>(*engine, "OsselDiagnosticsService").diagnostics;
    // The object belongs to the engine's table; without this the QML engine would take ownership
    // of what create returns and delete it.
    QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
    return service;
}

QVariantList OsselDiagnosticsService::resultRows() const
{
    QVariantList rows;
    // A missing raw becomes an empty string, so the screen needs only one test for "nothing to
    // show".
    for (const OsselCheckResult &r : m_results)
        rows.append(QVariantMap{{u"name"_s, r.name}, {u"status"_s, statusName(r.status)}, {u"detail"_s, r.detail}, {u"raw"_s, r.raw.value_or(QString())}});
    return rows;
}

QVariantList OsselDiagnosticsService::configuration() const
{
    auto &hosts = platform::ServiceHosts::instance();
    // The card can be read before any probe has run, so the hosts are registered here before url()
    // is asked for them.
    OsselBrainService::registerHosts();
    const auto pair = [](const QString &a, const QString &b) { return QVariant(QStringList{a, b}); };
    return {pair(u"Brain"_s, u"Free-tier cocktail (no API keys)"_s),
            pair(u"Definitions"_s, hosts.url(OsselBrainService::kInstantAnswerService, u"/"_s).toString()),
            pair(u"Encyclopedia"_s, hosts.url(ensureEnglishEncyclopedia(), u"/api/rest_v1/"_s).toString()),
            pair(u"Page reader"_s, hosts.url(OsselBrainService::kReaderService, u"/"_s).toString()),
            pair(u"Summarisation"_s, u"Extractive (on-device)"_s)};
}

void OsselDiagnosticsService::setResult(int index, const Outcome &outcome)
{
    // An index without a row is dropped silently, which is why runAll adds the row before it
    // starts the probe.
    if (index < 0 || index >= m_results.size())
        return;
    OsselCheckResult &r = m_results[index];
    r.status = outcome.ok ? OsselCheckStatus::ok : OsselCheckStatus::failed;
    r.detail = outcome.detail;
    // An outcome without raw text leaves the row's earlier raw text as it is.
    if (outcome.raw)
        r.raw = outcome.raw;
    emit changed();
}

// QCoro starts a task at once and lets it run on when the returned handle is dropped, so QML need
// not hold anything.
void OsselDiagnosticsService::start() { runAll(); }

void OsselDiagnosticsService::copyRaw(const QString &raw)
{
    // Without a clipboard the message is left out too, so it never claims a copy that was not
    // made.
    if (!m_clipboard)
        return;
    m_clipboard->setText(raw);
    platform::MessageBarHost::instance().show(i18n::SettingsStrings::get(u"ossel_diag_copied"_s), 2000);
}

QCoro::Task<> OsselDiagnosticsService::probeInto(int index, QCoro::Task<Outcome> probe)
{
    // Remembers the run this probe belongs to. If m_generation has moved on by the time the answer
    // comes, the index may mean another row, and the outcome is discarded.
    const int generation = m_generation;
    const Outcome outcome = co_await std::move(probe);
    if (generation == m_generation)
        setResult(index, outcome);
}

QCoro::Task<> OsselDiagnosticsService::runAll()
{
    if (m_running)
        co_return;
    // Set before the first suspension, so a second call during a run returns at once and cannot
    // clear rows that probes still write to.
    m_running = true;
    ++m_generation;
    m_results.clear();
    emit changed();
    // The order of these three rows is fixed by the indexes 0, 1 and 2 given to probeInto below.
    m_results.append({u"DuckDuckGo Instant Answer"_s, OsselCheckStatus::running,
                      u"Fetching definition for \""_s + kQueryWord + u"\"…"_s, std::nullopt});
    m_results.append({u"Wikipedia REST"_s, OsselCheckStatus::running, u"Fetching summary for \"Web browser\"…"_s, std::nullopt});
    m_results.append({u"Jina Reader"_s, OsselCheckStatus::running, u"Fetching "_s + QUrl(kExamplePage).host() + u"…"_s, std::nullopt});
    emit changed();
    // Holds the tasks so they can be awaited later. Each one is already running when it is pushed,
    // since QCoro tasks start eagerly.
    std::vector<QCoro::Task<>> probes;
    probes.push_back(probeInto(0, pingDuckDuckGo()));
    probes.push_back(probeInto(1, pingWikipedia()));
    probes.push_back(probeInto(2, pingJina()));
    auto &prefs = settings::BrowserPrefs::instance();
    prefs.initialize();
    const QList<settings::McpServer> servers = prefs.enabledMcpServers();
    for (const settings::McpServer &server : servers) {
        m_results.append({u"MCP · "_s + server.name, OsselCheckStatus::running, u"Connecting to "_s + server.url + u"…"_s,
                          std::nullopt});
        // The index is taken after the append, so it names the new row: with the three fixed rows
        // present, the first tool server gets 3.
        probes.push_back(probeInto(int(m_results.size()) - 1, pingMcp(server)));
    }
    // The appends above send no signal themselves; this one makes the new rows appear.
    if (!servers.isEmpty())
        emit changed();
    // Waiting in turn does not run the probes in turn. With probes of 1, 12 and 3 seconds the loop
    // ends after about 12, not 16, and only then is the run over.
    for (auto &probe : probes)
        co_await std::move(probe);
    m_running = false;
    emit changed();
}

QCoro::Task<OsselDiagnosticsService::Outcome> OsselDiagnosticsService::pingDuckDuckGo()
{
    QUrl url = platform::ServiceHosts::instance().url(OsselBrainService::kInstantAnswerService, u"/"_s);
    url.setQuery(u"q="_s + QString::fromLatin1(QUrl::toPercentEncoding(kQueryWord)) + u"&format=json&no_html=1"_s);
    const Probe p = co_await fetchProbe(m_http, this, url, diagnosticHeaders(false));
    if (!p.answered)
        co_return transportFailure(p);
    // A reply with another status still carries its body's start as raw text, so the screen can
    // show what the server said.
    if (p.status != 200)
        co_return Outcome{statusLine(p), false, excerpt(p.body)};
    auto reading = platform::readJsonOffThread(p.body, answers::kMaxAnswerBytes);
    const platform::JsonRead read = co_await std::move(reading);
    const QJsonDocument &doc = read.document;
    const QString head = u"200 OK · "_s + QString::number(p.ms) + u" ms · "_s;
    // The check is about reachability: any 200 counts as ok here, even when the body is not JSON
    // or the abstract is empty.
    if (!doc.isObject())
        co_return Outcome{head + u"received non-JSON body"_s, true, std::nullopt};
    const qsizetype n = doc.object().value(u"AbstractText").toString().trimmed().size();
    if (n > 0)
        co_return Outcome{head + u"returned "_s + QString::number(n) + u"-char abstract"_s, true, std::nullopt};
    co_return Outcome{head + u"no AbstractText (DDG often returns empty for narrow queries — that's fine)"_s, true, std::nullopt};
}

QCoro::Task<OsselDiagnosticsService::Outcome> OsselDiagnosticsService::pingWikipedia()
{
    const QUrl url = platform::ServiceHosts::instance().url(ensureEnglishEncyclopedia(), u"/api/rest_v1/page/summary/Web_browser"_s);
    const Probe p = co_await fetchProbe(m_http, this, url, diagnosticHeaders(true));
    if (!p.answered)
        co_return transportFailure(p);
    if (p.status != 200)
        co_return Outcome{statusLine(p), false, excerpt(p.body)};
    auto reading = platform::readJsonOffThread(p.body, answers::kMaxAnswerBytes);
    const platform::JsonRead read = co_await std::move(reading);
    const QJsonDocument &doc = read.document;
    // Stricter than the instant-answer check: a body that is not a JSON object, or one without an
    // extract, fails despite the 200.
    if (!doc.isObject())
        co_return Outcome{u"Could not parse JSON"_s, false, excerpt(p.body)};
    const qsizetype n = doc.object().value(u"extract").toString().trimmed().size();
    if (n == 0)
        co_return Outcome{u"200 OK but no extract — endpoint may have changed."_s, false, excerpt(p.body)};
    co_return Outcome{u"200 OK · "_s + QString::number(p.ms) + u" ms · "_s + QString::number(n) + u"-char extract"_s, true, std::nullopt};
}

QCoro::Task<OsselDiagnosticsService::Outcome> OsselDiagnosticsService::pingJina()
{
    QString root = platform::ServiceHosts::instance().url(OsselBrainService::kReaderService, u"/"_s).toString();
    if (!root.endsWith(u'/'))
        root += u'/';
    const Probe p = co_await fetchProbe(m_http, this, QUrl(root + kExamplePage, QUrl::TolerantMode), diagnosticHeaders(false));
    if (!p.answered)
        co_return transportFailure(p);
    // A 200 with an empty body does not pass; it falls through and fails with its status line and
    // an empty excerpt.
    if (p.status == 200 && !p.body.isEmpty())
        co_return Outcome{u"200 OK · "_s + QString::number(p.ms) + u" ms · "_s + QString::number(p.body.size()) + u" chars"_s, true,
                          std::nullopt};
    co_return Outcome{statusLine(p), false, excerpt(p.body)};
}

// The server is taken by value, so the coroutine keeps its own copy across suspensions. The time
// shown covers the handshake and the tool listing together, and fetchProbe's limit does not apply.
QCoro::Task<OsselDiagnosticsService::Outcome> OsselDiagnosticsService::pingMcp(settings::McpServer server)
{
    QElapsedTimer timer;
    timer.start();
    try {
        // initialize reports a failure as a text, which becomes the row's detail; the tools are
        // listed only after it succeeds.
        if (const auto failed = co_await m_mcp.initialize(server))
            co_return Outcome{*failed, false, std::nullopt};
        const QList<McpTool> tools = co_await m_mcp.listTools(server);
        QString detail = u"Reachable · "_s + QString::number(timer.elapsed()) + u" ms · "_s + QString::number(tools.size()) + u" tool(s)"_s;
        QStringList names;
        // Names at most six tools, while the count covers them all: nine tools give "9 tool(s)"
        // and six names.
        for (const McpTool &t : tools.mid(0, 6))
            names.append(t.name);
        if (!names.isEmpty())
            detail += u" · "_s + names.join(u", "_s);
        co_return Outcome{detail, true, std::nullopt};
    } catch (const std::exception &e) {
        // Turns an exception into a failed row; otherwise it would pass through probeInto into
        // runAll, which would then never reset m_running.
        co_return Outcome{QString::fromUtf8(e.what()), false, std::nullopt};
    }
}

} // namespace corvane::assistant
