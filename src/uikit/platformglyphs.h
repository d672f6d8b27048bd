#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvane::uikit {

// One glyph of the icon font: the character to draw and the font family that holds it.
struct Glyph {
    Q_GADGET
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(QString family MEMBER family CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(bool outlined MEMBER outlined CONSTANT)
    // An icon with a direction along the text (an arrow, a chevron, undo, a way out, a list): a
    // right-to-left layout turns it round.
    Q_PROPERTY(bool pointsAlongText READ pointsAlongText CONSTANT)
public:
    QString text;
    QString family;
    QString name; // the icon's name in the icon set
    bool outlined = false;
    bool pointsAlongText() const;
    bool operator==(const Glyph &) const = default;
};

// The glyph, its icon name, code point and style.
#define CORVANE_PLATFORM_GLYPHS(X)                        \
    X(account, "account_circle", 0xe853, Rounded)         \
    X(add, "add", 0xe145, Rounded)                        \
    X(addCircle, "add_circle_outline", 0xe148, Rounded)   \
    X(apps, "apps", 0xe5c3, Rounded)                      \
    X(audio, "music_note", 0xe405, Rounded)               \
    X(back, "arrow_back", 0xe5c4, Rounded)                \
    X(block, "block", 0xe14b, Rounded)                    \
    X(bookmark, "bookmark_border", 0xe867, Rounded)       \
    X(check, "check", 0xe5ca, Rounded)                    \
    X(chevronRight, "chevron_right", 0xe5cc, Rounded)     \
    X(close, "close", 0xe5cd, Rounded)                    \
    X(code, "code", 0xe86f, Rounded)                      \
    X(copy, "content_copy", 0xe14d, Rounded)              \
    X(darkMode, "dark_mode", 0xe51c, Rounded)             \
    X(deleteGlyph, "delete_outline", 0xe92e, Rounded)     \
    X(download, "download", 0xf090, Rounded)              \
    X(error, "error_outline", 0xe001, Rounded)            \
    X(favorite, "favorite_border", 0xe87e, Rounded)       \
    X(favoriteFilled, "favorite", 0xe87d, Rounded)        \
    X(folder, "folder_open", 0xe2c8, Rounded)             \
    X(forward, "arrow_forward", 0xe5c8, Rounded)          \
    X(globe, "public", 0xe80b, Rounded)                   \
    X(headphones, "headphones", 0xf01f, Rounded)          \
    X(history, "history", 0xe889, Rounded)                \
    X(home, "home", 0xe88a, Rounded)                      \
    X(image, "image", 0xe3f4, Outlined)                   \
    X(info, "info_outline", 0xe88f, Rounded)              \
    X(language, "language", 0xe894, Rounded)              \
    X(lightMode, "light_mode", 0xe518, Rounded)           \
    X(link, "link", 0xe157, Rounded)                      \
    X(lock, "lock_outline", 0xe899, Rounded)              \
    X(microphone, "mic_none", 0xe02a, Rounded)            \
    X(more, "keyboard_control", 0xe5d3, Rounded)          \
    X(moreVertical, "more_vert", 0xe5d4, Rounded)         \
    X(next, "skip_next", 0xe044, Rounded)                 \
    X(notifications, "notifications", 0xe7f4, Outlined)   \
    X(openInNew, "open_in_new", 0xe89e, Rounded)          \
    X(pause, "pause", 0xe034, Rounded)                    \
    X(play, "play_arrow", 0xe037, Rounded)                \
    X(playCircle, "play_circle_outline", 0xe039, Rounded) \
    X(playlist, "queue_music", 0xe03d, Rounded)           \
    X(previous, "skip_previous", 0xe045, Rounded)         \
    X(refresh, "refresh", 0xe5d5, Rounded)                \
    X(search, "search", 0xe8b6, Rounded)                  \
    X(settings, "settings", 0xe8b8, Rounded)              \
    X(share, "ios_share", 0xe6b8, Rounded)                \
    X(shield, "shield", 0xe9e0, Outlined)                 \
    X(sidebarLeft, "view_sidebar", 0xf114, Outlined)      \
    X(sidebarRight, "vertical_split", 0xe949, Outlined)   \
    X(star, "star", 0xe838, Rounded)                      \
    X(success, "check_circle", 0xe86c, Rounded)           \
    X(tabs, "tab", 0xe8d8, Rounded)                       \
    X(translate, "translate", 0xe8e2, Rounded)            \
    X(tune, "tune", 0xe429, Rounded)                      \
    X(unlock, "lock_open", 0xe898, Rounded)               \
    X(upload, "upload", 0xf09b, Rounded)                  \
    X(video, "videocam", 0xe04b, Outlined)                \
    X(visibilityOff, "visibility_off", 0xe8f5, Rounded)   \
    X(volume, "volume_up", 0xe050, Rounded)               \
    X(warning, "warning_amber", 0xf083, Rounded)

// `delete` is a keyword of both languages, so that glyph is deleteGlyph.
// The app's shared icon vocabulary: sixty named glyphs of the rounded icon font (six of the outlined
// one), so that one place decides what each glyph looks like. Screens of every subsystem use it;
// GlyphIcon.qml draws one.
class PlatformGlyphs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(corvane::uikit::Glyph account READ account CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph add READ add CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph addCircle READ addCircle CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph apps READ apps CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph audio READ audio CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph back READ back CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph block READ block CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph bookmark READ bookmark CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph check READ check CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph chevronRight READ chevronRight CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph close READ close CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph code READ code CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph copy READ copy CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph darkMode READ darkMode CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph deleteGlyph READ deleteGlyph CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph download READ download CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph error READ error CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph favorite READ favorite CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph favoriteFilled READ favoriteFilled CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph folder READ folder CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph forward READ forward CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph globe READ globe CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph headphones READ headphones CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph history READ history CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph home READ home CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph image READ image CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph info READ info CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph language READ language CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph lightMode READ lightMode CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph link READ link CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph lock READ lock CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph microphone READ microphone CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph more READ more CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph moreVertical READ moreVertical CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph next READ next CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph notifications READ notifications CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph openInNew READ openInNew CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph pause READ pause CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph play READ play CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph playCircle READ playCircle CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph playlist READ playlist CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph previous READ previous CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph refresh READ refresh CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph search READ search CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph settings READ settings CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph share READ share CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph shield READ shield CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph sidebarLeft READ sidebarLeft CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph sidebarRight READ sidebarRight CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph star READ star CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph success READ success CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph tabs READ tabs CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph translate READ translate CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph tune READ tune CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph unlock READ unlock CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph upload READ upload CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph video READ video CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph visibilityOff READ visibilityOff CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph volume READ volume CONSTANT)
    Q_PROPERTY(corvane::uikit::Glyph warning READ warning CONSTANT)
public:
    enum class Style { Rounded,
                       Outlined };
    static PlatformGlyphs *create(QQmlEngine *, QJSEngine *);

