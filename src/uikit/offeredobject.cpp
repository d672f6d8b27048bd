/*
 * Swaps the held object and moves the destroyed connection along, so an object replaced earlier no
 * longer triggers offeredChanged.
 */
#include "uikit/offeredobject.h"

namespace corvane::uikit {

void OfferedObject::offerObject(QObject *object)
{
    if (m_object == object)
        return;
    disconnect(m_gone);
    m_object = object;
    if (object)
        m_gone = connect(object, &QObject::destroyed, this, &OfferedObject::offeredChanged);
    emit offeredChanged();
}

} // namespace corvane::uikit
