#include "shell/bootstrapstate.h"

#include "i18n/applocale.h"
#include "platform/prefsstore.h"
#include "platform/zone.h"
#include "shell/bootstrapservices.h"
#include "shell/localenotifier.h"
#include "shell/logging.h"
#include "uikit/sharedholders.h"
#include "uikit/themenotifier.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace corvane::shell {

using i18n::AppLocale;
using i18n::appLocaleFromCode;
using i18n::normalizeAppLocale;
using i18n::deviceLocale;

namespace {
const QString kFirstLaunch = QStringLiteral("corvane_first_launch_v1");
const QString kLanguageCode = QStringLiteral("languageCode");
} // namespace

BootstrapState::BootstrapState(platform::PrefsStore &prefs, QStringList launchArgs, BootstrapServices &services,
                               QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_launchArgs(std::move(launchArgs))
    , m_services(services)
{
    m_quickDownloader = m_services.createQuickDownloader();
    m_homeBackground = m_services.createHomeBackground();
    for (QObject *owned : {m_quickDownloader.data(), m_homeBackground.data()})
        if (owned)
            owned->setParent(this);
}

bool BootstrapState::launchOpensPage() const
{
    return m_services.launchOpensWebPage(m_launchArgs);
}

void BootstrapState::prepareLaunchPage(QQmlEngine &engine, const QSizeF &size, std::function<void()> ready)
{
    if (m_launchPageOpened)
        m_services.prepareLaunchPage(engine, size, std::move(ready));
    else
        ready();
}

BootstrapState::~BootstrapState()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    // The shared holders let go first, so nothing reads an object while it is being deleted; then
    // the objects in the reverse order they were handed out: coordinator first, it uses the downloader.
    auto &holders = uikit::SharedHolders::instance();
    if (holders.theme() == m_theme)
        holders.clear();
    delete m_shareCoordinator.data();
    delete m_quickDownloader.data();
    delete m_homeBackground.data();
}

void BootstrapState::start()
{
    m_theme = new uikit::ThemeNotifier(m_prefs, this);
    // A detached tab window shares the profile with the running program, whose window has the
    // onboarding: it opens on its tab whatever the flag says.
    m_firstLaunch = m_prefs.getBool(kFirstLaunch) != false && !m_launchArgs.contains(QStringLiteral("--isolated-window"));
    m_localeNotifier = new LocaleNotifier(normalizeAppLocale(deviceLocale()), this);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    m_services.installSiteStorePushHook();

    auto &holders = uikit::SharedHolders::instance();
    holders.setBootstrap(this);
    holders.setTheme(m_theme);
    offerLocale(m_localeNotifier);
    holders.setLocaleCode(m_localeNotifier->code());
    // The code holder is a plain value: it follows the locale through a rebuild.
    connect(m_localeNotifier, &LocaleNotifier::localeChanged, this, &BootstrapState::rebuild);
    // The text catalogs read the app's own locale value, never QLocale's rewrite of it.
    auto feedCatalogs = [this] {
        i18n::AppLocaleSource::instance().setLocale(m_localeNotifier->locale());
        m_toolkitTexts.apply(m_localeNotifier->locale());
    };
    connect(m_localeNotifier, &LocaleNotifier::localeChanged, this, feedCatalogs);
    feedCatalogs();
    if (m_windowManager)
        m_localeNotifier->setWindowManager(m_windowManager);

    // A returning user's launch with a web page asks for it before the first screen is made, so the
    // start screen makes the browser page with itself and the page's request waits for no frame.
    // A first launch keeps its onboarding, after which the page opens.
    if (!m_firstLaunch && launchOpensPage()) {
        makeShareCoordinator();
        m_launchPageOpened = m_services.openLaunchPage(m_shareCoordinator, m_launchArgs);
    }
    // The overlays wait for the frame after the root's first one: that frame is made only once the
    // first is on screen, and on a software renderer the page's request goes out while the first is drawn.
    if (m_launchPageOpened) {
        m_overlaysHeld = true;
        QPointer<BootstrapState> self(this);
        m_services.whenFirstFrame([self] {
            if (!self)
                return;
            self->m_services.whenNextFrame([self] {
                if (self && self->m_overlaysHeld) {
                    self->m_overlaysHeld = false;
                    emit self->overlaysHeldChanged();
                }
            });
        });
    }
    QTimer::singleShot(0, this, [this] { platform::Zone::spawn(initBackground()); });
}

