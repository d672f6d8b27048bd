#pragma once

#include "channels/methodchannel.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace corvane::host {

// What the defaults channel needs of the system: whether this program handles https links by
// default, and making it the default (or, where the system insists on asking the user, registering
// it and opening the page where the user chooses).
class IDefaultBrowser {
public:
    virtual ~IDefaultBrowser() = default;
    virtual bool isDefaultBrowser() = 0;
    // False when the program could be neither made the default nor offered to the user as one.
    virtual bool makeDefault() = 0;
};

// The backend of this system: XDG desktop entry and mime associations on Linux, the per-user
// registry and the Default Apps settings on Windows.
std::unique_ptr<IDefaultBrowser> makeSystemDefaultBrowser();

// Serves the defaults channel.
class DefaultsChannel {
public:
    explicit DefaultsChannel(IDefaultBrowser &browser);
    void handle(const channels::MethodCall &call, const channels::Responder &responder);

private:
    IDefaultBrowser &m_browser;
};

// --- Windows registration, as rules any system can test -------------------------------------------

inline constexpr QLatin1StringView kUrlProgId{"CorvaneURL"};
inline constexpr QLatin1StringView kHttpsUserChoiceKey{
    "Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\https\\UserChoice"};
inline constexpr int kMaxProgramPathLength = 32768;

// One string value under the current user's registry root; no name is the key's default value.
struct RegistryValue {
    QString key;
    std::optional<QString> name;
    QString data;
    bool operator==(const RegistryValue &) const = default;
};

// The per-user registry, as the registration writes and reads it.
class IRegistryWriter {
public:
    virtual ~IRegistryWriter() = default;
    virtual bool writeString(const RegistryValue &value) = 0;
    // The string value, or empty when the key or value is missing or not a string.
    virtual QString readString(const QString &key, const QString &name) = 0;
};

// The 12 values that make the program (its full native path) a browser for the current user, in the
// order they are written.
QList<RegistryValue> browserRegistryValues(const QString &programPath);
// Writes all 12 values, going on after a failed write; true when every write succeeded. A path that
// is empty or too long writes nothing.
bool registerBrowserCapabilities(IRegistryWriter &registry, const QString &programPath);
bool isOurProgId(const QString &progId);

// --- XDG (Linux) registration -------------------------------------------------------------------

inline constexpr QLatin1StringView kDesktopFileId{"corvane.desktop"};
// The icon name the desktop entry gives, as installed in the user's hicolor theme.
inline constexpr QLatin1StringView kDesktopIconName{"corvane"};
// The scheme of the program's own launcher links (corvane://widget/..., corvane://share).
inline constexpr QLatin1StringView kLauncherLinkMimeType{"x-scheme-handler/corvane"};

// One argument of a desktop entry's Exec key, quoted and escaped so that no character of the path
// can end the value, add a key or be read as a field code.
QString desktopExecArgument(const QString &path);
QByteArray browserDesktopEntry(const QString &programPath);
// The first application listed as default for the mime type in a mimeapps.list file.
QString mimeAppsDefault(const QByteArray &mimeApps, const QString &mimeType);
// mimeapps.list with the desktop file as default for the types, and added to their associations;
// every other line is kept as it was.
QByteArray withMimeAppsDefaults(const QByteArray &mimeApps, const QStringList &mimeTypes, const QString &desktopId);

// The XDG backend: a desktop entry in $XDG_DATA_HOME/applications and the http and https handlers in
// $XDG_CONFIG_HOME/mimeapps.list, both per user.
class XdgDefaultBrowser : public IDefaultBrowser {
public:
    explicit XdgDefaultBrowser(QString programPath);
    bool isDefaultBrowser() override;
    bool makeDefault() override;

    // Makes the program the desktop's handler of its own launcher links, with its icon: the desktop
    // entry and the icon are written where they are missing or differ, and the scheme's default is
    // set unless another program already holds it. The web schemes are left as the user set them.
    bool registerLauncherLinks(const QByteArray &iconPng);

    static QString configHome();
    static QString dataHome();

private:
    QString m_programPath;
};

} // namespace corvane::host
