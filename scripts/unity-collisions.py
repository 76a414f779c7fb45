#!/usr/bin/env python3
"""Lists names that two files of one unity batch both define at namespace scope.

A unity build glues several .cpp files into one translation unit, so a helper in one file's
anonymous namespace becomes visible to the files after it. Redefinitions fail to compile, but
an overload with other parameters in the same namespace can silently change which function a
later file calls, and a using-directive changes what every later file's names mean. Run this
after a configure with QUELTO_UNITY_BUILD=ON (it exits 1 when it prints anything) and keep one
file of each clash out of the regular batches, with the names it clashes through, in
cmake/QueltoUnityBuild.cmake. It reads .cpp files only: a clash with a name that a header
declares shows up as a compile error.

    scripts/unity-collisions.py [--whole-target] [build/asan]
"""
import collections
import pathlib
import re
import subprocess
import sys

args = [a for a in sys.argv[1:] if not a.startswith("--")]
build = pathlib.Path(args[0] if args else "build/asan")
KINDS = "+pfvdtgescuNUA-hlzDZm"
LOCAL_SCOPES = ("function", "class", "struct", "union")
TEST_MACROS = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P", "INSTANTIATE_TEST_SUITE_P"}


def batches(whole_target):
    """The files of each batch, or with --whole-target each target's regular batches as one
    group: batches shift whenever a file is added, so a clash anywhere in a target is one
    that a later change can bring into a batch. The batches of files kept out of them
    (unity_apart_*) are formed by the names they clash through, and checked one by one."""
    groups = collections.defaultdict(list)
    for unity in sorted(build.glob("**/CMakeFiles/*/Unity/unity_*_cxx.cxx")):
        target = unity.parent.parent.name.removesuffix(".dir")
        apart = unity.name.startswith("unity_apart_")
        key = target if whole_target and not apart else f"{target}/{unity.name}"
        groups[key] += re.findall(r'#include "([^"]+\.cpp)"', unity.read_text())
    for key, files in sorted(groups.items()):
        if len(files) > 1:
            yield key, files


def same_scope(a, b):
    """True when both names land in one namespace. An anonymous namespace opens the same one in
    every file of a batch, and its names join the enclosing namespace's overload sets. A name
    in an enclosing or sibling namespace is hidden by, or never sees, the file's own."""
    return a.replace("::(anonymous)", "") == b.replace("::(anonymous)", "")


def definitions(files):
    out = subprocess.run(["ctags-universal", "--languages=C++", f"--kinds-C++={KINDS}",
                          "--fields=+nKsSZ", "-f", "-", *files],
                         capture_output=True, text=True, check=True).stdout
    found = collections.defaultdict(list)
    for line in out.splitlines():
        parts = line.split("\t")
        name, path, pattern = parts[0], parts[1], parts[2]
        fields, kind = {}, ""
        for part in parts[3:]:
            key, sep, value = part.partition(":")
            if sep and not part.endswith(';"'):
                fields[key] = value
            else:
                kind = part.replace(';"', "") or kind
        scope_kind, _, scope = fields.get("scope", "").partition(":")
        if (name.startswith("__anon") or name in TEST_MACROS or kind == "namespace"
                or scope_kind in LOCAL_SCOPES):
            continue
        if scope_kind == "enum" and kind != "enumerator":
            continue
        declares = rf"\b(struct|class)\s+{re.escape(name)}\b\s*(final\b|:|{{|$)"
        if kind in ("struct", "class") and not re.search(declares, pattern):
            continue  # a local variable such as `struct stat st {};`
        if kind == "using":
            found[f"using namespace {name}"].append((path, fields.get("line", "?"), kind, "", ""))
            continue
        scope = re.sub(r"__anon\w+", "(anonymous)", scope)
        text = re.sub(r"\s+", " ", pattern[2:-4]).strip()
        found[name].append((path, fields.get("line", "?"), kind, scope,
                            fields.get("signature", "") + " " + text))
    return found


def clash(x, y):
    """Two files' definitions that meet in one namespace, unless both are the same
    using-declaration or alias, which may be repeated."""
    if not same_scope(x[3], y[3]):
        return False
    return not (x[2] in ("name", "typedef", "alias") and (x[2], x[4]) == (y[2], y[4]))


def main():
    clashes = 0
    for unity, files in batches("--whole-target" in sys.argv):
        for name, defs in sorted(definitions(files).items()):
            paths = {d[0] for d in defs}
            if name.startswith("using namespace "):
                # A using-directive reaches every later file of the batch.
                leaking = [d for d in defs if d[0] != files[-1]]
                if name.endswith(("StringLiterals", "chrono_literals")) or not leaking:
                    continue
            elif len(paths) < 2:
                continue
            elif not any(clash(x, y) for x in defs for y in defs if x[0] != y[0]):
                continue
            clashes += 1
            print(f"{unity}: {name}")
            for path, line, kind, scope, text in defs:
                print(f"    {path}:{line} {kind} {scope} {text}")
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main())
