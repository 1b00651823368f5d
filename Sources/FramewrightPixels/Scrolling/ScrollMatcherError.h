#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

// Why a frame of a scrolling capture could not be used, or why the stitched image could not be made.
enum class ScrollMatcherError { unreadableImage, imageTooLarge, noReliableOverlap, ambiguousOverlap };

namespace ScrollMatcherErrors {

// The text shown to the user in the scrolling control panel.
QString localizedDescription(ScrollMatcherError error);

} // namespace ScrollMatcherErrors

// The thrown form of a ScrollMatcherError. It derives from QException so that it travels through a
// QFuture to the thread that waits for the result.
class ScrollMatcherException : public QException
{
public:
    explicit ScrollMatcherException(ScrollMatcherError error);

    ScrollMatcherError error() const noexcept { return m_error; }
    QString localizedDescription() const { return ScrollMatcherErrors::localizedDescription(m_error); }

    const char *what() const noexcept override;
    void raise() const override { throw *this; }
    ScrollMatcherException *clone() const override { return new ScrollMatcherException(*this); }

private:
    ScrollMatcherError m_error;
    QByteArray m_what;
};
