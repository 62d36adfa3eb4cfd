// Backing images of destroyed windows, kept for the next window of the same
// size. A dialog opened again (or a sibling of the same size) takes memory
// whose pages are already mapped, instead of a fresh block from the system
// that faults in page by page while it is first cleared.
#pragma once

#include <QImage>
#include <QSize>

namespace vrwin {

// A backing of `size` cleared to `fill`: a kept one if one fits, else new.
QImage TakeBacking(const QSize& size, const QColor& fill);
// Keeps `image` for a later TakeBacking when nothing else shares its pixels.
void ReturnBacking(QImage&& image);

}  // namespace vrwin
