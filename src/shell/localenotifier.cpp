/*
 * Holds the current locale, announces changes and stores the code for later runs. A change is
 * visible at once; the window is prepared next, and the code is stored only if that succeeds. One
 * notifier at a time can be offered to the rest of the program through a shared pointer that does
 * not own it.
 */
#include "shell/localenotifier.h"

#include "platform/prefsstore.h"
#include "platform/zone.h"
#include "shell/logging.h"
#include "shell/windowmanager.h"

#include <QPointer>

namespace corvane::shell {

using i18n::AppLocale;
using i18n::appLocaleCode;
using i18n::appLocaleFromCode;

namespace {
const QString kLanguageCode = QStringLiteral("languageCode");
const QString kInitialSize = QStringLiteral("windows_initial_window_size_v1");
}

namespace {

// QPointer becomes null when the notifier is destroyed, so offeredLocale() then returns null
// instead of a dangling pointer.
QPointer<LocaleNotifier> &offered()
{
    static QPointer<LocaleNotifier> notifier;
    return notifier;
}

} // namespace

LocaleNotifier *offeredLocale() { return offered().data(); }

void offerLocale(LocaleNotifier *notifier) { offered() = notifier; }

LocaleNotifier::LocaleNotifier(const AppLocale &initial, QObject *parent)
    : QObject(parent)
    , m_locale(initial)
{
}

QLocale LocaleNotifier::qlocale() const
{
    return i18n::formattingLocale(m_locale);
}

Qt::LayoutDirection LocaleNotifier::layoutDirection() const
{
    static const QStringList rtl{QStringLiteral("ar"), QStringLiteral("fa"), QStringLiteral("he"),
                                 QStringLiteral("ur")};
    return rtl.contains(appLocaleCode(m_locale)) ? Qt::RightToLeft : Qt::LeftToRight;
}

QCoro::Task<> LocaleNotifier::setLocale(AppLocale locale)
{
    // The locale is set and announced before the first co_await, so listeners don't wait for the
    // window.
    m_locale = locale;
    emit localeChanged();
    if (!co_await prepareWindowAndStore())
        qCInfo(lcShell) << "locale" << locale.textForm() << "kept for this run only";
}

QCoro::Task<bool> LocaleNotifier::prepareWindow()
{
    // Without a manager there is nothing to prepare, and true lets the code still be stored.
    if (!m_windowManager)
        co_return true;
    auto &prefs = platform::PrefsStore::instance();
    if (!co_await m_windowManager->ensureInitialized())
        co_return false;
    if (!co_await m_windowManager->setTitleBarHidden(true))
        co_return false;
    if (!co_await m_windowManager->setMinimumSize(QSize(760, 520)))
        co_return false;
    if (prefs.getBool(kInitialSize) != true) {
        if (!co_await m_windowManager->setSize(QSize(1280, 800)))
            co_return false;
        if (!co_await m_windowManager->center())
            co_return false;
        // Written only after both the size and the centring succeeded, so a failure in either
        // leaves the first-time setup to be tried again.
        prefs.setBool(kInitialSize, true);
    }
    co_return true;
}

QCoro::Task<bool> LocaleNotifier::prepareWindowAndStore()
{
    // Copied before the wait, since another setLocale() may replace m_locale meanwhile; this call
    // stores the code it started with.
    const AppLocale locale = m_locale;
    if (!co_await prepareWindow())
        co_return false;
    platform::PrefsStore::instance().setString(kLanguageCode, appLocaleCode(locale));
    co_return true;
}

void LocaleNotifier::setLocaleCode(const QString &code) { platform::Zone::spawn(setLocale(appLocaleFromCode(code))); }

} // namespace corvane::shell
