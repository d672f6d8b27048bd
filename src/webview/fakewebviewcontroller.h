#pragma once

#include "webview/iwebviewcontroller.h"

#include <QFutureInterface>
#include <QList>
#include <QMap>

namespace corvane::webview {

// A web view controller without an engine, for tests of the page state and the page services: it
// records what was asked of it and lets a test play the view's side (page events, posts, script answers).
class FakeWebViewController : public IWebViewController {
    Q_OBJECT
public:
    explicit FakeWebViewController(const QString &tabId, QObject *parent = nullptr);

    bool isViewAlive() const override { return m_alive; }
    using IWebViewController::load;
    void load(const QUrl &url, const Headers &headers) override;
    void loadHtml(const QString &html, const QUrl &baseUrl) override;
    void goBack() override;
    void goForward() override;
    void reload() override;
    void stop() override;
    QFuture<ScriptResult> runScript(const QString &script, ScriptWorld world = ScriptWorld::Main) override;
    QString addDocumentCreationScript(const QString &source, ScriptWorld world = ScriptWorld::Main,
                                      bool subFrames = false) override;
    bool removeDocumentCreationScript(const QString &id) override;
    void setJavaScriptEnabled(bool enabled) override { m_jsEnabled = enabled; }
    void setBackgroundColor(const QColor &color) override { m_background = color; }

    void answerEngineFeature(const QUrl &origin, EngineFeature feature, bool granted) override
    {
        featureAnswers.append({origin, feature, granted});
    }

    // What the test reads.
    struct FeatureAnswer {
        QUrl origin;
        EngineFeature feature;
        bool granted;
    };
    QList<FeatureAnswer> featureAnswers;
    QList<QUrl> loads;
    QList<Headers> loadHeaders;
    QStringList scripts;
    QList<ScriptWorld> scriptWorlds; // the world of each entry of scripts
    int reloads = 0;
    int backs = 0;
    int forwards = 0;
    QMap<QString, QString> documentScripts;
    QMap<QString, ScriptWorld> documentScriptWorlds;
    bool refuseDocumentScripts = false; // plays a view that registers nothing
    bool javaScriptEnabled() const { return m_jsEnabled; }

    // The engine's browser extensions, when a test hosts them (engineHostsExtensions): the records
    // the view lists, the folders added (each gets the id "native<n>", n one more than the records listed), every enable/disable and
    // removal asked for, and a platform error code every call fails with when set.
    bool engineHostsExtensions = false;
    QList<EngineExtension> engineExtensions;
    QStringList addedEngineFolders;
    QStringList engineCalls; // "list", "add:<folder>", "enable:<id>", "disable:<id>", "remove:<id>"
    QString engineErrorCode;
    // Plays an engine that never answers a listing or an addition (the calls are still counted).
    bool engineSilent = false;
    QFuture<EngineExtensionResult> listEngineExtensions() override;
    QFuture<EngineExtensionResult> addEngineExtension(const QString &folder) override;
    QFuture<EngineExtensionResult> setEngineExtensionEnabled(const QString &id, bool enabled) override;
    QFuture<EngineExtensionResult> removeEngineExtension(const QString &id) override;

    // What the test plays. A script answer: the JSON text, or std::nullopt for a failure.
    std::function<std::optional<QString>(const QString &script)> scriptAnswer;
    void setViewAlive(bool alive) { m_alive = alive; }
    void setTitle(const QString &title) { noteTitle(title); }
    // A page save: writes what it likes to the path and answers the error text (empty: saved).
    // Without it the view cannot save.
    std::function<QString(const QString &filePath, SavePageFormat format)> savePageAnswer;
    QFuture<QString> savePage(const QString &filePath, SavePageFormat format) override
    {
        return savePageAnswer ? QtFuture::makeReadyFuture(savePageAnswer(filePath, format))
                              : IWebViewController::savePage(filePath, format);
    }
    void finishLoad(const QUrl &url);
    void failLoad(const QUrl &url, int netError, const QString &description);
    void progressTo(double fraction) { noteProgress(fraction); }
    void post(const QString &channel, const QString &payload) { deliverChannelMessage(channel, payload); }
    bool navigate(const QUrl &url, bool mainFrame = true) { return decideNavigation(url, mainFrame, 0); }
    void setHistory(bool back, bool forward) { noteHistory(back, forward); }
    void requestFeature(const QUrl &origin, EngineFeature feature) { emit engineFeatureRequested(origin, feature); }

private:
    bool m_alive = true;
    bool m_jsEnabled = true;
    QColor m_background;
    int m_nextScriptId = 1;
    // What a silent engine was asked, never finished while the view lives.
    QList<QFutureInterface<EngineExtensionResult>> m_unanswered;
    QFuture<EngineExtensionResult> unanswered();
};

} // namespace corvane::webview
