#include "chrome/customizetoolbarpagestate.h"

#include "chrome/browserpagechromestate.h"
#include "chrome/quickactions.h"
#include "chrome/toolbarlayout.h"
#include "i18n/browserwindowstrings.h"
#include "settings/browserprefs.h"

#include <QTimer>

#include <optional>

namespace corvane::chrome {

namespace {

using Setting = settings::BrowserPrefs::Setting;

const QString kTopBar = QStringLiteral("top_bar");
const QString kBottomNav = QStringLiteral("bottom_nav");
const QString kMenuStrip = QStringLiteral("menu_strip");

std::optional<Setting> settingOf(const QString &surface)
{
    if (surface == kTopBar)
        return Setting::TopBarActions;
    if (surface == kBottomNav)
        return Setting::BottomNavActions;
    if (surface == kMenuStrip)
        return Setting::QuickActionIds;
    return std::nullopt;
}

} // namespace

CustomizeToolbarPageState::CustomizeToolbarPageState(QObject *parent)
    : QObject(parent)
{
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    for (auto signal : {&settings::BrowserPrefs::topBarActionsChanged, &settings::BrowserPrefs::bottomNavActionsChanged,
                        &settings::BrowserPrefs::quickActionIdsChanged})
        connect(&prefs, signal, this, &CustomizeToolbarPageState::changed);
    // Opening the page repairs what is stored.
    scheduleRepair();
}

void CustomizeToolbarPageState::setWindowWidth(double width)
{
    if (qFuzzyCompare(m_windowWidth, width))
        return;
    m_windowWidth = width;
    emit windowWidthChanged();
    changed();
}

void CustomizeToolbarPageState::changed()
{
    ++m_revision;
    emit revisionChanged();
    scheduleRepair();
}

QStringList CustomizeToolbarPageState::surfaces() { return {kTopBar, kBottomNav, kMenuStrip}; }

QStringList CustomizeToolbarPageState::storedIds(const QString &surface) const
{
    const auto setting = settingOf(surface);
    return setting ? settings::BrowserPrefs::instance().value(*setting).toStringList() : QStringList();
}

QStringList CustomizeToolbarPageState::shownIds(const QString &surface) const
{
    return ToolbarLayout::shownIds(surface, storedIds(surface), m_windowWidth);
}

int CustomizeToolbarPageState::limit(const QString &surface) const
{
    return ToolbarLayout::maxActionsFor(surface, m_windowWidth);
}

QString CustomizeToolbarPageState::countText(const QString &surface) const
{
    const qsizetype shown = shownIds(surface).size();
    if (surface == kMenuStrip)
        return QString::number(shown);
    return QStringLiteral("%1/%2").arg(shown).arg(limit(surface));
}

QString CustomizeToolbarPageState::surfaceActionLabel(const QString &id)
{
    if (id == QLatin1StringView("url_bar"))
        return text(QStringLiteral("qa_url_bar"));
    if (id == QLatin1StringView("app_home"))
        return text(QStringLiteral("qa_app_home"));
    if (const QuickAction *action = quickActionById(id))
        return quickActionLabel(*action);
    return id;
}

QString CustomizeToolbarPageState::iconOf(const QString &id)
{
    const QuickAction *action = quickActionById(id);
    return action ? action->icon : QStringLiteral("help_outline");
}

bool CustomizeToolbarPageState::isRequired(const QString &surface, const QString &id)
{
    return ToolbarLayout::isRequiredAction(surface, id);
}

QVariantList CustomizeToolbarPageState::rows(const QString &surface) const
{
    QVariantList out;
    for (const QString &id : shownIds(surface)) {
        out.append(QVariantMap{{QStringLiteral("id"), id},
                               {QStringLiteral("label"), surfaceActionLabel(id)},
                               {QStringLiteral("icon"), iconOf(id)},
                               {QStringLiteral("required"), isRequired(surface, id)},
                               {QStringLiteral("known"), quickActionById(id) != nullptr}});
    }
    return out;
}

bool CustomizeToolbarPageState::previewSearchField() const
{
    const QStringList shown = shownIds(kBottomNav);
    if (!shown.contains(QStringLiteral("search")))
        return false;
    const double others = double(shown.size() - 1);
    return m_windowWidth - 32 - 32 - 40 * others >= 96;
}

QVariantList CustomizeToolbarPageState::addCandidates(const QString &surface) const
{
    const QStringList shown = shownIds(surface);
    QVariantList out;
    for (const QString &id : ToolbarLayout::allowedFor(surface)) {
        const QuickAction *action = quickActionById(id);
        if (!action || shown.contains(id))
            continue;
        out.append(QVariantMap{{QStringLiteral("id"), id},
                               {QStringLiteral("label"), quickActionLabel(*action)},
                               {QStringLiteral("icon"), action->icon}});
    }
    return out;
}

bool CustomizeToolbarPageState::mayAdd(const QString &surface)
{
    if (surface != kMenuStrip && shownIds(surface).size() >= limit(surface)) {
        emit messageRequested(text(QStringLiteral("customize_nav_full")));
        return false;
    }
    if (addCandidates(surface).isEmpty()) {
        emit messageRequested(text(QStringLiteral("customize_all_added")));
        return false;
    }
    return true;
}

void CustomizeToolbarPageState::addAction(const QString &surface, const QString &id)
{
    QStringList ids = shownIds(surface);
    if (ids.contains(id) || !quickActionById(id))
        return;
    ids.append(id);
    store(surface, ids);
}

void CustomizeToolbarPageState::removeAction(const QString &surface, const QString &id)
{
    if (isRequired(surface, id))
        return;
    QStringList ids = shownIds(surface);
    if (ids.removeAll(id) > 0)
        store(surface, ids);
}

void CustomizeToolbarPageState::moveAction(const QString &surface, int from, int to)
{
    const QStringList ids = shownIds(surface);
    const QStringList moved = ToolbarLayout::movedToGap(ids, from, to);
    if (moved != ids)
        store(surface, moved);
}

void CustomizeToolbarPageState::syncBars(const QString &source)
{
    if (source != QLatin1StringView("top") && source != QLatin1StringView("bottom"))
        return;
    const QStringList from = storedIds(source == QLatin1StringView("top") ? kTopBar : kBottomNav);
    store(kTopBar, ToolbarLayout::syncedIds(kTopBar, from, m_windowWidth));
    store(kBottomNav, ToolbarLayout::syncedIds(kBottomNav, from, m_windowWidth));
    emit messageRequested(text(QStringLiteral("nav_apply_to_both_done")));
}

void CustomizeToolbarPageState::resetLayout()
{
    settings::BrowserPrefs::instance().resetToolbarLayout();
    emit messageRequested(text(QStringLiteral("customize_reset_done")));
}

QString CustomizeToolbarPageState::text(const QString &key)
{
    return BrowserPageChromeState::browserChromeLabel(key, key);
}

void CustomizeToolbarPageState::store(const QString &surface, const QStringList &ids)
{
    if (const auto setting = settingOf(surface))
        settings::BrowserPrefs::instance().set(*setting, ids);
}

void CustomizeToolbarPageState::scheduleRepair()
{
    if (m_repairScheduled)
        return;
    m_repairScheduled = true;
    // The timer dies with the page, so a page that is gone stores nothing.
    QTimer::singleShot(0, this, &CustomizeToolbarPageState::repair);
}

void CustomizeToolbarPageState::repair()
{
    m_repairScheduled = false;
    for (const QString &surface : surfaces()) {
        const QStringList shown = shownIds(surface);
        if (shown != storedIds(surface))
            store(surface, shown);
    }
}

} // namespace corvane::chrome
