/*
 * Reads and writes the values the quick screens share, through the store that prefs() picks. The
 * remember methods write trimmed text; the load methods hand that store to the static read
 * methods, which parse the stored JSON with storedArray and textMember into plain lists. Nothing
 * is cached, so a load reflects the store at that moment. No coroutine here awaits anything, so a
 * write is done once its body has run.
 */
#include "desktop/widgetbridgeservice.h"

#include "platform/prefsstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <optional>

namespace corvane::desktop {

namespace {

// A member read as text: absent is empty, a value of another type is no answer at all.
std::optional<QString> textMember(const QJsonObject &object, const QString &name)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined())
        return QString();
    // JSON null is not undefined and lands here, so a null url counts as a wrong type, not as
    // absent.
    if (!value.isString())
        return std::nullopt;
    return value.toString().trimmed();
}

// Tells two failures apart: absent set means nothing is stored, while no value with absent clear
// means the text is not a JSON array. readShortcuts needs this to choose between the defaults and
// an empty list.
std::optional<QJsonArray> storedArray(const platform::PrefsStore &prefs, QLatin1StringView key, bool *absent)
{
    const QString text = prefs.getString(key).value_or(QString());
    *absent = text.isEmpty();
    if (*absent)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    return doc.array();
}

} // namespace

WidgetBridgeService &WidgetBridgeService::instance()
{
    static WidgetBridgeService service;
    return service;
}

platform::PrefsStore &WidgetBridgeService::prefs() const
{
    // m_prefs is not owned, so a store given to setPrefs must outlive its use here.
    return m_prefs ? *m_prefs : platform::PrefsStore::instance();
}

QCoro::Task<> WidgetBridgeService::rememberSearch(QString query)
{
    prefs().setString(lastSearchKey, query.trimmed());
    co_return;
}

QCoro::Task<> WidgetBridgeService::rememberPlayUrl(QString url)
{
    prefs().setString(lastPlayUrlKey, url.trimmed());
    prefs().setString(lastRecentUrlKey, url.trimmed());
    co_return;
}

QCoro::Task<> WidgetBridgeService::rememberDownloadUrl(QString url)
{
    prefs().setString(lastDownloadUrlKey, url.trimmed());
    prefs().setString(lastRecentUrlKey, url.trimmed());
    co_return;
}

QCoro::Task<> WidgetBridgeService::rememberRecentUrl(QString url)
{
    prefs().setString(lastRecentUrlKey, url.trimmed());
    co_return;
}

QStringList WidgetBridgeService::readRecentUrls(const platform::PrefsStore &prefs)
{
    bool absent = false;
    const std::optional<QJsonArray> array = storedArray(prefs, recentSitesKey, &absent);
    if (!array)
        return {};
    QStringList urls;
    for (const QJsonValue &element : *array) {
        QString url;
        if (element.isObject()) {
            const std::optional<QString> member = textMember(element.toObject(), QStringLiteral("url"));
            // One url of a wrong type empties the entire list, even past the sixth place, while an
            // element that is no object is just skipped. The limit comes after the filtering, so
            // eight entries with two empty ones still give six.
            if (!member)
                return {};
            url = *member;
        }
        if (!url.isEmpty())
            urls.append(url);
    }
    return urls.mid(0, maxRecentUrls);
}

QList<WidgetShortcutItem> WidgetBridgeService::defaultShortcuts()
{
    return {
        {QStringLiteral("Google"), QStringLiteral("https://google.com")},
        {QStringLiteral("YouTube"), QStringLiteral("https://youtube.com")},
        {QStringLiteral("Reddit"), QStringLiteral("https://reddit.com")},
        {QStringLiteral("Extension Store"), QStringLiteral("corvane://extension-store")},
    };
}

QList<WidgetShortcutItem> WidgetBridgeService::readShortcuts(const platform::PrefsStore &prefs)
{
    bool absent = false;
    const std::optional<QJsonArray> array = storedArray(prefs, shortcutsKey, &absent);
    // A stored empty array is not absent, so it gives no shortcuts instead of the defaults.
    if (absent)
        return defaultShortcuts();
    if (!array)
        return {};
    QList<WidgetShortcutItem> items;
    // The first four count, complete or not: a later entry does not fill an incomplete one's place.
    for (qsizetype i = 0; i < array->size() && i < maxShortcuts; ++i) {
        const QJsonValue element = array->at(i);
        // Five entries with an empty label in the second give three shortcuts; the fifth is never
        // looked at, so its type cannot spoil the list.
        if (!element.isObject())
            return {};
        const std::optional<QString> label = textMember(element.toObject(), QStringLiteral("label"));
        const std::optional<QString> url = textMember(element.toObject(), QStringLiteral("url"));
        if (!label || !url)
            return {};
        if (!label->isEmpty() && !url->isEmpty())
            items.append({*label, *url});
    }
    return items;
}

QCoro::Task<QStringList> WidgetBridgeService::loadRecentUrls()
{
    co_return readRecentUrls(prefs());
}

QCoro::Task<QList<WidgetShortcutItem>> WidgetBridgeService::loadShortcuts()
{
    co_return readShortcuts(prefs());
}

QCoro::Task<> WidgetBridgeService::updateAudioState()
{
    co_return;
}

QCoro::Task<> WidgetBridgeService::syncFromPrefs()
{
    // There is nothing to do, yet the pin tasks of the quick screens await it.
    co_return;
}

QCoro::Task<> WidgetBridgeService::refreshAudioWidget()
{
    co_return;
}

} // namespace corvane::desktop
