// J6_ADDRESS_SANITIZER is 1 in a build under AddressSanitizer, whichever
// compiler made it: GCC says so with __SANITIZE_ADDRESS__, clang only
// through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define J6_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define J6_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef J6_ADDRESS_SANITIZER
#define J6_ADDRESS_SANITIZER 0
#endif
