/*
 * Pins the size and make-up of the background catalogue and the values derived from an entry, so
 * that a changed row or rule shows up as a different number or text. The counting tests walk
 * kAllBgThemes() and partly rely on the order of its rows. The others fill in a small BgTheme by
 * hand, or look a row up by its id, and compare what its methods return. Addresses are only
 * handled as text here; nothing is downloaded.
 */
#include "home/bgtheme.h"
#include "platform/servicehosts.h"

#include <QSet>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using home::BgCategory;
using home::BgTheme;

// The background catalogue: its rows and the values every view derives from an entry.
class BgThemeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void catalogueHasItsRows();
    void categoriesAndKindsAreCounted_data();
    void categoriesAndKindsAreCounted();
    void variantsAreCounted();
    void resolvedThumb_data();
    void resolvedThumb();
    void attributionUrl_data();
    void attributionUrl();
    void colorsFor();
    void lookupsFallBackToTheDefault();
};

void BgThemeTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    home::BgHosts::registerDefaults();
}

void BgThemeTest::catalogueHasItsRows()
{
    const QList<BgTheme> &all = home::kAllBgThemes();
    // The total equals the sum of the rows column in categoriesAndKindsAreCounted_data(), so
    // adding or removing an entry means changing both places, and variantsAreCounted() too if it
    // is a listed row.
    QCOMPARE(all.size(), 563);
    QSet<QString> ids;
    for (const BgTheme &t : all)
        ids.insert(t.id);
    // A set drops duplicates, so the same size as the list proves that every id is unique.
    QCOMPARE(ids.size(), 563);
    // The two special entries have fixed places, and other tests skip them by position.
    QVERIFY(all.at(0).isDefault());
    QVERIFY(all.at(1).isCustom());
    // Every row but the two special ones has something to paint.
    for (qsizetype i = 2; i < all.size(); ++i)
        QVERIFY2(all.at(i).hasPicture(), qPrintable(all.at(i).id));
}

void BgThemeTest::categoriesAndKindsAreCounted_data()
{
    QTest::addColumn<BgCategory>("category");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("videos");
    QTest::addColumn<int>("images");
    QTest::addColumn<int>("solids");
    QTest::addColumn<int>("gradients");
    // Only the two special rows are filed here. They have none of the four kinds, so the row count
    // is 2 while the kind counts are all 0.
    QTest::addRow("all") << BgCategory::all << 2 << 0 << 0 << 0 << 0;
    // Kinds add up to the rows: 46 videos + 63 images = 109. No other category holds a video.
    QTest::addRow("collection") << BgCategory::osselCollection << 109 << 46 << 63 << 0 << 0;
    QTest::addRow("solid") << BgCategory::solidColor << 54 << 0 << 0 << 54 << 0;
    QTest::addRow("texture") << BgCategory::texture << 47 << 0 << 47 << 0 << 0;
    QTest::addRow("abstract") << BgCategory::abstract_ << 21 << 0 << 21 << 0 << 0;
    QTest::addRow("landscape") << BgCategory::landscape << 50 << 0 << 50 << 0 << 0;
    QTest::addRow("ocean") << BgCategory::ocean << 45 << 0 << 45 << 0 << 0;
    QTest::addRow("city") << BgCategory::city << 40 << 0 << 40 << 0 << 0;
    QTest::addRow("space") << BgCategory::space << 8 << 0 << 8 << 0 << 0;
    QTest::addRow("nature") << BgCategory::nature << 45 << 0 << 45 << 0 << 0;
    QTest::addRow("flowers") << BgCategory::flowers << 17 << 0 << 17 << 0 << 0;
    QTest::addRow("illustrations") << BgCategory::illustrations << 18 << 0 << 18 << 0 << 0;
    QTest::addRow("architecture") << BgCategory::architecture << 26 << 0 << 26 << 0 << 0;
    QTest::addRow("dark moody") << BgCategory::darkMoody << 25 << 0 << 25 << 0 << 0;
    QTest::addRow("light airy") << BgCategory::lightAiry << 4 << 0 << 4 << 0 << 0;
    // Two kinds share this category: 12 photographs of gradients and 34 gradients painted from
    // colours, 46 in all.
    QTest::addRow("gradients") << BgCategory::gradients << 46 << 0 << 12 << 0 << 34;
    QTest::addRow("workspace") << BgCategory::workspace << 6 << 0 << 6 << 0 << 0;
    // No row is filed under this category, although the catalogue has 46 videos; they are filed
    // under the collection.
    QTest::addRow("videos (a filter only)") << BgCategory::videos << 0 << 0 << 0 << 0 << 0;
    QTest::addRow("minimal") << BgCategory::minimal << 0 << 0 << 0 << 0 << 0;
}

