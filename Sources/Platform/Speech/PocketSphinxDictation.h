#pragma once

#include "Platform/Speech/DictationEngine.h"

#include <QString>

#include <memory>

// The files of a PocketSphinx model: acoustic model folder, language model and dictionary.
struct PocketSphinxModel
{
    QString acousticModel;
    QString languageModel;
    QString dictionary;

    // Debian's pocketsphinx-en-us: US English, no punctuation.
    static PocketSphinxModel installedEnglish();
    // Model files as named inside one folder the way Debian lays them out.
    static PocketSphinxModel inFolder(const QString &folder);
    bool isComplete() const;
};

// Dictation through PocketSphinx on this computer. 16 kHz mono 16-bit in; one decoder thread loads the
// model and decodes what append() queues. A partial text whenever the best hypothesis changes, a final
// text when the decoder hears an utterance end and at finish(). A missing or broken model is notReady.
class PocketSphinxDictation : public DictationEngine
{
    Q_OBJECT

public:
    // How long finish() waits for the decoder to catch up with the queued audio before it gives up.
    static constexpr int finishLimitMs = 2000;

    explicit PocketSphinxDictation(
        PocketSphinxModel model = PocketSphinxModel::installedEnglish(), QObject *parent = nullptr);
    // Waits for the decoder thread; cancel() first and wait for finished() to avoid waiting here.
    ~PocketSphinxDictation() override;

    DictationAudioFormat format() const override;
    void start() override;
    void append(const DictationAudioBuffer &buffer) override;
    void finish() override;
    void cancel() override;

private:
    struct Decoder;
    void deliver(const QString &text, bool isFinal);
    void end();

    PocketSphinxModel m_model;
    std::shared_ptr<Decoder> m_decoder;
    bool m_silenced = false; // cancelled, or finish() gave up: no further text
    bool m_ended = false;
};
