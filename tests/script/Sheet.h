#pragma once
// The script tests' drawing: an empty sheet of a given size, as a replay
// starts from.
#include <memory>

#include "script/Script.h"
#include "surface/Corvex.h"

inline std::unique_ptr<TCorvex> Sheet(int w, int h) {
  auto s = std::make_unique<TCorvex>();
  s->SetWidth(w);
  s->SetHeight(h);
  script::DrawEmptySheet(*s);
  return s;
}
