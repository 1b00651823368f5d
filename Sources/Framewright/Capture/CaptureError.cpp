/*
 * Brings the failures of a capture into one error type and gives each its words for the user. An
 * error holds either a service error or a grab error, so one of the two accessors gives a value
 * and the other nothing. Grab errors enter through fromGrab(), which first folds those with a
 * service counterpart into it.
 */
#include "Framewright/Capture/CaptureError.h"

QString errorDescription(CaptureServiceError error)
{
    switch (error) {
    case CaptureServiceError::missingDisplay:
        return QStringLiteral("Lumatrope could not find the selected display.");
    case CaptureServiceError::regionUnavailable:
        return QStringLiteral("The previous area no longer fits an available display.");
    case CaptureServiceError::missingWindow:
        return QStringLiteral("Lumatrope could not find a capturable window.");
    case CaptureServiceError::missingImage:
        return QStringLiteral("The X server returned no image.");
    }
    // Only a value outside the four enumerators gets here; it gives a null string.
    return {};
}

CaptureError CaptureError::fromGrab(GrabError error)
{
    switch (error) {
    case GrabError::WindowGone:
    case GrabError::WindowNotViewable:
        return CaptureError(CaptureServiceError::missingWindow);
    // None is no success here: the result is an error in any case.
    case GrabError::Failed:
    case GrabError::None:
        return CaptureError(CaptureServiceError::missingImage);
    case GrabError::NoDisplay:
    case GrabError::ServerGone:
    case GrabError::OutsideScreen:
    case GrabError::UnsupportedFormat:
    case GrabError::NoBackground:
        // These keep their identity, because description() has words for each and isAccessDenial()
        // must still recognise NoDisplay.
        break;
    }
    return CaptureError(error);
}

std::optional<CaptureServiceError> CaptureError::serviceError() const
{
    if (const auto *e = std::get_if<CaptureServiceError>(&m_error))
        return *e;
    return std::nullopt;
}

std::optional<GrabError> CaptureError::grabError() const
{
    if (const auto *e = std::get_if<GrabError>(&m_error))
        return *e;
    return std::nullopt;
}

bool CaptureError::isAccessDenial() const
{
    // A service error yields an empty optional, which equals no GrabError, so the answer is false.
    return grabError() == GrabError::NoDisplay;
}

QString CaptureError::description() const
{
    if (const auto e = serviceError())
        return errorDescription(*e);
    // Safe to dereference: without a service error the variant holds a grab error.
    switch (*grabError()) {
    case GrabError::NoDisplay:
        return QStringLiteral("Lumatrope could not connect to the X server.");
    case GrabError::ServerGone:
        return QStringLiteral("The connection to the X server was lost.");
    case GrabError::OutsideScreen:
        return QStringLiteral("The area lies outside the screen.");
    case GrabError::UnsupportedFormat:
        return QStringLiteral("The screen uses a pixel format that Lumatrope cannot read.");
    case GrabError::NoBackground:
        return QStringLiteral("The desktop shows no background picture.");
    // fromGrab() has already turned these four into service errors.
    case GrabError::WindowGone:
    case GrabError::WindowNotViewable:
    case GrabError::Failed:
    case GrabError::None:
        break;
    }
    return errorDescription(CaptureServiceError::missingImage);
}
