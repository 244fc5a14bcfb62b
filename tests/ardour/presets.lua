-- SPDX-FileCopyrightText: 2026 Oren Valdis
-- SPDX-License-Identifier: ISC

-- The factory presets in Ardour, run by check-ardour-presets.sh on the dummy
-- backend: every preset of our plugins as Ardour's plugin list has it (URI,
-- factory or user, label), then for each "PLUGIN_URI LABEL" line of
-- VORNA_LOADS a new plugin made with that preset, as a session script makes
-- one (ARDOUR.LuaAPI.new_plugin), with the preset Ardour says it loaded and
-- the value of each control input by port index. The check reads the lines
-- starting with "vorna:".
local run_dir = assert(os.getenv("VORNA_RUN_DIR"))
local loads = assert(os.getenv("VORNA_LOADS"))
local kit = dofile(assert(os.getenv("VORNA_ARDOUR_KIT")))
local say = kit.say

kit.new_session(run_dir .. "/session")

for p in ARDOUR.LuaAPI.list_plugins():iter() do
	if string.find(p.unique_id, "vorna-audio.org", 1, true) then
		for preset in p:get_presets(false):iter() do
			say("preset", p.unique_id, preset.user and "user" or "factory", preset.uri, preset.label)
		end
	end
end

for line in loads:gmatch("[^\n]+") do
	local uri, label = line:match("^(%S+) (.+)$")
	local proc = ARDOUR.LuaAPI.new_plugin(Session, uri, ARDOUR.PluginType.LV2, label)
	assert(not proc:isnil(), "Ardour cannot create " .. uri)
	local plugin = proc:to_insert():plugin(0)
	local loaded = plugin:last_preset()
	say("loaded", uri, loaded.uri ~= "" and loaded.uri or "none", loaded.label)
	-- The n-th parameter is the n-th control port; its port index and value.
	for n = 0, plugin:parameter_count() - 1 do
		local port, out = plugin:nth_parameter(n, false)
		if out[2] and plugin:parameter_is_input(port) and plugin:parameter_is_control(port) then
			local value = ARDOUR.LuaAPI.get_processor_param(proc, n, false)
			say("value", uri, port, value)
		end
	end
end
close_session()
