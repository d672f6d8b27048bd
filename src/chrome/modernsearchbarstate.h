#pragma once

#include "filtering/userscript.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvane::chrome {

// The address bar's rules: what it shows at rest for an address. The bar's QML keeps the editing,
// voice and focus states; the text it shows and submits comes from here and from the page.
class ModernSearchBarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showFullUrl READ showFullUrl NOTIFY showFullUrlChanged)
public:
    explicit ModernSearchBarState(QObject *parent = nullptr);

    bool showFullUrl() const;

    // At rest: "" for nothing or about:blank, an extension page's name ("Extension" when no
    // installed extension has its id), the whole address, or its host without "www.".
    Q_INVOKABLE static QString formatUrl(const QString &address, bool showFullAddress);
    // The installed extension whose page the address is: the first entry of the user-script store
    // with the id of a chrome-extension:// host or of a folder under corvane_extensions/.
    static std::optional<filtering::UserScript> extensionForUrl(const QString &address);
    // The leading marker's picture for an extension page: the installed extension's icon as a data
    // address, or "" (the shield) when there is none or its bytes are not a picture.
    Q_INVOKABLE QString extensionIconSource(const QString &address) const;
    // The pill field's label at rest: "" for no page (empty or about:), "Extension" for an
    // extension page, "Local file" for another file, else the host without a leading "www.".
    Q_INVOKABLE static QString pillLabel(const QString &address);
    // Some path segment is an extension id (32 letters a to p).
    Q_INVOKABLE static bool looksLikeExtensionPath(const QString &address);

signals:
    void showFullUrlChanged();
};

} // namespace corvane::chrome
