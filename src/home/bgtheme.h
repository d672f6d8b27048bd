#pragma once

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace corvane::home {
Q_NAMESPACE

// The groups of the background catalogue, in declaration order (the sheet's chips use their own).
// The names are the catalogue's text forms ("BgCategory.abstract_"), so they stay in lower case.
enum class BgCategory {
    all,
    osselCollection,
    videos,
    mostUsed,
    solidColor,
    texture,
    abstract_,
    landscape,
    ocean,
    city,
    space,
    nature,
    flowers,
    illustrations,
    architecture,
    darkMoody,
    lightAiry,
    gradients,
    minimal,
    workspace,
    technology,
};
Q_ENUM_NS(BgCategory)

// The brightness in which an entry may be offered.
enum class BgThemeVariant { any,
                            lightOnly,
                            darkOnly };
Q_ENUM_NS(BgThemeVariant)

// "BgCategory.abstract_", "BgThemeVariant.lightOnly".
QString bgCategoryText(BgCategory category);
QString bgThemeVariantText(BgThemeVariant variant);
// The text key of a category's chip ("bg_category_abstract").
QString bgCategoryLabelKey(BgCategory category);

// One entry of the background catalogue: a solid colour, a three-stop gradient, a still image or a
// looping video, or one of the two special entries ("default": the host's fallback colour, "custom":
// the user's own photo). Immutable; consumers compare entries by id. A null text means none.
struct BgTheme {
    Q_GADGET
    QML_VALUE_TYPE(bgTheme)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString labelKey MEMBER labelKey CONSTANT)
    Q_PROPERTY(int category READ categoryIndex CONSTANT)
    Q_PROPERTY(int variant READ variantIndex CONSTANT)
    Q_PROPERTY(QString imageUrl MEMBER imageUrl CONSTANT)
    Q_PROPERTY(QString videoUrl MEMBER videoUrl CONSTANT)
    Q_PROPERTY(QString thumbUrl MEMBER thumbUrl CONSTANT)
    Q_PROPERTY(int curatedIndex READ curatedIndexOrZero CONSTANT)
    Q_PROPERTY(QString photoCredit MEMBER photoCredit CONSTANT)
    Q_PROPERTY(QString photoCreditUrl MEMBER photoCreditUrl CONSTANT)
    Q_PROPERTY(QString kind READ kindName CONSTANT)
    Q_PROPERTY(bool isDefault READ isDefault CONSTANT)
    Q_PROPERTY(bool isCustom READ isCustom CONSTANT)
    Q_PROPERTY(bool hasVideo READ hasVideo CONSTANT)
    Q_PROPERTY(bool isDarkOnly READ isDarkOnly CONSTANT)
    Q_PROPERTY(bool isLightOnly READ isLightOnly CONSTANT)
    Q_PROPERTY(QString resolvedThumb READ resolvedThumb CONSTANT)
    Q_PROPERTY(QString attributionUrl READ attributionUrl CONSTANT)
public:
    // What an entry paints, checked in this order.
    enum class Kind { Solid,
                      Gradient,
                      Video,
                      Image,
                      None };

    QString id;
    QString labelKey;
    BgCategory category = BgCategory::all;
    BgThemeVariant variant = BgThemeVariant::any;
    QString imageUrl;
    QString videoUrl;
    QString thumbUrl;
    std::optional<int> curatedIndex;
    std::optional<QRgb> solidColor;
    std::optional<QRgb> solidColorLight;
    QList<QRgb> gradientColors;
    QList<QRgb> gradientColorsLight;
    QString photoCredit;
    QString photoCreditUrl;

    bool isDefault() const { return id == QLatin1StringView("default"); }
    bool isCustom() const { return id == QLatin1StringView("custom"); }
    bool hasVideo() const { return !videoUrl.isEmpty(); }
    bool hasGradient() const { return gradientColors.size() >= 2; }
    bool isDarkOnly() const { return variant == BgThemeVariant::darkOnly; }
    bool isLightOnly() const { return variant == BgThemeVariant::lightOnly; }
    Kind kind() const;
    QString kindName() const;
    // Offered in that brightness (a darkOnly entry not in light, a lightOnly one not in dark).
    bool offeredIn(bool dark) const;
    // Has something to paint: two or more stops, an image, a video or a solid colour.
    bool hasPicture() const;

    // The preview image: thumbUrl, else imageUrl made small ("w=300" for the stock-photo service,
    // "/300/400" for the placeholder one); null for an entry with neither.
    QString resolvedThumb() const;
    // The photo page of a stock-photo image, taken from the photo id in its address; else null.
    QString attributionUrl() const;
    // The stops to paint in that brightness (the light list when it has two or more), or none.
    std::optional<QList<QRgb>> colorsFor(bool dark) const;
    // For QML: the stops as colours, an empty list for none.
    Q_INVOKABLE QVariantList gradientFor(bool dark) const;
    // For QML: the solid colour for the brightness, an invalid colour for none.
    Q_INVOKABLE QColor solidFor(bool dark) const;

    int categoryIndex() const { return int(category); }
    int variantIndex() const { return int(variant); }
    int curatedIndexOrZero() const { return curatedIndex.value_or(0); }

    bool operator==(const BgTheme &other) const { return id == other.id; }
};

// The catalogue: 563 entries built once, on first use, from the catalogue resource, and shared
// read-only. The first entry is the default one and answers every lookup that finds no match; the
// second is the custom photo.
const QList<BgTheme> &kAllBgThemes();
// The entry with that id, else the default entry.
const BgTheme &bgThemeById(const QString &id);
// Whether an entry with that id exists.
bool hasBgTheme(const QString &id);

// The display name: the themes catalog's text of the label key, with a blank and the curated number
// after it when the entry has one.
QString themeLabel(const BgTheme &theme);

// The services whose hosts the catalogue's addresses are made of; each a setting of ServiceHosts.
namespace BgHosts {
inline constexpr QLatin1StringView stockPhoto{"bg_stock_photo"};
inline constexpr QLatin1StringView stockPhotoWeb{"bg_stock_photo_web"};
inline constexpr QLatin1StringView placeholderPhoto{"bg_placeholder_photo"};
inline constexpr QLatin1StringView gradientPhoto{"bg_gradient_photo"};
inline constexpr QLatin1StringView pinImages{"bg_pin_images"};
inline constexpr QLatin1StringView pinVideos{"bg_pin_videos"};
// Registers the defaults (an override made earlier wins).
void registerDefaults();
} // namespace BgHosts

// The catalogue for views: `BgCatalogue.theme(id)`, `BgCatalogue.label(theme)`.
class BgCatalogue : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static BgCatalogue *create(QQmlEngine *, QJSEngine *);
    Q_INVOKABLE corvane::home::BgTheme theme(const QString &id) const { return bgThemeById(id); }
    Q_INVOKABLE QString label(const corvane::home::BgTheme &theme) const { return themeLabel(theme); }

private:
    explicit BgCatalogue(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
};

} // namespace corvane::home

Q_DECLARE_METATYPE(corvane::home::BgTheme)
