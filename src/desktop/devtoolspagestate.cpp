#include "desktop/devtoolspagestate.h"

#include "desktop/jsontext.h"
#include "desktop/tasks.h"
#include "i18n/catalogregistry.h"
#include "i18n/browserwindowstrings.h"
#include "platform/checkednumbers.h"
#include "platform/clipboard.h"
#include "platform/desktoplayers.h"
#include "platform/offthreadread.h"

#include "uikit/qmltables.h"

#include <QCoroFuture>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace corvane::desktop {

using namespace Qt::StringLiterals;

namespace {

// The records live in the page's own world, where the hook put them; the source is the same DOM
// from either world, so it is read from the isolated one.
const QString kReadLogs = u"JSON.stringify(window.__cvDevLogs || [])"_s;
const QString kClearLogs = u"window.__cvDevLogs = []; true"_s;
const QString kReadNet = u"JSON.stringify(window.__cvDevNet || [])"_s;
const QString kClearNet = u"window.__cvDevNet = []; true"_s;
const QString kReadSource = u"document.documentElement.outerHTML"_s;

using Self = QPointer<DevToolsPageState>;
using View = QPointer<webview::IWebViewController>;

// A reply's text as replyText gives it, with the error when there is none.
struct Reply {
    std::optional<QString> text;
    QString error;
};

// A page's reply is as large as the page makes it (its source, its console's texts): it is
// decoded on a worker, and nothing comes back (nullopt) once the tools closed. A source is cut.
QCoro::Task<std::optional<Reply>> decodeOffThread(platform::CancelToken stop, const webview::ScriptResult &result, bool source = false)
{
    return platform::readOffThread(std::move(stop), [result, source] {
        Reply reply{std::nullopt, result.error};
        if (!result.ok)
            return reply;
        reply.text = DevToolsPageState::replyText(result.json, &reply.error);
        if (reply.text && source)
            reply.text = DevToolsPageState::cutSource(*reply.text);
        return reply;
    });
}

QString textOr(const QJsonObject &object, const QString &key, const QString &fallback)
{
    const QJsonValue value = object.value(key);
    return value.isUndefined() || value.isNull() ? fallback : jsonValueText(value);
}

// A status or a duration the page's hook wrote: absent or not a number reads as 0 (the hook leaves
// them out before the answer arrives); a number below 0 or past an int is no status or duration.
std::optional<int> countOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    return platform::checked::toInt(value.toDouble(), platform::checked::Fraction::TowardZero, 0);
}

// The records as a list of objects; an error for anything else.
std::optional<QJsonArray> recordList(const QString &text, QString *error)
{
    QString reason;
    const std::optional<QJsonValue> value = parseJsonValue(text, &reason);
    if (!value || !value->isArray()) {
        if (error)
            *error = value ? u"the records are not a list"_s : reason;
        return std::nullopt;
    }
    const QJsonArray list = value->toArray();
    for (const QJsonValue &element : list) {
        if (!element.isObject()) {
            if (error)
                *error = u"a record is not an object"_s;
            return std::nullopt;
        }
    }
    return list;
}

struct Colours {
    const char *light;
    const char *dark;
    const char *extra;
};

Colours coloursOf(DevToolsPageState::Style style)
{
    switch (style) {
    case DevToolsPageState::Style::TagName: return {"#0B66C2", "#7CB7FF", "font-weight:700;"};
    case DevToolsPageState::Style::Attribute: return {"#8B6500", "#E8B870", "font-weight:500;"};
    case DevToolsPageState::Style::String: return {"#3A8A1F", "#B7E490", ""};
    case DevToolsPageState::Style::Comment: return {"#7A7A7A", "#666666", "font-style:italic;"};
    case DevToolsPageState::Style::Plain: break;
    }
    return {"#333333", "rgba(255,255,255,0.7)", ""};
}

bool isLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isIdentifierPart(QChar c) { return isLetter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u':' || c == u'-'; }

