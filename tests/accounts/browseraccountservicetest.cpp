/*
 * Follows the account service from reading its cache to wiping everything, including the checks on
 * stored and cloud values, anonymous codes and the list of known accounts. A test puts values into
 * the fixture's preferences, secret store or cloud, calls the service, and reads its getters, the
 * stored keys and the number of cloud requests. start() begins a new process on the same
 * preferences, which shows what was stored and what was only in memory. The log texts given to
 * ignoreMessage() are checked too, since Qt Test fails a test when such a message never comes.
 */
#include "accounts/browseraccountservice.h"
#include "accountsfixture.h"
#include "quickdl/quickdownloaderservice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using namespace Qt::StringLiterals;
using accounts::AccountProfile;
using accounts::BrowserAccountService;
using accountstest::AccountsFixture;
using Type = BrowserAccountService::Type;

Q_DECLARE_METATYPE(BrowserAccountService::Type)

namespace {
// Lets JSON be written with single quotes. Each one becomes a double quote, so no value may hold
// an apostrophe.
QString json(const char *text) { return QString::fromUtf8(QByteArray(text).replace('\'', '"')); }

// Global because a Qt message handler is a plain function with no object of its own. It keeps
// growing while the handler is installed, so clear it before use.
QStringList g_log;
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message) { g_log.append(message); }

// Keeps the order of the profiles, so comparing the result checks the sorting as well.
QStringList uidsOf(const QList<AccountProfile> &profiles)
{
    QStringList uids;
    for (const AccountProfile &profile : profiles)
        uids.append(profile.uid);
    return uids;
}
} // namespace

class BrowserAccountServiceTest : public QObject {
    Q_OBJECT
private slots:
    void legacyCacheMigratesOnce();
    void unreadableLegacyCacheStays();
    void gettersFollowTheAccount_data();
    void gettersFollowTheAccount();
    void profileLabels_data();
    void profileLabels();
    void profilesLoadSortAndFilter_data();
    void profilesLoadSortAndFilter();
    void profileTimesAreChecked_data();
    void profileTimesAreChecked();
    void coloursAreChecked_data();
    void coloursAreChecked();
    void unknownAccountTypeIsNotTakenForAnonymous();
    void restoreRefusesWrongLengths_data();
    void restoreRefusesWrongLengths();
    void restoringThisMachinesCodeKeepsItsAvatar();
    void restoreFromTheCloudFillsWhatIsMissing();
    void creatingWhileSignedInWithGoogleKeepsItsProfile();
    void takenCodeIsDrawnAgain();
    void restartKeepsTheSignedInUser();
    void switchingToTheCurrentAccountSignsInNothing();
    void deleteAllDataWipesPersonalData();
    void deleteAllDataForgetsTheLastSharedLink();
};

void BrowserAccountServiceTest::legacyCacheMigratesOnce()
{
    AccountsFixture f;
    // The old cache is one JSON text under one key; the new one has a key for each field.
    f.prefs.setString(BrowserAccountService::legacyCacheKey, json("{'type':'google','gName':'Jane Roe','gEmail':'jane@x.test'}"));
    QTest::ignoreMessage(QtInfoMsg, "[BrowserAccount] Migrated from bac_v3 to per-field cache.");
    f.initialize();
    QCOMPARE(f.prefs.getString(BrowserAccountService::typeKey), std::optional<QString>(QStringLiteral("google")));
    QCOMPARE(f.prefs.getString(BrowserAccountService::providerNameKey), std::optional<QString>(QStringLiteral("Jane Roe")));
    QCOMPARE(f.prefs.getString(BrowserAccountService::providerEmailKey), std::optional<QString>(QStringLiteral("jane@x.test")));
    // Fields that the old text did not have get no key at all, not an empty value, and the old
    // text is removed once it has been taken over.
    for (const QString &key : {BrowserAccountService::anonCodeKey, BrowserAccountService::anonColorKey,
                               BrowserAccountService::providerPhotoKey, BrowserAccountService::legacyCacheKey})
        QVERIFY2(!f.prefs.contains(key), qPrintable(key));
    QCOMPARE(f.service->displayName(), QStringLiteral("Jane Roe"));

    // Once migrated, an old cache that turns up again is not read.
    f.prefs.setString(BrowserAccountService::legacyCacheKey, json("{'type':'apple','gName':'Other'}"));
    // The new process finds both caches. The old one now says apple and Other, so reading it would
    // show in the type and the name below.
    f.start();
    f.initialize();
    QCOMPARE(f.service->type(), Type::Google);
    QCOMPARE(f.service->displayName(), QStringLiteral("Jane Roe"));
    // Since it was not read, it is not removed either.
    QVERIFY(f.prefs.contains(BrowserAccountService::legacyCacheKey));
}

