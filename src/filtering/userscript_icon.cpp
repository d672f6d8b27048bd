#include "filtering/userscript.h"

#include "uikit/pictureprovider.h"

#include <QHash>

// The icon's picture lives apart from the rest of the script's record: reading and writing records
// needs no GUI, and the package and filter readers are built without one.
namespace corvane::filtering {

QString UserScript::iconSource() const
{
    // One held icon per extension: a new icon of the same extension takes its place.
    static QHash<QString, uikit::Picture> held;
    if (!iconBase64 || iconBase64->isEmpty()) {
        held.remove(id);
        return {};
    }
    uikit::Picture picture = uikit::Picture::hold(QByteArray::fromBase64(iconBase64->toLatin1()));
    held.insert(id, picture);
    return picture.source();
}

} // namespace corvane::filtering
