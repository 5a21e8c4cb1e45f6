#pragma once
// The bevel that buttons, frames and sunken boxes are drawn with.
#include "toolkit/graphics/Canvas.h"
#include "toolkit/graphics/Types.h"

// Draws `Width` rings just inside R (Right and Bottom exclusive), the
// outermost on R's edge, with the canvas's pen width. Each ring starts at
// its top-right corner: its top and left edges take `TopLeft`, its bottom
// and right edges `BottomRight`; the top-right and top-left corners are
// TopLeft's, the bottom corners BottomRight's. Lit top-left and dark
// bottom-right look raised; the other way round, sunken.
//
//   Width 1, 5 x 4:   T T T T T
//                     T . . . B
//                     T . . . B
//                     B B B B B
void DrawBevel(TCanvas& Canvas, const TRect& R, int Width, TColor TopLeft, TColor BottomRight);
