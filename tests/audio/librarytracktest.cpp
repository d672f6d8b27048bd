/*
 * Checks how tracks and playlists are turned into JSON and back, which stored values are accepted,
 * and how a track's id is formed. Most tests are data-driven: a method ending in _data fills a
 * table, and the method named without that ending runs once per row and fetches the columns by
 * name and type, so both must change together. Rows hold raw JSON text that json() parses before
 * fromJson() sees it. A refused value comes back as an empty optional, and the test then returns
 * before it looks at any field.
 */
#include "audio/librarytrack.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace corvane::audio;

// Lets a QTest table hold LibraryTrack values, as ids_data() does. The macro specialises a
// template in the global namespace, so it has to stay outside the namespaces and ahead of the
// first use.
Q_DECLARE_METATYPE(corvane::audio::LibraryTrack)

namespace {
// Text that does not parse, or whose top level is not an object, gives an empty object and no
// error. A typo in a row therefore reads like an object without any keys.
QJsonObject json(const char *text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }
// Order matters in the result, because comparing two QStringLists goes element by element.
QStringList strings(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out.append(QString::fromUtf8(item));
    return out;
}
} // namespace

// The track and playlist values: their ids, their stored JSON and what reading forgives.
class LibraryTrackTest : public QObject {
    Q_OBJECT
private slots:
    void readingATrack_data();
    void readingATrack();
    void trackRoundTrip();
    void ids_data();
    void ids();
    void readingAPlaylist_data();
    void readingAPlaylist();
    void creationTimeRoundTrip_data();
    void creationTimeRoundTrip();
    void trackPaths();
};

