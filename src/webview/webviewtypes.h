#pragma once

#include <QMetaType>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

namespace corvane::webview {

Q_NAMESPACE
QML_NAMED_ELEMENT(WebView)

// The JavaScript world a script runs in. Scripts that talk to the app run in the isolated
// application world, where the page's own code cannot reach the channels.
enum class ScriptWorld { Main = 0,
                         Application = 1 };
Q_ENUM_NS(ScriptWorld)

// Worlds past the application's, each apart from every other: the engine numbers them up to 256.
// A script run in one of them talks to the app only through the two page-script channels, and a
// message from there is known by the world it came from (see ChannelMessage::world).
inline constexpr int firstOwnWorld = 2;
inline constexpr int lastOwnWorld = 256;
constexpr ScriptWorld ownWorld(int number) { return ScriptWorld(number); }
constexpr bool isOwnWorld(ScriptWorld world) { return int(world) >= firstOwnWorld && int(world) <= lastOwnWorld; }

// What a page asked the engine itself for (the engine's own permission request).
enum class EngineFeature { Notifications,
                           Geolocation,
                           Microphone,
                           Camera,
                           CameraAndMicrophone,
                           Other };
Q_ENUM_NS(EngineFeature)

// What kind of failure the page error overlay shows.
// HttpsUnavailable: HTTPS-only sent a plain http:// page to https://, and that failed; the page may
// still be opened over http (continueOverHttp).
enum class PageErrorKind { None,
                           NoInternet,
                           PageUnavailable,
                           Certificate,
                           Blocked,
                           Generic,
                           HttpsUnavailable };
Q_ENUM_NS(PageErrorKind)

// What the page shown says about its connection, as the security marker of the address bar tells
// it. Secure: the document loaded over TLS that the engine trusted, and nothing it loaded since
// came in the clear. NotSecure: a plain http document, a secure one that loaded something over
// http, or a certificate the engine refused. None: nothing to tell (loading, never loaded, the
// program's own pages, a failure of another kind).
enum class PageSecurity { None,
                          Secure,
                          NotSecure };
Q_ENUM_NS(PageSecurity)

// The answer of a script run with result: the JSON text of the script's value.
struct ScriptResult {
    bool ok = false;
    QString json;
    QString error;
};

// One message a page posted on a named channel. The tab and the page address are the view's own at
// the time the message arrived; nothing in the payload is taken as who sent it.
struct ChannelMessage {
    QString channel;
    QString tabId;
    QUrl pageUrl;
    QString payload;
    // The world the message was posted in: the application's for the web channel (which also relays
    // the page's own window messages), or one of the own worlds, whose mail the view collects itself.
    ScriptWorld world = ScriptWorld::Application;
};

// A navigation about to happen in a view, for the navigation delegate.
struct NavigationRequest {
    QUrl url;
    bool isMainFrame = true;
    bool userInitiated = false; // a real input event of the user led to it (never a page's claim)
    int navigationType = 0;     // the engine's navigation type (link, typed, form, back/forward, reload, redirect, other)
};

// The web engine's net error codes the host tells apart.
namespace NetError {
constexpr int Aborted = -3;
constexpr int BlockedByClient = -20;
constexpr int BlockedByAdministrator = -22;
constexpr int ConnectionRefused = -102;
constexpr int InternetDisconnected = -106;
constexpr int NameNotResolved = -105;
constexpr int AddressUnreachable = -109;
} // namespace NetError

} // namespace corvane::webview

Q_DECLARE_METATYPE(corvane::webview::ScriptResult)
Q_DECLARE_METATYPE(corvane::webview::ChannelMessage)
