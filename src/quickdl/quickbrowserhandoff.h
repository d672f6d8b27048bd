#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace corvane::quickdl {

class IBrowserOpener;

// The quick-download screen's hand-off to the in-app browser: a link (the field's text unless one
// is given) made safe to open there, the browser page's floating download button switched on and a
// toast that says so. Nothing happens while the screen is closed.
class QuickBrowserHandoff : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    // What the hand-off reads of the screen it serves.
    struct Screen {
        std::function<bool()> mounted;
        std::function<QString()> linkText;
        std::function<void(const QString &message, bool isSuccess)> showToast;
        // Switches the browser page's floating download button on; empty while no service offers it.
        std::function<void()> enableFloatingButton;
    };
    QuickBrowserHandoff(IBrowserOpener *browser, Screen screen, QObject *parent = nullptr);

    QCoro::Task<void> open(std::optional<QString> rawInput = std::nullopt);
    // The same a moment later, if the screen is still open then.
    QCoro::Task<void> openAfter(qint64 ms, QString link);
    Q_INVOKABLE void openLink() { open(); }
    // The maintenance sheet's browser button: the link it was opened for, else the field's text.
    Q_INVOKABLE void openMaintenanceLink(const QString &link);
    void enableFloatingButton();

private:
    IBrowserOpener *m_browser = nullptr;
    Screen m_screen;
};

} // namespace corvane::quickdl
