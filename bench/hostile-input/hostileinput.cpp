// Time and peak memory of the parsers that read outside text, on hostile inputs at 1x, 4x and 16x
// their base size, with the ratio to the 1x figure. Each size runs in a child process so its peak
// resident size is its own (the larger of its own growth and that of any helper process it ran, such
// as the page parser's). A linear parser shows time ratios near 4 and 16; capped ones stay flat.
// "UI ms" is the longest the UI thread went without running its events while the parse ran: a
// reader the program runs on a worker runs on one here, beside an event loop that ticks every
// millisecond; any other row counts its whole time, as the UI thread's block were it run there
// (the rows marked for workers are those the program is known to run on one). A row whose reader
// starts the program's own worker (the library's stored lists) runs its service on the UI thread,
// inside that event loop, and is measured the same way.
// The last column says, at 4x and 16x, whether time and memory grew at most linearly in the input's
// bytes (with room for noise: twice the bytes' growth, and small figures count as flat).

#include "accounts/datatransferservice.h"
#include "platform/offthreadwatch.h"
#include "browser/pagetoolsmessages.h"
#include "accounts/autofillmessages.h"
#include "audio/cataloguehits.h"
#include "accounts/passwordfiles.h"
#include "accounts/transferfiles.h"
#include "assistant/osselbrainservice.h"
#include "assistant/osselmcpservice.h"
#include "assistant/osselpagecontext.h"
#include "audio/librarytrack.h"
#include "browser/browsinglibrary.h"
#include "desktop/pagetranslationservice.h"
#include "desktop/readermodepagestate.h"
#include "desktop/devtoolspagestate.h"
#include "desktop/pagesaver.h"
#include "chrome/developerpanelstate.h"
#include "webview/cookiejar.h"
#include "webview/scriptvalue.h"
#include "downloads/downloadservice.h"
#include "downloads/extractionanswer.h"
#include "downloads/hlsplaylist.h"
#include "downloadsui/mediainfo.h"
#include "extensions/extensioncatalogservice.h"
#include "extensions/extensionmessages.h"
#include "extensions/extensionpermissionpresenter.h"
#include "extractors/multiplatformdownloadservice.h"
#include "extractors/sitehosts.h"
#include "filtering/adfilterservice.h"
#include "filtering/dnrcompiler.h"
#include "filtering/extensionarchive.h"
#include "filtering/dnrmatcher.h"
#include "filtering/hostlookup.h"
#include "filtering/requestrules.h"
#include "filtering/userscriptservice.h"
#include "extensions/runtime/userscriptchannel.h"
#include "library/libraryservice.h"
#include "navigation/searchsuggestions.h"
#include "platform/filepicker.h"
#include "platform/sharesheet.h"
#include "platform/boundedimage.h"
#include "platform/clouddocs.h"
#include "platform/ffmpegrunner.h"
#include "platform/html.h"
#include "platform/httpclient.h"
#include "platform/jsliteral.h"
#include "platform/orderedjson.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "video/lrclyricsservice.h"
#include "video/subtitlecues.h"
#include "video/youtubesubtitleservice.h"
#include "videosite/manifests.h"
#include "videosite/json.h"
#include "videosite/parsing.h"
#include "videosite/playlists.h"
#include "videosite/videoclient.h"
#include "webview/pagechannels.h"
#include "support/blackpng.h"

#include <QCoreApplication>
#include <QtEndian>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QJsonArray>
#include <QJSEngine>
#include <QJSValue>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <zlib.h>

#include <cmath>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Case {
    const char *name;
    int baseUnits; // copies of the hostile unit at 1x
    std::function<QString(int units)> build;
    std::function<void(const QString &input)> parse;
    bool onWorker = false;  // the program runs this reader off the UI thread
    bool ownWorker = false; // parse runs on the UI thread and starts the program's worker itself
    // The work grows with the units, not with the input's bytes: what is read was built aside (a
    // store filled while building) or is a product of the input's counts. Growth is read against
    // the units then.
    bool workGrowsWithUnits = false;
};

// A user script's request answered with N KiB of quotes or of control bytes (the texts that swell
// most when quoted): the script made for the page, as the channel makes it, and as it was made
// before, its JSON quoted a second time inside a string. The body is made with the input, so that
// its making is not counted; the length of the script the page would get is printed.
QByteArray &answerBody()
{
    static QByteArray body;
    return body;
}

QString quotesAnswer(int units)
{
    answerBody() = QByteArray(qsizetype(units) * 1024, '"');
    return QString::fromLatin1(answerBody());
}

QString controlAnswer(int units)
{
    answerBody() = QByteArray(qsizetype(units) * 1024, '\x01');
    return QString::fromLatin1(answerBody());
}

corvane::platform::HttpResult answerResult()
{
    corvane::platform::HttpResponse response;
    response.status = 200;
    response.headers.append({QByteArray("content-type"), QByteArray("text/plain; charset=utf-8")});
    response.body = answerBody();
    return corvane::platform::HttpResult(std::move(response));
}

void printScriptLength(const QString &script)
{
    std::fprintf(stderr, "  (script of %lld characters%s)\n", static_cast<long long>(script.size()),
                 script.contains(QLatin1StringView("response too large")) ? ", \"response too large\"" : "");
}

void makeAnswerScript(const QString &)
{
    printScriptLength(corvane::extensions::UserScriptChannel::requestAnswerScript(QStringLiteral("r1"), answerResult(),
                                                                                  QStringLiteral("https://a.test/")));
}

// The script as it was made before: the answer put in JSON, and that JSON quoted again as a string
// the page parsed.
void makeAnswerScriptQuotedTwice(const QString &)
{
    const corvane::platform::HttpResult result = answerResult();
    const corvane::platform::HttpResponse &response = result.value();
    QString lines;
    for (const auto &[name, value] : response.headers)
        lines += QString::fromUtf8(name) + QStringLiteral(": ") + QString::fromUtf8(value) + u'\n';
    const QJsonObject payload{{QStringLiteral("status"), response.status},
                              {QStringLiteral("statusText"), QString::fromUtf8(response.reason)},
                              {QStringLiteral("body"), QString::fromUtf8(response.body)},
                              {QStringLiteral("headers"), lines},
                              {QStringLiteral("finalUrl"), QStringLiteral("https://a.test/")}};
    printScriptLength(QStringLiteral("try{window.__cvXhrResolve(%1,JSON.parse(%2));}catch(e){}")
                          .arg(corvane::platform::jsValueLiteral(QJsonValue(QStringLiteral("r1"))),
                               corvane::platform::jsValueLiteral(QJsonValue(corvane::platform::jsValueLiteral(payload)))));
}

void parseHtml(const QString &input)
{
    const auto document = corvane::platform::HtmlDocument::parse(input);
    if (const auto error = document.error())
        std::fprintf(stderr, "  (%s)\n",
                     error->code == corvane::platform::HtmlParseError::Code::TooComplex  ? "too complex"
                     : error->code == corvane::platform::HtmlParseError::Code::Cancelled ? "stopped"
                                                                                         : "reader unavailable");
}

// A page parsed and each script's text kept, as the video site's page reader gathers them to look
// for its data.
void readScripts(const QString &input)
{
    const auto document = corvane::platform::HtmlDocument::parse(input);
    QStringList texts;
    qint64 read = 0;
    for (const corvane::platform::HtmlElement &script : document.select(QStringLiteral("script"))) {
        texts << script.text();
        read += texts.last().size();
    }
    if (read > input.size())
        std::fprintf(stderr, "  (scripts read %lld characters of %lld)\n", static_cast<long long>(read),
                     static_cast<long long>(input.size()));
}

// A page as sites serve them: inline scripts, then many shallow elements (550 for each script),
// the video at the end.
QString ordinaryPage(int scripts)
{
    QString html = QStringLiteral("<!doctype html><html><head><title>t</title></head><body>");
    for (int i = 0; i < scripts; ++i)
        html += QStringLiteral("<script>var s = \"<div><span>\"; for (var i = 0; i < 10; i++) {}") + QString(1000, u'x')
                + QStringLiteral("</script>");
    for (int i = 0; i < scripts * 550 / 3; ++i)
        html += QStringLiteral("<div class=row><a href=/v>x</a><b>y</b></div>");
    return html + QStringLiteral("<video src='/clip.mp4'></video></body></html>");
}

QString formattingReopened(int units)
{
    QString html = QStringLiteral("<div>");
    for (int i = 0; i < 1000; ++i)
        html += QStringLiteral("<b a%1>").arg(i);
    html += QStringLiteral("</div>");
    for (int i = 0; i < units; ++i)
        html += QStringLiteral("<div>x</div>");
    return html;
}

// A tag given again N times, each time with a new attribute, which gumbo adds to the one element.
QString repeatedTag(const QString &tag, const QString &between, int units)
{
    QString html;
    for (int i = 0; i < units; ++i)
        html += QStringLiteral("<%1 a%2>").arg(tag).arg(i) + between;
    return html;
}

QString attributesNamedAgain(int units)
{
    QString html = QStringLiteral("<p");
    for (int i = 0; i < 100; ++i)
        html += QStringLiteral(" a%1").arg(i);
    for (int i = 0; i < units; ++i)
        html += QStringLiteral(" a99");
    return html + u'>';
}

QString manyAttributes(int units)
{
    QString html = QStringLiteral("<p");
    for (int i = 0; i < units; ++i)
        html += QStringLiteral(" a%1").arg(i);
    return html + u'>';
}

// A JSON object of many keys, as a browse answer or a player answer can hold.
QString manyKeys(int units)
{
    QString json = QStringLiteral("{");
    for (int i = 0; i < units; ++i)
        json += QStringLiteral("%1\"key%2\":%2").arg(i ? QStringLiteral(",") : QString()).arg(i);
    return json + u'}';
}

void decodeJson(const QString &input)
{
    try {
        (void)corvane::videosite::decodeJson(input);
    } catch (const std::exception &) {
    }
}

// ffprobe's answer about a file that carries N tags of its own.
QString probeAnswer(int units)
{
    QString json = QStringLiteral("{\"streams\":[{\"codec_type\":\"video\",\"width\":1,\"height\":1}],\"format\":{\"duration\":\"1.5\",\"tags\":{");
    for (int i = 0; i < units; ++i)
        json += QStringLiteral("%1\"tag%2\":\"value %2\"").arg(i ? QStringLiteral(",") : QString()).arg(i);
    return json + QStringLiteral("}}}");
}

// The run stops past the answer's cap, so a longer answer is never read.
void readProbe(const QString &input)
{
    corvane::platform::FfmpegResult run;
    run.status = corvane::platform::FfmpegStatus::Succeeded;
    run.output = input.toUtf8();
    if (run.output.size() > corvane::platform::FfprobeResult::kMaxOutputBytes)
        return;
    const auto probe = corvane::platform::FfprobeResult::read(std::move(run));
    (void)corvane::downloadsui::MediaInfoFormat::fromProbe(probe, corvane::downloadsui::MediaInfoFormat::Kind::Video);
}

// The library's stored favourites: N tracks with tracking parameters to drop.
QString storedTracks(int units)
{
    QString json = QStringLiteral("[");
    for (int i = 0; i < units; ++i)
        json += QStringLiteral("%1{\"kind\":\"directUrl\",\"ref\":\"https://x.test/%2.mp3?utm_source=a&b=%2\",\"title\":\"t%2\"}")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(i);
    return json + u']';
}

void readTracks(const QString &input)
{
    for (const QJsonValue &element : QJsonDocument::fromJson(input.toUtf8()).array())
        if (const auto track = corvane::audio::LibraryTrack::fromJson(element.toObject()))
            (void)track->id();
}

// The quick downloader's extraction answer: N media items of 40 keys each.
QString extractionAnswer(int units)
{
    QString item = QStringLiteral("{\"url\":\"https://cdn.x.test/%1.jpg\",\"type\":\"image\"");
    for (int key = 0; key < 38; ++key)
        item += QStringLiteral(",\"field%1\":\"value %1\"").arg(key);
    item += u'}';
    QString json = QStringLiteral("{\"success\":true,\"data\":{\"url\":\"https://cdn.x.test/v.mp4\",\"mediaItems\":[");
    for (int i = 0; i < units; ++i)
        json += (i ? QStringLiteral(",") : QString()) + item.arg(i);
    return json + QStringLiteral("]}}");
}

// As the service reads it: an answer past the request's cap is cut as it comes and never read.
void readExtraction(const QString &input)
{
    corvane::platform::HttpResponse response;
    response.status = 200;
    response.body = input.toUtf8();
    if (response.body.size() > corvane::downloads::DownloadService::kMaxAnswerBytes)
        return;
    try {
        const QJsonObject data = corvane::downloads::extractionData(corvane::platform::HttpResult(response));
        (void)corvane::downloads::keptMediaItems(data.value(QStringLiteral("mediaItems")).toArray());
    } catch (const std::exception &) {
    }
}

// An extension package (a ZIP) whose one manifest.json inflates to mib MiB of spaces in braces,
// as its bytes carried in a Latin-1 text.
QString zipOfOne(const QByteArray &name, const QByteArray &manifest);

QString inflatingPackage(int mib)
{
    QByteArray manifest(qsizetype(mib) * 1024 * 1024, ' ');
    manifest.front() = '{';
    manifest.back() = '}';
    return zipOfOne("manifest.json", manifest);
}

// A package whose English messages hold N names, none of them the one asked for.
QString packageMessages(int units)
{
    QByteArray messages("{");
    for (int i = 0; i < units; ++i)
        messages += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":{\"message\":\"m\"}";
    return zipOfOne("_locales/en/messages.json", messages + '}');
}

void resolvePackageName(const QString &input)
{
    const auto archive = corvane::filtering::ExtensionArchive::open(input.toLatin1());
    if (archive)
        (void)corvane::filtering::UserScriptService::resolveMessage(QStringLiteral("__MSG_missing__"), *archive);
}

// A zip of deflated files, each under its name.
QString zipOf(const QList<std::pair<QByteArray, QByteArray>> &files)
{
    const auto le = [](quint32 value, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out += char((value >> (8 * i)) & 0xff);
        return out;
    };
    QByteArray zip;
    QByteArray directory;
    for (const auto &[name, content] : files) {
        z_stream stream{};
        deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        QByteArray packed(qsizetype(deflateBound(&stream, uLong(content.size()))), Qt::Uninitialized);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(content.constData()));
        stream.avail_in = uInt(content.size());
        stream.next_out = reinterpret_cast<Bytef *>(packed.data());
        stream.avail_out = uInt(packed.size());
        deflate(&stream, Z_FINISH);
        packed.resize(qsizetype(stream.total_out));
        deflateEnd(&stream);
        const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(content.constData()), uInt(content.size())));
        const QByteArray common = le(20, 2) + le(0, 2) + le(8, 2) + le(0, 2) + le(0x21, 2) + le(crc, 4)
                                  + le(quint32(packed.size()), 4) + le(quint32(content.size()), 4) + le(quint32(name.size()), 2) + le(0, 2);
        directory += le(0x02014b50, 4) + le(20, 2) + common + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 4) + le(quint32(zip.size()), 4) + name;
        zip += le(0x04034b50, 4) + common + name + packed;
    }
    const auto at = quint32(zip.size());
    const auto count = quint32(std::min<qsizetype>(files.size(), 0xffff));
    zip += directory + le(0x06054b50, 4) + le(0, 2) + le(0, 2) + le(count, 2) + le(count, 2) + le(quint32(directory.size()), 4)
           + le(at, 4) + le(0, 2);
    return QString::fromLatin1(zip);
}

QString zipOfOne(const QByteArray &name, const QByteArray &manifest) { return zipOf({{name, manifest}}); }

// A package of a manifest and N small files (each a name of 200 letters under 30 folders), as
// the permission review opens it.
QString packageOfEntries(int units)
{
    QList<std::pair<QByteArray, QByteArray>> files{{"manifest.json", R"({"manifest_version":3,"name":"n","version":"1"})"}};
    const QByteArray folders = QByteArray("d/").repeated(30);
    for (int i = 0; i < units; ++i)
        files.append({folders + QByteArray::number(i) + QByteArray(200, 'f'), "x"});
    return zipOf(files);
}

// A package whose manifest declares N distinct permissions (about ten bytes each, so 16x is near
// the manifest's cap), as the permission review lists them.
QString packageOfPermissions(int units)
{
    QByteArray manifest(R"({"manifest_version":3,"name":"n","version":"1","permissions":[)");
    for (int i = 0; i < units; ++i)
        manifest += (i ? ",\"p" : "\"p") + QByteArray::number(i) + '"';
    return zipOfOne("manifest.json", manifest + "]}");
}

void reviewPackage(const QString &input)
{
    const auto review = corvane::filtering::UserScriptService::inspectCrxBytes(input.toLatin1(), std::nullopt);
    if (!review)
        std::fprintf(stderr, "  (refused)\n");
}

// A package whose manifest asks for N addresses of one site, reviewed on a worker (as every
// install path does) and then put into the dialog's rows on the UI thread, as the dialog is shown.
QString packageOfOneSiteHosts(int units)
{
    QByteArray manifest(R"({"manifest_version":3,"name":"n","version":"1","host_permissions":[)");
    for (int i = 0; i < units; ++i)
        manifest += (i ? ",\"https://a.test/" : "\"https://a.test/") + QByteArray::number(i) + "/*\"";
    return zipOfOne("manifest.json", manifest + "]}");
}

void reviewRows(const QString &input)
{
    std::optional<corvane::platform::Result<corvane::filtering::ExtensionPermissionPreview, corvane::filtering::ExtensionInstallError>> review;
    std::atomic_bool reviewed = false;
    std::thread worker([&] {
        review.emplace(corvane::filtering::UserScriptService::inspectCrxBytes(input.toLatin1(), std::nullopt));
        reviewed = true;
    });
    while (!reviewed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    worker.join();
    if (!*review) {
        std::fprintf(stderr, "  (refused)\n");
        return;
    }
    (void)corvane::extensions::ExtensionPermissionPresenter::toVariant(corvane::extensions::ExtensionPermissionPresenter::rows(**review));
}

// The type the fake server states (a row may name another charset).
QByteArray &answerType()
{
    static QByteArray type = "text/html; charset=utf-8";
    return type;
}

// A server on 127.0.0.1, on a thread of its own (so that its writing counts in no row's UI time),
// that hands each connection's first request to answer there (bare: a HEAD request) once its head
// is in. Set up once in each measuring child.
class LoopbackServer {
public:
    using Answer = std::function<void(QTcpSocket *socket, bool bare)>;

    explicit LoopbackServer(Answer answer)
    {
        std::promise<quint16> listening;
        std::future<quint16> port = listening.get_future();
        m_thread = std::thread([this, &listening, answer = std::move(answer)] {
            QEventLoop loop;
            QTcpServer server;
            server.listen(QHostAddress::LocalHost);
            QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, &answer] {
                while (QTcpSocket *socket = server.nextPendingConnection()) {
                    auto head = std::make_shared<QByteArray>();
                    auto answered = std::make_shared<bool>(false);
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, head, answered, &answer] {
                        *head += socket->readAll();
                        if (*answered || !head->contains("\r\n\r\n"))
                            return;
                        *answered = true;
                        answer(socket, head->startsWith("HEAD "));
                        head->clear();
                    });
                    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                }
            });
            m_loop = &loop;
            listening.set_value(server.serverPort());
            loop.exec();
        });
        m_port = port.get();
    }
    ~LoopbackServer()
    {
        QMetaObject::invokeMethod(m_loop, &QEventLoop::quit);
        m_thread.join();
    }
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    quint16 port() const { return m_port; }