void BrowserAccountServiceTest::unreadableLegacyCacheStays()
{
    AccountsFixture f;
    f.prefs.setString(BrowserAccountService::legacyCacheKey, QStringLiteral("{broken"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Legacy cache parse error")));
    f.initialize();
    // The text stays and no type is written, so a failed read leaves no half-made new cache
    // behind.
    QVERIFY(f.prefs.contains(BrowserAccountService::legacyCacheKey));
    QVERIFY(!f.prefs.contains(BrowserAccountService::typeKey));
    QCOMPARE(f.service->type(), Type::Anonymous);
}

void BrowserAccountServiceTest::gettersFollowTheAccount_data()
{
    QTest::addColumn<QString>("type");
    // Maps preference keys to the texts stored under them before the service starts.
    QTest::addColumn<QVariantMap>("cache");
    QTest::addColumn<bool>("webSignIn");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("initials");
    QTest::addColumn<QString>("photoUrl");
    QTest::addColumn<QString>("hint");
    const QString nameKey = BrowserAccountService::providerNameKey;
    const QString emailKey = BrowserAccountService::providerEmailKey;
    const QString photoKey = BrowserAccountService::providerPhotoKey;
    QTest::addRow("empty store") << QString() << QVariantMap{} << true << "Anon"
                                 << "?"
                                 << ""
                                 << "";
    // The stored name is not used: with a type that is not known, the whole cache counts as
    // unread.
    QTest::addRow("unknown type text") << "email" << QVariantMap{{nameKey, u"Jane"_s}} << true << "Anon"
                                       << "?"
                                       << ""
                                       << "";
    // An anonymous identity shows its emoji where other accounts show initials.
    QTest::addRow("anonymous identity") << "anonymous"
                                        << QVariantMap{{BrowserAccountService::anonNickKey, u"Fox"_s},
                                                       {BrowserAccountService::anonEmojiKey, u"\U0001F98A"_s}}
                                        << true << "Fox"
                                        << "\U0001F98A"
                                        << ""
                                        << "";
    // The name is the part before the @. The dot does not split it into words, so there is one
    // initial.
    QTest::addRow("google, e-mail only") << "google" << QVariantMap{{emailKey, u"jane.doe@x.test"_s}} << true << "jane.doe"
                                         << "J"
                                         << ""
                                         << "jane.doe@x.test";
    // Both spaces stay in the name, but the gap between them is not taken as an empty word, so the
    // initials are A and L.
    QTest::addRow("two words, two spaces") << "google" << QVariantMap{{nameKey, u"ann  lee"_s}, {emailKey, u"a@x.test"_s}}
                                           << true << "ann  lee"
                                           << "AL"
                                           << ""
                                           << "a@x.test";
    // The size is replaced in the path and in the query alike, s96-c becoming s400-c, while sz=1
    // is left as it is.
    QTest::addRow("photo at full size") << "google"
                                        << QVariantMap{{nameKey, u"Ann"_s},
                                                       {photoKey, u"https://p.test/a/s96-c/photo.jpg?sz=1&x=s96-c"_s}}
                                        << true << "Ann"
                                        << "A"
                                        << "https://p.test/a/s400-c/photo.jpg?sz=1&x=s400-c"
                                        << "";
    // A size at the end of the address, after "=", is raised too. With neither name nor e-mail, a
    // Google account has an empty name, not "Anon".
    QTest::addRow("photo size parameter") << "google" << QVariantMap{{photoKey, u"https://p.test/a=s96"_s}} << true << ""
                                          << "?"
                                          << "https://p.test/a=s400"
                                          << "";
    // Both the stored photo and the e-mail are there, yet an Apple account gives out no photo and
    // no sign-in hint.
    QTest::addRow("apple shows no photo") << "apple" << QVariantMap{{emailKey, u"a@x.test"_s}, {photoKey, u"https://p.test/a"_s}}
                                          << true << "a"
                                          << "A"
                                          << ""
                                          << "";
    QTest::addRow("hint switched off") << "google" << QVariantMap{{emailKey, u"jane@x.test"_s}} << false << "jane"
                                       << "J"
                                       << ""
                                       << "";
    // The name keeps its blanks, but the initial comes from the first letter: " jane " gives J.
    // Without an @ the text is no address and so gives no hint.
    QTest::addRow("hint needs an @") << "google" << QVariantMap{{emailKey, u" jane "_s}} << true << " jane "
                                     << "J"
                                     << ""
                                     << "";
    QTest::addRow("name with spaces around") << "google" << QVariantMap{{nameKey, u"  zoe "_s}} << true << "  zoe "
                                             << "Z"
                                             << ""
                                             << "";
}

void BrowserAccountServiceTest::gettersFollowTheAccount()
{
    QFETCH(QString, type);
    QFETCH(QVariantMap, cache);
    QFETCH(bool, webSignIn);
    AccountsFixture f;
    // An empty type means that the key is not written at all, which is the state of a first start.
    if (!type.isEmpty())
        f.prefs.setString(BrowserAccountService::typeKey, type);
    // All of this has to be stored before initialize(), which is when the cache is read.
    for (auto it = cache.constBegin(); it != cache.constEnd(); ++it)
        f.prefs.setString(it.key(), it.value().toString());
    f.prefs.setBool(BrowserAccountService::webSignInKey, webSignIn);
    if (type == u"email"_s)
        QTest::ignoreMessage(QtWarningMsg, "[BrowserAccount] Cache ignored: unknown account type");
    f.initialize();
    QTEST(f.service->displayName(), "displayName");
    QTEST(f.service->initials(), "initials");
    // No photo and an empty address look the same here, since both turn into an empty text; the
    // hint is treated in the same way.
    QTEST(f.service->photoUrl().value_or(QString()), "photoUrl");
    QTEST(f.service->webSignInHintEmail().value_or(QString()), "hint");
    // No switch was stored, so these show the default, which is on.
    QCOMPARE(f.service->syncBookmarks() && f.service->syncTabs() && f.service->syncPlayHistory(), true);
}

void BrowserAccountServiceTest::profileLabels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("initials");
    // A profile's label is trimmed, unlike displayName() of the service, which keeps the blanks
    // around a name.
    QTest::addRow("name") << " Jane Roe "
                          << "jane@x.test"
                          << "Jane Roe"
                          << "JR";
    QTest::addRow("e-mail's local part") << ""
                                         << "joe@x.test"
                                         << "joe"
                                         << "J";
    // A name of blanks alone counts as no name, and an e-mail without an @ is used whole.
    QTest::addRow("e-mail without @") << "  "
                                      << "plain"
                                      << "plain"
                                      << "P";
    QTest::addRow("nothing") << ""
                             << ""
                             << "Account"
                             << "?";
}

void BrowserAccountServiceTest::profileLabels()
{
    QFETCH(QString, name);
    QFETCH(QString, email);
    // Label and initials come from the profile's own fields, so no service is needed here.
    AccountProfile profile{QStringLiteral("u"), QStringLiteral("google"), name, email, std::nullopt, 0};
    QTEST(profile.label(), "label");
    QTEST(profile.initials(), "initials");
}

void BrowserAccountServiceTest::profilesLoadSortAndFilter_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("accounts");
    // The latest use comes first: 1.7e12, then 20, then 10. The entry without a provider, the one
    // with an empty uid and the bare number 5 are passed over, and reading goes on after them.
    QTest::addRow("sorted, unusable ones skipped")
        << json("[{'uid':'a','provider':'google','lastUsed':10},{'uid':'b','provider':'apple','lastUsed':20},"
                "{'uid':'c'},{'uid':'','provider':'google'},5,{'uid':'d','provider':'google','lastUsed':1.7e12}]")
        << QStringList{u"d"_s, u"b"_s, u"a"_s};
    // A field of the wrong kind is treated more strictly than an absent one: reading stops there.
    // The entry before it is kept, and "b" after it is lost though it is good.
    QTest::addRow("a wrong kind ends the list")
        << json("[{'uid':'a','provider':'google'},{'uid':'x','provider':'google','name':5},{'uid':'b','provider':'apple'}]")
        << QStringList{u"a"_s};
    // The entry itself would be usable, but it is not inside an array, so the list stays empty.
    QTest::addRow("not a list") << json("{'uid':'a','provider':'google'}") << QStringList{};
}

