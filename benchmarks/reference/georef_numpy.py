#!/usr/bin/python3
"""Georeferences a simulated profiler scan with numpy, as a yardstick.

Exists to time `qnworld georef SCAN -o CLOUD.ply` against: it reads the same
.qns scan (memory-mapped) and the .user.qnpos file beside it, and writes the
same PLY, byte for byte, for the scans `qnworld simulate` makes. It covers
only what those scans use: the "Profiler" model without encoder or way mode,
one file without parts, one combined track of AngleZ, PosXYZ and Flag
samples at shared times, synchronised by the sensor clock or by the scan's
PPS counter, and the PPS window that paints its points red. Anything else is
refused rather than georeferenced differently.

    georef_numpy.py SCAN.qns -o CLOUD.ply [--version-string V]
"""
import argparse
import math
import os
import re
import struct
import sys

import numpy as np
from lxml import etree

DEG_TO_RAD = 0.017453292519943295
POSITION_DIVISORS = {"mm": 1000.0, "MM": 1000.0, "milimeter": 1000.0,
                     "cm": 100.0, "CM": 100.0, "centimeter": 100.0}
DEGREE_UNITS = {"deg", "DEG", "decree"}
BLOCK_POINTS = 1 << 20
VERTEX = np.dtype([("x", "<f8"), ("y", "<f8"), ("z", "<f8"), ("red", "u1"), ("green", "u1"),
                   ("blue", "u1"), ("line", "<i4"), ("point", "<i4"), ("time", "<f8"), ("intensity", "<f4")])
PLY_TYPES = {"<f8": "double", "|u1": "uchar", "<i4": "int", "<f4": "float"}


class NotCovered(Exception):
    pass


def read_scan(path):
    """Scan properties and a memory map of its lines."""
    try:
        return read_scan_head(path)
    except (struct.error, KeyError, ValueError):
        raise NotCovered("a scan cut short, or without the sections it needs") from None


def read_scan_head(path):
    with open(path, "rb") as f:
        head = f.read(1 << 16)
    magic, version, kind, size = struct.unpack_from("<4sHHQ", head, 0)
    if magic != b"QNSF" or version != 1 or kind != 1 or size != os.path.getsize(path):
        raise NotCovered("not a single .qns scan file of version 1")
    sections, pos = {}, 16
    while pos + 12 <= len(head):
        tag, length = struct.unpack_from("<4sQ", head, pos)
        sections[tag] = (pos + 12, length)
        if tag == b"LINE":
            break
        pos += 12 + length
    if b"LINE" not in sections:
        raise NotCovered("a scan in parts, or without lines")
    _, rec_size, _, mode, pixels, lines, flags = struct.unpack_from("<IiiiiiI", head, sections[b"DESC"][0])
    header = {}
    if flags & 0x01:
        at = sections[b"HEAD"][0]
        for k in range(struct.unpack_from("<I", head, at)[0]):
            item, kind_, raw = struct.unpack_from("<iI8s", head, at + 4 + 16 * k)
            value = struct.unpack("<q" if kind_ == 0 else "<d", raw)[0]
            header[item] = int(value) if kind_ == 0 else math.trunc(value)
    at = sections[b"MODL"][0]
    name_len = struct.unpack_from("<I", head, at)[0]
    model = head[at + 4:at + 4 + name_len]
    start_angle, angle_step, _ = struct.unpack_from("<3d", head, at + 4 + name_len)
    registration = np.array(struct.unpack_from("<16d", head, sections[b"REGI"][0]))
    if model != b"Profiler" or flags & 0x02 or header.get(23000, 0) or rec_size < 48:
        raise NotCovered("only the plain profiler model of the simulated scans")
    if not flags & 0x04:
        raise NotCovered("a scan without ranges")
    fields = [("stamp", "<u4", 28), ("pps", "<i4", 44 if mode >= 100 else 8),
              ("range", ("<f4", (pixels,)), rec_size)]
    at = rec_size + 4 * pixels
    if flags & 0x08:
        fields.append(("intensity", ("<f4", (pixels,)), at))
        at += 4 * pixels
    if flags & 0x10:
        fields.append(("colour", ("u1", (pixels, 3)), at))
        at += 3 * pixels
    dtype = np.dtype({"names": [f[0] for f in fields], "formats": [f[1] for f in fields],
                      "offsets": [f[2] for f in fields], "itemsize": at})
    data = np.memmap(path, dtype=dtype, mode="r", offset=sections[b"LINE"][0], shape=(lines,))
    return dict(pixels=pixels, lines=lines, mode=mode, header=header, data=data,
                registration=registration, start_angle=start_angle, angle_step=angle_step)


def leading_number(text, kind=float):
    match = re.match(r"\s*[-+]?(\d+\.?\d*([eE][-+]?\d+)?|\.\d+([eE][-+]?\d+)?)", text or "")
    if not match:
        return None
    return kind(float(match.group(0))) if kind is int else kind(match.group(0))


