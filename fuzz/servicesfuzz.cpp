// Feeds the answers of the remote services the program talks to, and the page's side of the
// translation, to their readers. The first byte picks the reader, the rest is the body:
//   0 the search engine's suggestions (a JSON list, or an object with "suggestions")
//   1 the translation service's answer; 2 the page's batch of texts to translate (a script's
//     result, a JSON value that may be a string holding JSON)
//   3 a tool server's JSON-RPC answer (one envelope or a batch); 4 the same as an event stream
//   5 the add-on store's search answer (the catalogue's own order-keeping JSON reader, then each
//     add-on); 6 the other store's search page (HTML read by patterns)
//   7 a cloud document or query answer (typed values, decoded as a pull decodes them) and the
//     pulled bookmark and history lists merged with a small local one
// Each body is bounded by what the service's fetch lets through.
#include "quietlog.h"

#include "accounts/browsersyncservice.h"
#include "assistant/osselmcpservice.h"
#include "desktop/jsontext.h"
#include "desktop/pagetranslationservice.h"
#include "extensions/extensioncatalogservice.h"
#include "navigation/searchsuggestions.h"
#include "platform/clouddocs.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace corvane;

namespace {

// The largest answer any of these fetches keeps: the catalogue's and the cloud's caps.
constexpr qint64 kMaxBody = 16 << 20;

void readSuggestions(const QByteArray &body) { (void)navigation::SearchSuggestions::parseReply(body); }

void readTranslation(const QByteArray &body) { (void)desktop::PageTranslationService::decodeMyMemoryResponse(body); }

void readPageBatch(const QByteArray &body)
{
    if (const auto value = desktop::parseJsonValue(QString::fromUtf8(body)))
        (void)desktop::PageTranslationService::decodeWebViewJson(*value);
}

void readRpc(const QByteArray &body)
{
    (void)assistant::OsselMcpService::parseJsonEnvelope(body, 7);
}

void readRpcStream(const QByteArray &body) { (void)assistant::OsselMcpService::parseSse(body, 7); }

void readAddons(const QByteArray &body)
{
    using extensions::ExtensionCatalogService;
    using extensions::JsonNode;
    if (body.size() > ExtensionCatalogService::maxReplyBytes)
        return;
    const auto parsed = JsonNode::parse(body);
    if (!parsed)
        return;
    const JsonNode *results = parsed.value().member(QStringLiteral("results"));
    if (!results)
        return;
    int read = 0;
    for (const JsonNode &addon : results->items) {
        (void)ExtensionCatalogService::fromAmo(addon);
        (void)ExtensionCatalogService::localized(addon);
        if (++read >= ExtensionCatalogService::firefoxPageSize)
            break;
    }
}

void readStorePage(const QByteArray &body)
{
    using extensions::ExtensionCatalogService;
    if (body.size() > ExtensionCatalogService::maxReplyBytes)
        return;
    const auto items = ExtensionCatalogService::parseChromeStoreHtml(QString::fromUtf8(body));
    if (items.size() > ExtensionCatalogService::chromeMaxItems)
        __builtin_trap(); // a page gives no more items than the list shows
}

void readCloud(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    QList<QJsonObject> documents;
    if (doc.isObject())
        documents.append(doc.object());
    for (const QJsonValue &item : doc.array())
        documents.append(item.toObject().value(QStringLiteral("document")).toObject());
    static const QJsonArray localBookmarks{
        QJsonObject{{QStringLiteral("url"), QStringLiteral("https://a.test/")}, {QStringLiteral("title"), QStringLiteral("A")}},
    };
    static const QJsonArray localHistory{
        QJsonObject{{QStringLiteral("url"), QStringLiteral("https://a.test/")},
                    {QStringLiteral("timestamp"), QStringLiteral("2026-03-01T10:00:00.000Z")}},
    };
    for (const QJsonObject &document : documents) {
        const platform::CloudDocsResult<QJsonObject> decoded =
            platform::CloudValues::decodeFields(document.value(QStringLiteral("fields")).toObject());
        if (!decoded)
            continue;
        const QJsonObject &data = *decoded;
        (void)accounts::BrowserSyncService::mergeBookmarks(localBookmarks, data.value(QStringLiteral("bookmarks")).toArray());
        const QJsonArray history =
            accounts::BrowserSyncService::mergeHistory(localHistory, data.value(QStringLiteral("history")).toArray());
        if (history.size() > accounts::BrowserSyncService::historyLimit)
            __builtin_trap(); // the merged history keeps its limit
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > size_t(kMaxBody) + 1)
        return 0;
    const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    static void (*const readers[])(const QByteArray &) = {readSuggestions, readTranslation, readPageBatch, readRpc,
                                                          readRpcStream, readAddons, readStorePage, readCloud};
    readers[data[0] % std::size(readers)](body);
    return 0;
}