void BootstrapState::makeShareCoordinator()
{
    if (m_shareCoordinator)
        return;
    QPointer<BootstrapState> self(this);
    m_shareCoordinator = m_services.createShareCoordinator(m_quickDownloader, [self] {
        if (self)
            self->openHomeForIncomingShare();
    });
    if (m_shareCoordinator)
        m_shareCoordinator->setParent(this);
}

QCoro::Task<> BootstrapState::initBackground()
{
    QPointer<BootstrapState> self(this);
    platform::Zone::spawn(m_services.initQuickDownloader(m_quickDownloader));
    platform::Zone::spawn(m_services.initBackgroundDownloads());
    makeShareCoordinator();
    // The launch's links and files are taken in once the first frame is made (it may already be).
    m_services.whenFirstFrame([self] {
        if (!self)
            return;
        auto intake = [](QPointer<BootstrapState> state) -> QCoro::Task<> {
            co_await state->m_services.startShareCoordinator(state->m_shareCoordinator);
            if (state && !state->m_launchArgs.isEmpty() && !state->m_launchPageOpened)
                co_await state->m_services.handleLaunchArguments(state->m_shareCoordinator, state->m_launchArgs);
        };
        platform::Zone::spawn(intake(self));
    });
    m_backend = m_services.createBackend();
    if (m_backend)
        m_backend->setParent(this);
    if (const auto code = m_prefs.getString(kLanguageCode); code && !code->isEmpty()) {
        co_await m_localeNotifier->setLocale(appLocaleFromCode(*code));
    } else {
        auto prepared = m_localeNotifier->prepareWindow();
        if (!co_await prepared)
            qCDebug(lcShell) << "window not prepared at start";
    }
    if (!self)
        co_return;
    rebuild();
    platform::Zone::spawn(m_services.initAccounts());
    co_await startNotifications();
    if (self)
        emit backgroundStartFinished();
}

QCoro::Task<> BootstrapState::startNotifications()
{
    QPointer<BootstrapState> self(this);
    try {
        QObject *service = m_services.notificationService();
        m_notifications = service;
        co_await m_services.loadNotificationsEnabled(service);
        co_await m_services.initializeNotifications(service);
        if (!self)
            co_return;
        co_await m_services.setNotificationLanguage(service, m_localeNotifier->code());
        if (self)
            rebuild();
    } catch (const std::exception &e) {
        qCDebug(lcShell) << "notifications not started:" << e.what();
        if (self) {
            m_notifications = nullptr;
            rebuild();
        }
    }
}

QCoro::Task<> BootstrapState::maybeSetDeviceLocale(AppLocale locale)
{
    const auto stored = m_prefs.getString(kLanguageCode);
    if (stored && !stored->isEmpty())
        co_return;
    co_await m_localeNotifier->setLocale(normalizeAppLocale(locale));
}

void BootstrapState::openHomeForIncomingShare()
{
    if (!m_firstLaunch)
        return;
    m_firstLaunch = false;
    rebuild();
}

void BootstrapState::rebuild()
{
    auto &holders = uikit::SharedHolders::instance();
    holders.setLocaleCode(m_localeNotifier->code());
    emit rebuilt();
}

bool BootstrapState::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange)
        platform::Zone::spawn(maybeSetDeviceLocale(deviceLocale()));
    return QObject::eventFilter(watched, event);
}

} // namespace corvane::shell
