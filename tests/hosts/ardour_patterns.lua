-- The pattern that plays chosen while the transport rolls, in headless Ardour (ardour7-lua,
-- "None (Dummy)" backend), in one process: a new session at 48 kHz, 128 BPM in 4/4, TAVRO on a
-- MIDI track with the logging processor ("TAVRO test MIDI log") after it. TAVRO's state comes
-- from <preset>: the label of a user preset (LV2), or a file with the state as the session keeps
-- it, for which the session is saved and loaded again (VST3; see support.reopenWithVst3State).
--   <session folder> <vst3|lv2> <plug-in name or URI> <preset> <cycle> automation <end sample> <sample>:<pattern>...
--     Ardour's automation of TAVRO's "Pattern" in Play mode: pattern 0 from the start, then
--     each given pattern from its sample on
--   <session folder> <vst3|lv2> <plug-in name or URI> <preset> <cycle> programs <end sample> <sample>:<status>:<program>...
--     first records a MIDI region of the given program changes on TAVRO's track from a track
--     that sends them (the Lua DSP script "TAVRO test program changes"; Ardour 7.3's Lua can
--     put no program change into a region); then the region plays into TAVRO
-- Then plays from the start until the transport passed <end sample>, and prints, per event the
-- logging processor saw, "event <plan> <transport sample or -1> <status> <note> <velocity>".
local folder, format, plugin, preset, cycle, plan, endSample = arg[1], arg[2], arg[3], arg[4], tonumber (arg[5]), arg[6], tonumber (arg[7])

local support = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "ardour_support.lua")

local function switches (pattern)
	local list = {}
	for i = 8, #arg do
		assert (arg[i]:match (pattern), "not a switch: " .. arg[i])
		local fields = {}
		for field in arg[i]:gmatch ("%d+") do
			fields[#fields + 1] = tonumber (field)
		end
		list[#list + 1] = fields
	end
	return list
end

local function playUntilEnd ()
	support.rollFromStart ()
	support.waitForTransport (endSample)
	support.stop (0.5)
end

-- Pattern 0 from the start, each switch's pattern from its sample: a choice moves in steps, so
-- the lane holds each value until the next point, as Ardour offers for a discrete lane.
local function automatePattern (tavro)
	local control = support.tavroControl (tavro, "Pattern", "pattern")
	local list = control:alist ()
	list:clear_list ()
	list:set_interpolation (Evoral.InterpolationStyle.Discrete)
	list:add (Temporal.timepos_t (0), support.valueAt (control, 0), false, false)
	for _, switch in ipairs (switches ("^%d+:%d$")) do
		list:add (Temporal.timepos_t (switch[1]), support.valueAt (control, switch[2] / 7), false, false)
	end
	control:set_automation_state (ARDOUR.AutoState.Play)
end

-- Prints the points of the lane as Ardour holds it as "automation <sample> <pattern>".
local function printAutomation (tavro)
	local control = support.tavroControl (tavro, "Pattern", "pattern")
	for point in control:alist ():events ():iter () do
		print ("automation", point.when:samples (), math.floor ((point.value - control:lower ()) / (control:upper () - control:lower ()) * 7 + 0.5))
	end
end

-- A track "Programs" that sends the program changes; `track` records them into one region.
local function recordProgramChanges (track)
	local source = support.newMidiTrack ("Programs")
	local sender = ARDOUR.LuaAPI.new_luaproc (Session, "TAVRO test program changes")
	assert (not sender:isnil (), "Ardour does not know the program change script")
	assert (source:add_processor_by_index (sender, 0, nil, true) == 0, "cannot add the program change script")
	local shm = sender:to_insert ():plugin (0):to_luaproc ():shmem ()
	local changes = switches ("^%d+:%d+:%d+$")
	for i, change in ipairs (changes) do
		for field = 1, 3 do
			shm:atomic_set_int (3 * (i - 1) + field, change[field])
		end
	end
	shm:atomic_set_int (0, #changes)

	track:input ():disconnect_all (nil)
	assert (track:input ():connect (track:input ():midi (0), source:output ():midi (0):name (), nil) == 0)
	track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
	sleep (0.2)
	Session:maybe_enable_record (false)
	playUntilEnd ()
	Session:disable_record (false, true)
	track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
	track:input ():disconnect_all (nil)
	source:set_active (false, nil)
	local regions = track:playlist ():region_list ():table ()
	assert (#regions == 1, "the track recorded " .. #regions .. " regions, not one")
end

support.useDummyBackend (cycle)
assert (create_session (folder, "tavro", 48000), "cannot create the session")
local tm = Temporal.TempoMap.fetch_writable ()
tm:set_tempo (Temporal.Tempo (128, 128, 4), Temporal.timepos_t (0))
Temporal.TempoMap.update (tm)

local track = support.newMidiTrack ("Tavro")
if plan == "programs" then
	recordProgramChanges (track)
end
local tavro = support.newTavro (format, plugin)
if format == "lv2" then
	support.loadPreset (tavro, preset)
end
local log = support.addTavroAndLog (track, tavro)
support.putFirst (track, { tavro, log })
if plan == "automation" then
	automatePattern (tavro)
elseif plan ~= "programs" then
	error ("unknown plan " .. tostring (plan))
end
if format == "vst3" then
	track, tavro, log = support.reopenWithVst3State (folder, "tavro", "Tavro", preset)
end
support.checkOrder (track)
if plan == "automation" then
	printAutomation (tavro)
end

playUntilEnd ()
support.printLoggedEvents (support.logMemory (log), plan, 0, "transport")
close_session ()
