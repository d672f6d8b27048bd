#include "chrome/findinpagebarstate.h"

#include "browser/pagetoolsmessages.h"
#include "i18n/browserwindowstrings.h"
#include "webview/iwebviewcontroller.h"
#include "webview/pagechannels.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace corvane::chrome {

FindInPageBarState::FindInPageBarState(QObject *parent)
    : QObject(parent)
{
}

FindInPageBarState::~FindInPageBarState()
{
    // The highlights go with the bar, whatever removed it.
    run(QStringLiteral("window._fipClear&&window._fipClear();"));
}

void FindInPageBarState::setController(webview::IWebViewController *controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    emit controllerChanged();
    // The bar may ask to open before its view is bound; the helper then goes in as soon as it is.
    if (m_openPending && m_controller)
        open();
}

QString FindInPageBarState::counterText() const
{
    return i18n::BrowserExtraStrings::matchResult(m_current, m_total);
}

QString FindInPageBarState::helperScript()
{
    QFile file(QStringLiteral(":/corvane/chrome/findhelper.js"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString FindInPageBarState::searchScript(const QString &query)
{
    // The query goes in as a JSON string, so nothing typed can end the call early.
    const QByteArray json = QJsonDocument(QJsonArray{query}).toJson(QJsonDocument::Compact);
    const QString literal = QString::fromUtf8(json.mid(1, json.size() - 2));
    return QStringLiteral("window._fipSearch&&window._fipSearch(") + literal + QStringLiteral(");");
}

void FindInPageBarState::run(const QString &script)
{
    // The channel lives in the application world; the helper works on the shared DOM from there.
    if (m_controller && m_controller->isViewAlive())
        m_controller->runScript(script, webview::ScriptWorld::Application);
}

void FindInPageBarState::open()
{
    m_openPending = !m_controller;
    if (!m_controller)
        return;
    m_controller->registerChannel(webview::PageChannels::FindInPage,
                                  [self = QPointer<FindInPageBarState>(this)](const webview::ChannelMessage &message) {
                                      if (self)
                                          self->handleMessage(message.payload);
                                  });
    run(helperScript());
}

void FindInPageBarState::search(const QString &text)
{
    if (m_query != text) {
        m_query = text;
        emit queryChanged();
    }
    if (!text.isEmpty()) {
        run(searchScript(text));
    } else {
        run(QStringLiteral("window._fipClear&&window._fipClear();"));
        setCounts(0, 0);
    }
}

void FindInPageBarState::next()
{
    run(QStringLiteral("window._fipNext&&window._fipNext();"));
}

void FindInPageBarState::prev()
{
    run(QStringLiteral("window._fipPrev&&window._fipPrev();"));
}

void FindInPageBarState::close()
{
    run(QStringLiteral("window._fipClear&&window._fipClear();"));
}

void FindInPageBarState::handleMessage(const QString &payload)
{
    // The page's script sends the counts; one that is there but no count (1e300, -1, text) drops
    // the message rather than showing a wrapped number.
    if (const auto counts = browser::pagetoolsmessages::decodeFindCounts(payload))
        setCounts(counts->current, counts->total);
}

void FindInPageBarState::setCounts(int current, int total)
{
    if (m_current == current && m_total == total)
        return;
    m_current = current;
    m_total = total;
    emit countsChanged();
}

} // namespace corvane::chrome
