#pragma once
// The one-pixel pen's line: the fast half of StampSteps over a writer
// (surface/CorvexInternal.h) for a solid line at pen width 1.
#include <cstdint>

#include "surface/Corvex.h"
#include "surface/CorvexInternal.h"

// Stamps the n + 1 points of a stepped line with a one-pixel pen as
// StampSteps does with the pen's colour and level: (px, py) first, then
// the rounded accumulators (fx, fy) after each step. Returns false, having
// written nothing, when a point could leave the range in which that raises
// nothing; the caller then runs the writer's loop.
bool FastPixelLine(TCorvex& Surface, int32_t px, int32_t py, float fx, float fy,
                   const LineSteps& s);
