/*
 * Builds the browser menu's rows and runs what the user picks in them. setChromeState takes a
 * snapshot of the page and a set of callbacks, and the getters turn these and the lists stored in
 * BrowserPrefs into maps for QML. Edits go the other way: they write a new list to BrowserPrefs,
 * whose change signals, wired in the constructor, make QML read the getters again. Entries that
 * run one plain callback copy it, emit closeRequested and then run the copy. Snapshot flags keep
 * their values until another snapshot is set.
 */
#include "chrome/browsermenu.h"

#include "chrome/browserpagechromestate.h"
#include "chrome/extensioncount.h"
#include "chrome/menutiles.h"
#include "chrome/quickactions.h"
#include "chrome/toolbarlayout.h"
#include "filtering/userscriptviews.h"
#include "i18n/browserwindowstrings.h"
#include "i18n/settingsstrings.h"
#include "settings/browserprefs.h"

#include <QUrl>

#include <algorithm>

namespace corvane::chrome {

using settings::BrowserPrefs;

namespace {

// The map shape QML reads for switch and tile rows; value matters for switches and stays false for
// tiles. The zoom row in sections() is put together by hand without subtitle, trailing and value,
// so a key added here does not reach it.
QVariantMap row(const MenuTile &tile, const QString &kind, const QString &trailing, bool value = false)
{
    return {{QStringLiteral("id"), tile.id},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("icon"), tile.icon},
            {QStringLiteral("outlined"), tile.outlinedIcon},
            {QStringLiteral("label"), menuTileLabel(tile)},
            {QStringLiteral("subtitle"), menuTileSubtitle(tile.id)},
            {QStringLiteral("trailing"), trailing},
            {QStringLiteral("value"), value}};
}

QString trailingOf(const QString &id)
{
    // Tiles outside this list get an empty trailing string. The extensions id is looked up here
    // when its count is zero, as sections() shows a badge otherwise.
    static const QStringList chevron = {QStringLiteral("find_in_page"), QStringLiteral("history"),
                                        QStringLiteral("bookmarks"), QStringLiteral("extensions"),
                                        QStringLiteral("downloads"), QStringLiteral("safety_center"),
                                        QStringLiteral("settings"), QStringLiteral("debug"),
                                        QStringLiteral("ad_block")};
    return chevron.contains(id) ? QStringLiteral("chevron") : QString();
}

} // namespace

BrowserMenu::BrowserMenu(QObject *parent)
    : QObject(parent)
{
    BrowserPrefs &prefs = BrowserPrefs::instance();
    // The editing methods below write to BrowserPrefs and emit nothing themselves; these
    // connections notify QML. forceDark maps to sectionsChanged because the force_dark row carries
    // its value, while the zoom percent has its own signal, since the zoom row in sections() holds
    // no number.
    connect(&prefs, &BrowserPrefs::quickActionIdsChanged, this, &BrowserMenu::quickActionsChanged);
    connect(&prefs, &BrowserPrefs::menuTileIdsChanged, this, &BrowserMenu::sectionsChanged);
    connect(&prefs, &BrowserPrefs::forceDarkChanged, this, &BrowserMenu::sectionsChanged);
    connect(&prefs, &BrowserPrefs::textZoomPercentChanged, this, &BrowserMenu::zoomPercentChanged);
}

BrowserMenu::BrowserMenu(filtering::UserScriptService &scripts, QObject *parent)
    : BrowserMenu(parent)
{
    watchScripts(scripts);
}

// QML calls this while it creates the object. An object made directly in C++ does not get the call
// and receives its store through the other constructor. The check stops a second connection to
// events when a store is already set.
void BrowserMenu::classBegin()
{
    if (!m_scripts)
        watchScripts(filtering::userScriptsOf(*this));
}

void BrowserMenu::watchScripts(filtering::UserScriptService &scripts)
{
    // Held in a QPointer, so a destroyed store reads as null and sections() then counts 0
    // extensions.
    m_scripts = &scripts;
    // The extensions row's count.
    connect(&scripts, &filtering::UserScriptService::events, this, &BrowserMenu::sectionsChanged);
}

