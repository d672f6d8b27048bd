/*
 * Joins the quick downloader to the rest of the program: it supplies the start-up steps of the
 * service, registers the screen's route and adapts both to the interfaces other modules use.
 * installService() runs none of the steps itself but returns them for the start-up sequence.
 * install() builds the screens, and openQuickDownload() relies on the route it registers. Adapters
 * that may be used without a service have a fixed answer for that case. The router, clipboard and
 * other services captured by reference must outlive what is made here.
 */
#include "quickdl/install.h"

#include "downloads/backgrounddownloadservice.h"
#include "downloads/services.h"
#include "navigation/browsersession.h"
#include "platform/clipboard.h"
#include "platform/logging.h"
#include "platform/prefsstore.h"
#include "platform/videoplayer.h"
#include "quickdl/logging.h"
#include "downloadsui/downloadsrouter.h"
#include "downloadsui/linkstorageservice.h"
#include "navigation/mainnavcontrollerstate.h"
#include "quickdl/floatingquickdownloaderstate.h"
#include "platform/messagebarhost.h"
#include "quickdl/quickdownloaderservice.h"
#include "quickdl/quickdownloadpagestate.h"
#include "quickdl/quicklinks.h"
#include "settings/browserprefs.h"
#include "settings/neighbours.h"
#include "platform/appnavigator.h"

#include <QMetaObject>
#include <QUrl>

#include <qcoro/qcorosignal.h>

