#include "storage/storageservice.h"
#include "audio/audiomanager.h"
#include "platform/fakemediaplayer.h"
#include "downloads/downloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/backgrounddownloadservice.h"
#include "installedbrowser.h"
#include "webview/webenginetestmain.h"

#include "../settingsui/settingsfakes.h"
#include "accounts/datatransferservice.h"
#include "accounts/paymentmethodsservice.h"
#include "accounts/views.h"
#include "assistant/assistantviews.h"
#include "assistant/osseldiagnosticsservice.h"
#include "assistant/osselmcpservice.h"
#include "app/neighbours.h"
#include "app/startupsteps.h"
#include "filtering/userscriptservice.h"
#include "browser/pagenavigation.h"
#include "browser/pagetabs.h"
#include "browser/pagetools.h"
#include "browser/platformbrowserpagestate.h"
#include "browser/tablistmodel.h"
#include "channels/channelnames.h"
#include "channels/methodchannel.h"
#include "chrome/browserpagechromestate.h"
#include "chrome/install.h"
#include "desktop/install.h"
#include "downloadsui/downloadspagestate.h"
#include "downloadsui/install.h"
#include "downloadsui/linkstorageservice.h"
#include "navigation/navigatorrequests.h"
#include "downloadsui/pages.h"
#include "home/homebackgroundnotifier.h"
#include "i18n/catalogregistry.h"
#include "media/install.h"
#include "navigation/browsersession.h"
#include "navigation/mainnavcontrollerstate.h"
#include "platform/appnavigator.h"
#include "platform/videoplayer.h"
#include "video/install.h"
#include "quickdl/install.h"
#include "quickdl/quickdownloadpagestate.h"
#include "settings/browserprefs.h"
#include "settings/sitesettingsservice.h"
#include "settingsui/install.h"
#include "shell/applockgate.h"
#include "shell/bootstrapstate.h"
#include "shell/install.h"
#include "shell/localenotifier.h"
#include "shell/shellslots.h"
#include "storage/screens.h"
#include "support/quietshare.h"
#include "support/quiethttp.h"
#include "support/fakedesktop.h"
#include "support/awaittask.h"
#include "support/mainnavneighbours.h"
#include "support/programquickdownload.h"
#include "support/logcapture.h"
#include "support/quickitems.h"
#include "support/quietshell.h"
#include "support/quietviews.h"
#include "support/localerows.h"
#include "support/refusingport.h"
#include "support/shotreading.h"
#include "support/testsupport.h"
#include "uikit/accessibilityservice.h"
#include "uikit/themecolorservice.h"
#include "uikit/screentheme.h"
#include "uikit/themenotifier.h"
#include "webview/quickwebviewcontroller.h"
#include "video/videoplaybacksettings.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QSet>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QRegularExpression>
#include <QPointer>
#include <QScopeGuard>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>

using namespace corvane;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;

namespace {

bool isTextItem(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// What of the item the window shows: its scene rectangle cut by every clipping ancestor and the
// window; empty when something on the way hides or fades it out.
QRectF shownRect(QQuickItem *item, const QRectF &window)
{
    if (!item->isVisible())
        return {};
    QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) & window;
    double opacity = 1;
    for (QQuickItem *up = item; up; up = up->parentItem()) {
        opacity *= up->opacity();
        if (up != item && up->clip())
            rect &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
    }
    if (opacity < 0.3)
        return {};
    // A view whose top and bottom fade out (its fadeEdge) shows a text clear only between them: a
    // text in the faded band is cut there, as by a clip.
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem())
        if (const double fade = up->property("fadeEdge").toDouble(); fade > 0)
            rect &= up->mapRectToScene(QRectF(0, fade, up->width(), up->height() - 2 * fade));
    return rect;
}

struct Measured {
    QString text;
    // Glyphs of the icon fonts are controls' symbols, not text: they need 3:1, text 4.5:1.
    bool icon = false;
    double ratio = 0;
    QRgb text_ = 0, background = 0;
    QRect rect;
};

// A text's item where the window shows it, and the part of it its text is painted on (both empty
// when it has no room at all).
struct ShownText {
    QRectF box;
    QRectF painted;
    bool operator==(const ShownText &) const = default;
};

// The item's nearest named ancestor, to tell in a failure which one it is.
QString nameOf(QQuickItem *item)
{
    for (QQuickItem *up = item; up; up = up->parentItem())
        if (!up->objectName().isEmpty())
            return up->objectName();
    return {};
}

// A text cut by a scrolled view's edge is read once this much of it shows (a line or two), or
// whole when it is less tall.
constexpr double enoughShown = 40;

// The program's logo where the shot shows it, read as a picture: its drawn pixels (where its own
// picture is opaque) against the ones around them in its square (where it is clear), each by its
// mean luminance, as a symbol at 3:1.
std::optional<Measured> measureLogo(QQuickItem *item, const QImage &shot, const QRectF &window)
{
    const QString source = item->property("source").toUrl().toString();
    if (!item->inherits("QQuickImage") || !source.contains(u"/app_logo"_s))
        return std::nullopt;
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRect rect = scene.toAlignedRect() & shot.rect();
    // Only a logo shown whole: the mask is laid over the item's square.
    if (rect.width() < 12 || rect.height() < 12 || shownRect(item, window).toAlignedRect() != scene.toAlignedRect())
        return std::nullopt;
    const QImage mask = QImage(source.mid(source.indexOf(u':') == 3 ? 3 : 0))
                            .convertToFormat(QImage::Format_ARGB32)
                            .scaled(rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (mask.isNull())
        return std::nullopt;
    double drawn = 0, around = 0;
    int drawnCount = 0, aroundCount = 0;
    QRgb drawnColour = 0, aroundColour = 0;
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x) {
            const int alpha = qAlpha(mask.pixel(x, y));
            const QRgb pixel = shot.pixel(rect.x() + x, rect.y() + y);
            if (alpha >= 230)
                drawn += luminance(pixel), ++drawnCount, drawnColour = pixel;
            else if (alpha == 0)
                around += luminance(pixel), ++aroundCount, aroundColour = pixel;
        }
    if (drawnCount == 0 || aroundCount == 0)
        return std::nullopt;
    drawn /= drawnCount;
    around /= aroundCount;
    const double ratio = (std::max(drawn, around) + 0.05) / (std::min(drawn, around) + 0.05);
    return Measured{u"logo in "_s + nameOf(item), true, ratio, drawnColour, aroundColour, rect};
}

// A page dot where the shot shows it whole, as a symbol at 3:1: its middle pixel against the most
// common colour of the square around it (the dot is a small part of that).
std::optional<Measured> measureDot(QQuickItem *item, const QImage &shot, const QRectF &window)
{
    if (item->objectName() != "pageDot"_L1)
        return std::nullopt;
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (shownRect(item, window).toAlignedRect() != scene.toAlignedRect() || !shot.rect().contains(scene.toAlignedRect()))
        return std::nullopt;
    const QRect around = scene.toAlignedRect().adjusted(-8, -8, 8, 8) & shot.rect();
    const QRgb ground = mostCommonColour(shot, around);
    const QRgb dot = shot.pixel(scene.center().toPoint());
    return Measured{u"page dot in "_s + nameOf(item->parentItem()), true, contrast(dot, ground), dot, ground, around};
}

// A page's small icon in the start screen's pager, where the shot shows it whole, as a symbol at
// 3:1: the glyph's ink (its pixel that stands out most) against the fill of the circle it is drawn
// on (the most common colour of the ring between the glyph and the circle's edge).
std::optional<Measured> measurePageIcon(QQuickItem *item, const QImage &shot, const QRectF &window)
{
    static const QRegularExpression cell(u"^pageDot\\d$"_s);
    if (!cell.match(item->objectName()).hasMatch())
        return std::nullopt;
    QQuickItem *circle = findItem(item, u"dotCircle"_s);
    const QList<QQuickItem *> inside = circle ? circle->childItems() : QList<QQuickItem *>();
    const auto glyph = std::find_if(inside.cbegin(), inside.cend(), [](QQuickItem *child) { return isTextItem(child); });
    if (glyph == inside.cend() || (*glyph)->property("text").toString().isEmpty())
        return std::nullopt;
    const QRectF scene = circle->mapRectToScene(QRectF(0, 0, circle->width(), circle->height()));
    if (shownRect(circle, window).toAlignedRect() != scene.toAlignedRect() || !shot.rect().contains(scene.toAlignedRect()))
        return std::nullopt;
    const QPointF centre = scene.center();
    const double radius = scene.width() / 2;
    QHash<QRgb, int> ring;
    QList<QRgb> ink;
    for (int y = int(scene.top()); y <= int(scene.bottom()); ++y)
        for (int x = int(scene.left()); x <= int(scene.right()); ++x) {
            const double from = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
            const QRgb pixel = shot.pixel(x, y) | 0xFF000000;
            if (from < radius * 0.6)
                ink << pixel;
            else if (from < radius - 1)
                ++ring[pixel];
        }
    if (ring.isEmpty() || ink.isEmpty())
        return std::nullopt;
    const QRgb fill = std::max_element(ring.cbegin(), ring.cend()).key();
    QRgb drawn = fill;
    for (const QRgb pixel : std::as_const(ink))
        if (contrast(pixel, fill) > contrast(drawn, fill))
            drawn = pixel;
    return Measured{u"page icon %1 in pageDots"_s.arg(item->objectName().back()), true, contrast(drawn, fill), drawn, fill,
                    scene.toAlignedRect()};
}

// Where the caret of the field a placeholder belongs to lies, in the window, with the edges its
// drawing softens; empty for any other text.
QRect caretOver(QQuickItem *item)
{
    QQuickItem *field = item->parentItem();
    if (!item->inherits("QQuickPlaceholderText") || !field || !field->inherits("QQuickTextInput"))
        return {};
    const QRectF caret = field->property("cursorRectangle").toRectF();
    return field->mapRectToScene(caret).toAlignedRect().adjusted(-2, -1, 3, 1);
}

// For each text item under root that the shot shows: the background is the rectangle's most
// common colour, the text the pixel that stands out most from it. With whole, a text cut by an
// edge is left out unless enoughShown of it shows.
QList<Measured> measureTexts(QQuickItem *root, const QImage &shot, bool whole = false)
{
    QList<Measured> out;
    const QRectF window(QPointF(0, 0), QSizeF(shot.size()) / shot.devicePixelRatio());
    QList<QQuickItem *> queue{root};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        queue.append(item->childItems());
        if (const std::optional<Measured> logo = measureLogo(item, shot, window)) {
            out.append(*logo);
            continue;
        }
        if (const std::optional<Measured> dot = measureDot(item, shot, window)) {
            out.append(*dot);
            continue;
        }
        if (const std::optional<Measured> icon = measurePageIcon(item, shot, window)) {
            out.append(*icon);
            continue;
        }
        if (!isTextItem(item) || item->property("text").toString().trimmed().isEmpty() || !item->isEnabled())
            continue;
        // A pager's icon is read against its circle's fill above, not against the most common colour
        // of its own few pixels, which its circle's edge and the picture behind share.
        if (item->parentItem() && item->parentItem()->objectName() == "dotCircle"_L1)
            continue;
        const QRect rect = (shownRect(item, window).toAlignedRect()) & shot.rect();
        if (rect.width() < 6 || rect.height() < 6)
            continue;
        if (whole && rect.height() < std::min(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).height(), enoughShown) - 1)
            continue;
        QHash<QRgb, int> counts = colourCounts(shot, rect);
        const QRgb background = mostCommonColour(shot, rect);
        // A placeholder is read without the caret of its field: a focused field draws the caret over
        // the placeholder's start in the colour of its text, and whether the shot shows it depends on
        // its blink, so a faint placeholder would read as well as the caret.
        if (const QRect caret = caretOver(item) & rect; !caret.isEmpty())
            for (int y = caret.top(); y <= caret.bottom(); ++y)
                for (int x = caret.left(); x <= caret.right(); ++x)
                    if (auto at = counts.find(shot.pixel(x, y) | 0xFF000000); at != counts.end() && --at.value() == 0)
                        counts.erase(at);
        double best = 1;
        QRgb fg = background;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (contrast(it.key(), background) > best)
                best = contrast(it.key(), background), fg = it.key();
        }
        QString text = item->property("text").toString().left(40);
        // (A flag of the emoji font is a picture, read as a symbol.)
        const char32_t first = text.size() >= 2 && text.at(0).isHighSurrogate() ? QChar::surrogateToUcs4(text.at(0), text.at(1)) : 0;
        const bool flag = first >= 0x1F1E6 && first <= 0x1F1FF;
        // (Its other pictures, an animal or a flame, are drawn in their own colours, as a photo is.)
        if (first >= 0x1F300 && first <= 0x1FAFF && text.size() <= 3)
            continue;
        const bool icon = text.at(0).category() == QChar::Other_PrivateUse || flag;
        if (icon)
            text = u"icon U+%1"_s.arg(uint(text.at(0).unicode()), 4, 16, QChar(u'0'));
        out.append({text + u" in "_s + nameOf(item), icon, best, fg, background, rect});
    }
    return out;
}

// Every text of the catalogs in the language given, and the English texts it says otherwise: a text
// on that language's screen found only among the second is English left on it.
struct CatalogTexts {
    QSet<QString> own, english;
};

CatalogTexts catalogTexts(const QString &locale)
{
    CatalogTexts out;
    const auto take = [&](const QString &english, const QString &own) {
        if (own.isEmpty())
            return;
        out.own.insert(own.trimmed());
        if (own != english)
            out.english.insert(english.trimmed());
    };
    const auto takeEach = [&](const QStringList &english, const QStringList &own) {
        for (qsizetype i = 0; i < std::min(english.size(), own.size()); ++i)
            take(english[i], own[i]);
    };
    const auto strings = [](const QJsonValue &list) {
        QStringList out;
        for (const QJsonValue &v : list.toArray())
            out << v.toString();
        return out;
    };
    const QDir data(QStringLiteral(CORVANE_SOURCE_DIR "/src/i18n/data"));
    for (const QString &name : data.entryList({u"*.json"_s}, QDir::Files)) {
        QFile file(data.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject sections = QJsonDocument::fromJson(file.readAll()).object();
        for (const QJsonValue &value : sections) {
            const QJsonObject section = value.toObject();
            const QString kind = section.value("kind"_L1).toString();
            const QJsonObject texts = section.value("data"_L1).toObject();
            if (kind == "localeMajor"_L1) {
                const QJsonObject english = texts.value("en"_L1).toObject(), own = texts.value(locale).toObject();
                for (auto it = own.begin(); it != own.end(); ++it)
                    take(english.value(it.key()).toString(), it.value().toString());
                // A key the language's table lacks falls back to its English text on screen.
                if (!own.isEmpty())
                    for (auto it = english.begin(); it != english.end(); ++it)
                        if (!own.contains(it.key()) && std::ranges::any_of(it.value().toString(), [](QChar c) { return c.isLetter(); }))
                            out.english.insert(it.value().toString().trimmed());
            } else if (kind == "keyMajor"_L1) {
                for (const QJsonValue &row : texts)
                    take(row.toObject().value("en"_L1).toString(), row.toObject().value(locale).toString());
            } else if (kind == "localeText"_L1) {
                take(texts.value("en"_L1).toString(), texts.value(locale).toString());
            } else if (kind == "indexed"_L1) {
                takeEach(strings(texts.value("en"_L1)), strings(texts.value(locale)));
            } else if (kind == "joined"_L1) {
                const QString separator = section.value("separator"_L1).toString();
                takeEach(texts.value("en"_L1).toString().split(separator), texts.value(locale).toString().split(separator));
            }
        }
    }
    return out;
}

QObject *popupNamed(QQuickItem *page, const QString &name)
{
    QObject *popup = page ? page->findChild<QObject *>(name) : nullptr;
    return popup && popup->property("opened").toBool() ? popup : nullptr;
}

QQuickItem *popupItemOf(QObject *popup)
{
    auto *content = popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
    return content ? content->parentItem() : nullptr;
}

} // namespace

// The program's root element with its caption band and navigator, in dark or light mode with the
// Ocean accent, over the browser page as the program installs it: a page pushed on the root navigator
// (as the settings hub pushes its pages) lies below the caption band, its menu button opens the
// menu instead of closing the window, pop-ups take the chosen theme and accent, and the texts of
// the screens keep their contrast on what they are drawn on.
class ThemedScreensTest : public InstalledBrowser {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void startSearchHasTheKeyboardAndOffersToOpenAnAddress();
    void mainScreensAndFlowsGiveNoQmlWarning();
    void menuOfAPagePushedOnTheRootNavigatorOpens();
    void captionButtonsWorkOverTheTabOverview();
    void videoOpenedFromTheDownloadsPopoverPlaysInTheProgram();
    void textsKeepContrastDark_data();
    void textsKeepContrastDark();
    void textsKeepContrastLight_data();
    void textsKeepContrastLight();
    void germanTextsKeepContrastDark_data();
    void germanTextsKeepContrastDark();
    void germanTextsKeepContrastLight_data();
    void germanTextsKeepContrastLight();
    void arabicTextsKeepContrastDark_data();
    void arabicTextsKeepContrastDark();
    void arabicTextsKeepContrastLight_data();
    void arabicTextsKeepContrastLight();
    void directionIconsFollowTheLanguage_data();
    void directionIconsFollowTheLanguage();
    void settingsSearchIconLeadsItsPlaceholder_data();
    void settingsSearchIconLeadsItsPlaceholder();
    void screenBackArrowsFollowTheLanguage_data();
    void screenBackArrowsFollowTheLanguage();
    void edgeSwipeArrowPointsItsStep_data();
    void edgeSwipeArrowPointsItsStep();
    void splitPanesMirrorRightToLeft_data();
    void splitPanesMirrorRightToLeft();
    void openHubFollowsHighContrast_data();
    void openHubFollowsHighContrast();
    void openScreensFollowALanguageChange_data();
    void openScreensFollowALanguageChange();
    void screensShowNoEnglish_data();
    void screensShowNoEnglish();
    void directionIconsTurnRoundRightToLeft_data();
    void directionIconsTurnRoundRightToLeft();
    void actionsSayWholePhrases_data();
    void actionsSayWholePhrases();
    void playerTransportFollowsItsTimeline_data();
    void playerTransportFollowsItsTimeline();
    void directionGlyphsMirrorRightToLeft_data();
    void directionGlyphsMirrorRightToLeft();
    void textsMirrorRightToLeft_data();
    void textsMirrorRightToLeft();
    void playerPanelLeadsTheText_data();
    void playerPanelLeadsTheText();
    void menuPanelOpensBesideItsButton_data();
    void menuPanelOpensBesideItsButton();
    void textsLieOnTheLeadingSide_data();
    void textsLieOnTheLeadingSide();
    void textsShowWhole_data();
    void textsShowWhole();
    void addButtonKeepsOffThePanelEdge_data();
    void addButtonKeepsOffThePanelEdge();
    void chosenSegmentLiesUnderItsHighlight_data();
    void chosenSegmentLiesUnderItsHighlight();
    void programNameReadsAsWritten_data();
    void programNameReadsAsWritten();
    void dialogsVeilTheScreenDarker_data();
    void dialogsVeilTheScreenDarker();
    void keyboardFocusShowsARing_data();
    void keyboardFocusShowsARing();
    void tabGoesRoundEveryControlInView_data();
    void tabGoesRoundEveryControlInView();
    void ringFollowsItsControlAsItsListScrolls();
    void avatarPicturesReadOnTheirGround_data();
    void avatarPicturesReadOnTheirGround();

private:
    void restPointer();
    // The rows of the contrast table in one language and theme, and the reading of one row.
    void contrastRowsOf(const QString &language, bool inDark);
    void readContrast();
    // The window's keyboard focus ring, the nearest to the window's content (breadth first).
    QQuickItem *focusRing() const;
    QQuickItem *navigator() const { return itemNamed(u"navigator"_s); }
    QQuickItem *pushScreen(const QUrl &screen, const QVariantMap &properties, const QString &name);
    QQuickItem *pushBrowser(const QString &address);
    void openScreen(const QString &screen, const QString &picture, home::HomeBackgroundNotifier *&background,
                    QQuickItem *&scanned);
    // The program switched to a language, its screens then running that language's way.
    bool chooseLanguage(const QString &locale);
    QQuickItem *openScreenIn(const QString &screen, const QString &locale);
    // The sheet a video found on a page opens to ask whether to save it.
    void openDownloadSheet(QQuickItem *&scanned);
    // The screens with the user's saved things in them (innerScreens, subPages), opened as a user reaches them.
    void openInnerScreen(const QString &screen, QQuickItem *&scanned);
    void openSubtitleScreen(const QString &screen, QQuickItem *&scanned);
    // A lock gate of its own over the window, locked at its start and asking to be unlocked.
    void openLockGate(QQuickItem *&scanned);
    void openDownloadsWith(const QString &what, QQuickItem *&scanned);
    // The arrows and chevrons of the icon font that the screen draws, and which way each points.
    QHash<QString, Pointing> directionGlyphs(QQuickItem *screen);
    // Where each text the screen shows lies in the window, by its nearest named item and its turn
    // there: its item's box, and the line its text is painted on.
    QHash<QString, ShownText> shownTexts(QQuickItem *screen);
    // The Material value of obj's attached properties, as QML reads it.
    QVariant material(QObject *obj, const char *name) const;

    // What the QML engine warned of from the root's start to the end of the first case.
    std::unique_ptr<LogCapture> m_qmlWarnings;
    const app::StartupParts m_startParts{};
    std::unique_ptr<shell::BootstrapServices> m_services;
    std::unique_ptr<shell::BootstrapState> m_state;
    std::unique_ptr<QObject> m_materialReader;
    // The payment cards and saved logins the accounts' screens show, over a secure store of their own.
    platform::FakeSecureStore m_accountSecrets;
    platform::PrefsStore m_accountPrefs;
    std::unique_ptr<accounts::PaymentMethodsService> m_cards;
    std::unique_ptr<accounts::DataTransferService> m_logins;
    // The assistant's diagnostics its screen probes with, as the assistant's install makes them.
    platform::FakeSecureStore m_assistantSecrets;
    std::unique_ptr<assistant::OsselMcpService> m_assistantMcp;
    std::unique_ptr<assistant::OsselDiagnosticsService> m_assistantDiagnostics;
    std::unique_ptr<testsupport::ProgramQuickDownload> m_quickDownload;
    // The audio engine the player screens play through, over players that only say they play.
    std::shared_ptr<platform::FakeMediaPlayer::Script> m_audioScript = std::make_shared<platform::FakeMediaPlayer::Script>();
    QList<QPointer<platform::FakeMediaPlayer>> m_audioPlayers;
    std::unique_ptr<audio::AudioManager> m_audio;
    QQuickItem *m_root = nullptr;
    // The lock gate a row opened over the window, gone with the row.
    std::unique_ptr<QQuickItem> m_lockGate;
    QStringList m_chromeCalls;
    // An address where nothing answers, held for the test's life.
    testsupport::RefusingPort m_refusing;
    QString m_closedAddress;
    // The downloads and files a row of the contrast table made, taken away after it.
    QStringList m_rowTasks;
    QStringList m_rowFiles;
    // How many links the saved links screen opens with.
    int m_savedLinks = 1;
};

void ThemedScreensTest::initTestCase()
{
    m_qmlWarnings = std::make_unique<LogCapture>(&isQmlWarning, true);
    // The controls in the program's own style, chosen before any of them is made.
    qunsetenv("QT_QUICK_CONTROLS_STYLE");
    shell::useControlsStyle();
    setUp();
    m_cards = std::make_unique<accounts::PaymentMethodsService>(m_accountSecrets);
    m_logins = std::make_unique<accounts::DataTransferService>(m_accountSecrets, m_accountPrefs, testsupport::quietDesktop().filePicker,
                                                               testsupport::quietDesktop().shareSheet);
    accounts::attachScreens(*m_engine, {.paymentMethods = *m_cards, .dataTransfer = *m_logins});
    m_assistantMcp = std::make_unique<assistant::OsselMcpService>(testsupport::quietHttp(), m_assistantSecrets);
    m_assistantDiagnostics = std::make_unique<assistant::OsselDiagnosticsService>(testsupport::quietHttp(), *m_assistantMcp);
    assistant::attachViews(*m_engine, {.diagnostics = *m_assistantDiagnostics, .mcp = *m_assistantMcp});
    m_server.serve("/article", ScriptedResponse::ok(html("Article", "<h1>Article</h1><p>Some text.</p>"), "text/html"));
    m_server.serve("/second", ScriptedResponse::ok(html("Second", "<p>Second page.</p>"), "text/html"));
    m_server.serve("/third", ScriptedResponse::ok(html("Third", "<p>Third page.</p>"), "text/html"));
    // An address where nothing answers: the page's load fails.
    QVERIFY(m_refusing.port());
    m_closedAddress = u"http://127.0.0.1:%1/gone"_s.arg(m_refusing.port());
    channels::ChannelRegistry::instance().setHandler(
        channels::kWindowChromeChannel, [this](const channels::MethodCall &call, const channels::Responder &r) {
            m_chromeCalls << call.method;
            r.success();
        });
    chrome::install(app::chromeNeighbours(m_desktopCamera, testsupport::quietDesktop().shareSheet, testsupport::quietDesktop().http, m_commands, testsupport::quietShare()));
    settingsui::install();
    // The program's own neighbours of the settings screens, over fake personal data.
    static settingsuitest::FakeDataTransfer dataTransfer;
    static settingsuitest::FakeSensitiveCheck sensitiveCheck;
    static app::SheetShareActions settingsShare(testsupport::quietDesktop().shareSheet, testsupport::quietShare());
    static app::LauncherNotificationSwitch notifications(testsupport::quietDesktop().launcher);
    static video::VideoPlaybackSettings playback;
    static app::PlaybackQualitySetting videoQuality(playback);
    settings::SettingsNeighbours::install(app::settingsNeighbours({.dataTransfer = dataTransfer, .sensitiveCheck = sensitiveCheck}, settingsShare, notifications, videoQuality, testsupport::quietStartPageStores().engines));
    // The downloads screen and the gallery by the routes the program registers for them.
    downloadsui::install({.router = *m_router, .navigator = m_navigator});
    storage::registerScreens();
    // The language screen the hub's tile opens, at the route the shell's install gives it.
    platform::AppNavigator::instance().registerRoute(platform::Routes::languageSelection,
                                                     QUrl(u"qrc:/Corvane/Shell/LanguageSelectionScreen.qml"_s));
    // The quick-download screen as the program installs it, opened by the start screen's save-media card.
    m_quickDownload = testsupport::installProgramQuickDownload(m_media->streams, *m_queue, *m_storage);
    navigation::MainNavNeighbours neighbours = corvane::testsupport::quietMainNavNeighbours(*m_library);
    neighbours.openMediaSaver = [](const QString &link) { quickdl::openQuickDownload(link); };
    navigation::MainNavNeighbours::install(neighbours);
    // The start screen the program shows under the root navigator.
    testsupport::quietShellSlots().setMainNavigation(QUrl(u"qrc:/Corvane/Navigation/qml/MainNavigation.qml"_s));
    shell::AppLockServices::current().setting->setEnabled(false);
    m_prefs->setBool(u"corvane_first_launch_v1"_s, false);
    m_services = app::makeDefaultBootstrapServices(m_scripts, *m_queue, testsupport::quietHttp(), m_startParts, testsupport::quietDesktop().lifecycle, nullptr);
    m_state = std::make_unique<shell::BootstrapState>(*m_prefs, QStringList{}, *m_services);
    m_state->start();
    m_state->theme()->setThemeMode(uikit::ThemeMode::Dark);
    uikit::ThemeColorService::instance().selectById(u"ocean"_s);

    // The root element as the host loads it, filling the window.
    QQmlComponent component(m_engine.get(), QUrl(u"qrc:/Corvane/Shell/Main.qml"_s));
    m_root = qobject_cast<QQuickItem *>(component.create());
    QVERIFY2(m_root, qPrintable(component.errorString()));
    m_root->setParentItem(m_window->contentItem());
    // CORVANE_SHOT_SIZE ("1280x800") opens every screen in a window of that size, to look at the
    // shots of another window as a user would.
    if (const QStringList size = qEnvironmentVariable("CORVANE_SHOT_SIZE").split(u'x'); size.size() == 2) {
        m_window->resize(size.at(0).toInt(), size.at(1).toInt());
        QTRY_COMPARE(m_window->width(), size.at(0).toInt());
    }
    m_root->setSize(m_window->size());
    QTRY_VERIFY(navigator());
    // The audio engine, as the start-up makes it, over the test's preferences and folders.
    audio::AudioManager::Services audioServices{.http = testsupport::quietHttp()};
    audioServices.createPlayer = platform::FakeMediaPlayer::factory(m_audioScript, &m_audioPlayers);
    audioServices.prefs = m_prefs.get();
    audioServices.paths = m_paths.get();
    // Every song is tagged: its title and artist go to the lyrics lookup.
    audioServices.readTags = [](const QString &) -> QCoro::Task<audio::AudioMetadata> {
        co_return audio::AudioMetadata{.title = u"Evening Song"_s, .artist = u"The Band"_s};
    };
    audioServices.fetchTrackDurationScored = [](const QString &, const QString &) -> QCoro::Task<std::optional<audio::TrackDurationLookup>> {
        co_return std::nullopt;
    };
    audioServices.fetchArtwork = [](const QString &, const QString &) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
    audioServices.cachedArtworkFile = [](const QString &, const QString &) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    m_audio = std::make_unique<audio::AudioManager>(audioServices);
    // The player's lyrics found for every song, time-synced: a line every four seconds.
    library::LibraryViews views = testsupport::quietLibraryViews();
    views.lyrics = [](QString artist, QString title, std::optional<qint64>, bool, platform::CancelToken) -> QCoro::Task<audio::AudioLyricsResult> {
        audio::AudioLyricsResult found;
        found.title = title;
        found.artist = artist;
        found.status = audio::AudioLyricsStatus::Loaded;
        for (int line = 0; line < 8; ++line)
            found.syncedLines.append({line * 4000, u"A line of the song to sing along, number %1"_s.arg(line + 1)});
        co_return found;
    };
    library::attachViews(*m_engine, views);

    QQmlComponent reader(m_engine.get());
    reader.setData("import QtQuick\nimport QtQuick.Controls.Material\nQtObject {}\n", QUrl(u"qrc:/test/MaterialReader.qml"_s));
    m_materialReader.reset(reader.create());
    QVERIFY(m_materialReader);
}

