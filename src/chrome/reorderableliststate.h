#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace corvane::chrome {

// The drag of one reorderable list (the menu's quick-action strip, the menu sheet's shown tiles,
// the toolbar customiser's rows): which entry is held, how far it has moved along the list, the
// gap it would land in, and how far the entries it passes step aside. A drop that lands in a new
// gap asks for the move as (from, gap), the gap counted before the entries; the list's owner
// applies it to its stored list. ReorderableList.qml makes one per list.
class ReorderableListState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    // One entry's extent along the list, spacing included.
    Q_PROPERTY(double step READ step WRITE setStep NOTIFY stepChanged)
    Q_PROPERTY(int dragIndex READ dragIndex NOTIFY dragChanged)
    Q_PROPERTY(double offset READ offset NOTIFY dragChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY dragChanged)
    Q_PROPERTY(int targetGap READ targetGap NOTIFY dragChanged)
public:
    explicit ReorderableListState(QObject *parent = nullptr);

    int count() const { return m_count; }
    void setCount(int count);
    double step() const { return m_step; }
    void setStep(double step);
    int dragIndex() const { return m_dragIndex; }
    double offset() const { return m_offset; }
    bool dragging() const { return m_dragIndex >= 0; }
    int targetGap() const;

    // The gap an entry at from lands in after moving offset along a list of count entries.
    static int gapFor(int from, double offset, double step, int count);

    Q_INVOKABLE void begin(int index);
    Q_INVOKABLE void dragTo(double offset);
    // Ends the drag: true (and moveRequested) when the entry lands in another gap.
    Q_INVOKABLE bool finish();
    Q_INVOKABLE void cancel();
    // Where an entry is drawn while a drag runs: the held one follows the pointer, those between
    // it and its gap step aside by one place.
    Q_INVOKABLE double displacement(int index) const;

signals:
    void countChanged();
    void stepChanged();
    void dragChanged();
    void moveRequested(int from, int to);

private:
    void reset();

    int m_count = 0;
    double m_step = 0;
    int m_dragIndex = -1;
    double m_offset = 0;
};

} // namespace corvane::chrome