void BgThemeTest::categoriesAndKindsAreCounted()
{
    QFETCH(BgCategory, category);
    QFETCH(int, rows);
    QFETCH(int, videos);
    QFETCH(int, images);
    QFETCH(int, solids);
    QFETCH(int, gradients);
    int r = 0, v = 0, i = 0, s = 0, g = 0;
    for (const BgTheme &t : home::kAllBgThemes()) {
        // Compares the category stored in the row, so a category that acts as a filter counts only
        // what is filed under it.
        if (t.category != category)
            continue;
        // Counted before the kind is looked at, so that rows without a kind are included.
        ++r;
        switch (t.kind()) {
        case BgTheme::Kind::Video: ++v; break;
        case BgTheme::Kind::Image: ++i; break;
        case BgTheme::Kind::Solid: ++s; break;
        case BgTheme::Kind::Gradient: ++g; break;
        case BgTheme::Kind::None: break;
        }
    }
    QCOMPARE(r, rows);
    QCOMPARE(v, videos);
    QCOMPARE(i, images);
    QCOMPARE(s, solids);
    QCOMPARE(g, gradients);
}

void BgThemeTest::variantsAreCounted()
{
    // The listed rows: everything after the two special entries, the collection and the twelve
    // gradient photographs.
    int any = 0, light = 0, dark = 0, credited = 0, withCreditUrl = 0;
    const QList<BgTheme> &all = home::kAllBgThemes();
    // Skips the first 2 + 109 + 12 = 123 rows, which leaves 563 - 123 = 440. This works only while
    // the catalogue keeps those groups at its start.
    for (qsizetype n = 2 + 109 + 12; n < all.size(); ++n) {
        const BgTheme &t = all.at(n);
        // Each comparison adds 0 or 1.
        any += t.variant == home::BgThemeVariant::any;
        light += t.isLightOnly();
        dark += t.isDarkOnly();
        credited += !t.photoCredit.isEmpty();
        withCreditUrl += !t.photoCreditUrl.isEmpty();
    }
    // The three variants together make up all 440 listed rows: 244 + 105 + 91.
    QCOMPARE(any, 244);
    QCOMPARE(light, 105);
    QCOMPARE(dark, 91);
    QCOMPARE(credited, 165);
    // Fewer than the credited rows, so at least 165 - 132 = 33 credits come without an address of
    // their own.
    QCOMPARE(withCreditUrl, 132);
}

void BgThemeTest::resolvedThumb_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("thumb");
    QTest::addColumn<QString>("expected");
    QTest::addRow("explicit thumbnail wins") << "https://images.unsplash.com/photo-1?w=1080"
                                             << "https://t.test/a.jpg"
                                             << "https://t.test/a.jpg";
    // Only the width changes, from 1080 to 300; the quality parameter after it is kept.
    QTest::addRow("stock photo made small") << "https://images.unsplash.com/photo-1?w=1080&q=85" << QString()
                                            << "https://images.unsplash.com/photo-1?w=300&q=85";
    // The size is in the path here, so the last two parts change from 1080/1920 to 300/400.
    QTest::addRow("placeholder made small") << "https://picsum.photos/seed/dark_wood/1080/1920" << QString()
                                            << "https://picsum.photos/seed/dark_wood/300/400";
    // The path ends like a placeholder's, yet only the width parameter changes: the rule is chosen
    // by the service, not by the shape of the path.
    QTest::addRow("placeholder size rule not applied to stock")
        << "https://images.unsplash.com/photo-1/1080/1920?w=1080" << QString()
        << "https://images.unsplash.com/photo-1/1080/1920?w=300";
    QTest::addRow("video without thumbnail") << QString() << QString() << QString();
}