void BrowserAccountServiceTest::profilesLoadSortAndFilter()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, accounts);
    AccountsFixture f;
    f.prefs.setString(BrowserAccountService::profilesKey, stored);
    // Only the row with a number for a name makes the service warn. Expecting the warning in the
    // other rows would fail them.
    if (stored.contains(QLatin1StringView("'name':5")) || stored.contains(QLatin1StringView("\"name\":5")))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("_loadProfiles error")));
    f.initialize();
    QCOMPARE(uidsOf(f.service->accounts()), accounts);
    // JSON may write the time with an exponent; it has to come out as the exact whole number.
    if (accounts.contains(QStringLiteral("d")))
        QCOMPARE(f.service->accounts().first().lastUsed, qint64(1700000000000));
}

void BrowserAccountServiceTest::profileTimesAreChecked_data()
{
    QTest::addColumn<QString>("lastUsed");
    QTest::addColumn<qint64>("read"); // -1: a clear error ends the list
    // A double this large fits no qint64, and in C++ converting it anyway is undefined, so the
    // range has to be checked before the conversion.
    QTest::addRow("1e300") << "1e300" << qint64(-1);
    QTest::addRow("-1e300") << "-1e300" << qint64(-1);
    // The largest qint64 is 9223372036854775807, so this is the first whole number past it.
    QTest::addRow("2^63") << "9223372036854775808" << qint64(-1);
    // This would fit the type, but a time below zero is refused as well.
    QTest::addRow("-1") << "-1" << qint64(-1);
    // One more than a 32-bit int can hold; a reader that cut it down would get a negative time.
    QTest::addRow("2^31") << "2147483648" << qint64(2147483648LL);
    // The fraction is cut off, not rounded: .9 does not lead to the next millisecond.
    QTest::addRow("a fraction of a millisecond") << "1700000000000.9" << qint64(1700000000000LL);
}

