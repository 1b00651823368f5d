#pragma once

class AppEnvironment;
class CaptureError;

// How a failed capture is told: a denial of screen access opens the permission window, anything
// else is "Lumatrope couldn't finish" with the error's own words, from the desktop's notification
// daemon where there is one (the capture may have been asked for by a hot key, with no window of
// ours in sight), else as an alert.
class CaptureErrorPresenter
{
public:
    explicit CaptureErrorPresenter(AppEnvironment &environment) : m_environment(environment) { }

    void present(const CaptureError &error);

private:
    AppEnvironment &m_environment;
};
