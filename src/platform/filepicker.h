#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

namespace corvane::platform {

// What a dialog asks for.
struct FilePickRequest {
    enum class Kind { Open,
                      Save };
    Kind kind = Kind::Open;
    QString title;
    // Extensions without the dot ("json", "csv"); empty: any file.
    QStringList extensions;
    // The name a save dialog starts with.
    QString suggestedName;
    // The folder the dialog starts in; empty: the user's documents.
    QString folder;
};

// The open and save dialogs. Subsystems that let the user pick a file (imports, exports, a save
// location) go through the one picker the composition root makes, QuickFilePicker (Qt's dialogs in
// the main window), and hands them; tests hand a FakeFilePicker. Each call answers the chosen local path, or
// nothing when the user cancels.
class FilePicker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~FilePicker() override;

    // One existing file.
    QCoro::Task<std::optional<QString>> openFile(QString title, QStringList extensions, QString folder = {});
    // Where to save; the file need not exist.
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, QStringList extensions,
                                                 QString folder = {});

    // The dialog's name filter for the extensions: "*.json *.JSON *.csv *.CSV"; extensions that are not plain
    // letters and digits are dropped, so a caller's list cannot widen or break the filter.
    static QString nameFilterFor(const QStringList &extensions);

protected:
    virtual QCoro::Task<std::optional<QString>> pick(FilePickRequest request) = 0;
};

// Records each request and answers with answer, for tests.
class FakeFilePicker : public FilePicker {
    Q_OBJECT
public:
    using FilePicker::FilePicker;

    QList<FilePickRequest> requests;
    std::optional<QString> answer;

protected:
    QCoro::Task<std::optional<QString>> pick(FilePickRequest request) override;
};

} // namespace corvane::platform
