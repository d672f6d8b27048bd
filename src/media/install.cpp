#include "media/install.h"

#include "downloads/platformdownloadservice.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "storage/storageservice.h"
#include "webview/webprofiles.h"

namespace corvane::media {

namespace {

downloads::PageStreamDownloads::Services streamServices(downloads::IFileSaver *saver, platform::HttpClient &http,
                                                        const platform::FfmpegRunner &ffmpeg, platform::Notifier &notifier,
                                                        downloads::TempFolder temporaries)
{
    return downloads::PageStreamDownloads::Services{
        .saver = saver, .http = http, .ffmpeg = ffmpeg, .notifier = notifier, .tempDir = std::move(temporaries)};
}

} // namespace

Installed::Installed(storage::StorageService &storage, downloads::CentralDownloadManager &queue, platform::HttpClient &http,
                     const platform::FfmpegRunner &ffmpeg, platform::Notifier &notifier, downloads::TempFolder temporaries, PageDownloadRecordList::Writes writes)
    : saver(storage)
    , streams(streamServices(&saver, http, ffmpeg, notifier, std::move(temporaries)))
    , records(platform::PrefsStore::instance(), queue, nullptr, writes)
    , pageServices{.queue = queue, .http = http}
{
    pageServices.records = &records;
    pageServices.streams = &streams;
    pageServices.saver = &saver;
    pageServices.settings = &platform::PrefsStore::instance();
    pageServices.savedFiles = [&storage] { return storage.downloadedFiles(); };
    // The two site values come from the preferences, where a build or the user may set them.
    pageServices.siteValues = &downloads::PlatformDownloadService::siteValuesFromPrefs;
    pageServices.strictDownloadsEnabled = [] { return settings::BrowserPrefs::instance().strictDownloadsEnabled(); };
    pageServices.hostPolicy = [](const QString &host) {
        return settings::BrowserPrefs::instance().getDownloadHostPolicy(host);
    };
    pageServices.setHostPolicy = [](const QString &host, const QString &policy) {
        settings::BrowserPrefs::instance().setDownloadHostPolicy(host, policy);
    };
}

Installed::~Installed() = default;

std::unique_ptr<Installed> install(storage::StorageService &storage, downloads::CentralDownloadManager &queue,
                                   platform::HttpClient &http, const platform::FfmpegRunner &ffmpeg, webview::WebProfiles &profiles,
                                   platform::Notifier &notifier, downloads::TempFolder temporaries, downloads::ProgramRole role)
{
    auto installed = std::make_unique<Installed>(storage, queue, http, ffmpeg, notifier, std::move(temporaries),
                                                 role == downloads::ProgramRole::Detached ? PageDownloadRecordList::Writes::MemoryOnly : PageDownloadRecordList::Writes::Stored);
    for (webview::WebProfile *profile : {profiles.ordinary(), profiles.offTheRecord()})
        PageDownloadCoordinator::watchRequests(profile->interceptor());
    return installed;
}

} // namespace corvane::media
