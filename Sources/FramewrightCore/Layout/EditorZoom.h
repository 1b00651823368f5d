#pragma once

#include <QList>
#include <QString>

// The zoom steps, presets and read-out of the annotation editor. A zoom of 1 shows one image point per
// screen point; fit is the zoom at which the whole image fits the editor's view.
namespace EditorZoom {

inline constexpr double minimum = 0.1;
inline constexpr double maximum = 32;

// Ascending, from minimum to maximum.
const QList<double> &steps();
// The factors of the zoom menu.
const QList<double> &presets();

// Held between maximum and the smaller of fit and minimum, so that a picture that needs less than
// the minimum to fit can still be shown whole.
double clamped(double zoom, double fit);
// The next step up; a zoom within 0.1 % below a step counts as on it.
double zoomedIn(double from);
// The next step down, or the fit when it lies between; unchanged at the floor.
double zoomedOut(double from, double fit);
// "67%".
QString percent(double zoom);
// Whether one image pixel covers about two or more screen pixels, so the image is drawn unsmoothed.
bool showsPixels(double zoom, double imagePixelsPerPoint, double screenScale);

} // namespace EditorZoom
