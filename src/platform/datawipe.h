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

signals:
    void wiped();

private:
    DataWipe() = default;
};

} // namespace corvane::platform
