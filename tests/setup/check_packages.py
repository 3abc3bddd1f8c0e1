#!/usr/bin/python3
"""Checks scripts/setup's package lists against what the build really uses.

  check_packages.py names SOURCE_DIR
      The table of scripts/setup names exactly what the CMakeLists.txt and cmake/ files look
      for (find_package with its Qt6 components, pkg_check_modules, find_library, find_path,
      find_program): a new dependency must get a row, and a row nobody looks for goes.
  check_packages.py files SOURCE_DIR BUILD_DIR
      Every file that the configure read (CMake's package files) and that the compiler read
      (headers) or the linker took (libraries) belongs to a listed package or to one of its
      dependencies; what the program needs must come from the first list alone. Run after the
      build, on a Ninja build folder.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

KEYWORDS = {
    "find_package": {"REQUIRED", "QUIET", "COMPONENTS", "OPTIONAL_COMPONENTS", "CONFIG",
                     "MODULE", "NO_MODULE", "EXACT", "GLOBAL", "NO_POLICY_SCOPE"},
    "pkg_check_modules": {"REQUIRED", "QUIET", "IMPORTED_TARGET", "GLOBAL", "NO_CMAKE_PATH",
                          "NO_CMAKE_ENVIRONMENT_PATH"},
}
FIND_OPTIONS = {"NAMES", "NAMES_PER_DIR", "HINTS", "PATHS", "PATH_SUFFIXES", "DOC", "REQUIRED",
                "NO_DEFAULT_PATH", "NO_CACHE", "ENV", "NO_CMAKE_PATH", "NO_SYSTEM_ENVIRONMENT_PATH",
                "NO_CMAKE_SYSTEM_PATH", "NO_CMAKE_ENVIRONMENT_PATH", "NO_PACKAGE_ROOT_PATH",
                "CMAKE_FIND_ROOT_PATH_BOTH", "ONLY_CMAKE_FIND_ROOT_PATH", "NO_CMAKE_FIND_ROOT_PATH"}


def setup(source, *args):
    out = subprocess.run([os.path.join(source, "scripts", "setup"), *args], check=True,
                         capture_output=True, text=True).stdout
    return [line.split() for line in out.splitlines() if line.strip()]


def build_files(source):
    for root, dirs, files in os.walk(source):
        # Build folders (anything with a CMake cache), fixtures and git's own files are not ours.
        dirs[:] = [d for d in dirs if d != ".git" and d != "fixtures"
                   and not os.path.exists(os.path.join(root, d, "CMakeCache.txt"))]
        for f in files:
            if f == "CMakeLists.txt" or (f.endswith(".cmake") and os.path.basename(root) == "cmake"):
                yield os.path.join(root, f)


def looked_for(source):
    """(command, name) pairs of every dependency the build files look for, and where."""
    found = {}
    call = re.compile(r"\b(find_package|pkg_check_modules|pkg_search_module|find_library|"
                      r"find_path|find_program|find_file)\s*\(([^)]*)\)")
    for path in build_files(source):
        text = "\n".join(line.split("#", 1)[0] for line in open(path, encoding="utf-8"))
        for m in call.finditer(text):
            cmd, args = m.group(1), m.group(2).replace("\\", " ").split()
            names = []
            if cmd == "find_package":
                if args[0] == "Qt6":
                    comps = [a for a in args[1:] if a not in KEYWORDS[cmd]]
                    names = ["Qt6::" + c for c in comps]
                else:
                    names = [args[0]]
            elif cmd in ("pkg_check_modules", "pkg_search_module"):
                names = [re.split(r"[<>=]", a)[0] for a in args[1:]
                         if a not in KEYWORDS["pkg_check_modules"]]
            else:
                rest = args[1:]
                if "NAMES" in rest:
                    rest = rest[rest.index("NAMES") + 1:]
                names = []
                for a in rest:
                    if a in FIND_OPTIONS:
                        break
                    names.append(a)
            for n in names:
                found.setdefault((cmd, n), os.path.relpath(path, source))
    return found


def check_names(source):
    table = {(row[1], row[2]): row for row in setup(source, "--table")}
    used = looked_for(source)
    bad = 0
    for key, where in sorted(used.items()):
        if key not in table:
            print(f"{where}: {key[0]}({key[1]}) has no row in the table of scripts/setup")
            bad += 1
    for key in sorted(table):
        if key not in used:
            print(f"scripts/setup: the row {key[0]} {key[1]} is looked for by no build file")
            bad += 1
    print(f"{len(used)} dependencies looked for, {len(table)} rows in the table")
    return bad


class Packages:
    """The installed packages with their dependencies, and which package owns a file."""

    def __init__(self):
        out = subprocess.run(
            ["dpkg-query", "-W", "-f",
             "${Package}\t${db:Status-Abbrev}\t${Depends}, ${Pre-Depends}\t${Provides}\n"],
            check=True, capture_output=True, text=True).stdout
        self.deps, self.providers = {}, {}
        for line in out.splitlines():
            name, status, deps, provides = line.split("\t")
            if not status.startswith("ii"):
                continue
            groups = []
            for group in deps.split(","):
                alts = [self.bare(a) for a in group.split("|") if a.strip()]
                if alts:
                    groups.append(alts)
            self.deps[name] = groups
            for p in provides.split(","):
                if p.strip():
                    self.providers.setdefault(self.bare(p), []).append(name)

    @staticmethod
    def bare(spec):
        return spec.strip().split(" ")[0].split(":")[0]

    def closure(self, names):
        seen, todo = set(), list(names)
        while todo:
            n = todo.pop()
            for real in ([n] if n in self.deps else []) + self.providers.get(n, []):
                if real in seen:
                    continue
                seen.add(real)
                for group in self.deps[real]:
                    todo.extend(group)  # every installed alternative may serve
        return seen

    @staticmethod
    def owners(paths):
        owners, unowned = {}, set(paths)
        paths = sorted(paths)
        for i in range(0, len(paths), 500):
            chunk = paths[i:i + 500]
            out = subprocess.run(["dpkg-query", "-S", *chunk], capture_output=True,
                                 text=True).stdout
            for line in out.splitlines():
                pkgs, _, path = line.partition(": ")
                if path in unowned:
                    unowned.discard(path)
                    owners[path] = [Packages.bare(p) for p in pkgs.split(",")]
        return owners, unowned


def ninja_inputs(build):
    """Files the configure read, from the rule that reruns CMake."""
    text = open(os.path.join(build, "build.ninja"), encoding="utf-8").read().replace("$\n", " ")
    files = set()
    for line in text.splitlines():
        if line.startswith("build build.ninja") and "RERUN_CMAKE" in line and "|" in line:
            files.update(line.split("|", 1)[1].replace("$ ", "\0").split())
    libs = set()
    for m in re.finditer(r"^\s*LINK_LIBRARIES = (.*)$", text, re.M):
        libs.update(t for t in m.group(1).split() if t.startswith("/"))
    return {f.replace("\0", " ") for f in files}, libs


def ninja_headers(build):
    """Headers each object file was compiled from: {object: [paths]}."""
    out = subprocess.run([os.environ.get("NINJA", "ninja"), "-C", build, "-t", "deps"], check=True, capture_output=True,
                         text=True).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if line and not line.startswith(" "):
            current = line.split(":", 1)[0]
            deps[current] = []
        elif line.strip() and current:
            deps[current].append(line.strip())
    return deps


def system_files(paths):
    keep = set()
    for p in paths:
        if p.startswith(("/usr/", "/lib", "/etc/", "/bin/", "/sbin/", "/opt/")):
            keep.add(os.path.normpath(p))
    return keep


def check_files(source, build, packages, run_list, all_list):
    run_ok = packages.closure(run_list)
    all_ok = packages.closure(all_list)
    bad = 0

    # What the program alone needs: a configure without tests or benchmarks, and the objects
    # that are not a test's, benchmark's or fuzz target's.
    tmp = tempfile.mkdtemp(prefix="kv-setup-check-")
    try:
        subprocess.run([os.environ.get("CMAKE", "cmake"), "-S", source, "-B", tmp, "-G", "Ninja",
                        "-DKV_BUILD_TESTS=OFF", "-DKV_BUILD_BENCH=OFF"], check=True,
                       capture_output=True, text=True)
        run_inputs, _ = ninja_inputs(tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    all_inputs, libs = ninja_inputs(build)
    headers = ninja_headers(build)
    run_headers, all_headers = set(), set()
    for obj, files in headers.items():
        all_headers.update(files)
        if not obj.startswith(("tests/", "bench/", "fuzz/")):
            run_headers.update(files)

    checks = [("the program's build", system_files(run_inputs | run_headers), run_ok,
               "scripts/setup"),
              ("the tests' build", system_files(all_inputs | all_headers | libs), all_ok,
               "scripts/setup --test")]
    everything = set().union(*(c[1] for c in checks))
    owners, unowned = packages.owners(everything)
    # Merged /usr: a file may be registered under its other name.
    for p in list(unowned):
        alt = p[4:] if p.startswith("/usr/lib") else None
        if alt:
            o, u = packages.owners({alt})
            if alt in o:
                owners[p] = o[alt]
                unowned.discard(p)
    for what, files, allowed, command in checks:
        missing = {}
        for f in sorted(files):
            if f in owners and not any(o in allowed for o in owners[f]):
                missing.setdefault(owners[f][0], f)
        for pkg, f in sorted(missing.items()):
            print(f"{what} uses {f} of package {pkg}, which {command} does not install")
            bad += 1
        print(f"{what}: {len(files)} files from packages, {len(missing)} packages missing")
    for f in sorted(unowned):
        print(f"note: {f} belongs to no package")
    return bad


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "names":
        return 1 if check_names(sys.argv[2]) else 0
    if len(sys.argv) >= 4 and sys.argv[1] == "files":
        source, build = sys.argv[2], sys.argv[3]
        if not os.path.exists(os.path.join(build, "build.ninja")):
            print("not a Ninja build folder: skipped")
            return 77
        packages = Packages()
        run_list = [r[0] for r in setup(source, "--list")]
        all_list = [r[0] for r in setup(source, "--list", "--test")]
        bad = 0
        for p in all_list:
            if p not in packages.deps:
                print(f"scripts/setup lists {p}, which is not installed here")
                bad += 1
        bad += check_files(source, build, packages, run_list, all_list)
        return 1 if bad else 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
