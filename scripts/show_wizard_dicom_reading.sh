#!/usr/bin/env bash
# Pictures the study-creation wizard under Xvfb (1024 x 768) while the module reads a large
# deflated DICOM cine-loop off the window (150 frames of 800 x 600, several seconds): the reading
# shown with Cancel (wizard_dicom_reading.png), the source page after Cancel
# (wizard_dicom_reading_cancelled.png), the page after the same file read to the end
# (wizard_dicom_read.png; the window's longest pause meanwhile is printed), and a one-frame DICOM
# chosen for the cine-loop, refused at the choice (wizard_dicom_single_for_cine_loop.png):
#   scripts/show_wizard_dicom_reading.sh [<build dir>] [<output dir>]   (default build/ and build/screens/)
# Needs a configured build folder, python3 and DCMTK's dcmconv. Not run by CI.
window_test=1
source "$(dirname "$0")/window_setup.sh"
# The two files: explicit little endian written here, the loop then deflated by dcmconv.
python3 - "$out/wizard_loop_plain.dcm" "$out/wizard_input_single.dcm" <<'PY'
import random, struct, sys

def element(group, elem, vr, value):
    if len(value) % 2:
        value += b"\0" if vr == b"UI" else b" "
    if vr in (b"OB", b"OW", b"SQ"):
        return struct.pack("<HH", group, elem) + vr + b"\0\0" + struct.pack("<I", len(value)) + value
    return struct.pack("<HH", group, elem) + vr + struct.pack("<H", len(value)) + value

def write(path, frames, width, height, pixels):
    meta = (element(2, 1, b"OB", b"\0\1") + element(2, 2, b"UI", b"1.2.840.10008.5.1.4.1.1.3.1")
            + element(2, 3, b"UI", b"1.2.3.4.5.%d" % frames) + element(2, 0x10, b"UI", b"1.2.840.10008.1.2.1"))
    data = (element(8, 0x16, b"UI", b"1.2.840.10008.5.1.4.1.1.3.1") + element(8, 0x18, b"UI", b"1.2.3.4.5.%d" % frames)
            + element(8, 0x60, b"CS", b"US") + element(0x10, 0x10, b"PN", b"Rossi^Anna")
            + element(0x10, 0x20, b"LO", b"D%d" % frames) + element(0x10, 0x30, b"DA", b"19500302")
            + element(0x10, 0x40, b"CS", b"F") + element(0x18, 0x1063, b"DS", b"40")
            + element(0x28, 2, b"US", struct.pack("<H", 3)) + element(0x28, 4, b"CS", b"RGB")
            + element(0x28, 6, b"US", struct.pack("<H", 0)) + element(0x28, 8, b"IS", b"%d" % frames)
            + element(0x28, 0x10, b"US", struct.pack("<H", height)) + element(0x28, 0x11, b"US", struct.pack("<H", width))
            + element(0x28, 0x100, b"US", struct.pack("<H", 8)) + element(0x28, 0x101, b"US", struct.pack("<H", 8))
            + element(0x28, 0x102, b"US", struct.pack("<H", 7)) + element(0x28, 0x103, b"US", struct.pack("<H", 0)))
    with open(path, "wb") as f:
        f.write(b"\0" * 128 + b"DICM" + element(2, 0, b"UL", struct.pack("<I", len(meta))) + meta + data)
        f.write(struct.pack("<HH", 0x7FE0, 0x10) + b"OB\0\0" + struct.pack("<I", frames * width * height * 3))
        for k in range(frames):
            f.write(pixels(k))

random.seed(1)
speckle = bytes((v % 48) + 40 for v in range(256))
width, height = 800, 600
write(sys.argv[1], 150, width, height, lambda k: random.randbytes(width * height * 3).translate(speckle))
write(sys.argv[2], 1, 320, 240, lambda k: bytes(range(256)) * (320 * 240 * 3 // 256))
PY
dcmconv +td "$out/wizard_loop_plain.dcm" "$out/wizard_input_loop.dcm"
rm -f "$out/wizard_loop_plain.dcm"
test_in_window tst_registry_qml Wizard::test_zz_dicomReadingPictures 2>&1 | grep -E "DICOM file read|PASS|FAIL|SKIP"
rm -f "$out/wizard_input_loop.dcm" "$out/wizard_input_single.dcm"
ls -l "$out"/wizard_dicom_*.png
