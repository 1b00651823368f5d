#pragma once

class AppEnvironment;
class CaptureError;

// How a failed capture is told: a denial of screen access opens the permission window, anything
// else is the alert "Lumatrope couldn't finish" with the error's own words.
class CaptureErrorPresenter
{
public:
    explicit CaptureErrorPresenter(AppEnvironment &environment) : m_environment(environment) { }

    void present(const CaptureError &error);

private:
    AppEnvironment &m_environment;
};