// The next place of a needle at or after a position, remembering the last answer: the scan only
// moves forward, so each needle is searched for once over the whole text.
class NextFinder {
public:
    NextFinder(const QString &text, QString needle)
        : m_text(text)
        , m_needle(std::move(needle))
    {
    }
    qsizetype from(qsizetype position)
    {
        if (m_searchedFrom < 0 || position < m_searchedFrom || (m_found >= 0 && m_found < position)) {
            m_searchedFrom = position;
            m_found = m_text.indexOf(m_needle, position);
        }
        return m_found;
    }

private:
    const QString &m_text;
    QString m_needle;
    qsizetype m_searchedFrom = -1;
    qsizetype m_found = -1;
};

void append(QList<DevToolsPageState::Run> &runs, QStringView text, DevToolsPageState::Style style)
{
    if (text.isEmpty())
        return;
    if (!runs.isEmpty() && runs.last().style == style)
        runs.last().text += text;
    else
        runs.append({text.toString(), style});
}

// One tag: its first identifier is the name, later ones attributes, quoted runs strings.
void splitTag(QList<DevToolsPageState::Run> &runs, QStringView tag)
{
    bool named = false;
    qsizetype i = 0;
    while (i < tag.size()) {
        const QChar c = tag.at(i);
        if (isLetter(c)) {
            qsizetype end = i + 1;
            while (end < tag.size() && isIdentifierPart(tag.at(end)))
                ++end;
            append(runs, tag.mid(i, end - i), named ? DevToolsPageState::Style::Attribute : DevToolsPageState::Style::TagName);
            named = true;
            i = end;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            const qsizetype close = tag.indexOf(c, i + 1);
            if (close >= 0) {
                append(runs, tag.mid(i, close + 1 - i), DevToolsPageState::Style::String);
                i = close + 1;
                continue;
            }
        }
        append(runs, tag.mid(i, 1), DevToolsPageState::Style::Plain);
        ++i;
    }
}

} // namespace

DevToolsPageState::DevToolsPageState(QObject *parent)
    : QObject(parent)
{
}

DevToolsPageState::DevToolsPageState(platform::Clipboard &clipboard, QObject *parent)
    : QObject(parent)
    , m_clipboard(&clipboard)
{
}

platform::Clipboard &DevToolsPageState::clipboard() const
{
    return m_clipboard ? *m_clipboard : uikit::tableOf<platform::DesktopLayers>(*this).clipboard;
}

DevToolsPageState::~DevToolsPageState()
{
    m_stop.cancel();
}

QString DevToolsPageState::hookScript()
{
    QFile file(u":/corvane/desktop/devtoolshook.js"_s);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString DevToolsPageState::evaluationScript(const QString &input)
{
    return u"(function(){try{var __cvValue=(function(){"_s + input
           + u"\n})();return JSON.stringify({ok:true,value:String(__cvValue)});}"
             "catch(e){return JSON.stringify({ok:false,error:String((e&&e.message)||e)});}})()"_s;
}

std::optional<QString> DevToolsPageState::replyText(const QString &json, QString *error)
{
    std::optional<QJsonValue> value = parseJsonValue(json, error);
    if (!value)
        return std::nullopt;
    if (!value->isString())
        return jsonValueText(*value);
    QString text = value->toString();
    // A reply encoded once more as a JSON string is decoded once more.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"')) {
        if (const std::optional<QJsonValue> inner = parseJsonValue(text); inner && inner->isString())
            text = inner->toString();
    }
    return text;
}

QString DevToolsPageState::cutSource(const QString &text)
{
    if (text.size() <= kMaxSourceChars)
        return text;
    return text.left(kMaxSourceChars) + u"\n\n/* [Corvane DevTools] truncated %1 more chars */"_s.arg(text.size() - kMaxSourceChars);
}

std::optional<QList<DevToolsPageState::LogEntry>> DevToolsPageState::decodeLogs(const QString &text, QString *error)
{
    const std::optional<QJsonArray> list = recordList(text, error);
    if (!list)
        return std::nullopt;
    QList<LogEntry> out;
    for (qsizetype i = std::max<qsizetype>(0, list->size() - kMaxLogs); i < list->size(); ++i) {
        const QJsonObject record = list->at(i).toObject();
        out.append({textOr(record, u"level"_s, u"log"_s), textOr(record, u"msg"_s, QString())});
    }
    return out;
}

