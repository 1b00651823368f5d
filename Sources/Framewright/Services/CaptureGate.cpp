/*
 * Counts live sessions in one shared integer: begin() adds one, end() subtracts it, and moves hand
 * that share on unchanged.
 */
#include "Framewright/Services/CaptureGate.h"

CaptureGate::Session::Session(const std::shared_ptr<int> &holders) : m_holders(holders)
{
    ++*holders;
}

CaptureGate::Session::Session(Session &&other) noexcept : m_holders(std::move(other.m_holders))
{
    other.m_holders.reset();
}

CaptureGate::Session &CaptureGate::Session::operator=(Session &&other) noexcept
{
    if (this != &other) {
        // Gives back the share already held; overwriting the pointer alone would leave the gate
        // busy.
        end();
        m_holders = std::move(other.m_holders);
        other.m_holders.reset();
    }
    return *this;
}

CaptureGate::Session::~Session()
{
    end();
}

void CaptureGate::Session::end()
{
    // Null after a move, an earlier end or the gate's destruction, so no share is subtracted
    // twice.
    if (const std::shared_ptr<int> holders = m_holders.lock())
        --*holders;
    m_holders.reset();
}

CaptureGate::Session CaptureGate::begin()
{
    return Session(m_holders);
}

std::shared_ptr<CaptureGate::Session> CaptureGate::beginShared()
{
    // The temporary is moved in, so the count rises by one, not two.
    return std::make_shared<Session>(begin());
}
