/*
 * Holds the browser's settings in memory as one value per Setting and keeps them in a preferences
 * store as a single JSON record. The Setting number is the index into the values, the table of
 * keys, types and defaults, and the table of change signals. A change is checked by normalised,
 * stored and announced by assign, and written by save, which rewrites the whole record. initialize
 * reads the record back, brings old toolbar layouts up to date, and then loads the download host
 * answers and the tool servers, which have store keys of their own. It has to run before the first
 * change, or save would replace the stored record with defaults.
 */
#include "settings/browserprefs.h"
#include "settings/neighbours.h"

#include "platform/prefsstore.h"
#include "settings/logging.h"
#include "settings/orderedjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace corvane::settings {

namespace {

using Setting = BrowserPrefs::Setting;

// How a setting is typed and stored: JSON arrays for the filter and site lists, one comma-joined
// text for the toolbar lists and the pinned extensions.
enum class Kind { Bool,
                  Int,
                  Text,
                  List,
                  Joined,
                  // Joined without duplicates. The two also load differently: a missing value
                  // gives this kind its default, while a Joined list stays as it is.
                  JoinedSet };

// What the generic code needs to know about a setting: its key in the stored record, how it is
// typed, and the value used when nothing usable is stored.
struct SettingInfo {
    QString key;
    Kind kind;
    QVariant defaultValue;
};

// Written into each saved record. Raise it together with a new step in runLayoutMigrations: a
// record that already carries this number skips the migrations entirely.
constexpr int kLayoutVersion = 8;

// Rows must stand in the order of the Setting enum, because info() uses the enum value as the
// index. A row in the wrong place would give a setting another one's key, type and default.
const QList<SettingInfo> &settingTable()
{
    static const QList<SettingInfo> table{
        {QStringLiteral("searchEngineId"), Kind::Text, QVariant(QStringLiteral("google"))},
        {QStringLiteral("aiEnabled"), Kind::Bool, QVariant(false)},
        {QStringLiteral("aiProviderId"), Kind::Text, QVariant(QStringLiteral("perplexity"))},
        {QStringLiteral("adBlockEnabled"), Kind::Bool, QVariant(true)},
        {QStringLiteral("backgroundAudioEnabled"), Kind::Bool, QVariant(true)},
        {QStringLiteral("pipAllSites"), Kind::Bool, QVariant(true)},
        {QStringLiteral("preferAudioOnly"), Kind::Bool, QVariant(false)},
        {QStringLiteral("videoAutoplayNext"), Kind::Bool, QVariant(true)},
        {QStringLiteral("youtubeAutoplayNext"), Kind::Bool, QVariant(true)},
        {QStringLiteral("videoBackgroundContinue"), Kind::Bool, QVariant(true)},
        {QStringLiteral("showVideoMenu"), Kind::Bool, QVariant(true)},
        {QStringLiteral("ytRemoveRecommendations"), Kind::Bool, QVariant(false)},
        {QStringLiteral("ytRemoveShorts"), Kind::Bool, QVariant(false)},
        {QStringLiteral("customAdBlockFilters"), Kind::List, QVariant(QStringList())},
        {QStringLiteral("adBlockFilterSubscriptions"), Kind::List, QVariant(QStringList())},
        {QStringLiteral("httpsOnly"), Kind::Bool, QVariant(false)},
        {QStringLiteral("doNotTrack"), Kind::Bool, QVariant(true)},
        {QStringLiteral("clearOnExit"), Kind::Bool, QVariant(false)},
        {QStringLiteral("safeBrowsing"), Kind::Bool, QVariant(true)},
        {QStringLiteral("blockPopups"), Kind::Bool, QVariant(true)},
        {QStringLiteral("blockMixedContent"), Kind::Bool, QVariant(true)},
        {QStringLiteral("lockIncognitoTabs"), Kind::Bool, QVariant(false)},
        {QStringLiteral("blockNotificationPrompts"), Kind::Bool, QVariant(true)},
        {QStringLiteral("appLockEnabled"), Kind::Bool, QVariant(false)},
        {QStringLiteral("textZoomPercent"), Kind::Int, QVariant(100)},
        {QStringLiteral("forceDesktop"), Kind::Bool, QVariant(false)},
        {QStringLiteral("showFullUrl"), Kind::Bool, QVariant(true)},
        {QStringLiteral("forceDark"), Kind::Bool, QVariant(false)},
        {QStringLiteral("forceDarkMode"), Kind::Text, QVariant(QStringLiteral("balanced"))},
        {QStringLiteral("forceDarkDimMedia"), Kind::Bool, QVariant(false)},
        {QStringLiteral("forceDarkExcludedSites"), Kind::List, QVariant(QStringList())},
        {QStringLiteral("showImages"), Kind::Bool, QVariant(true)},
        {QStringLiteral("smoothScrolling"), Kind::Bool, QVariant(true)},
        {QStringLiteral("openSharedUrlsDirectly"), Kind::Bool, QVariant(false)},
        {QStringLiteral("includeBookmarksInSavedLinks"), Kind::Bool, QVariant(false)},
        {QStringLiteral("savedLinksBookmarkUrls"), Kind::List, QVariant(QStringList())},
        {QStringLiteral("autoOpenDownloads"), Kind::Bool, QVariant(false)},
        {QStringLiteral("askDownloadPath"), Kind::Bool, QVariant(false)},
        {QStringLiteral("downloadOnWifiOnly"), Kind::Bool, QVariant(false)},
        {QStringLiteral("saveMediaToPhotos"), Kind::Bool, QVariant(false)},
        {QStringLiteral("strictDownloadsEnabled"), Kind::Bool, QVariant(true)},
        {QStringLiteral("imageLongPressAutoSave"), Kind::Bool, QVariant(false)},
        {QStringLiteral("passwordManager"), Kind::Bool, QVariant(true)},
        {QStringLiteral("savePasswords"), Kind::Bool, QVariant(true)},
        {QStringLiteral("bottomNavEnabled"), Kind::Bool, QVariant(false)},
        {QStringLiteral("translateEngine"), Kind::Text, QVariant(QStringLiteral("google"))},
        {QStringLiteral("quickActionIds"), Kind::Joined, QVariant(BrowserPrefs::defaultQuickActionIds())},
        {QStringLiteral("menuTileIds"), Kind::Joined, QVariant(BrowserPrefs::defaultMenuTileIds())},
        {QStringLiteral("topBarActions"), Kind::Joined, QVariant(BrowserPrefs::defaultTopBarActions())},
        {QStringLiteral("bottomNavActions"), Kind::Joined, QVariant(BrowserPrefs::defaultBottomNavActions())},
        {QStringLiteral("pinnedExtensionIds"), Kind::JoinedSet, QVariant(QStringList())},
        {QStringLiteral("urlPillFlex"), Kind::Int, QVariant(2)},
        {QStringLiteral("compactUrlBar"), Kind::Bool, QVariant(true)},
        {QStringLiteral("menuPlacement"), Kind::Text, QVariant(QStringLiteral("bottom_sheet"))},
        {QStringLiteral("developerExtensionsEnabled"), Kind::Bool, QVariant(false)},
        {QStringLiteral("bottomNavSearchField"), Kind::Bool, QVariant(false)},
        {QStringLiteral("musicLookups"), Kind::Bool, QVariant(true)},
    };
    // Compares only the number of rows, not their order, and only in builds with assertions
    // enabled.
    Q_ASSERT(table.size() == BrowserPrefs::SettingCount);
    return table;
}

const SettingInfo &info(Setting setting)
{
    return settingTable().at(int(setting));
}

using NotifySignal = void (BrowserPrefs::*)();
// Indexed by the Setting number like the settings table, so a new setting needs its signal at the
// same position here.
const NotifySignal kNotify[] = {
    &BrowserPrefs::searchEngineIdChanged,
    &BrowserPrefs::aiEnabledChanged,
    &BrowserPrefs::aiProviderIdChanged,
    &BrowserPrefs::adBlockEnabledChanged,
    &BrowserPrefs::backgroundAudioEnabledChanged,
    &BrowserPrefs::pipAllSitesChanged,
    &BrowserPrefs::preferAudioOnlyChanged,
    &BrowserPrefs::videoAutoplayNextChanged,
    &BrowserPrefs::youtubeAutoplayNextChanged,
    &BrowserPrefs::videoBackgroundContinueChanged,
    &BrowserPrefs::showVideoMenuChanged,
    &BrowserPrefs::ytRemoveRecommendationsChanged,
    &BrowserPrefs::ytRemoveShortsChanged,
    &BrowserPrefs::customAdBlockFiltersChanged,
    &BrowserPrefs::adBlockFilterSubscriptionsChanged,
    &BrowserPrefs::httpsOnlyChanged,
    &BrowserPrefs::doNotTrackChanged,
    &BrowserPrefs::clearOnExitChanged,
    &BrowserPrefs::safeBrowsingChanged,
    &BrowserPrefs::blockPopupsChanged,
    &BrowserPrefs::blockMixedContentChanged,
    &BrowserPrefs::lockIncognitoTabsChanged,
    &BrowserPrefs::blockNotificationPromptsChanged,
    &BrowserPrefs::appLockEnabledChanged,
    &BrowserPrefs::textZoomPercentChanged,
    &BrowserPrefs::forceDesktopChanged,
    &BrowserPrefs::showFullUrlChanged,
    &BrowserPrefs::forceDarkChanged,
    &BrowserPrefs::forceDarkModeChanged,
    &BrowserPrefs::forceDarkDimMediaChanged,
    &BrowserPrefs::forceDarkExcludedSitesChanged,
    &BrowserPrefs::showImagesChanged,
    &BrowserPrefs::smoothScrollingChanged,
    &BrowserPrefs::openSharedUrlsDirectlyChanged,
    &BrowserPrefs::includeBookmarksInSavedLinksChanged,
    &BrowserPrefs::savedLinksBookmarkUrlsChanged,
    &BrowserPrefs::autoOpenDownloadsChanged,
    &BrowserPrefs::askDownloadPathChanged,
    &BrowserPrefs::downloadOnWifiOnlyChanged,
    &BrowserPrefs::saveMediaToPhotosChanged,
    &BrowserPrefs::strictDownloadsEnabledChanged,
    &BrowserPrefs::imageLongPressAutoSaveChanged,
    &BrowserPrefs::passwordManagerChanged,
    &BrowserPrefs::savePasswordsChanged,
    &BrowserPrefs::bottomNavEnabledChanged,
    &BrowserPrefs::translateEngineChanged,
    &BrowserPrefs::quickActionIdsChanged,
    &BrowserPrefs::menuTileIdsChanged,
    &BrowserPrefs::topBarActionsChanged,
    &BrowserPrefs::bottomNavActionsChanged,
    &BrowserPrefs::pinnedExtensionIdsChanged,
    &BrowserPrefs::urlPillFlexChanged,
    &BrowserPrefs::compactUrlBarChanged,
    &BrowserPrefs::menuPlacementChanged,
    &BrowserPrefs::developerExtensionsEnabledChanged,
    &BrowserPrefs::bottomNavSearchFieldChanged,
    &BrowserPrefs::musicLookupsChanged,
};
// Catches a missing or extra signal at compile time; a swapped pair would still compile and
// announce the wrong property.
static_assert(std::size(kNotify) == BrowserPrefs::SettingCount);

// The texts a setting may hold. An empty list means that there is no restriction, which is how
// normalised reads it.
const QStringList &allowedChoices(Setting setting)
{
    static const QStringList none;
    static const QStringList forceDarkModes{QStringLiteral("native"), QStringLiteral("balanced"),
                                            QStringLiteral("deep")};
    static const QStringList menuPlacements{QStringLiteral("bottom_sheet"), QStringLiteral("side_drawer")};
    switch (setting) {
    case Setting::ForceDarkMode:
        return forceDarkModes;
    case Setting::MenuPlacement:
        return menuPlacements;
    default:
        return none;
    }
}

// Keeps the first of equal items and the order of the rest: a, b, a becomes a, b. The comparison
// is exact, so case and blanks matter.
QStringList dedupe(const QStringList &items)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &item : items) {
        if (!seen.contains(item)) {
            seen.insert(item);
            out.append(item);
        }
    }
    return out;
}

