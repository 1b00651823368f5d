#pragma once

#include "Framewright/Services/CaptureHistoryController.h"
#include "Framewright/Services/LibraryController.h"
#include "Framewright/Services/LibraryWindowController.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"

class StandInJournal;

// Stand-in of the library: it reads the real library folder (so that "the last screenshot" is the
// real one) but adds nothing to it, so presentFile answers false: the file was not added.
class StandInLibraryController : public LibraryController
{
public:
    std::function<void(CaptureAction)> onCapture;

    StandInLibraryController(StandInJournal &journal, const QString &rootPath);

    void setOnCapture(std::function<void(CaptureAction)> callback) override { onCapture = std::move(callback); }
    const LibraryHistoryStore &store() const override { return m_store; }
    QImage image(const LibraryItem &item) const override;
    void openClipboard() override;
    void openEditor(const QImage &image, const std::optional<LibraryItem> &item) override;
    void openFile() override;
    void pin(const QImage &image, const std::optional<QRect> &frame) override;
    bool presentFile(const QString &path, LibraryCaptureSource source) override;
    void showHistory() override;

private:
    StandInJournal &m_journal;
    LibraryHistoryStore m_store;
};

class StandInLibraryWindowController : public LibraryWindowController
{
public:
    explicit StandInLibraryWindowController(StandInJournal &journal) : m_journal(journal) { }
    void show(LibraryController &library) override;

private:
    StandInJournal &m_journal;
};

class StandInCaptureHistoryController : public CaptureHistoryController
{
public:
    explicit StandInCaptureHistoryController(StandInJournal &journal) : m_journal(journal) { }
    bool isShown() const override { return m_shown; }
    void show(LibraryController &library) override;
    void close(bool animated) override;

private:
    StandInJournal &m_journal;
    bool m_shown = false;
};
