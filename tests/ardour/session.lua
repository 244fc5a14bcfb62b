-- SPDX-FileCopyrightText: 2026 Oren Valdis
-- SPDX-License-Identifier: ISC

-- The session of docs/hosts.md, built by ardour7-lua on the dummy backend and
-- exported: Vorna sweep on a mono bus "Sweep", the phaser on a stereo track
-- "Phased" whose input 3 comes from a sidechain fed by a pre-fader send from the
-- bus, and a tempo change from 120 to 90 BPM at bar 3. Run by check-ardour.sh,
-- which reads the lines starting with "vorna:" and checks the export.
--
-- The Lua API has no import call, so the phased material is made in the
-- session: noise bounced into a region, which a second track "Dry" plays too.
-- Before the transport rolls both tracks play silence, so the phaser starts the
-- export from the state lv2file reaches with a preroll of silence.
--
-- The export is the master bus, widened to five channels, its panner bypassed:
--   1, 2  the phased track (its panner bypassed, so its output is the phaser's)
--   3, 4  the dry track, which is what the phaser's inputs 1 and 2 receive
--   5     the send from the Sweep bus, which is what input 3 receives
local run_dir = assert(os.getenv("VORNA_RUN_DIR"))
local preset = assert(os.getenv("VORNA_EXPORT_PRESET"))
local phaser_uri = "http://vorna-audio.org/lv2/vorna-phaser-stereo-ext"
local sweep_uri = "http://vorna-audio.org/lv2/vorna-sweep"
local stereo_phase = 90

local function say(...)
	print("vorna: " .. table.concat({ ... }, " "))
end

AudioEngine:set_backend("None (Dummy)", "", "")
assert(create_session(run_dir .. "/session", "session", 48000), "cannot create the session")
local audio = ARDOUR.DataType("audio")
say("cycle", Session:get_block_size())

-- What Ardour's scan took, with the audio ports it counts.
for p in ARDOUR.LuaAPI.list_plugins():iter() do
	if string.find(p.unique_id, "vorna-audio.org", 1, true) then
		say("plugin", p.unique_id, p.n_inputs:n_audio(), p.n_outputs:n_audio())
	end
end

-- 4/4 at 120 BPM, 90 BPM from bar 3 on; the export ends after bar 6.
local tm = Temporal.TempoMap.write_copy()
tm:set_tempo(Temporal.Tempo(90, 90, 4), Temporal.timepos_t.from_ticks(Temporal.ticks_per_beat * 8))
Temporal.TempoMap.update(tm)
tm = Temporal.TempoMap.read()
local function bar_sample(bar)
	return tm:sample_at_beats(tm:quarters_at_bbt(Temporal.BBT_TIME(bar, 1, 0)))
end
for bar = 1, 7 do
	say("bar", bar, bar_sample(bar))
end
local length = bar_sample(7) + 1000

local function new_plugin(uri)
	local p = ARDOUR.LuaAPI.new_plugin(Session, uri, ARDOUR.PluginType.LV2, "")
	assert(not p:isnil(), "Ardour cannot create " .. uri)
	return p
end
local function new_track(name)
	local list = Session:new_audio_track(2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, true)
	return list:front()
end

-- The material: Ardour's pink noise (ACE Noise) bounced into a region, quiet
-- enough that the phaser's peaks stay within the -1..1 that lv2file writes.
local dry = new_track("Dry")
local noise = ARDOUR.LuaAPI.new_luaproc(Session, "ACE Noise")
assert(not noise:isnil(), "no ACE Noise")
ARDOUR.LuaAPI.set_processor_param(noise, 0, -24)
ARDOUR.LuaAPI.set_processor_param(noise, 1, 2)
dry:add_processor_by_index(noise, 0, nil, true)
local region = dry:to_track():bounce_range(0, length, ARDOUR.InterThreadInfo(), noise, true, "noise")
assert(not region:isnil(), "the bounce made no region")
dry:remove_processor(noise, nil, true)

-- The Sweep bus (mono), its output off the master bus as docs/hosts.md says.
local sweep = Session:new_audio_route(1, 2, nil, 1, "Sweep", ARDOUR.PresentationInfo.Flag.AudioBus,
	ARDOUR.PresentationInfo.max_order):front()
sweep:add_processor_by_index(new_plugin(sweep_uri), 0, nil, true)
sweep:output():disconnect_all(nil)

-- The phaser, its stereo phase set before it first runs, as lv2file sets it.
local phased = new_track("Phased")
local phaser = new_plugin(phaser_uri)
ARDOUR.LuaAPI.set_processor_param(phaser, 5, stereo_phase)
phased:add_processor_by_index(phaser, 0, nil, true)

-- Pin Connections: a sidechain, a pre-fader send from the bus into it, and pin
-- 3 mapped to the sidechain's port (the third buffer, after the track's two).
assert(phased:add_sidechain(phaser), "no sidechain")
local insert = phaser:to_insert()
local send = ARDOUR.LuaAPI.new_send(Session, sweep, sweep:amp())
assert(not send:isnil(), "no send")
local send_out = send:to_send():output()
assert(send_out:audio(0):connect(insert:sidechain_input():audio(0):name()) == 0, "send not connected")
local map = insert:input_map(0)
map:set(audio, 2, 2)
insert:set_input_map(0, map)
map = insert:input_map(0)
say("pins", map:get(audio, 0), map:get(audio, 1), map:get(audio, 2))

for _, track in ipairs({ dry, phased }) do
	track:input():disconnect_all(nil)
	track:to_track():playlist():add_region(region, Temporal.timepos_t(0), 1, false, 0, 0, false)
end

local master = Session:master_out()
for _ = 1, 3 do
	master:input():add_port("", nil, audio)
	master:output():add_port("", nil, audio)
end
for _, route in ipairs({ master, phased, dry }) do
	route:output():disconnect_all(nil)
	route:panner_shell():set_bypassed(true)
end
master:input():disconnect_all(nil)
local into = master:input()
for c = 0, 1 do
	phased:output():audio(c):connect(into:audio(c):name())
	dry:output():audio(c):connect(into:audio(2 + c):name())
end
send_out:audio(0):connect(into:audio(4):name())
say("master", master:n_inputs():n_audio(), master:n_outputs():n_audio())
Session:save_state("", false, false, false, false, false)

local export = Session:simple_export()
export:set_folder(run_dir)
export:set_name("mix")
export:set_range(0, length)
export:set_preset(preset)
assert(export:run_export(), "the export failed")
say("exported", length)
close_session()
