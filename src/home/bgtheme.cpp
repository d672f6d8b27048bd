/*
 * Builds the list of background themes once and answers what each one looks like in dark or light
 * mode. buildCatalogue puts two fixed entries first, then adds those of a JSON resource, turning
 * host tokens into addresses as it reads them. The list is cached by kAllBgThemes, and bgThemeById
 * looks ids up through an index of positions in it. Both depend on the order: position 0 must stay
 * the default theme, because unknown ids fall back to it. Host settings are read while the list is
 * built, so a host changed later does not alter the addresses already stored in it.
 */
#include "home/bgtheme.h"

#include "home/logging.h"
#include "i18n/navigationstrings.h"
#include "platform/servicehosts.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QQmlEngine>
#include <QRegularExpression>

namespace corvane::home {

namespace {

// The enum has to be registered with Qt's meta-object system. A value without a key gives an empty
// string.
template <typename E>
QString enumKey(E value)
{
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(int(value)));
}

// The catalogue's addresses name their hosts by token ("{stock}/photo-…"); the tokens are the
// settings below, so that the hosts can change without touching the rows.
struct HostToken {
    const char *token;
    QLatin1StringView service;
    const char *fallback;
};
// The closing brace keeps one token from being the prefix of another ("{stock}" does not match
// "{stockweb}"), so the order of the rows does not matter.
const HostToken kHostTokens[] = {
    {"{stock}", BgHosts::stockPhoto, "https://images.unsplash.com"},
    {"{stockweb}", BgHosts::stockPhotoWeb, "https://unsplash.com"},
    {"{placeholder}", BgHosts::placeholderPhoto, "https://picsum.photos"},
    {"{pexels}", BgHosts::gradientPhoto, "https://images.pexels.com"},
    {"{pinimg}", BgHosts::pinImages, "https://i.pinimg.com"},
    {"{pinvideo}", BgHosts::pinVideos, "https://v1.pinimg.com"},
};

QString hostBase(QLatin1StringView service)
{
    QString base = platform::ServiceHosts::instance().baseUrl(QString(service)).toString();
    // The rest of a catalogue address begins with "/", so a slash left on the base would be
    // doubled.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// Only a token at the very start is replaced: "{stock}/photo-1" becomes the host's base plus
// "/photo-1". An address without a known token is returned unchanged.
QString expandHosts(QString address)
{
    if (address.isEmpty())
        return {};
    for (const HostToken &t : kHostTokens) {
        const QString token = QString::fromLatin1(t.token);
        if (address.startsWith(token))
            return hostBase(t.service) + address.mid(token.size());
    }
    return address;
}

// Reads hex digits as alpha, red, green, blue: "ff102030" is opaque with red 0x10, green 0x20 and
// blue 0x30. Six digits alone would leave alpha at 0, which is fully transparent. A missing value,
// a leading "#" or more than 32 bits gives no colour.
std::optional<QRgb> parseColour(const QJsonValue &value)
{
    bool ok = false;
    const uint rgba = value.toString().toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QRgb(rgba);
}

// Unreadable stops are skipped, so the result can be shorter than the array; colorsFor ignores a
// list with fewer than two.
QList<QRgb> parseStops(const QJsonValue &value)
{
    QList<QRgb> stops;
    for (const QJsonValue &v : value.toArray())
        if (const auto c = parseColour(v))
            stops.append(*c);
    return stops;
}

template <typename E>
std::optional<E> enumFromKey(const QString &key)
{
    bool ok = false;
    const int v = QMetaEnum::fromType<E>().keyToValue(key.toLatin1().constData(), &ok);
    return ok ? std::optional<E>(E(v)) : std::nullopt;
}

QList<BgTheme> buildCatalogue()
{
    // Has to run before the first expandHosts, which reads the hosts' base addresses.
    BgHosts::registerDefaults();
    QList<BgTheme> themes;
    // Must stay the first entry: bgThemeById returns position 0 for an id it does not know.
    BgTheme defaultTheme;
    defaultTheme.id = QStringLiteral("default");
    defaultTheme.labelKey = QStringLiteral("bg_default");
    themes.append(defaultTheme);
    BgTheme custom;
    custom.id = QStringLiteral("custom");
    custom.labelKey = QStringLiteral("bg_custom");
    themes.append(custom);

    QFile file(QStringLiteral(":/corvane/home/bgcatalogue.json"));
    // Without the resource the two fixed entries remain, so lookups still have a default to
    // return.
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcHome) << "the background catalogue resource is missing";
        return themes;
    }
    // Malformed JSON gives an empty object, and the loops below then add nothing.
    const QJsonObject doc = QJsonDocument::fromJson(file.readAll()).object();

