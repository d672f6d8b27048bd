#include "quickdl/install.h"

#include "downloads/services.h"
#include "navigation/browsersession.h"
#include "platform/logging.h"
#include "quickdl/logging.h"
#include "quickdl/quickdownloadpagestate.h"
#include "shell/appnavigator.h"
#include "shell/sharedholders.h"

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
        auto closed = std::make_shared<PageClosed>();
        auto result = std::make_shared<std::optional<QString>>();
        const bool shown = shell::AppNavigator::instance().pushForResult(
            navigation::BrowserSession::instance().pageView(), properties, [closed, result](const QVariant &value) {
                if (value.isValid() && !value.isNull() && !value.toString().isEmpty())
                    *result = value.toString();
                emit closed->closed();
            });
        if (!shown) {
            qCWarning(lcQuickdl) << "the browser page could not be shown";
            co_return std::nullopt;
        }
        co_await qCoro(closed.get(), &PageClosed::closed);
        co_return *result;
    }
};

// Without a reporter, failures are only written to the log, without query strings.
class LoggingFailureReporter : public downloads::IFailureReporter {
public:
    void report(const QString &error, const QVariantMap &meta, const QString &platform, const QString &url) override
    {
        qCInfo(lcQuickdl).noquote() << "failure report:" << platform << platform::redactUrlForLog(url)
                                    << platform::redactUrlsInText(error) << meta;
    }
};

} // namespace

IBrowserOpener &navigatorBrowserOpener()
{
    static NavigatorBrowserOpener opener;
    return opener;
}

void install(const InstallServices &services)
{
    static YoutubeSource videoSite;
    static ServiceBackend backend;
    IBrowserOpener &browser = navigatorBrowserOpener();
    static LoggingFailureReporter reporter;
    QuickDownloadPageState::setDefaultServices({
        .videoSite = &videoSite,
        .backend = &backend,
        .browser = &browser,
        .reporter = services.reporter ? services.reporter : &reporter,
        .makeExtractor = [] { return std::make_shared<OnDeviceExtractor>(); },
        .enableFloatingButton =
            [] {
                // The quick downloader service offers the floating button once it is built.
                QObject *service = shell::SharedHolders::instance().quickDownloader();
                if (!service || service->metaObject()->indexOfMethod("enableFloatingButton()") < 0)
                    return;
                QMetaObject::invokeMethod(service, "enableFloatingButton");
            },
        .streams = services.streams,
        .downloadSucceeded = services.downloadSucceeded,
        .sessionStarted = services.sessionStarted,
    });
    shell::AppNavigator::instance().registerRoute(QLatin1String(kQuickDownloadRoute),
                                                  QUrl(QStringLiteral("qrc:/Corvane/Quickdl/qml/QuickDownloadHost.qml")));
}

bool openQuickDownload(const QString &url, bool startInAudioMode, bool autoStartAfterSearch)
{
    return shell::AppNavigator::instance().pushRoute(QLatin1String(kQuickDownloadRoute),
                                                     {{QStringLiteral("url"), url},
                                                      {QStringLiteral("startInAudioMode"), startInAudioMode},
                                                      {QStringLiteral("autoStartAfterSearch"), autoStartAfterSearch}});
}

} // namespace corvane::quickdl

#include "install.moc"