std::optional<QList<DevToolsPageState::NetEntry>> DevToolsPageState::decodeNet(const QString &text, QString *error)
{
    const std::optional<QJsonArray> list = recordList(text, error);
    if (!list)
        return std::nullopt;
    QList<NetEntry> out;
    for (qsizetype i = std::max<qsizetype>(0, list->size() - kMaxRequests); i < list->size(); ++i) {
        const QJsonObject record = list->at(i).toObject();
        const std::optional<int> status = countOf(record.value(u"status"_s));
        const std::optional<int> ms = countOf(record.value(u"ms"_s));
        if (!status || !ms)
            continue;
        NetEntry entry{textOr(record, u"kind"_s, u"?"_s), textOr(record, u"url"_s, QString()), textOr(record, u"method"_s, u"GET"_s),
                       *status, *ms, std::nullopt};
        const QJsonValue err = record.value(u"err"_s);
        if (!err.isUndefined() && !err.isNull())
            entry.error = jsonValueText(err);
        out.append(entry);
    }
    return out;
}

std::optional<QString> DevToolsPageState::evalLine(const QString &text)
{
    const std::optional<QJsonValue> value = parseJsonValue(text);
    if (!value || !value->isObject())
        return std::nullopt;
    const QJsonObject object = value->toObject();
    if (object.value(u"ok"_s) == QJsonValue(true))
        return u"\u203A "_s + jsonValueText(object.value(u"value"_s));
    return u"\u2717 "_s + jsonValueText(object.value(u"error"_s));
}

QList<DevToolsPageState::Run> DevToolsPageState::highlight(const QString &source)
{
    QList<Run> runs;
    NextFinder commentEnd(source, u"-->"_s);
    NextFinder tagEnd(source, u">"_s);
    NextFinder doubleQuote(source, u"\""_s);
    NextFinder singleQuote(source, u"'"_s);
    const QStringView text(source);
    qsizetype plainFrom = 0;
    qsizetype i = 0;
    auto emitMatch = [&](qsizetype end, Style style) {
        append(runs, text.mid(plainFrom, i - plainFrom), Style::Plain);
        if (style == Style::TagName)
            splitTag(runs, text.mid(i, end - i));
        else
            append(runs, text.mid(i, end - i), style);
        i = end;
        plainFrom = end;
    };
    while (i < source.size()) {
        const QChar c = source.at(i);
        if (c == u'<') {
            if (text.mid(i, 4) == u"<!--") {
                if (const qsizetype close = commentEnd.from(i + 4); close >= 0) {
                    emitMatch(close + 3, Style::Comment);
                    continue;
                }
            }
            qsizetype letter = i + 1;
            if (letter < source.size() && source.at(letter) == u'/')
                ++letter;
            if (letter < source.size() && isLetter(source.at(letter))) {
                if (const qsizetype close = tagEnd.from(letter + 1); close >= 0) {
                    emitMatch(close + 1, Style::TagName);
                    continue;
                }
            }
        } else if (c == u'"' || c == u'\'') {
            if (const qsizetype close = (c == u'"' ? doubleQuote : singleQuote).from(i + 1); close >= 0) {
                emitMatch(close + 1, Style::String);
                continue;
            }
        }
        ++i;
    }
    append(runs, text.mid(plainFrom), Style::Plain);
    return runs;
}

QString DevToolsPageState::styledHtml(const QList<Run> &runs, bool dark)
{
    QString html = u"<pre style=\"font-family:monospace;margin:0\">"_s;
    for (const Run &run : runs) {
        const Colours colours = coloursOf(run.style);
        html += u"<span style=\"color:"_s + QLatin1StringView(dark ? colours.dark : colours.light) + u';'
                + QLatin1StringView(colours.extra) + u"\">"_s + run.text.toHtmlEscaped() + u"</span>"_s;
    }
    return html + u"</pre>"_s;
}

QString DevToolsPageState::netLine(const NetEntry &entry)
{
    QString line = entry.method + u" \u00B7 "_s + entry.kind + u" \u00B7 "_s
                   + (entry.status == 0 ? u"\u2014"_s : QString::number(entry.status)) + u" \u00B7 "_s + QString::number(entry.durationMs)
                   + u" ms"_s;
    if (entry.error)
        line += u" \u00B7 "_s + *entry.error;
    return line;
}

