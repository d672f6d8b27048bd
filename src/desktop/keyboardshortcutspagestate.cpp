/*
 * Backs the shortcut editor: a page state that lists the actions by category with their current
 * bindings, and a recorder that turns key presses into a new binding for one action. Both work on
 * the shared DesktopShortcutService. The page rebuilds its rows when read and signals a change
 * when the service or the language changes. The recorder holds its candidate back until save, so
 * nothing reaches the service before that.
 */
#include "desktop/keyboardshortcutspagestate.h"

#include "i18n/browserwindowstrings.h"

#include <QRegularExpression>

namespace corvane::desktop {

KeyboardShortcutsPageState::KeyboardShortcutsPageState(QObject *parent)
    : QObject(parent)
{
    setService(&DesktopShortcutService::instance());
    // The names and sections are the catalog's: a change of language shows them anew.
    connect(&i18n::AppLocaleSource::instance(), &i18n::AppLocaleSource::localeChanged, this,
            &KeyboardShortcutsPageState::sectionsChanged);
}

// The service must not be null, since sections and the resets use it unchecked.
void KeyboardShortcutsPageState::setService(DesktopShortcutService *service)
{
    if (m_service == service)
        return;
    // Without this a replaced service would go on triggering sectionsChanged.
    if (m_service)
        disconnect(m_service, nullptr, this, nullptr);
    m_service = service;
    connect(m_service, &DesktopShortcutService::changed, this, &KeyboardShortcutsPageState::sectionsChanged);
    emit sectionsChanged();
}

QVariantList KeyboardShortcutsPageState::sections() const
{
    // QHash keeps no order, so the categories are listed apart, in the order the definitions first
    // name them. Actions of one category need not be adjacent.
    QStringList order;
    QHash<QString, QVariantList> rows;
    const QString disabled = i18n::BrowserExtraStrings::get(QStringLiteral("kbd_disabled"));
    for (const DesktopShortcutDefinition &d : DesktopShortcutService::definitions()) {
        const QString category = d.category();
        if (!order.contains(category))
            order.append(category);
        const auto binding = m_service->bindingFor(d.id);
        rows[category].append(QVariantMap{{QStringLiteral("id"), d.id},
                                          {QStringLiteral("label"), d.label()},
                                          {QStringLiteral("bound"), binding.has_value()},
                                          {QStringLiteral("display"), binding ? binding->displayLabel() : disabled}});
    }
    QVariantList out;
    for (const QString &category : order)
        out.append(QVariantMap{{QStringLiteral("category"), category}, {QStringLiteral("rows"), rows.value(category)}});
    return out;
}

void KeyboardShortcutsPageState::resetAction(const QString &id) { m_service->resetAction(id); }

void KeyboardShortcutsPageState::resetAll() { m_service->resetAll(); }

QString KeyboardShortcutsPageState::labelOf(const QString &id) const
{
    const DesktopShortcutDefinition *d = DesktopShortcutService::definition(id);
    // An unknown id is shown as itself.
    return d ? d->label() : id;
}

ShortcutRecorderState::ShortcutRecorderState(QObject *parent)
    : QObject(parent)
    , m_service(&DesktopShortcutService::instance())
{
}

void ShortcutRecorderState::setActionId(const QString &id)
{
    if (m_actionId == id)
        return;
    m_actionId = id;
    // A combination recorded for the former action must not be saved under the new one.
    m_pending.reset();
    m_error.clear();
    emit actionIdChanged();
    emit pendingChanged();
}

QString ShortcutRecorderState::title() const
{
    const DesktopShortcutDefinition *d = DesktopShortcutService::definition(m_actionId);
    return i18n::fillPlaceholders(i18n::DesktopMenuStrings::get(QStringLiteral("change_named")),
                                  {{QStringLiteral("name"), d ? d->label() : m_actionId}});
}

// Each complete combination replaces the last one, so the user can keep trying until save.
// Releases, repeats and modifiers pressed alone change nothing.
void ShortcutRecorderState::handleKey(int key, int modifiers, bool isPress, bool isAutoRepeat)
{
    if (!isPress || isAutoRepeat)
        return;
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_Shift:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return; // still composing
    // Escape cancels whatever modifiers are held, so it cannot be recorded as a shortcut.
    case Qt::Key_Escape:
        emit cancelled();
        return;
    default:
        break;
    }
    const DesktopShortcutBinding candidate = DesktopShortcutBinding::fromKey(key, modifiers);
    static const QRegularExpression functionKey(QStringLiteral("^F\\d+$"));
    // One modifier is enough, Shift included; function keys pass without any. A plain letter is
    // refused.
    const bool acceptable = candidate.control || candidate.meta || candidate.alt || candidate.shift
                            || functionKey.match(candidate.keyLabel).hasMatch();
    // Each branch sets either the pending binding or the error and clears the other, so the two
    // never stand together. One signal announces both.
    if (!acceptable) {
        m_pending.reset();
        m_error = i18n::BrowserExtraStrings::get(QStringLiteral("kbd_needs_modifier"));
    } else if (const auto other = m_service->conflictingAction(candidate, m_actionId)) {
        m_pending.reset();
        const DesktopShortcutDefinition *d = DesktopShortcutService::definition(*other);
        // If the other action has no definition, its id stands in for the name.
        m_error = i18n::fillPlaceholders(i18n::BrowserExtraStrings::get(QStringLiteral("kbd_used_by")),
                                         {{QStringLiteral("name"), d ? d->label() : *other}});
    } else {
        m_pending = candidate;
        m_error.clear();
    }
    emit pendingChanged();
}

bool ShortcutRecorderState::save()
{
    // False tells the caller that nothing was written: no valid combination is pending or no
    // action is chosen.
    if (!m_pending || m_actionId.isEmpty())
        return false;
    m_service->setBinding(m_actionId, m_pending);
    return true;
}

} // namespace corvane::desktop
