#include "Framewright/Design/BackingStoreWarmer.h"

#include "Platform/Process/MemoryPages.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>

void BackingStoreWarmer::warm(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    // Makes the native window and its backing store where there are none yet.
    (void)window->winId();
    QBackingStore *store = window->backingStore();
    if (!store)
        return;
    store->resize(window->size());
    QPaintDevice *device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return;
    const auto *pixels = static_cast<const QImage *>(device);
    // Not bits(): that could detach the store's image from its shared memory.
    new BackingStoreWarmer(window, pixels->constBits(), pixels->sizeInBytes());
}

BackingStoreWarmer *BackingStoreWarmer::pending(const QWidget *window)
{
    if (!window)
        return nullptr;
    for (BackingStoreWarmer *warmer : window->findChildren<BackingStoreWarmer *>(Qt::FindDirectChildrenOnly)) {
        if (!warmer->m_done)
            return warmer;
    }
    return nullptr;
}

void BackingStoreWarmer::waitFor(QWidget *window)
{
    if (!window)
        return;
    for (BackingStoreWarmer *warmer : window->findChildren<BackingStoreWarmer *>(Qt::FindDirectChildrenOnly))
        warmer->join();
}

BackingStoreWarmer::BackingStoreWarmer(QWidget *window, const uchar *first, qsizetype length) : QObject(window)
{
    m_mapper = std::thread([this, first, length] {
        MemoryPages::populate(first, std::size_t(length));
        m_done = true;
        // Queued to the window's thread: this object outlives the call, as its destructor joins.
        QMetaObject::invokeMethod(this, &BackingStoreWarmer::warmed, Qt::QueuedConnection);
    });
}

void BackingStoreWarmer::join()
{
    if (m_mapper.joinable())
        m_mapper.join();
}

BackingStoreWarmer::~BackingStoreWarmer()
{
    join();
}
