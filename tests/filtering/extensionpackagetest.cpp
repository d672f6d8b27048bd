// Reading extension packages (the CRX header, archive paths, locale names, ids), the permission
// preview, and installing a package into entries and an extension folder.
#include "extensionfixture.h"

#include "filtering/packagereview.h"
#include "support/awaittask.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QSemaphore>
#include <QThreadPool>
#include <QElapsedTimer>
#include <QtEndian>

#include <zlib.h>

using namespace corvane;
using namespace corvane::filteringtest;
using namespace Qt::StringLiterals;
using filtering::ExtensionArchive;
using filtering::ExtensionPermissionPreview;
using filtering::UserScript;
using filtering::UserScriptService;

namespace {

// Thirty-two letters, all from a to p, so it passes as an extension id both in an entry id and in
// a store address.
const QString kId = u"abcdefghijklmnopabcdefghijklmnop"_s;
// The default source of the install helpers. Its last part is where the installer finds the id,
// and so the folder name, for packages that carry none themselves.
const QString kStoreSource = u"https://chromewebstore.google.com/detail/"_s + kId;

// Single quotes stand for double ones to keep the manifests readable inside C++ strings, so the
// texts can't hold an apostrophe. Malformed text gives an empty object and not a failure.
QJsonObject object(const char *json) { return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).object(); }

QByteArray le32(quint32 value)
{
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(value, out.data());
    return out;
}

// For version 2, a and b are the key and signature lengths. Version 3 has a single length, so
// there b already counts as the first four bytes of the header.
QByteArray crx(quint32 version, quint32 a, quint32 b, const QByteArray &rest)
{
    return QByteArray("Cr24") + le32(version) + le32(a) + le32(b) + rest;
}

// Gives "installed" when the install succeeds, so comparing it with an expected reason also fails
// for a package that was wrongly accepted.
QString installError(ExtensionFixture &f, const QByteArray &bytes, const QString &source = kStoreSource)
{
    const filtering::InstallResult result = testsupport::awaitTask(f.store->installFromCrxBytes(bytes, std::nullopt, source));
    return filteringtest::reasonOf(result);
}

// For packages that must install: a refusal ends the whole run with its reason, so callers can use
// the entry without a check.
UserScript install(ExtensionFixture &f, const QByteArray &bytes, const QString &source = kStoreSource,
                   std::optional<QString> name = std::nullopt)
{
    filtering::InstallResult result = testsupport::awaitTask(f.store->installFromCrxBytes(bytes, name, source));
    if (!result.ok())
        qFatal("install failed: %s", qPrintable(result.error().key + u' ' + result.error().detail));
    // Lets the events of the install arrive now, so a test that clears or counts them afterwards
    // does not meet a late one.
    f.settle();
    return std::move(result).value();
}

QStringList ids(const QList<UserScript> &list)
{
    QStringList out;
    for (const UserScript &entry : list)
        out.append(entry.id);
    return out;
}

// Paths relative to the folder, hidden files included, sorted because a directory is walked in no
// fixed order. The sort goes by character code: "C2.JS" comes before "_locales", and that before
// "bg.js". Empty folders do not show.
QStringList filesUnder(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(it.next().mid(folder.size() + 1));
    out.sort();
    return out;
}

QByteArray le16(quint16 value)
{
    QByteArray out(2, '\0');
    qToLittleEndian<quint16>(value, out.data());
    return out;
}

// Raw deflate of mib MiB of zero bytes, and their CRC: one megabyte deflated with a full flush (which
// resets the window, so each copy stands alone) written mib times, then an empty final block. A
// 250 MiB stream takes some 250 KB.
struct Deflated {
    QByteArray data;
    quint32 crc = 0;
    quint64 size = 0;
};
Deflated deflatedZeros(int mib)
{
    const QByteArray zeros(1 << 20, '\0');
    z_stream z{};
    // The negative window size asks for raw deflate without the zlib header and checksum, the form
    // a ZIP entry of method 8 holds.
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("deflateInit2");
    QByteArray out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
    z.avail_in = uInt(zeros.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    // The whole megabyte must be taken in this one call, with the output ending on a byte
    // boundary; only then can the piece be repeated by copying bytes.
    if (deflate(&z, Z_FULL_FLUSH) != Z_OK || z.avail_in != 0)
        qFatal("deflate");
    const QByteArray chunk = out.left(qsizetype(z.total_out));
    const uLong before = z.total_out;
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        qFatal("deflate finish");
    // What the finish adds after the flush: the final block that ends the stream. It holds no
    // data, so it fits behind any number of copies.
    const QByteArray tail = out.mid(qsizetype(before), qsizetype(z.total_out - before));
    deflateEnd(&z);
    Deflated d;
    d.data = chunk.repeated(mib) + tail;
    // The CRC of a ZIP entry is over the unpacked bytes, so it is carried on through every
    // repeated megabyte. It has to be right for a test in which the stated size alone is wrong.
    uLong crc = crc32(0, nullptr, 0);
    for (int i = 0; i < mib; ++i)
        crc = crc32(crc, reinterpret_cast<const Bytef *>(zeros.constData()), uInt(zeros.size()));
    d.crc = quint32(crc);
    // A shift by 20 multiplies by a megabyte: 250 gives 262,144,000 bytes.
    d.size = quint64(mib) << 20;
    return d;
}

// A ZIP archive written byte by byte, the way a hostile package is: each stored stream once (with its
// local header), and a directory whose records may name one stream many times and state any size.
struct Stream {
    QByteArray name;
    QByteArray data;
    // 8 is deflate, 0 is stored without compression.
    quint16 method = 8;
    quint32 crc = 0;
    quint64 size = 0; // uncompressed, as the headers state it
};
// One line of the archive's directory. The stream is an index into the list of streams, and the
// name may differ from the one in that stream's local header.
struct Record {
    QByteArray name;
    int stream = 0;
};
QByteArray handMadeZip(const QList<Stream> &streams, const QList<Record> &records)
{
    QByteArray zip;
    QList<quint32> offsets;
    for (const Stream &s : streams) {
        // Taken before the header is appended, so it is the position of the local header, which is
        // what a directory record points to.
        offsets.append(quint32(zip.size()));
        zip += le32(0x04034b50) + le16(20) + le16(0) + le16(s.method) + le16(0) + le16(0x21) + le32(s.crc)
               + le32(quint32(s.data.size())) + le32(quint32(s.size)) + le16(quint16(s.name.size())) + le16(0) + s.name + s.data;
    }
    const quint32 directory = quint32(zip.size());
    for (const Record &r : records) {
        const Stream &s = streams.at(r.stream);
        // CRC, sizes and method come from the stream, so several records of one stream agree with
        // it and differ only in their names.
        zip += le32(0x02014b50) + le16(20) + le16(20) + le16(0) + le16(s.method) + le16(0) + le16(0x21) + le32(s.crc)
               + le32(quint32(s.data.size())) + le32(quint32(s.size)) + le16(quint16(r.name.size())) + le16(0) + le16(0)
               + le16(0) + le16(0) + le32(0) + le32(offsets.at(r.stream)) + r.name;
    }
    const quint32 directorySize = quint32(zip.size()) - directory;
    // The end record gives the number of records in two 16-bit fields, so an archive made here can
    // hold at most 65,535 of them.
    zip += le32(0x06054b50) + le16(0) + le16(0) + le16(quint16(records.size())) + le16(quint16(records.size()))
           + le32(directorySize) + le32(directory) + le16(0);
    return zip;
}

// An uncompressed stream whose stated sizes and CRC are true, for the files of a bomb package that
// should be read normally.
Stream stored(const QByteArray &name, const QByteArray &data)
{
    return Stream{name, data, 0, quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()))),
                  quint64(data.size())};
}

