/*
 * Copies text and images through the windowing system or, in the fake, through memory, and takes a
 * copied secret back later. The secret's handling sits in the base class and touches the content
 * only through the virtual text() and setText(), so both kinds share it. One remembered secret and
 * one timer serve it: a new secret replaces both.
 */
#include "platform/clipboard.h"

#include "platform/logging.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include <utility>

namespace corvane::platform {

namespace {

// Null unless the application object is a QGuiApplication, so callers check it before each use.
QClipboard *systemClipboard()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

Clipboard::~Clipboard() = default;

void Clipboard::setSecretText(const QString &text, qint64 lifetimeMs)
{
    // The earlier secret's timer goes first: with 30000 ms, one copied at 0 s and another at 20 s,
    // the second is cleared at 50 s, not at 30 s.
    m_secretExpiry.cancel();
    setText(text);
    m_secret = text;
    if (text.isEmpty())
        return;
    // A clipboard manager keeps what the program owned after it ends: the secret goes first.
    if (!m_followsQuit && QCoreApplication::instance()) {
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &Clipboard::dropSecret);
        m_followsQuit = true;
    }
    m_secretExpiry = Clock::instance().singleShot(lifetimeMs, this, [this] { dropSecret(); });
}

void Clipboard::dropSecret()
{
    m_secretExpiry.cancel();
    // Forgotten before setText(), whose changed() may lead a listener back here: that second call
    // finds no secret and stops.
    const QString secret = std::exchange(m_secret, QString());
    if (!secret.isEmpty() && text() == secret)
        setText(QString());
}

SystemClipboard::SystemClipboard(QObject *parent)
    : Clipboard(parent)
{
    if (QClipboard *clipboard = systemClipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &Clipboard::changed);
    else
        qCWarning(lcPlatform) << "no windowing system: the clipboard stays empty";
}

QString SystemClipboard::text() const
{
    const QClipboard *clipboard = systemClipboard();
    return clipboard ? clipboard->text(QClipboard::Clipboard) : QString();
}

void SystemClipboard::setText(const QString &text)
{
    if (QClipboard *clipboard = systemClipboard())
        clipboard->setText(text, QClipboard::Clipboard);
}

QImage SystemClipboard::image() const
{
    const QClipboard *clipboard = systemClipboard();
    return clipboard ? clipboard->image(QClipboard::Clipboard) : QImage();
}

void SystemClipboard::setImage(const QImage &image)
{
    if (QClipboard *clipboard = systemClipboard())
        clipboard->setImage(image, QClipboard::Clipboard);
}

void FakeClipboard::setText(const QString &text)
{
    m_text = text;
    m_image = QImage();
    emit changed();
}

void FakeClipboard::setImage(const QImage &image)
{
    m_image = image;
    m_text.clear();
    emit changed();
}

} // namespace corvane::platform
