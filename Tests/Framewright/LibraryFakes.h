#pragma once

#include "Framewright/Library/CaptureEditorMaker.h"
#include "Framewright/Library/LibraryDialogs.h"
#include "Framewright/Library/LibraryTextReading.h"
#include "Framewright/Services/MediaTitleReading.h"
#include "Framewright/Services/ScreenshotSearchController.h"

#include <QFuture>

#include <functional>

// The library's dialogs as a test answers them; a question it leaves unanswered is cancelled.
class FakeLibraryDialogs : public LibraryDialogs
{
public:
    std::function<QString()> file;
    std::function<std::optional<std::pair<QString, SaveAsFormat>>(
        const QString &folder, const QString &baseName, SaveAsFormat format)>
        imageDestination;
    std::function<QString(const QString &folder, const QString &name)> destination;
    std::function<std::optional<QString>(const QString &stem)> name;

    QString chooseFile() override { return file ? file() : QString(); }
    std::optional<std::pair<QString, SaveAsFormat>> chooseImageDestination(
        const QString &folder, const QString &baseName, SaveAsFormat format) override
    {
        return imageDestination ? imageDestination(folder, baseName, format) : std::nullopt;
    }
    QString chooseDestination(const QString &folder, const QString &name) override
    {
        return destination ? destination(folder, name) : QString();
    }
    std::optional<QString> askForName(const QString &stem) override { return name ? name(stem) : std::nullopt; }
};

// Naming lines of pictures and of movies read as a test answers them; nothing read gives no lines.
class FakeTitleReading : public LibraryTitleReading, public MediaTitleReading
{
public:
    std::function<QFuture<QStringList>(const QImage &)> lines;
    std::function<QFuture<QStringList>(const QString &path)> mediaLines;

    QFuture<QStringList> titleLines(const QImage &image) override
    {
        return lines ? lines(image) : QtFuture::makeReadyFuture(QStringList());
    }
    QFuture<QStringList> mediaTitleLines(const QString &path) const override
    {
        return mediaLines ? mediaLines(path) : QtFuture::makeReadyFuture(QStringList());
    }
};

// Recognised text as a test answers it.
class FakeTextRecognizing : public LibraryTextRecognizing
{
public:
    explicit FakeTextRecognizing(std::function<QFuture<QString>(const QImage &)> answer = {}) : text(std::move(answer))
    { }

    std::function<QFuture<QString>(const QImage &)> text;

    QFuture<QString> recognizeText(const QImage &image) override
    {
        return text ? text(image) : QtFuture::makeReadyFuture(QString());
    }
};

// Editors made as a test makes them.
class FakeEditorMaker : public CaptureEditorMaker
{
public:
    std::function<std::shared_ptr<CaptureEditor>(
        const QImage &, const std::optional<LibraryItem> &, CaptureEditorHooks)>
        make;

    std::shared_ptr<CaptureEditor> makeEditor(
        const QImage &image, const std::optional<LibraryItem> &item, CaptureEditorHooks hooks) override
    {
        return make ? make(image, item, std::move(hooks)) : nullptr;
    }
};

// A web search that only tells the test what it was asked to search; it never runs, so it is never
// searching and has no outcome.
class FakeLibrarySearch : public ScreenshotSearchController
{
public:
    std::function<bool(const QImage &, QWidget *presenting, const std::optional<QUuid> &sourceID)> started;

    bool search(
        const QImage &image, QWidget *presenting, const std::optional<QUuid> &sourceID, std::function<void()>) override
    {
        return started && started(image, presenting, sourceID);
    }
    void cancel() override { }
    void cancel(const QUuid &) override { }
    bool isSearching(const std::optional<QUuid> &) const override { return false; }
    bool isSearching() const override { return false; }
    std::optional<Outcome> outcome(const std::optional<QUuid> &) const override { return std::nullopt; }
    void prepareForNote(const QUuid &, const QImage &, QWidget *, std::function<void(const NoteReadiness &)>) override
    { }
    void cancelNote(const QUuid &) override { }
};
