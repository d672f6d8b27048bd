#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <source_location>

class QQmlEngine;
class QJSEngine;

namespace corvane::platform {

// The route names pages are registered and opened under.
namespace Routes {
// The full-screen audio player: file, playlist (a list of paths) and initialIndex.
inline constexpr QLatin1StringView audioPlayer{"/audio-player"};
// The media viewer: file, files (a list of paths; absent: the file alone) and initialIndex.
inline constexpr QLatin1StringView mediaViewer{"/media-viewer"};
// The language list the start-up shows, also opened from the settings and the assistant.
inline constexpr QLatin1StringView languageSelection{"/language-selection"};
// Screens the assistant and the desktop commands open by name; each is registered by the folder
// that owns it.
inline constexpr QLatin1StringView downloads{"/downloads"};
inline constexpr QLatin1StringView savedLinks{"/saved-links"};
inline constexpr QLatin1StringView storageManager{"/storage-manager"};
inline constexpr QLatin1StringView onlineVideoPlaylists{"/online-video-playlists"};
inline constexpr QLatin1StringView settings{"/settings"};
inline constexpr QLatin1StringView safetyCenter{"/safety-center"};
inline constexpr QLatin1StringView siteSettings{"/site-settings"};
inline constexpr QLatin1StringView gallery{"/gallery"};
inline constexpr QLatin1StringView lockedFolder{"/locked-folder"};
inline constexpr QLatin1StringView tabsManagement{"/tabs-management"};
inline constexpr QLatin1StringView account{"/account"};
inline constexpr QLatin1StringView paymentMethods{"/payment-methods"};
inline constexpr QLatin1StringView audioLibrary{"/audio-library"};
// Reader mode and the developer tools take the page's controller and url.
inline constexpr QLatin1StringView readerMode{"/reader-mode"};
inline constexpr QLatin1StringView devTools{"/dev-tools"};
inline constexpr QLatin1StringView help{"/help"};
inline constexpr QLatin1StringView notifications{"/notifications"};
// The quick-download screen: url, startInAudioMode and autoStartAfterSearch.
inline constexpr QLatin1StringView quickDownload{"/quick-download"};
// Parts a screen of a higher folder places inside itself (a Loader's or a pop-up's source, asked
// for with route()): the downloads pop-over and the download-complete pop-up, the first private
// tab's introduction and the site store's section of the apps sheet.
inline constexpr QLatin1StringView downloadsPopover{"/downloads-popover"};
inline constexpr QLatin1StringView downloadCompletePopup{"/download-complete-popup"};
inline constexpr QLatin1StringView privateBrowsingIntro{"/private-browsing-intro"};
inline constexpr QLatin1StringView siteStoreSection{"/site-store-section"};
} // namespace Routes

// The app-wide navigator: lets services open screens without a screen of their own. The root
// element's stack view carries out the requests.
class AppNavigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static AppNavigator &instance();
    static AppNavigator *create(QQmlEngine *, QJSEngine *);

    // A page by its QML URL or component, with initial properties.
    Q_INVOKABLE void push(const QVariant &page, const QVariantMap &properties = {});
    Q_INVOKABLE void pop();
    // Every page above the first one closes.
    Q_INVOKABLE void popToRoot() { emit popToRootRequested(); }
    // The page takes the top page's place: going back from it returns to the page below.
    Q_INVOKABLE void replace(const QVariant &page, const QVariantMap &properties = {});

    // Pages by route name ("/audio-player"), registered by the subsystem that owns them, so that
    // others open them without linking it. A screen that opens another on its own stack view asks
    // for the page by the route's name (empty for a route nobody registered). properties: what
    // every push of the route hands the page besides the pusher's own (the services its state is
    // made with); they win over a pusher's of the same name. owner: where the registration is
    // written. A name has one owner: its registration made again from the same place with the same
    // page and properties changes nothing (an install run twice), and any other registration of a
    // name taken ends the program at once, naming both owners, for a second page silently taking a
    // name would leave every opener of the first reaching the wrong screen.
    void registerRoute(const QString &name, const QUrl &page, const QVariantMap &properties = {},
                       std::source_location owner = std::source_location::current());
    // The named route leaves the registry, so that another page may be registered under its name
    // (a test that swaps the page it opens).
    void withdrawRoute(const QString &name);
    Q_INVOKABLE QUrl route(const QString &name) const { return m_routes.value(name).page; }
    // Pushes the named page; onClosed runs once it has left the stack. False when nothing was shown
    // (no such route, or the stack view made no page of it).
    bool pushRoute(const QString &name, const QVariantMap &properties, std::function<void()> onClosed);
    Q_INVOKABLE bool pushRoute(const QString &name, const QVariantMap &properties = {});
    // Pushes a page that may hand a result back: onClosed runs once it has left the stack, with
    // what the page gave closeWithResult (null when it was closed otherwise).
    bool pushForResult(const QUrl &page, const QVariantMap &properties, std::function<void(const QVariant &)> onClosed);
    // A page pushed for a result closes itself with it.
    Q_INVOKABLE void closeWithResult(QObject *page, const QVariant &result);
    // The root's stack view hands back the page it made for the push it was asked for.
    Q_INVOKABLE void reportPushed(QObject *page);

signals:
    void pushRequested(const QVariant &page, const QVariantMap &properties);
    void popRequested();
    void popToRootRequested();
    void replaceRequested(const QVariant &page, const QVariantMap &properties);

private:
    // Private so QML takes the process-wide instance from create().
    explicit AppNavigator(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    struct Route {
        QUrl page;
        QVariantMap properties;
        // "file:line" of the registration.
        QString owner;
    };
    QHash<QString, Route> m_routes;
    QHash<QObject *, QVariant> m_results;
    QPointer<QObject> m_pushed;
};

} // namespace corvane::platform
