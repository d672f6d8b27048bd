/*
 * Ranks a fixed table of settings entries against typed text and builds the localised title and
 * breadcrumb for a result. A search sends the query and each entry's texts through the same
 * tokeniser, scores each query token against the entry's tokens, adds bonuses for coverage, then
 * sorts and cuts the list. The entry id ties the parts together, as it is also the key into the
 * tables that lead to the catalog texts. The entry list and lookup tables are built at first use
 * and only read afterwards, so results can point into the list. Localised text takes part in
 * matching only through the caller's extra callback.
 */
#include "settings/settingssearch.h"

#include "i18n/catalogregistry.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace corvane::settings {

namespace {

// One table line, kept as UTF-16 literals so that the whole table can be constexpr; entries()
// turns it into QStrings. A new setting also needs a line in titleKeys(), and a new page one in
// destinationKeys(), or the user sees a more general name in its place.
struct Row {
    const char16_t *id;
    // Empty for a page, otherwise the id of a page row. It decides which page opens and how the
    // breadcrumb starts.
    const char16_t *parentId;
    const char16_t *title;
    // English text for matching; the breadcrumb shown to the user is built by
    // settingsSearchSubtitle() instead.
    const char16_t *subtitle;
    // Extra words a user might type that the title and subtitle lack. Order and repeats don't
    // matter, since tokens() keeps each token once and tokenScore() looks at all of them.
    const char16_t *keywords;
};

// The searchable settings in table order: the 21 pages first, then the single settings.
constexpr Row kRows[] = {
    {u"appearance", u"", u"Appearance and app colours", u"Theme, light or dark mode, accent colour and text size", u"change colour color look theme mode larger text contrast"},
    {u"customise_home", u"", u"Customise Home", u"Change the home background, wallpaper and layout", u"edit start page new tab shortcuts background image"},
    {u"language", u"", u"Language", u"Change the language used by Corvane", u"translation locale words"},
    {u"notifications", u"", u"Notifications", u"Enable, disable or repair app notifications", u"alerts messages permission turn on turn off"},
    {u"search_engine", u"", u"Search engine and AI search", u"Choose Google, Bing, another engine or an AI provider", u"default search provider results address bar"},
    {u"background_play", u"", u"Listen in background", u"Keep YouTube media playing when switching apps or locking", u"youtube background play playback audio music listen app switcher another app screen off lock continue enable turn on"},
    {u"video_options", u"", u"Video options", u"Video toolbar, menu, playback and YouTube controls", u"player media quality full screen pip picture autoplay"},
    {u"autoplay_next", u"", u"YouTube autoplay next", u"Automatically continue to the next YouTube video", u"next song track queue continue automatically"},
    {u"display", u"", u"Web page display", u"Page zoom, font size and forced dark appearance", u"website text zoom dark reader night mode page colour desktop site request computer layout wide screen"},
    {u"downloads", u"", u"Downloads", u"Download location, media detection and browsing data", u"save file video audio storage clear data"},
    {u"navigation", u"", u"Navigation and default browser", u"Bottom navigation, startup and default-browser options", u"bottom bar menu default app opening links tabs"},
    {u"links_urls", u"", u"Links and URLs", u"Control shared links and bookmark suggestions", u"shared links urls incoming open directly bookmarks"},
    {u"toolbar", u"", u"Toolbar", u"Change toolbar buttons, position and compact layout", u"address bar url bar menu customise customize"},
    {u"extensions", u"", u"Extensions", u"Manage Dark Reader, ad blockers and installed extensions", u"dark reader chrome web store add on addon plugin userscript extension library enable disable options"},
    {u"safety", u"", u"Safety Center", u"Privacy, tracking protection, HTTPS and popup blocking", u"security safe browsing cookies fingerprint protection"},
    {u"ad_block", u"", u"Ad blocking", u"Control blockers, filter lists and allowed websites", u"advert adverts popups ublock adguard filters whitelist"},
    {u"passwords", u"", u"Passwords", u"Saved logins, passkeys and password import", u"login credentials autofill account sign in"},
    {u"backup", u"", u"Backup and data", u"Import, export, back up or restore browser data", u"transfer sync move restore history bookmarks passwords"},
    {u"site_settings", u"", u"Site settings and permissions", u"Camera, microphone, location, cookies and autoplay", u"website permission notifications javascript popups access"},
    {u"payment_methods", u"", u"Payment methods", u"Manage saved cards used for browser autofill", u"credit debit card checkout billing"},
    {u"help", u"", u"Help and support", u"Contact support, read FAQs or report a problem", u"bug issue question assistance feedback not working"},
    {u"theme_mode", u"appearance", u"Light, dark or system theme", u"Appearance › Theme mode", u"light mode dark mode system appearance night theme"},
    {u"accent_color", u"appearance", u"Theme colour", u"Appearance › App accent colour", u"accent color colour palette purple blue green red"},
    {u"larger_text", u"appearance", u"Larger text", u"Appearance › Text size", u"font size large extra large readability accessibility"},
    {u"bold_text", u"appearance", u"Bold text", u"Appearance › Text weight", u"font weight heavy accessibility"},
    {u"high_contrast", u"appearance", u"Sufficient contrast", u"Appearance › Improve visual contrast", u"high contrast accessibility easier read visibility"},
    {u"oled_black", u"appearance", u"OLED black", u"Appearance › Use a pure-black app background", u"amoled pure black battery dark theme"},
    {u"ossel_assistant", u"appearance", u"Ossel assistant", u"Appearance › Show or hide the floating Ossel button", u"ai assistant orb floating button gemini mcp diagnostics"},
    {u"default_search_engine", u"search_engine", u"Default search engine", u"Search › Choose Google, Bing or another provider", u"google bing duckduckgo brave yahoo provider address bar"},
    {u"custom_search_engine", u"search_engine", u"Custom search engines", u"Search › Add, edit or remove a search provider", u"engine name query url template add provider"},
    {u"ai_search", u"search_engine", u"AI search", u"Search › Choose an AI provider", u"artificial intelligence gemini chatgpt perplexity assistant"},
    {u"app_lock", u"safety", u"App lock", u"Safety Center › Lock Corvane when you leave the app", u"whole app lock biometric fingerprint face pin password secure"},
    {u"fingerprint_protection", u"safety", u"Fingerprint protection", u"Safety Center › Reduce browser fingerprinting", u"anti fingerprint tracking privacy identity canvas"},
    {u"clean_links", u"safety", u"Clean shared links", u"Safety Center › Remove tracking parameters from links", u"clean url share tracking parameters utm link"},
    {u"notification_prompts", u"safety", u"Block notification prompts", u"Safety Center › Stop websites asking for notifications", u"website site notification permission prompt alerts"},
    {u"cookie_controls", u"safety", u"Cookie controls", u"Safety Center › Allow or block third-party cookies", u"cookies third party block all allow privacy tracking"},
    {u"https_only", u"safety", u"HTTPS-only mode", u"Safety Center › Upgrade connections to HTTPS", u"secure connection http upgrade ssl tls"},
    {u"safe_browsing", u"safety", u"Safe browsing", u"Safety Center › Warn about dangerous websites", u"malware phishing dangerous site warning protection"},
    {u"block_popups", u"safety", u"Block pop-ups", u"Safety Center › Prevent unwanted pop-up windows", u"popup pop up windows adverts redirects"},
    {u"mixed_content", u"safety", u"Block mixed content", u"Safety Center › Block insecure content on secure pages", u"mixed insecure http https page security"},
    {u"do_not_track", u"safety", u"Do Not Track", u"Safety Center › Send the Do Not Track request", u"dnt tracking privacy request websites"},
    {u"strict_downloads", u"safety", u"Strict download protection", u"Safety Center › Ask before potentially unsafe downloads", u"download security default deny unsafe file permission"},
    {u"clear_on_exit", u"safety", u"Clear browsing data on exit", u"Safety Center › Automatically erase browsing data", u"delete wipe history cache cookies close quit exit"},
    {u"clear_browsing_data", u"safety", u"Clear browsing data", u"Safety Center › Erase history, cache and cookies now", u"delete wipe history cache cookies storage data"},
    {u"lock_incognito", u"safety", u"Lock incognito tabs", u"Safety Center › Require authentication for private tabs", u"private tabs lock biometric fingerprint pin"},
    {u"password_manager", u"passwords", u"Password manager", u"Passwords › View and manage saved logins", u"saved login credentials autofill username passkey"},
    {u"autosave_passwords", u"passwords", u"Autosave passwords", u"Passwords › Offer to save new logins", u"automatically save login credentials remember"},
    {u"export_passwords", u"backup", u"Export passwords", u"Backup and data › Save passwords to a file", u"download backup csv json saved logins transfer"},
    {u"import_passwords", u"backup", u"Import passwords", u"Backup and data › Bring saved logins into Corvane", u"chrome firefox safari bitwarden csv json transfer"},
    {u"history_transfer", u"backup", u"Import or export history", u"Backup and data › Transfer browsing history", u"history backup restore move json"},
    {u"settings_transfer", u"backup", u"Import or export settings", u"Backup and data › Transfer browser preferences", u"settings preferences backup restore move json"},
    {u"full_backup", u"backup", u"Create or restore a full backup", u"Backup and data › Back up all browser data", u"full backup archive zip restore recover everything"},
    {u"open_shared_links", u"links_urls", u"Open shared links directly", u"Links and URLs › Control incoming links", u"shared links urls open directly intents default"},
    {u"bookmark_suggestions", u"links_urls", u"Include bookmarks in suggestions", u"Links and URLs › Show selected bookmarks as suggestions", u"bookmarks suggestions address bar choose selected links"},
    {u"page_zoom", u"display", u"Page zoom", u"Web page display › Make website content larger or smaller", u"zoom scale website text size percent"},
    {u"desktop_mode", u"display", u"Desktop site mode", u"Web page display › Request desktop versions of websites", u"desktop website computer layout mobile user agent"},
    {u"full_url", u"links_urls", u"Show full URL", u"Links and URLs › Display the complete web address", u"address bar url scheme path full link shorten short"},
    {u"website_dark_mode", u"display", u"Website dark mode", u"Web page display › Darken websites and media", u"force dark web pages night dim images video exclusions"},
    {u"load_images", u"display", u"Load images", u"Web page display › Show or hide website images", u"pictures photos media bandwidth data"},
    {u"smooth_scrolling", u"display", u"Smooth scrolling", u"Web page display › Animate page scrolling", u"scroll animation motion page"},
    {u"open_after_download", u"downloads", u"Open files after download", u"Downloads › Automatically open completed downloads", u"file complete automatically launch"},
    {u"wifi_downloads", u"downloads", u"Download on Wi-Fi only", u"Downloads › Avoid mobile data", u"wifi cellular mobile data network files"},
    {u"clipboard_detection", u"downloads", u"Clipboard link detection", u"Downloads › Detect copied download links", u"clipboard copied url quick downloader automatic"},
    {u"video_toolbar", u"video_options", u"Video toolbar", u"Video options › Configure video download controls", u"media toolbar controls download player"},
    {u"video_background_continue", u"video_options", u"Continue video in background", u"Video options › Keep playback running outside Corvane", u"background playback switch apps screen off media"},
    {u"youtube_options", u"video_options", u"YouTube options", u"Video options › Recommendations, Shorts and quality", u"youtube shorts recommendations quality 4k 1080p autoplay"},
    {u"bottom_navigation", u"navigation", u"Bottom navigation", u"Navigation › Move browser controls to the bottom", u"bottom bar toolbar controls position one handed"},
    {u"default_browser", u"navigation", u"Set Corvane as default browser", u"Navigation › Open web links in Corvane", u"default browser app links urls system"},
    {u"customize_toolbar", u"toolbar", u"Customise toolbar", u"Toolbar › Reorder, add or remove browser buttons", u"customize toolbar buttons icons reorder pin extensions size"},
    {u"site_permissions", u"site_settings", u"Website permissions", u"Site settings › Camera, microphone and location access", u"camera microphone location notification permission access"},
    {u"site_autoplay", u"site_settings", u"Website autoplay", u"Site settings › Control automatic media playback", u"site video audio media play automatically permission"},
    {u"site_javascript", u"site_settings", u"JavaScript permissions", u"Site settings › Allow or block JavaScript by website", u"javascript scripts website permission block allow"},
};

const QSet<QString> &stopWords()
{
    // The lambda runs once, on the first call. C++ guards the initialisation of a local static
    // against concurrent callers, and later calls just return the reference.
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char *w : {"a", "an", "and", "can", "could", "do", "does", "for", "from", "how",
                              "i", "in", "is", "it", "me", "my", "of", "on", "please", "settings",
                              "that", "the", "this", "to", "corvane", "what", "when", "where", "which", "with"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words;
}

// One lookup, never repeated: "activate" becomes "enable", an entry's "enable" becomes "toggle".
const QHash<QString, QString> &synonyms()
{
    // tokens() looks a word up here after stemming, so a key has to be in the form stem() leaves:
    // "plugins" arrives as "plugin" and becomes "extension". Query and entry words take the same
    // path, so it is enough that both sides land on the same word, whether or not that word is the
    // best name.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        const std::pair<const char *, const char *> pairs[] = {
            {"activate", "enable"},
            {"allow", "enable"},
            {"disable", "toggle"},
            {"enable", "toggle"},
            {"switch", "toggle"},
            {"turn", "toggle"},
            {"change", "customise"},
            {"configure", "customise"},
            {"customize", "customise"},
            {"edit", "customise"},
            {"set", "customise"},
            {"colour", "color"},
            {"playing", "playback"},
            {"play", "playback"},
            {"ply", "playback"},
            {"player", "playback"},
            {"listen", "audio"},
            {"music", "audio"},
            {"addon", "extension"},
            {"plugin", "extension"},
            {"website", "site"},
        };
        // QHash::insert replaces the value of a key that is already there, so if a word were
        // listed twice the later line would win without notice.
        for (const auto &[from, to] : pairs)
            m.insert(QString::fromLatin1(from), QString::fromLatin1(to));
        return m;
    }();
    return map;
}