void ThemedScreensTest::init()
{
    reset();
    m_chromeCalls.clear();
    // Dark unless a row asks for the light theme.
    m_state->theme()->setThemeMode(uikit::ThemeMode::Dark);
    restPointer();
}

// The pointer rests in a corner where no control is, so nothing is drawn hovered.
void ThemedScreensTest::restPointer()
{
    QTest::mouseMove(m_window.get(), QPoint(m_window->width() - 3, m_window->height() - 3));
    QTest::mouseMove(m_window.get(), QPoint(m_window->width() - 2, m_window->height() - 2));
}

QQuickItem *ThemedScreensTest::focusRing() const
{
    for (QList<QQuickItem *> queue{m_window->contentItem()}; !queue.isEmpty();) {
        QQuickItem *item = queue.takeFirst();
        if (item->objectName() == "focusRing"_L1)
            return item;
        queue.append(item->childItems());
    }
    return nullptr;
}

void ThemedScreensTest::cleanup()
{
    // The lock gate a row opened, and with it the lock.
    m_lockGate.reset();
    QTRY_VERIFY(!testsupport::quietLockStatus().locked());
    // The extension library, which lies over the start screen, closed (closed, the stack deletes it).
    // Its exit runs in steps of the render loop's frames, which on a loaded machine take far longer
    // than the screen's 250 ms.
    if (QPointer<QQuickItem> library = itemNamed(u"extensionLibraryPage"_s)) {
        QMetaObject::invokeMethod(library, "closeRequested");
        QTRY_VERIFY_WITH_TIMEOUT(!library || !library->isVisible(), 30000);
    }
    // The start screen's sheets closed, and its start page in front again.
    if (QQuickItem *mainNav = itemNamed(u"mainNavigation"_s)) {
        for (QObject *popup : mainNav->findChildren<QObject *>())
            if (popup->inherits("QQuickPopup") && popup->property("opened").toBool())
                QMetaObject::invokeMethod(popup, "close");
        if (QQuickItem *pages = itemNamed(u"mainNavPages"_s))
            pages->setProperty("currentIndex", 1);
    }
    platform::AppNavigator::instance().popToRoot();
    // The extension a row installed does not stay for the next.
    for (const filtering::UserScript &script : m_scripts.scripts())
        if (script.name == "Reading helper"_L1)
            m_scripts.remove(script.id);
    QTRY_COMPARE_WITH_TIMEOUT(navigator()->property("depth").toInt(), 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!navigator()->property("busy").toBool(), 30000);
    if (m_state->localeNotifier()->code() != "en"_L1) {
        m_state->localeNotifier()->setLocaleCode(u"en"_s);
        QTRY_COMPARE(m_state->localeNotifier()->code(), u"en"_s);
        QTRY_COMPARE(m_state->localeNotifier()->layoutDirection(), Qt::LeftToRight);
    }
}

void ThemedScreensTest::cleanupTestCase()
{
    delete m_root;
    m_root = nullptr;
    m_state.reset();
    m_audio.reset();
    channels::ChannelRegistry::instance().setHandler(channels::kWindowChromeChannel, {});
}

QVariant ThemedScreensTest::material(QObject *obj, const char *name) const
{
    return QQmlProperty(obj, u"Material."_s + QLatin1StringView(name), qmlContext(m_materialReader.get())).read();
}

QQuickItem *ThemedScreensTest::pushScreen(const QUrl &screen, const QVariantMap &properties, const QString &name)
{
    platform::AppNavigator::instance().push(screen, properties);
    QQuickItem *item = nullptr;
    if (!QTest::qWaitFor([&] { return (item = itemNamed(name)) && !navigator()->property("busy").toBool(); }, 20000))
        return nullptr;
    return item;
}

QQuickItem *ThemedScreensTest::pushBrowser(const QString &address)
{
    QQuickItem *page = pushScreen(QUrl(u"qrc:/Corvane/Chrome/qml/BrowserPage.qml"_s), {{u"initialUrl"_s, address}},
                                  u"browserPage"_s);
    m_page = page;
    return page;
}

// At the program's start the start screen's search field has the keyboard, with nothing over the
// screen; an address typed there is offered to open before it is offered as a search, and that row
// opens the page.
void ThemedScreensTest::startSearchHasTheKeyboardAndOffersToOpenAnAddress()
{
    QQuickItem *field = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((field = itemNamed(u"searchField"_s)) && field->hasActiveFocus(), 20000);
    QQuickItem *mainNav = itemNamed(u"mainNavigation"_s);
    QVERIFY(mainNav);
    auto *navState = mainNav->property("state").value<QObject *>();
    QVERIFY(navState);
    QVERIFY(!navState->property("search").value<QObject *>()->property("overlayOpen").toBool());

    navigation::BrowserSession::instance().setPageView(QUrl(u"qrc:/Corvane/Chrome/qml/BrowserPage.qml"_s));
    const QString address = url("/article").mid(7); // 127.0.0.1:<port>/article, as a user types it
    for (const QChar c : address)
        QTest::keyClick(m_window.get(), c.toLatin1());
    QTRY_VERIFY(navState->property("search").value<QObject *>()->property("overlayOpen").toBool());
    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = itemNamed(u"suggestionRow"_s)) && row->width() > 0);
    QCOMPARE(row->property("modelData").toMap().value(u"label"_s).toString(), u"Open: "_s + address);
    QVERIFY(clickItem(row));
    QTRY_VERIFY_WITH_TIMEOUT((m_page = itemNamed(u"browserPage"_s)) != nullptr, 20000);
    QVERIFY(waitForPage(page()->activeTab(), u"Article"_s));
    QCOMPARE(page()->activeTab()->url(), url("/article"));
    QVERIFY(QMetaObject::invokeMethod(m_page, "leaveRequested"));
    QTRY_VERIFY(!itemNamed(u"browserPage"_s));
    m_page = nullptr;
}

// The root element starts, and the main screens and flows of the window (tabs opened, split, closed
// and reopened, the overview, the menu, the site sheet, a window a page opens and closes, the
// settings hub and the help centre) run, without one warning of the QML engine: no TypeError, no
// binding loop, no property a view names that is not there.
void ThemedScreensTest::mainScreensAndFlowsGiveNoQmlWarning()
{
    QVERIFY(m_qmlWarnings);
    // Pop-ups are allowed, so that the page may open a window without a press.
    settings::BrowserPrefs::instance().setBlockPopups(false);
    const auto blockAgain = qScopeGuard([] { settings::BrowserPrefs::instance().setBlockPopups(true); });
    QQuickItem *page = pushBrowser(url("/article"));
    QVERIFY(page);
    browser::PlatformBrowserPageState *state = this->page();
    QVERIFY(waitForPage(state->activeTab(), u"Article"_s));
    auto *chrome = page->property("chromeState").value<chrome::BrowserPageChromeState *>();
    QVERIFY(chrome);
    const auto showAndClose = [&](const std::function<void()> &show, const QString &name) {
        show();
        QObject *popup = nullptr;
        if (!QTest::qWaitFor([&] { return (popup = popupNamed(page, name)) != nullptr; }, 10000))
            return false;
        QMetaObject::invokeMethod(popup, "close");
        return QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }, 10000);
    };
    QVERIFY(showAndClose([chrome] { chrome->showTabsOverview(); }, u"tabsOverviewDialog"_s));
    QVERIFY(showAndClose([chrome] { chrome->showBrowserMenu(); }, u"browserMenuSidePanel"_s));
    QVERIFY(showAndClose([state] { state->pageTools()->showSiteInfoSheet(); }, u"siteInfoSheet"_s));

    // Tabs: a second one, side by side with the first, the split ended, one closed and reopened.
    browser::PageTabs *tabs = state->pageTabs();
    tabs->addNewTab(url("/second"));
    QVERIFY(waitForPage(state->activeTab(), u"Second"_s));
    tabs->openSplitView(0, true);
    QTRY_COMPARE(tabs->splitPartnerIndex(), 0);
    tabs->closeSplitView();
    QTRY_COMPARE(tabs->splitPartnerIndex(), -1);
    tabs->openSplitView(0, true);
    QTRY_COMPARE(tabs->splitPartnerIndex(), 0);
    // The active tab leaves the window (as moving it to a window of its own closes it here).
    tabs->closeTab(state->currentIndex());
    QTRY_COMPARE(state->tabs()->count(), 1);
    QVERIFY(tabs->reopenClosedTab());
    QTRY_COMPARE(state->tabs()->count(), 2);
    QVERIFY(waitForPage(state->activeTab(), u"Second"_s));

    // A window the page opens at an address, and closes again.
    webview::QuickWebViewController *opener = viewOf(state->activeTab());
    evaluate(opener, u"window.kept = window.open('/plain'); 1"_s);
    QTRY_COMPARE_WITH_TIMEOUT(state->tabs()->count(), 3, 10000);
    QVERIFY(waitForPage(state->tabs()->at(2), u"Plain"_s));
    evaluate(opener, u"window.kept.close(); 1"_s);
    QTRY_COMPARE_WITH_TIMEOUT(state->tabs()->count(), 2, 10000);
    while (state->tabs()->count() > 1)
        tabs->closeTab(state->tabs()->count() - 1);

    // Back on the root, then the settings hub and the help centre.
    platform::AppNavigator::instance().popToRoot();
    QTRY_COMPARE(navigator()->property("depth").toInt(), 1);
    QTRY_VERIFY(!navigator()->property("busy").toBool());
    m_page = nullptr;
    QVERIFY(pushScreen(QUrl(u"qrc:/Corvane/Settings/qml/SettingsPage.qml"_s), {}, u"settingsPage"_s));
    platform::AppNavigator::instance().popToRoot();
    QTRY_VERIFY(!navigator()->property("busy").toBool());
    QVERIFY(pushScreen(desktop::faqPageView(), {}, u"faqPage"_s));
    platform::AppNavigator::instance().popToRoot();
    QTRY_VERIFY(!navigator()->property("busy").toBool());

    // From the start screen, as a user goes: the More sheet's Downloads, the downloads screen's
    // Gallery, and the sheet's save-media card with a media link in the search field (the quick
    // downloader).
    QQuickItem *mainNav = itemNamed(u"mainNavigation"_s);
    QVERIFY(mainNav);
    auto *navState = mainNav->property("state").value<QObject *>();
    QVERIFY(navState);
    const auto clickItem = [this](QQuickItem *item) {
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    };
    const auto openMoreSheet = [&]() -> QQuickItem * {
        QMetaObject::invokeMethod(navState, "showMoreSheet");
        QObject *sheet = nullptr;
        if (!QTest::qWaitFor([&] { return (sheet = mainNav->findChild<QObject *>(u"moreSheet"_s)) && sheet->property("opened").toBool(); }, 10000))
            return nullptr;
        return sheet->property("contentItem").value<QQuickItem *>();
    };
    const auto shownItem = [this](const QString &name) {
        QQuickItem *item = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            return (item = itemNamed(name)) && item->isVisible() && item->width() > 0 && !navigator()->property("busy").toBool();
        },
                                           20000);
        return shown ? item : nullptr;
    };
    QQuickItem *sheet = openMoreSheet();
    QVERIFY(sheet);
    QQuickItem *downloadsEntry = findItem(sheet, u"moreDownloads"_s);
    QVERIFY(downloadsEntry);
    QTRY_VERIFY(downloadsEntry->isVisible() && downloadsEntry->width() > 0);
    clickItem(downloadsEntry);
    QQuickItem *downloads = shownItem(u"downloadsPage"_s);
    QVERIFY(downloads);
    QQuickItem *galleryButton = shownItem(u"downloadsGalleryButton"_s);
    QVERIFY(galleryButton);
    QTRY_VERIFY(downloads->opacity() == 1);
    clickItem(galleryButton);
    QVERIFY(shownItem(u"galleryPage"_s));
    platform::AppNavigator::instance().popToRoot();
    QTRY_VERIFY(!navigator()->property("busy").toBool());
    QVERIFY(QMetaObject::invokeMethod(downloads, "closeRequested"));
    QTRY_VERIFY(!itemNamed(u"downloadsPage"_s));

    // Media links in the start field, each opening the quick downloader from the sheet's save-media
    // card: one the screen derives no preview picture from, and one it fetches a picture for from an
    // outside host, which never answers here (the fetch fails quietly and the site's glyph shows).
    for (const QString &link : {u"https://www.tiktok.com/@someone/video/7301234567890123456"_s,
                                u"https://www.instagram.com/p/Cx1AbCdEfGh/"_s}) {
        navState->property("search").value<QObject *>()->setProperty("text", link);
        QTRY_VERIFY(navState->property("search").value<QObject *>()->property("isMediaUrl").toBool());
        sheet = openMoreSheet();
        QVERIFY(sheet);
        QQuickItem *saveMedia = findItem(sheet, u"moreSaveMedia"_s);
        QVERIFY(saveMedia);
        QTRY_VERIFY(saveMedia->isVisible() && saveMedia->width() > 0);
        clickItem(saveMedia);
        QVERIFY(shownItem(u"quickDownloadPage"_s));
        // Its state is made with the services the composition handed the route, and goes with it.
        QQuickItem *quickPage = itemNamed(u"quickDownloadPage"_s);
        QCOMPARE(quickPage->property("screens").value<QObject *>(), &m_quickDownload->installed->screens);
        auto *quickState = quickPage->property("quick").value<quickdl::QuickDownloadPageState *>();
        QVERIFY(quickState);
        QCOMPARE(quickState->parent(), quickPage);
        QCOMPARE(quickState->field()->text(), link);
        platform::AppNavigator::instance().popToRoot();
        QTRY_VERIFY(!navigator()->property("busy").toBool());
        navState->property("search").value<QObject *>()->setProperty("text", QString());
    }

    const QStringList warnings = m_qmlWarnings->lines();
    m_qmlWarnings.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
}

void ThemedScreensTest::menuOfAPagePushedOnTheRootNavigatorOpens()
{
    QQuickItem *page = pushBrowser(url("/article"));
    QVERIFY(page);
    QVERIFY(waitForPage(this->page()->activeTab(), u"Article"_s));
    QQuickItem *caption = itemNamed(u"captionControls"_s);
    QQuickItem *button = itemNamed(u"browserMenuButton"_s);
    QVERIFY(caption && button);
    const QRectF band = caption->mapRectToScene(QRectF(0, 0, caption->width(), caption->height()));

    // A real click where the window shows the menu button: the menu opens, and nothing asks the
    // window to close.
    const QPointF at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, at.toPoint());
    QObject *menu = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((menu = popupNamed(page, u"browserMenuSidePanel"_s)) || !m_chromeCalls.isEmpty(), 10000);
    QVERIFY2(m_chromeCalls.isEmpty(), qPrintable(m_chromeCalls.join(u' ')));
    QVERIFY(menu);
    // The page starts below the caption band.
    QCOMPARE(page->mapToScene(QPointF(0, 0)).y(), band.bottom());
    // The menu, in the window's overlay, keeps the caption buttons free too.
    QQuickItem *panel = popupItemOf(menu);
    QVERIFY(panel);
    QVERIFY(!panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height())).intersects(band));
    // It is drawn in the chosen theme and accent.
    const uikit::ThemeColorService &colours = uikit::ThemeColorService::instance();
    QCOMPARE(material(menu, "accent").value<QColor>(), colours.readableOn(colours.accentColor(), m_state->theme()->theme().scaffold));
    QCOMPARE(material(menu, "theme").toInt(), 1);
}

// The tab overview lies below the caption band: the window's minimise, maximise and close buttons
// stay in sight and a press on each reaches the window while the overview shows.
void ThemedScreensTest::captionButtonsWorkOverTheTabOverview()
{
    QQuickItem *page = pushBrowser(url("/article"));
    QVERIFY(page);
    QVERIFY(waitForPage(this->page()->activeTab(), u"Article"_s));
    QQuickItem *caption = itemNamed(u"captionControls"_s);
    QVERIFY(caption);
    auto *chrome = page->property("chromeState").value<chrome::BrowserPageChromeState *>();
    QVERIFY(chrome);
    chrome->showTabsOverview();
    QObject *overview = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((overview = popupNamed(page, u"tabsOverviewDialog"_s)) && overview->property("opened").toBool(),
                             10000);
    QQuickItem *panel = popupItemOf(overview);
    QVERIFY(panel);
    const QRectF band = caption->mapRectToScene(QRectF(0, 0, caption->width(), caption->height()));
    QVERIFY(!panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height())).intersects(band));

    const QList<QQuickItem *> buttons = caption->childItems();
    QCOMPARE(buttons.size(), 3);
    for (QQuickItem *button : buttons) {
        const QPointF at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, at.toPoint());
    }
    QTRY_COMPARE(m_chromeCalls, (QStringList{u"minimize"_s, u"toggleMaximize"_s, u"close"_s}));
    // The presses went to the window, not to the overview, which stays until it is left.
    QVERIFY(overview->property("visible").toBool());
    QMetaObject::invokeMethod(overview, "close");
    QTRY_VERIFY(!overview->property("visible").toBool());
}

// A video opened from the browser's downloads pop-over plays in the program's own player on the
// downloads screen, as a tap on its row there plays it: the system's opener gets nothing.
void ThemedScreensTest::videoOpenedFromTheDownloadsPopoverPlaysInTheProgram()
{
    // The downloads screen's inline player is libmpv's, as the program's.
    m_desktop.players = platform::mpvPlayerBackends();
    const QString folder = m_paths->documentsDir();
    QVERIFY(QDir().mkpath(folder));
    const QString name = u"popover clip.mp4"_s;
    QVERIFY(testsupport::runFfmpeg(folder, {u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=10:duration=2"_s,
                                            u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"ultrafast"_s, u"-pix_fmt"_s,
                                            u"yuv420p"_s, name}));
    const QString path = folder + u'/' + name;
    const QString id = m_queue->recordCompleted(name, u"video"_s, path);
    const auto removeTask = qScopeGuard([this, id] { m_queue->removeTask(id); });

    // The browser as the start screen opens it.
    QQuickItem *mainNav = itemNamed(u"mainNavigation"_s);
    QVERIFY(mainNav);
    navigation::BrowserSession::instance().setPageView(QUrl(u"qrc:/Corvane/Chrome/qml/BrowserPage.qml"_s));
    QVERIFY(QMetaObject::invokeMethod(mainNav, "pushBrowser", Q_ARG(QVariant, url("/article")), Q_ARG(QVariant, false),
                                      Q_ARG(QVariant, true)));
    QTRY_VERIFY_WITH_TIMEOUT((m_page = itemNamed(u"browserPage"_s)) != nullptr, 20000);
    QVERIFY(waitForPage(page()->activeTab(), u"Article"_s));
    QQuickItem *browserPage = m_page;
    emit page()->downloadsPopoverRequested(false);
    QQuickItem *row = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((row = itemNamed(u"popoverRow"_s)) && row->property("fileName").toString() == name
                                 && row->width() > 0 && row->property("canOpen").toBool(),
                             10000);
    QVERIFY(clickItem(row));

    QQuickItem *downloads = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((downloads = itemNamed(u"downloadsPage"_s)) && downloads->isVisible(), 20000);
    auto *state = downloads->findChild<downloadsui::DownloadsPageState *>();
    QVERIFY(state);
    QTRY_VERIFY_WITH_TIMEOUT(state->player()->isVideoPlaying(), 20000);
    QCOMPARE(state->player()->playingFilePath(), path);
    QCOMPARE(m_launcher.launched, QList<QUrl>{});

    state->player()->stopPlayback();
    QVERIFY(QMetaObject::invokeMethod(downloads, "closeRequested"));
    QTRY_VERIFY(!itemNamed(u"downloadsPage"_s));
    QVERIFY(QMetaObject::invokeMethod(browserPage, "leaveRequested"));
    QTRY_VERIFY(!itemNamed(u"browserPage"_s));
    m_page = nullptr;
}

// The settings hub's pages that open as they are: object name and view.
static const QHash<QString, QString> &settingsPageViews()
{
    static const QHash<QString, QString> views{
        {u"backupDataPage"_s, u"BackupDataSettingsPage"_s},
        {u"displaySettingsPage"_s, u"DisplaySettingsPage"_s},
        {u"downloadsSettingsPage"_s, u"DownloadsSettingsPage"_s},
        {u"forceDarkPage"_s, u"ForceDarkSettingsPage"_s},
        {u"linksAndUrlsPage"_s, u"LinksAndUrlsSettingsPage"_s},
        {u"listenInBackgroundPage"_s, u"ListenInBackgroundPage"_s},
        {u"notificationsPage"_s, u"NotificationsPage"_s},
        {u"passwordsPage"_s, u"PasswordsSettingsPage"_s},
        {u"searchSettingsPage"_s, u"SearchSettingsPage"_s},
        {u"showVideoMenuPage"_s, u"ShowVideoMenuPage"_s},
        {u"showVideoToolbarPage"_s, u"ShowVideoToolbarPage"_s},
        {u"siteSettingsPage"_s, u"SiteSettingsPage"_s},
        {u"supportRequestPage"_s, u"SupportRequestPage"_s},
        {u"toolbarSettingsPage"_s, u"ToolbarSettingsPage"_s},
        {u"videoOptionsPage"_s, u"VideoOptionsSettingsPage"_s},
        {u"youTubeQualityPage"_s, u"YouTubeQualityPage"_s},
    };
    return views;
}

static QStringList settingsPages()
{
    QStringList pages = settingsPageViews().keys();
    pages.sort();
    return pages;
}

// The pages the settings hub opens from its tiles that take the hub or a route: "hub:<the tile's
// destination>:<the page's object name>".
static QStringList hubPages()
{
    return {u"hub:navigation:navigationSettingsPage"_s, u"hub:language:languageSelection"_s,
            u"hub:ad_block:adBlockSettingsPage"_s};
}

// Every screen the screen tests open, by their rows' names.
static QStringList everyScreen()
{
    QStringList screens{u"faq"_s, u"shortcuts"_s, u"notifications"_s, u"downloads"_s, u"chrome"_s, u"tabs"_s,
                        u"error"_s, u"menu"_s, u"appmenu"_s, u"siteinfo"_s, u"start"_s, u"home"_s, u"moreSheet"_s,
                        u"historySheet"_s, u"bookmarksSheet"_s, u"gallery"_s, u"audioLibrary"_s, u"audioPlayer"_s,
                        u"quickDownload"_s, u"extensions"_s, u"appearance"_s, u"storageManager"_s,
                        u"safetyCenter"_s, u"lockedFolder"_s, u"find"_s, u"customise"_s, u"settingsHub"_s,
                        u"videoViewer"_s, u"downloadToast"_s, u"extensionLibrary"_s};
    screens << settingsPages();
    return screens;
}

// The browser's sheets that the mirrored tests open beside every screen: the split view's tab
// chooser and the first private tab's intro sheet.
static QStringList browserSheets()
{
    return {u"splitChooser"_s, u"privateIntro"_s};
}

// The payment cards with one saved and its edit sheet, and the extensions page with a script
// installed and that extension's details open.
static QStringList innerScreens()
{
    return {u"paymentMethods"_s, u"cardEditor"_s, u"installedExtensions"_s, u"extensionDetails"_s};
}

// The pages a tap on a settings page's row opens: a site's permissions, the saved logins and one
// login's details, the bookmarks to keep among the saved links, the sheet that adds a search engine,
// the ad blocker's dialogs that add a filter list and a rule of the user's, the appearance's colour
// sheet, and the site settings' question before it clears every site.
static QStringList subPages()
{
    return {u"siteDetail"_s, u"savedPasswords"_s, u"passwordDetail"_s, u"bookmarkPicker"_s, u"addEngineSheet"_s,
            u"addFilterList"_s, u"addFilterRule"_s, u"themeColorSheet"_s, u"clearSitesDialog"_s};
}

// The inner pages the mirrored tests open: those, and the payment cards with their edit sheet.
static QStringList mirroredInnerPages()
{
    return subPages() + QStringList{u"paymentMethods"_s, u"cardEditor"_s};
}

// Those of them that draw no icon: the sheets and the dialogs of fields.
static bool subPageDrawsNoIcons(const QString &screen)
{
    return screen == "addEngineSheet"_L1 || screen == "addFilterList"_L1 || screen == "addFilterRule"_L1 || screen == "cardEditor"_L1
           || screen == "clearSitesDialog"_L1;
}

// One row of the contrast table, kept until the part it goes to is known.
struct ContrastRow {
    QByteArray name;
    QString screen;
    bool dark = false;
    bool hovered = false;
    bool highContrast = false;
    QString extensionAccent;
    int filled = 0;
    // The columns in their order: screen, dark, hovered, highContrast, extensionAccent.
    ContrastRow &operator<<(const QString &text)
    {
        (filled == 0 ? screen : extensionAccent) = text;
        ++filled;
        return *this;
    }
    ContrastRow &operator<<(const char *) = delete;
    ContrastRow &operator<<(bool flag)
    {
        (filled == 1 ? dark : filled == 2 ? hovered
                                          : highContrast) = flag;
        ++filled;
        return *this;
    }
};

// The contrast rows, as a table that a part fills with the rows of its language and theme.
struct ContrastRows {
    QList<ContrastRow> rows;
    template <typename... Args>
    ContrastRow &add(const char *format, Args... args)
    {
        ContrastRow row;
        row.name = QString::asprintf(format, args...).toUtf8();
        rows.append(row);
        return rows.last();
    }
};

