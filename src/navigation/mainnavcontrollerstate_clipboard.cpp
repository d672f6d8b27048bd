// The clipboard link pill: a copied link looked at when the start screen starts and each time the
// app comes back to the front.
#include "navigation/mainnavcontrollerstate.h"

#include "i18n/navigationstrings.h"
#include "navigation/clipboardlinks.h"
#include "platform/clipboard.h"
#include "uikit/themepalette.h"

#include <QPointer>

namespace corvane::navigation {

namespace {

// The quick downloader's memory of copied links; null without the program's table (no first-use
// dialog, nothing remembered, other web addresses ignored).
const MainNavNeighbours::ClipboardMemory *clipboardMemory()
{
    // Looked up on each call, so a table installed later is used from then on.
    const MainNavNeighbours *neighbours = MainNavNeighbours::installed();
    return neighbours ? &neighbours->clipboard : nullptr;
}

} // namespace

QString MainNavControllerState::pillPlatformName() const
{
    return i18n::MainNavStrings::get(ClipboardLinks::platformOf(m_pillUrl).nameKey);
}

QColor MainNavControllerState::pillPlatformColor() const
{
    const auto color = ClipboardLinks::platformOf(m_pillUrl).color;
    // Invalid: the view uses the app accent.
    return color ? QColor::fromRgba(*color) : QColor();
}

QString MainNavControllerState::pillAddress() const
{
    return ClipboardLinks::addressLine(m_pillUrl);
}

double MainNavControllerState::pillLuminance() const
{
    const auto color = ClipboardLinks::platformOf(m_pillUrl).color;
    // Relative luminance runs from 0 for black to 1 for white, so a platform without a colour of
    // its own counts as white.
    return color ? uikit::relativeLuminance(*color) : 1.0;
}

QString MainNavControllerState::linkSheetLabel(const QString &url)
{
    return ClipboardLinks::sheetLabel(url);
}

QString MainNavControllerState::linkSheetAddress(const QString &url)
{
    return ClipboardLinks::shortAddress(url);
}

// Hiding passes the current address with visible set to false, so the name, colour and address
// line keep describing the last link.
void MainNavControllerState::setPill(const QString &url, bool visible)
{
    if (m_pillUrl == url && m_pillVisible == visible)
        return;
    m_pillUrl = url;
    m_pillVisible = visible;
    emit clipboardPillChanged();
}

void MainNavControllerState::checkClipboard()
{
    const MainNavNeighbours::ClipboardMemory *memory = clipboardMemory();
    // Asked before the clipboard is read: with detection switched off its content is not touched.
    if (memory && !memory->autoDetectEnabled())
        return;
    const QString text = platform::Clipboard::instance().text().trimmed();
    const std::optional<QString> link = ClipboardLinks::candidateLink(text);
    if (!link)
        return;
    // The memory is asked about the whole trimmed text, the same string that recordHandled() gets
    // later, not the link found in it.
    if (memory && !memory->shouldProcess(text))
        return;
    if (!m_mounted)
        return;
    // The check stops here and its text and link wait in m_promptPending until
    // clipboardPromptAnswered() takes them up.
    if (memory && memory->claimPrompt()) {
        m_promptPending = std::make_pair(text, *link);
        emit clipboardPromptRequested();
        return;
    }
    continueClipboardCheck(text, *link);
}

void MainNavControllerState::clipboardPromptAnswered(bool detect)
{
    if (!m_promptPending || !m_mounted)
        return;
    // Copies, because the next line empties the pending pair. A second answer then finds nothing
    // pending and is ignored.
    const auto [text, link] = *m_promptPending;
    m_promptPending.reset();
    const MainNavNeighbours::ClipboardMemory *memory = clipboardMemory();
    if (memory)
        memory->setAutoDetectEnabled(detect);
    // A refusal also records the text as handled.
    if (!detect) {
        if (memory)
            memory->recordHandled(text);
        return;
    }
    continueClipboardCheck(text, link);
}

void MainNavControllerState::continueClipboardCheck(const QString &text, const QString &link)
{
    const MainNavNeighbours::ClipboardMemory *memory = clipboardMemory();
    if (ClipboardLinks::isPillUrl(link)) {
        // The same link is already on show: its remaining time is left as it is.
        if (link == m_pillUrl && m_pillVisible)
            return;
        setPill(link, true);
        // Without this, the timer of an earlier link would hide the new one too soon.
        m_pillTimer.cancel();
        QPointer<MainNavControllerState> self(this);
        m_pillTimer = platform::Clock::instance().singleShot(pillShownMs, this, [self] {
            if (self && self->m_mounted)
                self->setPill(self->m_pillUrl, false);
        });
        if (memory)
            memory->recordHandled(text);
        return;
    }
    if (ClipboardLinks::isWebAddress(text) && memory) {
        // memory is not null, so the table is installed and can be used without another test.
        MainNavNeighbours::installed()->offerLink(link);
        memory->recordHandled(text);
    }
}

void MainNavControllerState::dismissPill()
{
    m_pillTimer.cancel();
    if (m_mounted)
        setPill(m_pillUrl, false);
}

void MainNavControllerState::onPillTap()
{
    // Copied first, as dismissPill() signals the view before the address is used.
    const QString url = m_pillUrl;
    dismissPill();
    if (m_mounted && !url.isEmpty())
        emit linkActionSheetRequested(url);
}

} // namespace corvane::navigation