// Catalog and key of each entry's own title; the others are named after their page.
const QHash<QString, std::pair<const char *, const char *>> &titleKeys()
{
    // Holds where to find a title, not the title itself. The catalog is asked again on each call,
    // so nothing localised is frozen when this table is built.
    static const QHash<QString, std::pair<const char *, const char *>> map = [] {
        QHash<QString, std::pair<const char *, const char *>> m;
        const std::tuple<const char *, const char *, const char *> rows[] = {
            {"accent_color", "settings", "theme_color"},
            {"larger_text", "settings", "a11y_larger_text_title"},
            {"bold_text", "settings", "a11y_bold_text_title"},
            {"high_contrast", "settings", "a11y_contrast_title"},
            {"oled_black", "settings", "a11y_oled_title"},
            {"ossel_assistant", "settings", "ossel_settings_title"},
            {"default_search_engine", "settings", "search_engine"},
            {"custom_search_engine", "search_engine", "custom_engines"},
            {"ai_search", "settings", "ai_extensions"},
            {"app_lock", "browser_extra", "safety_app_lock_title"},
            {"fingerprint_protection", "settings", "safety_fingerprint_title"},
            {"clean_links", "settings", "safety_clean_links_title"},
            {"notification_prompts", "browser_extra", "safety_block_notifications_title"},
            {"cookie_controls", "settings", "safety_cookies_title"},
            {"https_only", "settings", "safety_https_title"},
            {"safe_browsing", "settings", "safety_safe_browsing_title"},
            {"block_popups", "settings", "safety_popups_title"},
            {"mixed_content", "settings", "block_mixed_content"},
            {"do_not_track", "settings", "do_not_track"},
            {"strict_downloads", "browser_extra", "strict_downloads_title"},
            {"clear_on_exit", "settings", "safety_clear_on_exit_title"},
            {"clear_browsing_data", "settings", "clear_browsing_data"},
            {"lock_incognito", "settings", "locked_incognito_tabs"},
            {"password_manager", "settings", "password_manager"},
            {"autosave_passwords", "settings", "autosave_passwords"},
            {"export_passwords", "data_transfer", "dt_export_passwords"},
            {"import_passwords", "data_transfer", "dt_import_passwords"},
            {"history_transfer", "data_transfer", "dt_history_header"},
            {"settings_transfer", "data_transfer", "dt_settings_header"},
            {"full_backup", "data_transfer", "dt_full_backup_header"},
            {"open_shared_links", "links_urls", "open_shared_directly"},
            {"bookmark_suggestions", "links_urls", "include_bookmarks"},
            {"page_zoom", "settings", "page_zoom_section"},
            {"desktop_mode", "settings", "desktop_mode"},
            {"full_url", "settings", "view_full_url"},
            {"website_dark_mode", "settings", "force_dark"},
            {"load_images", "settings", "load_images"},
            {"smooth_scrolling", "settings", "smooth_scrolling"},
            {"open_after_download", "settings", "open_after_download"},
            {"wifi_downloads", "settings", "wifi_only"},
            {"clipboard_detection", "browser_extra", "clipboard_detect_title"},
            {"video_toolbar", "browser_extra", "video_toolbar_tile_title"},
            {"video_background_continue", "browser_extra", "video_bg_continue_title"},
            {"autoplay_next", "browser_extra", "youtube_autoplay_next_title"},
            {"youtube_options", "browser_extra", "yt_option_tile_title"},
            {"bottom_navigation", "settings", "bottom_nav"},
            {"default_browser", "settings", "set_default_browser"},
            {"customize_toolbar", "browser_extra", "customize_toolbar"},
            {"site_permissions", "site_settings", "site_detail_title"},
            {"site_autoplay", "site_settings", "site_cap_autoplay"},
            {"site_javascript", "site_settings", "site_cap_javascript"},
        };
        // Only the pointers are copied into the map. That is enough because they point to string
        // literals, which live as long as the program; a pointer into a temporary string would
        // dangle.
        for (const auto &[id, catalog, key] : rows)
            m.insert(QString::fromLatin1(id), {catalog, key});
        return m;
    }();
    return map;
}

