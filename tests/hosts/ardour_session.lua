-- Drives a headless Ardour session (ardour7-lua, "None (Dummy)" backend) with TAVRO on one
-- MIDI track and a record-armed MIDI track fed from its MIDI output.
--   create <session folder> <vst3|lv2> <plug-in name or URI> <level>
--     a new session at 48 kHz in 1024-sample cycles, 128 BPM in 4/4 with a change to 150 BPM
--     at bar 3, 272 samples of latency on the master bus (the Lua DSP script "TAVRO test
--     latency"), so that Ardour pre-rolls the tracks; sets TAVRO's "Preview level" through
--     Ardour to <level>, a fraction of its range, saves. A logging processor ("TAVRO test MIDI
--     log") follows TAVRO on its track.
--   take <session folder> <stop sample>
--     loads the saved session, records one take from bar 1, saves.
--   reopen <session folder> <stop sample> <relocate at> <relocate to> <relocate until> <loop passes>
--     loads the saved session and records one more take from bar 1; then, not recording,
--     plays from bar 1, relocates while playing once the transport passed <relocate at> and
--     stops after <relocate until>; then plays the session's loop range (put into the saved
--     session by the caller) for the given number of passes; saves. Prints what the logging
--     processor saw in those two runs as "event <run> <sample> <status> <note> <velocity>",
--     the sample counted by that processor over everything it ran.
-- A take ends with a stop asked for as soon as the transport has passed the stop sample.
-- Positions are samples on the transport.
-- Prints "take <transport sample at the stop>" for each take.
local phase, folder = arg[1], arg[2]
local sessionName = "tavro"

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend, "no dummy backend")
backend:set_buffer_size (1024)

-- TAVRO's "level" as Ardour offers it: a plug-in parameter named after it (VST3, normalised
-- to 0..1) or the plug-in property with its id (LV2, in TAVRO's own range).
local function levelControl (proc)
	local automatable = proc:to_insert ():to_automatable ()
	for param in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (param, false)
		if not control:isnil () and (control:name () == "Preview level" or control:name ():match (":level$")) then
			return control
		end
	end
	error ("Ardour offers no control of TAVRO's level")
end

local function waitForTransport (sample)
	local waited = 0
	while Session:transport_sample () < sample do
		sleep (0.002)
		waited = waited + 0.002
		assert (waited < 30, "the transport does not get there")
	end
end

local function rollFromStart ()
	Session:goto_start (false)
	sleep (0.5)
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
end

local function stop ()
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	sleep (1)
end

-- Ardour records in step with the session's latencies only from its second roll on.
local function warmUp ()
	rollFromStart ()
	sleep (0.5)
	stop ()
end

local function record (stopSample)
	warmUp ()
	Session:route_by_name ("Take"):rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
	sleep (0.2)
	Session:maybe_enable_record (false)
	rollFromStart ()
	waitForTransport (stopSample)
	stop ()
	print ("take", Session:transport_sample ())
end

-- The logging processor's shared memory: events logged, samples run, then the events.
local function midiLog ()
	local proc = Session:route_by_name ("Tavro"):nth_plugin (1)
	assert (not proc:isnil (), "no logging processor")
	return proc:to_insert ():plugin (0):to_luaproc ():shmem ()
end

local function printLog (run, from)
	local shm = midiLog ()
	local count = shm:atomic_get_int (0)
	local log = shm:to_int (2):array ()
	for i = from, count - 1 do
		print ("event", run, log[5 * i + 1], log[5 * i + 2], log[5 * i + 3], log[5 * i + 4])
	end
	return count
end

if phase == "create" then
	local format, plugin, level = arg[3], arg[4], tonumber (arg[5])
	assert (create_session (folder, sessionName, 48000), "cannot create the session")

	local tm = Temporal.TempoMap.fetch_writable ()
	tm:set_tempo (Temporal.Tempo (128, 128, 4), Temporal.timepos_t (0))
	tm:set_tempo (Temporal.Tempo (150, 150, 4), Temporal.timepos_t.from_ticks (Temporal.ticks_per_beat * 8))
	Temporal.TempoMap.update (tm)

	local midi = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
	local function midiTrack (name)
		return Session:new_midi_track (midi, midi, false, ARDOUR.PluginInfo (), nil, nil, 1, name,
		                               ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front ()
	end
	local player, take = midiTrack ("Tavro"), midiTrack ("Take")

	local type = format == "vst3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
	local proc = ARDOUR.LuaAPI.new_plugin (Session, plugin, type, "")
	assert (not proc:isnil (), "Ardour does not know the plug-in " .. plugin)
	assert (player:add_processor_by_index (proc, 0, nil, true) == 0, "cannot add the plug-in")
	local control = levelControl (proc)
	control:set_value (control:lower () + level * (control:upper () - control:lower ()), PBD.GroupControlDisposition.NoGroup)
	sleep (0.5) -- an LV2 plug-in hears of a property in its next cycle

	local latency = ARDOUR.LuaAPI.new_luaproc (Session, "TAVRO test latency")
	assert (not latency:isnil (), "Ardour does not know the latency script")
	assert (Session:master_out ():add_processor_by_index (latency, 0, nil, true) == 0, "cannot add the latency script")

	local log = ARDOUR.LuaAPI.new_luaproc (Session, "TAVRO test MIDI log")
	assert (not log:isnil (), "Ardour does not know the logging script")
	assert (player:add_processor_by_index (log, 1, nil, true) == 0, "cannot add the logging script")

	take:input ():disconnect_all (nil)
	assert (take:input ():connect (take:input ():midi (0), player:output ():midi (0):name (), nil) == 0)
elseif phase == "take" then
	assert (load_session (folder, sessionName), "cannot load the session")
	record (tonumber (arg[3]))
elseif phase == "reopen" then
	local stopSample, relocateAt, relocateTo, relocateUntil, loopPasses =
		tonumber (arg[3]), tonumber (arg[4]), tonumber (arg[5]), tonumber (arg[6]), tonumber (arg[7])
	assert (load_session (folder, sessionName), "cannot load the session")
	record (stopSample)
	Session:disable_record (false, true)

	local logged = midiLog ():atomic_get_int (0)
	rollFromStart ()
	waitForTransport (relocateAt)
	Session:request_locate (relocateTo, false, ARDOUR.LocateTransportDisposition.MustRoll, ARDOUR.TransportRequestSource.TRS_UI)
	sleep (0.2)
	waitForTransport (relocateUntil)
	stop ()
	logged = printLog ("relocate", logged)

	local loop = Session:locations ():auto_loop_location ()
	assert (loop, "the session has no loop range")
	Session:request_play_loop (true, true)
	sleep (loopPasses * (loop:length ():samples () / Session:nominal_sample_rate ()))
	Session:request_play_loop (false, false)
	stop ()
	printLog ("loop", logged)
else
	error ("unknown phase " .. tostring (phase))
end

Session:save_state ("", false, false, false, false, false)
close_session ()
