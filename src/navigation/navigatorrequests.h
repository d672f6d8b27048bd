#pragma once

#include "uikit/qmltables.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvane::navigation {

// What other parts of the program ask of the main navigation, and what it reports back: the
// composition root makes one, connects the asking side (the downloads router) to it and attaches it
// to the engine of the window (attachNavigatorRequests), so the navigation knows no folder above its
// own. MainNavigation.qml reads its engine's as the NavigatorRequests singleton, opens what is asked
// for and emits the reports.
class NavigatorRequests : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The main navigation is there to open screens.
    Q_PROPERTY(bool ready READ ready WRITE setReady NOTIFY readyChanged)
public:
    // No default constructor: QML would make a singleton of its own with it, not the engine's.
    explicit NavigatorRequests(QObject *parent)
        : QObject(parent)
    {
    }
    // The one attached to engine (a wiring fault of the program when there is none).
    static NavigatorRequests *create(QQmlEngine *engine, QJSEngine *);

    bool ready() const { return m_ready; }
    void setReady(bool ready);

signals:
    void readyChanged();

    // Asked of the navigation.
    // The downloads screen for a tapped download notice.
    void downloadsScreenRequested();
    // The saved-links screen, offering initialUrl for saving when it is not empty.
    void linkStorageRequested(const QString &initialUrl);
    // The download-complete pop-up for a file the queue saved.
    void downloadCompletePopupRequested(const QString &path);
    // The downloads screen, opening a finished download's file there as a tap on its row does.
    void downloadedFileOpenRequested(const QString &path);

    // Reported by the navigation.
    // The downloads screen asked for above has opened, and has gone again.
    void downloadsScreenOpened();
    void downloadsScreenClosed();
    // The pop-up's buttons: the file to share, and the downloads folder to show.
    void shareFileRequested(const QString &path);
    void downloadsFolderRequested();

private:
    bool m_ready = false;
};

// The requests the main navigation an engine makes answers.
struct NavigatorViews {
    NavigatorRequests &requests;
};

inline void attachNavigatorRequests(QQmlEngine &engine, NavigatorRequests &requests)
{
    uikit::attachTable(engine, NavigatorViews{.requests = requests});
}

} // namespace corvane::navigation