// Catalog and key of each page's name, by page id. The name serves the page's own result and also
// starts the breadcrumb of every setting below it, so each id used as a parentId in kRows needs a
// line here.
const QHash<QString, std::pair<const char *, const char *>> &destinationKeys()
{
    static const QHash<QString, std::pair<const char *, const char *>> map = [] {
        QHash<QString, std::pair<const char *, const char *>> m;
        const std::tuple<const char *, const char *, const char *> rows[] = {
            {"appearance", "settings", "appearance"},
            {"customise_home", "themes", "customise_home"},
            {"language", "settings", "language"},
            {"notifications", "browser_extra", "notif_section_title"},
            {"search_engine", "settings", "search_label"},
            {"background_play", "browser_extra", "youtube_background_play_title"},
            {"video_options", "browser_extra", "video_options_page_title"},
            {"display", "settings", "display_section"},
            {"downloads", "settings", "downloads_section"},
            {"navigation", "settings", "navigation_section"},
            {"toolbar", "browser_extra", "toolbar_section_label"},
            {"extensions", "bookmark", "ext_title"},
            {"safety", "settings", "safety_center_title"},
            {"ad_block", "settings", "ad_blocker"},
            {"passwords", "settings", "passwords_section"},
            {"backup", "data_transfer", "backup_data_title"},
            {"links_urls", "links_urls", "title"},
            {"site_settings", "site_settings", "site_settings_entry"},
            {"payment_methods", "payment_methods", "pm_settings_entry"},
            {"help", "settings", "help_support"},
            // A top-level entry that opens the video options page is named after that page.
            {"autoplay_next", "browser_extra", "video_options_page_title"},
        };
        for (const auto &[id, catalog, key] : rows)
            m.insert(QString::fromLatin1(id), {catalog, key});
        return m;
    }();
    return map;
}

