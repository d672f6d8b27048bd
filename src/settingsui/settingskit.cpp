/*
 * Backs the helpers that settings screens call from QML and C++: platform name, brand glyphs,
 * opening other screens, messages and catalog texts. Names coming from QML are resolved through
 * fixed tables for glyphs and screens, and an unknown one gives an empty result instead of a
 * failure. The functions here keep no state of their own beyond those constant tables.
 */
#include "settingsui/settingskit.h"

#include "chrome/betatag.h"
#include "i18n/catalogregistry.h"
#include "settings/logging.h"
#include "settings/neighbours.h"
#include "platform/zone.h"
#include "settingsui/settingspagestate.h"
#include "platform/messagebarhost.h"

#include <QHash>
#include <QQmlEngine>
#include <QSysInfo>

namespace corvane::settingsui {

using settings::NeighbourScreens;
using settings::SettingsNeighbours;

// Falls back to the kernel type when the system gives no product name, so the text is not left
// blank.
QString SettingsKit::platformName()
{
    const QString pretty = QSysInfo::prettyProductName();
    return pretty.isEmpty() ? QSysInfo::kernelType() : pretty;
}

// An unknown name returns a default Glyph. The codes lie in Unicode's private use area, so they
// show the right picture only with the brands font family set below.
uikit::Glyph SettingsKit::brand(const QString &name)
{
    static const QHash<QString, char32_t> codes{
        {QStringLiteral("windows"), 0xF17A},
        {QStringLiteral("telegram"), 0xF2C6},
        {QStringLiteral("whatsapp"), 0xF232},
        {QStringLiteral("x"), 0xE61B},
        {QStringLiteral("youtube"), 0xF167},
    };
    const auto it = codes.constFind(name);
    if (it == codes.constEnd())
        return {};
    uikit::Glyph glyph;
    const char32_t code = *it;
    glyph.text = QString::fromUcs4(&code, 1);
    glyph.family = uikit::PlatformGlyphs::brandsFamily();
    glyph.name = name;
    return glyph;
}

// Completes with the opened screen's result. A null QVariant comes back at once, with a warning,
// for an unknown name or when no screens are registered. The name is read only before the wait, so
// the reference need not last beyond that.
QCoro::Task<QVariant> SettingsKit::openScreenTask(const QString &name)
{
    using Screen = NeighbourScreens::Screen;
    static const QHash<QString, Screen> screens{
        {QStringLiteral("Extensions"), Screen::Extensions},
        {QStringLiteral("HelpCentre"), Screen::HelpCentre},
        {QStringLiteral("CustomizeToolbar"), Screen::CustomizeToolbar},
        {QStringLiteral("KeyboardShortcuts"), Screen::KeyboardShortcuts},
        {QStringLiteral("OnlineVideoPlaylists"), Screen::OnlineVideoPlaylists},
        {QStringLiteral("BookmarkPicker"), Screen::BookmarkPicker},
        {QStringLiteral("SavedPasswords"), Screen::SavedPasswords},
        {QStringLiteral("PaymentMethods"), Screen::PaymentMethods},
        {QStringLiteral("McpServers"), Screen::McpServers},
        {QStringLiteral("AssistantDiagnostics"), Screen::AssistantDiagnostics},
    };
    NeighbourScreens *neighbours = SettingsNeighbours::current().screens;
    const auto it = screens.constFind(name);
    if (!neighbours || it == screens.constEnd()) {
        qCWarning(lcSettings) << "no screen" << name;
        co_return QVariant();
    }
    co_return co_await neighbours->open(*it);
}

void SettingsKit::openScreen(const QString &name)
{
    // The lambda takes the name by value, so the coroutine owns its copy after this function has
    // returned. It captures nothing, because captures would vanish with the temporary lambda. The
    // screen's result is dropped.
    platform::Zone::spawn([](QString n) -> QCoro::Task<> { co_await openScreenTask(n); }(name));
}

QUrl SettingsKit::pageUrl(const QString &name) { return settingsPageUrl(name); }

QString SettingsKit::withBetaTag(const QString &label) { return chrome::withBetaTag(label); }

void SettingsKit::snack(const QString &text, int durationMs) { platform::MessageBarHost::instance().show(text, durationMs); }

// Both names are read as Latin-1, so other characters in them would not match a catalog entry.
QString SettingsKit::text(const char *catalog, const char *key)
{
    return i18n::catalogText(QString::fromLatin1(catalog), QString::fromLatin1(key));
}

} // namespace corvane::settingsui
