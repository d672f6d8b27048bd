/*
 * Runs one wipe scenario for each store name: save an item through that store, delete all data
 * through the account service, save a second item, and require that only the second is left in
 * memory and on disk. The test function builds the whole set of services around one preferences
 * store and one fake secure store, then picks the row's store from a table of three callables:
 * save, held and stored. The items are text markers searched for in what those callables return.
 * It also compares the process-wide wipe registry with the list of names tried, so that neither
 * can grow without the other.
 */
#include "accounts/install.h"
#include "accounts/savedpasswordspagestate.h"
#include "audio/audioartworkservice.h"
#include "audio/nowplayingart.h"
#include "browser/browsinglibrary.h"
#include "downloads/centraldownloadmanager.h"
#include "downloadsui/install.h"
#include "downloadsui/linkstorageservice.h"
#include "downloadsui/onlinevideoplaylistservice.h"
#include "filtering/userscriptservice.h"
#include "library/install.h"
#include "navigation/faviconservice.h"
#include "platform/datawipe.h"
#include "platform/httpclient.h"
#include "platform/filepicker.h"
#include "platform/launcher.h"
#include "platform/paths.h"
#include "platform/pingate.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "platform/sharesheet.h"
#include "settings/sitesettingsservice.h"
#include "storage/artcache.h"
#include "storage/install.h"
#include "support/fakedesktop.h"
#include "support/programsiteicons.h"
#include "support/quiethttp.h"
#include "support/awaittask.h"
#include "support/mediafixtures.h"
#include "support/queueservices.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <functional>

using namespace corvane;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;

// "Delete all data" as the composition root installs the stores: every store that keeps personal
// data in memory forgets it, so the next save through it writes back nothing deleted.
class DataWipeTest : public QObject {
    Q_OBJECT
private slots:
    // QStandardPaths answers with test directories from here on, so whatever is resolved through
    // it stays apart from the user's real files. Qt Test calls initTestCase before the first data
    // row, ahead of any service being built.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Qt Test pairs this slot with the test of the same name by its _data suffix and runs that
    // test once for each row added here.
    void saveAfterTheWipeKeepsNothingOld_data();
    void saveAfterTheWipeKeepsNothingOld();
};

namespace {

// Every store of personal data the wipe covers. Those that hold nothing in memory (they read their
// stored copy at every call) need not register.
const QStringList &storeNames()
{
    // These names do three jobs: they are the data rows, the keys of the table in the test, and
    // the names expected in the wipe registry. A new store therefore needs the same spelling in
    // all three places.
    static const QStringList names{u"cards"_s, u"video playlists"_s, u"site store"_s, u"audio library"_s,
                                   u"play history"_s, u"site settings"_s, u"saved links"_s, u"passwords"_s,
                                   u"user scripts"_s, u"downloads"_s, u"thumbnails"_s, u"album art"_s,
                                   u"site icons"_s, u"cover lookups"_s, u"now-playing covers"_s};
    return names;
}
const QStringList &readThrough()
{
    // Names listed here skip only the registration check. They still go through the full save,
    // wipe and save scenario.
    static const QStringList names{u"saved links"_s};
    return names;
}

} // namespace

namespace {

// The names of the files under folder, and under its folders.
QStringList filesUnder(const QString &folder)
{
    // The result holds bare file names, not paths, so a caller that wants to open a file must know
    // which folder it lies in. A folder that does not exist gives an empty list, which reads the
    // same as an emptied one.
    QStringList names;
    QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files))
        names.append(name);
    for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        names.append(filesUnder(dir.filePath(sub)));
    return names;
}

// QVERIFY needs a function returning void, and on failure it leaves only this helper: the failure
// is recorded, but the calling lambda carries on. The file is closed when out goes out of scope,
// so its bytes are there for whoever reads it next.
void writeFile(const QString &file, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

// One store: a save of an item named by the marker, what the store holds in memory (as texts), and
// its stored copy (preferences or secure entry) as text.
struct Store {
    // A QVERIFY inside this callable returns from the callable alone, so the test checks held
    // straight after each save.
    std::function<void(const QString &marker)> save;
    // Read afresh at each call, since the test polls it while the wipe takes effect. The texts are
    // joined and searched, so one leftover in any of them is enough to fail.
    std::function<QStringList()> held;
    std::function<QString()> stored;
};

} // namespace

