// Extension pages rewritten for an ordinary web view: references, inlining limits, the content
// security policy, the defer runner, head placement, merged messages and the served head.
#include "extensionfixture.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using namespace corvane::filteringtest;
using filtering::UserScriptService;

namespace {

// A file that cannot be opened reads as an empty string, the same as an empty file. A check that
// some text is absent would pass on that, so the tests pair such checks with one that other text
// is present.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Thirty-two letters from a to p, the form browsers give extension ids. The tests use it as the
// name of the extension's folder, so the root they pass looks like that of an installed extension.
const QString kId = QStringLiteral("abcdefghijklmnopabcdefghijklmnop");

} // namespace

// Qt Test runs each private slot as a test. A slot named like another with "_data" added fills the
// table first, and the test proper then runs once for each row, reading its columns with QFETCH.
class ExtensionWrapperTest : public QObject {
    Q_OBJECT
private slots:
    // Moves the writable standard locations to test folders before any test runs, so nothing here
    // reads or writes the data of the user who runs it.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs after each test and after each data row. The locale override is static state of the
    // service, set in messagesMerge(); left in place it would decide the messages of whatever test
    // comes next.
    void cleanup() { UserScriptService::localeNameOverride().clear(); }
    void wrapperOfWrapperAndMissingPage();
    void referencesResolveInsideTheExtension_data();
    void referencesResolveInsideTheExtension();
    void scriptsAndPolicy();
    void inliningLimits();
    void headPlacement_data();
    void headPlacement();
    void messagesMerge();
    void safeInlineJson();
    void servedHead();
};

// A file that already carries the wrapper prefix is its own wrapper: its path comes back and its
// text stays as it was, so wrapping twice does not nest one head block in another. A page that
// does not exist gives nullopt, not a path to a file nobody wrote.
void ExtensionWrapperTest::wrapperOfWrapperAndMissingPage()
{
    ExtensionFixture f;
    const QString root = writeTree(f.extensionsDir() + u'/' + kId, {{QStringLiteral("__corvane_wrapper_p.html"), "<html></html>"}});
    const QString wrapper = root + QStringLiteral("/__corvane_wrapper_p.html");
    QCOMPARE(UserScriptService::writeShimmedExtensionWrapper(wrapper, {}), std::optional<QString>(wrapper));
    QCOMPARE(readText(wrapper), QStringLiteral("<html></html>"));
    QCOMPARE(UserScriptService::writeShimmedExtensionWrapper(root + QStringLiteral("/missing.html"), {}), std::nullopt);
}

// How the src of a script is turned into a file under the extension's root. Where the table names
// no code, the element has to come through as written.
void ExtensionWrapperTest::referencesResolveInsideTheExtension_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("src");
    QTest::addColumn<QString>("inlined"); // the code that replaces the element; empty: it stays
    // The tree holds both js/a.js and popup/js/a.js with different text, so the row tells the two
    // bases apart: "./js/a.js?v=3#x" loses its query and fragment, is joined to the page's folder
    // popup and gives A_POPUP.
    QTest::addRow("page folder, query and fragment cut") << "popup/p.html"
                                                         << "./js/a.js?v=3#x"
                                                         << "A_POPUP";
    QTest::addRow("leading slash from the root") << "popup/p.html"
                                                 << "/js/a.js"
                                                 << "A_ROOT";
    QTest::addRow("parent folder") << "popup/p.html"
                                   << "../lib/b.js"
                                   << "B_LIB";
    // The page lies in the root itself, so a leading ".." has nowhere to go and is dropped, as in
    // a web address: "../lib/b.js" is read as lib/b.js.
    QTest::addRow("parent of the root stays at the root") << "p.html"
                                                          << "../lib/b.js"
                                                          << "B_LIB";
    // Here the way up comes after a folder name: lib/.. is the root and the second ".." leaves it.
    // The test puts a real outside.js beside the extension's folder, so the file would be found if
    // the path were followed.
    QTest::addRow("climbing inside the rest stays out") << "p.html"
                                                        << "lib/../../outside.js"
                                                        << "";
    // This row and the two after it carry a scheme or a host of their own, so they name no file of
    // the extension and are left for the web view to load.
    QTest::addRow("remote") << "popup/p.html"
                            << "https://cdn.example/a.js"
                            << "";
    QTest::addRow("protocol-relative") << "popup/p.html"
                                       << "//cdn.example/a.js"
                                       << "";
    QTest::addRow("data") << "popup/p.html"
                          << "data:text/javascript,1"
                          << "";
    QTest::addRow("missing file") << "popup/p.html"
                                  << "nope.js"
                                  << "";
}

