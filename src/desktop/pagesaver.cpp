/*
 * Takes one page from a save request to a stored file. showFor remembers the view and asks for the
 * format dialog; choose takes that view and starts run, which holds the saving flag, shows the
 * notices and awaits save. That in turn writes into a temporary folder and hands the file to the
 * saveFile service. Views are held by QPointer because a page can close while a coroutine is
 * suspended. Failures travel as Error values up to run, which logs the cause and shows a general
 * notice.
 */
#include "desktop/pagesaver.h"

#include "platform/canceltoken.h"
#include "platform/offthreadread.h"

#include "browser/browsertab.h"
#include "browser/platformbrowserpagestate.h"
#include "desktop/desktopcommands.h"
#include "desktop/logging.h"
#include "desktop/tasks.h"
#include "i18n/downloadstrings.h"
#include "platform/paths.h"
#include "uikit/qmltables.h"
#include "webview/iwebviewcontroller.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace corvane::desktop {

namespace {

QString text(const QString &key) { return i18n::MediaDetectionToggleStrings::get(key); }

// The page's readable text, as the reader sees it (the isolated world reads the same document).
const QString kTextScript = u"(function(){return document.body ? document.body.innerText : '';})()"_s;

// The saved file's name before the saved files clean it: the page's title, else its host.
QString wantedBase(const webview::IWebViewController &view)
{
    const QString title = view.title().trimmed();
    if (!title.isEmpty())
        return title;
    const QString host = view.url().host();
    return host.isEmpty() ? u"page"_s : host;
}

platform::Error failure(const QString &message) { return platform::Error{platform::Error::Code::Other, message}; }

} // namespace

PageSaver *PageSaver::create(QQmlEngine *engine, QJSEngine *)
{
    PageSaver *saver = &uikit::engineTable<CommandViews>(*engine, "PageSaver").pageSaver;
    // The saver is a member of the table, so the QML engine must not delete it as an object of its
    // own.
    QJSEngine::setObjectOwnership(saver, QJSEngine::CppOwnership);
    return saver;
}

bool PageSaver::saveCurrentPage(browser::PlatformBrowserPageState *page)
{
    browser::BrowserTab *tab = page ? page->activeTab() : nullptr;
    return tab && showFor(tab->controller());
}

bool PageSaver::showFor(webview::IWebViewController *controller)
{
    // One save at a time: a request during a save is turned down. A request made while the dialog
    // is still unanswered replaces the target.
    if (!controller || m_saving)
        return false;
    m_target = controller;
    emit dialogRequested();
    return true;
}

void PageSaver::cancel() { m_target = nullptr; }

void PageSaver::choose(const QString &format)
{
    // Taking the target also clears it, so one dialog starts at most one save; a second answer
    // finds null and returns.
    QPointer<webview::IWebViewController> view = std::exchange(m_target, nullptr);
    if (!view || m_saving)
        return;
    detach(run(view, format), "saving a page");
}

void PageSaver::notify(const QString &message, const QString &actionLabel, bool isError, std::function<void()> onAction)
{
    if (m_services.notify)
        m_services.notify(message, actionLabel, isError, std::move(onAction));
}

QCoro::Task<> PageSaver::run(QPointer<webview::IWebViewController> view, QString format)
{
    // The saver can be destroyed while save is awaited; this pointer then reads null and the run
    // ends before it touches a member.
    QPointer<PageSaver> self(this);
    m_saving = true;
    emit savingChanged();
    notify(text(u"save_page_saving"_s));
    const platform::Result<QString> saved = co_await save(view, format);
    if (!self)
        co_return;
    // Cleared for success and failure alike, and before the notice, so a new save is possible by
    // the time the outcome shows.
    m_saving = false;
    emit savingChanged();
    if (!saved) {
        qCWarning(lcDesktop) << "the page was not saved:" << saved.error().message;
        // What went wrong is the log's: the words of why are the engine's, the file system's or ours.
        notify(text(u"save_page_failed"_s), {}, true);
        co_return;
    }
    // The action runs when the notice is tapped, long after this coroutine has ended, so the saver
    // and the service are checked at that moment.
    notify(QFileInfo(saved.value()).fileName(), text(u"save_page_view"_s), false, [self] {
        if (self && self->m_services.openDownloads)
            self->m_services.openDownloads();
    });
}

