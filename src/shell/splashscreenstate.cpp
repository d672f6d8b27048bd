/*
 * Runs the first-launch onboarding: checks whether it was completed before, tracks the current
 * page and hands out the keys of its texts and art. start() spawns checkFirst(), which leads to
 * finished() when there is nothing to show. Otherwise onCta() asks the view to move on through
 * advanceRequested(), and the view sets the page afterwards. The last page's button and skip both
 * lead to finish(), which stores the flag before it reports finished().
 */
#include "shell/splashscreenstate.h"

#include "corvane_config.h"
#include "platform/prefsstore.h"
#include "shell/screencalls.h"
#include "platform/zone.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace corvane::shell {

namespace {

// The sense is inverted: a stored false means the onboarding is done. checkFirst() reads it and
// finish() writes it.
const QString kFirstLaunch = QStringLiteral("corvane_first_launch_v1");

struct PageInfo {
    const char *art;
    const char *title;
    const char *body;
    const char *tags[3]; // unused places are null
};

// The index is the page number. The count of eight is repeated in pageInfo(), setPage() and
// pageCount(), and ctaKey() and onCta() treat pages 6 and 7 specially, so adding or moving a page
// means changing them all.
const PageInfo kPages[] = {
    {"HeroArt", "ob_welcome_title", "ob_welcome_body", {"ob_c_private", "ob_c_fast", "ob_c_yours"}},
    {"ControlArt", "ob_browser_title", "ob_browser_body", {"ob_c_themes", "ob_c_adblocker", "ob_c_everysite"}},
    {"ExtensionsArt", "ob_ext_title", "ob_ext_body", {}},
    {"PlayerArt", "ob_video_title", "ob_video_body", {"ob_c_gestures", "ob_c_background", "ob_c_subtitles"}},
    {"PrivacyArt", "ob_shield_title", "ob_shield_body", {"ob_c_notracking", "ob_c_securedns", "ob_c_applock"}},
    {"MusicArt", "ob_music_title", "ob_music_body", {"ob_c_artist", "ob_c_genre", "ob_c_year"}},
    {"DefaultArt", "ob_default_title", "ob_default_body", {}},
    {"SmileArt", "ob_finale_title", "ob_finale_body", {}},
};

const PageInfo *pageInfo(int page) { return page >= 0 && page < 8 ? &kPages[page] : nullptr; }

} // namespace

SplashScreenState::SplashScreenState(QObject *parent)
    : QObject(parent)
{
}

void SplashScreenState::start()
{
    if (m_started)
        return;
    m_started = true;
    platform::Zone::spawn(checkFirst());
    // The version shown to users is the product's fixed version text.
    m_version = QStringLiteral(CORVANE_VERSION_TEXT);
    emit versionChanged();
}

QCoro::Task<> SplashScreenState::checkFirst()
{
    // Only a result equal to false counts as done; with any other the onboarding stays on screen.
    const bool first = platform::PrefsStore::instance().getBool(kFirstLaunch) != false;
    m_checking = false;
    emit checkingChanged();
    if (!first) {
        // Already done before: leave after the next frame without writing anything.
        QPointer<SplashScreenState> self(this);
        // The zero timer puts the signal off until control is back in the event loop, so
        // finished() is not emitted from inside start().
        QTimer::singleShot(0, this, [self] {
            if (self)
                emit self->finished();
        });
    }
    co_return;
}

void SplashScreenState::setPage(int page)
{
    // Clamping comes before the comparison: 12 becomes 7, and if page 7 is already shown no signal
    // follows.
    page = std::clamp(page, 0, 7);
    if (page == m_page)
        return;
    m_page = page;
    emit pageChanged();
}

QString SplashScreenState::ctaKey() const
{
    switch (m_page) {
    case 0:
        return QStringLiteral("ob_cta_get_started");
    case 6:
        return QStringLiteral("ob_set_default");
    case 7:
        return QStringLiteral("ob_cta_lets_go");
    default:
        return QStringLiteral("ob_cta_continue");
    }
}

QString SplashScreenState::titleKey(int page) const
{
    const PageInfo *p = pageInfo(page);
    return p ? QString::fromLatin1(p->title) : QString();
}

QString SplashScreenState::bodyKey(int page) const
{
    const PageInfo *p = pageInfo(page);
    return p ? QString::fromLatin1(p->body) : QString();
}

QStringList SplashScreenState::tagKeys(int page) const
{
    // Pages whose tags are {} have three null places and give an empty list, as does a page out of
    // range.
    QStringList keys;
    if (const PageInfo *p = pageInfo(page))
        for (const char *t : p->tags)
            if (t)
                keys << QString::fromLatin1(t);
    return keys;
}

QString SplashScreenState::artName(int page) const
{
    const PageInfo *p = pageInfo(page);
    return p ? QString::fromLatin1(p->art) : QString();
}

// A height of 700 gives 238; below about 559 the result stays at 190, above about 941 at 320.
double SplashScreenState::artHeight(double availableHeight) { return std::clamp(0.34 * availableHeight, 190.0, 320.0); }

// A height of 660 gives scale 1.0; from 858 upwards it stays at 1.3, below about 620 at 0.94.
double SplashScreenState::pageScale(double availableHeight) { return std::clamp(availableHeight / 660.0, 0.94, 1.3); }

void SplashScreenState::onCta()
{
    if (m_busy)
        return;
    if (m_page == 6) {
        // Not awaited: the pager moves on at once, whatever the user answers.
        platform::Zone::spawn(requestDefaultBrowser());
        emit advanceRequested();
    } else if (m_page == 7) {
        onFinishRequested();
    } else {
        emit advanceRequested();
    }
}

void SplashScreenState::onFinishRequested() { platform::Zone::spawn(finish()); }

void SplashScreenState::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

QCoro::Task<> SplashScreenState::finish()
{
    // Skip and the main button can both get here, so a second request during or after a successful
    // run must end without effect.
    if (m_busy || m_finished)
        co_return;
    // The object may be destroyed while the coroutine is suspended; members may be touched after
    // the await only when self is still set.
    QPointer<SplashScreenState> self(this);
    setBusy(true);
    try {
        co_await requestNotificationPermission();
        platform::PrefsStore::instance().setBool(kFirstLaunch, false);
    } catch (...) {
        if (self)
            setBusy(false);
        throw; // to the guarded zone; the onboarding stays and can be finished again
    }
    if (!self)
        co_return;
    // Set before the signal, so a handler that asks to finish again is turned away.
    m_finished = true;
    emit finished();
    // A handler of finished() may have deleted this object, hence the second check.
    if (self)
        setBusy(false);
}

} // namespace corvane::shell