private:
    QEventLoop *m_loop = nullptr;
    quint16 m_port = 0;
    std::thread m_thread;
};

// A loopback server that answers every request with the input; the HTTP client's test host map
// puts it behind the hosts the site extractors ask.
class SiteAnswers {
public:
    explicit SiteAnswers(QByteArray body)
        : m_server([body = std::move(body)](QTcpSocket *socket, bool bare) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + answerType() + "\r\nContent-Length: " + QByteArray::number(body.size())
                          + "\r\nConnection: close\r\n\r\n");
            if (!bare)
                socket->write(body);
            socket->disconnectFromHost();
        })
    {
        QStringList hosts = corvane::extractors::SiteHosts::requestHosts();
        for (const QString &entry : corvane::extractors::SiteHosts::directExtractorHosts()) {
            if (!entry.endsWith(u'.') && entry.contains(u'.'))
                hosts << entry << QStringLiteral("www.") + entry;
        }
        hosts << QStringLiteral("m.vk.com") << QStringLiteral("a-v2.sndcdn.com") << QStringLiteral("api-v2.soundcloud.com");
        for (const QString &host : hosts)
            corvane::platform::HttpClient::mapTestHost(host, m_server.port());
    }

private:
    LoopbackServer m_server;
};

// One site extractor's steps as the program runs them (on the UI thread, its scans on workers),
// every request answered with the input.
void extractFrom(QCoro::Task<corvane::extractors::MultiPlatformDownloadService::Extraction> (
                     corvane::extractors::MultiPlatformDownloadService::*step)(QString),
                 const char *page, const QString &input)
{
    SiteAnswers answers(input.toUtf8());
    const corvane::platform::FfmpegRunner ffmpeg;
    corvane::extractors::MultiPlatformDownloadService service(ffmpeg);
    (void)QCoro::waitFor((service.*step)(QString::fromLatin1(page)));
    service.dispose();
}

// A page that never ends, written as fast as the client reads, in pieces of the row's size.
class GrowingAnswer {
public:
    explicit GrowingAnswer(QByteArray piece)
        : m_server([this, piece = std::move(piece)](QTcpSocket *socket, bool) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n");
            socket->write(piece);
            sent += piece.size();
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, piece, this] {
                if (socket->bytesToWrite() < 256 * 1024) {
                    socket->write(piece);
                    sent += piece.size();
                }
            });
        })
    {
        corvane::platform::HttpClient::mapTestHost(QStringLiteral("pages.test"), m_server.port());
    }

    std::atomic<qint64> sent = 0;

private:
    LoopbackServer m_server;
};

void genericFrom(const QString &input)
{
    SiteAnswers answers(input.toUtf8());
    const corvane::platform::FfmpegRunner ffmpeg;
    corvane::extractors::MultiPlatformDownloadService service(ffmpeg);
    (void)QCoro::waitFor(service.generic(QStringLiteral("https://www.dailymotion.com/page.html")));
    service.dispose();
}

// The page's bytes as Latin-1 code points, stated in another charset.
void genericRaw(const QString &input)
{
    answerType() = "text/html; charset=EUC-JP";
    SiteAnswers answers(input.toLatin1());
    const corvane::platform::FfmpegRunner ffmpeg;
    corvane::extractors::MultiPlatformDownloadService service(ffmpeg);
    (void)QCoro::waitFor(service.generic(QStringLiteral("https://www.dailymotion.com/page.html")));
    service.dispose();
}

void genericGrowing(const QString &input)
{
    GrowingAnswer answer(input.toUtf8());
    const corvane::platform::FfmpegRunner ffmpeg;
    corvane::extractors::MultiPlatformDownloadService service(ffmpeg);
    QElapsedTimer t;
    t.start();
    const auto got = QCoro::waitFor(service.generic(QStringLiteral("https://pages.test/page.html")));
    std::fprintf(stderr, "  (growing page: %s after %lld ms, %lld bytes sent)\n", got ? "a result" : "no result", static_cast<long long>(t.elapsed()), static_cast<long long>(answer.sent.load()));
    service.dispose();
}

// A page of N KiB that names a stream key again and again but never a stream.
QString keyedPage(int kib, const QString &key)
{
    const QString unit = key + QStringLiteral("a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s.t.u.v.w.x.y.z.");
    QString page = QStringLiteral("<html><body><script>");
    const qsizetype size = qsizetype(kib) * 1024;
    page.reserve(size + unit.size());
    while (page.size() < size)
        page += unit;
    return page + QStringLiteral("</script></body></html>");
}

// An extension's own page (its popup or options page) as the program wraps it before showing it,
// written into an extension folder of its own.
void wrapExtensionPage(const QString &input)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/corvane_extensions/e");
    QDir().mkpath(folder);
    QFile page(folder + QStringLiteral("/popup.html"));
    if (!page.open(QIODevice::WriteOnly) || page.write(input.toUtf8()) < 0)
        return;
    page.close();
    if (!corvane::filtering::UserScriptService::writeShimmedExtensionWrapper(page.fileName(), QStringLiteral("{}")))
        std::fprintf(stderr, "  (not wrapped)\n");
}

// The same for a page whose one stylesheet is the input.
void wrapExtensionStyle(const QString &input)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/corvane_extensions/e");
    QDir().mkpath(folder);
    QFile style(folder + QStringLiteral("/s.css"));
    QFile page(folder + QStringLiteral("/popup.html"));
    if (!style.open(QIODevice::WriteOnly) || style.write(input.toUtf8()) < 0 || !page.open(QIODevice::WriteOnly)
        || page.write("<html><head><link rel=\"stylesheet\" href=\"s.css\"></head><body></body></html>") < 0)
        return;
    style.close();
    page.close();
    if (!corvane::filtering::UserScriptService::writeShimmedExtensionWrapper(page.fileName(), QStringLiteral("{}")))
        std::fprintf(stderr, "  (not wrapped)\n");
}

QString nestedCues(int units)
{
    QString xml = QStringLiteral("<timedtext><body>");
    for (int i = 0; i < units; ++i)
        xml += QStringLiteral("<p t=\"1\">x");
    for (int i = 0; i < units; ++i)
        xml += QStringLiteral("</p>");
    return xml + QStringLiteral("</body></timedtext>");
}

// The lazy pattern the timed-text scanner replaced, for the "before" row.
void timedTextByPattern(const QString &xml)
{
    static const QRegularExpression element(
        QStringLiteral("<text\\s+start=\"([\\d.]+)\"(?:\\s+dur=\"([\\d.]+)\")?[^>]*>([\\s\\S]*?)</text>"),
        QRegularExpression::CaseInsensitiveOption);
    int found = 0;
    for (QRegularExpressionMatchIterator it = element.globalMatch(xml); it.hasNext(); it.next())
        ++found;
    (void)found;
}

// A list's text read as the rebuild's worker reads it: into compact rules, then indexed.
corvane::filtering::IndexedFilters readAsTheRebuildDoes(const QString &text)
{
    corvane::filtering::ParsedFilters parsed;
    (void)corvane::filtering::parseListText(text, 0, parsed, true);
    return corvane::filtering::indexFilters(std::move(parsed), false);
}

// The request hook's matcher with one list expression that a backtracking matcher takes
// exponential time on for an address that almost matches it.
const corvane::filtering::DnrMatcher &matcherWith(const QString &line)
{
    using namespace corvane::filtering;
    static QHash<QString, std::shared_ptr<DnrMatcher>> made;
    std::shared_ptr<DnrMatcher> &matcher = made[line];
    if (!matcher) {
        DnrCompiler::invalidate();
        const QList<DnrRule> network = readAsTheRebuildDoes(line).parsed.network;
        matcher = std::make_shared<DnrMatcher>(DnrCompiler::compile({}, network));
    }
    return *matcher;
}

void matchAddress(const QString &line, const QString &address)
{
    (void)matcherWith(line).match(QUrl(address), QStringLiteral("image"), QStringLiteral("GET"), QStringLiteral("page.test"));
}

// The same expression run as the matcher ran it before its matches had a step budget: the engine's
// own limit of ten million steps, for the "before" rows.
void matchUnbounded(const QString &line, const QString &address)
{
    static QHash<QString, QRegularExpression> made;
    auto it = made.find(line);
    if (it == made.end()) {
        it = made.insert(line, QRegularExpression(line.mid(1, line.size() - 2), QRegularExpression::CaseInsensitiveOption));
        it->optimize();
    }
    (void)it->match(QString::fromUtf8(QUrl(address).toEncoded())).hasMatch();
}

// The manifest's streams are read when asked for, so the row asks; a manifest refused on the way
// counts as read.
void dashStreams(const QString &xml)
{
    try {
        (void)corvane::videosite::DashManifest::parse(xml).streams();
    } catch (...) {
    }
}

// The video site's master playlist, read as the client reads it; refused counts as read.
void hlsMaster(const QString &text)
{
    try {
        (void)corvane::videosite::HlsManifest::parse(text).streams();
    } catch (...) {
    }
}

void hlsPlaylist(const QString &text)
{
    (void)corvane::downloads::HlsPlaylist::parse(text.toUtf8(), QUrl(QStringLiteral("https://x.test/live/index.m3u8")));
}

const QString kDashHead = QStringLiteral("<MPD><BaseURL>https://x.test/</BaseURL><Period>");
const QString kDashRepresentation = QStringLiteral("<Representation id=\"1\" mimeType=\"video/mp4\"/>");

const QString kGroupOfRepeats = QStringLiteral("/\\/(.*,){12}z/");
const QString kNestedRepeat = QStringLiteral("/(a+)+bz/");

// This process's peak resident size (which /proc/self/clear_refs can set back, unlike the count
// of getrusage, which also keeps the peak of the process it was forked from).
long peakKb()
{
    long peak = 0;
    if (FILE *status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            std::sscanf(line, "VmHWM: %ld", &peak);
        std::fclose(status);
    }
    return peak;
}

QString repeated(const QString &unit, int units)
{
    QString out;
    out.reserve(unit.size() * units);
    for (int i = 0; i < units; ++i)
        out += unit;
    return out;
}

