#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

"""Writes the seed corpus of the LV2 fuzz harness (tests/fuzz/corpus/).

Each seed is a readable host session in the harness's input language (see
Lv2Fuzzer.cpp); the fuzzer mutates from there. Run again after changing the
language: python3 tests/fuzz/seeds.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# floatValue kinds (index into the harness's table)
F = dict(zero=0, one=2, minus_one=3, half=4, two=7, d99=8, d100=9, d150=10, d500=11,
         d5000=12, d10=13, d180=14, m180=15, d360=16, m1e6=17, huge=19, fmax=21, fmin=23,
         denorm=24, tiny=26, inf=27, minus_inf=28, nan=29, almost_one=31, big_odd=32,
         quarter_neg=33)
RATE = dict(r48k=0, r44k=1, zero=2, minus_one=3, nan=5, inf=6, one=8, r8k=10, r11k=11,
            r16k=12, r192k=14, r250k=15, frac=16, huge=17)
FRAMES = dict(f0=0, f1=1, f2=2, f7=3, f31=4, f32=5, f33=6, f64=7, f255=8, f256=9, f1024=10,
              f4096=11, f8192=12)


def fv(kind):
    return bytes([F[kind]])


def raw_float(x):
    return bytes([250]) + struct.pack('<f', x)


# option contexts
INSTANCE, RESOURCE, BLANK, PORT = range(4)


def option(key, typ, value_kind, payload, size=4, null=False, context=INSTANCE):
    # key 0 nominal 1 max 2 sampleRate 3 min 4 sequenceSize; type 0 Int 1 Float 2 Double 3 Long
    return (bytes([key, context, 0, typ, value_kind]) + payload
            + bytes([size | (0x80 if null else 0)]))


def opt_int(key, value, typ=0, **shape):
    return option(key, typ, 0, struct.pack('<i', value), **shape)


def opt_float(key, kind, typ=1, **shape):
    return option(key, typ, 3, fv(kind), **shape)


def options(*entries):
    return bytes([len(entries)]) + b''.join(entries)


# features: 0 options, 1 map, 2 worker, 3.. strangers; 8 the options feature
# without its list, 9 a feature without a URI, 10 a URID map without its function
def instantiate(rate='r48k', features=(0, 1), opts=options(opt_int(0, 256)), map_mode=0):
    body = bytes([map_mode, 0, RATE[rate], len(features)])
    for f in features:
        body += bytes([f]) if f < 3 else bytes([3, f - 3])
    return body + opts


def op(code, slot=0):
    return bytes([code | (0x80 if slot else 0)])


def set_cell(cell, value):
    return op(1) + bytes([cell]) + (value if isinstance(value, bytes) else fv(value))


def fill(buf, pattern, value=fv('zero'), state=12345, extra=b''):
    return op(2) + bytes([buf, pattern]) + value + struct.pack('<I', state) + extra


def connect(port, target, extra=b'', slot=0):
    return op(6, slot) + bytes([port, target]) + extra


def disconnect(port, slot=0):
    return connect(port, 7, slot=slot)  # audio ports: null, and it stays null


def connect_all(slot=0):
    out = b''.join(connect(p, p, slot=slot) for p in range(5))
    return out + b''.join(connect(5 + i, 2, bytes([i]), slot) for i in range(6))


def run(frames, slot=0):
    return op(8, slot) + bytes([FRAMES[frames]])


def activate(on=True, slot=0):
    return op(10, slot) + bytes([1 if on else 0])


def options_call(opts, get=False, slot=0, null=False):
    return op(11, slot) + opts + bytes([(1 if get else 0) | (2 if null else 0)])


def ext(kind):
    return op(4) + bytes([kind])


def cleanup(slot=0):
    return op(3, slot)


def controls(enable='one', color='one', depth='d99', cutoff='d500', mix='d100', phase='d180'):
    return b''.join(set_cell(i, v) for i, v in enumerate((enable, color, depth, cutoff, mix, phase)))


def session(name, body):
    with open(os.path.join(HERE, 'corpus', name), 'wb') as f:
        f.write(b'\x00' + body)


def main():
    os.makedirs(os.path.join(HERE, 'corpus'), exist_ok=True)
    sweep = fill(2, 3, raw_float(1.0 / 4800.0))
    noise = fill(0, 2, state=7) + fill(1, 2, state=99)
    session('plain-session', instantiate() + ext(0) + connect_all() + controls() + noise + sweep
            + activate() + run('f256') * 8 + set_cell(0, 'zero') + run('f4096') * 12
            + set_cell(0, 'one') + run('f256') * 4 + activate(False) + cleanup())
    session('hostile-rates', instantiate('nan') + connect_all() + noise + run('f1024')
            + op(0) + instantiate('minus_one', features=(1, 0, 0, 2)) + connect_all() + run('f33')
            + op(0) + instantiate('huge', features=(3, 0)) + op(0) + instantiate('r250k')
            + connect_all() + run('f8192'))
    session('option-types', instantiate(opts=options(opt_int(1, 4096), opt_float(0, 'one'),
                                                     opt_int(0, 0)))
            + ext(0) + options_call(options(opt_int(0, 1), opt_int(1, 512, typ=2),
                                            opt_float(2, 'zero'), opt_float(2, 'nan', typ=2)))
            + options_call(options(), get=True) + options_call(options(), null=True)
            + connect_all() + run('f0') + run('f1'))
    session('nonfinite-audio', instantiate() + connect_all() + controls()
            + fill(0, 4, fv('nan'), extra=bytes([3, 9])) + fill(1, 1, fv('inf'))
            + fill(2, 1, fv('nan')) + run('f33') + noise + fill(2, 5, state=31337) + run('f256')
            + fill(0, 5, state=4242) + fill(1, 1, fv('denorm')) + run('f255') + run('f1'))
    session('two-instances', instantiate() + op(0, 1) + instantiate('r8k')
            + connect_all() + connect_all(1) + connect(3, 0) + connect(4, 1) + noise + sweep
            + run('f64') + run('f64', 1) + activate(False, 1) + activate(True) + activate(True)
            + run('f7', 1) + cleanup() + run('f31', 1) + cleanup(1) + op(5))
    session('collapsed-map', instantiate(map_mode=1) + connect_all() + run('f32')
            + op(0) + instantiate(map_mode=2) + ext(0)
            + options_call(options(opt_int(0, 64), opt_int(2, 48000))) + connect_all() + run('f32'))
    session('extreme-controls', instantiate('r11k') + connect_all() + noise + sweep
            + controls('one', 'zero', 'd150', 'm1e6', 'huge', 'd360') + run('f1024') * 3
            + controls('one', 'big_odd', 'minus_one', 'zero', 'minus_inf', 'nan') + run('f1024') * 3
            + controls('nan', 'nan', 'inf', 'inf', 'nan', 'fmax') + run('f4096'))
    session('sweep-values', instantiate() + connect_all() + noise + controls(phase='m180')
            + fill(2, 1, fv('almost_one')) + run('f64') + fill(2, 1, fv('minus_one')) + run('f64')
            + fill(2, 1, fv('fmax')) + run('f64') + fill(2, 3, fv('quarter_neg')) + run('f256')
            + fill(2, 5, state=5) + run('f256') + fill(2, 1, fv('big_odd')) + run('f64'))
    session('null-audio-ports', instantiate() + connect_all() + noise + sweep
            + b''.join(connect(p, p) + disconnect((p + 1) % 5) + run('f256') for p in range(5))
            + set_cell(0, 'zero') + activate(False) + activate() + run('f64')
            + b''.join(disconnect(p) for p in range(5)) + run('f64')
            + connect(3, 1) + connect(0, 0) + run('f33'))
    session('misshapen-options',
            instantiate(opts=options(opt_int(0, 256, size=2), opt_int(1, 512, null=True),
                                     opt_int(0, 128, context=PORT), opt_int(1, 1024, size=8)))
            + ext(0) + connect_all()
            + options_call(options(opt_int(0, 64, size=0), opt_int(0, 64, null=True),
                                   opt_float(2, 'zero', size=3), opt_float(2, 'one', null=True),
                                   opt_float(2, 'nan', context=PORT), opt_int(1, 32, size=8)))
            + run('f256'))
    session('careless-features', instantiate(features=(9, 0, 9, 1)) + connect_all() + run('f64')
            + op(0) + instantiate(features=(0, 10)) + op(0) + instantiate(features=(9, 10, 9)))
    session('crossed-buffers', instantiate() + connect_all() + noise + sweep
            + set_cell(0, 'zero') + activate() + connect(3, 1) + connect(4, 0) + run('f256')
            + connect(3, 3) + connect(4, 0) + run('f255') + connect(3, 1) + connect(4, 4)
            + run('f33'))
    session('no-features', bytes([0, 0, RATE['r48k'], 255]) + options() + op(0)
            + instantiate(features=(1,)) + op(0) + instantiate(features=(0,)) + op(0)
            + instantiate(features=(3, 4, 5)) + op(0) + instantiate(features=(8, 1)))


if __name__ == '__main__':
    main()
