-- Shared by the session scripts that ardour7-lua runs: the dummy backend, TAVRO and the logging
-- processor ("TAVRO test MIDI log") on MIDI tracks, and the transport. Each script loads it with
--   local support = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "ardour_support.lua")
-- (ardour7-lua gives a script no arg[0]; its source name is the path it was started with).
local support = {}

-- "None (Dummy)", which runs without any audio hardware, in cycles of `cycle` samples.
function support.useDummyBackend (cycle)
	local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
	assert (backend, "no dummy backend")
	backend:set_buffer_size (cycle)
end

-- A MIDI track with one MIDI input and output.
function support.newMidiTrack (name)
	local midi = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
	return Session:new_midi_track (midi, midi, false, ARDOUR.PluginInfo (), nil, nil, 1, name,
	                               ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front ()
end

-- A new TAVRO processor of the given format ("vst3" or "lv2"), by its name or URI.
function support.newTavro (format, plugin)
	local type = format == "vst3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
	local proc = ARDOUR.LuaAPI.new_plugin (Session, plugin, type, "")
	assert (not proc:isnil (), "Ardour does not know the plug-in " .. plugin)
	return proc
end

-- Loads the user preset of the given label into TAVRO; fails when Ardour does not find it or the
-- plug-in's format refuses it (whether TAVRO took its state only what TAVRO plays can tell).
function support.loadPreset (tavro, label)
	local plugin = tavro:to_insert ():plugin (0)
	local preset = plugin:preset_by_label (label)
	assert (preset, "Ardour finds no preset " .. label)
	assert (plugin:load_preset (preset), "Ardour cannot load the preset " .. label)
end

-- Gives the VST3 TAVRO in the session the plug-in state in `stateFile` (base64 text, as the
-- session file keeps it) and loads the session again; returns the track of that name, TAVRO and
-- the processor after it. Ardour 7.3 loads a VST3 user preset while it holds the lock that the
-- plug-in's report of its changed parameters waits for, as TAVRO's framework reports them, and
-- hangs; it restores a session's plug-in state without that lock.
function support.reopenWithVst3State (folder, name, trackName, stateFile)
	Session:save_state ("", false, false, false, false, false)
	close_session ()
	local input = assert (io.open (stateFile, "r"), "cannot read " .. stateFile)
	local state = input:read ("a"):gsub ("%s", "")
	input:close ()
	local path = folder .. "/" .. name .. ".ardour"
	local file = assert (io.open (path, "r"), "cannot read " .. path)
	local session, count = file:read ("a"):gsub ("<chunk>[^<]*</chunk>", "<chunk>" .. state .. "</chunk>")
	file:close ()
	assert (count == 1, "the session holds " .. count .. " VST3 plug-in states, not one")
	file = assert (io.open (path, "w"), "cannot write " .. path)
	file:write (session)
	file:close ()

	assert (load_session (folder, name), "cannot load the session")
	local track = Session:route_by_name (trackName)
	assert (not track:isnil (), "no track " .. trackName)
	return track, track:nth_plugin (0), track:nth_plugin (1)
end

-- TAVRO's parameter as Ardour offers it: a plug-in parameter with its name (VST3, normalised to
-- 0..1) or the plug-in property with its id (LV2, in TAVRO's own range).
function support.tavroControl (tavro, name, id)
	local automatable = tavro:to_insert ():to_automatable ()
	for param in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (param, false)
		if not control:isnil () and (control:name () == name or control:name ():match (":" .. id .. "$")) then
			return control
		end
	end
	error ("Ardour offers no control of TAVRO's " .. name)
end

-- The control's value at `fraction` of its range.
function support.valueAt (control, fraction)
	return control:lower () + fraction * (control:upper () - control:lower ())
end

-- Puts TAVRO first on the track and the logging processor right after it; returns the latter.
function support.addTavroAndLog (track, tavro)
	assert (track:add_processor_by_index (tavro, 0, nil, true) == 0, "cannot add the plug-in")
	local log = ARDOUR.LuaAPI.new_luaproc (Session, "TAVRO test MIDI log")
	assert (not log:isnil (), "Ardour does not know the logging script")
	assert (track:add_processor_by_index (log, 1, nil, true) == 0, "cannot add the logging script")
	return log
end

function support.processors (route)
	local list = {}
	local i = 0
	while not route:nth_processor (i):isnil () do
		list[#list + 1] = route:nth_processor (i)
		i = i + 1
	end
	return list
end

-- Ardour at times puts a processor added by index after the fader (seen on tracks that have
-- just recorded), so the order is set explicitly: `first` (a list of processors) before the rest.
function support.putFirst (route, first)
	local order = ARDOUR.ProcessorList ()
	local ids = {}
	for _, proc in ipairs (first) do
		order:push_back (proc)
		ids[proc:to_stateful ():id ():to_s ()] = true
	end
	for _, proc in ipairs (support.processors (route)) do
		if proc:display_to_user () and not ids[proc:to_stateful ():id ():to_s ()] then
			order:push_back (proc)
		end
	end
	assert (route:reorder_processors (order, nil) == 0, "cannot order the processors of " .. route:name ())
	sleep (0.2) -- a running engine takes a new order in its next cycle
end

-- TAVRO first of the user's processors on its track and the logging processor right after it,
-- both before the fader.
function support.checkOrder (route)
	local names = {}
	for _, proc in ipairs (support.processors (route)) do
		if proc:display_to_user () then
			names[#names + 1] = proc:display_name ()
		end
	end
	assert (names[1]:match ("TAVRO$") and names[2] == "TAVRO test MIDI log" and names[3] == "Fader",
	        route:name () .. " has its processors in the order " .. table.concat (names, ", "))
end

-- The logging processor's shared memory: events logged, samples run, then five numbers per event.
function support.logMemory (log)
	return log:to_insert ():plugin (0):to_luaproc ():shmem ()
end

-- Prints the events logged from the `from`th on (counting from 0) as "event <run> <sample>
-- <status> <note> <velocity>", the sample either the processor's own count of the samples it ran
-- ("clock") or the transport's ("transport", -1 while stopped); returns how many it has logged.
function support.printLoggedEvents (shm, run, from, sample)
	local count = shm:atomic_get_int (0)
	local log = shm:to_int (2):array ()
	local field = sample == "clock" and 1 or 5
	for i = from, count - 1 do
		print ("event", run, log[5 * i + field], log[5 * i + 2], log[5 * i + 3], log[5 * i + 4])
	end
	return count
end

function support.waitForTransport (sample)
	local waited = 0
	while Session:transport_sample () < sample do
		sleep (0.002)
		waited = waited + 0.002
		assert (waited < 30, "the transport does not get there")
	end
end

function support.rollFromStart ()
	Session:goto_start (false)
	sleep (0.5)
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
end

-- Asks for a stop and gives it `settle` seconds to take effect.
function support.stop (settle)
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	sleep (settle)
end

return support
