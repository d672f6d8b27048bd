#pragma once

#include <QObject>

namespace corvane::platform {

// The one announcement that the user's stored data was deleted from this device ("Delete all
// data"): by the time wiped() is heard, the preferences and the secure entries it covers are empty.
// Every store that keeps personal data in memory answers it by dropping what it holds and reading
// its stored copy again, so nothing deleted is offered again or written back by the next save. The
// delete-all-data path announces it; the install functions connect the stores.
class DataWipe : public QObject {
    Q_OBJECT
public:
    static DataWipe &instance();

    // Tells every store that its stored copy is gone.
    void announce();
    // How many wipes this run has seen. A pull, merge or save that waits keeps the value it began
    // with and writes nothing once it has changed: what it holds was read before the wipe.
    quint64 generation() const { return m_generation; }
    // Whether a wipe came since work that began at generation started.
    bool wipedSince(quint64 generation) const { return generation != m_generation; }

signals:
    void wiped();

private:
    DataWipe() = default;
    quint64 m_generation = 0;
};

} // namespace corvane::platform
