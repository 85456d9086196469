#!/usr/bin/env python3
"""Sets the creation and last-saved times of an MSI's summary information to SOURCE_DATE_EPOCH.

msibuild stamps both with the time it runs. The summary is a property set stream of the MSI's
compound file; small as it is, it sits whole in consecutive mini sectors, so its two FILETIME
values (PID_CREATE_DTM 12, PID_LASTSAVE_DTM 13, type VT_FILETIME) are rewritten where they lie.
Usage: msi-summary-time.py FILE.msi
"""
import os
import struct
import sys

SUMMARY_FORMAT_ID = bytes.fromhex("e0859ff2f94f6810ab9108002b27b3d9")
TIME_PROPERTIES = (12, 13)
VT_FILETIME = 64
FILETIME_UNIX_EPOCH = 116444736000000000  # 1970-01-01 in 100 ns ticks since 1601-01-01


def main(path):
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    stamp = struct.pack("<Q", FILETIME_UNIX_EPOCH + epoch * 10_000_000)
    data = bytearray(open(path, "rb").read())
    header = data.find(b"\xfe\xff\x00\x00")
    while header >= 0 and data[header + 28:header + 44] != SUMMARY_FORMAT_ID:
        header = data.find(b"\xfe\xff\x00\x00", header + 1)
    if header < 0:
        sys.exit(f"{path}: no summary information found")
    section = header + struct.unpack_from("<I", data, header + 44)[0]
    count = struct.unpack_from("<I", data, section + 4)[0]
    found = 0
    for index in range(count):
        pid, offset = struct.unpack_from("<II", data, section + 8 + 8 * index)
        if pid in TIME_PROPERTIES:
            value = section + offset
            if struct.unpack_from("<I", data, value)[0] != VT_FILETIME:
                sys.exit(f"{path}: property {pid} is not a time")
            data[value + 4:value + 12] = stamp
            found += 1
    if found != len(TIME_PROPERTIES):
        sys.exit(f"{path}: the summary's times were not found")
    open(path, "wb").write(data)


if __name__ == "__main__":
    main(sys.argv[1])