void BrowserAccountServiceTest::profileTimesAreChecked()
{
    QFETCH(QString, lastUsed);
    QFETCH(qint64, read);
    AccountsFixture f;
    // The second entry is good in every row. It shows whether reading went on: a bad time in the
    // first entry leaves neither of the two, while a good one leaves both, with "a" first because
    // its time is above 5.
    f.prefs.setString(BrowserAccountService::profilesKey,
                      json("[{'uid':'a','provider':'google','lastUsed':%1},{'uid':'b','provider':'google','lastUsed':5}]").arg(lastUsed));
    if (read < 0)
        QTest::ignoreMessage(QtWarningMsg, "[BrowserAccount] _loadProfiles error: \"lastUsed\" is out of range");
    f.initialize();
    QCOMPARE(uidsOf(f.service->accounts()), (read < 0 ? QStringList{} : QStringList{u"a"_s, u"b"_s}));
    if (read >= 0)
        QCOMPARE(f.service->accounts().first().lastUsed, read);
}

void BrowserAccountServiceTest::coloursAreChecked_data()
{
    QTest::addColumn<QByteArray>("colour");
    // A qint64 holds every ARGB value up to 0xFFFFFFFF and still has -1 free to mean that there is
    // no colour.
    QTest::addColumn<qint64>("read"); // -1: no colour (refused)
    QTest::addRow("1e300") << QByteArray("1e300") << qint64(-1);
    QTest::addRow("-1e300") << QByteArray("-1e300") << qint64(-1);
    QTest::addRow("2^63") << QByteArray("9223372036854775808") << qint64(-1);
    // One more than 0xFFFFFFFF. Cut to 32 bits it would become 0, which is transparent black, and
    // pass for a real colour.
    QTest::addRow("2^32") << QByteArray("4294967296") << qint64(-1);
    QTest::addRow("-1") << QByteArray("-1") << qint64(-1);
    // Within the range but not whole. Unlike a time, a colour with a fraction is refused, not cut.
    QTest::addRow("a fraction") << QByteArray("4283519206.5") << qint64(-1);
    // The top bit is set, so this would be negative as a 32-bit int; it is a proper colour and has
    // to pass.
    QTest::addRow("2^31") << QByteArray("2147483648") << qint64(0x80000000LL);
    QTest::addRow("white") << QByteArray("4294967295") << qint64(0xFFFFFFFFLL);
}

// The avatar colour from the stored cache, the old cache and the cloud record: one no ARGB value
// holds is no colour, never one cut to 32 bits.
void BrowserAccountServiceTest::coloursAreChecked()
{
    QFETCH(QByteArray, colour);
    QFETCH(qint64, read);
    const std::optional<quint32> expected = read < 0 ? std::nullopt : std::optional<quint32>(quint32(read));
    const QJsonValue value = QJsonDocument::fromJson("[" + colour + "]").array().first();
    // Makes sure that the row's text is a JSON number. Otherwise a slip in the table would look
    // like a colour rightly refused.
    QVERIFY(value.isDouble());
    bool whole = false;
    const qint64 asInt = colour.toLongLong(&whole);
    // The preferences hold the colour as an integer, so this part runs only for texts that fit
    // one. 1e300, 2^63 and the fraction cannot be stored this way and are tried only in the two
    // JSON sources below.
    if (whole) {
        AccountsFixture f;
        f.prefs.setString(BrowserAccountService::typeKey, u"anonymous"_s);
        f.prefs.setInt(BrowserAccountService::anonColorKey, asInt);
        f.initialize();
        QCOMPARE(f.service->anonColor(), expected);
    }
    {
        AccountsFixture f;
        f.prefs.setString(BrowserAccountService::legacyCacheKey,
                          QString::fromUtf8(R"({"type":"anonymous","anonCode":"ZX7KQ2","anonColor":)" + colour + "}"));
        f.initialize();
        QCOMPARE(f.service->anonColor(), expected);
        // In the old cache a bad colour costs only the colour; the code beside it is still taken
        // over.
        QCOMPARE(f.service->anonCode(), std::optional<QString>(u"ZX7KQ2"_s));
    }
    {
        AccountsFixture f;
        f.initialize();
        f.cloud.putDocument(u"anonCodes/ZX7KQ2"_s, QJsonObject{{u"ownerUid"_s, u"elsewhere"_s}, {u"color"_s, value}});
        // The cloud is stricter than the old cache: a bad colour refuses the whole record, so the
        // restore fails and the identity stays without a colour. The warning is expected only in
        // that case.
        if (!expected)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Firestore record refused: colour out of range"_s));
        QCOMPARE(QCoro::waitFor(f.service->restoreAnonymousCode(u"ZX7KQ2"_s)), bool(expected));
        QCOMPARE(f.service->anonColor(), expected);
    }
}

