/*
 * Turns calls from services and QML into signals that the root's stack view carries out, and keeps
 * a table of named pages. A push that must know its page clears m_pushed, emits pushRequested and
 * reads what reportPushed stored during the emit, so the listener has to answer synchronously. The
 * page's destroyed signal then stands for its closing: it runs the callback and collects any
 * result closeWithResult left under the page's pointer.
 */
#include "platform/appnavigator.h"

#include "platform/logging.h"

#include <QJSEngine>

namespace corvane::platform {

using namespace Qt::StringLiterals;

AppNavigator &AppNavigator::instance()
{
    static AppNavigator navigator;
    return navigator;
}

AppNavigator *AppNavigator::create(QQmlEngine *, QJSEngine *)
{
    // The object is a function-local static, so a QML engine that took ownership would try to
    // delete what it must not.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void AppNavigator::push(const QVariant &page, const QVariantMap &properties) { emit pushRequested(page, properties); }

void AppNavigator::pop() { emit popRequested(); }

void AppNavigator::replace(const QVariant &page, const QVariantMap &properties) { emit replaceRequested(page, properties); }

namespace {

// The registration's place, from the checkout's top (the compiler gives the whole path).
QString ownerOf(const std::source_location &where)
{
    QString file = QString::fromUtf8(where.file_name());
    for (const QLatin1StringView top : {"/src/"_L1, "/tests/"_L1}) {
        const qsizetype at = file.lastIndexOf(top);
        if (at >= 0) {
            file = file.mid(at + 1);
            break;
        }
    }
    return u"%1:%2"_s.arg(file).arg(where.line());
}

} // namespace

void AppNavigator::registerRoute(const QString &name, const QUrl &page, const QVariantMap &properties,
                                 std::source_location owner)
{
    Route route{page, properties, ownerOf(owner)};
    const auto taken = m_routes.constFind(name);
    if (taken == m_routes.cend()) {
        m_routes.insert(name, std::move(route));
        return;
    }
    if (taken->owner == route.owner && taken->page == route.page && taken->properties == route.properties)
        return;
    qFatal("the route %s is registered twice: by %s (%s) and again by %s (%s)", qPrintable(name),
           qPrintable(taken->owner), qPrintable(taken->page.toString()), qPrintable(route.owner),
           qPrintable(route.page.toString()));
}

void AppNavigator::withdrawRoute(const QString &name) { m_routes.remove(name); }

bool AppNavigator::pushRoute(const QString &name, const QVariantMap &properties, std::function<void()> onClosed)
{
    // A copy, so a change to the registry while the push is being handled leaves this route
    // intact.
    const Route route = m_routes.value(name);
    const QUrl &page = route.page;
    if (page.isEmpty())
        return false;
    QVariantMap handed = properties;
    const QVariantMap &own = route.properties;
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
    // The captured pointer serves only as a key: when destroyed is emitted, the page's derived
    // parts are already gone. take also removes the entry, so a later page at the same address
    // finds no old result.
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
    // Stored before the pop, which may destroy the page, and so look up the result, inside the
    // emit.
    m_results.insert(page, result);
    emit popRequested();
}

void AppNavigator::reportPushed(QObject *page)
{
    // A null page here, or no report before the emit returns, makes the waiting push answer false.
    m_pushed = page;
    if (page)
        qCDebug(lcNavigator) << "screen shown:" << page->metaObject()->className();
}

} // namespace corvane::platform
