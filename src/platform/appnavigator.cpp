#include "platform/appnavigator.h"

#include "platform/logging.h"

#include <QJSEngine>

namespace corvane::platform {

AppNavigator &AppNavigator::instance()
{
    static AppNavigator navigator;
    return navigator;
}

AppNavigator *AppNavigator::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void AppNavigator::push(const QVariant &page, const QVariantMap &properties) { emit pushRequested(page, properties); }

void AppNavigator::pop() { emit popRequested(); }

void AppNavigator::replace(const QVariant &page, const QVariantMap &properties) { emit replaceRequested(page, properties); }

void AppNavigator::registerRoute(const QString &name, const QUrl &page, const QVariantMap &properties)
{
    m_routes.insert(name, page);
    m_routeProperties.insert(name, properties);
}

bool AppNavigator::pushRoute(const QString &name, const QVariantMap &properties, std::function<void()> onClosed)
{
    const QUrl page = m_routes.value(name);
    if (page.isEmpty())
        return false;
    QVariantMap handed = properties;
    const QVariantMap own = m_routeProperties.value(name);
    for (auto it = own.begin(); it != own.end(); ++it)
        handed.insert(it.key(), it.value());
    // The stack view answers from inside the signal, so the page is known when emit returns.
    m_pushed = nullptr;
    emit pushRequested(QVariant(page), handed);
    QObject *shown = std::exchange(m_pushed, nullptr);
    if (!shown)
        return false;
    if (onClosed)
        connect(shown, &QObject::destroyed, this, [onClosed = std::move(onClosed)] { onClosed(); });
    return true;
}

bool AppNavigator::pushRoute(const QString &name, const QVariantMap &properties) { return pushRoute(name, properties, {}); }

bool AppNavigator::pushForResult(const QUrl &page, const QVariantMap &properties,
                                 std::function<void(const QVariant &)> onClosed)
{
    if (page.isEmpty())
        return false;
    m_pushed = nullptr;
    emit pushRequested(QVariant(page), properties);
    QObject *shown = std::exchange(m_pushed, nullptr);
    if (!shown)
        return false;
    connect(shown, &QObject::destroyed, this, [this, shown, onClosed = std::move(onClosed)] {
        const QVariant result = m_results.take(shown);
        if (onClosed)
            onClosed(result);
    });
    return true;
}

void AppNavigator::closeWithResult(QObject *page, const QVariant &result)
{
    if (!page)
        return;
    m_results.insert(page, result);
    emit popRequested();
}

void AppNavigator::reportPushed(QObject *page)
{
    m_pushed = page;
    if (page)
        qCDebug(lcNavigator) << "screen shown:" << page->metaObject()->className();
}

} // namespace corvane::platform
