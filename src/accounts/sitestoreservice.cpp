#include "accounts/sitestoreservice.h"

#include "accounts/logging.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"
#include "settings/orderedjson.h"

#include <QJsonDocument>

namespace corvane::accounts {

namespace {
SiteStoreService *g_service = nullptr;

// Text of any stored value: missing or null give the fallback.
QString textOf(const QJsonValue &value, const QString &fallback)
{
    if (value.isUndefined() || value.isNull())
        return fallback;
    return settings::jsonValueAsText(value);
}

QCoro::Task<> runPush(std::function<QCoro::Task<bool>()> hook)
{
    co_await hook();
}
} // namespace

QJsonObject SiteStoreEntry::toJson() const
{
    return {{QStringLiteral("url"), url}, {QStringLiteral("title"), title}};
}

SiteStoreEntry SiteStoreEntry::fromJson(const QJsonObject &json)
{
    return {textOf(json.value(QStringLiteral("url")), QString()), textOf(json.value(QStringLiteral("title")), QString())};
}

QJsonObject SiteStoreCategory::toJson() const
{
    QJsonArray array;
    for (const SiteStoreEntry &site : sites)
        array.append(site.toJson());
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("sites"), array}};
}

SiteStoreCategory SiteStoreCategory::fromJson(const QJsonObject &json)
{
    SiteStoreCategory category;
    const QJsonValue id = json.value(QStringLiteral("id"));
    category.id = id.isUndefined() || id.isNull() ? SiteStoreService::newCategoryId() : textOf(id, QString());
    category.name = textOf(json.value(QStringLiteral("name")), QStringLiteral("Category"));
    for (const QJsonValue &site : json.value(QStringLiteral("sites")).toArray()) {
        if (site.isObject())
            category.sites.append(SiteStoreEntry::fromJson(site.toObject()));
    }
    return category;
}

SiteStoreService::SiteStoreService(platform::PrefsStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
}

SiteStoreService::~SiteStoreService()
{
    if (g_service == this)
        g_service = nullptr;
}

SiteStoreService &SiteStoreService::instance()
{
    if (!g_service) {
        static SiteStoreService *fallback = new SiteStoreService();
        g_service = fallback;
    }
    return *g_service;
}

void SiteStoreService::setInstance(SiteStoreService *service) { g_service = service; }

platform::PrefsStore &SiteStoreService::store() const { return m_store ? *m_store : platform::PrefsStore::instance(); }

QString SiteStoreService::newCategoryId()
{
    // Microseconds of the wall clock, kept increasing so two categories made at once differ.
    static qint64 last = 0;
    qint64 micros = platform::Clock::instance().now().toMSecsSinceEpoch() * 1000;
    if (micros <= last)
        micros = last + 1;
    last = micros;
    return QStringLiteral("cat_") + QString::number(micros);
}

QList<SiteStoreCategory> SiteStoreService::parseList(const QJsonArray &array)
{
    QList<SiteStoreCategory> out;
    for (const QJsonValue &item : array) {
        if (item.isObject())
            out.append(SiteStoreCategory::fromJson(item.toObject()));
    }
    return out;
}

QCoro::Task<> SiteStoreService::load()
{
    if (m_loaded)
        co_return;
    reload();
}

void SiteStoreService::reload()
{
    m_categories.clear();
    const QString text = store().getString(storeKey).value_or(QString());
    if (!text.isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        if (doc.isArray())
            m_categories = parseList(doc.array());
        else
            qCWarning(lcAccounts) << "the stored site store is not a list; starting empty";
    }
    m_loaded = true;
    emit changed();
}

std::optional<qsizetype> SiteStoreService::byId(const QString &id) const
{
    for (qsizetype i = 0; i < m_categories.size(); ++i) {
        if (m_categories.at(i).id == id)
            return i;
    }
    return std::nullopt;
}

QJsonArray SiteStoreService::toJsonList() const
{
    QJsonArray array;
    for (const SiteStoreCategory &category : m_categories)
        array.append(category.toJson());
    return array;
}

void SiteStoreService::persistOnly()
{
    // The stored text keeps its keys in the order id, name, sites and url, title.
    QList<QByteArray> categories;
    for (const SiteStoreCategory &category : std::as_const(m_categories)) {
        QList<QByteArray> sites;
        for (const SiteStoreEntry &site : category.sites) {
            settings::OrderedJsonObject entry;
            entry.insert(QStringLiteral("url"), site.url);
            entry.insert(QStringLiteral("title"), site.title);
            sites.append(entry.toJson());
        }
        settings::OrderedJsonObject object;
        object.insert(QStringLiteral("id"), category.id);
        object.insert(QStringLiteral("name"), category.name);
        object.insertEncoded(QStringLiteral("sites"), settings::encodeJsonArray(sites));
        categories.append(object.toJson());
    }
    store().setString(storeKey, QString::fromUtf8(settings::encodeJsonArray(categories)));
}

void SiteStoreService::pushToCloud()
{
    if (cloudPushHook) {
        // Not awaited: the change is done once it is stored.
        [[maybe_unused]] auto push = runPush(cloudPushHook);
    }
}

QCoro::Task<> SiteStoreService::save()
{
    persistOnly();
    emit changed();
    pushToCloud();
    co_return;
}

QCoro::Task<SiteStoreCategory> SiteStoreService::addCategory(QString name)
{
    co_await load();
    name = name.trimmed();
    SiteStoreCategory category{newCategoryId(), name.isEmpty() ? QStringLiteral("Category") : name, {}};
    m_categories.append(category);
    co_await save();
    co_return category;
}

QCoro::Task<> SiteStoreService::renameCategory(QString id, QString name)
{
    co_await load();
    const auto index = byId(id);
    name = name.trimmed();
    if (!index || name.isEmpty())
        co_return;
    m_categories[*index].name = name;
    co_await save();
}

QCoro::Task<> SiteStoreService::removeCategory(QString id)
{
    co_await load();
    m_categories.removeIf([&id](const SiteStoreCategory &category) { return category.id == id; });
    co_await save();
}

QCoro::Task<> SiteStoreService::addSite(QString categoryId, QString url, QString title)
{
    co_await load();
    const auto index = byId(categoryId);
    const QString trimmedUrl = url.trimmed();
    if (!index || trimmedUrl.isEmpty())
        co_return;
    QList<SiteStoreEntry> &sites = m_categories[*index].sites;
    for (const SiteStoreEntry &site : std::as_const(sites)) {
        if (site.url == url)
            co_return;
    }
    const QString trimmedTitle = title.trimmed();
    sites.append({trimmedUrl, trimmedTitle.isEmpty() ? trimmedUrl : trimmedTitle});
    co_await save();
}

QCoro::Task<> SiteStoreService::removeSite(QString categoryId, QString url)
{
    co_await load();
    const auto index = byId(categoryId);
    if (!index)
        co_return;
    m_categories[*index].sites.removeIf([&url](const SiteStoreEntry &site) { return site.url == url; });
    co_await save();
}

QCoro::Task<> SiteStoreService::applyRemote(QJsonValue value)
{
    if (!value.isArray())
        co_return;
    m_categories = parseList(value.toArray());
    persistOnly();
    emit changed();
}

} // namespace corvane::accounts
