/*
 * Keeps the text of a link field and turns what arrives in it, by typing, pasting or a clipboard
 * look, into a preview, an analysis or a hand-off to the browser. Links get a preview built from
 * the text at once, while its picture is fetched in a coroutine and joins later. Typed and pasted
 * links also start one shared timer, so a newer link replaces the wait of an older one. A
 * generation number and a cancel token, renewed together, tie each picture fetch to the preview
 * that asked for it. Views learn of state through the single changed signal.
 */
#include "quickdl/quicklinkfield.h"

#include "i18n/applocale.h"
#include "i18n/downloadstrings.h"
#include "platform/cappedfetch.h"
#include "platform/clipboard.h"
#include "platform/hostnames.h"
#include "quickdl/quicklinkpreview.h"
#include "quickdl/quicklinks.h"
#include "storage/filetypesniffer.h"
#include "uikit/pictureprovider.h"

#include <QPointer>

namespace corvane::quickdl {

namespace {

QString qs(const char *key) { return i18n::QuickDownloadStrings::get(QLatin1String(key)); }

} // namespace

// http and clipboard are kept by reference and must outlive the field. The functions in screen are
// called without a check, so each must be set: calling an empty std::function throws.
QuickLinkField::QuickLinkField(platform::HttpClient &http, Screen screen, platform::Clipboard &clipboard, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_clipboard(clipboard)
    , m_screen(std::move(screen))
{
    // The preview's title is worded in the app's language: a switch rewords the one on show.
    connect(&i18n::AppLocaleSource::instance(), &i18n::AppLocaleSource::localeChanged, this, [this] {
        if (m_previewLink)
            emit changed();
    });
}

QuickLinkField::~QuickLinkField() { m_previewStop.cancel(QStringLiteral("the link field is gone")); }

QVariantMap QuickLinkField::linkPreview() const
{
    return m_previewLink ? QuickLinkPreview::extractLinkMetadata(*m_previewLink) : QVariantMap{};
}

QString QuickLinkField::previewPicture() const
{
    return m_previewPicture ? m_previewPicture->source() : QString();
}

QString QuickLinkField::platformKey(const QString &url) { return QuickLinks::getPlatformFromUrl(url); }
QVariant QuickLinkField::platformIcon(const QString &name) { return QuickLinkPreview::platformIcon(name); }
QString QuickLinkField::platformColor(const QString &name) { return QuickLinkPreview::platformColor(name); }

// Setting the same text again emits nothing. Unlike edit, this starts neither a preview nor the
// timer.
void QuickLinkField::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_isValidUrl = QuickLinks::isUrl(text);
    emit changed();
}

// Takes the caller's word that link is a link: the flag is set without a test.
void QuickLinkField::useLink(const QString &link)
{
    m_text = link;
    m_isValidUrl = true;
    emit changed();
}

void QuickLinkField::edit(const QString &text)
{
    m_text = text;
    m_isValidUrl = QuickLinks::isUrl(text);
    emit changed();
    if (m_isValidUrl) {
        loadLinkPreview(text);
        autoSearchIfValid(text);
    } else if (QuickLinks::isHomePageUrl(text)) {
        autoSearchIfValid(text);
    }
}

// Blank text does nothing. A link that is no home page is analysed; a home page or plain words go
// to the browser, trimmed.
void QuickLinkField::submit()
{
    const QString text = m_text.trimmed();
    if (text.isEmpty())
        return;
    if (!QuickLinks::isHomePageUrl(text) && QuickLinks::isUrl(text))
        m_screen.analyse();
    else
        openInBrowser(text);
}

void QuickLinkField::analyse()
{
    if (QuickLinks::isHomePageUrl(m_text.trimmed()))
        openInBrowser();
    else
        m_screen.analyse();
}

void QuickLinkField::autoSearchIfValid(const QString &link)
{
    if (link.isEmpty() || !QuickLinks::isUrl(link))
        return;
    // Each new link restarts the wait: with links arriving at 0 and 400 ms, the analysis starts at
    // 1000 ms, not at 600.
    m_autoSearchTimer.cancel();
    if (QuickLinks::isHomePageUrl(link)) {
        m_autoSearchTimer = platform::Clock::instance().singleShot(kHomePageHandOffMs, this, [this] {
            if (m_screen.mounted())
                openInBrowser();
        });
        return;
    }
    m_autoSearchTimer = platform::Clock::instance().singleShot(kAutoSearchMs, this, [this, link] {
        if (!m_screen.mounted())
            return;
        // The captured link serves only this comparison, which spares a second analysis when its
        // result is already on show.
        if (m_screen.resultSource() == link)
            return;
        m_screen.analyse();
    });
}

// A home page is put in the field and opened at once. Another link is not filled in: it only makes
// the paste button shake, and only while the field is empty.
void QuickLinkField::checkClipboard()
{
    const QString text = m_clipboard.text().trimmed();
    if (text.isEmpty())
        return;
    if (QuickLinks::isHomePageUrl(text)) {
        setText(text);
        openInBrowser();
        return;
    }
    m_isValidUrl = QuickLinks::isUrl(text);
    emit changed();
    if (m_isValidUrl && m_text.isEmpty()) {
        m_shaking = true;
        emit changed();
        platform::Clock::instance().singleShot(kShakeMs, this, [this] {
            if (!m_screen.mounted())
                return;
            m_shaking = false;
            emit changed();
        });
    }
}

void QuickLinkField::paste()
{
    const QString text = m_clipboard.text().trimmed();
    if (QuickLinks::isHomePageUrl(text)) {
        setText(text);
        openInBrowser();
        return;
    }
    if (QuickLinks::isUrl(text)) {
        setText(text);
        // setText returns early when the field already holds this text, so the flag and the signal
        // are repeated here.
        m_isValidUrl = true;
        emit changed();
        loadLinkPreview(text);
        autoSearchIfValid(text);
        m_screen.showToast(qs("toast_url_pasted"), true);
        return;
    }
    m_screen.showToast(qs("toast_invalid_clipboard"), false);
}

void QuickLinkField::clear()
{
    m_text.clear();
    clearPreview();
}

void QuickLinkField::clearPreview()
{
    ++m_previewGeneration;
    m_previewStop.cancel(QStringLiteral("the preview changed"));
    // The fetch under way holds the cancelled token, so the next one needs a new token.
    m_previewStop = platform::CancelToken();
    m_previewUrl.reset();
    m_previewPicture.reset();
    m_previewLink.reset();
    emit changed();
}

void QuickLinkField::loadLinkPreview(const QString &link)
{
    if (!QuickLinks::isUrl(link) || !m_screen.mounted())
        return;
    // Must come before the fetch starts: it raises the generation passed below and renews the
    // token that the request copies.
    clearPreview();
    m_previewUrl = QuickLinkPreview::extractPreviewImage(link);
    m_previewLink = link;
    emit changed();
    if (m_previewUrl)
        fetchPreviewPicture(*m_previewUrl, m_previewGeneration).then([] {});
}

// The picture's bytes are fetched here, within a bound, and shown through the picture provider,
// which decodes them under its limits; a failed fetch, an error status or an answer whose first
// bytes are no picture's leaves the site's glyph in place, and nothing is logged.
QCoro::Task<> QuickLinkField::fetchPreviewPicture(QString address, quint64 generation)
{
    // The field may be destroyed during the wait, so after co_await members are reached only
    // through self.
    QPointer<QuickLinkField> self(this);
    platform::HttpRequest request;
    request.url = QUrl(address, QUrl::StrictMode);
    request.cancel = m_previewStop;
    // The site answers for its own pictures: it may not send this program to a host on this machine
    // or its network.
    request.mayRedirectTo = [](const QUrl &next) -> std::optional<QString> {
        if (platform::isLocalNetworkHost(next.host()))
            return QStringLiteral("a preview picture may not lead to this machine or its network");
        return std::nullopt;
    };
    auto fetching = platform::fetchCapped(m_http, request, kMaxPreviewBytes);
    const platform::CappedFetch fetched = co_await fetching;
    // self is tested first because the next test reads through it. A fetch begun at generation 4
    // is dropped here if the preview has since moved to 5.
    if (!self || generation != self->m_previewGeneration || !fetched.result.ok() || !fetched.result.value().isSuccess())
        co_return;
    const QByteArray &body = fetched.result.value().body;
    const std::optional<storage::SniffedType> type = storage::FileTypeSniffer::sniff(body);
    if (!type || type->type != storage::MediaType::Image)
        co_return;
    uikit::Picture picture = uikit::Picture::hold(body);
    if (picture.isNull())
        co_return;
    // The view that shows it is made by the engine that made the screen's state.
    uikit::PictureProvider::attachFor(self->parent());
    self->m_previewPicture = std::make_shared<const uikit::Picture>(std::move(picture));
    emit self->changed();
}

} // namespace corvane::quickdl
