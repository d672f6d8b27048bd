#include "chrome/qrscanner.h"

#include "chrome/browserpagechromestate.h"
#include "platform/camerapermission.h"
#include "platform/jsliteral.h"
#include "platform/launcher.h"
#include "platform/messagebarhost.h"
#include "platform/servicehosts.h"
#include "settings/browserprefs.h"
#include "webview/iwebviewcontroller.h"
#include "webview/urlrules.h"

#include <QFile>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <utility>

namespace corvane::chrome::QrScanner {

namespace {

QUrl serviceBase(const char *service, const char *fallback)
{
    platform::ServiceHosts &hosts = platform::ServiceHosts::instance();
    hosts.setDefault(QLatin1String(service), QUrl(QLatin1String(fallback)));
    return hosts.baseUrl(QLatin1String(service));
}

// The user's search page for a scanned text, as the part before and the part after the encoded
// text: the address bar's own search (the chosen engine, a custom one or the assistant's), and the
// "search.web" service only when that is no web page.
std::pair<QString, QString> searchParts()
{
    // Letters and digits only, so every engine's encoding leaves it as it is.
    const QString marker = QStringLiteral("CorvaneScannedText7");
    const QString page = settings::BrowserPrefs::instance().buildSearchUrl(marker);
    const QUrl parsed(page, QUrl::StrictMode);
    const qsizetype at = page.indexOf(marker);
    const QString scheme = parsed.scheme().toLower();
    if (parsed.isValid() && (scheme == QLatin1StringView("https") || scheme == QLatin1StringView("http")) && at >= 0
        && page.indexOf(marker, at + 1) < 0)
        return {page.left(at), page.mid(at + marker.size())};
    QString search = serviceBase("search.web", "https://www.google.com").toString(QUrl::FullyEncoded);
    while (search.endsWith(u'/'))
        search.chop(1);
    return {search + QStringLiteral("/search?q="), QString()};
}

} // namespace

QUrl decoderUrl()
{
    serviceBase("qr.decoder", "corvane-asset://web");
    return platform::ServiceHosts::instance().url(QStringLiteral("qr.decoder"), QStringLiteral("jsQR.js"));
}

QString pageHtml()
{
    QFile file(QStringLiteral(":/corvane/chrome/qrscanner.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString html = QString::fromUtf8(file.readAll());
    const auto [searchHead, searchTail] = searchParts();
    html.replace(QLatin1StringView("@DECODER_URL@"), platform::jsStringLiteral(decoderUrl().toString(QUrl::FullyEncoded)));
    html.replace(QLatin1StringView("@DECODER_INTEGRITY@"), platform::jsStringLiteral(QString::fromLatin1(decoderIntegrity)));
    html.replace(QLatin1StringView("@SEARCH_HEAD@"), platform::jsStringLiteral(searchHead));
    html.replace(QLatin1StringView("@SEARCH_TAIL@"), platform::jsStringLiteral(searchTail));
    return html;
}

Outcome ensureCameraAndScan(platform::CameraPermission &camera, webview::IWebViewController *view,
                            platform::MessageBarHost *messages)
{
    using Status = platform::CameraPermission::Status;
    // A facility that cannot answer counts as granted: the page then says so itself when the
    // camera does not open.
    Status status = camera.status().value_or(Status::Granted);
    if (status != Status::Granted)
        status = camera.request().value_or(Status::Granted);
    const auto label = [](const char *key, const char *fallback) {
        return BrowserPageChromeState::browserChromeLabel(QLatin1String(key), QString::fromUtf8(fallback));
    };
    if (status == Status::PermanentlyDenied || status == Status::Restricted) {
        if (messages) {
            // Meant to stay until dismissed; the message bar still ends it after its longest time.
            const int id = messages->show(
                label("qa_qr_permission_blocked",
                      "Camera access is blocked. Enable it for Corvane in system settings to scan QR codes."),
                24 * 60 * 60 * 1000, label("open_settings", "Open settings"));
            auto connection = std::make_shared<QMetaObject::Connection>();
            auto closed = std::make_shared<QMetaObject::Connection>();
            *connection = QObject::connect(messages, &platform::MessageBarHost::actionTriggered, messages, [id, &camera](int shown) {
                if (shown == id)
                    camera.openAppSettings();
            });
            *closed = QObject::connect(messages, &platform::MessageBarHost::closed, messages,
                                       [id, connection, closed](int shown, platform::MessageBarHost::CloseReason) {
                                           if (shown != id)
                                               return;
                                           QObject::disconnect(*connection);
                                           QObject::disconnect(*closed);
                                       });
        }
        return Outcome::Blocked;
    }
    if (status == Status::Granted) {
        if (!view)
            return Outcome::NoView;
        view->loadHtml(pageHtml(), webview::UrlRules::internalScannerUrl()); // failures are ignored
        return Outcome::Loaded;
    }
    if (messages)
        messages->show(label("qa_qr_permission_denied", "Camera permission is required to scan QR codes."));
    return Outcome::Denied;
}

} // namespace corvane::chrome::QrScanner
