/*
 * Translates a web page in place. A script collects the page's texts, a worker thread groups equal
 * ones, four coroutines send each distinct text to the translation service, and a second script
 * writes the results back. A text too long for one request is split and its answers are joined. A
 * text that fails is counted while the others go on, but a page that is gone or refuses a script
 * ends the run with an error. Once the requests begin, a cancel token tied to the view's
 * destruction stops them.
 */
#include "desktop/pagetranslationservice.h"

#include "desktop/jsontext.h"
#include "desktop/logging.h"
#include "platform/cappedfetch.h"
#include "platform/httpclient.h"
#include "platform/jsliteral.h"
#include "platform/offthreadread.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "webview/iwebviewcontroller.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrlQuery>

#include <QCoroFuture>

#include <memory>

namespace corvane::desktop {

using namespace Qt::StringLiterals;

namespace {

// Counted in UTF-8 bytes, not characters: 450 bytes hold 450 ASCII letters, 150 Chinese characters
// of three bytes, or 112 emoji of four.
constexpr int kMaxPieceBytes = 450;
// The most of one answer read: the translation of a 450-byte piece is a few KiB.
constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;
// Distinct texts in progress at once. The pieces of one text go one after another, so a single
// translate call has at most this many requests out.
constexpr int kWorkers = 4;
constexpr int kBatchSize = 60;

platform::Error formatError(const QString &message) { return platform::Error{platform::Error::Code::Corrupt, message}; }

QString readResource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Lets the splitter count bytes without encoding each character: a takes 1, é 2, 中 3 and an emoji
// 4.
int utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2
                                               : c < 0x10000 ? 3
                                                             : 4; }

} // namespace

PageTranslationService::PageTranslationService(platform::HttpClient &http)
    : m_http(http)
{
    // Has to be set before translateText builds its first address, which looks the host up by this
    // name.
    platform::ServiceHosts::instance().setDefault(QString(serviceName), QUrl(u"https://api.mymemory.translated.net"_s));
}

QString PageTranslationService::collectionScript() { return readResource(u":/corvane/desktop/translatecollect.js"_s); }

QString PageTranslationService::writeBackScript(const QVariantMap &batch, const QString &target)
{
    const QString batchJson = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(batch)).toJson(QJsonDocument::Compact));
    // Both values go in with one arg call, which fills the two places in a single pass. With
    // chained calls, a %2 inside a translated text would be taken for a place to fill.
    return readResource(u":/corvane/desktop/translateapply.js"_s).arg(batchJson, platform::jsStringLiteral(target));
}

platform::Result<QVariantMap> PageTranslationService::decodeWebViewJson(const QJsonValue &value)
{
    QJsonValue v = value;
    if (!v.isString() && !v.isObject())
        v = jsonValueText(v);
    // A script's value can arrive as JSON inside a JSON string, so up to two layers are opened. A
    // string that does not parse ends the loop and then fails the object check.
    for (int pass = 0; pass < 2 && v.isString(); ++pass) {
        const std::optional<QJsonValue> decoded = parseJsonValue(v.toString());
        if (!decoded)
            break;
        v = *decoded;
    }
    if (!v.isObject())
        return formatError(u"Invalid page translation response."_s);
    return v.toObject().toVariantMap();
}

// An empty code becomes autodetect, the sign for sourceLanguageOf to guess from the texts. Chinese
// keeps one of two regional forms, so zh_Hant gives zh-TW and plain zh gives zh-CN; other codes
// lose their region, so en_US gives en.
QString PageTranslationService::normalizeSourceLanguage(const QString &code)
{
    const QString c = code.trimmed().replace(u'_', u'-').toLower();
    if (c.isEmpty())
        return u"autodetect"_s;
    if (c.startsWith(u"zh"_s))
        return c.contains(u"tw"_s) || c.contains(u"hant"_s) ? u"zh-TW"_s : u"zh-CN"_s;
    return c.section(u'-', 0, 0);
}

// Spelled like the source codes, because translateText compares the two as plain strings to see
// whether there is anything to translate. pt_BR gives pt, while zh_cn gives zh-CN.
QString PageTranslationService::normalizeTargetLanguage(const QString &code)
{
    const QString c = code.trimmed().replace(u'_', u'-');
    const QString lower = c.toLower();
    if (lower == "zh-cn"_L1)
        return u"zh-CN"_s;
    if (lower == "zh-tw"_L1)
        return u"zh-TW"_s;
    return lower.section(u'-', 0, 0);
}

