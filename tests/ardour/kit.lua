-- SPDX-FileCopyrightText: 2026 Oren Valdis
-- SPDX-License-Identifier: ISC

-- What the Ardour tests' sessions share, loaded by each of them with
--   local kit = dofile(assert(os.getenv("VORNA_ARDOUR_KIT")))
-- (ardour-run.sh sets it): the "vorna:" lines the checks read, the session on
-- the dummy backend, the tempo map of docs/hosts.md, tracks, the noise they
-- play, the master widened for a many-channel export, and the export.
local kit = {}
local audio = ARDOUR.DataType("audio")
kit.audio = audio

function kit.say(...)
	print("vorna: " .. table.concat({ ... }, " "))
end

-- A new session in DIR on the dummy backend.
function kit.new_session(dir)
	AudioEngine:set_backend("None (Dummy)", "", "")
	assert(create_session(dir, "session", 48000), "cannot create the session")
end

-- The session saved in DIR, opened on the dummy backend.
function kit.load_session(dir)
	AudioEngine:set_backend("None (Dummy)", "", "")
	assert(load_session(dir, "session"), "cannot open the session in " .. dir)
end

function kit.new_plugin(uri)
	local p = ARDOUR.LuaAPI.new_plugin(Session, uri, ARDOUR.PluginType.LV2, "")
	assert(not p:isnil(), "Ardour cannot create " .. uri)
	return p
end

-- Sets the control input of PROC at the LV2 port index PORT (Ardour counts its
-- parameters over the control ports alone) to VALUE; returns the value the
-- plugin then holds.
function kit.set_control(proc, port, value)
	local plugin = proc:to_insert():plugin(0)
	for n = 0, plugin:parameter_count() - 1 do
		if plugin:nth_parameter(n, false) == port then
			assert(ARDOUR.LuaAPI.set_processor_param(proc, n, value), "cannot set port " .. port)
			return (ARDOUR.LuaAPI.get_processor_param(proc, n, false))
		end
	end
	error("no control port " .. port)
end

-- 4/4 at 120 BPM, 90 BPM from bar 3 on. Says each bar line's sample up to bar
-- 7 and returns the export's length: bar 7 and a little.
function kit.tempo_change()
	local tm = Temporal.TempoMap.write_copy()
	tm:set_tempo(Temporal.Tempo(90, 90, 4), Temporal.timepos_t.from_ticks(Temporal.ticks_per_beat * 8))
	Temporal.TempoMap.update(tm)
	tm = Temporal.TempoMap.read()
	local function bar_sample(bar)
		return tm:sample_at_beats(tm:quarters_at_bbt(Temporal.BBT_TIME(bar, 1, 0)))
	end
	for bar = 1, 7 do
		kit.say("bar", bar, bar_sample(bar))
	end
	return bar_sample(7) + 1000
end

function kit.new_track(name)
	return Session:new_audio_track(2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, true):front()
end

-- The material: Ardour's pink noise (ACE Noise) bounced on TRACK into a region
-- of LENGTH samples, quiet enough that the phaser's peaks stay within the -1..1
-- that lv2file writes. The Lua API has no import call.
function kit.noise_region(track, length)
	local noise = ARDOUR.LuaAPI.new_luaproc(Session, "ACE Noise")
	assert(not noise:isnil(), "no ACE Noise")
	ARDOUR.LuaAPI.set_processor_param(noise, 0, -24)
	ARDOUR.LuaAPI.set_processor_param(noise, 1, 2)
	track:add_processor_by_index(noise, 0, nil, true)
	local region = track:to_track():bounce_range(0, length, ARDOUR.InterThreadInfo(), noise, true, "noise")
	assert(not region:isnil(), "the bounce made no region")
	track:remove_processor(noise, nil, true)
	return region
end

-- Whether any output of ROUTE feeds an input of the master.
function kit.into_master(route)
	local master = Session:master_out()
	for o = 0, route:n_outputs():n_audio() - 1 do
		for i = 0, master:n_inputs():n_audio() - 1 do
			if route:output():audio(o):connected_to(master:input():audio(i):name()) then
				return true
			end
		end
	end
	return false
end

-- Ardour connects a new route's outputs to the master in a thread of its own,
-- in the order the routes were added, and that thread may come after the
-- script's next lines. Waits (up to 10 s) until ROUTE, just added with
-- outputs, is connected: the thread has then passed it and every route added
-- before it. Says whether it came.
function kit.await_auto_connect(route)
	local waited = 0
	while not kit.into_master(route) and waited < 1000 do
		ARDOUR.LuaAPI.usleep(10000)
		waited = waited + 1
	end
	return kit.into_master(route)
end

-- Each track plays REGION from the start, its inputs disconnected.
function kit.play(tracks, region)
	for _, track in ipairs(tracks) do
		track:input():disconnect_all(nil)
		track:to_track():playlist():add_region(region, Temporal.timepos_t(0), 1, false, 0, 0, false)
	end
end

-- The master widened to CHANNELS inputs and outputs, its panner and the
-- routes' bypassed, the routes' outputs disconnected from it: the caller
-- connects each route to the master's inputs it chooses, into:audio(n).
function kit.widen_master(channels, routes)
	local master = Session:master_out()
	for _ = 1, channels - master:n_inputs():n_audio() do
		master:input():add_port("", nil, audio)
		master:output():add_port("", nil, audio)
	end
	for _, route in ipairs({ master, table.unpack(routes) }) do
		route:output():disconnect_all(nil)
		route:panner_shell():set_bypassed(true)
	end
	master:input():disconnect_all(nil)
	return master:input()
end

-- The master exported to DIR/mix.wav from 0 for LENGTH samples, with the
-- export preset ardour-run.sh wrote.
function kit.export(dir, length)
	local export = Session:simple_export()
	export:set_folder(dir)
	export:set_name("mix")
	export:set_range(0, length)
	export:set_preset(assert(os.getenv("VORNA_EXPORT_PRESET")))
	assert(export:run_export(), "the export failed")
	kit.say("exported", length)
end

return kit
