/*
 * Finishes camera pictures on the reader's thread with layers set from the GUI thread. Both sides
 * meet in Shared: setLayers() stores under the lock, and finish() takes copies under it and then
 * works unlocked, so slow painting or writing never holds up the GUI thread. The step owns a share
 * of that state and may outlive the CameraBubbleFinish.
 */
#include "Framewright/Recording/CameraBubbleFinish.h"

#include "Platform/X11/Windows/WindowPictureWriter.h"

#include <mutex>

struct CameraBubbleFinish::Shared
{
    explicit Shared(bool writes) : writes(writes) { }

    const bool writes;
    std::mutex lock;
    CameraBubbleLayers layers;
    quint32 window = 0;
    // The camera thread's own: opened there at the first picture, closed with the step.
    std::unique_ptr<WindowPictureWriter> writer;
    bool writerTried = false;

    // True only once the picture is in the window; after false it may still have been finished in
    // place.
    bool finish(QImage &picture)
    {
        CameraBubbleLayers now;
        quint32 target = 0;
        {
            const std::lock_guard guard(lock);
            now = layers;
            target = window;
        }
        if (now.isNull() || picture.size() != now.pixelSize())
            return false;
        picture = now.finished(std::move(picture));
        if (!writes || !target)
            return false;
        if (!writerTried) {
            // Noted before opening, so a failed open is not repeated for every frame.
            writerTried = true;
            writer = WindowPictureWriter::open();
        }
        return writer && writer->write(target, picture);
    }
};

CameraBubbleFinish::CameraBubbleFinish(bool writes) : m_shared(std::make_shared<Shared>(writes))
{ }

void CameraBubbleFinish::setLayers(const CameraBubbleLayers &layers, quint32 window)
{
    const std::lock_guard guard(m_shared->lock);
    m_shared->layers = layers;
    m_shared->window = window;
}

CameraReader::Finish CameraBubbleFinish::step() const
{
    return [shared = m_shared](QImage &picture) { return shared->finish(picture); };
}
