#pragma once
#include "i18n/applocale.h"
#include "i18n/catalogdata.h"

#include <optional>

// The catalogs of the browser window. Each keeps its own tag rules: the first tag of the extension
// catalogs turns the Traditional script into language + "_TW", the menu key upper-cases the country
// and knows only pt_BR and zh_TW, and the browser-UI tag lets the script win over the country.
namespace corvane::i18n {

// language_COUNTRY, else language + "_TW" for the Traditional script, else nothing.
QString firstTag(const AppLocale &locale);

// The 20 texts of the extension library; answers nothing for a key outside its list, so that
// BrowserExtraStrings, its only caller, goes on with its own tables.
class ExtensionStrings {
public:
    static std::optional<QString> get(const AppLocale &locale, const QString &key);
    static std::optional<QString> lookup(const IndexedTable &table, const AppLocale &locale, const QString &key);
    static const IndexedTable &table();
};

// The 14 permission descriptions, one U+0001-joined string per locale; same contract as above.
class ExtensionPermissionStrings {
public:
    static std::optional<QString> get(const AppLocale &locale, const QString &key);
    static std::optional<QString> lookup(const JoinedTable &table, const AppLocale &locale, const QString &key);
    static const JoinedTable &table();
};

// The largest browser-window catalog, asked by about four hundred call sites: chrome, menus, page tools,
// extensions, ad blocking, site settings, developer tools, sign-in pop-ups and media prompts. Beside
// its key-major main table it keeps a Traditional Chinese override, read only for the tag zh_TW.
class BrowserExtraStrings {
public:
    struct Tables {
        KeyTable main;
        FlatTable zhTwOverride;
    };

    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static QString lookup(const Tables &tables, const AppLocale &locale, const QString &key);
    // The find-in-page counter: "3/12", "3 von 12", or the no-match text when total is 0.
    static QString matchResult(int current, int total);
    static QString matchResultForLocale(const AppLocale &locale, int current, int total);
    static const Tables &tables();
};

class ExtensionStoreStrings {
public:
    // The name of the extension store. No locale means English.
    static QString get();
    static QString getForLocale(const std::optional<AppLocale> &locale);
    static QString lookup(const FlatTable &table, const std::optional<AppLocale> &locale);
    static const FlatTable &table();
};

// The bookmarks, userscript and backup-restore texts; "ext_open_store" is answered by ExtensionStoreStrings.
class BookmarkStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static QString lookup(const LocaleTable &table, const AppLocale &locale, const QString &key);
    static const LocaleTable &table();
};

// The 40 labels of the desktop application menu, one "|"-joined string per locale.
class DesktopMenuStrings {
public:
    static QString localeKey(const AppLocale &locale);
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static QString lookup(const JoinedTable &table, const AppLocale &locale, const QString &key);
    static const JoinedTable &table();
};

// Split-view and duplicate-tab texts of the tab context menus; the table is chosen by the menu locale key.
class DesktopTabContextStrings {
public:
    struct Tables {
        FlatTable splitRow;
        FlatTable closeSplitView;
        FlatTable duplicateTab;
    };

    static QStringList splitRow();
    static QString openSplitView();
    static QString splitLeft();
    static QString splitRight();
    static QString closeSplitView();
    static QString duplicateTab();

    static QStringList splitRowForLocale(const Tables &tables, const AppLocale &locale);
    static QString closeSplitViewForLocale(const Tables &tables, const AppLocale &locale);
    static QString duplicateTabForLocale(const Tables &tables, const AppLocale &locale);
    static const Tables &tables();
    // The tables read for the locale's language.
    static const Tables &tables(const AppLocale &locale);
};

// The browser page's own interface texts: 35 blocks, no regional block but zh_TW.
class BrowserUIStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static QString lookup(const LocaleTable &table, const AppLocale &locale, const QString &key);
    static const LocaleTable &table();
};

namespace chrome {

// The older settings catalog of the browser chrome labels (toolbar, quick actions, menu, settings).
// Not the settings and assistant catalog of the same name: the two share no table.
class SettingsStrings {
public:
    struct Tables {
        LocaleTable main;
        FlatTable aliases;
    };

    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static QString lookup(const Tables &tables, const AppLocale &locale, const QString &key);
    static const Tables &tables();
};

} // namespace chrome

// The chrome label of the toolbar, menus and quick actions: BrowserExtraStrings, then the chrome
// SettingsStrings, then the caller's fallback; a catalog that answers with the key has missed.
QString browserChromeLabel(const QString &key, const QString &fallback);
QString browserChromeLabelForLocale(const AppLocale &locale, const QString &key, const QString &fallback);

} // namespace corvane::i18n