// A JSON number holding a whole value that fits an int.
std::optional<int> wholeInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range is tested before the cast because converting an out-of-range double to int is
    // undefined. 3.0 gives 3, while 3.5 and 3000000000 give nothing.
    if (!std::isfinite(number) || number != std::trunc(number) || std::abs(number) > 2147483647.0)
        return std::nullopt;
    return int(number);
}

// No result means "not an array", which callers must be able to tell from an empty array. Items of
// other types are turned into text rather than dropped.
std::optional<QStringList> arrayAsTexts(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &item : array)
        out.append(jsonValueAsText(item));
    return out;
}

// A comma-joined text or a JSON array; blank items are dropped, the others kept as written.
std::optional<QStringList> joinedOrArray(const QJsonValue &value)
{
    std::optional<QStringList> items;
    if (value.isString())
        items = value.toString().split(QLatin1Char(','));
    else
        items = arrayAsTexts(value);
    // "back,,menu" gives back and menu. Blanks around a remaining item are not trimmed.
    if (items)
        items->removeIf([](const QString &item) { return item.trimmed().isEmpty(); });
    return items;
}

// Puts `item` just before "menu", or at the end when there is no "menu"; false when already there.
bool insertBeforeMenu(QStringList &list, const QString &item)
{
    // Makes the insertion harmless to repeat: an item the user already placed keeps its position.
    if (list.contains(item))
        return false;
    const qsizetype menu = list.indexOf(QStringLiteral("menu"));
    if (menu < 0)
        list.append(item);
    else
        list.insert(menu, item);
    return true;
}

} // namespace

