#include "Framewright/Library/LibraryTextReader.h"

#include "FramewrightCore/Concurrency/WhenReady.h"

#include <QPointer>

#include <algorithm>

namespace {

class TimerClock final : public LibraryTextReader::Clock
{
public:
    void schedule(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        m_timer.stop();
        m_timer.disconnect();
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(fire));
        m_timer.start(delay);
    }

private:
    QTimer m_timer;
};

} // namespace

LibraryTextReader::LibraryTextReader(
    LibraryFacets<LibraryRecords, LibraryText> library, LibraryFileTextReading &files, Options options, QObject *parent)
    : QObject(parent), m_records(library), m_text(library), m_files(files), m_options(std::move(options))
{
    if (!m_options.clock)
        m_options.clock = std::make_shared<TimerClock>();
    connect(&m_records, &LibraryRecords::FramewrightLibraryDidChange, this, [this] { read(changeDelay); });
    read(firstDelay);
}

LibraryTextReader::LibraryTextReader(LibraryFacets<LibraryRecords, LibraryText> library, LibraryFileTextReading &files)
    : LibraryTextReader(library, files, Options())
{ }

void LibraryTextReader::powerStateChanged()
{
    read(powerDelay);
}

void LibraryTextReader::read(std::chrono::milliseconds delay)
{
    QPointer<LibraryTextReader> self(this);
    m_options.clock->schedule(delay, [self] {
        if (self)
            self->readAll();
    });
}

void LibraryTextReader::readAll()
{
    if (m_isReading) {
        m_readAgain = true;
        return;
    }
    m_isReading = true;
    startPass();
}

void LibraryTextReader::startPass()
{
    m_readAgain = false;
    m_batch.clear();
    m_pending.clear();
    m_next = 0;
    const LibraryResult<QList<LibraryItem>> loaded = m_records.records();
    if (loaded) {
        for (const LibraryItem &item : loaded.value()) {
            if (item.awaitsText() && !m_unreadable.contains(item.fileName) && !m_text.textReadingClaimed(item))
                m_pending.append(item);
        }
    }
    fill();
}

void LibraryTextReader::fill()
{
    // A read answered at once comes back here from inside the loop below, which goes on by itself.
    if (m_filling)
        return;
    m_filling = true;
    const int limit = std::max(1, m_options.parallelReads);
    // Low-power mode stops the pass before its next image; reads already under way finish.
    while (m_inFlight < limit && m_next < m_pending.size() && !lowPower())
        readOne(m_pending.at(m_next++));
    m_filling = false;
    if (m_inFlight == 0)
        finishPass();
}

void LibraryTextReader::readOne(const LibraryItem &item)
{
    // An item claimed since the pass began is read by its text capture.
    if (m_text.textReadingClaimed(item))
        return;
    const QString path = m_records.filePath(item);
    if (path.isEmpty()) {
        m_unreadable.insert(item.fileName);
        return;
    }
    ++m_inFlight;
    // Not a continuation on this reader: the files may finish their reads while the reader is being
    // destroyed (they go with it), and a continuation whose context is gone by then asserts.
    QPointer<LibraryTextReader> self(this);
    whenReady(m_files.readFile(path), this, [self, item](const std::optional<QString> &text) {
        if (!self)
            return;
        --self->m_inFlight;
        if (text)
            self->m_batch.insert(item.id, { item.fileName, *text });
        else
            self->m_unreadable.insert(item.fileName);
        if (self->m_batch.size() >= batchSize)
            self->commit();
        self->fill();
    });
}

void LibraryTextReader::finishPass()
{
    commit();
    m_pending.clear();
    if (m_readAgain && !lowPower()) {
        startPass();
        return;
    }
    m_isReading = false;
}

void LibraryTextReader::commit()
{
    const QHash<QUuid, LibraryOCRUpdate> batch = std::exchange(m_batch, {});
    m_text.storeOCRTexts(batch);
}