// The rows of one part: those in that language ("" for English, whatever the screen itself shows)
// and theme. Every row lies in exactly one part, so that the parts run side by side.
void ThemedScreensTest::contrastRowsOf(const QString &language, bool inDark)
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("highContrast");
    // An extension theme's accent in place of the chosen one (none: the chosen one); "user <colour>"
    // the user's own accent, "picture <colour>" the user's background picture, "locale <code>" the
    // screen in that language.
    QTest::addColumn<QString>("extensionAccent");
    ContrastRows table;
    for (const bool dark : {true, false}) {
        const char *theme = dark ? "dark" : "light";
        table.add("help centre, %s", theme) << u"faq"_s << dark << false << false << QString();
        table.add("keyboard shortcuts, %s", theme) << u"shortcuts"_s << dark << false << false << QString();
        table.add("notifications, %s", theme) << u"notifications"_s << dark << false << false << QString();
        table.add("downloads, %s", theme) << u"downloads"_s << dark << false << false << QString();
        table.add("browser chrome, %s", theme) << u"chrome"_s << dark << false << false << QString();
        table.add("tab overview, %s", theme) << u"tabs"_s << dark << false << false << QString();
        table.add("error page, %s", theme) << u"error"_s << dark << false << false << QString();
        table.add("browser menu, %s", theme) << u"menu"_s << dark << false << false << QString();
        table.add("application menu with its shortcuts, %s", theme) << u"appmenu"_s << dark << false << false << QString();
        table.add("site information sheet, %s", theme) << u"siteinfo"_s << dark << false << false << QString();
        table.add("settings hub in Arabic, %s", theme) << u"hub"_s << dark << false << false << QString();
        // A row of the sheet drawn hovered, as the pointer leaves it.
        table.add("site information sheet with a row hovered, %s", theme) << u"siteinfo"_s << dark << true << false << QString();
        // The accessibility settings' high contrast changes the theme's colours.
        table.add("downloads in high contrast, %s", theme) << u"downloads"_s << dark << false << true << QString();
        table.add("notifications in high contrast, %s", theme) << u"notifications"_s << dark << false << true << QString();
        table.add("browser menu in high contrast, %s", theme) << u"menu"_s << dark << false << true << QString();
        // A pale and a dark accent an extension sets: the controls draw them where they read.
        table.add("downloads with a pale extension accent, %s", theme) << u"downloads"_s << dark << false << false << u"#ffeb3b"_s;
        table.add("settings hub in Arabic with a dark extension accent, %s", theme) << u"hub"_s << dark << false << false << u"#1a0033"_s;
        table.add("settings hub in Arabic in high contrast, %s", theme) << u"hub"_s << dark << false << true << QString();
        // The start screen under the root navigator, its home page and its sheets.
        table.add("start screen, %s", theme) << u"start"_s << dark << false << false << QString();
        table.add("home, %s", theme) << u"home"_s << dark << false << false << QString();
        // The start screen swiped back in front after the home page: its field has the keyboard again
        // without the recent searches over the screen.
        table.add("start screen after the home page, %s", theme) << u"startAfterHome"_s << dark << false << false << QString();
        // A user's own picture behind the start screen, pale and dark: the texts on it read by its luminance.
        table.add("start screen over a pale picture, %s", theme) << u"start"_s << dark << false << false << u"picture #ebf5ee"_s;
        table.add("start screen over a dark picture, %s", theme) << u"start"_s << dark << false << false << u"picture #1a2a3a"_s;
        table.add("more sheet, %s", theme) << u"moreSheet"_s << dark << false << false << QString();
        table.add("history sheet, %s", theme) << u"historySheet"_s << dark << false << false << QString();
        table.add("bookmarks sheet, %s", theme) << u"bookmarksSheet"_s << dark << false << false << QString();
        table.add("gallery, %s", theme) << u"gallery"_s << dark << false << false << QString();
        table.add("audio library, %s", theme) << u"audioLibrary"_s << dark << false << false << QString();
        table.add("audio player, %s", theme) << u"audioPlayer"_s << dark << false << false << QString();
        table.add("audio player playing a song, %s", theme) << u"audioPlayerPlaying"_s << dark << false << false << QString();
        table.add("audio player's lyrics, %s", theme) << u"audioLyrics"_s << dark << false << false << QString();
        // The playing player's options and "Up next" sheets, the library's search sheet, and the
        // library's side panel with a song playing.
        table.add("audio player's options, %s", theme) << u"audioOptions"_s << dark << false << false << QString();
        table.add("audio player's queue, %s", theme) << u"audioQueue"_s << dark << false << false << QString();
        table.add("audio library's search, %s", theme) << u"audioSearch"_s << dark << false << false << QString();
        table.add("audio library's side panel playing a song, %s", theme) << u"audioLibraryPlaying"_s << dark << false << false << QString();
        // The library's other tabs and sources, each empty ("audioLibrary:<tab>:<source>").
        for (const char *tab : {"0:1", "0:2", "1:0", "2:0"})
            table.add("audio library at %s, %s", tab, theme) << u"audioLibrary:"_s + QString::fromLatin1(tab) << dark << false << false << QString();
        table.add("quick downloader, %s", theme) << u"quickDownload"_s << dark << false << false << QString();
        table.add("extensions page, %s", theme) << u"extensions"_s << dark << false << false << QString();
        table.add("extension library, %s", theme) << u"extensionLibrary"_s << dark << false << false << QString();
        table.add("tab overview in high contrast, %s", theme) << u"tabs"_s << dark << false << true << QString();
        table.add("tab overview with a pale extension accent, %s", theme) << u"tabs"_s << dark << false << false << u"#ffeb3b"_s;
        // The accent as text and fill on these screens follows an extension's pale and dark accents too.
        table.add("more sheet with a pale extension accent, %s", theme) << u"moreSheet"_s << dark << false << false << u"#ffeb3b"_s;
        table.add("quick downloader with a dark extension accent, %s", theme) << u"quickDownload"_s << dark << false << false << u"#1a0033"_s;
        // Screens whose colours come from the theme's own roles (its pages, cards, quiet and error texts).
        table.add("appearance settings, %s", theme) << u"appearance"_s << dark << false << false << QString();
        table.add("appearance settings in high contrast, %s", theme) << u"appearance"_s << dark << false << true << QString();
        table.add("storage manager, %s", theme) << u"storageManager"_s << dark << false << false << QString();
        table.add("safety centre, %s", theme) << u"safetyCenter"_s << dark << false << false << QString();
        table.add("locked folder, %s", theme) << u"lockedFolder"_s << dark << false << false << QString();
        for (const QString &page : settingsPages())
            table.add("settings page %s, %s", qPrintable(page), theme) << page << dark << false << false << QString();
        for (const QString &page : hubPages())
            table.add("settings page %s from the hub, %s", qPrintable(page.section(u':', 2)), theme) << page << dark << false << false << QString();
        // The quick downloader opened with no link: its field shows its placeholder.
        table.add("quick downloader with an empty field, %s", theme) << u"quickDownloadEmpty"_s << dark << false << false << QString();
        // The split view's chooser of the other tab, and the sheet the first private tab shows.
        table.add("split chooser, %s", theme) << u"splitChooser"_s << dark << false << false << QString();
        table.add("private tab intro sheet, %s", theme) << u"privateIntro"_s << dark << false << false << QString();
        // The pages whose accent is text, chip and fill, under a pale user accent and in high contrast.
        for (const char *page : {"siteSettingsPage", "supportRequestPage", "forceDarkPage"}) {
            table.add("settings page %s with the accent #ffff00, %s", page, theme) << QString::fromLatin1(page) << dark << false << false << u"user #ffff00"_s;
            table.add("settings page %s in high contrast, %s", page, theme) << QString::fromLatin1(page) << dark << false << true << QString();
        }
        // A saved link's card and sheet draw its site's colour, here a pale extension accent.
        table.add("saved links with a pale extension accent, %s", theme) << u"savedLinks"_s << dark << false << false << u"#ffeb3b"_s;
        // The find bar with a word typed that the page holds, and the home's customise sheet.
        table.add("find in page, %s", theme) << u"find"_s << dark << false << false << QString();
        table.add("customise sheet, %s", theme) << u"customise"_s << dark << false << false << QString();
        // A user's accent chosen to break the rows: pure yellow, pure black, a mid grey; high contrast.
        for (const char *accent : {"#ffff00", "#000000", "#777777"}) {
            table.add("quick downloader with the accent %s, %s", accent, theme) << u"quickDownload"_s << dark << false << false << u"user "_s + QString::fromLatin1(accent);
            table.add("customise sheet with the accent %s, %s", accent, theme) << u"customise"_s << dark << false << false << u"user "_s + QString::fromLatin1(accent);
            table.add("find in page with the accent %s, %s", accent, theme) << u"find"_s << dark << false << false << u"user "_s + QString::fromLatin1(accent);
        }
        for (const auto &[name, screen] : {std::pair{"quick downloader", "quickDownload"}, std::pair{"customise sheet", "customise"}, std::pair{"find in page", "find"}})
            table.add("%s in Arabic, %s", name, theme) << QString::fromLatin1(screen) << dark << false << false << u"locale ar"_s;
        table.add("quick downloader in high contrast, %s", theme) << u"quickDownload"_s << dark << false << true << QString();
        table.add("customise sheet in high contrast, %s", theme) << u"customise"_s << dark << false << true << QString();
        // A user's picture of pure yellow, pure black and mid grey behind the start screen.
        for (const char *colour : {"#ffff00", "#000000", "#777777"})
            table.add("start screen over a picture of %s, %s", colour, theme) << u"start"_s << dark << false << false << u"picture "_s + QString::fromLatin1(colour);
        // Every screen in German (longer words) and Arabic (right to left, another script).
        table.add("settings hub, %s", theme) << u"settingsHub"_s << dark << false << false << QString();
        table.add("video viewer, %s", theme) << u"videoViewer"_s << dark << false << false << QString();
        table.add("finished download's bar, %s", theme) << u"downloadToast"_s << dark << false << false << QString();
        // The first launch's welcome, each of its pages with the page dots and the version line.
        for (int page = 0; page < 8; ++page)
            table.add("welcome page %d, %s", page + 1, theme) << u"welcome:%1"_s.arg(page) << dark << false << false << QString();
        for (const char *locale : {"de", "ar"})
            for (const QString &screen : everyScreen() + hubPages() + QStringList{u"quickDownloadEmpty"_s, u"splitChooser"_s, u"privateIntro"_s, u"audioPlayerPlaying"_s})
                table.add("%s in %s, %s", qPrintable(screen), locale, theme) << screen << dark << false << false << u"locale "_s + QString::fromLatin1(locale);
    }
    // The screens with the user's cards, logins and extensions in them, in English, German and Arabic.
    for (const bool dark : {true, false})
        for (const QString &screen : innerScreens() + subPages()) {
            const char *theme = dark ? "dark" : "light";
            table.add("%s, %s", qPrintable(screen), theme) << screen << dark << false << false << QString();
            for (const char *locale : {"de", "ar"})
                table.add("%s in %s, %s", qPrintable(screen), locale, theme) << screen << dark << false << false << u"locale "_s + QString::fromLatin1(locale);
        }
    // The account screen the browser menu's sign-in opens (the product's logo on its card and the
    // sign-in methods' badges) and the anonymous profile's setup; the assistant's servers and
    // diagnostics; the video site's option page; the help centre's chat with the assistant; the
    // about dialog.
    for (const bool dark : {true, false}) {
        const char *theme = dark ? "dark" : "light";
        for (const char *screen : {"account", "anonymousSetup", "assistantServers", "assistantDiagnostics", "youTubeOption", "faqChat", "about"}) {
            table.add("%s, %s", screen, theme) << QString::fromLatin1(screen) << dark << false << false << QString();
            for (const char *locale : {"de", "ar"})
                table.add("%s in %s, %s", screen, locale, theme) << QString::fromLatin1(screen) << dark << false << false << u"locale "_s + QString::fromLatin1(locale);
        }
        // The help centre's chosen tab with the pointer on it, over its hover shade.
        table.add("faqChat with the pointer on its tab, %s", theme) << u"faqChat"_s << dark << true << false << QString();
    }
    // The video viewer's subtitle hub at each of its tabs, its style sheet and its language dialog,
    // in the theme's accent and in a pale one the user chose.
    for (const bool dark : {true, false}) {
        const char *theme = dark ? "dark" : "light";
        for (const char *screen : {"subtitleHub:0", "subtitleHub:1", "subtitleHub:2", "subtitleStyle", "subtitleLanguage"}) {
            table.add("%s, %s", screen, theme) << QString::fromLatin1(screen) << dark << false << false << QString();
            table.add("%s with the accent #ffff00, %s", screen, theme) << QString::fromLatin1(screen) << dark << false << false << u"user #ffff00"_s;
            for (const char *locale : {"de", "ar"})
                table.add("%s in %s, %s", screen, locale, theme) << QString::fromLatin1(screen) << dark << false << false << u"locale "_s + QString::fromLatin1(locale);
        }
    }
    // A song without artwork whose load the engine holds: the player's generated cover under its
    // loading layer.
    for (const bool dark : {true, false})
        table.add("audio player loading a song without artwork, %s", dark ? "dark" : "light") << u"audioPlayerCover"_s << dark << false << false << QString();
    // A screen's main step, filled with the accent and lettered in the ink that reads on it: the
    // question a video found on a page asks, a settings page's dialog and the locked folder's first
    // screen, which sets its PIN; in the theme's accent and in a pale one the user chose.
    // The app lock's prompt and the welcome's first page too (the welcome in the theme's accent is
    // a row of its pages above).
    for (const bool dark : {true, false})
        for (const char *screen : {"downloadQuestion", "forceDarkAddDialog", "lockedFolder", "appLock", "welcome:0"})
            for (const QString &accent : {QString(), u"user #ffff00"_s})
                if (!accent.isEmpty() || QLatin1StringView(screen) != "welcome:0"_L1)
                    table.add("main button of %s%s, %s", screen, accent.isEmpty() ? "" : " with the accent #ffff00", dark ? "dark" : "light")
                        << QString::fromLatin1(screen) << dark << false << false << accent;
    // The downloads screen's unfinished rows (their percentage in the accent, a paused one in the
    // warning's colour), in the theme's accent and in a pale one the user chose; a finished row
    // chosen in the selection mode, its menu, its rename dialog with the field emptied, and the
    // question before it is deleted.
    for (const bool dark : {true, false}) {
        const char *theme = dark ? "dark" : "light";
        for (const QString &accent : {QString(), u"user #ffff00"_s})
            table.add("unfinished downloads%s, %s", accent.isEmpty() ? "" : " with the accent #ffff00", theme)
                << u"downloads:active"_s << dark << false << false << accent;
        for (const char *what : {"selected", "actions", "rename", "delete"}) {
            table.add("download's %s, %s", what, theme) << u"downloads:"_s + QString::fromLatin1(what) << dark << false << false << QString();
            for (const char *locale : {"de", "ar"})
                table.add("download's %s in %s, %s", what, locale, theme) << u"downloads:"_s + QString::fromLatin1(what) << dark << false << false << u"locale "_s + QString::fromLatin1(locale);
        }
    }
    // Questions and fields of the screens' dialogs: the PIN the gallery asks for before a first move
    // to the locked folder, the locked folder's change of PIN (their fields empty, so that their
    // hints show), the audio library's questions and its playlist's new name, the questions before
    // a saved link, an online playlist and an extension go, and an extension's install error; the
    // editors of a new saved link and of a new assistant server, their fields empty under their hints.
    for (const bool dark : {true, false})
        for (const auto &[name, screen] : {std::pair{"gallery's PIN set-up", "asked:gallery:pinSetupDialog"},
                                           std::pair{"locked folder's change of PIN", "asked:lockedFolder:changePinDialog"},
                                           std::pair{"audio library's question before a song goes", "asked:audioLibrary:deleteTrackDialog"},
                                           std::pair{"audio library's playlist rename", "asked:audioLibrary:renamePlaylistDialog"},
                                           std::pair{"audio library's question before a playlist goes", "asked:audioLibrary:deletePlaylistDialog"},
                                           std::pair{"saved link's question before it goes", "asked:savedLinks:deleteDialog"},
                                           std::pair{"online playlist's question before it goes", "asked:onlinePlaylists:deleteDialog"},
                                           std::pair{"extension's question before it goes", "asked:installedExtensions:extensionRemoveDialog"},
                                           std::pair{"extension's install error", "asked:installedExtensions:extensionInstallError"},
                                           std::pair{"saved links' editor of a new link", "asked:savedLinks:editSheet"},
                                           std::pair{"assistant's editor of a new server", "asked:assistantServers:mcpEditor"}}) {
            const char *theme = dark ? "dark" : "light";
            table.add("%s, %s", name, theme) << QString::fromLatin1(screen) << dark << false << false << QString();
            for (const char *locale : {"de", "ar"})
                table.add("%s in %s, %s", name, locale, theme) << QString::fromLatin1(screen) << dark << false << false << u"locale "_s + QString::fromLatin1(locale);
        }
    for (const ContrastRow &row : std::as_const(table.rows)) {
        const QString rowLanguage = row.extensionAccent.startsWith("locale "_L1) ? row.extensionAccent.mid(7) : QString();
        if (rowLanguage == language && row.dark == inDark)
            QTest::newRow(row.name.constData()) << row.screen << row.dark << row.hovered << row.highContrast << row.extensionAccent;
    }
}

// The contrast rows run as six parts: English, German and Arabic, each in the dark and the light theme.
void ThemedScreensTest::textsKeepContrastDark_data()
{
    contrastRowsOf(QString(), true);
}

void ThemedScreensTest::textsKeepContrastDark()
{
    readContrast();
}

void ThemedScreensTest::textsKeepContrastLight_data()
{
    contrastRowsOf(QString(), false);
}

void ThemedScreensTest::textsKeepContrastLight()
{
    readContrast();
}

void ThemedScreensTest::germanTextsKeepContrastDark_data()
{
    contrastRowsOf(u"de"_s, true);
}

void ThemedScreensTest::germanTextsKeepContrastDark()
{
    readContrast();
}

void ThemedScreensTest::germanTextsKeepContrastLight_data()
{
    contrastRowsOf(u"de"_s, false);
}

void ThemedScreensTest::germanTextsKeepContrastLight()
{
    readContrast();
}

void ThemedScreensTest::arabicTextsKeepContrastDark_data()
{
    contrastRowsOf(u"ar"_s, true);
}

void ThemedScreensTest::arabicTextsKeepContrastDark()
{
    readContrast();
}

void ThemedScreensTest::arabicTextsKeepContrastLight_data()
{
    contrastRowsOf(u"ar"_s, false);
}

void ThemedScreensTest::arabicTextsKeepContrastLight()
{
    readContrast();
}

// The screens whose main step the contrast rows read, by the object name of that button: its
// label is among what they measure.
static const QHash<QString, QString> &mainButtons()
{
    static const QHash<QString, QString> buttons{{u"downloadQuestion"_s, u"confirmButton"_s},
                                                 {u"forceDarkAddDialog"_s, u"addExcludedConfirm"_s},
                                                 {u"lockedFolder"_s, u"submitPinButton"_s},
                                                 {u"appLock"_s, u"unlockButton"_s},
                                                 {u"welcome:0"_s, u"ctaButton"_s}};
    return buttons;
}

// Screens the contrast test pushes as they are, by their row's name: view and object name.
static const QHash<QString, std::pair<QString, QString>> &ownScreens()
{
    static QHash<QString, std::pair<QString, QString>> screens{
        {u"appearance"_s, {u"qrc:/Corvane/Settings/qml/AppearancePage.qml"_s, u"appearancePage"_s}},
        {u"storageManager"_s, {u"qrc:/Corvane/Downloadsui/qml/StorageManagerPage.qml"_s, u"storageManagerPage"_s}},
        {u"safetyCenter"_s, {u"qrc:/Corvane/Settings/qml/SafetyCenterPage.qml"_s, u"safetyCenterPage"_s}},
        {u"lockedFolder"_s, {u"qrc:/Corvane/Storage/qml/LockedFolderPage.qml"_s, u"lockedFolderPage"_s}},
        {u"account"_s, {u"qrc:/Corvane/Accounts/qml/BrowserAccountPage.qml"_s, u"browserAccountPage"_s}},
        {u"anonymousSetup"_s, {u"qrc:/Corvane/Accounts/qml/AnonSetupPage.qml"_s, u"anonSetupPage"_s}},
        {u"assistantServers"_s, {u"qrc:/Corvane/Assistant/qml/McpServersSettingsPage.qml"_s, u"mcpServersSettingsPage"_s}},
        {u"assistantDiagnostics"_s, {u"qrc:/Corvane/Assistant/qml/OsselDiagnosticsPage.qml"_s, u"osselDiagnosticsPage"_s}},
        {u"youTubeOption"_s, {u"qrc:/Corvane/Settings/qml/YouTubeOptionPage.qml"_s, u"youTubeOptionPage"_s}},
        {u"onlinePlaylists"_s, {u"qrc:/Corvane/Downloadsui/qml/OnlineVideoPlaylistsPage.qml"_s, u"onlineVideoPlaylistsPage"_s}},
    };
    // The settings hub's own pages, by their object names.
    static const bool withSettings = [] {
        for (const QString &page : settingsPages())
            screens.insert(page, {u"qrc:/Corvane/Settings/qml/%1.qml"_s.arg(settingsPageViews().value(page)), page});
        return true;
    }();
    Q_UNUSED(withSettings);
    return screens;
}

// A song of the user's outside the library's folder, so that the library stays empty (the
// engine's players only say they play it).
static QString songFile(const QString &folder)
{
    const QString path = folder + u"/song.mp3"_s;
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.write("ID3");
    return path;
}

// A song without tags or a picture beside it: no cover is found for it (its title comes from its
// name, which is never sent to a catalogue), so the player draws its generated cover.
static QString songWithoutArtwork(const QString &folder)
{
    QDir(folder).mkpath(u"uncovered"_s);
    const QString path = folder + u"/uncovered/night-drive.mp3"_s;
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.write("ID3");
    return path;
}