QColor DevToolsPageState::netDot(const NetEntry &entry)
{
    if (entry.error || entry.status >= 400)
        return QColor::fromRgba(0xFFE5484D);
    if (entry.status >= 300)
        return QColor::fromRgba(0xFFFF9F0A);
    return QColor::fromRgba(0xFF34C759);
}

void DevToolsPageState::setController(webview::IWebViewController *controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    emit controllerChanged();
    if (m_started || !controller)
        return;
    m_started = true;
    // The hook first, then the source, neither waited for. The hook wraps the page's own console,
    // fetch and XMLHttpRequest, so it runs in the page's world; a failure to install is not shown.
    controller->runScript(hookScript(), webview::ScriptWorld::Main);
    refreshHtml();
}

void DevToolsPageState::setUrl(const QUrl &url)
{
    if (m_url == url)
        return;
    m_url = url;
    emit urlChanged();
}

QString DevToolsPageState::elementsStatus() const
{
    return i18n::catalogText(u"browser_extra"_s, u"dev_source_line"_s, {{u"url"_s, m_url.toString()}});
}

QString DevToolsPageState::consoleStatus() const
{
    return i18n::catalogText(u"browser_extra"_s, u"dev_console_count"_s, {{u"n"_s, QString::number(m_logs.size())}});
}

QString DevToolsPageState::networkStatus() const
{
    return i18n::catalogText(u"browser_extra"_s, u"dev_network_count"_s, {{u"n"_s, QString::number(m_net.size())}});
}

QVariantList DevToolsPageState::logs() const
{
    QVariantList out;
    for (const LogEntry &entry : m_logs) {
        QString icon = u"terminal"_s;
        QString colour;
        if (entry.level == u"error"_s) {
            icon = u"error"_s;
            colour = u"#E5484D"_s;
        } else if (entry.level == u"warn"_s) {
            icon = u"warning"_s;
            colour = u"#FFB020"_s;
        } else if (entry.level == u"info"_s) {
            icon = u"info"_s;
            colour = u"#1B73E8"_s;
        } else if (entry.level == u"debug"_s) {
            icon = u"bug_report"_s;
            colour = u"#AF52DE"_s;
        }
        out.append(QVariantMap{{u"level"_s, entry.level}, {u"message"_s, entry.message}, {u"icon"_s, icon}, {u"color"_s, colour}});
    }
    return out;
}

QVariantList DevToolsPageState::requests() const
{
    QVariantList out;
    for (const NetEntry &entry : m_net)
        out.append(QVariantMap{{u"url"_s, entry.url}, {u"line"_s, netLine(entry)}, {u"dot"_s, netDot(entry)}});
    return out;
}

QString DevToolsPageState::highlightedSource(bool dark) const { return styledHtml(highlight(m_source), dark); }

void DevToolsPageState::setLoading(bool on)
{
    if (m_loading == on)
        return;
    m_loading = on;
    emit loadingChanged();
}

void DevToolsPageState::setSource(const QString &text)
{
    if (m_source == text)
        return;
    m_source = text;
    emit sourceChanged();
}

void DevToolsPageState::setEvalResult(const QString &text)
{
    m_evalResult = text;
    emit evalResultChanged();
}

void DevToolsPageState::refreshHtml()
{
    if (m_loading)
        return;
    setLoading(true);
    detach([](Self self, View view) -> QCoro::Task<> {
        webview::ScriptResult result{false, {}, u"the page is gone"_s};
        if (view) {
            QFuture<webview::ScriptResult> running = view->runScript(kReadSource, webview::ScriptWorld::Application);
            result = co_await running;
        }
        if (!self)
            co_return;
        auto decoding = decodeOffThread(self->m_stop, result, true);
        const std::optional<Reply> reply = co_await std::move(decoding);
        if (!self || !reply)
            co_return;
        self->setSource(reply->text ? *reply->text : u"/* DevTools error: "_s + reply->error + u" */"_s);
        self->setLoading(false);
    }(this, m_controller),
           "reading the page source");
}

