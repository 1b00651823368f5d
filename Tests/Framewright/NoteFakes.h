#pragma once

// Fakes of what the note parts work with: a library over a real library folder that counts and can
// refuse the notes it is asked to store, a save timer fired by hand, and the AI note writer's model
// preparation and recogniser answered by hand.

#include "Framewright/Notes/NoteSaveTimer.h"
#include "Framewright/Notes/NoteWriterBackend.h"
#include "Framewright/StandIns/StandInJournal.h"
#include "Framewright/StandIns/StandInLibrary.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"

#include <QBuffer>
#include <QImage>
#include <QList>

#include <functional>
#include <optional>

struct NoteJournalHolder
{
    StandInJournal journal;
};

class FakeNoteLibrary : private NoteJournalHolder, public StandInLibraryController
{
public:
    explicit FakeNoteLibrary(const QString &root) : StandInLibraryController(journal, root), m_writer(root)
    {
        (void)m_writer.prepare();
    }

    // The notes asked to be stored, in order, refused ones included.
    QList<std::optional<QString>> asked;
    int alerts = 0;
    bool refusing = false;
    QImage pixels;

    bool setNote(const std::optional<QString> &note, const QUuid &id) override
    {
        asked.append(note);
        if (refusing) {
            ++alerts;
            return false;
        }
        if (!m_writer.updateNote(note, id))
            return false;
        emit FramewrightLibraryDidChange();
        return true;
    }

    void currentPixels(const LibraryItem &, std::function<void(const std::optional<QImage> &)> done) override
    {
        done(pixels.isNull() ? std::nullopt : std::optional(pixels));
    }

    // A note stored by someone else (another window), announced as the library does.
    void storeElsewhere(const std::optional<QString> &note, const QUuid &id)
    {
        (void)m_writer.updateNote(note, id);
        emit FramewrightLibraryDidChange();
    }

    LibraryItem addPicture(const std::optional<QString> &note = std::nullopt)
    {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        LibraryItem item
            = m_writer.addImage(png, 64, 48, LibraryCaptureSource::area, std::nullopt, QDateTime::currentDateTime())
                  .value();
        if (note) {
            (void)m_writer.updateNote(note, item.id);
            item.note = note;
        }
        return item;
    }

    std::optional<QString> stored(const QUuid &id) const
    {
        const LibraryResult<QList<LibraryItem>> records = m_writer.load();
        if (!records)
            return std::nullopt;
        for (const LibraryItem &record : records.value())
            if (record.id == id)
                return record.note;
        return std::nullopt;
    }

private:
    LibraryHistoryStore m_writer;
};

class FakeNoteTimer : public NoteSaveTimer
{
public:
    void start(std::chrono::milliseconds delay) override
    {
        m_active = true;
        lastDelay = delay;
        ++starts;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void fire()
    {
        m_active = false;
        emit fired();
    }

    std::chrono::milliseconds lastDelay { 0 };
    int starts = 0;

private:
    bool m_active = false;
};

class FakeWriterBackend : public NoteWriterBackend
{
public:
    struct Preparation
    {
        QUuid owner;
        std::function<void(const Readiness &)> done;
    };
    struct Writing
    {
        std::function<void(const Written &)> done;
        bool stopped = false;
    };

    QList<Preparation> preparations;
    QList<std::shared_ptr<Writing>> writings;
    QList<QUuid> cancelled;

    void prepare(const QUuid &owner, const QImage &, QWidget *, std::function<void(const Readiness &)> done) override
    {
        preparations.append({ owner, std::move(done) });
    }
    void cancelPreparation(const QUuid &owner) override { cancelled.append(owner); }
    std::function<void()> write(const QImage &, std::function<void(const Written &)> done) override
    {
        auto writing = std::make_shared<Writing>();
        writing->done = std::move(done);
        writings.append(writing);
        return [writing] { writing->stopped = true; };
    }
    QString runtimeFolder() const override { return QStringLiteral("/opt/runtime"); }
};
