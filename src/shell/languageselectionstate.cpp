/*
 * Lists the interface languages, names and filters them for a search page, and applies the one
 * picked. The selected code ties the parts together: it chooses the page's own texts, the language
 * the rows are named in and one of the names a search matches. A pick moves the selection first,
 * then hands the code to the notification and download notices, stores it and starts the app-wide
 * locale change without waiting for that to end. The model keeps rows and shown names as two
 * parallel lists, so the names must be rebuilt whenever the rows change.
 */
#include "shell/languageselectionstate.h"

#include "platform/clock.h"
#include "platform/prefsstore.h"
#include "i18n/applocale.h"
#include "shell/myappstate.h"
#include "shell/screencalls.h"
#include "platform/zone.h"

#include <QHash>
#include <QPointer>

#include <unicode/locdspnm.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace corvane::shell {

using i18n::appLocaleFromCode;

namespace {

struct ScreenTexts {
    QString header;
    QString hint;
    QString loading;
};

// The table is built on the first call and lives until the program ends, so references into it
// stay valid. It must not be changed after that, as textsFor() hands out references to its values.
const QHash<QString, ScreenTexts> &screenTexts()
{
    static const QHash<QString, ScreenTexts> table = [] {
        const char *rows[][4] = {
            {"en", "Language", "Search languages", "Loading…"},
            {"ar", "اللغة", "البحث في اللغات", "جارٍ التحميل…"},
            {"hi", "भाषा", "भाषाएं खोजें", "लोड हो रहा है…"},
            {"ur", "زبان", "زبانیں تلاش کریں", "لوڈ ہو رہا ہے…"},
            {"bn", "ভাষা", "ভাষা খুঁজুন", "লোড হচ্ছে…"},
            {"tl", "Wika", "Maghanap ng wika", "Naglo-load…"},
            {"fa", "زبان", "جستجوی زبان", "در حال بارگذاری…"},
            {"ne", "भाषा", "भाषा खोज्नुहोस्", "लोड हुँदैछ…"},
            {"si", "භාෂාව", "භාෂා සොයන්න", "ලෝඩ් වෙමින්…"},
            {"ta", "மொழி", "மொழிகளைத் தேடு", "ஏற்றுகிறது…"},
            {"es", "Idioma", "Buscar idiomas", "Cargando…"},
            {"fr", "Langue", "Rechercher des langues", "Chargement…"},
            {"de", "Sprache", "Sprachen suchen", "Wird geladen…"},
            {"ja", "言語", "言語を検索", "読み込み中…"},
            {"ko", "언어", "언어 검색", "로딩 중…"},
            {"pt", "Idioma", "Pesquisar idiomas", "Carregando…"},
            {"pt_BR", "Idioma", "Pesquisar idiomas", "Carregando…"},
            {"zh", "语言", "搜索语言", "加载中…"},
            {"zh_TW", "語言", "搜尋語言", "載入中…"},
            {"ru", "Язык", "Поиск языков", "Загрузка…"},
            {"it", "Lingua", "Cerca lingue", "Caricamento…"},
            {"nl", "Taal", "Talen zoeken", "Laden…"},
            {"tr", "Dil", "Dil ara", "Yükleniyor…"},
            {"vi", "Ngôn ngữ", "Tìm kiếm ngôn ngữ", "Đang tải…"},
            {"pl", "Język", "Szukaj języków", "Ładowanie…"},
            {"sv", "Språk", "Sök efter språk", "Laddar…"},
            {"el", "Γλώσσα", "Αναζήτηση γλωσσών", "Φόρτωση…"},
            {"cs", "Jazyk", "Hledat jazyky", "Načítání…"},
            {"da", "Sprog", "Søg efter sprog", "Indlæser…"},
            {"fi", "Kieli", "Hae kieliä", "Ladataan…"},
            {"hu", "Nyelv", "Nyelvek keresése", "Betöltés…"},
            {"id", "Bahasa", "Cari bahasa", "Memuat…"},
            {"no", "Språk", "Søk etter språk", "Laster…"},
            {"th", "ภาษา", "ค้นหาภาษา", "กำลังโหลด…"},
            {"he", "שפה", "חיפוש שפות", "טוען…"},
            {"ms", "Bahasa", "Cari bahasa", "Memuatkan…"},
        };
        QHash<QString, ScreenTexts> t;
        // Columns are read by position: code, header, hint, loading text. A code listed twice
        // would keep the later row, because insert() replaces the earlier value.
        for (const auto &r : rows)
            t.insert(QString::fromUtf8(r[0]), {QString::fromUtf8(r[1]), QString::fromUtf8(r[2]), QString::fromUtf8(r[3])});
        return t;
    }();
    return table;
}

const ScreenTexts &textsFor(const QString &code)
{
    // Codes match exactly, with no step from a regional code to its base language: "pt_BR" has its
    // own row, while "de_AT" would get the English texts. The fallback dereferences the "en" entry
    // unchecked, so that row must stay in the table.
    const auto &table = screenTexts();
    const auto it = table.constFind(code);
    return it != table.constEnd() ? *it : *table.constFind(QStringLiteral("en"));
}

} // namespace

