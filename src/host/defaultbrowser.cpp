#include "host/defaultbrowser.h"

#include "host/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace corvane::host {

DefaultsChannel::DefaultsChannel(IDefaultBrowser &browser)
    : m_browser(browser)
{
}

void DefaultsChannel::handle(const channels::MethodCall &call, const channels::Responder &responder)
{
    if (call.method == QLatin1StringView("isDefaultBrowser")) {
        responder.success(m_browser.isDefaultBrowser());
    } else if (call.method == QLatin1StringView("requestDefaultBrowser")
               || call.method == QLatin1StringView("openDefaultBrowserSettings")) {
        if (m_browser.makeDefault())
            responder.success(true);
        else
            responder.error(QStringLiteral("settings_launch_failed"),
                            QStringLiteral("Windows could not open Default Apps settings"));
    } else {
        responder.notImplemented();
    }
}

QList<RegistryValue> browserRegistryValues(const QString &programPath)
{
    const QString client = QStringLiteral("Software\\Clients\\StartMenuInternet\\Corvane");
    const QString capabilities = client + QStringLiteral("\\Capabilities");
    const QString urlClass = QStringLiteral("Software\\Classes\\") + kUrlProgId;
    const QString quoted = QLatin1Char('"') + programPath + QLatin1Char('"');
    const QString withUrl = quoted + QStringLiteral(" \"%1\"");
    const QString icon = programPath + QStringLiteral(",0");
    const auto none = std::optional<QString>();
    return {
        {client, none, QStringLiteral("Corvane")},
        {client + QStringLiteral("\\DefaultIcon"), none, icon},
        {client + QStringLiteral("\\shell\\open\\command"), none, quoted},
        {capabilities, QStringLiteral("ApplicationName"), QStringLiteral("Corvane")},
        {capabilities, QStringLiteral("ApplicationDescription"), QStringLiteral("Fast, private Corvane browser for Windows")},
        {capabilities + QStringLiteral("\\URLAssociations"), QStringLiteral("http"), kUrlProgId},
        {capabilities + QStringLiteral("\\URLAssociations"), QStringLiteral("https"), kUrlProgId},
        {QStringLiteral("Software\\RegisteredApplications"), QStringLiteral("Corvane"), capabilities},
        {urlClass, none, QStringLiteral("Corvane URL")},
        {urlClass, QStringLiteral("URL Protocol"), QString()},
        {urlClass + QStringLiteral("\\DefaultIcon"), none, icon},
        {urlClass + QStringLiteral("\\shell\\open\\command"), none, withUrl},
    };
}

bool registerBrowserCapabilities(IRegistryWriter &registry, const QString &programPath)
{
    if (programPath.isEmpty() || programPath.size() >= kMaxProgramPathLength)
        return false;
    bool allWritten = true;
    for (const RegistryValue &value : browserRegistryValues(programPath))
        allWritten = registry.writeString(value) && allWritten;
    return allWritten;
}

bool isOurProgId(const QString &progId)
{
    return progId.compare(kUrlProgId, Qt::CaseInsensitive) == 0;
}

// --- XDG -----------------------------------------------------------------------------------------

namespace {

// The string-value escapes of the desktop entry format, so a value is always one line.
QString escapeDesktopString(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

QString desktopExecArgument(const QString &path)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return escapeDesktopString(quoted);
}

QByteArray browserDesktopEntry(const QString &programPath)
{
    const QString entry = QStringLiteral(
                              "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Version=1.0\n"
                              "Name=Corvane\n"
                              "GenericName=Web Browser\n"
                              "Exec=%1 %u\n"
                              "Terminal=false\n"
                              "StartupNotify=true\n"
                              "Icon=%2\n"
                              "Categories=Network;WebBrowser;\n"
                              "MimeType=x-scheme-handler/http;x-scheme-handler/https;%3;\n")
                              .arg(desktopExecArgument(programPath), kDesktopIconName, kLauncherLinkMimeType);
    return entry.toUtf8();
}

QString mimeAppsDefault(const QByteArray &mimeApps, const QString &mimeType)
{
    bool inDefaults = false;
    const QStringList lines = QString::fromUtf8(mimeApps).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inDefaults = line == QLatin1StringView("[Default Applications]");
            continue;
        }
        if (!inDefaults)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || line.left(eq).trimmed() != mimeType)
            continue;
        const QStringList apps = line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        return apps.isEmpty() ? QString() : apps.first().trimmed();
    }
    return {};
}

