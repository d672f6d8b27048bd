/*
 * Carries a page's article from the web view to the properties of the reader page. Setting the
 * first non-null controller starts extract(), which runs the bundled script in the view, decodes
 * the reply on a worker and hands the outcome to finish(). That method ends the loading state and
 * announces the result once, as either an article or an error key. blocks() and share() read from
 * the stored article afterwards, so before finish() they see an empty map.
 */
#include "desktop/readermodepagestate.h"

#include "desktop/jsontext.h"
#include "desktop/sharehelper.h"
#include "desktop/tasks.h"
#include "platform/desktoplayers.h"
#include "platform/offthreadread.h"
#include "uikit/qmltables.h"
#include "webview/iwebviewcontroller.h"

#include <QCoroFuture>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRectF>

namespace corvane::desktop {

using namespace Qt::StringLiterals;


ReaderModePageState::ReaderModePageState(QObject *parent)
    : QObject(parent)
{
}

QString ReaderModePageState::extractionScript()
{
    // The script is a resource built into the program. If it can't be opened the result is an
    // empty string, not an error.
    QFile file(u":/corvane/desktop/readerextract.js"_s);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

std::optional<QVariantMap> ReaderModePageState::decodeArticle(const QString &replyJson)
{
    // The engine hands back the value's JSON text; the script's value is itself JSON text, which
    // may arrive encoded once more. Each layer is decoded by the parser.
    std::optional<QJsonValue> value = parseJsonValue(replyJson);
    // Two passes allow for the two string layers: a reply "{...}" in quotes needs one pass to
    // reach the object, a doubly quoted one needs two. After a third layer the value is still a
    // string and the object check below rejects it.
    for (int pass = 0; pass < 2 && value && value->isString(); ++pass) {
        const QString text = value->toString();
        // A script that found no article may answer with the text null, which would otherwise be
        // parsed once more for nothing.
        if (text.isEmpty() || text == "null"_L1)
            return std::nullopt;
        value = parseJsonValue(text);
    }
    if (!value || !value->isObject())
        return std::nullopt;
    return value->toObject().toVariantMap();
}

void ReaderModePageState::setController(webview::IWebViewController *controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    emit controllerChanged();
    // A null controller doesn't use up the single run. A later, different controller replaces the
    // pointer and is announced, but starts no second extraction.
    if (!m_started && controller) {
        m_started = true;
        extract();
    }
}

void ReaderModePageState::setUrl(const QUrl &url)
{
    if (m_url == url)
        return;
    m_url = url;
    emit urlChanged();
}

void ReaderModePageState::extract()
{
    // The lambda captures nothing and takes its pointers as parameters, because parameters are
    // copied into the coroutine's frame while captures would die with the temporary lambda. Both
    // are QPointers, so they turn null if the page or the view is destroyed during a wait.
    detach([](QPointer<ReaderModePageState> self, QPointer<webview::IWebViewController> view) -> QCoro::Task<> {
        if (!view) {
            if (self)
                self->finish(std::nullopt);
            co_return;
        }
        // The script only reads (a copy of) the document: the isolated world serves.
        QFuture<webview::ScriptResult> running = view->runScript(extractionScript(), webview::ScriptWorld::Application);
        const webview::ScriptResult result = co_await running;
        // The page may have been closed while the script ran, so self is tested after each wait
        // before it is used.
        if (!self)
            co_return;
        if (!result.ok) {
            self->finish(std::nullopt);
            co_return;
        }
        // A page's article can be megabytes of text: it is decoded on a worker.
        auto decoding = platform::readOffThread(platform::CancelToken(), [json = result.json] { return decodeArticle(json); });
        const std::optional<std::optional<QVariantMap>> article = co_await std::move(decoding);
        // The outer optional is empty when the worker gave nothing, the inner one when the reply
        // held no article. Both end as the same error.
        if (self)
            self->finish(article.value_or(std::nullopt));
    }(this, m_controller),
           "the reader extraction");
}

void ReaderModePageState::finish(std::optional<QVariantMap> article)
{
    // loading, errorKey and article share one change signal, so all of them must be set before it
    // is emitted.
    m_loading = false;
    if (article)
        m_article = *article;
    else
        m_errorKey = u"reader_mode_no_article"_s;
    emit articleChanged();
}

QVariantList ReaderModePageState::blocks() const
{
    QVariantList out;
    const QVariant raw = m_article.value(u"blocks"_s);
    // toVariantMap turns JSON arrays into QVariantList and objects into QVariantMap, so these
    // exact type checks let through just the shapes expected from the script.
    if (raw.typeId() != QMetaType::QVariantList)
        return out;
    for (const QVariant &entry : raw.toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        QVariantMap block = entry.toMap();
        // A block without a tag counts as a paragraph: {text: "Hi"} becomes {tag: "p", text:
        // "Hi"}.
        const QString tag = block.value(u"tag"_s).toString().isEmpty() ? u"p"_s : block.value(u"tag"_s).toString();
        block.insert(u"tag"_s, tag);
        if (tag == "img"_L1 ? block.value(u"src"_s).toString().isEmpty() : block.value(u"text"_s).toString().isEmpty())
            continue;
        out.append(block);
    }
    return out;
}

void ReaderModePageState::setPreset(int preset)
{
    // The bounds are the indexes of the list in presets(), so a preset added there needs a higher
    // limit here.
    if (preset < 0 || preset > 2 || preset == m_preset)
        return;
    m_preset = preset;
    emit presetChanged();
}

QVariantList ReaderModePageState::presets() const
{
    return {QVariantMap{{u"nameKey"_s, u"reader_preset_paper"_s}, {u"background"_s, u"#FBF7F1"_s}, {u"text"_s, u"#1A1A1A"_s}, {u"serif"_s, true}},
            QVariantMap{{u"nameKey"_s, u"reader_preset_white"_s}, {u"background"_s, u"#FFFFFF"_s}, {u"text"_s, u"#111111"_s}, {u"serif"_s, false}},
            QVariantMap{{u"nameKey"_s, u"reader_preset_night"_s}, {u"background"_s, u"#111114"_s}, {u"text"_s, u"#E6E6E6"_s}, {u"serif"_s, false}}};
}

void ReaderModePageState::share()
{
    const QString subject = m_article.value(u"title"_s).toString();
    const platform::DesktopLayers &desktop = uikit::tableOf<platform::DesktopLayers>(*this);
    ShareHelper &share = uikit::tableOf<ShareViews>(*this).share;
    // Link and subject are copied into the coroutine and this object is not touched after the
    // start, so the reader page may close while sharing goes on. The objects passed by pointer
    // must live until it ends.
    detach([](ShareHelper *share, platform::ShareSheet *sheet, QString link, QString subject, platform::HttpClient *http) -> QCoro::Task<> {
        co_await share->shareLink(*sheet, link, subject, QRectF(), *http);
    }(&share, &desktop.shareSheet, m_url.toString(), subject, &desktop.http),
           "sharing the article");
}

} // namespace corvane::desktop
