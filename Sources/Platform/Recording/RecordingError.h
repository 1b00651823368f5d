#pragma once

#include <QString>

// Why a take could not be recorded; description() is what the user reads.
class RecordingError
{
public:
    enum class Kind {
        writerFailed,
        cleanupFailed,
        missingDisplay,
        cannotAddVideo,
        cannotAddAudio,
        noFrames,
        permissionDenied, // the screen may not be read (no X access)
    };

    static RecordingError writerFailed(const QString &reason) { return { Kind::writerFailed, reason }; }
    static RecordingError cleanupFailed(const QString &reason) { return { Kind::cleanupFailed, reason }; }
    static RecordingError missingDisplay() { return { Kind::missingDisplay, {} }; }
    static RecordingError cannotAddVideo(const QString &reason = {}) { return { Kind::cannotAddVideo, reason }; }
    static RecordingError cannotAddAudio(const QString &reason = {}) { return { Kind::cannotAddAudio, reason }; }
    static RecordingError noFrames() { return { Kind::noFrames, {} }; }
    static RecordingError permissionDenied() { return { Kind::permissionDenied, {} }; }

    Kind kind() const { return m_kind; }
    // The technical reason, where there is one.
    const QString &reason() const { return m_reason; }
    QString description() const;

    friend bool operator==(const RecordingError &, const RecordingError &) = default;

private:
    RecordingError(Kind kind, QString reason) : m_kind(kind), m_reason(std::move(reason)) { }

    Kind m_kind;
    QString m_reason;
};

// A microphone that cannot be recorded from.
class MicrophoneError
{
public:
    static MicrophoneError unavailable(const QString &deviceName) { return MicrophoneError(deviceName); }
    const QString &deviceName() const { return m_deviceName; }
    QString description() const;

private:
    explicit MicrophoneError(QString deviceName) : m_deviceName(std::move(deviceName)) { }
    QString m_deviceName;
};
