/*
 * Keeps the table of shortcut actions with their default keys, lays the user's changes over it and
 * turns the result into key and modifier pairs that can be bound. A change lives in a list of
 * overrides with three cases: an id with a binding has a new key, an id with an empty binding has
 * no key, and an id that is absent keeps its default. initialize must run once before the stored
 * changes show. Conflict checks and activators both ask bindingFor, so they see the same effective
 * keys, and each change is stored before changed is emitted.
 */
#include "desktop/desktopshortcutservice.h"

#include "desktop/logging.h"
#include "i18n/catalogregistry.h"
#include "platform/checkednumbers.h"
#include "platform/prefsstore.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QKeySequence>

namespace corvane::desktop {

namespace {

// The modifiers are positional in the order control, shift, alt, meta, so Alt+Left is written as
// false, false, true. Id and label both come from the same Qt key and cannot drift apart.
DesktopShortcutBinding key(int qtKey, bool control, bool shift = false, bool alt = false, bool meta = false)
{
    DesktopShortcutBinding b;
    b.keyId = DesktopShortcutBinding::keyIdOf(qtKey);
    b.keyLabel = DesktopShortcutBinding::labelOf(qtKey);
    b.control = control;
    b.shift = shift;
    b.alt = alt;
    b.meta = meta;
    return b;
}
// The platform's primary modifier (Ctrl here), with shift when asked.
DesktopShortcutBinding primary(int qtKey, bool shift = false) { return key(qtKey, true, shift); }

} // namespace

// The lookup ignores case, so "Arrow Left" and "arrow left" both give the arrow sign. The result
// is for display only and is not written back into the binding.
QString DesktopShortcutBinding::prettyKey(const QString &label)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("arrow left"), QStringLiteral("←")},
        {QStringLiteral("arrow right"), QStringLiteral("→")},
        {QStringLiteral("arrow up"), QStringLiteral("↑")},
        {QStringLiteral("arrow down"), QStringLiteral("↓")},
        {QStringLiteral("tab"), QStringLiteral("⇥")},
        {QStringLiteral("escape"), QStringLiteral("Esc")},
        {QStringLiteral("equal"), QStringLiteral("=")},
        {QStringLiteral("minus"), QStringLiteral("−")},
        {QStringLiteral("bracket left"), QStringLiteral("[")},
        {QStringLiteral("bracket right"), QStringLiteral("]")},
        {QStringLiteral("comma"), QStringLiteral(",")},
        {QStringLiteral("slash"), QStringLiteral("/")},
    };
    const auto it = names.constFind(label.toLower());
    if (it != names.constEnd())
        return *it;
    // A single character is shown in upper case, so "t" becomes "T"; a longer name without an
    // entry, such as "F11", stays as it is.
    return label.size() == 1 ? label.toUpper() : label;
}

QString DesktopShortcutBinding::displayLabel() const
{
    // The key names as the keyboard of the user's language prints them ("Strg", "Umschalt", "Pos1"),
    // from the toolkit's translations of its own shortcut texts; a name it does not translate (a
    // letter, "Win") stays as it is.
    static constexpr char toolkitShortcuts[] = "QShortcut";
    const auto native = [](const QString &name) {
        return QCoreApplication::translate(toolkitShortcuts, name.toUtf8().constData());
    };
    // The order is fixed as Ctrl, Alt, Shift, Win and then the key, whatever order they were
    // pressed in. Control and shift with T give "Ctrl+Shift+T" where no translation applies.
    QStringList parts;
    if (control)
        parts.append(native(QStringLiteral("Ctrl")));
    if (alt)
        parts.append(native(QStringLiteral("Alt")));
    if (shift)
        parts.append(native(QStringLiteral("Shift")));
    if (meta)
        parts.append(QStringLiteral("Win"));
    // The short form is made before translating, so "Escape" is looked up as "Esc".
    parts.append(native(prettyKey(keyLabel)));
    return parts.join(QLatin1Char('+'));
}

