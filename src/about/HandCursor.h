#pragma once
#include <QCursor>

#include <optional>

namespace kiv {

// The cursor resource "HAND": a monochrome image with its hot spot given in the image's
// header. Nothing when the resource is missing or damaged.
std::optional<QCursor> LoadHandCursor();

}  // namespace kiv
