#pragma once

#include "platform/clock.h"

#include <QImage>
#include <QObject>
#include <QString>

namespace corvane::platform {

// The system clipboard: text and images. Subsystems that copy or read it (copy link, copy image,
// the quick downloader's link detection) are handed one by reference: the composition root makes
// one SystemClipboard (platform::Installed) and hands it on, tests hand a FakeClipboard.
class Clipboard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Clipboard() override;

    // Empty when it holds no text.
    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
    // Null when it holds no image.
    virtual QImage image() const = 0;
    virtual void setImage(const QImage &image) = 0;

    // How long a copied secret stays on the clipboard.
    static constexpr qint64 secretLifetimeMs = 30000;
    // Copies a secret (a saved password, a restore code): after lifetimeMs on the installed clock,
    // and when the program quits before then, the clipboard is emptied, but only if it still holds
    // that secret, so whatever was copied since stays.
    void setSecretText(const QString &text, qint64 lifetimeMs = secretLifetimeMs);
    // Empties the clipboard now if it still holds the last secret copied (the quit calls it).
    void dropSecret();

signals:
    // Something new is on the clipboard, from this program or another.
    void changed();

private:
    TimerHandle m_secretExpiry;
    QString m_secret;
    bool m_followsQuit = false;
};

// QGuiApplication's clipboard (the X11 or Wayland clipboard, not the primary selection).
class SystemClipboard : public Clipboard {
    Q_OBJECT
public:
    explicit SystemClipboard(QObject *parent = nullptr);

    QString text() const override;
    void setText(const QString &text) override;
    QImage image() const override;
    void setImage(const QImage &image) override;
};

// In memory, for tests. Setting one kind of content clears the other, as on the real clipboard.
class FakeClipboard : public Clipboard {
    Q_OBJECT
public:
    using Clipboard::Clipboard;

    QString text() const override { return m_text; }
    void setText(const QString &text) override;
    QImage image() const override { return m_image; }
    void setImage(const QImage &image) override;

private:
    QString m_text;
    QImage m_image;
};

} // namespace corvane::platform