void BgThemeTest::resolvedThumb()
{
    QFETCH(QString, image);
    QFETCH(QString, thumb);
    QFETCH(QString, expected);
    BgTheme t;
    t.id = QStringLiteral("x");
    t.imageUrl = image;
    t.thumbUrl = thumb;
    // A row without an image becomes a video entry. Its thumbnail has to stay empty rather than
    // fall back to the video's address.
    if (image.isEmpty())
        t.videoUrl = QStringLiteral("https://v.test/a.mp4");
    QCOMPARE(t.resolvedThumb(), expected);
}

void BgThemeTest::attributionUrl_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("expected");
    // The id is what follows "photo-" up to the query, and may itself contain dashes, underscores
    // and capitals.
    QTest::addRow("photo id") << "https://images.unsplash.com/photo-1500-ab_C?w=1080"
                              << "https://unsplash.com/photos/1500-ab_C";
    QTest::addRow("download path") << "https://unsplash.com/photos/Xy9_z/download?w=1080"
                                   << "https://unsplash.com/photos/Xy9_z";
    QTest::addRow("no id") << "https://images.unsplash.com/other?w=1080" << QString();
    // The path contains "photo-abc", but on another service it gives no attribution.
    QTest::addRow("other service") << "https://picsum.photos/seed/photo-abc/1080/1920" << QString();
}

void BgThemeTest::attributionUrl()
{
    QFETCH(QString, image);
    QFETCH(QString, expected);
    BgTheme t;
    t.imageUrl = image;
    QCOMPARE(t.attributionUrl(), expected);
}

void BgThemeTest::colorsFor()
{
    BgTheme t;
    t.gradientColors = {0xFF000001, 0xFF000002, 0xFF000003};
    QCOMPARE(*t.colorsFor(true), t.gradientColors);
    // Without light colours of its own, an entry uses the same gradient in both brightnesses.
    QCOMPARE(*t.colorsFor(false), t.gradientColors);
    t.gradientColorsLight = {0xFFFFFFF1};
    QCOMPARE(*t.colorsFor(false), t.gradientColors); // one light stop is not a gradient
    t.gradientColorsLight = {0xFFFFFFF1, 0xFFFFFFF2};
    QCOMPARE(*t.colorsFor(false), t.gradientColorsLight);
    QCOMPARE(*t.colorsFor(true), t.gradientColors);
    t.gradientColors = {0xFF000001};
    QVERIFY(!t.colorsFor(true));
    // The two light stops set above are still there, but they only replace a valid base gradient:
    // once the base has a single stop, neither brightness has a gradient.
    QVERIFY(!t.colorsFor(false));
}

void BgThemeTest::lookupsFallBackToTheDefault()
{
    // An unknown id gives the default entry, not an error, so a caller can use the result without
    // checking it.
    QVERIFY(home::bgThemeById(QStringLiteral("no-such-entry")).isDefault());
    // One solid entry holds a colour for each brightness, with the light one in a separate field.
    QCOMPARE(home::bgThemeById(QStringLiteral("sol_midnight")).solidColor, std::optional<QRgb>(0xFF0A0F1E));
    QCOMPARE(home::bgThemeById(QStringLiteral("sol_midnight")).solidColorLight, std::optional<QRgb>(0xFFEEF2FF));
    const BgTheme &pexels = home::bgThemeById(QStringLiteral("pexels_gradient_1"));
    QCOMPARE(pexels.curatedIndex, std::optional<int>(1));
    QVERIFY(pexels.thumbUrl.endsWith(QLatin1StringView("?auto=compress&cs=tinysrgb&w=360")));
    QCOMPARE(home::bgCategoryText(BgCategory::abstract_), QStringLiteral("BgCategory.abstract_"));
}

QTEST_GUILESS_MAIN(BgThemeTest)
#include "bgthemetest.moc"
