#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QRgb>
#include <QString>

#include <optional>

namespace corvane::extensions {

// The colours an installed extension's theme supplies: an accent and the colour for content on it,
// with the extension they belong to. Kept across restarts under "extension_theme_override_v1"; the
// app's theme colours follow `changed`. The extensions' install makes the one the program has; the
// composition root hands it to the extension runtime and the start-up.
class ExtensionThemeService : public QObject {
    Q_OBJECT
public:
    static constexpr auto kStoreKey = "extension_theme_override_v1";

    explicit ExtensionThemeService(QObject *parent = nullptr);

    std::optional<QRgb> accent() const { return m_accent; }
    std::optional<QRgb> onAccent() const { return m_onAccent; }
    std::optional<QString> ext() const { return m_ext; }
    bool isLoaded() const { return m_loaded; }

    // Reads the stored override once; later calls do nothing.
    void load();
    // Sets the override from the theme's "colors" when an accent is found there.
    void applyFromExtension(const QString &extensionId, const QJsonObject &theme);
    // Clears the override unless another extension owns it.
    void reset(const QString &extensionId);

    // A theme colour: "#rgb", "#rrggbb", "#aarrggbb", "rgb(…)" or "rgba(…)"; none for anything else.
    static std::optional<QRgb> parseColor(const QJsonValue &value);

signals:
    void changed();

private:
    void store();

    std::optional<QRgb> m_accent;
    std::optional<QRgb> m_onAccent;
    std::optional<QString> m_ext;
    bool m_loaded = false;
};

} // namespace corvane::extensions
