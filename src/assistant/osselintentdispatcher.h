#pragma once

#include "assistant/osselcontext.h"
#include "assistant/osselhostbridge.h"
#include "assistant/osselintent.h"
#include "i18n/catalogdata.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace corvane::webview {
class BrowserSettingsService;
class IWebViewController;
}

namespace corvane::assistant {

struct OsselIntentResult;

// An action that waits for the user: it runs only when the chat's accept button is pressed, and
// never when the question is cancelled or the conversation cleared.
struct OsselConfirmation {
    QString acceptLabel;
    std::function<QCoro::Task<OsselIntentResult>()> run;
};

// An action's outcome: whether it was carried out and the reply the chat shows (localised). With
// a confirmation nothing has run yet: the message asks whether it should.
struct OsselIntentResult {
    OsselIntentResult() = default;
    OsselIntentResult(bool success, QString message, std::shared_ptr<const OsselConfirmation> confirmation = nullptr)
        : success(success)
        , message(std::move(message))
        , confirmation(std::move(confirmation))
    {
    }

    bool success = false;
    QString message;
    std::shared_ptr<const OsselConfirmation> confirmation;

    bool awaitsConfirmation() const { return bool(confirmation); }
    friend bool operator==(const OsselIntentResult &, const OsselIntentResult &) = default;
};

// What the assistant service holds to carry out intents.
class OsselIntentDispatcher {
public:
    virtual ~OsselIntentDispatcher() = default;
    // Errors not handled by the dispatcher itself (no navigator, a parameter of the wrong type)
    // reach the caller as exceptions.
    virtual QCoro::Task<OsselIntentResult> dispatch(OsselIntent intent, IntentParams params) = 0;
};

// The answer service's questions, as the dispatcher asks them.
class OsselAnswers {
public:
    virtual ~OsselAnswers() = default;
    virtual QCoro::Task<QString> answer(QString question, OptionalContext context) = 0;
    virtual QCoro::Task<QString> askAboutActivePage(QString question, OptionalContext context) = 0;
    virtual QCoro::Task<QString> summariseActivePage(OptionalContext context) = 0;
    virtual QCoro::Task<QString> summariseUrl(QString url, OptionalContext context) = 0;
    virtual bool isNoQuickAnswer(const QString &text, const OptionalContext &context) = 0;
};

// The rest of the app as the dispatcher reaches it; the composition root fills it, tests fake it.
// An empty member means that part of the app is not there.
struct DispatcherServices {
    // The app context: the language of the screens, none before the root navigator exists.
    std::function<OptionalContext()> context;
    // Shows a page on the root navigator; false while the navigator is not ready.
    std::function<bool(const QUrl &page, const QVariantMap &properties)> showPage;
    // Shows a page of its own on the root navigator, whose back button takes it off again; false
    // while the navigator is not ready.
    std::function<bool(const QUrl &page, const QVariantMap &properties)> pushPage;
    // Opens a route of the root navigator by its name; false while the navigator is not ready.
    std::function<bool(const QString &route, const QVariantMap &arguments)> pushRoute;
    // Shows the installed-extensions page, which closes itself; false while the navigator is not
    // ready.
    std::function<bool()> openExtensions;
    // Opens an address in a regular tab of the app's browser.
    std::function<void(const QString &url)> openInBrowser;
    // 0 system, 1 light, 2 dark.
    std::function<void(int mode)> setThemeMode;
    // Selects the palette with that id and answers its label (a settings key or a plain label).
    std::function<QString(const QString &id)> selectPalette;
    std::function<void(const QString &text)> copyText;
    std::function<QCoro::Task<>(QString url)> shareLink;
    std::function<QCoro::Task<>(QString url, QString title)> saveToReadingList;
    std::function<QCoro::Task<>()> clearBrowsingData;
    // The page-translation sheet over the page; false when it did not open.
    std::function<bool(webview::IWebViewController *controller)> showTranslateSheet;
    // The quick-download tile and the floating button: none when the quick downloader cannot be
    // reached, else whether the floating button had been off.
    std::function<std::optional<bool>()> unlockHome;
    // The check before the saved payment cards.
    std::function<QCoro::Task<bool>(QString reason)> authenticate;
    std::function<bool()> cleanLinksEnabled;
    std::function<void(bool)> setCleanLinksEnabled;
    OsselAnswers *answers = nullptr;
    std::function<QCoro::Task<>(QString text, OptionalContext context)> speak;
    std::function<void()> stopSpeaking;
    std::function<QCoro::Task<OsselIntentResult>(OptionalContext context)> listMcpTools;
    std::function<QCoro::Task<OsselIntentResult>(QString prompt, QString server, QString tool, OptionalContext context)> callMcpTool;
    // A free request that names a tool server's tool: its result, or none to answer it otherwise.
    std::function<QCoro::Task<std::optional<OsselIntentResult>>(QString prompt, OptionalContext context)> tryFreeformTool;
    // The bridge the browser's intents act through (null: one nothing attaches to, so each of them
    // answers that the browser is not available).
    OsselHostBridge *hostBridge = nullptr;
};

// Carries out one parsed request against the app and answers with a short reply: opens screens on
// the root navigator, calls the main navigation through the host bridge, flips settings, drives the
// active page through its view, and hands questions to the answer service and tool requests to the
// tool servers. One instance, made at start-up and held by the assistant service.
class OsselIntentDispatcherImpl : public QObject, public OsselIntentDispatcher {
    Q_OBJECT
public:
    // browserSettings: the older browser switches the spoken fingerprint and ad-block protections
    // read and set (the program's one outlives the dispatcher).
    OsselIntentDispatcherImpl(DispatcherServices services, webview::BrowserSettingsService &browserSettings, QObject *parent = nullptr);

