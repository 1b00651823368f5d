#pragma once

#include <QList>
#include <QSslCertificate>

#include <chrono>

// How model files are fetched. The program uses the defaults; tests hand in the certificate of an
// authority they made themselves and shorter waits.
struct DownloadConnection
{
    // Replaces the system's authorities when not empty; certificates are always checked.
    QList<QSslCertificate> authorities;
    std::chrono::milliseconds stallTimeout { std::chrono::seconds(60) }; // the longest wait for more data
    std::chrono::milliseconds wholeTimeout { std::chrono::hours(2) }; // the longest whole transfer
};
