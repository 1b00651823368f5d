/*
 * Runs speech recognition on a decoder thread that start() creates. Audio goes in through a
 * mutex-guarded queue; texts and state changes come back as calls queued to the engine's thread,
 * where the signals are emitted. That split lets m_silenced and m_ended be read and written
 * without a lock, while ending and cancelled tell the decoder thread to drain the queue or to drop
 * it. However a run ends, end() emits finished() once.
 */
#include "Platform/Speech/PocketSphinxDictation.h"

#include "Platform/Speech/PocketSphinxLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>

#include <pocketsphinx.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#ifndef FW_POCKETSPHINX_MODEL_DIR
#define FW_POCKETSPHINX_MODEL_DIR "/usr/share/pocketsphinx/model/en-us"
#endif

PocketSphinxModel PocketSphinxModel::installedEnglish()
{
    return inFolder(QStringLiteral(FW_POCKETSPHINX_MODEL_DIR));
}

PocketSphinxModel PocketSphinxModel::inFolder(const QString &folder)
{
    const QDir dir(folder);
    return { dir.filePath(QStringLiteral("en-us")), dir.filePath(QStringLiteral("en-us.lm.bin")),
        dir.filePath(QStringLiteral("cmudict-en-us.dict")) };
}

// Checks only that the folder and files exist; a damaged model shows up later, when run() finds no
// decoder.
bool PocketSphinxModel::isComplete() const
{
    return QFileInfo(acousticModel).isDir() && QFileInfo(languageModel).isFile() && QFileInfo(dictionary).isFile();
}

// The queue between append() and the decoder thread, and the thread itself.
struct PocketSphinxDictation::Decoder
{
    // Guards queue, ending and cancelled, which both threads use.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<QByteArray> queue; // 16-bit samples
    bool ending = false;
    bool cancelled = false;
    std::thread thread;

    void run(PocketSphinxDictation *engine, const PocketSphinxModel &model);
};

namespace {

// Posts to the engine's thread; the engine joins the decoder thread before it goes, and its
// destruction drops what is still queued for it.
template<typename Function> void post(PocketSphinxDictation *engine, Function function)
{
    QMetaObject::invokeMethod(engine, std::move(function), Qt::QueuedConnection);
}

struct Recogniser
{
    cmd_ln_t *config = nullptr;
    ps_decoder_t *decoder = nullptr;

    // Failure leaves decoder null, which run() must test before use.
    explicit Recogniser(const PocketSphinxModel &model)
    {
        // Named arrays keep the encoded paths alive while constData() pointers to them are in use.
        const QByteArray hmm = QFile::encodeName(model.acousticModel);
        const QByteArray lm = QFile::encodeName(model.languageModel);
        const QByteArray dict = QFile::encodeName(model.dictionary);
        if (!pocketSphinxLibrary().load())
            return;
        const auto init = reinterpret_cast<decltype(&::cmd_ln_init)>(pocketSphinxLibrary().function("cmd_ln_init"));
        // The decoder's own log would go to stderr; nothing of the user's speech is logged.
        config = init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
            dict.constData(), "-logfn", "/dev/null", nullptr);
        if (config)
            decoder = ps_init(config);
    }
    ~Recogniser()
    {
        if (decoder)
            ps_free(decoder);
        if (config)
            cmd_ln_free_r(config);
    }
    Recogniser(const Recogniser &) = delete;
    Recogniser &operator=(const Recogniser &) = delete;

    std::string hypothesis() const
    {
        // Null means nothing recognised yet. The text belongs to the decoder, so it is copied
        // before further decoding can change it.
        const char *text = ps_get_hyp(decoder, nullptr);
        return text ? std::string(text) : std::string();
    }
};

} // namespace

