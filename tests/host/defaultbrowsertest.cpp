/*
 * Checks how the program registers itself as a browser: the registry values written on Windows,
 * the method channel that asks about the default browser, and the desktop entry and mimeapps.list
 * written under the XDG directories. The registry and channel cases run against in-memory fakes
 * that record or answer calls, while the XDG cases let the real class write into a scratch
 * directory. That directory is passed through environment variables, which the whole process
 * shares, so a test sets them before it builds the browser object and unsets them when done. Slots
 * ending in _data supply the rows for the slot of the same name, which QtTest then runs once per
 * row.
 */
#include "fakewindowcontrol.h"
#include "host/defaultbrowser.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

using namespace corvane::host;
using namespace Qt::StringLiterals;
using corvane::channels::MethodReply;
using corvane::host::test::callHandler;

class DefaultBrowserTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void registryRows();
    void failedWriteGoesOn();
    void tooLongPathWritesNothing();
    void progIdIgnoresCase_data();
    void progIdIgnoresCase();
    void channel_data();
    void channel();
    void execQuoting_data();
    void execQuoting();
    void mimeAppsKeepsOtherLines();
    void xdgRegistration();
    void xdgRelativeHomeIsIgnored();
    void launcherLinks_data();
    void launcherLinks();
};

namespace {

// Keeps writes in call order, because the tests address them by index. Reads come from a separate
// map, so a value that was written does not become readable by itself.
class FakeRegistry : public IRegistryWriter {
public:
    QList<RegistryValue> written;
    // Zero-based index of the write that is to fail. The default of -1 never matches, since the
    // list holds at least one entry when it is compared.
    int failAt = -1;
    QHash<QString, QString> values;
    bool writeString(const RegistryValue &value) override
    {
        // The value is recorded before the result is decided, so a failed write counts too. With
        // failAt = 3 the fourth call makes the size 4, and 4 - 1 equals 3, so that call returns
        // false.
        written.append(value);
        return written.size() - 1 != failAt;
    }
    // Keys of the map have the form key|name. A pair that is not in the map reads as a null
    // string.
    QString readString(const QString &key, const QString &name) override { return values.value(key + u'|' + name); }
};

// Answers from preset fields. A successful makeDefault() leaves isDefault as it was, so a reply to
// a request cannot come from a changed state.
class FakeBrowser : public IDefaultBrowser {
public:
    bool isDefault = false;
    bool canMakeDefault = true;
    int makeDefaultCalls = 0;
    bool isDefaultBrowser() override { return isDefault; }
    bool makeDefault() override
    {
        ++makeDefaultCalls;
        return canMakeDefault;
    }
};

// A file that cannot be opened reads as empty, so a missing file shows up as a failed comparison
// in the calling test.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &content)
{
    // QFile does not create directories, so the parent path has to exist before the open. The file
    // is flushed and closed when the local object goes out of scope, which makes the content
    // visible to the code under test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

void DefaultBrowserTest::initTestCase()
{
    // Moves the locations QStandardPaths reports into a test area, away from the user's own
    // configuration and data.
    QStandardPaths::setTestModeEnabled(true);
}

// The position of each row is part of what is checked. A row added in the middle shifts the later
// indexes and changes the count of 12.
void DefaultBrowserTest::registryRows()
{
    FakeRegistry registry;
    QVERIFY(registerBrowserCapabilities(registry, u"C:\\Apps\\Corvane\\corvane.exe"_s));
    QCOMPARE(registry.written.size(), 12);
    const QString client = u"Software\\Clients\\StartMenuInternet\\Corvane"_s;
    // No name is given here, which addresses the key's unnamed default value.
    QCOMPARE(registry.written.at(0), (RegistryValue{client, std::nullopt, u"Corvane"_s}));
    // The number after the comma is an icon index, so ",0" picks the first icon inside the
    // executable.
    QCOMPARE(registry.written.at(1), (RegistryValue{client + u"\\DefaultIcon"_s, std::nullopt, u"C:\\Apps\\Corvane\\corvane.exe,0"_s}));
    QCOMPARE(registry.written.at(2).data, u"\"C:\\Apps\\Corvane\\corvane.exe\""_s);
    QCOMPARE(registry.written.at(4).data, u"Fast, private Corvane browser for Windows"_s);
    // Ties the https scheme to the class name CorvaneURL, whose icon and command are written under
    // Software\Classes in the last rows.
    QCOMPARE(registry.written.at(6), (RegistryValue{client + u"\\Capabilities\\URLAssociations"_s, u"https"_s, u"CorvaneURL"_s}));
    // Points Windows at the Capabilities key by its path, relative to the same root as the other
    // keys.
    QCOMPARE(registry.written.at(7), (RegistryValue{u"Software\\RegisteredApplications"_s, u"Corvane"_s,
                                                    client + u"\\Capabilities"_s}));
    QCOMPARE(registry.written.at(9), (RegistryValue{u"Software\\Classes\\CorvaneURL"_s, u"URL Protocol"_s, QString()}));
    QCOMPARE(registry.written.at(10).data, u"C:\\Apps\\Corvane\\corvane.exe,0"_s);
    // Windows replaces %1 with the link. Both parts are quoted, so a space in the program path or
    // in the link does not split the command.
    QCOMPARE(registry.written.at(11), (RegistryValue{u"Software\\Classes\\CorvaneURL\\shell\\open\\command"_s, std::nullopt,
                                                     u"\"C:\\Apps\\Corvane\\corvane.exe\" \"%1\""_s}));
}

// One failed write makes the overall result false but does not stop the rest: the fourth write
// fails and all 12 are still attempted.
void DefaultBrowserTest::failedWriteGoesOn()
{
    FakeRegistry registry;
    registry.failAt = 3;
    QVERIFY(!registerBrowserCapabilities(registry, u"C:\\corvane.exe"_s));
    QCOMPARE(registry.written.size(), 12);
}

// The limit is exclusive: a path of kMaxProgramPathLength characters is refused and one character
// less is accepted. An empty path is refused as well. Refusal has to come before the first write,
// so that no half registration is left. The emptiness check stands before the last call because
// that call fills the same registry.
void DefaultBrowserTest::tooLongPathWritesNothing()
{
    FakeRegistry registry;
    QVERIFY(!registerBrowserCapabilities(registry, QString(kMaxProgramPathLength, u'a')));
    QVERIFY(!registerBrowserCapabilities(registry, QString()));
    QVERIFY(registry.written.isEmpty());
    QVERIFY(registerBrowserCapabilities(registry, QString(kMaxProgramPathLength - 1, u'a')));
}

void DefaultBrowserTest::progIdIgnoresCase_data()
{
    QTest::addColumn<QString>("progId");
    QTest::addColumn<bool>("ours");
    QTest::addRow("exact") << u"CorvaneURL"_s << true;
    QTest::addRow("lower case") << u"corvaneurl"_s << true;
    QTest::addRow("another browser") << u"OtherHTML"_s << false;
    // A null string, as a read of an absent value gives, must not count as ours.
    QTest::addRow("missing") << QString() << false;
}

void DefaultBrowserTest::progIdIgnoresCase()
{
    QFETCH(QString, progId);
    QFETCH(bool, ours);
    QCOMPARE(isOurProgId(progId), ours);
}

// The two flags set up the fake browser, the last three columns describe the reply. A non-empty
// code also makes channel() compare the error message.
void DefaultBrowserTest::channel_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("isDefault");
    QTest::addColumn<bool>("canMakeDefault");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("code");
    const int ok = int(MethodReply::Kind::Success);
    QTest::addRow("is default") << u"isDefaultBrowser"_s << true << true << ok << QVariant(true) << QString();
    QTest::addRow("is not default") << u"isDefaultBrowser"_s << false << true << ok << QVariant(false) << QString();
    QTest::addRow("request") << u"requestDefaultBrowser"_s << false << true << ok << QVariant(true) << QString();
    QTest::addRow("open settings") << u"openDefaultBrowserSettings"_s << false << true << ok << QVariant(true) << QString();
    // The only row in which the fake refuses, which must turn into an error reply and not into a
    // success carrying false.
    QTest::addRow("request fails") << u"requestDefaultBrowser"_s << false << false << int(MethodReply::Kind::Error)
                                   << QVariant() << u"settings_launch_failed"_s;
    // A name the channel does not know is answered as not implemented, which callers can tell
    // apart from a failed request.
    QTest::addRow("unknown") << u"setDefault"_s << false << true << int(MethodReply::Kind::NotImplemented) << QVariant()
                             << QString();
}

void DefaultBrowserTest::channel()
{
    QFETCH(QString, method);
    QFETCH(bool, isDefault);
    QFETCH(bool, canMakeDefault);
    QFETCH(int, kind);
    QFETCH(QVariant, value);
    QFETCH(QString, code);
    FakeBrowser browser;
    browser.isDefault = isDefault;
    browser.canMakeDefault = canMakeDefault;
    DefaultsChannel channel(browser);
    // Arguments are ignored, whatever they are.
    const MethodReply reply = callHandler([&](const auto &c, const auto &r) { channel.handle(c, r); }, method,
                                          QVariantList{1, u"x"_s});
    QCOMPARE(int(reply.kind), kind);
    QCOMPARE(reply.value, value);
    QCOMPARE(reply.code, code);
    if (!code.isEmpty())
        QCOMPARE(reply.message, u"Windows could not open Default Apps settings"_s);
}

// Text passes through two layers when a desktop entry is read: first the general string escapes,
// then the quoting rules of Exec. The expected values are what must stand in the file before both.
void DefaultBrowserTest::execQuoting_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");
    QTest::addRow("plain") << u"/usr/bin/corvane"_s << u"\"/usr/bin/corvane\""_s;
    QTest::addRow("space") << u"/opt/my apps/corvane"_s << u"\"/opt/my apps/corvane\""_s;
    // In the file each reserved character has two backslashes before it. The first layer reduces
    // them to one, and the second removes that one and takes the character literally.
    QTest::addRow("reserved characters") << u"/o/$x`y\"z"_s << u"\"/o/\\\\$x\\\\`y\\\\\"z\""_s;
    // A single percent sign would start a field code, so 100%u has to be stored as 100%%u to come
    // back unchanged.
    QTest::addRow("percent is no field code") << u"/o/100%u"_s << u"\"/o/100%%u\""_s;
    QTest::addRow("newline cannot add a key") << u"/o/a\nExec=evil"_s << u"\"/o/a\\nExec=evil\""_s;
}

