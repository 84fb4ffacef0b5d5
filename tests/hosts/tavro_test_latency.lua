ardour {
	["type"]    = "dsp",
	name        = "TAVRO test latency",
	license     = "GPL-3.0-or-later",
	author      = "TAVRO tests",
	description = [[Passes audio through unchanged and reports 272 samples of latency, so that Ardour pre-rolls its tracks.]]
}

function dsp_ioconfig ()
	return { { audio_in = -1, audio_out = -1 } }
end

function dsp_latency ()
	return 272
end

function dsp_run (ins, outs, n_samples)
	for c = 1, #outs do
		if ins[c] ~= outs[c] then
			ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples)
		end
	end
end
