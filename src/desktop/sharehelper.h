#pragma once

#include "desktop/urlsanitizer.h"
#include "platform/sharesheet.h"

#include <QCoro/QCoroTask>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <optional>

namespace corvane::platform {
class HttpClient;
class PrefsStore;
}

namespace corvane::desktop {

// The one way to the system share sheet, made once by the program and handed to whoever shares: one sheet at a time (a request while one shows gets that
// sheet's result), a link cleaned first while "share_clean_links_v1" is on (absent: on), files
// checked before anything opens, and the sheet anchored to a 1x1 rectangle at the middle of the
// element that asked. There is no share sheet on this desktop, so requests end Unavailable.
class ShareHelper {
public:
    static constexpr QLatin1StringView cleanLinksKey{"share_clean_links_v1"};

    // The cleaning switch is kept in prefs (the program's, which outlives the helper).
    explicit ShareHelper(platform::PrefsStore &prefs)
        : m_prefs(prefs)
    {
    }
    ShareHelper(const ShareHelper &) = delete;
    ShareHelper &operator=(const ShareHelper &) = delete;

    // Each shows sheet (the program's, which outlives the call) and answers its outcome, or nothing
    // when nothing was shared. A link's short links are resolved through http (the program's, as
    // the sheet).
    QCoro::Task<std::optional<platform::ShareOutcome>> shareLink(platform::ShareSheet &sheet, QString link, QString subject, QRectF anchor,
                                                                 platform::HttpClient &http);
    QCoro::Task<std::optional<platform::ShareOutcome>> shareText(platform::ShareSheet &sheet, QString text, QString subject, QRectF anchor);
    QCoro::Task<std::optional<platform::ShareOutcome>> shareFiles(platform::ShareSheet &sheet, QStringList paths, QString subject, QRectF anchor);

    QCoro::Task<QString> cleanLink(QString link, platform::HttpClient &http);
    bool isCleanLinksEnabled() const;
    void setCleanLinksEnabled(bool enabled);

    // The anchor inside a view of this size for an element's rectangle (none: the view's middle).
    static QRectF originInsideView(QSizeF viewSize, std::optional<QRectF> element);

    // The sheet on screen now, which later requests wait for.
    struct InFlight;

private:
    QCoro::Task<std::optional<platform::ShareOutcome>> runShare(platform::ShareSheet &sheet, platform::ShareRequest request);
    std::shared_ptr<InFlight> m_inFlight;
    UrlSanitizer m_sanitizer;
    platform::PrefsStore &m_prefs;
};

// What a state made by QML shares through: the program's one helper (made by the composition, which
// attaches this table to the window's engine).
struct ShareViews {
    ShareHelper &share;
};

} // namespace corvane::desktop