    // The collection: pin-board videos and images with their first-frame or small previews.
    for (const QJsonValue &v : doc.value(QLatin1StringView("collection")).toArray()) {
        const QJsonObject a = v.toObject();
        BgTheme t;
        t.id = a.value(QLatin1StringView("asset")).toString();
        const bool video = a.value(QLatin1StringView("video")).toBool();
        t.labelKey = video ? QStringLiteral("bg_ossel_video") : QStringLiteral("bg_ossel_image");
        t.category = BgCategory::osselCollection;
        (video ? t.videoUrl : t.imageUrl) = expandHosts(a.value(QLatin1StringView("media")).toString());
        t.thumbUrl = expandHosts(a.value(QLatin1StringView("thumb")).toString());
        // These entries share two label keys, so themeLabel needs the number to tell them apart.
        t.curatedIndex = a.value(QLatin1StringView("n")).toInt();
        themes.append(t);
    }
    // Twelve gradient photographs of the second stock-photo service, numbered from 1.
    const QJsonArray photos = doc.value(QLatin1StringView("gradientPhotos")).toArray();
    for (qsizetype i = 0; i < photos.size(); ++i) {
        BgTheme t;
        // The id comes from the position in the array, so inserting or reordering photos changes
        // which picture an id means.
        t.id = QStringLiteral("pexels_gradient_%1").arg(i + 1);
        t.labelKey = QStringLiteral("bg_pexels_gradient");
        t.category = BgCategory::gradients;
        t.imageUrl = expandHosts(photos.at(i).toString());
        // Begins a query with "?", so the photo's address must not carry one of its own.
        t.thumbUrl = t.imageUrl + QStringLiteral("?auto=compress&cs=tinysrgb&w=360");
        t.curatedIndex = int(i + 1);
        themes.append(t);
    }
    for (const QJsonValue &v : doc.value(QLatin1StringView("rows")).toArray()) {
        const QJsonObject r = v.toObject();
        BgTheme t;
        t.id = r.value(QLatin1StringView("id")).toString();
        t.labelKey = r.value(QLatin1StringView("label")).toString();
        // An unknown or missing category becomes all, so the row stays in the catalogue.
        t.category = enumFromKey<BgCategory>(r.value(QLatin1StringView("cat")).toString()).value_or(BgCategory::all);
        t.variant = enumFromKey<BgThemeVariant>(r.value(QLatin1StringView("var")).toString(QStringLiteral("any")))
                        .value_or(BgThemeVariant::any);
        t.imageUrl = expandHosts(r.value(QLatin1StringView("img")).toString());
        t.thumbUrl = expandHosts(r.value(QLatin1StringView("thumb")).toString());
        t.solidColor = parseColour(r.value(QLatin1StringView("solid")));
        t.solidColorLight = parseColour(r.value(QLatin1StringView("solidL")));
        t.gradientColors = parseStops(r.value(QLatin1StringView("grad")));
        t.gradientColorsLight = parseStops(r.value(QLatin1StringView("gradL")));
        t.photoCredit = r.value(QLatin1StringView("credit")).toString();
        t.photoCreditUrl = expandHosts(r.value(QLatin1StringView("creditUrl")).toString());
        themes.append(t);
    }
    return themes;
}

} // namespace

QString bgCategoryText(BgCategory category)
{
    return QStringLiteral("BgCategory.") + enumKey(category);
}

QString bgThemeVariantText(BgThemeVariant variant)
{
    return QStringLiteral("BgThemeVariant.") + enumKey(variant);
}

QString bgCategoryLabelKey(BgCategory category)
{
    // The cases are those whose label key differs from the enumerator's spelling. The rest are
    // composed, for example gradients gives "bg_category_gradients".
    switch (category) {
    case BgCategory::osselCollection: return QStringLiteral("bg_category_ossel");
    case BgCategory::solidColor: return QStringLiteral("bg_category_solid");
    case BgCategory::abstract_: return QStringLiteral("bg_category_abstract");
    case BgCategory::mostUsed: return QStringLiteral("bg_category_most_used");
    case BgCategory::darkMoody: return QStringLiteral("bg_category_dark_moody");
    case BgCategory::lightAiry: return QStringLiteral("bg_category_light_airy");
    default: return QStringLiteral("bg_category_") + enumKey(category);
    }
}

// The order decides when several fields are set: a theme with both a video and an image is a
// Video, and a solid colour wins over everything.
BgTheme::Kind BgTheme::kind() const
{
    if (solidColor)
        return Kind::Solid;
    if (hasGradient())
        return Kind::Gradient;
    if (!videoUrl.isEmpty())
        return Kind::Video;
    if (!imageUrl.isEmpty())
        return Kind::Image;
    return Kind::None;
}

QString BgTheme::kindName() const
{
    switch (kind()) {
    case Kind::Solid: return QStringLiteral("solid");
    case Kind::Gradient: return QStringLiteral("gradient");
    case Kind::Video: return QStringLiteral("video");
    case Kind::Image: return QStringLiteral("image");
    case Kind::None: break;
    }
    return QStringLiteral("none");
}

