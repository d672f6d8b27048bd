#pragma once

#include "browser/platformbrowserpagestate.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace corvane::chrome {

// The live zoom bar's value: every change previews on the active page at once; the text zoom
// setting is written only when the user steps, resets, lets go of the slider or is done.
class LiveZoomBarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvane::browser::PlatformBrowserPageState *page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(int pct READ pct NOTIFY pctChanged)
public:
    static constexpr int minPct = 75;
    static constexpr int maxPct = 200;

    explicit LiveZoomBarState(QObject *parent = nullptr);

    browser::PlatformBrowserPageState *page() const { return m_page; }
    // Starts from the stored text zoom, clamped; nothing is applied yet.
    void setPage(browser::PlatformBrowserPageState *page);
    int pct() const { return m_pct; }

    Q_INVOKABLE void set(int percent, bool commit = false);
    Q_INVOKABLE void stepUp() { set(m_pct + 10, true); }
    Q_INVOKABLE void stepDown() { set(m_pct - 10, true); }
    Q_INVOKABLE void reset() { set(100, true); }
    // Stores the value and closes the bar.
    Q_INVOKABLE void done();

signals:
    void pageChanged();
    void pctChanged();

private:
    QPointer<browser::PlatformBrowserPageState> m_page;
    int m_pct = 100;
};

} // namespace corvane::chrome