void ExtensionWrapperTest::referencesResolveInsideTheExtension()
{
    QFETCH(QString, page);
    QFETCH(QString, src);
    QFETCH(QString, inlined);
    ExtensionFixture f;
    const QString root = f.extensionsDir() + u'/' + kId;
    // Written one level above the extension's root, exactly where "lib/../../outside.js" leads.
    writeTree(f.extensionsDir(), {{QStringLiteral("outside.js"), "OUTSIDE"}});
    writeTree(root, {{QStringLiteral("js/a.js"), "A_ROOT"},
                     {QStringLiteral("popup/js/a.js"), "A_POPUP"},
                     {QStringLiteral("lib/b.js"), "B_LIB"},
                     {page, "<html><head></head><body><script src=\"" + src.toUtf8() + "\"></script></body></html>"}});
    const std::optional<QString> wrapper = UserScriptService::writeShimmedExtensionWrapper(root + u'/' + page, {});
    QVERIFY(wrapper);
    const QString text = readText(*wrapper);
    // An element that is not inlined must survive character for character, not merely lack the
    // code. The second check shows that the outside file's text did not get in some other way.
    if (inlined.isEmpty()) {
        QVERIFY(text.contains(QStringLiteral("<script src=\"") + src + QStringLiteral("\"></script>")));
        QVERIFY(!text.contains(QStringLiteral("OUTSIDE")));
    } else {
        // On failure only the last 300 characters are printed: the script under test stands in the
        // body, after the long block put into the head.
        QVERIFY2(text.contains(QStringLiteral("<script>\n") + inlined + QStringLiteral("\n</script>")), qPrintable(text.right(300)));
    }
}

