#include "FramewrightCore/Recording/KeystrokeTrail.h"

#include "FramewrightCore/Recording/KeystrokeFormatter.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

constexpr quint16 spaceKeyCode = 49;

bool isTypedText(const KeyStroke &stroke)
{
    if (KeystrokeFormatter::names().contains(stroke.keyCode) || stroke.characters.isEmpty())
        return false;
    const QList<uint> codePoints = stroke.characters.toUcs4();
    return std::none_of(codePoints.begin(), codePoints.end(),
        [](uint c) { return QChar::category(char32_t(c)) == QChar::Other_Control; });
}

// The last `count` characters, cut between graphemes so that no letter, accent or emoji is split.
QString lastCharacters(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    for (int kept = 0; kept < count; ++kept) {
        if (finder.toPreviousBoundary() <= 0)
            return text;
    }
    return text.mid(finder.position());
}

} // namespace

void KeystrokeTrail::add(const KeyStroke &stroke, double time)
{
    if (m_lastTime && time - *m_lastTime > pause) {
        m_caps.clear();
        m_typing = false;
    }
    m_lastTime = time;

    if (stroke.isShortcut()) {
        m_caps = KeystrokeFormatter::caps(stroke);
        m_typing = false;
    } else if (isTypedText(stroke)) {
        if (!m_typing)
            m_caps = { QString() };
        type(stroke.characters);
    } else if (stroke.keyCode == spaceKeyCode && !stroke.modifiers && m_typing) {
        type(QStringLiteral(" "));
    } else {
        m_caps = KeystrokeFormatter::caps(stroke);
        m_typing = false;
    }
}

void KeystrokeTrail::type(const QString &characters)
{
    m_caps = { lastCharacters(m_caps.value(0) + characters, typedLength) };
    m_typing = true;
}

bool KeystrokeTrail::expire(double now)
{
    if (!m_lastTime || now - *m_lastTime <= pause || m_caps.isEmpty())
        return false;
    m_caps.clear();
    m_typing = false;
    return true;
}
