#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <typeinfo>
#include <utility>

namespace corvane::uikit {

// What a state object that QML makes needs of other subsystems comes in one table of its own type,
// whose members have no defaults (leaving one out does not compile). The composition root makes the
// table and attaches it to the engine that makes the views; the state takes it from its engine when
// the engine starts it (tableOf, from classBegin). A state made in C++ takes the same table in its
// constructor. An engine holds one table of each type; a state made by an engine without its table
// is a wiring fault of the program, which ends with a message naming the state.
namespace detail {

template <class Table>
class TableHolder final : public QObject {
public:
    TableHolder(QQmlEngine &engine, Table held)
        : QObject(&engine)
        , table(std::move(held))
    {
        setObjectName(name());
    }
    static QString name() { return QStringLiteral("corvane-table:") + QString::fromLatin1(typeid(Table).name()); }
    const Table table;
};

template <class Table>
TableHolder<Table> *holderOf(const QQmlEngine &engine)
{
    return static_cast<TableHolder<Table> *>(engine.findChild<QObject *>(TableHolder<Table>::name(), Qt::FindDirectChildrenOnly));
}

} // namespace detail

// The engine's table of this type, in place of the one it had.
template <class Table>
void attachTable(QQmlEngine &engine, Table table)
{
    delete detail::holderOf<Table>(engine);
    new detail::TableHolder<Table>(engine, std::move(table));
}

// The engine's table of this type, for a singleton the engine makes (its create(engine)); reader
// names the singleton in the message when the engine has none.
template <class Table>
Table engineTable(const QQmlEngine &engine, const char *reader)
{
    const detail::TableHolder<Table> *holder = detail::holderOf<Table>(engine);
    if (!holder)
        qFatal("%s was made by a QML engine without its table", reader);
    return holder->table;
}

// The table of the engine that made the state (a copy, so the state keeps it whatever the engine
// later attaches).
template <class Table>
Table tableOf(const QObject &state)
{
    const QQmlEngine *engine = qmlEngine(&state);
    if (!engine)
        qFatal("%s was made by a QML engine without its table", state.metaObject()->className());
    return engineTable<Table>(*engine, state.metaObject()->className());
}

} // namespace corvane::uikit
