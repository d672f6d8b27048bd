/*
 * Turns an icon name into the glyph to draw by trying three sources in turn: the brand logos, the
 * local table of rounded icons, then the shared set. A name found in none of them gives a
 * default-made glyph, with no error. The tables are built once, on the first lookup, and the
 * object itself holds no state.
 */
#include "accounts/accountglyphs.h"

#include <QHash>
#include <QQmlEngine>

namespace corvane::accounts {

namespace {
uikit::Glyph glyphOf(char32_t code, const QString &family, const QString &name)
{
    uikit::Glyph glyph;
    // Goes through UCS-4, so a code above 0xFFFF would come out whole as a surrogate pair.
    glyph.text = QString::fromUcs4(&code, 1);
    glyph.family = family;
    glyph.name = name;
    return glyph;
}
} // namespace

AccountGlyphs::AccountGlyphs(QObject *parent)
    : QObject(parent)
{
}

AccountGlyphs *AccountGlyphs::create(QQmlEngine *, QJSEngine *)
{
    static AccountGlyphs glyphs;
    // The object is a function static shared by every engine, so no engine may delete it.
    QQmlEngine::setObjectOwnership(&glyphs, QQmlEngine::CppOwnership);
    return &glyphs;
}

uikit::Glyph AccountGlyphs::glyph(const QString &name) const
{
    static const QHash<QString, char32_t> rounded{
        {QStringLiteral("sync"), 0xe627},
        {QStringLiteral("personAdd"), 0xe7fe},
        {QStringLiteral("manageAccounts"), 0xf02e},
        {QStringLiteral("logout"), 0xe9ba},
        {QStringLiteral("restore"), 0xe8b3},
        {QStringLiteral("person"), 0xe7ff},
        {QStringLiteral("bookmarks"), 0xe98b},
        {QStringLiteral("library"), 0xe030},
        {QStringLiteral("playHistory"), 0xe889},
        {QStringLiteral("privateBrowsing"), 0xe8f5},
        {QStringLiteral("passwords"), 0xe73c},
        {QStringLiteral("extensions"), 0xe87b},
        {QStringLiteral("webSignIn"), 0xe894},
        {QStringLiteral("deleteForever"), 0xe92b},
        {QStringLiteral("verified"), 0xe8e8},
        {QStringLiteral("cloud"), 0xe2bd},
    };
    static const QHash<QString, char32_t> brands{{QStringLiteral("google"), 0xf1a0}, {QStringLiteral("apple"), 0xf179}};
    if (const auto it = brands.constFind(name); it != brands.constEnd())
        return glyphOf(*it, uikit::PlatformGlyphs::brandsFamily(), name);
    if (const auto it = rounded.constFind(name); it != rounded.constEnd())
        return glyphOf(*it, uikit::PlatformGlyphs::roundedFamily(), name);
    // Searched last, so a name that is also in a table above keeps the table's glyph.
    for (const auto &[shared, glyph] : uikit::PlatformGlyphs::all()) {
        if (shared == name)
            return glyph;
    }
    return {};
}

} // namespace corvane::accounts