QString PageTranslationService::guessSourceLanguage(const QStringList &texts)
{
    // Bounds the work on a long page: the sample is scanned once per range in the worst case.
    const QString sample = texts.join(u' ').left(4000);
    static const struct {
        char16_t from, to;
        const char *code;
    } ranges[] = {{0x0600, 0x06FF, "ar"}, {0x0900, 0x097F, "hi"}, {0x0980, 0x09FF, "bn"}, {0x0590, 0x05FF, "he"}, {0x0E00, 0x0E7F, "th"}, {0x3040, 0x30FF, "ja"}, {0xAC00, 0xD7AF, "ko"}, {0x4E00, 0x9FFF, "zh-CN"}, {0x0400, 0x04FF, "ru"}};
    // The order of the table decides, not the order of the text, and one matching character is
    // enough. Kana stands before the Chinese range because Japanese mixes both: 東京の gives ja
    // although it starts with Chinese characters, while 東京 alone gives zh-CN. Text in none of the
    // ranges counts as English.
    for (const auto &range : ranges) {
        for (const QChar c : sample) {
            if (c.unicode() >= range.from && c.unicode() <= range.to)
                return QString::fromLatin1(range.code);
        }
    }
    return u"en"_s;
}

QStringList PageTranslationService::splitUtf8ForRequest(const QString &input)
{
    QString text = input.trimmed();
    if (text.isEmpty())
        return {};
    if (text.toUtf8().size() <= kMaxPieceBytes)
        return {text};
    QStringList pieces;
    static const QRegularExpression leadingSpace(u"^\\s+"_s);
    while (!text.isEmpty()) {
        if (text.toUtf8().size() <= kMaxPieceBytes) {
            pieces.append(text.trimmed());
            break;
        }
        int bytes = 0;
        qsizetype end = 0;
        qsizetype afterSpace = 0;
        for (qsizetype i = 0; i < text.size();) {
            // A surrogate pair is measured and stepped over as one character, so a cut cannot fall
            // between its halves.
            const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
            const char32_t c = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
            const int length = utf8Length(c);
            if (bytes + length > kMaxPieceBytes)
                break;
            bytes += length;
            i += pair ? 2 : 1;
            // end is the furthest cut that still fits; afterSpace is the position just past the
            // last space before it, or 0 without one.
            end = i;
            if (QChar::isSpace(c))
                afterSpace = i;
        }
        // Prefers a cut between words unless that wastes more than half of what fits. With end at
        // 450, a last space ending at 400 cuts at 400; one ending at 100 is below 225, so the cut
        // falls at 450, inside a word. Text without spaces is cut at end too.
        const qsizetype cut = afterSpace > 0 && afterSpace >= end / 2 ? afterSpace : end;
        // With nothing cut off the text would not get shorter and the loop would not end.
        if (cut == 0)
            break;
        pieces.append(text.left(cut).trimmed());
        // The space at the cut is dropped here; translateText puts one back when it joins the
        // answers.
        text = text.mid(cut).remove(leadingSpace);
    }
    pieces.removeAll(QString());
    return pieces;
}

std::optional<QString> PageTranslationService::decodeMyMemoryResponse(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    // Compared as text, so the status may come as a number or a string. An answer without a status
    // goes on, and its translated text decides.
    if (o.contains(u"responseStatus"_s) && jsonValueText(o.value(u"responseStatus"_s)) != "200"_L1)
        return std::nullopt;
    const QJsonValue text = o.value(u"responseData"_s).toObject().value(u"translatedText"_s);
    if (!o.value(u"responseData"_s).isObject() || !text.isString() || text.toString().trimmed().isEmpty())
        return std::nullopt;
    QString out = text.toString().trimmed();
    out.replace(u"&#39;"_s, u"'"_s);
    out.replace(u"&quot;"_s, u"\""_s);
    out.replace(u"&amp;"_s, u"&"_s);
    out.replace(u"&lt;"_s, u"<"_s);
    out.replace(u"&gt;"_s, u">"_s);
    return out;
}