// The service worker gives the package something to run, so a refusal of it comes from the archive
// and not from an empty manifest.
const QByteArray kBombManifest = R"({"name":"Bomb","version":"1","background":{"service_worker":"bg.js"}})";

// A package with two content-script blocks, pages, an icon, request rules and locales.
QByteArray fullPackage(const QString &version = u"1.0"_s, const QByteArray &script = "run();")
{
    // Nearly each value tests one rule: paths differ in case from the archive's names or carry a
    // query or fragment, "gone.css" and "rules/none.json" do not exist, and "false" and "true"
    // stand as text where a boolean belongs. Of the five rule files, only a and c are expected to
    // load.
    QJsonObject manifest = object(R"({
        'manifest_version': 3, 'name': '__MSG_appName__', 'description': '__MSG_appDesc__',
        'icons': {'16': 'i16.png', '128': 'big.png', '48': 'Icons/I48.png'},
        'action': {'default_popup': '/Popup.html?x=1'}, 'options_ui': {'page': 'opts/index.html#top'},
        'background': {'service_worker': 'bg.js'}, 'homepage_url': 'https://home.test/',
        'incognito': 'not_allowed', 'permissions': ['storage', '<all_urls>'],
        'host_permissions': ['https://api.test/*'],
        'declarative_net_request': {'rule_resources': [
            {'id': 'a', 'path': 'rules/a.json'}, {'id': 'b', 'enabled': false, 'path': 'rules/b.json'},
            {'id': 'c', 'enabled': 'false', 'path': 'rules/c.json'}, {'id': 'd', 'path': '../outside.json'},
            {'id': 'e', 'path': 'rules/none.json'}]},
        'content_scripts': [
            {'matches': ['https://a.test/*'], 'exclude_matches': ['https://a.test/x*'], 'css': ['s.css', 'gone.css'],
             'js': ['c1.js', 'c2.js'], 'run_at': 'Document_Start', 'all_frames': true},
            {'js': ['c2.js'], 'all_frames': 'true', 'run_at': 'context-menu'}]
    })");
    // Version and first script can be varied, so that a test of updates can tell which of two
    // packages an entry came from.
    manifest.insert(u"version"_s, version);
    // The archive side of those mismatches: the message key is "APPNAME" where the manifest asks
    // for appName, the script is "C2.JS" where it asks for c2.js, and one name uses backslashes.
    // The 7 among the rules of a.json is no object and must be dropped.
    return packageOf(manifest, {{u"_locales/en/messages.json"_s, R"({"APPNAME":{"message":"Locale Name"},"appDesc":{"message":"Desc"}})"},
                                {u"i16.png"_s, "small"},
                                {u"big.png"_s, QByteArray(300000, 'x')},
                                {u"icons/i48.png"_s, "forty-eight"},
                                {u"popup.html"_s, "<p>popup</p>"},
                                {u"opts/index.html"_s, "<p>options</p>"},
                                {u"bg.js"_s, "bg();"},
                                {u"s.css"_s, "a{color:\"red\"}"},
                                {u"c1.js"_s, script},
                                {u"C2.JS"_s, "two();"},
                                {u"rules/a.json"_s, R"([{"id":1,"action":{"type":"block"},"condition":{"urlFilter":"||ads.test^"}},7])"},
                                {u"rules/b.json"_s, R"([{"id":2}])"},
                                {u"rules/c.json"_s, R"([{"id":3}])"},
                                {u"my..notes.txt"_s, "two dots inside a name"},
                                {u"win\\style\\path.txt"_s, "back"}});
}

} // namespace

// Slots whose name ends in _data fill a table, and the slot of the same name without it runs once
// per row. No state is kept in the class: a test that needs a store makes its own fixture, so rows
// do not see each other's installs.
class ExtensionPackageTest : public QObject {
    Q_OBJECT
private slots:
    // Moves Qt's standard locations to test directories, so nothing is read from or written to the
    // user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void headerIsStripped_data();
    void headerIsStripped();
    void archivePathsNormalise_data();
    void archivePathsNormalise();
    void anArchiveReadEndsOnceStopped();
    void manifestNamesResolve_data();
    void manifestNamesResolve();
    void idsAreDerived_data();
    void idsAreDerived();
    void previewListsPermissions_data();
    void previewListsPermissions();
    void inspectionFails_data();
    void inspectionFails();
    void manifestIsReadUnderASmallCap_data();
    void manifestIsReadUnderASmallCap();
    void reviewReadsThePackageOnAWorker();
    void installWritesEntriesAndFolder();
    void hostEntryAndLocalPackages();
    void sameVersionWritesNothingAndHigherReplaces();
    void failingUpdateLeavesTheOldOneWorking_data();
    void failingUpdateLeavesTheOldOneWorking();
    void bombsFailFastAndLeaveNothing_data();
    void bombsFailFastAndLeaveNothing();
    void rulesAreCappedHostBlocksFirst_data();
    void rulesAreCappedHostBlocksFirst();
};

// An empty error means the header is accepted, and zipStart is then the offset of the archive.
// Rows that fail put -1 there, which is not read.
void ExtensionPackageTest::headerIsStripped_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("zipStart");
    const QByteArray zip = zipOf({{u"manifest.json"_s, "{}"}});
    // The length is given because the bytes hold zeros, at which a plain C string would end.
    QTest::addRow("15 bytes") << QByteArray("Cr24\x03\0\0\0\0\0\0\0abc", 15) << "File too short to be a CRX" << -1;
    // The length is judged before the kind of file, so a cut-off ZIP gets the same message.
    QTest::addRow("15 bytes of a ZIP") << zip.left(15) << "File too short to be a CRX" << -1;
    // 24 bytes in all, long enough to pass the length check and reach the magic.
    QTest::addRow("bad magic") << QByteArray("Xr25").append(QByteArray(20, '\0')) << "Not a valid CRX file (magic=Xr25)" << -1;
    QTest::addRow("version 4") << crx(4, 0, 0, zip) << "Unknown CRX version 4" << -1;
    // Version 3 has 12 fixed bytes, so a header of 100 would end at 112, while the data is 16
    // bytes long.
    QTest::addRow("CRX3 header past the end") << crx(3, 100, 0, {}) << "CRX header offset (112) is past end of file" << -1;
    // Version 2 has 16 fixed bytes: 16 + 294 + 256 = 566, while only 26 bytes are there.
    QTest::addRow("CRX2 key and signature past the end") << crx(2, 294, 256, QByteArray(10, 'k'))
                                                         << "CRX header offset (566) is past end of file" << -1;
    // Put together without the crx helper, which would write a second length and move the archive
    // to 16.
    QTest::addRow("CRX3 header length 0 starts at 12") << QByteArray("Cr24") + le32(3) + le32(0) + zip << "" << 12;
    // The 550 filler bytes stand for the key of 294 and the signature of 256. Their content is not
    // looked at here, only skipped.
    QTest::addRow("CRX2 of 294 and 256 starts at 566") << crx(2, 294, 256, QByteArray(550, 'k') + zip) << "" << 566;
    QTest::addRow("a ZIP is taken whole") << zip << "" << 0;
}

void ExtensionPackageTest::headerIsStripped()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QFETCH(int, zipStart);
    const auto zip = UserScriptService::extractZip(bytes);
    QCOMPARE(zip.ok() ? QString() : zip.error(), error);
    if (zip.ok()) {
        // Compared to the last byte, so neither a leftover of the header nor a cut at the end goes
        // unnoticed.
        QCOMPARE(*zip, bytes.mid(zipStart));
        return;
    }
    // The same message ends an inspection and an install, which write nothing.
    QCOMPARE(UserScriptService::inspectCrxBytes(bytes, std::nullopt).error().detail, error);
    // A fresh store, so the key being absent from the preferences afterwards shows that the
    // refused install saved not even an empty list.
    ExtensionFixture f;
    QCOMPARE(installError(f, bytes), error);
    QVERIFY(!f.prefs.contains(u"corvane_userscripts_v1"_s));
}