// In rows with read set to false the last three columns are only fillers, since the test returns
// before comparing them.
void LibraryTrackTest::readingATrack_data()
{
    // Kept as text and not as a QJsonObject, so that numbers such as 1e300 pass through the JSON
    // parser as stored ones would.
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("durationMs"); // -1: absent
    QTest::addColumn<QString>("title");     // "<none>": absent

    QTest::addRow("no kind is a local file") << QByteArray(R"({"ref":"/a.mp3"})") << true << "localFile" << qint64(-1) << "<none>";
    // A kind from elsewhere (a newer build, a hand-edited file) is never read as a path to play.
    QTest::addRow("an unknown kind is refused") << QByteArray(R"({"kind":"cassette","ref":"/a.mp3"})") << false << "" << qint64(-1) << "";
    // An empty string counts as a kind that was given, while null in the next row counts as absent
    // and falls back to localFile.
    QTest::addRow("an empty kind is refused") << QByteArray(R"({"kind":"","ref":"/a.mp3"})") << false << "" << qint64(-1) << "";
    QTest::addRow("null kind") << QByteArray(R"({"kind":null,"ref":"x"})") << true << "localFile" << qint64(-1) << "<none>";
    QTest::addRow("video-site track") << QByteArray(R"({"kind":"youtube","ref":"abc","title":"T"})") << true << "youtube"
                                      << qint64(-1) << "T";
    QTest::addRow("empty title stays empty") << QByteArray(R"({"kind":"directUrl","ref":"https://h/a.mp3","title":""})") << true
                                             << "directUrl" << qint64(-1) << "";
    // The fraction is cut off, not rounded: 1234.9 gives 1234 and not 1235.
    QTest::addRow("duration truncated") << QByteArray(R"({"ref":"/a.mp3","durationMs":1234.9})") << true << "localFile"
                                        << qint64(1234) << "<none>";
    QTest::addRow("null duration") << QByteArray(R"({"ref":"/a.mp3","durationMs":null})") << true << "localFile" << qint64(-1)
                                   << "<none>";
    QTest::addRow("empty ref") << QByteArray(R"({"kind":"youtube","ref":"","title":"T"})") << false << "" << qint64(-1) << "";
    QTest::addRow("missing ref") << QByteArray(R"({"kind":"youtube","title":"T"})") << false << "" << qint64(-1) << "";
    // An impossible duration refuses the whole track; it is neither clamped nor dropped to leave
    // the rest.
    QTest::addRow("duration 1e300") << QByteArray(R"({"ref":"/a.mp3","durationMs":1e300})") << false << "" << qint64(-1) << "";
    // The largest qint64 is 9223372036854775807, so this number is the first that no longer fits.
    QTest::addRow("duration 2^63") << QByteArray(R"({"ref":"/a.mp3","durationMs":9223372036854775808})") << false << ""
                                   << qint64(-1) << "";
    QTest::addRow("negative duration") << QByteArray(R"({"ref":"/a.mp3","durationMs":-1})") << false << "" << qint64(-1) << "";
    // This is 2^53; up to here a double holds every whole number exactly, so the value must come
    // back unchanged.
    QTest::addRow("largest duration") << QByteArray(R"({"ref":"/a.mp3","durationMs":9007199254740992})") << true << "localFile"
                                      << qint64(9007199254740992) << "<none>";
    // A wrong type is refused even when the text could be converted, unlike null, which counts as
    // absent.
    QTest::addRow("duration as text") << QByteArray(R"({"ref":"/a.mp3","durationMs":"1234"})") << false << "" << qint64(-1) << "";
    QTest::addRow("kind as number") << QByteArray(R"({"kind":1,"ref":"/a.mp3"})") << false << "" << qint64(-1) << "";
    QTest::addRow("title as number") << QByteArray(R"({"ref":"/a.mp3","title":7})") << false << "" << qint64(-1) << "";
    // A stored or synced title is someone else's text: on one line, in the order written.
    QTest::addRow("line breaks and an override in the title")
        << QByteArray(R"({"kind":"youtube","ref":"abc","title":"Two\nLines \u202Etsitra\u0007"})") << true << "youtube" << qint64(-1)
        << "Two Lines tsitra";
}

void LibraryTrackTest::readingATrack()
{
    QFETCH(QByteArray, object);
    QFETCH(bool, read);
    QFETCH(QString, kind);
    QFETCH(qint64, durationMs);
    QFETCH(QString, title);
    // constData() is read up to the first zero byte. That is enough here, because the rows carry
    // control characters only as JSON escapes inside raw strings.
    const std::optional<LibraryTrack> track = LibraryTrack::fromJson(json(object.constData()));
    QCOMPARE(track.has_value(), read);
    // Dereferencing an empty optional is undefined, so refused rows must end here.
    if (!read)
        return;
    QCOMPARE(kindName(track->kind), kind);
    // -1 can stand for an absent duration because negative durations are refused on reading, so no
    // accepted track can hold it.
    QCOMPARE(track->durationMs.value_or(-1), durationMs);
    QCOMPARE(track->title.value_or(QStringLiteral("<none>")), title);
}

void LibraryTrackTest::trackRoundTrip()
{
    const LibraryTrack full = LibraryTrack::directUrl(QStringLiteral("https://h/a.mp3"), QStringLiteral("T"), QStringLiteral("A"),
                                                      QStringLiteral("https://h/c.jpg"), 2000);
    const QJsonObject written = full.toJson();
    // QJsonObject::keys() returns the keys sorted, so the expected names are in alphabetical order
    // whatever order toJson() wrote them in.
    QCOMPARE(written.keys(), strings({"artist", "artworkUrl", "durationMs", "kind", "ref", "title"}));
    const std::optional<LibraryTrack> back = LibraryTrack::fromJson(written);
    QVERIFY(back);
    // The id is built from the kind and the ref, so this one comparison covers both.
    QCOMPARE(back->id(), full.id());
    QCOMPARE(back->artist, full.artist);
    QCOMPARE(back->durationMs, full.durationMs);
    // Absent values are not written at all.
    QCOMPARE(LibraryTrack::local(QStringLiteral("/a.mp3")).toJson().keys(), strings({"kind", "ref"}));
}

void LibraryTrackTest::ids_data()
{
    QTest::addColumn<LibraryTrack>("a");
    QTest::addColumn<LibraryTrack>("b");
    QTest::addColumn<bool>("same");
    QTest::addColumn<QString>("idOfA");
    // Decodes UTF-8, so a row can contain a literal é next to its percent-encoded form.
    const auto url = [](const char *u) { return LibraryTrack::directUrl(QString::fromUtf8(u)); };

    // The first URL loses utm_source and fbclid, the second utm_source; both end as ?v=2 although
    // the parameters stood in a different order.
    QTest::addRow("tracking parameters dropped")
        << url("https://h.example/a.mp3?utm_source=x&v=2&fbclid=abc") << url("https://h.example/a.mp3?v=2&utm_source=y") << true
        << "url:https://h.example/a.mp3?v=2";
    QTest::addRow("tracking keys in any case") << url("https://h.example/a.mp3?UTM_Source=x&FBCLID=1") << url("https://h.example/a.mp3")
                                               << true << "url:https://h.example/a.mp3?";
    // The question mark is added even without a query, so a bare URL gets the same id as one whose
    // parameters were all dropped.
    QTest::addRow("a bare URL ends with ?") << url("https://h.example/a.mp3") << url("https://h.example/a.mp3?fbclid=z") << true
                                            << "url:https://h.example/a.mp3?";
    // Dropping goes by particular keys and not by the utm_ prefix: utm_id=7 stays and keeps the
    // two ids apart.
    QTest::addRow("other utm_ keys stay") << url("https://h.example/a.mp3?utm_id=7") << url("https://h.example/a.mp3") << false
                                          << "url:https://h.example/a.mp3?utm_id=7";
    // The second x overwrites the value but not the position: x=1, y=2, x=3 becomes x=3, y=2. The
    // keys are not sorted.
    QTest::addRow("last value at the first place") << url("https://h.example/a?x=1&y=2&x=3") << url("https://h.example/a?x=3&y=2")
                                                   << true << "url:https://h.example/a?x=3&y=2";
    // Outer spaces are trimmed, %20 and + both end as +, é ends as %C3%A9, and flag= is written
    // like a bare flag.
    QTest::addRow("form encoding") << url(" https://h.example/a?q=a+b&e=%C3%A9&flag ") << url("https://h.example/a?q=a%20b&e=é&flag=")
                                   << true << "url:https://h.example/a?q=a+b&e=%C3%A9&flag";
    QTest::addRow("fragment kept") << url("https://h.example/a?utm_term=1#t=30") << url("https://h.example/a#t=30") << true
                                   << "url:https://h.example/a?#t=30";
    // Case is significant in paths, so these two count as different tracks on every platform.
    QTest::addRow("local paths as given") << LibraryTrack::local(QStringLiteral("/Music/Song.mp3"))
                                          << LibraryTrack::local(QStringLiteral("/Music/song.mp3")) << false
                                          << "local:/Music/Song.mp3";
    QTest::addRow("video id") << LibraryTrack::youtube(QStringLiteral("dQw4w9WgXcQ")) << LibraryTrack::youtube(QStringLiteral("x"))
                              << false << "yt:dQw4w9WgXcQ";
}

void LibraryTrackTest::ids()
{
    QFETCH(LibraryTrack, a);
    QFETCH(LibraryTrack, b);
    QFETCH(bool, same);
    QFETCH(QString, idOfA);
    QCOMPARE(a.id(), idOfA);
    // With a's id fixed by the line above, a row with same set to true pins b's id to the same
    // text.
    QCOMPARE(a.id() == b.id(), same);
}

void LibraryTrackTest::readingAPlaylist_data()
{
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("tracks");
    QTest::addColumn<qint64>("createdAtMs"); // -1: not checked

    // Text that is no date falls back to 0 ms, whereas a value of the wrong JSON type, as in the
    // last row, refuses the playlist.
    QTest::addRow("no date-time: the epoch") << QByteArray(R"({"id":"p","name":"n","createdAt":"yesterday","tracks":[]})") << true
                                             << 0 << qint64(0);
    // Of the four entries the number, the string and the track without a ref are dropped, which
    // leaves one. One bad entry does not cost the user the playlist.
    QTest::addRow("only readable tracks kept")
        << QByteArray(R"({"id":"p","name":"n","tracks":[3,"x",{"ref":"/a.mp3"},{"kind":"youtube"}]})") << true << 1 << qint64(0);
    QTest::addRow("missing id and name are empty") << QByteArray(R"({"tracks":null})") << true << 0 << qint64(0);
    // The expected number is 08:30:00.250 UTC in milliseconds. It holds in any time zone of the
    // machine and shows that the 250 ms survive.
    QTest::addRow("zoned time in UTC") << QByteArray(R"({"id":"p","createdAt":"2024-06-10T08:30:00.250Z"})") << true << 0
                                       << qint64(1718008200250);
    QTest::addRow("name as number") << QByteArray(R"({"id":"p","name":3})") << false << 0 << qint64(-1);
    QTest::addRow("tracks as object") << QByteArray(R"({"id":"p","tracks":{}})") << false << 0 << qint64(-1);
    QTest::addRow("createdAt as number") << QByteArray(R"({"id":"p","createdAt":5})") << false << 0 << qint64(-1);
}

void LibraryTrackTest::readingAPlaylist()
{
    QFETCH(QByteArray, object);
    QFETCH(bool, read);
    QFETCH(int, tracks);
    QFETCH(qint64, createdAtMs);
    const std::optional<AudioPlaylist> playlist = AudioPlaylist::fromJson(json(object.constData()));
    QCOMPARE(playlist.has_value(), read);
    if (!read)
        return;
    QCOMPARE(playlist->tracks.size(), tracks);
    if (createdAtMs >= 0)
        QCOMPARE(playlist->createdAt.toMSecsSinceEpoch(), createdAtMs);
}

// The two rows differ only in the Z. Without it the text means local time, so losing or adding it
// would shift the moment.
void LibraryTrackTest::creationTimeRoundTrip_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addRow("local time") << "2024-06-10T08:30:00.125";
    QTest::addRow("UTC keeps its Z") << "2024-06-10T08:30:00.125Z";
}

