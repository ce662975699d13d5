"""Compiles the Windows resource file with every resource compiler at hand
and checks what it puts into the executable.

Usage: rc_compile.py SOURCE-DIR

The executable is only linked on Windows; what can be checked here is that
src/phrase-coder.rc compiles, with MinGW's windres (into the COFF object a
MinGW build links, and into a .res file) and with LLVM's llvm-rc (into the
.res file an MSVC-style build links), and that each .res holds exactly the
icon group IDI_ICON1 with one 48x48 image of 32 bits per pixel, whose data
is the image of src/phrase-coder.ico byte for byte.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

from checks import check, finish

RT_ICON = 3
RT_GROUP_ICON = 14


def windres_command(windres, form, rc, out):
    # Plain cpp preprocesses the file, so MinGW's own gcc is not needed.
    return [windres, "--preprocessor=cpp", "-O", form, "-i", rc, "-o", out]


def compilers():
    """(label, command making a .res file from rc into out) for each one here."""
    found = []
    windres = shutil.which("x86_64-w64-mingw32-windres")
    if windres:
        found.append(("windres", lambda rc, out: windres_command(windres, "res", rc, out)))
    llvm_rc = shutil.which("llvm-rc") or shutil.which("llvm-rc-14")
    if llvm_rc:
        # llvm-rc takes options with a slash too, so an absolute path such as
        # /ci/... or /usr/... would be read as one: "--" ends the options.
        found.append(("llvm-rc", lambda rc, out: [llvm_rc, "/FO", out, "--", rc]))
    return found


def name_or_id(data, pos):
    """A .res header's type or name field: an ordinal or a UTF-16 string."""
    (first,) = struct.unpack_from("<H", data, pos)
    if first == 0xFFFF:
        (ordinal,) = struct.unpack_from("<H", data, pos + 2)
        return ordinal, pos + 4
    end = pos
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[pos:end].decode("utf-16-le"), end + 2


def resources(data):
    """The (type, name, body) of every resource in a .res file."""
    found = []
    pos = 0
    while pos + 8 <= len(data):
        size, header = struct.unpack_from("<II", data, pos)
        kind, at = name_or_id(data, pos + 8)
        name, at = name_or_id(data, at)
        if kind != 0:  # the empty entry that opens every .res file
            found.append((kind, name, data[pos + header:pos + header + size]))
        pos = (pos + header + size + 3) & ~3
    check(pos == len(data), "the .res entries reach exactly the end of the file (%d vs %d)" % (pos, len(data)))
    return found


def check_res(label, data, image):
    found = resources(data)
    groups = [r for r in found if r[0] == RT_GROUP_ICON]
    icons = [r for r in found if r[0] == RT_ICON]
    check(len(found) == 2, "%s: the resources are one icon group and one icon (got %r)"
          % (label, [(k, n) for k, n, _ in found]))
    if not check(len(groups) == 1 and groups[0][1] == "IDI_ICON1", "%s: one icon group, IDI_ICON1" % label):
        return
    group = groups[0][2]
    if not check(len(group) == 6 + 14, "%s: the group holds one entry (%d bytes)" % (label, len(group))):
        return
    reserved, kind, count = struct.unpack_from("<HHH", group, 0)
    check((reserved, kind, count) == (0, 1, 1), "%s: the group is an icon group of one image" % label)
    width, height, colours, _, _, bpp, size, ident = struct.unpack_from("<BBBBHHIH", group, 6)
    check((width, height, colours, bpp) == (48, 48, 0, 32),
          "%s: the group's image is 48x48, 32 bits per pixel (got %dx%d, %d bits)" % (label, width, height, bpp))
    matching = [body for _, name, body in icons if name == ident]
    if check(len(matching) == 1, "%s: the group's icon %r is there" % (label, ident)):
        check(size == len(matching[0]), "%s: the group gives the icon's size (%d vs %d)" % (label, size, len(matching[0])))
        check(matching[0] == image, "%s: the icon is the image of phrase-coder.ico byte for byte" % label)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: rc_compile.py SOURCE-DIR")
    src = os.path.join(os.path.abspath(sys.argv[1]), "src")
    rc = os.path.join(src, "phrase-coder.rc")
    with open(os.path.join(src, "phrase-coder.ico"), "rb") as f:
        ico = f.read()
    size, offset = struct.unpack_from("<II", ico, 6 + 8)
    image = ico[offset:offset + size]

    found = compilers()
    check(len(found) == 2, "both resource compilers are installed (found %r)" % [label for label, _ in found])
    with tempfile.TemporaryDirectory() as tmp:
        for label, command in found:
            out = os.path.join(tmp, label + ".res")
            # The rc names its icon relative to its own folder.
            run = subprocess.run(command(rc, out), cwd=src, capture_output=True, text=True)
            if not check(run.returncode == 0, "%s compiles phrase-coder.rc (%s)" % (label, run.stderr.strip())):
                continue
            with open(out, "rb") as f:
                res = f.read()
            check_res(label, res, image)
            # A checkout can lie under a folder whose path reads like an
            # option to a compiler that takes slashed options (/c..., /u...):
            # the same file reached through /usr/.. must give the same result.
            odd = os.path.join(tmp, label + "-odd.res")
            run = subprocess.run(command("/usr/.." + rc, odd), cwd=src, capture_output=True, text=True)
            same = run.returncode == 0 and open(odd, "rb").read() == res
            check(same, "%s compiles it from a path that starts like an option (%s)" % (label, run.stderr.strip()))
        windres = shutil.which("x86_64-w64-mingw32-windres")
        if windres:
            obj = os.path.join(tmp, "icon.o")
            run = subprocess.run(windres_command(windres, "coff", rc, obj), cwd=src, capture_output=True, text=True)
            check(run.returncode == 0 and os.path.getsize(obj) > len(image),
                  "windres makes the COFF object a MinGW build links (%s)" % run.stderr.strip())
    finish()


if __name__ == "__main__":
    main()
