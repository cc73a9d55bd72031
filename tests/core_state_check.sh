#!/bin/sh
# Lists the writable data objects of the given archives or object files and fails on any but
# the core's one context and the objects kept out of it on purpose (see core/qv_core_context.h):
# a new global, file-static or function-local static of the core belongs in the context, so that
# QVCoreReset clears it. The names bound to the context's members are references, which live
# in read-only-after-relocation data and are not listed.
status=0
for file in "$@"; do
  if [ ! -f "$file" ]; then
    echo "$file: no such file"
    status=1
    continue
  fi
  found=$(objdump -t -C "$file" 2>/dev/null |
    awk '$0 ~ / O \.(data|bss|tdata|tbss)/ && $0 !~ / O \.data\.rel\.ro/' |
    grep -v -e '__odr_asan' -e '__asan' -e 'DW\.ref\.' -e '__sancov' -e 'guard variable' -e ' \.L' |
    sed -e 's/^.*[0-9a-f]\{16\} *//' -e 's/^\.hidden //' |
    grep -v -x -e 'g_core' \
      -e '(anonymous namespace)::g_keyLock' \
      -e '(anonymous namespace)::kRotation')
  # g_keyLock: a lock, not state. kRotation: a constant table computed at load time.
  if [ -n "$found" ]; then
    echo "$file: mutable objects outside the core context:"
    echo "$found" | sed 's/^/  /'
    status=1
  fi
done
exit $status
