#include "Framewright/Recording/GIFMaker.h"

#include "FramewrightCore/Gif/GIFEncoder.h"
#include "FramewrightCore/Recording/RecordingOutputSize.h"
#include "Platform/Media/MovieFrameReader.h"

#include <QFileInfo>
#include <QtConcurrent>

#include <algorithm>
#include <vector>

QString GIFMakerError::description() const
{
    const QString text = QStringLiteral("Lumatrope could not make a GIF from this recording.");
    return m_kind == Kind::noFrames || m_reason.isEmpty() ? text : text + QStringLiteral("\n\n") + m_reason;
}

namespace GIFMaker {

namespace {

QString encoderReason(const GIFEncoder::EncoderError &error)
{
    switch (error.kind) {
    case GIFEncoder::EncoderError::Kind::cannotCreate:
        return QStringLiteral("The GIF file could not be created.");
    case GIFEncoder::EncoderError::Kind::wrongFrameSize:
        return QStringLiteral("A frame had the wrong size.");
    case GIFEncoder::EncoderError::Kind::cannotWrite:
        return QStringLiteral("The GIF file could not be written.");
    }
    return {};
}

} // namespace

QString gifPath(const QString &moviePath)
{
    const QFileInfo movie(moviePath);
    return movie.dir().filePath(movie.completeBaseName() + QStringLiteral(".gif"));
}

Result make(const QString &moviePath, const RecordingSettings &settings)
{
    QString openError;
    std::unique_ptr<MovieFrameReader> reader = MovieFrameReader::open(moviePath, &openError);
    if (!reader)
        return openError.isEmpty() ? GIFMakerError::noFrames() : GIFMakerError::failed(openError);
    const QSize size = RecordingOutputSize::gif(reader->naturalSize(), settings.gifWidth);
    if (size.isEmpty())
        return GIFMakerError::noFrames();
    const double duration = reader->duration();

    const QString path = gifPath(moviePath);
    GIFEncoder::EncoderError encoderError { GIFEncoder::EncoderError::Kind::cannotCreate, path };
    std::unique_ptr<GIFEncoder> encoder = GIFEncoder::create(path, size.width(), size.height(),
        GIFEncoderOptions(settings.gifOptimise, std::clamp(settings.gifQuality, 0.0, 1.0)), &encoderError);
    if (!encoder)
        return GIFMakerError::failed(encoderReason(encoderError));
    // No partial GIF is ever left behind.
    const auto abandon = [&encoder, &path](GIFMakerError error) -> Result {
        encoder.reset();
        QFile::remove(path);
        return error;
    };

    // The scaler writes each frame into `next`; the frame before it waits in `pending` until the
    // next frame's time gives its delay.
    const size_t bytes = size_t(size.width()) * size_t(size.height()) * 4;
    std::vector<quint8> pending(bytes);
    std::vector<quint8> next(bytes);
    bool hasPending = false;
    double pendingTime = 0;
    for (;;) {
        double seconds = 0;
        const MovieFrameReader::Step step = reader->next(size, next, &seconds);
        if (step == MovieFrameReader::Step::end)
            break;
        if (step == MovieFrameReader::Step::failed)
            return abandon(GIFMakerError::failed(reader->error()));
        // A frame without usable pixels leaves the one before on screen longer.
        if (step == MovieFrameReader::Step::skipped)
            continue;
        if (hasPending) {
            if (const auto failure = encoder->add(pending, seconds - pendingTime))
                return abandon(GIFMakerError::failed(encoderReason(*failure)));
        }
        std::swap(pending, next);
        pendingTime = seconds;
        hasPending = true;
    }
    if (!hasPending)
        return abandon(GIFMakerError::noFrames());
    // A frame rate below 1 would make the last frame's least delay endless or negative.
    const double frameLength = 1.0 / std::max(settings.gifFPS, 1);
    if (const auto failure = encoder->add(pending, std::max(frameLength, duration - pendingTime)))
        return abandon(GIFMakerError::failed(encoderReason(*failure)));
    if (const auto failure = encoder->finish())
        return abandon(GIFMakerError::failed(encoderReason(*failure)));
    encoder.reset();
    return path;
}

QFuture<Result> makeGIF(const QString &moviePath, const RecordingSettings &settings)
{
    return QtConcurrent::run([moviePath, settings] { return make(moviePath, settings); });
}

} // namespace GIFMaker
