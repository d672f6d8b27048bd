#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::chrome {

// The state of the toolbar customiser page: the three action surfaces ("top_bar", "bottom_nav",
// "menu_strip") read from the browser preferences, each shown repaired and trimmed to the window
// width, and every edit (add, remove, reorder, sync of the two bars, reset) written straight back.
// CustomizeToolbarPage.qml makes one and lays it out; it keeps nothing of its own.
class CustomizeToolbarPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
    // Bumped whenever a stored list changes: the sections rebuild from it.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    explicit CustomizeToolbarPageState(QObject *parent = nullptr);

    double windowWidth() const { return m_windowWidth; }
    void setWindowWidth(double width);
    int revision() const { return m_revision; }

    // The page's three surfaces, in the order it shows them.
    Q_INVOKABLE static QStringList surfaces();
    // The stored list of a surface, and what the section shows of it (repaired and trimmed).
    Q_INVOKABLE QStringList storedIds(const QString &surface) const;
    Q_INVOKABLE QStringList shownIds(const QString &surface) const;
    Q_INVOKABLE int limit(const QString &surface) const;
    // The header badge: "6/30" on the two bars, the bare number on quick access.
    Q_INVOKABLE QString countText(const QString &surface) const;
    // One map per shown id: id, label, icon (stock icon name), required, known.
    Q_INVOKABLE QVariantList rows(const QString &surface) const;
    // The bottom navigation preview draws "search" as a stretching field while there is room.
    Q_INVOKABLE bool previewSearchField() const;
    Q_INVOKABLE static QString surfaceActionLabel(const QString &id);
    Q_INVOKABLE static QString iconOf(const QString &id);
    Q_INVOKABLE static bool isRequired(const QString &surface, const QString &id);

    // The add button: false (and a message) when the bar is full or nothing is left to add, else
    // the candidates the sheet lists.
    Q_INVOKABLE bool mayAdd(const QString &surface);
    Q_INVOKABLE QVariantList addCandidates(const QString &surface) const;
    Q_INVOKABLE void addAction(const QString &surface, const QString &id);
    Q_INVOKABLE void removeAction(const QString &surface, const QString &id);
    // Drop-on-gap: the row at from goes before the gap to (0 .. count).
    Q_INVOKABLE void moveAction(const QString &surface, int from, int to);
    // "top" or "bottom": that bar's stored layout copied onto both bars.
    Q_INVOKABLE void syncBars(const QString &source);
    Q_INVOKABLE void resetLayout();

    // The page's own texts: the browser catalog, then the chrome settings' one, else the key itself.
    static QString text(const QString &key);

signals:
    void windowWidthChanged();
    void revisionChanged();
    void messageRequested(const QString &text);

private:
    void store(const QString &surface, const QStringList &ids);
    void changed();
    // After the frame: each section's shown list stored where it differs from the stored one.
    void scheduleRepair();
    void repair();

    double m_windowWidth = 1280;
    int m_revision = 0;
    bool m_repairScheduled = false;
};

} // namespace corvane::chrome