namespace {

// One section of a mimeapps.list: its "[header]" line and the lines up to the next one.
struct MimeSection {
    QString header;
    QStringList lines;
};

QList<MimeSection> mimeSections(const QByteArray &mimeApps)
{
    QList<MimeSection> sections{MimeSection{}}; // lines before the first header
    const QStringList lines = QString::fromUtf8(mimeApps).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.trimmed().startsWith(QLatin1Char('[')))
            sections.append(MimeSection{line.trimmed(), {}});
        else
            sections.last().lines.append(line);
    }
    // split() leaves one empty piece after a final newline; it comes back when joining.
    if (!sections.last().lines.isEmpty() && sections.last().lines.last().isEmpty())
        sections.last().lines.removeLast();
    return sections;
}

MimeSection &sectionNamed(QList<MimeSection> &sections, const QString &header)
{
    for (MimeSection &s : sections) {
        if (s.header == header)
            return s;
    }
    sections.append(MimeSection{header, {}});
    return sections.last();
}

QString entryKey(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq > 0 && !line.trimmed().startsWith(QLatin1Char('#')) ? line.left(eq).trimmed() : QString();
}

// New keys go after the section's last entry, before the blank lines that part it from the next.
void appendEntry(MimeSection &section, const QString &line)
{
    qsizetype at = section.lines.size();
    while (at > 0 && section.lines.at(at - 1).trimmed().isEmpty())
        --at;
    section.lines.insert(at, line);
}

// Each type's default is the one application, in place of an earlier entry for the type.
void setDefaultEntries(MimeSection &defaults, const QStringList &mimeTypes, const QString &desktopId)
{
    for (const QString &type : mimeTypes) {
        const QString entry = type + QLatin1Char('=') + desktopId + QLatin1Char(';');
        bool replaced = false;
        for (qsizetype i = 0; i < defaults.lines.size();) {
            if (entryKey(defaults.lines.at(i)) != type) {
                ++i;
            } else if (replaced) {
                defaults.lines.removeAt(i); // a repeated key would contradict the one we set
            } else {
                defaults.lines[i] = entry;
                replaced = true;
                ++i;
            }
        }
        if (!replaced)
            appendEntry(defaults, entry);
    }
}