void DevToolsPageState::readLogs()
{
    detach([](Self self, View view) -> QCoro::Task<> {
        webview::ScriptResult result{false, {}, u"the page is gone"_s};
        if (view) {
            QFuture<webview::ScriptResult> running = view->runScript(kReadLogs, webview::ScriptWorld::Main);
            result = co_await running;
        }
        if (!self)
            co_return;
        auto decoding = decodeOffThread(self->m_stop, result);
        const std::optional<Reply> reply = co_await std::move(decoding);
        if (!self || !reply)
            co_return;
        QString error = reply->error;
        const std::optional<QList<LogEntry>> entries = reply->text ? decodeLogs(*reply->text, &error) : std::nullopt;
        self->m_logs = entries ? *entries : QList<LogEntry>{{u"error"_s, u"DevTools fetch: "_s + error}};
        emit self->logsChanged();
    }(this, m_controller),
           "reading the console records");
}

void DevToolsPageState::readNet()
{
    detach([](Self self, View view) -> QCoro::Task<> {
        if (!view)
            co_return;
        QFuture<webview::ScriptResult> running = view->runScript(kReadNet, webview::ScriptWorld::Main);
        const webview::ScriptResult result = co_await running;
        if (!self || !result.ok)
            co_return;
        auto decoding = decodeOffThread(self->m_stop, result);
        const std::optional<Reply> reply = co_await std::move(decoding);
        if (!self || !reply)
            co_return;
        const std::optional<QList<NetEntry>> entries = reply->text ? decodeNet(*reply->text) : std::nullopt;
        if (!entries)
            co_return;
        self->m_net = *entries;
        emit self->requestsChanged();
    }(this, m_controller),
           "reading the request records");
}

void DevToolsPageState::refreshLogs() { readLogs(); }
void DevToolsPageState::refreshNet() { readNet(); }

void DevToolsPageState::clearLogs()
{
    detach([](Self self, View view) -> QCoro::Task<> {
        if (!view)
            co_return;
        QFuture<webview::ScriptResult> running = view->runScript(kClearLogs, webview::ScriptWorld::Main);
        const webview::ScriptResult result = co_await running;
        if (self && result.ok)
            self->readLogs();
    }(this, m_controller),
           "clearing the console records");
}

void DevToolsPageState::clearNet()
{
    detach([](Self self, View view) -> QCoro::Task<> {
        if (!view)
            co_return;
        QFuture<webview::ScriptResult> running = view->runScript(kClearNet, webview::ScriptWorld::Main);
        const webview::ScriptResult result = co_await running;
        if (self && result.ok)
            self->readNet();
    }(this, m_controller),
           "clearing the request records");
}

void DevToolsPageState::runEval(const QString &input)
{
    const QString code = input.trimmed();
    if (code.isEmpty())
        return;
    detach([](Self self, View view, QString script) -> QCoro::Task<> {
        webview::ScriptResult result{false, {}, u"the page is gone"_s};
        if (view) {
            // The user's own code about the page: it runs where the page's own objects are.
            QFuture<webview::ScriptResult> running = view->runScript(script, webview::ScriptWorld::Main);
            result = co_await running;
        }
        if (!self)
            co_return;
        auto decoding = decodeOffThread(self->m_stop, result);
        const std::optional<Reply> reply = co_await std::move(decoding);
        if (!self || !reply)
            co_return;
        QString error = reply->error;
        std::optional<QString> line;
        if (reply->text) {
            line = evalLine(*reply->text);
            if (!line)
                error = u"the reply is not an object"_s;
        }
        self->setEvalResult(line ? *line : u"\u2717 eval error: "_s + error);
    }(this, m_controller, evaluationScript(code)),
           "evaluating in the page");
}

bool DevToolsPageState::copyHtml()
{
    if (m_source.isEmpty())
        return false;
    clipboard().setText(m_source);
    return true;
}

void DevToolsPageState::copyRequestUrl(int row)
{
    if (row < 0 || row >= m_net.size())
        return;
    clipboard().setText(m_net.at(row).url);
}

} // namespace corvane::desktop