// A stored type this program does not write leaves the cache unread; it is not an anonymous
// identity with whatever else the cache holds.
void BrowserAccountServiceTest::unknownAccountTypeIsNotTakenForAnonymous()
{
    {
        AccountsFixture f;
        f.prefs.setString(BrowserAccountService::typeKey, u"microsoft"_s);
        f.prefs.setString(BrowserAccountService::anonCodeKey, u"ZX7KQ2"_s);
        f.prefs.setString(BrowserAccountService::anonNickKey, u"Fox"_s);
        QTest::ignoreMessage(QtWarningMsg, "[BrowserAccount] Cache ignored: unknown account type");
        f.initialize();
        // The code and the nickname are in the store, but they must not surface under a type that
        // was not understood.
        QCOMPARE(f.service->anonCode(), std::nullopt);
        QCOMPARE(f.service->displayName(), u"Anon"_s);
    }
    {
        AccountsFixture f;
        f.prefs.setString(BrowserAccountService::legacyCacheKey, json("{'type':'microsoft','anonCode':'ZX7KQ2','anonNick':'Fox'}"));
        QTest::ignoreMessage(QtWarningMsg, "[BrowserAccount] Legacy cache ignored: unknown account type");
        f.initialize();
        QCOMPARE(f.service->anonCode(), std::nullopt);
        // No new cache is begun and the old text stays, just as after a parse error.
        QVERIFY(!f.prefs.contains(BrowserAccountService::typeKey));
        QVERIFY(f.prefs.contains(BrowserAccountService::legacyCacheKey));
    }
    {
        // The old cache left the type out for an anonymous identity: still read as one.
        AccountsFixture f;
        // A type that is absent and a type that is not known are different cases: only the first
        // means an anonymous identity.
        f.prefs.setString(BrowserAccountService::legacyCacheKey, json("{'anonCode':'ZX7KQ2','anonNick':'Fox'}"));
        f.initialize();
        QCOMPARE(f.service->type(), Type::Anonymous);
        QCOMPARE(f.service->anonCode(), std::optional<QString>(u"ZX7KQ2"_s));
        QCOMPARE(f.service->displayName(), u"Fox"_s);
    }
}

void BrowserAccountServiceTest::restoreRefusesWrongLengths_data()
{
    // Codes have six characters, so these are the nearest lengths on either side.
    QTest::addColumn<QString>("code");
    QTest::addRow("five") << "ABC23";
    QTest::addRow("seven") << "ABC2345";
}

void BrowserAccountServiceTest::restoreRefusesWrongLengths()
{
    QFETCH(QString, code);
    AccountsFixture f;
    f.initialize();
    // A document does exist under the wrong code, so the refusal cannot come from a lookup that
    // found nothing.
    f.cloud.putDocument(QStringLiteral("anonCodes/") + code.toUpper().remove(QLatin1Char(' ')), QJsonObject{});
    const bool restored = QCoro::waitFor(f.service->restoreAnonymousCode(code));
    QVERIFY(!restored);
    // No read and no sign-up: the length is checked before the cloud is asked for anything, and a
    // mistyped code creates no anonymous user.
    QCOMPARE(f.cloud.requestCount(QStringLiteral("get")), 0);
    QCOMPARE(f.cloud.requestCount(QStringLiteral("signUp")), 0);
}