// A cloud document reply of N typed history entries, as the document store sends it.
QString cloudReply(int units)
{
    QString values;
    for (int i = 0; i < units; ++i)
        values += QStringLiteral(R"({"mapValue":{"fields":{"url":{"stringValue":"https://a.test/%1"},"n":{"integerValue":"%1"}}}},)").arg(i);
    values.chop(1);
    return QStringLiteral(R"({"name":"d","fields":{"history":{"arrayValue":{"values":[)") + values + QStringLiteral("]}}}}");
}

// A JSON answer read whole by Qt's reader (the cloud store's and the assistant's services').
void readJsonAnswer(const QString &input)
{
    (void)QJsonDocument::fromJson(input.toUtf8());
}

// As the cloud documents' client reads a reply on its worker (readJsonOffThread): what the tree
// would take is counted, then the reply is parsed.
void readCloudAnswer(const QString &input)
{
    using namespace corvane::platform;
    const QByteArray text = input.toUtf8();
    if (qtJsonLimit(text) == JsonLimit::TooLarge) {
        std::fprintf(stderr, "  (refused: its values would take more than %lld MiB)\n", kMaxJsonTreeBytes >> 20);
        return;
    }
    (void)QJsonDocument::fromJson(text);
}

// A cloud document reply whose N fields each hold maps nested 300 deep under names of 1000
// letters: a field's path is as long as its depth times its names.
QString cloudDeepReply(int units)
{
    const QString name(1000, u'k');
    QString chain;
    for (int depth = 0; depth < 300; ++depth)
        chain += QStringLiteral(R"({"mapValue":{"fields":{")") + name + QStringLiteral(R"(":)");
    chain += QStringLiteral(R"({"integerValue":"1"})");
    for (int depth = 0; depth < 300; ++depth)
        chain += QStringLiteral("}}}");
    QString out = QStringLiteral(R"({"name":"d","fields":{)");
    for (int i = 0; i < units; ++i)
        out += QStringLiteral(R"("c%1":)").arg(i) + chain + u',';
    out.chop(1);
    return out + QStringLiteral("}}");
}

// As the cloud documents' client reads a document: the reply parsed on its worker (its text gone
// with the exchange), then its typed fields decoded there from the reply's only tree.
void decodeCloudFields(const QString &input)
{
    using namespace corvane::platform;
    QJsonDocument reply;
    {
        const QByteArray text = input.toUtf8();
        if (qtJsonLimit(text) == JsonLimit::TooLarge) {
            std::fprintf(stderr, "  (refused: its values would take more than %lld MiB)\n", kMaxJsonTreeBytes >> 20);
            return;
        }
        QJsonParseError error{};
        reply = QJsonDocument::fromJson(text, &error);
        if (reply.isNull()) {
            std::fprintf(stderr, "  (not read: %s)\n", qPrintable(error.errorString()));
            return;
        }
    }
    if (!CloudValues::decodeDocument(std::move(reply)))
        std::fprintf(stderr, "  (fields refused)\n");
}

// The add-on store's answer: 30 add-ons, then N junk entries the reader walks past.
// The library's stored favourites: N distinct video-site tracks, as the library saves them.
QString storedFavourites(int units)
{
    QString out = QStringLiteral("[");
    for (int i = 0; i < units; ++i)
        out += QStringLiteral(R"({"kind":"youtube","ref":"v%1","title":"Song %1","artist":"Band","durationMs":%2},)").arg(i).arg(1000 + i);
    return out + QStringLiteral(R"({"kind":"youtube","ref":"last"}])");
}

// The library loading a stored list over a fresh preferences store, as at a start: on the UI
// thread, until the service says it is loaded. Both live on, as the program's do (the measuring
// child ends without freeing them).
void loadStoredLibrary(QLatin1StringView key, const QString &input)
{
    auto &prefs = *new corvane::platform::PrefsStore;
    prefs.setInt(corvane::library::LibraryService::kSchemaVersionKey, corvane::library::LibraryService::kSchemaVersion);
    prefs.setString(key, input);
    auto &library = *new corvane::library::LibraryService(prefs, [] {});
    QEventLoop loaded;
    QObject::connect(&library, &corvane::library::LibraryService::changed, &loaded, &QEventLoop::quit);
    library.initialize();
    if (!library.isLoaded())
        loaded.exec();
    if (library.favourites().isEmpty() && library.playlists().isEmpty())
        std::fprintf(stderr, "  (nothing read)\n");
}

// A pull of N favourites from the cloud merged into a loaded, empty library. The pulled text is
// decoded and the library loaded while the input is built; the merge is timed as the program makes
// it: on the library's worker, with the UI thread taking the result.
corvane::library::LibraryService *&pullingLibrary()
{
    static corvane::library::LibraryService *library = nullptr;
    return library;
}

QJsonArray &pulledFavourites()
{
    static QJsonArray favourites;
    return favourites;
}

QString pulledTracks(int units)
{
    const QString text = storedTracks(units);
    pulledFavourites() = QJsonDocument::fromJson(text.toUtf8()).array();
    auto &prefs = *new corvane::platform::PrefsStore;
    prefs.setInt(corvane::library::LibraryService::kSchemaVersionKey, corvane::library::LibraryService::kSchemaVersion);
    pullingLibrary() = new corvane::library::LibraryService(prefs, [] {});
    QEventLoop loaded;
    QObject::connect(pullingLibrary(), &corvane::library::LibraryService::changed, &loaded, &QEventLoop::quit);
    pullingLibrary()->initialize();
    if (!pullingLibrary()->isLoaded())
        loaded.exec();
    return text;
}

void mergePulledTracks(const QString &)
{
    QEventLoop merged;
    auto merging = [](QEventLoop &merged) -> QCoro::Task<> {
        co_await pullingLibrary()->applyRemoteSync(pulledFavourites(), QJsonArray());
        merged.quit();
    }(merged);
    if (!merging.isReady())
        merged.exec();
    if (pullingLibrary()->favourites().isEmpty())
        std::fprintf(stderr, "  (nothing merged)\n");
}

// The same, then the library freed, as at quit or "Delete all data": the row's UI figure is the
// longer of the load's and the free's blocks.
void loadAndFreeStoredLibrary(const QString &input)
{
    auto *prefs = new corvane::platform::PrefsStore;
    prefs->setInt(corvane::library::LibraryService::kSchemaVersionKey, corvane::library::LibraryService::kSchemaVersion);
    prefs->setString(corvane::library::LibraryService::kFavouritesKey, input);
    auto *library = new corvane::library::LibraryService(*prefs, [] {});
    QEventLoop loaded;
    QObject::connect(library, &corvane::library::LibraryService::changed, &loaded, &QEventLoop::quit);
    library->initialize();
    if (!library->isLoaded())
        loaded.exec();
    if (library->favourites().isEmpty())
        std::fprintf(stderr, "  (nothing read)\n");
    delete library;
    delete prefs;
}

// A bookmark file of N links, as another browser exports it.
QString bookmarkFile(int units)
{
    QString out = QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n");
    out.reserve(units * 64);
    for (int i = 0; i < units; ++i)
        out += QStringLiteral("<DT><A HREF=\"https://b%1.example/page\" ADD_DATE=\"1700000000\">Page %1</A>\n").arg(i);
    return out + QStringLiteral("</DL><p>\n");
}

// A bookmark file whose one link sits under N folders, none of them closed.
QString nestedBookmarkFolders(int units)
{
    return QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n") + repeated(QStringLiteral("<DT><H3>f</H3>\n<DL><p>\n"), units)
           + QStringLiteral("<DT><A HREF=\"https://deep.example/\">Deep</A>\n");
}

// The file imported through the data service over a bookmark list of 100, as the settings'
// import does: read and joined on a worker, the UI thread stores the joined list (and the views
// read it again).
void importBookmarkFile(const QString &input)
{
    auto &prefs = *new corvane::platform::PrefsStore;
    QJsonArray stored;
    for (int i = 0; i < 100; ++i)
        stored.append(QJsonObject{{QStringLiteral("url"), QStringLiteral("https://s%1.example/").arg(i)}});
    prefs.setString(corvane::browser::BrowsingLibrary::bookmarksKey, QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
    auto &secrets = *new corvane::platform::FakeSecureStore;
    auto &picker = *new corvane::platform::FakeFilePicker;
    auto &service = *new corvane::accounts::DataTransferService(secrets, prefs, picker, *new corvane::platform::UnavailableShareSheet);
    // The bookmark views read the list again when it changes, as the program's do.
    auto &library = *new corvane::browser::BrowsingLibrary(prefs);
    QObject::connect(&library, &corvane::browser::BrowsingLibrary::bookmarksChanged, &library, [&library] { (void)library.bookmarkList(); });
    QEventLoop done;
    auto importing = [](corvane::accounts::DataTransferService &service, QString html, QEventLoop &done) -> QCoro::Task<> {
        const corvane::accounts::BookmarkJoin join = co_await service.importBookmarksHtml(std::move(html));
        std::fprintf(stderr, "  (%d imported, %d left out)\n", join.added, join.leftOut);
        done.quit();
    }(service, input, done);
    done.exec();
}

// A history file of N distinct entries (each a page of its own, a time of its own), as another
// browser's export or a backup's history member holds them.
QString historyFile(int units)
{
    QString json = QStringLiteral("{\"format\":\"corvane_history\",\"version\":1,\"entries\":[");
    for (int i = 0; i < units; ++i)
        json += QStringLiteral("%1{\"url\":\"https://h.test/%2\",\"title\":\"t\",\"timestamp\":\"2026-%3-%4T%5:%6:%7.000\"}")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(i)
                    .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                    .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                    .arg(i % 24, 2, 10, QLatin1Char('0'))
                    .arg(i / 24 % 60, 2, 10, QLatin1Char('0'))
                    .arg(i / 1440 % 60, 2, 10, QLatin1Char('0'));
    return json + QStringLiteral("]}");
}

// The smallest entries a history file can hold: an address and nothing else (the time is the
// import's, the title the address).
QString historyOfAddresses(int units)
{
    QString json = QStringLiteral("[");
    for (int i = 0; i < units; ++i)
        json += QStringLiteral("%1{\"url\":\"%2\"}").arg(i ? QStringLiteral(",") : QString()).arg(i);
    return json + u']';
}

// A history file of 100 entries whose titles are N KiB each.
QString historyOfTitles(int kib)
{
    QString json = QStringLiteral("[");
    const QString title(kib * 1024, u't');
    for (int i = 0; i < 100; ++i)
        json += QStringLiteral("%1{\"url\":\"https://h.test/%2\",\"title\":\"%3\",\"timestamp\":\"2026-01-01T00:00:%4.000\"}")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(i)
                    .arg(title)
                    .arg(i % 60, 2, 10, QLatin1Char('0'));
    return json + u']';
}

corvane::platform::PrefsStore *&visitedPrefs()
{
    static corvane::platform::PrefsStore *prefs = nullptr;
    return prefs;
}

corvane::accounts::DataTransferService &transferService()
{
    auto &prefs = *new corvane::platform::PrefsStore;
    auto &secrets = *new corvane::platform::FakeSecureStore;
    return *new corvane::accounts::DataTransferService(secrets, prefs, *new corvane::platform::FakeFilePicker, *new corvane::platform::UnavailableShareSheet);
}

// The file imported through the data service, as the settings' import does: read on a worker,
// the UI thread stores the hundred entries the history keeps.
void importHistoryFile(const QString &input)
{
    auto &service = transferService();
    QEventLoop done;
    auto importing = [](corvane::accounts::DataTransferService &service, QString text, QEventLoop &done) -> QCoro::Task<> {
        try {
            const int added = co_await service.importHistoryJson(std::move(text));
            std::fprintf(stderr, "  (%d added)\n", added);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "  (refused: %s)\n", error.what());
        }
        done.quit();
    }(service, input, done);
    done.exec();
}

// A backup archive (the input's bytes as Latin-1) restored as the settings' restore does: opened
// and every member read on a worker, the UI thread applying what was read.
void restoreBackup(const QString &input)
{
    auto &service = transferService();
    QEventLoop done;
    auto restoring = [](corvane::accounts::DataTransferService &service, QByteArray bytes, QEventLoop &done) -> QCoro::Task<> {
        try {
            const corvane::settings::RestoreSummary summary = co_await service.restoreFullBackup(std::move(bytes), corvane::platform::CancelToken());
            std::fprintf(stderr, "  (history %s, bookmarks %s, settings %s)\n", summary.historyRestored ? "restored" : "not",
                         summary.bookmarksRestored ? "restored" : "not", summary.settingsRestored ? "restored" : "not");
        } catch (const std::exception &error) {
            std::fprintf(stderr, "  (refused: %s)\n", error.what());
        }
        done.quit();
    }(service, input.toLatin1(), done);
    done.exec();
}

// The same restore stopped by its owner 100 ms after the history member's worker begins (the
// second member; the passwords come first), as the restore's Cancel does: the time from the stop
// to the summary the screen shows its message on.
void restoreBackupStopped(const QString &input)
{
    auto &service = transferService();
    corvane::platform::CancelToken stop;
    QElapsedTimer sinceStop;
    std::atomic_int begun{0};
    corvane::platform::setOffThreadReadWatchForTests([&begun, &service, &stop, &sinceStop] {
        if (begun.fetch_add(1) != 1)
            return;
        QMetaObject::invokeMethod(&service, [&stop, &sinceStop, &service] {
            QTimer::singleShot(100, &service, [&stop, &sinceStop] {
                sinceStop.start();
                stop.cancel();
            });
        });
    });
    QEventLoop done;
    auto restoring = [](corvane::accounts::DataTransferService &service, QByteArray bytes, corvane::platform::CancelToken stop,
                        QElapsedTimer &sinceStop, QEventLoop &done) -> QCoro::Task<> {
        try {
            const corvane::settings::RestoreSummary summary = co_await service.restoreFullBackup(std::move(bytes), stop);
            if (summary.cancelled)
                std::fprintf(stderr, "  (stopped: %.1f ms from the stop to the message)\n", double(sinceStop.nsecsElapsed()) / 1e6);
            else
                std::fprintf(stderr, "  (read whole before the stop)\n");
        } catch (const std::exception &error) {
            std::fprintf(stderr, "  (refused: %s)\n", error.what());
        }
        done.quit();
    }(service, input.toLatin1(), stop, sinceStop, done);
    done.exec();
    corvane::platform::setOffThreadReadWatchForTests({});
}

QString hostsAndHidingList(int units)
{
    QString list = QStringLiteral("[Adblock Plus 2.0]\n! Title: Hostile\n");
    for (int i = 0; i < units; ++i)
        list += QStringLiteral("||ad%1.example^\n##.ad-%1\n").arg(i);
    return list;
}

// The body a subscribing row's server answers with: the list as UTF-8, encoded while the input is
// built, so that the row measures the program's fetch and reading, not the bench's encoding.
QByteArray &servedBody()
{
    static QByteArray body;
    return body;
}

// A row's list builder whose list is also made ready to be served.
std::function<QString(int units)> served(QString (*build)(int units))
{
    return [build](int units) {
        QString list = build(units);
        servedBody() = list.toUtf8();
        return list;
    };
}

// The ad filter of a fresh home, subscribed to the list served from 127.0.0.1 as the ad blocker's
// settings subscribe: fetched under the list cap, kept, counted and read into rules.
corvane::filtering::AdFilterService &subscribedToServedList()
{
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    const QByteArray body = servedBody();
    LoopbackServer server([body](QTcpSocket *socket, bool bare) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\nConnection: close\r\n\r\n");
        if (!bare)
            socket->write(body);
        socket->disconnectFromHost();
    });
    corvane::platform::HttpClient::mapTestHost(QStringLiteral("lists.test"), server.port());
    auto &store = *new corvane::platform::PrefsStore;
    auto &http = *new corvane::platform::HttpClient;
    auto &filters = *new corvane::filtering::AdFilterService(http, &store);
    (void)QCoro::waitFor(filters.addSubscription(QStringLiteral("https://lists.test/hostile.txt")));
    return filters;
}

// A filter list of N blocked hosts and N hidden elements (its builder wrapped in served()),
// subscribed to.
void subscribeToList(const QString &)
{
    const corvane::filtering::AdFilterService &filters = subscribedToServedList();
    std::fprintf(stderr, "  (%lld rules counted)\n", static_cast<long long>(filters.subscriptions().value(0).ruleCount));
}

// A filter list of N "@@||host^$generichide" exceptions and one of "$elemhide" ones, subscribed to
// as subscribeToList does; then the element hiding of ten pages no exception names is asked, on the
// UI thread as a page's first script asks it (the time of the ten is printed).
void subscribeAndAskHiding(const QString &)
{
    corvane::filtering::AdFilterService &filters = subscribedToServedList();
    QElapsedTimer clock;
    clock.start();
    qsizetype css = 0;
    for (int i = 0; i < 10; ++i)
        css += filters.cosmeticHostCssFor(QStringLiteral("www.page%1.example").arg(i)).size();
    std::fprintf(stderr, "  (%lld rules counted; ten pages' hiding asked in %lld ms, %lld characters)\n",
                 static_cast<long long>(filters.subscriptions().value(0).ruleCount), static_cast<long long>(clock.elapsed()),
                 static_cast<long long>(css));
}

// A list of N hosts each in a "$generichide" and an "$elemhide" exception, and a generic rule.
QString hidingExceptions(int units)
{
    QString list = QStringLiteral("##.ad-banner\n");
    for (int i = 0; i < units; ++i)
        list += QStringLiteral("@@||s%1.test^$generichide\n@@||e%1.test^$elemhide\n").arg(i);
    return list;
}

// The same sites named by the "domain=" lists of one exception of each kind.
QString hidingExceptionDomains(int units)
{
    QString generic = QStringLiteral("@@$generichide,domain=");
    QString all = QStringLiteral("@@$elemhide,domain=");
    for (int i = 0; i < units; ++i) {
        generic += QStringLiteral("%1s%2.test").arg(i ? QStringLiteral("|") : QString()).arg(i);
        all += QStringLiteral("%1e%2.test").arg(i ? QStringLiteral("|") : QString()).arg(i);
    }
    return QStringLiteral("##.ad-banner\n") + generic + u'\n' + all + u'\n';
}

// A user script installed from its text, as the install sheet does: the block is read on the
// store's worker, the UI thread takes the result and keeps the entry.
void installScript(const QString &input, corvane::filtering::UserScriptService &store)
{
    QEventLoop done;
    bool over = false;
    auto installing = [](corvane::filtering::UserScriptService &store, QString text, QEventLoop &done, bool &over) -> QCoro::Task<> {
        QCoro::Task<corvane::filtering::InstallResult> install = store.installFromText(std::move(text));
        const corvane::filtering::InstallResult result = co_await install;
        if (!result.ok())
            std::fprintf(stderr, "  (refused: %s)\n", qPrintable(result.error().key));
        over = true;
        done.quit();
    }(store, input, done, over);
    if (!over)
        done.exec();
}

// N user scripts of 250 page expressions each in the store, installed while the input is built;
// the store's first page load runs then too, so the row times the next one.
// The client of the user-script stores below, which fetch nothing: one for the run.
corvane::platform::HttpClient &storeClient()
{
    static corvane::platform::HttpClient *const client = new corvane::platform::HttpClient;
    return *client;
}

corvane::filtering::UserScriptService *&expressionStore()
{
    static corvane::filtering::UserScriptService *store = nullptr;
    return store;
}

QString storeOfExpressions(int scripts)
{
    expressionStore() = new corvane::filtering::UserScriptService(storeClient());
    for (int script = 0; script < scripts; ++script) {
        QString text = QStringLiteral("// ==UserScript==\n// @name Many %1\n// @match https://*/*\n// @run-at document-end\n").arg(script);
        for (int i = 0; i < 250; ++i)
            text += QStringLiteral("// @exclude /^https:\\/\\/s%1-%2\\.test\\//\n").arg(script).arg(i);
        installScript(text + QStringLiteral("// ==/UserScript==\nmain();\n"), *expressionStore());
    }
    const QString page = QStringLiteral("https://news.test/today");
    (void)expressionStore()->matchingScripts(page, QStringLiteral("document-end"), false);
    return page;
}

QString storeAnswer(int units)
{
    QString out = QStringLiteral(R"({"results": [)");
    for (int i = 0; i < 30; ++i)
        out += QStringLiteral(R"({"slug": "s%1", "name": {"en-US": "n%1"}},)").arg(i);
    out += repeated(QStringLiteral("[{}],"), units);
    return out + QStringLiteral("{}]}");
}

// The web store's page: N cards without an id, which the reader looks at and skips.
QString storePage(int units)
{
    return repeated(QStringLiteral("<div data-item-id=\"\"><h2 class=\"CiI2if\">x</h2></div>\n"), units);
}

// A tool server's event stream: one data line of N spaces, then the answer.
QString toolStream(int units)
{
    return QStringLiteral("data:") + QString(units, u' ') + QStringLiteral("\n\ndata: {\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n\n");
}

// A tool server's tool list of N entries without a name.
QString toolList(int units)
{
    return QStringLiteral(R"({"jsonrpc":"2.0","id":1,"result":{"tools":[)") + repeated(QStringLiteral(R"({"description":"no name"},)"), units)
           + QStringLiteral(R"({"name":"w"}]}})");
}

// A translation answer of N escapes to undo.
QString translationAnswer(int units)
{
    return QStringLiteral(R"({"responseStatus":200,"responseData":{"translatedText":")") + repeated(QStringLiteral("&amp;lt;&#39;&quot; "), units)
           + QStringLiteral("\"}}");
}

// The metadata block read as the installer read it before: two expressions, the block's searched
// from every opener and the line's from every "//" (the "before" rows).
void metaByPattern(const QString &text)
{
    static const QRegularExpression block(QStringLiteral("//\\s*==UserScript==([\\s\\S]*?)//\\s*==/UserScript=="),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression line(QStringLiteral("//\\s*@(\\S+)\\s+(.*)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch found = block.match(text);
    if (!found.hasMatch())
        return;
    for (const QString &raw : found.captured(1).split(QLatin1Char('\n')))
        (void)line.match(raw.trimmed()).hasMatch();
}

// N exclusion patterns made of shape (%1 the pattern's number), kept for matchExcluded, and the page
// they are matched against, after a first load.
QStringList &excludes()
{
    static QStringList patterns;
    return patterns;
}

void matchExcluded(const QString &page)
{
    for (const QString &pattern : std::as_const(excludes()))
        (void)corvane::filtering::UserScriptService::match(pattern, page);
}

QString excludedPage(int units, const QString &shape)
{
    for (int i = 0; i < units; ++i)
        excludes() << shape.arg(i);
    const QString page = QStringLiteral("https://www.page.test/watch?v=1");
    matchExcluded(page);
    return page;
}

// A small JPEG with units comments of 64 KiB between its start and its header (each one kept by
// the reader as it goes to the header), as its bytes in a Latin-1 text.
QString jpegAfterComments(int units)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    const QByteArray jpeg = buffer.data();
    const QByteArray comment = QByteArray("\xff\xfe\xff\xff", 4) + QByteArray(65533, 'c');
    return QString::fromLatin1(jpeg.left(2) + comment.repeated(units) + jpeg.mid(2));
}

// A 16 px PNG with units compressed texts of nearly 8 MB each (the most its reader inflates for
// one) between its header and its data, as its bytes in a Latin-1 text.
QString pngOfCompressedTexts(int units)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QByteArray png = buffer.data();
    const QByteArray typed = QByteArray("zTXtk\0\0", 7) + qCompress(QByteArray(7'900'000, '\0'), 9).mid(4);
    QByteArray text(4, '\0');
    qToBigEndian<quint32>(quint32(typed.size() - 4), text.data());
    text.append(typed);
    char crc[4];
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))), crc);
    text.append(crc, 4);
    return QString::fromLatin1(png.left(8 + 25) + text.repeated(units) + png.mid(8 + 25));
}

// A 546-byte progressive JPEG whose frame claims units x units pixels.
QString progressiveJpegClaiming(int units)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    QByteArray jpeg = buffer.data();
    const qsizetype frame = jpeg.indexOf(QByteArray("\xff\xc2", 2));
    qToBigEndian<quint16>(quint16(std::min(units, 65535)), jpeg.data() + frame + 5);
    qToBigEndian<quint16>(quint16(std::min(units, 65535)), jpeg.data() + frame + 7);
    return QString::fromLatin1(jpeg);
}

QString squarePng(int side);

// An icon file whose list says 16 px, holding a black PNG of units pixels, square.
QString iconHoldingSquarePng(int units)
{
    const QByteArray png = squarePng(int(std::sqrt(double(units)))).toLatin1();
    QByteArray entry(16, '\0');
    entry[0] = 16;
    entry[1] = 16;
    entry[4] = 1;
    entry[6] = 32;
    qToLittleEndian<quint32>(quint32(png.size()), entry.data() + 8);
    qToLittleEndian<quint32>(quint32(6 + 16), entry.data() + 12);
    return QString::fromLatin1(QByteArray("\0\0\1\0\1\0", 6) + entry + png);
}

// A vector drawing of units shapes, as a page serves it under a picture's name.
QString drawingOfShapes(int units)
{
    return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="200">)")
           + repeated(QStringLiteral(R"(<g><rect width="1" height="1"/></g>)"), units) + QStringLiteral("</svg>");
}

// Where savedDownload wrote the last file.
QString &savedPath()
{
    static QString path;
    return path;
}

// The input saved as a downloaded file named name (written before the measure starts); the text
// is handed on as well, so that the row counts the file's bytes.
QString savedDownload(const QString &name, const QString &bytes)
{
    static QTemporaryDir dir;
    savedPath() = dir.path() + u'/' + name;
    QFile file(savedPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.toLatin1()) < 0)
        std::abort();
    return bytes;
}

void measureDownloadedPicture(const QString &)
{
    const QString &path = savedPath();
    const QSize size = corvane::downloadsui::MediaInfoFormat::imageHeaderSize(path);
    std::fprintf(stderr, "  (%s)\n", size.isValid() ? qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())) : "no size");
}

void measureDownloadedPictureByName(const QString &)
{
    const QString &path = savedPath();
    const QSize size = QImageReader(path).size();
    std::fprintf(stderr, "  (%s)\n", size.isValid() ? qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())) : "no size");
}

