#pragma once

#include <QString>
#include <QUrl>

namespace corvane::platform {
class CameraPermission;
class MessageBarHost;
}
namespace corvane::webview {
class IWebViewController;
}

namespace corvane::chrome::QrScanner {

// The decoder script the scanner page falls back to: jsqr 1.4.0's dist/jsQR.js, bundled by the
// set-up script and served from the app's resources; the page loads it only with this digest.
inline constexpr char decoderIntegrity[] = "sha384-b5Ya4Bq3qCyz39m2ISh+4DxjAIljdeFwK/BsXLuj9gugaNwAcj/ia15fxNZL9Nlx";
// The decoder's address: "jsQR.js" under the "qr.decoder" service (the app's own assets by default).
QUrl decoderUrl();
// The scanner page: the camera in a frame, the engine's barcode detector or the decoder, and the
// result followed in the same tab (web links as they are, an e-mail address as a mail link,
// anything else as a search with the user's search engine).
QString pageHtml();

enum class Outcome { Loaded,
                     Blocked,
                     Denied,
                     NoView };
// The camera permission flow of the scanner, over the camera permission it is handed: a granted
// (or unknown) permission loads the page into view; a blocked one shows the blocked message with
// its settings action, a denied one the short message, on messages when there is a host. The
// permission must outlive the message's action.
Outcome ensureCameraAndScan(platform::CameraPermission &camera, webview::IWebViewController *view,
                            platform::MessageBarHost *messages);

} // namespace corvane::chrome::QrScanner