// Opens the screen a row of the screen tests names, as a user reaches it; picture, when given, is
// the colour of the user's own background behind the start screen (background is then its owner).
void ThemedScreensTest::openScreen(const QString &screen, const QString &picture, home::HomeBackgroundNotifier *&background,
                                   QQuickItem *&scanned)
{
    if (innerScreens().contains(screen) || subPages().contains(screen)) {
        openInnerScreen(screen, scanned);
        if (screen == "anonymousSetup"_L1 && scanned) {
            // The set-up starts on an avatar drawn at random; the screen is read on one pair, the
            // same every run (avatarPicturesReadOnTheirGround reads every pair).
            for (QObject *setup : scanned->findChildren<QObject *>())
                if (setup->inherits("corvane::accounts::AnonSetupState")) {
                    QVERIFY(setup->setProperty("emoji", setup->property("emojis").toStringList().value(0)));
                    QVERIFY(setup->setProperty("color", setup->property("colors").toList().value(0)));
                }
        }
        return;
    }
    if (screen.startsWith("welcome:"_L1)) {
        // The welcome as the first launch shows it, at the row's page once its slide has ended.
        const int index = screen.section(u':', 1).toInt();
        scanned = pushScreen(QUrl(u"qrc:/Corvane/Shell/SplashScreen.qml"_s), {{u"dark"_s, m_state->theme()->isDark()}}, u"splashScreen"_s);
        QVERIFY(scanned);
        QQuickItem *pager = findItem(scanned, u"pager"_s);
        QQuickItem *content = findItem(scanned, u"welcomeContent"_s);
        QVERIFY(pager && content);
        pager->setProperty("currentIndex", index);
        QTRY_COMPARE(content->opacity(), 1.0);
        QQuickItem *page = findItem(scanned, u"onboardingPage%1"_s.arg(index));
        QVERIFY(page);
        QTRY_COMPARE(page->mapToScene(QPointF(0, 0)).x(), pager->mapToScene(QPointF(0, 0)).x());
    } else if (screen == "appLock"_L1) {
        openLockGate(scanned);
    } else if (screen == "faq"_L1) {
        scanned = pushScreen(desktop::faqPageView(), {}, u"faqPage"_s);
    } else if (screen == "faqChat"_L1) {
        // The help centre's assistant tab, with its greeting.
        scanned = pushScreen(desktop::faqPageView(), {}, u"faqPage"_s);
        QVERIFY(scanned);
        // Chosen as a user chooses it: the chat tab pressed, and the pages slid over to the chat,
        // which then lies in the page where the questions were.
        QQuickItem *chatTab = findItem(scanned, u"chatTab"_s);
        QVERIFY(chatTab);
        QVERIFY(waitForFrame(m_window.get()));
        QVERIFY(clickItem(chatTab));
        const auto chatShown = [&] {
            QQuickItem *composer = findItem(scanned, u"chatComposer"_s);
            QQuickItem *pages = findItem(scanned, u"faqPages"_s);
            if (!composer || !pages || !findItem(scanned, u"chatText"_s))
                return false;
            const QRectF view = pages->mapRectToScene(QRectF(0, 0, pages->width(), pages->height()));
            const QRectF field = composer->mapRectToScene(QRectF(0, 0, composer->width(), composer->height()));
            return view.adjusted(-1, -1, 1, 1).contains(field) && !pages->property("moving").toBool();
        };
        QTRY_VERIFY_WITH_TIMEOUT(chatShown(), 10000);
        // The pointer leaves the tab it pressed, whose hover shade then fades: the tab is read once
        // its ground has stopped changing.
        restPointer();
        testsupport::SteadyPixel settled(m_window.get(), chatTab->mapToScene(QPointF(4, 4)).toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
    } else if (screen == "shortcuts"_L1) {
        scanned = pushScreen(desktop::keyboardShortcutsPageView(), {}, u"keyboardShortcutsPage"_s);
        QVERIFY(scanned);
        QTRY_VERIFY(itemNamed(u"bindingChip"_s));
    } else if (screen == "notifications"_L1) {
        scanned = pushScreen(desktop::notificationsScreenView(), {}, u"notificationsScreen"_s);
    } else if (screen.startsWith("asked:"_L1)) {
        // "asked:<screen>:<dialog>": the screen of that row, with its dialog of that name asked.
        openScreen(screen.section(u':', 1, 1), picture, background, scanned);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(scanned);
        // The dialog of that name the screen holds: among its objects, or those of an item the
        // screen made with no owner of its own (a page a loader brought).
        const QString name = screen.section(u':', 2, 2);
        QObject *dialog = scanned->findChild<QObject *>(name);
        for (QList<QQuickItem *> items{scanned}; !dialog && !items.isEmpty();) {
            QQuickItem *item = items.takeFirst();
            items.append(item->childItems());
            dialog = item->findChild<QObject *>(name);
        }
        QVERIFY(dialog);
        // Asked as its screen asks it (of a saved thing named by the row's own words), or opened.
        const QMetaObject *meta = dialog->metaObject();
        QMetaMethod ask;
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
            if (meta->method(i).name() == "ask")
                ask = meta->method(i);
        if (!ask.isValid())
            QVERIFY(QMetaObject::invokeMethod(dialog, "open"));
        else if (ask.parameterCount() == 0)
            QVERIFY(ask.invoke(dialog));
        else if (ask.parameterCount() == 1)
            QVERIFY(ask.invoke(dialog, Q_ARG(QVariant, u"1"_s)));
        else
            QVERIFY(ask.invoke(dialog, Q_ARG(QVariant, u"1"_s), Q_ARG(QVariant, u"Kept"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), 10000);
        QTRY_COMPARE(dialog->property("opacity").toDouble(), 1.0);
        scanned = popupItemOf(dialog);
    } else if (screen.startsWith("downloads:"_L1)) {
        openDownloadsWith(screen.section(u':', 1), scanned);
    } else if (screen == "downloads"_L1 || screen == "downloadsFinished"_L1) {
        scanned = pushScreen(downloadsui::Pages::downloadsPage(), {}, u"downloadsPage"_s);
        if (screen == "downloadsFinished"_L1) {
            // At its tab of finished downloads, their rows shown.
            QVERIFY(scanned);
            auto *state = scanned->findChild<downloadsui::DownloadsPageState *>();
            QVERIFY(state);
            state->setProperty("currentTabIndex", 1);
            QTRY_VERIFY_WITH_TIMEOUT(findItem(scanned, u"downloadRow"_s, [](QQuickItem *row) { return row->isVisible() && row->width() > 0; }), 10000);
        }
    } else if (screen == "start"_L1 || screen == "home"_L1 || screen == "startAfterHome"_L1) {
        QQuickItem *mainNav = itemNamed(u"mainNavigation"_s);
        QVERIFY(mainNav);
        if (screen == "startAfterHome"_L1) {
            QQuickItem *pages = itemNamed(u"mainNavPages"_s);
            QVERIFY(pages);
            pages->setProperty("currentIndex", 0);
            QTRY_VERIFY(itemNamed(u"homePage"_s) && itemNamed(u"homePage"_s)->isVisible()
                        && itemNamed(u"homePage"_s)->mapToScene(QPointF(0, 0)).x() == 0.0);
        }
        background = mainNav->property("homeBackground").value<home::HomeBackgroundNotifier *>();
        QVERIFY(background);
        // A sheet of the row before has faded out, its shade with it.
        const auto sheetShown = [mainNav] {
            for (QObject *popup : mainNav->findChildren<QObject *>())
                if (popup->inherits("QQuickPopup") && popup->property("visible").toBool())
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!sheetShown(), 10000);
        if (!picture.isEmpty()) {
            // A photo's grain around the colour (a file too small to be a photo is not taken).
            QImage photo(240, 160, QImage::Format_RGB32);
            const QColor colour(picture);
            for (int y = 0; y < photo.height(); ++y)
                for (int x = 0; x < photo.width(); ++x) {
                    const int grain = (x * 7 + y * 13) % 9 - 4;
                    photo.setPixel(x, y, qRgb(std::clamp(colour.red() + grain, 0, 255), std::clamp(colour.green() + grain, 0, 255), std::clamp(colour.blue() + grain, 0, 255)));
                }
            const QString file = InstalledBrowser::m_root.path() + u"/picked.png"_s;
            QVERIFY(photo.save(file, "PNG"));
            background->applyCustomImage(file, true, true);
            QTRY_VERIFY(mainNav->property("withBackground").toBool());
        }
        QQuickItem *pages = itemNamed(u"mainNavPages"_s);
        QVERIFY(pages);
        pages->setProperty("currentIndex", screen == "home"_L1 ? 0 : 1);
        const QString name = screen == "home"_L1 ? u"homePage"_s : u"startPage"_s;
        QTRY_VERIFY((scanned = itemNamed(name)) && scanned->isVisible() && scanned->width() > 0);
        // The swipe to the page has come to rest.
        QTRY_COMPARE(scanned->mapToScene(QPointF(0, 0)).x(), 0.0);
        // The user's picture is decoded and shown behind the page: the background layer's picture
        // of this file is ready (it is read in the background, and until then the layer shows its
        // plain colour, as still as the picture will be).
        if (!picture.isEmpty()) {
            const QUrl file = background->localFileUrlFor(m_state->theme()->isDark());
            const auto pictureShown = [&] {
                QQuickItem *layer = itemNamed(u"navBgLayer"_s);
                return layer && findItem(layer, u"imagePaint"_s, [&file](QQuickItem *paint) {
                           return paint->isVisible() && paint->property("source").toUrl() == file
                                  && paint->property("status").toInt() == 1; // Image.Ready
                       });
            };
            QTRY_VERIFY_WITH_TIMEOUT(pictureShown(), 10000);
        }
        // The picture has faded in, and what is drawn over it has followed its colour: the whole
        // page stays the same over a few frames (a spot of the picture settles before the icons
        // over it have ended their fade).
        if (!picture.isEmpty()) {
            const QRect page = scanned->mapRectToScene(QRectF(0, 0, scanned->width(), scanned->height())).toAlignedRect();
            QImage last;
            int steady = 0;
            const auto shown = [&] {
                const QImage frame = m_window->grabWindow();
                const qreal ratio = frame.devicePixelRatio();
                const QImage now = frame.copy(QRect(page.topLeft() * ratio, page.size() * ratio) & frame.rect());
                steady = !last.isNull() && now == last ? steady + 1 : 0;
                last = now;
                return steady >= 3;
            };
            QTRY_VERIFY_WITH_TIMEOUT(shown(), 10000);
        }
    } else if (screen == "customise"_L1) {
        // The start screen in front: a screen that came up late after the row before is taken off
        // again (seen once in a while after a quick-downloader row, a second screen over the start).
        QQuickItem *mainNav = nullptr;
        const auto startInFront = [&] {
            if (!navigator()->property("busy").toBool() && navigator()->property("depth").toInt() > 1)
                platform::AppNavigator::instance().popToRoot();
            return (mainNav = itemNamed(u"mainNavigation"_s)) != nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(startInFront(), 20000);
        QQuickItem *pages = itemNamed(u"mainNavPages"_s);
        QVERIFY(pages);
        pages->setProperty("currentIndex", 0);
        QQuickItem *home = nullptr;
        QTRY_VERIFY((home = itemNamed(u"homePage"_s)) && home->isVisible());
        QVERIFY(QMetaObject::invokeMethod(home, "customiseRequested"));
        QObject *sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = mainNav->findChild<QObject *>(u"customiseSheet"_s)) && sheet->property("opened").toBool(), 10000);
        scanned = popupItemOf(sheet);
        // Its grid of themes is filled.
        QTRY_VERIFY_WITH_TIMEOUT(itemNamed(u"previewLabel"_s) && itemNamed(u"previewLabel"_s)->isVisible(), 10000);
    } else if (screen == "extensionLibrary"_L1) {
        // The extension store as a user opens it: the start screen's store tile, tapped.
        QQuickItem *mainNav = itemNamed(u"mainNavigation"_s);
        QVERIFY(mainNav);
        QQuickItem *pages = itemNamed(u"mainNavPages"_s);
        QVERIFY(pages);
        pages->setProperty("currentIndex", 1);
        QQuickItem *start = nullptr;
        QTRY_VERIFY((start = itemNamed(u"startPage"_s)) && start->isVisible());
        QTRY_COMPARE(start->mapToScene(QPointF(0, 0)).x(), 0.0);
        QQuickItem *label = nullptr;
        QTRY_VERIFY((label = itemNamed(u"shortcutLabel_webstore"_s)) && label->isVisible() && label->width() > 0);
        // The grid has laid its tiles out: after a language change they are made again, and until a
        // frame has placed them they lie on one another, where one press would tap them all.
        QQuickItem *tile = label->parentItem();
        QPointF before(-1, -1);
        const auto placed = [&] {
            const bool drawn = testsupport::waitForFrame(m_window.get());
            const QPointF now = tile->mapToScene(QPointF(tile->width() / 2, 30));
            return drawn && std::exchange(before, now) == now;
        };
        QTRY_VERIFY(placed());
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, before.toPoint());
        QTRY_VERIFY_WITH_TIMEOUT((scanned = itemNamed(u"extensionLibraryPage"_s)) && scanned->isVisible(), 10000);
        // It has slid in and come to rest, the one screen the tap opened.
        QTRY_COMPARE_WITH_TIMEOUT(scanned->mapToScene(QPointF(0, 0)).x(), 0.0, 10000);
        QObject *stack = mainNav->property("stack").value<QObject *>();
        QTRY_VERIFY_WITH_TIMEOUT(!stack->property("busy").toBool(), 10000);
        QCOMPARE(stack->property("depth").toInt(), 2);
    } else if (screen.endsWith("Sheet"_L1)) {
        QQuickItem *mainNav = itemNamed(u"mainNavigation"_s);
        QVERIFY(mainNav);
        auto *navState = mainNav->property("state").value<QObject *>();
        QVERIFY(navState);
        QVERIFY(QMetaObject::invokeMethod(navState, qPrintable(u"show"_s + screen.at(0).toUpper() + screen.mid(1))));
        QObject *sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = mainNav->findChild<QObject *>(screen)) && sheet->property("opened").toBool(), 10000);
        scanned = popupItemOf(sheet);
    } else if (screen == "savedLinks"_L1) {
        // A link of a site with no colour of its own: its card takes the accent (and as many more as the row asks).
        QStringList links{uR"({"id":"1","url":"http://127.0.0.1:9/saved","title":"Saved page","createdAt":"2024-01-01T00:00:00.000","updatedAt":"2024-01-01T00:00:00.000"})"_s};
        for (int link = 2; link <= m_savedLinks; ++link)
            links << uR"({"id":"%1","url":"http://127.0.0.1:9/saved/%1","title":"Saved page %1","createdAt":"2024-01-01T00:00:00.000","updatedAt":"2024-01-01T00:00:00.000"})"_s.arg(link);
        m_prefs->setString(downloadsui::LinkStorageService::prefsKey, u'[' + links.join(u',') + u']');
        scanned = pushScreen(QUrl(u"qrc:/Corvane/Downloadsui/qml/LinkStoragePage.qml"_s), {}, u"linkStoragePage"_s);
        QVERIFY(scanned);
        QTRY_VERIFY(itemNamed(u"linkList"_s) && itemNamed(u"linkList"_s)->property("count").toInt() == m_savedLinks);
    } else if (const auto own = ownScreens().constFind(screen); own != ownScreens().cend()) {
        scanned = pushScreen(QUrl(own->first), {}, own->second);
    } else if (screen == "downloadQuestion"_L1) {
        openDownloadSheet(scanned);
    } else if (screen == "forceDarkAddDialog"_L1) {
        // The dialog the force-dark page's "add a site" opens, as a tap on it opens it.
        QQuickItem *owner = pushScreen(QUrl(u"qrc:/Corvane/Settings/qml/ForceDarkSettingsPage.qml"_s), {}, u"forceDarkPage"_s);
        QVERIFY(owner);
        QObject *dialog = owner->findChild<QObject *>(u"addExcludedDialog"_s);
        QVERIFY(dialog);
        QQuickItem *add = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((add = itemNamed(u"addExcludedSite"_s)) && add->isVisible() && add->width() > 0, 10000);
        testsupport::click(m_window.get(), add);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), 10000);
        QTRY_COMPARE(dialog->property("opacity").toDouble(), 1.0);
        scanned = popupItemOf(dialog);
        QVERIFY(scanned);
        // The pointer goes on to the dialog's top, off the control that came up under it.
        QTest::mouseMove(m_window.get(), scanned->mapToScene(QPointF(scanned->width() / 2, 8)).toPoint());
    } else if (screen == "downloadToast"_L1) {
        // The bar a finished download shows over the start screen, naming a file that is there.
        QQuickItem *mainNav = itemNamed(u"mainNavigation"_s);
        QVERIFY(mainNav);
        const QString saved = InstalledBrowser::m_root.path() + u"/finished.mp4"_s;
        QFile file(saved);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("video");
        file.close();
        emit m_navigator.downloadCompletePopupRequested(saved);
        QObject *popup = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((popup = mainNav->findChild<QObject *>(u"downloadCompletePopup"_s)) && popup->property("opened").toBool(), 10000);
        // It has come to rest where it shows.
        QTRY_COMPARE(popup->property("opacity").toDouble(), 1.0);
        scanned = popupItemOf(popup);
    } else if (screen == "settingsHub"_L1) {
        scanned = pushScreen(QUrl(u"qrc:/Corvane/Settings/qml/SettingsPage.qml"_s), {}, u"settingsPage"_s);
    } else if (screen == "about"_L1) {
        // The about dialog over the hub, as the window menu's About opens it.
        QQuickItem *hub = pushScreen(QUrl(u"qrc:/Corvane/Settings/qml/SettingsPage.qml"_s), {{u"showAbout"_s, true}}, u"settingsPage"_s);
        QVERIFY(hub);
        QObject *popup = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((popup = popupNamed(hub, u"aboutDialog"_s)), 10000);
        scanned = popupItemOf(popup);
        QVERIFY(scanned);
        QTRY_COMPARE(popup->property("opacity").toDouble(), 1.0);
    } else if (screen.startsWith("hub:"_L1)) {
        // The page as the hub's tile opens it.
        QQuickItem *hub = pushScreen(QUrl(u"qrc:/Corvane/Settings/qml/SettingsPage.qml"_s), {}, u"settingsPage"_s);
        QVERIFY(hub);
        QObject *hubState = nullptr;
        for (QObject *child : hub->findChildren<QObject *>())
            if (child->inherits("corvane::settingsui::SettingsPageState"))
                hubState = child;
        QVERIFY(hubState);
        QVERIFY(QMetaObject::invokeMethod(hubState, "openDestination", Q_ARG(QString, screen.section(u':', 1, 1))));
        QTRY_VERIFY_WITH_TIMEOUT((scanned = itemNamed(screen.section(u':', 2))) && scanned->isVisible()
                                     && !navigator()->property("busy").toBool(),
                                 20000);
    } else if (screen == "quickDownloadEmpty"_L1) {
        quickdl::openQuickDownload(QString());
        QTRY_VERIFY_WITH_TIMEOUT((scanned = itemNamed(u"quickDownloadPage"_s)) && !navigator()->property("busy").toBool(), 20000);
        QQuickItem *field = itemNamed(u"quickDownloadLinkField"_s);
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), QString());
    } else if (screen == "splitChooser"_L1 || screen == "privateIntro"_L1) {
        // A page with a second tab: the chooser lists the other one; a private second tab, the
        // first one, brings its sheet.
        if (screen == "privateIntro"_L1)
            m_prefs->remove(u"incognito_intro_seen_v1"_s);
        QQuickItem *page = pushBrowser(url("/article"));
        QVERIFY(page);
        QVERIFY(waitForPage(this->page()->activeTab(), u"Article"_s));
        QVERIFY(this->page()->pageTabs()->addNewTab(url("/second"), screen == "privateIntro"_L1));
        QObject *popup = nullptr;
        if (screen == "splitChooser"_L1) {
            QVERIFY(waitForPage(this->page()->activeTab(), u"Second"_s));
            this->page()->pageTabs()->splitWithNextTab();
            QTRY_VERIFY_WITH_TIMEOUT((popup = popupNamed(page, u"splitChooser"_s)), 10000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT((popup = popupNamed(page, u"incognitoIntroSheet"_s)), 10000);
        }
        scanned = popupItemOf(popup);
    } else if (screen == "videoViewer"_L1 || screen.startsWith("subtitle"_L1)) {
        // A short clip of the user's, playing in the program's viewer with its bar and controls.
        m_desktop.players = platform::mpvPlayerBackends();
        const QString clip = InstalledBrowser::m_root.path() + u"/viewer clip.mp4"_s;
        if (!QFile::exists(clip))
            QVERIFY(testsupport::runFfmpeg(InstalledBrowser::m_root.path(),
                                           {u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=320x180:rate=10:duration=20"_s,
                                            u"-c:v"_s, u"mpeg4"_s, clip}));
        scanned = pushScreen(QUrl(u"qrc:/Corvane/Video/qml/MediaPreviewScreen.qml"_s), {{u"file"_s, clip}}, u"mediaPreviewScreen"_s);
        QVERIFY(scanned);
        QQuickItem *duration = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((duration = findItem(scanned, u"timelineDuration"_s)) && duration->isVisible()
                                     && duration->property("text").toString() == u"00:20"_s,
                                 15000);
        if (screen.startsWith("subtitle"_L1))
            openSubtitleScreen(screen, scanned);
    } else if (screen == "gallery"_L1) {
        scanned = pushScreen(QUrl(u"qrc:/Corvane/Storage/qml/GalleryPage.qml"_s), {}, u"galleryPage"_s);
    } else if (screen == "audioLibrary"_L1) {
        scanned = pushScreen(QUrl(u"qrc:/Corvane/Library/qml/AudioLibraryPage.qml"_s), {}, u"audioLibraryPage"_s);
    } else if (screen == "audioPlayer"_L1) {
        // A file the engine cannot play: the player says so.
        scanned = pushScreen(QUrl(u"qrc:/Corvane/Library/qml/AudioPlayerScreen.qml"_s),
                             {{u"file"_s, u"/nowhere/song.mp3"_s}}, u"audioPlayerScreen"_s);
    } else if (screen == "audioPlayerPlaying"_L1) {
        // A song of the user's, playing: the player shows its controls.
        scanned = pushScreen(QUrl(u"qrc:/Corvane/Library/qml/AudioPlayerScreen.qml"_s), {{u"file"_s, songFile(InstalledBrowser::m_root.path())}}, u"audioPlayerScreen"_s);
        QVERIFY(scanned);
        QQuickItem *chip = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((chip = findItem(scanned, u"speedLabel"_s)) && chip->isVisible(), 10000);
    } else if (screen == "audioPlayerCover"_L1) {
        // The engine holds the song loading, so the player's loading layer stays over the cover.
        const QString song = songWithoutArtwork(InstalledBrowser::m_root.path());
        m_audioScript->sources[song].stallAtMs = 0;
        scanned = pushScreen(QUrl(u"qrc:/Corvane/Library/qml/AudioPlayerScreen.qml"_s), {{u"file"_s, song}}, u"audioPlayerScreen"_s);
        QVERIFY(scanned);
        QQuickItem *cover = nullptr, *scrim = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((cover = findItem(scanned, u"generatedCover"_s, [](QQuickItem *item) { return item->isVisible(); })), 10000);
        QTRY_VERIFY_WITH_TIMEOUT((scrim = findItem(scanned, u"artworkScrim"_s)) && qFuzzyCompare(scrim->opacity(), 1.0), 10000);
    } else if (screen == "audioOptions"_L1 || screen == "audioQueue"_L1) {
        // A sheet of the playing player: its options, and the queue the options' "Up next" opens.
        QQuickItem *player = pushScreen(QUrl(u"qrc:/Corvane/Library/qml/AudioPlayerScreen.qml"_s),
                                        {{u"file"_s, songFile(InstalledBrowser::m_root.path())}}, u"audioPlayerScreen"_s);
        QVERIFY(player);
        QTRY_VERIFY_WITH_TIMEOUT(findItem(player, u"speedLabel"_s) && findItem(player, u"speedLabel"_s)->isVisible(), 10000);
        QObject *sheet = player->findChild<QObject *>(screen == "audioQueue"_L1 ? u"queueSheet"_s : u"playerOptionsSheet"_s);
        QVERIFY(sheet);
        QMetaObject::invokeMethod(sheet, "open");
        QTRY_VERIFY_WITH_TIMEOUT(sheet->property("opened").toBool(), 10000);
        scanned = popupItemOf(sheet);
    } else if (screen == "audioSearch"_L1) {
        // The library's search, as its bottom bar's search opens it.
        QQuickItem *page = pushScreen(QUrl(u"qrc:/Corvane/Library/qml/AudioLibraryPage.qml"_s), {}, u"audioLibraryPage"_s);
        QVERIFY(page);
        auto *library = page->property("libraryState").value<QObject *>();
        QVERIFY(library);
        QObject *sheet = page->findChild<QObject *>(u"librarySearchSheet"_s);
        QVERIFY(sheet);
        QMetaObject::invokeMethod(library, "showLibrarySearch");
        QTRY_VERIFY_WITH_TIMEOUT(sheet->property("opened").toBool(), 10000);
        scanned = popupItemOf(sheet);
    } else if (screen == "audioLibraryPlaying"_L1) {
        // A song of the user's playing, then the library opened over the player: its side panel
        // shows the song with its time and controls.
        QQuickItem *player = pushScreen(QUrl(u"qrc:/Corvane/Library/qml/AudioPlayerScreen.qml"_s),
                                        {{u"file"_s, songFile(InstalledBrowser::m_root.path())}}, u"audioPlayerScreen"_s);
        QVERIFY(player);
        QTRY_VERIFY_WITH_TIMEOUT(findItem(player, u"speedLabel"_s) && findItem(player, u"speedLabel"_s)->isVisible(), 10000);
        scanned = pushScreen(QUrl(u"qrc:/Corvane/Library/qml/AudioLibraryPage.qml"_s), {}, u"audioLibraryPage"_s);
        QVERIFY(scanned);
        QTRY_VERIFY_WITH_TIMEOUT(findItem(scanned, u"sidePanelTitle"_s) && findItem(scanned, u"sidePanelTitle"_s)->isVisible(), 10000);
    } else if (screen.startsWith("audioLibrary:"_L1)) {
        scanned = pushScreen(QUrl(u"qrc:/Corvane/Library/qml/AudioLibraryPage.qml"_s), {}, u"audioLibraryPage"_s);
        QVERIFY(scanned);
        auto *library = scanned->property("libraryState").value<QObject *>();
        QVERIFY(library);
        library->setProperty("tabIndex", screen.section(u':', 1, 1).toInt());
        library->setProperty("source", screen.section(u':', 2, 2).toInt());
        QTRY_VERIFY(!library->property("loading").toBool());
    } else if (screen == "audioLyrics"_L1) {
        // The lyrics sheet as the player's lyrics button opens it, its lines shown.
        QQuickItem *player = pushScreen(QUrl(u"qrc:/Corvane/Library/qml/AudioPlayerScreen.qml"_s),
                                        {{u"file"_s, songFile(InstalledBrowser::m_root.path())}}, u"audioPlayerScreen"_s);
        QVERIFY(player);
        auto *state = player->property("playerState").value<QObject *>();
        QVERIFY(state);
        QObject *sheet = player->findChild<QObject *>(u"lyricsSheet"_s);
        QVERIFY(sheet);
        // The button works once the player shows (asked before, it is not heard).
        const auto opened = [&] {
            if (!sheet->property("visible").toBool())
                QMetaObject::invokeMethod(state, "openLyricsSheet");
            return sheet->property("opened").toBool();
        };
        QTRY_VERIFY_WITH_TIMEOUT(opened(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(itemNamed(u"lyricLineText"_s) && itemNamed(u"lyricLineText"_s)->isVisible(), 10000);
        scanned = popupItemOf(sheet);
    } else if (screen == "quickDownload"_L1) {
        quickdl::openQuickDownload(u"https://www.tiktok.com/@someone/video/7301234567890123456"_s);
        QTRY_VERIFY_WITH_TIMEOUT((scanned = itemNamed(u"quickDownloadPage"_s)) && !navigator()->property("busy").toBool(), 20000);
    } else if (screen == "hub"_L1) {
        shell::LocaleNotifier *locale = m_state->localeNotifier();
        locale->setLocaleCode(u"ar"_s);
        QTRY_COMPARE(locale->layoutDirection(), Qt::RightToLeft);
        scanned = pushScreen(QUrl(u"qrc:/Corvane/Settings/qml/SettingsPage.qml"_s), {}, u"settingsPage"_s);
        QVERIFY(scanned);
        // The hub's title in Arabic, at the right end of its bar.
        QQuickItem *title = itemNamed(u"hubTitle"_s);
        QVERIFY(title);
        QTRY_VERIFY(!title->property("text").toString().isEmpty() && title->property("text").toString().at(0).script() == QChar::Script_Arabic);
        QTRY_VERIFY(title->mapToScene(QPointF(0, 0)).x() > scanned->width() / 2);
        QQuickItem *back = itemNamed(u"hubBack"_s);
        QVERIFY(back);
        QVERIFY(back->mapToScene(QPointF(0, 0)).x() > title->mapToScene(QPointF(title->width(), 0)).x());
    } else {
        QQuickItem *page = pushBrowser(screen == "error"_L1 ? m_closedAddress : url("/article"));
        QVERIFY(page);
        auto *tab = this->page()->activeTab();
        if (screen == "error"_L1) {
            QTRY_VERIFY_WITH_TIMEOUT((scanned = itemNamed(u"pageErrorOverlay"_s)), 20000);
        } else {
            QVERIFY(waitForPage(tab, u"Article"_s));
            scanned = page->property("chrome").value<QQuickItem *>();
        }
        auto *chrome = page->property("chromeState").value<chrome::BrowserPageChromeState *>();
        if (screen == "tabs"_L1) {
            chrome->showTabsOverview();
            QObject *popup = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((popup = popupNamed(page, u"tabsOverviewDialog"_s)), 10000);
            scanned = popupItemOf(popup);
        } else if (screen == "extensions"_L1) {
            QVERIFY(QMetaObject::invokeMethod(chrome, "extensionsPageRequested"));
            QObject *popup = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((popup = popupNamed(page, u"extensionsPageHost"_s)), 10000);
            scanned = popupItemOf(popup);
            // Its body is loaded once the page shows.
            QTRY_VERIFY_WITH_TIMEOUT(itemNamed(u"extensionsPage"_s) && itemNamed(u"extensionsPage"_s)->isVisible(), 10000);
        } else if (screen == "menu"_L1) {
            chrome->showBrowserMenu();
            QObject *popup = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((popup = popupNamed(page, u"browserMenuSidePanel"_s)), 10000);
            scanned = popupItemOf(popup);
        } else if (screen == "appmenu"_L1) {
            // The menu as a click on its button opens it, with its first submenu open from the keys.
            QQuickItem *button = itemNamed(u"desktopApplicationMenuButton"_s);
            QVERIFY(button);
            QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                              button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
            QObject *menu = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((menu = popupNamed(page, u"desktopApplicationMenu"_s)), 10000);
            // A click on the first entry opens its submenu.
            QQuickItem *first = nullptr;
            QTRY_VERIFY(QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, first), Q_ARG(int, 0)) && first
                        && first->width() > 0);
            QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                              first->mapToScene(QPointF(first->width() / 2, first->height() / 2)).toPoint());
            QObject *submenu = first->property("subMenu").value<QObject *>();
            QVERIFY(submenu);
            QTRY_VERIFY_WITH_TIMEOUT(submenu->property("opened").toBool(), 10000);
            scanned = popupItemOf(submenu);
        } else if (screen == "find"_L1) {
            this->page()->navigation()->setFindBarVisible(true);
            QQuickItem *field = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((field = itemNamed(u"findField"_s)) && field->hasActiveFocus(), 10000);
            for (const char key : std::string_view("Article"))
                QTest::keyClick(m_window.get(), key);
            QTRY_COMPARE(field->property("text").toString(), u"Article"_s);
            QQuickItem *counter = itemNamed(u"findCounter"_s);
            QVERIFY(counter);
            scanned = itemNamed(u"findInPageBar"_s);
            QVERIFY(scanned);
            // The page's match counted.
            auto *finding = scanned->property("barState").value<QObject *>();
            QVERIFY(finding);
            QTRY_VERIFY_WITH_TIMEOUT(finding->property("total").toInt() > 0 && counter->isVisible(), 10000);
            // The bar has slid in.
            QTRY_COMPARE(scanned->mapToScene(QPointF(0, 0)).y(), scanned->parentItem()->mapToScene(QPointF(0, 0)).y());
        } else if (screen == "splitChooser"_L1) {
            // The other tabs to put beside this one: a second tab on a page of its own.
            browser::BrowserTab *other = this->page()->pageTabs()->addNewTab(url("/article"));
            QVERIFY(waitForPage(other, u"Article"_s));
            this->page()->pageTabs()->switchTab(0);
            this->page()->pageTabs()->splitWithNextTab();
            QObject *popup = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((popup = popupNamed(page, u"splitChooser"_s)), 10000);
            scanned = popupItemOf(popup);
            QTRY_VERIFY_WITH_TIMEOUT(findItem(scanned, u"splitChoice-1"_s) && findItem(scanned, u"splitChoice-1"_s)->width() > 0, 10000);
        } else if (screen == "privateIntro"_L1) {
            QVERIFY(QMetaObject::invokeMethod(page, "showPrivateIntro"));
            QObject *popup = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((popup = popupNamed(page, u"incognitoIntroSheet"_s)), 10000);
            scanned = popupItemOf(popup);
        } else if (screen == "siteinfo"_L1) {
            this->page()->pageTools()->showSiteInfoSheet();
            QObject *popup = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((popup = popupNamed(page, u"siteInfoSheet"_s)), 10000);
            scanned = popupItemOf(popup);
        }
    }
}

// The viewer's subtitle hub as its subtitles button opens it over the viewer in scanned:
// "subtitleHub:<tab>" at that tab, "subtitleStyle" with its style sheet over it, "subtitleLanguage"
// with its language dialog.
void ThemedScreensTest::openSubtitleScreen(const QString &screen, QQuickItem *&scanned)
{
    QObject *viewer = nullptr;
    for (QObject *child : scanned->findChildren<QObject *>())
        if (child->inherits("corvane::video::MediaPreviewScreenState"))
            viewer = child;
    QVERIFY(viewer);
    // The program's own route to the hub, as its start-up registers it.
    platform::AppNavigator::instance().registerRoute(video::subtitleHubRoute(), video::subtitleHubPage());
    QVERIFY(QMetaObject::invokeMethod(viewer, "pickAndLoadSubtitle"));
    QQuickItem *hub = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((hub = itemNamed(u"subtitleHubPage"_s)) && hub->isVisible() && !navigator()->property("busy").toBool(), 20000);
    scanned = hub;
    if (screen.startsWith("subtitleHub:"_L1)) {
        QObject *state = hub->property("hub").value<QObject *>();
        QVERIFY(state);
        const int tab = screen.section(u':', 1).toInt();
        QVERIFY(state->setProperty("selectedTab", tab));
        // The chips' fills have moved to the chosen one.
        const auto chipColour = [hub](int index) {
            QQuickItem *chip = findItem(hub, u"hubTab%1"_s.arg(index));
            return chip ? chip->property("color").value<QColor>() : QColor();
        };
        QTRY_VERIFY(chipColour(tab) == uikit::ThemeColorService::instance().accentFillColor()
                    && chipColour((tab + 1) % 3) == chipColour((tab + 2) % 3));
        return;
    }
    QObject *popup = nullptr;
    if (screen == "subtitleStyle"_L1) {
        QQuickItem *button = findItem(hub, u"hubStyleButton"_s);
        QVERIFY(button);
        testsupport::click(m_window.get(), button);
        QTRY_VERIFY_WITH_TIMEOUT((popup = popupNamed(hub, u"subtitleStyleSheet"_s)), 10000);
    } else {
        QQuickItem *button = findItem(hub, u"hubLanguageButton"_s);
        QVERIFY(button);
        testsupport::click(m_window.get(), button);
        QTRY_VERIFY_WITH_TIMEOUT((popup = popupNamed(hub, u"hubLanguageDialog"_s)), 10000);
    }
    QTRY_COMPARE(popup->property("opacity").toDouble(), 1.0);
    scanned = popupItemOf(popup);
    QVERIFY(scanned);
}

// The downloads screen with the user's downloads in it: "active" at its tab of unfinished ones (one
// at 40 %, one paused at 60 %), "selected" with a finished one chosen in the selection mode,
// "actions" with the menu of a finished one open from its button,
// "rename" with the rename dialog over it and its field emptied (its hint shows), "delete" with the
// question asked before the file goes.
void ThemedScreensTest::openDownloadsWith(const QString &what, QQuickItem *&scanned)
{
    if (what == "active"_L1) {
        const QString running = m_queue->trackExternalDownload(u"running clip.mp4"_s, u"video"_s);
        m_queue->updateTrackedTask(running, 40, downloads::DownloadStatus::Downloading);
        const QString paused = m_queue->trackExternalDownload(u"paused clip.mp4"_s, u"video"_s);
        m_queue->updateTrackedTask(paused, 60, downloads::DownloadStatus::Paused);
        m_rowTasks << running << paused;
    } else {
        const QString folder = m_storage->folderFor(storage::MediaType::Video);
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + u"/kept clip.mp4"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("video");
        file.close();
        m_rowFiles << file.fileName();
        m_rowTasks << m_queue->recordCompleted(u"kept clip.mp4"_s, u"video"_s, file.fileName());
    }
    scanned = pushScreen(downloadsui::Pages::downloadsPage(), {}, u"downloadsPage"_s);
    QVERIFY(scanned);
    auto *state = scanned->findChild<downloadsui::DownloadsPageState *>();
    QVERIFY(state);
    state->setProperty("currentTabIndex", what == "active"_L1 ? 0 : 1);
    // The rows of the tab the window shows (the other tabs' lists lie hidden beside it).
    const auto rowsShown = [&] {
        int shown = 0;
        const QRectF window(0, 0, m_window->width(), m_window->height());
        for (QList<QQuickItem *> items{scanned}; !items.isEmpty();) {
            QQuickItem *item = items.takeFirst();
            items.append(item->childItems());
            shown += item->objectName() == "downloadRow"_L1 && item->width() > 0 && !shownRect(item, window).isEmpty();
        }
        return shown;
    };
    QTRY_COMPARE_WITH_TIMEOUT(rowsShown(), what == "active"_L1 ? 2 : 1, 10000);
    if (what == "active"_L1)
        return;
    const QRectF window(0, 0, m_window->width(), m_window->height());
    QQuickItem *row = findItem(scanned, u"downloadRow"_s, [&window](QQuickItem *item) { return !shownRect(item, window).isEmpty(); });
    QVERIFY(row);
    if (what == "selected"_L1) {
        // Chosen as a long press chooses it: the screen in its selection mode with that row chosen.
        QVERIFY(QMetaObject::invokeMethod(state->selection(), "toggleSelectionMode"));
        QVERIFY(QMetaObject::invokeMethod(state->selection(), "toggleItemSelection", Q_ARG(QString, row->property("key").toString())));
        QTRY_VERIFY_WITH_TIMEOUT((row = findItem(scanned, u"downloadRow"_s, [&window](QQuickItem *item) { return !shownRect(item, window).isEmpty(); }))
                                     && row->property("highlighted").toBool(),
                                 10000);
        return;
    }
    QObject *popup = nullptr;
    if (what == "actions"_L1) {
        // The row's menu button, pressed as a user presses it.
        QQuickItem *actions = findItem(row, u"downloadRowActions"_s);
        QVERIFY(actions);
        QQuickItem *button = nullptr;
        for (QQuickItem *child : actions->childItems())
            if (child->isVisible() && child->width() > 0)
                button = child;
        QVERIFY(button);
        testsupport::click(m_window.get(), button);
        QTRY_VERIFY_WITH_TIMEOUT((popup = popupNamed(scanned, u"downloadActions"_s)), 10000);
    } else if (what == "rename"_L1) {
        QObject *dialog = scanned->findChild<QObject *>(u"renameDialog"_s);
        QVERIFY(dialog);
        QVERIFY(QMetaObject::invokeMethod(dialog, "forPath", Q_ARG(QVariant, row->property("path")), Q_ARG(QVariant, row->property("name"))));
        QTRY_VERIFY_WITH_TIMEOUT((popup = popupNamed(scanned, u"renameDialog"_s)), 10000);
        QQuickItem *field = findItem(popupItemOf(popup), u"renameField"_s);
        QVERIFY(field);
        field->setProperty("text", QString());
    } else {
        QObject *dialog = scanned->findChild<QObject *>(u"deleteDownloadDialog"_s);
        QVERIFY(dialog);
        QVERIFY(QMetaObject::invokeMethod(dialog, "ask", Q_ARG(QVariant, row->property("key")), Q_ARG(QVariant, row->property("name")), Q_ARG(QVariant, true)));
        QTRY_VERIFY_WITH_TIMEOUT((popup = popupNamed(scanned, u"deleteDownloadDialog"_s)), 10000);
    }
    // It has come to rest where it shows.
    QTRY_COMPARE(popup->property("opacity").toDouble(), 1.0);
    scanned = popupItemOf(popup);
    QVERIFY(scanned);
}