// List order is display order, also after filtering. Each code here has a row in screenTexts()
// too; a language added only here would leave the page's header and hint in English while it is
// selected.
const QList<Lang> &languages()
{
    static const QList<Lang> list = [] {
        const char *rows[][4] = {
            {"en", "English", "English", "🇬🇧"},
            {"ar", "Arabic", "العربية", "🇸🇦"},
            {"hi", "Hindi", "हिंदी", "🇮🇳"},
            {"ur", "Urdu", "اردو", "🇵🇰"},
            {"bn", "Bengali", "বাংলা", "🇧🇩"},
            {"tl", "Filipino", "Tagalog", "🇵🇭"},
            {"fa", "Persian", "فارسی", "🇮🇷"},
            {"ne", "Nepali", "नेपाली", "🇳🇵"},
            {"si", "Sinhala", "සිංහල", "🇱🇰"},
            {"ta", "Tamil", "தமிழ்", "🇮🇳"},
            {"es", "Spanish", "Español", "🇪🇸"},
            {"fr", "French", "Français", "🇫🇷"},
            {"de", "German", "Deutsch", "🇩🇪"},
            {"ja", "Japanese", "日本語", "🇯🇵"},
            {"ko", "Korean", "한국어", "🇰🇷"},
            {"pt", "Portuguese", "Português", "🇵🇹"},
            {"pt_BR", "Portuguese (Brazil)", "Português (Brasil)", "🇧🇷"},
            {"zh", "Chinese", "中文", "🇨🇳"},
            {"zh_TW", "Chinese (Traditional)", "中文（繁體）", "🇹🇼"},
            {"ru", "Russian", "Русский", "🇷🇺"},
            {"it", "Italian", "Italiano", "🇮🇹"},
            {"nl", "Dutch", "Nederlands", "🇳🇱"},
            {"tr", "Turkish", "Türkçe", "🇹🇷"},
            {"vi", "Vietnamese", "Tiếng Việt", "🇻🇳"},
            {"pl", "Polish", "Polski", "🇵🇱"},
            {"sv", "Swedish", "Svenska", "🇸🇪"},
            {"el", "Greek", "Ελληνικά", "🇬🇷"},
            {"cs", "Czech", "Čeština", "🇨🇿"},
            {"da", "Danish", "Dansk", "🇩🇰"},
            {"fi", "Finnish", "Suomi", "🇫🇮"},
            {"hu", "Hungarian", "Magyar", "🇭🇺"},
            {"id", "Indonesian", "Bahasa Indonesia", "🇮🇩"},
            {"no", "Norwegian", "Norsk", "🇳🇴"},
            {"th", "Thai", "ไทย", "🇹🇭"},
            {"he", "Hebrew", "עברית", "🇮🇱"},
            {"ms", "Malay", "Bahasa Melayu", "🇲🇾"},
        };
        QList<Lang> l;
        for (const auto &r : rows)
            l.append({QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2]), QString::fromUtf8(r[3])});
        return l;
    }();
    return list;
}

