#pragma once

#include "Platform/Text/TextRecognizer.h"

#include <atomic>
#include <utility>

// A text engine that reads the same lines in every picture (none unless given) and counts how many of
// its kind are alive, so that a test sees engines being loaded and let go.
class StandInTextEngine final : public TextRecognizer
{
public:
    explicit StandInTextEngine(std::atomic_int &alive, QList<RecognizedTextLine> lines = {})
        : m_alive(alive), m_lines(std::move(lines))
    {
        ++m_alive;
    }
    ~StandInTextEngine() override { --m_alive; }
    QList<RecognizedTextLine> recognizeLines(const QImage &, int) override { return m_lines; }

private:
    std::atomic_int &m_alive;
    const QList<RecognizedTextLine> m_lines;
};
