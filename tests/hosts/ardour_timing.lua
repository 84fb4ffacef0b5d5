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

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend, "no dummy backend")
backend:set_buffer_size (cycle)
assert (create_session (folder, "tavro", rate), "cannot create the session")
assert (Session:nominal_sample_rate () == rate, "the session runs at " .. Session:nominal_sample_rate ())

local tm = Temporal.TempoMap.fetch_writable ()
tm:set_tempo (Temporal.Tempo (bpm, bpm, 4), Temporal.timepos_t (0))
Temporal.TempoMap.update (tm)

local midi = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
local track = Session:new_midi_track (midi, midi, false, ARDOUR.PluginInfo (), nil, nil, 1, "Tavro",
                                      ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front ()
local type = format == "vst3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
local tavro = ARDOUR.LuaAPI.new_plugin (Session, plugin, type, "")
assert (not tavro:isnil (), "Ardour does not know the plug-in " .. plugin)
assert (track:add_processor_by_index (tavro, 0, nil, true) == 0, "cannot add the plug-in")
local log = ARDOUR.LuaAPI.new_luaproc (Session, "TAVRO test MIDI log")
assert (not log:isnil (), "Ardour does not know the logging script")
assert (track:add_processor_by_index (log, 1, nil, true) == 0, "cannot add the logging script")
local shm = log:to_insert ():plugin (0):to_luaproc ():shmem ()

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
	sleep (0.5)
end

local logged = 0
local function printRun (name)
	print ("run", name)
	local count = shm:atomic_get_int (0)
	local events = shm:to_int (2):array ()
	for i = logged, count - 1 do
		print ("event", name, events[5 * i + 5], events[5 * i + 2], events[5 * i + 3], events[5 * i + 4])
	end
	logged = count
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
