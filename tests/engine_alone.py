"""Checks that the engine stands on Qt Core alone.

Usage: engine_alone.py ENGINE-OBJECT-DIR SOURCES EXECUTABLE...

ENGINE-OBJECT-DIR is where the build put the engine's objects and the
compiler's dependency files (the .o.d beside each .o); SOURCES is the
engine's source list, separated by ";". Every header that the compiler
read for an engine source must be the project's own, the C++ library's or
Qt Core's: none of Qt Gui or Qt Widgets. Each EXECUTABLE links the engine
without the window, and must need neither library at run time.
"""

import os
import re
import subprocess
import sys

from checks import check, finish

OTHER_QT = re.compile(r"/(QtGui|QtWidgets)/|ui_[a-z]+\.h$")


def dependencies(depfile):
    """The files a make-style dependency file names, the target left out."""
    with open(depfile, encoding="utf-8") as f:
        text = f.read().replace("\\\n", " ")
    _, _, deps = text.partition(": ")
    return [d.replace("\\ ", " ") for d in re.split(r"(?<!\\)\s+", deps) if d]


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: engine_alone.py ENGINE-OBJECT-DIR SOURCES EXECUTABLE...")
    objects, sources, executables = sys.argv[1], sys.argv[2].split(";"), sys.argv[3:]

    depfiles = {}
    for root, _, files in os.walk(objects):
        for name in files:
            if name.endswith(".cpp.o.d"):
                depfiles[name[:-len(".o.d")]] = os.path.join(root, name)
    for source in (s for s in sources if s.endswith(".cpp")):
        name = os.path.basename(source)
        if not check(name in depfiles, "the compiler's dependencies of %s are there" % name):
            continue
        deps = dependencies(depfiles[name])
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
