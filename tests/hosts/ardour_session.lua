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

local support = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "ardour_support.lua")

support.useDummyBackend (1024)

local waitForTransport, rollFromStart = support.waitForTransport, support.rollFromStart
local function stop ()
	support.stop (1)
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

local function midiLog ()
	local proc = Session:route_by_name ("Tavro"):nth_plugin (1)
	assert (not proc:isnil (), "no logging processor")
	return support.logMemory (proc)
end

local function printLog (run, from)
	return support.printLoggedEvents (midiLog (), run, from, "clock")
end

if phase == "create" then
	local format, plugin, level = arg[3], arg[4], tonumber (arg[5])
	assert (create_session (folder, sessionName, 48000), "cannot create the session")

	local tm = Temporal.TempoMap.fetch_writable ()
	tm:set_tempo (Temporal.Tempo (128, 128, 4), Temporal.timepos_t (0))
	tm:set_tempo (Temporal.Tempo (150, 150, 4), Temporal.timepos_t.from_ticks (Temporal.ticks_per_beat * 8))
	Temporal.TempoMap.update (tm)

	local player, take = support.newMidiTrack ("Tavro"), support.newMidiTrack ("Take")
	local proc = support.newTavro (format, plugin)
	support.addTavroAndLog (player, proc)
	local control = support.tavroControl (proc, "Preview level", "level")
	control:set_value (support.valueAt (control, level), PBD.GroupControlDisposition.NoGroup)
	sleep (0.5) -- an LV2 plug-in hears of a property in its next cycle

	local latency = ARDOUR.LuaAPI.new_luaproc (Session, "TAVRO test latency")
	assert (not latency:isnil (), "Ardour does not know the latency script")
	assert (Session:master_out ():add_processor_by_index (latency, 0, nil, true) == 0, "cannot add the latency script")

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
