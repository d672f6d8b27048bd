/*
 * Turns the clipboard's text into a timed pill, a link offered to the downloader, or nothing. A
 * check passes through the memory's switches and may stop at the first-use dialog, whose answer
 * resumes it with the saved text and link; both ways end in the same show step. The trimmed text,
 * not the link made from it, is what the memory compares and records.
 */
#include "navigation/clipboardpill.h"

#include "i18n/navigationstrings.h"
#include "navigation/clipboardlinks.h"
#include "platform/clipboard.h"
#include "uikit/themepalette.h"

namespace corvane::navigation {

ClipboardPill::ClipboardPill(Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
{
}

QString ClipboardPill::platformName() const { return i18n::MainNavStrings::get(ClipboardLinks::platformOf(m_url).nameKey); }

QColor ClipboardPill::platformColor() const
{
    const auto color = ClipboardLinks::platformOf(m_url).color;
    return color ? QColor::fromRgba(*color) : QColor();
}

QString ClipboardPill::address() const { return ClipboardLinks::addressLine(m_url); }

double ClipboardPill::luminance() const
{
    const auto color = ClipboardLinks::platformOf(m_url).color;
    return color ? uikit::relativeLuminance(*color) : 1.0;
}

void ClipboardPill::set(const QString &url, bool visible)
{
    // Both fields are stored before either signal goes out, so a slot that reads the other
    // property sees the new pair.
    const bool urlMoved = m_url != url;
    const bool visibleMoved = m_visible != visible;
    m_url = url;
    m_visible = visible;
    if (urlMoved)
        emit urlChanged();
    if (visibleMoved)
        emit visibleChanged();
}

QString ClipboardPill::sheetLabel(const QString &url) { return ClipboardLinks::sheetLabel(url); }

QString ClipboardPill::sheetAddress(const QString &url) { return ClipboardLinks::shortAddress(url); }

void ClipboardPill::check()
{
    const ClipboardMemory *memory = m_hooks.memory();
    if (memory && !memory->autoDetectEnabled())
        return;
    const QString text = m_hooks.clipboard().text().trimmed();
    const std::optional<QString> link = ClipboardLinks::candidateLink(text);
    if (!link)
        return;
    if (memory && !memory->shouldProcess(text))
        return;
    // The mounted test must precede claimPrompt(): the claim is stored at once, so claiming it for
    // an absent screen would use up the dialog unseen.
    if (!m_hooks.mounted())
        return;
    if (memory && memory->claimPrompt()) {
        m_promptPending = std::make_pair(text, *link);
        emit promptRequested();
        return;
    }
    show(text, *link);
}

void ClipboardPill::promptAnswered(bool detect)
{
    if (!m_promptPending || !m_hooks.mounted())
        return;
    // The pair is copied out first, since reset() destroys the stored one.
    const auto [text, link] = *m_promptPending;
    m_promptPending.reset();
    const ClipboardMemory *memory = m_hooks.memory();
    if (memory)
        memory->setAutoDetectEnabled(detect);
    if (!detect) {
        // A refused text counts as handled too, so it is not brought up again if detection is
        // switched on later.
        if (memory)
            memory->recordHandled(text);
        return;
    }
    show(text, link);
}

void ClipboardPill::show(const QString &text, const QString &link)
{
    const ClipboardMemory *memory = m_hooks.memory();
    if (ClipboardLinks::isPillUrl(link)) {
        // The same link already on show keeps its running timer, so repeated checks do not prolong
        // it.
        if (link == m_url && m_visible)
            return;
        set(link, true);
        // The old timer would hide the new pill early: with a second link 5000 ms after the first,
        // it would go after 2000 ms instead of 7000.
        m_timer.cancel();
        m_timer = platform::Clock::instance().singleShot(kShownMs, this, [this] {
            if (m_hooks.mounted())
                set(m_url, false);
        });
        if (memory)
            memory->recordHandled(text);
        return;
    }
    // The test is on the copied text, not the link, which has a scheme by now. A bare
    // "example.com" is therefore neither offered nor recorded.
    if (ClipboardLinks::isWebAddress(text) && memory) {
        m_hooks.offerLink(link);
        memory->recordHandled(text);
    }
}

void ClipboardPill::dismiss()
{
    m_timer.cancel();
    if (m_hooks.mounted())
        set(m_url, false);
}

void ClipboardPill::tap()
{
    // The link is copied before dismiss(), whose visibleChanged can run other code.
    const QString url = m_url;
    dismiss();
    if (m_hooks.mounted() && !url.isEmpty())
        emit linkSheetRequested(url);
}

} // namespace corvane::navigation
