"""Sums the gcc coverage counters of a build per source folder.

Every object file that has counters is read with gcov's JSON output; a
source compiled into several objects (the platform backend is built twice,
with and without the fault seam) counts a line or branch as reached when
any of them reached it.

    python3 tools/coverage_summary.py BUILD_DIR FOLDER...
"""

import gzip
import json
import os
import subprocess
import sys
import tempfile

# The files whose every branch some test must reach, and so are listed
# line by line where one is missed.
WATCHED = ("platform/posix/outfiles.cpp", "platform/posix/files.cpp", "job/file_input.cpp",
           "job/standard_input.cpp")


def gcov_files(build):
    for root, _dirs, names in os.walk(build):
        for name in names:
            if name.endswith(".gcda"):
                yield os.path.join(root, name)


def read_counters(build, source_root):
    lines = {}  # source -> line -> reached
    branches = {}  # source -> (line, index) -> reached
    with tempfile.TemporaryDirectory() as scratch:
        for gcda in gcov_files(build):
            subprocess.run(["gcov", "--json-format", "--branch-probabilities", os.path.abspath(gcda)],
                           cwd=scratch, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            for name in os.listdir(scratch):
                path = os.path.join(scratch, name)
                with gzip.open(path, "rt") as f:
                    data = json.load(f)
                os.remove(path)
                for entry in data.get("files", []):
                    source = os.path.relpath(os.path.realpath(os.path.join(data.get("current_working_directory", ""),
                                                                           entry["file"])), source_root)
                    file_lines = lines.setdefault(source, {})
                    file_branches = branches.setdefault(source, {})
                    for line in entry.get("lines", []):
                        number = line["line_number"]
                        file_lines[number] = file_lines.get(number, False) or line["count"] > 0
                        # Branches into exception handling are the compiler's, not the code's.
                        real = [b for b in line.get("branches", []) if not b.get("throw")]
                        for index, branch in enumerate(real):
                            key = (number, index)
                            file_branches[key] = file_branches.get(key, False) or branch["count"] > 0
    return lines, branches


def main():
    build, folders = sys.argv[1], sys.argv[2:]
    source_root = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
    lines, branches = read_counters(build, source_root)
    print(f"{'folder':<12}{'lines':>18}{'branches':>20}")
    for folder in folders:
        sources = [s for s in lines if s.startswith(folder + "/")]
        reached = sum(sum(lines[s].values()) for s in sources)
        total = sum(len(lines[s]) for s in sources)
        b_reached = sum(sum(branches[s].values()) for s in sources)
        b_total = sum(len(branches[s]) for s in sources)
        print(f"{folder + '/':<12}{reached:>7}/{total:<6}{100 * reached / max(total, 1):5.1f}%"
              f"{b_reached:>8}/{b_total:<6}{100 * b_reached / max(b_total, 1):5.1f}%")
    for source in WATCHED:
        missed_lines = sorted(n for n, hit in lines.get(source, {}).items() if not hit)
        missed_branches = sorted({n for (n, _i), hit in branches.get(source, {}).items() if not hit})
        print(f"{source}: lines not reached {missed_lines or 'none'}; "
              f"lines with a branch not taken {missed_branches or 'none'}")


if __name__ == "__main__":
    main()