// A page playing a short clip, and the sheet its media pill's download opens: the question whether
// to save the video found there, with its file's name.
namespace {
// The platform's authentication as a user who turns its prompt down: the gate stays locked on its
// prompt, the unlock button there to press again.
class RefusedLocalAuth : public platform::LocalAuth {
public:
    QCoro::Task<bool> isSupported() override { co_return true; }
    QCoro::Task<Outcome> authenticate(QString) override { co_return Outcome::Refused; }
};
} // namespace

void ThemedScreensTest::openLockGate(QQuickItem *&scanned)
{
    static RefusedLocalAuth refused;
    static shell::AppLockSetting switchedOn;
    switchedOn.setEnabled(true);
    // The gate takes its authentication and its switch as it is made; the program's own gate keeps its.
    shell::AppLockServices &services = shell::AppLockServices::current();
    const shell::AppLockServices before = std::exchange(services, shell::AppLockServices{&refused, &switchedOn});
    const auto restored = qScopeGuard([&services, before] { services = before; });
    QQmlComponent component(m_engine.get());
    component.setData("import Corvane.Shell\nAppLockGate {}\n", QUrl(u"qrc:/test/LockGate.qml"_s));
    m_lockGate.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties({{u"dark"_s, m_state->theme()->isDark()}})));
    QVERIFY2(m_lockGate, qPrintable(component.errorString()));
    m_lockGate->setParentItem(m_window->contentItem());
    m_lockGate->setSize(m_window->size());
    // Its layer is the content of its pop-up, which lies in the window's overlay (not under the gate).
    const auto layer = [this]() -> QQuickItem * {
        for (QObject *popup : m_lockGate->findChildren<QObject *>())
            if (popup->inherits("QQuickPopup") && popup->property("visible").toBool())
                return popup->property("contentItem").value<QQuickItem *>();
        return nullptr;
    };
    QQuickItem *unlock = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((scanned = layer()) && scanned->objectName() == "lockLayer"_L1
                                 && (unlock = findItem(scanned, u"unlockButton"_s)) && unlock->isVisible() && unlock->isEnabled(),
                             10000);
}

void ThemedScreensTest::openDownloadSheet(QQuickItem *&scanned)
{
    const QString clip = InstalledBrowser::m_root.path() + u"/found.mp4"_s;
    if (!QFile::exists(clip))
        QVERIFY(testsupport::runFfmpeg(InstalledBrowser::m_root.path(),
                                       {u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=10:duration=1"_s, u"-c:v"_s,
                                        u"libx264"_s, u"-preset"_s, u"ultrafast"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-movflags"_s,
                                        u"+faststart"_s, clip}));
    QFile file(clip);
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_server.serve("/found.mp4", ScriptedResponse::ok(file.readAll(), "video/mp4"));
    m_server.serve("/video", ScriptedResponse::ok(html("Video", "<video muted src='/found.mp4'></video>"), "text/html"));
    QQuickItem *page = pushBrowser(url("/video"));
    QVERIFY(page);
    QVERIFY(waitForPage(this->page()->activeTab(), u"Video"_s));
    QTRY_VERIFY_WITH_TIMEOUT(downloads()->pill()->isVisible(), 15000);
    downloads()->onFloatingButtonPressed();
    QTRY_COMPARE_WITH_TIMEOUT(downloads()->sheetStatus(), media::PageDownloadCoordinator::SheetStatus::Ready, 10000);
    QQuickItem *confirm = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((confirm = itemNamed(u"confirmButton"_s)) && confirm->isVisible(), 10000);
    for (scanned = confirm; scanned && !scanned->inherits("QQuickPopupItem");)
        scanned = scanned->parentItem();
    QVERIFY(scanned);
    // It has come to rest where it shows.
    QTRY_COMPARE(scanned->opacity(), 1.0);
    QTRY_COMPARE(scanned->scale(), 1.0);
}

void ThemedScreensTest::openInnerScreen(const QString &screen, QQuickItem *&scanned)
{
    if (screen == "paymentMethods"_L1 || screen == "cardEditor"_L1) {
        // One card saved: the list shows its tile, and a tap on it opens its editor.
        testsupport::awaitTask(m_cards->load());
        if (m_cards->cards().isEmpty())
            QVERIFY(testsupport::awaitTask(m_cards->add({.nickname = u"Travel card"_s, .holderName = u"Sam Doe"_s, .number = u"4111111111111111"_s, .expMonth = u"08"_s, .expYear = u"2031"_s, .billingZip = u"10115"_s}))
                        .ok());
        scanned = pushScreen(QUrl(u"qrc:/Corvane/Accounts/qml/PaymentMethodsPage.qml"_s), {}, u"paymentMethodsPage"_s);
        QVERIFY(scanned);
        QQuickItem *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = findItem(scanned, u"cardRow"_s)) && row->isVisible() && row->width() > 0, 10000);
        if (screen == "cardEditor"_L1) {
            QObject *sheet = scanned->findChild<QObject *>(u"cardEditorSheet"_s);
            QVERIFY(sheet);
            testsupport::click(m_window.get(), row);
            QTRY_VERIFY_WITH_TIMEOUT(sheet->property("opened").toBool(), 10000);
            // The card's own details are filled in.
            QTRY_VERIFY_WITH_TIMEOUT(itemNamed(u"cardNickname"_s) && !itemNamed(u"cardNickname"_s)->property("text").toString().isEmpty(), 10000);
            scanned = popupItemOf(sheet);
        }
    } else if (screen == "installedExtensions"_L1 || screen == "extensionDetails"_L1) {
        // A script of the user's installed: its card on the extensions page, and its details a tap away.
        if (std::ranges::none_of(m_scripts.scripts(), [](const filtering::UserScript &script) { return script.name == "Reading helper"_L1; }))
            QVERIFY(testsupport::awaitTask(m_scripts.installFromText(
                                               u"// ==UserScript==\n// @name Reading helper\n// @description Keeps long articles readable in a calm typeface.\n"
                                               "// @author Sam Doe\n// @version 1.2\n// @match https://example.org/*\n// ==/UserScript==\nvoid 0;\n"_s))
                        .ok());
        QQuickItem *page = pushBrowser(url("/article"));
        QVERIFY(page);
        QVERIFY(waitForPage(this->page()->activeTab(), u"Article"_s));
        auto *chrome = page->property("chromeState").value<chrome::BrowserPageChromeState *>();
        QVERIFY(chrome);
        QVERIFY(QMetaObject::invokeMethod(chrome, "extensionsPageRequested"));
        QObject *popup = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((popup = popupNamed(page, u"extensionsPageHost"_s)), 10000);
        scanned = popupItemOf(popup);
        // The user's own card among the built-in ones, scrolled into view as a user looks for it.
        const auto scriptCard = [&]() -> QQuickItem * {
            QQuickItem *name = findItem(scanned, u"extensionName"_s, [](QQuickItem *item) { return item->property("text").toString() == "Reading helper"_L1; });
            for (QQuickItem *up = name; up; up = up->parentItem())
                if (up->objectName() == "extensionCard"_L1)
                    return up;
            return nullptr;
        };
        QQuickItem *list = findItem(scanned, u"extensionsList"_s);
        QVERIFY(list);
        // (The cards are made again as the list reloads: each step finds the card afresh.)
        const auto intoView = [&] {
            QQuickItem *card = scriptCard();
            if (!card || card->width() <= 0)
                return false;
            const double end = list->property("contentHeight").toDouble() - list->height();
            const double top = card->mapToItem(list, QPointF(0, 0)).y();
            list->setProperty("contentY", std::clamp(list->property("contentY").toDouble() + top - 8, 0.0, std::max(0.0, end)));
            if (!testsupport::waitForFrame(m_window.get()) || !(card = scriptCard()))
                return false;
            const QRectF shown = card->mapRectToItem(list, QRectF(0, 0, card->width(), card->height()));
            return shown.top() >= 0 && shown.bottom() <= list->height();
        };
        QTRY_VERIFY_WITH_TIMEOUT(intoView(), 10000);
        if (screen == "extensionDetails"_L1) {
            testsupport::click(m_window.get(), findItem(scriptCard(), u"extensionName"_s));
            const auto opened = [&] {
                QQuickItem *card = scriptCard();
                QQuickItem *details = card ? findItem(card, u"extensionDetails"_s) : nullptr;
                return details && details->isVisible() && details->height() > 0;
            };
            QTRY_VERIFY_WITH_TIMEOUT(opened(), 10000);
        }
    } else if (screen == "siteDetail"_L1) {
        // A site the user gave a permission to, as its row on the site settings opens it.
        settings::SiteSettingsService::instance().setPermission(u"example.org"_s, settings::SiteCapability::Camera, settings::SitePermissionState::Grant);
        scanned = pushScreen(QUrl(u"qrc:/Corvane/Settings/qml/SiteDetailPage.qml"_s), {{u"host"_s, u"example.org"_s}}, u"siteDetailPage"_s);
    } else if (screen == "bookmarkPicker"_L1) {
        // The links page's "choose bookmarks", as its row asks for it.
        QQuickItem *links = pushScreen(QUrl(u"qrc:/Corvane/Settings/qml/LinksAndUrlsSettingsPage.qml"_s), {}, u"linksAndUrlsPage"_s);
        QVERIFY(links);
        QObject *linksState = nullptr;
        for (QObject *child : links->findChildren<QObject *>())
            if (child->inherits("corvane::settingsui::LinksAndUrlsSettingsPageState"))
                linksState = child;
        QVERIFY(linksState);
        QVERIFY(QMetaObject::invokeMethod(linksState, "chooseBookmarks"));
        QTRY_VERIFY_WITH_TIMEOUT((scanned = itemNamed(u"savedLinksBookmarkPickerPage"_s)) && !navigator()->property("busy").toBool(), 20000);
    } else if (screen == "addEngineSheet"_L1) {
        QQuickItem *search = pushScreen(QUrl(u"qrc:/Corvane/Settings/qml/SearchSettingsPage.qml"_s), {}, u"searchSettingsPage"_s);
        QVERIFY(search);
        QQuickItem *add = findItem(search, u"addEngine"_s);
        QVERIFY(add);
        QObject *sheet = search->findChild<QObject *>(u"addEngineSheet"_s);
        QVERIFY(sheet);
        testsupport::click(m_window.get(), add);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->property("opened").toBool(), 10000);
        scanned = popupItemOf(sheet);
    } else if (screen == "addFilterList"_L1 || screen == "addFilterRule"_L1) {
        // The ad blocker's page as the hub's tile opens it, and its row's dialog.
        QQuickItem *hub = pushScreen(QUrl(u"qrc:/Corvane/Settings/qml/SettingsPage.qml"_s), {}, u"settingsPage"_s);
        QVERIFY(hub);
        QObject *hubState = nullptr;
        for (QObject *child : hub->findChildren<QObject *>())
            if (child->inherits("corvane::settingsui::SettingsPageState"))
                hubState = child;
        QVERIFY(hubState);
        QVERIFY(QMetaObject::invokeMethod(hubState, "openDestination", Q_ARG(QString, u"ad_block"_s)));
        QQuickItem *filters = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((filters = itemNamed(u"adBlockSettingsPage"_s)) && filters->isVisible() && !navigator()->property("busy").toBool(), 20000);
        const bool list = screen == "addFilterList"_L1;
        QObject *dialog = filters->findChild<QObject *>(list ? u"addListDialog"_s : u"addRuleDialog"_s);
        QVERIFY(dialog);
        QQuickItem *row = findItem(filters, list ? u"addListRow"_s : u"addRuleRow"_s);
        QVERIFY(row);
        // The row scrolled into view, as a user reaches it.
        QQuickItem *area = row->parentItem();
        while (area && !area->inherits("QQuickFlickable"))
            area = area->parentItem();
        QVERIFY(area);
        const double end = std::max(0.0, area->property("contentHeight").toDouble() - area->height());
        area->setProperty("contentY", std::clamp(area->property("contentY").toDouble() + row->mapToItem(area, QPointF(0, 0)).y() - area->height() / 2, 0.0, end));
        QVERIFY(testsupport::waitForFrame(m_window.get()));
        testsupport::click(m_window.get(), row);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), 10000);
        scanned = popupItemOf(dialog);
        QVERIFY(scanned);
        // The pointer goes on from where it tapped, over the dialog's title, so the button that came
        // up under it is not left hovered (a modal dialog hears no move outside it).
        QTest::mouseMove(m_window.get(), scanned->mapToScene(QPointF(scanned->width() / 2, 8)).toPoint());
        // The shade a button under it took fades out: the dialog is read once it stays the same.
        const QRect drawn = scanned->mapRectToScene(QRectF(0, 0, scanned->width(), scanned->height())).toAlignedRect();
        QImage last;
        int steady = 0;
        const auto settled = [&] {
            const QImage now = m_window->grabWindow().copy(drawn);
            steady = now == last ? steady + 1 : 0;
            last = now;
            return steady >= 3;
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
    } else if (screen == "themeColorSheet"_L1 || screen == "clearSitesDialog"_L1) {
        // The sheet or dialog a page's control opens: the appearance's colours, the site settings'
        // clear-all (shown while a site has a permission of the user's).
        const bool colours = screen == "themeColorSheet"_L1;
        if (!colours)
            settings::SiteSettingsService::instance().setPermission(u"example.org"_s, settings::SiteCapability::Camera, settings::SitePermissionState::Grant);
        QQuickItem *owner = colours ? pushScreen(QUrl(u"qrc:/Corvane/Settings/qml/AppearancePage.qml"_s), {}, u"appearancePage"_s)
                                    : pushScreen(QUrl(u"qrc:/Corvane/Settings/qml/SiteSettingsPage.qml"_s), {}, u"siteSettingsPage"_s);
        QVERIFY(owner);
        QObject *popup = owner->findChild<QObject *>(colours ? u"themeColorSheet"_s : u"clearAllSitesDialog"_s);
        QVERIFY(popup);
        QQuickItem *control = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((control = itemNamed(colours ? u"openColourSheet"_s : u"clearAllSites"_s)) && control->isVisible() && control->width() > 0, 10000);
        testsupport::click(m_window.get(), control);
        QTRY_VERIFY_WITH_TIMEOUT(popup->property("opened").toBool(), 10000);
        scanned = popupItemOf(popup);
        QVERIFY(scanned);
        // The pointer goes on to the popup's top, off the control that came up under it.
        QTest::mouseMove(m_window.get(), scanned->mapToScene(QPointF(scanned->width() / 2, 8)).toPoint());
    } else if (screen == "savedPasswords"_L1 || screen == "passwordDetail"_L1) {
        // One login saved: its row in the list, and a tap on it shows its details.
        QVERIFY(testsupport::awaitTask(m_logins->saveCredential(u"example.org"_s, u"sam@example.org"_s, u"a secret word"_s, u"https://example.org"_s)).ok());
        scanned = pushScreen(QUrl(u"qrc:/Corvane/Accounts/qml/SavedPasswordsPage.qml"_s), {}, u"savedPasswordsPage"_s);
        QVERIFY(scanned);
        QQuickItem *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = findItem(scanned, u"passwordRow"_s)) && row->isVisible() && row->width() > 0, 10000);
        if (screen == "passwordDetail"_L1) {
            QObject *detail = scanned->findChild<QObject *>(u"passwordDetail"_s);
            QVERIFY(detail);
            testsupport::click(m_window.get(), row);
            QTRY_VERIFY_WITH_TIMEOUT(detail->property("opened").toBool(), 10000);
            scanned = popupItemOf(detail);
        }
    }
}

// The program in the language of the app locale code given, laid out the way that language reads;
// false when it did not switch (the failure is recorded).
bool ThemedScreensTest::chooseLanguage(const QString &locale)
{
    shell::LocaleNotifier *notifier = m_state->localeNotifier();
    notifier->setLocaleCode(locale);
    // (Compared below, to say which of the two did not follow.)
    const bool followed = QTest::qWaitFor([&] { return notifier->code() == locale && notifier->layoutDirection() == directionOf(locale); });
    Q_UNUSED(followed);
    return QTest::qCompare(notifier->code(), locale, "code()", "locale", __FILE__, __LINE__)
           && QTest::qCompare(notifier->layoutDirection(), directionOf(locale), "layoutDirection()", "directionOf(locale)", __FILE__, __LINE__);
}

// The screen a row names, in the language of the app locale code given and read its way; none when
// it did not open (the failure is recorded).
QQuickItem *ThemedScreensTest::openScreenIn(const QString &screen, const QString &locale)
{
    if (!chooseLanguage(locale))
        return nullptr;
    home::HomeBackgroundNotifier *background = nullptr;
    QQuickItem *scanned = nullptr;
    openScreen(screen, QString(), background, scanned);
    return QTest::currentTestFailed() ? nullptr : scanned;
}

// What on the window still changes of itself, for the contrast rows to read a screen that has
// come to rest: a visible picture still being decoded, an animation that ends (not one that loops
// for ever, as a spinner does) still running, or a list still moving. Empty once there is none.
static QString stillMoving(QQuickWindow *window)
{
    for (QObject *object : window->contentItem()->findChildren<QObject *>()) {
        if (object->objectName() == "pageDots"_L1) {
            // The start screen's pager follows the pages' view: between two pages its icons are
            // half of one colour and half of the other, which is no state a screen rests in.
            const double position = object->property("position").toDouble();
            if (static_cast<QQuickItem *>(object)->isVisible() && std::abs(position - std::round(position)) > 0.001)
                return u"the pager is between two pages (%1)"_s.arg(position);
        } else if (object->inherits("QQuickImageBase")) {
            const auto *picture = static_cast<QQuickItem *>(object);
            // Image.Loading
            if (picture->isVisible() && object->property("status").toInt() == 2)
                return u"the picture %1 is still loading"_s.arg(object->property("source").toString());
        } else if (object->inherits("QQuickAbstractAnimation")) {
            if (object->property("running").toBool() && !object->property("paused").toBool()
                && object->property("loops").toInt() == 1)
                return u"an animation of %1 is still running"_s.arg(object->parent() ? QString::fromLatin1(object->parent()->metaObject()->className()) : QString());
        } else if (object->inherits("QQuickFlickable")) {
            if (static_cast<QQuickItem *>(object)->isVisible() && object->property("moving").toBool())
                return u"%1 is still moving"_s.arg(object->objectName());
        } else if (object->inherits("QQuickBehavior")) {
            // A behaviour's animation never says it runs: its property has not yet come to the value
            // it is going to (a size growing over a few frames, as the pager's circles do).
            const auto *owner = qobject_cast<QQuickItem *>(object->parent());
            const QQmlProperty property = object->property("targetProperty").value<QQmlProperty>();
            bool numeric = false;
            const double target = object->property("targetValue").toDouble(&numeric);
            if (owner && owner->isVisible() && object->property("enabled").toBool() && property.isValid() && numeric
                && std::abs(property.read().toDouble() - target) > 0.01)
                return u"%1 of %2 is still on its way"_s.arg(property.name(), owner->objectName());
        }
    }
    return {};
}

void ThemedScreensTest::readContrast()
{
    QFETCH(QString, screen);
    QFETCH(bool, dark);
    QFETCH(bool, hovered);
    QFETCH(bool, highContrast);
    QFETCH(QString, extensionAccent);
    const auto noLinks = qScopeGuard([this, screen] {
        if (screen == "savedLinks"_L1 || screen.startsWith("asked:savedLinks:"_L1))
            m_prefs->setString(downloadsui::LinkStorageService::prefsKey, u"[]"_s);
        if (screen == "downloadQuestion"_L1 && page() && page()->media())
            downloads()->closeSheet();
        for (const QString &id : std::exchange(m_rowTasks, {}))
            m_queue->removeTask(id);
        for (const QString &file : std::exchange(m_rowFiles, {}))
            QFile::remove(file);
    });
    // A row in the theme's own accent and in English reads long lists whole (below).
    const bool plainRow = extensionAccent.isEmpty() || extensionAccent.startsWith("picture "_L1);
    // "picture <colour>": the user's background is a photo of that colour (the column's one other use).
    QString picture;
    if (extensionAccent.startsWith("picture "_L1))
        picture = std::exchange(extensionAccent, QString()).mid(8);
    // "locale <code>": the screen in that language (the clean-up goes back to English).
    if (extensionAccent.startsWith("locale "_L1)) {
        const QString code = std::exchange(extensionAccent, QString()).mid(7);
        QVERIFY(chooseLanguage(code));
    }
    // "user <colour>": the accent the user chose in the appearance settings.
    if (extensionAccent.startsWith("user "_L1))
        uikit::ThemeColorService::instance().selectCustom(QColor(std::exchange(extensionAccent, QString()).mid(5)));
    const auto chosenAccent = qScopeGuard([] { uikit::ThemeColorService::instance().selectById(u"ocean"_s); });
    if (!extensionAccent.isEmpty())
        uikit::ThemeColorService::instance().setExtensionOverride(QColor(extensionAccent).rgba(), std::nullopt);
    const auto ownAccent = qScopeGuard([] { uikit::ThemeColorService::instance().setExtensionOverride(std::nullopt, std::nullopt); });
    uikit::AccessibilityService::instance().setHighContrast(highContrast);
    const auto ordinary = qScopeGuard([] { uikit::AccessibilityService::instance().setHighContrast(false); });
    m_state->theme()->setThemeMode(dark ? uikit::ThemeMode::Dark : uikit::ThemeMode::Light);
    QCOMPARE(m_state->theme()->isDark(), dark);
    QQuickItem *scanned = nullptr;
    // The user's picture, when the row gives one, goes with the row.
    home::HomeBackgroundNotifier *background = nullptr;
    const auto plain = qScopeGuard([&background, &picture] {
        if (background && !picture.isEmpty())
            background->resetToDefault();
    });
    // The start screen with sites the user visits often: their chips show under the shortcuts.
    if ((screen == "start"_L1 || screen == "startAfterHome"_L1) && m_library->historyList().isEmpty()) {
        m_library->recordVisit(u"http://127.0.0.1:9/often"_s, u"Often"_s, false);
        m_library->recordVisit(u"http://localhost:9/daily"_s, u"Daily"_s, false);
    }
    // The library's side panel shows in a window as wide as its split layout needs, and the window
    // is as it was again after the row.
    const QSize before = m_window->size();
    const auto sized = qScopeGuard([this, before] {
        if (m_window->size() == before)
            return;
        m_window->resize(before);
        m_root->setSize(before);
        QTRY_COMPARE(m_window->size(), before);
    });
    if (screen == "audioLibraryPlaying"_L1) {
        const QSize wide(1280, 760);
        m_window->resize(wide);
        m_root->setSize(wide);
        QTRY_COMPARE(m_window->size(), wide);
    }
    openScreen(screen, picture, background, scanned);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(scanned);
    if (screen == "start"_L1 || screen == "startAfterHome"_L1)
        QTRY_VERIFY(findItem(scanned, u"mostVisitedChip"_s));
    if (screen == "extensionLibrary"_L1) {
        // The library has faded in over the start screen.
        const auto shownWhole = [](QQuickItem *page) {
            double opacity = 1;
            for (QQuickItem *up = page; up; up = up->parentItem())
                opacity *= up->opacity();
            return opacity > 0.99;
        };
        QTRY_VERIFY_WITH_TIMEOUT((scanned = itemNamed(u"extensionLibraryPage"_s)) && shownWhole(scanned), 10000);
    }
    // The pointer is where the row asks, over what has settled: a sheet that slid in under the resting
    // pointer may have left a row hovered on the way.
    if (hovered) {
        QQuickItem *row = itemNamed(screen == "faqChat"_L1 ? u"chatTab"_s : u"siteInfoCookies"_s);
        QVERIFY(row);
        QTest::mouseMove(m_window.get(), row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
        QTRY_VERIFY(row->property("hovered").toBool());
        // The hover's shade fades in: the row is measured once its ground has stopped changing.
        testsupport::SteadyPixel settled(m_window.get(), row->mapToScene(QPointF(row->width() - 6, 4)).toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
    } else {
        restPointer();
        // A long page reaches the corner: the pointer then rests on its hint text, off every control.
        if (QQuickItem *hint = itemNamed(u"shortcutsHint"_s); hint && screen == "shortcuts"_L1)
            QTest::mouseMove(m_window.get(), hint->mapToScene(QPointF(hint->width() / 2, hint->height() / 2)).toPoint());
        // No tool tip of a control the pointer passed stays over what is measured.
        const auto tipShown = [&] {
            for (QObject *tip : m_window->findChildren<QObject *>())
                if (tip->inherits("QQuickToolTip") && tip->property("visible").toBool())
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!tipShown(), 10000);
    }
    // What the window has drawn once everything has settled: no picture still loading, no
    // animation still on its way (a list gliding to its line, a fade), no list still moving.
    QString moving;
    QTRY_VERIFY2_WITH_TIMEOUT((moving = stillMoving(m_window.get())).isEmpty(), qPrintable(moving), 20000);
    const QImage shot = m_window->grabWindow();
    // The screen follows the theme: what it shows most is dark in the dark one, light in the light one.
    const QRectF window(QPointF(0, 0), QSizeF(shot.size()) / shot.devicePixelRatio());
    const QRgb ground = mostCommonColour(shot, shownRect(scanned, window).toAlignedRect() & shot.rect());
    const auto keepShot = [&] {
        if (qEnvironmentVariableIsSet("CORVANE_SHOT_DIR"))
            shot.save(qEnvironmentVariable("CORVANE_SHOT_DIR") + u'/' + QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(u"[^A-Za-z0-9]+"_s), u"-"_s) + u".png"_s);
    };
    // CORVANE_SHOT_ALL keeps the shot of every row, to look at them as a user would.
    if (qEnvironmentVariableIsSet("CORVANE_SHOT_ALL"))
        keepShot();
    // (Over a user's picture, the ground is the picture; the find bar is dark in both themes.)
    // (The video viewer and its subtitle style sheet are dark in both, as video is watched; the
    // download's bar is its own fill.)
    if (picture.isEmpty() && (screen != "find"_L1 || dark) && screen != "videoViewer"_L1 && screen != "subtitleStyle"_L1 && screen != "downloadToast"_L1 && (dark ? luminance(ground) >= 0.1 : luminance(ground) <= 0.5)) {
        keepShot();
        QFAIL(qPrintable(u"the screen's ground %1 is not of the theme"_s.arg(QColor(ground).name())));
    }
    const QList<Measured> texts = measureTexts(scanned, shot);
    QVERIFY(!texts.isEmpty());
    // The screen's main button is read with the rest.
    if (const QString button = mainButtons().value(screen); !button.isEmpty()) {
        QQuickItem *main = findItem(scanned, button);
        QVERIFY2(main && main->isVisible(), qPrintable(button));
        QVERIFY2(!measureTexts(main, shot).isEmpty(), qPrintable(button + u"'s label is not read"_s));
    }
    QStringList weak;
    const auto measure = [&weak](const QList<Measured> &measured) {
        for (const Measured &m : measured)
            if (m.ratio < (m.icon ? 3.0 : 4.5))
                weak << u"\"%1\" %2 (%3 on %4)"_s.arg(m.text).arg(m.ratio, 0, 'f', 2).arg(QColor(m.text_).name(), QColor(m.background).name());
    };
    measure(texts);
    if (!weak.isEmpty())
        keepShot();
    // What lies below the fold is read as the user scrolls to it: each of the screen's scrolled
    // areas is moved to its end, a view less a text's height at a time, and what shows at each step is
    // measured. A text the area's edge cuts is read at the step that shows it whole (a glyph cut
    // mid-line may leave only its ground in view); a tall one once it shows a line or two.
    QList<QQuickItem *> queue{scanned};
    QList<QQuickItem *> scrolled;
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        queue.append(item->childItems());
        if (item->inherits("QQuickFlickable") && item->isVisible() && item->property("interactive").toBool()
            && item->property("contentHeight").toDouble() > item->height() + 1 && !shownRect(item, window).isEmpty())
            scrolled << item;
    }
    for (QQuickItem *area : std::as_const(scrolled)) {
        const double origin = area->property("originY").toDouble();
        const double start = area->property("contentY").toDouble();
        const auto back = qScopeGuard([area, start] { area->setProperty("contentY", start); });
        // Each step keeps the tallest text's worth of the last in view, so every text shows
        // whole (or enoughShown of it) at one step at least; and a view's worth less that is
        // new, so no more shots are taken than that needs.
        double overlap = 0;
        for (QList<QQuickItem *> texts{area}; !texts.isEmpty();) {
            QQuickItem *item = texts.takeFirst();
            texts.append(item->childItems());
            if (isTextItem(item) && item->isVisible())
                overlap = std::max(overlap, std::min(item->height(), enoughShown) + 1);
        }
        const double step = std::max(area->height() - overlap, area->height() / 2);
        // A list or grid repeats its delegate over rows the accent and the language do not
        // change: it is read whole in the theme's own accent and in English, and its first twelve
        // views elsewhere (the customise sheet's hundreds of pictures take seconds a row); a page
        // is read whole.
        const int views = area->inherits("QQuickItemView") && !plainRow ? 12 : 1000;
        int shown = 0;
        for (double y = start + step; shown < views; y += step, ++shown) {
            const double end = origin + area->property("contentHeight").toDouble() - area->height();
            if (start >= end)
                break;
            area->setProperty("contentY", std::min(y, end));
            const QImage below = m_window->grabWindow();
            const qsizetype before = weak.size();
            // What lies outside the area stands as the first shot measured it.
            measure(measureTexts(area, below, true));
            if (weak.size() > before && qEnvironmentVariableIsSet("CORVANE_SHOT_DIR"))
                below.save(qEnvironmentVariable("CORVANE_SHOT_DIR") + u'/' + QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(u"[^A-Za-z0-9]+"_s), u"-"_s) + u"-below.png"_s);
            if (y >= end)
                break;
        }
    }
    weak.removeDuplicates();
    QVERIFY2(weak.isEmpty(), qPrintable(weak.join(u", "_s)));
}

