/*
 * Looks up the texts of the browser window, its menus, settings and extension parts. A catalog's
 * builder function goes to tablesFor, for all locales or for the one asked for, and its lookup
 * code then runs a fallback chain on the result. Catalogs differ in how a text is stored (under
 * its key, by position in a list or joined row, or one per locale) and in how the chain treats
 * country and script. BrowserExtraStrings asks the extension catalogs first, relying on nullopt
 * for a miss, and browserChromeLabel() tries BrowserExtraStrings and then the chrome settings,
 * relying on the key coming back.
 */
#include "i18n/browserwindowstrings.h"

namespace corvane::i18n {

namespace {

const QString kEn = QStringLiteral("en");

QString text(const FlatTable &table, const QString &tag)
{
    return tag.isEmpty() ? QString() : table.value(tag);
}

} // namespace

// The country wins over the script: zh_Hant_HK gives zh_HK, and zh_Hant alone gives zh_TW. An
// empty result means nothing more specific than the language is known, and callers test for it
// before searching.
QString firstTag(const AppLocale &locale)
{
    if (locale.hasCountry())
        return locale.regionalTag();
    if (locale.script() == QLatin1String("Hant"))
        return locale.language() + QStringLiteral("_TW");
    return {};
}

// ---- ExtensionStrings

namespace {
IndexedTable extensionTable(const data::LocaleScope &scope)
{
    return data::indexedTable(QStringLiteral("extension"), QStringLiteral("main"), scope);
}
} // namespace

const IndexedTable &ExtensionStrings::table()
{
    return data::tablesFor<&extensionTable>(data::LocaleScope::all());
}

std::optional<QString> ExtensionStrings::get(const AppLocale &locale, const QString &key)
{
    return lookup(data::tablesFor<&extensionTable>(locale), locale, key);
}

// The list is chosen first and the position read from it afterwards. For pt_BR the tries are
// pt_BR, pt and en; once a list is found, one too short for the key gives nullopt and not the
// English text.
std::optional<QString> ExtensionStrings::lookup(const IndexedTable &table, const AppLocale &locale, const QString &key)
{
    const qsizetype index = table.keys.indexOf(key);
    if (index < 0)
        return std::nullopt;
    const QString tag = firstTag(locale);
    // constEnd() stands for not found, so an empty tag falls straight through to the language.
    auto list = tag.isEmpty() ? table.texts.constEnd() : table.texts.constFind(tag);
    if (list == table.texts.constEnd())
        list = table.texts.constFind(locale.language());
    if (list == table.texts.constEnd())
        list = table.texts.constFind(kEn);
    if (list == table.texts.constEnd() || index >= list->size())
        return std::nullopt;
    return list->at(index);
}

// ---- ExtensionPermissionStrings

namespace {
JoinedTable extensionPermissionTable(const data::LocaleScope &scope)
{
    return data::joinedTable(QStringLiteral("extension_permission"), QStringLiteral("main"), scope);
}
} // namespace

const JoinedTable &ExtensionPermissionStrings::table()
{
    return data::tablesFor<&extensionPermissionTable>(data::LocaleScope::all());
}

std::optional<QString> ExtensionPermissionStrings::get(const AppLocale &locale, const QString &key)
{
    return lookup(data::tablesFor<&extensionPermissionTable>(locale), locale, key);
}

// Chooses the row as ExtensionStrings::lookup() chooses its list, but the texts sit in one string
// that has to be split. The length is checked only against this key's position, so a short row
// still serves its earlier keys: a|b answers positions 0 and 1 and gives nullopt for 2.
std::optional<QString> ExtensionPermissionStrings::lookup(const JoinedTable &table, const AppLocale &locale,
                                                          const QString &key)
{
    const qsizetype index = table.keys.indexOf(key);
    if (index < 0)
        return std::nullopt;
    const QString tag = firstTag(locale);
    auto row = tag.isEmpty() ? table.rows.constEnd() : table.rows.constFind(tag);
    if (row == table.rows.constEnd())
        row = table.rows.constFind(locale.language());
    if (row == table.rows.constEnd())
        row = table.rows.constFind(kEn);
    if (row == table.rows.constEnd())
        return std::nullopt;
    const QStringList parts = row->split(table.separator);
    if (index >= parts.size())
        return std::nullopt;
    return parts.at(index); // an empty part is an empty text, not a miss
}

// ---- BrowserExtraStrings

namespace {
BrowserExtraStrings::Tables browserExtraTables(const data::LocaleScope &scope)
{
    return {data::keyTable(QStringLiteral("browser_extra"), QStringLiteral("main"), scope),
            data::flatTable(QStringLiteral("browser_extra"), QStringLiteral("override"), scope)};
}
} // namespace

const BrowserExtraStrings::Tables &BrowserExtraStrings::tables()
{
    return data::tablesFor<&browserExtraTables>(data::LocaleScope::all());
}

QString BrowserExtraStrings::get(const QString &key)
{
    return getForLocale(currentLocale(), key);
}

QString BrowserExtraStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return lookup(data::tablesFor<&browserExtraTables>(locale), locale, key);
}