// Joins the Latin-1 literals of the tables to the QString interface of the catalogs.
QString text(const char *catalog, const char *key)
{
    return i18n::catalogText(QString::fromLatin1(catalog), QString::fromLatin1(key));
}

QString settingsText(const char *key) { return text("settings", key); }

// The character is neither a letter nor a digit, so when a breadcrumb is passed to tokens() it
// only separates words and leaves no token.
const QString kSeparator = QStringLiteral(" \u203A ");

} // namespace

// The table as QStrings, in the order of kRows. The list is static and const, so the addresses of
// its elements stay valid until the program ends; search() and entryById() hand out such pointers,
// and callers must not delete them.
const QList<SettingsSearchEntry> &SettingsSearchService::entries()
{
    static const QList<SettingsSearchEntry> list = [] {
        QList<SettingsSearchEntry> out;
        for (const Row &row : kRows)
            out.append({QString::fromUtf16(row.id), QString::fromUtf16(row.parentId), QString::fromUtf16(row.title),
                        QString::fromUtf16(row.subtitle), QString::fromUtf16(row.keywords)});
        return out;
    }();
    return list;
}

// A linear scan with an exact, case-sensitive comparison. An unknown id gives nullptr, so the
// caller has to check before using the result.
const SettingsSearchEntry *SettingsSearchService::entryById(const QString &id)
{
    for (const SettingsSearchEntry &entry : entries())
        if (entry.id == id)
            return &entry;
    return nullptr;
}