// One page with each kind of script and with two policy elements written in different ways, to
// show what is removed, what is rewritten and what is left alone.
void ExtensionWrapperTest::scriptsAndPolicy()
{
    ExtensionFixture f;
    const QString root = f.extensionsDir() + u'/' + kId;
    // The code of a.js holds both texts that disturb an inline script: "</script>" would close the
    // element in the middle of the string, and "<!--" changes how the HTML parser reads what
    // follows. A backslash in each breaks the text up.
    writeTree(root, {{QStringLiteral("a.js"), "var x = '</script>'; // <!-- c"},
                     {QStringLiteral("d.js"), "deferred();"},
                     {QStringLiteral("m.js"), "moduleCode();"},
                     {QStringLiteral("p.html"),
                      "<html><HEAD><Meta HTTP-EQUIV=Content-Security-Policy content=\"default-src 'self'\">"
                      "<meta http-equiv='content-security-policy' content='x'><meta charset=\"utf-8\"></HEAD><body>"
                      "<script src=\"a.js\" integrity=\"sha256-abc\" async></script>"
                      "<script defer src='d.js'></script>"
                      "<script type=\"module\" defer src=\"m.js\"></script>"
                      "<script>inline();</script></body></html>"}});
    const std::optional<QString> wrapper = UserScriptService::writeShimmedExtensionWrapper(root + QStringLiteral("/p.html"), {});
    QVERIFY(wrapper);
    // The wrapper lies in the page's own folder, under the page's name with a prefix.
    QCOMPARE(*wrapper, root + QStringLiteral("/__corvane_wrapper_p.html"));
    const QString text = readText(*wrapper);
    // The policy elements go whichever way they are written: mixed capitals, with or without
    // quotes, single or double. The first had "default-src 'self'", which would keep the inlined
    // scripts from running.
    QVERIFY(!text.contains(QStringLiteral("default-src"), Qt::CaseInsensitive));
    QVERIFY(!text.contains(QStringLiteral("content='x'")));
    // Only the policy is taken out of the head; another meta element stays as it was.
    QVERIFY(text.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    // Escaped code, integrity and async gone.
    QVERIFY(text.contains(QStringLiteral("<script>\nvar x = '<\\/script>'; // <\\!-- c\n</script>")));
    QVERIFY(!text.contains(QStringLiteral("sha256-abc")));
    // A classic deferred script waits for the document; a module keeps its type and loses defer.
    QVERIFY(text.contains(QStringLiteral("var _cvRun=function(){try{\ndeferred();")));
    // A module script waits for the document by its type alone, so losing defer changes nothing
    // for it, while losing the type would make its import statements syntax errors.
    QVERIFY(text.contains(QStringLiteral("<script type=\"module\">\nmoduleCode();\n</script>")));
    QVERIFY(text.contains(QStringLiteral("<script>inline();</script>")));
    // The head block comes first in the head: the seed-less page still gets the page-side API.
    QVERIFY(text.indexOf(QStringLiteral("__CORVANE_EXT_PAGE_URL__")) < text.indexOf(QStringLiteral("deferred();")));
    QVERIFY(text.contains(QStringLiteral("__makeGM")));
    // No storage seed was passed, so the assignment is left out altogether instead of being
    // written with an empty value.
    QVERIFY(!text.contains(QStringLiteral("__cvExtStorageSeed=")));
}

// Two limits, each tried at its last allowed byte and one past it: 1048576 bytes (1 MiB) for an
// image and 2097152 bytes (2 MiB) for a font. Past the limit the reference stays as it was
// written.
void ExtensionWrapperTest::inliningLimits()
{
    ExtensionFixture f;
    const QString root = f.extensionsDir() + u'/' + kId;
    writeTree(root, {{QStringLiteral("img/ok.png"), QByteArray(1048576, 'a')},
                     {QStringLiteral("img/big.png"), QByteArray(1048577, 'b')},
                     {QStringLiteral("img/x.png"), "XPNG"},
                     {QStringLiteral("fonts/ok.woff2"), QByteArray(2097152, 'c')},
                     {QStringLiteral("fonts/big.woff2"), QByteArray(2097153, 'd')},
                     {QStringLiteral("css/a.css"),
                      "a{background:url('../img/x.png')} b{src:url(../fonts/ok.woff2)} c{src:url(../fonts/big.woff2)}"
                      " d{clip-path:url(#clip)} e{background:url(data:image/png;base64,AA==)} f{}</style>"},
                     {QStringLiteral("p.html"), "<html><head><link rel=\"stylesheet\" media=\"print\" href=\"css/a.css\"></head><body>"
                                                "<img id=a src=\"img/ok.png\"><img id=b src='img/big.png'></body></html>"}});
    // The optional is dereferenced unchecked, which relies on p.html having just been written.
    const QString text = readText(*UserScriptService::writeShimmedExtensionWrapper(root + QStringLiteral("/p.html"), {}));
    QVERIFY(text.contains(QStringLiteral("<img id=a src=\"data:image/png;base64,") + QString::fromLatin1(QByteArray(1048576, 'a').toBase64())));
    QVERIFY(text.contains(QStringLiteral("<img id=b src='img/big.png'>")));
    // An address in a style sheet is resolved from the sheet's folder, not the page's: css/ and
    // "../img/x.png" give img/x.png.
    QVERIFY(text.contains(QStringLiteral("url(\"data:image/png;base64,") + QString::fromLatin1(QByteArray("XPNG").toBase64()) + u'"'));
    QVERIFY(text.contains(QStringLiteral("url(\"data:font/woff2;base64,") + QString::fromLatin1(QByteArray(2097152, 'c').toBase64())));
    QVERIFY(text.contains(QStringLiteral("url(../fonts/big.woff2)")));
    // A fragment and a data address point to no file, so both pass through unchanged.
    QVERIFY(text.contains(QStringLiteral("url(#clip)")));
    QVERIFY(text.contains(QStringLiteral("url(data:image/png;base64,AA==)")));
    // A literal "</style>" in the sheet would end the inlined style element early and spill the
    // rest of the CSS into the page as text.
    QVERIFY(text.contains(QStringLiteral("f{}<\\/style>")));
    // The link element is replaced as a whole, and its media attribute does not come along.
    QVERIFY(!text.contains(QStringLiteral("media=\"print\"")));
}

// The three places the block can go, in order of preference: right after the head tag, else before
// the first script, else at the very start. In each case the page's own scripts run after it.
void ExtensionWrapperTest::headPlacement_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("before"); // the page text that follows the block
    QTest::addRow("after the head tag") << QByteArray("<html><head lang=x><title>t</title></head><script>s()</script></html>") << "<title>t</title>";
    QTest::addRow("before the first script") << QByteArray("<html><body><p>x</p><SCRIPT>s()</SCRIPT></body></html>") << "<SCRIPT>s()";
    QTest::addRow("at the very start") << QByteArray("<p>plain</p>") << "<p>plain</p>";
}