void DefaultBrowserTest::execQuoting()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    QCOMPARE(desktopExecArgument(path), exec);
    const QByteArray entry = browserDesktopEntry(path);
    // The field code %u stands outside the quoted path, so the launcher can replace it with the
    // link as an argument of its own.
    QVERIFY(entry.contains("\nExec=" + exec.toUtf8() + " %u\n"));
    // Looking for the key right after a line break counts real keys only. In the newline row the
    // escaped text also contains Exec=, but on the same line, so the count stays at 1.
    QCOMPARE(entry.count("\nExec="), 1);
}

// Under the defaults, the https line is replaced where it stands, its duplicate is dropped, and
// the missing http line is added at the end of the section, before the blank line. Under the added
// associations our entry goes in front and other.desktop stays behind it. Comments and unrelated
// types keep their text and place.
void DefaultBrowserTest::mimeAppsKeepsOtherLines()
{
    const QByteArray before = "# mine\n"
                              "[Default Applications]\n"
                              "text/plain=editor.desktop;\n"
                              "x-scheme-handler/https=other.desktop;\n"
                              "x-scheme-handler/https=dup.desktop;\n"
                              "\n"
                              "[Added Associations]\n"
                              "x-scheme-handler/http=other.desktop;\n"
                              "image/png=viewer.desktop;\n";
    const QByteArray after = withMimeAppsDefaults(before, {u"x-scheme-handler/http"_s, u"x-scheme-handler/https"_s},
                                                  u"corvane.desktop"_s);
    QCOMPARE(after, QByteArray("# mine\n"
                               "[Default Applications]\n"
                               "text/plain=editor.desktop;\n"
                               "x-scheme-handler/https=corvane.desktop;\n"
                               "x-scheme-handler/http=corvane.desktop;\n"
                               "\n"
                               "[Added Associations]\n"
                               "x-scheme-handler/http=corvane.desktop;other.desktop;\n"
                               "image/png=viewer.desktop;\n"
                               "x-scheme-handler/https=corvane.desktop;\n"));
    QCOMPARE(mimeAppsDefault(after, u"x-scheme-handler/https"_s), u"corvane.desktop"_s);
    QCOMPARE(mimeAppsDefault(after, u"text/plain"_s), u"editor.desktop"_s);
    // Entries under other sections are no defaults.
    QCOMPARE(mimeAppsDefault(after, u"image/png"_s), QString());
    // Running it again changes nothing.
    QCOMPARE(withMimeAppsDefaults(after, {u"x-scheme-handler/http"_s, u"x-scheme-handler/https"_s}, u"corvane.desktop"_s),
             after);
}