// Cuts at most one English suffix and expects lower-case input. The result need not be a word:
// "saved" becomes "sav", which still reaches "save" as a prefix match in tokenScore(). Query and
// entry words are cut alike, so equal words stay equal.
QString SettingsSearchService::stem(const QString &token)
{
    const qsizetype n = token.size();
    // The length limits keep short words whole and leave at least three characters: "bing" has 4
    // and stays, "playing" has 7 and becomes "play". The suffixes exclude each other, so a word
    // such as "settings" loses only its "s" and ends as "setting".
    if (n > 5 && token.endsWith(QLatin1StringView("ing")))
        return token.left(n - 3);
    if (n > 4 && token.endsWith(QLatin1StringView("ed")))
        return token.left(n - 2);
    // "tabs" has 4 characters and stays as it is, while "https" has 5 and becomes "http", so both
    // protocol names search for the same token.
    if (n > 4 && token.endsWith(QLatin1Char('s')))
        return token.left(n - 1);
    return token;
}

// Works in two passes: first it cuts the text into words, then it filters and normalises them. The
// order of the result is that of first appearance. Text without letters or digits gives an empty
// list.
QStringList SettingsSearchService::tokens(const QString &text, bool keepStopWords)
{
    // Runs of anything but letters and digits (by code point, so letters outside the basic plane
    // count) separate the words.
    QStringList pieces;
    QString current;
    for (const char32_t c : text.toLower().toUcs4()) {
        if (QChar::isLetter(c) || QChar::isDigit(c)) {
            // One code point becomes one or two UTF-16 units, so a letter outside the basic plane
            // is added whole.
            current.append(QString::fromUcs4(&c, 1));
        } else if (!current.isEmpty()) {
            // Stores the finished word and empties the buffer in one step. The check for an empty
            // buffer means that several separators in a row, as in " - ", produce no empty words.
            // "Wi-Fi" gives "wi" and "fi", which is why the keywords also spell it "wifi".
            pieces.append(std::exchange(current, QString()));
        }
    }
    // A word that runs to the end of the text has no separator after it to store it.
    if (!current.isEmpty())
        pieces.append(current);

    QStringList out;
    for (const QString &piece : std::as_const(pieces)) {
        // This has to come before stemming, because the stop words are listed unstemmed:
        // "settings" would already be "setting" and slip through.
        if (!keepStopWords && stopWords().contains(piece))
            continue;
        QString token = stem(piece);
        // The second argument is the fallback, so a word without a synonym stays itself.
        token = synonyms().value(token, token);
        // The check comes after the synonyms, so words that fall together count once: "enable
        // disable" gives the single token "toggle". Without it a query could collect the score and
        // the coverage bonus of search() several times for one idea.
        if (!out.contains(token))
            out.append(token);
    }
    return out;
}

