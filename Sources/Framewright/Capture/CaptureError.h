#pragma once

#include "Platform/Capture/ScreenGrabber.h"

#include <QString>

#include <optional>
#include <utility>
#include <variant>

// The capture service's own errors; the flows test for regionUnavailable to show their notice about
// the previous area instead of an alert.
enum class CaptureServiceError { missingDisplay, regionUnavailable, missingWindow, missingImage };

QString errorDescription(CaptureServiceError error);

// Why a capture failed: one of the service's errors, or the X server's own.
class CaptureError
{
public:
    CaptureError(CaptureServiceError error) : m_error(error) { }
    // X errors that mean the same as one of the service's errors become that error.
    static CaptureError fromGrab(GrabError error);

    std::optional<CaptureServiceError> serviceError() const;
    std::optional<GrabError> grabError() const;
    // No X server can be reached: the permission path of the flows, not an alert.
    bool isAccessDenial() const;
    QString description() const;

    friend bool operator==(const CaptureError &, const CaptureError &) = default;

private:
    explicit CaptureError(GrabError error) : m_error(error) { }
    std::variant<CaptureServiceError, GrabError> m_error;
};

// A value or the error that kept it from being made.
template<typename T> class CaptureResult
{
public:
    CaptureResult() : m_result(CaptureError(CaptureServiceError::missingImage)) { }
    CaptureResult(T value) : m_result(std::move(value)) { }
    CaptureResult(CaptureError error) : m_result(std::move(error)) { }
    CaptureResult(CaptureServiceError error) : m_result(CaptureError(error)) { }

    bool ok() const { return std::holds_alternative<T>(m_result); }
    const T &value() const { return std::get<T>(m_result); }
    T &value() { return std::get<T>(m_result); }
    const CaptureError &error() const { return std::get<CaptureError>(m_result); }

private:
    std::variant<T, CaptureError> m_result;
};