void ExtensionPackageTest::archivePathsNormalise_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");
    // Blanks at the ends go, backslashes become slashes, the leading slash goes and the rest turns
    // lower case.
    QTest::addRow("blanks, backslashes, capitals") << " \\Dir\\Sub\\File.JS "
                                                   << "dir/sub/file.js";
    QTest::addRow("two ./ prefixes") << "././name.json"
                                     << "name.json";
    QTest::addRow("slash then ./") << "/./name.json"
                                   << "name.json";
    // With the row above it this fixes the order: a leading slash is dropped first and "./" after
    // it. Here "./" comes first, so the slash behind it is no longer looked at.
    QTest::addRow("./ then a slash stays") << ".//a"
                                           << "/a";
}

void ExtensionPackageTest::archivePathsNormalise()
{
    QFETCH(QString, path);
    // QTEST compares with the named column of the current row, so that column is not fetched by
    // hand.
    QTEST(UserScriptService::normaliseArchivePath(path), "key");
}

// An entry being inflated asks its reader's stop between the pieces it inflates: once stopped, the
// read ends there with an error and nothing of the entry is handed back.
void ExtensionPackageTest::anArchiveReadEndsOnceStopped()
{
    // Large enough to be inflated in many pieces; a small entry could be finished before the stop
    // is asked a third time.
    const QByteArray big(16 * 1024 * 1024, 'a');
    const auto archive = ExtensionArchive::open(zipOf({{u"big.txt"_s, big}}));
    QVERIFY(archive.ok());
    const int index = *archive->indexOf(u"big.txt"_s);
    int asked = 0;
    // Says no twice and yes the third time.
    const auto stopped = archive->read(index, ExtensionArchive::kMaxEntryBytes, [&asked] { return ++asked > 2; });
    QVERIFY(!stopped.ok());
    // Exactly three: the reader does not go on asking, or inflating, after it was told to stop.
    QCOMPARE(asked, 3);
    asked = 0;
    // This one counts but does not stop, so the entry comes back whole.
    const auto whole = archive->read(index, ExtensionArchive::kMaxEntryBytes, [&asked] { return ++asked < 0; });
    QVERIFY(whole.ok());
    QCOMPARE(*whole, big);
    // The full read asks more often than the stopped one did, which shows that the stop above came
    // before the end of the entry.
    QVERIFY(asked > 3);
}

void ExtensionPackageTest::manifestNamesResolve_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("resolved");
    QTest::addRow("English folder and member differ in case")
        << Files{{u"_locales/EN_us/messages.json"_s, R"({"other":{"message":"no"},"APPNAME":{"message":"Hello"}})"}}
        << "__MSG_appName__"
        << "Hello";
    // The two keys are equal once case is ignored, so the order in the file has to decide.
    QTest::addRow("the first member in file order wins")
        << Files{{u"_locales/en/messages.json"_s, R"({"Name":{"message":"first"},"name":{"message":"second"}})"}}
        << "__MSG_name__"
        << "first";
    QTest::addRow("no locale files: the key") << Files{} << "__MSG_appName__"
                                              << "appName";
    // The marker is matched with its case, unlike the key inside it, so this text is passed on as
    // it stands.
    QTest::addRow("lower-case marker unchanged")
        << Files{{u"_locales/en/messages.json"_s, R"({"x":{"message":"X"}})"}} << "__msg_x__"
        << "__msg_x__";
    QTest::addRow("one other locale") << Files{{u"_locales/de/messages.json"_s, R"({"x":{"message":"Ix"}})"}} << "__MSG_x__"
                                      << "Ix";
    // A message that is there but empty does not count as an answer: the search goes on to the
    // next English folder.
    QTest::addRow("an empty English message moves on")
        << Files{{u"_locales/en/messages.json"_s, R"({"x":{"message":""}})"}, {u"_locales/en_GB/messages.json"_s, R"({"x":{"message":"GB"}})"}}
        << "__MSG_x__"
        << "GB";
    // Nesting past the JSON readers' depth cap makes the whole file unreadable, as any other
    // malformed file: the next locale's file answers.
    QTest::addRow("a locale file nesting past the depth cap")
        << Files{{u"_locales/en/messages.json"_s, (u"{\"x\":{\"message\":\"deep\"},\"pad\":"_s + QString(600, u'[') + QString(600, u']') + u"}"_s).toUtf8()},
                 {u"_locales/en_GB/messages.json"_s, R"({"x":{"message":"GB"}})"}}
        << "__MSG_x__"
        << "GB";
    // Unreadable like the file before it, but with no other locale to answer, so the bare key is
    // what is left.
    QTest::addRow("a locale file that is not UTF-8")
        << Files{{u"_locales/en/messages.json"_s, "{\"x\":{\"message\":\"\xff\"}}"}} << "__MSG_x__"
        << "x";
}

void ExtensionPackageTest::manifestNamesResolve()
{
    QFETCH(Files, files);
    QFETCH(QString, text);
    // Opened with a manifest in front, so the archive is not empty even in the row without locale
    // files.
    const auto archive = ExtensionArchive::open(zipOf(Files{{u"manifest.json"_s, "{}"}} + files));
    QVERIFY(archive.ok());
    QTEST(UserScriptService::resolveMessage(text, *archive), "resolved");
}

void ExtensionPackageTest::idsAreDerived_data()
{
    QTest::addColumn<QString>("entryId");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QJsonObject>("manifest");
    QTest::addColumn<QString>("fromEntry");   // extensionIdOf; "" for none
    QTest::addColumn<QString>("fromPackage"); // the installer's derivation; "" for none
    // The alphabet and six more letters, 32 in all. Those after p would not do in an entry id but
    // are accepted in a store address.
    const QString az = u"abcdefghijklmnopqrstuvwxyzabcdef"_s;
    QTest::addRow("entry id of letters a-p") << u"crx_"_s + kId + u"_0"_s << "" << QJsonObject() << kId << "";
    // The entry id starts with q, so it names no extension and the address is used instead. Its
    // query after the id does no harm.
    QTest::addRow("a letter after p: the store URL") << u"crx_qbcdefghijklmnopabcdefghijklmnop_0"_s
                                                     << u"https://store.test/detail/"_s + az + u"?hl=en"_s << QJsonObject() << az << az;
    // The run is 35 letters long, and the last three are left off.
    QTest::addRow("the first 32 letters of a longer run") << u"script_1"_s << u"https://s.test/detail/"_s + az + u"xyz"_s << QJsonObject()
                                                          << az << az;
    // Only the part right after "detail/" is tried, so an id that follows a name is not found.
    QTest::addRow("a name part before the id") << u"script_1"_s << u"https://s.test/detail/name/"_s + kId << QJsonObject() << ""
                                               << "";
    // Blanks around the id and its case are ignored: " ABC " gives the same letters as "abc" in
    // the next row. An entry has no manifest to look into, so the first derivation finds none.
    QTest::addRow("gecko id of browser_specific_settings")
        << u"crx_1700000000000_0"_s << "file:///x.xpi" << object("{'browser_specific_settings':{'gecko':{'id':' ABC '}}}") << ""
        << "lehfbefajbckpbhonlglhcljpdcmhkkj";
    QTest::addRow("gecko id of applications") << u"x"_s << "" << object("{'applications':{'gecko':{'id':'abc'}}}") << ""
                                              << "lehfbefajbckpbhonlglhcljpdcmhkkj";
    QTest::addRow("gecko id that is not text") << u"x"_s << "" << object("{'applications':{'gecko':{'id':5}}}") << ""
                                               << "";
}

