#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// One of the two files the local vision-language model program loads: the first of `files()` is
// the model, the second the multimodal projector.
struct SearchModelFile
{
    QString name;
    qint64 bytes = 0; // the exact size
    QString sha256; // 64 lower-case hexadecimal digits

    // https://<hub>/Qwen/Qwen3-VL-2B-Instruct-GGUF/resolve/<revision>/<name>
    QUrl url() const;

    static const QList<SearchModelFile> &files();
    // The commit of the public model repository both files come from; the model store's marker.
    static QString revision();
    // "qwen3-vl-2b-" and the first 12 characters of the revision: the model folder's name.
    static QString directoryName();
    static qint64 totalBytes();
    static QString hubHost();

    friend bool operator==(const SearchModelFile &, const SearchModelFile &) = default;
};