void LibraryTrackTest::creationTimeRoundTrip()
{
    QFETCH(QString, stored);
    QJsonObject object{{QStringLiteral("id"), QStringLiteral("p")},
                       {QStringLiteral("createdAt"), stored},
                       {QStringLiteral("tracks"), QJsonArray()}};
    const std::optional<AudioPlaylist> playlist = AudioPlaylist::fromJson(object);
    QVERIFY(playlist);
    // Compares the text and not the moment: on a machine set to UTC both forms name the same
    // moment, and a lost Z would go unnoticed.
    QCOMPARE(playlist->toJson().value(QStringLiteral("createdAt")).toString(), stored);
}

void LibraryTrackTest::trackPaths()
{
    const AudioPlaylist playlist{QStringLiteral("p"), QStringLiteral("n"), QDateTime::currentDateTime(), {LibraryTrack::local(QStringLiteral("/m/a.mp3")), LibraryTrack::youtube(QStringLiteral("vid"))}};
    // A local track is listed by its bare path, without the "local:" of its id, while the video
    // keeps the "yt:" prefix.
    QCOMPARE(playlist.trackPaths(), strings({"/m/a.mp3", "yt:vid"}));
}

QTEST_GUILESS_MAIN(LibraryTrackTest)
#include "librarytracktest.moc"