// A black PNG of side x side pixels (8-bit RGB, every row unfiltered), as bytes held in a Latin-1
// string; its rows are deflated as they are made, so that building it holds no picture. Above the
// decoder's pixel limit only the header is right: the decoder refuses it there.
QString squarePng(int side)
{
    const bool whole = qint64(side) * side <= corvane::platform::BoundedImage::kLargestSourcePixels;
    return QString::fromLatin1(whole ? corvane::testsupport::blackPng(side) : corvane::testsupport::blackPng(side, 1, 1));
}

// N rules that are each an expression with nothing a token index can key on.
QString regexRules(int units)
{
    QString out;
    for (int i = 0; i < units; ++i)
        out += QStringLiteral("/[a-z]+%1[0-9]*\\.js/\n").arg(i);
    return out;
}

// The network rules a row read from its list while building its input.
QList<corvane::filtering::DnrRule> &listRules()
{
    static QList<corvane::filtering::DnrRule> rules;
    return rules;
}

// The matcher a row made of its list while building its input.
std::shared_ptr<corvane::filtering::DnrMatcher> &listMatcher()
{
    static std::shared_ptr<corvane::filtering::DnrMatcher> made;
    return made;
}

// The video site's search page of N video results. The page is parsed while the input is built;
// the row times the results read from the parsed page, on a worker as the client reads them.
std::optional<corvane::platform::HtmlDocument> &searchDocument()
{
    static std::optional<corvane::platform::HtmlDocument> document;
    return document;
}

// A text as a page script's value reaches its reader: JSON-quoted, as the engine's value is
// turned into JSON text.
QString quotedValue(const QString &text)
{
    const QByteArray list = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(list.mid(1, list.size() - 2));
}

// Page text a hostile page serves: quotes, backslashes, markup and letters past ASCII, 1 KiB a unit.
QString hostileText(int units)
{
    const QString unit = QStringLiteral("<p class=\"x\">\u00e9\u4e00 \\ \"q\" ") + QString(1000, u'w') + QStringLiteral("</p>\n");
    return repeated(unit, units);
}

// An own world's outbox as the view collects it: N letters of 8 KiB on the user-script bridge (the
// outbox holds at most 500 letters and 4 Mi characters between two collections; 16x is at both).
QString worldMail(int units)
{
    const QString letter = quotedValue(QStringLiteral("{\"t\":\"\u00e9\\\"") + QString(8 * 1024 - 12, u'm') + QStringLiteral("\"}"));
    QString out = QStringLiteral("[");
    for (int i = 0; i < units; ++i)
        out += (i ? QStringLiteral(",[\"") : QStringLiteral("[\"")) + corvane::webview::PageChannels::UserScriptBridge + QStringLiteral("\",")
               + letter + u']';
    return out + u']';
}

// The reader view's extraction script's value: the article as JSON text, quoted once more.
QString readerArticle(int units)
{
    const QJsonObject article{{QStringLiteral("title"), QStringLiteral("t")}, {QStringLiteral("content"), hostileText(units)}, {QStringLiteral("textContent"), QStringLiteral("x")}};
    return quotedValue(QString::fromUtf8(QJsonDocument(article).toJson(QJsonDocument::Compact)));
}

// A value a page's script hands back, as the view's engine holds it when the answer arrives.
QJSValue &scriptValue()
{
    static QJSValue value;
    return value;
}

QString scriptValueOf(const QString &script)
{
    static QJSEngine *engine = new QJSEngine;
    scriptValue() = engine->evaluate(script);
    return engine->globalObject().property(QStringLiteral("JSON")).property(QStringLiteral("stringify")).call({scriptValue()}).toString();
}

// The view's reading of that value, as it reads a script run as it stands: the walk and the
// engine's conversion on the UI thread, a large plain value written out as JSON text on a worker,
// the result handed back on this thread.
void convertScriptValue(const QString &)
{
    corvane::webview::BoundedScriptRuns runs;
    const corvane::webview::BoundedScriptRuns::Run run = runs.start(1, QStringLiteral("0"), int(corvane::webview::ScriptWorld::Application));
    (void)runs.rerunFor(1, QVariant(QStringLiteral("E")));
    runs.finish(1, QVariant::fromValue(std::exchange(scriptValue(), QJSValue())));
    while (!run.result.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!run.result.result().ok)
        std::fprintf(stderr, "  (refused: %s)\n", qPrintable(run.result.result().error));
}

// The answer of a script in the form the view runs it: the page (a script engine here) writes the
// value out under the limits, and hands over one text.
QString boundedAnswerOf(const QString &script)
{
    static QJSEngine *engine = new QJSEngine;
    return engine->evaluate(corvane::webview::boundedScript(script)).toString();
}

// What the UI thread does with that answer (a script run in the view's own world): the engine's hops each copy the text once (renderer to
// view, view to the script callback), then the view reads it, on a worker when it is long, and the
// caller's result comes back on this thread.
void readBoundedAnswer(const QString &answer)
{
    const QString handed(answer.constData(), answer.size());
    const QVariant received = QString(handed.constData(), handed.size());
    corvane::webview::BoundedScriptRuns runs;
    const corvane::webview::BoundedScriptRuns::Run run = runs.start(1, QStringLiteral("0"), int(corvane::webview::ScriptWorld::Application));
    runs.finish(1, received);
    while (!run.result.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!run.result.result().ok)
        std::fprintf(stderr, "  (refused: %s)\n", qPrintable(run.result.result().error));
}

// A script's answer in the page's own world as the view runs it there: the document took the walk
// at its creation (before any script of the page, which here replaces the functions the walk would
// use), and the script is handed to it as one expression; the page writes the value out under the
// limits and refuses one past them itself.
QString pageWorldAnswerOf(const QString &script)
{
    static auto *runs = new corvane::webview::BoundedScriptRuns;
    static QJSEngine *page = [] {
        auto *engine = new QJSEngine;
        engine->evaluate(runs->pageWalk());
        engine->evaluate(QStringLiteral("JSON.stringify = Object.keys = function () { return 'page'; };"));
        return engine;
    }();
    return page->evaluate(runs->start(1, script, int(corvane::webview::ScriptWorld::Main)).script).toString();
}

// The page keeps the value as cvValue; the input is N KiB, so that its size grows as the value's.
QString pageValueOfSize(const QString &value, int units)
{
    (void)pageWorldAnswerOf(QStringLiteral("(cvValue = %1, 0)").arg(value));
    return QString(units * 1024, u'x');
}

// The answer of a page's walk, taken while a row's input is built.
QString &walkAnswer()
{
    static QString answer;
    return answer;
}

// What the UI thread does with that answer: the engine's two copies of the text, then the view's
// reading of it (on a worker when long), the result handed back on this thread.
void readPageWorldAnswer(const QString &answer)
{
    const QString handed(answer.constData(), answer.size());
    const QVariant received = QString(handed.constData(), handed.size());
    corvane::webview::BoundedScriptRuns runs;
    const corvane::webview::BoundedScriptRuns::Run run = runs.start(1, QStringLiteral("0"), int(corvane::webview::ScriptWorld::Main));
    runs.finish(1, received);
    while (!run.result.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!run.result.result().ok)
        std::fprintf(stderr, "  (refused: %s)\n", qPrintable(run.result.result().error));
}

// The sizes of a hostile page's text result at 1x, 4x and 16x: 64, 256 and 500 Mi characters (the
// last near the longest text the engines make).
int hostileResultMi(int units)
{
    return std::min(units, 500);
}

// document.cookie of a page that set N cookies of 4 KiB (the engine keeps at most 180 a site).
QString cookieText(int units)
{
    QStringList cookies;
    for (int i = 0; i < units; ++i)
        cookies.append(QStringLiteral("c%1=").arg(i) + QString(4090, u'v'));
    return quotedValue(cookies.join(QStringLiteral("; ")));
}

QString searchPage(int units)
{
    QString items;
    for (int i = 0; i < units; ++i)
        items += QStringLiteral(R"(%1{"videoRenderer":{"videoId":"%3","title":{"runs":[{"text":"clip %2"}]},)"
                                R"("ownerText":{"runs":[{"text":"maker","navigationEndpoint":{"browseEndpoint":{"browseId":"UC%2"}}}]},)"
                                R"("lengthText":{"simpleText":"1:23"},"viewCountText":{"simpleText":"1,234 views"},)"
                                R"("thumbnail":{"thumbnails":[{"url":"https://i.x.test/%2.jpg","width":120,"height":90}]}}})")
                     .arg(i ? QStringLiteral(",") : QString())
                     .arg(i)
                     .arg(QStringLiteral("v%1").arg(i, 10, 10, QLatin1Char('0')));
    const QString html = QStringLiteral("<!doctype html><html><body><script>var ytInitialData = "
                                        "{\"contents\":{\"twoColumnSearchResultsRenderer\":{\"primaryContents\":{\"sectionListRenderer\":"
                                        "{\"contents\":[{\"itemSectionRenderer\":{\"contents\":[")
                         + items + QStringLiteral("]}}]}}}}};</script></body></html>");
    searchDocument() = corvane::platform::HtmlDocument::parse(html);
    return html;
}

void readSearchResults(const QString &)
{
    try {
        const corvane::videosite::SearchPage page(*std::exchange(searchDocument(), std::nullopt));
        if (page.searchContent().isEmpty())
            std::fprintf(stderr, "  (no results)\n");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "  (refused: %s)\n", e.what());
    }
}

// The cues a row read while building its input.
corvane::video::CueList &loadedCues()
{
    static corvane::video::CueList cues;
    return cues;
}

// The helper processes a row starts (the page parser's, and any other the program spawns), as
// posix_spawn hands them over: when it returns, each runs its own program in memory of its own.
std::mutex &helperLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<pid_t> &helperPids()
{
    static std::vector<pid_t> pids;
    return pids;
}

} // namespace

// Every posix_spawn of this process comes here first, so that the helpers can be measured.
extern "C" int posix_spawn(pid_t *pid, const char *path, const posix_spawn_file_actions_t *actions, const posix_spawnattr_t *attributes,
                           char *const argv[], char *const envp[])
{
    using Spawn = int (*)(pid_t *, const char *, const posix_spawn_file_actions_t *, const posix_spawnattr_t *, char *const[], char *const[]);
    static const auto real = reinterpret_cast<Spawn>(dlsym(RTLD_NEXT, "posix_spawn"));
    pid_t started = 0;
    const int result = real(&started, path, actions, attributes, argv, envp);
    if (result == 0) {
        const std::lock_guard<std::mutex> held(helperLock());
        helperPids().push_back(started);
    }
    if (pid)
        *pid = started;
    return result;
}

namespace {

// The peak resident size of one process, from its own figures (0 once it is gone, or when it is
// no longer this process's child: its number given to another).
long processPeakKb(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
    FILE *status = std::fopen(path, "re");
    if (!status)
        return 0;
    long peak = 0;
    long parent = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        std::sscanf(line, "PPid: %ld", &parent);
        std::sscanf(line, "VmHWM: %ld", &peak);
    }
    std::fclose(status);
    return parent == long(getpid()) ? peak : 0;
}

// The largest peak of the helpers started while it lives, read from each one's own figures every
// quarter millisecond until it ends. The system's count for children that were waited for
// (RUSAGE_CHILDREN) cannot serve: a helper spawned shares the memory of the process that starts
// it until it runs its own program, and the system counts that memory as the helper's too, so a
// helper started by a row holding a 300 MB input would seem to have taken 300 MB more.
class HelperPeaks {
public:
    HelperPeaks()
        : m_sampler([this] {
            while (!m_stop) {
                sample();
                std::this_thread::sleep_for(std::chrono::microseconds(250));
            }
            sample();
        })
    {
    }
    ~HelperPeaks() { (void)finish(); }
    // The peak, once the last reading is taken.
    long finish()
    {
        m_stop = true;
        if (m_sampler.joinable())
            m_sampler.join();
        return m_peakKb;
    }

private:
    void sample()
    {
        std::vector<pid_t> pids;
        {
            const std::lock_guard<std::mutex> held(helperLock());
            pids = helperPids();
        }
        for (const pid_t pid : pids)
            m_peakKb = std::max(m_peakKb.load(), processPeakKb(pid));
    }
    std::atomic_bool m_stop = false;
    std::atomic_long m_peakKb = 0;
    std::thread m_sampler;
};

// The bytes of text in UTF-8, counted without a copy of it: the copy would be the largest thing a
// row refused at once ever held (a lone surrogate is written as U+FFFD, three bytes).
long long utf8Bytes(const QString &text)
{
    long long bytes = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x80) {
            bytes += 1;
        } else if (u < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

// A list read as the rebuild's worker reads it (compact rules, the element-hiding index, the hosts'
// look-up and the request hook's whole rules, compiled, ranked, capped and indexed), then the first
// request after that rebuild, which only matches with them. Prints how long each part took; with
// asBefore, also how long that request took when it built the rules itself (before the worker made
// them), timed first and let go before the worker's share.
struct FirstRequest {
    const char *address;
    const char *type;
    const char *pageHost;
};
Case readAndMatched(const char *name, int baseUnits, std::function<QString(int units)> build,
                    FirstRequest request = {"https://x.ad7.example/a.js", "script", "page.test"}, bool asBefore = false)
{
    return {name, baseUnits, std::move(build),
            [request, asBefore](const QString &input) {
                using namespace corvane::filtering;
                const QUrl url(QString::fromLatin1(request.address));
                const QString type = QString::fromLatin1(request.type);
                const QString pageHost = QString::fromLatin1(request.pageHost);
                QElapsedTimer clock;
                clock.start();
                ParsedFilters parsed;
                (void)parseListText(input, 0, parsed, true);
                const QString hosts = std::move(parsed.blockedHosts);
                const QList<DnrRule> network = std::move(parsed.network);
                // The index stays held, as the service holds it while the first request is matched.
                const IndexedFilters indexed = indexFilters(std::move(parsed), false);
                const qint64 readMs = clock.restart();
                const std::shared_ptr<const HostLookup> lookup = HostLookup::build(hosts);
                const qint64 lookupMs = clock.restart();
                qint64 beforeMs = -1;
                if (asBefore) {
                    DnrCompiler::invalidate();
                    clock.restart();
                    const DnrMatcher built(DnrCompiler::compile({}, network, lookup));
                    if (built.match(url, type, QStringLiteral("GET"), pageHost) == DnrMatcher::Verdict::Allow)
                        std::abort();
                    beforeMs = clock.elapsed();
                    DnrCompiler::invalidate();
                }
                clock.restart();
                const std::shared_ptr<const RequestRules> made = RequestRules::make({{}, network, lookup});
                const qint64 madeMs = clock.restart();
                const bool blocked = made->matcher->match(url, type, QStringLiteral("GET"), pageHost) != DnrMatcher::Verdict::Allow;
                const qint64 requestMs = clock.elapsed();
                std::fprintf(stderr, "  worker: read %lld ms, %lld hosts looked up in %lld ms, %lld + %lld rules made in %lld ms; first request %lld ms",
                             static_cast<long long>(readMs), static_cast<long long>(lookup->size()),
                             static_cast<long long>(lookupMs), static_cast<long long>(made->compiled->block.size()),
                             static_cast<long long>(made->compiled->allow.size()), static_cast<long long>(madeMs),
                             static_cast<long long>(requestMs));
                if (asBefore)
                    std::fprintf(stderr, " (built by the request itself: %lld ms)", static_cast<long long>(beforeMs));
                if (indexed.parsed.droppedNetworkRules > 0)
                    std::fprintf(stderr, "; %lld request rule(s) dropped", static_cast<long long>(indexed.parsed.droppedNetworkRules));
                if (indexed.parsed.droppedCosmeticRules > 0)
                    std::fprintf(stderr, "; %lld hiding rule(s) dropped at the sites' caps",
                                 static_cast<long long>(indexed.parsed.droppedCosmeticRules));
                std::fputc('\n', stderr);
                if (!blocked)
                    std::abort();
            },
            true};
}

// In a child: build the input, parse it once, write "milliseconds peak-growth-KiB bytes UI-ms" to fd.
void measure(const Case &item, int units, int fd)
{
    const QString input = item.build(units);
    // The peak so far set back to what the process holds now, so that the parse's peak is not hidden
    // under the memory its input's making took and gave back.
    if (FILE *clear = std::fopen("/proc/self/clear_refs", "we")) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
    const long before = peakKb();
    auto helpers = std::make_unique<HelperPeaks>();
    QElapsedTimer timer;
    timer.start();
    double blockMs = 0;
    if (item.onWorker || item.ownWorker) {
        std::atomic_bool done = false;
        QEventLoop loop;
        // The UI thread's heartbeat: the longest gap between its beats is the row's block.
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        qint64 last = timer.nsecsElapsed();
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            const qint64 now = timer.nsecsElapsed();
            blockMs = std::max(blockMs, double(now - last) / 1e6);
            last = now;
            if (done)
                loop.quit();
        });
        tick.start();
        if (item.ownWorker) {
            QTimer::singleShot(0, &loop, [&] {
                item.parse(input);
                done = true;
            });
            loop.exec();
        } else {
            std::thread worker([&] {
                item.parse(input);
                done = true;
            });
            loop.exec();
            worker.join();
        }
    } else {
        item.parse(input);
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!item.onWorker && !item.ownWorker)
        blockMs = ms;
    // The peak first, then the input's size: nothing the measure itself makes is counted.
    const long helperPeakKb = helpers->finish();
    const long grownKb = std::max(peakKb() - before, helperPeakKb);
    char line[160];
    const int length = std::snprintf(line, sizeof line, "%.3f %ld %lld %.3f\n", ms, grownKb, utf8Bytes(input), blockMs);
    if (write(fd, line, std::size_t(length)) < 0)
        _exit(2);
}