QJsonObject DesktopShortcutBinding::toJson() const
{
    // JSON numbers are doubles. Key codes end at 0x01ffffff, far below the 53 bits a double holds
    // exactly, so the id survives the round trip unchanged.
    return {{QStringLiteral("keyId"), double(keyId)}, {QStringLiteral("keyLabel"), keyLabel}, {QStringLiteral("control"), control}, {QStringLiteral("meta"), meta}, {QStringLiteral("alt"), alt}, {QStringLiteral("shift"), shift}};
}

std::optional<DesktopShortcutBinding> DesktopShortcutBinding::fromJson(const QJsonValue &value, QString *error)
{
    // The error text is written only on failure and may be null. initialize relies on this: an
    // error that is still empty means that all entries so far were read.
    const auto fail = [error](const QString &why) -> std::optional<DesktopShortcutBinding> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!value.isObject())
        return fail(QStringLiteral("a binding is not an object"));
    const QJsonObject o = value.toObject();
    if (!o.value(u"keyId").isDouble())
        return fail(QStringLiteral("a binding has no numeric keyId"));
    // Key codes are whole numbers up to Qt's last key (0x01ffffff); nothing past it names a key.
    const std::optional<qint64> keyId =
        platform::checked::jsonInt64(o.value(u"keyId"), platform::checked::Fraction::Refuse, 0, 0x01ffffff);
    if (!keyId)
        return fail(QStringLiteral("a binding's keyId is no key code"));
    DesktopShortcutBinding b;
    b.keyId = *keyId;
    // A missing or wrongly typed label does not spoil the binding, because the label is only
    // shown; logicalKey works from the key id alone.
    b.keyLabel = o.value(u"keyLabel").isString() ? o.value(u"keyLabel").toString() : QString();
    // Only a real JSON true sets a modifier. A missing field, the number 1 or the string "true"
    // all count as not pressed.
    const auto flag = [&o](const char16_t *name) { return o.value(QStringView(name)) == QJsonValue(true); };
    b.control = flag(u"control");
    b.meta = flag(u"meta");
    b.alt = flag(u"alt");
    b.shift = flag(u"shift");
    return b;
}

qint64 DesktopShortcutBinding::keyIdOf(int qtKey)
{
    // Below 0x01000000 a Qt key is a character code, and letters are kept in lower case:
    // Qt::Key_T, 0x54, becomes 0x74. Named keys such as the arrows lie above and keep Qt's value.
    // logicalKey turns the letter back.
    if (qtKey > 0 && qtKey < 0x01000000)
        return QChar(char16_t(qtKey)).toLower().unicode();
    return qtKey;
}

