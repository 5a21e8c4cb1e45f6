// The span layer's references: the plain level-rule loop, and the switch
// between the fast paths and their references.
#include "surface/SpanLayer.h"

namespace {
thread_local CorvexPath CurrentPath = CorvexPath::Fast;
}  // namespace

CorvexPath ActivePath() { return CurrentPath; }
void SelectPath(CorvexPath Path) { CurrentPath = Path; }

void ReferenceSpanUnderLevelRule(uint32_t* p, int32_t Count, uint32_t Word) {
  for (int32_t x = 0; x < Count; ++x) TakeUnderLevelRule(p + x, Word);
}
