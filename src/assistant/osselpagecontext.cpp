#include "assistant/osselpagecontext.h"

#include "browser/browsertab.h"
#include "browser/platformbrowserpagestate.h"
#include "platform/offthreadread.h"
#include "webview/iwebviewcontroller.h"

#include <QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>

namespace corvane::assistant {

namespace {

// The longest page title taken, as the engine's JSON text of it.
constexpr qsizetype kMaxTitleChars = 64 * 1024;

} // namespace

OsselPageContext &OsselPageContext::instance()
{
    static OsselPageContext context;
    return context;
}

void OsselPageContext::update(webview::IWebViewController *controller, const std::optional<QString> &title,
                              const std::optional<QString> &url)
{
    bool changedAny = false;
    if (url != m_url) {
        m_url = url;
        changedAny = true;
    }
    if (title != m_title) {
        m_title = title;
        changedAny = true;
    }
    if (controller != this->controller()) {
        m_controller = controller;
        m_controllerObject = controller;
        changedAny = true;
    }
    if (changedAny)
        emit changed();
}

void OsselPageContext::clear()
{
    if (!m_url && !controller())
        return;
    m_url.reset();
    m_title.reset();
    m_controller = nullptr;
    m_controllerObject = nullptr;
    emit changed();
}

std::optional<QString> OsselPageContext::decodeScriptResult(const QString &json)
{
    // Wrapped in a list, so that a bare string, number or literal parses as a JSON document.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + json.toUtf8() + QByteArray("]"));
    if (!doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    const QJsonValue value = doc.array().at(0);
    if (value.isString())
        return value.toString();
    if (value.isNull() || value.isUndefined())
        return QString();
    return json.trimmed();
}

QCoro::Task<std::optional<QString>> OsselPageContext::runJavaScriptReturning(QString script)
{
    webview::IWebViewController *controller = this->controller();
    if (!controller)
        co_return std::nullopt;
    const webview::ScriptResult result = co_await controller->runScript(script);
    if (!result.ok)
        co_return std::nullopt;
    // The page's text can be megabytes: it is decoded on a worker.
    auto decoding = platform::readOffThread(platform::CancelToken(), [json = result.json] { return decodeScriptResult(json); });
    const std::optional<std::optional<QString>> text = co_await std::move(decoding);
    co_return text.value_or(std::nullopt);
}


void OsselPageContext::followBrowserPages()
{
    browser::PlatformBrowserPageState::addControllerHook([](browser::BrowserTab *tab, webview::IWebViewController *view) {
        if (tab->isIncognito()) {
            // A private tab is never the assistant's page: neither its address nor its text may
            // reach a service, and acting on the regular page behind it would act on the wrong one.
            QObject::connect(view, &webview::IWebViewController::pageFinished, &instance(), [] { instance().clear(); });
            return;
        }
        QObject::connect(view, &webview::IWebViewController::pageFinished, view, [view](const QUrl &url, bool) {
            view->runScript(QStringLiteral("document.title")).then(view, [view, url](const webview::ScriptResult &result) {
                // A title is a line: one a page made megabytes long is not read on the UI thread.
                const std::optional<QString> title =
                    result.ok && result.json.size() <= kMaxTitleChars ? decodeScriptResult(result.json) : std::nullopt;
                instance().update(view, title, url.toString());
            });
        });
        if (auto *page = qobject_cast<browser::PlatformBrowserPageState *>(tab->parent())) {
            QObject::connect(page, &browser::PlatformBrowserPageState::mountedChanged, &instance(), [page] {
                if (!page->isMounted())
                    instance().clear();
            });
        }
    });
}

} // namespace corvane::assistant