std::optional<QString> PageTranslationService::readAnswer(const QByteArray &type, const QByteArray &body)
{
    const QByteArray lower = type.toLower();
    // Without one of these two names in the header the body is read as Latin-1. The text is then
    // encoded again because the JSON parser takes UTF-8.
    const QString text = lower.contains("charset=utf-8") || lower.contains("charset=us-ascii") ? QString::fromUtf8(body)
                                                                                               : QString::fromLatin1(body);
    return decodeMyMemoryResponse(text.toUtf8());
}

QCoro::Task<std::optional<QString>> PageTranslationService::translateText(QString text, QString source, QString target,
                                                                          platform::CancelToken stop)
{
    // Costs no request, yet counts as translated: the text is written back as it was.
    if (source == target)
        co_return text;
    const QStringList pieces = splitUtf8ForRequest(text);
    auto &prefs = platform::PrefsStore::instance();
    const QString contact = prefs.getString(QString(contactKey)).value_or(u"support@corvane.app"_s);
    const QString site = prefs.getString(QString(siteKey)).value_or(u"https://corvane.app"_s);
    QStringList translated;
    // All or nothing: one piece that fails gives nullopt for the whole text, so the page does not
    // get part of a sentence. The token is looked at before each request, which lets a long text
    // stop between pieces.
    for (const QString &piece : pieces) {
        if (stop.isCancelled())
            co_return std::nullopt;
        QUrlQuery query;
        query.addQueryItem(u"q"_s, piece);
        query.addQueryItem(u"langpair"_s, source + u'|' + target);
        query.addQueryItem(u"mt"_s, u"1"_s);
        query.addQueryItem(u"de"_s, contact);
        // Form encoding: every reserved character of the text is escaped.
        QUrlQuery encoded;
        // QUrlQuery leaves a plus sign as it is, and a form decoder reads that as a space. Encoded
        // here, a+b goes out as a%2Bb.
        for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
            encoded.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
        platform::HttpRequest request;
        request.url = platform::ServiceHosts::instance().url(QString(serviceName), u"get"_s, encoded);
        request.headers = {{"User-Agent", "Corvane/1.0 (page translation; " + site.toUtf8() + ")"},
                           {"Accept", "application/json"}};
        request.connectTimeoutMs = 10000;
        request.idleTimeoutMs = 10000;
        request.cancel = stop;
        auto fetching = platform::fetchCapped(http(), request, kMaxAnswerBytes);
        const platform::CappedFetch capped = co_await std::move(fetching);
        if (capped.tooLarge) {
            qCWarning(lcDesktop) << "the translation service's answer passed" << (kMaxAnswerBytes >> 20) << "MiB; dropped";
            co_return std::nullopt;
        }
        const platform::HttpResult &reply = capped.result;
        if (!reply.ok() || reply.value().status != 200)
            co_return std::nullopt;
        // Up to the answer cap of outside JSON: read on a worker, dropped when the owner stops meanwhile.
        auto reading = platform::readOffThread(stop, [type = reply.value().header("Content-Type"), body = reply.value().body] {
            return readAnswer(type, body);
        });
        const std::optional<std::optional<QString>> done = co_await std::move(reading);
        // Empty outside means the reading was cancelled, empty inside that the answer held no
        // translation; either ends this text.
        if (!done || !*done)
            co_return std::nullopt;
        translated.append(**done);
    }
    co_return translated.join(u' ').trimmed();
}

