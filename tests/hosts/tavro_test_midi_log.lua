ardour {
	["type"]    = "dsp",
	name        = "TAVRO test MIDI log",
	license     = "GPL-3.0-or-later",
	author      = "TAVRO tests",
	description = [[Passes everything through and logs every MIDI event with the number of samples this processor has run before it and its place on the rolling transport, for the session script to read back.]]
}

-- Shared memory: [0] events logged, [1] samples run so far, then five numbers per event:
-- sample, status, note, velocity and the transport sample (-1 while the transport is stopped;
-- in a cycle that a loop splits, the later part still counts from the transport before the wrap).
local capacity = 8192

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = -1, audio_out = -1 } }
end

function dsp_init (rate)
	self:shmem ():allocate (2 + 5 * capacity)
	self:shmem ():clear ()
end

function dsp_configure (ins, outs)
	n_out = outs
end

function dsp_runmap (bufs, in_map, out_map, n_samples, offset)
	ARDOUR.DSP.process_map (bufs, n_out, in_map, out_map, n_samples, offset)
	local shm = self:shmem ()
	local count = shm:atomic_get_int (0)
	local clock = shm:atomic_get_int (1)
	local log = shm:to_int (2):array ()
	-- the transport moves on only after the cycle, so it still gives the cycle's first sample
	local transport = Session:transport_rolling () and Session:transport_sample () or -1
	local ib = in_map:get (ARDOUR.DataType ("midi"), 0)
	if ib ~= ARDOUR.ChanMapping.Invalid then
		for _, e in pairs (bufs:get_midi (ib):table ()) do
			local bytes = e:buffer ():array ()
			-- a split cycle's buffer still holds the events of its earlier parts
			if count < capacity and e:size () == 3 and e:time () >= offset and e:time () < offset + n_samples then
				log[5 * count + 1] = clock + e:time () - offset
				log[5 * count + 2] = bytes[1]
				log[5 * count + 3] = bytes[2]
				log[5 * count + 4] = bytes[3]
				log[5 * count + 5] = transport < 0 and -1 or transport + e:time ()
				count = count + 1
			end
		end
	end
	shm:atomic_set_int (0, count)
	shm:atomic_set_int (1, clock + n_samples)
end
