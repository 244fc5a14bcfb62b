# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

"""PNG images as rows of RGBA pixels, read and written with zlib alone: the
pictures the render and its checks handle are 8-bit and not interlaced."""
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def size(path):
    """(width, height) from the header."""
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != SIGNATURE:
        raise ValueError(path + ": not a PNG")
    return struct.unpack(">II", head[16:24])


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def read(path):
    """(width, height, rows): each row a bytearray of R, G, B, A."""
    data = open(path, "rb").read()
    if data[:8] != SIGNATURE:
        raise ValueError(path + ": not a PNG")
    pos, idat, palette, alpha = 8, b"", None, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"tRNS":
            alpha = body
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if depth != 8 or interlace != 0:
        raise ValueError(path + ": only 8-bit pictures, not interlaced, are read here")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    raw, stride = zlib.decompress(idat), width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                line[x] = (line[x] + _paeth(a, b, c)) & 255
        rows.append(line)
        previous = line
    out = []
    for line in rows:
        rgba = bytearray()
        for x in range(width):
            if colour == 6:
                rgba += line[4 * x:4 * x + 4]
            elif colour == 2:
                rgba += line[3 * x:3 * x + 3] + b"\xff"
            elif colour == 0:
                rgba += bytes([line[x]] * 3) + b"\xff"
            elif colour == 4:
                rgba += bytes([line[2 * x]] * 3) + line[2 * x + 1:2 * x + 2]
            else:
                i = line[x]
                rgba += palette[3 * i:3 * i + 3] + bytes([alpha[i] if i < len(alpha) else 255])
        out.append(rgba)
    return width, height, out


def write(path, width, height, rows):
    """RGBA rows as a PNG: every row filtered by its Paeth predictor, zlib at 9,
    and no chunk that holds a time or the writer's name, so the same pixels give
    the same bytes."""
    stride = width * 4
    previous = bytearray(stride)
    raw = bytearray()
    for line in rows:
        out = bytearray(stride + 1)
        out[0] = 4
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b = previous[x]
            c = previous[x - 4] if x >= 4 else 0
            out[x + 1] = (line[x] - _paeth(a, b, c)) & 255
        raw += out
        previous = line

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(SIGNATURE)
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def crop_to_content(width, height, rows):
    """The smallest box that holds every pixel that is not fully transparent."""
    ys = [y for y in range(height) if any(rows[y][3::4])]
    if not ys:
        raise ValueError("the picture is empty")
    xs = [x for x in range(width) if any(rows[y][4 * x + 3] for y in ys)]
    left, right, top, bottom = xs[0], xs[-1] + 1, ys[0], ys[-1] + 1
    return right - left, bottom - top, [rows[y][4 * left:4 * right] for y in range(top, bottom)]


def _shrink_axis(values, count, new_count, channels):
    """One row of count pixels averaged into new_count, each source pixel
    weighted by how much of it falls into the new one."""
    scale = count / new_count
    out = []
    for i in range(new_count):
        start, end = i * scale, (i + 1) * scale
        sums = [0.0] * channels
        j = int(start)
        while j < end and j < count:
            weight = min(end, j + 1) - max(start, j)
            for c in range(channels):
                sums[c] += values[j * channels + c] * weight
            j += 1
        out.extend(s / scale for s in sums)
    return out


def shrink_to_fit(width, height, rows, max_width, max_height):
    """The picture averaged down to fit max_width x max_height, its aspect kept,
    in premultiplied alpha so that transparent pixels lend no colour."""
    scale = min(max_width / width, max_height / height, 1.0)
    new_width, new_height = max(1, round(width * scale)), max(1, round(height * scale))
    premultiplied = []
    for line in rows:
        row = []
        for x in range(width):
            r, g, b, a = line[4 * x:4 * x + 4]
            row.extend((r * a / 255.0, g * a / 255.0, b * a / 255.0, float(a)))
        premultiplied.append(_shrink_axis(row, width, new_width, 4))
    columns = [[premultiplied[y][i] for y in range(height)] for i in range(new_width * 4)]
    shrunk = [_shrink_axis(column, height, new_height, 1) for column in columns]
    out = []
    for y in range(new_height):
        line = bytearray()
        for x in range(new_width):
            r, g, b, a = (shrunk[4 * x + c][y] for c in range(4))
            if a < 0.5:
                line += b"\0\0\0\0"
            else:
                line += bytes(min(255, round(v * 255.0 / a)) for v in (r, g, b)) + bytes([round(a)])
        out.append(line)
    return new_width, new_height, out


def pixels_apart(first, second, shades):
    """How many pixels of two same-sized pictures differ by more than shades in
    any channel, colours taken premultiplied (a transparent pixel has no colour)."""
    (w1, h1, rows1), (w2, h2, rows2) = first, second
    if (w1, h1) != (w2, h2):
        raise ValueError("the pictures are %dx%d and %dx%d" % (w1, h1, w2, h2))
    apart = 0
    for line1, line2 in zip(rows1, rows2):
        for x in range(0, 4 * w1, 4):
            p, q = line1[x:x + 4], line2[x:x + 4]
            if p == q:
                continue
            pa, qa = p[3], q[3]
            if abs(pa - qa) > shades or any(
                    abs(p[c] * pa - q[c] * qa) > shades * 255 for c in range(3)):
                apart += 1
    return apart
