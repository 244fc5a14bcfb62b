#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Oren Valdis
# SPDX-License-Identifier: ISC

"""Writes the seed corpus of Vorna sweep's fuzz harness (tests/fuzz/sweep-corpus/),
and Vorna phaser's (tests/fuzz/vorna-phaser-corpus/), the same harness built
for Vorna phaser, which replays Vorna sweep's seeds besides its own.

Each seed is a readable host session in the harness's input language (see
SweepFuzzer.cpp): transports as hosts send them, and the malformed atoms a
careless host could. The fuzzer mutates from there. Run again after changing
the language: python3 tests/fuzz/sweep_seeds.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# URIDs the harness maps first, in this order.
URID = dict(Sequence=1, Object=2, Blank=3, frameTime=4, beatTime=5, Int=6, Long=7, Float=8,
            Double=9, String=10, Position=11, frame=12, speed=13, bar=14, barBeat=15, beat=16,
            beatsPerBar=17, beatsPerMinute=18, sequenceSize=19, Tuple=20)
# Reader.value() kinds (index into the harness's table).
V = dict(zero=0, one=2, minus_one=3, half=4, two=5, three=6, four=7, quarter=8, d64=9, d120=10,
         hundredth=11, d20=12, d360=13, tiny=14, huge=15, minus_huge=16, p52=17, p53=18,
         dmax=19, denorm=20, inf=21, minus_inf=22, nan=23, fmax=24, lmax=25, lmin=26,
         almost_one=27)
KEY = dict(frame=0, speed=1, bar=2, barBeat=3, beat=4, beatsPerBar=5, bpm=6, framesPerSecond=7,
           junk=8)
TYPE = dict(Int=0, Long=1, Float=2, Double=3, String=4, junk=5)
FRAMES = dict(f0=0, f1=1, f2=2, f7=3, f64=4, f256=5, f1000=6, f4095=7, f4096=8)
CONTROL = dict(shape=0, sync=1, beats=2, rate=3, phase=4, centre=5, depth=6)
FLAG = dict(map=1, options=2, broken_map=4, long_option=8, wide_option=16, no_uri_first=32,
            no_uri_last=64, told=128)
# Vorna phaser's: how its block length is told, and its phaser's controls.
TOLD = dict(nominal=0, maximum=1, both=2, float_nominal=3)
PHASER = dict(enabled=0, color=1, feedback=2, cutoff=3, mix=4, stereo_phase=5)


def value(kind):
    return bytes([V[kind]])


def scaled(x):
    """A value as int16 / 64 (kinds 28 to 219)."""
    return bytes([100]) + struct.pack('<h', int(round(x * 64)))


def start(rate=0, flags=FLAG['map'] | FLAG['options'], capacity=4096):
    return bytes([rate, flags]) + struct.pack('<H', capacity)


def told(length, how, rate=0, flags=FLAG['map'] | FLAG['options'], capacity=4096):
    """Vorna phaser's start: its block length told as `how` says."""
    return (start(rate, flags | FLAG['told'], capacity) + struct.pack('<h', length)
            + bytes([TOLD[how]]))


def phaser_control(name, v):
    return bytes([8, PHASER[name]]) + v


def set_rate(v, no_list=False):
    return bytes([9, 0 | (16 if no_list else 0)]) + v


def set_block_length(v):
    return bytes([9, 0 | 8]) + v


def get_options(no_list=False):
    return bytes([9, 1 | (8 if no_list else 0)])


def poke(channel, at, v):
    return bytes([9, 2 | (channel << 3)]) + struct.pack('<H', at) + v


TOGGLE_POSITION, TOGGLE_IN_PLACE = bytes([9, 3]), bytes([9, 4])


def control(name, v):
    return bytes([0, CONTROL[name]]) + v


def position(frame, *props, blank=False):
    body = bytes([1]) + struct.pack('<h', frame) + bytes([1 if blank else 0, len(props)])
    for key, v, typ in props:
        body += bytes([KEY[key]]) + v + bytes([TYPE[typ]])
    return body


def raw(data):
    return bytes([2]) + struct.pack('<H', len(data)) + data


def run(frames='f256', header=0, unit=0, claim=None, raw_type=0, raw_unit=0, shift=0):
    """header 0 atom:Sequence, 2 atom:Tuple, 3 raw_type; unit 0 none, 1 frames, 2 beats,
    3 raw_unit; claim: the sequence size to claim when the capacity is told; shift: bytes
    off the 8-byte alignment when it is not told."""
    body = bytes([3, FRAMES[frames], header | (shift << 2)])
    if header == 3:
        body += struct.pack('<I', raw_type)
    body += bytes([unit])
    if unit == 3:
        body += struct.pack('<I', raw_unit)
    claim_more = 0 if claim is not None else 1
    return body + bytes([claim_more]) + struct.pack('<I', claim or 0)


