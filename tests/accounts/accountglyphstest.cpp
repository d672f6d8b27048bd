#include "accounts/accountglyphs.h"
#include "settingsui/settingskit.h"
#include "uikit/platformglyphs.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTest>

using namespace corvane;

// The brand glyphs of the account and settings screens and the shared glyph set draw from one
// copy of the brand font, read when a brand glyph is first asked for, not at start.
class AccountGlyphsTest : public QObject {
    Q_OBJECT
private slots:
    void brandFontIsReadOnceOnFirstUse();
};

namespace {

const QString kBrands = QStringLiteral("Font Awesome 6 Brands");

// How many registered application fonts hold family (their ids are the slots 0, 1, 2 ...).
int registrationsOf(const QString &family)
{
    int count = 0;
    for (int id = 0; id < 256; ++id) {
        if (QFontDatabase::applicationFontFamilies(id).contains(family))
            ++count;
    }
    return count;
}

} // namespace

void AccountGlyphsTest::brandFontIsReadOnceOnFirstUse()
{
    QVERIFY(uikit::PlatformGlyphs::loadFonts());
    QVERIFY(registrationsOf(uikit::PlatformGlyphs::roundedFamily()) == 1);
    // The start registers the icon fonts every screen draws; the brand font waits for a brand glyph.
    QCOMPARE(registrationsOf(kBrands), 0);
    QVERIFY(!QFontDatabase::families().contains(kBrands));

    const uikit::Glyph google = accounts::AccountGlyphs::create(nullptr, nullptr)->glyph(QStringLiteral("google"));
    const uikit::Glyph youtube = settingsui::SettingsKit::brand(QStringLiteral("youtube"));
    QCOMPARE(google.family, kBrands);
    QCOMPARE(youtube.family, kBrands);
    QCOMPARE(uikit::PlatformGlyphs::brandsFamily(), kBrands);
    QCOMPARE(registrationsOf(kBrands), 1);
    QVERIFY(QFontDatabase::families().contains(kBrands));

    const QFontMetrics metrics{QFont(kBrands)};
    QVERIFY(metrics.inFontUcs4(google.text.toUcs4().first()));
    QVERIFY(metrics.inFontUcs4(youtube.text.toUcs4().first()));
    // Asking again reads nothing more.
    uikit::PlatformGlyphs::loadFonts();
    accounts::AccountGlyphs::create(nullptr, nullptr)->glyph(QStringLiteral("apple"));
    QCOMPARE(registrationsOf(kBrands), 1);
}

QTEST_MAIN(AccountGlyphsTest)
#include "accountglyphstest.moc"
