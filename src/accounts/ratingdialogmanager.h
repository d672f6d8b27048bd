#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace corvane::platform {
class Launcher;
class PrefsStore;
} // namespace corvane::platform

namespace corvane::accounts {

// When to ask for a star rating: after the third recorded download, at most once every three days,
// never after a submitted rating or the third "Not now", and then for about three checks in ten.
// Counters and the last-shown date live in the preferences; the draw and the clock are injected so
// that tests decide them. The prompt is drawn by the dialog host (ModernRatingDialog), which asks
// with promptRequested and answers with submit() or dismiss().
class RatingDialogManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr int kMinDays = 3;
    static constexpr int kMaxDismissals = 3;
    static constexpr double kShowChance = 0.3;

    // random: a uniform draw in [0, 1).
    RatingDialogManager(platform::PrefsStore &prefs, platform::Launcher &launcher, std::function<double()> random = {},
                        QObject *parent = nullptr);
    ~RatingDialogManager() override;

    // The engine's own, named by the dialogs table attached to it (accounts/views.h).
    static RatingDialogManager *create(QQmlEngine *, QJSEngine *);

    bool shouldShowRatingDialog();
    // Asks for the prompt when the decision allows and completes once it has closed (at once
    // otherwise); the last-shown date is written when it closes, by either button.
    QCoro::Task<> checkAndShowRatingDialog();
    void markAsShown();
    void markAsRated();
    void incrementDismissCount();
    void recordSuccessfulDownload();
    void resetSessionDownloads();
    int sessionDownloads() const { return m_session; }
    // The product's web page that four or five stars open (a setting of the settings screens).
    void setProductPage(const QUrl &page) { m_productPage = page; }

    // The prompt's answers. A rating of 4 or 5 opens the product's page first.
    Q_INVOKABLE void submit(int rating);
    Q_INVOKABLE void dismiss();

signals:
    void promptRequested();
    void promptClosed();

private:
    platform::PrefsStore &m_prefs;
    platform::Launcher &m_launcher;
    std::function<double()> m_random;
    int m_session = 0;
    QUrl m_productPage;
};

} // namespace corvane::accounts
