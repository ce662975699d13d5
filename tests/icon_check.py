"""Checks the Windows icon that the resource file puts into the executable.

Usage: icon_check.py SOURCE-DIR

The executable is only built with its icon on Windows, so this checks the
pieces here: the resource file names the icon group IDI_ICON1 and an icon
file that exists; that file holds exactly one 48x48 image of 32 bits per
pixel, stored as a DIB whose headers agree with each other and with the
file's length; its transparency mask matches its alpha; and it is the very
output of src/make_icon.py, so the committed icon never drifts from it.
"""

import os
import re
import struct
import subprocess
import sys
import tempfile

from checks import check, finish

SIZE = 48


def icon_named_in_rc(rc_path):
    """The file that the rc's IDI_ICON1 ICON statement names, or None."""
    with open(rc_path, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    names = []
    for line in text.splitlines():
        line = line.split("//", 1)[0].strip()
        m = re.fullmatch(r'(\S+)\s+ICON\s+"([^"]+)"', line)
        if m:
            names.append((m.group(1), m.group(2)))
    check(len(names) == 1, "the resource file has one ICON statement (got %r)" % names)
    if not names:
        return None
    check(names[0][0] == "IDI_ICON1", "the icon group is IDI_ICON1 (got %r)" % names[0][0])
    return names[0][1]


def check_ico(data):
    length = len(data)
    if not check(length >= 22, "the icon file holds a directory and one entry (%d bytes)" % length):
        return
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    check(reserved == 0, "directory's reserved field is 0 (got %d)" % reserved)
    check(kind == 1, "directory's type is 1, an icon (got %d)" % kind)
    check(count == 1, "directory holds exactly one image (got %d)" % count)

    width, height, colours, reserved, planes, bpp, size, offset = struct.unpack_from("<BBBBHHII", data, 6)
    check((width, height) == (SIZE, SIZE), "entry is %dx%d (got %dx%d)" % (SIZE, SIZE, width, height))
    check(colours == 0, "entry has no palette (got %d colours)" % colours)
    check(reserved == 0, "entry's reserved field is 0 (got %d)" % reserved)
    check(planes in (0, 1), "entry's planes are 0 or 1 (got %d)" % planes)
    check(bpp == 32, "entry is 32 bits per pixel (got %d)" % bpp)
    check(offset == 6 + 16 * count, "image data follows the directory (offset %d)" % offset)
    if not check(offset + size == length,
                 "entry's size and offset reach exactly the end of the file (%d + %d vs %d)" % (offset, size, length)):
        return

    colour_size = SIZE * SIZE * 4
    mask_stride = ((SIZE + 31) // 32) * 4
    mask_size = mask_stride * SIZE
    if not check(size >= 40, "image data holds a BITMAPINFOHEADER"):
        return
    (hdr_size, bi_width, bi_height, bi_planes, bi_bpp, compression, image_size,
     _, _, used, _) = struct.unpack_from("<IiiHHIIiiII", data, offset)
    check(hdr_size == 40, "BITMAPINFOHEADER is 40 bytes (got %d)" % hdr_size)
    check((bi_width, bi_height) == (SIZE, 2 * SIZE),
          "DIB is %dx%d, colour image and mask (got %dx%d)" % (SIZE, 2 * SIZE, bi_width, bi_height))
    check(bi_planes == 1, "DIB has one plane (got %d)" % bi_planes)
    check(bi_bpp == 32, "DIB is 32 bits per pixel (got %d)" % bi_bpp)
    check(compression == 0, "DIB is uncompressed BI_RGB (got %d)" % compression)
    check(used == 0, "DIB has no colour table (got %d)" % used)
    check(image_size in (0, colour_size + mask_size),
          "DIB's image size is 0 or %d (got %d)" % (colour_size + mask_size, image_size))
    if not check(size == hdr_size + colour_size + mask_size,
                 "image data is header, BGRA rows and AND mask (%d bytes, got %d)"
                 % (hdr_size + colour_size + mask_size, size)):
        return

    pixels = data[offset + hdr_size:offset + hdr_size + colour_size]
    mask = data[offset + hdr_size + colour_size:offset + size]
    alphas = pixels[3::4]
    check(any(a == 255 for a in alphas) and any(a == 0 for a in alphas),
          "the picture has opaque and transparent pixels")
    check(len(set(zip(pixels[0::4], pixels[1::4], pixels[2::4]))) > 1, "the picture has more than one colour")
    # Readers that ignore alpha show the mask's set bits as transparent.
    wrong = 0
    for y in range(SIZE):
        for x in range(SIZE):
            transparent = bool(mask[y * mask_stride + x // 8] & (0x80 >> (x % 8)))
            if transparent != (alphas[y * SIZE + x] == 0):
                wrong += 1
    check(wrong == 0, "the AND mask is set exactly where alpha is 0 (%d pixels differ)" % wrong)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: icon_check.py SOURCE-DIR")
    top = sys.argv[1]
    src = os.path.join(top, "src")
    rc_path = os.path.join(src, "phrase-coder.rc")

    with open(os.path.join(top, "CMakeLists.txt"), encoding="utf-8") as f:
        check("src/phrase-coder.rc" in f.read(), "the build adds src/phrase-coder.rc")

    if check(os.path.isfile(rc_path), "src/phrase-coder.rc exists"):
        name = icon_named_in_rc(rc_path)
        if name is not None:
            check(name == "phrase-coder.ico", "the icon resource is phrase-coder.ico (got %r)" % name)
            ico_path = os.path.join(src, name)
            if check(os.path.isfile(ico_path), "the icon file %s exists" % name):
                with open(ico_path, "rb") as f:
                    data = f.read()
                check_ico(data)

                with tempfile.TemporaryDirectory() as tmp:
                    fresh = os.path.join(tmp, "fresh.ico")
                    subprocess.run([sys.executable, os.path.join(src, "make_icon.py"), fresh], check=True)
                    with open(fresh, "rb") as f:
                        check(f.read() == data, "the committed icon is what src/make_icon.py draws")

    finish()


if __name__ == "__main__":
    main()