// Shows that the block is a pure insertion: what stands before it and what stands after it
// together make the original page.
void ExtensionWrapperTest::headPlacement()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, before);
    ExtensionFixture f;
    const QString root = writeTree(f.extensionsDir() + u'/' + kId, {{QStringLiteral("p.html"), page}});
    const QString text = readText(*UserScriptService::writeShimmedExtensionWrapper(root + QStringLiteral("/p.html"), QStringLiteral("{\"local\":{}}")));
    // The viewport element is the first thing in the block, so its position is where the block
    // begins.
    const qsizetype block = text.indexOf(QStringLiteral("<meta name=\"viewport\""));
    QVERIFY(block >= 0);
    // In the first row the page text before the block is "<html><head lang=x>", 19 characters; the
    // last check then expects the wrapper to end with the page from character 19 on.
    QCOMPARE(text.mid(0, block), QString::fromUtf8(page).left(block));
    QVERIFY(text.indexOf(before) > text.indexOf(QStringLiteral("__cvExtStorageSeed={\"local\":{}}")));
    QVERIFY(text.endsWith(QString::fromUtf8(page).mid(block)));
}

// How the messages of several locale folders become one object, and how long that object is
// remembered.
void ExtensionWrapperTest::messagesMerge()
{
    ExtensionFixture f;
    const QString root = f.extensionsDir() + u'/' + kId;
    writeTree(root, {{QStringLiteral("manifest.json"), R"({"default_locale":"en"})"},
                     {QStringLiteral("_locales/en/messages.json"), R"({"a":{"message":"A en"},"b":{"message":"B en"}})"},
                     {QStringLiteral("_locales/pt_br/messages.json"), R"({"b":{"message":"B pt-BR"}})"}});
    // The override says "pt-BR" while the folder is called pt_br: the two are matched without
    // regard to case or to hyphen against underscore.
    UserScriptService::localeNameOverride() = QStringLiteral("pt-BR");
    UserScriptService::invalidateI18nCache(root);
    // The merge goes key by key, not file by file: "a" is missing in Portuguese and comes from the
    // default locale, "b" is in both and the Portuguese text wins.
    QCOMPARE(UserScriptService::i18nMessagesJsonForDir(root), QStringLiteral(R"({"a":{"message":"A en"},"b":{"message":"B pt-BR"}})"));
    // Memoised until its folder is dropped.
    writeTree(root, {{QStringLiteral("_locales/pt_br/messages.json"), R"({"b":{"message":"changed"}})"}});
    QVERIFY(!UserScriptService::i18nMessagesJsonForDir(root).contains(QStringLiteral("changed")));
    UserScriptService::invalidateI18nCache(root);
    QVERIFY(UserScriptService::i18nMessagesJsonForDir(root).contains(QStringLiteral("changed")));

    // Only a German folder, no default locale, an English system: the listing fallback takes it.
    const QString other = f.extensionsDir() + QStringLiteral("/bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    writeTree(other, {{QStringLiteral("_locales/de/messages.json"), R"({"x":{"message":"X de"}})"}});
    // This folder was not asked for before, so nothing is remembered for it and it needs no
    // invalidation first.
    UserScriptService::localeNameOverride() = QStringLiteral("en_US");
    QCOMPARE(UserScriptService::i18nMessagesJsonForDir(other), QStringLiteral(R"({"x":{"message":"X de"}})"));
    QCOMPARE(UserScriptService::i18nMessagesJsonForDir(std::nullopt), QString());
}

// Inside a script element only "</script" can end the element, so only that is escaped; "<script"
// and "</style" stay. "\/" is a valid JSON escape, so the value reads the same but for the case:
// "</SCRIPT>" comes out in small letters. U+2028 and U+2029 are legal in JSON but were line ends
// inside older JavaScript strings.
void ExtensionWrapperTest::safeInlineJson()
{
    QCOMPARE(UserScriptService::safeInlineJson(QStringLiteral("[\"</SCRIPT>\",\"<script\",\"</style\",\"\u2028\u2029\"]")),
             QStringLiteral("[\"<\\/script>\",\"<script\",\"</style\",\"\\u2028\\u2029\"]"));
}

// The head of a page served over HTTP. The arguments are the messages, the manifest, the page's
// address, the root's address and the storage seed, in that order.
void ExtensionWrapperTest::servedHead()
{
    const QString block = UserScriptService::buildServedPageHeadInjection(
        QStringLiteral("{\"m\":{\"message\":\"M\"}}"), QStringLiteral("{\"name\":\"E\"}"),
        QStringLiteral("http://abcdefghijklmnopabcdefghijklmnop.localhost:17891/popup/popup.html"),
        QStringLiteral("http://abcdefghijklmnopabcdefghijklmnop.localhost:17891/"), {});
    // The base is the page's address up to and including its last slash: ".../popup/popup.html"
    // gives ".../popup/". The public path, checked next, is the root instead.
    QVERIFY(block.contains(QStringLiteral("__CORVANE_EXT_PAGE_BASE_URL__=\"http://abcdefghijklmnopabcdefghijklmnop.localhost:17891/popup/\"")));
    QVERIFY(block.contains(QStringLiteral("__webpack_public_path__=\"http://abcdefghijklmnopabcdefghijklmnop.localhost:17891/\"")));
    QVERIFY(block.contains(QStringLiteral("__cvExtManifest={\"name\":\"E\"}")));
    QVERIFY(block.contains(QStringLiteral("__cvExtI18nMessages={\"m\":{\"message\":\"M\"}}")));
    QVERIFY(!block.contains(QStringLiteral("<base")));
    QVERIFY(!block.contains(QStringLiteral("__cvExtStorageSeed=")));
    // A manifest has to be a JSON object. "[1]" is valid JSON but an array, so its assignment is
    // left out rather than handing scripts a value of the wrong kind.
    QVERIFY(!UserScriptService::buildServedPageHeadInjection({}, QStringLiteral("[1]"), QStringLiteral("x"), QStringLiteral("y"), {})
                 .contains(QStringLiteral("__cvExtManifest=")));
}

// Supplies a main() with an application object that needs no display. The moc include after it is
// required because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(ExtensionWrapperTest)
#include "extensionwrappertest.moc"