void ThemedScreensTest::directionIconsFollowTheLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("rightToLeft");
    QTest::addRow("English") << u"en"_s << false;
    QTest::addRow("German") << u"de"_s << false;
    QTest::addRow("Arabic") << u"ar"_s << true;
    QTest::addRow("Hebrew") << u"he"_s << true;
}

// The browser's back and forward buttons in the program's window: right to left, back sits on the
// leading (right) side and points right, forward points left; left to right, the other way round.
void ThemedScreensTest::directionIconsFollowTheLanguage()
{
    QFETCH(QString, locale);
    QFETCH(bool, rightToLeft);
    QVERIFY(chooseLanguage(locale));
    QQuickItem *page = pushBrowser(url("/article"));
    QVERIFY(page);
    QVERIFY(waitForPage(this->page()->activeTab(), u"Article"_s));
    QQuickItem *back = itemNamed(u"toolbarBack"_s);
    QQuickItem *forward = itemNamed(u"toolbarForward"_s);
    QVERIFY(back && forward);
    QTRY_VERIFY(back->isVisible() && forward->isVisible());
    const double backX = back->mapToScene(QPointF(back->width() / 2, 0)).x();
    const double forwardX = forward->mapToScene(QPointF(forward->width() / 2, 0)).x();
    QCOMPARE(backX > forwardX, rightToLeft);
    restPointer();
    const QImage shot = m_window->grabWindow();
    auto *backIcon = back->property("contentItem").value<QQuickItem *>();
    auto *forwardIcon = forward->property("contentItem").value<QQuickItem *>();
    QVERIFY(backIcon && forwardIcon);
    const Pointing backPoints = arrowPointing(shot, shotRect(backIcon, shot));
    const Pointing forwardPoints = arrowPointing(shot, shotRect(forwardIcon, shot));
    QCOMPARE(backPoints, rightToLeft ? Pointing::Right : Pointing::Left);
    QCOMPARE(forwardPoints, rightToLeft ? Pointing::Left : Pointing::Right);
}

void ThemedScreensTest::settingsSearchIconLeadsItsPlaceholder_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("rightToLeft");
    for (const LocaleRow &row : localeRows())
        QTest::addRow("settings hub, %s", row.name) << u"hub"_s << u"settingsSearchField"_s << row.code << row.rightToLeft;
    QTest::addRow("settings hub, Persian") << u"hub"_s << u"settingsSearchField"_s << u"fa"_s << true;
    // The other fields with a leading icon, on the screens they lie on.
    for (const auto &[screen, field] : {std::pair{"siteSettingsPage", "siteSearch"}, std::pair{"faq", "faqSearch"},
                                        std::pair{"tabs", "tabsSearchField"}})
        for (const LocaleRow &row : localeRows())
            QTest::addRow("%s, %s", screen, row.name) << QString::fromLatin1(screen) << QString::fromLatin1(field) << row.code << row.rightToLeft;
}

// A field with a leading icon (the settings hub's search and the others): the magnifier sits at
// the start of the reading direction and the placeholder's words begin after it, never under it.
void ThemedScreensTest::settingsSearchIconLeadsItsPlaceholder()
{
    QFETCH(QString, screen);
    QFETCH(QString, fieldName);
    QFETCH(QString, locale);
    QFETCH(bool, rightToLeft);
    QVERIFY(chooseLanguage(locale));
    home::HomeBackgroundNotifier *background = nullptr;
    QQuickItem *shownScreen = nullptr;
    if (screen == "hub"_L1)
        shownScreen = pushScreen(QUrl(u"qrc:/Corvane/Settings/qml/SettingsPage.qml"_s), {}, u"settingsPage"_s);
    else
        openScreen(screen, QString(), background, shownScreen);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(shownScreen);
    QQuickItem *field = itemNamed(fieldName);
    QVERIFY(field);
    const QString placeholder = field->property("placeholderText").toString();
    QVERIFY(!placeholder.isEmpty());
    QQuickItem *icon = nullptr;
    QQuickItem *shown = nullptr;
    for (QQuickItem *child : field->childItems()) {
        const QString text = child->property("text").toString();
        if (text == placeholder)
            shown = child;
        else if (child->inherits("QQuickText") && !text.isEmpty() && text.at(0).category() == QChar::Other_PrivateUse)
            icon = child;
    }
    QVERIFY(icon && shown);
    QTRY_VERIFY(shown->isVisible() && shown->property("contentWidth").toDouble() > 0);
    const QRectF iconRect = icon->mapRectToScene(QRectF(0, 0, icon->width(), icon->height()));
    const QRectF wordsRect = shown->mapRectToScene(paintedLine(shown));
    QVERIFY2(!wordsRect.intersects(iconRect), qPrintable(u"words %1..%2, icon %3..%4"_s.arg(wordsRect.left()).arg(wordsRect.right()).arg(iconRect.left()).arg(iconRect.right())));
    // The icon leads: right of the words right to left, left of them left to right.
    QCOMPARE(iconRect.center().x() > wordsRect.center().x(), rightToLeft);
}

void ThemedScreensTest::screenBackArrowsFollowTheLanguage_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("rightToLeft");
    for (const auto &[screen, name] : {std::pair{"downloads", "downloads"}, std::pair{"shortcuts", "keyboard shortcuts"}, std::pair{"gallery", "gallery"}})
        for (const LocaleRow &row : localeRows())
            QTest::addRow("%s, %s", name, row.name) << QString::fromLatin1(screen) << row.code << row.rightToLeft;
}

// A screen's back arrow leads its bar and points back along the reading direction.
void ThemedScreensTest::screenBackArrowsFollowTheLanguage()
{
    QFETCH(QString, screen);
    QFETCH(QString, locale);
    QFETCH(bool, rightToLeft);
    QVERIFY(chooseLanguage(locale));
    struct Screen {
        QUrl view;
        QString page, back, title;
    };
    const QHash<QString, Screen> screens{
        {u"downloads"_s, {downloadsui::Pages::downloadsPage(), u"downloadsPage"_s, u"downloadsBack"_s, u"downloadsTitle"_s}},
        {u"shortcuts"_s, {desktop::keyboardShortcutsPageView(), u"keyboardShortcutsPage"_s, u"shortcutsBack"_s, u"pageTitle"_s}},
        {u"gallery"_s, {QUrl(u"qrc:/Corvane/Storage/qml/GalleryPage.qml"_s), u"galleryPage"_s, u"galleryBack"_s, u"galleryTitle"_s}},
    };
    const Screen shown = screens.value(screen);
    QVERIFY(pushScreen(shown.view, {}, shown.page));
    QQuickItem *back = itemNamed(shown.back);
    QQuickItem *title = itemNamed(shown.title);
    QVERIFY(back && title);
    QCOMPARE(back->mapToScene(QPointF(back->width() / 2, 0)).x() > title->mapToScene(QPointF(title->width() / 2, 0)).x(), rightToLeft);
    restPointer();
    const QImage shot = m_window->grabWindow();
    auto *icon = back->property("contentItem").value<QQuickItem *>();
    QVERIFY(icon);
    QCOMPARE(arrowPointing(shot, shotRect(icon, shot)), rightToLeft ? Pointing::Right : Pointing::Left);
}

void ThemedScreensTest::edgeSwipeArrowPointsItsStep_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("fromLeft");
    QTest::addColumn<int>("pointing");
    // Back points the way the text comes from, forward the way it goes.
    for (const LocaleRow &row : localeRows()) {
        QTest::addRow("back, %s", row.name) << row.code << true << int(row.rightToLeft ? Pointing::Right : Pointing::Left);
        QTest::addRow("forward, %s", row.name) << row.code << false << int(row.rightToLeft ? Pointing::Left : Pointing::Right);
    }
}

// The arrow a swipe from a web page's edge shows: back from the leading edge, forward from the other,
// each pointing as the browser's own back and forward buttons do in that language.
void ThemedScreensTest::edgeSwipeArrowPointsItsStep()
{
    QFETCH(QString, locale);
    QFETCH(bool, fromLeft);
    QFETCH(int, pointing);
    QVERIFY(chooseLanguage(locale));
    QQuickItem *page = pushBrowser(url("/article"));
    QVERIFY(page);
    QVERIFY(waitForPage(this->page()->activeTab(), u"Article"_s));
    browser::PageTools *tools = this->page()->pageTools();
    const double width = 800;
    const double startX = fromLeft ? 4 : width - 4;
    tools->onWebAreaPointerDown(QPointF(startX, 300), width);
    tools->onWebAreaPointerMove(QPointF(fromLeft ? startX + 60 : startX - 60, 300));
    const auto release = qScopeGuard([tools] { tools->onWebAreaPointerCancel(); });
    QQuickItem *indicator = itemNamed(u"edgeSwipeIndicator"_s);
    QQuickItem *arrow = itemNamed(u"edgeSwipeArrow"_s);
    QVERIFY(indicator && arrow);
    QTRY_COMPARE(indicator->opacity(), 1.0);
    restPointer();
    const QImage shot = m_window->grabWindow();
    QCOMPARE(int(arrowPointing(shot, shotRect(arrow, shot))), pointing);
}

void ThemedScreensTest::splitPanesMirrorRightToLeft_data()
{
    QTest::addColumn<bool>("leadingPane");
    QTest::addColumn<bool>("fromRightEdge");
    QTest::addColumn<QString>("after"); // the swiped tab's page once the swipe is over
    QTest::addColumn<bool>("switchMidway");
    QTest::addRow("leading pane, its outer edge: back") << true << true << u"Article"_s << false;
    QTest::addRow("leading pane, its inner edge: forward") << true << false << u"Third"_s << false;
    QTest::addRow("trailing pane, its inner edge: back") << false << true << u"Article"_s << false;
    QTest::addRow("trailing pane, its outer edge: forward") << false << false << u"Third"_s << false;
    QTest::addRow("language switched mid-swipe: no step") << true << true << u"Second"_s << true;
}

// In Arabic the split view is mirrored: the leading pane (the partner put first) lies on the right,
// and in each pane a swipe from its right edge, the leading one, goes back and one from its left edge
// forward, with the mouse as a user swipes. A language switched mid-swipe ends the swipe.
void ThemedScreensTest::splitPanesMirrorRightToLeft()
{
    QFETCH(bool, leadingPane);
    QFETCH(bool, fromRightEdge);
    QFETCH(QString, after);
    QFETCH(bool, switchMidway);
    shell::LocaleNotifier *notifier = m_state->localeNotifier();
    notifier->setLocaleCode(u"ar"_s);
    QTRY_COMPARE(notifier->layoutDirection(), Qt::RightToLeft);
    QVERIFY(pushBrowser(url("/article")));
    // Two tabs, each on its second page of three, the first put beside the second on the leading side.
    QList<browser::BrowserTab *> tabs{page()->activeTab()};
    tabs.append(page()->pageTabs()->addNewTab(url("/article")));
    for (browser::BrowserTab *tab : tabs) {
        page()->pageTabs()->switchTab(page()->tabs()->indexOf(tab));
        QVERIFY(waitForPage(tab, u"Article"_s));
        page()->navigation()->navigateCurrentTab(url("/second"));
        QVERIFY(waitForPage(tab, u"Second"_s));
        page()->navigation()->navigateCurrentTab(url("/third"));
        QVERIFY(waitForPage(tab, u"Third"_s));
        viewOf(tab)->goBack();
        QVERIFY(waitForPage(tab, u"Second"_s));
    }
    page()->pageTabs()->openSplitView(0, true);
    QQuickItem *partner = nullptr;
    QTRY_VERIFY((partner = itemNamed(u"splitPartnerPane"_s)));
    QQuickItem *active = itemNamed(u"tabPane"_s);
    QVERIFY(active);
    const auto sceneRect = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    QTRY_VERIFY2(sceneRect(partner).left() > sceneRect(active).right(),
                 qPrintable(u"leading pane at %1, trailing at %2"_s.arg(sceneRect(partner).left()).arg(sceneRect(active).left())));
    QQuickItem *pane = leadingPane ? partner : active;
    browser::BrowserTab *swiped = leadingPane ? tabs.at(0) : tabs.at(1);
    browser::BrowserTab *other = leadingPane ? tabs.at(1) : tabs.at(0);
    const QRectF area = sceneRect(pane);
    QVERIFY(area.width() > 200);
    const QPoint start(qRound(fromRightEdge ? area.right() - 10 : area.left() + 10), qRound(area.center().y()));
    const QPoint end = start + QPoint(fromRightEdge ? -100 : 100, 0);
    QQuickItem *indicator = itemNamed(u"edgeSwipeIndicator"_s);
    QVERIFY(indicator);
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, start);
    bool down = true;
    const auto release = qScopeGuard([&] {
        if (down)
            QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, end, 10);
    });
    const int steps = 10;
    for (int step = 1; step <= steps; ++step) {
        QTest::mouseMove(m_window.get(), start + (end - start) * step / steps, 10);
        if (switchMidway && step == 5) {
            QTRY_VERIFY(indicator->property("progress").toDouble() > 0);
            notifier->setLocaleCode(u"en"_s);
            QTRY_COMPARE(notifier->layoutDirection(), Qt::LeftToRight);
        }
    }
    if (switchMidway) {
        QTRY_COMPARE(indicator->property("progress").toDouble(), 0.0);
    } else {
        // The indicator comes in at the pane's edge the swipe began at, the arrow of its step.
        QTRY_COMPARE(indicator->property("progress").toDouble(), 1.0);
        const QRectF shown = sceneRect(indicator);
        QVERIFY2(fromRightEdge ? qAbs(area.right() - shown.right() - 26) < 4 : qAbs(shown.left() - (area.left() + 26)) < 4,
                 qPrintable(u"indicator at %1..%2, pane %3..%4"_s.arg(shown.left()).arg(shown.right()).arg(area.left()).arg(area.right())));
        QCOMPARE(indicator->property("fromLeading").toBool(), fromRightEdge);
    }
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, end, 10);
    down = false;
    QCOMPARE(page()->activeTab(), swiped);
    QVERIFY(waitForPage(swiped, after));
    QCOMPARE(viewOf(other)->title(), u"Second"_s);
    QCOMPARE(indicator->property("progress").toDouble(), 0.0);
}

// High contrast switched on the appearance page while the settings hub lies under it: back on the
// hub, its tiles' subtitles and chevrons are drawn as on a hub opened in high contrast.
void ThemedScreensTest::openHubFollowsHighContrast_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void ThemedScreensTest::openHubFollowsHighContrast()
{
    QFETCH(bool, dark);
    uikit::AccessibilityService::instance().setHighContrast(false);
    const auto ordinary = qScopeGuard([] { uikit::AccessibilityService::instance().setHighContrast(false); });
    m_state->theme()->setThemeMode(dark ? uikit::ThemeMode::Dark : uikit::ThemeMode::Light);
    const QUrl hubView(u"qrc:/Corvane/Settings/qml/SettingsPage.qml"_s);
    // The drawn colour and contrast of the first tile subtitle, the first chevron (both quiet
    // colours of the settings look) and the back arrow (the accent made readable on the page by
    // the theme's colour function), in that order.
    const auto quietTexts = [this](QQuickItem *hub) {
        restPointer();
        const QImage shot = m_window->grabWindow();
        QList<Measured> found;
        for (const char *wanted : {" in tileSubtitle", "icon U+e5cc in ", "icon U+e5c4 in "})
            for (const Measured &m : measureTexts(hub, shot))
                if (m.text.contains(QLatin1StringView(wanted))) {
                    found << m;
                    break;
                }
        return found;
    };
    QQuickItem *hub = pushScreen(hubView, {}, u"settingsPage"_s);
    QVERIFY(hub);
    QList<Measured> before;
    QTRY_COMPARE((before = quietTexts(hub)).size(), 3);

    // Through the appearance page's own switch, the hub staying open below it.
    QQuickItem *appearance = pushScreen(QUrl(u"qrc:/Corvane/Settings/qml/AppearancePage.qml"_s), {}, u"appearancePage"_s);
    QVERIFY(appearance);
    QQuickItem *card = appearance->findChild<QQuickItem *>(u"highContrastCard"_s);
    QVERIFY(card);
    QVERIFY(QMetaObject::invokeMethod(card, "toggled", Q_ARG(bool, true)));
    QVERIFY(uikit::AccessibilityService::instance().highContrast());
    platform::AppNavigator::instance().pop();
    QTRY_VERIFY(!navigator()->property("busy").toBool() && itemNamed(u"appearancePage"_s) == nullptr);
    QCOMPARE(itemNamed(u"settingsPage"_s), hub);
    QList<Measured> open;
    QTRY_COMPARE((open = quietTexts(hub)).size(), 3);

    // A hub opened afresh in high contrast, to compare with.
    platform::AppNavigator::instance().popToRoot();
    QTRY_VERIFY(!navigator()->property("busy").toBool() && itemNamed(u"settingsPage"_s) == nullptr);
    QQuickItem *fresh = pushScreen(hubView, {}, u"settingsPage"_s);
    QVERIFY(fresh);
    QList<Measured> reopened;
    QTRY_COMPARE((reopened = quietTexts(fresh)).size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString what = i == 0 ? u"subtitle \"%1\""_s.arg(open[i].text) : i == 1 ? u"chevron"_s
                                                                                      : u"back arrow"_s;
        QVERIFY2(open[i].text_ != before[i].text_, qPrintable(what + u" kept "_s + QColor(before[i].text_).name()));
        QVERIFY2(open[i].text_ == reopened[i].text_ && qFuzzyCompare(open[i].ratio, reopened[i].ratio),
                 qPrintable(u"%1: %2 at %3:1 on the open hub, %4 at %5:1 on a hub opened in high contrast"_s.arg(what)
                                .arg(QColor(open[i].text_).name())
                                .arg(open[i].ratio, 0, 'f', 2)
                                .arg(QColor(reopened[i].text_).name())
                                .arg(reopened[i].ratio, 0, 'f', 2)));
    }
}

void ThemedScreensTest::openScreensFollowALanguageChange_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("title");
    QTest::addRow("downloads") << u"downloads"_s << u"downloadsTitle"_s;
    QTest::addRow("notifications") << u"notifications"_s << u"notificationsTitle"_s;
}

// A screen open while the language changes speaks the new one: its title, English at first, is
// Arabic once Arabic is chosen.
void ThemedScreensTest::openScreensFollowALanguageChange()
{
    QFETCH(QString, screen);
    QFETCH(QString, title);
    const bool downloads = screen == "downloads"_L1;
    QVERIFY(pushScreen(downloads ? downloadsui::Pages::downloadsPage() : desktop::notificationsScreenView(), {},
                       downloads ? u"downloadsPage"_s : u"notificationsScreen"_s));
    const auto script = [&] {
        QQuickItem *label = itemNamed(title);
        const QString text = label ? label->property("text").toString() : QString();
        return text.isEmpty() ? QChar::Script_Unknown : text.at(0).script();
    };
    QCOMPARE(script(), QChar::Script_Latin);
    m_state->localeNotifier()->setLocaleCode(u"ar"_s);
    QTRY_COMPARE(script(), QChar::Script_Arabic);
}

void ThemedScreensTest::screensShowNoEnglish_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("locale");
    for (const char *locale : {"de", "ar"})
        for (const QString &screen : everyScreen() + browserSheets() + subPages() + innerScreens())
            // (The video viewer shows a picture, its times and the speed, no words.)
            if (screen != "videoViewer"_L1)
                QTest::addRow("%s, %s", qPrintable(screen), locale) << screen << QString::fromLatin1(locale);
    for (const char *locale : {"de", "ar"})
        QTest::addRow("account, %s", locale) << u"account"_s << QString::fromLatin1(locale);
}

// A screen in German or Arabic shows no text of the catalogs' English that the language says
// otherwise: each text it draws is the language's own.
void ThemedScreensTest::screensShowNoEnglish()
{
    QFETCH(QString, screen);
    QFETCH(QString, locale);
    static QHash<QString, CatalogTexts> catalogs;
    if (!catalogs.contains(locale))
        catalogs.insert(locale, catalogTexts(locale));
    const CatalogTexts &texts = catalogs[locale];
    QVERIFY(texts.english.size() > 1000);
    QQuickItem *scanned = openScreenIn(screen, locale);
    QVERIFY(scanned);
    restPointer();
    QStringList english;
    int read = 0;
    QList<QQuickItem *> queue{scanned};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        queue.append(item->childItems());
        if (!isTextItem(item) || !item->isVisible())
            continue;
        for (const char *property : {"text", "placeholderText"}) {
            const QString shown = item->property(property).toString().trimmed();
            read += texts.own.contains(shown);
            if (shown.size() > 2 && texts.english.contains(shown) && !texts.own.contains(shown))
                english << u"\"%1\" in %2"_s.arg(shown, nameOf(item));
        }
    }
    english.removeDuplicates();
    // The screen was read: some of its texts are the language's own.
    QVERIFY(read > 0);
    QVERIFY2(english.isEmpty(), qPrintable(english.join(u", "_s)));
}

void ThemedScreensTest::directionIconsTurnRoundRightToLeft_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("locale");
    QStringList screens{u"faq"_s, u"shortcuts"_s, u"notifications"_s, u"downloads"_s, u"chrome"_s, u"tabs"_s,
                        u"error"_s, u"menu"_s, u"appmenu"_s, u"siteinfo"_s, u"start"_s, u"home"_s, u"moreSheet"_s,
                        u"historySheet"_s, u"bookmarksSheet"_s, u"gallery"_s, u"audioLibrary"_s, u"audioPlayer"_s,
                        u"quickDownload"_s, u"extensions"_s, u"appearance"_s, u"storageManager"_s,
                        u"safetyCenter"_s, u"lockedFolder"_s, u"find"_s, u"customise"_s, u"settingsHub"_s,
                        u"videoViewer"_s, u"downloadToast"_s};
    screens << settingsPages() << browserSheets();
    for (const QString &screen : std::as_const(screens))
        QTest::addRow("%s, Arabic", qPrintable(screen)) << screen << u"ar"_s;
    for (const QString &screen : mirroredInnerPages())
        if (!subPageDrawsNoIcons(screen))
            QTest::addRow("%s, Arabic", qPrintable(screen)) << screen << u"ar"_s;
    for (const char *screen : {"menu", "audioPlayer", "start", "linksAndUrlsPage"})
        QTest::addRow("%s, English", screen) << QString::fromLatin1(screen) << u"en"_s;
}

// The screens of that list that draw no glyph of the icon fonts.
static bool drawsNoIcons(const QString &screen)
{
    return screen == "error"_L1 || screen == "appmenu"_L1 || screen == "lockedFolder"_L1 || screen == "splitChooser"_L1
           || screen == "downloadToast"_L1;
}

// Right to left, every icon with a direction along the text is drawn turned round (the arrows and
// chevrons, undo and redo, the ways out and in, "open in new", the lists and the queue, the
// suggestion's arrow), and no other icon is; left to right, none is.
void ThemedScreensTest::directionIconsTurnRoundRightToLeft()
{
    QFETCH(QString, screen);
    QFETCH(QString, locale);
    // The icon font's glyphs that have a direction, by code point and name.
    static const QHash<char16_t, const char *> directed{
        {0xe5c4, "arrow_back"}, {0xe5c8, "arrow_forward"}, {0xe5cb, "chevron_left"}, {0xe5cc, "chevron_right"}, {0xe408, "navigate_before"}, {0xe409, "navigate_next"}, {0xe314, "keyboard_arrow_left"}, {0xe315, "keyboard_arrow_right"}, {0xe5e0, "arrow_back_ios"}, {0xe5e1, "arrow_forward_ios"}, {0xe2ea, "arrow_back_ios_new"}, {0xe166, "undo"}, {0xe15a, "redo"}, {0xe9ba, "logout"}, {0xea77, "login"}, {0xe879, "exit_to_app"}, {0xe89e, "open_in_new"}, {0xe895, "launch"}, {0xe03d, "queue_music"}, {0xe03b, "playlist_add"}, {0xe05f, "playlist_play"}, {0xe0ee, "list_alt"}, {0xf1e2, "north_west"}, {0xe5de, "arrow_left"}, {0xe5df, "arrow_right"}, {0xe941, "arrow_right_alt"}, {0xeaa7, "arrow_circle_left"}, {0xeaaa, "arrow_circle_right"}, {0xeac3, "keyboard_double_arrow_left"}, {0xeac9, "keyboard_double_arrow_right"}, {0xea50, "double_arrow"}, {0xe5dc, "first_page"}, {0xe5dd, "last_page"}, {0xe31c, "keyboard_tab"}, {0xe317, "keyboard_backspace"}, {0xe31b, "keyboard_return"}, {0xe5d9, "subdirectory_arrow_left"}, {0xe5da, "subdirectory_arrow_right"}, {0xe8e4, "trending_flat"}, {0xe0b2, "call_made"}, {0xe0b5, "call_received"}, {0xef6d, "read_more"}, {0xe25b, "wrap_text"}, {0xe163, "send"}, {0xe154, "forward"}, {0xf187, "forward_to_inbox"}, {0xe15e, "reply"}, {0xe15f, "reply_all"}, {0xeb80, "playlist_remove"}, {0xe065, "playlist_add_check"}, {0xe03c, "queue"}, {0xe241, "format_list_bulleted"}, {0xe896, "list"}};
    const bool rightToLeft = directionOf(locale) == Qt::RightToLeft;
    QQuickItem *scanned = openScreenIn(screen, locale);
    QVERIFY(scanned);
    restPointer();
    const QImage shot = m_window->grabWindow();
    const QRectF window(QPointF(0, 0), QSizeF(shot.size()) / shot.devicePixelRatio());
    QStringList wrong;
    int icons = 0;
    QList<QQuickItem *> queue{scanned};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        queue.append(item->childItems());
        if (!item->inherits("QQuickText") || shownRect(item, window).isEmpty())
            continue;
        const QString text = item->property("text").toString();
        const QString family = item->property("font").value<QFont>().family();
        // One glyph of the icon fonts (the brand and solid fonts draw logos and pictures).
        if (text.size() != 1 || text.at(0).category() != QChar::Other_PrivateUse || !family.startsWith("Material"_L1))
            continue;
        ++icons;
        // As the window draws it: the item's x axis runs right to left on the screen when it is
        // turned round.
        const bool turned = item->mapToScene(QPointF(1, 0)).x() < item->mapToScene(QPointF(0, 0)).x();
        const char *name = directed.value(text.at(0).unicode(), nullptr);
        const bool shouldTurn = rightToLeft && name;
        if (turned != shouldTurn)
            wrong << u"%1 U+%2 in %3 %4"_s.arg(name ? QString::fromLatin1(name) : u"icon"_s)
                         .arg(uint(text.at(0).unicode()), 4, 16, QChar(u'0'))
                         .arg(nameOf(item), turned ? u"turned round"_s : u"not turned round"_s);
    }
    wrong.removeDuplicates();
    // The screen was read: it shows icons (those that draw none, none).
    QCOMPARE(icons > 0, !drawsNoIcons(screen));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u", "_s)));
}

void ThemedScreensTest::actionsSayWholePhrases_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("catalog");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("locale");
    for (const char *locale : {"de", "ar"}) {
        QTest::addRow("tab menu's close, %s", locale) << u"tabs"_s << u"tabMenuClose"_s << u"desktop_menu"_s << u"close_tab"_s << QString::fromLatin1(locale);
        QTest::addRow("overview menu's private tab, %s", locale) << u"tabs"_s << u"menu_incognito"_s << u"desktop_menu"_s << u"new_incognito_tab"_s << QString::fromLatin1(locale);
        QTest::addRow("forced dark's add site, %s", locale) << u"forceDarkPage"_s << u"addExcludedSite"_s << u"main_nav"_s << u"site_store_add_site"_s << QString::fromLatin1(locale);
        // The zoom row's buttons draw only "+" and "\u2212".
        QTest::addRow("browser menu's zoom in, %s", locale) << u"menu"_s << u"zoomPlus"_s << u"chrome_settings"_s << u"qa_zoom_in"_s << QString::fromLatin1(locale);
        QTest::addRow("browser menu's zoom out, %s", locale) << u"menu"_s << u"zoomMinus"_s << u"chrome_settings"_s << u"qa_zoom_out"_s << QString::fromLatin1(locale);
    }
}

// An action in another language is named by the language's own phrase, not by two words joined in
// English order ("Abbrechen Tab" for closing a tab, "Hinzufügen Website").
void ThemedScreensTest::actionsSayWholePhrases()
{
    QFETCH(QString, screen);
    QFETCH(QString, control);
    QFETCH(QString, catalog);
    QFETCH(QString, key);
    QFETCH(QString, locale);
    QVERIFY(openScreenIn(screen, locale));
    const QString phrase = i18n::catalogText(catalog, key);
    QVERIFY(!phrase.isEmpty() && phrase != key);
    // The control, by the item tree or among an item's objects (a closed menu's rows are in no tree).
    const auto find = [this](const QString &name) {
        QObject *found = nullptr;
        QList<QQuickItem *> queue{m_window->contentItem()};
        while (!found && !queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            found = item->objectName() == name ? item : nullptr;
            for (QObject *child : item->children())
                if (!found && !qobject_cast<QQuickItem *>(child))
                    found = child->objectName() == name ? child : child->findChild<QObject *>(name);
            queue.append(item->childItems());
        }
        return found;
    };
    // The tab's own menu makes its rows as it opens on the first tab.
    if (control == "tabMenuClose"_L1) {
        QObject *menu = find(u"tabContextMenu"_s);
        QVERIFY(menu);
        QVERIFY(QMetaObject::invokeMethod(menu, "show", Q_ARG(QVariant, 0)));
    }
    QObject *found = nullptr;
    QTRY_VERIFY2((found = find(control)), qPrintable(control));
    // What it reads: a menu row's label, the text drawn inside the button, or the name a screen
    // reader says for it.
    QStringList read;
    if (const QVariant label = found->property("label"); label.isValid())
        read << label.toString();
    for (QObject *child : found->findChildren<QObject *>()) {
        if (child->inherits("QQuickText"))
            read << child->property("text").toString();
        if (QAccessibleInterface *spoken = qobject_cast<QQuickItem *>(child) ? QAccessible::queryAccessibleInterface(child) : nullptr)
            read << spoken->text(QAccessible::Name);
    }
    QVERIFY2(read.contains(phrase), qPrintable(read.join(u" | "_s) + u" lacks "_s + phrase));
}