// This text is part of the stored data. Under another key initialize would find no record and put
// every setting at its default.
QString BrowserPrefs::recordKey()
{
    return QStringLiteral("browser_prefs_v1");
}

QString BrowserPrefs::legacyHttpsOnlyKey()
{
    return QStringLiteral("bs_https_upgrade");
}

QString BrowserPrefs::hostPolicyKey()
{
    return QStringLiteral("corvane_dl_host_policy_v1");
}

QString BrowserPrefs::mcpServersKey()
{
    return QStringLiteral("corvane_mcp_servers_v1");
}

BrowserPrefs::BrowserPrefs(platform::PrefsStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    // Sets the values directly, without signals. Nothing is read from the store until initialize
    // runs.
    for (int i = 0; i < SettingCount; ++i)
        m_values[i] = settingTable().at(i).defaultValue;
}

BrowserPrefs::~BrowserPrefs() = default;

// Built on the first call, and holds only the table's defaults until initialize is called on it.
BrowserPrefs &BrowserPrefs::instance()
{
    static BrowserPrefs prefs;
    return prefs;
}

// Falls back to the shared store when none was passed in. The choice is made here on each call, so
// the rest of the class goes through store() and not m_store.
platform::PrefsStore &BrowserPrefs::store() const
{
    return m_store ? *m_store : platform::PrefsStore::instance();
}

QString BrowserPrefs::keyOf(Setting setting)
{
    return info(setting).key;
}

// The inverse of keyOf: the row number of the matching key is the Setting. The match is exact, and
// an unknown key gives nothing.
std::optional<BrowserPrefs::Setting> BrowserPrefs::settingForKey(const QString &key)
{
    const auto &table = settingTable();
    for (int i = 0; i < table.size(); ++i) {
        if (table.at(i).key == key)
            return Setting(i);
    }
    return std::nullopt;
}

QVariant BrowserPrefs::defaultValue(Setting setting)
{
    return info(setting).defaultValue;
}

// Also the layout that migrating a record without a version arrives at, so a change here calls for
// a matching migration step.
QStringList BrowserPrefs::defaultTopBarActions()
{
    return {QStringLiteral("back"), QStringLiteral("forward"), QStringLiteral("app_home"),
            QStringLiteral("url_bar"), QStringLiteral("tabs"), QStringLiteral("downloads"),
            QStringLiteral("menu")};
}

