// Every host program includes this first: its checks are standard
// assertions, and they stay active in every build type.
#pragma once
#ifdef NDEBUG
#error "host programs keep their assertions: build them without NDEBUG"
#endif
#include <cassert>