ACTIVATE, DEACTIVATE, TOGGLE_TIME = bytes([5]), bytes([6]), bytes([7])


def rolling(frame, beat, bpm='d120'):
    return position(frame, ('beat', beat, 'Double'), ('bpm', value(bpm), 'Float'),
                    ('speed', value('one'), 'Float'))


def event(frame, atom_type, size, body):
    return struct.pack('<qII', frame, size, atom_type) + body


def beat_object(beat_bytes, value_type=URID['Double'], value_size=8, otype=URID['Position']):
    return (struct.pack('<II', 0, otype) + struct.pack('<IIII', URID['beat'], 0, value_size,
                                                       value_type) + beat_bytes)


SEEDS = {
    'plain-session': start() + rolling(0, value('zero')) + run() * 4
    + control('sync', value('one')) + run('f1000') + control('sync', value('zero')) + run('f4096'),
    'tempo-change-mid-block': start() + rolling(0, value('zero')) + run('f1000')
    + position(100, ('bpm', scaled(90), 'Float'), ('bar', value('zero'), 'Long'),
               ('barBeat', scaled(0.25), 'Float')) + run('f1000'),
    'bars-out-of-order': start() + position(500, ('bar', scaled(3), 'Long'),
                                            ('barBeat', value('half'), 'Float'),
                                            ('beatsPerBar', value('three'), 'Float'))
    + position(100, ('bar', value('one'), 'Long'), ('barBeat', value('zero'), 'Float'))
    + position(5000, ('frame', scaled(300), 'Long')) + run('f1000') + run('f7'),
    'loop-stop-speed': start() + rolling(0, scaled(8)) + run('f1000')
    + position(17, ('beat', scaled(8), 'Double'), ('speed', value('zero'), 'Float')) + run()
    + position(0, ('speed', value('two'), 'Float')) + run()
    + position(3, ('speed', value('minus_one'), 'Double')) + run('f4095'),
    'hostile-values': start() + position(0, ('beat', value('nan'), 'Double'),
                                         ('bpm', value('inf'), 'Float'),
                                         ('speed', value('fmax'), 'Float')) + run()
    + position(1, ('beat', value('dmax'), 'Double'), ('bar', value('lmax'), 'Long'),
               ('barBeat', value('fmax'), 'Float'), ('beatsPerBar', value('zero'), 'Float'))
    + run() + position(2, ('frame', value('lmin'), 'Long'), ('bpm', value('denorm'), 'Double'))
    + run('f4096') + position(3, ('beat', value('p53'), 'Double'),
                              ('bpm', value('tiny'), 'Double')) + run('f64'),
    'wrong-types': start() + position(0, ('beat', value('four'), 'String'),
                                      ('bpm', value('one'), 'junk'),
                                      ('speed', value('two'), 'Int'),
                                      ('junk', value('half'), 'Double')) + run(),
    'blank-and-unknown-objects': start() + position(0, ('beat', value('d64'), 'Double'),
                                                    blank=True)
    + bytes([1, 0, 0, 250]) + struct.pack('<I', 999) + bytes([1, KEY['beat'], V['two'],
                                                              TYPE['Double']]) + run(),
    'truncated-events': start() + raw(event(0, URID['Object'], 40, beat_object(
        struct.pack('<d', 9.0)))) + raw(struct.pack('<qI', 5, 4000)) + run()
    + raw(event(0, URID['Object'], 4, struct.pack('<I', URID['Position']) + b'\0' * 4)) + run()
    + raw(event(0, URID['Object'], 32, beat_object(struct.pack('<d', 3.0), value_size=64)))
    + run(),
    'oversized-claim': start(capacity=64) + rolling(0, value('four')) + run(claim=0xffffffff)
    + raw(event(0, URID['Object'], 0xfffffff0, b'')) + run(claim=0x7ffffff8),
    'tiny-capacity': start(capacity=12) + rolling(0, value('two')) + run() + run(claim=100),
    'not-told': start(flags=FLAG['map']) + raw(event(-5, URID['Object'], 32, beat_object(
        struct.pack('<d', 2.5)))) + raw(event(1 << 40, URID['Object'], 32, beat_object(
            struct.pack('<d', 7.5)))) + run('f1000'),
    'option-of-wrong-type': start(flags=FLAG['map'] | FLAG['options'] | FLAG['long_option'],
                                  capacity=100) + rolling(0, value('one')) + run(),
    'no-map': start(flags=FLAG['options']) + run(),
    'broken-map': start(flags=FLAG['map'] | FLAG['broken_map']) + run(),
    'misaligned-sequences': start(flags=FLAG['map']) + rolling(0, value('one')) + run(shift=4)
    + rolling(3, value('two')) + run(shift=1) + rolling(5, value('three')) + run(shift=7),
    'careless-features': start(flags=FLAG['no_uri_first'] | FLAG['map'] | FLAG['options']
                               | FLAG['no_uri_last']) + rolling(0, value('one')) + run(),
    'no-place-in-the-song': start() + rolling(0, value('one')) + run()
    + position(7, ('bar', value('lmin'), 'Long'), ('barBeat', value('minus_huge'), 'Float'),
               ('speed', value('zero'), 'Float'), ('frame', value('huge'), 'Long'))
    + position(9, ('bar', value('one'), 'Long'), ('barBeat', scaled(9), 'Float')) + run(),
    'hostile-rates': start(rate=2) + rolling(0, value('one')) + run('f4096')
    + ACTIVATE + run() + DEACTIVATE,
    'extreme-controls': start() + control('shape', value('nan')) + control('beats', value('zero'))
    + control('rate', value('inf')) + control('phase', value('dmax')) + run()
    + control('shape', value('huge')) + control('beats', value('minus_huge'))
    + control('rate', value('minus_one')) + control('phase', value('minus_inf'))
    + control('sync', value('nan')) + run('f4096'),
    'travel-controls': start() + control('depth', scaled(40)) + control('centre', scaled(30))
    + rolling(0, value('one')) + run('f4096') + control('shape', value('one'))
    + control('centre', value('huge')) + control('depth', value('minus_one')) + run()
    + control('centre', value('nan')) + control('depth', value('inf')) + run('f4096'),
    'headers-and-units': start() + rolling(0, value('one')) + run(header=2)
    + rolling(0, value('one')) + run(unit=2) + rolling(0, value('one')) + run(unit=1)
    + rolling(0, value('one')) + run(header=3, raw_type=77) + rolling(0, value('one'))
    + run(unit=3, raw_unit=URID['frameTime']) + TOGGLE_TIME
    + rolling(0, value('one')) + run() + TOGGLE_TIME + run(),
}