void DataWipeTest::saveAfterTheWipeKeepsNothingOld_data()
{
    // The column name has to match the QFETCH in the test, and so does its type.
    QTest::addColumn<QString>("store");
    for (const QString &name : storeNames())
        QTest::addRow("%s", qPrintable(name)) << name;
}

// Runs from the start for each row, with new local services. The wipe registry and the site
// settings are process-wide instances and are shared between rows.
void DataWipeTest::saveAfterTheWipeKeepsNothingOld()
{
    QFETCH(QString, store);
    platform::PrefsStore prefs;
    // Set before the services are built: LinkStorageService is given no preferences here, and its
    // getAll is static, yet the saved links row looks for its record in this very object.
    platform::PrefsStore::setInstance(&prefs);
    platform::HttpClient http;
    platform::FakeSecureStore secrets;
    platform::CloudClients cloud(http, secrets, platform::CloudConfig::fromBuild());
    platform::PinGate pins(prefs, secrets);
    platform::FakeLauncher launcher;
    platform::FakeFilePicker picker;
    platform::UnavailableShareSheet sheet;
    browser::BrowsingLibrary browsing(prefs);
    downloads::CentralDownloadManager::Services queueServices = corvane::testsupport::queueServices();
    // Puts the queue's records in the same preferences that the downloads row reads back.
    queueServices.records = &prefs;
    downloads::CentralDownloadManager queue(queueServices);
    filtering::UserScriptService scripts(testsupport::quietHttp(), cloud.docs.get());
    downloadsui::LinkStorageService savedLinks(cloud.docs.get());
    auto accounts = accounts::install({.cloud = cloud, .secrets = secrets, .prefs = &prefs, .library = &browsing, .launcher = launcher, .filePicker = picker, .shareSheet = sheet, .scripts = &scripts, .downloads = queue, .pinGate = pins});
    downloadsui::OnlineVideoPlaylistService playlists(&prefs);
    // The library takes a sync object made from playlists, so playlists is declared first and
    // outlives it.
    auto library = library::install(prefs, downloadsui::videoPlaylistSync(playlists), {.auth = &cloud.auth, .docs = cloud.docs.get(), .policy = &cloud.policy});
    downloadsui::installVideoPlaylists(playlists, [] {});
    scripts.load();
    platform::Paths &paths = platform::Paths::instance();
    auto storage = storage::install(paths, prefs, secrets);
    navigation::FaviconCacheService &icons = testsupport::programSiteIconCache();
    // The covers of the player and the library tiles, as the audio engine makes them.
    audio::AudioArtworkService artwork(http, &paths);
    // Declared ahead of nowPlaying, which is given its address, so that it is destroyed after it.
    QObject player;
    audio::NowPlayingArt nowPlaying(
        audio::NowPlayingArt::Sources{
            .paths = &paths,
            .http = &http,
            .readTags = [](const QString &path) -> QCoro::Task<audio::AudioMetadata> {
                // Builds the tags from the path alone, so no music file has to exist. For
                // /music/oldentrynowplayingcovers.mp3 the base name is oldentrynowplayingcovers,
                // and the picture bytes read "cover of oldentrynowplayingcovers"; the marker in
                // them is what the row searches for.
                audio::AudioMetadata tags;
                tags.title = QFileInfo(path).baseName();
                tags.picture = u"cover of "_s.toUtf8() + tags.title.toUtf8();
                co_return tags;
            },
            .fetchArtwork = {},
            .cachedArtworkFile = {},
            .appLogoAsset = {},
            .currentDuration = [] { return std::optional<qint64>(); }},
        &player);
    const auto songOf = [](const QString &marker) { return u"/music/"_s + marker + u".mp3"_s; };
    const auto linkOf = [](const QString &marker) { return u"https://covers.test/"_s + marker + u".jpg"_s; };
    // The marker stands as both title and artist, matching the fetchArtwork(marker, marker) call
    // in the cover lookups row, so both arrive at the same key. A marker that gives no seed yields
    // an empty key.
    const auto coverKeyOf = [](const QString &marker) {
        const auto seed = audio::AudioArtworkService::normalizeSeed(marker, marker);
        return seed ? audio::AudioArtworkService::cacheKey(seed->title, seed->artist) : QString();
    };

    // The registry is the list the wipe walks: each store that holds data registers, and each store
    // registered is one of those tried here.
    const QStringList registered = platform::DataWipe::instance().stores();
    if (!readThrough().contains(store))
        QVERIFY2(registered.contains(store), qPrintable(u"not registered with the wipe: "_s + store));
    // The opposite direction: a store that registers with the wipe but has no row here fails the
    // test, which forces a new registration to come with a scenario.
    for (const QString &name : registered)
        QVERIFY2(storeNames().contains(name), qPrintable(u"registered but never tried: "_s + name));

    // Both helpers return a reader, not a value: the key is copied into it because the parameter
    // is gone by the time it runs, and the store is looked up at each call. A missing entry reads
    // as empty text.
    const auto prefsText = [&prefs](const QString &key) { return [&prefs, key] { return prefs.getString(key).value_or(QString()); }; };
    const auto secretText = [&secrets](const QString &key) { return [&secrets, key] { return secrets.entries().value(key); }; };
    accounts::PaymentMethodsService *cards = accounts->paymentMethods.get();
    accounts::SiteStoreService *siteStore = accounts->siteStore.get();
    accounts::DataTransferService *logins = accounts->dataTransfer.get();
    // The logins are read back here to see what the wipe left; the PIN check on those reads has its
    // own tests (datatransferservice), and no one answers its prompt here.
    logins->setGate(nullptr);
    // Opened before anything is saved and kept open through the wipe, so the passwords row can
    // tell whether a screen already on show drops deleted logins too.
    accounts::SavedPasswordsPageState passwordsPage(*logins, testsupport::quietDesktop().clipboard);
    passwordsPage.load();
    settings::SiteSettingsService &sites = settings::SiteSettingsService::instance();
    QHash<QString, Store> stores{
        {u"cards"_s,
         {[cards](const QString &marker) {
              QVERIFY(awaitTask(cards->add({.holderName = marker, .number = u"4111111111111111"_s, .expMonth = u"8"_s, .expYear = u"2031"_s}))
                          .ok());
          },
          [cards] {
              // Collects from the card list and from the picker entries. After the wipe the marker
              // must be absent from both, so a picker list that outlived the cards would be
              // caught.
              QStringList names;
              for (const accounts::PaymentCard &card : cards->cards())
                  names.append(card.holderName);
              for (const QVariantMap &entry : cards->safePickerEntries())
                  names.append(entry.value(u"label"_s).toString());
              return names;
          },
          secretText(accounts::PaymentMethodsService::kCardsKey.toString())}},
        {u"video playlists"_s,
         {[&playlists](const QString &marker) { QVERIFY(playlists.createPlaylist(marker)); },
          [&playlists] {
              QStringList names;
              for (const downloadsui::OnlineVideoPlaylist &playlist : playlists.playlists())
                  names.append(playlist.name);
              return names;
          },
          prefsText(downloadsui::OnlineVideoPlaylistService::prefsKey)}},
        {u"site store"_s,
         {[siteStore](const QString &marker) { awaitTask(siteStore->addCategory(marker)); },
          [siteStore] {
              QStringList names;
              for (const accounts::SiteStoreCategory &category : siteStore->categories())
                  names.append(category.name);
              return names;
          },
          prefsText(accounts::SiteStoreService::storeKey)}},
        {u"audio library"_s,
         {[&library](const QString &marker) { library->library.createPlaylist(marker); },
          [&library] {
              QStringList names;
              for (const audio::AudioPlaylist &playlist : library->library.playlists())
                  names.append(playlist.name);
              return names;
          },
          prefsText(library::LibraryService::kPlaylistsKey.toString())}},
        {u"play history"_s,
         {[&library](const QString &marker) {
              // Title and artist both carry the marker, so one item reaches the recent list as
              // well as the artist counts, which are kept under two separate preference keys and
              // are read back together below.
              library->history.handleMediaItem(
                  audio::MediaItem{.id = u"url:https://tracks.test/"_s + marker + u".mp3"_s, .title = marker, .artist = marker});
          },
          [&library] {
              QStringList titles;
              for (const library::PlayedEntry &entry : library->history.recent())
                  titles.append(entry.track.title.value_or(QString()));
              titles.append(library->history.artists().keys());
              return titles;
          },
          [&prefs] {
              return prefs.getStringList(library::PlayHistoryService::kHistoryKey).value_or(QStringList()).join(u'\n')
                     + prefs.getString(library::PlayHistoryService::kAffinityKey).value_or(QString());
          }}},
        {u"site settings"_s,
         {[&sites](const QString &marker) {
              sites.setPermission(marker + u".test"_s, settings::SiteCapability::Camera, settings::SitePermissionState::Grant);
          },
          [&sites] {
              QStringList hosts;
              for (const settings::SitePermissions &site : sites.sites())
                  hosts.append(site.host);
              return hosts;
          },
          prefsText(settings::SiteSettingsService::recordKey())}},
        {u"saved links"_s,
         {[&savedLinks](const QString &marker) {
              QVERIFY(awaitTask(savedLinks.add(u"https://links.test/"_s + marker, marker)).ok());
          },
          [] {
              QStringList titles;
              for (const downloadsui::StoredLink &link : downloadsui::LinkStorageService::getAll().valueOr({}))
                  titles.append(link.title);
              return titles;
          },
          prefsText(downloadsui::LinkStorageService::prefsKey)}},
        {u"passwords"_s,
         {[logins, &passwordsPage](const QString &marker) {
              QVERIFY(awaitTask(logins->saveCredential(marker + u".test"_s, marker, u"secret-"_s + marker)).ok());
              // The page is a second holder of the login, so the save counts as done only when the
              // page shows it. QTRY_COMPARE keeps the event loop running while it waits.
              QTRY_COMPARE(passwordsPage.username(marker + u".test"_s), marker);
          },
          [logins, &passwordsPage] {
              // What the store holds, and what its open screen shows.
              QStringList hosts = awaitTask(logins->loadCredentials()).keys();
              for (const QVariant &row : passwordsPage.rows())
                  hosts.append(row.toMap().value(u"host"_s).toString() + u" shown"_s);
              return hosts;
          },
          secretText(accounts::DataTransferService::kCredentialsKey.toString())}},
        {u"user scripts"_s,
         {[&scripts](const QString &marker) {
              // A small script header with the marker as its name, which is the field that the
              // held check reads.
              const QString text = u"// ==UserScript==\n// @name "_s + marker
                                   + u"\n// @match https://a.test/*\n// ==/UserScript==\nmain();\n"_s;
              QVERIFY(awaitTask(scripts.installFromText(text)).ok());
          },
          [&scripts] {
              QStringList names;
              for (const filtering::UserScript &script : scripts.scripts())
                  names.append(script.name);
              return names;
          },
          prefsText(QString::fromLatin1(filtering::UserScriptService::kStoreKey))}},
        {u"downloads"_s,
         {[&queue](const QString &marker) { queue.recordCompleted(marker + u".pdf"_s, u"document"_s, u"/x/"_s + marker + u".pdf"_s); },
          [&queue] {
              QStringList names;
              for (const downloads::DownloadTask &task : queue.tasks())
                  names.append(task.fileName);
              return names;
          },
          prefsText(downloads::CentralDownloadManager::recordsKey())}},
        // The caches hold pictures of the user's files and of the sites visited, on disk.
        {u"thumbnails"_s,
         {[&storage](const QString &marker) { writeFile(storage->service.thumbnailCacheDir() + u'/' + marker + u"-1.jpg"_s, "frame"); },
          [&storage] { return filesUnder(storage->service.thumbnailCacheDir()); },
          [&storage] { return filesUnder(storage->service.thumbnailCacheDir()).join(u' '); }}},
        {u"album art"_s,
         {[&paths](const QString &marker) {
              // A WipeMark is constructed for each write, the one after the wipe included, so none
              // is carried over from before it. The remote file below has the marker in its name,
              // and stored searches that folder.
              QVERIFY(storage::ArtCache::write(platform::WipeMark(), storage::ArtCache::fileForPath(paths, u"/music/"_s + marker + u".mp3"_s), "cover"));
              QVERIFY(storage::ArtCache::write(platform::WipeMark(), storage::ArtCache::dir(paths, storage::ArtCache::Folder::Remote) + u'/' + marker + u".img"_s,
                                               "remote cover"));
          },
          [&paths] {
              QStringList names;
              for (auto folder : {storage::ArtCache::Folder::ByPath, storage::ArtCache::Folder::Catalogue, storage::ArtCache::Folder::Remote})
                  names.append(filesUnder(storage::ArtCache::dir(paths, folder)));
              return names;
          },
          [&paths] { return filesUnder(storage::ArtCache::dir(paths, storage::ArtCache::Folder::Remote)).join(u' '); }}},
        {u"site icons"_s,
         {[&icons](const QString &marker) {
              // The icon is planted under the name fileKey gives for the host, then requested by
              // URL so that it is loaded into memory. The bytes start with the eight-byte PNG
              // signature and end with the marker, which lets the icon be recognised by content
              // whatever its file is called.
              const QString host = marker + u".test"_s;
              writeFile(icons.folder() + u'/' + navigation::FaviconCacheService::fileKey(host) + u".img"_s, "\x89PNG\r\n\x1a\n" + marker.toUtf8());
              QVERIFY(awaitTask(icons.bytesFor(u"https://"_s + host + u'/')).has_value());
          },
          [&icons] {
              // The icons in memory, by the marker their bytes carry.
              QStringList held;
              for (const QString &file : filesUnder(icons.folder()))
                  held.append(file);
              // Spelled out because the markers helper is declared further down. They must equal
              // what it builds for "site icons": the prefix followed by the name without its
              // space.
              for (const QString &marker : {u"oldentrysiteicons"_s, u"freshentrysiteicons"_s}) {
                  if (icons.memoryBytes(u"https://"_s + marker + u".test/"_s).value_or(QByteArray()).contains(marker.toUtf8()))
                      held.append(marker);
              }
              return held;
          },
          [&icons] {
              QStringList bytes;
              for (const QString &file : filesUnder(icons.folder())) {
                  // Joining the folder and a bare name finds files lying directly in the folder.
                  // The signature's first byte is not valid UTF-8 and turns into a replacement
                  // character, but the ASCII marker after it comes through unchanged.
                  QFile in(icons.folder() + u'/' + file);
                  if (in.open(QIODevice::ReadOnly))
                      bytes.append(QString::fromUtf8(in.readAll()));
              }
              return bytes.join(u' ');
          }}},
    };
    // Lower-case letters only, so a marker can serve as a host name, a file name or a title:
    // "now-playing covers" gives oldentrynowplayingcovers and freshentrynowplayingcovers.
    // Including the store's name keeps rows from mistaking each other's leftovers for their own.
    // The name is copied first, since remove changes the string it is called on.
    const auto markers = [store] {
        return QStringList{u"oldentry"_s + QString(store).remove(u' ').remove(u'-'), u"freshentry"_s + QString(store).remove(u' ').remove(u'-')};
    };
    // The covers in memory, by the marker each was made for; on disk, the files of the cover cache.
    stores.insert(u"cover lookups"_s,
                  {[&](const QString &marker) {
                       // A real PNG is put where the service keeps the cover for this key before
                       // the lookup is made, so the lookup has a stored cover to find.
                       QVERIFY(storage::ArtCache::write(platform::WipeMark(), artwork.cacheFileFor(coverKeyOf(marker)),
                                                        testsupport::solidPng(qRgb(200, 40, 40))));
                       QVERIFY(awaitTask(artwork.fetchArtwork(marker, marker)).has_value());
                   },
                   [&] {
                       // Cache keys are compared whole, by computing the key of each marker again,
                       // so this works whether or not a key contains the marker's text.
                       QStringList held;
                       for (const QString &marker : markers())
                           if (artwork.memCacheKeys().contains(coverKeyOf(marker)))
                               held.append(marker);
                       return held;
                   },
                   [&] {
                       QStringList kept;
                       // QFileInfo reports size 0 for a missing file, so a deleted cover and an
                       // empty one both count as not kept.
                       for (const QString &marker : markers())
                           if (QFileInfo(artwork.cacheFileFor(coverKeyOf(marker))).size() > 0)
                               kept.append(marker);
                       return kept.join(u' ');
                   }});
    stores.insert(u"now-playing covers"_s,
                  {[&](const QString &marker) {
                       // One save fills two caches: the art read from a song's tags, and below it
                       // the cover known by its link.
                       QVERIFY(awaitTask(nowPlaying.extractArt(songOf(marker))).has_value());
                       // The file is named by the hex SHA-1 of the link and is in place before
                       // cacheRemoteArtwork is asked for that same link.
                       QVERIFY(storage::ArtCache::write(platform::WipeMark(),
                                                        storage::ArtCache::dir(paths, storage::ArtCache::Folder::Remote) + u'/'
                                                            + QString::fromLatin1(QCryptographicHash::hash(linkOf(marker).toUtf8(), QCryptographicHash::Sha1).toHex())
                                                            + u".img"_s,
                                                        "remote cover"));
                       QVERIFY(awaitTask(nowPlaying.cacheRemoteArtwork(linkOf(marker))).has_value());
                   },
                   [&] {
                       // Each cache adds its own suffix, so the failure message says whether the
                       // art by path or the cover by link survived.
                       QStringList held;
                       for (const QString &marker : markers()) {
                           if (nowPlaying.cachedArtBytes(songOf(marker)).value_or(QByteArray()).contains(marker.toUtf8()))
                               held.append(marker + u" by path"_s);
                           if (nowPlaying.knownRemoteArtwork(linkOf(marker)))
                               held.append(marker + u" by link"_s);
                       }
                       return held;
                   },
                   [&] {
                       QStringList bytes;
                       // Only the art taken from tags is searched here, by content, because the
                       // marker is in its picture bytes. The remote file holds fixed text without
                       // a marker.
                       const QString folder = storage::ArtCache::dir(paths, storage::ArtCache::Folder::ByPath);
                       for (const QString &file : filesUnder(folder)) {
                           QFile in(folder + u'/' + file);
                           if (in.open(QIODevice::ReadOnly))
                               bytes.append(QString::fromUtf8(in.readAll()));
                       }
                       return bytes.join(u' ');
                   }});
    // value returns a copy, which the const reference keeps alive to the end of the function. A
    // name missing from the table gives a Store with empty callables, and the check on save stops
    // the test before one is called.
    const Store &s = stores.value(store);
    QVERIFY(s.save);

    const QString old = markers().at(0);
    const QString fresh = markers().at(1);
    s.save(old);
    // Shows that the item really was in memory; without this, a save that did nothing would make
    // the later absence checks pass for no reason.
    QVERIFY(s.held().join(u' ').contains(old));
    // Some stores write a save from a worker.
    QTRY_VERIFY(s.stored().contains(old));

    awaitTask(accounts->account->deleteAllData());
    // Polled, so a store may forget shortly after the deletion task ends. The stored copy gets no
    // such wait: once memory is clear, the old marker must already be gone from it.
    QTRY_VERIFY2(!s.held().join(u' ').contains(old), qPrintable(s.held().join(u' ')));
    QVERIFY(!s.stored().contains(old));

    // The next save through the store writes what is saved from then on, not what was deleted.
    s.save(fresh);
    QVERIFY(s.held().join(u' ').contains(fresh));
    // This catches a store whose stored copy was erased but whose list was not: with the old item
    // still in the list, saving the fresh one would write both back.
    QVERIFY2(!s.held().join(u' ').contains(old), qPrintable(s.held().join(u' ')));
    // Waits for the fresh item to arrive first, so that the last check looks at the copy written
    // after the wipe and not at one that is still empty.
    QTRY_VERIFY(s.stored().contains(fresh));
    QVERIFY2(!s.stored().contains(old), qPrintable(s.stored()));

    // Released in the reverse of their creation, while the local services they were built on still
    // exist and prefs is still the instance. The pointer to the local prefs is cleared last,
    // before prefs itself is destroyed.
    storage.reset();
    library.reset();
    accounts.reset();
    platform::PrefsStore::setInstance(nullptr);
}

// Runs the test on a QCoreApplication, with an event loop for the awaited tasks and polling checks
// but no window system. The moc output is included below because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(DataWipeTest)
#include "datawipetest.moc"