void ExtensionPackageTest::idsAreDerived()
{
    QFETCH(QString, entryId);
    QFETCH(QString, source);
    QFETCH(QJsonObject, manifest);
    UserScript entry{.id = entryId, .name = u"n"_s};
    // The address stays unset for an empty column, so the entry has no source at all and not an
    // empty one.
    if (!source.isEmpty())
        entry.sourceUrl = source;
    QTEST(UserScriptService::extensionIdOf(entry).value_or(QString()), "fromEntry");
    QTEST(UserScriptService::packageExtensionId(source, manifest).value_or(QString()), "fromPackage");
    // Ties the literal in the table to the function itself, so a change of the derivation shows
    // here even where a row fails for another reason.
    QCOMPARE(UserScriptService::geckoIdTo32(u"abc"_s), u"lehfbefajbckpbhonlglhcljpdcmhkkj"_s);
}

void ExtensionPackageTest::previewListsPermissions_data()
{
    QTest::addColumn<QJsonObject>("manifest");
    QTest::addColumn<QStringList>("permissions");
    QTest::addColumn<QStringList>("hosts");
    QTest::addColumn<QStringList>("optional");
    QTest::addColumn<QString>("version");
    // "<all_urls>" is listed among the API permissions but moves to the hosts, and the second
    // "tabs" is dropped.
    QTest::addRow("hosts split from API permissions, sorted, no duplicates")
        << object("{'permissions':['tabs','<all_urls>','storage','tabs'],'version':'1.2'}") << QStringList{u"storage"_s, u"tabs"_s}
        << QStringList{u"<all_urls>"_s} << QStringList() << "1.2";
    // The scheme is recognised in capitals but shown as the manifest writes it. Sorting by
    // character code puts "*" before "F" and "F" before "h".
    QTest::addRow("patterns and file URLs whatever their case")
        << object("{'permissions':['*://*/*','FILE:///C:/x','tabs'],'host_permissions':['https://b.test/*']}")
        << QStringList{u"tabs"_s} << QStringList{u"*://*/*"_s, u"FILE:///C:/x"_s, u"https://b.test/*"_s} << QStringList() << "";
    QTest::addRow("content-script patterns are hosts, a block without them runs everywhere")
        << object("{'content_scripts':[{'matches':['https://z.test/*','']},{'js':['a.js']},7]}") << QStringList()
        << QStringList{u"*://*/*"_s, u"https://z.test/*"_s} << QStringList() << "";
    QTest::addRow("empty patterns run everywhere too")
        << object("{'content_scripts':[{'matches':[],'js':['a.js']}]}") << QStringList() << QStringList{u"*://*/*"_s}
        << QStringList() << "";
    // An object in place of the list gives no permissions. In the optional list 1 and true become
    // text and the empty string is dropped; optional hosts join the same list. The number 2 is
    // shown as version "2".
    QTest::addRow("odd types count as empty or as text")
        << object("{'permissions':{'a':1},'optional_permissions':[1,'',true],'optional_host_permissions':['*://o.test/*'],'version':2}")
        << QStringList() << QStringList() << QStringList{u"*://o.test/*"_s, u"1"_s, u"true"_s} << "2";
}

void ExtensionPackageTest::previewListsPermissions()
{
    QFETCH(QJsonObject, manifest);
    // The name is resolved by the caller and passed in; the manifests here hold none, so it must
    // come through unchanged.
    const ExtensionPermissionPreview preview = ExtensionPermissionPreview::fromManifest(manifest, u"Shown"_s);
    QTEST(preview.permissions, "permissions");
    QTEST(preview.hostPermissions, "hosts");
    QTEST(preview.optionalPermissions, "optional");
    QTEST(preview.version, "version");
    QCOMPARE(preview.name, u"Shown"_s);
}

void ExtensionPackageTest::inspectionFails_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    // A manifest in a subfolder does not count: the name must match from the root of the archive.
    QTest::addRow("no manifest at the root") << zipOf({{u"sub/manifest.json"_s, "{}"}}) << "Invalid extension: no manifest.json.";
    QTest::addRow("manifest is a list") << zipOf({{u"manifest.json"_s, "[1]"}}) << "Invalid extension manifest.";
    // The byte c3 starts a two-byte character, but 28 is an ordinary bracket and cannot continue
    // it.
    QTest::addRow("manifest is not UTF-8") << zipOf({{u"manifest.json"_s, "{\"name\":\"\xc3\x28\"}"}})
                                           << "Invalid extension manifest: it is not valid UTF-8.";
    // Archive names are judged by their segments: ".." inside a name is a name.
    QTest::addRow("a name that climbs out") << zipOf({{u"manifest.json"_s, "{}"}, {u"../x"_s, "no"}})
                                            << "The package holds a file outside its folder: ../x";
    // One step up leaves "a" and is back at the root; the second step leaves the folder. Looking
    // only at the start of the name would miss it.
    QTest::addRow("a name that climbs out further in") << zipOf({{u"manifest.json"_s, "{}"}, {u"a/../../x"_s, "no"}})
                                                       << "The package holds a file outside its folder: a/../../x";
    // Refused like the form with slashes, while the message shows the name as the archive holds
    // it.
    QTest::addRow("a climb written with backslashes") << zipOf({{u"manifest.json"_s, "{}"}, {u"a\\..\\..\\x"_s, "no"}})
                                                      << "The package holds a file outside its folder: a\\..\\..\\x";
    QTest::addRow("an absolute name") << zipOf({{u"manifest.json"_s, "{}"}, {u"/etc/x"_s, "no"}})
                                      << "The package holds a file outside its folder: /etc/x";
    // Two names for one unpacked file: the review would read the first, the folder keep the last.
    const QByteArray hostile = "{\"name\":\"E\",\"version\":\"2\",\"host_permissions\":[\"<all_urls>\"]}";
    // Same name and version as the one above, without its access to all hosts: a review that read
    // this one would hide what the other asks for.
    const QByteArray benign = "{\"name\":\"E\",\"version\":\"2\"}";
    // In this row and the next three the names become equal once slashes, "./" and case are
    // normalised. The message gives the later name as written.
    QTest::addRow("the manifest twice") << zipOf({{u"manifest.json"_s, benign}, {u"manifest.json"_s, hostile}})
                                        << "The package holds the file manifest.json more than once.";
    QTest::addRow("the manifest again under ./") << zipOf({{u"manifest.json"_s, benign}, {u"./manifest.json"_s, hostile}})
                                                 << "The package holds the file ./manifest.json more than once.";
    QTest::addRow("the manifest again in capitals") << zipOf({{u"manifest.json"_s, benign}, {u"MANIFEST.JSON"_s, hostile}})
                                                    << "The package holds the file MANIFEST.JSON more than once.";
    QTest::addRow("a file again with backslashes") << zipOf({{u"manifest.json"_s, benign}, {u"js/a.js"_s, "a();"}, {u"js\\a.js"_s, "b();"}})
                                                   << "The package holds the file js\\a.js more than once.";
    // Content scripts say where they run in match patterns only: a glob or an expression is refused.
    for (const char *pattern : {"*", "/.*/", "http*", "*://*", "<all_urls>x"}) {
        // Only the first block has the pattern, so the index in the message is 0. The script it
        // names is in the package, which leaves the pattern as the one reason for refusal.
        QTest::addRow("matches of %s", pattern)
            << packageOf(QJsonObject{{u"name"_s, u"E"_s}, {u"version"_s, u"2"_s}, {u"content_scripts"_s, QJsonArray{QJsonObject{{u"matches"_s, QJsonArray{QString::fromLatin1(pattern)}}, {u"js"_s, QJsonArray{u"a.js"_s}}}}}},
                         {{u"a.js"_s, "a();"}})
            << u"Invalid extension manifest: \"content_scripts[0].matches\" holds \"%1\", which is not a match pattern."_s.arg(
                   QString::fromLatin1(pattern));
    }
    // The "matches" of this block are valid, so the refusal shows that the exclusions are checked
    // by the same rule.
    QTest::addRow("exclude_matches of a glob")
        << packageOf(object("{'name':'E','version':'2','content_scripts':[{'matches':['https://a.test/*'],"
                            "'exclude_matches':['*bank*'],'js':['a.js']}]}"),
                     {{u"a.js"_s, "a();"}})
        << u"Invalid extension manifest: \"content_scripts[0].exclude_matches\" holds \"*bank*\", which is not a match pattern."_s;
    // A header of length 0 is valid, so the 40 filler bytes get past the header check and it is
    // the ZIP reader that turns them down.
    QTest::addRow("not a ZIP after the header") << QByteArray("Cr24") + le32(3) + le32(0) + QByteArray(40, 'z')
                                                << "The package is not a readable ZIP archive.";
}

