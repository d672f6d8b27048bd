#pragma once

#include "browser/browsinglibrary.h"
#include "browser/browsertab.h"
#include "browser/platformbrowserpagestate.h"
#include "extensions/extensionserver.h"
#include "filtering/userscript.h"
#include "downloads/centraldownloadmanager.h"
#include "filtering/adfilterservice.h"
#include "filtering/userscriptservice.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "support/quiethttp.h"
#include "support/testbrowserpage.h"
#include "support/testsupport.h"
#include "webview/fakewebviewcontroller.h"
#include "support/queueservices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <memory>

namespace corvane::testsupport {

// A file of an installed extension (or any file a test lays out), its folders made as needed.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The reply a script delivered: the JSON inside JSON.parse("…"), unescaped as the page would.
inline std::optional<QJsonObject> replyIn(const QString &script)
{
    const qsizetype start = script.indexOf(QLatin1StringView("JSON.parse(\""));
    if (start < 0)
        return std::nullopt;
    const qsizetype from = start + 12;
    const qsizetype end = script.lastIndexOf(QLatin1StringView("\"));"));
    QString literal = script.mid(from, end - from);
    literal.replace(QLatin1StringView("\\\""), QLatin1StringView("\""));
    literal.replace(QLatin1StringView("\\\\"), QLatin1StringView("\\"));
    return QJsonDocument::fromJson(literal.toUtf8()).object();
}

// A tab at url, outside any page, with a fake view of its own (the tab owns it).
inline browser::BrowserTab *tabWithFakeView(const QString &url, bool incognito = false)
{
    browser::BrowserTab::Options options;
    options.isIncognito = incognito;
    auto *tab = new browser::BrowserTab(QStringLiteral("Site"), url, options);
    tab->setController(new webview::FakeWebViewController(tab->id(), tab));
    return tab;
}

// What a test of the extension runtime over fake views works in: a fake clock, the settings, a
// scratch folder and the store of scripts and extensions (the pages' runtimes are handed it), the
// extension server a page's runtime is handed (it listens once a test starts it) and the browsing
// library a page reads.
struct RuntimeServices {
    platform::FakeClock clock;
    platform::PrefsStore prefs;
    platform::Paths paths;
    filtering::UserScriptService scripts{testsupport::quietHttp()};
    // The ad filter a runtime handed the test's own services skips the allowlist of.
    filtering::AdFilterService adFilters{testsupport::quietHttp()};
    extensions::ExtensionServer server{0};
    browser::BrowsingLibrary library{prefs};
    // Where the extensions' downloads go unless a test hands its own: a queue kept in memory.
    downloads::CentralDownloadManager queue{corvane::testsupport::queueServices()};

    explicit RuntimeServices(const QString &scratch)
        : paths(makeScratchDir(scratch))
    {
        platform::PrefsStore::setInstance(&prefs);
        platform::Paths::setInstance(&paths);
    }
    ~RuntimeServices()
    {
        platform::Paths::setInstance(nullptr);
    }
    RuntimeServices(const RuntimeServices &) = delete;
    RuntimeServices &operator=(const RuntimeServices &) = delete;

    // The installed entries, as the store keeps them, read by the store.
    void install(const QList<filtering::UserScript> &entries)
    {
        QStringList items;
        for (const filtering::UserScript &e : entries)
            items.append(QString::fromUtf8(e.toJson()));
        prefs.setString(QString::fromLatin1(filtering::UserScriptService::kStoreKey), u'[' + items.join(u',') + u']');
        scripts.load();
    }
    // A browser page whose tabs get fake views (adjust sets each one up), over a runtime of its own
    // that is handed this server and this store.
    std::unique_ptr<browser::PlatformBrowserPageState>
    fakePage(std::function<void(webview::FakeWebViewController *view, browser::BrowserTab *tab)> adjust = {})
    {
        return std::make_unique<TestBrowserPage>(&library, fakeViews(std::move(adjust)), server, scripts);
    }
    // The same over a runtime handed the test's own services.
    std::unique_ptr<browser::PlatformBrowserPageState>
    fakePage(extensions::RuntimeServices services,
             std::function<void(webview::FakeWebViewController *view, browser::BrowserTab *tab)> adjust = {})
    {
        return std::make_unique<TestBrowserPage>(&library, fakeViews(std::move(adjust)), services);
    }

private:
    static browser::PlatformBrowserPageState::ControllerFactory
    fakeViews(std::function<void(webview::FakeWebViewController *view, browser::BrowserTab *tab)> adjust)
    {
        return [adjust = std::move(adjust)](browser::BrowserTab *tab) {
            auto *view = new webview::FakeWebViewController(tab->id());
            if (adjust)
                adjust(view, tab);
            return view;
        };
    }
};

} // namespace corvane::testsupport
