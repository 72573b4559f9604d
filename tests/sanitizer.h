// Whether the tests are built with AddressSanitizer. A few tests cannot work under
// it: running out of memory for real needs an address-space limit, which the
// sanitizer's shadow memory does not fit under, and a crash signal is caught by the
// sanitizer's own handler before the code under test can see it. Those tests skip
// themselves with SKIP_UNDER_SANITIZER and the reason.
#pragma once
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define CASEMENT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CASEMENT_SANITIZED 1
#endif
#endif
#ifndef CASEMENT_SANITIZED
#define CASEMENT_SANITIZED 0
#endif

#define SKIP_UNDER_SANITIZER(why) \
  if (CASEMENT_SANITIZED) GTEST_SKIP() << "not under AddressSanitizer: " << (why)
