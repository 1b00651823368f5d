#pragma once

#include "FramewrightCore/Settings/RecordingSettings.h"

#include <QFuture>
#include <QString>

#include <variant>

// Why a GIF could not be made from a take's movie.
class GIFMakerError
{
public:
    enum class Kind { noFrames, failed };

    static GIFMakerError noFrames() { return GIFMakerError(Kind::noFrames, {}); }
    // Reading the movie or writing the GIF failed for the reason given.
    static GIFMakerError failed(const QString &reason) { return GIFMakerError(Kind::failed, reason); }

    Kind kind() const { return m_kind; }
    const QString &reason() const { return m_reason; }
    QString description() const;

private:
    GIFMakerError(Kind kind, QString reason) : m_kind(kind), m_reason(std::move(reason)) { }
    Kind m_kind;
    QString m_reason;
};

// Turns a GIF take's movie into the GIF beside it (same folder and name, extension "gif"): every
// decoded frame becomes one GIF frame, scaled to the GIF width of the settings and shown until the
// next frame's time. Decoding, scaling and encoding run at once on threads of their own, with a few
// frames between them, so memory stays the same for a take of any length; a failure leaves no GIF
// behind. The movie itself is never touched.
namespace GIFMaker {

using Result = std::variant<QString, GIFMakerError>;

// Blocks: run it away from the GUI thread.
Result make(const QString &moviePath, const RecordingSettings &settings);
// make() on the global thread pool.
QFuture<Result> makeGIF(const QString &moviePath, const RecordingSettings &settings);

// Where the GIF of a movie goes.
QString gifPath(const QString &moviePath);

} // namespace GIFMaker
