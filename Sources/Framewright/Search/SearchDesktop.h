#pragma once

class QUrl;

// What the screenshot search asks of the desktop.
class SearchDesktop
{
public:
    virtual ~SearchDesktop() = default;

    // Whether an opener for the address started.
    virtual bool openUrl(const QUrl &url) = 0;
    // Whether the user asked the desktop for less motion.
    virtual bool reduceMotion() = 0;
};