// Only the variant for the opposite mode is refused, so a theme marked any is offered in both.
bool BgTheme::offeredIn(bool dark) const
{
    return !(dark ? variant == BgThemeVariant::lightOnly : variant == BgThemeVariant::darkOnly);
}

bool BgTheme::hasPicture() const
{
    return hasGradient() || !imageUrl.isEmpty() || !videoUrl.isEmpty() || solidColor.has_value();
}

// Without a thumbnail of its own, a theme gets its image address with a smaller size written in,
// such as "w=300" for "w=1080". If the size text does not occur, the full image is returned; a
// video without either address gives an empty string.
QString BgTheme::resolvedThumb() const
{
    if (!thumbUrl.isEmpty())
        return thumbUrl;
    if (imageUrl.isEmpty())
        return {};
    QString small = imageUrl;
    if (imageUrl.contains(QLatin1StringView("unsplash")))
        return small.replace(QLatin1StringView("w=1080"), QLatin1StringView("w=300"));
    return small.replace(QLatin1StringView("/1080/1920"), QLatin1StringView("/300/400"));
}

QString BgTheme::attributionUrl() const
{
    if (!imageUrl.contains(QLatin1StringView("unsplash")))
        return {};
    static const QRegularExpression photoId(QStringLiteral("photo-([a-zA-Z0-9_-]+)"));
    static const QRegularExpression pagePath(QStringLiteral("/photos/([a-zA-Z0-9_-]+)"));
    // The id ends at the first character outside the set, so "photo-15-ab?w=1080" gives "15-ab"
    // and the page path "/photos/15-ab".
    QString id = photoId.match(imageUrl).captured(1);
    if (id.isEmpty()) {
        // The download path lives on the service's own web host.
        const QString web = hostBase(BgHosts::stockPhotoWeb);
        // The added slash keeps a longer host name that merely begins the same from matching.
        if (imageUrl.startsWith(web + QLatin1Char('/')))
            id = pagePath.match(imageUrl.mid(web.size())).captured(1);
    }
    if (id.isEmpty())
        return {};
    return hostBase(BgHosts::stockPhotoWeb) + QStringLiteral("/photos/") + id;
}

// The main stops decide whether there is a gradient at all; light stops alone are not enough. With
// three main stops and one light stop, light mode still gets the three main ones.
std::optional<QList<QRgb>> BgTheme::colorsFor(bool dark) const
{
    if (gradientColors.size() < 2)
        return std::nullopt;
    if (!dark && gradientColorsLight.size() >= 2)
        return gradientColorsLight;
    return gradientColors;
}

QVariantList BgTheme::gradientFor(bool dark) const
{
    QVariantList out;
    if (const auto stops = colorsFor(dark))
        for (QRgb c : *stops)
            out.append(QColor::fromRgba(c));
    return out;
}

// Gives an invalid QColor when there is no main colour, even if a light one is set.
QColor BgTheme::solidFor(bool dark) const
{
    if (!solidColor)
        return {};
    return QColor::fromRgba(!dark && solidColorLight ? *solidColorLight : *solidColor);
}

// Built on the first call and kept until the program ends, so references into the list stay valid.
const QList<BgTheme> &kAllBgThemes()
{
    static const QList<BgTheme> themes = buildCatalogue();
    return themes;
}

const BgTheme &bgThemeById(const QString &id)
{
    static const QHash<QString, qsizetype> index = [] {
        QHash<QString, qsizetype> map;
        const QList<BgTheme> &all = kAllBgThemes();
        // If an id occurs twice, the later entry replaces the earlier one in the index.
        for (qsizetype i = 0; i < all.size(); ++i)
            map.insert(all.at(i).id, i);
        return map;
    }();
    const QList<BgTheme> &all = kAllBgThemes();
    return all.at(index.value(id, 0));
}

// An unknown id comes back as the default theme, whose id differs from the one asked for.
bool hasBgTheme(const QString &id)
{
    return bgThemeById(id).id == id;
}

QString themeLabel(const BgTheme &theme)
{
    const QString text = i18n::ThemesStrings::get(theme.labelKey);
    return theme.curatedIndex ? text + QLatin1Char(' ') + QString::number(*theme.curatedIndex) : text;
}

void BgHosts::registerDefaults()
{
    auto &hosts = platform::ServiceHosts::instance();
    // Tokens and defaults come from the same table, so a new row there covers both.
    for (const HostToken &t : kHostTokens)
        hosts.setDefault(QString(t.service), QUrl(QString::fromLatin1(t.fallback)));
}

BgCatalogue *BgCatalogue::create(QQmlEngine *, QJSEngine *)
{
    static BgCatalogue catalogue;
    // The object is static, so the QML engine must not take ownership and delete it.
    QQmlEngine::setObjectOwnership(&catalogue, QQmlEngine::CppOwnership);
    return &catalogue;
}

} // namespace corvane::home
