#pragma once

#include <QObject>

#include <atomic>
#include <thread>

class QWidget;

// Maps in the pages of a top-level window's backing store on a thread of its own before the window
// first paints. A fresh full-screen backing store is tens of megabytes of new shared memory, and
// faulting it in page by page during the first paint holds the GUI thread for a tenth of a second at
// 4K. What the pages hold is left alone, so painting meanwhile is safe, only slower. A child of the
// window: it waits for its thread when the window goes, before the backing store is freed. The window
// must keep its size meanwhile.
class BackingStoreWarmer : public QObject
{
    Q_OBJECT

public:
    // Creates the window's native window and backing store at the window's present size, and starts
    // mapping the backing store's pages. Nothing happens where the store is not an image in memory.
    static void warm(QWidget *window);
    // The window's warmer still mapping its pages, if any: its warmed() follows.
    static BackingStoreWarmer *pending(const QWidget *window);
    // Waits until the window's pages are mapped: before anything resizes it.
    static void waitFor(QWidget *window);

    ~BackingStoreWarmer() override;

Q_SIGNALS:
    // On the window's thread, once the pages are mapped.
    void warmed();

private:
    BackingStoreWarmer(QWidget *window, const uchar *first, qsizetype length);
    void join();

    std::atomic<bool> m_done = false;
    std::thread m_mapper;
};