BrowserPageChromeState *BrowserMenu::chromeState() const { return m_chrome.data(); }

void BrowserMenu::setChromeState(BrowserPageChromeState *chrome)
{
    if (m_chrome == chrome)
        return;
    m_chrome = chrome;
    // What menuCallbacks fills in depends on the panel kind, so m_sidePanel is passed as it stands
    // now; setSidePanel fetches the callbacks again if it changes later.
    if (m_chrome)
        setSnapshot(m_chrome->menuSnapshot(), m_chrome->menuCallbacks(m_sidePanel));
    emit snapshotChanged();
}

void BrowserMenu::setSidePanel(bool side)
{
    if (m_sidePanel == side)
        return;
    m_sidePanel = side;
    // sidePanel and chromeState can be set in either order: without a chrome state the flag just
    // waits for setChromeState. The snapshot is left alone, since its fields do not depend on the
    // panel kind.
    if (m_chrome)
        m_cb = m_chrome->menuCallbacks(m_sidePanel);
    emit snapshotChanged();
}

void BrowserMenu::setSnapshot(const Snapshot &snapshot, const BrowserMenuCallbacks &callbacks)
{
    // Both members are replaced before the signals go out, because sections() reads m_snap for the
    // bottom_nav switch and m_cb for the media_detection switch when QML evaluates it again.
    m_snap = snapshot;
    m_cb = callbacks;
    emit snapshotChanged();
    emit sectionsChanged();
}

QString BrowserMenu::chipHost() const
{
    const QUrl url(m_snap.tabUrl);
    QString host = url.isValid() ? url.host() : QString();
    const qsizetype www = host.indexOf(QLatin1StringView("www."));
    if (www >= 0)
        host.remove(www, 4);
    // An address without a host, such as about:blank, is shown in full.
    return host.isEmpty() ? m_snap.tabUrl : host;
}

QString BrowserMenu::tabCountText(int count)
{
    // 99 gives "99" and 100 gives "99+", so larger counts do not widen the text.
    return count < 100 ? QString::number(count) : QStringLiteral("99+");
}

QVariantList BrowserMenu::quickActions() const
{
    QVariantList out;
    for (const QString &id : BrowserPrefs::instance().quickActionIds()) {
        const QuickAction *action = quickActionById(id);
        // A stored id without a catalogue entry is skipped here but stays in the preference.
        if (!action)
            continue;
        out.append(QVariantMap{{QStringLiteral("id"), action->id},
                               {QStringLiteral("icon"), action->icon},
                               {QStringLiteral("outlined"), action->outlinedIcon},
                               {QStringLiteral("label"), quickActionLabel(*action)}});
    }
    return out;
}