bool runSize(const Case &item, int units, double &ms, long &kb, long long &bytes, double &blockMs)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        measure(item, units, pipeFds[1]);
        _exit(0);
    }
    close(pipeFds[1]);
    char buffer[160] = {};
    const ssize_t got = read(pipeFds[0], buffer, sizeof buffer - 1);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got > 0 && std::sscanf(buffer, "%lf %ld %lld %lf", &ms, &kb, &bytes, &blockMs) == 4;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Pages are parsed on workers, each in the capped reader helper: a page past its limits ends
    // as "too complex" (said on the error stream), within its processor time of 2 s a MiB.
    const QList<Case> cases{
        {"html: unclosed <div>", 100'000, [](int units) { return repeated(QStringLiteral("<div>"), units); }, parseHtml, true},
        {"html: <span> x5000 then <em>x</em>", 20'000,
         [](int units) { return repeated(QStringLiteral("<span>"), 5000) + repeated(QStringLiteral("<em>x</em>"), units); },
         parseHtml, true},
        {"html: closed <div><p>x</p></div>", 50'000,
         [](int units) { return repeated(QStringLiteral("<div><p>x</p></div>"), units); }, parseHtml, true},
        {"html: <span><div></span>", 5'000, [](int units) { return repeated(QStringLiteral("<span><div></span>"), units); },
         parseHtml, true},
        {"html: <select><style></select> then <div>", 1'000,
         [](int units) {
             return repeated(QStringLiteral("<select><style></select>"), units) + repeated(QStringLiteral("<div>"), 5 * units);
         },
         parseHtml, true},
        {"html: 1000 <b a..> reopened by <div>x</div>", 1'000, formattingReopened, parseHtml, true},
        {"html: one tag with N attributes", 8'500, manyAttributes, parseHtml, true},
        {"html: </x> under 5990 open <span>", 100'000,
         [](int units) { return repeated(QStringLiteral("<span>"), 5990) + repeated(QStringLiteral("</x>"), units); },
         parseHtml, true},
        {"html: <html aN> repeated", 90'000, [](int units) { return repeatedTag(QStringLiteral("html"), QString(), units); },
         parseHtml, true},
        {"html: <body aN><i>x</i> repeated", 50'000,
         [](int units) { return repeatedTag(QStringLiteral("body"), QStringLiteral("<i>x</i>"), units); }, parseHtml, true},
        {"html: one tag naming 100 attributes N times", 100'000, attributesNamedAgain, parseHtml, true},
        {"html: </x> under 5990 <span>, a comment past the body", 100'000,
         [](int units) {
             return repeated(QStringLiteral("<span>"), 5990) + QStringLiteral("</body><!---->") + repeated(QStringLiteral("</x>"), units);
         },
         parseHtml, true},
        {"html: text under 6000 <div> with <b> open", 100'000,
         [](int units) { return repeated(QStringLiteral("<div>"), 6000) + QStringLiteral("<b>") + QString(units, u'x'); }, parseHtml,
         true},
        // Shapes beyond the first list: tables, templates and foreign content that each take their
        // own insertion modes, long attribute values, comments and character references.
        {"html: nested <table><tr><td>", 20'000, [](int units) { return repeated(QStringLiteral("<table><tr><td>"), units); },
         parseHtml, true},
        {"html: nested <template>", 50'000, [](int units) { return repeated(QStringLiteral("<template>"), units); }, parseHtml, true},
        {"html: <svg> then nested <g>", 100'000, [](int units) { return QStringLiteral("<svg>") + repeated(QStringLiteral("<g>"), units); },
         parseHtml, true},
        {"html: <math> then nested <mi><mtext>", 50'000,
         [](int units) { return QStringLiteral("<math>") + repeated(QStringLiteral("<mi><mtext>"), units); }, parseHtml, true},
        {"html: <svg><foreignObject><table> nested", 10'000,
         [](int units) { return repeated(QStringLiteral("<svg><foreignObject><table><td>"), units); }, parseHtml, true},
        {"html: one attribute value of N &amp;", 100'000,
         [](int units) { return QStringLiteral("<p a=\"") + repeated(QStringLiteral("&amp;"), units) + QStringLiteral("\">"); }, parseHtml, true},
        {"html: text of N unknown named references", 100'000,
         [](int units) { return QStringLiteral("<p>") + repeated(QStringLiteral("&notinx"), units); }, parseHtml, true},
        {"html: text of N out-of-range &#...;", 50'000,
         [](int units) { return QStringLiteral("<p>") + repeated(QStringLiteral("&#99999999999;"), units); }, parseHtml, true},
        {"html: N comments between tags", 100'000, [](int units) { return repeated(QStringLiteral("<!--c--><i>"), units); },
         parseHtml, true},
        {"html: one unclosed comment", 1'000'000, [](int units) { return QStringLiteral("<p><!--") + QString(units, u'-'); },
         parseHtml, true},
        {"html: <svg> with N CDATA sections", 50'000,
         [](int units) { return QStringLiteral("<svg>") + repeated(QStringLiteral("<![CDATA[x]]><g>"), units); }, parseHtml, true},
        {"html: N <a> reopened in <table>", 20'000,
         [](int units) { return QStringLiteral("<table>") + repeated(QStringLiteral("<a><tr>"), units); }, parseHtml, true},
        {"html: misnested <b><p>x</b>", 20'000, [](int units) { return repeated(QStringLiteral("<b><p>x</b>"), units); }, parseHtml, true},
        {"html: text foster-parented out of <table><tr>", 50'000,
         [](int units) { return QStringLiteral("<table>") + repeated(QStringLiteral("<tr>x<i>"), units); }, parseHtml, true},
        {"html: <select> of N <option><optgroup>", 50'000,
         [](int units) { return QStringLiteral("<select>") + repeated(QStringLiteral("<option><optgroup>"), units); }, parseHtml, true},
        {"html: ordinary page, 300 scripts, 165k elements", 300, ordinaryPage,
         parseHtml, true},
        // Scripts nested in svg around one text, each one's text read as the site readers do.
        {"html: N svg <script> nested around 1 MB, each read", 50,
         [](int units) { return QStringLiteral("<svg>") + repeated(QStringLiteral("<script>"), units) + QString(1'000'000, u'x'); },
         readScripts, true},
        // Ordinary pages of other kinds: a long table of unclosed cells, an svg-heavy page, a page
        // that is mostly whitespace, and text full of NUL characters.
        {"html: long table, N rows of 5 cells", 8'000,
         [](int units) {
             return QStringLiteral("<table>") + repeated(QStringLiteral("<tr><td>1<td><a href=/r>row</a><td>x<td>12.5<td>ok\n"), units)
                    + QStringLiteral("</table><video src=/clip.mp4>");
         },
         parseHtml, true},
        {"html: N inline <svg> of 30 paths", 30,
         [](int units) {
             const QString path = QStringLiteral("<path d=\"") + repeated(QStringLiteral("L12 34 "), 40) + QStringLiteral("\"/>");
             return repeated(QStringLiteral("<svg viewBox=\"0 0 100 100\"><g fill=none>") + repeated(path, 30) + QStringLiteral("</g></svg>\n"), units)
                    + QStringLiteral("<video src=/clip.mp4>");
         },
         parseHtml, true},
        {"html: mostly whitespace between N <p>", 200,
         [](int units) { return repeated(QStringLiteral("<p>x</p>") + repeated(QStringLiteral(" \n\t"), 2'000), units); }, parseHtml, true},
        {"html: text of N NUL characters and tags", 30'000,
         [](int units) { return QStringLiteral("<p>") + repeated(QStringLiteral("\0x\0<b>\0</b>"), units); }, parseHtml, true},
        // The same at 11 MB, which the helper's memory must hold whole (its 4x and 16x are past it).
        {"html: ordinary page, 1200 scripts, 660k elements", 1'200, ordinaryPage, parseHtml, true},
        // A long table of unclosed cells at 8.5 MB (120,000 rows), held whole the same way.
        {"html: table of N rows of 5 cells (8.5 MB)", 120'000,
         [](int units) {
             return QStringLiteral("<table>") + repeated(QStringLiteral("<tr><td>120000<td><a href=/rows/120000>row</a><td>x<td>12.5<td>done ok\n"), units)
                    + QStringLiteral("</table><video src=/clip.mp4>");
         },
         parseHtml, true},
        // Answers' JSON: decoded on workers; keys found by hash, nesting past 512 refused unbuilt.
        {"json: object of N keys", 20'000, manyKeys, decodeJson, true},
        // Lists whose values each take far more than their text: the decoder's tree cap refuses the
        // text before it is built (an ordinary answer of the same size is built whole).
        {"json: list of N empty objects (tree cap)", 350'000,
         [](int units) { return QStringLiteral("[") + repeated(QStringLiteral("{},"), units) + QStringLiteral("{}]"); }, decodeJson, true},
        {"json: list of N one-key objects (tree cap)", 130'000,
         [](int units) { return QStringLiteral("[") + repeated(QStringLiteral("{\"a\":0},"), units) + QStringLiteral("{}]"); }, decodeJson,
         true},
        {"json: ordinary answer of N results", 9'500,
         [](int units) {
             return QStringLiteral("[")
                    + repeated(QStringLiteral(R"({"videoId":"abcdefghijk","title":{"runs":[{"text":"A video of some length"}]},"viewCount":"1234567"},)"), units)
                    + QStringLiteral("{}]");
         },
         decodeJson, true},
        {"json: page object of N empty objects (tree cap)", 350'000,
         [](int units) { return QStringLiteral("var ytInitialData = {\"a\":[") + repeated(QStringLiteral("{},"), units) + QStringLiteral("{}]};"); },
         [](const QString &input) { (void)corvane::videosite::StringUtility::extractJson(input, QStringLiteral("var ytInitialData = ")); }, true},
        {"cloud: reply of N one-key objects (tree cap)", 130'000,
         [](int units) { return QStringLiteral("[") + repeated(QStringLiteral("{\"a\":0},"), units) + QStringLiteral("{}]"); },
         readCloudAnswer, true},
        // An imported settings file (up to the 64 MiB import limit), read on the import's worker.
        {"settings file: N small lists (tree cap)", 130'000,
         [](int units) { return QStringLiteral(R"({"prefs":{"theme":"dark"},"x":[)") + repeated(QStringLiteral("[1],"), units) + QStringLiteral("1]}"); },
         [](const QString &input) { (void)corvane::accounts::TransferFiles::settingsFromJson(input); }, true},
        {"passwords: JSON file of N small lists (tree cap)", 130'000,
         [](int units) { return QStringLiteral("[") + repeated(QStringLiteral("[1],"), units) + QStringLiteral("{}]"); },
         [](const QString &input) { (void)corvane::accounts::PasswordFiles::parsePasswordFile(input); }, true},
        {"json: a number of N digits", 250'000, [](int units) { return QStringLiteral("{\"n\":") + QString(units, u'9') + u'}'; },
         decodeJson, true},
        {"ffprobe: an answer of N tags (output cap)", 20'000, probeAnswer, readProbe, true},
        // The library reads its stored lists on its worker.
        {"tracks: N stored favourites", 5'000, storedTracks, readTracks, true},
        // Service answers the program reads on workers (readOffThread), each under its cap: the cloud
        // document store (16 MiB; its typed fields walked on the worker after the parse),
        // the extension stores (8 MiB), tool servers (8 MiB) and the translation service (4 MiB).
        {"cloud: reply of N typed entries", 10'000, cloudReply, readCloudAnswer, true},
        {"cloud: the same, parsed and fields decoded", 10'000, cloudReply, decodeCloudFields, true},
        {"cloud: reply of N maps 300 deep, long names", 3, cloudDeepReply, decodeCloudFields, true},
        // Each entry names its keys twice, and every hundredth is a bare text where a map belongs.
        {"cloud: reply of N entries, keys twice, wrong types", 10'000,
         [](int units) {
             QString values;
             for (int i = 0; i < units; ++i) {
                 values += i % 100 == 50
                               ? QStringLiteral(R"("x",)")
                               : QStringLiteral(
                                     R"({"mapValue":{"fields":{"url":{"stringValue":"https://a.test/%1"},"url":{"stringValue":"https://b.test/%1"},"n":{"integerValue":"%1"},"n":{"booleanValue":true}}}},)")
                                     .arg(i);
             }
             values.chop(1);
             return QStringLiteral(R"({"name":"d","fields":{"history":{"arrayValue":{"values":[)") + values
                    + QStringLiteral("]}}}}");
         },
         decodeCloudFields, true},
        {"store: add-on answer, 30 then N junk", 100'000, storeAnswer,
         [](const QString &input) { (void)corvane::extensions::ExtensionCatalogService::readFirefoxAnswer(input.toUtf8()); }, true},
        {"store: web-store page of N idless cards", 10'000, storePage,
         [](const QString &input) { (void)corvane::extensions::ExtensionCatalogService::readChromeAnswer(input.toUtf8()); }, true},
        {"tools: stream line of N spaces", 500'000, toolStream,
         [](const QString &input) { (void)corvane::assistant::OsselMcpService::parseSse(input.toUtf8(), 1); }, true},
        // The stream's bytes are made with the input, so that the row measures the reader alone.
        {"tools: stream of N line breaks", 500'000,
         [](int units) {
             const QString stream = QString(units, u'\n') + QStringLiteral("data: {\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n\n");
             answerBody() = stream.toUtf8();
             return stream;
         },
         [](const QString &) { (void)corvane::assistant::OsselMcpService::parseSse(answerBody(), 1); }, true},
        {"tools: list of N nameless tools", 20'000, toolList,
         [](const QString &input) { (void)corvane::assistant::OsselMcpService::parseJsonEnvelope(input.toUtf8(), 1); }, true},
        {"tools: answer of N small lists (tree cap)", 130'000,
         [](int units) { return QStringLiteral("[") + repeated(QStringLiteral("[1],"), units) + QStringLiteral(R"({"jsonrpc":"2.0","id":1,"result":{}}])"); },
         [](const QString &input) { (void)corvane::assistant::OsselMcpService::parseJsonEnvelope(input.toUtf8(), 1); }, true},
        // The assistant's instant answers (2 MiB) and the search suggestions (512 KiB), on workers.
        {"assistant: instant answer of N topics", 10'000,
         [](int units) {
             return QStringLiteral(R"({"AbstractText":"a","RelatedTopics":[)")
                    + repeated(QStringLiteral(R"({"Text":"t","FirstURL":"https://a.test/"},)"), units) + QStringLiteral("{}]}");
         },
         readJsonAnswer, true},
        {"assistant: reader page of N unclosed [a", 64'000,
         [](int units) { return QStringLiteral("Markdown Content:\n") + repeated(QStringLiteral("[a"), units); },
         [](const QString &input) { (void)corvane::assistant::OsselBrainService::summaryBullets(input); }, true},
        {"suggestions: reply of N suggestions", 4'000,
         [](int units) { return QStringLiteral(R"(["q",[)") + repeated(QStringLiteral(R"("suggestion",)"), units) + QStringLiteral(R"("x"]])"); },
         [](const QString &input) { (void)corvane::navigation::SearchSuggestions::parseReply(input.toUtf8()); }, true},
        {"translation: answer of N escapes", 12'000, translationAnswer,
         [](const QString &input) { (void)corvane::desktop::PageTranslationService::readAnswer("application/json; charset=utf-8", input.toUtf8()); },
         true},
        // The music catalogues' reply of the artwork and track-length lookups (4 MiB), decoded on a
        // worker; page messages under the channel's 256 KiB, carrying N small lists besides their fields.
        {"artwork: catalogue reply of N results", 2'000,
         [](int units) {
             return QStringLiteral(R"({"resultCount":1,"results":[)")
                    + repeated(QStringLiteral(R"({"trackName":"t","artistName":"a","artworkUrl100":"https://is1.test/x/100x100bb.jpg","trackTimeMillis":1},)"), units)
                    + QStringLiteral("{}]}");
         },
         [](const QString &input) {
             const QJsonArray results = corvane::audio::catalogue::resultsOf(QJsonDocument::fromJson(input.toUtf8()), "results");
             (void)corvane::audio::catalogue::itunesHits(results, true);
         },
         true},
        {"autofill: sign-in message and N small lists", 4'000,
         [](int units) { return QStringLiteral(R"({"token":"t0k","username":"u","password":"p","x":[)") + repeated(QStringLiteral("[1],"), units) + QStringLiteral("1]}"); },
         [](const QString &input) { (void)corvane::accounts::autofillmessages::decodeCapturedLogin(input, QStringLiteral("t0k")); }},
        {"find: counts message and N small lists", 4'000,
         [](int units) { return QStringLiteral(R"({"current":1,"total":2,"x":[)") + repeated(QStringLiteral("[1],"), units) + QStringLiteral("1]}"); },
         [](const QString &input) { (void)corvane::browser::pagetoolsmessages::decodeFindCounts(input); }},
        // Own worlds' mail and page scripts' values, read where the program reads them: the mail
        // and the extension's answer on the UI thread (both capped), the reader view's article and
        // the assistant's page text on a worker.
        {"own world: mail of N 8 KiB letters", 31, worldMail,
         [](const QString &input) { (void)corvane::webview::PageChannels::readWorldMail(input); }},
        {"page script: reader article of N KiB", 1'024, readerArticle,
         [](const QString &input) { (void)corvane::desktop::ReaderModePageState::decodeArticle(input); }, true},
        {"page script: assistant's page text of N KiB", 1'024, [](int units) { return quotedValue(hostileText(units)); },
         [](const QString &input) { (void)corvane::assistant::OsselPageContext::decodeScriptResult(input); }, true},
        // 16x is at the answer's cap.
        {"page script: extension's tab answer of N KiB", 64,
         [](int units) { return quotedValue(QStringLiteral(R"({"ok":true,"value":)") + quotedValue(hostileText(units)) + u'}'); },
         [](const QString &input) { (void)corvane::extensions::extmessages::tabScriptAnswer(input); }},
        // A page script's value as the view reads it when run as it stands: walked and taken from
        // the engine on the UI thread, written out as JSON text on a worker when large; 16x is
        // within the caps (8 Mi characters, 100,000 values), the nesting row goes past 64 levels
        // at 16x.
        {"page script value: text of N KiB", 500, [](int units) { return scriptValueOf(u'(' + quotedValue(hostileText(units)) + u')'); },
         convertScriptValue, false, true},
        {"page script value: N small objects", 2'000,
         [](int units) { return scriptValueOf(QStringLiteral("Array(%1).fill(0).map(function(_, i){return {k: 'v' + i};})").arg(units)); },
         convertScriptValue, false, true},
        {"page script value: N levels of arrays", 5,
         [](int units) { return scriptValueOf(QStringLiteral("JSON.parse('['.repeat(%1) + ']'.repeat(%1))").arg(units)); },
         convertScriptValue, false, true},
        // The same values as the view now runs them: the page writes them out under the limits
        // and refuses them itself; the UI thread takes one text (the engine's copies of it
        // included) and the view reads it on a worker when long. 16x is 960k small objects and a
        // text of 16 Mi characters.
        {"page script value, bounded in the page: N small objects", 60'000,
         [](int units) {
             return boundedAnswerOf(QStringLiteral("Array(%1).fill(0).map(function(_, i){return {k: 'v' + i};})").arg(units));
         },
         readBoundedAnswer, false, true},
        {"page script value, bounded in the page: text of N KiB", 1'024,
         [](int units) { return boundedAnswerOf(QStringLiteral("'\u00e9a\"'.repeat(%1 * 1024 / 3)").arg(units)); }, readBoundedAnswer,
         false, true},
        // A script result of the page's own world, as the view runs it there (one expression handed
        // to the walk the document took at its creation): a hostile page's text of 64, 256 and 500
        // Mi characters is refused in the page, and N small objects are past the 100,000 values at
        // 16x; the UI thread takes one short text. Beside it, the same text taken whole and checked
        // on the UI thread, as a script run as it stands is.
        {"script result, page's world: N Mi characters", 64,
         [](int units) { return pageWorldAnswerOf(QStringLiteral("'a'.repeat(%1 * 1024 * 1024)").arg(hostileResultMi(units))); },
         readPageWorldAnswer, false, true},
        {"script result, page's world: N small objects", 6'000,
         [](int units) {
             return pageWorldAnswerOf(QStringLiteral("Array(%1).fill(0).map(function(_, i){return {k: 'v' + i};})").arg(units));
         },
         readPageWorldAnswer, false, true},
        // The page's own share of it, the walk run in the page: a typed array or a text object of N
        // Mi elements (made by the page beforehand; the input stands for its size, N KiB) has as
        // many keys, and is refused from its length without listing them.
        {"page's walk: typed array of N Mi elements", 4,
         [](int units) { return pageValueOfSize(QStringLiteral("new Uint8Array(%1 * 1024 * 1024)").arg(units), units); },
         [](const QString &) { (void)pageWorldAnswerOf(QStringLiteral("cvValue")); }},
        {"page's walk: text object of N Mi letters", 4,
         [](int units) { return pageValueOfSize(QStringLiteral("new String('a'.repeat(%1 * 1024 * 1024))").arg(units), units); },
         [](const QString &) { (void)pageWorldAnswerOf(QStringLiteral("cvValue")); }},
        // The same wrapped in a Proxy, which answers for them and whose length cannot be read: its
        // numbered keys are asked one at a time, and past the values allowed it is refused unlisted.
        {"page's walk: typed array of N Mi elements in a Proxy", 4,
         [](int units) { return pageValueOfSize(QStringLiteral("new Proxy(new Uint8Array(%1 * 1024 * 1024), {})").arg(units), units); },
         [](const QString &) { (void)pageWorldAnswerOf(QStringLiteral("cvValue")); }},
        {"page's walk: text object of N Mi letters in a Proxy", 4,
         [](int units) { return pageValueOfSize(QStringLiteral("new Proxy(new String('a'.repeat(%1 * 1024 * 1024)), {})").arg(units), units); },
         [](const QString &) { (void)pageWorldAnswerOf(QStringLiteral("cvValue")); }},
        // What asking costs an ordinary object of numbered keys: N thousand of them, each asked
        // before the list is made, and all within the values allowed (48 thousand keys and values).
        // The walk runs in the page's engine, beside the UI thread: it is run while the input is
        // built and its time printed apart; the row measures what the UI thread does with its answer.
        {"page's walk: object of N thousand numbered keys", 3,
         [](int units) {
             const QString input = pageValueOfSize(
                 QStringLiteral("(function () { var o = {}; for (var i = 0; i < %1 * 1000; i++) o[i] = 1; return o; })()").arg(units), units);
             QElapsedTimer clock;
             clock.start();
             walkAnswer() = pageWorldAnswerOf(QStringLiteral("cvValue"));
             std::fprintf(stderr, "  (the walk in the page's engine, not the UI thread: %lld ms, an answer of %lld characters)\n",
                          static_cast<long long>(clock.elapsed()), static_cast<long long>(walkAnswer().size()));
             return input;
         },
         [](const QString &) { readPageWorldAnswer(walkAnswer()); }, false, true},
        {"script result as it stands: N Mi characters", 64,
         [](int units) { return scriptValueOf(QStringLiteral("'a'.repeat(%1 * 1024 * 1024)").arg(hostileResultMi(units))); },
         convertScriptValue, false, true},
        // Readers of page scripts' values: the saved page's text, the developer tools' page source
        // (quoted twice), the developer panel's run answer and the cookie jar's document.cookie;
        // 16x is at the value's cap. All but the cookies (180 at most) are decoded on a worker.
        {"page script: saved page's text of N KiB", 500, [](int units) { return quotedValue(hostileText(units)); },
         [](const QString &input) { (void)corvane::desktop::PageSaver::pageText(input); }, true},
        {"page script: devtools page source of N KiB", 500, [](int units) { return quotedValue(quotedValue(hostileText(units))); },
         [](const QString &input) { (void)corvane::desktop::DevToolsPageState::replyText(input); }, true},
        {"page script: developer panel's answer of N KiB", 500,
         [](int units) { return quotedValue(QStringLiteral(R"({"ok":true,"value":)") + quotedValue(hostileText(units)) + u'}'); },
         [](const QString &input) { (void)corvane::chrome::DeveloperPanelState::runResultText(input); }, true},
        {"page script: cookie jar's N cookies of 4 KiB", 11, cookieText,
         [](const QString &input) { (void)corvane::webview::CookieJar::parseCookieText(corvane::webview::CookieJar::decodeJsString(input)); }},
        {"extraction: N media items of 40 keys (cap)", 1'000, extractionAnswer, readExtraction, true},
        // The audio library's stored lists, read at load on the library's worker (the UI thread
        // only hands the texts over and takes the lists back).
        {"library: stored favourites of N tracks", 20'000, storedFavourites,
         [](const QString &input) { loadStoredLibrary(corvane::library::LibraryService::kFavouritesKey, input); }, false, true},
        {"library: stored favourites, to a million", 62'500, storedFavourites,
         [](const QString &input) { loadStoredLibrary(corvane::library::LibraryService::kFavouritesKey, input); }, false, true},
        {"library: N copies of one stored favourite", 20'000,
         [](int units) { return QStringLiteral("[") + repeated(QStringLiteral(R"({"kind":"youtube","ref":"same","title":"t"},)"), units) + QStringLiteral("{}]"); },
         [](const QString &input) { loadStoredLibrary(corvane::library::LibraryService::kFavouritesKey, input); }, false, true},
        {"library: stored playlist of N tracks", 20'000,
         [](int units) { return QStringLiteral(R"([{"id":"p","name":"P","tracks":)") + storedFavourites(units) + QStringLiteral("}]"); },
         [](const QString &input) { loadStoredLibrary(corvane::library::LibraryService::kPlaylistsKey, input); }, false, true},
        {"library: stored favourites nesting N deep", 100'000,
         [](int units) { return QStringLiteral("[") + repeated(QStringLiteral("["), units) + repeated(QStringLiteral("]"), units) + QStringLiteral("]"); },
         [](const QString &input) { loadStoredLibrary(corvane::library::LibraryService::kFavouritesKey, input); }, false, true},
        {"library: a pull of N favourites merged", 5'000, pulledTracks, mergePulledTracks, false, true},
        {"library: freeing N stored favourites (quit, delete all data)", 10'000, storedFavourites, loadAndFreeStoredLibrary, false, true},
        {"bookmarks: a file of N links imported", 62'500, bookmarkFile, importBookmarkFile, false, true},
        {"bookmarks: one link under N nested folders", 100'000, nestedBookmarkFolders, importBookmarkFile, false, true},
        // 16x is just under the 64 MiB a bookmark file may have: the links are joined as they are
        // read, so that the read holds no more of them than the list keeps.
        {"bookmarks: a file of N links, to the import limit", 50'000, bookmarkFile, importBookmarkFile, false, true},
        {"json: [[[...]]] (decoder)", 2'000'000,
         [](int units) { return repeated(QStringLiteral("["), units) + repeated(QStringLiteral("]"), units); }, decodeJson, true},
        // The permission review (run on a worker where the install asks, and where a package is
        // prepared): the manifest is refused on the size the archive states, before it is inflated.
        {"package: manifest inflating to N MiB", 16, inflatingPackage,
         [](const QString &input) { (void)corvane::filtering::UserScriptService::inspectCrxBytes(input.toLatin1(), std::nullopt); }, true},
        {"package: messages of N names", 20'000, packageMessages, resolvePackageName, true},
        {"package: N files of long names (entry cap)", 1'000, packageOfEntries, reviewPackage, true},
        {"package: manifest of N distinct permissions", 6'000, packageOfPermissions, reviewPackage, true},
        {"package: review rows of N addresses of one site", 2'500, packageOfOneSiteHosts, reviewRows, false, true},
        // The site extractors' own steps, every request answered by the input from 127.0.0.1: the
        // pages are read up to the body cap (16x is just under it).
        {"sites: embed page of N KiB naming \"hls\" (dailymotion)", 1'984,
         [](int kib) { return keyedPage(kib, QStringLiteral("\"hls\":\"")); },
         [](const QString &input) { extractFrom(&corvane::extractors::MultiPlatformDownloadService::dailymotion, "https://www.dailymotion.com/video/x8abcd1", input); },
         false, true},
        {"sites: stream page of N KiB naming \"source\" (kick)", 1'984,
         [](int kib) { return keyedPage(kib, QStringLiteral("\"source\":\"")); },
         [](const QString &input) { extractFrom(&corvane::extractors::MultiPlatformDownloadService::kick, "https://kick.com/streamer/clips/clip_1", input); },
         false, true},
        {"sites: track page naming N script bundles", 200,
         [](int units) {
             QString page = QStringLiteral("<html><head>");
             for (int i = 0; i < units; ++i)
                 page += QStringLiteral("<script src=\"https://a-v2.sndcdn.com/assets/%1-b.js\"></script>").arg(i);
             return page + QStringLiteral("</head></html>");
         },
         [](const QString &input) { extractFrom(&corvane::extractors::MultiPlatformDownloadService::soundcloud, "https://soundcloud.com/artist/night-drive", input); },
         false, true},
        {"sites: video page of N unclosed <meta og:title>", 2'000,
         [](int units) { return QStringLiteral("<html><head>") + repeated(QStringLiteral("<meta property='og:title' "), units); },
         [](const QString &input) { extractFrom(&corvane::extractors::MultiPlatformDownloadService::vk, "https://vk.com/video-1_2", input); },
         false, true},
        // An installed extension's page as its popup opens it (the wrapper is written on the UI
        // thread, before the page is shown).
        {"extension page: N unclosed <meta http-equiv=", 2'000,
         [](int units) { return repeated(QStringLiteral("<meta http-equiv="), units) + QStringLiteral(">content-security-policy'"); },
         wrapExtensionPage},
        {"extension page: N unclosed <link rel=", 2'000,
         [](int units) { return repeated(QStringLiteral("<link rel="), units) + QStringLiteral(">'stylesheet'"); }, wrapExtensionPage},
        {"extension page: <script src=\"./ x N\">", 20'000,
         [](int units) { return QStringLiteral("<script src=\"") + repeated(QStringLiteral("./"), units) + QStringLiteral("a.js\"></script>"); },
         wrapExtensionPage},
        {"extension style: N unclosed url(", 4'000, [](int units) { return repeated(QStringLiteral("url("), units); }, wrapExtensionStyle},
        // Subtitle files of N one-letter cues, up to the file cap at 16x, read as the viewer loads
        // one on a worker.
        {"srt: N tiny cues", 28'000,
         [](int units) {
             QString text;
             for (int i = 0; i < units; ++i)
                 text += QStringLiteral("%1\n00:00:01,000 --> 00:00:02,000\nx\n\n").arg(i);
             return text;
         },
         [](const QString &input) { (void)corvane::video::SubtitleFormats::parseSrt(input); }, true},
        {"webvtt: N tiny cues", 38'000,
         [](int units) { return QStringLiteral("WEBVTT\n\n") + repeated(QStringLiteral("00:01.000 --> 00:02.000\nx\n\n"), units); },
         [](const QString &input) { (void)corvane::video::SubtitleFormats::parseWebVtt(input); }, true},
        {"captions: nested <p>", 4'000, nestedCues,
         [](const QString &input) { (void)corvane::videosite::ClosedCaptionClient::parseTrack(input); }, true},
        {"timed text: unclosed <text start=\"1\">", 16'384,
         [](int units) { return repeated(QStringLiteral("<text start=\"1\">"), units); },
         [](const QString &input) { (void)corvane::video::YouTubeSubtitleService::parseTimedTextXml(input); }, true},
        {"timed text: the same, old pattern", 1'024,
         [](int units) { return repeated(QStringLiteral("<text start=\"1\">"), units); }, timedTextByPattern},
        {"timed text: good cues", 16'384,
         [](int units) { return repeated(QStringLiteral("<text start=\"1.5\" dur=\"2\">a &amp; b</text>"), units); },
         [](const QString &input) { (void)corvane::video::YouTubeSubtitleService::parseTimedTextXml(input); }, true},
        {"videosite: search page of N results, read", 2'500, searchPage, readSearchResults, true},
        // Page JSON: the brace scanner over an object that never closes, and the decoder over one
        // that nests as deep as its text allows.
        {"json: page object that never closes", 200'000,
         [](int units) { return QStringLiteral("var ytInitialData = ") + repeated(QStringLiteral("{\"a\":"), units); },
         [](const QString &input) { (void)corvane::videosite::StringUtility::extractJson(input, QStringLiteral("var ytInitialData = ")); }},
        {"json: page object nesting [[[...]]]", 50'000,
         [](int units) {
             return QStringLiteral("var ytInitialData = {\"a\":") + repeated(QStringLiteral("["), units)
                    + repeated(QStringLiteral("]"), units) + QStringLiteral("};");
         },
         [](const QString &input) { (void)corvane::videosite::StringUtility::extractJson(input, QStringLiteral("var ytInitialData = ")); }},
        // Subtitle files (read on a worker as the viewer loads one): the tag and override-block
        // removers over a run that never closes, and a block of lines with no timing that the
        // timing search walks.
        {"srt: cue text of unclosed <", 250'000,
         [](int units) { return QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n") + repeated(QStringLiteral("<"), units) + u'\n'; },
         [](const QString &input) { (void)corvane::video::SubtitleFormats::parseSrt(input); }, true},
        {"srt: one block of lines without a timing", 50'000,
         [](int units) { return repeated(QStringLiteral("00:00:01,000 -> x\n"), units); },
         [](const QString &input) { (void)corvane::video::SubtitleFormats::parseSrt(input); }, true},
        {"webvtt: cue text of unclosed tags", 100'000,
         [](int units) { return QStringLiteral("WEBVTT\n\n00:01.000 --> 00:02.000\n") + repeated(QStringLiteral("<b"), units) + u'\n'; },
         [](const QString &input) { (void)corvane::video::SubtitleFormats::parseWebVtt(input); }, true},
        {"ass: dialogue of unclosed {", 250'000,
         [](int units) {
             return QStringLiteral("[Script Info]\nDialogue: 0,0:00:01.00,0:00:02.00,,,,,,,") + repeated(QStringLiteral("{"), units) + u'\n';
         },
         [](const QString &input) { (void)corvane::video::SubtitleFormats::parseAss(input); }, true},
        // Playlists and manifests (read on workers): many segments up to the segment cap (16x is past
        // it), one attribute list that never ends its quote, and representations under nested
        // adaptation sets.
        {"m3u8: #EXTINF segments", 7'000,
         [](int units) { return QStringLiteral("#EXTM3U\n#EXT-X-TARGETDURATION:1\n") + repeated(QStringLiteral("#EXTINF:1,\ns.ts\n"), units); },
         hlsPlaylist, true},
        {"m3u8: variant attributes, unclosed quote", 100'000,
         [](int units) {
             return QStringLiteral("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1,CODECS=\"") + repeated(QStringLiteral("a,"), units)
                    + QStringLiteral("\nv.m3u8\n");
         },
         hlsPlaylist, true},
        {"mpd: nested <AdaptationSet>", 2'000,
         [](int units) {
             return kDashHead + repeated(QStringLiteral("<AdaptationSet>"), units) + kDashRepresentation
                    + repeated(QStringLiteral("</AdaptationSet>"), units) + QStringLiteral("</Period></MPD>");
         },
         dashStreams, true},
        {"mpd: sibling <Representation>s", 2'000,
         [](int units) {
             return kDashHead + QStringLiteral("<AdaptationSet>") + repeated(kDashRepresentation, units)
                    + QStringLiteral("</AdaptationSet></Period></MPD>");
         },
         dashStreams, true},
        // A thousand segments the set hands down to each representation: the product grows with
        // the representations until the manifest's segment cap refuses it (16x is past it).
        {"mpd: set's 1000 segments x representations", 70,
         [](int units) {
             return kDashHead + QStringLiteral("<AdaptationSet><SegmentList><SegmentTimeline><S r=\"999\"/></SegmentTimeline>")
                    + repeated(QStringLiteral("<SegmentURL media=\"s\"/>"), 1000) + QStringLiteral("</SegmentList>")
                    + repeated(kDashRepresentation, units) + QStringLiteral("</AdaptationSet></Period></MPD>");
         },
         dashStreams, true, false, true},
        // What a hostile server sends the video-site client as a manifest, read on a worker as the
        // client reads it: each limit refuses its row at 16x (or sooner) with a clear error.
        {"mpd: a timeline of N <S/> (element cap)", 100'000,
         [](int units) {
             return kDashHead + QStringLiteral("<AdaptationSet><SegmentList><SegmentTimeline>") + repeated(QStringLiteral("<S/>"), units)
                    + QStringLiteral("</SegmentTimeline></SegmentList>") + kDashRepresentation + QStringLiteral("</AdaptationSet></Period></MPD>");
         },
         dashStreams, true},
        {"mpd: N <S r=\"1000000\"/> (segment cap)", 1'000,
         [](int units) {
             return kDashHead + QStringLiteral("<AdaptationSet><SegmentList><SegmentTimeline>") + repeated(QStringLiteral("<S d=\"1\" r=\"1000000\"/>"), units)
                    + QStringLiteral("</SegmentTimeline>") + repeated(QStringLiteral("<SegmentURL media=\"s\"/>"), 4)
                    + QStringLiteral("</SegmentList>") + kDashRepresentation + QStringLiteral("</AdaptationSet></Period></MPD>");
         },
         dashStreams, true},
        {"mpd: nested <Period> (depth cap)", 20'000,
         [](int units) { return kDashHead + repeated(QStringLiteral("<Period>"), units) + u'x' + repeated(QStringLiteral("</Period>"), units) + QStringLiteral("</Period></MPD>"); },
         dashStreams, true},
        {"mpd: one element of N attributes", 100'000,
         [](int units) {
             return kDashHead + QStringLiteral("<AdaptationSet><Representation id=\"1\" mimeType=\"video/mp4\" ") + repeated(QStringLiteral("a=\"\" "), units)
                    + QStringLiteral("/></AdaptationSet></Period></MPD>");
         },
         dashStreams, true},
        {"mpd: nested entities referenced N times", 10'000,
         [](int units) {
             QString doctype = QStringLiteral("<!DOCTYPE MPD [<!ENTITY l0 \"lol\">");
             for (int i = 1; i < 10; ++i)
                 doctype += QStringLiteral("<!ENTITY l%1 \"%2\">").arg(i).arg(repeated(QStringLiteral("&l%1;").arg(i - 1), 10));
             return doctype + QStringLiteral("]><MPD><BaseURL>https://x.test/") + repeated(QStringLiteral("&l9;"), units)
                    + QStringLiteral("</BaseURL><Period><AdaptationSet>") + kDashRepresentation + QStringLiteral("</AdaptationSet></Period></MPD>");
         },
         dashStreams, true},
        {"m3u8 master: N segment lines (line cap)", 10'000,
         [](int units) { return QStringLiteral("#EXTM3U\n#EXT-X-INDEPENDENT-SEGMENTS\n") + repeated(QStringLiteral("#EXTINF:1,\ns.ts\n"), units); },
         hlsMaster, true},
        {"m3u8 master: N streams (stream cap)", 256,
         [](int units) {
             return QStringLiteral("#EXTM3U\n#EXT-X-INDEPENDENT-SEGMENTS\n")
                    + repeated(QStringLiteral("#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=1x1\nhttps://m.test/itag/18/sgovp/clen%3D1/i.m3u8\n"), units);
         },
         hlsMaster, true},
        {"m3u8 master: one line of N attributes", 4'000,
         [](int units) { return QStringLiteral("#EXTM3U\n#EXT-X-STREAM-INF:") + repeated(QStringLiteral("A=1,"), units) + QStringLiteral("\nu\n"); },
         hlsMaster, true},
        {"captions: a track of N empty cues (element cap)", 50'000,
         [](int units) { return QStringLiteral("<timedtext><body>") + repeated(QStringLiteral("<p/>"), units) + QStringLiteral("</body></timedtext>"); },
         [](const QString &input) {
             try {
                 (void)corvane::videosite::ClosedCaptionClient::parseTrack(input);
             } catch (...) {
             }
         },
         true},
        // Synced lyrics as the lyrics server's answer holds them, read on a worker.
        {"lrc: N time tags on one line (tag cap)", 5'000,
         [](int units) { return repeated(QStringLiteral("[00:01.00]"), units) + QStringLiteral("sung"); },
         [](const QString &input) { (void)corvane::video::LrcLyricsService::parseLrc(input); }, true},
        {"lrc: N timed lines (line cap)", 4'000,
         [](int units) {
             QString text;
             for (int i = 0; i < units; ++i)
                 text += QStringLiteral("[%1:%2.00]words of line %3\n").arg(i / 60 % 100, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')).arg(i);
             return text;
         },
         [](const QString &input) { (void)corvane::video::LrcLyricsService::parseLrc(input); }, true},
        {"lrc: one line of N characters, no tag", 256 * 1024,
         [](int units) { return QStringLiteral("[00:01.00]") + QString(units, u'w'); },
         [](const QString &input) { (void)corvane::video::LrcLyricsService::parseLrc(input); }, true},
        // A user script's metadata block, as the install review reads it on the UI thread: openers
        // that never close, one line the key pattern starts at again and again, and a large block
        // of ordinary lines.
        // 16x is the 32 MiB a request takes in. Before, the answer's JSON was quoted a second time
        // (and, earlier still, on the UI thread); now once, and a script past the page's cap is
        // answered "response too large".
        {"userscript: answer of N KiB of quotes made for the page, quoted twice (before)", 2'048, quotesAnswer,
         makeAnswerScriptQuotedTwice, true},
        {"userscript: answer of N KiB of quotes made for the page", 2'048, quotesAnswer, makeAnswerScript, true},
        // At 16x the longest answer of quotes the page is still given whole.
        {"userscript: answer of N KiB of quotes, 16x just within the cap", 1'500, quotesAnswer, makeAnswerScript, true},
        {"userscript: answer of N KiB of control bytes, quoted twice (before)", 2'048, controlAnswer,
         makeAnswerScriptQuotedTwice, true},
        {"userscript: answer of N KiB of control bytes made for the page", 2'048, controlAnswer, makeAnswerScript, true},
        {"userscript: answer of N KiB of plain text made for the page", 2'048,
         [](int units) {
             answerBody() = QByteArray(qsizetype(units) * 1024, 'a');
             return QString::fromLatin1(answerBody());
         },
         makeAnswerScript, true},
        {"userscript: N unclosed ==UserScript== openers", 2'000,
         [](int units) { return repeated(QStringLiteral("// ==UserScript==\n"), units) + QStringLiteral("alert(1)\n"); },
         [](const QString &input) { (void)corvane::filtering::UserScriptService::parseMeta(input); }},
        {"userscript: one meta line of N //@", 10'000,
         [](int units) {
             return QStringLiteral("// ==UserScript==\n// ") + repeated(QStringLiteral("//@"), units) + QStringLiteral("\n// ==/UserScript==\n");
         },
         [](const QString &input) { (void)corvane::filtering::UserScriptService::parseMeta(input); }},
        {"userscript: N unclosed openers, old pattern", 2'000,
         [](int units) { return repeated(QStringLiteral("// ==UserScript==\n"), units) + QStringLiteral("alert(1)\n"); },
         metaByPattern},
        {"userscript: one meta line of N //@, old pattern", 10'000,
         [](int units) {
             return QStringLiteral("// ==UserScript==\n// ") + repeated(QStringLiteral("//@"), units) + QStringLiteral("\n// ==/UserScript==\n");
         },
         metaByPattern},
        // The same block installed: read on the store's worker, so the UI thread's figure is what
        // it does around the read (taking the entry, keeping it).
        {"userscript: next load, N x 250 page expressions in the store", 10, storeOfExpressions,
         [](const QString &page) { (void)expressionStore()->matchingScripts(page, QStringLiteral("document-end"), false); }, false,
         false, true},
        {"userscript: install of a block of N description lines", 22'500,
         [](int units) {
             return QStringLiteral("// ==UserScript==\n// @name n\n// @match https://a.test/*\n")
                    + repeated(QStringLiteral("// @description ") + QString(84, u'x') + QStringLiteral("\n"), units)
                    + QStringLiteral("// ==/UserScript==\nmain();\n");
         },
         [](const QString &input) { installScript(input, *new corvane::filtering::UserScriptService(storeClient())); }, false, true},
        // Read as the store reads a block it keeps, on its worker.
        {"userscript: N ordinary @match lines", 20'000,
         [](int units) {
             return QStringLiteral("// ==UserScript==\n// @name n\n") + repeated(QStringLiteral("// @match https://*.x.test/*\n"), units)
                    + QStringLiteral("// ==/UserScript==\n");
         },
         [](const QString &input) { (void)corvane::filtering::UserScriptService::parseMeta(input); }, true},
        // A page opened while a script excludes N pages: the injector matches the address against
        // every pattern at each load. The first load runs while building; the next is timed.
        {"userscript: next load against N @exclude globs", 2'000, [](int units) { return excludedPage(units, QStringLiteral("*x%1.test/*")); },
         matchExcluded, false, false, true},
        // A script excluding N pages by expression, installed as the sheet installs it: the store keeps
        // no script of more expressions than a page load may try (the worst it keeps is the row of
        // N x 250 above), so past that the install is refused with its message.
        {"userscript: install of N @exclude expressions", 2'000,
         [](int units) {
             QString text = QStringLiteral("// ==UserScript==\n// @name Excluding\n// @match https://*/*\n");
             for (int i = 0; i < units; ++i)
                 text += QStringLiteral("// @exclude /x%1\\.test\\//\n").arg(i);
             return text + QStringLiteral("// ==/UserScript==\nmain();\n");
         },
         [](const QString &input) { installScript(input, *new corvane::filtering::UserScriptService(storeClient())); }, false, true},
        // A picture from outside (cover, catalogue art, site icon) of N pixels, black so that its file
        // stays small (16x is the decoder's pixel limit; past it only the header is read).
        {"image: PNG of N pixels, square", 1'048'576, [](int units) { return squarePng(int(std::sqrt(double(units)))); },
         [](const QString &input) { (void)corvane::platform::BoundedImage::decode(input.toLatin1(), QSize(256, 256)); }, true},
        // A downloaded file the downloads screen measures: its header read on the probe's worker.
        {"downloads: picture, JPEG after N 64 KiB comments", 25,
         [](int units) { return savedDownload(QStringLiteral("c.jpg"), jpegAfterComments(units)); }, measureDownloadedPicture, true},
        {"downloads: picture, the same, whole file (before)", 25,
         [](int units) { return savedDownload(QStringLiteral("c.jpg"), jpegAfterComments(units)); }, measureDownloadedPictureByName},
        {"downloads: picture, drawing of N shapes as .png", 200'000,
         [](int units) { return savedDownload(QStringLiteral("d.png"), drawingOfShapes(units)); }, measureDownloadedPicture, true},
        {"downloads: picture, the same, by name (before)", 200'000,
         [](int units) { return savedDownload(QStringLiteral("d.png"), drawingOfShapes(units)); }, measureDownloadedPictureByName},
        {"image: JPEG after N 64 KiB comments (decoded)", 25, jpegAfterComments,
         [](const QString &input) { (void)corvane::platform::BoundedImage::decode(input.toLatin1(), QSize(256, 256)); }, true},
        // A PNG's compressed texts: each inflated to the reader's own 8 MB cap before the header
        // was answered (4.7 s per MB of input), on the decoder's worker and the downloads probe's.
        {"image: PNG of N compressed 8 MB texts (decoded)", 10, pngOfCompressedTexts,
         [](const QString &input) { (void)corvane::platform::BoundedImage::decode(input.toLatin1(), QSize(256, 256)); }, true},
        {"downloads: picture, PNG of N compressed 8 MB texts", 10,
         [](int units) { return savedDownload(QStringLiteral("t.png"), pngOfCompressedTexts(units)); }, measureDownloadedPicture, true},
        // A progressive JPEG's reader holds the whole frame at any scale (802 MiB at 16384 px).
        {"image: progressive JPEG claiming N px a side (decoded)", 4'096, progressiveJpegClaiming,
         [](const QString &input) { (void)corvane::platform::BoundedImage::decode(input.toLatin1(), QSize(256, 256)); }, true},
        // An icon's list says 16 px over a PNG of any size (the PNG's own limits were never asked).
        {"image: icon of 16 px holding a PNG of N pixels (decoded)", 1'048'576, iconHoldingSquarePng,
         [](const QString &input) { (void)corvane::platform::BoundedImage::decode(input.toLatin1(), QSize(256, 256)); }, true},
        {"userscript: a load against one @exclude of N stars", 8,
         [](int units) {
             excludes() << QStringLiteral("*a").repeated(units) + QStringLiteral("*b");
             return QStringLiteral("https://b.test/") + QString(2000, u'a');
         },
         matchExcluded},
        {"userscript: one @exclude of N stars, old pattern", 8,
         [](int units) {
             excludes() << QStringLiteral("*a").repeated(units) + QStringLiteral("*b");
             return QStringLiteral("https://b.test/") + QString(2000, u'a');
         },
         [](const QString &page) {
             // The glob as it was matched before: made into an anchored expression.
             QString expr = QRegularExpression::escape(excludes().first());
             expr.replace(QStringLiteral("\\*"), QStringLiteral(".*"));
             const QRegularExpression re(QRegularExpression::anchoredPattern(expr),
                                         QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
             (void)re.match(page).hasMatch();
         }},
        // The shown cue, looked up at each position report of the player over a file of N cues
        // (the file is read while the input is built; the look-up alone is timed).
        {"subtitles: current cue among N (per report)", 30'000,
         [](int units) {
             QString text;
             for (int i = 0; i < units; ++i)
                 text += QStringLiteral("%1\n%2 --> %3\nx\n\n").arg(i + 1).arg(corvane::video::SubtitleFormats::srtTime(qint64(i) * 1'000'000), corvane::video::SubtitleFormats::srtTime(qint64(i) * 1'000'000 + 500'000));
             loadedCues() = corvane::video::SubtitleFormats::parseSrt(text);
             return text;
         },
         [](const QString &) { (void)corvane::video::SubtitleFormats::currentText(loadedCues(), 1, corvane::video::SubtitleFormats::Pick::Last); }},
        // A filter list of N rules no address token indexes (each its own expression), read on a
        // worker, and then one request matched against it (the matcher is made while building).
        {"filters: list of N expression rules (read)", 5'000, regexRules, [](const QString &input) { (void)readAsTheRebuildDoes(input); },
         true},
        {"filters: one request against N expression rules", 5'000,
         [](int units) {
             const QString list = regexRules(units);
             corvane::filtering::DnrCompiler::invalidate();
             listMatcher() = std::make_shared<corvane::filtering::DnrMatcher>(
                 corvane::filtering::DnrCompiler::compile({}, readAsTheRebuildDoes(list).parsed.network));
             return QStringLiteral("https://cdn.page.test/assets/app-1234.js?v=9");
         },
         [](const QString &input) {
             (void)listMatcher()->match(QUrl(input), QStringLiteral("script"), QStringLiteral("GET"), QStringLiteral("page.test"));
         }},
        // A list of N blocks bound to sites by $domain=, N exceptions and N expressions (16x is at the
        // list cap), read before the measure; the first request after it compiles the rules and
        // matches one address.
        {"filters: first request, N $domain= blocks, exceptions, expressions", 15'000,
         [](int units) {
             QStringList lines;
             for (int i = 0; i < units; ++i) {
                 lines << QStringLiteral("||a%1.test^$domain=s%1.test|~t%1.test,script").arg(i)
                       << QStringLiteral("@@||b%1.test^$domain=s%1.test").arg(i)
                       << QStringLiteral("/x%1[0-9]+\\.js/$domain=s%1.test").arg(i);
             }
             const QString list = lines.join(u'\n');
             listRules() = readAsTheRebuildDoes(list).parsed.network;
             return list;
         },
         [](const QString &) {
             corvane::filtering::DnrCompiler::invalidate();
             const corvane::filtering::DnrMatcher matcher(corvane::filtering::DnrCompiler::compile({}, listRules()));
             (void)matcher.match(QUrl(QStringLiteral("https://cdn.s7.test/x7123.js")), QStringLiteral("script"), QStringLiteral("GET"),
                                 QStringLiteral("s7.test"));
         },
         true},
        // The matcher is made while the input is built, so only the match is timed.
        {"list regex /\\/(.*,){12}z/, address z/a,a,...", 256,
         [](int units) {
             (void)matcherWith(kGroupOfRepeats);
             // The z up front lets the rule's plain-text check pass; none follows the commas.
             return QStringLiteral("https://x.test/z/") + repeated(QStringLiteral("a,"), units);
         },
         [](const QString &input) { matchAddress(kGroupOfRepeats, input); }},
        {"list regex /(a+)+bz/, address bz/aaa...!z", 512,
         [](int units) {
             (void)matcherWith(kNestedRepeat);
             // The bz up front lets the rule's plain-text check pass and the z at the end the engine's
             // own check for the last letter; the run of a ends in neither b nor z.
             return QStringLiteral("https://x.test/bz/") + repeated(QStringLiteral("a"), units) + QStringLiteral("!z");
         },
         [](const QString &input) { matchAddress(kNestedRepeat, input); }},
        {"list regex /\\/(.*,){12}z/, unbounded (before)", 256,
         [](int units) { return QStringLiteral("https://x.test/z/") + repeated(QStringLiteral("a,"), units); },
         [](const QString &input) { matchUnbounded(kGroupOfRepeats, input); }},
        {"list regex /(a+)+bz/, unbounded (before)", 512,
         [](int units) { return QStringLiteral("https://x.test/bz/") + repeated(QStringLiteral("a"), units) + QStringLiteral("!z"); },
         [](const QString &input) { matchUnbounded(kNestedRepeat, input); }},
        // The page is decoded and the master playlist read on workers; the endless page stops at the body limit.
        {"sites: generic page of N MiB of 0x8e, charset=EUC-JP", 2,
         [](int mib) { return QString(mib * 1024 * 1024 - 1, QChar(0x8e)); }, genericRaw, false, true},
        {"sites: generic page + master playlist of N streams", 20'000,
         [](int units) { return QStringLiteral("<video src=/v.m3u8>\n#EXTM3U\n") + repeated(QStringLiteral("#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=1x1\nv.m3u8\n"), units); },
         genericFrom, false, true},
        // Shapes tried afresh on the readers above: a password file's fields, lyrics' tags,
        // JSON keys and escapes, caption cues, playlists' lines and a manifest's base addresses.
        {"csv: one unclosed quoted field of N KiB", 64,
         [](int units) { return QStringLiteral("url,username,password\nhttps://a.test,u,\"") + QString(units * 1024, u'a'); },
         [](const QString &input) { (void)corvane::accounts::PasswordFiles::parsePasswordCsv(input); }, true},
        {"csv: N rows of 64 empty fields", 5'000,
         [](int units) { return QStringLiteral("url,username,password\n") + repeated(QString(63, u',') + u'\n', units); },
         [](const QString &input) { (void)corvane::accounts::PasswordFiles::parsePasswordCsv(input); }, true},
        {"csv: N rows of quoted fields with doubled quotes", 5'000,
         [](int units) { return QStringLiteral("url,username,password\n") + repeated(QStringLiteral("\"https://a.test/\"\"\",\"u\"\"\",\"p\"\"\"\"\"\n"), units); },
         [](const QString &input) { (void)corvane::accounts::PasswordFiles::parsePasswordCsv(input); }, true},
        {"lrc: N unclosed [ on one line", 100'000, [](int units) { return repeated(QStringLiteral("["), units) + QStringLiteral("x"); },
         [](const QString &input) { (void)corvane::video::LrcLyricsService::parseLrc(input); }, true},
        {"lrc: N [ar:] metadata lines", 20'000, [](int units) { return repeated(QStringLiteral("[ar:someone]\n"), units) + QStringLiteral("[00:01.00]x"); },
         [](const QString &input) { (void)corvane::video::LrcLyricsService::parseLrc(input); }, true},
        {"lrc: N [mm:ss.xx] of huge minutes", 20'000, [](int units) { return repeated(QStringLiteral("[99999999999999:59.999999]w\n"), units); },
         [](const QString &input) { (void)corvane::video::LrcLyricsService::parseLrc(input); }, true},
        {"json: one key N times", 50'000, [](int units) { return u'{' + repeated(QStringLiteral("\"a\":1,"), units) + QStringLiteral("\"b\":1}"); },
         decodeJson, true},
        {"json: N lone surrogate escapes", 100'000, [](int units) { return QStringLiteral("[\"") + repeated(QStringLiteral("\\ud800"), units) + QStringLiteral("\"]"); },
         decodeJson, true},
        {"json: N distinct keys that share a long prefix", 5'000,
         [](int units) { QString t = QStringLiteral("{"); for (int i = 0; i < units; ++i) t += QStringLiteral("\"%1%2\":0,").arg(QString(200, u'k')).arg(i); return t + QStringLiteral("\"z\":0}"); },
         decodeJson, true},
        {"captions: cue of N <s> spans", 20'000,
         [](int units) { return QStringLiteral("<timedtext><body><p t=\"0\" d=\"1\">") + repeated(QStringLiteral("<s>w </s>"), units) + QStringLiteral("</p></body></timedtext>"); },
         [](const QString &input) { try { (void)corvane::videosite::ClosedCaptionClient::parseTrack(input); } catch (...) {} }, true},
        {"captions: cue of N character references", 50'000,
         [](int units) { return QStringLiteral("<timedtext><body><p t=\"0\" d=\"1\">") + repeated(QStringLiteral("&#x1F600;&amp;"), units) + QStringLiteral("</p></body></timedtext>"); },
         [](const QString &input) { try { (void)corvane::videosite::ClosedCaptionClient::parseTrack(input); } catch (...) {} }, true},
        {"captions: N cues of huge times", 20'000,
         [](int units) { return QStringLiteral("<timedtext><body>") + repeated(QStringLiteral("<p t=\"99999999999999999999\" d=\"-99999999999\">x</p>"), units) + QStringLiteral("</body></timedtext>"); },
         [](const QString &input) { try { (void)corvane::videosite::ClosedCaptionClient::parseTrack(input); } catch (...) {} }, true},
        {"m3u8: N #EXT-X-KEY lines", 20'000,
         [](int units) { return QStringLiteral("#EXTM3U\n#EXT-X-TARGETDURATION:1\n") + repeated(QStringLiteral("#EXT-X-KEY:METHOD=AES-128,URI=\"k\",IV=0x00\n"), units) + QStringLiteral("#EXTINF:1,\ns.ts\n"); },
         hlsPlaylist, true},
        {"m3u8: N #EXTINF of huge durations", 7'000,
         [](int units) { return QStringLiteral("#EXTM3U\n#EXT-X-TARGETDURATION:1\n") + repeated(QStringLiteral("#EXTINF:1e308,\ns.ts\n"), units); },
         hlsPlaylist, true},
        {"mpd: N <BaseURL> of 1 KiB in each of 10 sets", 200,
         [](int units) { return QStringLiteral("<MPD><Period>") + repeated(QStringLiteral("<AdaptationSet>") + repeated(QStringLiteral("<BaseURL>") + QString(1000, u'b') + QStringLiteral("</BaseURL>"), units) + kDashRepresentation + QStringLiteral("</AdaptationSet>"), 10) + QStringLiteral("</Period></MPD>"); },
         dashStreams, true},
        // Imported files and backups (a file another device or browser wrote): 16x of the full
        // entries is just under the 64 MiB a picked file may have.
        // A page that loads itself again 100 times under an address of N KiB and no title, as each
        // finished load records it; then the next visit.
        {"history: a visit after 100 loads of N KiB addresses", 40,
         [](int kib) {
             auto &prefs = *new corvane::platform::PrefsStore;
             visitedPrefs() = &prefs;
             // What those loads leave stored (each visit recorded as recordVisit writes it, the
             // title the address), written at once.
             QJsonArray visits;
             for (int i = 0; i < 100; ++i) {
                 const QString url = QStringLiteral("https://hostile.test/%1?").arg(i) + QString(kib * 1024, u'q');
                 visits.append(QJsonObject{{QStringLiteral("url"), url}, {QStringLiteral("title"), url}, {QStringLiteral("timestamp"), QStringLiteral("2026-01-01T00:00:00.000")}});
             }
             corvane::browser::BrowsingLibrary::writeList(prefs, corvane::browser::BrowsingLibrary::historyKey, visits);
             return QStringLiteral("https://visited.test/page");
         },
         [](const QString &input) {
             corvane::browser::BrowsingLibrary library(*visitedPrefs());
             library.recordVisit(input, QStringLiteral("Visited"), false);
         }},
        {"history: a file of N entries imported", 46'000, historyFile, importHistoryFile, false, true},
        // A history file whose object names its entries again after the list: as nothing, and as a
        // second list.
        {"history: a file of N entries, then \"entries\":null, imported", 46'000,
         [](int units) { return historyFile(units).chopped(1) + QStringLiteral(",\"entries\":null}"); }, importHistoryFile, false, true},
        {"history: a file of N entries named twice imported", 23'000,
         [](int units) {
             const QString file = historyFile(units);
             const qsizetype list = file.indexOf(u'[');
             return file.chopped(1) + QStringLiteral(",\"entries\":") + file.mid(list, file.size() - 1 - list) + u'}';
         },
         importHistoryFile, false, true},
        {"history: a file of N bare addresses imported", 200'000, historyOfAddresses, importHistoryFile, false, true},
        // Just under the tree cap at 1x (the cap refuses 4x and 16x).
        {"history: a file of N bare addresses, near the tree cap", 560'000, historyOfAddresses, importHistoryFile, false, true},
        {"history: 100 entries of N KiB titles imported", 40, historyOfTitles, importHistoryFile, false, true},
        // The next page visit after that import (on the UI thread, as every finished load records one).
        {"history: a visit after 100 entries of N KiB titles", 40,
         [](int kib) {
             auto &prefs = *new corvane::platform::PrefsStore;
             visitedPrefs() = &prefs;
             auto &secrets = *new corvane::platform::FakeSecureStore;
             auto &service = *new corvane::accounts::DataTransferService(secrets, prefs, *new corvane::platform::FakeFilePicker,
                                                                         *new corvane::platform::UnavailableShareSheet);
             (void)QCoro::waitFor(service.importHistoryJson(historyOfTitles(kib)));
             return QStringLiteral("https://visited.test/page");
         },
         [](const QString &input) {
             corvane::browser::BrowsingLibrary library(*visitedPrefs());
             library.recordVisit(input, QStringLiteral("Visited"), false);
         }},

        {"backup: history member of N entries restored", 46'000,
         [](int units) { return zipOf({{"history.json", historyFile(units).toUtf8()}}); }, restoreBackup, false, true},
        {"backup: four members of N MiB of spaces", 4,
         [](int mib) {
             QByteArray spaces(qsizetype(mib) * 1024 * 1024, ' ');
             return zipOf({{"passwords.json", spaces}, {"history.json", spaces}, {"bookmarks.html", spaces}, {"settings.json", spaces}});
         },
         restoreBackup, false, true},
        // A backup another device or a hostile page wrote: many members besides the four read,
        // the four under one name many times, a settings member of N keys, bookmarks nested N deep.
        {"backup: N thousand small members, then the four", 2,
         [](int thousands) {
             QList<std::pair<QByteArray, QByteArray>> files;
             for (int i = 0; i < thousands * 1000; ++i)
                 files.append(std::pair<QByteArray, QByteArray>("extra/" + QByteArray::number(i), "x"));
             for (const auto &[name, bytes] : {std::pair<QByteArray, QByteArray>{"history.json", "[]"}, {"bookmarks.html", "<DL></DL>"}, {"settings.json", "{}"}, {"passwords.json", "[]"}})
                 files.append(std::pair<QByteArray, QByteArray>(name, bytes));
             return zipOf(files);
         },
         restoreBackup, false, true},
        {"backup: the history member named N times", 1'000,
         [](int units) {
             QList<std::pair<QByteArray, QByteArray>> files;
             for (int i = 0; i < units; ++i)
                 files.append(std::pair<QByteArray, QByteArray>("history.json", "[]"));
             return zipOf(files);
         },
         restoreBackup, false, true},
        {"backup: settings member of N keys", 50'000,
         [](int units) {
             QByteArray settings("{");
             for (int i = 0; i < units; ++i)
                 settings += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":{\"type\":\"string\",\"value\":\"v\"}";
             return zipOf({{"settings.json", settings + '}'}});
         },
         restoreBackup, false, true},
        {"backup: bookmarks member of one link under N folders", 2'000,
         [](int units) {
             const QByteArray folders = QByteArray("<DT><H3>f</H3><DL><p>").repeated(units);
             return zipOf({{"bookmarks.html", "<DL><p>" + folders + "<DT><A HREF=\"https://b.test/\">b</A>" + QByteArray("</DL><p>").repeated(units) + "</DL>"}});
         },
         restoreBackup, false, true},
        // At 16x each member is just under the import's cap: 4 x 64 MiB.
        {"backup: four members of N entries, stopped mid-read", 45'000,
         [](int units) {
             const QByteArray history = historyFile(units).toUtf8();
             QJsonArray links;
             for (int i = 0; i < units; ++i)
                 links.append(QJsonObject{{QStringLiteral("url"), QStringLiteral("https://b.test/%1").arg(i)}, {QStringLiteral("title"), QStringLiteral("b")}});
             QByteArray html = corvane::accounts::TransferFiles::bookmarksToNetscapeHtml(links, QDateTime::currentDateTime()).toUtf8();
             html.resize(history.size(), ' ');
             const QByteArray spaces(history.size(), ' ');
             return zipOf({{"passwords.json", spaces}, {"history.json", history}, {"bookmarks.html", html}, {"settings.json", spaces}});
         },
         restoreBackupStopped, false, true},
        // A list whose hiding exceptions name very many sites: as lines of their own, and as the
        // "domain=" lists of one exception of each kind.
        {"filters: N $generichide and N $elemhide exceptions subscribed, pages asked", 100'000, served(hidingExceptions),
         subscribeAndAskHiding, false, true},
        {"filters: one $generichide and one $elemhide of N sites subscribed, pages asked", 100'000, served(hidingExceptionDomains),
         subscribeAndAskHiding, false, true},
        // The same sites named by the "domain=" list of one block and one exception.
        {"filters: one block and one exception of N sites by $domain= subscribed", 100'000,
         served([](int units) -> QString {
             QString block = QStringLiteral("/a.js$script,domain=page.test");
             QString allow = QStringLiteral("@@/a.js?ok$script,domain=page.test");
             for (int i = 0; i < units; ++i) {
                 block += QStringLiteral("|s%1.test").arg(i);
                 allow += QStringLiteral("|e%1.test").arg(i);
             }
             return block + u'\n' + allow + u'\n';
         }),
         subscribeToList, false, true},
        // What the rebuild's worker does with the same list: read into compact rules and indexed.
        {"filters: one $generichide and one $elemhide of N sites (read)", 100'000, hidingExceptionDomains,
         [](const QString &input) {
             corvane::filtering::ParsedFilters parsed;
             (void)corvane::filtering::parseListText(input, 0, parsed, true);
             (void)corvane::filtering::indexFilters(std::move(parsed), false);
         },
         true},
        {"filters: a list of N hosts and N hidden elements subscribed", 60'000, served(hostsAndHidingList), subscribeToList, false, true},
        // What the rebuild's worker does with a kept list: read into compact rules and indexed.
        {"filters: a list of N hosts and N hidden elements (read)", 60'000, hostsAndHidingList,
         [](const QString &input) {
             corvane::filtering::ParsedFilters parsed;
             (void)corvane::filtering::parseListText(input, 0, parsed, true);
             (void)corvane::filtering::indexFilters(std::move(parsed), false);
         },
         true},
        // The first request after a rebuild, with what the rebuild's worker made before it.
        readAndMatched("filters: a list of N hosts and N hidden elements (read, matched)", 60'000, hostsAndHidingList),
        // One enormous line each (a list's lines are not capped, only the list): a request rule
        // bound to N sites, a hiding rule for N sites, a rule of N options, a line of N letters.
        readAndMatched("filters: one rule whose $domain= names N sites (read, matched)", 100'000,
                       [](int units) {
                           QString list = QStringLiteral("/a.js$script,domain=page.test");
                           for (int i = 0; i < units; ++i)
                               list += QStringLiteral("|s%1.test").arg(i);
                           return list + QStringLiteral("\n||x.ad7.example^\n");
                       }),
        readAndMatched("filters: one hiding rule for N sites (read, matched)", 100'000,
                       [](int units) {
                           QString list;
                           for (int i = 0; i < units; ++i)
                               list += QStringLiteral("s%1.test,").arg(i);
                           return list + QStringLiteral("page.test##.ad\n||x.ad7.example^\n");
                       }),
        // The same sites in rules of as many sites as one rule may name.
        readAndMatched("filters: hiding rules for N sites in all, the most each (read, matched)", 100'000,
                       [](int units) {
                           QString list;
                           const int each = int(corvane::filtering::ParsedFilters::kMaxSitesPerHidingRule) - 1;
                           for (int i = 0; i < units; ++i)
                               list += QStringLiteral("s%1.test").arg(i) + ((i + 1) % each == 0 ? QStringLiteral(",page.test##.ad\n") : QStringLiteral(","));
                           return list + QStringLiteral("page.test##.ad\n||x.ad7.example^\n");
                       }),
        readAndMatched("filters: one rule of N options (read, matched)", 100'000,
                       [](int units) {
                           return QStringLiteral("||x.ad7.example^$script") + QStringLiteral(",third-party,~image").repeated(units)
                                  + QStringLiteral("\n||x.ad7.example^\n");
                       }),
        readAndMatched("filters: one line of N KiB of letters (read, matched)", 1'024,
                       [](int units) { return QString(units * 1024, u'a') + QStringLiteral("\n||x.ad7.example^\n"); }),
        // The same for a list of hosts alone: about two million at the list cap.
        readAndMatched("filters: a list of N hosts (read, matched)", 120'000,
                       [](int units) {
                           QString list;
                           for (int i = 0; i < units; ++i)
                               list += QStringLiteral("||ad%1.example^\n").arg(i);
                           return list;
                       }),
        // A list of rules the hook matches as expressions (a path bound to a type and a site, its
        // exception, an expression) at the block cap at 1x, past it at 4x and 16x.
        readAndMatched(
            "filters: a list of N option-bound rules, exceptions and expressions (read, matched)", 3'000,
            [](int units) {
                QString list;
                for (int i = 0; i < units; ++i)
                    list += QStringLiteral("/adpath%1/*$script,domain=site%1.test\n@@/adpath%1/ok/$script\n/banner%1x[0-9]+\\.gif/\n").arg(i);
                return list;
            },
            {"https://cdn.example/adpath7/a.js", "script", "site7.test"}, true),
        // The site-bound list of the first-request row above, read by the rebuild's worker: 16x is
        // at the list's 32 MiB cap.
        readAndMatched(
            "filters: a list of N $domain= blocks, exceptions, expressions (read, matched)", 15'000,
            [](int units) {
                QString list;
                for (int i = 0; i < units; ++i)
                    list += QStringLiteral("||a%1.test^$domain=s%1.test|~t%1.test,script\n@@||b%1.test^$domain=s%1.test\n/x%1[0-9]+\\.js/$domain=s%1.test\n")
                                .arg(i);
                return list;
            },
            {"https://cdn.s7.test/x7123.js", "script", "s7.test"}, true),
        {"sites: generic page that never ends (piece N KiB)", 64,
         [](int kib) { return repeated(QStringLiteral("<div>x"), kib * 1024 / 6); }, genericGrowing, false, true},
    };
    // "--seeds DIR [prefixes]" writes each picked row's input at 1x and 16x (when 16x is at most
    // 8 MiB) to DIR as fuzz seeds, one file a size, instead of measuring.
    QStringList arguments = app.arguments().mid(1);
    QString seedDir;
    if (arguments.size() >= 2 && arguments.first() == QLatin1String("--seeds")) {
        seedDir = arguments.at(1);
        arguments = arguments.mid(2);
        QDir().mkpath(seedDir);
    }
    // Arguments, when given, pick the rows whose names start with one of them ("html:", "json:").
    const QStringList picked = arguments;
    if (!seedDir.isEmpty()) {
        for (const Case &item : cases) {
            const QString name = QString::fromUtf8(item.name);
            if (!picked.isEmpty() && std::none_of(picked.begin(), picked.end(), [&](const QString &p) { return name.startsWith(p); }))
                continue;
            QString fileName = name.toLower();
            fileName.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
            for (int factor : {1, 16}) {
                const QByteArray input = item.build(item.baseUnits * factor).toUtf8();
                if (factor > 1 && input.size() > 8 * 1024 * 1024)
                    continue;
                QFile out(seedDir + u'/' + fileName + QStringLiteral("-%1x").arg(factor));
                if (!out.open(QIODevice::WriteOnly) || out.write(input) != input.size())
                    return 1;
            }
        }
        return 0;
    }
    std::printf("%-44s %5s %10s %10s %10s %8s %8s %8s  %s\n", "case", "size", "bytes", "ms", "peak KiB", "UI ms", "t ratio",
                "m ratio", "growth");
    for (const Case &item : cases) {
        const QString name = QString::fromUtf8(item.name);
        if (!picked.isEmpty() && std::none_of(picked.begin(), picked.end(), [&](const QString &p) { return name.startsWith(p); }))
            continue;
        double baseMs = 0;
        long baseKb = 0;
        long long baseBytes = 0;
        for (int factor : {1, 4, 16}) {
            double ms = 0;
            long kb = 0;
            long long bytes = 0;
            double blockMs = 0;
            if (!runSize(item, item.baseUnits * factor, ms, kb, bytes, blockMs)) {
                std::printf("%-44s %4dx  failed\n", item.name, factor);
                continue;
            }
            if (factor == 1) {
                baseMs = ms;
                baseKb = kb;
                baseBytes = bytes;
            }
            const double timeRatio = baseMs > 0 ? ms / baseMs : 0.0;
            const double memoryRatio = baseKb > 0 ? double(kb) / double(baseKb) : 0.0;
            // Growth is measured against the input's own growth, not the count of units: a row whose
            // units add little text (elements nested around one long text) must not pass for linear.
            const double grown = item.workGrowsWithUnits || baseBytes <= 0 ? double(factor)
                                                                           : std::max(1.0, double(bytes) / double(baseBytes));
            // Under a millisecond or a MiB a figure is noise: it counts as flat.
            const bool linearTime = ms < 1.0 || timeRatio <= 2.0 * grown;
            const bool linearMemory = kb < 1024 || memoryRatio <= 2.0 * grown;
            std::printf("%-44s %4dx %10lld %10.1f %10ld %8.1f %8.2f %8.2f  %s\n", item.name, factor, bytes, ms, kb, blockMs,
                        timeRatio, memoryRatio, factor == 1 ? "" : (linearTime && linearMemory ? "linear" : "SUPERLINEAR"));
            std::fflush(stdout);
        }
    }
    return 0;
}