QStringList BrowserPrefs::defaultBottomNavActions()
{
    return {QStringLiteral("back"), QStringLiteral("forward"), QStringLiteral("search"),
            QStringLiteral("app_home"), QStringLiteral("tabs"), QStringLiteral("downloads"),
            QStringLiteral("menu")};
}

// An id added here reaches new records and a toolbar reset. A stored list gets it only when a
// migration step adds it, as the one for versions below 5 does.
QStringList BrowserPrefs::defaultQuickActionIds()
{
    return QStringLiteral("back,forward,reload,reload_no_cache,app_home,home,search,voice_search,qr_scan,"
                          "tabs,new_tab,incognito,downloads,clear_downloads,bookmarks,add_bookmark,history,"
                          "extensions,find,translate,read_mode,save_page,share_page,copy_link,add_to_home,"
                          "media_detection,zoom_in,zoom_out,scroll_to_top,fullscreen,print,desktop_site,"
                          "ad_blocker,bottom_nav,search_engine,settings,customize_toolbar,menu")
        .split(QLatin1Char(','));
}

// loadToolbarLists takes a stored tile list as it stands, apart from putting "settings" back, so a
// tile added here does not show up in lists that are already stored.
QStringList BrowserPrefs::defaultMenuTileIds()
{
    return QStringLiteral("find_in_page,desktop_site,share_page,add_to_home,copy_link,save_page,translate,"
                          "read_mode,add_bookmark,bottom_nav,customize_toolbar,ad_block,force_dark,new_tab,"
                          "history,bookmarks,extensions,downloads,media_detection,safety_center,settings,"
                          "clear_downloads,debug")
        .split(QLatin1Char(','));
}

// The gate that set and assign both use: it gives the value in the form that is stored, or nothing
// when it must be refused. Types are not converted loosely; the number 1, for example, is not
// accepted for a Bool setting.
std::optional<QVariant> BrowserPrefs::normalised(Setting setting, const QVariant &value)
{
    const SettingInfo &entry = info(setting);
    switch (entry.kind) {
    case Kind::Bool:
        if (value.typeId() == QMetaType::Bool)
            return value.toBool();
        break;
    case Kind::Int:
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double: {
            // Numbers from QML arrive as doubles; only whole values within int range count.
            const double number = value.toDouble();
            // 2.0 becomes 2 and 2.5 is refused. NaN fails the first comparison and infinity the
            // second, so neither reaches the cast.
            if (number == std::trunc(number) && std::abs(number) <= 2147483647.0)
                return int(number);
            break;
        }
        default:
            break;
        }
        break;
    case Kind::Text:
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString();
            const QStringList &choices = allowedChoices(setting);
            // Settings without a list of choices take any text, empty text included.
            if (choices.isEmpty() || choices.contains(text))
                return text;
        }
        break;
    case Kind::List:
    case Kind::Joined:
    case Kind::JoinedSet: {
        QStringList list;
        if (value.typeId() == QMetaType::QStringList) {
            list = value.toStringList();
        } else if (value.typeId() == QMetaType::QVariantList) {
            const QVariantList items = value.toList();
            for (const QVariant &item : items) {
                // One item that is not text refuses the whole list, so a caller's mistake does not
                // store half of it.
                if (item.typeId() != QMetaType::QString)
                    return std::nullopt;
                list.append(item.toString());
            }
        } else {
            return std::nullopt;
        }
        if (entry.kind == Kind::List)
            return list;
        // The joined forms are stored as one comma-separated text: an item holding a comma (or
        // nothing but blanks) would come back as other items or not at all.
        const bool storable = std::none_of(list.cbegin(), list.cend(), [](const QString &item) {
            return item.contains(QLatin1Char(',')) || item.trimmed().isEmpty();
        });
        // An empty list passes, since it has no item that could break the joined form.
        if (!storable)
            return std::nullopt;
        // Only JoinedSet drops repeats; a toolbar list keeps them as given.
        return entry.kind == Kind::JoinedSet ? dedupe(list) : list;
    }
    }
    return std::nullopt;
}

// Changes the value in memory and announces it, but does not write it: the caller must call save()
// afterwards. False means either refused or unchanged.
bool BrowserPrefs::assign(Setting setting, const QVariant &value)
{
    const std::optional<QVariant> accepted = normalised(setting, value);
    if (!accepted) {
        qCWarning(lcSettings) << "refused a value for" << keyOf(setting) << "of type" << value.metaType().name();
        return false;
    }
    // An equal value sends no signal, which lets loading and resetting assign everything without
    // announcing settings that stayed the same.
    if (m_values[int(setting)] == *accepted)
        return false;
    // Stored before the signals go out, so a slot that reads the setting already sees the new
    // value.
    m_values[int(setting)] = *accepted;
    // Taken out first: GCC's bounds check of a member-function pointer called straight from the
    // array reads a stale index when it optimises for debugging (the sanitizer build).
    const NotifySignal notify = kNotify[int(setting)];
    emit(this->*notify)();
    emit settingChanged(setting);
    return true;
}

bool BrowserPrefs::set(Setting setting, const QVariant &value)
{
    // Checked ahead of assign because assign's false does not tell a refusal from an unchanged
    // value, and because a refused value must not set the choice flag below.
    if (!normalised(setting, value)) {
        qCWarning(lcSettings) << "refused a value for" << keyOf(setting) << "of type" << value.metaType().name();
        return false;
    }
    // Marks the value as the user's own choice, even if it equals the current one.
    // loadRuledSettings ignores a stored showFullUrl without this mark, so it has to be set before
    // save().
    if (setting == Setting::ShowFullUrl)
        m_showFullUrlDesktopChoiceSet = true;
    assign(setting, value);
    // Written even when the value did not change, since the choice flag may have.
    save();
    return true;
}