// Levenshtein distance: the fewest single-character insertions, deletions and replacements that
// turn a into b. "gogle" to "google" is 1; two swapped neighbours, as in "thmee" for "theme", cost
// 2. It counts UTF-16 units, so a change to a character outside the basic plane can cost 2.
int SettingsSearchService::editDistance(const QString &a, const QString &b)
{
    if (a == b)
        return 0;
    if (a.isEmpty())
        return int(b.size());
    if (b.isEmpty())
        return int(a.size());
    // Two rows are enough, since each cell depends only on the row above and the cell to its left.
    // Memory thus grows with b alone, not with the product of both lengths.
    QList<int> previous(b.size() + 1);
    QList<int> row(b.size() + 1);
    // Row zero: reaching the first j characters of b from an empty string takes j insertions.
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        // Column zero: removing the first i characters of a takes i deletions.
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            // The diagonal step is free when the characters match and costs 1 as a replacement.
            const int substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            // Takes the cheapest of dropping a character of a, adding one of b, and the diagonal
            // step.
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, substitution});
        }
        // The finished row becomes the one above for the next pass. The other keeps stale numbers,
        // which is harmless because each of its cells is written before it is read.
        std::swap(previous, row);
    }
    // After the last swap the finished row is in previous, not in row.
    return previous[b.size()];
}

