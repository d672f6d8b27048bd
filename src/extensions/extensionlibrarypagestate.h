#pragma once

#include "extensions/extensioncatalogservice.h"
#include "filtering/extensionpermissionpreview.h"
#include "filtering/userscriptservice.h"
#include "platform/clock.h"
#include "platform/clockwait.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::extensions {

// The extension library screen's state: the debounced catalog search of either store, its results
// with their installed marks, and installs through the permission review. The screen is pushed by
// the main navigation's extension-store entry, the extensions page and the app-link router; its
// QML lays the results out and shows the review this object asks for. The installed marks and the
// installs are its engine's store's (UserScriptViews, from classBegin), or a store a maker in C++
// hands in.
class ExtensionLibraryPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString source READ source NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QVariantList results READ resultRows NOTIFY changed)
    Q_PROPERTY(QString resultHeader READ resultHeader NOTIFY changed)
    Q_PROPERTY(QString trustFooter READ trustFooter NOTIFY changed)
public:
    static constexpr qint64 typingDebounceMs = 320;
    static constexpr qint64 clearedDebounceMs = 150;

    struct InstallProgress {
        bool installing = false;
        bool done = false;
        std::optional<double> fraction;
    };
    // The store's installers (the state's user-script store's own unless tests set others).
    struct Installers {
        using Confirm = filtering::UserScriptService::ConfirmInstall;
        using Progress = filtering::UserScriptService::InstallProgress;
        std::function<QCoro::Task<filtering::InstallResult>(QString id, Confirm, QString name, Progress)> fromExtensionId;
        std::function<QCoro::Task<filtering::InstallResult>(QString slug, Confirm, QString name, Progress)> fromAmoSlug;
    };

    explicit ExtensionLibraryPageState(QObject *parent = nullptr);
    explicit ExtensionLibraryPageState(filtering::UserScriptService &scripts, QObject *parent = nullptr);
    ~ExtensionLibraryPageState() override;
    void classBegin() override;
    void componentComplete() override {}

    void setInstallers(Installers installers) { m_installers = std::move(installers); }

    QString source() const { return sourceName(m_source); }
    QString query() const { return m_query; }
    bool loading() const { return m_loading; }
    // A pull on the list asked for a search that has not finished yet.
    bool refreshing() const { return m_refreshing; }
    // What went wrong with the last search, worded for the user; empty when nothing did.
    QString error() const;
    QList<ExtensionCatalogItem> results() const { return m_results; }
    QVariantList resultRows() const;
    QString resultHeader() const;
    QString trustFooter() const;
    const QHash<QString, InstallProgress> &installs() const { return m_installs; }

    // The store load, then the front page of the web store.
    Q_INVOKABLE void start();
    Q_INVOKABLE void search(const QString &query);
    // The list pulled down: the search again, with the spinner until that search finished.
    Q_INVOKABLE void refresh(const QString &query);
    Q_INVOKABLE void onSearchChanged(const QString &text);
    Q_INVOKABLE void selectSource(const QString &source);
    Q_INVOKABLE void install(const QString &installKey);
    Q_INVOKABLE void answerPermissionReview(int id, bool yes);
    // The screen is leaving: nothing that finishes later changes it or shows anything.
    Q_INVOKABLE void dispose();
    bool isInstalled(const ExtensionCatalogItem &item) const;
    Q_INVOKABLE static QString formatUsers(qint64 n);
    // A label: the catalog's text (the key itself where no catalog holds it).
    Q_INVOKABLE static QString t(const QString &key);

signals:
    void changed();
    void permissionReviewRequested(int id, const QString &name, const QString &version, const QVariantList &rows,
                                   const QString &iconUrl);
    // A floating message for the app's message bar.
    void messageRequested(const QString &text);

private:
    QCoro::Task<> runSearch(QString query);
    QCoro::Task<> runInstall(ExtensionCatalogItem item);
    QCoro::Task<bool> showPermissionReview(ExtensionCatalogItem item, filtering::ExtensionPermissionPreview preview);
    Installers installers() const;

    QPointer<filtering::UserScriptService> m_scripts;
    // Asked through the scripts' client; made once the scripts are known.
    std::optional<ExtensionCatalogService> m_catalog;
    Installers m_installers;
    QHash<QString, InstallProgress> m_installs;
    ExtensionCatalogSource m_source = ExtensionCatalogSource::chrome;
    QList<ExtensionCatalogItem> m_results;
    platform::TimerHandle m_debounce;
    int m_generation = 0;
    QString m_query;
    QString m_typed;
    std::optional<CatalogFailure> m_error;
    bool m_loading = true;
    bool m_refreshing = false;
    int m_refreshGeneration = 0;
    bool m_mounted = true;
    int m_nextReview = 1;
    QHash<int, platform::Completion<bool>> m_reviews;
};

} // namespace corvane::extensions
