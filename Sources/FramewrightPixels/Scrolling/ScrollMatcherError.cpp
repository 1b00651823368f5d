/*
 * Turns an error code into a translated sentence for the user and lets the exception carry that
 * sentence as UTF-8 bytes.
 */
#include "FramewrightPixels/Scrolling/ScrollMatcherError.h"

#include <QCoreApplication>

namespace ScrollMatcherErrors {

QString localizedDescription(ScrollMatcherError error)
{
    switch (error) {
    case ScrollMatcherError::unreadableImage:
        return QCoreApplication::translate(
            "ScrollMatcherError", "Lumatrope could not read one of the captured frames.");
    case ScrollMatcherError::imageTooLarge:
        return QCoreApplication::translate("ScrollMatcherError", "The stitched image would be too large.");
    case ScrollMatcherError::noReliableOverlap:
        return QCoreApplication::translate("ScrollMatcherError",
            "Lumatrope could not find a reliable overlap. Scroll down less and keep "
            "more of the previous frame visible.");
    case ScrollMatcherError::ambiguousOverlap:
        return QCoreApplication::translate("ScrollMatcherError",
            "Lumatrope found more than one possible overlap. Try scrolling to a less "
            "repetitive part of the page.");
    }
    // Reached just for a value outside the enumerators; without a default label, a compiler can
    // warn when a new error has no text.
    return QString();
}

} // namespace ScrollMatcherErrors

// The text is made once here because what() returns a bare pointer into it, which has to stay
// valid while the exception lives.
ScrollMatcherException::ScrollMatcherException(ScrollMatcherError error)
    : m_error(error), m_what(ScrollMatcherErrors::localizedDescription(error).toUtf8())
{ }

const char *ScrollMatcherException::what() const noexcept
{
    return m_what.constData();
}
