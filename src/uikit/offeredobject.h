#pragma once

#include <QObject>
#include <QPointer>

namespace corvane::uikit {

// One object that a folder above the ui kit offers to its views and states, held until it goes.
// The owning folder's QML singleton derives from it and names the type: its getter and its offer
// take the object typed, so no reader sees an untyped holder. Offering another object, or the
// offered one going, reports offeredChanged.
class OfferedObject : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void offeredChanged();

protected:
    QObject *offeredObject() const { return m_object.data(); }
    void offerObject(QObject *object);

private:
    QPointer<QObject> m_object;
    QMetaObject::Connection m_gone;
};

} // namespace corvane::uikit