namespace {

// The ICU locale that names a language as this app shows it: Chinese (Taiwan) is the traditional
// script, the app's Tagalog entry is Filipino.
icu::Locale icuLocaleFor(const QString &code)
{
    // The app's own codes stay as they are in the model and the preferences; the mapping is used
    // just for asking ICU for names.
    if (code == u"zh_TW")
        return icu::Locale("zh_Hant");
    if (code == u"tl")
        return icu::Locale("fil");
    // "nb" is the code for Norwegian Bokmål, so the app's "no" entry is looked up under that name,
    // both as a listed language and as the interface language.
    if (code == u"no")
        return icu::Locale("nb");
    return icu::Locale(code.toLatin1().constData());
}

} // namespace

// Builds a fresh ICU name object on each call, so naming the full list creates one per row.
QString languageNameIn(const Lang &lang, const QString &uiCode)
{
    // Standard names give the "Portuguese (Brazil)" form rather than a dialect name such as
    // "Brazilian Portuguese". The count passed to createInstance() must equal the number of
    // entries in this array.
    UDisplayContext contexts[] = {UDISPCTX_STANDARD_NAMES, UDISPCTX_CAPITALIZATION_FOR_UI_LIST_OR_MENU};
    const std::unique_ptr<icu::LocaleDisplayNames> names(
        icu::LocaleDisplayNames::createInstance(icuLocaleFor(uiCode), contexts, 2));
    if (!names)
        return lang.name;
    icu::UnicodeString out;
    names->localeDisplayName(icuLocaleFor(lang.code), out);
    // Both sides hold UTF-16, so the buffer can be read as QChar. The length is passed because the
    // buffer need not end in a null, and QString copies the text before `out` goes away.
    const QString text = QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
    // ICU echoes the code back when it has no name for it.
    if (out.isBogus() || text.isEmpty() || text.contains(u'_') || text == lang.code)
        return lang.name;
    return text;
}

int LanguageListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant LanguageListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Lang &lang = m_rows.at(index.row());
    switch (role) {
    case CodeRole:
        return lang.code;
    case NameRole:
    case Qt::DisplayRole:
        // The English name stands in if no shown name exists for the row.
        return m_shown.value(index.row(), lang.name);
    case NativeNameRole:
        return lang.nativeName;
    case FlagRole:
        return lang.flag;
    case ShowNativeRole:
        // Tells the view whether a native name would add anything. With the interface in German,
        // the row "de" is shown as "Deutsch", equal to its native name, so this is false; in
        // English it is shown as "German" and this is true.
        return lang.nativeName != m_shown.value(index.row(), lang.name);
    default:
        return {};
    }
}

QHash<int, QByteArray> LanguageListModel::roleNames() const
{
    return {{CodeRole, "code"}, {NameRole, "name"}, {NativeNameRole, "nativeName"}, {FlagRole, "flag"}, {ShowNativeRole, "showNative"}};
}

void LanguageListModel::setRows(QList<Lang> rows)
{
    // Rows and names change inside one reset, so a view that reads data() afterwards finds both
    // lists with the same length and order.
    beginResetModel();
    m_rows = std::move(rows);
    nameRows();
    endResetModel();
}

void LanguageListModel::setDisplayLanguage(const QString &uiCode)
{
    if (uiCode == m_uiCode)
        return;
    // The code is kept even while no row is shown, so that the next setRows() names its rows in
    // the right language. The return below also avoids a dataChanged range ending at row -1.
    m_uiCode = uiCode;
    if (m_rows.isEmpty())
        return;
    nameRows();
    // ShowNativeRole is reported as well because it is computed from the shown name. Codes, native
    // names and flags don't depend on the interface language.
    emit dataChanged(index(0), index(int(m_rows.size()) - 1), {NameRole, Qt::DisplayRole, ShowNativeRole});
}