// Builds the record afresh from the values in memory, in table order. Keys that are not written
// here, such as the older "viewFullUrl", vanish from the store with the next save.
void BrowserPrefs::save()
{
    OrderedJsonObject record;
    const auto &table = settingTable();
    for (int i = 0; i < table.size(); ++i) {
        const SettingInfo &entry = table.at(i);
        const QVariant &value = m_values[i];
        switch (entry.kind) {
        case Kind::Bool:
            record.insert(entry.key, value.toBool());
            break;
        case Kind::Int:
            record.insert(entry.key, value.toInt());
            break;
        case Kind::Text:
            record.insert(entry.key, value.toString());
            break;
        case Kind::List:
            record.insert(entry.key, QJsonArray::fromStringList(value.toStringList()));
            break;
        case Kind::Joined:
        case Kind::JoinedSet:
            // Items are joined without escaping, which is why normalised refuses an item that
            // holds a comma.
            record.insert(entry.key, value.toStringList().join(QLatin1Char(',')));
            break;
        }
        if (Setting(i) == Setting::ShowFullUrl)
            record.insert(QStringLiteral("showFullUrlDesktopChoiceSet"), m_showFullUrlDesktopChoiceSet);
    }
    // Every record is stamped as current, so old toolbar lists must have been migrated before the
    // first save; otherwise their steps would be skipped from then on.
    record.insert(QStringLiteral("topBarLayoutVersion"), kLayoutVersion);
    store().setString(recordKey(), QString::fromUtf8(record.toJson()));
}

// Reads everything from the store. It can be called again after the stored data has changed:
// values are replaced and only real changes are announced.
void BrowserPrefs::initialize()
{
    const std::optional<QString> text = store().getString(recordKey());
    bool recordHoldsHttpsOnly = false;
    // An empty text is treated like a missing record and leads to the defaults.
    if (text && !text->isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
        // Only a true or false in the record counts as holding the switch; a value of another type
        // leaves the decision to the separate key.
        recordHoldsHttpsOnly = document.isObject() && document.object().value(keyOf(Setting::HttpsOnly)).isBool();
        if (document.isObject())
            loadRecord(document.object());
        else
            qCWarning(lcSettings) << "the stored browser preferences are unreadable; keeping the current values";
    } else {
        // No record (a first start, or the data was deleted since the last read): every setting is at
        // its default, so the next save cannot write deleted values back.
        for (int i = 0; i < SettingCount; ++i)
            assign(Setting(i), settingTable().at(i).defaultValue);
        m_showFullUrlDesktopChoiceSet = false;
    }
    // Earlier versions also kept the HTTPS-only switch under a key of its own. Its value counts
    // once, where the record does not hold the switch; then only the record carries it.
    if (const std::optional<bool> old = store().getBool(legacyHttpsOnlyKey())) {
        // With no record and the separate key at true, the loop above has set the switch to false,
        // this sets it to true, and save() creates a record that holds true.
        if (!recordHoldsHttpsOnly)
            assign(Setting::HttpsOnly, *old);
        store().remove(legacyHttpsOnlyKey());
        save();
    }
    // These two lists have store keys of their own, so they are read even when the main record is
    // missing or unreadable.
    loadHostPolicy();
    loadMcpServers();
}

namespace {

// Settings whose stored value follows rules of its own, read after the general rule.
bool hasOwnLoadRule(Setting setting)
{
    switch (setting) {
    case Setting::YoutubeAutoplayNext:
    case Setting::ShowFullUrl:
    case Setting::ForceDarkMode:
    case Setting::MenuPlacement:
    case Setting::UrlPillFlex:
        return true;
    default:
        return false;
    }
}

// The general rule: a value of the setting's own type is taken; anything else (absent, null,
// another type) gives the default. None for a value the general rule does not read.
std::optional<QVariant> typedValue(const SettingInfo &entry, const QJsonValue &stored)
{
    // Starting from the default means that a key missing from the record resets the setting on a
    // repeated read, instead of leaving the earlier value.
    QVariant loaded = entry.defaultValue;
    switch (entry.kind) {
    case Kind::Bool:
        if (stored.isBool())
            loaded = stored.toBool();
        break;
    case Kind::Int:
        if (const auto number = wholeInt(stored))
            loaded = *number;
        break;
    case Kind::Text:
        if (stored.isString())
            loaded = stored.toString();
        break;
    case Kind::List:
        if (const auto items = arrayAsTexts(stored))
            loaded = *items;
        break;
    case Kind::JoinedSet:
        if (const auto items = joinedOrArray(stored))
            loaded = dedupe(*items);
        break;
    case Kind::Joined:
        // Toolbar lists below: an empty or unusable value keeps the current list.
        return std::nullopt;
    }
    return loaded;
}

// The lists whose items are cleaned on the way in.
QVariant cleanedItems(Setting setting, const QVariant &loaded)
{
    if (setting == Setting::ForceDarkExcludedSites) {
        QStringList hosts;
        const QStringList items = loaded.toStringList();
        for (const QString &item : items) {
            if (const auto host = BrowserPrefs::normalizeForceDarkHost(item))
                hosts.append(*host);
        }
        hosts = dedupe(hosts);
        hosts.sort();
        return hosts;
    }
    if (setting == Setting::SavedLinksBookmarkUrls) {
        QStringList urls;
        const QStringList items = loaded.toStringList();
        for (const QString &item : items) {
            if (!item.trimmed().isEmpty())
                urls.append(item.trimmed());
        }
        // Trimmed first, so that entries differing only in outer blanks count as one. The order
        // stays as stored.
        return dedupe(urls);
    }
    return loaded;
}

// The toolbar layout's version in the record (0: none).
int storedLayoutVersion(const QJsonObject &record)
{
    int version = 0;
    if (const QJsonValue stored = record.value(QStringLiteral("topBarLayoutVersion")); stored.isDouble()) {
        const double number = stored.toDouble();
        if (std::isfinite(number))
            version = int(std::clamp(std::trunc(number), -1.0, 1000.0));
    }
    return version;
}

} // namespace