def first(element, name):
    # The file's "sensor:" and "data:" prefixes are declared nowhere, so the
    # tags are matched as plain text rather than through lxml's find().
    return next((c for c in element if c.tag == name), None) if element is not None else None


def child(element, name):
    """The first child named `name` with underscores, else with a colon."""
    found = first(element, name)
    return found if found is not None else first(element, name.replace("_", ":", 1))


def attribute(element, name, default):
    found = child(element, name)
    value = leading_number(found.get("value")) if found is not None else None
    return default if value is None else value


def read_track(path):
    """The combined track: times, angles (radians), positions (metres), sync."""
    root = etree.parse(path, etree.XMLParser(recover=True, huge_tree=True)).getroot()
    if root is None or child(root, "datas") is None or first(root, "sensors") is None:
        raise NotCovered("a sensor file without its sensors and data groups")
    groups = {g.get("id"): g for g in child(root, "datas") if g.get("id") is not None}
    track, clock = None, None
    for sensor in first(root, "sensors").iterfind("sensor"):
        sid = (child(sensor, "sensor_id").text or "").strip()
        use = child(sensor, "sensor_use")
        if sid not in ("AngleZ", "PosXYZ", "Flag") or (use is not None and not leading_number(use.text, int)):
            continue
        resolution = child(sensor, "sensor_resolution")
        unit = resolution.get("unit") if resolution is not None else None
        samples = list(groups.get(sid, []))
        times = np.array([attribute(s, "data_sync", -1.0) for s in samples])
        if track is None:
            track = dict(time=times, angle=np.zeros(len(samples)), pos=np.zeros((len(samples), 3)))
            sync = child(sensor, "sensor_sync")
            clock = None if sync is None or (sync.text or "").strip() != "time" else \
                (int(sync.get("h")), int(sync.get("m")), float(sync.get("s")))
        elif not np.array_equal(times[:len(track["time"])], track["time"][:len(times)]):
            raise NotCovered("sensors whose samples differ in time")
        n = min(len(samples), len(track["time"]))
        if sid == "AngleZ":
            angles = np.array([attribute(s, "data_angle", 0.0) for s in samples[:n]])
            track["angle"][:n] = angles * DEG_TO_RAD if unit in DEGREE_UNITS else angles
        elif sid == "PosXYZ":
            divisor = POSITION_DIVISORS.get(unit, 1.0)
            for axis, name in enumerate(("data_x", "data_y", "data_z")):
                track["pos"][:n, axis] = np.array([attribute(s, name, 0.0) for s in samples[:n]]) / divisor
    if track is None or len(track["time"]) == 0 or np.any(np.diff(track["time"]) < 0):
        raise NotCovered("no used sensor with ascending sample times")
    pps = first(first(root, "sensors"), "sensorSync")
    track["pps"] = None
    text = lambda name: getattr(first(pps, "sensor:" + name), "text", None)
    if pps is not None and (text("id") or "").strip() == "PPS":
        value = {k: leading_number(text(k)) for k in ("use", "start", "stop", "show", "useTime")}
        if value["use"] != 0 and value["start"] is not None and value["stop"] is not None:
            track["pps"] = value
    track["clock"] = clock
    return track


def time_offset(scan, track):
    """Sensor time minus scan time; None when no sample moves a point."""
    pps = track["pps"]
    stamps = scan["data"]["stamp"]
    if pps is not None and pps["useTime"] != 0:
        counters = np.asarray(scan["data"]["pps"]) if scan["mode"] in (14, 16) or scan["mode"] >= 100 \
            else np.zeros(len(stamps), np.int32)
        changed = np.flatnonzero(counters != counters[0])
        if len(changed) == 0:
            return 0.0
        return pps["start"] - (int(stamps[changed[0]]) - int(stamps[0])) % 2**32 / 1000.0
    if track["clock"] is None:
        return None
    h, m, s = track["clock"]
    head = scan["header"]
    wrap = lambda a, b: (a - b + 2**31) % 2**32 - 2**31
    return wrap(head.get(11334, 0), m) * 60.0 + wrap(head.get(11333, 0), h) * 3600.0 + (head.get(11335, 0) - s)


def transform(matrix, x, y, z):
    """p' = M p for a 3x4 (or 4x4, row-major) matrix, summed as the plug-in does."""
    m = matrix
    return (m[0] * x + m[1] * y + m[2] * z + m[3], m[4] * x + m[5] * y + m[6] * z + m[7],
            m[8] * x + m[9] * y + m[10] * z + m[11])


