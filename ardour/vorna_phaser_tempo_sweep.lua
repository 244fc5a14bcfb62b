-- SPDX-FileCopyrightText: 2026 Oren Valdis
-- SPDX-License-Identifier: ISC

ardour {
	["type"] = "EditorAction",
	name = "Vorna phaser with tempo sweep",
	author = "Oren Valdis",
	license = "ISC",
	description = [[Adds Vorna phaser stereo ext to each selected track, its sweep input (Audio Input 3) fed through a sidechain from Vorna sweep on a mono bus "Vorna sweep" that has no outputs, so that it stays out of the master. One bus feeds every phaser this adds, so all of them follow the tempo map in lockstep. Running it again reuses the bus; a track set up already is left as it is. What it did is in the log window.]]
}

-- Headless callers (and the tests) give the tracks as factory parameters,
-- { routes = { route, ... } }; from the editor it takes the selected tracks.
function factory (params)
	return function ()
		local phaser_uri = "http://vorna-audio.org/lv2/vorna-phaser-stereo-ext"
		local sweep_uri = "http://vorna-audio.org/lv2/vorna-sweep"
		local bus_name = "Vorna sweep"
		local sweep_pin = 2 -- Audio Input 3
		local audio = ARDOUR.DataType ("audio")

		-- Action scripts print into Ardour's log window; a failure run from the
		-- editor is shown in a dialog too, as Ardour's own scripts show theirs
		-- (headless Ardour has no LuaDialog).
		local title = "Vorna phaser with tempo sweep"
		local function say (text)
			print (title .. ": " .. text)
		end
		local function fail (text)
			say (text)
			if LuaDialog and not (type (params) == "table" and params.routes) then
				LuaDialog.Message (title, text, LuaDialog.MessageType.Error, LuaDialog.ButtonType.Close):run ()
			end
		end

		local function uri_of (proc)
			local insert = proc:to_insert ()
			if insert:isnil () then return nil end
			local plugin = insert:plugin (0)
			if plugin:isnil () then return nil end
			return plugin:get_info ().unique_id
		end

		local function find_plugin (route, uri)
			local i = 0
			while true do
				local proc = route:nth_plugin (i)
				if proc:isnil () then return nil end
				if uri_of (proc) == uri then return proc end
				i = i + 1
			end
		end

		-- The bus is found by what it holds, so a renamed one is still found.
		local function find_bus ()
			for route in Session:get_routes ():iter () do
				if route:to_track ():isnil () and not route:is_master () and not route:is_monitor ()
					and find_plugin (route, sweep_uri) then
					return route
				end
			end
			return nil
		end

		local function not_installed (uri, what)
			fail (what .. " (" .. uri .. ") is not installed, or Ardour has not scanned it: nothing done")
		end
		local function installed (uri, what)
			if ARDOUR.LuaAPI.new_plugin_info (uri, ARDOUR.PluginType.LV2):isnil () then
				not_installed (uri, what)
				return false
			end
			return true
		end
		local function new_plugin (uri, what)
			local proc = ARDOUR.LuaAPI.new_plugin (Session, uri, ARDOUR.PluginType.LV2, "")
			if proc:isnil () then
				not_installed (uri, what)
				return nil
			end
			return proc
		end

		-- The sidechain buffer comes after the track's own channels.
		local function sidechain_buffer (insert)
			return insert:input_streams ():n_audio ()
		end

		-- Fed: pin 3 mapped to the sidechain, whose port a send on the bus feeds.
		local function fed_from (insert, bus)
			local sidechain = insert:sidechain_input ()
			if sidechain:isnil () or sidechain:n_ports ():n_audio () < 1 then return false end
			local map = insert:input_map (0)
			if map:get (audio, sweep_pin) ~= sidechain_buffer (insert) then return false end
			local port = sidechain:audio (0):name ()
			local i = 0
			while true do
				local proc = bus:nth_processor (i)
				if proc:isnil () then return false end
				local send = proc:to_send ()
				if not send:isnil () and send:output ():audio (0):connected_to (port) then return true end
				i = i + 1
			end
		end

		-- As the Pin Connections dialog does: a sidechain, a pre-fader send from
		-- the bus into it (the bus's own output would reach it through its
		-- panner, 3 dB down), and pin 3 on the sidechain's buffer.
		local function feed (route, proc, bus)
			local insert = proc:to_insert ()
			if insert:sidechain_input ():isnil () then
				if not route:add_sidechain (proc) then return false end
			elseif insert:sidechain_input ():audio (0):connected () then
				-- A second source would add to the sweep.
				insert:sidechain_input ():disconnect_all (nil)
				say ("the phaser on " .. route:name () .. " had another source on its sidechain: disconnected")
			end
			local send = ARDOUR.LuaAPI.new_send (Session, bus, bus:amp ())
			if send:isnil () then return false end
			-- Gone with the phaser: deleting it leaves no dead send on the bus.
			send:to_send ():set_remove_on_disconnect (true)
			local port = insert:sidechain_input ():audio (0):name ()
			if send:to_send ():output ():audio (0):connect (port) ~= 0 then return false end
			local map = insert:input_map (0)
			map:set (audio, sweep_pin, sidechain_buffer (insert))
			insert:set_input_map (0, map)
			return true
		end

		-- Before the fader, after the plugins there already.
		local function prefader_index (route)
			local visible, i = 0, 0
			while true do
				local proc = route:nth_processor (i)
				if proc:isnil () or proc:sameinstance (route:amp ()) then return visible end
				if proc:display_to_user () then visible = visible + 1 end
				i = i + 1
			end
		end

		local routes = {}
		if type (params) == "table" and type (params.routes) == "table" then
			routes = params.routes
		else
			for route in Editor:get_selection ().tracks:routelist ():iter () do
				table.insert (routes, route)
			end
		end
		local result = { added = 0, fed = 0, kept = 0, skipped = 0 }

		local tracks = {}
		for _, route in ipairs (routes) do
			if route:to_track ():isnil () or route:n_outputs ():n_audio () < 1 then
				say (route:name () .. " is not an audio track: left alone")
				result.skipped = result.skipped + 1
			else
				table.insert (tracks, route)
			end
		end
		if #tracks == 0 then
			fail ("no audio track selected: select the tracks to phase, then run it again")
			return result
		end

		local bus = find_bus ()
		if bus then
			say ("the sweep comes from the bus \"" .. bus:name () .. "\", there already")
		else
			if not installed (phaser_uri, "Vorna phaser stereo ext") then return result end
			local sweep = new_plugin (sweep_uri, "Vorna sweep")
			if not sweep then return result end
			-- A full-scale, near-DC signal: not for the speakers. The bus has no
			-- output ports, since Ardour connects a new route's outputs to the
			-- master in a thread of its own, which may run after this script: a
			-- disconnect here could come too early. The sends tap it before
			-- its fader.
			local list = Session:new_audio_route (1, 0, nil, 1, bus_name,
				ARDOUR.PresentationInfo.Flag.AudioBus, ARDOUR.PresentationInfo.max_order)
			if list:size () ~= 1 then
				fail ("Ardour could not add the bus \"" .. bus_name .. "\": nothing done")
				return result
			end
			bus = list:front ()
			bus:add_processor_by_index (sweep, 0, nil, true)
			bus:input ():disconnect_all (nil)
			say ("added the mono bus \"" .. bus:name () .. "\" with Vorna sweep, with no outputs, so that it stays out of the master")
		end
		-- A bus that an earlier version of this script made has outputs, which
		-- Ardour may have connected to the master after that script had
		-- disconnected them.
		local function into_master (route)
			local master = Session:master_out ()
			if master:isnil () then return false end
			for o = 0, route:n_outputs ():n_audio () - 1 do
				for i = 0, master:n_inputs ():n_audio () - 1 do
					if route:output ():audio (o):connected_to (master:input ():audio (i):name ()) then return true end
				end
			end
			return false
		end
		if into_master (bus) then
			bus:output ():disconnect_all (nil)
			say ("the bus \"" .. bus:name () .. "\" played into the master: disconnected")
		end
		result.bus = bus

		for _, route in ipairs (tracks) do
			local proc = find_plugin (route, phaser_uri)
			if proc and fed_from (proc:to_insert (), bus) then
				say (route:name () .. " has the phaser fed from \"" .. bus:name () .. "\" already: left as it was")
				result.kept = result.kept + 1
			else
				local added = false
				if not proc then
					proc = new_plugin (phaser_uri, "Vorna phaser stereo ext")
					if not proc then return result end
					if route:add_processor_by_index (proc, prefader_index (route), nil, true) ~= 0 then
						fail ("Ardour could not add the phaser to " .. route:name ())
						return result
					end
					added = true
				end
				if not feed (route, proc, bus) then
					fail ("could not bring the sweep to the phaser on " .. route:name ())
					return result
				end
				if added then
					say ("added Vorna phaser stereo ext to " .. route:name () .. ", its Audio Input 3 fed from \"" .. bus:name () .. "\" through a sidechain")
					result.added = result.added + 1
				else
					say ("fed the phaser on " .. route:name () .. " from \"" .. bus:name () .. "\" through a sidechain")
					result.fed = result.fed + 1
				end
			end
		end
		return result
	end
end