void LanguageListModel::nameRows()
{
    m_shown.clear();
    for (const Lang &lang : m_rows)
        m_shown << languageNameIn(lang, m_uiCode);
}

LanguageSelectionState::LanguageSelectionState(QObject *parent)
    : QObject(parent)
{
    // The model's display language and m_selected both start as "en", so the first rows match the
    // page texts.
    m_model.setRows(languages());
}

QList<Lang> LanguageSelectionState::filter(const QString &query, const QString &uiCode)
{
    // An empty query returns the full list without asking ICU for a single name.
    if (query.isEmpty())
        return languages();
    const QString q = query.toLower();
    QList<Lang> out;
    // The name in the interface language is tested last, so ICU is asked only when the two stored
    // names don't match. With uiCode "de", the query "franz" misses "French" and "Français" but
    // finds "Französisch". The query isn't trimmed, so a trailing space has to match too.
    for (const Lang &lang : languages())
        if (lang.name.toLower().contains(q) || lang.nativeName.toLower().contains(q)
            || languageNameIn(lang, uiCode).toLower().contains(q))
            out << lang;
    return out;
}

void LanguageSelectionState::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    // The model is refreshed before the signal, so handlers of queryChanged already see the
    // matching rows.
    m_model.setRows(filter(m_query, m_selected));
    emit queryChanged();
}

QString LanguageSelectionState::headerText() const { return textsFor(m_selected).header; }
QString LanguageSelectionState::searchHint() const { return textsFor(m_selected).hint; }
QString LanguageSelectionState::loadingText() const { return textsFor(m_selected).loading; }

void LanguageSelectionState::highlightCurrent(const QString &appLocaleCode)
{
    // A code that isn't listed, or is already selected, changes nothing and emits nothing. Unlike
    // a pick, this stores nothing and leaves m_busy alone.
    for (const Lang &lang : languages()) {
        if (lang.code == appLocaleCode && lang.code != m_selected) {
            m_selected = lang.code;
            m_model.setDisplayLanguage(m_selected);
            emit selectedChanged();
            return;
        }
    }
}

bool LanguageSelectionState::separatorAfter(int row, const QString &selected) const
{
    const auto &rows = m_model.rows();
    if (row < 0 || row + 1 >= rows.size())
        return false;
    // With five rows and the selected one at row 2, rows 0 and 3 get a line; rows 1 and 2 touch
    // the highlight and row 4 is the last. If the selected language is filtered out, just the last
    // row goes without.
    return rows.at(row).code != selected && rows.at(row + 1).code != selected;
}

void LanguageSelectionState::pick(const QString &code) { platform::Zone::spawn(pickLanguage(code)); }

// The code is taken by value because the coroutine outlives the caller's string once it suspends.
QCoro::Task<> LanguageSelectionState::pickLanguage(QString code)
{
    // Picking the language already selected ends here, without a signal or a close request.
    if (m_busy || code == m_selected)
        co_return;
    // The object may be destroyed while the coroutine is suspended, so this pointer is checked
    // before members are used again.
    QPointer<LanguageSelectionState> self(this);
    m_selected = code;
    // Set before the first co_await, so a second pick made during the wait is turned away above.
    m_busy = true;
    m_model.setDisplayLanguage(m_selected);
    emit selectedChanged();
    emit busyChanged();
    // Each step on its own: a failure skips only that step.
    try {
        co_await setNotificationLanguage(code);
    } catch (...) {
    }
    if (!self)
        co_return;
    try {
        setDownloadNoticeLanguage(code);
    } catch (...) {
    }
    platform::PrefsStore::instance().setString(QStringLiteral("app_language"), code);
    // Started but not awaited, so the close timer below doesn't depend on how long the locale
    // change takes.
    platform::Zone::spawn(MyApp::setLocale(appLocaleFromCode(code)));
    platform::Clock::instance().singleShot(300, this, [this] { emit closeRequested(); });
}

} // namespace corvane::shell