void BrowserAccountServiceTest::restoringThisMachinesCodeKeepsItsAvatar()
{
    AccountsFixture f;
    f.initialize();
    // All three parts of the avatar are given, so a restore that lost them would not be hidden by
    // defaults.
    QCoro::waitFor(f.service->createAnonymousAccount(0xFF00C7BE, QStringLiteral("Shadow"), QStringLiteral("\U0001F419")));
    const QString code = f.service->anonCode().value();
    // The code's document is written in the background. Waiting for it keeps that work out of the
    // steps that follow.
    QTRY_VERIFY(f.cloud.document(QStringLiteral("anonCodes/") + code));
    const int reads = f.cloud.requestCount(QStringLiteral("get"));
    // Blanks around the code and lower case are accepted; the code comes back in its stored form.
    QVERIFY(QCoro::waitFor(f.service->restoreAnonymousCode(QStringLiteral("  ") + code.toLower() + QStringLiteral(" "))));
    QCOMPARE(f.service->anonCode(), std::optional<QString>(code));
    QCOMPARE(f.service->anonEmoji(), std::optional<QString>(QStringLiteral("\U0001F419")));
    QCOMPARE(f.service->anonColor(), std::optional<quint32>(0xFF00C7BE));
    QCOMPARE(f.service->anonNick(), std::optional<QString>(QStringLiteral("Shadow")));
    // The number of reads has not moved, so the code was recognised on this machine without asking
    // the cloud.
    QCOMPARE(f.cloud.requestCount(QStringLiteral("get")), reads);

    // Another start knows the code from the preferences alone.
    f.start();
    // initialize() has not been called in this process, so the restore has to look into the
    // preferences itself.
    QVERIFY(QCoro::waitFor(f.service->restoreAnonymousCode(code)));
    QCOMPARE(f.service->anonEmoji(), std::optional<QString>(QStringLiteral("\U0001F419")));
    QCOMPARE(f.cloud.requestCount(QStringLiteral("get")), reads);
}

void BrowserAccountServiceTest::restoreFromTheCloudFillsWhatIsMissing()
{
    AccountsFixture f;
    f.initialize();
    // The record names only its owner. Emoji, colour and nickname are absent, and the service has
    // to supply them.
    f.cloud.putDocument(QStringLiteral("anonCodes/ZX7KQ2"), QJsonObject{{QStringLiteral("ownerUid"), QStringLiteral("elsewhere")}});
    g_log.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    // The results are kept and checked only after the old handler is back. A failing QVERIFY
    // leaves the function at once and would otherwise leave captureLog installed for the tests
    // that follow.
    const bool restored = QCoro::waitFor(f.service->restoreAnonymousCode(QStringLiteral("zx7kq2")));
    const bool unknown = QCoro::waitFor(f.service->restoreAnonymousCode(QStringLiteral("QQQQQQ")));
    qInstallMessageHandler(previous);
    QVERIFY(restored);
    QVERIFY(!unknown);
    QCOMPARE(f.service->anonCode(), std::optional<QString>(QStringLiteral("ZX7KQ2")));
    // Each gap has its own filler: a set emoji, the default colour, and a nickname made of "Anon "
    // and the code.
    QCOMPARE(f.service->anonEmoji(), std::optional<QString>(QStringLiteral("\U0001F98A")));
    QCOMPARE(f.service->anonColor(), std::optional<quint32>(BrowserAccountService::defaultAnonColor));
    QCOMPARE(f.service->anonNick(), std::optional<QString>(QStringLiteral("Anon ZX7KQ2")));
    // The lookup signed in anonymously first; the identity is this user's now, the uid is not the owner's.
    QVERIFY(f.service->isSignedIn());
    QVERIFY(f.service->currentUid() != QLatin1StringView("elsewhere"));
    // A code restores an identity: the console never shows one whole.
    QVERIFY(!g_log.isEmpty());
    for (const QString &line : std::as_const(g_log)) {
        // Letter case is ignored because the code was typed in lower case and could be logged
        // either way.
        QVERIFY2(!line.contains(QLatin1StringView("ZX7KQ2"), Qt::CaseInsensitive), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1StringView("QQQQQQ")), qPrintable(line));
    }
}

void BrowserAccountServiceTest::creatingWhileSignedInWithGoogleKeepsItsProfile()
{
    AccountsFixture f;
    f.initialize();
    // The token has to be tied to a name and an e-mail before the sign-in that uses it.
    f.cloud.setIdentity(QStringLiteral("g-ann"), {QStringLiteral("ann@x.test"), QStringLiteral("Ann Lee"), QString()});
    const QString google = f.signInWithGoogle(QStringLiteral("g-ann"));
    QCOMPARE(f.service->type(), Type::Google);
    QCOMPARE(uidsOf(f.service->accounts()), QStringList{google});

    QCoro::waitFor(f.service->createAnonymousAccount());
    QCOMPARE(f.service->type(), Type::Anonymous);
    const QString code = f.service->anonCode().value();
    QVERIFY(QRegularExpression(QStringLiteral("^[ABCDEFGHJKLMNPQRSTUVWXYZ2-9]{6}$")).match(code).hasMatch());
    QCOMPARE(f.service->anonNick(), std::optional<QString>(QStringLiteral("Anon ") + code));
    // The caller gave no avatar, so its emoji and colour have to come from the service's own
    // lists.
    QVERIFY(BrowserAccountService::anonEmojis().contains(f.service->anonEmoji().value()));
    QVERIFY(BrowserAccountService::anonColors().contains(f.service->anonColor().value()));
    const QString anonymous = f.service->currentUid();
    // The anonymous account is a new cloud user, not the Google user under another type.
    QVERIFY(anonymous != google);
    QVERIFY(f.cloud.isAnonymous(anonymous));
    // The Google profile has moved to the other accounts and is not lost, so it can still be
    // chosen.
    QCOMPARE(uidsOf(f.service->otherAccounts()), QStringList{google});
    QTRY_VERIFY(f.cloud.document(QStringLiteral("anonCodes/") + code));
    // The code must belong to the anonymous user and not to the Google account that was signed in
    // a moment before.
    QCOMPARE(f.cloud.document(QStringLiteral("anonCodes/") + code)->value(QStringLiteral("ownerUid")).toString(), anonymous);
    QVERIFY(f.cloud.document(QStringLiteral("anonCodes/") + code)->contains(QStringLiteral("createdAt")));
}

