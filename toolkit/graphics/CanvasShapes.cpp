// Outline and filled shapes on a canvas: Rectangle, Ellipse, RoundRect,
// MoveTo/LineTo.
#include "toolkit/graphics/Bitmap.h"
#include "toolkit/graphics/Canvas.h"
