/*
 * Wires one set of download services over a temporary folder, so that a test can run saves and
 * queue records and look at what they leave. Members refer to those declared above them, so the
 * declaration order is the construction order and has to stay; destruction runs backwards, users
 * before what they use. A test creates the object, passes the page's Services to fill() and later
 * reads the queue, the reporter, the notifier and the folder.
 */
#pragma once

#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/downloadservice.h"
#include "downloads/pagestreamdownloads.h"
#include "downloads/services.h"
#include "downloads/storagefilesaver.h"
#include "platform/ffmpegrunner.h"
#include "platform/httpclient.h"
#include "platform/notifier.h"
#include "support/fakedesktop.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "quickdl/quickdownloadpagestate.h"
#include "storage/storageservice.h"
#include "support/queueservices.h"

#include <QDir>
#include <QTemporaryDir>

// What a quick-download run uses, in a folder of its own: storage, the transfer service, the
// queue (records in memory), the background notices over a FakeNotifier and the stream copier.
struct RunServices {
    QTemporaryDir root;
    corvane::platform::Paths paths{root.path()};
    corvane::platform::PrefsStore prefs;
    corvane::storage::StorageService storage{paths, prefs};
    corvane::downloads::StorageFileSaver saver{storage};
    // The initialiser also creates the folder, because opening a file does not create missing
    // directories.
    QString tempDir = [this] {
        QDir().mkpath(root.filePath(QStringLiteral("tmp")));
        return root.filePath(QStringLiteral("tmp"));
    }();
    corvane::downloads::DownloadService transfers{
        corvane::downloads::DownloadService::Options{.saver = &saver, .tempDir = tempDir}};
    corvane::platform::FakeNotifier notifier;
    // What the queue and the page streams fetch through.
    corvane::platform::HttpClient http;
    const corvane::platform::FfmpegRunner ffmpeg;
    corvane::downloads::BackgroundDownloadService notices{notifier};
    // The queue's failure reports.
    struct Reports : corvane::downloads::IFailureReporter {
        void report(const QString &error, const QVariantMap &, const QString &, const QString &url) override
        {
            // Both lists grow together, so the same index in errors and urls belongs to one
            // report.
            errors.append(error);
            urls.append(url);
        }
        QStringList errors, urls;
    } reporter;
    // The lambda runs during construction and reads members through this, so what it names has to
    // be declared further up.
    corvane::downloads::CentralDownloadManager queue{[this] {
        corvane::downloads::CentralDownloadManager::Services s = corvane::testsupport::queueServices();
        s.http = http;
        s.saver = &saver;
        s.notices = &notices;
        s.storage = &storage;
        s.tempDir = tempDir;
        s.reporter = &reporter;
        return s;
    }()};
    corvane::downloads::PageStreamDownloads streams{[this] {
        return corvane::downloads::PageStreamDownloads::Services{.saver = &saver, .http = http, .ffmpeg = ffmpeg, .notifier = &notifier, .tempDir = tempDir};
    }()};

    RunServices() { notices.initialize(); }

    // The screen's services with these in place of the process-wide ones.
    void fill(corvane::quickdl::QuickDownloadPageState::Services &services)
    {
        // These are plain pointers into this object, which has to outlive the page state built
        // from them.
        services.transfers = &transfers;
        services.queue = &queue;
        services.notices = &notices;
        services.storage = &storage;
        services.notifier = &notifier;
        services.http = &http;
        services.streams = &streams;
    }
    QString videosFolder() const { return storage.folderFor(corvane::storage::MediaType::Video); }
};
