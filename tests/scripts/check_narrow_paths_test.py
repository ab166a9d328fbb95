#!/usr/bin/env python3
"""The narrow-path check against its cases: it reports exactly the lines marked "flagged" (a check that
could not fail would guard nothing), and nothing in a file that builds only for POSIX."""
import importlib.machinery
import importlib.util
import pathlib
import sys

root = pathlib.Path(sys.argv[1])
loader = importlib.machinery.SourceFileLoader("check_narrow_paths", str(root / "scripts/check-narrow-paths"))
spec = importlib.util.spec_from_loader(loader.name, loader)
check = importlib.util.module_from_spec(spec)
loader.exec_module(check)

cases = root / "tests/data/narrow_paths"
failures = []
expected = {n for n, line in enumerate((cases / "cases.cpp").read_text(encoding="utf-8").splitlines(), 1)
            if line.rstrip().endswith("flagged")}
reported = {line for line, _ in check.check(cases / "cases.cpp")}
for line in sorted(expected - reported):
    failures.append("cases.cpp:%d: not reported" % line)
for line in sorted(reported - expected):
    failures.append("cases.cpp:%d: reported, but it is fine" % line)
for line, message in check.check(cases / "posix_program.cpp"):
    failures.append("posix_program.cpp:%d: reported in a POSIX-only file: %s" % (line, message))
print("\n".join(failures) or "the check reports exactly the marked lines")
sys.exit(1 if failures else 0)