void DefaultBrowserTest::xdgRegistration()
{
    const QString home = corvane::testsupport::makeScratchDir(u"xdg"_s);
    qputenv("XDG_CONFIG_HOME", (home + u"/config"_s).toUtf8());
    qputenv("XDG_DATA_HOME", (home + u"/data"_s).toUtf8());
    // A default for another type is in place beforehand. It must not make the browser look like
    // the default, and it has to survive the registration.
    writeAll(home + u"/config/mimeapps.list"_s, "[Default Applications]\ntext/html=other.desktop;\n");

    XdgDefaultBrowser browser(u"/opt/corvane/corvane"_s);
    QVERIFY(!browser.isDefaultBrowser());
    QVERIFY(browser.makeDefault());
    // The answer turns true on the same object, so it follows what has just been written.
    QVERIFY(browser.isDefaultBrowser());

    const QByteArray entry = readAll(home + u"/data/applications/corvane.desktop"_s);
    // The group header must be the first thing in the file, since keys belong to the group above
    // them.
    QVERIFY(entry.startsWith("[Desktop Entry]\n"));
    QVERIFY(entry.contains("\nExec=\"/opt/corvane/corvane\" %u\n"));
    QVERIFY(entry.contains("\nIcon=corvane\n"));
    QVERIFY(entry.contains("\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/corvane;\n"));
    const QByteArray list = readAll(home + u"/config/mimeapps.list"_s);
    QVERIFY(list.contains("text/html=other.desktop;\n"));
    QCOMPARE(mimeAppsDefault(list, u"x-scheme-handler/http"_s), u"corvane.desktop"_s);

    // Asking twice writes the same again.
    QVERIFY(browser.makeDefault());
    QCOMPARE(readAll(home + u"/config/mimeapps.list"_s), list);
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
}