// The order matters at the end: the migrations start from the toolbar lists in memory, so the
// stored lists must be loaded first.
void BrowserPrefs::loadRecord(const QJsonObject &record)
{
    loadTypedSettings(record);
    loadRuledSettings(record);
    loadToolbarLists(record);
    runLayoutMigrations(storedLayoutVersion(record));
}

void BrowserPrefs::loadTypedSettings(const QJsonObject &record)
{
    const auto &table = settingTable();
    for (int i = 0; i < table.size(); ++i) {
        const Setting setting = Setting(i);
        // Skipped so that the general rule does not first assign and announce a value that the
        // setting's own rule would then correct.
        if (hasOwnLoadRule(setting))
            continue;
        const SettingInfo &entry = table.at(i);
        // Toolbar lists give no result here and wait for loadToolbarLists; the other kinds yield a
        // value or their default.
        if (const std::optional<QVariant> loaded = typedValue(entry, record.value(entry.key)))
            assign(setting, cleanedItems(setting, *loaded));
    }
}

// Reads one setting straight from a store, without a BrowserPrefs object. Only the general rule
// and the item cleaning apply: the rules of loadRuledSettings and the migrations do not, and a
// toolbar list gives its default.
QVariant BrowserPrefs::storedValue(const platform::PrefsStore &store, Setting setting)
{
    const std::optional<QString> text = store.getString(recordKey());
    if (!text || text->isEmpty())
        return defaultValue(setting);
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    const SettingInfo &entry = settingTable().at(int(setting));
    // A text that is not a JSON object yields an empty object, so the key is missing and the
    // default results.
    if (const std::optional<QVariant> loaded = typedValue(entry, document.object().value(entry.key)))
        return cleanedItems(setting, *loaded);
    return defaultValue(setting);
}

void BrowserPrefs::loadRuledSettings(const QJsonObject &record)
{
    // A record without a YouTube switch of its own takes over the general autoplay switch: with
    // only videoAutoplayNext at false, both end up false. With neither, the result is true.
    const QJsonValue youtubeNext = record.value(QStringLiteral("youtubeAutoplayNext"));
    const QJsonValue videoNext = record.value(QStringLiteral("videoAutoplayNext"));
    assign(Setting::YoutubeAutoplayNext,
           youtubeNext.isBool() ? youtubeNext.toBool() : videoNext.isBool() ? videoNext.toBool()
                                                                            : true);

    // The full URL shows until the user has turned it off through set(); older records carried
    // values that were never the user's choice.
    QJsonValue fullUrl = record.value(QStringLiteral("showFullUrl"));
    // The older key is read only when the newer one is absent. A null stored under the newer key
    // is present, so it does not bring the older one in.
    if (fullUrl.isUndefined())
        fullUrl = record.value(QStringLiteral("viewFullUrl"));
    const QJsonValue choiceSet = record.value(QStringLiteral("showFullUrlDesktopChoiceSet"));
    // Read before the value is assigned, because the next line depends on it. A stored false
    // without the flag therefore loads as true.
    m_showFullUrlDesktopChoiceSet = choiceSet.isBool() && choiceSet.toBool();
    assign(Setting::ShowFullUrl, m_showFullUrlDesktopChoiceSet && fullUrl.isBool() ? fullUrl.toBool() : true);

    // Unknown choices are ignored: the current value stays.
    for (const Setting setting : {Setting::ForceDarkMode, Setting::MenuPlacement}) {
        const QJsonValue stored = record.value(keyOf(setting));
        if (stored.isString() && allowedChoices(setting).contains(stored.toString()))
            assign(setting, stored.toString());
    }

    if (const QJsonValue flex = record.value(QStringLiteral("urlPillFlex")); flex.isDouble()) {
        const double number = flex.toDouble();
        if (std::isfinite(number))
            assign(Setting::UrlPillFlex, int(std::clamp(std::trunc(number), 1.0, 5.0)));
    }
}

void BrowserPrefs::loadToolbarLists(const QJsonObject &record)
{
    for (const Setting setting :
         {Setting::QuickActionIds, Setting::MenuTileIds, Setting::TopBarActions, Setting::BottomNavActions}) {
        std::optional<QStringList> items = joinedOrArray(record.value(keyOf(setting)));
        // A missing, unusable or empty list leaves the one in memory, so a toolbar does not come
        // up without buttons.
        if (!items || items->isEmpty())
            continue;
        // Puts the tile back at the end, so the menu keeps its way to the settings even if the
        // stored list lacks it.
        if (setting == Setting::MenuTileIds && !items->contains(QStringLiteral("settings")))
            items->append(QStringLiteral("settings"));
        // An item holding a comma (only possible in an array) cannot be stored: the list is ignored.
        if (normalised(setting, *items))
            assign(setting, *items);
    }
}

