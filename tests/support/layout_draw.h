// SPDX-License-Identifier: MIT
// The random numbers of the layout generator, from a seed, and the draws of
// an account, a group or root that its parts share.
#ifndef NICKTOOL_TESTS_SUPPORT_LAYOUT_DRAW_H_
#define NICKTOOL_TESTS_SUPPORT_LAYOUT_DRAW_H_

#include <sys/types.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "support/test_accounts.h"

namespace nicktool::oracle {

// splitmix64: the same numbers on every machine and library. (Two draws
// are never arguments of one call: their order would be the compiler's.)
class Draw {
 public:
  explicit Draw(uint64_t seed) : state_(seed ^ 0x6E69636B746F6F6CULL) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int Below(size_t n) { return static_cast<int>(Next() % n); }
  bool Percent(int p) { return Below(100) < p; }
  template <typename T>
  T From(std::initializer_list<T> items) {
    return items.begin()[Below(items.size())];
  }
  template <typename T>
  T From(const std::vector<T>& items) {
    return items[static_cast<size_t>(Below(items.size()))];
  }

 private:
  uint64_t state_;
};

// The accounts and groups the layouts name: the first nine.
inline constexpr int kNamedAccounts = 9;

inline uid_t AnyUser(Draw& d) { return TestUid(1 + d.Below(kNamedAccounts)); }
inline gid_t AnyGroup(Draw& d) { return TestGid(1 + d.Below(kNamedAccounts)); }
inline uid_t RootOr(Draw& d, int root_percent) {
  return d.Percent(root_percent) ? 0 : AnyUser(d);
}
// An account's own group has its number; root's is 0.
inline gid_t OwnGroup(uid_t uid) { return static_cast<gid_t>(uid); }

}  // namespace nicktool::oracle

#endif  // NICKTOOL_TESTS_SUPPORT_LAYOUT_DRAW_H_
