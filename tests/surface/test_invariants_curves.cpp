#include "Invariants.h"