// The XDG base directory rules accept absolute paths only, so a relative value counts as unset and
// the fallback is .config in the home directory.
void DefaultBrowserTest::xdgRelativeHomeIsIgnored()
{
    qputenv("XDG_CONFIG_HOME", "relative/config");
    QCOMPARE(XdgDefaultBrowser::configHome(), QDir::homePath() + u"/.config"_s);
    qunsetenv("XDG_CONFIG_HOME");
}

void DefaultBrowserTest::launcherLinks_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("holder"); // the scheme's default after
    QTest::addColumn<bool>("ours");
    QTest::addRow("no list yet") << QByteArray() << u"corvane.desktop"_s << true;
    // The https scheme belongs to another program here, which does not stop the launcher scheme
    // from being taken.
    QTest::addRow("other defaults only")
        << QByteArray("[Default Applications]\nx-scheme-handler/https=other.desktop;\n") << u"corvane.desktop"_s << true;
    QTest::addRow("another program holds it")
        << QByteArray("[Default Applications]\nx-scheme-handler/corvane=other.desktop;\n") << u"other.desktop"_s << false;
}

// The launcher links' scheme is taken only where nobody holds it; the web schemes stay as they were.
void DefaultBrowserTest::launcherLinks()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, holder);
    QFETCH(bool, ours);
    const QString home = corvane::testsupport::makeScratchDir(u"xdg-links"_s);
    qputenv("XDG_CONFIG_HOME", (home + u"/config"_s).toUtf8());
    qputenv("XDG_DATA_HOME", (home + u"/data"_s).toUtf8());
    // A failing check returns from the function at once. The guard unsets the variables on that
    // way out too, so the next row starts with a clean environment.
    auto reset = qScopeGuard([] {
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
    });
    // The row without content creates no file at all, so the list has to be made from nothing.
    if (!before.isEmpty())
        writeAll(home + u"/config/mimeapps.list"_s, before);
    XdgDefaultBrowser browser(u"/opt/corvane/corvane"_s);
    // The result tells whether our entry holds the scheme afterwards. The bytes are stored
    // unchanged as the icon file, so they need not form a real image.
    QCOMPARE(browser.registerLauncherLinks("PNG"), ours);
    const QByteArray list = readAll(home + u"/config/mimeapps.list"_s);
    QCOMPARE(mimeAppsDefault(list, u"x-scheme-handler/corvane"_s), holder);
    // Row by row this is other.desktop on both sides or empty on both sides.
    QCOMPARE(mimeAppsDefault(list, u"x-scheme-handler/https"_s), mimeAppsDefault(before, u"x-scheme-handler/https"_s));
    // Holding the launcher scheme alone does not make this the default browser.
    QVERIFY(!browser.isDefaultBrowser());
    QCOMPARE(readAll(home + u"/data/icons/hicolor/256x256/apps/corvane.png"_s), QByteArray("PNG"));
    // The desktop entry is written even when another program keeps the scheme.
    QVERIFY(readAll(home + u"/data/applications/corvane.desktop"_s).contains("x-scheme-handler/corvane;"));
    // A second start finds everything in place and changes nothing.
    QCOMPARE(browser.registerLauncherLinks("PNG"), ours);
    QCOMPARE(readAll(home + u"/config/mimeapps.list"_s), list);
}

// No window is opened here, so a core application is enough. The test class is declared in a
// source file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(DefaultBrowserTest)
#include "defaultbrowsertest.moc"
