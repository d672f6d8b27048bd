#pragma once

#include "platform/clock.h"
#include "platform/required.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace corvane::platform {
class Clipboard;
}

namespace corvane::navigation {

// The quick downloader's memory of copied links.
struct ClipboardMemory {
    platform::Required<bool()> autoDetectEnabled;
    // False when the text is the one handled last.
    platform::Required<bool(const QString &text)> shouldProcess;
    // True only the very first time (the claim is stored at once).
    platform::Required<bool()> claimPrompt;
    platform::Required<void(bool enabled)> setAutoDetectEnabled;
    platform::Required<void(const QString &text)> recordHandled;
};

// The start screen's clipboard pill: a copied media-platform link shown for kShownMs as a pill that
// opens the link sheet; another copied web address goes to the quick downloader. The first time, a
// dialog asks whether copied links are looked at at all. Nothing shows or is asked while the
// screen is not mounted.
class ClipboardPill : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // The copied link it offers, whether it shows, and how it names the link's platform.
    Q_PROPERTY(QString url READ url NOTIFY urlChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(QString platformName READ platformName NOTIFY urlChanged)
    Q_PROPERTY(QColor platformColor READ platformColor NOTIFY urlChanged)
    Q_PROPERTY(QString address READ address NOTIFY urlChanged)
    // The platform colour's relative luminance (1 without a colour of its own).
    Q_PROPERTY(double luminance READ luminance NOTIFY urlChanged)
public:
    struct Hooks {
        // The memory of copied links; null without the program's table (no first-use dialog,
        // nothing remembered, other web addresses ignored).
        std::function<const ClipboardMemory *()> memory;
        // A copied web address for the quick downloader's overlay.
        std::function<void(const QString &link)> offerLink;
        std::function<bool()> mounted;
        // The clipboard it looks at.
        platform::Required<platform::Clipboard &()> clipboard;
    };
    static constexpr int kShownMs = 7000;

    explicit ClipboardPill(Hooks hooks, QObject *parent = nullptr);

    QString url() const { return m_url; }
    bool visible() const { return m_visible; }
    QString platformName() const;
    // Invalid: the view uses the app accent.
    QColor platformColor() const;
    QString address() const;
    double luminance() const;

    // Looks at the clipboard's text.
    Q_INVOKABLE void check();
    Q_INVOKABLE void promptAnswered(bool detect);
    Q_INVOKABLE void dismiss();
    // The pill's open button: the pill hides and the link sheet is asked for.
    Q_INVOKABLE void tap();
    // The link sheet's label and shown address of a link.
    Q_INVOKABLE static QString sheetLabel(const QString &url);
    Q_INVOKABLE static QString sheetAddress(const QString &url);
    // The screen goes: the pill's timer with it.
    void stop() { m_timer.cancel(); }

signals:
    void urlChanged();
    void visibleChanged();
    // The first-use dialog of copied-link detection; answer with promptAnswered().
    void promptRequested();
    void linkSheetRequested(const QString &url);

private:
    void show(const QString &text, const QString &link);
    void set(const QString &url, bool visible);

    Hooks m_hooks;
    QString m_url;
    bool m_visible = false;
    platform::TimerHandle m_timer;
    // The check waiting for the first-use dialog: the trimmed text and its link.
    std::optional<std::pair<QString, QString>> m_promptPending;
};

} // namespace corvane::navigation