// Works in two passes: first a flat list of rows tagged with their section, then a split into
// cards. The zoom row goes in between the passes, because it comes from no stored tile and its
// place depends on where the first display row ended up.
QVariantList BrowserMenu::sections() const
{
    struct Row {
        QVariantMap row;
        QString section;
    };
    QList<Row> rows;
    for (const QString &id : BrowserPrefs::instance().menuTileIds()) {
        const MenuTile *tile = menuTileById(id);
        // Unknown and unavailable ids are left out of the view but not removed from the
        // preference, so a tile returns to its place once it is available.
        if (!tile || !isMenuTileAvailable(id))
            continue;
        // The switch rows take their state from three places: bottom_nav from the snapshot,
        // force_dark from the live preference, and media_detection by asking the page's callback
        // now. An unset callback reads as off.
        if (id == QLatin1StringView("bottom_nav"))
            rows.append({row(*tile, QStringLiteral("switch"), {}, m_snap.isBottomNavEnabled), tile->sectionKey});
        else if (id == QLatin1StringView("force_dark"))
            rows.append({row(*tile, QStringLiteral("switch"), {}, BrowserPrefs::instance().forceDark()), tile->sectionKey});
        else if (id == QLatin1StringView("media_detection"))
            rows.append({row(*tile, QStringLiteral("switch"), {}, m_cb.mediaButtonEnabled && m_cb.mediaButtonEnabled()),
                         tile->sectionKey});
        else if (id == QLatin1StringView("extensions")) {
            // A count badge while extensions are installed, else the chevron.
            const int count = m_scripts ? ExtensionCount::of(*m_scripts) : 0;
            QVariantMap r = row(*tile, QStringLiteral("tile"), count > 0 ? QStringLiteral("badge") : trailingOf(id));
            // Set even at 0, so this row has the same keys whichever trailing it shows.
            r.insert(QStringLiteral("badge"), count);
            rows.append({r, tile->sectionKey});
        } else
            rows.append({row(*tile, QStringLiteral("tile"), trailingOf(id)), tile->sectionKey});
    }
    const QString display = QStringLiteral("section_display");
    const QVariantMap zoom{{QStringLiteral("id"), QStringLiteral("zoom")},
                           {QStringLiteral("kind"), QStringLiteral("zoom")},
                           {QStringLiteral("icon"), QStringLiteral("text_fields")},
                           {QStringLiteral("outlined"), false},
                           {QStringLiteral("label"), i18n::chrome::SettingsStrings::get(QStringLiteral("page_zoom_section"))}};
    // Without a display row, find_if returns end() and the zoom row goes last as a display card of
    // its own; otherwise it heads the card of the first display row. The iterator is used at once,
    // since a change to the list would invalidate it.
    const auto firstDisplay = std::find_if(rows.begin(), rows.end(), [&](const Row &r) { return r.section == display; });
    rows.insert(firstDisplay, {zoom, display});

    QVariantList out;
    QString current;
    QVariantList run;
    // Turns the collected rows into one card. The empty check covers the first row, where the
    // section changes before anything has been collected.
    auto flush = [&] {
        if (run.isEmpty())
            return;
        out.append(QVariantMap{{QStringLiteral("header"), i18n::BrowserExtraStrings::get(current).toUpper()},
                               {QStringLiteral("rows"), run}});
        run.clear();
    };
    // Cards follow runs of neighbours, not distinct sections: rows tagged A, A, B, A become three
    // cards. The flush must come before current changes, because it takes the header from current.
    for (const Row &r : rows) {
        if (r.section != current)
            flush();
        current = r.section;
        run.append(r.row);
    }
    // The last run has no following row to trigger its flush. The zoom row guarantees that there
    // is one.
    flush();
    return out;
}

// Walks the catalogue rather than the stored list, so unticked actions appear too and ticking does
// not change the order.
QVariantList BrowserMenu::quickActionChoices() const
{
    const QStringList stored = BrowserPrefs::instance().quickActionIds();
    QVariantList out;
    for (const QuickAction &action : kAllQuickActions()) {
        out.append(QVariantMap{{QStringLiteral("id"), action.id},
                               {QStringLiteral("icon"), action.icon},
                               {QStringLiteral("label"), quickActionLabel(action)},
                               {QStringLiteral("ticked"), stored.contains(action.id)}});
    }
    return out;
}

void BrowserMenu::setQuickActionTicked(const QString &id, bool ticked)
{
    // Unknown ids are refused, so the stored list gains nothing the strip would skip. Ticking an
    // id that is already held adds no duplicate, and unticking an absent one leaves the list as it
    // was.
    if (!quickActionById(id))
        return;
    QStringList ids = BrowserPrefs::instance().quickActionIds();
    if (ticked && !ids.contains(id))
        ids.append(id);
    else if (!ticked)
        ids.removeOne(id);
    BrowserPrefs::instance().set(BrowserPrefs::Setting::QuickActionIds, ids);
}

// The stored list cut down to the tiles available now. moveTile's positions count in this list,
// not in the stored one, which may hold further ids.
QStringList BrowserMenu::shownTileIds() const
{
    QStringList shown;
    for (const QString &id : BrowserPrefs::instance().menuTileIds()) {
        if (isMenuTileAvailable(id))
            shown.append(id);
    }
    return shown;
}

// shown lacks the stored ids that are unavailable now; storing it directly would lose them, so it
// is merged into the stored list.
void BrowserMenu::storeShownTiles(const QStringList &shown)
{
    BrowserPrefs &prefs = BrowserPrefs::instance();
    prefs.set(BrowserPrefs::Setting::MenuTileIds, mergeAvailableOrder(prefs.menuTileIds(), shown));
}

