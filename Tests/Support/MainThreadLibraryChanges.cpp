#include "Support/MainThreadLibraryChanges.h"

#include "FramewrightCore/Library/LibraryHistoryStore.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

namespace {

// How many changes are under way on this thread: only the outermost one is noted.
thread_local int changesUnderWay = 0;

class Notes final : public LibraryChangeObserver
{
public:
    void changeStarted(const char *operation) override
    {
        if (changesUnderWay++ > 0)
            return;
        const QCoreApplication *application = QCoreApplication::instance();
        if (!application || QThread::currentThread() != application->thread())
            return;
        const std::lock_guard guard(lock);
        const QString name = QString::fromLatin1(operation);
        if (!operations.contains(name))
            operations.append(name);
    }

    void changeEnded(const char *) override
    {
        // A change that began before the notes were first asked for was never counted.
        if (changesUnderWay > 0)
            --changesUnderWay;
    }

    std::mutex lock;
    QStringList operations;
};

Notes &notes()
{
    // Never destroyed: a writer thread may still end a change while the process exits.
    static Notes *const notes = [] {
        auto *made = new Notes;
        LibraryHistoryStore::setChangeObserver(made);
        return made;
    }();
    return *notes;
}

} // namespace

namespace MainThreadLibraryChanges {

void clear()
{
    Notes &all = notes();
    const std::lock_guard guard(all.lock);
    all.operations.clear();
}

QStringList noted()
{
    Notes &all = notes();
    const std::lock_guard guard(all.lock);
    return all.operations;
}

} // namespace MainThreadLibraryChanges
