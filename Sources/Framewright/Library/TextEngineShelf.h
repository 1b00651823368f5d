#pragma once

#include "Platform/Text/TextRecognizer.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The loaded engines of on-demand text reading, each lent to one reader at a time. Loading an engine
// (its network and language data) takes longer than reading a paragraph with it, so an engine can be
// loaded ahead of a request that is known to come, and an engine given back waits for the next one.
// Engines hold tens of megabytes each, so the owner lets idle ones go after a while. Any thread.
class TextEngineShelf
{
public:
    using Clock = std::chrono::steady_clock;
    // Makes one engine; nothing when none can be loaded.
    using Loader = std::function<std::unique_ptr<TextRecognizer>()>;

    // An engine lent out, back on the shelf when the loan ends.
    class Loan
    {
    public:
        Loan() = default;
        Loan(Loan &&) = default;
        Loan &operator=(Loan &&) = delete;
        ~Loan();
        TextRecognizer *get() const { return m_engine.get(); }

    private:
        friend class TextEngineShelf;
        Loan(TextEngineShelf &shelf, std::unique_ptr<TextRecognizer> engine);
        TextEngineShelf *m_shelf = nullptr;
        std::unique_ptr<TextRecognizer> m_engine;
    };

    explicit TextEngineShelf(Loader load);

    // Loads an engine onto the shelf, unless one is idle there (which then counts as idle from now) or
    // already loading. Blocks while it loads: a worker's call.
    void prepare();
    // An idle engine; else one that is loading ahead, once it is loaded; else one loaded now on the
    // calling thread. The loan holds nothing when no engine can be loaded.
    Loan borrow();
    // Lets go the engines that have been idle since before `before`; answers how many went.
    int dropIdleSince(Clock::time_point before);
    int idleCount() const;

private:
    struct Idle
    {
        std::unique_ptr<TextRecognizer> engine;
        Clock::time_point since;
    };

    void giveBack(std::unique_ptr<TextRecognizer> engine);

    const Loader m_load;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Idle> m_idle;
    int m_loading = 0; // engines loading ahead of a request
    int m_awaited = 0; // of those, the ones a borrower waits for
};
