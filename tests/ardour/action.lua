-- SPDX-FileCopyrightText: 2026 Oren Valdis
-- SPDX-License-Identifier: ISC

-- The Ardour action script as a user runs it, headless, in two ardour7-lua runs
-- on the dummy backend (VORNA_STAGE), each loading the copy make install-user
-- put where Ardour 7 reads user scripts:
--   build   a new session: the action on track "A", then on "A" and "B"; saved
--   reopen  that session (VORNA_SESSION) reopened: the action once more on both,
--           then the export. (One ardour7-lua that closes a reopened session
--           hangs at its end, hence two.)
--   missing a new session whose Ardour finds Vorna sweep but not the phaser:
--           the action on track "A"
--   vorna   a new session: Vorna phaser on track "Vorna", the action on track
--           "Ext", the same settings on both phasers, then the export
-- Run by check-ardour-action.sh (the first three) and check-ardour-vorna.sh
-- (vorna), which read the lines starting with "vorna:" and check the export.
--
-- Tracks A, B and Dry play the same noise, bounced into a region as in
-- session.lua. The export is the master bus, widened to seven channels, its
-- panner bypassed:
--   1, 2  track A      3, 4  track B      5, 6  Dry: what the phasers receive
--   7     a send of the test's own from the sweep bus: what their input 3 receives
-- and in the stage vorna, widened to seven channels too:
--   1, 2  Vorna    3, 4  Dry    5  the send from the sweep bus    6, 7  Ext
local run_dir = assert(os.getenv("VORNA_RUN_DIR"))
local kit = dofile(assert(os.getenv("VORNA_ARDOUR_KIT")))
local say, audio = kit.say, kit.audio
local stage = assert(os.getenv("VORNA_STAGE"))
local script = assert(os.getenv("XDG_CONFIG_HOME")) .. "/ardour7/scripts/vorna_phaser_tempo_sweep.lua"
local phaser_uri = "http://vorna-audio.org/lv2/vorna-phaser-stereo-ext"
local sweep_uri = "http://vorna-audio.org/lv2/vorna-sweep"
local vorna_uri = "http://vorna-audio.org/lv2/vorna-phaser"

-- The script's descriptor, and its factory called with the tracks in place of
-- the editor's selection.
local descriptor
function ardour(d)
	descriptor = d
end
assert(loadfile(script))()
if stage == "build" then
	say("action", descriptor["type"], descriptor.name)
end
local function run_action(label, names)
	local routes = {}
	for _, name in ipairs(names) do
		table.insert(routes, Session:route_by_name(name))
	end
	local result = factory({ routes = routes })()
	say("run", label, result.added, result.fed, result.kept, result.bus and result.bus:name() or "none")
	return result
end

local function processors(name)
	local route, names, i = Session:route_by_name(name), {}, 0
	while not route:nth_processor(i):isnil() do
		table.insert(names, route:nth_processor(i):name())
		i = i + 1
	end
	return table.concat(names, ",")
end

local function uri_of(proc)
	return proc:to_insert():plugin(0):get_info().unique_id
end