    // Destructive and protection-lowering intents (clearing data, closing every tab, turning ad
    // blocking, HTTPS-only, do-not-track, clearing on exit, fingerprint protection or link cleaning
    // off) answer with a confirmation; the rest run. A protection goes the way its "direction"
    // says ("on", "off"), over from where it is without one.
    QCoro::Task<OsselIntentResult> dispatch(OsselIntent intent, IntentParams params) override;

    // The page each screen intent opens (a route's name for the routed ones); none for an intent that opens no screen.
    static QUrl pageFor(OsselIntent intent);
    // Every route name the intents open a screen by; the program registers a page under each.
    static QStringList screenRoutes();
    static inline const QList<int> kTextSizeSteps{75, 90, 100, 110, 125, 150};
    static int nextTextSize(OsselIntent zoom, int current);
    // "https://" in front where no scheme is given, trailing punctuation removed; none for no
    // http(s) address with a host.
    static std::optional<QString> normaliseAddress(const QString &url);

private:
    QString t(const QString &key) const;
    // As above, with the values of the text's placeholders filled in the context's language.
    QString t(const QString &key, const i18n::Params &params) const;
    QString tf(const QString &key, const QString &fallback) const;
    QCoro::Task<> push(QUrl page, QVariantMap properties = {});
    // Runs show until it reports the screen shown; fails when the navigator never gets ready.
    QCoro::Task<> showWhenReady(std::function<bool()> show);
    QCoro::Task<bool> runHostAction(std::function<bool()> action);
    void openInPlatformBrowser(const QString &url);
    QString resolveAiProviderUrl() const;
    QCoro::Task<OsselIntentResult> dispatchOnce(OsselIntent intent, IntentParams params);
    QCoro::Task<> openScreen(OsselIntent intent);
    QCoro::Task<std::optional<OsselIntentResult>> dispatchBrowsing(OsselIntent intent);
    QCoro::Task<std::optional<OsselIntentResult>> dispatchSettings(OsselIntent intent, IntentParams params);
    QCoro::Task<std::optional<OsselIntentResult>> dispatchControls(OsselIntent intent);
    QCoro::Task<std::optional<OsselIntentResult>> dispatchWeb(OsselIntent intent, IntentParams params);
    QCoro::Task<std::optional<OsselIntentResult>> dispatchAnswers(OsselIntent intent, IntentParams params);
    QCoro::Task<std::optional<OsselIntentResult>> dispatchPage(OsselIntent intent);
    QCoro::Task<std::optional<OsselIntentResult>> dispatchPageText(OsselIntent intent, IntentParams params);
    // The page-text intents one by one, on the active page.
    OsselIntentResult scrollPage(const IntentParams &params) const;
    OsselIntentResult scrollToText(const IntentParams &params) const;
    QCoro::Task<OsselIntentResult> findInPage(IntentParams params);
    QCoro::Task<OsselIntentResult> printPage();
    // Shares the page, keeps it in the reading list or copies its address.
    QCoro::Task<OsselIntentResult> handOnPage(OsselIntent intent);
    QCoro::Task<std::optional<OsselIntentResult>> dispatchTools(OsselIntent intent, IntentParams params);
    // The question to ask before the intent runs, none when it may run at once.
    QCoro::Task<std::optional<OsselIntentResult>> confirmationFor(OsselIntent intent, IntentParams params);
    QCoro::Task<bool> protectionOn(OsselIntent intent);
    void setProtection(OsselIntent intent, bool on);
    static QCoro::Task<OsselIntentResult> runConfirmed(QPointer<OsselIntentDispatcherImpl> self, OsselIntent intent, IntentParams params);

    DispatcherServices m_services;
    webview::BrowserSettingsService &m_browserSettings;
    OsselHostBridge m_unattached;
};

} // namespace corvane::assistant
