/*
 * Picks the text by kind: fixed messages for local errors, the stored detail for system and
 * decoding failures, nothing for a cancel.
 */
#include "FramewrightSearch/Errors/SearchFailure.h"

QString SearchFailure::message(const QString &runtimeFolder) const
{
    switch (kind) {
    case Kind::cancelled:
        return {};
    case Kind::local:
        return LocalSearchErrors::message(error, runtimeFolder);
    case Kind::system:
    case Kind::decoding:
        return detail;
    case Kind::invalidQuery:
        return LocalSearchErrors::message(LocalSearchError::recognition);
    }
    return {};
}