-- What the session holds, in the test's own words: the routes with Vorna sweep,
-- where the first one's output goes, and for each track its phasers, pins, and
-- the sends on that route that feed its sidechain (with the last one's gain).
local function describe(when)
	local buses = {}
	for route in Session:get_routes():iter() do
		local i = 0
		while not route:nth_plugin(i):isnil() do
			if uri_of(route:nth_plugin(i)) == sweep_uri then
				table.insert(buses, route)
			end
			i = i + 1
		end
	end
	say(when, "buses", #buses)
	local bus = buses[1]
	local connected = false
	for c = 0, bus:n_outputs():n_audio() - 1 do
		connected = connected or bus:output():audio(c):connected()
	end
	say(when, "bus_output", connected and "connected" or "unconnected",
		bus:to_track():isnil() and "bus" or "track", bus:n_inputs():n_audio(), bus:n_outputs():n_audio())
	for _, name in ipairs({ "A", "B" }) do
		local route = Session:route_by_name(name)
		local phasers, insert, i = 0, nil, 0
		while not route:nth_plugin(i):isnil() do
			if uri_of(route:nth_plugin(i)) == phaser_uri then
				phasers = phasers + 1
				insert = insert or route:nth_plugin(i):to_insert()
			end
			i = i + 1
		end
		local map = insert:input_map(0)
		local port = insert:sidechain_input():audio(0):name()
		local feeding, gain, j = 0, -1, 0
		while not bus:nth_processor(j):isnil() do
			local send = bus:nth_processor(j):to_send()
			if not send:isnil() and send:output():audio(0):connected_to(port) then
				feeding = feeding + 1
				gain = send:gain_control():get_value()
			end
			j = j + 1
		end
		say(when, "track", name, phasers, map:get(audio, 0), map:get(audio, 1), map:get(audio, 2),
			feeding, string.format("%.3f", gain))
	end
	return bus
end

-- Whether a send on the bus feeds that insert's sidechain.
local function fed_from_bus(insert, bus)
	local port = insert:sidechain_input():audio(0):name()
	local j = 0
	while not bus:nth_processor(j):isnil() do
		local send = bus:nth_processor(j):to_send()
		if not send:isnil() and send:output():audio(0):connected_to(port) then
			return true
		end
		j = j + 1
	end
	return false
end

-- Ardour's auto-connect thread may come after the script: a bus added after
-- the script's, once connected to the master, shows that the thread has
-- passed the script's bus. Says whether it came; returns that bus.
local function probe_auto_connect()
	local probe = Session:new_audio_route(1, 2, nil, 1, "Auto-connect probe",
		ARDOUR.PresentationInfo.Flag.AudioBus, ARDOUR.PresentationInfo.max_order):front()
	say("auto_connected", kit.await_auto_connect(probe) and "yes" or "no")
	return probe
end

-- The export's routing, which the action does not make: the master widened to
-- seven channels, fed in the order of LAYOUT, two channels for each route in
-- it and one for "sweep", a send of the test's own from BUS; the routes of
-- OTHERS kept out of it.
local function route_export(bus, layout, others)
	local routes = { table.unpack(others) }
	for _, item in ipairs(layout) do
		if item ~= "sweep" then
			table.insert(routes, item)
		end
	end
	local into, n = kit.widen_master(7, routes), 0
	for _, item in ipairs(layout) do
		if item == "sweep" then
			local tap = ARDOUR.LuaAPI.new_send(Session, bus, bus:amp())
			tap:to_send():output():audio(0):connect(into:audio(n):name())
			n = n + 1
		else
			for c = 0, 1 do
				item:output():audio(c):connect(into:audio(n + c):name())
			end
			n = n + 2
		end
	end
end

if stage == "missing" then
	-- The phaser not installed: nothing is added, not even the bus.
	kit.new_session(run_dir .. "/session")
	kit.new_track("A")
	run_action("missing", { "A" })
	say("missing_routes", Session:get_routes():size())
	close_session()
elseif stage == "vorna" then
	-- The same noise through the tempo change into Vorna phaser and into the
	-- ext phaser that the action feeds from its bus; the export holds both.
	kit.new_session(run_dir .. "/session")
	say("cycle", Session:get_block_size())
	local length = kit.tempo_change()
	local dry = kit.new_track("Dry")
	local region = kit.noise_region(dry, length)
	local vorna, ext = kit.new_track("Vorna"), kit.new_track("Ext")
	kit.play({ dry, vorna, ext }, region)
	local own = kit.new_plugin(vorna_uri)
	vorna:add_processor_by_index(own, 0, nil, true)
	local bus = run_action("ext", { "Ext" }).bus
	local added = ext:nth_plugin(0)
	say("ext_phaser", uri_of(added))
	-- Both are running at their defaults by now: both glide to the same
	-- settings (mix, stereo phase: the ports of the same index), and settle
	-- (in 1 to 2 s) while the script waits below, whatever process cycle
	-- each change comes in.
	for _, proc in ipairs({ own, added }) do
		say("controls", uri_of(proc), kit.set_control(proc, 9, 70), kit.set_control(proc, 10, 90))
	end
	local probe = probe_auto_connect()
	route_export(bus, { vorna, dry, "sweep", ext }, { probe })
	ARDOUR.LuaAPI.usleep(3000000)
	kit.export(run_dir, length)
	close_session()
elseif stage == "build" then
	kit.new_session(run_dir .. "/session")
	say("cycle", Session:get_block_size())
	-- Ardour scans the folder the script is installed in: the probe beside it.
	say("scanned", ARDOUR.LuaAPI.new_luaproc(Session, "Vorna scan probe"):isnil() and "no" or "yes")

	-- 4/4 at 120 BPM, 90 BPM from bar 3 on; the export ends after bar 6.
	local length = kit.tempo_change()
	say("length", length)

	local dry = kit.new_track("Dry")
	local region = kit.noise_region(dry, length)
	local a, b = kit.new_track("A"), kit.new_track("B")
	kit.play({ dry, a, b }, region)

	-- Once on A alone, which adds the bus; then on A and B, which must reuse it
	-- and leave A as it was.
	run_action("first", { "A" })
	local a_before = processors("A")
	run_action("second", { "A", "B" })
	say("a_unchanged", processors("A") == a_before and "yes" or "no")
	-- The worst order of Ardour's auto-connect, made certain before the bus
	-- is looked at.
	local probe = probe_auto_connect()
	local bus = describe("built")

	-- C has a phaser of its own whose sidechain hears Dry: the action must feed
	-- that phaser from the bus alone, not add a second one or a second source.
	local c = kit.new_track("C")
	local own = ARDOUR.LuaAPI.new_plugin(Session, phaser_uri, ARDOUR.PluginType.LV2, "")
	c:add_processor_by_index(own, 0, nil, true)
	assert(c:add_sidechain(own), "no sidechain on C")
	local wrong = ARDOUR.LuaAPI.new_send(Session, dry, dry:amp())
	local sidechain = own:to_insert():sidechain_input():audio(0):name()
	wrong:to_send():output():audio(0):connect(sidechain)
	run_action("own", { "C" })
	local phasers, i = 0, 0
	while not c:nth_plugin(i):isnil() do
		phasers = phasers + (uri_of(c:nth_plugin(i)) == phaser_uri and 1 or 0)
		i = i + 1
	end
	say("c", phasers, own:to_insert():input_map(0):get(audio, 2),
		wrong:to_send():output():audio(0):connected_to(sidechain) and "dry" or "no-dry",
		fed_from_bus(own:to_insert(), bus) and "fed" or "unfed")

	route_export(bus, { a, b, dry, "sweep" }, { probe })
	Session:save_state("", false, false, false, false, false)
	close_session()
else
	local session_dir = assert(os.getenv("VORNA_SESSION"))
	local length = assert(tonumber(os.getenv("VORNA_LENGTH")))
	kit.load_session(session_dir)
	local bus = describe("reopened")
	-- The bus as an earlier version of the script left it when Ardour's
	-- auto-connect came after it: two outputs, into the master.
	local master = Session:master_out()
	for c = 0, 1 do
		bus:output():add_port("", nil, audio)
		bus:output():audio(c):connect(master:input():audio(c):name())
	end
	local a_before, b_before = processors("A"), processors("B")
	run_action("reopened", { "A", "B" })
	local into = false
	for c = 0, bus:n_outputs():n_audio() - 1 do
		into = into or bus:output():audio(c):connected()
	end
	say("old_bus", into and "connected" or "unconnected")
	say("ab_unchanged", (processors("A") == a_before and processors("B") == b_before) and "yes" or "no")
	-- Deleting C's phaser, as saved and reopened, takes the send that fed it
	-- off the bus. Lua's own references would keep the phaser, and its
	-- sidechain, alive: they end with the block.
	local function sends_on(route)
		local n, j = 0, 0
		while not route:nth_processor(j):isnil() do
			n = n + (route:nth_processor(j):to_send():isnil() and 0 or 1)
			j = j + 1
		end
		return n
	end
	local sends_before = sends_on(bus)
	do
		local c = Session:route_by_name("C")
		c:remove_processor(c:nth_plugin(0), nil, true)
	end
	collectgarbage()
	ARDOUR.LuaAPI.usleep(200000)
	say("sends", sends_before, sends_on(bus))
	say("master", Session:master_out():n_inputs():n_audio())

	kit.export(run_dir, length)
	close_session()
end
