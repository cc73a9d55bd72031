#!/usr/bin/env python3
"""Self-test of scripts/check-layers over the fixture trees in tests/layers/fixture/.

- good/ keeps every rule: the check passes and prints nothing.
- bad/ marks each include the rules refuse with "// violation": the check fails and reports
  exactly the marked lines, no more and no fewer.
- a copy of good/ with one upward include added fails, naming that line.
Usage: check_layers_selftest.py CHECK_LAYERS FIXTURE_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile


def run(check, root):
    p = subprocess.run([sys.executable, check, root], capture_output=True, text=True)
    reported = set()
    for line in p.stderr.splitlines():
        m = re.match(r"^(\S+):(\d+): ", line)
        if m:
            reported.add((m.group(1), int(m.group(2))))
    return p.returncode, reported, p.stderr


def marked(root):
    out = set()
    for top, _, files in os.walk(root):
        for f in files:
            path = os.path.join(top, f)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            with open(path, encoding="utf-8") as fh:
                for n, line in enumerate(fh, 1):
                    if "// violation" in line:
                        out.add((rel, n))
    return out


def main():
    check, fixture = sys.argv[1], sys.argv[2]
    failures = []

    rc, reported, err = run(check, os.path.join(fixture, "good"))
    if rc != 0 or reported:
        failures.append(f"the clean tree fails the check (exit {rc}):\n{err}")

    bad = os.path.join(fixture, "bad")
    rc, reported, err = run(check, bad)
    want = marked(bad)
    if rc != 1:
        failures.append(f"the tree with violations passes the check (exit {rc})")
    for path, line in sorted(want - reported):
        failures.append(f"not reported: {path}:{line}")
    for path, line in sorted(reported - want):
        failures.append(f"reported but allowed: {path}:{line}")

    with tempfile.TemporaryDirectory() as tmp:
        tree = os.path.join(tmp, "tree")
        shutil.copytree(os.path.join(fixture, "good"), tree)
        target = os.path.join(tree, "core", "qv_image.cpp")
        with open(target, encoding="utf-8") as fh:
            n = sum(1 for _ in fh) + 1
        with open(target, "a", encoding="utf-8") as fh:
            fh.write('#include "qvf/qvf_graphics.h"\n')
        rc, reported, err = run(check, tree)
        if rc != 1 or reported != {("core/qv_image.cpp", n)}:
            failures.append(f"an added upward include is not the one failure (exit {rc}):\n{err}")

    for f in failures:
        print(f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
