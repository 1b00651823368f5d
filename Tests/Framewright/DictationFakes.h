#pragma once

// Fakes of what dictation works with: an engine whose words the test says, a microphone that the
// test feeds, and a backend that hands them out and keeps a clock of the test's own.

#include "Framewright/Notes/DictationBackend.h"

#include <QPointer>

#include <memory>
#include <vector>

class FakeEngine : public DictationEngine
{
public:
    DictationAudioFormat format() const override { return { 16000, 1, DictationSampleType::int16 }; }
    void start() override { ++starts; }
    void append(const DictationAudioBuffer &buffer) override { appended += buffer.frameCount(); }
    void finish() override { ++finishes; }
    void cancel() override { ++cancels; }

    // What the recogniser would say.
    void say(const QString &text, bool isFinal) { emit textRecognized(text, isFinal); }

    int starts = 0;
    int finishes = 0;
    int cancels = 0;
    int appended = 0;
};

class FakeMicrophone : public DictationAudioSource
{
public:
    explicit FakeMicrophone(int &stopCount) : stopCount(stopCount) { }
    void start(BufferHandler bufferHandler) override
    {
        ++starts;
        handler = std::move(bufferHandler);
    }
    void stop() override
    {
        ++stopCount;
        handler = {};
    }

    BufferHandler handler;
    int starts = 0;
    int &stopCount; // outlives the source, which goes soon after it stops
};

class FakeBackend : public DictationBackend
{
public:
    std::unique_ptr<DictationEngine> makeEngine() override
    {
        auto engine = std::make_unique<FakeEngine>();
        engines.emplace_back(engine.get());
        return engine;
    }
    std::unique_ptr<DictationAudioSource> makeMicrophone() override
    {
        auto microphone = std::make_unique<FakeMicrophone>(microphoneStops);
        microphones.emplace_back(microphone.get());
        return microphone;
    }
    double uptime() const override { return now; }
    bool supportsCurrentLanguage() const override { return supported; }
    bool canOpenSoundSettings() const override { return true; }
    void openSoundSettings() override { ++soundSettingsOpened; }

    double now = 1000;
    bool supported = true;
    int soundSettingsOpened = 0;
    int microphoneStops = 0;
    std::vector<QPointer<FakeEngine>> engines;
    std::vector<QPointer<FakeMicrophone>> microphones;
};
