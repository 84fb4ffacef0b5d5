-- TAVRO's timing in headless Ardour (ardour7-lua, "None (Dummy)" backend), in one process: a new
-- session with TAVRO on a MIDI track and the logging processor ("TAVRO test MIDI log") after it,
-- at a constant tempo, no latency anywhere, then one or more runs of the transport.
--   <session folder> <vst3|lv2> <plug-in name or URI> <sample rate> <cycle> <BPM> meters <seconds> <meter>...
--     for each meter ("<beats per bar>/<beat unit>", the whole session's), plays from the start
--     for <seconds> and stops
--   <session folder> <vst3|lv2> <plug-in name or URI> <sample rate> <cycle> <BPM> locate <at> <to> <until>
--     plays from the start, locates to sample <to> while playing once the transport passed <at>,
--     and stops after <until>
-- Prints, per run, "run <name>" and then, per event the logging processor saw in it,
-- "event <name> <transport sample or -1> <status> <note> <velocity>".
local folder, format, plugin = arg[1], arg[2], arg[3]
local rate, cycle, bpm, plan = tonumber (arg[4]), tonumber (arg[5]), tonumber (arg[6]), arg[7]

local support = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "ardour_support.lua")

support.useDummyBackend (cycle)
assert (create_session (folder, "tavro", rate), "cannot create the session")
assert (Session:nominal_sample_rate () == rate, "the session runs at " .. Session:nominal_sample_rate ())

local tm = Temporal.TempoMap.fetch_writable ()
tm:set_tempo (Temporal.Tempo (bpm, bpm, 4), Temporal.timepos_t (0))
Temporal.TempoMap.update (tm)

local track = support.newMidiTrack ("Tavro")
local shm = support.logMemory (support.addTavroAndLog (track, support.newTavro (format, plugin)))

local waitForTransport, rollFromStart = support.waitForTransport, support.rollFromStart
local function stop ()
	support.stop (0.5)
end

local logged = 0
local function printRun (name)
	print ("run", name)
	logged = support.printLoggedEvents (shm, name, logged, "transport")
end

if plan == "meters" then
	local seconds = tonumber (arg[8])
	for i = 9, #arg do
		local divisions, unit = arg[i]:match ("^(%d+)/(%d+)$")
		local map = Temporal.TempoMap.fetch_writable ()
		map:set_meter (Temporal.Meter (tonumber (divisions), tonumber (unit)), Temporal.timepos_t (0))
		Temporal.TempoMap.update (map)
		rollFromStart ()
		waitForTransport (seconds * rate)
		stop ()
		printRun (arg[i])
	end
elseif plan == "locate" then
	local at, to, untilSample = tonumber (arg[8]), tonumber (arg[9]), tonumber (arg[10])
	rollFromStart ()
	waitForTransport (at)
	Session:request_locate (to, false, ARDOUR.LocateTransportDisposition.MustRoll, ARDOUR.TransportRequestSource.TRS_UI)
	sleep (0.2)
	waitForTransport (untilSample)
	stop ()
	printRun ("locate")
else
	error ("unknown plan " .. tostring (plan))
end

close_session ()
