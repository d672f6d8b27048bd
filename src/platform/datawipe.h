#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace corvane::platform {

// The one announcement that the user's stored data was deleted from this device ("Delete all
// data"): by the time it is made, the preferences and the secure entries it covers are empty.
// Every store that keeps personal data in memory or in its own files registers here (its install
// function does), and the announcement has each drop what it holds and read its stored copy again,
// so nothing deleted is offered again or written back by the next save. The registry is the only
// road: there is no signal to listen to instead, so a store the registry does not name is a store
// the wipe misses, and the wipe's test sees it. The delete-all-data path announces it.
class DataWipe : public QObject {
    Q_OBJECT
public:
    static DataWipe &instance();

    // Tells every store that its stored copy is gone: each registered store drops what it holds.
    void announce();
    // A store of personal data, by the name the wipe knows it by: drop runs at every wipe while
    // owner lives. A second registration of a name replaces the first.
    void registerStore(const QString &name, QObject *owner, std::function<void()> drop);
    // The names of the stores registered whose owners live, in the order they registered.
    QStringList stores() const;
    // How many wipes this run has seen. A pull, merge or save that waits keeps the value it began
    // with and writes nothing once it has changed: what it holds was read before the wipe.
    quint64 generation() const { return m_generation; }
    // Whether a wipe came since work that began at generation started.
    bool wipedSince(quint64 generation) const { return generation != m_generation; }

private:
    DataWipe() = default;
    struct Store {
        QString name;
        QPointer<QObject> owner;
        std::function<void()> drop;
    };
    quint64 m_generation = 0;
    QList<Store> m_stores;
};

// The wipe generation a job took when it started: a job that writes personal data after a wait
// (a file made, a picture fetched) takes one first and writes nothing once wiped() answers true,
// since what it holds was asked for before "Delete all data".
class WipeMark {
public:
    WipeMark()
        : m_generation(DataWipe::instance().generation())
    {
    }
    bool wiped() const { return DataWipe::instance().wipedSince(m_generation); }

private:
    quint64 m_generation;
};

} // namespace corvane::platform