// Expects a token as tokens() returns it, never empty: an empty string is a prefix of everything
// and would score against any word of up to three characters. Returns 0 when nothing is close
// enough.
int SettingsSearchService::tokenScore(const QString &q, const QStringList &entryTokens)
{
    const qsizetype lq = q.size();
    int best = 0;
    for (const QString &t : entryTokens) {
        // Nothing scores higher than an exact match, so the remaining tokens needn't be looked at.
        if (t == q)
            return 30;
        const qsizetype lt = t.size();
        const bool prefix = t.startsWith(q) || q.startsWith(t);
        // Works in both directions: "browsing" is stemmed to "brows" and finds "browser", and
        // "darker" finds "dark". The limit of three characters keeps short fragments from matching
        // long words: "downl" finds "download", but "down" is four short. Such a word can't come
        // in as a near miss either, as the distance is at least the difference in length.
        if (prefix && std::abs(lt - lq) <= 3) {
            // The loop goes on, since a later token may still be an exact match.
            best = std::max(best, 20);
            continue;
        }
        // Near misses only for words long enough to tell apart, and only against words that are
        // no prefix match.
        if (lq >= 4 && best < 14 && editDistance(q, t) <= (lq >= 7 ? 2 : 1))
            best = 14;
    }
    return best;
}