# Vorna phaser's frame kinds 7 and 8 are 4097 and 20000 frames: past its told
# length and past the longest buffer it keeps.
VORNA_SEEDS = {
    'plain-session': told(256, 'both') + rolling(0, value('zero')) + run() * 4 + run('f4095')
    + control('sync', value('one')) + run('f1000') + run('f0') + run('f4096'),
    'told-one-frame': told(1, 'nominal') + rolling(0, value('one')) + run('f1000') + run('f7'),
    'told-nothing': start() + rolling(100, value('two')) + run('f4096') + run('f4095'),
    'told-garbage': told(-3, 'maximum') + run('f4095') + control('shape', value('three'))
    + run('f4096'),
    'told-as-float': told(512, 'float_nominal') + rolling(0, value('one')) + run('f4096'),
    'no-options-feature': start(flags=FLAG['map']) + run(),
    'phaser-controls': told(64, 'both') + phaser_control('feedback', value('huge'))
    + phaser_control('cutoff', value('nan')) + phaser_control('mix', value('minus_inf')) + run()
    + phaser_control('enabled', value('zero')) + run('f4095') + phaser_control('enabled',
                                                                              value('one'))
    + phaser_control('stereo_phase', value('dmax')) + run('f1000'),
    'options-interface': told(128, 'nominal') + set_rate(scaled(400)) + run() + set_rate(value('nan'))
    + run() + set_block_length(scaled(16)) + get_options() + get_options(no_list=True)
    + set_rate(value('one'), no_list=True) + run('f4095'),
    'hostile-inputs': told(256, 'both') + poke(0, 3, value('nan')) + poke(1, 255, value('inf'))
    + run() + poke(0, 3, value('zero')) + poke(1, 255, value('denorm')) + run(),
    'in-place-unconnected-position': told(300, 'maximum') + TOGGLE_IN_PLACE + TOGGLE_POSITION
    + rolling(0, value('one')) + run('f4095') + TOGGLE_POSITION + run('f1000') + TOGGLE_IN_PLACE
    + run('f64'),
    'tempo-change-in-a-long-block': told(256, 'both') + rolling(0, value('zero'))
    + position(3000, ('bpm', scaled(90), 'Float'), ('bar', value('zero'), 'Long'),
               ('barBeat', scaled(0.25), 'Float')) + run('f4096'),
}


def write(folder, seeds):
    out = os.path.join(HERE, folder)
    os.makedirs(out, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


def main():
    write('sweep-corpus', SEEDS)
    write('vorna-phaser-corpus', VORNA_SEEDS)


if __name__ == '__main__':
    main()
