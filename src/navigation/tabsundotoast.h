#pragma once

#include "platform/clock.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace corvane::navigation {

// The tab overview's undo toast: one message at a time with the action that takes its change back,
// shown for a few seconds; a new one replaces it, and running or dismissing it ends it.
class TabsUndoToast : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString undoMessage READ undoMessage NOTIFY undoChanged)
public:
    static constexpr qint64 undoShownMs = 5000;

    explicit TabsUndoToast(QObject *parent);
    ~TabsUndoToast() override;

    QString undoMessage() const { return m_message; }
    void showUndo(const QString &message, std::function<void()> action);
    Q_INVOKABLE void dismissUndo();
    Q_INVOKABLE void runUndo();

signals:
    void undoChanged();

private:
    QString m_message;
    std::function<void()> m_action;
    platform::TimerHandle m_timer;
};

// The tab overview's drag of a card: the position dragged (-1 for none) and whether it left from a
// group (grouped answers whether a position is in one).
class TabsCardDrag : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int draggingIndex READ draggingIndex NOTIFY dragChanged)
    Q_PROPERTY(bool draggingFromGroup READ draggingFromGroup NOTIFY dragChanged)
public:
    TabsCardDrag(QObject *parent, std::function<bool(int position)> grouped);

    int draggingIndex() const { return m_position; }
    bool draggingFromGroup() const { return m_fromGroup; }
    bool dragging() const { return m_position >= 0; }
    Q_INVOKABLE void startDrag(int position);
    Q_INVOKABLE void endDrag();

signals:
    void dragChanged();

private:
    std::function<bool(int position)> m_grouped;
    int m_position = -1;
    bool m_fromGroup = false;
};

} // namespace corvane::navigation