void PocketSphinxDictation::Decoder::run(PocketSphinxDictation *engine, const PocketSphinxModel &model)
{
    auto deliver = [engine](const std::string &text, bool isFinal) {
        post(engine, [engine, text = QString::fromStdString(text), isFinal] { engine->deliver(text, isFinal); });
    };
    auto ended = [engine] { post(engine, [engine] { engine->end(); }); };

    std::unique_ptr<Recogniser> recogniser;
    if (model.isComplete())
        recogniser = std::make_unique<Recogniser>(model);
    {
        // Loading is slow, so a cancel() may have come meanwhile; the run then ends without
        // started() or failed().
        std::lock_guard lock(mutex);
        if (cancelled) {
            ended();
            return;
        }
    }
    if (!recogniser || !recogniser->decoder || ps_start_utt(recogniser->decoder) < 0) {
        // m_silenced is tested when the call arrives, not here, so a cancel() made in between
        // still suppresses the signal.
        post(engine, [engine] {
            if (!engine->m_silenced)
                emit engine->failed(DictationError::notReady);
        });
        ended();
        return;
    }
    post(engine, [engine] {
        if (!engine->m_silenced)
            emit engine->started();
    });

    ps_decoder_t *ps = recogniser->decoder;
    bool inUtterance = false;
    std::string lastPartial;
    auto endUtterance = [&] {
        ps_end_utt(ps);
        const std::string text = recogniser->hypothesis();
        // An empty final text is still sent after a partial one, so that the receiver can replace
        // the partial that came to nothing.
        if (!text.empty() || !lastPartial.empty())
            deliver(text, true);
        lastPartial.clear();
        inUtterance = false;
    };

    for (;;) {
        QByteArray chunk;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return cancelled || ending || !queue.empty(); });
            // Tested before the queue, so cancelling skips audio still waiting, whereas ending
            // alone lets it be decoded first.
            if (cancelled)
                break;
            if (queue.empty()) {
                // Ending with every queued sample decoded: settle what the last utterance holds.
                lock.unlock();
                endUtterance();
                break;
            }
            // The chunk is taken out under the lock but decoded after its release, so append()
            // never waits for recognition.
            chunk = std::move(queue.front());
            queue.pop_front();
        }
        // The size is in bytes and the call wants 16-bit samples: 3200 bytes are 1600 samples, a
        // tenth of a second at 16 kHz.
        ps_process_raw(ps, reinterpret_cast<const int16 *>(chunk.constData()), size_t(chunk.size() / 2), FALSE, FALSE);
        if (ps_get_in_speech(ps)) {
            inUtterance = true;
            const std::string text = recogniser->hypothesis();
            // The best hypothesis often stays the same from chunk to chunk; only a changed one is
            // delivered.
            if (!text.empty() && text != lastPartial) {
                lastPartial = text;
                deliver(text, false);
            }
        } else if (inUtterance) {
            // Speech has just stopped: settle its text, then open a new utterance, without which
            // the next chunk could not be decoded.
            endUtterance();
            ps_start_utt(ps);
        }
    }
    // Frees the model before finished() is announced.
    recogniser.reset();
    ended();
}

PocketSphinxDictation::PocketSphinxDictation(PocketSphinxModel model, QObject *parent)
    : DictationEngine(parent), m_model(std::move(model)), m_decoder(std::make_shared<Decoder>())
{ }

PocketSphinxDictation::~PocketSphinxDictation()
{
    {
        // Set under the lock, or the decoder thread could test the flag, miss the change and sleep
        // through the wake-up, and join() would never return.
        std::lock_guard lock(m_decoder->mutex);
        m_decoder->cancelled = true;
    }
    m_decoder->wake.notify_all();
    if (m_decoder->thread.joinable())
        m_decoder->thread.join();
}

DictationAudioFormat PocketSphinxDictation::format() const
{
    return { 16000, 1, DictationSampleType::int16 };
}

void PocketSphinxDictation::start()
{
    // The thread stays joinable until the destructor joins it, so a second start() does nothing,
    // as does one after cancel().
    if (m_decoder->thread.joinable() || m_silenced || m_ended)
        return;
    // The model takes a moment to load: never on this thread.
    m_decoder->thread = std::thread([decoder = m_decoder.get(), this, model = m_model] { decoder->run(this, model); });
}

void PocketSphinxDictation::append(const DictationAudioBuffer &buffer)
{
    // Nothing is converted here: a buffer in another format is dropped.
    if (buffer.format != format() || buffer.samples.isEmpty())
        return;
    {
        std::lock_guard lock(m_decoder->mutex);
        if (m_decoder->ending || m_decoder->cancelled)
            return;
        m_decoder->queue.push_back(buffer.samples);
    }
    m_decoder->wake.notify_one();
}

void PocketSphinxDictation::finish()
{
    if (m_ended)
        return;
    // Never started, so there is no audio to settle and no thread to report the end.
    if (!m_decoder->thread.joinable()) {
        cancel();
        return;
    }
    {
        std::lock_guard lock(m_decoder->mutex);
        m_decoder->ending = true;
    }
    m_decoder->wake.notify_one();
    // A decoder far behind the audio must not hold the caller: what it has not settled in time is lost.
    QTimer::singleShot(finishLimitMs, this, [this] {
        // Still running after the limit: silence the engine and report the end now. The decoder
        // thread's own end() arrives later and is ignored.
        if (m_ended)
            return;
        cancel();
        end();
    });
}

void PocketSphinxDictation::cancel()
{
    // Texts already queued for this thread are dropped by deliver() when they arrive.
    m_silenced = true;
    {
        std::lock_guard lock(m_decoder->mutex);
        m_decoder->cancelled = true;
        m_decoder->queue.clear();
    }
    m_decoder->wake.notify_one();
    // With no thread to post end(), it is posted here; queued, so that finished() never fires
    // inside the caller's cancel().
    if (!m_decoder->thread.joinable())
        QMetaObject::invokeMethod(
            this, [this] { end(); }, Qt::QueuedConnection);
}

void PocketSphinxDictation::deliver(const QString &text, bool isFinal)
{
    if (m_silenced || m_ended)
        return;
    emit textRecognized(text, isFinal);
}

void PocketSphinxDictation::end()
{
    // Repeated cancels, the time limit and the decoder thread can each lead here; only the first
    // call emits.
    if (m_ended)
        return;
    m_ended = true;
    emit finished();
}
