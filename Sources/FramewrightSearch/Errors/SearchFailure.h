#pragma once

#include "FramewrightCore/Search/ScreenshotSearchQuery.h"
#include "FramewrightSearch/Errors/LocalSearchError.h"

#include <QString>

// Why a download, a check or a recognition did not give its result. Besides our own errors this
// carries the system's (a file, network or JSON error, with its own message) and the user's cancel,
// which callers tell apart from everything else and show nothing for.
struct SearchFailure
{
    enum class Kind {
        cancelled,
        local, // `error` says which
        system, // a file system, process or network error; `detail` holds its message
        invalidQuery, // the model's answer was refused; `invalid` says why
        decoding, // the model's answer was not the JSON object asked for; `detail` holds why
    };

    Kind kind = Kind::cancelled;
    LocalSearchError error = LocalSearchError::recognition;
    ScreenshotSearchQuery::Invalid invalid = ScreenshotSearchQuery::Invalid::response;
    QString detail;

    static SearchFailure cancelled() { return {}; }
    static SearchFailure of(LocalSearchError error) { return { Kind::local, error, {}, {} }; }
    static SearchFailure system(const QString &message) { return { Kind::system, {}, {}, message }; }
    static SearchFailure of(ScreenshotSearchQuery::Invalid invalid) { return { Kind::invalidQuery, {}, invalid, {} }; }
    static SearchFailure decoding(const QString &message) { return { Kind::decoding, {}, {}, message }; }

    bool isCancellation() const { return kind == Kind::cancelled; }
    bool is(LocalSearchError e) const { return kind == Kind::local && error == e; }

    // The text a view shows; empty for a cancel. Refused answers are worded by the search flow itself.
    QString message(const QString &runtimeFolder = {}) const;

    friend bool operator==(const SearchFailure &a, const SearchFailure &b)
    {
        if (a.kind != b.kind)
            return false;
        switch (a.kind) {
        case Kind::cancelled:
            return true;
        case Kind::local:
            return a.error == b.error;
        case Kind::invalidQuery:
            return a.invalid == b.invalid;
        case Kind::system:
        case Kind::decoding:
            return a.detail == b.detail;
        }
        return false;
    }
};