// The glyphs that point along the reading direction, by the pair a screen may swap between: a
// glyph is known by its pair wherever it points.
static QString directionPair(char16_t glyph)
{
    static const QHash<char16_t, QString> pairs{
        {0xe5c4, u"arrow"_s},
        {0xe5c8, u"arrow"_s},
        {0xe5cb, u"chevron"_s},
        {0xe5cc, u"chevron"_s},
        {0xe408, u"navigate"_s},
        {0xe409, u"navigate"_s},
        {0xe314, u"keyboard arrow"_s},
        {0xe315, u"keyboard arrow"_s},
        {0xe5e0, u"ios arrow"_s},
        {0xe5e1, u"ios arrow"_s},
        {0xe2ea, u"ios arrow"_s},
        {0xe5de, u"arrow head"_s},
        {0xe5df, u"arrow head"_s},
        {0xe5dc, u"page end"_s},
        {0xe5dd, u"page end"_s},
        {0xe163, u"send"_s},
    };
    return pairs.value(glyph);
}

QHash<QString, Pointing> ThemedScreensTest::directionGlyphs(QQuickItem *screen)
{
    restPointer();
    const QImage shot = m_window->grabWindow();
    const QRectF window(QPointF(0, 0), QSizeF(shot.size()) / shot.devicePixelRatio());
    QHash<QString, Pointing> out;
    QHash<QString, int> seen;
    QList<QQuickItem *> queue{screen};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        queue.append(item->childItems());
        const QString text = item->inherits("QQuickText") ? item->property("text").toString() : QString();
        if (text.size() != 1 || shownRect(item, window).isEmpty())
            continue;
        const QString pair = directionPair(text.at(0).unicode());
        if (pair.isEmpty())
            continue;
        // The n-th glyph of its pair under its nearest named item.
        const QString key = u"%1 #%2 in %3"_s.arg(pair).arg(seen[pair + nameOf(item)]++).arg(nameOf(item));
        const Pointing pointing = arrowPointing(shot, shotRect(item, shot));
        if (pointing != Pointing::Unknown)
            out.insert(key, pointing);
    }
    return out;
}

void ThemedScreensTest::playerTransportFollowsItsTimeline_data()
{
    addLocaleRows();
}

// The audio player's controls run the way its timeline runs, in every language: the position
// (where playing started) on the side of "previous" and of the step back, the length on the side
// of "next" and of the step forward.
void ThemedScreensTest::playerTransportFollowsItsTimeline()
{
    QFETCH(QString, locale);
    QQuickItem *shown = openScreenIn(u"audioPlayer"_s, locale);
    QVERIFY(shown);
    const auto middle = [shown](const char *name) {
        QQuickItem *item = testsupport::findItem(shown, QString::fromLatin1(name));
        return item ? item->mapToScene(QPointF(item->width() / 2, 0)).x() : qQNaN();
    };
    QTRY_VERIFY(middle("positionLabel") < middle("durationLabel"));
    const bool timelineRunsRight = middle("positionLabel") < middle("durationLabel");
    const std::pair<const char *, const char *> pairs[] = {
        {"previousButton", "nextButton"}, {"replayTen", "forwardTen"}, {"shuffleButton", "speedChip"}};
    for (const auto &[start, end] : pairs) {
        const double a = middle(start), b = middle(end);
        QVERIFY2(!qIsNaN(a) && !qIsNaN(b), start);
        QVERIFY2((a < b) == timelineRunsRight, qPrintable(u"%1 at %2, %3 at %4"_s.arg(QLatin1StringView(start)).arg(a).arg(QLatin1StringView(end)).arg(b)));
    }
}

void ThemedScreensTest::directionGlyphsMirrorRightToLeft_data()
{
    QTest::addColumn<QString>("screen");
    // The screens that draw an arrow or a chevron of the icon font.
    static const QSet<QString> withoutArrows{u"tabs"_s, u"error"_s, u"appmenu"_s, u"siteinfo"_s, u"start"_s,
                                             u"moreSheet"_s, u"historySheet"_s, u"bookmarksSheet"_s, u"audioPlayer"_s,
                                             u"lockedFolder"_s, u"find"_s, u"customise"_s, u"videoViewer"_s, u"downloadToast"_s};
    for (const QString &screen : everyScreen())
        if (!withoutArrows.contains(screen))
            QTest::newRow(qPrintable(screen)) << screen;
    // (A login's details and the colour sheet draw no arrow.)
    for (const QString &screen : mirroredInnerPages())
        if (screen != "passwordDetail"_L1 && screen != "themeColorSheet"_L1 && !subPageDrawsNoIcons(screen))
            QTest::newRow(qPrintable(screen)) << screen;
    QTest::newRow("account") << u"account"_s;
}

// Each arrow and chevron a screen draws points the other way in Arabic than in English: back
// points right, a row's chevron to the left, a send arrow to the left.
void ThemedScreensTest::directionGlyphsMirrorRightToLeft()
{
    QFETCH(QString, screen);
    QQuickItem *shown = openScreenIn(screen, u"en"_s);
    QVERIFY(shown);
    const QHash<QString, Pointing> english = directionGlyphs(shown);
    cleanup();
    init();
    shown = openScreenIn(screen, u"ar"_s);
    QVERIFY(shown);
    const QHash<QString, Pointing> arabic = directionGlyphs(shown);
    QStringList unmirrored;
    int compared = 0;
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        const auto there = arabic.constFind(it.key());
        if (there == arabic.cend())
            continue;
        ++compared;
        if (*there == *it)
            unmirrored << it.key();
    }
    QVERIFY2(compared > 0, qPrintable(u"%1 glyphs in English, %2 in Arabic"_s.arg(english.size()).arg(arabic.size())));
    QVERIFY2(unmirrored.isEmpty(), qPrintable(unmirrored.join(u", "_s)));
}

QHash<QString, ShownText> ThemedScreensTest::shownTexts(QQuickItem *screen)
{
    restPointer();
    const QRectF window(QPointF(0, 0), QSizeF(m_window->size()));
    QHash<QString, ShownText> out;
    QHash<QString, int> seen;
    QList<QQuickItem *> queue{screen};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        queue.append(item->childItems());
        if (!isTextItem(item) || item->property("text").toString().trimmed().isEmpty())
            continue;
        // Counted whether shown or not, so that a text hidden in one language keeps the others' turns.
        const QString key = u"#%1 in %2"_s.arg(seen[nameOf(item)]++).arg(nameOf(item));
        // What the screen keeps as written whatever the language (the program's name, a player's time
        // and its controls) is not laid out by the direction.
        if (!QQmlProperty(item, u"LayoutMirroring.enabled"_s, qmlContext(item)).read().toBool()
            && m_state->localeNotifier()->layoutDirection() == Qt::RightToLeft)
            continue;
        if (shownRect(item, window).width() >= 1)
            out.insert(key, {item->mapRectToScene(QRectF(0, 0, item->width(), item->height())), item->mapRectToScene(paintedLine(item))});
        else if (item->isVisible() && shownRect(item, window).isEmpty() && item->width() <= 0)
            out.insert(key, {});
    }
    return out;
}

void ThemedScreensTest::textsMirrorRightToLeft_data()
{
    QTest::addColumn<QString>("screen");
    for (const QString &screen : everyScreen() + browserSheets())
        QTest::newRow(qPrintable(screen)) << screen;
    for (const QString &screen : mirroredInnerPages())
        QTest::newRow(qPrintable(screen)) << screen;
    // The audio player as a user meets it, playing a song, beside the error view of everyScreen's.
    QTest::newRow("audioPlayerPlaying") << u"audioPlayerPlaying"_s;
    QTest::newRow("account") << u"account"_s;
}

// In Arabic a screen's texts lie where English puts them, mirrored, measured where each is painted:
// what leads on the left lies on the right, and a text that has room in English has room in Arabic
// too. The name of the program, and time in a player, read as written.
void ThemedScreensTest::textsMirrorRightToLeft()
{
    QFETCH(QString, screen);
    // What may rightly read left to right in Arabic, painted from the left of its own mirrored box:
    // an address or a file name, written in Latin letters in its own order, where it is edited or
    // read as one string. Only its box is measured; every other text is measured where it is
    // painted, whatever its script (a site's title, a search engine's name, "1080p").
    static const QSet<QString> readsLeftToRight{
        u"#0 in addressText"_s,            // the address bar's address
        u"#0 in quickDownloadLinkField"_s, // the link pasted into the quick downloader
        u"#0 in fileNameText"_s,           // the download toast's file name
    };
    const QRectF window(QPointF(0, 0), QSizeF(m_window->size()));
    // Where across the screen a text's middle lies, from 0 at its left to 1 at its right.
    const auto across = [](const QRectF &text, QQuickItem *shown, const QRectF &window) {
        const QRectF area = shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height())) & window;
        return (text.center().x() - area.left()) / std::max(1.0, area.width());
    };
    // The texts once the window has laid them out and they stay put over two frames.
    const auto settledTexts = [this](QQuickItem *shown) {
        QHash<QString, ShownText> last, now;
        // (Texts that never come to rest are compared as last seen.)
        const bool settled = QTest::qWaitFor([&] {
            m_window->grabWindow();
            now = shownTexts(shown);
            return std::exchange(last, now) == now;
        });
        Q_UNUSED(settled);
        return now;
    };
    const auto measured = [](const QString &key, const ShownText &text) {
        return readsLeftToRight.contains(key) ? text.box : text.painted;
    };
    QQuickItem *shown = openScreenIn(screen, u"en"_s);
    QVERIFY(shown);
    const QHash<QString, ShownText> english = settledTexts(shown);
    QHash<QString, double> englishAcross;
    for (auto it = english.cbegin(); it != english.cend(); ++it)
        englishAcross.insert(it.key(), across(measured(it.key(), *it), shown, window));
    cleanup();
    init();
    shown = openScreenIn(screen, u"ar"_s);
    QVERIFY(shown);
    const QHash<QString, ShownText> arabic = settledTexts(shown);
    QStringList wrong;
    int compared = 0;
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        const auto there = arabic.constFind(it.key());
        if (there == arabic.cend() || it->box.width() < 12)
            continue;
        ++compared;
        if (there->box.width() < 12) {
            wrong << u"\"%1\" has no room (%2 wide)"_s.arg(it.key()).arg(there->box.width());
            continue;
        }
        // A text off the middle lies on the other side of it in Arabic.
        const QRectF before = measured(it.key(), *it), after = measured(it.key(), *there);
        const double was = englishAcross.value(it.key()), is = across(after, shown, window);
        if (std::abs(was - 0.5) > 0.1 && (was < 0.5) == (is < 0.5))
            wrong << u"\"%1\" painted at %2..%3, in English at %4..%5"_s.arg(it.key()).arg(after.left()).arg(after.right()).arg(before.left()).arg(before.right());
    }
    QVERIFY2(compared > 0, qPrintable(u"%1 texts in English, %2 in Arabic"_s.arg(english.size()).arg(arabic.size())));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u", "_s)));
}

void ThemedScreensTest::playerPanelLeadsTheText_data()
{
    addLocaleRows();
}

// A wide player's side panel lies on the side the text starts from until the listener picks one:
// on the left in English, on the right in Arabic, the layout menu checking that side. A side picked
// in the menu is that side in every language, and the next player keeps it.
void ThemedScreensTest::playerPanelLeadsTheText()
{
    QFETCH(QString, locale);
    const auto unchosen = qScopeGuard([this] {
        m_prefs->remove(u"audio_player_large_screen_panel_v1"_s);
        m_prefs->remove(u"audio_player_large_screen_panel_side_v1"_s);
    });
    const bool rightToLeft = directionOf(locale) == Qt::RightToLeft;
    QQuickItem *shown = openScreenIn(u"audioPlayerPlaying"_s, locale);
    QVERIFY(shown);
    const auto panelOnLeft = [this](QQuickItem *page) {
        QQuickItem *panel = findItem(page, u"playerSidePanel"_s);
        if (!panel || !panel->isVisible() || panel->width() <= 0)
            return std::optional<bool>();
        const QRectF across = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        return std::optional<bool>(across.center().x() < m_window->width() / 2.0);
    };
    QTRY_VERIFY(panelOnLeft(shown).has_value());
    QCOMPARE(*panelOnLeft(shown), !rightToLeft);
    QObject *left = shown->findChild<QObject *>(u"layoutPanelLeft"_s);
    QObject *right = shown->findChild<QObject *>(u"layoutPanelRight"_s);
    QVERIFY(left && right);
    QCOMPARE(left->property("checked").toBool(), !rightToLeft);
    QCOMPARE(right->property("checked").toBool(), rightToLeft);
    // The other side, picked.
    QVERIFY(QMetaObject::invokeMethod(rightToLeft ? left : right, "triggered"));
    QTRY_COMPARE(panelOnLeft(shown), std::optional<bool>(rightToLeft));
    QCOMPARE(m_prefs->getString(u"audio_player_large_screen_panel_side_v1"_s), std::optional<QString>(rightToLeft ? u"left"_s : u"right"_s));
    cleanup();
    init();
    shown = openScreenIn(u"audioPlayerPlaying"_s, locale);
    QVERIFY(shown);
    QTRY_COMPARE(panelOnLeft(shown), std::optional<bool>(rightToLeft));
}

void ThemedScreensTest::textsLieOnTheLeadingSide_data()
{
    QTest::addColumn<QString>("screen");
    // Every item of this name the screen holds, shown or scrolled out of view.
    QTest::addColumn<QString>("text");
    // The item across which it leads: the nearest ancestor of this name.
    QTest::addColumn<QString>("within");
    QTest::addColumn<QString>("locale");
    for (const LocaleRow &row : localeRows()) {
        const QString &locale = row.code;
        // A handle or a version in Latin letters keeps the side of the row's other texts.
        QTest::addRow("settings hub's channel subtitles, %s", qPrintable(locale)) << u"settingsHub"_s << u"faTileSubtitle"_s << QString() << locale;
        QTest::addRow("settings hub's version line, %s", qPrintable(locale)) << u"settingsHub"_s << u"versionPlatform"_s << QString() << locale;
        QTest::addRow("customise sheet's picture credits, %s", qPrintable(locale)) << u"customise"_s << u"tileCredit"_s << u"tileThumb"_s << locale;
        // A song's artist and title under the lyrics' heading, a store's Latin name beside its dot,
        // and the split chooser's title over its tabs.
        QTest::addRow("audio player's lyrics header line, %s", qPrintable(locale)) << u"audioPlayerPlaying"_s << u"inlineLyricsHeaderLine"_s << QString() << locale;
        QTest::addRow("extension library's store names, %s", qPrintable(locale)) << u"extensionLibrary"_s << u"sourceLabel"_s << QString() << locale;
        QTest::addRow("split chooser's title, %s", qPrintable(locale)) << u"splitChooser"_s << u"splitChooserTitle"_s << QString() << locale;
        // A tab's Latin title beside its site's icon on its card in the tab overview.
        QTest::addRow("tab overview's tab titles, %s", qPrintable(locale)) << u"tabs"_s << u"tabTitle"_s << u"tabCard"_s << locale;
    }
}

// A text that starts a row lies on the row's leading side, where it is painted: on the left in
// English, on the right in Arabic, whatever the script of the text itself.
void ThemedScreensTest::textsLieOnTheLeadingSide()
{
    QFETCH(QString, screen);
    QFETCH(QString, text);
    QFETCH(QString, within);
    QFETCH(QString, locale);
    const bool rightToLeft = directionOf(locale) == Qt::RightToLeft;
    QQuickItem *shown = openScreenIn(screen, locale);
    QVERIFY(shown);
    const auto named = [&] {
        QList<QQuickItem *> found;
        QList<QQuickItem *> queue{shown};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            queue.append(item->childItems());
            if (item->objectName() == text && item->isVisible() && !item->property("text").toString().isEmpty())
                found << item;
        }
        return found;
    };
    // The customise sheet's pictures with their credits lie further down its grid than the first
    // tiles: the grid is moved on a view at a time until some are made.
    if (QQuickItem *grid = screen == "customise"_L1 ? findItem(shown, u"themeGrid"_s) : nullptr) {
        QTRY_VERIFY(grid->property("contentHeight").toDouble() > grid->height());
        for (double y = 0; named().isEmpty() && y < grid->property("contentHeight").toDouble(); y += grid->height()) {
            grid->setProperty("contentY", y);
            m_window->grabWindow();
        }
    }
    QTRY_VERIFY(!named().isEmpty());
    m_window->grabWindow();
    QStringList wrong;
    for (QQuickItem *item : named()) {
        // The row: the named ancestor, or else the nearest that is wider than the text's item.
        QQuickItem *row = item->parentItem();
        while (row && (within.isEmpty() ? row->width() <= item->width() + 1 : row->objectName() != within))
            row = row->parentItem();
        QVERIFY2(row, qPrintable(u"\"%1\" lies in no %2"_s.arg(item->property("text").toString(), within)));
        const QRectF painted = item->mapRectToScene(paintedLine(item));
        const QRectF across = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
        const bool onRight = painted.center().x() > across.center().x();
        if (onRight != rightToLeft)
            wrong << u"\"%1\" at %2..%3 in %4..%5"_s.arg(item->property("text").toString()).arg(painted.left()).arg(painted.right()).arg(across.left()).arg(across.right());
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u", "_s)));
}

void ThemedScreensTest::menuPanelOpensBesideItsButton_data()
{
    addLocaleRows();
}

// The browser menu's side panel comes out on the side of the window where its button is: on the
// right in English, on the left in Arabic, where the mirrored tab row puts the button.
void ThemedScreensTest::menuPanelOpensBesideItsButton()
{
    QFETCH(QString, locale);
    QQuickItem *panel = openScreenIn(u"menu"_s, locale);
    QVERIFY(panel);
    QQuickItem *button = itemNamed(u"browserMenuButton"_s);
    QVERIFY(button);
    const double middle = m_window->width() / 2.0;
    const double buttonAt = button->mapToScene(QPointF(button->width() / 2, 0)).x();
    // Once the panel has come in and stays put.
    double last = -1;
    QTRY_VERIFY(std::exchange(last, panel->mapToScene(QPointF(0, 0)).x()) == panel->mapToScene(QPointF(0, 0)).x() && panel->width() > 0);
    const QRectF shown = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
    QVERIFY2(shown.left() >= 0 && shown.right() <= m_window->width(), qPrintable(u"panel at %1..%2"_s.arg(shown.left()).arg(shown.right())));
    QVERIFY2((shown.center().x() < middle) == (buttonAt < middle),
             qPrintable(u"panel at %1..%2, its button at %3"_s.arg(shown.left()).arg(shown.right()).arg(buttonAt)));
}

void ThemedScreensTest::textsShowWhole_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("locale");
    // The window's size (empty: as the screens are opened).
    QTest::addColumn<QSize>("size");
    for (const char *locale : {"de", "ar"})
        QTest::addRow("browser menu's sign-in hint, %s", locale) << u"menu"_s << u"accountTileSyncHint"_s << QString::fromLatin1(locale) << QSize();
    // The start screen's extension store tile, named in each language, in the screens' window and
    // in a laptop's and a desktop's.
    for (const char *locale : {"en", "de", "ar"})
        for (const QSize size : {QSize(), QSize(1280, 800), QSize(1920, 1080)})
            QTest::addRow("start screen's store tile, %s, %dx%d", locale, size.width(), size.height())
                << u"start"_s << u"shortcutLabel_webstore"_s << QString::fromLatin1(locale) << size;
    // The customise sheet's first background tile, named under its picture, in a laptop's window.
    for (const char *locale : {"en", "de"})
        QTest::addRow("customise sheet's tile name, %s, 1280x800", locale) << u"customise"_s << u"tileName"_s << QString::fromLatin1(locale) << QSize(1280, 800);
}

// A text that tells the user what a control does shows whole in a language of long words.
void ThemedScreensTest::textsShowWhole()
{
    QFETCH(QString, screen);
    QFETCH(QString, text);
    QFETCH(QString, locale);
    QFETCH(QSize, size);
    QVERIFY(openScreenIn(screen, locale));
    // The window made larger once the screen shows, and as it was again after the row.
    const QSize before = m_window->size();
    const auto sized = qScopeGuard([this, before] {
        m_window->resize(before);
        m_root->setSize(before);
        QTRY_COMPARE(m_window->size(), before);
    });
    QQuickItem *grid = screen == "start"_L1 ? itemNamed(u"shortcutsGrid"_s) : nullptr;
    const double gridWidth = grid ? grid->property("windowWidth").toDouble() : 0;
    if (size.isValid()) {
        m_window->resize(size);
        m_root->setSize(size);
        QTRY_COMPARE(m_window->size(), size);
        // Laid out again in the larger window: the start screen's grid spans more.
        if (grid)
            QTRY_VERIFY(grid->property("windowWidth").toDouble() > gridWidth);
    }
    QQuickItem *item = nullptr;
    QTRY_VERIFY((item = itemNamed(text)) && item->isVisible() && item->width() > 0);
    m_window->grabWindow();
    const QString shownText = item->property("text").toString();
    QVERIFY2(!item->property("truncated").toBool(), qPrintable(shownText));
    // Its lines break between words, never inside one: no more lines than words, none wider than
    // the text.
    const qsizetype words = shownText.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts).size();
    const int lines = item->property("lineCount").toInt();
    QVERIFY2(lines <= words, qPrintable(u"\"%1\" on %2 lines"_s.arg(shownText).arg(lines)));
    QVERIFY2(item->property("contentWidth").toDouble() <= item->width() + 1,
             qPrintable(u"\"%1\" %2 wide in %3"_s.arg(shownText).arg(item->property("contentWidth").toDouble()).arg(item->width())));
    // Nothing that clips it (a list or grid at rest where it opened) cuts it off.
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (QQuickItem *holder = item->parentItem(); holder; holder = holder->parentItem())
        if (holder->clip()) {
            const QRectF view = holder->mapRectToScene(QRectF(0, 0, holder->width(), holder->height()));
            QVERIFY2(view.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box),
                     qPrintable(u"\"%1\" at %2,%3 %4x%5, cut by the view at %6,%7 %8x%9"_s.arg(shownText).arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height()).arg(view.x()).arg(view.y()).arg(view.width()).arg(view.height())));
        }
}

void ThemedScreensTest::addButtonKeepsOffThePanelEdge_data()
{
    addLocaleRows();
}

// The extensions page's add button ends its header with room between it and the panel's edge, on
// the right left to right and on the left right to left.
void ThemedScreensTest::addButtonKeepsOffThePanelEdge()
{
    QFETCH(QString, locale);
    const bool rightToLeft = directionOf(locale) == Qt::RightToLeft;
    QQuickItem *scanned = openScreenIn(u"extensions"_s, locale);
    QVERIFY(scanned);
    QQuickItem *add = findItem(scanned, u"extensionsAdd"_s);
    QVERIFY(add);
    QTRY_VERIFY(add->isVisible() && add->width() > 0);
    auto *drawn = add->property("background").value<QQuickItem *>();
    QVERIFY(drawn && drawn->width() > 0);
    const QRectF button = drawn->mapRectToScene(QRectF(0, 0, drawn->width(), drawn->height()));
    const QRectF panel = scanned->mapRectToScene(QRectF(0, 0, scanned->width(), scanned->height()));
    QVERIFY2(rightToLeft ? button.center().x() < panel.center().x() : button.center().x() > panel.center().x(),
             "the add button is not at the header's end");
    const double gap = rightToLeft ? button.left() - panel.left() : panel.right() - button.right();
    QVERIFY2(gap >= 8, qPrintable(u"the add button is %1 px from the panel's edge"_s.arg(gap)));
}

void ThemedScreensTest::chosenSegmentLiesUnderItsHighlight_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("highlight");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("locale");
    for (const LocaleRow &row : localeRows()) {
        const QString &locale = row.code;
        // (The overview's highlight is the first item of its two-segment pill.)
        QTest::addRow("tab overview, %s", qPrintable(locale)) << u"tabs"_s << u"dualPill"_s << u"pillTabsSegment"_s << u"pillGroupsSegment"_s << locale;
        QTest::addRow("extension library, %s", qPrintable(locale)) << u"extensionLibrary"_s << u"sourceHighlight"_s << u"sourceChrome"_s << u"sourceFirefox"_s << locale;
    }
}

// A control of two segments slides its highlight behind the chosen one: in Arabic the segments
// change sides and the highlight with them, before and after the other segment is tapped.
void ThemedScreensTest::chosenSegmentLiesUnderItsHighlight()
{
    QFETCH(QString, screen);
    QFETCH(QString, highlight);
    QFETCH(QString, chosen);
    QFETCH(QString, other);
    QFETCH(QString, locale);
    QQuickItem *shown = openScreenIn(screen, locale);
    QVERIFY(shown);
    // The extension library lies over the start screen until it is closed.
    const auto closed = qScopeGuard([page = QPointer<QQuickItem>(shown), screen] {
        if (screen == "extensionLibrary"_L1 && page) {
            QMetaObject::invokeMethod(page, "closeRequested");
            QTRY_VERIFY(!page || !page->isVisible());
        }
    });
    QQuickItem *behind = nullptr;
    QTRY_VERIFY((behind = itemNamed(highlight)) && behind->isVisible());
    if (highlight == "dualPill"_L1)
        behind = behind->childItems().value(0);
    QVERIFY(behind && behind->inherits("QQuickRectangle"));
    const auto sceneRect = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    const auto under = [&](const QString &segment) {
        QQuickItem *item = itemNamed(segment);
        return item && item->isVisible() && sceneRect(item).contains(sceneRect(behind).center());
    };
    QQuickItem *first = itemNamed(chosen);
    QQuickItem *second = itemNamed(other);
    QVERIFY(first && second);
    // The segments lie in the reading direction: the first leads.
    QCOMPARE(sceneRect(first).center().x() > sceneRect(second).center().x(), directionOf(locale) == Qt::RightToLeft);
    QTRY_VERIFY2(under(chosen), qPrintable(u"highlight at %1, %2 at %3"_s.arg(sceneRect(behind).center().x()).arg(chosen).arg(sceneRect(first).center().x())));
    // The other segment chosen: the overview's by a tap, the library's store through its state (a
    // tap on the library's left half in Arabic is lost once the split panes were shown, a fault of
    // its own).
    if (screen == "extensionLibrary"_L1) {
        auto *state = shown->property("libraryState").value<QObject *>();
        QVERIFY(state);
        QVERIFY(QMetaObject::invokeMethod(state, "selectSource", Q_ARG(QString, u"firefox"_s)));
    } else {
        testsupport::click(m_window.get(), second);
    }
    QTRY_VERIFY2(under(other), qPrintable(u"highlight at %1, %2 at %3"_s.arg(sceneRect(behind).center().x()).arg(other).arg(sceneRect(second).center().x())));
}

void ThemedScreensTest::programNameReadsAsWritten_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("locale");
    for (const LocaleRow &row : localeRows()) {
        const QString &locale = row.code;
        QTest::addRow("home, %s", qPrintable(locale)) << u"home"_s << u"homeWordmark"_s << locale;
        QTest::addRow("start screen, %s", qPrintable(locale)) << u"start"_s << u"logoWordmarkName"_s << locale;
    }
}

// The program's name, drawn in two colours, reads "Corvane" in every language: right to left its
// two halves keep their order.
void ThemedScreensTest::programNameReadsAsWritten()
{
    QFETCH(QString, screen);
    QFETCH(QString, name);
    QFETCH(QString, locale);
    QVERIFY(openScreenIn(screen, locale));
    QQuickItem *wordmark = nullptr;
    QTRY_VERIFY((wordmark = itemNamed(name)) && wordmark->isVisible() && wordmark->childItems().size() == 2);
    m_window->grabWindow();
    QString read;
    QList<QQuickItem *> halves = wordmark->childItems();
    std::sort(halves.begin(), halves.end(), [](QQuickItem *a, QQuickItem *b) { return a->mapToScene(QPointF(0, 0)).x() < b->mapToScene(QPointF(0, 0)).x(); });
    for (QQuickItem *half : halves)
        read += half->property("text").toString();
    QCOMPARE(read, u"Corvane"_s);
}

void ThemedScreensTest::dialogsVeilTheScreenDarker_data()
{
    QTest::addColumn<QString>("screen");
    // The about dialog over the hub, and the settings' dialogs of fields and questions.
    for (const char *screen : {"about", "clearSitesDialog", "addFilterList", "addFilterRule", "cardEditor"})
        QTest::newRow(screen) << QString::fromLatin1(screen);
}

// Behind an open dialog in the dark theme the screen is veiled darker, never lifted towards grey:
// the style's own dimmer turned the dark hub #0a0a0a into #9a9a9a behind the about dialog.
void ThemedScreensTest::dialogsVeilTheScreenDarker()
{
    QFETCH(QString, screen);
    m_state->theme()->setThemeMode(uikit::ThemeMode::Dark);
    QVERIFY(m_state->theme()->isDark());
    home::HomeBackgroundNotifier *background = nullptr;
    QQuickItem *scanned = nullptr;
    openScreen(screen, QString(), background, scanned);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(scanned);
    // A corner of the window the dialog leaves free, against the theme's own ground.
    const QColor ground = uikit::ScreenTheme::darkColors().background;
    const auto lightness = [](QRgb c) { return qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114; };
    QRgb shown = 0;
    QTRY_VERIFY2((shown = m_window->grabWindow().pixel(3, m_window->height() - 3), lightness(shown) <= lightness(ground.rgb()) + 2000),
                 qPrintable(u"%1 behind the dialog, the ground %2"_s.arg(QColor(shown).name(), ground.name())));
}