void BrowserAccountServiceTest::takenCodeIsDrawnAgain()
{
    AccountsFixture f;
    f.initialize();
    // A refusal with ALREADY_EXISTS is what the cloud answers when somebody else holds the code;
    // only the first commit meets it.
    f.cloud.failNext(QStringLiteral("commit"), 409, QStringLiteral("ALREADY_EXISTS"));
    QCoro::waitFor(f.service->createAnonymousAccount(std::nullopt, std::nullopt, QStringLiteral("\U0001F427")));
    // Read at once, with no event loop in between, because the refusal comes in later and replaces
    // the code.
    const QString first = f.service->anonCode().value();
    // Two commits: the refused one and the one with the new code.
    QTRY_COMPARE(f.cloud.requestCount(QStringLiteral("commit")), 2);
    QTRY_VERIFY(f.service->anonCode() != first);
    const QString second = f.service->anonCode().value();
    QTRY_VERIFY(f.cloud.document(QStringLiteral("anonCodes/") + second));
    QVERIFY(!f.cloud.document(QStringLiteral("anonCodes/") + first));
    // A nickname made from the code has to change with it, or it would go on showing a code that
    // belongs to someone else.
    QCOMPARE(f.service->anonNick(), std::optional<QString>(QStringLiteral("Anon ") + second));
    // The stored code has to change too, since the next start reads it from there.
    QCOMPARE(f.prefs.getString(BrowserAccountService::anonCodeKey), std::optional<QString>(second));
    // Each write was a create: it could never replace another identity's document.
    for (const QJsonObject &body : f.cloud.bodies(QStringLiteral("commit")))
        QCOMPARE(body.value(QStringLiteral("writes")).toArray().first().toObject().value(QStringLiteral("currentDocument")).toObject(),
                 QJsonObject({{QStringLiteral("exists"), false}}));
}

void BrowserAccountServiceTest::restartKeepsTheSignedInUser()
{
    AccountsFixture f;
    f.initialize();
    f.cloud.setIdentity(QStringLiteral("a-1"), {QStringLiteral("kim@x.test"), QStringLiteral("Kim"), QString()});
    // Signs in with Apple, so the type after the restart cannot be confused with the anonymous
    // default.
    const QString uid = f.signInWith(platform::CloudAuth::appleProviderId, QStringLiteral("a-1"));
    QCOMPARE(f.service->type(), Type::Apple);

    f.start();
    // Building the service reads nothing: until initialize() is called, even a stored account
    // shows as anonymous.
    QCOMPARE(f.service->type(), Type::Anonymous);
    QSignalSpy changed(f.service.get(), &BrowserAccountService::changed);
    f.initialize();
    // The cache draws the account before the cloud answers; the first state event is the stored user.
    QCOMPARE(f.service->type(), Type::Apple);
    QCOMPARE(f.service->displayName(), QStringLiteral("Kim"));
    // Polled because the uid comes with the restored cloud session, while type and name were ready
    // as soon as initialize() returned.
    QTRY_COMPARE(f.service->currentUid(), uid);
    QCOMPARE(uidsOf(f.service->accounts()), QStringList{uid});
    // No sign-up took place. A new anonymous user made before the session was back would have
    // pushed out the stored one.
    QCOMPARE(f.cloud.requestCount(QStringLiteral("signUp")), 0);
}