QString DesktopShortcutBinding::labelOf(int qtKey)
{
    // Named keys are handled before the ranges below. Space needs its entry here because its code,
    // 0x20, is a character too and would otherwise give a blank label.
    switch (qtKey) {
    case Qt::Key_Left: return QStringLiteral("Arrow Left");
    case Qt::Key_Right: return QStringLiteral("Arrow Right");
    case Qt::Key_Up: return QStringLiteral("Arrow Up");
    case Qt::Key_Down: return QStringLiteral("Arrow Down");
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return QStringLiteral("Tab");
    case Qt::Key_Escape: return QStringLiteral("Escape");
    case Qt::Key_Home: return QStringLiteral("Home");
    case Qt::Key_End: return QStringLiteral("End");
    case Qt::Key_PageUp: return QStringLiteral("Page Up");
    case Qt::Key_PageDown: return QStringLiteral("Page Down");
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("Enter");
    case Qt::Key_Backspace: return QStringLiteral("Backspace");
    case Qt::Key_Delete: return QStringLiteral("Delete");
    case Qt::Key_Insert: return QStringLiteral("Insert");
    case Qt::Key_Space: return QStringLiteral("Space");
    default: break;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(qtKey - Qt::Key_F1 + 1);
    if (qtKey > 0 && qtKey < 0x01000000)
        return QString(QChar(char16_t(qtKey))).toUpper();
    // What remains is named by Qt in its portable form, which does not change with the user's
    // language, so a stored label reads the same everywhere.
    return QKeySequence(qtKey).toString(QKeySequence::PortableText);
}

std::optional<int> DesktopShortcutBinding::logicalKey() const
{
    // Bindings may come from stored preferences, so the id is checked again here; zero passes
    // fromJson but names no key.
    if (keyId <= 0 || keyId > 0x01ffffff)
        return std::nullopt;
    if (keyId < 0x01000000) {
        const QChar c{char16_t(keyId)};
        // Only a printable character that fits into one UTF-16 unit can be bound; control
        // characters and larger codes give no key.
        if (keyId > 0xffff || !c.isPrint())
            return std::nullopt;
        // Undoes the lower case of keyIdOf, because Qt names letter keys by their capitals: 0x74
        // becomes 0x54, which is Qt::Key_T.
        return int(c.toUpper().unicode());
    }
    // A code in the upper range is accepted only when Qt has a name for it, so a number that
    // merely lies in the range does not become a shortcut.
    const QString name = QKeySequence(int(keyId)).toString(QKeySequence::PortableText);
    if (name.isEmpty() || name.contains(QLatin1StringView("Unknown")))
        return std::nullopt;
    return int(keyId);
}

DesktopShortcutBinding DesktopShortcutBinding::fromKey(int qtKey, int modifiers)
{
    const Qt::KeyboardModifiers m(modifiers);
    // Qt reports Shift+Tab as Backtab. It is recorded as Tab with shift set, the same form as the
    // default of previous_tab, so that a pressed Ctrl+Shift+Tab compares equal to it.
    return key(qtKey == Qt::Key_Backtab ? int(Qt::Key_Tab) : qtKey, m.testFlag(Qt::ControlModifier),
               m.testFlag(Qt::ShiftModifier) || qtKey == Qt::Key_Backtab, m.testFlag(Qt::AltModifier),
               m.testFlag(Qt::MetaModifier));
}

namespace {

QString catalogTextOf(const QString &catalogKey, const i18n::Params &params = {})
{
    // The part before the first slash names the catalog section and the rest the text:
    // "browser_ui/tabs" asks for "tabs" in "browser_ui".
    const qsizetype slash = catalogKey.indexOf(u'/');
    return i18n::catalogText(catalogKey.left(slash), catalogKey.mid(slash + 1), params);
}

} // namespace

QString DesktopShortcutDefinition::label() const
{
    // Zero marks an action that is not about a numbered tab. The select_tab actions share one text
    // and fill in the number, so select_tab_3 passes n as "3".
    if (tabNumber == 0)
        return catalogTextOf(labelKey);
    return catalogTextOf(labelKey, {{QStringLiteral("n"), QString::number(tabNumber)}});
}

QString DesktopShortcutDefinition::category() const { return catalogTextOf(categoryKey); }

const QList<DesktopShortcutDefinition> &DesktopShortcutService::definitions()
{
    // Built at the first call and constant from then on, so the pointers that definition returns
    // stay valid. The order matters as well: conflictingAction names the first match, and
    // activators come out in table order.
    static const QList<DesktopShortcutDefinition> table = [] {
        const QString tabs = QStringLiteral("browser_ui/tabs"), nav = QStringLiteral("chrome_settings/navigation_section"),
                      page = QStringLiteral("desktop_menu/section_page"), tools = QStringLiteral("desktop_menu/section_tools"),
                      app = QStringLiteral("desktop_menu/corvane");
        // Some ids, such as go_back and fullscreen, are alias spellings that
        // DesktopPageCommands::canonical translates when the command runs. They are also the keys
        // of the stored changes, so renaming one here would lose the user's setting for it.
        QList<DesktopShortcutDefinition> t = {
            {QStringLiteral("new_tab"), QStringLiteral("desktop_menu/new_tab"), tabs, primary(Qt::Key_T)},
            {QStringLiteral("new_incognito_tab"), QStringLiteral("desktop_menu/new_incognito_tab"), tabs, primary(Qt::Key_N, true)},
            {QStringLiteral("close_tab"), QStringLiteral("desktop_menu/close_tab"), tabs, primary(Qt::Key_W)},
            {QStringLiteral("close_window"), QStringLiteral("desktop_menu/close_window"), tabs, primary(Qt::Key_W, true)},
            {QStringLiteral("reopen_closed_tab"), QStringLiteral("desktop_menu/reopen_closed_tab"), tabs, primary(Qt::Key_T, true)},
            {QStringLiteral("next_tab"), QStringLiteral("desktop_menu/next_tab"), tabs, key(Qt::Key_Tab, true)},
            {QStringLiteral("previous_tab"), QStringLiteral("desktop_menu/previous_tab"), tabs, key(Qt::Key_Tab, true, true)},
        };
        // For n = 3 this adds select_tab_3 on Ctrl+3, since the digit keys follow Qt::Key_0 in
        // order. The loop stops at 8 because Ctrl+9 goes to the last tab and Ctrl+0 resets the
        // zoom.
        for (int n = 1; n <= 8; ++n)
            t.append({QStringLiteral("select_tab_%1").arg(n), QStringLiteral("desktop_menu/select_tab"), tabs,
                      primary(Qt::Key_0 + n), n});
        t += QList<DesktopShortcutDefinition>{
            {QStringLiteral("select_last_tab"), QStringLiteral("desktop_menu/select_last_tab"), tabs, primary(Qt::Key_9)},
            {QStringLiteral("focus_address"), QStringLiteral("desktop_menu/focus_address_bar"), nav, primary(Qt::Key_L)},
            {QStringLiteral("go_back"), QStringLiteral("browser_ui/go_back"), nav, key(Qt::Key_Left, false, false, true)},
            {QStringLiteral("go_forward"), QStringLiteral("browser_ui/go_forward"), nav, key(Qt::Key_Right, false, false, true)},
            {QStringLiteral("reload_page"), QStringLiteral("desktop_menu/reload_page"), nav, primary(Qt::Key_R)},
            {QStringLiteral("hard_reload"), QStringLiteral("chrome_settings/qa_reload_no_cache"), nav, primary(Qt::Key_R, true)},
            {QStringLiteral("app_home"), QStringLiteral("main_nav/nav_home"), nav, key(Qt::Key_Home, false, false, true)},
            {QStringLiteral("find_in_page"), QStringLiteral("browser_extra/find_in_page_menu"), page, primary(Qt::Key_F)},
            {QStringLiteral("zoom_in"), QStringLiteral("desktop_menu/zoom_in"), page, primary(Qt::Key_Equal)},
            {QStringLiteral("zoom_out"), QStringLiteral("desktop_menu/zoom_out"), page, primary(Qt::Key_Minus)},
            {QStringLiteral("zoom_reset"), QStringLiteral("desktop_menu/actual_size"), page, primary(Qt::Key_0)},
            {QStringLiteral("fullscreen"), QStringLiteral("desktop_menu/toggle_full_screen"), page, key(Qt::Key_F11, false)},
            {QStringLiteral("save_page"), QStringLiteral("media_detection_toggle/save_page_menu_title"), page, primary(Qt::Key_S)},
            {QStringLiteral("add_bookmark"), QStringLiteral("desktop_menu/add_bookmark"), page, primary(Qt::Key_D)},
            {QStringLiteral("tabs_overview"), QStringLiteral("desktop_menu/tab_overview"), tools, primary(Qt::Key_Backslash, true)},
            {QStringLiteral("downloads"), QStringLiteral("desktop_menu/downloads"), tools, primary(Qt::Key_J, true)},
            {QStringLiteral("quick_downloader"), QStringLiteral("desktop_menu/quick_downloader"), tools, primary(Qt::Key_D, true)},
            {QStringLiteral("history"), QStringLiteral("browser_ui/history"), tools, primary(Qt::Key_Y)},
            {QStringLiteral("bookmarks"), QStringLiteral("browser_ui/bookmarks"), tools, primary(Qt::Key_B)},
            {QStringLiteral("extensions"), QStringLiteral("bookmark/ext_title"), tools, primary(Qt::Key_E, true)},
            {QStringLiteral("settings"), QStringLiteral("main_nav/nav_settings"), app, primary(Qt::Key_Comma)},
            {QStringLiteral("ossel_assistant"), QStringLiteral("settings/ossel_settings_title"), app, primary(Qt::Key_K)},
            {QStringLiteral("audio_library"), QStringLiteral("audio_player/library_title"), app, primary(Qt::Key_1, true)},
            {QStringLiteral("gallery"), QStringLiteral("home/gallery"), app, primary(Qt::Key_2, true)},
            {QStringLiteral("link_storage"), QStringLiteral("link_storage/link_storage"), app, primary(Qt::Key_3, true)},
            {QStringLiteral("locked_folder"), QStringLiteral("locked_folder/locked_folder"), app, primary(Qt::Key_4, true)},
            {QStringLiteral("faq"), QStringLiteral("desktop_menu/corvane_help"), app, primary(Qt::Key_Slash, true)},
        };
        return t;
    }();
    return table;
}

// Returns null for an id that is not in the table. The pointer belongs to the table and must not
// be deleted.
const DesktopShortcutDefinition *DesktopShortcutService::definition(const QString &id)
{
    for (const DesktopShortcutDefinition &d : definitions()) {
        if (d.id == id)
            return &d;
    }
    return nullptr;
}

DesktopShortcutService &DesktopShortcutService::instance()
{
    static DesktopShortcutService service;
    return service;
}

// The store is borrowed, not owned, and has to outlive the service. With null, prefs falls back to
// the shared store each time it is asked.
DesktopShortcutService::DesktopShortcutService(platform::PrefsStore *prefs, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
{
}

platform::PrefsStore &DesktopShortcutService::prefs() const { return m_prefs ? *m_prefs : platform::PrefsStore::instance(); }

void DesktopShortcutService::initialize()
{
    // A second call must do nothing, because reading again would append every stored entry a
    // second time.
    if (m_loaded)
        return;
    // Set before reading, so broken preferences are reported once and not tried again at the next
    // call.
    m_loaded = true;
    // A missing value and an empty one mean the same: the user has changed nothing and the
    // defaults apply.
    const QString stored = prefs().getString(prefsKey).value_or(QString());
    if (stored.isEmpty())
        return;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8(), &parseError);
    QString error;
    if (parseError.error != QJsonParseError::NoError)
        error = parseError.errorString();
    else if (!doc.isObject())
        error = QStringLiteral("not an object");
    if (error.isEmpty()) {
        const QJsonObject o = doc.object();
        // QJsonObject keeps its keys sorted, not in the stored order; the order only decides where
        // a later change puts the id, which the stored string then rewrites whole.
        for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
            // A stored null is a change of its own, an action whose key the user took away, so it
            // is kept as an entry instead of being skipped.
            if (it.value().isNull()) {
                m_overrides.append({it.key(), std::nullopt});
                continue;
            }
            const auto binding = DesktopShortcutBinding::fromJson(it.value(), &error);
            // Reading stops at the first bad entry. The ones before it, in sorted key order, stay
            // in force; the actions after it use their defaults.
            if (!binding)
                break;
            m_overrides.append({it.key(), binding});
        }
    }
    if (!error.isEmpty())
        qCWarning(lcDesktop).noquote() << "DesktopShortcutService: ignored invalid preferences:" << error;
}

