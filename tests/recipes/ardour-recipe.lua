-- SPDX-FileCopyrightText: 2026 Oren Valdis
-- SPDX-License-Identifier: ISC

-- The session around docs/hosts.md's headless Ardour recipe, in two
-- ardour7-lua runs (VORNA_STAGE) with the recipe's home as HOME:
--   make   the session the recipe opens, ~/Music/song (snapshot song), with
--          the tracks Guitar, Keys and Bass
--   check  that session reopened after the recipe: the routes with Vorna
--          sweep, and for each track its phasers and how many of them a send
--          from the first such route feeds
-- Run by check-ardour-recipe.sh, which reads the lines starting with "vorna:".
local kit = dofile(assert(os.getenv("VORNA_ARDOUR_KIT")))
local say = kit.say
local folder = assert(os.getenv("HOME")) .. "/Music/song"
local phaser_uri = "http://vorna-audio.org/lv2/vorna-phaser-stereo-ext"
local sweep_uri = "http://vorna-audio.org/lv2/vorna-sweep"
local tracks = { "Guitar", "Keys", "Bass" }

AudioEngine:set_backend("None (Dummy)", "", "")
if assert(os.getenv("VORNA_STAGE")) == "make" then
	assert(create_session(folder, "song", 48000), "cannot create the session")
	for _, name in ipairs(tracks) do
		kit.new_track(name)
	end
	Session:save_state("", false, false, false, false, false)
	close_session()
else
	assert(load_session(folder, "song"), "cannot open the session in " .. folder)
	-- The inserts of ROUTE that run the plugin URI.
	local function inserts(route, uri)
		local found, i = {}, 0
		while not route:nth_plugin(i):isnil() do
			local insert = route:nth_plugin(i):to_insert()
			if not insert:isnil() and insert:plugin(0):get_info().unique_id == uri then
				table.insert(found, insert)
			end
			i = i + 1
		end
		return found
	end
	local buses = {}
	for route in Session:get_routes():iter() do
		if #inserts(route, sweep_uri) > 0 then
			table.insert(buses, route)
		end
	end
	say("buses", #buses)
	for _, name in ipairs(tracks) do
		local phasers, fed = inserts(Session:route_by_name(name), phaser_uri), 0
		for _, insert in ipairs(phasers) do
			local port = insert:sidechain_input():isnil() and "" or insert:sidechain_input():audio(0):name()
			local j = 0
			while buses[1] and not buses[1]:nth_processor(j):isnil() do
				local send = buses[1]:nth_processor(j):to_send()
				if port ~= "" and not send:isnil() and send:output():audio(0):connected_to(port) then
					fed = fed + 1
				end
				j = j + 1
			end
		end
		say("track", name, #phasers, fed)
	end
	close_session()
end