// Brings the toolbar lists from the stored layout version up to kLayoutVersion. The steps run in
// ascending order and build on each other. Starting at version 0, the top bar first becomes
// app_home, url_bar, tabs, downloads, menu; the last step then puts back and forward in front,
// which equals defaultTopBarActions.
void BrowserPrefs::runLayoutMigrations(int storedVersion)
{
    if (storedVersion >= kLayoutVersion)
        return;
    // Both bars are changed as copies and assigned once at the end, so listeners do not see the
    // layouts in between.
    QStringList topBar = topBarActions();
    QStringList bottomNav = bottomNavActions();
    // The one step that throws the stored bars away. Its lists are fixed and not taken from the
    // default functions, because the later steps add the missing items to them.
    if (storedVersion < 2) {
        topBar = {QStringLiteral("app_home"), QStringLiteral("url_bar"), QStringLiteral("tabs"),
                  QStringLiteral("downloads"), QStringLiteral("menu")};
        bottomNav = {QStringLiteral("back"), QStringLiteral("forward"), QStringLiteral("search"),
                     QStringLiteral("app_home"), QStringLiteral("tabs"), QStringLiteral("menu")};
    }
    if (storedVersion < 5) {
        QStringList quick = quickActionIds();
        const QStringList defaults = defaultQuickActionIds();
        // Missing actions go to the end, so the order the user chose for the others is kept.
        for (const QString &id : defaults) {
            if (!quick.contains(id))
                quick.append(id);
        }
        assign(Setting::QuickActionIds, quick);
    }
    if (storedVersion < 7) {
        // For a bottom bar that comes from the first step, this puts downloads between tabs and
        // menu, which gives defaultBottomNavActions.
        insertBeforeMenu(topBar, QStringLiteral("downloads"));
        insertBeforeMenu(bottomNav, QStringLiteral("downloads"));
    }
    if (storedVersion < 8) {
        if (!topBar.contains(QStringLiteral("back")))
            topBar.prepend(QStringLiteral("back"));
        // "back" is certain to be in the list by now, so its index is valid and "forward" lands
        // right behind it: back, tabs becomes back, forward, tabs.
        if (!topBar.contains(QStringLiteral("forward")))
            topBar.insert(topBar.indexOf(QStringLiteral("back")) + 1, QStringLiteral("forward"));
    }
    assign(Setting::TopBarActions, topBar);
    assign(Setting::BottomNavActions, bottomNav);
    // One write carries every step and the current layout version, so no step runs twice.
    save();
}

// Restores the bars, the quick actions, the menu placement and the search field, then writes once.
// The menu tiles and the width of the address field keep their values.
void BrowserPrefs::resetToolbarLayout()
{
    assign(Setting::TopBarActions, defaultTopBarActions());
    assign(Setting::BottomNavActions, defaultBottomNavActions());
    assign(Setting::QuickActionIds, defaultQuickActionIds());
    assign(Setting::MenuPlacement, QStringLiteral("bottom_sheet"));
    assign(Setting::BottomNavSearchField, false);
    save();
}

std::optional<QString> BrowserPrefs::normalizeForceDarkHost(const QString &siteOrUrl)
{
    QString text = siteOrUrl.trimmed().toLower();
    if (text.isEmpty())
        return std::nullopt;
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); }))
        return std::nullopt;
    // Without a scheme QUrl would take the host for a path, and the host would come out empty.
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("https://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    QString host = url.host().toLower();
    if (host.startsWith(QStringLiteral("www.")))
        host.remove(0, 4);
    if (host.isEmpty())
        return std::nullopt;
    return host;
}

bool BrowserPrefs::isForceDarkExcluded(const QString &url) const
{
    const std::optional<QString> host = normalizeForceDarkHost(url);
    if (!host)
        return false;
    const QStringList sites = forceDarkExcludedSites();
    return std::any_of(sites.cbegin(), sites.cend(), [&host](const QString &site) {
        // A listed site covers its subdomains: "example.org" excludes "m.example.org". The dot
        // keeps "notexample.org" out.
        return *host == site || host->endsWith(QLatin1Char('.') + site);
    });
}

// False means only that no host could be read; a site that is already listed gives true.
bool BrowserPrefs::addForceDarkExcludedSite(const QString &siteOrUrl)
{
    const std::optional<QString> host = normalizeForceDarkHost(siteOrUrl);
    if (!host)
        return false;
    QStringList sites = forceDarkExcludedSites();
    if (!sites.contains(*host))
        sites.append(*host);
    // Sorted as on loading, so reading the record back gives an equal list and no change signal.
    sites.sort();
    assign(Setting::ForceDarkExcludedSites, sites);
    save();
    return true;
}

void BrowserPrefs::removeForceDarkExcludedSite(const QString &host)
{
    QStringList sites = forceDarkExcludedSites();
    sites.removeAll(host);
    assign(Setting::ForceDarkExcludedSites, sites);
    save();
}

SearchEngine BrowserPrefs::searchEngine() const
{
    return SearchEngine::byId(searchEngineId());
}

AiProvider BrowserPrefs::aiProvider() const
{
    return AiProvider::byId(aiProviderId());
}