std::optional<DesktopShortcutBinding> DesktopShortcutService::bindingFor(const QString &id) const
{
    // An override wins even when its binding is empty. Returning it as it stands keeps a removed
    // shortcut removed, where falling through would bring the default back.
    for (const auto &[overrideId, binding] : m_overrides) {
        if (overrideId == id)
            return binding;
    }
    const DesktopShortcutDefinition *d = definition(id);
    // An unknown id gives the same empty answer as an action without a key, so callers cannot tell
    // the two apart.
    if (!d)
        return std::nullopt;
    return d->defaultBinding;
}

void DesktopShortcutService::save()
{
    // Only changes are stored, so an untouched action follows the default in the table. Removing
    // the key of history, for instance, stores {"history":null}.
    QJsonObject o;
    for (const auto &[id, binding] : m_overrides)
        o.insert(id, binding ? QJsonValue(binding->toJson()) : QJsonValue(QJsonValue::Null));
    prefs().setString(prefsKey, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

// An empty binding takes the key away; use resetAction to return to the default. No check for
// conflicts happens here: the caller asks conflictingAction first if it matters.
void DesktopShortcutService::setBinding(const QString &id, std::optional<DesktopShortcutBinding> binding)
{
    bool known = false;
    for (auto &entry : m_overrides) {
        if (entry.first == id) {
            // The entry is replaced in place, which keeps one entry per id. bindingFor stops at
            // the first match, so a second entry would be ignored.
            entry.second = binding;
            known = true;
            break;
        }
    }
    if (!known)
        m_overrides.append({id, binding});
    // Stored before the signal, so a listener that reads the bindings or the preferences finds the
    // new state in both.
    save();
    emit changed();
}

void DesktopShortcutService::resetAction(const QString &id)
{
    // Without an entry bindingFor falls back to the table, which is how the default returns. An id
    // with no entry is harmless, though it still saves and signals.
    m_overrides.removeIf([&id](const auto &entry) { return entry.first == id; });
    save();
    emit changed();
}

void DesktopShortcutService::resetAll()
{
    m_overrides.clear();
    // The stored value is removed altogether, not written as an empty object; initialize treats
    // its absence as no changes.
    prefs().remove(prefsKey);
    emit changed();
}

std::optional<QString> DesktopShortcutService::conflictingAction(const DesktopShortcutBinding &binding, const QString &id) const
{
    for (const DesktopShortcutDefinition &d : definitions()) {
        // An action does not conflict with itself, so keeping its present key is allowed.
        if (d.id == id)
            continue;
        // Compares the keys in force, not the defaults. Once history has no key, Ctrl+Y is free
        // for another action, and a key the user has assigned counts as taken.
        const auto other = bindingFor(d.id);
        if (other && other->sameAs(binding))
            return d.id;
    }
    return std::nullopt;
}

QList<DesktopShortcutService::Activator> DesktopShortcutService::activators() const
{
    QList<Activator> out;
    for (const DesktopShortcutDefinition &d : definitions()) {
        const auto binding = bindingFor(d.id);
        // Actions without a key get no activator, so the list can be shorter than the table.
        if (!binding)
            continue;
        const auto qtKey = binding->logicalKey();
        // A binding whose id names no usable Qt key is left out here but stays stored and still
        // counts in conflictingAction.
        if (!qtKey)
            continue;
        Qt::KeyboardModifiers m;
        m.setFlag(Qt::ControlModifier, binding->control);
        m.setFlag(Qt::ShiftModifier, binding->shift);
        m.setFlag(Qt::AltModifier, binding->alt);
        m.setFlag(Qt::MetaModifier, binding->meta);
        // Key and modifiers go out as separate numbers: Ctrl+Shift+T gives Qt::Key_T with the
        // control and shift flags combined. The id is the one from the table, so an alias is still
        // untranslated.
        out.append({*qtKey, int(m.toInt()), d.id});
    }
    return out;
}

} // namespace corvane::desktop