namespace {

// Each distinct text with the ids of the nodes that carry it, in the order the texts first appear.
using TextGroups = QList<std::pair<QString, QStringList>>;

// Equal texts are sent once. Items 1 Home, 2 News and 3 Home give two groups: Home with ids 1 and
// 3, News with id 2. Items without an id or a text are left out. groupOf holds positions rather
// than pointers, since append may move the groups.
TextGroups groupByText(const QJsonArray &items)
{
    TextGroups groups;
    QHash<QString, int> groupOf;
    for (const QJsonValue &item : items) {
        if (!item.isObject())
            continue;
        const QString id = jsonValueText(item.toObject().value(u"id"_s));
        const QString text = jsonValueText(item.toObject().value(u"text"_s)).trimmed();
        if (id.isEmpty() || text.isEmpty())
            continue;
        const auto found = groupOf.constFind(text);
        if (found == groupOf.constEnd()) {
            groupOf.insert(text, int(groups.size()));
            groups.append({text, {id}});
        } else {
            groups[*found].second.append(id);
        }
    }
    return groups;
}

// The language the page reports comes first; the guess serves when it reports none.
QString sourceLanguageOf(const QJsonObject &object, const TextGroups &groups)
{
    const QString source = PageTranslationService::normalizeSourceLanguage(jsonValueText(object.value(u"lang"_s)));
    if (source != "autodetect"_L1)
        return source;
    QStringList texts;
    for (const auto &group : groups)
        texts.append(group.first);
    return PageTranslationService::guessSourceLanguage(texts);
}

// What the workers share. No lock guards it: they are coroutines that give way at co_await, and
// the code counts on them all resuming on one thread. The keys of results are positions in the
// group list.
struct GroupTranslations {
    int next = 0;
    int failed = 0;
    QHash<int, QString> results;
};

// Four workers share one counter; each takes the next group until none is left.
QCoro::Task<GroupTranslations> translateGroups(PageTranslationService *self, TextGroups groups, QString source, QString target,
                                               platform::CancelToken gone)
{
    auto run = std::make_shared<GroupTranslations>();
    // Everything comes in as a parameter and nothing is captured: a coroutine's frame keeps its
    // parameters, while captures would live in the lambda object.
    auto worker = [](PageTranslationService *self, std::shared_ptr<GroupTranslations> run, const TextGroups *groups,
                     QString source, QString target, platform::CancelToken gone) -> QCoro::Task<> {
        while (true) {
            // Taken and advanced with no co_await between, so no two workers get the same group.
            // With five groups the workers start on 0 to 3, the first to finish takes 4, and the
            // next finds 5 and ends.
            const int index = run->next++;
            if (index >= groups->size())
                co_return;
            if (gone.isCancelled())
                co_return;
            const std::optional<QString> result = co_await self->translateText(groups->at(index).first, source, target, gone);
            // A failure is counted and the worker moves on. A blank answer is neither counted nor
            // stored, so its nodes keep their text.
            if (!result)
                ++run->failed;
            else if (!result->trimmed().isEmpty())
                run->results.insert(index, *result);
        }
    };
    std::vector<QCoro::Task<>> workers;
    // A QCoro task starts running when it is created, so all the workers are under way before the
    // first is awaited.
    for (int i = 0; i < kWorkers; ++i)
        workers.push_back(worker(self, run, &groups, source, target, gone));
    // Every worker has to finish before this returns, because they hold a pointer to groups, which
    // lives in this frame.
    for (QCoro::Task<> &w : workers)
        co_await w;
    co_return *run;
}

// The translations in the order their texts first appeared.
QList<std::pair<QString, QString>> inFirstOrder(const TextGroups &groups, const QHash<int, QString> &results)
{
    QList<std::pair<QString, QString>> translations;
    // Answers arrive in any order and a hash keeps none, so the walk goes by group position. Each
    // id of a group gets the same translation; groups without a result are passed over.
    for (int i = 0; i < groups.size(); ++i) {
        if (!results.contains(i))
            continue;
        for (const QString &id : std::as_const(groups.at(i).second))
            translations.append({id, results.value(i)});
    }
    return translations;
}

// Writes the translations back in batches of 60; an error when the page is gone or refuses one.
QCoro::Task<std::optional<platform::Error>> writeBack(QPointer<webview::IWebViewController> view,
                                                      QList<std::pair<QString, QString>> translations, QString target)
{
    // 130 translations go out as 60, 60 and 10. The view is checked before each batch, since it
    // may go while the previous one is awaited. Batches already written stay in the page when a
    // later one fails.
    for (qsizetype start = 0; start < translations.size(); start += kBatchSize) {
        QVariantMap batch;
        for (qsizetype i = start; i < std::min(translations.size(), start + kBatchSize); ++i)
            batch.insert(translations.at(i).first, translations.at(i).second);
        if (!view)
            co_return platform::Error{platform::Error::Code::Unavailable, u"The page is gone."_s};
        QFuture<webview::ScriptResult> writing =
            view->runScript(PageTranslationService::writeBackScript(batch, target), webview::ScriptWorld::Application);
        const webview::ScriptResult written = co_await writing;
        if (!written.ok)
            co_return platform::Error{platform::Error::Code::Unavailable, written.error};
    }
    co_return std::nullopt;
}

// What the collection script handed back, read: the texts grouped and the page's language, or why not.
struct Collection {
    // When set, groups and source are empty. A page without texts leaves it unset, with no groups
    // and no source.
    std::optional<platform::Error> refused;
    TextGroups groups;
    QString source;
};

// Runs on a worker thread, so it works from the JSON text alone and touches neither the page nor
// the service.
Collection readCollection(const QString &json)
{
    Collection out;
    const std::optional<QJsonValue> raw = parseJsonValue(json);
    // No answer is reported as Unavailable, an answer of the wrong shape as Corrupt.
    if (!raw || raw->isNull()) {
        out.refused = platform::Error{platform::Error::Code::Unavailable, u"The page gave no answer."_s};
        return out;
    }
    const platform::Result<QVariantMap> reply = PageTranslationService::decodeWebViewJson(*raw);
    if (!reply) {
        out.refused = reply.error();
        return out;
    }
    const QJsonObject object = QJsonObject::fromVariantMap(reply.value());
    if (!object.value(u"items"_s).isArray()) {
        out.refused = formatError(u"The page did not return translatable text."_s);
        return out;
    }
    out.groups = groupByText(object.value(u"items"_s).toArray());
    if (!out.groups.isEmpty())
        out.source = sourceLanguageOf(object, out.groups);
    return out;
}

} // namespace