namespace corvane::quickdl {

namespace {

// Opens once the browser page has gone.
class PageClosed : public QObject {
    Q_OBJECT
signals:
    void closed();
};

// Hands the screen's links to the browser page on the app navigator and waits for it to close.
class NavigatorBrowserOpener : public QObject, public IBrowserOpener {
    Q_OBJECT
public:
    // Suspends until the page closes and gives the text it returned. The answer is nullopt both
    // when the page returned nothing and when it could not be shown.
    QCoro::Task<std::optional<QString>> openBrowserPage(BrowserPageRequest request) override
    {
        const QVariantMap properties{
            {QStringLiteral("initialUrl"), request.initialUrl},
            {QStringLiteral("isPrivate"), false},
            {QStringLiteral("asNewTab"), false},
            {QStringLiteral("signInCaptureDomain"), request.signInCaptureDomain},
            {QStringLiteral("failedLinks"), request.failedLinks},
            {QStringLiteral("closesItself"), true},
        };
        // Both objects are shared between the page's callback and this coroutine, so whichever of
        // the two ends first leaves them valid for the other.
        auto closed = std::make_shared<PageClosed>();
        auto result = std::make_shared<std::optional<QString>>();
        const bool shown = platform::AppNavigator::instance().pushForResult(
            navigation::BrowserSession::instance().pageView(), properties, [closed, result](const QVariant &value) {
                // An invalid, a null and an empty value all leave the result at nullopt, so the
                // caller has one case to handle. The result is stored before closed() is emitted,
                // because that signal resumes the coroutine that reads it.
                if (value.isValid() && !value.isNull() && !value.toString().isEmpty())
                    *result = value.toString();
                emit closed->closed();
            });
        if (!shown) {
            // With no page on screen there is no closing to wait for, so the coroutine ends here
            // instead of suspending.
            qCWarning(lcQuickdl) << "the browser page could not be shown";
            co_return std::nullopt;
        }
        // The wait begins after the push has returned and relies on the page closing later than
        // that, since a signal is not kept for someone who starts waiting afterwards.
        co_await qCoro(closed.get(), &PageClosed::closed);
        co_return *result;
    }
};

// Without a reporter, failures are only written to the log, without query strings.
class LoggingFailureReporter : public downloads::IFailureReporter {
public:
    void report(const QString &error, const QVariantMap &meta, const QString &platform, const QString &url) override
    {
        // The error text may quote addresses of its own, so it is redacted separately from the
        // url.
        qCInfo(lcQuickdl).noquote() << "failure report:" << platform << platform::redactUrlForLog(url)
                                    << platform::redactUrlsInText(error) << meta;
    }
};

// The settings screens' switches, following the service once it is there.
class ServiceSwitches : public settings::QuickDownloaderSwitches {
public:
    void follow(QuickDownloaderService *service)
    {
        // The service's signal is passed on as the switches' own, so a settings screen connects to
        // one object that exists before the service does.
        connect(service, &QuickDownloaderService::changed, this, &QuickDownloaderSwitches::changed);
        // The getters can answer differently from the moment there is a service, so the screens
        // are told now and not at its next change.
        emit changed();
    }
    bool clipboardAutoDetect() const override
    {
        // The service is looked up on each call and no pointer is kept. Without one, this switch
        // reads as on and the floating button as off, and the setters do nothing.
        QuickDownloaderService *s = QuickDownloaderService::current();
        return s ? s->clipboardAutoDetectEnabled() : true;
    }
    bool floatingButton() const override
    {
        QuickDownloaderService *s = QuickDownloaderService::current();
        return s && s->floatingButtonEnabled();
    }
    void setClipboardAutoDetectEnabled(bool enabled) override
    {
        if (QuickDownloaderService *s = QuickDownloaderService::current())
            s->setClipboardAutoDetectEnabled(enabled);
    }
    void setFloatingButtonEnabled(bool enabled) override
    {
        if (QuickDownloaderService *s = QuickDownloaderService::current())
            s->setFloatingButtonEnabled(enabled);
    }
};

ServiceSwitches &switches()
{
    // Made on first use and shared by installService() and settingsSwitches(), so the object the
    // settings screens hold is the one that follows the service.
    static ServiceSwitches instance;
    return instance;
}

desktop::ShareIntentCoordinator::QuickDownloader shareIntake(QObject *object)
{
    // An object of another type casts to null, and the functions below then behave as if there
    // were no service. Each holds its own copy of the weak pointer, so they may be called after
    // the service has gone.
    QPointer<QuickDownloaderService> service = qobject_cast<QuickDownloaderService *>(object);
    desktop::ShareIntentCoordinator::QuickDownloader q;
    q.stashPendingUrl = [service](const QString &url) {
        if (service)
            service->stashPendingUrl(url);
    };
    q.takePendingUrl = [service]() -> std::optional<QString> { return service ? service->takePendingUrl() : std::nullopt; };
    // Without a service there is no record of handled shares to consult, so the address is let
    // through instead of being dropped.
    q.shouldProcessShareUrl = [service](const QString &url) { return !service || service->shouldProcessShareUrl(url); };
    q.recordShareHandled = [service](const QString &url) {
        if (service)
            service->recordShareHandled(url);
    };
    // A web address handed to the program (its command line, a second start, the system's "open
    // with") opens in a tab, as a desktop browser's must; the overlay offers the links the user
    // pastes, types or copies.
    q.showDownloader = [](const QString &url) { navigation::BrowserSession::instance().openInNewTab(url); };
    q.showTextSearch = [service](const QString &text) {
        if (service)
            service->showTextSearch(text);
    };
    q.showImageSearch = [service](const QString &target, bool isLocalFile) {
        if (service)
            service->showImageSearch(target, isLocalFile);
    };
    q.hideDownloader = [service](bool dismiss) {
        if (service)
            service->hideDownloader(dismiss);
    };
    q.requestOpenHomeForShare = [service] {
        if (service)
            service->requestOpenHomeForShare();
    };
    return q;
}

// Where the overlay's cards lead in the program: the quick-download screen, the browser page, the
// saved links, the clipboard and the message bar.
OverlayActions programOverlayActions(downloadsui::DownloadsRouter &router, platform::Clipboard &clipboard)
{
    // The router and the clipboard are captured by reference, so they must outlive the service
    // that is given these actions. The other functions find their targets when they are called.
    return {
        .openQuickDownload = [](const QString &url, bool audio, bool autoStart) { openQuickDownload(url, audio, autoStart); },
        .openBrowser =
            [](const QString &url, const QString &uploadPath) {
                // Not private, not a new tab, nothing failed yet; the image-search page gets the file.
                platform::AppNavigator::instance().push(QVariant(navigation::BrowserSession::instance().pageView()),
                                                        {{QStringLiteral("initialUrl"), url},
                                                         {QStringLiteral("isPrivate"), false},
                                                         {QStringLiteral("asNewTab"), false},
                                                         {QStringLiteral("imageSearchUploadPath"), uploadPath},
                                                         {QStringLiteral("failedLinks"), QStringList{}}});
            },
        .openLinkStorage = [&router](const QString &url) { router.openLinkStorage(url); },
        .copyText = [&clipboard](const QString &text) { clipboard.setText(text); },
        .showMessage =
            [](const QString &text, int ms) {
                // A message still on the bar is taken down first, so that the new one gets its own
                // full time.
                platform::MessageBarHost::instance().dismiss();
                platform::MessageBarHost::instance().show(text, ms);
            },
    };
}

} // namespace

ServiceStartup installService(downloadsui::DownloadsRouter &router, platform::Clipboard &clipboard)
{
    ServiceStartup startup{
        .create =
            [&router, &clipboard]() -> QObject * {
            auto *service = new QuickDownloaderService(programOverlayActions(router, clipboard), nullptr);
            switches().follow(service);
            // The overlay and the start screen read it from the quick downloader's own offer.
            QuickDownloaderOffer::instance().offer(service);
            return service;
        },
        .initialize =
            [](QObject *object) {
                // The object comes back as the plain QObject that create returned, hence the cast;
                // anything else is passed over.
                if (auto *service = qobject_cast<QuickDownloaderService *>(object))
                    service->initialize();
            },
        .shareIntake = &shareIntake,
        .floatingOverlay = QUrl(QStringLiteral("qrc:/Corvane/Quickdl/qml/FloatingQuickDownloader.qml")),
    };
    return startup;
}

void offerLink(const QString &link)
{
    // A link that arrives before there is a service is dropped, not kept for later.
    if (QuickDownloaderService *s = QuickDownloaderService::current())
        s->showDownloader(link, false, true, QStringLiteral("paste"));
}

void withdrawOffer(const QString &link)
{
    if (QuickDownloaderService *s = QuickDownloaderService::current())
        s->withdrawOffer(link);
}

int homeRequestCount()
{
    // Read from the offer that followHomeRequests() watches, so its callback finds here the count
    // of the very service it was told about.
    QuickDownloaderService *s = QuickDownloaderOffer::instance().service();
    return s ? s->openHomeRequestCount() : 0;
}

void followHomeRequests(QObject *context, std::function<void()> changed)
{
    // The service offered now, and each one offered after it in its place.
    auto followed = std::make_shared<QMetaObject::Connection>();
    // The lambda is copied into the connection below and also called directly. The shared handle
    // lets both copies drop the same earlier connection.
    const auto follow = [context, changed, followed] {
        // On the first run the handle is still empty and disconnecting it does nothing. Later it
        // keeps a replaced service from calling back alongside the new one.
        QObject::disconnect(*followed);
        if (QuickDownloaderService *s = QuickDownloaderOffer::instance().service())
            *followed = QObject::connect(s, &QuickDownloaderService::changed, context, changed);
        // Called on every switch as well, since the count of a new service, or the 0 of none, may
        // differ from the last one read.
        changed();
    };
    // Both connections use context as receiver, so they end when it is destroyed.
    QObject::connect(&QuickDownloaderOffer::instance(), &uikit::OfferedObject::offeredChanged, context, follow);
    follow();
}

navigation::MainNavNeighbours::ClipboardMemory clipboardMemory()
{
    // Each function looks the service up when called, so the set can be handed out before the
    // service is made. Without one, detection reads as on, yet no text is accepted and no prompt
    // is claimed, and the two recording functions do nothing.
    return {.autoDetectEnabled =
                [] {
                    QuickDownloaderService *s = QuickDownloaderService::current();
                    return !s || s->clipboardAutoDetectEnabled();
                },
            .shouldProcess =
                [](const QString &text) {
                    QuickDownloaderService *s = QuickDownloaderService::current();
                    return s && s->shouldProcessClipboardContent(text);
                },
            .claimPrompt =
                [] {
                    QuickDownloaderService *s = QuickDownloaderService::current();
                    // Short-circuits to false without a service, so a caller shows the prompt only
                    // when a service has granted it.
                    return s && s->claimClipboardAutoDetectPrompt();
                },
            .setAutoDetectEnabled =
                [](bool enabled) {
                    if (QuickDownloaderService *s = QuickDownloaderService::current())
                        s->setClipboardAutoDetectEnabled(enabled);
                },
            .recordHandled =
                [](const QString &text) {
                    if (QuickDownloaderService *s = QuickDownloaderService::current())
                        s->recordClipboardHandled(text);
                }};
}

settings::QuickDownloaderSwitches &settingsSwitches() { return switches(); }

// Uses the same test as the overlay's cards, so a page and an offered link with the same address
// get the same answer.
bool isQuickDownloaderPage(const QUrl &url) { return QuickLinks::isQuickDownloadable(url.toString()); }

void openQuickDownloadForPage(const QUrl &url)
{
    // The mode follows the user's browser preference; the final false means the screen does not go
    // on by itself once its search is done.
    openQuickDownload(url.toString(), settings::BrowserPrefs::instance().preferAudioOnly(), false);
}

void followFloatingButton(QObject *context, std::function<void(bool)> apply)
{
    QuickDownloaderService *service = QuickDownloaderService::current();
    if (!service) {
        // With no service the stored preference is applied once, an unset one counting as off, and
        // nothing is followed. A caller that wants later changes has to call this after the
        // service has been created.
        apply(platform::PrefsStore::instance().getBool(QStringLiteral("floating_button_enabled")).value_or(false));
        return;
    }
    apply(service->floatingButtonEnabled());
    // The plain pointer is good here because the lambda runs on that service's own signal.
    // changed() also covers other settings, so apply may be called again with the value it already
    // has.
    QObject::connect(service, &QuickDownloaderService::changed, context,
                     [service, apply] { apply(service->floatingButtonEnabled()); });
}

IBrowserOpener &navigatorBrowserOpener()
{
    // One opener serves all callers: the state of a request lives in its own coroutine, so
    // requests that overlap do not mix.
    static NavigatorBrowserOpener opener;
    return opener;
}

// The strings are taken by value because the coroutine may suspend after its caller's arguments
// have gone. The link service is a reference and must stay alive until the task ends.
QCoro::Task<bool> storeInSavedLinks(downloadsui::LinkStorageService &links, QString url, QString title)
{
    const downloadsui::LinkResult stored = co_await links.add(std::move(url), std::move(title));
    // Only success or failure is passed on; the details of the result stop here.
    co_return stored.ok();
}

downloads::IFailureReporter &logOnlyFailureReporter()
{
    static LoggingFailureReporter reporter;
    return reporter;
}

// The screens' services are built from the members videoSite and backend, not from the argument,
// so both must stay declared ahead of screens: members are initialised in the order of their
// declaration. The extractor and the saved links are reached through captured references, which
// have to hold for as long as the screens can use them.
Installed::Installed(const InstallServices &services)
    : videoSite(services.videoSite)
    , backend(services.transfers)
    , screens(QuickDownloadScreenServices{
          .videoSite = videoSite,
          .backend = backend,
          .browser = navigatorBrowserOpener(),
          .reporter = services.reporter,
          .transfers = services.transfers,
          .queue = services.queue,
          .notices = services.notices,
          .storage = services.storage,
          // The screens' notices show where the download notices do.
          .notifier = services.notices.notifier(),
          .launcher = services.launcher,
          .http = services.http,
          .streams = services.streams,
          .makeExtractor = [&ffmpeg = services.ffmpeg] { return std::make_shared<OnDeviceExtractor>(ffmpeg); },
          .enableFloatingButton =
              [] {
                  // Looked up when the screen asks for it, since the service may be made after the
                  // screens.
                  if (QuickDownloaderService *service = QuickDownloaderService::current())
                      service->enableFloatingButton();
              },
          .downloadSucceeded = services.downloadSucceeded,
          .sessionStarted = services.sessionStarted,
          .storeLink = [&links = services.savedLinks](QString url, QString title) { return storeInSavedLinks(links, std::move(url), std::move(title)); },
          .makePlayer = services.players.video,
          .clipboard = services.clipboard,
          .secrets = services.secrets,
      })
{
}

Installed::~Installed()
{
    // While these screens live nobody else may take the name, so the route withdrawn is theirs.
    if (m_routed)
        platform::AppNavigator::instance().withdrawRoute(QString(platform::Routes::quickDownload));
}

std::unique_ptr<Installed> install(const InstallServices &services)
{
    // The route below carries the address of the screens member, so the object must not move while
    // the route stands. It is therefore made on the heap and handed over by pointer, and its
    // destructor withdraws the route.
    auto installed = std::make_unique<Installed>(services);
    platform::AppNavigator::instance().registerRoute(QString(platform::Routes::quickDownload),
                                                     QUrl(QStringLiteral("qrc:/Corvane/Quickdl/qml/QuickDownloadPage.qml")),
                                                     {{QStringLiteral("screens"), QVariant::fromValue(&installed->screens)}});
    // Set after the registration, so the destructor withdraws a route only if this function
    // registered one; an Installed made directly leaves the navigator alone.
    installed->m_routed = true;
    return installed;
}

bool openQuickDownload(const QString &url, bool startInAudioMode, bool autoStartAfterSearch)
{
    // Finds the page by its route name, so it depends on install() having run and its result still
    // being alive. The values here are those of this one opening, while the screens come with the
    // route.
    return platform::AppNavigator::instance().pushRoute(QString(platform::Routes::quickDownload),
                                                        {{QStringLiteral("url"), url},
                                                         {QStringLiteral("startInAudioMode"), startInAudioMode},
                                                         {QStringLiteral("autoStartAfterSearch"), autoStartAfterSearch}});
}

} // namespace corvane::quickdl

#include "install.moc"
