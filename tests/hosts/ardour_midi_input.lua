-- Keys from a MIDI region steer TAVRO in headless Ardour (ardour7-lua, "None (Dummy)" backend),
-- one MIDI track per MIDI input mode ("Mode0" to "Mode3"), in two processes:
--   create <session folder> <vst3|lv2> <plug-in name or URI> <bars> <key>...
--     a new session at 48 kHz in 1024-sample cycles, 128 BPM in 4/4. Ardour 7.3's Lua offers
--     no way to make an empty MIDI region, so each mode's track first records one from a TAVRO
--     on a track of its own, for <bars> bars and a beat; then the recorded notes are replaced
--     with the keys ("<beat>:<length in beats>:<note>"), the track gets a TAVRO with its mode
--     set through Ardour's control of the parameter "MIDI input" and the logging processor
--     ("TAVRO test MIDI log") after it; saves. Prints "region <mode> <position sample> <start
--     sample>" per region.
--   play <session folder> <bars>
--     loads the saved session, plays it from bar 1 through <bars> bars and prints, per event
--     the logging processors saw, "event <mode> <transport sample or -1> <status> <note> <velocity>".
local phase, folder = arg[1], arg[2]
local sessionName = "tavro"
local modes = 4

local support = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "ardour_support.lua")

support.useDummyBackend (1024)

local function rollUntil (sample)
	support.rollFromStart ()
	support.waitForTransport (sample)
	support.stop (1)
end

local function barSamples ()
	return Temporal.timepos_t.from_ticks (Temporal.ticks_per_beat * 4):samples ()
end

local function play (bars)
	assert (load_session (folder, sessionName), "cannot load the session")
	for mode = 0, modes - 1 do
		support.checkOrder (Session:route_by_name ("Mode" .. mode))
	end
	rollUntil (bars * barSamples ())
	for mode = 0, modes - 1 do
		local proc = Session:route_by_name ("Mode" .. mode):nth_plugin (1)
		assert (not proc:isnil (), "no logging processor on track " .. mode)
		support.printLoggedEvents (support.logMemory (proc), mode, 0, "transport")
	end
end

local function create (format, plugin, bars, keys)
	assert (create_session (folder, sessionName, 48000), "cannot create the session")
	local tm = Temporal.TempoMap.fetch_writable ()
	tm:set_tempo (Temporal.Tempo (128, 128, 4), Temporal.timepos_t (0))
	Temporal.TempoMap.update (tm)

	local function setMode (proc, mode)
		local control = support.tavroControl (proc, "MIDI input", "midiInput")
		control:set_value (support.valueAt (control, mode / (modes - 1)), PBD.GroupControlDisposition.NoGroup)
	end

	local function beats (quarters)
		local whole = math.floor (quarters)
		return Temporal.Beats (whole, math.floor ((quarters - whole) * Temporal.ticks_per_beat + 0.5))
	end

	local function replaceNotes (region)
		local model = region:to_midiregion ():midi_source (0):model ()
		local command = model:new_note_diff_command ("keys")
		for note in ARDOUR.LuaAPI.note_list (model):iter () do
			command:remove (note)
		end
		for _, key in ipairs (keys) do
			command:add (ARDOUR.LuaAPI.new_noteptr (0, beats (key.beat), beats (key.length), key.note, 100))
		end
		model:apply_command (Session, command)
	end

	local source = support.newMidiTrack ("Source")
	assert (source:add_processor_by_index (support.newTavro (format, plugin), 0, nil, true) == 0, "cannot add the plug-in")
	local tracks = {}
	for mode = 0, modes - 1 do
		local track = support.newMidiTrack ("Mode" .. mode)
		track:input ():disconnect_all (nil)
		assert (track:input ():connect (track:input ():midi (0), source:output ():midi (0):name (), nil) == 0)
		track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
		tracks[mode] = track
	end
	sleep (0.2)
	Session:maybe_enable_record (false)
	rollUntil (bars * barSamples () + barSamples () / 4)
	Session:disable_record (false, true)

	for mode = 0, modes - 1 do
		local track = tracks[mode]
		track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
		track:input ():disconnect_all (nil)
		local regions = track:playlist ():region_list ():table ()
		assert (#regions == 1, "track " .. mode .. " recorded " .. #regions .. " regions, not one")
		print ("region", mode, regions[1]:position ():samples (), regions[1]:start ():samples ())
		replaceNotes (regions[1])

		local tavro = support.newTavro (format, plugin)
		local log = support.addTavroAndLog (track, tavro)
		setMode (tavro, mode)
		support.putFirst (track, { tavro, log })
		support.checkOrder (track)
	end
	source:set_active (false, nil)
	sleep (0.5) -- an LV2 plug-in hears of a property in its next cycle
end

if phase == "create" then
	local keys = {}
	for i = 6, #arg do
		local beat, length, note = arg[i]:match ("^(%d+):([%d.]+):(%d+)$")
		keys[#keys + 1] = { beat = tonumber (beat), length = tonumber (length), note = tonumber (note) }
	end
	create (arg[3], arg[4], tonumber (arg[5]), keys)
elseif phase == "play" then
	play (tonumber (arg[3]))
else
	error ("unknown phase " .. tostring (phase))
end

Session:save_state ("", false, false, false, false, false)
close_session ()
