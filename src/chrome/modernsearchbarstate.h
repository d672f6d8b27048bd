#pragma once

#include "filtering/userscript.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvane::filtering {
class UserScriptService;
}

namespace corvane::chrome {

// The address bar's rules: what it shows at rest for an address. The bar's QML keeps the editing,
// voice and focus states; the text it shows and submits comes from here and from the page. The
// extensions whose pages it names are its engine's store (UserScriptViews, from classBegin), or the
// store a maker in C++ hands in.
class ModernSearchBarState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool showFullUrl READ showFullUrl NOTIFY showFullUrlChanged)
public:
    explicit ModernSearchBarState(QObject *parent = nullptr);
    explicit ModernSearchBarState(filtering::UserScriptService &scripts, QObject *parent = nullptr);
    void classBegin() override;
    void componentComplete() override {}

    bool showFullUrl() const;

    // At rest: "" for nothing or about:blank, an extension page's name ("Extension" when no
    // installed extension has its id), the whole address, or its host without "www.".
    Q_INVOKABLE QString formatUrl(const QString &address, bool showFullAddress) const;
    // The installed extension whose page the address is: the first entry of the user-script store
    // with the id of a chrome-extension:// host or of a folder under corvane_extensions/.
    std::optional<filtering::UserScript> extensionForUrl(const QString &address) const;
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

private:
    QPointer<filtering::UserScriptService> m_scripts;
};

} // namespace corvane::chrome