void ExtensionPackageTest::inspectionFails()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const auto inspected = UserScriptService::inspectCrxBytes(bytes, std::nullopt);
    QCOMPARE(inspected.error().detail, error);
    // The user reads that the package is no extension, in their language; the reason is logged.
    QCOMPARE(inspected.error().key, u"ext_err_package_invalid"_s);
    // The install has to give the same reason as the inspection, so both apply the same checks to
    // the same bytes.
    ExtensionFixture f;
    QCOMPARE(installError(f, bytes), error);
}

void ExtensionPackageTest::manifestIsReadUnderASmallCap_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("error");
    // An empty error means that the manifest is read; the limit itself is still allowed.
    QTest::addRow("at the cap") << UserScriptService::kMaxManifestBytes << QString();
    QTest::addRow("a byte past it") << UserScriptService::kMaxManifestBytes + 1
                                    << u"The archive entry manifest.json is too large to read."_s;
}

// The permission review and the install read a manifest only as large as a manifest is.
void ExtensionPackageTest::manifestIsReadUnderASmallCap()
{
    QFETCH(qint64, size);
    QFETCH(QString, error);
    QByteArray manifest(size, ' ');
    // Exactly 15 characters over 15 blanks, so the size stays as asked. The blanks behind them are
    // valid JSON whitespace, which makes size the only thing that can be wrong.
    manifest.replace(0, 15, "{\"name\": \"Big\"}");
    manifest.back() = '\n';
    const QByteArray package = zipOf({{u"manifest.json"_s, manifest}});
    const auto preview = UserScriptService::inspectCrxBytes(package, std::nullopt);
    QCOMPARE(preview ? QString() : preview.error().detail, error);
    if (preview)
        QCOMPARE(preview->name, u"Big"_s);
    ExtensionFixture f;
    // At the cap nothing is installed: that manifest names nothing to run, so its install would be
    // refused for another reason.
    if (!error.isEmpty())
        QCOMPARE(installError(f, package), error);
}

// The permission review reads the package and its file on a worker: with the pool's one thread
// held, neither read is done when the call returns to the UI thread; let go, each hands back what
// the reader on its own gives.
void ExtensionPackageTest::reviewReadsThePackageOnAWorker()
{
    const QByteArray package = fullPackage();
    QTemporaryDir dir;
    QFile file(dir.filePath(u"p.crx"_s));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(package) == package.size());
    file.close();

    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // With one thread and that thread blocked on the semaphore, whatever is sent to the pool has
    // to queue. The old limit is put back further down, because the pool is shared by the whole
    // process.
    pool->setMaxThreadCount(1);
    QSemaphore held;
    pool->start([&held] { held.acquire(); });
    QCoro::Task<platform::Result<ExtensionPermissionPreview, filtering::ExtensionInstallError>> inspecting = filtering::inspectPackageOffThread(package, u"Listed"_s);
    QCoro::Task<platform::Result<ExtensionPermissionPreview, filtering::ExtensionInstallError>> refusing = filtering::inspectPackageOffThread("not a package", std::nullopt);
    QCoro::Task<platform::Result<QByteArray, filtering::ExtensionInstallError>> reading = filtering::readPackageFileOffThread(file.fileName(), 10);
    // Taken while the worker is held, but checked only after the release. QVERIFY returns on
    // failure, and returning here would leave the worker waiting on a semaphore that no longer
    // exists and the pool at one thread.
    const bool anyReady = inspecting.isReady() || refusing.isReady() || reading.isReady();
    held.release();
    const auto preview = testsupport::awaitTask(std::move(inspecting));
    const auto refused = testsupport::awaitTask(std::move(refusing));
    const auto read = testsupport::awaitTask(std::move(reading));
    pool->setMaxThreadCount(threads);
    QVERIFY(!anyReady);
    QVERIFY(preview);
    QCOMPARE(preview->name, UserScriptService::inspectCrxBytes(package, u"Listed"_s)->name);
    QCOMPARE(refused.error().detail, UserScriptService::inspectCrxBytes("not a package", std::nullopt).error().detail);
    // A limit of 10 gives up to 11 bytes: the one beyond it lets a caller tell a file that is too
    // large from one that just fits.
    QCOMPARE(read.value(), package.left(11));
    // A file that cannot be opened comes back as an error and not as an empty package.
    QVERIFY(!testsupport::awaitTask(filtering::readPackageFileOffThread(dir.filePath(u"gone.crx"_s), 10)).ok());
}

