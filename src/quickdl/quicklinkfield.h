#pragma once

#include "platform/canceltoken.h"
#include "platform/clock.h"
#include <QCoro/QCoroTask>

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::platform {
class Clipboard;
class HttpClient;
}

namespace corvane::uikit {
class Picture;
}

namespace corvane::quickdl {

// The quick-download screen's link field: its text and whether it holds a link, the link preview
// made from the text alone, the automatic analysis a moment after a link arrives (a home page goes
// to the browser instead), the clipboard check with the paste button's shake, and paste. The screen
// holds it and answers for it to the view; what lies outside the field it asks through Screen.
class QuickLinkField : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(bool isValidUrl READ isValidUrl NOTIFY changed)
    // The paste button shakes while this holds.
    Q_PROPERTY(bool shaking READ shaking NOTIFY changed)
    // The link's preview picture as the view loads it, through the picture provider; empty until
    // its bytes have come (and for good when they do not: the view shows the site's glyph).
    Q_PROPERTY(QString previewPicture READ previewPicture NOTIFY changed)
    Q_PROPERTY(QVariantMap linkPreview READ linkPreview NOTIFY changed)
    Q_PROPERTY(bool hasLinkPreview READ hasLinkPreview NOTIFY changed)
public:
    static constexpr qint64 kAutoSearchMs = 600;
    static constexpr qint64 kHomePageHandOffMs = 300;
    static constexpr qint64 kShakeMs = 2000;

    // What the field asks of the screen it serves.
    struct Screen {
        std::function<bool()> mounted;
        // The analysis of the field's link, and the browser with the field's text (or a given one).
        std::function<void()> analyse;
        std::function<void(std::optional<QString> text)> openInBrowser;
        // The link the result on show was made from, empty while none is.
        std::function<QString()> resultSource;
        std::function<void(const QString &message, bool isSuccess)> showToast;
    };
    // The preview picture comes through http; the clipboard check and paste read clipboard.
    QuickLinkField(platform::HttpClient &http, Screen screen, platform::Clipboard &clipboard, QObject *parent = nullptr);
    // A preview picture still coming is stopped.
    ~QuickLinkField() override;

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    bool isValidUrl() const { return m_isValidUrl; }
    // The text as a history entry gives it: a link, the history closed by the caller.
    void useLink(const QString &link);
    bool shaking() const { return m_shaking; }
    bool autoSearchPending() const { return m_autoSearchTimer.isActive(); }
    void cancelAutoSearch() { m_autoSearchTimer.cancel(); }

    Q_INVOKABLE void edit(const QString &text);
    Q_INVOKABLE void submit();
    Q_INVOKABLE void analyse();
    void autoSearchIfValid(const QString &link);
    Q_INVOKABLE void checkClipboard();
    Q_INVOKABLE void paste();
    // The text and the link preview go (quietly: the caller announces the change).
    void clear();
    void clearPreview();

    void loadLinkPreview(const QString &link);
    // Where the preview picture is fetched from; the bytes go to the view as previewPicture.
    QString previewUrl() const { return m_previewUrl.value_or(QString()); }
    QString previewPicture() const;
    // At most this much of a preview picture is read.
    static constexpr qint64 kMaxPreviewBytes = 8LL * 1024 * 1024;
    // Made at each read, so that its words follow the app's language.
    QVariantMap linkPreview() const;
    bool hasLinkPreview() const { return m_previewLink.has_value(); }
    // A link's platform key, and a platform's glyph (a navigation Glyph: text and font family) and colour.
    Q_INVOKABLE static QString platformKey(const QString &url);
    Q_INVOKABLE static QVariant platformIcon(const QString &name);
    Q_INVOKABLE static QString platformColor(const QString &name);

signals:
    void changed();

private:
    void openInBrowser(std::optional<QString> text = std::nullopt) { m_screen.openInBrowser(std::move(text)); }
    QCoro::Task<> fetchPreviewPicture(QString address, quint64 generation);

    platform::HttpClient &m_http;
    platform::Clipboard &m_clipboard;
    Screen m_screen;
    QString m_text;
    bool m_isValidUrl = false;
    std::optional<QString> m_previewUrl;
    std::shared_ptr<const uikit::Picture> m_previewPicture;
    // Bumped whenever the preview changes, so a late picture of an older link is dropped.
    quint64 m_previewGeneration = 0;
    // Stops the picture fetch under way: cancelled when the preview changes and when the field goes.
    platform::CancelToken m_previewStop;
    // The link the preview on show was made from.
    std::optional<QString> m_previewLink;
    platform::TimerHandle m_autoSearchTimer;
    bool m_shaking = false;
};

} // namespace corvane::quickdl