QCoro::Task<platform::Result<QString>> PageSaver::save(QPointer<webview::IWebViewController> view, QString format)
{
    const bool asText = format == u"text"_s;
    // Checked before anything is created. Past this line a format that is neither text nor
    // complete is html_only, which the choices below rely on.
    if (!asText && format != u"complete"_s && format != u"html_only"_s)
        co_return failure(u"Unknown format."_s);
    if (!view || !view->isViewAlive())
        co_return failure(u"The page is gone."_s);
    if (!m_services.saveFile)
        co_return failure(u"Saving is not available."_s);
    const platform::Result<QString> root = m_services.tempRoot ? m_services.tempRoot() : platform::Paths::instance().tempRoot();
    if (!root)
        co_return failure(root.error().message);
    // The engine writes into a folder of its own, removed once the saved files have their copy.
    QTemporaryDir folder(QDir(root.value()).filePath(u"page-XXXXXX"_s));
    if (!folder.isValid())
        co_return failure(folder.errorString());
    const QString extension = asText ? u".txt"_s : format == u"complete"_s ? u".mhtml"_s
                                                                           : u".html"_s;
    // Read before the first await, while the view is known to be there. The title goes into
    // wantedName alone; the temporary file has a fixed name such as page.mhtml, so odd characters
    // in a title cannot spoil its path.
    const QString wantedName = wantedBase(*view) + extension;
    const QString written = folder.filePath(u"page"_s + extension);

    if (asText) {
        QFuture<webview::ScriptResult> running = view->runScript(kTextScript, webview::ScriptWorld::Application);
        const webview::ScriptResult result = co_await running;
        if (!result.ok)
            co_return failure(result.error.isEmpty() ? u"The page's text could not be read."_s : result.error);
        // The text is as long as the page makes it: it is decoded on a worker, stopped when the
        // page's view goes first.
        platform::CancelToken stop;
        // Ties the connection to this scope: once the text is read, closing the page cancels
        // nothing more.
        QObject watch;
        if (view)
            QObject::connect(view, &QObject::destroyed, &watch, [stop]() mutable { stop.cancel(u"the page was closed"_s); });
        auto decoding = platform::readOffThread(stop, [json = result.json] { return pageText(json); });
        // The outer optional is empty when the reading was cancelled, the inner one when the JSON
        // held no string.
        const std::optional<std::optional<QString>> text = co_await std::move(decoding);
        if (!text)
            co_return failure(u"The page was closed before its text was read."_s);
        if (!*text)
            co_return failure(u"The page's text could not be read."_s);
        // QSaveFile puts the file in place at commit, so a failed write leaves no partial file
        // under this name.
        QSaveFile file(written);
        if (!file.open(QIODevice::WriteOnly) || file.write((*text)->toUtf8()) < 0 || !file.commit())
            co_return failure(file.errorString());
    } else {
        const auto kind = format == u"complete"_s ? webview::IWebViewController::SavePageFormat::Complete
                                                  : webview::IWebViewController::SavePageFormat::HtmlOnly;
        QFuture<QString> saving = view->savePage(written, kind);
        const QString error = co_await saving;
        if (!error.isEmpty())
            co_return failure(error);
        // An empty error text means success, but the file is looked for as well, so that saveFile
        // is not handed a path with nothing behind it.
        if (!QFileInfo::exists(written))
            co_return failure(u"The page could not be saved."_s);
    }
    // The temporary folder is deleted when this coroutine ends, so the copy has to be awaited
    // here.
    const platform::Result<QString> kept = co_await m_services.saveFile(written, wantedName);
    if (!kept)
        co_return failure(kept.error().message.isEmpty() ? u"The file could not be stored."_s : kept.error().message);
    co_return kept.value();
}

std::optional<QString> PageSaver::pageText(const QString &json)
{
    // The brackets let a bare value parse as a document: "Hi" becomes ["Hi"], an array of one
    // string. A null value becomes [null] and gives nullopt, and malformed JSON gives an empty
    // array and so nullopt too. An empty string is still a text and is returned.
    const QJsonArray wrapped = QJsonDocument::fromJson((u'[' + json + u']').toUtf8()).array();
    if (wrapped.size() != 1 || !wrapped.at(0).isString())
        return std::nullopt;
    return wrapped.at(0).toString();
}

} // namespace corvane::desktop
