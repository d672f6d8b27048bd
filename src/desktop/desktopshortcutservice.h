#pragma once

#include <QList>
#include <QObject>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <utility>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::desktop {

// One key combination. keyId is the key's id: the lower-case code point of a printable key (116
// for T), else the Qt::Key value. Two bindings are the same when keyId and the four flags are equal.
struct DesktopShortcutBinding {
    qint64 keyId = 0;
    QString keyLabel;
    bool control = false;
    bool meta = false;
    bool alt = false;
    bool shift = false;

    bool sameAs(const DesktopShortcutBinding &other) const
    {
        return keyId == other.keyId && control == other.control && meta == other.meta && alt == other.alt
               && shift == other.shift;
    }
    // "Ctrl+Alt+Shift+Win+<key>", the parts that are set in that order.
    QString displayLabel() const;
    static QString prettyKey(const QString &label);
    QJsonObject toJson() const;
    // Fails (nothing) when keyId is not a number; a flag counts only when it is JSON true.
    static std::optional<DesktopShortcutBinding> fromJson(const QJsonValue &value, QString *error = nullptr);
    // The Qt key of keyId, or nothing when keyId names no key.
    std::optional<int> logicalKey() const;
    // The binding of a key with its modifiers (Qt::KeyboardModifiers), with the key's label.
    static DesktopShortcutBinding fromKey(int qtKey, int modifiers);
    // The id and label of a Qt key.
    static qint64 keyIdOf(int qtKey);
    static QString labelOf(int qtKey);
};

// One action the user can bind a key to; its id is also the desktop command it sends.
struct DesktopShortcutDefinition {
    QString id;
    // The catalog texts ("catalog/key") of its name and of its section.
    QString labelKey;
    QString categoryKey;
    DesktopShortcutBinding defaultBinding;
    // The tab a "Select tab" action selects, the name's {n}; 0 for every other action.
    int tabNumber = 0;

    // Both in the app's language, as the shortcuts page and the recorder show them.
    QString label() const;
    QString category() const;
};

// The 42 shortcut actions with their default keys and the user's overrides, kept as one JSON
// object under "desktop_shortcuts_v1" (an action mapped to null is disabled). The key layer and the
// shortcuts page read and change it; changed() follows every change.
class DesktopShortcutService : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1StringView prefsKey{"desktop_shortcuts_v1"};

    static DesktopShortcutService &instance();
    explicit DesktopShortcutService(platform::PrefsStore *prefs = nullptr, QObject *parent = nullptr);

    static const QList<DesktopShortcutDefinition> &definitions();
    static const DesktopShortcutDefinition *definition(const QString &id);

    // Reads the overrides once; later calls do nothing.
    void initialize();
    std::optional<DesktopShortcutBinding> bindingFor(const QString &id) const;
    void setBinding(const QString &id, std::optional<DesktopShortcutBinding> binding);
    void resetAction(const QString &id);
    void resetAll();
    // Another action whose effective binding is the same, in table order, or nothing.
    std::optional<QString> conflictingAction(const DesktopShortcutBinding &binding, const QString &id) const;

    // The key activators: each bound action whose key is known, in table order.
    struct Activator {
        int qtKey = 0;
        int modifiers = 0; // Qt::KeyboardModifiers, exactly these
        QString actionId;
    };
    QList<Activator> activators() const;

signals:
    void changed();

private:
    platform::PrefsStore &prefs() const;
    void save();

    platform::PrefsStore *m_prefs;
    QList<std::pair<QString, std::optional<DesktopShortcutBinding>>> m_overrides; // insertion order
    bool m_loaded = false;
};

} // namespace corvane::desktop