    // Registers the two icon fonts every screen draws (rounded and outlined) from the resources,
    // once; true when they are usable and the brand and solid glyph fonts are there too. Those two
    // are registered the first time their family is asked for (brandsFamily, solidFamily).
    static bool loadFonts();
    static QString roundedFamily();
    static QString outlinedFamily();
    static QString brandsFamily();
    static QString solidFamily();
    Q_INVOKABLE QString brandsFont() const { return brandsFamily(); }
    Q_INVOKABLE QString solidFont() const { return solidFamily(); }

#define CORVANE_GLYPH_ACCESSOR(g, icon, code, style) static Glyph g();
    CORVANE_PLATFORM_GLYPHS(CORVANE_GLYPH_ACCESSOR)
#undef CORVANE_GLYPH_ACCESSOR

    // Every glyph of the set in table order, by its accessor name.
    static QList<std::pair<QString, Glyph>> all();
    // A stock rounded icon outside the vocabulary that a control names itself (a filled lock, an
    // outlined star); an empty glyph for a name it does not know.
    Q_INVOKABLE static corvane::uikit::Glyph stock(const QString &iconName);
    // Whether the icon font's glyph at codePoint has a direction along the text (the same icons as
    // Glyph::pointsAlongText), for screens that draw icons by code point.
    Q_INVOKABLE static bool pointsAlongText(int codePoint);
    static QStringList stockNames();

private:
    explicit PlatformGlyphs(QObject *parent)
        : QObject(parent)
    {
    }
};

// The icons of the icon font that have a direction along the text (those Glyph::pointsAlongText
// knows), by name and code point.
QList<std::pair<QString, int>> alongTextIcons();

} // namespace corvane::uikit

Q_DECLARE_METATYPE(corvane::uikit::Glyph)
