#include "FramewrightCore/Settings/RecordingSettings.h"

#include "FramewrightCore/Settings/StoredValues.h"

namespace {

void readReal(const QVariantMap &stored, const QString &key, double minimum, double maximum, double &field)
{
    // Out of range is ignored, not clamped: the value was not written by the form.
    const auto value = StoredValues::realNumber(stored.value(key));
    if (value && *value >= minimum && *value <= maximum)
        field = *value;
}

void readIdentifier(const QVariantMap &stored, const QString &key, std::optional<QString> &field)
{
    if (const auto text = StoredValues::text(stored.value(key)))
        field = text->isEmpty() ? std::nullopt : std::optional<QString>(*text);
}

void readFrameRate(const QVariantMap &stored, const QString &key, const QList<int> &rates, int &field)
{
    if (const auto number = StoredValues::wholeNumber(stored.value(key)))
        field = int(RecordingSettings::nearest(*number, rates));
}

quint64 distance(qint64 a, qint64 b)
{
    return a >= b ? quint64(a) - quint64(b) : quint64(b) - quint64(a);
}

} // namespace

RecordingSettings::RecordingSettings(const QVariantMap &stored)
{
    using StoredValues::read;
    read(stored, Key::showControls, showControls);
    read(stored, Key::showTimeInMenuBar, showTimeInMenuBar);
    read(stored, Key::dimOutside, dimOutside);
    read(stored, Key::countdown, countdown);
    read(stored, Key::rememberArea, rememberArea);
    read(stored, Key::showCursor, showCursor);
    read(stored, Key::highlightClicks, highlightClicks);
    readReal(stored, Key::clickSize, clickSizeMinimum, clickSizeMaximum, clickSize);
    read(stored, Key::clickColor, clickColor);
    read(stored, Key::clickStyle, clickStyle);
    read(stored, Key::animateClicks, animateClicks);
    read(stored, Key::showKeystrokes, showKeystrokes);
    readReal(stored, Key::keystrokeSize, 0, 1, keystrokeSize);
    read(stored, Key::keystrokeLook, keystrokeLook);
    read(stored, Key::keystrokePosition, keystrokePosition);
    read(stored, Key::keystrokeKeys, keystrokeKeys);
    read(stored, Key::keystrokeGlass, keystrokeGlass);
    read(stored, Key::drawingShowInControls, drawingShowInControls);
    read(stored, Key::drawingFadeDelay, drawingFadeDelay);
    read(stored, Key::drawingColor, drawingColor);
    read(stored, Key::drawingSize, drawingSize);
    read(stored, Key::drawingTool, drawingTool);
    // Live drawing starts with a tool that draws, whatever was stored.
    if (!InkTools::leavesMarks(drawingTool))
        drawingTool = InkTool::pen;
    readFrameRate(stored, Key::videoFPS, videoFrameRates, videoFPS);
    read(stored, Key::largestSize, largestSize);
    read(stored, Key::retinaAt1x, retinaAt1x);
    read(stored, Key::microphone, microphone);
    readIdentifier(stored, Key::microphoneID, microphoneID);
    read(stored, Key::systemAudio, systemAudio);
    read(stored, Key::mono, mono);
    read(stored, Key::tracks, tracks);
    read(stored, Key::camera, camera);
    readIdentifier(stored, Key::cameraID, cameraID);
    read(stored, Key::cameraShape, cameraShape);
    read(stored, Key::cameraSize, cameraSize);
    read(stored, Key::mirror, mirror);
    readFrameRate(stored, Key::gifFPS, gifFrameRates, gifFPS);
    // A width is taken only as listed; it is not snapped.
    if (const auto width = StoredValues::wholeNumber(stored.value(Key::gifWidth))) {
        for (const std::optional<int> &listed : gifWidths) {
            if (listed.value_or(0) == *width)
                gifWidth = listed;
        }
    }
    read(stored, Key::gifOptimise, gifOptimise);
    readReal(stored, Key::gifQuality, 0, 1, gifQuality);
}

QVariantMap RecordingSettings::registrationDefaults()
{
    const RecordingSettings d;
    return {
        { Key::showControls, d.showControls },
        { Key::showTimeInMenuBar, d.showTimeInMenuBar },
        { Key::dimOutside, d.dimOutside },
        { Key::countdown, d.countdown },
        { Key::rememberArea, d.rememberArea },
        { Key::showCursor, d.showCursor },
        { Key::highlightClicks, d.highlightClicks },
        { Key::clickSize, d.clickSize },
        { Key::clickColor, Options::storedForm(d.clickColor) },
        { Key::clickStyle, Options::storedForm(d.clickStyle) },
        { Key::animateClicks, d.animateClicks },
        { Key::showKeystrokes, d.showKeystrokes },
        { Key::keystrokeSize, d.keystrokeSize },
        { Key::keystrokeLook, Options::storedForm(d.keystrokeLook) },
        { Key::keystrokePosition, Options::storedForm(d.keystrokePosition) },
        { Key::keystrokeKeys, Options::storedForm(d.keystrokeKeys) },
        { Key::keystrokeGlass, d.keystrokeGlass },
        { Key::drawingShowInControls, d.drawingShowInControls },
        { Key::drawingFadeDelay, Options::storedForm(d.drawingFadeDelay) },
        { Key::drawingColor, Options::storedForm(d.drawingColor) },
        { Key::drawingSize, Options::storedForm(d.drawingSize) },
        { Key::drawingTool, Options::storedForm(d.drawingTool) },
        { Key::videoFPS, qint64(d.videoFPS) },
        { Key::largestSize, Options::storedForm(d.largestSize) },
        { Key::retinaAt1x, d.retinaAt1x },
        { Key::microphone, d.microphone },
        { Key::microphoneID, d.microphoneID.value_or(QString()) },
        { Key::systemAudio, d.systemAudio },
        { Key::mono, d.mono },
        { Key::tracks, Options::storedForm(d.tracks) },
        { Key::camera, d.camera },
        { Key::cameraID, d.cameraID.value_or(QString()) },
        { Key::cameraShape, Options::storedForm(d.cameraShape) },
        { Key::cameraSize, Options::storedForm(d.cameraSize) },
        { Key::mirror, d.mirror },
        { Key::gifFPS, qint64(d.gifFPS) },
        { Key::gifWidth, qint64(d.gifWidth.value_or(0)) },
        { Key::gifOptimise, d.gifOptimise },
        { Key::gifQuality, d.gifQuality },
    };
}

QVariantMap RecordingSettings::repairs(const QVariantMap &stored)
{
    const std::pair<const QString &, const QList<int> &> rates[]
        = { { Key::videoFPS, videoFrameRates }, { Key::gifFPS, gifFrameRates } };
    QVariantMap result;
    for (const auto &[key, list] : rates) {
        const auto number = StoredValues::wholeNumber(stored.value(key));
        if (number && nearest(*number, list) != *number)
            result.insert(key, nearest(*number, list));
    }
    return result;
}

qint64 RecordingSettings::nearest(qint64 value, const QList<int> &list)
{
    if (list.isEmpty())
        return value;
    qint64 best = list.first();
    for (int candidate : list) {
        if (distance(candidate, value) < distance(best, value))
            best = candidate;
    }
    return best;
}
