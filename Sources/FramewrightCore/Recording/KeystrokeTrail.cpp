#include "FramewrightCore/Recording/KeystrokeTrail.h"

#include "FramewrightCore/Keys/KeyCode.h"
#include "FramewrightCore/Recording/KeystrokeFormatter.h"
#include "FramewrightCore/Text/UnicodeText.h"

namespace {

constexpr quint16 spaceKeyCode = quint16(KeyCodes::raw(KeyCode::space));

bool isTypedText(const KeyStroke &stroke)
{
    if (KeystrokeFormatter::names().contains(stroke.keyCode) || stroke.characters.isEmpty())
        return false;
    bool control = false;
    UnicodeText::forEachScalar(stroke.characters, [&](char32_t scalar, qsizetype, qsizetype) {
        control = control || QChar::category(scalar) == QChar::Other_Control;
    });
    return !control;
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
    m_caps = { UnicodeText::lastCharacters(m_caps.value(0) + characters, typedLength) };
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
