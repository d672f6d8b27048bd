#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvane::shell {

// The app-wide navigator: lets services open screens without a screen of their own. The root
// element's stack view carries out the requests.
class AppNavigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static AppNavigator &instance();
    static AppNavigator *create(QQmlEngine *, QJSEngine *);

    // A page by its QML URL or component, with initial properties.
    Q_INVOKABLE void push(const QVariant &page, const QVariantMap &properties = {});
    Q_INVOKABLE void pop();
    // The page takes the top page's place: going back from it returns to the page below.
    Q_INVOKABLE void replace(const QVariant &page, const QVariantMap &properties = {});

signals:
    void pushRequested(const QVariant &page, const QVariantMap &properties);
    void popRequested();
    void replaceRequested(const QVariant &page, const QVariantMap &properties);

private:
    // Private so QML takes the process-wide instance from create().
    explicit AppNavigator(QObject *parent = nullptr) : QObject(parent) {}
};

} // namespace corvane::shell
