#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the accounts the access tests act as: users nicktool-t1 ... t10
# (uids 61000-61009) and groups nicktool-g1 ... g10 (gids 61000-61009), each
# user's primary group its own, with the fixed supplementary memberships
# below. Idempotent, and under a lock, so parallel test processes and
# repeated runs agree. Fails where an id or a name is held by another name
# or id; exits 77 (skipped) when not run by root.
#
#   make_test_accounts.sh
set -eu

if [ "$(id -u)" != 0 ]; then
  echo "not root: the test accounts can only be made by root" >&2
  exit 77
fi

# user number, then the numbers of its supplementary groups. nicktool-t1 is
# the board account, nicktool-t2 a sysop in its group, nicktool-t3 a second
# board account; nicktool-g8 and g9 have no listed members (their users are
# members by their primary group only); nicktool-t10 is in no group but its
# own and is named by no test layout: it stands for everyone else.
memberships='
1 -
2 1,3
3 1
4 5,6
5 2
6 5,7
7 4
8 1,7
9 -
10 -
'

# A passwd or group line's field 3 (the id) for a name, or its name for an id.
id_of() { getent "$1" "$2" | cut -d: -f3; }
name_of() { getent "$1" "$2" | cut -d: -f1; }

lock_dir=/run/lock
[ -d "$lock_dir" ] || lock_dir=${TMPDIR:-/tmp}
exec 9>"$lock_dir/nicktool-test-accounts.lock"
flock 9

status=0
# The groups first, as the users name them.
for n in 1 2 3 4 5 6 7 8 9 10; do
  name=nicktool-g$n
  gid=$((60999 + n))
  holder=$(name_of group "$gid" || true)
  held=$(id_of group "$name" || true)
  if [ -z "$holder" ] && [ -z "$held" ]; then
    groupadd -g "$gid" "$name"
  elif [ "$holder" != "$name" ] || [ "$held" != "$gid" ]; then
    echo "gid $gid or group $name is taken (gid $gid: '${holder}'," \
      "$name: '${held}')" >&2
    status=1
  fi
done
[ "$status" = 0 ] || exit 1

echo "$memberships" | while read -r n groups; do
  [ -n "$n" ] || continue
  name=nicktool-t$n
  uid=$((60999 + n))
  supplementary=
  if [ "$groups" != - ]; then
    for g in $(echo "$groups" | tr , ' '); do
      supplementary="$supplementary${supplementary:+,}nicktool-g$g"
    done
  fi
  holder=$(name_of passwd "$uid" || true)
  held=$(id_of passwd "$name" || true)
  if [ -z "$holder" ] && [ -z "$held" ]; then
    useradd -M -N -K UID_MAX=61009 -s /usr/sbin/nologin -d /nonexistent \
      -u "$uid" -g "$uid" ${supplementary:+-G "$supplementary"} "$name"
  elif [ "$holder" != "$name" ] || [ "$held" != "$uid" ]; then
    echo "uid $uid or user $name is taken (uid $uid: '${holder}'," \
      "$name: '${held}')" >&2
    exit 1
  else
    # An earlier run's account: its groups set to the pattern again.
    if [ "$(id -g "$name")" != "$uid" ]; then usermod -g "$uid" "$name"; fi
    usermod -G "$supplementary" "$name"
  fi
done