// Each type's associations name the application first, the others after it.
void addAssociations(MimeSection &added, const QStringList &mimeTypes, const QString &desktopId)
{
    for (const QString &type : mimeTypes) {
        bool found = false;
        for (QString &line : added.lines) {
            if (entryKey(line) != type)
                continue;
            found = true;
            QStringList apps = line.mid(line.indexOf(QLatin1Char('=')) + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            apps.removeAll(desktopId);
            apps.prepend(desktopId);
            line = type + QLatin1Char('=') + apps.join(QLatin1Char(';')) + QLatin1Char(';');
        }
        if (!found)
            appendEntry(added, type + QLatin1Char('=') + desktopId + QLatin1Char(';'));
    }
}

QByteArray joinedSections(const QList<MimeSection> &sections)
{
    QStringList out;
    for (const MimeSection &s : sections) {
        if (!s.header.isEmpty())
            out.append(s.header);
        out.append(s.lines);
    }
    while (!out.isEmpty() && out.first().isEmpty())
        out.removeFirst();
    return (out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

} // namespace

QByteArray withMimeAppsDefaults(const QByteArray &mimeApps, const QStringList &mimeTypes, const QString &desktopId)
{
    QList<MimeSection> sections = mimeSections(mimeApps);
    // Each section is looked up when it is changed: adding one may move the others.
    setDefaultEntries(sectionNamed(sections, QStringLiteral("[Default Applications]")), mimeTypes, desktopId);
    addAssociations(sectionNamed(sections, QStringLiteral("[Added Associations]")), mimeTypes, desktopId);
    return joinedSections(sections);
}

XdgDefaultBrowser::XdgDefaultBrowser(QString programPath)
    : m_programPath(std::move(programPath))
{
}

namespace {

QString xdgHome(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // The base-directory rules ignore relative paths.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + fallback;
}

bool writeFileAtomically(const QString &path, const QByteArray &content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    return file.commit();
}

// Writes the file only when its content differs, so a start that finds everything in place
// touches nothing.
bool writeFileIfChanged(const QString &path, const QByteArray &content)
{
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return true;
    existing.close();
    return writeFileAtomically(path, content);
}

// The user's mimeapps.list before we change it: empty when there is none, nothing when it exists
// but cannot be read (writing over it would lose the user's other associations).
std::optional<QByteArray> readMimeApps(const QString &listPath)
{
    QFile file(listPath);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcHost) << "could not read" << listPath;
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace

QString XdgDefaultBrowser::configHome() { return xdgHome("XDG_CONFIG_HOME", QStringLiteral("/.config")); }
QString XdgDefaultBrowser::dataHome() { return xdgHome("XDG_DATA_HOME", QStringLiteral("/.local/share")); }

bool XdgDefaultBrowser::isDefaultBrowser()
{
    QFile file(configHome() + QStringLiteral("/mimeapps.list"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return mimeAppsDefault(file.readAll(), QStringLiteral("x-scheme-handler/https"))
               .compare(kDesktopFileId, Qt::CaseInsensitive)
           == 0;
}

bool XdgDefaultBrowser::makeDefault()
{
    if (m_programPath.isEmpty())
        return false;
    const QString entryPath = dataHome() + QStringLiteral("/applications/") + kDesktopFileId;
    if (!writeFileAtomically(entryPath, browserDesktopEntry(m_programPath))) {
        qCWarning(lcHost) << "could not write the desktop entry" << entryPath;
        return false;
    }
    const QString listPath = configHome() + QStringLiteral("/mimeapps.list");
    const std::optional<QByteArray> existing = readMimeApps(listPath);
    if (!existing)
        return false;
    const QByteArray updated = withMimeAppsDefaults(
        *existing, {QStringLiteral("x-scheme-handler/http"), QStringLiteral("x-scheme-handler/https")}, kDesktopFileId);
    if (!writeFileAtomically(listPath, updated)) {
        qCWarning(lcHost) << "could not write" << listPath;
        return false;
    }
    return true;
}

bool XdgDefaultBrowser::registerLauncherLinks(const QByteArray &iconPng)
{
    if (m_programPath.isEmpty())
        return false;
    const QString entryPath = dataHome() + QStringLiteral("/applications/") + kDesktopFileId;
    if (!writeFileIfChanged(entryPath, browserDesktopEntry(m_programPath))) {
        qCWarning(lcHost) << "could not write the desktop entry" << entryPath;
        return false;
    }
    if (!iconPng.isEmpty()) {
        const QString iconPath = dataHome() + QStringLiteral("/icons/hicolor/256x256/apps/") + kDesktopIconName + QStringLiteral(".png");
        if (!writeFileIfChanged(iconPath, iconPng))
            qCWarning(lcHost) << "could not write the icon" << iconPath;
    }
    const QString listPath = configHome() + QStringLiteral("/mimeapps.list");
    const std::optional<QByteArray> existing = readMimeApps(listPath);
    if (!existing)
        return false;
    const QString holder = mimeAppsDefault(*existing, kLauncherLinkMimeType);
    if (!holder.isEmpty())
        return holder.compare(kDesktopFileId, Qt::CaseInsensitive) == 0;
    if (!writeFileAtomically(listPath, withMimeAppsDefaults(*existing, {kLauncherLinkMimeType}, kDesktopFileId))) {
        qCWarning(lcHost) << "could not write" << listPath;
        return false;
    }
    return true;
}

} // namespace corvane::host