// Shared by the shown and hidden lists so both give QML the same keys. locked marks the tiles that
// removeTile refuses.
static QVariantMap tileEntry(const MenuTile &tile)
{
    return {{QStringLiteral("id"), tile.id},
            {QStringLiteral("icon"), tile.icon},
            {QStringLiteral("label"), menuTileLabel(tile)},
            {QStringLiteral("locked"), tile.locked}};
}

QVariantList BrowserMenu::shownTiles() const
{
    QVariantList out;
    // The lookup is dereferenced directly, so an id that passes isMenuTileAvailable must have a
    // catalogue entry.
    for (const QString &id : shownTileIds())
        out.append(tileEntry(*menuTileById(id)));
    return out;
}

// What is available but not in shownTileIds, in catalogue order.
QVariantList BrowserMenu::hiddenTiles() const
{
    const QStringList shown = shownTileIds();
    QVariantList out;
    for (const MenuTile &tile : kAllMenuTiles()) {
        if (isMenuTileAvailable(tile.id) && !shown.contains(tile.id))
            out.append(tileEntry(tile));
    }
    return out;
}

void BrowserMenu::addTile(const QString &id)
{
    QStringList shown = shownTileIds();
    // Keeps the shown list free of duplicates and of ids that could not be displayed; a new tile
    // goes to the end.
    if (!isMenuTileAvailable(id) || shown.contains(id))
        return;
    shown.append(id);
    storeShownTiles(shown);
}

void BrowserMenu::removeTile(const QString &id)
{
    const MenuTile *tile = menuTileById(id);
    if (!tile || tile->locked)
        return;
    QStringList shown = shownTileIds();
    // An id that is not shown causes no write.
    if (shown.removeOne(id))
        storeShownTiles(shown);
}

void BrowserMenu::moveTile(int from, int to)
{
    const QStringList shown = shownTileIds();
    // from names a tile, but to names a gap between tiles, so it may equal the size: with 3 tiles,
    // from runs 0 to 2 and to runs 0 to 3, where 3 is the place after the last.
    if (from < 0 || from >= shown.size() || to < 0 || to > shown.size())
        return;
    storeShownTiles(ToolbarLayout::movedToGap(shown, from, to));
}

QString BrowserMenu::actionLabel(const QString &id)
{
    const QuickAction *action = quickActionById(id);
    // An unknown id comes back unchanged, so the caller still has some text.
    return action ? quickActionLabel(*action) : id;
}

int BrowserMenu::zoomPercent() const { return BrowserPrefs::instance().textZoomPercent(); }

std::optional<int> BrowserMenu::zoomStep(int current, int delta)
{
    // Comparing after the clamp detects the ends: 195 + 10 gives 200, a real step, while 200 + 10
    // is clamped back to 200 and yields no value, so applyZoomDelta neither stores nor runs a
    // script.
    const int next = std::clamp(current + delta, zoomStepMin, zoomStepMax);
    if (next == current)
        return std::nullopt;
    return next;
}

