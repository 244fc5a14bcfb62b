-- SPDX-FileCopyrightText: 2026 Oren Valdis
-- SPDX-License-Identifier: ISC

-- A session saved with Vorna sweep 4.0, opened with this build's Vorna sweep, by
-- ardour7-lua on the dummy backend. It makes a session with a mono bus "Sweep"
-- holding Vorna sweep, puts the plugin's state as Ardour 7.3 saved it for 4.0
-- (VORNA_FIXTURE: the Processor element, taken from a session of that version)
-- in place of the new plugin's, and loads the session again. Run by
-- old-session.sh, which reads the lines starting with "vorna:".
local run_dir = assert(os.getenv("VORNA_RUN_DIR"))
local fixture = assert(os.getenv("VORNA_FIXTURE"))
local sweep_uri = "http://vorna-audio.org/lv2/vorna-sweep"
local kit = dofile(assert(os.getenv("VORNA_ARDOUR_KIT")))
local say = kit.say
local function read(path)
	local f = assert(io.open(path, "rb"))
	local text = f:read("a")
	f:close()
	return text
end

local dir = run_dir .. "/session"
kit.new_session(dir)
local bus = Session:new_audio_route(1, 2, nil, 1, "Sweep", ARDOUR.PresentationInfo.Flag.AudioBus,
	ARDOUR.PresentationInfo.max_order):front()
bus:add_processor_by_index(kit.new_plugin(sweep_uri), 0, nil, true)
Session:save_state("", false, false, false, false, false)
close_session()

-- The new plugin's element gives way to the old one; their ids do not clash, as
-- the new one holds more controls than the old.
local file = dir .. "/session.ardour"
local xml = read(file)
local from = assert(xml:find('<Processor [^>]*unique%-id="' .. sweep_uri:gsub("%p", "%%%0") .. '"'),
	"no Vorna sweep in the saved session")
local to = select(2, assert(xml:find("</Processor>", from, true)))
local old = read(fixture):gsub("%s+$", "")
local out = assert(io.open(file, "wb"))
out:write(xml:sub(1, from - 1) .. old .. xml:sub(to + 1))
out:close()

kit.load_session(dir)
local route = Session:route_by_name("Sweep")
assert(not route:isnil(), "no Sweep bus in the loaded session")
local insert = route:nth_plugin(0)
assert(not insert:isnil(), "no plugin on the Sweep bus")
local plugin = insert:to_insert():plugin(0)
say("plugin", plugin:unique_id())
-- Each control input: its port index, its value, its name.
for i = 0, plugin:parameter_count() - 1 do
	local ok = false
	local port = plugin:nth_parameter(i, ok)
	if plugin:parameter_is_control(port) and plugin:parameter_is_input(port) then
		say("control", port, ARDOUR.LuaAPI.get_processor_param(insert, i, ok), plugin:parameter_label(port))
	end
end
close_session()