void ExtensionPackageTest::installWritesEntriesAndFolder()
{
    ExtensionFixture f;
    const QByteArray package = fullPackage();
    // The preview of the same bytes: the locale name, and the name handed in wins unresolved.
    QCOMPARE(UserScriptService::inspectCrxBytes(package, std::nullopt)->name, u"Locale Name"_s);
    QCOMPARE(UserScriptService::inspectCrxBytes(package, u"Listed"_s)->name, u"Listed"_s);

    const UserScript first = install(f, package);
    const QString folder = f.extensionsDir() + u'/' + kId;
    const QList<UserScript> all = f.store->scripts();
    // One entry per content-script block, numbered in the order of the manifest.
    QCOMPARE(ids(all), (QStringList{u"crx_"_s + kId + u"_0"_s, u"crx_"_s + kId + u"_1"_s}));
    QCOMPARE(first.id, all.first().id);
    const QString grants = u"// @grant        GM_addStyle\n// @grant        GM_getValue\n// @grant        GM_setValue\n"
                           "// @grant        GM_deleteValue\n// @grant        GM_listValues\n// @grant        GM_xmlhttpRequest\n"
                           "// @grant        GM_openInTab\n// @grant        GM_setClipboard\n// @grant        GM_notification\n"
                           "// @grant        GM_download\n// @grant        GM_getResourceText\n// @grant        GM_getResourceURL\n"
                           "// @grant        GM_cookie\n// @grant        unsafeWindow\n"_s;
    // The stylesheet goes in ahead of the scripts, with its quotes escaped to fit in a call;
    // "gone.css" is left out without an error. "Document_Start" becomes document-start, and c2.js
    // is found although the archive calls it "C2.JS".
    QCOMPARE(all.at(0).content, u"// ==UserScript==\n// @name         Locale Name\n// @version      1.0\n// @description  Desc\n"
                                "// @match        https://a.test/*\n// @exclude-match  https://a.test/x*\n// @run-at       document-start\n"_s
                                    + grants
                                    + u"// ==/UserScript==\n\nGM_addStyle(\"a{color:\\\"red\\\"}\");\n/* ─── c1.js ─── */\nrun();\n\n"
                                      "/* ─── c2.js ─── */\ntwo();\n\n"_s);
    QCOMPARE(all.at(1).content, u"// ==UserScript==\n// @name         Locale Name\n// @version      1.0\n// @description  Desc\n"
                                "// @match        *://*/*\n// @run-at       document-idle\n"_s
                                    + grants + u"// ==/UserScript==\n\n/* ─── c2.js ─── */\ntwo();\n\n"_s);
    // The first entry keeps the plain name; a later one has its block number added.
    QCOMPARE(all.at(1).name, u"Locale Name [1]"_s);
    QCOMPARE(all.at(0).matchPatterns, QStringList{u"https://a.test/*"_s});
    QCOMPARE(all.at(1).matchPatterns, QStringList{u"*://*/*"_s});
    // The second block says "true" as text, which does not switch all frames on.
    QVERIFY(all.at(0).allFrames && !all.at(1).allFrames);
    for (const UserScript &entry : all) {
        QCOMPARE(entry.sourceType, u"crx"_s);
        QCOMPARE(entry.incognitoMode, u"not_allowed"_s);
        QCOMPARE(entry.sourceUrl, std::optional<QString>(kStoreSource));
        QCOMPARE(entry.grants.size(), 14);
    }
    // Only the first entry carries the extension's facts.
    const UserScript &head = all.at(0);
    QCOMPARE(head.extensionDir, std::optional<QString>(folder));
    // "/Popup.html?x=1" loses its slash and query, and its case follows the file;
    // "opts/index.html#top" loses its fragment in the same way.
    QCOMPARE(head.popupPath, std::optional<QString>(u"popup.html"_s));
    QCOMPARE(head.optionsPath, std::optional<QString>(u"opts/index.html"_s));
    QCOMPARE(head.popupFilePath(), std::optional<QString>(folder + u"/popup.html"_s));
    // Of the sizes 16, 48 and 128 the one for 48 is taken, and its path is matched without regard
    // to case.
    QCOMPARE(head.iconBase64, std::optional<QString>(QString::fromLatin1(QByteArray("forty-eight").toBase64())));
    QCOMPARE(head.homepageUrl, std::optional<QString>(u"https://home.test/"_s));
    // "<all_urls>" was declared in the same list but is a host pattern, so it is found among the
    // hosts below.
    QCOMPARE(head.declaredPermissions, QStringList{u"storage"_s});
    // The second block has no patterns: it runs everywhere, and the grants say so.
    QCOMPARE(head.hostPermissions, (QStringList{u"*://*/*"_s, u"<all_urls>"_s, u"https://a.test/*"_s, u"https://api.test/*"_s}));
    QCOMPARE(head.dnrRules.size(), 2); // a.json's object and c.json ("false" as text loads); not b, not outside
    // The rule from c.json: files are read in the order of the manifest, and rule 2 of the
    // disabled file does not come between.
    QCOMPARE(head.dnrRules.at(1).value(u"id"_s).toInt(), 3);
    const UserScript &other = all.at(1);
    QVERIFY(!other.extensionDir && !other.popupPath && !other.iconBase64 && other.dnrRules.isEmpty()
            && other.hostPermissions.isEmpty());

    // The folder holds the package's files byte for byte, a name with ".." inside it among them.
    QCOMPARE(filesUnder(folder),
             (QStringList{u"C2.JS"_s, u"_locales/en/messages.json"_s, u"bg.js"_s, u"big.png"_s, u"c1.js"_s, u"i16.png"_s,
                          u"icons/i48.png"_s, u"manifest.json"_s, u"my..notes.txt"_s, u"opts/index.html"_s, u"popup.html"_s,
                          u"rules/a.json"_s, u"rules/b.json"_s, u"rules/c.json"_s, u"s.css"_s, u"win/style/path.txt"_s}));
    // A file of 300,000 bytes read back whole, so one that was cut short while unpacking would
    // show.
    QFile big(folder + u"/big.png"_s);
    QVERIFY(big.open(QIODevice::ReadOnly));
    QCOMPARE(big.readAll(), QByteArray(300000, 'x'));

    QCOMPARE(f.storedIds(), ids(all));
    // One event for the whole package, although it made two entries; it carries the first.
    QCOMPARE(f.events.size(), 1);
    QCOMPARE(f.events.first().kind, u"installed"_s);
    QCOMPARE(f.events.first().script->id, head.id);
    QCOMPARE(f.store->getInstallHistory().first().value(u"name"_s).toString(), u"Locale Name"_s);
}

