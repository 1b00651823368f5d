#include "Framewright/Library/TextEngineShelf.h"

TextEngineShelf::Loan::Loan(TextEngineShelf &shelf, std::unique_ptr<TextRecognizer> engine)
    : m_shelf(&shelf), m_engine(std::move(engine))
{ }

TextEngineShelf::Loan::~Loan()
{
    if (m_shelf && m_engine)
        m_shelf->giveBack(std::move(m_engine));
}

TextEngineShelf::TextEngineShelf(Loader load) : m_load(std::move(load))
{ }

void TextEngineShelf::prepare()
{
    {
        std::lock_guard lock(m_lock);
        // An idle engine is kept for the request on its way, as if it had just been given back.
        if (!m_idle.empty()) {
            m_idle.back().since = Clock::now();
            return;
        }
        if (m_loading > m_awaited)
            return;
        ++m_loading;
    }
    std::unique_ptr<TextRecognizer> engine = m_load();
    std::lock_guard lock(m_lock);
    --m_loading;
    if (engine)
        m_idle.push_back({ std::move(engine), Clock::now() });
    m_changed.notify_all();
}

TextEngineShelf::Loan TextEngineShelf::borrow()
{
    {
        std::unique_lock lock(m_lock);
        // Waiting for an engine that is part loaded is quicker than loading one more from the start.
        if (m_idle.empty() && m_loading > m_awaited) {
            ++m_awaited;
            m_changed.wait(lock, [this] { return !m_idle.empty() || m_loading == 0; });
            --m_awaited;
        }
        if (!m_idle.empty()) {
            std::unique_ptr<TextRecognizer> engine = std::move(m_idle.back().engine);
            m_idle.pop_back();
            return Loan(*this, std::move(engine));
        }
    }
    return Loan(*this, m_load());
}

void TextEngineShelf::giveBack(std::unique_ptr<TextRecognizer> engine)
{
    std::lock_guard lock(m_lock);
    m_idle.push_back({ std::move(engine), Clock::now() });
    m_changed.notify_all();
}

int TextEngineShelf::dropIdleSince(Clock::time_point before)
{
    std::vector<std::unique_ptr<TextRecognizer>> going;
    {
        std::lock_guard lock(m_lock);
        for (auto it = m_idle.begin(); it != m_idle.end();) {
            if (it->since < before) {
                going.push_back(std::move(it->engine));
                it = m_idle.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Ended outside the lock: an engine takes a while to free its model.
    return int(going.size());
}

int TextEngineShelf::idleCount() const
{
    std::lock_guard lock(m_lock);
    return int(m_idle.size());
}
