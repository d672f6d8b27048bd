// How a refused install reads: the error's catalog text in the user's language, its values put in
// once and never read again as placeholders, and the catalog's plain failure for a key it lacks.
#include "extensions/installmessage.h"
#include "i18n/applocale.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

using namespace corvane;
using namespace Qt::StringLiterals;
using filtering::ExtensionInstallError;

// Runs one test over a table: each row gives a locale, an install error, the text expected for it
// and whether a warning is logged on the way. The data slot fills the table, and the test slot
// runs once for each row. Declaring the error as a metatype lets it travel in a table column.
Q_DECLARE_METATYPE(corvane::filtering::ExtensionInstallError)

class InstallMessageTest : public QObject {
    Q_OBJECT
private slots:
    void readsInTheUsersLanguage_data();
    void readsInTheUsersLanguage();
};

void InstallMessageTest::readsInTheUsersLanguage_data()
{
    // QFETCH looks the columns up by these names and types, so a change here has to be made in the
    // test slot too.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<ExtensionInstallError>("error");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("logged");
    // Builds an error with one value, name, and a reason. The reason appears in none of the
    // expected texts.
    const auto named = [](const QString &key, const QString &name) {
        return ExtensionInstallError::failed(key, {{u"name"_s, name}}, u"the reader's reason"_s);
    };
    QTest::addRow("German") << u"de"_s << named(u"ext_err_package_unpack"_s, u"Leser"_s) << u"„Leser“ konnte nicht entpackt werden."_s << false;
    QTest::addRow("Japanese, a number") << u"ja"_s
                                        << ExtensionInstallError::failed(u"ext_err_script_expressions"_s, {{u"n"_s, u"256"_s}})
                                        << u"スクリプトのページ式が 256 個を超えています。"_s << false;
    // The value goes in verbatim. A second pass over the result would turn {status} into 404, and
    // QString::arg would consume the %1; the markup is not escaped either.
    QTest::addRow("a value holding placeholders, an argument and markup")
        << u"en"_s
        << ExtensionInstallError::failed(u"ext_err_nothing_to_run"_s, {{u"name"_s, u"{name}{status} %1 <b>x</b>&amp;"_s}, {u"status"_s, u"404"_s}})
        << u"\"{name}{status} %1 <b>x</b>&amp;\" has no supported content script, request rules, popup, options page, or background context."_s << false;
    // The surplus value is dropped without a warning.
    QTest::addRow("a value for a placeholder the text lacks")
        << u"de"_s << ExtensionInstallError::failed(u"ext_err_addon_no_slug"_s, {{u"name"_s, u"x"_s}}) << u"Es wurde kein Add-on angegeben."_s << false;
    // The key is a readable sentence, yet it is not shown: the reader gets the general failure in
    // German.
    QTest::addRow("a key the catalog lacks") << u"de"_s << named(u"No add-on slug provided."_s, u"x"_s) << u"Installation fehlgeschlagen"_s << true;
    QTest::addRow("no key") << u"en"_s << ExtensionInstallError::failed(QString()) << u"Install failed"_s << true;
}

void InstallMessageTest::readsInTheUsersLanguage()
{
    QFETCH(QString, locale);
    QFETCH(ExtensionInstallError, error);
    QFETCH(QString, shown);
    QFETCH(bool, logged);
    i18n::AppLocaleSource::instance().setLocaleTag(locale);
    // The locale belongs to a shared instance, so it goes back to English after each row, also
    // when the comparison fails.
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(u"en"_s); });
    // Must come before the call that logs. Qt Test fails the row if the announced warning never
    // arrives, so this also checks that it is logged.
    if (logged)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"install message without a catalog text"_s));
    QCOMPARE(extensions::shownInstallMessage(error), shown);
}

QTEST_GUILESS_MAIN(InstallMessageTest)
#include "installmessagetest.moc"