// The two extension catalogs come first and are read from their own tables, not from those passed
// in. Their chains include English, so an English extension text is returned before a translated
// one under the same key in main. main is nested the other way round from a LocaleTable: key
// first, then locale.
QString BrowserExtraStrings::lookup(const Tables &tables, const AppLocale &locale, const QString &key)
{
    if (auto text = ExtensionPermissionStrings::get(locale, key))
        return *text;
    if (auto text = ExtensionStrings::get(locale, key))
        return *text;
    const auto entry = tables.main.constFind(key);
    if (entry == tables.main.constEnd())
        return key;
    const QString tag = firstTag(locale);
    if (!tag.isEmpty()) {
        const auto own = entry->constFind(tag);
        if (own != entry->constEnd())
            return *own;
        // Reached when the key has no zh_TW text of its own in main; the override then comes
        // before the plain zh text. A key missing from main has already returned, so an override
        // alone is not enough. zh_HK does not get here, as its tag differs.
        if (tag == QLatin1String("zh_TW")) {
            const auto override = tables.zhTwOverride.constFind(key);
            if (override != tables.zhTwOverride.constEnd())
                return *override;
        }
    }
    const auto language = entry->constFind(locale.language());
    if (language != entry->constEnd())
        return *language;
    return entry->value(kEn, key);
}

QString BrowserExtraStrings::matchResult(int current, int total)
{
    return matchResultForLocale(currentLocale(), current, total);
}

// Match 3 of 12 reads 3 von 12 in German and 3/12 in a language without an entry below, English
// among them. A total of 0 gives the no_matches text whatever current is. QString::number() writes
// plain 0-9 digits in any locale.
QString BrowserExtraStrings::matchResultForLocale(const AppLocale &locale, int current, int total)
{
    if (total == 0)
        return getForLocale(locale, QStringLiteral("no_matches"));
    // Filled on the first call and keyed by the bare language, so pt_BR uses the pt word. The
    // spaces belong to the word, because the numbers are joined to it directly.
    static const QHash<QString, QString> joiners = [] {
        QHash<QString, QString> map;
        const auto add = [&map](std::initializer_list<const char *> codes, const QString &word) {
            for (const char *code : codes)
                map.insert(QString::fromLatin1(code), word);
        };
        add({"es", "pt"}, QStringLiteral(" de "));
        add({"ar"}, QStringLiteral(" من "));
        add({"hi"}, QStringLiteral(" का "));
        add({"ur", "fa"}, QStringLiteral(" از "));
        add({"bn"}, QStringLiteral(" এর "));
        add({"tl"}, QStringLiteral(" ng "));
        add({"ne"}, QStringLiteral(" को "));
        add({"si"}, QStringLiteral(" න් "));
        add({"ta"}, QStringLiteral(" இல் "));
        add({"fr"}, QStringLiteral(" sur "));
        add({"de"}, QStringLiteral(" von "));
        add({"ru"}, QStringLiteral(" из "));
        add({"it"}, QStringLiteral(" di "));
        add({"nl"}, QStringLiteral(" van "));
        add({"pl", "cs"}, QStringLiteral(" z "));
        add({"sv", "no"}, QStringLiteral(" av "));
        add({"el"}, QStringLiteral(" από "));
        add({"da"}, QStringLiteral(" af "));
        add({"id"}, QStringLiteral(" dari "));
        add({"th"}, QStringLiteral(" จาก "));
        add({"he"}, QStringLiteral(" מתוך "));
        add({"ms"}, QStringLiteral(" daripada "));
        add({"ja", "ko", "zh", "tr", "vi", "fi", "hu"}, QStringLiteral(" / "));
        return map;
    }();
    return QString::number(current) + joiners.value(locale.language(), QStringLiteral("/")) + QString::number(total);
}

// ---- ExtensionStoreStrings

namespace {
FlatTable extensionStoreTable(const data::LocaleScope &scope)
{
    return data::flatTable(QStringLiteral("extension_store"), QStringLiteral("ext_store_name"), scope);
}
} // namespace

const FlatTable &ExtensionStoreStrings::table()
{
    return data::tablesFor<&extensionStoreTable>(data::LocaleScope::all());
}

QString ExtensionStoreStrings::get()
{
    return getForLocale(currentLocale());
}

// No locale means English, here and again in lookup(), so the tables asked for and the chain
// agree.
QString ExtensionStoreStrings::getForLocale(const std::optional<AppLocale> &locale)
{
    return lookup(data::tablesFor<&extensionStoreTable>(locale.value_or(AppLocale(kEn))), locale);
}

