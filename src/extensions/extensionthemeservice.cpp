/*
 * Reduces a theme's colour table to at most one accent and one colour for content on it, held in
 * memory and mirrored as a small JSON object in the preferences. The stored values are read once,
 * and both applying and resetting a theme load them first, so a later load cannot overwrite a
 * newer choice. A change is stored before listeners are told of it. Theme colours arrive as text
 * in several notations, while stored ones are plain numbers, so each has its own reader.
 */
#include "extensions/extensionthemeservice.h"

#include "platform/prefsstore.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace corvane::extensions {

namespace {

// Reads back the number store() wrote: 4278190080 becomes 0xFF000000, opaque black. The null
// stored for a missing colour is no number and gives none.
std::optional<QRgb> readArgb(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double n = std::trunc(value.toDouble());
    return QRgb(quint32(qint64(n) & 0xFFFFFFFFLL));
}

std::optional<QRgb> parseHex(const QString &digits)
{
    // The conversion below would also accept a "0x" prefix, so the characters are checked first.
    // Letters must already be lower case, as parseColor() makes them.
    for (const QChar c : digits) {
        if (!c.isDigit() && (c < u'a' || c > u'f'))
            return std::nullopt;
    }
    QString hex = digits;
    // Short form doubles each digit: "f80" becomes "ff8800" and, with full alpha added below,
    // 0xFFFF8800.
    if (hex.size() == 3)
        hex = QString(2, hex[0]) + QString(2, hex[1]) + QString(2, hex[2]);
    bool ok = false;
    const quint32 v = hex.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    if (hex.size() == 6)
        return QRgb(0xFF000000u | v);
    if (hex.size() == 8)
        return QRgb(v);
    return std::nullopt;
}

std::optional<QRgb> parseRgb(const QString &text)
{
    const qsizetype open = text.indexOf(u'(');
    const qsizetype close = text.indexOf(u')');
    if (open < 0 || close < 0 || close < open)
        return std::nullopt;
    const QStringList parts = text.mid(open + 1, close - open - 1).split(u',');
    if (parts.size() < 3)
        return std::nullopt;
    // A part that is no integer counts as 0, and 300 is clamped to 255.
    const auto channel = [&parts](int i) { return std::clamp(parts.at(i).trimmed().toInt(), 0, 255); };
    int alpha = 255;
    if (parts.size() > 3) {
        bool ok = false;
        // Alpha is a fraction of 1: 0.5 gives 127.5, rounded to 128. An unreadable one counts as
        // opaque.
        double a = parts.at(3).trimmed().toDouble(&ok);
        if (!ok)
            a = 1;
        alpha = std::clamp(int(std::round(a * 255)), 0, 255);
    }
    return qRgba(channel(0), channel(1), channel(2), alpha);
}

} // namespace

ExtensionThemeService::ExtensionThemeService(QObject *parent)
    : QObject(parent)
{
}

std::optional<QRgb> ExtensionThemeService::parseColor(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    const QString text = value.toVariant().toString().trimmed().toLower();
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(u'#'))
        return parseHex(text.mid(1));
    if (text.startsWith(QLatin1StringView("rgb")))
        return parseRgb(text);
    return std::nullopt;
}

void ExtensionThemeService::load()
{
    if (m_loaded)
        return;
    const QString text = platform::PrefsStore::instance().getString(QString::fromLatin1(kStoreKey)).value_or(QString());
    if (!text.isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        if (doc.isObject()) {
            const QJsonObject o = doc.object();
            const QJsonValue ext = o.value(u"ext");
            m_ext = ext.isNull() || ext.isUndefined() ? std::nullopt : std::optional<QString>(ext.toVariant().toString());
            m_accent = readArgb(o.value(u"accent"));
            m_onAccent = readArgb(o.value(u"onAccent"));
        }
    }
    // Set and signalled even when nothing usable was stored: loaded means the store was read, not
    // that an override exists.
    m_loaded = true;
    emit changed();
}

void ExtensionThemeService::applyFromExtension(const QString &extensionId, const QJsonObject &theme)
{
    load();
    const QJsonValue colors = theme.value(u"colors");
    if (!colors.isObject())
        return;
    const QJsonObject c = colors.toObject();
    std::optional<QRgb> accent;
    // The order is the priority, and an unreadable colour is passed over: a bad "frame" with
    // "toolbar" at "#336699" gives 0xFF336699.
    for (const char *name : {"accentcolor", "frame", "toolbar", "popup", "tab_selected", "button_background_active"}) {
        if ((accent = parseColor(c.value(QLatin1StringView(name)))))
            break;
    }
    // Without an accent the previous override stays untouched, whoever owns it.
    if (!accent)
        return;
    std::optional<QRgb> onAccent;
    for (const char *name : {"toolbar_text", "textcolor", "popup_text", "tab_text", "toolbar_field_text"}) {
        if ((onAccent = parseColor(c.value(QLatin1StringView(name)))))
            break;
    }
    m_accent = accent;
    m_onAccent = onAccent;
    m_ext = extensionId;
    store();
    emit changed();
}

void ExtensionThemeService::reset(const QString &extensionId)
{
    load();
    if (m_ext && *m_ext != extensionId)
        return;
    m_accent.reset();
    m_onAccent.reset();
    m_ext.reset();
    store();
    emit changed();
}

void ExtensionThemeService::store()
{
    platform::PrefsStore &prefs = platform::PrefsStore::instance();
    const QString key = QString::fromLatin1(kStoreKey);
    // The accent decides whether an override exists, so without one the whole key goes.
    if (!m_accent) {
        prefs.remove(key);
        return;
    }
    const QJsonObject o{{QStringLiteral("ext"), m_ext ? QJsonValue(*m_ext) : QJsonValue(QJsonValue::Null)},
                        {QStringLiteral("accent"), double(quint32(*m_accent))},
                        {QStringLiteral("onAccent"), m_onAccent ? QJsonValue(double(quint32(*m_onAccent))) : QJsonValue(QJsonValue::Null)}};
    prefs.setString(key, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

} // namespace corvane::extensions
