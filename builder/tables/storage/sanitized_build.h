// SPDX-License-Identifier: MIT
#pragma once

namespace tables {

// Whether this build runs under the address sanitizer, which page memory
// must not hide its errors from.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace tables