// Scores every entry on each call and keeps nothing between calls. The pointers in the results
// lead into entries() and so outlive the returned list.
QList<SettingsSearchService::Result> SettingsSearchService::search(const QString &query, const ExtraText &extra)
{
    const QStringList q = tokens(query);
    // Covers an empty field as well as a query of stop words only, such as "how do I".
    if (q.isEmpty())
        return {};
    QList<Result> results;
    for (const SettingsSearchEntry &entry : entries()) {
        // The spaces keep the last word of one text from merging with the first of the next. extra
        // is tested first because calling an empty std::function throws. The local variable hides
        // the text() helper within the loop.
        QString text = entry.title + QLatin1Char(' ') + entry.subtitle + QLatin1Char(' ') + entry.keywords
                       + QLatin1Char(' ') + (extra ? extra(entry) : QString());
        // Entries keep their stop words, unlike the query, so a partly typed one can still match:
        // "sett" finds "setting" as a prefix.
        const QStringList e = tokens(text, true);
        // k counts the query tokens that matched this entry at all, and sum adds up their best
        // scores.
        int k = 0;
        int sum = 0;
        for (const QString &token : q) {
            const int s = tokenScore(token, e);
            if (s > 0) {
                ++k;
                sum += s;
            }
        }
        // An entry needs at least one matching token; the others are left out, not listed with a
        // score of 0.
        if (k == 0)
            continue;
        // Coverage outweighs closeness. For "dark mode", an entry with both words exact gets 60 +
        // 5 * 4 + 35 = 115, while one with only "dark" gets 30 + 5 = 35. Even two near misses
        // reach 28 + 20 + 35 = 83, because the square rewards each further token more and the 35
        // is given only when no query token is left over.
        const int score = sum + 5 * k * k + (k == q.size() ? 35 : 0);
        results.append({&entry, score});
    }
    // A stable sort leaves entries that tie on both score and title in table order, so the same
    // query gives the same list each time.
    std::stable_sort(results.begin(), results.end(), [](const Result &a, const Result &b) {
        if (a.score != b.score)
            return a.score > b.score;
        // Compares the English title by character value, so the order of ties doesn't change with
        // the display language.
        return a.entry->title < b.entry->title;
    });
    // The check is needed because resize() also grows a list: three results would be padded to
    // eight with default ones whose entry is null.
    if (results.size() > kMaxResults)
        results.resize(kMaxResults);
    return results;
}

// Takes the id of a page. An id without a line in destinationKeys() gets the general settings
// title, so the user never sees a raw id.
QString settingsSearchDestinationTitle(const QString &destinationId)
{
    const auto it = destinationKeys().constFind(destinationId);
    if (it == destinationKeys().constEnd())
        return settingsText("page_title_settings");
    return text(it->first, it->second);
}

// Tries three sources in turn: the composed theme title, the entry's own line in titleKeys(), then
// the name of its page.
QString settingsSearchTitle(const SettingsSearchEntry &entry)
{
    // This title has no catalog text of its own here, so it is put together from the names of the
    // three modes.
    if (entry.id == QLatin1StringView("theme_mode"))
        return settingsText("system") + QStringLiteral(" / ") + settingsText("light") + QStringLiteral(" / ")
               + settingsText("dark");
    const auto it = titleKeys().constFind(entry.id);
    if (it != titleKeys().constEnd())
        return text(it->first, it->second);
    // The normal way for a page, whose destination() is its own id. A setting missing from
    // titleKeys() would end here too and be shown under the name of its parent page.
    return settingsSearchDestinationTitle(entry.destination());
}

// Always two levels: a page stands below the general settings title, and a setting below its
// parent page. For "page_zoom" that is the name of the "display" page, the separator, then the
// setting's own title.
QString settingsSearchSubtitle(const SettingsSearchEntry &entry)
{
    // Uses the page name, not settingsSearchTitle(): for "autoplay_next" the two differ, and the
    // breadcrumb has to name the page.
    if (entry.parentId.isEmpty())
        return settingsText("page_title_settings") + kSeparator + settingsSearchDestinationTitle(entry.id);
    return settingsSearchDestinationTitle(entry.parentId) + kSeparator + settingsSearchTitle(entry);
}

// Has the signature of ExtraText, so it can be passed to search() as it stands. Title and
// breadcrumb often share words, which does no harm because tokens() keeps each token once and a
// repeated word earns no extra score.
QString settingsSearchExtraText(const SettingsSearchEntry &entry)
{
    return settingsSearchTitle(entry) + QLatin1Char(' ') + settingsSearchSubtitle(entry);
}

} // namespace corvane::settings