// An empty regional text counts as missing and the search goes on. A Hant locale then reads zh_TW
// or English, not the plain language, so zh_Hant_HK without a zh_HK text does not end at zh. If
// English is missing too, the result is empty.
QString ExtensionStoreStrings::lookup(const FlatTable &table, const std::optional<AppLocale> &given)
{
    const AppLocale locale = given.value_or(AppLocale(kEn));
    if (const QString regional = text(table, locale.regionalTag()); !regional.isEmpty())
        return regional;
    if (locale.script() == QLatin1String("Hant"))
        return table.value(QStringLiteral("zh_TW"), table.value(kEn));
    return table.value(locale.language(), table.value(kEn));
}

// ---- BookmarkStrings

namespace {
LocaleTable bookmarkTable(const data::LocaleScope &scope)
{
    return data::localeTable(QStringLiteral("bookmark"), QStringLiteral("main"), scope);
}
} // namespace

const LocaleTable &BookmarkStrings::table()
{
    return data::tablesFor<&bookmarkTable>(data::LocaleScope::all());
}

QString BookmarkStrings::get(const QString &key)
{
    return getForLocale(currentLocale(), key);
}

QString BookmarkStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return lookup(data::tablesFor<&bookmarkTable>(locale), locale, key);
}

QString BookmarkStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    // The store label comes from ExtensionStoreStrings with that catalog's chain; a text under the
    // same key in table would not be read.
    if (key == QLatin1String("ext_open_store"))
        return ExtensionStoreStrings::getForLocale(locale);
    return findFirst(table, {locale.regionalTag(), locale.language(), kEn}, key).value_or(key);
}

// ---- DesktopMenuStrings

namespace {
JoinedTable desktopMenuTable(const data::LocaleScope &scope)
{
    return data::joinedTable(QStringLiteral("desktop_menu"), QStringLiteral("main"), scope);
}
} // namespace

const JoinedTable &DesktopMenuStrings::table()
{
    return data::tablesFor<&desktopMenuTable>(data::LocaleScope::all());
}

// Keeps the country for pt_BR and zh_TW alone: pt_PT gives pt and zh_HK gives zh. The script is
// not looked at, so zh_Hant gives zh. DesktopTabContextStrings picks its texts by the same result,
// so a change here affects both catalogs.
QString DesktopMenuStrings::localeKey(const AppLocale &locale)
{
    const QString country = locale.country().toUpper();
    if (locale.language() == QLatin1String("pt") && country == QLatin1String("BR"))
        return QStringLiteral("pt_BR");
    if (locale.language() == QLatin1String("zh") && country == QLatin1String("TW"))
        return QStringLiteral("zh_TW");
    return locale.language();
}

QString DesktopMenuStrings::get(const QString &key)
{
    return getForLocale(currentLocale(), key);
}

QString DesktopMenuStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return lookup(data::tablesFor<&desktopMenuTable>(locale), locale, key);
}

QString DesktopMenuStrings::lookup(const JoinedTable &table, const AppLocale &locale, const QString &key)
{
    const qsizetype index = table.keys.indexOf(key);
    if (index < 0)
        return key;
    const QString english = table.rows.value(kEn);
    const QStringList own = table.rows.value(localeKey(locale), english).split(table.separator);
    // A row has to split into as many parts as there are keys, or its positions no longer match
    // them. With four keys, a|b|c is dropped whole, while a||c|d gives way to English for its
    // second text alone. If English lacks the part as well, the result is empty.
    if (own.size() == table.keys.size() && !own.at(index).isEmpty())
        return own.at(index);
    return english.split(table.separator).value(index);
}

// ---- DesktopTabContextStrings

namespace {
DesktopTabContextStrings::Tables desktopTabContextTables(const data::LocaleScope &scope)
{
    // The three tables are built alike and assigned by position, so swapping two of them would
    // still compile but show the wrong texts.
    return {data::flatTable(QStringLiteral("desktop_tab_context"), QStringLiteral("split_row"), scope),
            data::flatTable(QStringLiteral("desktop_tab_context"), QStringLiteral("close_split_view"), scope),
            data::flatTable(QStringLiteral("desktop_tab_context"), QStringLiteral("duplicate_tab"), scope)};
}
} // namespace

const DesktopTabContextStrings::Tables &DesktopTabContextStrings::tables()
{
    return data::tablesFor<&desktopTabContextTables>(data::LocaleScope::all());
}

const DesktopTabContextStrings::Tables &DesktopTabContextStrings::tables(const AppLocale &locale)
{
    return data::tablesFor<&desktopTabContextTables>(locale);
}

