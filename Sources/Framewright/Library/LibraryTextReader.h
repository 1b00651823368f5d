#pragma once

#include "Framewright/Library/LibraryTextReading.h"
#include "Framewright/Services/LibraryFacets.h"
#include "Framewright/Services/LibraryRecords.h"
#include "Framewright/Services/LibraryText.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Reads the text of stored screenshots in the background, without the user asking: it finds the images
// that have no text yet, reads a few of them at a time and hands the texts to the library in batches
// of 20.
// It first reads 10 s after it is made, again 3 s after the last of a burst of library changes and 5 s
// after a change of the power state; it reads nothing in low-power mode, and it does not try a file
// that failed again during the same run, nor an item a text capture is reading itself (its claim given
// back unread is a library change, which brings a pass). Nothing is reported to the user. GUI thread only.
class LibraryTextReader : public QObject
{
    Q_OBJECT

public:
    // When the next pass starts; a new request replaces the pending one.
    class Clock
    {
    public:
        virtual ~Clock() = default;
        virtual void schedule(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    };

    // Whether the machine is in low-power mode now.
    class Power
    {
    public:
        virtual ~Power() = default;
        virtual bool lowPower() = 0;
    };

    struct Options
    {
        // None: the machine is never taken to be in low-power mode.
        Power *power = nullptr;
        // A QTimer on the GUI thread by default.
        std::shared_ptr<Clock> clock;
        // How many files are read at once. Each read of a dense 4K screen holds an engine's tens of
        // megabytes and a processor for seconds: the program reads one at a time, lowered below the
        // rest of it, and falls behind a burst of captures rather than outgrow the machine.
        int parallelReads = 1;
    };

    static constexpr std::chrono::milliseconds firstDelay { 10000 };
    static constexpr std::chrono::milliseconds changeDelay { 3000 };
    static constexpr std::chrono::milliseconds powerDelay { 5000 };
    static constexpr qsizetype batchSize = 20;

    // `files` reads the text of the stored images; it outlives the reader.
    LibraryTextReader(LibraryFacets<LibraryRecords, LibraryText> library, LibraryFileTextReading &files,
        Options options, QObject *parent = nullptr);
    LibraryTextReader(LibraryFacets<LibraryRecords, LibraryText> library, LibraryFileTextReading &files);

    bool isReading() const { return m_isReading; }
    const QSet<QString> &unreadable() const { return m_unreadable; }

public Q_SLOTS:
    // The machine's power state changed.
    void powerStateChanged();

private:
    void read(std::chrono::milliseconds delay);
    void readAll();
    void startPass();
    // Starts reads until the pass's limit is in flight; ends the pass when none is left.
    void fill();
    void readOne(const LibraryItem &item);
    void finishPass();
    void commit();
    bool lowPower() const { return m_options.power && m_options.power->lowPower(); }

    LibraryRecords &m_records;
    LibraryText &m_text;
    LibraryFileTextReading &m_files;
    Options m_options;
    bool m_isReading = false;
    bool m_readAgain = false;
    QSet<QString> m_unreadable;
    QList<LibraryItem> m_pending;
    qsizetype m_next = 0;
    int m_inFlight = 0;
    bool m_filling = false;
    QHash<QUuid, LibraryOCRUpdate> m_batch;
};
