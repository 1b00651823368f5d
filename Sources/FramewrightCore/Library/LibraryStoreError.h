#pragma once

#include <QString>

#include <optional>
#include <utility>

// Why a library operation failed. The store words nothing for the user: `message` is for logs, and
// the code that shows a failure words it itself.
struct LibraryStoreError
{
    enum class Kind {
        unsupportedMediaExtension, // `extension` holds the file's extension as it stood
        damagedIndex, // the index is not a valid library document; it is left as it is
        fileSystem, // a folder, file or the index could not be read, created or written
        encoding, // the list holds a value the index cannot represent
        notAnImage, // a picture was to replace the file of a movie or GIF record; nothing changed
    };

    Kind kind = Kind::fileSystem;
    QString message;
    QString extension;

    static LibraryStoreError unsupportedMediaExtension(const QString &extension)
    {
        return { Kind::unsupportedMediaExtension, QStringLiteral("Not a media file extension: %1").arg(extension),
            extension };
    }
    static LibraryStoreError damagedIndex(const QString &message) { return { Kind::damagedIndex, message, {} }; }
    static LibraryStoreError fileSystem(const QString &message) { return { Kind::fileSystem, message, {} }; }
    static LibraryStoreError encoding(const QString &message) { return { Kind::encoding, message, {} }; }
    static LibraryStoreError notAnImage(const QString &message) { return { Kind::notAnImage, message, {} }; }

    friend bool operator==(const LibraryStoreError &, const LibraryStoreError &) = default;
};

// The value of a library operation, or why it failed.
template<typename T> class [[nodiscard]] LibraryResult
{
public:
    LibraryResult(T value) : m_value(std::move(value)) { }
    LibraryResult(LibraryStoreError error) : m_error(std::move(error)) { }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return *m_value; }
    T &value() & { return *m_value; }
    T &&value() && { return std::move(*m_value); }
    const T *operator->() const { return &*m_value; }
    const T &operator*() const & { return *m_value; }

    const LibraryStoreError &error() const { return *m_error; }

private:
    std::optional<T> m_value;
    std::optional<LibraryStoreError> m_error;
};

template<> class [[nodiscard]] LibraryResult<void>
{
public:
    LibraryResult() = default;
    LibraryResult(LibraryStoreError error) : m_error(std::move(error)) { }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const LibraryStoreError &error() const { return *m_error; }

private:
    std::optional<LibraryStoreError> m_error;
};
