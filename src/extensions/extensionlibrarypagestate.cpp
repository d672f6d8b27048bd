/*
 * Drives a catalog screen: text and store choices become searches, and a chosen result becomes an
 * install that may pause for a permission answer. Searches and installs are coroutines that write
 * their outcome into shared members and emit changed(), on which QML reads the rows, header,
 * footer and error again. A generation number decides which search may publish, and a map of
 * numbered completions links a shown review to the install waiting for it. The scripts store must
 * be set, by constructor or classBegin, before a search or install starts. After dispose() the
 * coroutines still finish but leave the state alone.
 */
#include "extensions/extensionlibrarypagestate.h"

#include "extensions/extensionpermissionpresenter.h"
#include "extensions/installmessage.h"
#include "extensions/logging.h"
#include "filtering/userscriptviews.h"
#include "i18n/browserwindowstrings.h"
#include "i18n/catalogregistry.h"

#include <QPointer>

namespace corvane::extensions {

using filtering::ExtensionPermissionPreview;
using filtering::InstallResult;
using filtering::UserScript;
using filtering::UserScriptService;

namespace {

// Gives the confirm callback a task to return when there is no screen left to ask, so the install
// is declined instead of left waiting.
QCoro::Task<bool> answerNo()
{
    co_return false;
}

// The store's name as the catalogs write it.
QString storeName(ExtensionCatalogSource source)
{
    return i18n::BrowserExtraStrings::get(source == ExtensionCatalogSource::chrome ? QStringLiteral("ext_source_chrome")
                                                                                   : QStringLiteral("ext_source_firefox"));
}

QString extra(const QString &key, const i18n::Params &params)
{
    return i18n::catalogText(QStringLiteral("browser_extra"), key, params);
}

} // namespace

ExtensionLibraryPageState::ExtensionLibraryPageState(QObject *parent)
    : QObject(parent)
{
}

ExtensionLibraryPageState::ExtensionLibraryPageState(UserScriptService &scripts, QObject *parent)
    : ExtensionLibraryPageState(parent)
{
    m_scripts = &scripts;
    m_catalog.emplace(scripts.http());
}

ExtensionLibraryPageState::~ExtensionLibraryPageState()
{
    dispose();
}

// The QML engine calls this before it sets properties. A store handed to the constructor is kept,
// and the catalog comes second because it is built on that store's HTTP client.
void ExtensionLibraryPageState::classBegin()
{
    if (!m_scripts)
        m_scripts = &filtering::userScriptsOf(*this);
    if (!m_catalog)
        m_catalog.emplace(m_scripts->http());
}

// Fills the gaps in a copy of m_installers, so setting one of the two functions leaves the other
// at the store's own installer.
ExtensionLibraryPageState::Installers ExtensionLibraryPageState::installers() const
{
    Installers in = m_installers;
    // The store outlives the engine that made this state, and so every install the state starts.
    UserScriptService *scripts = m_scripts.data();
    if (!in.fromExtensionId)
        in.fromExtensionId = [scripts](QString id, Installers::Confirm confirm, QString name, Installers::Progress progress) {
            return scripts->installFromExtensionId(std::move(id), std::move(confirm), std::move(name), std::move(progress));
        };
    if (!in.fromAmoSlug)
        in.fromAmoSlug = [scripts](QString slug, Installers::Confirm confirm, QString name, Installers::Progress progress) {
            return scripts->installFromAmoSlug(std::move(slug), std::move(confirm), std::move(name), std::move(progress));
        };
    return in;
}

QString ExtensionLibraryPageState::t(const QString &key)
{
    return i18n::BrowserExtraStrings::get(key);
}

// Shortens a count for display: 999 stays 999, 12345 becomes 12.3K, 250000 becomes 250K without a
// decimal, and 1500000 becomes 1.5M.
QString ExtensionLibraryPageState::formatUsers(qint64 n)
{
    if (n >= 1000000)
        return QString::number(double(n) / 1000000.0, 'f', 1) + u'M';
    if (n < 1000)
        return QString::number(n);
    if (n < 100000)
        return QString::number(double(n) / 1000.0, 'f', 1) + u'K';
    return QString::number(double(n) / 1000.0, 'f', 0) + u'K';
}

void ExtensionLibraryPageState::start()
{
    m_scripts->load();
    emit changed();
    search(QString());
}

// Safe to call twice, which happens when the screen disposes the state and the destructor does so
// again. Clearing m_mounted comes first, so that anything resumed by the steps below finds the
// state closed.
void ExtensionLibraryPageState::dispose()
{
    if (!m_mounted)
        return;
    m_mounted = false;
    m_debounce.cancel();
    if (m_catalog)
        m_catalog->dispose();
    // The map is emptied before the answers go out, because completing one can resume an install
    // that runs on right here. Answering false ends the waiting reviews as declined; without it
    // their coroutines would stay suspended.
    const auto reviews = std::exchange(m_reviews, {});
    for (platform::Completion<bool> answer : reviews)
        answer.complete(false);
}

void ExtensionLibraryPageState::search(const QString &query)
{
    if (!m_mounted)
        return;
    runSearch(query);
}

void ExtensionLibraryPageState::refresh(const QString &query)
{
    if (!m_mounted)
        return;
    m_refreshing = true;
    // The number the search is about to take (it may end before runSearch returns).
    m_refreshGeneration = m_generation + 1;
    runSearch(query);
}

// Starts a search under a new generation number and publishes its answer if no newer search has
// begun by then. Rows of the previous search stay listed while this one is loading.
QCoro::Task<> ExtensionLibraryPageState::runSearch(QString query)
{
    const int generation = ++m_generation;
    m_query = query.trimmed();
    m_loading = true;
    m_error.reset();
    emit changed();
    const QPointer<ExtensionLibraryPageState> self(this);
    QCoro::Task<ExtensionCatalogService::SearchResult> running = m_catalog->search(m_source, m_query);
    const ExtensionCatalogService::SearchResult answer = co_await running;
    // The pointer is tested first, since m_mounted may not be read once the object is gone.
    if (!self || !m_mounted)
        co_return;
    // The spinner of a pull waits for its own search, also when a newer one took over meanwhile.
    const bool endsRefresh = m_refreshing && generation == m_refreshGeneration;
    if (endsRefresh)
        m_refreshing = false;
    // Say a refresh runs as generation 5 and typing starts 6. When 5 answers, the spinner stops,
    // but its results are dropped and m_loading stays set until 6 answers.
    if (generation != m_generation) {
        if (endsRefresh)
            emit changed();
        co_return;
    }
    m_loading = false;
    if (answer.ok()) {
        m_results = answer.value();
    } else {
        m_results.clear();
        m_error = answer.error();
        qCWarning(lcExtRuntime).noquote() << "The extension catalog search failed:" << answer.error().detail;
    }
    emit changed();
}

// Restarts the wait with every change of the text: with letters typed at 0 and 200 ms, one search
// runs, at 520 ms. An emptied or blank field waits the shorter time.
void ExtensionLibraryPageState::onSearchChanged(const QString &text)
{
    if (!m_mounted)
        return;
    // Kept apart from m_query, which changes when a search starts. A switch of store searches for
    // this text, so typing whose timer was just cancelled is not lost.
    m_typed = text;
    emit changed();
    m_debounce.cancel();
    const qint64 wait = text.trimmed().isEmpty() ? clearedDebounceMs : typingDebounceMs;
    m_debounce = platform::Clock::instance().singleShot(wait, this, [this, text] { search(text); });
}

// Any name other than firefox selects the chrome store, and choosing the current store again does
// nothing.
void ExtensionLibraryPageState::selectSource(const QString &source)
{
    const ExtensionCatalogSource next =
        source == QLatin1StringView("firefox") ? ExtensionCatalogSource::firefox : ExtensionCatalogSource::chrome;
    if (!m_mounted || next == m_source)
        return;
    m_debounce.cancel();
    m_source = next;
    // The old rows go at once, so that they are not shown under the new store's name while its
    // search runs. An answer still on its way from the old store fails the generation test in
    // runSearch.
    m_results.clear();
    emit changed();
    search(m_typed);
}

// Chrome entries are matched by extension id, the others by the slug in the address they were
// installed from.
bool ExtensionLibraryPageState::isInstalled(const ExtensionCatalogItem &item) const
{
    const QList<UserScript> entries = m_scripts->visibleScripts();
    if (item.source == ExtensionCatalogSource::chrome)
        return std::any_of(entries.cbegin(), entries.cend(),
                           [&item](const UserScript &e) { return UserScriptService::extensionIdOf(e) == item.id; });
    // The closing slash keeps a slug from matching a longer one: tab gives /addon/tab/, which is
    // not found in /addon/tabs/.
    const QString marker = QStringLiteral("/addon/") + item.id + u'/';
    return std::any_of(entries.cbegin(), entries.cend(),
                       [&marker](const UserScript &e) { return e.sourceUrl && e.sourceUrl->contains(marker); });
}

// Starts an install for a row that is currently listed; an unknown key is ignored. A key without
// an entry in m_installs reads as neither installing nor done.
void ExtensionLibraryPageState::install(const QString &installKey)
{
    if (!m_mounted)
        return;
    const auto it = std::find_if(m_results.cbegin(), m_results.cend(),
                                 [&installKey](const ExtensionCatalogItem &i) { return i.installKey() == installKey; });
    if (it == m_results.cend())
        return;
    const InstallProgress progress = m_installs.value(installKey);
    if (isInstalled(*it) || progress.installing || progress.done)
        return;
    // Entered before the install starts, so a second press on the same row is turned away by the
    // test above.
    m_installs.insert(installKey, InstallProgress{true, false, std::nullopt});
    emit changed();
    runInstall(*it);
}

// Asks the screen for a permission answer and suspends the install until answerPermissionReview or
// dispose completes it. A blank catalog name falls back to the name in the preview.
QCoro::Task<bool> ExtensionLibraryPageState::showPermissionReview(ExtensionCatalogItem item, ExtensionPermissionPreview preview)
{
    if (!m_mounted)
        co_return false;
    const int id = m_nextReview++;
    platform::Completion<bool> answer;
    // Registered before the signal is emitted, because a handler may answer from within the emit
    // and must find the id.
    m_reviews.insert(id, answer);
    const QString name = item.name.trimmed().isEmpty() ? preview.name : item.name.trimmed();
    emit permissionReviewRequested(id, name, preview.version,
                                   ExtensionPermissionPresenter::toVariant(ExtensionPermissionPresenter::rows(preview)), item.iconUrl);
    auto wait = answer.wait();
    co_return co_await wait;
}

// An id that is unknown, already answered or dropped by dispose() is ignored, so a double press is
// harmless.
void ExtensionLibraryPageState::answerPermissionReview(int id, bool yes)
{
    auto it = m_reviews.find(id);
    if (it == m_reviews.end())
        return;
    // Copied out and erased before completing, since the completion can resume the install, which
    // may come back to this map.
    platform::Completion<bool> answer = *it;
    m_reviews.erase(it);
    answer.complete(yes);
}

// Runs one install from start to message. The item is taken by value because a newer search may
// replace m_results while the install is waiting.
QCoro::Task<> ExtensionLibraryPageState::runInstall(ExtensionCatalogItem item)
{
    const QString key = item.installKey();
    const QPointer<ExtensionLibraryPageState> self(this);
    // Both callbacks hold a guarded pointer instead of this, as the store can call them after the
    // screen has gone.
    Installers::Confirm confirm = [self, item](ExtensionPermissionPreview preview) {
        return self && self->m_mounted ? self->showPermissionReview(item, preview) : answerNo();
    };
    Installers::Progress progress = [self, key](std::optional<double> fraction, qint64, qint64) {
        if (!self || !self->m_mounted)
            return;
        self->m_installs.insert(key, InstallProgress{true, false, fraction});
        emit self->changed();
    };
    const Installers in = installers();
    QCoro::Task<InstallResult> running = item.source == ExtensionCatalogSource::chrome
                                             ? in.fromExtensionId(item.id, confirm, item.name, progress)
                                             : in.fromAmoSlug(item.id, confirm, item.name, progress);
    const InstallResult result = co_await running;
    // Both tests count: dispose() in the destructor can resume this coroutine while the guarded
    // pointer is still set, and then m_mounted is what stops it.
    if (!self || !m_mounted)
        co_return;
    if (result.ok()) {
        m_installs.insert(key, InstallProgress{false, true, std::nullopt});
        emit changed();
        emit messageRequested(i18n::catalogText(QStringLiteral("bookmark"), QStringLiteral("ext_installed"), {{QStringLiteral("name"), item.name}}));
        co_return;
    }
    // Dropping the entry puts the row back to install, so the user can try again. A cancelled
    // install ends without a message, as the user chose it.
    m_installs.remove(key);
    emit changed();
    if (!result.error().cancelled)
        emit messageRequested(extra(QStringLiteral("ext_library_install_failed"), {{QStringLiteral("reason"), shownInstallMessage(result.error())}}));
}

// Goes by the trimmed query of the last search started, so a query of blanks counts as the popular
// list.
QString ExtensionLibraryPageState::resultHeader() const
{
    return m_query.isEmpty() ? t(QStringLiteral("ext_store_popular"))
                             : t(QStringLiteral("ext_library_results"));
}

QString ExtensionLibraryPageState::trustFooter() const
{
    if (m_loading || m_error || m_results.isEmpty())
        return {};
    return extra(QStringLiteral("ext_library_footer"), {{QStringLiteral("store"), storeName(m_source)}});
}

QString ExtensionLibraryPageState::error() const
{
    if (!m_error)
        return {};
    const i18n::Params store{{QStringLiteral("store"), storeName(m_source)}};
    switch (m_error->kind) {
    case CatalogFailure::Kind::Unreachable: return extra(QStringLiteral("ext_library_unreachable"), store);
    case CatalogFailure::Kind::Busy: return extra(QStringLiteral("ext_library_busy"), store);
    case CatalogFailure::Kind::Refused: return extra(QStringLiteral("ext_library_refused"), store);
    case CatalogFailure::Kind::Unreadable: return extra(QStringLiteral("ext_library_unreadable"), store);
    // Closed has no wording of its own and falls through to the general error text.
    case CatalogFailure::Kind::Closed: break;
    }
    return t(QStringLiteral("ext_store_error"));
}

// Builds the rows afresh on each read, so installed marks follow the store's list as it is at that
// moment. A missing summary is replaced by the author, and a missing author by a general note.
QVariantList ExtensionLibraryPageState::resultRows() const
{
    QVariantList rows;
    for (const ExtensionCatalogItem &item : m_results) {
        QString description = item.summary;
        if (description.isEmpty())
            description = item.author.isEmpty()
                              ? t(QStringLiteral("ext_library_manifest_note"))
                              : extra(QStringLiteral("ext_library_by_author"), {{QStringLiteral("author"), item.author}});
        const InstallProgress progress = m_installs.value(item.installKey());
        // Installed wins over installing, so a row already found in the store does not show
        // progress.
        const QString state = isInstalled(item) || progress.done ? QStringLiteral("installed")
                              : progress.installing              ? QStringLiteral("installing")
                                                                 : QStringLiteral("install");
        rows.append(QVariantMap{
            {QStringLiteral("key"), item.installKey()},
            {QStringLiteral("source"), sourceName(item.source)},
            {QStringLiteral("badge"), item.source == ExtensionCatalogSource::chrome ? QStringLiteral("CHROME") : QStringLiteral("FIREFOX")},
            {QStringLiteral("name"), item.name},
            {QStringLiteral("description"), description},
            {QStringLiteral("iconUrl"), item.iconUrl},
            {QStringLiteral("featured"), item.featured},
            {QStringLiteral("rating"), item.rating > 0 ? QString::number(item.rating, 'f', 1) : QString()},
            {QStringLiteral("users"), item.users > 0 ? formatUsers(item.users) : QString()},
            {QStringLiteral("state"), state},
            {QStringLiteral("fraction"), progress.fraction.value_or(-1)},
        });
    }
    return rows;
}

} // namespace corvane::extensions
