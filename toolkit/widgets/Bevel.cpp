#include "toolkit/widgets/Bevel.h"

void DrawBevel(TCanvas& Canvas, const TRect& R, int Width, TColor TopLeft, TColor BottomRight) {
  // Lines include their start and leave out their end point.
  for (int i = 0; i < Width; ++i) {
    Canvas.Pen.Color = TopLeft;
    Canvas.MoveTo(R.Right - 1 - i, R.Top + i);
    Canvas.LineTo(R.Left + i, R.Top + i);
    Canvas.LineTo(R.Left + i, R.Bottom - 1 - i);
    Canvas.Pen.Color = BottomRight;
    Canvas.LineTo(R.Right - 1 - i, R.Bottom - 1 - i);
    Canvas.LineTo(R.Right - 1 - i, R.Top + i);
  }
}
