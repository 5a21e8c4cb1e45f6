#include "Invariants.h"

TEST(SurfaceInvariants, HoldForSpansStampsAndPenLines) {
  CheckInvariants({"HSpan", "VSpan", "StampPen", "Dot", "PenLine"});
}

TEST(SurfaceInvariants, HoldForLinesAndPolygons) {
  CheckInvariants({"Line", "Polygon", "FillPolygon"});
}

TEST(SurfaceInvariants, HoldForEllipsesArcsAndRectangles) {
  CheckInvariants({"Ellipse", "Arc", "Rectangle"});
}

// Spans lay down walls and areas of every level; fills run over them with
// every style and cell size.
TEST(SurfaceInvariants, HoldForFloodFillsOverSpans) {
  CheckInvariants({"HSpan", "VSpan", "FloodFill"});
}
