#include "Platform/Process/MemoryPages.h"

#include <QByteArray>
#include <QTest>

#include <sys/mman.h>

// Mapping pages in runs while the window paints and the grabber's picture is read: it must leave
// what the memory holds exactly as it was, unaligned ends included.
class MemoryPagesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void whatThePagesHoldStays()
    {
        QByteArray bytes(3 * 1024 * 1024 + 123, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 + 3);
        const QByteArray before = bytes;
        MemoryPages::populate(bytes.constData() + 5, std::size_t(bytes.size() - 17));
        QCOMPARE(bytes, before);
    }

    void freshSharedMemoryComesMappedAndZero()
    {
        const std::size_t length = 8 * 1024 * 1024;
        void *memory = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        QVERIFY(memory != MAP_FAILED);
        MemoryPages::populate(memory, length);
        unsigned char resident[8] = {};
        QCOMPARE(mincore(memory, 8 * 4096, resident), 0);
        for (unsigned char page : resident)
            QVERIFY(page & 1);
        QCOMPARE(static_cast<const unsigned char *>(memory)[length - 1], 0);
        munmap(memory, length);
    }

    void nothingToMapIsNothingDone() { MemoryPages::populate(nullptr, 4096); }
};

QTEST_GUILESS_MAIN(MemoryPagesTest)
#include "tst_memorypages.moc"