QString BrowserPrefs::buildSearchUrl(const QString &query) const
{
    // The assistant goes before every search engine, the user's own included.
    if (aiEnabled())
        return aiProvider().search(query);
    // A chosen engine of the user's own searches with its own URL; one that cannot (not http or
    // https, or gone) searches with the first built-in engine.
    if (const CustomEngineList *custom = SettingsNeighbours::current().customEngines) {
        const QString id = searchEngineId();
        for (const CustomEngineEntry &entry : custom->engines()) {
            if (entry.id != id)
                continue;
            const QString url = entry.search(query);
            if (!url.isEmpty())
                return url;
            // The chosen engine has been found but cannot search, so no other entry is tried and
            // the built-in engine below answers.
            break;
        }
    }
    return searchEngine().search(query);
}

// Remembers the answer for one host and writes the whole map at once under its own key, apart from
// the settings record. Host and answer are trimmed and lower-cased; an empty host, or an answer
// other than allow or block, is ignored without a message.
void BrowserPrefs::setDownloadHostPolicy(const QString &host, const QString &policy)
{
    const QString key = host.trimmed().toLower();
    const QString answer = policy.trimmed().toLower();
    if (key.isEmpty() || (answer != QStringLiteral("allow") && answer != QStringLiteral("block")))
        return;
    m_hostPolicy.insert(key, answer);
    QJsonObject map;
    for (auto it = m_hostPolicy.cbegin(); it != m_hostPolicy.cend(); ++it)
        map.insert(it.key(), it.value());
    store().setString(hostPolicyKey(), QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact)));
}

// Gives "allow", "block" or empty text when there is no answer. The host must match as a whole: an
// answer for "example.org" does not apply to "cdn.example.org".
QString BrowserPrefs::getDownloadHostPolicy(const QString &host) const
{
    const QString key = host.trimmed().toLower();
    return key.isEmpty() ? QString() : m_hostPolicy.value(key);
}

void BrowserPrefs::loadHostPolicy()
{
    const std::optional<QString> text = store().getString(hostPolicyKey());
    // A key that is gone means the answers were deleted, so they are forgotten here too. A key
    // that is present but empty or unreadable leaves the answers in memory.
    if (!store().contains(hostPolicyKey()))
        m_hostPolicy.clear();
    if (!text || text->isEmpty())
        return;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject())
        return;
    // Cleared only once the text has proved to be an object, so a damaged text does not cost the
    // current answers.
    m_hostPolicy.clear();
    const QJsonObject map = document.object();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const QString host = it.key().trimmed().toLower();
        const QString policy = jsonValueAsText(it.value()).trimmed().toLower();
        // The same rule as in setDownloadHostPolicy, so stored entries with other answers are not
        // taken over.
        if (!host.isEmpty() && (policy == QStringLiteral("allow") || policy == QStringLiteral("block")))
            m_hostPolicy.insert(host, policy);
    }
}

// Gives copies in list order, so changing them does not touch the stored servers; changes go
// through upsertMcpServer.
QList<McpServer> BrowserPrefs::enabledMcpServers() const
{
    QList<McpServer> out;
    std::copy_if(m_mcpServers.cbegin(), m_mcpServers.cend(), std::back_inserter(out),
                 [](const McpServer &server) { return server.enabled; });
    return out;
}

bool BrowserPrefs::upsertMcpServer(const McpServer &server)
{
    // A server without an id or address would be dropped by the next load: refuse it now instead.
    if (server.id.trimmed().isEmpty() || server.url.trimmed().isEmpty()) {
        qCWarning(lcSettings) << "refused a tool server without an id or address";
        return false;
    }
    // Servers are told apart by id alone. A known one is replaced in place and keeps its position,
    // a new one goes to the end.
    const auto it = std::find_if(m_mcpServers.begin(), m_mcpServers.end(),
                                 [&server](const McpServer &existing) { return existing.id == server.id; });
    if (it != m_mcpServers.end())
        *it = server;
    else
        m_mcpServers.append(server);
    // Sent before the write, so a slot finds the new list in memory while the store still has the
    // old text.
    emit mcpServersChanged();
    saveMcpServers();
    return true;
}

void BrowserPrefs::removeMcpServer(const QString &id)
{
    const qsizetype removed = m_mcpServers.removeIf([&id](const McpServer &server) { return server.id == id; });
    // An unknown id changes nothing, so there is neither a signal nor a write.
    if (removed == 0)
        return;
    emit mcpServersChanged();
    saveMcpServers();
}

// Writes the complete list, disabled servers included, because the enabled flag only filters in
// enabledMcpServers.
void BrowserPrefs::saveMcpServers()
{
    QList<QByteArray> items;
    for (const McpServer &server : std::as_const(m_mcpServers))
        items.append(server.toJson());
    store().setString(mcpServersKey(), QString::fromUtf8(encodeJsonArray(items)));
}

void BrowserPrefs::loadMcpServers()
{
    const std::optional<QString> text = store().getString(mcpServersKey());
    if (!store().contains(mcpServersKey()) && !m_mcpServers.isEmpty()) {
        // The list was deleted since the last read.
        m_mcpServers.clear();
        emit mcpServersChanged();
    }
    // After a deletion the list is already empty at this point; with an empty text under an
    // existing key the current list stays.
    if (!text || text->isEmpty())
        return;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isArray())
        return;
    QList<McpServer> servers;
    const QJsonArray array = document.array();
    for (const QJsonValue &item : array) {
        // An entry that cannot be read is left out, and the rest of the list still loads.
        if (auto server = McpServer::fromJson(item))
            servers.append(*server);
    }
    // Compared as a whole, so reading an unchanged list again sends no signal.
    if (servers != m_mcpServers) {
        m_mcpServers = servers;
        emit mcpServersChanged();
    }
}

} // namespace corvane::settings