void ThemedScreensTest::keyboardFocusShowsARing_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("dark");
    for (const bool dark : {true, false})
        for (const char *screen : {"downloads", "settingsHub", "gallery", "appmenu", "addFilterRule", "historySheet", "customise"})
            QTest::addRow("%s, %s", screen, dark ? "dark" : "light") << QString::fromLatin1(screen) << dark;
}

// A user who moves through a screen with Tab sees where the keyboard is: the control it reached
// has a line round it that reads at 3:1 on the ground beside it, in both themes.
void ThemedScreensTest::keyboardFocusShowsARing()
{
    QFETCH(QString, screen);
    QFETCH(bool, dark);
    m_state->theme()->setThemeMode(dark ? uikit::ThemeMode::Dark : uikit::ThemeMode::Light);
    QCOMPARE(m_state->theme()->isDark(), dark);
    QQuickItem *scanned = nullptr;
    home::HomeBackgroundNotifier *background = nullptr;
    openScreen(screen, QString(), background, scanned);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(scanned);
    restPointer();
    // The screen before Tab: what lies round the control before it has the keyboard.
    // (Once it has come to rest: two shots alike.)
    QImage before;
    QTRY_VERIFY((before = m_window->grabWindow()) == m_window->grabWindow());
    // Tab until a control of the screen (inside the menu, dialog or sheet, for those) has the
    // keyboard as Tab gives it.
    QQuickItem *focused = nullptr;
    QStringList path;
    for (int press = 0; press < 12 && !focused; ++press) {
        QTest::keyClick(m_window.get(), Qt::Key_Tab);
        QQuickItem *item = m_window->activeFocusItem();
        if (!item)
            continue;
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        path << u"%1 at %2,%3"_s.arg(QString::fromUtf8(item->metaObject()->className())).arg(box.x()).arg(box.y());
        if (item->property("visualFocus").toBool() && item->width() > 0 && scanned->isAncestorOf(item)
            && QRectF(0, 0, m_window->width(), m_window->height()).contains(box))
            focused = item;
    }
    QVERIFY2(focused, qPrintable(u"Tab gave no control of the screen the keyboard: "_s + path.join(u", "_s)));
    // The first two pixels outside each side of the control (those in the window), against what
    // was there before: a side shows the ring where one of them reads at 3:1 (a ring of two
    // colours reads on a ground of either brightness, as where the control meets the caption
    // band); the faintest side counts.
    double ratio = 0;
    QString read;
    const auto ringReads = [&] {
        const QImage shot = m_window->grabWindow();
        const double scale = shot.width() / double(m_window->width());
        const QRectF box = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
        const QPointF centre = box.center();
        const QString control = u"the %1 at %2,%3 %4x%5"_s.arg(QString::fromUtf8(focused->metaObject()->className())).arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
        ratio = 100;
        read = control;
        const std::pair<QPointF, QPointF> sides[] = {
            {QPointF(box.left() - 1, centre.y()), QPointF(-1, 0)}, {QPointF(box.right(), centre.y()), QPointF(1, 0)}, {QPointF(centre.x(), box.top() - 1), QPointF(0, -1)}, {QPointF(centre.x(), box.bottom()), QPointF(0, 1)}};
        for (const auto &[first, out] : sides) {
            double sideRatio = 0;
            QString sideRead;
            for (const QPointF pixel : {first, first + out}) {
                const QPoint at = (pixel * scale).toPoint();
                if (!shot.rect().contains(at) || !before.rect().contains(at))
                    continue;
                const double pixelRatio = testsupport::contrast(shot.pixel(at), before.pixel(at));
                if (pixelRatio >= sideRatio) {
                    sideRatio = pixelRatio;
                    sideRead = u"%1 where %2 was"_s.arg(QColor(shot.pixel(at)).name(), QColor(before.pixel(at)).name());
                }
            }
            if (!sideRead.isEmpty() && sideRatio < ratio) {
                ratio = sideRatio;
                read = sideRead + u", "_s + control;
            }
        }
        return ratio >= 3.0 && ratio < 100;
    };
    QTRY_VERIFY2(ringReads(), qPrintable(u"%1:1, %2"_s.arg(ratio, 0, 'f', 2).arg(read)));
}

void ThemedScreensTest::tabGoesRoundEveryControlInView_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("dark");
    // Where the keyboard starts (none: the screen's first Tab stop), and the controls (by their
    // name or that of the row that holds them) Tab must reach.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QStringList>("wanted");
    for (const bool dark : {true, false}) {
        const char *theme = dark ? "dark" : "light";
        QTest::addRow("start screen, %s", theme) << u"start"_s << dark << u"searchField"_s
                                                 << QStringList{u"appsButton"_s, u"searchField"_s, u"editShortcutsChip"_s, u"shortcutTile"_s,
                                                                u"mostVisitedChip"_s};
        QTest::addRow("browser menu, %s", theme) << u"menu"_s << dark << QString()
                                                 << QStringList{u"tile-bottom_nav"_s, u"tile-force_dark"_s, u"tile-media_detection"_s,
                                                                u"tile-downloads"_s, u"tile-customize_menu"_s};
        QTest::addRow("site information, %s", theme) << u"siteinfo"_s << dark << QString()
                                                     << QStringList{u"siteInfoConnection"_s, u"siteInfoCookies"_s, u"siteInfoHistory"_s};
        QTest::addRow("more sheet, %s", theme) << u"moreSheet"_s << dark << QString()
                                               << QStringList{u"moreHistory"_s, u"moreBookmarks"_s, u"moreQuit"_s, u"moreSaved"_s,
                                                              u"moreSettings"_s, u"moreAccount"_s, u"moreDownloads"_s, u"moreAudio"_s,
                                                              u"moreVideos"_s, u"moreBottomBar"_s, u"moreFavourite"_s, u"moreViewAllHistory"_s,
                                                              u"moreHistoryRow"_s};
        QTest::addRow("bookmarks sheet, %s", theme) << u"bookmarksSheet"_s << dark << QString()
                                                    << QStringList{u"bookmarksClose"_s, u"bookmarkRow"_s, u"bookmarkMenuButton"_s};
        QTest::addRow("home page, %s", theme) << u"home"_s << dark << QString()
                                              << QStringList{u"homeSearchField"_s, u"platformTile"_s, u"quickDownloaderCard"_s, u"viewAllLinks"_s,
                                                             u"customiseButton"_s};
        QTest::addRow("customise sheet, %s", theme) << u"customise"_s << dark << QString()
                                                    << QStringList{u"closeCustomise"_s, u"modeSegment0"_s, u"modeSegment2"_s, u"toolsHeader"_s,
                                                                   u"categoryChips"_s, u"themeGrid"_s, u"addPhoto"_s};
        QTest::addRow("tab overview, %s", theme) << u"tabs"_s << dark << QString()
                                                 << QStringList{u"addTabButton"_s, u"pillTabsSegment"_s, u"pillGroupsSegment"_s, u"tabsSearchField"_s,
                                                                u"tabCard"_s, u"tabMoreButton"_s, u"tabCloseButton"_s, u"overviewNewTabButton"_s};
        QTest::addRow("settings hub, %s", theme) << u"settingsHub"_s << dark << QString()
                                                 << QStringList{u"appearanceTile"_s, u"customiseHomeTile"_s, u"languageTile"_s, u"notificationsTile"_s,
                                                                u"privacyTile"_s, u"aboutTile"_s};
        // Every settings page goes round; the rows name a control of the pages that had one Tab never reached.
        const QHash<QString, QStringList> settingsControls{
            {u"toolbarSettingsPage"_s, {u"customizeToolbarRow"_s}},
            {u"supportRequestPage"_s, {u"supportIssue"_s, u"supportSend"_s}},
        };
        for (const QString &page : settingsPages() + hubPages())
            QTest::addRow("settings %s, %s", qPrintable(page), theme) << page << dark << QString() << settingsControls.value(page);
    }
    // The lists of the user's things, each in one theme (the walk is the same in both): each row,
    // and what a row holds, is a stop of its own.
    auto listRow = [flip = false](const char *name, const QString &screen, const QStringList &wanted) mutable {
        flip = !flip;
        QTest::addRow("%s, %s", name, flip ? "dark" : "light") << screen << flip << QString() << wanted;
    };
    listRow("history sheet", u"historySheet"_s, {u"historyClose"_s, u"historyDeleteAll"_s, u"historyRow"_s, u"historyRemove"_s});
    listRow("finished downloads", u"downloadsFinished"_s, {u"downloadRow"_s, u"downloadRowActions"_s});
    // A list far longer than its view (":many"): the keys enter it once and leave it, both ways,
    // instead of stopping at every row, and no row the list has not made is passed by.
    listRow("many finished downloads", u"downloadsFinished:many"_s, {u"downloadRow"_s, u"downloadRowActions"_s, u"searchField"_s});
    listRow("gallery", u"gallery"_s, {u"chip_all"_s, u"chip_audio"_s, u"galleryTile"_s});
    listRow("many in the gallery", u"gallery:many"_s, {u"chip_all"_s, u"chip_audio"_s, u"galleryTile"_s});
    listRow("audio library", u"audioLibrary"_s, {u"sourcePill0"_s, u"sourcePill2"_s, u"libraryFileTile"_s, u"tileMenuButton"_s, u"navItem0"_s, u"navItem3"_s});
    listRow("audio playlists", u"audioLibrary:2:0"_s, {u"addFromLinkRow"_s, u"navItem2"_s});
    listRow("extensions", u"extensions"_s, {u"extensionsDiscover"_s, u"extensionCard"_s});
    listRow("bookmark picker", u"bookmarkPicker"_s, {u"bookmarkRow_0"_s});
    listRow("saved links", u"savedLinks"_s, {u"linkCard"_s, u"linkMenuButton"_s});
    listRow("many saved links", u"savedLinks:many"_s, {u"linkCard"_s, u"linkMenuButton"_s, u"addButton"_s});
    listRow("assistant servers", u"assistantServers"_s, {u"mcpAddServer"_s});
    listRow("quick downloader", u"quickDownload"_s, {u"quickDownloadMoreSites"_s, u"quickDownloadPaste"_s, u"modeVideo"_s, u"modeAudio"_s});
}

// A user who moves through a screen, menu or sheet with Tab reaches each of its controls, each in
// sight (a control in a scrolled list is scrolled into its view) with the ring round it at once,
// and comes round to where they started, forwards with Tab and backwards, the same way, with
// Shift+Tab: the keys never stay caught among some of the controls.
void ThemedScreensTest::tabGoesRoundEveryControlInView()
{
    QFETCH(QString, screen);
    QFETCH(bool, dark);
    QFETCH(QString, first);
    QFETCH(QStringList, wanted);
    const bool many = screen.endsWith(":many"_L1);
    if (many)
        screen.chop(5);
    m_state->theme()->setThemeMode(dark ? uikit::ThemeMode::Dark : uikit::ThemeMode::Light);
    // Sites visited and one kept: the start screen's chips, the sheets' rows of them.
    if (m_library->historyList().isEmpty()) {
        m_library->recordVisit(u"http://127.0.0.1:9/often"_s, u"Often"_s, false);
        m_library->recordVisit(u"http://localhost:9/daily"_s, u"Daily"_s, false);
    }
    const QString kept = u"http://127.0.0.1:9/kept"_s;
    m_library->addBookmark(kept, u"Kept"_s, false);
    const auto unkept = qScopeGuard([this, &kept] { m_library->removeBookmark(kept); });
    // A clip and a song of the user's, saved as finished downloads: the downloads list's row, the
    // gallery's tiles and the audio library's track (taken away again after the row).
    QStringList saved;
    QString finished;
    const auto unsaved = qScopeGuard([&] {
        if (!finished.isEmpty())
            m_queue->removeTask(finished);
        for (const QString &file : std::as_const(saved))
            QFile::remove(file);
    });
    if (screen == "downloadsFinished"_L1 || screen == "gallery"_L1 || screen.startsWith("audioLibrary"_L1)) {
        for (const auto &[type, name] : {std::pair{storage::MediaType::Video, u"kept clip.mp4"_s}, std::pair{storage::MediaType::Audio, u"kept song.mp3"_s}}) {
            const QString folder = m_storage->folderFor(type);
            QVERIFY(QDir().mkpath(folder));
            QFile file(folder + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(type == storage::MediaType::Audio ? "ID3" : "video");
            saved << file.fileName();
        }
        finished = m_queue->recordCompleted(u"kept clip.mp4"_s, u"video"_s, saved.first());
    }
    QStringList more;
    const auto fewer = qScopeGuard([&] {
        for (const QString &id : std::as_const(more))
            m_queue->removeTask(id);
    });
    // Links saved over the years.
    const auto fewerLinks = qScopeGuard([this, screen] {
        m_savedLinks = 1;
        if (screen == "savedLinks"_L1)
            m_prefs->setString(downloadsui::LinkStorageService::prefsKey, u"[]"_s);
    });
    if (many && screen == "savedLinks"_L1)
        m_savedLinks = 150;
    for (int clip = 0; many && screen != "savedLinks"_L1 && clip < 120; ++clip) {
        QFile file(m_storage->folderFor(storage::MediaType::Video) + u"/clip %1.mp4"_s.arg(clip));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("video");
        saved << file.fileName();
        more << m_queue->recordCompleted(QFileInfo(file).fileName(), u"video"_s, file.fileName());
    }
    QQuickItem *scanned = nullptr;
    home::HomeBackgroundNotifier *background = nullptr;
    openScreen(screen, QString(), background, scanned);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(scanned);
    // The saved files listed before the keys go round.
    const QString listed = saved.isEmpty() ? QString() : screen == "gallery"_L1    ? u"galleryTile"_s
                                                     : screen == "audioLibrary"_L1 ? u"libraryFileTile"_s
                                                                                   : QString();
    if (!listed.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(findItem(scanned, listed, [](QQuickItem *item) { return item->isVisible() && item->width() > 0; }), 10000);
    restPointer();
    QQuickItem *ring = focusRing();
    QVERIFY(ring);
    if (!first.isEmpty()) {
        QQuickItem *start = findItem(scanned, first);
        QVERIFY(start);
        start->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(start->hasActiveFocus());
    }
    const auto sceneBox = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    // A control by its own name or that of the nearest named item holding it.
    const auto nameOf = [scanned](QQuickItem *item) {
        for (QQuickItem *named = item; named && named != scanned; named = named->parentItem())
            if (!named->objectName().isEmpty())
                return named->objectName();
        return QString::fromUtf8(item->metaObject()->className());
    };
    // One press: the control it reached lies on the screen, wholly inside everything that clips
    // it and the window, and the ring already lies round it.
    const auto press = [&](Qt::KeyboardModifiers modifiers, QList<QPointer<QQuickItem>> &reached, QStringList &path) {
        QTest::keyClick(m_window.get(), Qt::Key_Tab, modifiers);
        QQuickItem *item = m_window->activeFocusItem();
        QVERIFY(item);
        const QRectF box = sceneBox(item);
        path << u"%1 at %2,%3"_s.arg(nameOf(item)).arg(box.x()).arg(box.y());
        QVERIFY2(scanned->isAncestorOf(item), qPrintable(u"Tab left the screen: "_s + path.join(u", "_s)));
        QRectF view(0, 0, m_window->width(), m_window->height());
        for (QQuickItem *holder = item->parentItem(); holder; holder = holder->parentItem())
            if (holder->clip())
                view &= sceneBox(holder);
        // A control longer than its view (a tall tile in a short grid) shows from its start and fills the view.
        const auto shown = [](qreal start, qreal size, qreal from, qreal length) {
            if (size <= length + 0.5)
                return start >= from - 0.5 && start + size <= from + length + 0.5;
            return start >= from - 0.5 && start < from + length && start + size >= from + length - 0.5;
        };
        QVERIFY2(shown(box.x(), box.width(), view.x(), view.width()) && shown(box.y(), box.height(), view.y(), view.height()),
                 qPrintable(u"out of sight (the view %1,%2 %3x%4): "_s.arg(view.x()).arg(view.y()).arg(view.width()).arg(view.height()) + path.join(u", "_s)));
        // (A text field shows its caret instead.)
        if (!item->inherits("QQuickTextInput") && !item->inherits("QQuickTextEdit")) {
            QVERIFY2(item->property("visualFocus").toBool(), qPrintable(u"no visual focus: "_s + path.join(u", "_s)));
            QVERIFY2(ring->isVisible() && sceneBox(ring).contains(box),
                     qPrintable(u"the ring at %1,%2 %3x%4: "_s.arg(sceneBox(ring).x()).arg(sceneBox(ring).y()).arg(ring->width()).arg(ring->height()) + path.join(u", "_s)));
        }
        reached << item;
    };
    // Forwards until the keys come back to the first control they reached.
    // (Held weakly: a grid lets go of the tiles it scrolls away.)
    QList<QPointer<QQuickItem>> forwards;
    QStringList path;
    for (int presses = 0; presses < 80 && (forwards.size() < 2 || forwards.last() != forwards.first()); ++presses) {
        press(Qt::NoModifier, forwards, path);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY2(forwards.size() > 2 && forwards.last() == forwards.first(), qPrintable(u"Tab never came round: "_s + path.join(u", "_s)));
    forwards.removeLast();
    QSet<QString> missing(wanted.cbegin(), wanted.cend());
    for (const QString &step : std::as_const(path))
        missing.remove(step.section(u" at "_s, 0, 0));
    QVERIFY2(missing.isEmpty(), qPrintable(u"never reached: %1 (Tab went %2)"_s.arg(QStringList(missing.cbegin(), missing.cend()).join(u", "_s), path.join(u", "_s))));
    // Backwards from there: the same controls in the other order, round to the start.
    QList<QPointer<QQuickItem>> backwards;
    QStringList back;
    for (qsizetype presses = 0; presses < forwards.size(); ++presses) {
        press(Qt::ShiftModifier, backwards, back);
        if (QTest::currentTestFailed())
            return;
    }
    QList<QPointer<QQuickItem>> expected;
    for (qsizetype at = forwards.size() - 1; at >= 0; --at)
        expected << forwards.at(at);
    QVERIFY2(backwards == expected, qPrintable(u"Shift+Tab went "_s + back.join(u", "_s) + u"; Tab went "_s + path.join(u", "_s)));
    if (!many)
        return;
    // In the long list Down and Up move the keyboard from row to row, each in sight, and back.
    const QString rowName = screen == "gallery"_L1 ? u"galleryTile"_s : screen == "savedLinks"_L1 ? u"linkCard"_s
                                                                                                  : u"downloadRow"_s;
    // The row the keyboard is on: the focused item, or the row it is the stop of.
    const auto rowOf = [&](QQuickItem *item) -> QQuickItem * {
        for (QQuickItem *up = item; up; up = up->parentItem())
            if (up->objectName() == rowName)
                return up;
        return nullptr;
    };
    QQuickItem *row = nullptr;
    for (int presses = 0; presses < 40 && !row; ++presses) {
        QTest::keyClick(m_window.get(), Qt::Key_Tab);
        if (QQuickItem *item = m_window->activeFocusItem(); item && item->objectName() != "linkMenuButton"_L1)
            row = rowOf(item);
    }
    QVERIFY(row);
    const QString start = m_window->activeFocusItem()->property("name").toString();
    QQuickItem *list = row->parentItem() ? row->parentItem()->parentItem() : nullptr;
    QVERIFY(list && list->inherits("QQuickItemView"));
    const auto onRow = [&](int steps, Qt::Key key) -> QQuickItem * {
        for (int step = 0; step < steps; ++step)
            QTest::keyClick(m_window.get(), key);
        QQuickItem *item = m_window->activeFocusItem();
        QQuickItem *held = rowOf(item);
        return held && (sceneBox(list) & sceneBox(held)) == sceneBox(held) ? item : nullptr;
    };
    QQuickItem *below = onRow(30, Qt::Key_Down);
    QVERIFY2(below, qPrintable(nameOf(m_window->activeFocusItem())));
    QVERIFY(below->property("name").toString() != start);
    QVERIFY(list->property("contentY").toDouble() > 0);
    QQuickItem *above = onRow(30, Qt::Key_Up);
    QVERIFY2(above, qPrintable(nameOf(m_window->activeFocusItem())));
    QVERIFY2(above->property("name").toString() == start, qPrintable(nameOf(above) + u' ' + QString::fromUtf8(above->metaObject()->className()) + u' ' + above->property("name").toString()));
}

// The ring stays on the control Tab reached while what holds it moves: the browser menu scrolled
// under the keyboard's switch, and the menu's panel moved, bring the ring along at once.
void ThemedScreensTest::ringFollowsItsControlAsItsListScrolls()
{
    m_state->theme()->setThemeMode(uikit::ThemeMode::Dark);
    QQuickItem *panel = nullptr;
    home::HomeBackgroundNotifier *background = nullptr;
    openScreen(u"menu"_s, QString(), background, panel);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(panel);
    restPointer();
    QQuickItem *ring = focusRing();
    QVERIFY(ring);
    QQuickItem *body = findItem(panel, u"menuTilesBody"_s);
    QVERIFY(body);
    const auto contentY = [body] { return body->property("contentY").toReal(); };
    // Tab to the last row, at the end of the scrolled list.
    QQuickItem *last = findItem(panel, u"tile-customize_menu"_s);
    QVERIFY(last);
    QQuickItem *focused = nullptr;
    for (int presses = 0; presses < 80 && !focused; ++presses) {
        QTest::keyClick(m_window.get(), Qt::Key_Tab);
        if (last->isAncestorOf(m_window->activeFocusItem()) || last == m_window->activeFocusItem())
            focused = m_window->activeFocusItem();
    }
    QVERIFY(focused);
    QVERIFY(contentY() > 40);
    const auto sceneBox = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    const auto ringRound = [&] {
        const QRectF box = sceneBox(focused);
        const QRectF around = sceneBox(ring);
        // Round it, a few pixels out on each side.
        return ring->isVisible() && around.contains(box) && around.width() - box.width() <= 8 && around.height() - box.height() <= 8;
    };
    QVERIFY(ringRound());
    // The list scrolled back by 30 px, as the wheel would: no wait, the ring is there already.
    const QRectF before = sceneBox(focused);
    body->setProperty("contentY", contentY() - 30);
    QCOMPARE(sceneBox(focused).y(), before.y() + 30);
    QVERIFY2(ringRound(), qPrintable(u"ring at %1, control at %2"_s.arg(sceneBox(ring).y()).arg(sceneBox(focused).y())));
    // The panel moved aside.
    panel->setX(panel->x() - 50);
    QVERIFY2(ringRound(), qPrintable(u"ring at %1, control at %2"_s.arg(sceneBox(ring).x()).arg(sceneBox(focused).x())));
    // Scrolled out of its list's sight, the ring goes with it (it is not drawn over what lies
    // beyond the list).
    body->setProperty("contentY", 0.0);
    QVERIFY(!sceneBox(body).intersects(sceneBox(focused)));
    QVERIFY(!ring->isVisible());
}

void ThemedScreensTest::avatarPicturesReadOnTheirGround_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// The anonymous set-up's avatar pictures are the emoji font's, in its own colours: each chip's
// picture, and each picture in the preview on each avatar colour, stands out from what is drawn
// right behind it (its plate, or the card or colour when it needs none) as a symbol at 3:1; the
// preview's ink at 3:1 on each point of its gradient.
void ThemedScreensTest::avatarPicturesReadOnTheirGround()
{
    QFETCH(bool, dark);
    m_state->theme()->setThemeMode(dark ? uikit::ThemeMode::Dark : uikit::ThemeMode::Light);
    home::HomeBackgroundNotifier *background = nullptr;
    QQuickItem *page = nullptr;
    openScreen(u"anonymousSetup"_s, QString(), background, page);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(page);
    restPointer();
    const auto namedUnder = [](QQuickItem *root, const QString &name) {
        QList<QQuickItem *> found;
        for (QList<QQuickItem *> queue{root}; !queue.isEmpty();) {
            QQuickItem *item = queue.takeFirst();
            queue.append(item->childItems());
            if (item->objectName() == name && item->isVisible())
                found << item;
        }
        return found;
    };
    QList<QQuickItem *> chips;
    QTRY_VERIFY_WITH_TIMEOUT((chips = namedUnder(page, u"emojiChipText"_s)).size() == 24, 10000);
    // What is drawn right behind a picture: the window drawn again with the picture's text taken
    // out (its plate, if any, stays). Its ink is what changed; the ground, the most common colour
    // there in the second drawing; the picture reads by its pixel that stands out most from it.
    const auto read = [this](QQuickItem *item) {
        const QString text = item->property("text").toString();
        const QImage with = m_window->grabWindow();
        item->setProperty("text", QString());
        const QImage without = m_window->grabWindow();
        item->setProperty("text", text);
        const QRect rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect() & with.rect();
        QHash<QRgb, int> behind;
        QList<QRgb> ink;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (const QRgb drawn = with.pixel(x, y) | 0xFF000000, under = without.pixel(x, y) | 0xFF000000; drawn != under)
                    ink << drawn, ++behind[under];
        if (behind.isEmpty())
            return std::pair{0.0, QRgb(0)};
        const QRgb ground = std::max_element(behind.cbegin(), behind.cend()).key();
        double best = 1;
        for (const QRgb pixel : std::as_const(ink))
            best = std::max(best, contrast(pixel, ground));
        return std::pair{best, ground};
    };
    QStringList weak;
    for (QQuickItem *chip : std::as_const(chips)) {
        const auto [ratio, ground] = read(chip);
        if (ratio < 3.0)
            weak << u"%1 %2 on %3"_s.arg(chip->property("text").toString()).arg(ratio, 0, 'f', 2).arg(QColor(ground).name());
    }
    // The moon chosen, on each colour the preview can take.
    QQuickItem *moon = nullptr;
    for (QQuickItem *chip : std::as_const(chips))
        if (chip->property("text").toString() == u"\U0001F319"_s)
            moon = chip->parentItem();
    QVERIFY(moon && clickItem(moon));
    QQuickItem *preview = findItem(page, u"avatarPreview"_s);
    QVERIFY(preview);
    const QList<QQuickItem *> inPreview = preview->childItems();
    const auto shown = std::find_if(inPreview.cbegin(), inPreview.cend(), [](QQuickItem *child) { return isTextItem(child); });
    QVERIFY(shown != inPreview.cend());
    QTRY_COMPARE((*shown)->property("text").toString(), u"\U0001F319"_s);
    QObject *setup = nullptr;
    for (QObject *child : page->findChildren<QObject *>())
        if (child->inherits("corvane::accounts::AnonSetupState"))
            setup = child;
    QVERIFY(setup);
    // The set-up starts on a pair drawn at random: every picture on every colour reads.
    const QVariantList colours = setup->property("colors").toList();
    QCOMPARE(colours.size(), 9);
    const QStringList emojis = setup->property("emojis").toStringList();
    QCOMPARE(emojis.size(), 24);
    for (const QString &emoji : emojis) {
        QVERIFY(setup->setProperty("emoji", emoji));
        QCOMPARE((*shown)->property("text").toString(), emoji);
        for (const QVariant &colour : colours) {
            QVERIFY(setup->setProperty("color", colour));
            const auto [ratio, ground] = read(*shown);
            if (ratio < 3.0)
                weak << u"the preview's %1 on %2: %3 on %4"_s.arg(emoji, colour.value<QColor>().name()).arg(ratio, 0, 'f', 2).arg(QColor(ground).name());
        }
    }
    // Its ink (a sign the font lacks is drawn in it, 48 px high: a picture, 3:1) reads on every
    // point of the gradient, both ends as well: the avatar drawn with no picture and no plate, each
    // pixel inside its round edge.
    QQuickItem *plate = findItem(page, u"avatarPlate"_s);
    QVERIFY(plate);
    for (const QVariant &colour : colours) {
        QVERIFY(setup->setProperty("color", colour));
        const QRgb ink = (*shown)->property("color").value<QColor>().rgb();
        const QString text = (*shown)->property("text").toString();
        (*shown)->setProperty("text", QString());
        plate->setVisible(false);
        const QImage ground = m_window->grabWindow();
        plate->setVisible(true);
        (*shown)->setProperty("text", text);
        const double ratio = ground.devicePixelRatio();
        const QRectF disc = preview->mapRectToScene(QRectF(0, 0, preview->width(), preview->height()));
        const QPointF centre = disc.center() * ratio;
        const double inside = (disc.width() / 2 - 1.5) * ratio;
        double worst = 21;
        QRgb worstAt = 0;
        for (int y = int(centre.y() - inside); y <= int(centre.y() + inside); ++y)
            for (int x = int(centre.x() - inside); x <= int(centre.x() + inside); ++x) {
                if (std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y()) > inside || !ground.rect().contains(x, y))
                    continue;
                const QRgb under = ground.pixel(x, y) | 0xFF000000;
                if (const double at = contrast(ink, under); at < worst)
                    worst = at, worstAt = under;
            }
        QVERIFY2(worst < 21, "no pixel of the avatar was read");
        if (worst < 3.0)
            weak << u"the preview's ink %1 on %2: %3 on %4"_s.arg(QColor(ink).name(), colour.value<QColor>().name()).arg(worst, 0, 'f', 2).arg(QColor(worstAt).name());
    }
    QVERIFY2(weak.isEmpty(), qPrintable(weak.join(u", "_s)));
}

CORVANE_WEBENGINE_TEST_MAIN(ThemedScreensTest)
#include "themedscreenstest.moc"
