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
local kit = dofile(assert(os.getenv("VORNA_ARDOUR_KIT")))
local say, audio = kit.say, kit.audio
local phaser_uri = "http://vorna-audio.org/lv2/vorna-phaser-stereo-ext"
local sweep_uri = "http://vorna-audio.org/lv2/vorna-sweep"
local stereo_phase = 90

kit.new_session(run_dir .. "/session")
say("cycle", Session:get_block_size())

-- What Ardour's scan took, with the audio ports it counts.
for p in ARDOUR.LuaAPI.list_plugins():iter() do
	if string.find(p.unique_id, "vorna-audio.org", 1, true) then
		say("plugin", p.unique_id, p.n_inputs:n_audio(), p.n_outputs:n_audio())
	end
end

-- 4/4 at 120 BPM, 90 BPM from bar 3 on; the export ends after bar 6.
local length = kit.tempo_change()

local dry = kit.new_track("Dry")
local region = kit.noise_region(dry, length)

-- The Sweep bus (mono), its output off the master bus as docs/hosts.md says,
-- once Ardour has connected it there (as it has long before a user's next click).
local sweep = Session:new_audio_route(1, 2, nil, 1, "Sweep", ARDOUR.PresentationInfo.Flag.AudioBus,
	ARDOUR.PresentationInfo.max_order):front()
sweep:add_processor_by_index(kit.new_plugin(sweep_uri), 0, nil, true)
assert(kit.await_auto_connect(sweep), "Ardour did not connect the new bus to the master within 10 s")
sweep:output():disconnect_all(nil)

-- The phaser, its stereo phase set before it first runs, as lv2file sets it.
local phased = kit.new_track("Phased")
local phaser = kit.new_plugin(phaser_uri)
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

kit.play({ dry, phased }, region)

local into = kit.widen_master(5, { phased, dry })
for c = 0, 1 do
	phased:output():audio(c):connect(into:audio(c):name())
	dry:output():audio(c):connect(into:audio(2 + c):name())
end
send_out:audio(0):connect(into:audio(4):name())
local master = Session:master_out()
say("master", master:n_inputs():n_audio(), master:n_outputs():n_audio())
Session:save_state("", false, false, false, false, false)

kit.export(run_dir, length)
close_session()