def georeference(scan, track, out):
    """Yields the PLY records of the cloud, block by block."""
    pixels, data = scan["pixels"], scan["data"]
    angles = [scan["start_angle"] + p * scan["angle_step"] for p in range(pixels)]
    cos_a, sin_a = np.array([math.cos(a) for a in angles]), np.array([math.sin(a) for a in angles])
    stamps = np.asarray(data["stamp"])
    step = np.int64(stamps[-1]) - np.int64(stamps[-2]) if len(stamps) > 1 else 0
    nexts = np.append(stamps[1:], np.uint32((int(stamps[-1]) + step) % 2**32))
    line_start = (stamps - stamps[0]).astype(np.float64) / 1000.0
    pixel_step = ((nexts - stamps[0]).astype(np.float64) / 1000.0 - line_start) / pixels
    offset = time_offset(scan, track)
    if offset is not None:
        c, s = (np.array([f(a) for a in track["angle"]]) for f in (math.cos, math.sin))
        # The rotation about z as the host builds it, zero terms and all.
        zero = np.zeros_like(c)
        samples = np.stack([c, 0.0 + s, zero, track["pos"][:, 0], 0.0 - s, c, zero, track["pos"][:, 1],
                            zero, zero, c + (1.0 - c), track["pos"][:, 2]])
        pps = track["pps"]
        painted = np.zeros(len(c), bool) if pps is None or not pps["show"] else \
            (pps["start"] <= track["time"]) & (track["time"] <= pps["stop"])
    block = max(1, BLOCK_POINTS // pixels)
    for start in range(0, scan["lines"], block):
        lines = data[start:start + block]
        ranges = lines["range"]
        line, pixel = np.nonzero((ranges > 0) & np.isfinite(ranges))
        r = ranges[line, pixel].astype(np.float64)
        x, y, z = transform(scan["registration"], 0.0, r * cos_a[pixel], r * sin_a[pixel])
        intensity = lines["intensity"][line, pixel] if "intensity" in lines.dtype.names else 0.0
        if "colour" in lines.dtype.names:
            rgb = lines["colour"][line, pixel]
        else:
            grey = np.zeros(len(r), np.uint8)
            if "intensity" in lines.dtype.names:
                i = intensity
                grey = np.where(i >= 1, 255, np.floor((i * np.float32(255)).astype(np.float64) + 0.5))
                grey = np.where(i > 0, grey, 0).astype(np.uint8)
            rgb = np.repeat(grey[:, None], 3, axis=1)
        line += start
        time = pixel * pixel_step[line] + line_start[line]
        if offset is not None:
            sensor_time = time + offset
            # The point's time as the plug-in gives it back, its sensor time
            # less the offset: not always the scan time to the last bit.
            time = sensor_time - offset
            times = track["time"]
            after = np.minimum(np.searchsorted(times, sensor_time), len(times) - 1)
            before = np.maximum(after - 1, 0)
            nearest = np.where(np.abs(sensor_time - times[after]) <= np.abs(sensor_time - times[before]),
                               after, before)
            x, y, z = transform(samples[:, nearest], x, y, z)
            red = painted[nearest]
            rgb = rgb.copy()
            rgb[red, 1:] = 0
        if not (np.isfinite(x).all() and np.isfinite(y).all() and np.isfinite(z).all()):
            raise NotCovered("points with non-finite coordinates")
        rows = out[:len(r)]
        rows["x"], rows["y"], rows["z"] = x, y, z
        rows["red"], rows["green"], rows["blue"] = rgb[:, 0], rgb[:, 1], rgb[:, 2]
        rows["line"], rows["point"], rows["time"], rows["intensity"] = line, pixel, time, intensity
        yield rows


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "..", "CMakeLists.txt")) as f:
        version = re.search(r"project\(qnworld VERSION (\S+)", f.read()).group(1)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("scan")
    parser.add_argument("-o", "--output", required=True)
    parser.add_argument("--version-string", default=version)
    args = parser.parse_args()
    try:
        scan = read_scan(args.scan)
        track = read_track(re.sub(r"\.[^./]*$", "", args.scan) + ".user.qnpos")
        ranges = scan["data"]["range"]
        count = sum(int(((b > 0) & np.isfinite(b)).sum()) for b in
                    (ranges[i:i + 1024] for i in range(0, scan["lines"], 1024)))
        header = ("ply\nformat binary_little_endian 1.0\n"
                  f"comment qnworld {args.version_string} world cloud; time: seconds since the scan's first line\n"
                  f"element vertex {count}\n" +
                  "".join(f"property {PLY_TYPES[VERTEX[n].str]} {n}\n" for n in VERTEX.names) + "end_header\n")
        staged = args.output + f".{os.getpid()}.tmp"
        try:
            with open(staged, "wb") as f:
                f.write(header.encode())
                buffer = np.empty(scan["pixels"] * max(1, BLOCK_POINTS // scan["pixels"]), VERTEX)
                for rows in georeference(scan, track, buffer):
                    f.write(memoryview(rows))
            os.replace(staged, args.output)
        finally:
            if os.path.exists(staged):
                os.remove(staged)
    except (NotCovered, OSError, etree.XMLSyntaxError) as error:
        print(f"georef_numpy: {args.scan}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