QString BrowserMenu::zoomFactorText(int percent)
{
    // 17 significant digits restore a double exactly, so this text is valid before the loop looks
    // for a shorter one.
    QString text = QString::number(percent / 100.0, 'g', 17);
    // The shortest form that reads back as the same number.
    for (int precision = 1; precision <= 17; ++precision) {
        const QString candidate = QString::number(percent / 100.0, 'g', precision);
        // Exact comparison is right here, as the same division gives the same double. 110 fails at
        // precision 1 with "1" and matches at 2 with "1.1"; 75 matches at 2 with "0.75".
        if (candidate.toDouble() == percent / 100.0) {
            text = candidate;
            break;
        }
    }
    // Whole factors get a decimal part: 200 gives "2" and then "2.0". Exponent forms are left
    // alone, because ".0" after an exponent is not a number.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

QString BrowserMenu::zoomScript(int percent)
{
    const QString factor = zoomFactorText(percent);
    // The single arg call fills both %1 markers, so body and root element get the same factor,
    // '1.1' for 110.
    return QStringLiteral("document.body.style.zoom='%1';document.documentElement.style.zoom='%1';").arg(factor);
}

void BrowserMenu::applyZoomDelta(int delta)
{
    BrowserPrefs &prefs = BrowserPrefs::instance();
    const std::optional<int> next = zoomStep(prefs.textZoomPercent(), delta);
    if (!next)
        return;
    // Steps count from the stored percent, not from what the page shows. Unlike zoomRowStep, this
    // method also sends the page a script itself.
    prefs.set(BrowserPrefs::Setting::TextZoomPercent, *next);
    if (m_cb.runScript)
        m_cb.runScript(zoomScript(*next));
}

// Runs nothing on the page: BrowserPageChromeState listens to textZoomPercentChanged and applies
// the zoom from there. The menu stays open for further presses.
void BrowserMenu::zoomRowStep(int delta)
{
    BrowserPrefs &prefs = BrowserPrefs::instance();
    prefs.set(BrowserPrefs::Setting::TextZoomPercent, std::clamp(prefs.textZoomPercent() + delta, zoomStepMin, zoomRowMax));
}

void BrowserMenu::zoomRowTapped()
{
    // Filled in for the side panel alone, so in the sheet a tap neither closes the menu nor opens
    // anything.
    if (!m_cb.onShowLiveZoom)
        return;
    close();
    m_cb.onShowLiveZoom();
}

// A width of 1200 gives 432; at 900 the lower bound gives 360, and at 1400 the upper one gives
// 460.
double BrowserMenu::sidePanelWidth(double windowWidth) { return std::clamp(windowWidth * 0.36, 360.0, 460.0); }

bool BrowserMenu::usesSidePanel(double windowWidth, double windowHeight)
{
    // Without the side_drawer setting the shorter side decides: 1280 x 720 gets the panel, 1280 x
    // 560 does not.
    return BrowserPrefs::instance().menuPlacement() == QLatin1StringView("side_drawer")
           || std::min(windowWidth, windowHeight) >= 600;
}

void BrowserMenu::reorderQuickActions(int from, int to)
{
    // Positions refer to the strip as displayed, so the list is rebuilt from quickActions().
    // Storing it whole drops stored ids that have no catalogue entry.
    QStringList shown;
    for (const QVariant &entry : quickActions())
        shown.append(entry.toMap().value(QStringLiteral("id")).toString());
    if (from < 0 || from >= shown.size() || to < 0 || to > shown.size() || from == to)
        return;
    BrowserPrefs::instance().set(BrowserPrefs::Setting::QuickActionIds, ToolbarLayout::movedToGap(shown, from, to));
}

void BrowserMenu::dispatchQuickAction(const QString &id)
{
    // An id found in the plain table is finished there, so giving it a branch in
    // runStateQuickAction as well would have no effect.
    if (!runPlainQuickAction(id))
        runStateQuickAction(id);
}

// The quick actions that close the menu and call one callback.
bool BrowserMenu::runPlainQuickAction(const QString &id)
{
    using Simple = std::function<void()> BrowserMenuCallbacks::*;
    // Member pointers instead of functions let one static table serve all instances, with the
    // callback picked from the object's current m_cb.
    static const QHash<QString, Simple> simple = {
        {QStringLiteral("reload"), &BrowserMenuCallbacks::onReload},
        {QStringLiteral("reload_no_cache"), &BrowserMenuCallbacks::onReload},
        {QStringLiteral("home"), &BrowserMenuCallbacks::onHome},
        {QStringLiteral("app_home"), &BrowserMenuCallbacks::onAppHome},
        {QStringLiteral("tabs"), &BrowserMenuCallbacks::onShowTabs},
        {QStringLiteral("downloads"), &BrowserMenuCallbacks::onOpenDownloads},
        {QStringLiteral("extensions"), &BrowserMenuCallbacks::onOpenExtensions},
        {QStringLiteral("bookmarks"), &BrowserMenuCallbacks::onOpenBookmarks},
        {QStringLiteral("new_tab"), &BrowserMenuCallbacks::onNewTab},
        {QStringLiteral("history"), &BrowserMenuCallbacks::onOpenHistory},
        {QStringLiteral("find"), &BrowserMenuCallbacks::onFindInPage},
        {QStringLiteral("translate"), &BrowserMenuCallbacks::onTranslate},
        {QStringLiteral("search_engine"), &BrowserMenuCallbacks::onPickSearchEngine},
        {QStringLiteral("read_mode"), &BrowserMenuCallbacks::onReadMode},
        {QStringLiteral("save_page"), &BrowserMenuCallbacks::onSavePage},
        {QStringLiteral("add_bookmark"), &BrowserMenuCallbacks::onAddBookmark},
        {QStringLiteral("settings"), &BrowserMenuCallbacks::onOpenSettings},
        {QStringLiteral("clear_downloads"), &BrowserMenuCallbacks::onClearDownloads},
        {QStringLiteral("voice_search"), &BrowserMenuCallbacks::onVoiceSearch},
        {QStringLiteral("incognito"), &BrowserMenuCallbacks::onNewIncognitoTab},
        {QStringLiteral("fullscreen"), &BrowserMenuCallbacks::onEnterFullscreen},
        {QStringLiteral("debug"), &BrowserMenuCallbacks::onShowDebugInfo},
        {QStringLiteral("customize_toolbar"), &BrowserMenuCallbacks::openCustomizeToolbar},
        {QStringLiteral("add_to_home"), &BrowserMenuCallbacks::addToHome},
        {QStringLiteral("qr_scan"), &BrowserMenuCallbacks::scanQr},
        {QStringLiteral("media_detection"), &BrowserMenuCallbacks::toggleMediaButton},
        {QStringLiteral("print"), &BrowserMenuCallbacks::print},
    };
    if (const auto it = simple.constFind(id); it != simple.cend()) {
        const std::function<void()> f = m_cb.*(*it); // the menu may be gone once it has closed
        close();
        call(f);
        // Counts as handled even if the callback was empty.
        return true;
    }
    return false;
}

// The quick actions that depend on the page's state or change a preference.
void BrowserMenu::runStateQuickAction(const QString &id)
{
    // Copied up front because the branches below use them after close().
    const BrowserMenuCallbacks cb = m_cb;
    const Snapshot snap = m_snap;
    if (id == QLatin1StringView("search")) {
        close();
    } else if (id == QLatin1StringView("desktop_site")) {
        close();
        // The new state is the opposite of what the snapshot recorded, that is, of what the menu
        // showed, not of a value read now.
        if (cb.onToggleDesktopMode)
            cb.onToggleDesktopMode(!snap.isDesktopMode);
    } else if (id == QLatin1StringView("ad_blocker")) {
        close();
        if (cb.onToggleAdBlock)
            cb.onToggleAdBlock(!snap.isAdBlockEnabled);
    } else if (id == QLatin1StringView("bottom_nav")) {
        close();
        if (cb.onToggleBottomNav)
            cb.onToggleBottomNav(!snap.isBottomNavEnabled);
    } else if (id == QLatin1StringView("block_popups")) {
        close();
        BrowserPrefs &prefs = BrowserPrefs::instance();
        // Pop-up blocking is not part of the snapshot, so it is read live and flipped, and the
        // message names the new state.
        const bool blocked = !prefs.blockPopups();
        prefs.set(BrowserPrefs::Setting::BlockPopups, blocked);
        emit messageRequested(i18n::chrome::SettingsStrings::get(blocked ? QStringLiteral("popup_blocked_snack")
                                                                         : QStringLiteral("popups_allowed_snack")),
                              2000);
    } else if (id == QLatin1StringView("share_page")) {
        close();
        if (cb.shareLink)
            cb.shareLink(snap.tabUrl);
    } else if (id == QLatin1StringView("copy_link")) {
        close();
        if (cb.copyLink)
            cb.copyLink(snap.tabUrl);
        emit messageRequested(i18n::BrowserExtraStrings::get(QStringLiteral("link_copied_ok")), 2000);
    } else if (id == QLatin1StringView("scroll_to_top")) {
        close();
        if (cb.runScript)
            cb.runScript(QStringLiteral("window.scrollTo(0, 0);"));
    } else if (id == QLatin1StringView("zoom_in") || id == QLatin1StringView("zoom_out")) {
        close();
        applyZoomDelta(id == QLatin1StringView("zoom_in") ? 10 : -10);
    } else if (id == QLatin1StringView("back") && snap.canGoBack) {
        // The condition includes the snapshot's flag, so when the page cannot move back the id
        // falls through the chain and nothing happens.
        call(cb.onBack); // the menu stays open
    } else if (id == QLatin1StringView("forward") && snap.canGoForward) {
        call(cb.onForward);
    }
    // url_bar, menu and unknown ids do nothing and leave the menu open.
}

void BrowserMenu::activateTile(const QString &id)
{
    using Simple = std::function<void()> BrowserMenuCallbacks::*;
    static const QHash<QString, Simple> simple = {
        {QStringLiteral("find_in_page"), &BrowserMenuCallbacks::onFindInPage},
        {QStringLiteral("add_to_home"), &BrowserMenuCallbacks::addToHome},
        {QStringLiteral("save_page"), &BrowserMenuCallbacks::onSavePage},
        {QStringLiteral("translate"), &BrowserMenuCallbacks::onTranslate},
        {QStringLiteral("read_mode"), &BrowserMenuCallbacks::onReadMode},
        {QStringLiteral("add_bookmark"), &BrowserMenuCallbacks::onAddBookmark},
        {QStringLiteral("customize_toolbar"), &BrowserMenuCallbacks::openCustomizeToolbar},
        {QStringLiteral("ad_block"), &BrowserMenuCallbacks::onOpenAdBlockSettings},
        {QStringLiteral("new_tab"), &BrowserMenuCallbacks::onNewTab},
        {QStringLiteral("history"), &BrowserMenuCallbacks::onOpenHistory},
        {QStringLiteral("bookmarks"), &BrowserMenuCallbacks::onOpenBookmarks},
        {QStringLiteral("extensions"), &BrowserMenuCallbacks::onOpenExtensions},
        {QStringLiteral("downloads"), &BrowserMenuCallbacks::onOpenDownloads},
        {QStringLiteral("safety_center"), &BrowserMenuCallbacks::onOpenSafetyCenter},
        {QStringLiteral("settings"), &BrowserMenuCallbacks::onOpenSettings},
        {QStringLiteral("clear_downloads"), &BrowserMenuCallbacks::onClearDownloads},
        {QStringLiteral("debug"), &BrowserMenuCallbacks::onShowDebugInfo},
    };
    // Comes before the table, so an unavailable id does nothing even if it has an entry there.
    if (!isMenuTileAvailable(id))
        return;
    if (const auto it = simple.constFind(id); it != simple.cend()) {
        const std::function<void()> f = m_cb.*(*it);
        close();
        call(f);
        return;
    }
    // share_page and copy_link need the address as an argument and so do not fit the table. The
    // switch tiles belong to setTileSwitch; their ids have no effect here.
    const BrowserMenuCallbacks cb = m_cb;
    const QString url = m_snap.tabUrl;
    if (id == QLatin1StringView("share_page")) {
        close();
        if (cb.shareLink)
            cb.shareLink(url);
    } else if (id == QLatin1StringView("copy_link")) {
        close();
        if (cb.copyLink)
            cb.copyLink(url);
        emit messageRequested(i18n::BrowserExtraStrings::get(QStringLiteral("link_copied_ok")), 2000);
    }
}

void BrowserMenu::setTileSwitch(const QString &id, bool value)
{
    const BrowserMenuCallbacks cb = m_cb;
    if (id == QLatin1StringView("bottom_nav")) {
        if (cb.onToggleBottomNav)
            cb.onToggleBottomNav(value);
        close();
    } else if (id == QLatin1StringView("force_dark")) {
        BrowserPrefs::instance().set(BrowserPrefs::Setting::ForceDark, value); // the menu stays open
    } else if (id == QLatin1StringView("media_detection")) {
        // The callback flips rather than sets, so it runs when the current state differs: with the
        // button on, value true calls nothing and value false flips it once.
        if (cb.toggleMediaButton && cb.mediaButtonEnabled && cb.mediaButtonEnabled() != value)
            cb.toggleMediaButton();
        close();
    }
}

} // namespace corvane::chrome