QCoro::Task<platform::Result<PageTranslationResult>> PageTranslationService::translate(webview::IWebViewController *controller,
                                                                                       QString target)
{
    if (!controller)
        co_return platform::Error{platform::Error::Code::Unavailable, u"The page is gone."_s};
    // The raw pointer is good until the first co_await; from there on the view is reached through
    // this one, which turns null when the controller is destroyed.
    QPointer<webview::IWebViewController> view(controller);
    // Reading the document needs none of the page's own objects: the isolated world serves.
    QFuture<webview::ScriptResult> collecting = controller->runScript(collectionScript(), webview::ScriptWorld::Application);
    const webview::ScriptResult collected = co_await collecting;
    if (!collected.ok)
        co_return platform::Error{platform::Error::Code::Unavailable, collected.error};
    // The page's texts, as much as the collection lets through: read on a worker.
    auto reading = platform::readOffThread(platform::CancelToken(), [json = collected.json] { return readCollection(json); });
    const std::optional<Collection> read = co_await std::move(reading);
    if (read->refused)
        co_return *read->refused;
    target = normalizeTargetLanguage(target);

    const TextGroups &groups = read->groups;
    // A page with nothing to translate is an empty result, not an error.
    if (groups.isEmpty())
        co_return PageTranslationResult{};
    const QString &source = read->source;
    // The page going away stops the requests still out and drops the answers still being read.
    if (!view)
        co_return platform::Error{platform::Error::Code::Unavailable, u"The page is gone."_s};
    platform::CancelToken gone;
    // Ends the connection with this coroutine; otherwise it would last as long as the view.
    QObject watching;
    QObject::connect(view.data(), &QObject::destroyed, &watching, [gone]() mutable { gone.cancel(u"The page is gone."_s); });
    auto translating = translateGroups(this, groups, source, target, gone);
    const GroupTranslations done = co_await translating;
    // After a cancel the workers return with whatever they had, so the page is checked before
    // those partial results are used.
    if (!view)
        co_return platform::Error{platform::Error::Code::Unavailable, u"The page is gone."_s};
    const QList<std::pair<QString, QString>> translations = inFirstOrder(groups, done.results);
    auto writing = writeBack(view, translations, target);
    const std::optional<platform::Error> refused = co_await writing;
    if (refused)
        co_return *refused;
    // The two numbers count different things: nodes given a translation, and distinct texts that
    // failed. A text on three nodes adds 3 to the first or 1 to the second.
    co_return PageTranslationResult{int(translations.size()), done.failed};
}

} // namespace corvane::desktop
