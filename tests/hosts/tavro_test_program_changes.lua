ardour {
	["type"]    = "dsp",
	name        = "TAVRO test program changes",
	license     = "GPL-3.0-or-later",
	author      = "TAVRO tests",
	description = [[Sends the program changes that the session script put into its shared memory, each at its sample of the rolling transport, and nothing else.]]
}

-- Shared memory: [0] the number of program changes, then three numbers per program change:
-- transport sample, status byte (which holds the channel) and program.
local capacity = 64

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } }
end

function dsp_init (rate)
	self:shmem ():allocate (1 + 3 * capacity)
	self:shmem ():clear ()
end

function dsp_run (_, _, n_samples)
	assert (type (midiout) == "table")
	if not Session:transport_rolling () then
		return
	end
	local shm = self:shmem ()
	local count = math.min (shm:atomic_get_int (0), capacity)
	local changes = shm:to_int (1):array ()
	-- the transport moves on only after the cycle, so it still gives the cycle's first sample
	local first = Session:transport_sample ()
	local sent = 1
	for i = 0, count - 1 do
		local sample = changes[3 * i + 1]
		if sample >= first and sample < first + n_samples then
			midiout[sent] = { time = sample - first + 1, data = { changes[3 * i + 2], changes[3 * i + 3] } }
			sent = sent + 1
		end
	end
end
