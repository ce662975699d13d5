"""Checks that the engine stands on Qt Core alone.

Usage: engine_alone.py BUILD-DIR SOURCES EXECUTABLE...

SOURCES is the engine's source list, separated by ";". Each engine source's
compile command, as the build's compile_commands.json gives it, is run again
to list the headers it reads (the compiler's -M): every one must be the
project's own, the C++ library's or Qt Core's, none of Qt Gui or Qt Widgets.
Each EXECUTABLE links the engine without the window, and must need neither
library at run time.
"""

import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

from checks import check, finish

OTHER_QT = re.compile(r"/(QtGui|QtWidgets)/|ui_[a-z]+\.h$")


# Flags that name the output or a dependency file of their own, and so have
# to go for the compiler's list of headers.
OUTPUT_FLAGS = {"-o", "-MT", "-MF", "-MQ"}
DEPENDENCY_FLAGS = {"-MD", "-MMD"}


def headers_read(entry):
    """The files that one compile command reads, as the compiler lists them."""
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    kept = []
    skip = False
    for word in words:
        if skip:
            skip = False
        elif word in OUTPUT_FLAGS:
            skip = True
        elif word not in DEPENDENCY_FLAGS and word != "-c":
            kept.append(word)
    with tempfile.TemporaryDirectory() as tmp:
        listing = os.path.join(tmp, "deps")
        subprocess.run(kept + ["-M", "-MF", listing], cwd=entry["directory"], check=True,
                       stdout=subprocess.DEVNULL)
        with open(listing, encoding="utf-8") as f:
            text = f.read().replace("\\\n", " ")
    _, _, deps = text.partition(": ")
    return [d.replace("\\ ", " ") for d in re.split(r"(?<!\\)\s+", deps) if d]


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: engine_alone.py BUILD-DIR SOURCES EXECUTABLE...")
    build, sources, executables = sys.argv[1], sys.argv[2].split(";"), sys.argv[3:]

    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        commands = {os.path.realpath(e["file"]): e for e in json.load(f)}
    source_dir = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
    for source in (s for s in sources if s.endswith(".cpp")):
        path = os.path.realpath(os.path.join(source_dir, source))
        name = os.path.basename(source)
        if not check(path in commands, "the build compiles %s" % name):
            continue
        deps = headers_read(commands[path])
        check(any("/QtCore/" in d for d in deps), "%s reads Qt Core's headers (%d files)" % (name, len(deps)))
        other = [d for d in deps if OTHER_QT.search(d)]
        check(not other, "%s reads no header of Qt Gui or Qt Widgets (got %r)" % (name, other))

    for exe in executables:
        out = subprocess.run(["readelf", "-d", exe], capture_output=True, text=True, check=True).stdout
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)
        label = os.path.basename(exe)
        check(any(n.startswith("libQt5Core.") for n in needed), "%s needs Qt Core (%r)" % (label, needed))
        check(not any(n.startswith(("libQt5Gui.", "libQt5Widgets.")) for n in needed),
              "%s needs neither Qt Gui nor Qt Widgets (%r)" % (label, needed))
    finish()


if __name__ == "__main__":
    main()
