// The store itself: the entry list, its events, the visible list, versions, the duplicate collapse,
// the install lock and the install history.
#include "filtering/userscriptservice.h"

#include "filtering/logging.h"
#include "filtering/scriptadmission.h"
#include "platform/clock.h"
#include "platform/cloudsyncpolicy.h"
#include "platform/datawipe.h"
#include "platform/lifecycle.h"
#include "platform/offthreadread.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "platform/zone.h"
#include "settings/orderedjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <coroutine>
#include <utility>

namespace corvane::filtering {

namespace {

const QRegularExpression &legacyIdPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^crx_(\\d{10,})_(?:\\d+|host)$"));
    return pattern;
}

// Digit runs compared as numbers of any length: by length without leading zeros, then digit by digit.
int compareDigitRuns(QString a, QString b)
{
    while (a.size() > 1 && a.startsWith(QLatin1Char('0')))
        a.remove(0, 1);
    while (b.size() > 1 && b.startsWith(QLatin1Char('0')))
        b.remove(0, 1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

QStringList digitRuns(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    QStringList runs;
    for (const QRegularExpressionMatch &match : digits.globalMatch(text))
        runs.append(match.captured());
    return runs;
}

QString versionSuffix(QString text)
{
    static const QRegularExpression plain(QStringLiteral("[0-9.\\s_\\-]"));
    return text.remove(plain);
}

// The source (cut at "#", trimmed, trailing slashes removed) or, for packages without a real
// source, the name without its sibling number.
QString legacyIdentity(const UserScript &entry)
{
    QString source = entry.sourceUrl.value_or(QString()).section(QLatin1Char('#'), 0, 0).trimmed();
    while (source.endsWith(QLatin1Char('/')))
        source.chop(1);
    if (!source.isEmpty() && source != QLatin1StringView("about:xpi"))
        return QStringLiteral("source:") + source;
    static const QRegularExpression sibling(QStringLiteral("\\s\\[\\d+\\]$"));
    return QStringLiteral("name:") + QString(entry.name).remove(sibling).trimmed().toLower();
}

// The characters of an entry's texts that may run to megabytes, which its stored form holds at least.
qsizetype bulkOf(const UserScript &entry)
{
    qsizetype chars = entry.content.size() + entry.iconBase64.value_or(QString()).size();
    for (const QString &resource : entry.resources)
        chars += resource.size();
    return chars;
}

// The list's stored form: a JSON array of the entries' stored forms, in order.
QString storedForm(const QList<UserScript> &scripts)
{
    QList<QByteArray> items;
    items.reserve(scripts.size());
    for (const UserScript &entry : scripts)
        items.append(entry.toJson());
    return QString::fromUtf8(settings::encodeJsonArray(items));
}

} // namespace

// One holder of a lock key: done once released; those queued behind it resume then.
struct UserScriptService::LockLink {
    bool done = false;
    QList<std::coroutine_handle<>> waiters;
};

InstallLock &InstallLock::operator=(InstallLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_release = std::exchange(other.m_release, {});
    }
    return *this;
}

void InstallLock::release()
{
    if (auto release = std::exchange(m_release, {}))
        release();
}

UserScriptService::UserScriptService(platform::HttpClient &http, platform::CloudDocs *docs, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_docs(docs)
{
}

UserScriptService::~UserScriptService()
{
    finishSaving();
    m_saves.cancel();
    // An install reading a script's block ends without this store.
    m_scriptReads.cancel();
}

void UserScriptService::registerHosts()
{
    auto &hosts = platform::ServiceHosts::instance();
    hosts.setDefault(QString::fromLatin1(kWebStoreUpdateService), QUrl(QStringLiteral("https://clients2.google.com")));
    hosts.setDefault(QString::fromLatin1(kWebStoreService), QUrl(QStringLiteral("https://chromewebstore.google.com")));
    hosts.setDefault(QString::fromLatin1(kAddonsApiService), QUrl(QStringLiteral("https://addons.mozilla.org")));
    hosts.setDefault(QString::fromLatin1(kAddonsService), QUrl(QStringLiteral("https://addons.mozilla.org")));
}

std::optional<ExtensionInstallError> storeRefusal(const UserScript &entry)
{
    if (entry.isExtension())
        return std::nullopt;
    qsizetype expressions = 0;
    for (const QStringList *patterns : {&entry.matchPatterns, &entry.excludePatterns}) {
        for (const QString &pattern : *patterns) {
            const QString trimmed = pattern.trimmed();
            expressions += trimmed.size() >= 3 && trimmed.startsWith(u'/') && trimmed.endsWith(u'/');
        }
    }
    if (expressions > UserScriptService::kMaxPageExpressions)
        return ExtensionInstallError::failed(QStringLiteral("ext_err_script_expressions"),
                                             {{QStringLiteral("n"), QString::number(UserScriptService::kMaxPageExpressions)}});
    return std::nullopt;
}

bool admittedToStore(const UserScript &entry)
{
    const std::optional<ExtensionInstallError> why = storeRefusal(entry);
    if (why)
        qCWarning(lcExtensions).noquote() << QStringLiteral("[UserScriptService] kept out %1 (%2):").arg(entry.id, entry.name) << why->key << why->args;
    return !why;
}

void UserScriptService::replaceList(QList<UserScript> scripts)
{
    // Every way into the store comes through here (a pull from another device asks before it
    // replaces an entry in place, so that the one it would replace stays).
    scripts.removeIf([](const UserScript &entry) { return !admittedToStore(entry); });
    m_scripts = std::move(scripts);
    ++m_listGeneration;
    ++m_changeCount;
}

QList<UserScript> UserScriptService::visibleScripts()
{
    if (m_visibleCache && m_visibleGeneration == m_listGeneration && m_visibleLength == m_scripts.size())
        return *m_visibleCache;
    QList<UserScript> visible;
    QSet<QString> seen;
    for (const UserScript &entry : std::as_const(m_scripts)) {
        const QString key = groupKeyOf(entry);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        visible.append(entry);
    }
    m_visibleCache = visible;
    m_visibleGeneration = m_listGeneration;
    m_visibleLength = m_scripts.size();
    return visible;
}

QString UserScriptService::groupKeyOf(const UserScript &entry) { return extensionIdOf(entry).value_or(entry.id); }

QList<UserScript> UserScriptService::siblingsOf(const UserScript &entry) const
{
    const QString key = groupKeyOf(entry);
    QList<UserScript> group;
    for (const UserScript &candidate : m_scripts) {
        if (groupKeyOf(candidate) == key)
            group.append(candidate);
    }
    return group;
}

void UserScriptService::fire(const QString &kind, const std::optional<UserScript> &script)
{
    m_visibleCache.reset();
    ++m_changeCount;
    const UserScriptEvent event{kind, script};
    // Listeners see the event after the firing call has returned; queued calls keep their order.
    QMetaObject::invokeMethod(
        this, [this, event] { emit events(event); }, Qt::QueuedConnection);
}

void UserScriptService::save()
{
    // Whatever an earlier save still makes on its worker is older than this.
    const quint64 turn = ++m_saveTurn;
    qsizetype bulk = 0;
    for (const UserScript &entry : std::as_const(m_scripts))
        bulk += bulkOf(entry);
    if (bulk < kSaveOnWorkerChars || m_quitting) {
        m_unsaved.reset();
        storeList(storedForm(m_scripts));
    } else {
        m_unsaved = m_scripts;
        m_unsavedWipes = platform::DataWipe::instance().generation();
        platform::Zone::spawn(saveOnWorker(turn));
    }
    // Every entry belongs to the account it was installed under, from its first save on; a synced
    // one no longer here was removed now (platform::SyncedRecords).
    adoptOlderRecords();
    ledger().claim(syncRecords(), platform::AccountRecords::current(syncPolicy()), m_readWhole);
    m_readWhole = true;
}

QCoro::Task<> UserScriptService::saveOnWorker(quint64 turn)
{
    QPointer<UserScriptService> self(this);
    auto making = platform::readOffThread(m_saves, [scripts = *m_unsaved] { return storedForm(scripts); });
    const std::optional<QString> text = co_await std::move(making);
    // A later save, or one stored at once, came meanwhile.
    if (!self || !text || turn != m_saveTurn)
        co_return;
    m_unsaved.reset();
    // What was saved before a wipe is not written back after it.
    if (!platform::DataWipe::instance().wipedSince(m_unsavedWipes))
        storeList(*text);
}

void UserScriptService::finishSaving()
{
    if (!m_unsaved)
        return;
    ++m_saveTurn;
    const QList<UserScript> scripts = *std::exchange(m_unsaved, std::nullopt);
    if (!platform::DataWipe::instance().wipedSince(m_unsavedWipes))
        storeList(storedForm(scripts));
}

void UserScriptService::storeAtTheEndOf(platform::Lifecycle &lifecycle)
{
    connect(&lifecycle, &platform::Lifecycle::aboutToQuit, this, &UserScriptService::quitting, Qt::UniqueConnection);
}

void UserScriptService::quitting()
{
    // What the teardown saves after this is stored at once.
    m_quitting = true;
    finishSaving();
}

void UserScriptService::storeList(const QString &text)
{
    platform::PrefsStore::instance().setString(QString::fromLatin1(kStoreKey), text);
}

int UserScriptService::compareExtensionVersions(const QString &a, const QString &b)
{
    if (a == b)
        return 0;
    const QStringList runsA = digitRuns(a);
    const QStringList runsB = digitRuns(b);
    // A side without any number: a caller asking "is the new one newer" hears yes.
    if (runsA.isEmpty() || runsB.isEmpty())
        return 1;
    for (qsizetype i = 0; i < std::max(runsA.size(), runsB.size()); ++i) {
        const int order = compareDigitRuns(runsA.value(i, QStringLiteral("0")), runsB.value(i, QStringLiteral("0")));
        if (order != 0)
            return order;
    }
    const bool suffixA = !versionSuffix(a).isEmpty();
    const bool suffixB = !versionSuffix(b).isEmpty();
    if (suffixB && !suffixA)
        return 1; // a plain release is newer than a suffixed one
    if (suffixA && !suffixB)
        return -1;
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int UserScriptService::collapseDuplicateScriptIds()
{
    // Of several entries with one id, the one nearest the end survives, in the survivors' order.
    QList<UserScript> survivors;
    QSet<QString> seen;
    for (qsizetype i = m_scripts.size() - 1; i >= 0; --i) {
        const UserScript &entry = m_scripts.at(i);
        if (seen.contains(entry.id))
            continue;
        seen.insert(entry.id);
        survivors.prepend(entry);
    }
    // Of the legacy installs (ids made of the install time) of one extension, the newest stays.
    QHash<QString, qint64> newest;
    const auto legacyStamp = [](const UserScript &entry) -> std::optional<qint64> {
        if (!entry.isExtension())
            return std::nullopt;
        const QRegularExpressionMatch match = legacyIdPattern().match(entry.id);
        if (!match.hasMatch())
            return std::nullopt;
        return match.captured(1).toLongLong();
    };
    for (const UserScript &entry : std::as_const(survivors)) {
        if (const std::optional<qint64> stamp = legacyStamp(entry)) {
            const QString identity = legacyIdentity(entry);
            newest.insert(identity, std::max(newest.value(identity, *stamp), *stamp));
        }
    }
    QList<UserScript> kept;
    for (const UserScript &entry : std::as_const(survivors)) {
        const std::optional<qint64> stamp = legacyStamp(entry);
        if (!stamp || newest.value(legacyIdentity(entry)) == *stamp)
            kept.append(entry);
    }
    const int dropped = int(m_scripts.size() - kept.size());
    if (dropped > 0) {
        replaceList(kept);
        qCInfo(lcExtensions).noquote() << "[UserScriptService] repaired" << dropped << "duplicate extension record(s)";
    }
    return dropped;
}

QCoro::Task<InstallLock> UserScriptService::acquireExtensionInstallLock(QString key)
{
    const std::shared_ptr<LockLink> waited = m_installLocks.value(key);
    auto mine = std::make_shared<LockLink>();
    m_installLocks.insert(key, mine);
    if (waited && !waited->done) {
        struct Awaiter {
            std::shared_ptr<LockLink> link;
            bool await_ready() const noexcept { return link->done; }
            void await_suspend(std::coroutine_handle<> handle) { link->waiters.append(handle); }
            void await_resume() const noexcept {}
        };
        Awaiter awaiter{waited};
        co_await awaiter;
    }
    QPointer<UserScriptService> self(this);
    co_return InstallLock([self, key, mine] {
        mine->done = true;
        const QList<std::coroutine_handle<>> waiters = std::exchange(mine->waiters, {});
        if (!self)
            return;
        // The next holder goes on from the event loop, not inside this release.
        for (std::coroutine_handle<> waiter : waiters)
            QTimer::singleShot(0, self, [waiter] { waiter.resume(); });
        if (self->m_installLocks.value(key) == mine)
            self->m_installLocks.remove(key);
    });
}

QList<QJsonObject> UserScriptService::getInstallHistory()
{
    if (m_installHistoryCache)
        return *m_installHistoryCache;
    QList<QJsonObject> history;
    const QString text = platform::PrefsStore::instance().getString(QString::fromLatin1(kInstallHistoryKey)).value_or(QString());
    if (!text.isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            qCWarning(lcExtensions).noquote() << "[UserScriptService] getInstallHistory() error:" << error.errorString();
        for (const QJsonValue &item : doc.array()) {
            if (item.isObject())
                history.append(item.toObject());
        }
    }
    m_installHistoryCache = history;
    return history;
}

void UserScriptService::recordInstallHistory(const QString &url, const QString &name)
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty())
        return;
    QList<QJsonObject> history = getInstallHistory();
    history.removeIf([&](const QJsonObject &record) {
        return record.value(QLatin1StringView("url")).toString().trimmed() == trimmed;
    });
    QJsonObject record;
    record.insert(QStringLiteral("url"), trimmed);
    record.insert(QStringLiteral("name"), name.trimmed());
    record.insert(QStringLiteral("ts"), double(platform::Clock::instance().now().toMSecsSinceEpoch()));
    history.prepend(record);
    while (history.size() > kInstallHistoryLimit)
        history.removeLast();
    m_installHistoryCache = history;
    QJsonArray stored;
    for (const QJsonObject &item : std::as_const(history))
        stored.append(item);
    platform::PrefsStore::instance().setString(QString::fromLatin1(kInstallHistoryKey),
                                               QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
}

void UserScriptService::invalidateInjectionCache(const std::optional<QString> &id)
{
    if (id)
        m_injectionCache.remove(*id);
    else
        m_injectionCache.clear();
}

QHash<QString, QByteArray> &UserScriptService::i18nJsonCache()
{
    static QHash<QString, QByteArray> cache;
    return cache;
}

void UserScriptService::invalidateI18nCache(const std::optional<QString> &folder)
{
    if (folder)
        i18nJsonCache().remove(*folder);
}

} // namespace corvane::filtering
