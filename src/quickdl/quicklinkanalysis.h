#pragma once

#include "platform/required.h"
#include "quickdl/quickdownloadsources.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace corvane::platform {
class SecureStore;
}
namespace corvane::downloads {
class IFailureReporter;
}

namespace corvane::quickdl {

// Which analysis of the screen is current, and whether the screen shows: moving on to the next one,
// or the screen going, stops the backend requests of the one before and the reads of their answers.
class AnalysisGeneration {
public:
    AnalysisGeneration() = default;
    AnalysisGeneration(const AnalysisGeneration &) = delete;
    AnalysisGeneration &operator=(const AnalysisGeneration &) = delete;
    ~AnalysisGeneration() { m_reads.cancel(); }

    qint64 current() const { return m_current; }
    // The token of the current analysis's requests.
    const platform::CancelToken &reads() const { return m_reads; }
    qint64 next()
    {
        m_reads.cancel();
        m_reads = platform::CancelToken();
        return ++m_current;
    }
    bool mounted() const { return m_mounted; }
    void setMounted(bool mounted)
    {
        if (m_mounted && !mounted)
            next();
        m_mounted = mounted;
    }

private:
    qint64 m_current = 0;
    bool m_mounted = false;
    platform::CancelToken m_reads;
};

class QuickDownloadResult;

// What the link analysis works with.
struct QuickLinkAnalysisServices {
    IVideoSiteSource *videoSite = nullptr;
    IExtractionBackend *backend = nullptr;
    downloads::IFailureReporter *reporter = nullptr; // null: failures are only logged
    // The sites' sign-in cookies a backend fetch carries are read from here.
    platform::Given<platform::SecureStore> secrets;
};

// The analysis of a pasted or shared link: what it is (a torrent, a home page, a site only the
// browser can open, a video-site video or playlist, a page an extractor reads), the fetch of what
// can be downloaded from it with retries, sign-in and failure hand-offs, and the result with its
// qualities. It writes the screen's result and asks the screen, through Screen, for what lies
// outside its job. Every wait is followed by a currency check (still open, still the latest
// analysis, the link field unchanged), so a stale answer changes nothing.
class QuickLinkAnalysis : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool isFetching READ isFetching NOTIFY changed)
public:
    // What the analysis asks of the screen it serves.
    class Screen {
    public:
        virtual ~Screen() = default;
        virtual QString linkText() const = 0;
        virtual void setLinkText(const QString &text) = 0;
        virtual std::shared_ptr<IPageExtractor> extractor() const = 0;
        virtual void showToast(const QString &message, bool isSuccess) = 0;
        virtual QCoro::Task<void> openInBrowser(QString link) = 0;
        virtual void openInBrowserAfter(qint64 ms, const QString &link) = 0;
        virtual void enableFloatingButton() = 0;
        virtual void showTorrentHandoffDialog(const QString &link) = 0;
        virtual void showDownloadFailedDialog(const QString &link) = 0;
        virtual QCoro::Task<void> handleLoginRequired(QString source, QString platform) = 0;
        virtual void saveHistory(const QString &link) = 0;
        // The preview plays url, or stops; bumpPreview makes a start on its way stale.
        virtual void showPreview(const QString &url) = 0;
        virtual void releasePreview() = 0;
        virtual void bumpPreview() = 0;
        // A result is shown: a download may start by itself.
        virtual void resultShown() = 0;
    };
    using Services = QuickLinkAnalysisServices;

    QuickLinkAnalysis(Services services, QuickDownloadResult &result, Screen &screen, QObject *parent = nullptr);
    ~QuickLinkAnalysis() override;

    static QString openingInBrowserText();

    // Unmounted, the backend's request on its way and the read of its answer stop.
    void setMounted(bool mounted) { m_generation.setMounted(mounted); }
    bool isFetching() const { return m_isFetching; }
    qint64 fetchGeneration() const { return m_generation.current(); }
    // A fetch still on its way changes nothing, and its backend request stops.
    void invalidate() { m_generation.next(); }
    bool youtubeServiceReady() const { return m_youtubeServiceReady; }
    void setYoutubeServiceReady(bool ready) { m_youtubeServiceReady = ready; }

    QCoro::Task<void> process();
    // The analysis of the link field's text, from the view.
    Q_INVOKABLE void search() { process(); }
    bool isStaleFetch(qint64 generation, const QString &link) const;
    void initializeVideoSite();
    QCoro::Task<void> handleYouTubePlaylist(QString source, qint64 generation);
    QCoro::Task<void> verifyMediaItemTypes();
    void handleFetchFailedAfterRetries(const QString &source, const std::optional<QString> &lastError);

signals:
    void changed();
    void unfocusLinkFieldRequested();
    void scrollToVideoSectionRequested();
    void maintenanceSheetRequested(const QString &link);

private:
    // How a link is fetched: from the video site, the backend first, or the in-app extractor.
    struct Plan {
        bool videoSite = false;
        bool mainPlatform = false;
        bool backendFirst = false;
        bool inApp = false;
        int budget = 1;
    };
    // One attempt's outcome; brokenConnection: the way to the video site broke (by the failure's kind, not its words); end: the analysis is over (gone or stale) without a word.
    struct Fetched {
        std::optional<QVariantMap> result;
        std::optional<QString> loginPlatform;
        std::optional<QString> errorText;
        bool brokenConnection = false, end = false;
    };

    static Fetched ended();
    QCoro::Task<bool> routeElsewhere(QString source);
    void beginAnalysis(const QString &source);
    static Plan planFor(const QString &source);
    QCoro::Task<Fetched> fetchOnce(QString source, qint64 generation, Plan plan);
    QCoro::Task<Fetched> fetchFromExtractors(QString source, qint64 generation, bool inApp);
    QCoro::Task<Fetched> fetchFromVideoSite(QString source, qint64 generation);
    QCoro::Task<bool> stopAfterError(QString source, QString errorText, bool brokenConnection);
    QCoro::Task<void> askToSignIn(QString source, QString platform);
    void showResult(const QString &source, QVariantMap info);
    void setUpQualities(const QString &source);
    void endWithoutResult(const QString &source, const Plan &plan, const std::optional<QString> &lastError);
    void resetResultForNewAnalysis();
    void showPlaylist(const QString &source, const std::optional<QVariantMap> &preview, const QVariantList &videos);
    static QCoro::Task<void> scrollToResultLater(QPointer<QuickLinkAnalysis> self);
    static QCoro::Task<void> restartVideoSite(QPointer<QuickLinkAnalysis> self, IVideoSiteSource *site);
    static QMap<QString, QString> cookiesForLink(const QMap<QString, QString> &stored, const QString &link);

    Services m_services;
    QuickDownloadResult &m_result;
    Screen &m_screen;
    bool m_isFetching = false;
    AnalysisGeneration m_generation;
    bool m_youtubeServiceReady = false;
};

} // namespace corvane::quickdl
