#pragma once

// The What's New window.
class WhatsNewWindow
{
public:
    virtual ~WhatsNewWindow() = default;

    // Shows the notes of the latest release.
    virtual void show() = 0;
    // At launch: shows the notes of the versions new since the one last seen, when there are any.
    virtual void showIfNeeded() = 0;
};