// The row's parts 0, 1 and 2 are read by openSplitView(), splitLeft() and splitRight(), so their
// order is fixed. The length is not checked: a missing part reads as empty and does not fall back
// to English.
QStringList DesktopTabContextStrings::splitRowForLocale(const Tables &tables, const AppLocale &locale)
{
    return tables.splitRow.value(DesktopMenuStrings::localeKey(locale), tables.splitRow.value(kEn))
        .split(QLatin1Char('|'));
}

QString DesktopTabContextStrings::closeSplitViewForLocale(const Tables &tables, const AppLocale &locale)
{
    return tables.closeSplitView.value(DesktopMenuStrings::localeKey(locale), tables.closeSplitView.value(kEn));
}

QString DesktopTabContextStrings::duplicateTabForLocale(const Tables &tables, const AppLocale &locale)
{
    return tables.duplicateTab.value(DesktopMenuStrings::localeKey(locale), tables.duplicateTab.value(kEn));
}

QStringList DesktopTabContextStrings::splitRow() { return splitRowForLocale(tables(currentLocale()), currentLocale()); }
QString DesktopTabContextStrings::openSplitView() { return splitRow().value(0); }
QString DesktopTabContextStrings::splitLeft() { return splitRow().value(1); }
QString DesktopTabContextStrings::splitRight() { return splitRow().value(2); }
QString DesktopTabContextStrings::closeSplitView() { return closeSplitViewForLocale(tables(currentLocale()), currentLocale()); }
QString DesktopTabContextStrings::duplicateTab() { return duplicateTabForLocale(tables(currentLocale()), currentLocale()); }

// ---- BrowserUIStrings

namespace {
LocaleTable browserUiTable(const data::LocaleScope &scope)
{
    return data::localeTable(QStringLiteral("browser_ui"), QStringLiteral("main"), scope);
}
} // namespace

const LocaleTable &BrowserUIStrings::table()
{
    return data::tablesFor<&browserUiTable>(data::LocaleScope::all());
}

QString BrowserUIStrings::get(const QString &key)
{
    return getForLocale(currentLocale(), key);
}

QString BrowserUIStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return lookup(data::tablesFor<&browserUiTable>(locale), locale, key);
}

// Hant, in any letter case, decides before the country, so zh_Hant_HK reads zh_TW here where
// firstTag() would give zh_HK. Otherwise the country is raised to upper case, so pt_br is searched
// as pt_BR.
QString BrowserUIStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    QString tag;
    if (locale.script().toLower() == QLatin1String("hant"))
        tag = QStringLiteral("zh_TW");
    else if (locale.hasCountry())
        tag = locale.language() + QLatin1Char('_') + locale.country().toUpper();
    return findFirst(table, {tag, locale.language(), kEn}, key).value_or(key);
}

// ---- chrome::SettingsStrings

namespace chrome {

namespace {
SettingsStrings::Tables settingsTables(const data::LocaleScope &scope)
{
    return {data::localeTable(QStringLiteral("chrome_settings"), QStringLiteral("main"), scope),
            data::flatTable(QStringLiteral("chrome_settings"), QStringLiteral("aliases"), scope)};
}
} // namespace

const SettingsStrings::Tables &SettingsStrings::tables()
{
    return data::tablesFor<&settingsTables>(data::LocaleScope::all());
}

QString SettingsStrings::get(const QString &key)
{
    return getForLocale(currentLocale(), key);
}

QString SettingsStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return lookup(data::tablesFor<&settingsTables>(locale), locale, key);
}

// The whole chain runs for the key before its alias is tried, so an English text under the key
// itself comes before a translated one under the alias. One step is taken: an alias of an alias is
// not followed.
QString SettingsStrings::lookup(const Tables &tables, const AppLocale &locale, const QString &key)
{
    const auto pass = [&](const QString &k) -> std::optional<QString> {
        return findFirst(tables.main, {locale.regionalTag(), locale.language(), kEn}, k);
    };
    if (auto text = pass(key))
        return *text;
    if (auto text = pass(tables.aliases.value(key)))
        return *text;
    return key;
}

} // namespace chrome

QString browserChromeLabel(const QString &key, const QString &fallback)
{
    return browserChromeLabelForLocale(currentLocale(), key, fallback);
}

// A miss is recognised by getting the key back, which is how both catalogs report it. A text that
// equals its key therefore counts as a miss too, and the search moves on to the settings and then
// to fallback, which is returned as given.
QString browserChromeLabelForLocale(const AppLocale &locale, const QString &key, const QString &fallback)
{
    if (const QString text = BrowserExtraStrings::getForLocale(locale, key); text != key)
        return text;
    if (const QString text = chrome::SettingsStrings::getForLocale(locale, key); text != key)
        return text;
    return fallback;
}

} // namespace corvane::i18n