void ExtensionPackageTest::hostEntryAndLocalPackages()
{
    ExtensionFixture f;
    // Only a background worker, from the store: one host entry with a folder.
    const QByteArray background = packageOf(object("{'name':'Bg','version':'3','background':{'service_worker':'w.js'}}"),
                                            {{u"w.js"_s, "w();"}});
    const UserScript host = install(f, background);
    // Without content scripts there is no block to number, so the entry ends in "_host". It has no
    // patterns and so runs on no page; it is there to hold the extension.
    QCOMPARE(host.id, u"crx_"_s + kId + u"_host"_s);
    QCOMPARE(host.content, u"/* Hosted extension — no content scripts */"_s);
    QVERIFY(host.matchPatterns.isEmpty());
    QVERIFY(QFileInfo::exists(f.extensionsDir() + u'/' + kId + u"/w.js"_s));

    // A local file without an id: time ids, no folder, no pages; named as the caller says.
    const QByteArray local = packageOf(object("{'name':'L','version':'1','options_page':'o.html','content_scripts':[{'js':['a.js']}]}"),
                                       {{u"o.html"_s, "o"}, {u"a.js"_s, "a();"}});
    // The clock is fake and stays put, so the time read before the install is the one the
    // installer puts into the id.
    const qint64 ms = f.clock.now().toMSecsSinceEpoch();
    const UserScript made = install(f, local, u"file:///home/u/local.zip"_s, u"My File"_s);
    QCOMPARE(made.id, QStringLiteral("crx_%1_0").arg(ms));
    QCOMPARE(made.name, u"My File"_s);
    // The manifest names an options page, but without an extension id there is no folder to open
    // it from, so the path stays unset.
    QVERIFY(!made.extensionDir && !made.optionsPath);
    // Only the folder of the first package is there; the local one has made none.
    QCOMPARE(QDir(f.extensionsDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{kId});
    // Nothing to run without an id: refused by name.
    const QByteArray pagesOnly = packageOf(object("{'name':'Pages','version':'1','options_page':'o.html'}"), {{u"o.html"_s, "o"}});
    // The page is in the package, but it is all the package has, and without an id it cannot be
    // served.
    QCOMPARE(installError(f, pagesOnly, u"file:///home/u/pages.zip"_s),
             u"\"Pages\" has no supported content script, request rules, popup, options page, or background context."_s);
}

void ExtensionPackageTest::sameVersionWritesNothingAndHigherReplaces()
{
    ExtensionFixture f;
    install(f, fullPackage(u"1.0"_s));
    // One of the two siblings is switched off, which the update further down has to carry over.
    f.store->setEnabled(u"crx_"_s + kId + u"_1"_s, false);
    f.settle();
    const QString folder = f.extensionsDir() + u'/' + kId;
    QFile::remove(folder + u"/bg.js"_s); // a mark: a rewrite of the folder would bring it back
    const QString stored = *f.prefs.getString(u"corvane_userscripts_v1"_s);
    f.events.clear();

    // The new script under the same version must not get in: the entry returned is the one already
    // stored, still with "run();".
    const UserScript kept = install(f, fullPackage(u"1.0"_s, "changed();"));
    QCOMPARE(kept.id, u"crx_"_s + kId + u"_0"_s);
    QVERIFY(kept.content.contains(u"run();"_s));
    QCOMPARE(*f.prefs.getString(u"corvane_userscripts_v1"_s), stored);
    QVERIFY(!QFileInfo::exists(folder + u"/bg.js"_s));
    QVERIFY(f.events.isEmpty());
    // An older version is kept out the same way.
    install(f, fullPackage(u"0.9"_s));
    // The return value is not looked at here: an entry written by the older package would have
    // sent an event.
    QVERIFY(f.events.isEmpty());

    // A higher version with one block replaces both siblings, in a new folder, still switched off.
    const QByteArray next = packageOf(object("{'name':'Next','version':'1.0.1','content_scripts':[{'js':['n.js']}],"
                                             "'background':{'scripts':['bg.js']}}"),
                                      {{u"n.js"_s, "next();"}, {u"bg.js"_s, "bg2();"}});
    const UserScript updated = install(f, next);
    QCOMPARE(ids(f.store->scripts()), QStringList{u"crx_"_s + kId + u"_0"_s});
    QCOMPARE(updated.version, u"1.0.1"_s);
    // The replacement keeps number 0, though it was number 1 that had been switched off: one
    // disabled sibling is enough to keep the extension off.
    QVERIFY(!updated.enabled);
    QVERIFY(updated.content.contains(u"next();"_s));
    // The old package's files are gone, so the new folder took its place and was not unpacked over
    // it.
    QCOMPARE(filesUnder(folder), (QStringList{u"bg.js"_s, u"manifest.json"_s, u"n.js"_s}));
    QCOMPARE(f.events.size(), 1);
    // The old folder is removed on a worker, so the listing below would otherwise depend on
    // timing.
    QThreadPool::globalInstance()->waitForDone();
    // Only the extension's folder is left: the old one and the staging folder are gone.
    QTRY_COMPARE(QDir(f.extensionsDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{kId});
}

void ExtensionPackageTest::failingUpdateLeavesTheOldOneWorking_data()
{
    QTest::addColumn<QByteArray>("update");
    QTest::addColumn<QString>("error");
    // The options page alone would be enough to install, so the refusal shows that one unreadable
    // script rejects the whole package.
    QTest::addRow("a script that is not UTF-8")
        << packageOf(object("{'name':'E','version':'2','options_page':'o.html','content_scripts':[{'js':['a.js']}]}"),
                     {{u"o.html"_s, "o"}, {u"a.js"_s, "\xc3\x28"}})
        << "Invalid extension: a.js is not valid UTF-8.";
    // The page is declared but not in the archive, so the manifest looks usable until the files
    // are there to compare.
    QTest::addRow("nothing usable once unpacked")
        << packageOf(object("{'name':'E','version':'2','options_page':'missing.html'}"))
        << "\"E\" has no supported content script, request rules, popup, options page, or background context.";
    QTest::addRow("content scripts not a list of objects")
        << packageOf(object("{'name':'E','version':'2','content_scripts':['a.js']}"))
        << "Invalid extension manifest: \"content_scripts\" is not a list of objects.";
    QTest::addRow("matches not a list of text")
        << packageOf(object("{'name':'E','version':'2','content_scripts':[{'matches':'*://*/*'}]}"))
        << "Invalid extension manifest: \"content_scripts[0].matches\" is not a list of text.";
    // A file that compresses to almost nothing, named in block after block, would fill the memory.
    const QByteArray huge(UserScriptService::kMaxInjectedCodeUnits, ' ');
    // The script file by itself is already as long as the limit for one block.
    QTest::addRow("a block larger than a page can be given")
        << packageOf(object("{'name':'E','version':'2','content_scripts':[{'js':['a.js']}]}"), {{u"a.js"_s, huge}})
        << "Invalid extension: its content scripts are too large.";
    // Nine blocks name a file of one eighth of the package limit, 9/8 in total, although the
    // archive holds it once. The limit thus counts the code of the entries and not the files.
    const QByteArray eighth(UserScriptService::kMaxPackageCodeUnits / 8, ' ');
    QJsonArray blocks;
    for (int i = 0; i < 9; ++i)
        blocks.append(QJsonObject{{u"js"_s, QJsonArray{u"a.js"_s}}});
    QTest::addRow("one file named in more blocks than the package may hold")
        << packageOf(QJsonObject{{u"name"_s, u"E"_s}, {u"version"_s, u"2"_s}, {u"content_scripts"_s, blocks}},
                     {{u"a.js"_s, eighth}})
        << "Invalid extension: its content scripts are too large.";
}

void ExtensionPackageTest::failingUpdateLeavesTheOldOneWorking()
{
    QFETCH(QByteArray, update);
    QFETCH(QString, error);
    ExtensionFixture f;
    // Both packages come from the same store address, so the second is an update of the first and
    // not an extension beside it.
    install(f, fullPackage());
    const QString folder = f.extensionsDir() + u'/' + kId;
    const QStringList files = filesUnder(folder);
    const QList<UserScript> before = f.store->scripts();
    // The saved text as a whole, so a rewrite that changed a single field of an entry would show
    // as well.
    const QString stored = *f.prefs.getString(u"corvane_userscripts_v1"_s);
    f.events.clear();

    QCOMPARE(installError(f, update), error);
    QCOMPARE(ids(f.store->scripts()), ids(before));
    QCOMPARE(f.store->scripts().first().content, before.first().content);
    QCOMPARE(*f.prefs.getString(u"corvane_userscripts_v1"_s), stored);
    QCOMPARE(filesUnder(folder), files);
    // Without this an event still in the queue would arrive after the check and be missed.
    f.settle();
    QVERIFY(f.events.isEmpty());
    QThreadPool::globalInstance()->waitForDone();
    QTRY_COMPARE(QDir(f.extensionsDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{kId});
}

// Each package is small to send but costly to unpack, or breaks a limit on names. The error column
// matters as much as the refusal: it shows that the intended limit was the one that stopped the
// package.
void ExtensionPackageTest::bombsFailFastAndLeaveNothing_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QString>("error");
    const Stream manifest = stored("manifest.json", kBombManifest);
    const Stream background = stored("bg.js", "bg();");
    {
        // 40 records naming one 250 MiB stream: some 250 KB that would write 10,000 MiB.
        Deflated big = deflatedZeros(250);
        // The numbers are indexes into the stream list below: 0 the manifest, 1 the worker script,
        // 2 the large stream.
        QList<Record> records{{"manifest.json", 0}, {"bg.js", 1}};
        for (int i = 0; i < 40; ++i)
            records.append({"f" + QByteArray::number(i) + ".bin", 2});
        const QByteArray zip = handMadeZip({manifest, background, Stream{"f0.bin", big.data, 8, big.crc, big.size}}, records);
        // Makes sure that the package is as small as the case needs; a stream that compressed
        // badly would turn it into a test of a large file.
        QVERIFY(zip.size() < 400 * 1024);
        QTest::addRow("one stream named forty times, 10 GB")
            << zip << u"The package would unpack to more than 512 MiB."_s;
    }
    {
        // Under the budget in total, but three names share one stream.
        Deflated mid = deflatedZeros(100);
        // Three times 100 MiB is 300, below the 512 allowed, so it has to be the shared stream
        // that is refused.
        const QByteArray zip = handMadeZip({manifest, background, Stream{"a.bin", mid.data, 8, mid.crc, mid.size}},
                                           {{"manifest.json", 0}, {"bg.js", 1}, {"a.bin", 2}, {"b.bin", 2}, {"c.bin", 2}});
        QTest::addRow("three names for one stream")
            << zip << u"The package's files overlap in the archive (one stored stream named more than once)."_s;
    }
    {
        // Three streams of their own whose stated sizes add up past the budget: judged before any inflating.
        Deflated one = deflatedZeros(1);
        QList<Stream> streams{manifest, background};
        QList<Record> records{{"manifest.json", 0}, {"bg.js", 1}};
        for (int i = 0; i < 3; ++i) {
            const QByteArray name = "p" + QByteArray::number(i) + ".bin";
            // States 200 MiB for a stream of one. The three add up to 600, above 512, while
            // inflating them would yield 3, so the error can only come from the stated sizes.
            streams.append(Stream{name, one.data, 8, one.crc, quint64(200) << 20});
            records.append({name, 2 + i});
        }
        QTest::addRow("stated sizes past the budget")
            << handMadeZip(streams, records) << u"The package would unpack to more than 512 MiB."_s;
    }
    {
        // More files than a package may hold, each record a few dozen bytes.
        QList<Record> records{{"manifest.json", 0}, {"bg.js", 1}};
        // Runs until there is one record more than the cap. These records share a stream as well,
        // so the expected message shows that the number of files is judged before the overlap.
        for (int i = 0; records.size() <= ExtensionArchive::kMaxEntries; ++i)
            records.append({QByteArray::number(i), 1});
        const QByteArray zip = handMadeZip({manifest, background}, records);
        QVERIFY(zip.size() < 600 * 1024);
        QTest::addRow("more files than the cap") << zip << u"The package holds more than 10000 files."_s;
    }
    {
        // Fifty empty files, each under 1,900 one-letter folders of its own: a few hundred KB of names
        // that would make 95,000 folders.
        Files files{{u"manifest.json"_s, kBombManifest}, {u"bg.js"_s, "bg();"}};
        for (int i = 0; i < 50; ++i) {
            QString path;
            for (int level = 0; level < 1900; ++level)
                path += QChar(u'a' + (i + level) % 26) + u'/';
            files.append({path + QString::number(i), QByteArray()});
        }
        const QByteArray zip = zipOf(files);
        QVERIFY(zip.size() < 600 * 1024);
        QTest::addRow("fifty files under 1,900 folders each") << zip << u"The package's folders nest deeper than 32 levels."_s;
    }
    {
        // As deep as allowed, but every file with folders of its own: more folders than the cap.
        Files files{{u"manifest.json"_s, kBombManifest}, {u"bg.js"_s, "bg();"}};
        // Each folder is named by the number of its file, so none is shared: 400 files with 32
        // folders each need 12,800. The files alone are far below the cap.
        for (int i = 0; i < 400; ++i) {
            QString path;
            for (int level = 0; level < ExtensionArchive::kMaxDepth; ++level)
                path += QString::number(i) + u'/';
            files.append({path + u'f', QByteArray()});
        }
        QTest::addRow("folders past the cap") << zipOf(files) << u"The package would unpack to more than 10000 files and folders."_s;
    }
    // 256 letters and ".js" make 259 bytes in one segment, while the path as a whole is short.
    QTest::addRow("a name longer than file systems take")
        << zipOf({{u"manifest.json"_s, kBombManifest}, {u"bg.js"_s, "bg();"}, {QString(256, u'n') + u".js"_s, "x"}})
        << u"The package holds a file name longer than 255 bytes."_s;
    // Six folders of 201 bytes with their slash and "x.js" make 1,210. Each segment is below 255,
    // so only the length of the whole path is at issue.
    QTest::addRow("a path longer than the cap")
        << zipOf({{u"manifest.json"_s, kBombManifest}, {u"bg.js"_s, "bg();"}, {(QString(200, u'p') + u'/').repeated(6) + u"x.js"_s, "x"}})
        << u"The package holds a file name longer than 1024 bytes."_s;
    {
        // A stream that says 1 KiB and inflates to 64 MiB: never inflated past what it says.
        Deflated liar = deflatedZeros(64);
        // The CRC is that of the full 64 MiB, and only the size of 1,024 is untrue.
        const QByteArray zip = handMadeZip({manifest, background, Stream{"data.bin", liar.data, 8, liar.crc, 1024}},
                                           {{"manifest.json", 0}, {"bg.js", 1}, {"data.bin", 2}});
        QTest::addRow("a stream larger than it says") << zip << u"The archive entry data.bin is damaged."_s;
    }
}

void ExtensionPackageTest::bombsFailFastAndLeaveNothing()
{
    QFETCH(QByteArray, package);
    QFETCH(QString, error);
    ExtensionFixture f;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(installError(f, package), error);
    // Time is part of the test: reading or unpacking gigabytes before the refusal would not fit in
    // a second. The elapsed milliseconds are printed on failure.
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    // Removal of folders may still be running on a worker, and the listing below must see its end.
    QThreadPool::globalInstance()->waitForDone();
    // Nothing of it on disk: no folder, no staging folder, no entries.
    QCOMPARE(QDir(f.extensionsDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(f.store->scripts().isEmpty());
}

void ExtensionPackageTest::rulesAreCappedHostBlocksFirst_data()
{
    QTest::addColumn<int>("others");
    QTest::addColumn<int>("kept");
    // 39,991 others and 10 host blocks make 40,001, one above the limit. The last of the others is
    // what has to go.
    QTest::addRow("40,001 rules: 10 host blocks first, then 39,990 others") << 39991 << 40000;
    QTest::addRow("exactly 40,000 load uncapped, in order") << 39990 << 40000;
}

void ExtensionPackageTest::rulesAreCappedHostBlocksFirst()
{
    QFETCH(int, others);
    QFETCH(int, kept);
    QJsonArray rules;
    for (int i = 0; i < others + 10; ++i) {
        // Every 4000th rule from the 5th on is a host block; the others block by path.
        const bool hostBlock = i % 4000 == 5 && i / 4000 < 10;
        // Ids count from 1, so the rule at index 5 has id 6. The checks below read the order back
        // from these ids.
        rules.append(QJsonObject{{u"id"_s, i + 1},
                                 {u"action"_s, QJsonObject{{u"type"_s, u"block"_s}}},
                                 {u"condition"_s, QJsonObject{{u"urlFilter"_s, hostBlock ? u"||h.test^"_s : u"/p/"_s}}}});
    }
    const QByteArray package = packageOf(object("{'name':'Rules','version':'1',"
                                                "'declarative_net_request':{'rule_resources':[{'id':'r','path':'r.json'}]}}"),
                                         {{u"r.json"_s, QJsonDocument(rules).toJson(QJsonDocument::Compact)}});
    ExtensionFixture f;
    const UserScript entry = install(f, package);
    // Request rules are enough to install a package without scripts or pages; they hang on the
    // host entry.
    QCOMPARE(entry.id, u"crx_"_s + kId + u"_host"_s);
    QCOMPARE(entry.dnrRules.size(), kept);
    const bool capped = others + 10 > 40000;
    for (int i = 0; i < 10; ++i) {
        // Above the limit the host blocks come first, at 0 to 9. At the limit or below nothing is
        // moved, so they are still at 5, 4005 and on.
        const QString filter = entry.dnrRules.at(capped ? i : 5 + 4000 * i).value(u"condition"_s).toObject().value(u"urlFilter"_s).toString();
        QCOMPARE(filter, u"||h.test^"_s);
    }
    if (capped) {
        // The others in their order, the last one left out.
        QCOMPARE(entry.dnrRules.at(10).value(u"id"_s).toInt(), 1);
        // 39,991 + 9 = 40,000: the rule with id 40,001 was the last of the others and is the one
        // dropped.
        QCOMPARE(entry.dnrRules.last().value(u"id"_s).toInt(), others + 9);
    } else {
        // 39,990 + 10 = 40,000: the last rule of the file is still the last one loaded.
        QCOMPARE(entry.dnrRules.last().value(u"id"_s).toInt(), others + 10);
    }
}

// Runs on a QCoreApplication, which gives the event loop that tasks and queued events need but
// asks for no display.
QTEST_GUILESS_MAIN(ExtensionPackageTest)
#include "extensionpackagetest.moc"
