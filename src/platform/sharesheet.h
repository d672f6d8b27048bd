#pragma once

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

#include <QCoroTask>

namespace corvane::platform {

// One file handed to the share sheet, with the type it declares.
struct SharedFile {
    QString path;
    QString mimeType;
};

// What to share: files, or a text with an optional subject; anchor is the element the sheet points
// at (global coordinates; empty: the window's centre).
struct ShareRequest {
    QList<SharedFile> files;
    QString text;
    QString subject;
    QRectF anchor;
};

enum class ShareOutcome {
    Shared,
    Dismissed,   // the sheet showed and the user closed it
    Unavailable, // this system has no share sheet, or it refused the request
};

// The system share sheet. Subsystems that share go through the sheet they are handed and show their
// own "could not share" text on Unavailable. Linux desktops have no share sheet, so the composition
// root makes an UnavailableShareSheet here and hands it; tests hand a FakeShareSheet.
class ShareSheet : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ShareSheet() override;

    virtual bool available() const = 0;
    // A request with neither files nor text completes at once as Dismissed, without a sheet.
    QCoro::Task<ShareOutcome> share(ShareRequest request);

protected:
    virtual QCoro::Task<ShareOutcome> present(ShareRequest request) = 0;
};

// The absent platform's answer: every request is Unavailable.
class UnavailableShareSheet : public ShareSheet {
    Q_OBJECT
public:
    using ShareSheet::ShareSheet;

    bool available() const override { return false; }

protected:
    QCoro::Task<ShareOutcome> present(ShareRequest request) override;
};

// Records each request that reached the sheet and answers with outcome, for tests.
class FakeShareSheet : public ShareSheet {
    Q_OBJECT
public:
    using ShareSheet::ShareSheet;

    bool available() const override { return true; }

    QList<ShareRequest> requests;
    ShareOutcome outcome = ShareOutcome::Shared;

protected:
    QCoro::Task<ShareOutcome> present(ShareRequest request) override;
};

} // namespace corvane::platform