void BrowserAccountServiceTest::switchingToTheCurrentAccountSignsInNothing()
{
    AccountsFixture f;
    f.initialize();
    const QString uid = f.signInWithGoogle(QStringLiteral("g-2"));
    QTRY_COMPARE(f.service->accounts().size(), 1);
    QVERIFY(QCoro::waitFor(f.service->switchToAccount(f.service->accounts().first())));
    // The switch reports success, yet no sign-in page was opened, because the chosen profile is
    // already the current user.
    QVERIFY(f.launcher.launched.isEmpty());
    QCOMPARE(f.service->currentUid(), uid);
    QVERIFY(f.service->otherAccounts().isEmpty());
    QCoro::waitFor(f.service->forgetAccount(uid));
    QVERIFY(f.service->accounts().isEmpty());
    // Forgetting the last account stores an empty list; the key itself stays.
    QCOMPARE(f.prefs.getString(BrowserAccountService::profilesKey), std::optional<QString>(QStringLiteral("[]")));
}

void BrowserAccountServiceTest::deleteAllDataWipesPersonalData()
{
    AccountsFixture f;
    f.initialize();
    f.signInWithGoogle(QStringLiteral("g-3"));
    // The entry names its secret through authRef. That puts to the test a secret whose key is
    // found in stored data, next to those with fixed names.
    f.prefs.setString(QStringLiteral("corvane_mcp_servers_v1"),
                      json("[{'id':'s1','name':'S','url':'https://s.test/mcp','enabled':true,'authRef':'custom_ref'}]"));
    f.prefs.setString(QStringLiteral("history"), json("[{'url':'https://a.test'}]"));
    f.prefs.setBool(QStringLiteral("sync_toggle_history"), false);
    // Four of these have to go with the data. The last one, the PIN of the locked folder, has to
    // survive.
    for (const char *key : {"browser_saved_credentials_v1", "corvane_payment_cards_v1", "mcp_token_s1", "custom_ref",
                            "corvane_locked_folder_pin_v2"})
        QVERIFY(QCoro::waitFor(f.secrets.write(QLatin1StringView(key), QStringLiteral("secret"))));
    // This switch goes through the service and so is in its memory too, while the history switch
    // above was only written to the preferences.
    QCoro::waitFor(f.service->setSyncToggle(QStringLiteral("sync_toggle_bookmarks"), false));
    QSignalSpy deleted(f.service.get(), &BrowserAccountService::allDataDeleted);
    QTest::ignoreMessage(QtInfoMsg, "[BrowserAccount] All data deleted.");
    QCoro::waitFor(f.service->deleteAllData());
    QCOMPARE(deleted.size(), 1);
    QVERIFY(f.prefs.keys().isEmpty());
    // What is left is exactly the PIN; the token and the custom reference of the server are gone
    // with the cards and the passwords.
    QCOMPARE(f.secrets.entries().keys(), QStringList{QStringLiteral("corvane_locked_folder_pin_v2")});
    QVERIFY(!f.service->isSignedIn());
    QVERIFY(!f.service->busy());
    QCOMPARE(f.service->type(), Type::Anonymous);
    QVERIFY(f.service->accounts().isEmpty());
    // The switch was off before the wipe. It is on again, so the service has dropped its own copy
    // as well as the stored one.
    QVERIFY(f.service->syncBookmarks());
    // Nothing in memory writes the deleted values back: a later toggle stores only itself.
    QCoro::waitFor(f.service->setSyncToggle(QStringLiteral("sync_toggle_tabs"), false));
    QCOMPARE(f.prefs.keys(), QStringList{QStringLiteral("sync_toggle_tabs")});
}

// The quick downloader remembers the last link shared to it (to let a repeat of it pass unseen for
// a while): the address is personal and goes with the rest.
void BrowserAccountServiceTest::deleteAllDataForgetsTheLastSharedLink()
{
    AccountsFixture f;
    f.initialize();
    // Works on the same preferences as the account service and lives on through the wipe, like a
    // downloader in a running program.
    quickdl::QuickDownloaderService quick(&f.prefs);
    const QString link = QStringLiteral("https://video.test/watch?v=private");
    QVERIFY(quick.shouldProcessShareUrl(link));
    quick.recordShareHandled(link);
    // The repeat has to be refused first; without that, being let through after the wipe would
    // prove nothing.
    QVERIFY(!quick.shouldProcessShareUrl(link));
    QVERIFY(f.prefs.contains(quickdl::QuickDownloaderService::lastShareKey));
    QTest::ignoreMessage(QtInfoMsg, "[BrowserAccount] All data deleted.");
    QCoro::waitFor(f.service->deleteAllData());
    QVERIFY(!f.prefs.contains(quickdl::QuickDownloaderService::lastShareKey));
    // The time of the last share is kept under a key of its own and has to go with the address.
    QVERIFY(!f.prefs.contains(quickdl::QuickDownloaderService::lastShareTimeKey));
    // The same object is asked again, so it must not remember the link in memory once the
    // preferences have lost it.
    QVERIFY(quick.shouldProcessShareUrl(link));
}

QTEST_GUILESS_MAIN(BrowserAccountServiceTest)
#include "browseraccountservicetest.moc"
